// Polypoint2D: a PointSet of its points.
// Included by x3d/nodes/generated/X3DNodesGeometry2D.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TPolypoint2DNode : public TPolypoint2DNodeGen {
  TAVREL_X3D_NODE(TPolypoint2DNode, TPolypoint2DNodeGen)
 public:
  using TPolypoint2DNodeGen::TPolypoint2DNodeGen;
  TAbstractGeometryNode* Proxy(TX3DGraphTraverseState*& State) override;
};

}  // namespace tavrel
