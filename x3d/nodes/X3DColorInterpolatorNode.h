// ColorInterpolator: the colours between its key values, interpolated through hue, saturation and value; its output is an SFColor.
// Included by x3d/nodes/generated/X3DNodesInterpolation.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TColorInterpolatorNode : public TColorInterpolatorNodeGen {
  TAVREL_X3D_NODE(TColorInterpolatorNode, TColorInterpolatorNodeGen)
 public:
  using TColorInterpolatorNodeGen::TColorInterpolatorNodeGen;
  int32_t KeyValueCount() override;
  void InterpolateValue(TSFVec3f& Output, float T, int32_t Index1, int32_t Index2) override;
  void CopyKeyValue(TSFVec3f& Output, int32_t Index) override;
  std::unique_ptr<TSFVec3f> CreateOutputValue() override;
};

}  // namespace tavrel
