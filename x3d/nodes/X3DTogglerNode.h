// Toggler: a Boolean "status" with its negation "notStatus", switched by "toggle", "set" and
// "reset", reporting through "changed", "on" and "off". Included by
// x3d/nodes/generated/X3DNodesEngineExtensions.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TTogglerNode : public TTogglerNodeGen {
  TAVREL_X3D_NODE(TTogglerNode, TTogglerNodeGen)
 public:
  explicit TTogglerNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

 private:
  void EventToggleReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
  void EventSetReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
  void EventResetReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
  void StatusReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
  void NotStatusReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
  bool IgnoreWhileDisabled(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
  void SendStatus(bool Value, const TX3DTime& Time);
  void Report(bool Status, const TX3DTime& Time);
};

}  // namespace tavrel
