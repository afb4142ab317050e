// The scene's stacks of bindable nodes (backgrounds, fogs, navigation infos, viewpoints): the
// bound node is the top; binding and unbinding send isBound and bindTime, and the scene hears of
// a new top at once or, inside a changes schedule of the stack, once at its end. Also what the
// scene sets in a navigation from its bound navigation info and viewpoint.
#pragma once

#include <cstdint>

#include "base/TavrelDelegates.h"
#include "math/TavrelVectors.h"
#include "x3d/nodes/X3DNodes.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"

namespace tavrel {

class TX3DEventsEngine;
class TFogNode;
class TNavigationInfoNode;

// Which settings of a navigation the scene fills (TTavrelSceneCore::ApplyNavigationInfo).
enum TSceneNavigationKind : uint8_t { snOther, snWalk, snExamine };

// The settings of a navigation that the bound navigation info and viewpoint give. The viewport's
// navigations implement it; a navigation that is neither a walk nor an examine one takes only
// its Radius. Setters a kind does not use are never called for it.
class TSceneNavigation {
 public:
  virtual ~TSceneNavigation() = default;
  virtual TSceneNavigationKind SceneNavigationKind() const = 0;
  virtual void SetRadius(float Value) = 0;

  // --- walking
  virtual void SetPreferredHeight(float Value) {}
  // Lowers the preferred height so that the crouched, bobbing eye stays above the radius.
  virtual void ClampPreferredHeight() {}
  virtual void SetClimbHeight(float Value) {}
  virtual void SetHeadBobbing(float Value) {}
  virtual void SetHeadBobbingTime(float Value) {}
  virtual void SetMoveSpeed(float Value) {}

  // --- examining
  virtual void SetAutoCenterOfRotation(bool Value) {}
  virtual void SetCenterOfRotation(const TVector3& Value) {}
};

class TX3DBindableStack : public TX3DBindableStackBasic {
 public:
  explicit TX3DBindableStack(TX3DEventsEngine* ParentScene) : FParentScene(ParentScene) {}

  TX3DEventsEngine* ParentScene() const { return FParentScene; }
  // Called with the scene when the top changed (at the end of the outermost schedule).
  TDelegate<void(TX3DEventsEngine* Scene)> OnBoundChanged;

  void Push(TAbstractBindableNode* Node) { Add(Node); }
  // Pushes Node only on an empty stack, binding it (with its events when SendEvents).
  void PushIfEmpty(TAbstractBindableNode* Node, bool SendEvents);
  void Set_Bind(TAbstractBindableNode* Node, bool Value) override;
  // Drops the nodes that are no longer anywhere under RootNode (every node, nullptr root).
  void CheckForDeletedNodes(TX3DNode* RootNode, bool SendEvents);
  // Node is being freed: it leaves the stack at once. When it was bound, the next
  // ProcessFreedTop (or CheckForDeletedNodes) tells of the new top.
  void NodeFreeing(TX3DNode* Node);
  void ProcessFreedTop(bool SendEvents);

  void BeginChangesSchedule() { ++FChangesScheduleCount; }
  void EndChangesSchedule();
  int32_t ChangesScheduleCount() const { return FChangesScheduleCount; }

 protected:
  virtual void DoBoundChanged();

 private:
  void SendBindEvents(TAbstractBindableNode* Node, bool Value);
  void DoTopChanged();

  TX3DEventsEngine* FParentScene;
  int32_t FChangesScheduleCount = 0;
  bool FBoundChangedScheduled = false;
  bool FTopFreed = false;
};

class TBackgroundStack : public TX3DBindableStack {
 public:
  using TX3DBindableStack::TX3DBindableStack;
  TAbstractBackgroundNode* Top() const { return static_cast<TAbstractBackgroundNode*>(TX3DBindableStack::Top()); }
  void PushIfEmpty(TAbstractBackgroundNode* Node, bool SendEvents) { TX3DBindableStack::PushIfEmpty(Node, SendEvents); }
};

class TFogStack : public TX3DBindableStack {
 public:
  using TX3DBindableStack::TX3DBindableStack;
  TFogNode* Top() const;
  void PushIfEmpty(TFogNode* Node, bool SendEvents);
};

class TNavigationInfoStack : public TX3DBindableStack {
 public:
  using TX3DBindableStack::TX3DBindableStack;
  TNavigationInfoNode* Top() const;
  void PushIfEmpty(TNavigationInfoNode* Node, bool SendEvents);

 protected:
  // Re-reads the scene's headlight from the new top first.
  void DoBoundChanged() override;
};

class TViewpointStack : public TX3DBindableStack {
 public:
  using TX3DBindableStack::TX3DBindableStack;
  TAbstractViewpointNode* Top() const { return static_cast<TAbstractViewpointNode*>(TX3DBindableStack::Top()); }
  void PushIfEmpty(TAbstractViewpointNode* Node, bool SendEvents) { TX3DBindableStack::PushIfEmpty(Node, SendEvents); }
};

}  // namespace tavrel
