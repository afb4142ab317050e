// MultiTexture: several textures applied together; it reports the strongest alpha kind among
// them. Included by x3d/nodes/generated/X3DNodesTexturing.h after the class it builds on;
// include that.
#pragma once

namespace tavrel {

class TMultiTextureNode : public TMultiTextureNodeGen {
  TAVREL_X3D_NODE(TMultiTextureNode, TMultiTextureNodeGen)
 public:
  using TMultiTextureNodeGen::TMultiTextureNodeGen;

  // The greatest EffectiveAlphaChannel of the single textures in "texture" (acNone for none).
  TAutoAlphaChannel AlphaChannelData() const override;
};

}  // namespace tavrel
