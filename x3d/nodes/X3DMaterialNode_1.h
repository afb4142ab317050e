// The VRML 1.0 Material: one material information per material index, reading the values at
// that index of the node's multi-valued fields. Included by x3d/nodes/generated/X3DNodesVrml10.h
// after the class it builds on; include that.
#pragma once

#include <memory>
#include <vector>

#include "x3d/nodes/X3DMaterialInfo.h"

namespace tavrel {

class TMaterialNode_1 : public TMaterialNode_1Gen {
  TAVREL_X3D_NODE(TMaterialNode_1, TMaterialNode_1Gen)
 public:
  using TMaterialNode_1Gen::TMaterialNode_1Gen;
  ~TMaterialNode_1() override;

  // The material at one index: each value is the field's value at the index, the last one for
  // a larger index, the VRML 1.0 default for an empty field.
  class TMaterialInfo_1 : public TPhongMaterialInfo {
    TAVREL_CLASS(TMaterialInfo_1, TPhongMaterialInfo)
   public:
    TMaterialInfo_1(TMaterialNode_1* Node, int32_t Index) : TPhongMaterialInfo(Node), FMaterial(Node), FIndex(Index) {}
    int32_t Index() const { return FIndex; }
    TVector3 DiffuseLikeColor() const override;
    void SetDiffuseLikeColor(const TVector3& Value) override;
    TVector3 SpecularLikeColor() const override;
    void SetSpecularLikeColor(const TVector3& Value) override;
    TVector3 EmissiveLikeColor() const override;
    void SetEmissiveLikeColor(const TVector3& Value) override;
    TVector3 AmbientColor() const override;
    float Shininess() const override;
    TVector3 ReflectionColor() const override;
    float Transparency() const override;
    void SetTransparency(float Value) override;
    TVector3 ReflSpecular() const override;
    TVector3 ReflDiffuse() const override;
    TVector3 TransSpecular() const override;
    TVector3 TransDiffuse() const override;
    float ReflSpecularExp() const override;
    float TransSpecularExp() const override;
    TX3DNode* MainTexture(TAppearanceNode* Appearance, TVRML1State* Vrml1State) override;
    TX3DNode* MainTextureMapping(TAppearanceNode* Appearance, TVRML1State* Vrml1State, TX3DNode* Geometry,
                                 int32_t& TexCoordIndex) override;

   private:
    TMaterialNode_1* FMaterial;
    int32_t FIndex;
  };

  // The information of material Index (>= 0): made on the first call, owned by the node.
  TMaterialInfo_1* MaterialInfo(int32_t Index = 0);

 private:
  std::vector<std::unique_ptr<TMaterialInfo_1>> FMaterialInfos;
};

}  // namespace tavrel
