// The selected unit's close-range actions: using a tool or potion on itself or a comrade next
// to it, acting on a neighbouring cell (disarming a known trap, opening a chest, looking into a
// pile, opening or closing a door), searching for hidden traps, and taking, dropping and putting
// items. The rules resolve the item's effect; this decides who may do what, for how many ABP.
#include <algorithm>

#include "base/TavrelFormat.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameBattleInternal.h"
#include "game/rules/DorvekCombat.h"
#include "game/rules/DorvekGrammar.h"

namespace quillan {

using namespace tavrel;
using namespace battle_internal;

namespace {

// Costs in ABP; the range is in cells, counted with diagonals as one step.
constexpr int32_t SearchAbp = 2, SearchRange = 3, PickUpAbp = 2, DropAbp = 1;
constexpr float SearchRayHeight = 0.3f;
constexpr const char* RunningReason = "postava běží - v tomto kole už nic jiného";

// Compares addresses only and never reads through Item, so a pointer whose item is already gone is
// simply not found.
bool ListHoldsItem(const TOwnedList<TInventoryItem>& List, const TInventoryItem* Item) {
  return Item && std::any_of(List.begin(), List.end(), [Item](const auto& P) { return P.get() == Item; });
}

// Only furniture can be a closed chest; a pile has no closed state.
bool IsClosedChest(const TMapObject* Object) {
  return Object && Object->Kind == okFurniture && Object->IsContainer() && !Object->Opened;
}

// A pile counts as open whatever its Opened flag says; other containers must have been opened
// first.
bool IsOpenContainer(const TMapObject* Object) {
  return Object && Object->IsContainer() && (Object->Kind == okPile || Object->Opened);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Item use

bool TBattle::CanUseItemOn(TTacticalUnit* Target, std::string& Reason) {
  // The checks run from the acting unit to the item, its price and then the target, and the first
  // failure supplies the reason. UseItem repeats the whole check before acting, so asking here
  // reserves nothing.
  Reason.clear();
  // Asking for 0 ABP tests only whether the selected unit may act at all. The lines below read
  // Selected and its character without further checks and depend on this.
  if (!CanSelectedAct(0)) {
    Reason = "jednotka není na řadě";
    return false;
  }
  const TCharacter& C = *Selected->Character;
  if (C.Running) {
    Reason = RunningReason;
    return false;
  }
  const TInventoryItem* Item = ItemToUse();
  if (!Item) {
    Reason = "postava nemá žádnou pomůcku ani lektvar";
    return false;
  }
  // An item costs at least 1 ABP, and one lying in the pack 2 more for getting it out: a listed
  // cost of 3 becomes 5 from the pack, a listed 0 becomes 1 in hand.
  const int32_t Cost = AddCosts(std::max(1, Item->Def->Abp), Item->Slot == SlotPack ? 2 : 0);
  if (!C.CanSpendAbp(Cost)) {
    Reason = Format("potřeba %d ABP (%s)", Cost, Item->Def->Name);
    return false;
  }
  if (!Target || !Target->IsAlive() || !Target->Character || Target->Team != CurrentTeam) {
    Reason = "cíl musí být spolubojovník";
    return false;
  }
  // A distance of 0 is the unit itself and 1 any of the eight neighbouring cells; both must be on
  // the same floor.
  if (Target->Floor != Selected->Floor || ChebyshevCells(Target->X, Target->Y, Selected->X, Selected->Y) > 1) {
    Reason = "cíl musí být vedle (nebo ty sám)";
    return false;
  }
  // Only tools are refused at full health. Other items, potions among them, pass, since they may
  // do more than heal.
  if (Item->Def->Kind == ikTool && Target->Health >= Target->MaxHealth) {
    Reason = "plné zdraví";
    return false;
  }
  return true;
}

bool TBattle::UseItem(TTacticalUnit* Target) {
  std::string Reason;
  if (!CanUseItemOn(Target, Reason)) {
    Log("Předmět: " + Reason + ".");
    return false;
  }
  TTacticalUnit* U = Selected;
  TInventoryItem* Item = ItemToUse();
  // Item use rolls nothing, but every action takes its generator, so that the counter (which a
  // saved battle keeps) advances as for every other action.
  NewRandom(U->Name, Target->Name);
  TUseResult R;
  ResolveItemUse(R, *U->Character, Item, *Target->Character);  // may free the item
  // Cleared because the item may no longer exist; the log below takes its words from R instead.
  Item = nullptr;
  if (!R.Done) {
    Log("Předmět: " + R.Error + ".");
    return false;
  }
  U->PlayAction("use_item", 0);
  if (Stats) {
    TUnitStats& S = Stats->StatsOf(U);
    // The counter is raised through AddCosts so that it stops at the largest 32-bit value instead
    // of wrapping.
    S.Treatments = AddCosts(S.Treatments, 1);
  }
  const TVector3 At = UnitEffectPoint(*Target);
  ShowEffect(4, At, At, 0, 1);
  Log(R.Text + Format(" (−%d ABP)", R.AbpCost));
  AfterAction(Target, nullptr);
  AfterAction(U, nullptr);
  UpdateReachable();
  NotifyChanged();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Interaction

bool TBattle::IsNextTo(const TTacticalUnit* Unit, int32_t X, int32_t Y, int32_t Floor) const {
  // The unit's own cell counts as next to it, and so do diagonals.
  return Unit && Unit->Floor == Floor && ChebyshevCells(Unit->X, Unit->Y, X, Y) <= 1;
}

// Finds what the cell offers and whether the unit can pay for it, changing nothing. The order of
// the cases matters: a known trap comes before a chest, a chest before a pile, and a door last.
// Interact follows the same precedence, so a change to one has to be matched in the other.
bool TBattle::CanInteract(int32_t X, int32_t Y, int32_t Floor, std::string& Reason) {
  Reason.clear();
  if (!CanSelectedAct(0) || !Grid || !Objects) {
    Reason = "jednotka není na řadě";
    return false;
  }
  if (Selected->Character->Running) {
    Reason = RunningReason;
    return false;
  }
  if (!IsNextTo(Selected, X, Y, Floor)) {
    Reason = "musíš stát vedle";
    return false;
  }
  const TTrap* Trap = Objects->ArmedTrapAt(X, Y, Floor);
  // A trap the team does not know of is treated as absent, so neither the price nor the reason
  // gives it away.
  if (Trap && !Trap->IsKnownBy(Selected->Team)) Trap = nullptr;
  const TMapObject* Object = Objects->ObjectAt(X, Y, Floor);
  const TMapObject* Pile = Objects->PileAt(X, Y, Floor);
  const TTerrainKind Kind = Grid->KindAt(X, Y, Floor);
  int32_t Cost;
  if (Trap)
    Cost = 4;
  else if (IsClosedChest(Object))
    Cost = 1;
  else if (Pile || IsOpenContainer(Object))
    Cost = 0;
  else if (Kind == tkDoorClosed || Kind == tkDoorOpen)
    Cost = 1;
  else {
    Reason = "tady není s čím interagovat (dveře, bedna, předměty, známá past)";
    return false;
  }
  // The turn is part of the price: a closed door at 1 ABP with a turn costing 1 needs 2. With a
  // total of 0 the check below is skipped, as the unit is already known to be able to act.
  Cost = AddCosts(Cost, TurnCostToward(Selected, X, Y));
  if (Cost > 0 && !CanSelectedAct(Cost)) {
    Reason = Format("potřeba %d ABP (včetně otočení)", Cost);
    return false;
  }
  // An open door with a unit in it cannot be closed. The test applies only when the door itself is
  // what would be used, not a trap, object or pile on its cell.
  if (!Trap && !Object && !Pile && Kind == tkDoorOpen && UnitAt(X, Y, Floor)) {
    Reason = "ve dveřích někdo stojí";
    return false;
  }
  return true;
}

bool TBattle::Interact(int32_t X, int32_t Y, int32_t Floor) {
  std::string Reason;
  if (!CanInteract(X, Y, Floor, Reason)) {
    Log("Interakce: " + Reason + ".");
    return false;
  }
  ActionMode = 0;
  TTacticalUnit* U = Selected;
  TCharacter& C = *U->Character;
  // Only a known trap is disarmed. An unknown one is left in place here and may go off further
  // down, when the chest or door is opened. This branch itself spends no ABP beyond the turn.
  if (TTrap* Trap = Objects->ArmedTrapAt(X, Y, Floor); Trap && Trap->IsKnownBy(U->Team)) {
    TurnTowardCell(X, Y);
    DisarmTrap(Trap);
    return true;
  }
  // The loot panel of the player's unit; a container that a trap blew apart is gone.
  const auto ShowLoot = [this, U](TMapObject* Container) {
    // The container is looked up by address and not read, because the pointer may be stale after a
    // trap has gone off.
    const bool Still = Objects && std::any_of(Objects->Objects.begin(), Objects->Objects.end(),
                                              [Container](const auto& O) { return O.get() == Container; });
    if (Still && U->IsAlive() && OnOpenContainer && !IsAITurn()) OnOpenContainer(Container);
  };
  if (TMapObject* Object = Objects->ObjectAt(X, Y, Floor); Object && Object->IsContainer()) {
    TurnTowardCell(X, Y);
    // A container that is already open skips the price, the noise and the trap, and goes straight
    // to its contents.
    if (!Object->Opened) {
      C.SpendAbp(1);
      U->SyncFromCharacter();
      MakeNoise(X, Y, Floor, 0.3f, U);
      // The chest is marked open and the log line written before the trap goes off, since the
      // explosion may remove the object and its caption could not be read afterwards.
      Object->Opened = true;
      ++Objects->ChangeCount;
      Log(Format("%s otevírá: %s.", U->DisplayName(), Object->Caption()));
      if (TTrap* Trap = Objects->ArmedTrapAt(X, Y, Floor); Trap && Trap->Place == tplContainer) TriggerTrap(Trap, U);
    }
    // Object may be gone by now; ShowLoot checks for that, and also that the unit survived, before
    // it opens the panel.
    ShowLoot(Object);
    NotifyChanged();
    return true;
  }
  if (TMapObject* Pile = Objects->PileAt(X, Y, Floor)) {
    ShowLoot(Pile);
    NotifyChanged();
    return true;
  }
  TurnTowardCell(X, Y);
  C.SpendAbp(1);
  U->SyncFromCharacter();
  MakeNoise(X, Y, Floor, 0.5f, U);
  // What remains is a door, whose state is flipped. Only opening can set off a door trap; closing
  // never does.
  if (Grid->KindAt(X, Y, Floor) == tkDoorClosed) {
    Grid->SetTerrain(X, Y, Floor, tkDoorOpen);
    Log(Format("%s otevírá dveře [%d,%d].", U->DisplayName(), X, Y));
    if (TTrap* Trap = Objects->ArmedTrapAt(X, Y, Floor); Trap && Trap->Place == tplDoor) TriggerTrap(Trap, U);
  } else {
    Grid->SetTerrain(X, Y, Floor, tkDoorClosed);
    Log(Format("%s zavírá dveře [%d,%d].", U->DisplayName(), X, Y));
  }
  // A door changes both what can be seen and where units can walk, so both are computed again.
  UpdateVision();
  UpdateReachable();
  NotifyChanged();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Search

bool TBattle::Search() {
  if (!CanSelectedAct(SearchAbp) || !Grid || !Objects) {
    if (Selected) Log(Format("Prohledání stojí %d ABP.", SearchAbp));
    return false;
  }
  if (RefuseIfRunning()) return false;
  TTacticalUnit* U = Selected;
  // The price is paid before anything is looked for, so a search that finds nothing costs the
  // same.
  U->Character->SpendAbp(SearchAbp);
  U->SyncFromCharacter();
  int32_t Found = 0;
  // By index: a notice roll changes no list.
  for (size_t I = 0; I < Objects->Traps.size(); ++I) {
    TTrap* T = Objects->Traps[I].get();
    // Traps already sprung, on another floor or known to the team are passed over, so Found counts
    // new discoveries only.
    if (!T->Armed || T->Level != U->Floor || T->IsKnownBy(U->Team)) continue;
    const int64_t D = ChebyshevCells(T->X, T->Y, U->X, U->Y);
    if (D > SearchRange) continue;
    // Traps on the unit's own or a neighbouring cell need no line of sight. From 2 cells on, the
    // line from the eyes to a point just above the floor must be free, so a wall hides a trap at
    // distance 3.
    if (D >= 2 &&
        !Grid->HasLineOfFire(U->X, U->Y, U->Floor, U->EyeHeight(), T->X, T->Y, T->Level, SearchRayHeight))
      continue;
    if (NoticeTrap(U, T, true)) ++Found;
  }
  if (Found > 0)
    Log(Format("%s prohledává okolí (−%d ABP): nalezené pasti %d.", U->DisplayName(), SearchAbp, Found));
  else
    Log(Format("%s prohledává okolí (do %d polí, −%d ABP): nic %s.", U->DisplayName(), SearchRange, SearchAbp,
               ByGender(U->Character.get(), "nenašel", "nenašla")));
  UpdateReachable();
  NotifyChanged();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Pick-up, drop and put

std::vector<TMapObject*> TBattle::NearbyContainers(const TTacticalUnit* Unit) const {
  std::vector<TMapObject*> List;
  if (!Unit || !Objects) return List;
  // The pile under the unit comes first. The loop meets it again among all objects, and the find
  // keeps it from being listed twice.
  if (TMapObject* Own = Objects->PileAt(Unit->X, Unit->Y, Unit->Floor)) List.push_back(Own);
  for (const auto& O : Objects->Objects) {
    if (O->Level != Unit->Floor || ChebyshevCells(O->X, O->Y, Unit->X, Unit->Y) > 1 || !IsOpenContainer(O.get()))
      continue;
    if (std::find(List.begin(), List.end(), O.get()) == List.end()) List.push_back(O.get());
  }
  return List;
}

// Moves a whole stack from a container within reach into the pack. The item must really lie in
// Source, which is checked by address before either is used further.
bool TBattle::PickUpItem(TMapObject* Source, TInventoryItem* Item) {
  if (!Selected || !Source || !Item || !Objects || !ListHoldsItem(Source->Items, Item)) return false;
  TTacticalUnit* U = Selected;
  const std::vector<TMapObject*> Near = NearbyContainers(U);
  // NearbyContainers lists only open containers, so this also refuses taking from a closed chest.
  if (std::find(Near.begin(), Near.end(), Source) == Near.end()) {
    Log("Sebrat: předmět je příliš daleko (musí ležet na tvém nebo sousedním poli).");
    return false;
  }
  if (!CanSelectedAct(PickUpAbp)) {
    Log(Format("Sebrat: potřeba %d ABP.", PickUpAbp));
    return false;
  }
  if (RefuseIfRunning()) return false;
  TCharacter& C = *U->Character;
  C.SpendAbp(PickUpAbp);
  // Name and count are copied now, because Taken may have been moved into the inventory by the
  // time the log line is written.
  const std::string Name = Item->Def ? ItemAccusative(*Item->Def) : std::string();
  const int32_t Count = Item->Count;
  std::unique_ptr<TInventoryItem> Taken = Objects->TakeItem(Source, Item);  // an emptied pile goes
  // Source may have been freed together with its last item, so neither pointer is used again.
  Source = nullptr;
  Item = nullptr;
  Taken->Slot = SlotPack;
  TInventoryItem* Stack = nullptr;
  // Ammunition and throwing weapons join a stack of the same definition in the pack: 20 there and
  // 10 taken make 30, and the taken object is destroyed on return. Other items, or a stack worn
  // outside the pack, get an entry of their own.
  if (Taken->Def && (Taken->Def->Kind == ikAmmo || Taken->Def->Kind == ikThrown))
    for (const auto& I : C.Inventory)
      if (I->Slot == SlotPack && I->Def == Taken->Def) {
        Stack = I.get();
        break;
      }
  if (Stack)
    Stack->Count = AddCosts(Stack->Count, Taken->Count);
  else
    C.Inventory.push_back(std::move(Taken));
  const std::string Text = Count >= 2 ? Format("%s (%d)", Name, Count) : Name;
  Log(Format("%s bere %s do batohu%s.", U->DisplayName(), Text, SpentAbpText(PickUpAbp, C.AbpPool)));
  AfterAction(U, nullptr);
  NotifyChanged();
  return true;
}

// With a Target the item goes into that container, without one onto the pile under the unit, which
// is created if needed.
bool TBattle::DropItem(TInventoryItem* Item, TMapObject* Target) {
  if (!Selected || !Selected->Character || !Item || !Objects || !ListHoldsItem(Selected->Character->Inventory, Item))
    return false;
  if (!CanSelectedAct(DropAbp)) {
    Log(Format("Upustit: potřeba %d ABP.", DropAbp));
    return false;
  }
  TTacticalUnit* U = Selected;
  if (Target && !(Target->IsContainer() && IsNextTo(U, Target->X, Target->Y, Target->Level) && IsOpenContainer(Target))) {
    Log("Vložit: bedna musí být otevřená a vedle tebe.");
    return false;
  }
  TCharacter& C = *U->Character;
  C.SpendAbp(DropAbp);
  // The item goes to the pack first, so that it is no longer in an equipment slot when it leaves
  // the inventory. It must still be in the list afterwards, as the search below counts on finding
  // it.
  C.MoveToPack(Item);
  const auto It = std::find_if(C.Inventory.begin(), C.Inventory.end(), [Item](const auto& P) { return P.get() == Item; });
  std::unique_ptr<TInventoryItem> Dropped = std::move(*It);
  C.Inventory.erase(It);
  // Both names are read before PutItem takes over ownership of the item.
  const std::string Name = Dropped->Def ? Dropped->Def->Name : std::string();
  const std::string Object = Dropped->Def ? ItemAccusative(*Dropped->Def) : std::string();
  TMapObject* Destination = Target ? Target : Objects->GetOrCreatePile(U->X, U->Y, U->Floor, std::string());
  Objects->PutItem(Destination, std::move(Dropped));
  if (Target)
    Log(Format("%s vkládá %s: %s%s.", U->DisplayName(), Object, Destination->Caption(), SpentAbpText(DropAbp)));
  else
    Log(Format("%s pokládá na zem: %s%s.", U->DisplayName(), Name, SpentAbpText(DropAbp)));
  AfterAction(U, nullptr);
  NotifyChanged();
  return true;
}

}  // namespace quillan
