// The base of the coordinate nodes: they answer how many points they hold.
// Included by x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TAbstractCoordinateNode : public TAbstractCoordinateNodeGen {
  TAVREL_X3D_NODE(TAbstractCoordinateNode, TAbstractCoordinateNodeGen)
 public:
  using TAbstractCoordinateNodeGen::TAbstractCoordinateNodeGen;
  // The number of points; a coordinate node without points of its own has 0.
  virtual int32_t PointCount() const { return 0; }
};

}  // namespace tavrel
