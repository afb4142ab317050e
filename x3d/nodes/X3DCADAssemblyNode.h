// CADAssembly: a grouping of CAD parts and sub-assemblies; its active children are those of
// "children". Included by x3d/nodes/generated/X3DNodesCADGeometry.h after the class it builds
// on; include that.
#pragma once

namespace tavrel {

class TCADAssemblyNode : public TCADAssemblyNodeGen {
  TAVREL_X3D_NODE(TCADAssemblyNode, TCADAssemblyNodeGen)
 public:
  using TCADAssemblyNodeGen::TCADAssemblyNodeGen;
  // Destruction notifications see the whole node.
  ~TCADAssemblyNode() override { Teardown(); }
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
};

}  // namespace tavrel
