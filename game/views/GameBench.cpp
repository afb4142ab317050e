/*
 * Times the battle view's frames for a set number of seconds and reports them. One process-wide
 * state carries everything: the option is read on demand, the first frame call starts the clock
 * without recording, each later call stores the time since the call before it, and the call that
 * reaches the limit writes the summary and the list of times and tells the caller to stop.
 */
#include "game/views/GameBench.h"

#include <algorithm>
#include <exception>
#include <iostream>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelProfiler.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUtils.h"
#include "files/TavrelFilesUtils.h"
#include "game/views/GameStartOptions.h"
#include "window/TavrelWindow.h"
#include "window/platform/TavrelWindowPlatform.h"

namespace quillan {

using namespace tavrel;

// The current folder; on Windows the configuration folder, the log's (a program under Program Files
// is started in its own folder, which it cannot write to).
#if defined(_WIN32)
std::string BenchReportFile = "tavrel-config:/bench.txt";
#else
std::string BenchReportFile = "bench.txt";
#endif

TBenchState& BenchState() {
  static TBenchState State;
  return State;
}

void ResetBench() {
  TBenchState& S = BenchState();
  // The flag has to be read before the state is overwritten; a profiler that the benchmark did not
  // switch on is left alone.
  if (S.ProfilerEnabled) FrameProfiler().SetEnabled(false);
  S = TBenchState{};
}

bool BenchEnabled() {
  TBenchState& S = BenchState();
  // A negative value means the options are still unread; 0 goes in before the lookup, so an absent
  // option is not searched for again.
  if (S.Seconds < 0) {
    S.Seconds = 0;
    std::string Text;
    if (OptionValue("--bench", Text)) {
      float N = 0;
      S.Seconds = TryStrToSingleWithDot(Text, N) ? N : 30.0f;
    }
    if (S.Seconds > 0) {
      TTavrelFrameProfiler& P = FrameProfiler();
      P.SetEnabled(true);
      P.SetLogSummary(true);
      P.SetFramesPerSummary(120);
      S.ProfilerEnabled = true;
    }
  }
  return S.Seconds > 0;
}

void SetSwapInterval(int32_t Interval) {
  TTavrelWindow* W = Application().MainWindow();
  if (W && !W->Closed() && WindowPlatform().SetSwapInterval(W->NativeWindow(), Interval))
    LogWrite("Bench", Format("Interval výměny bufferů %d.", Interval));
  else
    LogWrite("Bench", "Interval výměny bufferů nejde nastavit.");
}

bool BenchFrame() {
  if (!BenchEnabled()) return false;
  TBenchState& S = BenchState();
  const TTimerValue Now = ReadTimer();
  if (!S.Started) {
    S.Started = true;
    if (OptionPresent("--no-vsync")) SetSwapInterval(0);
    std::string Text;
    // Read after "--no-vsync", so an explicit interval wins when both are given.
    if (OptionValue("--swap-interval", Text)) {
      int32_t N = 1;
      if (!TryStrToInt(Text, N)) N = 1;
      SetSwapInterval(N);
    }
    S.Start = S.Last = Now;
    return false;
  }
  S.FrameTimes.push_back(static_cast<float>(TimerDifferenceSeconds(Now, S.Last)));
  S.Last = Now;
  // The state stays as it is here, so another call after true would record a frame and write the
  // report again.
  if (TimerDifferenceSeconds(Now, S.Start) >= S.Seconds) {
    WriteBenchReport();
    return true;
  }
  return false;
}

std::string BenchSummary(const std::vector<float>& FrameTimes) {
  if (FrameTimes.empty()) return {};
  double Total = 0;
  float Worst = 0;
  int32_t Over20 = 0, Over33 = 0, Over50 = 0;
  // Strictly longer: a frame of exactly 20 ms is not over 20 ms.
  for (const float T : FrameTimes) {
    Total += T;
    Worst = std::max(Worst, T);
    // The counts overlap: a frame of 40 ms adds to the first two and not to the third. The second
    // limit lies just above 1/30 s, so a steady 30 FPS stays out of it.
    Over20 += T > 0.02f;
    Over33 += T > 0.0334f;
    Over50 += T > 0.05f;
  }
  const auto N = static_cast<int32_t>(FrameTimes.size());
  return Format("BENCH snímků %d za %.1f s: průměr %.1f FPS (%.1f ms), nejhorší %.1f ms, nad 20 ms %d, "
                "nad 33 ms %d, nad 50 ms %d",
                N, Total, N / std::max(Total, 0.001), 1000 * Total / N, 1000.0 * Worst, Over20, Over33, Over50);
}

void WriteBenchReport() {
  const std::vector<float>& Times = BenchState().FrameTimes;
  if (Times.empty()) return;
  const std::string Summary = BenchSummary(Times);
  LogWrite("Bench", Summary);
  std::cout << Summary << std::endl;
  std::string Report = Summary + "\n";
  Report.reserve(Report.size() + Times.size() * 8);
  for (const float T : Times) Report += Format("%.2f", 1000.0 * T) + "\n";
  try {
    WriteStringToUrl(BenchReportFile, Report);
  } catch (const std::exception& E) {
    LogWrite("Bench", "bench.txt nejde zapsat: " + std::string(E.what()));
  }
}

}  // namespace quillan
