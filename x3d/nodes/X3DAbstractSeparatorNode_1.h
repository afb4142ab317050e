// The base of the VRML 1.0 separators: their children are VRML 1.0 children, read from the
// node's body. Included by the generated group header after the class it builds on; include
// that.
#pragma once

namespace tavrel {

class TAbstractSeparatorNode_1 : public TAbstractSeparatorNode_1Gen {
  TAVREL_X3D_NODE(TAbstractSeparatorNode_1, TAbstractSeparatorNode_1Gen)
 public:
  explicit TAbstractSeparatorNode_1(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  // A copy of the traverse state for the children (with the last LocalFog among the direct
  // active children as the local fog), dropped at the end.
  void TraverseBegin(TX3DGraphTraverseStateStack* StateStack) override;
  void TraverseEnd(TX3DGraphTraverseStateStack* StateStack) override;
};

}  // namespace tavrel
