// Circle2D: a closed LineSet.
// Included by x3d/nodes/generated/X3DNodesGeometry2D.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TCircle2DNode : public TCircle2DNodeGen {
  TAVREL_X3D_NODE(TCircle2DNode, TCircle2DNodeGen)
 public:
  using TCircle2DNodeGen::TCircle2DNodeGen;
  TAbstractGeometryNode* Proxy(TX3DGraphTraverseState*& State) override;
  int32_t CalculateSlices() const;
};

}  // namespace tavrel
