// The time-dependent functionality's state machine and the base of time-dependent nodes.
#include <functional>
#include <memory>

#include "base/TavrelUtils.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"
#include "x3d/nodes/X3DEventsEngine.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// The functionality

// What one step decides before anything is sent.
struct TTimeDependentFunctionality::TStep {
  double NewTime;
  bool NewIsActive;
  bool NewIsPaused;
  double NewElapsedTime;
  bool SendCycleTime = false;
  double CycleTime = 0;
};

TX3DTime TTimeDependentFunctionality::EventTime() const {
  TX3DEventsEngine* Scene = Parent()->Scene();
  return Scene ? Scene->NextEventTime() : TX3DTime{};
}

void TTimeDependentFunctionality::SetIsActive(bool Value) {
  if (Value == FIsActive) return;
  FIsActive = Value;
  if (EventIsActive && Parent()->Scene()) EventIsActive->Send(Value, EventTime(), PartialSend);
}

void TTimeDependentFunctionality::SetIsPaused(bool Value) {
  if (Value == FIsPaused) return;
  FIsPaused = Value;
  if (EventIsPaused && Parent()->Scene()) EventIsPaused->Send(Value, EventTime(), PartialSend);
}

void TTimeDependentFunctionality::SetElapsedTime(double Value) {
  if (Value == FElapsedTime) return;
  FElapsedTime = Value;
  if (!EventElapsedTime || !Parent()->Scene()) return;
  // Taken once, so that the handler and elapsedTime share one time stamp; each call of EventTime
  // asks the scene for the next one.
  const TX3DTime Time = EventTime();
  if (OnElapsedTimeChanged) OnElapsedTimeChanged(Time, PartialSend);
  if (EventElapsedTime->HasReceivers()) EventElapsedTime->Send(Value, Time, PartialSend);
}

// Adds Increase (a negative one counts as 0) to the total and to the time in the cycle. Only the
// latter wraps: with an interval of 4, a looping node at 3.5 that gains 1 at time 10 gets 0.5 and
// a cycleTime of 9.5, while its total grows by 1. MayStop is false when the caller has already
// decided to stop or pause.
void TTimeDependentFunctionality::IncreaseElapsedTime(TStep& Step, double Increase, bool MayStop) {
  if (Increase < 0) Increase = 0;
  Step.NewElapsedTime += Increase;
  FElapsedTimeInCycle += Increase;
  const double Interval = CycleInterval();
  // Reaching the interval exactly neither wraps nor stops; that takes a step beyond it.
  if (FElapsedTimeInCycle <= Interval) return;
  const bool Loop = FdLoop->Value();
  if (Interval > 0) {
    if (Loop) {
      FElapsedTimeInCycle = FloatModuloPositive(FElapsedTimeInCycle, Interval);
      Step.SendCycleTime = true;
      Step.CycleTime = Step.NewTime - FElapsedTimeInCycle;
    }
  } else {
    // An interval of 0 or less allows no modulo, so the time in the cycle stays 0 and no cycleTime
    // is requested.
    FElapsedTimeInCycle = 0;
  }
  if (!Loop && MayStop) {
    Step.NewIsActive = false;
    // Remembered so that SetTime does not start a non-looping node again for the same non-zero
    // startTime.
    FFinishedStartTime = FActiveStartTime;
  }
}

// Decides the whole step in Step, then sends the differences through the setters. Returns true
// when the node starts, resumes or was running, including the step that stops or pauses it; false
// while it stays idle or paused, or is disabled.
bool TTimeDependentFunctionality::SetTime(double NewTime, double TimeIncrease, bool ResetTime) {
  if (FdEnabled && !FdEnabled->Value()) {
    SetIsActive(false);
    return false;
  }
  bool Result = false;
  TStep Step{NewTime, FIsActive, FIsPaused, FElapsedTime};
  if (ResetTime) {
    Step.NewIsActive = false;
    Step.NewIsPaused = false;
    Step.NewElapsedTime = 0;
    FElapsedTimeInCycle = 0;
  }
  const double StartTime = FdStartTime->Value();
  const double StopTime = FdStopTime->Value();
  const double PauseTime = FdPauseTime->Value();
  const double ResumeTime = FdResumeTime->Value();

  if (!Step.NewIsActive) {
    // A stop time not after the start is disregarded; a non-looping node whose cycle with this
    // start already ended, or would already be over, does not start.
    if (StartTime <= NewTime && (StopTime > NewTime || StopTime <= StartTime) &&
        (FdLoop->Value() || (NewTime - StartTime <= CycleInterval() &&
                             !(FFinishedStartTime != 0 && FFinishedStartTime == StartTime)))) {
      // A late first step catches up: with startTime 10, an interval of 5 and loop on, a step at
      // 23 starts with 13 elapsed, 3 into the cycle, and a cycleTime of 20. Without a wrap,
      // cycleTime is startTime itself.
      FActiveStartTime = StartTime;
      Step.NewIsActive = true;
      Step.NewIsPaused = false;
      Step.NewElapsedTime = 0;
      FElapsedTimeInCycle = 0;
      IncreaseElapsedTime(Step, NewTime - StartTime, true);
      if (!Step.SendCycleTime) {
        Step.SendCycleTime = true;
        Step.CycleTime = StartTime;
      }
      Result = true;
    }
  } else if (Step.NewIsPaused) {
    // With pauseTime 20 and resumeTime 25, a step at 27 resumes and adds 2, leaving the pause out.
    if (ResumeTime <= NewTime && ResumeTime > PauseTime) {
      Step.NewIsPaused = false;
      IncreaseElapsedTime(Step, NewTime - ResumeTime, true);
      Result = true;
    }
  } else {
    Result = true;
    // Stop is tested before pause, so it wins when both are due. With stopTime 11, a step of 3
    // ending at 12 adds 3 - (12 - 11) = 2.
    if (StartTime < StopTime && StopTime <= NewTime) {
      Step.NewIsActive = false;
      // The elapsed time grows only up to the stop time.
      if (TimeIncrease != 0) IncreaseElapsedTime(Step, TimeIncrease - (NewTime - StopTime), false);
    } else if (ResumeTime < PauseTime && PauseTime <= NewTime) {
      // Once resumeTime is later than pauseTime the test above fails, so the old pauseTime does
      // not pause a resumed node again.
      Step.NewIsPaused = true;
      if (TimeIncrease != 0) IncreaseElapsedTime(Step, TimeIncrease - (NewTime - PauseTime), false);
    } else {
      IncreaseElapsedTime(Step, TimeIncrease, true);
    }
  }

  // Receivers see a fixed order: isActive TRUE comes before the other events and isActive FALSE
  // after them, and elapsedTime is sent while isPaused is FALSE.
  if (Step.NewIsActive) {
    SetIsActive(true);
    if (!Step.NewIsPaused) {
      SetIsPaused(false);
      SetElapsedTime(Step.NewElapsedTime);
    } else {
      SetElapsedTime(Step.NewElapsedTime);
      SetIsPaused(true);
    }
    if (Step.SendCycleTime && EventCycleTime && Parent()->Scene())
      EventCycleTime->Send(Step.CycleTime, EventTime(), PartialSend);
  } else {
    if (!Step.NewIsPaused) {
      SetIsPaused(false);
      SetElapsedTime(Step.NewElapsedTime);
    } else {
      SetElapsedTime(Step.NewElapsedTime);
      SetIsPaused(true);
    }
    SetIsActive(false);
  }
  return Result;
}

// ---------------------------------------------------------------------------------------------
// The node

const TX3DNodeClassInfo& TAbstractTimeDependentNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractTimeDependentNode", &TAbstractTimeDependentNodeGen::StaticClassInfo(), nullptr,
      "X3DTimeDependentNode");
  return Info;
}

TAbstractTimeDependentNode::TAbstractTimeDependentNode(const std::string& Name, const std::string& BaseUrl)
    : TAbstractTimeDependentNodeGen(Name, BaseUrl), FTimeDependent(new TTimeDependentFunctionality(this)) {
  AddFunctionality(FTimeDependent);
  // FdEnabled and EventCycleTime are not set here; SetTime tests both for null.
  FTimeDependent->FdLoop = FdLoop;
  FTimeDependent->FdPauseTime = FdPauseTime;
  FTimeDependent->FdResumeTime = FdResumeTime;
  FTimeDependent->FdStartTime = FdStartTime;
  FTimeDependent->FdStopTime = FdStopTime;
  FTimeDependent->EventElapsedTime = EventElapsedTime;
  FTimeDependent->EventIsActive = EventIsActive;
  FTimeDependent->EventIsPaused = EventIsPaused;
  SetInputGuards();
}

void TAbstractTimeDependentNode::SetInputGuards() {
  FdStartTime->OnInputIgnore = TX3DFieldInputIgnore(this, &TAbstractTimeDependentNode::IgnoreWhileActive);
  FdStopTime->OnInputIgnore = TX3DFieldInputIgnore(this, &TAbstractTimeDependentNode::IgnoreStopTime);
}

// The words named here must match those that ForgetImageCopyWords clears and RenewImageCopyWords
// sets: the functionality pointer and the two input guards, which are bound to one node.
bool TAbstractTimeDependentNode::ImageCopyRenewsWord(const void* Word) const {
  return Word == static_cast<const void*>(&FTimeDependent) || FdStartTime->RareHoldsOnlyInputIgnoreAt(Word) ||
         FdStopTime->RareHoldsOnlyInputIgnoreAt(Word) || TAbstractTimeDependentNodeGen::ImageCopyRenewsWord(Word);
}

void TAbstractTimeDependentNode::ForgetImageCopyWords() noexcept {
  TAbstractTimeDependentNodeGen::ForgetImageCopyWords();
  FTimeDependent = nullptr;
  FdStartTime->ForgetCopiedInputIgnore();
  FdStopTime->ForgetCopiedInputIgnore();
}

void TAbstractTimeDependentNode::RenewImageCopyWords(const TX3DNode& Image) {
  TAbstractTimeDependentNodeGen::RenewImageCopyWords(Image);
  FTimeDependent = TimeFunctionality();
  SetInputGuards();
}

// Builds the functionality of another node of the same class by shifting each pointer by the
// distance between the two nodes. Returns nullptr when it cannot: once any time state is set, or
// when a pointer leads outside the node. The caller receives the released copy.
TNodeFunctionality* TTimeDependentFunctionality::CopyForNode(TX3DNode* NewParent) const {
  if (PartialSend || FIsActive || FIsPaused || FElapsedTime != 0 || FElapsedTimeInCycle != 0 ||
      FActiveStartTime != 0 || FFinishedStartTime != 0)
    return nullptr;
  // The fields and events lie inside the node, at the same places in every node of its class.
  const auto* Begin = static_cast<const char*>(dynamic_cast<const void*>(Parent()));
  const size_t Size = Parent()->X3DInstanceSize();
  // Unsigned, so the shift also works when the new node lies lower in memory. With the parent at
  // 1000 and the new node at 5000, a field at 1040 becomes 5040.
  const uintptr_t Delta = reinterpret_cast<uintptr_t>(NewParent) - reinterpret_cast<uintptr_t>(Parent());
  bool Inside = true;
  const auto Moved = [&](auto* Item) {
    using T = decltype(Item);
    const auto* P = reinterpret_cast<const char*>(Item);
    if (!Item) return Item;
    // std::less orders pointers of unrelated objects, which the built-in comparison does not
    // guarantee. A pointer outside only clears Inside; the final return then gives nullptr and
    // Copy is freed.
    if (std::less<const char*>()(P, Begin) || !std::less<const char*>()(P, Begin + Size)) Inside = false;
    return reinterpret_cast<T>(reinterpret_cast<uintptr_t>(Item) + Delta);
  };
  auto Copy = std::make_unique<TTimeDependentFunctionality>(NewParent);
  Copy->FdLoop = Moved(FdLoop);
  Copy->FdPauseTime = Moved(FdPauseTime);
  Copy->FdResumeTime = Moved(FdResumeTime);
  Copy->FdStartTime = Moved(FdStartTime);
  Copy->FdStopTime = Moved(FdStopTime);
  Copy->FdEnabled = Moved(FdEnabled);
  Copy->EventElapsedTime = Moved(EventElapsedTime);
  Copy->EventIsActive = Moved(EventIsActive);
  Copy->EventIsPaused = Moved(EventIsPaused);
  Copy->EventCycleTime = Moved(EventCycleTime);
  // A cycle interval is copied only as a method of the node itself, then bound to the copy.
  if (CycleIntervalFunc) {
    void* Object = CycleIntervalFunc.Object();
    if (!CycleIntervalFunc.IsMethodOf(Object)) return nullptr;
    Copy->CycleIntervalFunc = CycleIntervalFunc.BoundTo(Moved(static_cast<char*>(Object)));
  }
  if (OnElapsedTimeChanged) {
    void* Object = OnElapsedTimeChanged.Object();
    if (!OnElapsedTimeChanged.IsMethodOf(Object)) return nullptr;
    Copy->OnElapsedTimeChanged = OnElapsedTimeChanged.BoundTo(Moved(static_cast<char*>(Object)));
  }
  return Inside ? Copy.release() : nullptr;
}

// Refuses input while the node is active, except when InternalChangeCount is above 0.
bool TAbstractTimeDependentNode::IgnoreWhileActive(TX3DEvent*, TX3DField*, const TX3DTime&) {
  return InternalChangeCount == 0 && FTimeDependent->IsActive();
}

// While active, a stopTime at or before startTime is dropped: with startTime 10, 8 is ignored and
// 12 is taken. A value that is not a TSFDouble passes.
bool TAbstractTimeDependentNode::IgnoreStopTime(TX3DEvent*, TX3DField* Value, const TX3DTime&) {
  if (InternalChangeCount > 0 || !FTimeDependent->IsActive()) return false;
  const auto* Time = dynamic_cast<const TSFDouble*>(Value);
  return Time && Time->Value() <= FdStartTime->Value();
}

}  // namespace tavrel
