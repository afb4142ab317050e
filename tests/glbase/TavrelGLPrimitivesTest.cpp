/*
 * Checks the simple 2D drawing functions in a headless context, by the pixels they leave and by
 * the GL calls they make. One scene and one table of expected pixels serve both the shader path
 * and the fixed-function path. The call tests attach a recorder, draw, and compare the recorded
 * calls exactly, clearing it between cases. Context requests, the flush hook and some render
 * context settings outlive a single draw, so tests that change them put them back.
 */
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "glbase/GLBaseTestUtils.h"
#include "glbase/GLCallRecorder.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelGLVersion.h"
#include "glbase/TavrelRenderContext.h"

namespace tavrel {
namespace {

using testing::TGLCall;
using testing::TGLCallRecorder;
using testing::TWarningCollector;

using TPixel = std::array<int, 4>;

// Coordinates count from the bottom-left corner, as in the scene. The bytes are widened so that
// differences can be negative and failures print as numbers.
TPixel ReadPixel(int X, int Y) {
  uint8_t P[4] = {};
  glReadPixels(X, Y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, P);
  return {P[0], P[1], P[2], P[3]};
}

::testing::AssertionResult Near(const TPixel& A, const TPixel& B, int Tolerance = 1) {
  // Alpha is compared too, and the first channel outside the tolerance ends the check with both
  // whole pixels in the message.
  for (int I = 0; I < 4; ++I)
    if (std::abs(A[I] - B[I]) > Tolerance)
      return ::testing::AssertionFailure() << "(" << A[0] << ", " << A[1] << ", " << A[2] << ", " << A[3]
                                           << ") != (" << B[0] << ", " << B[1] << ", " << B[2] << ", " << B[3] << ")";
  return ::testing::AssertionSuccess();
}

// The scene of the pixel tests, drawn into the 256x256 pbuffer.
void DrawScene() {
  TRenderContext& C = *RenderContext();
  C.SetViewport(Rectangle(0, 0, 256, 256));
  // What 2D drawing sets up (the fixed-function pipeline uses it).
  OrthoProjection(FloatRectangle(0, 0, 256, 256));
  C.Clear({cbColor}, {0, 0, 0, 1});
  DrawRectangle(FloatRectangle(10, 10, 100, 50), {1, 0, 0, 1});
  // Half-transparent blue over the red one.
  DrawRectangle(FloatRectangle(60, 20, 100, 20), {0, 0, 1, 0.5f});
  DrawCircle({200, 200}, 30, 20, {0, 1, 0, 1}, 32);
  DrawCircleOutline({60, 180}, 40, 40, {1, 1, 0, 1}, 3, 64);
  DrawRectangleOutline(FloatRectangle(150.5f, 60.5f, 80, 40), {1, 1, 1, 1}, 1);
  // The half-unit offsets run the line through pixel centres, so it lights row 240 and leaves row
  // 242 black.
  const TVector2 Line[2] = {{0.5f, 240.5f}, {120.5f, 240.5f}};
  DrawPrimitive2D(pmLines, Line, 2, {0, 1, 1, 1});
  glFinish();
}

// A place in the 256x256 scene and the colour expected there, within the tolerance of Near.
struct TSample {
  int X, Y;
  TPixel Colour;
};

const TSample Samples[] = {
    {20, 20, {255, 0, 0, 255}},    // red
    {100, 30, {128, 0, 128, 191}},  // blue at half over red (alpha blended too)
    {140, 30, {0, 0, 128, 191}},    // blue at half over black
    {200, 200, {0, 255, 0, 255}},   // circle centre
    {200, 218, {0, 255, 0, 255}},   // inside near the top
    {200, 222, {0, 0, 0, 255}},     // above the ellipse
    {226, 200, {0, 255, 0, 255}},   // inside near the right
    {60, 180, {0, 0, 0, 255}},      // inside the outline
    {60, 220, {255, 255, 0, 255}},  // the outline's top
    {20, 180, {255, 255, 0, 255}},  // the outline's left
    {150, 80, {255, 255, 255, 255}},  // the rectangle outline's left side
    {190, 80, {0, 0, 0, 255}},      // inside it
    {60, 240, {0, 255, 255, 255}},  // the line
    {60, 242, {0, 0, 0, 255}},
    {5, 5, {0, 0, 0, 255}},
};

class GLPrimitives : public testing::HeadlessGLTest {};

TEST_F(GLPrimitives, PixelsOfTheScene) {
  DrawScene();
  for (const TSample& S : Samples) EXPECT_TRUE(Near(ReadPixel(S.X, S.Y), S.Colour)) << S.X << ", " << S.Y;
  // The half-transparent rectangle switched blending on, and drawing must switch it off again.
  EXPECT_FALSE(RenderContext()->BlendingEnabled());
}

TEST_F(GLPrimitives, FixedFunctionGivesTheSamePixels) {
  DrawScene();
  // Read before the context closes, because its framebuffer goes with it.
  std::vector<TPixel> Modern;
  for (const TSample& S : Samples) Modern.push_back(ReadPixel(S.X, S.Y));
  Context->Close();
  // Set between the two contexts, since the request takes effect when a context is opened and not
  // on one already open.
  TGLFeatures::SetRequestCapabilities(rcForceFixedFunction);
  Context = std::make_unique<TGLContextEGL>();
  Context->Open();
  // Without this check the second scene might use shaders again and agree trivially.
  ASSERT_TRUE(GLFeatures()->EnableFixedFunction);
  DrawScene();
  for (size_t I = 0; I < std::size(Samples); ++I)
    EXPECT_TRUE(Near(ReadPixel(Samples[I].X, Samples[I].Y), Modern[I])) << Samples[I].X << ", " << Samples[I].Y;
  Context->Close();
  // The request is global; it returns to automatic, and a fresh open context is left in place of
  // the forced one.
  TGLFeatures::SetRequestCapabilities(rcAutomatic);
  Context = std::make_unique<TGLContextEGL>();
  Context->Open();
}

TEST_F(GLPrimitives, BlendingOnlyWhenNeeded) {
  TGLCallRecorder R;
  DrawRectangle(FloatRectangle(0, 0, 10, 10), {1, 1, 1, 1});
  EXPECT_EQ(R.Count("glBlendFunc"), 0);
  EXPECT_EQ(R.Only("glEnable").size(), 0u);
  R.Clear();
  // Alpha below 1 turns blending on for this draw alone, with the factors passed in.
  DrawRectangle(FloatRectangle(0, 0, 10, 10), {1, 1, 1, 0.5f}, bsOne, bdOne);
  EXPECT_EQ(R.Only("glEnable"), (std::vector<TGLCall>{{"glEnable", {GL_BLEND}}}));
  EXPECT_EQ(R.Only("glBlendFunc"), (std::vector<TGLCall>{{"glBlendFunc", {GL_ONE, GL_ONE}}}));
  EXPECT_EQ(R.Only("glDisable"), (std::vector<TGLCall>{{"glDisable", {GL_BLEND}}}));
  R.Clear();
  // The last argument forces blending although the colour is opaque.
  DrawRectangle(FloatRectangle(0, 0, 10, 10), {1, 1, 1, 1}, bsOne, bdOne, true);
  EXPECT_EQ(R.Count("glEnable"), 1);
  EXPECT_FALSE(RenderContext()->BlendingEnabled());
  R.Clear();
  // With a count of 0 the null pointer is not read; the call still reaches GL with nothing to
  // draw.
  DrawPrimitive2D(pmPoints, nullptr, 0, {1, 1, 1, 1});
  EXPECT_EQ(R.Only("glDrawArrays"), (std::vector<TGLCall>{{"glDrawArrays", {GL_POINTS, 0, 0}}}));
}

TEST_F(GLPrimitives, CircleShapes) {
  TGLCallRecorder R;
  DrawCircle({50, 50}, 10, 10, {1, 1, 1, 1}, 4);
  // A filled circle is separate triangles, three vertices to a slice: 4 * 3 = 12. The outline
  // below is a loop with one vertex per slice.
  EXPECT_EQ(R.Only("glDrawArrays"), (std::vector<TGLCall>{{"glDrawArrays", {GL_TRIANGLES, 0, 12}}}));
  R.Clear();
  DrawCircleOutline({50, 50}, 10, 10, {1, 1, 1, 1}, 1, 2);
  EXPECT_EQ(R.Only("glDrawArrays"), (std::vector<TGLCall>{{"glDrawArrays", {GL_LINE_LOOP, 0, 2}}}));
  // Two slices, accepted above, are the minimum. Both values below it must raise, with the
  // rejected number in the text.
  for (uint32_t Slices : {0u, 1u}) {
    try {
      DrawCircleOutline({50, 50}, 10, 10, {1, 1, 1, 1}, 1, Slices);
      FAIL() << Slices;
    } catch (const EArgumentOutOfRange& E) {
      EXPECT_EQ(std::string(E.what()), "DrawCircleOutline needs at least 2 slices, got " + std::to_string(Slices));
    }
  }
  // No slices: nothing to draw, no division.
  R.Clear();
  DrawCircle({50, 50}, 10, 10, {1, 1, 1, 1}, 0);
  EXPECT_EQ(R.Only("glDrawArrays"), (std::vector<TGLCall>{{"glDrawArrays", {GL_TRIANGLES, 0, 0}}}));
}

TEST_F(GLPrimitives, ViewportNotAtOriginWarns) {
  TWarningCollector W;
  RenderContext()->SetViewport(Rectangle(10, 10, 100, 100));
  DrawRectangle(FloatRectangle(0, 0, 10, 10), {1, 1, 1, 1});
  // Drawn twice because the warning comes with each draw and is not limited to the first.
  DrawRectangle(FloatRectangle(0, 0, 10, 10), {1, 1, 1, 1});
  EXPECT_EQ(W.CountContaining("Drawing DrawPrimitive2D (DrawRectangle etc.) when viewport (left,bottom) is not (0,0) "
                              "is undefined now"),
            2);
  // This flag silences the viewport warning, so the count stays at 2 after a third draw.
  RenderContext()->InternalClearColorsByDraw = true;
  DrawRectangle(FloatRectangle(0, 0, 10, 10), {1, 1, 1, 1});
  RenderContext()->InternalClearColorsByDraw = false;
  EXPECT_EQ(W.Items.size(), 2u);
  RenderContext()->SetViewport(Rectangle(0, 0, 256, 256));
}

TEST_F(GLPrimitives, BatchFlushedFirst) {
  // Static, so the hook's lambda can reach it without a capture. The assignment clears what an
  // earlier run of the test in this process left.
  static int Flushes = 0;
  Flushes = 0;
  SetBatchingFlushHook([] { ++Flushes; });
  DrawRectangle(FloatRectangle(0, 0, 10, 10), {1, 1, 1, 1});
  RenderContext()->ScissorEnable(Rectangle(0, 0, 5, 5));
  RenderContext()->ScissorDisable();
  SetBatchingFlushHook(nullptr);
  // One flush comes from the rectangle and one from each scissor change, even with no image
  // waiting.
  EXPECT_EQ(Flushes, 3);
}

TEST_F(GLPrimitives, VertexArrayPerRenderContext) {
  // One object holds a separate GL name per render context. Both contexts here sit on the same GL
  // context, so their names must differ, and a repeated request must return the stored name.
  TVertexArrayObject Vao(nullptr);
  auto A = std::make_unique<TRenderContext>(nullptr);
  auto B = std::make_unique<TRenderContext>(nullptr);
  const uint32_t NameA = Vao.InternalHandle(A.get());
  const uint32_t NameB = Vao.InternalHandle(B.get());
  EXPECT_NE(NameA, 0u);
  EXPECT_NE(NameA, NameB);
  EXPECT_EQ(Vao.InternalHandle(A.get()), NameA);
  glBindVertexArray(NameA);  // a vertex array exists once bound
  glBindVertexArray(NameB);
  glBindVertexArray(0);
  // Destroying a render context deletes its vertex array and leaves the other's alone.
  A.reset();
  EXPECT_EQ(Vao.HandlesCount(), 1);
  EXPECT_FALSE(glIsVertexArray(NameA));
  EXPECT_TRUE(glIsVertexArray(NameB));
}

// Blending factors that need GL 1.4 are replaced below it.
TEST(GLBlendFunctionOld, ColourFactorsReplaced) {
  const char* const Marker = "TAVREL_GL_CHILD";
  // The marker tells the two roles apart. The parent starts this test again in a child process,
  // whose environment makes Mesa report GL 1.3; the child finds the marker set and runs the
  // checks.
  if (testing::EnvironmentValue(Marker).empty()) {
    std::string Reason;
    if (!HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
    if (!testing::ChildSeesDriverVariables(&Reason)) GTEST_SKIP() << Reason;
    const testing::TChildResult R = testing::RunCurrentTestInChild({{"MESA_GL_VERSION_OVERRIDE", "1.3"}, {Marker, "1"}});
    EXPECT_EQ(R.ExitCode, 0) << R.Output;
    // A child that skipped would also exit with 0, so the parent looks for the line printed at the
    // end of the real check.
    EXPECT_NE(R.Output.find("blend function checked: GL 1.3"), std::string::npos) << R.Output;
    return;
  }
  TGLContextEGL Context;
  Context.Open();
  ASSERT_FALSE(GLFeatures()->Version_1_4) << GLVersion()->VersionString;
  TWarningCollector W;
  TGLCallRecorder R;
  GLBlendFunction(bsSrcColor, bdDstColor);
  // Both factors are replaced, by the usual alpha blending pair, in one call, with a warning for
  // each of them.
  EXPECT_EQ(R.Calls(), (std::vector<TGLCall>{{"glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}}}));
  ASSERT_EQ(W.Items.size(), 2u);
  EXPECT_EQ(W.Items[0].Category, "Blending");
  EXPECT_EQ(W.Items[0].Message, "Blending factor \"SRC_COLOR\" as \"source\" requires OpenGL 1.4");
  EXPECT_EQ(W.Items[1].Message, "Blending factor \"DST_COLOR\" as \"destination\" requires OpenGL 1.4");
  const std::string Version = GLVersion()->VersionString;
  Context.Close();
  // Printed only when nothing failed, because the parent takes this line as proof.
  if (!::testing::Test::HasFailure()) std::printf("blend function checked: GL %s\n", Version.c_str());
}

}  // namespace
}  // namespace tavrel
