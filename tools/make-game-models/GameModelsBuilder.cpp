/*
 * Assembles a glTF document in memory and returns it as GLB or text bytes. Boxes become plain
 * vertex and index arrays first; Mesh then sends these arrays through Floats and View, which
 * append the bytes to buffer 0 and register the views and accessors that describe them. Objects
 * are linked by the index that adding them returns, so a material, node or animation has to exist
 * before something refers to it. Binary and Text come last, because both fix the buffer's length
 * through Finish before they save.
 */
#include "GameModelsBuilder.h"

#include <algorithm>
#include <cmath>

#include "base/TavrelStreams.h"

namespace gamemodels {

using namespace tavrel;

// Gives every face its own four vertices instead of sharing corners, so that each face keeps one
// flat normal: a box adds 24 vertices and 36 indices. The indices are 16-bit, so one part has room
// for 2730 boxes (65520 vertices).
void TBoxPart::AddBox(const TVector3& Center, const TVector3& Size, int32_t Joint) {
  // Each face: its normal axis and sign, and the two axes spanning it (counter-clockwise from
  // outside).
  struct TFace {
    int N;
    float Sign;
    int U, V;
  };
  // U cross V points along Sign times N for each row, which makes the corner order below
  // counter-clockwise from outside. Opposite faces therefore swap U and V: +X spans Y then Z, -X
  // spans Z then Y. A row in the wrong order would turn its face inside out.
  static constexpr TFace Faces[6] = {{0, 1, 1, 2}, {0, -1, 2, 1}, {1, 1, 2, 0},
                                     {1, -1, 0, 2}, {2, 1, 0, 1}, {2, -1, 1, 0}};
  for (const TFace& F : Faces) {
    // The number of vertices already in the part, since each takes three floats: the second face
    // of the first box finds 12 floats and starts at vertex 4.
    const uint16_t First = static_cast<uint16_t>(Positions.size() / 3);
    static constexpr float Corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& C : Corners) {
      TVector3 P = Center, Normal{};
      P[F.N] += F.Sign * Size[F.N] / 2;
      P[F.U] += C[0] * Size[F.U] / 2;
      P[F.V] += C[1] * Size[F.V] / 2;
      Normal[F.N] = F.Sign;
      Positions.insert(Positions.end(), {P.X, P.Y, P.Z});
      Normals.insert(Normals.end(), {Normal.X, Normal.Y, Normal.Z});
      // Taken from the position, not from the corner, so a box of one cell around the origin runs
      // from -0.5 + 0.5 = 0 to 0.5 + 0.5 = 1, showing the picture once.
      if (Textured) TexCoords.insert(TexCoords.end(), {P[F.U] + 0.5f, P[F.V] + 0.5f});
      // A part for a skinned mesh needs a joint on each of its boxes; a box without one would
      // leave Joints and Weights shorter than Positions.
      if (Joint >= 0) {
        Joints.insert(Joints.end(), {static_cast<uint8_t>(Joint), 0, 0, 0});
        Weights.insert(Weights.end(), {1, 0, 0, 0});
      }
    }
    // Splits the face into the triangles 0-1-2 and 0-2-3, which keep the winding of the corners.
    Indices.insert(Indices.end(), {First, static_cast<uint16_t>(First + 1), static_cast<uint16_t>(First + 2), First,
                                   static_cast<uint16_t>(First + 2), static_cast<uint16_t>(First + 3)});
  }
}

// Normalises the axis, which must not have length zero, and uses half the angle as quaternions
// need: Pi / 2 about X gives about (0.707, 0, 0, 0.707), and angle 0 gives (0, 0, 0, 1), no turn.
TVector4 AxisAngle(const TVector3& Axis, float Angle) {
  const float S = std::sin(Angle / 2);
  const float L = std::sqrt(Axis.X * Axis.X + Axis.Y * Axis.Y + Axis.Z * Axis.Z);
  return {Axis.X / L * S, Axis.Y / L * S, Axis.Z / L * S, std::cos(Angle / 2)};
}

// Creates buffer 0 and scene 0 at once, because View writes to the first and Node hangs its roots
// on the second by these fixed indices.
TModelBuilder::TModelBuilder() {
  D.Buffers.Add(std::make_unique<TGltfBuffer>(&D));
  D.Asset->Generator = "Quillan make-game-models";
  D.Scenes.Add(std::make_unique<TGltfScene>(&D));
  D.Scene = 0;
}

// Pads the buffer to a multiple of four before appending, as float accessors must start on a
// multiple of their size. After 10 bytes it writes two zeros and the new view starts at 12.
int64_t TModelBuilder::View(const void* Data, size_t Size, TGltfBufferView::TTargetType Target) {
  TMemoryStream& S = D.Buffers[0]->Data;
  S.SetPosition(S.Size());
  static const uint8_t Zeros[4] = {0, 0, 0, 0};
  if (S.Size() % 4 != 0) S.WriteBuffer(Zeros, 4 - S.Size() % 4);
  auto V = std::make_unique<TGltfBufferView>(&D);
  V->Buffer = 0;
  // Read after the padding and before the data, so that it is the place of the first data byte.
  V->ByteOffset = static_cast<uint64_t>(S.Size());
  V->ByteLength = Size;
  V->Target = Target;
  S.WriteBuffer(Data, static_cast<int64_t>(Size));
  return D.BufferViews.Add(std::move(V));
}

// Count is in elements, not floats: 12 values of Vec3 make 4. The number of values should be a
// multiple of the components, and MinMax needs at least one element, as it starts from the first.
int64_t TModelBuilder::Floats(const std::vector<float>& Values, TGltfAccessor::TType Type, bool MinMax,
                              TGltfBufferView::TTargetType Target) {
  const int64_t N = TGltfAccessor::ComponentsOf(Type);
  auto A = std::make_unique<TGltfAccessor>(&D);
  A->ComponentType = TGltfAccessor::TComponentType::Float;
  A->Type_ = Type;
  A->Count = Values.size() / static_cast<size_t>(N);
  A->BufferView = View(Values.data(), Values.size() * sizeof(float), Target);
  if (MinMax)
    for (int64_t K = 0; K < N; ++K) {
      // Walks one component through all elements: for Vec3, K = 1 visits the values 1, 4, 7, the Y
      // coordinates.
      float Min = Values[static_cast<size_t>(K)], Max = Min;
      for (size_t I = static_cast<size_t>(K); I < Values.size(); I += static_cast<size_t>(N)) {
        Min = std::min(Min, Values[I]);
        Max = std::max(Max, Values[I]);
      }
      A->MinArray.Add(Min);
      A->MaxArray.Add(Max);
    }
  return D.Accessors.Add(std::move(A));
}

int64_t TModelBuilder::Material(const std::string& Name, const TVector4& Color, float Roughness) {
  auto M = std::make_unique<TGltfMaterial>(&D);
  M->Name = Name;
  M->PBRMetallicRoughness->BaseColorFactor = Color;
  // Set explicitly because glTF takes a missing metallic factor as 1, fully metal.
  M->PBRMetallicRoughness->MetallicFactor = 0;
  M->PBRMetallicRoughness->RoughnessFactor = Roughness;
  return D.Materials.Add(std::move(M));
}

int64_t TModelBuilder::TexturedMaterial(const std::string& Name, const std::string& ImageUri, float Roughness) {
  auto Image = std::make_unique<TGltfImage>(&D);
  Image->URI = ImageUri;
  const int64_t Source = D.Images.Add(std::move(Image));
  auto Sampler = std::make_unique<TGltfSampler>(&D);
  Sampler->MagFilter = TGltfSampler::TMagFilter::Linear;
  Sampler->MinFilter = TGltfSampler::TMinFilter::LinearMipMapLinear;
  auto Texture = std::make_unique<TGltfTexture>(&D);
  Texture->Sampler = D.Samplers.Add(std::move(Sampler));
  Texture->Source = Source;
  const int64_t TextureIndex = D.Textures.Add(std::move(Texture));
  // The base colour factor multiplies the texture, so white leaves the picture's colours as they
  // are.
  const int64_t Index = Material(Name, {1, 1, 1, 1}, Roughness);
  D.Materials[Index]->PBRMetallicRoughness->BaseColorTexture->Index = TextureIndex;
  return Index;
}

int64_t TModelBuilder::Mesh(const std::string& Name, const std::vector<TBoxPart>& Parts, bool Skinned) {
  auto M = std::make_unique<TGltfMesh>(&D);
  M->Name = Name;
  for (const TBoxPart& Part : Parts) {
    auto P = std::make_unique<TGltfMeshPrimitive>(&D);
    P->Material = Part.Material;
    // glTF requires the minimum and maximum for positions, while normals and texture coordinates
    // go without them.
    P->Attributes.Add("POSITION", Floats(Part.Positions, TGltfAccessor::TType::Vec3, true,
                                         TGltfBufferView::TTargetType::ArrayBuffer));
    P->Attributes.Add("NORMAL", Floats(Part.Normals, TGltfAccessor::TType::Vec3, false,
                                       TGltfBufferView::TTargetType::ArrayBuffer));
    if (!Part.TexCoords.empty())
      P->Attributes.Add("TEXCOORD_0", Floats(Part.TexCoords, TGltfAccessor::TType::Vec2, false,
                                             TGltfBufferView::TTargetType::ArrayBuffer));
    if (Skinned) {
      auto J = std::make_unique<TGltfAccessor>(&D);
      J->ComponentType = TGltfAccessor::TComponentType::UnsignedByte;
      J->Type_ = TGltfAccessor::TType::Vec4;
      // Four joint bytes belong to a vertex, so the 96 bytes of one box count as 24.
      J->Count = Part.Joints.size() / 4;
      J->BufferView = View(Part.Joints.data(), Part.Joints.size(), TGltfBufferView::TTargetType::ArrayBuffer);
      P->Attributes.Add("JOINTS_0", D.Accessors.Add(std::move(J)));
      P->Attributes.Add("WEIGHTS_0", Floats(Part.Weights, TGltfAccessor::TType::Vec4, false,
                                            TGltfBufferView::TTargetType::ArrayBuffer));
    }
    auto I = std::make_unique<TGltfAccessor>(&D);
    I->ComponentType = TGltfAccessor::TComponentType::UnsignedShort;
    I->Type_ = TGltfAccessor::TType::Scalar;
    I->Count = Part.Indices.size();
    I->BufferView = View(Part.Indices.data(), Part.Indices.size() * sizeof(uint16_t),
                         TGltfBufferView::TTargetType::ElementArrayBuffer);
    P->Indices = D.Accessors.Add(std::move(I));
    M->Primitives.Add(std::move(P));
  }
  return D.Meshes.Add(std::move(M));
}

int64_t TModelBuilder::Node(const std::string& Name, const TVector3& Translation, int64_t Parent) {
  auto N = std::make_unique<TGltfNode>(&D);
  N->Name = Name;
  N->Translation = Translation;
  const int64_t Index = D.Nodes.Add(std::move(N));
  if (Parent >= 0)
    D.Nodes[Parent]->Children.Add(Index);
  else
    D.Scenes[0]->Nodes.Add(static_cast<uint64_t>(Index));
  return Index;
}

int64_t TModelBuilder::Skin(const std::vector<int64_t>& Joints, const std::vector<TVector3>& BindPositions) {
  auto S = std::make_unique<TGltfSkin>(&D);
  std::vector<float> Matrices;
  for (size_t I = 0; I < Joints.size(); ++I) {
    S->Joints.Add(static_cast<uint64_t>(Joints[I]));
    // The inverse of a translation, column-major.
    const TVector3& P = BindPositions[I];
    Matrices.insert(Matrices.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -P.X, -P.Y, -P.Z, 1});
  }
  S->InverseBindMatrices = Floats(Matrices, TGltfAccessor::TType::Mat4, false, TGltfBufferView::TTargetType::None);
  return D.Skins.Add(std::move(S));
}

int64_t TModelBuilder::Animation(const std::string& Name) {
  auto A = std::make_unique<TGltfAnimation>(&D);
  A->Name = Name;
  return D.Animations.Add(std::move(A));
}

namespace {

// The sampler's index counts within its own animation, not within the document. No interpolation
// is set, which in glTF means linear between keys.
void AddGameModelChannel(TGltfDocument& D, int64_t AnimationIndex, int64_t NodeIndex, int64_t Input, int64_t Output,
                         const char* Path) {
  TGltfAnimation& A = *D.Animations[AnimationIndex];
  auto S = std::make_unique<TGltfAnimationSampler>(&D);
  S->Input = Input;
  S->Output = Output;
  const int64_t Sampler = A.Samplers.Add(std::move(S));
  auto C = std::make_unique<TGltfAnimationChannel>(&D);
  C->Sampler = Sampler;
  C->Target->Node = NodeIndex;
  C->Target->Path = Path;
  A.Channels.Add(std::move(C));
}

}  // namespace

// Times and Translations need the same length, with the times ascending. The values replace the
// node's own translation while the clip plays, so they are full positions relative to the parent,
// not offsets. glTF requires the minimum and maximum of the times, hence MinMax for them alone.
void TModelBuilder::Channel(int64_t AnimationIndex, int64_t NodeIndex, const std::vector<float>& Times,
                            const std::vector<TVector3>& Translations) {
  std::vector<float> Values;
  for (const TVector3& T : Translations) Values.insert(Values.end(), {T.X, T.Y, T.Z});
  const int64_t Input = Floats(Times, TGltfAccessor::TType::Scalar, true, TGltfBufferView::TTargetType::None);
  const int64_t Output = Floats(Values, TGltfAccessor::TType::Vec3, false, TGltfBufferView::TTargetType::None);
  AddGameModelChannel(D, AnimationIndex, NodeIndex, Input, Output, "translation");
}

void TModelBuilder::Channel(int64_t AnimationIndex, int64_t NodeIndex, const std::vector<float>& Times,
                            const std::vector<TVector4>& Rotations) {
  std::vector<float> Values;
  for (const TVector4& R : Rotations) Values.insert(Values.end(), {R.X, R.Y, R.Z, R.W});
  const int64_t Input = Floats(Times, TGltfAccessor::TType::Scalar, true, TGltfBufferView::TTargetType::None);
  const int64_t Output = Floats(Values, TGltfAccessor::TType::Vec4, false, TGltfBufferView::TTargetType::None);
  AddGameModelChannel(D, AnimationIndex, NodeIndex, Input, Output, "rotation");
}

// The length is only known once the last view is written. It is set to the whole size, not added
// to, so running it again does no harm.
void TModelBuilder::Finish() { D.Buffers[0]->ByteLength = static_cast<uint64_t>(D.Buffers[0]->Data.Size()); }

std::string TModelBuilder::Binary() {
  Finish();
  TMemoryStream S;
  D.SaveToBinary(S);
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

std::string TModelBuilder::Text() {
  Finish();
  D.Buffers[0]->SetEmbeddedResourceData();
  return D.SaveToJSON(true);
}

}  // namespace gamemodels
