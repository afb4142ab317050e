// Material: the Phong material of X3D (VRML 1.0 has its own). Its material information reads
// and writes the node's fields on every call. Included by x3d/nodes/generated/X3DNodesShape.h
// after the class it builds on; include that.
#pragma once

#include <memory>

#include "x3d/nodes/X3DMaterialInfo.h"

namespace tavrel {

class TMaterialNode : public TMaterialNodeGen {
  TAVREL_X3D_NODE(TMaterialNode, TMaterialNodeGen)
 public:
  explicit TMaterialNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  ~TMaterialNode() override;

  class TMyMaterialInfo : public TPhongMaterialInfo {
    TAVREL_CLASS(TMyMaterialInfo, TPhongMaterialInfo)
   public:
    explicit TMyMaterialInfo(TMaterialNode* Node) : TPhongMaterialInfo(Node), FNode(Node) {}
    TVector3 DiffuseLikeColor() const override;
    void SetDiffuseLikeColor(const TVector3& Value) override;
    TVector3 SpecularLikeColor() const override;
    void SetSpecularLikeColor(const TVector3& Value) override;
    // "diffuseColor" times "ambientIntensity".
    TVector3 AmbientColor() const override;
    float Shininess() const override;
    // "mirror" in each component.
    TVector3 ReflectionColor() const override;
    // The first item of the engine's "reflSpecular" and the like, the Phong default when empty.
    TVector3 ReflSpecular() const override;
    TVector3 ReflDiffuse() const override;
    TVector3 TransSpecular() const override;
    TVector3 TransDiffuse() const override;
    float ReflSpecularExp() const override;
    float TransSpecularExp() const override;
    TVector3 EmissiveLikeColor() const override;
    void SetEmissiveLikeColor(const TVector3& Value) override;
    float Transparency() const override;
    void SetTransparency(float Value) override;
    // "diffuseTexture" when it holds a single texture, else the appearance's "texture".
    TX3DNode* MainTexture(TAppearanceNode* Appearance, TVRML1State* Vrml1State) override;
    TX3DNode* MainTextureMapping(TAppearanceNode* Appearance, TVRML1State* Vrml1State, TX3DNode* Geometry,
                                 int32_t& TexCoordIndex) override;

   private:
    TMaterialNode* FNode;
  };

  TMaterialInfo* MaterialInfo() override;

 private:
  std::unique_ptr<TMyMaterialInfo> FMaterialInfo;
};

}  // namespace tavrel
