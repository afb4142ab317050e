// The drag sensors (plane, cylinder, sphere), the key and string sensors and the visibility
// sensor.
#include <algorithm>

#include "base/TavrelLog.h"
#include "math/TavrelQuaternions.h"
#include "math/TavrelTransformMatrices.h"
#include "math/TavrelVectorGeometry.h"
#include "ui/TavrelKeysMouse.h"
#include "x3d/nodes/generated/X3DNodesEnvironmentalSensor.h"
#include "x3d/nodes/generated/X3DNodesKeyDeviceSensor.h"
#include "x3d/nodes/generated/X3DNodesPointingDeviceSensor.h"

namespace tavrel {

// Turns pointer rays, keys and visibility into sensor events. A drag sensor fixes its geometry in
// Activate (a plane, cylinder or sphere through the hit point), intersects each ray with it in
// Drag, and in Deactivate may store the last result as the new offset. Activate therefore has to
// come before Drag, and the "sent" flags tell Deactivate whether this drag produced a value at
// all. The key sensors send events only while enabled and keep the state of modifiers or typed
// text between calls. The visibility sensor reports changes only.
TAVREL_X3D_NODE_DEFINE(TPlaneSensorNode, TPlaneSensorNodeGen, "PlaneSensor")
TAVREL_X3D_NODE_DEFINE(TCylinderSensorNode, TCylinderSensorNodeGen, "CylinderSensor")
TAVREL_X3D_NODE_DEFINE(TSphereSensorNode, TSphereSensorNodeGen, "SphereSensor")
TAVREL_X3D_NODE_DEFINE(TKeySensorNode, TKeySensorNodeGen, "KeySensor")
TAVREL_X3D_NODE_DEFINE(TStringSensorNode, TStringSensorNodeGen, "StringSensor")
TAVREL_X3D_NODE_DEFINE(TVisibilitySensorNode, TVisibilitySensorNodeGen, "VisibilitySensor")

namespace {

const char* const DragCategory = "Drag sensor";
const char* const CannotTransformPoints = "Sensor transformation matrix^-1 cannot transform points.";

// SensorToScene * R and R^-1 * SceneToSensor for the rotation AxisRotation (unless its angle is 0).
void ApplyAxisRotation(const TVector4& AxisRotation, TMatrix4& SensorToScene, TMatrix4& SceneToSensor) {
  if (AxisRotation.W == 0) return;
  TMatrix4 R, RInverse;
  RotationMatricesRad(AxisRotation.W, AxisRotation.XYZ(), R, RInverse);
  // R goes on the right here and its inverse on the left below, which keeps the two matrices
  // inverse to each other. Changing one order alone would make the drag geometry and the reported
  // track points disagree.
  SensorToScene = SensorToScene * R;
  SceneToSensor = RInverse * SceneToSensor;
}

// A zero vector is returned as it is, since it has no direction to normalize.
TVector3 NormalizedUnlessZero(const TVector3& V) { return V.IsPerfectlyZero() ? V : V.Normalize(); }

// P transformed by M, or false (logged) when M cannot transform it.
bool TransformPointLogged(const TMatrix4& M, const TVector3& P, TVector3& Result) {
  try {
    Result = M.TransformPoint(P);
    return true;
  } catch (const ETransformedResultInvalid&) {
    // Result must not be relied on after a false return; each caller picks its own substitute or
    // drops the sample.
    LogWrite(DragCategory, CannotTransformPoints);
    return false;
  }
}

}  // namespace

// --- PlaneSensor

void TPlaneSensorNode::Activate(const TX3DTime& Time, const TMatrix4& SensorToScene, const TMatrix4& SceneToSensor,
                                const TVector3& HitPoint) {
  TPlaneSensorNodeGen::Activate(Time, SensorToScene, SceneToSensor, HitPoint);
  TMatrix4 ToScene = SensorToScene, ToSensor = SceneToSensor;
  ApplyAxisRotation(FdAxisRotation->Value(), ToScene, ToSensor);
  FStartPoint = HitPoint;
  try {
    // All three directions are computed into locals before a field is written. If one of them
    // throws, the handler below replaces the whole set, so old and new values do not mix.
    const TVector3 Normal = ToScene.TransformDirection(TVector3(0, 0, 1));
    const TVector3 AxisX = NormalizedUnlessZero(ToScene.TransformDirection(TVector3(1, 0, 0)));
    const TVector3 AxisY = NormalizedUnlessZero(ToScene.TransformDirection(TVector3(0, 1, 0)));
    // The plane's fourth component is minus the normal's dot product with the start point, which
    // puts the hit point on the plane. For normal (0, 0, 1) and hit point (2, 3, 5) the plane is
    // (0, 0, 1, -5).
    FPlane = Vector4FromVector3(Normal, -TVector3::DotProduct(Normal, FStartPoint));
    FAxisX = AxisX;
    FAxisY = AxisY;
    FInverse = ToSensor;
  } catch (const ETransformedResultInvalid&) {
    // Without usable directions the drag runs on the plane of constant Z through the hit point,
    // along the X and Y axes. The identity inverse then makes track points equal to the
    // intersections.
    FPlane = TVector4(0, 0, 1, -FStartPoint.Z);
    FAxisX = TVector3(1, 0, 0);
    FAxisY = TVector3(0, 1, 0);
    FInverse = IdentityMatrix4;
    LogWrite(DragCategory, "Sensor transformation matrix cannot transform directions.");
  }
  // Forgets the previous drag, so that a press and release without movement leaves the offset
  // alone.
  FTranslationSent = false;
}

void TPlaneSensorNode::Drag(const TX3DTime& Time, const TVector3& RayOrigin, const TVector3& RayDirection) {
  TVector3 Intersection;
  // A ray that misses the plane sends nothing, and the last translation stays in force.
  if (!TryPlaneRayIntersection(Intersection, FPlane, RayOrigin, RayDirection)) return;
  TVector3 Track;
  // The untransformed point stands in; the drag goes on.
  if (!TransformPointLogged(FInverse, Intersection, Track)) Track = Intersection;
  EventTrackPoint_changed->Send(Track, Time);
  // The shift since the press is split along the two unit axes, so each dot product is a length in
  // the space of the ray. The result has Z = 0 before the offset is added.
  const TVector3 D = Intersection - FStartPoint;
  TVector3 Translation =
      TVector3(TVector3::DotProduct(D, FAxisX), TVector3::DotProduct(D, FAxisY), 0) + FdOffset->Value();
  const TVector2 Min = FdMinPosition->Value(), Max = FdMaxPosition->Value();
  // An axis is limited only when its minimum does not exceed its maximum; this also keeps
  // std::clamp within its precondition. A shift of 3 with offset 1 gives 4, which the range 0 to 2
  // cuts to 2. Equal limits pin the axis, and a minimum above the maximum leaves it free.
  if (Min.X <= Max.X) Translation.X = std::clamp(Translation.X, Min.X, Max.X);
  if (Min.Y <= Max.Y) Translation.Y = std::clamp(Translation.Y, Min.Y, Max.Y);
  EventTranslation_changed->Send(Translation, Time);
  FLastTranslation = Translation;
  FTranslationSent = true;
}

void TPlaneSensorNode::Deactivate(const TX3DTime& Time) {
  // The last translation already contains the old offset, so it replaces the offset instead of
  // being added to it. The next drag then continues from where this one ended.
  if (FdAutoOffset->Value() && FTranslationSent) FdOffset->Send(FLastTranslation);
  TPlaneSensorNodeGen::Deactivate(Time);
}

// --- CylinderSensor

void TCylinderSensorNode::Activate(const TX3DTime& Time, const TMatrix4& SensorToScene,
                                   const TMatrix4& SceneToSensor, const TVector3& HitPoint) {
  TCylinderSensorNodeGen::Activate(Time, SensorToScene, SceneToSensor, HitPoint);
  TMatrix4 ToScene = SensorToScene, ToSensor = SceneToSensor;
  ApplyAxisRotation(FdAxisRotation->Value(), ToScene, ToSensor);
  FInverse = ToSensor;
  // The start point is kept in sensor coordinates, where the cylinder's axis is the Y axis through
  // the origin.
  if (!TransformPointLogged(ToSensor, HitPoint, FStart)) FStart = HitPoint;
  // A press on the axis itself has no angle to it: a disk.
  FDiskMode = FStart.IsPerfectlyZero() || AngleRadBetweenVectors(FStart, TVector3(0, 1, 0)) < FdDiskAngle->Value();
  // Y is dropped only after the disk test, which needs it. With a disk angle of 0.262, a press at
  // (0.1, 1, 0) is about 0.1 rad from the axis and selects the disk, while (1, 1, 0) is about
  // 0.785 rad away and selects the cylinder. What remains is the direction from the axis that Drag
  // measures angles from.
  FStart.Y = 0;
  try {
    if (FDiskMode) {
      const TVector3 Normal = ToScene.TransformDirection(TVector3(0, 1, 0));
      // The disk is the plane through the hit point whose normal is the transformed Y axis.
      FPlane = Vector4FromVector3(Normal, -TVector3::DotProduct(Normal, HitPoint));
    } else {
      FAxisPoint = ToScene.TransformPoint(TVector3(0, 0, 0));
      FAxisDirection = ToScene.TransformDirection(TVector3(0, 1, 0));
      // The radius is the hit point's distance from the axis, so the cylinder passes through the
      // point that was grabbed.
      FRadius = std::sqrt(PointToLineDistanceSqr(HitPoint, FAxisPoint, FAxisDirection));
    }
  } catch (const ETransformedResultInvalid&) {
    LogWrite(DragCategory, "Sensor transformation matrix cannot transform directions.");
    // The fallback uses the Y axis through the origin and fills in both modes; Drag reads only the
    // one FDiskMode selects. For a hit at (3, 7, 4) the plane is (0, 1, 0, -7) and the radius 5.
    FPlane = TVector4(0, 1, 0, -HitPoint.Y);
    FAxisPoint = TVector3(0, 0, 0);
    FAxisDirection = TVector3(0, 1, 0);
    FRadius = std::sqrt(PointToLineDistanceSqr(HitPoint, FAxisPoint, FAxisDirection));
  }
  FRotationSent = false;
}

void TCylinderSensorNode::Drag(const TX3DTime& Time, const TVector3& RayOrigin, const TVector3& RayDirection) {
  TVector3 Intersection;
  const bool Hit = FDiskMode ? TryPlaneRayIntersection(Intersection, FPlane, RayOrigin, RayDirection)
                             : TryCylinderRayIntersection(Intersection, FAxisPoint, FAxisDirection, FRadius,
                                                          RayOrigin, RayDirection);
  if (!Hit) return;
  TVector3 P;
  // Unlike the plane sensor, a point that cannot be transformed drops this sample, because no
  // angle can be taken from it.
  if (!TransformPointLogged(FInverse, Intersection, P)) return;
  // Sent before Y is cleared, so the track point keeps its height along the axis.
  EventTrackPoint_changed->Send(P, Time);
  P.Y = 0;
  // On the axis there is no angle to report.
  if (P.IsPerfectlyZero() || FStart.IsPerfectlyZero()) return;
  // The angle is measured about Y from the press to the current point, and the offset is added
  // before clamping. A turn of 0.5 with offset 1 gives 1.5; limits of 0 and 1.2 make it 1.2. As
  // with the plane sensor, a minimum above the maximum means no limit.
  float Angle = RotationAngleRadBetweenVectors(FStart, P, TVector3(0, 1, 0)) + FdOffset->Value();
  const float Min = FdMinAngle->Value(), Max = FdMaxAngle->Value();
  if (Min <= Max) Angle = std::clamp(Angle, Min, Max);
  EventRotation_changed->Send(TVector4(0, 1, 0, Angle), Time);
  FLastAngle = Angle;
  FRotationSent = true;
}

void TCylinderSensorNode::Deactivate(const TX3DTime& Time) {
  // The stored angle includes the old offset and the clamping, so it becomes the new offset as it
  // stands.
  if (FdAutoOffset->Value() && FRotationSent) FdOffset->Send(FLastAngle);
  TCylinderSensorNodeGen::Deactivate(Time);
}

// --- SphereSensor

void TSphereSensorNode::Activate(const TX3DTime& Time, const TMatrix4& SensorToScene, const TMatrix4& SceneToSensor,
                                 const TVector3& HitPoint) {
  TSphereSensorNodeGen::Activate(Time, SensorToScene, SceneToSensor, HitPoint);
  FInverse = SceneToSensor;
  // In sensor coordinates the sphere's center is the origin, so the start point also serves as the
  // vector from the center that Drag rotates from.
  if (!TransformPointLogged(SceneToSensor, HitPoint, FStart)) FStart = HitPoint;
  if (!TransformPointLogged(SensorToScene, TVector3(0, 0, 0), FCenter)) FCenter = TVector3(0, 0, 0);
  // Taken after the center is settled, fallback included, so the sphere passes through the hit
  // point.
  FRadius = PointsDistance(HitPoint, FCenter);
  FRotationSent = false;
}

void TSphereSensorNode::Drag(const TX3DTime& Time, const TVector3& RayOrigin, const TVector3& RayDirection) {
  TVector3 Intersection;
  // A ray that passes beside the sphere sends no events, and the last rotation remains.
  if (!TrySphereRayIntersection(Intersection, FCenter, FRadius, RayOrigin, RayDirection)) return;
  TVector3 P;
  if (!TransformPointLogged(FInverse, Intersection, P)) return;
  EventTrackPoint_changed->Send(P, Time);
  // Starts from the offset alone. When the start and current points are parallel their cross
  // product is zero and gives no axis, so this is what gets sent.
  TQuaternion Q = QuaternionFromAxisAngleVector4(FdOffset->Value(), false);
  const TVector3 Cross = TVector3::CrossProduct(FStart, P);
  if (!Cross.IsZero()) {
    const float Angle = RotationAngleRadBetweenVectorsCrossAxis(FStart, P);
    // The new rotation applied after the offset.
    Q = QuaternionFromAxisAngle(Cross.Normalize(), Angle, false) * Q;
  }
  const TVector4 Rotation = Q.ToAxisAngleVector4();
  EventRotation_changed->Send(Rotation, Time);
  FLastRotation = Rotation;
  FRotationSent = true;
}

void TSphereSensorNode::Deactivate(const TX3DTime& Time) {
  // The last rotation was composed with the old offset, so it replaces that offset.
  if (FdAutoOffset->Value() && FRotationSent) FdOffset->Send(FLastRotation);
  TSphereSensorNodeGen::Deactivate(Time);
}

// --- KeySensor

int32_t ActionKeyCode(TKey Key) {
  // Relies on F1 to F12 having consecutive key values: F5 gives 1 + 4 = 5. The other action keys
  // continue from 13, and 0 means "not an action key", which the callers test as false.
  if (Key >= keyF1 && Key <= keyF12) return 1 + (Key - keyF1);
  switch (Key) {
    case keyHome: return 13;
    case keyEnd: return 14;
    case keyPageUp: return 15;
    case keyPageDown: return 16;
    case keyArrowUp: return 17;
    case keyArrowDown: return 18;
    case keyArrowLeft: return 19;
    case keyArrowRight: return 20;
    default: return 0;
  }
}

namespace {
// The event and flag of a modifier key, or false.
bool Modifier(TKeySensorNode& Node, TKey Key, TSFBoolEvent*& Event, bool*& Flag) {
  // Event and Flag are set only when the result is true; the callers read them after checking
  // that.
  switch (Key) {
    case keyShift: Event = Node.EventShiftKey, Flag = &Node.ShiftPressed; return true;
    case keyCtrl: Event = Node.EventControlKey, Flag = &Node.ControlPressed; return true;
    case keyAlt: Event = Node.EventAltKey, Flag = &Node.AltPressed; return true;
    default: return false;
  }
}
}  // namespace

void TKeySensorNode::KeyDown(TKey Key, const std::string& KeyString, const TX3DTime& Time) {
  if (!FdEnabled->Value()) return;
  // One key press may pass through more than one of the three blocks, and each block that applies
  // sends its own isActive event.
  if (const int32_t Code = ActionKeyCode(Key)) {
    EventActionKeyPress->Send(Code, Time);
    EventIsActive->Send(true, Time);
  }
  if (!KeyString.empty()) {
    EventKeyPress->Send(KeyString, Time);
    EventIsActive->Send(true, Time);
  }
  TSFBoolEvent* Event;
  bool* Flag;
  // The flag lets only the first press through, so repeated KeyDown calls for a held Shift send a
  // single event. Action keys and characters have no such flag and are sent on every call. Flag is
  // dereferenced only after Modifier has set it.
  if (Modifier(*this, Key, Event, Flag) && !*Flag) {
    Event->Send(true, Time);
    EventIsActive->Send(true, Time);
    *Flag = true;
  }
}

void TKeySensorNode::KeyUp(TKey Key, const std::string& KeyString, const TX3DTime& Time) {
  if (!FdEnabled->Value()) return;
  if (const int32_t Code = ActionKeyCode(Key)) {
    EventActionKeyRelease->Send(Code, Time);
    EventIsActive->Send(false, Time);
  }
  if (!KeyString.empty()) {
    EventKeyRelease->Send(KeyString, Time);
    EventIsActive->Send(false, Time);
  }
  TSFBoolEvent* Event;
  bool* Flag;
  // Mirrors KeyDown: the release is sent only if the press was recorded, which keeps the
  // modifier's true and false events paired.
  if (Modifier(*this, Key, Event, Flag) && *Flag) {
    Event->Send(false, Time);
    EventIsActive->Send(false, Time);
    *Flag = false;
  }
}

// --- StringSensor

void TStringSensorNode::KeyDown(TKey Key, const std::string& KeyString, const TX3DTime& Time) {
  if (!FdEnabled->Value()) return;
  // Keys that give no text, other than Backspace and Enter, neither start an entry nor change it.
  if (KeyString.empty() && Key != keyBackSpace && Key != keyEnter) return;
  // The first accepted key opens the entry, and isActive stays true until Enter. Enter pressed
  // with no entry open therefore sends true, the final text (empty) and false in one call.
  if (!FActive) {
    FActive = true;
    EventIsActive->Send(true, Time);
  }
  if (KeyString == "\b" || Key == keyBackSpace) {
    // Nothing is sent when there is nothing to delete or deletion is not allowed, but the entry is
    // already active by now.
    if (!FdDeletionAllowed->Value() || FText.empty()) return;
    // The whole UTF-8 sequence of the last character.
    size_t End = FText.size() - 1;
    while (End > 0 && (static_cast<unsigned char>(FText[End]) & 0xC0) == 0x80) --End;
    // End was moved back over the continuation bytes (binary 10xxxxxx) to the character's first
    // byte. For the bytes 61 C3 A9 it goes from A9 to C3, and erasing from there leaves only 61.
    FText.erase(End);
  } else if (KeyString == "\r" || Key == keyEnter) {
    // The final text is sent before it is cleared, and isActive turns false last. This path
    // returns early so that no enteredText event follows with the emptied text.
    EventFinalText->Send(FText, Time);
    FText.clear();
    FActive = false;
    EventIsActive->Send(false, Time);
    return;
  } else {
    FText += KeyString;
  }
  EventEnteredText->Send(FText, Time);
}

// --- VisibilitySensor

TBox3D TVisibilitySensorNode::Box() const {
  const TVector3 Size = FdSize->Value();
  // One negative component is enough to give up the whole box; zero is accepted.
  if (Size.X < 0 || Size.Y < 0 || Size.Z < 0) {
    LogWarning("X3D", "All VisibilitySensor.size components must be >= 0");
    return TBox3D::Empty();
  }
  return Box3DAroundPoint(FdCenter->Value(), Size);
}

void TVisibilitySensorNode::SetIsActive(bool Visible, const TX3DTime& Time) {
  // Only a change gets through, so the caller may report visibility as often as it likes:
  // enterTime and exitTime each mark one transition.
  if (Visible == FVisible) return;
  FVisible = Visible;
  EventIsActive->Send(Visible, Time);
  (Visible ? EventEnterTime : EventExitTime)->Send(Time.Seconds, Time);
}

}  // namespace tavrel
