// The VRML 1.0 MatrixTransform: multiplies the traverse state's transformation by its own.
// Included by x3d/nodes/generated/X3DNodesVrml10.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TMatrixTransformNode_1 : public TMatrixTransformNode_1Gen {
  TAVREL_X3D_NODE(TMatrixTransformNode_1, TMatrixTransformNode_1Gen)
 public:
  using TMatrixTransformNode_1Gen::TMatrixTransformNode_1Gen;
  void TraverseApplyState(TX3DGraphTraverseStateStack* StateStack) override;
};

}  // namespace tavrel
