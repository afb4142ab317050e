// The VRML 1.0 grouping node: its children are VRML 1.0 children, read from the node's body.
// Included by the generated group header after the class it builds on; include that.
#pragma once

namespace tavrel {

class TLODNode_1 : public TLODNode_1Gen {
  TAVREL_X3D_NODE(TLODNode_1, TLODNode_1Gen)
 public:
  explicit TLODNode_1(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  // Only the first child (a LOD without children raises EX3DError).
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
};

}  // namespace tavrel
