// The base of the VRML 1.0 indexed geometry (IndexedFaceSet, IndexedLineSet, IndexedTriangleMesh):
// the index fields, and the points of the Coordinate3 current in the traverse state.
// Included by x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TAbstractIndexedNode_1 : public TAbstractIndexedNode_1Gen {
  TAVREL_X3D_NODE(TAbstractIndexedNode_1, TAbstractIndexedNode_1Gen)
 public:
  using TAbstractIndexedNode_1Gen::TAbstractIndexedNode_1Gen;
  // Coordinate-based: the points of the state's Coordinate3 (nullptr when the slot holds none).
  bool CoordPoints(const TX3DGraphTraverseState& State, TMFVec3f*& Coord) override;
  // The state's TextureCoordinate2.
  bool TexCoordNode(const TX3DGraphTraverseState& State, TX3DNode*& TexCoord) override;
  TMFLong* CoordIndexField() const override { return FdCoordIndex; }
};

}  // namespace tavrel
