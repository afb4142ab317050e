/*
 * Measures how long named stretches of work and the parts of each frame take, and turns the
 * results into text. TTavrelProfiler keeps a stack of open measurements: Start hangs a new one
 * under the innermost and pushes it, Stop computes its times and takes it off.
 * TTavrelFrameProfiler adds the seconds between StartSlot and StopSlot to the slots of the current
 * frame, and FrameFinish closes that frame, offers a summary and opens the next. Both need paired
 * start and stop calls, and log a warning when they meet a mismatch. The program shares one
 * instance of each through Profiler and FrameProfiler.
 */
#include "base/TavrelProfiler.h"

#include <algorithm>
#include <cmath>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"

namespace tavrel {

TProfilerClock TProfilerClock::System() {
  // The qualified names are needed because inside this struct ReadTimer means the field. One
  // Frequency divides the ticks of both timers, so a replacement clock must count both at the same
  // rate.
  return TProfilerClock{&tavrel::ReadTimer, &tavrel::ProcessTimer, static_cast<double>(TimerFrequency())};
}

// ---------------------------------------------------------------------------------------------
// TTavrelProfiler

std::string TTavrelProfiler::TTime::Summary(const std::string& Prefix, int Precision) {
  std::string Result;
  if (!Finished) {
    Result = Prefix + "UNFINISHED - " + Description + "\r\n";
  } else {
    // The precision becomes part of the format string: 2 gives "%.2f [%.2f] - %s".
    const std::string N = IntToStr(Precision);
    Result = Prefix + Format("%." + N + "f [%." + N + "f] - %s", Elapsed, ElapsedProcess, Description) + "\r\n";
  }
  if (Children) {
    // An unfinished child still has Elapsed 0, so it goes behind those with a positive time; equal
    // times keep their order. SummaryList shows the new order afterwards.
    std::stable_sort(Children->begin(), Children->end(),
                     [](const std::unique_ptr<TTime>& A, const std::unique_ptr<TTime>& B) {
                       return A->Elapsed > B->Elapsed;
                     });
    for (const std::unique_ptr<TTime>& Child : *Children) Result += Child->Summary(Prefix + "> ", Precision);
  }
  return Result;
}

TTavrelProfiler::TTavrelProfiler() : FClock(TProfilerClock::System()) {}

TTavrelProfilerTime TTavrelProfiler::Start(const std::string& Description) {
  TTavrelProfilerTime Result;
  if (!FEnabled) return Result;
  auto Time = std::make_unique<TTime>();
  Time->Description = Description;
  // The parent's list or FSummaryList owns the measurement, while FStack and the handle keep this
  // raw pointer. It stays valid when a list grows, because only the unique_ptr moves.
  TTime* T = Time.get();
  if (!FStack.empty()) {
    TTime* Parent = FStack.back();
    if (!Parent->Children) Parent->Children = std::make_unique<TTimes>();
    Parent->Children->push_back(std::move(Time));
  } else {
    FSummaryList.push_back(std::move(Time));
  }
  FStack.push_back(T);
  Result.Time = T;
  // The clocks are read last, so the allocation and list work above is not counted in this
  // measurement.
  Result.Start = FClock.ReadTimer();
  Result.ProcessStart = FClock.ReadProcessTimer();
  return Result;
}

void TTavrelProfiler::Stop(const TTavrelProfilerTime& Time, bool Log, bool LogOnlyWhenLong) {
  TTime* T = Time.Time;
  // The handle decides here, not FEnabled: a measurement begun while enabled can still be closed
  // after switching off.
  if (!T) return;
  if (T->Finished)
    LogWarningFormatNoCategory("Called Stop on the same TTavrelProfilerTime instance (%s) multiple times",
                               T->Description);
  T->Finished = true;
  // With 1000 ticks per second, 250 ticks give 0.25 s. A repeated Stop overwrites the earlier
  // result, counting again from the same start.
  T->Elapsed = static_cast<double>(FClock.ReadTimer() - Time.Start) / FClock.Frequency;
  T->ElapsedProcess = static_cast<double>(FClock.ReadProcessTimer() - Time.ProcessStart) / FClock.Frequency;

  if (Log && (!LogOnlyWhenLong || T->Elapsed > 0.01)) LogWriteMultiline(T->Description, T->Summary("", FSummaryPrecision));

  if (!FStack.empty() && FStack.back() == T) {
    FStack.pop_back();
    return;
  }
  if (!FStack.empty())
    LogWarningFormatNoCategory(
        "Mismatched Profiler.Start/Stop calls, the currently stopped time measurement (%s) is not the last "
        "measurement started (%s). Use try...finally to always run \"Profiler.Stop\" for each \"Profiler.Start\".",
        T->Description, FStack.back()->Description);
  // Everything opened after T leaves the stack with it. With A, B and C open, stopping A empties
  // the stack; a later Stop of B still records its time but finds no entry and warns.
  const auto It = std::find(FStack.begin(), FStack.end(), T);
  if (It != FStack.end())
    FStack.erase(It, FStack.end());
  else
    LogWarningFormatNoCategory(
        "Cannot find in stack the start of \"%s\", profiler information is corrupt, possible Access Violations "
        "errors later",
        T->Description);
}

// ---------------------------------------------------------------------------------------------
// TTavrelFrameProfiler

namespace {
// Slot 0 is the whole frame, so each metric sits one above its enum value: generated textures at
// 11, physics at 13, user metrics from 14.
constexpr int GeneratedTexturesSlot = fmUpdateGeneratedTextures + 1;
constexpr int FirstUserSlot = fmUpdatePhysics + 2;
}  // namespace

TTavrelFrameProfiler::TTavrelFrameProfiler() : FClock(TProfilerClock::System()) {}

void TTavrelFrameProfiler::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  // Frame 0 becomes current again and must hold zeros, since StopSlot adds to it. FrameFinish
  // clears the other frames as it enters them.
  if (!Value) {
    FCurrentFrame = 0;
    FFrames[0].fill(0.0);
    FStarted.fill(false);
  }
}

// For umgUpdate and index 3 the slot is 14 + 1 * 16 + 3 = 33. The highest, umgOther with 15, is
// 61, the last slot, so this check keeps user slots inside the arrays.
int TTavrelFrameProfiler::UserSlot(TUserMetricGroup Group, int Index) {
  if (Index < 0 || Index >= UserMetricsPerGroup || Group > umgOther)
    throw EArgumentOutOfRange("Argument out of range");
  return FirstUserSlot + static_cast<int>(Group) * UserMetricsPerGroup + Index;
}

void TTavrelFrameProfiler::SetUserMetricName(TUserMetricGroup Group, int Index, const std::string& Name) {
  UserSlot(Group, Index);  // checks the range
  FUserMetricNames[Group][static_cast<size_t>(Index)] = Name;
}

const std::string& TTavrelFrameProfiler::UserMetricName(TUserMetricGroup Group, int Index) const {
  UserSlot(Group, Index);
  return FUserMetricNames[Group][static_cast<size_t>(Index)];
}

void TTavrelFrameProfiler::StartUserMetric(TUserMetricGroup Group, int Index) {
  const int Slot = UserSlot(Group, Index);
  if (!FUserMetricNames[Group][static_cast<size_t>(Index)].empty()) StartSlot(Slot);
}

void TTavrelFrameProfiler::StopUserMetric(TUserMetricGroup Group, int Index) {
  const int Slot = UserSlot(Group, Index);
  // If the name is cleared between start and stop, this does nothing and FrameFinish reports the
  // slot as still running.
  if (!FUserMetricNames[Group][static_cast<size_t>(Index)].empty()) StopSlot(Slot);
}

void TTavrelFrameProfiler::StartSlot(int Slot) {
  if (!FEnabled) return;
  // Generated textures render the scene again: what that measures belongs to it.
  if (FStarted[GeneratedTexturesSlot] && Slot != GeneratedTexturesSlot) return;
  const size_t S = static_cast<size_t>(Slot);
  // A second start keeps the first start time, so the eventual stop counts from the first.
  if (FStarted[S]) {
    LogWarningFormatNoCategory(
        "Frame metric %d not stopped yet (but started again). Possible causes: mismatched Start/Stop calls, or "
        "broken by exception",
        Slot);
    return;
  }
  FStarted[S] = true;
  FStartTimes[S] = FClock.ReadTimer();
}

void TTavrelFrameProfiler::StopSlot(int Slot) {
  if (!FEnabled) return;
  // Mirrors StartSlot: without it, the stop of a start ignored during generated textures would
  // warn.
  if (FStarted[GeneratedTexturesSlot] && Slot != GeneratedTexturesSlot) return;
  const size_t S = static_cast<size_t>(Slot);
  if (!FStarted[S]) {
    LogWarningFormatNoCategory(
        "Frame metric %d not started. Possible cause: called FrameProfiler.Enabled between Start/Stop, this can be "
        "ignored.",
        Slot);
    return;
  }
  // Adds instead of assigning: a metric run twice in a frame, for 2 ms and 3 ms, ends at 5 ms.
  FFrames[static_cast<size_t>(FCurrentFrame)][S] += Seconds(FClock.ReadTimer(), FStartTimes[S]);
  FStarted[S] = false;
}

void TTavrelFrameProfiler::FrameFinish() {
  if (!FEnabled) return;
  // False on the first call after enabling: there is no frame to close yet, so only StartSlot(0)
  // runs.
  if (FStarted[0]) {
    std::array<double, SlotCount>& Frame = FFrames[static_cast<size_t>(FCurrentFrame)];
    // One reading serves all slots. The summary work below runs after it and before StartSlot(0),
    // so its time belongs to no frame.
    const TTimerValue Now = FClock.ReadTimer();
    Frame[0] = Seconds(Now, FStartTimes[0]);
    for (size_t S = 1; S < SlotCount; ++S) {
      if (!FStarted[S]) continue;
      LogWarningFormatNoCategory(
          "Frame metric %d not stopped within this frame. Possible causes: mismatched Start/Stop calls, or broken "
          "by exception",
          static_cast<int>(S));
      // The time up to the frame's end is charged here and the rest is not carried over; a later
      // stop finds the flag cleared and warns.
      Frame[S] += Seconds(Now, FStartTimes[S]);
    }
    // The frame index decides: with 60, frames 60, 120 and so on qualify, frame 0 does not. This
    // must run before the index advances, or the handler and SummaryText would read a zeroed
    // frame.
    if (FCurrentFrame > 0 && FFramesPerSummary > 0 && FCurrentFrame % FFramesPerSummary == 0) {
      const TNotifyEvent Handler = OnSummaryAvailable;
      if (Handler) Handler(this);
      if (FLogSummary) LogWriteMultiline("FrameProfiler", SummaryText());
    }
    // Indexes run from 0 to 999 and wrap to 0, reusing the oldest entry, which has to be zeroed
    // because slots accumulate.
    FCurrentFrame = (FCurrentFrame + 1) % FramesCount;
    FFrames[static_cast<size_t>(FCurrentFrame)].fill(0.0);
    // Must precede StartSlot(0), which would otherwise see slot 0 as running, warn and keep the
    // old start time.
    FStarted.fill(false);
  }
  StartSlot(0);
}

// Metrics can overlap, as the indented lines show, so the percentages need not add up to 100.
std::string TTavrelFrameProfiler::SummaryText() const {
  const std::array<double, SlotCount>& Frame = FFrames[static_cast<size_t>(FCurrentFrame)];
  const double FrameSeconds = Frame[0];
  const auto Percent = [&](int Slot) -> int {
    // Avoids dividing by zero for a frame that has no total yet. Otherwise 4 ms of a 16 ms frame
    // gives 25.
    if (!(FrameSeconds > 0)) return 0;
    return static_cast<int>(std::nearbyint(100.0 * Frame[static_cast<size_t>(Slot)] / FrameSeconds));
  };
  const auto Metric = [&](TFrameMetric M) { return Percent(M + 1); };
  const auto Inverse = [](double Seconds) { return Seconds > 0 ? 1.0 / Seconds : 0.0; };
  const auto UserLines = [&](TUserMetricGroup Group) {
    std::string Lines;
    for (int I = 0; I < UserMetricsPerGroup; ++I) {
      const std::string& Name = FUserMetricNames[Group][static_cast<size_t>(I)];
      if (!Name.empty()) Lines += Format("  - %s: %d%%", Name, Percent(UserSlot(Group, I))) + "\r\n";
    }
    return Lines;
  };
  const double RenderSeconds = Frame[fmRender + 1];
  std::string S;
  S += Format("Frame time: %f secs (we should have %f FPS based on this):", FrameSeconds, Inverse(FrameSeconds)) + "\r\n";
  S += Format("- BeforeRender: %d%%", Metric(fmBeforeRender)) + "\r\n";
  S += Format("- Render: %d%% (%f secs, we should have %f \"only render FPS\" based on this)", Metric(fmRender),
              RenderSeconds, Inverse(RenderSeconds)) +
       "\r\n";
  S += Format("  - DrawPrimitive2D: %d%%", Metric(fmRenderDrawPrimitive2D)) + "\r\n";
  S += Format("  - TDrawableImage.DrawNoBatch: %d%%", Metric(fmRenderDrawableImage)) + "\r\n";
  S += Format("  - TTavrelScene.Render: %d%%", Metric(fmRenderScene)) + "\r\n";
  S += Format("    - ShapesFilter: %d%%", Metric(fmRenderShapesFilter)) + "\r\n";
  S += Format("  - Sorting shapes in TShapesRenderer.Render: %d%%", Metric(fmRenderShapesSorting)) + "\r\n";
  S += Format("  - TRenderer: %d%%", Metric(fmRenderRenderer)) + "\r\n";
  S += Format("  - Swap / flush buffers (includes waiting for v-sync): %d%%", Metric(fmRenderSwapFlush)) + "\r\n";
  S += UserLines(umgRender);
  S += Format("- Update: %d%%", Metric(fmUpdate)) + "\r\n";
  S += Format("  - TTavrelScene.UpdateGeneratedTextures: %d%%", Metric(fmUpdateGeneratedTextures)) + "\r\n";
  S += Format("  - TTavrelSceneCore.Update: %d%%", Metric(fmUpdateScene)) + "\r\n";
  S += Format("  - Update Kraft Physics: %d%% (%.5f secs)", Metric(fmUpdatePhysics), Frame[fmUpdatePhysics + 1]) +
       "\r\n";
  S += UserLines(umgUpdate);
  S += "- Other:\r\n";
  S += UserLines(umgOther);
  return S;
}

// ---------------------------------------------------------------------------------------------
// Singletons

namespace {
TTavrelProfiler* GProfiler = nullptr;
TTavrelFrameProfiler* GFrameProfiler = nullptr;
}  // namespace

TTavrelProfiler& Profiler() {
  if (!GProfiler) GProfiler = new TTavrelProfiler();
  return *GProfiler;
}

TTavrelFrameProfiler& FrameProfiler() {
  if (!GFrameProfiler) GFrameProfiler = new TTavrelFrameProfiler();
  return *GFrameProfiler;
}

void ProfilerFinalize() {
  // Resetting the pointers lets a later Profiler or FrameProfiler call create a new instance, but
  // references obtained before this call are dangling.
  delete GProfiler;
  GProfiler = nullptr;
  delete GFrameProfiler;
  GFrameProfiler = nullptr;
}

}  // namespace tavrel
