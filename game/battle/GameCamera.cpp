/*
 * Turning, zooming and panning write goal values, and Update moves the current values toward them
 * frame by frame; SetView and SetState copy the goals across at once. Clamp bounds the goal
 * distance, pitch and ground position but leaves yaw and target height alone. While a focus move
 * runs, Update takes the target from a timed path instead of smoothing, so Snap, SetState and Pan
 * end the move before setting a target of their own.
 */
#include "game/battle/GameCamera.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/battle/GameJsonInternal.h"
#include "transform/TavrelCamera.h"

namespace quillan {

using tavrel::TVector2;
using tavrel::TVector3;

namespace {

constexpr double CameraDegToRad = std::numbers::pi / 180.0;

// Between Low and High; Low wins when the bounds cross.
float ClampCameraValue(float V, float Low, float High) { return std::max(Low, std::min(V, High)); }

float FiniteOr(float V, float Default) { return std::isfinite(V) ? V : Default; }

}  // namespace

TOrbitCamera::TOrbitCamera()
    : TargetMin{-1000000.0f, -1000000.0f}, TargetMax{1000000.0f, 1000000.0f} {
  SetView(TVector3{0, 0, 0}, 45.0f, 55.0f, 18.0f);
}

void TOrbitCamera::Clamp() {
  GoalDistance = ClampCameraValue(GoalDistance, MinDistance, MaxDistance);
  GoalPitch = ClampCameraValue(GoalPitch, MinPitch, MaxPitch);
  GoalTarget.X = ClampCameraValue(GoalTarget.X, TargetMin.X, TargetMax.X);
  GoalTarget.Z = ClampCameraValue(GoalTarget.Z, TargetMin.Y, TargetMax.Y);
}

void TOrbitCamera::SetView(const TVector3& ATarget, float YawDegrees, float PitchDegrees, float ADistance) {
  HomeTarget = ATarget;
  HomeYaw = static_cast<float>(YawDegrees * CameraDegToRad);
  HomePitch = static_cast<float>(PitchDegrees * CameraDegToRad);
  HomeDistance = ADistance;
  Snap();
  // Copied from the goals because Snap clamps only those; the home view keeps its given figures
  // and meets the limits anew at each Snap.
  Target = GoalTarget;
  Yaw = GoalYaw;
  Pitch = GoalPitch;
  Distance = GoalDistance;
}

void TOrbitCamera::Snap() {
  Focusing = false;
  GoalTarget = HomeTarget;
  GoalYaw = HomeYaw;
  GoalPitch = HomePitch;
  GoalDistance = HomeDistance;
  Clamp();
}

void TOrbitCamera::SetLimits(const TVector2& Min, const TVector2& Max) {
  TargetMin = Min;
  TargetMax = Max;
  Clamp();
}

void TOrbitCamera::SetState(const TVector3& ATarget, float AYaw, float APitch, float ADistance) {
  Focusing = false;
  GoalTarget = {FiniteOr(ATarget.X, 0), FiniteOr(ATarget.Y, 0), FiniteOr(ATarget.Z, 0)};
  GoalYaw = FiniteOr(AYaw, SavedViewDefaultYaw);
  GoalPitch = FiniteOr(APitch, SavedViewDefaultPitch);
  GoalDistance = FiniteOr(ADistance, SavedViewDefaultDistance);
  Clamp();
  Target = GoalTarget;
  Yaw = GoalYaw;
  Pitch = GoalPitch;
  Distance = GoalDistance;
}

void TOrbitCamera::AddYaw(float Delta) {
  GoalYaw += Delta;
  // Whole turns at once: a far-off yaw (a restored 1e30) would not move under repeated steps of 2π.
  const double Off = static_cast<double>(Yaw) - GoalYaw;
  // With Yaw 0 and a goal of 3.5, Off is -3.5 and its remainder 2.78, so Yaw becomes 6.28: the
  // same direction, but 2.78 radians left to turn instead of 3.5.
  if (std::fabs(Off) > std::numbers::pi)
    Yaw = static_cast<float>(GoalYaw + std::remainder(Off, 2 * std::numbers::pi));
}

void TOrbitCamera::AddPitch(float Delta) {
  GoalPitch += Delta;
  Clamp();
}

void TOrbitCamera::Zoom(float Factor) {
  GoalDistance *= Factor;
  Clamp();
}

void TOrbitCamera::Pan(float Right, float Forward) {
  if (Focusing) {
    Focusing = false;
    GoalTarget = Target;
  }
  // Eye stands at (sin, cos) of the yaw from the target, so forward is the opposite: at yaw 0 it
  // is -Z, with right along +X.
  const float S = std::sin(Yaw), C = std::cos(Yaw);
  const TVector3 GroundRight{C, 0, -S};
  const TVector3 GroundForward{-S, 0, -C};
  GoalTarget += GroundRight * Right + GroundForward * Forward;
  Clamp();
}

void TOrbitCamera::FocusOn(const TVector3& Point) {
  FocusFrom = Target;
  // GoalTarget serves briefly to clamp the point. A short move leaves it there for smoothing; a
  // timed one resets it to the start and keeps the end in FocusTo.
  GoalTarget = Point;
  Clamp();
  FocusTo = GoalTarget;
  const float D = (FocusTo - FocusFrom).Length();
  if (D < 0.05f) {
    Focusing = false;
    return;
  }
  // A move of 10 units takes 0.7 seconds. The lower limit also keeps Update from dividing by zero.
  FocusDuration = ClampCameraValue(D * 0.035f + 0.35f, 0.4f, 1.1f);
  FocusTime = 0;
  Focusing = true;
  GoalTarget = FocusFrom;
}

void TOrbitCamera::StopFocus() {
  if (!Focusing) return;
  Focusing = false;
  Target = FocusTo;
  GoalTarget = FocusTo;
}

void TOrbitCamera::Update(float SecondsPassed, tavrel::TTavrelCamera* Camera) {
  // The exponential makes smoothing independent of the frame rate: at 10, a frame of 1/60 second
  // closes about 15% of the gap, as do two half frames.
  const float A = 1.0f - std::exp(-Smoothing * SecondsPassed);
  if (Focusing) {
    FocusTime += SecondsPassed;
    const float T = ClampCameraValue(FocusTime / FocusDuration, 0.0f, 1.0f);
    // Speed is zero at both ends: T 0.25 gives S 0.10, T 0.5 gives 0.5.
    const float S = T * T * T * (T * (6 * T - 15) + 10);
    Target = FocusFrom + (FocusTo - FocusFrom) * S;
    GoalTarget = Target;
    if (FocusTime >= FocusDuration) Focusing = false;
  } else {
    Target += (GoalTarget - Target) * A;
  }
  Yaw += (GoalYaw - Yaw) * A;
  Pitch += (GoalPitch - Pitch) * A;
  Distance += (GoalDistance - Distance) * A;
  if (!Camera) return;
  const TVector3 E = Eye();
  Camera->SetView(E, Target - E, TVector3{0, 1, 0});
}

TVector3 TOrbitCamera::Eye() const {
  const float CP = std::cos(Pitch);
  return Target + TVector3{std::sin(Yaw) * CP, std::sin(Pitch), std::cos(Yaw) * CP} * Distance;
}

void CameraViewToJson(const TOrbitCamera& Camera, TDorvekJson& View) {
  // Saved during a focus move, the view holds the point reached so far, not the end of the move.
  View["yaw"] = Camera.Yaw;
  View["pitch"] = Camera.Pitch;
  View["distance"] = Camera.Distance;
  View["targetX"] = Camera.Target.X;
  View["targetY"] = Camera.Target.Y;
  View["targetZ"] = Camera.Target.Z;
}

bool CameraViewFromJson(const TDorvekJson& View, TOrbitCamera& Camera) {
  using namespace battle_internal;
  if (!JsonMember(View, "yaw")) return false;
  Camera.SetState({JsonFloat(View, "targetX", 0), JsonFloat(View, "targetY", 0), JsonFloat(View, "targetZ", 0)},
                  JsonFloat(View, "yaw", SavedViewDefaultYaw), JsonFloat(View, "pitch", SavedViewDefaultPitch),
                  JsonFloat(View, "distance", SavedViewDefaultDistance));
  return true;
}

}  // namespace quillan
