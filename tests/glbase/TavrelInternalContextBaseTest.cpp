/*
 * Checks how context requirements are described and enforced, and how contexts are counted and
 * shared through their life cycle. The requirements are tested as plain values, compared with the
 * exact text they produce. The life cycle runs on a fake context that only counts calls, so no
 * real OpenGL context is opened. The number of initialised contexts is shared by the whole
 * process, so the checks compare it with its value at the start of the test.
 */
#include "glbase/TavrelInternalContextBase.h"

#include <gtest/gtest.h>

#include "glbase/GLBaseTestUtils.h"

namespace tavrel {
namespace {

TEST(GLContextRequirements, DefaultsAndColorBits) {
  TGLContextRequirements R(nullptr);
  EXPECT_TRUE(R.DoubleBuffer);
  EXPECT_EQ(R.DepthBits, 24u);
  EXPECT_EQ(R.StencilBits, 8u);
  EXPECT_EQ(R.MultiSampling, 1u);
  EXPECT_EQ(R.ColorBits(), 0u);
  // Attributes left at 0 and a multisampling of 1 count as not requested and are missing from the
  // text.
  EXPECT_EQ(R.RequestedBufferAttributes(),
            "double buffered, with 24-bits sized depth buffer, with 8-bits sized stencil buffer");
  // Red and blue get a third, rounded down, and green takes the rest, so the sum stays exact: 32
  // gives 10 + 12 + 10, and 1 gives 0 + 1 + 0.
  const std::tuple<uint32_t, uint32_t, uint32_t, uint32_t> Cases[] = {
      {16, 5, 6, 5}, {24, 8, 8, 8}, {32, 10, 12, 10}, {1, 0, 1, 0}, {0, 0, 0, 0}};
  for (const auto& [C, Red, Green, Blue] : Cases) {
    R.SetColorBits(C);
    EXPECT_EQ(R.RedBits, Red);
    EXPECT_EQ(R.GreenBits, Green);
    EXPECT_EQ(R.BlueBits, Blue);
    EXPECT_EQ(R.ColorBits(), C);
  }
  R.SetColorBits(24);
  R.DoubleBuffer = false;
  R.DepthBits = 0;
  R.AlphaBits = 8;
  R.MultiSampling = 4;
  EXPECT_EQ(R.RequestedBufferAttributes(),
            "single buffered, with RGB colors bits (8, 8, 8) (total 24 color bits), with 8-bits sized stencil buffer, "
            "with 8-bits sized alpha channel, with multisampling (4 samples)");
  // ColorBits is published but never stored.
  const TPropInfo* P = TGLContextRequirements::StaticClassInfo().Properties().Find("ColorBits");
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->Storage(), psNever);
}

// Turns the outcome into text that can be compared: the message on refusal, an empty string when
// the attributes are accepted. Other exceptions pass through and fail the test.
std::string CheckMessage(const TGLContextRequirements& R, uint32_t Stencil, uint32_t Depth, uint32_t Alpha,
                         uint32_t Samples) {
  try {
    R.CheckRequestedBufferAttributes("ChoosePixelFormat", Stencil, Depth, Alpha, Samples);
  } catch (const EGLContextNotPossible& E) {
    return E.what();
  }
  return "";
}

TEST(GLContextRequirements, CheckProvided) {
  TGLContextRequirements R(nullptr);
  // Stencil and depth both fall short here (0 < 8 and 16 < 24), and the stencil buffer is the one
  // reported.
  EXPECT_EQ(CheckMessage(R, 0, 16, 0, 0),
            "ChoosePixelFormat provided OpenGL context with stencil buffer 0-bits sized but at least 8-bits sized is "
            "required");
  EXPECT_EQ(CheckMessage(R, 8, 16, 0, 0),
            "ChoosePixelFormat provided OpenGL context with depth buffer 16-bits sized but at least 24-bits sized is "
            "required");
  EXPECT_EQ(CheckMessage(R, 8, 24, 0, 0), "");
  R.AlphaBits = 8;
  EXPECT_EQ(CheckMessage(R, 8, 24, 0, 0),
            "ChoosePixelFormat provided OpenGL context with alpha channel 0-bits sized but at least 8-bits sized is "
            "required");
  R.AlphaBits = 0;
  R.MultiSampling = 1;
  // 1 asks for no multisampling, so 0 provided samples are enough.
  EXPECT_EQ(CheckMessage(R, 8, 24, 0, 0), "");
  R.MultiSampling = 4;
  EXPECT_EQ(CheckMessage(R, 8, 24, 0, 2),
            "ChoosePixelFormat provided OpenGL context with 2 samples for multisampling (<= 1 means that no "
            "multisampling was provided) but at last 4 samples for multisampling is required");
  // The requirement is a minimum, so an equal count passes.
  EXPECT_EQ(CheckMessage(R, 8, 24, 0, 4), "");
}

// A context that records the platform calls.
class TFakeContext : public TGLContext {
 public:
  bool FailInitialize = false;
  int Initializes = 0, Finalizes = 0, Currents = 0, Swaps = 0;

 protected:
  void InitializeCore(const TGLContextRequirements&) override {
    // Counted before the throw, so a failed attempt is recorded too.
    ++Initializes;
    if (FailInitialize) throw EGLContextNotPossible("no");
  }
  void FinalizeCore() override { ++Finalizes; }
  void MakeCurrentCore() override { ++Currents; }
  void SwapBuffersCore() override { ++Swaps; }
};

TEST(GLContext, LifeCycleAndSharing) {
  // Contexts opened elsewhere in the process may still be initialised. Then one of those may be
  // the shared one, so the shared context is checked only when this starts at 0.
  const int32_t Before = TGLContext::InitializedContextsCount();
  TGLContextRequirements R(nullptr);
  TFakeContext A, B, Failing;
  if (Before == 0) {
    EXPECT_EQ(TGLContext::SharedContext(), nullptr);
  }
  A.Finalize();  // not initialised: nothing
  EXPECT_EQ(A.Finalizes, 0);
  A.Initialize(R);
  A.Initialize(R);
  // The second call finds the context initialised and does not reach the platform again.
  EXPECT_EQ(A.Initializes, 1);
  EXPECT_TRUE(A.Initialized());
  EXPECT_EQ(TGLContext::InitializedContextsCount(), Before + 1);
  B.Initialize(R);
  if (Before == 0) {
    // The earlier context remains the shared one when a second is initialised.
    EXPECT_EQ(TGLContext::SharedContext(), &A);
  }
  EXPECT_EQ(TGLContext::InitializedContextsCount(), Before + 2);

  Failing.FailInitialize = true;
  EXPECT_THROW(Failing.Initialize(R), EGLContextNotPossible);
  // A failed start still runs the platform clean-up once, so that whatever was partly created can
  // be released, and the context is not counted.
  EXPECT_EQ(Failing.Finalizes, 1);
  EXPECT_FALSE(Failing.Initialized());
  EXPECT_EQ(TGLContext::InitializedContextsCount(), Before + 2);

  A.MakeCurrent();
  A.SwapBuffers();
  EXPECT_EQ(A.Currents, 1);
  EXPECT_EQ(A.Swaps, 1);
  A.Finalize();
  EXPECT_EQ(A.Finalizes, 1);
  EXPECT_FALSE(A.Initialized());
  if (Before == 0) {
    // With A gone, the role passes to the context that is still initialised.
    EXPECT_EQ(TGLContext::SharedContext(), &B);
  }

  testing::TWarningCollector W;
  {
    // The inner scope makes the destructor run while the context is still initialised.
    TFakeContext Leaked;
    Leaked.Initialize(R);
  }
  ASSERT_EQ(W.Items.size(), 1u);
  EXPECT_EQ(W.Items[0].Category, "TGLContext");
  EXPECT_EQ(W.Items[0].Message,
            "Destroying TGLContext instance with initialized OpenGL context; you should call Finalize first");
  B.Finalize();
  // B was finalised above and the leaked context never was, so reaching the starting value shows
  // that destruction also takes a context out of the count.
  EXPECT_EQ(TGLContext::InitializedContextsCount(), Before);
}

}  // namespace
}  // namespace tavrel
