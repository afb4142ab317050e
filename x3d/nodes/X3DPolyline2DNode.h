// Polyline2D: a LineSet of its points.
// Included by x3d/nodes/generated/X3DNodesGeometry2D.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TPolyline2DNode : public TPolyline2DNodeGen {
  TAVREL_X3D_NODE(TPolyline2DNode, TPolyline2DNodeGen)
 public:
  using TPolyline2DNodeGen::TPolyline2DNodeGen;
  TAbstractGeometryNode* Proxy(TX3DGraphTraverseState*& State) override;
};

}  // namespace tavrel
