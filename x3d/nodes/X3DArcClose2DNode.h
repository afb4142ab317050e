// ArcClose2D: an empty box and no vertices.
// Included by x3d/nodes/generated/X3DNodesGeometry2D.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TArcClose2DNode : public TArcClose2DNodeGen {
  TAVREL_X3D_NODE(TArcClose2DNode, TArcClose2DNodeGen)
 public:
  using TArcClose2DNodeGen::TArcClose2DNodeGen;
  TSFBool* SolidField() const override { return FdSolid; }
  TBox3D LocalBoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
  uint32_t VerticesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                         const TX3DGraphTraverseState* ProxyState) override;
  uint32_t TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
};

}  // namespace tavrel
