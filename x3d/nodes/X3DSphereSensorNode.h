// SphereSensor: pointer motion over the sphere through the pressed point, centred at the
// sensor's origin, turned into a rotation applied after "offset". Included by
// x3d/nodes/generated/X3DNodesPointingDeviceSensor.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TSphereSensorNode : public TSphereSensorNodeGen {
  TAVREL_X3D_NODE(TSphereSensorNode, TSphereSensorNodeGen)
 public:
  using TSphereSensorNodeGen::TSphereSensorNodeGen;
  void Activate(const TX3DTime& Time, const TMatrix4& SensorToScene, const TMatrix4& SceneToSensor,
                const TVector3& HitPoint) override;
  void Drag(const TX3DTime& Time, const TVector3& RayOrigin, const TVector3& RayDirection) override;
  void Deactivate(const TX3DTime& Time) override;

 private:
  TVector3 FCenter;
  float FRadius = 0;
  TVector3 FStart;
  TMatrix4 FInverse = IdentityMatrix4;
  TVector4 FLastRotation;
  bool FRotationSent = false;
};

}  // namespace tavrel
