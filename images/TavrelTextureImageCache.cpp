/*
 * Loads each texture or video once per URL and load options, hands the same object to every user
 * and counts the uses. The first request loads the file and stores an entry with count 1 and the
 * detected alpha channel; later ones find that entry by a linear search and raise the count. A use
 * is given back by the object's pointer, and the last one erases the entry and runs OnEmpty if
 * nothing else is held. Every request needs exactly one matching return. Nothing here locks, so
 * calls must not overlap between threads.
 */
#include "images/TavrelTextureImageCache.h"

#include <chrono>

#include "base/TavrelExceptions.h"
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "files/TavrelUriUtils.h"
#include "images/TavrelGPUCompressed.h"

namespace tavrel {

bool TextureCacheLog = false;
bool VideoCacheLog = false;

namespace {

// Starts with a full stop because it is appended to a finished log message; for acNone and acAuto
// it is empty.
std::string AlphaLogSuffix(TAutoAlphaChannel AlphaChannel) {
  if (AlphaChannel == acNone || AlphaChannel == acAuto) return std::string();
  return std::string(". Detected as simple yes/no (\"test\") alpha channel: ") +
         (AlphaChannel == acTest ? "True" : "False");
}

}  // namespace

std::unique_ptr<TEncodedImage> LoadImageForTexture(const std::string& Url, std::unique_ptr<TCompositeImage>& Composite,
                                                   TLoadImageOptions LoadOptions) {
  // Cleared first, so the caller is not left with an old composite if the load raises.
  Composite.reset();
  if (TCompositeImage::MatchesMimeType(Url)) {
    auto Loaded = std::make_unique<TCompositeImage>();
    Loaded->LoadFromFile(Url, LoadOptions);
    if (Loaded->Images.empty() || !Loaded->Images[0])
      throw EInvalidCompositeImage(Format("Composite image \"%s\" has no images", UrlForDisplay(Url)));
    // Ownership of the first image passes to Result. Without this flag the composite and Result
    // would both delete the same image.
    Loaded->OwnsFirstImage = false;
    std::unique_ptr<TEncodedImage> Result(Loaded->Images[0]);
    Composite = std::move(Loaded);
    return Result;
  }
  static const TImageClasses TextureClasses = {
      &TRGBImage::StaticClass(),           &TRGBAlphaImage::StaticClass(),          &TGrayscaleImage::StaticClass(),
      &TGrayscaleAlphaImage::StaticClass(), &TGPUCompressedImage::StaticClass(),     &TGrayscaleFloatImage::StaticClass(),
      &TGrayscaleAlphaFloatImage::StaticClass(), &TRGBFloatImage::StaticClass(), &TRGBAlphaFloatImage::StaticClass()};
  return LoadEncodedImage(Url, TextureClasses, LoadOptions);
}

// --- Videos

TVideo* TVideosCache::Video_IncReference(const std::string& Url, TAutoAlphaChannel& AlphaChannel,
                                         TLoadImageOptions LoadOptions) {
  // Both parts of the key must match, so one URL with two sets of options is loaded twice.
  for (const auto& Entry : FCachedVideos) {
    if (Entry->URL == Url && Entry->LoadOptions == LoadOptions) {
      ++Entry->References;
      if (VideoCacheLog) LogWrite("++", Format("Video %s : %d", UrlForDisplay(Url), Entry->References));
      AlphaChannel = Entry->AlphaChannel;
      return Entry->Video.get();
    }
  }

  const auto Start = std::chrono::steady_clock::now();
  auto Video = std::make_unique<TVideo>();
  // A failing load raises before anything is stored, so the cache stays as it was and the next
  // request tries again.
  Video->LoadFromFile(Url, 0, 0, riBilinear, LoadOptions);

  auto Entry = std::make_unique<TCachedVideo>();
  Entry->References = 1;
  Entry->URL = Url;
  Entry->LoadOptions = LoadOptions;
  // Kept in the entry so that later users get it without a new detection. It has to precede the
  // move, which empties Video.
  Entry->AlphaChannel = Video->AlphaChannel(5);
  Entry->Video = std::move(Video);
  AlphaChannel = Entry->AlphaChannel;
  // Taken before Entry is moved away. It stays valid while the vector grows, since the vector
  // holds pointers and the video itself stays in place.
  TVideo* Result = Entry->Video.get();
  FCachedVideos.push_back(std::move(Entry));

  if (VideoCacheLog) {
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    LogWrite("++", Format("Video %s : 1. Loading time: %f", UrlForDisplay(Url), Seconds) + AlphaLogSuffix(AlphaChannel));
  }
  return Result;
}

void TVideosCache::Video_DecReference(TVideo*& Video) {
  for (size_t I = 0; I < FCachedVideos.size(); ++I) {
    TCachedVideo& Entry = *FCachedVideos[I];
    if (Entry.Video.get() != Video) continue;
    if (VideoCacheLog) LogWrite("--", Format("Video %s : %d", Entry.URL, Entry.References - 1));
    Video = nullptr;
    if (Entry.References == 1) {
      FCachedVideos.erase(FCachedVideos.begin() + static_cast<std::ptrdiff_t>(I));
      // Nothing may touch this object after the call, as the callback may have freed it; Entry is
      // already gone with the erase.
      CheckEmpty();
    } else {
      --Entry.References;
    }
    return;
  }
  throw EInternalError(Format("TVideosCache.Video_DecReference: no reference found for video %s", PointerToHex(Video)));
}

void TVideosCache::CheckEmpty() {
  // Empty is virtual: in TTexturesVideosCache it also covers the textures, so returning the last
  // video does not run OnEmpty while textures are held.
  if (OnEmpty && Empty()) {
    // OnEmpty may free this cache, and with it this very callback: call a copy.
    const std::function<void()> Callback = OnEmpty;
    Callback();
  }
}

// --- Texture images

TTexturesVideosCache::~TTexturesVideosCache() {
  // Entries still held at this point are freed with their data rather than leaked.
  if (!FCachedTextures.empty() || !CachedVideos().empty())
    LogWarning("Textures", "Texture and video cache destroyed while still in use");
  // The videos go later, with the base class. OnEmpty is not called on this path.
  FCachedTextures.clear();
}

TEncodedImage* TTexturesVideosCache::TextureImage_IncReference(const std::string& Url, TCompositeImage*& Composite,
                                                               TAutoAlphaChannel& AlphaChannel,
                                                               TLoadImageOptions LoadOptions) {
  for (const auto& Entry : FCachedTextures) {
    if (Entry->URL == Url && Entry->LoadOptions == LoadOptions) {
      ++Entry->References;
      if (TextureCacheLog) LogWrite("++", Format("Texture image %s: %d", UrlForDisplay(Url), Entry->References));
      Composite = Entry->Composite.get();
      AlphaChannel = Entry->AlphaChannel;
      return Entry->Image.get();
    }
  }

  std::unique_ptr<TCompositeImage> LoadedComposite;
  std::unique_ptr<TEncodedImage> Image = LoadImageForTexture(Url, LoadedComposite, LoadOptions);

  auto Entry = std::make_unique<TCachedTexture>();
  Entry->Composite = std::move(LoadedComposite);
  Entry->References = 1;
  Entry->URL = Url;
  Entry->LoadOptions = LoadOptions;
  Entry->AlphaChannel = Image->AlphaChannel(5);
  Entry->Image = std::move(Image);
  TEncodedImage* Result = Entry->Image.get();
  Composite = Entry->Composite.get();
  AlphaChannel = Entry->AlphaChannel;
  FCachedTextures.push_back(std::move(Entry));

  if (TextureCacheLog)
    LogWrite("++", Format("Texture image %s: %d", UrlForDisplay(Url), 1) + AlphaLogSuffix(AlphaChannel));
  return Result;
}

void TTexturesVideosCache::TextureImage_DecReference(TEncodedImage*& Image, TCompositeImage*& Composite) {
  for (size_t I = 0; I < FCachedTextures.size(); ++I) {
    TCachedTexture& Entry = *FCachedTextures[I];
    // The image alone identifies the entry; Composite is only set to null on a match, not
    // compared.
    if (Entry.Image.get() != Image) continue;
    if (TextureCacheLog)
      LogWrite("--", Format("Texture image %s: %d", UrlForDisplay(Entry.URL), Entry.References - 1));
    Image = nullptr;
    Composite = nullptr;
    if (Entry.References == 1) {
      // The image first, then the composite (which no longer owns its first image).
      Entry.Image.reset();
      Entry.Composite.reset();
      FCachedTextures.erase(FCachedTextures.begin() + static_cast<std::ptrdiff_t>(I));
      CheckEmpty();
    } else {
      --Entry.References;
    }
    return;
  }
  // Image is cleared only after a match, so the message still shows the pointer that was passed
  // in.
  throw EInternalError(Format(
      "TTexturesVideosCache.TextureImage_DecReference: no reference found for texture image %s", PointerToHex(Image)));
}

}  // namespace tavrel
