// The selected unit's choices around its actions (the belt item, the combat spell, the item it
// would use or throw, the attack mode and length of its shot), and the common follow-up of every
// action: counters, the pending action, a death with its dropped equipment.
#include <algorithm>

#include "base/TavrelFormat.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameJsonInternal.h"
#include "game/rules/DorvekCombat.h"

namespace quillan {

using namespace tavrel;
using namespace battle_internal;

namespace {

bool HealingPotion(const TItemDef& D) {
  if (D.Kind != ikPotion || !D.Json) return false;
  const TDorvekJson* Effect = JsonObject(*D.Json, "effect");
  return Effect && JsonText(*Effect, "kind", "") == "heal";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Belt and spell

TInventoryItem* TBattle::SelectedBeltItem() {
  if (!Selected || !Selected->Character) return nullptr;
  const std::vector<TInventoryItem*> Belt = Selected->Character->BeltItems();
  if (Belt.empty()) return nullptr;
  if (BeltIndex < 0 || BeltIndex >= static_cast<int32_t>(Belt.size())) BeltIndex = 0;
  return Belt[static_cast<size_t>(BeltIndex)];
}

void TBattle::NextBeltItem() {
  if (!Selected || !Selected->Character) return;
  ++BeltIndex;
  const TInventoryItem* Item = SelectedBeltItem();
  Log(Item ? "Vybraný předmět: " + Item->DisplayName() : std::string("Na opasku nic není."));
  NotifyChanged();
}

void TBattle::ChooseBeltItem(const TInventoryItem* Item) {
  if (!Selected || !Selected->Character || !Item) return;
  const std::vector<TInventoryItem*> Belt = Selected->Character->BeltItems();
  const auto It = std::find(Belt.begin(), Belt.end(), Item);
  if (It != Belt.end()) BeltIndex = static_cast<int32_t>(It - Belt.begin());
}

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
  ++SpellIndex;
  const TSpellDef* S = SelectedSpell();
  if (!S)
    Log("Postava nezná žádné bojové kouzlo.");
  else
    Log(Format("Vybrané kouzlo: %s (síla %d, %d PBU, %d ABP)", S->Name, S->Power,
               SpellPbuCost(*Selected->Character, *S), SpellAbpCost(*Selected->Character, *S)));
  NotifyChanged();
}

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
  if (TInventoryItem* B = SelectedBeltItem(); Usable(B)) return B;
  for (const int32_t Slot : {SlotBelt, SlotPack})
    for (const auto& I : Selected->Character->Inventory)
      if (I->Slot == Slot && Usable(I.get())) return I.get();
  return nullptr;
}

bool TBattle::IsThrowable(const TInventoryItem* Item) const {
  return Item && Item->Def && Item->Def->Kind == ikThrown && Item->Count > 0 && Item->Def->HasArea() != ThrowWeapon;
}

TInventoryItem* TBattle::ItemToThrow() {
  if (!Selected || !Selected->Character) return nullptr;
  const TCharacter& C = *Selected->Character;
  for (TInventoryItem* I : {SelectedBeltItem(), C.ItemInSlot(SlotMainHand), C.ItemInSlot(SlotOffHand)})
    if (IsThrowable(I)) return I;
  for (const auto& I : C.Inventory)
    if (I->Slot == SlotBelt && IsThrowable(I.get())) return I.get();
  return nullptr;
}

TInventoryItem* TBattle::FindGrenade(const TTacticalUnit& Unit) {
  if (!Unit.Character) return nullptr;
  for (const auto& I : Unit.Character->Inventory)
    if (I->Def && I->Def->Kind == ikThrown && I->Def->HasArea() && I->Count > 0) return I.get();
  return nullptr;
}

TInventoryItem* TBattle::FindHealingItem(const TTacticalUnit& Unit) {
  if (!Unit.Character) return nullptr;
  for (const auto& I : Unit.Character->Inventory)
    if (I->Def && I->Def->Kind == ikTool && I->Def->Use == "leceni" && I->Charges > 0) return I.get();
  for (const auto& I : Unit.Character->Inventory)
    if (I->Def && HealingPotion(*I->Def)) return I.get();
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Attack modes and fire mode

uint32_t TBattle::AttackModesOf(const TTacticalUnit* Unit) const {
  if (!Unit || !Unit->Character) return 0;
  return static_cast<uint32_t>(AvailableAttackModes(*Unit->Character).Bits());
}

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
  if (Selected && Selected->Character)
    if (const TItemDef* D = WeaponDefForMode(*Selected->Character, amFirearm); D && D->Burst > 0 && D->Burst < 5)
      Max = D->Burst;
  BurstSize = BurstSize == 0 ? 3 : BurstSize == 3 && Max == 5 ? 5 : 0;
  Log(BurstSize >= 1 ? Format("Režim střelby: dávka %d ran.", BurstSize) : std::string("Režim střelby: jednotlivé rány."));
  NotifyChanged();
}

void TBattle::SetBurst(bool On) {
  if (!On)
    BurstSize = 0;
  else if (BurstSize == 0)
    BurstSize = 3;
}

int32_t TBattle::BurstLength(const TTacticalUnit* Unit) const {
  if (Unit && Unit->Team == ViewTeam && !IsTeamAI(Unit->Team)) return std::max(BurstSize, 3);
  return 5;
}

// ---------------------------------------------------------------------------------------------
// Follow-up

void TBattle::AfterAction(TTacticalUnit* Unit, TTacticalUnit* Killer) {
  if (!Unit) return;
  const bool WasAlive = Unit->IsAlive();
  Unit->SyncFromCharacter();
  if (Unit == Selected && Unit->Character && ActionMode != 0) {
    if (Unit->Character->Running || !Unit->Character->CanSpendAbp(std::max(ActionAbpCost(ActionMode), 1)))
      ActionMode = 0;
  }
  const TInventoryItem* Healing = FindHealingItem(*Unit);
  Unit->HealingItems = Healing ? Healing->Charges : 0;
  const TInventoryItem* Grenade = FindGrenade(*Unit);
  Unit->Grenades = Grenade ? Grenade->Count : 0;
  if (WasAlive && !Unit->IsAlive()) {
    Unit->SetDead();
    DropEquipment(Unit);
    if (Unit == Selected) {
      Unit->SetSelected(false);
      Selected = nullptr;
    }
    if (OnUnitDied) OnUnitDied(Unit, Killer);
  }
}

void TBattle::DropEquipment(TTacticalUnit* Unit) {
  if (!Unit || !Unit->Character || Unit->Character->Inventory.empty() || !Objects) return;
  TMapObject* Pile = Objects->GetOrCreatePile(Unit->X, Unit->Y, Unit->Floor, "Výbava: " + Unit->DisplayName());
  TOwnedList<TInventoryItem> Items;
  Items.swap(Unit->Character->Inventory);
  for (auto& I : Items) Objects->PutItem(Pile, std::move(I));
}

}  // namespace quillan
