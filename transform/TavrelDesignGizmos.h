// Design-time gizmos of the physics behaviours: colliders show their shapes, joints their
// anchors. The shapes themselves are the render layer's primitives, made through the factory it
// registers; without one a gizmo is an empty transform that still follows what it shows. Nothing
// in the running system makes gizmos: design tools ask for them.
#pragma once

#include <cstdint>

#include "base/TavrelDelegates.h"
#include "math/TavrelColors.h"
#include "math/TavrelVectors.h"
#include "transform/TavrelTransform.h"

namespace tavrel {

class TTavrelAbstractJoint;

enum TDesignPrimitive : uint8_t { dpBox, dpSphere, dpCylinder, dpPlane };

// Makes the primitives of design gizmos; the render layer registers one.
class TDesignPrimitiveFactory {
 public:
  virtual ~TDesignPrimitiveFactory() = default;
  // A new primitive owned by Owner, centred at its origin, of unit size: a box 1 along each axis,
  // a sphere of radius 1, a cylinder of radius 1 and height 1 along Y, a plane 1 x 1 across X
  // and Z facing +Y. Gizmos size it by its Scale. Null when Kind is not supported.
  virtual TTavrelTransform* CreatePrimitive(TComponent* Owner, TDesignPrimitive Kind) = 0;
};
// The factory in use (null: none, the default); not owned.
void SetDesignPrimitiveFactory(TDesignPrimitiveFactory* Factory);
TDesignPrimitiveFactory* DesignPrimitiveFactory();
// A primitive from the registered factory, or null without one.
TTavrelTransform* CreateDesignPrimitive(TComponent* Owner, TDesignPrimitive Kind);

// The gizmo of one joint anchor: a transform out of collisions, picking and shadows, holding a
// sphere of radius 0.1 (red unless told otherwise). Placed in its holder's coordinates, where
// the anchor is; dragging it (changing its transformation) sets the anchor.
class TTavrelJointTool : public TTavrelTransform {
  TAVREL_COMPONENT(TTavrelJointTool, TTavrelTransform)

 public:
  explicit TTavrelJointTool(TComponent* Owner);

  TTavrelAbstractJoint* Joint() const { return FJoint; }
  void SetJoint(TTavrelAbstractJoint* Value) { FJoint = Value; }
  // Reads and writes the anchor the tool shows.
  TDelegate<TVector3()> OnGetPosition;
  TDelegate<void(const TVector3& Position)> OnSetPosition;

  const TTavrelColor& Color() const { return FColor; }
  void SetColor(const TTavrelColor& Value);
  // Reports Position through OnSetPosition, then moves there when not there yet.
  void MoveTo(const TVector3& Position);
  // Moves to the position OnGetPosition gives (after the anchor changed).
  void FollowPosition();
  // The sphere, or null without a primitive factory.
  TTavrelTransform* Sphere() const { return FSphere; }

 protected:
  void TransformationChanged() override;

 private:
  TTavrelAbstractJoint* FJoint = nullptr;
  TTavrelTransform* FSphere = nullptr;
  TTavrelColor FColor{1, 0, 0, 1};
  bool FMoving = false;
};

}  // namespace tavrel
