// Cylinder: a proxy of its caps and one side stack.
// Included by x3d/nodes/generated/X3DNodesGeometry3D.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TCylinderNode : public TCylinderNodeGen {
  TAVREL_X3D_NODE(TCylinderNode, TCylinderNodeGen)
 public:
  using TCylinderNodeGen::TCylinderNodeGen;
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
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
  int32_t CalculateSlices() const;
};

}  // namespace tavrel
