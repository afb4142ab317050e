// Cone: the box of its apex and base corners; a proxy of its bottom cap and side stacks.
// Included by x3d/nodes/generated/X3DNodesGeometry3D.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TConeNode : public TConeNodeGen {
  TAVREL_X3D_NODE(TConeNode, TConeNodeGen)
 public:
  using TConeNodeGen::TConeNodeGen;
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
  // "slices" when 3 or more, else DefaultSlices; "stacks" when 1 or more, else DefaultStacks.
  int32_t CalculateSlices() const;
  int32_t CalculateStacks() const;

 private:
  TBox3D BoxIn(const TMatrix4& M) const;
};

}  // namespace tavrel
