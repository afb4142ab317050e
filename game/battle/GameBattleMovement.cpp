// The move action: the selected unit walks the shortest path of its movement range to a cell
// and pays for it. Vaults, climbs, leaps and drops on the way are manoeuvres rolled at their
// step: a failure ends the walk in front of the obstacle, a fall lays the unit down for the rest
// of the round, a brilliant roll makes the step free. The walk itself happens frame by frame in
// the battle's update.
#include <algorithm>

#include "base/TavrelFormat.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameBattleInternal.h"
#include "game/rules/DorvekCombat.h"
#include "game/rules/DorvekGrammar.h"

namespace quillan {

using namespace tavrel;
using namespace battle_internal;

namespace {

// The roll of one move kind: the skill, the difficulty and the fatigue it costs before the
// skill's third is taken off.
struct TManeuverRow {
  const char* Skill;
  int32_t Difficulty;
  int32_t Fatigue;
};

// Kinds 2..6; a drop (5) to a lower floor has its own row.
bool ManeuverRowOf(int32_t Kind, bool DownAFloor, TManeuverRow& Row) {
  switch (Kind) {
    case 2: Row = {"akrobacie", 8, 1}; return true;
    case 3: Row = {"splh", 10, 2}; return true;
    case 4: Row = {"splh", 9, 1}; return true;
    case 5: Row = DownAFloor ? TManeuverRow{"akrobacie", 8, 1} : TManeuverRow{"akrobacie", 5, 0}; return true;
    case 6: Row = {"akrobacie", 6, 1}; return true;
    default: return false;
  }
}

// ceil(Cost / Rate) for a rate of at least 1.
int32_t AbpForCost(int32_t Cost, int32_t Rate) {
  return static_cast<int32_t>((std::max<int64_t>(Cost, 0) + Rate - 1) / Rate);
}

}  // namespace

bool TBattle::MoveSelectedTo(int32_t X, int32_t Y, int32_t Floor) {
  if (!CanSelectedAct(0) || !Grid) return false;
  TTacticalUnit* U = Selected;
  TCharacter& C = *U->Character;
  // The range must have been computed for this unit where it stands, and it must be able to move.
  const int32_t R = CellsPerAbp(U);
  if (R < 1 || !Grid->MoveValid || !(Grid->MoveOrigin == MakeGridPoint(U->X, U->Y, U->Floor))) return false;
  int32_t Cost = Grid->MoveCostAt(X, Y, Floor);
  if (Cost < 1 || !Grid->BuildPathTo(X, Y, Floor, Path)) return false;

  TTrap* Trap = nullptr;
  StopBeforeTrap(U, Path, Trap);
  if (Path.Empty()) {
    Grid->ClearMoveCosts();
    UpdateReachable();
    NotifyChanged();
    return true;
  }
  if (!(Path.Last() == MakeGridPoint(X, Y, Floor))) Cost = Grid->MoveCostAt(Path.Last().X, Path.Last().Y, Path.Last().Floor);
  if (!C.CanSpendAbp(AbpForCost(Cost, R))) return false;

  std::string Msg;
  int32_t Refund = 0;
  PerformManeuvers(Msg, U, Path, Cost, Refund);
  const std::string Summary = PathMoveKindsText(*U, Path);
  Cost = std::max<int32_t>(0, AddCosts(Cost, -int64_t(Refund)));
  const int32_t Abp = AbpForCost(Cost, R);
  C.SpendAbp(Abp);
  if (FallenUnit == U) {
    C.AbpPool = 0;
    if (Path.Empty()) {
      FallenUnit = nullptr;
      U->SetStance(2);
    }
  }
  U->SyncFromCharacter();
  if (!Msg.empty()) Log(Msg);
  if (Path.Empty()) {
    Grid->ClearMoveCosts();
    UpdateVision();
    UpdateReachable();
    NotifyChanged();
    return true;
  }

  BreakWindowsOnPath(U, Path);
  if (Stats) {
    TUnitStats& S = Stats->StatsOf(U);
    S.CellsWalked = AddCosts(S.CellsWalked, Path.Count());
    if (!Summary.empty())
      S.Manoeuvres = AddCosts(S.Manoeuvres, std::count(Summary.begin(), Summary.end(), ',') + 1);
  }
  U->MoveAlongPath(Path);
  for (int32_t I = ReactionPairs.Count() - 1; I >= 0; --I) {
    const std::string& Pair = ReactionPairs[I];
    const size_t Arrow = Pair.find('>');
    if (Arrow != std::string::npos && std::string_view(Pair).substr(Arrow + 1) == U->Name) ReactionPairs.Delete(I);
  }
  LastCells.SetValues(U->Name, Format("%d,%d,%d", U->X, U->Y, U->Floor));
  if (Trap) {
    PendingTrap = Trap;
    PendingTrapUnit = U;
  }

  const TGridPoint& L = Path.Last();
  if (!Combat)
    Log(Format("%s jde na [%d,%d]%s.", U->DisplayName(), L.X, L.Y, Summary));
  else if (!Summary.empty())
    Log(Format("%s: pohyb na [%d,%d] patro %d%s za %d ABP, zbývá %d.", U->DisplayName(), L.X, L.Y, int64_t(L.Floor) + 1, Summary,
               Abp, U->Ap));
  else if (U->Stance == 1)
    Log(Format("%s se přesouvá v podřepu na [%d,%d] za %d ABP, zbývá %d.", U->DisplayName(), L.X, L.Y, Abp, U->Ap));
  else if (U->Stance == 2)
    Log(Format("%s se plazí na [%d,%d] za %d ABP, zbývá %d.", U->DisplayName(), L.X, L.Y, Abp, U->Ap));
  else if (C.Running)
    Log(Format("%s běží na [%d,%d] za %d ABP, zbývá %d.", U->DisplayName(), L.X, L.Y, Abp, U->Ap));
  else
    Log(Format("%s: pohyb na [%d,%d] patro %d za %d ABP, zbývá %d.", U->DisplayName(), L.X, L.Y, int64_t(L.Floor) + 1, Abp,
               U->Ap));
  Grid->ClearMoveCosts();
  NotifyChanged();
  return true;
}

void TBattle::PerformManeuvers(std::string& Msg, TTacticalUnit* Unit, TGridPointList& Path, int32_t& Cost,
                               int32_t& Refund) {
  Msg.clear();
  Refund = 0;
  Cost = Path.Empty() || !Grid ? 0 : Grid->MoveCostAt(Path.Last().X, Path.Last().Y, Path.Last().Floor);
  if (!Unit || !Unit->Character || Path.Empty() || !Grid) return;
  TCharacter& C = *Unit->Character;
  TGridPoint Prev = MakeGridPoint(Unit->X, Unit->Y, Unit->Floor);
  int32_t PrevCost = 0;
  for (int32_t I = 0; I < Path.Count(); ++I) {
    const TGridPoint P = Path[I];
    const int32_t Kind = Grid->StepKind(Prev.X, Prev.Y, Prev.Floor, P.X, P.Y, P.Floor);
    TManeuverRow Row;
    if (ManeuverRowOf(Kind, Prev.Floor > P.Floor, Row)) {
      const std::string_view KindName = MoveKindNames[static_cast<size_t>(Kind)];
      const std::string_view Failed = ByNameGender(MoveKindGenders[static_cast<size_t>(Kind)], "nepovedl",
                                                   "nepovedla", "nepovedlo", "nepovedly");
      TDorvekRandom Random = NewRandom(Unit->Name, Format("manévr %d,%d,%d", P.X, P.Y, P.Floor));
      TManeuverResult Result;
      RollExtremeAction(Result, C, Row.Skill, Row.Difficulty, Random);
      LogRoll(Format("%s – %s: %s", Unit->DisplayName(), KindName, Result.Text));
      C.Fbu = std::max(0, AddCosts(C.Fbu, -int64_t(ManeuverDifficulty(C, Row.Skill, Row.Fatigue))));
      if (Result.Outcome == 0) {
        Cost = PrevCost;
        Path.SetCount(I);
        FallenUnit = Unit;
        if (Stats) {
          TUnitStats& S = Stats->StatsOf(Unit);
          S.Falls = AddCosts(S.Falls, 1);
        }
        Msg = Format("%s: %s se %s – PÁD (přirozená %d), leží a v tomto kole už nejedná.", Unit->DisplayName(), KindName,
                     Failed, Result.Dice);
        return;
      }
      if (Result.Outcome == 1) {
        Cost = Grid->MoveCostAt(P.X, P.Y, P.Floor);
        Path.SetCount(I);
        Msg = Format("%s: %s se %s (%d proti %d), zůstává před překážkou.", Unit->DisplayName(), KindName, Failed,
                     Result.Total, Row.Difficulty);
        return;
      }
      if (Result.Outcome == 3) {
        Refund = AddCosts(Refund, int64_t(Grid->MoveCostAt(P.X, P.Y, P.Floor)) - PrevCost);
        if (!Msg.empty()) Msg += " ";
        Msg += Format("%s: %s bravurně (přirozená %d) – bez ABP.", Unit->DisplayName(), KindName, Result.Dice);
        // A moment's rest on the way is enough to fill the magazine.
        TInventoryItem* Weapon = WeaponForMode(C, amFirearm);
        if (Weapon && Weapon->Def && !Weapon->Def->Magazines.empty() && Weapon->Rounds < Weapon->Def->Magazines.front() &&
            C.FindAmmoFor(Weapon)) {
          std::string Text;
          if (CheckReload(C, Weapon, std::string_view(), Text) > 0)
            Msg += Format(" Cestou %s %s.", ByGender(&C, "dobil", "dobila"), ItemAccusative(*Weapon->Def));
        }
      }
    }
    PrevCost = Grid->MoveCostAt(P.X, P.Y, P.Floor);
    Prev = P;
  }
}

}  // namespace quillan
