// The battle view's HUD, minimap, inventory and loot panels and the design's buttons: making them
// when the view starts, laying them out, refreshing them after the player's actions, and the
// commands they send back.
#include <algorithm>
#include <cmath>

#include "base/TavrelFormat.h"
#include "base/TavrelStringUtils.h"
#include "game/rules/DorvekCombat.h"
#include "game/rules/DorvekData.h"
#include "game/rules/DorvekGrammar.h"
#include "game/ai/TavrelAIAgent.h"
#include "game/ai/TavrelAIDirector.h"
#include "game/battle/GameAIControl.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameCamera.h"
#include "game/battle/GameGrid.h"
#include "game/battle/GameObjects.h"
#include "game/battle/GameUnits.h"
#include "game/battle/GameVision.h"
#include "game/views/GameHud.h"
#include "game/views/GameInventory.h"
#include "game/views/GameLoot.h"
#include "game/views/GameMiniMap.h"
#include "game/views/GameViewMain.h"
#include "game/views/GameStartOptions.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUIContainer.h"

namespace quillan {

using namespace tavrel;

namespace {

// The parts of a panel command: a word and up to two numbers (-1 when missing or invalid).
struct TPanelCommandParts {
  std::string Word;
  int32_t A = -1, B = -1;
};

// Splits at the first two colons. "take:2:5" gives "take", 2 and 5; "takeall:1" gives "takeall", 1
// and -1; a command without a colon is all Word and leaves both numbers at -1.
TPanelCommandParts SplitPanelCommand(const std::string& Cmd) {
  TPanelCommandParts R;
  const size_t First = Cmd.find(':');
  R.Word = Cmd.substr(0, First);
  if (First == std::string::npos) return R;
  const size_t Second = Cmd.find(':', First + 1);
  auto Number = [](const std::string& Text) {
    int64_t V = 0;
    // Negative numbers and those too big for int32_t become -1 as well, so callers can reject
    // every bad value with one test for less than zero.
    return TryStrToInt64(Text, V) && V >= 0 && V <= INT32_MAX ? static_cast<int32_t>(V) : -1;
  };
  // For "take:2:5" the colons are at 4 and 6, which makes the length 6 - 4 - 1 = 1 and the text
  // "2". Without a second colon the rest of the command is taken.
  R.A = Number(Cmd.substr(First + 1, Second == std::string::npos ? std::string::npos : Second - First - 1));
  if (Second != std::string::npos) R.B = Number(Cmd.substr(Second + 1));
  return R;
}

// The team a faction id stands for.
int32_t TeamOfFaction(const std::string& Faction) {
  if (Faction == "modri") return 1;
  if (Faction == "cerveni") return 2;
  if (Faction == "zver") return 3;
  if (Faction == "straz") return 4;
  int64_t V = 0;
  // Other ids carry the team number in the two characters from index 3, so an id ending in "07"
  // there gives 7. The length test guarantees both characters exist. Anything else counts as team
  // 5.
  if (Faction.size() >= 5 && TryStrToInt64(Faction.substr(3, 2), V) && V >= 0 && V <= INT32_MAX)
    return static_cast<int32_t>(V);
  return 5;
}

// Keeps the order in which names first appeared. The lists are short, so a linear search will do.
void AddNameOnce(std::vector<std::string>& List, const std::string& Name) {
  if (std::find(List.begin(), List.end(), Name) == List.end()) List.push_back(Name);
}

std::string JoinNames(const std::vector<std::string>& List) {
  std::string R;
  for (const std::string& S : List) R += (R.empty() ? "" : ", ") + S;
  return R;
}

}  // namespace

// -----------------------------------------------------------------------------------------------
// Making and laying out

void TViewMain::MakePanels() {
  // The interface components get this owner, so they go when the view stops.
  TComponent* Owner = GetFreeAtStop();
  // The spell button joins the design's action buttons.
  if (TTavrelButton* Interact = DesignButton(dcButtonInteract)) {
    // Font size and parent are taken from the interaction button. In a design without that button
    // no spell button is made and FSpellButton stays null, which the code using it has to allow
    // for.
    FSpellButton = new TTavrelButton(Owner);
    FSpellButton->SetCaption("Kouzlo  [6]");
    FSpellButton->SetFontSize(Interact->FontSize());
    FSpellButton->OnClick = TNotifyEvent(this, &TViewMain::DesignButtonClick);
    if (TTavrelUserInterface* Parent = Interact->Parent()) Parent->InsertFront(FSpellButton);
  }
  FHud = std::make_unique<THud>(Owner, this);
  FHud->OnCommand = THudCommandEvent(this, &TViewMain::RunCommand);
  // A value no counted revision reaches, because the new HUD has not shown any of the log yet.
  FLogShownRevision = UINT64_MAX;
  FMiniMap = std::make_unique<TMiniMap>(Owner, this);
  FMiniMap->OnCellClick = TMiniMapCellEvent(this, &TViewMain::MiniMapCellClick);
  // Needs both the HUD and the minimap, as the minimap's offset comes from the HUD. The inventory
  // and loot panels take no part in this layout and can be made afterwards.
  LayOutHud();
  FInventoryPanel = std::make_unique<TInventoryPanel>(Owner, this);
  FInventoryPanel->OnCommand = TInventoryCommandEvent(this, &TViewMain::InventoryPanelCommand);
  FLootPanel = std::make_unique<TLootPanel>(Owner, this);
  FLootPanel->OnCommand = TLootCommandEvent(this, &TViewMain::LootPanelCommand);
  // The start options decide only whether the panels begin open. They appear with the next refresh
  // that finds a suitable unit selected.
  FInventoryOpen = OptionPresent("--inventory");
  FLootOpen = OptionPresent("--loot");
}

void TViewMain::FreePanels() {
  FHud.reset();
  FMiniMap.reset();
  FInventoryPanel.reset();
  FLootPanel.reset();
  // Only forgotten here, not deleted, since the button belongs to the owner it was created with.
  FSpellButton = nullptr;
  // Values no real camera position or floor has, so the first SyncMinimap after a new start is
  // sure to redraw.
  FMinimapX = FMinimapZ = INT32_MIN;
  FMinimapFloor = -1;
}

// May be called before the panels exist, for instance by an early Resize, and then does nothing.
void TViewMain::LayOutHud() {
  const TTavrelContainer* C = GetContainer();
  if (!FHud || !C) return;
  FHud->Resize(C->UnscaledWidth(), C->UnscaledHeight());
  // Read after the HUD was resized, so that the offset fits the new size.
  if (FMiniMap) FMiniMap->SetBottomOffset(FHud->SideReserve());
}

void TViewMain::Resize() {
  TTavrelView::Resize();
  LayOutHud();
}

void TViewMain::WireDesignButtons() {
  // Counts on the buttons filling the enumeration from dcButtonEndTurn up to dcCount. A component
  // without a button in the design gives null and is skipped.
  for (int32_t I = dcButtonEndTurn; I < dcCount; ++I)
    if (TTavrelButton* B = DesignButton(static_cast<TDesignComponent>(I)))
      B->OnClick = TNotifyEvent(this, &TViewMain::DesignButtonClick);
}

// One handler serves all the buttons and recognises the sender by comparing pointers. The spell
// button is made in code and has no place among the design's components, so it is tested first.
void TViewMain::DesignButtonClick(TObject* Sender) {
  if (!FBattle) return;
  TBattle& B = *FBattle;
  // The second condition keeps a null sender from matching a spell button that was never made.
  if (Sender == FSpellButton && FSpellButton) {
    ToggleActionMode(6);
    return;
  }
  // Stays -1 for an unknown sender, which the switch then ignores in its default case.
  int32_t Which = -1;
  for (int32_t I = dcButtonEndTurn; I < dcCount; ++I)
    if (FDesignComponents[I] == Sender) Which = I;
  switch (Which) {
    case dcButtonEndTurn:
      if (!B.IsAITurn()) {
        B.EndUnitTurn();
        // Asks the AI at once, in case the turn just ended passed to a team it plays.
        if (FAIController) FAIController->StartTurn();
      }
      break;
    case dcButtonNextUnit: NextUnit(); break;
    case dcButtonResetCamera: ResetCamera(); break;
    case dcButtonKneel:
      if (B.Selected) B.SetStance(B.Selected->Stance == 1 ? 0 : 1);
      break;
    case dcButtonProne:
      if (B.Selected) B.SetStance(B.Selected->Stance == 2 ? 0 : 2);
      break;
    case dcButtonFov: RunCommand("fov"); break;
    case dcButtonFog: B.SetFogOfWar(!B.FogOfWar); break;
    case dcButtonLevelUp: ShowFloor(FShownFloor + 1); break;
    case dcButtonLevelDown: ShowFloor(FShownFloor - 1); break;
    case dcButtonCover: B.ToggleCover(); break;
    case dcButtonShoot: ToggleActionMode(1); break;
    case dcButtonMelee: ToggleActionMode(2); break;
    case dcButtonThrow: ToggleActionMode(3); break;
    case dcButtonItem: ToggleActionMode(4); break;
    case dcButtonInteract: ToggleActionMode(5); break;
    case dcButtonMenu: GoToMenu(); break;
    default: break;
  }
}

// -----------------------------------------------------------------------------------------------
// The player's actions

void TViewMain::ToggleActionMode(int32_t Mode) {
  if (!FBattle) return;
  // Choosing the active mode again turns it off; 0 means no mode.
  FBattle->SetActionMode(FBattle->ActionMode == Mode ? 0 : Mode);
}

// Selects the next unit and moves the camera to it. In the player's turn the battle's own order
// decides. If that yields nothing, or the AI is on turn, the list of units is searched instead:
// for the current team in the first case and for team 1 in the second.
void TViewMain::NextUnit() {
  if (!FBattle) return;
  TBattle& B = *FBattle;
  const bool AITurn = B.IsAITurn();
  if (AITurn || !B.SelectNextInOrder()) {
    const int32_t Team = AITurn ? 1 : B.CurrentTeam;
    const auto N = B.Units.size();
    size_t From = 0;
    // The search starts just behind the selected unit, or at 0 when none is selected.
    for (size_t I = 0; I < N; ++I)
      if (B.Units[I].get() == B.Selected) From = I + 1;
    // Goes round the whole list once. With five units and index 3 selected it looks at 4, 0, 1, 2
    // and 3, so the selected unit is chosen again only when no other fits. An empty list never
    // reaches the modulo, and without a living unit the selection stays as it was.
    for (size_t K = 0; K < N; ++K) {
      TTacticalUnit* U = B.Units[(From + K) % N].get();
      if (U->Team == Team && U->IsAlive()) {
        B.SelectUnit(U);
        break;
      }
    }
  }
  if (TTacticalUnit* S = B.Selected) FocusOnUnit(*S);
  RefreshAfterAction();
}

// A click on a unit's chip in the HUD. The camera goes to any living unit the player can see, but
// the selection changes only for the player's own team and outside the AI's turn.
void TViewMain::ChipClicked(const std::string& UnitName) {
  if (!FBattle) return;
  TBattle& B = *FBattle;
  TTacticalUnit* U = B.UnitByName(UnitName);
  // Centring on an unseen unit would reveal its position, so such a click is ignored.
  if (!U || !U->IsAlive() || !B.IsUnitVisible(U)) return;
  if (U->Team == B.ViewTeam && !B.IsAITurn()) B.SelectUnit(U);
  FocusOnUnit(*U);
  RefreshAfterAction();
}

void TViewMain::FocusOnUnit(const TTacticalUnit& Unit) {
  if (FCamera) FCamera->FocusOn(GridToWorld(Unit.X, Unit.Y, Unit.Floor));
  if (Unit.Floor != FShownFloor) ShowFloor(Unit.Floor);
}

void TViewMain::ResetCamera() {
  if (!FCamera) return;
  FCamera->Snap();
  // Target is read after Snap, and its X and Z are kept. Only the height is set anew, at 2 units
  // per floor, so floor 3 gives 6.
  FCamera->FocusOn({FCamera->Target.X, 2.0f * static_cast<float>(FShownFloor), FCamera->Target.Z});
}

// Unlike FocusOnUnit it leaves the shown floor alone, even if the unit stands on another one.
void TViewMain::FocusSelected() {
  if (FCamera && FBattle && FBattle->Selected) {
    const TTacticalUnit* S = FBattle->Selected;
    FCamera->FocusOn(GridToWorld(S->X, S->Y, S->Floor));
  }
}

void TViewMain::ToggleInventory() {
  FInventoryOpen = !FInventoryOpen;
  RefreshInventoryPanel();
}

void TViewMain::MiniMapCellClick(int32_t X, int32_t Y) {
  // The minimap knows only X and Y, so the floor being shown supplies the height.
  if (FCamera) FCamera->FocusOn(GridToWorld(X, Y, FShownFloor));
}

// -----------------------------------------------------------------------------------------------
// Refreshing

void TViewMain::RefreshAfterAction() {
  // A refresh that was still waiting is covered by this one, so it is cancelled and the delay
  // starts again.
  FRefreshPending = false;
  FRefreshDelay = 0.4f;
  UpdateActionCaptions();
  UpdateOverlays();
  UpdateCurrentMarker();
  UpdateHudTexts();
  RefreshInventoryPanel();
  RefreshLootPanel();
}

// Called without Force, it redraws only when the camera's target reaches another whole cell or the
// floor changes. A move of X from 4.2 to 4.4 still rounds to 4 and costs nothing, while 4.6 rounds
// to 5 and redraws. Force is for changes that leave the camera where it is.
void TViewMain::SyncMinimap(bool Force) {
  if (!FMiniMap || !FBattleRef || !FCamera) return;
  const auto X = static_cast<int32_t>(std::lround(FCamera->Target.X));
  const auto Z = static_cast<int32_t>(std::lround(FCamera->Target.Z));
  if (!Force && X == FMinimapX && Z == FMinimapZ && FShownFloor == FMinimapFloor) return;
  FMinimapX = X;
  FMinimapZ = Z;
  FMinimapFloor = FShownFloor;
  FMiniMap->Redraw(*FBattleRef, FShownFloor, X, Z);
}

void TViewMain::RefreshInventoryPanel() {
  if (!FInventoryPanel) return;
  const TTacticalUnit* U = FBattleRef ? FBattleRef->Selected : nullptr;
  // FInventoryOpen holds the player's wish, Shown whether it can be met. Without a selected
  // character the panel hides but the flag stays, so the panel returns with the next suitable
  // selection.
  const bool Shown = FInventoryOpen && U && U->Character;
  FInventoryPanel->SetShown(Shown);
  if (Shown) FInventoryPanel->Rebuild(*FBattleRef, U);
}

void TViewMain::InventoryPanelCommand(const std::string& Cmd) {
  if (!FBattle) return;
  TBattle& B = *FBattle;
  if (Cmd == "close") {
    ToggleInventory();
    return;
  }
  // Handled before the splitting, because what follows the colon is text and not an index. At most
  // 64 characters of it are passed on.
  if (Cmd.rfind("reload:", 0) == 0) {
    if (!B.IsAITurn()) B.ReloadWith(Cmd.substr(7, 64));
  } else {
    TTacticalUnit* U = B.Selected;
    if (!U || !U->Character || B.IsAITurn()) return;
    const TPanelCommandParts P = SplitPanelCommand(Cmd);
    auto& Items = U->Character->Inventory;
    // The index comes from the panel, so it is checked against the inventory as it is now. A
    // missing or invalid number is -1 and is rejected here too.
    if (P.A < 0 || static_cast<size_t>(P.A) >= Items.size()) return;
    TInventoryItem* Item = Items[static_cast<size_t>(P.A)].get();
    // Slot 8 is the belt and 0 the pack. "move" forces its number into 0 .. 8: "move:3:12" ends in
    // slot 8, and "move:3" without a slot gives -1 and so the pack.
    if (P.Word == "equip") B.EquipItem(Item, DefaultSlotForItem(Item));
    else if (P.Word == "belt") B.EquipItem(Item, 8);
    else if (P.Word == "pack") B.EquipItem(Item, 0);
    else if (P.Word == "drop") B.DropItem(Item, nullptr);
    else if (P.Word == "move") B.EquipItem(Item, std::clamp(P.B, 0, 8));
  }
  UpdateHudTexts();
  RefreshInventoryPanel();
}

// The container that was opened is not needed, as the loot commands work with all containers near
// the selected unit.
void TViewMain::OnOpenContainer(TMapObject*) { OpenLootPanel(); }

void TViewMain::OpenLootPanel() {
  FLootOpen = true;
  FInventoryOpen = false;
  RefreshInventoryPanel();
  RefreshLootPanel();
}

void TViewMain::RefreshLootPanel() {
  if (!FLootPanel) return;
  const TBattle* B = FBattleRef;
  const TTacticalUnit* U = B ? B->Selected : nullptr;
  // Stricter than the inventory: the unit must be alive and of the viewed team, and the AI must
  // not be on turn. B is safe to dereference because U can be non-null only when B is.
  const bool Shown = FLootOpen && U && U->IsAlive() && U->Character && U->Team == B->ViewTeam && !B->IsAITurn();
  FLootPanel->SetShown(Shown);
  if (Shown) FLootPanel->Rebuild(B, U);
}

// Carries out what the loot panel sends. The numbers mean different things: "take" has container
// then item, "put" has item then container, "takeall" only a container and "drop" only an item. A
// number out of range makes the command do nothing but refresh.
void TViewMain::LootPanelCommand(const std::string& Cmd) {
  if (!FBattle) return;
  TBattle& B = *FBattle;
  if (Cmd == "close") {
    FLootOpen = false;
    RefreshLootPanel();
    return;
  }
  TTacticalUnit* U = B.Selected;
  if (!U || B.IsAITurn()) return;
  const TPanelCommandParts P = SplitPanelCommand(Cmd);
  // The list is fetched anew for each command, so container numbers refer to what is near the unit
  // at this moment.
  const std::vector<TMapObject*> Containers = B.NearbyContainers(U);
  auto ValidContainer = [&](int32_t I) { return I >= 0 && static_cast<size_t>(I) < Containers.size(); };
  // Gives null for a unit without a character as well as for a bad index, so the callers below
  // need one test only.
  auto CharacterItem = [&](int32_t I) -> TInventoryItem* {
    if (!U->Character || I < 0 || static_cast<size_t>(I) >= U->Character->Inventory.size()) return nullptr;
    return U->Character->Inventory[static_cast<size_t>(I)].get();
  };
  if (P.Word == "take") {
    if (ValidContainer(P.A)) {
      TMapObject* C = Containers[static_cast<size_t>(P.A)];
      if (P.B >= 0 && static_cast<size_t>(P.B) < C->Items.size())
        B.PickUpItem(C, C->Items[static_cast<size_t>(P.B)].get());
    }
  } else if (P.Word == "takeall") {
    if (ValidContainer(P.A) && U->Character) {
      TMapObject* C = Containers[static_cast<size_t>(P.A)];
      // Takes items from the back while the character can still spend 2 ABP. The break matters: a
      // refused item stays in the container, and without it the loop would try the same one
      // forever.
      while (!C->Items.empty() && U->Character->CanSpendAbp(2))
        if (!B.PickUpItem(C, C->Items.back().get())) break;
    }
  } else if (P.Word == "drop") {
    if (TInventoryItem* Item = CharacterItem(P.A)) B.DropItem(Item, nullptr);
  } else if (P.Word == "put") {
    if (TInventoryItem* Item = CharacterItem(P.A); Item && ValidContainer(P.B))
      B.DropItem(Item, Containers[static_cast<size_t>(P.B)]);
  }
  UpdateHudTexts();
  RefreshLootPanel();
}

// -----------------------------------------------------------------------------------------------
// Texts

void TViewMain::UpdateActionCaptions() {
  // Without a battle, unit or character the pointers end up null, and the default texts below are
  // shown unchanged.
  TBattle* B = FBattleRef;
  TTacticalUnit* U = B ? B->Selected : nullptr;
  const TCharacter* C = U ? U->Character.get() : nullptr;
  const int32_t Mode = B ? B->ActionMode : 0;
  auto Set = [Mode](TTavrelButton* Button, int32_t ButtonMode, const std::string& Text) {
    // The active mode's button gets "> " in front. The cover button passes 0 because it is no
    // mode; without the test for 0 it would be marked whenever no mode is active.
    if (Button) Button->SetCaption(ButtonMode != 0 && ButtonMode == Mode ? "> " + Text : Text);
  };
  auto NameOf = [](const TInventoryItem* Item) { return Item && Item->Def ? Item->Def->Name : std::string(); };
  // These texts hold for a unit that lacks the thing in question. The block below replaces only
  // those for which it finds something better.
  std::string Shoot = "Střelba  [1]", Melee = "Boj zblízka  [2]", Throw = "Hod  [3]  (nic vrhacího)",
              Item = "Předmět  [4]  (H vybere z opasku)", Spell = "Kouzlo  [6]  (žádné)",
              Cover = Format("Krýt se  [B]  %d ABP", 1);
  if (B && U && C) {
    // Zero means the unit has nothing to shoot with. Any other value is the attack mode, which
    // also picks the weapon to name.
    if (const int32_t Shot = B->ShootModeFor(U)) {
      Shoot = Format("Střelba  [1]  %s  %d ABP", NameOf(WeaponForMode(*C, static_cast<TAttackMode>(Shot))),
                     B->ActionAbpCost(1));
      if (Shot == amBurst) Shoot += " (dávka)";
    } else {
      Shoot = "Střelba  [1]  (bez střelné zbraně)";
    }
    Melee = Format("Boj zblízka  [2]  %s  %d ABP", NameOf(WeaponForMode(*C, amMelee)), B->ActionAbpCost(2));
    if (const TInventoryItem* T = B->ItemToThrow()) Throw = Format("Hod  [3]  %s  %d ABP", NameOf(T), B->ActionAbpCost(3));
    if (const TInventoryItem* Use = B->ItemToUse()) {
      const int32_t Cost = B->ActionAbpCost(4);
      // A cost below 1 is no real price, so the default text stays.
      if (Cost >= 1) Item = Format("Předmět  [4]  %s  %d ABP", NameOf(Use), Cost);
    }
    if (const TSpellDef* S = B->SelectedSpell())
      Spell = Format("Kouzlo  [6]  %s  %d PBU, %d ABP", S->Name, SpellPbuCost(*C, *S), SpellAbpCost(*C, *S));
    if (U->InCover) Cover = "Opustit krytí  [B]";
  }
  Set(DesignButton(dcButtonShoot), 1, Shoot);
  Set(DesignButton(dcButtonMelee), 2, Melee);
  Set(DesignButton(dcButtonThrow), 3, Throw);
  Set(DesignButton(dcButtonItem), 4, Item);
  Set(DesignButton(dcButtonInteract), 5, Format("Interakce  [5]  %d ABP", 1));
  // FSpellButton may be null here; Set then does nothing.
  Set(FSpellButton, 6, Spell);
  Set(DesignButton(dcButtonCover), 0, Cover);
}

std::string ArmourSummaryText(const TCharacter& Character) {
  const TInventoryItem* Armour = Character.BodyArmor();
  if (!Armour || !Armour->Def) return "žádná";
  // The body armour covers the hit locations CoverFrom .. CoverTo.
  const TItemDef& Def = *Armour->Def;
  // A range that runs backwards means the armour covers no location. The values are then read at
  // location 7 and the covered parts are left out of the text.
  const bool Covers = Def.CoverFrom <= Def.CoverTo;
  const int32_t At = Covers ? Def.CoverFrom : 7;
  // The three numbers are those at the first covered location, not a sum or an average over the
  // range.
  std::string Text = Format("%s  B %d / S %d / D %d", Def.Name, Character.ArmorValue(At, "B"),
                            Character.ArmorValue(At, "S"), Character.ArmorValue(At, "D"));
  if (Covers && DorvekDB())
    Text += ", kryje " + DorvekDB()->LocationName(DorvekDB()->HitLocationName(Def.CoverFrom)) + "–" +
            DorvekDB()->LocationName(DorvekDB()->HitLocationName(Def.CoverTo));
  // For the other pieces only their presence is noted, without their values.
  if (Character.ItemInSlot(SlotHelmet)) Text += " + helma";
  if (Character.ItemInSlot(SlotArms)) Text += " + ruce";
  if (Character.ItemInSlot(SlotLegs)) Text += " + nohy";
  return Text;
}

std::string TViewMain::ArmourSummary(const TCharacter& Character) const { return ArmourSummaryText(Character); }

// Says how well hidden the unit is, in order of urgency: a hostile squad that sees it, one that
// remembers it, a unit of another team that could spot it now, or nobody. Only the first case that
// applies sets the text. Alert is always written, and is true for all but the last.
std::string StealthStatusText(const TBattle& B, const TAIController* AI, const TTacticalUnit& Unit, bool& Alert) {
  Alert = false;
  std::vector<std::string> Detecting, Suspecting, Seers;
  // What the enemy's agents remember of the unit.
  if (AI && AI->Director) {
    TTavrelTransform* Actor = Unit.Root();
    for (TAIAgent* Agent : AI->Director->Agents()) {
      // Agents without a squad are passed over because the memory belongs to the squad. Agents of
      // one squad find the same entry, hence AddNameOnce below.
      if (!Actor || !Agent || !Agent->Squad() || !Agent->IsHostileTo(Actor)) continue;
      // An entry no longer visible counts for three rounds. In round 10 one from round 7 still
      // makes its team suspicious, and one from round 6 is ignored.
      const TAIMemoryEntry* M = Agent->Squad()->FindMemory(Actor);
      if (!M) continue;
      const std::string Team = TBattle::TeamName(TeamOfFaction(Agent->MyFaction()));
      if (M->Visible)
        AddNameOnce(Detecting, Team);
      else if (AI->Director->Round - M->Round <= 3)
        AddNameOnce(Suspecting, Team);
    }
  }
  // Who of the other teams sees it now.
  if (B.Vision)
    for (const auto& Other : B.Units)
      if (Other.get() != &Unit && Other->Team != Unit.Team && Other->IsAlive() && B.Vision->CanSpot(*Other, Unit))
        Seers.push_back(Other->DisplayName());
  // In the unit's gender ("ODHALENA", "nepozorována").
  const TCharacter* C = Unit.Character.get();
  std::string Text;
  if (!Detecting.empty()) {
    // Spotters are added in brackets if there are any. Squad memory and present sight are separate
    // sources, so a team can be listed here with nobody seeing the unit now.
    Text = std::string(ByGender(C, "ODHALEN: ", "ODHALENA: ")) + JoinNames(Detecting);
    if (!Seers.empty()) Text += " (vidí tě " + JoinNames(Seers) + ")";
  } else if (!Suspecting.empty()) {
    Text = "nepřítel tuší (" + JoinNames(Suspecting) + ")";
  } else if (!Seers.empty()) {
    Text = "v dohledu: " + JoinNames(Seers);
  } else {
    // Leaves before Alert is set, so an unnoticed unit raises no warning.
    return std::string(ByGender(C, "nepozorován", "nepozorována"));
  }
  Alert = true;
  return Text;
}

// Besides returning the text it stores the warning in FStealthAlert, which is cleared first so
// that no old warning survives when there is no battle.
std::string TViewMain::StealthStatus(const TTacticalUnit& Unit) {
  FStealthAlert = false;
  return FBattleRef ? StealthStatusText(*FBattleRef, FAIRef, Unit, FStealthAlert) : "nepozorován";
}

}  // namespace quillan
