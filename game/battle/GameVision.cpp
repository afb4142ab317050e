/*
 * Works out what units and teams see on the battle grid and what cover neighbouring cells give.
 * Every sight question ends in one cell test (bounds, light-dependent range, view cone, then rays
 * through the map), made from the unit's eyes and, in cover, from up to two leaned-out positions.
 * UpdateTeam merges the cached cell lists of a team's living units into its visible cells and adds
 * those to its explored ones. CellState and TeamSees read that stored grid, so they are as fresh
 * as its last update. Rebuilding the light makes cached lists stale but leaves the team grids as
 * they were.
 */
#include "game/battle/GameVision.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/TavrelFormat.h"
#include "math/TavrelReproducibleMath.h"

namespace quillan {

using namespace tavrel;

namespace {

// The cell one step in direction Dir from (X, Y); false beyond the 32-bit cell numbers.
bool StepCell(int32_t X, int32_t Y, int32_t Dir, int32_t& NX, int32_t& NY) {
  // Masking wraps any number into 0 to 7, negative ones too: −1 becomes 7 and 9 becomes 1.
  const auto& O = FacingOffsets[static_cast<size_t>(Dir & 7)];
  // Added in 64 bits, so a step from the largest 32-bit cell number is refused below instead of
  // overflowing; NX and NY stay untouched then.
  const int64_t AX = int64_t(X) + O[0], AY = int64_t(Y) + O[1];
  if (AX < std::numeric_limits<int32_t>::min() || AX > std::numeric_limits<int32_t>::max() ||
      AY < std::numeric_limits<int32_t>::min() || AY > std::numeric_limits<int32_t>::max())
    return false;
  NX = static_cast<int32_t>(AX);
  NY = static_cast<int32_t>(AY);
  return true;
}

int32_t Sign(int64_t V) { return (V > 0) - (V < 0); }

// The cone test's limit for a view angle in degrees: a direction whose dot product with the
// facing is below it lies outside; no limit for a full circle.
double ConeLimit(float ViewAngle) {
  // Written as a negated "less than" so that a NaN angle also ends up without a limit.
  if (!(ViewAngle < 360)) return -std::numeric_limits<double>::infinity();
  // Dividing by 360 rather than 180 gives half the angle in radians, since the cone opens to both
  // sides of the facing. 120 degrees gives cos 60° = 0.5, less 0.0001 of slack that keeps cells
  // right on the edge inside.
  return ReproducibleCos(static_cast<double>(ViewAngle) * std::numbers::pi / 360.0) - 0.0001;
}

}  // namespace

TVector2 DirectionVector(int32_t Dir) {
  const auto& O = FacingOffsets[static_cast<size_t>(Dir & 7)];
  return {static_cast<float>(O[0]), static_cast<float>(O[1])};
}

// ---------------------------------------------------------------------------------------------
// Cover

int32_t CoverInDirection(const TGridMap& Map, int32_t X, int32_t Y, int32_t Floor, int32_t Dir) {
  int32_t NX, NY;
  // A step that leaves the cell numbers counts as no cover.
  return StepCell(X, Y, Dir, NX, NY) ? Map.CoverKindAt(NX, NY, Floor) : 0;
}

bool CellHasCover(const TGridMap& Map, int32_t X, int32_t Y, int32_t Floor) {
  // Even directions are the orthogonal ones; a diagonal neighbour gives a cell no cover here.
  for (const int32_t D : {0, 2, 4, 6})
    if (CoverInDirection(Map, X, Y, Floor, D) > 0) return true;
  return false;
}

int32_t BestCoverDirection(const TGridMap& Map, const TTacticalUnit& Unit, int32_t& Dir) {
  // An orthogonal facing with any cover wins outright, even over better cover at another side:
  // partial cover ahead beats full cover to the right.
  if ((Unit.Facing & 1) == 0) {
    const int32_t V = CoverInDirection(Map, Unit.X, Unit.Y, Unit.Floor, Unit.Facing);
    if (V > 0) {
      Dir = Unit.Facing & 7;
      return V;
    }
  }
  Dir = -1;
  int32_t Best = 0;
  for (const int32_t D : {0, 2, 4, 6}) {
    const int32_t V = CoverInDirection(Map, Unit.X, Unit.Y, Unit.Floor, D);
    // Strictly greater, so among equal covers the first in the order 0, 2, 4, 6 is kept.
    if (V > Best) {
      Best = V;
      Dir = D;
    }
  }
  return Best;
}

int32_t CoverDirectionsAt(const TGridMap& Map, int32_t X, int32_t Y, int32_t Floor, int32_t CoverDir, int32_t* Dirs,
                          int32_t Capacity) {
  int32_t Count = 0;
  // A quarter turn to either side of the cover direction: for CoverDir 6 the sides are (6 + 2) & 7
  // = 0 and (6 + 6) & 7 = 4.
  for (const int32_t Turn : {2, 6}) {
    const int32_t Side = (CoverDir + Turn) & 7;
    int32_t BX, BY, FX, FY;
    // Leaning out needs a walkable cell beside the unit and, in front of that cell, one without
    // cover; otherwise the view past the edge would be blocked again.
    if (!StepCell(X, Y, Side, BX, BY) || !Map.IsWalkable(BX, BY, Floor)) continue;
    if (!StepCell(BX, BY, CoverDir, FX, FY) || Map.CoverKindAt(FX, FY, Floor) != 0) continue;
    // Count goes on past Capacity, so the result can exceed what was stored; a null Dirs just
    // counts.
    if (Dirs && Count < Capacity) Dirs[Count] = Side;
    ++Count;
  }
  return Count;
}

int32_t CoverAgainst(const TGridMap& Map, const TTacticalUnit& Unit, int32_t AttackerX, int32_t AttackerY) {
  // An attacker on the unit's own cell has no direction, and the vector normalized below would
  // have no length.
  if (!Unit.InCover || (AttackerX == Unit.X && AttackerY == Unit.Y)) return 0;
  const TVector2 ToAttacker = TVector2{static_cast<float>(int64_t(AttackerX) - Unit.X),
                                       static_cast<float>(int64_t(AttackerY) - Unit.Y)}
                                  .Normalize();
  // For an orthogonal cover direction, 0.5 means within 60 degrees of it. An attacker one cell
  // ahead and one across gives 0.707 and is covered against; one ahead and two across gives 0.447
  // and is not.
  if (TVector2::DotProduct(ToAttacker, DirectionVector(Unit.CoverDir)) < 0.5f) return 0;
  const int32_t V = CoverInDirection(Map, Unit.X, Unit.Y, Unit.Floor, Unit.CoverDir);
  // Partial cover counts as full in stance 1 or 2; no cover stays 0 in every stance.
  return V == 1 && (Unit.Stance == 1 || Unit.Stance == 2) ? 2 : V;
}

float CellDistance(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  // Converted to double before subtracting, so far-apart cells can't overflow. Floors don't enter
  // into the distance.
  const double DX = double(X2) - X1, DY = double(Y2) - Y1;
  return static_cast<float>(std::sqrt(DX * DX + DY * DY));
}

int32_t DirectionBetween(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  // Only the signs count, so every offset off both axes maps to a diagonal, however shallow: (5,
  // −1) is looked up as (1, −1).
  const int32_t SX = Sign(int64_t(X2) - X1), SY = Sign(int64_t(Y2) - Y1);
  for (int32_t D = 0; D < 8; ++D)
    if (FacingOffsets[D][0] == SX && FacingOffsets[D][1] == SY) return D;
  return 0;
}

float UnitVisibleFraction(const TGridMap& Map, const TTacticalUnit& Viewer, const TTacticalUnit& Target) {
  return CellVisibleFraction(Map, Viewer, Viewer.X, Viewer.Y, Viewer.Floor, Target);
}

float CellVisibleFraction(const TGridMap& Map, const TTacticalUnit& Viewer, int32_t X, int32_t Y, int32_t Floor,
                          const TTacticalUnit& Target) {
  // Uses the viewer's eye height at the given cell, which need not be the one it stands on. Light,
  // sight range and view cone play no part, just the rays.
  const TVector3 Eye = GridToWorld(X, Y, Floor) + TVector3{0, Viewer.EyeHeight(), 0};
  const TVector3 Body = GridToWorld(Target.X, Target.Y, Target.Floor) + TVector3{0, Target.BodyHeight(), 0};
  return Map.VisibleFraction(Eye, Body, MakeGridPoint(X, Y, Floor), MakeGridPoint(Target.X, Target.Y, Target.Floor),
                             false);
}

// ---------------------------------------------------------------------------------------------
// TVisionSystem

// Where a viewer looks from: its eyes and cone, and the places it leans out to from cover.
struct TVisionSystem::TViewFrame {
  TVector3 Eye;
  TVector2 Pos, Facing;
  // How many entries of PeekEye and PeekPos are filled; the rest must not be read. Two are enough
  // because CoverDirectionsAt tries two sides.
  int32_t Peeks = 0;
  TVector3 PeekEye[2];
  TVector2 PeekPos[2];
  // Set just for a unit in cover; read for peeks alone, which exist in no other case.
  TVector2 CoverFacing;
  double Cone = 0;
};

namespace {

// CanSeeCell with the cone limit worked out.
bool SeesCellFrom(const TVisionSystem& V, const TGridMap& Map, const TTacticalUnit& Viewer, const TVector2& ViewPos,
                  const TVector3& Eye, const TVector2& Facing, double Cone, int32_t X, int32_t Y, int32_t Floor) {
  // Must come first, as the cell is looked up in the map below.
  if (!Map.InBounds(X, Y, Floor)) return false;
  // A unit sees its own cell whatever the light, its range or its facing.
  if (X == Viewer.X && Y == Viewer.Y && Floor == Viewer.Floor) return true;
  if (Map.Cell(X, Y, Floor).Kind == tkVoid) return false;
  // Measured from the viewing position, which for a peek is not the centre of the viewer's cell.
  const TVector2 D{static_cast<float>(X) - ViewPos.X, static_cast<float>(Y) - ViewPos.Y};
  const float Dist = D.Length();
  // The light at the looked-at cell sets the range, not the light where the viewer stands.
  if (V.SightRangeAt(Viewer, X, Y, Floor) < Dist) return false;
  // Closer than half a cell the cone is skipped, which also keeps D / Dist from dividing by zero.
  if (Dist > 0.5f && static_cast<double>(TVector2::DotProduct(D / Dist, Facing)) < Cone) return false;
  const TVector3 Target = GridToWorld(X, Y, Floor) + TVector3{0, Map.StandHeight(X, Y, Floor) + 1.0f, 0};
  // One ray getting through is enough. The rays' start cell is the viewer's own, even when the eye
  // is leaned out. This is the costly test, so it comes last.
  return Map.VisibleFraction(Eye, Target, MakeGridPoint(Viewer.X, Viewer.Y, Viewer.Floor), MakeGridPoint(X, Y, Floor),
                             true) > 0;
}

}  // namespace

TVisionSystem::TVisionSystem(const TGridMap* AMap, int32_t TeamCount) : Map(AMap) {
  // Without a map the teams still exist, with empty cell arrays.
  const int32_t Cells = Map ? Map->CellCount() : 0;
  for (int32_t I = 0; I < TeamCount; ++I) Teams.push_back(std::make_unique<TTeamVision>(Cells));
}

TVisionSystem::~TVisionSystem() = default;

TTeamVision* TVisionSystem::TeamVision(int32_t Team) const {
  return Team >= 1 && Team <= TeamCount() ? Teams[static_cast<size_t>(Team - 1)].get() : nullptr;
}

void TVisionSystem::BuildLightMap(int32_t Darkness, const std::vector<TVector2>& Lights, float Radius) {
  // Raised even when the light is merely cleared: the number is part of every cache key, so lists
  // built under the old light are dropped.
  ++LightRevision;
  if (Darkness <= 0 || !Map) {
    LightMap.clear();
    return;
  }
  // Covers all floors; the loop below then resets lit cells to 0 on floor 0.
  LightMap.assign(static_cast<size_t>(Map->CellCount()), static_cast<uint8_t>(std::min(Darkness, 2)));
  const float R2 = Radius * Radius;
  if (Map->Floors < 1) return;
  for (int32_t Y = 0; Y < Map->Height; ++Y)
    for (int32_t X = 0; X < Map->Width; ++X)
      for (const TVector2& L : Lights) {
        const float DX = L.X - static_cast<float>(X), DY = L.Y - static_cast<float>(Y);
        // Compares squares to save a root per cell and light; a cell exactly at Radius is lit.
        if (DX * DX + DY * DY <= R2) {
          LightMap[static_cast<size_t>(Map->CellIndex(X, Y, 0))] = 0;
          break;
        }
      }
}

int32_t TVisionSystem::LightLevelAt(int32_t X, int32_t Y, int32_t Floor) const {
  // No light map, no map or a cell out of bounds all count as lit, hence full sight range and no
  // stealth.
  if (LightMap.empty() || !Map || !Map->InBounds(X, Y, Floor)) return 0;
  const size_t I = static_cast<size_t>(Map->CellIndex(X, Y, Floor));
  return I < LightMap.size() ? LightMap[I] : 0;
}

float TVisionSystem::SightRangeAt(const TTacticalUnit& Viewer, int32_t X, int32_t Y, int32_t Floor) const {
  switch (LightLevelAt(X, Y, Floor)) {
    case 0: return Viewer.SightRange;
    // Range 10 shrinks to 6 in twilight and 3.5 in the dark. Range 8 in the dark would be 2.8 and
    // is raised to 3.
    case 1: return std::max(Viewer.SightRange * 0.6f, 3.0f);
    default: return std::max(Viewer.SightRange * 0.35f, 3.0f);
  }
}

float TVisionSystem::StealthOf(const TTacticalUnit* Unit) const {
  // Light is decisive: on a lit cell neither skills nor stance hide a unit.
  if (!Unit || LightLevelAt(Unit->X, Unit->Y, Unit->Floor) == 0) return 0;
  float S = 0;
  // The mean of both skills with halves kept: levels 3 and 2 give 2.5. Stance adds to it below,
  // also for a unit without a character.
  if (Unit->Character)
    S = static_cast<float>((double(Unit->Character->SkillLevel("skryti_ve_stinu")) +
                            Unit->Character->SkillLevel("tichy_pohyb")) * 0.5);
  if (Unit->Stance == 1) S += 1;
  if (Unit->Stance == 2) S += 2;
  return S;
}

bool TVisionSystem::CanSeeCell(const TTacticalUnit& Viewer, const TVector2& ViewPos, const TVector3& Eye,
                               const TVector2& Facing, int32_t X, int32_t Y, int32_t Floor) const {
  // Works out the cone limit anew on each call; scans over many cells go through a view frame,
  // which holds it ready.
  return Map && SeesCellFrom(*this, *Map, Viewer, ViewPos, Eye, Facing, ConeLimit(Viewer.ViewAngle), X, Y, Floor);
}

void TVisionSystem::MakeViewFrame(const TTacticalUnit& Viewer, TViewFrame& F) const {
  // Requires a map; callers check for one first. The eyes are raised by the height of what the
  // unit stands on.
  F.Eye = GridToWorld(Viewer.X, Viewer.Y, Viewer.Floor) +
          TVector3{0, Viewer.EyeHeight() + Map->StandHeight(Viewer.X, Viewer.Y, Viewer.Floor), 0};
  F.Pos = {static_cast<float>(Viewer.X), static_cast<float>(Viewer.Y)};
  F.Facing = Viewer.FacingVector();
  F.Cone = ConeLimit(Viewer.ViewAngle);
  F.Peeks = 0;
  if (!Viewer.InCover) return;
  int32_t Dirs[2];
  const int32_t N = std::min(CoverDirectionsAt(*Map, Viewer.X, Viewer.Y, Viewer.Floor, Viewer.CoverDir, Dirs, 2), 2);
  for (int32_t I = 0; I < N; ++I) {
    // 0.6 of a step puts the viewing position just past the halfway line to the side cell. The eye
    // keeps its height, and the grid's Y becomes the world's Z.
    const TVector2 S = DirectionVector(Dirs[I]) * 0.6f;
    F.PeekEye[I] = F.Eye + TVector3{S.X, 0, S.Y};
    F.PeekPos[I] = F.Pos + S;
  }
  F.Peeks = N;
  F.CoverFacing = DirectionVector(Viewer.CoverDir);
}

bool TVisionSystem::FrameSeesCell(const TTacticalUnit& Viewer, const TViewFrame& F, int32_t X, int32_t Y,
                                  int32_t Floor) const {
  if (SeesCellFrom(*this, *Map, Viewer, F.Pos, F.Eye, F.Facing, F.Cone, X, Y, Floor)) return true;
  // Peeks look along the cover direction, not along the unit's facing, with the same cone width.
  for (int32_t I = 0; I < F.Peeks; ++I)
    if (SeesCellFrom(*this, *Map, Viewer, F.PeekPos[I], F.PeekEye[I], F.CoverFacing, F.Cone, X, Y, Floor)) return true;
  return false;
}

bool TVisionSystem::UnitSeesCell(const TTacticalUnit& Viewer, int32_t X, int32_t Y, int32_t Floor) const {
  if (!Map) return false;
  TViewFrame F;
  MakeViewFrame(Viewer, F);
  return FrameSeesCell(Viewer, F, X, Y, Floor);
}

bool TVisionSystem::CanSpot(const TTacticalUnit& Viewer, const TTacticalUnit& Target) const {
  if (!UnitSeesCell(Viewer, Target.X, Target.Y, Target.Floor)) return false;
  const float S = StealthOf(&Target);
  if (S <= 0) return true;
  // Stealth shortens the range in cells but not below 1.5, so a diagonal neighbour (1.41 away) is
  // spotted once its cell is seen. Range 3.5 with stealth 2.5 would leave 1 and becomes 1.5.
  const float R = std::max(SightRangeAt(Viewer, Target.X, Target.Y, Target.Floor) - S, 1.5f);
  return R >= CellDistance(Viewer.X, Viewer.Y, Target.X, Target.Y);
}

bool TVisionSystem::TeamSees(int32_t Team, const TTacticalUnitList& Units, const TTacticalUnit& Target) const {
  // Reads the stored team grid, so it depends on UpdateTeam having run since units moved.
  if (CellState(Team, Target.X, Target.Y, Target.Floor) != vsVisible) return false;
  if (StealthOf(&Target) <= 0) return true;
  // A hiding target also needs a living team member that can spot it alone; seeing the cell as a
  // team is not enough.
  for (const auto& U : Units)
    if (U && U->Team == Team && U->IsAlive() && CanSpot(*U, Target)) return true;
  return false;
}

std::string TVisionSystem::CacheKey(const TTacticalUnit& U) const {
  // Holds what the cell test reads from the unit, plus the map and light revisions. Any new input
  // to that test has to be added here, or VisibleCellsOf would return outdated lists.
  return Format("%d,%d,%d,%d,%d,%d,%d,%u,%.2f,%.1f,%.2f,%u", U.X, U.Y, U.Floor, U.Facing, U.Stance,
                U.InCover ? 1 : 0, U.CoverDir, static_cast<uint32_t>(Map ? Map->Revision : 0), U.SightRange,
                U.ViewAngle, U.EyeHeight(), static_cast<uint32_t>(LightRevision));
}

const TUnitVisCache& TVisionSystem::VisibleCellsOf(const TTacticalUnit& Unit) {
  std::string Key = CacheKey(Unit);
  // Entries belong to the unit's address. The returned reference stays valid through later calls,
  // but its contents change when this unit's list is rebuilt.
  std::unique_ptr<TUnitVisCache>& Entry = Caches[&Unit];
  if (Entry && Entry->Key == Key) return *Entry;
  if (!Entry) Entry = std::make_unique<TUnitVisCache>();
  // Stored before the early returns, so an empty result is cached too.
  Entry->Key = std::move(Key);
  std::vector<int32_t>& Cells = Entry->Cells;
  Cells.clear();
  if (!Map) return *Entry;

  const double RD = std::ceil(static_cast<double>(Unit.SightRange));
  // False for a negative or NaN range, which sees nothing.
  if (!(RD >= 0)) return *Entry;
  // The cap keeps the conversion to an integer in range; the box limits are then computed in 64
  // bits and clipped to the map. X 5 with range 7.2 gives R = 8 and X0 = max(0, −3) = 0.
  const int64_t R = static_cast<int64_t>(std::min(RD, 1e9));
  const int32_t Y0 = static_cast<int32_t>(std::max<int64_t>(0, Unit.Y - R));
  const int32_t Y1 = static_cast<int32_t>(std::min<int64_t>(Map->Height - 1, Unit.Y + R));
  const int32_t X0 = static_cast<int32_t>(std::max<int64_t>(0, Unit.X - R));
  const int32_t X1 = static_cast<int32_t>(std::min<int64_t>(Map->Width - 1, Unit.X + R));
  TViewFrame F;
  MakeViewFrame(Unit, F);
  // Scans the box on every floor, as sight can cross floors.
  for (int32_t Fl = 0; Fl < Map->Floors; ++Fl)
    for (int32_t Y = Y0; Y <= Y1; ++Y)
      for (int32_t X = X0; X <= X1; ++X)
        if (FrameSeesCell(Unit, F, X, Y, Fl)) {
          if (Cells.size() == Cells.capacity()) Cells.reserve(2 * Cells.size() + 64);
          Cells.push_back(Map->CellIndex(X, Y, Fl));
        }
  return *Entry;
}

void TVisionSystem::FillVisibleCells(const TTacticalUnit& Unit, std::vector<uint8_t>& Buffer) {
  // Sets cells and clears none, so several units can be merged into one buffer.
  for (const int32_t I : VisibleCellsOf(Unit).Cells)
    if (I >= 0 && static_cast<size_t>(I) < Buffer.size()) Buffer[static_cast<size_t>(I)] = 1;
}

void TVisionSystem::UpdateTeam(int32_t Team, const TTacticalUnitList& Units) {
  TTeamVision* T = TeamVision(Team);
  if (!T) return;
  // Visible is rebuilt from nothing, so cells seen by units that moved or died drop out; Explored
  // just gains cells.
  std::fill(T->Visible.begin(), T->Visible.end(), 0);
  for (const auto& U : Units)
    if (U && U->IsAlive() && U->Team == Team) FillVisibleCells(*U, T->Visible);
  const size_t N = std::min(T->Visible.size(), T->Explored.size());
  for (size_t I = 0; I < N; ++I)
    if (T->Visible[I]) T->Explored[I] = 1;
}

TVisibilityState TVisionSystem::CellState(int32_t Team, int32_t X, int32_t Y, int32_t Floor) const {
  const TTeamVision* T = TeamVision(Team);
  if (!T || !Map || !Map->InBounds(X, Y, Floor)) return vsHidden;
  const size_t I = static_cast<size_t>(Map->CellIndex(X, Y, Floor));
  // Tested before Explored, since a visible cell is normally explored as well.
  if (I < T->Visible.size() && T->Visible[I]) return vsVisible;
  if (I < T->Explored.size() && T->Explored[I]) return vsExplored;
  return vsHidden;
}

std::string TVisionSystem::CellsToText(int32_t Team, bool Seen) const {
  const TTeamVision* T = TeamVision(Team);
  if (!T) return std::string();
  const std::vector<uint8_t>& Cells = Seen ? T->Visible : T->Explored;
  std::string S(Cells.size(), '0');
  for (size_t I = 0; I < S.size(); ++I)
    if (Cells[I]) S[I] = '1';
  return S;
}

void TVisionSystem::CellsFromText(int32_t Team, bool Seen, std::string_view Text) {
  TTeamVision* T = TeamVision(Team);
  if (!T) return;
  std::vector<uint8_t>& Cells = Seen ? T->Visible : T->Explored;
  // Text shorter than the map leaves the remaining cells unset and longer text is cut off; any
  // character but '1' means unset. "11" on four cells gives 1, 1, 0, 0.
  for (size_t I = 0; I < Cells.size(); ++I) Cells[I] = I < Text.size() && Text[I] == '1';
}

}  // namespace quillan
