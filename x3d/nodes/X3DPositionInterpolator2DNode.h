// PositionInterpolator2D: 2D points interpolated linearly.
// Included by x3d/nodes/generated/X3DNodesInterpolation.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TPositionInterpolator2DNode : public TPositionInterpolator2DNodeGen {
  TAVREL_X3D_NODE(TPositionInterpolator2DNode, TPositionInterpolator2DNodeGen)
 public:
  using TPositionInterpolator2DNodeGen::TPositionInterpolator2DNodeGen;
  int32_t KeyValueCount() override;
  void InterpolateValue(TSFVec2f& Output, float T, int32_t Index1, int32_t Index2) override;
  void CopyKeyValue(TSFVec2f& Output, int32_t Index) override;
};

}  // namespace tavrel
