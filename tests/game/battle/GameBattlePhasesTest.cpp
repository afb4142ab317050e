#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/battle/BattleDriver.h"

namespace quillan {
namespace {

using test::OpenRows;
using test::TBattleDriver;
using test::TBattleSetup;

const char* const ExplorationText =
    "Průzkum: jednotky chodí volně. Boj začne útokem, když vás nepřítel zahlédne, nebo ručně (F9).";

// Team 1 (the player) and team 2 on one row on either side of a wall: nobody sees the other
// side until someone moves.
TBattleSetup Row(bool ExploreStart = true) {
  TBattleSetup S;
  S.Map = {".....#..............", "..1..#..2...........", ".....#.............."};
  S.ExploreStart = ExploreStart;
  return S;
}

// Plain characters for every unit, then the start.
TBattleDriver& PlainStart(TBattleDriver& D) {
  D.Spawn();
  for (const auto& U : D.Battle->Units) D.Plain(U->Name);
  D.Start();
  return D;
}

TEST(GameBattlePhases, StartInExplorationOrInCombat) {
  TBattleDriver D(Row());
  PlainStart(D);
  TBattle& B = *D.Battle;
  EXPECT_TRUE(D.Logged(ExplorationText));
  EXPECT_TRUE(B.Exploring());
  EXPECT_EQ(B.Turn, 0);
  EXPECT_EQ(B.Selected, &D.Unit("Modří 1"));
  EXPECT_EQ(B.CurrentUnit, B.Selected);
  EXPECT_EQ(B.Selected->Ap, ExplorationAbp);
  EXPECT_TRUE(B.Order.empty());
  EXPECT_EQ(B.Stats->Units.size(), 2u);  // every unit has its record from the start

  TBattleDriver C(Row(false));
  PlainStart(C);
  EXPECT_TRUE(C.Battle->Combat);
  EXPECT_EQ(C.Battle->Turn, 1);
  EXPECT_FALSE(C.Logged(ExplorationText));
  EXPECT_TRUE(std::any_of(C.Log().begin(), C.Log().end(),
                          [](const std::string& L) { return L.rfind("Kolo 1: pořadí týmů ", 0) == 0; }));
  EXPECT_NE(C.Battle->CurrentUnit, nullptr);
}

TEST(GameBattlePhases, ContactStartsTheCombat) {
  // The computer's unit looks at the player's: it spots it, its team acts first.
  TBattleSetup S;
  S.Map = {"..1....2...."};
  TBattleDriver D(S);
  PlainStart(D);
  TBattle& B = *D.Battle;
  EXPECT_TRUE(D.Logged("Nepřítel vás zahlédl – začíná boj!"));
  EXPECT_TRUE(B.Combat);
  EXPECT_FALSE(B.SurpriseRound);
  EXPECT_EQ(B.Turn, 1);
  EXPECT_EQ(B.CurrentUnit, &D.Unit("Červení 1"));
  EXPECT_EQ(B.TeamOrder.front(), 2);
  EXPECT_EQ(B.InitiatorTeam, 0);

  // Two computer teams meet: the message names both, the spotter's first.
  TBattleSetup T;
  T.Map = {"1...........", "############", "..2....4...."};
  TBattleDriver E(T);
  E.Begin();
  EXPECT_TRUE(E.Logged("Červení a Stráž se střetli – začíná boj."));
  EXPECT_EQ(E.Battle->TeamOrder.front(), 2);
}

// Civilians and deer neither spot nor are spotted; wolves do both.
TEST(GameBattlePhases, WhoSpots) {
  struct TCase {
    char Spotter, Target;
    bool Combat;
  };
  for (const TCase& C : {TCase{'5', '1', false}, {'3', '1', false}, {'6', '1', true}, {'2', '3', false},
                         {'2', '5', false}, {'2', '6', true}}) {
    SCOPED_TRACE(std::string(1, C.Spotter) + " sees " + C.Target);
    TBattleSetup S;
    S.Map = {"1...........", "############", std::string("..") + C.Target + "...." + C.Spotter + "....."};
    if (C.Target == '1') S.Map = {std::string("..1....") + C.Spotter + "....."};
    TBattleDriver D(S);
    D.Spawn();
    for (const auto& U : D.Battle->Units)
      if (U->Team > 1) U->SetFacing(2);
    D.Start();
    EXPECT_EQ(D.Battle->Combat, C.Combat);
  }
}

TEST(GameBattlePhases, F9) {
  TBattleDriver D(Row());
  PlainStart(D);
  TBattle& B = *D.Battle;
  EXPECT_EQ(D.Run({"F9"}).front(), "Boj zahájen ručně: váš tým jedná první.");
  ASSERT_TRUE(B.Combat);
  EXPECT_EQ(B.TeamOrder.front(), 1);
  EXPECT_EQ(B.CurrentUnit, &D.Unit("Modří 1"));
  // The exploration pools are gone: a round's ABP (and a readiness bonus) instead.
  EXPECT_GE(D.Unit("Červení 1").Character->AbpPool, D.Unit("Červení 1").Character->AbpPerRound());
  EXPECT_LT(D.Unit("Červení 1").Character->AbpPool, ExplorationAbp);

  // Back in the player's turn with nobody in sight: exploration with full pools.
  D.Unit("Modří 1").Character->SpendAbp(2);
  D.Unit("Červení 1").Character->AbpPool = 1;
  EXPECT_EQ(D.Run({"F9"}), (std::vector<std::string>{"Boj ukončen: nepřítel není v dohledu. Průzkum."}));
  EXPECT_TRUE(B.Exploring());
  for (const auto& U : B.Units) EXPECT_EQ(U->Character->AbpPool, ExplorationAbp) << U->Name;
  EXPECT_EQ(B.CurrentUnit, &D.Unit("Modří 1"));
  EXPECT_EQ(B.Selected, B.CurrentUnit);
  EXPECT_TRUE(B.Order.empty());
  EXPECT_TRUE(B.TeamOrder.empty());

  // In the computer's turn, and while the enemy is in sight, F9 only says why not.
  D.Unit("Červení 1").PlaceAt(4, 1, 0);
  D.Unit("Červení 1").SetFacing(2);
  D.Run({"contact"});
  ASSERT_TRUE(B.IsAITurn());
  EXPECT_EQ(D.Run({"F9"}), (std::vector<std::string>{"Boj lze ukončit jen v tahu hráče."}));
  D.Run({"ai", "endturn"});
  ASSERT_FALSE(B.IsAITurn());
  EXPECT_EQ(D.Run({"F9"}), (std::vector<std::string>{"Boj nelze ukončit: někdo stále vidí nepřítele."}));
  EXPECT_TRUE(B.Combat);
}

// A round ends with nobody in sight: a battle begun in exploration goes back to it, one begun in
// combat goes on.
TEST(GameBattlePhases, RoundEndWithoutEnemiesInSight) {
  for (const bool ExploreStart : {true, false}) {
    SCOPED_TRACE(ExploreStart);
    TBattleDriver D(Row(ExploreStart));
    PlainStart(D);
    if (ExploreStart) D.Run({"F9"});
    TBattle& B = *D.Battle;
    for (int32_t I = 0; I < 4 && B.Combat && B.Turn == 1; ++I) D.Run({B.IsAITurn() ? "ai" : "Tab", "endturn"});
    if (ExploreStart) {
      EXPECT_TRUE(D.Logged("Boj skončil: nikdo nevidí nepřítele. Průzkum – jednotky chodí volně."));
      EXPECT_TRUE(B.Exploring());
    } else {
      EXPECT_TRUE(B.Combat);
      EXPECT_EQ(B.Turn, 2);
    }
  }
}

TEST(GameBattlePhases, Victory) {
  struct TCase {
    const char* What;
    void (*Beat)(TCharacter&);
    bool Beaten;
  };
  const TCase Cases[] = {
      {"asleep", [](TCharacter& C) { C.AddStatus("sleep", 3, 0, "", "spánek"); }, true},
      {"petrified", [](TCharacter& C) { C.AddStatus("petrify", 3, 0, "", "zkamenění"); }, true},
      {"knocked out", [](TCharacter& C) { C.Incapacitated = true; }, true},
      {"dead", [](TCharacter& C) { C.Dead = true; }, true},
      {"confused", [](TCharacter& C) { C.AddStatus("confusion", 3, 0, "", "zmatení"); }, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TBattleDriver D(Row(false));
    PlainStart(D);
    C.Beat(*D.Unit("Červení 1").Character);
    D.Unit("Červení 1").SyncFromCharacter();
    D.Battle->CheckVictory();
    EXPECT_EQ(D.Battle->Winner, C.Beaten ? 1 : 0);
    EXPECT_EQ(D.Logged("Bitva skončila - vítězí tým Modří!"), C.Beaten);
    if (C.Beaten) { EXPECT_FALSE(D.Battle->Grid->MoveValid); }
  }

  // Both sides beaten at once: the team on turn wins.
  TBattleDriver Both(Row(false));
  PlainStart(Both);
  for (const char* Name : {"Modří 1", "Červení 1"}) Both.Unit(Name).Character->Incapacitated = true;
  const int32_t Current = Both.Battle->CurrentTeam;
  Both.Battle->CheckVictory();
  EXPECT_EQ(Both.Battle->Winner, Current);
  // After the end the turn goes nowhere.
  Both.Run({"endturn", "F9"});
  EXPECT_EQ(Both.Battle->Winner, Current);

  // One team alone never ends.
  TBattleSetup S;
  S.Map = {"1.1.1"};
  S.ExploreStart = false;
  TBattleDriver One(S);
  PlainStart(One);
  for (const auto& U : One.Battle->Units) U->Character->Incapacitated = true;
  One.Battle->CheckVictory();
  EXPECT_EQ(One.Battle->Winner, 0);
}

TEST(GameBattlePhases, AWalkStopsWhenTheCombatStarts) {
  TBattleDriver D(Row());
  PlainStart(D);
  TTacticalUnit& U = D.Unit("Modří 1");
  D.Run({"walk 0 1", "frames 8"});
  ASSERT_TRUE(U.Walking);
  const TGridPoint Reached{U.X, U.Y, U.Floor};
  EXPECT_EQ(Reached, (TGridPoint{1, 1, 0}));
  D.Battle->StartCombat(nullptr, "Boj!");
  EXPECT_FALSE(U.Walking);
  EXPECT_EQ((TGridPoint{U.X, U.Y, U.Floor}), Reached);
  EXPECT_TRUE(U.Path.Empty());
  EXPECT_TRUE(D.Battle->Combat);
  EXPECT_EQ(U.Character->Running, false);
  // A second start in the same frame does nothing.
  const int32_t Turn = D.Battle->Turn;
  D.Battle->StartCombat(nullptr, "Ještě jednou");
  EXPECT_FALSE(D.Logged("Ještě jednou"));
  EXPECT_EQ(D.Battle->Turn, Turn);
}

// The computer plays the player's team (F1): whoever acts, the screen stays with the player's
// team, so the combat that ends hands the player back the own units, not the enemy's, and the
// team itself (the computer does not play exploration); with two teams of players the screen
// follows the one whose unit acts.
TEST(GameBattlePhases, TheViewTeamStaysThePlayersWhileTheComputerPlaysIt) {
  TBattleDriver D(Row());
  PlainStart(D);
  TBattle& B = *D.Battle;
  D.Run({"F9"});
  B.TeamAI[1] = true;
  bool EnemyActed = false;
  for (int32_t I = 0; I < 8 && B.Combat; ++I) {
    EnemyActed = EnemyActed || (B.CurrentUnit && B.CurrentUnit->Team == 2);
    EXPECT_EQ(B.ViewTeam, 1) << B.CurrentUnit->Name;
    D.Run({"ai", "endturn"});
  }
  ASSERT_TRUE(EnemyActed);
  ASSERT_TRUE(D.Logged("Boj skončil: nikdo nevidí nepřítele. Průzkum – jednotky chodí volně."));
  EXPECT_EQ(B.ViewTeam, 1);
  EXPECT_EQ(B.CurrentTeam, 1);
  EXPECT_EQ(B.Selected, &D.Unit("Modří 1"));
  EXPECT_EQ(B.CurrentUnit, &D.Unit("Modří 1"));
  EXPECT_FALSE(B.IsTeamAI(1));
  EXPECT_TRUE(B.IsTeamAI(2));
  EXPECT_EQ(D.Log().back(), "V průzkumu AI nehraje – tým Modří nyní řídí hráč.");

  TBattleDriver Two(Row());
  Two.Battle->TeamAI[2] = false;
  PlainStart(Two);
  Two.Run({"F9"});
  ASSERT_EQ(Two.Battle->CurrentUnit, &Two.Unit("Modří 1"));
  Two.Run({"endturn"});
  EXPECT_EQ(Two.Battle->CurrentUnit, &Two.Unit("Červení 1"));
  EXPECT_EQ(Two.Battle->ViewTeam, 2);
}

}  // namespace
}  // namespace quillan
