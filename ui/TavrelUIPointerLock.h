// The input inspector (which key or long multi-finger touch toggles the debug overlay) and the
// pointer lock (one control takes over the pointer and gets relative movement).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/TavrelCallbacks.h"
#include "base/TavrelComponents.h"
#include "ui/TavrelKeysMouse.h"

namespace tavrel {

class TTavrelContainer;
class TTavrelUserInterface;

class TInputInspector : public TComponent {
  TAVREL_COMPONENT(TInputInspector, TComponent)

 public:
  explicit TInputInspector(TComponent* Owner) : TComponent(Owner) {}

  double PressTimeAccumulated = 0;
  TKey Key = keyNone;
  TModifierKeys KeyModifiers;
  // Touches that toggle the overlay when held PressTime seconds; 0 turns the gesture off.
  uint32_t PressFingers = 0;
  double PressTime = 1.0;

  // The event is Key with exactly KeyModifiers held.
  bool IsEvent(const TInputPressRelease& Event) const;
  bool IsPressed(TTavrelContainer* Container, float SecondsPassed);
  std::string ToString() const override;
};

// The global input inspector; made by RegisterUIControls, null after FinalizeUIControls.
TInputInspector* InputInspector();

class TTavrelAbstractPointerLock {
 public:
  explicit TTavrelAbstractPointerLock(TTavrelContainer* Container);
  virtual ~TTavrelAbstractPointerLock();
  TTavrelAbstractPointerLock(const TTavrelAbstractPointerLock&) = delete;
  TTavrelAbstractPointerLock& operator=(const TTavrelAbstractPointerLock&) = delete;

  TTavrelContainer* Container() const { return FContainer; }
  bool Locked() const { return FLocked; }
  // Flushes the container's pending motion first (unless it is being destroyed).
  void SetLocked(bool Value);
  TTavrelUserInterface* Control() const;
  void SetControl(TTavrelUserInterface* Value);
  void AddListener(const TNotifyEvent& Event) { FListeners.Add(Event); }
  void RemoveListener(const TNotifyEvent& Event) { FListeners.Remove(Event); }
  const TNotifyEventList& Listeners() const { return FListeners; }

  virtual void ApplyLocked() = 0;
  virtual TVector2 MotionDelta(const TInputMotion& Event) = 0;
  virtual void IgnoreNextMotion() {}

 private:
  TTavrelContainer* FContainer;
  bool FLocked = false;
  TNotifyEventList FListeners;
  std::unique_ptr<TFreeNotificationObserver> FControlObserver;
};

class TTavrelDesktopPointerLock : public TTavrelAbstractPointerLock {
 public:
  using TTavrelAbstractPointerLock::TTavrelAbstractPointerLock;

  bool SkipNextMotion = false;
  bool MovedToMiddle = false;
  TVector2 Correction;

  void ApplyLocked() override;
  TVector2 MotionDelta(const TInputMotion& Event) override;
  void IgnoreNextMotion() override { SkipNextMotion = true; }

 private:
  bool Near(const TVector2& P, const TVector2& Middle, float Fraction) const;
};

}  // namespace tavrel
