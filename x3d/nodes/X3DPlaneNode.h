// Plane: a rectangle in the Z = 0 plane, the proxy of Rectangle2D. Included by
// x3d/nodes/generated/X3DNodesEngineExtensions.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TPlaneNode : public TPlaneNodeGen {
  TAVREL_X3D_NODE(TPlaneNode, TPlaneNodeGen)
 public:
  using TPlaneNodeGen::TPlaneNodeGen;
  TSFBool* SolidField() const override { return FdSolid; }
  TAbstractGeometryNode* Proxy(TX3DGraphTraverseState*& State) override;
};

}  // namespace tavrel
