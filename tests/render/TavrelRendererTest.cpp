// The shape renderer: preparing without drawing, coordinates-only buffer updates, one draw per
// fan at its offset, the buffer bindings after drawing, what forces per-pixel shading, a program
// that does not link, geometry it cannot draw, the shadow-map programs, and a frame of prepared
// shapes allocating nothing.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <string>

#include "game/rules/AllocationCounter.h"
#include "glbase/GLBaseTestUtils.h"
#include "glbase/GLCallRecorder.h"
#include "render/RenderTestUtils.h"
#include "render/RendererTestUtils.h"
#include "render/TavrelRenderer.h"

namespace tavrel {
namespace {

using testing::PixelAt;
using testing::QuadGeometry;
using testing::TGLCallRecorder;
using testing::TWarningCollector;
using TRGB = std::array<int, 3>;

// Loads small X3D texts, draws them with the fixture's renderer and judges each draw by what it
// leaves behind: recorded GL calls, fields of the renderer and its shapes, warnings, allocations
// and pixels. A recorder or warning collector is started only after loading, so its counts belong
// to the draw under test. Shapes fill their cache and program on the first draw, which is why
// tests that look into the cache draw or prepare first.
const std::string Header = "#X3D V4.0 utf8\nPROFILE Interchange\n";

class ShapeRenderer : public testing::RendererTest {
 protected:
  // Adds plain and indexed draws, so a test does not depend on which of the two the renderer picks
  // for a geometry.
  static int Draws(const TGLCallRecorder& R) { return R.Count("glDrawArrays") + R.Count("glDrawElements"); }
};

TEST_F(ShapeRenderer, PrepareOnlyDrawsNothingButLeavesArraysBuffersAndProgram) {
  auto& Scene = Load(Header + "Shape { appearance Appearance { material Material { } } geometry " + QuadGeometry() +
                     " }");
  TX3DRendererShape* Shape = Scene.RendererShapes().at(0);
  Renderer->PrepareRenderShape = 1;
  TGLCallRecorder Recorder;
  Draw(Scene);
  EXPECT_EQ(Draws(Recorder), 0);
  // The assertions stop the test here, because the next lines read through the pointer.
  ASSERT_NE(Shape->Cache, nullptr);
  EXPECT_NE(Shape->Cache->Arrays, nullptr);
  EXPECT_NE(Shape->Cache->Vbo[vtCoordinate], 0u);
  ASSERT_NE(Shape->ProgramCache[0], nullptr);
  EXPECT_NE(Shape->ProgramCache[0]->ShaderProgram, nullptr);

  Renderer->PrepareRenderShape = 0;
  // Forgets the calls of the preparing frame, so the one draw expected below comes from the second
  // frame alone.
  Recorder.Clear();
  Draw(Scene);
  EXPECT_EQ(Draws(Recorder), 1);
}

// The first three draws make the shape count as dynamic; only the fourth is recorded. It must
// refill the existing buffer with one glBufferSubData call and create no buffer storage again.
TEST_F(ShapeRenderer, AnimatedCoordinatesGoToTheBufferThroughSubDataOnly) {
  auto& Scene = Load(Header + R"(Shape { geometry IndexedFaceSet {
  coord DEF C Coordinate { point [ -1 -1 0, 0 -1 0, 0 1 0, -1 1 0 ] }
  normal Normal { vector [ 0 0 1, 0 0 1, 0 0 1, 0 0 1 ] }
  coordIndex [ 0 1 2 3 -1 ] } })");
  TX3DRendererShape* Shape = Scene.RendererShapes().at(0);
  auto* Coord = Scene.Named<TCoordinateNode>("C");
  Draw(Scene);
  // The renderer's shape of a scene marks its changed coordinates for reloading.
  auto Move = [&](float X) {
    // The quad spans X - 1 to X: it starts at -1 to 0, the left half of the view, and Move(1)
    // brings it to 0 to 1, the right half. Hence the black pixel at column 8 and the white one at
    // column 24.
    Coord->SetPoint({{X - 1, -1, 0}, {X, -1, 0}, {X, 1, 0}, {X - 1, 1, 0}});
    // Needs the cache made by an earlier Draw. Naming only the coordinates keeps the unchanged
    // normals out of the reload.
    Shape->Cache->VboToReload.Include(vtCoordinate);
  };
  Move(0.25f);
  Draw(Scene);
  Move(0.5f);
  Draw(Scene);
  ASSERT_TRUE(Shape->DynamicGeometry());
  Move(1);
  TGLCallRecorder Recorder;
  Draw(Scene);
  EXPECT_EQ(Recorder.Count("glBufferSubData"), 1);
  EXPECT_EQ(Recorder.Count("glBufferData"), 0);
  const auto Image = Read();
  EXPECT_EQ(PixelAt(*Image, 8, 16), (TRGB{0, 0, 0}));
  EXPECT_EQ(PixelAt(*Image, 24, 16), (TRGB{255, 255, 255}));
}

// The fan counts 5, 4 and 6 use up the 15 points in order, so the fans start at the running sums
// 0, 5 and 9.
TEST_F(ShapeRenderer, FansDrawOneCallEachAtTheirOffsetsAndLeaveNoBufferBound) {
  auto& Scene = Load(Header + R"(Shape { geometry TriangleFanSet { fanCount [ 5 4 6 ] coord Coordinate { point [
  0 0 0, 1 0 0, 1 1 0, 0 1 0, -1 1 0,
  0 0 0, -1 0 0, -1 -1 0, 0 -1 0,
  0 0 0.1, 1 -1 0.1, 1 -0.5 0.1, 1 0 0.1, 0.5 0 0.1, 0.2 0 0.1 ] } } })");
  TGLCallRecorder Recorder;
  Draw(Scene);
  const auto Arrays = Recorder.Only("glDrawArrays");
  const auto Elements = Recorder.Only("glDrawElements");
  // Either way of drawing is accepted. The arguments differ: glDrawArrays takes mode, first,
  // count, while glDrawElements has its count second, at Args[1].
  if (!Arrays.empty()) {
    ASSERT_EQ(Arrays.size(), 3u);
    EXPECT_EQ(Arrays[0].Args, (std::vector<double>{GL_TRIANGLE_FAN, 0, 5}));
    EXPECT_EQ(Arrays[1].Args, (std::vector<double>{GL_TRIANGLE_FAN, 5, 4}));
    EXPECT_EQ(Arrays[2].Args, (std::vector<double>{GL_TRIANGLE_FAN, 9, 6}));
  } else {
    ASSERT_EQ(Elements.size(), 3u);
    EXPECT_EQ(Elements[0].Args[1], 5);
    EXPECT_EQ(Elements[2].Args[1], 6);
  }
  // Start at -1, so a query that writes nothing cannot pass for "no buffer bound", which is 0.
  GLint ArrayBinding = -1, ElementBinding = -1;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &ArrayBinding);
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &ElementBinding);
  EXPECT_EQ(ArrayBinding, 0);
  EXPECT_EQ(ElementBinding, 0);
}

TEST_F(ShapeRenderer, PerPixelShadingIsForcedForNonSolidGeometryAndShadowReceivers) {
  // With the option off, per-pixel shading can only come from the geometry or the light of a case.
  // The solid box is the control that must stay without it.
  Options->SetPhongShading(false);
  const struct {
    const char* Name;
    std::string Text;
    bool Phong;
  } Cases[] = {
      {"solid box", "Shape { appearance Appearance { material Material { } } geometry Box { } }", false},
      {"non-solid box", "Shape { appearance Appearance { material Material { } } geometry Box { solid FALSE } }",
       true},
      {"shadow receiver", R"(SpotLight { location 0 0 3 direction 0 0 -1 shadows TRUE }
Shape { shading "GOURAUD" appearance Appearance { material Material { } } geometry )" + QuadGeometry() + " }",
       true},
      // A shadow map needs no texture coordinates: none are generated for its unit.
      {"shadow receiver without texture coordinates", R"(SpotLight { location 0 0 3 direction 0 0 -1 shadows TRUE }
Shape { appearance Appearance { material Material { } } geometry )" + QuadGeometry("", "NULL") + " }",
       true},
      {"textured shadow receiver without texture coordinates",
       R"(SpotLight { location 0 0 3 direction 0 0 -1 shadows TRUE }
Shape { appearance Appearance { material Material { } texture PixelTexture { image 1 1 3 0xFF0000 } }
  geometry )" + QuadGeometry("", "NULL") + " }",
       true},
  };
  // The last case is a shadow receiver, and the check after the loop reads the shader state which
  // that case leaves.
  for (const auto& C : Cases) {
    auto& Scene = Load(Header + C.Text);
    TWarningCollector W;
    Draw(Scene);
    EXPECT_EQ(Renderer->Shader.PhongShading, C.Phong) << C.Name;
    EXPECT_EQ(W.CountContaining("not declared"), 0) << C.Name;
    EXPECT_TRUE(W.Items.empty()) << C.Name << ": " << (W.Items.empty() ? "" : W.Items[0].Message);
  }
  // The receiver's shadow map reached its shader.
  EXPECT_TRUE(Renderer->Shader.ShadowMapsUsed);
}

// The vertex code uses an undeclared name, so no program results. The fragment code would have
// given white, which makes magenta in the middle a clear sign of the fallback.
TEST_F(ShapeRenderer, ProgramThatDoesNotLinkWarnsAndDrawsMagenta) {
  auto& Scene = Load(Header + R"(Shape { appearance Appearance { shaders ComposedShader { language "GLSL" parts [
  ShaderPart { type "VERTEX" url "attribute vec4 tavrel_Vertex;
void main(void) { gl_Position = undefined_thing; }" }
  ShaderPart { type "FRAGMENT" url "void main(void)
{ gl_FragColor = vec4(1.0); }" } ] } }
  geometry )" + QuadGeometry() + " }");
  TWarningCollector W;
  Draw(Scene);
  EXPECT_EQ(W.CountContaining("Cannot use GLSL shader for shape \""), 1);
  EXPECT_EQ(PixelAt(*Read(), 16, 16), (TRGB{255, 0, 255}));
}

TEST_F(ShapeRenderer, GeometryWithoutGeneratorIsSkippedWithAWarning) {
  auto& Scene = Load(Header + "Shape { geometry GeoElevationGrid { } }");
  TWarningCollector W;
  TGLCallRecorder Recorder;
  Draw(Scene);
  EXPECT_EQ(W.CountContaining("Rendering of node kind \"GeoElevationGrid\" not implemented"), 1);
  EXPECT_EQ(Draws(Recorder), 0);
}

TEST_F(ShapeRenderer, BrokenShadowMapShadersWarnAndLinkTheFallback) {
  TWarningCollector W;
  // The first argument is the vertex code and it does not compile; even so both programs must
  // exist afterwards, the plain one with a real GL name.
  TCustomShaders Broken("void main(void) { broken", "void main(void) { }");
  EXPECT_EQ(W.CountContaining("Error compiling/linking GLSL shaders for shadow maps: "), 1);
  ASSERT_NE(Broken.Shader, nullptr);
  ASSERT_NE(Broken.ShaderAlphaTest, nullptr);
  EXPECT_NE(Broken.Shader->ProgramId(), 0u);
  // The built-in pairs link.
  for (bool Variance : {false, true}) {
    TCustomShaders Built(ShadowMapVertexCode(Variance), ShadowMapFragmentCode(Variance));
    // A location other than -1 means the linked program really uses the vertex attribute.
    EXPECT_NE(Built.ShaderAlphaTest->AttributeVertex.Location, -1);
  }
  // Still the single warning of the broken pair, so neither built-in pair added one.
  EXPECT_EQ(W.Items.size(), 1u);
}

TEST_F(ShapeRenderer, FrameOfPreparedShapesAllocatesNothing) {
  auto& Scene = Load(Header + R"(DirectionalLight { direction 0 0 -1 }
PointLight { location 0 1 2 }
Shape { appearance Appearance { material Material { diffuseColor 1 0.5 0 }
  texture PixelTexture { image 2 2 3 0xFF0000 0x00FF00 0x0000FF 0xFFFFFF } }
  geometry )" + QuadGeometry() + R"( }
Shape { appearance Appearance { material Material { } } geometry Box { size 0.5 0.5 0.5 } })");
  const auto Shapes = Scene.RendererShapes();
  // Textures are loaded ahead, outside the measured frame.
  for (TX3DRendererShape* S : Shapes) testing::PrepareShapeTextures(S, Options.get());
  TRenderStatistics Statistics;
  // Three frames let caches and lists grow to their final size before allocations are counted.
  for (int I = 0; I < 3; ++I) testing::RenderShapes(*Renderer, Shapes, *Options, Camera->Camera, &Statistics);
  const long Allocations = quillan::test::AllocationsDuring(
      [&] { testing::RenderShapes(*Renderer, Shapes, *Options, Camera->Camera, &Statistics); });
  EXPECT_EQ(Allocations, 0);
  // The same statistics run through all frames: two shapes in three warming frames and one
  // measured frame make 4 * 2 = 8 draws.
  EXPECT_EQ(Statistics.DrawCalls, 8);
}

}  // namespace
}  // namespace tavrel
