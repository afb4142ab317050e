// The base of every node allowed among the children of a group. Included by
// x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TX3DGraphTraverseState;

class TAbstractChildNode : public TAbstractChildNodeGen {
  TAVREL_X3D_NODE(TAbstractChildNode, TAbstractChildNodeGen)
 public:
  using TAbstractChildNodeGen::TAbstractChildNodeGen;
  // Called by the enclosing group before its children are traversed: sensors, lights of group
  // scope, local fog and clip planes register themselves in State. SensorsReplaced records
  // whether this group already replaced the pointing-device sensors of outer groups.
  virtual void RegisterInTraverseState(TX3DGraphTraverseState* State, bool& SensorsReplaced) {}
};

}  // namespace tavrel
