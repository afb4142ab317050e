// The base of 2D textures: pixel data loaded lazily on the first query (through the shared
// texture and video cache when it comes from a URL), kept until unloaded, freed with the node.
// Included by x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TCompositeImage;
class TEncodedImage;
class TTexturesVideosCache;
class TVideo;

// Warn when a texture loads from an absolute file name (on by default).
extern bool WarnAboutAbsoluteFilenames;

// Gives a texture's image and composite back to the cache they came from, or frees them when no
// cache holds them (a composite owns its first image only when it says so; the image is freed
// once); both become null.
void ReleaseTextureImage(TTexturesVideosCache* Cache, TEncodedImage*& Image, TCompositeImage*& Composite);

class TAbstractTexture2DNode : public TAbstractTexture2DNodeGen {
  TAVREL_X3D_NODE(TAbstractTexture2DNode, TAbstractTexture2DNodeGen)
 public:
  explicit TAbstractTexture2DNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  ~TAbstractTexture2DNode() override;

  // The alpha kind detected in the loaded data (does not load).
  TAutoAlphaChannel AlphaChannelData() const override { return FAlphaChannelData; }

  // Whether loading was tried (also true after a failed load: nothing retries until unloaded).
  bool TextureLoaded() const { return FTextureLoaded; }
  // The data was loaded from the node's fields and they were written since (a URL edited in
  // place that told nobody, say): it may not be what they name now. Never for data given to the
  // node directly (TImageTextureNode::SetTextureImage), nor for a MovieTexture (the scene's time
  // writes its outputs at every step).
  bool TextureDataWritten() const {
    return FTextureDataFromFields && FTextureLoaded && ChangeCounter() != FTextureDataCounter;
  }
  // True: frees the data, then loads it; false: frees it. Nothing when Value is the current one.
  void SetTextureLoaded(bool Value);
  // The data, loaded first when needed; nullptr when there is none. The node keeps owning it.
  TEncodedImage* GetTextureImage();
  TCompositeImage* GetTextureComposite();
  TVideo* GetTextureVideo();
  // An image with pixel data.
  bool IsTextureImage();
  // A video whose first frame has a size.
  bool IsTextureVideo();
  // The resolved URL the data came from; empty when it came from no URL.
  const std::string& TextureUsedFullUrl() const { return FTextureUsedFullUrl; }
  // The cache the data came from (the data is given back to it), or nullptr.
  TTexturesVideosCache* TextureCache() const { return FTextureCache; }

 protected:
  // Fills the data members; WasCacheUsed tells whether they came from the shared cache. Here:
  // nothing loads, with a warning.
  virtual void LoadTextureData(bool& WasCacheUsed);
  // Frees the data (through the cache when it came from there); TextureLoaded stays.
  void FreeTextureData();

  TEncodedImage* FTextureImage = nullptr;
  TCompositeImage* FTextureComposite = nullptr;
  TVideo* FTextureVideo = nullptr;
  TAutoAlphaChannel FAlphaChannelData = acNone;
  TTexturesVideosCache* FTextureCache = nullptr;
  bool FTextureLoaded = false;
  // The data was loaded from the fields, when the node's change counter was FTextureDataCounter.
  bool FTextureDataFromFields = false;
  uint64_t FTextureDataCounter = 0;
  std::string FTextureUsedFullUrl;
};

// The data of Texture, or of each texture of a MultiTexture or side of a composed cube map, that
// was loaded before their fields were written (TextureDataWritten) is loaded again: what a query
// after the unloading that a told change does would load. Data not loaded is loaded (so that its
// alpha is known before the texture is drawn), and a composed cube map whose sides loaded takes
// their alpha. Any other node is left alone.
void ReloadWrittenTextureData(TX3DNode* Texture);

}  // namespace tavrel
