#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/battle/BattleDriver.h"

namespace quillan {
namespace {

using test::TBattleDriver;
using test::TBattleSetup;

// Team 2 above a wall, three units of team 1 below it: nobody sees the other side.
TBattleSetup Apart(bool ExploreStart) {
  TBattleSetup S;
  S.Map = {"..2.....2...", "############", "..1..1..1..."};
  S.ExploreStart = ExploreStart;
  return S;
}

void PlainUnits(TBattleDriver& D) {
  for (const auto& U : D.Battle->Units) D.Plain(U->Name);
}

// Every unit ends its turn until the round is over (the computer's through AIActing).
void FinishRound(TBattleDriver& D) {
  const int32_t Turn = D.Battle->Turn;
  for (int32_t I = 0; I < 20 && D.Battle->Turn == Turn && D.Battle->CurrentUnit; ++I)
    D.Run({D.Battle->IsAITurn() ? "ai" : "Tab", "endturn"});
}

// The teams act by initiative, highest first; equal values put the lower team first, whatever
// team comes first in the list of units.
TEST(GameBattleRounds, TeamOrderByInitiative) {
  int32_t Ties = 0;
  for (uint32_t Seed = 1; Seed <= 60; ++Seed) {
    TBattleSetup S = Apart(false);
    S.Seed = Seed;
    TBattleDriver D(S);
    D.Begin();
    const TBattle& B = *D.Battle;
    ASSERT_EQ(B.TeamOrder.size(), 2u);
    const int32_t First = B.TeamOrder[0], Second = B.TeamOrder[1];
    const int32_t A = B.TeamInitiative[static_cast<size_t>(First)], Z = B.TeamInitiative[static_cast<size_t>(Second)];
    EXPECT_TRUE(A > Z || (A == Z && First < Second)) << Seed;
    Ties += A == Z;
    EXPECT_EQ(B.CurrentTeam, First);
    // The order of units follows the order of teams.
    EXPECT_EQ(B.Order.front()->Team, First);
    EXPECT_EQ(B.Order.back()->Team, Second);
  }
  EXPECT_GT(Ties, 0);
}

// The team that started the combat acts first in round 1, its spotter first within it; from
// round 2 the initiative decides.
TEST(GameBattleRounds, TheSpotterActsFirstInRoundOneOnly) {
  TBattleSetup S;
  S.Map = {"2.....1....2"};
  TBattleDriver D(S);
  D.Spawn();
  PlainUnits(D);
  D.Unit("Červení 1").SetFacing(2);  // away from the player
  D.Start();
  TBattle& B = *D.Battle;
  ASSERT_TRUE(B.Combat);
  EXPECT_EQ(B.CurrentUnit, &D.Unit("Červení 2"));
  EXPECT_EQ(B.TeamOrder.front(), 2);
  EXPECT_EQ(B.Initiator, nullptr);
  FinishRound(D);
  ASSERT_EQ(B.Turn, 2);
  const int32_t First = B.TeamOrder[0], Second = B.TeamOrder[1];
  EXPECT_TRUE(B.TeamInitiative[First] > B.TeamInitiative[Second] ||
              (B.TeamInitiative[First] == B.TeamInitiative[Second] && First < Second));
}

TEST(GameBattleRounds, SurpriseRounds) {
  // The player sees an unprepared enemy that does not see it.
  TBattleSetup S;
  S.Map = {"1....2......"};
  S.ExploreStart = false;
  TBattleDriver D(S);
  D.Spawn();
  PlainUnits(D);
  D.Start();
  TBattle& B = *D.Battle;
  ASSERT_TRUE(B.SurpriseRound);
  EXPECT_TRUE(D.Logged("Kolo 1 – PŘEKVAPENÍ: Modří jedná dřív, než si vás nepřítel všimne. Překvapení se brání "
                       "jen 2k6 a nereagují."));
  EXPECT_EQ(B.Surprised, (TUnitRefs{&D.Unit("Červení 1")}));
  EXPECT_EQ(B.Order, (TUnitRefs{&D.Unit("Modří 1")}));
  EXPECT_EQ(B.RoundUnits.size(), 1u);
  D.Run({"endturn"});
  EXPECT_EQ(B.Turn, 2);
  EXPECT_FALSE(B.SurpriseRound);
  for (const auto& U : B.Units) EXPECT_TRUE(U->Alerted) << U->Name;
  EXPECT_EQ(B.Order.size(), 2u);

  // The computer ambushes the player's unprepared unit.
  TBattleSetup A;
  A.Map = {"2....1......"};
  A.ExploreStart = false;
  TBattleDriver E(A);
  E.Spawn();
  PlainUnits(E);
  E.Start();
  EXPECT_TRUE(E.Logged("Kolo 1 – PŘEPADENÍ: nepřítel jedná, vaše nepřipravené jednotky se brání jen 2k6."));
  EXPECT_EQ(E.Battle->Surprised.front(), &E.Unit("Modří 1"));
}

TEST(GameBattleRounds, BattleCryAndReadiness) {
  TBattleDriver D(Apart(false));
  D.Spawn();
  PlainUnits(D);
  D.Unit("Modří 1").Character->SetSkillLevel("bojovy_pokrik", 2);
  D.Start();
  TCharacter& C = *D.Unit("Modří 1").Character;
  const TStatusEffect* Cry = C.FindStatus("battle_cry");
  ASSERT_NE(Cry, nullptr);
  EXPECT_EQ(Cry->Amount, 2);
  EXPECT_EQ(Cry->Source, "bojový pokřik");
  C.RemoveStatus("battle_cry");
  FinishRound(D);
  ASSERT_EQ(D.Battle->Turn, 2);
  EXPECT_FALSE(C.HasStatus("battle_cry"));

  // A readiness bonus of 2 adds 2 ABP to this round's pool only. Perception 14 and agility 10
  // against 18 give a bonus of 1 to 3: the first seed of a 2 is taken.
  bool Found = false;
  for (uint32_t Seed = 1; Seed <= 40 && !Found; ++Seed) {
    TBattleSetup S = Apart(false);
    S.Seed = Seed;
    TBattleDriver E(S);
    E.Spawn();
    PlainUnits(E);
    TCharacter& R = *E.Unit("Modří 1").Character;
    R.Senses = {14, 14, 14, 14, 14};
    E.Start();
    if (!E.Logged("Modří 1 je ve formě: +2 ABP.")) continue;
    Found = true;
    EXPECT_EQ(R.AbpPool, R.AbpPerRound() + 2);
    EXPECT_EQ(R.ReadinessAbp, 0);
    EXPECT_EQ(E.Unit("Modří 1").Ap, R.AbpPool);
  }
  EXPECT_TRUE(Found);
}

TEST(GameBattleRounds, EndingTurns) {
  TBattleDriver D(Apart(true));
  D.Begin();
  TBattle& B = *D.Battle;
  std::vector<std::string> Lines = D.Run({"F9"});
  // Without the readiness notes of the round start.
  Lines.erase(std::remove_if(Lines.begin(), Lines.end(),
                             [](const std::string& L) { return L.find(" je ve formě: ") != std::string::npos; }),
              Lines.end());
  EXPECT_EQ(Lines,
            (std::vector<std::string>{"Boj zahájen ručně: váš tým jedná první.", "Kolo 1: pořadí týmů Modří.",
                                      "Tah týmu Modří (3 jednotky): pořadí volíš sám – klik na jednotku nebo Tab, "
                                      "Enter ukončí tah jednotky.",
                                      "Na řadě: " + D.Unit("Modří 1").DisplayName() + " (Modří, ABP " +
                                          std::to_string(D.Unit("Modří 1").Ap) + ")."}));
  TTacticalUnit* M1 = &D.Unit("Modří 1");
  TTacticalUnit* M2 = &D.Unit("Modří 2");
  TTacticalUnit* M3 = &D.Unit("Modří 3");
  // Tab walks through the units that have not acted, past the selected one, and wraps.
  D.Run({"Tab"});
  EXPECT_EQ(B.Selected, M2);
  EXPECT_EQ(B.CurrentUnit, M2);
  D.Run({"Tab", "Tab"});
  EXPECT_EQ(B.Selected, M1);
  D.Run({"endturn"});
  EXPECT_TRUE(B.IsDone(M1));
  EXPECT_EQ(B.CurrentUnit, M2);
  D.Run({"Tab", "Tab"});
  EXPECT_EQ(B.Selected, M2);  // M1 is done
  EXPECT_FALSE(B.CanTakeTurn(M1));
  // A click on a comrade who has not acted makes it the current unit.
  D.Run({"click 8 2"});
  EXPECT_EQ(B.CurrentUnit, M3);

  // "endteam" ends the team's turn: the computer's team is next.
  D.Run({"endteam"});
  for (TTacticalUnit* U : {M1, M2, M3}) EXPECT_TRUE(B.IsDone(U));
  ASSERT_EQ(B.CurrentTeam, 2);
  ASSERT_TRUE(B.IsAITurn());
  // The player cannot end the computer's turn, nor its team's, nor pick its units.
  TTacticalUnit* Current = B.CurrentUnit;
  EXPECT_EQ(D.Run({"endturn", "endteam", "Tab"}), std::vector<std::string>{});
  EXPECT_EQ(B.CurrentUnit, Current);
  EXPECT_FALSE(B.IsDone(Current));
  // The computer can.
  D.Run({"ai", "endturn"});
  EXPECT_TRUE(B.IsDone(Current));
}

// Nobody can act and two teams can still fight: no endless nesting of rounds, a standstill
// after a hundred empty rounds.
TEST(GameBattleRounds, ConfusionBringsTheBattleToAStandstill) {
  TBattleDriver D(Apart(false));
  D.Spawn();
  PlainUnits(D);
  for (const auto& U : D.Battle->Units) U->Character->AddStatus("confusion", -1, 0, "", "zmatení");
  D.Unit("Modří 1").Character->Fbu = 10;
  D.Start();
  TBattle& B = *D.Battle;
  EXPECT_EQ(B.Winner, 0);
  EXPECT_EQ(B.Turn, MaxRoundsWithoutTurn);
  EXPECT_EQ(B.CurrentUnit, nullptr);
  EXPECT_TRUE(B.Order.empty());
  EXPECT_EQ(D.Log().back(), "Nikdo nemůže jednat – boj stojí.");
  // Every empty round gave back 1 FBU, up to the maximum.
  EXPECT_EQ(D.Unit("Modří 1").Character->Fbu, 30);
  // Ending the turn starts no further round.
  D.Run({"endturn"});
  EXPECT_EQ(B.Turn, MaxRoundsWithoutTurn);
  // F9 ends the standing combat: nobody can see an enemy any more.
  EXPECT_EQ(D.Run({"F9"}), (std::vector<std::string>{"Boj ukončen: nepřítel není v dohledu. Průzkum."}));
  EXPECT_TRUE(B.Exploring());
}

}  // namespace
}  // namespace quillan
