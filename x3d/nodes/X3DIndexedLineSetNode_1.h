// The VRML 1.0 IndexedLineSet: lit only when the state gives it normals to use.
// Included by x3d/nodes/generated/X3DNodesVrml10.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TIndexedLineSetNode_1 : public TIndexedLineSetNode_1Gen {
  TAVREL_X3D_NODE(TIndexedLineSetNode_1, TIndexedLineSetNode_1Gen)
 public:
  using TIndexedLineSetNode_1Gen::TIndexedLineSetNode_1Gen;
  // Not when the state's Normal has no vectors; with an indexed (or the default) normal binding,
  // only when "normalIndex" starts with an index; else lit.
  bool LitInState(const TX3DGraphTraverseState& State) const override;
  // Lines have no triangles: 0, without asking for coordinates.
  uint32_t TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
};

}  // namespace tavrel
