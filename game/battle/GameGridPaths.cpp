// The movement range: Dijkstra's search from one cell over walking, stairs, vaulting, climbing
// and dropping within a budget, and the paths built from its result.
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "game/battle/GameGrid.h"
#include "game/battle/GameGridInternal.h"

namespace quillan {

// Takes its sizes from Cells, so it must run after Cells has been replaced. In both arrays −1
// marks the unset state: a cell not reached, and a cell without a parent.
void TGridMap::ClearMoveCosts() {
  MoveCost.assign(Cells.size(), -1);
  MoveParent.assign(Cells.size(), -1);
  MoveValid = false;
}

void TMoveGraph::Prepare(const TGridMap& M, std::vector<uint16_t>& FlagStore, std::vector<float>& StandStore) {
  Width = M.Width;
  Height = M.Height;
  Floors = M.Floors;
  Plane = Width * Height;
  const size_t N = M.Cells.size();
  FlagStore.resize(N);
  StandStore.resize(N);
  Flags = FlagStore.data();
  Stand = StandStore.data();
  // The side arrays count only when they have one entry per cell. Otherwise every obstacle height
  // is taken as 0, and so is every stand height.
  const bool Heights = M.ObstacleHeights.size() == N;
  const bool Standable = Heights && M.ObstacleStandable.size() == N;
  size_t I = 0;
  for (int32_t F = 0; F < Floors; ++F)
    for (int32_t Y = 0; Y < Height; ++Y)
      for (int32_t X = 0; X < Width; ++X, ++I) {
        const TTerrainKind K = M.Cells[I].Kind;
        const float Obstacle = Heights ? M.ObstacleHeights[I] : 0;
        const float Top = Standable && M.ObstacleStandable[I] ? Obstacle : 0;
        uint16_t C = 0;
        if (TGridMap::WalkableCell(K, Obstacle)) C |= mcWalkable;
        // The callback comes last, so it is asked only for cells one could stand on. An occupied
        // cell loses mcFree but keeps mcWalkable, so a diagonal step may still pass beside it.
        if (TGridMap::StandableCell(K, Obstacle, Top) && !(M.OnIsOccupied && M.OnIsOccupied(X, Y, F))) C |= mcFree;
        if (TGridMap::VaultableCell(K, Obstacle, M.WindowVault)) C |= mcVaultable;
        if (TerrainFlags[K] & tfClimbAbove) C |= mcClimbKind;
        if (K == tkStairs) C |= mcStairs;
        if (K == tkVoid) C |= mcVoid;
        if (K == tkWindow) C |= mcWindow;
        if (K == tkFence || (HeightAtLeast(Obstacle, 0.5f) && HeightAtMost(Obstacle, 1.5f))) C |= mcLowStep;
        if (K == tkRough) C |= mcRough;
        FlagStore[I] = C;
        StandStore[I] = Top;
      }

  const int64_t Straight = M.CostStraight;
  Cost[mtStraight] = M.CostStraight;
  Cost[mtDiagonal] = M.CostDiagonal;
  Cost[mtStraightRough] = ClampCost(Straight * M.RoughFactor);
  Cost[mtDiagonalRough] = ClampCost(int64_t(M.CostDiagonal) * M.RoughFactor);
  Cost[mtFloorChange] = M.CostFloorChange;
  // With a straight cost of 10 and a climb bonus of 15 a climb costs 60 − 15 = 45; a bonus of 60
  // or more leaves 1.
  Cost[mtClimb] = SpecialMoveCost(6 * Straight, M.ClimbBonus);
  Cost[mtHopUp] = SpecialMoveCost(3 * Straight, M.JumpBonus);
  Cost[mtDrop] = SpecialMoveCost(2 * Straight, M.JumpBonus);
  Cost[mtVault] = SpecialMoveCost(4 * Straight, M.JumpBonus);
  Cost[mtVaultWindow] = ClampCost(Cost[mtVault] + Straight);  // an unbroken window: one straight step more
  Cost[mtLeapUp] = SpecialMoveCost(4 * Straight, M.ClimbBonus);
}

// An origin outside the map leaves every cell unreached and MoveValid false. MoveOrigin and
// MoveCostFactor are kept for SmoothPath and StraightSegmentCost, which must count from the same
// start and by the same factor.
void TGridMap::ComputeMoveCosts(int32_t X, int32_t Y, int32_t Floor, int32_t MaxCost, float Factor) {
  ClearMoveCosts();
  MoveOrigin = MakeGridPoint(X, Y, Floor);
  MoveCostFactor = Factor;
  if (!InBounds(X, Y, Floor)) return;

  TMoveGraph G;
  // G only points into these two member buffers, so they must not be resized until the search has
  // ended.
  G.Prepare(*this, FMoveFlags, FMoveStand);
  int64_t Scaled[MoveTypeCount];
  // Scaling once per move type is enough, as ForEachMove reports no more than the type. With a
  // factor of 1.5 a cost of 10 becomes 15, and 15 becomes 22.5, rounded up to 23.
  for (int32_t T = 0; T < MoveTypeCount; ++T) Scaled[T] = ScaledCostValue(ScaledMoveCost(G.Cost[T], Factor));

  // Cells are settled in the order of rising (cost, index): the heap holds one live entry for
  // every unsettled cell of a cost not below 0, and stale entries, skipped, for costs since
  // lowered. A negative cost (a negative factor) is never settled.
  FSettled.assign(Cells.size(), 0);
  FHeap.clear();
  // The cost fills the high half and the index the low half, so comparing two keys as plain
  // numbers orders them by cost, then index. This holds only for costs not below 0.
  const auto Key = [](int32_t Cost, int32_t Index) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(Cost)) << 32) | static_cast<uint32_t>(Index);
  };
  // The standard heap functions keep the largest element on top; this comparison turns that round.
  // Push and pop must both use it.
  const std::greater<uint64_t> Later;
  const int32_t Origin = CellIndex(X, Y, Floor);
  MoveCost[Origin] = 0;
  FHeap.push_back(Key(0, Origin));

  int32_t* const Costs = MoveCost.data();
  int32_t* const Parents = MoveParent.data();
  uint8_t* const Settled = FSettled.data();
  int32_t Current = 0, Cost = 0;
  // Reads Current and Cost by reference, so the loop has to set both before it calls ForEachMove.
  // At equal cost the earlier parent stays, which makes the order of moves decide between equally
  // cheap paths.
  const auto Relax = [&](int32_t N, TMoveType T) {
    int32_t NewCost;
    if (!ReachedCost(Cost, Scaled[T], MaxCost, NewCost)) return;
    int32_t& Old = Costs[N];
    if (Old != -1 && Old <= NewCost) return;
    Old = NewCost;
    Parents[N] = Current;
    if (NewCost >= 0 && !Settled[N]) {
      FHeap.push_back(Key(NewCost, N));
      std::push_heap(FHeap.begin(), FHeap.end(), Later);
    }
  };

  while (!FHeap.empty()) {
    std::pop_heap(FHeap.begin(), FHeap.end(), Later);
    const uint64_t Top = FHeap.back();
    FHeap.pop_back();
    Current = static_cast<int32_t>(Top & 0xFFFFFFFFu);
    Cost = static_cast<int32_t>(Top >> 32);
    // A cell pushed at cost 30 and later at 20 is settled by the entry of 20; the one of 30 is
    // dropped here when it surfaces.
    if (Settled[Current] || Costs[Current] != Cost) continue;
    Settled[Current] = 1;
    ForEachMove(G, Current, Relax);
  }
  MoveValid = true;
}

// A cell of cost below 1 has no path to build; that includes the origin, whose cost is 0.
bool TGridMap::BuildPathTo(int32_t X, int32_t Y, int32_t Floor, TGridPointList& Path) const {
  Path.Clear();
  if (MoveCostAt(X, Y, Floor) < 1) return false;
  // Parents lead back to the origin; the count bounds the walk should a cycle have formed (only
  // a negative factor makes one).
  int32_t Index = CellIndex(X, Y, Floor);
  // The walk ends at the first cell of cost 0, so the origin itself does not enter the path.
  for (size_t Steps = 0; Index >= 0 && static_cast<size_t>(Index) < MoveCost.size() && MoveCost[Index] > 0;
       ++Steps) {
    if (Steps == MoveCost.size()) {
      Path.Clear();
      return false;
    }
    Path.Add(CellPoint(Index));
    Index = MoveParent[Index];
  }
  Path.Reverse();
  SmoothPath(Path);
  return true;
}

// Walks a Bresenham line and adds up its scaled steps, or returns −1 at the first step that is
// blocked. Segment gets the cells after the start, up to and including the end; after a −1 it may
// hold part of the line.
int32_t TGridMap::StraightSegmentCost(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, int32_t Floor,
                                      TGridPointList& Segment) const {
  Segment.Clear();
  // DY is kept negative so that one error term serves both axes. From (0,0) to (3,1) Err starts at
  // 3 − 1 = 2, and the line runs through (1,0), (2,1) and (3,1).
  const int64_t DX = std::llabs(int64_t(X1) - X0), DY = -std::llabs(int64_t(Y1) - Y0);
  const int32_t SX = X1 > X0 ? 1 : -1, SY = Y1 > Y0 ? 1 : -1;
  int64_t Err = DX + DY, Total = 0;
  int32_t CX = X0, CY = Y0;
  while (CX != X1 || CY != Y1) {
    const int64_t E2 = 2 * Err;
    int32_t NX = CX, NY = CY;
    if (E2 >= DY) {
      Err += DY;
      NX += SX;
    }
    if (E2 <= DX) {
      Err += DX;
      NY += SY;
    }
    if (!IsFree(NX, NY, Floor)) return -1;
    // This height limit and the corner rule below match those of level steps in ForEachMove, so a
    // segment never contains a climb, hop or drop.
    if (HeightAbove(std::fabs(StandHeight(NX, NY, Floor) - StandHeight(CX, CY, Floor)), 0.35f)) return -1;
    if (NX != CX && NY != CY && !(IsWalkable(NX, CY, Floor) && IsWalkable(CX, NY, Floor))) return -1;
    // The clamp comes before the cast, which keeps a very large scaled cost within the range of
    // the whole number.
    Total += static_cast<int64_t>(
        std::clamp(ScaledMoveCost(StepCost(CX, CY, Floor, NX, NY, Floor), MoveCostFactor), -2147483648.0, 2147483647.0));
    Segment.Add(MakeGridPoint(NX, NY, Floor));
    CX = NX;
    CY = NY;
  }
  return ClampCost(Total);
}

// Shortens greedily: from each kept point it jumps to the farthest later point on the same floor
// that a straight segment reaches at no higher cost.
void TGridMap::SmoothPath(TGridPointList& Path) const {
  if (Path.Count() < 2) return;
  TGridPointList P, R, S;
  P.Reserve(Path.Count() + 1);
  // The path leaves out the origin, yet the first segment has to start there. It is not copied to
  // the result, which receives only cells after a start.
  P.Add(MoveOrigin);
  P.AddRange(Path);
  const int64_t N = P.Count();
  int64_t I = 0;
  while (I < N - 1) {
    bool Joined = false;
    for (int64_t J = N - 1; J >= I + 2; --J) {
      const TGridPoint& A = P[I];
      const TGridPoint& B = P[J];
      if (A.Floor != B.Floor) continue;
      const int32_t Cost = StraightSegmentCost(A.X, A.Y, B.X, B.Y, A.Floor, S);
      // Compares the segment with what the search paid between the two points. With costs of 20 at
      // A and 50 at B, a segment of up to 30 is taken.
      if (Cost >= 0 && static_cast<int64_t>(Cost) <=
                           static_cast<int64_t>(MoveCostAt(B.X, B.Y, B.Floor)) - MoveCostAt(A.X, A.Y, A.Floor)) {
        R.AddRange(S);
        I = J;
        Joined = true;
        break;
      }
    }
    if (!Joined) {
      // Nothing could be joined, so the original move stays, which may be a climb, a vault or
      // stairs.
      R.Add(P[I + 1]);
      ++I;
    }
  }
  Path = std::move(R);
}

}  // namespace quillan
