// Anchor: a grouping node that, when activated, loads another world (and a viewpoint in it),
// binds a viewpoint of the current world, or opens a web document. Included by
// x3d/nodes/generated/X3DNodesNetworking.h after the class it builds on; include that.
#pragma once

#include <functional>

namespace tavrel {

class TAbstractViewpointNode;

class TAnchorNode : public TAnchorNodeGen {
  TAVREL_X3D_NODE(TAnchorNode, TAnchorNodeGen)
 public:
  using TAnchorNodeGen::TAnchorNodeGen;
  // Tries the url strings in order. NewRootNode (owned by the caller): the world to show
  // instead; NewViewpoint: the viewpoint to bind. False when every string failed.
  bool LoadAnchor(TX3DNode*& NewRootNode, TAbstractViewpointNode*& NewViewpoint, TX3DNode* CurrentRootNode);
  // Its children are all active, as a Group's.
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;

 protected:
  // The Anchor is the first pointing-device sensor of its children (the scene follows it when
  // the pointer activates it).
  void RegisterSelfInTraverseState(TX3DGraphTraverseState* State, bool& SensorsReplaced) override;
};

// Opens a web document (http and https only reach it); OpenDocument by default, replaceable by
// tests. True when the document was opened.
std::function<bool(const std::string& Url)>& AnchorOpenDocument();

}  // namespace tavrel
