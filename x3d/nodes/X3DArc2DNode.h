// Arc2D: nothing to draw as faces; an empty box and no vertices.
// Included by x3d/nodes/generated/X3DNodesGeometry2D.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TArc2DNode : public TArc2DNodeGen {
  TAVREL_X3D_NODE(TArc2DNode, TArc2DNodeGen)
 public:
  using TArc2DNodeGen::TArc2DNodeGen;
  TBox3D LocalBoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
  uint32_t VerticesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                         const TX3DGraphTraverseState* ProxyState) override;
  uint32_t TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
};

}  // namespace tavrel
