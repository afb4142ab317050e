// GeneratedShadowMap: a depth texture the renderer draws from a light, when its "update" asks
// for it. Included by x3d/nodes/generated/X3DNodesEngineExtensions.h after the class it builds
// on; include that.
#pragma once

namespace tavrel {

class TGeneratedShadowMapNode : public TGeneratedShadowMapNodeGen {
  TAVREL_X3D_NODE(TGeneratedShadowMapNode, TGeneratedShadowMapNodeGen)
 public:
  explicit TGeneratedShadowMapNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

  // The update mode read from and written to "update".
  class TGenShadowMapGenTex : public TGeneratedTextureFunctionality {
    TAVREL_CLASS(TGenShadowMapGenTex, TGeneratedTextureFunctionality)
   public:
    using TGeneratedTextureFunctionality::TGeneratedTextureFunctionality;
    TNodeFunctionality* CopyForNode(TX3DNode* Parent) const override { return new TGenShadowMapGenTex(Parent); }
    TTextureUpdate Update() const override;
    void SetUpdate(TTextureUpdate Value) override;
  };
};

}  // namespace tavrel
