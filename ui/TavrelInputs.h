// Input shortcuts: a named user action (move forward, zoom in, interact) bound to keys, a key
// string, mouse buttons with modifier conditions and a wheel direction, with a default binding
// to return to, and the global lists that find registered shortcuts by name.
#pragma once

#include <memory>
#include <string>

#include "base/TavrelComponents.h"
#include "base/TavrelPropertyAccess.h"
#include "ui/TavrelKeysMouse.h"

namespace tavrel {

class TTavrelContainer;

enum TInputShortcutGroup : uint8_t { sgLocal, sgGlobal1, sgGlobal2, sgGlobal3 };

// An extra binding; no class derives from it in the engine.
class TInputShortcutBinding : public TComponent {
  TAVREL_COMPONENT(TInputShortcutBinding, TComponent)

 public:
  explicit TInputShortcutBinding(TComponent* Owner) : TComponent(Owner) {}
  virtual bool IsPressed(TTavrelContainer* Container, float& Value) const;
  virtual bool IsEvent(const TInputPressRelease& Event) const;
  std::string ToString() const override;
};

// Owns its bindings.
class TInputShortcutBindingList : public TTavrelObjectList<TInputShortcutBinding> {
 public:
  TInputShortcutBindingList() : TTavrelObjectList<TInputShortcutBinding>(true) {}
  bool IsPressed(TTavrelContainer* Container, float& Value) const;
  bool IsEvent(const TInputPressRelease& Event) const;
  // The non-empty texts joined by " or ".
  std::string ToString() const;
};

class TInputShortcut : public TComponent {
  TAVREL_COMPONENT(TInputShortcut, TComponent)

 public:
  // A local shortcut without caption or name.
  explicit TInputShortcut(TComponent* Owner);
  // A shortcut of a group other than sgLocal is registered in GlobalShortcuts (which frees it)
  // and in its group's list; give it no owner then.
  TInputShortcut(TComponent* Owner, const std::string& Caption, const std::string& Name, TInputShortcutGroup Group);
  ~TInputShortcut() override;

  static void Publish(TPropertyTable& T);

  // The text shown to users.
  std::string Caption;
  TInputShortcutGroup Group = sgLocal;
  // The number of global shortcuts when this one was registered.
  int32_t GlobalIndex = -1;

  TKey Key1() const { return FKey1; }
  void SetKey1(TKey Value) { FKey1 = Value; Changed(); }
  TKey Key2() const { return FKey2; }
  void SetKey2(TKey Value) { FKey2 = Value; Changed(); }
  const std::string& KeyString() const { return FKeyString; }
  void SetKeyString(const std::string& Value) { FKeyString = Value; Changed(); }
  // KeyString's only byte, #0 otherwise; writing #0 empties KeyString.
  char Character() const { return FKeyString.size() == 1 ? FKeyString[0] : '\0'; }
  void SetCharacter(char Value);
  bool MouseButtonUse() const { return FMouseButtonUse; }
  void SetMouseButtonUse(bool Value) { FMouseButtonUse = Value; Changed(); }
  TTavrelMouseButton MouseButton() const { return FMouseButton; }
  void SetMouseButton(TTavrelMouseButton Value) { FMouseButton = Value; Changed(); }
  TModifierKeys MouseButtonCheckModifiers() const { return FMouseButtonCheckModifiers; }
  void SetMouseButtonCheckModifiers(TModifierKeys Value) { FMouseButtonCheckModifiers = Value; Changed(); }
  TModifierKeys MouseButtonModifiers() const { return FMouseButtonModifiers; }
  void SetMouseButtonModifiers(TModifierKeys Value) { FMouseButtonModifiers = Value; Changed(); }
  bool MouseButton2Use() const { return FMouseButton2Use; }
  void SetMouseButton2Use(bool Value) { FMouseButton2Use = Value; Changed(); }
  TTavrelMouseButton MouseButton2() const { return FMouseButton2; }
  void SetMouseButton2(TTavrelMouseButton Value) { FMouseButton2 = Value; Changed(); }
  TModifierKeys MouseButton2CheckModifiers() const { return FMouseButton2CheckModifiers; }
  void SetMouseButton2CheckModifiers(TModifierKeys Value) { FMouseButton2CheckModifiers = Value; Changed(); }
  TModifierKeys MouseButton2Modifiers() const { return FMouseButton2Modifiers; }
  void SetMouseButton2Modifiers(TModifierKeys Value) { FMouseButton2Modifiers = Value; Changed(); }
  TMouseWheelDirection MouseWheel() const { return FMouseWheel; }
  void SetMouseWheel(TMouseWheelDirection Value) { FMouseWheel = Value; Changed(); }

  // The default binding (plain fields).
  TKey DefaultKey1 = keyNone;
  TKey DefaultKey2 = keyNone;
  std::string DefaultKeyString;
  bool DefaultMouseButtonUse = false;
  TTavrelMouseButton DefaultMouseButton = buttonLeft;
  TModifierKeys DefaultMouseButtonCheckModifiers;
  TModifierKeys DefaultMouseButtonModifiers;
  bool DefaultMouseButton2Use = false;
  TTavrelMouseButton DefaultMouseButton2 = buttonLeft;
  TModifierKeys DefaultMouseButton2CheckModifiers;
  TModifierKeys DefaultMouseButton2Modifiers;
  TMouseWheelDirection DefaultMouseWheel = mwNone;

  TInputShortcutBindingList& Bindings() { return *FBindings; }
  const TInputShortcutBindingList& Bindings() const { return *FBindings; }

  // Sets the default binding to these values (the second mouse binding and the modifier
  // conditions empty), then MakeDefault.
  void Assign(TKey AKey1, TKey AKey2 = keyNone, const std::string& AKeyString = std::string(),
              bool AMouseButtonUse = false, TTavrelMouseButton AMouseButton = buttonLeft,
              TMouseWheelDirection AMouseWheel = mwNone);
  // The current binding := the default one; Bindings cleared.
  void MakeDefault();
  void AssignCurrentFromDefaults(const TInputShortcut& Source);
  void Clear(bool ClearAlsoDefaults = false);

  bool IsPressed(TTavrelContainer* Container) const;
  bool IsPressed(TTavrelContainer* Container, float& Value) const;
  bool IsKey(TKey Key, const std::string& KeyString) const;
  bool IsMouseButton(TTavrelMouseButton Button, TModifierKeys Modifiers) const;
  bool IsMouseWheel(TMouseWheelDirection Direction) const;
  bool IsEvent(const TInputPressRelease& Event) const;
  // The modifiers whose own key is Key1 or Key2.
  TModifierKeys Modifiers() const;
  std::string Description(const std::string& DefaultDescription) const;
  std::string Description() const;

 protected:
  // Called after every change of the binding; base: nothing.
  virtual void Changed() {}

 private:
  TKey FKey1 = keyNone, FKey2 = keyNone;
  std::string FKeyString;
  bool FMouseButtonUse = false;
  TTavrelMouseButton FMouseButton = buttonLeft;
  TModifierKeys FMouseButtonCheckModifiers, FMouseButtonModifiers;
  bool FMouseButton2Use = false;
  TTavrelMouseButton FMouseButton2 = buttonLeft;
  TModifierKeys FMouseButton2CheckModifiers, FMouseButton2Modifiers;
  TMouseWheelDirection FMouseWheel = mwNone;
  std::unique_ptr<TInputShortcutBindingList> FBindings;
};

class TInputShortcutList : public TTavrelObjectList<TInputShortcut> {
 public:
  explicit TInputShortcutList(bool OwnsObjects) : TTavrelObjectList<TInputShortcut>(OwnsObjects) {}
  // The first shortcut whose Name is exactly Name; null when none.
  TInputShortcut* FindName(const std::string& Name) const;
};

// The owning list of every global shortcut; null after FinalizeInputs.
TInputShortcutList* GlobalShortcuts();
// The list of one global group (not owning); null for sgLocal and after FinalizeInputs.
TInputShortcutList* GroupShortcuts(TInputShortcutGroup Group);
// Creates the global lists (also made on first access).
void RegisterInputs();
// Frees the group lists, then the global one; afterwards the accessors answer null.
void FinalizeInputs();

}  // namespace tavrel
