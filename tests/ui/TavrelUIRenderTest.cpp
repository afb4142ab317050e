/*
 * Draws controls through a real OpenGL context and checks the resulting pixels, and that closing
 * and reopening reach a control. The fixture opens a 128 x 128 headless context for each test and
 * skips the test where none can be had. The containers are of the same size.
 */
#include <gtest/gtest.h>

#include <array>

#include "glbase/TavrelGLContextEGL.h"
#include "glbase/TavrelGLImages.h"
#include "glbase/TavrelRenderContext.h"
#include "images/TavrelImages.h"
#include "math/TavrelBorder.h"
#include "ui/TavrelUIRender.h"
#include "ui/UITestUtils.h"

namespace tavrel {
namespace {

using test::TLogControl;
using test::TTestContainer;

// A control filled with one colour through its border strips.
class TFilled : public TTavrelUserInterface {
 public:
  TFilled(const TTavrelColor& Color, float X, float Y) : TTavrelUserInterface(nullptr) {
    SetWidth(40);
    SetHeight(40);
    SetTranslation({X, Y});
    // 20 from all four sides of a 40 x 40 control: opposite strips meet, leaving no hole in the
    // middle.
    Border()->SetAllSides(20);
    SetBorderColor(Color);
  }
};

class UIRender : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string Reason;
    if (!HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
    Context = std::make_unique<TGLContextEGL>();
    Context->Width = 128;
    Context->Height = 128;
    Context->Open();
  }
  void TearDown() override {
    // Also runs after a skip in SetUp, when there is no context to close.
    if (Context) Context->Close();
  }
  std::unique_ptr<TGLContextEGL> Context;
};

TEST_F(UIRender, ControlsDrawBackToFront) {
  TTestContainer C(128, 128);
  C.BackgroundColor = {0, 0, 0, 1};
  TFilled Red({1, 0, 0, 1}, 10, 10), Green({0, 1, 0, 1}, 30, 30);
  C.Controls().InsertFront(&Red);
  C.Controls().InsertFront(&Green);
  std::unique_ptr<TRGBImage> Image = C.SaveScreen(C.Rect());
  ASSERT_TRUE(Image);
  auto Pixel = [&](int X, int Y) {
    const uint8_t* P = reinterpret_cast<const uint8_t*>(Image->PixelPtr(X, Y, 0));
    return std::array<int, 3>{P[0], P[1], P[2]};
  };
  EXPECT_EQ(Pixel(15, 15), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(Pixel(40, 40), (std::array<int, 3>{0, 255, 0}));  // the front one wins
  EXPECT_EQ(Pixel(100, 15), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(UIRender, ContextCloseAndReopenReachControlsOnce) {
  std::vector<std::string> Log;
  TTestContainer C(128, 128);
  TLogControl A(nullptr, "A", &Log);
  C.Controls().InsertFront(&A);
  C.EventRender();
  EXPECT_EQ(A.Renders, 1);
  // The first render may already have opened A, so the counters restart here and the pair below is
  // counted alone.
  A.Opens = A.Closes = 0;
  C.EventClose(2);
  C.EventOpen(2);
  EXPECT_EQ(A.Closes, 1);
  EXPECT_EQ(A.Opens, 1);
}

}  // namespace
}  // namespace tavrel
