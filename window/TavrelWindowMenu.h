// The menu model of a window's menu bar: submenus, command, check and radio items, separators.
// The backend turns it into a native menu; items are found again by their small id, and key
// presses can trigger items through their shortcuts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/TavrelKeysMouse.h"

namespace tavrel {

class TTavrelWindow;
class TMenu;

class TMenuEntry {
 public:
  TMenuEntry() = default;
  virtual ~TMenuEntry() = default;
  TMenuEntry(const TMenuEntry&) = delete;
  TMenuEntry& operator=(const TMenuEntry&) = delete;

  // Set only on the root menu: the window whose main menu it is.
  TTavrelWindow* Window = nullptr;
  uint64_t NativeHandle = 0;
  TMenu* ParentMenu() const { return FParentMenu; }
  virtual void ClearNativeHandles() { NativeHandle = 0; }

 private:
  friend class TMenu;
  TMenu* FParentMenu = nullptr;
};

// The window of the root of the entry's tree, or null.
TTavrelWindow* MenuWindow(const TMenuEntry* Entry);

class TMenuEntryWithCaption : public TMenuEntry {
 public:
  explicit TMenuEntryWithCaption(const std::string& ACaption = "") : Caption(ACaption) {}
  // "_" marks the mnemonic character, "__" is a literal underscore.
  std::string Caption;
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);

 private:
  bool FEnabled = true;
};

class TMenu : public TMenuEntryWithCaption {
 public:
  explicit TMenu(const std::string& ACaption = "") : TMenuEntryWithCaption(ACaption) {}
  ~TMenu() override;
  int32_t Count() const { return static_cast<int32_t>(FEntries.size()); }
  TMenuEntry* Entries(int32_t Index) const { return FEntries.at(static_cast<size_t>(Index)).get(); }
  // Takes ownership; returns the entry.
  template <class T>
  T* Append(std::unique_ptr<T> Entry) {
    T* Result = Entry.get();
    Entry->FParentMenu = this;
    FEntries.push_back(std::move(Entry));
    return Result;
  }
  void ClearNativeHandles() override;

 private:
  std::vector<std::unique_ptr<TMenuEntry>> FEntries;
};

class TMenuItem : public TMenuEntryWithCaption {
 public:
  TMenuItem(const std::string& ACaption, const std::string& AKeyString = "", TKey AKey = keyNone,
            TModifierKeys AModifiers = {});
  ~TMenuItem() override;
  int32_t SmallId() const { return FSmallId; }
  std::string KeyString;
  TKey Key = keyNone;
  TModifierKeys Modifiers;
  // True when the click is handled here (the window then runs no menu events).
  virtual bool DoClick() { return false; }
  bool KeyText(std::string& Text) const;
  bool KeyMatches(TKey EventKey, const std::string& EventKeyString, TModifierKeys PressedModifiers) const;

 private:
  int32_t FSmallId;
};

class TMenuItemChecked : public TMenuItem {
 public:
  using TMenuItem::TMenuItem;
  bool Checked() const { return FChecked; }
  virtual void SetChecked(bool Value);
  virtual void Toggle() { SetChecked(!FChecked); }
  bool AutoCheckedToggle = false;
  bool DoClick() override;

 private:
  friend class TMenuItemRadioGroup;
  bool FChecked = false;
};

class TMenuItemRadio;

class TMenuItemRadioGroup {
 public:
  int32_t Count() const { return static_cast<int32_t>(FMembers.size()); }
  TMenuItemRadio* Members(int32_t Index) const { return FMembers.at(static_cast<size_t>(Index)); }
  TMenuItemRadio* Selected() const { return FSelected; }
  void SetSelected(TMenuItemRadio* Item);

 private:
  friend class TMenuItemRadio;
  std::vector<TMenuItemRadio*> FMembers;
  TMenuItemRadio* FSelected = nullptr;
};

class TMenuItemRadio : public TMenuItemChecked {
 public:
  // Joins Group, or a new group (owned by its members) when Group is null.
  TMenuItemRadio(const std::string& ACaption, TMenuItemRadioGroup* AGroup = nullptr);
  ~TMenuItemRadio() override;
  TMenuItemRadioGroup* Group() const { return FGroup; }
  void SetChecked(bool Value) override;
  void Toggle() override;

 private:
  TMenuItemRadioGroup* FGroup;
};

class TMenuSeparator : public TMenuEntry {};

// The item whose small id is SmallId; EInternalError when none has it.
TMenuItem* MenuItemFromSmallId(int32_t SmallId);
// Frees the registry (end of the window module).
void MenuItemsRegistryFinalize();

}  // namespace tavrel
