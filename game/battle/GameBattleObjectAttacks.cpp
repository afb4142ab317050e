// Breaking furniture by a melee blow, a shot or a thrown weapon; the estimate of an attack on a
// unit from a cell the attacker may not stand on yet (for the AI's rating of cells); and the text
// that describes what the viewing team knows lies on a cell.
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

// Where a shot at a piece of furniture aims.
TVector3 ObjectAimPoint(const TMapObject& Object) {
  // Aims at 0.6 of the object's height, so a piece 1.5 high is hit 0.9 above its cell's base.
  return GridToWorld(Object.X, Object.Y, Object.Level) + TVector3{0, 0.6f * Object.Height(), 0};
}

// The mode of an attack on furniture: a blow, the unit's shot, or, for a unit without a shot in
// the throwing-weapon mode, its thrown weapon; 0 (melee) with Melee false means no way to attack.
TAttackMode ObjectAttackMode(const TBattle& B, const TTacticalUnit& Unit, bool Melee) {
  // CheckObjectAttack and AttackObject both choose the mode here, so the attack carried out is the
  // one that was checked.
  if (Melee || !Unit.Character) return amMelee;
  if (const int32_t Shot = B.ShootModeFor(&Unit); Shot != 0) return static_cast<TAttackMode>(Shot);
  // Throwing weapons with an area effect are left out; only those that strike a single target are
  // used on furniture.
  if (B.ThrowWeapon)
    if (const TItemDef* D = WeaponDefForMode(*Unit.Character, amThrown); D && !D->HasArea()) return amThrown;
  return amMelee;
}

// The situation of an attack on the object from the unit's cell.
void ObjectSituation(TSituation& S, const TTacticalUnit& Unit, const TMapObject& Object, TAttackMode Mode) {
  InitSituation(S);
  // A blow counts cells with diagonals as one step, matching the reach test, while shots and
  // throws use CellDistance. BurstRounds is not set here; AttackObject adds it.
  S.Distance = Mode == amMelee ? static_cast<float>(ChebyshevCells(Unit.X, Unit.Y, Object.X, Object.Y))
                               : CellDistance(Unit.X, Unit.Y, Object.X, Object.Y);
}

}  // namespace

// Tells whether the selected unit could attack the object now, with the reason when it could not.
// Piles are never targets. Nothing is rolled or paid.
bool TBattle::CheckObjectAttack(TMapObject* Object, bool Melee, std::string& Reason) {
  Reason.clear();
  if (!Object || Object->Kind == okPile) {
    Reason = "tady není nic k rozbití";
    return false;
  }
  if (!CanSelectedAct(0) || !Grid) {
    Reason = "jednotka není na řadě";
    return false;
  }
  TTacticalUnit* U = Selected;
  const TCharacter& C = *U->Character;
  if (C.Running) {
    Reason = "postava běží - v tomto kole už nic jiného";
    return false;
  }
  const TAttackMode Mode = ObjectAttackMode(*this, *U, Melee);
  // Shots and throws need some part of the line from the eyes to the aim point to be free; a blow
  // needs the same floor and the weapon's reach. Without Melee, a mode that still came out as
  // melee means the unit has nothing to shoot or throw.
  if (!Melee && Mode != amMelee) {
    const float Seen = Grid->VisibleFraction(UnitEyePoint(*U), ObjectAimPoint(*Object), MakeGridPoint(U->X, U->Y, U->Floor),
                                             MakeGridPoint(Object->X, Object->Y, Object->Level), true);
    if (!(Seen > 0)) {
      Reason = "předmět není vidět";
      return false;
    }
  } else if (Melee) {
    if (Object->Level != U->Floor || ChebyshevCells(Object->X, Object->Y, U->X, U->Y) > MeleeReach(C)) {
      Reason = "předmět je mimo dosah zbraně";
      return false;
    }
  } else {
    Reason = "nemá střelnou zbraň";
    return false;
  }
  TSituation S;
  ObjectSituation(S, *U, *Object, Mode);
  TRollParts Parts;
  // Called only for its refusal text; the attack value it returns is not needed here.
  PrepareAttack(C, Mode, S, Parts, Reason);
  if (!Reason.empty()) return false;
  // The turn towards the object is part of the price: an attack costing 4 with a turn costing 1
  // needs 5 ABP.
  const int32_t Cost = AddCosts(AttackAbpCost(C, Mode), TurnCostToward(U, Object->X, Object->Y));
  if (!C.CanSpendAbp(Cost)) {
    Reason = Format("potřeba %d ABP (včetně otočení)", Cost);
    return false;
  }
  return true;
}

// Repeats the check, turns the unit, resolves the attack and then applies noise, effects, log and
// damage, in that order. The damage comes after everything that reads the object, since breaking
// it may free it.
bool TBattle::AttackObject(TMapObject* Object, bool Melee) {
  std::string Reason;
  if (!CheckObjectAttack(Object, Melee, Reason)) {
    Log("Útok na předmět: " + Reason + ".");
    return false;
  }
  TTacticalUnit* U = Selected;
  TCharacter& C = *U->Character;
  const TAttackMode Mode = ObjectAttackMode(*this, *U, Melee);
  TurnTowardCell(Object->X, Object->Y);
  const TItemDef* WeaponDef = WeaponDefForMode(C, Mode);
  TSituation S;
  ObjectSituation(S, *U, *Object, Mode);
  S.BurstRounds = BurstLength(U);
  // The object's cell is part of the text passed to the generator, which ties the roll to this
  // target.
  TDorvekRandom Random = NewRandom(U->Name, Format("objekt %d,%d,%d", Object->X, Object->Y, Object->Level));
  TAttackResult R;
  ResolveObjectAttack(R, C, Mode, S, Object->Caption(), Object->Armor(), Random, Object->CaptionAccusative());
  if (!R.Done) {
    Log(Format("%s: %s.", U->DisplayName(), R.Error));
    return false;
  }
  // A shot or burst carries five times as far in the noise value as a blow or a throw, 3.0 against
  // 0.6, and is heard from the attacker's cell.
  MakeNoise(U->X, U->Y, U->Floor, Mode == amFirearm || Mode == amBurst ? 3.0f : 0.6f, U);
  const TVector3 From = UnitEffectPoint(*U), To = ObjectAimPoint(*Object);
  if (Mode == amMelee) {
    ShowEffect(1, From, To, 0, 1);
  } else {
    int32_t Count;
    const int32_t Style = AttackEffectKind(U, R, Count);
    ShowEffect(0, From, To, Style, Count);
  }
  Log(R.Summary);
  LogRoll(R.Log);
  // The thrown weapon is left on the object's cell and can be picked up again. This has to come
  // before the damage, as the coordinates are read from the object.
  if (Mode == amThrown && WeaponDef && !WeaponDef->HasArea()) DropItemAt(WeaponDef, 1, Object->X, Object->Y, Object->Level);
  DamageObject(Object, R.TotalDamage, WeaponDef ? WeaponDef->Name : R.WeaponName);  // may free it
  Object = nullptr;
  AfterAction(U, nullptr);
  UpdateVision();
  UpdateReachable();
  NotifyChanged();
  return true;
}

// Rates an attack as if the attacker stood on the given cell; the attacker's real position is not
// consulted for reach or sight. Both results are 0 whenever it returns false.
bool TBattle::EstimateAttackFrom(const TTacticalUnit* Attacker, int32_t X, int32_t Y, int32_t Floor,
                                 const TTacticalUnit* Target, TAttackMode Mode, float& Chance, float& Damage) const {
  Chance = 0;
  Damage = 0;
  if (!Attacker || !Target || !Attacker->Character || !Target->Character || !Target->IsAlive() || !Grid) return false;
  if (Mode == amMelee) {
    // Reach is measured from the supposed cell, with diagonals as one step, and never across
    // floors.
    if (Target->Floor != Floor || ChebyshevCells(Target->X, Target->Y, X, Y) > MeleeReach(*Attacker->Character))
      return false;
  } else if (!(CellVisibleFraction(*Grid, *Attacker, X, Y, Floor, *Target) > 0)) {
    return false;
  }
  TSituation S;
  BuildSituation(S, Attacker, Target, Mode, X, Y, Floor);
  std::string Text;
  if (EstimateAttack(*Attacker->Character, *Target->Character, Mode, S, Chance, Damage, Text)) return true;
  // The estimate may have written partial values before it failed, so they are reset.
  Chance = 0;
  Damage = 0;
  return false;
}

// Joins the parts with semicolons in the order object, pile, known trap. A cell that is hidden
// from view gives an empty string, so the text reveals nothing about it.
std::string TBattle::CellDescription(int32_t X, int32_t Y, int32_t Floor) const {
  if (!Grid || !Grid->InBounds(X, Y, Floor) || CellVisibility(X, Y, Floor) == vsHidden) return std::string();
  std::string R;
  const auto Part = [&R](const std::string& Text) {
    if (!R.empty()) R += "; ";
    R += Text;
  };
  if (Objects) {
    if (const TMapObject* O = Objects->ObjectAt(X, Y, Floor)) {
      std::string Text = O->CaptionWithHp() + Format(", výška %.1f m, odolnost %d", O->Height(), O->Armor());
      if (O->IsContainer())
        Text += O->Opened ? ", otevřeno: " + CzechCount(int64_t(O->Items.size()), "předmět", "předměty", "předmětů")
                          : std::string(", zavřeno (interakce otevře)");
      Part(Text);
    }
    if (const TMapObject* P = Objects->PileAt(X, Y, Floor))
      Part(Format("%s: %s (G / interakce = sebrat)", P->Caption(),
                  CzechCount(int64_t(P->Items.size()), "předmět", "předměty", "předmětů")));
    // Only a trap known to the viewers is named. The 4 ABP repeat the disarming price in
    // CanInteract, without the turn.
    if (const TTrap* T = KnownTrapAt(X, Y, Floor))
      Part(Format("PAST: %s (%s), zneškodnění interakcí %d ABP", TrapName(*T), T->PlaceName(), 4));
  }
  // Windows and slits are described only when nothing else was found on the cell.
  if (R.empty()) {
    switch (Grid->KindAt(X, Y, Floor)) {
      case tkWindow: return "Okno se sklem (výhled ve stoje i v kleku, střela sklo rozbije)";
      case tkWindowBroken: return "Rozbité okno";
      case tkSlit: return "Střílna (výhled jen ve stoje, plný kryt)";
      default: break;
    }
  }
  return R;
}

}  // namespace quillan
