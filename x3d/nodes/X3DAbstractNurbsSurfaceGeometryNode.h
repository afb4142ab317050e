// The base of NurbsPatchSurface and NurbsTrimmedSurface: rendered as an IndexedQuadSet sampling
// the surface; the box comes from the control points.
// Included by x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TAbstractNurbsSurfaceGeometryNode : public TAbstractNurbsSurfaceGeometryNodeGen {
  TAVREL_X3D_NODE(TAbstractNurbsSurfaceGeometryNode, TAbstractNurbsSurfaceGeometryNodeGen)
 public:
  using TAbstractNurbsSurfaceGeometryNodeGen::TAbstractNurbsSurfaceGeometryNodeGen;
  TAbstractGeometryNode* Proxy(TX3DGraphTraverseState*& State) override;
  TSFNode* CoordField() const override { return FdControlPoint; }
  TSFBool* SolidField() const override { return FdSolid; }
  bool CoordPoints(const TX3DGraphTraverseState& State, TMFVec3f*& Coord) override;
  TBox3D LocalBoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
  TBox3D BoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                     const TX3DGraphTraverseState* ProxyState) override;
  uint32_t TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
};

}  // namespace tavrel
