// The battle view started the way the program starts it, on the recording window platform with
// headless GL: a data folder with the game's settings, design, maps, behaviours and objects and
// the small rules set; the configuration folder (where the game is saved) in a temporary folder.
// Everything the start changed comes back when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/TavrelParameters.h"
#include "files/FilesTestUtils.h"
#include "game/views/GameStartOptions.h"
#include "game/views/GameStartup.h"
#include "game/views/GameViewMain.h"
#include "game/views/ViewsStartTestUtils.h"
#include "game/views/ViewsTestUtils.h"
#include "glbase/TavrelGLContextEGL.h"
#include "ui/TavrelUIControls.h"
#include "window/TavrelWindow.h"

namespace quillan::test {

class TBattleViewFixture : public TGameStartFixture {
 protected:
  explicit TBattleViewFixture(std::string Rules = "rules") : TGameStartFixture(std::move(Rules)) {}
  void StartScope() override {
    Data.Write("config/keep", "");
    Game.emplace(HeadlessGLFakePlatform(), Data.Path() + "/config");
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
};

}  // namespace quillan::test
