// Logger: writes every value received on "write" to the log. Included by
// x3d/nodes/generated/X3DNodesEngineExtensions.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TLoggerNode : public TLoggerNodeGen {
  TAVREL_X3D_NODE(TLoggerNode, TLoggerNodeGen)
 public:
  explicit TLoggerNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

 private:
  void EventWriteReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
};

}  // namespace tavrel
