// The VRML 1.0 Sphere: the box of its radius.
// Boxes and counts come from the fields, always with DefaultSlices and DefaultStacks.
// Included by x3d/nodes/generated/X3DNodesVrml10.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TSphereNode_1 : public TSphereNode_1Gen {
  TAVREL_X3D_NODE(TSphereNode_1, TSphereNode_1Gen)
 public:
  using TSphereNode_1Gen::TSphereNode_1Gen;
  bool AutoGeneratesTexCoords() const override { return true; }
  TBox3D LocalBoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
  TBox3D BoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                     const TX3DGraphTraverseState* ProxyState) override;
  uint32_t TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
  // A VRML 1.0 IndexedFaceSet; State becomes a new copy (owned by the caller) whose VRML 1.0
  // state holds the proxy's coordinates, normals, texture points, bindings and shape hints.
  TAbstractGeometryNode* Proxy(TX3DGraphTraverseState*& State) override;
};

}  // namespace tavrel
