// Spells in the combat rules: costs, range and radius, whether a spell can be cast, cast and
// effect values and chances, resistances, and the resolution of a cast on its targets.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/TavrelFormat.h"
#include "game/rules/DorvekCombat.h"
#include "game/rules/DorvekCombatInternal.h"
#include "game/rules/DorvekGrammar.h"
#include "game/rules/DorvekInternalUtils.h"

namespace quillan {

using internal::ClampToInt32;
using tavrel::Format;
using namespace combat_internal;

// ---------------------------------------------------------------------------------------------
// Spells

namespace {

// The skill id is built from the school, so the school "heretismus" uses "magie_heretismus". A new
// school needs a skill named to match.
std::string MagicSkillId(const TSpellDef& Spell) { return "magie_" + Spell.School; }

// The priestly school has a bonus of its own, whatever the caster's school is. For the others the
// spell must belong to the caster's school; the test for an empty school keeps a spell without one
// from matching a caster without one.
int32_t ProfessionSpellBonus(const TCharacter& C, const TSpellDef& Spell) {
  if (Spell.School == "knezska") return C.ProfessionBonus("knezska_magie");
  if (!Spell.School.empty() && Spell.School == C.School) return C.ProfessionBonus("kouzleni_vlastni_skola");
  return 0;
}

float CombatFloat(const TSpellDef& Spell, const char* Key, float Default) {
  return Spell.Combat ? internal::GetFloat(*Spell.Combat, Key, Default) : Default;
}

}  // namespace

// Endurance lowers the cost by half its level, but not below a third of the power, rounded up.
// Power 10 costs 7 at skill 6 and 4 at skill 20, since a third of 10 rounds up to 4.
int32_t SpellPbuCost(const TCharacter& Caster, const TSpellDef& Spell) {
  const int64_t Third = static_cast<int64_t>(std::ceil(double(Spell.Power) / 3.0));
  return ClampToInt32(std::max<int64_t>(Third, int64_t(Spell.Power) - Caster.SkillLevel("magicka_vydrz") / 2));
}

// A fixed CastAbp takes precedence over the rounds. Without either the cost is 2; otherwise it is
// the caster's whole ABP for each round of casting.
int32_t SpellAbpCost(const TCharacter& Caster, const TSpellDef& Spell) {
  if (Spell.CastAbp > 0) return Spell.CastAbp;
  if (Spell.CastRounds <= 0) return 2;
  return ClampToInt32(int64_t(Spell.CastRounds) * Caster.AbpPerRound());
}

// A numeric rangeBase selects a range that grows with the caster's skill in the school: base 10
// with 2 per level gives 18 at skill 4. Otherwise the fixed range applies, 1 if none is given. A
// range of 0 means the caster himself or a spell without combat data.
float SpellRange(const TCharacter& Caster, const TSpellDef& Spell) {
  if (!Spell.Combat) return 0.0f;
  if (Spell.CombatBool("self", false)) return 0.0f;
  const auto* Base = internal::Member(*Spell.Combat, "rangeBase");
  if (Base && Base->is_number()) {
    const float L = static_cast<float>(Caster.SkillLevel(MagicSkillId(Spell)));
    return CombatFloat(Spell, "rangeBase", 0.0f) + CombatFloat(Spell, "rangePerLevel", 0.0f) * L;
  }
  return CombatFloat(Spell, "range", 1.0f);
}

float SpellRadius(const TSpellDef& Spell) { return CombatFloat(Spell, "radius", 0.0f); }

// Changes nothing, so it can also be used to ask in advance. The null test must come first, and
// the order of the rest decides which reason is given when several apply.
bool CanCastSpell(const TCharacter& Caster, const TSpellDef* Spell, std::string& Reason) {
  Reason.clear();
  if (!Spell || !Spell->HasCombatEffect()) {
    Reason = "kouzlo nemá v boji účinek";
    return false;
  }
  if (std::find(Caster.KnownSpells.begin(), Caster.KnownSpells.end(), Spell->Id) == Caster.KnownSpells.end()) {
    Reason = "postava kouzlo nezná";
    return false;
  }
  // Both costs come from the functions ResolveSpell charges with, so a cast that passes here can
  // pay them.
  const int32_t Pbu = SpellPbuCost(Caster, *Spell);
  if (Caster.Pbu < Pbu) {
    Reason = Format("málo PBU (%d, třeba %d)", Caster.Pbu, Pbu);
    return false;
  }
  const int32_t Abp = SpellAbpCost(Caster, *Spell);
  if (!Caster.CanSpendAbp(Abp)) {
    Reason = Format("seslání stojí %d ABP", Abp);
    return false;
  }
  if (!Caster.CanAct()) {
    Reason = "postava nemůže jednat";
    return false;
  }
  return true;
}

namespace {

// Collects the fixed part of the cast roll. Pbu is a parameter because the condition modifiers
// depend on it: the chance functions can pass the value left after payment while the caster stays
// unchanged.
void CastValuePartsWithPbu(const TCharacter& Caster, const TSpellDef& Spell, int32_t Pbu, TRollParts& Parts) {
  Parts.clear();
  AddRollPart(Parts, "Inteligence", Caster.EffectiveAttribute(AttrInteligence));
  AddRollPart(Parts, "Kouzlení", Caster.SkillLevel("kouzleni"));
  if (const int32_t P = ProfessionSpellBonus(Caster, Spell); P != 0) AddRollPart(Parts, "povolání", P);
  AddConditionModifiersWithPbu(Caster, Parts, false, Pbu);
}

// The caster's PBU once the cast has paid for Spell, as ResolveSpell rolls with it.
int32_t PbuAfterCost(const TCharacter& Caster, const TSpellDef& Spell) {
  return ClampToInt32(std::max<int64_t>(0, int64_t(Caster.Pbu) - SpellPbuCost(Caster, Spell)));
}

}  // namespace

void CastValueParts(const TCharacter& Caster, const TSpellDef& Spell, TRollParts& Parts) {
  // Uses the current PBU. ResolveSpell calls this after it has charged the cost, so there it is
  // already the reduced value.
  CastValuePartsWithPbu(Caster, Spell, Caster.Pbu, Parts);
}

float SpellCastChance(const TCharacter& Caster, const TSpellDef& Spell) {
  // The same limit as in ResolveSpell, where a spell with a difficulty below 1 succeeds on any
  // roll.
  if (Spell.Difficulty < 1) return 1.0f;
  TRollParts Parts;
  CastValuePartsWithPbu(Caster, Spell, PbuAfterCost(Caster, Spell), Parts);
  return FixedRollChance(RollPartsTotal(Parts), Spell.Difficulty);
}

// The pairs work in both directions. A school without an opposite gives an empty view, which
// callers must test before comparing, or it would match an empty school.
std::string_view OppositeSchool(std::string_view School) {
  if (School == "magizmus") return "psychotronika";
  if (School == "psychotronika") return "magizmus";
  if (School == "heretismus") return "druidismus";
  if (School == "druidismus") return "heretismus";
  return {};
}

namespace {
// Declared ahead because SpellEffectParts forwards to it before its definition.
void SpellEffectPartsWithPbu(const TCharacter& Caster, const TSpellDef& Spell, const TCharacter* Target, int32_t Pbu,
                             TRollParts& Parts);
}  // namespace

void SpellEffectParts(const TCharacter& Caster, const TSpellDef& Spell, const TCharacter* Target, TRollParts& Parts) {
  SpellEffectPartsWithPbu(Caster, Spell, Target, Caster.Pbu, Parts);
}

namespace {
void SpellEffectPartsWithPbu(const TCharacter& Caster, const TSpellDef& Spell, const TCharacter* Target, int32_t Pbu,
                             TRollParts& Parts) {
  Parts.clear();
  AddRollPart(Parts, "síla", Spell.Power);
  AddRollPart(Parts, "Inteligence", Caster.EffectiveAttribute(AttrInteligence));
  AddRollPart(Parts, "znalost školy", Caster.SkillLevel(MagicSkillId(Spell)));
  if (const int32_t P = ProfessionSpellBonus(Caster, Spell); P != 0) AddRollPart(Parts, "povolání", P);
  // A harder spell has a weaker effect. The negation is done in 64 bits, since the smallest 32-bit
  // value has no positive counterpart.
  if (Spell.Difficulty != 0) AddRollPart(Parts, "náročnost", ClampToInt32(-int64_t(Spell.Difficulty)));
  // Because the pairs are mutual, the same pairing also gives the target its 5 in
  // SpellResistParts.
  if (Target && !Target->School.empty() && Spell.School != "knezska" && !OppositeSchool(Spell.School).empty() &&
      OppositeSchool(Spell.School) == Target->School)
    AddRollPart(Parts, "protilehlá škola", 5);
  AddConditionModifiersWithPbu(Caster, Parts, false, Pbu);
}
}  // namespace

void SpellResistParts(const TCharacter& Target, const TSpellDef& Spell, const TCharacter& Caster, TRollParts& Parts) {
  (void)Caster;
  Parts.clear();
  AddRollPart(Parts, "Inteligence", Target.EffectiveAttribute(AttrInteligence));
  // Half the skill, rounded down, so level 1 adds a part of 0.
  if (const int32_t K = Target.SkillLevel("znalost_kouzel"); K > 0) AddRollPart(Parts, "znalost kouzel", K / 2);
  if (!Target.School.empty() && Spell.School != "knezska" && !OppositeSchool(Target.School).empty() &&
      OppositeSchool(Target.School) == Spell.School)
    AddRollPart(Parts, "protilehlá škola", 5);
  // The protections below add up, and each lasts as long as its status. The mind shield counts
  // against one school alone.
  if (const TStatusEffect* S = Target.FindStatus("spell_shield")) AddRollPart(Parts, "protikouzlo", S->Amount);
  if (Spell.School == "psychotronika")
    if (const TStatusEffect* S = Target.FindStatus("mind_shield")) AddRollPart(Parts, "štít mysli", S->Amount);
  // This status helps twice: here against the effect, and in SpellDamageHit as a flat deduction
  // from the damage.
  if (const TStatusEffect* S = Target.FindStatus("resist_all")) AddRollPart(Parts, "ochrana", S->Amount);
  AddConditionModifiers(Target, Parts, true);
}

float SpellEffectChance(const TCharacter& Caster, const TCharacter* Target, const TSpellDef& Spell) {
  // As ResolveSpell decides: no roll on the caster itself, a magic barrier swallows every roll, and
  // the caster rolls with the PBU left after the cost.
  if (!Target || !Spell.IsHostile() || Target == &Caster) return 1.0f;
  if (Target->HasStatus("magic_barrier")) return 0.0f;
  TRollParts Effect, Resist;
  SpellEffectPartsWithPbu(Caster, Spell, Target, PbuAfterCost(Caster, Spell), Effect);
  SpellResistParts(*Target, Spell, Caster, Resist);
  // Both totals are built as in ResolveSpell, where each side adds 2k6.
  return OpposedRollChance(RollPartsTotal(Effect), RollPartsTotal(Resist), true);
}

int32_t ResistancePercent(const TCharacter& C, std::string_view DamageType) {
  int64_t Sum = 0;
  for (const auto& S : C.Statuses) {
    if (S->Kind != "resist") continue;
    // A status applies to its own type, to every type when its text is empty, or to each type
    // starting with its text when that is a single character. Several that match add up.
    if (S->Text == DamageType || S->Text.empty() || (!DamageType.empty() && S->Text == DamageType.substr(0, 1)))
      Sum += S->Amount;
  }
  // Capped at 100 so that resistance cannot turn damage negative. There is no lower limit: a
  // negative sum passes through and raises the damage.
  return ClampToInt32(std::min<int64_t>(Sum, 100));
}

namespace {

// One cast in progress: what every effect of ResolveSpell needs.
struct TCast {
  TCast(TSpellResult& Result, TCharacter& C, const TSpellDef& S, TDorvekRandom& Random)
      : R(Result), Caster(C), Spell(S), Rng(Random) {}

  TSpellResult& R;
  TCharacter& Caster;
  const TSpellDef& Spell;
  TDorvekRandom& Rng;
  // Doubles amounts on a critical cast. It belongs to the whole cast, so a change made for one
  // target holds for the targets after it.
  double Multiplier = 1.0;
  bool MissilesApplied = false;
  // ResolveSpell must fill these from the spell's combat data before it calls Apply.
  std::string Kind, Type, Dice;

  int32_t CombatInt(const char* Key, int32_t Default) const { return Spell.CombatInt(Key, Default); }

  // Rounds of a status of this cast; −1 for a lasting one.
  int32_t SpellDuration() {
    int64_t Rounds;
    const TDorvekJson* RoundsDice = Spell.Combat ? internal::Member(*Spell.Combat, "roundsDice") : nullptr;
    if (RoundsDice && RoundsDice->is_string())
      Rounds = Rng.RollDice(RoundsDice->get_ref<const std::string&>());
    else
      Rounds = CombatInt("rounds", 0);
    Rounds += int64_t(CombatInt("perLevelRounds", 0)) * Caster.SkillLevel(MagicSkillId(Spell));
    // Zero rounds in the data stand for a lasting status, and −1 is also the value that dispel
    // leaves in place.
    if (Rounds == 0) return -1;
    if (Rounds > 0) return RoundToInt(double(ClampToInt32(Rounds)) * Multiplier);
    return ClampToInt32(Rounds);
  }

  void SpellDamageHit(THitResult& Hit, TCharacter& Target) {
    const int32_t Location = Rng.Roll2D6();
    // The multiplier is applied to the rolled dice, before resistance.
    int64_t Raw = RoundToInt(double(Rng.RollDice(Dice)) * Multiplier);
    if (Spell.CombatBool("livingDouble", false) && !Target.IsUndead) Raw *= 2;
    const int32_t RawDamage = ClampToInt32(Raw);
    // The percentage comes off first, with the reduction rounded down: 10 damage at 25 % loses 2
    // and leaves 8. The flat protection is then taken from the rest, and the result stops at 0.
    const int64_t After = RawDamage - int64_t(ResistancePercent(Target, Type)) * RawDamage / 100;
    const int64_t Dealt = std::max<int64_t>(0, After - Target.StatusTotal("resist_all"));
    // Passed as not critical, since a critical cast already counts through Multiplier.
    ApplyWound(Hit, Target, Location, ClampToInt32(Dealt), Type, false);
    Hit.DamageRoll = RawDamage;
  }

  void AddDamage(int32_t D) { R.TotalDamage = ClampToInt32(int64_t(R.TotalDamage) + D); }

  TStatusEffect* Status(TCharacter& Target, std::string_view StatusKind, int32_t Rounds, int32_t Amount,
                        std::string_view Text = {}, int32_t Extra = 0) {
    return Target.AddStatus(StatusKind, Rounds, Amount, Text, Spell.Name, Extra);
  }

  // Applies the effect of the cast's kind to one target and returns the text.
  std::string Apply(TSpellTargetResult& T, TCharacter& Target);
};

// Picks the effect by Kind and returns the line for the log. A new kind needs a branch here;
// without one the cast still costs its points and ends at the last line, without effect.
std::string TCast::Apply(TSpellTargetResult& T, TCharacter& Target) {
  const std::string& Name = Target.Name;
  const std::string& K = Kind;
  if (K == "damage_single" || K == "damage_area" || K == "damage_cone") {
    // The missiles multiply the damage once per cast, not once more for every target.
    if (K == "damage_single" && !MissilesApplied) {
      const int32_t Missiles = CombatInt("missiles", 1);
      // Missiles multiply on top of a critical: 3 missiles on a critical cast give 2 × 3 = 6 times
      // the damage.
      if (Missiles > 1) Multiplier *= Missiles;
      MissilesApplied = true;
    }
    SpellDamageHit(T.Hit, Target);
    AddDamage(T.Hit.Damage);
    return Format("%s: %s", Name, T.Hit.Text);
  }
  if (K == "damage_dot") {
    SpellDamageHit(T.Hit, Target);
    AddDamage(T.Hit.Damage);
    // Besides the immediate hit, the status carries the dice and the type as one text, joined by
    // "|", so that both are kept with it.
    Status(Target, "dot", SpellDuration(), 0, Dice + "|" + Type);
    return Format("%s: %s, hoří dál", Name, T.Hit.Text);
  }
  if (K == "heal") {
    // Reports what HealCharacter returns, not the rolled amount.
    const int32_t Healed = HealCharacter(Target, RoundToInt(double(Rng.RollDice(Dice)) * Multiplier));
    return Format("%s: vyléčeno %d", Name, Healed);
  }
  if (K == "abp") {
    const int32_t Amount = CombatInt("amount", 0);
    Status(Target, "abp", SpellDuration(), Amount);
    return Format("%s: ABP %s", Name, FormatSigned(Amount));
  }
  if (K == "all_rolls") {
    const int32_t Bonus = CombatInt("bonus", 0);
    Status(Target, "all_rolls", SpellDuration(), RoundToInt(double(Bonus) * Multiplier));
    return Format("%s: %s ke všem hodům", Name, FormatSigned(Bonus));
  }
  if (K == "attr") {
    const int32_t Amount = CombatInt("amount", 0);
    const std::string Attr = Spell.CombatText("attr", "");
    Status(Target, "attr", SpellDuration(), Amount, Attr);
    return Format("%s: %s %s", Name, Attr, FormatSigned(Amount));
  }
  if (K == "resist") {
    const int32_t Percent = CombatInt("percent", 0);
    // The type goes into the status text, which ResistancePercent compares with the type of the
    // damage. An empty type would protect against all of them.
    Status(Target, "resist", SpellDuration(), RoundToInt(double(Percent) * Multiplier), Type);
    return Format("%s: odolnost %s %d %%", Name, Type, Percent);
  }
  if (K == "resist_all") {
    const int32_t Amount = CombatInt("amount", 0);
    Status(Target, "resist_all", SpellDuration(), Amount);
    return Format("%s: ochrana před kouzly %d", Name, Amount);
  }
  if (K == "armor_all") {
    const int32_t Amount = CombatInt("amount", 0);
    // The penalty to agility travels in Extra, beside the armour in Amount.
    Status(Target, "armor_all", SpellDuration(), Amount, {}, CombatInt("agilityPenalty", 0));
    return Format("%s: kamenná kůže +%d", Name, Amount);
  }
  if (K == "spell_shield") {
    const int32_t Bonus = CombatInt("bonus", 0);
    Status(Target, "spell_shield", SpellDuration(), Bonus);
    return Format("%s: +%d proti kouzlům", Name, Bonus);
  }
  if (K == "mind_shield") {
    const int32_t Bonus = CombatInt("bonus", 0);
    Status(Target, "mind_shield", SpellDuration(), Bonus);
    return Format("%s: štít mysli +%d", Name, Bonus);
  }
  if (K == "magic_barrier") {
    Status(Target, "magic_barrier", SpellDuration(), 0);
    return Format("%s: magická bariéra", Name);
  }
  if (K == "absorb") {
    // Skill 0 counts as 1, so the cloak has some capacity even for a caster untrained in the
    // school: 10 with the default factor.
    const int64_t Capacity =
        int64_t(CombatInt("capacityMul", 10)) * std::max(1, Caster.SkillLevel(MagicSkillId(Spell)));
    Status(Target, "absorb", SpellDuration(), ClampToInt32(Capacity));
    return Format("%s: magický plášť", Name);
  }
  if (K == "holy_shield") {
    const int32_t Bonus = CombatInt("bonus", 0);
    Status(Target, "holy_shield", SpellDuration(), Bonus);
    return Format("%s: svatý štít +%d k obraně", Name, Bonus);
  }
  if (K == "holy_weapon") {
    const int32_t Bonus = CombatInt("attackBonus", 0);
    Status(Target, "holy_weapon", SpellDuration(), Bonus);
    return Format("%s: svatý meč +%d k útoku", Name, Bonus);
  }
  if (K == "holy_armor") {
    const int32_t Capacity = CombatInt("capacity", 0);
    Status(Target, "holy_armor", SpellDuration(), Capacity);
    return Format("%s: svatá zbroj pohltí %d", Name, Capacity);
  }
  if (K == "root") {
    Status(Target, "root", SpellDuration(), 0, {}, CombatInt("defensePenalty", 0));
    return Format("%s: %s, nemůže se hýbat", Name, ByGender(&Target, "zapleten", "zapletena"));
  }
  if (K == "sleep" || K == "petrify" || K == "confusion" || K == "charm_animal") {
    // Tested before the duration, so no dice are rolled for a target that is not an animal.
    if (K == "charm_animal" && !Target.IsAnimal) return Name + ": není zvíře, bez účinku";
    int32_t Rounds = SpellDuration();
    // A lasting spell puts to sleep for ten rounds.
    if (Rounds < 1) Rounds = 10;
    // A charmed animal is stored as asleep; the other kinds use their own name as the status.
    Status(Target, K == "charm_animal" ? std::string_view("sleep") : std::string_view(K), Rounds, 0);
    return Format("%s: %s na %s", Name, Spell.Name, CzechCount(Rounds, "kolo", "kola", "kol"));
  }
  if (K == "berserk") {
    // The attack bonus goes to Amount and the damage bonus to Extra, from where AttackDamageValue
    // takes it.
    Status(Target, "berserk", SpellDuration(), CombatInt("attackBonus", 0), {}, CombatInt("damageBonus", 0));
    return Format("%s: šílenství", Name);
  }
  if (K == "blind" || K == "blind_area") {
    // The caster is not blinded by his own spell. The empty text keeps the log free of a line for
    // him.
    if (&Target == &Caster) return {};
    Status(Target, "blind", SpellDuration(), CombatInt("penalty", -10));
    return Format("%s: %s", Name, ByGender(&Target, "oslepen", "oslepena"));
  }
  if (K == "invisible") {
    Status(Target, "invisible", SpellDuration(), 0);
    return Format("%s: %s", Name, ByGender(&Target, "neviditelný", "neviditelná"));
  }
  if (K == "aura_damage") {
    // Here Amount holds the radius, while the damage travels in the text as dice and type.
    Status(Target, "aura_damage", SpellDuration(), CombatInt("radius", 0), Dice + "|" + Type);
    return Format("%s: elektrické pole", Name);
  }
  if (K == "wind") {
    // The status hinders its bearer's own shooting: PrepareAttack adds the amount to every mode
    // but melee.
    Status(Target, "wind", SpellDuration(), CombatInt("rangedPenalty", -5));
    return Format("%s: vítr ruší střelbu", Name);
  }
  if (K == "ice_area") {
    Status(Target, "ice", SpellDuration(), 0);
    return Format("%s: náledí, pohyb 2× dražší", Name);
  }
  if (K == "reroll_token") {
    const int32_t Amount = CombatInt("amount", 1);
    // Luck is the stock ResolveAttack draws on to reroll a miss or cancel a critical failure.
    Target.Luck = ClampToInt32(int64_t(Target.Luck) + Amount);
    return Format("%s: +%s štěstí", Name, CzechCount(Amount, "bod", "body", "bodů"));
  }
  if (K == "dispel") {
    const size_t Before = Target.Statuses.size();
    // Goes by the rounds alone: every status with an end is removed, whatever set it, and those at
    // −1 remain.
    Target.Statuses.erase(std::remove_if(Target.Statuses.begin(), Target.Statuses.end(),
                                         [](const auto& S) { return S->Rounds != -1; }),
                          Target.Statuses.end());
    const int64_t Removed = static_cast<int64_t>(Before - Target.Statuses.size());
    return Format("%s: %s %s", Name, CzechPlural(Removed, "odstraněno", "odstraněna", "odstraněno"),
                  CzechCount(Removed, "kouzlo", "kouzla", "kouzel"));
  }
  if (K == "drain_fbu") {
    const int32_t V = RoundToInt(double(Rng.RollDice(Dice)) * Multiplier);
    // The pool stops at 0: 3 FBU against a drain of 5 leaves 0.
    Target.Fbu = ClampToInt32(std::max<int64_t>(0, int64_t(Target.Fbu) - V));
    return Format("%s: −%d FBU", Name, V);
  }
  if (K == "drain_life" || K == "drain_life_pbu") {
    SpellDamageHit(T.Hit, Target);
    AddDamage(T.Hit.Damage);
    int32_t& Pool = K == "drain_life" ? Caster.Hp : Caster.Pbu;
    const int32_t Max = K == "drain_life" ? Caster.MaxHp : Caster.MaxPbu;
    // The caster gains the damage dealt, up to his maximum: 8 of 10 with 5 damage gives 10. The
    // test beforehand keeps a pool already above its maximum from being cut down to it.
    if (Pool < Max) Pool = ClampToInt32(std::min<int64_t>(Max, int64_t(Pool) + T.Hit.Damage));
    return Format("%s: %s, sesilatel získal %d", Name, T.Hit.Text, T.Hit.Damage);
  }
  if (K == "sacrifice") {
    // The caster gives at most what leaves him 1 life: with 4 lives a roll of 7 gives 3, and with
    // 1 life nothing is moved.
    const int32_t V = ClampToInt32(std::min<int64_t>(Rng.RollDice("2k6"), int64_t(Caster.Hp) - 1));
    int32_t Moved = 0;
    if (V > 0) {
      Caster.Hp -= V;
      Moved = HealCharacter(Target, V);
    }
    return Format("%s: oběť přenesla %s", Name, CzechCount(std::max(0, Moved), "život", "životy", "životů"));
  }
  if (K == "turn_undead") {
    if (!Target.IsUndead)
      return Name + ": není " + std::string(ByGender(&Target, "nemrtvý", "nemrtvá")) + ", bez účinku";
    // Turning has a fixed length of 3 rounds and uses the sleep status.
    Status(Target, "sleep", 3, 0);
    return Format("%s: %s", Name, ByGender(&Target, "nemrtvý odvrácen", "nemrtvá odvrácena"));
  }
  return Format("%s: %s (bez účinku v PC verzi)", Name, Spell.Name);
}

}  // namespace

// Checks and pays first, rolls the cast once, then settles each target separately. The caller
// chooses the targets; range and radius are not tested here.
void ResolveSpell(TSpellResult& R, TCharacter& Caster, const TSpellDef* Spell, const TCharacterArray& Targets,
                  TDorvekRandom& Rng) {
  R = TSpellResult();
  // Set before the check, so a refused cast can still be named.
  if (Spell) R.SpellName = Spell->Name;
  std::string Reason;
  if (!CanCastSpell(Caster, Spell, Reason)) {
    R.Error = std::move(Reason);
    return;
  }
  const TSpellDef& S = *Spell;
  std::string& Log = R.Log;
  R.Done = true;
  R.AbpCost = SpellAbpCost(Caster, S);
  R.PbuCost = SpellPbuCost(Caster, S);
  // The cost is taken before the roll, so a failed cast costs as much as a successful one.
  Caster.SpendAbp(R.AbpCost);
  Caster.Pbu = ClampToInt32(std::max<int64_t>(0, int64_t(Caster.Pbu) - R.PbuCost));
  if (Caster.BattleNotches("kouzleni") < 1) Caster.AddNotches("kouzleni", 1);
  const bool Hostile = S.IsHostile();
  // A hostile cast ends the caster's invisibility even if it then fails.
  if (Hostile) Caster.RemoveStatus("invisible");

  // Must follow the payment, because the modifiers use the PBU that is left. PbuAfterCost gives
  // the chance functions the same value.
  CastValueParts(Caster, S, R.CastParts);
  R.CastValue = RollPartsTotal(R.CastParts);
  R.Difficulty = S.Difficulty;
  R.CastDice = Rng.Roll2D6();
  R.CastTotal = ClampToInt32(int64_t(R.CastDice) + R.CastValue);
  // A tie fails: a total of 12 against difficulty 12 is not enough.
  R.Success = R.Difficulty < 1 || R.CastTotal > R.Difficulty;
  AddLine(Log, Format("%s sesílá %s: seslání %d = %s + 2k6 %d proti %d, PBU −%d", Caster.Name, SpellAccusative(S),
                      R.CastTotal, FormatRollParts(R.CastParts), R.CastDice, R.Difficulty, R.PbuCost));
  if (!R.Success) {
    if (R.CastDice == 2) {
      R.CriticalFailure = true;
      // Takes the cost a second time, down to 0 at the lowest: with 5 PBU and a cost of 3, 2 are
      // left after the cast and 0 after the failure.
      Caster.Pbu = ClampToInt32(std::max<int64_t>(0, int64_t(Caster.Pbu) - R.PbuCost));
      AddLine(Log, "kritický neúspěch: kouzlo selhalo a stálo dvojnásobek PBU");
    }
    R.Summary = Format("%s: %s %s", Caster.Name, S.Name, BySpellGender(S, "selhal", "selhala", "selhalo", "selhaly"));
    return;
  }
  // Set only past the failure exit, so a rolled 12 that still falls short is not critical.
  R.Critical = R.CastDice == 12;

  // One TCast serves all targets, which is what lets the missiles count once per cast.
  TCast Cast(R, Caster, S, Rng);
  Cast.Multiplier = R.Critical ? 2.0 : 1.0;
  Cast.Kind = S.CombatKind();
  Cast.Type = S.CombatText("type", S.DamageType);
  Cast.Dice = S.CombatText("dice", S.Damage);

  // One entry for each target at the same index; a null target leaves its entry blank. The size is
  // fixed before the loop, so the reference T stays valid.
  R.Targets.resize(Targets.size());
  int32_t Affected = 0;
  TRollParts Effect, Resist;
  for (size_t I = 0; I < Targets.size(); ++I) {
    TSpellTargetResult& T = R.Targets[I];
    T.Target = Targets[I];
    if (!T.Target) continue;
    TCharacter& Target = *T.Target;
    if (Hostile && &Target != &Caster) {
      // The barrier is tested before any dice, so a swallowed spell uses up no rolls.
      if (Target.HasStatus("magic_barrier")) {
        T.Resisted = true;
        T.Text = Target.Name + ": magická bariéra kouzlo pohltila";
        AddLine(Log, T.Text);
        continue;
      }
      // Worked out anew for each target, since a draining spell can raise the caster's PBU between
      // two of them.
      SpellEffectParts(Caster, S, &Target, Effect);
      const int32_t EffectDice = Rng.Roll2D6();
      T.EffectTotal = ClampToInt32(int64_t(RollPartsTotal(Effect)) + EffectDice);
      SpellResistParts(Target, S, Caster, Resist);
      const int32_t ResistDice = Rng.Roll2D6();
      T.ReactionTotal = ClampToInt32(int64_t(RollPartsTotal(Resist)) + ResistDice);
      // A tie goes to the target, the same side that wins ties against an attack.
      T.Resisted = T.ReactionTotal >= T.EffectTotal;
      AddLine(Log, Format("%s: efekt %d (%s + %d) proti reakci %d (%s + %d)", Target.Name, T.EffectTotal,
                          FormatRollParts(Effect), EffectDice, T.ReactionTotal, FormatRollParts(Resist), ResistDice));
      if (T.Resisted) {
        T.Text = Target.Name + std::string(ByGender(&Target, " odolal", " odolala"));
        AddLine(Log, T.Text);
        continue;
      }
    }
    ++Affected;
    T.Text = Cast.Apply(T, Target);
    if (!T.Text.empty()) AddLine(Log, T.Text);
  }

  R.Summary = Format("%s: %s", Caster.Name, S.Name);
  if (R.Critical) R.Summary += " (kritické)";
  if (Targets.empty()) {
    R.Summary += " – bez cíle";
  } else {
    // The second number is the length of the target list, including null entries.
    R.Summary += Format(", zasaženo %d/%d", Affected, static_cast<int32_t>(Targets.size()));
    if (R.TotalDamage > 0) R.Summary += Format(", zranění %d", R.TotalDamage);
  }
}

}  // namespace quillan
