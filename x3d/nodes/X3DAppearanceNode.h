// Appearance: its active children, the CommonSurfaceShader among its shaders and the material
// information used when it has no usable material (unlit white). Included by
// x3d/nodes/generated/X3DNodesShape.h after the class it builds on; include that.
#pragma once

#include <memory>

#include "x3d/nodes/X3DMaterialInfo.h"

namespace tavrel {

class TAppearanceNode : public TAppearanceNodeGen {
  TAVREL_X3D_NODE(TAppearanceNode, TAppearanceNodeGen)
 public:
  explicit TAppearanceNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  ~TAppearanceNode() override;

  // Emissive white, opaque, the appearance's texture with no particular texture coordinates.
  // (The class name is spelled so on purpose: it is the name the engine has always used.)
  class TAppearanceFallbacktMaterialInfo : public TUnlitMaterialInfo {
    TAVREL_CLASS(TAppearanceFallbacktMaterialInfo, TUnlitMaterialInfo)
   public:
    using TUnlitMaterialInfo::TUnlitMaterialInfo;
    TVector3 EmissiveLikeColor() const override { return TVector3(1, 1, 1); }
    void SetEmissiveLikeColor(const TVector3&) override {}
    float Transparency() const override { return 0; }
    void SetTransparency(float) override {}
    TX3DNode* MainTexture(TAppearanceNode* Appearance, TVRML1State* Vrml1State) override;
    TX3DNode* MainTextureMapping(TAppearanceNode* Appearance, TVRML1State* Vrml1State, TX3DNode* Geometry,
                                 int32_t& TexCoordIndex) override;
  };

  // fillProperties, lineProperties, material, the shaders, texture, textureTransform.
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
  // The first CommonSurfaceShader of "shaders", else nullptr.
  TX3DNode* FindCommonSurfaceShader() const;
  // Made on first use, owned by the node.
  TAppearanceFallbacktMaterialInfo* FallbackMaterialInfo();
  // What the traverse state uses: the CommonSurfaceShader's information (through
  // CommonSurfaceShaderInfo, when set), else the material's, else the fallback.
  TMaterialInfo* ShapeMaterialInfo();

  // The material information of a CommonSurfaceShader node; set by the module of that node.
  static inline TMaterialInfo* (*CommonSurfaceShaderInfo)(TX3DNode* Shader) = nullptr;

 private:
  std::unique_ptr<TAppearanceFallbacktMaterialInfo> FFallbackMaterialInfo;
};

// The texture of an appearance's "texture" field (any texture node, MultiTexture included), else
// nullptr; nullptr for no appearance.
TX3DNode* AppearanceTexture(TAppearanceNode* Appearance);

}  // namespace tavrel
