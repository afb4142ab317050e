// "Fog", the bindable fog of a whole scene, and the fog functionality through which the renderer
// sees both Fog and LocalFog. Included by x3d/nodes/generated/X3DNodesEnvironmentalEffects.h
// after the class it builds on; include that.
#pragma once

namespace tavrel {

// The position of a "fogType" value among "LINEAR", "EXPONENTIAL".
enum TFogType : uint8_t { ftLinear, ftExponential };

// What the renderer needs of a fog node.
class TFogFunctionality : public TNodeFunctionality {
  TAVREL_CLASS(TFogFunctionality, TNodeFunctionality)
 public:
  using TNodeFunctionality::TNodeFunctionality;
  virtual TVector3 Color() const = 0;
  virtual TFogType FogType() const = 0;
  // The field's value, not scaled (the renderer multiplies by TransformScale).
  virtual float VisibilityRange() const = 0;
  virtual float TransformScale() const = 0;
  virtual bool Volumetric() const = 0;
  virtual TVector3 VolumetricDirection() const = 0;
  virtual float VolumetricVisibilityStart() const = 0;
};

class TFogNode : public TFogNodeGen {
  TAVREL_X3D_NODE(TFogNode, TFogNodeGen)
 public:
  explicit TFogNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

  TFogFunctionality* FogFunctionality() const { return FFogFunctionality; }
  // The scene's fog stack.
  TX3DBindableStackBasic* BindableStack(TX3DEventsEngine* Scene) const override;

 protected:
  // The scene shows a change that is not one of geometry.
  void BindReceived(TX3DEventsEngine* Scene, bool Value) override;

 private:
  TFogFunctionality* FFogFunctionality;
};

}  // namespace tavrel
