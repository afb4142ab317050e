// The combat rules' roll parts and chances, and the helpers that the other DorvekCombat*.cpp
// files share.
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

namespace combat_internal {

void AddLine(std::string& Log, std::string_view Line) {
  Log.append(Line);
  Log.push_back('\n');
}

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4. The
// limits are tested before the cast, which is undefined for values outside the range. The first
// test is negated so that NaN also ends there, as INT32_MIN.
int32_t RoundToInt(double V) {
  const double R = std::nearbyint(V);
  if (!(R >= -2147483648.0)) return INT32_MIN;
  if (R > 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(R);
}

int32_t SkillOf(const TCharacter& C, const TItemDef* Def) {
  const std::string_view Id = WeaponSkillId(Def);
  return Id.empty() ? 0 : C.SkillLevel(Id);
}

void DamageInfoOf(const TCharacter& C, TAttackMode Mode, TDamageInfo& D) {
  D.Value = AttackDamageValue(C, Mode, D.Type, D.Pierce, D.Doubled, D.Parts);
}

// Subtracts in 64 bits, so INT32_MIN stays where it is instead of overflowing.
int32_t LessOne(int32_t V) { return ClampToInt32(int64_t(V) - 1); }

// Returns the number of shots for the attack: 1 in each mode but a burst, even when nothing was
// there to spend. Item is a reference because throwing the last piece removes its stack; the
// caller's pointer is then set to nullptr and must be tested before further use.
int32_t SpendAmmunition(TCharacter& A, TAttackMode Mode, const TSituation& S, TInventoryItem*& Item,
                        const TItemDef& Def) {
  int32_t N = 1;
  switch (Mode) {
    case amRanged:
      if (TInventoryItem* Ammo = A.FindAmmoFor(Item)) {
        Ammo->Count = LessOne(Ammo->Count);
        if (Ammo->Count < 1) A.RemoveItem(Ammo);
      }
      break;
    case amThrown:
      if (Item) {
        Item->Count = LessOne(Item->Count);
        if (Item->Count < 1) {
          A.RemoveItem(Item);
          Item = nullptr;
        }
      }
      break;
    case amFirearm:
      if (Item) Item->Rounds = LessOne(Item->Rounds);
      break;
    case amBurst:
      if (Item) {
        const int32_t Loaded = Item->Rounds;
        // A weapon without a burst size fires what is loaded, up to 15; the situation may lower
        // the number but not raise it. With Burst 5 and 3 rounds loaded N is 3, and BurstRounds 2
        // makes it 2.
        N = Def.Burst < 1 ? std::min(Loaded, 15) : std::min(Def.Burst, Loaded);
        if (S.BurstRounds > 0) N = std::min(N, S.BurstRounds);
        Item->Rounds = ClampToInt32(int64_t(Item->Rounds) - N);
      }
      break;
    case amMelee:
      break;
  }
  return N;
}

}  // namespace combat_internal

// ---------------------------------------------------------------------------------------------
// Roll parts and chances

void InitSituation(TSituation& Situation) { Situation = TSituation(); }

void AddRollPart(TRollParts& Parts, std::string_view Label, int32_t Value) {
  Parts.push_back(TRollPart{std::string(Label), Value});
}

// Only the final sum is limited, so large parts of opposite sign cancel correctly in whatever
// order they come.
int32_t RollPartsTotal(const TRollParts& Parts) {
  int64_t Sum = 0;
  for (const TRollPart& P : Parts) Sum += P.Value;
  return ClampToInt32(Sum);
}

// Zero is shown as "+0". The value is widened before negation because INT32_MIN has no positive
// 32-bit counterpart.
std::string FormatSigned(int32_t Value) {
  if (Value >= 0) return "+" + tavrel::IntToStr(Value);
  return "−" + tavrel::IntToStr(-int64_t(Value));
}

// The sign goes into the separator and the number is printed without it: parts A 5, B 0 and C -4
// give "A 5 − C 4". Zero parts are skipped, and if none is left the text is "0".
std::string FormatRollParts(const TRollParts& Parts) {
  std::string R;
  for (const TRollPart& P : Parts) {
    if (P.Value == 0) continue;
    if (!R.empty())
      R += P.Value < 0 ? " − " : " + ";
    else if (P.Value < 0)
      R += "−";
    R += P.Label;
    R += ' ';
    R += tavrel::IntToStr(std::abs(int64_t(P.Value)));
  }
  if (R.empty()) R = "0";
  return R;
}

// Counts the winning cases among the 1296 pairs of two-dice rolls; a tie is no win. Equal values
// with both sides rolling give 575 / 1296, about 0.44.
float OpposedRollChance(int32_t Attack, int32_t Defence, bool DefenderRolls) {
  // Ways to roll each sum 2..12 with two dice.
  static constexpr int32_t Ways[13] = {0, 0, 1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1};
  int64_t Count = 0;
  for (int32_t A = 2; A <= 12; ++A) {
    const int64_t AttackTotal = int64_t(Attack) + A;
    if (DefenderRolls) {
      for (int32_t D = 2; D <= 12; ++D)
        if (AttackTotal > int64_t(Defence) + D) Count += int64_t(Ways[A]) * Ways[D];
    } else if (AttackTotal > Defence) {
      // A fixed defence stands for all 36 defender rolls, which keeps the divisor the same. Attack
      // 5 against 12 needs 8 or more: 15 ways × 36 / 1296, about 0.42.
      Count += int64_t(Ways[A]) * 36;
    }
  }
  return static_cast<float>(double(Count) / 1296.0);
}

float FixedRollChance(int32_t Value, int32_t Difficulty) { return OpposedRollChance(Value, Difficulty, false); }

namespace combat_internal {

// Pbu comes from the caller, so the modifiers can be worked out for a pool other than the current
// one.
void AddConditionModifiersWithPbu(const TCharacter& C, TRollParts& Parts, bool Defending, int32_t Pbu) {
  int32_t F = C.FatiguePenaltyWithPbu(Pbu);
  // A wound of level 3 or more makes the fatigue part at least as bad as -8: -3 becomes -8, while
  // -10 stays. The wound penalty is still added separately.
  if (C.WoundsAtLeast(3) > 0) F = std::min(F, -8);
  if (F != 0) AddRollPart(Parts, "únava", F);
  if (const int32_t W = C.WoundPenalty(); W != 0) AddRollPart(Parts, "zranění", W);
  if (const int32_t K = C.AllRollsBonus(); K != 0) AddRollPart(Parts, "kouzla", K);
  if (const TStatusEffect* S = C.FindStatus("blind")) AddRollPart(Parts, "slepota", S->Amount);
  if (Defending) {
    if (C.HasStatus("exposed")) AddRollPart(Parts, "odkrytí", -4);
    // Takes Extra where the neighbouring effects take Amount.
    if (const TStatusEffect* S = C.FindStatus("root")) AddRollPart(Parts, "zapletení", S->Extra);
    if (const TStatusEffect* S = C.FindStatus("holy_shield")) AddRollPart(Parts, "svatý štít", S->Amount);
  } else {
    if (const TStatusEffect* S = C.FindStatus("berserk")) AddRollPart(Parts, "šílenství", S->Amount);
    if (const TStatusEffect* S = C.FindStatus("holy_weapon")) AddRollPart(Parts, "svatý meč", S->Amount);
    if (const TStatusEffect* S = C.FindStatus("battle_cry")) AddRollPart(Parts, "bojový pokřik", S->Amount);
  }
}

}  // namespace combat_internal

void AddConditionModifiers(const TCharacter& C, TRollParts& Parts, bool Defending) {
  AddConditionModifiersWithPbu(C, Parts, Defending, C.Pbu);
}

}  // namespace quillan
