// The VRML 1.0 Rotation: multiplies the traverse state's transformation by its own.
// Included by x3d/nodes/generated/X3DNodesVrml10.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TRotationNode_1 : public TRotationNode_1Gen {
  TAVREL_X3D_NODE(TRotationNode_1, TRotationNode_1Gen)
 public:
  using TRotationNode_1Gen::TRotationNode_1Gen;
  void TraverseApplyState(TX3DGraphTraverseStateStack* StateStack) override;
};

}  // namespace tavrel
