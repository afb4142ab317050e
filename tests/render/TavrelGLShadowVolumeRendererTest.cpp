// Stencil shadow volumes: the stencil operations of each method (set once per choice), z-pass far
// from the camera and z-fail for a box between the camera and the light, shadows that cannot be
// seen, the caps (none dark for a directional light, always both for a transparent shape, the
// opaque ones drawn apart with GL_NEVER), shapes with holes, the debug drawing, the passes of a
// frame, and a box's shadow on a plane seen from afar and from inside the shadow.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glbase/GLCallRecorder.h"
#include "math/TavrelTransformMatrices.h"
#include "render/GLShapesTestUtils.h"
#include "render/TavrelGLShadowVolumeRenderer.h"
#include "scene/TavrelInternalShadowVolumes.h"

namespace tavrel {
namespace {

using testing::TGLCall;
using testing::TGLCallRecorder;

// A box above a ground plane, lit by a point light up on the left that casts shadow volumes.
const std::string BoxOverPlane = R"(
PointLight { location -2 4 0 shadowVolumes TRUE shadowVolumesMain TRUE radius 100 }
Shape { appearance Appearance { material Material { diffuseColor 1 1 1 } }
  geometry DEF Ground IndexedFaceSet { coord Coordinate { point [ -4 0 -4, -4 0 4, 4 0 4, 4 0 -4 ] } coordIndex [ 0 1 2 3 ] } }
Transform { translation 0 1 0 children Shape { appearance Appearance { material Material { diffuseColor 1 1 1 } }
  geometry DEF Caster Box { size 1 1 1 } } }
)";

class ShadowVolumes : public testing::GLShapesTest {
 protected:
  void SetUp() override {
    GLShapesTest::SetUp();
    if (!Context) return;
    if (GLFeatures()->StencilBits <= 0) GTEST_SKIP() << "No stencil buffer";
    Projection = PerspectiveProjection(90, 1, 0.1f, 0);
    SV.Initialize();
  }
  void TearDown() override {
    Harness.reset();
    SV.Mesh.reset();
    GLShapesTest::TearDown();
  }
  void LookFrom(const TVector3& Position, const TVector3& Target) {
    View.FromViewVectors(Position, Target - Position, {0, 1, 0}, Projection);
    if (!Harness) Harness = std::make_unique<testing::TPassHarness>(*Renderer, View);
  }
  TGLShape* Named(testing::TGLShapesTestScene& Scene, const std::string& Name) {
    for (TGLShape* S : Scene.GLShapes())
      if (S->OriginalGeometry()->X3DName() == Name) return S;
    return nullptr;
  }
  // What a scene does for its volumes: each shape's box chooses the method, then its volume.
  void SceneVolumes(TRenderParams& Params) {
    for (TGLShape* S : Scene->GLShapes()) {
      SV.InitShape(S->BoundingBox());
      if (!SV.SceneShadowPossiblyVisible()) continue;
      SV.RenderShapeShadowVolume(*S->InternalShadowVolumes(), Params, S->State()->Transformation.Transform,
                                 SV.ZFailAndLightCap, SV.ZFail, true, false);
    }
  }
  void OnePass(TRenderParams&, const TRenderOnePassParams& PassParams) {
    Passes.push_back(PassParams);
    TCollectedShapeList List(true);
    testing::CollectShapes(List, *Scene);
    TCollectedShapeList Pass(false);
    for (TCollectedShape* C : List)
      if (UseBlending(*C) == PassParams.UsingBlending &&
          (PassParams.FilterShadowVolumesReceivers & (1 << int(C->ReceiveShadowVolumes))))
        Pass.Add(C);
    Harness->PassParams = PassParams;
    PassNumbers.push_back(Harness->Params.Pass);
    Harness->Pass(Pass, PassParams.UsingBlending);
  }
  // A frame with shadow volumes.
  std::unique_ptr<TRGBImage> Frame() {
    RenderContext()->Clear(TClearBuffers{cbColor, cbDepth, cbStencil}, TTavrelColor{0, 0, 0, 1});
    RenderContext()->SetDepthTest(true);
    SV.InitFrustumAndLight(View.Frustum, {-2, 4, 0, 1});
    Harness->Params.RenderingCamera = &View;
    SV.Render(Harness->Params, {this, &ShadowVolumes::OnePass}, {this, &ShadowVolumes::SceneVolumes});
    return Read();
  }
  // The pixel at which a world point appears.
  std::array<int, 3> PixelOf(const TRGBImage& Image, const TVector3& P) {
    const TVector4 Clip = Projection * (View.Matrix * TVector4{P.X, P.Y, P.Z, 1});
    const float X = (Clip.X / Clip.W * 0.5f + 0.5f) * Size, Y = (Clip.Y / Clip.W * 0.5f + 0.5f) * Size;
    EXPECT_TRUE(X >= 0 && X < Size && Y >= 0 && Y < Size) << X << " " << Y;
    return testing::PixelAt(Image, static_cast<uint32_t>(std::clamp<float>(X, 0, Size - 1)),
                            static_cast<uint32_t>(std::clamp<float>(Y, 0, Size - 1)));
  }

  TMatrix4 Projection;
  TRenderingCamera View;
  TGLShadowVolumeRenderer SV;
  std::unique_ptr<testing::TPassHarness> Harness;
  testing::TGLShapesTestScene* Scene = nullptr;
  std::vector<TRenderOnePassParams> Passes;
  std::vector<uint8_t> PassNumbers;
};

TEST_F(ShadowVolumes, StencilOperationsOfEachMethodSetOncePerChoice) {
  LookFrom({0, 0, 10}, {0, 0, 0});
  SV.InitFrustumAndLight(View.Frustum, {0, 20, 10, 1});
  const std::vector<TGLCall> ZPass = {{"glStencilOpSeparate", {GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR_WRAP}},
                                      {"glStencilOpSeparate", {GL_BACK, GL_KEEP, GL_KEEP, GL_DECR_WRAP}}};
  const std::vector<TGLCall> ZFail = {{"glStencilOpSeparate", {GL_FRONT, GL_KEEP, GL_DECR_WRAP, GL_KEEP}},
                                      {"glStencilOpSeparate", {GL_BACK, GL_KEEP, GL_INCR_WRAP, GL_KEEP}}};
  TGLCallRecorder Recorder;
  // Far from the camera: z-pass.
  SV.InitShape(TBox3D{{{-1, -1, -1}, {1, 1, 1}}});
  EXPECT_FALSE(SV.ZFail);
  EXPECT_EQ(Recorder.Only("glStencilOpSeparate"), ZPass);
  SV.InitShape(TBox3D{{{2, -1, -1}, {3, 1, 1}}});
  EXPECT_EQ(Recorder.Only("glStencilOpSeparate"), ZPass);
  // Straddling the near plane between the camera and the light: z-fail, with the light cap.
  Recorder.Clear();
  SV.InitShape(TBox3D{{{-1, -1, 9}, {1, 1, 11}}});
  EXPECT_TRUE(SV.ZFail);
  EXPECT_TRUE(SV.ZFailAndLightCap);
  EXPECT_EQ(Recorder.Only("glStencilOpSeparate"), ZFail);
  // Above the camera, out of view, still between it and the light: z-fail without the cap.
  SV.InitShape(TBox3D{{{-1, 14, 9}, {1, 15, 11}}});
  EXPECT_TRUE(SV.ZFail);
  EXPECT_FALSE(SV.ZFailAndLightCap);
  EXPECT_EQ(Recorder.Only("glStencilOpSeparate"), ZFail);
  EXPECT_EQ(SV.CountScenes, 4);
  EXPECT_EQ(SV.CountZPass, 2);
  EXPECT_EQ(SV.CountZFailAndLightCap, 1);
  EXPECT_EQ(SV.CountZFailNoLightCap, 1);
  // A new frame sets them again.
  SV.InitFrustumAndLight(View.Frustum, {0, 20, 10, 1});
  EXPECT_EQ(SV.CountScenes, 0);
  Recorder.Clear();
  SV.InitShape(TBox3D{{{-1, -1, 9}, {1, 1, 11}}});
  EXPECT_EQ(Recorder.Only("glStencilOpSeparate"), ZFail);
}

TEST_F(ShadowVolumes, DirectionalLightChoosesByTheSpaceTowardsTheLight) {
  LookFrom({0, 0, 10}, {0, 0, 0});
  // Shining down and towards -Z: the light is above and behind the camera.
  SV.InitFrustumAndLight(View.Frustum, {0, -1, -1, 0});
  SV.InitShape(TBox3D{{{-1, -1, -1}, {1, 1, 1}}});
  EXPECT_TRUE(SV.SceneShadowPossiblyVisible());
  EXPECT_FALSE(SV.ZFail);
  SV.InitShape(TBox3D{{{-0.5f, 9.5f, 19.5f}, {0.5f, 10.5f, 20.5f}}});
  EXPECT_TRUE(SV.ZFail);
  SV.InitShape(TBox3D{{{-1, -13, -1}, {1, -12, 1}}});
  EXPECT_FALSE(SV.ZFail);
}

TEST_F(ShadowVolumes, ShadowsBehindTheLightSidePlanesAreNotVisible) {
  LookFrom({0, 0, 10}, {0, 0, 0});
  // The light is in view: a box behind the camera casts its shadow further away from the view.
  SV.InitFrustumAndLight(View.Frustum, {0, 0, 0, 1});
  ASSERT_GT(SV.LightSidePlanesCount, 0);
  TGLCallRecorder Recorder;
  SV.InitShape(TBox3D{{{-1, -1, 19}, {1, 1, 21}}});
  EXPECT_FALSE(SV.SceneShadowPossiblyVisible());
  EXPECT_EQ(SV.CountShadowsNotVisible, 1);
  EXPECT_EQ(Recorder.Count("glStencilOpSeparate"), 0);
  EXPECT_FALSE(SV.SceneShadowPossiblyVisible(TBox3D{}));
  SV.InitShape(TBox3D{{{-1, -1, -1}, {1, 1, 1}}});
  EXPECT_TRUE(SV.SceneShadowPossiblyVisible());
}

TEST_F(ShadowVolumes, CapsByLightAndTransparency) {
  auto& S = Load(R"(
Shape { appearance Appearance { material Material { } } geometry DEF Opaque Box { } }
Shape { appearance Appearance { material Material { transparency 0.5 } } geometry DEF Transparent Box { } })");
  Scene = &S;
  LookFrom({0, 0, 10}, {0, 0, 0});
  Harness->Params.RenderingCamera = &View;
  // Caps over the two light-facing triangles of the top: 6 vertices each.
  const struct {
    const char* Name;
    const char* Shape;
    TVector4 Light;
    bool ZFail, ForceOpaque;
    std::vector<int> Draws;  // vertex counts of the draws
    bool Never;
  } Cases[] = {
      {"z-pass, no caps", "Opaque", {0, 20, 0, 1}, false, true, {24}, false},
      {"z-fail positional: both caps apart", "Opaque", {0, 20, 0, 1}, true, true, {12, 24}, true},
      {"z-fail directional: no dark cap", "Opaque", {0, -1, 0, 0}, true, true, {6, 4 * 3}, true},
      {"transparent: both caps with the sides", "Transparent", {0, 20, 0, 1}, false, false, {12 + 24}, false},
      {"transparent forced opaque", "Transparent", {0, 20, 0, 1}, false, true, {24}, false},
  };
  for (const auto& C : Cases) {
    SV.InitFrustumAndLight(View.Frustum, C.Light);
    TGLCallRecorder Recorder;
    SV.RenderShapeShadowVolume(*Named(S, C.Shape)->InternalShadowVolumes(), Harness->Params, IdentityMatrix4, C.ZFail,
                               C.ZFail, C.ForceOpaque, false);
    std::vector<int> Draws;
    for (const TGLCall& D : Recorder.Only("glDrawArrays")) Draws.push_back(int(D.Args[2]));
    EXPECT_EQ(Draws, C.Draws) << C.Name;
    bool Never = false;
    for (const TGLCall& D : Recorder.Only("glDepthFunc")) Never = Never || D.Args[0] == GL_NEVER;
    EXPECT_EQ(Never, C.Never) << C.Name;
  }
}

TEST_F(ShadowVolumes, ShapeWithHoleCastsOnlyAsAWholeSceneManifold) {
  auto& S = Load("Shape { geometry DEF Open IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 0 1 ] } "
                 "coordIndex [ 0 2 1 ] solid FALSE } }");
  LookFrom({0, 0, 10}, {0, 0, 0});
  SV.InitFrustumAndLight(View.Frustum, {0, 20, 0, 1});
  TShapeShadowVolumes& Volumes = *Named(S, "Open")->InternalShadowVolumes();
  ASSERT_FALSE(Volumes.BorderEdges().Empty());
  TGLCallRecorder Recorder;
  SV.RenderShapeShadowVolume(Volumes, Harness->Params, IdentityMatrix4, false, false, true, false);
  EXPECT_EQ(Recorder.Count("glDrawArrays"), 0);
  SV.RenderShapeShadowVolume(Volumes, Harness->Params, IdentityMatrix4, false, false, true, true);
  EXPECT_EQ(Recorder.Count("glDrawArrays"), 1);
}

TEST_F(ShadowVolumes, PassesOfAFrameAndTheDebugDrawing) {
  Scene = &Load(BoxOverPlane);
  LookFrom({0, 5, 6}, {0, 0, 0});
  TGLCallRecorder Recorder;
  Frame();
  ASSERT_EQ(Passes.size(), 4u);
  EXPECT_EQ(Passes[0].FilterShadowVolumesReceivers, 1);
  EXPECT_FALSE(Passes[0].DisableShadowVolumeCastingLights);
  EXPECT_EQ(Passes[1].FilterShadowVolumesReceivers, 2);
  EXPECT_TRUE(Passes[1].DisableShadowVolumeCastingLights);
  EXPECT_EQ(Passes[2].FilterShadowVolumesReceivers, 2);
  EXPECT_TRUE(Passes[2].InsideStencilTest);
  EXPECT_TRUE(Passes[3].UsingBlending);
  EXPECT_EQ(Passes[3].FilterShadowVolumesReceivers, 3);
  // The lit receivers are the internal pass 1; the others 0.
  EXPECT_EQ(PassNumbers, (std::vector<uint8_t>{0, 0, 1, 0}));
  EXPECT_EQ(Harness->Params.Pass, 0);
  EXPECT_EQ(Recorder.Only("glStencilFunc"),
            (std::vector<TGLCall>{{"glStencilFunc", {GL_ALWAYS, 0, 0}}, {"glStencilFunc", {GL_EQUAL, 0, 255}}}));
  EXPECT_EQ(Recorder.Only("glStencilOp"), (std::vector<TGLCall>{{"glStencilOp", {GL_KEEP, GL_KEEP, GL_KEEP}}}));
  EXPECT_EQ(SV.CountScenes, 2);

  // The debug drawing: a translucent yellow mesh, the volumes drawn twice but counted once.
  EXPECT_FALSE(SV.Mesh->UseColor);
  SV.SetShadowVolumesRender(true);
  ASSERT_TRUE(SV.Mesh->UseColor);
  EXPECT_TRUE(TVector4::PerfectlyEquals(SV.Mesh->Color, TTavrelColor{1, 1, 0, 0.3f}));
  Recorder.Clear();
  Frame();
  EXPECT_EQ(SV.CountScenes, 2);
  EXPECT_TRUE(SV.Count);
  EXPECT_EQ(Recorder.Count("glBlendFunc") > 0 || Recorder.Count("glEnable") > 0, true);
}

TEST_F(ShadowVolumes, BoxShadowDarkensThePlaneFromAfarAndFromInsideTheShadow) {
  Scene = &Load(BoxOverPlane);
  const TVector3 Shadowed{1.7f, 0, 0}, Lit{2.4f, 0, 0.9f}, LitLeft{-1.5f, 0, 0.5f};
  // From afar: z-pass.
  LookFrom({0, 5, 6}, {0, 0, 0});
  auto Image = Frame();
  EXPECT_EQ(SV.CountZPass, 2);
  EXPECT_LT(PixelOf(*Image, Shadowed)[0], 30);
  EXPECT_GT(PixelOf(*Image, Lit)[0], 60);
  EXPECT_GT(PixelOf(*Image, LitLeft)[0], 60);
  // Inside the box's shadow, the box between the camera and the light: z-fail.
  LookFrom({1.2f, 0.3f, 0}, {2.2f, 0.05f, 0});
  Image = Frame();
  EXPECT_GE(SV.CountZFailAndLightCap + SV.CountZFailNoLightCap, 1);
  EXPECT_LT(PixelOf(*Image, Shadowed)[0], 30);
  EXPECT_GT(PixelOf(*Image, Lit)[0], 60);
}

}  // namespace
}  // namespace tavrel
