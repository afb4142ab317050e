// BooleanFilter: passes a Boolean on to "inputTrue" or "inputFalse", and its negation to
// "inputNegate". Included by x3d/nodes/generated/X3DNodesEventUtilities.h after the class it builds
// on; include that.
#pragma once

#include <string>

namespace tavrel {

class TBooleanFilterNode : public TBooleanFilterNodeGen {
  TAVREL_X3D_NODE(TBooleanFilterNode, TBooleanFilterNodeGen)
 public:
  explicit TBooleanFilterNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

 private:
  void EventSet_booleanReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
};

}  // namespace tavrel
