// The combat rules of Dorvek: everything that one character does to another or to itself in a
// battle. Attacks and defences, wounds, initiative and readiness, reloading, skill checks,
// manoeuvres, attacks on objects, spells and item use.
//
// The module keeps no state. Every operation takes the characters, the battle's seeded random
// generator and, for attacks, the situation that the battle fills; it changes the characters and
// fills a plain result record with the texts for the battle log. Nothing here throws on a refused
// action: a refusal is a non-empty Czech reason in the result (or in the reason argument).
//
// Every value that is rolled is a list of named roll parts whose sum is the value, so that what
// the player is shown is what is rolled. Player-facing texts are Czech UTF-8 with the minus sign
// U+2212 in signed numbers.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/TavrelSets.h"
#include "game/rules/DorvekCharacter.h"
#include "game/rules/DorvekDice.h"

namespace quillan {

// ---------------------------------------------------------------------------------------------
// Records

enum TAttackMode : int32_t {
  amMelee,    // hand-to-hand, also unarmed
  amRanged,   // a shooting weapon (bow, crossbow) that takes its ammunition from the inventory
  amThrown,
  amFirearm,  // a single shot
  amBurst     // a firearm burst
};
inline constexpr int32_t AttackModeCount = 5;
using TAttackModes = tavrel::TEnumSet<TAttackMode>;

// One addend of a roll value.
struct TRollPart {
  std::string Label;
  int32_t Value = 0;
};
using TRollParts = std::vector<TRollPart>;

// A set of hit locations 0..12 (2..12 are used).
using THitLocationSet = std::bitset<13>;

// The circumstances of one attack, filled by the battle after InitSituation.
struct TSituation {
  float Distance = 1.0f;  // metres from attacker to target
  int32_t Cover = 0;      // protects the target against shots
  THitLocationSet CoveredLocations;
  bool Ambush = false;    // the target cannot defend
  bool Helpless = false;  // the target cannot act: every attack is an automatic critical hit
  int32_t AttackStyle = 0;
  int32_t DefenceStyle = 0;
  int32_t AimedLocation = 0;  // 2..12, 0 for an unaimed attack
  bool AttackerInvisible = false;
  bool TargetInvisible = false;
  bool Supported = false;          // the weapon rests on a mount
  bool LuckRerollMiss = false;     // a miss may be rerolled for one luck point
  bool LuckCancelFumble = false;   // a critical failure may be cancelled for one luck point
  int32_t BurstRounds = 0;         // rounds chosen for a burst; 0 or less: the weapon's own count
  bool ReactionFire = false;
  int32_t LightBand = 0;  // 0 light, 1 dusk, 2 darkness
  std::string Feint;      // "twin", "brace", "disarm" or empty
};

// One hit on a character.
struct THitResult {
  int32_t Location = 0;  // 2..12
  std::string LocationId;
  std::string LocationName;
  int32_t Armour = 0;  // already doubled where the ammunition doubles armour
  int32_t Pierce = 0;
  int32_t EffectiveArmour = 0;  // armour after pierce, not below 0
  int32_t DamageRoll = 0;       // damage before armour
  int32_t Damage = 0;           // damage that wounded, after absorbing statuses
  std::string DamageType;
  bool Critical = false;
  int32_t Severity = 0;  // wound band 0..4
  bool Serious = false;  // band 2 or more
  bool Mortal = false;   // band 4
  std::string Text;      // the wound text for the log
};
using THitResults = std::vector<THitResult>;

// The outcome of one attack.
struct TAttackResult {
  bool Done = false;  // false when refused
  std::string Error;  // the reason of a refusal
  TAttackMode Mode = amMelee;
  std::string WeaponName;
  int32_t AbpCost = 0;
  TRollParts AttackParts;
  TRollParts DefenceParts;
  int32_t AttackBase = 0;
  int32_t DefenceBase = 0;
  int32_t AttackDice = 0;
  int32_t DefenceDice = 0;
  int32_t AttackTotal = 0;
  int32_t DefenceTotal = 0;
  bool Defended = false;  // the defender spent ABP on an active defence
  int32_t DefenceCost = 0;
  bool Hit = false;
  bool Critical = false;
  bool CriticalFailure = false;
  std::string CriticalFailureText;
  bool Riposte = false;        // a critical defence exposed the attacker
  bool DefenceFumble = false;  // the defender's roll of 2 counted alone
  int32_t LuckUsed = 0;
  THitResults Hits;
  int32_t RoundsFired = 0;
  int32_t HitCount = 0;
  int32_t TotalDamage = 0;
  bool Jammed = false;
  bool TargetDead = false;
  bool TargetIncapacitated = false;
  TInventoryItem* DisarmedItem = nullptr;  // not owned: a stack of the defender
  std::string Summary;  // one line for the battle log
  std::string Log;      // every log line, each followed by a line break
};

struct TSpellTargetResult {
  TCharacter* Target = nullptr;  // not owned
  bool Resisted = false;
  int32_t EffectTotal = 0;
  int32_t ReactionTotal = 0;
  THitResult Hit;
  std::string Text;
};

// The outcome of one cast.
struct TSpellResult {
  bool Done = false;
  std::string Error;
  std::string SpellName;
  int32_t AbpCost = 0;
  int32_t PbuCost = 0;
  TRollParts CastParts;
  int32_t CastValue = 0;
  int32_t CastDice = 0;
  int32_t CastTotal = 0;
  int32_t Difficulty = 0;
  bool Success = false;
  bool Critical = false;
  bool CriticalFailure = false;
  std::vector<TSpellTargetResult> Targets;  // one per target, in the order given
  int32_t TotalDamage = 0;
  std::string Summary;
  std::string Log;
};

// The outcome of using an item.
struct TUseResult {
  bool Done = false;
  std::string Error;
  std::string Text;
  int32_t AbpCost = 0;
  int32_t Amount = 0;  // life restored
};

// The outcome of an extreme action.
struct TManeuverResult {
  int32_t Outcome = 0;  // 0 critical failure, 1 failure, 2 success, 3 critical success
  int32_t Dice = 0;
  int32_t Total = 0;
  int32_t Value = 0;
  std::string Text;
};

// Targets of a spell (not owned).
using TCharacterArray = std::vector<TCharacter*>;

// ---------------------------------------------------------------------------------------------
// Roll parts and chances

// Every field zero, false or empty, Distance 1.0.
void InitSituation(TSituation& Situation);
// Appends a part; parts of value 0 are appended too.
void AddRollPart(TRollParts& Parts, std::string_view Label, int32_t Value);
int32_t RollPartsTotal(const TRollParts& Parts);
// "½ Síla 3 − únava 4": parts of value 0 are left out; "0" when nothing is left.
std::string FormatRollParts(const TRollParts& Parts);
// "+3", "+0", "−7" (U+2212).
std::string FormatSigned(int32_t Value);
// The exact chance that Attack + 2k6 beats Defence (+ 2k6 when the defender rolls); ties go to
// the defender.
float OpposedRollChance(int32_t Attack, int32_t Defence, bool DefenderRolls);
float FixedRollChance(int32_t Value, int32_t Difficulty);
// Appends fatigue, wounds, spell bonuses and the statuses that change a roll of the character.
void AddConditionModifiers(const TCharacter& Character, TRollParts& Parts, bool Defending);

// ---------------------------------------------------------------------------------------------
// Weapons, modes, ranges and costs

// The stack used for Mode, or nullptr.
TInventoryItem* WeaponForMode(const TCharacter& Character, TAttackMode Mode);
// Its definition; melee without a weapon gives the character's unarmed attack.
const TItemDef* WeaponDefForMode(const TCharacter& Character, TAttackMode Mode);
TAttackModes AvailableAttackModes(const TCharacter& Character);
int32_t MeleeReach(const TCharacter& Character);
// Metres, at least 1.0; 0.0 without a definition.
float WeaponRange(const TCharacter& Character, const TItemDef* Def);
float WeaponMaxRange(const TCharacter& Character, const TItemDef* Def);
float LightRangeFactor(int32_t LightBand);
// 0, −4 or −8 by range band; 1 marks a target beyond three times the range.
int32_t RangeModifier(const TCharacter& Character, const TItemDef* Def, float Distance, int32_t LightBand);
int32_t AttackAbpCost(const TCharacter& Character, TAttackMode Mode);
int32_t DefenceAbpCost(const TCharacter& Character);
// 1..4; 0 without a definition.
int32_t ReloadAbpCost(const TItemDef* Def);
// 1..5.
int32_t BurstMaxHits(int32_t Rounds);
// The attack dice at or above which a hit is critical: 10..12.
int32_t CriticalThreshold(const TCharacter& Character);
// The skill of a weapon: "beze_zbrane" for unarmed attacks, else its category; empty for none.
// The text lives as long as the definition.
std::string_view WeaponSkillId(const TItemDef* Def);
std::string_view CombatSkillId(bool Ranged, const TItemDef* Def);
int32_t ProfessionCombatBonus(const TCharacter& Character, TAttackMode Mode, const TItemDef* Def);
std::string FightingStyleSkillId(bool Ranged, int32_t Fighters, int32_t Allies);
int32_t TwoWeaponValue(int32_t A, int32_t B);

// The weapon values of an attack mode. The texts live as long as the definitions.
struct TWeaponStats {
  const TItemDef* Def = nullptr;
  TInventoryItem* Item = nullptr;  // the stack in use; none for an unarmed attack
  int32_t Attack = 0;
  int32_t Defence = 0;
  int32_t Damage = 0;
  std::string_view DamageType = "D";
  int32_t Penalty = 0;
  std::string_view PenaltyLabel;
};
TWeaponStats WeaponStats(const TCharacter& Character, TAttackMode Mode);

// Whether the character may use the special melee action "twin", "brace" or "disarm".
bool CanUseFeint(const TCharacter* Character, std::string_view Feint);
// "hlava", "trup" or "koncetiny".
std::string_view AimedLocationKey(int32_t Location);
int32_t AimedPenalty(int32_t Location);

// ---------------------------------------------------------------------------------------------
// Attack preparation

// Checks an attack and builds its value. Reason is empty when the attack is allowed; the value
// and the parts are computed also when it is not, except for a missing weapon and too little
// Síla, which give 0 and no parts.
int32_t PrepareAttack(const TCharacter& Character, TAttackMode Mode, const TSituation& Situation, TRollParts& Parts,
                      std::string& Reason);
// The damage value of the attack; 0 and no parts without a weapon for the mode.
int32_t AttackDamageValue(const TCharacter& Character, TAttackMode Mode, std::string& DamageType, int32_t& Pierce,
                          bool& ArmourDoubled, TRollParts& Parts);
// The one-line summary of the HUD.
std::string AttackPreviewText(const TCharacter& Character, TAttackMode Mode);

// ---------------------------------------------------------------------------------------------
// Defence and attack resolution

int32_t DefenceValue(const TCharacter& Defender, bool Ranged, const TSituation& Situation, TRollParts& Parts,
                     bool& CanDefend, bool FreeDefence);
void ResolveAttack(TAttackResult& Result, TCharacter& Attacker, TCharacter& Defender, TAttackMode Mode,
                   const TSituation& Situation, TDorvekRandom& Random);
// False with the refusal in Text; true with the chance, the average damage and a three-line
// breakdown. The chance is exactly that of ResolveAttack: a helpless defender is always hit, one
// who does not defend rolls 2k6 alone, a luck reroll counts, and for a disarm feint it is the
// chance that the feint succeeds (with no damage).
bool EstimateAttack(const TCharacter& Attacker, const TCharacter& Defender, TAttackMode Mode,
                    const TSituation& Situation, float& HitChance, float& AverageDamage, std::string& Text);

// ---------------------------------------------------------------------------------------------
// Wounds, damage and healing

void ApplyWound(THitResult& Hit, TCharacter& Character, int32_t Location, int32_t Damage, std::string_view DamageType,
                bool Critical);
void ApplyDiceDamage(THitResult& Hit, TCharacter& Character, std::string_view Dice, std::string_view DamageType,
                     bool ArmourApplies, float Factor, TDorvekRandom& Random);
// Applies every burning status once; Text gets one line per status.
void ApplyBurning(std::string& Text, TCharacter& Character, TDorvekRandom& Random);
// Life actually restored.
int32_t HealCharacter(TCharacter& Character, int32_t Amount);

// ---------------------------------------------------------------------------------------------
// Initiative, readiness and reloading

std::string ReadinessSkillId(const TCharacter& Character);
void ReadinessParts(TRollParts& Parts, const TCharacter& Character);
// The team's initiative margin; −99 when nobody can act.
int32_t RollTeamInitiative(const TCharacterArray& Characters, std::string_view TeamName, TDorvekRandom& Random,
                           std::string& Text);
void RollReadiness(TCharacter& Character, TDorvekRandom& Random, std::string& Text);
// Rounds loaded; 0 with a reason on failure.
int32_t CheckReload(TCharacter& Character, TInventoryItem* Firearm, std::string_view PreferredAmmoId,
                    std::string& Reason);

// ---------------------------------------------------------------------------------------------
// Skill checks, manoeuvres and attacks on objects

int32_t SearchCheckValue(const TCharacter& Character, bool Searching, bool SpellKnowledgeCounts, TRollParts& Parts);
int32_t DisarmCheckValue(const TCharacter& Character, bool Electronic, bool Magical, int32_t ToolBonus,
                         TRollParts& Parts);
bool RollCheck(int32_t Value, int32_t Difficulty, TDorvekRandom& Random, int32_t& Dice, int32_t& Total);
void RollExtremeAction(TManeuverResult& Result, const TCharacter& Character, std::string_view SkillId,
                       int32_t Difficulty, TDorvekRandom& Random);
int32_t ManeuverDifficulty(const TCharacter& Character, std::string_view SkillId, int32_t Difficulty);
int32_t LevelScaledRandom(int32_t Level, uint32_t RandomNumber);
// Damage dealt to an object of that toughness (at least 0).
int32_t RollResistance(const TCharacter& Character, TAttackMode Mode, int32_t Toughness, TDorvekRandom& Random,
                       std::string& Text);
// ObjectAccusative is the object's name after "útočí na" where it differs from ObjectName.
void ResolveObjectAttack(TAttackResult& Result, TCharacter& Attacker, TAttackMode Mode, const TSituation& Situation,
                         std::string_view ObjectName, int32_t Toughness, TDorvekRandom& Random,
                         std::string_view ObjectAccusative = {});

// ---------------------------------------------------------------------------------------------
// Spells

int32_t SpellPbuCost(const TCharacter& Caster, const TSpellDef& Spell);
int32_t SpellAbpCost(const TCharacter& Caster, const TSpellDef& Spell);
float SpellRange(const TCharacter& Caster, const TSpellDef& Spell);
float SpellRadius(const TSpellDef& Spell);
bool CanCastSpell(const TCharacter& Caster, const TSpellDef* Spell, std::string& Reason);
void CastValueParts(const TCharacter& Caster, const TSpellDef& Spell, TRollParts& Parts);
// The chances of a cast as ResolveSpell rolls it, after the spell's PBU cost is paid.
float SpellCastChance(const TCharacter& Caster, const TSpellDef& Spell);
std::string_view OppositeSchool(std::string_view School);
void SpellEffectParts(const TCharacter& Caster, const TSpellDef& Spell, const TCharacter* Target, TRollParts& Parts);
void SpellResistParts(const TCharacter& Target, const TSpellDef& Spell, const TCharacter& Caster, TRollParts& Parts);
// 1.0 without a roll (no target, a friendly spell, the caster itself), 0.0 through a magic barrier.
float SpellEffectChance(const TCharacter& Caster, const TCharacter* Target, const TSpellDef& Spell);
// 0..100; a negative sum passes through.
int32_t ResistancePercent(const TCharacter& Character, std::string_view DamageType);
void ResolveSpell(TSpellResult& Result, TCharacter& Caster, const TSpellDef* Spell, const TCharacterArray& Targets,
                  TDorvekRandom& Random);

// ---------------------------------------------------------------------------------------------
// Item use

// Item must be a stack of User's inventory; User and Target may be the same character.
void ResolveItemUse(TUseResult& Result, TCharacter& User, TInventoryItem* Item, TCharacter& Target);

}  // namespace quillan
