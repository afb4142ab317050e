// How a loaded COLLADA scene looks: the fixture's two right-angled triangles (red on the left,
// blue on the right turned by 45 degrees), lit by its directional light, seen from its camera.
#include "loaders/LoadersPictureTestUtils.h"

#include "loaders/X3DLoad.h"
#include "render/TavrelRenderModule.h"
#include "scene/TavrelSceneModule.h"

namespace loaderstest {
namespace {

class ColladaPicture : public tavrel::testing::TLoadedModelPictureTest<240, 160> {};

TEST_F(ColladaPicture, SceneFromItsCamera) {
  tavrel::testing::TRenderTestWorld& W = *World;
  W.ClearColor = {0.2f, 0.2f, 0.2f, 1};
  // The camera node of the fixture: 4 units along +Z, looking along -Z, 45 degrees vertically.
  W.SetView({0, 0, 4}, {0, 0, -1}, {0, 1, 0});
  auto* Scene = new tavrel::TTavrelScene(W.World.get());
  Scene->LoadFromNode(
      tavrel::LoadNode(tavrel::FilenameToFileUrl(std::string(TAVREL_TEST_DATA) + "/loaders/collada/scene.dae")), true);
  W.World->Add(Scene);
  W.Render();
  const std::unique_ptr<tavrel::TRGBImage> Image = W.Read();
  // Rows count from the bottom: red near the left triangle's right angle (its bottom left), the
  // background beyond its hypotenuse, blue under the right one's upper edge.
  const auto Red = tavrel::testing::PixelAt(*Image, 55, 62);
  EXPECT_EQ(tavrel::testing::PixelAt(*Image, 88, 96), tavrel::testing::PixelAt(*Image, 5, 5));
  EXPECT_GT(Red[0], 100);
  EXPECT_LT(Red[2], 40);
  const auto Blue = tavrel::testing::PixelAt(*Image, 178, 84);
  EXPECT_GT(Blue[2], 100);
  EXPECT_LT(Blue[0], 40);
  tavrel::testing::ExpectMatchesReference(*Image, "collada_scene", "loaders");
  W.World->Remove(Scene);
  delete Scene;
}

}  // namespace
}  // namespace loaderstest
