// The battle view started the way the program starts it, on the recording window platform with
// headless GL: a data folder with the game's settings, design, maps, behaviours and objects and
// the small rules set; the configuration folder (where the game is saved) in a temporary folder.
// Everything the start changed comes back when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelParameters.h"
#include "files/FilesTestUtils.h"
#include "files/TavrelUriUtils.h"
#include "game/battle/GameMapGen.h"
#include "game/rules/DorvekData.h"
#include "game/views/GameStartOptions.h"
#include "game/views/GameStartup.h"
#include "game/views/GameViewMain.h"
#include "game/views/ViewsTestUtils.h"
#include "glbase/TavrelGLContextEGL.h"
#include "ui/TavrelUIControls.h"
#include "window/TavrelWindow.h"
#include "window/platform/TavrelWindowPlatformFake.h"

namespace quillan::test {

class TBattleViewFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string Reason;
    if (!tavrel::HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
    CopyGameData(Data, {"TavrelSettings.xml", "gameviewmain.tavrel-user-interface", "maps/map02.txt",
                        "ai/behaviors.json", "objects.json"});
    CopyTestRules(Data, "rules");
    Data.Write("config/keep", "");
    FSavedConfig = tavrel::ApplicationConfigOverride;
    tavrel::ApplicationConfigOverride = tavrel::FilenameToFileUrl(Data.Path() + "/config") + "/";
    tavrel::RegisterUIControls();
    auto P = std::make_unique<tavrel::TWindowPlatformFake>();
    P->UseHeadlessGL = true;
    FSavedPlatform = tavrel::SetWindowPlatform(std::move(P));
    tavrel::ApplicationFinalize();
    tavrel::Application().AskYesNo = [](tavrel::TTavrelWindow&, const std::string& Message) {
      ADD_FAILURE() << Message;
      return false;
    };
    tavrel::Application().Halt = [](int Code) { ADD_FAILURE() << "Halt(" << Code << ")"; };
    FSavedDb = SetDorvekDB(nullptr);
    FSavedFps = tavrel::ApplicationProperties()->FrameRateLimit();
    FStarted = true;
  }
  void TearDown() override {
    if (!FStarted) return;
    FinalizeStartup();
    tavrel::ApplicationFinalize();
    tavrel::SetWindowPlatform(std::move(FSavedPlatform));
    SetDorvekDB(std::move(FSavedDb));
    tavrel::ApplicationProperties()->SetFrameRateLimit(FSavedFps);
    DefaultMapGenParams(StartOptions().GenParams);
    StartOptions().Era = 0;
    tavrel::ApplicationConfigOverride = FSavedConfig;
  }

  // The game started with Options and the loading screen played to its end; the battle view.
  TViewMain& StartView(const std::vector<std::string>& Options) {
    TParametersScope Scope({});
    for (const std::string& O : Options) tavrel::Parameters().Add(O);
    tavrel::TTavrelWindow& W = CreateMainWindow();
    StartupUnitInit();
    W.Open();
    EXPECT_EQ(W.Container().FrontView(), ViewMain);
    FinishLoading();
    return *ViewMain;
  }
  // The battle view on two rooms joined by a window: a team-1 unit at (1, 2) in the west room,
  // a team-2 unit shut away in the south-east.
  TViewMain& StartTwoRooms(std::vector<std::string> Options) {
    Data.Write("maps/mistnosti.txt",
               "; dvě místnosti spojené oknem\n"
               "[patro 0]\n"
               "##############\n"
               "#......#.....#\n"
               "#1.....%.....#\n"
               "#......#.....#\n"
               "#......#######\n"
               "#......#..2..#\n"
               "#......#.....#\n"
               "##############\n");
    Options.insert(Options.begin(), {"--map", "tavrel-data:/maps/mistnosti.txt"});
    return StartView(Options);
  }
  void FinishLoading() {
    for (int32_t Frames = 0; ViewMain->LoadingStep() >= 0 && Frames < 400; ++Frames) Frame();
  }
  static void Frame() { tavrel::Application().MainWindow()->UpdateFrame(); }
  static bool Press(tavrel::TKey Key, tavrel::TModifierKeys Modifiers = {}) {
    return ViewMain->Press(tavrel::InputKey({0, 0}, Key, "", Modifiers));
  }
  static bool LogHas(const std::string& Line) { return ViewMain->LogLines().IndexOf(Line) >= 0; }

  TViewsDataFolder Data;

 private:
  std::unique_ptr<tavrel::TWindowPlatform> FSavedPlatform;
  std::unique_ptr<TDorvekDB> FSavedDb;
  std::string FSavedConfig;
  float FSavedFps = 120;
  bool FStarted = false;
};

}  // namespace quillan::test
