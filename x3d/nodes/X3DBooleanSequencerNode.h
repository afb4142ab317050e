// BooleanSequencer: sends its Boolean key values. Included by
// x3d/nodes/generated/X3DNodesEventUtilities.h after the class it builds on; include that.
#pragma once

#include <string>

namespace tavrel {

class TBooleanSequencerNode : public TBooleanSequencerNodeGen {
  TAVREL_X3D_NODE(TBooleanSequencerNode, TBooleanSequencerNodeGen)
 public:
  explicit TBooleanSequencerNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

 protected:
  void SendKeyValue(int32_t Index, const TX3DTime& Time) override;
};

}  // namespace tavrel
