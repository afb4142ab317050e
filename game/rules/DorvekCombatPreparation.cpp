// Attack preparation in the combat rules: the attack value of a mode in a situation, the damage
// value of an attack and the preview text of both.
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

// ---------------------------------------------------------------------------------------------
// Attack preparation

int32_t PrepareAttack(const TCharacter& C, TAttackMode Mode, const TSituation& S, TRollParts& Parts,
                      std::string& Reason) {
  // Reason is the verdict: callers treat an empty one as permission to attack. Apart from the two
  // early returns below, a refusal does not stop the sum, so the parts and the value are still
  // worked out.
  Parts.clear();
  Reason.clear();
  const TWeaponStats W = WeaponStats(C, Mode);
  if (!W.Def) {
    Reason = "postava nemá vhodnou zbraň";
    return 0;
  }
  const TItemDef& D = *W.Def;
  if (C.EffectiveAttribute(AttrSila) < D.MinStrength) {
    Reason = Format("%s vyžaduje Sílu %d", D.Name, D.MinStrength);
    return 0;
  }
  const bool Firearm = Mode == amFirearm || Mode == amBurst;
  if (S.ReactionFire) AddRollPart(Parts, "reakční palba", -4);
  if (S.Feint == "twin") {
    const int32_t K = C.SkillLevel("boj_dvema");
    // Replaces half of the skill by a quarter of it, each rounded down: skill 8 gives 2 − 4 = −2,
    // skill 5 gives 1 − 2 = −1. From skill 10 on there is no deduction.
    if (K < 10) AddRollPart(Parts, "útok na dva (bonus napůl)", K / 4 - K / 2);
  }
  // The weapon's attack is added again further down, so a braced weapon with attack 3 brings 6.
  if (S.Feint == "brace" && Mode == amMelee) AddRollPart(Parts, "opřený dřevec", W.Attack);
  if (Mode == amMelee) {
    AddRollPart(Parts, "½ Síla", C.EffectiveAttribute(AttrSila) / 2);
    // The small tolerance keeps a target standing exactly at reach from being refused through
    // floating-point rounding.
    if (double(S.Distance) > double(MeleeReach(C)) + 0.001) Reason = "cíl je mimo dosah zbraně";
  } else {
    AddRollPart(Parts, "½ Obratnost", C.EffectiveAgility() / 2);
    // A result of 1 marks a target out of range and is not a bonus; negative values are the
    // penalty, and 0 adds no part.
    const int32_t Band = RangeModifier(C, &D, S.Distance, S.LightBand);
    if (Band == 1) {
      Reason = Format("cíl je dál než trojnásobek dostřelu (%.0f m)",
                      double(WeaponRange(C, &D) * LightRangeFactor(S.LightBand)));
    } else if (Band < 0) {
      const char* Label = S.LightBand == 2   ? "dostřel (tma, pásma ½)"
                          : S.LightBand == 1 ? "dostřel (šero, pásma ¾)"
                                             : "dostřel";
      AddRollPart(Parts, Label, Band);
    }
    if (Firearm && W.Item) {
      // Later checks overwrite earlier ones, so a weapon that is both jammed and empty is reported
      // as empty.
      if (W.Item->Jammed) Reason = "zbraň je zaseknutá (odstranění 2 ABP)";
      if (W.Item->Rounds < 1) Reason = "prázdný zásobník";
      if (D.RequiresMount && !S.Supported) Reason = "zbraň vyžaduje podstavec";
    }
    if (Mode == amRanged && !C.FindAmmoFor(W.Item)) Reason = "došlo střelivo";
    // Either a burst size or a spread is enough to allow bursts.
    if (Mode == amBurst && D.Burst == 0 && D.Spread == 0) Reason = "zbraň neumí dávku";
    if (Mode == amBurst && S.AimedLocation != 0) Reason = "dávku nelze mířit";
  }
  AddRollPart(Parts, D.Name, W.Attack);
  AddRollPart(Parts, "dovednost", SkillOf(C, &D));
  if (Mode == amRanged && D.Category == "luky")
    AddRollPart(Parts, "základní lukostřelba", C.SkillLevel("zakladni_lukostrelba"));
  if (Mode == amMelee && D.Category == "mece" && C.SkillLevel("zakladni_sermirske") > 0)
    AddRollPart(Parts, "šermířské", 1);
  if (const int32_t P = ProfessionCombatBonus(C, Mode, &D); P != 0) AddRollPart(Parts, "povolání", P);
  if (S.AttackStyle != 0) AddRollPart(Parts, "styl", S.AttackStyle);
  if (W.Penalty != 0) AddRollPart(Parts, W.PenaltyLabel, W.Penalty);
  if (Firearm && D.MountBonus != 0 && S.Supported) AddRollPart(Parts, "podstavec", D.MountBonus);
  if (S.AimedLocation != 0) {
    // The bounds come first, because a negative location would turn into a huge index in the
    // conversion to size_t.
    if (S.AimedLocation >= 0 && S.AimedLocation <= 12 && S.CoveredLocations.test(size_t(S.AimedLocation)))
      Reason = "na tuto část těla nelze mířit, je za krytem";
    const int32_t Aim = C.SkillLevel(Mode == amMelee ? "mireni_kontakt" : "mireni_strelba");
    // Aiming skill can cancel the penalty but not turn it into a bonus: with a penalty of −5,
    // skill 6 leaves −2 and skill 14 leaves 0.
    AddRollPart(Parts, "mířený zásah",
                ClampToInt32(std::min<int64_t>(0, int64_t(Aim / 2) + AimedPenalty(S.AimedLocation))));
  }
  // One deduction, even when both arms are disabled.
  if (C.ArmDisabled(false) || C.ArmDisabled(true)) AddRollPart(Parts, "zraněná ruka", -4);
  if (S.TargetInvisible) AddRollPart(Parts, "neviditelný cíl", -10);
  if (Mode != amMelee)
    if (const TStatusEffect* Wind = C.FindStatus("wind")) AddRollPart(Parts, "vítr", Wind->Amount);
  AddConditionModifiers(C, Parts, false);
  return RollPartsTotal(Parts);
}

// Gives the fixed part of the damage; callers add the die themselves. It looks up the ammunition
// the character has at the moment of the call, so for arrows it must run before they are spent.
// Without a weapon it returns 0 with no parts.
int32_t AttackDamageValue(const TCharacter& C, TAttackMode Mode, std::string& DamageType, int32_t& Pierce,
                          bool& ArmourDoubled, TRollParts& Parts) {
  Parts.clear();
  Pierce = 0;
  ArmourDoubled = false;
  const TWeaponStats W = WeaponStats(C, Mode);
  DamageType = W.DamageType;
  if (!W.Def) return 0;
  const TItemDef& D = *W.Def;
  int64_t P = D.Pierce;
  switch (Mode) {
    case amMelee:
    case amThrown: AddRollPart(Parts, D.Name, W.Damage); break;
    case amRanged:
      // The damage comes from the arrow and not from the bow, while the piercing of both adds up.
      // With no ammunition left, the weapon's own damage type stands.
      if (const TInventoryItem* Ammo = C.FindAmmoFor(W.Item)) {
        AddRollPart(Parts, Ammo->Def->Name, Ammo->Def->Damage);
        DamageType = Ammo->Def->DamageType;
        P += Ammo->Def->Pierce;
      }
      break;
    case amFirearm:
    case amBurst: {
      const TDorvekDB* Db = DorvekDB();
      const TItemDef* Ammo = nullptr;
      if (Db) {
        // Falls back to the ordinary rounds when the loaded kind is unknown. Without a database,
        // only the weapon's DamageMod and the skill count.
        if (W.Item) Ammo = Db->FindItem(W.Item->LoadedAmmo);
        if (!Ammo) Ammo = Db->FindItem("naboje");
      }
      if (Ammo) {
        AddRollPart(Parts, Ammo->Name, Ammo->Damage);
        DamageType = Ammo->DamageType;
        P += Ammo->Pierce;
        ArmourDoubled = Ammo->ArmorDouble;
      }
      AddRollPart(Parts, D.Name, D.DamageMod);
      break;
    }
  }
  Pierce = ClampToInt32(P);
  AddRollPart(Parts, "½ dovednost", SkillOf(C, &D) / 2);
  if (Mode == amMelee && D.Category == "mece" && C.SkillLevel("zakladni_sermirske") > 0)
    AddRollPart(Parts, "šermířské", 1);
  // Berserk keeps its damage bonus in Extra; its attack bonus is in Amount.
  if (const TStatusEffect* B = C.FindStatus("berserk")) AddRollPart(Parts, "šílenství", B->Extra);
  return RollPartsTotal(Parts);
}

// Previews the mode in the situation InitSituation sets up, with no target. Reason is not looked
// at, so an attack that would be refused still gets its figures.
std::string AttackPreviewText(const TCharacter& C, TAttackMode Mode) {
  TSituation S;
  InitSituation(S);
  TRollParts Parts;
  std::string Reason;
  const int32_t Attack = PrepareAttack(C, Mode, S, Parts, Reason);
  TDamageInfo D;
  DamageInfoOf(C, Mode, D);
  std::string R = Format("útok %d + 2k6 · zranění %d + 1k6 %s", Attack, D.Value, D.Type);
  if (D.Pierce >= 1) R += Format(", průraz %d", D.Pierce);
  if (D.Doubled) R += ", zbroj dvojnásob";
  if (Mode != amMelee)
    if (const TItemDef* Def = WeaponDefForMode(C, Mode))
      R += Format(" · dostřel %.0f m", double(WeaponRange(C, Def)));
  return R;
}

}  // namespace quillan
