// CADPart: a CAD part placed in its assembly by the Transform-node recipe (centre, rotation,
// scale with its orientation, translation). Included by
// x3d/nodes/generated/X3DNodesCADGeometry.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TCADPartNode : public TCADPartNodeGen {
  TAVREL_X3D_NODE(TCADPartNode, TCADPartNodeGen)
 public:
  explicit TCADPartNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  // Destruction notifications see the whole node.
  ~TCADPartNode() override { Teardown(); }

  class TCADPartNodeTransformFunctionality : public TTransformFunctionality {
    TAVREL_CLASS(TCADPartNodeTransformFunctionality, TTransformFunctionality)
   public:
    using TTransformFunctionality::TTransformFunctionality;
    TNodeFunctionality* CopyForNode(TX3DNode* Parent) const override {
      return new TCADPartNodeTransformFunctionality(Parent);
    }
    void ApplyTransform(TTransformation& Transformation) const override;
  };

  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
};

}  // namespace tavrel
