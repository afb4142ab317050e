#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "game/battle/BattleTestUtils.h"
#include "game/battle/GameGrid.h"
#include "game/battle/GameMapGen.h"

namespace quillan {
namespace {

using test::MapOf;

constexpr int32_t NoBudget = std::numeric_limits<int32_t>::max();

std::vector<TGridPoint> PointsOf(const TGridPointList& L) { return std::vector<TGridPoint>(L.begin(), L.end()); }

TEST(GameGridPaths, BudgetsOnOpenFloor) {
  TGridMap M = MapOf({".......", ".......", ".......", ".......", ".......", ".......", "......."});
  M.ComputeMoveCosts(3, 3, 0, 5, 1.0f);
  ASSERT_TRUE(M.MoveValid);
  EXPECT_EQ(M.MoveCostAt(3, 3, 0), 0);
  EXPECT_EQ(M.MoveCostAt(4, 3, 0), 2);
  EXPECT_EQ(M.MoveCostAt(4, 4, 0), 3);
  EXPECT_EQ(M.MoveCostAt(5, 3, 0), 4);
  EXPECT_EQ(M.MoveCostAt(3, 1, 0), 4);
  EXPECT_EQ(M.MoveCostAt(5, 4, 0), 5);  // a step and a diagonal
  EXPECT_EQ(M.MoveCostAt(5, 5, 0), -1);  // two diagonals cost 6
  EXPECT_EQ(M.MoveCostAt(6, 3, 0), -1);
  EXPECT_EQ(M.MoveParent[M.CellIndex(3, 3, 0)], -1);
  EXPECT_EQ(M.MoveParent[M.CellIndex(5, 3, 0)], M.CellIndex(4, 3, 0));

  // With the battle's costs every cell within 5 steps is reached, none beyond.
  std::vector<std::string> Rows(13, std::string(13, '.'));
  TGridMap B;
  tavrel::TTavrelStringList Lines;
  for (const std::string& R : Rows) Lines.Add(R);
  B.LoadFromLines(Lines);
  test::UseBattleCosts(B);
  B.ComputeMoveCosts(6, 6, 0, 5, 1.0f);
  for (int32_t Y = 0; Y < 13; ++Y)
    for (int32_t X = 0; X < 13; ++X) {
      const int32_t Steps = std::max(std::abs(X - 6), std::abs(Y - 6));
      EXPECT_EQ(B.MoveCostAt(X, Y, 0), Steps <= 5 ? Steps : -1) << X << "," << Y;
    }

  // Budget 0: the origin alone, and no path to it.
  M.ComputeMoveCosts(3, 3, 0, 0, 1.0f);
  EXPECT_EQ(std::count(M.MoveCost.begin(), M.MoveCost.end(), -1), M.CellCount() - 1);
  TGridPointList Path;
  Path.Add(MakeGridPoint(1, 1, 0));
  EXPECT_FALSE(M.BuildPathTo(3, 3, 0, Path));
  EXPECT_TRUE(Path.Empty());
  EXPECT_FALSE(M.BuildPathTo(4, 3, 0, Path));

  // An origin outside the map: nothing valid.
  M.ComputeMoveCosts(-1, 3, 0, NoBudget, 1.0f);
  EXPECT_FALSE(M.MoveValid);
  EXPECT_TRUE(GridPointsEqual(M.MoveOrigin, MakeGridPoint(-1, 3, 0)));
  EXPECT_EQ(M.MoveCostAt(3, 3, 0), -1);
  EXPECT_EQ(std::count(M.MoveCost.begin(), M.MoveCost.end(), -1), M.CellCount());
  M.ComputeMoveCosts(0, 0, 1, NoBudget, 1.0f);
  EXPECT_FALSE(M.MoveValid);
}

TEST(GameGridPaths, ScaledCosts) {
  TGridMap M = MapOf({"^..", "...", "[patro 1]", "..."});
  M.ComputeMoveCosts(0, 0, 0, NoBudget, 1.5f);
  EXPECT_EQ(M.MoveCostAt(1, 0, 0), 3);
  EXPECT_EQ(M.MoveCostAt(1, 1, 0), 5);  // 4.5 rounded up
  EXPECT_EQ(M.MoveCostAt(0, 0, 1), 6);
  EXPECT_EQ(M.MoveCostFactor, 1.5f);
  // The product is taken in single precision: 3 × 16.333334f is 49.000002 in double, 49 in float.
  M.ComputeMoveCosts(0, 0, 0, NoBudget, 49.0f / 3.0f);
  EXPECT_EQ(M.MoveCostAt(1, 1, 0), 49);
  EXPECT_EQ(M.MoveCostAt(1, 0, 0), 33);
  // An exact product loses nothing to the tolerance.
  M.ComputeMoveCosts(0, 0, 0, NoBudget, 0.5f);
  EXPECT_EQ(M.MoveCostAt(1, 0, 0), 1);
  EXPECT_EQ(M.MoveCostAt(1, 1, 0), 2);  // 1.5 rounded up
}

// Every kind of move alone, with the map's costs and with the battle's.
TEST(GameGridPaths, MoveCostsByKind) {
  struct TObstacle {
    int32_t X, Y, F;
    float Height;
    bool Standable;
  };
  struct TCase {
    const char* Name;
    std::vector<std::string> Rows;
    std::vector<TObstacle> Obstacles;
    TGridPoint From, To;
    int32_t MapCost, BattleCost;
    int32_t Jump = 0, Climb = 0;
    bool WindowVault = true;
  };
  const TCase Cases[] = {
      {"stairs up", {"^.", "[patro 1]", ".."}, {}, {0, 0, 0}, {0, 0, 1}, 4, 2},
      {"stairs down", {"^.", "[patro 1]", ".."}, {}, {0, 0, 1}, {0, 0, 0}, 4, 2},
      {"rough ground", {".~"}, {}, {0, 0, 0}, {1, 0, 0}, 4, 2},
      {"hop up 1.0", {".."}, {{1, 0, 0, 1.0f, true}}, {0, 0, 0}, {1, 0, 0}, 6, 3},
      {"hop up with acrobatics", {".."}, {{1, 0, 0, 1.0f, true}}, {0, 0, 0}, {1, 0, 0}, 4, 1, 2},
      {"drop from a crate", {".."}, {{1, 0, 0, 1.0f, true}}, {1, 0, 0}, {0, 0, 0}, 4, 2},
      {"climb 1.5", {".."}, {{1, 0, 0, 1.5f, true}}, {0, 0, 0}, {1, 0, 0}, 12, 6},
      {"climb with climbing", {".."}, {{1, 0, 0, 1.5f, true}}, {0, 0, 0}, {1, 0, 0}, 9, 3, 0, 3},
      {"rise of 2.1", {".."}, {{1, 0, 0, 2.1f, true}}, {0, 0, 0}, {1, 0, 0}, -1, -1},
      {"small rise diagonal", {"..", ".."}, {{1, 1, 0, 0.3f, true}}, {0, 0, 0}, {1, 1, 0}, 3, 1},
      {"vault a fence", {".=."}, {}, {0, 0, 0}, {2, 0, 0}, 8, 4},
      {"vault low furniture", {"..."}, {{1, 0, 0, 1.0f, false}}, {0, 0, 0}, {2, 0, 0}, 8, 4},
      {"vault a window", {".%."}, {}, {0, 0, 0}, {2, 0, 0}, 10, 5},
      {"vault a broken window", {".!."}, {}, {0, 0, 0}, {2, 0, 0}, 8, 4},
      {"no vaulting windows", {".%."}, {}, {0, 0, 0}, {2, 0, 0}, -1, -1, 0, 0, false},
      {"climb onto a wall", {".#", "[patro 1]", "_."}, {}, {0, 0, 0}, {1, 0, 1}, 12, 6},
      {"climb onto a slit", {".:", "[patro 1]", "_."}, {}, {0, 0, 0}, {1, 0, 1}, 12, 6},
      {"no climbing a door", {".+", "[patro 1]", "_."}, {}, {0, 0, 0}, {1, 0, 1}, -1, -1},
      {"leap over a fence", {".=#", "[patro 1]", "__."}, {}, {0, 0, 0}, {2, 0, 1}, 8, 4},
      {"leap with climbing", {".=#", "[patro 1]", "__."}, {}, {0, 0, 0}, {2, 0, 1}, 5, 1, 0, 3},
      {"leap over a bench", {"..#", "[patro 1]", "__."}, {{1, 0, 0, 0.5f, false}}, {0, 0, 0}, {2, 0, 1}, 8, 4},
      {"drop through the void", {"..", "[patro 1]", "._"}, {}, {0, 0, 1}, {1, 0, 0}, 4, 2},
      {"drop with acrobatics", {"..", "[patro 1]", "._"}, {}, {0, 0, 1}, {1, 0, 0}, 3, 1, 1},
      {"no stairs into a wall", {"^", "[patro 1]", "#"}, {}, {0, 0, 0}, {0, 0, 1}, -1, -1},
      {"no stairs into the void", {"^", "[patro 1]", "_"}, {}, {0, 0, 0}, {0, 0, 1}, -1, -1},
  };
  for (const TCase& C : Cases) {
    for (const bool Battle : {false, true}) {
      SCOPED_TRACE(std::string(C.Name) + (Battle ? ", battle costs" : ", map costs"));
      tavrel::TTavrelStringList Lines;
      for (const std::string& R : C.Rows) Lines.Add(R);
      TGridMap M;
      M.LoadFromLines(Lines);
      for (const TObstacle& O : C.Obstacles) M.SetObstacle(O.X, O.Y, O.F, O.Height, O.Standable);
      if (Battle) test::UseBattleCosts(M);
      M.JumpBonus = C.Jump;
      M.ClimbBonus = C.Climb;
      M.WindowVault = C.WindowVault;
      M.ComputeMoveCosts(C.From.X, C.From.Y, C.From.Floor, NoBudget, 1.0f);
      EXPECT_EQ(M.MoveCostAt(C.To.X, C.To.Y, C.To.Floor), Battle ? C.BattleCost : C.MapCost);
    }
  }
}

// Stand heights at, just below and just above the figures of the moves: a step up to 0.35 of
// difference, a hop up to 1.2, a climb up to 2.05, a drop down to 2.05, a vault over furniture up
// to 1.1 landing within 0.35, a leap up over furniture of 0.5 to 1.5; with a move kind each.
// Differences of two stand heights count as their figures too (1.5 − 0.3 is a rise of 1.2).
TEST(GameGridPaths, HeightBoundsAtTheirFigures) {
  struct TObstacle {
    int32_t X;
    float Height;
    bool Standable;
  };
  struct TCase {
    const char* Name;
    std::vector<std::string> Rows;
    std::vector<TObstacle> Obstacles;  // on floor 0, row 0
    TGridPoint To;                     // from (0, 0, 0)
    int32_t Cost, Kind;
  };
  const auto Rise = [](const char* Name, float From, float To, int32_t Cost, int32_t Kind) {
    std::vector<TObstacle> O;
    if (From > 0) O.push_back({0, From, true});
    if (To > 0) O.push_back({1, To, true});
    return TCase{Name, {".."}, O, {1, 0, 0}, Cost, Kind};
  };
  const auto Vault = [](const char* Name, float Over, float Landing, int32_t Cost) {
    std::vector<TObstacle> O{{1, Over, false}};
    if (Landing > 0) O.push_back({2, Landing, true});
    return TCase{Name, {"..."}, O, {2, 0, 0}, Cost, 2};
  };
  const auto Leap = [](const char* Name, float Over, int32_t Cost) {
    return TCase{Name, {"..#", "[patro 1]", "__."}, {{1, Over, false}}, {2, 0, 1}, Cost, 4};
  };
  const TCase Cases[] = {
      Rise("rise 0.34", 0, 0.34f, 2, 0),
      Rise("rise 0.35", 0, 0.35f, 2, 0),
      Rise("rise 0.36", 0, 0.36f, 6, 6),
      Rise("rise 0.65 to 1.0", 0.65f, 1.0f, 2, 0),
      Rise("rise 1.19", 0, 1.19f, 6, 6),
      Rise("rise 1.2", 0, 1.2f, 6, 6),
      Rise("rise 0.3 to 1.5", 0.3f, 1.5f, 6, 6),
      Rise("rise 1.21", 0, 1.21f, 12, 3),
      Rise("rise 2.04", 0, 2.04f, 12, 3),
      Rise("rise 2.05", 0, 2.05f, 12, 3),
      Rise("rise 0.3 to 2.35", 0.3f, 2.35f, 12, 3),
      Rise("rise 2.06", 0, 2.06f, -1, 3),
      Rise("fall 0.35", 0.35f, 0, 2, 0),
      Rise("fall 0.36", 0.36f, 0, 4, 5),
      Rise("fall 2.05", 2.05f, 0, 4, 5),
      Rise("fall 2.06", 2.06f, 0, -1, 5),
      Vault("vault over 1.09", 1.09f, 0, 8),
      Vault("vault over 1.1", 1.1f, 0, 8),
      Vault("vault over 1.11", 1.11f, 0, -1),
      Vault("vault landing 0.35 higher", 1.0f, 0.35f, 8),
      Vault("vault landing 0.36 higher", 1.0f, 0.36f, -1),
      Leap("leap over 0.49", 0.49f, -1),
      Leap("leap over 0.5", 0.5f, 8),
      Leap("leap over 1.5", 1.5f, 8),
      Leap("leap over 1.51", 1.51f, -1),
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    tavrel::TTavrelStringList Lines;
    for (const std::string& R : C.Rows) Lines.Add(R);
    TGridMap M;
    M.LoadFromLines(Lines);
    for (const TObstacle& O : C.Obstacles) M.SetObstacle(O.X, 0, 0, O.Height, O.Standable);
    M.ComputeMoveCosts(0, 0, 0, NoBudget, 1.0f);
    EXPECT_EQ(M.MoveCostAt(C.To.X, C.To.Y, C.To.Floor), C.Cost);
    EXPECT_EQ(M.StepKind(0, 0, 0, C.To.X, C.To.Y, C.To.Floor), C.Kind);
  }

  // A straight stretch of a path takes the same step bound.
  for (const float H : {0.34f, 0.35f, 0.36f}) {
    SCOPED_TRACE(H);
    TGridMap M = MapOf({"..."});
    M.SetObstacle(1, 0, 0, H, true);
    TGridPointList Segment;
    EXPECT_EQ(M.StraightSegmentCost(0, 0, 2, 0, 0, Segment), H <= 0.35f ? 4 : -1);
  }
}

TEST(GameGridPaths, CornersAndOccupiedCells) {
  // A wall or furniture on either orthogonal cell forbids the diagonal.
  for (const bool Furniture : {false, true}) {
    SCOPED_TRACE(Furniture ? "furniture" : "wall");
    TGridMap M = MapOf({Furniture ? "..." : ".#.", "...", "..."});
    if (Furniture) M.SetObstacle(1, 0, 0, 0.8f, false);
    M.ComputeMoveCosts(0, 0, 0, NoBudget, 1.0f);
    EXPECT_EQ(M.MoveCostAt(1, 1, 0), 4);
    EXPECT_EQ(M.MoveParent[M.CellIndex(1, 1, 0)], M.CellIndex(0, 1, 0));
    M.ComputeMoveCosts(1, 1, 0, NoBudget, 1.0f);
    EXPECT_EQ(M.MoveCostAt(0, 0, 0), 4);
    EXPECT_EQ(M.MoveCostAt(0, 2, 0), 3);
  }

  // Occupied cells are not entered; stairs lead only into a free cell.
  TGridMap S = MapOf({"^..", "[patro 1]", "..."});
  std::set<int32_t> Taken;
  S.OnIsOccupied = TIsOccupiedEvent::FromCallable(&Taken, [&](int32_t X, int32_t Y, int32_t F) {
    return Taken.count(S.CellIndex(X, Y, F)) != 0;
  });
  S.ComputeMoveCosts(0, 0, 0, NoBudget, 1.0f);
  EXPECT_EQ(S.MoveCostAt(0, 0, 1), 4);
  EXPECT_EQ(S.MoveCostAt(2, 0, 1), 8);
  Taken.insert(S.CellIndex(0, 0, 1));
  Taken.insert(S.CellIndex(1, 0, 0));
  S.ComputeMoveCosts(0, 0, 0, NoBudget, 1.0f);
  EXPECT_EQ(S.MoveCostAt(0, 0, 1), -1);
  EXPECT_EQ(S.MoveCostAt(2, 0, 1), -1);
  EXPECT_EQ(S.MoveCostAt(2, 0, 0), -1);  // the only way on was taken
}

TEST(GameGridPaths, PathsAndSmoothing) {
  // Around an obstacle: the detour stays, since the straight line is blocked.
  TGridMap M = MapOf({".....", ".###.", "....."});
  M.ComputeMoveCosts(0, 1, 0, NoBudget, 1.0f);
  TGridPointList Path;
  ASSERT_TRUE(M.BuildPathTo(4, 1, 0, Path));
  const std::vector<TGridPoint> Detour = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {4, 1, 0}};
  EXPECT_EQ(PointsOf(Path), Detour);
  EXPECT_EQ(M.MoveCostAt(4, 1, 0), 12);

  // An L whose straight line costs no more becomes the line; one whose line is dearer (rough
  // ground on it) stays.
  TGridMap L = MapOf({"....", "...."});
  L.ComputeMoveCosts(0, 0, 0, NoBudget, 1.0f);
  TGridPointList Bent;
  Bent.AddRange({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}});
  L.SmoothPath(Bent);
  EXPECT_EQ(PointsOf(Bent), (std::vector<TGridPoint>{{1, 0, 0}, {2, 1, 0}, {3, 1, 0}}));
  L.SetTerrain(2, 1, 0, tkRough);
  L.ComputeMoveCosts(0, 0, 0, NoBudget, 1.0f);
  TGridPointList Kept;
  Kept.AddRange({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}});
  L.SmoothPath(Kept);
  EXPECT_EQ(PointsOf(Kept), (std::vector<TGridPoint>{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}}));

  TGridPointList Segment;
  EXPECT_EQ(L.StraightSegmentCost(0, 0, 3, 0, 0, Segment), 6);
  EXPECT_EQ(PointsOf(Segment), (std::vector<TGridPoint>{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
  EXPECT_EQ(L.StraightSegmentCost(0, 0, 3, 1, 0, Segment), 10);  // through the rough cell
  EXPECT_EQ(L.StraightSegmentCost(1, 1, 1, 1, 0, Segment), 0);
  EXPECT_TRUE(Segment.Empty());
  EXPECT_EQ(L.StraightSegmentCost(0, 0, 5, 0, 0, Segment), -1);  // leaves the map

  // A long path across a generated map: from beside the origin to the target, each step to a
  // neighbour or over one cell, through reached cells.
  TMapGenParams P;
  P.Seed = 7;
  tavrel::TTavrelStringList Lines;
  GenerateMap(P, Lines);
  TGridMap G;
  G.LoadFromLines(Lines);
  int32_t OX = -1, OY = -1;
  for (int32_t I = 0; I < G.Width * G.Height && OX < 0; ++I)
    if (G.Cells[I].Team == 1) {
      OX = I % G.Width;
      OY = I / G.Width;
    }
  ASSERT_GE(OX, 0);
  G.ComputeMoveCosts(OX, OY, 0, NoBudget, 1.0f);
  const auto Farthest = std::max_element(G.MoveCost.begin(), G.MoveCost.end());
  const TGridPoint T = G.CellPoint(static_cast<int32_t>(Farthest - G.MoveCost.begin()));
  ASSERT_TRUE(G.BuildPathTo(T.X, T.Y, T.Floor, Path));
  EXPECT_TRUE(GridPointsEqual(Path.Last(), T));
  EXPECT_GT(Path.Count(), 10);
  TGridPoint Prev = G.MoveOrigin;
  for (const TGridPoint& Q : Path) {
    EXPECT_LE(std::max(std::abs(Q.X - Prev.X), std::abs(Q.Y - Prev.Y)), 2);
    EXPECT_GE(G.MoveCostAt(Q.X, Q.Y, Q.Floor), 1);
    Prev = Q;
  }
}

// The heap settles cells in the order of the plain scan: both give the same costs and parents,
// whatever the origin, budget, factor, bonuses, furniture and occupied cells.
TEST(GameGridPaths, HeapAgreesWithTheScan) {
  std::mt19937 Random(2024);
  const float Factors[] = {1.0f, 1.5f, 0.5f, 2.3f, 0.0f, 0.333f, -0.5f, 1.0f};
  const int32_t Budgets[] = {NoBudget, 0, 5, 17, 40, -1, 100};
  int32_t Reached = 0;
  for (int32_t Round = 0; Round < 200; ++Round) {
    SCOPED_TRACE(Round);
    TMapGenParams P;
    P.Seed = Round + 1;
    P.Width = 12 + static_cast<int32_t>(Random() % 14);
    P.Height = 10 + static_cast<int32_t>(Random() % 8);
    tavrel::TTavrelStringList Lines;
    GenerateMap(P, Lines);
    TGridMap M;
    M.LoadFromLines(Lines);
    for (int32_t I = 0; I < 6; ++I) {
      const TGridPoint C = M.CellPoint(static_cast<int32_t>(Random() % M.CellCount()));
      const float H = static_cast<float>(Random() % 24) * 0.1f;
      M.SetObstacle(C.X, C.Y, C.Floor, H, Random() % 2 == 0);
    }
    std::set<int32_t> Taken;
    for (int32_t I = 0; I < 5; ++I) Taken.insert(static_cast<int32_t>(Random() % M.CellCount()));
    M.OnIsOccupied = TIsOccupiedEvent::FromCallable(&Taken, [&](int32_t X, int32_t Y, int32_t F) {
      return Taken.count(M.CellIndex(X, Y, F)) != 0;
    });
    if (Random() % 2) test::UseBattleCosts(M);
    M.JumpBonus = static_cast<int32_t>(Random() % 5);
    M.ClimbBonus = static_cast<int32_t>(Random() % 8);
    M.WindowVault = Random() % 3 != 0;
    // Mostly a start on free floor, sometimes any cell or one outside.
    TGridPoint O = M.CellPoint(static_cast<int32_t>(Random() % M.CellCount()));
    for (int32_t Try = 0; Try < 50 && Random() % 4 != 0 && !M.IsFree(O.X, O.Y, O.Floor); ++Try)
      O = M.CellPoint(static_cast<int32_t>(Random() % M.CellCount()));
    if (Round % 25 == 0) O.X = -1;
    const int32_t Budget = Budgets[Random() % std::size(Budgets)];
    const float Factor = Factors[Random() % std::size(Factors)];

    // The search's view of the cells answers as the queries do.
    TMoveGraph G;
    std::vector<uint16_t> Flags;
    std::vector<float> Stand;
    G.Prepare(M, Flags, Stand);
    for (int32_t I = 0; I < M.CellCount(); ++I) {
      const TGridPoint C = M.CellPoint(I);
      ASSERT_EQ(G.Has(I, mcFree), M.IsFree(C.X, C.Y, C.Floor)) << I;
      ASSERT_EQ(G.Has(I, mcWalkable), M.IsWalkable(C.X, C.Y, C.Floor)) << I;
      ASSERT_EQ(G.Has(I, mcVaultable), M.IsVaultable(C.X, C.Y, C.Floor)) << I;
      ASSERT_EQ(G.Stand[I], M.StandHeight(C.X, C.Y, C.Floor)) << I;
      if (C.Floor + 1 < M.Floors) {
        ASSERT_EQ(G.Has(I, mcClimbKind) && G.Has(I + G.Plane, mcFree), M.HasFloorAbove(C.X, C.Y, C.Floor)) << I;
      }
    }

    M.ComputeMoveCosts(O.X, O.Y, O.Floor, Budget, Factor);
    const test::TScanResult S = test::ScanMoveCosts(M, O.X, O.Y, O.Floor, Budget, Factor);
    ASSERT_EQ(M.MoveValid, S.Valid);
    ASSERT_EQ(M.MoveCost, S.Cost);
    ASSERT_EQ(M.MoveParent, S.Parent);
    Reached += static_cast<int32_t>(std::count_if(S.Cost.begin(), S.Cost.end(), [](int32_t C) { return C > 0; }));
  }
  EXPECT_GT(Reached, 5000);  // the searches did go somewhere
}

}  // namespace
}  // namespace quillan
