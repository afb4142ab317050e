// What a test that starts the whole game changes in the program, set up in one place: the window
// platform (by default the recording one drawing with headless GL), the exception hooks (a failure
// instead of a question or an exit), no rules database (so the start reads the data folder's), the
// frame-rate limit, the configuration folder. Everything comes back when the scope ends, after the
// start's window, views and start options are freed.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/TavrelApplicationProperties.h"
#include "files/TavrelUriUtils.h"
#include "game/battle/GameMapGen.h"
#include "game/rules/DorvekData.h"
#include "game/views/GameStartOptions.h"
#include "game/views/GameStartup.h"
#include "game/views/ViewsTestUtils.h"
#include "glbase/TavrelGLContextEGL.h"
#include "ui/TavrelUIControls.h"
#include "window/TavrelWindow.h"
#include "window/platform/TavrelWindowPlatformFake.h"

namespace quillan::test {

// The recording window platform with every window drawing through headless GL.
inline std::unique_ptr<tavrel::TWindowPlatformFake> HeadlessGLFakePlatform() {
  auto P = std::make_unique<tavrel::TWindowPlatformFake>();
  P->UseHeadlessGL = true;
  return P;
}

// The game's own files that every start reads, copied into Data: the engine settings (with their
// fonts), the battle view's design, map02, the behaviours and the objects; as "dorvek/", the rules
// set TestRules of the test data (see CopyTestRules), without one the game's own rules.
inline void CopyGameStartData(TViewsDataFolder& Data, const std::string& TestRules = "") {
  CopyGameData(Data, {"TavrelSettings.xml", "gameviewmain.tavrel-user-interface", "maps/map02.txt",
                      "ai/behaviors.json", "objects.json"});
  if (!TestRules.empty())
    CopyTestRules(Data, TestRules);
  else
    CopyGameData(Data, {"dorvek/archetypes.json", "dorvek/items.json", "dorvek/races.json", "dorvek/rules.json",
                        "dorvek/skills.json", "dorvek/spells.json"});
}

class TGameStartScope {
 public:
  // Registers the user interface's controls; Platform becomes the window platform; with a
  // ConfigFolder, "tavrel-config:/" points there.
  explicit TGameStartScope(std::unique_ptr<tavrel::TWindowPlatform> Platform = HeadlessGLFakePlatform(),
                           const std::string& ConfigFolder = "")
      : FSavedConfig(tavrel::ApplicationConfigOverride) {
    tavrel::RegisterUIControls();
    if (!ConfigFolder.empty()) tavrel::ApplicationConfigOverride = tavrel::FilenameToFileUrl(ConfigFolder + "/");
    FSavedPlatform = tavrel::SetWindowPlatform(std::move(Platform));
    tavrel::ApplicationFinalize();
    // An exception during the start fails the test rather than waiting for an answer or exiting.
    tavrel::Application().AskYesNo = [](tavrel::TTavrelWindow&, const std::string& Message) {
      ADD_FAILURE() << Message;
      return false;
    };
    tavrel::Application().Halt = [](int Code) { ADD_FAILURE() << "Halt(" << Code << ")"; };
    FSavedDb = SetDorvekDB(nullptr);
    FSavedFps = tavrel::ApplicationProperties()->FrameRateLimit();
  }
  ~TGameStartScope() {
    FinalizeStartup();
    tavrel::ApplicationFinalize();
    tavrel::SetWindowPlatform(std::move(FSavedPlatform));
    SetDorvekDB(std::move(FSavedDb));
    tavrel::ApplicationProperties()->SetFrameRateLimit(FSavedFps);
    DefaultMapGenParams(StartOptions().GenParams);
    StartOptions().Era = 0;
    tavrel::ApplicationConfigOverride = FSavedConfig;
  }
  TGameStartScope(const TGameStartScope&) = delete;
  TGameStartScope& operator=(const TGameStartScope&) = delete;

 private:
  std::string FSavedConfig;
  std::unique_ptr<tavrel::TWindowPlatform> FSavedPlatform;
  std::unique_ptr<TDorvekDB> FSavedDb;
  float FSavedFps = 120;
};

// A fixture whose tests start the game: skipped without headless GL, else a data folder with the
// game's start data and the rules set Rules (see CopyGameStartData) and the game's state in Game
// until the test ends.
class TGameStartFixture : public ::testing::Test {
 protected:
  explicit TGameStartFixture(std::string Rules = "rules") : FRules(std::move(Rules)) {}
  void SetUp() override {
    std::string Reason;
    if (!tavrel::HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
    CopyGameStartData(Data, FRules);
    StartScope();
  }
  void TearDown() override { Game.reset(); }
  // Makes Game: the default platform and configuration folder; a fixture wanting others says so here.
  virtual void StartScope() { Game.emplace(); }

  TViewsDataFolder Data;
  std::optional<TGameStartScope> Game;

 private:
  std::string FRules;
};

}  // namespace quillan::test
