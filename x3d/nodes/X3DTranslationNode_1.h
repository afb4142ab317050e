// The VRML 1.0 Translation: multiplies the traverse state's transformation by its own.
// Included by x3d/nodes/generated/X3DNodesVrml10.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TTranslationNode_1 : public TTranslationNode_1Gen {
  TAVREL_X3D_NODE(TTranslationNode_1, TTranslationNode_1Gen)
 public:
  using TTranslationNode_1Gen::TTranslationNode_1Gen;
  void TraverseApplyState(TX3DGraphTraverseStateStack* StateStack) override;
};

}  // namespace tavrel
