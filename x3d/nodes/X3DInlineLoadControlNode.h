// InlineLoadControl: an Inline that sends its loaded root on its "children" output. Included by
// x3d/nodes/generated/X3DNodesNetworking.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TInlineLoadControlNode : public TInlineLoadControlNodeGen {
  TAVREL_X3D_NODE(TInlineLoadControlNode, TInlineLoadControlNodeGen)
 public:
  using TInlineLoadControlNodeGen::TInlineLoadControlNodeGen;
  void NotifyChildrenLoaded() override;
};

}  // namespace tavrel
