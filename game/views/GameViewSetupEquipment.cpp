// The team set-up view: the equipment doll, the catalogue with its tabs and cards, taking,
// moving and putting back items, the two-handed grip, and dragging and double clicks.
#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "base/TavrelFormat.h"
#include "base/TavrelTimeUtils.h"
#include "files/TavrelUriUtils.h"
#include "game/rules/DorvekGrammar.h"
#include "game/views/GameStartOptions.h"
#include "game/views/GameViewSetup.h"
#include "math/TavrelBorder.h"
#include "ui/TavrelKeysMouse.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUIGroups.h"
#include "ui/TavrelUIImageControl.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIScrollView.h"
#include "ui/TavrelUIShapes.h"

namespace quillan {

using namespace tavrel;

namespace {

// Decides between picture and text on the doll and whether a card gets an icon. A failed lookup
// counts as a missing file, so it cannot stop a refresh.
bool EquipFileExists(const std::string& Url) {
  if (Url.empty()) return false;
  try {
    return UriExists(Url) == uxFile;
  } catch (const std::exception&) {
    return false;
  }
}

// The tabs of the catalogue in their order, with the kind whose items each lists.
struct TEquipTab {
  // ikArmor here stands for armour addons too, because items are compared after EquipTabKind.
  TItemKind Kind;
  const char* Caption;
};
// The order here is the order on the screen. Tabs with no item in the era are left out, so
// FSelectedTab and the button tags index FTabKinds, not this table.
constexpr std::array<TEquipTab, 9> EquipTabs = {{{ikMelee, "Nablízko"},
                                                 {ikRanged, "Luky a kuše"},
                                                 {ikFirearm, "Palné"},
                                                 {ikThrown, "Vrhací"},
                                                 {ikAmmo, "Střelivo"},
                                                 {ikArmor, "Zbroje"},
                                                 {ikShield, "Štíty"},
                                                 {ikPotion, "Lektvary"},
                                                 {ikTool, "Pomůcky"}}};

// Armour addons are listed under armour.
TItemKind EquipTabKind(TItemKind Kind) { return Kind == ikArmorAddon ? ikArmor : Kind; }

// Eras holds one bit per era: era 2 tests the mask 4, so an item with the value 6 (eras 1 and 2)
// passes and one with 3 does not. The clamp keeps the shift within the known eras.
bool EquipInEra(const TItemDef& Def) {
  return (Def.Eras & (TEraSet{1} << std::clamp(StartOptions().Era, 0, EraCount - 1))) != 0;
}

// The result is -1 for an unknown place, which AutoPlace takes as "leave it in the pack". The ids
// must match those in SlotAccepts.
int32_t EquipAddonSlot(const TItemDef& Def) {
  if (Def.Slot == "helma") return SlotHelmet;
  if (Def.Slot == "ruce") return SlotArms;
  if (Def.Slot == "nohy") return SlotLegs;
  return -1;
}

// The midpoint of two colours.
TTavrelColor EquipMid(const TTavrelColor& A, const TTavrelColor& B) {
  TTavrelColor R;
  for (int I = 0; I < 4; ++I) R[I] = (A[I] + B[I]) / 2;
  return R;
}

// Colours of the doll's places during a drag: this one for a place that accepts the item, the next
// two for the place under the pointer. RefreshDoll brings the border colour back.
const TTavrelColor EquipAcceptColour{0.3f, 0.78f, 0.42f, 1};
const TTavrelColor EquipHoverAccept{0.6f, 1, 0.7f, 1};
const TTavrelColor EquipHoverRefuse{0.9f, 0.4f, 0.35f, 1};

// The ending that makes a participle agree with the item's grammatical gender: "Meč vzat",
// "Pistole vzata", "Kopí vzato", "Šípy vzaty".
std::string ItemGenderEnding(const TItemDef& Def) { return std::string(ByItemGender(Def, "", "a", "o", "y")); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rules of the set-up

bool TViewSetup::SlotAccepts(const TItemDef* Definition, const TSlotBox& Box) const {
  // The drag code uses this answer only to colour the places; the drop itself is decided by the
  // member's CanEquip. A rule changed in one of them has to be changed in the other, or the
  // colours will mislead.
  const TCharacter* M = SelectedMember();
  if (!M || !Definition) return false;
  const TItemKind K = Definition->Kind;
  switch (Box.Slot) {
    // The pack takes everything, and it is the one place that accepts ammunition.
    case SlotPack: return true;
    case SlotMainHand: return K == ikMelee || K == ikRanged || K == ikThrown || K == ikFirearm;
    case SlotOffHand: {
      const TInventoryItem* Main = M->ItemInSlot(SlotMainHand);
      // A two-handed weapon in the main hand closes the off hand to all items, shields included.
      if (Main && Main->Def && Main->Def->TwoHanded) return false;
      return K == ikShield || ((K == ikMelee || K == ikThrown) && !Definition->TwoHanded);
    }
    case SlotArmor: return K == ikArmor;
    case SlotHelmet: return K == ikArmorAddon && Definition->Slot == "helma";
    case SlotArms: return K == ikArmorAddon && Definition->Slot == "ruce";
    case SlotLegs: return K == ikArmorAddon && Definition->Slot == "nohy";
    case SlotRanged: return K == ikRanged || K == ikFirearm;
    case SlotBelt: return K == ikMelee || K == ikThrown || K == ikPotion || K == ikTool;
    default: return false;
  }
}

// Strength is tested before load, so an item that fails both reports the strength. Without a
// member or a definition the answer is false and Reason stays as it was.
bool TViewSetup::CanTake(const TItemDef* Definition, std::string& Reason) const {
  const TCharacter* M = SelectedMember();
  if (!M || !Definition) return false;
  const int32_t Sila = M->EffectiveAttribute(AttrSila);
  if (Sila < Definition->MinStrength) {
    Reason = Format("vyžaduje Sílu %d, %s má %d", Definition->MinStrength, M->Name, Sila);
    return false;
  }
  // Ammunition is weighed as the batch of 20 that TakeItem adds; the two numbers have to change
  // together.
  const double Added = Definition->WeightOf(Definition->Kind == ikAmmo ? 20 : 1);
  // The small tolerance lets a load that exactly meets the limit pass despite rounding: 38.5 kg
  // carried plus 1.5 kg against a limit of 40 kg is accepted. Only the heavy limit refuses; going
  // over the light one is allowed.
  if (double(M->CarriedWeight()) + Added > double(M->HeavyLoadLimit()) + 0.001) {
    Reason = Format("překročil by maximální nosnost %.0f kg", double(M->HeavyLoadLimit()));
    return false;
  }
  return true;
}

// Finds a place for an item that is already in the inventory. On success nothing here writes the
// slot, that is left to CanEquip; on failure the item is put in the pack, so taking it still
// succeeds.
void TViewSetup::AutoPlace(TCharacter& Member, TInventoryItem* Item, std::string& Reason) {
  if (!Item || !Item->Def) return;
  const TItemDef& D = *Item->Def;
  bool Placed = false;
  // Looks at the slot before asking CanEquip, so automatic placing does not push out something
  // already worn.
  const auto IntoEmpty = [&](int32_t Slot) {
    if (Member.ItemInSlot(Slot)) {
      Reason = "obsazeno";
      return false;
    }
    return Member.CanEquip(Item, Slot, Reason);
  };
  switch (D.Kind) {
    case ikMelee:
      // The first weapon goes to the main hand. With that hand full, a one-handed weapon tries the
      // free off hand and then the belt, a two-handed one only the belt. If the main hand is free
      // but CanEquip refuses it, no other place is tried.
      if (!Member.ItemInSlot(SlotMainHand)) {
        Placed = Member.CanEquip(Item, SlotMainHand, Reason);
      } else {
        if (!Member.ItemInSlot(SlotOffHand) && !D.TwoHanded) Placed = Member.CanEquip(Item, SlotOffHand, Reason);
        if (!Placed) Placed = Member.CanEquip(Item, SlotBelt, Reason);
      }
      break;
    case ikThrown:
    case ikPotion:
    case ikTool: Placed = Member.CanEquip(Item, SlotBelt, Reason); break;
    case ikRanged:
    case ikFirearm: Placed = IntoEmpty(SlotRanged); break;
    case ikArmor: Placed = IntoEmpty(SlotArmor); break;
    case ikArmorAddon: {
      const int32_t Slot = EquipAddonSlot(D);
      // An addon with an unknown place is treated like one whose slot is full and goes to the
      // pack.
      if (Slot < 0) {
        Reason = "obsazeno";
      } else {
        Placed = IntoEmpty(Slot);
      }
      break;
    }
    case ikShield: Placed = IntoEmpty(SlotOffHand); break;
    // Counts as placed so that the slot AddItem gave the stack is kept.
    case ikAmmo: Placed = true; break;
  }
  // A refusal is not reported: the item stays in the pack.
  if (!Placed) Item->Slot = SlotPack;
}

// Adds the item first and places it afterwards, because CanEquip works on an item of the
// inventory; a refused place therefore has to undo the addition. Without a Box the place is chosen
// by AutoPlace. Returns whether the member has the item in the end.
bool TViewSetup::TakeItem(const TItemDef* Definition, TSlotBox* Box) {
  TCharacter* M = SelectedMember();
  if (!M || !Definition) return false;
  std::string Reason;
  if (!CanTake(Definition, Reason)) {
    SetStatus(Definition->Name + ": " + Reason + ".");
    return false;
  }
  const int32_t Count = Definition->Kind == ikAmmo ? 20 : 1;
  TInventoryItem* Item = M->AddItem(Definition, Count);
  if (!Item) return false;
  bool Ok = true;
  // Only a named place other than the pack can refuse. AutoPlace falls back to the pack, so Ok
  // stays true after it.
  if (!Box) {
    AutoPlace(*M, Item, Reason);
  } else if (Box->Slot == SlotPack) {
    Item->Slot = SlotPack;
  } else {
    Ok = M->CanEquip(Item, Box->Slot, Reason);
  }
  if (Ok) {
    // A firearm that comes without rounds is handed over loaded with its first magazine size:
    // sizes 8 and 20 give 8 rounds. Rounds already in it are kept.
    if (Definition->Kind == ikFirearm && !Definition->Magazines.empty() && Item->Rounds <= 0) {
      Item->LoadedAmmo = Definition->AmmoGroup;
      Item->Rounds = Definition->Magazines.front();
    }
    static const char* const Bands[3] = {".", ". Nad optimální nosností: postava se počítá jako unavená (−4).",
                                         ". Nad maximální nosností!"};
    // The load level is read after the addition, so the warning describes the load with the new
    // item. The clamp keeps it inside the three texts.
    SetStatus(Definition->Name + " vzat" + ItemGenderEnding(*Definition) + Bands[std::clamp(M->LoadLevel(), 0, 2)]);
    RefreshDoll();
    return true;
  }
  // Undo the addition: a joined stack loses what was added, anything else goes.
  if ((Definition->Kind == ikThrown || Definition->Kind == ikAmmo) && Item->Count > Count) {
    // With 30 arrows carried, the joined stack holds 50 and goes back to 30. A fresh stack holds
    // exactly 20, which is not more than Count, so it takes the other branch and is removed whole.
    Item->Count -= Count;
  } else {
    // The selection does not own the item, so it has to let go before the inventory removes it.
    if (FSelectedItem == Item) FSelectedItem = nullptr;
    M->RemoveItem(Item);
  }
  SetStatus(Definition->Name + ": " + Reason + ".");
  RefreshDoll();
  return false;
}

// Moves an item the member already has. A null Box means back to the catalogue, which removes the
// item from the inventory.
void TViewSetup::MoveItem(TInventoryItem* Item, TSlotBox* Box) {
  TCharacter* M = SelectedMember();
  if (!M || !Item) return;
  // The pointer is only compared here, not followed, so one kept from before a removal is turned
  // away before anything reads it.
  const bool Owned = std::any_of(M->Inventory.begin(), M->Inventory.end(),
                                 [Item](const std::unique_ptr<TInventoryItem>& I) { return I.get() == Item; });
  if (!Owned) return;
  const std::string Name = Item->DisplayName();
  if (Box) {
    if (Box->Slot != SlotPack) {
      // Box->Item is written by RefreshDoll, so it still names the former occupant after CanEquip
      // has placed the new item.
      TInventoryItem* Previous = Box->Item;
      std::string Reason;
      // A refusal leaves the item where it was and the selection unchanged.
      if (!M->CanEquip(Item, Box->Slot, Reason)) {
        SetStatus(Name + ": " + Reason + ".");
        return;
      }
      SetStatus(Format("%s: %s.", Name, SlotNames[static_cast<size_t>(Box->Slot)]));
      // The former occupant goes to the pack only if it still claims the slot. An item dropped on
      // its own place is left alone, and the belt is exempt because several items share its slot.
      if (Previous && Previous != Item && Box->Slot != SlotBelt && Previous->Slot == Box->Slot)
        M->MoveToPack(Previous);
    } else {
      M->MoveToPack(Item);
      SetStatus(Name + " do batohu.");
    }
    SelectItem(Item->Def, Item);
    return;
  }
  // The text must be made before RemoveItem, since it reads the item's definition.
  SetStatus(Name + " odložen" + (Item->Def ? ItemGenderEnding(*Item->Def) : "") + " do katalogu.");
  // Both pointers are cleared before the removal, otherwise the refreshes below would work with an
  // item that is gone. FSelectedDef stays, so the panel goes on showing the definition and offers
  // to take it again.
  if (FSelectedItem == Item) FSelectedItem = nullptr;
  if (FDragItem == Item) FDragItem = nullptr;
  M->RemoveItem(Item);
  RefreshDoll();
  RefreshDetails();
}

// A definition with a null Item means a card of the catalogue, with an Item something the member
// carries. The cards are not touched: their accent border changes only with RebuildCatalogue.
void TViewSetup::SelectItem(const TItemDef* Definition, TInventoryItem* Item) {
  FSelectedDef = Definition;
  FSelectedItem = Item;
  RefreshDoll();
  RefreshDetails();
}

TSlotBox* TViewSetup::FindSlotBox(int32_t Slot, int32_t Index) const {
  for (const auto& S : FSlotBoxes)
    if (S->Slot == Slot && S->Index == Index) return S.get();
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The doll

void TViewSetup::RefreshDoll() {
  // Every place is emptied first and then filled from the inventory. The places hold plain
  // pointers to items, so this has to run after each change of the inventory or of the selected
  // member.
  for (const auto& S : FSlotBoxes) {
    S->Item = nullptr;
    S->Icon->SetExists(false);
    S->Text->SetExists(false);
    S->Box->SetColor(FPalette.Border);
    S->Caption->SetExists(!S->Caption->Caption().empty());
  }
  if (FTwoHandButton) FTwoHandButton->SetExists(false);
  TCharacter* M = SelectedMember();
  // Leaving only now, after the clearing, makes a view without a member show an empty doll instead
  // of the last one.
  if (!M || FSlotBoxes.empty()) return;
  int32_t Belt = 0, Pack = 0, Hidden = 0;
  for (const auto& I : M->Inventory) {
    TSlotBox* S = nullptr;
    if (I->Slot == SlotBelt) {
      // Belt and pack places are given out in inventory order, so when an item leaves, the later
      // ones move up and no gap remains.
      S = FindSlotBox(SlotBelt, Belt++);
    } else if (I->Slot >= SlotMainHand && I->Slot <= SlotRanged) {
      S = FindSlotBox(I->Slot, 0);
      // The first item found in a slot keeps the place; a later one with the same slot does not
      // replace it.
      if (S && S->Item) S = nullptr;
    } else if (Pack < 12) {
      // The pack shows twelve places: with 15 items, 12 are drawn and 3 are counted for the status
      // line.
      S = FindSlotBox(SlotPack, Pack++);
    } else {
      ++Hidden;
    }
    if (!S) continue;
    S->Item = I.get();
    S->Caption->SetExists(false);
    const bool Icon = I->Def && EquipFileExists(I->Def->IconUrl());
    if (Icon) {
      S->Icon->SetUrl(I->Def->IconUrl());
      S->Icon->SetExists(true);
    }
    const TItemKind Kind = I->Def ? I->Def->Kind : ikMelee;
    // The count goes before other numbers: a stack of 3 shows "×3", a single firearm its rounds,
    // such as "8 n.", a single tool its charges, such as "5×". Any other single item shows its
    // name, and only when it has no picture.
    if (I->Count > 1 || (I->Def && (Kind == ikFirearm || Kind == ikTool))) {
      std::string T;
      if (I->Count > 1)
        T = "×" + Format("%d", I->Count);
      else if (Kind == ikFirearm)
        T = Format("%d n.", I->Rounds);
      else
        T = Format("%d×", I->Charges);
      S->Text->SetCaption(T);
      // The same label may have held a name before, so the width limit and the anchors that the
      // other branch sets are replaced here.
      S->Text->SetMaxWidth(0);
      S->Text->AnchorHorizontal(hpRight, -3);
      S->Text->AnchorVertical(vpBottom, 2);
      S->Text->SetExists(true);
    } else if (!Icon) {
      S->Text->SetCaption(I->DisplayName());
      S->Text->SetMaxWidth(S->Box->Width() - 6);
      S->Text->SetAlignment(hpMiddle);
      S->Text->AnchorHorizontal(hpMiddle);
      S->Text->AnchorVertical(vpMiddle);
      S->Text->SetExists(true);
    }
    if (I.get() == FSelectedItem) S->Box->SetColor(FPalette.Accent);
  }
  if (Hidden > 0)
    SetStatus(Format(std::string(CzechPlural(Hidden, "V batohu je další %d položka mimo zobrazení.",
                                             "V batohu jsou další %d položky mimo zobrazení.",
                                             "V batohu je dalších %d položek mimo zobrazení.")),
                     Hidden));

  const TInventoryItem* Main = M->ItemInSlot(SlotMainHand);
  // The grip can be chosen only for a melee weapon that is one-handed by definition. The button's
  // state comes from the item, which remembers the grip.
  if (FTwoHandButton && Main && Main->Def && Main->Def->Kind == ikMelee && !Main->Def->TwoHanded) {
    FTwoHandButton->SetExists(true);
    FTwoHandButton->SetPressed(Main->TwoHanded);
  }

  const double Carried = M->CarriedWeight(), Heavy = M->HeavyLoadLimit(), Light = M->LightLoadLimit();
  // The bar is measured against the heavy limit, the percentage in the label against the light
  // one. With limits of 25 and 50 kg and 30 kg carried, the bar is 360 of 600 wide while the label
  // reads 120 %. A zero heavy limit gives an empty bar instead of a division by zero.
  const double Fraction = Heavy > 0 ? std::min(1.0, Carried / Heavy) : 0;
  const int32_t Band = std::clamp(M->LoadLevel(), 0, 2);
  static const TTavrelColor BandColours[3] = {
      {0.45f, 0.85f, 0.5f, 1}, {0.95f, 0.7f, 0.3f, 1}, {0.95f, 0.4f, 0.35f, 1}};
  if (FLoadBar) {
    FLoadBar->SetWidth(std::max(1.0f, static_cast<float>(600 * Fraction)));
    FLoadBar->SetColor(BandColours[Band]);
  }
  // The divisor is at least 1, so a light limit of zero does not break the percentage.
  if (FLoadLabel)
    FLoadLabel->SetCaption(Format("Zatížení %.1f / %.0f kg (%.0f %%)  ·  maximum %.0f kg  ·  %s", Carried, Light,
                                  Carried * 100 / std::max(Light, 1.0), Heavy, FatigueName(M, Band)));
}

// Switches the grip of the weapon in the main hand. Letting go always works; taking hold with both
// hands needs strength and empties the off hand.
void TViewSetup::TwoHandClick(TObject*) {
  TCharacter* M = SelectedMember();
  TInventoryItem* W = M ? M->ItemInSlot(SlotMainHand) : nullptr;
  if (!W || !W->Def) return;
  if (W->TwoHanded) {
    W->TwoHanded = false;
  } else {
    // Half the weapon's minimum, rounded down, plus one: a minimum of 7 needs 4, a minimum of 8
    // needs 5.
    const int32_t Need = W->Def->MinStrength / 2 + 1;
    if (M->EffectiveAttribute(AttrSila) < Need) {
      SetStatus("Na obouruční držení je třeba Síla " + Format("%d", Need) + ".");
      // Nothing is refreshed until the end of the method, so the button is released here at once
      // to match the refused grip.
      if (FTwoHandButton) FTwoHandButton->SetPressed(false);
    } else {
      // The off hand is emptied into the pack before the grip changes, so its item is kept and the
      // two do not hold at once.
      if (TInventoryItem* Off = M->ItemInSlot(SlotOffHand)) M->MoveToPack(Off);
      W->TwoHanded = true;
      SetStatus(
          "Zbraň držená obouruč: útok i obrana −5 (maže dovednost Boj obouruč jednoruční zbraní); druhá ruka musí "
          "být volná.");
    }
  }
  RefreshDoll();
}

// ---------------------------------------------------------------------------------------------
// The catalogue

void TViewSetup::RebuildTabs() {
  // The buttons belong to an owner of their own, so the row can be replaced even while TabClick of
  // one of them runs. FTabButtons is cleared along with them, because its pointers lose their
  // controls.
  if (FTabsOwner) DiscardOwner(FTabsOwner);
  FTabsOwner = new TComponent(FPage);
  FTabButtons.clear();
  FTabKinds.clear();
  const TDorvekDB* Db = DorvekDB();
  if (Db)
    for (const TEquipTab& Tab : EquipTabs)
      if (std::any_of(Db->Items.begin(), Db->Items.end(), [&Tab](const std::unique_ptr<TItemDef>& D) {
            // One item of the era is enough for a tab; addons count for the armour tab.
            return EquipInEra(*D) && EquipTabKind(D->Kind) == Tab.Kind;
          }))
        FTabKinds.push_back(Tab.Kind);
  // Another era may have fewer tabs, so an index that no longer exists falls back to the first.
  // This must come before the buttons, which take their pressed state from it.
  if (FSelectedTab >= static_cast<int32_t>(FTabKinds.size()) || FSelectedTab < 0) FSelectedTab = 0;
  TMakeOwnerScope Scope(FMakeOwner, FTabsOwner);
  for (size_t I = 0; I < FTabKinds.size(); ++I) {
    const char* Caption = "";
    for (const TEquipTab& Tab : EquipTabs)
      if (Tab.Kind == FTabKinds[I]) Caption = Tab.Caption;
    // The tag is the position in FTabKinds, which TabClick reads back as the selected tab.
    TTavrelButton* B =
        MakeButton(FTabRow, Caption, 15, static_cast<int64_t>(I), TNotifyEvent(this, &TViewSetup::TabClick));
    B->Toggle = true;
    B->SetPressed(static_cast<int32_t>(I) == FSelectedTab);
    FTabButtons.push_back(B);
  }
}

void TViewSetup::TabClick(TObject* Sender) {
  // A sender that is not a component selects the first tab, and so does a tag outside the list.
  const auto* C = dynamic_cast<TComponent*>(Sender);
  FSelectedTab = C ? static_cast<int32_t>(C->Tag()) : 0;
  if (FSelectedTab < 0 || FSelectedTab >= static_cast<int32_t>(FTabKinds.size())) FSelectedTab = 0;
  RefreshAll();
}

void TViewSetup::RebuildCatalogue() {
  if (!FCardRows || !FPage) return;
  // The old cards' controls and the FCards entries that point to them go together; CardAt would
  // otherwise test controls already taken off the screen.
  if (FCardsOwner) DiscardOwner(FCardsOwner);
  FCardsOwner = new TComponent(FPage);
  FCards.clear();
  const TDorvekDB* Db = DorvekDB();
  if (!Db || FTabKinds.empty()) return;
  const TItemKind Kind = FTabKinds[static_cast<size_t>(std::clamp(FSelectedTab, 0, int32_t(FTabKinds.size()) - 1))];
  TMakeOwnerScope Scope(FMakeOwner, FCardsOwner);
  TTavrelHorizontalGroup* Row = nullptr;
  int32_t InRow = 0;
  for (const auto& D : Db->Items) {
    if (!EquipInEra(*D) || EquipTabKind(D->Kind) != Kind) continue;
    // A full row starts a new one: 20 items in 8 columns make rows of 8, 8 and 4.
    if (!Row || InRow >= FCardColumns) {
      Row = new TTavrelHorizontalGroup(FCardsOwner);
      Row->SetSpacing(6);
      Row->SetAlignment(vpTop);
      FCardRows->InsertFront(Row);
      InRow = 0;
    }
    ++InRow;
    auto Card = std::make_unique<TCard>();
    Card->Def = D.get();
    Card->Box = MakeRect(Row, 0, 0, 104, 124, FPalette.Box);
    Card->Box->Border()->SetAllSides(1);
    // The accent is given only while the card is made, so a new selection shows in the catalogue
    // after the next rebuild.
    Card->Box->SetBorderColor(D.get() == FSelectedDef ? FPalette.Accent : FPalette.Panel);
    if (EquipFileExists(D->IconUrl())) {
      TTavrelImageControl* Icon = MakeImage(Card->Box, 84, 84);
      Icon->SetUrl(D->IconUrl());
      Icon->AnchorHorizontal(hpMiddle);
      Icon->AnchorVertical(vpTop, -6);
    }
    TTavrelLabel* Name = MakeLabel(Card->Box, D->Name, 12, FPalette.Text);
    Name->SetMaxWidth(98);
    Name->SetAlignment(hpMiddle);
    Name->AnchorHorizontal(hpMiddle);
    Name->AnchorVertical(vpBottom, 3);
    FCards.push_back(std::move(Card));
  }
}

TSlotBox* TViewSetup::SlotBoxAt(const TVector2& Position) const {
  // A place that is hidden, itself or through an ancestor, cannot be hit, although it still has a
  // rectangle.
  for (const auto& S : FSlotBoxes)
    if (S->Box && S->Box->ExistsWithAncestors() && S->Box->RenderRectWithBorder().Contains(Position)) return S.get();
  return nullptr;
}

TCard* TViewSetup::CardAt(const TVector2& Position) const {
  // Cards scrolled out of sight keep their rectangles, so the point has to lie in the visible
  // scroll area before any card is tested.
  if (!FCardScroll || !FCardScroll->ExistsWithAncestors() || !FCardScroll->RenderRectWithBorder().Contains(Position))
    return nullptr;
  for (const auto& C : FCards)
    if (C->Box && C->Box->RenderRectWithBorder().Contains(Position)) return C.get();
  return nullptr;
}

void TViewSetup::TakeClick(TObject*) {
  if (!FSelectedDef) return;
  const TItemDef* D = FSelectedDef;
  // Whatever TakeItem answers, the definition is selected again without an item. The take button
  // therefore stays and further pieces can be taken by repeated clicks.
  TakeItem(D, nullptr);
  SelectItem(D, nullptr);
}

void TViewSetup::PutBackClick(TObject*) {
  if (FSelectedItem) MoveItem(FSelectedItem, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Dragging and clicking

bool TViewSetup::DragPress(const TInputPressRelease& Event) {
  // A press only remembers what lies under the pointer. Motion turns it into a drag once the
  // pointer has moved far enough; if it has not, Release treats it as a click. The result tells
  // whether anything was grabbed.
  FDragDef = nullptr;
  FDragItem = nullptr;
  // An occupied place gives both the item and its definition, a card the definition alone. Release
  // tells moving from taking by whether there is an item.
  if (TSlotBox* S = SlotBoxAt(Event.Position); S && S->Item) {
    FDragItem = S->Item;
    FDragDef = S->Item->Def;
  } else if (TCard* C = CardAt(Event.Position)) {
    FDragDef = C->Def;
  }
  if (!FDragDef && !FDragItem) return false;
  FDragPending = true;
  FDragMoved = false;
  FDragStart = Event.Position;
  return true;
}

void TViewSetup::ColourDragTargets() {
  // The refused colour lies halfway between panel and border, so it follows the era's palette.
  const TTavrelColor Refused = EquipMid(FPalette.Panel, FPalette.Border);
  for (const auto& S : FSlotBoxes) S->Box->SetColor(SlotAccepts(FDragDef, *S) ? EquipAcceptColour : Refused);
}

bool TViewSetup::Motion(const TInputMotion& Event) {
  if (!FDragPending) return TTavrelView::Motion(Event);
  // Small shakes of the hand stay a click: an offset of 3 and 4 is a distance of 5, one of 6 and 8
  // is 10 and starts the drag. Once started, it remains a drag even if the pointer returns.
  if (!FDragMoved && (Event.Position - FDragStart).Length() > 8) {
    FDragMoved = true;
    if (FDragImage) {
      const std::string Icon = FDragDef ? FDragDef->IconUrl() : std::string();
      if (EquipFileExists(Icon)) FDragImage->SetUrl(Icon);
      FDragImage->SetExists(true);
    }
    ColourDragTargets();
  }
  if (FDragMoved) {
    // The pointer comes in screen pixels and the anchors are in scaled units: at a scale of 2, an
    // X of 400 gives 200 - 32 = 168. A scale of zero or less is replaced by 1 to keep the division
    // valid.
    const float Scale = UIScale() > 0 ? UIScale() : 1;
    if (FDragImage) {
      FDragImage->AnchorHorizontal(hpLeft, Event.Position.X / Scale - 32);
      FDragImage->AnchorVertical(vpBottom, Event.Position.Y / Scale - 32);
    }
    TSlotBox* Hover = SlotBoxAt(Event.Position);
    // When the pointer leaves a place, that place gets its drag colour back before the new one is
    // lit, so at most one shows the hover colour.
    if (Hover != FHoverBox) {
      const TTavrelColor Refused = EquipMid(FPalette.Panel, FPalette.Border);
      if (FHoverBox) FHoverBox->Box->SetColor(SlotAccepts(FDragDef, *FHoverBox) ? EquipAcceptColour : Refused);
      FHoverBox = Hover;
    }
    if (FHoverBox) FHoverBox->Box->SetColor(SlotAccepts(FDragDef, *FHoverBox) ? EquipHoverAccept : EquipHoverRefuse);
  }
  return true;
}

// Ends a drag without taking or moving anything. The colours of the places are left as they are
// until the next RefreshDoll.
void TViewSetup::EndDrag() {
  if (FDragImage) FDragImage->SetExists(false);
  FHoverBox = nullptr;
  FDragPending = false;
  FDragMoved = false;
  FDragDef = nullptr;
  FDragItem = nullptr;
}

bool TViewSetup::Release(const TInputPressRelease& Event) {
  if (!FDragPending || !Event.IsMouseButton(buttonLeft)) return TTavrelView::Release(Event);
  // Copies are used from here on, because MoveItem may clear FDragItem while it removes the item.
  const TItemDef* Def = FDragDef;
  TInventoryItem* Item = FDragItem;
  const bool Moved = FDragMoved;
  if (FDragImage) FDragImage->SetExists(false);
  FHoverBox = nullptr;
  bool Click = false;
  if (Moved) {
    TSlotBox* Place = SlotBoxAt(Event.Position);
    const bool InDoll = FMemberPanel && FMemberPanel->RenderRectWithBorder().Contains(Event.Position);
    if (Item) {
      // A carried item moves to the place under the pointer, and goes back to the catalogue when
      // dropped outside the member panel. Inside the panel but beside every place it stays where
      // it was, so a near miss does not lose it.
      if (Place || !InDoll)
        MoveItem(Item, Place);
      else
        SetStatus("Pusť předmět na slot, opasek nebo batoh; mimo postavu = odložit.");
    } else if (Def && (Place || InDoll)) {
      // Dropped in the panel but on no place, Place is null and TakeItem chooses one itself. A
      // card dropped elsewhere does nothing.
      TakeItem(Def, Place);
    }
  } else {
    Click = true;
    const TTimerValue Now = ReadTimer();
    // A double click needs the same definition and the same item within 0.45 s. The flag is
    // cleared when it acts, so of clicks at 0, 0.3 and 0.6 s the second acts and the third counts
    // as a first one again.
    if (FLastClickValid && FLastClickDef == Def && FLastClickItem == Item &&
        TimerDifferenceSeconds(Now, FLastClickTime) < 0.45) {
      FLastClickValid = false;
      if (Item) {
        // A double click sends a carried item back to the catalogue and takes one from a card.
        MoveItem(Item, nullptr);
      } else {
        TakeItem(Def, nullptr);
        SelectItem(Def, nullptr);
      }
    } else {
      FLastClickValid = true;
      FLastClickTime = Now;
      FLastClickDef = Def;
      FLastClickItem = Item;
      SelectItem(Def, Item);
    }
  }
  // Needed even when nothing was moved: the places still carry their drag colours, and this
  // restores them.
  RefreshDoll();
  RefreshDetails();
  // The cards show the selection only as they are built, so a click that changed it needs a
  // rebuild.
  if (Click) RebuildCatalogue();
  FDragPending = false;
  FDragMoved = false;
  FDragDef = nullptr;
  FDragItem = nullptr;
  return true;
}

}  // namespace quillan
