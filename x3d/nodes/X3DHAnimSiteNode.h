// HAnimSite: a point of interest of a joint, placed by the full Transform recipe. Included by
// x3d/nodes/generated/X3DNodesHAnim.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class THAnimSiteNode : public THAnimSiteNodeGen {
  TAVREL_X3D_NODE(THAnimSiteNode, THAnimSiteNodeGen)
 public:
  explicit THAnimSiteNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

  class THAnimSiteNodeTransformFunctionality : public TTransformFunctionality {
    TAVREL_CLASS(THAnimSiteNodeTransformFunctionality, TTransformFunctionality)
   public:
    using TTransformFunctionality::TTransformFunctionality;
    void ApplyTransform(TTransformation& Transformation) const override;
  };

  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
};

}  // namespace tavrel
