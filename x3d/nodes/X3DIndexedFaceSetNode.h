// IndexedFaceSet: faces along "coordIndex" runs.
// Included by x3d/nodes/generated/X3DNodesGeometry3D.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TIndexedFaceSetNode : public TIndexedFaceSetNodeGen {
  TAVREL_X3D_NODE(TIndexedFaceSetNode, TIndexedFaceSetNodeGen)
 public:
  using TIndexedFaceSetNodeGen::TIndexedFaceSetNodeGen;
  TMFInt32* CoordIndexField() const override { return FdCoordIndex; }
  TSFBool* ConvexField() const override { return FdConvex; }
  uint32_t TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
  void Polygonize(const TX3DGraphTraverseState& State, const TIndexedPolygonHandler& PolygonHandler) override;
};

}  // namespace tavrel
