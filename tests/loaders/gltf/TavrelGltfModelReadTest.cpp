// Reading glTF JSON and GLB: the messages of malformed documents, the conversions of values, the
// JSON text (first of equal keys, byte-order marks, comments, nesting), GLB chunks and buffers
// given by URI.
#include "GltfTestUtils.h"
#include "files/FilesTestUtils.h"
#include "files/TavrelComponentSerialize.h"
#include "loaders/gltf/TavrelGltfModelInternal.h"

namespace gltftest {
namespace {

// Feeds small glTF texts and GLB byte strings to the loader and compares either the fields of the
// loaded document or the exact message of the exception. Texts start from MinimalGltf or go
// through WithAsset, so the asset check passes and the member under test decides the outcome. GLB
// cases wrap such a text with MakeGlb and patch bytes at fixed offsets: a 12-byte header, an
// 8-byte chunk header, then the JSON from byte 20. Later cases replace GetURI, read in place or
// read from a file to follow where buffer bytes come from. Each test builds its own documents and
// streams, so their order does not matter.
const std::string MinimalGltf = R"({"asset":{"version":"2.0"}})";

// The minimal document with more members.
std::string WithAsset(const std::string& Members) { return R"({"asset":{"version":"2.0"},)" + Members + "}"; }

// Each text has one defect and is otherwise acceptable up to that point, so the message can be
// pinned to it. An absent required member is named in the message; a value of the wrong kind,
// length or spelling gives only the plain message.
TEST(GltfRead, MalformedDocumentsFailWithTheirMessages) {
  const std::string Plain = "Invalid GLTF document";
  // Message is compared whole, not as a prefix.
  struct TCase {
    std::string Text, Message;
  };
  // The spaces after {} and [1] bring those texts to 4 bytes, because a stream of fewer bytes ends
  // in "Stream read error" before any parsing, as the "glT" case of the GLB test shows. Names are
  // matched with their case, so "opaque" and "linear" fail. Vectors need their full length: the
  // matrix here has 15 numbers instead of 16.
  const TCase Cases[] = {
      {"{}  ", Plain},
      {"[1] ", Plain},
      {R"({"asset":{}})", R"(Invalid GLTF document, missing "version" field)"},
      {R"({"asset":[]})", Plain},
      {WithAsset(R"("materials":[{"alphaMode":"opaque"}])"), Plain},
      {WithAsset(R"("materials":[{"alphaMode":1}])"), Plain},
      {WithAsset(R"("materials":[{"emissiveFactor":[1,1]}])"), Plain},
      {WithAsset(R"("materials":[{"normalTexture":{"texCoord":1}}])"), R"(Invalid GLTF document, missing "index" field)"},
      {WithAsset(R"("materials":[{"pbrMetallicRoughness":[]}])"), Plain},
      {WithAsset(R"("nodes":[{"matrix":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0]}])"), Plain},
      {WithAsset(R"("nodes":[{"children":3}])"), Plain},
      {WithAsset(R"("cameras":[{"type":"perspective","perspective":{"yfov":1,"znear":0.1}}])"),
       R"(Invalid GLTF document, missing "zfar" field)"},
      {WithAsset(R"("cameras":[{"type":"perspective"}])"), Plain},
      {WithAsset(R"("cameras":[{"type":"fisheye"}])"), Plain},
      {WithAsset(R"("cameras":[{"type":"orthographic","orthographic":{"xmag":1,"ymag":1,"zfar":9}}])"),
       R"(Invalid GLTF document, missing "znear" field)"},
      {WithAsset(R"("accessors":[{"componentType":5126,"type":"VEC3"}])"), R"(Invalid GLTF document, missing "count" field)"},
      {WithAsset(R"("accessors":[{"count":1,"type":"VEC3"}])"), R"(Invalid GLTF document, missing "componentType" field)"},
      {WithAsset(R"("accessors":[{"componentType":5126,"count":1,"type":"VEC5"}])"), Plain},
      {WithAsset(R"("accessors":[{"componentType":5126,"count":1,"type":"SCALAR","min":["1"]}])"), Plain},
      {WithAsset(R"("accessors":[{"componentType":5126,"count":1,"type":"SCALAR","sparse":{"count":1,"values":{"bufferView":0}}}])"),
       Plain},
      {WithAsset(R"("accessors":[{"componentType":5126,"count":1,"type":"SCALAR","sparse":{"count":1,"indices":{"componentType":5125},"values":{"bufferView":0}}}])"),
       R"(Invalid GLTF document, missing "bufferView" field)"},
      {WithAsset(R"("animations":[{"samplers":[]}])"), Plain},
      {WithAsset(R"("animations":[{"channels":[{"target":{"path":"rotation"}}],"samplers":[]}])"),
       R"(Invalid GLTF document, missing "sampler" field)"},
      {WithAsset(R"("animations":[{"channels":[],"samplers":[{"input":0,"output":1,"interpolation":"linear"}]}])"), Plain},
      {WithAsset(R"("skins":[{"name":"s"}])"), Plain},
      {WithAsset(R"("meshes":[{"name":"m"}])"), R"(Invalid GLTF document, missing "primitives" field)"},
      {WithAsset(R"("meshes":[{"primitives":[{"attributes":[]}]}])"), Plain},
      {WithAsset(R"("meshes":[{"primitives":[{"attributes":{},"targets":[1]}]}])"), Plain},
      {WithAsset(R"("buffers":{})"), Plain},
      {WithAsset(R"("buffers":[1])"), Plain},
      {WithAsset(R"("buffers":[{"uri":"a.bin"}])"), R"(Invalid GLTF document, missing "byteLength" field)"},
      {WithAsset(R"("bufferViews":[{"byteLength":4}])"), R"(Invalid GLTF document, missing "buffer" field)"},
      {WithAsset(R"("extensionsUsed":"KHR_materials_unlit")"), Plain},
  };
  for (const TCase& C : Cases) {
    // Starts empty for each case, so a document that loads without an exception fails the
    // comparison below. An exception of another type is not caught here and fails the test.
    std::string Message;
    try {
      LoadGltfText(C.Text);
    } catch (const EGltfInvalidDocument& E) {
      Message = E.Message();
    }
    EXPECT_EQ(Message, C.Message) << C.Text;
  }
}

// Covers the lenient side of reading: numbers, booleans and numeric strings convert into each
// other, and a single field that cannot convert keeps the value it was constructed with.
TEST(GltfRead, ValuesConvertToTheirFieldsWithTheCurrentValueAsFallback) {
  const std::unique_ptr<TGltfDocument> D = LoadGltfText(WithAsset(R"(
    "accessors":[
      {"componentType":5126,"count":"12","type":"SCALAR","byteOffset":2.9,"normalized":"FALSE","name":7},
      {"componentType":"5123","count":true,"type":"VEC2","bufferView":"x","normalized":"yes","max":[1,2.5]},
      {"componentType":5121,"count":3,"type":"MAT4","normalized":0,"min":[]}],
    "nodes":[{"rotation":[0.5,0.5,null,1],"translation":["1.5",true,false],"children":[1,"2",null],"name":true}],
    "samplers":[{"wrapT":33071,"magFilter":9728.7}],
    "materials":[{"doubleSided":1,"alphaCutoff":"0.25","alphaMode":"BLEND"}],
    "scene":"0"
  )"));
  // Stops the test here if the list is shorter, since the lines below index it.
  ASSERT_EQ(D->Accessors.Count(), 3);
  const TGltfAccessor& A0 = *D->Accessors[0];
  EXPECT_EQ(A0.Count, 12u);
  // The fraction is cut off: 2.9 gives 2, not 3.
  EXPECT_EQ(A0.ByteOffset, 2u);
  EXPECT_FALSE(A0.Normalized);
  EXPECT_EQ(A0.Name, "7");
  const TGltfAccessor& A1 = *D->Accessors[1];
  // A JSON true counts as 1 in a numeric field.
  EXPECT_EQ(A1.Count, 1u);
  // The enum is given as the string "5123", so text is turned into a number before it is matched
  // to a component type.
  EXPECT_EQ(A1.ComponentType, TGltfAccessor::TComponentType::UnsignedShort);
  EXPECT_EQ(A1.BufferView, -1);  // not a number: the default stays
  // "yes" reads as true, while "FALSE" in the first accessor reads as false whatever its case.
  EXPECT_TRUE(A1.Normalized);
  ASSERT_EQ(A1.MaxArray.Count(), 2);
  EXPECT_EQ(A1.MaxArray[1], 2.5f);
  EXPECT_EQ(D->Accessors[2]->Type_, TGltfAccessor::TType::Mat4);
  const TGltfNode& N = *D->Nodes[0];
  EXPECT_EQ(N.Rotation.X, 0.5f);
  EXPECT_EQ(N.Rotation.Z, 0);  // null keeps the default
  EXPECT_EQ(N.Rotation.W, 1);
  EXPECT_EQ(N.Translation.X, 1.5f);
  EXPECT_EQ(N.Translation.Y, 1);
  EXPECT_EQ(N.Translation.Z, 0);
  // A null in a list becomes 0 instead of being skipped, so the elements after it would keep their
  // positions.
  EXPECT_EQ(std::vector<int64_t>(N.Children.begin(), N.Children.end()), (std::vector<int64_t>{1, 2, 0}));
  EXPECT_EQ(N.Name, "true");
  EXPECT_EQ(D->Samplers[0]->WrapT, TGltfSampler::TWrappingMode::ClampToEdge);
  // 9728.7 is cut to 9728, the value of Nearest, before it becomes an enum.
  EXPECT_EQ(D->Samplers[0]->MagFilter, TGltfSampler::TMagFilter::Nearest);
  EXPECT_TRUE(D->Materials[0]->DoubleSided);
  EXPECT_EQ(D->Materials[0]->AlphaCutOff, 0.25f);
  EXPECT_EQ(D->Materials[0]->AlphaMode, TGltfMaterial::TAlphaMode::Blend);
  // The default is -1, so 0 shows that the string "0" was converted.
  EXPECT_EQ(D->Scene, 0);
}

// Extensions and extras are kept as JSON for callers to look into, and attributes keep the order
// of the text instead of being sorted.
TEST(GltfRead, ObjectsKeepTheirExtensionsExtrasAndAttributeOrder) {
  const std::unique_ptr<TGltfDocument> D = LoadGltfText(WithAsset(R"(
    "extensionsUsed":["KHR_lights_punctual",5],
    "extensionsRequired":["KHR_materials_unlit"],
    "extras":{"author":"me"},
    "meshes":[{"name":"M","weights":[0.5,"x"],"primitives":[
      {"attributes":{"TEXCOORD_0":2,"POSITION":0,"NORMAL":"1"},"targets":[{"POSITION":3}],
       "extensions":{"KHR_x":{"a":1}},"extras":[1,2]}]}],
    "nodes":[{"extensions":{"KHR_node_visibility":{"visible":false}},"extras":"ignored"}],
    "cameras":[{"type":"perspective","perspective":{"yfov":0.5,"znear":0.1,"zfar":5,"extras":{"p":1}}}]
  )"));
  // The number 5 in the list is kept as the string "5", not dropped.
  EXPECT_EQ(D->ExtensionsUsed, (std::vector<std::string>{"KHR_lights_punctual", "5"}));
  EXPECT_EQ(D->ExtensionsRequired, (std::vector<std::string>{"KHR_materials_unlit"}));
  EXPECT_EQ((*D->Extras)["author"], "me");
  const TGltfMeshPrimitive& P = *D->Meshes[0]->Primitives[0];
  // Keys() is called twice, so the two iterators form a range only because both calls refer to the
  // same container.
  EXPECT_EQ(std::vector<std::string>(P.Attributes.Keys().begin(), P.Attributes.Keys().end()),
            (std::vector<std::string>{"TEXCOORD_0", "POSITION", "NORMAL"}));
  EXPECT_EQ(P.Attributes["NORMAL"], 1);
  ASSERT_EQ(P.Targets.Count(), 1);
  EXPECT_EQ((*P.Targets[0])["POSITION"], 3);
  // An attribute that the target does not have gives the default -1, which means no accessor, and
  // not an error.
  EXPECT_EQ((*P.Targets[0])["NORMAL"], -1);
  EXPECT_EQ((*P.Extensions)["KHR_x"]["a"], 1);
  EXPECT_TRUE(P.Extras->empty());  // not an object: ignored
  // The weight "x" does not convert and becomes 0, but still takes its place in the list.
  EXPECT_EQ(std::vector<float>(D->Meshes[0]->Weights.begin(), D->Meshes[0]->Weights.end()),
            (std::vector<float>{0.5f, 0}));
  // The extras of the same node are a string and are ignored, which must not affect its
  // extensions.
  EXPECT_EQ((*D->Nodes[0]->Extensions)["KHR_node_visibility"]["visible"], false);
  EXPECT_TRUE(D->Nodes[0]->Extras->empty());
  EXPECT_EQ(D->Cameras[0]->Perspective->AspectRatio, 1.778f);  // optional: kept
  EXPECT_EQ((*D->Cameras[0]->Perspective->Extras)["p"], 1);
}

// The first of equal keys wins at any level, and a dropped value must be skipped as a whole. Here
// the second "scene" is an object with a further "scene" inside it, which must not be taken for
// the document's own.
TEST(GltfRead, JsonTextKeepsTheFirstOfEqualKeysAndReadsUnicodeByteOrderMarks) {
  const std::unique_ptr<TGltfDocument> D = LoadGltfText(
      R"({"asset":{"version":"2.0"},"scene":1,"scene":{"x":[1,{"scene":2}]},"scene":3,
          "nodes":[{"name":"a","name":"b"}]})");
  EXPECT_EQ(D->Scene, 1);
  EXPECT_EQ(D->Nodes[0]->Name, "a");
  // An object of many members looks duplicates up in a set.
  std::string Many = R"({"asset":{"version":"2.0"},"extras":{)";
  // Writes k0 to k39, each followed by a comma, so that the repeated k7 can close the object. The
  // expected value is the number 7 and not "again".
  for (int I = 0; I < 40; ++I) Many += "\"k" + std::to_string(I) + "\":" + std::to_string(I) + ",";
  Many += R"("k7":"again"}})";
  EXPECT_EQ((*LoadGltfText(Many)->Extras)["k7"], 7);

  // "Žluť" in UTF-16 and UTF-32 of either byte order.
  const std::u32string Text = U"{\"asset\":{\"version\":\"2.0\"},\"nodes\":[{\"name\":\"\u017Dlu\u0165 \U0001F600\"}]}";
  // Runs four encodings: units of 2 and 4 bytes, each in little-endian and big-endian order.
  for (const int UnitSize : {2, 4})
    for (const bool Big : {false, true}) {
      std::string Bytes;
      // Appends one code unit byte by byte. In big-endian order the shift starts at the highest
      // byte: for 0xFEFF in 2-byte units it writes FE FF, and in little-endian order FF FE.
      const auto Put = [&](uint32_t U) {
        for (int I = 0; I < UnitSize; ++I)
          Bytes += static_cast<char>((U >> (8 * (Big ? UnitSize - 1 - I : I))) & 0xFF);
      };
      // The byte-order mark has to come first, as it tells the reader both the unit size and the
      // byte order.
      Put(0xFEFF);
      for (const char32_t C : Text) {
        // Characters above 0xFFFF need two units in UTF-16. For U+1F600 the offset is 0xF600,
        // whose upper bits give 0xD83D and whose lower ten bits give 0xDE00. UTF-32 writes the
        // character as one unit.
        if (UnitSize == 2 && C > 0xFFFF) {
          Put(0xD800 + ((C - 0x10000) >> 10));
          Put(0xDC00 + ((C - 0x10000) & 0x3FF));
        } else {
          Put(C);
        }
      }
      // Names come out in UTF-8 whatever the input encoding was. The hex escapes end where they
      // should because neither "l" nor a space is a hex digit.
      EXPECT_EQ(LoadGltfText(Bytes)->Nodes[0]->Name, "\xC5\xBDlu\xC5\xA5 \xF0\x9F\x98\x80") << UnitSize << Big;
    }
  // The three-byte UTF-8 mark is skipped and does not reach the JSON parser.
  EXPECT_EQ(LoadGltfText("\xEF\xBB\xBF" + MinimalGltf)->Asset->Version, "2.0");
}

TEST(GltfRead, CommentsPassInGlbOnlyAndDeepTextIsRefusedBeforeParsing) {
  // The line break inside the raw string ends the // comment. Without it the closing brace would
  // belong to the comment and the GLB case below would fail too.
  const std::string Commented = R"({/* the asset */ "asset":{"version":"2.0"} // end
})";
  // rfind with position 0 tests for a prefix, so the rest of the message, which comes from the
  // JSON library, is left open.
  EXPECT_EQ(ThrownMessage<EJsonParserError>([&] { LoadGltfText(Commented); }).rfind("Invalid JSON: ", 0), 0u);
  EXPECT_EQ(LoadGltfText(MakeGlb(Commented))->Asset->Version, "2.0");
  // The last brace is absent, which is an error of JSON syntax and so another exception type than
  // that of a wrong document.
  EXPECT_THROW(LoadGltfText(R"({"asset":{"version":"2.0"})"), EJsonParserError);

  // The depth counts objects as well as arrays: the root, extras and 300 arrays make 302 levels.
  // The brackets are balanced, so only the depth limit can refuse this text.
  const std::string Deep = R"({"asset":{"version":"2.0"},"extras":{"a":)" + std::string(300, '[') +
                           std::string(300, ']') + "}}";
  EXPECT_EQ(ThrownMessage<EGltfInvalidDocument>([&] { LoadGltfText(Deep); }),
            "Invalid GLTF document, JSON nested deeper than 256 levels");
  // 250 arrays inside two objects make 252 levels, which stays within 256.
  const std::string Fits = R"({"asset":{"version":"2.0"},"extras":{"a":)" + std::string(250, '[') +
                           std::string(250, ']') + "}}";
  EXPECT_EQ(LoadGltfText(Fits)->Asset->Version, "2.0");
}

// A number beyond the range of a double, in JSON text or in a GLB's JSON chunk, also in the value
// of a repeated key that the reader drops, is invalid JSON.
TEST(GltfRead, NumbersBeyondTheRangeOfADoubleAreInvalidJson) {
  // The largest double is about 1.8e308, so 1e400 has no finite value. In the last text the
  // overflow is in the second "scene", which loses to the first but is still checked.
  const std::string Texts[] = {
      WithAsset(R"("scene":1e400)"),
      WithAsset(R"("nodes":[{"translation":[0,-1e400,0]}])"),
      WithAsset(R"("scene":0,"scene":-1e400)"),
  };
  for (const std::string& Json : Texts)
    for (const bool Glb : {false, true}) {
      // The same text must fail in the same way as plain JSON and as the JSON chunk of a GLB.
      const std::string Message = ThrownMessage<EJsonParserError>([&] { LoadGltfText(Glb ? MakeGlb(Json) : Json); });
      // The prefix ends at the opening quote because the number quoted after it differs from text
      // to text.
      EXPECT_EQ(Message.rfind("Invalid JSON: [json.exception.out_of_range.406] number overflow parsing '", 0), 0u)
          << Json << (Glb ? " in GLB: " : ": ") << Message;
    }
}

// Each case starts from a well-formed container and breaks one field. The offsets used are 0 for
// the magic, 8 for the total length, 12 for the JSON chunk's length, 16 for its type and 20 for
// its text.
TEST(GltfRead, GlbContainersAndTheirErrors) {
  const std::string Json = MinimalGltf;
  // The JSON chunk type replaced by "BIN".
  std::string BinFirst = MakeGlb(Json);
  // The length 4 is passed explicitly because a plain literal would end at its zero byte. Three
  // bytes would then replace four and shift everything after them.
  BinFirst.replace(16, 4, std::string("BIN\0", 4));
  std::string OtherSecond = MakeGlb(Json, "abcd");
  // The second chunk's header follows the JSON directly, and its type comes 4 bytes after its
  // length. With 27 bytes of JSON that is offset 51.
  OtherSecond.replace(20 + Json.size() + 4, 4, "XBIN");
  std::string ShortJson = MakeGlb(Json);
  ShortJson.replace(12, 4, std::string("\x01\0\0\0", 4));
  std::string JsonPastLength = MakeGlb(Json);
  // 0x10 is 16, less than even the 20 bytes of the two headers, so the JSON chunk cannot lie
  // inside the announced length.
  JsonPastLength.replace(8, 4, std::string("\x10\0\0\0", 4));
  std::string BinPastLength = MakeGlb(Json, "abcd");
  // The announced length is one byte less than the binary chunk needs: 20 + 27 + 8 + 3 = 58 where
  // 59 bytes are present. The sum has to stay below 256, since only the lowest byte is filled in.
  BinPastLength.replace(8, 4, std::string(1, static_cast<char>(20 + Json.size() + 8 + 3)) + std::string(3, '\0'));
  // Four more bytes after the JSON chunk are too few for the 8-byte header of a second chunk.
  std::string ChunkHeaderCut = MakeGlb(Json) + "abcd";
  std::string BigEndian = MakeGlb(Json);
  BigEndian.replace(0, 4, "FTlg");
  const std::string Glb = "Invalid GLB document";
  struct TCase {
    const char* Name;
    std::string Bytes, Message;
  };
  // Fewer than 4 bytes cannot even be compared with the magic, so that case ends in the stream's
  // own error. From 4 bytes on, a stream that starts with the magic is judged as a GLB.
  const TCase Cases[] = {
      {"JSON chunk typed BIN", BinFirst, Glb},
      {"second chunk of another type", OtherSecond, Glb},
      {"JSON chunk of 1 byte", ShortJson, Glb},
      {"JSON chunk past the length", JsonPastLength, Glb},
      {"binary chunk past the length", BinPastLength, Glb},
      {"binary chunk header cut", ChunkHeaderCut, Glb},
      {"under 20 bytes", std::string("glTF\x02\0\0\0", 8), Glb},
      {"under 4 bytes", "glT", "Stream read error"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(LoadError(C.Bytes), C.Message) << C.Name;
  // A byte-swapped container is no GLB: its text is no JSON.
  EXPECT_THROW(LoadGltfText(BigEndian), EJsonParserError);
}

TEST(GltfRead, ChunkLengthsBeyondTheStreamFailAsAReadWouldBeforeAllocating) {
  // A JSON chunk of 4 GiB - 1 announced in a container of that length: the stream's read error,
  // not an allocation of 4 GiB.
  std::string Huge = MakeGlb(MinimalGltf);
  // Sets the total length to 0xFFFFFFFF and the JSON chunk's length to 0xFFFFFFEB, exactly 20
  // less. The chunk therefore fits the announced container, and only the real size of the stream
  // can refuse it.
  Huge.replace(8, 8, std::string("\xFF\xFF\xFF\xFF\xEB\xFF\xFF\xFF", 8));
  EXPECT_THROW(LoadGltfText(Huge), EReadError);
  std::string HugeBin = MakeGlb(MinimalGltf, "abcd");
  HugeBin.replace(8, 4, std::string("\xFF\xFF\xFF\xFF", 4));
  // The binary chunk's length becomes 0xFFFFFF00, little-endian. Together with the 55 bytes before
  // its data this still fits the announced total, so again the stream's size decides.
  HugeBin.replace(20 + MinimalGltf.size(), 4, std::string("\x00\xFF\xFF\xFF", 4));
  EXPECT_THROW(LoadGltfText(HugeBin), EReadError);
}

TEST(GltfRead, GlbBinaryChunkFillsBufferZeroMadeWhenTheJsonDeclaresNone) {
  const std::unique_ptr<TGltfDocument> NoBuffer = LoadGltfText(MakeGlb(MinimalGltf, "\x01\x02\x03\x04\x05"));
  ASSERT_EQ(NoBuffer->Buffers.Count(), 1);
  EXPECT_EQ(StreamBytes(NoBuffer->Buffers[0]->Data), "\x01\x02\x03\x04\x05");
  EXPECT_EQ(NoBuffer->Buffers[0]->ByteLength, 0u);  // not compared with the chunk
  const std::unique_ptr<TGltfDocument> Declared =
      LoadGltfText(MakeGlb(WithAsset(R"("buffers":[{"byteLength":2},{"byteLength":1,"uri":"data:,x"}])"), "ab"));
  // The chunk goes to the declared buffer 0, which has no URI, so no further buffer is added.
  ASSERT_EQ(Declared->Buffers.Count(), 2);
  EXPECT_EQ(StreamBytes(Declared->Buffers[0]->Data), "ab");
  EXPECT_EQ(LoadGltfText(MakeGlb(MinimalGltf))->Buffers.Count(), 0);  // no binary chunk
  // From a file stream, read chunk by chunk as any stream is.
  tavrel::testing::TTempDir Dir;
  // The chunk holds 5 MiB.
  tavrel::testing::WriteFile(Dir / "m.glb", MakeGlb(MinimalGltf, std::string(5 << 20, 'z')));
  TFileStream File(Dir / "m.glb", fmOpenRead);
  TGltfDocument FromFile;
  FromFile.LoadFromStream(File);
  EXPECT_EQ(StreamBytes(FromFile.Buffers[0]->Data), std::string(5 << 20, 'z'));
  // An empty binary chunk still makes the buffer; bytes after the chunk are ignored.
  EXPECT_EQ(LoadGltfText(MakeGlb(MinimalGltf, std::string(), true) + "tail")->Buffers.Count(), 1);
}

TEST(GltfRead, DataUrisDecodeStrictlyAndBuffersLeftEmptyAreWarnedAbout) {
  const std::string Prefix = "data:application/octet-stream;base64,";
  TLogLines Log;
  // The five buffers are, in order: a good payload, one of three characters, a data URI without
  // base64, a blank URI and an empty payload.
  const std::unique_ptr<TGltfDocument> D = LoadGltfText(WithAsset(
      R"("buffers":[{"byteLength":3,"uri":")" + Prefix + R"(AAEC"},{"byteLength":3,"uri":")" + Prefix +
      R"(AAE"},{"byteLength":1,"uri":"data:text/plain,x"},{"byteLength":1,"uri":"   "},)"
      R"({"byteLength":0,"uri":")" + Prefix + R"("}])"));
  EXPECT_EQ(StreamBytes(D->Buffers[0]->Data), std::string("\x00\x01\x02", 3));
  // The data is left rewound after loading, ready to be read from the start.
  EXPECT_EQ(D->Buffers[0]->Data.Position(), 0);
  // A buffer whose URI gives no data stays empty, and loading goes on with the next one.
  for (int I = 1; I < 5; ++I) EXPECT_EQ(D->Buffers[I]->Data.Size(), 0) << I;
  EXPECT_EQ(Log.CountContaining("glTF: Invalid base64 data, no data read from \"data:application/octet-stream;base64,AAE\""), 1);
  EXPECT_EQ(Log.CountContaining("glTF: Only base64 data URIs are supported, no data read from \"data:text/plain,x\""), 1);
  EXPECT_EQ(Log.CountContaining("Warning: glTF"), 2);  // a blank URI and an empty payload are no loss

  struct TCase {
    std::string Text;
    bool Valid;
    std::string Bytes;
  };
  // The text must come in groups of four, with "=" only as the last one or two characters, and use
  // "+" and "/" and not "-" and "_". A space is refused as well. For example, "/+8=" holds the
  // values 63, 62 and 60, whose bits give the bytes FF EF.
  for (const TCase& C : {TCase{"", true, ""}, TCase{"AA==", true, std::string(1, '\0')},
                         TCase{"AAE=", true, std::string("\0\x01", 2)}, TCase{"/+8=", true, "\xFF\xEF"},
                         TCase{"AAE", false, ""}, TCase{"A===", false, ""}, TCase{"AA=A", false, ""},
                         TCase{"AA-_", false, ""}, TCase{"AA E", false, ""}, TCase{"=AAA", false, ""}}) {
    TMemoryStream S;
    EXPECT_EQ(Base64Decode(C.Text, S), C.Valid) << C.Text;
    // When decoding fails, nothing has been written to the stream, not even the groups before the
    // error.
    EXPECT_EQ(StreamBytes(S), C.Bytes) << C.Text;
  }
}

// A stream that says it is larger than it is.
class TShortStream : public TMemoryStream {
 public:
  // For the three bytes written below this reports 13, so a reader that relies on Size runs out of
  // data.
  int64_t Size() override { return TMemoryStream::Size() + 10; }
};

TEST(GltfRead, UrisGoThroughGetUriAndAShortStreamIsAnIoError) {
  auto D = std::make_unique<TGltfDocument>();
  std::vector<std::string> Asked;
  // Returning null means that the resource cannot be had. The callback refers to Asked, so the
  // list must exist for as long as the callback can be called.
  D->GetURI = [&](const std::string& URI) -> std::unique_ptr<TStream> {
    Asked.push_back(URI);
    if (URI == "missing.bin") return nullptr;
    // Both branches become a pointer to TMemoryStream. The overridden Size still applies through
    // it because it is virtual.
    auto S = URI == "short.bin" ? std::make_unique<TShortStream>() : std::make_unique<TMemoryStream>();
    S->WriteBuffer("xyz", 3);  // left at its end: the reader seeks to the start
    return S;
  };
  TLogLines Log;
  D->LoadFromStream(*StreamOf(WithAsset(R"("buffers":[{"byteLength":3,"uri":"a b.bin"},{"byteLength":3,"uri":"missing.bin"}])")));
  // The callback gets the URI as written in the document, space included, once per buffer and in
  // buffer order.
  EXPECT_EQ(Asked, (std::vector<std::string>{"a b.bin", "missing.bin"}));
  EXPECT_EQ(StreamBytes(D->Buffers[0]->Data), "xyz");
  EXPECT_EQ(D->Buffers[1]->Data.Size(), 0);
  EXPECT_EQ(Log.CountContaining("glTF: Cannot load \"missing.bin\", no data read from it"), 1);
  TGltfDocument Short;
  Short.GetURI = D->GetURI;
  // A null stream costs only a warning and an empty buffer, but a stream that ends early raises an
  // exception.
  EXPECT_EQ(ThrownMessage<EInOutError>([&] {
              Short.LoadFromStream(*StreamOf(WithAsset(R"("buffers":[{"byteLength":3,"uri":"short.bin"}])")));
            }),
            "I/O error");
}

TEST(GltfRead, ImagesGiveTheBytesOfTheirBufferViewOrUri) {
  std::string Bytes(24, '\0');
  for (int I = 0; I < 24; ++I) Bytes[static_cast<size_t>(I)] = static_cast<char>(I);
  // The chunk has 24 bytes. View 0 covers bytes 8 to 19 and fits, view 1 would end at 25, and view
  // 2 names a buffer that does not exist. Image 3 names a view that does not exist, and image 4
  // takes its bytes from a data URI.
  const std::unique_ptr<TGltfDocument> D = LoadGltfText(MakeGlb(
      WithAsset(R"("bufferViews":[{"buffer":0,"byteOffset":8,"byteLength":12},{"buffer":0,"byteOffset":20,"byteLength":5},{"buffer":3,"byteLength":1}],)"
                R"("images":[{"bufferView":0,"mimeType":"image/png"},{"bufferView":1},{"bufferView":2},{"bufferView":3},{"uri":"data:image/png;base64,AAEC"}])"),
      Bytes));
  TMemoryStream S;
  S.WriteBuffer("ab", 2);
  D->Images[0]->GetResourceData(S);
  // The image is written after what the stream already holds, and the position returns to where
  // the image starts, here 2.
  EXPECT_EQ(S.Position(), 2);
  EXPECT_EQ(StreamBytes(S), "ab" + Bytes.substr(8, 12));
  for (int I = 1; I <= 3; ++I) {
    TMemoryStream Out;
    EXPECT_EQ(ThrownMessage<EInOutError>([&] { D->Images[I]->GetResourceData(Out); }), "I/O error") << I;
  }
  TMemoryStream FromUri;
  D->Images[4]->GetResourceData(FromUri);
  EXPECT_EQ(StreamBytes(FromUri), std::string("\0\x01\x02", 3));
}

// A document that reads its chunk in place decodes and gives images from the stream's own bytes,
// just as a copy would, and copies nothing into the buffer.
TEST(GltfRead, BinaryChunkReadInPlaceServesDecodingAndImagesFromTheStream) {
  std::string Bytes;
  // The bytes count from 1, so the value at offset 8 is 9, which the decoding check below relies
  // on.
  for (int I = 0; I < 24; ++I) Bytes += static_cast<char>(I + 1);
  const std::string Glb = MakeGlb(
      WithAsset(R"("bufferViews":[{"buffer":0,"byteOffset":8,"byteLength":12},{"buffer":0,"byteOffset":20,"byteLength":5}],)"
                R"("accessors":[{"bufferView":0,"componentType":5121,"type":"VEC3","count":4}],)"
                R"("images":[{"bufferView":0,"mimeType":"image/png"},{"bufferView":1}])"),
      Bytes);
  // The document will point into this stream's memory, so the stream must outlive it and must not
  // be changed meanwhile. Declaring it first makes it the last to be destroyed.
  const std::unique_ptr<TMemoryStream> Stream = StreamOf(Glb);
  TGltfDocument InPlace;
  // Has to be set before loading, since the loader decides then whether to copy the chunk.
  InPlace.ReadChunksInPlace = true;
  InPlace.LoadFromStream(*Stream);
  const TGltfBuffer& Buffer = *InPlace.Buffers[0];
  // The binary chunk ends the container, so its data starts 24 bytes before the end of the
  // stream's memory.
  EXPECT_EQ(Buffer.Bytes(), Stream->Memory() + Glb.size() - Bytes.size());
  EXPECT_EQ(Buffer.BytesSize(), Bytes.size());
  // Size is not a const method, which is why the const has to be cast away.
  EXPECT_EQ(const_cast<TGltfBuffer&>(Buffer).Data.Size(), 0);
  const std::unique_ptr<TGltfDocument> Copied = LoadGltfText(Glb);
  EXPECT_EQ(InPlace.Accessors[0]->DecodeAsDoubleArray(false), Copied->Accessors[0]->DecodeAsDoubleArray(false));
  EXPECT_EQ(InPlace.Accessors[0]->DecodeAsDoubleArray(false)[0], 9);
  TMemoryStream Image;
  InPlace.Images[0]->GetResourceData(Image);
  EXPECT_EQ(StreamBytes(Image), Bytes.substr(8, 12));
  // The second view ends at 25 of 24 bytes. The limit is checked for bytes read in place too,
  // where a read beyond it would leave the stream's memory.
  TMemoryStream Short;
  EXPECT_EQ(ThrownMessage<EInOutError>([&] { InPlace.Images[1]->GetResourceData(Short); }), "I/O error");
  // From a stream that is not in memory the chunk is copied, as always.
  tavrel::testing::TTempDir Dir;
  tavrel::testing::WriteFile(Dir / "m.glb", Glb);
  TFileStream File(Dir / "m.glb", fmOpenRead);
  TGltfDocument FromFile;
  FromFile.ReadChunksInPlace = true;
  FromFile.LoadFromStream(File);
  EXPECT_EQ(StreamBytes(FromFile.Buffers[0]->Data), Bytes);
  // After a copy, Bytes points to the buffer's own data, so callers can use it the same way in
  // both modes.
  EXPECT_EQ(FromFile.Buffers[0]->Bytes(), FromFile.Buffers[0]->Data.Memory());
}

}  // namespace
}  // namespace gltftest
