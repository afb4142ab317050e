// The VRML 1.0 PointSet: "numPoints" points of the state's Coordinate3 from "startIndex" on.
// Included by x3d/nodes/generated/X3DNodesVrml10.h after the class it builds on; include that.
#pragma once

#include <memory>

namespace tavrel {

class TPointSetNode_1 : public TPointSetNode_1Gen {
  TAVREL_X3D_NODE(TPointSetNode_1, TPointSetNode_1Gen)
 public:
  using TPointSetNode_1Gen::TPointSetNode_1Gen;
  ~TPointSetNode_1() override;
  // Coordinate-based: the points of the range (nullptr when the state holds no Coordinate3). The
  // whole range is the state's own list; a part of it is copied to a list of the node's, valid
  // until the next call.
  bool CoordPoints(const TX3DGraphTraverseState& State, TMFVec3f*& Coord) override;
  // Points are never lit.
  bool Lit() const override { return false; }
  // Points have no triangles: 0, without asking for coordinates.
  uint32_t TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
  // The range of CoordCount points that "startIndex" and "numPoints" choose.
  void PointRange(int64_t CoordCount, int64_t& StartIndex, int64_t& NumPoints) const;

 private:
  std::unique_ptr<TMFVec3f> FRangePoints;  // made on first use
};

}  // namespace tavrel
