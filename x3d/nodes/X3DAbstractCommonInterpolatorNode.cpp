/*
 * Turns a fraction received on set_fraction into a value sent on value_changed. SetFractionReceive
 * finds the fraction's place among the keys, then copies one key value or has InterpolateValue
 * blend two neighbours into a reusable output field. These fields are kept one per nesting depth,
 * because a send can lead back into the same node.
 */
#include "x3d/nodes/X3DAbstractCommonInterpolatorNode.h"

#include "base/TavrelLog.h"
#include "x3d/nodes/X3DKeyRange.h"

namespace tavrel {

template <class TOutputField>
const TX3DNodeClassInfo& TAbstractCommonInterpolatorNode<TOutputField>::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractCommonInterpolatorNode", &TAbstractInterpolatorNode::StaticClassInfo(), nullptr, "");
  return Info;
}

template <class TOutputField>
TAbstractCommonInterpolatorNode<TOutputField>::TAbstractCommonInterpolatorNode(const std::string& Name,
                                                                               const std::string& BaseUrl)
    : TAbstractInterpolatorNode(Name, BaseUrl) {
  EventSet_fraction->AddReceiver(TX3DEventReceive(this, &TAbstractCommonInterpolatorNode::SetFractionReceive));
}

template <class TOutputField>
TAbstractCommonInterpolatorNode<TOutputField>::~TAbstractCommonInterpolatorNode() = default;

template <class TOutputField>
TX3DEvent* TAbstractCommonInterpolatorNode<TOutputField>::ValueChangedEvent() {
  // The subclass makes the event after this constructor ran: found on first use.
  if (!FValueChangedEvent) FValueChangedEvent = AnyEvent("value_changed");
  return FValueChangedEvent;
}

template <class TOutputField>
int32_t TAbstractCommonInterpolatorNode<TOutputField>::KeyRange(float Fraction, float& T) const {
  return FindKeyRange(FdKey->Items(), Fraction, T);
}

// Index counts from zero: with 3 key values, index 2 passes, while index 3 logs the warning and
// returns false.
template <class TOutputField>
bool TAbstractCommonInterpolatorNode<TOutputField>::CheckKeyValueCount(int32_t Index) {
  if (KeyValueCount() > Index) return true;
  LogWarningNoCategory("Not enough key values for interpolator \"" + DescriptiveName() + "\"");
  return false;
}

template <class TOutputField>
std::unique_ptr<TOutputField> TAbstractCommonInterpolatorNode<TOutputField>::CreateOutputValue() {
  return std::make_unique<TOutputField>(this, false, std::string());
}

template <class TOutputField>
void TAbstractCommonInterpolatorNode<TOutputField>::SetFractionReceive(TX3DEvent*, TX3DField* Value,
                                                                      const TX3DTime& Time) {
  TX3DEvent* Out = ValueChangedEvent();
  // Without receivers nothing is computed, so missing key values are not reported either.
  if (!Out->HasReceivers()) return;
  const int32_t KeyCount = static_cast<int32_t>(FdKey->Count());
  if (KeyCount == 0) return;

  // Depth is 0 for the outermost call and one higher for each call nested inside the send below. A
  // field per level keeps an inner call from overwriting the value an outer one is still sending.
  // Restore lowers the counter on every way out, including the early returns and the throw.
  const int32_t Depth = FOutputDepth++;
  struct TDepth {
    int32_t& Depth;
    ~TDepth() { --Depth; }
  } Restore{FOutputDepth};
  if (static_cast<int32_t>(FOutputValues.size()) < Depth + 1) {
    FOutputValues.resize(static_cast<size_t>(Depth) + 1);
    FOutputValues[static_cast<size_t>(Depth)] = CreateOutputValue();
  }
  // Refers to the field, not to its slot in the list, so it stays valid when a nested call makes
  // the list grow.
  TOutputField& Output = *FOutputValues[static_cast<size_t>(Depth)];

  float T = 0;
  const int32_t Range = FindKeyRange(FdKey->Items(), static_cast<const TSFFloat*>(Value)->Value(), T);
  // The key values there are: CheckKeyValueCount (which warns) only when one is missing.
  const int32_t Available = KeyValueCount();
  auto Check = [this, Available](int32_t Index) { return Available > Index || CheckKeyValueCount(Index); };
  // With 3 keys, range 0 copies value 0, range 3 copies value 2, and range 1 works between values
  // 0 and 1.
  if (Range == 0) {
    if (!Check(0)) return;
    CopyKeyValue(Output, 0);
  } else if (Range == KeyCount) {
    if (!Check(KeyCount - 1)) return;
    CopyKeyValue(Output, KeyCount - 1);
  } else {
    switch (FdInterpolation->EnumValue()) {
      case 0:  // LINEAR
        // Checking the higher index covers both values that are blended; STEP below needs just the
        // lower one.
        if (!Check(Range)) return;
        InterpolateValue(Output, T, Range - 1, Range);
        break;
      case 1:  // STEP
        if (!Check(Range - 1)) return;
        CopyKeyValue(Output, Range - 1);
        break;
      default:
        throw EInternalError("TAbstractCommonInterpolatorNode:Interpolation?");
    }
  }
  // Blended animations blend the interpolated value too.
  Output.SetPartialSend(Value->PartialSend());
  Out->Send(&Output, Time);
}

// The member bodies are in this source file, so an output class without a line here would fail to
// link.
template class TAbstractCommonInterpolatorNode<TSFVec3f>;
template class TAbstractCommonInterpolatorNode<TMFColor>;
template class TAbstractCommonInterpolatorNode<TMFVec3f>;
template class TAbstractCommonInterpolatorNode<TMFVec2f>;
template class TAbstractCommonInterpolatorNode<TSFRotation>;
template class TAbstractCommonInterpolatorNode<TSFVec2f>;
template class TAbstractCommonInterpolatorNode<TSFFloat>;
template class TAbstractCommonInterpolatorNode<TMFFloat>;

}  // namespace tavrel
