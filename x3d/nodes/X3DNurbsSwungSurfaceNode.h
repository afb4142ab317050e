// NurbsSwungSurface: not rendered (an empty box, no vertices, no triangles).
// Included by x3d/nodes/generated/X3DNodesNURBS.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TNurbsSwungSurfaceNode : public TNurbsSwungSurfaceNodeGen {
  TAVREL_X3D_NODE(TNurbsSwungSurfaceNode, TNurbsSwungSurfaceNodeGen)
 public:
  using TNurbsSwungSurfaceNodeGen::TNurbsSwungSurfaceNodeGen;
  TBox3D LocalBoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
  TBox3D BoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                     const TX3DGraphTraverseState* ProxyState) override;
  uint32_t VerticesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                         const TX3DGraphTraverseState* ProxyState) override;
  uint32_t TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
};

}  // namespace tavrel
