// "LocalFog": fog of the subtree of its group only. Included by
// x3d/nodes/generated/X3DNodesEnvironmentalEffects.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TLocalFogNode : public TLocalFogNodeGen {
  TAVREL_X3D_NODE(TLocalFogNode, TLocalFogNodeGen)
 public:
  explicit TLocalFogNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

  // The scale of the transformation at the last traversal (1 until then).
  float TransformScale = 1;

  TFogFunctionality* FogFunctionality() const { return FFogFunctionality; }

  void TraverseBegin(TX3DGraphTraverseStateStack* StateStack) override;
  // Makes this node the state's LocalFog, so it fogs the whole subtree of the group (of several,
  // the last registered wins).
  void RegisterInTraverseState(TX3DGraphTraverseState* State, bool& SensorsReplaced) override;

 private:
  TFogFunctionality* FFogFunctionality;
};

}  // namespace tavrel
