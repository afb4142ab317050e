// Cocos2d property lists: the graph of frame format 2 (rotation, anchors, doubled keys), format 3
// and files without a format, animation names and mixed animations, the anchor settings, warnings
// for values that cannot be read, every structural error, and damaged files.
#include <fstream>

#include "loaders/2d/SpriteSheetsTestUtils.h"
#include "x3d/nodes/X3DWriter.h"

namespace spritestest {
namespace {

// A property list of Frames (key/dict pairs) and Metadata (inner entries of the metadata dict).
std::string PList(const std::string& Frames, const std::string& Metadata) {
  // Both dicts are written even when their text is empty, so PList("", ...) gives a file with an
  // empty frames dict, not one that lacks it. Files that lack a dict come from the bad-*.plist
  // fixtures.
  return "<plist version=\"1.0\"><dict><key>frames</key><dict>" + Frames + "</dict><key>metadata</key><dict>" +
         Metadata + "</dict></dict></plist>";
}
// Texture coordinates are pixel positions divided by this size, with the vertical one counted from
// the top: pixel (8, 0) becomes 8 / 64 = 0.125 and 1 - 0 / 64 = 1. Changing the size changes the
// coordinates expected below.
const std::string Size64 = "<key>size</key><string>{64,64}</string><key>textureFileName</key><string>atlas.png</string>";
const std::string Format3 = "<key>format</key><integer>3</integer>" + Size64;
// A format-3 frame of an 8 x 8 sprite at (X, 0), with Extra entries.
std::string Frame3(const std::string& Name, int X, const std::string& Extra = "") {
  // The sprite is untrimmed, as its rectangle and source size are both 8 x 8. Extra comes last in
  // the dict, so a test can add an anchor, an offset or a broken value without repeating the
  // required entries.
  return "<key>" + Name + "</key><dict><key>textureRect</key><string>{{" + std::to_string(X) +
         ",0},{8,8}}</string><key>spriteSourceSize</key><string>{8,8}</string>" + Extra + "</dict>";
}

using Cocos2dReader = SpriteSheetTest;

TEST_F(Cocos2dReader, FormatTwoGraph) {
  // The collector must exist before the file is loaded, as it is asked for the warnings raised
  // during the load. This fixture has to give none.
  TWarnings W;
  const std::unique_ptr<TX3DRootNode> Root = LoadText(ReadFile(SpriteFixture("frames.plist")), Url("frames.plist"));
  EXPECT_EQ(W.Count(), 0u) << W.Last();
  EXPECT_EQ(Root->Meta.Count(), 0);
  // The shape, then per animation its sensor and two interpolators.
  ASSERT_EQ(Root->FdChildren->Count(), 7);
  auto* Triangles = GeometryAt<TTriangleSetNode>(Root.get());
  ASSERT_NE(Triangles, nullptr);
  EXPECT_FALSE(Triangles->FdSolid->Value());
  auto* Coord = dynamic_cast<TCoordinateNode*>(Triangles->FdCoord->Value());
  ASSERT_NE(Coord, nullptr);
  EXPECT_EQ(Coord->X3DName(), "coord");
  // The quad is written as two separate triangles, so two of the four corners come twice: top
  // left, top right, bottom right, then top left, bottom right, bottom left. A 32 x 32 frame
  // anchored in its middle reaches from -16 to 16.
  EXPECT_EQ(Points(Coord->FdPoint->Items()), "-16 16 0, 16 16 0, 16 -16 0, -16 16 0, 16 -16 0, -16 -16 0");
  EXPECT_EQ(Triangles->FdTexCoord->Value()->X3DName(), "texcoord");
  auto* Texture = dynamic_cast<TImageTextureNode*>(AppearanceAt(Root.get())->FdTexture->Value());
  ASSERT_NE(Texture, nullptr);
  EXPECT_EQ(ListItems(Texture->FdUrl->Items()), (std::vector<std::string>{Url("atlas.png")}));
  EXPECT_TRUE(dynamic_cast<TTexturePropertiesNode*>(Texture->FdTextureProperties->Value())->FdGuiTexture->Value());
  EXPECT_NE(dynamic_cast<TUnlitMaterialNode*>(AppearanceAt(Root.get())->FdMaterial->Value()), nullptr);

  // hero/walk_0001, hero/walk-0002 and hero/walk0003: one animation of three frames, linear
  // interpolators with each frame's block twice.
  auto* Walk = Named<TTimeSensorNode>(Root.get(), "hero/walk");
  ASSERT_NE(Walk, nullptr);
  // Three frames at the 8 frames per second used when the URL sets nothing: 3 / 8 = 0.375.
  EXPECT_DOUBLE_EQ(Walk->FdCycleInterval->Value(), 0.375);
  auto* WalkCoord = Named<TCoordinateInterpolatorNode>(Root.get(), "hero/walk_Coord");
  auto* WalkTex = Named<TCoordinateInterpolator2DNode>(Root.get(), "hero/walk_TexCoord");
  ASSERT_NE(WalkCoord, nullptr);
  ASSERT_NE(WalkTex, nullptr);
  const std::vector<float> Keys{0, 1 / 3.0f, 1 / 3.0f, 2 / 3.0f, 2 / 3.0f, 1};
  EXPECT_EQ(ListItems(WalkCoord->FdKey->Items()), Keys);
  EXPECT_EQ(ListItems(WalkTex->FdKey->Items()), Keys);
  EXPECT_EQ(WalkCoord->FdInterpolation->Value(), "LINEAR");
  ASSERT_EQ(WalkCoord->FdKeyValue->Items().Count(), 36);
  ASSERT_EQ(WalkTex->FdKeyValue->Items().Count(), 36);
  // The third frame is stored turned: corners (80, 0), (80, 32), (64, 32), (64, 0) of the atlas.
  const auto& T = WalkTex->FdKeyValue->Items();
  // The values fit an atlas of 128 x 64: 80 / 128 = 0.625, 64 / 128 = 0.5 and 1 - 32 / 64 = 0.5.
  // Items 27 and 28 are left out because they repeat corners 24 and 26 for the second triangle.
  EXPECT_EQ(T[24].ToString() + ", " + T[25].ToString() + ", " + T[26].ToString() + ", " + T[29].ToString(),
            "0.625 1, 0.625 0.5, 0.5 0.5, 0.5 1");
  // The second frame, without "rotated", keeps the first one's (not rotated).
  EXPECT_EQ(T[12].ToString() + ", " + T[13].ToString(), "0.25 1, 0.5 1");
  EXPECT_EQ(WalkCoord->FdKeyValue->Items()[24].ToString(), "-16 8 0");
  // hero/idle: 80 x 60 of a 100 x 100 sprite from (10, 20): the anchor in the middle.
  auto* Idle = Named<TCoordinateInterpolatorNode>(Root.get(), "hero/idle_Coord");
  ASSERT_NE(Idle, nullptr);
  // Half of 80 x 60 to each side of the middle. Item 0 is the top left corner and item 2 the
  // bottom right one, so these two fix the whole rectangle.
  EXPECT_EQ(Idle->FdKeyValue->Items()[0].ToString(), "-40 30 0");
  EXPECT_EQ(Idle->FdKeyValue->Items()[2].ToString(), "40 -30 0");
  // A single frame still gets its block twice, at 0 / 1 and 1 / 1, so the interpolator spans the
  // full cycle.
  EXPECT_EQ(ListItems(Idle->FdKey->Items()), (std::vector<float>{0, 1}));
  // Two animations with two interpolators each, and two routes for each interpolator: 2 * 2 * 2 =
  // 8.
  EXPECT_EQ(Root->RoutesCount(), 8);
}

TEST_F(Cocos2dReader, GoldenGraph) {
  // A fixed URL is used here instead of one in the temporary directory, because the texture URL is
  // resolved against it and ends up in the written text. With a temporary path the golden file
  // would differ between runs.
  const std::unique_ptr<TX3DRootNode> Root =
      LoadText(ReadFile(SpriteFixture("frames.plist")), "tavrel-data:/sheets/frames.plist");
  TMemoryStream S;
  WriteX3DClassicStream(Root.get(), S);
  const std::string Written(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
  const std::string Golden = SpriteFixture("frames.x3dv.txt");
  // With the variable set to a non-empty text the reference is rewritten and the test is skipped,
  // so such a run compares nothing. The null test has to come first, as getenv returns null for an
  // unset variable. Binary mode keeps line ends as they were written.
  if (std::getenv("TAVREL_UPDATE_REFERENCES") && *std::getenv("TAVREL_UPDATE_REFERENCES")) {
    std::ofstream(Golden, std::ios::binary) << Written;
    GTEST_SKIP() << "Reference written: " << Golden;
  }
  EXPECT_EQ(Written, ReadFile(Golden));
}

TEST_F(Cocos2dReader, FormatThreeAndFilesWithoutFormat) {
  TWarnings W;
  const std::string Rotated = "<key>rotated</key><true/><key>spriteOffset</key><string>{2,-1}</string>";
  // Size64 alone has no format key, which reads as version 0: the file is warned about and then
  // read as format 3.
  const std::unique_ptr<TX3DRootNode> Root = LoadText(PList(Frame3("a_1.png", 8, Rotated), Size64), Url("n.plist"));
  EXPECT_EQ(W.Last(), Format("Cocos2d|Unsupported format version 0 in \"%s\", trying to load with the latest importer "
                             "(format = 3).",
                             UrlForDisplay(Url("n.plist"))));
  // Rotation is not read; the anchor comes from the offset: (4 - 2) / 8 and (4 + 1) / 8.
  auto* Tex = dynamic_cast<TTextureCoordinateNode*>(GeometryAt<TTriangleSetNode>(Root.get())->FdTexCoord->Value());
  // The frame covers x from 8 to 16: 8 / 64 = 0.125, then 16 / 64 = 0.25. A turned frame would
  // start at its right edge instead, as the third walk frame of the format 2 test does, so these
  // values show that "rotated" had no effect.
  EXPECT_EQ(Tex->FdPoint->Items()[0].ToString() + ", " + Tex->FdPoint->Items()[1].ToString(), "0.125 1, 0.25 1");
  auto* Coord = dynamic_cast<TCoordinateNode*>(GeometryAt<TTriangleSetNode>(Root.get())->FdCoord->Value());
  // The anchor is (0.25, 0.625). The left edge is -0.25 * 8 = -2 and the top edge 0.625 * 8 = 5.
  EXPECT_EQ(Coord->FdPoint->Items()[0].ToString(), "-2 5 0");
  // An explicit anchor wins.
  const std::unique_ptr<TX3DRootNode> Anchored =
      LoadText(PList(Frame3("a_1.png", 8, "<key>anchor</key><string>{0,1}</string>"), Format3), Url("n.plist"));
  EXPECT_EQ(dynamic_cast<TCoordinateNode*>(GeometryAt<TTriangleSetNode>(Anchored.get())->FdCoord->Value())
                ->FdPoint->Items()[0]
                .ToString(),
            "0 8 0");
}

TEST_F(Cocos2dReader, AnimationNamesAndMixedAnimations) {
  TWarnings W;
  const std::unique_ptr<TX3DRootNode> Root =
      LoadText(PList(Frame3("run1", 0) + Frame3("run2", 8) + Frame3("jump1", 16) + Frame3("RUN3", 24) +
                         Frame3("jump2", 32) + Frame3("hero/0001.png", 40) + Frame3("01.png", 48),
                     Format3),
               Url("mixed.plist"));
  const std::string D = UrlForDisplay(Url("mixed.plist"));
  // The whole list is compared, so the order of the warnings counts and one warning more would
  // fail the test. RUN3 is matched to run without regard to case, yet the message shows the name
  // as the file spells it. "01.png" has nothing left once digits and extension are gone.
  EXPECT_EQ(W.Items, (std::vector<std::pair<std::string, std::string>>{
                         {"Starling", "Mixed animations tags (animation: RUN) in \"" + D + "\"."},
                         {"Starling", "Mixed animations tags (animation: jump) in \"" + D + "\"."},
                         {"Cocos2d", "Incorrect animation name (01.png), setting the name to \"unknown\""},
                     }));
  // Four keys are the two frames run1 and run2; RUN3, coming after jump1, adds none.
  EXPECT_EQ(Named<TCoordinateInterpolatorNode>(Root.get(), "run_Coord")->FdKey->Items().Count(), 4);
  // jump is finished when RUN3 comes: jump2 gives it no second set of keys.
  EXPECT_EQ(Named<TCoordinateInterpolatorNode>(Root.get(), "jump_Coord")->FdKey->Items().Count(), 2);
  // One frame of two blocks with six points each.
  EXPECT_EQ(Named<TCoordinateInterpolator2DNode>(Root.get(), "jump_TexCoord")->FdKeyValue->Items().Count(), 12);
  EXPECT_NE(Named(Root.get(), "hero"), nullptr);
  EXPECT_NE(Named(Root.get(), "unknown"), nullptr);
  // Shape + run, jump, hero, unknown with three nodes each.
  EXPECT_EQ(Root->FdChildren->Count(), 13);
}

TEST_F(Cocos2dReader, AnchorSettingsMetadataAndValueWarnings) {
  const std::string Frames = Frame3("a_1.png", 0) + Frame3("a_2.png", 8);
  // An empty Warning means that the load must give no warning at all. Two frames at 8 frames per
  // second last 0.25 s and at 4 they last 0.5 s, so Cycle tells whether the setting in the URL was
  // taken. Zero is refused and falls back to 8.
  const struct {
    std::string Anchor;
    std::string Metadata;
    std::string Extra;  // of the first frame
    double Cycle;
    std::string Warning;
  } Cases[] = {
      {"#fps:4", Format3, "", 0.5, ""},
      {"#FPS:0", Format3, "", 0.25, "Cocos2d|Invalid frames per second (0) in \"%s\", using 8 instead."},
      {"#speed:2", Format3, "", 0.25, "Starling|Unknown setting (speed) in \"%s\" anchor."},
      {"", Format3 + "<key>premultiplyAlpha</key><true/>", "", 0.25,
       "Cocos2d|premultiplyAlpha is specified as \"true\", but is not supported in \"%s\". You must use "
       "premultiplyAlpha=false."},
      {"", Format3 + "<key>zoom</key><string>2</string>", "", 0.25, "Cocos2d|Unknown key \"zoom\" in metadata of \"%s\""},
      {"", Format3, "<key>anchor</key><string>{1,2</string>", 0.25, "Cocos2d|Invalid dual value \"{1,2\"."},
      {"", "<key>format</key><integer>2</integer>" + Size64,
       "<key>frame</key><string>{{0,0},{8,8}}</string><key>sourceSize</key><string>{8,8}</string><key>offset</key>"
       "<string>{1,0}</string>",
       0.25, "Cocos2d|Offset (non-zero) is not supported in \"%s\"."},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Anchor + C.Metadata + C.Extra);
    TWarnings W;
    // Format 2 uses other frame keys (frame and sourceSize), so Frame3 cannot build its frames.
    // For that case Extra is the whole content of the first frame instead of an addition to it.
    const std::string Text =
        C.Metadata.find("<integer>2<") != std::string::npos
            ? PList("<key>a_1.png</key><dict>" + C.Extra + "</dict>" +
                        "<key>a_2.png</key><dict><key>frame</key><string>{{8,0},{8,8}}</string><key>sourceSize</key>"
                        "<string>{8,8}</string><key>spin</key><true/></dict>",
                    C.Metadata)
            : PList(Frame3("a_1.png", 0, C.Extra) + Frame3("a_2.png", 8), C.Metadata);
    // The settings are part of the URL, after the file name. The warnings name the file in the
    // display form of that same URL, so the expected text is built from it too.
    const std::unique_ptr<TX3DRootNode> Root = LoadText(Text, SheetUrl("s.plist" + C.Anchor));
    EXPECT_DOUBLE_EQ(Named<TTimeSensorNode>(Root.get(), "a")->FdCycleInterval->Value(), C.Cycle);
    ASSERT_GE(W.Count(), C.Warning.empty() ? 0u : 1u);
    // Just the first warning is compared. The format 2 case goes on to warn about "spin" in its
    // second frame, after the offset of the first. Messages without %s simply leave the URL
    // argument unused.
    EXPECT_EQ(W.Count() ? W.Items[0].first + "|" + W.Items[0].second : "",
              C.Warning.empty() ? "" : Format(C.Warning, UrlForDisplay(SheetUrl("s.plist" + C.Anchor))));
  }
  // Format 2 warns about unknown frame keys (the second frame above has "spin"); a bad boolean
  // counts as false; rectangles need two or three braces of each kind.
  const struct {
    std::string Entries;
    std::string Warning;
  } Values[] = {
      {"<key>frame</key><string>{{0,0},{8,8}}</string><key>sourceSize</key><string>{8,8}</string><key>spin</key><true/>",
       "Unknown key \"spin\" in frame of \"%s\""},
      {"<key>frame</key><string>{{0,0},{8,8}}</string><key>sourceSize</key><string>{8,8}</string><key>rotated</key>"
       "<string>yes</string>",
       "Invalid boolean value \"string\"."},
      {"<key>frame</key><string>{{0,0},{8,8}}</string><key>sourceSize</key><string>{8,8}</string>"
       "<key>sourceColorRect</key><string>{0,0},{8,8}}</string>",
       "Invalid quad value \"{0,0},{8,8}}\"."},
  };
  // These mistakes are warnings, not errors: an exception from the load would fail the test. The
  // message about the boolean names the element found ("string"), not its text "yes".
  for (const auto& V : Values) {
    SCOPED_TRACE(V.Entries);
    TWarnings W;
    LoadText(PList("<key>a_1.png</key><dict>" + V.Entries + "</dict>", "<key>format</key><integer>2</integer>" + Size64),
             Url("v.plist"));
    EXPECT_EQ(W.Last(), "Cocos2d|" + Format(V.Warning, UrlForDisplay(Url("v.plist"))));
  }
}

TEST_F(Cocos2dReader, AtlasSizeFromTheImage) {
  // The metadata has no size key, so the image must be on disk before the load. The frame covers
  // (8, 0) to (16, 8) of 32 x 16 pixels: 8 / 32 = 0.25, 16 / 32 = 0.5 and 1 - 8 / 16 = 0.5.
  WriteAtlas(32, 16);
  const std::unique_ptr<TX3DRootNode> Root = LoadText(
      PList(Frame3("a_1.png", 8), "<key>format</key><integer>3</integer><key>textureFileName</key><string>atlas.png</string>"),
      Url("nosize.plist"));
  auto* Tex = dynamic_cast<TTextureCoordinateNode*>(GeometryAt<TTriangleSetNode>(Root.get())->FdTexCoord->Value());
  EXPECT_EQ(Tex->FdPoint->Items()[0].ToString(), "0.25 1");
  EXPECT_EQ(Tex->FdPoint->Items()[2].ToString(), "0.5 0.5");
}

TEST_F(Cocos2dReader, StructuralErrors) {
  const struct {
    std::string File;
    std::string Message;
  } Cases[] = {
      {"bad-no-plist.plist", "Invalid Cocos2d plist file \"%s\" - plist node not found."},
      {"bad-no-dictionary.plist", "Invalid Cocos2d plist file \"%s\" - plist dictionary node not found."},
      {"bad-key-expected.plist", "Invalid Cocos2d plist file \"%s\" - key node expected."},
      {"bad-value-expected.plist", "Invalid Cocos2d plist file \"%s\" - value node expected."},
      {"bad-dict-expected.plist", "Invalid Cocos2d plist file \"%s\" - dict node expected."},
      {"bad-version-1.plist", "Cocos2d plist file \"%s\" - file version 1 is unsupported."},
      {"bad-no-metadata.plist", "Invalid Cocos2d plist file \"%s\" - metadata dict node not found."},
      {"bad-no-frames.plist", "Invalid Cocos2d plist file \"%s\" - frames dict node not found."},
      {"bad-size.plist", "Invalid Cocos2d plist file \"%s\" - invalid size."},
      {"bad-frame-incomplete.plist", "Invalid Cocos2d plist file \"%s\" - frame data incomplete."},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File);
    const std::string U = FilenameToFileUrl(SpriteFixture(C.File));
    // LoadNode returns a root owned by the caller. The delete matters when an expected exception
    // does not come: the check then fails without a leak.
    EXPECT_EQ(ThrownMessage<EInvalidCocos2dPlist>([&] { delete LoadNode(U); }), Format(C.Message, UrlForDisplay(U)));
  }
  // {-1,64} is well formed, so this is about the range of the numbers. It must give the same
  // message as the bad-size fixture.
  const std::string Negative = Url("negative.plist");
  EXPECT_EQ(ThrownMessage<EInvalidCocos2dPlist>(
                [&] { LoadText(PList("", "<key>size</key><string>{-1,64}</string>"), Negative); }),
            Format("Invalid Cocos2d plist file \"%s\" - invalid size.", UrlForDisplay(Negative)));
  // Frames already read are freed with the root.
  EXPECT_THROW(LoadText(PList(Frame3("a_1", 0) + Frame3("b_1", 8) + "<key>c</key><dict/>", Format3), Url("c.plist")),
               EInvalidCocos2dPlist);
  // The braces are right but x is no number, which throws, whereas a value with a missing brace,
  // such as {1,2 above, gives a warning and the load goes on.
  EXPECT_THROW(LoadText(PList(Frame3("a_1", 0, "<key>anchor</key><string>{x,1}</string>"), Format3), Url("c.plist")),
               EConvertError);
}

TEST_F(Cocos2dReader, DamagedFilesFailCleanly) {
  // The lambda drops the root it gets, so a damaged copy that still loads is freed at once.
  ExpectDamagedCopiesFailCleanly(ReadFile(SpriteFixture("frames.plist")),
                                 [&](const std::string& D) { LoadText(D, Url("d.cocos2d-plist")); });
}

}  // namespace
}  // namespace spritestest
