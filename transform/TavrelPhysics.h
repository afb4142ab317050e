// The physics behaviours as the transforms see them: the rigid body, the collider and the
// joint. A transform caches its rigid body and collider, keeps them in step with its
// transformation and its existence, and warns in design tools about incomplete set-ups.
#pragma once

#include "math/TavrelVectors.h"
#include "transform/TavrelTransform.h"

namespace tavrel {

// Makes its parent move by the physics simulation.
class TTavrelRigidBody : public TTavrelBehavior {
  TAVREL_COMPONENT(TTavrelRigidBody, TTavrelBehavior)

 public:
  explicit TTavrelRigidBody(TComponent* Owner) : TTavrelBehavior(Owner) {}

  bool Exists() const { return FExists; }
  void SetExists(bool Value) { FExists = Value; }
  // True while the body writes the simulated transformation into its parent.
  bool InternalWritingTransform() const { return FWritingTransform; }

  // The parent's world transformation was changed from outside the simulation.
  virtual void InternalTransformChanged(const TMatrix4& WorldTransform) {}
  // The parent's existence in the world changed.
  virtual void InternalRefreshEnabled() {}
  // The layers or their collision rules changed.
  virtual void InternalRefreshCollisionFilter() {}

 protected:
  bool FWritingTransform = false;

 private:
  bool FExists = true;
};

// Gives its parent a shape for the physics simulation.
class TTavrelCollider : public TTavrelBehavior {
  TAVREL_COMPONENT(TTavrelCollider, TTavrelBehavior)

 public:
  explicit TTavrelCollider(TComponent* Owner) : TTavrelBehavior(Owner) {}
  // The parent's scale changed.
  virtual void InternalRefreshScale() {}
};

// Connects rigid bodies.
class TTavrelAbstractJoint : public TTavrelBehavior {
  TAVREL_COMPONENT(TTavrelAbstractJoint, TTavrelBehavior)

 public:
  explicit TTavrelAbstractJoint(TComponent* Owner) : TTavrelBehavior(Owner) {}
};

// Registers the physics classes with the design-file registry (part of RegisterTransform).
void InternalRegisterPhysicsClasses();

}  // namespace tavrel
