// Transform: translation, rotation, scale about a centre, applied to its subtree. Included by
// x3d/nodes/generated/X3DNodesGrouping.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TTransformNode : public TTransformNodeGen {
  TAVREL_X3D_NODE(TTransformNode, TTransformNodeGen)
 public:
  explicit TTransformNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

  class TTransformNodeTransformFunctionality : public TTransformFunctionality {
    TAVREL_CLASS(TTransformNodeTransformFunctionality, TTransformFunctionality)
   public:
    using TTransformFunctionality::TTransformFunctionality;
    void ApplyTransform(TTransformation& Transformation) const;
  };

  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
  void PrefetchTraverseData(bool WithChildren) const override;

 protected:
  // The fields applied directly, without going through the functionality object.
  void ApplyTraverseTransformation(TTransformation& Transformation) override;
};

}  // namespace tavrel
