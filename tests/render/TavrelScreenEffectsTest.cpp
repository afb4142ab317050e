// Screen effects: the capture and the chain of effect programs (ping-pong through two textures),
// the grayscale effect against a reviewed picture, multisampled capture, the switch, resizing,
// effects of X3D ScreenEffect nodes (a broken one left out with a warning), and frames that
// cannot run the effects (warned once per cause).
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelFormat.h"
#include "files/TavrelComponentSerialize.h"
#include "base/TavrelStreams.h"
#include "glbase/GLBaseTestUtils.h"
#include "render/RenderTestUtils.h"
#include "render/ScreenEffectsTestUtils.h"
#include "scene/TavrelSceneModule.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {
namespace {

using testing::GrayscaleEffectCode;
using testing::MakeScreenEffect;
using testing::PixelAt;
using testing::TLogCollector;
using testing::TScreenEffectsHarness;
using testing::TTestScreenEffects;
using testing::TWarningCollector;

// Adds 0.2 to the red channel of what it reads.
const char* const AddRedCode =
    "void main(void) { gl_FragColor = screenf_get_original_color() + vec4(0.2, 0.0, 0.0, 0.0); }";

class ScreenEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string Reason;
    if (!HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
  }
  void TearDown() override {
    Control.reset();
    Effects.clear();
    Harness.reset();
    TGLFeatures::SetRequestCapabilities(rcAutomatic);
  }
  // A context and container of W x H with a full-size effects control showing a red rectangle
  // over its left half.
  void Open(int32_t W, int32_t H, uint32_t MultiSampling = 1) {
    Harness = std::make_unique<TScreenEffectsHarness>(W, H, MultiSampling);
    Control = std::make_unique<TTestScreenEffects>(nullptr);
    Control->SetFullSize(true);
    Control->Rectangles.push_back({TFloatRectangle(0, 0, float(W) / 2, float(H)), TTavrelColor{1, 0, 0, 1}});
    Harness->Container.Controls().InsertFront(Control.get());
  }
  TGLSLProgram* AddEffect(const std::string& Code, bool NeedsDepth = false) {
    std::string Error;
    Effects.push_back(MakeScreenEffect(Code, NeedsDepth, &Error));
    EXPECT_NE(Effects.back(), nullptr) << Error;
    Control->Effects.push_back(Effects.back().get());
    return Effects.back().get();
  }
  std::unique_ptr<TScreenEffectsHarness> Harness;
  std::unique_ptr<TTestScreenEffects> Control;
  std::vector<std::unique_ptr<TGLSLScreenEffect>> Effects;
};

TEST_F(ScreenEffects, OneEffectCapturesOnceAndThreePingPongThroughTwoTextures) {
  Open(64, 32);
  TLogCollector Log;
  AddEffect(AddRedCode);
  std::unique_ptr<TRGBImage> Image = Harness->Frame();
  ASSERT_TRUE(Control->RenderScreenEffects());
  EXPECT_EQ(Control->TextureTarget(), uint32_t{GL_TEXTURE_2D});
  EXPECT_EQ(Control->TextureDepth(), 0u);
  // The black right half went through the effect once, the red left half stays saturated.
  EXPECT_EQ(PixelAt(*Image, 48, 16), (std::array<int, 3>{51, 0, 0}));
  EXPECT_EQ(PixelAt(*Image, 16, 16), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(Control->ContentRenders, 1);
  const uint32_t A = Control->TextureDest(), B = Control->TextureSrc();
  EXPECT_NE(A, B);

  AddEffect(AddRedCode);
  AddEffect(AddRedCode);
  Image = Harness->Frame();
  // Each effect read the one before: three additions of 0.2.
  EXPECT_NEAR(PixelAt(*Image, 48, 16)[0], 153, 1);
  EXPECT_EQ(PixelAt(*Image, 48, 16)[1], 0);
  // The same two textures (capture and two intermediate results), made once.
  EXPECT_TRUE((Control->TextureDest() == A && Control->TextureSrc() == B) ||
              (Control->TextureDest() == B && Control->TextureSrc() == A));
  EXPECT_EQ(Log.CountContaining("Created texture for screen effects, with size 64 x 32, with depth texture: False"),
            1);
  EXPECT_EQ(Control->ContentRenders, 2);
}

TEST_F(ScreenEffects, GrayscaleMatchesItsReference) {
  Open(64, 64);
  Control->Rectangles.push_back({TFloatRectangle(32, 0, 32, 32), TTavrelColor{0, 1, 0, 1}});
  Control->Rectangles.push_back({TFloatRectangle(32, 32, 32, 32), TTavrelColor{0, 0, 1, 1}});
  Control->Rectangles.push_back({TFloatRectangle(16, 16, 32, 32), TTavrelColor{1, 1, 1, 0.5f}});
  AddEffect(GrayscaleEffectCode);
  std::unique_ptr<TRGBImage> Image = Harness->Frame();
  const std::array<int, 3> Red = PixelAt(*Image, 4, 4);
  for (int C : Red) EXPECT_NEAR(C, 76, 1);
  const std::array<int, 3> Green = PixelAt(*Image, 60, 4);
  for (int C : Green) EXPECT_NEAR(C, 150, 1);
  testing::ExpectMatchesReference(*Image, "screen-effect-grayscale");
}

// In a child process whose leak check leaves out what Mesa keeps of a multisampled context.
TEST_F(ScreenEffects, FourSamplesRunOnAMultisampleTexture) {
  if (!testing::InMultisampleChild()) return testing::RunInMultisampleChild();
  Open(32, 32, 4);
  if (GLFeatures()->CurrentMultiSampling != 4 || !GLFeatures()->FBOMultiSampling)
    GTEST_SKIP() << "The headless context gave no 4-sample buffer";
  TWarningCollector Warnings;
  AddEffect(GrayscaleEffectCode);
  AddEffect(GrayscaleEffectCode, true);
  Control->EffectsNeedDepth = true;
  std::unique_ptr<TRGBImage> Image = Harness->Frame();
  EXPECT_EQ(Control->TextureTarget(), uint32_t{GL_TEXTURE_2D_MULTISAMPLE});
  EXPECT_NE(Control->TextureDepth(), 0u);
  for (int C : PixelAt(*Image, 4, 4)) EXPECT_NEAR(C, 76, 1);
  for (int C : PixelAt(*Image, 28, 4)) EXPECT_EQ(C, 0);
  EXPECT_TRUE(Warnings.Items.empty()) << Warnings.Items[0].Message;
}

TEST_F(ScreenEffects, DisabledRendersDirectlyAndAResizeRecreatesTheTextures) {
  Open(64, 32);
  AddEffect(GrayscaleEffectCode);
  Control->SetScreenEffectsEnable(false);
  EXPECT_EQ(Control->ScreenEffectsCount(), 0);
  std::unique_ptr<TRGBImage> Image = Harness->Frame();
  EXPECT_FALSE(Control->RenderScreenEffects());
  EXPECT_EQ(Control->TextureDest(), 0u);
  EXPECT_EQ(PixelAt(*Image, 4, 4), (std::array<int, 3>{255, 0, 0}));

  Control->SetScreenEffectsEnable(true);
  EXPECT_EQ(Control->ScreenEffectsCount(), 1);
  TLogCollector Log;
  Harness->Frame();
  EXPECT_EQ(Control->TextureWidth(), 64);
  Control->SetFullSize(false);
  Control->SetWidth(40);
  Control->SetHeight(30);
  Image = Harness->Frame();
  EXPECT_EQ(Control->TextureWidth(), 40);
  EXPECT_EQ(Control->TextureHeight(), 30);
  EXPECT_EQ(Log.CountContaining("Created texture for screen effects, with size 64 x 32"), 1);
  EXPECT_EQ(Log.CountContaining("Created texture for screen effects, with size 40 x 30, with depth texture: False"),
            1);
  // Only the control's rectangle shows the effect; the container's background is around it.
  for (int C : PixelAt(*Image, 4, 4)) EXPECT_NEAR(C, 76, 1);
  EXPECT_EQ(PixelAt(*Image, 50, 4), (std::array<int, 3>{0, 0, 0}));
  // Moved right: the content keeps its container position, captured from the control's corner.
  Control->SetLeft(16);
  Image = Harness->Frame();
  EXPECT_EQ(PixelAt(*Image, 8, 4), (std::array<int, 3>{0, 0, 0}));
  for (int C : PixelAt(*Image, 20, 4)) EXPECT_NEAR(C, 76, 1);
  EXPECT_EQ(PixelAt(*Image, 40, 4), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(ScreenEffects, LinkingWithoutCodeRaises) {
  Open(8, 8);
  TGLSLScreenEffect Effect;
  EXPECT_EQ(Effect.Name, "TGLSLScreenEffect");
  EXPECT_EQ(Effect.UniformMissing, umIgnore);
  try {
    Effect.Link();
    FAIL() << "no exception";
  } catch (const EGLSLError& E) {
    EXPECT_STREQ(E.what(), "TGLSLScreenEffect shader not assigned by AttachScreenEffectShader method");
  }
  // Code that leaves the library's uniforms unused sets them without warnings.
  TWarningCollector Warnings;
  AddEffect("void main(void) { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }");
  std::unique_ptr<TRGBImage> Image = Harness->Frame();
  EXPECT_EQ(PixelAt(*Image, 2, 2), (std::array<int, 3>{0, 0, 255}));
  EXPECT_TRUE(Warnings.Items.empty()) << Warnings.Items[0].Message;
}

// Screen-effect nodes given to the control: the working one runs, the broken one is warned
// about and left out.
TEST_F(ScreenEffects, NodesRunAndABrokenShaderIsLeftOut) {
  RegisterX3DNodes();
  RegisterScene();
  const std::string Text = R"(#X3D V4.0 utf8
PROFILE Interchange
DEF BROKEN ScreenEffect { shaders ComposedShader { language "GLSL"
  parts ShaderPart { type "FRAGMENT" url "void main(void) { gl_FragColor = no_such_function(); }" } } }
DEF GRAY ScreenEffect { shaders ComposedShader { language "GLSL"
  parts ShaderPart { type "FRAGMENT" url ")" +
                           std::string(GrayscaleEffectCode) + R"(" } } })";
  TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
  std::unique_ptr<TX3DRootNode> Parsed(ReadX3DClassicStream(S, "file:///effects.x3dv"));
  Open(32, 32);
  TWarningCollector Warnings;
  Control->AddScreenEffect(Parsed->FdChildren->Items(0));
  std::unique_ptr<TRGBImage> Image = Harness->Frame();
  EXPECT_EQ(Warnings.CountContaining("Cannot use GLSL shader for ScreenEffect"), 1);
  EXPECT_FALSE(Control->RenderScreenEffects());
  EXPECT_EQ(PixelAt(*Image, 4, 4), (std::array<int, 3>{255, 0, 0}));

  Control->AddScreenEffect(Parsed->FdChildren->Items(1));
  EXPECT_EQ(Control->ScreenEffectsCount(), 1);
  ASSERT_NE(Control->ScreenEffectsScene(), nullptr);
  EXPECT_EQ(Control->ScreenEffectsScene()->Name(), "ScreenEffectsScene");
  Image = Harness->Frame();
  EXPECT_TRUE(Control->RenderScreenEffects());
  for (int C : PixelAt(*Image, 4, 4)) EXPECT_NEAR(C, 76, 1);
  // The added node rebuilt the effects scene with its programs, so the broken one was tried
  // once more; frames after that try nothing again.
  EXPECT_EQ(Warnings.CountContaining("Cannot use GLSL shader for ScreenEffect"), 2);
  Harness->Frame();
  EXPECT_EQ(Warnings.CountContaining("Cannot use GLSL shader for ScreenEffect"), 2);
}

TEST_F(ScreenEffects, AnExtraEffectWithoutProgramIsLeftOut) {
  Open(32, 32);
  Control->Effects.push_back(nullptr);
  std::unique_ptr<TRGBImage> Image = Harness->Frame();
  EXPECT_FALSE(Control->RenderScreenEffects());
  EXPECT_EQ(PixelAt(*Image, 4, 4), (std::array<int, 3>{255, 0, 0}));
  AddEffect(GrayscaleEffectCode);
  Control->Effects.push_back(nullptr);
  Image = Harness->Frame();
  for (int C : PixelAt(*Image, 4, 4)) EXPECT_NEAR(C, 76, 1);
}

// Frames that cannot go through the effects render directly, and each cause is warned about
// once, not every frame.
TEST_F(ScreenEffects, FramesThatCannotRunThemWarnOncePerCause) {
  Open(32, 32);
  AddEffect(GrayscaleEffectCode);
  TWarningCollector Warnings;
  // Wider than any texture can be.
  const int32_t TooWide = GLFeatures()->MaxTextureSize + 8;
  Control->SetFullSize(false);
  Control->SetWidth(float(TooWide));
  Control->SetHeight(32);
  Harness->Frame();
  Harness->Frame();
  EXPECT_FALSE(Control->RenderScreenEffects());
  EXPECT_EQ(Warnings.CountContaining(Format("Screen effects cannot run at the size %d x 32", TooWide)), 1);
  Control->SetFullSize(true);
  std::unique_ptr<TRGBImage> Image = Harness->Frame();
  EXPECT_TRUE(Control->RenderScreenEffects());
  for (int C : PixelAt(*Image, 4, 4)) EXPECT_NEAR(C, 76, 1);
  ASSERT_EQ(Warnings.Items.size(), 1u);
  EXPECT_EQ(Warnings.Items[0].Category, "Screen effects");
  EXPECT_NE(Warnings.Items[0].Message.find("rendering without screen effects"), std::string::npos);
}

// On the fixed-function pipeline no effect program exists: a node asking for an effect renders
// directly, with one warning however many frames.
TEST_F(ScreenEffects, TheFixedFunctionPipelineRendersDirectlyWithOneWarning) {
  RegisterX3DNodes();
  RegisterScene();
  const std::string Text = std::string("#X3D V4.0 utf8\nPROFILE Interchange\n") +
                           "ScreenEffect { shaders ComposedShader { language \"GLSL\" parts ShaderPart { type "
                           "\"FRAGMENT\" url \"" + GrayscaleEffectCode + "\" } } }";
  TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
  std::unique_ptr<TX3DRootNode> Parsed(ReadX3DClassicStream(S, "file:///effects.x3dv"));
  TGLFeatures::SetRequestCapabilities(rcForceFixedFunction);
  Open(32, 32);
  ASSERT_TRUE(GLFeatures()->EnableFixedFunction);
  TWarningCollector Warnings;
  Control->AddScreenEffect(Parsed->FdChildren->Items(0));
  Harness->Frame();
  std::unique_ptr<TRGBImage> Image = Harness->Frame();
  EXPECT_FALSE(Control->RenderScreenEffects());
  EXPECT_EQ(PixelAt(*Image, 4, 4), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(Warnings.CountContaining("Screen effects cannot run with the fixed-function pipeline"), 1);
  // Switched off, nothing is asked for and nothing warned.
  Control->SetScreenEffectsEnable(false);
  Harness->Frame();
  EXPECT_EQ(Warnings.Items.size(), 1u);
}


// The effects scene lives in a world of its own with a camera, runs on the control's time
// scale, is prepared through the control's renderer, gives its programs back when the context
// closes and is never part of the control's design.
TEST_F(ScreenEffects, TheEffectsSceneInItsOwnWorld) {
  RegisterX3DNodes();
  RegisterScene();
  const std::string Text = std::string("#X3D V4.0 utf8\nPROFILE Interchange\n") +
                           "ScreenEffect { shaders ComposedShader { language \"GLSL\" parts ShaderPart { type "
                           "\"FRAGMENT\" url \"" + GrayscaleEffectCode + "\" } } }";
  TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
  std::unique_ptr<TX3DRootNode> Parsed(ReadX3DClassicStream(S, "file:///effects.x3dv"));
  Open(32, 32);
  EXPECT_EQ(Control->ScreenEffectsItems(), nullptr);
  EXPECT_EQ(Control->PrepareParams().Renderer->Renderer(), Control->Renderer());
  TX3DNode* Node = Parsed->FdChildren->Items(0);
  Control->AddScreenEffect(Node);
  TTavrelScene* Scene = Control->ScreenEffectsScene();
  TTavrelRootTransform* Items = Control->ScreenEffectsItems();
  ASSERT_NE(Scene, nullptr);
  ASSERT_NE(Items, nullptr);
  EXPECT_EQ(Scene->RootNode(), Control->ScreenEffectsRoot());
  EXPECT_EQ(Scene->World(), Items);
  EXPECT_EQ(Scene->Owner(), Control.get());
  ASSERT_NE(Items->MainCamera(), nullptr);
  EXPECT_EQ(Items->MainCamera()->Parent(), Items);
  EXPECT_EQ(Scene->ScreenEffectNodes().Count(), 1);

  Harness->Frame();
  ASSERT_TRUE(Control->RenderScreenEffects());
  ASSERT_NE(TScreenEffectResources::Get(Node), nullptr);
  EXPECT_NE(TScreenEffectResources::Get(Node)->ShaderProgram, nullptr);

  Control->SetScreenEffectsTimeScale(2);
  const double Before = Scene->Time().Seconds;
  bool HandleInput = true;
  Control->Update(0.25f, HandleInput);
  EXPECT_NEAR(Scene->Time().Seconds - Before, 0.5, 1e-6);
  Control->SetScreenEffectsEnable(false);
  Control->Update(0.25f, HandleInput);
  EXPECT_NEAR(Scene->Time().Seconds - Before, 0.5, 1e-6);
  Control->SetScreenEffectsEnable(true);

  const std::string Design = ComponentToDesignText(Control.get());
  EXPECT_EQ(Design.find("ScreenEffectsScene"), std::string::npos) << Design;
  EXPECT_EQ(Design.find("Camera"), std::string::npos) << Design;

  // The context-close list (run alone, the context staying open): the programs go, the next
  // frame makes them again.
  ApplicationProperties()->OnGLContextCloseNotify().CallBackward(nullptr);
  const TScreenEffectResource* Closed = TScreenEffectResources::Get(Node);
  EXPECT_TRUE(!Closed || !Closed->ShaderProgram);
  Harness->Frame();
  EXPECT_TRUE(Control->RenderScreenEffects());
  ASSERT_NE(TScreenEffectResources::Get(Node), nullptr);
  EXPECT_NE(TScreenEffectResources::Get(Node)->ShaderProgram, nullptr);
}

}  // namespace
}  // namespace tavrel
