#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/battle/BattleDriver.h"

namespace quillan {
namespace {

using test::TBattleDriver;
using Lines = std::vector<std::string>;

TEST(GameBattlePosture, Stance) {
  TBattleDriver D(test::HandPlayed({"1...2"}));
  D.Fight();
  TTacticalUnit& U = D.Unit("Modří 1");
  TCharacter& C = *U.Character;
  U.SetStance(2);
  // Up from lying costs 2: with one point the rest goes into debt, with none it is refused.
  C.AbpPool = 0;
  EXPECT_EQ(D.Run({"stance 0"}), Lines{"Modří 1: na změnu postoje chybí ABP (potřeba 2)."});
  EXPECT_EQ(U.Stance, 2);
  C.AbpPool = 1;
  EXPECT_EQ(D.Run({"stance 0"}), Lines{"Modří 1 nyní stojí (−2 ABP, zbývá -1)."});
  EXPECT_EQ(U.Stance, 0);
  EXPECT_EQ(U.Ap, -1);
  // The stance it has, or none that exists: nothing.
  EXPECT_EQ(D.Run({"stance 0", "stance 3", "stance -1"}), Lines{});
  C.AbpPool = 5;
  EXPECT_EQ(D.Run({"stance 1"}), Lines{"Modří 1 nyní klečí (−1 ABP, zbývá 4)."});
}

TEST(GameBattlePosture, Turning) {
  TBattleDriver D(test::HandPlayed({"1...2"}));
  D.Fight();
  TTacticalUnit& U = D.Unit("Modří 1");
  TCharacter& C = *U.Character;
  struct TCase {
    int32_t Delta, Cost, Facing;
  };
  for (const TCase& K : {TCase{2, 0, 2}, {3, 1, 3}, {-2, 0, 6}, {6, 0, 6}, {7, 0, 7}, {-3, 1, 5}, {4, 1, 4},
                         {8, 0, 0}, {-13, 1, 3}}) {
    U.SetFacing(0);
    C.AbpPool = 5;
    EXPECT_TRUE(D.Battle->TurnSelected(K.Delta)) << K.Delta;
    EXPECT_EQ(C.AbpPool, 5 - K.Cost) << K.Delta;
    EXPECT_EQ(U.Facing, K.Facing) << K.Delta;
  }
  EXPECT_FALSE(D.Battle->TurnSelected(0));
  // Turning is allowed while running.
  C.Running = true;
  EXPECT_TRUE(D.Battle->TurnSelected(1));
}

TEST(GameBattlePosture, Cover) {
  TBattleDriver D(test::HandPlayed({"......", ".1#...", "....2."}));
  D.Fight();
  TBattle& B = *D.Battle;
  TTacticalUnit& U = D.Unit("Modří 1");
  TCharacter& C = *U.Character;
  // Two points reach (4, 1) round the wall's end; one does not.
  C.AbpPool = 2;
  U.SyncFromCharacter();
  B.UpdateReachable();
  ASSERT_EQ(B.MoveAbpCost(4, 1, 0), 2);
  U.SetFacing(6);
  EXPECT_EQ(D.Run({"cover"}), Lines{"Modří 1: kryje se u zdi (V), +4, vykukuje za roh (2) (−1 ABP)."});
  EXPECT_TRUE(U.InCover);
  EXPECT_EQ(U.CoverDir, 6);
  EXPECT_EQ(C.AbpPool, 1);
  EXPECT_LT(D.Map.MoveCostAt(4, 1, 0), 0);  // the range was worked out again
  // Leaving is free and leaves the movement range as it was.
  D.Map.ClearMoveCosts();
  EXPECT_EQ(D.Run({"cover"}), Lines{"Modří 1 opouští krytí."});
  EXPECT_FALSE(U.InCover);
  EXPECT_EQ(C.AbpPool, 1);
  EXPECT_FALSE(D.Map.MoveValid);
}

TEST(GameBattlePosture, AutoFaceTowardTheLastTarget) {
  TBattleDriver D(test::HandPlayed({".........", "....1....", ".........", "2.......2"}));
  D.Fight();
  TBattle& B = *D.Battle;
  TTacticalUnit& U = D.Unit("Modří 1");
  TTacticalUnit& Last = D.Unit("Červení 1");
  U.SetFacing(0);
  // This round's target decides, seen or not; one of an earlier round does not.
  U.LastTarget = &Last;
  U.LastTargetRound = B.Turn;
  B.AutoFace(&U);
  EXPECT_EQ(U.Facing, DirectionBetween(4, 1, 0, 3));
  U.LastTargetRound = B.Turn - 1;
  B.Vision->UpdateTeam(1, B.Units);
  B.AutoFace(&U);
  EXPECT_EQ(U.Facing, DirectionBetween(4, 1, 0, 3));  // still the nearest it sees
  // A walking unit keeps its facing.
  TGridPointList Step{{4, 0, 0}};
  U.MoveAlongPath(Step);
  U.SetFacing(2);
  B.AutoFace(&U);
  EXPECT_EQ(U.Facing, 2);
}

}  // namespace
}  // namespace quillan
