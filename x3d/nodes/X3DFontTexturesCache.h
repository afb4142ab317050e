// The shared cache's second role: one texture node per loaded font and blending mode, showing the
// font's glyph atlas to the text nodes, given back with FreeFontTexture.
#pragma once

#include <memory>
#include <vector>

#include "x3d/nodes/X3DNodesCache.h"
#include "x3d/nodes/generated/X3DNodesTexturing.h"

namespace tavrel {

class TTextureFontData;

// The pixel texture of a font's atlas: renderers keep its resources across shapes (it is never
// registered, so files cannot make one).
class TInternalReusedPixelTextureNode : public TPixelTextureNode {
  TAVREL_X3D_NODE(TInternalReusedPixelTextureNode, TPixelTextureNode)
 public:
  using TPixelTextureNode::TPixelTextureNode;
};

class TX3DFontTexturesCache : public TX3DNodesCache {
 public:
  struct TCachedFontTexture {
    const TTextureFontData* Font = nullptr;
    std::string Url;  // the atlas image's, for the log lines
    bool Blending = false;
    int32_t References = 1;
    TPixelTextureNode* Node = nullptr;
  };

  TX3DFontTexturesCache() = default;
  ~TX3DFontTexturesCache() override;

  // The texture node of Font's atlas (alpha channel "BLENDING" or "TEST"), one per font and
  // blending; Exception for a font without loaded data (nullptr or without an atlas).
  TPixelTextureNode* LoadFontTexture(const TTextureFontData* Font, bool Blending);
  // Gives one reference back; nothing for nullptr; EInternalError for a node not from here.
  void FreeFontTexture(TPixelTextureNode*& Node);
  int32_t FontTexturesCount() const { return static_cast<int32_t>(FFontTextures.size()); }
  bool Empty() const override { return TX3DNodesCache::Empty() && FFontTextures.empty(); }

 private:
  std::vector<std::unique_ptr<TCachedFontTexture>> FFontTextures;
};

}  // namespace tavrel
