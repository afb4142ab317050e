// Material information: the colours and transparency of a shape's material, read the same way
// whatever material node the shape uses. Each material node gives an object of one of the three
// families (Phong, unlit, physical).
#pragma once

#include "math/TavrelVectors.h"
#include "x3d/nodes/X3DNodes.h"

namespace tavrel {

class TVRML1State;
class TAppearanceNode;

class TMaterialInfo : public TObject {
  TAVREL_CLASS(TMaterialInfo, TObject)
 public:
  explicit TMaterialInfo(TX3DNode* Node) : FNode(Node) {}
  // The node that made it.
  TX3DNode* Node() const { return FNode; }

  virtual TVector3 MainColor() const = 0;
  virtual void SetMainColor(const TVector3& Value) = 0;
  virtual TVector3 EmissiveLikeColor() const = 0;
  virtual void SetEmissiveLikeColor(const TVector3& Value) = 0;
  // 0 = opaque.
  virtual float Transparency() const = 0;
  virtual void SetTransparency(float Value) = 0;
  // The texture node that carries the main colour, or nullptr.
  virtual TX3DNode* MainTexture(TAppearanceNode* Appearance, TVRML1State* Vrml1State) = 0;
  // The same texture and the index of its texture coordinates (-1 when none).
  virtual TX3DNode* MainTextureMapping(TAppearanceNode* Appearance, TVRML1State* Vrml1State, TX3DNode* Geometry,
                                       int32_t& TexCoordIndex) = 0;

  float Opacity() const { return 1 - Transparency(); }
  // Transparency 1 - Value, Value clamped to 0 .. 1 (a warning below -0.001).
  void SetOpacity(float Value);

 private:
  TX3DNode* FNode;
};

class TPhongMaterialInfo : public TMaterialInfo {
  TAVREL_CLASS(TPhongMaterialInfo, TMaterialInfo)
 public:
  using TMaterialInfo::TMaterialInfo;
  TVector3 MainColor() const override { return DiffuseLikeColor(); }
  void SetMainColor(const TVector3& Value) override { SetDiffuseLikeColor(Value); }

  virtual TVector3 DiffuseLikeColor() const = 0;
  virtual void SetDiffuseLikeColor(const TVector3& Value) = 0;
  virtual TVector3 SpecularLikeColor() const = 0;
  virtual void SetSpecularLikeColor(const TVector3& Value) = 0;
  virtual TVector3 AmbientColor() const = 0;
  // 0 .. 1.
  virtual float Shininess() const = 0;
  virtual TVector3 ReflectionColor() const = 0;
  virtual TVector3 TransmissionColor() const;
  virtual TVector3 ReflSpecular() const { return ReflectionColor(); }
  virtual TVector3 ReflDiffuse() const { return DiffuseLikeColor(); }
  virtual TVector3 TransSpecular() const { return TransmissionColor(); }
  virtual TVector3 TransDiffuse() const;
  virtual float ReflSpecularExp() const { return 1000000; }
  virtual float TransSpecularExp() const { return 1000000; }

  // Shininess * 128, clamped to 0 .. 128.
  float ShininessExp() const;
  // Ambient, diffuse and specular colours all exactly black.
  bool EmissiveOnly() const;
};

class TUnlitMaterialInfo : public TMaterialInfo {
  TAVREL_CLASS(TUnlitMaterialInfo, TMaterialInfo)
 public:
  using TMaterialInfo::TMaterialInfo;
  TVector3 MainColor() const override { return EmissiveLikeColor(); }
  void SetMainColor(const TVector3& Value) override { SetEmissiveLikeColor(Value); }
};

class TPhysicalMaterialInfo : public TMaterialInfo {
  TAVREL_CLASS(TPhysicalMaterialInfo, TMaterialInfo)
 public:
  using TMaterialInfo::TMaterialInfo;
  TVector3 MainColor() const override { return BaseColor(); }
  void SetMainColor(const TVector3& Value) override { SetBaseColor(Value); }
  virtual TVector3 BaseColor() const = 0;
  virtual void SetBaseColor(const TVector3& Value) = 0;
  virtual float Metallic() const = 0;
  virtual float Roughness() const = 0;
};

}  // namespace tavrel
