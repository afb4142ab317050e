// QuadSet: each four coordinates one quad (two triangles).
// Included by x3d/nodes/generated/X3DNodesCADGeometry.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TQuadSetNode : public TQuadSetNodeGen {
  TAVREL_X3D_NODE(TQuadSetNode, TQuadSetNodeGen)
 public:
  using TQuadSetNodeGen::TQuadSetNodeGen;
  uint32_t TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
  void Polygonize(const TX3DGraphTraverseState& State, const TIndexedPolygonHandler& PolygonHandler) override;
};

}  // namespace tavrel
