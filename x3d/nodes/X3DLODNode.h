// "LOD": levels of detail. The node's active child is its first level; the scene builds every
// level and chooses the shown one from the camera distance.
#pragma once

// Included by x3d/nodes/generated/X3DNodesNavigation.h after the class it builds on; include that.

namespace tavrel {

class TLODNode : public TLODNodeGen {
  TAVREL_X3D_NODE(TLODNode, TLODNodeGen)
 public:
  using TLODNodeGen::TLODNodeGen;
  // Only the first child, when there is one.
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
};

}  // namespace tavrel
