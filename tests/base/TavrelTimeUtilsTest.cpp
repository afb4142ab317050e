/*
 * Checks the number and text forms of date-times, then the frame timing of TFramesPerSecond
 * against a clock moved by hand. The fixture installs FakeClock as the timer source before each of
 * its tests, and Advance adds seconds to the shared FakeNow, so steps and rates come out as known
 * figures without waiting. A rendered frame runs UpdateBegin, RenderBegin, RenderEnd, and the
 * rates change when a later UpdateBegin closes the measuring window.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "base/TavrelTimeUtils.h"

using namespace tavrel;

namespace {

// A clock the test moves by hand, in ticks of TimerFrequency.
TTimerValue FakeNow = 1;
TTimerValue FakeClock() { return FakeNow; }
void Advance(double Seconds) { FakeNow += static_cast<TTimerValue>(std::llround(Seconds * TimerFrequency())); }

class FramesPerSecondTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // FakeNow outlives the fixture object, so each test sets it afresh. Starting at 1000 seconds
    // keeps it away from 0, which TimerIsSet takes as not set.
    FakeNow = 1000 * TimerFrequency();
    SetTimerSource(&FakeClock);
  }
  void TearDown() override { SetTimerSource(nullptr); }
};

}  // namespace

TEST(Timer, DateTimeTexts) {
  EXPECT_EQ(DateTimeToLogText(EncodeDateTime(2024, 3, 5, 14, 7, 9)), "2024-03-05 at 14:07:09");
  EXPECT_EQ(DateTimeToLogText(EncodeDateTime(1899, 12, 30, 0, 0, 0)), "1899-12-30 at 00:00:00");
  // The value counts days from 1899-12-30, with the time of day as the fraction, so noon on day 0
  // is 0.5.
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30, 12, 0, 0), 0.5);
  EXPECT_DOUBLE_EQ(EncodeDateTime(1970, 1, 1, 0, 0, 0), 25569.0);
  // Just before midnight stays on its day; leap days decode.
  EXPECT_EQ(DateTimeToLogText(EncodeDateTime(2023, 12, 31, 23, 59, 59, 999)), "2023-12-31 at 23:59:59");
  EXPECT_EQ(DateToIsoText(EncodeDateTime(2024, 2, 29, 0, 0, 0)), "2024-02-29");
  EXPECT_EQ(TimeToLongText(EncodeDateTime(2024, 2, 29, 8, 5, 3)), "08:05:03");
  int Y, M, D, H, N, S, Ms;
  DecodeDateTime(EncodeDateTime(2031, 7, 14, 1, 2, 3, 456), Y, M, D, H, N, S, Ms);
  EXPECT_EQ((std::vector<int>{Y, M, D, H, N, S, Ms}), (std::vector<int>{2031, 7, 14, 1, 2, 3, 456}));

  const time_t Now = time(nullptr);
  const tm Local = *std::localtime(&Now);
  DecodeDateTime(LocalNow(), Y, M, D, H, N, S, Ms);
  EXPECT_EQ(Y, Local.tm_year + 1900);
  EXPECT_EQ(M, Local.tm_mon + 1);
}

TEST_F(FramesPerSecondTest, InitialValuesAndFirstUpdate) {
  TFramesPerSecond F;
  // The initial step is 1/60 in single precision widened to double, so it differs from the double
  // 1.0 / 60.0 after about eight digits.
  EXPECT_EQ(F.SecondsPassed(), static_cast<double>(1.0f / 60.0f));
  EXPECT_EQ(F.SecondsPassed(), 0.01666666753590107);
  EXPECT_EQ(F.WallClockFps(), 60.0);
  EXPECT_EQ(F.RenderTimeFps(), 60.0);
  EXPECT_EQ(F.MaxStepSeconds(), 0.5);
  EXPECT_EQ(F.ToString(), "60.00 (only render: 60.00)");
  // The first update reports no time and closes a window with no frames at once.
  Advance(0.3);
  F.UpdateBegin();
  EXPECT_EQ(F.SecondsPassed(), 0.0);
  EXPECT_EQ(F.WallClockFps(), 0.0);
  EXPECT_EQ(F.RenderTimeFps(), 0.0);
  EXPECT_EQ(F.ToString(), "no frames rendered");
}

TEST_F(FramesPerSecondTest, StepIsCappedAndSkippable) {
  TFramesPerSecond F;
  F.UpdateBegin();
  Advance(0.25);
  F.UpdateBegin();
  EXPECT_DOUBLE_EQ(F.SecondsPassed(), 0.25);
  Advance(2.0);  // a stall
  F.UpdateBegin();
  EXPECT_DOUBLE_EQ(F.SecondsPassed(), 0.5);
  // A maximum of 0 turns the cap off: the same 2 s stall that gave 0.5 above is now reported
  // whole.
  F.SetMaxStepSeconds(0);
  Advance(2.0);
  F.UpdateBegin();
  EXPECT_DOUBLE_EQ(F.SecondsPassed(), 2.0);
  // The skip is used up by one update: that one reports 0, and the next measures its 0.1 s as
  // usual.
  F.SkipNextElapsedTime();
  Advance(0.1);
  F.UpdateBegin();
  EXPECT_EQ(F.SecondsPassed(), 0.0);
  Advance(0.1);
  F.UpdateBegin();
  EXPECT_DOUBLE_EQ(F.SecondsPassed(), 0.1);
}

TEST_F(FramesPerSecondTest, FrameRatesOverOneSecond) {
  TFramesPerSecond F;
  F.UpdateBegin();  // opens the first measuring window
  const TTimerValue WindowStart = FakeNow;
  for (int I = 0; I < 30; ++I) {
    F.UpdateBegin();
    F.RenderBegin();
    Advance(0.010);
    F.RenderEnd();
    Advance(0.020);
  }
  // The 30 frames take only 0.9 s, so the clock is set to the exact end of the window. That gives
  // 30 frames / 1 s = 30, and 30 frames / 0.3 s spent rendering = 100.
  FakeNow = WindowStart + TimerFrequency();  // one second after the window opened
  F.UpdateBegin();
  EXPECT_NEAR(F.WallClockFps(), 30.0, 1e-9);
  EXPECT_NEAR(F.RenderTimeFps(), 100.0, 1e-6);
  EXPECT_EQ(F.ToString(), "30.00 (only render: 100.00)");

  // A window in which some update did not render.
  for (int I = 0; I < 10; ++I) {
    F.UpdateBegin();
    F.RenderBegin();
    Advance(0.05);
    F.RenderEnd();
    // The flag replaces the wall-clock figure in the text, while the render rate is still worked
    // out: 10 frames / 0.5 s = 20.
    F.FrameNotRendered();
    Advance(0.05);
  }
  F.UpdateBegin();
  EXPECT_EQ(F.ToString(), "no need to render all frames (only render: 20.00)");
  // The next window renders every frame again.
  for (int I = 0; I < 5; ++I) {
    F.UpdateBegin();
    F.RenderBegin();
    Advance(0.1);
    F.RenderEnd();
    Advance(0.1);
  }
  F.UpdateBegin();
  EXPECT_EQ(F.ToString(), "5.00 (only render: 10.00)");
}

TEST_F(FramesPerSecondTest, FrameIds) {
  TFramesPerSecond A, B;
  const int64_t Start = UpdateFrameId();
  EXPECT_GE(Start, 1);
  A.UpdateBegin();
  B.UpdateBegin();
  // The update counter is shared by all objects: one update of A and one of B raise it by 2.
  EXPECT_EQ(UpdateFrameId(), Start + 2);
  A.RenderBegin();
  // RenderBegin takes over the current update id, though the last update was B's. A's next update
  // leaves the rendered id behind by one.
  EXPECT_EQ(RenderedFrameId(), Start + 2);
  A.RenderEnd();
  A.UpdateBegin();
  EXPECT_EQ(TFramesPerSecond::UpdateFrameId(), Start + 3);
  EXPECT_EQ(TFramesPerSecond::RenderedFrameId(), Start + 2);
}
