// The mouse and focus entry points of the window, called by the platform's message dispatch.
#include "files/TavrelFileMonitor.h"
#include "ui/TavrelUIPointerLock.h"
#include "window/TavrelWindow.h"

namespace tavrel {

// Turns the platform's mouse messages into press, release and motion events on the container, with
// the window's context made current before each one. The button and wheel handlers add the
// modifiers held at that moment, read from the container's key state. SetFocused ties this to
// focus: when an open window loses it, ReleaseAllKeysAndMouse sends what is still held through
// DoKeyUp and DoMouseUp, the ordinary release path.
void TTavrelWindow::DoMouseDown(const TVector2& Position, TTavrelMouseButton Button) {
  MakeCurrent();
  TKeysPressed& Pressed = *FContainer->Pressed();
  FContainer->EventPress(InputMouseButton(Position, Button, 0, ModifiersDown(&Pressed)));
}

void TTavrelWindow::DoMouseUp(const TVector2& Position, TTavrelMouseButton Button) {
  MakeCurrent();
  TKeysPressed& Pressed = *FContainer->Pressed();
  FContainer->EventRelease(InputMouseButton(Position, Button, 0, ModifiersDown(&Pressed)));
}

void TTavrelWindow::DoMouseWheel(float Scroll, bool Vertical) {
  MakeCurrent();
  TKeysPressed& Pressed = *FContainer->Pressed();
  FContainer->EventPress(InputMouseWheel(FContainer->MousePosition(), Scroll, Vertical, ModifiersDown(&Pressed)));
}

void TTavrelWindow::DoMotion(const TInputMotion& Event) {
  MakeCurrent();
  FContainer->EventMotion(Event);
}

void TTavrelWindow::ReleaseAllKeysAndMouse() {
  // A reference, not a copy, so a key that an earlier release has already cleared is skipped.
  TKeysPressed& Pressed = *FContainer->Pressed();
  for (int K = 0; K < KeyCount; ++K)
    if (Pressed.Keys[K]) DoKeyUp(static_cast<TKey>(K));
  for (TTavrelMouseButton B : {buttonLeft, buttonMiddle, buttonRight, buttonExtra1, buttonExtra2})
    if (FContainer->MousePressed().Contains(B)) DoMouseUp(FContainer->MousePosition(), B);
  FContainer->PointerLock().IgnoreNextMotion();
}

void TTavrelWindow::SetFocused(bool Value) {
  if (FFocused == Value) return;
  FFocused = Value;
  FContainer->PointerLock().IgnoreNextMotion();
  // A closed window still records its focus flag, but neither checks files nor releases input.
  if (FClosed) return;
  if (Value)
    FileMonitor().CheckChanges();
  else
    ReleaseAllKeysAndMouse();
}

}  // namespace tavrel
