// MatrixTransform (X3D files): its children transformed by "matrix". Included by
// x3d/nodes/generated/X3DNodesEngineExtensions.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TMatrixTransformNode : public TMatrixTransformNodeGen {
  TAVREL_X3D_NODE(TMatrixTransformNode, TMatrixTransformNodeGen)
 public:
  explicit TMatrixTransformNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

  class TMatrixTransformNodeTransformFunctionality : public TTransformFunctionality {
    TAVREL_CLASS(TMatrixTransformNodeTransformFunctionality, TTransformFunctionality)
   public:
    using TTransformFunctionality::TTransformFunctionality;
    TNodeFunctionality* CopyForNode(TX3DNode* Parent) const override {
      return new TMatrixTransformNodeTransformFunctionality(Parent);
    }
    void ApplyTransform(TTransformation& Transformation) const override;
  };

  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
};

}  // namespace tavrel
