// NurbsTrimmedSurface: rendered like NurbsPatchSurface; trimming contours are not applied.
// Included by x3d/nodes/generated/X3DNodesNURBS.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TNurbsTrimmedSurfaceNode : public TNurbsTrimmedSurfaceNodeGen {
  TAVREL_X3D_NODE(TNurbsTrimmedSurfaceNode, TNurbsTrimmedSurfaceNodeGen)
 public:
  using TNurbsTrimmedSurfaceNodeGen::TNurbsTrimmedSurfaceNodeGen;
  TAbstractGeometryNode* Proxy(TX3DGraphTraverseState*& State) override;
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
};

}  // namespace tavrel
