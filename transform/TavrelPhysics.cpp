// Rigid bodies, colliders and the fixed-step simulation of the world root.
#include "transform/TavrelPhysics.h"

#include <algorithm>
#include <cmath>

#include "base/TavrelLog.h"
#include "base/TavrelPropertyAccess.h"
#include "base/TavrelUtils.h"
#include "files/TavrelComponentSerialize.h"
#include "math/TavrelQuaternions.h"
#include "math/TavrelTransformMatrices.h"
#include "transform/TavrelPhysicsEngine.h"
#include "transform/TavrelRootTransform.h"

namespace tavrel {

namespace {

// Simulates rigid bodies in fixed time steps and keeps transforms and engine bodies in agreement.
// A body entering a world creates its engine body, then its collider supplies shape, material and
// mass, and only then is it isReady. The root steps the engine, reports contacts and interpolates;
// Update writes the interpolated pose to the transform, guarded by FWritingTransform. The other
// way round, transform changes reach the engine through SetBodyTransform. Size changes of a
// collider go through RebuildShape, which remakes the engine shape, whereas material, mass and
// placement are changed in place.
TVector3 Locked(const TVector3& V, T3DCoords Lock) {
  return {(Lock & 1) ? 0.0f : V.X, (Lock & 2) ? 0.0f : V.Y, (Lock & 4) ? 0.0f : V.Z};
}

bool Finite(const TVector3& V) { return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z); }

TTavrelRigidBody* RigidBodyOf(TTavrelTransform* T) { return T ? T->FindBehavior<TTavrelRigidBody>() : nullptr; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The world root's part

void TTavrelAbstractRootTransform::CreatePhysicsWorld() {
  // Initialize of each body calls this, so the first body makes the engine and later ones share
  // it. Resetting the stepping flag turns the next UpdatePhysics into a priming call.
  if (FPhysicsEngine) return;
  FPhysicsEngine = CreatePhysicsEngine();
  FPhysicsEngine->SetFrequency(FPhysicsProperties->Frequency());
  FPhysicsEngine->SetContinuous(FPhysicsProperties->ContinuousCollisionDetection());
  FPhysicsSteppingStarted = false;
  FPhysicsAccumulator = 0;
}

// Passes changed settings to a running engine. Without one nothing is lost, because
// CreatePhysicsWorld reads the same properties.
void TTavrelAbstractRootTransform::InternalPhysicsPropertiesChanged() {
  if (!FPhysicsEngine) return;
  FPhysicsEngine->SetFrequency(FPhysicsProperties->Frequency());
  FPhysicsEngine->SetContinuous(FPhysicsProperties->ContinuousCollisionDetection());
}

void TTavrelAbstractRootTransform::FreePhysicsWorld() {
  if (!FPhysicsEngine) return;
  // Bodies leave in reverse order of making; each de-initialization frees its engine body.
  for (;;) {
    // The list is fetched and searched anew in each round, since de-initializing an owner changes
    // it and would invalidate the iterators. Bodies without an owner are passed over and go with
    // the engine.
    TTavrelRigidBody* Owner = nullptr;
    const std::vector<TPhysicsEngineBody*>& Bodies = FPhysicsEngine->Bodies();
    for (auto It = Bodies.rbegin(); It != Bodies.rend(); ++It)
      if ((*It)->Owner) {
        Owner = (*It)->Owner;
        break;
      }
    if (!Owner) break;
    Owner->InternalDeinitialize();
  }
  FPhysicsEngine.reset();
}

// Advances the simulation by whole steps and carries the remainder over in FPhysicsAccumulator.
// With a step of 0.02 and 0.05 accumulated it steps twice, keeps 0.01 and interpolates at 0.01 /
// 0.02 = 0.5. The engine is used unchecked, so CreatePhysicsWorld must have run before.
void TTavrelAbstractRootTransform::UpdatePhysics(float SecondsPassed) {
  TPhysicsEngine* E = FPhysicsEngine.get();
  E->SetGravity(GravityUp() * -FPhysicsProperties->GravityStrength());
  FPhysicsTicks = 0;
  // The first call records the starting poses and drops its SecondsPassed, so time from before the
  // simulation began does not turn into steps.
  if (!FPhysicsSteppingStarted) {
    E->StoreAllPrevious();
    E->InterpolateAll(0);
    FPhysicsSteppingStarted = true;
    return;
  }
  FPhysicsAccumulator += SecondsPassed;
  const double Step = FPhysicsProperties->PhysicsTimeStep();
  const uint32_t MaxTicks = FPhysicsProperties->MaxPhysicsTicksPerUpdate();
  std::vector<TPhysicsEngineBody*> Tracked;
  while (Step <= FPhysicsAccumulator) {
    FPhysicsAccumulator -= Step;
    Tracked.clear();
    // Collected before the step, because GatherContacts has to be set by the time the step runs.
    for (TPhysicsEngineBody* B : E->Bodies())
      if (B->Owner && B->Owner->InternalTracksContacts()) Tracked.push_back(B);
    E->GatherContacts = !Tracked.empty();
    E->StoreAllPrevious();
    E->Step(static_cast<float>(Step));
    ++FPhysicsTicks;
    // Contacts are reported after the step: handlers may free transforms or change existence.
    for (TPhysicsEngineBody* B : Tracked)
      if (E->Contains(B) && B->Owner) B->Owner->InternalTrackContacts();
    // Caps the work of one update: the whole steps still owed are dropped and the fraction stays.
    // With a step of 0.02, a limit of 2 and 0.11 accumulated, 0.07 is left after two steps,
    // floor(3.5) = 3 steps are discarded and 0.01 remains. A limit of 0 means no cap.
    if (FPhysicsAccumulator >= Step && MaxTicks != 0 && static_cast<uint32_t>(FPhysicsTicks) >= MaxTicks) {
      FPhysicsAccumulator -= std::floor(FPhysicsAccumulator / Step) * Step;
      break;
    }
  }
  E->InterpolateAll(static_cast<float>(FPhysicsAccumulator / Step));
}

// ---------------------------------------------------------------------------------------------
// TTavrelRigidBody

TTavrelRigidBody::TTavrelRigidBody(TComponent* Owner) : TTavrelBehavior(Owner) { SetListenWorldChange(true); }

// A body destroyed while simulated has to leave the engine first, since its engine body points
// back to it through Owner.
TTavrelRigidBody::~TTavrelRigidBody() {
  if (FState != isNone) Deinitialize();
}

void TTavrelRigidBody::Publish(TPropertyTable& T) {
  using C = TTavrelRigidBody;
  T.Bool("Dynamic", &C::Dynamic, &C::SetDynamic, true);
  T.Bool("Animated", &C::Animated, &C::SetAnimated, false);
  T.Bool("Trigger", &C::Trigger, &C::SetTrigger, false);
  T.Bool("Gravity", &C::Gravity, &C::SetGravity, true);
  T.Bool("Exists", &C::Exists, &C::SetExists, true);
  T.Float("AngularVelocityDamp", &C::AngularVelocityDamp, &C::SetAngularVelocityDamp, 0.1f);
  T.Float("MaxAngularVelocity", &C::MaxAngularVelocity, &C::SetMaxAngularVelocity, 0.0f);
  T.Float("LinearVelocityDamp", &C::LinearVelocityDamp, &C::SetLinearVelocityDamp, 0.1f);
  T.Float("MaxLinearVelocity", &C::MaxLinearVelocity, &C::SetMaxLinearVelocity, 0.0f);
  T.Enum("CollisionDetection", &C::CollisionDetection, &C::SetCollisionDetection, cdDiscrete);
  T.Integer("Layer", &C::Layer, &C::SetLayer, 0);
  T.Set("LockTranslation", &C::LockTranslationSet, &C::SetLockTranslationSet, T3DCoordSet());
  T.Set("LockRotation", &C::LockRotationSet, &C::SetLockRotationSet, T3DCoordSet());
  T.Object("AngularVelocityPersistent", &C::AngularVelocityPersistent);
  T.Object("LinearVelocityPersistent", &C::LinearVelocityPersistent);
}

// The wrapper writes through SetAngularVelocity, so a change made on the persistent object reaches
// the engine body too.
TTavrelVector3Persistent* TTavrelRigidBody::AngularVelocityPersistent() const {
  return internal::LazyPhysicsWrapper(FAngularVelocityPersistent, this, &TTavrelRigidBody::AngularVelocity, &TTavrelRigidBody::SetAngularVelocity, TVector3{});
}

TTavrelVector3Persistent* TTavrelRigidBody::LinearVelocityPersistent() const {
  return internal::LazyPhysicsWrapper(FLinearVelocityPersistent, this, &TTavrelRigidBody::LinearVelocity, &TTavrelRigidBody::SetLinearVelocity, TVector3{});
}

TPropertyGroups TTavrelRigidBody::PropertyGroups(const std::string& PropertyName) const {
  static const char* const Basic[] = {"Dynamic", "Animated", "Trigger", "Gravity", "LockTranslation", "Exists",
                                      "AngularVelocityPersistent", "AngularVelocityDamp", "MaxAngularVelocity",
                                      "LinearVelocityPersistent", "LinearVelocityDamp", "MaxLinearVelocity",
                                      "CollisionDetection", "LockRotation", "Layer"};
  for (const char* N : Basic)
    if (PropertyName == N) return TPropertyGroups{pgBasic};
  return TTavrelBehavior::PropertyGroups(PropertyName);
}

// Null outside a world. Code that has checked FBody may use the result directly, because
// Initialize sets FRoot before FBody and Deinitialize clears FBody before FRoot.
TPhysicsEngine* TTavrelRigidBody::InternalEngine() const { return FRoot ? FRoot->PhysicsEngine() : nullptr; }

bool TTavrelRigidBody::CanAttachToParent(TTavrelTransform* NewParent, std::string& ReasonWhyCannot) const {
  if (!TTavrelBehavior::CanAttachToParent(NewParent, ReasonWhyCannot)) return false;
  // Keeps one body per transform, which the colliders rely on when they look up their partner with
  // RigidBodyOf. Finding itself there is no conflict.
  TTavrelRigidBody* Existing = RigidBodyOf(NewParent);
  if (Existing && Existing != this) {
    ReasonWhyCannot = "Only one TTavrelRigidBody behavior can be added to a given TTavrelTransform";
    return false;
  }
  return true;
}

void TTavrelRigidBody::AttachedToWorld() {
  if (Parent() && Parent()->World()) Initialize();
}

void TTavrelRigidBody::DetachingFromWorld() {
  if (FState != isNone) Deinitialize();
}

// Makes the engine body and, when a collider is already on the transform, its shape. A parent
// outside any world is no error: the call returns, and AttachedToWorld calls it again later.
// Properties set until now were only stored, so they are sent here and in InitializeCollider.
void TTavrelRigidBody::Initialize() {
  TTavrelTransform* P = Parent();
  if (!P) throw Exception("Cannot initialize physics in behavior not added to transform.");
  FWarned = false;
  TTavrelAbstractRootTransform* R = P->World();
  if (!R) return;
  // Checked before FTransform, FRoot and FBody are set, so after the throw the body is not left
  // half initialized.
  if (static_cast<TTavrelTransform*>(R) == P || !P->HasWorldTransform())
    throw EMultipleReferencesInWorld(Format(
        "Cannot use physics on %s. Reason is either:\r\n"
        "  1. It is the root transformation (Viewport.Items). You should instead: move the rigid body and "
        "collider behaviors to some child TTavrelTransform.\r\n"
        "  2  It is inserted multiple times into the Viewport.Items. You should instead: Duplicate (clone) the "
        "instance. Or use TTavrelTransformReference to refer to the TTavrelTransform multiple times (and attach "
        "collider/rigid body to TTavrelTransformReference).",
        P->Name()));
  FTransform = P;
  FRoot = R;
  R->CreatePhysicsWorld();
  TPhysicsEngine* E = R->PhysicsEngine();
  // Dynamic wins over Animated: with both set the body is Dynamic, with Animated alone Kinematic,
  // with neither Static.
  FBody = E->CreateBody(FDynamic    ? TPhysicsBodyType::Dynamic
                        : FAnimated ? TPhysicsBodyType::Kinematic
                                    : TPhysicsBodyType::Static);
  FBody->Owner = this;
  FState = isBodyOnly;
  E->SetGravityScale(FBody, FGravity ? 1.0f : 0.0f);
  E->SetLocks(FBody, FLockTranslation, FLockRotation);
  E->SetContinuousBody(FBody, FCollisionDetection == cdContinuous);
  E->SetSensor(FBody, FTrigger);
  ApplyCollisionFilter();
  ApplyExistence();
  if (TTavrelCollider* C = P->FindBehavior<TTavrelCollider>()) {
    // Set first, because InitializeCollider works on this field. If the shape cannot be made, for
    // example for a box of zero size, the whole body is taken down before the exception goes on.
    FColliderInUse = C;
    try {
      InitializeCollider();
    } catch (...) {
      Deinitialize();
      throw;
    }
  }
}

// Builds or rebuilds the shape; needs FBody and FColliderInUse. During a build the state is
// isBodyOnly, so SetBodyTransform and InternalReinitializeCollider do nothing if they are called
// from within, and the pose is set once at the end.
void TTavrelRigidBody::InitializeCollider() {
  TPhysicsEngine* E = InternalEngine();
  if (E->HasShape(FBody)) {
    // Listeners are told while the old shape still exists. The loop runs over a copy of the list,
    // so a listener may remove itself while it is called.
    if (FState == isReady)
      for (const TNotifyEvent& L : std::vector<TNotifyEvent>(FDeinitializingListeners)) L(this);
    FState = isBodyOnly;
    E->FreeShape(FBody);
  }
  FColliderInUse->InternalCreateShape(this);
  E->SetForcedMass(FBody, FColliderInUse->Mass());
  E->FinishMass(FBody);
  E->SetContinuousBody(FBody, FCollisionDetection == cdContinuous);
  // Velocities kept in the fields are sent again, so a moving body goes on moving after its shape
  // was rebuilt.
  if (!FAngularVelocity.IsPerfectlyZero() || !FLinearVelocity.IsPerfectlyZero()) {
    E->SetVelocities(FBody, Locked(FLinearVelocity, FLockTranslation), Locked(FAngularVelocity, FLockRotation));
    E->WakeUp(FBody);
  }
  E->SetDamping(FBody, FLinearVelocityDamp, FAngularVelocityDamp);
  const float Frequency = FRoot->PhysicsProperties()->Frequency();
  // The division turns a limit per second into one per tick: 10 at a frequency of 50 is passed as
  // 0.2.
  E->SetMaxVelocities(FBody, FMaxLinearVelocity / Frequency, FMaxAngularVelocity / Frequency);
  // Set before SetBodyTransform, which ignores a body that is not isReady, and before the
  // listeners, so that they meet a finished body.
  FState = isReady;
  SetBodyTransform(FTransform->WorldTransform());
  for (const TNotifyEvent& L : std::vector<TNotifyEvent>(FInitializedListeners)) L(this);
}

// Takes over a collider that arrives at an initialized body. A body still at isNone ignores it,
// because its own Initialize looks the collider up, and the collider already in use is ignored
// too. When the shape fails, the engine body stays without a collider, unlike in Initialize, which
// takes everything down.
void TTavrelRigidBody::InternalColliderArrived(TTavrelCollider* Collider) {
  if (FState == isNone) return;
  if (FColliderInUse && FColliderInUse != Collider)
    throw EPhysicsError("Reinitialize with new collider but old one not deinitialized.");
  if (FColliderInUse) return;
  FColliderInUse = Collider;
  try {
    InitializeCollider();
  } catch (...) {
    InternalDeinitializeCollider();
    throw;
  }
}

// The isReady test also keeps a setter called during InitializeCollider from starting a second
// rebuild inside the first.
void TTavrelRigidBody::InternalReinitializeCollider() {
  if (FState == isReady && FColliderInUse) InitializeCollider();
}

// Takes the shape away and keeps the engine body. Other bodies that were touching this one get
// their OnCollisionExit here, while this body's own contact lists are emptied without an event of
// its own.
void TTavrelRigidBody::InternalDeinitializeCollider() {
  if (FState == isReady)
    for (const TNotifyEvent& L : std::vector<TNotifyEvent>(FDeinitializingListeners)) L(this);
  if (FColliderInUse) {
    // Bodies touching this one see it leave.
    if (TPhysicsEngine* E = InternalEngine()) {
      std::vector<TTavrelRigidBody*> Others;
      for (TPhysicsEngineBody* B : E->Bodies())
        if (B->Owner && B->Owner != this) Others.push_back(B->Owner);
      for (TTavrelRigidBody* O : Others) {
        if (!E->Contains(O->FBody)) continue;
        const bool Touching = std::find(O->FPreviousContacts.begin(), O->FPreviousContacts.end(), this) !=
                              O->FPreviousContacts.end();
        // Removed from both lists before the event, so the other body's next InternalTrackContacts
        // does not find the contact missing and report the same exit again.
        std::erase(O->FPreviousContacts, this);
        std::erase(O->FCurrentContacts, this);
        if (Touching && O->OnCollisionExit)
          O->OnCollisionExit(TPhysicsCollisionDetails{O->FTransform, FTransform});
      }
      if (FBody) FColliderInUse->InternalFreeShape(this);
    }
    FColliderInUse = nullptr;
  }
  FPreviousContacts.clear();
  FCurrentContacts.clear();
  if (FState == isReady) FState = isBodyOnly;
}

// The order matters: the collider part needs the engine and FTransform for its exit events, then
// the engine body is freed, and only then may FRoot go, because InternalEngine works through it.
void TTavrelRigidBody::Deinitialize() {
  InternalDeinitializeCollider();
  if (FBody) {
    if (TPhysicsEngine* E = InternalEngine()) E->FreeBody(FBody);
    FBody = nullptr;
  }
  FTransform = nullptr;
  FRoot = nullptr;
  FState = isNone;
}

// The body type is chosen when the engine body is created, so SetDynamic and SetAnimated come here
// to remake it. Touching bodies see an exit on the way. Outside a world nothing happens, and the
// next Initialize picks the new value up.
void TTavrelRigidBody::Reinitialize() {
  if (FState == isNone) return;
  Deinitialize();
  Initialize();
}

bool TTavrelRigidBody::InternalEffectivelyExists() const {
  return FExists && FTransform && FTransform->ExistsInRoot();
}

// Sets two switches: the body's activity and, if there is a shape, whether it collides. A shape
// made later gets the second one from InternalCreateShape.
void TTavrelRigidBody::ApplyExistence() {
  TPhysicsEngine* E = InternalEngine();
  if (!FBody || !E) return;
  const bool Value = InternalEffectivelyExists();
  E->SetActive(FBody, Value);
  if (E->HasShape(FBody)) E->SetShapeCollides(FBody, Value);
}

void TTavrelRigidBody::InternalRefreshEnabled() {
  const bool Before = FBody && InternalEffectivelyExists();
  ApplyExistence();
  if (!Before && InternalEffectivelyExists() && FColliderInUse) FColliderInUse->CalculateSize();
}

void TTavrelRigidBody::InternalRefreshCollisionFilter() { ApplyCollisionFilter(); }

void TTavrelRigidBody::ApplyCollisionFilter() {
  TPhysicsEngine* E = InternalEngine();
  if (!FBody || !E) return;
  // A pair collides when either layer's rule says so (the design matrix is symmetric anyway).
  const TTavrelLayerCollisions* L = FRoot->PhysicsProperties()->LayerCollisions();
  // Layer 3 has the bit 1 << 3 = 8. If layer 1 lists layer 3 but not the other way round, the loop
  // adds 1 << 1 = 2 to the mask of a body in layer 3, so the pair still collides.
  uint32_t Mask = L->Collides(FLayer);
  for (TPhysicsLayer I = 0; I < PhysicsLayersCount; ++I)
    if (L->Collides(I) & (uint32_t(1) << FLayer)) Mask |= uint32_t(1) << I;
  E->SetFilter(FBody, uint32_t(1) << FLayer, Mask);
}

void TTavrelRigidBody::InternalTransformChanged(const TMatrix4& WorldTransform) { SetBodyTransform(WorldTransform); }

// Warns once per initialization, since Initialize clears FWarned; without the flag a dynamic body
// would repeat the message with each Update.
void TTavrelRigidBody::CheckMultipleReferences() {
  if (FWarned || !FTransform || FTransform->WorldReferences() < 2) return;
  FWarned = true;
  LogWarningNoCategory(Format(
      "Physics on %s cannot work reliably. Reason: it is present multiple times inside the Viewport, because it is "
      "inside \"TTavrelTransformReference.Reference\".\r\n"
      "  Possible solutions:\r\n"
      "  A. Duplicate (clone) the instance, thus not use TTavrelTransformReference.\r\n"
      "  B. Alternatively, keep using TTavrelTransformReference, but attach the TTavrelXxxCollider and "
      "TTavrelRigidBody components to a transformation higher in the tree, that is: not within the "
      "\"TTavrelTransformReference.Reference\".",
      FTransform->Name()));
}

// Places the engine body where the transform is. The decomposed scale is dropped, as it is already
// in the shape through the collider's ScaleFactor. Changes made by Update are ignored, because
// they come from the engine in the first place.
void TTavrelRigidBody::SetBodyTransform(const TMatrix4& M) {
  if (FState != isReady || FWritingTransform) return;
  CheckMultipleReferences();
  TVector3 T, S;
  TVector4 R;
  MatrixDecompose(M, T, R, S);
  const TQuaternion Q = QuaternionFromAxisAngleVector4(R, true);
  TPhysicsEngine* E = InternalEngine();
  E->SetTransform(FBody, T, Q);
  // The new pose also becomes the previous one, so that interpolation does not glide from the old
  // place to the new one.
  E->StorePrevious(FBody);
}

// Moves the transform of a dynamic body to its interpolated engine pose. Static and animated
// bodies are left alone here, as they follow their transform instead, and so is a body without a
// shape.
void TTavrelRigidBody::Update(float SecondsPassed, TRemoveRequest& RemoveMe) {
  if (!FTransform || !FDynamic || FState == isNone) return;
  if (EditorSimulationState == 1 || EditorSimulationState == 3) return;
  CheckMultipleReferences();
  TPhysicsEngine* E = InternalEngine();
  if (!E->HasShape(FBody)) return;
  // The two setters below can come back as SetBodyTransform, which would overwrite the engine's
  // pose with the interpolated one. The flag is cleared on an exception as well, or later moves of
  // the transform would stay ignored.
  FWritingTransform = true;
  try {
    // The engine pose is in world space. Multiplying by the parent's inverse from the left makes
    // it local: with an unrotated, unscaled parent at (10, 0, 0), a body at (12, 0, 0) gives the
    // translation (2, 0, 0). A collider placed off its transform has that placement undone from
    // the right.
    TMatrix4 M = TranslationMatrix(FBody->InterpolatedTranslation) * FBody->InterpolatedRotation.ToRotationMatrix();
    if (TTavrelTransform* Up = FTransform->UncheckedParent()) M = Up->WorldInverseTransform() * M;
    if (FColliderInUse && FColliderInUse->NonIdentityPlacement()) M = M * FColliderInUse->LocalInverseMatrix();
    TVector3 T, S;
    TVector4 R;
    MatrixDecompose(M, T, R, S);
    FTransform->SetRotation(R);
    FTransform->SetTranslation(T);
  } catch (...) {
    FWritingTransform = false;
    throw;
  }
  FWritingTransform = false;
  // Read back so that the properties show the simulated velocities and InitializeCollider can
  // restore them after a rebuild.
  E->GetVelocities(FBody, FLinearVelocity, FAngularVelocity);
}

// Turns the contacts of one step into enter, stay and exit events. If floor and wall were touched
// before, and wall and ramp are now, the wall gets a stay, the ramp an enter, and the floor, left
// over in FPreviousContacts, an exit.
void TTavrelRigidBody::InternalTrackContacts() {
  if (!FBody) return;
  TPhysicsEngine* E = InternalEngine();
  // Copied, because handlers may change the engine's bodies while the loop runs.
  std::vector<TPhysicsEngineBody*> Touching = FBody->Contacts;
  TTavrelTransform* Self = FTransform;
  FCurrentContacts.clear();
  for (TPhysicsEngineBody* OB : Touching) {
    if (!E->Contains(OB) || !OB->Owner) continue;
    TTavrelRigidBody* Other = OB->Owner;
    // A body listed more than once is handled once, otherwise its second entry would be taken for
    // a new contact.
    if (std::find(FCurrentContacts.begin(), FCurrentContacts.end(), Other) != FCurrentContacts.end()) continue;
    FCurrentContacts.push_back(Other);
    const auto Was = std::find(FPreviousContacts.begin(), FPreviousContacts.end(), Other);
    if (Was != FPreviousContacts.end()) {
      FPreviousContacts.erase(Was);
      if (OnCollisionStay) OnCollisionStay(TPhysicsCollisionDetails{Self, Other->FTransform});
    } else if (OnCollisionEnter) {
      if (!FExists)
        LogWarningNoCategory(
            "TTavrelRigidBody: Calling OnCollisionEnter when 1st TTavrelRigidBody has Exists=false, submit a bug "
            "with testcase");
      if (!Other->FExists)
        LogWarningNoCategory(
            "TTavrelRigidBody: Calling OnCollisionEnter when 2nd TTavrelRigidBody has Exists=false, submit a bug "
            "with testcase");
      OnCollisionEnter(TPhysicsCollisionDetails{Self, Other->FTransform});
    }
    // A handler may have ended this body's simulation.
    if (FBody == nullptr || !E->Contains(FBody)) return;
  }
  // The lists are switched before the exit handlers run. A handler that ends this body's
  // simulation then empties the new lists, and nothing fills them again afterwards.
  std::vector<TTavrelRigidBody*> Ended;
  Ended.swap(FPreviousContacts);
  FPreviousContacts = FCurrentContacts;
  if (OnCollisionExit)
    for (TTavrelRigidBody* Other : Ended) {
      if (!Other->FBody || !E->Contains(Other->FBody)) continue;
      OnCollisionExit(TPhysicsCollisionDetails{Self, Other->FTransform});
      if (FBody == nullptr || !E->Contains(FBody)) return;
    }
}

void TTavrelRigidBody::WakeUp() {
  if (!FBody) {
    LogWarningNoCategory("Cannot awake a body before physics engine initialization");
    return;
  }
  InternalEngine()->WakeUp(FBody);
}

// An event that was not added is ignored; of one added twice, a single entry goes per call.
void TTavrelRigidBody::RemoveInitializedListener(const TNotifyEvent& E) {
  const auto It = std::find(FInitializedListeners.begin(), FInitializedListeners.end(), E);
  if (It != FInitializedListeners.end()) FInitializedListeners.erase(It);
}

void TTavrelRigidBody::RemoveDeinitializingListener(const TNotifyEvent& E) {
  const auto It = std::find(FDeinitializingListeners.begin(), FDeinitializingListeners.end(), E);
  if (It != FDeinitializingListeners.end()) FDeinitializingListeners.erase(It);
}

// The fields keep the full velocity and the engine gets the locked one: with FLockTranslation 5
// (bits 1 and 4, so X and Z), (3, 4, 5) is sent as (0, 4, 0).
void TTavrelRigidBody::ApplyVelocities() {
  if (!FBody) return;
  TPhysicsEngine* E = InternalEngine();
  E->SetVelocities(FBody, Locked(FLinearVelocity, FLockTranslation), Locked(FAngularVelocity, FLockRotation));
}

void TTavrelRigidBody::SetLinearVelocity(const TVector3& Value) {
  FLinearVelocity = Value;
  if (!FBody) return;
  ApplyVelocities();
  // A sleeping body has to be woken to start moving; a velocity of zero gives no reason to.
  if (!Value.IsPerfectlyZero()) InternalEngine()->WakeUp(FBody);
}

void TTavrelRigidBody::SetAngularVelocity(const TVector3& Value) {
  FAngularVelocity = Value;
  if (!FBody) return;
  ApplyVelocities();
  if (!Value.IsPerfectlyZero()) InternalEngine()->WakeUp(FBody);
}

void TTavrelRigidBody::SetDynamic(bool Value) {
  if (FDynamic == Value) return;
  FDynamic = Value;
  Reinitialize();
}

void TTavrelRigidBody::SetAnimated(bool Value) {
  if (FAnimated == Value) return;
  FAnimated = Value;
  Reinitialize();
}

void TTavrelRigidBody::SetTrigger(bool Value) {
  if (FTrigger == Value) return;
  FTrigger = Value;
  if (FBody) InternalEngine()->SetSensor(FBody, Value);
}

void TTavrelRigidBody::SetCollisionDetection(TCollisionDetection Value) {
  if (FCollisionDetection == Value) return;
  FCollisionDetection = Value;
  if (FBody) InternalEngine()->SetContinuousBody(FBody, Value == cdContinuous);
}

void TTavrelRigidBody::SetLayer(TPhysicsLayer Value) {
  // The layer serves as a shift count in ApplyCollisionFilter, so it is brought into range first:
  // -1 becomes 0. The comparison below sees the clamped value, so -1 on a body in layer 0 is
  // logged and changes nothing.
  if (Value < 0 || Value >= PhysicsLayersCount) {
    const TPhysicsLayer Clamped = std::clamp<TPhysicsLayer>(Value, 0, PhysicsLayersCount - 1);
    LogWarning("Physics", Format("TTavrelRigidBody.Layer must be within 0..%d, clamping %d to %d",
                                 PhysicsLayersCount - 1, Value, Clamped));
    Value = Clamped;
  }
  if (FLayer == Value) return;
  FLayer = Value;
  ApplyCollisionFilter();
}

void TTavrelRigidBody::SetGravity(bool Value) {
  if (FGravity == Value) return;
  FGravity = Value;
  if (FBody) InternalEngine()->SetGravityScale(FBody, Value ? 1.0f : 0.0f);
}

void TTavrelRigidBody::SetLockTranslation(T3DCoords Value) {
  if (FLockTranslation == Value) return;
  FLockTranslation = Value;
  if (!FBody) return;
  InternalEngine()->SetLocks(FBody, FLockTranslation, FLockRotation);
  // The mass is finished again under the new locks. A body without a finished shape gets this from
  // InitializeCollider later.
  if (FState == isReady) InternalEngine()->FinishMass(FBody);
}

void TTavrelRigidBody::SetLockRotation(T3DCoords Value) {
  if (FLockRotation == Value) return;
  FLockRotation = Value;
  if (!FBody) return;
  InternalEngine()->SetLocks(FBody, FLockTranslation, FLockRotation);
  if (FState == isReady) InternalEngine()->FinishMass(FBody);
}

void TTavrelRigidBody::SetExists(bool Value) {
  if (FExists == Value) return;
  FExists = Value;
  if (FBody) InternalRefreshEnabled();
}

void TTavrelRigidBody::SetAngularVelocityDamp(float Value) {
  FAngularVelocityDamp = Value;
  if (FBody) InternalEngine()->SetDamping(FBody, FLinearVelocityDamp, FAngularVelocityDamp);
}

void TTavrelRigidBody::SetLinearVelocityDamp(float Value) {
  FLinearVelocityDamp = Value;
  if (FBody) InternalEngine()->SetDamping(FBody, FLinearVelocityDamp, FAngularVelocityDamp);
}

void TTavrelRigidBody::SetMaxAngularVelocity(float Value) {
  FMaxAngularVelocity = Value;
  if (!FBody) return;
  // FRoot is set whenever FBody is. The engine takes both limits in one call, so the unchanged one
  // is sent again with the same division.
  const float F = FRoot->PhysicsProperties()->Frequency();
  InternalEngine()->SetMaxVelocities(FBody, FMaxLinearVelocity / F, FMaxAngularVelocity / F);
}

void TTavrelRigidBody::SetMaxLinearVelocity(float Value) {
  FMaxLinearVelocity = Value;
  if (!FBody) return;
  const float F = FRoot->PhysicsProperties()->Frequency();
  InternalEngine()->SetMaxVelocities(FBody, FMaxLinearVelocity / F, FMaxAngularVelocity / F);
}

// ---------------------------------------------------------------------------------------------
// TTavrelCollider

TTavrelCollider::TTavrelCollider(TComponent* Owner) : TTavrelBehavior(Owner) { SetListenWorldChange(true); }

TTavrelCollider::~TTavrelCollider() { FreeVisualization(); }

// The holder is owned by the collider but added to the parent transform, so it moves with it. A
// second call keeps the existing holder, and without a parent nothing is made.
void TTavrelCollider::CreateVisualization() {
  if (FVisualization || !Parent()) return;
  FVisualization = new TTavrelTransform(this);
  MakeDesignVisualization(FVisualization);
  Parent()->Add(FVisualization);
  UpdateVisualization();
}

void TTavrelCollider::FreeVisualization() {
  // The fields are cleared before the delete, so code called during it finds no visualization. The
  // primitives are owned by the holder and go with it, hence only their list is emptied.
  TTavrelTransform* V = FVisualization;
  FVisualization = nullptr;
  FVisualizationPrimitives.clear();
  delete V;
}

void TTavrelCollider::DetachingFromParent() {
  FreeVisualization();
  TTavrelBehavior::DetachingFromParent();
}

// Places the holder and cancels the parent's scale, because the primitives are sized with
// ScaleFactor, which already contains it. With a parent scale of 2, SizeScale 1 and a radius of 3,
// the sphere gets scale 6, the holder 0.5 and the parent 2, which shows 6, the radius of the
// engine shape. A parent scale of 0 has no inverse and leaves the holder at 1.
void TTavrelCollider::UpdateVisualization() {
  if (!FVisualization) return;
  const float K = ParentScaleFactor();
  const float Inverse = K > 0 && std::isfinite(1 / K) ? 1 / K : 1;
  FVisualization->SetTranslation(FTranslation);
  FVisualization->SetRotation(FRotation);
  FVisualization->SetScale({Inverse, Inverse, Inverse});
}

TTavrelTransform* TTavrelCollider::VisualizationPrimitive(size_t Index, TDesignPrimitive Kind) {
  if (!FVisualization) return nullptr;
  // Missing slots up to Index are all made with this Kind and keep it, so indices must first be
  // asked for in ascending order, as the capsule does with 0 for its cylinder, then 1 and 2 for
  // its spheres. A null primitive is stored as well, so callers have to check the result.
  while (FVisualizationPrimitives.size() <= Index) {
    TTavrelTransform* P = CreateDesignPrimitive(FVisualization, Kind);
    if (P) {
      StyleColliderVisualization(P);
      FVisualization->Add(P);
    }
    FVisualizationPrimitives.push_back(P);
  }
  return FVisualizationPrimitives[Index];
}

void TTavrelCollider::Publish(TPropertyTable& T) {
  using C = TTavrelCollider;
  T.Bool("AutoSize", &C::AutoSize, &C::SetAutoSize, true);
  T.Float("Density", &C::Density, &C::SetDensity, 1.0f);
  T.Float("Mass", &C::Mass, &C::SetMass, 0.0f);
  T.Float("Restitution", &C::Restitution, &C::SetRestitution, 0.0f);
  T.Float("Friction", &C::Friction, &C::SetFriction, 0.5f);
  T.Float("SizeScale", &C::SizeScale, &C::SetSizeScale, 1.0f);
  T.Bool("Mode2D", &C::Mode2D, &C::SetMode2D, false);
  T.Object("TranslationPersistent", &C::TranslationPersistent).StoredWhen(&C::IsSizeStored);
  T.Object("RotationPersistent", &C::RotationPersistent).StoredWhen(&C::IsSizeStored);
}

TTavrelVector3Persistent* TTavrelCollider::TranslationPersistent() const {
  return internal::LazyPhysicsWrapper(FTranslationPersistent, this, &TTavrelCollider::Translation, &TTavrelCollider::SetTranslation, TVector3{});
}

TTavrelVector4RotationPersistent* TTavrelCollider::RotationPersistent() const {
  return internal::LazyPhysicsWrapper(FRotationPersistent, this, &TTavrelCollider::Rotation, &TTavrelCollider::SetRotation, TVector4{});
}

void TTavrelCollider::SerializeExtra(TSerializationProcess& SerializationProcess) {
  TTavrelBehavior::SerializeExtra(SerializationProcess);
  for (const char* OldName : {"ScalePersistent", "SizeScalePersistent"}) {
    TTavrelVector3PersistentSimple Old(nullptr);
    // Starts at the neutral (1, 1, 1), so a design without the old entry leaves it unchanged and
    // the name is skipped. Any other value is reduced to a single factor, in 2D from X and Y
    // alone.
    Old.Value = TVector3{1, 1, 1};
    SerializationProcess.ReadWriteSubComponent(OldName, &Old, false);
    if (TVector3::PerfectlyEquals(Old.Value, TVector3{1, 1, 1})) continue;
    bool OldMode2D = FMode2D;
    SerializationProcess.ReadWriteBoolean("Mode2D", OldMode2D, false);
    LogWarning("Physics", Format("Design refers to TTavrelCollider.%s which is renamed now to SizeScale (and of "
                                 "Single type). Save the design to upgrade it.",
                                 OldName));
    SetSizeScale(OldMode2D ? ApproximateScale2D(TVector2{Old.Value.X, Old.Value.Y}) : ApproximateScale3D(Old.Value));
  }
}

TPropertyGroups TTavrelCollider::PropertyGroups(const std::string& PropertyName) const {
  static const char* const Basic[] = {"Density",    "Friction",           "Mass",
                                      "Restitution", "SizeScale",         "LayerCollisions",
                                      "LayerNames", "RotationPersistent", "TranslationPersistent"};
  for (const char* N : Basic)
    if (PropertyName == N) return TPropertyGroups{pgBasic};
  return TTavrelBehavior::PropertyGroups(PropertyName);
}

bool TTavrelCollider::CanAttachToParent(TTavrelTransform* NewParent, std::string& ReasonWhyCannot) const {
  if (!TTavrelBehavior::CanAttachToParent(NewParent, ReasonWhyCannot)) return false;
  TTavrelCollider* Existing = NewParent ? NewParent->FindBehavior<TTavrelCollider>() : nullptr;
  if (Existing && Existing != this) {
    ReasonWhyCannot = "Only one TTavrelCollider behavior can be added to a given TTavrelTransform";
    return false;
  }
  return true;
}

// Body and collider may enter the world in either order: a body already initialized takes the
// collider here, one that comes later finds it in Initialize. The scale is refreshed last and
// rebuilds the shape only if it differs from the one used so far.
void TTavrelCollider::AttachedToWorld() {
  if (TTavrelRigidBody* B = RigidBodyOf(Parent())) B->InternalColliderArrived(this);
  if (FAutoSize) CalculateSize();
  InternalRefreshScale();
}

void TTavrelCollider::DetachingFromWorld() {
  if (TTavrelRigidBody* B = RigidBodyOf(Parent())) B->InternalDeinitializeCollider();
}

void TTavrelCollider::GeometryChanged(TTavrelTransform* Transform) {
  if (Transform == Parent() && FAutoSize) CalculateSize();
}

// Reduces the scale last seen by InternalRefreshScale to the one factor a shape is sized by. In
// 2D, Z counts neither for the warning nor for the result. The warning comes once per collider,
// whichever mode raises it.
float TTavrelCollider::ParentScaleFactor() {
  if (FMode2D) {
    if (!FWarnedScale && !FloatsEqual(FScale.X, FScale.Y)) {
      FWarnedScale = true;
      LogWarningNoCategory(Format("Using non-uniform 2D scale %s for physics body (collider %s) is not fully supported",
                                  FScale.ToString(), Name()));
    }
    return ApproximateScale2D(TVector2{FScale.X, FScale.Y});
  }
  if (!FWarnedScale && (!FloatsEqual(FScale.X, FScale.Y) || !FloatsEqual(FScale.X, FScale.Z))) {
    FWarnedScale = true;
    LogWarningNoCategory(Format("Using non-uniform scale %s for physics body (collider %s) is not fully supported",
                                FScale.ToString(), Name()));
  }
  return ApproximateScale3D(FScale);
}

float TTavrelCollider::ScaleFactor() { return FSizeScale * ParentScaleFactor(); }

void TTavrelCollider::InternalRefreshScale() {
  TTavrelTransform* P = Parent();
  if (!P) return;
  TVector3 S;
  if (P->HasWorldTransform()) {
    TVector3 T;
    TVector4 R;
    MatrixDecompose(P->WorldTransform(), T, R, S);
  } else {
    S = P->Scale();
  }
  // A mirrored axis counts by its size, (-2, 2, 2) becoming (2, 2, 2), so that mirroring does not
  // make shape dimensions negative.
  S = {std::fabs(S.X), std::fabs(S.Y), std::fabs(S.Z)};
  // An unchanged scale stops here, as a rebuild would remake the shape and notify the body's
  // listeners for nothing.
  if (TVector3::PerfectlyEquals(S, FScale)) return;
  FScale = S;
  RebuildShape();
}

// Without a ready body just the visualization is refreshed; the shape takes the current values
// when InternalCreateShape runs.
void TTavrelCollider::RebuildShape() {
  if (TTavrelRigidBody* B = RigidBodyOf(Parent())) B->InternalReinitializeCollider();
  UpdateVisualization();
}

// A size set by hand ends automatic sizing, or the next CalculateSize would overwrite it. Exempt
// are values set by CalculateSize itself and those set while ComponentState holds any flag, such
// as csLoading.
void TTavrelCollider::TurnAutoSizeOff() {
  if (FCalculatingSize || !(ComponentState() == TComponentState{})) return;
  FAutoSize = false;
}

void TTavrelCollider::CalculateSize() {
  if (!FAutoSize) return;
  // Marks the setters called below as automatic. The flag is reset on an exception too; left set,
  // it would keep later manual sizes from turning AutoSize off.
  FCalculatingSize = true;
  try {
    CalculateSizeFromBox();
  } catch (...) {
    FCalculatingSize = false;
    throw;
  }
  FCalculatingSize = false;
}

// The part shared by the kinds: the placement returns to identity, and a kind that centres itself
// on the parent's box sets its translation afterwards.
void TTavrelCollider::CalculateSizeFromBox() {
  SetTranslation(TVector3{});
  SetRotation(TVector4{});
}

// UseParentBox only selects the box that is tested for emptiness; the one handed out is the local
// box in either case. After false, Box must not be used.
bool TTavrelCollider::ParentLocalBox(TBox3D& Box, bool UseParentBox) const {
  TTavrelTransform* P = Parent();
  if (!P) return false;
  const TBox3D Check = UseParentBox ? P->BoundingBox() : P->LocalBoundingBox();
  if (Check.IsEmptyOrZero()) return false;
  Box = P->LocalBoundingBox();
  return !Box.IsEmpty();
}

void TTavrelCollider::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  // Switching off keeps the current size. Switching on rebuilds explicitly, because not each kind
  // does so in its calculation: the plane only writes its fields.
  if (Value) {
    CalculateSize();
    RebuildShape();
  }
}

// Material can be changed on an existing shape, so no rebuild is needed. Without a shape the value
// waits in its field until InternalCreateShape sends it. SetRestitution and SetFriction work
// alike.
void TTavrelCollider::SetDensity(float Value) {
  if (FDensity == Value) return;
  FDensity = Value;
  TTavrelRigidBody* B = RigidBodyOf(Parent());
  if (B && B->InternalEngineBody() && B->InternalEngine()->HasShape(B->InternalEngineBody()))
    B->InternalEngine()->SetMaterial(B->InternalEngineBody(), FDensity, FRestitution, FFriction);
}

void TTavrelCollider::SetMass(float Value) {
  if (FMass == Value) return;
  FMass = Value;
  TTavrelRigidBody* B = RigidBodyOf(Parent());
  if (B && B->InternalEngineBody()) {
    B->InternalEngine()->SetForcedMass(B->InternalEngineBody(), Value);
    B->InternalEngine()->FinishMass(B->InternalEngineBody());
  }
}

void TTavrelCollider::SetRestitution(float Value) {
  if (FRestitution == Value) return;
  FRestitution = Value;
  TTavrelRigidBody* B = RigidBodyOf(Parent());
  if (B && B->InternalEngineBody() && B->InternalEngine()->HasShape(B->InternalEngineBody()))
    B->InternalEngine()->SetMaterial(B->InternalEngineBody(), FDensity, FRestitution, FFriction);
}

void TTavrelCollider::SetFriction(float Value) {
  if (FFriction == Value) return;
  FFriction = Value;
  TTavrelRigidBody* B = RigidBodyOf(Parent());
  if (B && B->InternalEngineBody() && B->InternalEngine()->HasShape(B->InternalEngineBody()))
    B->InternalEngine()->SetMaterial(B->InternalEngineBody(), FDensity, FRestitution, FFriction);
}

void TTavrelCollider::SetSizeScale(float Value) {
  if (FSizeScale == Value) return;
  FSizeScale = Value;
  RebuildShape();
}

void TTavrelCollider::SetMode2D(bool Value) {
  if (FMode2D == Value) return;
  FMode2D = Value;
  // Sizes are recalculated first, since the kinds use other formulas in 2D. The rebuild is needed
  // even without AutoSize, because the scale factor depends on the mode.
  if (FAutoSize) CalculateSize();
  RebuildShape();
}

// Moves an existing shape in place through UpdateLocalMatrix, so no rebuild is needed; SetRotation
// does the same.
void TTavrelCollider::SetTranslation(const TVector3& Value) {
  if (TVector3::PerfectlyEquals(FTranslation, Value)) return;
  FTranslation = Value;
  TurnAutoSizeOff();
  UpdateLocalMatrix();
}

void TTavrelCollider::SetRotation(const TVector4& Value) {
  if (TVector4::PerfectlyEquals(FRotation, Value)) return;
  FRotation = Value;
  TurnAutoSizeOff();
  UpdateLocalMatrix();
}

// Recomputes the placement of the shape relative to its body. The translation takes the parent's
// scale but not SizeScale: (0, 1, 0) under a parent scale of 2 becomes (0, 2, 0). The inverse
// joins the inverted parts in reverse order, undoing the translation before the rotation.
void TTavrelCollider::UpdateLocalMatrix() {
  const TVector3 T = FTranslation * ParentScaleFactor();
  TMatrix4 R, RInverse;
  RotationMatrices(FRotation, R, RInverse);
  FLocal = TranslationMatrix(T) * R;
  FLocalInverse = RInverse * TranslationMatrix(T * -1.0f);
  // A rotation angle of 0 means no rotation whatever the axis says, so only W is tested.
  FNonIdentity = !(FTranslation.IsPerfectlyZero() && FRotation.W == 0);
  TTavrelRigidBody* B = RigidBodyOf(Parent());
  if (B && B->InternalEngineBody() && B->InternalEngine()->HasShape(B->InternalEngineBody())) {
    B->InternalEngine()->SetShapeLocal(B->InternalEngineBody(), T, QuaternionFromAxisAngleVector4(FRotation, true));
    B->InternalEngine()->StorePrevious(B->InternalEngineBody());
  }
  UpdateVisualization();
}

void TTavrelCollider::InternalCreateShape(TTavrelRigidBody* Body) {
  TPhysicsEngine* E = Body->InternalEngine();
  TPhysicsEngineBody* EB = Body->InternalEngineBody();
  if (E->HasShape(EB)) E->FreeShape(EB);
  TPhysicsShapeDesc D;
  bool Static = false;
  // Runs before the engine gets anything, so if it throws, the body is left without a shape rather
  // than with a wrong one.
  CreatePhysicsShape(D, Static);
  E->SetShape(EB, D);
  E->SetMaterial(EB, FDensity, FRestitution, FFriction);
  E->SetShapeCollides(EB, Body->InternalEffectivelyExists());
  // Comes last, because it sends the placement only to a body that has a shape.
  UpdateLocalMatrix();
}

void TTavrelCollider::InternalFreeShape(TTavrelRigidBody* Body) {
  TPhysicsEngine* E = Body->InternalEngine();
  if (E && Body->InternalEngineBody() && E->HasShape(Body->InternalEngineBody()))
    E->FreeShape(Body->InternalEngineBody());
}

// ---------------------------------------------------------------------------------------------
// Kinds

void TTavrelPlaneCollider::Publish(TPropertyTable& T) {
  using C = TTavrelPlaneCollider;
  T.Object("NormalPersistent", &C::NormalPersistent).StoredWhen(&C::IsSizeStored);
  T.Float("Distance", &C::Distance, &C::SetDistance, 0.0f).StoredWhen(&C::IsSizeStored);
}

TTavrelVector3Persistent* TTavrelPlaneCollider::NormalPersistent() const {
  return internal::LazyPhysicsWrapper(FNormalPersistent, this, &TTavrelPlaneCollider::Normal, &TTavrelPlaneCollider::SetNormal, TVector3{0, 1, 0});
}

void TTavrelPlaneCollider::SetNormal(const TVector3& Value) {
  if (FloatsEqual(FNormal.X, Value.X) && FloatsEqual(FNormal.Y, Value.Y) &&
      FloatsEqual(FNormal.Z, Value.Z))
    return;
  FNormal = Value;
  TurnAutoSizeOff();
  RebuildShape();
}

void TTavrelPlaneCollider::SetDistance(float Value) {
  if (FDistance == Value) return;
  FDistance = Value;
  TurnAutoSizeOff();
  RebuildShape();
}

void TTavrelPlaneCollider::CalculateSizeFromBox() {
  TTavrelCollider::CalculateSizeFromBox();
  FNormal = {0, 1, 0};
  FDistance = 0;
  TTavrelTransform* P = Parent();
  if (!P) return;
  const TBox3D Box = P->LocalBoundingBox();
  if (Box.IsEmptyOrZero()) return;
  const TVector3 S = Box.Size();
  // Picks the thinnest axis as the normal: a floor of 10 x 0.5 x 8 gets (0, 1, 0). The comparisons
  // are strict, so on a tie the earlier axis wins and a cube gets X.
  int Axis = 0;
  if (std::fabs(S.Y) < std::fabs(S[Axis])) Axis = 1;
  if (std::fabs(S.Z) < std::fabs(S[Axis])) Axis = 2;
  FNormal = TVector3{};
  FNormal[Axis] = 1;
  FDistance = Box.Data[1][Axis] - Box.Data[0][Axis];
}

void TTavrelPlaneCollider::UpdateVisualization() {
  TTavrelCollider::UpdateVisualization();
  TTavrelTransform* P = VisualizationPrimitive(0, dpPlane);
  if (!P) return;
  const float L = FNormal.Length();
  const TVector3 N = L > 0 ? FNormal * (1 / L) : TVector3{0, 1, 0};
  // Turned from +Y to the normal, lifted along it by the distance.
  const TVector3 Up{0, 1, 0};
  TVector3 Axis = TVector3::CrossProduct(Up, N);
  // The clamp keeps a dot product rounded to slightly more than 1 from making acos return NaN.
  const float Angle = std::acos(std::clamp(TVector3::DotProduct(Up, N), -1.0f, 1.0f));
  // For a normal along +Y or -Y the cross product vanishes and gives no axis. X serves for both:
  // the angle is 0 for +Y and pi for -Y, a half turn.
  if (Axis.Length() < 1e-6f) Axis = {1, 0, 0};
  P->SetRotation({Axis.X, Axis.Y, Axis.Z, Angle});
  P->SetTranslation(N * (FDistance * ScaleFactor()));
  P->SetScale({2, 1, 2});
}

void TTavrelPlaneCollider::CreatePhysicsShape(TPhysicsShapeDesc& Shape, bool& Static) {
  Static = true;
  const float F = ScaleFactor();
  Shape.Kind = TPhysicsShapeDesc::skPlane;
  const float L = FNormal.Length();
  // The normal is brought to length 1 and not scaled, while the distance is: 3 at factor 2 gives
  // 6. A zero normal is passed on as zero instead of being divided by its length.
  Shape.Normal = L == 0 ? TVector3{} : FNormal * (1 / L);
  Shape.Distance = FDistance * F;
  if (!Finite(Shape.Normal) || !std::isfinite(Shape.Distance))
    throw EPhysicsError(Format("Non-finite plane normal %s or distance %g in TTavrelPlaneCollider",
                               Shape.Normal.ToString(), Shape.Distance));
}

void TTavrelBoxCollider::Publish(TPropertyTable& T) {
  T.Object("SizePersistent", &TTavrelBoxCollider::SizePersistent).StoredWhen(&TTavrelBoxCollider::IsSizeStored);
}

TTavrelVector3Persistent* TTavrelBoxCollider::SizePersistent() const {
  return internal::LazyPhysicsWrapper(FSizePersistent, this, &TTavrelBoxCollider::Size, &TTavrelBoxCollider::SetSize, TVector3{2, 2, 2});
}

void TTavrelBoxCollider::SetSize(const TVector3& Value) {
  if (TVector3::PerfectlyEquals(FSize, Value)) return;
  FSize = Value;
  TurnAutoSizeOff();
  RebuildShape();
}

void TTavrelBoxCollider::CalculateSizeFromBox() {
  TTavrelCollider::CalculateSizeFromBox();
  const float M = MinimalSize();
  TBox3D Box;
  if (!ParentLocalBox(Box, true)) {
    // The field is written directly, so that one RebuildShape covers both size and placement.
    FSize = Mode2D() ? TVector3{1, 1, 100} : TVector3{M, M, M};
    RebuildShape();
    return;
  }
  const TVector3 Min = Mode2D() ? TVector3{1, 1, 100} : TVector3{M, M, M};
  const TVector3 S = Box.Size();
  // Each axis is raised to its minimum separately, since CreatePhysicsShape refuses a size of 0.
  // In 2D a box of 3 x 0.5 x 0 becomes 3 x 1 x 100.
  FSize = {std::max(S.X, Min.X), std::max(S.Y, Min.Y), std::max(S.Z, Min.Z)};
  SetTranslation(Box.Center());
  RebuildShape();
}

void TTavrelBoxCollider::UpdateVisualization() {
  TTavrelCollider::UpdateVisualization();
  if (TTavrelTransform* P = VisualizationPrimitive(0, dpBox)) P->SetScale(FSize * ScaleFactor());
}

void TTavrelBoxCollider::CreatePhysicsShape(TPhysicsShapeDesc& Shape, bool& Static) {
  // The checks look at the scaled size, so a parent scale of 0 is refused like a zero Size. The
  // engine gets half of it: (2, 4, 6) at factor 1 gives (1, 2, 3).
  const TVector3 S = FSize * ScaleFactor();
  if (!Finite(S)) throw EPhysicsError(Format("Non-finite scaled Size %s of TTavrelBoxCollider", S.ToString()));
  if (S.X <= 0 || S.Y <= 0 || S.Z <= 0) throw EPhysicsError("You must assign positive Size to TTavrelBoxCollider");
  Shape.Kind = TPhysicsShapeDesc::skBox;
  Shape.HalfExtents = S * 0.5f;
}

void TTavrelSphereCollider::Publish(TPropertyTable& T) {
  T.Float("Radius", &TTavrelSphereCollider::Radius, &TTavrelSphereCollider::SetRadius, 1.0f)
      .StoredWhen(&TTavrelSphereCollider::IsSizeStored);
}

void TTavrelSphereCollider::SetRadius(float Value) {
  if (FRadius == Value) return;
  // A change within the tolerance of FloatsEqual is stored and ends AutoSize, but does not remake
  // the shape.
  const bool Near = FloatsEqual(FRadius, Value);
  FRadius = Value;
  TurnAutoSizeOff();
  if (!Near) RebuildShape();
}

void TTavrelSphereCollider::CalculateSizeFromBox() {
  TTavrelCollider::CalculateSizeFromBox();
  const float M = MinimalSize();
  TBox3D Box;
  if (!ParentLocalBox(Box, true)) {
    FRadius = M;
  } else {
    const TVector3 S = Box.Size();
    // The mean extent serves as the diameter: 2 x 4 x 6 gives 4 and a radius of 2, while in 2D the
    // same box gives 3 and 1.5. A mean of 0, as for a 2D box with extent along Z alone, is
    // replaced by 2.
    float Average = Mode2D() ? (S.X + S.Y) / 2 : (S.X + S.Y + S.Z) / 3;
    if (Average == 0) Average = 2;
    FRadius = std::max(Average / 2, M);
    SetTranslation(Box.Center());
  }
  RebuildShape();
}

void TTavrelSphereCollider::UpdateVisualization() {
  TTavrelCollider::UpdateVisualization();
  const float R = FRadius * ScaleFactor();
  if (TTavrelTransform* P = VisualizationPrimitive(0, dpSphere)) P->SetScale({R, R, R});
}

void TTavrelSphereCollider::CreatePhysicsShape(TPhysicsShapeDesc& Shape, bool& Static) {
  Shape.Kind = TPhysicsShapeDesc::skSphere;
  Shape.Radius = FRadius * ScaleFactor();
  if (!std::isfinite(Shape.Radius))
    throw EPhysicsError(Format("Non-finite scaled Radius %g of TTavrelSphereCollider", Shape.Radius));
}

void TTavrelCapsuleCollider::Publish(TPropertyTable& T) {
  T.Float("Radius", &TTavrelCapsuleCollider::Radius, &TTavrelCapsuleCollider::SetRadius, 1.0f)
      .StoredWhen(&TTavrelCapsuleCollider::IsSizeStored);
  T.Float("Height", &TTavrelCapsuleCollider::Height, &TTavrelCapsuleCollider::SetHeight, 2.0f)
      .StoredWhen(&TTavrelCapsuleCollider::IsSizeStored);
}

void TTavrelCapsuleCollider::SetRadius(float Value) {
  if (FRadius == Value) return;
  const bool Near = FloatsEqual(FRadius, Value);
  FRadius = Value;
  TurnAutoSizeOff();
  if (!Near) RebuildShape();
}

void TTavrelCapsuleCollider::SetHeight(float Value) {
  if (FHeight == Value) return;
  const bool Near = FloatsEqual(FHeight, Value);
  FHeight = Value;
  TurnAutoSizeOff();
  if (!Near) RebuildShape();
}

void TTavrelCapsuleCollider::CalculateSizeFromBox() {
  TTavrelCollider::CalculateSizeFromBox();
  const float M = MinimalSize();
  TBox3D Box;
  if (!ParentLocalBox(Box, true)) {
    FRadius = M;
    FHeight = M;
  } else {
    const TVector3 S = Box.Size();
    // Height is the part between the two round ends, without them. A box of 2 x 6 x 2 gives radius
    // (2 + 2) / 4 = 1 and height 6 - 2 = 4. For 4 x 2 x 4 the radius 2 would not fit the height,
    // so it becomes 2 / 2 - 0.001 = 0.999 and leaves about 0.002.
    FRadius = Mode2D() ? S.X / 2 : (S.X + S.Z) / 4;
    if (2 * FRadius > S.Y) FRadius = S.Y / 2 - 0.001f;
    FRadius = std::max(FRadius, M);
    FHeight = S.Y - 2 * FRadius;
    // Raising the radius to the minimum can push the height to zero or below. The negated test
    // catches NaN as well.
    if (!(FHeight > 0.001f)) FHeight = 0.001f;
    SetTranslation(Box.Center());
  }
  RebuildShape();
}

void TTavrelCapsuleCollider::UpdateVisualization() {
  TTavrelCollider::UpdateVisualization();
  const float F = ScaleFactor(), R = FRadius * F, H = FHeight * F;
  if (TTavrelTransform* P = VisualizationPrimitive(0, dpCylinder)) P->SetScale({R, H, R});
  // The spheres sit on the ends of the cylinder, so the whole is H + 2 * R tall: radius 1 and
  // height 4 show 6.
  for (int I = 1; I <= 2; ++I)
    if (TTavrelTransform* P = VisualizationPrimitive(I, dpSphere)) {
      P->SetTranslation({0, I == 1 ? H / 2 : -H / 2, 0});
      P->SetScale({R, R, R});
    }
}

void TTavrelCapsuleCollider::CreatePhysicsShape(TPhysicsShapeDesc& Shape, bool& Static) {
  const float F = ScaleFactor();
  Shape.Kind = TPhysicsShapeDesc::skCapsule;
  Shape.Radius = FRadius * F;
  Shape.Height = FHeight * F;
  if (!std::isfinite(Shape.Radius) || !std::isfinite(Shape.Height))
    throw EPhysicsError(Format("Non-finite scaled Radius %g or Height %g of TTavrelCapsuleCollider", Shape.Radius,
                               Shape.Height));
}

TTavrelMeshCollider::TTavrelMeshCollider(TComponent* Owner) : TTavrelCollider(Owner) {
  // The collider does not own the mesh; the observer calls MeshFreed when it is freed, so FMesh
  // does not go on pointing to it.
  FMeshObserver = std::make_unique<TFreeNotificationObserver>(nullptr);
  FMeshObserver->OnFreeNotification = {this, &TTavrelMeshCollider::MeshFreed};
}

TTavrelMeshCollider::~TTavrelMeshCollider() = default;

void TTavrelMeshCollider::Publish(TPropertyTable& T) {
  T.Object("Mesh", &TTavrelMeshCollider::Mesh, &TTavrelMeshCollider::SetMesh);
  T.Bool("DoubleSided", &TTavrelMeshCollider::DoubleSided, &TTavrelMeshCollider::SetDoubleSided, false);
}

void TTavrelMeshCollider::MeshFreed(TFreeNotificationObserver*) {
  // Cleared before the rebuild, because CreatePhysicsShape reads it; without a mesh the shape has
  // no vertices.
  FMesh = nullptr;
  RebuildShape();
}

void TTavrelMeshCollider::SetMesh(TTavrelTransform* Value) {
  if (FMesh == Value) return;
  // While loading, an unnamed transform of exactly the base class is ignored. Class infos are
  // compared by identity, so a descendant or a named transform is accepted.
  if (ComponentState().Contains(csLoading) && Value && &Value->ClassInfo() == &TTavrelTransform::StaticClassInfo() &&
      Value->Name().empty())
    return;
  FMesh = Value;
  FMeshObserver->SetObserved(Value);
  RebuildShape();
}

void TTavrelMeshCollider::SetDoubleSided(bool Value) {
  if (FDoubleSided == Value) return;
  FDoubleSided = Value;
  RebuildShape();
}

void TTavrelMeshCollider::GeometryChanged(TTavrelTransform* Transform) {
  TTavrelCollider::GeometryChanged(Transform);
  // The triangles are copied into the shape, so a changed mesh takes effect only through a
  // rebuild. The base class has dealt with the parent's own geometry.
  if (Transform && Transform == FMesh) RebuildShape();
}

void TTavrelMeshCollider::CreatePhysicsShape(TPhysicsShapeDesc& Shape, bool& Static) {
  Static = true;
  Shape.Kind = TPhysicsShapeDesc::skMesh;
  if (!FMesh) return;
  if (!FMesh->HasColliderMesh()) {
    LogWarningNoCategory(Format("TTavrelMeshCollider \"%s\": Mesh \"%s:%s\" does not define any collidable triangles "
                                "(HasColliderMesh is false). Use a different class for the TTavrelMeshCollider.Mesh, "
                                "like TTavrelScene.",
                                Name(), FMesh->Name(), FMesh->ClassName()));
    return;
  }
  const float F = ScaleFactor();
  std::vector<TVector3>& V = Shape.Vertices;
  // Noted in the callback and thrown after the enumeration, so the exception does not pass through
  // EnumerateColliderMesh.
  bool NonFinite = false;
  FMesh->EnumerateColliderMesh(TEnumerateTriangleFunc::FromCallable(
      this, [&](TTavrelTransform*, const TTriangle3& T) {
        const TVector3 A = T[0] * F, B = T[1] * F, C = T[2] * F;
        if (!Finite(A) || !Finite(B) || !Finite(C)) NonFinite = true;
        V.push_back(A);
        V.push_back(B);
        V.push_back(C);
        // The other side is the same triangle in opposite order, which turns its normal round; one
        // triangle then takes 6 vertices instead of 3.
        if (FDoubleSided) {
          V.push_back(C);
          V.push_back(B);
          V.push_back(A);
        }
      }));
  if (NonFinite) throw EPhysicsError(Format("Non-finite mesh vertex in TTavrelMeshCollider \"%s\"", Name()));
  if (V.empty())
    LogWarningNoCategory(Format("TTavrelMeshCollider \"%s\": Mesh \"%s:%s\" is empty (has no collidable triangles)",
                                Name(), FMesh->Name(), FMesh->ClassName()));
}

// Registers the joints along with the body and the colliders; a new kind needs its own line here.
void InternalRegisterPhysicsClasses() {
  RegisterSerializableComponent(TTavrelMeshCollider::StaticClassInfo(), "Collider/Mesh");
  RegisterSerializableComponent(TTavrelRigidBody::StaticClassInfo(), "Rigid Body");
  RegisterSerializableComponent(TTavrelPlaneCollider::StaticClassInfo(), "Collider/Plane");
  RegisterSerializableComponent(TTavrelBoxCollider::StaticClassInfo(), "Collider/Box");
  RegisterSerializableComponent(TTavrelSphereCollider::StaticClassInfo(), "Collider/Sphere");
  RegisterSerializableComponent(TTavrelCapsuleCollider::StaticClassInfo(), "Collider/Capsule");
  RegisterSerializableComponent(TTavrelHingeJoint::StaticClassInfo(), "Joint/Hinge");
  RegisterSerializableComponent(TTavrelRopeJoint::StaticClassInfo(), "Joint/Rope");
  RegisterSerializableComponent(TTavrelBallJoint::StaticClassInfo(), "Joint/Ball");
  RegisterSerializableComponent(TTavrelDistanceJoint::StaticClassInfo(), "Joint/Distance");
  RegisterSerializableComponent(TTavrelGrabJoint::StaticClassInfo(), "Joint/Grab");
}

}  // namespace tavrel
