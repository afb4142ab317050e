// The cell marks of the battle view (`UpdateOverlays`: every cell's visibility, fog tint and mark,
// the selected unit, the hovered cell and its path) on a 120 x 90 map of two floors without
// terrain tiles, so every cell is a coloured box, under the fog of war and without it; beside a
// bare loop that gives the same boxes a colour lerped from their base colour, as many colours as
// cells.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchBattleView.h"
#include "files/TavrelUriUtils.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameGrid.h"
#include "game/views/GameStartOptions.h"
#include "game/views/GameViewMain.h"
#include "render/TavrelPrimitives.h"
#include "window/TavrelWindow.h"

namespace {

using namespace tavrel;
using namespace quillan;

constexpr int32_t MapW = 120, MapH = 90;

// Two floors: the ground with a wall every eighth column (gaps every tenth row), the upper floor
// a floor over the western half; two units a side.
std::string WriteMap(const std::string& Folder) {
  const std::string File = Folder + "/maps/bench-viewsoverlays.txt";
  std::ofstream Out(File);
  Out << "; bench\n[patro 0]\n";
  for (int32_t Y = 0; Y < MapH; ++Y) {
    std::string Row(MapW, '.');
    for (int32_t X = 0; X < MapW; ++X)
      if (X == 0 || Y == 0 || X == MapW - 1 || Y == MapH - 1 || (X % 8 == 0 && Y % 10 != 5)) Row[X] = '#';
    if (Y == 44) Row[3] = Row[5] = '1';
    if (Y == 46) Row[114] = Row[116] = '2';
    Out << Row << "\n";
  }
  Out << "[patro 1]\n";
  for (int32_t Y = 0; Y < MapH; ++Y) {
    std::string Row(MapW, '_');
    for (int32_t X = 1; X < MapW / 2; ++X) Row[X] = '.';
    Out << Row << "\n";
  }
  return File;
}

struct TWorld {
  bool Ok = false;
  TTavrelWindow* Window = nullptr;

  TWorld() {
    if (!quillan::bench::PrepareBattleViewBench()) return;
    // The game's data without the terrain tiles, so that the cells are boxes; the map in a maps
    // folder of its own.
    const std::string Folder = quillan::bench::GameDataFolder("bench-viewsoverlays", {"models/terrain", "maps"});
    std::filesystem::create_directory(Folder + "/maps");
    const std::string MapFile = WriteMap(Folder);
    Window = quillan::bench::StartBattleView(
        Folder, {"--map", FilenameToFileUrl(MapFile), "--combat", "--ai-teams", "0", "--no-ssao"});
    if (!Window) return;
    TBattle& B = *ViewMain->Battle();
    const TGridMap& M = *ViewMain->Map();
    if (ViewMain->ModelsAvailable() || M.Width != MapW || M.Height != MapH || M.Floors != 2 || !B.Selected) return;
    ViewMain->SetHoverCell(B.Selected->X + 3, B.Selected->Y + 1, B.Selected->Floor);
    Ok = true;
  }
};

TWorld* World() {
  static TWorld* W = new TWorld();
  return W;
}

void BM_UpdateOverlays(benchmark::State& State) {
  TWorld* W = World();
  if (!W->Ok) {
    State.SkipWithError("No headless OpenGL or no battle");
    return;
  }
  for (auto _ : State) ViewMain->UpdateOverlays();
  State.SetItemsProcessed(State.iterations() * MapW * MapH * 2);
}
BENCHMARK(BM_UpdateOverlays)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same with the fog of war off: every cell visible, none skipped.
void BM_UpdateOverlaysWithoutFog(benchmark::State& State) {
  TWorld* W = World();
  if (!W->Ok) {
    State.SkipWithError("No headless OpenGL or no battle");
    return;
  }
  ViewMain->Battle()->FogOfWar = false;
  for (auto _ : State) ViewMain->UpdateOverlays();
  ViewMain->Battle()->FogOfWar = true;
  ViewMain->UpdateOverlays();
  State.SetItemsProcessed(State.iterations() * MapW * MapH * 2);
}
BENCHMARK(BM_UpdateOverlaysWithoutFog)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BareCellColours(benchmark::State& State) {
  TWorld* W = World();
  if (!W->Ok) {
    State.SkipWithError("No headless OpenGL or no battle");
    return;
  }
  const TGridMap& M = *ViewMain->Map();
  const int32_t Cells = M.Width * M.Height * M.Floors;
  const TTavrelColor Dark{0.12f, 0.12f, 0.16f, 1};
  for (auto _ : State)
    for (int32_t I = 0; I < Cells; ++I)
      if (TTavrelBox* Box = ViewMain->CellBox(I)) {
        const TTavrelColor& B = ViewMain->CellColor(I);
        Box->SetColor({B.X + (Dark.X - B.X) * 0.55f, B.Y + (Dark.Y - B.Y) * 0.55f, B.Z + (Dark.Z - B.Z) * 0.55f,
                       B.W + (Dark.W - B.W) * 0.55f});
      }
  State.SetItemsProcessed(State.iterations() * MapW * MapH * 2);
}
BENCHMARK(BM_BareCellColours)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return quillan::bench::BattleViewBenchMain(argc, argv); }
