// The battle's bridge to the vision system and the movement range: team vision after every
// change, the enemies the player has seen, alerts, the reachable cells of the selected unit,
// facing and turning, noise, and the texts that describe a unit.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/TavrelFormat.h"
#include "game/battle/GameBattle.h"
#include "game/rules/DorvekCombat.h"
#include "game/rules/DorvekData.h"
#include "game/rules/DorvekGrammar.h"

namespace quillan {

using namespace tavrel;

// ---------------------------------------------------------------------------------------------
// Vision

void TBattle::UpdateVision() {
  if (!Vision) return;
  Vision->UpdateTeam(CurrentTeam, Units);
  // When both are the same team, one update is enough.
  if (ViewTeam != CurrentTeam) Vision->UpdateTeam(ViewTeam, Units);
  // Both steps read the team vision computed above, so they have to come after it.
  RefreshSpotted();
  AlertTeamsThatSeeEnemies();
}

// Only ever adds names. Spotted is a memory, which is why IsUnitRevealed stays true for an enemy
// that has walked out of sight.
void TBattle::RefreshSpotted() {
  if (!Vision) return;
  for (const auto& U : Units)
    if (U->IsAlive() && U->Team != ViewTeam && Vision->TeamSees(ViewTeam, Units, *U)) Spotted.Add(U->Name);
}

// Works in two passes: first which teams have a living unit of another team on a visible cell,
// then the alert for each living member of those teams, also those who see nothing themselves.
// Nothing here takes an alert back.
void TBattle::AlertTeamsThatSeeEnemies() {
  if (!Vision) return;
  // Indexed by team number, so slot 0 stays unused; Last keeps the loop inside the array even if
  // TeamCount is larger than MaxTeam.
  std::array<bool, MaxTeam + 1> Sees{};
  const int32_t Last = std::min(TeamCount, MaxTeam);
  for (int32_t T = 1; T <= Last; ++T)
    for (const auto& U : Units)
      if (U->IsAlive() && U->Team != T && Vision->IsCellVisible(T, U->X, U->Y, U->Floor)) {
        Sees[static_cast<size_t>(T)] = true;
        break;
      }
  for (const auto& U : Units)
    if (U->IsAlive() && U->Team >= 1 && U->Team <= MaxTeam && Sees[static_cast<size_t>(U->Team)]) U->Alerted = true;
}

// Without fog, or without a vision system, each cell counts as visible.
TVisibilityState TBattle::CellVisibility(int32_t X, int32_t Y, int32_t Floor) const {
  if (FogOfWar && Vision) return Vision->CellState(ViewTeam, X, Y, Floor);
  return vsVisible;
}

bool TBattle::IsUnitVisible(const TTacticalUnit* Unit) const {
  if (!Unit) return false;
  return !FogOfWar || Unit->Team == ViewTeam || (Vision && Vision->TeamSees(ViewTeam, Units, *Unit));
}

// Same test as IsUnitVisible, but for PlayerTeam, which need not be the team whose view is shown.
bool TBattle::IsUnitVisibleToPlayer(const TTacticalUnit* Unit) const {
  if (!Unit) return false;
  return !FogOfWar || Unit->Team == PlayerTeam || (Vision && Vision->TeamSees(PlayerTeam, Units, *Unit));
}

// Seen now or at some time before; wider than IsUnitVisible, which asks only about the present.
bool TBattle::IsUnitRevealed(const TTacticalUnit* Unit) const {
  if (!Unit) return false;
  return !FogOfWar || Unit->Team == ViewTeam || IsUnitVisible(Unit) || Spotted.Contains(Unit->Name);
}

// True only for a hidden cell that borders on one that is not hidden; a cell that isn't hidden
// gives false.
bool TBattle::CellOrNeighbourVisibility(int32_t X, int32_t Y, int32_t Floor) const {
  if (!Grid || CellVisibility(X, Y, Floor) != vsHidden) return false;
  // A full-height block looks two cells far (24 neighbours instead of 8), so it still counts when
  // another block stands between it and the seen cell.
  const int32_t R = Grid->IsFullHeightBlock(X, Y, Floor) ? 2 : 1;
  for (int32_t DY = -R; DY <= R; ++DY)
    for (int32_t DX = -R; DX <= R; ++DX) {
      if (DX == 0 && DY == 0) continue;
      // Computed in 64 bits, so that a coordinate at the edge of the 32-bit range can't overflow
      // before the bounds test.
      const int64_t NX = int64_t(X) + DX, NY = int64_t(Y) + DY;
      if (NX < 0 || NY < 0 || NX >= Grid->Width || NY >= Grid->Height) continue;
      if (CellVisibility(static_cast<int32_t>(NX), static_cast<int32_t>(NY), Floor) != vsHidden) return true;
    }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Movement range

void TBattle::PrepareGridForUnit(const TTacticalUnit* Unit) {
  // The grid holds the abilities of one unit at a time, so this has to run before move costs are
  // computed for another one. A null unit resets them to no vaulting and no bonus.
  if (!Grid) return;
  Grid->WindowVault = Unit && !Unit->IsAnimal && !Unit->IsCivilian;
  const TCharacter* C = Unit ? Unit->Character.get() : nullptr;
  // Whole-number halves: skill 3 gives a bonus of 1, skill 1 gives none.
  Grid->JumpBonus = C ? C->SkillLevel("akrobacie") / 2 : 0;
  Grid->ClimbBonus = C ? C->SkillLevel("splh") / 2 : 0;
}

void TBattle::UpdateReachable() {
  if (!Grid) return;
  // If any condition fails, or the unit can't move at all (rate 0), control falls through to
  // ClearMoveCosts, so the range of an earlier selection never stays on the grid.
  if (Selected && Selected == CurrentUnit && Selected->CanAct() && Winner == 0 && Selected->Character) {
    PrepareGridForUnit(Selected);
    const int32_t R = CellsPerAbp(Selected);
    if (R >= 1) {
      // Budget of at most 2^31 − 1 (pools are 32-bit, the rates at most 4).
      const int64_t Budget = std::min<int64_t>(int64_t(std::max(Selected->Ap, 0)) * R, 2147483647);
      // The budget is in movement cost, not in ABP: 6 points at a rate of 2 make 12. MoveAbpCost
      // converts back.
      ComputeMoveCostsFrom(Selected->X, Selected->Y, Selected->Floor, static_cast<int32_t>(Budget));
      return;
    }
  }
  Grid->ClearMoveCosts();
}

void TBattle::ComputeMoveCostsFrom(int32_t X, int32_t Y, int32_t Floor, int32_t MaxCost) {
  if (!Grid) return;
  FillOccupancy();
  // The flag holds only during the search. The destructor of Done drops it on each way out, an
  // exception included, so this occupancy isn't taken for current once units have moved.
  FOccupancyReady = true;
  struct TDone {
    bool& Ready;
    ~TDone() { Ready = false; }
  } Done{FOccupancyReady};
  Grid->ComputeMoveCosts(X, Y, Floor, MaxCost, 1.0f);
}

// Movement cost covered by one point; 0 means that the unit can't move.
int32_t TBattle::CellsPerAbp(const TTacticalUnit* Unit) const {
  const TCharacter* C = Unit ? Unit->Character.get() : nullptr;
  if (!C || C->HasStatus("root") || C->Incapacitated) return 0;
  int32_t R = C->Running ? 4 : Unit->Stance == 0 ? 2 : 1;
  // The two halvings add up but never go below 1: a runner with a disabled leg on ice goes 4, 2,
  // 1.
  if (C->LegDisabled()) R = std::max(R / 2, 1);
  if (C->HasStatus("ice")) R = std::max(R / 2, 1);
  return R;
}

int32_t TBattle::MoveAbpCost(int32_t X, int32_t Y, int32_t Floor) const {
  if (!Grid) return -1;
  const int32_t C = Grid->MoveCostAt(X, Y, Floor);
  if (C > 0 && Selected) {
    const int32_t R = CellsPerAbp(Selected);
    // Rounds up, as a started point is paid whole: cost 5 at rate 2 gives (5 + 1) / 2 = 3. Costs
    // of zero or less are returned unchanged.
    if (R >= 2) return static_cast<int32_t>((int64_t(C) + R - 1) / R);
  }
  return C;
}

bool TBattle::BuildPath(int32_t X, int32_t Y, int32_t Floor, TGridPointList& List) const {
  if (!Grid) {
    List.Clear();
    return false;
  }
  return Grid->BuildPathTo(X, Y, Floor, List);
}

// Cost is in ABP, as MoveAbpCost gives it, not in movement cost.
bool TBattle::CanAttackAfterMove(int32_t Cost) const {
  if (!Selected || !Selected->Character || Selected->Character->Running) return false;
  const TCharacter& C = *Selected->Character;
  int32_t Cheapest = AttackAbpCost(C, amMelee);
  if (const int32_t Mode = ShootModeFor(Selected); Mode != 0)
    Cheapest = std::min(Cheapest, AttackAbpCost(C, static_cast<TAttackMode>(Mode)));
  const int64_t Left = int64_t(C.AbpPool) - Cost;
  // Half the price of the cheapest attack is enough, but at least one point must be left: with a
  // price of 5, 3 points pass (6 ≥ 5) and 2 don't (4 < 5).
  return Left >= 1 && 2 * Left >= Cheapest;
}

// ---------------------------------------------------------------------------------------------
// Facing

int32_t TBattle::TurnCostToward(const TTacticalUnit* Unit, int32_t X, int32_t Y) const {
  if (!Unit || (Unit->X == X && Unit->Y == Y)) return 0;
  // Turning to a neighbouring cell is free whatever the angle.
  if (std::max(std::llabs(int64_t(X) - Unit->X), std::llabs(int64_t(Y) - Unit->Y)) < 2) return 0;
  // Directions run in a circle of eight, so a difference over 4 is taken the other way round: from
  // 7 to 1 it is 6, hence 2 steps, which is free. Three or four steps cost one point.
  int32_t D = std::abs(DirectionBetween(Unit->X, Unit->Y, X, Y) - Unit->Facing) % 8;
  if (D > 4) D = 8 - D;
  return D > 2 ? 1 : 0;
}

// Turns at no cost and without a vision update, unlike TurnUnitTowardCell.
void TBattle::FaceCell(int32_t X, int32_t Y) {
  if (Selected && (X != Selected->X || Y != Selected->Y))
    Selected->SetFacing(DirectionBetween(Selected->X, Selected->Y, X, Y));
}

void TBattle::TurnTowardCell(int32_t X, int32_t Y) { TurnUnitTowardCell(Selected, X, Y); }

void TBattle::TurnUnitTowardCell(TTacticalUnit* Unit, int32_t X, int32_t Y) {
  if (!Unit) return;
  // Has to be taken before SetFacing, since the price depends on the old facing.
  const int32_t Cost = TurnCostToward(Unit, X, Y);
  if (Cost > 0) {
    if (Unit->Character) Unit->Character->SpendAbp(Cost);
    Log(Format("%s se otáčí k cíli (−%d ABP).", Unit->DisplayName(), Cost));
  }
  if (X != Unit->X || Y != Unit->Y) Unit->SetFacing(DirectionBetween(Unit->X, Unit->Y, X, Y));
  // Only a paid turn refreshes vision here; after a free one the facing has changed but the team's
  // vision is still the old one.
  if (Cost > 0) UpdateVision();
}

bool TBattle::WouldSeeCell(TTacticalUnit* Unit, int32_t X, int32_t Y, int32_t Floor) {
  if (!Vision || !Unit) return false;
  if (Unit->X == X && Unit->Y == Y) return true;
  const int32_t Facing = Unit->Facing;
  // Turns the unit for the length of one question and puts the old facing back; a return added in
  // between would leave it turned.
  Unit->SetFacing(DirectionBetween(Unit->X, Unit->Y, X, Y));
  const bool Sees = Vision->UnitSeesCell(*Unit, X, Y, Floor);
  Unit->SetFacing(Facing);
  return Sees;
}

// Turns a standing unit at no cost: toward its target of this round, else the nearest enemy its
// team sees, else the most open direction. A walking unit is refused, so callers wait for the end
// of the walk.
void TBattle::AutoFace(TTacticalUnit* Unit) {
  if (!Unit || !Unit->IsAlive() || Unit->Walking || Unit->IsAnimal || !Vision || !Grid) return;
  if (Unit->Character && Unit->Character->Incapacitated) return;
  const TTacticalUnit* Target = nullptr;
  // A target from an earlier round no longer holds the unit's attention, and outside combat none
  // does.
  if (Combat && Unit->LastTarget && Unit->LastTarget->IsAlive() && Unit->LastTargetRound == Turn)
    Target = Unit->LastTarget;
  if (!Target) {
    float Best = 1e9f;
    for (const auto& U : Units) {
      if (!U->IsAlive() || U->Team == Unit->Team || U->IsCivilian || U->Faction == "zver") continue;
      if (!Vision->TeamSees(Unit->Team, Units, *U)) continue;
      const float D = CellDistance(Unit->X, Unit->Y, U->X, U->Y);
      // Strictly less: of two enemies equally far the one earlier in Units wins, so the choice is
      // stable.
      if (D < Best) {
        Best = D;
        Target = U.get();
      }
    }
  }
  int32_t Direction;
  if (!Target) {
    // With no enemy in sight a unit in cover keeps its facing.
    if (Unit->InCover) return;
    Direction = MostOpenDirection(*Grid, *Unit);
  } else {
    if (Target->X == Unit->X && Target->Y == Unit->Y) return;
    Direction = DirectionBetween(Unit->X, Unit->Y, Target->X, Target->Y);
  }
  // Skips two vision updates and a notification when nothing would change.
  if (Direction == Unit->Facing) return;
  Unit->SetFacing(Direction);
  // UpdateVision would refresh CurrentTeam, but this unit may belong to another team, for example
  // when it turns outside its own turn.
  Vision->UpdateTeam(Unit->Team, Units);
  if (Unit->Team != ViewTeam) Vision->UpdateTeam(ViewTeam, Units);
  RefreshSpotted();
  AlertTeamsThatSeeEnemies();
  NotifyChanged();
}

// Counts the free cells in one direction, at most 12, up to the map's edge, a full-height block or
// an obstacle that isn't below 1.5. The unit's own cell isn't counted: a wall in the fourth cell
// gives 3.
int32_t FreeRun(const TGridMap& Map, const TTacticalUnit& Unit, int32_t Direction) {
  const auto& O = FacingOffsets[static_cast<size_t>(Direction & 7)];
  int64_t X = Unit.X, Y = Unit.Y;
  int32_t Run = 0;
  while (Run < 12) {
    X += O[0];
    Y += O[1];
    if (X < 0 || Y < 0 || X >= Map.Width || Y >= Map.Height) break;
    const int32_t CX = static_cast<int32_t>(X), CY = static_cast<int32_t>(Y);
    if (!Map.InBounds(CX, CY, Unit.Floor) || Map.IsFullHeightBlock(CX, CY, Unit.Floor) ||
        !HeightBelow(Map.ObstacleHeight(CX, CY, Unit.Floor), 1.5f))
      break;
    ++Run;
  }
  return Run;
}

int32_t MostOpenDirection(const TGridMap& Map, const TTacticalUnit& Unit) {
  std::array<int32_t, 8> R{};
  for (int32_t D = 0; D < 8; ++D) R[static_cast<size_t>(D)] = FreeRun(Map, Unit, D);
  // The direction counts twice and its two neighbours once, so a wide opening beats a narrow gap:
  // a run of 12 between two walls scores 24, while 8 with 8 on both sides scores 32. D + 7 is the
  // step back without a negative index.
  const auto Score = [&R](int32_t D) {
    return 2 * R[static_cast<size_t>(D)] + R[static_cast<size_t>((D + 7) % 8)] + R[static_cast<size_t>((D + 1) % 8)];
  };
  // Starts from the present facing and replaces it only for a better score, so a tie causes no
  // turn.
  int32_t Best = Unit.Facing & 7, BestScore = Score(Best);
  for (int32_t D = 0; D < 8; ++D)
    if (Score(D) > BestScore) {
      Best = D;
      BestScore = Score(D);
    }
  return Best;
}

// ---------------------------------------------------------------------------------------------
// Noise

void TBattle::AlertNear(int32_t X, int32_t Y, int32_t Floor, float Radius, int32_t Team) {
  // Team 0 stands for all teams.
  for (const auto& U : Units)
    if (U->IsAlive() && (Team == 0 || U->Team == Team) && CellDistance(U->X, U->Y, X, Y) <= Radius) U->Alerted = true;
}

void TBattle::MakeNoise(int32_t X, int32_t Y, int32_t Floor, float Loudness, TTacticalUnit* Source) {
  // The radius is four times the loudness: 3.0, as for a reaction shot, reaches 12. Source isn't
  // left out, and its own team is alerted as well.
  AlertNear(X, Y, Floor, 4 * Loudness, 0);
  if (OnNoise) OnNoise(X, Y, Floor, Loudness, Source);
}

// ---------------------------------------------------------------------------------------------
// Texts

std::string TBattle::CoverDescription(const TTacticalUnit& Unit) const {
  if (!Grid) return "bez krytí";
  // Out of cover the text offers the best cover at hand; in cover it describes the one in use and
  // its bonus by stance.
  if (!Unit.InCover) {
    int32_t Dir;
    const int32_t Value = BestCoverDirection(*Grid, Unit, Dir);
    if (Value <= 0) return "bez krytí";
    // Value may exceed the table of names, so anything above 2 gets the last name used here.
    return Format("krytí dostupné: %s (%s) [B]", CoverLevelNames[static_cast<size_t>(std::min(Value, 2))],
                  DirectionNames[static_cast<size_t>(Dir & 7)]);
  }
  static constexpr const char* Bonus[3] = {"+4", "+7", "+10"};
  const int32_t Kind = CoverInDirection(*Grid, Unit.X, Unit.Y, Unit.Floor, Unit.CoverDir);
  const char* Where = Kind == 1 ? "kryje se za plotem" : "kryje se u zdi";
  std::string R = Format("%s (%s), %s", Where, DirectionNames[static_cast<size_t>(Unit.CoverDir & 7)],
                         Bonus[std::clamp(Unit.Stance, 0, 2)]);
  const int32_t N = CoverDirectionsAt(*Grid, Unit.X, Unit.Y, Unit.Floor, Unit.CoverDir, nullptr, 1);
  if (N > 0) R += Format(", vykukuje za roh (%d)", N);
  return R;
}

std::string TBattle::UnitDetailsText(const TTacticalUnit& Unit) const {
  if (!Unit.Character) return std::string();
  const TCharacter& C = *Unit.Character;
  std::string R = Format("FBU %d/%d (%s)  PBU %d/%d  náklad %.1f/%.0f kg  štěstí %d/%d", C.Fbu, C.MaxFbu,
                         FatigueName(&C, C.FatigueLevel()), C.Pbu, C.MaxPbu,
                         C.CarriedWeight(), C.LightLoadLimit(), C.Luck, C.LuckMax);
  const int32_t Load = C.LoadLevel();
  if (Load == 1) R += ByGender(&C, " (přetížen: unavený)", " (přetížena: unavená)");
  if (Load == 2) R += ByGender(&C, " (přetížen: vyčerpaný)", " (přetížena: vyčerpaná)");
  const TDorvekDB* Db = DorvekDB();
  std::string Wounds;
  // Hit locations are the sums of two dice, 2 to 12, and serve directly as indexes into Wounds.
  for (int32_t L = 2; L <= 12; ++L) {
    // Capped at 4 to stay within the severity names; wounds below 2 are left out of the text.
    const int32_t Severity = std::min(C.Wounds[L], 4);
    if (Severity < 2) continue;
    if (!Wounds.empty()) Wounds += ", ";
    // Without the database the bare number of the location is shown.
    const std::string Id = Db ? Db->HitLocationName(L) : std::to_string(L);
    Wounds += (Db ? Db->LocationName(Id) : Id) + " (" + std::string(WoundSeverityNames[static_cast<size_t>(Severity)]) +
              ")";
  }
  if (!Wounds.empty()) R += "  zranění: " + Wounds;
  if (!C.Statuses.empty()) {
    R += "  stavy: ";
    for (size_t I = 0; I < C.Statuses.size(); ++I) {
      if (I > 0) R += ", ";
      R += C.Statuses[I]->DisplayText();
    }
  }
  if (C.Incapacitated) R += ByGender(&C, "  VYŘAZEN", "  VYŘAZENA");
  return R;
}

std::string TBattle::MovePreviewText(int32_t X, int32_t Y, int32_t Floor) const {
  // A cell with a cost of zero or less gets no text, so a path is built only for a real move.
  if (!Selected || !Grid || Grid->MoveCostAt(X, Y, Floor) <= 0) return std::string();
  TGridPointList P;
  if (!Grid->BuildPathTo(X, Y, Floor, P)) return std::string();
  return PathMoveKindsText(*Selected, P);
}

// Each step is judged from the cell before it, the first one from where the unit stands now.
std::string TBattle::PathMoveKindsText(const TTacticalUnit& Unit, const TGridPointList& P) const {
  TGridPoint From = MakeGridPoint(Unit.X, Unit.Y, Unit.Floor);
  std::string List;
  for (int32_t I = 0; I < P.Count(); ++I) {
    const TGridPoint& To = P[I];
    const int32_t K = ActiveGridMap ? ActiveGridMap->StepKind(From.X, From.Y, From.Floor, To.X, To.Y, To.Floor)
                                    : StepKindByCells(From.X, From.Y, From.Floor, To.X, To.Y, To.Floor);
    // Only kinds 2 to 6 are named, and repeats are kept: steps of kinds 1, 3, 1, 3 give the name
    // of kind 3 twice.
    if (K >= 2 && K <= 6) {
      if (!List.empty()) List += ", ";
      List += MoveKindNames[static_cast<size_t>(K)];
    }
    From = To;
  }
  return List.empty() ? std::string() : " (" + List + ")";
}

}  // namespace quillan
