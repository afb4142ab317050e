// The weapons of the combat rules: the weapon and attack modes a character has, reach, range and
// light, the action-point costs, the skills and bonuses of weapons, their statistics, feints and
// aimed locations.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/TavrelFormat.h"
#include "game/rules/DorvekCombat.h"
#include "game/rules/DorvekCombatInternal.h"
#include "game/rules/DorvekInternalUtils.h"

namespace quillan {

using internal::ClampToInt32;
using tavrel::Format;
using namespace combat_internal;

namespace {

// A shorter S just compares unequal: substr cuts at the end of S, so there is no length to check
// first.
bool StartsWith(std::string_view S, std::string_view Prefix) { return S.substr(0, Prefix.size()) == Prefix; }

bool IsUnarmedDef(const TItemDef* D) { return D && StartsWith(D->Id, "unarmed_"); }

// Besides the kind, this guarantees that a returned item has a definition, so callers may follow
// Def without a test of their own.
TInventoryItem* ItemOfKind(const TCharacter& C, int32_t Slot, TItemKind Kind) {
  TInventoryItem* I = C.ItemInSlot(Slot);
  return I && I->Def && I->Def->Kind == Kind ? I : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Weapons, modes, ranges and costs

TInventoryItem* WeaponForMode(const TCharacter& C, TAttackMode Mode) {
  // The order inside a case is the preference when two slots hold a fitting item. Firearm and
  // burst share one lookup, so both modes always speak of the same weapon.
  switch (Mode) {
    case amMelee:
      if (TInventoryItem* I = ItemOfKind(C, SlotMainHand, ikMelee)) return I;
      return ItemOfKind(C, SlotOffHand, ikMelee);
    case amRanged:
      if (TInventoryItem* I = ItemOfKind(C, SlotRanged, ikRanged)) return I;
      return ItemOfKind(C, SlotMainHand, ikRanged);
    case amThrown:
      if (TInventoryItem* I = ItemOfKind(C, SlotMainHand, ikThrown)) return I;
      if (TInventoryItem* I = ItemOfKind(C, SlotOffHand, ikThrown)) return I;
      // The belt holds up to four stacks: the first thrown one is at hand.
      for (const auto& I : C.Inventory)
        if (I->Slot == SlotBelt && I->Def && I->Def->Kind == ikThrown) return I.get();
      return nullptr;
    case amFirearm:
    case amBurst:
      if (TInventoryItem* I = ItemOfKind(C, SlotRanged, ikFirearm)) return I;
      return ItemOfKind(C, SlotMainHand, ikFirearm);
  }
  return nullptr;
}

// Only melee has a fallback: empty hands fight with the unarmed definition, while the other modes
// give null without an item. With no rules database loaded, even melee gives null, so callers have
// to test the result.
const TItemDef* WeaponDefForMode(const TCharacter& C, TAttackMode Mode) {
  if (const TInventoryItem* I = WeaponForMode(C, Mode)) return I->Def;
  if (Mode != amMelee) return nullptr;
  TDorvekDB* Db = DorvekDB();
  return Db ? Db->UnarmedItem(C.Unarmed) : nullptr;
}

// Melee is there from the start because it needs no item. The other modes depend on what
// WeaponForMode finds.
TAttackModes AvailableAttackModes(const TCharacter& C) {
  TAttackModes R{amMelee};
  if (WeaponForMode(C, amThrown)) R += amThrown;
  if (WeaponForMode(C, amRanged)) R += amRanged;
  if (const TInventoryItem* F = WeaponForMode(C, amFirearm)) {
    R += amFirearm;
    // WeaponForMode only returns firearms that have a definition, so F->Def is not tested. Burst
    // is offered for a burst value or for a positive spread.
    if (F->Def->Burst != 0 || F->Def->Spread > 0) R += amBurst;
  }
  return R;
}

// Reach never drops below 1, even without a definition or with a zero Reach in the data.
int32_t MeleeReach(const TCharacter& C) {
  const TItemDef* D = WeaponDefForMode(C, amMelee);
  return D && D->Reach > 0 ? D->Reach : 1;
}

// An attribute of 7 leaves a StrengthRange weapon unchanged: Range 5 becomes 7 at 9, and at 1 the
// sum of -1 is lifted to 1. Only a null definition gives 0.
float WeaponRange(const TCharacter& C, const TItemDef* Def) {
  if (!Def) return 0.0f;
  float R = static_cast<float>(Def->Range);
  if (Def->StrengthRange) R += static_cast<float>(C.EffectiveAttribute(AttrSila) - 7);
  return std::max(R, 1.0f);
}

// Three times the range is also where the last band of RangeModifier ends in full light; the light
// factor is not applied here.
float WeaponMaxRange(const TCharacter& C, const TItemDef* Def) { return 3.0f * WeaponRange(C, Def); }

float LightRangeFactor(int32_t LightBand) {
  if (LightBand == 1) return 0.75f;
  if (LightBand == 2) return 0.5f;
  return 1.0f;
}

// With range 10 and light band 2 the base is 5: no penalty up to 5, -4 up to 10, -8 up to 15.
// Beyond that the result is 1, the only positive value, which marks the target as out of range and
// is not a bonus.
int32_t RangeModifier(const TCharacter& C, const TItemDef* Def, float Distance, int32_t LightBand) {
  const double R = double(WeaponRange(C, Def) * LightRangeFactor(LightBand));
  const double D = Distance;
  // The small tolerance keeps a target standing exactly on a limit in the nearer band despite
  // float rounding.
  if (D <= R + 0.001) return 0;
  if (D <= 2.0 * R + 0.001) return -4;
  if (D <= 3.0 * R + 0.001) return -8;
  return 1;
}

// Skill lowers the cost only for unarmed fighting and the two listed categories: a cost of 4
// becomes 3 from skill 6 and 2 from skill 12. The result is at least 1, and a mode without a
// weapon costs 2.
int32_t AttackAbpCost(const TCharacter& C, TAttackMode Mode) {
  const TItemDef* D = WeaponDefForMode(C, Mode);
  if (!D) return 2;
  int32_t Cost = D->Abp;
  const bool Unarmed = IsUnarmedDef(D);
  if (Unarmed || D->Category == "tupe_zbrane" || D->Category == "beze_zbrane") {
    const int32_t Skill = C.SkillLevel(Unarmed ? std::string_view("beze_zbrane") : std::string_view(D->Category));
    if (Skill >= 12)
      Cost = ClampToInt32(int64_t(Cost) - 2);
    else if (Skill >= 6)
      Cost = ClampToInt32(int64_t(Cost) - 1);
  }
  return std::max(Cost, 1);
}

// The discount starts at skill 7 here, not at 6 as for attacks, and the cost may fall to 0.
int32_t DefenceAbpCost(const TCharacter& C) {
  int32_t Cost = C.ShieldDefenceCost();
  const TItemDef* D = WeaponDefForMode(C, amMelee);
  if (D && ((D->Category == "tupe_zbrane" && C.SkillLevel("tupe_zbrane") > 6) ||
            (IsUnarmedDef(D) && C.SkillLevel("beze_zbrane") > 6)))
    --Cost;
  return std::max(Cost, 0);
}

int32_t ReloadAbpCost(const TItemDef* Def) {
  if (!Def) return 0;
  // Sixths rounded up, then held between 1 and 4: 7 gives 2, 0 gives 1, 30 gives 4. The 64-bit sum
  // keeps the +5 from overflowing.
  const int64_t C = (int64_t(Def->ReloadAbp) + 5) / 6;
  if (C <= 0) return 1;
  return C > 4 ? 4 : static_cast<int32_t>(C);
}

int32_t BurstMaxHits(int32_t Rounds) {
  // A third of the rounds, rounded up, from 1 to 5: 10 rounds allow 4 hits, 15 or more allow 5.
  const int64_t H = (int64_t(Rounds) + 2) / 3;
  return static_cast<int32_t>(std::clamp<int64_t>(H, 1, 5));
}

// Each four skill levels lower the threshold by one, at most twice: 12 at skill 0, 11 at 4, 10
// from 8 on.
int32_t CriticalThreshold(const TCharacter& C) { return 12 - std::min(2, C.SkillLevel("kriticky_zasah") / 4); }

// For an armed weapon the view refers to the definition's own Category, so it must not outlive
// Def.
std::string_view WeaponSkillId(const TItemDef* Def) {
  if (!Def) return {};
  if (IsUnarmedDef(Def)) return "beze_zbrane";
  return Def->Category;
}

std::string_view CombatSkillId(bool Ranged, const TItemDef* Def) {
  if (Ranged) return Def && Def->Category == "odstrelovaci_pusky" ? "strelba_odstrelovaci" : "strelba";
  return Def && Def->Category == "mece" ? "kontaktni_boj_mec" : "kontaktni_boj";
}

// Every mode except melee, thrown included, counts as ranged. The general skill's bonus is a
// fallback for a specialised bonus of zero; the two are never added.
int32_t ProfessionCombatBonus(const TCharacter& C, TAttackMode Mode, const TItemDef* Def) {
  const std::string_view Id = CombatSkillId(Mode != amMelee, Def);
  int32_t B = C.ProfessionBonus(Id);
  if (B == 0 && Id == "kontaktni_boj_mec") B = C.ProfessionBonus("kontaktni_boj");
  if (B == 0 && Id == "strelba_odstrelovaci") B = C.ProfessionBonus("strelba");
  return B;
}

// Allies choose the pair of endings and Fighters the one within it: two fighters without allies in
// melee give "styl_k_presila".
std::string FightingStyleSkillId(bool Ranged, int32_t Fighters, int32_t Allies) {
  std::string R = Ranged ? "styl_s_" : "styl_k_";
  if (Allies > 0)
    R += Fighters > 1 ? "kooperace" : "prevaha";
  else
    R += Fighters > 1 ? "presila" : "muz";
  return R;
}

// The better value counts in full and the worse by half, rounded toward zero: 5 and 3 give 6.
int32_t TwoWeaponValue(int32_t A, int32_t B) {
  return ClampToInt32(int64_t(std::max(A, B)) + std::min(A, B) / 2);
}

TWeaponStats WeaponStats(const TCharacter& C, TAttackMode Mode) {
  TWeaponStats S;
  S.Item = WeaponForMode(C, Mode);
  // Unarmed melee leaves Item null but Def set, so a reader of the result must not take Def as
  // proof of an item.
  S.Def = S.Item ? S.Item->Def : WeaponDefForMode(C, Mode);
  if (!S.Def) return S;
  const TItemDef& D = *S.Def;
  S.Attack = D.Attack;
  S.Defence = D.Defense;
  S.Damage = D.Damage;
  S.DamageType = D.DamageType;
  const TInventoryItem* Main = C.ItemInSlot(SlotMainHand);
  const TInventoryItem* Off = C.ItemInSlot(SlotOffHand);
  // Two melee weapons take precedence over a two-handed grip, so the two penalties never add up.
  if (Mode == amMelee && Main && Off && Main->Def && Off->Def && Main->Def->Kind == ikMelee &&
      Off->Def->Kind == ikMelee) {
    const TItemDef& Other = S.Item == Off ? *Main->Def : *Off->Def;
    S.Attack = TwoWeaponValue(D.Attack, Other.Attack);
    S.Defence = TwoWeaponValue(D.Defense, Other.Defense);
    S.Damage = TwoWeaponValue(D.Damage, Other.Damage);
    // The penalty shrinks by one for every two skill levels: -6 at skill 0, -4 at 4, none from 12
    // on. It is kept apart from Attack.
    S.Penalty = std::min(0, C.SkillLevel("boj_dvema") / 2 - 6);
    S.PenaltyLabel = "dvě zbraně";
  } else if (S.Item && S.Item == Main && S.Item->TwoHanded && !D.TwoHanded) {
    // Without alternative values the one-handed numbers stay, but the grip penalty below still
    // applies, from -5 at skill 0 to none at 10.
    if (D.HasTwoHandedAlt) {
      S.Attack = D.AltAttack;
      S.Defence = D.AltDefense;
      S.Damage = D.AltDamage;
    }
    S.Penalty = std::min(0, C.SkillLevel("boj_obourucne_jednorucni") / 2 - 5);
    S.PenaltyLabel = "obouruč";
  }
  // Comes last so that it lowers the final attack, whichever branch above set it.
  if (S.Item && S.Item == Main && S.Item->Damaged) S.Attack = ClampToInt32(int64_t(S.Attack) - 1);
  return S;
}

// Unknown feint names and a null character give false. Disarming needs skill 5 with "tupe_zbrane"
// and 6 with any other skill, bare hands included, since the melee definition falls back to the
// unarmed one.
bool CanUseFeint(const TCharacter* C, std::string_view Feint) {
  if (!C) return false;
  if (Feint == "disarm") {
    const TItemDef* D = WeaponDefForMode(*C, amMelee);
    if (!D) return false;
    const std::string_view Skill = WeaponSkillId(D);
    if (Skill != "tupe_zbrane") return C->SkillLevel(Skill) >= 6;
    return C->SkillLevel("tupe_zbrane") >= 5;
  }
  if (Feint == "brace") {
    const TItemDef* D = WeaponDefForMode(*C, amMelee);
    return D && WeaponSkillId(D) == "drevcove" && C->SkillLevel("drevcove") >= 4;
  }
  if (Feint == "twin") {
    if (C->SkillLevel("boj_dvema") <= 5 || !WeaponDefForMode(*C, amMelee)) return false;
    const TInventoryItem* Off = C->ItemInSlot(SlotOffHand);
    return Off && Off->IsWeapon();
  }
  return false;
}

std::string_view AimedLocationKey(int32_t Location) {
  switch (Location) {
    case 4:
    case 7:
    case 10:
    case 11: return "trup";
    case 5:
    case 6:
    case 8:
    case 9: return "koncetiny";
    // Covers 2, 3 and 12, and also any number outside the table.
    default: return "hlava";
  }
}

int32_t AimedPenalty(int32_t Location) {
  const TDorvekDB* Db = DorvekDB();
  if (!Db) return -4;
  // Location 7, for example, reads the rule "aimedPenalty.trup".
  return Db->RuleInt("aimedPenalty." + std::string(AimedLocationKey(Location)), -4);
}

}  // namespace quillan
