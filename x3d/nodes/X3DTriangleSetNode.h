// TriangleSet: each three coordinates one triangle.
// Included by x3d/nodes/generated/X3DNodesRendering.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TTriangleSetNode : public TTriangleSetNodeGen {
  TAVREL_X3D_NODE(TTriangleSetNode, TTriangleSetNodeGen)
 public:
  using TTriangleSetNodeGen::TTriangleSetNodeGen;
  uint32_t TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
  void Polygonize(const TX3DGraphTraverseState& State, const TIndexedPolygonHandler& PolygonHandler) override;
};

}  // namespace tavrel
