/*
 * Works out which fields time sensors can change by following routes alone, without running any
 * animation. It gathers the routes listed by the nodes under Root, then walks them twice. The
 * first pass marks interpolators, sequencers and triggers that a detecting sensor drives; the
 * second follows the outputs of marked nodes to their destination fields. The passes can't be
 * merged, because the route leaving a marked node may come before the one that marks it.
 */
#include "scene/TavrelSceneAffectedFields.h"

#include <algorithm>
#include <unordered_set>

#include "x3d/nodes/X3DNodes.h"
#include "x3d/nodes/X3DRoutes.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"
#include "x3d/nodes/generated/X3DNodesEventUtilities.h"
#include "x3d/nodes/generated/X3DNodesTime.h"

namespace tavrel {

namespace {

bool IsDetectingTimeSensor(const TX3DNode* N) {
  auto* T = dynamic_cast<const TTimeSensorNode*>(N);
  return T && T->GetDetectAffectedFields();
}

// A null event matches no name, so a route that lacks an event at this end just fails the test.
bool EventNamed(const TX3DEvent* E, const char* Name) { return E && E->X3DName() == Name; }

// The route starts at an output of Trigger that makes it fire its value.
bool IsTriggerOutput(const TX3DNode* Trigger, const TX3DEvent* Source) {
  if (dynamic_cast<const TValueTriggerNode*>(Trigger)) {
    // An output event of a declared field: declared itself, or of a declared input-output field.
    if (!Source || Source->InEvent()) return false;
    const TX3DField* Field = Source->ParentExposedField();
    return Source->ParentInterfaceDeclaration() != nullptr || (Field && Field->ParentInterfaceDeclaration() != nullptr);
  }
  // These two triggers have one fixed output each, so comparing the event pointer is enough; no
  // name is looked up.
  if (auto* I = dynamic_cast<const TIntegerTriggerNode*>(Trigger)) return Source == I->EventTriggerValue;
  if (auto* T = dynamic_cast<const TTimeTriggerNode*>(Trigger)) return Source == T->EventTriggerTime;
  return false;
}

}  // namespace

void DetectAffectedFields(TX3DNode* Root, TX3DFieldPtrList& Fields) {
  if (!Root) return;
  std::vector<TX3DRoute*> Routes;
  // The set only rejects a route met again from another node. The vector keeps the order of first
  // meeting, which decides the order in which fields are appended.
  std::unordered_set<TX3DRoute*> RoutesSeen;
  std::unordered_set<const TX3DNode*> Animated, Triggers;
  Root->EnumerateNodes(TX3DNodeProc::FromCallable(&Routes,
                                                  [&](TX3DNode* N) {
                                                    for (int32_t I = 0; I < N->RoutesCount(); ++I) {
                                                      auto* R = static_cast<TX3DRoute*>(N->Routes(I));
                                                      if (RoutesSeen.insert(R).second) Routes.push_back(R);
                                                    }
                                                  }),
                       false);
  for (TX3DRoute* R : Routes) {
    TX3DNode* Source = R->SourceNode();
    TX3DNode* Dest = R->DestinationNode();
    if (!Source || !Dest || !IsDetectingTimeSensor(Source)) continue;
    // The cast needs no check, as IsDetectingTimeSensor accepts only a TTimeSensorNode.
    auto* Sensor = static_cast<TTimeSensorNode*>(Source);
    if (R->SourceEvent() == Sensor->EventFraction_changed &&
        (dynamic_cast<TAbstractInterpolatorNode*>(Dest) || dynamic_cast<TAbstractSequencerNode*>(Dest)) &&
        EventNamed(R->DestinationEvent(), "set_fraction")) {
      Animated.insert(Dest);
    } else if (R->SourceEvent() == Sensor->EventIsActive) {
      TX3DEvent* D = R->DestinationEvent();
      // A ValueTrigger fires on its "trigger" input (it has no "set_boolean"), as the loaders
      // route the sensors of their animations to it; the other two on "set_boolean".
      if ((dynamic_cast<TValueTriggerNode*>(Dest) && EventNamed(D, "trigger")) ||
          ((dynamic_cast<TIntegerTriggerNode*>(Dest) || dynamic_cast<TTimeTriggerNode*>(Dest)) &&
           EventNamed(D, "set_boolean")))
        Triggers.insert(Dest);
    }
  }
  if (Animated.empty() && Triggers.empty()) return;
  for (TX3DRoute* R : Routes) {
    TX3DNode* Source = R->SourceNode();
    if (!Source || !R->DestinationEvent()) continue;
    const bool Marks = (Animated.count(Source) && EventNamed(R->SourceEvent(), "value_changed")) ||
                       (Triggers.count(Source) && IsTriggerOutput(Source, R->SourceEvent()));
    if (!Marks) continue;
    // An input that belongs to no exposed field has no value to restore, so its route is skipped
    // below.
    TX3DField* Field = R->DestinationEvent()->ParentExposedField();
    // Entries the caller already had in Fields count as found too. Two interpolators routed to one
    // field add it once and save its reset value once.
    if (!Field || std::find(Fields.begin(), Fields.end(), Field) != Fields.end()) continue;
    Fields.push_back(Field);
    Field->SaveResetValue();
  }
}

}  // namespace tavrel
