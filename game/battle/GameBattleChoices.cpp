// The selected unit's choices around its actions (the belt item, the combat spell, the item it
// would use or throw, the attack mode and length of its shot, the aimed hit location), the
// situation of an attack that the rules are given (cover, distance, surprise, group fighting,
// light), and the common follow-up of every action and every attack: counters, the pending action,
// a death with its dropped equipment, statistics, log and effects.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/TavrelFormat.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameJsonInternal.h"
#include "game/rules/DorvekCombat.h"
#include "game/rules/DorvekData.h"
#include "game/rules/DorvekDice.h"
#include "game/rules/DorvekGrammar.h"

namespace quillan {

using namespace tavrel;
using namespace battle_internal;

namespace {

// The potion's data decide, not its name: the effect object must exist and its kind must be
// "heal". A potion without such an object is not a healing one.
bool HealingPotion(const TItemDef& D) {
  if (D.Kind != ikPotion || !D.Json) return false;
  const TDorvekJson* Effect = JsonObject(*D.Json, "effect");
  return Effect && JsonText(*Effect, "kind", "") == "heal";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Belt and spell

TInventoryItem* TBattle::SelectedBeltItem() {
  // The index is put right on reading rather than when the belt changes. Anything out of range,
  // for example after an item was used up, falls back to the first item. The returned pointer
  // belongs to the character's inventory.
  if (!Selected || !Selected->Character) return nullptr;
  const std::vector<TInventoryItem*> Belt = Selected->Character->BeltItems();
  if (Belt.empty()) return nullptr;
  if (BeltIndex < 0 || BeltIndex >= static_cast<int32_t>(Belt.size())) BeltIndex = 0;
  return Belt[static_cast<size_t>(BeltIndex)];
}

void TBattle::NextBeltItem() {
  if (!Selected || !Selected->Character) return;
  // The index may run past the end here, and SelectedBeltItem wraps it: with three items, 2
  // becomes 3 and then 0.
  ++BeltIndex;
  const TInventoryItem* Item = SelectedBeltItem();
  Log(Item ? "Vybraný předmět: " + Item->DisplayName() : std::string("Na opasku nic není."));
  NotifyChanged();
}

// An item that is not on the belt leaves the choice as it was. Unlike NextBeltItem, this neither
// logs nor notifies.
void TBattle::ChooseBeltItem(const TInventoryItem* Item) {
  if (!Selected || !Selected->Character || !Item) return;
  const std::vector<TInventoryItem*> Belt = Selected->Character->BeltItems();
  const auto It = std::find(Belt.begin(), Belt.end(), Item);
  if (It != Belt.end()) BeltIndex = static_cast<int32_t>(It - Belt.begin());
}

// Works like SelectedBeltItem, with the index corrected on reading. Null can mean no known spells,
// but also a missing database or an identifier that the database does not find.
const TSpellDef* TBattle::SelectedSpell() {
  if (!Selected || !Selected->Character) return nullptr;
  const std::vector<std::string>& Known = Selected->Character->KnownSpells;
  if (Known.empty()) return nullptr;
  if (SpellIndex < 0 || SpellIndex >= static_cast<int32_t>(Known.size())) SpellIndex = 0;
  const TDorvekDB* Db = DorvekDB();
  return Db ? Db->FindSpell(Known[static_cast<size_t>(SpellIndex)]) : nullptr;
}

void TBattle::NextSpell() {
  if (!Selected || !Selected->Character) return;
  // As with the belt, SelectedSpell brings an index past the last spell back to 0.
  ++SpellIndex;
  const TSpellDef* S = SelectedSpell();
  if (!S)
    Log("Postava nezná žádné bojové kouzlo.");
  else
    Log(Format("Vybrané kouzlo: %s (síla %d, %d PBU, %d ABP)", S->Name, S->Power,
               SpellPbuCost(*Selected->Character, *S), SpellAbpCost(*Selected->Character, *S)));
  NotifyChanged();
}

// Spells are matched by Id, because the character stores identifiers and not pointers to
// definitions. An unknown spell changes nothing.
void TBattle::ChooseSpell(const TSpellDef* Spell) {
  if (!Spell || !Selected || !Selected->Character) return;
  const std::vector<std::string>& Known = Selected->Character->KnownSpells;
  const auto It = std::find(Known.begin(), Known.end(), Spell->Id);
  if (It != Known.end()) SpellIndex = static_cast<int32_t>(It - Known.begin());
}

// ---------------------------------------------------------------------------------------------
// Items to use and throw

TInventoryItem* TBattle::ItemToUse() {
  if (!Selected || !Selected->Character) return nullptr;
  const auto Usable = [](const TInventoryItem* I) { return I && I->Def && I->Def->IsUsableItem(); };
  // The player's own choice on the belt comes first; otherwise the first usable thing on the belt
  // is taken, and only then one from the pack. Items in other slots are not offered.
  if (TInventoryItem* B = SelectedBeltItem(); Usable(B)) return B;
  for (const int32_t Slot : {SlotBelt, SlotPack})
    for (const auto& I : Selected->Character->Inventory)
      if (I->Slot == Slot && Usable(I.get())) return I.get();
  return nullptr;
}

// ThrowWeapon picks between two kinds of thrown items: when it is set, only those without an area
// effect qualify, and when it is not, only those with one. Null and empty stacks are refused, so
// callers may pass the content of an empty slot.
bool TBattle::IsThrowable(const TInventoryItem* Item) const {
  return Item && Item->Def && Item->Def->Kind == ikThrown && Item->Count > 0 && Item->Def->HasArea() != ThrowWeapon;
}

TInventoryItem* TBattle::ItemToThrow() {
  if (!Selected || !Selected->Character) return nullptr;
  const TCharacter& C = *Selected->Character;
  // The order sets the preference: the chosen belt item, the main hand, the off hand, then the
  // rest of the belt. Thrown items in the pack are not considered.
  for (TInventoryItem* I : {SelectedBeltItem(), C.ItemInSlot(SlotMainHand), C.ItemInSlot(SlotOffHand)})
    if (IsThrowable(I)) return I;
  for (const auto& I : C.Inventory)
    if (I->Slot == SlotBelt && IsThrowable(I.get())) return I.get();
  return nullptr;
}

// Unlike ItemToThrow, this searches the whole inventory whatever the slot and ignores ThrowWeapon.
// AfterAction takes the unit's grenade counter from the stack found here.
TInventoryItem* TBattle::FindGrenade(const TTacticalUnit& Unit) {
  if (!Unit.Character) return nullptr;
  for (const auto& I : Unit.Character->Inventory)
    if (I->Def && I->Def->Kind == ikThrown && I->Def->HasArea() && I->Count > 0) return I.get();
  return nullptr;
}

// A healing tool with charges left is preferred to a potion, even if the potion lies earlier in
// the inventory; hence two passes instead of one.
TInventoryItem* TBattle::FindHealingItem(const TTacticalUnit& Unit) {
  if (!Unit.Character) return nullptr;
  for (const auto& I : Unit.Character->Inventory)
    if (I->Def && I->Def->Kind == ikTool && I->Def->Use == "leceni" && I->Charges > 0) return I.get();
  for (const auto& I : Unit.Character->Inventory)
    if (I->Def && HealingPotion(*I->Def)) return I.get();
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Spells the computer chooses

const TSpellDef* TBattle::BestAttackSpell(const TTacticalUnit& Unit, bool Area) {
  // Each castable hostile spell is scored by its average dice times its chance of success, so an
  // average of 7 at 0.5 (3.5) beats 10 at 0.3 (3.0). Area selects either spells with a radius or
  // those without, never both. Because the comparison is strict and starts from 0, a tie keeps the
  // earlier spell and a spell scoring 0 is not chosen.
  const TDorvekDB* Db = DorvekDB();
  if (!Unit.Character || !Db) return nullptr;
  const TCharacter& C = *Unit.Character;
  const TSpellDef* Best = nullptr;
  float BestScore = 0;
  std::string Reason;
  for (const std::string& Id : C.KnownSpells) {
    const TSpellDef* S = Db->FindSpell(Id);
    if (!S || !S->IsHostile() || (SpellRadius(*S) > 0) != Area) continue;
    const std::string Dice = S->CombatText("dice", "");
    if (Dice.empty() || !CanCastSpell(C, S, Reason)) continue;
    const float Score = DiceAverage(Dice) * SpellCastChance(C, *S);
    if (Score > BestScore) {
      Best = S;
      BestScore = Score;
    }
  }
  return Best;
}

// Takes the first healing spell that can be cast now, in the order the character knows them;
// strength is not compared.
const TSpellDef* TBattle::FindHealingSpell(const TTacticalUnit& Unit) {
  const TDorvekDB* Db = DorvekDB();
  if (!Unit.Character || !Db) return nullptr;
  std::string Reason;
  for (const std::string& Id : Unit.Character->KnownSpells) {
    const TSpellDef* S = Db->FindSpell(Id);
    if (S && S->CombatKind() == "heal" && CanCastSpell(*Unit.Character, S, Reason)) return S;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Attack modes and fire mode

uint32_t TBattle::AttackModesOf(const TTacticalUnit* Unit) const {
  if (!Unit || !Unit->Character) return 0;
  return static_cast<uint32_t>(AvailableAttackModes(*Unit->Character).Bits());
}

// Bit M of the mask stands for the mode with value M. A burst wins only while burst fire is
// switched on, then a single firearm shot, then a ranged weapon. The result 0 means no shooting
// mode, and CheckSelectedAttack relies on that.
int32_t TBattle::ShootModeFor(const TTacticalUnit* Unit) const {
  const uint32_t Modes = AttackModesOf(Unit);
  const auto Has = [Modes](TAttackMode M) { return (Modes >> M) & 1u; };
  if (BurstSize >= 1 && Has(amBurst)) return amBurst;
  if (Has(amFirearm)) return amFirearm;
  if (Has(amRanged)) return amRanged;
  return 0;
}

void TBattle::ToggleBurst() {
  int32_t Max = 5;
  // Only a firearm whose own burst is between 1 and 4 lowers the limit; without a selected unit or
  // such a weapon it stays 5.
  if (Selected && Selected->Character)
    if (const TItemDef* D = WeaponDefForMode(*Selected->Character, amFirearm); D && D->Burst > 0 && D->Burst < 5)
      Max = D->Burst;
  // The cycle runs 0, 3, 5 and back to 0. When the limit is below 5 the last step is skipped, so a
  // weapon with a burst of 3 goes 0, 3, 0.
  BurstSize = BurstSize == 0 ? 3 : BurstSize == 3 && Max == 5 ? 5 : 0;
  Log(BurstSize >= 1 ? Format("Režim střelby: dávka %d %s.", BurstSize, CzechPlural(BurstSize, "rány", "ran", "ran"))
                     : std::string("Režim střelby: jednotlivé rány."));
  NotifyChanged();
}

// Switching on keeps a length already chosen, so a burst of 5 is not cut to 3.
void TBattle::SetBurst(bool On) {
  if (!On)
    BurstSize = 0;
  else if (BurstSize == 0)
    BurstSize = 3;
}

// The setting applies only to units of the viewing team while a player controls it, and at least 3
// rounds are returned even when BurstSize is 0. Everyone else fires 5.
int32_t TBattle::BurstLength(const TTacticalUnit* Unit) const {
  if (Unit && Unit->Team == ViewTeam && !IsTeamAI(Unit->Team)) return std::max(BurstSize, 3);
  return 5;
}

// ---------------------------------------------------------------------------------------------
// Aiming

void TBattle::SetAimedLocation(int32_t Location) {
  // Accepted are 0 for an unaimed attack and 2 to 12, the sums two dice can give. Any other number
  // keeps the previous aim, which is then what the log shows.
  if (Location == 0 || (Location >= 2 && Location <= 12)) Aimed = Location;
  Log("Míření: " + AimedText());
  NotifyChanged();
}

std::string TBattle::AimedText() const {
  if (Aimed == 0) return "nemířený (plocha hodem 2k6)";
  const TDorvekDB* Db = DorvekDB();
  // Without the database the bare number stands in for the location's name.
  const std::string Id = Db ? Db->HitLocationName(Aimed) : std::to_string(Aimed);
  return Format("%s (%d)", Db ? Db->LocationName(Id) : Id, AimedPenalty(Aimed));
}

// ---------------------------------------------------------------------------------------------
// The situation of an attack

void TBattle::CoverModifiers(const TTacticalUnit* Attacker, const TTacticalUnit* Target, int32_t FromX, int32_t FromY,
                             int32_t FromFloor, int32_t& Bonus, THitLocationSet& Protected) const {
  // Both results are cleared first, so a missing unit or grid means no cover instead of values
  // left over from an earlier call.
  Bonus = 0;
  Protected.reset();
  if (!Attacker || !Target || !Grid) return;
  const TDorvekDB* Db = DorvekDB();
  const auto Rule = [Db](std::string_view Key, int32_t Default) { return Db ? Db->RuleInt(Key, Default) : Default; };
  // The bonuses come from the rules data; the numbers given here apply only when there is no
  // database or the rule is not found.
  const int32_t Half = Rule("cover.half", 4), ThreeQuarters = Rule("cover.threeQuarters", 7);
  if (CoverAgainst(*Grid, *Target, FromX, FromY) != 0) {
    const auto Hide = [&Protected](std::initializer_list<int32_t> Locations) {
      for (const int32_t L : Locations) Protected.set(static_cast<size_t>(L));
    };
    // The further the stance is from 0, the larger the default bonus and the more locations are
    // hidden. At stance 0 the hidden set also depends on what CoverInDirection reports on the
    // target's covered side.
    switch (Target->Stance) {
      case 0:
        Bonus = Half;
        if (CoverInDirection(*Grid, Target->X, Target->Y, Target->Floor, Target->CoverDir) == 1)
          Hide({3, 5, 9, 11});
        else
          Hide({4, 5, 6});
        break;
      case 1:
        Bonus = ThreeQuarters;
        Hide({3, 5, 6, 7, 8, 9, 11});
        break;
      default:
        Bonus = Rule("cover.headOnly", 10);
        Hide({2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
        break;
    }
  }
  // What the attacker can actually see may raise the bonus but never adds to it. With the default
  // values, a target at stance 0 behind cover has 4; if only 0.4 of it is visible, the larger 7
  // applies. A target with no cover that is 0.8 visible gets 4. The protected locations are not
  // touched here, and the limit of 0.999 lets a tiny rounding error pass as fully visible.
  const float F = CellVisibleFraction(*Grid, *Attacker, FromX, FromY, FromFloor, *Target);
  if (F < 0.5f)
    Bonus = std::max(Bonus, ThreeQuarters);
  else if (F < 0.999f)
    Bonus = std::max(Bonus, Half);
}

namespace {

// The level of the fighting-style skill of one who fights beside a comrade.
int32_t ComradeStyleLevel(const TCharacter* C, bool Ranged, int32_t Opponents) {
  return C ? C->SkillLevel(FightingStyleSkillId(Ranged, Opponents, 1)) : 0;
}

// The averaged style skill of one side: its own level alone, or with its comrades' sum.
int32_t SideStyleSkill(const TCharacter* C, bool Ranged, int32_t Opponents, int32_t Allies, int64_t Sum) {
  // The sum is divided by the comrades plus the fighter, dropping the remainder: an own level of 5
  // and two comrades with 6 together give 11 / 3 = 3. Weak comrades can therefore lower the
  // result. A missing character counts as level 0.
  const int64_t Own = C ? C->SkillLevel(FightingStyleSkillId(Ranged, Opponents, Allies)) : 0;
  if (Allies == 0) return static_cast<int32_t>(Own);
  return static_cast<int32_t>((Own + Sum) / (int64_t(Allies) + 1));
}

}  // namespace

// One pass over the living units counts comrades and opponents of both sides. A unit can count
// twice: the attacker's comrade within 2 cells of the target is the attacker's ally and also the
// target's opponent. Units of a third team count as opponents of whichever fighter they stand
// near.
void TBattle::GroupCombatSkills(const TTacticalUnit* Attacker, const TTacticalUnit* Target, bool Ranged,
                                int32_t& AttackerSkill, int32_t& DefenderSkill) const {
  AttackerSkill = DefenderSkill = 0;
  if (!Attacker || !Target) return;
  int32_t AttackerOpponents = 0, AttackerAllies = 0, TargetOpponents = 0, TargetAllies = 0;
  int64_t AttackerSum = 0, TargetSum = 0;
  for (const auto& P : Units) {
    const TTacticalUnit* U = P.get();
    if (U == Attacker || U == Target || !U->IsAlive()) continue;
    const float ToTarget = CellDistance(U->X, U->Y, Target->X, Target->Y);
    const float ToAttacker = CellDistance(U->X, U->Y, Attacker->X, Attacker->Y);
    if (U->Team == Attacker->Team) {
      // In a ranged attack a comrade helps if it can spot the target, at whatever distance; in
      // melee it must stand within 2 cells of the target.
      if (Ranged ? Vision && Vision->CanSpot(*U, *Target) : ToTarget <= 2) {
        ++AttackerAllies;
        AttackerSum += ComradeStyleLevel(U->Character.get(), Ranged, AttackerOpponents);
      }
    } else if (ToAttacker <= 2) {
      ++AttackerOpponents;
    }
    if (U->Team == Target->Team) {
      if (ToAttacker <= 2) {
        ++TargetAllies;
        TargetSum += ComradeStyleLevel(U->Character.get(), false, TargetOpponents);
      }
    } else if (ToTarget <= 2) {
      ++TargetOpponents;
    }
  }
  // The loop skips the attacker and the target, so each is added back as the other's opponent by
  // the + 1.
  AttackerSkill =
      SideStyleSkill(Attacker->Character.get(), Ranged, AttackerOpponents + 1, AttackerAllies, AttackerSum);
  // Against a ranged attack the defender gets no style skill, and the value stays 0.
  if (!Ranged)
    DefenderSkill = SideStyleSkill(Target->Character.get(), false, TargetOpponents + 1, TargetAllies, TargetSum);
}

// The starting cell is a parameter of its own, so distance, cover and ambush can be worked out for
// a cell other than the one the attacker stands in. Cover, light and burst length keep their
// initial values when the mode does not use them.
void TBattle::BuildSituation(TSituation& S, const TTacticalUnit* Attacker, const TTacticalUnit* Target,
                             TAttackMode Mode, int32_t FromX, int32_t FromY, int32_t FromFloor) const {
  InitSituation(S);
  if (!Attacker || !Target) return;
  // A floor counts as two cells. With offsets of 3 and 4 and one floor between them, melee takes
  // the largest, 4, while the other modes take the straight line, the root of 29, about 5.39.
  const double DX = std::abs(double(Target->X) - FromX), DY = std::abs(double(Target->Y) - FromY),
               DF = 2 * std::abs(double(Target->Floor) - FromFloor);
  if (Mode == amMelee)
    S.Distance = static_cast<float>(std::max({DX, DY, DF}));
  else
    S.Distance = static_cast<float>(std::sqrt(DX * DX + DY * DY + DF * DF));
  if (Mode == amBurst) S.BurstRounds = BurstLength(Attacker);
  if (Mode != amMelee) {
    CoverModifiers(Attacker, Target, FromX, FromY, FromFloor, S.Cover, S.CoveredLocations);
    S.LightBand = LightLevelAt(Target->X, Target->Y, Target->Floor);
  }
  // An ambush needs a target that has not been alerted and whose team does not see the starting
  // cell. AfterAttack alerts the target, so this rule does not give a second ambush while that
  // lasts.
  if (Vision && Attacker->Team != Target->Team)
    S.Ambush = !Target->Alerted && !Vision->IsCellVisible(Target->Team, FromX, FromY, FromFloor);
  // In the surprise round a unit listed as surprised is ambushed even if it is alerted or its team
  // sees the attacker.
  if (SurpriseRound && Target->Team != Attacker->Team &&
      std::find(Surprised.begin(), Surprised.end(), Target) != Surprised.end())
    S.Ambush = true;
  S.Helpless = !Target->CanAct();
  GroupCombatSkills(Attacker, Target, Mode != amMelee, S.AttackStyle, S.DefenceStyle);
  S.AimedLocation = Aimed;
  S.AttackerInvisible = Attacker->Character && Attacker->Character->HasStatus("invisible");
  S.TargetInvisible = Target->Character && Target->Character->HasStatus("invisible");
  S.Supported = Attacker->Stance == 2 || Attacker->InCover;
  S.LuckRerollMiss = S.LuckCancelFumble = AutoLuck;
}

// ---------------------------------------------------------------------------------------------
// Follow-up

void TBattle::AfterAction(TTacticalUnit* Unit, TTacticalUnit* Killer) {
  if (!Unit) return;
  // The state before the sync is compared with the one after it, which is how a death is noticed.
  // A later call for the same dead unit finds it dead beforehand and does not drop its equipment
  // again.
  const bool WasAlive = Unit->IsAlive();
  Unit->SyncFromCharacter();
  if (Unit == Selected && Unit->Character && ActionMode != 0) {
    // A pending action the unit can no longer pay for is cancelled. The price is taken as at least
    // 1, so even a free action is dropped when no points are left.
    if (Unit->Character->Running || !Unit->Character->CanSpendAbp(std::max(ActionAbpCost(ActionMode), 1)))
      ActionMode = 0;
  }
  const TInventoryItem* Healing = FindHealingItem(*Unit);
  // The counters describe only the first suitable item found, not the total over the inventory.
  Unit->HealingItems = Healing ? Healing->Charges : 0;
  const TInventoryItem* Grenade = FindGrenade(*Unit);
  Unit->Grenades = Grenade ? Grenade->Count : 0;
  if (WasAlive && !Unit->IsAlive()) {
    Unit->SetDead();
    DropEquipment(Unit);
    // The unit is told that it is deselected while the pointer still exists. OnUnitDied comes
    // last, so the handler meets a battle in which the equipment is dropped and the dead unit is
    // no longer selected. Killer may be null.
    if (Unit == Selected) {
      Unit->SetSelected(false);
      Selected = nullptr;
    }
    if (OnUnitDied) OnUnitDied(Unit, Killer);
  }
}

}  // namespace quillan

namespace quillan {

using namespace tavrel;

int32_t TBattle::AttackEffectKind(const TTacticalUnit* Attacker, const TAttackResult& Result, int32_t& Count) const {
  Count = 1;
  if (!Attacker || !Attacker->Character) return 0;
  switch (Result.Mode) {
    // The number of rounds shown is kept between 3 and 8, so a burst of 10 is drawn as 8.
    case amBurst: Count = std::clamp(Result.RoundsFired, 3, 8); return 2;
    case amRanged:
    case amThrown: return 4;
    default: break;
  }
  // Only the remaining modes depend on the weapon: its category decides, and a missing definition
  // or another category gives style 0 with a count of 1.
  const TItemDef* D = WeaponDefForMode(*Attacker->Character, Result.Mode);
  if (!D) return 0;
  if (D->Category == "brokovnice") {
    Count = 6;
    return 3;
  }
  return D->Category == "pistole" ? 1 : 0;
}

void TBattle::AfterAttack(TTacticalUnit* Attacker, TTacticalUnit* Target, const TAttackResult& Result) {
  if (!Attacker || !Target) return;
  // The target and its team nearby are alerted even by a miss, which affects the ambush test of
  // later attacks in BuildSituation.
  Target->Alerted = true;
  AlertNear(Target->X, Target->Y, Target->Floor, 8.0f, Target->Team);
  // Statistics and log are written before AfterAction, while both units still have their equipment
  // and the selection is unchanged.
  if (Stats) Stats->RecordAttack(Attacker, Target, Result, CellDistance(Attacker->X, Attacker->Y, Target->X, Target->Y));
  Log(Result.Summary);
  LogRoll(Result.Log);
  const TVector3 From = UnitEffectPoint(*Attacker), To = UnitEffectPoint(*Target);
  if (Result.Mode == amMelee) {
    ShowEffect(Result.Hit ? 1 : 5, From, To, 0, 1);
  } else {
    int32_t Count;
    const int32_t Style = AttackEffectKind(Attacker, Result, Count);
    ShowEffect(Result.Hit ? 0 : 5, From, To, Style, Count);
  }
  // The target is settled first, with the attacker as its killer. The attacker follows with no
  // killer named, as its points, items and possibly its life may have changed too.
  AfterAction(Target, Attacker);
  AfterAction(Attacker, nullptr);
  // Victory is judged only after both possible deaths are settled. Sight and reachable cells are
  // then recomputed, and listeners are notified last so that they read the finished state.
  CheckVictory();
  UpdateVision();
  UpdateReachable();
  NotifyChanged();
}

// The effect is placed at body height above the point where the unit stands; Y is the vertical
// axis.
TVector3 TBattle::UnitEffectPoint(const TTacticalUnit& Unit) {
  return CellStandPosition(Unit.X, Unit.Y, Unit.Floor) + TVector3{0, Unit.BodyHeight(), 0};
}

// Effects are optional: with no handler set, the call does nothing.
void TBattle::ShowEffect(int32_t Kind, const TVector3& From, const TVector3& To, int32_t Style, int32_t Count) {
  if (OnEffect) OnEffect(Kind, From, To, Style, Count);
}

}  // namespace quillan
