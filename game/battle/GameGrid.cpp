/*
 * Converts world points to cells, edits terrain and furniture, and classifies cells and the steps
 * between them. Cell queries combine the flags of the terrain kind with the furniture height; a
 * cell outside the map reads as tkVoid without furniture, so neighbours can be queried without a
 * bounds check. StepKind lets the coordinates decide first and compares stand heights only for a
 * step to an adjacent cell on the same floor.
 */
#include "game/battle/GameGrid.h"
#include "game/battle/GameGridInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quillan {

using namespace tavrel;

bool WorldToGrid(const TVector3& P, TGridPoint& Cell) {
  const float X = std::nearbyint(P.X);
  const float Z = std::nearbyint(P.Z);
  const float F = std::floor(P.Y * 0.5f);
  constexpr float Limit = 2147483648.0f;
  // Written as a negated range test so that NaN fails too. The upper limit is excluded because
  // 2^31 itself does not fit an int32_t.
  if (!(X >= -Limit && X < Limit && Z >= -Limit && Z < Limit && F >= -Limit && F < Limit)) return false;
  Cell = {static_cast<int32_t>(X), static_cast<int32_t>(Z), static_cast<int32_t>(F)};
  return true;
}

int32_t StepKindByCells(int32_t X1, int32_t Y1, int32_t F1, int32_t X2, int32_t Y2, int32_t F2) {
  // The larger of the two offsets, so a diagonal neighbour counts as 1; widened to 64 bits because
  // the difference of two int32_t values can overflow.
  const int64_t D = std::max(std::llabs(int64_t(X2) - X1), std::llabs(int64_t(Y2) - Y1));
  if (F1 < F2) return D == 0 ? 1 : (D == 1 ? 3 : 4);
  if (F1 > F2) return D == 0 ? 1 : 5;
  return D >= 2 ? 2 : 0;
}

TGridMap::TGridMap() = default;

void TGridMap::SetTerrain(int32_t X, int32_t Y, int32_t Floor, TTerrainKind Kind) {
  if (!InBounds(X, Y, Floor)) return;
  TGridCell& C = Cells[CellIndex(X, Y, Floor)];
  if (C.Kind == Kind) return;
  C.Kind = Kind;
  ++Revision;
}

void TGridMap::SetObstacle(int32_t X, int32_t Y, int32_t Floor, float Height, bool Standable) {
  if (!InBounds(X, Y, Floor)) return;
  // The arrays follow the cells (a map filled by hand may not have sized them).
  if (ObstacleHeights.size() != Cells.size()) ObstacleHeights.assign(Cells.size(), 0);
  if (ObstacleStandable.size() != Cells.size()) ObstacleStandable.assign(Cells.size(), 0);
  const int32_t I = CellIndex(X, Y, Floor);
  ObstacleHeights[I] = Height;
  ObstacleStandable[I] = Standable && Height > 0;
  ++Revision;
}

bool TGridMap::IsFullHeightBlock(int32_t X, int32_t Y, int32_t Floor) const {
  return (TerrainFlags[KindAt(X, Y, Floor)] & tfFullBlock) || HeightAtLeast(ObstacleHeight(X, Y, Floor), 1.9f);
}

int32_t TGridMap::CoverKindAt(int32_t X, int32_t Y, int32_t Floor) const {
  const uint8_t F = TerrainFlags[KindAt(X, Y, Floor)];
  // Terrain cover is settled before furniture counts: a fence stays partial (1) even with
  // furniture 1.6 high in its cell.
  if (F & tfCoverFull) return 2;
  if (F & tfCoverPartial) return 1;
  const float H = ObstacleHeight(X, Y, Floor);
  if (HeightAtLeast(H, 1.5f)) return 2;
  return H > 0 ? 1 : 0;
}

bool TGridMap::HasFloorAbove(int32_t X, int32_t Y, int32_t Floor) const {
  // On the top floor, Floor + 1 lies outside the map and is never free.
  return (TerrainFlags[KindAt(X, Y, Floor)] & tfClimbAbove) && IsFree(X, Y, Floor + 1);
}

int32_t TGridMap::StepCost(int32_t X1, int32_t Y1, int32_t F1, int32_t X2, int32_t Y2, int32_t F2) const {
  if (F1 != F2) return CostFloorChange;
  const int64_t C = (X1 == X2 || Y1 == Y2) ? CostStraight : CostDiagonal;
  // Only the cell entered matters: with the default costs, rough ground makes a straight step 4
  // and a diagonal one 6.
  return KindAt(X2, Y2, F2) == tkRough ? ClampCost(C * RoughFactor) : static_cast<int32_t>(C);
}

int32_t TGridMap::StepKind(int32_t X1, int32_t Y1, int32_t F1, int32_t X2, int32_t Y2, int32_t F2) const {
  const int32_t K = StepKindByCells(X1, Y1, F1, X2, Y2, F2);
  if (K != 0) return K;
  const float Delta = StandHeight(X2, Y2, F2) - StandHeight(X1, Y1, F1);
  // The larger bound goes first, or a rise of 1.5 would already match 0.35 and return 6 instead of
  // 3.
  if (HeightAbove(Delta, 1.2f)) return 3;
  if (HeightAbove(Delta, 0.35f)) return 6;
  if (HeightBelow(Delta, -0.35f)) return 5;
  return 0;
}

bool TGridMap::FindPlace(std::string_view Name, int32_t& X, int32_t& Y, int32_t& Floor) const {
  X = -1;
  Y = -1;
  Floor = -1;
  const std::string Value = Places.Values(Name);
  if (Value.empty()) return false;
  std::vector<std::string_view> Parts;
  std::string_view Rest = Value;
  for (;;) {
    const size_t Comma = Rest.find(',');
    Parts.push_back(Rest.substr(0, Comma));
    if (Comma == std::string_view::npos) break;
    Rest.remove_prefix(Comma + 1);
  }
  if (Parts.size() < 2) return false;
  // An unreadable column or row becomes -1, which InBounds refuses; a missing floor means 0, so
  // "5, 7" is cell (5, 7, 0).
  X = StrToIntDef(TrimView(Parts[0]), -1);
  Y = StrToIntDef(TrimView(Parts[1]), -1);
  Floor = Parts.size() >= 3 ? StrToIntDef(TrimView(Parts[2]), 0) : 0;
  return InBounds(X, Y, Floor);
}

}  // namespace quillan
