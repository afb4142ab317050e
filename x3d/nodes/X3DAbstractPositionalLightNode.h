// The positional lights' base: a point or spot light is global unless the file says otherwise.
#pragma once

// Included by x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on; include that.

namespace tavrel {

class TAbstractPositionalLightNode : public TAbstractPositionalLightNodeGen {
  TAVREL_X3D_NODE(TAbstractPositionalLightNode, TAbstractPositionalLightNodeGen)
 public:
  explicit TAbstractPositionalLightNode(const std::string& Name = std::string(),
                                        const std::string& BaseUrl = std::string());
};

}  // namespace tavrel
