// The shared cache of texture images and videos: each (URL, load options) pair is loaded once,
// every user gets the same object, users are counted, and the data is freed when the last user
// gives it back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "images/TavrelCompositeImage.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "images/TavrelVideos.h"

namespace tavrel {


// Log lines of the texture half and the video half of the cache.
extern bool TextureCacheLog;
extern bool VideoCacheLog;

// The uncached load of a texture. For DDS and KTX files: the first image of the whole composite
// (mipmaps, cube faces, volume slices), which then no longer owns that image; both are new and
// owned by the caller. Otherwise an image of any class a texture may use, and Composite none.
std::unique_ptr<TEncodedImage> LoadImageForTexture(const std::string& Url, std::unique_ptr<TCompositeImage>& Composite,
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
    int32_t References = 0;
    std::string URL;
    TLoadImageOptions LoadOptions;
    // Declared first, so the image dies before its composite.
    std::unique_ptr<TCompositeImage> Composite;
    std::unique_ptr<TEncodedImage> Image;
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
