// What a benchmark costs in fresh memory, reported beside its time: the minor page faults per
// iteration (getrusage before and after the loop) and the peak resident memory the loop added
// (the kernel's high-water mark reset to the current size at the start, then read at the end).
//
//   TFreshMemory Memory;
//   for (auto _ : State) { ... }
//   Memory.Report(State);
//
// TAVREL_BENCHMARK_MAIN() runs the benchmarks with the allocator set as the program sets it
// (KeepFreedMemory), for ours and the peer alike; TAVREL_BENCH_DEFAULT_ALLOCATOR=1 leaves the
// allocator as the C library starts it (what a load costs in a process that frees its memory).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/resource.h>

#include "base/TavrelUtils.h"

namespace tavrel::bench {

inline long MinorPageFaults() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return Usage.ru_minflt;
}

// A line "<Key>: <n> kB" of /proc/self/status, in bytes (-1 when it is not there).
inline double ProcessStatusBytes(const char* Key) {
  std::FILE* F = std::fopen("/proc/self/status", "r");
  if (!F) return -1;
  char Line[256];
  double Result = -1;
  const size_t KeyLength = std::strlen(Key);
  while (std::fgets(Line, sizeof(Line), F))
    if (std::strncmp(Line, Key, KeyLength) == 0 && Line[KeyLength] == ':') {
      Result = 1024.0 * std::strtod(Line + KeyLength + 1, nullptr);
      break;
    }
  std::fclose(F);
  return Result;
}

class TFreshMemory {
 public:
  TFreshMemory() {
    // "5" resets the peak resident size to the current one.
    if (std::FILE* F = std::fopen("/proc/self/clear_refs", "w")) {
      PeakReset = std::fputs("5", F) >= 0;
      PeakReset = std::fclose(F) == 0 && PeakReset;
    }
    StartResident = ProcessStatusBytes("VmRSS");
    StartFaults = MinorPageFaults();
  }

  // Sets the counters "faults" (minor page faults per iteration) and "peak_MB" (the resident
  // memory at the loop's peak beyond that at its start; left out where the kernel cannot reset
  // its high-water mark).
  void Report(benchmark::State& State) const {
    State.counters["faults"] =
        benchmark::Counter(static_cast<double>(MinorPageFaults() - StartFaults), benchmark::Counter::kAvgIterations);
    const double Peak = ProcessStatusBytes("VmHWM");
    if (PeakReset && Peak >= 0 && StartResident >= 0)
      State.counters["peak_MB"] = (Peak - StartResident) / (1024.0 * 1024.0);
  }

 private:
  bool PeakReset = false;
  double StartResident = -1;
  long StartFaults = 0;
};

}  // namespace tavrel::bench

#define TAVREL_BENCHMARK_MAIN()                                                             \
  int main(int ArgC, char** ArgV) {                                                         \
    if (!std::getenv("TAVREL_BENCH_DEFAULT_ALLOCATOR")) tavrel::KeepFreedMemory();          \
    benchmark::Initialize(&ArgC, ArgV);                                                     \
    if (benchmark::ReportUnrecognizedArguments(ArgC, ArgV)) return 1;                       \
    benchmark::RunSpecifiedBenchmarks();                                                    \
    benchmark::Shutdown();                                                                  \
    return 0;                                                                               \
  }
