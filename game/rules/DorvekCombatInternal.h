// Helpers that the files of the combat rules (DorvekCombat*.cpp) share. Not for use outside them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/rules/DorvekCombat.h"

namespace quillan::combat_internal {

// Line and a line break at the end of Log.
void AddLine(std::string& Log, std::string_view Line);

// Rounded to nearest with halves to even, clamped to 32 bits.
int32_t RoundToInt(double V);

int32_t SkillOf(const TCharacter& C, const TItemDef* Def);

// The damage of an attack as AttackDamageValue gives it.
struct TDamageInfo {
  int32_t Value = 0;
  std::string Type;
  int32_t Pierce = 0;
  bool Doubled = false;
  TRollParts Parts;
};

void DamageInfoOf(const TCharacter& C, TAttackMode Mode, TDamageInfo& D);

// A count, charge or round count one lower, not below the smallest 32-bit value.
int32_t LessOne(int32_t V);

// Spends the ammunition of an attack and returns the rounds fired. Item is the weapon in use; it
// becomes nullptr when it was the last piece of a thrown stack, which is then gone.
int32_t SpendAmmunition(TCharacter& A, TAttackMode Mode, const TSituation& S, TInventoryItem*& Item,
                        const TItemDef& Def);

// AddConditionModifiers with the character's magic endurance at Pbu.
void AddConditionModifiersWithPbu(const TCharacter& C, TRollParts& Parts, bool Defending, int32_t Pbu);

}  // namespace quillan::combat_internal
