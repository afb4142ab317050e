// QuadSet: each four coordinates one quad (two triangles).
// Included by x3d/nodes/generated/X3DNodesCADGeometry.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TQuadSetNode : public TQuadSetNodeGen {
  TAVREL_X3D_NODE(TQuadSetNode, TQuadSetNodeGen)
 public:
  explicit TQuadSetNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  // Destruction notifications see the whole node.
  ~TQuadSetNode() override { Teardown(); }
  uint32_t TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
  void Polygonize(const TX3DGraphTraverseState& State, const TIndexedPolygonHandler& PolygonHandler) override;

  // The triangle index list of the quads over the points of the Coordinate node in "coord":
  // (4q, 4q+1, 4q+2) and (4q, 4q+2, 4q+3) for each complete quad q (extra points are unused).
  // Kept between calls: only the quads added since the last call are written.
  TMFInt32* InternalTrianglesCoordIndex();

 private:
  // Internal: not among the node's fields, never saved.
  TMFInt32 FInternalTrianglesCoordIndex;
};

}  // namespace tavrel
