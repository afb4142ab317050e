// HAnimSegment: a body part of a joint, placed by its translation, rotation and scale. Included by
// x3d/nodes/generated/X3DNodesHAnim.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class THAnimSegmentNode : public THAnimSegmentNodeGen {
  TAVREL_X3D_NODE(THAnimSegmentNode, THAnimSegmentNodeGen)
 public:
  explicit THAnimSegmentNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

  class THAnimSegmentNodeTransformFunctionality : public TTransformFunctionality {
    TAVREL_CLASS(THAnimSegmentNodeTransformFunctionality, TTransformFunctionality)
   public:
    using TTransformFunctionality::TTransformFunctionality;
    void ApplyTransform(TTransformation& Transformation) const override;
  };

  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
};

}  // namespace tavrel
