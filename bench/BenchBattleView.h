// What the battle view's benchmarks share: the engine's and the game's registrations, the
// recording window platform drawing with headless GL, the game started as the program starts it
// on a data folder (see bench/BenchGameData.h) up to the end of its loading steps, and a main that
// ends the game again before the program's statics go.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "base/TavrelParameters.h"
#include "bench/BenchGameData.h"
#include "files/TavrelUriUtils.h"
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

namespace quillan::bench {

// Registers what the battle view needs and sets the recording platform with headless GL, its
// screen ScreenW x ScreenH (the platform's own size when 0); false, doing nothing, without
// headless GL.
inline bool PrepareBattleViewBench(int32_t ScreenW = 0, int32_t ScreenH = 0) {
  if (!tavrel::HeadlessGLAvailable()) return false;
  tavrel::RegisterUIControls();
  tavrel::RegisterX3DNodes();
  tavrel::RegisterScene();
  tavrel::RegisterRender();
  tavrel::RegisterModelLoaders();
  tavrel::RegisterViewport();
  tavrel::RegisterEmbeddedTextFont();
  RegisterGameUnits();
  auto Platform = std::make_unique<tavrel::TWindowPlatformFake>();
  Platform->UseHeadlessGL = true;
  if (ScreenW > 0) Platform->ScreenW = ScreenW;
  if (ScreenH > 0) Platform->ScreenH = ScreenH;
  tavrel::SetWindowPlatform(std::move(Platform));
  return true;
}

// The game started with Options on the data folder DataFolder ("tavrel-data:/" from now on) and
// its loading steps run (1000 frames at the most); its main window, or null when the start made
// no battle or the loading did not end.
inline tavrel::TTavrelWindow* StartBattleView(const std::string& DataFolder,
                                              std::initializer_list<std::string> Options) {
  tavrel::ApplicationDataOverride = tavrel::FilenameToFileUrl(DataFolder + "/");
  for (const std::string& O : Options) tavrel::Parameters().Add(O);
  tavrel::TTavrelWindow& Window = CreateMainWindow();
  StartupUnitInit();
  Window.Open();
  if (!ViewMain || !ViewMain->Battle()) return nullptr;
  for (int32_t I = 0; I < 1000 && ViewMain->LoadingStep() >= 0; ++I) Window.UpdateFrame();
  return ViewMain->LoadingStep() < 0 ? &Window : nullptr;
}

// The benchmarks' main: after them the game's window, views and application are freed while the
// engine's shared GL resources still live (their statics would be gone when the application went
// at the program's exit).
inline int BattleViewBenchMain(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FinalizeStartup();
  tavrel::ApplicationFinalize();
  return 0;
}

}  // namespace quillan::bench
