/*
 * Keeps the tree of controls, passes changes up it, and draws and stores the controls in it. An
 * insertion goes through the child list, which takes the control out of its old place, ties it to
 * the container and the parent, and reports the change. Most setters store a new value and then
 * call VisibleChange, which tells the container, the event handler and the ancestors in turn.
 * Drawing walks the same lists from index 0 upwards, so later members are painted over earlier
 * ones. Lists and theme or tooltip links hold plain pointers, which free notifications clear when
 * the target is destroyed.
 */
#include "ui/TavrelUIControls.h"

#include <algorithm>
#include <cmath>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelPropertyAccess.h"
#include "files/TavrelComponentSerialize.h"
#include "math/TavrelBorder.h"
#include "math/TavrelVectorsPersistent.h"
#include "ui/TavrelTheme.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIRender.h"

namespace tavrel {


// ---------------------------------------------------------------------------------------------
// TInternalChildrenControls

// Receives the free notifications of the members and takes a deleted member out of the list.
class TInternalChildrenControls::TCaptureFreeNotifications : public TComponent {
 public:
  // It has no owner component, because the list holds it through a unique_ptr.
  explicit TCaptureFreeNotifications(TInternalChildrenControls* List) : TComponent(nullptr), FList(List) {}

 protected:
  void Notification(TComponent* Component, TOperation Operation) override {
    TComponent::Notification(Component, Operation);
    if (Operation != opRemove) return;
    for (size_t I = 0; I < FList->FList.size(); ++I) {
      TComponent* Member = FList->FList[I];
      if (Member != Component) continue;
      // The cast depends on the type the object still has at this moment. While it is still a
      // control, the normal removal runs: parent reset, detach from the container, change report.
      if (dynamic_cast<TTavrelUserInterface*>(Component)) {
        FList->RemoveAt(static_cast<int>(I));
      } else {
        // Only the component part is left (a control torn down by ~TComponent): forget it
        // without touching it.
        FList->FList.erase(FList->FList.begin() + static_cast<std::ptrdiff_t>(I));
        // FParent is not reset and no change is reported on this path, since both need the control
        // part of the object.
        if (FList->FContainer) FList->FContainer->ForgetComponent(Component);
      }
      // One match is enough because InsertRaw refuses duplicates. The erase has also shifted the
      // later indexes, so the loop must not go on.
      return;
    }
  }

 private:
  // Plain back pointer; the list owns this object and clears its members before the object goes
  // away.
  TInternalChildrenControls* FList;
};

TInternalChildrenControls::TInternalChildrenControls(TTavrelUserInterface* ParentControl)
    : FParentControl(ParentControl), FCaptureFreeNotifications(std::make_unique<TCaptureFreeNotifications>(this)) {}

// Clear has to run in the destructor body, while FCaptureFreeNotifications still exists, because
// Removed uses it to end each member's notification.
TInternalChildrenControls::~TInternalChildrenControls() {
  // The members stay alive (their owners own them); they only leave the tree.
  Clear();
}

TTavrelUserInterface* TInternalChildrenControls::Items(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(Format("List index (%d) out of bounds", Index));
  return FList[static_cast<size_t>(Index)];
}

// Compares addresses and does not look into Control, so it also accepts null and then returns -1.
int TInternalChildrenControls::IndexOf(const TTavrelUserInterface* Control) const {
  for (size_t I = 0; I < FList.size(); ++I)
    if (FList[I] == Control) return static_cast<int>(I);
  return -1;
}

void TInternalChildrenControls::InsertFront(TTavrelUserInterface* Control) { Insert(Count(), Control); }

void TInternalChildrenControls::InsertBack(TTavrelUserInterface* Control) { InsertRaw(0, Control); }

// Places Control at Index, but moves it down past a run of KeepInFront members directly below that
// position. With members A, B, K, where K has KeepInFront, inserting D at 3 finds K at 2, stops at
// B at 1 and puts D at 2, giving A, B, D, K.
void TInternalChildrenControls::Insert(int Index, TTavrelUserInterface* Control) {
  Index = std::clamp(Index, 0, Count());
  if (Control && !Control->KeepInFront() && Index > 0 && FList[static_cast<size_t>(Index - 1)]->KeepInFront()) {
    int I = Index - 1;
    while (I >= 0 && FList[static_cast<size_t>(I)]->KeepInFront()) --I;
    Index = I + 1;
  }
  InsertRaw(Index, Control);
}

void TInternalChildrenControls::InsertRaw(int Index, TTavrelUserInterface* Control) {
  // The checks that throw come before the first change, so a refused control stays where it was in
  // its old tree.
  if (!Control) throw EInvalidOperation("Cannot insert nil as a UI control");
  // A control under itself or under its own descendant would make the tree a cycle.
  for (TTavrelUserInterface* A = FParentControl; A; A = A->Parent())
    if (A == Control)
      throw EInvalidOperation("Cannot insert UI control " + Control->NameForMessages() +
                              " as a child of itself or of its own descendant");
  if (IndexOf(Control) >= 0)
    throw EInvalidOperation("UI control " + Control->NameForMessages() + " is already in this list");
  if ((Control->Container() || Control->Parent()) && (FContainer || FParentControl)) {
    LogWarning("UI",
               "Inserting to the UI list (InsertFront, InsertBack) an item that is already a part of other UI list: " +
                   Control->NameForMessages() +
                   ". The result is undefined, you cannot insert the same TTavrelUserInterface instance multiple "
                   "times.");
  }
  // Leave the old list first, so that the control is in one tree only.
  if (Control->Parent())
    Control->Parent()->RemoveChild(Control);
  else if (Control->Container() && Control->Container()->Controls().IndexOf(Control) >= 0)
    Control->Container()->Controls().Remove(Control);
  // Index still fits: Control was not a member here, so taking it out of another list has not
  // shifted this one.
  FList.insert(FList.begin() + Index, Control);
  Added(Control);
}

// Takes over a control that is already in FList. AttachControl runs while FParent is still null,
// so a change the control reports during that call does not climb to the new parent. The report
// for the whole insertion comes last, when list, container and parent agree.
void TInternalChildrenControls::Added(TTavrelUserInterface* Control) {
  FCaptureFreeNotifications->FreeNotification(Control);
  if (FContainer) FContainer->AttachControl(Control);
  Control->FParent = FParentControl;
  AfterChange(Control);
}

// Undoes Added for a control that has already left FList. FParent is cleared first, so changes
// reported while detaching do not reach the old parent.
void TInternalChildrenControls::Removed(TTavrelUserInterface* Control) {
  Control->FParent = nullptr;
  if (FContainer) FContainer->DetachControl(Control);
  FCaptureFreeNotifications->RemoveFreeNotification(Control);
  AfterChange(Control);
}

// Reports that the membership changed. A live parent does it through its own VisibleChange, which
// also reaches its ancestors and drops their cached auto sizes. For a top-level list, or a parent
// that is being destroyed, the container is told directly, so that no virtual method or event of
// the dying parent runs. Without a container nothing is reported.
void TInternalChildrenControls::AfterChange(TTavrelUserInterface* Control) {
  if (!FContainer) return;
  if (!FParentControl || FParentControl->ComponentState().Contains(csDestroying))
    FContainer->ControlsVisibleChange(Control, TUiChanges{ucChildren}, false);
  else
    FParentControl->VisibleChange(TUiChanges{ucChildren});
}

// Index must be valid, as it is not checked here. The member is erased before Removed runs, so
// code called from there already sees the shorter list.
void TInternalChildrenControls::RemoveAt(int Index) {
  TTavrelUserInterface* C = FList[static_cast<size_t>(Index)];
  FList.erase(FList.begin() + Index);
  Removed(C);
}

void TInternalChildrenControls::Remove(TTavrelUserInterface* Control) {
  const int I = IndexOf(Control);
  if (I >= 0) RemoveAt(I);
}

// Takes members from the end and reads the list afresh each time, so it also copes with callbacks
// that remove further members.
void TInternalChildrenControls::Clear() {
  while (!FList.empty()) RemoveAt(Count() - 1);
}

void TInternalChildrenControls::Assign(const TInternalChildrenControls& Source) {
  Clear();
  // A copy is needed because InsertFront takes each control out of its present parent, which
  // shrinks Source.FList while the loop is running.
  const std::vector<TTavrelUserInterface*> Items = Source.FList;
  for (TTavrelUserInterface* C : Items) InsertFront(C);
}

// Moves the members from the old container to the new one. FContainer names the old one during the
// detach loop and the new one during the attach loop. Both loops walk a copy, so a change to the
// list made by those calls does not break the iteration.
void TInternalChildrenControls::SetContainer(TTavrelContainer* Value) {
  if (FContainer == Value) return;
  if (FContainer)
    for (TTavrelUserInterface* C : std::vector<TTavrelUserInterface*>(FList)) FContainer->DetachControl(C);
  FContainer = Value;
  if (FContainer)
    for (TTavrelUserInterface* C : std::vector<TTavrelUserInterface*>(FList)) FContainer->AttachControl(C);
}

// Raises a counter in each member, so that nested Begin and End pairs work. The list should hold
// the same members at the matching End call, because the counts are kept in the controls and not
// in the list.
void TInternalChildrenControls::BeginDisableContextOpenClose() {
  for (TTavrelUserInterface* C : FList) ++C->FDisableContextOpenClose;
}

void TInternalChildrenControls::EndDisableContextOpenClose() {
  for (TTavrelUserInterface* C : FList) --C->FDisableContextOpenClose;
}

// ---------------------------------------------------------------------------------------------
// TTavrelUserInterface: construction, tree

TTavrelUserInterface::TTavrelUserInterface(TComponent* Owner) : TTavrelComponent(Owner) {
  // The border and the two observers are created with this control as owner, so the fields hold
  // them as plain pointers and Notification clears them on removal.
  FBorder = new TBorder(this);
  FBorder->SetSubComponent(true);
  FBorder->SetName("Border");
  // An edit of the border's own values does not pass through a setter of this class, so the border
  // reports it through this callback.
  FBorder->InternalOnChange = TNotifyEvent(this, &TTavrelUserInterface::BorderChange);
  FCustomThemeObserver = new TFreeNotificationObserver(this);
  FCustomThemeObserver->OnFreeNotification = {this, &TTavrelUserInterface::CustomThemeFreed};
  FTooltipControlObserver = new TFreeNotificationObserver(this);
  FTooltipControlObserver->OnFreeNotification = {this, &TTavrelUserInterface::TooltipControlFreed};

  // The two persistent objects read and write through the control's own getters and setters, so
  // there is no second copy of the value and a write reports its change as usual. Their defaults
  // come from the fields' initial values, so this must run before anything alters those fields.
  FBorderColorPersistent = std::make_unique<TTavrelColorPersistent>(nullptr);
  FBorderColorPersistent->OnGetValue = {this, &TTavrelUserInterface::BorderColor};
  FBorderColorPersistent->OnSetValue = {this, &TTavrelUserInterface::SetBorderColor};
  FBorderColorPersistent->DefaultValue = FBorderColor;
  FTranslationPersistent = std::make_unique<TTavrelVector2Persistent>(nullptr);
  FTranslationPersistent->OnGetValue = {this, &TTavrelUserInterface::Translation};
  FTranslationPersistent->OnSetValue = {this, &TTavrelUserInterface::SetTranslation};
  FTranslationPersistent->DefaultValue = FTranslation;
}

// Takes the control apart in order: drawing state first, then the child list, then the base class.
// unique_ptr::reset empties FChildren before it destroys the list, so code called back while the
// children leave sees ChildrenCount as 0.
void TTavrelUserInterface::BeforeDestruction() {
  if (InsideEventCount != 0)
    LogWarningNoCategory(Format(
        "Component \"%s\" (class \"%s\") is being destroyed while processing its own event \"%s\". This can lead to "
        "undefined behavior and crashes. Defer destroying it to later, e.g. with ApplicationProperties.FreeDelayed.",
        Name(), ClassName(), InsideEventName));
  GLContextClose();
  // The children stay alive, with no parent.
  FChildren.reset();
  TTavrelComponent::BeforeDestruction();
}

// Defaulted here and not in the header, because the unique_ptr members need the complete types
// that the header only declares.
TTavrelUserInterface::~TTavrelUserInterface() = default;

// Clears pointers to components that are going away. The observers may go before the last setter
// call, which is why SetCustomTheme and SetTooltipControl test them, and drawing tests FBorder for
// the same reason.
void TTavrelUserInterface::Notification(TComponent* Component, TOperation Operation) {
  TTavrelComponent::Notification(Component, Operation);
  if (Operation != opRemove) return;
  if (Component == FBorder) FBorder = nullptr;
  if (Component == FCustomThemeObserver) FCustomThemeObserver = nullptr;
  if (Component == FTooltipControlObserver) FTooltipControlObserver = nullptr;
  if (Component == FContainer) FContainer = nullptr;
}

// Going through the setter also ends the observation and asks for a redraw; GetTheme then falls
// back to the global theme.
void TTavrelUserInterface::CustomThemeFreed(TFreeNotificationObserver*) { SetCustomTheme(nullptr); }
void TTavrelUserInterface::TooltipControlFreed(TFreeNotificationObserver*) { SetTooltipControl(nullptr); }

// The list is made at the first insertion, so a control without children carries none. It has to
// be given the container here, because SetContainer passes a container on only to a list that
// already exists.
void TTavrelUserInterface::EnsureChildren() {
  if (!FChildren) {
    FChildren = std::make_unique<TInternalChildrenControls>(this);
    FChildren->SetContainer(FContainer);
  }
}

void TTavrelUserInterface::InsertFront(TTavrelUserInterface* Child) {
  EnsureChildren();
  FChildren->InsertFront(Child);
}

void TTavrelUserInterface::InsertBack(TTavrelUserInterface* Child) {
  EnsureChildren();
  FChildren->InsertBack(Child);
}

void TTavrelUserInterface::InsertControl(int Index, TTavrelUserInterface* Child) {
  EnsureChildren();
  FChildren->Insert(Index, Child);
}

void TTavrelUserInterface::RemoveChild(TTavrelUserInterface* Child) {
  if (FChildren) FChildren->Remove(Child);
}

void TTavrelUserInterface::ClearChildren() {
  if (FChildren) FChildren->Clear();
}

int TTavrelUserInterface::ChildrenCount() const { return FChildren ? FChildren->Count() : 0; }

TTavrelUserInterface* TTavrelUserInterface::GetChild(int Index) const {
  // Without a list there is no valid index, so the error is the same one that the list itself
  // raises.
  if (!FChildren) throw EListError(Format("List index (%d) out of bounds", Index));
  return FChildren->Items(Index);
}

namespace {
// begin and end must come from the same vector to be comparable, so both use this one shared empty
// vector when there is no child list.
const std::vector<TTavrelUserInterface*>& NoChildren() {
  static const std::vector<TTavrelUserInterface*> Empty;
  return Empty;
}
}  // namespace

std::vector<TTavrelUserInterface*>::const_iterator TTavrelUserInterface::begin() const {
  return FChildren ? FChildren->begin() : NoChildren().begin();
}
std::vector<TTavrelUserInterface*>::const_iterator TTavrelUserInterface::end() const {
  return FChildren ? FChildren->end() : NoChildren().end();
}

// One ancestor with Exists off is enough for false, just as RenderControl skips a whole subtree at
// such a control.
bool TTavrelUserInterface::ExistsWithAncestors() const {
  for (const TTavrelUserInterface* C = this; C; C = C->FParent)
    if (!C->FExists) return false;
  return true;
}

TTavrelTheme* TTavrelUserInterface::GetTheme() const { return FCustomTheme ? FCustomTheme : Theme(); }

// A control named Ok gives "Ok" in quotes followed by its class in parentheses; an empty name
// gives <unnamed> and the class.
std::string TTavrelUserInterface::NameForMessages() const {
  if (!Name().empty()) return "\"" + Name() + "\" (" + ClassName() + ")";
  return std::string("<unnamed> (") + ClassName() + ")";
}

// Delta replaces Translation.X and leaves Y as it was. Each of the three setters compares and
// reports by itself, so one call can report up to three rectangle changes.
void TTavrelUserInterface::AnchorHorizontal(THorizontalPosition Position, float Delta) {
  SetHorizontalAnchorSelf(Position);
  SetHorizontalAnchorParent(Position);
  SetTranslation({Delta, FTranslation.Y});
}

void TTavrelUserInterface::AnchorVertical(TVerticalPosition Position, float Delta) {
  SetVerticalAnchorSelf(Position);
  SetVerticalAnchorParent(Position);
  SetTranslation({FTranslation.X, Delta});
}

// ---------------------------------------------------------------------------------------------
// Property setters

void TTavrelUserInterface::RectangleChanged() { VisibleChange(TUiChanges{ucRectangle}); }

void TTavrelUserInterface::BorderChange(TObject*) { RectangleChanged(); }

void TTavrelUserInterface::SetCursor(TMouseCursor Value) {
  if (FCursor == Value) return;
  FCursor = Value;
  VisibleChange(TUiChanges{ucCursor});
  CursorChange();
}

void TTavrelUserInterface::SetExists(bool Value) {
  if (FExists == Value) return;
  FExists = Value;
  VisibleChange(TUiChanges{ucExists});
  // ucExists does not drop cached auto sizes in VisibleChange, but ucChildrenExists does. This
  // second report therefore makes the parent and its ancestors measure their children again.
  if (FParent) FParent->VisibleChange(TUiChanges{ucChildrenExists});
}

// Defines a setter that ignores an equal value, stores a new one and then reports ucRectangle.
// Storing first means that handlers already read the new value.
#define TAVREL_RECT_SETTER(Method, Field, Type) \
  void TTavrelUserInterface::Method(Type Value) { \
    if (Field == Value) return;                   \
    Field = Value;                                \
    RectangleChanged();                           \
  }
TAVREL_RECT_SETTER(SetLeft, FLeft, float)
TAVREL_RECT_SETTER(SetBottom, FBottom, float)
TAVREL_RECT_SETTER(SetWidth, FWidth, float)
TAVREL_RECT_SETTER(SetHeight, FHeight, float)
TAVREL_RECT_SETTER(SetWidthFraction, FWidthFraction, float)
TAVREL_RECT_SETTER(SetHeightFraction, FHeightFraction, float)
TAVREL_RECT_SETTER(SetFullSize, FFullSize, bool)
TAVREL_RECT_SETTER(SetHorizontalAnchorSelf, FHorizontalAnchorSelf, THorizontalPosition)
TAVREL_RECT_SETTER(SetHorizontalAnchorParent, FHorizontalAnchorParent, THorizontalPosition)
TAVREL_RECT_SETTER(SetVerticalAnchorSelf, FVerticalAnchorSelf, TVerticalPosition)
TAVREL_RECT_SETTER(SetVerticalAnchorParent, FVerticalAnchorParent, TVerticalPosition)
#undef TAVREL_RECT_SETTER

void TTavrelUserInterface::SetTranslation(const TVector2& Value) {
  if (FTranslation.X == Value.X && FTranslation.Y == Value.Y) return;
  FTranslation = Value;
  RectangleChanged();
}

void TTavrelUserInterface::SetBorderColor(const TTavrelColor& Value) {
  if (FBorderColor.X == Value.X && FBorderColor.Y == Value.Y && FBorderColor.Z == Value.Z && FBorderColor.W == Value.W)
    return;
  FBorderColor = Value;
  // A colour does not alter any rectangle, so ucRender is enough and cached auto sizes stay valid.
  VisibleChange(TUiChanges{ucRender});
}

void TTavrelUserInterface::SetAutoSizeToChildren(bool Value) {
  if (FAutoSizeToChildren == Value) return;
  FAutoSizeToChildren = Value;
  // Dropped when switching either way, so a size cached earlier is not taken up again after
  // switching off and on.
  FAutoSizeComputed = false;
}

void TTavrelUserInterface::SetAutoSizeToChildrenPaddingRight(float Value) {
  if (FAutoSizeToChildrenPaddingRight == Value) return;
  FAutoSizeToChildrenPaddingRight = Value;
  FAutoSizeComputed = false;
}

void TTavrelUserInterface::SetAutoSizeToChildrenPaddingTop(float Value) {
  if (FAutoSizeToChildrenPaddingTop == Value) return;
  FAutoSizeToChildrenPaddingTop = Value;
  FAutoSizeComputed = false;
}

void TTavrelUserInterface::SetCulling(bool Value) {
  if (FCulling == Value) return;
  FCulling = Value;
  // Without this, CullingVisible would go on returning an old false until the next draw.
  if (!Value) FCullingVisible = true;
  VisibleChange(TUiChanges{ucRender});
}

void TTavrelUserInterface::SetClipChildren(bool Value) {
  if (FClipChildren == Value) return;
  FClipChildren = Value;
  VisibleChange(TUiChanges{ucRender});
}

void TTavrelUserInterface::SetCustomTheme(TTavrelTheme* Value) {
  if (FCustomTheme == Value) return;
  FCustomTheme = Value;
  // The observer must follow the new value, otherwise the theme could be destroyed with
  // FCustomTheme still pointing at it. Null ends the observation.
  if (FCustomThemeObserver) FCustomThemeObserver->SetObserved(Value);
  VisibleChange(TUiChanges{ucRender});
}

void TTavrelUserInterface::SetTooltipControl(TTavrelUserInterface* Value) {
  if (FTooltipControl == Value) return;
  FTooltipControl = Value;
  if (FTooltipControlObserver) FTooltipControlObserver->SetObserved(Value);
  VisibleChange(TUiChanges{ucRender});
}

void TTavrelUserInterface::SetUIScaleEnabled(bool Value) {
  if (FUIScaleEnabled == Value) return;
  FUIScaleEnabled = Value;
  CheckUIScaleChanged();
}

// ---------------------------------------------------------------------------------------------
// Virtual operations

void TTavrelUserInterface::RenderChildren(const TRectangle& ViewportRect) {
  if (!FChildren) return;
  // Count is read again at each step, because drawing a child may run handlers that change the
  // list.
  for (int I = 0; I < FChildren->Count(); ++I) RenderControl(FChildren->Items(I), ViewportRect);
}

// The tooltip is an ordinary control that is switched on and off through its Exists; without one
// the call does nothing.
void TTavrelUserInterface::SetTooltipShown(bool Value) {
  if (FTooltipControl) FTooltipControl->SetExists(Value);
}

// The size counts as known only with a container that is not being destroyed and whose GL state is
// ready. The three methods below return zeros in other cases, so callers need no null test.
bool TTavrelUserInterface::ContainerSizeKnown() const {
  return FContainer && !FContainer->ComponentState().Contains(csDestroying) && FContainer->GLInitialized();
}

uint32_t TTavrelUserInterface::ContainerWidth() const {
  // The lower bound of 0 matters for the cast: -1 would turn into 4294967295.
  return ContainerSizeKnown() ? static_cast<uint32_t>(std::max(0, FContainer->Width())) : 0;
}

uint32_t TTavrelUserInterface::ContainerHeight() const {
  return ContainerSizeKnown() ? static_cast<uint32_t>(std::max(0, FContainer->Height())) : 0;
}

TRectangle TTavrelUserInterface::ContainerRect() const {
  return ContainerSizeKnown() ? FContainer->Rect() : TRectangle{0, 0, 0, 0};
}

void TTavrelUserInterface::CursorChange() {
  if (OnCursorChange) OnCursorChange(this);
}

void TTavrelUserInterface::FocusGained() {
  if (OnFocusGained) OnFocusGained(this);
}

void TTavrelUserInterface::FocusLost() {
  if (OnFocusLost) OnFocusLost(this);
}

// Passes the container down the whole subtree: the list attaches or detaches its members, then
// each child does the same for its own children. The loop walks a copy because the calls may
// change the list.
void TTavrelUserInterface::SetContainer(TTavrelContainer* Value) {
  FContainer = Value;
  if (FChildren) {
    FChildren->SetContainer(Value);
    for (TTavrelUserInterface* C : std::vector<TTavrelUserInterface*>(FChildren->begin(), FChildren->end()))
      C->SetContainer(Value);
  }
}

// Without a handler the event counts as not handled. A handler marks it as handled by setting the
// flag.
bool TTavrelUserInterface::Press(const TInputPressRelease& Event) {
  bool Handled = false;
  if (OnPress) OnPress(this, Event, Handled);
  return Handled;
}

bool TTavrelUserInterface::Release(const TInputPressRelease& Event) {
  bool Handled = false;
  if (OnRelease) OnRelease(this, Event, Handled);
  return Handled;
}

bool TTavrelUserInterface::Motion(const TInputMotion& Event) {
  bool Handled = false;
  if (OnMotion) OnMotion(this, Event, Handled);
  return Handled;
}

void TTavrelUserInterface::Update(float SecondsPassed, bool& HandleInput) {
  if (OnUpdate) OnUpdate(this, SecondsPassed, HandleInput);
}

// Sends one change from this control to the root. Each level tells the container, then its own
// handler, then its parent with the same set of changes and ChangeInitiatedByChildren true. For a
// control two levels below a top-level one, the container is called three times, and only the
// first call has false. Changes of rectangle, children or their existence also drop the cached
// auto size at each level.
void TTavrelUserInterface::VisibleChange(TUiChanges Changes, bool ChangeInitiatedByChildren) {
  if (FContainer) FContainer->ControlsVisibleChange(this, Changes, ChangeInitiatedByChildren);
  if (OnVisibleChange) OnVisibleChange(this, Changes, ChangeInitiatedByChildren);
  if (FParent) FParent->VisibleChange(Changes, true);
  if (Changes.Contains(ucRectangle) || Changes.Contains(ucChildren) || Changes.Contains(ucChildrenExists))
    FAutoSizeComputed = false;
}

// RenderControl calls Render and RenderOverChildren only while this flag is set, so an override
// has to call this base method.
void TTavrelUserInterface::GLContextOpen() { FGLInitialized = true; }

void TTavrelUserInterface::GLContextClose() { FGLInitialized = false; }

void TTavrelUserInterface::SetFocused(bool Value) {
  const bool Old = FFocused;
  // Stored before the callbacks, so that a focus handler reading Focused sees the new state.
  // Setting the same value again calls no handler.
  FFocused = Value;
  if (!Old && Value)
    FocusGained();
  else if (Old && !Value)
    FocusLost();
}

// Collects all the reasons and does not stop at the first. With FullSize on and WidthFraction at
// 0.5, both flags end as false and Reason holds two texts separated by a line break.
void TTavrelUserInterface::EditorAllowResize(bool& ResizeWidth, bool& ResizeHeight, std::string& Reason) const {
  ResizeWidth = true;
  ResizeHeight = true;
  Reason.clear();
  auto Add = [&Reason](const std::string& S) { Reason = Reason.empty() ? S : Reason + "\r\n" + S; };
  if (FAutoSizeToChildren) {
    ResizeWidth = ResizeHeight = false;
    Add("Turn off \"AutoSizeToChildren\" to change size.");
  }
  if (FFullSize) {
    ResizeWidth = ResizeHeight = false;
    Add("Turn off \"FullSize\" to change size.");
  }
  if (FWidthFraction != 0) {
    ResizeWidth = false;
    Add("Set \"WidthFraction\" to 0 to be able to freely change \"Width\".");
  }
  if (FHeightFraction != 0) {
    ResizeHeight = false;
    Add("Set \"HeightFraction\" to 0 to be able to freely change \"Height\".");
  }
}

// ---------------------------------------------------------------------------------------------
// Rendering

void TTavrelUserInterface::RenderControl(TTavrelUserInterface* Control, const TRectangle& ViewportRect) {
  // The return comes before the children are drawn, so the whole subtree disappears.
  if (!Control->FExists) return;
  // FCullingVisible still holds the result of the previous draw. A control that was hidden then
  // gets its scale and size checks here, before its rectangle is computed for the new visibility
  // test.
  if (Control->FCulling && !Control->FCullingVisible) {
    Control->CheckUIScaleChanged();
    Control->CheckResize();
  }
  // The rectangle is computed once, when the count leaves 0, and stays in use while this control
  // and its subtree are drawn. A nested draw of the same control only raises the count.
  if (Control->FRectCacheCount == 0) Control->FRectCache = Control->ComputeRect();
  ++Control->FRectCacheCount;
  // Lowers the count on each way out, including the early return for a culled control and an
  // exception from a handler.
  struct TCacheClose {
    TTavrelUserInterface* C;
    ~TCacheClose() { --C->FRectCacheCount; }
  } CacheClose{Control};

  // The backend may be null. Border and scissor are then skipped, while Render and the children
  // are still called.
  TUIRenderBackend* Backend = UIRenderBackend();
  const TFloatRectangle R = Control->RenderRectWithBorder();
  bool Visible = true;
  if (Control->FCulling) {
    TFloatRectangle Area = RectangleToFloat(Control->ContainerRect());
    TRectangle Scissor;
    if (Backend && Backend->FinalScissor(Scissor)) {
      const TFloatRectangle S = RectangleToFloat(Scissor);
      // Visible area is the overlap of container and scissor. A container of 800 x 600 at 0, 0 and
      // a scissor of 200 x 200 at 700, 500 give L 700, B 500, Rt 800 and T 600, so 100 x 100
      // remain. If they do not meet, Rt < L or T < B selects the empty rectangle.
      const float L = std::max(Area.Left, S.Left), B = std::max(Area.Bottom, S.Bottom);
      const float Rt = std::min(Area.Right(), S.Right()), T = std::min(Area.Top(), S.Top());
      Area = (Rt >= L && T >= B) ? TFloatRectangle{L, B, Rt - L, T - B} : TFloatRectangle::Empty();
    }
    Visible = R.Collides(Area);
  }
  Control->FCullingVisible = Visible;
  // Leaves before the border and the children, so a child that reaches outside a culled control is
  // not drawn either.
  if (!Visible) return;

  const float S = Control->UIScale();
  if (Control->FBorderColor.W != 0 && Control->FBorder && Backend) {
    TTavrelContainer::RenderControlPrepare(ViewportRect);
    const TBorder& Bd = *Control->FBorder;
    const TFloatRectangle Top = R.TopPart(S * Bd.TotalTop());
    const TFloatRectangle Bottom = R.BottomPart(S * Bd.TotalBottom());
    // The side strips are cut from what top and bottom leave over, so the corners are painted
    // once, which matters for a translucent colour. With R at 100 x 50, widths of 5 and a scale of
    // 2, top and bottom are 100 x 10 and the sides 10 x 30.
    const TFloatRectangle Middle = R.RemoveTop(S * Bd.TotalTop()).RemoveBottom(S * Bd.TotalBottom());
    const TFloatRectangle Right = Middle.RightPart(S * Bd.TotalRight());
    const TFloatRectangle LeftStrip = Middle.LeftPart(S * Bd.TotalLeft());
    for (const TFloatRectangle& Strip : {Top, Bottom, Right, LeftStrip})
      if (!Strip.IsEmpty() && Strip.Width > 0 && Strip.Height > 0) Backend->DrawRectangle(Strip, Control->FBorderColor);
  }
  bool ScissorPushed = false;
  // Pushed after the border is drawn, so the border is not clipped. The scissor stays on for
  // Render, the children and RenderOverChildren.
  if (Control->FClipChildren && Backend) {
    Backend->PushScissor(Control->RenderRectangle().Round());
    ScissorPushed = true;
  }
  // Pops the scissor also when drawing throws, which keeps pushes and pops balanced for the
  // controls drawn afterwards.
  struct TScissorPop {
    TUIRenderBackend* B;
    bool& Pushed;
    ~TScissorPop() {
      if (Pushed) B->PopScissor();
    }
  } ScissorPop{Backend, ScissorPushed};
  if (Control->FGLInitialized) {
    TTavrelContainer::RenderControlPrepare(ViewportRect);
    Control->Render();
    // Runs after Render, so the handler paints over the control's own drawing but below its
    // children.
    if (Control->OnRender) {
      TTavrelContainer::RenderControlPrepare(ViewportRect);
      Control->OnRender(Control);
    }
  }
  Control->RenderChildren(ViewportRect);
  // The flag of this control does not hold back its children: they are drawn in between, each
  // according to its own flag.
  if (Control->FGLInitialized) {
    TTavrelContainer::RenderControlPrepare(ViewportRect);
    Control->RenderOverChildren();
  }
}

// ---------------------------------------------------------------------------------------------
// Design files and editors

void TTavrelUserInterface::Publish(TPropertyTable& T) {
  using C = TTavrelUserInterface;
  // The defaults given in this table repeat the fields' initial values, such as true for Exists
  // and 100 for Width. Change both places together.
  T.Enum("Cursor", &C::Cursor, &C::SetCursor, mcDefault);
  T.Event("OnUpdate", &C::OnUpdate);
  T.Event("OnPress", &C::OnPress);
  T.Event("OnRelease", &C::OnRelease);
  T.Event("OnMotion", &C::OnMotion);
  T.Event("OnRender", &C::OnRender);
  T.Bool("Exists", &C::Exists, &C::SetExists, true);
  T.Float("Left", &C::Left, &C::SetLeft, 0.0f).NotStored();
  T.Float("Bottom", &C::Bottom, &C::SetBottom, 0.0f);
  T.Bool("FullSize", &C::FullSize, &C::SetFullSize, false);
  T.Float("Width", &C::Width, &C::SetWidth, 100.0f);
  T.Float("Height", &C::Height, &C::SetHeight, 100.0f);
  T.Float("WidthFraction", &C::WidthFraction, &C::SetWidthFraction, 0.0f);
  T.Float("HeightFraction", &C::HeightFraction, &C::SetHeightFraction, 0.0f);
  T.Bool("AutoSizeToChildren", &C::AutoSizeToChildren, &C::SetAutoSizeToChildren, false);
  T.Float("AutoSizeToChildrenPaddingRight", &C::AutoSizeToChildrenPaddingRight,
          &C::SetAutoSizeToChildrenPaddingRight, 0.0f);
  T.Float("AutoSizeToChildrenPaddingTop", &C::AutoSizeToChildrenPaddingTop, &C::SetAutoSizeToChildrenPaddingTop,
          0.0f);
  T.Enum("HorizontalAnchorSelf", &C::HorizontalAnchorSelf, &C::SetHorizontalAnchorSelf, hpLeft);
  T.Enum("HorizontalAnchorParent", &C::HorizontalAnchorParent, &C::SetHorizontalAnchorParent, hpLeft);
  T.Enum("VerticalAnchorSelf", &C::VerticalAnchorSelf, &C::SetVerticalAnchorSelf, vpBottom);
  T.Enum("VerticalAnchorParent", &C::VerticalAnchorParent, &C::SetVerticalAnchorParent, vpBottom);
  T.Bool("Culling", &C::Culling, &C::SetCulling, false);
  T.Bool("ClipChildren", &C::ClipChildren, &C::SetClipChildren, false);
  T.Object("Border", &C::Border);
  T.Object("CustomTheme", &C::CustomTheme, &C::SetCustomTheme);
  T.Object("TooltipControl", &C::TooltipControl, &C::SetTooltipControl);
  T.Bool("EditorSelectOnHover", &C::EditorSelectOnHover, &C::SetEditorSelectOnHover, true);
  T.Object("BorderColorPersistent", &C::BorderColorPersistent);
  T.Object("TranslationPersistent", &C::TranslationPersistent);
}

namespace {
// Shared by ChildrenEnumerate and ChildrenClear, so that clearing deletes the same kind of
// children that are listed for storing, and internal or transient ones survive a reload.
bool IsStoredChild(const TComponent* C) {
  return !C->ComponentStyle().Contains(csSubComponent) && !C->ComponentStyle().Contains(csTransient);
}
}  // namespace

void TTavrelUserInterface::SerializeExtra(TSerializationProcess& Process) {
  TTavrelComponent::SerializeExtra(Process);
  Process.ReadWriteList("Children", TListEnumerateEvent(this, &TTavrelUserInterface::ChildrenEnumerate),
                        TListAddEvent(this, &TTavrelUserInterface::ChildrenAdd),
                        TListClearEvent(this, &TTavrelUserInterface::ChildrenClear));
  // Both start at 0, and Translation is left alone unless the calls below fill in another value. A
  // delta of 20 and one of -5 give a Translation of 20, -5, each replacing one component and
  // keeping the other.
  float HorizontalDelta = 0, VerticalDelta = 0;
  Process.ReadWriteSingle("HorizontalAnchorDelta", HorizontalDelta, false);
  Process.ReadWriteSingle("VerticalAnchorDelta", VerticalDelta, false);
  if (HorizontalDelta != 0) SetTranslation({HorizontalDelta, FTranslation.Y});
  if (VerticalDelta != 0) SetTranslation({FTranslation.X, VerticalDelta});
}

// Lists the children from back to front. ChildrenAdd appends each one at the front, which restores
// the order, subject to the KeepInFront rule.
void TTavrelUserInterface::ChildrenEnumerate(const TListEnumerateAddEvent& Add) {
  for (int I = 0; I < ChildrenCount(); ++I) {
    TTavrelUserInterface* C = GetChild(I);
    if (IsStoredChild(C)) Add(C);
  }
}

void TTavrelUserInterface::ChildrenAdd(TComponent* Component) {
  // dynamic_cast of null gives null, so a missing component is refused in the same way and shown
  // as nil.
  auto* C = dynamic_cast<TTavrelUserInterface*>(Component);
  if (!C)
    throw EInvalidComponentFile(Format("Children of %s must be TTavrelUserInterface, not %s", NameForMessages(),
                                       Component ? Component->ClassName() : "nil"));
  InsertFront(C);
}

void TTavrelUserInterface::ChildrenClear() {
  for (int I = ChildrenCount() - 1; I >= 0; --I) {
    // Deleting one child may take others along. If deleting index 3 of four leaves two children,
    // index 2 no longer exists and is passed over, and the loop goes on at 1.
    if (I >= ChildrenCount()) continue;
    TTavrelUserInterface* C = GetChild(I);
    // Deleting it takes it out of the list (through the free notification).
    if (IsStoredChild(C)) delete C;
  }
}

// Warns about non-zero values once reading is done. The values stay as they are and are not moved
// into Translation.
void TTavrelUserInterface::Loaded() {
  TTavrelComponent::Loaded();
  if (FLeft != 0)
    LogWarningNoCategory(Format(
        "Left is deprecated (on TTavrelUserInterface \"%s\"). Instead: Add it to Translation.X", Name()));
  if (FBottom != 0)
    LogWarningNoCategory(Format(
        "Bottom is deprecated (on TTavrelUserInterface \"%s\"). Instead: Add it to Translation.Y", Name()));
}

TPropertyGroups TTavrelUserInterface::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Exists") return TPropertyGroups{pgBasic};
  if (PropertyName == "FullSize") return TPropertyGroups{pgBasic, pgLayout};
  // These texts must match the names given in Publish; a name that is not found here gets its
  // groups from the base class.
  static const char* const Layout[] = {"Width",
                                       "Height",
                                       "HeightFraction",
                                       "WidthFraction",
                                       "AutoSizeToChildren",
                                       "AutoSizeToChildrenPaddingTop",
                                       "AutoSizeToChildrenPaddingRight",
                                       "TranslationPersistent",
                                       "HorizontalAnchorSelf",
                                       "HorizontalAnchorParent",
                                       "VerticalAnchorSelf",
                                       "VerticalAnchorParent",
                                       "Border",
                                       "BorderColorPersistent"};
  for (const char* N : Layout)
    if (PropertyName == N) return TPropertyGroups{pgLayout};
  return TTavrelComponent::PropertyGroups(PropertyName);
}

void TTavrelUserInterface::DesignInfoLines(TTavrelStringList& Lines) const {
  TTavrelComponent::DesignInfoLines(Lines);
  const TFloatRectangle R = RenderRectWithBorder();
  // An empty rectangle has no useful numbers, so the sizes and the resize reasons are left out.
  if (R.IsEmpty()) {
    Lines.Add("Size: Empty");
    return;
  }
  Lines.Add(Format("Effective size: %f x %f", EffectiveWidth(), EffectiveHeight()));
  Lines.Add(Format("Render rectangle (scaled and with anchors):\r\n  Left x Bottom: %f x %f\r\n  Size: %f x %f",
                   R.Left, R.Bottom, R.Width, R.Height));
  // Both are left unset here, so an override of EditorAllowResize has to assign them before it
  // reads them.
  bool W, H;
  std::string Reason;
  EditorAllowResize(W, H, Reason);
  if (!W || !H) Lines.Add("Cannot be resized at design-time because of:\r\n" + Reason);
}

void TTavrelUserInterface::DesignWarningLines(TTavrelStringList& Lines) const {
  TTavrelComponent::DesignWarningLines(Lines);
  // The border counts as part of the control. A top-level control has no parent and is not tested.
  if (FParent && !FParent->RenderRectangle().ContainsRectangle(RenderRectWithBorder()))
    Lines.Add(
        "The rectangle occupied by this control is outside of the parent rectangle. The events (like mouse clicks) "
        "may not reach this control. You must always fit child control inside the parent.");
}

TTavrelUserInterface* LoadUserInterfaceDesign(const std::string& Url, TComponent* Owner) {
  TComponent* Root = LoadDesignFromUrl(Url, Owner);
  // A null root fails the cast too, so the function either returns a control or throws.
  auto* Result = dynamic_cast<TTavrelUserInterface*>(Root);
  if (!Result)
    throw EInvalidCast(Format("Invalid type cast: the root of design \"%s\" is %s, not a TTavrelUserInterface", Url,
                              Root ? Root->ClassName() : "nil"));
  return Result;
}

// Factory must not be null, as it is used without a test.
TTavrelUserInterface* CreateUserInterfaceFromFactory(TTavrelComponentFactory* Factory, TComponent* Owner) {
  TComponent* Root = Factory->CreateInstance(Owner);
  auto* Result = dynamic_cast<TTavrelUserInterface*>(Root);
  if (!Result)
    throw EInvalidCast(Format("Invalid type cast: the root of the factory's design is %s, not a TTavrelUserInterface",
                              Root ? Root->ClassName() : "nil"));
  return Result;
}

// ---------------------------------------------------------------------------------------------
// Main container callback

namespace {
// A static inside a function is created at its first use, so the callback can be set during
// start-up regardless of the order in which files are initialised.
TGetMainContainerEvent& MainContainerCallback() {
  static TGetMainContainerEvent Event;
  return Event;
}
}  // namespace

TTavrelContainer* GetMainContainer() {
  const TGetMainContainerEvent& E = MainContainerCallback();
  return E ? E() : nullptr;
}

// Replaces the earlier callback; an empty event makes GetMainContainer return null again.
void SetOnGetMainContainer(const TGetMainContainerEvent& Event) { MainContainerCallback() = Event; }

}  // namespace tavrel
