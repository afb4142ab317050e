// Profilers: nested named intervals (TTavrelProfiler) and the split of each frame's time among
// the frame metrics (TTavrelFrameProfiler). Both are off by default.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelComponents.h"
#include "base/TavrelTimeUtils.h"

namespace tavrel {

// The clock the profilers read: wall-clock and process-clock ticks, and ticks per second.
// Tests put a clock of their own in place of the system's.
struct TProfilerClock {
  TTimerValue (*ReadTimer)();
  TTimerValue (*ReadProcessTimer)();
  double Frequency;
  // The engine's clock (ReadTimer, ProcessTimer, TimerFrequency).
  static TProfilerClock System();
};

struct TTavrelProfilerTime;

class TTavrelProfiler : public TObject {
 public:
  class TTime;
  using TTimes = std::vector<std::unique_ptr<TTime>>;

  // One measurement.
  class TTime {
   public:
    std::string Description;
    double Elapsed = 0;         // wall-clock seconds
    double ElapsedProcess = 0;  // process-clock seconds
    bool Finished = false;
    std::unique_ptr<TTimes> Children;  // created when the first child starts

    // "0.52 [0.50] - Loading" with Precision decimals (or "UNFINISHED - Loading"), CR LF,
    // then the children's summaries, longest first (sorted in place), prefixed with "> ".
    std::string Summary(const std::string& Prefix, int Precision);
  };

  TTavrelProfiler();

  // While false, Start hands out empty handles and Stop ignores them.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  // Decimals of the seconds in summaries (default 2).
  int SummaryPrecision() const { return FSummaryPrecision; }
  void SetSummaryPrecision(int Value) { FSummaryPrecision = Value; }

  // Opens a measurement, inside the innermost open one (if any).
  TTavrelProfilerTime Start(const std::string& Description);
  // Closes it; with Log (and, with LogOnlyWhenLong, when longer than 0.01 s) writes its summary
  // to the log. Misuse (stopping twice or out of order) warns and goes on.
  void Stop(const TTavrelProfilerTime& Time, bool Log = false, bool LogOnlyWhenLong = false);

  // The measurements started while no other was open.
  const TTimes& SummaryList() const { return FSummaryList; }

  const TProfilerClock& Clock() const { return FClock; }
  void SetClock(const TProfilerClock& Value) { FClock = Value; }

 private:
  bool FEnabled = false;
  int FSummaryPrecision = 2;
  TTimes FSummaryList;
  std::vector<TTime*> FStack;  // open measurements, innermost last
  TProfilerClock FClock;
};

// What Start returns and Stop takes.
struct TTavrelProfilerTime {
  TTimerValue Start = 0;
  TTimerValue ProcessStart = 0;
  TTavrelProfiler::TTime* Time = nullptr;
};

// Frame metrics; the numbers are what the summary calls them by.
enum TFrameMetric : uint8_t {
  fmBeforeRender,              // the window's work before rendering
  fmRender,                    // the window's rendering
  fmRenderDrawPrimitive2D,     // 2D primitive drawing
  fmRenderDrawableImage,       // unbatched image drawing
  fmRenderSwapFlush,           // the buffer swap (includes waiting for v-sync)
  fmRenderScene,               // scene rendering
  fmRenderShapesFilter,        // shape filtering
  fmRenderShapesSorting,       // shape sorting
  fmRenderRenderer,            // the renderer
  fmUpdate,                    // the window's update
  fmUpdateGeneratedTextures,   // updating generated textures (renders the scene again)
  fmUpdateScene,               // scene runtime update
  fmUpdatePhysics              // the physics step
};

// The groups of user metrics, each printed under its part of the summary.
enum TUserMetricGroup : uint8_t { umgRender, umgUpdate, umgOther };

class TTavrelFrameProfiler : public TObject {
 public:
  static constexpr int FramesCount = 1000;
  static constexpr int SlotCount = 62;  // 0: the frame; 1..13: metrics; 14..61: user metrics
  static constexpr int UserMetricsPerGroup = 16;

  TTavrelFrameProfiler();

  bool Enabled() const { return FEnabled; }
  // Switching it off resets the current frame; measuring begins at the next FrameFinish.
  void SetEnabled(bool Value);

  void StartMetric(TFrameMetric Metric) { StartSlot(Metric + 1); }
  void StopMetric(TFrameMetric Metric) { StopSlot(Metric + 1); }
  // User metrics are measured and summarised only while they have a name.
  void SetUserMetricName(TUserMetricGroup Group, int Index, const std::string& Name);
  const std::string& UserMetricName(TUserMetricGroup Group, int Index) const;
  void StartUserMetric(TUserMetricGroup Group, int Index);
  void StopUserMetric(TUserMetricGroup Group, int Index);

  // Closes the current frame (offering a summary every FramesPerSummary frames) and opens the
  // next.
  void FrameFinish();

  // Seconds of the current frame: the whole frame, one metric. Inside OnSummaryAvailable they
  // describe the frame just finished.
  double FrameTime() const { return FFrames[static_cast<size_t>(FCurrentFrame)][0]; }
  double MetricTime(TFrameMetric Metric) const {
    return FFrames[static_cast<size_t>(FCurrentFrame)][static_cast<size_t>(Metric) + 1];
  }
  int CurrentFrame() const { return FCurrentFrame; }
  // The summary of the current frame, as LogSummary writes it.
  std::string SummaryText() const;

  // Frames between summaries (default 60; 0 or less: none).
  int32_t FramesPerSummary() const { return FFramesPerSummary; }
  void SetFramesPerSummary(int32_t Value) { FFramesPerSummary = Value; }
  // Whether each summary is also written to the log.
  bool LogSummary() const { return FLogSummary; }
  void SetLogSummary(bool Value) { FLogSummary = Value; }
  // Called with this profiler when a summary is available.
  TNotifyEvent OnSummaryAvailable;

  const TProfilerClock& Clock() const { return FClock; }
  void SetClock(const TProfilerClock& Value) { FClock = Value; }

 private:
  void StartSlot(int Slot);
  void StopSlot(int Slot);
  static int UserSlot(TUserMetricGroup Group, int Index);
  double Seconds(TTimerValue Later, TTimerValue Earlier) const {
    return static_cast<double>(Later - Earlier) / FClock.Frequency;
  }

  bool FEnabled = false;
  std::array<std::array<double, SlotCount>, FramesCount> FFrames{};
  int FCurrentFrame = 0;
  std::array<bool, SlotCount> FStarted{};
  std::array<TTimerValue, SlotCount> FStartTimes{};
  std::array<std::array<std::string, UserMetricsPerGroup>, 3> FUserMetricNames;
  int32_t FFramesPerSummary = 60;
  bool FLogSummary = false;
  TProfilerClock FClock;
};

// The two profilers, created on first use.
TTavrelProfiler& Profiler();
TTavrelFrameProfiler& FrameProfiler();
// Module finalisation: frees both.
void ProfilerFinalize();

}  // namespace tavrel
