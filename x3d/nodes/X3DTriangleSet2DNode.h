// TriangleSet2D: a TriangleSet of its vertices.
// Included by x3d/nodes/generated/X3DNodesGeometry2D.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TTriangleSet2DNode : public TTriangleSet2DNodeGen {
  TAVREL_X3D_NODE(TTriangleSet2DNode, TTriangleSet2DNodeGen)
 public:
  using TTriangleSet2DNodeGen::TTriangleSet2DNodeGen;
  TSFBool* SolidField() const override { return FdSolid; }
  TAbstractGeometryNode* Proxy(TX3DGraphTraverseState*& State) override;
};

}  // namespace tavrel
