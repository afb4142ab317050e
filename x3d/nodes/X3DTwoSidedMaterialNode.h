// TwoSidedMaterial: a Phong material whose front values serve both sides (separate back colours
// are not carried out: asking for the diffuse colour with "separateBackColor" TRUE warns once).
// Included by x3d/nodes/generated/X3DNodesShape.h after the class it builds on; include that.
#pragma once

#include <memory>

#include "x3d/nodes/X3DMaterialInfo.h"

namespace tavrel {

class TTwoSidedMaterialNode : public TTwoSidedMaterialNodeGen {
  TAVREL_X3D_NODE(TTwoSidedMaterialNode, TTwoSidedMaterialNodeGen)
 public:
  explicit TTwoSidedMaterialNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  ~TTwoSidedMaterialNode() override;

  class TTwoSidedMaterialInfo : public TPhongMaterialInfo {
    TAVREL_CLASS(TTwoSidedMaterialInfo, TPhongMaterialInfo)
   public:
    explicit TTwoSidedMaterialInfo(TTwoSidedMaterialNode* Node) : TPhongMaterialInfo(Node), FNode(Node) {}
    // The front "diffuseColor"; warns once when "separateBackColor" is TRUE.
    TVector3 DiffuseLikeColor() const override;
    void SetDiffuseLikeColor(const TVector3& Value) override;
    TVector3 SpecularLikeColor() const override;
    void SetSpecularLikeColor(const TVector3& Value) override;
    TVector3 AmbientColor() const override;
    float Shininess() const override;
    TVector3 ReflectionColor() const override { return TVector3(0, 0, 0); }
    TVector3 EmissiveLikeColor() const override;
    void SetEmissiveLikeColor(const TVector3& Value) override;
    float Transparency() const override;
    void SetTransparency(float Value) override;
    // The appearance's "texture".
    TX3DNode* MainTexture(TAppearanceNode* Appearance, TVRML1State* Vrml1State) override;
    TX3DNode* MainTextureMapping(TAppearanceNode* Appearance, TVRML1State* Vrml1State, TX3DNode* Geometry,
                                 int32_t& TexCoordIndex) override;
    bool Warned() const { return FWarned; }

   private:
    TTwoSidedMaterialNode* FNode;
    mutable bool FWarned = false;
  };

  TMaterialInfo* MaterialInfo() override;

 private:
  std::unique_ptr<TTwoSidedMaterialInfo> FMaterialInfo;
};

}  // namespace tavrel
