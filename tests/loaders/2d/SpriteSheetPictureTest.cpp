// Loaded sprite sheets drawn headless: a Starling sheet (its atlas by URL), the same sheet edited
// (the regenerated atlas as a PixelTexture) and a Cocos2d sheet, side by side, each showing the
// first frame of its first animation the right way up.
#include "loaders/LoadersPictureTestUtils.h"
#include "loaders/2d/SpriteSheetsTestUtils.h"
#include "render/RenderTestUtils.h"
#include "render/TavrelRenderModule.h"
#include "render/TavrelScene.h"

namespace spritestest {
namespace {

class SpriteSheetPicture : public tavrel::testing::TLoadedModelPictureTest<320, 160> {
 protected:
  void RegisterMoreFormats() override { RegisterLoaders2D(); }
  // Root shown at (X, 0, 0).
  void Show(TX3DRootNode* Root, float X) {
    auto* Scene = new TTavrelScene(World->World.get());
    Scene->LoadFromNode(Root, true);
    Scene->SetTranslation(TVector3(X, 0, 0));
    World->World->Add(Scene);
  }
  std::string Url(const std::string& Name) const { return FilenameToFileUrl(Dir / Name); }
  TTempDir Dir;
};

TEST_F(SpriteSheetPicture, ThreeSheetsSideBySide) {
  SaveImage(*MakeAtlas(64, 64), Url("atlas.png"));
  const std::string Sheet = ReadFile(SpriteFixture("sheet.starling-xml"));
  WriteFile(Dir / "sheet.starling-xml", Sheet);
  Show(LoadNode(Url("sheet.starling-xml")), -40);

  TTavrelSpriteSheet Edited(true);
  TReadOnlyMemoryStream S(Sheet.data(), static_cast<int64_t>(Sheet.size()));
  Edited.Load(S, Url("sheet.starling-xml"));
  Edited.Animation(1)->SetFramesPerSecond(4);
  Show(Edited.ToX3D(), 0);

  WriteFile(Dir / "sheet.plist",
            "<plist version=\"1.0\"><dict><key>frames</key><dict><key>b_1.png</key><dict><key>textureRect</key>"
            "<string>{{32,0},{32,32}}</string><key>spriteSourceSize</key><string>{32,32}</string></dict></dict>"
            "<key>metadata</key><dict><key>format</key><integer>3</integer><key>size</key><string>{64,64}</string>"
            "<key>textureFileName</key><string>atlas.png</string></dict></dict></plist>");
  Show(LoadNode(Url("sheet.plist")), 40);

  World->SetView({0, 0, 80}, {0, 0, -1}, {0, 1, 0});
  World->SetPerspective(45, 1, 500);
  World->Render();
  const std::unique_ptr<TRGBImage> Image = World->Read();
  // The quarters of each quad: bottom left and top right of the atlas rectangle of its frame.
  const struct {
    uint32_t X, Y;
    TVector4Byte Color;
  } Probes[] = {
      {44, 61, AtlasColor(0, 32)}, {83, 99, AtlasColor(16, 48)},   {141, 61, AtlasColor(0, 32)},
      {179, 99, AtlasColor(16, 48)}, {237, 61, AtlasColor(32, 32)}, {276, 99, AtlasColor(48, 48)},
      {160, 140, TVector4Byte{0, 0, 0, 255}},
  };
  for (const auto& P : Probes) {
    const auto Pixel = tavrel::testing::PixelAt(*Image, P.X, P.Y);
    for (int K = 0; K < 3; ++K) EXPECT_NEAR(Pixel[K], P.Color[K], 3) << P.X << " " << P.Y << " channel " << K;
  }
  tavrel::testing::ExpectMatchesReference(*Image, "sprite_sheets", "loaders/2d");
}

}  // namespace
}  // namespace spritestest
