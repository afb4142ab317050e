// StaticGroup: children that never change. Included by x3d/nodes/generated/X3DNodesGrouping.h
// after the class it builds on; include that.
#pragma once

namespace tavrel {

class TStaticGroupNode : public TStaticGroupNodeGen {
  TAVREL_X3D_NODE(TStaticGroupNode, TStaticGroupNodeGen)
 public:
  using TStaticGroupNodeGen::TStaticGroupNodeGen;
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
};

}  // namespace tavrel
