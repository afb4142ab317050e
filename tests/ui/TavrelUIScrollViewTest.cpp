#include <gtest/gtest.h>

#include "base/TavrelTimeUtils.h"
#include "math/TavrelBorder.h"
#include "math/TavrelVectorsPersistent.h"
#include "ui/TavrelUIScrollView.h"
#include "ui/UITestUtils.h"

namespace tavrel {
namespace {

using test::TTestContainer;

TTimerValue GNow = 1;
TTimerValue Now() { return GNow; }

// A scroll view 100 high (UI scale 1) over a content of ContentHeight, top-level in an 800 x 600
// container, updated by an injected clock.
class ScrollView : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterUIControls();
    SetTimerSource(&Now);
    GNow = TimerFrequency();
    View.SetWidth(200);
    View.SetHeight(100);
    View.ScrollArea()->InsertFront(&Content);
    Content.SetWidth(150);
    Content.SetHeight(400);
    C.Controls().InsertFront(&View);
    Step(0.01);
  }
  void TearDown() override {
    C.Controls().Clear();
    SetTimerSource(nullptr);
  }
  void Step(double Seconds) {
    GNow += static_cast<TTimerValue>(Seconds * static_cast<double>(TimerFrequency()));
    C.EventUpdate();
  }
  TTestContainer C{800, 600};
  TTavrelScrollView View{nullptr};
  TTavrelUserInterface Content{nullptr};
};

TEST_F(ScrollView, Geometry) {
  EXPECT_TRUE(View.ScrollbarVisible());
  EXPECT_FLOAT_EQ(View.GetScrollMax(), 300);
  EXPECT_FLOAT_EQ(View.ScrollbarFrameRect().Width, 20);  // the theme's width
  EXPECT_FLOAT_EQ(View.ScrollbarFrameRect().Left, 180);
  EXPECT_FLOAT_EQ(View.ScrollbarSliderRect().Height, 25);
  EXPECT_FLOAT_EQ(View.ScrollbarSliderRect().Bottom, 75);  // at the top at offset 0
  View.SetScroll(150);
  Step(0.01);
  EXPECT_FLOAT_EQ(View.ScrollbarSliderRect().Bottom - View.ScrollbarFrameRect().Bottom, 37.5f);
  // The content is moved up by the offset.
  EXPECT_FLOAT_EQ(Content.RenderRectangle().Top(), 100 + 150);
  // A taller content: the theme's minimum slider size.
  Content.SetHeight(2000);
  Step(0.01);
  EXPECT_FLOAT_EQ(View.ScrollbarSliderRect().Height, 20);
  // Margins, the left side and an explicit width.
  View.SetScrollbarVerticalMargin(10);
  View.ScrollBarLeft = true;
  View.ScrollBarWidth = 8;
  Step(0.01);
  EXPECT_FLOAT_EQ(View.ScrollbarFrameRect().Left, 0);
  EXPECT_FLOAT_EQ(View.ScrollbarFrameRect().Width, 8);
  EXPECT_FLOAT_EQ(View.ScrollbarFrameRect().Bottom, 10);
  EXPECT_FLOAT_EQ(View.ScrollbarFrameRect().Height, 80);
  // The offset is not saved; the defaults of the area.
  EXPECT_FALSE(View.ScrollStored());
  EXPECT_TRUE(View.ScrollArea()->AutoSizeToChildren());
  EXPECT_TRUE(View.ClipChildren());
  EXPECT_EQ(View.ScrollArea()->Name(), "ScrollArea");
}

TEST_F(ScrollView, ShortContentTakesNoScrollInput) {
  Content.SetHeight(80);
  View.SetScroll(50);  // clamped to 0
  Step(0.01);
  EXPECT_FALSE(View.ScrollbarVisible());
  EXPECT_FLOAT_EQ(View.GetScroll(), 0);
  EXPECT_FALSE(View.Press(InputMouseWheel({50, 50}, 1, true)));
  EXPECT_FALSE(View.Press(InputKey({50, 50}, keyPageDown, "")));
  EXPECT_FALSE(View.Press(InputMouseButton({50, 50}, buttonLeft, 0)));
  EXPECT_TRUE(View.Release(InputMouseButton({50, 50}, buttonLeft, 0)));
  EXPECT_FALSE(View.Release(InputMouseButton({50, 50}, buttonRight, 0)));
}

TEST_F(ScrollView, KeysWheelAndPages) {
  struct TCase {
    float Start;
    TInputPressRelease Event;
    float Expected;
  };
  const TCase Cases[] = {
      {10, InputMouseWheel({50, 50}, 1, true), 0},  // one notch up, clamped
      {100, InputMouseWheel({50, 50}, -2, true), 140},
      {100, InputKey({50, 50}, keyPageDown, ""), 200},
      {100, InputKey({50, 50}, keyNumpadPageUp, ""), 0},
      {250, InputKey({50, 50}, keyPageDown, ""), 300},
      {100, InputKey({50, 50}, keyEnd, ""), 300},
      {100, InputKey({50, 50}, keyNumpadHome, ""), 0},
  };
  for (const TCase& T : Cases) {
    SCOPED_TRACE(T.Event.ToString());
    View.SetScroll(T.Start);
    EXPECT_TRUE(View.Press(T.Event));
    EXPECT_FLOAT_EQ(View.GetScroll(), T.Expected);
  }
  EXPECT_FALSE(View.Press(InputKey({50, 50}, keyA, "a")));
  EXPECT_FALSE(View.Press(InputMouseWheel({50, 50}, 1, false)));  // horizontal wheel
  // A held arrow scrolls KeyScrollSpeed units per second and takes the input.
  View.SetScroll(0);
  C.Pressed()->KeyDown(keyArrowDown, "");
  Step(0.25);
  EXPECT_FLOAT_EQ(View.GetScroll(), 50);
  C.Pressed()->KeyDown(keyArrowUp, "");
  Step(0.25);
  EXPECT_FLOAT_EQ(View.GetScroll(), 50);  // both held cancel out
  std::string S;
  C.Pressed()->KeyUp(keyArrowDown, S);
  C.Pressed()->KeyUp(keyArrowUp, S);
}

TEST_F(ScrollView, ScrollBarClicksAndDragging) {
  View.SetScroll(100);
  Step(0.01);
  const TFloatRectangle Slider = View.ScrollbarSliderRect();
  // Below the slider: one visible height down.
  const TInputPressRelease Below = InputMouseButton({190, Slider.Bottom - 5}, buttonLeft, 0);
  EXPECT_TRUE(C.EventPress(Below));
  EXPECT_FLOAT_EQ(View.GetScroll(), 200);
  C.EventRelease(Below);
  Step(0.01);
  // Above it: one visible height up.
  const TInputPressRelease Above = InputMouseButton({190, View.ScrollbarSliderRect().Top() + 1}, buttonLeft, 0);
  C.EventPress(Above);
  EXPECT_FLOAT_EQ(View.GetScroll(), 100);
  C.EventRelease(Above);
  Step(0.01);
  // On it: dragging the slider down by the frame's height scrolls through the whole content.
  const TVector2 On{190, View.ScrollbarSliderRect().Center().Y};
  C.EventPress(InputMouseButton(On, buttonLeft, 0));
  EXPECT_TRUE(View.DraggingScrollbar());
  EXPECT_TRUE(View.Motion(InputMotion(On, {On.X, On.Y - 10}, TTavrelMouseButtons{buttonLeft}, 0)));
  EXPECT_FLOAT_EQ(View.GetScroll(), 140);  // 10 pixels of a 100-pixel frame over 400 units
  // Released outside the view: the view captured the press and hears the release.
  C.EventRelease(InputMouseButton({700, 500}, buttonLeft, 0));
  EXPECT_FALSE(View.DraggingScrollbar());
}

TEST_F(ScrollView, DragInertiaAndFade) {
  View.SetScroll(100);
  C.SetMousePressed(TTavrelMouseButtons{buttonLeft});
  EXPECT_TRUE(View.Press(InputMouseButton({50, 50}, buttonLeft, 0)));  // takes the left click
  // Dragging up by 10 pixels in 0.1 s: 100 units per second.
  EXPECT_TRUE(View.Motion(InputMotion({50, 50}, {50, 60}, TTavrelMouseButtons{buttonLeft}, 0)));
  EXPECT_FLOAT_EQ(View.GetScroll(), 110);
  Step(0.1);
  EXPECT_NEAR(View.DragSpeed(), 100, 1e-3);
  EXPECT_NEAR(View.ScrollbarActiveFactor(), 0.2f, 1e-4);  // 0.1 s of turning active
  // Released while moving: the speed falls linearly to 0 over half a second.
  C.SetMousePressed({});
  Step(0.1);  // V = 80 units per second for 0.1 s
  EXPECT_NEAR(View.GetScroll(), 118, 1e-3);
  EXPECT_NEAR(View.ScrollbarActiveFactor(), 0.8f, 1e-4);
  Step(0.1);  // V = 60
  EXPECT_NEAR(View.GetScroll(), 124, 1e-3);
  Step(0.4);  // past half a second: no more movement, faded out
  EXPECT_NEAR(View.GetScroll(), 124, 1e-3);
  EXPECT_FLOAT_EQ(View.ScrollbarActiveFactor(), 0);
  // Held for more than half a second: fully active; held still, no speed.
  C.SetMousePressed(TTavrelMouseButtons{buttonLeft});
  Step(0.3);
  Step(0.3);
  EXPECT_FLOAT_EQ(View.ScrollbarActiveFactor(), 1);
  EXPECT_EQ(View.DragSpeed(), 0);
  C.SetMousePressed({});

  // Inertia stops at once at an end.
  View.SetScroll(295);
  C.SetMousePressed(TTavrelMouseButtons{buttonLeft});
  View.Motion(InputMotion({50, 50}, {50, 53}, TTavrelMouseButtons{buttonLeft}, 0));
  Step(0.01);  // 300 units per second
  C.SetMousePressed({});
  Step(0.1);
  EXPECT_FLOAT_EQ(View.GetScroll(), 300);
  Step(0.1);
  EXPECT_FLOAT_EQ(View.GetScroll(), 300);
  // A wheel scroll stops the inertia.
  View.SetScroll(100);
  C.SetMousePressed(TTavrelMouseButtons{buttonLeft});
  View.Motion(InputMotion({50, 50}, {50, 55}, TTavrelMouseButtons{buttonLeft}, 0));
  Step(0.05);
  C.SetMousePressed({});
  View.Press(InputMouseWheel({50, 50}, 1, true));
  EXPECT_EQ(View.DragSpeed(), 0);
}

TEST_F(ScrollView, InactiveTint) {
  EXPECT_FLOAT_EQ(View.TintScrollBarInactive.X, 1);
  View.TintScrollBarInactivePersistent()->SetValue({0.5f, 0.5f, 0.5f, 0.5f});
  EXPECT_FLOAT_EQ(View.TintScrollBarInactive.W, 0.5f);
}

TEST(ScrollArea, OnlyAsTheViewsSubComponent) {
  TTavrelScrollView View(nullptr);
  EXPECT_THROW(TTavrelScrollArea A(nullptr), Exception);
  EXPECT_THROW(TTavrelScrollArea A(&View), Exception);  // the view has its area already
  TTavrelUserInterface Other(nullptr);
  try {
    TTavrelScrollArea A(&Other);
    FAIL();
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(),
                 "TTavrelScrollArea can only be created as a subcomponent of TTavrelScrollView, do not create it "
                 "yourself");
  }
}

TEST(ScrollViewManual, OffsetClampedAndReported) {
  TTavrelScrollViewManual M(nullptr);
  int Changes = 0;
  struct TCounter {
    int* N;
    void Changed(TObject*) { ++*N; }
  } Counter{&Changes};
  M.OnChange = {&Counter, &TCounter::Changed};
  EXPECT_TRUE(M.ScrollStored());
  M.SetScroll(20);
  EXPECT_FLOAT_EQ(M.GetScroll(), 9);
  EXPECT_EQ(Changes, 1);
  M.SetScroll(9);
  EXPECT_EQ(Changes, 1);
  M.SetCompleteSize(5);
  EXPECT_FLOAT_EQ(M.GetScroll(), 4);
  EXPECT_EQ(Changes, 2);
  M.SetPageSize(5);
  EXPECT_FLOAT_EQ(M.GetScroll(), 0);
  EXPECT_EQ(Changes, 3);
}

}  // namespace
}  // namespace tavrel
