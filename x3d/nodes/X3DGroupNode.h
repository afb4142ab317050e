// Group: its VRML 1.0 children, then its children. Included by
// x3d/nodes/generated/X3DNodesGrouping.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TGroupNode : public TGroupNodeGen {
  TAVREL_X3D_NODE(TGroupNode, TGroupNodeGen)
 public:
  using TGroupNodeGen::TGroupNodeGen;
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
  void PrefetchTraverseData(bool WithChildren) const override;

};

}  // namespace tavrel
