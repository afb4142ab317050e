// The cell marks of the battle view (`UpdateOverlays`: every cell's visibility, fog tint and mark,
// the selected unit, the hovered cell and its path) on a 120 x 90 map of two floors without
// terrain tiles, so every cell is a coloured box, under the fog of war and without it; beside a
// bare loop that gives the same boxes a colour lerped from their base colour, as many colours as
// cells.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/TavrelParameters.h"
#include "files/TavrelUriUtils.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameGrid.h"
#include "game/battle/GameUnits.h"
#include "game/views/GameStartOptions.h"
#include "game/views/GameStartup.h"
#include "game/views/GameViewMain.h"
#include "glbase/TavrelGLContextEGL.h"
#include "loaders/X3DLoad.h"
#include "render/TavrelPrimitives.h"
#include "render/TavrelRenderModule.h"
#include "scene/TavrelSceneModule.h"
#include "scene/embedded/TavrelEmbeddedTextFont.h"
#include "ui/TavrelUIControls.h"
#include "viewport/TavrelViewport.h"
#include "window/TavrelWindow.h"
#include "window/platform/TavrelWindowPlatformFake.h"
#include "x3d/nodes/X3DNodesModule.h"

namespace {

using namespace tavrel;
using namespace quillan;

constexpr int32_t MapW = 120, MapH = 90;

// The game's data without the terrain tiles (links to the rest), so that the cells are boxes.
std::string DataWithoutTiles() {
  namespace fs = std::filesystem;
  const fs::path Dir = fs::temp_directory_path() / ("bench-viewsoverlays-" + std::to_string(::getpid()));
  const fs::path Source = TAVREL_SOURCE_DIR "/data";
  fs::create_directories(Dir / "models");
  for (const fs::directory_entry& E : fs::directory_iterator(Source))
    if (E.path().filename() != "models") fs::create_symlink(E.path(), Dir / E.path().filename());
  for (const fs::directory_entry& E : fs::directory_iterator(Source / "models"))
    if (E.path().filename() != "terrain") fs::create_symlink(E.path(), Dir / "models" / E.path().filename());
  return Dir.string();
}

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
  std::string Folder;

  TWorld() {
    if (!HeadlessGLAvailable()) return;
    RegisterUIControls();
    RegisterX3DNodes();
    RegisterScene();
    RegisterRender();
    RegisterModelLoaders();
    RegisterViewport();
    RegisterEmbeddedTextFont();
    RegisterGameUnits();
    auto Platform = std::make_unique<TWindowPlatformFake>();
    Platform->UseHeadlessGL = true;
    SetWindowPlatform(std::move(Platform));
    Folder = DataWithoutTiles();
    // The maps folder is the game's, linked: the map goes beside the links.
    std::filesystem::remove(Folder + "/maps");
    std::filesystem::create_directory(Folder + "/maps");
    ApplicationDataOverride = FilenameToFileUrl(Folder) + "/";
    const std::string MapFile = WriteMap(Folder);
    for (const std::string& O : {std::string("--map"), FilenameToFileUrl(MapFile), std::string("--combat"),
                                 std::string("--ai-teams"), std::string("0"), std::string("--no-ssao")})
      Parameters().Add(O);
    Window = &CreateMainWindow();
    StartupUnitInit();
    Window->Open();
    if (!ViewMain || !ViewMain->Battle()) return;
    for (int32_t I = 0; I < 1000 && ViewMain->LoadingStep() >= 0; ++I) Window->UpdateFrame();
    TBattle& B = *ViewMain->Battle();
    const TGridMap& M = *ViewMain->Map();
    if (ViewMain->LoadingStep() >= 0 || ViewMain->ModelsAvailable() || M.Width != MapW || M.Height != MapH ||
        M.Floors != 2 || !B.Selected)
      return;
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

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The window and the views go while the engine is whole.
  FinalizeStartup();
  ApplicationFinalize();
  std::error_code Ignored;
  std::filesystem::remove_all(World()->Folder, Ignored);
  return 0;
}
