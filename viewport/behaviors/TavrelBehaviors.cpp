// The billboard and stick-to-surface behaviours and the behaviours' design registration.
#include "viewport/behaviors/TavrelBehaviors.h"

#include "base/TavrelLog.h"
#include "base/TavrelUtils.h"
#include "files/TavrelComponentSerialize.h"
#include "math/TavrelVectorGeometry.h"

namespace tavrel {

namespace {

// A vector wrapper bound to Owner's value through Get and Set.
template <class C>
std::unique_ptr<TTavrelVector3Persistent> MakeBehaviorVectorWrapper(C* Owner, TVector3 (C::*Get)() const,
                                                                    void (C::*Set)(const TVector3&),
                                                                    const TVector3& Default) {
  auto Result = std::make_unique<TTavrelVector3Persistent>(nullptr);
  // Both events hold a plain pointer to Owner, so the wrapper must not be used after Owner is
  // gone. The behaviours here ensure this by owning their wrappers.
  Result->OnGetValue = {Owner, Get};
  Result->OnSetValue = {Owner, Set};
  Result->DefaultValue = Default;
  return Result;
}

// The inherited answer, then refusal when NewParent already has a behaviour of Behavior's class.
bool CanAttachOnlyOne(const TClassInfo& BehaviorClass, TTavrelTransform* NewParent, std::string& ReasonWhyCannot,
                      bool Inherited) {
  // An inherited refusal is passed on first, so the reason it gave is not overwritten. The callers
  // evaluate the inherited check before this function is entered.
  if (!Inherited) return false;
  if (NewParent->FindBehavior(BehaviorClass)) {
    ReasonWhyCannot = Format("Only one %s behavior can be added to a given TTavrelTransform", BehaviorClass.Name);
    return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TTavrelBillboard

TTavrelBillboard::TTavrelBillboard(TComponent* Owner) : TTavrelBehavior(Owner) {
  // The default passed here repeats the initial value of FAxisOfRotation; the two have to be
  // changed together.
  FAxisOfRotationPersistent = MakeBehaviorVectorWrapper(this, &TTavrelBillboard::GetAxisOfRotationForPersistent,
                                                        &TTavrelBillboard::SetAxisOfRotationForPersistent,
                                                        TVector3{0, 1, 0});
}

TTavrelBillboard::~TTavrelBillboard() = default;

TPropertyGroups TTavrelBillboard::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "AxisOfRotationPersistent" || PropertyName == "MatchCameraDirection")
    return TPropertyGroups{pgBasic};
  return TTavrelBehavior::PropertyGroups(PropertyName);
}

bool TTavrelBillboard::CanAttachToParent(TTavrelTransform* NewParent, std::string& ReasonWhyCannot) const {
  return CanAttachOnlyOne(StaticClassInfo(), NewParent, ReasonWhyCannot,
                          TTavrelBehavior::CanAttachToParent(NewParent, ReasonWhyCannot));
}

// Computes a facing direction and an up vector in the space of the parent's parent, then turns the
// parent to match. This replaces the parent's rotation at every call, so a rotation set elsewhere
// does not last.
void TTavrelBillboard::BeforeRender(const TViewVectors& CameraView, const TTransformation& ParentTransformation) {
  TTavrelBehavior::BeforeRender(CameraView, ParentTransformation);
  TTavrelTransform* P = Parent();
  if (!P) return;
  const TMatrix4& Inv = ParentTransformation.InverseTransform;
  // Matching the direction uses the reversed view direction, so all such billboards under one
  // parent face the same way wherever they stand. Otherwise D runs from the parent to the camera:
  // a camera at (0, 0, 10) and a translation of (0, 0, 4) give (0, 0, 6).
  TVector3 D = FMatchCameraDirection ? -Inv.TransformDirection(CameraView.Direction)
                                     : Inv.TransformPoint(CameraView.Position) - P->Translation();
  // A centre away from the origin would make the new rotation also shift the parent, so it is
  // reset at each call.
  P->SetCenter(TVector3{0, 0, 0});
  TVector3 U;
  // The zero test is exact, so even a tiny axis counts as an axis.
  if (FAxisOfRotation.IsPerfectlyZero()) {
    U = Inv.TransformDirection(CameraView.Up);
    // The two branches adjust different vectors. In free rotation D is kept and the up vector
    // gives way, so the parent faces the camera fully.
    MakeVectorOrthogonal(U, D);
  } else {
    U = FAxisOfRotation;
    // Here the axis is kept and D gives way. With the axis (0, 1, 0) the parent turns left and
    // right but does not tilt toward a camera above it.
    MakeVectorOrthogonal(D, U);
  }
  P->SetRotation(P->RotationFromDirectionUp(D, U));
}

// ---------------------------------------------------------------------------------------------
// TTavrelStickToSurface

TTavrelStickToSurface::TTavrelStickToSurface(TComponent* Owner) : TTavrelBehavior(Owner) {
  // The observer reports the death of the target, and TargetFreeNotification then clears FTarget,
  // so Update does not meet a dangling pointer.
  FTargetObserver = std::make_unique<TFreeNotificationObserver>(nullptr);
  FTargetObserver->OnFreeNotification = {this, &TTavrelStickToSurface::TargetFreeNotification};
  FDirectionPersistent = MakeBehaviorVectorWrapper(this, &TTavrelStickToSurface::GetDirectionForPersistent,
                                                   &TTavrelStickToSurface::SetDirectionForPersistent,
                                                   TVector3{0, -1, 0});
}

TTavrelStickToSurface::~TTavrelStickToSurface() = default;

void TTavrelStickToSurface::SetTarget(TTavrelTransform* Value) {
  if (FTarget == Value) return;
  FTarget = Value;
  // The observer must always watch the same object as FTarget. This setter is the place that
  // changes both.
  FTargetObserver->SetObserved(Value);
  FWarningSelfCollisionDone = false;
  FWarningTargetNotHitDone = false;
}

void TTavrelStickToSurface::TargetFreeNotification(TFreeNotificationObserver* Sender) { SetTarget(nullptr); }

TPropertyGroups TTavrelStickToSurface::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "DirectionPersistent" || PropertyName == "Target" || PropertyName == "OnlyAtDesign")
    return TPropertyGroups{pgBasic};
  return TTavrelBehavior::PropertyGroups(PropertyName);
}

bool TTavrelStickToSurface::CanAttachToParent(TTavrelTransform* NewParent, std::string& ReasonWhyCannot) const {
  return CanAttachOnlyOne(StaticClassInfo(), NewParent, ReasonWhyCannot,
                          TTavrelBehavior::CanAttachToParent(NewParent, ReasonWhyCannot));
}

// Casts a ray from the parent's origin along Direction, finds the entry for Target among the hits
// and moves the parent to that point. Points pass from the parent's space to the world, on to the
// space of the target's parent, and back the same way.
void TTavrelStickToSurface::Update(float SecondsPassed, TRemoveRequest& RemoveMe) {
  TTavrelBehavior::Update(SecondsPassed, RemoveMe);
  if (FOnlyAtDesign && !RunningInEditor()) return;
  TTavrelTransform* P = Parent();
  // The conversions below need world transforms on both sides, and the last line needs a parent
  // above P. If any is absent, the parent stays where it is until a later update.
  if (!FTarget || !P || !P->HasWorldTransform() || !P->UncheckedParent() || !FTarget->HasWorldTransform()) return;

  // The ray is asked in the space of the target's parent, where the target's ray query takes
  // rays and gives points (the world itself for a target that is the world's root).
  TTavrelTransform* TargetParent = FTarget->UncheckedParent();
  const TVector3 WorldDirection = P->LocalToWorldDirection(FDirection);
  const TVector3 WorldOrigin = P->LocalToWorld(TVector3{0, 0, 0});
  TVector3 RayDirection = TargetParent ? TargetParent->WorldToLocalDirection(WorldDirection) : WorldDirection;
  TVector3 RayOrigin = TargetParent ? TargetParent->WorldToLocal(WorldOrigin) : WorldOrigin;
  // Start before the surface, so that a parent below it still finds it.
  const TBox3D Box = FTarget->BoundingBox();
  // Moving back by the diagonal, for example 10 units, turns an origin at Y 2 with direction (0,
  // -1, 0) into one at Y 12. An empty box has no usable size, so the origin is then kept.
  if (!Box.IsEmpty()) RayOrigin = RayOrigin - RayDirection * Box.Diagonal();

  const std::unique_ptr<TRayCollision> Hit = FTarget->RayCollision(RayOrigin, RayDirection);
  // A miss is normal, for instance beside the target's edge, and leaves the translation unchanged
  // without a warning.
  if (!Hit) return;
  const TRayCollisionNode* TargetNode = nullptr;
  for (int64_t I = 0; I < Hit->Count(); ++I) {
    const TRayCollisionNode& Node = (*Hit)[I];
    // P is tested before the target because a P inside Target would be hit by its own ray. Moving
    // it onto itself would change its place again at each update, so the update ends here.
    if (Node.Item == P) {
      LogWarningFormatOnce(FWarningSelfCollisionDone,
                           "TTavrelStickToSurface \"%s\" with parent \"%s\": Testing for collision with Target \"%s\" "
                           "resulted in a collision with ourselves, aborting. The object with TTavrelStickToSurface "
                           "should not be a child of Target.",
                           Name(), P->Name(), FTarget->Name());
      return;
    }
    if (Node.Item == FTarget) {
      TargetNode = &Node;
      break;
    }
  }
  if (!TargetNode) {
    // The flag limits this to one message, as Update runs repeatedly; SetTarget resets it for a
    // new target.
    LogWarningFormatOnce(FWarningTargetNotHitDone,
                         "TTavrelStickToSurface \"%s\" with parent \"%s\": Testing for collision with Target \"%s\" "
                         "resolved, but Target not on colliders list",
                         Name(), P->Name(), FTarget->Name());
    return;
  }
  const TVector3 WorldHit = TargetParent ? TargetParent->LocalToWorld(TargetNode->Point) : TargetNode->Point;
  // A translation is expressed in the space of the parent's parent, so the world point is
  // converted there and not into P's own space.
  P->SetTranslation(P->UncheckedParent()->WorldToLocal(WorldHit));
}

// ---------------------------------------------------------------------------------------------
// Registration

void RegisterBehaviors() {
  // The captions are what a designer sees.
  RegisterSerializableComponent(TTavrelSoundSource::StaticClassInfo(), "Sound Source");
  RegisterSerializableComponent(TTavrelBillboard::StaticClassInfo(), "Billboard");
  RegisterSerializableComponent(TTavrelStickToSurface::StaticClassInfo(), "Stick To Surface");
}

}  // namespace tavrel
