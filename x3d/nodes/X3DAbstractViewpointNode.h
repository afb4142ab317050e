// The viewpoints' base: its engine extensions include the camera matrix events that are routed.
#pragma once

// Included by x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on; include that.

namespace tavrel {

class TAbstractViewpointNode : public TAbstractViewpointNodeGen {
  TAVREL_X3D_NODE(TAbstractViewpointNode, TAbstractViewpointNodeGen)
 public:
  using TAbstractViewpointNodeGen::TAbstractViewpointNodeGen;
  // "autoCenterOfRotation" when changed, each camera matrix event that has a route, then the
  // other engine fields when changed.
  void AddNonDefaultFieldNames(TTavrelStringList& List) const override;
};

}  // namespace tavrel
