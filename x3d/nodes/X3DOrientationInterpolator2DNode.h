// OrientationInterpolator2D: angles about a fixed axis, interpolated along the shorter way round
// and sent as rotations. Included by x3d/nodes/generated/X3DNodesEngineExtensions.h after the
// class it builds on; include that.
#pragma once

namespace tavrel {

class TOrientationInterpolator2DNode : public TOrientationInterpolator2DNodeGen {
  TAVREL_X3D_NODE(TOrientationInterpolator2DNode, TOrientationInterpolator2DNodeGen)
 public:
  using TOrientationInterpolator2DNodeGen::TOrientationInterpolator2DNodeGen;
  int32_t KeyValueCount() override;
  void InterpolateValue(TSFRotation& Output, float T, int32_t Index1, int32_t Index2) override;
  void CopyKeyValue(TSFRotation& Output, int32_t Index) override;
};

}  // namespace tavrel
