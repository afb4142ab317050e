#include "scene/TavrelSceneBindable.h"

#include "x3d/nodes/X3DEventsEngine.h"
#include "x3d/nodes/generated/X3DNodesEnvironmentalEffects.h"
#include "x3d/nodes/generated/X3DNodesNavigation.h"

namespace tavrel {

void TX3DBindableStack::SendBindEvents(TAbstractBindableNode* Node, bool Value) {
  if (!Node || !FParentScene) return;
  Node->EventIsBound->Send(Value, FParentScene->NextEventTime());
  Node->EventBindTime->Send(FParentScene->GetTime(), FParentScene->NextEventTime());
}

void TX3DBindableStack::DoBoundChanged() {
  if (OnBoundChanged) OnBoundChanged(FParentScene);
}

void TX3DBindableStack::DoTopChanged() {
  if (FChangesScheduleCount > 0)
    FBoundChangedScheduled = true;
  else
    DoBoundChanged();
}

void TX3DBindableStack::EndChangesSchedule() {
  --FChangesScheduleCount;
  if (FChangesScheduleCount == 0 && FBoundChangedScheduled) {
    FBoundChangedScheduled = false;
    DoBoundChanged();
  }
}

void TX3DBindableStack::PushIfEmpty(TAbstractBindableNode* Node, bool SendEvents) {
  if (Count() != 0) return;
  Push(Node);
  if (SendEvents) SendBindEvents(Node, true);
  DoTopChanged();
}

void TX3DBindableStack::Set_Bind(TAbstractBindableNode* Node, bool Value) {
  const int32_t Index = IndexOf(Node);
  if (Value) {
    if (Index == Count() - 1 && Index >= 0) return;  // already bound
    SendBindEvents(Top(), false);
    if (Index >= 0) Extract(Node);
    Push(Node);
    SendBindEvents(Node, true);
    DoTopChanged();
  } else {
    if (Index < 0) return;
    if (Index < Count() - 1) {
      Delete(Index);
      return;
    }
    SendBindEvents(Node, false);
    Delete(Index);
    SendBindEvents(Top(), true);
    DoTopChanged();
  }
}

void TX3DBindableStack::CheckForDeletedNodes(TX3DNode* RootNode, bool SendEvents) {
  if (!RootNode) {
    Clear();
    return;
  }
  if (Count() == 0) return;
  // A node that left the graph may be freed already: its pointer is only compared.
  const TX3DNode* OldTop = Raw().back();
  bool TopRemoved = false;
  for (int32_t I = 0; I < Count();) {
    const TX3DNode* N = Raw()[static_cast<size_t>(I)];
    if (RootNode->IsNodePresent(N, false)) {
      ++I;
      continue;
    }
    if (N == OldTop) TopRemoved = true;
    Raw().erase(Raw().begin() + I);
  }
  if (TopRemoved) {
    if (SendEvents && Count() != 0) SendBindEvents(Top(), true);
    DoTopChanged();
  }
}

TFogNode* TFogStack::Top() const { return static_cast<TFogNode*>(TX3DBindableStack::Top()); }
void TFogStack::PushIfEmpty(TFogNode* Node, bool SendEvents) { TX3DBindableStack::PushIfEmpty(Node, SendEvents); }

TNavigationInfoNode* TNavigationInfoStack::Top() const {
  return static_cast<TNavigationInfoNode*>(TX3DBindableStack::Top());
}
void TNavigationInfoStack::PushIfEmpty(TNavigationInfoNode* Node, bool SendEvents) {
  TX3DBindableStack::PushIfEmpty(Node, SendEvents);
}

}  // namespace tavrel
