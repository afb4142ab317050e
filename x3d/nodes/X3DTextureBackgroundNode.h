// "TextureBackground": a background whose sides are texture nodes. Included by
// x3d/nodes/generated/X3DNodesEnvironmentalEffects.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TTextureBackgroundNode : public TTextureBackgroundNodeGen {
  TAVREL_X3D_NODE(TTextureBackgroundNode, TTextureBackgroundNodeGen)
 public:
  using TTextureBackgroundNodeGen::TTextureBackgroundNodeGen;

  // The texture field of a side.
  TSFNode* SideTexture(int32_t Side) const;
  // The node of the side's field when it is a texture node, else nullptr; not a copy.
  TAbstractTextureNode* Texture(int32_t Side) override;
};

}  // namespace tavrel
