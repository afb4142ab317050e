// The VRML 1.0 grouping node: its children are VRML 1.0 children, read from the node's body.
// Included by the generated group header after the class it builds on; include that.
#pragma once

namespace tavrel {

class TTransformSeparatorNode_1 : public TTransformSeparatorNode_1Gen {
  TAVREL_X3D_NODE(TTransformSeparatorNode_1, TTransformSeparatorNode_1Gen)
 public:
  explicit TTransformSeparatorNode_1(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  // The state's transformation is saved at the beginning and restored at the end; nothing
  // else of the state is.
  void TraverseBegin(TX3DGraphTraverseStateStack* StateStack) override;
  void TraverseEnd(TX3DGraphTraverseStateStack* StateStack) override;

 private:
  TTransformation FSavedTransformation;
};

}  // namespace tavrel
