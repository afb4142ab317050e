#include "ui/TavrelInputs.h"

#include "base/TavrelFormat.h"
#include "ui/TavrelUIContainer.h"

namespace tavrel {

TAVREL_ENUM(TInputShortcutGroup, sgLocal, sgGlobal1, sgGlobal2, sgGlobal3)

// ---------------------------------------------------------------------------------------------
// Bindings

bool TInputShortcutBinding::IsPressed(TTavrelContainer*, float& Value) const {
  Value = 0;
  return false;
}

bool TInputShortcutBinding::IsEvent(const TInputPressRelease&) const { return false; }

std::string TInputShortcutBinding::ToString() const { return std::string(); }

bool TInputShortcutBindingList::IsPressed(TTavrelContainer* Container, float& Value) const {
  Value = 0;
  for (TInputShortcutBinding* B : *this)
    if (B->IsPressed(Container, Value)) return true;
  return false;
}

bool TInputShortcutBindingList::IsEvent(const TInputPressRelease& Event) const {
  for (TInputShortcutBinding* B : *this)
    if (B->IsEvent(Event)) return true;
  return false;
}

std::string TInputShortcutBindingList::ToString() const {
  std::string Result;
  for (TInputShortcutBinding* B : *this) {
    const std::string S = B->ToString();
    if (S.empty()) continue;
    if (!Result.empty()) Result += " or ";
    Result += S;
  }
  return Result;
}

// ---------------------------------------------------------------------------------------------
// Global lists

namespace {
struct TGlobalLists {
  std::unique_ptr<TInputShortcutList> All;
  std::unique_ptr<TInputShortcutList> Groups[3];
  bool Finalized = false;
};

TGlobalLists& InputGlobals() {
  static TGlobalLists G;
  return G;
}

void EnsureGlobals() {
  TGlobalLists& G = InputGlobals();
  if (G.All || G.Finalized) return;
  G.All = std::make_unique<TInputShortcutList>(true);
  for (auto& L : G.Groups) L = std::make_unique<TInputShortcutList>(false);
}
}  // namespace

TInputShortcutList* GlobalShortcuts() {
  EnsureGlobals();
  return InputGlobals().All.get();
}

TInputShortcutList* GroupShortcuts(TInputShortcutGroup Group) {
  EnsureGlobals();
  if (Group == sgLocal || Group > sgGlobal3) return nullptr;
  return InputGlobals().Groups[Group - sgGlobal1].get();
}

// Registering again after FinalizeInputs makes the lists anew (a program may start the engine
// twice); only the lazy accessors leave them gone after finalization.
void RegisterInputs() {
  InputGlobals().Finalized = false;
  EnsureGlobals();
}

void FinalizeInputs() {
  TGlobalLists& G = InputGlobals();
  for (auto& L : G.Groups) L.reset();
  G.All.reset();
  G.Finalized = true;
}

TInputShortcut* TInputShortcutList::FindName(const std::string& Name) const {
  for (TInputShortcut* S : *this)
    if (S->Name() == Name) return S;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// TInputShortcut

TInputShortcut::TInputShortcut(TComponent* Owner) : TInputShortcut(Owner, std::string(), std::string(), sgLocal) {}

TInputShortcut::TInputShortcut(TComponent* Owner, const std::string& ACaption, const std::string& AName,
                               TInputShortcutGroup AGroup)
    : TComponent(Owner), Caption(ACaption), Group(AGroup), FBindings(std::make_unique<TInputShortcutBindingList>()) {
  SetName(AName);
  if (Group != sgLocal) {
    TInputShortcutList* All = GlobalShortcuts();
    TInputShortcutList* GroupList = GroupShortcuts(Group);
    if (All && GroupList) {
      GlobalIndex = All->Count();
      All->Add(this);
      GroupList->Add(this);
    }
  }
}

TInputShortcut::~TInputShortcut() = default;

void TInputShortcut::Publish(TPropertyTable& T) {
  using S = TInputShortcut;
  T.Enum("Key1", &S::Key1, &S::SetKey1);
  T.Enum("Key2", &S::Key2, &S::SetKey2);
  T.String("KeyString", &S::KeyString, &S::SetKeyString);
  T.Bool("MouseButtonUse", &S::MouseButtonUse, &S::SetMouseButtonUse);
  T.Enum("MouseButton", &S::MouseButton, &S::SetMouseButton);
  T.Set("MouseButtonCheckModifiers", &S::MouseButtonCheckModifiers, &S::SetMouseButtonCheckModifiers);
  T.Set("MouseButtonModifiers", &S::MouseButtonModifiers, &S::SetMouseButtonModifiers);
  T.Bool("MouseButton2Use", &S::MouseButton2Use, &S::SetMouseButton2Use);
  T.Enum("MouseButton2", &S::MouseButton2, &S::SetMouseButton2);
  T.Set("MouseButton2CheckModifiers", &S::MouseButton2CheckModifiers, &S::SetMouseButton2CheckModifiers);
  T.Set("MouseButton2Modifiers", &S::MouseButton2Modifiers, &S::SetMouseButton2Modifiers);
  T.Enum("MouseWheel", &S::MouseWheel, &S::SetMouseWheel);
  T.Enum("DefaultKey1", &S::DefaultKey1, &S::DefaultKey1);
  T.Enum("DefaultKey2", &S::DefaultKey2, &S::DefaultKey2);
  T.String("DefaultKeyString", &S::DefaultKeyString, &S::DefaultKeyString);
  T.Bool("DefaultMouseButtonUse", &S::DefaultMouseButtonUse, &S::DefaultMouseButtonUse);
  T.Enum("DefaultMouseButton", &S::DefaultMouseButton, &S::DefaultMouseButton);
  T.Set("DefaultMouseButtonCheckModifiers", &S::DefaultMouseButtonCheckModifiers,
        &S::DefaultMouseButtonCheckModifiers);
  T.Set("DefaultMouseButtonModifiers", &S::DefaultMouseButtonModifiers, &S::DefaultMouseButtonModifiers);
  T.Bool("DefaultMouseButton2Use", &S::DefaultMouseButton2Use, &S::DefaultMouseButton2Use);
  T.Enum("DefaultMouseButton2", &S::DefaultMouseButton2, &S::DefaultMouseButton2);
  T.Set("DefaultMouseButton2CheckModifiers", &S::DefaultMouseButton2CheckModifiers,
        &S::DefaultMouseButton2CheckModifiers);
  T.Set("DefaultMouseButton2Modifiers", &S::DefaultMouseButton2Modifiers, &S::DefaultMouseButton2Modifiers);
  T.Enum("DefaultMouseWheel", &S::DefaultMouseWheel, &S::DefaultMouseWheel);
}

void TInputShortcut::SetCharacter(char Value) {
  if (Value == '\0')
    FKeyString.clear();
  else
    FKeyString.assign(1, Value);
  Changed();
}

void TInputShortcut::Assign(TKey AKey1, TKey AKey2, const std::string& AKeyString, bool AMouseButtonUse,
                            TTavrelMouseButton AMouseButton, TMouseWheelDirection AMouseWheel) {
  DefaultKey1 = AKey1;
  DefaultKey2 = AKey2;
  DefaultKeyString = (AKeyString.size() == 1 && AKeyString[0] == '\0') ? std::string() : AKeyString;
  DefaultMouseButtonUse = AMouseButtonUse;
  DefaultMouseButton = AMouseButton;
  DefaultMouseButtonCheckModifiers = {};
  DefaultMouseButtonModifiers = {};
  DefaultMouseButton2Use = false;
  DefaultMouseButton2 = buttonLeft;
  DefaultMouseButton2CheckModifiers = {};
  DefaultMouseButton2Modifiers = {};
  DefaultMouseWheel = AMouseWheel;
  MakeDefault();
}

void TInputShortcut::MakeDefault() { AssignCurrentFromDefaults(*this); }

void TInputShortcut::AssignCurrentFromDefaults(const TInputShortcut& Source) {
  FKey1 = Source.DefaultKey1;
  FKey2 = Source.DefaultKey2;
  FKeyString = Source.DefaultKeyString;
  FMouseButtonUse = Source.DefaultMouseButtonUse;
  FMouseButton = Source.DefaultMouseButton;
  FMouseButtonCheckModifiers = Source.DefaultMouseButtonCheckModifiers;
  FMouseButtonModifiers = Source.DefaultMouseButtonModifiers;
  FMouseButton2Use = Source.DefaultMouseButton2Use;
  FMouseButton2 = Source.DefaultMouseButton2;
  FMouseButton2CheckModifiers = Source.DefaultMouseButton2CheckModifiers;
  FMouseButton2Modifiers = Source.DefaultMouseButton2Modifiers;
  FMouseWheel = Source.DefaultMouseWheel;
  FBindings->Clear();
  Changed();
}

void TInputShortcut::Clear(bool ClearAlsoDefaults) {
  FKey1 = FKey2 = keyNone;
  FKeyString.clear();
  FMouseButtonUse = FMouseButton2Use = false;
  FMouseButton = FMouseButton2 = buttonLeft;
  FMouseButtonCheckModifiers = FMouseButtonModifiers = {};
  FMouseButton2CheckModifiers = FMouseButton2Modifiers = {};
  FMouseWheel = mwNone;
  FBindings->Clear();
  if (ClearAlsoDefaults) {
    DefaultKey1 = DefaultKey2 = keyNone;
    DefaultKeyString.clear();
    DefaultMouseButtonUse = DefaultMouseButton2Use = false;
    DefaultMouseButton = DefaultMouseButton2 = buttonLeft;
    DefaultMouseButtonCheckModifiers = DefaultMouseButtonModifiers = {};
    DefaultMouseButton2CheckModifiers = DefaultMouseButton2Modifiers = {};
    DefaultMouseWheel = mwNone;
  }
  Changed();
}

bool TInputShortcut::IsPressed(TTavrelContainer* Container) const {
  float Value;
  return IsPressed(Container, Value);
}

bool TInputShortcut::IsPressed(TTavrelContainer* Container, float& Value) const {
  const TKeysPressed* Keys = Container ? Container->Pressed() : nullptr;
  const TTavrelMouseButtons Buttons = Container ? Container->MousePressed() : TTavrelMouseButtons{};
  const TModifierKeys Held = ModifiersDown(Keys);
  bool Result = false;
  if (Keys && (Keys->Keys[FKey1] || Keys->Keys[FKey2] || Keys->GetStrings(FKeyString)))
    Result = true;
  else if (FMouseButtonUse && Buttons.Contains(FMouseButton) &&
           (Held * FMouseButtonCheckModifiers) == FMouseButtonModifiers)
    Result = true;
  else if (FMouseButton2Use && Buttons.Contains(FMouseButton2) &&
           (Held * FMouseButton2CheckModifiers) == FMouseButton2Modifiers)
    Result = true;
  Value = Result ? 1.0f : 0.0f;
  if (Result) return true;
  return FBindings->IsPressed(Container, Value);
}

bool TInputShortcut::IsKey(TKey Key, const std::string& AKeyString) const {
  const bool NoString = AKeyString.empty() || (AKeyString.size() == 1 && AKeyString[0] == '\0');
  if (Key != keyNone && (Key == FKey1 || Key == FKey2)) return true;
  return !FKeyString.empty() && !NoString && FKeyString == AKeyString;
}

bool TInputShortcut::IsMouseButton(TTavrelMouseButton Button, TModifierKeys Modifiers) const {
  if (FMouseButtonUse && Button == FMouseButton && (Modifiers * FMouseButtonCheckModifiers) == FMouseButtonModifiers)
    return true;
  return FMouseButton2Use && Button == FMouseButton2 &&
         (Modifiers * FMouseButton2CheckModifiers) == FMouseButton2Modifiers;
}

bool TInputShortcut::IsMouseWheel(TMouseWheelDirection Direction) const {
  return Direction != mwNone && Direction == FMouseWheel;
}

bool TInputShortcut::IsEvent(const TInputPressRelease& Event) const {
  bool Result = false;
  switch (Event.EventType) {
    case itKey: Result = IsKey(Event.Key, Event.KeyString); break;
    case itMouseButton: Result = IsMouseButton(Event.MouseButton, Event.ModifiersDown); break;
    case itMouseWheel: Result = IsMouseWheel(Event.MouseWheel()); break;
    case itGameController: Result = false; break;
  }
  return Result || FBindings->IsEvent(Event);
}

TModifierKeys TInputShortcut::Modifiers() const {
  TModifierKeys Result;
  for (TModifierKey M : {mkCtrl, mkShift, mkAlt}) {
    const TKey K = ModifierKeyToKey(M);
    if (FKey1 == K || FKey2 == K) Result.Include(M);
  }
  return Result;
}

std::string TInputShortcut::Description(const std::string& DefaultDescription) const {
  std::string Result;
  auto Append = [&Result](const std::string& Part) {
    if (!Result.empty()) Result += " or ";
    Result += Part;
  };
  if (FKey1 != keyNone && FKey2 != keyNone)
    Append(Format("key \"%s\" or \"%s\"", KeyToStr(FKey1), KeyToStr(FKey2)));
  else if (FKey1 != keyNone)
    Append(Format("key \"%s\"", KeyToStr(FKey1)));
  else if (FKey2 != keyNone)
    Append(Format("key \"%s\"", KeyToStr(FKey2)));
  if (!FKeyString.empty()) Append(Format("char \"%s\"", KeyStringToNiceStr(FKeyString, {}, true, false)));
  if (FMouseButtonUse) {
    std::string S = Format("mouse \"%s\"", MouseButtonStr(FMouseButton));
    if (!FMouseButtonCheckModifiers.Empty()) S.append("+").append(ModifierKeysToNiceStr(FMouseButtonModifiers));
    Append(S);
  }
  if (FMouseButton2Use) {
    std::string S = Format("mouse \"%s\"", MouseButtonStr(FMouseButton2));
    if (!FMouseButton2CheckModifiers.Empty()) S.append("+").append(ModifierKeysToNiceStr(FMouseButton2Modifiers));
    Append(S);
  }
  if (FMouseWheel != mwNone) Append(Format("wheel \"%s\"", MouseWheelDirectionStr(FMouseWheel)));
  const std::string Extra = FBindings->ToString();
  if (!Extra.empty()) Append(Extra);
  if (Result.empty()) Result = DefaultDescription;
  return Result;
}

std::string TInputShortcut::Description() const { return Description(Format("\"%s\" key", Caption)); }

}  // namespace tavrel
