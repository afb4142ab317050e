// PositionInterpolator: points interpolated linearly.
// Included by x3d/nodes/generated/X3DNodesInterpolation.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TPositionInterpolatorNode : public TPositionInterpolatorNodeGen {
  TAVREL_X3D_NODE(TPositionInterpolatorNode, TPositionInterpolatorNodeGen)
 public:
  using TPositionInterpolatorNodeGen::TPositionInterpolatorNodeGen;
  int32_t KeyValueCount() override;
  void InterpolateValue(TSFVec3f& Output, float T, int32_t Index1, int32_t Index2) override;
  void CopyKeyValue(TSFVec3f& Output, int32_t Index) override;
  // The position for Fraction without events (always linear). With no keys it warns and gives the
  // zero vector; with fewer key values than keys the last one present stands for the missing ones.
  TVector3 Interpolate(float Fraction) const;
};

}  // namespace tavrel
