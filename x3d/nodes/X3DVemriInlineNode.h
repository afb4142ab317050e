// VemriInline: an Inline whose loaded content has nodes of the given names replaced by the given
// nodes. Included by x3d/nodes/generated/X3DNodesEngineExtensions.h after the class it builds on;
// include that.
#pragma once

namespace tavrel {

class TVemriInlineNode : public TVemriInlineNodeGen {
  TAVREL_X3D_NODE(TVemriInlineNode, TVemriInlineNodeGen)
 public:
  using TVemriInlineNodeGen::TVemriInlineNodeGen;
  void NotifyChildrenLoaded() override;
};

}  // namespace tavrel
