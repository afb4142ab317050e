// The directional lights' base: the direction, an orthographic shadow projection and group scope
// unless the file says "global TRUE".
#pragma once

// Included by x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on; include that.

namespace tavrel {

class TAbstractDirectionalLightNode : public TAbstractDirectionalLightNodeGen {
  TAVREL_X3D_NODE(TAbstractDirectionalLightNode, TAbstractDirectionalLightNodeGen)
 public:
  explicit TAbstractDirectionalLightNode(const std::string& Name = std::string(),
                                         const std::string& BaseUrl = std::string());
  void TransformLightInstance(TLightInstance& Instance, const TTransformation& Transformation) const override;
  TVector3 GetProjectionLocationLocal() const override { return FdProjectionLocation->Value(); }
  void SetProjectionLocationLocal(const TVector3& Value) override { FdProjectionLocation->Send(Value); }
  TVector3 GetProjectionDirectionLocal() const override { return FdDirection->Value(); }
  void SetProjectionDirectionLocal(const TVector3& Value) override { FdDirection->Send(Value); }
  TMatrix4 ProjectionMatrix() const override;
  TMatrix4 ModelviewMatrix() const override;
  TMatrix4 ModelviewRotationMatrix() const override;
  void ShadowProjectionRange(const TBox3D& Box, float& Near, float& Far) const override;
  TVector4 HomogeneousPositionLocal() const override;

 protected:
  // Also the direction.
  void UpdateTraverseCopy(TTraverseCopy& Copy) const override;
};

}  // namespace tavrel
