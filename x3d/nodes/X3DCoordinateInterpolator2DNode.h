// CoordinateInterpolator2D: groups of 2D points, one group per key, interpolated linearly.
// Included by x3d/nodes/generated/X3DNodesInterpolation.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TCoordinateInterpolator2DNode : public TCoordinateInterpolator2DNodeGen {
  TAVREL_X3D_NODE(TCoordinateInterpolator2DNode, TCoordinateInterpolator2DNodeGen)
 public:
  using TCoordinateInterpolator2DNodeGen::TCoordinateInterpolator2DNodeGen;
  int32_t KeyValueCount() override;
  void InterpolateValue(TMFVec2f& Output, float T, int32_t Index1, int32_t Index2) override;
  void CopyKeyValue(TMFVec2f& Output, int32_t Index) override;
};

}  // namespace tavrel
