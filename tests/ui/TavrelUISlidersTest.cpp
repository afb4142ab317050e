/*
 * Drives the float and integer sliders through simulated mouse, key and motion events and checks
 * the values, texts and OnChange calls that result. The fixture's container supplies a fixed-width
 * font, and Insert connects each slider to a counter in the fixture, so a test can compare the
 * count before and after an event. Mouse positions are derived from a fraction of the thumb's
 * travel, which ties the expected values to the default 200 x 30 size. The last test goes through
 * the container instead, to see how a held key affects the controls behind.
 */
#include <gtest/gtest.h>

#include "files/TavrelComponentSerialize.h"
#include "ui/TavrelUISliders.h"
#include "ui/TextTestFont.h"
#include "ui/UITestUtils.h"

namespace tavrel {
namespace {

using test::TFixedWidthFont;
using test::TTestContainer;

// A 200 x 30 slider at (0, 0) at UI scale 1: a 30 x 30 thumb whose centre runs from 15 to 185.
class Slider : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterComponentSerialize();
    RegisterUIControls();
    C.SetDefaultFont(&Font);
  }
  void TearDown() override {
    C.Controls().Clear();
    FreeDefaultUIFont();
  }
  // Inverse of XToFraction at the default width: the travel is 200 - 30 = 170, so 0.375 gives 15 +
  // 63.75 = 78.75.
  static float XAt(float Fraction) { return 15 + Fraction * 170; }
  template <class T>
  void Insert(T& S) {
    C.Controls().InsertFront(&S);
    // Connected after the insertion, so the count starts with what the test itself does.
    S.OnChange = {this, &Slider::Changed};
  }

 public:
  void Changed(TObject*) { ++Changes; }

 protected:
  TFixedWidthFont Font;
  TTestContainer C{800, 600};
  int Changes = 0;
};

TEST_F(Slider, ThumbGeometry) {
  TTavrelFloatSlider S(nullptr);
  Insert(S);
  EXPECT_FLOAT_EQ(S.Width(), 200);
  EXPECT_FLOAT_EQ(S.Height(), 30);
  float TW, TH;
  S.ThumbSize(TW, TH);
  EXPECT_FLOAT_EQ(TW, 30);
  EXPECT_FLOAT_EQ(TH, 30);
  EXPECT_FLOAT_EQ(S.XToFraction(15), 0);
  EXPECT_FLOAT_EQ(S.XToFraction(0), 0);
  EXPECT_FLOAT_EQ(S.XToFraction(185), 1);
  EXPECT_FLOAT_EQ(S.XToFraction(100), 0.5f);
  // Narrower than the thumb: no failure, the halves give the ends.
  S.SetWidth(20);
  EXPECT_FLOAT_EQ(S.XToFraction(5), 0);
  EXPECT_FLOAT_EQ(S.XToFraction(15), 1);
  S.SetWidth(30);
  // With the width equal to the thumb the travel is zero, so either side of the middle at 15
  // decides between 0 and 1.
  EXPECT_FLOAT_EQ(S.XToFraction(14), 0);
  EXPECT_FLOAT_EQ(S.XToFraction(16), 1);
}

TEST_F(Slider, FloatSnapping) {
  struct TCase {
    float MultipleOf, Min, Max, Fraction, Expected;
  };
  // The value is Min + Fraction * (Max - Min), rounded to a multiple with halves to even, then
  // clamped. For 0.25 over -1..1, fraction 0.3125 is -0.375, or -1.5 steps, which rounds to -2
  // steps: -0.5. The sign of MultipleOf makes no difference, and 0 turns snapping off.
  const TCase Cases[] = {
      {0.25f, 0, 1, 0.375f, 0.5f},  {0.25f, 0, 1, 0.3f, 0.25f},  {-0.25f, 0, 1, 0.375f, 0.5f},
      {-0.25f, 0, 1, 0.3f, 0.25f},  {0, 0, 1, 0.3f, 0.3f},       {0.25f, -1, 1, 0.3125f, -0.5f},
      {0.25f, -1, 1, 0.35f, -0.25f}, {0.3f, 0, 1, 1, 0.9f}, {0.5f, 0, 0.9f, 1, 0.9f},  // 1 clamped to Max
      {0, 2, 2, 0.7f, 2},  // Min = Max: the click still sets Min
  };
  for (const TCase& T : Cases) {
    SCOPED_TRACE(::testing::Message() << T.MultipleOf << " " << T.Fraction);
    TTavrelFloatSlider S(nullptr);
    Insert(S);
    S.MultipleOf = T.MultipleOf;
    S.SetMin(T.Min);
    S.SetMax(T.Max);
    // Taken after the setters, so the comparison below covers the press alone.
    const int Before = Changes;
    EXPECT_TRUE(S.Press(InputMouseButton({XAt(T.Fraction), 10}, buttonLeft, 0)));
    EXPECT_NEAR(S.Value(), T.Expected, 1e-5);
    EXPECT_EQ(Changes, Before + 1);
    // S dies at the end of this pass while the container lives on, so it has to leave the list
    // first.
    C.Controls().Remove(&S);
  }
}

TEST_F(Slider, FloatKeysAndText) {
  TTavrelFloatSlider S(nullptr);
  Insert(S);
  S.SetValue(0.995f);
  EXPECT_EQ(Changes, 0);  // code never calls OnChange
  EXPECT_TRUE(S.Press(InputKey({}, keyArrowRight, "")));
  // The step would pass 1 and is clamped; the next press changes nothing but still counts as a
  // change.
  EXPECT_FLOAT_EQ(S.Value(), 1);
  EXPECT_TRUE(S.Press(InputKey({}, keyArrowRight, "")));
  EXPECT_FLOAT_EQ(S.Value(), 1);
  EXPECT_EQ(Changes, 2);
  S.MultipleOf = 0.3f;
  S.SetValue(0.1f);
  S.Press(InputKey({}, keyArrowRight, ""));
  EXPECT_FLOAT_EQ(S.Value(), 0.4f);  // the raw step, not snapped
  S.Press(InputKey({}, keyArrowLeft, ""));
  S.Press(InputKey({}, keyArrowLeft, ""));
  // 0.4 goes to 0.1, then to -0.2, which is clamped to 0.
  EXPECT_FLOAT_EQ(S.Value(), 0);
  EXPECT_FALSE(S.Press(InputKey({}, keyArrowUp, "")));
  EXPECT_FALSE(S.Press(InputMouseButton({50, 10}, buttonRight, 0)));
  // Dragging with the left button.
  EXPECT_FALSE(S.Motion(InputMotion({50, 10}, {100, 10}, {}, 0)));
  EXPECT_TRUE(S.Motion(InputMotion({50, 10}, {XAt(1), 10}, TTavrelMouseButtons{buttonLeft}, 0)));
  EXPECT_FLOAT_EQ(S.Value(), 0.9f);  // 1 snapped to 0.3 multiples is 0.9
  // Texts.
  EXPECT_EQ(S.ValueToStr(0.25f), "0.25");
  EXPECT_EQ(S.ValueToStr(1), "1");
  S.SetValue(0.5f);
  EXPECT_EQ(S.DisplayText(), "0.5");
  S.SetCaption("Volume");
  EXPECT_EQ(S.DisplayText(), "Volume: 0.5");
}

TEST_F(Slider, Integer) {
  TTavrelIntegerSlider S(nullptr);
  Insert(S);
  EXPECT_EQ(S.Max(), 10);
  struct TCase {
    float Fraction;
    int32_t Expected;
  };
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
  for (const TCase T : {TCase{0.25f, 2}, TCase{0, 0}, TCase{1, 10}, TCase{0.5f, 5}}) {
    SCOPED_TRACE(T.Fraction);
    EXPECT_TRUE(S.Press(InputMouseButton({XAt(T.Fraction), 10}, buttonLeft, 0)));
    EXPECT_EQ(S.Value(), T.Expected);
  }
  S.SetMax(4);
  // With Max 4 these two clicks land on halves: 0.875 * 4 = 3.5 gives 4, and 0.625 * 4 = 2.5 gives
  // 2.
  S.Press(InputMouseButton({XAt(0.875f), 10}, buttonLeft, 0));
  EXPECT_EQ(S.Value(), 4);
  S.Press(InputMouseButton({XAt(0.625f), 10}, buttonLeft, 0));
  EXPECT_EQ(S.Value(), 2);
  S.SetMax(10);
  S.SetValue(50);  // kept, no OnChange
  const int Before = Changes;
  EXPECT_EQ(S.Value(), 50);
  EXPECT_EQ(S.DisplayText(), "50");
  EXPECT_EQ(Changes, Before);
  S.Press(InputKey({}, keyArrowRight, ""));
  // The step starts from the out-of-range 50 and the result is clamped to Max, so one press brings
  // it back to 10.
  EXPECT_EQ(S.Value(), 10);
  S.SetValue(0);
  S.Press(InputKey({}, keyArrowLeft, ""));
  EXPECT_EQ(S.Value(), 0);
  S.Press(InputKey({}, keyArrowRight, ""));
  EXPECT_EQ(S.Value(), 1);
  EXPECT_EQ(Changes, Before + 3);  // arrows call OnChange also at the ends
  EXPECT_EQ(S.ValueToStr(-7), "-7");
}

TEST_F(Slider, HeldArrowTakesTheInput) {
  TTavrelIntegerSlider S(nullptr);
  test::TLogControl Behind(nullptr, "Behind", nullptr);
  std::vector<std::string> Log;
  Behind.Log = &Log;
  // Inserted before the slider, so the slider is in front and gets the input first.
  C.Controls().InsertFront(&Behind);
  Insert(S);
  // Sets the key as held down without sending a press event, so only the update can notice it.
  C.Pressed()->KeyDown(keyArrowRight, "");
  C.EventUpdate();
  ASSERT_FALSE(Behind.UpdateHandleInput.empty());
  EXPECT_FALSE(Behind.UpdateHandleInput.back());
  std::string K;
  C.Pressed()->KeyUp(keyArrowRight, K);
  C.EventUpdate();
  EXPECT_TRUE(Behind.UpdateHandleInput.back());
}

}  // namespace
}  // namespace tavrel
