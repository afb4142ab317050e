// The steady frame of the shape renderer: a frame of unchanged shapes links nothing, sets no
// vertex arrays and sends no uniform whose value did not change; a change between two frames
// shows in the second one exactly as a fresh draw of the changed scene shows it; a source
// assembled for the same features again is the first one's, and only for the same features.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "glbase/GLCallRecorder.h"
#include "render/GLShapesTestUtils.h"
#include "render/RenderTestUtils.h"
#include "render/RendererTestUtils.h"
#include "render/TavrelRendererInternalShader.h"
#include "x3d/nodes/X3DNodesModule.h"

namespace tavrel {
namespace {

using testing::QuadGeometry;

const std::string SteadyHeader = "#X3D V4.0 utf8\nPROFILE Interchange\n";

class SteadyFrame : public testing::RendererTest {};

int SteadyUniformCalls(const testing::TGLCallRecorder& R) {
  int N = 0;
  for (const char* Name : {"glUniform1f", "glUniform1i", "glUniform2fv", "glUniform3fv", "glUniform4fv",
                           "glUniformMatrix3fv", "glUniformMatrix4fv"})
    N += R.Count(Name);
  return N;
}

TEST_F(SteadyFrame, UnchangedShapesLinkNothingSetNoArraysAndSendNoUniform) {
  if (!Context) GTEST_SKIP() << "no headless OpenGL";
  auto& Scene = Load(SteadyHeader + R"(DirectionalLight { direction 0 0 -1 }
PointLight { location 0 1 2 }
Shape { appearance Appearance { material Material { diffuseColor 1 0.5 0 }
  texture PixelTexture { image 2 2 3 0xFF0000 0x00FF00 0x0000FF 0xFFFFFF } }
  geometry )" + QuadGeometry() + R"( }
Transform { translation 0.5 0.5 0.5 children
  Shape { appearance Appearance { material Material { } } geometry Box { size 0.5 0.5 0.5 } } })");
  for (int I = 0; I < 2; ++I) Draw(Scene);
  const auto Before = Read();
  testing::TGLCallRecorder R;
  Draw(Scene);
  EXPECT_EQ(R.Count("glLinkProgram"), 0);
  EXPECT_EQ(R.Count("glVertexAttribPointer"), 0);
  EXPECT_EQ(R.Count("glEnableVertexAttribArray"), 0);
  EXPECT_EQ(R.Count("glDisableVertexAttribArray"), 0);
  EXPECT_EQ(SteadyUniformCalls(R), 0);
  EXPECT_EQ(R.Count("glDrawElements") + R.Count("glDrawArrays"), 2);
  // What the kept vertex arrays draw is what their first setup drew.
  EXPECT_TRUE(testing::ImagesMatchAsReference(*Before, *Read()));
  // A moved camera sends the shapes' new modelview matrices, and only those (with the lights'
  // eye-space positions).
  R.Clear();
  Camera->Camera.FromViewVectors({0.1f, 0, 3}, {0, 0, -1}, {0, 1, 0}, Camera->Projection);
  Draw(Scene);
  EXPECT_GE(R.Count("glUniformMatrix4fv"), 2);
  EXPECT_EQ(R.Count("glVertexAttribPointer"), 0);
}

// Shapes whose shaders differ only in the values of their uniforms (material colours, placement)
// draw with one linked program; another feature (a texture) gets its own.
TEST_F(SteadyFrame, ShapesDifferingOnlyInUniformsShareOneProgram) {
  if (!Context) GTEST_SKIP() << "no headless OpenGL";
  auto& Scene = Load(SteadyHeader + R"(DirectionalLight { direction 0 0 -1 }
Shape { appearance Appearance { material Material { diffuseColor 1 0 0 shininess 0.1 } } geometry Box { size 0.5 0.5 0.5 } }
Transform { translation 0.5 0.5 0 children
  Shape { appearance Appearance { material Material { diffuseColor 0 0 1 shininess 0.9 } } geometry Box { size 0.5 0.5 0.5 } } }
Transform { translation -0.5 0.5 0 children
  Shape { appearance Appearance { material Material { }
    texture PixelTexture { image 1 1 3 0xFF0000 } } geometry Box { size 0.5 0.5 0.5 } } })");
  Draw(Scene);
  Draw(Scene);
  const std::vector<TX3DRendererShape*> Shapes = Scene.RendererShapes();
  ASSERT_EQ(Shapes.size(), 3u);
  const int Pass = Renderer->RenderingPass();
  ASSERT_NE(Shapes[0]->ProgramCache[Pass], nullptr);
  ASSERT_NE(Shapes[0]->ProgramCache[Pass]->ShaderProgram, nullptr);
  EXPECT_EQ(Shapes[0]->ProgramCache[Pass], Shapes[1]->ProgramCache[Pass]);
  EXPECT_NE(Shapes[0]->ProgramCache[Pass], Shapes[2]->ProgramCache[Pass]);
}

// One change made between two frames: the second frame equals a fresh draw of the scene
// written with the changed value, and differs from the first frame.
struct TSteadyFrameChange {
  const char* Name;
  std::string Before, After;
  std::function<void(testing::TGLShapesTestScene&)> Change;
};

const std::string SteadySquare = "-1 -1 0, 1 -1 0, 1 1 0, -1 1 0";
const std::string SteadyHalfSquare = "-1 -1 0, 0 -1 0, 0 1 0, -1 1 0";
const std::string SteadyWhite = "1 1 1 0xFFFFFF";
const std::string SteadyRed = "1 1 3 0xFF0000";

std::string SteadyLitQuad(const std::string& Material, const std::string& Light, const std::string& Texture,
                    const std::string& Points, const std::string& Fog = "visibilityRange 0") {
  return SteadyHeader + "DEF L DirectionalLight { direction 0 0 -1 " + Light + " }\nDEF F Fog { color 0 0 1 " + Fog +
         " }\nShape { appearance DEF A Appearance { material DEF M Material { " + Material + " } texture DEF T " +
         "PixelTexture { image " + Texture + " } } geometry IndexedFaceSet { coord DEF C Coordinate { point [ " + Points +
         " ] } coordIndex [ 0 1 2 3 -1 ] texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] } } }\n" +
         // A texture drawn by nothing, to be given to the shape.
         "Switch { whichChoice -1 children Shape { appearance Appearance { texture DEF T2 PixelTexture { image " + SteadyRed +
         " } } geometry Box { } } }";
}


class FrameChanges : public testing::RendererTest, public ::testing::WithParamInterface<bool> {
 protected:
  FrameChanges() { FixedFunction = GetParam(); }
  void TearDown() override {
    GLScenes.clear();
    testing::RendererTest::TearDown();
  }
  // A scene whose shapes follow its changes, as the rendered scene's do.
  testing::TGLShapesTestScene& LoadChanging(const std::string& Text) {
    GLScenes.push_back(testing::LoadGLShapesScene(Text));
    GLScenes.back()->SetProcessEvents(true);
    return *GLScenes.back();
  }
  // Draws Scene with its fog (when the fog is on).
  std::unique_ptr<TRGBImage> DrawFogged(testing::TGLShapesTestScene& Scene) {
    std::vector<TX3DRendererShape*> Shapes;
    auto* Fog = Scene.Named<TFogNode>("F");
    for (TGLShape* S : Scene.GLShapes()) {
      S->Fog = Fog->FdVisibilityRange->Value() != 0 ? Fog->FogFunctionality() : nullptr;
      testing::PrepareShapeTextures(S, Options.get());
      Shapes.push_back(S);
    }
    RenderContext()->Clear(TClearBuffers{cbColor, cbDepth}, TTavrelColor{0, 0, 0, 1});
    testing::RenderShapes(*Renderer, Shapes, *Options, Camera->Camera, nullptr);
    return Read();
  }
  std::vector<std::unique_ptr<testing::TGLShapesTestScene>> GLScenes;
};

INSTANTIATE_TEST_SUITE_P(Pipelines, FrameChanges, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& I) { return I.param ? "FixedFunction" : "Shaders"; });

TEST_P(FrameChanges, ShowInTheNextFrameAsInAFreshDraw) {
  if (!Context) GTEST_SKIP() << "no headless OpenGL";
  const std::vector<TSteadyFrameChange> Cases = {
      {"material colour", SteadyLitQuad("diffuseColor 1 1 1", "", SteadyWhite, SteadySquare),
       SteadyLitQuad("diffuseColor 0 1 0", "", SteadyWhite, SteadySquare),
       [](testing::TGLShapesTestScene& S) { S.Named<TMaterialNode>("M")->FdDiffuseColor->Send(TVector3{0, 1, 0}); }},
      {"light intensity", SteadyLitQuad("", "intensity 1", SteadyWhite, SteadySquare), SteadyLitQuad("", "intensity 0.25", SteadyWhite, SteadySquare),
       [](testing::TGLShapesTestScene& S) { S.Named<TDirectionalLightNode>("L")->FdIntensity->Send(0.25f); }},
      {"texture", SteadyLitQuad("", "", SteadyWhite, SteadySquare), SteadyLitQuad("", "", SteadyRed, SteadySquare),
       [](testing::TGLShapesTestScene& S) { S.Named<TAppearanceNode>("A")->FdTexture->Send(S.Named<TX3DNode>("T2")); }},
      {"fog", SteadyLitQuad("", "", SteadyWhite, SteadySquare, "visibilityRange 0"), SteadyLitQuad("", "", SteadyWhite, SteadySquare, "visibilityRange 4"),
       [](testing::TGLShapesTestScene& S) { S.Named<TFogNode>("F")->FdVisibilityRange->Send(4.0f); }},
      {"geometry", SteadyLitQuad("", "", SteadyWhite, SteadySquare), SteadyLitQuad("", "", SteadyWhite, SteadyHalfSquare),
       [](testing::TGLShapesTestScene& S) {
         S.Named<TCoordinateNode>("C")->FdPoint->Send(TVector3List{{-1, -1, 0}, {0, -1, 0}, {0, 1, 0}, {-1, 1, 0}});
       }},
  };
  for (const TSteadyFrameChange& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto& Scene = LoadChanging(C.Before);
    DrawFogged(Scene);
    const auto First = DrawFogged(Scene);
    C.Change(Scene);
    const auto Second = DrawFogged(Scene);
    const auto Fresh = DrawFogged(LoadChanging(C.After));
    EXPECT_TRUE(testing::ImagesMatchAsReference(*Second, *Fresh));
    EXPECT_FALSE(testing::ImagesMatchAsReference(*First, *Second));
    GLScenes.clear();
  }
}

// ---------------------------------------------------------------------------------------------
// Assembled sources

// The texts of every part, in order.
std::vector<std::string> AssembledTexts(TShader& S) {
  S.AssembleSource();
  std::vector<std::string> R;
  for (TShaderType T : {stVertex, stGeometry, stFragment})
    for (int32_t I = 0; I < S.Source[T].Count(); ++I) R.push_back(S.Source[T][I].Text());
  return R;
}

void SteadyFogAndTexture(TShader& S, bool Phong) {
  TTextureEnv Env;
  Env.Init(0);
  S.Initialize(Phong);
  S.EnableTexture(0, tt2D, nullptr, Env);
  S.EnableFog(ftLinear, fcDepth, {0.5f, 0.5f, 0.5f}, 20);
}

TEST(AssembledSources, TheSameFeaturesGiveTheFirstTextAndOnlyThey) {
  RegisterX3DNodes();
  TShader First, Again, Gouraud, Plugged, Toned;
  SteadyFogAndTexture(First, true);
  const std::vector<std::string> Text = AssembledTexts(First);
  SteadyFogAndTexture(Again, true);
  EXPECT_EQ(AssembledTexts(Again), Text);
  SteadyFogAndTexture(Gouraud, false);
  EXPECT_NE(AssembledTexts(Gouraud), Text);
  // A plug from outside the features is not in the hash: its text is assembled.
  SteadyFogAndTexture(Plugged, true);
  Plugged.Plug(stFragment, "void PLUG_fragment_modify(inout vec4 fragment_color) { fragment_color.r = 0.25; }");
  const std::vector<std::string> PluggedText = AssembledTexts(Plugged);
  ASSERT_NE(PluggedText, Text);
  bool Found = false;
  for (const std::string& P : PluggedText) Found = Found || P.find("fragment_color.r = 0.25") != std::string::npos;
  EXPECT_TRUE(Found);
  // Neither is the tone mapping.
  SetToneMapping(tmACES);
  SteadyFogAndTexture(Toned, true);
  const std::vector<std::string> TonedText = AssembledTexts(Toned);
  SetToneMapping(tmNone);
  EXPECT_NE(TonedText, Text);
  // A text reused is still the part's to change.
  TShader Changed;
  SteadyFogAndTexture(Changed, true);
  Changed.AssembleSource();
  TShaderPart& Part = Changed.Source[stFragment][0];
  const size_t Size = Part.Size();
  Part.Insert(0, "// first\r\n");
  EXPECT_EQ(Part.Size(), Size + 10);
  EXPECT_EQ(Part.Text().substr(0, 10), "// first\r\n");
  EXPECT_EQ(Part.Text().substr(10), Text[Text.size() - Changed.Source[stFragment].Count()]);
}

}  // namespace
}  // namespace tavrel
