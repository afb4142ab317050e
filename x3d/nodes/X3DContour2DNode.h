// Contour2D: a trimming contour made of its 2D curves in "children".
// Included by x3d/nodes/generated/X3DNodesNURBS.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TContour2DNode : public TContour2DNodeGen {
  TAVREL_X3D_NODE(TContour2DNode, TContour2DNodeGen)
 public:
  using TContour2DNodeGen::TContour2DNodeGen;
  // Each node of "children".
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
};

}  // namespace tavrel
