// The positional lights' base: a point or spot light is global unless the file says otherwise,
// has a location, a radius scaled with its transformation and attenuation.
#pragma once

// Included by x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on; include that.

namespace tavrel {

class TAbstractPositionalLightNode : public TAbstractPositionalLightNodeGen {
  TAVREL_X3D_NODE(TAbstractPositionalLightNode, TAbstractPositionalLightNodeGen)
 public:
  explicit TAbstractPositionalLightNode(const std::string& Name = std::string(),
                                        const std::string& BaseUrl = std::string());
  void TransformLightInstance(TLightInstance& Instance, const TTransformation& Transformation) const override;
  TVector3 GetProjectionLocationLocal() const override { return FdLocation->Value(); }
  void SetProjectionLocationLocal(const TVector3& Value) override { FdLocation->Send(Value); }
  // Point lights: the nearest and farthest distance of the box from the world location (0 inside).
  void ShadowProjectionRange(const TBox3D& Box, float& Near, float& Far) const override;
  TVector4 HomogeneousPositionLocal() const override;
  // radius >= 0.
  virtual bool HasRadius() const { return FdRadius->Value() >= 0; }
  // False for attenuation (1, 0, 0) and (0, 0, 0).
  bool HasAttenuation() const;
};

}  // namespace tavrel
