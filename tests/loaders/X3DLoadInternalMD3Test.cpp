// The MD3 reader: header and surface errors, the checks of counts and offsets, the frames
// Switch with its animations and tag interpolators, the side files (animation.cfg, .skin, the
// "skin" anchor setting) and damaged files.
#include <chrono>
#include <cmath>
#include <random>
#include <utility>

#include "BinaryModelsTestUtils.h"
#include "LoadersTestUtils.h"
#include "base/TavrelStreams.h"
#include "loaders/formats/X3DLoadInternalMD3.h"

namespace loaderstest {
namespace {

// Builds small MD3 files in memory, turns them into X3D nodes and compares the nodes, warnings and
// error texts. Load runs the whole conversion in one call, while Converter stops after reading, so
// a test can look at the skin and base URL before it calls ToX3D. Side files are found next to
// head.md3 during reading, so they have to be written to the temporary directory first. In the
// same way a TWarnings collector has to exist before the load whose warnings it should hold.
struct LoadMd3Test : LoadersTest {
  // Reads Bytes as the model head.md3 of the temporary directory (side files are looked up
  // there), the URL followed by Anchor.
  std::unique_ptr<TX3DRootNode> Load(const std::string& Bytes) {
    TReadOnlyMemoryStream Stream(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    return std::unique_ptr<TX3DRootNode>(LoadMd3(Stream, Url("head.md3")));
  }
  // Anchor is appended as it stands and so brings its own '#'. The stream ends with this call, so
  // whatever ToX3D needs later must already be held by the converter.
  std::unique_ptr<TMD3Converter> Converter(const std::string& Bytes, const std::string& Anchor = "") {
    TReadOnlyMemoryStream Stream(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    return std::make_unique<TMD3Converter>(Stream, Url("head.md3") + Anchor);
  }
};

// The viewpoint under the top node that the viewpoint builder made (+Z up: inside a Transform).
TViewpointNode* ViewpointOf(TX3DNode* Top) {
  // Only a Transform with exactly one child is unwrapped. Any other node is tried as the viewpoint
  // itself, and a wrong type gives null, which the callers check.
  if (auto* T = dynamic_cast<TTransformNode*>(Top); T && T->FdChildren->Count() == 1)
    return dynamic_cast<TViewpointNode*>(T->FdChildren->Items(0));
  return dynamic_cast<TViewpointNode*>(Top);
}

// A model "head" of one surface "h_head" (one triangle) and one tag per frame; the vertices of
// frame F are shifted by F along X.
TMd3TestFile Model(int Frames, const std::vector<std::string>& Shaders = {"models/players/x/skin.tga"}) {
  TMd3TestFile F;
  F.Name = "head";
  F.Frames = Frames;
  TMd3TestSurface S;
  S.Name = "h_head";
  S.Shaders = Shaders;
  for (int I = 0; I < Frames; ++I) {
    S.Frames.push_back({{static_cast<int16_t>(64 + I * 64), -32768, 0}, {0, 64, 0}, {64, 64, 32}});
    // The tag's X equals the frame number, so a test can tell from a key value which frame it came
    // from.
    F.Tags.push_back({TMd3TestTag{"tag_weapon", {float(I), 0, 1}}});
  }
  // The first V is 0.25 and not 0.5, so that turning the axis over on reading shows up as 0.75.
  S.TexCoords = {{0.25f, 0.25f}, {0, 0}, {1, 1}};
  S.Triangles = {0, 1, 2};
  F.Surfaces.push_back(S);
  return F;
}

// Writes the low byte first, as MD3 stores its integers: -8 becomes F8 FF FF FF. The cast to
// unsigned keeps the shift from copying the sign bit, and Offset + 3 has to lie inside Bytes.
void Patch32(std::string& Bytes, size_t Offset, int32_t Value) {
  for (int I = 0; I < 4; ++I) Bytes[Offset + I] = static_cast<char>((static_cast<uint32_t>(Value) >> (8 * I)) & 0xFF);
}

TEST_F(LoadMd3Test, HeaderSurfaceAndBlockErrorsRaiseInvalidMD3) {
  const std::string Ident = "Identifier of MD3 file/surface must be \"IDP3\"";
  // Each model gets one deviation of its own, so a message can be traced to a single cause.
  TMd3TestFile OtherIdent = Model(1), OtherVersion = Model(1), SurfaceIdent = Model(1), FewerFrames = Model(3);
  OtherIdent.Ident = "IDP2";
  OtherVersion.Version = 16;
  SurfaceIdent.Surfaces[0].Ident = "IDPX";
  // The header still announces 3 frames while the surface is left with 2, the two numbers in the
  // expected message.
  FewerFrames.Surfaces[0].Frames.pop_back();
  const std::string Good = Model(2).Bytes();
  // Header fields: 76 frame count, 80 tag count, 96 tags offset; the surface starts at
  // 108 + 2 x 56 + 2 x 112 = 444: 444 + 72 its frame count, + 80 vertex count, + 92 shaders
  // offset, + 104 end offset.
  auto Patched = [&](size_t Offset, int32_t Value) {
    // Patches a fresh copy, so the cases do not add up.
    std::string B = Good;
    Patch32(B, Offset, Value);
    return B;
  };
  const size_t S = 444;
  // The record counts in the messages are products that no longer fit 32 signed bits: 0x40000000
  // tags x 2 frames = 2147483648, and 0x7FFFFFFF frames x 3 vertices = 6442450941. Offset 212
  // counts from the start of the surface: 108 bytes of header, 68 of shader, 12 of triangle and 24
  // of texture coordinates. The huge surface frame count is reported as vertices outside the file,
  // so that check comes before the comparison with the model's frame count.
  struct TCase {
    const char* Name;
    std::string File;
    std::string Message;
  } Cases[] = {
      {"file identifier", OtherIdent.Bytes(), Ident},
      {"surface identifier", SurfaceIdent.Bytes(), Ident},
      {"version", OtherVersion.Bytes(), "Only supported version of MD3 file is \"15\""},
      {"surface frames", FewerFrames.Bytes(), "Surface frame count (2) is different than model's frame count (3)"},
      {"frames past the end", Patched(76, 0x7FFFFFFF),
       "MD3 frames (2147483647 records of 56 bytes at offset 108) lie outside the file"},
      {"tags past the end", Patched(80, 0x40000000),
       "MD3 tags (2147483648 records of 112 bytes at offset 220) lie outside the file"},
      {"negative tags offset", Patched(96, -8), "MD3 tags (2 records of 112 bytes at offset -8) lie outside the file"},
      {"negative tag count", Patched(80, -1), "Invalid MD3 tag count -1"},
      {"vertices overflowing", Patched(S + 80, 0x7FFFFFFF),
       "MD3 vertices (4294967294 records of 8 bytes at offset 212) lie outside the file"},
      {"surface frames overflowing", Patched(S + 72, 0x7FFFFFFF),
       "MD3 vertices (6442450941 records of 8 bytes at offset 212) lie outside the file"},
      {"shaders past the end", Patched(S + 92, 1 << 30),
       "MD3 shaders (1 records of 68 bytes at offset 1073741824) lie outside the file"},
      {"surface ending in its header", Patched(S + 104, 0), "MD3 surface \"h_head\" has an invalid end offset 0"},
      {"surface ending past the file", Patched(S + 104, 100000),
       "MD3 surface \"h_head\" has an invalid end offset 100000"},
      {"surfaces past the end", Patched(100, 5000), "MD3 surfaces offset 5000 lies outside the file"},
  };
  // The files are binary, so the case name is what identifies a failure. Another exception type
  // than EInvalidMD3 would not do, even with the same text.
  for (const TCase& C : Cases)
    EXPECT_EQ(ThrownMessage<EInvalidMD3>([&] { Load(C.File); }), C.Message) << C.Name;
}

TEST_F(LoadMd3Test, OneFrameGivesASwitchOfOneGroupAndTheDefaultAnimation) {
  std::unique_ptr<TX3DRootNode> Root = Load(Model(1).Bytes());
  EXPECT_EQ(Root->X3DName(), "head");
  EXPECT_EQ(Root->ForceVersion, (TX3DVersion{4, 1}));
  // The Switch, the tag, the animation's sensor, sequencer and tag interpolators, the viewpoint.
  const TMFNode& C = *Root->FdChildren;
  ASSERT_EQ(C.Count(), 7);
  auto* Switch = dynamic_cast<TSwitchNode*>(C.Items(0));
  ASSERT_NE(Switch, nullptr);
  // Choice 0 shows the first frame even when no animation is running.
  EXPECT_EQ(Switch->FdWhichChoice->Value(), 0);
  ASSERT_EQ(Switch->FdChildren->Count(), 1);
  auto* Group = dynamic_cast<TGroupNode*>(Switch->FdChildren->Items(0));
  ASSERT_NE(Group, nullptr);
  ASSERT_EQ(Group->FdChildren->Count(), 1);
  auto* Shape = static_cast<TShapeNode*>(Group->FdChildren->Items(0));
  EXPECT_EQ(Shape->X3DName(), "h_head");
  auto* Faces = static_cast<TIndexedFaceSetNode*>(Shape->FdGeometry->Value());
  EXPECT_FLOAT_EQ(Faces->FdCreaseAngle->Value(), 0.5f);
  EXPECT_FALSE(Faces->FdSolid->Value());
  // One triangle gives its three indexes and a -1 that closes the face.
  EXPECT_EQ(ListItems(Faces->FdCoordIndex->Items()), (std::vector<int32_t>{0, 1, 2, -1}));
  EXPECT_EQ(ListItems(Faces->FdTexCoordIndex->Items()), (std::vector<int32_t>{0, 1, 2, -1}));
  const TVector3List& Points = static_cast<TCoordinateNode*>(Faces->FdCoord->Value())->FdPoint->Items();
  ASSERT_EQ(Points.Count(), 3);
  EXPECT_EQ(Vec(Points[0]), "1 -512 0");
  EXPECT_EQ(Vec(Points[2]), "1 1 0.5");
  const TVector2List& Tex = static_cast<TTextureCoordinateNode*>(Faces->FdTexCoord->Value())->FdPoint->Items();
  // V is turned over on reading: 1 - 0.25 = 0.75, while U stays 0.25.
  EXPECT_EQ(Tex[0].ToString(), TVector2(0.25f, 0.75f).ToString());

  auto* Tag = dynamic_cast<TTransformNode*>(C.Items(1));
  ASSERT_NE(Tag, nullptr);
  EXPECT_EQ(Tag->X3DName(), "tag_weapon");
  EXPECT_EQ(Tag->BaseUrl(), "");
  auto* Sensor = dynamic_cast<TTimeSensorNode*>(C.Items(2));
  ASSERT_NE(Sensor, nullptr);
  EXPECT_EQ(Sensor->X3DName(), "animation");
  // Without an animation.cfg there is just the animation over all frames, at 30 frames per second:
  // one frame lasts 1/30 s.
  EXPECT_DOUBLE_EQ(Sensor->FdCycleInterval->Value(), 1.0 / 30);
  EXPECT_FALSE(Sensor->FdLoop->Value());
  auto* Sequencer = dynamic_cast<TIntegerSequencerNode*>(C.Items(3));
  ASSERT_NE(Sequencer, nullptr);
  EXPECT_EQ(Sequencer->X3DName(), "animation_IntegerSequencer");
  EXPECT_TRUE(Sequencer->FdForceContinuousValue_changed->Value());
  EXPECT_EQ(ListItems(Sequencer->FdKey->Items()), std::vector<float>{0});
  EXPECT_EQ(ListItems(Sequencer->FdKeyValue->Items()), std::vector<int32_t>{0});
  EXPECT_EQ(C.Items(4)->X3DName(), "tag_weapon_animation_Origin");
  EXPECT_EQ(C.Items(5)->X3DName(), "tag_weapon_animation_Orientation");
  EXPECT_NE(ViewpointOf(C.Items(6)), nullptr);
  // Sensor to sequencer to Switch, sensor to both interpolators to the tag.
  EXPECT_EQ(Root->RoutesCount(), 6);
  ASSERT_NE(Root->ExportedNames(), nullptr);
}

TEST_F(LoadMd3Test, ZeroFramesGiveAnEmptySwitchNoTagsAndAnEmptyAnimation) {
  // With no frames, the loop in Model adds neither vertices nor tags.
  TMd3TestFile F = Model(0);
  F.Tags = {};
  std::string Bytes = F.Bytes();
  Patch32(Bytes, 80, 2);  // two tags per frame, of no frame
  std::unique_ptr<TX3DRootNode> Root = Load(Bytes);
  const TMFNode& C = *Root->FdChildren;
  // The Switch, the sensor, the sequencer and the viewpoint. The two tags announced in the header
  // give neither Transforms nor interpolators, since 2 tags x 0 frames are no records.
  ASSERT_EQ(C.Count(), 4);
  EXPECT_EQ(static_cast<TSwitchNode*>(C.Items(0))->FdChildren->Count(), 0);
  auto* Sensor = dynamic_cast<TTimeSensorNode*>(C.Items(1));
  ASSERT_NE(Sensor, nullptr);
  EXPECT_EQ(Sensor->X3DName(), "animation");
  // 0 frames at 30 per second last 0 s; the empty animation is kept and not dropped.
  EXPECT_EQ(Sensor->FdCycleInterval->Value(), 0);
  EXPECT_EQ(static_cast<TIntegerSequencerNode*>(C.Items(2))->FdKey->Count(), 0);
  EXPECT_NE(ViewpointOf(C.Items(3)), nullptr);
}

// Every frame has its own nodes, but the frames share the storage of the face indexes and the
// texture coordinates until one of them is changed; the storage outlives the converter.
TEST_F(LoadMd3Test, FramesShareIndexAndTextureCoordinateStorageUntilChanged) {
  std::unique_ptr<TX3DRootNode> Root = Load(Model(3).Bytes());
  const TMFNode& Frames = *static_cast<TSwitchNode*>(Root->FdChildren->Items(0))->FdChildren;
  ASSERT_EQ(Frames.Count(), 3);
  // The static casts rely on the structure that the one-frame test checks with dynamic casts:
  // Switch, Group per frame, Shape, IndexedFaceSet.
  auto FacesOf = [&](int32_t F) {
    auto* Group = static_cast<TGroupNode*>(Frames.Items(F));
    return static_cast<TIndexedFaceSetNode*>(static_cast<TShapeNode*>(Group->FdChildren->Items(0))->FdGeometry->Value());
  };
  auto TexOf = [&](int32_t F) {
    return static_cast<TTextureCoordinateNode*>(FacesOf(F)->FdTexCoord->Value());
  };
  // Read through the const Items, because the other one gives write access and could itself end
  // the sharing that the pointers are to prove.
  const TInt32List& Index0 = std::as_const(*FacesOf(0)->FdCoordIndex).Items();
  // The same storage serves both index fields and reaches across frames: coordinate indexes of
  // frame 0, texture coordinate indexes of frame 2.
  EXPECT_EQ(Index0.ItemsPointer(), std::as_const(*FacesOf(2)->FdTexCoordIndex).Items().ItemsPointer());
  // The nodes differ although their point lists are shared, so a change to one frame's node does
  // not reach the next frame.
  EXPECT_NE(TexOf(0), TexOf(1));
  EXPECT_EQ(std::as_const(*TexOf(0)->FdPoint).Items().ItemsPointer(),
            std::as_const(*TexOf(1)->FdPoint).Items().ItemsPointer());
  // Writing through frame 1 must give it storage of its own. The checks below look at frame 1
  // itself, at frame 0 and at the other index field of frame 1, which shared the same list.
  FacesOf(1)->FdCoordIndex->Items()[0] = 2;
  TexOf(1)->FdPoint->Items()[0] = TVector2(5, 5);
  EXPECT_EQ(ListItems(FacesOf(1)->FdCoordIndex->Items()), (std::vector<int32_t>{2, 1, 2, -1}));
  EXPECT_EQ(ListItems(Index0), (std::vector<int32_t>{0, 1, 2, -1}));
  EXPECT_EQ(ListItems(FacesOf(1)->FdTexCoordIndex->Items()), (std::vector<int32_t>{0, 1, 2, -1}));
  EXPECT_EQ(TexOf(0)->FdPoint->Items()[0].ToString(), TVector2(0.25f, 0.75f).ToString());
}

// A model in memory keeps its vertices there while it is converted; from a file, or through a
// converter whose stream is gone before ToX3D, they are copied. Every way gives the same points.
TEST_F(LoadMd3Test, VerticesReadInPlaceOrCopiedGiveTheSamePoints) {
  const std::string Bytes = Model(3).Bytes();
  // Lists the points of the first surface frame by frame, so entry 3 x F + V is vertex V of frame
  // F.
  auto FramePoints = [](TX3DRootNode* Root) {
    std::vector<std::string> Result;
    const TMFNode& Frames = *static_cast<TSwitchNode*>(Root->FdChildren->Items(0))->FdChildren;
    for (int32_t F = 0; F < Frames.Count(); ++F) {
      auto* Shape = static_cast<TShapeNode*>(static_cast<TGroupNode*>(Frames.Items(F))->FdChildren->Items(0));
      auto* Faces = static_cast<TIndexedFaceSetNode*>(Shape->FdGeometry->Value());
      const TVector3List& Points = static_cast<TCoordinateNode*>(Faces->FdCoord->Value())->FdPoint->Items();
      for (int64_t I = 0; I < Points.Count(); ++I) Result.push_back(Points[I].ToString());
    }
    return Result;
  };
  const std::vector<std::string> Expected = FramePoints(Load(Bytes).get());
  ASSERT_EQ(Expected.size(), 9u);
  // Entry 3 is the first vertex of frame 1, with X = (64 + 64) / 64 = 2.
  EXPECT_EQ(Expected[3], TVector3(2, -512, 0).ToString());

  // The stream is handed over directly after writing, without a rewind here.
  TMemoryStream Writable;
  Writable.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  // The temporary unique_ptr lives until the end of the whole expression, so the root is still
  // there while FramePoints reads it.
  EXPECT_EQ(FramePoints(std::unique_ptr<TX3DRootNode>(LoadMd3(Writable, Url("head.md3"))).get()), Expected);

  WriteFile(Dir / "head.md3", Bytes);
  {
    TFileStream Stream(Dir / "head.md3", fmOpenRead);
    EXPECT_EQ(FramePoints(std::unique_ptr<TX3DRootNode>(LoadMd3(Stream, Url("head.md3"))).get()), Expected);
  }
  // The copy of the bytes and its stream are freed before the conversion.
  std::unique_ptr<TMD3Converter> C = Converter(std::string(Bytes));
  EXPECT_EQ(FramePoints(std::unique_ptr<TX3DRootNode>(C->ToX3D()).get()), Expected);
}

// Four animations remain: "animation" over all frames, ALL, ONE and FIRST_TWO. Each needs six
// routes, two through its sequencer and four through the tag's interpolators, which gives the 4 x
// 6 at the end.
TEST_F(LoadMd3Test, TagsAnimateByInterpolatorsAndARenamedTagWarnsPerFrameAndAnimation) {
  // Frame 0 keeps the name tag_weapon, and the other frames are measured against it. That is why
  // ONE warns although it covers frame 1 alone.
  TMd3TestFile F = Model(3);
  // Frame 1 turns a quarter around Z; frames 1 and 2 rename the tag.
  F.Tags[1][0].Axis[0][0] = 0;
  F.Tags[1][0].Axis[0][1] = 1;
  F.Tags[1][0].Axis[1][0] = -1;
  F.Tags[1][0].Axis[1][1] = 0;
  F.Tags[1][0].Name = "tag_barrel";
  F.Tags[2][0].Name = "tag_flash";
  // The numbers are first frame, frame count, looping frames and frames per second. TOO_LONG would
  // need frames 0 to 3 of a model that has 0 to 2. One line ends in CR LF, and the CR must not get
  // into a name.
  WriteFile(Dir / "animation.cfg",
            "sex m\n0 3 0 10 // ALL frames\r\n1 1 0 10 // ONE\n0 2 0 10 // FIRST_TWO\n0 4 0 10 // TOO_LONG\n");
  x3dtest::TWarnings Warnings;
  std::unique_ptr<TX3DRootNode> Root = Load(F.Bytes());
  // Per animation, each frame it covers that names the tag otherwise.
  const std::string Renamed = "Inconsistent MD3 tag name, changes between frames: \"tag_weapon\", ";
  const std::string Frame1 = Renamed + "(frame 1) \"tag_barrel\"", Frame2 = Renamed + "(frame 2) \"tag_flash\"";
  std::vector<std::string> Messages;
  for (const auto& [Category, Message] : Warnings.Items) Messages.push_back(Category + "|" + Message);
  // The order of the messages follows the animations, the one over all frames first. TOO_LONG adds
  // none, as it is removed before its tags are looked at.
  EXPECT_EQ(Messages, (std::vector<std::string>{"|" + Frame1, "|" + Frame2,    // animation
                                                "|" + Frame1, "|" + Frame2,    // ALL
                                                "|" + Frame1, "|" + Frame1}));  // ONE, FIRST_TWO

  auto* Origin = Named<TPositionInterpolatorNode>(Root.get(), "tag_weapon_animation_Origin");
  ASSERT_NE(Origin, nullptr);
  // Keys are the frame's position divided by the frame count, so three frames end at 2/3 and not
  // at 1, leaving the last frame its share of the cycle.
  EXPECT_EQ(ListItems(Origin->FdKey->Items()), (std::vector<float>{0, 1.0f / 3, 2.0f / 3}));
  EXPECT_EQ(Vec(Origin->FdKeyValue->Items()[2]), "2 0 1");
  auto* Orientation = Named<TOrientationInterpolatorNode>(Root.get(), "tag_weapon_ONE_Orientation");
  ASSERT_NE(Orientation, nullptr);
  EXPECT_TRUE(Orientation->FdKeyValueQuaternions->Value());
  ASSERT_EQ(Orientation->FdKeyValue->Count(), 1);
  // A quarter turn around Z has Z = sin 45° and W = cos 45°, both the square root of 0.5. The
  // single key of ONE comes from frame 1, the turned one.
  const TVector4 Q = Orientation->FdKeyValue->Items()[0];
  EXPECT_NEAR(Q.Z, std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(Q.W, std::sqrt(0.5), 1e-6);

  // The animations of animation.cfg, the one running past the last frame removed.
  auto* All = Named<TTimeSensorNode>(Root.get(), "ALL");
  ASSERT_NE(All, nullptr);
  // 3 frames at 10 per second.
  EXPECT_DOUBLE_EQ(All->FdCycleInterval->Value(), 0.3);
  EXPECT_EQ(ListItems(Named<TIntegerSequencerNode>(Root.get(), "ONE_IntegerSequencer")->FdKeyValue->Items()),
            std::vector<int32_t>{1});
  EXPECT_EQ(ListItems(Named<TIntegerSequencerNode>(Root.get(), "ALL_IntegerSequencer")->FdKeyValue->Items()),
            (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(Named(Root.get(), "TOO_LONG"), nullptr);
  // Per animation two routes, and two per tag.
  EXPECT_EQ(Root->RoutesCount(), 4 * 6);
}

TEST_F(LoadMd3Test, SurfaceAppearancesComeFromShadersSkinsOrTheModelName) {
  // Empty files will do, because the texture lookup only asks whether they exist.
  WriteFile(Dir / "band.jpg", "");
  WriteFile(Dir / "skin.jpg", "");
  WriteFile(Dir / "head_default.skin",
            "H_Head,models/players/x/band.tga\r\n"
            "h_other , models/players/x/other.tga \n"
            "no comma here\n"
            "h_empty,\n"
            "h_null,gfx/null\n");
  // All six surfaces keep the name h_head and differ in their shader, so the different appearances
  // below show that the skin is searched by shader name.
  TMd3TestFile F = Model(1, {"h_head"});
  for (const char* Shader : {"h_HEAD", "models/players/x/skin.tga", "none", "h_empty"}) {
    F.Surfaces.push_back(F.Surfaces[0]);
    F.Surfaces.back().Shaders = {Shader};
  }
  F.Surfaces.push_back(F.Surfaces[0]);
  F.Surfaces.back().Shaders = {};
  x3dtest::TWarnings Warnings;
  std::unique_ptr<TMD3Converter> C = Converter(F.Bytes());
  // Names and textures are trimmed, and directories are dropped. band.tga becomes band.jpg because
  // that file exists; other.tga matches no file and stays. The spelling H_Head is kept, although
  // lookups ignore case.
  EXPECT_EQ(C->Skin.Text(), "H_Head=band.jpg\nh_other=other.tga\nh_empty=\nh_null=null\n");
  ASSERT_EQ(Warnings.Count(), 1u);
  EXPECT_EQ(Warnings.Last(), "|Unexpected line in MD3 .skin file (no comma): no comma here");

  std::unique_ptr<TX3DRootNode> Root(C->ToX3D());
  const TMFNode& Shapes = *static_cast<TGroupNode*>(static_cast<TSwitchNode*>(Root->FdChildren->Items(0))->FdChildren->Items(0))->FdChildren;
  ASSERT_EQ(Shapes.Count(), 6);
  auto Appearance = [&](int I) { return static_cast<TAppearanceNode*>(static_cast<TShapeNode*>(Shapes.Items(I))->FdAppearance->Value()); };
  auto TextureUrl = [&](int I) -> std::string {
    auto* M = static_cast<TMaterialNode*>(Appearance(I)->FdMaterial->Value());
    auto* T = static_cast<TImageTextureNode*>(M->FdDiffuseTexture->Value());
    return T ? T->FdUrl->Items()[0] : "<none>";
  };
  // Skin names ignore case: both share the appearance of band.jpg.
  EXPECT_EQ(Appearance(0), Appearance(1));
  EXPECT_EQ(Appearance(0)->X3DName(), "band.jpg");
  EXPECT_EQ(Appearance(0)->FdMaterial->Value()->X3DName(), "band.jpg");
  EXPECT_EQ(TextureUrl(0), "band.jpg");
  // The appearance is named by the full shader path, while its texture is reduced to the file
  // found beside the model.
  EXPECT_EQ(Appearance(2)->X3DName(), "models/players/x/skin.tga");
  EXPECT_EQ(TextureUrl(2), "skin.jpg");
  // The shader name "none" stands for no texture and is not taken as a file name.
  EXPECT_EQ(TextureUrl(3), "<none>");
  // An empty skin texture falls back to the shader name; no shader at all to the first
  // non-empty skin texture.
  EXPECT_EQ(Appearance(4)->X3DName(), "h_empty");
  EXPECT_EQ(TextureUrl(4), "h_empty");
  // The first non-empty entry is H_Head=band.jpg, so the surface without a shader shares the very
  // node of surface 0.
  EXPECT_EQ(Appearance(5), Appearance(0));
}

TEST_F(LoadMd3Test, WithoutShadersOrSkinTheModelNameIsTheTexture) {
  // No skin file is written and the surface has no shader, which leaves the name in the MD3 header
  // as the last source for both the appearance and the texture.
  std::unique_ptr<TX3DRootNode> Root = Load(Model(1, {}).Bytes());
  auto* Shape = Named<TShapeNode>(Root.get(), "h_head");
  ASSERT_NE(Shape, nullptr);
  EXPECT_EQ(Shape->FdAppearance->Value()->X3DName(), "head");
  const std::string Texture =
      static_cast<TImageTextureNode*>(
          static_cast<TMaterialNode*>(static_cast<TAppearanceNode*>(Shape->FdAppearance->Value())->FdMaterial->Value())
              ->FdDiffuseTexture->Value())
          ->FdUrl->Items()[0];
  EXPECT_EQ(Texture, "head");
}

TEST_F(LoadMd3Test, FixMd3TextureNamePrefersTheNameThenJpgThenTga) {
  const std::string D = Url("");
  // No such file exists yet: the bare name comes back with its extension unchanged.
  EXPECT_EQ(FixMd3TextureName("models/players/x/band.tga", D), "band.tga");
  WriteFile(Dir / "band.tga.jpg", "");  // not a match: the extension is changed, not added
  WriteFile(Dir / "band.tga", "");
  WriteFile(Dir / "band.jpg", "");
  // Both band.tga and band.jpg exist now, and the name as written wins.
  EXPECT_EQ(FixMd3TextureName("x/band.tga", D), "band.tga");
  // band.png does not exist, and of the two other extensions .jpg is tried before .tga.
  EXPECT_EQ(FixMd3TextureName("x/band.png", D), "band.jpg");
  WriteFile(Dir / "glow.tga", "");
  EXPECT_EQ(FixMd3TextureName("glow.png", D), "glow.tga");
}

TEST_F(LoadMd3Test, SkinAnchorChoosesTheSkinFileAndOtherSettingsWarn) {
  // Both skins exist, so the texture shows which one was chosen and not merely which one was
  // there.
  WriteFile(Dir / "head_red.skin", "h_head,red.tga\n");
  WriteFile(Dir / "head_default.skin", "h_head,default.tga\n");
  const std::string Bytes = Model(1, {"h_head"}).Bytes();
  // The upper-case SKIN shows that the setting's name ignores case.
  std::unique_ptr<TMD3Converter> Red = Converter(Bytes, "#SKIN:red");
  EXPECT_EQ(Red->SkinName, "red");
  EXPECT_EQ(Red->Skin.Values("h_head"), "red.tga");
  // The anchor is cut off, so that side files and textures resolve against the plain model URL.
  EXPECT_EQ(Red->BaseUrl, Url("head.md3"));

  x3dtest::TWarnings Warnings;
  std::unique_ptr<TMD3Converter> Other = Converter(Bytes, "#colour:red");
  EXPECT_EQ(Other->SkinName, "default");
  EXPECT_EQ(Other->Skin.Values("h_head"), "default.tga");
  ASSERT_EQ(Warnings.Count(), 1u);
  EXPECT_EQ(Warnings.Last(), "MD3|Unknown setting (colour) in \"" + Url("head.md3") + "#colour:red\" anchor.");
}

TEST_F(LoadMd3Test, AnimationCfgLinesGiveAnimationsWarningsOrSkips) {
  // Comment, blank and setting lines are skipped silently. Of the eight lines with numbers, one
  // lacks a fourth number and one lacks a name; these two warn, and six animations remain.
  WriteFile(Dir / "animation.cfg",
            "// a comment line\n"
            "sex m\n"
            "footsteps boot\n"
            "\t\n"
            "0 30 0 20 // BOTH_DEATH1 first death\n"
            "30 -5 0 0\t//\tBOTH_DEAD1\n"
            "1 2 3 // THREE_WORDS\n"
            "1 2 3 4 //\n"
            "90 40 0 20 // TORSO_GESTURE\n"
            "130 10 0 20 // TORSO_ATTACK\n"
            "153 8 8 20 // LEGS_WALKCR\n"
            "163 12 12 20 // LEGS_WALK\n");
  x3dtest::TWarnings Warnings;
  TMd3Animations A;
  A.ReadAnimationCfg(Url("animation.cfg"));
  // LEGS animations are moved back by the distance from TORSO_GESTURE to LEGS_WALKCR: 153 - 90 =
  // 63, so 153 becomes 90 and 163 becomes 100. A rate of 0 is replaced by 30, a negative count is
  // kept as written, and only the first word after the slashes is the name.
  struct TExpected {
    const char* Name;
    int32_t First, Count, Looping, Fps;
  } Expected[] = {{"BOTH_DEATH1", 0, 30, 0, 20},  {"BOTH_DEAD1", 30, -5, 0, 30},  {"TORSO_GESTURE", 90, 40, 0, 20},
                  {"TORSO_ATTACK", 130, 10, 0, 20}, {"LEGS_WALKCR", 90, 8, 8, 20}, {"LEGS_WALK", 100, 12, 12, 20}};
  ASSERT_EQ(A.Count(), 6);
  for (int32_t I = 0; I < 6; ++I) {
    const TMd3Animation& Got = A.Items(I);
    const TExpected& E = Expected[I];
    EXPECT_EQ(Got.Name, E.Name);
    EXPECT_EQ(std::vector<int32_t>({Got.FirstFrame, Got.NumFrames, Got.LoopingFrames, Got.FramesPerSecond}),
              std::vector<int32_t>({E.First, E.Count, E.Looping, E.Fps}))
        << E.Name;
  }
  ASSERT_EQ(Warnings.Count(), 2u);
  EXPECT_EQ(Warnings.Items[0].second, "Unexpected line format in animation.cfg \"1 2 3 \", not 4 items before comment");
  EXPECT_EQ(Warnings.Items[1].second, "Empty animation name in animation.cfg");

  // 30 frames: BOTH_DEATH1 just fits, BOTH_DEAD1 (30 + 5) and the later ones do not.
  A.RemoveOutOfRange(30);
  ASSERT_EQ(A.Count(), 1);
  EXPECT_EQ(A.Items(0).Name, "BOTH_DEATH1");

  // A word that is no number stops the reading with an exception, unlike a wrong number of words,
  // which only warns.
  WriteFile(Dir / "bad.cfg", "0 x 0 20 // BROKEN\n");
  TMd3Animations Bad;
  EXPECT_THROW(Bad.ReadAnimationCfg(Url("bad.cfg")), EConvertError);
}

TEST_F(LoadMd3Test, AnimationStartingBeforeTheFirstFrameIsDroppedWithAWarning) {
  // The legs shift is 5 - 2: LEGS_WALKCR moves to 2, LEGS_IDLE to -2.
  WriteFile(Dir / "animation.cfg",
            "2 1 0 10 // TORSO_GESTURE\n5 1 0 10 // LEGS_WALKCR\n1 1 0 10 // LEGS_IDLE\n-1 2 0 10 // WRITTEN_SO\n");
  x3dtest::TWarnings Warnings;
  // With 12 frames no animation runs past the end, so a negative start is the only reason left to
  // drop one. WRITTEN_SO has no LEGS prefix and keeps the -1 it was written with.
  std::unique_ptr<TX3DRootNode> Root = Load(Model(12).Bytes());
  EXPECT_NE(Named(Root.get(), "TORSO_GESTURE"), nullptr);
  EXPECT_EQ(ListItems(Named<TIntegerSequencerNode>(Root.get(), "LEGS_WALKCR_IntegerSequencer")->FdKeyValue->Items()),
            std::vector<int32_t>{2});
  EXPECT_EQ(Named(Root.get(), "LEGS_IDLE"), nullptr);
  EXPECT_EQ(Named(Root.get(), "WRITTEN_SO"), nullptr);
  ASSERT_EQ(Warnings.Count(), 2u);
  EXPECT_EQ(Warnings.Items[0].first + "|" + Warnings.Items[0].second,
            "MD3|Animation \"LEGS_IDLE\" of animation.cfg starts at a negative frame (-2), ignoring it");
  EXPECT_EQ(Warnings.Last(), "MD3|Animation \"WRITTEN_SO\" of animation.cfg starts at a negative frame (-1), ignoring it");
}

TEST_F(LoadMd3Test, RegisteredFormatLoadsByExtension) {
  const TModelFormat* F = FindModelFormat("application/x-md3");
  ASSERT_NE(F, nullptr);
  EXPECT_TRUE(F->ForceMemoryStream);
  EXPECT_EQ(F->Row, 9);
  EXPECT_EQ(F->FileFilterName, "Quake 3 engine models (*.md3)");
  // Listed after 3D Studio, before the X3D formats.
  std::vector<std::string> Mimes;
  // The first MIME type stands for each format when their positions in the list are compared.
  for (const TModelFormat& M : ModelFormats()) Mimes.push_back(M.MimeTypes[0]);
  const auto Md3 = std::find(Mimes.begin(), Mimes.end(), "application/x-md3");
  // If image/x-3ds were not registered, find would return the end and the comparison would fail as
  // well.
  EXPECT_LT(std::find(Mimes.begin(), Mimes.end(), "image/x-3ds"), Md3);
  EXPECT_LT(Md3, std::find(Mimes.begin(), Mimes.end(), "model/vrml"));
  WriteFile(Dir / "head.md3", Model(2).Bytes());
  std::unique_ptr<TX3DRootNode> Root(LoadNode(Url("head.md3")));
  // Two groups, one per frame, show that the extension alone led LoadNode to the MD3 reader.
  EXPECT_EQ(static_cast<TSwitchNode*>(Root->FdChildren->Items(0))->FdChildren->Count(), 2);
}

TEST_F(LoadMd3Test, DamagedFilesEndInContentOrReadErrors) {
  TMd3TestFile F = Model(3);
  // With a second surface, damage can also hit the end offset that leads from one surface to the
  // next.
  F.Surfaces.push_back(F.Surfaces[0]);
  F.Surfaces.back().Name = "h_second";
  const std::string Good = F.Bytes();
  // The undamaged file has to load first; otherwise the failures counted below would say nothing
  // about the damage.
  ASSERT_NO_THROW(Load(Good));
  // The fixed seed gives the same damaged files in every run, so a failure can be repeated.
  std::mt19937 Random(7);
  int Loaded = 0, Failed = 0;
  // Only these two exception types count as an orderly refusal. Any other leaves Try and fails the
  // test.
  auto Try = [&](const std::string& Bytes) {
    try {
      Load(Bytes);
      ++Loaded;
    } catch (const EInvalidMD3&) {
      ++Failed;
    } catch (const EReadError&) {
      ++Failed;
    }
  };
  const auto Start = std::chrono::steady_clock::now();
  for (size_t Size = 0; Size < Good.size(); Size += 5) Try(Good.substr(0, Size));
  for (int I = 0; I < 3000; ++I) {
    std::string Bytes = Good;
    // Replaces one to three bytes, as I % 3 is 0, 1 or 2. A place can be drawn twice, and a new
    // byte can equal the old one, so some copies change less than that.
    for (int Flips = 1 + I % 3; Flips > 0; --Flips) Bytes[Random() % Bytes.size()] = static_cast<char>(Random() % 256);
    Try(Bytes);
  }
  // Guards against damaged counts that are accepted and then drive very long loops.
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(60));
  // Both outcomes have to occur often: the damage must reach the checks, and the checks must not
  // refuse files whose damage only touches values such as coordinates.
  EXPECT_GT(Failed, 100);
  EXPECT_GT(Loaded, 100);
}

}  // namespace
}  // namespace loaderstest
