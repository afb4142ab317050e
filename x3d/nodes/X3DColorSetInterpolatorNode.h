// ColorSetInterpolator: groups of colours, one group per key, interpolated through HSV item by item.
// Included by x3d/nodes/generated/X3DNodesInterpolation.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TColorSetInterpolatorNode : public TColorSetInterpolatorNodeGen {
  TAVREL_X3D_NODE(TColorSetInterpolatorNode, TColorSetInterpolatorNodeGen)
 public:
  using TColorSetInterpolatorNodeGen::TColorSetInterpolatorNodeGen;
  int32_t KeyValueCount() override;
  void InterpolateValue(TMFColor& Output, float T, int32_t Index1, int32_t Index2) override;
  void CopyKeyValue(TMFColor& Output, int32_t Index) override;
};

}  // namespace tavrel
