// ImageTexture: a 2D texture loaded from the first of its URLs that loads, through the shared
// texture cache. Included by x3d/nodes/generated/X3DNodesTexturing.h after the class it builds
// on; include that.
#pragma once

namespace tavrel {

class TImageTextureNode : public TImageTextureNodeGen {
  TAVREL_X3D_NODE(TImageTextureNode, TImageTextureNodeGen)
 public:
  using TImageTextureNodeGen::TImageTextureNodeGen;

  // "image from file "<url>"", or "none" when nothing came from a URL.
  std::string TextureDescription() const override;
  // Makes Image the node's data (taken when OwnsImage, else copied); no cache. A non-empty
  // NewUrl becomes TextureUsedFullUrl and the only "url" item (without an event or a reload).
  // The scene hears of new texture settings so its shapes refresh their textures.
  void SetTextureImage(TEncodedImage* Image, bool OwnsImage, const std::string& NewUrl = std::string());

 protected:
  void LoadTextureData(bool& WasCacheUsed) override;
};

}  // namespace tavrel
