// The shared cache of texture images and videos: each (URL, load options) pair is loaded once,
// every user gets the same object, users are counted, and the data is freed when the last user
// gives it back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "images/TavrelVideos.h"

namespace tavrel {

class TCompositeImage;

// Log lines of the texture half and the video half of the cache.
extern bool TextureCacheLog;
extern bool VideoCacheLog;

// How texture loading reaches the composite images (DDS, KTX: mipmaps, cube maps, volumes).
// The composite module installs these; while they are unset every file loads as one image.
struct TCompositeTextureHooks {
  // True for a URL whose MIME type is one of the composite formats.
  bool (*MatchesMimeType)(const std::string& Url) = nullptr;
  // Loads the whole composite; FirstImage receives its first image, which the composite must
  // no longer own (the caller frees it). Raises the loader's exception, leaving nothing behind.
  TCompositeImage* (*Load)(const std::string& Url, TLoadImageOptions Options, TEncodedImage*& FirstImage) = nullptr;
  void (*Free)(TCompositeImage* Composite) = nullptr;
};
TCompositeTextureHooks& CompositeTextureHooks();

// The uncached load of a texture: a composite's first image (Composite set, both new and owned
// by the caller; free Composite through CompositeTextureHooks().Free), or an image of any class a
// texture may use (Composite none).
std::unique_ptr<TEncodedImage> LoadImageForTexture(const std::string& Url, TCompositeImage*& Composite,
                                                   TLoadImageOptions LoadOptions = {});

class TVideosCache {
 public:
  struct TCachedVideo {
    int32_t References = 0;
    std::string URL;
    TLoadImageOptions LoadOptions;
    std::unique_ptr<TVideo> Video;
    TAutoAlphaChannel AlphaChannel = acNone;
  };

  TVideosCache() = default;
  virtual ~TVideosCache() = default;
  TVideosCache(const TVideosCache&) = delete;
  TVideosCache& operator=(const TVideosCache&) = delete;

  // The shared video, loaded on first use. The cache keeps owning it.
  TVideo* Video_IncReference(const std::string& Url, TAutoAlphaChannel& AlphaChannel,
                             TLoadImageOptions LoadOptions = {});
  // Gives back one use of the very object received; sets Video to none. EInternalError for an
  // object this cache did not hand out.
  void Video_DecReference(TVideo*& Video);

  virtual bool Empty() const { return FCachedVideos.empty(); }
  // Calls OnEmpty when set and the cache is empty. OnEmpty may free the cache.
  void CheckEmpty();

  const std::vector<std::unique_ptr<TCachedVideo>>& CachedVideos() const { return FCachedVideos; }

  std::function<void()> OnEmpty;

 private:
  std::vector<std::unique_ptr<TCachedVideo>> FCachedVideos;
};

class TTexturesVideosCache : public TVideosCache {
 public:
  struct TCachedTexture {
    TCachedTexture() = default;
    ~TCachedTexture();
    TCachedTexture(const TCachedTexture&) = delete;
    TCachedTexture& operator=(const TCachedTexture&) = delete;

    int32_t References = 0;
    std::string URL;
    TLoadImageOptions LoadOptions;
    std::unique_ptr<TEncodedImage> Image;
    TCompositeImage* Composite = nullptr;  // owned, freed through CompositeTextureHooks().Free
    TAutoAlphaChannel AlphaChannel = acNone;
  };

  TTexturesVideosCache() = default;
  ~TTexturesVideosCache() override;

  // The shared image (and, for DDS and KTX, its composite), loaded on first use.
  TEncodedImage* TextureImage_IncReference(const std::string& Url, TCompositeImage*& Composite,
                                           TAutoAlphaChannel& AlphaChannel, TLoadImageOptions LoadOptions = {});
  // Gives back one use of the very image received; sets Image and Composite to none.
  void TextureImage_DecReference(TEncodedImage*& Image, TCompositeImage*& Composite);

  bool Empty() const override { return TVideosCache::Empty() && FCachedTextures.empty(); }

  const std::vector<std::unique_ptr<TCachedTexture>>& CachedTextures() const { return FCachedTextures; }

 private:
  std::vector<std::unique_ptr<TCachedTexture>> FCachedTextures;
};

}  // namespace tavrel
