// RenderedTexture: a texture the renderer draws from a viewpoint, when its "update" asks for it.
// Included by x3d/nodes/generated/X3DNodesEngineExtensions.h after the class it builds on;
// include that.
#pragma once

namespace tavrel {

class TRenderedTextureNode : public TRenderedTextureNodeGen {
  TAVREL_X3D_NODE(TRenderedTextureNode, TRenderedTextureNodeGen)
 public:
  explicit TRenderedTextureNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

  // The update mode read from and written to "update".
  class TRenderedTextureGenTex : public TGeneratedTextureFunctionality {
    TAVREL_CLASS(TRenderedTextureGenTex, TGeneratedTextureFunctionality)
   public:
    using TGeneratedTextureFunctionality::TGeneratedTextureFunctionality;
    TNodeFunctionality* CopyForNode(TX3DNode* Parent) const override { return new TRenderedTextureGenTex(Parent); }
    TTextureUpdate Update() const override;
    void SetUpdate(TTextureUpdate Value) override;
  };
};

}  // namespace tavrel
