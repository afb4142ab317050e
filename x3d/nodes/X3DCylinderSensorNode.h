// CylinderSensor: pointer motion turned into a rotation about the sensor's Y axis, like a disk
// when pressed near the axis (within diskAngle of it), else like a cylinder of the pressed
// point's radius; the angle is clamped to minAngle..maxAngle when minAngle <= maxAngle.
// Included by x3d/nodes/generated/X3DNodesPointingDeviceSensor.h after the class it builds on;
// include that.
#pragma once

namespace tavrel {

class TCylinderSensorNode : public TCylinderSensorNodeGen {
  TAVREL_X3D_NODE(TCylinderSensorNode, TCylinderSensorNodeGen)
 public:
  using TCylinderSensorNodeGen::TCylinderSensorNodeGen;
  void Activate(const TX3DTime& Time, const TMatrix4& SensorToScene, const TMatrix4& SceneToSensor,
                const TVector3& HitPoint) override;
  void Drag(const TX3DTime& Time, const TVector3& RayOrigin, const TVector3& RayDirection) override;
  void Deactivate(const TX3DTime& Time) override;
  // Whether the current drag acts like a disk.
  bool DiskMode() const { return FDiskMode; }

 private:
  bool FDiskMode = false;
  TVector4 FPlane;
  TVector3 FAxisPoint, FAxisDirection{0, 1, 0};
  float FRadius = 0;
  TVector3 FStart;
  TMatrix4 FInverse = IdentityMatrix4;
  float FLastAngle = 0;
  bool FRotationSent = false;
};

}  // namespace tavrel
