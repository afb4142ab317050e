// GeneratedCubeMapTexture: a cube map the renderer draws from the node's position, when its
// "update" asks for it. Included by x3d/nodes/generated/X3DNodesCubeMapTexturing.h after the
// class it builds on; include that.
#pragma once

namespace tavrel {

class TGeneratedCubeMapTextureNode : public TGeneratedCubeMapTextureNodeGen {
  TAVREL_X3D_NODE(TGeneratedCubeMapTextureNode, TGeneratedCubeMapTextureNodeGen)
 public:
  explicit TGeneratedCubeMapTextureNode(const std::string& Name = std::string(),
                                        const std::string& BaseUrl = std::string());
  // Destruction notifications see the whole node.
  ~TGeneratedCubeMapTextureNode() override { Teardown(); }

  // The update mode read from and written to "update".
  class TGenCubeMapGenTex : public TGeneratedTextureFunctionality {
    TAVREL_CLASS(TGenCubeMapGenTex, TGeneratedTextureFunctionality)
   public:
    using TGeneratedTextureFunctionality::TGeneratedTextureFunctionality;
    TNodeFunctionality* CopyForNode(TX3DNode* Parent) const override { return new TGenCubeMapGenTex(Parent); }
    TTextureUpdate Update() const override;
    void SetUpdate(TTextureUpdate Value) override;
  };
};

}  // namespace tavrel
