// Sphere: a proxy of rings between two poles.
// Included by x3d/nodes/generated/X3DNodesGeometry3D.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TSphereNode : public TSphereNodeGen {
  TAVREL_X3D_NODE(TSphereNode, TSphereNodeGen)
 public:
  using TSphereNodeGen::TSphereNodeGen;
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
  int32_t CalculateSlices() const;
  int32_t CalculateStacks() const;
};

}  // namespace tavrel
