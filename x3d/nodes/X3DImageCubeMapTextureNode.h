// ImageCubeMapTexture: a cube map read from a DDS or KTX file of "url". Included by
// x3d/nodes/generated/X3DNodesCubeMapTexturing.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TCompositeImage;

class TImageCubeMapTextureNode : public TImageCubeMapTextureNodeGen {
  TAVREL_X3D_NODE(TImageCubeMapTextureNode, TImageCubeMapTextureNodeGen)
 public:
  using TImageCubeMapTextureNodeGen::TImageCubeMapTextureNodeGen;
  // Destruction notifications see the whole node.
  ~TImageCubeMapTextureNode() override { Teardown(); }

  TAutoAlphaChannel AlphaChannelData() const override { return FAlphaChannelData; }
  // The first URL that reads as a cube map with all six sides (the caller owns it), or nullptr
  // with warnings. Sets the alpha kind from its first image.
  TCompositeImage* LoadImage();

 private:
  TAutoAlphaChannel FAlphaChannelData = acNone;
};

}  // namespace tavrel
