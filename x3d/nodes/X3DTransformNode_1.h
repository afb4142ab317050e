// The VRML 1.0 Transform: multiplies the traverse state's transformation by its own.
// Included by x3d/nodes/generated/X3DNodesVrml10.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TTransformNode_1 : public TTransformNode_1Gen {
  TAVREL_X3D_NODE(TTransformNode_1, TTransformNode_1Gen)
 public:
  using TTransformNode_1Gen::TTransformNode_1Gen;
  void TraverseApplyState(TX3DGraphTraverseStateStack* StateStack) override;
};

}  // namespace tavrel
