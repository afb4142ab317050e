// VectorInterpolator: groups of numbers, one group per key, interpolated linearly.
// Included by x3d/nodes/generated/X3DNodesInterpolation.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TVectorInterpolatorNode : public TVectorInterpolatorNodeGen {
  TAVREL_X3D_NODE(TVectorInterpolatorNode, TVectorInterpolatorNodeGen)
 public:
  using TVectorInterpolatorNodeGen::TVectorInterpolatorNodeGen;
  int32_t KeyValueCount() override;
  void InterpolateValue(TMFFloat& Output, float T, int32_t Index1, int32_t Index2) override;
  void CopyKeyValue(TMFFloat& Output, int32_t Index) override;
};

}  // namespace tavrel
