// Sprite sheets as X3D: the graph (golden classic text), the coordinate interpolators an animation
// needs, trimmed quads, the atlas texture by URL or as the regenerated image, playing by name in a
// scene, the registered formats and damaged files.
#include <fstream>

#include "loaders/2d/SpriteSheetsTestUtils.h"
#include "scene/TavrelSceneTestUtils.h"
#include "x3d/nodes/X3DRoutes.h"
#include "x3d/nodes/X3DWriter.h"

namespace spritestest {
namespace {

// All animations of a sheet share this one geometry, and its two coordinate nodes are what the
// interpolators drive. The helpers below use its result without a null check, so they need a root
// that has a shape with an indexed triangle set.
TIndexedTriangleSetNode* Quad(TX3DRootNode* Root) { return GeometryAt<TIndexedTriangleSetNode>(Root); }
TCoordinateNode* QuadCoord(TX3DRootNode* Root) { return dynamic_cast<TCoordinateNode*>(Quad(Root)->FdCoord->Value()); }
TTextureCoordinateNode* QuadTexCoord(TX3DRootNode* Root) {
  return dynamic_cast<TTextureCoordinateNode*>(Quad(Root)->FdTexCoord->Value());
}

std::string ClassicText(TX3DRootNode* Root) {
  TMemoryStream S;
  WriteX3DClassicStream(Root, S);
  // The stream's memory is not a terminated string, so its size is passed along. The text is
  // copied here because the stream is gone after the return.
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

using SpriteSheetExport = SpriteSheetTest;

TEST_F(SpriteSheetExport, NoFramesGiveAnEmptyRoot) {
  TTavrelSpriteSheet S(true);
  std::unique_ptr<TX3DRootNode> Root(S.ToX3D());
  EXPECT_EQ(Root->FdChildren->Count(), 0);
  // An animation without frames counts for nothing in the export: it gives neither a shape nor a
  // sensor, and the root gets no metadata either.
  S.AddAnimation("empty");
  S.MaxAtlasWidth = S.MaxAtlasHeight = 4;
  Root.reset(S.ToX3D());
  EXPECT_EQ(Root->FdChildren->Count(), 0);
  EXPECT_EQ(Root->Meta.Count(), 0);
  EXPECT_EQ(Root->RoutesCount(), 0);
}

TEST_F(SpriteSheetExport, TwoAnimationsOfOneQuad) {
  const std::string Text = ReadFile(SpriteFixture("sheet.starling-xml"));
  // The data is Starling XML, but the URL ends in .tavrel-sprite-sheet. That ending decides that
  // "source" below holds the file name; with .starling-xml it is empty.
  const std::unique_ptr<TX3DRootNode> Root = LoadText(Text, "tavrel-data:/sheets/sheet.tavrel-sprite-sheet");
  // "walk": two untrimmed 32 x 32 frames, so the quad keeps the first frame's corners.
  EXPECT_EQ(Named(Root.get(), "walk_Coord"), nullptr);
  auto* WalkTex = Named<TCoordinateInterpolator2DNode>(Root.get(), "walk_TexCoord");
  ASSERT_NE(WalkTex, nullptr);
  // One key per frame, at I / 2. STEP holds a value until the next key, so no doubled keys are
  // needed as in the Cocos2d graph.
  EXPECT_EQ(Numbers(WalkTex->FdKey->Items()), "0 0.5");
  // Four points a frame, as the triangles are indexed: bottom left, bottom right, top right, top
  // left. The first frame is the upper left quarter of the atlas and the second the upper right
  // one.
  EXPECT_EQ(Points(WalkTex->FdKeyValue->Items()), "0 0.5, 0.5 0.5, 0.5 1, 0 1, 0.5 0.5, 1 0.5, 1 1, 0.5 1");
  EXPECT_EQ(WalkTex->FdInterpolation->Value(), "STEP");
  auto* Walk = Named<TTimeSensorNode>(Root.get(), "walk");
  ASSERT_NE(Walk, nullptr);
  EXPECT_EQ(Walk->FdCycleInterval->Value(), 0.25);
  EXPECT_FALSE(Walk->FdLoop->Value());
  // "jump": 16 x 16 frames, all alike: one key of its own corners.
  auto* JumpCoord = Named<TCoordinateInterpolatorNode>(Root.get(), "jump_Coord");
  ASSERT_NE(JumpCoord, nullptr);
  // Both frames have the same corners, so one key is enough. It cannot be left out, as the quad
  // itself keeps walk's 32 x 32 corners.
  EXPECT_EQ(Numbers(JumpCoord->FdKey->Items()), "0");
  EXPECT_EQ(Points(JumpCoord->FdKeyValue->Items()), "-8 -8 0, 8 -8 0, 8 8 0, -8 8 0");
  EXPECT_EQ(Points(QuadCoord(Root.get())->FdPoint->Items()), "-16 -16 0, 16 -16 0, 16 16 0, -16 16 0");
  // Two routes for each interpolator: walk has one and jump two, so 2 * 3 = 6.
  EXPECT_EQ(Root->RoutesCount(), 6);
  EXPECT_EQ(*Root->Meta.Find("source"), "sheet.tavrel-sprite-sheet");
  auto* Texture = dynamic_cast<TImageTextureNode*>(AppearanceAt(Root.get())->FdTexture->Value());
  ASSERT_NE(Texture, nullptr);
  EXPECT_EQ(ListItems(Texture->FdUrl->Items()), (std::vector<std::string>{"tavrel-data:/sheets/atlas.png"}));

  // The whole graph, reviewed once.
  const std::string Golden = SpriteFixture("sheet.x3dv.txt");
  const std::string Written = ClassicText(Root.get());
  // The checks above have already run when the reference is rewritten; only the comparison with
  // the golden text is skipped.
  if (std::getenv("TAVREL_UPDATE_REFERENCES") && *std::getenv("TAVREL_UPDATE_REFERENCES")) {
    std::ofstream(Golden, std::ios::binary) << Written;
    GTEST_SKIP() << "Reference written: " << Golden;
  }
  EXPECT_EQ(Written, ReadFile(Golden));
}

TEST_F(SpriteSheetExport, TrimmedFramesCentreTheirFullFrame) {
  const std::unique_ptr<TX3DRootNode> Root =
      LoadText(ReadFile(SpriteFixture("trimmed.starling-xml")), "tavrel-data:/a/trimmed.starling-xml");
  EXPECT_EQ(Points(QuadCoord(Root.get())->FdPoint->Items()), "-10 -15 0, 10 -15 0, 10 15 0, -10 15 0");
  EXPECT_EQ(Points(QuadTexCoord(Root.get())->FdPoint->Items()),
            "0.15625 0.6875, 0.23438 0.6875, 0.23438 0.92188, 0.15625 0.92188");
  // A one-frame animation that keeps the quad needs no coordinate interpolator.
  EXPECT_EQ(Named(Root.get(), "run_Coord"), nullptr);

  // Trimmed with no width: the middle anchor and a flat quad.
  const std::unique_ptr<TX3DRootNode> Flat = LoadText(
      SheetText(SubTexture("f_1", 0, 0, 0, 8, "frameX=\"-3\" frameWidth=\"6\"")), "tavrel-data:/a/flat.starling-xml");
  // The frame is 0 wide and 8 high, so there is no width to take the anchor's share of. Both x
  // values become 0, while y still runs from -4 to 4.
  EXPECT_EQ(Points(QuadCoord(Flat.get())->FdPoint->Items()), "0 -4 0, 0 -4 0, 0 4 0, 0 4 0");
}

TEST_F(SpriteSheetExport, StarlingTexturesComeFromTheImageUrl) {
  const std::unique_ptr<TX3DRootNode> Root =
      LoadText(SheetText(SubTexture("a_1", 0, 0, 8, 8), "imagePath=\"img/atlas.png\" width=\"64\" height=\"64\""),
               "tavrel-data:/a/sheet.starling-xml");
  auto* Texture = dynamic_cast<TImageTextureNode*>(AppearanceAt(Root.get())->FdTexture->Value());
  ASSERT_NE(Texture, nullptr);
  EXPECT_EQ(ListItems(Texture->FdUrl->Items()), (std::vector<std::string>{"tavrel-data:/a/img/atlas.png"}));
  EXPECT_EQ(*Root->Meta.Find("source"), "");
  EXPECT_EQ(*Root->Meta.Find("generator"), "Tavrel Game Engine, https://tavrel.org/");
}

TEST_F(SpriteSheetExport, AnEditedSheetExportsItsNewAtlas) {
  // The image must be written before the sheet is read, since edit mode copies the frames' pixels
  // out of it.
  WriteAtlas(64, 64);
  const auto S = Read(ReadFile(SpriteFixture("sheet.starling-xml")), "sheet.starling-xml", true);
  // Changing only the speed already marks the sheet as modified, and that makes the export use the
  // regenerated atlas in a pixel texture instead of the image's URL.
  S->Animation(1)->SetFramesPerSecond(4);
  ASSERT_TRUE(S->IsModified());
  const std::unique_ptr<TX3DRootNode> Root(S->ToX3D());
  auto* Texture = dynamic_cast<TPixelTextureNode*>(AppearanceAt(Root.get())->FdTexture->Value());
  ASSERT_NE(Texture, nullptr);
  const TTavrelImage* Image = Texture->FdImage->Value();
  ASSERT_NE(Image, nullptr);
  // The node must have a copy of its own. The root and the sheet are freed separately, so a shared
  // image would have two owners.
  ASSERT_NE(Image, S->GeneratedAtlas.get());
  EXPECT_EQ(Image->Width(), 64u);
  EXPECT_EQ(Image->Height(), 64u);
  // The sizes must be equal before memcmp, which reads Image->Size() bytes from both images.
  ASSERT_EQ(Image->Size(), S->GeneratedAtlas->Size());
  EXPECT_EQ(std::memcmp(Image->RawPixels(), S->GeneratedAtlas->RawPixels(), Image->Size()), 0);
  // Repacked from the bottom row: walk's frames side by side, jump's above them.
  EXPECT_EQ(S->Animation(1)->Frame(0)->Y(), 32);
  // Pixel rows count from the bottom. The first walk frame was in the upper half, so its corner
  // moves from (0, 32) to (0, 0); the second jump frame's corner moves from (16, 16) to (16, 32).
  EXPECT_EQ(*reinterpret_cast<const TVector4Byte*>(Image->PixelPtr(0, 0)), AtlasColor(0, 32));
  EXPECT_EQ(*reinterpret_cast<const TVector4Byte*>(Image->PixelPtr(16, 32)), AtlasColor(16, 16));
  EXPECT_EQ(Named<TTimeSensorNode>(Root.get(), "jump")->FdCycleInterval->Value(), 0.5);
  EXPECT_NE(Texture->FdTextureProperties->Value(), nullptr);
}

TEST_F(SpriteSheetExport, FramesPerSecondThatIsNotPositiveExportsAtEight) {
  TTavrelSpriteSheet S(false);
  S.BeginLoad();
  TTavrelSpriteSheetAnimation* A = S.AddAnimation("a");
  A->AddFrame()->SetWidth(4);
  A->AddFrame()->SetWidth(4);
  // The sheet accepts 0; it is replaced on export, where dividing by it would give no usable
  // cycle. Two frames at 8 a second then last 0.25 s.
  A->SetFramesPerSecond(0);
  S.EndLoad();
  TWarnings W;
  const std::unique_ptr<TX3DRootNode> Root(S.ToX3D());
  EXPECT_EQ(Named<TTimeSensorNode>(Root.get(), "a")->FdCycleInterval->Value(), 0.25);
  EXPECT_EQ(W.Last(), "Starling|Invalid frames per second (0) of sprite sheet animation \"a\", using 8 instead.");
}

TEST_F(SpriteSheetExport, ASceneSwitchesFramesAtTheirShareOfTheCycle) {
  // A test fixture is abstract until TestBody is defined. The empty one lets this test create the
  // clock fixture as a plain object, and SetUp and TearDown must then be called by hand.
  struct TClock : scenecoretest::SceneClockTestBase {
    void TestBody() override {}
  } Clock;
  Clock.SetUp();
  {
    TTavrelSceneCore Scene(nullptr);
    TX3DRootNode* Root = LoadText(ReadFile(SpriteFixture("sheet.starling-xml")), "tavrel-data:/s/sheet.starling-xml")
                             .release();
    Scene.LoadFromNode(Root, true);
    // These pointers belong to the root that the scene now plays, so they are valid only inside
    // this block.
    TTextureCoordinateNode* TexCoord = QuadTexCoord(Root);
    TCoordinateNode* Coord = QuadCoord(Root);
    ASSERT_TRUE(Scene.PlayAnimation("jump", true));
    // The first step starts the sensor; then two frames over 0.25 s, the second from 0.125 s on,
    // on the quad of jump's corners.
    scenecoretest::SceneClockTestBase::Step(Scene, 0);
    // The steps add up to 0.01, 0.12, 0.13, 0.23 and 0.26 s. The second frame starts at 0.125 s,
    // so it shows at 0.13 and 0.23; 0.26 is past the 0.25 s cycle and, with looping on, is 0.01 s
    // into the first frame again.
    const struct {
      float Step;
      std::string FirstTexCoord;
    } Steps[] = {{0.01f, "0 0.25"}, {0.11f, "0 0.25"}, {0.01f, "0.25 0.25"}, {0.1f, "0.25 0.25"}, {0.03f, "0 0.25"}};
    for (const auto& S : Steps) {
      scenecoretest::SceneClockTestBase::Step(Scene, S.Step);
      EXPECT_EQ(TexCoord->FdPoint->Items()[0].ToString(), S.FirstTexCoord) << Scene.GetTime();
      EXPECT_EQ(Points(Coord->FdPoint->Items()), "-8 -8 0, 8 -8 0, 8 8 0, -8 8 0");
    }
  }
  Clock.TearDown();
}

TEST_F(SpriteSheetExport, RegisteredAtTheirRows) {
  std::vector<std::string> Order;
  for (const TModelFormat& F : ModelFormats()) Order.push_back(F.MimeTypes[0]);
  // Only the first MIME type of each format is in the list. Cocos2d is therefore looked up as
  // application/x-plist here, and by its other type through FindModelFormat below.
  const auto Index = [&Order](const std::string& Mime) { return std::find(Order.begin(), Order.end(), Mime) - Order.begin(); };
  EXPECT_LT(Index("model/gltf+json"), Index("application/x-plist"));
  EXPECT_EQ(Index("application/x-plist") + 1, Index("application/x-tavrel-sprite-sheet"));
  EXPECT_EQ(Index("application/x-tavrel-sprite-sheet") + 1, Index("application/x-starling-sprite-sheet"));
  EXPECT_LT(Index("application/x-starling-sprite-sheet"), Index("model/vrml"));
  const TModelFormat* Cocos = FindModelFormat("application/x-cocos2d-sprite-sheet");
  ASSERT_NE(Cocos, nullptr);
  EXPECT_EQ(Cocos->FileFilterName, "Cocos2d Sprite Sheet (*.cocos2d-plist, *.plist)");
  EXPECT_EQ(Cocos->Extensions, (std::vector<std::string>{".cocos2d-plist", ".plist"}));
  EXPECT_EQ(FindModelFormat("application/x-tavrel-sprite-sheet")->FileFilterName,
            "Tavrel Sprite Sheet (*.tavrel-sprite-sheet)");
  EXPECT_EQ(FindModelFormat("application/x-starling-sprite-sheet")->Extensions,
            (std::vector<std::string>{".starling-xml"}));
  // By URL, through the registry.
  WriteFile(Dir / "s.tavrel-sprite-sheet", ReadFile(SpriteFixture("sheet.starling-xml")));
  const std::unique_ptr<TX3DRootNode> Root(LoadNode(Url("s.tavrel-sprite-sheet")));
  EXPECT_NE(Named<TTimeSensorNode>(Root.get(), "walk"), nullptr);
}

TEST_F(SpriteSheetExport, DamagedFilesFailCleanly) {
  WriteAtlas(64, 64);
  EXPECT_EQ(ThrownMessage<EDOMAttributeMissing>([&] { LoadText("<TextureAtlas/>", Url("m.starling-xml")); }),
            "Missing required (string) attribute \"imagePath\" on element \"TextureAtlas\"");
  for (const std::string Name : {"sheet.starling-xml", "trimmed.starling-xml"}) {
    const std::string Data = ReadFile(SpriteFixture(Name));
    ExpectDamagedCopiesFailCleanly(Data, [&](const std::string& D) { LoadText(D, Url("d.starling-xml")); }, 60);
    // Edit mode copies pixels, so sizes matter there.
    ExpectDamagedCopiesFailCleanly(
        Data, [&](const std::string& D) { delete Read(D, "e.starling-xml", true)->ToX3D(); }, 60);
  }
}

}  // namespace
}  // namespace spritestest
