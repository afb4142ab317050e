// Textures in shaders: the MultiTexture mode, source and function parsed into a texture
// environment, the GLSL statements it gives, and the texture code a shader collects.
#include <gtest/gtest.h>

#include <string>

#include "glbase/GLBaseTestUtils.h"
#include "render/TavrelRendererInternalShader.h"

namespace tavrel {
namespace {

using testing::TWarningCollector;

// Gives the GLSL statements for one texture: the three strings are parsed into an environment,
// which is then turned into text. Color is the constant colour, written into the code where the
// source is FACTOR.
std::string EnvCode(const std::string& Mode, const std::string& Source = "", const std::string& Function = "",
                    const TVector4& Color = {1, 1, 1, 1}, bool First = true) {
  TTextureEnv Env;
  Env.Init(0);
  Env.Parse(Mode, Source, Function);
  if (First) {  // as the first texture of a shape: the default colour is the previous result
    // Only 0, which the source DIFFUSE parses to, is replaced; 3 reads fragment_color. So DIFFUSE
    // gives fragment_color here, while FACTOR, which parses to 2, stays as it is. RGB and alpha
    // are adjusted separately because their sources may differ.
    if (Env.Source.RGB == 0) Env.Source.RGB = 3;
    if (Env.Source.Alpha == 0) Env.Source.Alpha = 3;
  }
  return TTextureShader::EnvironmentCode(Env, Color);
}

TEST(TextureEnvironment, ModesGiveTheirStatements) {
  struct TCase {
    const char* Mode;
    const char* Source;
    const char* Function;
    const char* Code;
  };
  // One mode word serves both channels; with a comma or slash the first word is for RGB and the
  // second for alpha. So ADD,MODULATE4X adds the colours and scales only alpha by 4. The word
  // dotproduct3 alone takes alpha straight from the texture, and lower case is accepted. A
  // function such as COMPLEMENT is a last statement on the RGB result. The texts are compared
  // exactly, line ends included.
  const TCase Cases[] = {
      {"", "", "", "fragment_color *= texture_color;\r\n"},
      {"MODULATE,REPLACE", "", "",
       "fragment_color.rgb *= texture_color.rgb;\r\nfragment_color.a = texture_color.a;\r\n"},
      {"MODULATE/REPLACE", "", "",
       "fragment_color.rgb *= texture_color.rgb;\r\nfragment_color.a = texture_color.a;\r\n"},
      {"dotproduct3", "", "",
       "fragment_color.rgb = vec3(dot(2 * (texture_color.rgb - vec3(0.5)), 2 * (fragment_color.rgb - "
       "vec3(0.5))));\r\nfragment_color.a = texture_color.a;\r\n"},
      {"MODULATE2X", "", "", "fragment_color *= texture_color;\r\nfragment_color *= 2;\r\n"},
      {"ADD,MODULATE4X", "", "",
       "fragment_color.rgb += texture_color.rgb;\r\nfragment_color.a *= texture_color.a;\r\nfragment_color.a *= "
       "4;\r\n"},
      {"SELECTARG2", "FACTOR", "", "fragment_color = vec4(1.00, 0.50, 0.00, 1.00);\r\n"},
      {"SUBTRACT", "DIFFUSE", "COMPLEMENT",
       "fragment_color = texture_color - fragment_color;\r\nfragment_color.rgb = vec3(1.0) - "
       "fragment_color.rgb;\r\n"},
      {"ADDSIGNED", "", "ALPHAREPLICATE",
       "fragment_color = texture_color + fragment_color - vec4(0.5);\r\nfragment_color.rgb = "
       "vec3(fragment_color.a);\r\n"},
      {"BLENDTEXTUREALPHA", "", "", "fragment_color = mix(fragment_color, texture_color, texture_color.a);\r\n"},
      {"OFF", "", "", ""},
  };
  // The constant colour (1, 0.5, 0, 1) shows only in the row with the source FACTOR.
  for (const TCase& C : Cases)
    EXPECT_EQ(EnvCode(C.Mode, C.Source, C.Function, TVector4{1, 0.5f, 0, 1}), C.Code) << C.Mode << " " << C.Source;
}

TEST(TextureEnvironment, FactorNeedsTheConstantColour) {
  TTextureEnv Env;
  Env.Init(0);
  Env.Parse("MODULATE", "FACTOR", "");
  EXPECT_TRUE(Env.NeedsConstantColor);
  EXPECT_EQ(Env.Source.RGB, 2);
  EXPECT_EQ(TTextureShader::EnvironmentCode(Env, {1, 0.5f, 0, 1}),
            "fragment_color = texture_color * vec4(1.00, 0.50, 0.00, 1.00);\r\n");
  // A texture after the first keeps the default colour as its source.
  EXPECT_EQ(EnvCode("MODULATE", "", "", {1, 1, 1, 1}, false), "fragment_color *= texture_color;\r\n");
  // Here the source 0 is not replaced, so DIFFUSE becomes a fixed light grey instead of the
  // previous result.
  EXPECT_EQ(EnvCode("MODULATE", "DIFFUSE", "", {1, 1, 1, 1}, false),
            "fragment_color = texture_color * vec4(0.8, 0.8, 0.8, 1.0);\r\n");
}

TEST(TextureEnvironment, WhatIsNotUnderstoodWarnsAndFallsBack) {
  struct TCase {
    const char* Mode;
    const char* Source;
    const char* Function;
    const char* Warning;
  };
  // The warning quotes the word as written and names the channels it was meant for: a single word
  // is for both, a word in a pair for its own half. The mode dotproduct3 works for RGB, as the
  // statements above show, but is refused for alpha alone.
  const TCase Cases[] = {
      {"foo", "", "", "Not supported multi-texturing mode \"foo\" for channels \"both RGB and Alpha\""},
      {"foo,MODULATE", "", "", "Not supported multi-texturing mode \"foo\" for channels \"RGB\""},
      {"MODULATE,dotproduct3", "", "", "Not supported multi-texturing mode \"dotproduct3\" for channels \"Alpha\""},
      {"MODULATE", "emissive", "", "Not supported multi-texturing source \"emissive\""},
      {"MODULATE", "", "twice", "Invalid multi-texturing function \"twice\""},
  };
  for (const TCase& C : Cases) {
    // A new collector for each case keeps the warnings of the cases apart.
    TWarningCollector W;
    // Position 0 means that the code still starts with a statement on fragment_color, so a bad
    // word never leaves the texture without code.
    EXPECT_EQ(EnvCode(C.Mode, C.Source, C.Function).find("fragment_color"), 0u) << C.Mode;
    ASSERT_EQ(W.Items.size(), 1u) << C.Mode;
    EXPECT_EQ(W.Items[0].Category, "VRML/X3D");
    EXPECT_EQ(W.Items[0].Message, C.Warning);
  }
  // A combine value the shaders do not know multiplies, with one warning per program run.
  TTextureEnv Env;
  Env.Init(9);
  TWarningCollector W;
  EXPECT_EQ(TTextureShader::EnvironmentCode(Env, {1, 1, 1, 1}), "fragment_color *= texture_color;\r\n");
  TTextureShader::EnvironmentCode(Env, {1, 1, 1, 1});
  // At most 1 rather than exactly 1: the warning comes once per program run, so it may have been
  // given before this collector existed.
  EXPECT_LE(W.CountContaining("Not supported in GLSL pipeline: combine value 9"), 1);
}

TEST(TextureEnvironment, HashTellsEnvironmentsApart) {
  TTextureEnv A, B;
  A.Init(0);
  B.Init(0);
  EXPECT_EQ(A.Hash(), B.Hash());
  // (c + 1) * prime summed: all defaults.
  EXPECT_EQ(A.Hash(), 1693 + 1697 + 2 * 1699 + 2 * 1709 + 3 * 1721 + 3 * 1723 + 101 * 1733 + 101 * 1741 + 1747 +
                          1753 + 1759 + 1777 + 1783 + 1787);
  // The scale of 2 is what this mode adds to a plain multiplication, so the hash has to take it
  // in; otherwise two environments with different code would look the same.
  B.Parse("MODULATE2X", "", "");
  EXPECT_NE(A.Hash(), B.Hash());
}

// The texture code of a shader: coordinates passed on, the read and its sampler, a texture
// matrix, and the coordinates a material texture needs.
TEST(TextureShaders, CodeOfATexturedShape) {
  TShader S;
  S.Initialize(true);
  // The matrix is asked for before texture 1 itself is enabled; the expected vertex code still
  // applies it to the coordinates of that texture.
  S.EnableTextureTransform(1, TMatrix4::Identity());
  TTextureEnv Env;
  Env.Init(0);
  S.EnableTexture(0, tt2D, nullptr, Env);
  S.EnableTexture(1, ttCubeMap, nullptr, Env);
  S.EnableTexGen(1, 2);
  // The 3 is the coordinate set: no texture enabled above uses it, so the varying tavrel_TexCoord3
  // checked below exists only because this call asks for it.
  S.EnableSurfaceTexture(stEmissive, tt2D, 2, 3, "tavrel_emissive_texture");
  // Assembling only builds text, so this test needs no GL context.
  S.AssembleSource();
  const std::string& V = S.Source[stVertex][0].Text();
  const std::string& F = S.Source[stFragment][0].Text();
  for (const char* Text : {"attribute vec4 tavrel_MultiTexCoord0;", "varying vec4 tavrel_TexCoord1;",
                           "tavrel_TexCoord1 = tavrel_TextureMatrix1 * tavrel_TexCoord1;",
                           "tavrel_TexCoord1.xyz = -reflect(-vec3(tavrel_vertex_eye), tavrel_normal_eye);",
                           "uniform mat4 tavrel_TextureMatrix1;", "varying vec4 tavrel_TexCoord3;"})
    EXPECT_NE(V.find(Text), std::string::npos) << Text;
  for (const char* Text : {"uniform sampler2D tavrel_texture_0;", "uniform samplerCube tavrel_texture_1;",
                           "texture_color = textureCube(tavrel_texture_1, tavrel_TexCoord1.xyz);",
                           "/* PLUG: texture_color (texture_color, tavrel_texture_0, tavrel_TexCoord0) */",
                           "fragment_color *= texture_color;\r\n", "vec4 texture_color;"})
    EXPECT_NE(F.find(Text), std::string::npos) << Text;
  // The texture code stands inside main_texture_apply, before its plug comment.
  EXPECT_LT(F.find("void main_texture_apply("), F.find("texture_color = textureCube("));
  EXPECT_LT(F.find("texture_color = textureCube("), F.find("/* PLUG: main_texture_apply"));
  // The material texture's function multiplies the emissive colour.
  bool Emissive = false;
  // Part 0 is the main code already searched above; the function of the material texture stands in
  // a part of its own, so the search starts at 1.
  for (int32_t I = 1; I < S.Source[stFragment].Count(); ++I)
    if (S.Source[stFragment][I].Text().find("emissive *= tavrel_texture_color_to_linear(texture2DProj(tavrel_emissive_texture, "
                                     "tavrel_TexCoord3).rgb);") != std::string::npos)
      Emissive = true;
  EXPECT_TRUE(Emissive);
}

}  // namespace
}  // namespace tavrel
