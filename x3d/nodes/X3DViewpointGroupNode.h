// "ViewpointGroup": a group of viewpoints and viewpoint groups.
#pragma once

// Included by x3d/nodes/generated/X3DNodesNavigation.h after the class it builds on; include that.

namespace tavrel {

class TViewpointGroupNode : public TViewpointGroupNodeGen {
  TAVREL_X3D_NODE(TViewpointGroupNode, TViewpointGroupNodeGen)
 public:
  using TViewpointGroupNodeGen::TViewpointGroupNodeGen;
  // The VRML 1.0 children, then children.
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
};

}  // namespace tavrel
