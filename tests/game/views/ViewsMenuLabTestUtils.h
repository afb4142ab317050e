// Helpers of the menu and lab tests: the whole game started in a window of the recording platform
// with headless GL, on a data folder holding copies of the game's own data (its real rules among
// them), with the configuration folder, the program's database and the start options restored
// when the test ends; and the game program run as a child process.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelLog.h"
#include "base/TavrelParameters.h"
#include "files/FilesTestUtils.h"
#include "files/TavrelUriUtils.h"
#include "game/battle/GameMapGen.h"
#include "game/rules/DorvekData.h"
#include "game/views/GameStartOptions.h"
#include "game/views/GameStartup.h"
#include "game/views/ViewsTestUtils.h"
#include "glbase/TavrelGLContextEGL.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIControls.h"
#include "window/TavrelWindow.h"
#include "window/platform/TavrelWindowPlatformFake.h"

namespace quillan::test {

// The game started as the program starts it; everything it changed comes back in TearDown.
class TGameStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string Reason;
    if (!tavrel::HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
    for (const char* Name : {"TavrelSettings.xml", "gameviewmain.tavrel-user-interface", "maps/map02.txt",
                             "ai/behaviors.json", "objects.json", "dorvek/archetypes.json", "dorvek/items.json",
                             "dorvek/races.json", "dorvek/rules.json", "dorvek/skills.json", "dorvek/spells.json"})
      Data.Write(Name, tavrel::testing::ReadFile(std::string(TAVREL_SOURCE_DIR "/data/") + Name));
    SavedConfig = tavrel::ApplicationConfigOverride;
    tavrel::ApplicationConfigOverride = tavrel::FilenameToFileUrl(Config.Path() + "/");
    tavrel::RegisterUIControls();
    auto P = std::make_unique<tavrel::TWindowPlatformFake>();
    P->UseHeadlessGL = true;
    SavedPlatform = tavrel::SetWindowPlatform(std::move(P));
    tavrel::ApplicationFinalize();
    tavrel::Application().AskYesNo = [](tavrel::TTavrelWindow&, const std::string& Message) {
      ADD_FAILURE() << Message;
      return false;
    };
    tavrel::Application().Halt = [](int Code) { ADD_FAILURE() << "Halt(" << Code << ")"; };
    SavedDb = SetDorvekDB(nullptr);
    tavrel::ApplicationProperties()->OnLog().Add(tavrel::TLogEvent::FromCallable(
        this, [this](const std::string& Line) { LogLines.push_back(Line); }));
    Started = true;
  }
  void TearDown() override {
    if (!Started) return;
    tavrel::ApplicationProperties()->OnLog().Remove(tavrel::TLogEvent::FromCallable(this, [](const std::string&) {}));
    LogLines.clear();
    FinalizeStartup();
    tavrel::ApplicationFinalize();
    tavrel::SetWindowPlatform(std::move(SavedPlatform));
    SetDorvekDB(std::move(SavedDb));
    DefaultMapGenParams(StartOptions().GenParams);
    StartOptions().Era = 0;
    Options.reset();
    tavrel::ApplicationConfigOverride = SavedConfig;
    Started = false;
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

  TViewsDataFolder Data;
  tavrel::testing::TTempDir Config;
  std::optional<TParametersScope> Options;
  std::unique_ptr<tavrel::TWindowPlatform> SavedPlatform;
  std::unique_ptr<TDorvekDB> SavedDb;
  std::string SavedConfig;
  std::vector<std::string> LogLines;
  bool Started = false;
};

// Runs Program with Arguments in a child process without a display (so it draws headless), the
// environment changed as Env says, HOME and XDG_CONFIG_HOME in Home; its exit status (128 when it
// did not exit normally, 124 when it ran out of Seconds and was killed).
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
  const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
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

}  // namespace quillan::test
