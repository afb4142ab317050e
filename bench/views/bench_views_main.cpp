// One frame of the battle view on a generated 28 x 18 map with ten units (five a side, all
// played by the player, so the battle stands still): the view's whole update (camera, see-through
// walls, the battle's frame, the AI, the result check) and the window's render; beside the same
// viewport updating and drawing the same world with the view's steps skipped. Both end with
// glFinish. The game's own data folder serves the rules, the map objects and the AI.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>

#include "base/TavrelParameters.h"
#include "files/TavrelUriUtils.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameUnits.h"
#include "game/views/GameStartOptions.h"
#include "game/views/GameStartup.h"
#include "game/views/GameViewMain.h"
#include "glbase/TavrelGLContextEGL.h"
#include "loaders/X3DLoad.h"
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

struct TWorld {
  bool Ok = false;
  TTavrelWindow* Window = nullptr;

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
    Platform->ScreenW = 1280 * 4 / 3;
    Platform->ScreenH = 720 * 4 / 3;
    SetWindowPlatform(std::move(Platform));
    ApplicationDataOverride = FilenameToFileUrl(TAVREL_SOURCE_DIR "/data/");
    TMapGenParams& G = StartOptions().GenParams;
    G.PlayerUnits = 5;
    G.Enemies = 5;
    G.Herd = G.Guards = G.Civilians = G.Wolves = 0;
    for (const char* O : {"--gen", "--gen-seed", "7", "--combat", "--ai-teams", "0", "--no-ssao"})
      Parameters().Add(O);
    Window = &CreateMainWindow();
    StartupUnitInit();
    Window->Open();
    if (!ViewMain || !ViewMain->Battle()) return;
    for (int32_t I = 0; I < 1000 && ViewMain->LoadingStep() >= 0; ++I) Window->UpdateFrame();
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

BENCHMARK_MAIN();
