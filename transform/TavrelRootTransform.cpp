// The world root and the per-frame update of every transform.
#include "transform/TavrelRootTransform.h"

#include <algorithm>

#include "base/TavrelLog.h"
#include "base/TavrelPropertyAccess.h"
#include "base/TavrelTimeUtils.h"
#include "base/TavrelUtils.h"
#include "math/TavrelVectorGeometry.h"
#include "transform/TavrelCamera.h"
#include "transform/TavrelPhysics.h"
#include "transform/TavrelPhysicsEngine.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// The per-frame update of a transform

void TTavrelTransform::Update(float SecondsPassed, TRemoveRequest& RemoveMe) {
  int I = 0;
  while (I < BehaviorsCount()) {
    TTavrelBehavior* B = FBehaviors[static_cast<size_t>(I)];
    TRemoveRequest R = rtNone;
    B->Update(SecondsPassed, R);
    if (R == rtRemove || R == rtRemoveAndFree) {
      // The behaviour's Update may itself have changed the list, so its place is checked again
      // and, if it moved, searched by pointer. An index of -1 means that it has already left, and
      // then only the requested freeing remains.
      int Index = I;
      if (Index >= BehaviorsCount() || FBehaviors[static_cast<size_t>(Index)] != B) {
        const auto It = std::find(FBehaviors.begin(), FBehaviors.end(), B);
        Index = It == FBehaviors.end() ? -1 : static_cast<int>(It - FBehaviors.begin());
      }
      if (Index >= 0) RemoveBehaviorIndex(Index);
      if (R == rtRemoveAndFree) delete B;
    } else {
      ++I;
    }
  }

  // Both flags are worked out anew on each update. A child finishes its own Update before its
  // flags are read below, so the answer travels from the leaves up to the root within one pass.
  FSubtreeHasCollider = false;
  FSubtreeHasRigidBody = false;
  I = 0;
  while (I < FList->Count()) {
    TTavrelTransform* C = FList->Items(I);
    // A child that does not exist is not updated and adds nothing to the flags, whatever its own
    // subtree holds.
    if (!C || !C->FExists) {
      ++I;
      continue;
    }
    TRemoveRequest R = rtNone;
    C->Update(SecondsPassed, R);
    if (R == rtRemove || R == rtRemoveAndFree) {
      const int Index = (I < FList->Count() && FList->Items(I) == C) ? I : FList->IndexOf(C);
      if (Index >= 0) FList->Delete(Index);
      if (R == rtRemoveAndFree) delete C;
    } else {
      // The flags speak of the descendants only: a transform's own collider or body is added by
      // its parent, here.
      if (C->FSubtreeHasCollider || C->FCollider) FSubtreeHasCollider = true;
      if (C->FSubtreeHasRigidBody || C->FRigidBody) FSubtreeHasRigidBody = true;
      ++I;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// TTavrelAbstractRootTransform

TTavrelAbstractRootTransform::TTavrelAbstractRootTransform(TComponent* Owner) : TTavrelTransform(Owner) {
  FPhysicsProperties = new TPhysicsProperties(this);
  FPhysicsProperties->SetName("PhysicsProperties");
  FPhysicsProperties->SetSubComponent(true);
  FPhysicsProperties->InternalSetRoot(this);
  // SetMainCamera uses the observer without a null check, so it must exist before a camera can be
  // set.
  FMainCameraObserver = std::make_unique<TFreeNotificationObserver>(nullptr);
  FMainCameraObserver->OnFreeNotification = {this, &TTavrelAbstractRootTransform::MainCameraFreed};
  FTimeScale = 1;
  // The root belongs to its own world. With FWorld set from the start, ChildAdded passes the world
  // on to whatever is added later.
  AddToWorld(this);
}

TTavrelAbstractRootTransform::~TTavrelAbstractRootTransform() { FreePhysicsWorld(); }

void TTavrelAbstractRootTransform::Publish(TPropertyTable& T) {
  using C = TTavrelAbstractRootTransform;
  T.Object("PhysicsProperties", &C::PhysicsProperties);
  T.Float("TimeScale", &C::FTimeScale, &C::FTimeScale, 1.0f);
  T.Bool("Paused", &C::Paused, &C::SetPaused, false);
}

TPropertyGroups TTavrelAbstractRootTransform::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "TimeScale" || PropertyName == "Paused" || PropertyName == "PhysicsProperties")
    return TPropertyGroups{pgBasic};
  return TTavrelTransform::PropertyGroups(PropertyName);
}

// Clearing goes through SetMainCamera, so the observer lets go of the camera and the stamp moves
// on, as with any other change of camera. Otherwise GravityUp would read a freed camera.
void TTavrelAbstractRootTransform::MainCameraFreed(TFreeNotificationObserver* Sender) { SetMainCamera(nullptr); }

void TTavrelAbstractRootTransform::SetMainCamera(TTavrelCamera* Value) {
  // Setting the same camera again leaves the stamp alone, so scenes do not apply an unchanged
  // camera once more.
  if (FMainCamera == Value) return;
  FMainCameraObserver->SetObserved(Value);
  FMainCamera = Value;
  ++FCameraChangeStamp;
  // The set of changes is empty, so VisibleChangeCounter grows while the geometry and non-geometry
  // counters stay.
  VisibleChange(TVisibleChanges{});
}

TVector3 TTavrelAbstractRootTransform::GravityUp() const {
  return FMainCamera ? FMainCamera->GravityUp() : TVector3{0, 1, 0};
}

// The sign plays no part: (0, 1, 0) and (0, -1, 0) both give 1, and (0, 0, 1) gives 2.
int TTavrelAbstractRootTransform::GravityCoordinate() const { return MaxAbsVectorCoord(GravityUp()); }

void TTavrelAbstractRootTransform::RegisterPressRelease(TTavrelTransform* Transform) {
  // Add does not look for duplicates. The transform keeps to one entry: it registers when it joins
  // a world while listening, or when listening is switched on inside a world, and unregisters at
  // the opposite steps.
  if (!FPressReleaseListeners) FPressReleaseListeners = std::make_unique<TTavrelTransformList>(false);
  FPressReleaseListeners->Add(Transform);
}

void TTavrelAbstractRootTransform::UnregisterPressRelease(TTavrelTransform* Transform) {
  if (!FPressReleaseListeners || FPressReleaseListeners->Remove(Transform) < 0)
    LogWarningNoCategory("Transformation called UnregisterPressRelease, but it was not listening to Press/Release");
}

bool TTavrelAbstractRootTransform::PhysicsActive() const {
  return HasPhysicsWorld() && (EditorSimulationState == 0 || EditorSimulationState == 2);
}

void TTavrelAbstractRootTransform::Update(float SecondsPassed, TRemoveRequest& RemoveMe) {
  // This return comes before the frame is recorded, so a root that begins to exist later in the
  // same frame can still be updated in it.
  if (!Exists()) return;
  const int64_t Frame = UpdateFrameId();
  if (FLastUpdateFrame == Frame) return;
  // The frame is recorded before any work, so a second call in the same frame, also one made from
  // inside this update, returns at once. A world shown by two viewports therefore advances once
  // per frame.
  FLastUpdateFrame = Frame;
  // Physics goes first, so behaviours and children see this frame's simulation results in their
  // Update.
  if (PhysicsActive()) UpdatePhysics(SecondsPassed);
  // The caller's RemoveMe stays untouched: a request that reaches the root is caught in this local
  // and only logged.
  TRemoveRequest IgnoredRemoveMe = rtNone;
  TTavrelTransform::Update(SecondsPassed, IgnoredRemoveMe);
  if (IgnoredRemoveMe != rtNone)
    LogWarningNoCategory("TTavrelAbstractRootTransform.Update: IgnoredRemoveMe is not rtNone, unexpected");
}

void TTavrelAbstractRootTransform::SerializeExtra(TSerializationProcess& SerializationProcess) {
  TTavrelTransform::SerializeExtra(SerializationProcess);
  // A design file that still has this key loads normally. The value lands in a local, is reported
  // in a warning and is then dropped.
  std::string BlendingSort;
  SerializationProcess.ReadWriteString("BlendingSort", BlendingSort, false);
  if (!BlendingSort.empty()) {
    // An owner named Viewport1 gives "Viewport1".Items in the message; without a named owner the
    // general class name stands in.
    const std::string Where =
        Owner() && !Owner()->Name().empty() ? "\"" + Owner()->Name() + "\".Items" : "TTavrelViewport.Items";
    LogWarningNoCategory(Format("%s uses \"BlendingSort\" = \"%s\", this is no longer supported on "
                                "TTavrelAbstractRootTransform (Viewport.Items). Instead set "
                                "TTavrelViewport.BlendingSort property.",
                                Where, BlendingSort));
  }
}

// ---------------------------------------------------------------------------------------------
// World-level queries

std::unique_ptr<TRayCollision> TTavrelAbstractRootTransform::WorldRay(const TVector3& RayOrigin,
                                                                      const TVector3& RayDirection) {
  return RayCollision(RayOrigin, RayDirection, TTriangleIgnoreFunc());
}

bool TTavrelAbstractRootTransform::WorldHeight(const TVector3& Position, float& AboveHeight,
                                               const TTriangle*& AboveGround) {
  // The height is measured along the main camera's up vector, so changing the camera can change
  // the answer for the same position.
  return HeightCollision(Position, GravityUp(), TTriangleIgnoreFunc(), AboveHeight, AboveGround);
}

bool TTavrelAbstractRootTransform::WorldMoveAllowed(const TVector3& OldPos, const TVector3& ProposedNewPos,
                                                    TVector3& NewPos, bool IsRadius, float Radius,
                                                    const TBox3D& OldBox, const TBox3D& NewBox,
                                                    bool BecauseOfGravity) {
  return MoveCollision(OldPos, ProposedNewPos, NewPos, IsRadius, Radius, OldBox, NewBox, TTriangleIgnoreFunc());
}

bool TTavrelAbstractRootTransform::WorldMoveAllowed(const TVector3& OldPos, const TVector3& NewPos, bool IsRadius,
                                                    float Radius, const TBox3D& OldBox, const TBox3D& NewBox,
                                                    bool BecauseOfGravity) {
  return MoveAllowed(OldPos, NewPos, IsRadius, Radius, OldBox, NewBox, TTriangleIgnoreFunc());
}

bool TTavrelAbstractRootTransform::WorldSphereCollision(const TVector3& Pos, float Radius) {
  return SphereCollision(Pos, Radius, TTriangleIgnoreFunc());
}

bool TTavrelAbstractRootTransform::WorldSphereCollision2D(const TVector2& Pos, float Radius,
                                                          TCollisionDetails* Details) {
  return SphereCollision2D(Pos, Radius, TTriangleIgnoreFunc(), Details);
}

bool TTavrelAbstractRootTransform::WorldPointCollision2D(const TVector2& Point) {
  return PointCollision2D(Point, TTriangleIgnoreFunc());
}

bool TTavrelAbstractRootTransform::WorldBoxCollision(const TBox3D& Box) {
  return BoxCollision(Box, TTriangleIgnoreFunc());
}

bool TTavrelAbstractRootTransform::WorldSegmentCollision(const TVector3& Pos1, const TVector3& Pos2) {
  return SegmentCollision(Pos1, Pos2, TTriangleIgnoreFunc(), false);
}

bool TTavrelAbstractRootTransform::WorldLineOfSight(const TVector3& Pos1, const TVector3& Pos2) {
  // The points see each other when the segment hits nothing, hence the negation. The last argument
  // also differs from the one WorldSegmentCollision passes, so the two methods are not simply
  // opposites.
  return !SegmentCollision(Pos1, Pos2, TTriangleIgnoreFunc(), true);
}

}  // namespace tavrel
