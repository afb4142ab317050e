// "Effect": shader code plugged into the engine's own shaders, for the shapes of its group (or of
// the appearance, light or texture that lists it). Its declared fields and events become
// uniforms. Included by x3d/nodes/generated/X3DNodesEngineExtensions.h after the class it builds
// on; include that.
#pragma once

namespace tavrel {

class TEffectNode : public TEffectNodeGen {
  TAVREL_X3D_NODE(TEffectNode, TEffectNodeGen)
 public:
  explicit TEffectNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

  // Appends this node to the state's effects, so the shapes of the group receive it.
  void RegisterInTraverseState(TX3DGraphTraverseState* State, bool& SensorsReplaced) override;
};

}  // namespace tavrel
