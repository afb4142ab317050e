// The VRML 1.0 Texture2Transform: multiplies the state's texture transformation by its matrix.
// Included by x3d/nodes/generated/X3DNodesVrml10.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TTexture2TransformNode_1 : public TTexture2TransformNode_1Gen {
  TAVREL_X3D_NODE(TTexture2TransformNode_1, TTexture2TransformNode_1Gen)
 public:
  using TTexture2TransformNode_1Gen::TTexture2TransformNode_1Gen;
  // T(center + translation) * R(rotation about Z) * S(scaleFactor, 1) * T(-center), in the XY plane.
  TMatrix4 TextureMatrix() const;
  void TraverseApplyState(TX3DGraphTraverseStateStack* StateStack) override;
};

}  // namespace tavrel
