// ValueTrigger: on TRUE, while enabled, sends the values of its declared input-output fields.
// Included by x3d/nodes/generated/X3DNodesEventUtilities.h after the class it builds on; include
// that.
#pragma once

#include <string>

namespace tavrel {

class TValueTriggerNode : public TValueTriggerNodeGen {
  TAVREL_X3D_NODE(TValueTriggerNode, TValueTriggerNodeGen)
 public:
  explicit TValueTriggerNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

 private:
  void EventTriggerReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
};

}  // namespace tavrel
