// The scene's time and its named animations: the per-frame step that drives the time-dependent
// nodes (with the economies of AnimateOnlyWhenVisible and AnimateSkipTicks), the requests of
// PlayAnimation and StopAnimation taken over at the next step, and the cross-fade of two
// animations through weighted (partial) field values.
#include <chrono>
#include <cstdlib>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelProfiler.h"
#include "base/TavrelTimeUtils.h"
#include "files/TavrelUriUtils.h"
#include "scene/TavrelSceneCore.h"
#include "transform/TavrelRootTransform.h"
#include "x3d/nodes/X3DRoutes.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// The time step

void TTavrelSceneCore::Update(float SecondsPassed, TRemoveRequest& RemoveMe) {
  // The base class runs on each call, ahead of the tests for existence and for a repeated frame.
  TX3DEventsEngine::Update(SecondsPassed, RemoveMe);
  if (!Exists()) return;
  // A scene seen through several viewports is updated once per frame.
  const auto Frame = static_cast<uint64_t>(UpdateFrameId());
  if (Frame == FLastUpdateFrameId) return;
  FLastUpdateFrameId = Frame;
  TTavrelFrameProfiler& Profiler = FrameProfiler();
  Profiler.StartMetric(fmUpdateScene);
  try {
    // A bound node freed since the last frame: the new top is told of.
    for (TX3DBindableStack* Stack : {static_cast<TX3DBindableStack*>(FBackgroundStack.get()),
                                     static_cast<TX3DBindableStack*>(FFogStack.get()),
                                     static_cast<TX3DBindableStack*>(FNavigationInfoStack.get()),
                                     static_cast<TX3DBindableStack*>(FViewpointStack.get())})
      Stack->ProcessFreedTop(true);
    // Comparing stamps skips the camera work while the camera has not changed. It comes before
    // time moves on, so the nodes stepped below see the new camera.
    if (TTavrelAbstractRootTransform* W = World(); W && W->CameraChangeStamp() != FLastCameraStamp)
      ApplyCameraChange();
    if (FTimePlaying) {
      // With a speed of 2, a frame of 0.016 s moves the scene's time by 0.032 s.
      const float Increase = FTimePlayingSpeed * SecondsPassed;
      if (Increase != 0) IncreaseTime(Increase);
    }
    // The waiting transform changes come before the frame is drawn: what follows them (the bound
    // viewpoint and the camera it places, the generated textures) shows them in this frame.
    if (InsideChangedAllCount() == 0) ChangesScheduled([this] { ProcessDelayedChanges(); });
  } catch (...) {
    // Closes the metric on the way out of an exception too, as the start above needs a matching
    // stop.
    Profiler.StopMetric(fmUpdateScene);
    throw;
  }
  Profiler.StopMetric(fmUpdateScene);
}

void TTavrelSceneCore::IncreaseTime(double TimeIncrease) {
  // Zero and negative steps are ignored, so a negative playing speed does not run time backwards.
  // Setting an earlier time goes through ResetTime.
  if (TimeIncrease > 0) SetTime(FTime.Seconds + TimeIncrease, TimeIncrease, false);
}

void TTavrelSceneCore::SetTime(double NewTime, double TimeIncrease, bool ResetTime) {
  // The new time is stored first, because the animation request and the node steps below read it
  // from the field.
  FTime.Seconds = NewTime;
  FTime.PlusTicks = 0;
  ChangesScheduled([&] {
    // A waiting request is applied before the nodes are stepped, so a newly started animation
    // already moves in this step. Its result tells AdvanceAnimatedTime not to postpone the step.
    const bool AnimationChanged = ApplyNewPlayingAnimation();
    // With event processing off the nodes stand still, although the clock and the animation
    // request above have been brought up to date.
    if (FProcessEvents) AdvanceAnimatedTime(AnimationChanged, TimeIncrease, ResetTime);
    ProcessDelayedChanges();
  });
}

// Clears the event times recorded on routes and scripts, then sets the clock with the reset flag
// and no increase. On going from 100 back to 0, the old records would otherwise lie later than the
// new time.
void TTavrelSceneCore::ResetTime(double NewTime) {
  if (FRootNode)
    FRootNode->EnumerateNodes(TX3DNodeProc::FromCallable(this,
                                                         [](TX3DNode* Node) {
                                                           for (int32_t I = 0; I < Node->RoutesCount(); ++I)
                                                             if (auto* R = dynamic_cast<TX3DRoute*>(Node->Routes(I)))
                                                               R->ResetLastEventTime();
                                                           if (auto* S = dynamic_cast<TAbstractScriptNode*>(Node))
                                                             S->ResetLastEventTimes();
                                                         }),
                              false);
  SetTime(NewTime, 0, true);
}

void TTavrelSceneCore::ResetTimeAtLoad() {
  TNavigationInfoNode* Navigation = FNavigationInfoStack->Top();
  // Without a bound NavigationInfo the clock takes the second branch, the real time.
  if (Navigation && Navigation->FdTimeOriginAtLoad->Value()) {
    FTimeAtLoad = 0;
  } else {
    // X3D time counts the seconds since 1970-01-01 00:00 UTC, in every time zone.
    const auto Now = std::chrono::system_clock::now().time_since_epoch();
    // Cast to whole seconds, so the fraction is cut off: 1000.9 gives 1000.
    FTimeAtLoad = static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(Now).count());
  }
  ResetTime(FTimeAtLoad);
}

// Decides whether the nodes are stepped now or the time is put aside. Postponed time is handed
// over in full at the next step: with FAnimateSkipTicks of 2 and frames of 0.1 s, a step is
// followed by two skipped frames and then by a step of 0.3 s.
void TTavrelSceneCore::AdvanceAnimatedTime(bool AnimationChanged, double TimeIncrease, bool ResetTime) {
  if (ResetTime) {
    // Time gathered before the reset belongs to the old clock and is dropped.
    FAnimateGatheredTime = 0;
    UpdateTimeDependentNodes(TimeIncrease, true);
  } else if (AnimationChanged) {
    // A changed animation is stepped at once, even when the scene is unseen or in a skipped frame,
    // and takes the gathered time with it. The skip counter goes on from where it was.
    UpdateTimeDependentNodes(TimeIncrease + FAnimateGatheredTime, false);
    FAnimateGatheredTime = 0;
  } else if (FAnimateOnlyWhenVisible && !FIsVisibleNow) {
    // An unseen scene leaves the skip counter alone; frames are counted off while it is visible.
    FAnimateGatheredTime += TimeIncrease;
  } else if (FAnimateSkipTicksCounter > 0) {
    --FAnimateSkipTicksCounter;
    FAnimateGatheredTime += TimeIncrease;
  } else {
    UpdateTimeDependentNodes(TimeIncrease + FAnimateGatheredTime, false);
    FAnimateSkipTicksCounter = FAnimateSkipTicks;
    FAnimateGatheredTime = 0;
  }
  // Visibility has to be reported anew before the next step, or the scene then counts as unseen.
  FIsVisibleNow = false;
}

void TTavrelSceneCore::UpdateTimeDependentNodes(double TimeIncrease, bool ResetTime) {
  const double T = FTime.Seconds;
  bool TransitionActive = false;
  bool MovieChanged = false;
  // Most nodes are of a few classes: the last class found not to be a movie is not asked again.
  const TClassInfo* NotMovie = nullptr;
  // By index: the events of one node may not change the list (a rebuild waits for the end of
  // the step), but the count is read anew all the same.
  for (size_t I = 0; I < FTimeDependentList.size(); ++I) {
    TTimeDependentFunctionality* F = FTimeDependentList[I];
    // The nodes ahead asked for while this one runs: each step reads fields of its own.
    if (I + 2 < FTimeDependentList.size()) __builtin_prefetch(FTimeDependentList[I + 2]);
    // The object after this one was itself fetched in the previous round, as the element two
    // ahead, so its pointers can be followed now.
    if (I + 1 < FTimeDependentList.size()) {
      TTimeDependentFunctionality* Next = FTimeDependentList[I + 1];
      Next->PrefetchStep();
      if (Next->EventElapsedTime) __builtin_prefetch(Next->EventElapsedTime);
    }
    // The weights must be set before SetTime, whose events pick them up, and combined right after
    // it by ApplyPartialSends, because the nodes share the single FPartialSend.
    SetupPartialSend(F, T);
    if (F->PartialSend) TransitionActive = true;
    if (F->SetTime(T, TimeIncrease, ResetTime)) {
      const TClassInfo* Class = &F->Parent()->ClassInfo();
      // A movie class is not remembered here, so the first branch is reached again for further
      // movies; one is enough to set the flag.
      if (Class != NotMovie) {
        if (Class->InheritsFrom(TMovieTextureNode::StaticClassInfo()))
          MovieChanged = true;
        else
          NotMovie = Class;
      }
    }
    ApplyPartialSends(F);
  }
  // In the first step after a cross-fade the playing sensor has just sent its values at full
  // weight, and the partial values left on the fields can go.
  if (!TransitionActive) FinishPartialSends();
  // Told once after the loop, however many movies have moved on.
  if (MovieChanged) VisibleChange(TVisibleChanges{vcGeometry, vcNonGeometry});
}

// ---------------------------------------------------------------------------------------------
// Cross-fading

void TTavrelSceneCore::SetupPartialSend(TTimeDependentFunctionality* F, double T) {
  const double S = FPlayingAnimationTransitionStart;
  const double D = FPlayingAnimationTransitionDuration;
  // The fade covers the start but not the end: with S = 10 and D = 0.5, time 10 is inside and 10.5
  // is outside. Testing D for zero first also keeps the divisions below from a zero divisor.
  if (D == 0 || !FPlayingAnimationNode || F->Parent() != FPlayingAnimationNode || T < S || T >= S + D) {
    F->PartialSend = nullptr;
    return;
  }
  FPartialSend.AffectedFields.Clear();
  F->PartialSend = &FPartialSend;
  // There may be no previous animation, and then the new one alone sends weighted values. With S =
  // 10, D = 0.5 and T = 10.125, the old weight is 0.75 and the new one 0.25, together 1.
  if (FPreviousPlayingAnimation) {
    // The animation fading out sends the values of where it would be now, weighted down.
    FPartialSend.Partial = static_cast<float>(1 - (T - S) / D);
    FPartialSend.FadingOut = true;
    // The old sensor has been stopped, so its progress is simulated: if it was 1.2 s into the
    // animation at the change, then 0.125 s later it sends the values for 1.325 s.
    FPreviousPlayingAnimation->FakeTime((T - S) + FPreviousPlayingAnimationTimeInAnimation,
                                        FPreviousPlayingAnimationLoop, FPreviousPlayingAnimationForward,
                                        NextEventTime(), &FPartialSend);
  }
  // Set after the old animation has sent its values, since both use the same structure. The
  // sensor's own SetTime, called next by UpdateTimeDependentNodes, sends with this weight.
  FPartialSend.Partial = static_cast<float>((T - S) / D);
  FPartialSend.FadingOut = false;
}

// Merges the weighted values that both animations left on the fields, and clears the fields that
// took part in the previous step but not in this one.
void TTavrelSceneCore::ApplyPartialSends(TTimeDependentFunctionality* F) {
  TPartialSend* P = F->PartialSend;
  if (!P) return;
  // Detached first, so that what the sensor sends from here on carries full weight.
  F->PartialSend = nullptr;
  const TX3DFieldList& Fields = P->AffectedFields;
  for (int32_t I = 0; I < Fields.Count(); ++I) Fields.Items(I)->ApplyPartials();
  // From one step to the next the fields are usually the same in the same order, and this
  // comparison then saves the search of the list for each old field. If {A, B} is followed by {B,
  // C}, A is cleared and {B, C} is remembered.
  bool Same = static_cast<size_t>(Fields.Count()) == FPartialSendFields.size();
  for (int32_t I = 0; Same && I < Fields.Count(); ++I) Same = Fields.Items(I) == FPartialSendFields[static_cast<size_t>(I)];
  if (!Same)
    for (TX3DField* Old : FPartialSendFields)
      if (Fields.IndexOf(Old) < 0) Old->ClearPartials();
  FPartialSendFields.resize(static_cast<size_t>(Fields.Count()));
  for (int32_t I = 0; I < Fields.Count(); ++I) FPartialSendFields[static_cast<size_t>(I)] = Fields.Items(I);
  // Must come last, as Fields is a reference to this very list.
  P->AffectedFields.Clear();
}

void TTavrelSceneCore::FinishPartialSends() {
  for (TX3DField* Field : FPartialSendFields) Field->ClearPartials();
  FPartialSendFields.clear();
}

// ---------------------------------------------------------------------------------------------
// Named animations

void TTavrelSceneCore::SetAnimateSkipTicks(uint32_t Value) {
  if (Value == FAnimateSkipTicks) return;
  // The counter below starts between 0 and Value, for instance 0, 1 or 2 for a Value of 2. Adding
  // 1 in 64 bits keeps the divisor from wrapping to zero at the largest Value.
  FAnimateSkipTicks = Value;
  // Scenes made together start at different steps, so they do not all advance in one frame.
  FAnimateSkipTicksCounter =
      static_cast<int64_t>(static_cast<uint64_t>(std::rand()) % (static_cast<uint64_t>(Value) + 1));
}

void TTavrelSceneCore::SetAutoAnimation(const std::string& Value) {
  // Assigning the same name does not restart the animation.
  if (Value == FAutoAnimation) return;
  FAutoAnimation = Value;
  UpdateAutoAnimation(true);
}

void TTavrelSceneCore::SetAutoAnimationLoop(bool Value) {
  if (Value == FAutoAnimationLoop) return;
  FAutoAnimationLoop = Value;
  UpdateAutoAnimation(true);
}

bool TTavrelSceneCore::HasAnimation(const std::string& Name) const { return FAnimationsList->IndexOf(Name) >= 0; }

double TTavrelSceneCore::AnimationDuration(const std::string& Name) const {
  const int32_t I = FAnimationsList->IndexOf(Name);
  // An unknown name gives 0. The duration is that of one cycle, whether or not the animation
  // loops.
  return I < 0 ? 0 : static_cast<const TTimeSensorNode*>(FAnimationsList->Objects(I))->FdCycleInterval->Value();
}

// Just records a request; ApplyNewPlayingAnimation carries it out at the next time step. The
// result tells whether the name was found, and on false an earlier request stays as it was.
bool TTavrelSceneCore::PlayAnimation(const TPlayAnimationParameters& Parameters) {
  // The nodes are stepped only while events are processed, so the animation would otherwise stay
  // still.
  SetProcessEvents(true);
  const int32_t I = FAnimationsList->IndexOf(Parameters.Name);
  if (I < 0) {
    LogWarningNoCategory(Format("Animation \"%s\" not found on scene %s (loaded from %s)", Parameters.Name, Name(),
                                UrlForDisplay(FUrl)));
    return false;
  }
  auto* Sensor = static_cast<TTimeSensorNode*>(FAnimationsList->Objects(I));
  // A transition starts from the request still waiting, so that one is applied first.
  if (FNewPlayingAnimationUse && Parameters.TransitionDuration != 0) ProcessPendingAnimation();
  // The current animation changes at once, while FPlayingAnimationNode follows when the request is
  // applied.
  FCurrentAnimation = Sensor;
  FNewPlayingAnimationNode = Sensor;
  FNewPlayingAnimationLoop = Parameters.Loop;
  FNewPlayingAnimationForward = Parameters.Forward;
  FNewPlayingAnimationStopNotification = Parameters.StopNotification;
  FNewPlayingAnimationTransition = Parameters.TransitionDuration;
  FNewPlayingAnimationInitialTime = Parameters.InitialTime;
  // A second call before the next step overwrites these fields, so the last request counts.
  FNewPlayingAnimationUse = true;
  return true;
}

bool TTavrelSceneCore::PlayAnimation(const std::string& AnimationName, bool Loop, bool Forward) {
  TPlayAnimationParameters Parameters;
  Parameters.Name = AnimationName;
  Parameters.Loop = Loop;
  Parameters.Forward = Forward;
  // The default cross-fade needs something to fade from; with nothing playing the parameter keeps
  // its own default.
  if (FPlayingAnimationNode) Parameters.TransitionDuration = FDefaultAnimationTransition;
  return PlayAnimation(Parameters);
}

// Applies a waiting request now, outside the regular step. True means that no request is left
// waiting.
bool TTavrelSceneCore::ProcessPendingAnimation() {
  if (!FNewPlayingAnimationUse) return true;
  ChangesScheduled([&] {
    // The zero increase brings the new animation's values to the nodes without moving time.
    if (ApplyNewPlayingAnimation()) UpdateTimeDependentNodes(0, false);
  });
  // The flag was cleared when the request was applied, so finding it set means that a stop
  // notification has asked for another animation meanwhile.
  if (FNewPlayingAnimationUse) {
    LogWarningNoCategory(
        "StopNotification callback of an old animation initialized another animation, bypassing the "
        "CurrentAnimation. The StopAnimation will not actually stop the animation, and the StopNotification callback "
        "of the CurrentAnimation is now overridden so we cannot call it anymore.");
    return false;
  }
  return true;
}

// Stopping is itself a request, one without a node, carried out at the next step. Unless
// notifications are disabled, a waiting animation is started first, so that its callback is in
// place when the stop ends it.
void TTavrelSceneCore::StopAnimation(bool DisableStopNotification) {
  if (DisableStopNotification)
    FPlayingAnimationStopNotification = {};
  else if (!ProcessPendingAnimation())
    return;
  FCurrentAnimation = nullptr;
  FNewPlayingAnimationNode = nullptr;
  FNewPlayingAnimationUse = true;
}

void TTavrelSceneCore::ForceInitialAnimationPose() {
  if (!FNewPlayingAnimationUse) return;
  ChangesScheduled([&] {
    // Fields that the new animation does not drive must not keep values of the old one, so they
    // are restored before the pose is sent.
    ResetAnimationState();
    // For a waiting stop there is no node, and the restored values are the pose. The request stays
    // waiting, so the sensor still starts at the next step.
    if (FNewPlayingAnimationNode)
      FNewPlayingAnimationNode->FakeTime(FNewPlayingAnimationInitialTime, FNewPlayingAnimationLoop,
                                         FNewPlayingAnimationForward, NextEventTime(), nullptr);
    ProcessDelayedChanges();
  });
}

void TTavrelSceneCore::ResetAnimationState() {
  for (TX3DField* Field : FAnimationAffectedFields) Field->RestoreResetValue();
  ProcessDelayedChanges();
}

void TTavrelSceneCore::UpdateAutoAnimation(bool StopIfPlaying) {
  // Nothing is requested while the scene is loading.
  if (IsLoading()) return;
  if (!FAutoAnimation.empty()) {
    // The first pose is forced right away because the request alone would show nothing before the
    // next step. A name that was not found leaves the pose untouched.
    if (PlayAnimation(FAutoAnimation, FAutoAnimationLoop, true)) ForceInitialAnimationPose();
  } else if (StopIfPlaying) {
    StopAnimation(false);
    ResetAnimationState();
  }
}

// Replaces the playing animation by the requested one, or by none. True means that a different
// animation was started, not a restart or a stop.
bool TTavrelSceneCore::ApplyNewPlayingAnimation() {
  if (!FNewPlayingAnimationUse) return false;
  // Cleared before the callbacks run, so that a request made by one of them sets it again and is
  // not lost.
  FNewPlayingAnimationUse = false;
  bool AnimationChanged = false;
  // The request as it is now: a stop notification below may ask for another one, which waits
  // for the next step.
  TTimeSensorNode* Requested = FNewPlayingAnimationNode;
  const bool Loop = FNewPlayingAnimationLoop;
  const bool Forward = FNewPlayingAnimationForward;
  const double Transition = FNewPlayingAnimationTransition;
  const double InitialTime = FNewPlayingAnimationInitialTime;
  const TAnimationStopNotification StopNotification = FNewPlayingAnimationStopNotification;
  TTimeSensorNode* Old = FPlayingAnimationNode;
  if (Old) {
    // Stopping ends the sensor's activity: its isActive FALSE calls the stop notification.
    Old->Stop(NextEventTime());
    // Reached with the callback still set when stopping the sensor did not deliver it, as
    // PlayingAnimationIsActiveReceive empties the field. Either way it is called once, from a
    // copy, and the field is empty before the call.
    if (FPlayingAnimationStopNotification) {
      const TAnimationStopNotification Notification = FPlayingAnimationStopNotification;
      FPlayingAnimationStopNotification = {};
      Notification(this, Old);
    }
    WatchPlayingAnimation(nullptr);
    // The same animation again starts anew.
    if (Requested == Old) Old->TimeDependent()->SetTime(FTime.Seconds, 0, false);
  }
  FPreviousPlayingAnimation = Old;
  if (Old) {
    // Kept for the simulated progress in SetupPartialSend, and read before Start below hands the
    // sensor a new loop and direction, as both may be the same sensor.
    FPreviousPlayingAnimationLoop = Old->FdLoop->Value();
    FPreviousPlayingAnimationForward = Old->FdFractionIncreasing->Value();
    FPreviousPlayingAnimationTimeInAnimation = Old->TimeDependent()->ElapsedTime();
  }
  if (Requested != Old && Requested) {
    ResetAnimationState();
    AnimationChanged = true;
  }
  // A stop ends here: the playing node has already been set to null by the call of
  // WatchPlayingAnimation above.
  if (!Requested) return AnimationChanged;
  FPlayingAnimationTransitionDuration = Transition;
  FPlayingAnimationTransitionStart = GetTime();
  Requested->Start(Loop, Forward, InitialTime);
  WatchPlayingAnimation(Requested);
  // Installed after Start, so an event sent while starting cannot call it.
  FPlayingAnimationStopNotification = StopNotification;
  return AnimationChanged;
}

// Moves the receiver and the destruction notification from the old sensor to the new one; null
// just detaches. Both objects are built afresh here and removed by equality with those added
// before.
void TTavrelSceneCore::WatchPlayingAnimation(TTimeSensorNode* Node) {
  const TX3DEventReceive Receiver(this, &TTavrelSceneCore::PlayingAnimationIsActiveReceive);
  const TNodeDestructionNotification Freed(this, &TTavrelSceneCore::PlayingAnimationNodeFreed);
  if (FPlayingAnimationNode) {
    FPlayingAnimationNode->EventIsActive->RemoveReceiver(Receiver);
    FPlayingAnimationNode->RemoveDestructionNotification(Freed);
  }
  FPlayingAnimationNode = Node;
  if (Node) {
    Node->EventIsActive->AddReceiver(Receiver);
    // A sensor freed with its part of the graph (before the rebuild that follows) takes the
    // receiver with it.
    Node->AddDestructionNotification(Freed);
  }
}

void TTavrelSceneCore::PlayingAnimationIsActiveReceive(TX3DEvent*, TX3DField* Value, const TX3DTime&) {
  // The event also comes with TRUE when the sensor becomes active; the callback is for the end
  // alone.
  if (static_cast<TSFBool*>(Value)->Value() || !FPlayingAnimationStopNotification) return;
  const TAnimationStopNotification Notification = FPlayingAnimationStopNotification;
  // Emptied before the call, so the callback runs once and may itself ask for another animation.
  FPlayingAnimationStopNotification = {};
  Notification(this, FPlayingAnimationNode);
}

void TTavrelSceneCore::PlayingAnimationNodeFreed(TX3DNode* Node) {
  if (Node != FPlayingAnimationNode) return;
  // Set directly and not through WatchPlayingAnimation, which would reach for the event of a
  // sensor being destroyed. The callback is dropped without a call.
  FPlayingAnimationNode = nullptr;
  FPlayingAnimationStopNotification = {};
  if (FCurrentAnimation == Node) FCurrentAnimation = nullptr;
  // The request flag is left alone, so a waiting request for the freed sensor turns into a stop.
  if (FNewPlayingAnimationNode == Node) FNewPlayingAnimationNode = nullptr;
  if (FPreviousPlayingAnimation == Node) FPreviousPlayingAnimation = nullptr;
}

// Drops the whole animation state without calling a stop notification.
void TTavrelSceneCore::ForgetAnimationState() {
  WatchPlayingAnimation(nullptr);
  FPlayingAnimationStopNotification = {};
  FNewPlayingAnimationStopNotification = {};
  FCurrentAnimation = nullptr;
  FNewPlayingAnimationNode = nullptr;
  FNewPlayingAnimationUse = false;
  FPreviousPlayingAnimation = nullptr;
  // The field pointers are just forgotten, without the ClearPartials call of FinishPartialSends,
  // so the fields themselves are not touched.
  FPartialSendFields.clear();
}

}  // namespace tavrel
