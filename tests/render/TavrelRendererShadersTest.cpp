// Around the shape renderer: the programs of screen effects (with the screen-effect library),
// bump mapping only for the geometry that computes tangents, a material texture without a free
// unit, and a rendered texture drawn by its update.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <string>

#include "glbase/GLBaseTestUtils.h"
#include "render/RendererTestUtils.h"
#include "render/TavrelRenderer.h"

namespace tavrel {
namespace {

using testing::QuadGeometry;
using testing::TWarningCollector;

// These tests check the state the renderer leaves behind more than the picture: linked programs,
// the shader's enabled features and uniforms, the kept resources and the texels of a texture.
// Resources follow a fixed order, Prepare with the renderer's options and then Get by node, while
// the shape tests call Draw and then read Renderer->Shader. That shader object describes the
// latest draw, so each scene read this way holds a single shape.
const std::string ShadersHeader = "#X3D V4.0 utf8\nPROFILE Interchange\n";

class RendererShaders : public testing::RendererTest {};

TEST_F(RendererShaders, ScreenEffectProgramsLinkWithTheLibraryAndDisabledOnesOnceEnabled) {
  // The first effect calls screenf_ and screen_ functions it does not declare, so it can link only
  // if the library's source is added to its own.
  auto& Scene = Load(ShadersHeader + R"(DEF E ScreenEffect { needsDepth TRUE shaders ComposedShader { language "GLSL"
  parts ShaderPart { type "FRAGMENT" url "void main(void)
{
  gl_FragColor = screenf_get_original_color() * screenf_get_original_depth() + screen_get_color(screen_position());
}" } } }
DEF OFF ScreenEffect { enabled FALSE shaders ComposedShader { parts ShaderPart { type "FRAGMENT" url "void main(void)
{ gl_FragColor = vec4(1.0); }" } } })");
  // Collects from before the first Prepare to the end of the test, so the check for no warnings
  // covers every link below, and a failed first link can print its message.
  TWarningCollector W;
  TScreenEffectResources::Prepare(Options.get(), Scene.Named<TX3DNode>("E"));
  TScreenEffectResource* E = TScreenEffectResources::Get(Scene.Named<TX3DNode>("E"));
  ASSERT_NE(E, nullptr);
  ASSERT_NE(E->ShaderProgram, nullptr) << (W.Items.empty() ? "" : W.Items[0].Message);
  EXPECT_EQ(E->ShaderProgram->UniformMissing, umIgnore);
  // OpenGL returns -1 for a uniform that is not active in the linked program, so a location here
  // shows that the depth read really reaches the output.
  EXPECT_NE(glGetUniformLocation(E->ShaderProgram->ProgramId(), "screen_depth"), -1);

  auto* Off = Scene.Named<TScreenEffectNode>("OFF");
  TScreenEffectResources::Prepare(Options.get(), Off);
  ASSERT_NE(TScreenEffectResources::Get(Off), nullptr);
  // A disabled effect still gets a resource, just without a program. Callers must therefore check
  // ShaderProgram as well as the resource.
  EXPECT_EQ(TScreenEffectResources::Get(Off)->ShaderProgram, nullptr);
  // Enabled, told or not: the next preparation links it.
  Off->FdEnabled->SetValue(true);
  TScreenEffectResources::Prepare(Options.get(), Off);
  EXPECT_NE(TScreenEffectResources::Get(Off)->ShaderProgram, nullptr);
  // Unchanged, the resource stays.
  TScreenEffectResource* Kept = TScreenEffectResources::Get(Off);
  TScreenEffectResources::Prepare(Options.get(), Off);
  EXPECT_EQ(TScreenEffectResources::Get(Off), Kept);
  // After the resource is freed, Kept must not be used again; the next Prepare has to link a
  // program anew although the node itself did not change.
  Off->FreeRendererResource();
  TScreenEffectResources::Prepare(Options.get(), Off);
  EXPECT_NE(TScreenEffectResources::Get(Off)->ShaderProgram, nullptr);
  EXPECT_TRUE(W.Items.empty());

  // The root node is not a screen effect, and the constructor refuses it with an exception.
  EXPECT_THROW(TScreenEffectResource(Scene.RootNode()), EInternalError);
}

TEST_F(RendererShaders, BumpMappingOnlyWhereTheGeneratorMakesTangents) {
  const std::string Appearance =
      "appearance Appearance { material Material { } normalMap PixelTexture { image 1 1 3 0x8080FF } }";
  // Both cases share one appearance with a normal map, so the geometry alone decides the outcome.
  // The faces must stay first: the tangent check after the loop reads Scenes[0].
  const struct {
    const char* Name;
    std::string Geometry;
    TBumpMapping Expected;
  } Cases[] = {
      {"faces", QuadGeometry(), bmBasic},
      {"lines", "IndexedLineSet { coord Coordinate { point [ 0 0 0, 1 0 0 ] } coordIndex [ 0 1 ] }", bmNone},
  };
  for (const auto& C : Cases) {
    auto& Scene = Load(ShadersHeader + "Shape { " + Appearance + " geometry " + C.Geometry + " }");
    Draw(Scene);
    EXPECT_EQ(Renderer->Shader.BumpMapping, C.Expected) << C.Name;
    // The shape keeps its own record of the choice, which must agree with the shader's.
    EXPECT_EQ(Scene.RendererShapes().at(0)->BumpMappingUsed, C.Expected != bmNone) << C.Name;
  }
  // The faces' arrays got their tangents.
  EXPECT_TRUE(Scenes[0]->RendererShapes().at(0)->Cache->Arrays->HasTangent());
}

TEST_F(RendererShaders, OcclusionTextureWithoutAFreeUnitGetsNoStrengthUniform) {
  auto& Scene = Load(ShadersHeader + "Shape { appearance Appearance { material Material { occlusionStrength 0.5 "
                     "occlusionTexture PixelTexture { image 1 1 3 0xFFFFFF } } } geometry " + QuadGeometry() + " }");
  // The same shape is drawn first with units to spare and then with none, so the second pass also
  // shows that nothing enabled by the first one is carried over.
  for (const int32_t Units : {16, 0}) {
    // The limit belongs to the shared feature record, so it is put back straight after the draw;
    // otherwise later draws would also see 0 units.
    const int32_t Saved = GLFeatures()->MaxTextureUnitsShaders;
    GLFeatures()->MaxTextureUnitsShaders = Units;
    Draw(Scene);
    GLFeatures()->MaxTextureUnitsShaders = Saved;
    bool Strength = false;
    for (int32_t I = 0; I < Renderer->Shader.DynamicUniformsCount(); ++I)
      Strength = Strength || Renderer->Shader.DynamicUniforms(I).Name == "tavrel_MaterialOcclusionStrength";
    EXPECT_EQ(Strength, Units > 0) << Units;
    // The texture and its strength must go together: a strength uniform left without its texture
    // would have nothing to scale.
    EXPECT_EQ(Renderer->Shader.SurfaceTextures[stOcclusion].Enabled, Units > 0) << Units;
  }
}

TEST_F(RendererShaders, RenderedTextureUpdateDrawsIntoItsTexture) {
  auto& Scene = Load(ShadersHeader + "Shape { appearance Appearance { texture DEF R RenderedTexture { dimensions "
                     "[ 16 16 ] } } geometry " + QuadGeometry() + " }");
  auto* Node = Scene.Named<TRenderedTextureNode>("R");
  TTextureResources::Prepare(Options.get(), Node);
  auto* R = dynamic_cast<TRenderedTextureResource*>(TTextureResources::Get(Node));
  ASSERT_NE(R, nullptr);
  // Taken before the update, which switches to the texture's 16 x 16 viewport and must switch back
  // afterwards.
  const TRectangle Viewport = RenderContext()->Viewport();
  int Calls = 0;
  auto Render = [&](TRenderingCamera* Camera) {
    ++Calls;
    EXPECT_EQ(Camera->Target, rfOffScreen);
    EXPECT_EQ(RenderContext()->Viewport().Width, 16u);
    // The callback draws no shape and just clears to green, so green texels can come only from
    // this call having the texture as its target.
    RenderContext()->Clear(TClearBuffers{cbColor}, TTavrelColor{0, 1, 0, 1});
  };
  R->Update(TRenderedTextureResource::TRenderFunction::FromCallable(&Calls, Render), 0.1f, 100, false,
            TViewVectors(), nullptr, Scene.RendererShapes().at(0));
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(RenderContext()->Viewport().Width, Viewport.Width);
  std::vector<uint8_t> Texels(16 * 16 * 3);
  glBindTexture(GL_TEXTURE_2D, R->GLName());
  // Rows are packed without padding, 16 * 3 = 48 bytes each, which matches the size of Texels.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, Texels.data());
  EXPECT_EQ((std::array<int, 3>{Texels[0], Texels[1], Texels[2]}), (std::array<int, 3>{0, 255, 0}));
}

}  // namespace
}  // namespace tavrel
