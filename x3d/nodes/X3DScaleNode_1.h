// The VRML 1.0 Scale: multiplies the traverse state's transformation by its own.
// Included by x3d/nodes/generated/X3DNodesVrml10.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TScaleNode_1 : public TScaleNode_1Gen {
  TAVREL_X3D_NODE(TScaleNode_1, TScaleNode_1Gen)
 public:
  using TScaleNode_1Gen::TScaleNode_1Gen;
  void TraverseApplyState(TX3DGraphTraverseStateStack* StateStack) override;
};

}  // namespace tavrel
