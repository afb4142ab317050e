// How a loaded Spine skeleton looks in its setup pose: the hero fixture with a page image drawn
// here. The head region lies turned in the page and must show upright: red on top, green below
// on the left, blue below on the right; the body is yellow, the weighted cape grey. Then the
// walker fixture in its setup pose and half-way through its walk animation.
#include "loaders/LoadersPictureTestUtils.h"

#include <filesystem>

#include "files/FilesTestUtils.h"
#include "loaders/X3DLoad.h"
#include "render/TavrelRenderModule.h"
#include "scene/TavrelSceneModule.h"
#include "scene/TavrelSceneTestUtils.h"

namespace loaderstest {
namespace {

// Fills the page pixels X0 <= x < X1, Y0 <= y < Y1 counted from the top, as atlases count them.
void FillPage(tavrel::TRGBAlphaImage& Page, uint32_t X0, uint32_t Y0, uint32_t X1, uint32_t Y1,
              tavrel::TVector4Byte Color) {
  for (uint32_t Y = Y0; Y < Y1; ++Y)
    for (uint32_t X = X0; X < X1; ++X) *Page.PixelPtr(X, Page.Height() - 1 - Y) = Color;
}

class SpinePicture : public tavrel::testing::TLoadedModelPictureTest<160, 160> {
 protected:
  tavrel::testing::TTempDir Dir;
};

TEST_F(SpinePicture, SetupPoseWithTurnedRegion) {
  const std::string Data = std::string(TAVREL_TEST_DATA) + "/loaders/spine/";
  // The path slot shows nothing here: the scene does not hide shapes whose "visible" is FALSE yet.
  std::string Json = tavrel::testing::ReadFile(Data + "hero.json");
  const std::string Trail = "\"attachment\": \"trail\"";
  Json.replace(Json.find(Trail), Trail.size(), "\"attachment\": \"\"");
  tavrel::testing::WriteFile(Dir / "hero.json", Json);
  std::filesystem::copy_file(Data + "hero.atlas", Dir / "hero.atlas");
  tavrel::TRGBAlphaImage Page(64, 64);
  Page.Clear(tavrel::TVector4Byte{0, 0, 0, 0});
  FillPage(Page, 0, 0, 32, 16, {255, 255, 0, 255});   // body
  FillPage(Page, 0, 32, 8, 64, {255, 0, 0, 255});     // head, its top turned to the left
  FillPage(Page, 8, 32, 16, 48, {0, 0, 255, 255});    // its bottom right
  FillPage(Page, 8, 48, 16, 64, {0, 255, 0, 255});    // its bottom left
  FillPage(Page, 32, 0, 64, 32, {128, 128, 128, 255});  // cape
  tavrel::SaveImage(Page, tavrel::FilenameToFileUrl(Dir / "hero.png"));

  tavrel::testing::TRenderTestWorld& W = *World;
  W.ClearColor = {0.2f, 0.2f, 0.2f, 1};
  W.SetView({0, 10, 150}, {0, 0, -1}, {0, 1, 0});
  W.SetPerspective(45, 1, 1000);
  auto* Scene = new tavrel::TTavrelScene(W.World.get());
  Scene->LoadFromNode(tavrel::LoadNode(tavrel::FilenameToFileUrl(Dir / "hero.json")), true);
  W.World->Add(Scene);
  W.Render();
  const std::unique_ptr<tavrel::TRGBImage> Image = W.Read();
  // Rows count from the bottom; the picture's centre is (0, 10) in skeleton units, 1.29 pixels
  // per unit. The head spans x -16..16, y 32..48.
  const auto At = [&](float X, float Y) {
    return tavrel::testing::PixelAt(*Image, static_cast<uint32_t>(80 + X * 1.29f),
                                    static_cast<uint32_t>(80 + (Y - 10) * 1.29f));
  };
  EXPECT_EQ(At(0, 45), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(At(-8, 35), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(At(8, 35), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(At(0, 0), (std::array<int, 3>{255, 255, 0}));
  EXPECT_EQ(At(-40, 0), (std::array<int, 3>{128, 128, 128}));
  tavrel::testing::ExpectMatchesReference(*Image, "spine_hero", "loaders");
  W.World->Remove(Scene);
  delete Scene;
}

// The walker: torso yellow, arm red (its second attachment blue), eye white, the deformed flag
// green, the weighted cloth magenta. Half-way through "walk" the hip is 4 higher, the arm turned
// up and blue, the eye red and half transparent, the flag's top shifted right by 6 and the cloth
// baked over the turned arm and drawn above the other slots.
TEST_F(SpinePicture, WalkerSetupPoseAndMidWalk) {
  const std::string Data = std::string(TAVREL_TEST_DATA) + "/loaders/spine/";
  std::filesystem::copy_file(Data + "walker.json", Dir / "walker.json");
  std::filesystem::copy_file(Data + "walker.atlas", Dir / "walker.atlas");
  tavrel::TRGBAlphaImage Page(64, 64);
  Page.Clear(tavrel::TVector4Byte{0, 0, 0, 0});
  FillPage(Page, 0, 0, 16, 16, {255, 255, 0, 255});     // torso
  FillPage(Page, 16, 0, 32, 8, {255, 0, 0, 255});       // arm
  FillPage(Page, 16, 8, 32, 16, {0, 0, 255, 255});      // arm2
  FillPage(Page, 32, 0, 40, 8, {255, 255, 255, 255});   // eye
  FillPage(Page, 0, 32, 32, 64, {0, 255, 0, 255});      // flag
  FillPage(Page, 32, 32, 64, 64, {255, 0, 255, 255});   // cloth
  tavrel::SaveImage(Page, tavrel::FilenameToFileUrl(Dir / "walker.png"));

  struct TClock : scenecoretest::SceneClockTestBase {
    void TestBody() override {}
  } Clock;
  Clock.SetUp();
  tavrel::testing::TRenderTestWorld& W = *World;
  W.ClearColor = {0.2f, 0.2f, 0.2f, 1};
  // The slots overlap: blended shapes drawn by their depth, as the skeleton's NavigationInfo asks.
  W.ShapesRenderer.BlendingSort = tavrel::sort2D;
  W.SetView({0, 12, 80}, {0, 0, -1}, {0, 1, 0});
  W.SetPerspective(45, 1, 1000);
  auto* Scene = new tavrel::TTavrelScene(W.World.get());
  Scene->LoadFromNode(tavrel::LoadNode(tavrel::FilenameToFileUrl(Dir / "walker.json")), true);
  W.World->Add(Scene);
  // Skeleton units to pixels: 80 units away at 45 degrees, 160 pixels span 66.27 units.
  const auto At = [](const tavrel::TRGBImage& Image, float X, float Y) {
    const float PixelsPerUnit = 160 / 66.27f;
    return tavrel::testing::PixelAt(Image, static_cast<uint32_t>(80 + X * PixelsPerUnit),
                                    static_cast<uint32_t>(80 + (Y - 12) * PixelsPerUnit));
  };
  W.Render();
  const std::unique_ptr<tavrel::TRGBImage> Setup = W.Read();
  EXPECT_EQ(At(*Setup, -6, 4), (std::array<int, 3>{255, 255, 0}));
  EXPECT_EQ(At(*Setup, 16, 10), (std::array<int, 3>{255, 0, 0}));  // the arm over the cloth
  EXPECT_EQ(At(*Setup, 0, 16), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(At(*Setup, -28, 14), (std::array<int, 3>{0, 255, 0}));
  tavrel::testing::ExpectMatchesReference(*Setup, "spine_walker_setup", "loaders");

  ASSERT_TRUE(Scene->PlayAnimation("walk", false));
  scenecoretest::SceneClockTestBase::Step(*Scene, 0);
  scenecoretest::SceneClockTestBase::Step(*Scene, 0.5f);
  W.Render();
  const std::unique_ptr<tavrel::TRGBImage> Mid = W.Read();
  EXPECT_EQ(At(*Mid, -6, 8), (std::array<int, 3>{255, 255, 0}));
  EXPECT_EQ(At(*Mid, -28, 14), (std::array<int, 3>{51, 51, 51}));  // the flag's corner moved away
  EXPECT_EQ(At(*Mid, -10, 14), (std::array<int, 3>{0, 255, 0}));
  tavrel::testing::ExpectMatchesReference(*Mid, "spine_walker_mid_walk", "loaders");
  W.World->Remove(Scene);
  delete Scene;
  Clock.TearDown();
}

}  // namespace
}  // namespace loaderstest
