// The event utilities: the sequencers, which turn fractions and next/previous steps into key
// indexes and send their key values, and the Boolean, integer and time filters and triggers. Each
// sends with the time stamp of the event it received.
#include <algorithm>

#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "x3d/nodes/X3DKeyRange.h"
#include "x3d/nodes/generated/X3DNodesEventUtilities.h"

namespace tavrel {

// The constructors register receivers, so a node here acts only when an event reaches one of its
// inputs, and it sends its outputs from inside that receiver. The sequencers share a base class
// that turns a fraction, next or previous event into a key index, keeps it in FCurrentKeyIndex and
// calls the subclass's SendKeyValue, which looks up the value and sends it. The other nodes keep
// no index: they work from the received value and their own fields, and the toggle writes its
// result back to its field.
const TX3DNodeClassInfo& TAbstractSequencerNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractSequencerNode", &TAbstractSequencerNodeGen::StaticClassInfo(), nullptr, "X3DSequencerNode");
  return Info;
}

TAVREL_X3D_HAND_NODE_DEFINE(TBooleanSequencerNode, "BooleanSequencer")
TAVREL_X3D_HAND_NODE_DEFINE(TIntegerSequencerNode, "IntegerSequencer")
TAVREL_X3D_HAND_NODE_DEFINE(TBooleanFilterNode, "BooleanFilter")
TAVREL_X3D_HAND_NODE_DEFINE(TBooleanToggleNode, "BooleanToggle")
TAVREL_X3D_HAND_NODE_DEFINE(TBooleanTriggerNode, "BooleanTrigger")
TAVREL_X3D_HAND_NODE_DEFINE(TIntegerTriggerNode, "IntegerTrigger")
TAVREL_X3D_HAND_NODE_DEFINE(TTimeTriggerNode, "TimeTrigger")
TAVREL_X3D_HAND_NODE_DEFINE(TValueTriggerNode, "ValueTrigger")

namespace {
// The cast is unchecked, so this may be called only from receivers of events that carry a TSFBool.
bool ReceivedBool(const TX3DField* Value) { return static_cast<const TSFBool*>(Value)->Value(); }
}  // namespace

// --- sequencers

TAbstractSequencerNode::TAbstractSequencerNode(const std::string& Name, const std::string& BaseUrl)
    : TAbstractSequencerNodeGen(Name, BaseUrl) {
  EventNext->AddReceiver(TX3DEventReceive(this, &TAbstractSequencerNode::EventNextReceive));
  EventPrevious->AddReceiver(TX3DEventReceive(this, &TAbstractSequencerNode::EventPreviousReceive));
  EventSet_fraction->AddReceiver(TX3DEventReceive(this, &TAbstractSequencerNode::EventSet_fractionReceive));
}

// All three inputs end here. An unchanged index sends nothing unless forceContinuousValue_changed
// is set, so a fraction moving between two keys gives one event, not one per step.
void TAbstractSequencerNode::SetCurrentKeyIndex(int32_t Index, const TX3DTime& Time) {
  if (Index == FCurrentKeyIndex && !FdForceContinuousValue_changed->Value()) return;
  // Stored before sending, so a receiver that steps this sequencer again during the send starts
  // from the new index.
  FCurrentKeyIndex = Index;
  SendKeyValue(Index, Time);
}

void TAbstractSequencerNode::EventSet_fractionReceive(TX3DEvent*, TX3DField* Value, const TX3DTime& Time) {
  if (FdKey->Count() == 0) return;
  float T;
  // T, the position inside the range, is needed only for the call: a sequencer does not
  // interpolate. A Range of 2 selects key 1, and a Range of 0 selects the first key.
  const int32_t Range = FindKeyRange(FdKey->Items(), static_cast<const TSFFloat*>(Value)->Value(), T);
  // The key at or below the fraction.
  SetCurrentKeyIndex(Range > 0 ? Range - 1 : 0, Time);
}

void TAbstractSequencerNode::EventNextReceive(TX3DEvent*, TX3DField* Value, const TX3DTime& Time) {
  const int32_t Count = static_cast<int32_t>(FdKey->Count());
  // Only true steps. An empty key list is refused here because the wrap below would otherwise
  // select key 0, which does not exist.
  if (!ReceivedBool(Value) || Count == 0) return;
  const int32_t Index = FCurrentKeyIndex + 1;
  // Wraps to the start: with 3 keys, index 2 becomes 3 and then 0. With a single key the index
  // stays 0, so SetCurrentKeyIndex sends only when forced.
  SetCurrentKeyIndex(Index >= Count ? 0 : Index, Time);
}

void TAbstractSequencerNode::EventPreviousReceive(TX3DEvent*, TX3DField* Value, const TX3DTime& Time) {
  const int32_t Count = static_cast<int32_t>(FdKey->Count());
  if (!ReceivedBool(Value) || Count == 0) return;
  // An index left past the end by a shorter "key" steps back from the last key.
  const int32_t Index = std::min(FCurrentKeyIndex, Count) - 1;
  // Wraps to the end: with 3 keys, index 0 gives -1 and then 2. A stale index of 7 was first cut
  // to 3, which gives 2 as well.
  SetCurrentKeyIndex(Index < 0 ? Count - 1 : Index, Time);
}

void TAbstractSequencerNode::WarnKeyValueCount(int64_t KeyValueCount) const {
  // Only a warning: sending goes on with the values that exist.
  if (KeyValueCount != FdKey->Count())
    LogWarning("VRML/X3D", Format("%s node: key and keyValue fields should have the same size", X3DType()));
}

TBooleanSequencerNode::TBooleanSequencerNode(const std::string& Name, const std::string& BaseUrl)
    : TBooleanSequencerNodeGen(Name, BaseUrl) {}

void TBooleanSequencerNode::SendKeyValue(int32_t Index, const TX3DTime& Time) {
  WarnKeyValueCount(FdKeyValue->Count());
  // Index is valid for key, but keyValue may be shorter. In that case nothing is sent, although
  // the current index has already moved.
  if (Index < FdKeyValue->Count()) EventValue_changed->Send(FdKeyValue->Items()[Index], Time);
}

TIntegerSequencerNode::TIntegerSequencerNode(const std::string& Name, const std::string& BaseUrl)
    : TIntegerSequencerNodeGen(Name, BaseUrl) {}

void TIntegerSequencerNode::SendKeyValue(int32_t Index, const TX3DTime& Time) {
  WarnKeyValueCount(FdKeyValue->Count());
  if (Index < FdKeyValue->Count()) EventValue_changed->Send(FdKeyValue->Items()[Index], Time);
}

// --- filters and triggers

TBooleanFilterNode::TBooleanFilterNode(const std::string& Name, const std::string& BaseUrl)
    : TBooleanFilterNodeGen(Name, BaseUrl) {
  EventSet_boolean->AddReceiver(TX3DEventReceive(this, &TBooleanFilterNode::EventSet_booleanReceive));
}

void TBooleanFilterNode::EventSet_booleanReceive(TX3DEvent*, TX3DField* Value, const TX3DTime& Time) {
  // True goes out as inputTrue TRUE and inputNegate FALSE; false goes out as inputFalse FALSE and
  // inputNegate TRUE. So each received value causes exactly two sends.
  const bool B = ReceivedBool(Value);
  (B ? EventInputTrue : EventInputFalse)->Send(B, Time);
  EventInputNegate->Send(!B, Time);
}

TBooleanToggleNode::TBooleanToggleNode(const std::string& Name, const std::string& BaseUrl)
    : TBooleanToggleNodeGen(Name, BaseUrl) {
  EventSet_boolean->AddReceiver(TX3DEventReceive(this, &TBooleanToggleNode::EventSet_booleanReceive));
}

void TBooleanToggleNode::EventSet_booleanReceive(TX3DEvent*, TX3DField* Value, const TX3DTime& Time) {
  // False is ignored, so a press and release pair (true, then false) flips the field once, not
  // twice.
  if (!ReceivedBool(Value)) return;
  // Through the field's input event, as any other value of the field arrives.
  TSFBool Negated(nullptr, false, std::string(), !FdToggle->Value());
  FdToggle->EventIn()->Send(&Negated, Time);
}

TBooleanTriggerNode::TBooleanTriggerNode(const std::string& Name, const std::string& BaseUrl)
    : TBooleanTriggerNodeGen(Name, BaseUrl) {
  EventSet_triggerTime->AddReceiver(TX3DEventReceive(this, &TBooleanTriggerNode::EventSet_triggerTimeReceive));
}

void TBooleanTriggerNode::EventSet_triggerTimeReceive(TX3DEvent*, TX3DField*, const TX3DTime& Time) {
  // The received time value is not read; its arrival is the trigger.
  EventTriggerTrue->Send(true, Time);
}

TIntegerTriggerNode::TIntegerTriggerNode(const std::string& Name, const std::string& BaseUrl)
    : TIntegerTriggerNodeGen(Name, BaseUrl) {
  EventSet_boolean->AddReceiver(TX3DEventReceive(this, &TIntegerTriggerNode::EventSet_booleanReceive));
}

void TIntegerTriggerNode::EventSet_booleanReceive(TX3DEvent*, TX3DField*, const TX3DTime& Time) {
  // The received Boolean is not tested, so false triggers as well as true. The key is read at this
  // moment, so a change to integerKey shows from the next trigger on.
  EventTriggerValue->Send(FdIntegerKey->Value(), Time);
}

TTimeTriggerNode::TTimeTriggerNode(const std::string& Name, const std::string& BaseUrl)
    : TTimeTriggerNodeGen(Name, BaseUrl) {
  EventSet_boolean->AddReceiver(TX3DEventReceive(this, &TTimeTriggerNode::EventSet_booleanReceive));
}

void TTimeTriggerNode::EventSet_booleanReceive(TX3DEvent*, TX3DField*, const TX3DTime& Time) {
  // The event's own time stamp becomes the value sent, for false as well as true.
  EventTriggerTime->Send(Time.Seconds, Time);
}

TValueTriggerNode::TValueTriggerNode(const std::string& Name, const std::string& BaseUrl)
    : TValueTriggerNodeGen(Name, BaseUrl) {
  // Fields declared on the node instance may have any of these four access types, though
  // EventTriggerReceive sends only the exposed ones.
  SetAllowedInterfaceAccess({atInputOnly, atOutputOnly, atInitializeOnly, atInputOutput});
  EventTrigger->AddReceiver(TX3DEventReceive(this, &TValueTriggerNode::EventTriggerReceive));
}

void TValueTriggerNode::EventTriggerReceive(TX3DEvent*, TX3DField* Value, const TX3DTime& Time) {
  if (!ReceivedBool(Value) || !FdEnabled->Value()) return;
  // The blending weight of the trigger goes with every value it releases.
  TPartialSend* Partial = Value->PartialSend();
  for (int32_t I = 0; I < FieldsCount(); ++I) {
    TX3DField* F = Fields(I);
    // Skips the node's built-in fields, such as enabled, which have no interface declaration, and
    // the declared ones that are not exposed.
    if (!F->ParentInterfaceDeclaration() || !F->Exposed()) continue;
    // The field is itself the value being sent, so the weight is put on it for the length of the
    // send. It must come off again on both ways out, or a later send of this field would carry an
    // old weight.
    F->SetPartialSend(Partial);
    try {
      F->EventOut()->Send(F, Time);
    } catch (...) {
      F->SetPartialSend(nullptr);
      throw;
    }
    F->SetPartialSend(nullptr);
  }
}

}  // namespace tavrel
