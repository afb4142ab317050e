// Skill checks, manoeuvres and attacks on objects in the combat rules: search and disarm values,
// checks against a difficulty, extreme actions, resistance rolls and attacks on furniture.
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

int32_t BurstHitsForObject(TAttackMode Mode, int32_t N) { return Mode == amBurst ? std::min(N, BurstMaxHits(N)) : 1; }

int32_t RollResistanceWith(const TDamageInfo& D, int32_t Toughness, TDorvekRandom& Rng, std::string& Text) {
  const int32_t Resistance = ClampToInt32(std::max<int64_t>(0, int64_t(Toughness) - D.Pierce));
  const int32_t Die = Rng.RollD6();
  const int32_t Damage = ClampToInt32(std::max<int64_t>(0, int64_t(D.Value) + Die - Resistance));
  Text = Format("%d = %s + 1k6 − odolnost %d", Damage, FormatRollParts(D.Parts), Resistance);
  return Damage;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Skill checks, manoeuvres and attacks on objects

int32_t SearchCheckValue(const TCharacter& C, bool Searching, bool SpellKnowledgeCounts, TRollParts& Parts) {
  Parts.clear();
  AddRollPart(Parts, "Postřeh", C.Perception());
  if (!Searching)
    AddRollPart(Parts, "nehledá", -5);
  else if (const int32_t S = C.SkillLevel("hledani"); S > 0)
    AddRollPart(Parts, "Hledání", S);
  if (SpellKnowledgeCounts)
    if (const int32_t K = C.SkillLevel("znalost_kouzel"); K > 0) AddRollPart(Parts, "Znalost kouzel", K);
  AddConditionModifiers(C, Parts, false);
  return RollPartsTotal(Parts);
}

int32_t DisarmCheckValue(const TCharacter& C, bool Electronic, bool Magical, int32_t ToolBonus, TRollParts& Parts) {
  Parts.clear();
  if (Magical) {
    AddRollPart(Parts, "Inteligence", C.EffectiveAttribute(AttrInteligence));
    if (const int32_t K = C.SkillLevel("znalost_kouzel"); K > 0) AddRollPart(Parts, "Znalost kouzel", K);
  } else {
    AddRollPart(Parts, "Hmat", C.Senses[SenseHmat]);
    if (const int32_t P = C.SkillLevel("pacani_zamku"); P > 0) AddRollPart(Parts, "Páčení zámků", P);
    if (ToolBonus != 0) AddRollPart(Parts, "pomůcka", ToolBonus);
    if (const int32_t B = C.ProfessionBonus("zamky"); B != 0) AddRollPart(Parts, "povolání", B);
    if (const int32_t E = C.SkillLevel("elektrotechnika"); Electronic && E > 0) {
      TRollParts Alt;
      AddRollPart(Alt, "Inteligence", C.EffectiveAttribute(AttrInteligence));
      AddRollPart(Alt, "Elektrotechnika", E);
      if (ToolBonus != 0) AddRollPart(Alt, "pomůcka", ToolBonus);
      if (RollPartsTotal(Alt) > RollPartsTotal(Parts)) Parts = std::move(Alt);
    }
  }
  AddConditionModifiers(C, Parts, false);
  return RollPartsTotal(Parts);
}

bool RollCheck(int32_t Value, int32_t Difficulty, TDorvekRandom& Rng, int32_t& Dice, int32_t& Total) {
  Dice = Rng.Roll2D6();
  Total = ClampToInt32(int64_t(Value) + Dice);
  return Total > Difficulty;
}

void RollExtremeAction(TManeuverResult& R, const TCharacter& C, std::string_view SkillId, int32_t Difficulty,
                       TDorvekRandom& Rng) {
  R = TManeuverResult();
  const int32_t Agility = C.EffectiveAgility();
  const int32_t Level = C.SkillLevel(SkillId);
  R.Value = ClampToInt32(int64_t(Agility) + Level);
  const int32_t M = std::min(2, C.SkillLevel("extremni_cinnosti") / 4);
  R.Dice = Rng.Roll2D6();
  R.Total = ClampToInt32(int64_t(R.Dice) + R.Value);
  if (R.Dice <= 2 + M)
    R.Outcome = 0;
  else if (R.Dice >= 12 - M)
    R.Outcome = 3;
  else if (R.Total > Difficulty)
    R.Outcome = 2;
  else
    R.Outcome = 1;
  R.Text = Format("%d = Obratnost %d + %s %d + 2k6 %d proti %d", R.Total, Agility, SkillId, Level, R.Dice, Difficulty);
}

int32_t ManeuverDifficulty(const TCharacter& C, std::string_view SkillId, int32_t Difficulty) {
  return ClampToInt32(std::max<int64_t>(0, int64_t(Difficulty) - C.SkillLevel(SkillId) / 3));
}

int32_t LevelScaledRandom(int32_t Level, uint32_t RandomNumber) {
  static constexpr int32_t Lo[11] = {2, 4, 7, 10, 13, 16, 20, 24, 27, 30, 33};
  static constexpr int32_t Hi[11] = {3, 6, 9, 12, 15, 19, 23, 26, 29, 32, 35};
  const size_t I = size_t(std::clamp(Level, 1, 11) - 1);
  return Lo[I] + static_cast<int32_t>(RandomNumber % uint32_t(Hi[I] - Lo[I] + 1));
}

int32_t RollResistance(const TCharacter& C, TAttackMode Mode, int32_t Toughness, TDorvekRandom& Rng,
                       std::string& Text) {
  TDamageInfo D;
  DamageInfoOf(C, Mode, D);
  return RollResistanceWith(D, Toughness, Rng, Text);
}

void ResolveObjectAttack(TAttackResult& R, TCharacter& A, TAttackMode Mode, const TSituation& S,
                         std::string_view ObjectName, int32_t Toughness, TDorvekRandom& Rng,
                         std::string_view ObjectAccusative) {
  R = TAttackResult();
  R.Mode = Mode;
  const TWeaponStats W = WeaponStats(A, Mode);
  TRollParts Parts;
  std::string Reason;
  PrepareAttack(A, Mode, S, Parts, Reason);
  if (!W.Def || !Reason.empty()) {
    R.Error = Reason.empty() ? std::string("nemá zbraň") : std::move(Reason);
    return;
  }
  const TItemDef& Def = *W.Def;
  TInventoryItem* Item = W.Item;
  R.WeaponName = Def.Name;
  R.AbpCost = AttackAbpCost(A, Mode);
  if (!A.CanSpendAbp(R.AbpCost)) {
    R.Error = Format("útok stojí %d ABP, dostupné %d (lze jen do dvojnásobku)", R.AbpCost, A.AbpPool);
    return;
  }
  if (!A.CanAct()) {
    R.Error = "postava nemůže jednat";
    return;
  }
  TDamageInfo Damage;
  DamageInfoOf(A, Mode, Damage);
  A.SpendAbp(R.AbpCost);
  const int32_t N = SpendAmmunition(A, Mode, S, Item, Def);
  R.RoundsFired = N;
  R.Done = true;
  R.Hit = true;
  R.HitCount = BurstHitsForObject(Mode, N);
  R.Log = Format("%s útočí na %s (%s): nehybný předmět, zásah automaticky", A.Name,
                 ObjectAccusative.empty() ? ObjectName : ObjectAccusative, Def.Name);
  std::string Text;
  for (int32_t I = 0; I < R.HitCount; ++I) {
    const int32_t Dealt = RollResistanceWith(Damage, Toughness, Rng, Text);
    R.TotalDamage = ClampToInt32(int64_t(R.TotalDamage) + Dealt);
    R.Log += "\nzásah: poškození ";
    R.Log += Text;
  }
  R.Summary = Format("%s → %s: %s, poškození %d", A.Name, ObjectName, Def.Name, R.TotalDamage);
}

}  // namespace quillan
