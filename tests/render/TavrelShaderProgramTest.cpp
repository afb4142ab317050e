// Programs of ComposedShader nodes: declared fields become uniforms and follow their events
// (the scene redraws), fields without a GLSL type are refused with a warning, node fields become
// texture bindings, and a program that fails tells the node and the caller.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "base/TavrelStreams.h"
#include "render/RenderTestUtils.h"
#include "render/TavrelRendererInternalShader.h"
#include "render/TavrelX3DShaderProgram.h"
#include "scene/TavrelSceneCore.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {
namespace {

using testing::TWarningCollector;

class TRedrawCountingScene : public TTavrelSceneCore {
 public:
  using TTavrelSceneCore::TTavrelSceneCore;
  int32_t VisibleChanges = 0;
  // Counts the call and passes it on, so the scene still does its usual work.
  void VisibleChange(TVisibleChanges Changes) override {
    ++VisibleChanges;
    TTavrelSceneCore::VisibleChange(Changes);
  }
};

// A scene of one shape with a ComposedShader "CS" of the given fragment code, an interpolator
// "SRC" routed to its "strength", and a texture field.
std::unique_ptr<TRedrawCountingScene> ShaderScene(const std::string& FragmentCode) {
  RegisterX3DNodes();
  // The header line has to be the first characters of the text, so the literal starts right after
  // its delimiter. FragmentCode lands inside a quoted url string and therefore must hold no double
  // quotes.
  const std::string Text = R"X3D(#X3D V3.2 utf8
PROFILE Interchange
DEF SRC ScalarInterpolator { key [ 0 1 ] keyValue [ 0.25 0.75 ] }
Shape {
  appearance DEF APP Appearance { shaders DEF CS ComposedShader {
    language "GLSL"
    inputOutput SFFloat strength 0.5
    initializeOnly SFString label "not a uniform"
    initializeOnly SFNode picture ImageTexture { }
    parts [
      ShaderPart { type "VERTEX" url "attribute vec4 tavrel_Vertex;
void main(void)
{
  gl_Position = tavrel_Vertex;
}" }
      ShaderPart { type "FRAGMENT" url ")X3D" + FragmentCode + R"X3D(" }
    ] } }
  geometry Box { }
}
ROUTE SRC.value_changed TO CS.strength
)X3D";
  // The stream reads from Text's own memory, so the scene has to be loaded before Text goes out of
  // scope.
  TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
  auto Scene = std::make_unique<TRedrawCountingScene>(nullptr);
  Scene->LoadFromNode(ReadX3DClassicStream(S, "file:///shader.x3dv"), true);
  return Scene;
}

template <class T>
T* Named(TTavrelSceneCore& Scene, const std::string& Name) {
  // The cast gives null when the node found is of another type than T.
  return dynamic_cast<T*>(Scene.RootNode()->SearchNodeByName(TX3DNode::StaticClassInfo(), Name, false));
}

// Records what an event carries.
struct TBoolEvents {
  std::vector<bool> Values;
  void Receive(TX3DEvent*, TX3DField* Value, const TX3DTime&) {
    // The cast is unchecked, so this may be attached to boolean events only.
    Values.push_back(static_cast<TSFBool*>(Value)->Value());
  }
};

class ShaderPrograms : public testing::HeadlessGLTest {};

TEST_F(ShaderPrograms, ARoutedFieldReachesItsUniformAndTheSceneRedraws) {
  auto Scene = ShaderScene("uniform float strength;\nvoid main(void)\n{\n  gl_FragColor = vec4(strength);\n}");
  auto* CS = Named<TComposedShaderNode>(*Scene, "CS");
  auto* Src = Named<TScalarInterpolatorNode>(*Scene, "SRC");
  ASSERT_TRUE(CS && Src);
  TBoolEvents Selected, Valid;
  // The receivers are attached before LinkProgram because both events are sent while it runs. They
  // hold the addresses of locals, so they are removed again before the test returns.
  CS->EventIsSelected->AddReceiver(TX3DEventReceive(&Selected, &TBoolEvents::Receive));
  CS->EventIsValid->AddReceiver(TX3DEventReceive(&Valid, &TBoolEvents::Receive));

  TShader S;
  S.Initialize(true);
  TX3DNode* Node = nullptr;
  ASSERT_TRUE(S.EnableCustomShaderCode(Named<TAppearanceNode>(*Scene, "APP")->FdShaders, Node));
  EXPECT_EQ(Node, CS);
  EXPECT_EQ(S.SelectedNode, CS);
  EXPECT_FALSE(S.WarnMissingPlugs);
  TX3DShaderProgram Program;
  TWarningCollector W;
  S.LinkProgram(Program, "custom");
  EXPECT_EQ(Selected.Values, std::vector<bool>{true});
  EXPECT_EQ(Valid.Values, std::vector<bool>{true});
  // The SFString field is refused with one warning, but the link goes on: strength still gets its
  // value.
  EXPECT_EQ(W.CountContaining("Setting uniform GLSL variable from X3D field type \"SFString\" not supported"), 1);
  EXPECT_EQ(Program.TextureFields, std::vector<TX3DField*>{CS->Field("picture")});
  // Of the three declared fields only strength, the inputOutput one, is followed; label and
  // picture are initializeOnly.
  ASSERT_EQ(Program.EventsObserved().size(), 1u);

  const GLint Location = glGetUniformLocation(Program.ProgramId(), "strength");
  GLfloat Value = 0;
  glGetUniformfv(Program.ProgramId(), Location, &Value);
  EXPECT_FLOAT_EQ(Value, 0.5f);

  // Changes may already have been counted before this point, so only the increase matters.
  const int32_t Before = Scene->VisibleChanges;
  TSFFloat Fraction(nullptr, false, "", 1.0f);
  // Fraction 1 is the last key, so the interpolator sends 0.75, the route carries it to strength,
  // and the uniform changes without another link or a call of SetDynamicUniforms.
  Src->EventSet_fraction->Send(&Fraction, TX3DTime{1, 0});
  glGetUniformfv(Program.ProgramId(), Location, &Value);
  EXPECT_FLOAT_EQ(Value, 0.75f);
  EXPECT_GT(Scene->VisibleChanges, Before);

  CS->EventIsSelected->RemoveReceiver(TX3DEventReceive(&Selected, &TBoolEvents::Receive));
  CS->EventIsValid->RemoveReceiver(TX3DEventReceive(&Valid, &TBoolEvents::Receive));
}

TEST_F(ShaderPrograms, AFailingComposedShaderTellsTheNodeAndTheCaller) {
  auto Scene = ShaderScene("void main(void)\n{\n  gl_FragColor = vec4(undeclared_value);\n}");
  auto* CS = Named<TComposedShaderNode>(*Scene, "CS");
  ASSERT_TRUE(CS);
  TBoolEvents Valid;
  CS->EventIsValid->AddReceiver(TX3DEventReceive(&Valid, &TBoolEvents::Receive));
  TShader S;
  S.Initialize(true);
  TX3DNode* Node = nullptr;
  ASSERT_TRUE(S.EnableCustomShaderCode(Named<TAppearanceNode>(*Scene, "APP")->FdShaders, Node));
  TX3DShaderProgram Program;
  // The message is checked as well as the type, so the exception is caught by hand; getting past
  // LinkProgram counts as a failure. The message must name the undeclared identifier, so that an
  // author can find the mistake.
  try {
    S.LinkProgram(Program, "broken");
    ADD_FAILURE() << "linked";
  } catch (const EGLSLError& E) {
    EXPECT_NE(std::string(E.what()).find("undeclared_value"), std::string::npos) << E.what();
  }
  // The node is told false exactly once, although LinkProgram leaves by an exception.
  EXPECT_EQ(Valid.Values, std::vector<bool>{false});
  CS->EventIsValid->RemoveReceiver(TX3DEventReceive(&Valid, &TBoolEvents::Receive));
}

// The program forgets the events of a node freed before it.
TEST_F(ShaderPrograms, NodesFreedFirstAreForgotten) {
  auto Scene = ShaderScene("uniform float strength;\nvoid main(void)\n{\n  gl_FragColor = vec4(strength);\n}");
  TShader S;
  S.Initialize(true);
  TX3DNode* Node = nullptr;
  ASSERT_TRUE(S.EnableCustomShaderCode(Named<TAppearanceNode>(*Scene, "APP")->FdShaders, Node));
  auto Program = std::make_unique<TX3DShaderProgram>();
  S.LinkProgram(*Program, "custom");
  // Makes the empty list below meaningful: there was one event to forget.
  ASSERT_EQ(Program->EventsObserved().size(), 1u);
  Scene.reset();
  EXPECT_TRUE(Program->EventsObserved().empty());
  // The program goes last, after the nodes. An entry left in its list would point into a freed
  // node when the program detaches from its events.
  Program.reset();
}

}  // namespace
}  // namespace tavrel
