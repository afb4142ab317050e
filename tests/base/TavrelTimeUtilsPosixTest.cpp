// The clock on Linux: the monotonic clock in nanoseconds, or milliseconds of it.
#include <gtest/gtest.h>

#include <time.h>

#include "base/TavrelTimeUtils.h"

using namespace tavrel;

TEST(Timer, ClockAndDifferences) {
  EXPECT_EQ(TimerMode(), TTimerMode::PerformanceCounter);
  EXPECT_EQ(TimerFrequency(), 1000000000u);
  const TTimerValue A = ReadTimer();
  EXPECT_TRUE(TimerIsSet(A));
  EXPECT_FALSE(TimerIsSet(0));
  EXPECT_GE(ReadTimer(), A);
  EXPECT_GE(TimerSecondsSince(A), 0.0);
  EXPECT_LT(TimerSecondsSince(A), 10.0);
  EXPECT_DOUBLE_EQ(TimerDifferenceSeconds(3000000000u, 1000000000u), 2.0);
  // Later before Earlier: the unsigned difference, a huge positive value.
  EXPECT_DOUBLE_EQ(TimerDifferenceSeconds(1, 2), 18446744073709551615.0 / 1e9);
  EXPECT_DOUBLE_EQ(ProcessTimerDifferenceSeconds(1500000000u, 500000000u), 1.0);
}

TEST(Timer, WithoutPerformanceCounterMillisecondTicks) {
  // The mode is shared by the whole process, so the last lines of this test choose the performance
  // counter again; without that, ClockAndDifferences would find 1000 ticks a second if it ran
  // later.
  TimerChooseMode(false);
  EXPECT_EQ(TimerMode(), TTimerMode::TickCountFallback);
  EXPECT_EQ(TimerFrequency(), 1000u);
  timespec T;
  clock_gettime(CLOCK_MONOTONIC, &T);
  // Both divisions drop the fraction: 5 s and 1999999 ns give 5001. The clock is read here before
  // ReadTimer, so V can't be the smaller.
  const uint64_t Ms = static_cast<uint64_t>(T.tv_sec) * 1000 + static_cast<uint64_t>(T.tv_nsec) / 1000000;
  const TTimerValue V = ReadTimer();
  EXPECT_GE(V, Ms);
  EXPECT_LT(V - Ms, 1000u);
  // 1500 ticks at 1000 a second make 1.5 s.
  EXPECT_DOUBLE_EQ(TimerDifferenceSeconds(V + 1500, V), 1.5);
  TimerChooseMode(true);
  EXPECT_EQ(TimerFrequency(), 1000000000u);
}

