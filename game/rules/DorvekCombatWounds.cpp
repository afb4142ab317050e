// Wounds, damage and healing in the combat rules: a wound at a hit location, damage by dice,
// burning and healing.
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

namespace {

// Without a database every location gets the same id, so wounds can still be described.
std::string LocationIdOf(int32_t Location) {
  const TDorvekDB* Db = DorvekDB();
  return Db ? Db->HitLocationName(Location) : std::string("bricho");
}

std::string LocationNameOf(const std::string& Id) {
  const TDorvekDB* Db = DorvekDB();
  return Db ? Db->LocationName(Id) : Id;
}

// Removes the one status object S (not every status of its kind).
void RemoveStatusObject(TCharacter& C, const TStatusEffect* S) {
  // Statuses are compared by address, since several of one kind may exist. The erase frees S, so
  // the caller's pointer is dead afterwards.
  for (auto It = C.Statuses.begin(); It != C.Statuses.end(); ++It)
    if (It->get() == S) {
      C.Statuses.erase(It);
      return;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Wounds, damage and healing

void ApplyWound(THitResult& Hit, TCharacter& C, int32_t Location, int32_t Damage, std::string_view DamageType,
                bool Critical) {
  // The result is rebuilt from scratch, so anything the caller stored in Hit before the call is
  // lost.
  Hit = THitResult();
  const int32_t L = std::clamp(Location, 2, 12);
  Hit.Location = L;
  Hit.LocationId = LocationIdOf(L);
  Hit.LocationName = LocationNameOf(Hit.LocationId);
  Hit.DamageType = DamageType;
  Hit.Critical = Critical;
  int32_t Dealt = std::max(0, Damage);

  // "holy_armor" takes any damage type and is tried first. "absorb" is asked only when it is
  // missing, and only for an empty type or one beginning with E or M.
  TStatusEffect* Absorber = C.FindStatus("holy_armor");
  if (!Absorber && (DamageType.empty() || DamageType[0] == 'E' || DamageType[0] == 'M'))
    Absorber = C.FindStatus("absorb");
  if (Absorber && Dealt > 0) {
    // A spent (or negative) capacity absorbs nothing.
    const int32_t Capacity = std::max(0, Absorber->Amount);
    // Capacity 5 against damage 8 lets 3 through and is used up; against damage 4 it stops
    // everything and keeps 1.
    if (Capacity < Dealt) {
      Dealt -= Capacity;
      Absorber->Amount = 0;
    } else {
      Absorber->Amount = Capacity - Dealt;
      Dealt = 0;
    }
    if (Absorber->Amount < 1) RemoveStatusObject(C, Absorber);
  }
  Hit.Damage = Dealt;
  // A fully stopped hit ends here, before hit points, wounds and sleep are touched: it does not
  // wake the target.
  if (Dealt == 0) {
    Hit.Text = Format("%s: zbroj zásah zastavila", Hit.LocationName);
    return;
  }

  C.Hp = ClampToInt32(int64_t(C.Hp) - Dealt);
  // Severity comes from this one hit against MaxHp, not from the hit points left.
  const int32_t Band = WoundSeverity(Dealt, C.MaxHp);
  Hit.Severity = Band;
  // A lighter hit never replaces a worse wound already at this location.
  C.Wounds[L] = std::max(C.Wounds[L], Band);
  C.RemoveStatus("sleep");
  Hit.Text = Format("%s %d (%s)", Hit.LocationName, Dealt, WoundSeverityNames[size_t(Band)]);

  if (Band >= 2) {
    Hit.Serious = true;
    // Only the arm cases change the character, by moving the held item to the pack; the others
    // just add text.
    switch (L) {
      case 2:
      case 12: Hit.Text += ", hlava: −4 ke všem hodům"; break;
      case 5:
      case 9: Hit.Text += ", noha vyřazena"; break;
      case 6:
      case 8: {
        // 6 is the main hand, 8 the off hand, as for a disabled arm.
        TInventoryItem* Held = C.ItemInSlot(L == 6 ? SlotMainHand : SlotOffHand);
        if (Held) {
          Held->Slot = SlotPack;
          Hit.Text += ", " + (Held->Def ? Held->Def->Name : std::string("?")) + " " +
                      std::string(Held->Def ? ByItemGender(*Held->Def, "vypadl", "vypadla", "vypadlo", "vypadly")
                                            : std::string_view("vypadl")) +
                      " z ruky";
        }
        break;
      }
      default: Hit.Text += ", −2 ke všem hodům"; break;
    }
  }
  if (Band == 4) {
    Hit.Mortal = true;
    // Luck is spent here only if the blow also took the last hit points. It sets Hp to 1, so the
    // death check below is skipped, but the character is still incapacitated.
    if (C.Luck > 0 && !C.HasStatus("luck_survived") && C.Hp < 1) {
      --C.Luck;
      C.Hp = 1;
      C.AddStatus("luck_survived", -1, 1, "", "štěstí", 0);
      Hit.Text += ByGender(&C, ", přežil díky štěstí s 1 životem", ", přežila díky štěstí s 1 životem");
    }
    C.Incapacitated = true;
    Hit.Text += ", smrtelné zranění – leží";
  }
  // Reached with Hp below 1 after lighter wounds, or after a mortal one that luck did not soften.
  // The "luck_survived" status bars a second rescue while it lasts.
  if (C.Hp < 1) {
    if (C.Luck < 1 || C.HasStatus("luck_survived")) {
      C.Hp = 0;
      C.Dead = true;
      Hit.Text += ByGender(&C, ", MRTEV", ", MRTVA");
    } else {
      --C.Luck;
      C.Hp = 1;
      C.Incapacitated = true;
      C.AddStatus("luck_survived", -1, 1, "", "štěstí", 0);
      Hit.Text += ByGender(&C, ", přežil díky štěstí s 1 životem", ", přežila díky štěstí s 1 životem");
    }
  }
}

void ApplyDiceDamage(THitResult& Hit, TCharacter& C, std::string_view Dice, std::string_view DamageType,
                     bool ArmourApplies, float Factor, TDorvekRandom& Rng) {
  // The location is rolled before the damage because armour depends on it; swapping the rolls
  // would also change the outcome for a given random sequence.
  const int32_t Location = Rng.Roll2D6();
  const int32_t Raw = Rng.RollDice(Dice);
  const int32_t Scaled = RoundToInt(double(Raw) * double(Factor));
  const int32_t Armour = ArmourApplies ? C.ArmorValue(Location, DamageType) : 0;
  // A raw roll of 10 with factor 0.5 and armour 3 wounds for 2. Armour above the scaled damage
  // gives 0, not healing.
  ApplyWound(Hit, C, Location, ClampToInt32(std::max<int64_t>(0, int64_t(Scaled) - Armour)), DamageType, false);
  // These fields must be set after ApplyWound, which resets Hit. DamageRoll holds the scaled roll
  // before armour.
  Hit.DamageRoll = Scaled;
  Hit.Armour = Armour;
  Hit.EffectiveArmour = Armour;
}

void ApplyBurning(std::string& Text, TCharacter& C, TDorvekRandom& Rng) {
  Text.clear();
  // The wounds change the status list (a hit wakes, an absorber runs out): take the burning
  // statuses first, from the last to the first.
  struct TBurn {
    // Copies rather than references, because the status they came from may be erased while the
    // burns are applied.
    std::string Dice, Type, Source;
  };
  std::vector<TBurn> Burns;
  for (size_t I = C.Statuses.size(); I-- > 0;) {
    const TStatusEffect& S = *C.Statuses[I];
    if (S.Kind != "dot") continue;
    // Text holds dice and damage type split by a bar. Without a bar the whole text is the type and
    // the dice stay empty.
    const size_t Bar = S.Text.find('|');
    if (Bar == std::string::npos)
      Burns.push_back(TBurn{std::string(), S.Text, S.Source});
    else
      Burns.push_back(TBurn{S.Text.substr(0, Bar), S.Text.substr(Bar + 1), S.Source});
  }
  THitResult Hit;
  for (const TBurn& B : Burns) {
    // Burning ignores armour, but ApplyWound still lets an absorbing status take it.
    ApplyDiceDamage(Hit, C, B.Dice, B.Type, false, 1.0f, Rng);
    Text += Format("%s hoří (%s): %s", C.Name, B.Source, Hit.Text);
    Text += '\n';
  }
}

int32_t HealCharacter(TCharacter& C, int32_t Amount) {
  // The dead are not brought back by healing.
  if (C.Dead) return 0;
  // One call restores at most a quarter of MaxHp, but at least 1 is allowed. With MaxHp 30 and Hp
  // 28, an amount of 10 meets a cap of 7 and room for 2, so 2 are healed.
  const int64_t Cap = std::max<int64_t>(1, C.MaxHp / 4);
  const int64_t Room = std::min<int64_t>(int64_t(C.MaxHp) - C.Hp, Cap);
  // A negative amount, or Hp already above MaxHp, heals nothing instead of taking points away.
  const int32_t Healed = static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(Amount, Room)));
  C.Hp = ClampToInt32(int64_t(C.Hp) + Healed);
  if (Healed > 0) {
    int32_t Worst = 0;
    for (int32_t L = 2; L <= 12; ++L) Worst = std::max(Worst, C.Wounds[L]);
    if (Worst > 0)
      for (int32_t L = 2; L <= 12; ++L)
        if (C.Wounds[L] == Worst) {
          // One healing eases a single wound by one step: the worst, and among equals the one with
          // the lowest location number.
          --C.Wounds[L];
          break;
        }
  }
  // Checked even when nothing was healed. The character gets up only with positive Hp and no wound
  // of severity 4 left, so two mortal wounds need more than one healing.
  if (C.Incapacitated && C.Hp > 0 && C.WoundsAtLeast(4) == 0) C.Incapacitated = false;
  return Healed;
}

}  // namespace quillan
