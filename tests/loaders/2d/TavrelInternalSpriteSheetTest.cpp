// The sprite-sheet model (modes, events, frame images), its XML reader (own format and Starling:
// anchor settings, naming rules, row flip, trimming, errors) and the atlas packer.
#include "loaders/2d/SpriteSheetsTestUtils.h"

namespace spritestest {
namespace {

// The events of a sheet, in order, as "kind:name".
struct TSheetEvents {
  // Grows until a test clears it. Tests compare the whole list, so an extra, missing or reordered
  // event fails as well.
  std::vector<std::string> Items;
  // Only events fired after this call are noted, so a test that wants its setup left out fills the
  // sheet first and listens afterwards.
  void Listen(TTavrelSpriteSheet& S) {
    S.OnModifiedStateChanged = TSpriteSheetEvent(this, &TSheetEvents::Modified);
    S.OnUrlChanged = TSpriteSheetEvent(this, &TSheetEvents::UrlChanged);
    S.OnAnimationAdded = TSpriteSheetAnimationEvent(this, &TSheetEvents::AnimationAdded);
    S.OnFrameAdded = TSpriteSheetFrameEvent(this, &TSheetEvents::FrameAdded);
  }
  void Modified(TTavrelSpriteSheet*) { Items.push_back("modified"); }
  void UrlChanged(TTavrelSpriteSheet* S) { Items.push_back("url:" + UrlFileName(S->Url())); }
  void AnimationAdded(TTavrelSpriteSheetAnimation* A) { Items.push_back("animation:" + A->Name()); }
  // Reads the name through the frame, so the frame must already be linked to its animation when
  // the event fires.
  void FrameAdded(TTavrelSpriteSheetFrame* F) { Items.push_back("frame:" + F->Animation()->Name()); }
};

// "X Y W H | trimmed FrameX FrameY FrameWidth FrameHeight" of a frame.
std::string FrameText(const TTavrelSpriteSheetFrame& F) {
  // For example "40 20 20 30 | trimmed -2 -5 24 40" is a 20 x 30 rectangle at (40, 20) of the
  // atlas, placed at (2, 5) inside a full frame of 24 x 40. The offsets are kept negated, as in
  // Starling files.
  return Format("%d %d %d %d | %s %d %d %d %d", F.X(), F.Y(), F.Width(), F.Height(), F.Trimmed() ? "trimmed" : "untrimmed",
                F.FrameX(), F.FrameY(), F.FrameWidth(), F.FrameHeight());
}

using SpriteSheetModel = SpriteSheetTest;

TEST_F(SpriteSheetModel, ReadOnlySheetsRefuseEditsButReturnExistingAnimations) {
  TTavrelSpriteSheet S(false);
  TSheetEvents E;
  E.Listen(S);
  // Between BeginLoad and EndLoad even a read-only sheet accepts new animations and frames. The
  // events for them fire, but the sheet does not become modified.
  S.BeginLoad();
  TTavrelSpriteSheetAnimation* Walk = S.AddAnimation("walk");
  Walk->AddFrame();
  S.EndLoad();
  EXPECT_EQ(E.Items, (std::vector<std::string>{"animation:walk", "frame:walk"}));
  EXPECT_FALSE(S.IsModified());

  E.Items.clear();
  // An existing name is looked up before the mode is checked, so this returns the animation
  // instead of throwing.
  EXPECT_EQ(S.AddAnimation("walk"), Walk);
  EXPECT_TRUE(E.Items.empty());
  const std::string ReadOnly = "Can't edit spritesheet in read only state (reload in edit mode).";
  // Names are case-sensitive: "Walk" would be a new animation, which read-only mode refuses.
  EXPECT_EQ(ThrownMessage<EReadOnlyMode>([&] { S.AddAnimation("Walk"); }), ReadOnly);
  EXPECT_EQ(ThrownMessage<EReadOnlyMode>([&] { Walk->AddFrame(); }), ReadOnly);
  const std::unique_ptr<TRGBAlphaImage> Atlas = MakeAtlas(32, 32);
  // The 8 x 8 rectangle lies well inside the 32 x 32 atlas, so the mode is the only reason left
  // for the refusal.
  EXPECT_EQ(ThrownMessage<EReadOnlyMode>([&] { Walk->Frame(0)->SetFrameImage(*Atlas, 0, 0, 8, 8, 0, 0, 8, 8); }),
            ReadOnly);
  EXPECT_EQ(S.AnimationCount(), 1);
  EXPECT_EQ(Walk->FrameCount(), 1);
  EXPECT_FALSE(S.IsModified());
  EXPECT_TRUE(E.Items.empty());

  // The setters still work and mark the sheet modified; then its atlas cannot be regenerated.
  Walk->Frame(0)->SetX(3);
  EXPECT_TRUE(S.IsModified());
  // ToX3D hands its graph to the caller, hence the delete. A modified sheet has to build a new
  // atlas from the frame images, and a read-only sheet has none.
  EXPECT_EQ(ThrownMessage<ECantRegenerateAtlas>([&] { delete S.ToX3D(); }),
            "Frames images not loaded can't regenerate atlas.");
}

TEST_F(SpriteSheetModel, EditModeEventsAndModifiedState) {
  TTavrelSpriteSheet S(true);
  TSheetEvents E;
  E.Listen(S);
  // A sheet without frames counts as having all its images, since no frame lacks one.
  EXPECT_TRUE(S.AllFrameImagesLoaded());
  TTavrelSpriteSheetAnimation* Walk = S.AddAnimation("walk");
  EXPECT_EQ(E.Items, (std::vector<std::string>{"animation:walk", "modified"}));
  // Letter case makes another animation; an existing name fires nothing.
  E.Items.clear();
  EXPECT_NE(S.AddAnimation("Walk"), Walk);
  EXPECT_EQ(S.AddAnimation("walk"), Walk);
  // No second "modified": the event reports a change of state, and the sheet has been modified
  // since "walk" was added.
  EXPECT_EQ(E.Items, (std::vector<std::string>{"animation:Walk"}));
  EXPECT_TRUE(S.AllFrameImagesLoaded());

  TTavrelSpriteSheet Fresh(true);
  // Filled as if by a load, so that the sheet starts unmodified with its frame at the defaults;
  // the setters below then repeat values that are already there.
  Fresh.BeginLoad();
  TTavrelSpriteSheetFrame* F = Fresh.AddAnimation("a")->AddFrame();
  Fresh.EndLoad();
  TSheetEvents FE;
  FE.Listen(Fresh);
  // Equal values fire nothing.
  F->SetX(0);
  F->SetTrimmed(false);
  F->Untrim();
  Fresh.SetUrl("");
  EXPECT_TRUE(FE.Items.empty());
  EXPECT_FALSE(Fresh.IsModified());
  // A new frame: OnFrameAdded, then the one change of state; the next only its own event.
  F->Animation()->AddFrame();
  F->Animation()->AddFrame();
  EXPECT_EQ(FE.Items, (std::vector<std::string>{"frame:a", "modified", "frame:a"}));
  // Frames made by AddFrame have no image until SetFrameImage gives them one.
  EXPECT_FALSE(Fresh.AllFrameImagesLoaded());

  // The current frame rate still counts as a change.
  TTavrelSpriteSheet Rate(true);
  Rate.BeginLoad();
  TTavrelSpriteSheetAnimation* A = Rate.AddAnimation("a");
  Rate.EndLoad();
  // Unlike SetX or SetTrimmed above, this setter does not compare with the old value first.
  A->SetFramesPerSecond(A->FramesPerSecond());
  EXPECT_TRUE(Rate.IsModified());
}

TEST_F(SpriteSheetModel, FrameImagesOfTrimmedAndUntrimmedFrames) {
  const std::unique_ptr<TRGBAlphaImage> Atlas = MakeAtlas(64, 64);
  TTavrelSpriteSheet S(true);
  TTavrelSpriteSheetAnimation* A = S.AddAnimation("a");
  TTavrelSpriteSheetFrame* Trimmed = A->AddFrame();
  // The arguments are the offset inside the frame (2, 5), the full frame size 24 x 40, the corner
  // in the atlas (40, 20) and the size of the rectangle 20 x 30.
  Trimmed->SetFrameImage(*Atlas, 2, 5, 24, 40, 40, 20, 20, 30);
  EXPECT_EQ(FrameText(*Trimmed), "40 20 20 30 | trimmed -2 -5 24 40");
  const TTavrelImage& I = *Trimmed->FrameImage();
  ASSERT_EQ(I.Width(), 24u);
  ASSERT_EQ(I.Height(), 40u);
  EXPECT_EQ(&I.ClassType(), &TRGBAlphaImage::StaticClass());
  // Reading a pixel as four bytes relies on the image being a TRGBAlphaImage, which the check
  // above establishes.
  const auto Pixel = [&I](uint32_t X, uint32_t Y) { return *reinterpret_cast<const TVector4Byte*>(I.PixelPtr(X, Y)); };
  EXPECT_EQ(Pixel(2, 5), AtlasColor(40, 20));
  // The last copied pixel: (2 + 19, 5 + 29) in the frame comes from (40 + 19, 20 + 29) in the
  // atlas.
  EXPECT_EQ(Pixel(21, 34), AtlasColor(59, 49));
  // The copied part covers columns 2 to 21 and rows 5 to 34. Apart from the corner, each probe
  // lies one pixel outside one of its four sides, so an error of one in any direction shows.
  for (const auto& [X, Y] : std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {1, 20}, {22, 20}, {10, 4}, {10, 35}})
    EXPECT_EQ(Pixel(X, Y), (TVector4Byte{0, 0, 0, 0})) << X << " " << Y;

  // Cut away on the right only: untrimmed by its offsets, the image is the rectangle.
  TTavrelSpriteSheetFrame* Right = A->AddFrame();
  Right->SetFrameImage(*Atlas, 0, 0, 30, 10, 0, 0, 20, 10);
  EXPECT_EQ(FrameText(*Right), "0 0 20 10 | untrimmed 0 0 30 10");
  EXPECT_EQ(Right->FrameImage()->Width(), 20u);
  EXPECT_TRUE(S.AllFrameImagesLoaded());
  // Columns 50 to 69 are asked of an atlas 64 pixels wide.
  EXPECT_THROW(Right->SetFrameImage(*Atlas, 0, 0, 30, 10, 50, 0, 20, 10), EImagePosOutOfRange);
}

using SpriteSheetReader = SpriteSheetTest;

TEST_F(SpriteSheetReader, WorkedExampleInBothModes) {
  WriteAtlas(256, 128);
  const std::string Text = ReadFile(SpriteFixture("trimmed.starling-xml"));
  // Both modes must read the same numbers; they differ in that edit mode also cuts the frame
  // images out of the atlas.
  for (const bool Edit : {false, true}) {
    SCOPED_TRACE(Edit);
    const auto S = Read(Text, "trimmed.starling-xml", Edit);
    ASSERT_EQ(S->AnimationCount(), 1);
    TTavrelSpriteSheetAnimation* Run = S->Animation(0);
    EXPECT_EQ(Run->Name(), "run");
    EXPECT_EQ(Run->FramesPerSecond(), 8.0f);
    ASSERT_EQ(Run->FrameCount(), 1);
    EXPECT_EQ(FrameText(*Run->Frame(0)), "40 88 20 30 | trimmed -2 -5 24 40");
    EXPECT_FALSE(S->IsModified());
    EXPECT_EQ(S->Url(), "");  // Starling files keep no URL
    EXPECT_EQ(S->ImageUrl, Url("atlas.png"));
    EXPECT_EQ(S->RelativeImagePath, "atlas.png");
    EXPECT_EQ(S->AtlasWidth, 256);
    // The maximum size is taken from the atlas that was read, so regenerating it keeps these
    // dimensions unless they are changed.
    EXPECT_EQ(S->MaxAtlasHeight, 128);
    EXPECT_EQ(Run->Frame(0)->HasFrameImage(), Edit);
    if (Edit) {
      const TTavrelImage& I = *Run->Frame(0)->FrameImage();
      EXPECT_EQ(I.Width(), 24u);
      EXPECT_EQ(I.Height(), 40u);
      // (2, 5) is where the trimmed rectangle begins inside the frame, so it shows the atlas pixel
      // at the frame's own X and Y, (40, 88).
      EXPECT_EQ(*reinterpret_cast<const TVector4Byte*>(I.PixelPtr(2, 5)), AtlasColor(40, 88));
    }
  }
}

TEST_F(SpriteSheetReader, AnchorSettingsAndFramesPerSecond) {
  // Only b has an fps attribute. It also becomes the rate for the animations after it, which is
  // why c shows 5 in each case below while a shows the rate of the anchor, or 8.
  const std::string Text = SheetText(SubTexture("a_1", 0, 0, 8, 8) + SubTexture("b_1", 8, 0, 8, 8, "fps=\"5\"") +
                                     SubTexture("c_1", 16, 0, 8, 8));
  // Setting names ignore letter case, and the sheet's own format ignores the anchor altogether, so
  // it stays at 8 without a warning. An unknown setting or value only warns; a rate that is not
  // positive warns and falls back to 8.
  const struct {
    std::string Name;
    std::string Fps;  // of a, b and c
    std::string Warning;
  } Cases[] = {
      {"s.starling-xml#FPS:12", "12 5 5", ""},
      {"s.starling-xml#fps:12,speed:2", "12 5 5", "Starling|Unknown setting (speed) in \"%s\" anchor."},
      {"s.starling-xml#anim-naming:odd", "8 5 5", "Starling|Unknown anim-naming value (odd) in \"%s\" anchor."},
      {"s.tavrel-sprite-sheet#fps:12,anim-naming:trailing-number", "8 5 5", ""},
      {"s.xml#fps:0", "8 5 5", "Starling|Invalid frames per second (0) in \"%s\", using 8 instead."},
      {"s.starling-xml#fps:-2.5", "8 5 5", "Starling|Invalid frames per second (-2.5) in \"%s\", using 8 instead."},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TWarnings W;
    const auto S = Read(Text, C.Name);
    ASSERT_EQ(S->AnimationCount(), 3);
    EXPECT_EQ(Format("%g %g %g", S->Animation(0)->FramesPerSecond(), S->Animation(1)->FramesPerSecond(),
                     S->Animation(2)->FramesPerSecond()),
              C.Fps);
    // The "%s" of the expected warning is filled with the displayed URL, anchor included; a case
    // without a warning expects an empty string.
    EXPECT_EQ(W.Last(), C.Warning.empty() ? "" : Format(C.Warning, UrlForDisplay(SheetUrl(C.Name))));
  }
  // An attribute that is not positive warns and gives 8, for the later animations too.
  TWarnings W;
  const auto S = Read(SheetText(SubTexture("a_1", 0, 0, 8, 8, "fps=\"0\"") + SubTexture("b_1", 0, 0, 8, 8)),
                      "z.tavrel-sprite-sheet");
  EXPECT_EQ(S->Animation(0)->FramesPerSecond(), 8.0f);
  EXPECT_EQ(S->Animation(1)->FramesPerSecond(), 8.0f);
  EXPECT_EQ(W.Last(), Format("Starling|Invalid frames per second (0) in \"%s\", using 8 instead.",
                             UrlForDisplay(Url("z.tavrel-sprite-sheet"))));
  // The sheet's own format remembers where it came from, while a Starling file leaves Url empty.
  EXPECT_EQ(S->Url(), Url("z.tavrel-sprite-sheet"));
  // A rate that is not a number at all throws, whereas a number out of range only warns.
  EXPECT_THROW(Read(Text, "s.starling-xml#fps:fast"), EConvertError);
}

TEST_F(SpriteSheetReader, AnimationNamesAndTheirFrames) {
  {
    // a_3 follows b_1 in the text and still joins the animation "a". Frames keep the order of the
    // document, so it is frame 2, with X 24.
    const auto S = Read(SheetText(SubTexture("a_1", 0, 0, 8, 8) + SubTexture("a_2", 8, 0, 8, 8) +
                                  SubTexture("b_1", 16, 0, 8, 8) + SubTexture("a_3", 24, 0, 8, 8)),
                        "abc.starling-xml");
    ASSERT_EQ(S->AnimationCount(), 2);
    EXPECT_EQ(S->Animation(0)->Name(), "a");
    ASSERT_EQ(S->Animation(0)->FrameCount(), 3);
    EXPECT_EQ(S->Animation(0)->Frame(2)->X(), 24);
    EXPECT_EQ(S->Animation(1)->Name(), "b");
    EXPECT_EQ(S->Animation(1)->FrameCount(), 1);
  }
  // The extension goes first. By default the part after the last underscore is then cut if it is a
  // number, sign allowed: "walk_1_2" gives "walk_1", and "walk_x" stays. With trailing-number the
  // digits at the end go, then at most one underscore, and that one stays if nothing else would be
  // left: "walk__01" gives "walk_" and "_01" gives "_". An empty result becomes "unknown".
  const struct {
    std::string Anchor;
    std::string Raw;
    std::string Name;
  } Cases[] = {
      {"", "walk_01.png", "walk"},        {"", "walk_1_2", "walk_1"},     {"", "walk_x", "walk_x"},
      {"", "walk_", "walk_"},             {"", "hero/walk_-3.png", "hero/walk"}, {"", "walk.png", "walk"},
      {"", "_7", "unknown"},              {"#anim-naming:trailing-number", "walk01", "walk"},
      {"#anim-naming:trailing-number", "walk_01", "walk"},
      {"#anim-naming:trailing-number", "walk__01", "walk_"},
      {"#anim-naming:trailing-number", "_01", "_"},
      {"#anim-naming:trailing-number", "walk.png", "walk"},
      {"#anim-naming:trailing-number", "007", "unknown"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Raw + C.Anchor);
    TWarnings W;
    const auto S = Read(SheetText(SubTexture(C.Raw, 0, 0, 8, 8)), "n.starling-xml" + C.Anchor);
    EXPECT_EQ(S->Animation(0)->Name(), C.Name);
    // The warning quotes the raw name, extension and number included, rather than what was left of
    // it.
    EXPECT_EQ(W.Last(), C.Name == "unknown" ? "Starling|Incorrect animation name (" + C.Raw + "), I set to \"unknown\""
                                            : "");
  }
}

TEST_F(SpriteSheetReader, UntrimmedUnlessFrameXIsGiven) {
  const auto S = Read(SheetText(SubTexture("a_1", 10, 20, 30, 40, "frameWidth=\"50\" frameHeight=\"60\"") +
                                SubTexture("a_2", 10, 20, 30, 40, "frameX=\"0\"")),
                      "u.starling-xml");
  // The file counts rows from the top and the model from the bottom: 128 - 20 - 40 = 68. Without
  // frameX the given frameWidth and frameHeight are ignored, and the frame is as large as its
  // rectangle.
  EXPECT_EQ(FrameText(*S->Animation(0)->Frame(0)), "10 68 30 40 | untrimmed 0 0 30 40");
  // frameX alone is enough to make the frame trimmed, even when it is 0; the frame size it lacks
  // comes from the rectangle.
  EXPECT_EQ(FrameText(*S->Animation(0)->Frame(1)), "10 68 30 40 | trimmed 0 0 30 40");
}

TEST_F(SpriteSheetReader, AtlasSizeFromTheImageWhenTheFileLacksIt) {
  WriteAtlas(48, 16);
  TWarnings W;
  const auto S = Read(SheetText(SubTexture("a_1", 0, 0, 8, 8), "imagePath=\"atlas.png\" width=\"256\""),
                      "sized.starling-xml");
  // The width of 256 in the file is dropped as well: when either dimension is missing, both come
  // from the image.
  EXPECT_EQ(S->AtlasWidth, 48);
  EXPECT_EQ(S->AtlasHeight, 16);
  // The row flip uses the height of the image: 16 - 0 - 8 = 8.
  EXPECT_EQ(S->Animation(0)->Frame(0)->Y(), 8);
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Items[0].first, "");
  EXPECT_TRUE(HasPrefix(Format("The sprite sheet \"%s\" loading is not optimal.", UrlForDisplay(Url("sized.starling-xml"))),
                        W.Items[0].second, false))
      << W.Items[0].second;
  // Without the image there is no size.
  EXPECT_THROW(Read(SheetText("", "imagePath=\"missing.png\""), "nosize.starling-xml"), Exception);
}

TEST_F(SpriteSheetReader, BadDocuments) {
  // Each document has one fault and its exact message. Missing attributes are reported with their
  // type and element, and an atlas dimension of 0 is refused before any frame is read.
  const struct {
    std::string Text;
    std::string Message;
  } Cases[] = {
      {"<Atlas imagePath=\"a.png\"/>", "Root of TavrelSpriteSheet file must be <TextureAtlas>"},
      {"<TextureAtlas width=\"1\" height=\"1\"/>", "Missing required (string) attribute \"imagePath\" on element \"TextureAtlas\""},
      {SheetText("<SubTexture name=\"a\" x=\"0\" y=\"0\" width=\"4\"/>"),
       "Missing required (integer) attribute \"height\" on element \"SubTexture\""},
      {SheetText("<SubTexture x=\"0\" y=\"0\" width=\"4\" height=\"4\"/>"),
       "Missing required (string) attribute \"name\" on element \"SubTexture\""},
      {SheetText(SubTexture("a", 0, 0, 4, 4, "fps=\"x\"")), "\"x\" is an invalid float"},
      {SheetText("", "imagePath=\"a.png\" width=\"0\" height=\"8\""),
       "Invalid atlas size 0 x 8 of sprite sheet \"" + UrlForDisplay(Url("bad.starling-xml")) + "\""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(ThrownMessage<Exception>([&] { Read(C.Text, "bad.starling-xml"); }), C.Message);
  }
  EXPECT_THROW(Read(SheetText("", "imagePath=\"a.png\" width=\"1\" height=\"x\""), "bad.starling-xml"), EConvertError);
  EXPECT_THROW(Read("<TextureAtlas", "bad.starling-xml"), EXMLReadError);
  // What was read before the error stays in the sheet, which is no longer loading.
  TTavrelSpriteSheet S(false);
  // The first frame is complete and the second lacks its coordinates, so the error comes in the
  // middle of the load.
  const std::string Text = SheetText(SubTexture("a_1", 0, 0, 4, 4) + "<SubTexture name=\"b\"/>");
  TReadOnlyMemoryStream Stream(Text.data(), static_cast<int64_t>(Text.size()));
  EXPECT_THROW(S.Load(Stream, Url("partial.starling-xml")), EDOMAttributeMissing);
  // The loading state ends even when reading throws, so later edits are treated as edits again and
  // not as part of a load.
  EXPECT_FALSE(S.Loading());
  ASSERT_EQ(S.AnimationCount(), 1);
  EXPECT_EQ(S.Animation(0)->FrameCount(), 1);
}

TEST_F(SpriteSheetReader, EditModeRefusesFramesItCannotAllocate) {
  WriteAtlas(64, 64);
  // The full frame size counts as well as the rectangle: the last three cases have a normal 8 x 8
  // rectangle, and frameX is there so that frameWidth and frameHeight are taken into account.
  const std::string Sizes[] = {
      "width=\"-4\" height=\"8\"",
      "width=\"8\" height=\"8\" frameX=\"0\" frameWidth=\"-1\"",
      "width=\"8\" height=\"8\" frameX=\"-1\" frameWidth=\"16385\"",
      "width=\"8\" height=\"8\" frameX=\"-1\" frameHeight=\"100000000\"",
  };
  for (const std::string& Size : Sizes) {
    SCOPED_TRACE(Size);
    const std::string Text = SheetText("<SubTexture name=\"a\" x=\"0\" y=\"0\" " + Size + "/>",
                                       "imagePath=\"atlas.png\" width=\"64\" height=\"64\"");
    // Edit mode has to allocate an image of the full frame size, so it must refuse such sizes
    // before trying.
    EXPECT_THROW(Read(Text, "huge.starling-xml", true), EInvalidSpriteSheetFrame);
    // Read-only sheets only note the numbers.
    EXPECT_NO_THROW(Read(Text, "huge.starling-xml", false));
  }
  // Flipping this row gives 64 + 2147483647 - 8 = 2147483703, which is more than a 32-bit signed
  // integer can hold. The position itself is unusable then, so read-only mode refuses it too.
  const std::string Far = SheetText(SubTexture("a", 0, -2147483647, 8, 8), "imagePath=\"atlas.png\" width=\"64\" height=\"64\"");
  EXPECT_THROW(Read(Far, "far.starling-xml", false), EInvalidSpriteSheetFrame);
}

// Packing -------------------------------------------------------------------------------------

// An edit-mode sheet of frames with their own images of the given full sizes, the first one
// trimmed.
std::unique_ptr<TTavrelSpriteSheet> PackingSheet(const std::vector<std::pair<int, int>>& Sizes, int32_t MaxWidth,
                                                 int32_t MaxHeight) {
  auto S = std::make_unique<TTavrelSpriteSheet>(true);
  S->MaxAtlasWidth = MaxWidth;
  S->MaxAtlasHeight = MaxHeight;
  const std::unique_ptr<TRGBAlphaImage> Atlas = MakeAtlas(512, 512);
  TTavrelSpriteSheetAnimation* A = S->AddAnimation("a");
  for (size_t I = 0; I < Sizes.size(); ++I) {
    const auto [W, H] = Sizes[I];
    // The first frame gets a rectangle two pixels smaller each way at offset (1, 1), leaving a
    // transparent border of one pixel; its sizes must therefore be above 2.
    if (I == 0)
      A->AddFrame()->SetFrameImage(*Atlas, 1, 1, W, H, 16, 16, W - 2, H - 2);
    else
      A->AddFrame()->SetFrameImage(*Atlas, 0, 0, W, H, 16 * int(I), 0, W, H);
  }
  return S;
}

// Covers the first animation only, which is where PackingSheet puts its frames.
std::string Positions(const TTavrelSpriteSheet& S) {
  std::string R;
  for (int32_t I = 0; I < S.Animation(0)->FrameCount(); ++I) {
    const TTavrelSpriteSheetFrame& F = *S.Animation(0)->Frame(I);
    R += Format("%s(%d, %d)", R.empty() ? "" : " ", F.X(), F.Y());
  }
  return R;
}

using SpriteSheetPacking = SpriteSheetTest;

TEST_F(SpriteSheetPacking, RowsFromTheBottomEdgeToEdge) {
  // Two frames of 100 fit in a row of 250 and a third would need 300, so it starts a new row at Y
  // 50. The space really used is 200 x 100.
  const auto S = PackingSheet({{100, 50}, {100, 50}, {100, 50}}, 250, 200);
  TTavrelSpriteSheetBasicAtlasGen Gen(*S, 250, 200);
  int32_t W, H;
  EXPECT_TRUE(Gen.RequiredSize(W, H));
  EXPECT_EQ(Format("%d x %d", W, H), "200 x 100");
  EXPECT_TRUE(Gen.FitsInto(200, 100));
  EXPECT_FALSE(Gen.FitsInto(199, 100));
  S->RegenerateAtlas();
  EXPECT_EQ(Positions(*S), "(0, 0) (100, 0) (0, 50)");
  ASSERT_NE(S->GeneratedAtlas, nullptr);
  // The atlas is made at the maximum size, not at the smaller size that the frames need.
  EXPECT_EQ(S->GeneratedAtlas->Width(), 250u);
  EXPECT_EQ(S->GeneratedAtlas->Height(), 200u);
  EXPECT_EQ(Format("%d x %d", S->AtlasWidth, S->AtlasHeight), "250 x 200");
  // The trimmed frame went in at its full size: transparent border, its pixels inside.
  EXPECT_EQ(FrameText(*S->Animation(0)->Frame(0)), "0 0 100 50 | trimmed 0 0 100 50");
  const auto Pixel = [&S](uint32_t X, uint32_t Y) {
    return *reinterpret_cast<const TVector4Byte*>(S->GeneratedAtlas->PixelPtr(X, Y));
  };
  EXPECT_EQ(Pixel(0, 0), (TVector4Byte{0, 0, 0, 0}));
  // One pixel in from the corner is where the trimmed rectangle begins, so it shows the source
  // pixel (16, 16); the next two probes are the first pixels of frames 1 and 2.
  EXPECT_EQ(Pixel(1, 1), AtlasColor(16, 16));
  EXPECT_EQ(Pixel(100, 0), AtlasColor(16, 0));
  EXPECT_EQ(Pixel(0, 50), AtlasColor(32, 0));
  EXPECT_EQ(Pixel(249, 199), (TVector4Byte{0, 0, 0, 0}));

  // Rows advance by the tallest frame so far.
  const auto Tall = PackingSheet({{40, 80}, {40, 20}, {40, 20}}, 40, 400);
  Tall->RegenerateAtlas();
  EXPECT_EQ(Positions(*Tall), "(0, 0) (0, 80) (0, 160)");

  // Without frames: 1 x 1 needed, a transparent atlas of the maximum size.
  TTavrelSpriteSheet Empty(true);
  Empty.MaxAtlasWidth = 8;
  Empty.MaxAtlasHeight = 4;
  TTavrelSpriteSheetBasicAtlasGen EmptyGen(Empty, 8, 4);
  // RequiredSize reports at least one pixel each way, so an empty sheet does not ask for an atlas
  // of size 0.
  EXPECT_TRUE(EmptyGen.RequiredSize(W, H));
  EXPECT_EQ(Format("%d x %d", W, H), "1 x 1");
  Empty.RegenerateAtlas();
  EXPECT_TRUE(Empty.GeneratedAtlas->IsClear(TVector4Byte{0, 0, 0, 0}));
}

TEST_F(SpriteSheetPacking, AFrameWiderThanTheAtlasFails) {
  // The second frame, 120 wide, fits no row of 100. It is still placed on the row above the first,
  // so the size reported is 120 x (10 + 10).
  const auto S = PackingSheet({{30, 10}, {120, 10}}, 100, 100);
  EXPECT_EQ(ThrownMessage<ETavrelSpriteSheetAtlasToSmall>([&] { S->RegenerateAtlas(); }),
            "Minimum sprite sheet atlas size too small (100 x 100), we need at least 120 x 20 ");
  // The frames stay untrimmed where the pass put them; no atlas was made.
  EXPECT_EQ(Positions(*S), "(0, 0) (0, 10)");
  EXPECT_EQ(FrameText(*S->Animation(0)->Frame(0)), "0 0 30 10 | trimmed 0 0 30 10");
  EXPECT_EQ(S->GeneratedAtlas, nullptr);
  // The sheet takes its atlas size from a successful pass only; 1024 is the value it started with,
  // as PackingSheet sets just the maximum.
  EXPECT_EQ(S->AtlasWidth, 1024);
}

}  // namespace
}  // namespace spritestest
