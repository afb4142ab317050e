// BooleanToggle: each TRUE received negates "toggle". Included by
// x3d/nodes/generated/X3DNodesEventUtilities.h after the class it builds on; include that.
#pragma once

#include <string>

namespace tavrel {

class TBooleanToggleNode : public TBooleanToggleNodeGen {
  TAVREL_X3D_NODE(TBooleanToggleNode, TBooleanToggleNodeGen)
 public:
  explicit TBooleanToggleNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

 private:
  void EventSet_booleanReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
};

}  // namespace tavrel
