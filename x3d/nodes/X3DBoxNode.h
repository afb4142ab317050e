// Box: a proxy of six quads with their own texture points.
// Included by x3d/nodes/generated/X3DNodesGeometry3D.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TBoxNode : public TBoxNodeGen {
  TAVREL_X3D_NODE(TBoxNode, TBoxNodeGen)
 public:
  using TBoxNodeGen::TBoxNodeGen;
  TBox3D LocalBoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
  TBox3D BoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                     const TX3DGraphTraverseState* ProxyState) override;
  uint32_t TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
  TSFNode* TexCoordField() const override { return FdTexCoord; }
  TSFBool* SolidField() const override { return FdSolid; }
  bool AutoGeneratesTexCoords() const override;
  TAbstractGeometryNode* Proxy(TX3DGraphTraverseState*& State) override;
};

}  // namespace tavrel
