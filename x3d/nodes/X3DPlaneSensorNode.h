// PlaneSensor: pointer motion mapped onto the plane through the pressed point, parallel to the
// sensor's XY plane; reports the translation, clamped to minPosition..maxPosition per coordinate.
// Included by x3d/nodes/generated/X3DNodesPointingDeviceSensor.h after the class it builds on;
// include that.
#pragma once

namespace tavrel {

class TPlaneSensorNode : public TPlaneSensorNodeGen {
  TAVREL_X3D_NODE(TPlaneSensorNode, TPlaneSensorNodeGen)
 public:
  using TPlaneSensorNodeGen::TPlaneSensorNodeGen;
  void Activate(const TX3DTime& Time, const TMatrix4& SensorToScene, const TMatrix4& SceneToSensor,
                const TVector3& HitPoint) override;
  void Drag(const TX3DTime& Time, const TVector3& RayOrigin, const TVector3& RayDirection) override;
  void Deactivate(const TX3DTime& Time) override;

 private:
  TVector3 FStartPoint;
  TVector4 FPlane;
  TVector3 FAxisX{1, 0, 0}, FAxisY{0, 1, 0};
  TMatrix4 FInverse = IdentityMatrix4;
  TVector3 FLastTranslation;
  bool FTranslationSent = false;
};

}  // namespace tavrel
