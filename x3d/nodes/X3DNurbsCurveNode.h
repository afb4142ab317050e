// NurbsCurve: rendered as a LineSet sampling the curve; its box comes from the control points.
// Included by x3d/nodes/generated/X3DNodesNURBS.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TNurbsCurveNode : public TNurbsCurveNodeGen {
  TAVREL_X3D_NODE(TNurbsCurveNode, TNurbsCurveNodeGen)
 public:
  using TNurbsCurveNodeGen::TNurbsCurveNodeGen;
  TAbstractGeometryNode* Proxy(TX3DGraphTraverseState*& State) override;
  TSFNode* CoordField() const override { return FdControlPoint; }
  bool CoordPoints(const TX3DGraphTraverseState& State, TMFVec3f*& Coord) override;
  TBox3D LocalBoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
  TBox3D BoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                     const TX3DGraphTraverseState* ProxyState) override;
  uint32_t TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
  // Replaces "knot" by the piecewise Bezier knot of the control points (when they are a
  // Coordinate). EInvalidPiecewiseBezierCount when their count does not fit "order".
  void PiecewiseBezier();
};

}  // namespace tavrel
