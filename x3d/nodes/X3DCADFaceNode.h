// CADFace: one face of a CAD part; its active child is the node in "shape". Included by
// x3d/nodes/generated/X3DNodesCADGeometry.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TCADFaceNode : public TCADFaceNodeGen {
  TAVREL_X3D_NODE(TCADFaceNode, TCADFaceNodeGen)
 public:
  using TCADFaceNodeGen::TCADFaceNodeGen;
  // Destruction notifications see the whole node.
  ~TCADFaceNode() override { Teardown(); }
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
};

}  // namespace tavrel
