// The base of the sequencers: "set_fraction", "next" and "previous" choose a key index, and the
// value of that index is sent. Included by x3d/nodes/generated/X3DNodesAbstract.h after the class
// it builds on; include that.
#pragma once

#include <cstdint>
#include <string>

namespace tavrel {

class TAbstractSequencerNode : public TAbstractSequencerNodeGen {
  TAVREL_X3D_NODE(TAbstractSequencerNode, TAbstractSequencerNodeGen)
 public:
  explicit TAbstractSequencerNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  // The index chosen last, -1 before the first choice.
  int32_t CurrentKeyIndex() const { return FCurrentKeyIndex; }

 protected:
  // Sends the value of key Index (0 .. key count - 1) on "value_changed" with Time (the base
  // class has no values).
  virtual void SendKeyValue(int32_t Index, const TX3DTime& Time) {}
  // The warning of a sequencer whose "keyValue" count differs from its "key" count.
  void WarnKeyValueCount(int64_t KeyValueCount) const;

 private:
  void SetCurrentKeyIndex(int32_t Index, const TX3DTime& Time);
  void EventSet_fractionReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
  void EventNextReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
  void EventPreviousReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);

  int32_t FCurrentKeyIndex = -1;
};

}  // namespace tavrel
