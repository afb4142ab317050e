// ImageBackground: a background showing one texture over the whole viewport. Included by
// x3d/nodes/generated/X3DNodesEngineExtensions.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TImageBackgroundNode : public TImageBackgroundNodeGen {
  TAVREL_X3D_NODE(TImageBackgroundNode, TImageBackgroundNodeGen)
 public:
  using TImageBackgroundNodeGen::TImageBackgroundNodeGen;
  // The background base's active children, then "texture".
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
};

}  // namespace tavrel
