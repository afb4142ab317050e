/*
 * Keeps the menu model and the native menu in step: a change of enabled or checked state is stored
 * first, then the native menu is destroyed and created again if the root menu belongs to an open
 * window. Command items enter a shared registry when constructed, and their index there is the
 * small id by which MenuItemFromSmallId finds them. Radio items share a group that holds the
 * selection and lives as long as its last member.
 */
#include "window/TavrelWindowMenu.h"

#include <algorithm>

#include "base/TavrelExceptions.h"
#include "base/TavrelFormat.h"
#include "window/TavrelWindow.h"

namespace tavrel {

namespace {
// Returns the pointer itself by reference, so the first item can create the list and
// MenuItemsRegistryFinalize can reset it to null.
std::vector<TMenuEntry*>*& Registry() {
  static std::vector<TMenuEntry*>* List = nullptr;
  return List;
}

void RebuildWhenOpen(const TMenuEntry* Entry) {
  TTavrelWindow* W = MenuWindow(Entry);
  if (W != nullptr && !W->Closed()) {
    W->DestroyNativeMenu();
    W->CreateNativeMenu();
  }
}
}  // namespace

TTavrelWindow* MenuWindow(const TMenuEntry* Entry) {
  while (Entry != nullptr && Entry->ParentMenu() != nullptr) Entry = Entry->ParentMenu();
  return Entry != nullptr ? Entry->Window : nullptr;
}

void TMenuEntryWithCaption::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  RebuildWhenOpen(this);
}

TMenu::~TMenu() { FEntries.clear(); }

void TMenu::ClearNativeHandles() {
  TMenuEntry::ClearNativeHandles();
  for (auto& E : FEntries) E->ClearNativeHandles();
}

TMenuItem::TMenuItem(const std::string& ACaption, const std::string& AKeyString, TKey AKey, TModifierKeys AModifiers)
    : TMenuEntryWithCaption(ACaption), KeyString(AKeyString), Key(AKey), Modifiers(AModifiers) {
  auto*& List = Registry();
  if (List == nullptr) List = new std::vector<TMenuEntry*>;
  // The size before the push is the index of the new slot: the first item gets 0, the third 2.
  FSmallId = static_cast<int32_t>(List->size());
  List->push_back(this);
}

TMenuItem::~TMenuItem() {
  auto* List = Registry();
  // The slot is nulled, not erased, since erasing would shift later items away from their ids. The
  // list is null when the registry was finalized before this item died.
  if (List != nullptr && FSmallId < static_cast<int32_t>(List->size())) (*List)[static_cast<size_t>(FSmallId)] = nullptr;
}

bool TMenuItem::KeyText(std::string& Text) const {
  if (!KeyString.empty()) {
    Text = KeyStringToNiceStr(KeyString, Modifiers);
    return true;
  }
  if (Key != keyNone) {
    Text = KeyToStr(Key, Modifiers);
    return true;
  }
  return false;
}

bool TMenuItem::KeyMatches(TKey EventKey, const std::string& EventKeyString, TModifierKeys PressedModifiers) const {
  // The item's modifiers must all be held; extra ones do not prevent a match.
  if ((Modifiers - PressedModifiers) != TModifierKeys{}) return false;
  if (Key == keyNone && KeyString.size() == 1 && (KeyString[0] == 8 || KeyString[0] == 13 || KeyString[0] == 9)) {
    const TKey Named = KeyString[0] == 8 ? keyBackSpace : KeyString[0] == 13 ? keyEnter : keyTab;
    return EventKeyString == KeyString && EventKey != Named;
  }
  return (EventKey != keyNone && EventKey == Key) || (!EventKeyString.empty() && EventKeyString == KeyString);
}

TMenuItem* MenuItemFromSmallId(int32_t SmallId) {
  if (auto* List = Registry())
    for (TMenuEntry* E : *List)
      if (E != nullptr && static_cast<TMenuItem*>(E)->SmallId() == SmallId) return static_cast<TMenuItem*>(E);
  throw EInternalError(Format("MenuItemFromSmallId: SearchSmallId %d not found", SmallId));
}

void MenuItemsRegistryFinalize() {
  delete Registry();
  Registry() = nullptr;
}

void TMenuItemChecked::SetChecked(bool Value) {
  if (FChecked == Value) return;
  FChecked = Value;
  RebuildWhenOpen(this);
}

bool TMenuItemChecked::DoClick() {
  if (AutoCheckedToggle) Toggle();
  return false;
}

void TMenuItemRadioGroup::SetSelected(TMenuItemRadio* Item) {
  if (FMembers.empty()) {
    FSelected = nullptr;
    return;
  }
  TTavrelWindow* W = MenuWindow(FMembers.front());
  if (W != nullptr && W->Closed()) W = nullptr;
  // The flags are written directly between one destroy and one create, so a change of selection
  // rebuilds the menu once here and does not re-enter SetChecked.
  if (W != nullptr) W->DestroyNativeMenu();
  FSelected = Item;
  if (Item != nullptr)
    for (TMenuItemRadio* M : FMembers) M->FChecked = (M == Item);
  if (W != nullptr) W->CreateNativeMenu();
}

TMenuItemRadio::TMenuItemRadio(const std::string& ACaption, TMenuItemRadioGroup* AGroup)
    : TMenuItemChecked(ACaption), FGroup(AGroup != nullptr ? AGroup : new TMenuItemRadioGroup) {
  FGroup->FMembers.push_back(this);
}

TMenuItemRadio::~TMenuItemRadio() {
  // The last member to go deletes the group.
  if (FGroup->FMembers.size() > 1) {
    auto& M = FGroup->FMembers;
    M.erase(std::find(M.begin(), M.end(), this));
    if (FGroup->FSelected == this) FGroup->FSelected = nullptr;
  } else {
    delete FGroup;
  }
  FGroup = nullptr;
}

void TMenuItemRadio::SetChecked(bool Value) {
  TMenuItemChecked::SetChecked(Value);
  if (FGroup->Selected() == this && !Checked())
    FGroup->SetSelected(nullptr);
  else if (FGroup->Selected() != this && Checked())
    FGroup->SetSelected(this);
}

// Unlike the base toggle, this leaves an item that is already selected checked.
void TMenuItemRadio::Toggle() { FGroup->SetSelected(this); }

}  // namespace tavrel
