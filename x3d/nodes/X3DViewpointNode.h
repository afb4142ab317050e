// "Viewpoint": a perspective camera.
#pragma once

// Included by x3d/nodes/generated/X3DNodesNavigation.h after the class it builds on; include that.

namespace tavrel {

enum TFieldOfViewAxis : uint8_t;

class TViewpointNode : public TViewpointNodeGen {
  TAVREL_X3D_NODE(TViewpointNode, TViewpointNodeGen)
 public:
  using TViewpointNodeGen::TViewpointNodeGen;
  TSFVec3f* PositionField() const override { return FdPosition; }
  TProjectionType ProjectionType() const override { return ptPerspective; }
  // Vertical angle fieldOfView, aspect 1, near 1, far 100.
  TMatrix4 ProjectionMatrix() const override;
  // The horizontal (X) and vertical (Y) view angles of FieldOfView on a Width x Height viewport.
  static TVector2 ViewpointAngleOfView(float FieldOfView, TFieldOfViewAxis Axis, float Width, float Height);
};

}  // namespace tavrel
