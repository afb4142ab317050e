/*
 * Keeps the bindable stacks, whose last element is the bound node, and turns the bound viewpoint
 * and navigation info into camera and navigation settings. Binding, unbinding and pruning report a
 * new top through DoTopChanged, which calls the listener at once or leaves a flag for
 * EndChangesSchedule. A freed node leaves its stack silently, and ProcessFreedTop or
 * CheckForDeletedNodes reports it later. ApplyViewpointToCamera sets up the projection first and
 * then moves the camera, either at once or through CameraTransition.
 */
#include "scene/TavrelSceneBindable.h"

#include <algorithm>
#include <cstring>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "scene/TavrelSceneCore.h"
#include "transform/TavrelCamera.h"
#include "x3d/fields/X3DFields.h"
#include "x3d/nodes/X3DEventsEngine.h"
#include "x3d/nodes/generated/X3DNodesEnvironmentalEffects.h"
#include "x3d/nodes/generated/X3DNodesLighting.h"
#include "x3d/nodes/generated/X3DNodesNavigation.h"
#include "x3d/nodes/generated/X3DNodesVrml10.h"

namespace tavrel {

void TX3DBindableStack::SendBindEvents(TAbstractBindableNode* Node, bool Value) {
  // The null test lets Set_Bind pass Top() unchecked, even when the stack has run empty. Without a
  // scene there is no event time to send with.
  if (!Node || !FParentScene) return;
  Node->EventIsBound->Send(Value, FParentScene->NextEventTime());
  Node->EventBindTime->Send(FParentScene->GetTime(), FParentScene->NextEventTime());
}

void TX3DBindableStack::DoBoundChanged() {
  if (OnBoundChanged) OnBoundChanged(FParentScene);
}

void TX3DBindableStack::DoTopChanged() {
  // Inside a schedule, a change only leaves a mark, so three rebinds between BeginChangesSchedule
  // and EndChangesSchedule give one OnBoundChanged call.
  if (FChangesScheduleCount > 0)
    FBoundChangedScheduled = true;
  else
    DoBoundChanged();
}

void TX3DBindableStack::EndChangesSchedule() {
  --FChangesScheduleCount;
  // Schedules nest: with a count of 2 the first call only lowers it to 1, and the second one
  // notifies. Each call must pair with an earlier BeginChangesSchedule.
  if (FChangesScheduleCount == 0 && FBoundChangedScheduled) {
    // Cleared before the callback, so that a change the callback schedules itself is not lost by a
    // later reset.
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

// With the stack A, B, C and C bound, binding A sends false to C, reorders to B, C, A and sends
// true to A. Unbinding A then sends it false, removes it and sends true to C.
void TX3DBindableStack::Set_Bind(TAbstractBindableNode* Node, bool Value) {
  const int32_t Index = IndexOf(Node);
  if (Value) {
    // On an empty stack Count() - 1 is -1, which a not-found index of -1 would equal; the second
    // test keeps a first bind from being taken for a repeated one.
    if (Index == Count() - 1 && Index >= 0) return;  // already bound
    // Must come before the reordering, while Top() is still the node that loses the binding.
    SendBindEvents(Top(), false);
    if (Index >= 0) Extract(Node);
    Push(Node);
    SendBindEvents(Node, true);
    DoTopChanged();
  } else {
    if (Index < 0) return;
    // A node below the top is not bound, so it leaves with no events and no notification.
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
  // Takes over a removal that NodeFreeing noted earlier, so that it is reported here once and not
  // again by ProcessFreedTop.
  bool TopRemoved = FTopFreed;
  FTopFreed = false;
  if (Count() == 0) {
    if (TopRemoved) DoTopChanged();
    return;
  }
  // A node that left the graph may be freed already: its pointer is only compared.
  const TX3DNode* OldTop = Raw().back();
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
    // Only the new top hears of the change. The removed one gets no isBound false, since it may no
    // longer exist.
    if (SendEvents && Count() != 0) SendBindEvents(Top(), true);
    DoTopChanged();
  }
}

void TX3DBindableStack::NodeFreeing(TX3DNode* Node) {
  const int32_t Index = IndexOf(Node);
  if (Index < 0) return;
  // Tested before the erase, while Count() still includes Node. The flag is only ever set here, so
  // freeing a lower node afterwards does not hide that the top was lost.
  if (Index == Count() - 1) FTopFreed = true;
  Raw().erase(Raw().begin() + Index);
}

void TX3DBindableStack::ProcessFreedTop(bool SendEvents) {
  if (!FTopFreed) return;
  FTopFreed = false;
  if (SendEvents && Count() != 0) SendBindEvents(Top(), true);
  DoTopChanged();
}

TFogNode* TFogStack::Top() const { return static_cast<TFogNode*>(TX3DBindableStack::Top()); }
void TFogStack::PushIfEmpty(TFogNode* Node, bool SendEvents) { TX3DBindableStack::PushIfEmpty(Node, SendEvents); }

TNavigationInfoNode* TNavigationInfoStack::Top() const {
  return static_cast<TNavigationInfoNode*>(TX3DBindableStack::Top());
}
void TNavigationInfoStack::PushIfEmpty(TNavigationInfoNode* Node, bool SendEvents) {
  TX3DBindableStack::PushIfEmpty(Node, SendEvents);
}

// ---------------------------------------------------------------------------------------------
// The camera and the navigation from the bound viewpoint and navigation info

TAbstractLightNode* TTavrelSceneCore::HeadlightNode() const {
  TNavigationInfoNode* N = FNavigationInfoStack->Top();
  return N ? N->GetHeadlightNode() : nullptr;
}

// Takes the first avatarSize item when it is positive. IsDefault tells the caller that 0.1 is the
// fallback, which an authored 0.1 could not be told apart from.
float TTavrelSceneCore::NavigationRadius(bool& IsDefault) const {
  IsDefault = false;
  if (TNavigationInfoNode* N = FNavigationInfoStack->Top()) {
    const auto& Sizes = N->FdAvatarSize->Items();
    if (Sizes.Count() > 0 && Sizes[0] > 0) return Sizes[0];
  }
  IsDefault = true;
  return 0.1f;
}

float TTavrelSceneCore::NavigationRadius() const {
  bool IsDefault;
  return NavigationRadius(IsDefault);
}

namespace {

// Places Camera at the view at once; an animation still running would take it elsewhere.
void PlaceCamera(TTavrelCamera* Camera, const TVector3& Position, const TVector3& Direction, const TVector3& Up) {
  Camera->StopAnimation();
  Camera->SetWorldView(Position, Direction, Up, true);
}

// The orthographic origin along one axis of an OrthoViewpoint's fieldOfView: where the camera
// lies in [Min, Min + Size] as a fraction, the middle when Min is not given or the size is 0.
float OrthoOrigin(bool HasMin, float Min, float Size) { return HasMin && Size != 0 ? -Min / Size : 0.5f; }

}  // namespace

// Folds the bound node's address and its view and projection settings into one number, so a change
// can be noticed by comparing two words. Each Mix depends on the H before it, so the order of the
// calls is part of the result.
uint64_t TTavrelSceneCore::BoundViewpointWord() const {
  const TAbstractViewpointNode* Viewpoint = FViewpointStack->Top();
  uint64_t H = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(Viewpoint));
  if (!Viewpoint) return H;
  const auto Mix = [&H](float Value) {
    uint32_t Bits = 0;
    // Hashes the bits, not the numeric value: 0.0 and -0.0 compare equal as floats but give
    // different words.
    std::memcpy(&Bits, &Value, sizeof(Bits));
    H ^= Bits + 0x9E3779B97F4A7C15ull + (H << 6) + (H >> 2);
  };
  TVector3 View[4];
  Viewpoint->GetView(View[0], View[1], View[2], View[3]);
  for (const TVector3& V : View)
    for (int I = 0; I < 3; ++I) Mix(V[I]);
  const TMatrix4 Projection = Viewpoint->ProjectionMatrix();
  for (int C = 0; C < 4; ++C)
    for (int R = 0; R < 4; ++R) Mix(Projection.Data[C][R]);
  Mix(Viewpoint->GetNearDistance());
  Mix(Viewpoint->GetFarDistance());
  if (auto* V = dynamic_cast<const TViewpointNode*>(Viewpoint)) Mix(V->GetFieldOfViewForceVertical() ? 1.0f : 0.0f);
  return H;
}

void TTavrelSceneCore::NotifyBoundViewpointVectorsChanged() {
  // Stored before the callback, so a handler already finds the word that matches the current
  // viewpoint.
  FBoundViewpointToldWord = BoundViewpointWord();
  if (OnBoundViewpointVectorsChanged) OnBoundViewpointVectorsChanged(this);
}

void TTavrelSceneCore::ApplyViewpointToCamera(TTavrelCamera* Camera, const TBox3D& WorldBox, bool AllowTransition) {
  FBoundViewpointToldWord = BoundViewpointWord();
  TAbstractViewpointNode* Viewpoint = FViewpointStack->Top();
  TNavigationInfoNode* NavigationInfo = FNavigationInfoStack->Top();

  bool RadiusIsDefault;
  const float Radius = NavigationRadius(RadiusIsDefault);
  // The viewpoint's own near distance wins. Otherwise an authored radius of 0.25 gives 0.15, while
  // the fallback radius gives 0 and not 0.06.
  if (Viewpoint && Viewpoint->GetNearDistance() > 0)
    Camera->SetProjectionNear(Viewpoint->GetNearDistance());
  else
    Camera->SetProjectionNear(RadiusIsDefault ? 0 : Radius * 0.6f);

  // Everything is reset first, because each viewpoint class below sets only its own part;
  // otherwise the sizes of a previous orthographic viewpoint would linger.
  Camera->SetProjectionType(ptPerspective);
  Camera->SetProjectionFar(0);
  Camera->Perspective()->SetFieldOfView(TTavrelPerspective::DefaultFieldOfView);
  Camera->Perspective()->SetFieldOfViewAxis(faSmallest);
  TTavrelOrthographic* Ortho = Camera->Orthographic();
  Ortho->SetWidth(0);
  Ortho->SetHeight(0);
  Ortho->SetOrigin(TVector2(0, 0));
  Ortho->SetStretch(false);

  TVector3 Position, Direction, Up, GravityUp;
  if (Viewpoint) {
    Viewpoint->GetView(Position, Direction, Up, GravityUp);
    if (HasWorldTransform()) {
      const TMatrix4& World = WorldTransform();
      Position = World.TransformPoint(Position);
      Direction = World.TransformDirection(Direction);
      Up = World.TransformDirection(Up);
      GravityUp = World.TransformDirection(GravityUp);
    }
    if (auto* V = dynamic_cast<TViewpointNode*>(Viewpoint)) {
      Camera->Perspective()->SetFieldOfView(V->GetFieldOfView());
      if (V->GetFieldOfViewForceVertical()) Camera->Perspective()->SetFieldOfViewAxis(faVertical);
    } else if (auto* P = dynamic_cast<TPerspectiveCameraNode_1*>(Viewpoint)) {
      Camera->Perspective()->SetFieldOfView(P->FdHeightAngle->Value());
    } else if (auto* O = dynamic_cast<TOrthoViewpointNode*>(Viewpoint)) {
      Camera->SetProjectionType(ptOrthographic);
      const auto& F = O->FdFieldOfView->Items();
      const int64_t N = F.Count();
      // Missing items fall back to a span of 2. A fieldOfView of -1, -2, 3, 2 gives width 4,
      // height 4 and the origin (0.25, 0.5).
      const float Width = N >= 3 ? F[2] - F[0] : 2;
      const float Height = N >= 4 ? F[3] - F[1] : 2;
      Ortho->SetWidth(Width);
      Ortho->SetHeight(Height);
      Ortho->SetOrigin(TVector2(OrthoOrigin(N >= 1, N >= 1 ? F[0] : 0, Width),
                                OrthoOrigin(N >= 2, N >= 2 ? F[1] : 0, Height)));
    } else if (auto* C = dynamic_cast<TOrthographicCameraNode_1*>(Viewpoint)) {
      Camera->SetProjectionType(ptOrthographic);
      Ortho->SetWidth(C->FdHeight->Value());
      Ortho->SetHeight(C->FdHeight->Value());
      Ortho->SetOrigin(TVector2(0.5f, 0.5f));
    }
  } else {
    CameraViewpointForWholeScene(WorldBox, 2, 1, false, true, Position, Direction, Up, GravityUp);
  }

  if (NavigationInfo) Camera->SetProjectionFar(NavigationInfo->GetVisibilityLimit());
  // Comes after the visibility limit so that it overrides it: limit 100 with far distance 50 gives
  // 50, and with far distance 0 it stays 100.
  if (Viewpoint && Viewpoint->GetFarDistance() > 0) Camera->SetProjectionFar(Viewpoint->GetFarDistance());
  Camera->SetGravityUp(GravityUp);

  if (AllowTransition && !FForceTeleportTransitions)
    CameraTransition(Camera, Position, Direction, Up);
  else
    PlaceCamera(Camera, Position, Direction, Up);
}

void TTavrelSceneCore::CameraTransition(TTavrelCamera* Camera, const TVector3& Position, const TVector3& Direction,
                                        const TVector3& Up) {
  TNavigationInfoNode* NavigationInfo = FNavigationInfoStack->Top();
  bool Animate = true;
  double Duration = 1;
  if (NavigationInfo) {
    const TTavrelStringList& Types = NavigationInfo->FdTransitionType->Items();
    // The first known name decides. Unknown ones are logged and passed over, so "FADE", "TELEPORT"
    // warns once and then teleports; an empty list animates.
    for (int32_t I = 0; I < Types.Count(); ++I) {
      const std::string& Type = Types[I];
      if (Type == "TELEPORT") {
        Animate = false;
        break;
      }
      if (Type == "LINEAR" || Type == "ANIMATE") break;
      LogWarning("X3D", Format("Unrecognized transitionType \"%s\"", Type));
    }
    Duration = NavigationInfo->FdTransitionTime->Value();
  }
  // Written as a negation so that NaN is caught along with zero and negative times.
  if (!(Duration > 0)) Animate = false;

  if (Animate) {
    Camera->AnimateTo(Position, Direction, Up, Duration);
    return;
  }
  PlaceCamera(Camera, Position, Direction, Up);
  // Sent after the camera is placed, so a listener finds it at the new view. The animated path has
  // returned before this.
  if (NavigationInfo) NavigationInfo->EventTransitionComplete->Send(true, NextEventTime());
}

void TTavrelSceneCore::ApplyNavigationInfo(TSceneNavigation* Navigation) {
  TNavigationInfoNode* NavigationInfo = FNavigationInfoStack->Top();
  const float Radius = NavigationRadius();
  Navigation->SetRadius(Radius);
  switch (Navigation->SceneNavigationKind()) {
    case snWalk: {
      // An empty list stands in for a missing navigation info, so the count tests below lead to
      // the defaults.
      static const TSingleList NoSizes;
      const TSingleList& Sizes = NavigationInfo ? NavigationInfo->FdAvatarSize->Items() : NoSizes;
      // Sizes 0.25, 1.8, 0.5 give radius 0.25, height 1.8 and climb height 0.5. With no navigation
      // info the radius is 0.1, so the height is max(0.4, 1.6) = 1.6 and the speed 0.1 * 20 = 2.
      Navigation->SetPreferredHeight(Sizes.Count() >= 2 ? Sizes[1] : std::max(Radius * 4, 1.6f));
      Navigation->ClampPreferredHeight();
      Navigation->SetClimbHeight(Sizes.Count() >= 3 ? std::max(Sizes[2], 0.0f) : 0);
      Navigation->SetHeadBobbing(NavigationInfo ? NavigationInfo->GetHeadBobbing() : 0.02f);
      Navigation->SetHeadBobbingTime(NavigationInfo ? NavigationInfo->GetHeadBobbingTime() : 0.5f);
      Navigation->SetMoveSpeed(NavigationInfo ? NavigationInfo->FdSpeed->Value() : Radius * 20);
      break;
    }
    case snExamine:
      if (TAbstractViewpointNode* Viewpoint = FViewpointStack->Top()) {
        Navigation->SetAutoCenterOfRotation(Viewpoint->GetAutoCenterOfRotation());
        Navigation->SetCenterOfRotation(Viewpoint->Transform.TransformPoint(Viewpoint->GetCenterOfRotation()));
      } else {
        Navigation->SetAutoCenterOfRotation(true);
        Navigation->SetCenterOfRotation(TVector3(0, 0, 0));
      }
      break;
    case snOther: break;
  }
}

}  // namespace tavrel
