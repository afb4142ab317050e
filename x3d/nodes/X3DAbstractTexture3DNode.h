// The base of 3D (volume) textures: the image loaded on request (through the shared texture
// cache for files), kept until unloaded, freed with the node. Included by
// x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TCompositeImage;
class TTexturesVideosCache;

class TAbstractTexture3DNode : public TAbstractTexture3DNodeGen {
  TAVREL_X3D_NODE(TAbstractTexture3DNode, TAbstractTexture3DNodeGen)
 public:
  explicit TAbstractTexture3DNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  ~TAbstractTexture3DNode() override;

  // The alpha kind detected in the loaded data (does not load).
  TAutoAlphaChannel AlphaChannelData() const override { return FAlphaChannelData; }

  // Whether loading was tried (also true after a failed load).
  bool TextureLoaded() const { return FTextureLoaded; }
  // True: loads the data; false: releases it. Nothing when Value is the current one.
  void SetTextureLoaded(bool Value);
  // The loaded data (nullptr when there is none or nothing was loaded); the node keeps it.
  TEncodedImage* TextureImage() const { return FTextureImage; }
  TCompositeImage* TextureComposite() const { return FTextureComposite; }
  // The cache the data came from (it goes back there), or nullptr when the node owns it.
  TTexturesVideosCache* TextureCache() const { return FTextureCache; }

 protected:
  // Fills the data members below (all empty on entry); problems are warnings.
  virtual void LoadTextureData() {}

  TEncodedImage* FTextureImage = nullptr;
  TCompositeImage* FTextureComposite = nullptr;
  TTexturesVideosCache* FTextureCache = nullptr;
  TAutoAlphaChannel FAlphaChannelData = acNone;

  // Releases the data members (to the cache when it gave them); TextureLoaded stays.
  void FreeTextureData();

 private:
  bool FTextureLoaded = false;
};

}  // namespace tavrel
