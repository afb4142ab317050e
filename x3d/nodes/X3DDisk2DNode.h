// Disk2D: a TriangleFanSet, or an IndexedQuadSet for a ring.
// Included by x3d/nodes/generated/X3DNodesGeometry2D.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TDisk2DNode : public TDisk2DNodeGen {
  TAVREL_X3D_NODE(TDisk2DNode, TDisk2DNodeGen)
 public:
  using TDisk2DNodeGen::TDisk2DNodeGen;
  TSFBool* SolidField() const override { return FdSolid; }
  TAbstractGeometryNode* Proxy(TX3DGraphTraverseState*& State) override;
  int32_t CalculateSlices() const;
};

}  // namespace tavrel
