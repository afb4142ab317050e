// The VRML 1.0 PointLight: at (0, 0, 1) by default, without a radius; unless global, it lights
// what follows it in its separator.
// Included by x3d/nodes/generated/X3DNodesVrml10.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TPointLightNode_1 : public TPointLightNode_1Gen {
  TAVREL_X3D_NODE(TPointLightNode_1, TPointLightNode_1Gen)
 public:
  explicit TPointLightNode_1(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  int32_t LightScope() const override { return TraverseCopy().Global ? 0 : 2; }
  bool HasRadius() const override { return false; }
};

}  // namespace tavrel
