// Converter: forwards every value received on "in" to "out". Included by
// x3d/nodes/generated/X3DNodesEngineExtensions.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TConverterNode : public TConverterNodeGen {
  TAVREL_X3D_NODE(TConverterNode, TConverterNodeGen)
 public:
  explicit TConverterNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

 private:
  void EventInReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
};

}  // namespace tavrel
