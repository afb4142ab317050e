// Classifies the motion of two touch fingers (0 and 1) as a pinch (zoom) or a pan and reports
// it through a callback; the examine navigation feeds it its presses, releases and motions.
#pragma once

#include <cstdint>

#include "base/TavrelDelegates.h"
#include "math/TavrelVectors.h"
#include "ui/TavrelKeysMouse.h"

namespace tavrel {

class TTavrelPinchPanGestureRecognizer;

enum TTavrelGestureRecognizerState : uint8_t { gsNone, gsPinch, gsPan };
using TGestureRecognizerEvent = TDelegate<void(TTavrelPinchPanGestureRecognizer* Sender)>;

class TTavrelPinchPanGestureRecognizer {
 public:
  TTavrelPinchPanGestureRecognizer() = default;

  // The kind of the last recognised motion.
  TTavrelGestureRecognizerState Gesture() const { return FGesture; }
  // The last pan movement (the negated mean finger movement).
  TVector2 PanOffset() const { return FPanOffset; }
  // The last pinch factor (new finger distance / old one).
  float PinchScaleFactor() const { return FPinchScaleFactor; }
  TGestureRecognizerEvent OnGestureChanged;

  // True when both fingers are down after the press.
  bool Press(const TInputPressRelease& Event);
  // True exactly when the two-finger gesture ended with this release.
  bool Release(const TInputPressRelease& Event);
  // True when the motion was recognised as a pinch or pan (and reported).
  bool Motion(const TInputMotion& Event);

 private:
  struct TFinger {
    bool Down = false;
    TVector2 Position, PreviousPosition;
  };
  TFinger FFingers[2];
  TTavrelGestureRecognizerState FGesture = gsNone;
  TVector2 FPanOffset;
  float FPinchScaleFactor = 1;
};

}  // namespace tavrel
