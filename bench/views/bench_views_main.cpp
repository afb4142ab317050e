// One frame of the battle view on a generated 28 x 18 map with ten units (five a side, all
// played by the player, so the battle stands still): the view's whole update (camera, see-through
// walls, the battle's frame, the AI, the result check) and the window's render; beside the same
// viewport updating and drawing the same world with the view's steps skipped. Both end with
// glFinish. The game's own data folder serves the rules, the map objects and the AI.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>

#include "bench/BenchBattleView.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameMapGen.h"
#include "game/views/GameStartOptions.h"
#include "game/views/GameViewMain.h"
#include "viewport/TavrelViewport.h"
#include "window/TavrelWindow.h"

namespace {

using namespace tavrel;
using namespace quillan;

struct TWorld {
  bool Ok = false;
  TTavrelWindow* Window = nullptr;

  TWorld() {
    if (!quillan::bench::PrepareBattleViewBench(1280 * 4 / 3, 720 * 4 / 3)) return;
    TMapGenParams& G = StartOptions().GenParams;
    G.PlayerUnits = 5;
    G.Enemies = 5;
    G.Herd = G.Guards = G.Civilians = G.Wolves = 0;
    Window = quillan::bench::StartBattleView(quillan::bench::GameDataFolder("bench-views-main"),
                                             {"--gen", "--gen-seed", "7", "--combat", "--ai-teams", "0", "--no-ssao"});
    if (!Window) return;
    for (int32_t I = 0; I < 5; ++I) {
      Window->UpdateFrame();
      Window->RenderFrame();
    }
    Ok = ViewMain->LoadingStep() < 0 && ViewMain->Battle()->Units.size() == 10;
  }
};

TWorld* World() {
  static TWorld* W = new TWorld();
  return W;
}

void BM_BattleViewFrame(benchmark::State& State) {
  TWorld* W = World();
  if (!W->Ok) {
    State.SkipWithError("No headless OpenGL or no battle");
    return;
  }
  for (auto _ : State) {
    W->Window->UpdateFrame();
    W->Window->RenderFrame();
    glFinish();
  }
}
BENCHMARK(BM_BattleViewFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ViewportOnlyFrame(benchmark::State& State) {
  TWorld* W = World();
  if (!W->Ok) {
    State.SkipWithError("No headless OpenGL or no battle");
    return;
  }
  TTavrelViewport* Viewport = ViewMain->Viewport();
  for (auto _ : State) {
    bool HandleInput = true;
    Viewport->Update(1.0f / 60, HandleInput);
    W->Window->RenderFrame();
    glFinish();
  }
}
BENCHMARK(BM_ViewportOnlyFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return quillan::bench::BattleViewBenchMain(argc, argv); }
