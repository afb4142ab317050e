/*
 * Keeps components in ownership trees, where deleting one also deletes what it owns and tells the
 * components linked to it. `delete` enters through TObject's destroying delete, which runs
 * Teardown while the object is whole and only then the destructors. Owner lists, name index and
 * free-notification links hold raw pointers to each other's components, so inserting, renaming and
 * removing must update them in step. Deletion and a mere change of owner both arrive as opRemove;
 * csDestroying on the component tells them apart. The non-visual list and the observer rest on
 * that test to forget dead components.
 */
#include "base/TavrelComponents.h"

#include <algorithm>
#include <unordered_map>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"

namespace tavrel {

namespace {

// Works on plain bytes without the locale: 'Q' (81) becomes 81 - 65 + 97 = 113, 'q', while digits
// and bytes of multi-byte characters pass unchanged.
char AsciiLower(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; }

bool IsIdentStart(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }
bool IsIdentChar(char C) { return IsIdentStart(C) || (C >= '0' && C <= '9'); }

bool IsValidIdentifier(const std::string& S) {
  // The empty test must come first, since S[0] and begin() + 1 below need at least one character.
  // "Button1" passes, "1Button" fails here, and "a" passes because all_of is true for an empty
  // range.
  if (S.empty() || !IsIdentStart(S[0])) return false;
  return std::all_of(S.begin() + 1, S.end(), IsIdentChar);
}

// Removes every occurrence, keeps the order of the rest and does nothing when C is absent. Only
// pointer values are compared; C is not dereferenced.
void EraseAll(std::vector<TComponent*>& List, const TComponent* C) {
  List.erase(std::remove(List.begin(), List.end(), C), List.end());
}

bool Contains(const std::vector<TComponent*>& List, const TComponent* C) {
  return std::find(List.begin(), List.end(), C) != List.end();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TObject, TComponentClassInfo

void* TObject::operator new(std::size_t Size) { return ::operator new(Size); }

void TObject::operator delete(void* Memory) { ::operator delete(Memory); }

// A destroying delete replaces the usual sequence: the language runs no destructor before it, so
// this function must do the preparation, the destructor call and the release itself, in that
// order.
void TObject::operator delete(TObject* Object, std::destroying_delete_t) {
  if (!Object) return;
  Object->PrepareDestruction();
  // Finds the start of the most derived object, which is the address to release even when Object
  // points at a base inside it. It has to be taken before the destructor, because dynamic_cast
  // needs a living object.
  void* Memory = dynamic_cast<void*>(Object);
  // The destructor is virtual, so this runs the whole chain from the most derived class up.
  Object->~TObject();
  ::operator delete(Memory);
}

const TClassInfo& TObject::StaticClassInfo() {
  // The null Parent ends the walk in TClassInfo::InheritsFrom.
  static const TClassInfo Info{"TObject", nullptr, nullptr, nullptr, false};
  return Info;
}

std::string TObject::ToString() const { return ClassName(); }

// Classes are compared by the address of their TClassInfo, not by name, so each class needs a
// single instance of it. A class counts as inheriting from itself.
bool TClassInfo::InheritsFrom(const TClassInfo& Other) const {
  for (const TClassInfo* C = this; C; C = C->Parent)
    if (C == &Other) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// TComponent

const TClassInfo& TComponent::StaticClassInfo() {
  static const TClassInfo Info{"TComponent", &TObject::StaticClassInfo(), internal::ComponentFactory<TComponent>(),
                               &TComponent::Publish, false};
  return Info;
}

// Owned components by name (ASCII case-insensitive).
struct TComponent::TNameIndex {
  // Must agree with TEqual: names that differ only in ASCII case have to hash alike, or find would
  // look in the wrong bucket. Hash lower-cases each byte for this.
  struct THash {
    size_t operator()(const std::string& Key) const { return TComponentMap::Hash(Key); }
  };
  struct TEqual {
    bool operator()(const std::string& A, const std::string& B) const { return SameText(A, B); }
  };
  // The keys are copies of the names, so a rename must take the entry out under the old name and
  // add it under the new one.
  std::unordered_map<std::string, TComponent*, THash, TEqual> Map;
};

namespace {
// Below this many owned components a plain scan is as fast as the index.
constexpr size_t NameIndexThreshold = 32;
}  // namespace

void TComponent::IndexAdd(TComponent* Component) {
  if (!FNameIndex || Component->FName.empty()) return;
  // Two components of one owner with the same name (a ValidateRename override allows it): the
  // index cannot tell which comes first, so scan instead.
  if (!FNameIndex->Map.emplace(Component->FName, Component).second) FNameIndex.reset();
}

void TComponent::IndexRemove(TComponent* Component) {
  if (!FNameIndex || Component->FName.empty()) return;
  // Looks up the current FName, so this must run before the name changes. The pointer comparison
  // below keeps an entry that belongs to another component of the same name.
  const auto It = FNameIndex->Map.find(Component->FName);
  if (It != FNameIndex->Map.end() && It->second == Component) FNameIndex->Map.erase(It);
}

TComponent::TComponent(TComponent* Owner) {
  // Runs while only the TComponent part exists: the owner's opInsert handler cannot use derived
  // members yet. The name is still empty, so the duplicate check in InsertComponent finds nothing.
  if (Owner) Owner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Reached without the teardown for components that were not deleted through `delete`.
  Teardown();
}

void TComponent::Teardown() {
  // Lets the teardown run once: after `delete` has run it, the call from ~TComponent returns here.
  if (FTornDown) return;
  FTornDown = true;
  // Set before any handler runs, because Notification overrides read it to tell a deletion from a
  // change of owner. It also stops FindComponent from building a new index.
  FComponentState.Include(csDestroying);
  BeforeDestruction();
  NotifyAndDropLinks();
  // The children popped below leave without IndexRemove, so a kept index would hold pointers to
  // deleted components.
  FNameIndex.reset();
  NotifyOwnedWatchers();
  // Takes the last child afresh on each pass, so children that a destructor or handler removes or
  // adds meanwhile are handled too.
  while (!FComponents.empty()) {
    TComponent* Child = FComponents.back();
    FComponents.pop_back();
    // With no owner set, the child's own Teardown skips RemoveComponent and leaves this list alone
    // while the loop works on it.
    Child->FOwner = nullptr;
    delete Child;
  }
  if (FOwner) FOwner->RemoveComponent(this);
  // Links made while the teardown ran (by the handlers above) must not dangle either.
  NotifyAndDropLinks();
}

void TComponent::NotifyAndDropLinks() {
  // Each pass removes its entry before calling out and reads the list again, so a handler may drop
  // or add links without upsetting the loop.
  while (!FFreeNotifies.empty()) {
    TComponent* Other = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    // Drop the other side before the call: the other component may delete itself in it.
    EraseAll(Other->FFreeNotifies, this);
    Other->Notification(this, opRemove);
  }
}

void TComponent::NotifyOwnedWatchers() {
  // The owned components that asked to hear of this component's deletion, from the last to
  // the first; a handler may delete owned components meanwhile.
  int I = ComponentCount() - 1;
  while (I >= 0) {
    TComponent* Child = FComponents[static_cast<size_t>(I)];
    if (Child->FNotifyOfOwner) {
      // Cleared before the call, so the child hears this once, and because the handler may delete
      // Child, after which it must not be touched.
      Child->FNotifyOfOwner = false;
      Child->Notification(this, opRemove);
    }
    --I;
    if (I >= ComponentCount()) I = ComponentCount() - 1;
  }
}

TComponent* TComponent::Components(int Index) const {
  if (Index < 0 || Index >= ComponentCount()) throw EListError(Format("List index (%d) out of bounds", Index));
  return FComponents[static_cast<size_t>(Index)];
}

int TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  // A linear search, so calling this for every owned component costs quadratic time.
  const auto It = std::find(FOwner->FComponents.begin(), FOwner->FComponents.end(), this);
  return It == FOwner->FComponents.end() ? -1 : static_cast<int>(It - FOwner->FComponents.begin());
}

TComponent* TComponent::FindComponent(const std::string& Name) const {
  // Unnamed components may share an owner; returning null here keeps InsertComponent from taking
  // two of them for duplicates.
  if (Name.empty()) return nullptr;
  // The index is made on the first lookup with 32 or more owned components; with 31 the scan below
  // answers. Once made, it stays in use even if the count falls below 32.
  if (!FNameIndex && FComponents.size() >= NameIndexThreshold && !FComponentState.Contains(csDestroying)) {
    auto Index = std::make_unique<TNameIndex>();
    bool Unique = true;
    for (TComponent* C : FComponents)
      if (!C->FName.empty() && !Index->Map.emplace(C->FName, C).second) {
        // The partly filled index is discarded and the scan answers, which returns the earliest
        // inserted of the components sharing a name.
        Unique = false;
        break;
      }
    if (Unique) FNameIndex = std::move(Index);
  }
  if (FNameIndex) {
    const auto It = FNameIndex->Map.find(Name);
    return It == FNameIndex->Map.end() ? nullptr : It->second;
  }
  for (TComponent* C : FComponents)
    if (SameText(C->FName, Name)) return C;
  return nullptr;
}

void TComponent::SetName(const std::string& NewName) {
  // An exact comparison, so a change of case alone, "ok" to "OK", goes on and is stored;
  // ValidateRename does not treat it as a duplicate.
  if (NewName == FName) return;
  if (!NewName.empty() && !IsValidIdentifier(NewName))
    throw EComponentError(Format("\"%s\" is not a valid component name", NewName));
  // Validation comes before any change, so an exception leaves both the name and the index as they
  // were. Without an owner the component's own ValidateRename is asked with a null Component,
  // which the base accepts but an override may refuse.
  if (FOwner)
    FOwner->ValidateRename(this, FName, NewName);
  else
    ValidateRename(nullptr, FName, NewName);
  // The entry is found by the old name, so it must go before FName is assigned.
  if (FOwner) FOwner->IndexRemove(this);
  FName = NewName;
  if (FOwner) FOwner->IndexAdd(this);
}

void TComponent::ValidateRename(TComponent* Component, const std::string& CurName, const std::string& NewName) {
  if (!Component || Component->FOwner != this || NewName.empty() || SameText(CurName, NewName)) return;
  const TComponent* Existing = FindComponent(NewName);
  if (Existing && Existing != Component)
    throw EComponentError(Format("Duplicate name: A component named \"%s\" already exists", NewName));
}

void TComponent::InsertComponent(TComponent* Component) {
  if (!Component || Component->FOwner == this) return;
  // Checked before the component leaves its old owner, so when the name is taken the exception
  // leaves it where it was.
  const TComponent* Existing = FindComponent(Component->FName);
  if (Existing && Existing != Component)
    throw EComponentError(Format("Duplicate name: A component named \"%s\" already exists", Component->FName));
  if (Component->FOwner) Component->FOwner->RemoveComponent(Component);
  FComponents.push_back(Component);
  Component->FOwner = this;
  IndexAdd(Component);
  // Sent last, so that handlers find the component already listed, named in the index and owned.
  Notification(Component, opInsert);
}

void TComponent::RemoveComponent(TComponent* Component) {
  if (!Component || Component->FOwner != this) return;
  // Sent while the component is still in the list, so the component itself also receives the
  // forwarded opRemove and handlers still see its owner.
  Notification(Component, opRemove);
  IndexRemove(Component);
  EraseAll(FComponents, Component);
  // Must precede the FreeNotification call below, which would otherwise take this for the owner
  // and only set the flag again instead of making a link.
  Component->FOwner = nullptr;
  // A component that asked to hear of its owner's deletion keeps hearing of it as a link.
  if (Component->FNotifyOfOwner) {
    Component->FNotifyOfOwner = false;
    if (!Component->FComponentState.Contains(csDestroying) && !FComponentState.Contains(csDestroying))
      Component->FreeNotification(this);
  }
}

void TComponent::SetSubComponent(bool Value) {
  if (Value)
    FComponentStyle.Include(csSubComponent);
  else
    FComponentStyle.Exclude(csSubComponent);
}

void TComponent::FreeNotification(TComponent* Other) {
  if (!Other || Other == this) return;
  // An owner is recorded as a flag instead of a list entry; NotifyOwnedWatchers reads it when the
  // owner is torn down, and RemoveComponent turns it into a link.
  if (Other == FOwner) {
    FNotifyOfOwner = true;
    return;
  }
  // Both lists must name each other, since the side that dies walks only its own list. The
  // Contains tests keep repeated calls from causing repeated notifications.
  if (!Contains(FFreeNotifies, Other)) FFreeNotifies.push_back(Other);
  if (!Contains(Other->FFreeNotifies, this)) Other->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* Other) {
  if (!Other) return;
  EraseAll(FFreeNotifies, Other);
  EraseAll(Other->FFreeNotifies, this);
  // Also withdraws requests kept as flags, in both directions: this component watching its owner,
  // and Other watching this component as its owner.
  if (Other == FOwner) FNotifyOfOwner = false;
  if (Other->FOwner == this) Other->FNotifyOfOwner = false;
}

bool TComponent::HasFreeNotification(const TComponent* Other) const { return Contains(FFreeNotifies, Other); }

void TComponent::Notification(TComponent* Component, TOperation Operation) {
  // Only removals are forwarded: they let the other components drop their references. An
  // insertion forwarded to every owned component would make filling an owner with n
  // components cost n * n calls (a design of thousands of components), and nothing acts on it.
  if (Operation != opRemove) return;
  // Only a deletion ends a link: a component that moves to another owner stays linked.
  if (Component && Component->FComponentState.Contains(csDestroying)) RemoveFreeNotification(Component);
  // Walks backwards with the same index correction as NotifyOwnedWatchers. Each owned component
  // forwards in turn through its base call, so a removal reaches the whole subtree.
  int I = ComponentCount() - 1;
  while (I >= 0) {
    FComponents[static_cast<size_t>(I)]->Notification(Component, Operation);
    --I;
    if (I >= ComponentCount()) I = ComponentCount() - 1;
  }
}

// A flag, not a counter: after nested Loading calls, the first Loaded ends the state.
void TComponent::Loading() { FComponentState.Include(csLoading); }

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

// ---------------------------------------------------------------------------------------------
// TNonVisualComponentsEnumerator

TComponent* TNonVisualComponentsEnumerator::Current() const { return FParent->NonVisualComponents(FPosition); }

bool TNonVisualComponentsEnumerator::MoveNext() {
  // FPosition starts at -1, so MoveNext must be called before the first Current. With 2 members it
  // returns true at 0 and 1, then false at 2, where Current would raise ERangeError.
  ++FPosition;
  return FPosition < FParent->NonVisualComponentsCount();
}

TComponent* TNonVisualComponentsEnumerator::TIterator::operator*() const {
  return Parent->NonVisualComponents(Index);
}

bool TNonVisualComponentsEnumerator::TIterator::operator!=(TEnd) const {
  // The count is read on each comparison, so members appended during a range-for are visited too.
  return Index < Parent->NonVisualComponentsCount();
}

// ---------------------------------------------------------------------------------------------
// TTavrelComponent

TTavrelComponent::~TTavrelComponent() = default;

std::string TTavrelComponent::GetMainText() const { return std::string(); }

void TTavrelComponent::SetMainText(const std::string&) {}

void TTavrelComponent::TranslateTexts(const TTranslatePropertyEvent&) {}

TPropertyGroups TTavrelComponent::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Name") return TPropertyGroups{pgBasic};
  return TPropertyGroups();
}

bool TTavrelComponent::HasValueToStore() const { return true; }

void TTavrelComponent::DesignInfoLines(TTavrelStringList&) const {}

void TTavrelComponent::DesignWarningLines(TTavrelStringList&) const {}

void TTavrelComponent::SetName(const std::string& NewName) {
  if (NewName == Name()) return;
  // Decided before the rename, while Name() is still the old name. With name and text both
  // "Label1", renaming to "Title" changes both; a text "Hello" stays. An unnamed component with an
  // empty text also matches, so its first name becomes its text.
  bool MainTextFollows = !FIsLoading && GetMainText() == Name();
  if (MainTextFollows) {
    // The cast gives null for no owner and for an owner that is not a TTavrelComponent; neither
    // holds the text back.
    const auto* OwnerComponent = dynamic_cast<const TTavrelComponent*>(Owner());
    if (OwnerComponent && OwnerComponent->IsLoading()) MainTextFollows = false;
  }
  // May throw for an invalid or duplicate name; the main text is then left unchanged.
  TComponent::SetName(NewName);
  if (MainTextFollows) SetMainText(NewName);
}

int TTavrelComponent::NonVisualComponentsCount() const {
  return FNonVisualComponents ? static_cast<int>(FNonVisualComponents->size()) : 0;
}

TComponent* TTavrelComponent::NonVisualComponents(int Index) const {
  if (!FNonVisualComponents || Index < 0 || Index >= NonVisualComponentsCount())
    throw ERangeError("Range check error");
  return (*FNonVisualComponents)[static_cast<size_t>(Index)];
}

void TTavrelComponent::AddNonVisualComponent(TComponent* NonVisualComponent) {
  if (!NonVisualComponent) return;
  if (!FNonVisualComponents) FNonVisualComponents = std::make_unique<std::vector<TComponent*>>();
  FNonVisualComponents->push_back(NonVisualComponent);
  // The link brings the member's deletion to Notification, which removes it from the list.
  // Appending a member twice gives two entries but still one link.
  FreeNotification(NonVisualComponent);
}

void TTavrelComponent::Notification(TComponent* Component, TOperation Operation) {
  TComponent::Notification(Component, Operation);
  // A member that only leaves an owner (a removal forwarded to us) stays in the list, and its
  // link stays too.
  if (Operation != opRemove || !Component || !FNonVisualComponents ||
      !Component->ComponentState().Contains(csDestroying))
    return;
  // Removes all entries of a member that was appended more than once, so none is left dangling.
  EraseAll(*FNonVisualComponents, Component);
}

void TTavrelComponent::BeginLoadingFromDesign() {
  Loading();
  FIsLoading = true;
}

void TTavrelComponent::EndLoadingFromDesign() {
  // Cleared before Loaded runs, so an override of Loaded sees IsLoading() false and a rename made
  // there can carry the main text along.
  FIsLoading = false;
  Loaded();
}

void TTavrelComponent::SerializeExtra(TSerializationProcess& SerializationProcess) {
  // Hands over three callbacks under one key: one lists the members to store, one appends a
  // member, one deletes the stored members.
  SerializationProcess.ReadWriteList("NonVisualComponents",
                                     TListEnumerateEvent(this, &TTavrelComponent::SerializeNonVisualEnumerate),
                                     TListAddEvent(this, &TTavrelComponent::AddNonVisualComponent),
                                     TListClearEvent(this, &TTavrelComponent::SerializeNonVisualClear));
}

namespace {
// Used both for listing and for clearing, so members that are not written to a design are not
// deleted by a clear either.
bool IsStoredNonVisual(const TComponent* C) {
  return !C->ComponentStyle().Contains(csSubComponent) && !C->ComponentStyle().Contains(csTransient);
}
}  // namespace

void TTavrelComponent::SerializeNonVisualEnumerate(const TListEnumerateAddEvent& Add) {
  for (int I = 0; I < NonVisualComponentsCount(); ++I) {
    TComponent* C = (*FNonVisualComponents)[static_cast<size_t>(I)];
    if (IsStoredNonVisual(C)) Add(C);
  }
}

void TTavrelComponent::SerializeNonVisualClear() {
  for (int I = NonVisualComponentsCount() - 1; I >= 0; --I) {
    // One deletion can remove several entries. For the list A, B, A, deleting A at index 2 leaves
    // only B; index 1 is then outside and skipped, and index 0 deletes B.
    if (I >= NonVisualComponentsCount()) continue;
    TComponent* C = (*FNonVisualComponents)[static_cast<size_t>(I)];
    // Deleting it takes it out of the list (through the free notification).
    if (IsStoredNonVisual(C)) delete C;
  }
}

// ---------------------------------------------------------------------------------------------
// SuggestComponentName

std::string SuggestComponentName(const std::string& ClassName, const TComponent* Owner, const std::string& BaseName) {
  std::string Base = BaseName;
  if (Base.empty()) {
    std::string Rest = ClassName;
    // Longest prefix first, since "T" also fits the others and the loop stops at the first match:
    // "TTavrelButton" gives "Button", not "TavrelButton".
    for (const char* Prefix : {"TTavrelUserInterface", "TTavrel", "T"}) {
      if (HasPrefix(Prefix, Rest, true)) {
        Rest.erase(0, std::char_traits<char>::length(Prefix));
        break;
      }
    }
    for (const char* Dim : {"2D", "3D"}) {
      // Moves a leading dimension to the end: "2DButton" becomes "Button2D", so the first
      // suggestion is "Button2D1".
      if (HasPrefix(Dim, Rest, true)) Rest = Rest.substr(2) + Rest.substr(0, 2);
    }
    // A class name that is nothing but a prefix leaves no text; this also makes Rest[0] below
    // valid.
    if (Rest.empty()) Rest = "Group";
    // An identifier cannot start with a digit, so a remainder of "2D" becomes "Component2D". A
    // BaseName given by the caller skips all these steps.
    if (Rest[0] >= '0' && Rest[0] <= '9') Rest = "Component" + Rest;
    Base = Rest;
  }
  // Takes the lowest free number, filling gaps: with Button1 and Button3 present the result is
  // "Button2". Without an owner it is always number 1.
  for (int64_t N = 1;; ++N) {
    std::string Candidate = Base + IntToStr(N);
    if (!Owner || !Owner->FindComponent(Candidate)) return Candidate;
  }
}

// ---------------------------------------------------------------------------------------------
// TComponentMap

uint32_t TComponentMap::Hash(const std::string& Key) {
  uint32_t H = 2166136261u;
  for (char C : Key) {
    // The cast to uint8_t keeps bytes above 127 from being sign-extended into the upper bits. The
    // multiplication wraps modulo 2^32, which unsigned arithmetic defines.
    H ^= static_cast<uint8_t>(AsciiLower(C));
    H *= 16777619u;
  }
  return H;
}

bool TComponentMap::TEqual::operator()(const std::string& A, const std::string& B) const {
  return SameText(A, B);
}

void TComponentMap::AddOrSetValue(const std::string& Key, TComponent* Value) {
  if (Key.empty()) throw EListError("Cannot add empty key to TComponentMap");
  if (!Value) throw EListError("Cannot add nil value to TComponentMap");
  // The map stores the bare pointer and makes no free-notification link, so an entry must be
  // removed before its component is deleted.
  FMap.insert_or_assign(Key, Value);
}

bool TComponentMap::TryGetValue(const std::string& Key, TComponent*& Value) const {
  const auto It = FMap.find(Key);
  if (It == FMap.end()) {
    // A miss also overwrites Value, so no earlier pointer stays in it. After a hit it is not null,
    // because AddOrSetValue refuses null.
    Value = nullptr;
    return false;
  }
  Value = It->second;
  return true;
}

// ---------------------------------------------------------------------------------------------
// TFreeNotificationObserver

TFreeNotificationObserver::~TFreeNotificationObserver() {
  // Not deleted through `delete` (so BeforeDestruction did not run): detach now.
  if (!ComponentState().Contains(csDestroying)) TFreeNotificationObserver::BeforeDestruction();
  MarkFreed();
}

void TFreeNotificationObserver::BeforeDestruction() {
  TComponent::BeforeDestruction();
  // Only logs; the destruction goes on. The flag is set only while a handler runs with
  // EnableFreeingFromNotification false.
  if (FInsideNotification)
    LogWarningNoCategory(
        "TFreeNotificationObserver is being freed while processing OnFreeNotification. This will lead to "
        "undefined behavior later, as our instance will be invalid when OnFreeNotification ends. To fix this, "
        "either change TFreeNotificationObserver.EnableFreeingFromNotification to true, or make sure to not free "
        "this instance from inside OnFreeNotification.");
  // Ends the watch before Teardown sends its notifications, so the observed component keeps no
  // link to this dying observer.
  SetObserved(nullptr);
  MarkFreed();
}

void TFreeNotificationObserver::MarkFreed() {
  // The guards are local variables in the running Notification calls, chained through Prev;
  // marking them tells each of those calls that the observer is gone.
  for (TFreedGuard* G = FFreedGuards; G; G = G->Prev) G->Freed = true;
  FFreedGuards = nullptr;
}

void TFreeNotificationObserver::SetObserved(TComponent* Value) {
  if (FObserved == Value) return;
  // The old link goes first, or the former target's deletion would still reach this observer. If
  // the new target is the owner, the request is kept as FNotifyOfOwner and still arrives.
  if (FObserved) RemoveFreeNotification(FObserved);
  FObserved = Value;
  if (FObserved) FreeNotification(FObserved);
}

void TFreeNotificationObserver::SetEnableFreeingFromNotification(bool Value) {
  if (FEnableFreeingFromNotification == Value) return;
  if (FInsideNotification)
    throw EInternalError(
        "Cannot change TFreeNotificationObserver.EnableFreeingFromNotification from inside OnFreeNotification "
        "event handler.");
  FEnableFreeingFromNotification = Value;
}

void TFreeNotificationObserver::Notification(TComponent* Component, TOperation Operation) {
  // The base call comes first: it drops the link to the dying component and forwards the removal
  // to owned components.
  TComponent::Notification(Component, Operation);
  // Only a deletion counts: an observed component that moves to another owner stays observed.
  if (Operation != opRemove || !Component || Component != FObserved ||
      !Component->ComponentState().Contains(csDestroying))
    return;

  if (!OnFreeNotification) {
    FObserved = nullptr;  // the base already dropped the link
    return;
  }
  if (FInsideNotification)
    throw EInternalError(
        "We got TFreeNotificationObserver.Notification during OnFreeNotification on the same instance. This is "
        "invalid, as it could cause infinite recursion in event processing.");

  // The handler may delete this observer (and with it the delegate): call a copy, and learn
  // through the guard whether this object still exists afterwards.
  const TFreeNotificationEvent Handler = OnFreeNotification;
  // Put at the head of the chain and unlinked on both ways out, so no pointer to this stack
  // variable outlives the call.
  TFreedGuard Guard{false, FFreedGuards};
  FFreedGuards = &Guard;
  // Kept in a local so that setting and clearing FInsideNotification follow the same answer,
  // whatever the handler does to the property.
  const bool MayFree = FEnableFreeingFromNotification;
  if (!MayFree) FInsideNotification = true;
  try {
    // The handler may call SetObserved with another component; the comparison at the end then
    // keeps that new target instead of clearing it.
    Handler(this);
  } catch (...) {
    // When the handler deleted the observer and then threw, its members no longer exist, so only
    // the exception is passed on.
    if (!Guard.Freed) {
      FFreedGuards = Guard.Prev;
      if (!MayFree) FInsideNotification = false;
    }
    throw;
  }
  if (Guard.Freed) return;  // deleted by the handler: touch nothing
  FFreedGuards = Guard.Prev;
  if (!MayFree) FInsideNotification = false;
  // Forget the deleted component (its link is already gone), so nothing touches it later.
  if (FObserved == Component) SetObserved(nullptr);
}

}  // namespace tavrel
