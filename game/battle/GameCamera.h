// The orbit camera of the battle view and the character lab: it circles a focus point on the
// ground. Turning, tilting, zooming and panning change only goal values; once per frame Update
// brings the current values toward them (exponential smoothing, or a timed smootherstep path for
// a focus move) and writes the view into an engine camera. A plain object: its maker frees it.
#pragma once

#include <cstdint>

#include "game/rules/DorvekData.h"
#include "math/TavrelVectors.h"

namespace tavrel {
class TTavrelCamera;
}

namespace quillan {

// The view a saved game restores where its "view" object lacks a camera value, or holds one that
// is not a finite single-precision number.
inline constexpr float SavedViewDefaultYaw = 0.0f;
inline constexpr float SavedViewDefaultPitch = 1.0f;
inline constexpr float SavedViewDefaultDistance = 20.0f;

class TOrbitCamera {
 public:
  // Limits as below, unbounded focus, the home view (0, 0, 0), yaw 45°, pitch 55°, distance 18,
  // taken at once.
  TOrbitCamera();

  // Stores the home view (angles in degrees) and takes it at once, without smoothing.
  void SetView(const tavrel::TVector3& ATarget, float YawDegrees, float PitchDegrees, float ADistance);
  // Ends a focus move and makes the home view the goal (the current values smooth toward it).
  void Snap();
  // Bounds of the goal focus point: x bounds world X, y bounds world Z.
  void SetLimits(const tavrel::TVector2& Min, const tavrel::TVector2& Max);
  // Restores a saved view (angles in radians) at once: ends a focus move, sets the goals, clamps
  // them and makes the current values equal. A value that is not finite takes the saved view's
  // default (0 for the focus coordinates).
  void SetState(const tavrel::TVector3& ATarget, float AYaw, float APitch, float ADistance);

  // Turns the goal by Delta radians (never clamped); the current yaw moves by whole turns to within
  // half a turn of the goal, so that smoothing takes the short way round.
  void AddYaw(float Delta);
  void AddPitch(float Delta);
  // Multiplies the goal distance (factors below 1 move in).
  void Zoom(float Factor);
  // Moves the goal focus along the ground, right and forward as seen from the current yaw; a
  // running focus move ends where the focus point is.
  void Pan(float Right, float Forward);
  // Starts a timed move of the focus point to Point (clamped to the bounds); a point less than
  // 0.05 away is left to the smoothing.
  void FocusOn(const tavrel::TVector3& Point);
  // Ends a running focus move at its end point.
  void StopFocus();

  // Once per frame: advances the values and, when Camera is given, sets its view.
  void Update(float SecondsPassed, tavrel::TTavrelCamera* Camera);
  // The eye of the current values.
  tavrel::TVector3 Eye() const;

  // The values are read by their users; change them through the operations above.
  tavrel::TVector3 Target;
  tavrel::TVector3 GoalTarget;
  float Yaw = 0, GoalYaw = 0;
  float Pitch = 0, GoalPitch = 0;
  float Distance = 0, GoalDistance = 0;
  tavrel::TVector2 TargetMin, TargetMax;
  tavrel::TVector3 HomeTarget;
  float HomeYaw = 0, HomePitch = 0, HomeDistance = 0;
  bool Focusing = false;
  tavrel::TVector3 FocusFrom, FocusTo;
  float FocusTime = 0;
  float FocusDuration = 0;
  float MinDistance = 4.0f, MaxDistance = 45.0f;
  float MinPitch = 0.2617994f, MaxPitch = 1.5358897f;
  float Smoothing = 10.0f;

 private:
  void Clamp();
};

// Appends the camera's keys of a saved game's "view" object, in order: "yaw", "pitch",
// "distance", "targetX", "targetY", "targetZ" (the current values).
void CameraViewToJson(const TOrbitCamera& Camera, TDorvekJson& View);
// Restores the camera from a saved "view" object when it holds "yaw" (true); the other camera keys
// default to the saved view's defaults. Without "yaw" the camera stays as it is (false).
bool CameraViewFromJson(const TDorvekJson& View, TOrbitCamera& Camera);

}  // namespace quillan
