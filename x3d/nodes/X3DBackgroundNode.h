// "Background": a background whose sides are image URLs. Included by
// x3d/nodes/generated/X3DNodesEnvironmentalEffects.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TBackgroundNode : public TBackgroundNodeGen {
  TAVREL_X3D_NODE(TBackgroundNode, TBackgroundNodeGen)
 public:
  using TBackgroundNodeGen::TBackgroundNodeGen;

  // The URL field of a side.
  TMFString* SideUrl(int32_t Side) const;
  // A new, unnamed ImageTexture (with this node's base URL) holding the side's URLs, nullptr
  // when the side has none. The caller owns it; every call makes a new one.
  TAbstractTextureNode* Texture(int32_t Side) override;
};

}  // namespace tavrel
