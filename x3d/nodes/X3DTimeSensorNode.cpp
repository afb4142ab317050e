/*
 * Turns elapsed time into a fraction of the cycle and sends it, along two separate paths. In
 * normal running the time-dependent functionality, wired up in the constructor, calls back into
 * the node whenever elapsed time changes. Posing an animation sends the outputs directly and
 * raises a counter that silences that callback meanwhile. Starting and stopping work by sending
 * values to the node's own fields.
 */
#include <algorithm>
#include <cmath>

#include "base/TavrelUtils.h"
#include "x3d/nodes/generated/X3DNodesTime.h"
#include "x3d/nodes/X3DEventsEngine.h"

namespace tavrel {

TAVREL_X3D_HAND_NODE_DEFINE(TTimeSensorNode, "TimeSensor")

TTimeSensorNode::TTimeSensorNode(const std::string& Name, const std::string& BaseUrl)
    : TTimeSensorNodeGen(Name, BaseUrl) {
  TTimeDependentFunctionality* F = TimeDependent();
  F->FdEnabled = FdEnabled;
  F->EventCycleTime = EventCycleTime;
  // The functionality gets the raw cycleInterval, not the value from CycleIntervalSafe. Both
  // delegates and the input guard below are bound to this node's address.
  F->CycleIntervalFunc = TDelegate<double()>(this, &TTimeSensorNode::GetCycleInterval);
  F->OnElapsedTimeChanged = TDelegate<void(const TX3DTime&, TPartialSend*)>(this, &TTimeSensorNode::ElapsedTimeChanged);
  FdCycleInterval->OnInputIgnore = TX3DFieldInputIgnore(static_cast<TAbstractTimeDependentNode*>(this), &TAbstractTimeDependentNode::IgnoreWhileActive);
}

// True for a word holding cycleInterval's input guard, besides those the base class renews. The
// guard is bound to one node, so a copy needs its own; this method and the two below must cover
// the same words.
bool TTimeSensorNode::ImageCopyRenewsWord(const void* Word) const {
  return FdCycleInterval->RareHoldsOnlyInputIgnoreAt(Word) || TTimeSensorNodeGen::ImageCopyRenewsWord(Word);
}

void TTimeSensorNode::ForgetImageCopyWords() noexcept {
  TTimeSensorNodeGen::ForgetImageCopyWords();
  FdCycleInterval->ForgetCopiedInputIgnore();
}

void TTimeSensorNode::RenewImageCopyWords(const TX3DNode& Image) {
  TTimeSensorNodeGen::RenewImageCopyWords(Image);
  FdCycleInterval->OnInputIgnore = TX3DFieldInputIgnore(static_cast<TAbstractTimeDependentNode*>(this), &TAbstractTimeDependentNode::IgnoreWhileActive);
}

double TTimeSensorNode::CycleIntervalSafe() const {
  const double Interval = FdCycleInterval->Value();
  // Used as a divisor, so 0 and negative intervals become 1.
  return Interval > 0 || std::isnan(Interval) ? Interval : 1.0;
}

void TTimeSensorNode::ElapsedTimeChanged(const TX3DTime& Time, TPartialSend* Partial) {
  if (FakeTimeCount > 0 || !FdEnabled->Value()) return;
  // With an interval of 4 and 3 seconds into the cycle this is 0.75, sent as 0.25 when
  // fractionIncreasing is FALSE.
  float Fraction = static_cast<float>(TimeDependent()->ElapsedTimeInCycle() / CycleIntervalSafe());
  // A cycle that just ended exactly reports 1, one that just began 0.
  if (Fraction == 0 && FdStartTime->Value() < Time.Seconds) Fraction = 1;
  EventFraction_changed->Send(FdFractionIncreasing->Value() ? Fraction : 1 - Fraction, Time, Partial);
  // Most sensors route only their fraction: the time is made only for someone to hear it.
  if (EventTime->HasReceivers()) EventTime->Send(Time.Seconds, Time, Partial);
}

void TTimeSensorNode::Start(bool Loop, bool Forward, double InitialTime) {
  CheckCondition(Scene() != nullptr, "TTimeSensorNode.Start can only be called when node is part of scene");
  FdLoop->Send(Loop);
  FdFractionIncreasing->Send(Forward);
  FdEnabled->Send(true);
  // Raised only around the two time fields; the guard object lowers it again even if a send
  // throws.
  ++InternalChangeCount;
  struct TRestore {
    int32_t& Count;
    ~TRestore() { --Count; }
  } Restore{InternalChangeCount};
  FdStopTime->Send(0.0);
  // At scene time 100 an InitialTime of 2 gives startTime 98, so the sensor is already 2 seconds
  // in. Sent last, when loop, direction and stopTime are in place.
  FdStartTime->Send(Scene()->GetTime() - InitialTime);
}

void TTimeSensorNode::Stop(const TX3DTime& TimeStamp) {
  // Going through the event lets the change carry the caller's TimeStamp, which the plain Send
  // below doesn't take.
  if (FdEnabled->SendsThroughScene()) {
    static_cast<TSFBoolEvent*>(FdEnabled->EventIn())->Send(false, TimeStamp);
    return;
  }
  FdEnabled->Send(false);
}

void TTimeSensorNode::FakeTime(double Time, bool Loop, bool Forward, const TX3DTime& TimeStamp,
                               TPartialSend* PartialSend) {
  ++FakeTimeCount;
  struct TRestore {
    int32_t& Count;
    ~TRestore() { --Count; }
  } Restore{FakeTimeCount};
  EventIsActive->Send(true, TimeStamp, PartialSend);
  // With an interval of 2, time 5 gives 2.5: looping sends 0.5, otherwise it is clamped to 1. A
  // looping time of exactly 4 gives 0, not the 1 that ElapsedTimeChanged reports at a cycle's end.
  const double Quotient = Time / CycleIntervalSafe();
  double Fraction;
  if (Loop)
    Fraction = Quotient - std::trunc(Quotient);  // negative for a negative time
  else
    Fraction = std::clamp(Quotient, 0.0, 1.0);
  EventFraction_changed->Send(static_cast<float>(Forward ? Fraction : 1 - Fraction), TimeStamp, PartialSend);
  EventElapsedTime->Send(Time, TimeStamp, PartialSend);
  EventTime->Send(Time, TimeStamp, PartialSend);
}

}  // namespace tavrel
