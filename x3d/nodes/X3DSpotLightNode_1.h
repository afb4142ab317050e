// The VRML 1.0 SpotLight: at (0, 0, 1) by default, without a radius, its cone from "dropOffRate"
// and "cutOffAngle"; unless global, it lights what follows it in its separator.
// Included by x3d/nodes/generated/X3DNodesVrml10.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TSpotLightNode_1 : public TSpotLightNode_1Gen {
  TAVREL_X3D_NODE(TSpotLightNode_1, TSpotLightNode_1Gen)
 public:
  explicit TSpotLightNode_1(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  int32_t LightScope() const override { return TraverseCopy().Global ? 0 : 2; }
  bool HasRadius() const override { return false; }
  // dropOffRate * 128, clamped to 0 .. 128.
  float SpotExponent() const;
  // cutOffAngle in degrees, at most 90.
  float SpotCutOffDeg() const;
  float SpotCosCutOffAngle() const;
  void TransformLightInstance(TLightInstance& Instance, const TTransformation& Transformation) const override;
  TVector3 GetProjectionDirectionLocal() const override { return FdDirection->Value(); }
  void SetProjectionDirectionLocal(const TVector3& Value) override { FdDirection->Send(Value); }
  TMatrix4 ProjectionMatrix() const override;
  TMatrix4 ModelviewMatrix() const override;
  TMatrix4 ModelviewRotationMatrix() const override;
  void ShadowProjectionRange(const TBox3D& Box, float& Near, float& Far) const override;
};

}  // namespace tavrel
