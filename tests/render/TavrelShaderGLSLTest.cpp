// Real GLSL: the programs assembled for every feature alone and for seeded combinations link in
// Mesa (compatibility and core profile) and their parts pass glslangValidator; a shape without
// normals never names the normal attribute; programs that cannot be made fail with their
// reason.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "TestWatchdog.h"
#include "render/RenderShaderFeatures.h"
#include "render/RenderTestUtils.h"
#include "render/TavrelRendererInternalShader.h"
#include "render/TavrelX3DShaderProgram.h"

namespace tavrel {
namespace {

using testing::TShapeFeatures;

std::string AllParts(const TShader& S) {
  std::string R;
  // Indexed by the shader type's value, so the order of the names must follow that of TShaderType.
  static const char* const Names[] = {"vertex", "geometry", "fragment"};
  for (TShaderType T : {stVertex, stGeometry, stFragment})
    for (int32_t I = 0; I < S.Source[T].Count(); ++I)
      R += "----- " + std::string(Names[T]) + " part " + std::to_string(I) + "\n" + S.Source[T][I].Text() + "\n";
  return R;
}

// Shader serves every shape a test links, so Links must clean up after each one: the tone mapping
// and clip planes of one shape would otherwise leak into the next.
class ShaderGLSL : public testing::HeadlessGLTest {
 protected:
  // Links the shader of F; with Glslang, its parts go through glslangValidator too. False (with
  // the failure reported) when something refused it.
  bool Links(const TShapeFeatures& F, bool Glslang) {
    // Tone mapping is set outside the shader object, and has to be in place before the features
    // are applied and the code is assembled.
    SetToneMapping(F.Tone);
    testing::ApplyFeatures(Shader, F, *Nodes);
    TX3DShaderProgram Program;
    bool Ok = true;
    // An exception is turned into a reported failure, so the loops in the tests go on to the next
    // shape and the resets below still run.
    try {
      Shader.LinkProgram(Program, "features");
    } catch (const std::exception& E) {
      ADD_FAILURE() << F.Describe() << "\n" << E.what();
      Ok = false;
    }
    SetToneMapping(tmNone);
    // Undoes planes 0 to ClipPlanes - 1, also after a failed link.
    for (int32_t I = 0; I < F.ClipPlanes; ++I) Shader.DisableClipPlane(I);
    // Where glslangValidator is not installed, the driver's verdict alone decides.
    if (Ok && Glslang && testing::GlslangAvailable()) {
      const testing::TGlslangResult R = testing::GlslangCheck(Shader.Source);
      if (!R.Ok) {
        ADD_FAILURE() << F.Describe() << "\nglslangValidator:\n" << R.Output << "\n" << AllParts(Shader);
        Ok = false;
      }
    }
    return Ok;
  }

  void SetUp() override {
    HeadlessGLTest::SetUp();
    // Without a context Nodes stays null, and Links, which dereferences it, must not run.
    if (!Context) return;
    Nodes = std::make_unique<testing::TFeatureNodes>();
    ASSERT_TRUE(Nodes->Root);
  }
  void TearDown() override {
    // Released before the base class tears down, in the reverse order of SetUp.
    Nodes.reset();
    HeadlessGLTest::TearDown();
  }

  // The combinations of the seeded test: compatibility and core profile use the same seeds.
  void SeededCombinations(bool Compatibility) {
    tavrel::testing::AllowTestSeconds(300);  // (some twenty seconds under the sanitizers)
    int32_t Failures = 0;
    // Seeds are fixed numbers, so a reported shape can be made again. Five failures end the run,
    // so that one general break does not print up to 200 shader dumps.
    for (uint32_t Seed = 1; Seed <= 200 && Failures < 5; ++Seed)
      if (!Links(TShapeFeatures::Random(Seed, Compatibility), Compatibility)) ++Failures;
  }

  std::unique_ptr<testing::TFeatureNodes> Nodes;
  TShader Shader;
};

class ShaderGLSLCore : public ShaderGLSL {
 protected:
  // Set in the constructor because SetUp, which makes the context, runs after it; a later change
  // would come too late.
  ShaderGLSLCore() { Profile = cpCore; }
};

std::vector<TShapeFeatures> EachFeatureAlone(bool Compatibility) {
  std::vector<TShapeFeatures> R;
  // Each change gives two shapes, one with Phong and one with Gouraud shading. Change runs after
  // Phong is set and may override it, as the shadow map and bump entries do.
  auto Add = [&R](auto Change) {
    for (bool Phong : {true, false}) {
      TShapeFeatures F;
      F.Phong = Phong;
      Change(F);
      // Tested after Change, which is what sets the model. Physical lighting has no Gouraud form,
      // so such an entry gives one shape instead of two.
      if (F.Model == lmPhysical && !F.Phong) continue;
      R.push_back(F);
    }
  };
  // The plain shape with nothing changed; if it fails, the failures after it say little about
  // their own feature.
  Add([](TShapeFeatures&) {});
  Add([](TShapeFeatures& F) { F.Lit = false; });
  Add([](TShapeFeatures& F) { F.Model = lmUnlit, F.Lit = false; });
  Add([](TShapeFeatures& F) { F.Model = lmPhysical, F.Point = 1; });
  Add([](TShapeFeatures& F) { F.Directional = 1, F.Specular = true; });
  Add([](TShapeFeatures& F) { F.Point = 3; });
  Add([](TShapeFeatures& F) { F.Spot = 2; });
  Add([](TShapeFeatures& F) { F.Spot1 = true; });
  Add([](TShapeFeatures& F) { F.Environment = true; });
  // TextureModes holds one entry for each texture, so both lists are set together here and below.
  for (TTextureType T : {tt2D, ttCubeMap, tt3D, ttShader})
    Add([T](TShapeFeatures& F) { F.Textures = {T}, F.TextureModes = {""}; });
  for (int32_t G = 0; G < 4; ++G) Add([G](TShapeFeatures& F) { F.Textures = {tt2D}, F.TextureModes = {""}, F.TexGen = G; });
  Add([](TShapeFeatures& F) { F.Textures = {tt2D, tt2D}, F.TextureModes = {"", "ADD"}, F.TexGenPlane = true; });
  Add([](TShapeFeatures& F) { F.TextureTransform = true, F.Textures = {tt2D}, F.TextureModes = {""}; });
  for (int32_t Fog = 0; Fog < 4; ++Fog) Add([Fog](TShapeFeatures& F) { F.Fog = Fog; });
  // gl_ClipVertex does not exist in the core profile, so that algorithm is tried with
  // compatibility only.
  for (TClipPlaneAlgorithm C : {cpClipDistance, cpDiscard, cpClipVertex})
    if (C != cpClipVertex || Compatibility) Add([C](TShapeFeatures& F) { F.ClipPlanes = 2, F.Clip = C; });
  Add([](TShapeFeatures& F) { F.AlphaTest = true; });
  Add([](TShapeFeatures& F) { F.Skin = 1; });
  Add([](TShapeFeatures& F) { F.Skin = 2; });
  // A spot and a directional light are there for each of the five settings, 0 to 4.
  for (int32_t S = 0; S < 5; ++S)
    Add([S](TShapeFeatures& F) {
      F.ShadowMap = S, F.Spot = 1, F.Directional = 1;
      F.Phong = true;
    });
  for (TBumpMapping B : {bmBasic, bmParallax, bmSteepParallax, bmSteepParallaxShadowing})
    Add([B](TShapeFeatures& F) {
      F.Bump = B, F.HeightMapInAlpha = true, F.Point = 1, F.Phong = true;
    });
  Add([](TShapeFeatures& F) { F.PassThrough = true, F.Textures = {tt2D}, F.TextureModes = {""}, F.Fog = 0; });
  Add([](TShapeFeatures& F) { F.Composed = true, F.Fog = 0, F.Textures = {tt2D}, F.TextureModes = {""}; });
  Add([](TShapeFeatures& F) { F.Effect = true; });
  Add([](TShapeFeatures& F) { F.ColorPerVertex = ctRgb, F.ColorMode = cmModulate; });
  Add([](TShapeFeatures& F) { F.ColorPerVertex = ctRgbAlpha; });
  Add([](TShapeFeatures& F) { F.Gamma = true, F.Textures = {tt2D}, F.TextureModes = {""}; });
  for (int32_t T = 1; T < 4; ++T) Add([T](TShapeFeatures& F) { F.Tone = static_cast<TToneMapping>(T); });
  // SurfaceTextures is a bit mask: 63 sets bits 0 to 5, while the entry below sets just the bit of
  // stMetallicRoughness.
  Add([](TShapeFeatures& F) { F.SurfaceTextures = 63, F.Phong = true; });
  Add([](TShapeFeatures& F) { F.SurfaceTextures = 1 << stMetallicRoughness, F.Model = lmPhysical, F.Phong = true; });
  Add([](TShapeFeatures& F) { F.MainTextureCoordinateId = 1, F.Textures = {tt2D, tt2D}, F.TextureModes = {"", ""}; });
  return R;
}

TEST_F(ShaderGLSL, EachFeatureAloneLinks) {
  for (const TShapeFeatures& F : EachFeatureAlone(true)) Links(F, true);
}

TEST_F(ShaderGLSL, SeededCombinationsLink) { SeededCombinations(true); }

TEST_F(ShaderGLSLCore, EachFeatureAloneLinks) {
  for (const TShapeFeatures& F : EachFeatureAlone(false)) Links(F, false);
}

TEST_F(ShaderGLSLCore, SeededCombinationsLink) { SeededCombinations(false); }

// Without normals the normal attribute does not even reach the compiler.
TEST_F(ShaderGLSL, WithoutNormalsNoPartNamesTheNormal) {
  if (!testing::GlslangAvailable()) GTEST_SKIP() << "glslangValidator is not installed";
  // The word boundaries keep longer names that begin with tavrel_Normal from matching.
  const std::regex Normal("\\btavrel_Normal\\b");
  for (const bool Phong : {true, false}) {
    TShapeFeatures F;
    F.Phong = Phong;
    F.Model = lmUnlit;
    F.Lit = false;
    F.Textures = {tt2D};
    F.TextureModes = {""};
    F.Fog = 0;
    ASSERT_TRUE(Links(F, false));
    EXPECT_FALSE(Shader.NeedsNormals());
    // The search runs on preprocessed text, where branches that are not taken are gone; the raw
    // source may still name the attribute inside one.
    const testing::TGlslangResult Pre = testing::GlslangCheck(Shader.Source, true, {stVertex});
    ASSERT_TRUE(Pre.Ok) << Pre.Output;
    EXPECT_FALSE(std::regex_search(Pre.Output, Normal)) << Pre.Output;
    // A lit shape has it.
    F.Model = lmPhong;
    F.Lit = true;
    ASSERT_TRUE(Links(F, false));
    // The counterpart guards the search itself: if the attribute were renamed or the output empty,
    // the check above would pass for nothing, but this one would fail.
    EXPECT_TRUE(std::regex_search(testing::GlslangCheck(Shader.Source, true, {stVertex}).Output, Normal));
  }
}

TEST_F(ShaderGLSL, PhysicalGouraudFailsNamingItsReason) {
  TShapeFeatures F;
  F.Phong = false;
  F.Model = lmPhysical;
  // Applied directly, since Links would catch the exception and report it as a failure, and here
  // it is the expected result.
  testing::ApplyFeatures(Shader, F, *Nodes);
  TX3DShaderProgram Program;
  try {
    Shader.LinkProgram(Program, "physical");
    ADD_FAILURE() << "linked";
  } catch (const EGLSLError& E) {
    EXPECT_NE(std::string(E.what()).find("The physical (metallic-roughness) lighting model has no Gouraud shading"),
              std::string::npos)
        << E.what();
  }
}

TEST_F(ShaderGLSL, FallbackProgramLinks) {
  TX3DShaderProgram Program;
  // No features are applied first: the fallback must link without depending on any shape.
  Shader.LinkFallbackProgram(Program);
  EXPECT_EQ(Program.Name, "TShader:Fallback");
  EXPECT_EQ(Program.UniformMissing, umIgnore);
  // GL gives -1 for an attribute the program does not use, and without vertex positions the
  // fallback could draw nothing.
  EXPECT_NE(Program.AttributeVertex.Location, -1);
}

}  // namespace
}  // namespace tavrel
