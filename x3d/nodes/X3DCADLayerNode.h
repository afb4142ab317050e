// CADLayer: a layer of a CAD model; its active children are the VRML 1.0 children, then those
// of "children". Included by x3d/nodes/generated/X3DNodesCADGeometry.h after the class it
// builds on; include that.
#pragma once

namespace tavrel {

class TCADLayerNode : public TCADLayerNodeGen {
  TAVREL_X3D_NODE(TCADLayerNode, TCADLayerNodeGen)
 public:
  using TCADLayerNodeGen::TCADLayerNodeGen;
  // Destruction notifications see the whole node.
  ~TCADLayerNode() override { Teardown(); }
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
};

}  // namespace tavrel
