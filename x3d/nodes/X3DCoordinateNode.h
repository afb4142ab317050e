// Coordinate: its points are the items of "point".
// Included by x3d/nodes/generated/X3DNodesRendering.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TCoordinateNode : public TCoordinateNodeGen {
  TAVREL_X3D_NODE(TCoordinateNode, TCoordinateNodeGen)
 public:
  using TCoordinateNodeGen::TCoordinateNodeGen;
  int32_t PointCount() const override { return FdPoint->Count(); }
};

}  // namespace tavrel
