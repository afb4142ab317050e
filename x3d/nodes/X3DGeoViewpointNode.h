// GeoViewpoint: the "position" of its field list is the SFVec3d of the file; the viewpoint code
// works on a separate single-precision position that is neither read, written nor routed.
// Included by x3d/nodes/generated/X3DNodesGeospatial.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TGeoViewpointNode : public TGeoViewpointNodeGen {
  TAVREL_X3D_NODE(TGeoViewpointNode, TGeoViewpointNodeGen)
 public:
  explicit TGeoViewpointNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  ~TGeoViewpointNode() override;
  // The single-precision position (0 0 100000 by default), outside the field list.
  TSFVec3f* PositionField() const { return FPositionField; }

 private:
  TSFVec3f* FPositionField = nullptr;
  // Inside the node, so that the class's nodes can be copies of its image.
  TSFVec3f FPosition;
};

}  // namespace tavrel
