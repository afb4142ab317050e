/*
 * Tells a two-finger pan from a pinch by comparing the latest steps of fingers 0 and 1, then
 * reports the result through OnGestureChanged. Press and Release track which fingers are down;
 * Motion does the classifying while both are.
 */
#include "viewport/navigation/TavrelInternalCameraGestures.h"

#include <algorithm>
#include <cmath>

namespace tavrel {

namespace {

// The angle between two motions; a zero-length motion counts as the same direction.
float GestureAngleBetween(const TVector2& A, const TVector2& B) {
  // A zero product also has to be caught because it would be the divisor below.
  const float P = A.LengthSqr() * B.LengthSqr();
  if (P == 0) return 0;
  const float Cos = (A.X * B.X + A.Y * B.Y) / std::sqrt(P);
  // Rounding can push the cosine slightly past 1, where acos gives NaN.
  return std::acos(std::clamp(Cos, -1.0f, 1.0f));
}

}  // namespace

bool TTavrelPinchPanGestureRecognizer::Press(const TInputPressRelease& Event) {
  if (Event.FingerIndex <= 1) {
    TFinger& F = FFingers[Event.FingerIndex];
    // Both positions start equal, so a new press carries no motion from an earlier touch.
    F.PreviousPosition = F.Position = Event.Position;
    F.Down = true;
  }
  return FFingers[0].Down && FFingers[1].Down;
}

bool TTavrelPinchPanGestureRecognizer::Release(const TInputPressRelease& Event) {
  const bool BothBefore = FFingers[0].Down && FFingers[1].Down;
  if (Event.FingerIndex <= 1) FFingers[Event.FingerIndex].Down = false;
  return BothBefore && !(FFingers[0].Down && FFingers[1].Down);
}

bool TTavrelPinchPanGestureRecognizer::Motion(const TInputMotion& Event) {
  if (Event.FingerIndex > 1) return false;
  TFinger& F = FFingers[Event.FingerIndex];
  F.PreviousPosition = F.Position;
  F.Position = Event.Position;
  if (!(FFingers[0].Down && FFingers[1].Down)) return false;

  const TFinger &F0 = FFingers[0], &F1 = FFingers[1];
  const TVector2 Move0 = F0.Position - F0.PreviousPosition;
  const TVector2 Move1 = F1.Position - F1.PreviousPosition;
  // Steps less than one radian (about 57 degrees) apart count as a pan.
  if (GestureAngleBetween(Move0, Move1) < 1) {
    FGesture = gsPan;
    FPanOffset = ((F0.PreviousPosition - F0.Position) + (F1.PreviousPosition - F1.Position)) * 0.5f;
  } else {
    // Fingers that were on the same spot give no ratio: the factor stays 1 (no zoom).
    const float OldDistance = (F0.PreviousPosition - F1.PreviousPosition).Length();
    FGesture = gsPinch;
    // Fingers going from 100 to 150 pixels apart give 1.5.
    FPinchScaleFactor = OldDistance > 0 ? (F0.Position - F1.Position).Length() / OldDistance : 1.0f;
  }
  if (OnGestureChanged) OnGestureChanged(this);
  return true;
}

}  // namespace tavrel
