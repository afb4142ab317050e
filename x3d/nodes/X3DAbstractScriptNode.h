// The base of Script nodes: they accept fields and events declared in the file, of every
// access type. Included by x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on;
// include that.
#pragma once

namespace tavrel {

class TAbstractScriptNode : public TAbstractScriptNodeGen {
  TAVREL_X3D_NODE(TAbstractScriptNode, TAbstractScriptNodeGen)
 public:
  explicit TAbstractScriptNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
};

}  // namespace tavrel
