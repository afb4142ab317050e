// The selected unit's weapons and equipment: reloading a firearm or clearing its jam, taking
// another weapon into the hand, moving an item between the equipment slots, and the slot an item
// is equipped in by default. The rules hold the inventory and the pool; this decides costs, order,
// messages and refusals. A refusal is one log line and spends nothing.
#include "base/TavrelFormat.h"
#include "game/battle/GameBattle.h"
#include "game/rules/DorvekCombat.h"
#include "game/rules/DorvekData.h"
#include "game/rules/DorvekGrammar.h"

namespace quillan {

using namespace tavrel;

namespace {

// The kinds EquipItem lets onto the belt; bows, firearms, armour and shields are among those
// refused.
bool BeltKind(TItemKind K) { return K == ikMelee || K == ikThrown || K == ikAmmo || K == ikPotion || K == ikTool; }

// A range test, so the armour slots must stay numbered in one run from SlotArmor to SlotLegs.
bool ArmourSlot(int32_t Slot) { return Slot >= SlotArmor && Slot <= SlotLegs; }

std::string ItemName(const TInventoryItem& Item) { return Item.Def ? Item.Def->Name : std::string(); }
// The item's name after a verb ("nabíjí Útočnou pušku").
std::string ItemObject(const TInventoryItem& Item) { return Item.Def ? ItemAccusative(*Item.Def) : std::string(); }

}  // namespace

// True means refused, with the reason logged. False also covers having no unit, so this alone does
// not show that the unit may act.
bool TBattle::RefuseIfRunning() {
  if (!Selected || !Selected->Character || !Selected->Character->Running) return false;
  Log(Format("%s běží - v tomto kole už nic jiného.", Selected->DisplayName()));
  return true;
}

// The gate runs first, so the message about running appears just for a unit that could otherwise
// act.
bool TBattle::SelectedMayAct() { return CanSelectedAct(0) && !RefuseIfRunning(); }

// The pack is the fallback for a missing item, for kinds with no slot of their own and for an
// armour add-on whose slot text is not one of the three known words.
int32_t DefaultSlotForItem(const TInventoryItem* Item) {
  if (!Item || !Item->Def) return SlotPack;
  switch (Item->Def->Kind) {
    case ikMelee: return SlotMainHand;
    case ikRanged:
    case ikFirearm: return SlotRanged;
    case ikArmor: return SlotArmor;
    case ikShield: return SlotOffHand;
    case ikArmorAddon: {
      const std::string& S = Item->Def->Slot;
      return S == "helma" ? SlotHelmet : S == "ruce" ? SlotArms : S == "nohy" ? SlotLegs : SlotPack;
    }
    default: return SlotPack;
  }
}

// One call does one thing: a jammed weapon is cleared and the method ends, so loading it takes a
// second call. An empty AmmoId leaves the choice of ammunition to FindAmmoFor.
bool TBattle::ReloadWith(const std::string& AmmoId) {
  if (!SelectedMayAct()) return false;
  TTacticalUnit* U = Selected;
  TCharacter& C = *U->Character;
  TInventoryItem* Weapon = WeaponForMode(C, amFirearm);
  if (!Weapon) {
    Log("Nabíjení: postava nemá palnou zbraň.");
    return false;
  }
  if (Weapon->Jammed) {
    constexpr int32_t ClearCost = 2;
    // SpendAbp both tests and pays: on false the action is refused, and on true the points are
    // already gone.
    if (!C.SpendAbp(ClearCost)) {
      Log(Format("Odstranění závady stojí %d ABP.", ClearCost));
      return false;
    }
    Weapon->Jammed = false;
    Log(Format("%s %s závadu zbraně (−%d ABP).", U->DisplayName(), ByGender(&C, "odstranil", "odstranila"), ClearCost));
    AfterAction(U, nullptr);
    NotifyChanged();
    return true;
  }
  // Looked up before paying, so that having no ammunition costs nothing.
  if (!(AmmoId.empty() ? C.FindAmmoFor(Weapon) : C.FindItemById(AmmoId))) {
    Log("Nabíjení: žádné střelivo v inventáři.");
    return false;
  }
  const int32_t Cost = ReloadAbpCost(Weapon->Def);
  if (!C.SpendAbp(Cost)) {
    Log(Format("Nabíjení %s stojí %d ABP (lze jen do dvojnásobku dostupných).", ItemName(*Weapon), Cost));
    return false;
  }
  std::string Reason;
  // The messages below read LoadedAmmo and Rounds after this call, so they show the weapon as the
  // reload left it.
  const int32_t Loaded = CheckReload(C, Weapon, AmmoId, Reason);
  U->PlayAction("reload", 0);
  const TDorvekDB* Db = DorvekDB();
  if (const TItemDef* Ammo = Db && !Weapon->LoadedAmmo.empty() ? Db->FindItem(Weapon->LoadedAmmo) : nullptr)
    Log(Format("%s nabíjí %s: %s, %s (−%d ABP).", U->DisplayName(), ItemObject(*Weapon), Ammo->Name,
               CzechCount(Weapon->Rounds, "náboj", "náboje", "nábojů"), Cost));
  else
    Log(Format("%s nabíjí %s: %s (−%d ABP).", U->DisplayName(), ItemObject(*Weapon),
               CzechCount(Weapon->Rounds, "náboj", "náboje", "nábojů"), Cost));
  // The points stay spent also when nothing was loaded.
  AfterAction(U, nullptr);
  NotifyChanged();
  // Unlike the earlier refusals, false here comes after the points were paid.
  return Loaded >= 1;
}

// Takes the next melee or thrown weapon from the belt or pack, going round the inventory from the
// one in hand, so repeated calls can step through several weapons.
bool TBattle::SwapWeapon() {
  if (!SelectedMayAct()) return false;
  TTacticalUnit* U = Selected;
  TCharacter& C = *U->Character;
  TInventoryItem* Current = C.ItemInSlot(SlotMainHand);
  const int64_t N = static_cast<int64_t>(C.Inventory.size());
  // With an empty hand S stays -1 and the search starts at entry 0.
  int64_t S = -1;
  for (int64_t I = 0; I < N; ++I)
    if (C.Inventory[static_cast<size_t>(I)].get() == Current) S = I;
  TInventoryItem* Candidate = nullptr;
  for (int64_t I = 1; I <= N && !Candidate; ++I) {
    // With N = 4 and S = 2 the entries are tried in the order 3, 0, 1, 2. Adding N keeps the sum
    // from being negative, and an empty inventory does not enter the loop.
    TInventoryItem* Item = C.Inventory[static_cast<size_t>((S + I + N) % N)].get();
    if (Item != Current && Item->Def && (Item->Def->Kind == ikMelee || Item->Def->Kind == ikThrown) &&
        (Item->Slot == SlotPack || Item->Slot == SlotBelt))
      Candidate = Item;
  }
  if (!Candidate) {
    Log("Přezbrojení: v opasku ani batohu není jiná zbraň.");
    return false;
  }
  // Taken from the slot the weapon is in now, so it must be read before CanEquip moves it: 2 from
  // the belt, 4 from the pack.
  const int32_t Cost = Candidate->Slot == SlotBelt ? 2 : 4;
  if (!C.CanSpendAbp(Cost)) {
    Log(Format("Přezbrojení stojí %d ABP.", Cost));
    return false;
  }
  std::string Reason;
  // CanEquip also puts the item in the slot when it succeeds; no separate equip call follows.
  // Points are therefore tested before it and paid after it, and a refusal costs nothing.
  if (!C.CanEquip(Candidate, SlotMainHand, Reason)) {
    Log("Přezbrojení: " + Reason + ".");
    return false;
  }
  C.SpendAbp(Cost);
  if (Current) C.CanEquip(Current, SlotBelt, Reason);  // stays in the pack when the belt is full
  Log(Format("%s bere do ruky %s (−%d ABP).", U->DisplayName(), ItemObject(*Candidate), Cost));
  AfterAction(U, nullptr);
  NotifyChanged();
  return true;
}

// Outside a fight moving items is free. In a fight it costs ABP, is refused to a running unit and
// excludes armour. The points are paid after the move has succeeded.
bool TBattle::EquipItem(TInventoryItem* Item, int32_t Slot) {
  if (!Item || !Selected || !Selected->Character || Slot < 0 || Slot >= SlotCount) return false;
  TTacticalUnit* U = Selected;
  TCharacter& C = *U->Character;
  bool Owned = false;
  // Compares addresses without reading Item, so a pointer that is no longer in this inventory is
  // turned away before its slot is looked at.
  for (const auto& I : C.Inventory) Owned = Owned || I.get() == Item;
  if (!Owned || Item->Slot == Slot || !CanSelectedAct(0)) return false;
  // Both slots are tested, so armour can be neither put on nor taken off during a fight.
  if (Combat && (ArmourSlot(Item->Slot) || ArmourSlot(Slot))) {
    Log("Zbroj a její doplňky se převlékají jen mimo boj.");
    return false;
  }
  if (Combat && RefuseIfRunning()) return false;
  // In a fight a move into or out of the pack costs 4 and one between other slots 2, so belt to
  // hand is 2 and pack to hand 4.
  const int32_t Cost = !Combat ? 0 : Item->Slot == SlotPack || Slot == SlotPack ? 4 : 2;
  if (Cost > 0 && !C.CanSpendAbp(Cost)) {
    Log(Format("Přesun předmětu stojí %d ABP.", Cost));
    return false;
  }
  // The name is copied now because Item may no longer exist after NormalizeInventory, and the log
  // line comes later.
  const std::string Name = ItemName(*Item);
  if (Slot == SlotPack) {
    C.MoveToPack(Item);
  } else if (Slot == SlotBelt && !(Item->Def && BeltKind(Item->Def->Kind))) {
    Log(Name + " se na opasek nevejde.");
    return false;
  } else {
    std::string Reason;
    if (!C.CanEquip(Item, Slot, Reason)) {
      Log(Name + ": " + Reason + ".");
      return false;
    }
  }
  if (Cost > 0) C.SpendAbp(Cost);
  C.NormalizeInventory();  // may merge the item into another stack
  const std::string_view Phrase = SlotPhrases[static_cast<size_t>(Slot)];
  if (Cost == 0)
    Log(Format("%s: %s %s.", U->DisplayName(), Name, Phrase));
  else
    Log(Format("%s: %s %s (−%d ABP).", U->DisplayName(), Name, Phrase, Cost));
  AfterAction(U, nullptr);
  NotifyChanged();
  return true;
}

}  // namespace quillan
