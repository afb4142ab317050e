// The common base of the VRML 1.0 IndexedFaceSet and IndexedTriangleMesh: the index fields of
// TAbstractIndexedNode_1 and nothing of its own.
#pragma once

// Included by the generated VRML 1.0 headers after x3d/nodes/generated/X3DNodesAbstract.h.

namespace tavrel {

class TIndexedFacesOrTrianglesNode_1 : public TAbstractIndexedNode_1 {
  TAVREL_X3D_NODE(TIndexedFacesOrTrianglesNode_1, TAbstractIndexedNode_1)
 public:
  using TAbstractIndexedNode_1::TAbstractIndexedNode_1;
  bool SuitsVersion(const TX3DVersion& Version) const override { return StaticClassInfo().SuitsVersion(Version); }
  // Every face of n >= 3 indexes gives n - 2 triangles; 0 without coordinates.
  uint32_t TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
};

}  // namespace tavrel
