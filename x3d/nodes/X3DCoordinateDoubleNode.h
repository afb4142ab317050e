// CoordinateDouble: double-precision points. Geometry that takes control points reads only a
// Coordinate, so these points count but are not evaluated.
// Included by x3d/nodes/generated/X3DNodesNURBS.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TCoordinateDoubleNode : public TCoordinateDoubleNodeGen {
  TAVREL_X3D_NODE(TCoordinateDoubleNode, TCoordinateDoubleNodeGen)
 public:
  using TCoordinateDoubleNodeGen::TCoordinateDoubleNodeGen;
  int32_t PointCount() const override;
};

}  // namespace tavrel
