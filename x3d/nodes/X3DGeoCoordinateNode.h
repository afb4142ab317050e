// GeoCoordinate: its points stay as read (no geospatial conversion); it counts them.
// Included by x3d/nodes/generated/X3DNodesGeospatial.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TGeoCoordinateNode : public TGeoCoordinateNodeGen {
  TAVREL_X3D_NODE(TGeoCoordinateNode, TGeoCoordinateNodeGen)
 public:
  using TGeoCoordinateNodeGen::TGeoCoordinateNodeGen;
  // The number of items of "point".
  int32_t PointCount() const override;
};

}  // namespace tavrel
