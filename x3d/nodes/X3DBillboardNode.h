// "Billboard": a group turned towards the camera, about axisOfRotation or (with a zero axis)
// freely. The scene tells it the camera; until then it behaves as a plain group.
#pragma once

// Included by x3d/nodes/generated/X3DNodesNavigation.h after the class it builds on; include that.

namespace tavrel {

class TBillboardNode : public TBillboardNodeGen {
  TAVREL_X3D_NODE(TBillboardNode, TBillboardNodeGen)
 public:
  explicit TBillboardNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

  // The rotation towards the camera, applied while the Billboard is traversed.
  class TBillboardNodeTransformFunctionality : public TTransformFunctionality {
    TAVREL_CLASS(TBillboardNodeTransformFunctionality, TTransformFunctionality)
   public:
    using TTransformFunctionality::TTransformFunctionality;
    TNodeFunctionality* CopyForNode(TX3DNode* Parent) const override { return new TBillboardNodeTransformFunctionality(Parent); }
    void ApplyTransform(TTransformation& Transformation) const override;
  };

  // The camera in the scene's coordinates; sets CameraViewKnown.
  void SetCameraViewVectors(const TViewVectors& View);
  const TViewVectors& CameraView() const { return FCameraView; }
  bool CameraViewKnown() const { return FCameraViewKnown; }

  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;

 private:
  TViewVectors FCameraView{TVector3(0, 0, 0), TVector3(0, 0, -1), TVector3(0, 1, 0)};
  bool FCameraViewKnown = false;
};

}  // namespace tavrel
