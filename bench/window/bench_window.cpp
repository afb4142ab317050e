// The frame-rate limit: at a limit of 60, two seconds of real time through the application's
// loop (one continuously redrawn window on the recording platform, real sleeps) should give 120
// frames. The bare peer is a plain loop that sleeps what is left of each 1/60 s the same way.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelTimeUtils.h"
#include "window/TavrelWindow.h"
#include "window/platform/TavrelWindowPlatformFake.h"

using namespace tavrel;

namespace {

constexpr double RunSeconds = 2.0;
constexpr float Limit = 60.0f;

// Notes the time of every frame shown.
class TTimedPlatform : public TWindowPlatformFake {
 public:
  void SwapBuffers(TPlatformWindowHandle) override { Frames.push_back(ReadTimer()); }
  std::vector<TTimerValue> Frames;
};

// Frames shown within RunSeconds from the second one (the first frame has no previous wait to
// count from, so the second follows it at once).
int FramesWithin(const std::vector<TTimerValue>& Times) {
  int N = 0;
  for (size_t I = 1; I < Times.size(); ++I)
    if (TimerDifferenceSeconds(Times[I], Times[1]) < RunSeconds) ++N;
  return N;
}


void BM_WindowLoopFrameRateLimit(benchmark::State& State) {
  ApplicationProperties()->SetFrameRateLimit(Limit);
  double Frames = 0;
  for (auto _ : State) {
    auto* Fake = new TTimedPlatform;
    SetWindowPlatform(std::unique_ptr<TWindowPlatform>(Fake));
    {
      TTavrelWindow W;
      W.Open();
      W.Invalidate();  // what the system's first paint request does
      const TTimerValue Start = ReadTimer();
      while (TimerSecondsSince(Start) < RunSeconds + 0.1) Application().ProcessMessage(true, true);
      Frames += FramesWithin(Fake->Frames);
    }
    ApplicationFinalize();
    SetWindowPlatform(nullptr);
  }
  Frames /= static_cast<double>(State.iterations());
  State.counters["frames"] = Frames;
  State.counters["ratio_to_limit"] = Frames / (Limit * RunSeconds);
}
BENCHMARK(BM_WindowLoopFrameRateLimit)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareLoopFrameRateLimit(benchmark::State& State) {
  double Frames = 0;
  for (auto _ : State) {
    using Clock = std::chrono::steady_clock;
    const auto Start = Clock::now();
    auto Last = Start;
    std::vector<TTimerValue> Times;
    while (std::chrono::duration<double>(Clock::now() - Start).count() < RunSeconds + 0.1) {
      Times.push_back(ReadTimer());  // the frame
      const auto Now = Clock::now();
      const float Wait = static_cast<float>(1.0 / Limit - std::chrono::duration<double>(Now - Last).count());
      if (Wait > 0.001f) {
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(std::nearbyint(1000.0 * Wait))));
        Last = Clock::now();
      } else {
        Last = Now;
      }
    }
    Frames += FramesWithin(Times);
  }
  Frames /= static_cast<double>(State.iterations());
  State.counters["frames"] = Frames;
  State.counters["ratio_to_limit"] = Frames / (Limit * RunSeconds);
}
BENCHMARK(BM_BareLoopFrameRateLimit)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
