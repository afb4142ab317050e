// The VRML 1.0 DirectionalLight: unless global, it lights what follows it in its separator.
// Included by x3d/nodes/generated/X3DNodesVrml10.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TDirectionalLightNode_1 : public TDirectionalLightNode_1Gen {
  TAVREL_X3D_NODE(TDirectionalLightNode_1, TDirectionalLightNode_1Gen)
 public:
  using TDirectionalLightNode_1Gen::TDirectionalLightNode_1Gen;
  int32_t LightScope() const override { return TraverseCopy().Global ? 0 : 2; }
};

}  // namespace tavrel
