// The base of the textures of one image: its "alphaChannel" field overrides the detected kind.
// Included by x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TAbstractSingleTextureNode : public TAbstractSingleTextureNodeGen {
  TAVREL_X3D_NODE(TAbstractSingleTextureNode, TAbstractSingleTextureNodeGen)
 public:
  using TAbstractSingleTextureNodeGen::TAbstractSingleTextureNodeGen;
  // "alphaChannel" when it is not "AUTO", else AlphaChannelData.
  TAutoAlphaChannel EffectiveAlphaChannel() const override;
};

}  // namespace tavrel
