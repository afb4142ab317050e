// IntegerSequencer: sends its integer key values. Included by
// x3d/nodes/generated/X3DNodesEventUtilities.h after the class it builds on; include that.
#pragma once

#include <string>

namespace tavrel {

class TIntegerSequencerNode : public TIntegerSequencerNodeGen {
  TAVREL_X3D_NODE(TIntegerSequencerNode, TIntegerSequencerNodeGen)
 public:
  explicit TIntegerSequencerNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

 protected:
  void SendKeyValue(int32_t Index, const TX3DTime& Time) override;
};

}  // namespace tavrel
