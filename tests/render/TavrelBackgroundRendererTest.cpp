// The background renderer: sky and ground rings from colour and angle lists (malformed lists
// warned about and cut), the clear of a one-colour sky, skybox sides, the picture of a sky with
// ground, and the image background over the whole viewport.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "glbase/GLBaseTestUtils.h"
#include "render/RenderTestUtils.h"
#include "render/RendererTestUtils.h"
#include "render/TavrelInternalBackgroundRenderer.h"

namespace tavrel {
namespace {

using testing::PixelAt;
using testing::TWarningCollector;

const std::string BackgroundHeader = "#X3D V4.0 utf8\nPROFILE Interchange\n";

class BackgroundRenderer : public testing::RendererTest {
 protected:
  // The renderer of the node named B in Text.
  std::unique_ptr<TBackgroundRenderer> Create(const std::string& Fields, const std::string& Node = "Background") {
    auto& Scene = Load(BackgroundHeader + "DEF B " + Node + " { " + Fields + " }");
    return CreateBackgroundRenderer(Scene.Named<TX3DNode>("B"));
  }
  // Draws the background seen from the origin along Direction with a perspective projection of
  // 90 degrees.
  std::unique_ptr<TRGBImage> Draw(TBackgroundRenderer& Background, const TVector3& Direction, const TVector3& Up) {
    TProjection Projection;
    Projection.ProjectionType = ptPerspective;
    Projection.PerspectiveAnglesRad = {std::numbers::pi_v<float> / 2, std::numbers::pi_v<float> / 2};
    Projection.ProjectionNear = 0.1f;
    Projection.ProjectionFar = 1000;
    TRenderingCamera Camera;
    Camera.FromViewVectors({0, 0, 0}, Direction, Up, Projection.Matrix(1));
    Camera.RotationOnly = true;
    RenderContext()->Clear(TClearBuffers{cbColor, cbDepth}, TTavrelColor{0, 0, 0, 1});
    Background.Render(Camera, Wireframe, TFloatRectangle(0, 0, Size, Size), Projection, Collector, PassCollector,
                      ShapesRenderer);
    return Read();
  }
  void TearDown() override {
    ShapesRenderer.GLContextClose();
    Collector.Clear();
    PassCollector.Clear();
    testing::RendererTest::TearDown();
  }
  static int32_t PointCount(TBackgroundRenderer& Background) {
    TShapeNode* Shape = static_cast<TBackground3D&>(Background).SkyGroundShape();
    if (!Shape) return 0;
    auto* Geometry = static_cast<TIndexedFaceSetNode*>(Shape->GetGeometry());
    return static_cast<int32_t>(static_cast<TCoordinateNode*>(Geometry->FdCoord->Value())->FdPoint->Items().Count());
  }
  bool Wireframe = false;
  TShapesCollector Collector{true};
  TShapesCollector PassCollector{false};
  TShapesRenderer ShapesRenderer;
};

TEST_F(BackgroundRenderer, OneSkyColourOnlyClears) {
  std::unique_ptr<TBackgroundRenderer> B = Create("skyColor [ 0.2 0.4 0.6 ]");
  ASSERT_NE(B, nullptr);
  auto& Scene = static_cast<TBackgroundScene&>(*B);
  EXPECT_TRUE(Scene.ClearColorNeeded);
  EXPECT_EQ(PointCount(*B), 0);
  EXPECT_FALSE(Scene.RenderOptions()->DepthTest());
  EXPECT_TRUE(Scene.Scene()->InternalNodeSharing);
  std::unique_ptr<TRGBImage> Image = Draw(*B, {0, 0, -1}, {0, 1, 0});
  for (const auto& [X, Y] : {std::pair{0, 0}, std::pair{16, 16}, std::pair{31, 31}})
    EXPECT_EQ(PixelAt(*Image, X, Y), (std::array<int, 3>{51, 102, 153}));
  // Another node kind gives no renderer.
  EXPECT_EQ(CreateBackgroundRenderer(Scene.Scene()->RootNode()), nullptr);
  EXPECT_EQ(CreateBackgroundRenderer(nullptr), nullptr);
}

// Rings: a pole and 24 vertices for the first ring, 24 for each next one, one for a closing
// pole.
TEST_F(BackgroundRenderer, ColourAndAngleListsMakeRingsAndMalformedOnesWarnOnce) {
  struct TCase {
    const char* Fields;
    int32_t Points;
    const char* Warning;  // the one warning expected, or null
    bool ClearNeeded;
  };
  const TCase Cases[] = {
      // Two colours used of three: one ring, closed at the bottom.
      {"skyColor [ 0 0 1, 0 1 1, 1 1 1 ] skyAngle [ 1 ]", 26, "Sky must have exactly one more Color than Angles", false},
      // Two angles, one colour: only the clear.
      {"skyColor [ 0 0 1 ] skyAngle [ 1, 2 ]", 0, "Sky must have exactly one more Color than Angles", true},
      {"skyColor [ ]", 0, "Background node incorrect: Sky must have at least one color", false},
      // One ground angle with one colour: no ground.
      {"groundAngle [ 1 ] groundColor [ 1 0 0 ]", 0, "Ground must have exactly one more Color than Angles", true},
      // Ground colours without angles: no ground, no warning.
      {"groundColor [ 1 0 0, 0 1 0 ]", 0, nullptr, true},
      // Extra ground colours are ignored.
      {"groundAngle [ 1 ] groundColor [ 1 0 0, 0 1 0, 0 0 1 ]", 25, "Ground must have exactly one more Color than Angles",
       true},
      // The sky ends at the ground (pi / 2 from the bottom): rings past it are dropped and the
      // sky is not closed, its last angle being below the horizon.
      {"skyColor [ 0 0 1, 0 0 1, 0 0 1, 0 0 1, 0 0 1 ] skyAngle [ 0.5, 1, 2, 2.5 ] groundAngle [ 1.5708 ] "
       "groundColor [ 1 0 0, 1 0 0 ]",
       25 + 24 + 24 + 25, nullptr, false},
      // Its last angle within 0.01 below the horizon: closed.
      {"skyColor [ 0 0 1, 0 0 1, 0 0 1 ] skyAngle [ 1, 1.565 ] groundAngle [ 1.5708 ] groundColor [ 1 0 0, 1 0 0 ]",
       25 + 24 + 1 + 25, nullptr, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Fields);
    TWarningCollector W;
    std::unique_ptr<TBackgroundRenderer> B = Create(C.Fields);
    EXPECT_EQ(PointCount(*B), C.Points);
    EXPECT_EQ(static_cast<TBackgroundScene&>(*B).ClearColorNeeded, C.ClearNeeded);
    if (C.Warning) {
      ASSERT_EQ(W.Items.size(), 1u);
      EXPECT_NE(W.Items[0].Message.find(C.Warning), std::string::npos) << W.Items[0].Message;
      EXPECT_EQ(W.Items[0].Category, "VRML/X3D");
    } else {
      EXPECT_TRUE(W.Items.empty());
    }
  }
}

TEST_F(BackgroundRenderer, SkyboxSidesAtTheCubeAndAMissingUrlLeftOut) {
  std::unique_ptr<TBackgroundRenderer> B =
      Create("backUrl \"red-blue-2x2.png\" bottomUrl \"red-blue-2x2.png\" frontUrl \"red-blue-2x2.png\" "
             "leftUrl \"red-blue-2x2.png\" topUrl \"red-blue-2x2.png\"");
  auto& B3 = static_cast<TBackground3D&>(*B);
  const TMFNode* Children = B3.TransformNode()->FdChildren;
  ASSERT_EQ(Children->Count(), 5);
  const float H = BackgroundSkySphereRadius() / std::sqrt(3.0f);
  EXPECT_NEAR(H, 29.37f, 0.01f);
  // Back, bottom, front, left, top: each side's corners have one coordinate fixed at the
  // side's distance; the right side (+X) is missing.
  const int Axis[5] = {2, 1, 2, 0, 1};
  const float Sign[5] = {1, -1, -1, -1, 1};
  for (int32_t I = 0; I < 5; ++I) {
    auto* Shape = static_cast<TShapeNode*>(Children->Items(I));
    auto* Quad = static_cast<TQuadSetNode*>(Shape->GetGeometry());
    const auto& Points = static_cast<TCoordinateNode*>(Quad->FdCoord->Value())->FdPoint->Items();
    ASSERT_EQ(Points.Count(), 4);
    for (int32_t K = 0; K < 4; ++K) EXPECT_NEAR(Points[K][Axis[I]], Sign[I] * H, 1e-4f);
    auto* Texture = static_cast<TImageTextureNode*>(Shape->GetAppearance()->FdTexture->Value());
    EXPECT_FALSE(Texture->FdRepeatS->Value());
    EXPECT_FALSE(Texture->FdRepeatT->Value());
  }
  // Looking at the front side (-Z): the picture of red-blue-2x2 fills the view.
  std::unique_ptr<TRGBImage> Image = Draw(*B, {0, 0, -1}, {0, 1, 0});
  const std::array<int, 3> Corner = PixelAt(*Image, 2, 2);
  EXPECT_TRUE(Corner[0] > 200 || Corner[2] > 200) << Corner[0] << " " << Corner[1] << " " << Corner[2];
  // Looking right (+X) sees no side there: the sky's clear colour (black).
  Image = Draw(*B, {1, 0, 0}, {0, 1, 0});
  EXPECT_EQ(PixelAt(*Image, 16, 16), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(BackgroundRenderer, SkyTopAtTheZenithAndGroundBelow) {
  std::unique_ptr<TBackgroundRenderer> B =
      Create("skyColor [ 0 0 1, 0 1 1 ] skyAngle [ 1.5708 ] groundColor [ 0.4 0.2 0, 0.6 0.4 0.2 ] "
             "groundAngle [ 1.5708 ]");
  // Straight up: the top colour.
  std::unique_ptr<TRGBImage> Up = Draw(*B, {0, 1, 0}, {0, 0, 1});
  const std::array<int, 3> Zenith = PixelAt(*Up, 16, 16);
  EXPECT_LE(Zenith[0], 2);
  EXPECT_LE(Zenith[1], 12);
  EXPECT_GE(Zenith[2], 253);
  // Horizontal: sky above, ground below.
  std::unique_ptr<TRGBImage> Side = Draw(*B, {0, 0, -1}, {0, 1, 0});
  const std::array<int, 3> Sky = PixelAt(*Side, 16, 28), Ground = PixelAt(*Side, 16, 3);
  EXPECT_GT(Sky[2], 200);
  EXPECT_GT(Ground[0], Ground[2]);
  EXPECT_GT(Ground[0], 90);
  testing::ExpectMatchesReference(*Side, "background-sky-ground");
  // The rotation turns the sky (at the next update, as every frame has): rotated by pi about
  // X, the ground is above.
  B->UpdateRotation({1, 0, 0, std::numbers::pi_v<float>});
  B->Update(0.1f);
  Side = Draw(*B, {0, 0, -1}, {0, 1, 0});
  EXPECT_GT(PixelAt(*Side, 16, 3)[2], 200);
}

TEST_F(BackgroundRenderer, ImageBackgroundFillsTheViewportWhateverTheCamera) {
  std::unique_ptr<TBackgroundRenderer> None = Create("", "ImageBackground");
  ASSERT_NE(None, nullptr);
  EXPECT_EQ(static_cast<TBackground2D&>(*None).Texture(), nullptr);
  RenderContext()->Clear(TClearBuffers{cbColor}, TTavrelColor{0, 1, 0, 1});
  std::unique_ptr<TRGBImage> Image = Draw(*None, {0, 0, -1}, {0, 1, 0});
  EXPECT_EQ(PixelAt(*Image, 16, 16), (std::array<int, 3>{0, 0, 0}));

  std::unique_ptr<TBackgroundRenderer> B =
      Create("texture PixelTexture { image 1 1 3 0xFF8000 } color 1 1 1 1", "ImageBackground");
  for (const TVector3& Direction : {TVector3{0, 0, -1}, TVector3{1, 0, 0}, TVector3{0, 0, 1}}) {
    Image = Draw(*B, Direction, {0, 1, 0});
    for (const auto& [X, Y] : {std::pair{0, 0}, std::pair{16, 16}, std::pair{31, 31}})
      EXPECT_EQ(PixelAt(*Image, X, Y), (std::array<int, 3>{255, 128, 0}));
  }
  auto& B2 = static_cast<TBackground2D&>(*B);
  EXPECT_FLOAT_EQ(B2.Material()->FdTransparency->Value(), 0);
  EXPECT_EQ(B2.TextureCoordinate()->FdPoint->Items().Count(), 4);
}


// The shapes renderer draws the background unsorted and without occlusion culling, and gets its
// own settings back; the image's colour alpha blends it in the second pass; in wireframe mode
// the sky is only lines.
TEST_F(BackgroundRenderer, PassesOfTheShapesRendererBlendingAndWireframe) {
  std::unique_ptr<TBackgroundRenderer> Half =
      Create("texture PixelTexture { image 1 1 3 0xFF0000 } color 1 1 1 0.5", "ImageBackground");
  ShapesRenderer.SetOcclusionCulling(true);
  ShapesRenderer.OcclusionSort = sort3D;
  ShapesRenderer.BlendingSort = sort2D;
  RenderContext()->Clear(TClearBuffers{cbColor}, TTavrelColor{0, 0, 1, 1});
  TProjection Projection;
  TRenderingCamera Camera;
  Camera.FromViewVectors({0, 0, 0}, {0, 0, -1}, {0, 1, 0}, Projection.Matrix(1));
  Half->Render(Camera, false, TFloatRectangle(0, 0, Size, Size), Projection, Collector, PassCollector,
               ShapesRenderer);
  const std::array<int, 3> Blended = PixelAt(*Read(), 16, 16);
  EXPECT_NEAR(Blended[0], 128, 2);
  EXPECT_EQ(Blended[1], 0);
  EXPECT_NEAR(Blended[2], 128, 2);
  ASSERT_EQ(Collector.Shapes().Count(), 1);
  EXPECT_TRUE(ShapesRenderer.OcclusionCulling());
  EXPECT_EQ(ShapesRenderer.OcclusionSort, sort3D);
  EXPECT_EQ(ShapesRenderer.BlendingSort, sort2D);
  EXPECT_FLOAT_EQ(static_cast<TBackground2D&>(*Half).Material()->FdTransparency->Value(), 0.5f);

  // A two-colour sky: filled it covers every pixel, as lines most stay the clear colour.
  std::unique_ptr<TBackgroundRenderer> Sky = Create("skyColor [ 0 1 0, 0 1 0 ] skyAngle [ 1.5708 ]");
  const auto GreenPixels = [](const TRGBImage& Image) {
    int Count = 0;
    for (uint32_t Y = 0; Y < Image.Height(); ++Y)
      for (uint32_t X = 0; X < Image.Width(); ++X) Count += PixelAt(Image, X, Y)[1] > 128 ? 1 : 0;
    return Count;
  };
  EXPECT_EQ(GreenPixels(*Draw(*Sky, {0, 0, -1}, {0, 1, 0})), Size * Size);
  Wireframe = true;
  const int Lines = GreenPixels(*Draw(*Sky, {0, 0, -1}, {0, 1, 0}));
  EXPECT_GT(Lines, 0);
  EXPECT_LT(Lines, Size * Size / 2);
  EXPECT_EQ(static_cast<TBackgroundScene&>(*Sky).RenderOptions()->WireframeEffect(), weWireframeOnly);
}


// The fixed-function pipeline draws the same background: the image over the viewport whatever
// the camera, the sky's top colour straight up.
class BackgroundRendererFixedFunction : public BackgroundRenderer {
 protected:
  BackgroundRendererFixedFunction() { FixedFunction = true; }
};

TEST_F(BackgroundRendererFixedFunction, ImageAndSky) {
  ASSERT_TRUE(GLFeatures()->EnableFixedFunction);
  std::unique_ptr<TBackgroundRenderer> Image =
      Create("texture PixelTexture { image 1 1 3 0xFF8000 } color 1 1 1 1", "ImageBackground");
  for (const TVector3& Direction : {TVector3{0, 0, -1}, TVector3{1, 0, 0}})
    EXPECT_EQ(PixelAt(*Draw(*Image, Direction, {0, 1, 0}), 16, 16), (std::array<int, 3>{255, 128, 0}));
  std::unique_ptr<TBackgroundRenderer> Sky = Create("skyColor [ 0 0 1, 0 1 1 ] skyAngle [ 1.5708 ]");
  const std::array<int, 3> Zenith = PixelAt(*Draw(*Sky, {0, 1, 0}, {0, 0, 1}), 16, 16);
  EXPECT_LE(Zenith[1], 12);
  EXPECT_GE(Zenith[2], 253);
}

}  // namespace
}  // namespace tavrel
