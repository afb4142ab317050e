// The clock on Windows: the performance counter at its own frequency, or the 64-bit tick count.
#include <windows.h>

#include <gtest/gtest.h>

#include "base/TavrelTimeUtils.h"

using namespace tavrel;

TEST(TimerWin32, ThePerformanceCounterAtItsFrequency) {
  LARGE_INTEGER Frequency, Before, After;
  ASSERT_TRUE(QueryPerformanceFrequency(&Frequency));
  EXPECT_EQ(TimerMode(), TTimerMode::PerformanceCounter);
  EXPECT_EQ(TimerFrequency(), static_cast<uint64_t>(Frequency.QuadPart));
  EXPECT_GE(TimerFrequency(), 1000000u);
  // Reading the counter directly before and after brackets V, which shows that ReadTimer returns
  // raw counter ticks, not a scaled value.
  QueryPerformanceCounter(&Before);
  const TTimerValue V = ReadTimer();
  QueryPerformanceCounter(&After);
  EXPECT_GE(V, static_cast<uint64_t>(Before.QuadPart));
  EXPECT_LE(V, static_cast<uint64_t>(After.QuadPart));
  // The frequency differs between machines, so the three seconds are written as multiples of it.
  EXPECT_DOUBLE_EQ(TimerDifferenceSeconds(V + 3 * TimerFrequency(), V), 3.0);
}

TEST(TimerWin32, WithoutPerformanceCounterTheTickCount) {
  // This changes the mode for the whole process; the test above expects the performance counter,
  // so it is chosen again at the end.
  TimerChooseMode(false);
  EXPECT_EQ(TimerMode(), TTimerMode::TickCountFallback);
  EXPECT_EQ(TimerFrequency(), 1000u);
  const ULONGLONG Before = GetTickCount64();
  const TTimerValue V = ReadTimer();
  const ULONGLONG After = GetTickCount64();
  // The tick count moves in coarse steps, so all three readings may be equal.
  EXPECT_GE(V, Before);
  EXPECT_LE(V, After);
  EXPECT_DOUBLE_EQ(TimerDifferenceSeconds(V + 1500, V), 1.5);
  TimerChooseMode(true);
  EXPECT_EQ(TimerMode(), TTimerMode::PerformanceCounter);
}
