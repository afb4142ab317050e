// OrientationInterpolator: rotations along the shorter arc (axis-angle items, or quaternions with keyValueQuaternions).
// Included by x3d/nodes/generated/X3DNodesInterpolation.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TOrientationInterpolatorNode : public TOrientationInterpolatorNodeGen {
  TAVREL_X3D_NODE(TOrientationInterpolatorNode, TOrientationInterpolatorNodeGen)
 public:
  using TOrientationInterpolatorNodeGen::TOrientationInterpolatorNodeGen;
  int32_t KeyValueCount() override;
  void InterpolateValue(TSFRotation& Output, float T, int32_t Index1, int32_t Index2) override;
  void CopyKeyValue(TSFRotation& Output, int32_t Index) override;
  // The rotation for Fraction without events (always linear). With no keys it warns and gives the
  // zero vector; with fewer key values than keys the last one present stands for the missing ones.
  TVector4 Interpolate(float Fraction) const;
};

}  // namespace tavrel
