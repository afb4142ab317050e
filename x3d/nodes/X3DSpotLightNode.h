// "SpotLight": a positional light with a cone, a perspective shadow projection and the values
// the renderer's spot attenuation needs.
#pragma once

// Included by x3d/nodes/generated/X3DNodesLighting.h after the class it builds on; include that.

namespace tavrel {

class TSpotLightNode : public TSpotLightNodeGen {
  TAVREL_X3D_NODE(TSpotLightNode, TSpotLightNodeGen)
 public:
  using TSpotLightNodeGen::TSpotLightNodeGen;
  void TransformLightInstance(TLightInstance& Instance, const TTransformation& Transformation) const override;
  TVector3 GetProjectionDirectionLocal() const override { return FdDirection->Value(); }
  void SetProjectionDirectionLocal(const TVector3& Value) override { FdDirection->Send(Value); }
  TMatrix4 ProjectionMatrix() const override;
  TMatrix4 ModelviewMatrix() const override;
  TMatrix4 ModelviewRotationMatrix() const override;
  void ShadowProjectionRange(const TBox3D& Box, float& Near, float& Far) const override;

  // projectionAngle when above 0 (or not a number), else twice cutOffAngle.
  float ProjectionAngle() const;
  // cutOffAngle in degrees, at most 90.
  float CutOffAngleDegrees() const;
  float CosCutOffAngle() const;
  // 0 when beamWidth >= cutOffAngle, else 0.5 / max(beamWidth, 0.0001), at most 128.
  float SpotExponent() const;
};

}  // namespace tavrel
