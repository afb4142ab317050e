// Initiative, readiness and reloading in the combat rules.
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
// Initiative, readiness and reloading

std::string ReadinessSkillId(const TCharacter& C) {
  const TItemDef* Weapon = nullptr;
  if (const TInventoryItem* F = WeaponForMode(C, amFirearm))
    Weapon = F->Def;
  else if (const TInventoryItem* R = WeaponForMode(C, amRanged))
    Weapon = R->Def;
  else
    Weapon = WeaponDefForMode(C, amMelee);
  const int32_t Casting = C.SkillLevel("kouzleni");
  if (!C.KnownSpells.empty() && Casting >= 1 && (!Weapon || SkillOf(C, Weapon) < Casting)) return "kouzleni";
  return std::string(WeaponSkillId(Weapon));
}

void ReadinessParts(TRollParts& Parts, const TCharacter& C) {
  Parts.clear();
  AddRollPart(Parts, "Postřeh", C.Perception());
  const std::string Skill = ReadinessSkillId(C);
  const int32_t Level = Skill.empty() ? 0 : C.SkillLevel(Skill);
  if (Level > 0)
    AddRollPart(Parts, "dovednost", Level);
  else
    AddRollPart(Parts, "Obratnost", C.EffectiveAgility());
  AddConditionModifiers(C, Parts, false);
}

int32_t RollTeamInitiative(const TCharacterArray& Characters, std::string_view TeamName, TDorvekRandom& Rng,
                           std::string& Text) {
  int64_t N = 0, Sum = 0, Reaction = 0;
  TRollParts Parts;
  for (const TCharacter* C : Characters) {
    if (!C) continue;
    ++N;
    ReadinessParts(Parts, *C);
    Sum += RollPartsTotal(Parts);
    Reaction += C->SkillLevel("schopnost_reagovat") / 2;
  }
  if (N == 0) {
    Text = std::string(TeamName) + ": nikdo nemůže jednat";
    return -99;
  }
  const int32_t Average = ClampToInt32(Sum / N);
  const int32_t Target = ClampToInt32(18 - Reaction / N);
  const int32_t Dice = Rng.Roll2D6();
  const int32_t Result = ClampToInt32(int64_t(Average) + Dice - Target);
  Text = Format("%s: zahájení %d (průměr týmu %d + 2k6 %d) proti %d → %s", TeamName,
                ClampToInt32(int64_t(Average) + Dice), Average, Dice, Target, FormatSigned(Result));
  return Result;
}

void RollReadiness(TCharacter& C, TDorvekRandom& Rng, std::string& Text) {
  TRollParts Parts;
  ReadinessParts(Parts, C);
  const int32_t Value = RollPartsTotal(Parts);
  const int32_t Dice = Rng.Roll2D6();
  const int32_t Total = ClampToInt32(int64_t(Value) + Dice);
  const int32_t Target = 18 - C.SkillLevel("schopnost_reagovat") / 2;
  const int64_t Margin = int64_t(Total) - Target;
  C.Readiness = ClampToInt32(Margin);
  C.SkipRound = false;
  C.InitCarry = 0;
  C.ReadinessAbp = Total > Target ? ClampToInt32(Margin / 6) : 0;
  Text = Format("%s: připravenost %d (%s + 2k6 %d) proti %d", C.Name, Total, FormatRollParts(Parts), Dice, Target);
  if (C.ReadinessAbp > 0) Text += Format(" → +%d ABP", C.ReadinessAbp);
}

int32_t CheckReload(TCharacter& C, TInventoryItem* Firearm, std::string_view PreferredAmmoId, std::string& Reason) {
  Reason.clear();
  if (!Firearm || !Firearm->Def || Firearm->Def->Kind != ikFirearm) {
    Reason = "není palná zbraň";
    return 0;
  }
  const TItemDef& Gun = *Firearm->Def;
  // Only a real stack of fitting ammunition loads, whatever a saved game holds.
  auto Fits = [&](const TInventoryItem* A) {
    return A && A->Def && A->Def->Kind == ikAmmo && A->Def->AmmoGroup == Gun.AmmoGroup && A->Count >= 1;
  };
  TInventoryItem* Ammo = nullptr;
  if (!PreferredAmmoId.empty()) Ammo = C.FindItemById(PreferredAmmoId);
  if (!Fits(Ammo)) Ammo = C.FindAmmoFor(Firearm);
  if (!Fits(Ammo)) {
    Reason = "žádné střelivo";
    return 0;
  }
  const TItemDef& AmmoDef = *Ammo->Def;
  // A negative count of loaded rounds (a damaged save) counts as an empty magazine.
  if (Firearm->Rounds < 0) Firearm->Rounds = 0;
  int64_t Capacity = Gun.Magazines.empty() ? 1 : Gun.Magazines.front();
  if (Firearm->Rounds > 0) {
    if (Firearm->LoadedAmmo != AmmoDef.Id) {
      const TDorvekDB* Db = DorvekDB();
      const TItemDef* Old = Db ? Db->FindItem(Firearm->LoadedAmmo) : nullptr;
      if (Old && Old->Kind == ikAmmo) C.AddItem(Old, Firearm->Rounds);
    } else {
      Capacity -= Firearm->Rounds;
    }
  }
  if (Firearm->LoadedAmmo != AmmoDef.Id) Firearm->Rounds = 0;
  const int32_t N = static_cast<int32_t>(std::clamp<int64_t>(std::min<int64_t>(Capacity, Ammo->Count), 0, INT32_MAX));
  Ammo->Count -= N;
  Firearm->Rounds = ClampToInt32(int64_t(Firearm->Rounds) + N);
  Firearm->LoadedAmmo = AmmoDef.Id;
  Firearm->Jammed = false;
  if (Ammo->Count < 1) C.RemoveItem(Ammo);
  return N;
}

}  // namespace quillan
