// CoordinateInterpolator: groups of points, one group per key, interpolated linearly item by item.
// Included by x3d/nodes/generated/X3DNodesInterpolation.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TCoordinateInterpolatorNode : public TCoordinateInterpolatorNodeGen {
  TAVREL_X3D_NODE(TCoordinateInterpolatorNode, TCoordinateInterpolatorNodeGen)
 public:
  using TCoordinateInterpolatorNodeGen::TCoordinateInterpolatorNodeGen;
  int32_t KeyValueCount() override;
  void InterpolateValue(TMFVec3f& Output, float T, int32_t Index1, int32_t Index2) override;
  void CopyKeyValue(TMFVec3f& Output, int32_t Index) override;
};

}  // namespace tavrel
