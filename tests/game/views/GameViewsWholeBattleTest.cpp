// A whole battle played by the computer in the battle view, in process on the recording window
// platform with headless GL: a generated 16 x 12 map with two units a side, fixed seeds, combat
// from the start, every frame 1/30 s. It must end with a winner, show the result screen 2 s later
// and write the same log on a second run; the first frame of play, the frame of the first death
// and the result screen match reviewed pictures. A committed save loaded at noon does too. The
// same battles run on the game's data folder as it ships, with pictures of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelParameters.h"
#include "base/TavrelTimeUtils.h"
#include "files/FilesTestUtils.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameMapGen.h"
#include "game/battle/GameUnits.h"
#include "game/rules/DorvekData.h"
#include "game/views/GameLook.h"
#include "game/views/GameResult.h"
#include "game/views/GameStartOptions.h"
#include "game/views/GameStartup.h"
#include "game/views/GameViewMain.h"
#include "game/views/ViewsStartTestUtils.h"
#include "game/views/ViewsTestUtils.h"
#include "glbase/TavrelGLContextEGL.h"
#include "render/RenderTestUtils.h"
#include "scene/embedded/TavrelEmbeddedTextFont.h"
#include "ui/TavrelUIControls.h"
#include "window/TavrelWindow.h"
#include "window/platform/TavrelWindowPlatformFake.h"

namespace quillan {
namespace {

using namespace tavrel;

// What a battle is played on, and the seeds that make it end soon on that data: the map
// generator's, the AI's and the game's. The pictures and the save are named after Name.
struct TWholeBattleSet {
  bool Shipped;
  const char* Name;
  const char* GenSeed;
  const char* AISeed;
  uint32_t GameSeed;
};
const TWholeBattleSet WholeBattleOnTestRules = {false, "whole-battle", "1", "6", 77};
const TWholeBattleSet WholeBattleOnShippedData = {true, "whole-battle-shipped", "1", "6", 77};

// The data of the views' start-up tests with the pictures of the units' rings and shadows, a
// 640 x 360 screen (so a 480 x 270 window) and the clock stepped 1/30 s per frame; everything
// comes back when the test ends. The rules are a copy of the game's own in tests/data/views/
// battle-rules/, kept apart so that the pictures stay when the game's rules change: the small
// rules set of the other views tests arms nobody, and its slow people never decide a battle.
// GameWholeBattleShipped plays on the whole data folder as it ships instead.
class GameWholeBattle : public test::TGameStartFixture {
 protected:
  GameWholeBattle() : TGameStartFixture("battle-rules") {}
  void StartScope() override { Open(); }
  void SetUp() override {
    TGameStartFixture::SetUp();
    if (!Game) return;
    // What the program registers at its start: the node classes (without the node module's shared
    // cache the units' labels would have no font texture), the scene, the renderer and the model
    // formats.
    test::RegisterViewsServices();
    if (Set().Shipped) {
      // The whole folder over the start data (its rules over the copy's).
      test::CopyShippedData(Data);
      return;
    }
    for (const char* Name : {"images/ui/team_ring.png", "images/ui/unit_shadow.png", "images/ui/edge_fade.png",
                             "images/ui/edge_fade_r.png"})
      Data.Write(Name, tavrel::testing::ReadFile(std::string(TAVREL_SOURCE_DIR) + "/data/" + Name));
  }
  virtual const TWholeBattleSet& Set() const { return WholeBattleOnTestRules; }
  std::string Named(const std::string& Suffix) const { return std::string(Set().Name) + Suffix; }

  void TearDown() override {
    if (!Game) return;
    Close();
    tavrel::testing::UnsetEnv("QUILLAN_FRAME_STEP");
    SetTimerSource(nullptr);
    ApplyTestEnvironment();
  }

  void Open() {
    auto P = test::HeadlessGLFakePlatform();
    P->ScreenW = 640;
    P->ScreenH = 360;
    Game.emplace(std::move(P));
    tavrel::testing::SetEnv("QUILLAN_FRAME_STEP", "0.0333333333333333");
    ApplyTestEnvironment();
  }
  void Close() {
    FinalizeStartup();
    FinalizeGameUnits();
    Game.reset();
  }

  // Starts the game with Options and the generator's and the game's seeds fixed.
  TViewMain& Start(const std::vector<std::string>& Options) {
    SetGameRandomSeed(Set().GameSeed);
    test::TParametersScope Scope({});
    for (const std::string& O : Options) Parameters().Add(O);
    TTavrelWindow& W = CreateMainWindow();
    StartupUnitInit();
    W.Open();
    RegisterEmbeddedTextFont();
    EXPECT_EQ(W.Container().FrontView(), ViewMain);
    return *static_cast<TViewMain*>(ViewMain);
  }
  // The computer's battle: two units a side on 16 x 12, nothing else on the map.
  TViewMain& StartBattle(const std::vector<std::string>& More = {}) {
    TMapGenParams& P = StartOptions().GenParams;
    P.PlayerUnits = P.Enemies = 2;
    P.Herd = P.Guards = P.Civilians = P.Wolves = 0;
    std::vector<std::string> Options = {"--gen",       "--gen-size", "16x12",       "--gen-seed", Set().GenSeed,
                                        "--combat",    "--ai-teams", "123456789",   "--ai-seed",  Set().AISeed,
                                        "--era",       "moderna",    "--time",      "noon"};
    Options.insert(Options.end(), More.begin(), More.end());
    return Start(Options);
  }
  static void Frame() { Application().MainWindow()->UpdateFrame(); }
  static void FinishLoading(TViewMain& V) {
    for (int32_t I = 0; V.LoadingStep() >= 0 && I < 400; ++I) Frame();
    ASSERT_LT(V.LoadingStep(), 0);
  }
  static std::unique_ptr<TRGBImage> Picture() {
    TTavrelWindow& W = *Application().MainWindow();
    return W.Container().SaveScreen(TRectangle(0, 0, W.ClientWidth(), W.ClientHeight()));
  }

  struct TPlayed {
    std::vector<std::string> Log;
    int32_t Winner = 0;
  };
  // Plays the battle to its result screen; with Pictures the three moments are compared.
  TPlayed Play(bool Pictures) {
    TPlayed R;
    TViewMain& V = StartBattle();
    FinishLoading(V);
    TBattle& B = *V.Battle();
    EXPECT_TRUE(B.Combat);
    for (int32_t Team = 1; Team <= MaxTeam; ++Team) EXPECT_TRUE(B.IsTeamAI(Team));
    if (Pictures) test::ExpectMatchesViewsReference(*Picture(), Named("-first-frame"));
    bool Died = false;
    int32_t Frames = 0;
    for (; B.Winner == 0 && Frames < 30 * 300; ++Frames) {
      Frame();
      if (!Died)
        for (const auto& U : B.Units)
          if (!U->IsAlive()) {
            Died = true;
            if (Pictures) test::ExpectMatchesViewsReference(*Picture(), Named("-first-death"));
            break;
          }
    }
    EXPECT_TRUE(Died);
    R.Winner = B.Winner;
    if (B.Winner == 0) {
      std::string Tail;
      for (int32_t I = std::max(0, V.LogLines().Count() - 40); I < V.LogLines().Count(); ++I)
        Tail += "\n" + V.LogLines()[I];
      ADD_FAILURE() << "no winner after " << Frames / 30 << " s; the log ends:" << Tail;
      return R;
    }
    const std::string Line = "Bitva skončila - vítězí tým " + TBattle::TeamName(B.Winner) + "!";
    EXPECT_GE(V.LogLines().IndexOf(Line), 0) << Line;
    // The result screen 2 s after the end (the frame that passes 2 s, or later while a unit walks).
    int32_t After = 0;
    for (; !V.ResultScreen() && After < 30 * 10; ++After) Frame();
    EXPECT_NE(V.ResultScreen(), nullptr);
    EXPECT_GE(After, 60);
    EXPECT_LE(After, 61 + 30);
    if (Pictures) test::ExpectMatchesViewsReference(*Picture(), Named("-result"));
    // The result screen names every victim once: no two entries of the units' knock-outs, of one
    // unit or of two, name the same victim.
    std::vector<std::string> Victims;
    for (const auto& S : B.Stats->Units)
      for (int32_t I = 0; I < S->KnockOuts.Count(); ++I) {
        const std::string Victim = S->KnockOuts[I].substr(0, S->KnockOuts[I].find(" – "));
        EXPECT_EQ(std::count(Victims.begin(), Victims.end(), Victim), 0) << S->KnockOuts[I];
        Victims.push_back(Victim);
      }
    EXPECT_FALSE(Victims.empty());
    for (int32_t I = 0; I < V.LogLines().Count(); ++I) R.Log.push_back(V.LogLines()[I]);
    return R;
  }

  // The battle played twice to its end, the same way.
  void FightTwice() {
    const TPlayed First = Play(true);
    ASSERT_NE(First.Winner, 0);
    Close();
    Open();
    const TPlayed Second = Play(false);
    EXPECT_EQ(Second.Winner, First.Winner);
    EXPECT_EQ(Second.Log, First.Log);
  }
  // The save of that battle as the game wrote it after loading (--dump-save), loaded again at noon.
  void LoadSaveAtNoon() {
    const std::string File = std::string(TAVREL_TEST_DATA) + "/views/" + Named("-save.json");
    if (!tavrel::testing::EnvironmentValue("TAVREL_UPDATE_REFERENCES").empty()) {
      StartBattle({"--dump-save", File});
      Close();
      Open();
    }
    TViewMain& V = Start({"--load", File, "--time", "noon"});
    FinishLoading(V);
    ASSERT_NE(V.Battle(), nullptr);
    EXPECT_EQ(V.Map()->Width, 16);
    EXPECT_GE(V.LogLines().IndexOf("Denní doba: " + std::string(TimeOfDayCaptions[tdNoon]) + "."), 0);
    for (int32_t I = 0; I < 5; ++I) Frame();
    test::ExpectMatchesViewsReference(*Picture(), Named("-save-noon"));
  }
};

class GameWholeBattleShipped : public GameWholeBattle {
 protected:
  const TWholeBattleSet& Set() const override { return WholeBattleOnShippedData; }
};

TEST_F(GameWholeBattle, TheComputerFightsItOutTheSameWayTwice) { FightTwice(); }
TEST_F(GameWholeBattle, ASavedBattleAtNoonFiveUpdatesAfterLoading) { LoadSaveAtNoon(); }
TEST_F(GameWholeBattleShipped, TheComputerFightsItOutTheSameWayTwice) { FightTwice(); }
TEST_F(GameWholeBattleShipped, ASavedBattleAtNoonFiveUpdatesAfterLoading) { LoadSaveAtNoon(); }

}  // namespace
}  // namespace quillan
