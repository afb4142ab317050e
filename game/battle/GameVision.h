// Vision and the fog of war: per team the cells it sees now and those it has ever explored, per
// unit the cells it sees (cached under a key of everything they depend on), spotting units in
// light and darkness, and the cover queries that vision and combat share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/battle/GameGrid.h"
#include "game/battle/GameUnits.h"
#include "math/TavrelVectors.h"

namespace quillan {

enum TVisibilityState : int32_t { vsHidden, vsExplored, vsVisible };

// One entry per map cell, 1 = set.
struct TTeamVision {
  explicit TTeamVision(int32_t CellCount) : Visible(static_cast<size_t>(CellCount)), Explored(Visible) {}
  std::vector<uint8_t> Visible;
  std::vector<uint8_t> Explored;
};

// The cells one unit sees, valid while its key is unchanged.
struct TUnitVisCache {
  std::string Key;
  std::vector<int32_t> Cells;
};

// The battle's units, alive or dead, in creation order.
using TTacticalUnitList = std::vector<std::unique_ptr<TTacticalUnit>>;

// The step of a direction (taken modulo 8).
tavrel::TVector2 DirectionVector(int32_t Dir);

// -- cover queries on the map

// The cover (0 none, 1 partial, 2 full) of the neighbour in direction Dir.
int32_t CoverInDirection(const TGridMap& Map, int32_t X, int32_t Y, int32_t Floor, int32_t Dir);
bool CellHasCover(const TGridMap& Map, int32_t X, int32_t Y, int32_t Floor);
// The cover value and orthogonal direction a unit would take cover in; Dir −1 and 0 when none.
int32_t BestCoverDirection(const TGridMap& Map, const TTacticalUnit& Unit, int32_t& Dir);
// The sides (at most 2) from which a unit in cover facing CoverDir can lean out; as many as fit
// in Capacity are stored in Dirs.
int32_t CoverDirectionsAt(const TGridMap& Map, int32_t X, int32_t Y, int32_t Floor, int32_t CoverDir, int32_t* Dirs,
                          int32_t Capacity);
// The cover a unit in cover has against an attacker at a cell.
int32_t CoverAgainst(const TGridMap& Map, const TTacticalUnit& Unit, int32_t AttackerX, int32_t AttackerY);
float CellDistance(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
// The direction whose step has the signs of (X2 − X1, Y2 − Y1); 0 for one cell.
int32_t DirectionBetween(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
// The share of the 18 rays from the viewer's eyes (at its own cell, or at X, Y, Floor) to the
// target's body that get through.
float UnitVisibleFraction(const TGridMap& Map, const TTacticalUnit& Viewer, const TTacticalUnit& Target);
float CellVisibleFraction(const TGridMap& Map, const TTacticalUnit& Viewer, int32_t X, int32_t Y, int32_t Floor,
                          const TTacticalUnit& Target);

class TVisionSystem {
 public:
  TVisionSystem(const TGridMap* AMap, int32_t TeamCount);
  ~TVisionSystem();
  TVisionSystem(const TVisionSystem&) = delete;
  TVisionSystem& operator=(const TVisionSystem&) = delete;

  int32_t TeamCount() const { return static_cast<int32_t>(Teams.size()); }
  // Team 1 is the first; null for a team that does not exist.
  TTeamVision* TeamVision(int32_t Team) const;

  // -- light

  // Light levels for the time of day: Darkness 0 or less lights everything; otherwise every cell
  // gets min(Darkness, 2), and cells of floor 0 within Radius of a light point are lit.
  void BuildLightMap(int32_t Darkness, const std::vector<tavrel::TVector2>& Lights, float Radius);
  // 0 lit, 1 twilight, 2 dark.
  int32_t LightLevelAt(int32_t X, int32_t Y, int32_t Floor) const;
  float SightRangeAt(const TTacticalUnit& Viewer, int32_t X, int32_t Y, int32_t Floor) const;
  // How much shadow and stealth hide a unit; 0 on a lit cell.
  float StealthOf(const TTacticalUnit* Unit) const;

  // -- seeing

  bool CanSeeCell(const TTacticalUnit& Viewer, const tavrel::TVector2& ViewPos, const tavrel::TVector3& Eye,
                  const tavrel::TVector2& Facing, int32_t X, int32_t Y, int32_t Floor) const;
  // CanSeeCell from the unit's eyes, or from cover leaning out to a side.
  bool UnitSeesCell(const TTacticalUnit& Viewer, int32_t X, int32_t Y, int32_t Floor) const;
  bool CanSpot(const TTacticalUnit& Viewer, const TTacticalUnit& Target) const;
  bool TeamSees(int32_t Team, const TTacticalUnitList& Units, const TTacticalUnit& Target) const;
  // The unit's cells, rebuilt only when its key changed.
  const TUnitVisCache& VisibleCellsOf(const TTacticalUnit& Unit);
  void FillVisibleCells(const TTacticalUnit& Unit, std::vector<uint8_t>& Buffer);
  // The team's visible cells from its living units, added to its explored cells.
  void UpdateTeam(int32_t Team, const TTacticalUnitList& Units);

  TVisibilityState CellState(int32_t Team, int32_t X, int32_t Y, int32_t Floor) const;
  bool IsCellVisible(int32_t Team, int32_t X, int32_t Y, int32_t Floor) const {
    return CellState(Team, X, Y, Floor) == vsVisible;
  }
  // "1" for every explored cell, "0" for the others, in cell order.
  std::string ExploredToText(int32_t Team) const { return CellsToText(Team, false); }
  void ExploredFromText(int32_t Team, std::string_view Text) { CellsFromText(Team, false, Text); }
  // The same for the cells the team sees now (as its last update left them).
  std::string VisibleToText(int32_t Team) const { return CellsToText(Team, true); }
  void VisibleFromText(int32_t Team, std::string_view Text) { CellsFromText(Team, true, Text); }

  std::string CellsToText(int32_t Team, bool Seen) const;
  void CellsFromText(int32_t Team, bool Seen, std::string_view Text);

  const TGridMap* Map = nullptr;
  std::unordered_map<const TTacticalUnit*, std::unique_ptr<TUnitVisCache>> Caches;
  std::vector<std::unique_ptr<TTeamVision>> Teams;
  std::vector<uint8_t> LightMap;  // empty: everything lit
  int32_t LightRevision = 0;

 private:
  struct TViewFrame;
  void MakeViewFrame(const TTacticalUnit& Viewer, TViewFrame& Frame) const;
  bool FrameSeesCell(const TTacticalUnit& Viewer, const TViewFrame& Frame, int32_t X, int32_t Y, int32_t Floor) const;
  std::string CacheKey(const TTacticalUnit& Unit) const;
};

}  // namespace quillan
