// TTavrelViewport picking: the pick cache under the pointer, pointing-device press, release and
// move delivery along the pick, approximate activation, the hand-over of a drag to the
// navigation, the position conversions and the navigation collision queries.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/TavrelExceptions.h"
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "math/TavrelBoxes.h"
#include "math/TavrelVectorGeometry.h"
#include "transform/TavrelCamera.h"
#include "ui/TavrelInputs.h"
#include "ui/TavrelUIContainer.h"
#include "viewport/TavrelViewport.h"
#include "viewport/navigation/TavrelNavigation.h"
#include "viewport/navigation/TavrelWalkNavigation.h"
#include "x3d/nodes/X3DNodes.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

namespace {
// Turns the pointer position into a ray, caches the transforms that ray hits, and offers presses,
// releases and moves to them in order until one reports the event handled. A press makes the item
// being tried the captured item; releases and moves go to that item first, even after the pointer
// has left it. Press and release drop the cache before picking, while moves reuse it as long as
// FMouseRayHitValid holds. Handlers may change the world, so the delivery loops look at the cache
// again after each call. Ray, height and move queries share one helper that hides the ignored item
// while they run.
constexpr float MaxSingleDistance = std::numeric_limits<float>::max();

// The "interact" shortcut matches Event (the left mouse button before the registration).
bool IsInteractEvent(const TInputPressRelease& Event) {
  if (TInputShortcut* S = InputInteract()) return S->IsEvent(Event);
  return Event.EventType == itMouseButton && Event.MouseButton == buttonLeft;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// The pick cache

void TTavrelViewport::SetPick(std::unique_ptr<TRayCollision> Pick, TTavrelTransform* Dying) {
  // Items of the outgoing pick stop being watched, except those the watch must outlive: the dying
  // item, the ignored item and the items already listed in FWarnedNotInWorld. Dropping the watch
  // on one of these would leave the other holder with a stale pointer.
  if (FMouseRayHit)
    for (int64_t I = 0; I < FMouseRayHit->Count(); ++I) {
      TTavrelTransform* Item = (*FMouseRayHit)[I].Item;
      if (Item && Item != Dying && Item != FCollisionIgnoredItem &&
          std::find(FWarnedNotInWorld.begin(), FWarnedNotInWorld.end(), Item) == FWarnedNotInWorld.end())
        RemoveFreeNotification(Item);
    }
  FMouseRayHit = std::move(Pick);
  if (FMouseRayHit)
    for (int64_t I = 0; I < FMouseRayHit->Count(); ++I)
      if (TTavrelTransform* Item = (*FMouseRayHit)[I].Item) FreeNotification(Item);
}

void TTavrelViewport::ClearMouseRayHit() {
  SetPick(nullptr);
  // An invalid cache is different from a valid null pick: only the first makes MouseRayHit cast a
  // new ray.
  FMouseRayHitValid = false;
}

bool TTavrelViewport::PointerPosition(TVector2& Position) const {
  if (!Container()) return false;
  // With mouse look the pointer is locked: the pick aims at the centre.
  TTavrelNavigation* N = FindNavigation();
  if (N && N->InheritsFrom(TTavrelMouseLookNavigation::StaticClassInfo()) &&
      static_cast<TTavrelMouseLookNavigation*>(N)->MouseLookInUse()) {
    Position = RenderRectangle().Center();
    return true;
  }
  Position = Container()->MousePosition();
  return true;
}

void TTavrelViewport::ComputeMouseRayHit() {
  // Set before the early return below, so a viewport that cannot pick holds a valid null result
  // and is not tried again until the cache is cleared.
  FMouseRayHitValid = true;
  SetPick(nullptr);
  TVector2 Pointer;
  // The size is tested here because PositionToRay throws for an empty viewport, and a pointer
  // event must not raise that exception.
  if (ComponentState().Contains(csDestroying) || EffectiveWidth() == 0 || EffectiveHeight() == 0 ||
      !PointerPosition(Pointer) || !CameraUsable())
    return;
  PositionToRay(Pointer, true, FMouseRayOrigin, FMouseRayDirection);
  SetPick(PickRay(FMouseRayOrigin, FMouseRayDirection));
}

const TRayCollision* TTavrelViewport::MouseRayHit() {
  if (!FMouseRayHitValid) ComputeMouseRayHit();
  return FMouseRayHit.get();
}

void TTavrelViewport::SetCapturedItem(TTavrelTransform* Value) {
  // The captured item has its own observer, so replacing the pick does not end the watch on it. A
  // null Value ends both the capture and the observation.
  FCapturedItem = Value;
  FCapturedItemObserver->SetObserved(Value);
}

void TTavrelViewport::CapturedItemFreed(TFreeNotificationObserver*) { FCapturedItem = nullptr; }

void TTavrelViewport::SetCollisionIgnoredItem(TTavrelTransform* Value) {
  if (FCollisionIgnoredItem == Value) return;
  // The ignored item and the pick share one notification per item, so it is removed only when the
  // current pick does not hold the item as well.
  if (FCollisionIgnoredItem && !(FMouseRayHit && FMouseRayHit->IndexOfItem(FCollisionIgnoredItem) >= 0))
    RemoveFreeNotification(FCollisionIgnoredItem);
  FCollisionIgnoredItem = Value;
  if (Value) FreeNotification(Value);
}

// ---------------------------------------------------------------------------------------------
// Collision queries

template <class TQuery>
auto TTavrelViewport::WithCollisionIgnoredItemHidden(TQuery Query) {
  // An ignored item that belongs to another world, or to none, cannot be hit here, so the query
  // then runs without touching its state.
  TTavrelTransform* Hidden = FCollisionIgnoredItem && FCollisionIgnoredItem->World() == FItems ? FCollisionIgnoredItem
                                                                                                 : nullptr;
  if (!Hidden) return Query();
  // The previous state is restored instead of plain true, since the item may already have been
  // hidden before the query.
  const bool Saved = Hidden->Exists();
  Hidden->SetExists(false);
  try {
    auto Result = Query();
    Hidden->SetExists(Saved);
    return Result;
  } catch (...) {
    // The query may throw; without this the item would stay invisible after the exception.
    Hidden->SetExists(Saved);
    throw;
  }
}

std::unique_ptr<TRayCollision> TTavrelViewport::PickRay(const TVector3& RayOrigin, const TVector3& RayDirection) {
  if (!FItems) return nullptr;
  return WithCollisionIgnoredItemHidden([&]() { return FItems->WorldRay(RayOrigin, RayDirection); });
}

bool TTavrelViewport::NavigationHeight(TTavrelNavigation*, const TVector3& Position, float& AboveHeight,
                                       const TTriangle*& AboveGround) {
  if (!FItems) return false;
  return WithCollisionIgnoredItemHidden(
      [&]() { return FItems->WorldHeight(Position, AboveHeight, AboveGround); });
}

// Tells whether a position lies outside the world's box in a way that further movement along the
// main axis would not end. With a box from 0 to 10 on each axis, OldPosition (5, -1, 5) and a move
// of (0, -2, 0), Main is 1, X and Z are inside, and -1 < 0 gives true. From (5, 12, 5) the same
// move gives false, because the box is still below. An empty box gives false.
bool TTavrelViewport::FallOutOfWorld(const TVector3& OldPosition, const TVector3& NewPosition) const {
  const TBox3D Box = ItemsBoundingBox();
  if (Box.IsEmpty()) return false;
  const TVector3 Move = NewPosition - OldPosition;
  int Main = 0;
  for (int I = 1; I < 3; ++I)
    if (std::fabs(Move[I]) > std::fabs(Move[Main])) Main = I;
  // The two axes other than Main: 1 and 2 for 0, 0 and 2 for 1, 0 and 1 for 2.
  const int Other1 = Main == 0 ? 1 : 0, Other2 = Main == 2 ? 1 : 2;
  for (int A : {Other1, Other2})
    if (OldPosition[A] < Box.Data[0][A] || OldPosition[A] > Box.Data[1][A]) return true;
  return OldPosition[Main] < Box.Data[0][Main];
}

bool TTavrelViewport::NavigationMoveAllowed(TTavrelNavigation*, const TVector3& OldPosition,
                                            const TVector3& ProposedNewPosition, TVector3& NewPosition, float Radius,
                                            bool BecauseOfGravity) {
  if (BecauseOfGravity && FPreventInfiniteFallingDown && FallOutOfWorld(OldPosition, NewPosition)) return false;
  if (!FItems) return false;
  return WithCollisionIgnoredItemHidden([&]() {
    const TBox3D OldBox = Box3DAroundPointCube(OldPosition, Radius * 2);
    const TBox3D NewBox = Box3DAroundPointCube(ProposedNewPosition, Radius * 2);
    return FItems->WorldMoveAllowed(OldPosition, ProposedNewPosition, NewPosition, true, Radius, OldBox, NewBox,
                                    BecauseOfGravity);
  });
}

// ---------------------------------------------------------------------------------------------
// Conversions

void TTavrelViewport::CheckPositionUsable() {
  // Conversions can be asked for before the first frame or after a resize, so the camera and
  // FProjection are brought up to date here instead of being taken from the last frame. The size
  // must not be zero, since the conversions divide by it.
  if (EffectiveWidth() == 0 || EffectiveHeight() == 0)
    throw Exception(
        "Cannot use TTavrelViewport.PositionToXxx when viewport has effectively empty size. The typical solution is "
        "to add TTavrelViewport to some UI hierarchy, like \"Window.Container.InsertFront(MyViewport)\", although "
        "you could also set TTavrelViewport.Width/Height explicitly.");
  EnsureDefaultCamera();
  FProjection = CalculateProjection();
  // ApplyProjection makes the same call, so a projection changed by the callback gives picks that
  // agree with the drawn image.
  if (OnProjection) OnProjection(FProjection);
}

void TTavrelViewport::PositionToRay(const TVector2& Position, bool ContainerCoordinates, TVector3& RayOrigin,
                                    TVector3& RayDirection) {
  CheckPositionUsable();
  // CustomRay gets the position together with RenderRectangle, so a local position is first
  // converted to container coordinates.
  const TVector2 P = ContainerCoordinates ? Position : LocalToContainerPosition(Position, false);
  if (!GetCamera()) {
    RayOrigin = {0, 0, 0};
    RayDirection = {0, 0, -1};
    return;
  }
  GetCamera()->CustomRay(RenderRectangle(), P, FProjection, RayOrigin, RayDirection);
}

bool TTavrelViewport::PositionToWorldPlane(const TVector2& Position, bool ContainerCoordinates, int PlaneAxis,
                                           float PlaneValue, TVector3& PlanePosition) {
  TVector3 Origin, Direction;
  PositionToRay(Position, ContainerCoordinates, Origin, Direction);
  return TrySimplePlaneRayIntersectionPoint(PlanePosition, PlaneAxis, PlaneValue, Origin, Direction);
}

TVector2 TTavrelViewport::PositionTo2DWorld(const TVector2& Position, bool ContainerCoordinates) {
  CheckPositionUsable();
  const TVector2 P = ContainerCoordinates ? ContainerToLocalPosition(Position, false) : Position;
  const TFloatRectangle& D = FProjection.Dimensions;
  // A linear mapping from viewport size to projection size. With Left -400, Width 800 and an
  // effective width of 1600, a local X of 400 becomes -400 + 0.25 * 800 = -200.
  const float X = D.Left + P.X / EffectiveWidth() * D.Width;
  const float Y = D.Bottom + P.Y / EffectiveHeight() * D.Height;
  if (!GetCamera()) return {X, Y};
  // X and Y are camera-space values at depth 0, so the inverse camera matrix accounts for a camera
  // that was moved or turned. Without a camera they are returned unchanged.
  const TVector3 World = GetCamera()->InverseMatrix().TransformPoint(TVector3(X, Y, 0));
  return {World.X, World.Y};
}

TVector2 TTavrelViewport::PositionFromWorld(const TVector3& WorldPosition) {
  CheckPositionUsable();
  if (!GetCamera()) return {0, 0};
  // The projection matrix of the current size (the one of the last frame may be older).
  const float Aspect = EffectiveWidth() / EffectiveHeight();
  GetCamera()->SetProjectionMatrix(FProjection.Matrix(Aspect));
  const TVector3 Clip = (GetCamera()->ProjectionMatrix() * GetCamera()->Matrix()).TransformPoint(WorldPosition);
  // Maps -1..1 to 0..size in local coordinates: a Clip.X of 0.5 in a viewport 800 wide gives 1.5 /
  // 2 * 800 = 600. Points out of view give results outside that range.
  return {(Clip.X + 1) / 2 * EffectiveWidth(), (Clip.Y + 1) / 2 * EffectiveHeight()};
}

// ---------------------------------------------------------------------------------------------
// Press, release, motion

bool TTavrelViewport::PressAlong(const TRayCollision* Pick) {
  if (!Pick) return false;
  const float Distance = Pick->Distance;
  // Pick must be the cached pick. A handler may clear or replace the cache, which frees the object
  // behind Pick, so the cache is compared first and Pick->Count() is read only while they still
  // match.
  for (int64_t I = 0; FMouseRayHitValid && FMouseRayHit.get() == Pick && I < Pick->Count(); ++I) {
    // Copied, because the handler may destroy the list that holds the entry.
    const TRayCollisionNode Node = (*Pick)[I];
    if (!Node.Item->Exists()) continue;
    // The item is watched while its handler runs: a handler may free it, or change the world
    // (which clears the pick).
    TTavrelTransform* const PreviousCaptured = FCapturedItem;
    SetCapturedItem(Node.Item);
    if (Node.Item->PointingDevicePress(Node, Distance)) {
      // The handler accepted the press but took its item out of this world, so the item is not
      // kept for later moves and releases.
      if (FCapturedItem && FCapturedItem->World() != FItems) SetCapturedItem(nullptr);
      return true;
    }
    // A declined press must not leave its item captured. An earlier capture of a different item
    // comes back; an earlier capture of this same item ends.
    SetCapturedItem(PreviousCaptured == Node.Item ? nullptr : PreviousCaptured);
  }
  return false;
}

// Tries the exact pick first and then, with FApproximateActivation, up to 32 nearby ones: 8
// directions at each of 4 distances, nearest distance first. The first handled press ends the
// search, and PointingDevicePressFailed is called only when all of them were declined.
bool TTavrelViewport::PointingDevicePress() {
  if (PressAlong(MouseRayHit())) return true;
  TVector2 Pointer;
  if (FApproximateActivation && PointerPosition(Pointer) && CameraUsable()) {
    static constexpr float Distances[] = {25, 50, 100, 200};
    for (float D : Distances) {
      const TVector2 Offsets[8] = {{-D, -D}, {-D, D}, {D, D}, {D, -D}, {0, -D}, {0, D}, {-D, 0}, {D, 0}};
      for (const TVector2& Offset : Offsets) {
        // The nearby pick takes the cache's place while it is tried, so that its items are
        // watched like those of the pointer's own pick.
        TVector3 Origin, Direction;
        PositionToRay(Pointer + Offset, true, Origin, Direction);
        std::unique_ptr<TRayCollision> Near = PickRay(Origin, Direction);
        if (!Near) continue;
        SetPick(std::move(Near));
        FMouseRayHitValid = true;
        FMouseRayOrigin = Origin;
        FMouseRayDirection = Direction;
        const bool Handled = PressAlong(FMouseRayHit.get());
        // The cache now describes a neighbouring point, so it is dropped after each try; the next
        // MouseRayHit picks at the real pointer again.
        ClearMouseRayHit();
        if (Handled) return true;
      }
    }
  }
  PointingDevicePressFailed();
  return false;
}

bool TTavrelViewport::PreviewPress(const TInputPressRelease& Event) {
  const bool Inherited = TTavrelScreenEffects::PreviewPress(Event);
  if (Inherited || !FItems || FItems->Paused()) return Inherited;
  ClearMouseRayHit();
  // Motion needs this press later, to measure how far the pointer has moved and to replay it to
  // the navigation.
  FLastPressEvent = Event;
  if (const TTavrelTransformList* Listeners = FItems->PressReleaseListeners())
    for (int I = Listeners->Count() - 1; I >= 0; --I) {
      // A listener may remove others while it runs. If the last of 3 leaves only 1 in the list,
      // index 1 is skipped and index 0 is still served.
      if (I >= Listeners->Count()) continue;
      if ((*Listeners)[I]->Press(Event)) return true;
    }
  if (IsInteractEvent(Event) && PointingDevicePress()) {
    FSensorDragging = true;
    return true;
  }
  return false;
}

// Returns the item's entry in the pick, or builds a node for an item the ray no longer hits, as
// happens when a captured item is dragged off the pointer. A built node has only the item and the
// ray filled in, with the ray in the parent's coordinates, and relies on FMouseRayOrigin and
// FMouseRayDirection from the last pick.
TRayCollisionNode TTavrelViewport::NodeFor(TTavrelTransform* Item) {
  if (FMouseRayHit) {
    const int64_t I = FMouseRayHit->IndexOfItem(Item);
    if (I >= 0) return (*FMouseRayHit)[I];
  }
  TRayCollisionNode Node;
  Node.Item = Item;
  TTavrelTransform* Parent = Item->UncheckedParent();
  if (Item->World() && Item->HasWorldTransform() && Parent && Parent->HasWorldTransform()) {
    Node.RayOrigin = Parent->WorldToLocal(FMouseRayOrigin);
    Node.RayDirection = Parent->WorldToLocalDirection(FMouseRayDirection);
  } else {
    // Each item is warned about once. It is then watched for as long as it is listed, which is why
    // SetPick leaves its notification alone.
    if (std::find(FWarnedNotInWorld.begin(), FWarnedNotInWorld.end(), Item) == FWarnedNotInWorld.end()) {
      FWarnedNotInWorld.push_back(Item);
      FreeNotification(Item);
      LogWarningFormatNoCategory(
          "TODO: Item %s(%s) is not part of World, or is present in the World multiple times. PointingDeviceXxx "
          "events will receive ray in world coordinates, while they should be in local.",
          Item->Name(), Item->ClassName());
    }
    Node.RayOrigin = FMouseRayOrigin;
    Node.RayDirection = FMouseRayDirection;
  }
  return Node;
}

bool TTavrelViewport::PointingDeviceRelease() {
  const TRayCollision* Pick = MouseRayHit();
  // With nothing under the pointer the handlers receive the largest float as the distance.
  const float Distance = Pick ? Pick->Distance : MaxSingleDistance;
  TTavrelTransform* Received = nullptr;
  if (TTavrelTransform* Captured = FCapturedItem) {
    const TRayCollisionNode Node = NodeFor(Captured);
    // Cleared before the handler runs, so the capture is over whatever the handler returns. The
    // node is built first.
    SetCapturedItem(nullptr);
    Received = Captured;
    if (Captured->Exists() && Captured->PointingDeviceRelease(Node, Distance, false)) return true;
    if (!FMouseRayHitValid) return false;
  }
  // Taken again, because the captured item's handler may have replaced the pick read above.
  Pick = FMouseRayHit.get();
  if (!Pick) return false;
  for (int64_t I = 0; FMouseRayHitValid && FMouseRayHit && I < FMouseRayHit->Count(); ++I) {
    const TRayCollisionNode Node = (*FMouseRayHit)[I];
    // The captured item had its release already and must not get a second one.
    if (Node.Item == Received || !Node.Item->Exists()) continue;
    if (Node.Item->PointingDeviceRelease(Node, Distance, false)) return true;
  }
  return false;
}

bool TTavrelViewport::PreviewRelease(const TInputPressRelease& Event) {
  const bool Inherited = TTavrelScreenEffects::PreviewRelease(Event);
  if (Inherited || !FItems || FItems->Paused()) return Inherited;
  ClearMouseRayHit();
  if (const TTavrelTransformList* Listeners = FItems->PressReleaseListeners())
    for (int I = Listeners->Count() - 1; I >= 0; --I) {
      if (I >= Listeners->Count()) continue;
      if ((*Listeners)[I]->Release(Event)) return true;
    }
  if (IsInteractEvent(Event)) {
    // The drag ends with the button, even when no item handles the release.
    FSensorDragging = false;
    if (PointingDeviceRelease()) return true;
  }
  return false;
}

bool TTavrelViewport::PointingDeviceMove() {
  const TRayCollision* Pick = MouseRayHit();
  const float Distance = Pick ? Pick->Distance : MaxSingleDistance;
  if (TTavrelTransform* Captured = FCapturedItem) {
    const TRayCollisionNode Node = NodeFor(Captured);
    // Unlike a release, a move leaves the capture in place, so the item keeps receiving moves
    // first.
    if (Captured->Exists() && Captured->PointingDeviceMove(Node, Distance)) return true;
    if (!FMouseRayHitValid) return false;
  }
  for (int64_t I = 0; FMouseRayHit && I < FMouseRayHit->Count(); ++I) {
    const TRayCollisionNode Node = (*FMouseRayHit)[I];
    if (Node.Item == FCapturedItem || !Node.Item->Exists()) continue;
    if (Node.Item->PointingDeviceMove(Node, Distance)) return true;
    if (!FMouseRayHitValid) return false;
  }
  if (FItems) {
    TTavrelScene* Main = FItems->MainScene();
    // The main scene hears of the move even when the ray misses it, unless it was already served
    // as the captured item or as part of the pick. Its answer is not used.
    if (Main && Main != FCapturedItem && !(FMouseRayHit && FMouseRayHit->IndexOfItem(Main) >= 0))
      Main->PointingDeviceMove(NodeFor(Main), Distance);
  }
  return false;
}

bool TTavrelViewport::Motion(const TInputMotion& Event) {
  const bool Inherited = TTavrelScreenEffects::Motion(Event);
  if (Inherited || !FItems || FItems->Paused()) return Inherited;
  TTavrelNavigation* Navigation = FindNavigation();
  // While an item is captured, a long enough drag over a touch sensor is taken from the item and
  // given to the navigation. Other sensors keep the drag.
  if (Navigation && FCapturedItem) {
    const TRayCollision* Pick = MouseRayHit();
    TTavrelTransform* Picked = Pick ? Pick->FirstNonTransientItem() : nullptr;
    bool OverTouchSensor = false;
    if (Picked && Picked->InheritsFrom(TTavrelSceneCore::StaticClassInfo()))
      for (TX3DNode* Sensor : static_cast<TTavrelSceneCore*>(Picked)->PointingDeviceOverSensors().Raw())
        if (Sensor && Sensor->InheritsFrom(TTouchSensorNode::StaticClassInfo())) OverTouchSensor = true;
    const float Dpi = Container() ? Container()->Dpi() : 96;
    // The threshold shrinks as Dpi grows: 480 / 96 = 5 units, 480 / 192 = 2.5. A move of exactly
    // the threshold does not count yet.
    if (OverTouchSensor && std::hypot(FLastPressEvent.Position.X - Event.Position.X, FLastPressEvent.Position.Y - Event.Position.Y) > 480 / Dpi) {
      TTavrelTransform* Cancelled = FCapturedItem;
      // The node is built and the capture cleared before the release is sent, so the handler
      // already sees the drag as over. The last argument is true here and false for an ordinary
      // release.
      const TRayCollisionNode Node = NodeFor(Cancelled);
      SetCapturedItem(nullptr);
      FSensorDragging = false;
      Cancelled->PointingDeviceRelease(Node, MaxSingleDistance, true);
      if (FEnableParentDragging && Container()) Container()->ReleaseCapture(Navigation);
      // The navigation receives the original press, so its drag starts where the button went down
      // and not at the current position.
      return Navigation->Press(FLastPressEvent);
    }
  }
  return PointingDeviceMove();
}

}  // namespace tavrel
