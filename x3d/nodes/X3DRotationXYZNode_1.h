// RotationXYZ (Inventor): rotates the traverse state by "angle" around the X, Y or Z axis.
// Included by x3d/nodes/generated/X3DNodesVrml10EngineAdditions.h after the class it builds on;
// include that.
#pragma once

namespace tavrel {

class TRotationXYZNode_1 : public TRotationXYZNode_1Gen {
  TAVREL_X3D_NODE(TRotationXYZNode_1, TRotationXYZNode_1Gen)
 public:
  using TRotationXYZNode_1Gen::TRotationXYZNode_1Gen;
  void TraverseApplyState(TX3DGraphTraverseStateStack* StateStack) override;
};

}  // namespace tavrel
