// PhysicalMaterial: the metallic-roughness material; its material information reads and writes
// the node's fields on every call. Included by x3d/nodes/generated/X3DNodesShape.h after the class
// it builds on; include that.
#pragma once

#include <memory>

#include "x3d/nodes/X3DMaterialInfo.h"

namespace tavrel {

class TPhysicalMaterialNode : public TPhysicalMaterialNodeGen {
  TAVREL_X3D_NODE(TPhysicalMaterialNode, TPhysicalMaterialNodeGen)
 public:
  explicit TPhysicalMaterialNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  ~TPhysicalMaterialNode() override;

  class TMyPhysicalMaterialInfo : public TPhysicalMaterialInfo {
    TAVREL_CLASS(TMyPhysicalMaterialInfo, TPhysicalMaterialInfo)
   public:
    explicit TMyPhysicalMaterialInfo(TPhysicalMaterialNode* Node) : TPhysicalMaterialInfo(Node), FNode(Node) {}
    TVector3 BaseColor() const override;
    void SetBaseColor(const TVector3& Value) override;
    float Metallic() const override;
    float Roughness() const override;
    TVector3 EmissiveLikeColor() const override;
    void SetEmissiveLikeColor(const TVector3& Value) override;
    float Transparency() const override;
    void SetTransparency(float Value) override;
    // "baseTexture" when it holds a single texture, else the appearance's "texture".
    TX3DNode* MainTexture(TAppearanceNode* Appearance, TVRML1State* Vrml1State) override;
    TX3DNode* MainTextureMapping(TAppearanceNode* Appearance, TVRML1State* Vrml1State, TX3DNode* Geometry,
                                 int32_t& TexCoordIndex) override;

   private:
    TPhysicalMaterialNode* FNode;
  };

  TMaterialInfo* MaterialInfo() override;

 private:
  std::unique_ptr<TMyPhysicalMaterialInfo> FMaterialInfo;
};

}  // namespace tavrel
