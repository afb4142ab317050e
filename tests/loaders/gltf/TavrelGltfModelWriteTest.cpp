// Writing glTF: defaults left out, key order, the GLB container with its padding, formatted text,
// numbers that read back exactly, base64.
#include "GltfTestUtils.h"
#include "base/TavrelUtils.h"

namespace gltftest {
namespace {

// Fills documents in code, saves them as compact text, formatted text or GLB, and compares the
// output byte for byte or loads it back and compares the values. The rule behind most checks is
// that a member at its default is not written, because reading restores it. Compact returns the
// text without line breaks, and the GLB test also uses it to measure and set the length of the
// JSON, on which the padding depends.
std::string Compact(const TGltfDocument& D) { return D.SaveToJSON(false); }

TEST(GltfWrite, DefaultsAreLeftOut) {
  TGltfDocument D;
  EXPECT_EQ(Compact(D), R"({"asset":{"version":"2.0"}})");
  // Left untouched on purpose. It must still be written as {} because nodes are referred to by
  // their position in the list.
  auto* Node = D.Nodes[D.Nodes.Add(std::make_unique<TGltfNode>(&D))];
  auto* Moved = D.Nodes[D.Nodes.Add(std::make_unique<TGltfNode>(&D))];
  Moved->Translation = TVector3(0, 0, 1);
  auto* Clamped = D.Samplers[D.Samplers.Add(std::make_unique<TGltfSampler>(&D))];
  Clamped->WrapT = TGltfSampler::TWrappingMode::ClampToEdge;
  auto* Default = D.Samplers[D.Samplers.Add(std::make_unique<TGltfSampler>(&D))];
  (*Default->Extensions)["EXT_x"] = TGltfJson::object();
  auto* Red = D.Materials[D.Materials.Add(std::make_unique<TGltfMaterial>(&D))];
  Red->PBRMetallicRoughness->BaseColorFactor = TVector4(1, 0, 0, 1);
  D.Materials.Add(std::make_unique<TGltfMaterial>(&D));
  auto* Camera = D.Cameras[D.Cameras.Add(std::make_unique<TGltfCamera>(&D))];
  // Choosing a type makes the camera write that type's block, even when all its numbers are
  // defaults.
  Camera->Type_ = TGltfCamera::TCameraType::Orthographic;
  auto* Mesh = D.Meshes[D.Meshes.Add(std::make_unique<TGltfMesh>(&D))];
  Mesh->Name = "Body";
  auto* Primitive = Mesh->Primitives[Mesh->Primitives.Add(std::make_unique<TGltfMeshPrimitive>(&D))];
  // Added in an order that is not alphabetical, to show that the writer does not sort attributes.
  Primitive->Attributes.Add("TEXCOORD_0", 2);
  Primitive->Attributes.Add("POSITION", 0);
  Primitive->Attributes.Add("NORMAL", 1);
  (void)Node;
  // This JSON type keeps the order of keys, so the dumps below show the order in the text.
  const TGltfJson J = TGltfJson::parse(Compact(D));
  EXPECT_EQ(J["nodes"][0].dump(), "{}");
  EXPECT_EQ(J["nodes"][1].dump(), R"({"translation":[0.0,0.0,1.0]})");
  EXPECT_EQ(J["samplers"][0].dump(), R"({"wrapT":33071})");
  // A default sampler is empty but keeps its extensions.
  EXPECT_EQ(J["samplers"][1].dump(), R"({"extensions":{"EXT_x":{}}})");
  // Only the colour is written; metallic and roughness are at 1 and left out.
  EXPECT_EQ(J["materials"][0].dump(), R"({"pbrMetallicRoughness":{"baseColorFactor":[1.0,0.0,0.0,1.0]}})");
  EXPECT_EQ(J["materials"][1].dump(), "{}");
  // All four members appear although they are at their defaults, since the reader refuses an
  // orthographic camera that lacks one.
  EXPECT_EQ(J["cameras"][0]["orthographic"].size(), 4u);
  EXPECT_EQ(J["cameras"][0]["orthographic"]["xmag"].get<double>(), double(1e27f));
  EXPECT_EQ(J["meshes"][0].dump(), R"({"name":"Body","primitives":[{"attributes":{"TEXCOORD_0":2,"POSITION":0,"NORMAL":1}}]})");
  std::vector<std::string> Keys;
  for (const auto& [Key, Value] : J.items()) Keys.push_back(Key);
  // The order of the keys is the writer's own and not the order of filling: nodes were added first
  // here. Lists without elements get no key.
  EXPECT_EQ(Keys, (std::vector<std::string>{"asset", "cameras", "materials", "meshes", "nodes", "samplers"}));
}

TEST(GltfWrite, NumbersAndObjectsReadBackExactly) {
  TGltfDocument D;
  // The quotes and the line feed have to be escaped in the text and come back unchanged.
  D.Asset->Generator = "test \"quoted\"\n";
  D.Scene = 0;
  auto* Node = D.Nodes[D.Nodes.Add(std::make_unique<TGltfNode>(&D))];
  Node->Name = "Žluťoučký kůň";
  Node->Rotation = TVector4(0.1f, 0.2f, 1e-7f, 0.97f);
  // Takes the largest float, the smallest normal one and minus zero, the values most easily lost
  // in a conversion to decimal text.
  Node->Scale = TVector3(3.4028235e38f, 1.17549435e-38f, -0.0f);
  Node->Matrix.Data[3][0] = 1.0f / 3;
  Node->Children.Add(4);
  Node->Weights.Add(0.3f);
  auto* A = D.Accessors[D.Accessors.Add(std::make_unique<TGltfAccessor>(&D))];
  A->ComponentType = TGltfAccessor::TComponentType::UnsignedInt;
  A->Type_ = TGltfAccessor::TType::Mat4;
  // 2 to the power of 40 does not fit in 32 bits, so the count has to stay 64-bit all the way.
  A->Count = uint64_t(1) << 40;
  A->MinArray.Add(-1.5e-5f);
  A->Normalized = true;
  A->Sparse->Count = 2;
  A->Sparse->Indices->ComponentType = TGltfAccessor::TComponentType::UnsignedShort;
  A->Sparse->Values->BufferView = 3;
  (*A->Extras)["k"] = 1;
  auto* S = D.Scenes[D.Scenes.Add(std::make_unique<TGltfScene>(&D))];
  S->Nodes.Add(0);
  D.ExtensionsUsed = {"KHR_materials_unlit"};
  for (const bool Formatted : {false, true}) {
    const std::unique_ptr<TGltfDocument> R = LoadGltfText(D.SaveToJSON(Formatted));
    const TGltfNode& N = *R->Nodes[0];
    EXPECT_EQ(N.Name, Node->Name);
    // Compares bits and not values: with == a lost sign of the minus zero in Scale would go
    // unnoticed.
    EXPECT_EQ(std::memcmp(&N.Rotation, &Node->Rotation, sizeof(TVector4)), 0);
    EXPECT_EQ(std::memcmp(&N.Scale, &Node->Scale, sizeof(TVector3)), 0);
    EXPECT_TRUE(TMatrix4::PerfectlyEquals(N.Matrix, Node->Matrix));
    EXPECT_EQ(N.Children[0], 4);
    EXPECT_EQ(N.Weights[0], 0.3f);
    const TGltfAccessor& B = *R->Accessors[0];
    EXPECT_EQ(B.Count, A->Count);
    EXPECT_EQ(B.MinArray[0], -1.5e-5f);
    EXPECT_TRUE(B.Normalized);
    EXPECT_EQ(B.Type_, TGltfAccessor::TType::Mat4);
    EXPECT_EQ(B.Sparse->Count, 2);
    EXPECT_EQ(B.Sparse->Values->BufferView, 3);
    EXPECT_EQ(B.Sparse->Indices->ComponentType, TGltfAccessor::TComponentType::UnsignedShort);
    EXPECT_EQ((*B.Extras)["k"], 1);
    EXPECT_EQ(R->Asset->Generator, D.Asset->Generator);
    EXPECT_EQ(R->Scene, 0);
    EXPECT_EQ(R->ExtensionsUsed, D.ExtensionsUsed);
  }
  const std::string Formatted = D.SaveToJSON(true);
  // Formatted text uses CR LF line ends and two spaces per level.
  EXPECT_EQ(Formatted.rfind("{\r\n  \"accessors\": [\r\n    {\r\n", 0), 0u) << Formatted.substr(0, 40);
  EXPECT_EQ(Formatted.find("\n", 0), Formatted.find("\r\n", 0) + 1);
  size_t Bare = 0;
  // Counts line feeds without a CR before them. The one in the generator does not count because it
  // is written as an escape.
  for (size_t I = 0; I < Formatted.size(); ++I)
    if (Formatted[I] == '\n' && (I == 0 || Formatted[I - 1] != '\r')) ++Bare;
  EXPECT_EQ(Bare, 0u);
}

TEST(GltfWrite, GlbPadsTheJsonWithSpacesAndTheBinaryChunkWithZeros) {
  TGltfDocument D;
  auto* B = D.Buffers[D.Buffers.Add(std::make_unique<TGltfBuffer>(&D))];
  B->Data.WriteBuffer("0123456789", 10);
  B->ByteLength = 10;
  // A generator that makes the compact text 101 bytes long.
  D.Asset->Generator = "g";
  // The generator is first set to one letter because an empty one would be left out together with
  // its key. After that each further letter adds exactly one byte.
  D.Asset->Generator += std::string(101 - Compact(D).size(), 'g');
  ASSERT_EQ(Compact(D).size(), 101u);
  TMemoryStream S;
  D.SaveToStream(S, true, true);
  const std::string Glb = StreamBytes(S);
  // 12 for the header, 8 + 104 for the JSON chunk and 8 + 12 for the binary chunk make 144. The
  // JSON is the compact text, 101 bytes padded to 104.
  ASSERT_EQ(Glb.size(), 144u);
  const auto U32 = [&](size_t At) { return Le32(reinterpret_cast<const uint8_t*>(Glb.data()) + At); };
  EXPECT_EQ(Glb.substr(0, 4), "glTF");
  EXPECT_EQ(U32(4), 2u);
  EXPECT_EQ(U32(8), 144u);
  EXPECT_EQ(U32(12), 104u);
  EXPECT_EQ(Glb.substr(16, 4), "JSON");
  EXPECT_EQ(Glb.substr(121, 3), "   ");
  EXPECT_EQ(U32(124), 12u);
  EXPECT_EQ(Glb.substr(128, 4), std::string("BIN\0", 4));
  EXPECT_EQ(Glb.substr(132), std::string("0123456789\0\0", 12));
  const std::unique_ptr<TGltfDocument> R = LoadGltfText(Glb);
  // The two padding bytes come back as data, because the reader takes the whole chunk and does not
  // cut it to byteLength.
  EXPECT_EQ(StreamBytes(R->Buffers[0]->Data), std::string("0123456789\0\0", 12));

  // Without buffers, or with an empty first one: no binary chunk; text of a multiple of 4 bytes
  // gets no padding.
  TGltfDocument Empty;
  // This buffer has no data, so it must not lead to a chunk of length 0.
  Empty.Buffers.Add(std::make_unique<TGltfBuffer>(&Empty));
  Empty.Asset->Generator = "x";
  Empty.Asset->Generator += std::string(80 - Compact(Empty).size(), 'x');
  ASSERT_EQ(Compact(Empty).size(), 80u);
  TMemoryStream E;
  Empty.SaveToBinary(E);
  // 20 bytes of headers and 80 of text, with nothing after them.
  EXPECT_EQ(E.Size(), 20 + Compact(Empty).size());
  EXPECT_EQ(Compact(Empty).size() % 4, 0u);
}

TEST(GltfWrite, EmbeddedBuffersAreBase64DataUris) {
  TGltfDocument D;
  TGltfBuffer B(&D);
  // The length is given because the data starts with a zero byte.
  B.Data.WriteBuffer("\0\x01\x02", 3);
  B.SetEmbeddedResourceData();
  EXPECT_EQ(B.URI, "data:application/octet-stream;base64,AAEC");
  // Embedding leaves the position where writing had put it, at the end of the three bytes.
  EXPECT_EQ(B.Data.Position(), 3);
  struct TCase {
    std::string Bytes, Text;
  };
  // The lengths cover each remainder of a division by 3: one byte left over gives two "=", two
  // give one, and none gives no padding. The last case needs both "/" and "+".
  for (const TCase& C : {TCase{"", ""}, TCase{"f", "Zg=="}, TCase{"fo", "Zm8="}, TCase{"foo", "Zm9v"},
                         TCase{"foob", "Zm9vYg=="}, TCase{"\xFF\xEF", "/+8="}}) {
    EXPECT_EQ(Base64Encode(C.Bytes.data(), static_cast<int64_t>(C.Bytes.size())), C.Text);
    TMemoryStream S;
    EXPECT_TRUE(Base64Decode(C.Text, S));
    EXPECT_EQ(StreamBytes(S), C.Bytes);
  }
}

}  // namespace
}  // namespace gltftest
