// Texture resources: MultiTexture children beyond the free units, a rendered texture of a size
// that is not a power of two, a ComposedShader's textures with too few units, an image that does
// not load, and nested MultiTextures.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <string>

#include "glbase/GLBaseTestUtils.h"
#include "render/RenderTestUtils.h"
#include "render/RendererTestUtils.h"
#include "render/TavrelRenderer.h"

namespace tavrel {
namespace {

using testing::QuadGeometry;
using testing::TWarningCollector;

// Checks how textures become GL resources and how they share a limited number of texture units.
// Scenes use one-pixel textures written into the X3D text, and TUnitsLimit lowers the global unit
// count so that running out can be provoked on any driver. Results are read from the renderer's
// shader, from the resource objects, from GL itself and from the collected warnings.
const std::string TexturesHeader = "#X3D V4.0 utf8\nPROFILE Interchange\n";

class TextureResources : public testing::RendererTest {
 protected:
  // Sets the shader pipeline's unit count while it lives.
  struct TUnitsLimit {
    // Changes the features shared by the whole context, so the old value is kept and put back even
    // when an assertion leaves the test early.
    explicit TUnitsLimit(int32_t Units) : Saved(GLFeatures()->MaxTextureUnitsShaders) {
      GLFeatures()->MaxTextureUnitsShaders = Units;
    }
    ~TUnitsLimit() {
      // The features may be gone by the time this runs; then there is nothing to restore.
      if (GLFeatures()) GLFeatures()->MaxTextureUnitsShaders = Saved;
    }
    int32_t Saved;
  };
  // One pixel of three components, with the colour written as a hexadecimal number such as
  // 0xFF0000 for red.
  static std::string Pixel(const char* Color) { return std::string("PixelTexture { image 1 1 3 ") + Color + " }"; }
};

// Five children meet four units: the first four get texture coordinates and the fifth is left out,
// without failing the draw.
TEST_F(TextureResources, MultiTextureBindsOnlyTheFreeUnits) {
  auto& Scene = Load(TexturesHeader + "Shape { appearance Appearance { texture MultiTexture { texture [ " +
                     Pixel("0xFF0000") + Pixel("0x00FF00") + Pixel("0x0000FF") + Pixel("0xFFFF00") +
                     Pixel("0x00FFFF") + " ] } } geometry " + QuadGeometry() + " }");
  TUnitsLimit Limit(4);
  Draw(Scene);
  EXPECT_EQ(Renderer->TexCoordsNeeded, 4);
  EXPECT_EQ(Renderer->Shader.TextureCoordinateShadersCount(), 4);
}

TEST_F(TextureResources, NestedMultiTextureWarnsAtPreparationAndAtEveryEnable) {
  auto& Scene = Load(TexturesHeader + "Shape { appearance Appearance { texture MultiTexture { texture [ " +
                     Pixel("0xFF0000") + " MultiTexture { texture " + Pixel("0x00FF00") + " } ] } } geometry " +
                     QuadGeometry() + " }");
  TWarningCollector W;
  Draw(Scene);
  Draw(Scene);
  // One warning from the preparation in the first frame and one from each of the two draws: 1 + 2
  // = 3.
  EXPECT_EQ(W.CountContaining("Child of MultiTexture node cannot be another MultiTexture node"), 3);
  // Only the plain child takes part; the nested one contributes no texture coordinates.
  EXPECT_EQ(Renderer->Shader.TextureCoordinateShadersCount(), 1);
}

TEST_F(TextureResources, RenderedTextureOfAnyOtherSizeIsCorrectedToAPowerOfTwo) {
  auto& Scene = Load(TexturesHeader + "Shape { appearance Appearance { texture DEF R RenderedTexture { dimensions "
                     "[ 100 100 ] } } geometry " + QuadGeometry() + " }");
  TWarningCollector W;
  TTextureResources::Prepare(Options.get(), Scene.Named<TX3DNode>("R"));
  // The cast gives null both for a missing resource and for one of another kind, so one assertion
  // covers the two.
  auto* R = dynamic_cast<TRenderedTextureResource*>(TTextureResources::Get(Scene.Named<TX3DNode>("R")));
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->Width, 128u);
  EXPECT_EQ(R->Height, 128u);
  EXPECT_EQ(W.CountContaining("Rendered texture size 100 x 100 is incorrect (texture size must be a power of two, "
                              "> 0 and <= GL_MAX_TEXTURE_SIZE = " +
                              std::to_string(GLFeatures()->MaxTextureSize) + "), corrected to 128 x 128"),
            1);
  GLint Width = 0;
  // The size query reads whatever texture is bound, so this one has to be bound first. Asking GL
  // shows that the storage was really made 128 wide, beyond the Width field saying so.
  glBindTexture(GL_TEXTURE_2D, R->GLName());
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &Width);
  EXPECT_EQ(Width, 128);
  ASSERT_NE(R->RenderToTexture, nullptr);
  EXPECT_NE(R->RenderToTexture->Framebuffer(), 0u);
}

TEST_F(TextureResources, ComposedShaderTexturesBeyondTheFreeUnitsGetZeroAndAWarningEach) {
  auto& Scene = Load(TexturesHeader + R"(Shape { appearance DEF A Appearance { shaders ComposedShader {
  language "GLSL"
  initializeOnly MFNode pictures [ )" + Pixel("0xFF0000") + Pixel("0x00FF00") + Pixel("0x0000FF") + R"( ]
  parts [
    ShaderPart { type "VERTEX" url "attribute vec4 tavrel_Vertex;
void main(void) { gl_Position = tavrel_Vertex; }" }
    ShaderPart { type "FRAGMENT" url "uniform sampler2D pictures[3];
void main(void) { gl_FragColor = texture2D(pictures[0], vec2(0.5)) + texture2D(pictures[1], vec2(0.5))
  + texture2D(pictures[2], vec2(0.5)); }" } ] } }
  geometry )" + QuadGeometry() + " }");
  TX3DRendererShape* Shape = Scene.RendererShapes().at(0);
  // The textures need their resources before the uniforms are set, and get them while the unit
  // count is still unrestricted.
  testing::PrepareShapeTextures(Shape, Options.get());
  TShader S;
  S.Initialize(true);
  TX3DNode* Selected = nullptr;
  ASSERT_TRUE(S.EnableCustomShaderCode(Scene.Named<TAppearanceNode>("A")->FdShaders, Selected));
  TX3DGLSLProgram Program;
  S.LinkProgram(Program, "composed");
  TUnitsLimit Limit(4);
  TWarningCollector W;
  // Units 0 to 2 count as taken. With a limit of 4 only unit 3 is free: pictures[0] gets it and
  // Bound rises to 4, while the other two elements get 0 and one warning each.
  uint32_t Bound = 3;
  // Running out of units is not a failure: the result stays true and the program remains usable.
  EXPECT_TRUE(Program.SetupUniforms(Bound));
  EXPECT_EQ(Bound, 4u);
  EXPECT_EQ(W.CountContaining("Not enough free texture units to bind all textures for this GLSL shader"), 2);
  for (int I = 0; I < 3; ++I) {
    // Starts at -1, a value no sampler here may have, so an unanswered query shows up as a
    // mismatch.
    GLint Value = -1;
    glGetUniformiv(Program.ProgramId(),
                   glGetUniformLocation(Program.ProgramId(), ("pictures[" + std::to_string(I) + "]").c_str()), &Value);
    EXPECT_EQ(Value, I == 0 ? 3 : 0) << I;
  }
}

TEST_F(TextureResources, ImageThatDoesNotLoadLeavesTheShapeUntextured) {
  auto& Scene = Load(TexturesHeader + "Shape { appearance Appearance { texture DEF T ImageTexture { url "
                     "\"missing-file.png\" } } geometry " + QuadGeometry() + " }");
  TWarningCollector W;
  Draw(Scene);
  // The number of messages is left open; at least one has to name the file.
  EXPECT_GE(W.CountContaining("missing-file.png"), 1);
  EXPECT_EQ(TTextureResources::Get(Scene.Named<TX3DNode>("T")), nullptr);
  EXPECT_EQ(Renderer->Shader.TextureCoordinateShadersCount(), 0);
  // Drawn untextured: the quad is there, white.
  const auto Image = Read();
  EXPECT_EQ(testing::PixelAt(*Image, 16, 16), (std::array<int, 3>{255, 255, 255}));
}

}  // namespace
}  // namespace tavrel
