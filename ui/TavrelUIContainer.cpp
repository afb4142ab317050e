/*
 * Delivers window events to a tree of controls and keeps the state they share, such as pointer
 * position, captures, focus, cursor, tooltip and UI scale. Input first flushes any pending motion,
 * then goes to the force-capture control, the pointer-lock control and finally a captured control
 * or the tree. Handlers may free or move controls, so the walks that call them mark the current
 * control with TMarked and reread child lists by index. FEventDepth counts nested passes, and
 * ProcessViewChanges is called after a pass has closed its own count.
 */
#include "ui/TavrelUIContainer.h"

#include <algorithm>
#include <cmath>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelMessaging.h"
#include "base/TavrelPropertyAccess.h"
#include "base/TavrelStringUtils.h"
#include "glbase/TavrelGLImages.h"
#include "glbase/TavrelRenderContext.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "math/TavrelBorder.h"
#include "ui/TavrelGameControllers.h"
#include "ui/TavrelUIPointerLock.h"
#include "ui/TavrelUIRender.h"
#include "ui/TavrelUIView.h"

namespace tavrel {

TAVREL_ENUM_DEFINE(TUIScaling, usNone, usEncloseReferenceSize, usEncloseReferenceSizeAutoOrientation,
                   usFitReferenceSize, usExplicitScale, usDpiScale)

// ---------------------------------------------------------------------------------------------
// Touches

int32_t TTouchList::FindFingerIndex(uint32_t FingerIndex) const {
  // A linear search is enough, as the list holds at most one entry for a finger.
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I].FingerIndex == FingerIndex) return static_cast<int32_t>(I);
  // Callers must test for a negative result before using it as an index.
  return -1;
}

// Updates the entry in place or appends one, which is what keeps finger indexes unique in the
// list.
void TTouchList::SetFingerIndexPosition(uint32_t FingerIndex, const TVector2& Position) {
  const int32_t I = FindFingerIndex(FingerIndex);
  if (I >= 0)
    FItems[static_cast<size_t>(I)].Position = Position;
  else
    FItems.push_back({FingerIndex, Position});
}

// An unknown finger is ignored, so a release without a recorded press does no harm to the list.
void TTouchList::RemoveFingerIndex(uint32_t FingerIndex) {
  const int32_t I = FindFingerIndex(FingerIndex);
  if (I >= 0) FItems.erase(FItems.begin() + I);
}

// ---------------------------------------------------------------------------------------------
// Marking controls while their handlers run

// One control whose handler runs. A control freed meanwhile is cleared here (by the
// container's free notification), so that nothing touches it afterwards.
struct TTavrelContainer::TMarked {
  // Marks live on the stack and form a linked list through Prev, headed by FMarks. They must end
  // in the reverse order of their creation, which local variables guarantee.
  TTavrelContainer* Container;
  TTavrelUserInterface* C;
  TMarked* Prev;
  TMarked(TTavrelContainer* AContainer, TTavrelUserInterface* AC, const char* Name)
      : Container(AContainer), C(AC), Prev(AContainer->FMarks) {
    // A counter rather than a flag, because nested events can mark the same control more than
    // once.
    ++C->InsideEventCount;
    C->InsideEventName = Name;
    // The free notification is what lets the container clear C if the handler deletes the control.
    if (!Container->HasFreeNotification(C)) Container->FreeNotification(C);
    Container->FMarks = this;
  }
  ~TMarked() {
    // The mark is unlinked first, so the IsMarked test below finds only outer marks of the same
    // control.
    Container->FMarks = Prev;
    // A null C means the control was freed during its handler, so its counter must not be touched.
    if (!C) return;
    --C->InsideEventCount;
    // A control that left this container during its handler keeps no link with it.
    if (C->Container() != Container && !Container->IsMarked(C)) Container->RemoveFreeNotification(C);
  }
  // Switches the recorded handler name when one mark covers both a preview call and the main call.
  void Rename(const char* Name) {
    if (C) C->InsideEventName = Name;
  }
  bool Freed() const { return C == nullptr; }
};

// Tells whether some handler of this control is still on the stack. DetachControl uses it to leave
// the free notification in place until the last mark ends.
bool TTavrelContainer::IsMarked(const TTavrelUserInterface* C) const {
  for (TMarked* M = FMarks; M; M = M->Prev)
    if (M->C == C) return true;
  return false;
}

// The destructor restores the count on every way out of the scope, including an exception.
struct TTavrelContainer::TDepth {
  int32_t& Depth;
  explicit TDepth(int32_t& D) : Depth(D) { ++Depth; }
  ~TDepth() { --Depth; }
};


// ---------------------------------------------------------------------------------------------
// Construction

TTavrelContainer::TTavrelContainer(TComponent* Owner) : TComponent(Owner) {
  // Created without an owner because the unique_ptr owns the list; the container link makes
  // controls added to it belong to this container.
  FControls = std::make_unique<TInternalChildrenControls>(nullptr);
  FControls->SetContainer(this);
  FPressed = std::make_unique<TKeysPressed>();
  // Watches the force-capture control, so that ForceCaptureInputFreed can clear the pointer when
  // it is freed.
  FForceCaptureInputObserver = new TFreeNotificationObserver(this);
  FForceCaptureInputObserver->OnFreeNotification = {this, &TTavrelContainer::ForceCaptureInputFreed};
  FSafeBorders = new TBorder(this);
  FSafeBorders->SetSubComponent(true);
  FMousePosition = {1, 1};
  FPointerLock = CreatePointerLock();
  FMouse3dPollTimer = 0;
  // No 3D mouse driver exists on this platform: Mouse3d stays null.
  if (TMessaging* M = Messaging()) {
    // Messaging may be absent. The flag records that a receiver was added, so BeforeDestruction
    // knows whether there is one to remove.
    M->OnReceive().Add(TMessageReceivedEvent(this, &TTavrelContainer::MessageReceived));
    FMessageReceiverAdded = true;
  }
}

std::unique_ptr<TTavrelAbstractPointerLock> TTavrelContainer::CreatePointerLock() {
  return std::make_unique<TTavrelDesktopPointerLock>(this);
}

// Teardown order matters here: messages are cut off first, then the views are taken down while the
// control list still exists, and the list goes before the base class step.
void TTavrelContainer::BeforeDestruction() {
  if (FMessageReceiverAdded)
    if (TMessaging* M = Messaging()) M->OnReceive().Remove(TMessageReceivedEvent(this, &TTavrelContainer::MessageReceived));
  FMessageReceiverAdded = false;
  if (FViewStackCreated) {
    SetView(nullptr);
    ProcessViewChanges();
  }
  FControls.reset();
  TComponent::BeforeDestruction();
}

TTavrelContainer::~TTavrelContainer() {
  // Controls still attached (a container that was never freed through BeforeDestruction) let go
  // of the pointer lock and the 3D mouse while both still exist.
  FControls.reset();
  FPointerLock.reset();
  FMouse3d.reset();
}

// Removes each reference to a component that is going away, including marks of handlers still on
// the stack, so that running walks see Freed and stop.
void TTavrelContainer::Notification(TComponent* Component, TOperation Operation) {
  TComponent::Notification(Component, Operation);
  if (Operation != opRemove) return;
  if (Component == FSafeBorders) FSafeBorders = nullptr;
  if (Component == FForceCaptureInputObserver) FForceCaptureInputObserver = nullptr;
  if (auto* C = dynamic_cast<TTavrelUserInterface*>(Component)) {
    for (TMarked* M = FMarks; M; M = M->Prev)
      if (M->C == C) M->C = nullptr;
    if (C == FInspector) FInspector = nullptr;
    if (auto* V = dynamic_cast<TTavrelView*>(C)) ViewFreed(V);
    DetachNotification(C);
  } else {
    // The cast also fails for a control whose derived part has already been destroyed. Such an
    // object can only be matched by address, which is what ForgetComponent does.
    ForgetComponent(Component);
  }
}

// Compares addresses and calls no method on the component, since it may be partly destroyed. A
// component that was not a control simply matches nothing.
void TTavrelContainer::ForgetComponent(TComponent* Component) {
  auto Same = [Component](TTavrelUserInterface* C) { return static_cast<TComponent*>(C) == Component; };
  for (TMarked* M = FMarks; M; M = M->Prev)
    if (M->C && Same(M->C)) M->C = nullptr;
  if (FInspector && Same(FInspector)) FInspector = nullptr;
  if (FTooltipParent && Same(FTooltipParent)) FTooltipParent = nullptr;
  if (FForceCaptureInput && Same(FForceCaptureInput)) FForceCaptureInput = nullptr;
  FFocus.erase(std::remove_if(FFocus.begin(), FFocus.end(), Same), FFocus.end());
  FNewFocus.erase(std::remove_if(FNewFocus.begin(), FNewFocus.end(), Same), FNewFocus.end());
  // Erasing returns the next iterator, which keeps the loop valid while entries disappear.
  for (auto It = FCaptureInput.begin(); It != FCaptureInput.end();)
    It = Same(It->second) ? FCaptureInput.erase(It) : std::next(It);
  auto SameView = [Component](TTavrelView* V) { return static_cast<TComponent*>(V) == Component; };
  FViewStack.erase(std::remove_if(FViewStack.begin(), FViewStack.end(), SameView), FViewStack.end());
  FExpectedViewStack.erase(std::remove_if(FExpectedViewStack.begin(), FExpectedViewStack.end(), SameView),
                           FExpectedViewStack.end());
}

void TTavrelContainer::SetMouse3d(std::unique_ptr<T3DMouseDevice> Value) { FMouse3d = std::move(Value); }

// Negative sizes are clamped before the unsigned cast; otherwise -1 would become 4294967295.
TRectangle TTavrelContainer::Rect() const {
  return TRectangle{0, 0, static_cast<uint32_t>(std::max(0, Width())), static_cast<uint32_t>(std::max(0, Height()))};
}

// ---------------------------------------------------------------------------------------------
// Attaching and detaching controls

void TTavrelContainer::AttachControl(TTavrelUserInterface* C) {
  // Registers for the control's removal before anything else can keep a pointer to it, then links
  // it so the scale check runs with its container known.
  C->FreeNotification(this);
  C->SetContainer(this);
  C->CheckUIScaleChanged();
  // Clears the remembered container size, so that one left from an earlier container is not taken
  // as current.
  C->FLastContainerWidth = 0;
  C->FLastContainerHeight = 0;
  // Without a context nothing is opened here; EventOpen later walks the tree and opens the
  // controls.
  if (GLInitialized()) {
    if (C->FDisableContextOpenClose == 0) C->GLContextOpen();
    Invalidate();
    C->CheckResize();
  }
}

// The context is closed while the control is still linked, and the link is cut last, so the steps
// between run on an attached control.
void TTavrelContainer::DetachControl(TTavrelUserInterface* C) {
  if (GLInitialized() && C->FDisableContextOpenClose == 0) C->GLContextClose();
  // During one of its handlers the control keeps its notification, because TMarked needs to hear
  // of a deletion. The destructor of the last mark then drops it.
  if (!IsMarked(C)) C->RemoveFreeNotification(this);
  DetachNotification(C);
  C->SetContainer(nullptr);
}

// Clears tooltip, focus and capture references to a control. A control that is being destroyed is
// not told about the change, only forgotten.
void TTavrelContainer::DetachNotification(TTavrelUserInterface* C) {
  if (C == FTooltipParent) {
    if (!C->ComponentState().Contains(csDestroying)) C->SetTooltipShown(false);
    FTooltipParent = nullptr;
  }
  auto It = std::find(FFocus.begin(), FFocus.end(), C);
  if (It != FFocus.end()) {
    if (!C->ComponentState().Contains(csDestroying)) C->SetFocused(false);
    // The position is looked up again because SetFocused can run code that changes the list.
    FFocus.erase(std::find(FFocus.begin(), FFocus.end(), C));
  }
  // FNewFocus also needs cleaning, since after the swap in UpdateFocusAndMouseCursor it holds the
  // previous focus list.
  FNewFocus.erase(std::remove(FNewFocus.begin(), FNewFocus.end(), C), FNewFocus.end());
  ReleaseCapture(C);
}

void TTavrelContainer::ControlsVisibleChange(TTavrelUserInterface*, TUiChanges Changes,
                                             bool ChangeInitiatedByChildren) {
  // Changes started by children return here without a redraw request.
  if (ChangeInitiatedByChildren) return;
  Invalidate();
  // These changes can alter which control lies under the pointer or which cursor it wants. The
  // focus is only marked stale, and EventUpdate recomputes it, so several changes in a frame cost
  // one pass.
  if (Changes.Contains(ucRectangle) || Changes.Contains(ucCursor) || Changes.Contains(ucExists) ||
      Changes.Contains(ucChildren))
    FFocusAndMouseCursorValid = false;
}

// ---------------------------------------------------------------------------------------------
// Tests

bool TTavrelContainer::PassEvents(const TTavrelUserInterface* C, const TVector2& Position, bool CheckPosition) const {
  // Callers that pass CheckPosition as false give a dummy position, as it is then not read.
  return !C->ComponentState().Contains(csDestroying) && C->Exists() && C->CullingVisible() &&
         (!CheckPosition || C->CapturesEventsAtPosition(Position));
}

// Being linked is not enough: a hidden control or a hidden ancestor also makes this false, which
// suspends captures held by the control.
bool TTavrelContainer::ControlAttached(const TTavrelUserInterface* C) const {
  return C->Container() == this && C->ExistsWithAncestors();
}

// The pointer stays set while its control is hidden or detached, and the capture works again once
// the control is back.
bool TTavrelContainer::UseForceCaptureInput() const { return FForceCaptureInput && ControlAttached(FForceCaptureInput); }

bool TTavrelContainer::IsForceCaptureInput(const TTavrelUserInterface* C) const {
  return C == FForceCaptureInput && UseForceCaptureInput();
}

bool TTavrelContainer::UsePointerLockControl() const {
  TTavrelUserInterface* L = FPointerLock ? FPointerLock->Control() : nullptr;
  return L && ControlAttached(L);
}

bool TTavrelContainer::IsPointerLockControl(const TTavrelUserInterface* C) const {
  return FPointerLock && C == FPointerLock->Control() && UsePointerLockControl();
}

// Special controls are offered input directly before the tree is walked. The press, release and
// motion walks therefore skip their own handlers, yet still visit their children.
bool TTavrelContainer::IsSpecial(const TTavrelUserInterface* C) const {
  return IsForceCaptureInput(C) || IsPointerLockControl(C);
}

// ---------------------------------------------------------------------------------------------
// Pointer state and captures

void TTavrelContainer::ChangeMousePosition(const TVector2& Value) {
  if (Value.X == FMousePosition.X && Value.Y == FMousePosition.Y) return;
  FMousePosition = Value;
  if (GLInitialized()) SetMousePosition(Value);
}

// The observer must follow the pointer; otherwise freeing the new control would leave it dangling.
void TTavrelContainer::SetForceCaptureInput(TTavrelUserInterface* Value) {
  if (FForceCaptureInput == Value) return;
  FForceCaptureInput = Value;
  if (FForceCaptureInputObserver) FForceCaptureInputObserver->SetObserved(Value);
}

void TTavrelContainer::ForceCaptureInputFreed(TFreeNotificationObserver*) { FForceCaptureInput = nullptr; }

void TTavrelContainer::SetFingerCapture(uint32_t FingerIndex, TTavrelUserInterface* Control) {
  FCaptureInput[FingerIndex] = Control;
}

// One control may hold several fingers, so the whole map is scanned.
void TTavrelContainer::ReleaseCapture(TTavrelUserInterface* Control) {
  for (auto It = FCaptureInput.begin(); It != FCaptureInput.end();)
    It = It->second == Control ? FCaptureInput.erase(It) : std::next(It);
}

TTavrelUserInterface* TTavrelContainer::FingerCapture(uint32_t FingerIndex) const {
  auto It = FCaptureInput.find(FingerIndex);
  return It == FCaptureInput.end() ? nullptr : It->second;
}

// ---------------------------------------------------------------------------------------------
// Press and release

bool TTavrelContainer::OfferPress(TTavrelUserInterface* C, const TInputPressRelease& Event) {
  // Offers the event to this control alone, without its children. The preview call may free the
  // control, so the mark is checked before the main call.
  TMarked M(this, C, "PreviewPress");
  if (C->PreviewPress(Event)) return true;
  if (M.Freed()) return false;
  M.Rename("Press");
  return C->Press(Event);
}

bool TTavrelContainer::OfferRelease(TTavrelUserInterface* C, const TInputPressRelease& Event) {
  TMarked M(this, C, "PreviewRelease");
  if (C->PreviewRelease(Event)) return true;
  if (M.Freed()) return false;
  M.Rename("Release");
  return C->Release(Event);
}

// Only mouse button events capture; keys and controller buttons do not. The attached test covers a
// handler that removed its own control from the tree.
void TTavrelContainer::Capture(TTavrelUserInterface* C, const TInputPressRelease& Event) {
  if (Event.EventType == itMouseButton && ControlAttached(C)) FCaptureInput[Event.FingerIndex] = C;
}

// Goes down with PreviewPress, visits the children from the front, then comes back up with Press.
// A parent can thus take an event before its children, and otherwise the innermost front control
// wins.
bool TTavrelContainer::RecursivePress(TTavrelUserInterface* C, const TInputPressRelease& Event) {
  if (!PassEvents(C, Event.Position, true)) return false;
  TMarked M(this, C, "PreviewPress");
  const bool Special = IsSpecial(C);
  if (!Special && C->PreviewPress(Event)) {
    // Captures the control that handled the press, so later motion and the release of this finger
    // go to it.
    if (!M.Freed()) Capture(C, Event);
    return true;
  }
  if (M.Freed()) return false;
  if (TInternalChildrenControls* Children = C->ChildrenList())
    for (int J = Children->Count() - 1; J >= 0; --J) {
      if (M.Freed()) return false;
      Children = C->ChildrenList();
      // A child's handler may have shortened the list. With five children, if the handler at index
      // 4 removes two, index 3 is skipped and the walk goes on at 2.
      if (!Children || J >= Children->Count()) continue;
      if (RecursivePress(Children->Items(J), Event)) return true;
    }
  if (M.Freed()) return false;
  M.Rename("Press");
  if (!Special && C->Press(Event)) {
    if (!M.Freed()) Capture(C, Event);
    return true;
  }
  return false;
}

// Follows the same order as RecursivePress, but records no capture. It is reached when no usable
// capture takes the release.
bool TTavrelContainer::RecursiveRelease(TTavrelUserInterface* C, const TInputPressRelease& Event) {
  if (!PassEvents(C, Event.Position, true)) return false;
  TMarked M(this, C, "PreviewRelease");
  const bool Special = IsSpecial(C);
  if (!Special && C->PreviewRelease(Event)) return true;
  if (M.Freed()) return false;
  if (C->ChildrenList())
    for (int J = C->ChildrenList()->Count() - 1; J >= 0; --J) {
      if (M.Freed()) return false;
      TInternalChildrenControls* Children = C->ChildrenList();
      if (!Children || J >= Children->Count()) continue;
      if (RecursiveRelease(Children->Items(J), Event)) return true;
    }
  if (M.Freed()) return false;
  M.Rename("Release");
  return !Special && C->Release(Event);
}

bool TTavrelContainer::EventPress(const TInputPressRelease& Event) {
  // Motion that happened before the press must arrive before it, or handlers would see the events
  // out of order.
  FlushMotion();
  if (Event.EventType == itMouseButton) {
    // Finger 0 stands for the mouse, so only it moves the shared pointer position and changes the
    // set of pressed buttons.
    if (Event.FingerIndex == 0) {
      FMousePosition = Event.Position;
      FMousePressed.Include(Event.MouseButton);
    }
    FTouches.SetFingerIndexPosition(Event.FingerIndex, Event.Position);
  }
  ApplicationProperties()->NotifyUserInput();
  bool Handled = false;
  {
    // The braces end TDepth before ProcessViewChanges, so that call sees the depth of the
    // surrounding code and not of this pass.
    TDepth D(FEventDepth);
    // The inspector shortcut is tested ahead of the controls, so even a force capture cannot
    // swallow it.
    if (InputInspector() && InputInspector()->IsEvent(Event)) {
      ToggleInspector();
      Handled = true;
    }
    if (!Handled && UseForceCaptureInput()) Handled = OfferPress(FForceCaptureInput, Event);
    // Skips a control that holds both roles, which would otherwise be offered the same press
    // twice.
    if (!Handled && UsePointerLockControl() && FPointerLock->Control() != FForceCaptureInput)
      Handled = OfferPress(FPointerLock->Control(), Event);
    // Runs from the last control, which is drawn on top, to the first. The bound is tested again
    // because a handler may remove controls.
    for (int I = FControls->Count() - 1; !Handled && I >= 0; --I) {
      if (I >= FControls->Count()) continue;
      Handled = RecursivePress(FControls->Items(I), Event);
    }
  }
  ProcessViewChanges();
  return Handled;
}

bool TTavrelContainer::EventRelease(const TInputPressRelease& Event) {
  FlushMotion();
  if (Event.EventType == itMouseButton) {
    if (Event.FingerIndex == 0) {
      FMousePosition = Event.Position;
      FMousePressed.Exclude(Event.MouseButton);
    }
    // On a touch screen a lifted finger is gone, while a mouse pointer still has a position after
    // its button is released.
    if (ApplicationProperties()->TouchScreen())
      FTouches.RemoveFingerIndex(Event.FingerIndex);
    else
      FTouches.SetFingerIndexPosition(Event.FingerIndex, Event.Position);
  }
  ApplicationProperties()->NotifyUserInput();
  bool Handled = false;
  {
    TDepth D(FEventDepth);
    bool Done = false;
    // A special control that does not handle the release lets it pass on to the next candidate.
    if (UseForceCaptureInput()) Done = Handled = OfferRelease(FForceCaptureInput, Event);
    if (!Done && UsePointerLockControl() && FPointerLock->Control() != FForceCaptureInput)
      Done = Handled = OfferRelease(FPointerLock->Control(), Event);
    if (!Done) {
      TTavrelUserInterface* C = FingerCapture(Event.FingerIndex);
      // A capture on a hidden or detached control is dropped, and the release then goes through
      // the tree.
      if (C && !ControlAttached(C)) {
        FCaptureInput.erase(Event.FingerIndex);
        C = nullptr;
      }
      // The capture lasts until no mouse button is down: with left and right pressed, releasing
      // left keeps it. This depends on the button having been excluded above. C stays usable, as
      // only the map entry is removed.
      if (C && FMousePressed.Empty()) FCaptureInput.erase(Event.FingerIndex);
      if (C && !IsSpecial(C)) {
        // The captured control gets the release wherever the pointer is. Its answer is final, and
        // the tree is not asked.
        Handled = OfferRelease(C, Event);
      } else {
        for (int I = FControls->Count() - 1; !Handled && I >= 0; --I) {
          if (I >= FControls->Count()) continue;
          Handled = RecursiveRelease(FControls->Items(I), Event);
        }
      }
    }
  }
  ProcessViewChanges();
  return Handled;
}

// ---------------------------------------------------------------------------------------------
// Motion

void TTavrelContainer::EventMotion(const TInputMotion& Event) {
  // Merges consecutive motions of one finger with the same buttons. OldPosition stays that of the
  // first, so (10, 10) to (12, 10) followed by (12, 10) to (15, 11) becomes one motion with a
  // delta of (5, 1). MoveSum adds up the separate moves.
  if (FPendingMotionValid && FPendingMotion.FingerIndex == Event.FingerIndex &&
      FPendingMotion.Pressed == Event.Pressed) {
    FPendingMotion.Position = Event.Position;
    FPendingMotion.MoveSum += Event.MoveSum;
    return;
  }
  // A motion of another finger or with other buttons cannot be merged, so the older one is
  // delivered first.
  FlushMotion();
  FPendingMotion = Event;
  FPendingMotionValid = true;
}

void TTavrelContainer::FlushMotion() {
  if (!FPendingMotionValid) return;
  // Cleared before dispatching, because a handler that triggers another event comes back here and
  // would send the same motion again.
  FPendingMotionValid = false;
  DispatchMotion(FPendingMotion);
}

// Motion has no preview call; children are asked from the front before the control itself.
bool TTavrelContainer::RecursiveMotion(TTavrelUserInterface* C, const TInputMotion& Event) {
  if (!PassEvents(C, Event.Position, true)) return false;
  TMarked M(this, C, "Motion");
  if (C->ChildrenList())
    for (int J = C->ChildrenList()->Count() - 1; J >= 0; --J) {
      if (M.Freed()) return false;
      TInternalChildrenControls* Children = C->ChildrenList();
      if (!Children || J >= Children->Count()) continue;
      if (RecursiveMotion(Children->Items(J), Event)) return true;
    }
  if (M.Freed()) return false;
  return !IsSpecial(C) && C->Motion(Event);
}

// Takes the motion by value, so a handler that causes new pending motion cannot change the one
// being delivered.
void TTavrelContainer::DispatchMotion(TInputMotion Motion) {
  // With the pointer locked, the position difference is replaced by the delta the lock works out.
  Motion.Delta = (FPointerLock && FPointerLock->Locked()) ? FPointerLock->MotionDelta(Motion)
                                                          : Motion.Position - Motion.OldPosition;
  {
    TDepth D(FEventDepth);
    bool Handled = false;
    if (UseForceCaptureInput()) {
      TMarked M(this, FForceCaptureInput, "Motion");
      Handled = FForceCaptureInput->Motion(Motion);
    }
    if (!Handled && UsePointerLockControl() && FPointerLock->Control() != FForceCaptureInput) {
      TMarked M(this, FPointerLock->Control(), "Motion");
      Handled = M.C->Motion(Motion);
    }
    if (!Handled) {
      TTavrelUserInterface* C = FingerCapture(Motion.FingerIndex);
      if (C && !ControlAttached(C)) {
        FCaptureInput.erase(Motion.FingerIndex);
        C = nullptr;
      }
      // A captured control gets the motion even outside its own area, which keeps a drag going,
      // and other controls do not see it.
      if (C && !IsSpecial(C)) {
        TMarked M(this, C, "Motion");
        C->Motion(Motion);
      } else {
        for (int I = FControls->Count() - 1; !Handled && I >= 0; --I) {
          if (I >= FControls->Count()) continue;
          Handled = RecursiveMotion(FControls->Items(I), Motion);
        }
      }
    }
  }
  // The shared position is updated after the handlers, but before the focus pass below, which
  // tests controls against it.
  if (Motion.FingerIndex == 0) FMousePosition = Motion.Position;
  FTouches.SetFingerIndexPosition(Motion.FingerIndex, Motion.Position);
  UpdateFocusAndMouseCursor();
  ProcessViewChanges();
}

// ---------------------------------------------------------------------------------------------
// Update

void TTavrelContainer::UpdateOnce(TTavrelUserInterface* C, bool& HandleInput) {
  TMarked M(this, C, "Update");
  // The frame id lets a control update once in a frame, even when it is captured and is met again
  // in the tree walk. It is stored before the call, so a nested pass does not update the control
  // again.
  const auto Frame = static_cast<uint64_t>(TFramesPerSecond::UpdateFrameId());
  if (C->LastUpdateFrameId != Frame) {
    C->LastUpdateFrameId = Frame;
    C->Update(static_cast<float>(FFps.SecondsPassed()), HandleInput);
  }
}

// Visits existing controls wherever the pointer is, children before their parent, because updates
// are also needed away from the pointer.
void TTavrelContainer::RecursiveUpdate(TTavrelUserInterface* C, bool& HandleInput) {
  if (!PassEvents(C, TVector2{}, false)) return;
  TMarked M(this, C, "Update");
  if (C->ChildrenList())
    for (int J = C->ChildrenList()->Count() - 1; J >= 0; --J) {
      if (M.Freed()) return;
      TInternalChildrenControls* Children = C->ChildrenList();
      if (!Children || J >= Children->Count()) continue;
      RecursiveUpdate(Children->Items(J), HandleInput);
    }
  if (M.Freed()) return;
  const auto Frame = static_cast<uint64_t>(TFramesPerSecond::UpdateFrameId());
  if (C->LastUpdateFrameId != Frame) {
    C->LastUpdateFrameId = Frame;
    if (C->CapturesEventsAtPosition(FMousePosition)) {
      C->Update(static_cast<float>(FFps.SecondsPassed()), HandleInput);
    } else {
      // A control away from the pointer gets its own false flag, so it is told not to handle input
      // and cannot change the shared flag for the others.
      bool Dummy = false;
      C->Update(static_cast<float>(FFps.SecondsPassed()), Dummy);
    }
  }
}

void TTavrelContainer::EventUpdate() {
  // Updates should see the latest motion, so anything still pending is delivered before the frame
  // starts.
  FlushMotion();
  FFps.UpdateBegin();
  if (InputInspector() && InputInspector()->IsPressed(this, static_cast<float>(FFps.SecondsPassed())))
    ToggleInspector();
  UpdateTooltip();
  if (!FFocusAndMouseCursorValid) UpdateFocusAndMouseCursor();
  Poll3dMouse();
  PollGameControllers();
  {
    TDepth D(FEventDepth);
    // The flag is passed through the updates in order of priority: force capture, pointer lock,
    // captured controls, then the tree. One that clears it withholds input from those after it.
    bool HandleInput = true;
    if (UseForceCaptureInput()) UpdateOnce(FForceCaptureInput, HandleInput);
    if (UsePointerLockControl()) UpdateOnce(FPointerLock->Control(), HandleInput);
    // Works on a copy, because an update may add or remove captures while the loop runs.
    std::vector<TTavrelUserInterface*> Captured;
    for (auto& [Finger, C] : FCaptureInput) Captured.push_back(C);
    for (TTavrelUserInterface* C : Captured)
      if (FingerCaptureContains(C) && ControlAttached(C)) UpdateOnce(C, HandleInput);
    for (int I = FControls->Count() - 1; I >= 0; --I) {
      if (I >= FControls->Count()) continue;
      RecursiveUpdate(FControls->Items(I), HandleInput);
    }
  }
  // A lock holder that was hidden or detached has to give up the lock, otherwise the pointer would
  // stay bound to a control that gets no input.
  if (FPointerLock && FPointerLock->Control() && !ControlAttached(FPointerLock->Control()))
    FPointerLock->Control()->PointerLockLost();
  ProcessViewChanges();
}

bool TTavrelContainer::FingerCaptureContains(const TTavrelUserInterface* C) const {
  for (auto& [Finger, X] : FCaptureInput)
    if (X == C) return true;
  return false;
}

void TTavrelContainer::Poll3dMouse() {
  if (!FMouse3d || !FMouse3d->Loaded()) return;
  FMouse3dPollTimer -= static_cast<float>(FFps.SecondsPassed());
  // Sends at most one pair of events for a poll. If the timer falls from 0.01 to -0.02 after a
  // 0.03 second frame, T is 0.07 and the timer restarts at 0.03. After a long stall T covers the
  // whole delay and the loop adds 0.05 until the timer is positive.
  if (FMouse3dPollTimer < 0) {
    const float T = 0.05f - FMouse3dPollTimer;
    double X = 0, Y = 0, Z = 0, L = 0;
    FMouse3d->GetSensorTranslation(X, Y, Z, L);
    double RX = 0, RY = 0, RZ = 0, A = 0;
    FMouse3d->GetSensorRotation(RX, RY, RZ, A);
    EventSensorTranslation(X, Y, Z, L, T);
    EventSensorRotation(RX, RY, RZ, A, T);
    while (!(FMouse3dPollTimer > 0)) FMouse3dPollTimer += 0.05f;
  }
}

// Turns polled button states into press and release events by comparing them with the last state
// reported.
void TTavrelContainer::PollGameControllers() {
  if (!ControllersCreated() || !Controllers()->Initialized()) return;
  TGameControllers* G = Controllers();
  G->Poll();
  for (int32_t I = 0; I < G->Count(); ++I)
    for (int B = 0; B < GameControllerButtonCount; ++B) {
      // A handler may have changed the controller list, so the index is tested and the controller
      // fetched again for each button.
      if (I >= G->Count()) break;
      TGameController* C = G->Items(I);
      if (C->PressedReported[B] == C->Pressed[B]) continue;
      // Recorded before the event is sent, so a nested poll does not report the same change twice.
      C->PressedReported[B] = C->Pressed[B];
      TInputPressRelease E;
      E.EventType = itGameController;
      // Controller events carry the pointer position, which sends them to the control under the
      // pointer.
      E.Position = FMousePosition;
      E.ModifiersDown = FPressed->GetModifiers();
      E.Controller.Button = static_cast<TGameControllerButton>(B);
      E.Controller.Meaning = TGameController::ButtonMeaning(E.Controller.Button);
      E.Controller.Caption = TGameController::ButtonCaption(E.Controller.Button);
      E.Controller.ControllerIndex = I;
      if (C->Pressed[B])
        EventPress(E);
      else
        EventRelease(E);
    }
}

// One walk serves both sensor kinds; W is the angle for a rotation and the length for a
// translation. Capturing controls get no priority here.
bool TTavrelContainer::RecursiveSensor(TTavrelUserInterface* C, bool Rotation, double X, double Y, double Z, double W,
                                       float SecondsPassed) {
  if (!PassEvents(C, FMousePosition, true)) return false;
  TMarked M(this, C, Rotation ? "SensorRotation" : "SensorTranslation");
  if (C->ChildrenList())
    for (int J = C->ChildrenList()->Count() - 1; J >= 0; --J) {
      if (M.Freed()) return false;
      TInternalChildrenControls* Children = C->ChildrenList();
      if (!Children || J >= Children->Count()) continue;
      if (RecursiveSensor(Children->Items(J), Rotation, X, Y, Z, W, SecondsPassed)) return true;
    }
  if (M.Freed()) return false;
  const auto F = [](double V) { return static_cast<float>(V); };
  return Rotation ? C->SensorRotation(F(X), F(Y), F(Z), F(W), SecondsPassed)
                  : C->SensorTranslation(F(X), F(Y), F(Z), F(W), SecondsPassed);
}

bool TTavrelContainer::EventSensorRotation(double X, double Y, double Z, double Angle, float SecondsPassed) {
  FlushMotion();
  bool Handled = false;
  {
    TDepth D(FEventDepth);
    for (int I = FControls->Count() - 1; !Handled && I >= 0; --I) {
      if (I >= FControls->Count()) continue;
      Handled = RecursiveSensor(FControls->Items(I), true, X, Y, Z, Angle, SecondsPassed);
    }
  }
  ProcessViewChanges();
  return Handled;
}

bool TTavrelContainer::EventSensorTranslation(double X, double Y, double Z, double Length, float SecondsPassed) {
  FlushMotion();
  bool Handled = false;
  {
    TDepth D(FEventDepth);
    for (int I = FControls->Count() - 1; !Handled && I >= 0; --I) {
      if (I >= FControls->Count()) continue;
      Handled = RecursiveSensor(FControls->Items(I), false, X, Y, Z, Length, SecondsPassed);
    }
  }
  ProcessViewChanges();
  return Handled;
}

// One control that answers false stops the walk and keeps the window awake. Hidden or freed
// controls count as agreeing.
bool TTavrelContainer::RecursiveAllowSuspend(TTavrelUserInterface* C) {
  if (!PassEvents(C, TVector2{}, false)) return true;
  TMarked M(this, C, "AllowSuspendForInput");
  if (C->ChildrenList())
    for (int J = C->ChildrenList()->Count() - 1; J >= 0; --J) {
      if (M.Freed()) return true;
      TInternalChildrenControls* Children = C->ChildrenList();
      if (!Children || J >= Children->Count()) continue;
      if (!RecursiveAllowSuspend(Children->Items(J))) return false;
    }
  if (M.Freed()) return true;
  return C->AllowSuspendForInput();
}

bool TTavrelContainer::AllowSuspendForInput() {
  // A tooltip is hidden by UpdateTooltip, which runs from EventUpdate, so updates have to go on
  // while one is shown.
  if (FTooltipParent) return false;
  TDepth D(FEventDepth);
  for (int I = FControls->Count() - 1; I >= 0; --I) {
    if (I >= FControls->Count()) continue;
    if (!RecursiveAllowSuspend(FControls->Items(I))) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// UI scale and safe borders

float TTavrelContainer::CalculateUIScale(TUIScaling Scaling, float RefW, float RefH, float ExplicitScale, float Dpi,
                                         float W, float H) {
  // Depends on its arguments alone, apart from the log line, so a scale can be worked out without
  // a window.
  switch (Scaling) {
    case usNone: return 1;
    case usExplicitScale: return ExplicitScale;
    case usDpiScale:
      LogWriteFormat("UI scaling", "Using dots (pixels) per inch %f (%f * default %f)", Dpi, Dpi / 96.0f, 96.0f);
      // 96 dots per inch give 1, and 144 give 1.5.
      return Dpi / 96.0f;
    case usEncloseReferenceSize:
    case usEncloseReferenceSizeAutoOrientation:
    case usFitReferenceSize: {
      // Stays 1 when neither dimension has both a reference and a real size.
      float Result = 1;
      if (Scaling == usEncloseReferenceSizeAutoOrientation && W > 0 && H > 0 && RefW > 0 && RefH > 0) {
        // Turns the reference to match the container: 1600 by 900 becomes 900 by 1600 in a
        // portrait container. Square sizes are left alone.
        if ((W > H && RefW < RefH) || (H > W && RefW > RefH)) std::swap(RefW, RefH);
      }
      if (RefW != 0 && W > 0) {
        Result = W / RefW;
        if (RefH != 0 && H > 0) {
          const float S = H / RefH;
          // With a reference of 1600 by 900 and a container of 800 by 600 the ratios are 0.5 and
          // about 0.67. The enclose modes take 0.5, so the whole reference area fits, while the
          // fit mode takes 0.67 and covers the container.
          Result = Scaling == usFitReferenceSize ? std::max(Result, S) : std::min(Result, S);
        }
      } else if (RefH != 0 && H > 0) {
        Result = H / RefH;
      }
      return Result;
    }
  }
  // Reached only by a value outside the enumeration.
  throw EInternalError("UIScaling unknown");
}

namespace {
bool IsReferenceMode(TUIScaling S) {
  return S == usEncloseReferenceSize || S == usEncloseReferenceSizeAutoOrientation || S == usFitReferenceSize;
}
}  // namespace

void TTavrelContainer::UpdateUIScale() {
  // The reference modes need a real window size, so until the context is open the scale is held at
  // 1.
  if (!GLInitialized() && IsReferenceMode(FUIScaling))
    FUIScale = 1;
  else
    FUIScale = CalculateUIScale(FUIScaling, FUIReferenceWidth, FUIReferenceHeight, FUIExplicitScale, FDpi,
                                static_cast<float>(Width()), static_cast<float>(Height()));
  // The borders are kept in final pixels, so a new scale changes their unscaled values and
  // listeners are told. Zero borders stay zero at any scale and need no event.
  if ((FSafeBordersScaled.X != 0 || FSafeBordersScaled.Y != 0 || FSafeBordersScaled.Z != 0 ||
       FSafeBordersScaled.W != 0) &&
      OnSafeBordersChanged)
    OnSafeBordersChanged(this);
}

void TTavrelContainer::SetUIScaling(TUIScaling Value) {
  if (FUIScaling == Value) return;
  FUIScaling = Value;
  UpdateUIScale();
}

void TTavrelContainer::SetUIReferenceWidth(float Value) {
  if (FUIReferenceWidth == Value) return;
  FUIReferenceWidth = Value;
  UpdateUIScale();
}

void TTavrelContainer::SetUIReferenceHeight(float Value) {
  if (FUIReferenceHeight == Value) return;
  FUIReferenceHeight = Value;
  UpdateUIScale();
}

void TTavrelContainer::SetUIExplicitScale(float Value) {
  if (FUIExplicitScale == Value) return;
  FUIExplicitScale = Value;
  UpdateUIScale();
}

void TTavrelContainer::SetDpi(float Value) {
  if (FDpi == Value) return;
  FDpi = Value;
  // No other scaling mode uses the dots per inch, so the scale is left alone in those modes.
  if (FUIScaling == usDpiScale) UpdateUIScale();
}

// Recomputed on each call, so the result follows the current scale: a top border of 88 pixels at
// scale 2 gives 44. X, Y, Z and W stand for top, right, bottom and left.
TBorder* TTavrelContainer::GetSafeBorders() {
  if (!FSafeBorders) return nullptr;
  FSafeBorders->SetTop(FSafeBordersScaled.X / FUIScale);
  FSafeBorders->SetRight(FSafeBordersScaled.Y / FUIScale);
  FSafeBorders->SetBottom(FSafeBordersScaled.Z / FUIScale);
  FSafeBorders->SetLeft(FSafeBordersScaled.W / FUIScale);
  return FSafeBorders;
}

bool TTavrelContainer::MessageReceived(const TTavrelStringList& Received, TMemoryStream*) {
  // Expects the message name followed by four whole numbers for top, right, bottom and left.
  // Returning false marks any other message as not handled here.
  if (Received.Count() != 5 || Received[0] != "safe-borders") return false;
  TVector4 V;
  for (int I = 0; I < 4; ++I) V[I] = static_cast<float>(StrToInt(Received[I + 1]));
  // Stored before the event, so a listener that calls GetSafeBorders gets the new values.
  FSafeBordersScaled = V;
  LogWriteNoCategory("Safe borders updated. Size scaled (in final pixels): " + V.ToString() +
                     ", size accounting for UI scaling: " + (GetSafeBorders() ? GetSafeBorders()->ToString() : ""));
  if (OnSafeBordersChanged) OnSafeBordersChanged(this);
  return true;
}

void TTavrelContainer::EventResize() {
  FlushMotion();
  // The other modes do not depend on the window size.
  if (IsReferenceMode(FUIScaling)) UpdateUIScale();
}

// ---------------------------------------------------------------------------------------------
// Focus, cursor, tooltips

void TTavrelContainer::CollectFocus(TTavrelUserInterface* C, bool& ForceNone) {
  // Adds a parent before its children and goes from back to front, so the innermost front control
  // ends up last. The cursor and tooltip searches rely on this and start at the end.
  if (!PassEvents(C, FMousePosition, true)) return;
  FNewFocus.push_back(C);
  if (C->Cursor() == mcForceNone) ForceNone = true;
  if (C->ChildrenList())
    for (TTavrelUserInterface* Child : *C->ChildrenList()) CollectFocus(Child, ForceNone);
}

void TTavrelContainer::UpdateFocusAndMouseCursor() {
  FNewFocus.clear();
  bool ForceNone = false;
  if (!ComponentState().Contains(csDestroying)) {
    if (FControls)
      for (TTavrelUserInterface* C : *FControls) CollectFocus(C, ForceNone);
    // Moves a control to the end of the list, the position of highest priority. Removing it first
    // prevents a duplicate when the pointer is also over it.
    auto MoveToFront = [&](TTavrelUserInterface* C) {
      FNewFocus.erase(std::remove(FNewFocus.begin(), FNewFocus.end(), C), FNewFocus.end());
      if (C->ComponentState().Contains(csDestroying)) return;
      FNewFocus.push_back(C);
      if (C->Cursor() == mcForceNone) ForceNone = true;
    };
    // The order sets the priority: the force-capture control is moved last and so ends up ahead of
    // the pointer lock and of finger captures.
    for (auto& [Finger, C] : FCaptureInput) MoveToFront(C);
    if (UsePointerLockControl()) MoveToFront(FPointerLock->Control());
    if (UseForceCaptureInput()) MoveToFront(FForceCaptureInput);
    // With a touch screen the controls get no focus calls, but the list is still rebuilt for the
    // cursor and the tooltip.
    if (!ApplicationProperties()->TouchScreen()) {
      // Compares copies, because SetFocused may run code that detaches controls and edits the two
      // member lists during the loops.
      const std::vector<TTavrelUserInterface*> NewFocus = FNewFocus, OldFocus = FFocus;
      for (TTavrelUserInterface* C : NewFocus)
        if (std::find(OldFocus.begin(), OldFocus.end(), C) == OldFocus.end()) C->SetFocused(true);
      for (TTavrelUserInterface* C : OldFocus)
        if (std::find(NewFocus.begin(), NewFocus.end(), C) == NewFocus.end()) C->SetFocused(false);
    }
  }
  // The old list remains in place until the calls above are done, so code running in them still
  // sees the former focus.
  std::swap(FFocus, FNewFocus);
  SetInternalCursor(CalculateMouseCursor(ForceNone));
  FFocusAndMouseCursorValid = true;
}

// Later tests override earlier ones: the frontmost control with its own cursor, then a forced
// hidden cursor, the override cursor and last the pointer lock.
TMouseCursor TTavrelContainer::CalculateMouseCursor(bool ForceNone) const {
  TMouseCursor Result = mcDefault;
  for (auto It = FFocus.rbegin(); It != FFocus.rend(); ++It)
    if ((*It)->Cursor() != mcDefault) {
      Result = (*It)->Cursor();
      break;
    }
  if (ForceNone) Result = mcForceNone;
  if (FOverrideCursor != mcDefault) Result = FOverrideCursor;
  if (FPointerLockCursor != mcDefault) Result = FPointerLockCursor;
  // A hidden cursor is shown again when the window loses focus or the inspector is open, as the
  // user needs the pointer then.
  if ((!Focused() || FInspector) && (Result == mcNone || Result == mcForceNone)) Result = mcDefault;
  return Result;
}

void TTavrelContainer::SetOverrideCursor(TMouseCursor Value) {
  if (FOverrideCursor == Value) return;
  FOverrideCursor = Value;
  // Nothing is applied here; the next EventUpdate works out the cursor again.
  FFocusAndMouseCursorValid = false;
}

void TTavrelContainer::SetPointerLockCursor(TMouseCursor Value) { FPointerLockCursor = Value; }

void TTavrelContainer::UpdateTooltip() {
  const TTimerValue T = ReadTimer();
  TTavrelUserInterface* Candidate = nullptr;
  const float D = static_cast<float>(TooltipDistance);
  // The pointer has to rest within TooltipDistance of the remembered point. Squared lengths avoid
  // a square root. On a touch screen it must also be held down, since a lifted finger points at
  // nothing.
  if (FHasLastPositionForTooltip &&
      (FLastPositionForTooltip - FMousePosition).LengthSqr() <= D * D &&
      (!ApplicationProperties()->TouchScreen() || !FMousePressed.Empty())) {
    // Only after the delay is the focus list searched, from its front control backwards, for one
    // that has a tooltip.
    if (TimerDifferenceSeconds(T, FLastPositionForTooltipTime) > TooltipDelay)
      for (auto It = FFocus.rbegin(); It != FFocus.rend(); ++It)
        if ((*It)->TooltipExists()) {
          Candidate = *It;
          break;
        }
  } else {
    // Too much movement restarts the wait from the new position. Candidate stays null, so a
    // tooltip already shown is hidden below.
    FHasLastPositionForTooltip = true;
    FLastPositionForTooltip = FMousePosition;
    FLastPositionForTooltipTime = T;
  }
  if (Candidate != FTooltipParent) {
    if (FTooltipParent) FTooltipParent->SetTooltipShown(false);
    FTooltipParent = Candidate;
    if (FTooltipParent) {
      // The tooltip stays where the pointer was when it appeared, and further movement is measured
      // from there.
      FLastPositionForTooltip = FMousePosition;
      FTooltipPosition = FMousePosition;
      FTooltipParent->SetTooltipShown(true);
    }
    Invalidate();
  }
}

// ---------------------------------------------------------------------------------------------
// Rendering and the rendering context

void TTavrelContainer::RecursiveBeforeRender(TTavrelUserInterface* C) {
  if (!PassEvents(C, TVector2{}, false)) return;
  TMarked M(this, C, "BeforeRender");
  if (C->ChildrenList())
    for (int J = C->ChildrenList()->Count() - 1; J >= 0; --J) {
      if (M.Freed()) return;
      TInternalChildrenControls* Children = C->ChildrenList();
      if (!Children || J >= Children->Count()) continue;
      RecursiveBeforeRender(Children->Items(J));
    }
  if (M.Freed()) return;
  // Controls without an open context are skipped. Scale and size are brought up to date first, so
  // BeforeRender works with current values.
  if (C->GLInitialized()) {
    C->CheckUIScaleChanged();
    C->CheckResize();
    C->BeforeRender();
  }
}

void TTavrelContainer::EventBeforeRender() {
  FlushMotion();
  {
    TDepth D(FEventDepth);
    for (int I = FControls->Count() - 1; I >= 0; --I) {
      if (I >= FControls->Count()) continue;
      RecursiveBeforeRender(FControls->Items(I));
    }
  }
  ProcessViewChanges();
}

void TTavrelContainer::RenderControlPrepare(const TRectangle& ViewportRect) {
  if (TUIRenderBackend* B = UIRenderBackend()) B->RenderControlPrepare(ViewportRect);
}

void TTavrelContainer::EventRender() {
  FlushMotion();
  // View changes are applied before drawing starts, because the loop below walks the control list
  // without marks.
  ProcessViewChanges();
  TUIRenderBackend* B = UIRenderBackend();
  if (BackgroundEnable && B) B->ClearColor(BackgroundColor);
  if (B) B->ResetStatistics();
  if (UIBatching && B) B->BatchingBegin();
  const TRectangle R = Rect();
  // Drawn from the first control to the last, the reverse of the input order, so the control on
  // top is also the first to receive input.
  for (int I = 0; I < FControls->Count(); ++I) TTavrelUserInterface::RenderControl(FControls->Items(I), R);
  // Drawn after the controls so that it covers them, once the drawing state has been set up again
  // for the whole window.
  if (FTooltipParent) {
    RenderControlPrepare(R);
    FTooltipParent->TooltipRender(FTooltipPosition);
  }
  RenderControlPrepare(R);
  if (UIBatching && B) B->BatchingEnd();
}

// Hidden controls are visited as well, since showing one later does not open its context here. The
// GLInitialized tests keep a control from being opened or closed twice.
void TTavrelContainer::RecursiveContextOpenClose(TTavrelUserInterface* C, bool Open) {
  TMarked M(this, C, Open ? "GLContextOpen" : "GLContextClose");
  if (C->ChildrenList())
    for (int J = C->ChildrenList()->Count() - 1; J >= 0; --J) {
      if (M.Freed()) return;
      TInternalChildrenControls* Children = C->ChildrenList();
      if (!Children || J >= Children->Count()) continue;
      RecursiveContextOpenClose(Children->Items(J), Open);
    }
  if (M.Freed()) return;
  if (Open && !C->GLInitialized()) C->GLContextOpen();
  if (!Open && C->GLInitialized()) C->GLContextClose();
}

void TTavrelContainer::EventOpen(int32_t OpenWindowsCount) {
  // Pending motion, pressed buttons and keys from an earlier window session would be wrong now, so
  // input starts from a clean state.
  FPendingMotionValid = false;
  FMousePressed = {};
  FMousePosition = {1, 1};
  FPressed->Clear();
  // For the first window the application is notified before any control opens. EventClose mirrors
  // this and notifies it after the controls of the last window have closed.
  if (OpenWindowsCount == 1) ApplicationProperties()->NotifyGLContextOpen();
  {
    TDepth D(FEventDepth);
    for (int I = FControls->Count() - 1; I >= 0; --I) {
      if (I >= FControls->Count()) continue;
      RecursiveContextOpenClose(FControls->Items(I), true);
    }
  }
  ProcessViewChanges();
}

void TTavrelContainer::EventClose(int32_t OpenWindowsCount) {
  FPendingMotionValid = false;
  // Loops over a temporary copy, because SetFocused may change the list.
  for (TTavrelUserInterface* C : std::vector<TTavrelUserInterface*>(FFocus)) C->SetFocused(false);
  {
    TDepth D(FEventDepth);
    for (int I = FControls->Count() - 1; I >= 0; --I) {
      if (I >= FControls->Count()) continue;
      RecursiveContextOpenClose(FControls->Items(I), false);
    }
  }
  ProcessViewChanges();
  if (OpenWindowsCount == 1) ApplicationProperties()->NotifyGLContextClose();
}

// Draws a fresh frame and reads it from the back buffer. Both render events are needed, since the
// first one prepares the controls for the second.
std::unique_ptr<TRGBImage> TTavrelContainer::SaveScreen(const TRectangle& SaveRect) {
  EventBeforeRender();
  EventRender();
  if (!RenderContext()) throw Exception("Cannot save screen: no rendering context is current");
  return SaveScreenRGB(SaveRect, cbBack);
}

std::unique_ptr<TRGBImage> TTavrelContainer::SaveScreenAll() { return SaveScreen(Rect()); }

void TTavrelContainer::SaveScreenToUrl(const std::string& Url) {
  std::unique_ptr<TRGBImage> Image = SaveScreenAll();
  LogWrite("SaveScreen", "Screen saved to " + Url);
  SaveImage(*Image, Url);
}

// ---------------------------------------------------------------------------------------------
// Inspector

namespace {
// A function-local static is created on first use, so a factory can be registered during static
// initialisation elsewhere.
TDelegate<TTavrelUserInterface*(TTavrelContainer*)>& InspectorFactory() {
  static TDelegate<TTavrelUserInterface*(TTavrelContainer*)> F;
  return F;
}
}  // namespace

void SetInspectorFactory(const TDelegate<TTavrelUserInterface*(TTavrelContainer*)>& Factory) {
  InspectorFactory() = Factory;
}

void TTavrelContainer::ToggleInspector() {
  if (FInspector) {
    TTavrelUserInterface* I = FInspector;
    // The pointer is cleared before the delete, so code that runs during destruction finds no
    // inspector.
    FInspector = nullptr;
    delete I;
    return;
  }
  // Without a factory, or when it returns null, a plain full-size control that captures no events
  // takes its place, so input still reaches the controls behind it.
  TTavrelUserInterface* I = InspectorFactory() ? InspectorFactory()(this) : nullptr;
  if (!I) {
    I = new TTavrelUserInterface(this);
    I->SetFullSize(true);
    I->SetCapturesEvents(false);
  }
  FInspector = I;
  // Placed in front, the inspector is drawn over the other controls and is offered events before
  // them.
  FControls->InsertFront(I);
}

}  // namespace tavrel
