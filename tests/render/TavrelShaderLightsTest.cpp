// Lights of a shape: which lights reach it and which numbers they get, the uniforms sent only
// on change, and the fixed-function GL lights.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "glbase/GLBaseTestUtils.h"
#include "glbase/GLCallRecorder.h"
#include "glbase/TavrelGLUtils.h"
#include "render/TavrelRendererInternalLights.h"
#include "render/TavrelRendererInternalShader.h"
#include "render/TavrelX3DShaderProgram.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/generated/X3DNodesLighting.h"

namespace tavrel {
namespace {

// Places the light with a default-constructed transformation. The instance keeps pointing at the
// node: tests below change a node's field after this call and expect the next render to follow, so
// the node must outlive its instance.
TLightInstance InstanceOf(TAbstractLightNode& Node) {
  TLightInstance I;
  Node.CreateLightInstance(I, TTransformation());
  return I;
}

TBox3D UnitBox(void*) { return Box3D({-1, -1, -1}, {1, 1, 1}); }
TBox3D NoBox(void*) { return TBox3D::Empty(); }

struct LightsSelection : ::testing::Test {
  static void SetUpTestSuite() { RegisterX3DNodes(); }
  void SetUp() override {
    Head.FdDirection->SetValue({0, 0, -1});
    // The sphere of radius 2 around x = 10 ends at x = 8 and the box ends at x = 1, so this light
    // misses the shape.
    Far.FdLocation->SetValue({10, 0, 0});
    Far.FdRadius->SetValue(2);
    // From z = 3 the nearest face of the box, at z = 1, is 2 away, within the radius 5, so this
    // light reaches the shape.
    Near.FdLocation->SetValue({0, 0, 3});
    Near.FdRadius->SetValue(5);
    Shader.Initialize(true);
    Shader.ShapeBoundingBox = &UnitBox;
  }
  // The nodes the shader's lights came from, by light number.
  std::vector<TX3DNode*> Chosen() {
    std::vector<TX3DNode*> R;
    for (int32_t I = 0; I < Shader.LightShadersCount(); ++I) {
      // Numbers have to run from 0 without gaps: a light that is passed over must not use one up.
      EXPECT_EQ(Shader.LightShaders(I).Number, I);
      R.push_back(Shader.LightShaders(I).Node);
    }
    return R;
  }
  TDirectionalLightNode Head, Sun;
  TPointLightNode Far, Near;
  TShader Shader;
  TLightsRenderer Renderer;
};

TEST_F(LightsSelection, AtMostMaxLightsPerShapeGlobalLightsFirst) {
  TLightInstancesList Global, Scene;
  Global.Add(InstanceOf(Head));
  Scene.Add(InstanceOf(Sun));
  Scene.Add(InstanceOf(Near));
  // With room for one light, the global list wins although lights of the scene list reach the box
  // too.
  Renderer.SetMaxLightsPerShape(1);
  Renderer.Render(nullptr, &Global, &Scene, Shader);
  EXPECT_EQ(Chosen(), std::vector<TX3DNode*>{&Head});

  Shader.Clear();
  Shader.Initialize(true);
  Shader.ShapeBoundingBox = &UnitBox;
  Renderer.SetMaxLightsPerShape(64);
  Renderer.Render(nullptr, &Global, &Scene, Shader);
  EXPECT_EQ(Chosen(), (std::vector<TX3DNode*>{&Head, &Sun, &Near}));

  // None at all.
  Shader.Clear();
  Renderer.SetMaxLightsPerShape(0);
  Renderer.Render(nullptr, &Global, &Scene, Shader);
  EXPECT_EQ(Shader.LightShadersCount(), 0);
}

TEST_F(LightsSelection, ALightWhoseRadiusMissesTheBoxIsSkipped) {
  TLightInstancesList Scene;
  Scene.Add(InstanceOf(Far));
  Scene.Add(InstanceOf(Sun));
  Scene.Add(InstanceOf(Near));
  // The global list may be null. Far stands first in the scene but takes no number, so Sun gets 0
  // and Near gets 1.
  Renderer.Render(nullptr, nullptr, &Scene, Shader);
  EXPECT_EQ(Chosen(), (std::vector<TX3DNode*>{&Sun, &Near}));

  // An empty box gets no light that has a radius; with the radius ignored, all of them.
  Shader.Clear();
  Shader.ShapeBoundingBox = &NoBox;
  Renderer.Render(nullptr, nullptr, &Scene, Shader);
  EXPECT_EQ(Chosen(), std::vector<TX3DNode*>{&Sun});
  Shader.Clear();
  Shader.ShapeBoundingBox = &NoBox;
  Shader.LightsIgnoreRadius = true;
  Renderer.Render(nullptr, nullptr, &Scene, Shader);
  EXPECT_EQ(Chosen(), (std::vector<TX3DNode*>{&Far, &Sun, &Near}));
}

TEST_F(LightsSelection, ALightSwitchedOffCountsOnlyWhenTheEventTurnsItOn) {
  Sun.FdOn->SetValue(false);
  TLightInstancesList Scene;
  Scene.Add(InstanceOf(Sun));
  Scene.Add(InstanceOf(Head));
  Renderer.Render(nullptr, nullptr, &Scene, Shader);
  EXPECT_EQ(Chosen(), std::vector<TX3DNode*>{&Head});

  struct TEvent {
    std::vector<bool> Globals;
    // Render is passed by reference, so the handler's answer replaces the renderer's own: true
    // brings in the light that is off. Recording IsGlobal also shows that the handler is asked
    // about that light at all.
    void Decide(TShape*, const TLightInstance& Light, bool IsGlobal, bool& Render) {
      Globals.push_back(IsGlobal);
      Render = true;
    }
  } Event;
  // The callback holds the address of the local Event, so this renderer may render only while
  // Event lives.
  Renderer.LightRenderEvent = TLightRenderEvent(&Event, &TEvent::Decide);
  Shader.Clear();
  Renderer.Render(nullptr, nullptr, &Scene, Shader);
  EXPECT_EQ(Chosen(), (std::vector<TX3DNode*>{&Sun, &Head}));
  EXPECT_EQ(Event.Globals, (std::vector<bool>{false, false}));
}

// The symbols of a light, as its code defines them.
TEST_F(LightsSelection, SymbolsOfTheLightKinds) {
  TSpotLightNode Spot;
  Spot.FdAttenuation->SetValue({1, 0.5f, 0});
  Spot.FdAmbientIntensity->SetValue(0.5f);
  // With a negative radius the expected symbols below hold none for a radius. The beam width keeps
  // its default, which still gives LIGHT0_HAS_BEAM_WIDTH.
  Spot.FdRadius->SetValue(-1);
  Shader.EnableLighting();
  Shader.EnableLight(0, InstanceOf(Spot));
  Shader.EnableLight(1, InstanceOf(Sun));
  Shader.AssembleSource();
  std::string Light0, Light1;
  for (int32_t I = 0; I < Shader.Source[stFragment].Count(); ++I) {
    const std::string& P = Shader.Source[stFragment][I].Text();
    if (P.find("tavrel_LightSource0Color") != std::string::npos) Light0 = P;
    if (P.find("tavrel_LightSource1Color") != std::string::npos) Light1 = P;
  }
  // One unbroken string checks the order of the symbols and that no other stands between them, not
  // just their presence.
  EXPECT_NE(Light0.find("#define LIGHT0_TYPE_POSITIONAL\r\n#define LIGHT0_TYPE_SPOT\r\n#define LIGHT0_HAS_BEAM_WIDTH\r\n"
                        "#define LIGHT0_HAS_ATTENUATION\r\n#define LIGHT0_HAS_AMBIENT\r\n#define LIGHT0_TYPE_PUNCTUAL\r\n"),
            std::string::npos)
      << Light0;
  EXPECT_NE(Light1.find("#define LIGHT1_TYPE_PUNCTUAL\r\n"), std::string::npos) << Light1;
  // An empty Light1 would pass this check too; the check above, which needs a symbol in it, rules
  // that out.
  EXPECT_EQ(Light1.find("#define LIGHT1_TYPE_POSITIONAL"), std::string::npos);
  EXPECT_EQ(Light1.find("<Light>"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Uniforms

class LightUniforms : public testing::HeadlessGLTest {};

TEST_F(LightUniforms, AFirstFrameSendsOnlyWhatIsNotZero) {
  RegisterX3DNodes();
  TDirectionalLightNode Sun;
  Sun.FdDirection->SetValue({0, 0, -1});
  TPointLightNode Lamp;
  Lamp.FdRadius->SetValue(-1);
  // A linked program starts with its uniforms at zero, so a position of zero is already there and
  // needs no call.
  Lamp.FdLocation->SetValue({0, 0, 0});
  TShader S;
  S.Initialize(true);
  S.EnableLighting();
  S.EnableLight(0, InstanceOf(Sun));
  S.EnableLight(1, InstanceOf(Lamp));
  TX3DShaderProgram Program;
  S.LinkProgram(Program, "lights");
  testing::TGLCallRecorder R;
  S.SetDynamicUniforms(Program, nullptr);
  // The sun's direction and colour, the lamp's colour; its position at the origin stays zero.
  EXPECT_EQ(R.Count("glUniform3fv"), 3);
  EXPECT_EQ(R.Count("glUniform1f"), 0);
  R.Clear();
  S.SetDynamicUniforms(Program, nullptr);
  EXPECT_EQ(R.Count("glUniform3fv"), 0);
  Sun.FdColor->SetValue({1, 0, 0});
  S.SetDynamicUniforms(Program, nullptr);
  // The recorder was not cleared, but its count was 0 until here, so the 1 is the new colour
  // alone; the direction and the lamp's colour are not sent again.
  EXPECT_EQ(R.Count("glUniform3fv"), 1);
  GLfloat Color[3] = {};
  glGetUniformfv(Program.ProgramId(), glGetUniformLocation(Program.ProgramId(), "tavrel_LightSource0Color"), Color);
  EXPECT_EQ(Color[0], 1);
  EXPECT_EQ(Color[1], 0);
}

// ---------------------------------------------------------------------------------------------
// Fixed-function lights

class FixedFunctionLights : public testing::HeadlessGLTest {
 protected:
  void SetUp() override {
    // The request is made before the base class sets up GL, so that it is in force by then.
    TGLFeatures::SetRequestCapabilities(rcForceFixedFunction);
    HeadlessGLTest::SetUp();
    RegisterX3DNodes();
  }
  void TearDown() override {
    HeadlessGLTest::TearDown();
    // The request is static and would otherwise carry over to later tests in the same process.
    TGLFeatures::SetRequestCapabilities(rcAutomatic);
  }
};

TEST_F(FixedFunctionLights, SetUpOnceAndSwitchedOffWhenUnused) {
  ASSERT_TRUE(GLFeatures()->EnableFixedFunction);
  TLightsRenderer Renderer;
  Renderer.SetMaxLightsPerShape(64);
  EXPECT_EQ(Renderer.MaxLightsPerShape(), 8u);

  TSpotLightNode Spot;
  Spot.FdBeamWidth->SetValue(0.5f);
  // The angle is in radians: 1 becomes 180 / pi = 57.2958 degrees, the unit of GL_SPOT_CUTOFF. The
  // beam width 0.5 is expected as exponent 1.
  Spot.FdCutOffAngle->SetValue(1);
  TDirectionalLightNode Sun;
  TLightInstancesList Lights;
  Lights.Add(InstanceOf(Spot));
  Lights.Add(InstanceOf(Sun));
  TShader Shader;
  Shader.ShapeBoundingBox = &UnitBox;
  Renderer.Render(nullptr, nullptr, &Lights, Shader);
  GLfloat Exponent = 0, CutOff = 0;
  glGetLightfv(GL_LIGHT0, GL_SPOT_EXPONENT, &Exponent);
  glGetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, &CutOff);
  EXPECT_FLOAT_EQ(Exponent, 1);
  EXPECT_NEAR(CutOff, 57.2958f, 1e-3f);
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
  EXPECT_EQ(Renderer.LightsChanged, 2);

  // The same lights again: nothing is sent.
  testing::TGLCallRecorder R;
  // Only the shader is cleared. What was sent to GL is remembered by the renderer, so the same
  // renderer has to be used for the calls to be saved.
  Shader.Clear();
  Shader.ShapeBoundingBox = &UnitBox;
  Renderer.Render(nullptr, nullptr, &Lights, Shader);
  EXPECT_EQ(R.Count("glLightfv") + R.Count("glLightf") + R.Count("glEnable") + R.Count("glDisable"), 0);
  EXPECT_EQ(Renderer.LightsKept, 2);

  // One light fewer: the second GL light is switched off.
  Sun.FdOn->SetValue(false);
  Shader.Clear();
  Shader.ShapeBoundingBox = &UnitBox;
  Renderer.Render(nullptr, nullptr, &Lights, Shader);
  // The render before recorded no glDisable, so a single call here belongs to this one. The
  // assertion on the size ends the test before an empty list is indexed.
  const std::vector<testing::TGLCall> Disabled = R.Only("glDisable");
  ASSERT_EQ(Disabled.size(), 1u);
  EXPECT_EQ(Disabled[0].Args, std::vector<double>{GL_LIGHT1});
  EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
}

}  // namespace
}  // namespace tavrel
