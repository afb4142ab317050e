// Helpers of the menu and lab tests: the whole game started in a window of the recording platform
// with headless GL, on a data folder holding copies of the game's own data (its real rules among
// them), with the configuration folder, the program's database and the start options restored
// when the test ends; and the game program run as a child process.
#pragma once

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <array>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TestWatchdog.h"
#include "base/TavrelApplicationProperties.h"
#include "base/TavrelInternalPlatform.h"
#include "base/TavrelLog.h"
#include "base/TavrelParameters.h"
#include "files/FilesTestUtils.h"
#include "game/views/GameStartOptions.h"
#include "game/views/GameStartup.h"
#include "game/views/ViewsStartTestUtils.h"
#include "game/views/ViewsTestUtils.h"
#include "game/views/GameTerrain.h"
#include "glbase/TavrelGLContextEGL.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIControls.h"
#include "window/TavrelWindow.h"

namespace quillan::test {

// The game started as the program starts it; everything it changed comes back in TearDown.
class TGameStartTest : public TGameStartFixture {
 protected:
  TGameStartTest() : TGameStartFixture("") {}
  void StartScope() override { Game.emplace(HeadlessGLFakePlatform(), Config.Path()); }
  void SetUp() override {
    TGameStartFixture::SetUp();
    if (!Game) return;
    tavrel::ApplicationProperties()->OnLog().Add(tavrel::TLogEvent::FromCallable(
        this, [this](const std::string& Line) { LogLines.push_back(Line); }));
  }
  void TearDown() override {
    if (!Game) return;
    tavrel::ApplicationProperties()->OnLog().Remove(tavrel::TLogEvent::FromCallable(this, [](const std::string&) {}));
    LogLines.clear();
    TGameStartFixture::TearDown();
    Options.reset();
  }

  // Starts the game with Options (kept in the parameters until the test ends): the main window
  // opens, the initialisation runs and the first view starts. The front view.
  tavrel::TTavrelView* Start(std::initializer_list<std::string> AOptions) {
    Options.reset();
    Options.emplace(AOptions);
    tavrel::TTavrelWindow& W = CreateMainWindow();
    StartupUnitInit();
    W.Open();
    return W.Container().FrontView();
  }
  tavrel::TTavrelContainer& Container() const { return tavrel::Application().MainWindow()->Container(); }
  tavrel::TTavrelView* Front() const { return Container().FrontView(); }
  void Frames(int32_t Count) {
    for (int32_t I = 0; I < Count; ++I) tavrel::Application().MainWindow()->UpdateFrame();
  }
  // The screenshot option's frame is the next one: no picture before it and the game going on;
  // with it, File saved and the program asked to quit.
  void ExpectScreenshotWithNextFrame(const std::string& File) {
    EXPECT_NE(::access(File.c_str(), F_OK), 0);
    EXPECT_FALSE(tavrel::Application().Terminated());
    Frames(1);
    EXPECT_EQ(::access(File.c_str(), F_OK), 0);
    EXPECT_TRUE(tavrel::Application().Terminated());
  }
  // The button's click as the button makes it (through a copy: the click may free the button).
  static void Click(tavrel::TTavrelUserInterface* Control) {
    auto* B = dynamic_cast<tavrel::TTavrelButton*>(Control);
    ASSERT_NE(B, nullptr);
    const tavrel::TNotifyEvent Event = B->OnClick;
    ASSERT_TRUE(static_cast<bool>(Event));
    Event(B);
  }
  // Whether a line logged since the start of the test holds Text.
  bool LogHas(const std::string& Text) const {
    for (const std::string& L : LogLines)
      if (L.find(Text) != std::string::npos) return true;
    return false;
  }

  tavrel::testing::TTempDir Config;
  std::optional<TParametersScope> Options;
  std::vector<std::string> LogLines;
};

// Runs Program with Arguments in a child process without a display (so it draws headless), the
// environment changed as Env says, HOME and XDG_CONFIG_HOME in Home; its exit status (128 when it
// did not exit normally, 124 when it ran out of Seconds and was killed).
#if defined(_WIN32)
// (On Windows through the platform's process call, CreateProcessW. The configuration folder is
// LOCALAPPDATA's.)
inline int RunProgram(const std::string& Program, const std::vector<std::string>& Arguments,
                      const std::vector<std::pair<std::string, std::string>>& Env, const std::string& Home,
                      int32_t Seconds = 240) {
  std::vector<std::pair<std::string, std::string>> All = {{"DISPLAY", ""},
                                                          {"WAYLAND_DISPLAY", ""},
                                                          {"SDL_VIDEODRIVER", ""},
                                                          {"HOME", Home},
                                                          {"LOCALAPPDATA", Home + "/config"},
                                                          {"ALSOFT_DRIVERS", "null"}};
  All.insert(All.end(), Env.begin(), Env.end());
  const int Code =
      tavrel::platform::RunProgram(Program, Arguments, All, std::string(), tavrel::testing::WithinTestTime(Seconds));
  return Code == tavrel::platform::ProgramTimedOut ? 124 : Code < 0 ? 128 : Code;
}
#else
inline int RunProgram(const std::string& Program, const std::vector<std::string>& Arguments,
                      const std::vector<std::pair<std::string, std::string>>& Env, const std::string& Home,
                      int32_t Seconds = 240) {
  const pid_t Pid = ::fork();
  if (Pid == 0) {
    for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) ::unsetenv(Name);
    ::setenv("HOME", Home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (Home + "/config").c_str(), 1);
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    for (const auto& [K, V] : Env) ::setenv(K.c_str(), V.c_str(), 1);
    std::vector<char*> Argv;
    Argv.push_back(const_cast<char*>(Program.c_str()));
    for (const std::string& A : Arguments) Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    // Quiet: the program's log goes to its own file in Home.
    ::execv(Program.c_str(), Argv.data());
    ::_exit(127);
  }
  int Status = 0;
  const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(tavrel::testing::WithinTestTime(Seconds));
  while (::waitpid(Pid, &Status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > Until) {
      ::kill(Pid, SIGKILL);
      ::waitpid(Pid, &Status, 0);
      return 124;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128;
}
#endif

// The game program in a folder of its own (a hard link, else a copy) beside a data folder made
// here, so that its pictures do not follow the game's art: the engine settings, the small rules
// set of tests/data/views/rules/ and plain coloured tiles of the modern era.
class TProgramFolder {
 public:
  explicit TProgramFolder(const std::string& Program)
      : FProgram(FDir / std::filesystem::path(Program).filename().string()) {
    std::error_code E;
    std::filesystem::create_hard_link(Program, FProgram, E);
    if (E) std::filesystem::copy_file(Program, FProgram, E);
    FReady = !E;
    std::filesystem::create_directory(FDir / "data");
    std::filesystem::create_directory(FDir / "home");
    Write("TavrelSettings.xml",
          "<?xml version=\"1.0\"?>\n<tavrel_settings>\n  <ui_scaling mode=\"EncloseReferenceSize\" "
          "reference_width=\"1600\" reference_height=\"900\"/>\n</tavrel_settings>\n");
    for (const char* Name : {"archetypes", "items", "races", "rules", "skills", "spells"})
      Write(std::string("dorvek/") + Name + ".json",
            tavrel::testing::ReadFile(std::string(TAVREL_TEST_DATA) + "/views/rules/" + Name + ".json"));
    const std::array<std::array<float, 4>, 8> Colours = {{{0.62f, 0.6f, 0.55f, 1},
                                                          {0.5f, 0.52f, 0.56f, 1},
                                                          {0.7f, 0.66f, 0.58f, 1},
                                                          {0.45f, 0.33f, 0.2f, 1},
                                                          {0.35f, 0.22f, 0.12f, 1},
                                                          {0.35f, 0.22f, 0.12f, 1},
                                                          {0.55f, 0.55f, 0.5f, 1},
                                                          {0.4f, 0.45f, 0.3f, 1}}};
    for (size_t I = 0; I < TerrainPieceFiles.size(); ++I) {
      // Floors flat, the rest a cell's upright box (its diagonal quad).
      const float Top = I <= 1 || I == 7 ? 0.02f : I == 3 ? 0.9f : 2.0f;
      Write("models/terrain/moderna/" + std::string(TerrainPieceFiles[I]) + ".gltf",
            QuadGltf({-0.5f, 0, -0.5f}, {0.5f, Top, 0.5f}, Colours[I]));
    }
  }
  bool Ready() const { return FReady; }
  // Runs the program with Arguments at a fixed frame step and random seed; its exit status.
  int Run(const std::vector<std::string>& Arguments) const {
    return RunProgram(FProgram, Arguments, {{"QUILLAN_FRAME_STEP", "0.02"}, {"QUILLAN_RANDOM_SEED", "7"}},
                      FDir / "home");
  }
  std::string operator/(const std::string& Name) const { return FDir / Name; }
  // The picture the program wrote (null when there is none).
  static std::unique_ptr<tavrel::TRGBImage> LoadPicture(const std::string& File) {
    std::unique_ptr<tavrel::TTavrelImage> Loaded;
    try {
      Loaded = tavrel::LoadImage(tavrel::FilenameToFileUrl(File), tavrel::TImageClasses{&tavrel::TRGBImage::StaticClass()});
    } catch (const std::exception& E) {
      ADD_FAILURE() << File << ": " << E.what();
      return nullptr;
    }
    if (!dynamic_cast<tavrel::TRGBImage*>(Loaded.get())) return nullptr;
    return std::unique_ptr<tavrel::TRGBImage>(static_cast<tavrel::TRGBImage*>(Loaded.release()));
  }

 private:
  void Write(const std::string& Relative, const std::string& Contents) {
    for (size_t P = Relative.find('/'); P != std::string::npos; P = Relative.find('/', P + 1))
      tavrel::testing::MakeDir((FDir / ("data/" + Relative.substr(0, P))));
    tavrel::testing::WriteFile(FDir / ("data/" + Relative), Contents);
  }

  tavrel::testing::TTempDir FDir;
  std::string FProgram;
  bool FReady = false;
};

}  // namespace quillan::test
