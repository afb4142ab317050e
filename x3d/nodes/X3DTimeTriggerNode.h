// TimeTrigger: sends the time stamp of every Boolean received. Included by
// x3d/nodes/generated/X3DNodesEventUtilities.h after the class it builds on; include that.
#pragma once

#include <string>

namespace tavrel {

class TTimeTriggerNode : public TTimeTriggerNodeGen {
  TAVREL_X3D_NODE(TTimeTriggerNode, TTimeTriggerNodeGen)
 public:
  explicit TTimeTriggerNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

 private:
  void EventSet_booleanReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
};

}  // namespace tavrel
