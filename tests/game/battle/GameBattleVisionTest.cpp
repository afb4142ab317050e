#include <gtest/gtest.h>

#include <string>

#include "game/battle/BattleDriver.h"
#include "game/rules/DorvekData.h"

namespace quillan {
namespace {

using test::OpenRows;
using test::TBattleDriver;
using test::TBattleSetup;

// Team 1 at the left edge looking along the row, team 2 five cells on, looking away.
TBattleSetup FacingRow(bool Fog = true) {
  TBattleSetup S;
  S.Map = OpenRows(20, 5, {{{0, 2}, '1'}, {{5, 2}, '2'}});
  S.FogOfWar = Fog;
  return S;
}

TEST(GameBattleVision, FogOffShowsEverything) {
  TBattleDriver D(FacingRow(false));
  D.Begin();
  TBattle& B = *D.Battle;
  TTacticalUnit& Enemy = D.Unit("Červení 1");
  Enemy.PlaceAt(19, 4, 0);
  B.UpdateVision();
  for (const auto& [X, Y] : {std::pair{0, 0}, {19, 4}, {10, 0}}) EXPECT_EQ(B.CellVisibility(X, Y, 0), vsVisible);
  EXPECT_TRUE(B.IsUnitVisible(&Enemy));
  EXPECT_TRUE(B.IsUnitRevealed(&Enemy));
  EXPECT_FALSE(B.IsUnitRevealed(nullptr));
}

TEST(GameBattleVision, SeenOnceStaysRevealed) {
  TBattleDriver D(FacingRow());
  D.Begin();
  TBattle& B = *D.Battle;
  ASSERT_FALSE(B.Combat);  // team 2 looks away
  TTacticalUnit& Enemy = D.Unit("Červení 1");
  EXPECT_TRUE(B.IsUnitVisible(&Enemy));
  EXPECT_TRUE(B.Spotted.Contains("Červení 1"));
  EXPECT_TRUE(D.Unit("Modří 1").Alerted);  // it sees an enemy
  EXPECT_FALSE(Enemy.Alerted);
  EXPECT_EQ(B.CellVisibility(19, 0, 0), vsHidden);

  Enemy.PlaceAt(19, 0, 0);  // out of sight
  B.UpdateVision();
  EXPECT_FALSE(B.IsUnitVisible(&Enemy));
  EXPECT_TRUE(B.IsUnitRevealed(&Enemy));
  EXPECT_EQ(B.CellVisibility(5, 2, 0), vsVisible);
  EXPECT_EQ(B.CellVisibility(19, 0, 0), vsHidden);
}

TEST(GameBattleVision, SeeingADeerAlertsTheTeam) {
  // The second unit of team 1 stands behind a wall and sees nothing but its own corner.
  TBattleSetup S;
  S.Map = {"1...3....", "#########", "1........"};
  TBattleDriver D(S);
  D.Begin();
  EXPECT_TRUE(D.Unit("Modří 1").Alerted);
  EXPECT_TRUE(D.Unit("Modří 2").Alerted);
  EXPECT_FALSE(D.Battle->Combat);  // deer take no part in spotting

  // Noise alerts every living unit within four times its loudness, of any team.
  TBattleSetup N;
  N.Map = {"1.......2........2"};
  TBattleDriver Noise(N);
  Noise.Spawn();
  int32_t Heard = 0;
  Noise.Battle->OnNoise = TBattleNoiseEvent::FromCallable(
      &Heard, [&Heard](int32_t X, int32_t, int32_t, float Loudness, TTacticalUnit*) { Heard = X + int32_t(Loudness); });
  Noise.Battle->MakeNoise(0, 0, 0, 2.0f, nullptr);
  EXPECT_EQ(Heard, 2);
  EXPECT_TRUE(Noise.Unit("Červení 1").Alerted);
  EXPECT_FALSE(Noise.Unit("Červení 2").Alerted);
}

TEST(GameBattleVision, CellsPerAbp) {
  TBattleDriver D(FacingRow());
  D.Spawn();
  TTacticalUnit& U = D.Unit("Modří 1");
  TCharacter& C = D.Plain("Modří 1");
  struct TCase {
    const char* What;
    int32_t Stance;
    bool Running, BadLeg, Ice, Root;
    int32_t Cells;
  };
  const TCase Cases[] = {
      {"standing", 0, false, false, false, false, 2}, {"kneeling", 1, false, false, false, false, 1},
      {"prone", 2, false, false, false, false, 1},    {"running", 0, true, false, false, false, 4},
      {"kneeling, bad leg", 1, false, true, false, false, 1},
      {"standing, bad leg", 0, false, true, false, false, 1},
      {"running, bad leg, ice", 0, true, true, true, false, 1},
      {"running on ice", 0, true, false, true, false, 2},
      {"rooted", 0, false, false, false, true, 0},
  };
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.What);
    U.SetStance(K.Stance);
    C.Running = K.Running;
    C.Wounds[5] = K.BadLeg ? 3 : 0;
    C.RemoveStatus("ice");
    C.RemoveStatus("root");
    if (K.Ice) C.AddStatus("ice", 2, 0, "", "led");
    if (K.Root) C.AddStatus("root", 2, 0, "", "kořeny");
    EXPECT_EQ(D.Battle->CellsPerAbp(&U), K.Cells);
  }
  C.RemoveStatus("root");
  C.Incapacitated = true;
  EXPECT_EQ(D.Battle->CellsPerAbp(&U), 0);
  EXPECT_EQ(D.Battle->CellsPerAbp(nullptr), 0);
}

TEST(GameBattleVision, ReachableCellsAndMoveCosts) {
  TBattleSetup S;
  S.Map = {"1.........", "..........", "2........."};
  TBattleDriver D(S);
  D.Spawn();
  D.Plain("Modří 1");
  D.Start();
  TBattle& B = *D.Battle;
  TTacticalUnit& U = D.Unit("Modří 1");
  ASSERT_EQ(B.Selected, &U);
  ASSERT_EQ(U.Ap, ExplorationAbp);
  // Five standing steps cost 3 ABP; kneeling, 5.
  EXPECT_EQ(B.Grid->MoveCostAt(5, 0, 0), 5);
  EXPECT_EQ(B.MoveAbpCost(5, 0, 0), 3);
  EXPECT_EQ(B.MoveAbpCost(0, 0, 0), 0);
  EXPECT_EQ(B.Grid->MoveCostAt(0, 2, 0), -1);  // another unit stands there
  U.SetStance(1);
  B.UpdateReachable();
  EXPECT_EQ(B.MoveAbpCost(5, 0, 0), 5);
  // A rooted unit has no range at all.
  U.Character->AddStatus("root", 2, 0, "", "kořeny");
  B.UpdateReachable();
  EXPECT_EQ(B.Grid->MoveCostAt(1, 0, 0), -1);
  EXPECT_EQ(B.Grid->MoveCostAt(0, 0, 0), -1);
  EXPECT_EQ(B.MovePreviewText(1, 0, 0), "");
}

TEST(GameBattleVision, TurnCosts) {
  TBattleSetup S;
  S.Map = OpenRows(12, 12, {{{5, 5}, '1'}});
  TBattleDriver D(S);
  D.Spawn();
  D.Plain("Modří 1");
  D.Start();
  TBattle& B = *D.Battle;
  TTacticalUnit& U = D.Unit("Modří 1");
  ASSERT_EQ(U.Facing, 6);  // +x
  struct TCase {
    int32_t X, Y, Cost;
  };
  for (const TCase& C : {TCase{3, 5, 1}, {4, 5, 0}, {5, 8, 0}, {5, 2, 0}, {7, 7, 0}, {3, 3, 1}, {2, 6, 1},
                         {5, 5, 0}, {9, 5, 0}})
    EXPECT_EQ(B.TurnCostToward(&U, C.X, C.Y), C.Cost) << C.X << "," << C.Y;
  EXPECT_EQ(B.TurnCostToward(nullptr, 0, 0), 0);

  U.Character->AbpPool = 5;
  B.TurnTowardCell(2, 5);
  EXPECT_EQ(U.Character->AbpPool, 4);
  EXPECT_EQ(U.Facing, 2);
  EXPECT_EQ(D.Log().back(), "Modří 1 se otáčí k cíli (−1 ABP).");
  B.TurnTowardCell(2, 7);  // 45° more: free
  EXPECT_EQ(U.Character->AbpPool, 4);
  EXPECT_EQ(U.Facing, 1);
  // WouldSeeCell turns only for the question.
  EXPECT_TRUE(B.WouldSeeCell(&U, 9, 5, 0));
  EXPECT_EQ(U.Facing, 1);
}

TEST(GameBattleVision, CoverDescription) {
  struct TCase {
    const char* Row;  // the row above the unit
    bool InCover;
    int32_t Stance;
    const char* Text;
  };
  const TCase Cases[] = {
      {".....", false, 0, "bez krytí"},
      {"..=..", false, 0, "krytí dostupné: částečné (S) [B]"},
      {"#####", false, 2, "krytí dostupné: plné (S) [B]"},
      {"..=..", true, 0, "kryje se za plotem (S), +4, vykukuje za roh (2)"},
      {"..=..", true, 1, "kryje se za plotem (S), +7, vykukuje za roh (2)"},
      {"..=#.", true, 2, "kryje se za plotem (S), +10, vykukuje za roh (1)"},
      {"#####", true, 0, "kryje se u zdi (S), +4"},
      {"#####", true, 1, "kryje se u zdi (S), +7"},
      {".##..", true, 2, "kryje se u zdi (S), +10, vykukuje za roh (1)"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Row) + " " + std::to_string(C.Stance));
    TBattleSetup S;
    S.Map = {C.Row, "..1..", "....."};
    TBattleDriver D(S);
    D.Spawn();
    TTacticalUnit& U = D.Unit("Modří 1");
    U.SetFacing(0);  // toward +y, away from the row above
    U.SetStance(C.Stance);
    if (C.InCover) U.TakeCover(4);
    EXPECT_EQ(D.Battle->CoverDescription(U), C.Text);
  }
}

TEST(GameBattleVision, UnitDetailsText) {
  TBattleDriver D(FacingRow());
  D.Spawn();
  TTacticalUnit& U = D.Unit("Modří 1");
  TCharacter& C = D.Plain("Modří 1");
  C.Fbu = 20;
  C.Luck = 1;
  EXPECT_EQ(D.Battle->UnitDetailsText(U), "FBU 20/30 (svěží)  PBU 30/30  náklad 0.0/40 kg  štěstí 1/3");
  C.Fbu = 5;
  C.Wounds[7] = 3;
  C.Wounds[3] = 1;  // light wounds are not listed
  C.AddStatus("sleep", 2, 0, "", "spánek");
  C.Incapacitated = true;
  const TDorvekDB& Db = test::GameDB();
  EXPECT_EQ(D.Battle->UnitDetailsText(U), "FBU 5/30 (vyčerpaný)  PBU 30/30  náklad 0.0/40 kg  štěstí 1/3  zranění: " +
                                              Db.LocationName(Db.HitLocationName(7)) +
                                              " (těžké)  stavy: spánek (2 kola)  VYŘAZEN");
  // A woman overloaded and put out of the fight.
  C.Gender = "f";
  C.Statuses.clear();
  C.Wounds = {};
  C.AddItem(Db.FindItem("platova_zbroj"), 4);
  ASSERT_GE(C.LoadLevel(), 1);
  const std::string T = D.Battle->UnitDetailsText(U);
  EXPECT_NE(T.find(C.LoadLevel() == 1 ? " (přetížena: unavená)" : " (přetížena: vyčerpaná)"), std::string::npos) << T;
  EXPECT_TRUE(T.ends_with("  VYŘAZENA")) << T;
  U.Character.reset();
  EXPECT_EQ(D.Battle->UnitDetailsText(U), "");
}

// A hidden cell is at the edge of the known area when a known cell lies within 1 cell, or
// within 2 for a full-height block.
TEST(GameBattleVision, EdgeCellsOfTheKnownArea) {
  TBattleSetup S;
  S.Map = {"......#..", "........."};
  TBattleDriver D(S);
  TBattle& B = *D.Battle;
  B.CreateVision();
  B.Vision->TeamVision(1)->Explored[static_cast<size_t>(D.Map.CellIndex(4, 0, 0))] = 1;
  EXPECT_EQ(B.CellVisibility(4, 0, 0), vsExplored);
  EXPECT_FALSE(B.CellOrNeighbourVisibility(4, 0, 0));  // not hidden itself
  EXPECT_TRUE(B.CellOrNeighbourVisibility(6, 0, 0));   // a wall two columns away
  EXPECT_FALSE(B.CellOrNeighbourVisibility(6, 1, 0));  // floor: radius 1
  EXPECT_TRUE(B.CellOrNeighbourVisibility(5, 1, 0));
  EXPECT_FALSE(B.CellOrNeighbourVisibility(8, 0, 0));
  EXPECT_FALSE(B.CellOrNeighbourVisibility(-1, 0, 0));
}

TEST(GameBattleVision, AutoFace) {
  // Alone in a corridor: the most open direction along it; a tie keeps the facing.
  TBattleSetup S;
  S.Map = {"###########", "1..........", "###########", "...........", "2.........."};
  TBattleDriver D(S);
  D.Spawn();
  TBattle& B = *D.Battle;
  TTacticalUnit& U = D.Unit("Modří 1");
  D.Plain("Modří 1");
  D.Unit("Červení 1").PlaceAt(10, 4, 0);
  U.SetFacing(0);
  B.AutoFace(&U);
  EXPECT_EQ(U.Facing, 6);
  U.PlaceAt(5, 1, 0);
  U.SetFacing(2);
  B.AutoFace(&U);
  EXPECT_EQ(U.Facing, 2);
  // An enemy in sight draws the facing; animals and walking units keep theirs.
  D.Unit("Červení 1").PlaceAt(7, 1, 0);
  B.Vision->UpdateTeam(1, B.Units);
  B.AutoFace(&U);
  EXPECT_EQ(U.Facing, 2);  // not seen behind its back yet
  U.SetFacing(7);
  B.Vision->UpdateTeam(1, B.Units);
  B.AutoFace(&U);
  EXPECT_EQ(U.Facing, 6);
  U.SetKind("horse");
  U.SetFacing(0);
  B.AutoFace(&U);
  EXPECT_EQ(U.Facing, 0);
}

}  // namespace
}  // namespace quillan
