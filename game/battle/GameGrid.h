// The battle map: a box of cells (columns × rows × floors) with terrain, team starts and the
// heights of the furniture standing in them; the text map format; the movement-range search with
// its paths; the rays of line of fire and visibility.
//
// The cell (X, Y, Floor) is entry X + (Y + Floor × Height) × Width of every per-cell array. In
// the world, column X runs along world X, row Y along world Z, and every floor is 2.0 high.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/TavrelDelegates.h"
#include "base/TavrelExceptions.h"
#include "base/TavrelLists.h"
#include "base/TavrelStringUtils.h"
#include "math/TavrelVectors.h"

namespace quillan {

// A map text that cannot become a map (too many cells).
using tavrel::Exception;
TAVREL_EXCEPTION(EGridMapError, Exception);

enum TTerrainKind : int32_t {
  tkVoid,
  tkFloor,
  tkRough,
  tkWall,
  tkFence,
  tkStairs,
  tkDoorClosed,
  tkDoorOpen,
  tkWindow,
  tkWindowBroken,
  tkSlit
};
inline constexpr int32_t TerrainKindCount = 11;
// The map text's character of each kind, indexed by the kind.
inline constexpr std::string_view TerrainChars = "_.~#=^+/%!:";

// What the queries derive from a kind (see TerrainFlags).
enum : uint8_t {
  tfWalkable = 1,        // walkable unless furniture stands in it
  tfFullBlock = 2,       // a full-height block whatever the furniture
  tfWindow = 8,          // a window: vaultable while windows may be vaulted
  tfClimbAbove = 16,     // one can climb onto its top, to the floor above
  tfCoverPartial = 32,   // partial cover of its own
  tfCoverFull = 64,      // full cover of its own
  tfFloorLike = 128      // floor or rough ground: vaultable over low furniture, which may be stood on
};
inline constexpr std::array<uint8_t, TerrainKindCount> TerrainFlags = {
    0,                                                         // tkVoid
    tfWalkable | tfFloorLike,                                  // tkFloor
    tfWalkable | tfFloorLike,                                  // tkRough
    tfFullBlock | tfClimbAbove | tfCoverFull,                  // tkWall
    tfCoverPartial,                                            // tkFence
    tfWalkable,                                                // tkStairs
    tfFullBlock | tfCoverFull,                                 // tkDoorClosed
    tfWalkable,                                                // tkDoorOpen
    tfFullBlock | tfWindow | tfClimbAbove | tfCoverPartial,    // tkWindow
    tfFullBlock | tfWindow | tfClimbAbove | tfCoverPartial,    // tkWindowBroken
    tfFullBlock | tfClimbAbove | tfCoverFull};                 // tkSlit

struct TGridCell {
  TTerrainKind Kind = tkVoid;
  int32_t Team = 0;  // 1..9: a unit of that team starts here
};

struct TGridPoint {
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Floor = 0;
};

inline TGridPoint MakeGridPoint(int32_t X, int32_t Y, int32_t Floor) { return {X, Y, Floor}; }
inline bool GridPointsEqual(const TGridPoint& A, const TGridPoint& B) {
  return A.X == B.X && A.Y == B.Y && A.Floor == B.Floor;
}
inline bool operator==(const TGridPoint& A, const TGridPoint& B) { return GridPointsEqual(A, B); }

class TGridPointList : public tavrel::TStructList<TGridPoint> {
 public:
  TAVREL_STRUCT_LIST_CONSTRUCTORS(TGridPointList, TGridPoint)
};

// The centre of the cell's floor in world coordinates: (X, Floor × 2.0, Y).
inline tavrel::TVector3 GridToWorld(int32_t X, int32_t Y, int32_t Floor) {
  return {static_cast<float>(X), static_cast<float>(Floor) * 2.0f, static_cast<float>(Y)};
}
// The cell of a world point: X and Z rounded to the nearest integer (halves to even), the floor
// Y × 0.5 rounded down. False when a coordinate does not fit a cell number.
bool WorldToGrid(const tavrel::TVector3& P, TGridPoint& Cell);

// Heights (of furniture, of the surface a unit stands on, of a ray above its floor's base) are
// 32-bit floats, and the figures they are held against are decimals that no float holds exactly:
// 1.1f lies above 1.1, 1.9f below 1.9, and a difference of two stand heights or a ray's sample on
// an upper floor lands a few units in the last place off its figure. Every bound on a height is
// therefore compared with this tolerance (a millimetre, far below the centimetres in which the
// data gives heights), so that a height equal to its figure falls on the side the bound names:
// "at most 1.1" takes 1.1, "above 1.2" refuses 1.2, "at least 1.9" takes 1.9.
inline constexpr float HeightTolerance = 0.001f;
inline bool HeightAtMost(float H, float Bound) { return H <= Bound + HeightTolerance; }
inline bool HeightAtLeast(float H, float Bound) { return H >= Bound - HeightTolerance; }
inline bool HeightAbove(float H, float Bound) { return H > Bound + HeightTolerance; }
inline bool HeightBelow(float H, float Bound) { return H < Bound - HeightTolerance; }

// Move kinds, coded 0..6, and their texts.
inline constexpr std::array<std::string_view, 7> MoveKindNames = {"krok",     "schody", "přeskok",  "šplhání",
                                                                  "výskok",   "seskok", "vyskočení"};
// The grammatical gender of each name ("m", "n" or "pl"), for the words that agree with it.
inline constexpr std::array<std::string_view, 7> MoveKindGenders = {"m", "pl", "m", "n", "m", "m", "n"};

// The move kind from the coordinates alone (see TGridMap::StepKind for the heights).
int32_t StepKindByCells(int32_t X1, int32_t Y1, int32_t F1, int32_t X2, int32_t Y2, int32_t F2);

// True when a unit occupies the cell, so that nobody else may enter it.
using TIsOccupiedEvent = tavrel::TDelegate<bool(int32_t X, int32_t Y, int32_t Floor)>;

class TGridMap {
 public:
  TGridMap();

  // -- the text map format (GameGridText.cpp)

  // Reads the format. A text of more than MaxCells cells raises EGridMapError and leaves the
  // map as it was.
  void LoadFromLines(const tavrel::TTavrelStringList& Lines);
  // Reads the whole URL (the file layer's errors pass through, the map unchanged), then logs
  // "Načtena mapa ..." in the category "Map".
  void LoadFromFile(const std::string& Url);
  // The terrain as map text: every floor as "[patro N]" with its rows, then the places.
  void SaveToLines(tavrel::TTavrelStringList& Lines) const;

  static constexpr int64_t MaxCells = int64_t(1) << 22;

  // -- cells

  int32_t CellCount() const { return static_cast<int32_t>(Cells.size()); }
  bool InBounds(int32_t X, int32_t Y, int32_t Floor) const {
    return X >= 0 && X < Width && Y >= 0 && Y < Height && Floor >= 0 && Floor < Floors;
  }
  // Without a check: the caller guarantees InBounds.
  int32_t CellIndex(int32_t X, int32_t Y, int32_t Floor) const { return X + (Y + Floor * Height) * Width; }
  TGridPoint CellPoint(int32_t Index) const {
    return {Index % Width, (Index / Width) % Height, Index / (Width * Height)};
  }
  // Without a check: the caller guarantees InBounds.
  const TGridCell& Cell(int32_t X, int32_t Y, int32_t Floor) const { return Cells[CellIndex(X, Y, Floor)]; }
  // The kind, tkVoid outside the map.
  TTerrainKind KindAt(int32_t X, int32_t Y, int32_t Floor) const {
    return InBounds(X, Y, Floor) ? Cells[CellIndex(X, Y, Floor)].Kind : tkVoid;
  }
  bool HasTerrain(int32_t X, int32_t Y, int32_t Floor) const { return KindAt(X, Y, Floor) != tkVoid; }
  // Stores the kind and raises Revision when it differs; nothing outside the map.
  void SetTerrain(int32_t X, int32_t Y, int32_t Floor, TTerrainKind Kind);
  // Stores the furniture's height and whether one can stand on it (only with a height above 0);
  // raises Revision always. Nothing outside the map.
  void SetObstacle(int32_t X, int32_t Y, int32_t Floor, float Height, bool Standable);

  float ObstacleHeight(int32_t X, int32_t Y, int32_t Floor) const {
    if (!InBounds(X, Y, Floor) || ObstacleHeights.size() != Cells.size()) return 0;
    return ObstacleHeights[CellIndex(X, Y, Floor)];
  }
  // The height of the surface a unit stands on: the top of standable furniture, else 0.
  float StandHeight(int32_t X, int32_t Y, int32_t Floor) const {
    if (!InBounds(X, Y, Floor) || ObstacleStandable.size() != Cells.size() ||
        ObstacleHeights.size() != Cells.size())
      return 0;
    const int32_t I = CellIndex(X, Y, Floor);
    return ObstacleStandable[I] ? ObstacleHeights[I] : 0;
  }
  bool IsWalkable(int32_t X, int32_t Y, int32_t Floor) const {
    return WalkableCell(KindAt(X, Y, Floor), ObstacleHeight(X, Y, Floor));
  }
  // Walkable, or the top of standable furniture on floor or rough ground.
  bool IsStandable(int32_t X, int32_t Y, int32_t Floor) const {
    return StandableCell(KindAt(X, Y, Floor), ObstacleHeight(X, Y, Floor), StandHeight(X, Y, Floor));
  }
  bool IsFree(int32_t X, int32_t Y, int32_t Floor) const {
    return IsStandable(X, Y, Floor) && !(OnIsOccupied && OnIsOccupied(X, Y, Floor));
  }
  bool IsFullHeightBlock(int32_t X, int32_t Y, int32_t Floor) const;
  // 0 none, 1 partial, 2 full: the cover the cell gives to a unit beside it.
  int32_t CoverKindAt(int32_t X, int32_t Y, int32_t Floor) const;
  bool IsVaultable(int32_t X, int32_t Y, int32_t Floor) const {
    return VaultableCell(KindAt(X, Y, Floor), ObstacleHeight(X, Y, Floor), WindowVault);
  }
  // A wall, window or slit whose top one can climb onto: the cell above it is free.
  bool HasFloorAbove(int32_t X, int32_t Y, int32_t Floor) const;
  int32_t StepCost(int32_t X1, int32_t Y1, int32_t F1, int32_t X2, int32_t Y2, int32_t F2) const;
  // StepKindByCells, or on one floor the kind by the difference of the stand heights.
  int32_t StepKind(int32_t X1, int32_t Y1, int32_t F1, int32_t X2, int32_t Y2, int32_t F2) const;
  // The place "Name=x, y[, floor]" of Places: false (coordinates -1, or what could be read) when
  // it is missing, malformed or outside the map.
  bool FindPlace(std::string_view Name, int32_t& X, int32_t& Y, int32_t& Floor) const;

  // The rules of the queries above for one cell, from its kind, the height of its furniture
  // and its stand height.
  static bool WalkableCell(TTerrainKind Kind, float Obstacle) {
    return (TerrainFlags[Kind] & tfWalkable) && !(Obstacle > 0);
  }
  static bool StandableCell(TTerrainKind Kind, float Obstacle, float Stand) {
    return WalkableCell(Kind, Obstacle) || ((TerrainFlags[Kind] & tfFloorLike) && Stand > 0);
  }
  static bool VaultableCell(TTerrainKind Kind, float Obstacle, bool WindowVault) {
    if (TerrainFlags[Kind] & tfFloorLike) return Obstacle > 0 && HeightAtMost(Obstacle, 1.1f);
    return Kind == tkFence || ((TerrainFlags[Kind] & tfWindow) && WindowVault);
  }

  // -- movement range and paths (GameGridPaths.cpp)

  void ClearMoveCosts();
  // The cheapest cost of every cell reachable from the origin for at most MaxCost, each move's
  // cost scaled by Factor. An origin outside the map leaves MoveValid false.
  void ComputeMoveCosts(int32_t X, int32_t Y, int32_t Floor, int32_t MaxCost, float Factor);
  // The cost of the last computation, -1 when unreached, outside or not computed.
  int32_t MoveCostAt(int32_t X, int32_t Y, int32_t Floor) const {
    if (!MoveValid || !InBounds(X, Y, Floor)) return -1;
    const int32_t I = CellIndex(X, Y, Floor);
    return I < static_cast<int32_t>(MoveCost.size()) ? MoveCost[I] : -1;
  }
  // The cells from the first after the origin to the target, straightened; false (and an empty
  // path) for an unreached target or the origin itself.
  bool BuildPathTo(int32_t X, int32_t Y, int32_t Floor, TGridPointList& Path) const;
  // The cost of walking the straight grid line on one floor (cells after the start in
  // Segment), -1 when it is blocked.
  int32_t StraightSegmentCost(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, int32_t Floor,
                              TGridPointList& Segment) const;
  // Replaces stretches of Path by straight lines where they cost no more.
  void SmoothPath(TGridPointList& Path) const;

  // -- line of fire and visibility (GameGridRays.cpp)

  // True when no terrain or furniture blocks the segment; the cells IgnoreA and IgnoreB are
  // not tested.
  bool TraceRay(const tavrel::TVector3& From, const tavrel::TVector3& To, const TGridPoint& IgnoreA,
                const TGridPoint& IgnoreB) const;
  bool HasLineOfFire(int32_t X1, int32_t Y1, int32_t F1, float EyeHeight, int32_t X2, int32_t Y2, int32_t F2,
                     float TargetHeight) const;
  // The share of the 18 rays between three eye points and six target points that get through;
  // with AnyRay 1 at the first clear ray, else 0.
  float VisibleFraction(const tavrel::TVector3& Eye, const tavrel::TVector3& Target, const TGridPoint& IgnoreA,
                        const TGridPoint& IgnoreB, bool AnyRay) const;

  // -- the map

  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Floors = 0;
  std::vector<TGridCell> Cells;
  // The last movement-range computation: cost to each cell (-1 unreached) and the cell it was
  // reached from (-1 none).
  std::vector<int32_t> MoveCost;
  std::vector<int32_t> MoveParent;
  TGridPoint MoveOrigin;
  float MoveCostFactor = 1;
  bool MoveValid = false;
  // "name=x,y,floor" entries of the map's places section.
  tavrel::TTavrelStringList Places;
  // The height of the furniture in each cell (0 none) and whether one can stand on it; only
  // the object layer writes them, through SetObstacle.
  std::vector<float> ObstacleHeights;
  std::vector<uint8_t> ObstacleStandable;
  // Rises on every terrain change, every SetObstacle and every load.
  int32_t Revision = 0;
  // "x,y,floor=letter": furniture of the map text.
  tavrel::TTavrelStringList ObjectLetters;
  // "x,y,floor=kind" or "x,y,floor=?": traps of the map text.
  tavrel::TTavrelStringList Traps;
  int32_t CostStraight = 2;
  int32_t CostDiagonal = 3;
  int32_t CostFloorChange = 4;
  int32_t RoughFactor = 2;
  // Subtracted from vault, hop-up and drop costs, and from climbing costs.
  int32_t JumpBonus = 0;
  int32_t ClimbBonus = 0;
  bool WindowVault = true;
  TIsOccupiedEvent OnIsOccupied;

 private:
  // Scratch of the movement search, kept between computations.
  std::vector<uint64_t> FHeap;
  std::vector<uint8_t> FSettled;
  std::vector<uint16_t> FMoveFlags;
  std::vector<float> FMoveStand;
};

}  // namespace quillan
