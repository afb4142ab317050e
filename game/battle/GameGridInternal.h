// The moves of the movement-range search, shared by the search and its tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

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

// A move's scaled cost as a whole number: beyond ±2^40 (or not a number) it only has to stay
// beyond every budget, or below every cost.
inline int64_t ScaledCostValue(double Scaled) {
  constexpr double Limit = 1099511627776.0;  // 2^40
  if (!(Scaled <= Limit)) return static_cast<int64_t>(Limit) * 4;  // above every budget, also NaN
  return static_cast<int64_t>(std::max(Scaled, -Limit));
}

// The cost of a cell reached from one of cost Cost by a move of scaled cost Scaled
// (ScaledCostValue): false when it would exceed MaxCost.
inline bool ReachedCost(int32_t Cost, int64_t Scaled, int32_t MaxCost, int32_t& NewCost) {
  const int64_t New = Cost + Scaled;
  if (New > MaxCost) return false;
  NewCost = ClampCost(New);
  return true;
}

// The moves of the search, each of one integer cost for the whole computation.
enum TMoveType : uint8_t {
  mtStraight,       // an orthogonal step
  mtDiagonal,       // a diagonal step
  mtStraightRough,  // an orthogonal step onto rough ground
  mtDiagonalRough,  // a diagonal step onto rough ground
  mtFloorChange,    // stairs up or down
  mtClimb,          // a rise of 1.2 to 2.05, or onto the top of a wall, window or slit
  mtHopUp,          // a rise of 0.35 to 1.2
  mtDrop,           // a fall on one floor, or through the void to the floor below
  mtVault,          // over a fence, low furniture or a broken window
  mtVaultWindow,    // through an unbroken window
  mtLeapUp,         // two cells on, onto a wall top, over a low step
  MoveTypeCount
};

// What the moves need of every cell, gathered once per computation.
enum : uint16_t {
  mcFree = 1,         // IsFree
  mcWalkable = 2,     // IsWalkable
  mcVaultable = 4,    // IsVaultable
  mcClimbKind = 8,    // a kind whose top one climbs onto (HasFloorAbove when the cell above is free)
  mcStairs = 16,      // tkStairs
  mcVoid = 32,        // tkVoid
  mcWindow = 64,      // tkWindow: vaulting through costs more
  mcLowStep = 128,    // a fence or furniture of 0.5 to 1.5 to leap up over
  mcRough = 256       // tkRough: steps onto it cost more
};

// The map as the search sees it: per cell the flags above and the stand height, per move type
// the integer cost. The arrays belong to the caller.
struct TMoveGraph {
  int32_t Width = 0, Height = 0, Floors = 0, Plane = 0;
  const uint16_t* Flags = nullptr;
  const float* Stand = nullptr;
  int32_t Cost[MoveTypeCount] = {};

  // Fills Flags and Stand for M (asking OnIsOccupied once for every standable cell).
  void Prepare(const TGridMap& M, std::vector<uint16_t>& FlagStore, std::vector<float>& StandStore);
  bool Has(int32_t Index, uint16_t Flag) const { return (Flags[Index] & Flag) != 0; }
};

// Calls Visit(Index, Type) for every move out of cell Index, with the target cell's index and
// the move's type, in the search's order: the eight neighbours (rows outer, columns inner), the
// stairs up and down, then east, west, south and north the vault, the climb onto the cell beside,
// the leap up over a low step and the drop to the floor below.
template <class TVisit>
inline void ForEachMove(const TMoveGraph& G, int32_t Index, TVisit&& Visit) {
  const int32_t W = G.Width, H = G.Height;
  const int32_t F = Index / G.Plane, InPlane = Index - F * G.Plane;
  const int32_t Y = InPlane / W, X = InPlane - Y * W;
  const float Here = G.Stand[Index];
  for (int32_t DY = -1; DY <= 1; ++DY) {
    const int32_t NY = Y + DY;
    if (NY < 0 || NY >= H) continue;
    for (int32_t DX = -1; DX <= 1; ++DX) {
      const int32_t NX = X + DX;
      if ((DX == 0 && DY == 0) || NX < 0 || NX >= W) continue;
      const int32_t N = Index + DX + DY * W;
      if (!G.Has(N, mcFree)) continue;
      const float Delta = G.Stand[N] - Here;
      const bool Diagonal = DX != 0 && DY != 0;
      if (HeightAtMost(std::fabs(Delta), 0.35f)) {
        if (!Diagonal) {
          Visit(N, G.Has(N, mcRough) ? mtStraightRough : mtStraight);
        } else if (G.Has(Index + DX, mcWalkable) && G.Has(Index + DY * W, mcWalkable)) {  // no cutting of corners
          Visit(N, G.Has(N, mcRough) ? mtDiagonalRough : mtDiagonal);
        }
      } else if (!Diagonal) {
        if (HeightAbove(Delta, 2.05f)) continue;
        if (HeightAbove(Delta, 1.2f))
          Visit(N, mtClimb);
        else if (Delta > 0)
          Visit(N, mtHopUp);
        else if (HeightAtLeast(Delta, -2.05f))
          Visit(N, mtDrop);
      }
    }
  }

  const bool Above = F + 1 < G.Floors, Below = F >= 1;
  if (Above && G.Has(Index, mcStairs) && G.Has(Index + G.Plane, mcFree)) Visit(Index + G.Plane, mtFloorChange);
  if (Below && G.Has(Index - G.Plane, mcStairs) && G.Has(Index - G.Plane, mcFree))
    Visit(Index - G.Plane, mtFloorChange);

  static constexpr int32_t Dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (const auto& D : Dirs) {
    const int32_t NX = X + D[0], NY = Y + D[1];
    if (NX < 0 || NX >= W || NY < 0 || NY >= H) continue;
    const int32_t Near = Index + D[0] + D[1] * W;
    const int32_t FX = NX + D[0], FY = NY + D[1];
    const bool FarIn = FX >= 0 && FX < W && FY >= 0 && FY < H;
    const int32_t Far = Near + D[0] + D[1] * W;
    // Vault over the cell beside.
    if (FarIn && G.Has(Near, mcVaultable) && G.Has(Far, mcFree) && HeightAtMost(std::fabs(G.Stand[Far] - Here), 0.35f))
      Visit(Far, G.Has(Near, mcWindow) ? mtVaultWindow : mtVault);
    if (Above) {
      // Climb onto the top of the cell beside.
      if (G.Has(Near, mcClimbKind) && G.Has(Near + G.Plane, mcFree)) Visit(Near + G.Plane, mtClimb);
      // Leap up over a low step onto the top of the cell beyond.
      if (FarIn && G.Has(Far, mcClimbKind) && G.Has(Far + G.Plane, mcFree) && G.Has(Near, mcLowStep))
        Visit(Far + G.Plane, mtLeapUp);
    }
    // Drop through the void beside to the floor below.
    if (Below && G.Has(Near, mcVoid) && G.Has(Near - G.Plane, mcFree)) Visit(Near - G.Plane, mtDrop);
  }
}

}  // namespace quillan
