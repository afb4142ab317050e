// ScalarInterpolator: numbers interpolated linearly.
// Included by x3d/nodes/generated/X3DNodesInterpolation.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TScalarInterpolatorNode : public TScalarInterpolatorNodeGen {
  TAVREL_X3D_NODE(TScalarInterpolatorNode, TScalarInterpolatorNodeGen)
 public:
  using TScalarInterpolatorNodeGen::TScalarInterpolatorNodeGen;
  int32_t KeyValueCount() override;
  void InterpolateValue(TSFFloat& Output, float T, int32_t Index1, int32_t Index2) override;
  void CopyKeyValue(TSFFloat& Output, int32_t Index) override;
};

}  // namespace tavrel
