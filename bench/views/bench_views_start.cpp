// The start of a battle in the battle view, from the view's start to its first frame of play, with
// every loading step updated and drawn as the window does (the loading screen in front): on a map
// of 4 KB of random bytes (every byte a cell, as the map reader wants; its units as they fall, and
// once cut to 16), and beside it on a generated map of a similar number of cells (120 x 90 on two
// floors, with 15 units and with 127). The battle is freed after each start, apart from the time. Counters: the map's cells and
// units, the start's microseconds per cell ("us_per_cell"), the milliseconds of freeing the
// battle ("free_ms") and the minor page faults per start. The game's own data folder serves the
// rules, the map objects, the models and the AI.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "bench/BenchBattleView.h"
#include "bench/BenchFreshMemory.h"
#include "files/FilesTestUtils.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameGrid.h"
#include "game/battle/GameMapGen.h"
#include "game/views/GameStartOptions.h"
#include "game/views/GameStartup.h"
#include "game/views/GameViewMain.h"
#include "game/views/GameViewMenu.h"
#include "game/views/ViewsMapTestUtils.h"
#include "ui/TavrelUIContainer.h"
#include "window/TavrelWindow.h"

namespace {

using namespace tavrel;
using namespace quillan;

struct TStartBench {
  bool Ok = false;
  TTavrelWindow* Window = nullptr;
  tavrel::testing::TTempDir Maps;
  std::string NoiseUrl, NoiseFewUrl;

  TStartBench() {
    if (!quillan::bench::PrepareBattleViewBench(1280 * 4 / 3, 720 * 4 / 3)) return;
    tavrel::testing::WriteFile(Maps / "noise.txt", quillan::test::NoiseMapText(4096, 1000));
    tavrel::testing::WriteFile(Maps / "noise16.txt", quillan::test::NoiseMapText(4096, 16));
    NoiseUrl = FilenameToFileUrl(Maps / "noise.txt");
    NoiseFewUrl = FilenameToFileUrl(Maps / "noise16.txt");
    // The game opens on its menu; each start goes from there to the battle view and back.
    ApplicationDataOverride = FilenameToFileUrl(quillan::bench::GameDataFolder("bench-views-start") + "/");
    TTavrelWindow& W = CreateMainWindow();
    StartupUnitInit();
    W.Open();
    Window = &W;
    Ok = ViewMenu && ViewMain && W.Container().FrontView() == ViewMenu;
  }

  void Frame() const {
    Window->UpdateFrame();
    Window->RenderFrame();
  }
};

TStartBench* Bench() {
  static TStartBench* B = new TStartBench();
  return B;
}

// One start on the map the start options name, to the first frame of play; false when no battle
// came of it.
bool StartOnce(TStartBench& B) {
  B.Window->Container().SetView(ViewMain);
  if (!ViewMain->Battle()) return false;
  for (int32_t I = 0; I < 2000 && ViewMain->LoadingStep() >= 0; ++I) B.Frame();
  B.Frame();
  glFinish();
  return ViewMain->LoadingStep() < 0;
}

void RunStarts(benchmark::State& State, const std::function<void()>& ChooseMap) {
  TStartBench& B = *Bench();
  if (!B.Ok) {
    State.SkipWithError("No headless OpenGL or no game");
    return;
  }
  int64_t Cells = 0, Units = 0;
  double StartSeconds = 0, FreeSeconds = 0;
  tavrel::bench::TFreshMemory Memory;
  for (auto _ : State) {
    ChooseMap();
    const auto Start = std::chrono::steady_clock::now();
    if (!StartOnce(B)) {
      State.SkipWithError("The battle did not start");
      return;
    }
    StartSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    State.PauseTiming();
    Cells = static_cast<int64_t>(ViewMain->Map()->Cells.size());
    Units = static_cast<int64_t>(ViewMain->Battle()->Units.size());
    const auto FreeStart = std::chrono::steady_clock::now();
    B.Window->Container().SetView(ViewMenu);
    FreeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - FreeStart).count();
    State.ResumeTiming();
  }
  Memory.Report(State);
  State.counters["cells"] = static_cast<double>(Cells);
  State.counters["units"] = static_cast<double>(Units);
  State.counters["us_per_cell"] =
      benchmark::Counter(1e6 * StartSeconds / static_cast<double>(Cells), benchmark::Counter::kAvgIterations);
  State.counters["free_ms"] = benchmark::Counter(1e3 * FreeSeconds, benchmark::Counter::kAvgIterations);
}

void BM_StartNoiseMap(benchmark::State& State) {
  RunStarts(State, [] {
    ResetStartOptions();
    StartOptions().MapFile = Bench()->NoiseUrl;
  });
}
BENCHMARK(BM_StartNoiseMap)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3)->UseRealTime();

void BM_StartNoiseMap16Units(benchmark::State& State) {
  RunStarts(State, [] {
    ResetStartOptions();
    StartOptions().MapFile = Bench()->NoiseFewUrl;
  });
}
BENCHMARK(BM_StartNoiseMap16Units)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3)->UseRealTime();

// A generated 120 x 90 map with Player units of team 1 and as many of team 2 beside the other
// groups of the generator's defaults.
void StartGenerated(benchmark::State& State, int32_t Player) {
  RunStarts(State, [Player] {
    ResetStartOptions();
    TStartOptions& SO = StartOptions();
    TMapGenParams P;
    DefaultMapGenParams(P);
    P.Width = 120;
    P.Height = 90;
    P.PlayerUnits = P.Enemies = Player;
    P.Seed = 5;
    SO.GeneratedMap = std::make_unique<TTavrelStringList>();
    SO.MapSeed = GenerateMap(P, *SO.GeneratedMap);
  });
}

void BM_StartGeneratedMap(benchmark::State& State) { StartGenerated(State, 4); }
BENCHMARK(BM_StartGeneratedMap)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3)->UseRealTime();

void BM_StartGeneratedMapManyUnits(benchmark::State& State) { StartGenerated(State, 60); }
BENCHMARK(BM_StartGeneratedMapManyUnits)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return quillan::bench::BattleViewBenchMain(argc, argv); }
