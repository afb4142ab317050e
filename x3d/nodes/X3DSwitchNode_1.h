// The VRML 1.0 grouping node: its children are VRML 1.0 children, read from the node's body.
// Included by the generated group header after the class it builds on; include that.
#pragma once

namespace tavrel {

class TSwitchNode_1 : public TSwitchNode_1Gen {
  TAVREL_X3D_NODE(TSwitchNode_1, TSwitchNode_1Gen)
 public:
  explicit TSwitchNode_1(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  // whichChild -3: every child; a valid index: that child; otherwise none.
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
};

}  // namespace tavrel
