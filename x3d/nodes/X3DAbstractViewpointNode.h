// The viewpoints' base: the camera vectors in the scene's coordinates, the view and projector
// matrices; its engine extensions include the camera matrix events that are routed.
#pragma once

#include "math/TavrelProjection.h"

// Included by x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on; include that.

namespace tavrel {

class TAbstractViewpointNode : public TAbstractViewpointNodeGen {
  TAVREL_X3D_NODE(TAbstractViewpointNode, TAbstractViewpointNodeGen)
 public:
  using TAbstractViewpointNodeGen::TAbstractViewpointNodeGen;
  // "autoCenterOfRotation" when changed, each camera matrix event that has a route, then the
  // other engine fields when changed.
  void AddNonDefaultFieldNames(TTavrelStringList& List) const override;

  // The field holding the position (nullptr: the position is the origin).
  virtual TSFVec3f* PositionField() const { return nullptr; }
  virtual TProjectionType ProjectionType() const { return ptPerspective; }
  // description, else the node name, else the type name.
  virtual std::string DisplayName() const;
  virtual TMatrix4 ProjectionMatrix() const { return IdentityMatrix4; }

  TVector3 GetPosition() const;
  void SetPosition(const TVector3& Value);
  // The camera vectors in the scene's coordinates (direction and up normalised, not made
  // orthogonal); a zero direction or up warns and uses the orientation's default.
  void GetView(TVector3& Position, TVector3& Direction, TVector3& Up, TVector3& GravityUp) const;
  void GetView(TViewVectors& View) const;
  TMatrix4 ViewMatrix() const;
  TMatrix4 ProjectorMatrix() const { return ProjectionMatrix() * ViewMatrix(); }

  // The scene's viewpoint stack.
  TX3DBindableStackBasic* BindableStack(TX3DEventsEngine* Scene) const override;
};

}  // namespace tavrel
