// The per-frame work of the battle view's automation, each beside a bare peer doing the same.
// BenchFrame (the frame benchmark's measurement) beside reading the clock and appending the
// frame's time to a list; TDemoDirector::Update on a "point" step toward a target beside the same
// target's lookup, one pointer-motion event into the container and the cursor image moved.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelParameters.h"
#include "base/TavrelTimeUtils.h"
#include "game/views/GameBench.h"
#include "game/views/GameDemo.h"
#include "ui/TavrelKeysMouse.h"
#include "ui/TavrelUIControls.h"
#include "ui/TavrelUIImageControl.h"
#include "ui/UITestUtils.h"

namespace {

using namespace quillan;
using tavrel::TVector2;

void BM_BenchFrame(benchmark::State& State) {
  tavrel::Parameters().Add("--bench");
  tavrel::Parameters().Add("1000000");
  ResetBench();
  BenchFrame();
  for (auto _ : State) benchmark::DoNotOptimize(BenchFrame());
  ResetBench();
  tavrel::Parameters().Delete(tavrel::Parameters().Count() - 1);
  tavrel::Parameters().Delete(tavrel::Parameters().Count() - 1);
}
BENCHMARK(BM_BenchFrame);

void BM_BareFrameTimes(benchmark::State& State) {
  std::vector<float> Times;
  const tavrel::TTimerValue Start = tavrel::ReadTimer();
  tavrel::TTimerValue Last = Start;
  for (auto _ : State) {
    const tavrel::TTimerValue Now = tavrel::ReadTimer();
    Times.push_back(static_cast<float>(tavrel::TimerDifferenceSeconds(Now, Last)));
    Last = Now;
    benchmark::DoNotOptimize(tavrel::TimerDifferenceSeconds(Now, Start) >= 1000000);
  }
}
BENCHMARK(BM_BareFrameTimes);

// A host with one target that moves a little every frame.
class TMovingTarget : public TDemoHost {
 public:
  bool TargetPosition(const std::string&, TVector2& P) override {
    At.X += 0.5f;
    if (At.X > 1500) At.X = 100;
    P = At;
    return true;
  }
  bool IsIdle() override { return false; }
  bool IsFinished() override { return false; }
  void MoveCamera(const std::string&, float, float, float) override {}
  void DemoFinished() override {}
  TVector2 At{100, 700};
};

// A container with the view and a few controls under the pointer.
struct TAutomationScreen {
  TAutomationScreen() {
    tavrel::RegisterUIControls();
    Container.Controls().InsertFront(&View);
    View.SetFullSize(true);
    for (int I = 0; I < 8; ++I) {
      auto* C = new tavrel::TTavrelUserInterface(&Owner);
      C->SetWidth(100);
      C->SetHeight(40);
      C->AnchorHorizontal(tavrel::hpLeft, 110.0f * I);
      View.InsertFront(C);
    }
  }
  ~TAutomationScreen() { Container.Controls().Remove(&View); }
  tavrel::test::TTestContainer Container{1600, 900};
  tavrel::TComponent Owner{nullptr};
  tavrel::TTavrelUserInterface View{nullptr};
};

void BM_DemoPointFrame(benchmark::State& State) {
  TAutomationScreen Screen;
  TMovingTarget Host;
  std::vector<TDemoStep> Steps(1);
  Steps[0].Do = "point";
  Steps[0].At.append(1, 't');  // appended: GCC 12 misreads the assignment of a short literal here
  Steps[0].S = 0.01f;
  Steps[0].Hold = 1e9f;
  TDemoDirector Director(nullptr, &Screen.View, &Screen.Container, &Host, std::move(Steps));
  // Travelled: the cursor rests on the target and follows it.
  for (int I = 0; I < 3; ++I) Director.Update(0.016f);
  for (auto _ : State) {
    Director.Update(0.016f);
    Screen.Container.EventUpdate();
  }
}
BENCHMARK(BM_DemoPointFrame);

void BM_BareCursorFrame(benchmark::State& State) {
  TAutomationScreen Screen;
  TMovingTarget Host;
  auto* Cursor = new tavrel::TTavrelImageControl(&Screen.Owner);
  Cursor->SetWidth(30);
  Cursor->SetHeight(45);
  Screen.View.InsertFront(Cursor);
  TVector2 P{800, 405};
  for (auto _ : State) {
    TVector2 Next;
    Host.TargetPosition("t", Next);
    Screen.Container.EventMotion(tavrel::InputMotion(P, Next, {}, 0));
    P = Next;
    Cursor->AnchorHorizontal(tavrel::hpLeft, P.X);
    Cursor->AnchorVertical(tavrel::vpBottom, P.Y - 45);
    Screen.Container.EventUpdate();
  }
}
BENCHMARK(BM_BareCursorFrame);

}  // namespace

BENCHMARK_MAIN();
