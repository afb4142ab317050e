// UnlitMaterial: a material shown in its emissive colour (white by default) without lighting.
// Included by x3d/nodes/generated/X3DNodesShape.h after the class it builds on; include that.
#pragma once

#include <memory>

#include "x3d/nodes/X3DMaterialInfo.h"

namespace tavrel {

class TUnlitMaterialNode : public TUnlitMaterialNodeGen {
  TAVREL_X3D_NODE(TUnlitMaterialNode, TUnlitMaterialNodeGen)
 public:
  explicit TUnlitMaterialNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  ~TUnlitMaterialNode() override;

  class TMyUnlitMaterialInfo : public TUnlitMaterialInfo {
    TAVREL_CLASS(TMyUnlitMaterialInfo, TUnlitMaterialInfo)
   public:
    explicit TMyUnlitMaterialInfo(TUnlitMaterialNode* Node) : TUnlitMaterialInfo(Node), FNode(Node) {}
    TVector3 EmissiveLikeColor() const override;
    void SetEmissiveLikeColor(const TVector3& Value) override;
    float Transparency() const override;
    void SetTransparency(float Value) override;
    // "emissiveTexture" when it holds a single texture, else the appearance's "texture".
    TX3DNode* MainTexture(TAppearanceNode* Appearance, TVRML1State* Vrml1State) override;
    TX3DNode* MainTextureMapping(TAppearanceNode* Appearance, TVRML1State* Vrml1State, TX3DNode* Geometry,
                                 int32_t& TexCoordIndex) override;

   private:
    TUnlitMaterialNode* FNode;
  };

  TMaterialInfo* MaterialInfo() override;

 private:
  std::unique_ptr<TMyUnlitMaterialInfo> FMaterialInfo;
};

}  // namespace tavrel
