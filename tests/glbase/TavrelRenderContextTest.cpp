/*
 * Checks that the render context remembers GL state and sends a call only when a value changes. A
 * recorder captures the GL calls, and the tests compare them by name, arguments and order,
 * clearing the record between steps. Most tests run on a fresh render context, since what is sent
 * depends on what that object remembers. The last fixture repeats some switches with the
 * fixed-function pipeline, where they do reach GL.
 */
#include "glbase/TavrelRenderContext.h"

#include <gtest/gtest.h>

#include "glbase/GLBaseTestUtils.h"
#include "glbase/GLCallRecorder.h"
#include "glbase/TavrelGLShaders.h"
#include "glbase/TavrelGLUtils.h"

namespace tavrel {
namespace {

using testing::TGLCall;
using testing::TGLCallRecorder;
using testing::TWarningCollector;

// A fresh render context, made current, on an open headless context.
class RenderContextTest : public testing::HeadlessGLTest {
 protected:
  // Puts a new render context in place of the one that belongs to the headless context, keeping
  // the old pointer for TearDown.
  void SetUp() override {
    HeadlessGLTest::SetUp();
    // A skipped test has no usable GL context. Fresh then stays null, which tells TearDown to make
    // no GL calls.
    if (IsSkipped()) return;
    Saved = RenderContext();
    Fresh = std::make_unique<TRenderContext>(nullptr);
    SetRenderContext(Fresh.get());
  }
  // Puts the saved render context back before destroying the fresh one, so the global pointer does
  // not dangle. The raw GL calls are needed because the saved object did not see the changes: it
  // would take its remembered values as current and skip sending them.
  void TearDown() override {
    if (Fresh) {
      SetRenderContext(Saved);
      Fresh.reset();
      // Back to what the context's own render context remembers.
      glDisable(GL_SCISSOR_TEST);
      glDisable(GL_BLEND);
      glDisable(GL_DEPTH_TEST);
      glLineWidth(1);
      glViewport(0, 0, Width, Height);
    }
    HeadlessGLTest::TearDown();
  }
  // Not owned here; it is only held so that it can be made current again.
  TRenderContext* Saved = nullptr;
  std::unique_ptr<TRenderContext> Fresh;
};

TEST_F(RenderContextTest, ChangeOnly) {
  TRenderContext& C = *RenderContext();
  TGLCallRecorder R;
  C.SetDepthTest(true);
  C.SetDepthTest(true);
  // The second call with the same value adds nothing to the record.
  EXPECT_EQ(R.Only("glEnable"), (std::vector<TGLCall>{{"glEnable", {GL_DEPTH_TEST}}}));
  R.Clear();
  C.SetLineWidth(1);
  // 1 is already the remembered width of a new render context, so even the first call sends
  // nothing.
  EXPECT_TRUE(R.Calls().empty());
  C.SetLineWidth(2);
  EXPECT_EQ(R.Calls(), (std::vector<TGLCall>{{"glLineWidth", {2}}}));
  R.Clear();
  C.SetCullFace(false);
  C.SetFrontFaceCcw(true);
  C.SetDepthFunc(GL_LESS);
  C.SetColorChannels(AllColorChannels);
  C.SetDepthBufferUpdate(true);
  C.SetDepthRange(drFull);
  C.SetPointSize(1);
  C.SetLineType(ltSolid);
  C.SetPolygonOffset(TPolygonOffset{});
  C.BlendingDisable();
  // All the values above equal the initial state. If one of these defaults changed, its call would
  // show up here.
  EXPECT_TRUE(R.Calls().empty()) << R.Calls().size();
  C.SetDepthRange(drNear);
  C.SetColorChannels(TColorChannels{ccRed, ccAlpha});
  C.SetFrontFaceCcw(false);
  C.SetDepthBufferUpdate(false);
  // The near range covers the first tenth of the depth buffer, and the channel set becomes one
  // flag each for red, green, blue and alpha.
  EXPECT_EQ(R.Calls(), (std::vector<TGLCall>{{"glDepthRange", {0, 0.1}},
                                             {"glColorMask", {1, 0, 0, 1}},
                                             {"glFrontFace", {GL_CW}},
                                             {"glDepthMask", {0}}}));
  R.Clear();
  C.SetLineType(ltDotted);
  C.PolygonOffsetEnable(1, 2);
  C.SetPolygonOffset({false, 1, 2});
  // The stipple pattern is set before stippling is switched on. Offsets are switched for fill,
  // line and point together, and turning them off with the same scale and bias does not send
  // glPolygonOffset again.
  EXPECT_EQ(R.Calls(), (std::vector<TGLCall>{{"glLineStipple", {1, 0xCCCC}},
                                             {"glEnable", {GL_LINE_STIPPLE}},
                                             {"glEnable", {GL_POLYGON_OFFSET_FILL}},
                                             {"glEnable", {GL_POLYGON_OFFSET_LINE}},
                                             {"glEnable", {GL_POLYGON_OFFSET_POINT}},
                                             {"glPolygonOffset", {1, 2}},
                                             {"glDisable", {GL_POLYGON_OFFSET_FILL}},
                                             {"glDisable", {GL_POLYGON_OFFSET_LINE}},
                                             {"glDisable", {GL_POLYGON_OFFSET_POINT}}}));
  EXPECT_THROW(C.SetLineType(static_cast<TLineType>(9)), EInternalError);
  C.SetLineType(ltSolid);
  // The projection matrix is stored each time; the shader pipeline sends nothing.
  R.Clear();
  C.SetProjectionMatrix(TMatrix4::Identity());
  EXPECT_TRUE(R.Calls().empty());
  // NaN always counts as a change.
  C.SetLineWidth(NAN);
  C.SetLineWidth(NAN);
  // NaN is unequal even to itself, so the comparison with the remembered width cannot suppress the
  // second call.
  EXPECT_EQ(R.Count("glLineWidth"), 2);
}

TEST_F(RenderContextTest, ClearColourOnce) {
  TRenderContext& C = *RenderContext();
  TGLCallRecorder R;
  const TTavrelColor Colour{0.1f, 0.2f, 0.3f, 1};
  C.Clear({cbColor, cbDepth}, Colour);
  C.Clear({cbColor, cbDepth}, Colour);
  // Both clears run, but the clear colour is sent once because it is remembered.
  EXPECT_EQ(R.Calls(), (std::vector<TGLCall>{{"glClearColor", {0.1f, 0.2f, 0.3f, 1}},
                                             {"glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}},
                                             {"glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}}}));
  R.Clear();
  // An empty set of buffers makes no GL call at all.
  C.Clear({}, Colour);
  C.Clear({cbStencil}, {1, 0, 0, 1});  // no colour: the clear colour is not sent
  EXPECT_EQ(R.Calls(), (std::vector<TGLCall>{{"glClear", {GL_STENCIL_BUFFER_BIT}}}));
}

TEST_F(RenderContextTest, ClearColoursByDraw) {
  TRenderContext& C = *RenderContext();
  // A drawn clear is limited by the viewport, unlike glClear, so the viewport has to cover the
  // pixel read below.
  C.SetViewport(Rectangle(0, 0, 16, 16));
  C.InternalClearColorsByDraw = true;
  TGLCallRecorder R;
  C.Clear({cbColor}, {0, 1, 0, 1});
  // Switched off again at once, so that later clears use the normal path.
  C.InternalClearColorsByDraw = false;
  EXPECT_EQ(R.Count("glClearColor"), 0);
  EXPECT_EQ(R.Count("glClear"), 0);
  EXPECT_EQ(R.Count("glDrawArrays"), 1);
  uint8_t Pixel[4] = {};
  glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, Pixel);
  EXPECT_EQ(Pixel[1], 255);
  EXPECT_EQ(Pixel[0], 0);
}

TEST_F(RenderContextTest, Viewport) {
  TRenderContext& C = *RenderContext();
  TGLCallRecorder R;
  // Two empty rectangles count as equal whatever their corner, so 5, 5 makes no difference.
  C.SetViewport(Rectangle(5, 5, 0, 0));  // empty like the initial one
  EXPECT_TRUE(R.Calls().empty());
  C.SetViewportDelta({10, 20});
  R.Clear();
  C.SetViewport(Rectangle(0, 0, 100, 50));
  // The delta shifts only the corner: 0 + 10 and 0 + 20, with the size unchanged.
  EXPECT_EQ(R.Calls(), (std::vector<TGLCall>{{"glViewport", {10, 20, 100, 50}}}));
  R.Clear();
  C.SetViewport(Rectangle(0, 0, 100, 50));
  C.SetViewportDelta({10, 20});
  EXPECT_TRUE(R.Calls().empty());
  C.SetViewportDelta({0, 0});

  TWarningCollector W;
  const int32_t Max = GLFeatures()->MaxViewportDimensions.X;
  C.SetViewport(Rectangle(0, 0, static_cast<uint32_t>(Max) + 1, 10));
  C.SetViewport(Rectangle(0, 0, static_cast<uint32_t>(Max) + 2, 10));
  // Both viewports exceed the limit, but only the first one warns.
  ASSERT_EQ(W.Items.size(), 1u);
  EXPECT_EQ(W.Items[0].Message.rfind("Setting viewport to TRectangle: 0x0 ", 0), 0u) << W.Items[0].Message;
  EXPECT_NE(W.Items[0].Message.find("which has dimensions larger than maximum allowed "), std::string::npos);
  EXPECT_NE(W.Items[0].Message.find("(Further warnings of the same type will not be shown.)"), std::string::npos);
}

TEST_F(RenderContextTest, Scissors) {
  TRenderContext& C = *RenderContext();
  TGLCallRecorder R;
  TScissor A, B;
  A.Rect = Rectangle(0, 0, 100, 100);
  B.Rect = Rectangle(50, 50, 100, 100);
  A.SetEnabled(true);
  B.SetEnabled(true);
  TRectangle Final;
  ASSERT_TRUE(C.FinalScissor(Final));
  // The effective scissor is the intersection: 0 to 100 and 50 to 150 leave 50 to 100 on both
  // axes.
  EXPECT_TRUE(TRectangle::Equals(Final, Rectangle(50, 50, 50, 50)));
  R.Clear();
  A.SetEnabled(false);
  // Removing one scissor leaves the other's full rectangle, and the enabling call is sent along
  // with it.
  EXPECT_EQ(R.Calls(), (std::vector<TGLCall>{{"glScissor", {50, 50, 100, 100}}, {"glEnable", {GL_SCISSOR_TEST}}}));
  R.Clear();
  B.SetEnabled(false);
  EXPECT_EQ(R.Calls(), (std::vector<TGLCall>{{"glDisable", {GL_SCISSOR_TEST}}}));
  TRectangle Untouched = Rectangle(1, 2, 3, 4);
  EXPECT_FALSE(C.FinalScissor(Untouched));
  // With no scissor enabled the result is false and the output rectangle is not written.
  EXPECT_EQ(Untouched.Left, 1);

  // Disjoint: an empty scissor with the test on.
  A.Rect = Rectangle(0, 0, 10, 10);
  B.Rect = Rectangle(20, 20, 10, 10);
  A.SetEnabled(true);
  R.Clear();
  B.SetEnabled(true);
  ASSERT_EQ(R.Count("glScissor"), 1);
  const TGLCall S = R.Only("glScissor")[0];
  // Nothing may be drawn when the areas do not meet, so the test stays on with a zero size.
  // Switching it off would let everything through.
  EXPECT_TRUE(S.Args[2] == 0 || S.Args[3] == 0);
  EXPECT_EQ(R.Only("glEnable").back().Args[0], GL_SCISSOR_TEST);
  A.SetEnabled(false);
  B.SetEnabled(false);

  // The own scissor stays one entry, moved to the end with its new rectangle.
  TScissor Other;
  Other.Rect = Rectangle(0, 0, 200, 200);
  C.ScissorEnable(Rectangle(0, 0, 30, 30));
  Other.SetEnabled(true);
  C.ScissorEnable(Rectangle(5, 5, 40, 40));
  // Two entries, not three: the second ScissorEnable replaced the first.
  EXPECT_EQ(C.Scissors().Count(), 2);
  ASSERT_TRUE(C.FinalScissor(Final));
  EXPECT_TRUE(TRectangle::Equals(Final, Rectangle(5, 5, 40, 40)));
  C.ScissorDisable();
  Other.SetEnabled(false);
  EXPECT_EQ(C.Scissors().Count(), 0);
}

TEST_F(RenderContextTest, Blending) {
  TRenderContext& C = *RenderContext();
  TGLCallRecorder R;
  C.BlendingEnable(bsSrcAlpha, bdOneMinusSrcAlpha);
  EXPECT_EQ(R.Calls(), (std::vector<TGLCall>{{"glEnable", {GL_BLEND}}, {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}}}));
  R.Clear();
  C.BlendingDisable();
  C.BlendingEnable(bsSrcAlpha, bdOneMinusSrcAlpha);
  // The blend factors are remembered while blending is off, so enabling it again with the same
  // ones sends only the switch.
  EXPECT_EQ(R.Calls(), (std::vector<TGLCall>{{"glDisable", {GL_BLEND}}, {"glEnable", {GL_BLEND}}}));
  C.BlendingDisable();
}

TEST_F(RenderContextTest, FixedFunctionSwitchesWithShaders) {
  TRenderContext& C = *RenderContext();
  TGLCallRecorder R;
  C.FixedFunctionAlphaTestEnable(0.5f);
  C.FixedFunctionAlphaTestDisable();
  C.SetFixedFunctionLighting(true);
  EXPECT_TRUE(R.Calls().empty());
  // The shader pipeline gets no call, yet the value is stored and can be read back.
  EXPECT_TRUE(C.FixedFunctionLighting());
}

TEST_F(RenderContextTest, NotCurrentWarns) {
  TRenderContext Other(nullptr);
  TWarningCollector W;
  TGLCallRecorder R;
  Other.SetLineWidth(3);
  // Returns the real line width to 1, the value the current render context still remembers.
  Other.SetLineWidth(1);
  // The warning does not block the change: both calls reach GL.
  EXPECT_EQ(R.Count("glLineWidth"), 2);
  ASSERT_EQ(W.Items.size(), 2u);
  EXPECT_EQ(W.Items[0].Category, "RenderContext");
  EXPECT_EQ(W.Items[0].Message,
            "Do not access TRenderContext properties and methods when this context is not the \"current\" one. Always "
            "access the properties and methods through the RenderContext singleton to avoid this warning.");
  // The same with no current render context at all.
  SetRenderContext(nullptr);
  Fresh->SetDepthTest(true);
  EXPECT_EQ(W.Items.size(), 3u);
  EXPECT_EQ(R.Count("glEnable"), 1);
  // Made current again first, so that switching the depth test back off adds no warning.
  SetRenderContext(Fresh.get());
  Fresh->SetDepthTest(false);
}

TEST_F(RenderContextTest, ProgramsAndProjection) {
  TRenderContext& C = *RenderContext();
  TGLSLProgram P;
  P.AttachVertexShader("void main(void) { gl_Position = vec4(0.0); }");
  P.Link();
  // Created after linking, so the calls that build the program are not in the record.
  TGLCallRecorder R;
  P.Enable();
  P.Enable();
  // Enabling the program that is already current sends nothing.
  EXPECT_EQ(R.Calls(), (std::vector<TGLCall>{{"glUseProgram", {double(P.ProgramId())}}}));
  R.Clear();
  P.Disable();
  EXPECT_EQ(R.Calls(), (std::vector<TGLCall>{{"glUseProgram", {0}}}));
  const TMatrix4 M = OrthoProjection(FloatRectangle(0, 0, 200, 100));
  EXPECT_FLOAT_EQ(M.Data[0][0], 2.0f / 200);
  EXPECT_FLOAT_EQ(M.Data[3][0], -1);
  // Building the projection also stores it in the current render context: 2 / 100 comes from the
  // height. The -1 above is the shift that moves the left edge at 0 to the left of clip space.
  EXPECT_FLOAT_EQ(C.ProjectionMatrix().Data[1][1], 2.0f / 100);
}

// The fixed-function pipeline sends the switches.
class FixedFunctionRenderContextTest : public testing::HeadlessGLTest {
 protected:
  void SetUp() override {
    // Has to come before the base SetUp, which opens the context with the capabilities requested
    // by then.
    TGLFeatures::SetRequestCapabilities(rcForceFixedFunction);
    HeadlessGLTest::SetUp();
  }
  void TearDown() override {
    HeadlessGLTest::TearDown();
    // The request is global, so leaving it in place would also force the fixed-function pipeline
    // on later tests.
    TGLFeatures::SetRequestCapabilities(rcAutomatic);
  }
};

TEST_F(FixedFunctionRenderContextTest, AlphaTestAndProjection) {
  ASSERT_TRUE(GLFeatures()->EnableFixedFunction);
  TRenderContext& C = *RenderContext();
  TGLCallRecorder R;
  C.FixedFunctionAlphaTestEnable(0.5f);
  C.FixedFunctionAlphaTestEnable(0.5f);
  EXPECT_EQ(R.Calls(), (std::vector<TGLCall>{{"glEnable", {GL_ALPHA_TEST}}, {"glAlphaFunc", {GL_GREATER, 0.5}}}));
  R.Clear();
  C.FixedFunctionAlphaTestDisable();
  C.SetFixedFunctionLighting(true);
  C.SetProjectionMatrix(TMatrix4::Identity());
  // Loading the projection switches the matrix mode and then returns to the modelview matrix, so
  // other code can rely on that mode. The recorder keeps no arguments for the matrix itself.
  EXPECT_EQ(R.Calls(), (std::vector<TGLCall>{{"glDisable", {GL_ALPHA_TEST}},
                                             {"glEnable", {GL_LIGHTING}},
                                             {"glMatrixMode", {GL_PROJECTION}},
                                             {"glLoadMatrixf", {}},
                                             {"glMatrixMode", {GL_MODELVIEW}}}));
  C.SetFixedFunctionLighting(false);
}

}  // namespace
}  // namespace tavrel
