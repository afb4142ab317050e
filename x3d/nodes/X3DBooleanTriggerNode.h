// BooleanTrigger: sends TRUE for every time received. Included by
// x3d/nodes/generated/X3DNodesEventUtilities.h after the class it builds on; include that.
#pragma once

#include <string>

namespace tavrel {

class TBooleanTriggerNode : public TBooleanTriggerNodeGen {
  TAVREL_X3D_NODE(TBooleanTriggerNode, TBooleanTriggerNodeGen)
 public:
  explicit TBooleanTriggerNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

 private:
  void EventSet_triggerTimeReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
};

}  // namespace tavrel
