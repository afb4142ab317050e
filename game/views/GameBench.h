// The frame benchmark of the battle view ("--bench N"): the times of the frames of N seconds, a
// one-line summary in the log and on standard output, and the report file "bench.txt" (the
// summary, then each frame in milliseconds). "--no-vsync" and "--swap-interval N" set the swap
// interval when the measuring starts. While it runs, the engine's frame profiler logs its summary
// every 120 frames. Numbers use "." in every locale.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/TavrelTimeUtils.h"

namespace quillan {

// The benchmark's state, one per process.
struct TBenchState {
  // -1 until the options are read, then the "--bench" value or 0.
  float Seconds = -1;
  // Set by the first measured frame.
  bool Started = false;
  tavrel::TTimerValue Start = 0, Last = 0;
  // Seconds per frame.
  std::vector<float> FrameTimes;
  // The profiler was switched on by the benchmark (ResetBench switches it off again).
  bool ProfilerEnabled = false;
};

TBenchState& BenchState();
// Forgets the options and the frames (the next BenchEnabled reads the options again).
void ResetBench();

// The report's file, "bench.txt" in the current folder (on Windows in the configuration folder).
extern std::string BenchReportFile;

// Reads "--bench N" on the first call (30 when N does not parse, 0 when the option is absent or
// the last argument) and switches on the frame profiler when N > 0. Whether N > 0.
bool BenchEnabled();
// Once per battle-view update; false while the benchmark is not enabled. The first call sets the
// swap interval and starts the clock; later ones record a frame each. True (after writing the
// report) once N seconds have passed.
bool BenchFrame();
// The swap interval of the main window, logged under "Bench" either way.
void SetSwapInterval(int32_t Interval);
// "BENCH snímků %d za %.1f s: průměr ..." of the frame times (seconds); empty for no frames.
std::string BenchSummary(const std::vector<float>& FrameTimes);
// The summary in the log and on standard output, then the report file; nothing without frames.
// A file that cannot be written is logged ("bench.txt nejde zapsat: ...").
void WriteBenchReport();

}  // namespace quillan
