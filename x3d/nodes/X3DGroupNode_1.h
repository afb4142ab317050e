// The VRML 1.0 grouping node: its children are VRML 1.0 children, read from the node's body.
// Included by the generated group header after the class it builds on; include that.
#pragma once

namespace tavrel {

class TGroupNode_1 : public TGroupNode_1Gen {
  TAVREL_X3D_NODE(TGroupNode_1, TGroupNode_1Gen)
 public:
  explicit TGroupNode_1(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
};

}  // namespace tavrel
