// Rectangle2D: a QuadSet with texture points.
// Included by x3d/nodes/generated/X3DNodesGeometry2D.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TRectangle2DNode : public TRectangle2DNodeGen {
  TAVREL_X3D_NODE(TRectangle2DNode, TRectangle2DNodeGen)
 public:
  using TRectangle2DNodeGen::TRectangle2DNodeGen;
  TSFBool* SolidField() const override { return FdSolid; }
  TAbstractGeometryNode* Proxy(TX3DGraphTraverseState*& State) override;
};

// A QuadSet of Size in the Z = 0 plane centred on the origin, with texture points and Solid; named
// after Node.
TAbstractGeometryNode* CreateRectangleQuadSet(TX3DNode* Node, const TVector2& Size, bool Solid);

}  // namespace tavrel
