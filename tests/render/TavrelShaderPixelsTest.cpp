// What the assembled programs draw: a harness sets the attributes and the standard uniforms of a
// quad, the shader sets the rest; the pixels are read back and compared with reviewed pictures.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>

#include "render/RenderShaderFeatures.h"
#include "render/RenderTestUtils.h"
#include "render/TavrelRendererInternalShader.h"
#include "render/TavrelX3DShaderProgram.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/generated/X3DNodesLighting.h"

namespace tavrel {
namespace {

using testing::PixelAt;
using TRGB = std::array<int, 3>;

class ShaderPixels : public testing::HeadlessGLTest {
 protected:
  ShaderPixels() { Width = Height = 32; }
  void SetUp() override {
    HeadlessGLTest::SetUp();
    // Without a context nothing that needs GL is built; Harness stays null, which the reset in
    // TearDown accepts.
    if (!Context) return;
    RegisterX3DNodes();
    Harness = std::make_unique<testing::TQuadHarness>(32);
  }
  void TearDown() override {
    // The harness has to go before the base class tears GL down, while its GL objects can still be
    // released.
    Harness.reset();
    HeadlessGLTest::TearDown();
  }
  // Every material uniform: black, opaque.
  static void BlackMaterial(TX3DShaderProgram& P) {
    // Uniforms of a linked program start at zero, which would leave alpha at 0, so opaque black
    // has to be set explicitly.
    for (const TGLSLUniform* U : {&P.UniformMaterialDiffuseAlpha, &P.UniformMaterialBaseAlpha,
                                  &P.UniformMaterialEmissiveAlpha, &P.UniformUnlitColor})
      U->SetVector4({0, 0, 0, 1});
    for (const TGLSLUniform* U : {&P.UniformMaterialEmissive, &P.UniformMaterialAmbient, &P.UniformMaterialSpecular,
                                  &P.UniformGlobalAmbient})
      U->SetVector3({0, 0, 0});
    P.UniformMaterialShininess.SetSingle(1);
  }
  // The picture of one program after Setup set its uniforms.
  template <class F>
  std::unique_ptr<TRGBImage> Draw(TX3DShaderProgram& Program, F Setup, float Depth = -1) {
    Harness->Clear({0, 0, 0, 1});
    // OpenGL writes uniforms to the program in use, so it is enabled first. Setup follows
    // BlackMaterial so that its values replace the black ones, and what Shader collected, such as
    // lights and fog, is sent before the quad is drawn.
    Program.Enable();
    BlackMaterial(Program);
    Setup(Program);
    Shader.SetDynamicUniforms(Program, nullptr);
    Harness->Draw(Program, Depth);
    return Harness->Read();
  }

  TShader Shader;
  std::unique_ptr<testing::TQuadHarness> Harness;
};

TEST_F(ShaderPixels, UnlitRed) {
  Shader.Initialize(true);
  Shader.LightingModel = lmUnlit;
  TX3DShaderProgram P;
  Shader.LinkProgram(P, "unlit");
  const auto Image = Draw(P, [](TX3DShaderProgram& P) { P.UniformMaterialEmissiveAlpha.SetVector4({1, 0, 0, 1}); });
  EXPECT_EQ(PixelAt(*Image, 16, 16), (TRGB{255, 0, 0}));
  testing::ExpectMatchesReference(*Image, "unlit-red");
}

TEST_F(ShaderPixels, DiffuseQuadFacingADirectionalLightAndTilted) {
  TDirectionalLightNode Sun;
  // The light shines along -Z straight at the quad, so the cosine is 1 and the white diffuse
  // colour arrives in full as 255.
  Sun.FdDirection->SetValue({0, 0, -1});
  TLightInstance Light = testing::TFeatureNodes::Instance(&Sun);
  Shader.Initialize(true);
  Shader.EnableLighting();
  Shader.EnableLight(0, Light);
  TX3DShaderProgram P;
  Shader.LinkProgram(P, "phong");
  auto White = [](TX3DShaderProgram& P) { P.UniformMaterialDiffuseAlpha.SetVector4({1, 1, 1, 1}); };
  const auto Facing = Draw(P, White);
  EXPECT_EQ(PixelAt(*Facing, 16, 16), (TRGB{255, 255, 255}));
  testing::ExpectMatchesReference(*Facing, "phong-facing-light");

  const float Angle = static_cast<float>(M_PI) / 3;
  // The normal keeps unit length and leans 60 degrees from the light, so the cosine is 0.5 and the
  // pixel 0.5 * 255 = 127.5, which may round either way; hence the tolerance of 1. Program and
  // light stay the same.
  Harness->Normal = {0, std::sin(Angle), std::cos(Angle)};
  const auto Tilted = Draw(P, White);
  for (int K = 0; K < 3; ++K) EXPECT_NEAR(PixelAt(*Tilted, 16, 16)[K], 128, 1);
  testing::ExpectMatchesReference(*Tilted, "phong-tilted-60");
}

TEST_F(ShaderPixels, LinearFogHalfWay) {
  Shader.Initialize(true);
  Shader.LightingModel = lmUnlit;
  // The quad is drawn at depth -5 with a fog range of 10, so the factor is (10 - 5) / 10 = 0.5 and
  // red and blue each give 127.5. Neither colour has green, so that channel is exactly 0.
  Shader.EnableFog(ftLinear, fcDepth, {0, 0, 1}, 10);
  TX3DShaderProgram P;
  Shader.LinkProgram(P, "fog");
  const auto Image =
      Draw(P, [](TX3DShaderProgram& P) { P.UniformMaterialEmissiveAlpha.SetVector4({1, 0, 0, 1}); }, -5);
  const TRGB C = PixelAt(*Image, 16, 16);
  EXPECT_NEAR(C[0], 128, 1);
  EXPECT_EQ(C[1], 0);
  EXPECT_NEAR(C[2], 128, 1);
  testing::ExpectMatchesReference(*Image, "fog-linear-half");
}

TEST_F(ShaderPixels, SpotLightAddsNothingOutsideItsCone) {
  TSpotLightNode Spot;
  Spot.FdLocation->SetValue({0, 0, 1});
  // The light stands at z = 1 and shines toward +Z, while the quad at depth -1 lies behind it.
  // Ambient intensity and ambient material are both 1, so an ambient share let through outside the
  // cone would show.
  Spot.FdDirection->SetValue({0, 0, 1});
  Spot.FdAmbientIntensity->SetValue(1);
  Spot.FdRadius->SetValue(-1);
  Shader.Initialize(true);
  Shader.EnableLighting();
  Shader.EnableLight(0, testing::TFeatureNodes::Instance(&Spot));
  TX3DShaderProgram P;
  Shader.LinkProgram(P, "spot");
  const auto Image = Draw(P, [](TX3DShaderProgram& P) {
    P.UniformMaterialDiffuseAlpha.SetVector4({1, 1, 1, 1});
    P.UniformMaterialAmbient.SetVector3({1, 1, 1});
  });
  EXPECT_EQ(PixelAt(*Image, 16, 16), (TRGB{0, 0, 0}));
  testing::ExpectMatchesReference(*Image, "spot-outside-cone");
}

TEST_F(ShaderPixels, FallbackIsMagenta) {
  TX3DShaderProgram P;
  Shader.LinkFallbackProgram(P);
  // Setup sets nothing, so the material stays black and the magenta has to come from the fallback
  // program itself.
  const auto Image = Draw(P, [](TX3DShaderProgram&) {});
  EXPECT_EQ(PixelAt(*Image, 16, 16), (TRGB{255, 0, 255}));
  testing::ExpectMatchesReference(*Image, "fallback");
}

}  // namespace
}  // namespace tavrel
