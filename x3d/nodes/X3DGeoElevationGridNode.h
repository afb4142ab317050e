// GeoElevationGrid: kept as read, it gives no geometry of its own.
// Included by x3d/nodes/generated/X3DNodesGeospatial.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TGeoElevationGridNode : public TGeoElevationGridNodeGen {
  TAVREL_X3D_NODE(TGeoElevationGridNode, TGeoElevationGridNodeGen)
 public:
  using TGeoElevationGridNodeGen::TGeoElevationGridNodeGen;
  // Sends the value through "creaseAngle": an event at the scene's next event time when the node
  // runs in a scene, else an assignment with its change report.
  void SetCreaseAngle(double Value);
  // No geospatial grid is built: an empty box, no vertices, no triangles, whatever the fields hold.
  TBox3D LocalBoundingBox(const TX3DGraphTraverseState&, TAbstractGeometryNode*, const TX3DGraphTraverseState*) override {
    return TBox3D::Empty();
  }
  uint32_t VerticesCount(const TX3DGraphTraverseState&, TAbstractGeometryNode*, const TX3DGraphTraverseState*) override {
    return 0;
  }
  uint32_t TrianglesCount(const TX3DGraphTraverseState&, TAbstractGeometryNode*, const TX3DGraphTraverseState*) override {
    return 0;
  }
  TSFBool* SolidField() const override { return FdSolid; }
};

}  // namespace tavrel
