/*
 * Gives the engine one clock, calendar conversions and frame timing. Clock reads go through
 * ReadTimer, which asks an installed source first and otherwise the platform counter selected by a
 * mode settled on first use; the mode and its frequency live in atomics shared by the process.
 * Date texts decode a day-count value to calendar fields through whole milliseconds, so rounding
 * happens in one place. The frame counter builds on the clock: UpdateBegin measures each step and
 * closes the one-second window, while RenderBegin and RenderEnd, called as a pair, fill it.
 */
#include "base/TavrelTimeUtils.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "base/TavrelFormat.h"
#include "base/TavrelInternalPlatform.h"

namespace tavrel {

// Clock ----------------------------------------------------------------------

namespace {

std::atomic<int> ClockMode{static_cast<int>(TTimerMode::NotChosen)};
std::atomic<uint64_t> ClockFrequency{0};
std::atomic<TTimerValue (*)()> ClockSource{nullptr};

// The performance counter when the platform has one (and the caller allows it), else the
// millisecond tick count.
void ChooseMode(bool PerformanceCounterAvailable) {
  const uint64_t Frequency = PerformanceCounterAvailable ? platform::PerformanceFrequency() : 0;
  if (Frequency > 0) {
    // The frequency goes in before the release store of the mode. A thread that sees the new mode
    // through the acquire load in CurrentMode then sees the matching frequency too.
    ClockFrequency.store(Frequency, std::memory_order_relaxed);
    ClockMode.store(static_cast<int>(TTimerMode::PerformanceCounter), std::memory_order_release);
  } else {
    ClockFrequency.store(1000u, std::memory_order_relaxed);
    ClockMode.store(static_cast<int>(TTimerMode::TickCountFallback), std::memory_order_release);
  }
}

// The mode, chosen on first use.
TTimerMode CurrentMode() {
  int M = ClockMode.load(std::memory_order_acquire);
  if (M == static_cast<int>(TTimerMode::NotChosen)) {
    ChooseMode(true);
    M = ClockMode.load(std::memory_order_acquire);
  }
  return static_cast<TTimerMode>(M);
}

}  // namespace

TTimerValue ReadTimer() {
  if (auto Source = ClockSource.load(std::memory_order_relaxed)) return Source();
  return CurrentMode() == TTimerMode::PerformanceCounter ? platform::PerformanceCounter() : platform::TickCount();
}

uint64_t TimerFrequency() {
  // Called for its effect: it makes sure a mode is chosen, since the frequency is still 0 before
  // that and callers divide by it.
  CurrentMode();
  return ClockFrequency.load(std::memory_order_relaxed);
}

TTimerMode TimerMode() { return CurrentMode(); }

double TimerDifferenceSeconds(TTimerValue Later, TTimerValue Earlier) {
  // The subtraction stays in integers, so large tick values lose no precision before the small
  // difference becomes a double.
  return static_cast<double>(Later - Earlier) / static_cast<double>(TimerFrequency());
}

uint32_t TickCount32() { return static_cast<uint32_t>(platform::TickCount()); }

// Replaces only the readings. The frequency still comes from the chosen mode, and values taken
// from different sources must not be subtracted from each other.
void SetTimerSource(TTimerValue (*Source)()) { ClockSource.store(Source, std::memory_order_relaxed); }

void TimerChooseMode(bool PerformanceCounterAvailable) { ChooseMode(PerformanceCounterAvailable); }

void InitializeTimeUtils() { std::srand(TickCount32()); }

// Date and time --------------------------------------------------------------

namespace {

constexpr int64_t MsPerDay = 86400000;
// Days from 1899-12-30 to 1970-01-01.
constexpr int64_t UnixEpochDays = 25569;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t Y, unsigned M, unsigned D) {
  // Years are counted from March, which puts the leap day at the end of the year; January and
  // February belong to the year before.
  Y -= M <= 2;
  const int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
  const unsigned Yoe = static_cast<unsigned>(Y - Era * 400);
  // Day of the March-based year, from 0. For 2024-03-05 this is 4, Doe is 8770 in era 5, and the
  // result is 5 * 146097 + 8770 - 719468 = 19787.
  const unsigned Doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
  const unsigned Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
  return Era * 146097 + static_cast<int64_t>(Doe) - 719468;
}

void CivilFromDays(int64_t Z, int& Year, int& Month, int& Day) {
  Z += 719468;
  // Subtracting 146096 first makes the division round down for negative days, so Doe stays within
  // 0 to 146096.
  const int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
  const unsigned Doe = static_cast<unsigned>(Z - Era * 146097);
  const unsigned Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
  const int64_t Y = static_cast<int64_t>(Yoe) + Era * 400;
  const unsigned Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
  // Month counted from March as 0. Going back from 19787, Doy is 4, Mp is 0, and the date is day 5
  // of month 3.
  const unsigned Mp = (5 * Doy + 2) / 153;
  Day = static_cast<int>(Doy - (153 * Mp + 2) / 5 + 1);
  Month = static_cast<int>(Mp < 10 ? Mp + 3 : Mp - 9);
  Year = static_cast<int>(Y + (Month <= 2));
}

std::string TwoDigits(int V) { return Format("%.2d", V); }

}  // namespace

TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, int MilliSecond) {
  const int64_t Days = DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day)) + UnixEpochDays;
  const int64_t Ms = ((static_cast<int64_t>(Hour) * 60 + Minute) * 60 + Second) * 1000 + MilliSecond;
  // The time of day is added forwards even before the base date: 1899-12-29 06:00 is -1 + 0.25 =
  // -0.75.
  return static_cast<double>(Days) + static_cast<double>(Ms) / static_cast<double>(MsPerDay);
}

void DecodeDateTime(TDateTime Value, int& Year, int& Month, int& Day, int& Hour, int& Minute, int& Second,
                    int& MilliSecond) {
  // The bound keeps the millisecond product within 64 bits and the year within an int.
  const double Clamped = std::clamp(Value, -1e9, 1e9);
  const auto TotalMs = static_cast<int64_t>(std::llround(Clamped * static_cast<double>(MsPerDay)));
  int64_t Days = TotalMs / MsPerDay;
  int64_t Ms = TotalMs % MsPerDay;
  // Division truncates toward zero, so a negative total needs a borrowed day. -0.75 gives Ms
  // -64800000, which becomes 21600000 (06:00) on day -1.
  if (Ms < 0) {
    Ms += MsPerDay;
    --Days;
  }
  CivilFromDays(Days - UnixEpochDays, Year, Month, Day);
  Hour = static_cast<int>(Ms / 3600000);
  Minute = static_cast<int>(Ms / 60000 % 60);
  Second = static_cast<int>(Ms / 1000 % 60);
  MilliSecond = static_cast<int>(Ms % 1000);
}

TDateTime LocalNow() {
  int Year, Month, Day, Hour, Minute, Second, MilliSecond;
  platform::LocalTime(Year, Month, Day, Hour, Minute, Second, MilliSecond);
  return EncodeDateTime(Year, Month, Day, Hour, Minute, Second, MilliSecond);
}

std::string DateToIsoText(TDateTime Value) {
  int Y, M, D, H, N, S, Ms;
  DecodeDateTime(Value, Y, M, D, H, N, S, Ms);
  return Format("%.4d", Y) + "-" + TwoDigits(M) + "-" + TwoDigits(D);
}

std::string TimeToLongText(TDateTime Value) {
  int Y, M, D, H, N, S, Ms;
  DecodeDateTime(Value, Y, M, D, H, N, S, Ms);
  return TwoDigits(H) + ":" + TwoDigits(N) + ":" + TwoDigits(S);
}

// Both halves round the same value to the same millisecond, so the date and the time agree around
// midnight.
std::string DateTimeToLogText(TDateTime Value) { return DateToIsoText(Value) + " at " + TimeToLongText(Value); }

// TFramesPerSecond -----------------------------------------------------------

namespace {
// Shared by the counters of all windows; plain integers, changed without locking.
int64_t UpdateFrameIdValue = 1;
int64_t RenderedFrameIdValue = 1;
}  // namespace

int64_t TFramesPerSecond::UpdateFrameId() { return UpdateFrameIdValue; }
int64_t TFramesPerSecond::RenderedFrameId() { return RenderedFrameIdValue; }

void TFramesPerSecond::UpdateBegin() {
  const TTimerValue Now = ReadTimer();
  // True for a new object as well, because FLastUpdateStart holds no earlier reading that the
  // first step could be measured from.
  if (FSkipNext) {
    FSecondsPassed = 0;
    FSkipNext = false;
  } else {
    FSecondsPassed = TimerDifferenceSeconds(Now, FLastUpdateStart);
    if (FMaxStepSeconds > 0) FSecondsPassed = std::min(FSecondsPassed, FMaxStepSeconds);
  }
  // Stores the real start even when the step was cut to the maximum, so time beyond the bound is
  // dropped and not carried into the next step.
  FLastUpdateStart = Now;
  ++UpdateFrameIdValue;

  const TTimerValue Now2 = ReadTimer();
  const double Elapsed = TimerDifferenceSeconds(Now2, FWindowStart);
  if (Elapsed >= 1.0) {
    // Divides by the measured length, not by 1: 120 frames over 2 seconds give 60. The same frames
    // with 0.6 seconds spent rendering give 200 for the render-only rate.
    FWallClockFps = static_cast<double>(FFramesRendered) / Elapsed;
    FNotRenderedLastWindow = FNotRenderedThisWindow;
    FRenderTimeFps = FRenderTicks > 0 ? static_cast<double>(TimerFrequency()) * static_cast<double>(FFramesRendered) /
                                            static_cast<double>(FRenderTicks)
                                      : 0.0;
    FWindowStart = Now2;
    FFramesRendered = 0;
    FRenderTicks = 0;
    FNotRenderedThisWindow = false;
  }
}

void TFramesPerSecond::RenderBegin() {
  FRenderStart = ReadTimer();
  // Marks the current update as drawn, so comparing the two ids tells whether a render has started
  // since the last update.
  RenderedFrameIdValue = UpdateFrameIdValue;
}

void TFramesPerSecond::RenderEnd() {
  ++FFramesRendered;
  FRenderTicks += ReadTimer() - FRenderStart;
}

std::string TFramesPerSecond::ToString() const {
  // Both rates start at 60, so this text appears only after a window has closed with no frame
  // rendered.
  if (FWallClockFps == 0 && FRenderTimeFps == 0) return "no frames rendered";
  std::string Result =
      FNotRenderedLastWindow ? std::string("no need to render all frames") : FormatWithDot("%f", FWallClockFps);
  return Result + FormatWithDot(" (only render: %f)", FRenderTimeFps);
}

}  // namespace tavrel
