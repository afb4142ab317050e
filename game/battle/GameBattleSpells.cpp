// The spell action: whether the selected unit may cast its chosen combat spell at a cell and
// how likely it succeeds, the units the spell affects (the caster, one unit, everybody in a
// radius or in a cone), and the cast that the rules resolve.
#include <algorithm>
#include <cmath>

#include "base/TavrelFormat.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameBattleInternal.h"
#include "game/rules/DorvekCombat.h"
#include "game/rules/DorvekData.h"

namespace quillan {

using namespace tavrel;
using namespace battle_internal;

namespace {

// Cos of about 45°: a cone takes the units within that angle of its direction.
constexpr float ConeCosine = 0.7f;
// Within this distance of an area's centre nothing stands between it and a unit.
constexpr float AreaCore = 0.5f;
// Both ends of the line from the area's centre to a unit are taken at this height.
constexpr float AreaRayHeight = 0.5f;

}  // namespace

// Changes nothing in the battle's turn; CastSpell runs the same check first, so the preview and
// the cast refuse for the same reasons. On refusal the chance stays 0 and Reason holds the text
// for the player.
bool TBattle::CheckSpellCast(int32_t X, int32_t Y, int32_t Floor, int32_t& ChancePercent, std::string& Reason) {
  ChancePercent = 0;
  Reason.clear();
  if (!CanSelectedAct(0) || !Grid) {
    Reason = "jednotka není na řadě";
    return false;
  }
  const TSpellDef* Spell = SelectedSpell();
  if (!Spell) {
    Reason = "žádné kouzlo (J přepíná)";
    return false;
  }
  TTacticalUnit* U = Selected;
  const TCharacter& C = *U->Character;
  if (C.Running) {
    Reason = "postava běží - v tomto kole už nic jiného";
    return false;
  }
  if (!CanCastSpell(C, Spell, Reason)) return false;
  // Turning toward the cell is paid as well: a spell of 4 ABP with a turn of 1 needs 5.
  const int32_t Cost = AddCosts(SpellAbpCost(C, *Spell), TurnCostToward(U, X, Y));
  if (!C.CanSpendAbp(Cost)) {
    Reason = Format("potřeba %d ABP včetně otočení", Cost);
    return false;
  }
  if (!Grid->InBounds(X, Y, Floor)) {
    Reason = "mimo mapu";
    return false;
  }
  const float Range = SpellRange(C, *Spell);
  TTacticalUnit* Target = UnitAt(X, Y, Floor);
  // An unseen unit is treated as an empty cell, so the answer doesn't give its presence away.
  if (!IsUnitVisible(Target)) Target = nullptr;
  const bool Area = SpellRadius(*Spell) > 0;
  // Spells on the caster or without range skip the range and sight checks below. With an area they
  // accept a click on another cell, without one only the caster's own.
  if (Spell->CombatBool("self", false) || Range <= 0) {
    if (Target != U && !Area) {
      Reason = "kouzlo působí jen na sesilatele (klikni na sebe)";
      return false;
    }
  } else {
    if (CellDistance(U->X, U->Y, X, Y) > Range) {
      Reason = Format("mimo dosah kouzla (%.0f m)", Range);
      return false;
    }
    // Only a spell for a single target needs a visible unit; areas and "ice_area" may be aimed at
    // bare ground.
    if (!Target && !Area && Spell->CombatKind() != "ice_area") {
      Reason = "klikni na cíl kouzla";
      return false;
    }
    if (CellVisibility(X, Y, Floor) != vsVisible && !WouldSeeCell(U, X, Y, Floor)) {
      Reason = "cíl není vidět";
      return false;
    }
    // Only the clicked unit is checked. Friends elsewhere in the area don't stop the cast and are
    // affected like the rest.
    if (Target && Target->Team == U->Team && Spell->IsHostile()) {
      Reason = "útočné kouzlo na spolubojovníka";
      return false;
    }
  }
  // Without a hostile target this is the chance of the casting alone. With one, both chances
  // multiply: 0.8 to cast and 0.5 to take effect show 40.
  float Chance = SpellCastChance(C, *Spell) * 100.0f;
  if (Target && Target->Character && Spell->IsHostile())
    Chance = SpellEffectChance(C, Target->Character.get(), *Spell) * SpellCastChance(C, *Spell) * 100.0f;
  ChancePercent = static_cast<int32_t>(std::nearbyint(Chance));
  return true;
}

bool TBattle::CastSpell(int32_t X, int32_t Y, int32_t Floor) {
  int32_t Chance;
  std::string Reason;
  if (!CheckSpellCast(X, Y, Floor, Chance, Reason)) {
    Log("Kouzlo: " + Reason + ".");
    return false;
  }
  TTacticalUnit* Caster = Selected;
  TCharacter& C = *Caster->Character;
  const TSpellDef* Spell = SelectedSpell();
  TTacticalUnit* Clicked = UnitAt(X, Y, Floor);
  const float Radius = SpellRadius(*Spell);
  const bool Self = Spell->CombatBool("self", false);
  const std::string Kind = Spell->CombatKind();
  TUnitRefs Targets;
  if (Self && Radius == 0) {
    Targets.push_back(Caster);
  } else if (Radius > 0 && Kind == "damage_cone") {
    // The difference is taken in 64 bits so that far-off coordinates can't overflow. A click on
    // the caster's own cell leaves a zero direction, which no unit matches.
    TVector2 Direction{static_cast<float>(int64_t(X) - Caster->X), static_cast<float>(int64_t(Y) - Caster->Y)};
    if (Direction.X != 0 || Direction.Y != 0) Direction = Direction.Normalize();
    for (const auto& P : Units) {
      TTacticalUnit* V = P.get();
      if (V == Caster || !V->IsAlive() || V->Floor != Floor) continue;
      // Written as a negation so that a distance or radius that is not a number excludes the unit.
      if (!(CellDistance(Caster->X, Caster->Y, V->X, V->Y) <= Radius)) continue;
      const TVector2 To =
          TVector2{static_cast<float>(int64_t(V->X) - Caster->X), static_cast<float>(int64_t(V->Y) - Caster->Y)}
              .Normalize();
      // The product of two unit vectors is the cosine between them: facing (1, 0), a unit at
      // offset (2, 1) gives 0.89 and is hit, one at (1, 2) gives 0.45 and is not.
      if (To.X * Direction.X + To.Y * Direction.Y >= ConeCosine) Targets.push_back(V);
    }
  } else if (Radius <= 0) {
    if (Clicked) Targets.push_back(Clicked);
  } else {
    for (const auto& P : Units) {
      TTacticalUnit* V = P.get();
      // The caster is left out only for a self spell; otherwise it can be caught in its own area.
      if (!V->IsAlive() || V->Floor != Floor || (Self && V == Caster)) continue;
      const float D = CellDistance(V->X, V->Y, X, Y);
      if (!(D <= Radius)) continue;
      if (D > AreaCore && !Grid->HasLineOfFire(X, Y, Floor, AreaRayHeight, V->X, V->Y, V->Floor, AreaRayHeight)) continue;
      Targets.push_back(V);
    }
    if (Kind == "blind_area") std::erase(Targets, Caster);
  }
  TCharacterArray Characters;
  // Units without a character are not passed to the rules but stay in Targets for the steps after
  // the cast.
  for (TTacticalUnit* V : Targets)
    if (V->Character) Characters.push_back(V->Character.get());

  TurnTowardCell(X, Y);
  TDorvekRandom Random = NewRandom(Caster->Name, Spell->Id);
  TSpellResult R;
  ResolveSpell(R, C, Spell, Characters, Random);
  // The caster has already turned by now, but noise, effects and the follow-up on the targets are
  // skipped.
  if (!R.Done) {
    Log("Kouzlo: " + R.Error + ".");
    return false;
  }
  Log(R.Summary);
  LogRoll(R.Log);
  MakeNoise(Caster->X, Caster->Y, Caster->Floor, 1.0f, Caster);
  Caster->PlayAction("cast", 0);
  ShowEffect(6, UnitEffectPoint(*Caster), GridToWorld(X, Y, Floor), 0, 1);
  const bool Hostile = Spell->IsHostile();
  // Each target is settled before the caster, then victory is checked, and only then are sight and
  // reach recomputed for those still standing.
  for (TTacticalUnit* V : Targets) {
    if (Hostile && OnAttack && V->Team != Caster->Team) OnAttack(Caster, V);
    AfterAction(V, Caster);
  }
  AfterAction(Caster, nullptr);
  CheckVictory();
  UpdateVision();
  UpdateReachable();
  NotifyChanged();
  return true;
}

}  // namespace quillan
