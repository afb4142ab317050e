// Switch: only the child chosen by whichChoice is active. Included by
// x3d/nodes/generated/X3DNodesGrouping.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TSwitchNode : public TSwitchNodeGen {
  TAVREL_X3D_NODE(TSwitchNode, TSwitchNodeGen)
 public:
  explicit TSwitchNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
};

}  // namespace tavrel
