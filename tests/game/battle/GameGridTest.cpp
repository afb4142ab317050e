/*
 * Checks the queries a grid map answers about single cells and single steps, without running a
 * path search or tracing a ray. Small maps are written as text rows, changed through SetObstacle,
 * SetTerrain or the public cost and rule fields, and then queried. The table-driven tests build a
 * fresh map for each case, so no furniture or setting carries over. The later tests cover the
 * change counter, step costs, move kinds and the lookup of named places in the map text.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/battle/GameGrid.h"
#include "game/battle/BattleTestUtils.h"

namespace quillan {
namespace {

using test::MapOf;

TEST(GameGrid, EmptyMapAndIndexes) {
  TGridMap M;
  EXPECT_EQ(M.Width, 0);
  EXPECT_EQ(M.Floors, 0);
  EXPECT_EQ(M.CostStraight, 2);
  EXPECT_EQ(M.CostDiagonal, 3);
  EXPECT_EQ(M.CostFloorChange, 4);
  EXPECT_EQ(M.RoughFactor, 2);
  EXPECT_TRUE(M.WindowVault);
  EXPECT_FALSE(M.HasTerrain(0, 0, 0));
  EXPECT_FALSE(M.IsFree(0, 0, 0));

  M = MapOf({"....", "....", "[patro 1]", "...."});
  ASSERT_EQ(M.CellCount(), 4 * 2 * 2);
  const int32_t I = M.CellIndex(3, 1, 1);
  // X runs fastest, then Y, then the floor: 3 + (1 + 1 * 2) * 4 = 15, the last of the 16 cells.
  // CellPoint must invert this same layout.
  EXPECT_EQ(I, 3 + (1 + 1 * 2) * 4);
  EXPECT_TRUE(GridPointsEqual(M.CellPoint(I), MakeGridPoint(3, 1, 1)));

  const tavrel::TVector3 W = GridToWorld(3, 5, 2);
  EXPECT_EQ(W.X, 3);
  // World Y is the height, 2 units per floor, so floor 2 lies at 4; the grid's Y becomes world Z.
  EXPECT_EQ(W.Y, 4);
  EXPECT_EQ(W.Z, 5);
  TGridPoint C;
  // X 2.5 gives 2 and Z -0.5 gives 0, both to the even neighbour. Height 3.99 is just under the 4
  // where floor 2 begins, so it is still floor 1.
  ASSERT_TRUE(WorldToGrid({2.5f, 3.99f, -0.5f}, C));  // halves to even, the floor rounded down
  EXPECT_TRUE(GridPointsEqual(C, MakeGridPoint(2, 0, 1)));
  // A coordinate too large for a 32-bit cell number has to be refused, since converting such a
  // float to an integer is undefined in C++.
  EXPECT_FALSE(WorldToGrid({1e20f, 0, 0}, C));
}

// The terrain kinds' properties, and furniture on them. Floor 1 is open floor over all of it,
// so that climbing onto a cell's top depends on the cell alone.
TEST(GameGrid, PropertiesOfKindsAndFurniture) {
  struct TCase {
    const char* Name;
    char Char;
    float Obstacle;
    bool StandableObstacle, WindowVault;
    bool Walkable, Standable;
    float StandHeight;
    bool FullBlock;
    int32_t Cover;
    bool Vaultable, FloorAbove;
  };
  const TCase Cases[] = {
      {"void", '_', 0, false, true, false, false, 0, false, 0, false, false},
      {"floor", '.', 0, false, true, true, true, 0, false, 0, false, false},
      {"rough", '~', 0, false, true, true, true, 0, false, 0, false, false},
      {"wall", '#', 0, false, true, false, false, 0, true, 2, false, true},
      {"fence", '=', 0, false, true, false, false, 0, false, 1, true, false},
      {"stairs", '^', 0, false, true, true, true, 0, false, 0, false, false},
      {"closed door", '+', 0, false, true, false, false, 0, true, 2, false, false},
      {"open door", '/', 0, false, true, true, true, 0, false, 0, false, false},
      {"window", '%', 0, false, true, false, false, 0, true, 1, true, true},
      {"window, no vaulting", '%', 0, false, false, false, false, 0, true, 1, false, true},
      {"broken window", '!', 0, false, true, false, false, 0, true, 1, true, true},
      {"broken window, no vaulting", '!', 0, false, false, false, false, 0, true, 1, false, true},
      {"slit", ':', 0, false, true, false, false, 0, true, 2, false, true},
      {"crate 1.0", '.', 1.0f, true, true, false, true, 1.0f, false, 1, true, false},
      {"crate 1.2", '.', 1.2f, true, true, false, true, 1.2f, false, 1, false, false},
      {"cupboard 1.5", '.', 1.5f, false, true, false, false, 0, false, 2, false, false},
      {"tall cupboard 2.0", '.', 2.0f, false, true, false, false, 0, true, 2, false, false},
      {"bench on rough ground", '~', 0.5f, true, true, false, true, 0.5f, false, 1, true, false},
      {"crate on stairs", '^', 1.0f, true, true, false, false, 1.0f, false, 1, false, false},
      {"standable of height 0", '.', 0, true, true, true, true, 0, false, 0, false, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TGridMap M = MapOf({std::string(1, C.Char), "[patro 1]", "."});
    M.WindowVault = C.WindowVault;
    // The second condition lets the standable case of height 0 reach SetObstacle as well; the
    // other cases of height 0 leave the cell untouched.
    if (C.Obstacle > 0 || C.StandableObstacle) M.SetObstacle(0, 0, 0, C.Obstacle, C.StandableObstacle);
    EXPECT_EQ(M.IsWalkable(0, 0, 0), C.Walkable);
    EXPECT_EQ(M.IsStandable(0, 0, 0), C.Standable);
    // No occupancy handler is set here, so being free comes down to being standable.
    EXPECT_EQ(M.IsFree(0, 0, 0), C.Standable);
    // The height follows the furniture's standable flag, not whether a unit can stand there: the
    // crate on stairs gives 1.0 although IsStandable is false, while the cupboard of 1.5 gives 0.
    EXPECT_EQ(M.StandHeight(0, 0, 0), C.StandHeight);
    EXPECT_EQ(M.IsFullHeightBlock(0, 0, 0), C.FullBlock);
    // Cover and full-height blocking are separate answers: a window blocks with cover of only 1,
    // and the cupboard of 1.5 gives cover 2 without blocking.
    EXPECT_EQ(M.CoverKindAt(0, 0, 0), C.Cover);
    EXPECT_EQ(M.IsVaultable(0, 0, 0), C.Vaultable);
    EXPECT_EQ(M.HasFloorAbove(0, 0, 0), C.FloorAbove);
    EXPECT_EQ(M.ObstacleHeight(0, 0, 0), C.Obstacle);
    // The flag is kept only together with a height above 0, so a standable obstacle of height 0
    // leaves no trace. Index 0 is cell (0, 0, 0).
    EXPECT_EQ(M.ObstacleStandable[0] != 0, C.StandableObstacle && C.Obstacle > 0);
  }

  // Outside the map every query answers as for void without furniture.
  TGridMap M = MapOf({"#"});
  for (const TGridPoint& P : {MakeGridPoint(-1, 0, 0), MakeGridPoint(1, 0, 0), MakeGridPoint(0, 0, 1)}) {
    EXPECT_FALSE(M.HasTerrain(P.X, P.Y, P.Floor));
    EXPECT_FALSE(M.IsFullHeightBlock(P.X, P.Y, P.Floor));
    EXPECT_EQ(M.CoverKindAt(P.X, P.Y, P.Floor), 0);
    EXPECT_FALSE(M.IsVaultable(P.X, P.Y, P.Floor));
    EXPECT_EQ(M.StandHeight(P.X, P.Y, P.Floor), 0);
  }
  // A wall whose top is taken by a unit cannot be climbed onto.
  TGridMap W = MapOf({"#", "[patro 1]", "."});
  EXPECT_TRUE(W.HasFloorAbove(0, 0, 0));
  // The handler reports floor 1 as taken and floor 0 as empty, so the answer for the wall can
  // change only through the cell above it.
  W.OnIsOccupied = TIsOccupiedEvent::FromCallable(&W, [](int32_t, int32_t, int32_t F) { return F == 1; });
  EXPECT_FALSE(W.IsFree(0, 0, 1));
  EXPECT_FALSE(W.HasFloorAbove(0, 0, 0));
}

// Furniture heights at, just below and just above the figures of the cell queries: vaulted over
// up to 1.1, full cover from 1.5, a full-height block from 1.9 (the bookcase of objects.json).
TEST(GameGrid, FurnitureHeightBoundsAtTheirFigures) {
  struct TCase {
    float Height;
    bool Vaultable;
    int32_t Cover;
    bool FullBlock;
  };
  // Each figure itself belongs to the range it bounds: 1.1 can still be vaulted, 1.5 already gives
  // full cover and 1.9 already blocks.
  const TCase Cases[] = {
      {1.09f, true, 1, false},  {1.1f, true, 1, false},  {1.11f, false, 1, false},
      {1.49f, false, 1, false}, {1.5f, false, 2, false}, {1.51f, false, 2, false},
      {1.89f, false, 2, false}, {1.9f, false, 2, true},  {1.91f, false, 2, true},
  };
  for (const TCase& C : Cases) {
    for (const char Kind : {'.', '~'}) {
      SCOPED_TRACE(std::to_string(C.Height) + " on " + Kind);
      TGridMap M = MapOf({std::string(1, Kind)});
      M.SetObstacle(0, 0, 0, C.Height, false);
      EXPECT_EQ(M.IsVaultable(0, 0, 0), C.Vaultable);
      EXPECT_EQ(M.CoverKindAt(0, 0, 0), C.Cover);
      EXPECT_EQ(M.IsFullHeightBlock(0, 0, 0), C.FullBlock);
    }
  }
}

TEST(GameGrid, RevisionCountsChanges) {
  TGridMap M = MapOf({"..", ".."});
  // Loading a map advances the counter too, so the checks compare with this starting value instead
  // of a fixed number.
  const int32_t R = M.Revision;
  M.SetTerrain(0, 0, 0, tkFloor);  // already floor
  EXPECT_EQ(M.Revision, R);
  M.SetTerrain(0, 0, 0, tkDoorOpen);
  EXPECT_EQ(M.Revision, R + 1);
  EXPECT_EQ(M.Cell(0, 0, 0).Kind, tkDoorOpen);
  M.SetTerrain(5, 0, 0, tkWall);  // outside
  M.SetObstacle(0, 5, 0, 1, true);
  EXPECT_EQ(M.Revision, R + 1);
  // Unlike SetTerrain with an unchanged kind, SetObstacle inside the map counts each call, so
  // these two take the counter from R + 1 to R + 3.
  M.SetObstacle(1, 1, 0, 0, false);  // nothing changes, and still a change
  M.SetObstacle(1, 1, 0, 0, false);
  EXPECT_EQ(M.Revision, R + 3);
  // A reload goes on counting instead of starting again, so a revision remembered from before it
  // no longer matches.
  M.LoadFromLines(test::LinesOf({"."}));
  EXPECT_EQ(M.Revision, R + 4);
}

TEST(GameGrid, StepCostsAndKinds) {
  TGridMap M = MapOf({"..~", "..~", "[patro 1]", "~~~"});
  EXPECT_EQ(M.StepCost(0, 0, 0, 1, 0, 0), 2);
  EXPECT_EQ(M.StepCost(0, 0, 0, 1, 1, 0), 3);
  EXPECT_EQ(M.StepCost(1, 0, 0, 2, 0, 0), 4);  // onto rough ground
  // The target cell's ground multiplies the cost of the step: diagonal 3 times rough factor 2 is
  // 6. Leaving rough ground costs nothing extra.
  EXPECT_EQ(M.StepCost(1, 0, 0, 2, 1, 0), 6);
  EXPECT_EQ(M.StepCost(2, 0, 0, 1, 0, 0), 2);  // off it
  EXPECT_EQ(M.StepCost(0, 0, 0, 0, 0, 1), 4);  // between floors, onto rough ground too
  EXPECT_EQ(M.StepCost(2, 0, 1, 2, 0, 0), 4);
  test::UseBattleCosts(M);
  EXPECT_EQ(M.StepCost(1, 0, 0, 2, 1, 0), 2);
  EXPECT_EQ(M.StepCost(0, 0, 0, 1, 1, 0), 1);

  // Only the coordinates are compared here. Going up a floor, the larger of the X and Y distances
  // decides: 0 gives kind 1, 1 gives kind 3 and 2 gives kind 4.
  EXPECT_EQ(StepKindByCells(0, 0, 0, 0, 0, 1), 1);  // "schody"
  EXPECT_EQ(StepKindByCells(0, 0, 0, 1, 0, 1), 3);  // "šplhání"
  EXPECT_EQ(StepKindByCells(0, 0, 0, 2, 1, 1), 4);  // "výskok"
  EXPECT_EQ(StepKindByCells(0, 0, 0, 0, 2, 0), 2);  // "přeskok"
  EXPECT_EQ(StepKindByCells(3, 3, 1, 3, 3, 0), 1);
  EXPECT_EQ(StepKindByCells(3, 3, 1, 4, 3, 0), 5);
  EXPECT_EQ(StepKindByCells(3, 3, 0, 4, 4, 0), 0);
  EXPECT_EQ(MoveKindNames[3], "šplhání");
  EXPECT_EQ(MoveKindNames[6], "vyskočení");

  // On one floor the stand heights decide.
  TGridMap H = MapOf({"....."});
  H.SetObstacle(1, 0, 0, 1.0f, true);
  H.SetObstacle(2, 0, 0, 1.5f, true);
  H.SetObstacle(4, 0, 0, 0.3f, true);
  EXPECT_EQ(H.StepKind(0, 0, 0, 1, 0, 0), 6);  // up 1.0
  EXPECT_EQ(H.StepKind(3, 0, 0, 2, 0, 0), 3);  // up 1.5
  EXPECT_EQ(H.StepKind(2, 0, 0, 3, 0, 0), 5);  // down 1.5
  EXPECT_EQ(H.StepKind(3, 0, 0, 4, 0, 0), 0);  // up 0.3
  // The rise is 1.5, which between neighbours would be kind 3, but the distance of two cells takes
  // precedence.
  EXPECT_EQ(H.StepKind(0, 0, 0, 2, 0, 0), 2);  // two cells away, whatever the heights
}

TEST(GameGrid, FindPlace) {
  // The map is 4 by 5 cells, so 3,4 is its last corner. Spaces around the numbers are accepted,
  // and a floor left out or unreadable becomes 0, as for g.
  TGridMap M = MapOf({"....", "....", "....", "....", "....", "[mista]", "a=3, 4", "b=3", "c= 1 ,2, 0 ",
                      "d=x,4", "e=3,4,1", "f=", "g=1,2,zz"});
  struct TCase {
    const char* Name;
    bool Found;
    int32_t X, Y, Floor;
  };
  const TCase Cases[] = {{"a", true, 3, 4, 0},    {"b", false, -1, -1, -1}, {"c", true, 1, 2, 0},
                         {"d", false, -1, 4, 0},  {"e", false, 3, 4, 1},    {"f", false, -1, -1, -1},
                         {"g", true, 1, 2, 0},    {"nowhere", false, -1, -1, -1}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The outputs start at 7 to show that they are overwritten even on failure: fewer than two
    // numbers set all three to -1, while e still delivers 3, 4, 1 although that floor does not
    // exist.
    int32_t X = 7, Y = 7, F = 7;
    EXPECT_EQ(M.FindPlace(C.Name, X, Y, F), C.Found);
    EXPECT_EQ(X, C.X);
    EXPECT_EQ(Y, C.Y);
    EXPECT_EQ(F, C.Floor);
  }
}

}  // namespace
}  // namespace quillan
