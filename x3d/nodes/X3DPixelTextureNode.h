// PixelTexture: a 2D texture of the image written in the node. Included by
// x3d/nodes/generated/X3DNodesTexturing.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TPixelTextureNode : public TPixelTextureNodeGen {
  TAVREL_X3D_NODE(TPixelTextureNode, TPixelTextureNodeGen)
 public:
  using TPixelTextureNodeGen::TPixelTextureNodeGen;

  // "inlined image (width = ..; height = ..; with alpha = ..)", or "none" for an empty image.
  std::string TextureDescription() const override;

 protected:
  void LoadTextureData(bool& WasCacheUsed) override;
};

}  // namespace tavrel
