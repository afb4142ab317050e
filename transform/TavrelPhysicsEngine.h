// The rigid-body engine as the physics behaviours use it: one world with bodies, each with at
// most one shape. Only the Bullet source implements it over Bullet; tests may install a
// recording engine instead. Interpolation between fixed steps is ours, kept in the body.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "math/TavrelQuaternions.h"
#include "math/TavrelVectors.h"

namespace tavrel {

class TTavrelRigidBody;

enum class TPhysicsBodyType : uint8_t { Static, Dynamic, Kinematic };

struct TPhysicsShapeDesc {
  enum TKind : uint8_t { skPlane, skBox, skSphere, skCapsule, skMesh } Kind = skBox;
  TVector3 HalfExtents{};  // box
  float Radius = 0;        // sphere, capsule
  float Height = 0;        // capsule, between the centres of the two caps
  TVector3 Normal{0, 1, 0};
  float Distance = 0;              // plane
  std::vector<TVector3> Vertices;  // mesh: three per triangle, copied by the engine
};

class TPhysicsEngineBody {
 public:
  virtual ~TPhysicsEngineBody() = default;
  TTavrelRigidBody* Owner = nullptr;
  // Ours: the placement before the last step and the one to draw.
  TVector3 PreviousTranslation{};
  TQuaternion PreviousRotation{};
  TVector3 InterpolatedTranslation{};
  TQuaternion InterpolatedRotation{};
  // Colliding bodies after the last step.
  std::vector<TPhysicsEngineBody*> Contacts;
};

// A constraint between bodies (or a body and the world); owned by its joint.
class TPhysicsEngineConstraint {
 public:
  virtual ~TPhysicsEngineConstraint() = default;
};

class TPhysicsEngine {
 public:
  virtual ~TPhysicsEngine() = default;

  virtual void SetGravity(const TVector3& Value) = 0;
  virtual void SetFrequency(float Value) = 0;
  virtual void SetContinuous(bool Value) = 0;
  virtual void Step(float TimeStep) = 0;
  const std::vector<TPhysicsEngineBody*>& Bodies() const { return FBodies; }
  bool Contains(const TPhysicsEngineBody* Body) const;
  // Whether Step fills the bodies' Contacts (only needed while some body reports contacts).
  bool GatherContacts = true;
  // Pairs of bodies touching after the last step.
  virtual int TouchingPairs() const { return 0; }

  virtual TPhysicsEngineBody* CreateBody(TPhysicsBodyType Type) = 0;
  virtual void FreeBody(TPhysicsEngineBody* Body) = 0;
  // Replaces the shape (the previous one is freed).
  virtual void SetShape(TPhysicsEngineBody* Body, const TPhysicsShapeDesc& Shape) = 0;
  virtual void FreeShape(TPhysicsEngineBody* Body) = 0;
  virtual bool HasShape(const TPhysicsEngineBody* Body) const = 0;
  virtual void SetShapeLocal(TPhysicsEngineBody* Body, const TVector3& Translation, const TQuaternion& Rotation) = 0;
  virtual void SetMaterial(TPhysicsEngineBody* Body, float Density, float Restitution, float Friction) = 0;
  // The shape takes part in collisions and casts.
  virtual void SetShapeCollides(TPhysicsEngineBody* Body, bool Value) = 0;
  virtual void SetActive(TPhysicsEngineBody* Body, bool Value) = 0;
  virtual void SetSensor(TPhysicsEngineBody* Body, bool Value) = 0;
  virtual void SetGravityScale(TPhysicsEngineBody* Body, float Value) = 0;
  // Bit i locks axis i.
  virtual void SetLocks(TPhysicsEngineBody* Body, uint8_t Translation, uint8_t Rotation) = 0;
  virtual void SetFilter(TPhysicsEngineBody* Body, uint32_t Groups, uint32_t CollidesWith) = 0;
  virtual void SetContinuousBody(TPhysicsEngineBody* Body, bool Value) = 0;
  // Ignored unless above 0.00001; then the mass is not computed from the shape and density.
  virtual void SetForcedMass(TPhysicsEngineBody* Body, float Value) = 0;
  virtual void FinishMass(TPhysicsEngineBody* Body) = 0;
  virtual void SetVelocities(TPhysicsEngineBody* Body, const TVector3& Linear, const TVector3& Angular) = 0;
  virtual void GetVelocities(const TPhysicsEngineBody* Body, TVector3& Linear, TVector3& Angular) const = 0;
  virtual void SetDamping(TPhysicsEngineBody* Body, float Linear, float Angular) = 0;
  // Per step; 0: no limit.
  virtual void SetMaxVelocities(TPhysicsEngineBody* Body, float Linear, float Angular) = 0;
  virtual void WakeUp(TPhysicsEngineBody* Body) = 0;
  virtual void SetTransform(TPhysicsEngineBody* Body, const TVector3& Translation, const TQuaternion& Rotation) = 0;
  virtual void GetTransform(const TPhysicsEngineBody* Body, TVector3& Translation, TQuaternion& Rotation) const = 0;

  // Constraints; an engine without them answers null. Anchors in world coordinates unless
  // marked local.
  virtual TPhysicsEngineConstraint* CreateHinge(TPhysicsEngineBody* P, TPhysicsEngineBody* C, const TVector3& Anchor,
                                                const TVector3& Axis, bool Limits, float Min, float Max,
                                                bool CollideConnected) {
    return nullptr;
  }
  virtual void SetHingeLimits(TPhysicsEngineConstraint* J, bool Limits, float Min, float Max) {}
  virtual void SetHingeAxis(TPhysicsEngineConstraint* J, const TVector3& Axis) {}
  virtual TPhysicsEngineConstraint* CreateRope(TPhysicsEngineBody* P, TPhysicsEngineBody* C,
                                               const TVector3& LocalAnchor, const TVector3& ConnectedLocalAnchor,
                                               float MaxLength, bool CollideConnected) {
    return nullptr;
  }
  virtual TPhysicsEngineConstraint* CreateBall(TPhysicsEngineBody* P, TPhysicsEngineBody* C, const TVector3& Anchor,
                                               bool CollideConnected) {
    return nullptr;
  }
  // Keeps the anchors at the distance they have now; a positive finite FrequencyHz makes it a
  // spring of that frequency (for the pair's effective mass) with DampingRatio.
  virtual TPhysicsEngineConstraint* CreateDistance(TPhysicsEngineBody* P, TPhysicsEngineBody* C,
                                                   const TVector3& LocalAnchor, const TVector3& ConnectedLocalAnchor,
                                                   float FrequencyHz, float DampingRatio, bool CollideConnected) {
    return nullptr;
  }
  // Pulls the body's point at Anchor to the target: a spring like the distance one, or rigid
  // when FrequencyHz is not positive; at most MaxForce (its impulse in one step: MaxForce x step).
  virtual TPhysicsEngineConstraint* CreateGrab(TPhysicsEngineBody* P, const TVector3& Anchor, float FrequencyHz,
                                               float DampingRatio, float MaxForce) {
    return nullptr;
  }
  virtual void SetGrabTarget(TPhysicsEngineConstraint* J, const TVector3& Target) {}
  virtual void SetGrabMaxForce(TPhysicsEngineConstraint* J, float MaxForce) {}
  // Force and torque thresholds become one breaking impulse.
  virtual void SetBreakable(TPhysicsEngineConstraint* J, bool Breakable, float Force, float Torque) {}
  virtual void FreeConstraint(TPhysicsEngineConstraint* J) {}

  // Ours, over GetTransform.
  void StorePrevious(TPhysicsEngineBody* Body);
  void StoreAllPrevious();
  void InterpolateAll(float Factor);

 protected:
  std::vector<TPhysicsEngineBody*> FBodies;
};

// The Bullet engine.
std::unique_ptr<TPhysicsEngine> CreateBulletPhysicsEngine();

// Makes the engine of every new world; null restores Bullet. For tests.
using TPhysicsEngineFactory = std::function<std::unique_ptr<TPhysicsEngine>()>;
void SetPhysicsEngineFactory(TPhysicsEngineFactory Factory);
std::unique_ptr<TPhysicsEngine> CreatePhysicsEngine();

}  // namespace tavrel
