// How a loaded Spine skeleton looks in its setup pose: the hero fixture with a page image drawn
// here. The head region lies turned in the page and must show upright: red on top, green below
// on the left, blue below on the right; the body is yellow, the weighted cape grey.
#include "render/RenderTestUtils.h"

#include <filesystem>

#include "files/FilesTestUtils.h"
#include "loaders/X3DLoad.h"
#include "render/TavrelRenderModule.h"
#include "scene/TavrelSceneModule.h"

namespace loaderstest {
namespace {

// Fills the page pixels X0 <= x < X1, Y0 <= y < Y1 counted from the top, as atlases count them.
void FillPage(tavrel::TRGBAlphaImage& Page, uint32_t X0, uint32_t Y0, uint32_t X1, uint32_t Y1,
              tavrel::TVector4Byte Color) {
  for (uint32_t Y = Y0; Y < Y1; ++Y)
    for (uint32_t X = X0; X < X1; ++X) *Page.PixelPtr(X, Page.Height() - 1 - Y) = Color;
}

class SpinePicture : public tavrel::testing::HeadlessGLTest {
 protected:
  static constexpr int32_t PictureWidth = 160, PictureHeight = 160;
  SpinePicture() {
    Width = PictureWidth;
    Height = PictureHeight;
  }
  void SetUp() override {
    HeadlessGLTest::SetUp();
    if (!Context) return;
    tavrel::RegisterX3DNodes();
    tavrel::RegisterScene();
    tavrel::RegisterRender();
    tavrel::RegisterModelLoaders();
    World = std::make_unique<tavrel::testing::TRenderTestWorld>(PictureWidth, PictureHeight);
  }
  void TearDown() override {
    World.reset();
    HeadlessGLTest::TearDown();
  }
  std::unique_ptr<tavrel::testing::TRenderTestWorld> World;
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

}  // namespace
}  // namespace loaderstest
