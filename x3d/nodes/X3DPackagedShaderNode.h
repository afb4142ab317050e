// PackagedShader: a program in one package named by "url" (also read from the XML element's
// character data); declared fields and events are its uniforms. Included by
// x3d/nodes/generated/X3DNodesShaders.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TPackagedShaderNode : public TPackagedShaderNodeGen {
  TAVREL_X3D_NODE(TPackagedShaderNode, TPackagedShaderNodeGen)
 public:
  explicit TPackagedShaderNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
};

}  // namespace tavrel
