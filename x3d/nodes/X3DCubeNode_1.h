// The VRML 1.0 Cube: the box of its width, height and depth, twelve triangles.
// Boxes and counts come from the fields, always with DefaultSlices and DefaultStacks.
// Included by x3d/nodes/generated/X3DNodesVrml10.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TCubeNode_1 : public TCubeNode_1Gen {
  TAVREL_X3D_NODE(TCubeNode_1, TCubeNode_1Gen)
 public:
  using TCubeNode_1Gen::TCubeNode_1Gen;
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
