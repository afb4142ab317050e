/*
 * Recognises the input that opens the inspector, by key or by a long touch, and turns mouse
 * movement into deltas while the pointer is locked. The desktop lock hides the cursor and moves it
 * back to the container's middle when it strays, then takes that artificial jump out of the
 * reported delta. SkipNextMotion, MovedToMiddle and Correction carry this from one motion event to
 * the next, so MotionDelta must see the events in order.
 */
#include "ui/TavrelUIPointerLock.h"

#include <cmath>
#include <cstdlib>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelFormat.h"
#include "ui/TavrelUIContainer.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// TInputInspector

bool TInputInspector::IsEvent(const TInputPressRelease& Event) const {
  // The modifiers must match exactly: with only Ctrl configured, Ctrl+Shift and the key do not
  // count.
  return Event.IsKey(Key) && Event.ModifiersDown == KeyModifiers;
}

bool TInputInspector::IsPressed(TTavrelContainer* Container, float SecondsPassed) {
  if (PressFingers != 0 && ApplicationProperties()->TouchScreen() &&
      static_cast<uint32_t>(Container->TouchesCount()) >= PressFingers) {
    PressTimeAccumulated += SecondsPassed;
    if (PressTimeAccumulated >= PressTime) {
      PressTimeAccumulated = 0;
      return true;
    }
    return false;
  }
  PressTimeAccumulated = 0;
  return false;
}

std::string TInputInspector::ToString() const {
  std::string Result;
  if (Key != keyNone) {
    for (TModifierKey M : {mkCtrl, mkShift, mkAlt})
      if (KeyModifiers.Contains(M)) Result += KeyToStr(ModifierKeyToKey(M)) + "+";
    Result += KeyToStr(Key);
  }
  if (PressFingers != 0) {
    if (!Result.empty()) Result += " / ";
    Result += Format("Press %d fingers", PressFingers);
  }
  return Result;
}

// ---------------------------------------------------------------------------------------------
// Pointer lock

TTavrelAbstractPointerLock::TTavrelAbstractPointerLock(TTavrelContainer* Container)
    : FContainer(Container), FControlObserver(std::make_unique<TFreeNotificationObserver>(nullptr)) {}

TTavrelAbstractPointerLock::~TTavrelAbstractPointerLock() { FControlObserver->SetObserved(nullptr); }

void TTavrelAbstractPointerLock::SetLocked(bool Value) {
  if (FLocked == Value) return;
  // Flushed while FLocked still has its old value, so earlier motion is not handled under the new
  // state; a container being destroyed is left alone.
  if (!FContainer->ComponentState().Contains(csDestroying)) FContainer->FlushMotion();
  FLocked = Value;
  ApplyLocked();
}

TTavrelUserInterface* TTavrelAbstractPointerLock::Control() const {
  // The cast relies on SetControl, which accepts only user interface controls.
  return static_cast<TTavrelUserInterface*>(FControlObserver->Observed());
}

void TTavrelAbstractPointerLock::SetControl(TTavrelUserInterface* Value) {
  if (Control() != Value) FControlObserver->SetObserved(Value);
}

void TTavrelDesktopPointerLock::ApplyLocked() {
  if (Locked()) {
    SkipNextMotion = true;
    MovedToMiddle = false;
    Correction = {};
    Container()->SetPointerLockCursor(mcForceNone);
  } else {
    Container()->SetPointerLockCursor(mcDefault);
  }
  Container()->ControlsVisibleChange(nullptr, TUiChanges{ucCursor}, false);
}

// Fraction applies to each side of the middle: in 800 x 600, 1/4 means less than 200 horizontally
// and 150 vertically.
bool TTavrelDesktopPointerLock::Near(const TVector2& P, const TVector2& Middle, float Fraction) const {
  const TRectangle R = Container()->Rect();
  return std::abs(P.X - Middle.X) < Fraction * static_cast<float>(R.Width) &&
         std::abs(P.Y - Middle.Y) < Fraction * static_cast<float>(R.Height);
}

TVector2 TTavrelDesktopPointerLock::MotionDelta(const TInputMotion& Event) {
  if (!Locked() || !Container()->Focused()) return {};
  const TVector2 C = RectangleToFloat(Container()->Rect()).Center();
  // Whole coordinates, so that the same point serves as the move target and in the correction.
  const TVector2 Middle{std::trunc(C.X), std::trunc(C.Y)};
  if (SkipNextMotion) {
    SkipNextMotion = false;
    MovedToMiddle = false;
    Correction = {};
    return {};
  }
  TVector2 Result = Event.Position - Event.OldPosition;
  if (MovedToMiddle && Near(Event.Position, Middle, 1.0f / 8)) MovedToMiddle = false;
  if (!MovedToMiddle && Container()->MousePositionAllowed()) {
    // With the middle at 400 and the pointer at 650, Correction becomes -250. The next event, from
    // 650 to 403, gives -247, and subtracting -250 leaves the real movement of 3.
    Result -= Correction;
    Correction = {};
  }
  if (Near(Event.Position, Middle, 1.0f / 4)) return Result;
  // Added only for the first move request; while MovedToMiddle holds, the jump is already
  // accounted for.
  if (!MovedToMiddle) Correction += Middle - Event.Position;
  Container()->ChangeMousePosition(Middle);
  MovedToMiddle = true;
  return Result;
}

}  // namespace tavrel
