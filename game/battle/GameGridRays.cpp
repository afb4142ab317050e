// Line of fire and visibility: straight segments sampled every 0.2 world units against the
// openings of the terrain and the heights of the furniture.
#include <cmath>
#include <limits>

#include "game/battle/GameGrid.h"
#include "math/TavrelVectorGeometry.h"

namespace quillan {

using namespace tavrel;

namespace {

constexpr float Always = std::numeric_limits<float>::infinity();
// The heights above the floor's base between which a kind lets a sample pass, both included
// (within HeightTolerance).
struct TOpeningBounds {
  float Low, High;
};
constexpr TOpeningBounds OpeningOfKind[TerrainKindCount] = {
    {-Always, Always},  // tkVoid
    {-Always, Always},  // tkFloor
    {-Always, Always},  // tkRough
    {Always, -Always},  // tkWall
    {0.9f, Always},     // tkFence
    {-Always, Always},  // tkStairs
    {Always, -Always},  // tkDoorClosed
    {-Always, Always},  // tkDoorOpen
    {0.9f, 1.9f},       // tkWindow
    {0.9f, 1.9f},       // tkWindowBroken
    {1.15f, 1.6f}};     // tkSlit

// A whole world coordinate as a cell number; beyond 32 bits it lies outside any map, and is
// kept at the limit.
inline int32_t CellNumber(float V) {
  if (V < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  if (V >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(V);
}

}  // namespace

bool TGridMap::TraceRay(const TVector3& From, const TVector3& To, const TGridPoint& IgnoreA,
                        const TGridPoint& IgnoreB) const {
  const float Distance = PointsDistance(From, To);
  if (!std::isfinite(Distance)) return false;
  const int64_t N = static_cast<int64_t>(std::ceil(static_cast<double>(Distance) / 0.2));
  if (N <= 1) return true;
  const TVector3 Delta = To - From;
  const bool Heights = ObstacleHeights.size() == Cells.size();
  const auto Fraction = [N](int64_t I) {
    return static_cast<float>(static_cast<double>(I) / static_cast<double>(N));
  };
  int32_t Previous = CellNumber(std::floor(From.Y * 0.5f));
  for (int64_t I = 1; I < N; ++I) {
    // Each sample is measured from the nearer end (the middle one from both), so that the
    // reversed ray takes the very same points: on one floor a ray and its reverse agree, and
    // equal end heights give every sample exactly that height.
    TVector3 P;
    if (2 * I < N)
      P = From + Delta * Fraction(I);
    else if (2 * I > N)
      P = To - Delta * Fraction(N - I);
    else
      P = (From + To) * 0.5f;
    const float FloorValue = std::floor(P.Y * 0.5f);
    if (FloorValue < 0) return false;  // below the ground floor
    const int32_t CX = CellNumber(std::nearbyint(P.X)), CY = CellNumber(std::nearbyint(P.Z)),
                  Fl = CellNumber(FloorValue);
    if (Fl != Previous) {
      // Crossing a floor slab, unless through the opening above stairs.
      const int32_t Top = std::max(Fl, Previous);
      if (Top < Floors && HasTerrain(CX, CY, Top) && KindAt(CX, CY, Top - 1) != tkStairs) return false;
      Previous = Fl;
    }
    if (Fl >= Floors || !InBounds(CX, CY, Fl)) continue;
    const TGridPoint C{CX, CY, Fl};
    if (GridPointsEqual(C, IgnoreA) || GridPointsEqual(C, IgnoreB)) continue;
    const int32_t Index = CellIndex(CX, CY, Fl);
    const float H = P.Y - static_cast<float>(Fl) * 2.0f;
    const TOpeningBounds& O = OpeningOfKind[Cells[Index].Kind];
    if (!(HeightAtLeast(H, O.Low) && HeightAtMost(H, O.High))) return false;
    if (Heights && HeightBelow(H, ObstacleHeights[Index])) return false;
  }
  return true;
}

bool TGridMap::HasLineOfFire(int32_t X1, int32_t Y1, int32_t F1, float EyeHeight, int32_t X2, int32_t Y2,
                             int32_t F2, float TargetHeight) const {
  const TVector3 From = GridToWorld(X1, Y1, F1) + TVector3{0, EyeHeight, 0};
  const TVector3 To = GridToWorld(X2, Y2, F2) + TVector3{0, TargetHeight, 0};
  return TraceRay(From, To, MakeGridPoint(X1, Y1, F1), MakeGridPoint(X2, Y2, F2));
}

float TGridMap::VisibleFraction(const TVector3& Eye, const TVector3& Target, const TGridPoint& IgnoreA,
                                const TGridPoint& IgnoreB, bool AnyRay) const {
  TVector3 D = Target - Eye;
  D.Y = 0;
  TVector3 Side{1, 0, 0};
  if (!(std::fabs(D.X) <= 0.0001 && std::fabs(D.Y) <= 0.0001 && std::fabs(D.Z) <= 0.0001))
    Side = TVector3{-D.Z, 0, D.X}.Normalize();
  const TVector3 Offset = Side * 0.35f;
  const TVector3 Up{0, 0.4f, 0};
  const TVector3 Eyes[3] = {Eye, Eye + Offset, Eye - Offset};
  const TVector3 Targets[6] = {Target,      Target + Offset,      Target - Offset,
                               Target + Up, Target + Offset + Up, Target - Offset + Up};
  int32_t Clear = 0;
  for (const TVector3& E : Eyes) {
    for (const TVector3& T : Targets) {
      if (!TraceRay(E, T, IgnoreA, IgnoreB)) continue;
      if (AnyRay) return 1.0f;
      ++Clear;
    }
  }
  if (AnyRay) return 0.0f;
  return static_cast<float>(static_cast<double>(Clear) / 18.0);
}

}  // namespace quillan
