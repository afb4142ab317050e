// The physics behaviours as the transforms see them: the rigid body, the colliders and the
// joint. A transform caches its rigid body and collider, keeps them in step with its
// transformation and its existence, and warns in design tools about incomplete set-ups.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/TavrelDelegates.h"
#include "base/TavrelExceptions.h"
#include "math/TavrelVectors.h"
#include "math/TavrelVectorsPersistent.h"
#include "transform/TavrelDesignGizmos.h"
#include "transform/TavrelPhysicsProperties.h"
#include "transform/TavrelTransform.h"

namespace tavrel {

TAVREL_EXCEPTION(EPhysicsError, Exception);
TAVREL_EXCEPTION(EMultipleReferencesInWorld, Exception);

class TPhysicsEngine;
class TPhysicsEngineBody;
struct TPhysicsShapeDesc;
class TTavrelCollider;

struct TPhysicsCollisionDetails {
  TTavrelTransform* Transform = nullptr;
  TTavrelTransform* OtherTransform = nullptr;
};
using TCollisionEvent = TDelegate<void(const TPhysicsCollisionDetails& CollisionDetails)>;

enum TCollisionDetection : uint8_t { cdDiscrete, cdContinuous };
TAVREL_ENUM(TCollisionDetection, cdDiscrete, cdContinuous)
// Bit 0 = X, 1 = Y, 2 = Z.
using T3DCoords = uint8_t;
// One axis of T3DCoords, as design files store it (an ordinal).
enum T3DCoord : uint8_t { Coord3DX, Coord3DY, Coord3DZ };
TAVREL_ENUM_ORDINALS(T3DCoord, 3)
using T3DCoordSet = TEnumSet<T3DCoord>;

namespace internal {
// A value wrapper reading and writing one vector property of Owner.
template <class W, class C, class G, class S>
std::unique_ptr<W> MakePhysicsWrapper(C* Owner, G Get, S Set, const typename W::TValue& Default) {
  using V = typename W::TValue;
  auto Result = std::make_unique<W>(nullptr);
  Result->OnGetValue = TDelegate<V()>::FromCallable(Owner, [Owner, Get]() -> V { return (Owner->*Get)(); });
  Result->OnSetValue =
      TDelegate<void(const V&)>::FromCallable(Owner, [Owner, Set](const V& Value) { (Owner->*Set)(Value); });
  Result->DefaultValue = Default;
  return Result;
}

// The wrapper in Slot, made on first use.
template <class W, class C, class G, class S>
W* LazyPhysicsWrapper(std::unique_ptr<W>& Slot, const C* Owner, G Get, S Set, const typename W::TValue& Default) {
  if (!Slot) Slot = MakePhysicsWrapper<W>(const_cast<C*>(Owner), Get, Set, Default);
  return Slot.get();
}
}  // namespace internal

// Makes its parent move by the physics simulation.
class TTavrelRigidBody : public TTavrelBehavior {
  TAVREL_COMPONENT(TTavrelRigidBody, TTavrelBehavior)

 public:
  explicit TTavrelRigidBody(TComponent* Owner);
  ~TTavrelRigidBody() override;
  static void Publish(TPropertyTable& T);

  bool Dynamic() const { return FDynamic; }
  void SetDynamic(bool Value);
  bool Animated() const { return FAnimated; }
  void SetAnimated(bool Value);
  bool Trigger() const { return FTrigger; }
  void SetTrigger(bool Value);
  TCollisionDetection CollisionDetection() const { return FCollisionDetection; }
  void SetCollisionDetection(TCollisionDetection Value);
  TPhysicsLayer Layer() const { return FLayer; }
  // Clamped to 0 .. 19 with a warning.
  void SetLayer(TPhysicsLayer Value);
  bool Gravity() const { return FGravity; }
  void SetGravity(bool Value);
  T3DCoords LockTranslation() const { return FLockTranslation; }
  void SetLockTranslation(T3DCoords Value);
  T3DCoords LockRotation() const { return FLockRotation; }
  void SetLockRotation(T3DCoords Value);
  bool Exists() const { return FExists; }
  void SetExists(bool Value);
  float AngularVelocityDamp() const { return FAngularVelocityDamp; }
  void SetAngularVelocityDamp(float Value);
  float LinearVelocityDamp() const { return FLinearVelocityDamp; }
  void SetLinearVelocityDamp(float Value);
  float MaxAngularVelocity() const { return FMaxAngularVelocity; }
  void SetMaxAngularVelocity(float Value);
  float MaxLinearVelocity() const { return FMaxLinearVelocity; }
  void SetMaxLinearVelocity(float Value);
  const TVector3& AngularVelocity() const { return FAngularVelocity; }
  void SetAngularVelocity(const TVector3& Value);
  const TVector3& LinearVelocity() const { return FLinearVelocity; }
  void SetLinearVelocity(const TVector3& Value);
  TTavrelVector3Persistent* AngularVelocityPersistent() const;
  TTavrelVector3Persistent* LinearVelocityPersistent() const;
  // LockTranslation and LockRotation as sets, for design files.
  T3DCoordSet LockTranslationSet() const { return T3DCoordSet::FromBits(FLockTranslation); }
  void SetLockTranslationSet(T3DCoordSet Value) { SetLockTranslation(static_cast<T3DCoords>(Value.Bits() & 7)); }
  T3DCoordSet LockRotationSet() const { return T3DCoordSet::FromBits(FLockRotation); }
  void SetLockRotationSet(T3DCoordSet Value) { SetLockRotation(static_cast<T3DCoords>(Value.Bits() & 7)); }

  TCollisionEvent OnCollisionEnter, OnCollisionStay, OnCollisionExit;

  void WakeUp();
  bool IsReady() const { return FState == isReady; }
  void AddInitializedListener(const TNotifyEvent& E) { FInitializedListeners.push_back(E); }
  void RemoveInitializedListener(const TNotifyEvent& E);
  void AddDeinitializingListener(const TNotifyEvent& E) { FDeinitializingListeners.push_back(E); }
  void RemoveDeinitializingListener(const TNotifyEvent& E);

  // True while the body writes the simulated transformation into its parent.
  bool InternalWritingTransform() const { return FWritingTransform; }
  // The parent's world transformation was changed from outside the simulation.
  virtual void InternalTransformChanged(const TMatrix4& WorldTransform);
  // The parent's existence in the world changed.
  virtual void InternalRefreshEnabled();
  // The layers or their collision rules changed.
  virtual void InternalRefreshCollisionFilter();

  // For the collider and the joints.
  TPhysicsEngineBody* InternalEngineBody() const { return FBody; }
  TPhysicsEngine* InternalEngine() const;
  void InternalColliderArrived(TTavrelCollider* Collider);
  void InternalReinitializeCollider();
  void InternalDeinitializeCollider();
  bool InternalEffectivelyExists() const;
  bool InternalTracksContacts() const {
    return FState == isReady && (OnCollisionEnter || OnCollisionStay || OnCollisionExit);
  }
  // Called by the root after every engine step, for bodies with collision events.
  void InternalTrackContacts();
  // Called by the root as it is destroyed.
  void InternalDeinitialize() { Deinitialize(); }

  void Update(float SecondsPassed, TRemoveRequest& RemoveMe) override;
  void AttachedToWorld() override;
  void DetachingFromWorld() override;
  bool CanAttachToParent(TTavrelTransform* NewParent, std::string& ReasonWhyCannot) const override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

 protected:
  bool FWritingTransform = false;

 private:
  enum TState : uint8_t { isNone, isBodyOnly, isReady };
  void Initialize();
  void Deinitialize();
  void InitializeCollider();
  void Reinitialize();
  void ApplyExistence();
  void ApplyCollisionFilter();
  void ApplyVelocities();
  void SetBodyTransform(const TMatrix4& M);
  void CheckMultipleReferences();

  bool FDynamic = true, FAnimated = false, FTrigger = false, FGravity = true, FExists = true;
  TCollisionDetection FCollisionDetection = cdDiscrete;
  TPhysicsLayer FLayer = 0;
  T3DCoords FLockTranslation = 0, FLockRotation = 0;
  float FAngularVelocityDamp = 0.1f, FLinearVelocityDamp = 0.1f, FMaxAngularVelocity = 0, FMaxLinearVelocity = 0;
  TVector3 FAngularVelocity{}, FLinearVelocity{};
  mutable std::unique_ptr<TTavrelVector3Persistent> FAngularVelocityPersistent, FLinearVelocityPersistent;
  TState FState = isNone;
  TPhysicsEngineBody* FBody = nullptr;
  TTavrelCollider* FColliderInUse = nullptr;
  TTavrelTransform* FTransform = nullptr;
  TTavrelAbstractRootTransform* FRoot = nullptr;
  std::vector<TTavrelRigidBody*> FPreviousContacts, FCurrentContacts;
  std::vector<TNotifyEvent> FInitializedListeners, FDeinitializingListeners;
  bool FWarned = false;
};

// Gives its parent a shape for the physics simulation.
class TTavrelCollider : public TTavrelBehavior {
  TAVREL_COMPONENT(TTavrelCollider, TTavrelBehavior)

 public:
  explicit TTavrelCollider(TComponent* Owner);
  ~TTavrelCollider() override;
  static void Publish(TPropertyTable& T);

  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  float Density() const { return FDensity; }
  void SetDensity(float Value);
  float Mass() const { return FMass; }
  void SetMass(float Value);
  float Restitution() const { return FRestitution; }
  void SetRestitution(float Value);
  float Friction() const { return FFriction; }
  void SetFriction(float Value);
  float SizeScale() const { return FSizeScale; }
  void SetSizeScale(float Value);
  bool Mode2D() const { return FMode2D; }
  void SetMode2D(bool Value);
  const TVector3& Translation() const { return FTranslation; }
  void SetTranslation(const TVector3& Value);
  const TVector4& Rotation() const { return FRotation; }
  void SetRotation(const TVector4& Value);
  TTavrelVector3Persistent* TranslationPersistent() const;
  TTavrelVector4RotationPersistent* RotationPersistent() const;
  // Sizes and placement are stored only when not calculated.
  bool IsSizeStored() const { return !FAutoSize; }
  // Absolute world scale of the parent, last seen.
  const TVector3& Scale() const { return FScale; }

  // SizeScale times the parent's scale approximated by one number.
  float ScaleFactor();
  // The parent's scale number alone.
  float ParentScaleFactor();
  // Whether Translation or Rotation is not identity, and the local matrix of the shape.
  bool NonIdentityPlacement() const { return FNonIdentity; }
  const TMatrix4& LocalMatrix() const { return FLocal; }
  const TMatrix4& LocalInverseMatrix() const { return FLocalInverse; }
  // Recalculates the size when AutoSize is on.
  void CalculateSize();

  // The parent's scale changed.
  virtual void InternalRefreshScale();
  virtual void GeometryChanged(TTavrelTransform* Transform);
  // Makes the shape on the rigid body's engine body (raises EPhysicsError for bad sizes).
  void InternalCreateShape(TTavrelRigidBody* Body);
  void InternalFreeShape(TTavrelRigidBody* Body);

  // Design tools: a gizmo showing the shape as the engine has it, a transform added to the
  // parent holding primitives in the collider look (none for a mesh). It follows every change of
  // the shape and is freed when the collider leaves its parent.
  virtual void CreateVisualization();
  virtual void FreeVisualization();
  TTavrelTransform* Visualization() const { return FVisualization; }

  void AttachedToWorld() override;
  void DetachingFromWorld() override;
  void DetachingFromParent() override;
  bool CanAttachToParent(TTavrelTransform* NewParent, std::string& ReasonWhyCannot) const override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

 protected:
  // Places the gizmo: at Translation and Rotation, cancelling the parent's scale so that its
  // primitives are sized in world units. Kinds add their primitives.
  virtual void UpdateVisualization();
  // The gizmo's Index-th primitive, made on first use; null without a primitive factory.
  TTavrelTransform* VisualizationPrimitive(size_t Index, TDesignPrimitive Kind);
  // Fills Shape; Static is set for shapes that make the body static.
  virtual void CreatePhysicsShape(TPhysicsShapeDesc& Shape, bool& Static) = 0;
  virtual void CalculateSizeFromBox();
  void TurnAutoSizeOff();
  void RebuildShape();
  // The minimum size of automatic sizing.
  float MinimalSize() const { return FMode2D ? 1.0f : 0.01f; }
  // The usable local box of the parent, false when none.
  bool ParentLocalBox(TBox3D& Box, bool Parent) const;
  void UpdateLocalMatrix();
  void SerializeExtra(TSerializationProcess& SerializationProcess) override;

  bool FCalculatingSize = false;

 private:
  bool FAutoSize = true, FMode2D = false, FNonIdentity = false, FWarnedScale = false;
  float FDensity = 1, FMass = 0, FRestitution = 0, FFriction = 0.5f, FSizeScale = 1;
  TVector3 FTranslation{}, FScale{1, 1, 1};
  TVector4 FRotation{};
  TMatrix4 FLocal = IdentityMatrix4, FLocalInverse = IdentityMatrix4;
  mutable std::unique_ptr<TTavrelVector3Persistent> FTranslationPersistent;
  mutable std::unique_ptr<TTavrelVector4RotationPersistent> FRotationPersistent;
  TTavrelTransform* FVisualization = nullptr;
  std::vector<TTavrelTransform*> FVisualizationPrimitives;
};

class TTavrelPlaneCollider : public TTavrelCollider {
  TAVREL_COMPONENT(TTavrelPlaneCollider, TTavrelCollider)

 public:
  using TTavrelCollider::TTavrelCollider;
  static void Publish(TPropertyTable& T);
  const TVector3& Normal() const { return FNormal; }
  void SetNormal(const TVector3& Value);
  TTavrelVector3Persistent* NormalPersistent() const;
  float Distance() const { return FDistance; }
  void SetDistance(float Value);

 protected:
  void UpdateVisualization() override;
  void CreatePhysicsShape(TPhysicsShapeDesc& Shape, bool& Static) override;
  void CalculateSizeFromBox() override;

 private:
  TVector3 FNormal{0, 1, 0};
  mutable std::unique_ptr<TTavrelVector3Persistent> FNormalPersistent;
  float FDistance = 0;
};

class TTavrelBoxCollider : public TTavrelCollider {
  TAVREL_COMPONENT(TTavrelBoxCollider, TTavrelCollider)

 public:
  using TTavrelCollider::TTavrelCollider;
  static void Publish(TPropertyTable& T);
  const TVector3& Size() const { return FSize; }
  void SetSize(const TVector3& Value);
  TTavrelVector3Persistent* SizePersistent() const;

 protected:
  void UpdateVisualization() override;
  void CreatePhysicsShape(TPhysicsShapeDesc& Shape, bool& Static) override;
  void CalculateSizeFromBox() override;

 private:
  TVector3 FSize{2, 2, 2};
  mutable std::unique_ptr<TTavrelVector3Persistent> FSizePersistent;
};

class TTavrelSphereCollider : public TTavrelCollider {
  TAVREL_COMPONENT(TTavrelSphereCollider, TTavrelCollider)

 public:
  using TTavrelCollider::TTavrelCollider;
  static void Publish(TPropertyTable& T);
  float Radius() const { return FRadius; }
  void SetRadius(float Value);

 protected:
  void UpdateVisualization() override;
  void CreatePhysicsShape(TPhysicsShapeDesc& Shape, bool& Static) override;
  void CalculateSizeFromBox() override;

 private:
  float FRadius = 1;
};

class TTavrelCapsuleCollider : public TTavrelCollider {
  TAVREL_COMPONENT(TTavrelCapsuleCollider, TTavrelCollider)

 public:
  using TTavrelCollider::TTavrelCollider;
  static void Publish(TPropertyTable& T);
  float Radius() const { return FRadius; }
  void SetRadius(float Value);
  float Height() const { return FHeight; }
  void SetHeight(float Value);

 protected:
  void UpdateVisualization() override;
  void CreatePhysicsShape(TPhysicsShapeDesc& Shape, bool& Static) override;
  void CalculateSizeFromBox() override;

 private:
  float FRadius = 1, FHeight = 2;
};

// A static shape from the collidable triangles of another transform.
class TTavrelMeshCollider : public TTavrelCollider {
  TAVREL_COMPONENT(TTavrelMeshCollider, TTavrelCollider)

 public:
  explicit TTavrelMeshCollider(TComponent* Owner);
  ~TTavrelMeshCollider() override;
  static void Publish(TPropertyTable& T);
  TTavrelTransform* Mesh() const { return FMesh; }
  // Freeing the mesh transform clears it, leaving an empty shape.
  void SetMesh(TTavrelTransform* Value);
  bool DoubleSided() const { return FDoubleSided; }
  void SetDoubleSided(bool Value);
  void GeometryChanged(TTavrelTransform* Transform) override;

 protected:
  void CreatePhysicsShape(TPhysicsShapeDesc& Shape, bool& Static) override;

 private:
  void MeshFreed(TFreeNotificationObserver* Sender);
  TTavrelTransform* FMesh = nullptr;
  bool FDoubleSided = false;
  std::unique_ptr<TFreeNotificationObserver> FMeshObserver;
};

TAVREL_EXCEPTION(EConnectedSameAsParent, Exception);

class TPhysicsEngineConstraint;
class TTavrelJointTool;

// Connects rigid bodies: owns one engine constraint, made while every body it needs is ready.
class TTavrelAbstractJoint : public TTavrelBehavior {
  TAVREL_COMPONENT(TTavrelAbstractJoint, TTavrelBehavior)

 public:
  explicit TTavrelAbstractJoint(TComponent* Owner);
  ~TTavrelAbstractJoint() override;
  static void Publish(TPropertyTable& T);

  bool Breakable() const { return FBreakable; }
  void SetBreakable(bool Value);
  float BreakThresholdForce() const { return FBreakThresholdForce; }
  void SetBreakThresholdForce(float Value);
  float BreakThresholdTorque() const { return FBreakThresholdTorque; }
  void SetBreakThresholdTorque(float Value);

  // The engine constraint or null.
  TPhysicsEngineConstraint* PhysicsJoint() const { return FConstraint; }
  virtual bool RigidBodiesReady() const;

  // Design tools: one gizmo per anchor, named after the joint with "_Anchor",
  // "_ConnectedAnchor" or "_TargetWorld", red, green and blue. The anchor's gizmo is added to
  // the parent, the connected anchor's to Connected, the grab target's to the world root.
  // They are freed when the joint leaves the world.
  enum TToolKind : uint8_t { tkAnchor, tkConnectedAnchor, tkTargetWorld };
  virtual void CreateVisualization() {}
  virtual void FreeVisualization();
  TTavrelJointTool* Tool(TToolKind Kind) const { return FTools[Kind]; }
  // Renames the tools too.
  void SetName(const std::string& NewName) override;

  void AttachedToWorld() override;
  void DetachingFromWorld() override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

 protected:
  virtual void CreatePhysicsJoint() = 0;
  virtual void InitializePhysicsJoint();
  void FreePhysicsJoint();
  void RecreatePhysicsJoint();
  TPhysicsEngine* Engine() const;
  TTavrelRigidBody* ParentBody() const { return FParentBody; }

  // Watching a transform's behaviours and its rigid body's readiness.
  void ParentBehaviorAdded(TComponent* Behavior);
  void ParentBehaviorRemoved(TComponent* Behavior);
  void BodyInitialized(TObject* Sender);
  void BodyDeinitializing(TObject* Sender);
  void ListenBody(TTavrelRigidBody* Body);
  void UnlistenBody(TTavrelRigidBody* Body);

  // Makes the tool of Kind on Holder, unless there is one or Holder is null.
  void MakeTool(TToolKind Kind, TTavrelTransform* Holder, const TDelegate<TVector3()>& Get,
                const TDelegate<void(const TVector3&)>& Set);
  void FreeTool(TToolKind Kind);
  // The anchor of Kind changed: its tool follows.
  void MoveTool(TToolKind Kind);

  TPhysicsEngineConstraint* FConstraint = nullptr;
  TPhysicsEngine* FConstraintEngine = nullptr;

 private:
  void StopListeningParent();
  TTavrelJointTool* FTools[3] = {};
  bool FBreakable = false;
  float FBreakThresholdForce = 0, FBreakThresholdTorque = 0;
  TTavrelRigidBody* FParentBody = nullptr;
  TTavrelTransform* FListenedParent = nullptr;
};

class TTavrelAbstractOneBodyJoint : public TTavrelAbstractJoint {
  TAVREL_COMPONENT(TTavrelAbstractOneBodyJoint, TTavrelAbstractJoint)

 public:
  using TTavrelAbstractJoint::TTavrelAbstractJoint;
};

class TTavrelAbstractTwoBodiesJoint : public TTavrelAbstractJoint {
  TAVREL_COMPONENT(TTavrelAbstractTwoBodiesJoint, TTavrelAbstractJoint)

 public:
  explicit TTavrelAbstractTwoBodiesJoint(TComponent* Owner);
  ~TTavrelAbstractTwoBodiesJoint() override;
  static void Publish(TPropertyTable& T);

  TTavrelTransform* Connected() const { return FConnected; }
  // EConnectedSameAsParent for the joint's own parent. The connected anchor's tool moves to
  // the new Connected.
  void SetConnected(TTavrelTransform* Value);
  bool ConnectedCollide() const { return FConnectedCollide; }
  void SetConnectedCollide(bool Value);
  TTavrelRigidBody* ConnectedBody() const { return FConnectedBody; }

  // Also false when the two bodies are in different engine worlds.
  bool RigidBodiesReady() const override;
  void AttachedToParent() override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

 protected:
  void InitializePhysicsJoint() override;

 private:
  void ConnectedFreed(TFreeNotificationObserver* Sender);
  void ConnectedBehaviorAdded(TComponent* Behavior);
  void ConnectedBehaviorRemoved(TComponent* Behavior);
  void StopWatchingConnected();

  TTavrelTransform* FConnected = nullptr;
  TTavrelRigidBody* FConnectedBody = nullptr;
  bool FConnectedCollide = false;
  std::unique_ptr<TFreeNotificationObserver> FConnectedObserver;
};

class TTavrelHingeJoint : public TTavrelAbstractTwoBodiesJoint {
  TAVREL_COMPONENT(TTavrelHingeJoint, TTavrelAbstractTwoBodiesJoint)

 public:
  using TTavrelAbstractTwoBodiesJoint::TTavrelAbstractTwoBodiesJoint;
  static void Publish(TPropertyTable& T);
  const TVector3& Anchor() const { return FAnchor; }
  void SetAnchor(const TVector3& Value);
  const TVector3& Axis() const { return FAxis; }
  void SetAxis(const TVector3& Value);
  TTavrelVector3Persistent* AnchorPersistent() const {
    return internal::LazyPhysicsWrapper(FAnchorPersistent, this, &TTavrelHingeJoint::Anchor, &TTavrelHingeJoint::SetAnchor, TVector3{});
  }
  TTavrelVector3Persistent* AxisPersistent() const {
    return internal::LazyPhysicsWrapper(FAxisPersistent, this, &TTavrelHingeJoint::Axis, &TTavrelHingeJoint::SetAxis, TVector3{0, 1, 0});
  }
  bool AngleLimits() const { return FAngleLimits; }
  void SetAngleLimits(bool Value);
  float MinAngle() const { return FMinAngle; }
  void SetMinAngle(float Value);
  float MaxAngle() const { return FMaxAngle; }
  void SetMaxAngle(float Value);

  void CreateVisualization() override;

 protected:
  void CreatePhysicsJoint() override;

 private:
  TVector3 FAnchor{}, FAxis{0, 1, 0};
  mutable std::unique_ptr<TTavrelVector3Persistent> FAnchorPersistent, FAxisPersistent;
  bool FAngleLimits = false;
  float FMinAngle = 0, FMaxAngle = 0;
};

class TTavrelRopeJoint : public TTavrelAbstractTwoBodiesJoint {
  TAVREL_COMPONENT(TTavrelRopeJoint, TTavrelAbstractTwoBodiesJoint)

 public:
  using TTavrelAbstractTwoBodiesJoint::TTavrelAbstractTwoBodiesJoint;
  static void Publish(TPropertyTable& T);
  const TVector3& Anchor() const { return FAnchor; }
  void SetAnchor(const TVector3& Value);
  const TVector3& ConnectedAnchor() const { return FConnectedAnchor; }
  void SetConnectedAnchor(const TVector3& Value);
  TTavrelVector3Persistent* AnchorPersistent() const {
    return internal::LazyPhysicsWrapper(FAnchorPersistent, this, &TTavrelRopeJoint::Anchor, &TTavrelRopeJoint::SetAnchor, TVector3{});
  }
  TTavrelVector3Persistent* ConnectedAnchorPersistent() const {
    return internal::LazyPhysicsWrapper(FConnectedAnchorPersistent, this, &TTavrelRopeJoint::ConnectedAnchor, &TTavrelRopeJoint::SetConnectedAnchor, TVector3{});
  }
  float Distance() const { return FDistance; }
  void SetDistance(float Value);

  void CreateVisualization() override;

 protected:
  void CreatePhysicsJoint() override;

 private:
  TVector3 FAnchor{}, FConnectedAnchor{};
  float FDistance = 0;
  mutable std::unique_ptr<TTavrelVector3Persistent> FAnchorPersistent, FConnectedAnchorPersistent;
};

class TTavrelBallJoint : public TTavrelAbstractTwoBodiesJoint {
  TAVREL_COMPONENT(TTavrelBallJoint, TTavrelAbstractTwoBodiesJoint)

 public:
  using TTavrelAbstractTwoBodiesJoint::TTavrelAbstractTwoBodiesJoint;
  static void Publish(TPropertyTable& T);
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;
  const TVector3& Anchor() const { return FAnchor; }
  void SetAnchor(const TVector3& Value);
  TTavrelVector3Persistent* AnchorPersistent() const {
    return internal::LazyPhysicsWrapper(FAnchorPersistent, this, &TTavrelBallJoint::Anchor, &TTavrelBallJoint::SetAnchor, TVector3{});
  }

  void CreateVisualization() override;

 protected:
  void CreatePhysicsJoint() override;

 private:
  TVector3 FAnchor{};
  mutable std::unique_ptr<TTavrelVector3Persistent> FAnchorPersistent;
};

// Keeps the anchors at the distance they had when the joint was made: rigidly, or with a positive
// FrequencyHz as a spring of that frequency, damped by DampingRatio (1: critically).
class TTavrelDistanceJoint : public TTavrelAbstractTwoBodiesJoint {
  TAVREL_COMPONENT(TTavrelDistanceJoint, TTavrelAbstractTwoBodiesJoint)

 public:
  using TTavrelAbstractTwoBodiesJoint::TTavrelAbstractTwoBodiesJoint;
  static void Publish(TPropertyTable& T);
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;
  const TVector3& Anchor() const { return FAnchor; }
  void SetAnchor(const TVector3& Value);
  const TVector3& ConnectedAnchor() const { return FConnectedAnchor; }
  void SetConnectedAnchor(const TVector3& Value);
  TTavrelVector3Persistent* AnchorPersistent() const {
    return internal::LazyPhysicsWrapper(FAnchorPersistent, this, &TTavrelDistanceJoint::Anchor, &TTavrelDistanceJoint::SetAnchor, TVector3{});
  }
  TTavrelVector3Persistent* ConnectedAnchorPersistent() const {
    return internal::LazyPhysicsWrapper(FConnectedAnchorPersistent, this, &TTavrelDistanceJoint::ConnectedAnchor, &TTavrelDistanceJoint::SetConnectedAnchor, TVector3{});
  }
  float FrequencyHz() const { return FFrequencyHz; }
  void SetFrequencyHz(float Value);
  float DampingRatio() const { return FDampingRatio; }
  void SetDampingRatio(float Value);

  void CreateVisualization() override;

 protected:
  void CreatePhysicsJoint() override;

 private:
  TVector3 FAnchor{}, FConnectedAnchor{};
  float FFrequencyHz = 0, FDampingRatio = 0;
  mutable std::unique_ptr<TTavrelVector3Persistent> FAnchorPersistent, FConnectedAnchorPersistent;
};

// Pulls the parent's Anchor to TargetWorld with a spring of FrequencyHz damped by DampingRatio
// (rigidly when FrequencyHz is not positive), with at most MaxForce.
class TTavrelGrabJoint : public TTavrelAbstractOneBodyJoint {
  TAVREL_COMPONENT(TTavrelGrabJoint, TTavrelAbstractOneBodyJoint)

 public:
  using TTavrelAbstractOneBodyJoint::TTavrelAbstractOneBodyJoint;
  static void Publish(TPropertyTable& T);
  const TVector3& Anchor() const { return FAnchor; }
  void SetAnchor(const TVector3& Value);
  const TVector3& TargetWorld() const { return FTargetWorld; }
  void SetTargetWorld(const TVector3& Value);
  TTavrelVector3Persistent* AnchorPersistent() const {
    return internal::LazyPhysicsWrapper(FAnchorPersistent, this, &TTavrelGrabJoint::Anchor, &TTavrelGrabJoint::SetAnchor, TVector3{});
  }
  TTavrelVector3Persistent* TargetWorldPersistent() const {
    return internal::LazyPhysicsWrapper(FTargetWorldPersistent, this, &TTavrelGrabJoint::TargetWorld, &TTavrelGrabJoint::SetTargetWorld, TVector3{});
  }
  float FrequencyHz() const { return FFrequencyHz; }
  void SetFrequencyHz(float Value);
  float DampingRatio() const { return FDampingRatio; }
  void SetDampingRatio(float Value);
  float MaxForce() const { return FMaxForce; }
  void SetMaxForce(float Value);
  // MaxForce, or the largest finite single for 0.
  float EffectiveMaxForce() const;

  void CreateVisualization() override;

 protected:
  void CreatePhysicsJoint() override;

 private:
  TVector3 FAnchor{}, FTargetWorld{};
  mutable std::unique_ptr<TTavrelVector3Persistent> FAnchorPersistent, FTargetWorldPersistent;
  float FFrequencyHz = 5, FDampingRatio = 0.7f, FMaxForce = 0;
};

// Registers the physics classes with the design-file registry (part of RegisterTransform).
void InternalRegisterPhysicsClasses();

}  // namespace tavrel
