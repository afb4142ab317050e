#include "game/rules/DorvekCombat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/TavrelFormat.h"
#include "game/rules/DorvekInternalUtils.h"

namespace quillan {

using internal::ClampToInt32;
using tavrel::Format;

namespace {

bool StartsWith(std::string_view S, std::string_view Prefix) { return S.substr(0, Prefix.size()) == Prefix; }

bool IsUnarmedDef(const TItemDef* D) { return D && StartsWith(D->Id, "unarmed_"); }

void AddLine(std::string& Log, std::string_view Line) {
  Log.append(Line);
  Log.push_back('\n');
}

// Rounded to nearest with halves to even, clamped to 32 bits.
int32_t RoundToInt(double V) {
  const double R = std::nearbyint(V);
  if (!(R >= -2147483648.0)) return INT32_MIN;
  if (R > 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(R);
}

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
  for (auto It = C.Statuses.begin(); It != C.Statuses.end(); ++It)
    if (It->get() == S) {
      C.Statuses.erase(It);
      return;
    }
}

bool InInventory(const TCharacter& C, const TInventoryItem* Item) {
  for (const auto& I : C.Inventory)
    if (I.get() == Item) return true;
  return false;
}

TInventoryItem* ItemOfKind(const TCharacter& C, int32_t Slot, TItemKind Kind) {
  TInventoryItem* I = C.ItemInSlot(Slot);
  return I && I->Def && I->Def->Kind == Kind ? I : nullptr;
}

int32_t SkillOf(const TCharacter& C, const TItemDef* Def) {
  const std::string_view Id = WeaponSkillId(Def);
  return Id.empty() ? 0 : C.SkillLevel(Id);
}

// The damage of an attack as AttackDamageValue gives it.
struct TDamageInfo {
  int32_t Value = 0;
  std::string Type;
  int32_t Pierce = 0;
  bool Doubled = false;
  TRollParts Parts;
};

void DamageInfoOf(const TCharacter& C, TAttackMode Mode, TDamageInfo& D) {
  D.Value = AttackDamageValue(C, Mode, D.Type, D.Pierce, D.Doubled, D.Parts);
}

// A count, charge or round count one lower, not below the smallest 32-bit value.
int32_t LessOne(int32_t V) { return ClampToInt32(int64_t(V) - 1); }

// Spends the ammunition of an attack and returns the rounds fired. Item is the weapon in use; it
// becomes nullptr when it was the last piece of a thrown stack, which is then gone.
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
// Roll parts and chances

void InitSituation(TSituation& Situation) { Situation = TSituation(); }

void AddRollPart(TRollParts& Parts, std::string_view Label, int32_t Value) {
  Parts.push_back(TRollPart{std::string(Label), Value});
}

int32_t RollPartsTotal(const TRollParts& Parts) {
  int64_t Sum = 0;
  for (const TRollPart& P : Parts) Sum += P.Value;
  return ClampToInt32(Sum);
}

std::string FormatSigned(int32_t Value) {
  if (Value >= 0) return "+" + tavrel::IntToStr(Value);
  return "−" + tavrel::IntToStr(-int64_t(Value));
}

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
      Count += int64_t(Ways[A]) * 36;
    }
  }
  return static_cast<float>(double(Count) / 1296.0);
}

float FixedRollChance(int32_t Value, int32_t Difficulty) { return OpposedRollChance(Value, Difficulty, false); }

namespace {

// AddConditionModifiers with the character's magic endurance at Pbu.
void AddConditionModifiersWithPbu(const TCharacter& C, TRollParts& Parts, bool Defending, int32_t Pbu) {
  int32_t F = C.FatiguePenaltyWithPbu(Pbu);
  if (C.WoundsAtLeast(3) > 0) F = std::min(F, -8);
  if (F != 0) AddRollPart(Parts, "únava", F);
  if (const int32_t W = C.WoundPenalty(); W != 0) AddRollPart(Parts, "zranění", W);
  if (const int32_t K = C.AllRollsBonus(); K != 0) AddRollPart(Parts, "kouzla", K);
  if (const TStatusEffect* S = C.FindStatus("blind")) AddRollPart(Parts, "slepota", S->Amount);
  if (Defending) {
    if (C.HasStatus("exposed")) AddRollPart(Parts, "odkrytí", -4);
    if (const TStatusEffect* S = C.FindStatus("root")) AddRollPart(Parts, "zapletení", S->Extra);
    if (const TStatusEffect* S = C.FindStatus("holy_shield")) AddRollPart(Parts, "svatý štít", S->Amount);
  } else {
    if (const TStatusEffect* S = C.FindStatus("berserk")) AddRollPart(Parts, "šílenství", S->Amount);
    if (const TStatusEffect* S = C.FindStatus("holy_weapon")) AddRollPart(Parts, "svatý meč", S->Amount);
    if (const TStatusEffect* S = C.FindStatus("battle_cry")) AddRollPart(Parts, "bojový pokřik", S->Amount);
  }
}

}  // namespace

void AddConditionModifiers(const TCharacter& C, TRollParts& Parts, bool Defending) {
  AddConditionModifiersWithPbu(C, Parts, Defending, C.Pbu);
}

// ---------------------------------------------------------------------------------------------
// Weapons, modes, ranges and costs

TInventoryItem* WeaponForMode(const TCharacter& C, TAttackMode Mode) {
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

const TItemDef* WeaponDefForMode(const TCharacter& C, TAttackMode Mode) {
  if (const TInventoryItem* I = WeaponForMode(C, Mode)) return I->Def;
  if (Mode != amMelee) return nullptr;
  TDorvekDB* Db = DorvekDB();
  return Db ? Db->UnarmedItem(C.Unarmed) : nullptr;
}

TAttackModes AvailableAttackModes(const TCharacter& C) {
  TAttackModes R{amMelee};
  if (WeaponForMode(C, amThrown)) R += amThrown;
  if (WeaponForMode(C, amRanged)) R += amRanged;
  if (const TInventoryItem* F = WeaponForMode(C, amFirearm)) {
    R += amFirearm;
    if (F->Def->Burst != 0 || F->Def->Spread > 0) R += amBurst;
  }
  return R;
}

int32_t MeleeReach(const TCharacter& C) {
  const TItemDef* D = WeaponDefForMode(C, amMelee);
  return D && D->Reach > 0 ? D->Reach : 1;
}

float WeaponRange(const TCharacter& C, const TItemDef* Def) {
  if (!Def) return 0.0f;
  float R = static_cast<float>(Def->Range);
  if (Def->StrengthRange) R += static_cast<float>(C.EffectiveAttribute(AttrSila) - 7);
  return std::max(R, 1.0f);
}

float WeaponMaxRange(const TCharacter& C, const TItemDef* Def) { return 3.0f * WeaponRange(C, Def); }

float LightRangeFactor(int32_t LightBand) {
  if (LightBand == 1) return 0.75f;
  if (LightBand == 2) return 0.5f;
  return 1.0f;
}

int32_t RangeModifier(const TCharacter& C, const TItemDef* Def, float Distance, int32_t LightBand) {
  const double R = double(WeaponRange(C, Def) * LightRangeFactor(LightBand));
  const double D = Distance;
  if (D <= R + 0.001) return 0;
  if (D <= 2.0 * R + 0.001) return -4;
  if (D <= 3.0 * R + 0.001) return -8;
  return 1;
}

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
  const int64_t C = (int64_t(Def->ReloadAbp) + 5) / 6;
  if (C <= 0) return 1;
  return C > 4 ? 4 : static_cast<int32_t>(C);
}

int32_t BurstMaxHits(int32_t Rounds) {
  const int64_t H = (int64_t(Rounds) + 2) / 3;
  return static_cast<int32_t>(std::clamp<int64_t>(H, 1, 5));
}

int32_t CriticalThreshold(const TCharacter& C) { return 12 - std::min(2, C.SkillLevel("kriticky_zasah") / 4); }

std::string_view WeaponSkillId(const TItemDef* Def) {
  if (!Def) return {};
  if (IsUnarmedDef(Def)) return "beze_zbrane";
  return Def->Category;
}

std::string_view CombatSkillId(bool Ranged, const TItemDef* Def) {
  if (Ranged) return Def && Def->Category == "odstrelovaci_pusky" ? "strelba_odstrelovaci" : "strelba";
  return Def && Def->Category == "mece" ? "kontaktni_boj_mec" : "kontaktni_boj";
}

int32_t ProfessionCombatBonus(const TCharacter& C, TAttackMode Mode, const TItemDef* Def) {
  const std::string_view Id = CombatSkillId(Mode != amMelee, Def);
  int32_t B = C.ProfessionBonus(Id);
  if (B == 0 && Id == "kontaktni_boj_mec") B = C.ProfessionBonus("kontaktni_boj");
  if (B == 0 && Id == "strelba_odstrelovaci") B = C.ProfessionBonus("strelba");
  return B;
}

std::string FightingStyleSkillId(bool Ranged, int32_t Fighters, int32_t Allies) {
  std::string R = Ranged ? "styl_s_" : "styl_k_";
  if (Allies > 0)
    R += Fighters > 1 ? "kooperace" : "prevaha";
  else
    R += Fighters > 1 ? "presila" : "muz";
  return R;
}

int32_t TwoWeaponValue(int32_t A, int32_t B) {
  return ClampToInt32(int64_t(std::max(A, B)) + std::min(A, B) / 2);
}

TWeaponStats WeaponStats(const TCharacter& C, TAttackMode Mode) {
  TWeaponStats S;
  S.Item = WeaponForMode(C, Mode);
  S.Def = S.Item ? S.Item->Def : WeaponDefForMode(C, Mode);
  if (!S.Def) return S;
  const TItemDef& D = *S.Def;
  S.Attack = D.Attack;
  S.Defence = D.Defense;
  S.Damage = D.Damage;
  S.DamageType = D.DamageType;
  const TInventoryItem* Main = C.ItemInSlot(SlotMainHand);
  const TInventoryItem* Off = C.ItemInSlot(SlotOffHand);
  if (Mode == amMelee && Main && Off && Main->Def && Off->Def && Main->Def->Kind == ikMelee &&
      Off->Def->Kind == ikMelee) {
    const TItemDef& Other = S.Item == Off ? *Main->Def : *Off->Def;
    S.Attack = TwoWeaponValue(D.Attack, Other.Attack);
    S.Defence = TwoWeaponValue(D.Defense, Other.Defense);
    S.Damage = TwoWeaponValue(D.Damage, Other.Damage);
    S.Penalty = std::min(0, C.SkillLevel("boj_dvema") / 2 - 6);
    S.PenaltyLabel = "dvě zbraně";
  } else if (S.Item && S.Item == Main && S.Item->TwoHanded && !D.TwoHanded) {
    if (D.HasTwoHandedAlt) {
      S.Attack = D.AltAttack;
      S.Defence = D.AltDefense;
      S.Damage = D.AltDamage;
    }
    S.Penalty = std::min(0, C.SkillLevel("boj_obourucne_jednorucni") / 2 - 5);
    S.PenaltyLabel = "obouruč";
  }
  if (S.Item && S.Item == Main && S.Item->Damaged) S.Attack = ClampToInt32(int64_t(S.Attack) - 1);
  return S;
}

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
    default: return "hlava";
  }
}

int32_t AimedPenalty(int32_t Location) {
  const TDorvekDB* Db = DorvekDB();
  if (!Db) return -4;
  return Db->RuleInt("aimedPenalty." + std::string(AimedLocationKey(Location)), -4);
}

// ---------------------------------------------------------------------------------------------
// Attack preparation

int32_t PrepareAttack(const TCharacter& C, TAttackMode Mode, const TSituation& S, TRollParts& Parts,
                      std::string& Reason) {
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
    if (K < 10) AddRollPart(Parts, "útok na dva (bonus napůl)", K / 4 - K / 2);
  }
  if (S.Feint == "brace" && Mode == amMelee) AddRollPart(Parts, "opřený dřevec", W.Attack);
  if (Mode == amMelee) {
    AddRollPart(Parts, "½ Síla", C.EffectiveAttribute(AttrSila) / 2);
    if (double(S.Distance) > double(MeleeReach(C)) + 0.001) Reason = "cíl je mimo dosah zbraně";
  } else {
    AddRollPart(Parts, "½ Obratnost", C.EffectiveAgility() / 2);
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
      if (W.Item->Jammed) Reason = "zbraň je zaseknutá (odstranění 2 ABP)";
      if (W.Item->Rounds < 1) Reason = "prázdný zásobník";
      if (D.RequiresMount && !S.Supported) Reason = "zbraň vyžaduje podstavec";
    }
    if (Mode == amRanged && !C.FindAmmoFor(W.Item)) Reason = "došlo střelivo";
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
    if (S.AimedLocation >= 0 && S.AimedLocation <= 12 && S.CoveredLocations.test(size_t(S.AimedLocation)))
      Reason = "na tuto část těla nelze mířit, je za krytem";
    const int32_t Aim = C.SkillLevel(Mode == amMelee ? "mireni_kontakt" : "mireni_strelba");
    AddRollPart(Parts, "mířený zásah",
                ClampToInt32(std::min<int64_t>(0, int64_t(Aim / 2) + AimedPenalty(S.AimedLocation))));
  }
  if (C.ArmDisabled(false) || C.ArmDisabled(true)) AddRollPart(Parts, "zraněná ruka", -4);
  if (S.TargetInvisible) AddRollPart(Parts, "neviditelný cíl", -10);
  if (Mode != amMelee)
    if (const TStatusEffect* Wind = C.FindStatus("wind")) AddRollPart(Parts, "vítr", Wind->Amount);
  AddConditionModifiers(C, Parts, false);
  return RollPartsTotal(Parts);
}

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
  if (const TStatusEffect* B = C.FindStatus("berserk")) AddRollPart(Parts, "šílenství", B->Extra);
  return RollPartsTotal(Parts);
}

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

// ---------------------------------------------------------------------------------------------
// Defence and attack resolution

int32_t DefenceValue(const TCharacter& Defender, bool Ranged, const TSituation& S, TRollParts& Parts,
                     bool& CanDefend, bool FreeDefence) {
  Parts.clear();
  CanDefend = Defender.CanAct() && !Defender.Incapacitated && !S.Ambush &&
              (FreeDefence || Defender.CanSpendAbp(DefenceAbpCost(Defender)));
  if (!CanDefend) {
    AddRollPart(Parts, "bez obrany", 0);
    return 0;
  }
  const TWeaponStats W = WeaponStats(Defender, amMelee);
  if (S.AttackerInvisible)
    AddRollPart(Parts, "neviditelný útočník", -10);
  else
    AddRollPart(Parts, "½ Obratnost", Defender.EffectiveAgility() / 2);
  const int32_t Shield = Defender.ShieldDefence();
  const int32_t Cover = Ranged ? S.Cover : 0;
  int32_t Skill = SkillOf(Defender, W.Def);
  if (Ranged) {
    const TItemDef* Shooter = nullptr;
    if (const TInventoryItem* F = WeaponForMode(Defender, amFirearm))
      Shooter = F->Def;
    else if (const TInventoryItem* R = WeaponForMode(Defender, amRanged))
      Shooter = R->Def;
    if (Shooter) Skill = std::max(Skill, SkillOf(Defender, Shooter));
  }
  if (!Ranged) {
    if (W.Def) AddRollPart(Parts, W.Def->Name, W.Defence);
    if (Shield != 0) AddRollPart(Parts, "štít", Shield);
    AddRollPart(Parts, "dovednost", Skill);
    if (const int32_t P = ProfessionCombatBonus(Defender, amMelee, W.Def); P != 0) AddRollPart(Parts, "povolání", P);
    if (W.Def && W.Def->Category == "mece" && Defender.SkillLevel("zakladni_sermirske") > 2)
      AddRollPart(Parts, "šermířské", 1);
    if (W.Penalty != 0) AddRollPart(Parts, W.PenaltyLabel, W.Penalty);
  } else {
    if (Shield < Cover)
      AddRollPart(Parts, "kryt", Cover);
    else if (Shield != 0)
      AddRollPart(Parts, "štít", Shield);
    AddRollPart(Parts, "½ dovednost", Skill / 2);
  }
  if (S.DefenceStyle != 0) AddRollPart(Parts, "styl", S.DefenceStyle);
  AddConditionModifiers(Defender, Parts, true);
  return RollPartsTotal(Parts);
}

namespace {

// Critical failure of an attack: sets the effect and returns the text.
std::string CriticalFailureEffect(TAttackResult& R, TCharacter& A, TAttackMode Mode, TInventoryItem* Item,
                                  const TItemDef& Def, TDorvekRandom& Rng) {
  if (Mode == amFirearm || Mode == amBurst) {
    if (Def.NeverJams) return "rána minula";
    if (Item) Item->Jammed = true;
    R.Jammed = true;
    return "zbraň se zasekla (odstranění 2 ABP)";
  }
  const int32_t Die = Rng.RollD6();
  if (Die <= 2) {
    if (Item && Mode == amMelee) {
      Item->Slot = SlotPack;
      return Def.Name + " vypadl z ruky (zvednutí 2 ABP)";
    }
    return "zbraň vyklouzla";
  }
  if (Die <= 4) {
    A.AddStatus("exposed", 1, -4, "", "odkrytí", 0);
    return "postava se odkryla (−4 k obraně do své další akce)";
  }
  // A thrown weapon that was the last of its stack is gone and cannot be damaged.
  if (Item) Item->Damaged = true;
  return "zbraň poškozena (−1 k útoku do opravy)";
}

}  // namespace

namespace {

// A fresh result that keeps the buffers of the old one, for callers that resolve many attacks.
void ResetAttackResult(TAttackResult& R) {
  TRollParts AttackParts = std::move(R.AttackParts), DefenceParts = std::move(R.DefenceParts);
  THitResults Hits = std::move(R.Hits);
  std::string Log = std::move(R.Log), Summary = std::move(R.Summary);
  R = TAttackResult();
  AttackParts.clear();
  DefenceParts.clear();
  Hits.clear();
  Log.clear();
  Summary.clear();
  R.AttackParts = std::move(AttackParts);
  R.DefenceParts = std::move(DefenceParts);
  R.Hits = std::move(Hits);
  R.Log = std::move(Log);
  R.Summary = std::move(Summary);
}

}  // namespace

void ResolveAttack(TAttackResult& R, TCharacter& A, TCharacter& D, TAttackMode Mode, const TSituation& S,
                   TDorvekRandom& Rng) {
  ResetAttackResult(R);
  R.Mode = Mode;
  std::string Reason;
  const int32_t AttackValue = PrepareAttack(A, Mode, S, R.AttackParts, Reason);
  if (!Reason.empty()) {
    R.AttackParts.clear();
    R.Error = std::move(Reason);
    return;
  }
  const TWeaponStats W = WeaponStats(A, Mode);
  const TItemDef& Def = *W.Def;  // PrepareAttack refuses an attack without one
  TInventoryItem* Item = W.Item;
  R.WeaponName = Def.Name;
  R.AbpCost = S.ReactionFire ? 1 : AttackAbpCost(A, Mode);
  if (!A.CanSpendAbp(R.AbpCost)) {
    R.AttackParts.clear();
    R.Error = Format("útok stojí %d ABP, dostupné %d (lze jen do dvojnásobku)", R.AbpCost, A.AbpPool);
    return;
  }
  if (!A.CanAct()) {
    R.AttackParts.clear();
    R.Error = "postava nemůže jednat";
    return;
  }
  // The damage is that of the weapon and ammunition used. Arrows and thrown weapons are taken
  // before they are spent, so that the last one still counts.
  TDamageInfo Damage;
  const bool Consumed = Mode == amRanged || Mode == amThrown;
  if (Consumed) DamageInfoOf(A, Mode, Damage);

  A.SpendAbp(R.AbpCost);
  const int32_t N = SpendAmmunition(A, Mode, S, Item, Def);
  R.RoundsFired = N;
  A.RemoveStatus("invisible");
  const std::string_view Skill = WeaponSkillId(&Def);
  if (A.BattleNotches(Skill) < 1) A.AddNotches(Skill, 1);
  A.RemoveStatus("battle_cry");

  std::string& Log = R.Log;
  R.AttackBase = AttackValue;
  R.AttackDice = Rng.Roll2D6();
  R.AttackTotal = ClampToInt32(int64_t(R.AttackDice) + AttackValue);

  bool CanDefend = false;
  R.DefenceBase = DefenceValue(D, Mode != amMelee, S, R.DefenceParts, CanDefend, false);

  if (S.Helpless || !D.CanAct() || D.Incapacitated) {
    R.DefenceTotal = 0;
    R.Hit = true;
    R.Critical = true;
    AddLine(Log, Format("%s útočí na bezbranného %s: automatický kritický zásah", A.Name, D.Name));
  } else {
    if (!CanDefend) {
      R.DefenceDice = Rng.Roll2D6();
      R.DefenceTotal = R.DefenceDice;
      AddLine(Log, S.Ambush ? "útok ze zálohy: obránce hází jen 2k6" : "obránce nemá ABP na obranu: hází jen 2k6");
    } else {
      R.DefenceCost = DefenceAbpCost(D);
      D.SpendAbp(R.DefenceCost);
      R.Defended = true;
      R.DefenceDice = Rng.Roll2D6();
      R.DefenceTotal = ClampToInt32(int64_t(R.DefenceDice) + R.DefenceBase);
      // A fumbled defence counts the dice alone; a defence value below 0 already counts less, and a
      // fumble never turns the attacker's hit into a miss.
      if (R.DefenceDice == 2 && R.DefenceTotal < R.AttackTotal) {
        R.DefenceFumble = true;
        R.DefenceTotal = std::min(R.DefenceTotal, 2);
      }
    }
    R.Hit = R.DefenceTotal < R.AttackTotal;
    if (!R.Hit && S.LuckRerollMiss && A.Luck > 0) {
      --A.Luck;
      ++R.LuckUsed;
      AddLine(Log, Format("štěstí: přehození útoku (bylo %d)", R.AttackTotal));
      Rng.Next();
      R.AttackDice = Rng.Roll2D6();
      R.AttackTotal = ClampToInt32(int64_t(R.AttackDice) + AttackValue);
      R.Hit = R.DefenceTotal < R.AttackTotal;
    }
    AddLine(Log, Format("%s: útok %d = %s + 2k6 %d", A.Name, R.AttackTotal, FormatRollParts(R.AttackParts),
                        R.AttackDice));
    AddLine(Log, Format("%s: obrana %d = %s + 2k6 %d", D.Name, R.DefenceTotal, FormatRollParts(R.DefenceParts),
                        R.DefenceDice));
    R.Critical = R.Hit && R.AttackDice >= CriticalThreshold(A);
    if (!R.Hit && CanDefend && R.DefenceDice == 12) {
      R.Riposte = true;
      D.AddStatus("riposte", 2, 4, A.Name, "odkrytý útočník", 0);
      AddLine(Log, Format("%s kritická obrana: %s se odkryl (+4 k dalšímu útoku)", D.Name, A.Name));
    }
    if (!R.Hit && R.AttackDice == 2) {
      if (S.LuckCancelFumble && A.Luck > 0) {
        --A.Luck;
        ++R.LuckUsed;
        AddLine(Log, "štěstí: kritický neúspěch zrušen");
      } else {
        R.CriticalFailure = true;
        R.CriticalFailureText = CriticalFailureEffect(R, A, Mode, Item, Def, Rng);
        AddLine(Log, "kritický neúspěch: " + R.CriticalFailureText);
      }
    }
  }

  if (S.Feint == "disarm") {
    TInventoryItem* Held = D.ItemInSlot(SlotMainHand);
    const int64_t Margin = int64_t(R.AttackTotal) - R.DefenceTotal;
    if (R.Hit && Margin >= 3 && Held && Held->Def) {
      R.DisarmedItem = Held;
      AddLine(Log, Format("finta Vyražení zbraně: o %d víc než obrana – %s vypadl z ruky", Margin, Held->Def->Name));
      R.Summary = Format("%s → %s: VYRAŽENÍ ZBRANĚ – %s vypadl z ruky (%d proti %d)", A.Name, D.Name, Held->Def->Name,
                         R.AttackTotal, R.DefenceTotal);
    } else {
      AddLine(Log, Format("finta Vyražení zbraně se nepovedla (potřeba o %d víc než obrana)", 3));
      R.Summary = Format("%s → %s: vyražení zbraně se nepovedlo (%d proti %d)", A.Name, D.Name, R.AttackTotal,
                         R.DefenceTotal);
    }
    R.Hit = false;
    R.Done = true;
    return;
  }

  if (!R.Hit) {
    AddLine(Log, "minul");
    R.Summary = Format("%s → %s: %s minul (%d proti %d)", A.Name, D.Name, Def.Name, R.AttackTotal, R.DefenceTotal);
    if (R.CriticalFailure) R.Summary += ", " + R.CriticalFailureText;
    R.Done = true;
    return;
  }

  A.RemoveStatus("riposte");
  if (!Consumed) DamageInfoOf(A, Mode, Damage);
  int32_t H = 1;
  if (Mode == amBurst) {
    const int32_t Spread =
        ClampToInt32(std::max<int64_t>(1, int64_t(Def.Spread) - A.SkillLevel("strelba_davkou") / 4));
    const int32_t Margin = ClampToInt32(std::max<int64_t>(0, int64_t(R.AttackTotal) - R.DefenceTotal));
    H = Margin / Spread;
    H = std::min(H, BurstMaxHits(N)) + (R.Critical ? 1 : 0);
    H = std::min(H, N);
    AddLine(Log, Format("dávka: přesnost %d / rozptyl %d → %d zásahů", Margin, Spread, H));
  }
  R.HitCount = H;
  const bool Aimed = S.AimedLocation >= 2 && S.AimedLocation <= 12 && Mode != amBurst;
  const bool Doubles = R.Critical && Mode != amBurst;
  const std::string DamageText = H > 0 ? FormatRollParts(Damage.Parts) : std::string();
  R.Hits.resize(size_t(std::max(H, 0)));
  for (THitResult& Hit : R.Hits) {
    const int32_t Location = Aimed ? S.AimedLocation : Rng.Roll2D6();
    int32_t Armour = D.ArmorValue(Location, Damage.Type);
    if (Damage.Doubled) Armour = ClampToInt32(int64_t(Armour) * 2);
    const int32_t Effective = ClampToInt32(std::max<int64_t>(0, int64_t(Armour) - Damage.Pierce));
    const int32_t Roll = ClampToInt32(int64_t(Rng.RollD6()) + Damage.Value);
    int64_t Dealt = std::max<int64_t>(0, int64_t(Roll) - Effective);
    if (Doubles) Dealt *= 2;
    ApplyWound(Hit, D, Location, ClampToInt32(Dealt), Damage.Type, R.Critical);
    Hit.DamageRoll = Roll;
    Hit.Armour = Armour;
    Hit.Pierce = Damage.Pierce;
    Hit.EffectiveArmour = Effective;
    R.TotalDamage = ClampToInt32(int64_t(R.TotalDamage) + Hit.Damage);
    std::string Line =
        Format("zásah %s: zranění %d = %s + 1k6 − zbroj %d", Hit.LocationName, Hit.Damage, DamageText, Effective);
    if (Doubles) Line += " ×2 (kritický)";
    Line += " → ";
    Line += Hit.Text;
    AddLine(Log, Line);
  }
  R.TargetDead = D.Dead;
  R.TargetIncapacitated = D.Incapacitated;

  R.Summary = Format("%s → %s: %s", A.Name, D.Name, Def.Name);
  if (Mode == amBurst) R.Summary += Format(", %d/%d zásahů", H, N);
  if (R.Critical) R.Summary += ", KRITICKÝ";
  R.Summary += Format(", zranění %d", R.TotalDamage);
  for (const THitResult& Hit : R.Hits)
    if (Hit.Serious) R.Summary += ", " + Hit.LocationName + " vyřazena";
  if (R.TargetDead)
    R.Summary += " – mrtev";
  else if (R.TargetIncapacitated)
    R.Summary += " – vyřazen";
  R.Done = true;
}

namespace {

// The exact chance that an attack succeeds as ResolveAttack decides it: the attack total must beat
// the defence total by at least MinMargin (1 for a hit, 3 for a disarm feint). The defender always
// rolls 2k6, adding Defence only when he defends; a defender who defends and rolls 2 while losing
// counts at most 2. With Reroll a failed first attack roll is rolled once more against the same
// defence total.
double ResolvedAttackChance(int32_t Attack, int32_t Defence, bool CanDefend, bool Reroll, int32_t MinMargin) {
  static constexpr int32_t Ways[13] = {0, 0, 1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1};
  int64_t Count = 0;  // out of 36 × 36 × 36
  for (int32_t Dd = 2; Dd <= 12; ++Dd) {
    const int64_t Rolled = (CanDefend ? int64_t(Defence) : 0) + Dd;
    // Ways (of 36) in which a reroll against this total succeeds.
    int64_t RerollWays = 0;
    if (Reroll)
      for (int32_t A2 = 2; A2 <= 12; ++A2) {
        const int64_t Total = int64_t(Attack) + A2;
        if (Total > Rolled && Total - Rolled >= MinMargin) RerollWays += Ways[A2];
      }
    for (int32_t A1 = 2; A1 <= 12; ++A1) {
      const int64_t Total = int64_t(Attack) + A1;
      const int64_t W = int64_t(Ways[Dd]) * Ways[A1];
      if (Total > Rolled) {
        const int64_t Against = CanDefend && Dd == 2 ? std::min<int64_t>(Rolled, 2) : Rolled;
        if (Total - Against >= MinMargin) Count += W * 36;
      } else if (Reroll) {
        Count += W * RerollWays;
      }
    }
  }
  return double(Count) / (36.0 * 36.0 * 36.0);
}

}  // namespace

bool EstimateAttack(const TCharacter& A, const TCharacter& D, TAttackMode Mode, const TSituation& S,
                    float& HitChance, float& AverageDamage, std::string& Text) {
  HitChance = 0.0f;
  AverageDamage = 0.0f;
  TRollParts AttackParts;
  std::string Reason;
  const int32_t Attack = PrepareAttack(A, Mode, S, AttackParts, Reason);
  if (!Reason.empty()) {
    Text = std::move(Reason);
    return false;
  }
  TRollParts DefenceParts;
  bool CanDefend = false;
  const int32_t Defence = DefenceValue(D, Mode != amMelee, S, DefenceParts, CanDefend, false);
  // The rules of ResolveAttack: a helpless defender is always hit; one who does not defend still
  // rolls 2k6; a miss may be rerolled for luck; a disarm feint succeeds by a margin of 3 against
  // a defender holding something in the main hand, and deals no damage.
  const bool Disarm = S.Feint == "disarm";
  const int32_t MinMargin = Disarm ? 3 : 1;
  const TInventoryItem* Held = D.ItemInSlot(SlotMainHand);
  if (Disarm && !(Held && Held->Def)) {
    HitChance = 0.0f;
  } else if (S.Helpless || !D.CanAct() || D.Incapacitated) {
    HitChance = Disarm ? FixedRollChance(Attack, MinMargin - 1) : 1.0f;
  } else {
    HitChance = static_cast<float>(
        ResolvedAttackChance(Attack, Defence, CanDefend, S.LuckRerollMiss && A.Luck > 0, MinMargin));
  }
  TDamageInfo Dmg;
  DamageInfoOf(A, Mode, Dmg);
  const int64_t Mul = Dmg.Doubled ? 2 : 1;
  auto ArmourAt = [&](int32_t Location) {
    return double(std::max<int64_t>(0, int64_t(D.ArmorValue(Location, Dmg.Type)) * Mul - Dmg.Pierce));
  };
  float E;
  if (S.AimedLocation != 0) {
    E = static_cast<float>(ArmourAt(S.AimedLocation));
  } else {
    double Sum = 0.0;
    for (int32_t L = 2; L <= 12; ++L) Sum += double(6 - std::abs(L - 7)) * ArmourAt(L) / 36.0;
    E = static_cast<float>(Sum);
  }
  AverageDamage = std::max(0.0f, static_cast<float>(Dmg.Value) + 3.5f - E);
  if (Mode == amBurst)
    if (const TItemDef* Def = WeaponDefForMode(A, Mode)) {
      const int32_t K = S.BurstRounds > 0 ? BurstMaxHits(S.BurstRounds) : Def->Burst >= 1 ? BurstMaxHits(Def->Burst) : 5;
      AverageDamage *= static_cast<float>(K) * 0.5f;
    }
  if (Disarm) AverageDamage = 0.0f;
  Text = Format("útok %d = %s", Attack, FormatRollParts(AttackParts));
  Text += '\n';
  Text += Format("obrana %d = %s", Defence, FormatRollParts(DefenceParts));
  Text += '\n';
  Text += Format("zranění %d = %s + 1k6 − zbroj (průměr %.1f)", Dmg.Value, FormatRollParts(Dmg.Parts), double(E));
  return true;
}

// ---------------------------------------------------------------------------------------------
// Wounds, damage and healing

void ApplyWound(THitResult& Hit, TCharacter& C, int32_t Location, int32_t Damage, std::string_view DamageType,
                bool Critical) {
  Hit = THitResult();
  const int32_t L = std::clamp(Location, 2, 12);
  Hit.Location = L;
  Hit.LocationId = LocationIdOf(L);
  Hit.LocationName = LocationNameOf(Hit.LocationId);
  Hit.DamageType = DamageType;
  Hit.Critical = Critical;
  int32_t Dealt = std::max(0, Damage);

  TStatusEffect* Absorber = C.FindStatus("holy_armor");
  if (!Absorber && (DamageType.empty() || DamageType[0] == 'E' || DamageType[0] == 'M'))
    Absorber = C.FindStatus("absorb");
  if (Absorber && Dealt > 0) {
    // A spent (or negative) capacity absorbs nothing.
    const int32_t Capacity = std::max(0, Absorber->Amount);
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
  if (Dealt == 0) {
    Hit.Text = Format("%s: zbroj zásah zastavila", Hit.LocationName);
    return;
  }

  C.Hp = ClampToInt32(int64_t(C.Hp) - Dealt);
  const int32_t Band = WoundSeverity(Dealt, C.MaxHp);
  Hit.Severity = Band;
  C.Wounds[L] = std::max(C.Wounds[L], Band);
  C.RemoveStatus("sleep");
  Hit.Text = Format("%s %d (%s)", Hit.LocationName, Dealt, WoundSeverityNames[size_t(Band)]);

  if (Band >= 2) {
    Hit.Serious = true;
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
          Hit.Text += ", " + (Held->Def ? Held->Def->Name : std::string("?")) + " vypadl z ruky";
        }
        break;
      }
      default: Hit.Text += ", −2 ke všem hodům"; break;
    }
  }
  if (Band == 4) {
    Hit.Mortal = true;
    if (C.Luck > 0 && !C.HasStatus("luck_survived") && C.Hp < 1) {
      --C.Luck;
      C.Hp = 1;
      C.AddStatus("luck_survived", -1, 1, "", "štěstí", 0);
      Hit.Text += ", přežil díky štěstí s 1 životem";
    }
    C.Incapacitated = true;
    Hit.Text += ", smrtelné zranění – leží";
  }
  if (C.Hp < 1) {
    if (C.Luck < 1 || C.HasStatus("luck_survived")) {
      C.Hp = 0;
      C.Dead = true;
      Hit.Text += ", MRTEV";
    } else {
      --C.Luck;
      C.Hp = 1;
      C.Incapacitated = true;
      C.AddStatus("luck_survived", -1, 1, "", "štěstí", 0);
      Hit.Text += ", přežil díky štěstí s 1 životem";
    }
  }
}

void ApplyDiceDamage(THitResult& Hit, TCharacter& C, std::string_view Dice, std::string_view DamageType,
                     bool ArmourApplies, float Factor, TDorvekRandom& Rng) {
  const int32_t Location = Rng.Roll2D6();
  const int32_t Raw = Rng.RollDice(Dice);
  const int32_t Scaled = RoundToInt(double(Raw) * double(Factor));
  const int32_t Armour = ArmourApplies ? C.ArmorValue(Location, DamageType) : 0;
  ApplyWound(Hit, C, Location, ClampToInt32(std::max<int64_t>(0, int64_t(Scaled) - Armour)), DamageType, false);
  Hit.DamageRoll = Scaled;
  Hit.Armour = Armour;
  Hit.EffectiveArmour = Armour;
}

void ApplyBurning(std::string& Text, TCharacter& C, TDorvekRandom& Rng) {
  Text.clear();
  // The wounds change the status list (a hit wakes, an absorber runs out): take the burning
  // statuses first, from the last to the first.
  struct TBurn {
    std::string Dice, Type, Source;
  };
  std::vector<TBurn> Burns;
  for (size_t I = C.Statuses.size(); I-- > 0;) {
    const TStatusEffect& S = *C.Statuses[I];
    if (S.Kind != "dot") continue;
    const size_t Bar = S.Text.find('|');
    if (Bar == std::string::npos)
      Burns.push_back(TBurn{std::string(), S.Text, S.Source});
    else
      Burns.push_back(TBurn{S.Text.substr(0, Bar), S.Text.substr(Bar + 1), S.Source});
  }
  THitResult Hit;
  for (const TBurn& B : Burns) {
    ApplyDiceDamage(Hit, C, B.Dice, B.Type, false, 1.0f, Rng);
    Text += Format("%s hoří (%s): %s", C.Name, B.Source, Hit.Text);
    Text += '\n';
  }
}

int32_t HealCharacter(TCharacter& C, int32_t Amount) {
  // The dead are not brought back by healing.
  if (C.Dead) return 0;
  const int64_t Cap = std::max<int64_t>(1, C.MaxHp / 4);
  const int64_t Room = std::min<int64_t>(int64_t(C.MaxHp) - C.Hp, Cap);
  const int32_t Healed = static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(Amount, Room)));
  C.Hp = ClampToInt32(int64_t(C.Hp) + Healed);
  if (Healed > 0) {
    int32_t Worst = 0;
    for (int32_t L = 2; L <= 12; ++L) Worst = std::max(Worst, C.Wounds[L]);
    if (Worst > 0)
      for (int32_t L = 2; L <= 12; ++L)
        if (C.Wounds[L] == Worst) {
          --C.Wounds[L];
          break;
        }
  }
  if (C.Incapacitated && C.Hp > 0 && C.WoundsAtLeast(4) == 0) C.Incapacitated = false;
  return Healed;
}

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
                         std::string_view ObjectName, int32_t Toughness, TDorvekRandom& Rng) {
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
  R.Log = Format("%s útočí na %s (%s): nehybný předmět, zásah automaticky", A.Name, ObjectName, Def.Name);
  std::string Text;
  for (int32_t I = 0; I < R.HitCount; ++I) {
    const int32_t Dealt = RollResistanceWith(Damage, Toughness, Rng, Text);
    R.TotalDamage = ClampToInt32(int64_t(R.TotalDamage) + Dealt);
    R.Log += "\nzásah: poškození ";
    R.Log += Text;
  }
  R.Summary = Format("%s → %s: %s, poškození %d", A.Name, ObjectName, Def.Name, R.TotalDamage);
}

// ---------------------------------------------------------------------------------------------
// Spells

namespace {

std::string MagicSkillId(const TSpellDef& Spell) { return "magie_" + Spell.School; }

int32_t ProfessionSpellBonus(const TCharacter& C, const TSpellDef& Spell) {
  if (Spell.School == "knezska") return C.ProfessionBonus("knezska_magie");
  if (!Spell.School.empty() && Spell.School == C.School) return C.ProfessionBonus("kouzleni_vlastni_skola");
  return 0;
}

float CombatFloat(const TSpellDef& Spell, const char* Key, float Default) {
  return Spell.Combat ? internal::GetFloat(*Spell.Combat, Key, Default) : Default;
}

}  // namespace

int32_t SpellPbuCost(const TCharacter& Caster, const TSpellDef& Spell) {
  const int64_t Third = static_cast<int64_t>(std::ceil(double(Spell.Power) / 3.0));
  return ClampToInt32(std::max<int64_t>(Third, int64_t(Spell.Power) - Caster.SkillLevel("magicka_vydrz") / 2));
}

int32_t SpellAbpCost(const TCharacter& Caster, const TSpellDef& Spell) {
  if (Spell.CastAbp > 0) return Spell.CastAbp;
  if (Spell.CastRounds <= 0) return 2;
  return ClampToInt32(int64_t(Spell.CastRounds) * Caster.AbpPerRound());
}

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
  CastValuePartsWithPbu(Caster, Spell, Caster.Pbu, Parts);
}

float SpellCastChance(const TCharacter& Caster, const TSpellDef& Spell) {
  if (Spell.Difficulty < 1) return 1.0f;
  TRollParts Parts;
  CastValuePartsWithPbu(Caster, Spell, PbuAfterCost(Caster, Spell), Parts);
  return FixedRollChance(RollPartsTotal(Parts), Spell.Difficulty);
}

std::string_view OppositeSchool(std::string_view School) {
  if (School == "magizmus") return "psychotronika";
  if (School == "psychotronika") return "magizmus";
  if (School == "heretismus") return "druidismus";
  if (School == "druidismus") return "heretismus";
  return {};
}

namespace {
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
  if (Spell.Difficulty != 0) AddRollPart(Parts, "náročnost", ClampToInt32(-int64_t(Spell.Difficulty)));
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
  if (const int32_t K = Target.SkillLevel("znalost_kouzel"); K > 0) AddRollPart(Parts, "znalost kouzel", K / 2);
  if (!Target.School.empty() && Spell.School != "knezska" && !OppositeSchool(Target.School).empty() &&
      OppositeSchool(Target.School) == Spell.School)
    AddRollPart(Parts, "protilehlá škola", 5);
  if (const TStatusEffect* S = Target.FindStatus("spell_shield")) AddRollPart(Parts, "protikouzlo", S->Amount);
  if (Spell.School == "psychotronika")
    if (const TStatusEffect* S = Target.FindStatus("mind_shield")) AddRollPart(Parts, "štít mysli", S->Amount);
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
  return OpposedRollChance(RollPartsTotal(Effect), RollPartsTotal(Resist), true);
}

int32_t ResistancePercent(const TCharacter& C, std::string_view DamageType) {
  int64_t Sum = 0;
  for (const auto& S : C.Statuses) {
    if (S->Kind != "resist") continue;
    if (S->Text == DamageType || S->Text.empty() || (!DamageType.empty() && S->Text == DamageType.substr(0, 1)))
      Sum += S->Amount;
  }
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
  double Multiplier = 1.0;
  bool MissilesApplied = false;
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
    if (Rounds == 0) return -1;
    if (Rounds > 0) return RoundToInt(double(ClampToInt32(Rounds)) * Multiplier);
    return ClampToInt32(Rounds);
  }

  void SpellDamageHit(THitResult& Hit, TCharacter& Target) {
    const int32_t Location = Rng.Roll2D6();
    int64_t Raw = RoundToInt(double(Rng.RollDice(Dice)) * Multiplier);
    if (Spell.CombatBool("livingDouble", false) && !Target.IsUndead) Raw *= 2;
    const int32_t RawDamage = ClampToInt32(Raw);
    const int64_t After = RawDamage - int64_t(ResistancePercent(Target, Type)) * RawDamage / 100;
    const int64_t Dealt = std::max<int64_t>(0, After - Target.StatusTotal("resist_all"));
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

std::string TCast::Apply(TSpellTargetResult& T, TCharacter& Target) {
  const std::string& Name = Target.Name;
  const std::string& K = Kind;
  if (K == "damage_single" || K == "damage_area" || K == "damage_cone") {
    // The missiles multiply the damage once per cast, not once more for every target.
    if (K == "damage_single" && !MissilesApplied) {
      const int32_t Missiles = CombatInt("missiles", 1);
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
    Status(Target, "dot", SpellDuration(), 0, Dice + "|" + Type);
    return Format("%s: %s, hoří dál", Name, T.Hit.Text);
  }
  if (K == "heal") {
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
    return Format("%s: zapleten, nemůže se hýbat", Name);
  }
  if (K == "sleep" || K == "petrify" || K == "confusion" || K == "charm_animal") {
    if (K == "charm_animal" && !Target.IsAnimal) return Name + ": není zvíře, bez účinku";
    int32_t Rounds = SpellDuration();
    // A lasting spell puts to sleep for ten rounds.
    if (Rounds < 1) Rounds = 10;
    Status(Target, K == "charm_animal" ? std::string_view("sleep") : std::string_view(K), Rounds, 0);
    return Format("%s: %s na %d kol", Name, Spell.Name, Rounds);
  }
  if (K == "berserk") {
    Status(Target, "berserk", SpellDuration(), CombatInt("attackBonus", 0), {}, CombatInt("damageBonus", 0));
    return Format("%s: šílenství", Name);
  }
  if (K == "blind" || K == "blind_area") {
    if (&Target == &Caster) return {};
    Status(Target, "blind", SpellDuration(), CombatInt("penalty", -10));
    return Format("%s: oslepen", Name);
  }
  if (K == "invisible") {
    Status(Target, "invisible", SpellDuration(), 0);
    return Format("%s: neviditelný", Name);
  }
  if (K == "aura_damage") {
    Status(Target, "aura_damage", SpellDuration(), CombatInt("radius", 0), Dice + "|" + Type);
    return Format("%s: elektrické pole", Name);
  }
  if (K == "wind") {
    Status(Target, "wind", SpellDuration(), CombatInt("rangedPenalty", -5));
    return Format("%s: vítr ruší střelbu", Name);
  }
  if (K == "ice_area") {
    Status(Target, "ice", SpellDuration(), 0);
    return Format("%s: náledí, pohyb 2× dražší", Name);
  }
  if (K == "reroll_token") {
    const int32_t Amount = CombatInt("amount", 1);
    Target.Luck = ClampToInt32(int64_t(Target.Luck) + Amount);
    return Format("%s: +%d bod štěstí", Name, Amount);
  }
  if (K == "dispel") {
    const size_t Before = Target.Statuses.size();
    Target.Statuses.erase(std::remove_if(Target.Statuses.begin(), Target.Statuses.end(),
                                         [](const auto& S) { return S->Rounds != -1; }),
                          Target.Statuses.end());
    return Format("%s: odstraněno %d kouzel", Name, static_cast<int32_t>(Before - Target.Statuses.size()));
  }
  if (K == "drain_fbu") {
    const int32_t V = RoundToInt(double(Rng.RollDice(Dice)) * Multiplier);
    Target.Fbu = ClampToInt32(std::max<int64_t>(0, int64_t(Target.Fbu) - V));
    return Format("%s: −%d FBU", Name, V);
  }
  if (K == "drain_life" || K == "drain_life_pbu") {
    SpellDamageHit(T.Hit, Target);
    AddDamage(T.Hit.Damage);
    int32_t& Pool = K == "drain_life" ? Caster.Hp : Caster.Pbu;
    const int32_t Max = K == "drain_life" ? Caster.MaxHp : Caster.MaxPbu;
    if (Pool < Max) Pool = ClampToInt32(std::min<int64_t>(Max, int64_t(Pool) + T.Hit.Damage));
    return Format("%s: %s, sesilatel získal %d", Name, T.Hit.Text, T.Hit.Damage);
  }
  if (K == "sacrifice") {
    const int32_t V = ClampToInt32(std::min<int64_t>(Rng.RollDice("2k6"), int64_t(Caster.Hp) - 1));
    int32_t Moved = 0;
    if (V > 0) {
      Caster.Hp -= V;
      Moved = HealCharacter(Target, V);
    }
    return Format("%s: oběť přenesla %d životů", Name, std::max(0, Moved));
  }
  if (K == "turn_undead") {
    if (!Target.IsUndead) return Name + ": není nemrtvý, bez účinku";
    Status(Target, "sleep", 3, 0);
    return Format("%s: nemrtvý odvrácen", Name);
  }
  return Format("%s: %s (bez účinku v PC verzi)", Name, Spell.Name);
}

}  // namespace

void ResolveSpell(TSpellResult& R, TCharacter& Caster, const TSpellDef* Spell, const TCharacterArray& Targets,
                  TDorvekRandom& Rng) {
  R = TSpellResult();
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
  Caster.SpendAbp(R.AbpCost);
  Caster.Pbu = ClampToInt32(std::max<int64_t>(0, int64_t(Caster.Pbu) - R.PbuCost));
  if (Caster.BattleNotches("kouzleni") < 1) Caster.AddNotches("kouzleni", 1);
  const bool Hostile = S.IsHostile();
  if (Hostile) Caster.RemoveStatus("invisible");

  CastValueParts(Caster, S, R.CastParts);
  R.CastValue = RollPartsTotal(R.CastParts);
  R.Difficulty = S.Difficulty;
  R.CastDice = Rng.Roll2D6();
  R.CastTotal = ClampToInt32(int64_t(R.CastDice) + R.CastValue);
  R.Success = R.Difficulty < 1 || R.CastTotal > R.Difficulty;
  AddLine(Log, Format("%s sesílá %s: seslání %d = %s + 2k6 %d proti %d, PBU −%d", Caster.Name, S.Name, R.CastTotal,
                      FormatRollParts(R.CastParts), R.CastDice, R.Difficulty, R.PbuCost));
  if (!R.Success) {
    if (R.CastDice == 2) {
      R.CriticalFailure = true;
      Caster.Pbu = ClampToInt32(std::max<int64_t>(0, int64_t(Caster.Pbu) - R.PbuCost));
      AddLine(Log, "kritický neúspěch: kouzlo selhalo a stálo dvojnásobek PBU");
    }
    R.Summary = Format("%s: %s selhalo", Caster.Name, S.Name);
    return;
  }
  R.Critical = R.CastDice == 12;

  TCast Cast(R, Caster, S, Rng);
  Cast.Multiplier = R.Critical ? 2.0 : 1.0;
  Cast.Kind = S.CombatKind();
  Cast.Type = S.CombatText("type", S.DamageType);
  Cast.Dice = S.CombatText("dice", S.Damage);

  R.Targets.resize(Targets.size());
  int32_t Affected = 0;
  TRollParts Effect, Resist;
  for (size_t I = 0; I < Targets.size(); ++I) {
    TSpellTargetResult& T = R.Targets[I];
    T.Target = Targets[I];
    if (!T.Target) continue;
    TCharacter& Target = *T.Target;
    if (Hostile && &Target != &Caster) {
      if (Target.HasStatus("magic_barrier")) {
        T.Resisted = true;
        T.Text = Target.Name + ": magická bariéra kouzlo pohltila";
        AddLine(Log, T.Text);
        continue;
      }
      SpellEffectParts(Caster, S, &Target, Effect);
      const int32_t EffectDice = Rng.Roll2D6();
      T.EffectTotal = ClampToInt32(int64_t(RollPartsTotal(Effect)) + EffectDice);
      SpellResistParts(Target, S, Caster, Resist);
      const int32_t ResistDice = Rng.Roll2D6();
      T.ReactionTotal = ClampToInt32(int64_t(RollPartsTotal(Resist)) + ResistDice);
      T.Resisted = T.ReactionTotal >= T.EffectTotal;
      AddLine(Log, Format("%s: efekt %d (%s + %d) proti reakci %d (%s + %d)", Target.Name, T.EffectTotal,
                          FormatRollParts(Effect), EffectDice, T.ReactionTotal, FormatRollParts(Resist), ResistDice));
      if (T.Resisted) {
        T.Text = Target.Name + " odolal";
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
    R.Summary += Format(", zasaženo %d/%d", Affected, static_cast<int32_t>(Targets.size()));
    if (R.TotalDamage > 0) R.Summary += Format(", zranění %d", R.TotalDamage);
  }
}

// ---------------------------------------------------------------------------------------------
// Item use

void ResolveItemUse(TUseResult& R, TCharacter& User, TInventoryItem* Item, TCharacter& Target) {
  R = TUseResult();
  if (!Item || !Item->Def) {
    R.Error = "žádný předmět";
    return;
  }
  // The stack is taken from the user's inventory: one that is not there is neither used nor freed.
  if (!InInventory(User, Item)) {
    R.Error = "postava tento předmět nemá";
    return;
  }
  const TItemDef& Def = *Item->Def;
  // Trap tools are tools, but nothing to drink or to bind wounds with.
  if (!Def.IsUsableItem()) {
    R.Error = "předmět nelze použít";
    return;
  }
  R.AbpCost = ClampToInt32(int64_t(std::max(1, Def.Abp)) + (Item->Slot == SlotPack ? 2 : 0));
  if (!User.CanSpendAbp(R.AbpCost)) {
    R.Error = Format("použití stojí %d ABP", R.AbpCost);
    return;
  }
  if (!User.CanAct()) {
    R.Error = "postava nemůže jednat";
    return;
  }
  User.SpendAbp(R.AbpCost);
  R.Done = true;

  if (Def.Kind == ikTool) {
    const int64_t Heal =
        int64_t(User.SkillLevel("leceni")) + User.ProfessionBonus("leceni") + std::max(1, Def.HealBonus);
    R.Amount = HealCharacter(Target, ClampToInt32(Heal));
    Item->Charges = LessOne(Item->Charges);
    if (Item->Charges < 1) User.RemoveItem(Item);
    if (User.BattleNotches("leceni") < 1) User.AddNotches("leceni", 1);
    R.Text = Format("%s ošetřil %s: +%d životů", User.Name, Target.Name, R.Amount);
    return;
  }

  const TDorvekJson* Effect = Def.Json ? internal::GetObject(*Def.Json, "effect") : nullptr;
  const std::string Kind = Effect ? internal::GetText(*Effect, "kind", "") : std::string();
  auto Int = [&](const char* Key, int32_t Default) { return Effect ? internal::GetInt(*Effect, Key, Default) : Default; };
  const std::string& ItemName = Def.Name;
  if (Kind == "heal") {
    R.Amount = HealCharacter(Target, Int("amount", 10));
    R.Text = Format("%s vypil %s: +%d životů", Target.Name, ItemName, R.Amount);
  } else if (Kind == "buff") {
    const int32_t Rounds = Int("rounds", 10), Amount = Int("amount", 1);
    const std::string Attr = internal::GetText(*Effect, "attr", "sila");
    Target.AddStatus("attr", Rounds, Amount, Attr, ItemName, 0);
    R.Text = Format("%s vypil %s: %s %s na %d kol", Target.Name, ItemName, Attr, FormatSigned(Amount), Rounds);
  } else if (Kind == "fbu" || Kind == "pbu") {
    int32_t& Pool = Kind == "fbu" ? Target.Fbu : Target.Pbu;
    const int32_t Max = Kind == "fbu" ? Target.MaxFbu : Target.MaxPbu;
    const int32_t Gain = ClampToInt32(std::max<int64_t>(0, std::min<int64_t>(Int("amount", 5), int64_t(Max) - Pool)));
    Pool = ClampToInt32(int64_t(Pool) + Gain);
    R.Text = Format(Kind == "fbu" ? "%s použil %s: +%d FBU" : "%s použil %s: +%d PBU", Target.Name, ItemName, Gain);
  } else if (Kind == "abp") {
    const int32_t Rounds = Int("rounds", 5), Amount = Int("amount", 1);
    Target.AddStatus("abp", Rounds, Amount, "", ItemName, 0);
    Target.AbpPool = ClampToInt32(int64_t(Target.AbpPool) + Amount);
    R.Text = Format("%s použil %s: ABP %s na %d kol", Target.Name, ItemName, FormatSigned(Amount), Rounds);
  } else if (Kind == "all_rolls") {
    const int32_t Rounds = Int("rounds", 5), Amount = Int("amount", 1);
    Target.AddStatus("all_rolls", Rounds, Amount, "", ItemName, 0);
    R.Text = Format("%s použil %s: %s ke všem hodům na %d kol", Target.Name, ItemName, FormatSigned(Amount), Rounds);
  } else {
    R.Text = Format("%s použil %s", User.Name, ItemName);
  }
  Item->Count = LessOne(Item->Count);
  if (Item->Count < 1) User.RemoveItem(Item);
}

}  // namespace quillan
