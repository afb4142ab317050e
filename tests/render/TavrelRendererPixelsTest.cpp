// What the shape renderer draws, in both pipelines, each against its own reviewed picture: a
// 2 x 2 image with nearest filtering, two modulated textures, a cube map, a slice of a 3D
// texture, per-vertex colours, and two lights with fog.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "render/RenderTestUtils.h"
#include "render/RendererTestUtils.h"

namespace tavrel {
namespace {

using testing::PixelAt;
using testing::QuadGeometry;
using TRGB = std::array<int, 3>;

// Each test writes a small scene as X3D text, loads it and passes it to DrawAndCompare, which
// draws it, reads the pixels back and compares them with a stored picture. The returned image then
// goes through PixelAt checks against values worked out by hand, so a wrong stored picture does
// not pass unnoticed. The bool parameter runs every test once per pipeline: the pictures are
// separate, but the expected pixel values and tolerances are shared.
const std::string PixelsHeader = "#X3D V4.0 utf8\nPROFILE Interchange\n";
// Goes inside a texture node. The centre of pixel 8 lies 8.5 / 16 = 0.53 of the way through its
// texel, so linear filtering would already mix in some of the neighbour and break the exact colour
// checks.
const std::string Nearest =
    "textureProperties TextureProperties { minificationFilter \"NEAREST_PIXEL\" magnificationFilter \"NEAREST_PIXEL\" }";

// Each pipeline in its own context: the fixed-function one asked for before it opens.
class RendererPixels : public testing::RendererTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The constructor runs before SetUp, so the base class already knows the wanted pipeline when
  // its SetUp runs.
  RendererPixels() { FixedFunction = GetParam(); }
  void SetUp() override {
    testing::RendererTest::SetUp();
    if (Context) {
      // Asking for a pipeline does not prove it was given. Without this check both parameter
      // values could draw through the same one and still be compared under different picture
      // names. With no context there is nothing to check.
      ASSERT_EQ(GLFeatures()->EnableFixedFunction, FixedFunction);
    }
  }
  // Draws the scene and compares it with the picture of this pipeline.
  std::unique_ptr<TRGBImage> DrawAndCompare(testing::TRendererTestScene& Scene, const std::string& Name) {
    Draw(Scene);
    auto Image = Read();
    // "texture3d-slice", for example, is compared as "texture3d-slice-shaders" or
    // "texture3d-slice-fixed-function", so a new test needs two pictures.
    testing::ExpectMatchesReference(*Image, Name + (FixedFunction ? "-fixed-function" : "-shaders"));
    return Image;
  }
  static void ExpectNear(const TRGB& Actual, const TRGB& Expected, int Tolerance, const char* What) {
    for (int K = 0; K < 3; ++K) EXPECT_NEAR(Actual[K], Expected[K], Tolerance) << What << " channel " << K;
  }
};

INSTANTIATE_TEST_SUITE_P(Pipelines, RendererPixels, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& I) { return I.param ? "FixedFunction" : "Shaders"; });

TEST_P(RendererPixels, ImageTextureWithNearestFilteringReadsPureTexels) {
  auto& Scene = Load(PixelsHeader + "Shape { appearance Appearance { texture ImageTexture { url \"red-blue-2x2.png\" " +
                     Nearest + " } } geometry " + QuadGeometry() + " }");
  const auto Image = DrawAndCompare(Scene, "image-texture-nearest");
  // The file's top row is red, blue; its bottom row blue, red.
  EXPECT_EQ(PixelAt(*Image, 8, 8), (TRGB{0, 0, 255}));
  // Rows count from the bottom of the image: y = 8 falls in the file's bottom row and y = 24 in
  // its top row.
  EXPECT_EQ(PixelAt(*Image, 24, 8), (TRGB{255, 0, 0}));
  EXPECT_EQ(PixelAt(*Image, 8, 24), (TRGB{255, 0, 0}));
  EXPECT_EQ(PixelAt(*Image, 24, 24), (TRGB{0, 0, 255}));
}

TEST_P(RendererPixels, MultiTextureModulatesItsTextures) {
  auto& Scene = Load(PixelsHeader + R"(Shape { appearance Appearance { texture MultiTexture {
  texture [ PixelTexture { image 1 1 3 0xFFFF00 } PixelTexture { image 1 1 3 0x00FFFF } ]
  mode [ "MODULATE" "MODULATE" ] } } geometry )" + QuadGeometry() + " }");
  const auto Image = DrawAndCompare(Scene, "multitexture-modulate");
  // Yellow times cyan, channel by channel: (1 * 0, 1 * 1, 0 * 1) = (0, 1, 0). Either texture alone
  // would leave a second channel at 255.
  EXPECT_EQ(PixelAt(*Image, 16, 16), (TRGB{0, 255, 0}));
}

TEST_P(RendererPixels, CubeMapSampledByTheCameraSpaceNormal) {
  // The six sides have six different colours, so a swapped or flipped side changes the pixel.
  auto& Scene = Load(PixelsHeader + R"(Shape { appearance Appearance { texture ComposedCubeMapTexture {
  right PixelTexture { image 1 1 3 0xFF0000 } left PixelTexture { image 1 1 3 0x00FFFF }
  top PixelTexture { image 1 1 3 0x00FF00 } bottom PixelTexture { image 1 1 3 0xFF00FF }
  back PixelTexture { image 1 1 3 0x0000FF } front PixelTexture { image 1 1 3 0xFFFF00 } } }
  geometry )" + QuadGeometry("", "TextureCoordinateGenerator { mode \"CAMERASPACENORMAL\" }") + " }");
  const auto Image = DrawAndCompare(Scene, "cube-map-normal");
  // The normal (0, 0, 1) reads the positive Z side: "back".
  EXPECT_EQ(PixelAt(*Image, 16, 16), (TRGB{0, 0, 255}));
}

TEST_P(RendererPixels, Texture3DSlice) {
  // The image holds 3 components and 2 x 2 x 2 texels: four distinct colours in the first slice,
  // grey in the second. The third coordinate 0.25 is the middle of the first slice, so grey in the
  // result would mean the wrong depth was read.
  auto& Scene = Load(PixelsHeader + R"(Shape { appearance Appearance { texture PixelTexture3D {
  image [ 3 2 2 2  0xFF0000 0x00FF00 0x0000FF 0xFFFFFF  0x808080 0x808080 0x808080 0x808080 ] )" + Nearest + R"( } }
  geometry )" + QuadGeometry("", "TextureCoordinate3D { point [ 0 0 0.25, 1 0 0.25, 1 1 0.25, 0 1 0.25 ] }") + " }");
  const auto Image = DrawAndCompare(Scene, "texture3d-slice");
  EXPECT_EQ(PixelAt(*Image, 8, 8), (TRGB{255, 0, 0}));
  EXPECT_EQ(PixelAt(*Image, 24, 8), (TRGB{0, 255, 0}));
  EXPECT_EQ(PixelAt(*Image, 8, 24), (TRGB{0, 0, 255}));
  EXPECT_EQ(PixelAt(*Image, 24, 24), (TRGB{255, 255, 255}));
}

TEST_P(RendererPixels, ColorPerVertexInterpolated) {
  auto& Scene = Load(PixelsHeader + "Shape { geometry " +
                     QuadGeometry("color Color { color [ 1 0 0, 0 1 0, 0 0 1, 1 1 1 ] }") + " }");
  const auto Image = DrawAndCompare(Scene, "color-per-vertex");
  const TRGB Corner = PixelAt(*Image, 0, 0);
  // The centre of a corner pixel lies half a pixel inside the quad, so a little of the other
  // vertices' colours is mixed in; hence bounds and not exact values.
  EXPECT_GT(Corner[0], 230);
  EXPECT_LT(Corner[1], 25);
  EXPECT_LT(Corner[2], 25);
  ExpectNear(PixelAt(*Image, 31, 31), TRGB{0, 0, 255}, 25, "top right");
}

TEST_P(RendererPixels, TwoLightsAndLinearFog) {
  auto& Scene = Load(PixelsHeader + R"(DirectionalLight { direction 0 0 -1 intensity 0.5 }
DirectionalLight { direction 0 -1 -1 color 1 0 0 intensity 0.5 }
DEF F Fog { color 0 0 1 visibilityRange 10 }
Shape { appearance Appearance { material Material { diffuseColor 1 1 1 ambientIntensity 0 } } geometry )" +
                     QuadGeometry() + " }");
  // The fog must be on the shapes before they are drawn, so the test sets it here by hand.
  for (TX3DRendererShape* S : Scene.RendererShapes()) S->Fog = Scene.Named<TFogNode>("F")->FogFunctionality();
  const auto Image = DrawAndCompare(Scene, "two-lights-fog");
  // Lit (0.5 + 0.5 cos 45 degrees, 0.5, 0.5), then 30% of the fog colour at distance 3.
  const float Lit = 0.5f + 0.5f * std::sqrt(0.5f);
  // Lit is about 0.854 and the fog keeps 1 - 3 / 10 = 0.7 of it, which gives (152, 89, 166). The
  // blue gets its extra 0.3 from the fog colour.
  const TRGB Expected{static_cast<int>(std::lround(255 * 0.7f * Lit)), static_cast<int>(std::lround(255 * 0.35f)),
                      static_cast<int>(std::lround(255 * (0.35f + 0.3f)))};
  ExpectNear(PixelAt(*Image, 16, 16), Expected, 3, "centre");
}

}  // namespace
}  // namespace tavrel
