// "NavigationInfo": the navigation settings the scene and the viewport read; the node itself
// takes part in binding on the scene's navigation-info stack.
#pragma once

// Included by x3d/nodes/generated/X3DNodesNavigation.h after the class it builds on; include that.

namespace tavrel {

class TNavigationInfoNode : public TNavigationInfoNodeGen {
  TAVREL_X3D_NODE(TNavigationInfoNode, TNavigationInfoNodeGen)
 public:
  using TNavigationInfoNodeGen::TNavigationInfoNodeGen;
  TX3DBindableStackBasic* BindableStack(TX3DEventsEngine* Scene) const override;
};

}  // namespace tavrel
