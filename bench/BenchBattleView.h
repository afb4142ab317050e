// What the battle view's benchmarks share: the game's data folder as the program has it, the
// engine's and the game's registrations, the recording window platform drawing with headless GL,
// the game started as the program starts it on a data folder up to the end of its loading steps,
// and a main that ends the game again before the program's statics go.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelParameters.h"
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

namespace detail {
inline void LinkDataEntries(const std::filesystem::path& Source, const std::filesystem::path& Dest,
                            const std::string& Prefix, std::initializer_list<std::string> Without) {
  namespace fs = std::filesystem;
  fs::create_directories(Dest);
  for (const fs::directory_entry& E : fs::directory_iterator(Source)) {
    const std::string Relative = Prefix + E.path().filename().string();
    if (std::find(Without.begin(), Without.end(), Relative) != Without.end()) continue;
    const bool Holds = std::any_of(Without.begin(), Without.end(),
                                   [&Relative](const std::string& W) { return W.rfind(Relative + "/", 0) == 0; });
    if (Holds)
      LinkDataEntries(E.path(), Dest / E.path().filename(), Relative + "/", Without);
    else
      fs::create_symlink(E.path(), Dest / E.path().filename());
  }
}
// The folders GameDataFolder made (never freed: the program's end removes them).
inline std::vector<std::string>& DataFolders() {
  static auto* Folders = new std::vector<std::string>();
  return *Folders;
}
}  // namespace detail

// A folder Name (in the temporary folder, by process) of links to the game's data: the source's
// data/ and the fonts that the build copies beside the program. The paths Without (relative to the
// folder, such as "models/terrain") are left out; a folder holding one is made of links to the rest.
inline std::string GameDataFolder(const std::string& Name, std::initializer_list<std::string> Without = {}) {
  namespace fs = std::filesystem;
  const fs::path Dir = fs::temp_directory_path() / (Name + "-" + std::to_string(::getpid()));
  detail::LinkDataEntries(TAVREL_SOURCE_DIR "/data", Dir, "", Without);
  fs::create_directories(Dir / "fonts");
  fs::create_symlink(QUILLAN_DEJAVU_SANS, Dir / "fonts" / "DejaVuSans.ttf");
  fs::create_symlink(QUILLAN_DEJAVU_SANS_BOLD, Dir / "fonts" / "DejaVuSans-Bold.ttf");
  detail::DataFolders().push_back(Dir.string());
  return Dir.string();
}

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
// at the program's exit), and the data folders are removed.
inline int BattleViewBenchMain(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FinalizeStartup();
  tavrel::ApplicationFinalize();
  std::error_code Error;
  for (const std::string& Folder : detail::DataFolders()) std::filesystem::remove_all(Folder, Error);
  return 0;
}

}  // namespace quillan::bench
