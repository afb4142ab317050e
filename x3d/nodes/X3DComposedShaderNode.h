// ComposedShader: a GPU program made of ShaderPart nodes; the fields and events declared in the
// file become the program's uniforms. Included by x3d/nodes/generated/X3DNodesShaders.h after the
// class it builds on; include that.
#pragma once

namespace tavrel {

class TComposedShaderNode : public TComposedShaderNodeGen {
  TAVREL_X3D_NODE(TComposedShaderNode, TComposedShaderNodeGen)
 public:
  explicit TComposedShaderNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
};

}  // namespace tavrel
