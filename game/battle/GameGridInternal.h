// The moves of the movement-range search, shared by the search and its tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "game/battle/GameGrid.h"

namespace quillan {

// A cost in 32 bits: computed wide, kept in range.
inline int32_t ClampCost(int64_t C) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(C, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The cost of a special move: the base less a skill bonus, at least 1.
inline int32_t SpecialMoveCost(int64_t Base, int32_t Bonus) { return ClampCost(std::max<int64_t>(1, Base - Bonus)); }

// What a move of integer cost C adds to the path's cost when every move is scaled by Factor:
// ceil(C × Factor − 0.000001), the product formed in single precision, the rest in double.
inline double ScaledMoveCost(int32_t C, float Factor) {
  const float Product = static_cast<float>(C) * Factor;
  return std::ceil(static_cast<double>(Product) - 0.000001);
}

// The cost of a cell reached from one of cost Cost by a move of integer cost Move: false when it
// would exceed MaxCost (or is not a number).
inline bool ReachedCost(int32_t Cost, int32_t Move, float Factor, int32_t MaxCost, int32_t& NewCost) {
  const double New = static_cast<double>(Cost) + ScaledMoveCost(Move, Factor);
  if (!(New <= MaxCost)) return false;
  NewCost = ClampCost(static_cast<int64_t>(std::max(New, -2147483648.0)));
  return true;
}

// Calls Visit(Index, Cost) for every move out of the cell (X, Y, F), Index being the target
// cell's and Cost the move's integer cost before scaling, in the search's order: the eight
// neighbours (rows outer, columns inner), the stairs up and down, then east, west, south and
// north the vault, the climb onto the cell beside, the leap up over a low step and the drop to
// the floor below.
template <class TVisit>
void ForEachMove(const TGridMap& M, int32_t X, int32_t Y, int32_t F, TVisit&& Visit) {
  const float Here = M.StandHeight(X, Y, F);
  const int64_t Straight = M.CostStraight;
  for (int32_t DY = -1; DY <= 1; ++DY) {
    for (int32_t DX = -1; DX <= 1; ++DX) {
      if (DX == 0 && DY == 0) continue;
      const int32_t NX = X + DX, NY = Y + DY;
      if (!M.IsFree(NX, NY, F)) continue;
      const int32_t N = M.CellIndex(NX, NY, F);
      const float Delta = M.StandHeight(NX, NY, F) - Here;
      const bool Diagonal = DX != 0 && DY != 0;
      if (std::fabs(Delta) <= 0.35) {
        // No cutting of corners.
        if (Diagonal && !(M.IsWalkable(X + DX, Y, F) && M.IsWalkable(X, Y + DY, F))) continue;
        Visit(N, M.StepCost(X, Y, F, NX, NY, F));
      } else if (!Diagonal) {
        if (Delta > 2.05) continue;
        if (Delta > 1.2)
          Visit(N, SpecialMoveCost(6 * Straight, M.ClimbBonus));  // climb
        else if (Delta > 0)
          Visit(N, SpecialMoveCost(3 * Straight, M.JumpBonus));  // hop up
        else if (Delta >= -2.05)
          Visit(N, SpecialMoveCost(2 * Straight, M.JumpBonus));  // drop
      }
    }
  }

  if (M.KindAt(X, Y, F) == tkStairs && M.IsFree(X, Y, F + 1))
    Visit(M.CellIndex(X, Y, F + 1), M.StepCost(X, Y, F, X, Y, F + 1));
  if (M.KindAt(X, Y, F - 1) == tkStairs && M.IsFree(X, Y, F - 1))
    Visit(M.CellIndex(X, Y, F - 1), M.StepCost(X, Y, F, X, Y, F - 1));

  static constexpr int32_t Dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  const bool Above = F + 1 < M.Floors;
  for (const auto& D : Dirs) {
    const int32_t NX = X + D[0], NY = Y + D[1];
    if (!M.InBounds(NX, NY, F)) continue;
    const int32_t FX = X + 2 * D[0], FY = Y + 2 * D[1];
    // Vault over the cell beside; an unbroken window costs one straight step more.
    if (M.IsVaultable(NX, NY, F) && M.IsFree(FX, FY, F) && std::fabs(M.StandHeight(FX, FY, F) - Here) <= 0.35) {
      const int64_t Window = M.KindAt(NX, NY, F) == tkWindow ? Straight : 0;
      Visit(M.CellIndex(FX, FY, F), ClampCost(SpecialMoveCost(4 * Straight, M.JumpBonus) + Window));
    }
    // Climb onto the top of the cell beside.
    if (Above && M.HasFloorAbove(NX, NY, F))
      Visit(M.CellIndex(NX, NY, F + 1), SpecialMoveCost(6 * Straight, M.ClimbBonus));
    // Leap up over a low step onto the top of the cell beyond.
    if (Above && M.InBounds(FX, FY, F) && M.HasFloorAbove(FX, FY, F)) {
      const float Step = M.ObstacleHeight(NX, NY, F);
      if (M.KindAt(NX, NY, F) == tkFence || (Step >= 0.5 && Step <= 1.5))
        Visit(M.CellIndex(FX, FY, F + 1), SpecialMoveCost(4 * Straight, M.ClimbBonus));
    }
    // Drop through the void beside to the floor below.
    if (F >= 1 && M.KindAt(NX, NY, F) == tkVoid && M.IsFree(NX, NY, F - 1))
      Visit(M.CellIndex(NX, NY, F - 1), SpecialMoveCost(2 * Straight, M.JumpBonus));
  }
}

}  // namespace quillan
