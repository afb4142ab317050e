#include <gtest/gtest.h>

#include <string>

#include "game/battle/BattleTestUtils.h"
#include "game/battle/GameVision.h"

namespace quillan {
namespace {

using tavrel::TVector2;
using tavrel::TVector3;
using test::MapOf;

// A map of Height rows of Width floor cells.
TGridMap OpenMap(int32_t Width, int32_t Height) {
  TGridMap M;
  tavrel::TTavrelStringList L;
  for (int32_t Y = 0; Y < Height; ++Y) L.Add(std::string(static_cast<size_t>(Width), '.'));
  M.LoadFromLines(L);
  return M;
}

std::unique_ptr<TTacticalUnit> UnitAt(int32_t X, int32_t Y, int32_t Facing, int32_t Team = 1) {
  auto U = std::make_unique<TTacticalUnit>(nullptr, nullptr, "U" + std::to_string(X) + "_" + std::to_string(Y), Team,
                                           tavrel::TTavrelColor{1, 1, 1, 1});
  U->PlaceAt(X, Y, 0);
  U->SetFacing(Facing);
  return U;
}

TEST(GameVision, SightByLight) {
  TGridMap M = OpenMap(30, 5);
  TVisionSystem V(&M, 2);
  const auto U = UnitAt(0, 2, 6);  // looking along the row
  struct TCase {
    int32_t Darkness;
    float Sight, Range;
    int32_t Farthest;  // the last cell of the row it sees
  };
  const TCase Cases[] = {{0, 14, 14, 14}, {1, 14, 8.4f, 8}, {2, 14, 4.9f, 4}, {5, 14, 4.9f, 4},
                         {1, 4, 3, 3},    {2, 4, 3, 3},     {0, 2, 2, 2}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Darkness) + " " + std::to_string(C.Sight));
    const int32_t Revision = V.LightRevision;
    V.BuildLightMap(C.Darkness, {}, 4.5f);
    EXPECT_EQ(V.LightRevision, Revision + 1);
    EXPECT_EQ(V.LightLevelAt(7, 2, 0), std::min(C.Darkness, 2));
    U->SightRange = C.Sight;
    EXPECT_FLOAT_EQ(V.SightRangeAt(*U, 7, 2, 0), C.Range);
    EXPECT_TRUE(V.UnitSeesCell(*U, C.Farthest, 2, 0));
    EXPECT_FALSE(V.UnitSeesCell(*U, C.Farthest + 1, 2, 0));
  }
  // Darkness 0 lights everything; lights reach the ground floor only, within their radius.
  V.BuildLightMap(0, {{3, 2}}, 4.5f);
  EXPECT_TRUE(V.LightMap.empty());
  TGridMap Two = MapOf({"......", "[patro 1]", "......"});
  TVisionSystem W(&Two, 1);
  W.BuildLightMap(2, {{9, 9}, {2, 0}}, 1.5f);
  EXPECT_EQ(W.LightLevelAt(2, 0, 0), 0);
  EXPECT_EQ(W.LightLevelAt(3, 0, 0), 0);
  EXPECT_EQ(W.LightLevelAt(4, 0, 0), 2);
  EXPECT_EQ(W.LightLevelAt(2, 0, 1), 2);
  EXPECT_EQ(W.LightLevelAt(-1, 0, 0), 0);
}

TEST(GameVision, ViewCone) {
  TGridMap M = OpenMap(21, 21);
  TVisionSystem V(&M, 1);
  const auto Man = UnitAt(10, 10, 0);  // looking toward +y
  const auto Horse = UnitAt(10, 10, 0);
  Horse->SetKind("horse");
  struct TCase {
    int32_t X, Y;
    bool Man, Horse;
  };
  const TCase Cases[] = {
      {10, 14, true, true},    // ahead
      {10, 7, false, false},   // straight behind: 300° leaves 60° unseen
      {15, 7, false, true},    // 121° off the facing
      {12, 11, true, true},    // 63°
      {13, 11, false, true},   // 72°: past the half angle of 70
      {10, 10, true, true},    // the viewer's own cell
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.X) + "," + std::to_string(C.Y));
    EXPECT_EQ(V.UnitSeesCell(*Man, C.X, C.Y, 0), C.Man);
    EXPECT_EQ(V.UnitSeesCell(*Horse, C.X, C.Y, 0), C.Horse);
  }
  // Within 0.5 of the viewing point there is no cone test.
  const TVector2 Facing{0, 1};
  const auto EyeAt = [](float X, float Y) { return TVector3{X, 1.5f, Y}; };
  EXPECT_TRUE(V.CanSeeCell(*Man, {10, 9.4f}, EyeAt(10, 9.4f), Facing, 10, 9, 0));
  EXPECT_FALSE(V.CanSeeCell(*Man, {10, 9.6f}, EyeAt(10, 9.6f), Facing, 10, 9, 0));
  EXPECT_FALSE(V.CanSeeCell(*Man, {10, 10}, EyeAt(10, 10), Facing, 21, 10, 0));  // outside the map
}

TEST(GameVision, StealthAndSpotting) {
  TGridMap M = OpenMap(12, 3);
  TVisionSystem V(&M, 2);
  V.BuildLightMap(2, {}, 4.5f);
  TTacticalUnitList Units;
  Units.push_back(UnitAt(0, 1, 6, 1));
  Units.push_back(UnitAt(2, 1, 2, 2));
  TTacticalUnit& Viewer = *Units[0];
  TTacticalUnit& Target = *Units[1];
  EXPECT_EQ(V.StealthOf(&Target), 0.0f);
  Target.SetStance(2);
  EXPECT_EQ(V.StealthOf(&Target), 2.0f);
  Target.SetStance(1);
  Target.Character = std::make_unique<TCharacter>();
  Target.Character->SetSkillLevel("skryti_ve_stinu", 2);
  EXPECT_EQ(V.StealthOf(&Target), 2.0f);
  EXPECT_EQ(V.StealthOf(nullptr), 0.0f);

  // 14 × 0.35 − 2 = 2.9 cells.
  V.UpdateTeam(1, Units);
  EXPECT_TRUE(V.CanSpot(Viewer, Target));
  EXPECT_TRUE(V.TeamSees(1, Units, Target));
  Target.PlaceAt(3, 1, 0);
  V.UpdateTeam(1, Units);
  EXPECT_TRUE(V.IsCellVisible(1, 3, 1, 0));
  EXPECT_FALSE(V.CanSpot(Viewer, Target));
  EXPECT_FALSE(V.TeamSees(1, Units, Target));
  EXPECT_FALSE(V.TeamSees(2, Units, Viewer));  // team 2 saw nothing yet
  // A lit cell hides nobody.
  V.BuildLightMap(2, {{3, 1}}, 0.5f);
  EXPECT_EQ(V.StealthOf(&Target), 0.0f);
  EXPECT_TRUE(V.CanSpot(Viewer, Target));
  V.UpdateTeam(1, Units);
  EXPECT_TRUE(V.TeamSees(1, Units, Target));
  // The dead see nothing.
  Viewer.SetDead();
  V.UpdateTeam(1, Units);
  EXPECT_FALSE(V.IsCellVisible(1, 3, 1, 0));
  EXPECT_EQ(V.CellState(1, 3, 1, 0), vsExplored);
}

TEST(GameVision, LeaningOutOfCover) {
  // A unit at (4, 5) in cover behind the wall at (4, 4), looking at the cell (4, 0) beyond it,
  // with a wall or floor to its west and east.
  struct TCase {
    char West, East;
    bool Sees;
  };
  for (const TCase C : {TCase{'.', '.', true}, {'#', '.', true}, {'.', '#', true}, {'#', '#', false}}) {
    SCOPED_TRACE(std::string(1, C.West) + C.East);
    TGridMap M = MapOf({".........", ".........", ".........", ".........", "....#....",
                        std::string("...") + C.West + "." + C.East + "...", "........."});
    TVisionSystem V(&M, 1);
    const auto U = UnitAt(4, 5, 4);
    EXPECT_FALSE(V.UnitSeesCell(*U, 4, 0, 0));
    U->TakeCover(4);
    EXPECT_EQ(V.UnitSeesCell(*U, 4, 0, 0), C.Sees);
    int32_t Dirs[2] = {-1, -1};
    EXPECT_EQ(CoverDirectionsAt(M, 4, 5, 0, 4, Dirs, 1), (C.West == '.') + (C.East == '.'));
    EXPECT_EQ(Dirs[1], -1);  // only as many as fit
  }
}

TEST(GameVision, ExploredCells) {
  TGridMap M = OpenMap(3, 2);
  TVisionSystem V(&M, 2);
  EXPECT_EQ(V.ExploredToText(1), "000000");
  V.ExploredFromText(1, "1x1111");
  EXPECT_EQ(V.ExploredToText(1), "101111");
  V.ExploredFromText(1, "01");  // a short text clears the rest
  EXPECT_EQ(V.ExploredToText(1), "010000");
  EXPECT_EQ(V.CellState(1, 1, 0, 0), vsExplored);
  EXPECT_EQ(V.CellState(1, 0, 0, 0), vsHidden);
  EXPECT_EQ(V.CellState(1, 3, 0, 0), vsHidden);
  EXPECT_EQ(V.CellState(3, 1, 0, 0), vsHidden);
  EXPECT_EQ(V.ExploredToText(2), "000000");
  EXPECT_EQ(V.TeamVision(0), nullptr);
  EXPECT_EQ(V.ExploredToText(3), "");
  V.ExploredFromText(3, "111");
}

TEST(GameVision, CachedCellsOfAUnit) {
  TGridMap M = OpenMap(15, 15);
  TVisionSystem V(&M, 1);
  const auto U = UnitAt(7, 7, 0);
  const TUnitVisCache& A = V.VisibleCellsOf(*U);
  const std::vector<int32_t> First = A.Cells;
  EXPECT_FALSE(First.empty());
  // An unchanged unit gets its entry as it was: a change that raises no revision is not seen.
  M.Cells[static_cast<size_t>(M.CellIndex(7, 9, 0))].Kind = tkWall;
  const TUnitVisCache& B = V.VisibleCellsOf(*U);
  EXPECT_EQ(&A, &B);
  EXPECT_EQ(B.Cells, First);
  // SetTerrain anywhere rebuilds it, in place.
  M.SetTerrain(0, 0, 0, tkFloor);
  M.SetTerrain(0, 0, 0, tkRough);
  const TUnitVisCache& C = V.VisibleCellsOf(*U);
  EXPECT_EQ(&C, &A);
  EXPECT_LT(C.Cells.size(), First.size());
  std::vector<uint8_t> Buffer(static_cast<size_t>(M.CellCount()));
  V.FillVisibleCells(*U, Buffer);
  EXPECT_EQ(Buffer[static_cast<size_t>(M.CellIndex(7, 9, 0))], 1);
  EXPECT_EQ(Buffer[static_cast<size_t>(M.CellIndex(7, 11, 0))], 0);
  EXPECT_EQ(Buffer[static_cast<size_t>(M.CellIndex(7, 6, 0))], 0);  // behind
  // So does a new light map.
  const size_t Lit = C.Cells.size();
  V.BuildLightMap(2, {}, 0);
  EXPECT_LT(V.VisibleCellsOf(*U).Cells.size(), Lit);
}

TEST(GameVision, CoverQueries) {
  const TGridMap M = MapOf({".....", ".#.=.", "....."});
  EXPECT_EQ(CoverInDirection(M, 1, 2, 0, 4), 2);
  EXPECT_EQ(CoverInDirection(M, 3, 2, 0, 4), 1);
  EXPECT_EQ(CoverInDirection(M, 3, 2, 0, 12), 1);
  EXPECT_EQ(CoverInDirection(M, 3, 2, 0, 0), 0);
  EXPECT_TRUE(CellHasCover(M, 1, 2, 0));
  EXPECT_FALSE(CellHasCover(M, 2, 2, 0));
  EXPECT_FALSE(CellHasCover(M, 0, 0, 0));

  struct TBest {
    int32_t X, Y, Facing, Value, Dir;
  };
  for (const TBest C : {TBest{1, 2, 0, 2, 4}, {1, 2, 4, 2, 4}, {1, 2, 5, 2, 4}, {2, 1, 6, 1, 6}, {2, 1, 0, 2, 2},
                        {2, 2, 0, 0, -1}}) {
    const auto U = UnitAt(C.X, C.Y, C.Facing);
    int32_t Dir = 99;
    EXPECT_EQ(BestCoverDirection(M, *U, Dir), C.Value) << C.X << "," << C.Y << " facing " << C.Facing;
    EXPECT_EQ(Dir, C.Dir);
  }

  // Behind the fence at (3, 1), against attackers to the north and elsewhere.
  const auto U = UnitAt(3, 2, 4);
  EXPECT_EQ(CoverAgainst(M, *U, 3, 0), 0);  // not in cover
  U->TakeCover(4);
  struct TAttacker {
    int32_t X, Y, Standing, Kneeling;
  };
  for (const TAttacker A : {TAttacker{3, 0, 1, 2}, {4, 0, 1, 2}, {5, 1, 0, 0}, {3, 4, 0, 0}, {3, 2, 0, 0}}) {
    U->SetStance(0);
    EXPECT_EQ(CoverAgainst(M, *U, A.X, A.Y), A.Standing) << A.X << "," << A.Y;
    U->SetStance(1);
    EXPECT_EQ(CoverAgainst(M, *U, A.X, A.Y), A.Kneeling) << A.X << "," << A.Y;
  }

  EXPECT_EQ(DirectionBetween(0, 0, 3, -2), 5);
  EXPECT_EQ(DirectionBetween(4, 4, 4, 4), 0);
  EXPECT_EQ(DirectionBetween(4, 4, 1, 4), 2);
  EXPECT_EQ(CellDistance(0, 0, 3, 4), 5.0f);
  EXPECT_EQ(DirectionVector(-1).X, 1.0f);

  // The visible share of a body: all of it in the open, nothing through the wall.
  const auto Far = UnitAt(1, 0, 0), Near = UnitAt(1, 2, 4), Side = UnitAt(4, 2, 4);
  EXPECT_EQ(UnitVisibleFraction(M, *Near, *Far), 0.0f);
  EXPECT_EQ(UnitVisibleFraction(M, *Side, *Near), 1.0f);
  EXPECT_GT(CellVisibleFraction(M, *Near, 0, 2, 0, *Far), 0.0f);
}

}  // namespace
}  // namespace quillan
