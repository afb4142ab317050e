// The viewport's screen-space ambient occlusion and reflections: their place before the main
// scene's effects, no programs without shaders, and what they do to rendered pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "glbase/GLBaseTestUtils.h"
#include "glbase/TavrelGLUtils.h"
#include "render/RenderTestUtils.h"
#include "render/TavrelRenderModule.h"
#include "viewport/AmbientOcclusionTestUtils.h"
#include "viewport/ViewportTestUtils.h"

namespace tavrel {
namespace {

using testing::MakeScene;
using testing::PixelAt;
using testing::TScreenEffectsHarness;
using testing::TPlainOcclusionEffect;
using testing::TTestViewport;

// A grey wall filling the view, and a white box in front of its middle.
const char* const WallAndBox = R"(#X3D V4.0 utf8
PROFILE Interchange
Shape { appearance Appearance { material UnlitMaterial { emissiveColor 0.5 0.5 0.5 } } geometry Box { size 40 40 0.1 } }
Transform { translation 0 0 2 children Shape { appearance Appearance { material UnlitMaterial { emissiveColor 1 1 1 } }
  geometry Box { size 2 2 2 } } }
)";

// A viewport whose one effect of its own is Plain, while set.
class TPlainOcclusionViewport : public TTestViewport {
 public:
  using TTestViewport::TTestViewport;
  TGLSLProgram* Plain = nullptr;

 protected:
  TGLSLProgram* InternalExtraGetScreenEffects(int32_t Index) override {
    return Plain ? Plain : TTestViewport::InternalExtraGetScreenEffects(Index);
  }
  int32_t InternalExtraScreenEffectsCount() override {
    return Plain ? 1 : TTestViewport::InternalExtraScreenEffectsCount();
  }
  bool InternalExtraScreenEffectsNeedDepth() override {
    return Plain ? true : TTestViewport::InternalExtraScreenEffectsNeedDepth();
  }
};

class ViewportEffects : public testing::ViewportHarnessTest<TPlainOcclusionViewport> {
 protected:
  void Open(int32_t Width = 64, int32_t Height = 64, uint32_t MultiSampling = 1) {
    MakeHarness(Width, Height, MultiSampling);
    MakeViewport();
    V->Camera()->SetProjectionNear(1);
    V->Camera()->SetProjectionFar(1000);
  }
  TTavrelScene* AddMainScene(const std::string& Text) {
    TTavrelScene* Scene = AddScene(Text);
    V->Items()->SetMainScene(Scene);
    return Scene;
  }
  void ExpectOcclusionOfPlainForm(uint32_t MultiSampling);
};

std::string ScreenEffectNode(const char* Name, float Red) {
  return std::string("DEF ") + Name +
         " ScreenEffect { shaders ComposedShader { language \"GLSL\" parts ShaderPart { type \"FRAGMENT\" url \"void "
         "main(void)\n{ gl_FragColor = screenf_get_original_color() + vec4(" +
         std::to_string(Red) + ", 0.0, 0.0, 0.0); }\" } } }\n";
}

TEST_F(ViewportEffects, BothEffectsComeBeforeTheMainScenesInOrder) {
  Open();
  TTavrelScene* Scene = AddMainScene(std::string("#X3D V4.0 utf8\nPROFILE Interchange\n") + ScreenEffectNode("A", 0.1f) +
                                     ScreenEffectNode("B", 0.2f));
  Frame();
  ASSERT_EQ(Scene->ScreenEffectsCount(), 2);
  EXPECT_EQ(V->ScreenEffectsCount(), 2);
  V->SetScreenSpaceAmbientOcclusion(true);
  V->SetScreenSpaceReflections(true);
  ASSERT_EQ(V->ScreenEffectsCount(), 4);
  ASSERT_NE(V->SSAOEffect(), nullptr);
  ASSERT_NE(V->SSREffect(), nullptr);
  EXPECT_EQ(V->ScreenEffects(0), V->SSAOEffect());
  EXPECT_EQ(V->ScreenEffects(1), V->SSREffect());
  EXPECT_EQ(V->ScreenEffects(2), Scene->ScreenEffects(0));
  EXPECT_EQ(V->ScreenEffects(3), Scene->ScreenEffects(1));
  EXPECT_TRUE(V->ScreenEffectsNeedDepth());
  Frame();
  EXPECT_TRUE(V->RenderScreenEffects());

  // Only reflections: they come first.
  V->SetScreenSpaceAmbientOcclusion(false);
  EXPECT_EQ(V->ScreenEffectsCount(), 3);
  EXPECT_EQ(V->ScreenEffects(0), V->SSREffect());
}

TEST_F(ViewportEffects, WithoutShadersTheCountStays) {
  TGLFeatures::SetRequestCapabilities(rcForceFixedFunction);
  Open();
  ASSERT_FALSE(GLFeatures()->Shaders);
  V->SetScreenSpaceAmbientOcclusion(true);
  V->SetScreenSpaceReflections(true);
  EXPECT_EQ(V->ScreenEffectsCount(), 0);
  EXPECT_EQ(V->SSAOEffect(), nullptr);
  EXPECT_EQ(V->SSREffect(), nullptr);
  EXPECT_FALSE(V->ScreenEffectsNeedDepth());
}

TEST_F(ViewportEffects, AmbientOcclusionKeepsFlatSurfaceAndDarkensCorner) {
  Open();
  AddMainScene(WallAndBox);
  std::unique_ptr<TRGBImage> Plain = Frame();
  V->SetScreenSpaceAmbientOcclusion(true);
  std::unique_ptr<TRGBImage> Occluded = Frame();
  ASSERT_TRUE(V->RenderScreenEffects());
  // The open wall keeps its colour.
  for (int C = 0; C < 3; ++C) EXPECT_NEAR(PixelAt(*Occluded, 3, 3)[C], PixelAt(*Plain, 3, 3)[C], 2);
  // Around the box the wall darkens, never below a fifth of its colour.
  double Darkest = 1;
  for (uint32_t Y = 0; Y < 64; ++Y)
    for (uint32_t X = 0; X < 64; ++X) {
      const int P = PixelAt(*Plain, X, Y)[0], O = PixelAt(*Occluded, X, Y)[0];
      if (P < 100 || P > 150) continue;  // the wall only
      Darkest = std::min(Darkest, double(O) / P);
    }
  EXPECT_LT(Darkest, 0.95);
  EXPECT_GE(Darkest, 0.2 - 0.02);
}

// Boxes at several depths over the empty background, one of them cut by the view's right edge:
// creases, silhouettes against the background, flat faces and samples beyond the edges.
const char* const BoxesAtDepths = R"(#X3D V4.0 utf8
PROFILE Interchange
Transform { translation 0 0 -6 children Shape { appearance Appearance { material UnlitMaterial { emissiveColor 0.5 0.5 0.5 } }
  geometry Box { size 8 5 0.1 } } }
Transform { translation -1.5 0.5 -3 rotation 0 1 0 0.6 children Shape { appearance Appearance { material UnlitMaterial { emissiveColor 0.9 0.6 0.3 } }
  geometry Box { size 2 2 2 } } }
Transform { translation 1.2 -0.8 0 rotation 1 1 0 0.5 children Shape { appearance Appearance { material UnlitMaterial { emissiveColor 0.3 0.8 0.4 } }
  geometry Box { size 1.2 1.2 1.2 } } }
Transform { translation 4.3 1 -1 children Shape { appearance Appearance { material UnlitMaterial { emissiveColor 0.4 0.5 0.9 } }
  geometry Box { size 1.5 3 1.5 } } }
)";

// The ambient occlusion gives every pixel the plain form's value, at a size that is not square,
// with the colour and depth captured with MultiSampling samples.
void ViewportEffects::ExpectOcclusionOfPlainForm(uint32_t MultiSampling) {
  Open(200, 120, MultiSampling);
  if (GLFeatures()->CurrentMultiSampling != MultiSampling)
    GTEST_SKIP() << "The headless context gave no " << MultiSampling << "-sample buffer";
  AddMainScene(BoxesAtDepths);
  std::unique_ptr<TRGBImage> Unoccluded = Frame();
  V->SetScreenSpaceAmbientOcclusion(true);
  std::unique_ptr<TRGBImage> Occluded = Frame();
  ASSERT_TRUE(V->RenderScreenEffects());
  V->SetScreenSpaceAmbientOcclusion(false);
  TPlainOcclusionEffect Plain;
  Plain.Link();
  V->Plain = &Plain;
  std::unique_ptr<TRGBImage> Expected = Frame();
  ASSERT_TRUE(V->RenderScreenEffects());
  V->Plain = nullptr;
  int32_t Differing = 0, Darkened = 0;
  for (uint32_t Y = 0; Y < 120; ++Y)
    for (uint32_t X = 0; X < 200; ++X) {
      Differing += PixelAt(*Occluded, X, Y) != PixelAt(*Expected, X, Y);
      Darkened += PixelAt(*Occluded, X, Y) != PixelAt(*Unoccluded, X, Y);
    }
  EXPECT_EQ(Differing, 0);
  // The fixture has occlusion to get right: a few thousand of its 24,000 pixels.
  EXPECT_GT(Darkened, 1000);
}

TEST_F(ViewportEffects, AmbientOcclusionEqualsItsPlainForm) { ExpectOcclusionOfPlainForm(1); }

// In a child process whose leak check leaves out what Mesa keeps of a multisampled context.
TEST_F(ViewportEffects, AmbientOcclusionEqualsItsPlainFormWithFourSamples) {
  if (!testing::InMultisampleChild()) return testing::RunInMultisampleChild();
  ExpectOcclusionOfPlainForm(4);
}

TEST_F(ViewportEffects, ReflectionsKeepTheBackground) {
  Open();
  AddMainScene(R"(#X3D V4.0 utf8
PROFILE Interchange
Shape { appearance Appearance { material UnlitMaterial { emissiveColor 0 1 0 } } geometry Box { size 2 2 2 } }
)");
  std::unique_ptr<TRGBImage> Plain = Frame();
  V->SetScreenSpaceReflections(true);
  std::unique_ptr<TRGBImage> Reflected = Frame();
  ASSERT_TRUE(V->RenderScreenEffects());
  for (const auto& [X, Y] : {std::pair<uint32_t, uint32_t>{1, 1}, {62, 62}, {1, 62}})
    EXPECT_EQ(PixelAt(*Reflected, X, Y), PixelAt(*Plain, X, Y));
  for (int C = 0; C < 3; ++C) EXPECT_NEAR(PixelAt(*Reflected, 32, 32)[C], PixelAt(*Plain, 32, 32)[C], 40);
}

}  // namespace
}  // namespace tavrel
