// "Collision": whether its children collide, and a proxy that collides in their place (the
// proxy is never drawn, children with a proxy never collide).
#pragma once

#include <vector>

// Included by x3d/nodes/generated/X3DNodesNavigation.h after the class it builds on; include that.

namespace tavrel {

class TCollisionNode : public TCollisionNodeGen {
  TAVREL_X3D_NODE(TCollisionNode, TCollisionNodeGen)
 public:
  using TCollisionNodeGen::TCollisionNodeGen;

  // The proxy becomes a new Transform holding a Shape with a Box of Box's size at its centre;
  // an empty box gives an empty Transform (nothing collides).
  void SetProxyBox(const TBox3D& Box);
  // SetProxyBox, then Node is the only child.
  void SetChildWithProxyBox(TX3DNode* Node, const TBox3D& Box);

  // The proxy (when set), then children.
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
  // During a traversal: the proxy raised into the invisible count, the children into the
  // ignore-collision count when they do not collide; the counts restored afterwards.
  void* EnumerateTraversedChildren(const TEnumerateChildrenFunction& Func) override;
  void TraverseBegin(TX3DGraphTraverseStateStack* StateStack) override;
  void TraverseEnd(TX3DGraphTraverseStateStack* StateStack) override;

 private:
  // The stacks of the traversals in progress through this node, innermost last.
  std::vector<TX3DGraphTraverseStateStack*> FTraverseStacks;
};

}  // namespace tavrel
