// The high-resolution clock, date-time texts and the frames-per-second measurement of a window.
#pragma once

#include <cstdint>
#include <string>

namespace tavrel {

// A tick count of the clock; 0 means "not set". Divide by TimerFrequency for seconds.
using TTimerValue = uint64_t;

// How the clock is read, chosen on first use: the performance counter (the monotonic clock in
// nanoseconds) or, when the platform has none, millisecond ticks.
enum class TTimerMode { NotChosen, PerformanceCounter, TickCountFallback };

TTimerValue ReadTimer();
// Ticks per second of the clock.
uint64_t TimerFrequency();
TTimerMode TimerMode();
// (Later - Earlier) as an unsigned 64-bit difference, in seconds: an Earlier after Later gives a
// huge positive value.
double TimerDifferenceSeconds(TTimerValue Later, TTimerValue Earlier);
inline double TimerSecondsSince(TTimerValue Start) { return TimerDifferenceSeconds(ReadTimer(), Start); }
inline bool TimerIsSet(TTimerValue Value) { return Value != 0; }

// The same clock, for measurements of process time.
inline TTimerValue ProcessTimer() { return ReadTimer(); }
inline double ProcessTimerDifferenceSeconds(TTimerValue Later, TTimerValue Earlier) {
  return TimerDifferenceSeconds(Later, Earlier);
}
inline double ProcessTimerSecondsSince(TTimerValue Start) { return TimerSecondsSince(Start); }

// The 32-bit millisecond tick count since an unspecified start (wraps after about 49.7 days).
uint32_t TickCount32();

// For tests: ReadTimer returns Source() while Source is set (nullptr restores the platform
// clock). Source gives ticks in units of TimerFrequency.
void SetTimerSource(TTimerValue (*Source)());
// For tests: chooses the clock mode again, as on a platform with or without a performance
// counter.
void TimerChooseMode(bool PerformanceCounterAvailable);

// Module initialisation: seeds the process-wide pseudo-random generator (std::rand) from the
// millisecond tick count.
void InitializeTimeUtils();

// A local date and time: days since 1899-12-30 00:00, the time of day as the fraction.
using TDateTime = double;

TDateTime LocalNow();
TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, int MilliSecond = 0);
void DecodeDateTime(TDateTime Value, int& Year, int& Month, int& Day, int& Hour, int& Minute, int& Second,
                    int& MilliSecond);
// "2024-03-05".
std::string DateToIsoText(TDateTime Value);
// The time in the long time format, "14:07:09".
std::string TimeToLongText(TDateTime Value);
// "2024-03-05 at 14:07:09".
std::string DateTimeToLogText(TDateTime Value);

// Turns a window's update and render calls into the elapsed time of each update
// (SecondsPassed, at most MaxStepSeconds) and two frames-per-second figures, measured over
// windows of one second.
class TFramesPerSecond {
 public:
  TFramesPerSecond() = default;

  // At the start of each update of the container.
  void UpdateBegin();
  // Around rendering the window.
  void RenderBegin();
  void RenderEnd();
  // This iteration updated the window without rendering it.
  void FrameNotRendered() { FNotRenderedThisWindow = true; }
  // The next UpdateBegin reports 0 seconds (after long pauses).
  void SkipNextElapsedTime() { FSkipNext = true; }

  // The caption text: "no frames rendered", or the wall-clock rate (or "no need to render all
  // frames") followed by " (only render: ...)".
  std::string ToString() const;

  double SecondsPassed() const { return FSecondsPassed; }
  double WallClockFps() const { return FWallClockFps; }
  double RenderTimeFps() const { return FRenderTimeFps; }
  // 0 or less disables the bound.
  double MaxStepSeconds() const { return FMaxStepSeconds; }
  void SetMaxStepSeconds(double Value) { FMaxStepSeconds = Value; }

  // Increased by every update start of every window; both start at 1.
  static int64_t UpdateFrameId();
  // The UpdateFrameId of the last render start.
  static int64_t RenderedFrameId();

 private:
  double FRenderTimeFps = 60.0;
  double FWallClockFps = 60.0;
  double FSecondsPassed = static_cast<double>(1.0f / 60.0f);
  bool FSkipNext = true;
  TTimerValue FLastUpdateStart = 0;
  TTimerValue FWindowStart = 0;
  TTimerValue FRenderStart = 0;
  uint64_t FFramesRendered = 0;
  uint64_t FRenderTicks = 0;
  double FMaxStepSeconds = 0.5;
  bool FNotRenderedLastWindow = false;
  bool FNotRenderedThisWindow = false;
};

inline int64_t UpdateFrameId() { return TFramesPerSecond::UpdateFrameId(); }
inline int64_t RenderedFrameId() { return TFramesPerSecond::RenderedFrameId(); }

}  // namespace tavrel
