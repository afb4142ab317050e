// NurbsOrientationInterpolator: sends the rotation along the tangent of its curve on each set_fraction.
// Included by x3d/nodes/generated/X3DNodesNURBS.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TNurbsOrientationInterpolatorNode : public TNurbsOrientationInterpolatorNodeGen {
  TAVREL_X3D_NODE(TNurbsOrientationInterpolatorNode, TNurbsOrientationInterpolatorNodeGen)
 public:
  explicit TNurbsOrientationInterpolatorNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;

 private:
  void SetFractionReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
};

}  // namespace tavrel
