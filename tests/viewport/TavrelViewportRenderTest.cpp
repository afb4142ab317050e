// Viewport rendering on the headless context: the clear, the transparent viewport, the variance
// shadow map target, the no-camera notice, a camera outside Items, the shadow-volume far-plane
// warning, the automatic blending sort, the headlight, one traversal per frame, statistics and
// no allocation per frame.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/rules/AllocationCounter.h"
#include "render/RenderTestUtils.h"
#include "render/TavrelBackground.h"
#include "render/TavrelRenderModule.h"
#include "render/TavrelShapesRenderer.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIShapes.h"
#include "viewport/ViewportTestUtils.h"
#include "viewport/behaviors/TavrelBehaviors.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {
namespace {

using testing::MakeScene;
using testing::PixelAt;
using testing::TLogCollector;
using testing::TScreenEffectsHarness;
using testing::TTestViewport;
using testing::TWarningCollector;

// A red unlit box of edge 2 at the origin.
const char* const RedBox = R"(#X3D V4.0 utf8
PROFILE Interchange
Shape { appearance Appearance { material UnlitMaterial { emissiveColor 1 0 0 } } geometry Box { size 2 2 2 } }
)";

// Counts the render walks that reach it.
class TRenderCounter : public TTavrelTransform {
 public:
  using TTavrelTransform::TTavrelTransform;
  // The count only grows, so a test compares it with the total number of walks since the counter
  // was made.
  int Renders = 0;
  void Render(TRenderParams& Params) override {
    ++Renders;
    TTavrelTransform::Render(Params);
  }
};

// Makes RenderView callable from a test, so a view can be drawn with a hand-made TRenderingCamera
// instead of the one a normal frame builds.
class TRenderViewport : public TTestViewport {
 public:
  using TTestViewport::TTestViewport;
  using TTavrelViewport::RenderView;
};

class ViewportRender : public testing::ViewportHarnessTest<TRenderViewport> {
 protected:
  // The harness has to exist before the viewport is made. The names V and C matter because the
  // camera error quotes both. At the default 64 by 64, pixel (32, 32) is the centre, where a box
  // at the origin appears, and (1, 1) is a corner it does not reach.
  void Open(int32_t W = 64, int32_t H = 64) {
    MakeHarness(W, H);
    MakeViewport();
    V->SetName("V");
    V->Camera()->SetName("C");
  }
};

TEST_F(ViewportRender, ClearColourTransparentAndWorld) {
  Open();
  AddScene(RedBox);
  std::unique_ptr<TRGBImage> Image = Frame();
  const std::array<int, 3> Corner = PixelAt(*Image, 1, 1);
  // The clear colour is a dark grey, and the tolerance accepts 25 to 27 so that the rounding of
  // the driver does not decide the result.
  for (int C : Corner) EXPECT_NEAR(C, 26, 1);
  EXPECT_EQ(PixelAt(*Image, 32, 32), (std::array<int, 3>{255, 0, 0}));

  // Transparent: what is behind stays, the world is drawn over it.
  Harness->Container.BackgroundColor = {0, 0, 1, 1};
  // The container is blue, so a blue corner proves that the viewport skipped its own grey clear,
  // while the red centre proves that the world was still drawn.
  V->SetTransparent(true);
  Image = Frame();
  EXPECT_EQ(PixelAt(*Image, 1, 1), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(PixelAt(*Image, 32, 32), (std::array<int, 3>{255, 0, 0}));
}

TEST_F(ViewportRender, VarianceShadowMapClearsYellowAndDrawsOnlyOpaque) {
  Open();
  AddScene(R"(#X3D V4.0 utf8
PROFILE Interchange
Shape { appearance Appearance { material UnlitMaterial { emissiveColor 1 0 0 transparency 0.5 } }
  geometry Box { size 2 2 2 } }
)");
  // Transparency would normally suppress the clear. Setting it here shows that the shadow map
  // target is cleared to yellow regardless.
  V->SetTransparent(true);
  Frame();
  TRenderingCamera Camera;
  Camera.FromCamera(V->Camera());
  // Apart from this target, the camera is a copy of the viewport's own, so the differences from an
  // ordinary frame come from the target alone.
  Camera.Target = 4;
  // RenderView is called outside the usual control rendering, so the rectangle to draw into is set
  // by hand and does not depend on what the frame before left behind.
  RenderContext()->SetViewport(TRectangle{0, 0, 64, 64});
  V->RenderView(&Camera);
  std::unique_ptr<TRGBImage> Image = Harness->Context ? std::make_unique<TRGBImage>(64u, 64u) : nullptr;
  // Rows are read tightly packed. At width 64 a row is 192 bytes and already a multiple of the
  // default alignment of 4, but a width of 65 would give 195 bytes padded to 196 and shift each
  // following row.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, 64, 64, GL_RGB, GL_UNSIGNED_BYTE, Image->PixelPtr(0, 0));
  EXPECT_EQ(PixelAt(*Image, 1, 1), (std::array<int, 3>{255, 255, 0}));
  // The blended box is left out of a shadow map.
  EXPECT_EQ(PixelAt(*Image, 32, 32), (std::array<int, 3>{255, 255, 0}));
  // The pixel alone cannot tell a skipped box from one painted yellow; the zero count shows that
  // the shape was skipped.
  EXPECT_EQ(V->Statistics().ShapesRendered, 0);
}

TEST_F(ViewportRender, NoCameraDrawsOnlyTheNotice) {
  Open();
  AddScene(RedBox);
  V->SetCamera(nullptr);
  std::unique_ptr<TRGBImage> Image = Frame();
  // Asserted first, because the checks on the label mean little if the notice is not shown.
  ASSERT_TRUE(V->NoCameraRectangle()->Exists());
  // The label keeps the lines (its own line breaks).
  EXPECT_EQ(V->NoCameraLabel()->Caption(), "No camera selected.\n\nTo see the viewport contents,\nset TTavrelViewport.Camera.");
  const TTavrelColor LabelColor = V->NoCameraLabel()->Color();
  EXPECT_FLOAT_EQ(LabelColor.X, 0.9f);
  EXPECT_FLOAT_EQ(LabelColor.W, 1.0f);
  // The world is not drawn.
  const std::array<int, 3> Centre = PixelAt(*Image, 32, 2);
  // This sample lies in the middle column but close to the edge, outside the notice, so it still
  // shows the plain clear colour.
  EXPECT_NEAR(Centre[0], 26, 1);
  // The notice covers the centre, so its exact colour is left open. It only must not have the full
  // red of the box.
  EXPECT_NE(PixelAt(*Image, 32, 32)[0], 255);
}

TEST_F(ViewportRender, CameraOutsideItemsRaises) {
  Open();
  // A second root that the viewport does not use. The camera keeps a valid parent and world, just
  // not the viewport's, which is the case the error is about.
  TTavrelRootTransform Other(nullptr);
  V->Items()->Remove(V->Camera());
  Other.Add(V->Camera());
  try {
    // Called directly rather than through a frame, so that the exception arrives here.
    V->RenderContent();
    FAIL() << "no exception";
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(),
                 "Camera \"C\" of viewport \"V\" is not part of this viewport's Items. You must add the camera to "
                 "V.Items.");
  }
  // Other is a local and is destroyed at the end of the test, while the viewport still refers to
  // the camera. The camera is therefore taken out first.
  Other.Remove(V->Camera());
}

TEST_F(ViewportRender, FiniteFarWithShadowVolumesWarnsOnce) {
  Open();
  AddScene(R"(#X3D V4.0 utf8
PROFILE Interchange
DirectionalLight { direction 0 -1 0 shadowVolumes TRUE shadowVolumesMain TRUE }
Shape { appearance Appearance { material Material { } } geometry Box { size 2 2 2 } }
)");
  V->Items()->MainScene();
  // The cast is unchecked and relies on the order of the children: index 1 has to be the scene
  // just added, so adding something earlier in Open would break it.
  V->Items()->SetMainScene(static_cast<TTavrelScene*>(V->Items()->Items(1)));
  // Zero stands for an infinite far plane, so any positive value such as 100 makes it finite and
  // triggers the warning.
  V->Camera()->SetProjectionFar(100);
  TWarningCollector Warnings;
  // Three frames with an expected count of one show that the warning is remembered and not
  // repeated per frame.
  for (int I = 0; I < 3; ++I) Frame();
  TVector4 Light;
  // Without a main shadow light there is nothing to warn about, so the expectation below would not
  // apply.
  if (!V->MainLightForShadows(Light)) GTEST_SKIP() << "no main light for shadows";
  EXPECT_EQ(Warnings.CountContaining("Rendering with Shadow Volumes, but ProjectionFar is not ZFarInfinity. Shadow "
                                     "volumes require ProjectionFar = ZFarInfinity. Leave "
                                     "TTavrelCamera.ProjectionFar = 0."),
            1);
}

TEST_F(ViewportRender, AutomaticBlendingSortFollowsCamera) {
  Open();
  AddScene(RedBox);
  V->Camera()->SetProjectionType(ptOrthographic);
  Frame();
  EXPECT_EQ(V->InternalShapesRenderer()->BlendingSort, sort2D);
  // The direction leans 0.05 sideways for 1 forward, about 3 degrees. That is enough for the
  // automatic choice to leave the 2D order even though the projection is still orthographic.
  V->Camera()->SetWorldView({0, 0, 10}, TVector3(0.05f, 0, -1).Normalize(), {0, 1, 0});
  Frame();
  EXPECT_EQ(V->InternalShapesRenderer()->BlendingSort, sort3D);
  V->Camera()->SetProjectionType(ptPerspective);
  // The view is straight along -Z again but in perspective, and the order stays 3D. The 2D order
  // thus needs both an orthographic projection and a view along the axis.
  V->Camera()->SetWorldView({0, 0, 10}, {0, 0, -1}, {0, 1, 0});
  Frame();
  EXPECT_EQ(V->InternalShapesRenderer()->BlendingSort, sort3D);
  V->SetBlendingSort(sortNone);
  // An explicit blending sort is passed on unchanged, whereas automatic occlusion sorting resolves
  // to none, so the renderer does not receive sortAuto in either field.
  V->SetOcclusionSort(sortAuto);
  Frame();
  EXPECT_EQ(V->InternalShapesRenderer()->BlendingSort, sortNone);
  EXPECT_EQ(V->InternalShapesRenderer()->OcclusionSort, sortNone);
}

TEST_F(ViewportRender, HeadlightFollowsCamera) {
  Open();
  AddScene(RedBox);
  V->Items()->SetUseHeadlight(hlOn);
  Frame();
  auto* Headlight = dynamic_cast<TDirectionalLightNode*>(V->Items()->HeadlightNode());
  ASSERT_NE(Headlight, nullptr);
  // The same node pointer is read again after the camera turns, so the test also shows that the
  // headlight is updated in place and not replaced.
  EXPECT_TRUE(TVector3::Equals(Headlight->FdDirection->Value(), TVector3(0, 0, -1)));
  const TVector3 Turned = TVector3(1, 0, -1).Normalize();
  V->Camera()->SetWorldView({0, 0, 10}, Turned, {0, 1, 0});
  Frame();
  EXPECT_TRUE(TVector3::Equals(Headlight->FdDirection->Value(), Turned));
}

// The main scene's own light as the headlight (its NavigationInfo's headlightNode) carries the
// headlight mark, so the rule that keeps a scene's global lights off its own shapes leaves it on:
// the lit box is red, not black. The world's default headlight is marked the same way.
TEST_F(ViewportRender, HeadlightNodeIsMarkedAndLightsTheShapesOfItsOwnScene) {
  Open();
  TTavrelScene* Scene = AddScene(R"(#X3D V4.0 utf8
PROFILE Interchange
NavigationInfo { headlightNode DirectionalLight { } }
Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } } geometry Box { size 2 2 2 } }
)");
  // The headlight node is looked up through the main scene, so this has to come before
  // HeadlightNode is asked for.
  V->Items()->SetMainScene(Scene);
  TAbstractLightNode* Headlight = V->Items()->HeadlightNode();
  ASSERT_NE(Headlight, nullptr);
  ASSERT_EQ(Headlight->Scene(), static_cast<TX3DEventsEngine*>(Scene));
  // Fetching the node does not mark it; the mark appears in the course of the frame below.
  EXPECT_FALSE(Headlight->InternalHeadlight());
  std::unique_ptr<TRGBImage> Image = Frame();
  EXPECT_TRUE(Headlight->InternalHeadlight());
  const std::array<int, 3> Lit = PixelAt(*Image, 32, 32);
  // The red bound leaves room for shading. Green and blue can be exactly zero because the diffuse
  // colour has neither and the material adds no other light.
  EXPECT_GT(Lit[0], 200);
  EXPECT_EQ(Lit[1], 0);
  EXPECT_EQ(Lit[2], 0);

  // Forcing the headlight on switches from the scene's node to the world's default one, hence the
  // check that the two differ.
  V->Items()->SetUseHeadlight(hlOn);
  TAbstractLightNode* Default = V->Items()->HeadlightNode();
  ASSERT_NE(Default, Headlight);
  Frame();
  EXPECT_TRUE(Default->InternalHeadlight());
}

TEST_F(ViewportRender, OneTraversalPerFrameStatisticsAndNoAllocation) {
  Open();
  AddScene(RedBox);
  TTavrelScene* Second = AddScene(RedBox);
  // Each box has an edge of 2, so they span -1 to 1 and 2 to 4 along X and do not overlap.
  Second->SetTranslation({3, 0, 0});
  auto* Counter = new TRenderCounter(V->Items());
  V->Items()->Add(Counter);
  Frame();
  EXPECT_EQ(Counter->Renders, 1);
  const TRenderStatistics S = V->Statistics();
  EXPECT_EQ(S.ShapesRendered, 2);
  EXPECT_EQ(S.ScenesRendered, 2);
  // Only a lower bound, since a shape may need more than one draw call.
  EXPECT_GE(S.DrawCalls, 2);
  EXPECT_EQ(S.ShapesRenderedBlending, 0);

  // Warm-up, then the viewport's own frame allocates nothing.
  for (int I = 0; I < 3; ++I) Frame();
  bool HandleInput = true;
  // Only the viewport's own three steps are measured. Frame would not do here, because it returns
  // a newly allocated image and would spoil the count.
  const long Allocations = quillan::test::AllocationsDuring([&]() {
    V->Update(0.01f, HandleInput);
    V->BeforeRender();
    TTavrelUserInterface::RenderControl(V.get(), Harness->Container.Rect());
  });
  EXPECT_EQ(Allocations, 0);
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

TEST_F(ViewportRender, BackgroundOfMainSceneUnlessTransparent) {
  Open();
  TTavrelScene* Scene = AddScene(std::string("#X3D V4.0 utf8\nPROFILE Interchange\nBackground { skyColor 0 0 1 }\n") +
                                 (RedBox + std::string(RedBox).find("Shape")));
  V->Items()->SetMainScene(Scene);
  std::unique_ptr<TRGBImage> Image = Frame();
  EXPECT_EQ(PixelAt(*Image, 1, 1), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(PixelAt(*Image, 32, 32), (std::array<int, 3>{255, 0, 0}));
  Harness->Container.BackgroundColor = {0, 1, 0, 1};
  // Transparency also wins over the Background node of the main scene, so the container's green
  // shows through.
  V->SetTransparent(true);
  Image = Frame();
  EXPECT_EQ(PixelAt(*Image, 1, 1), (std::array<int, 3>{0, 255, 0}));
}

TEST_F(ViewportRender, BackgroundAndFogComponentsOverTheMainScenesAndForgottenWhenFreed) {
  Open();
  TTavrelScene* Scene = AddScene(std::string("#X3D V4.0 utf8\nPROFILE Interchange\nBackground { skyColor 0 0 1 }\n") +
                                 (RedBox + std::string(RedBox).find("Shape")));
  V->Items()->SetMainScene(Scene);
  auto* Background = new TTavrelBackground(nullptr);
  // All four sky and ground colours are set to the same yellow, so the sampled corner does not
  // depend on where the horizon falls.
  for (auto Set : {&TTavrelBackground::SetSkyTopColor, &TTavrelBackground::SetSkyEquatorColor,
                   &TTavrelBackground::SetGroundBottomColor, &TTavrelBackground::SetGroundEquatorColor})
    (Background->*Set)(TTavrelColorRGB(1, 1, 0));
  V->SetBackground(Background);
  std::unique_ptr<TRGBImage> Image = Frame();
  EXPECT_EQ(PixelAt(*Image, 1, 1), (std::array<int, 3>{255, 255, 0}));
  // The background has no owner, so the test deletes it. It is still assigned at that moment, and
  // the viewport has to drop its pointer by itself.
  delete Background;
  EXPECT_EQ(V->Background(), nullptr);
  Image = Frame();
  // With the component gone, the blue Background node of the main scene takes over again.
  EXPECT_EQ(PixelAt(*Image, 1, 1), (std::array<int, 3>{0, 0, 255}));

  auto* Fog = new TTavrelFog(nullptr);
  V->SetFog(Fog);
  EXPECT_EQ(V->Fog(), Fog);
  Frame();
  delete Fog;
  EXPECT_EQ(V->Fog(), nullptr);
  // Renders once more with the fog gone, to run the path where a stale pointer would be used.
  Frame();
}

// The fixed-function pipeline draws the same frame: the sky behind, the box at the centre, and a
// box off the axis where the camera matrix puts it.
TEST_F(ViewportRender, FixedFunctionPipelineDrawsBackgroundAndWorld) {
  // Requested before Open, because the capabilities are settled when the context is made. The
  // assertion after Open confirms that the request took effect.
  TGLFeatures::SetRequestCapabilities(rcForceFixedFunction);
  Open();
  ASSERT_TRUE(GLFeatures()->EnableFixedFunction);
  TTavrelScene* Scene = AddScene(std::string("#X3D V4.0 utf8\nPROFILE Interchange\nBackground { skyColor 0 0 1 }\n") +
                                 (RedBox + std::string(RedBox).find("Shape")));
  V->Items()->SetMainScene(Scene);
  // From x = 3 the box lies between -4 and -2 in camera space, so the centre ray passes it and
  // meets the sky. Were the camera matrix ignored, the box would stay at the centre.
  V->Camera()->SetWorldView({3, 0, 10}, {0, 0, -1}, {0, 1, 0});
  std::unique_ptr<TRGBImage> Image = Frame();
  EXPECT_EQ(PixelAt(*Image, 1, 1), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(PixelAt(*Image, 32, 32), (std::array<int, 3>{0, 0, 255}));
  V->Camera()->SetWorldView({0, 0, 10}, {0, 0, -1}, {0, 1, 0});
  Image = Frame();
  EXPECT_EQ(PixelAt(*Image, 32, 32), (std::array<int, 3>{255, 0, 0}));
}

TEST_F(ViewportRender, ShadowVolumesDarkenTheFloorUnderTheBox) {
  Open();
  TTavrelScene* Scene = AddScene(R"(#X3D V4.0 utf8
PROFILE Interchange
DirectionalLight { direction 0 -1 0 shadowVolumes TRUE shadowVolumesMain TRUE }
Transform { translation 0 -2 0 children Shape { appearance Appearance { material Material { diffuseColor 1 1 1 } }
  geometry Box { size 20 0.2 20 } } }
Transform { translation 0 1 0 children Shape { appearance Appearance { material Material { diffuseColor 1 1 1 } }
  geometry Box { size 2 0.2 2 } } }
)");
  V->Items()->SetMainScene(Scene);
  // The headlight would also light the shadowed floor and blur the difference that is measured.
  V->Items()->SetUseHeadlight(hlOff);
  V->Camera()->SetWorldView({0, 6, 10}, TVector3(0, -6, -10).Normalize(), {0, 1, 0});
  TVector4 Light;
  Frame();
  if (!V->MainLightForShadows(Light)) GTEST_SKIP() << "no main light for shadows";
  // A floor point straight under the box (seen past its front edge), in the shadow.
  const TVector2 Under = V->PositionFromWorld({0, -1.9f, 0.8f});
  // At x = 4 the point is outside the slab's range of -1 to 1, so the vertical light reaches it.
  const TVector2 Open = V->PositionFromWorld({4, -1.9f, 0.8f});
  std::unique_ptr<TRGBImage> Shadowed = Frame();
  // Nothing else changes between the two images, so a difference in brightness comes from the
  // shadow volumes.
  V->SetShadowVolumes(false);
  std::unique_ptr<TRGBImage> Lit = Frame();
  // One channel is enough, because the materials are white and the result is grey.
  const auto At = [](const TRGBImage& I, const TVector2& P) { return PixelAt(I, uint32_t(P.X), uint32_t(P.Y))[0]; };
  // The shadow must take away more than 20 of 255 levels, which keeps rounding noise from passing
  // as a shadow.
  EXPECT_LT(At(*Shadowed, Under) + 20, At(*Lit, Under));
  EXPECT_NEAR(At(*Shadowed, Open), At(*Lit, Open), 2);
}

TEST_F(ViewportRender, BillboardTurnsItsParentWhileTheWorldIsRendered) {
  Open();
  // The billboard's parent sits inside a moved transform: the camera reaches it in that space.
  auto* Outer = new TTavrelTransform(V->Items());
  // Seen from inside Outer, the camera at (0, 0, 10) is at (-10, 0, 10). Normalized, this gives
  // the expected (-0.707, 0, 0.707). If the offset were ignored, the direction would be (0, 0, 1).
  Outer->SetTranslation({10, 0, 0});
  V->Items()->Add(Outer);
  auto* Parent = MakeScene(V->Items(), RedBox);
  Outer->Add(Parent);
  auto* Billboard = new TTavrelBillboard(V->Items());
  // With this off the billboard turns toward the position of the camera and not against its view
  // direction.
  Billboard->SetMatchCameraDirection(false);
  Parent->AddBehavior(Billboard);
  V->Camera()->SetWorldView({0, 0, 10}, {1, 0, -1}, {0, 1, 0});
  Frame();
  const TVector3 D = Parent->Direction();
  EXPECT_NEAR(D.X, -std::sqrt(0.5f), 1e-4) << D.ToString();
  EXPECT_NEAR(D.Y, 0, 1e-4) << D.ToString();
  EXPECT_NEAR(D.Z, std::sqrt(0.5f), 1e-4) << D.ToString();
}

}  // namespace
}  // namespace tavrel
