/*
 * Keeps an image together with the settings to draw it with, loading it from a URL either
 * privately or through a cache that shares images by reference count. Changing a setting stores it
 * and reports through OnChange; Draw hands the stored settings to the drawable image just before
 * using it. Whatever replaces the image first releases the old one according to how it was
 * obtained. Between calls there is always a drawable image, an empty one if need be, so the
 * methods use it without testing for null.
 */
#include "glbase/TavrelImagePersistent.h"

#include <algorithm>
#include <cmath>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelUtils.h"
#include "files/TavrelUriUtils.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// Cache

namespace {
std::unique_ptr<TDrawableImageCache>& CacheHolder() {
  static std::unique_ptr<TDrawableImageCache> C;
  return C;
}
}  // namespace

// Created on first use, and created again if asked for after FinalizeDrawableImageCache.
TDrawableImageCache& DrawableImageCache() {
  auto& C = CacheHolder();
  if (!C) C = std::make_unique<TDrawableImageCache>();
  return *C;
}

// Images of the old cache are unknown to a new one, and FreeDrawableImage would throw for them, so
// users must give back their references before this.
void FinalizeDrawableImageCache() { CacheHolder().reset(); }

TDrawableImageCache::~TDrawableImageCache() = default;

// Entries are found by the exact URL text. The smooth scaling argument is ignored, because one
// image serves users with different settings and Draw sets the wanted value each time.
TDrawableImage* TDrawableImageCache::LoadDrawableImage(const std::string& URL, bool) {
  for (const auto& E : FEntries)
    if (E->URL == URL) {
      ++E->References;
      if (Log) LogWrite("DrawableImageCache", Format("++ : TDrawableImage %s : %d", URL, E->References));
      return E->Image;
    }
  // Loaded before an entry exists, so a failed load adds nothing to the cache. The unique_ptr
  // holds the image until the entry can take it over.
  auto Image = std::make_unique<TDrawableImage>(URL, true);
  auto E = std::make_unique<TCachedDrawableImage>();
  E->References = 1;
  E->URL = URL;
  E->Image = Image.release();
  if (Log) LogWrite("DrawableImageCache", Format("++ : TDrawableImage %s : %d", URL, 1));
  FEntries.push_back(std::move(E));
  return FEntries.back()->Image;
}

// Gives back one reference and clears the caller's pointer; the image is deleted with the last
// one. An image that is not in the cache raises an error and leaves the pointer as it was.
void TDrawableImageCache::FreeDrawableImage(TDrawableImage*& Image) {
  if (!Image) return;
  for (auto It = FEntries.begin(); It != FEntries.end(); ++It) {
    TCachedDrawableImage& E = **It;
    if (E.Image != Image) continue;
    if (Log) LogWrite("DrawableImageCache", Format("-- : TDrawableImage %s : %d", E.URL, E.References - 1));
    Image = nullptr;
    if (E.References == 1) {
      delete E.Image;
      // Erasing invalidates both It and E, so the loop has to be left right after.
      FEntries.erase(It);
    } else {
      --E.References;
    }
    return;
  }
  throw EInternalError(Format("FreeDrawableImage: no reference found for image %s",
                              "0x" + IntToHex(reinterpret_cast<uintptr_t>(Image), 1)));
}

int32_t TDrawableImageCache::References(const std::string& URL) const {
  for (const auto& E : FEntries)
    if (E->URL == URL) return E->References;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Image reference

TTavrelImagePersistent::TTavrelImagePersistent(TComponent* Owner) : TTavrelComponent(Owner) {
  SetSubComponent(true);
  // This and the helpers below get no owner, since the unique_ptr members free them.
  FProtectedSides = std::make_unique<TBorder>(nullptr);
  FProtectedSides->SetSubComponent(true);
  FProtectedSides->OnChange = {this, &TTavrelImagePersistent::SidesChanged};
  FColorPersistent = std::make_unique<TTavrelColorPersistent>(nullptr);
  // The helper objects read and write through this object's getters and setters, so a value set
  // through them gets the same change test and OnChange. Each default is taken from the field
  // while it still has its initial value.
  FColorPersistent->OnGetValue = {this, &TTavrelImagePersistent::Color};
  FColorPersistent->OnSetValue = {this, &TTavrelImagePersistent::SetColor};
  FColorPersistent->DefaultValue = FColor;
  FClipLinePersistent = std::make_unique<TTavrelVector3Persistent>(nullptr);
  FClipLinePersistent->OnGetValue = {this, &TTavrelImagePersistent::ClipLine};
  FClipLinePersistent->OnSetValue = {this, &TTavrelImagePersistent::SetClipLine};
  FClipLinePersistent->DefaultValue = FClipLine;
  FRotationCenterPersistent = std::make_unique<TTavrelVector2Persistent>(nullptr);
  FRotationCenterPersistent->OnGetValue = {this, &TTavrelImagePersistent::RotationCenter};
  FRotationCenterPersistent->OnSetValue = {this, &TTavrelImagePersistent::SetRotationCenter};
  FRotationCenterPersistent->DefaultValue = FRotationCenter;
  FRegionPersistent = std::make_unique<TFloatRectanglePersistent>(nullptr);
  FRegionPersistent->OnGetValue = {this, &TTavrelImagePersistent::Region};
  FRegionPersistent->OnSetValue = {this, &TTavrelImagePersistent::SetRegion};
  FRegionPersistent->DefaultValue = FRegion;
  // Gives the setters and Draw an image to work on before any URL is set.
  MakeEmptyDrawableImage();
  FUrlWatch.Init({this, &TTavrelImagePersistent::ReloadUrl});
}

TTavrelImagePersistent::~TTavrelImagePersistent() {
  // BeforeDestruction did it, except for an object torn down by its own destructor.
  FUrlWatch.Finish(FWatchedUrl);
  ReleaseDrawableImage();
}

void TTavrelImagePersistent::BeforeDestruction() {
  FUrlWatch.Finish(FWatchedUrl);
  TTavrelComponent::BeforeDestruction();
}

void TTavrelImagePersistent::DoChange() {
  if (OnChange) OnChange(this);
}

// The result is owned privately and not from the cache; both flags are set here so that a later
// release takes the right path.
void TTavrelImagePersistent::MakeEmptyDrawableImage() {
  FDrawableImage = new TDrawableImage(static_cast<TEncodedImage*>(nullptr), FSmoothScaling, true);
  FOwnsDrawableImage = true;
  FDrawableImageFromCache = false;
}

// An owned image from the cache loses one reference, an owned private one is deleted, and one that
// is not owned is just forgotten. The pointer is null afterwards, so the caller must put another
// image in place unless the object is being destroyed.
void TTavrelImagePersistent::ReleaseDrawableImage() {
  if (!FDrawableImage) return;
  if (FOwnsDrawableImage && FDrawableImageFromCache)
    DrawableImageCache().FreeDrawableImage(FDrawableImage);
  else if (FOwnsDrawableImage)
    delete FDrawableImage;
  FDrawableImage = nullptr;
}

// Called before a change that must not reach other users of a cached image. The replacement is
// empty; the cached picture is not copied.
void TTavrelImagePersistent::DetachFromCache() {
  if (!FDrawableImageFromCache) return;
  ReleaseDrawableImage();
  MakeEmptyDrawableImage();
}

namespace {
// "name@2x.png" gives 2.
float ScaleFromFileName(const std::string& Url) {
  std::string Name = UrlFileName(Url);
  const size_t Dot = Name.rfind('.');
  if (Dot != std::string::npos) Name.erase(Dot);
  // The shortest name that fits is like "a@2x": one character, the sign, one digit and the x.
  if (Name.size() < 4 || Name.back() != 'x') return 1;
  const size_t At = Name.rfind('@');
  if (At == std::string::npos || At == 0) return 1;
  double Value = 0;
  // For "name@2x" the sign is at 4 and the size is 7, so 7 - 4 - 2 = 1 character is taken, the
  // "2". The negated comparison turns away NaN along with zero and negative values; all of them
  // give scale 1.
  if (!TryStrToFloatWithDot(Name.substr(At + 1, Name.size() - At - 2), Value) || !(Value > 0)) return 1;
  return static_cast<float>(Value);
}
}  // namespace

void TTavrelImagePersistent::SetUrl(const std::string& Value) {
  if (FUrl == Value) return;
  // Stored before loading, so after a failed load the new URL stays set and watched, with an empty
  // image shown for it.
  FUrl = Value;
  FUrlWatch.ChangeUrl(FWatchedUrl, Value);
  FScaleFromUrl = ScaleFromFileName(Value);
  // The old image goes first. If this was the last reference to it in the cache, its entry goes as
  // well.
  ReleaseDrawableImage();
  if (Value.empty()) {
    MakeEmptyDrawableImage();
  } else {
    try {
      if (FCache) {
        FDrawableImage = DrawableImageCache().LoadDrawableImage(Value, FSmoothScaling);
        // For a cached image, owning means holding a reference that has to be given back, not
        // being its sole user.
        FOwnsDrawableImage = true;
        FDrawableImageFromCache = true;
      } else {
        FDrawableImage = new TDrawableImage(Value, FSmoothScaling);
        FOwnsDrawableImage = true;
        FDrawableImageFromCache = false;
      }
    } catch (...) {
      // Drawing and freeing stay valid.
      MakeEmptyDrawableImage();
      // Passed on to the caller; OnChange is not called in this case.
      throw;
    }
  }
  DoChange();
}

// SetUrl ignores a value equal to the current one, so the URL is cleared first and set again from
// a copy. OnChange is called for both steps if the load succeeds.
void TTavrelImagePersistent::ReloadUrl() {
  const std::string Saved = FUrl;
  SetUrl("");
  SetUrl(Saved);
}

// Setters for values that Draw passes on or reads, so storing them is enough and the drawable
// image isn't touched. Setting an equal value reports no change.
#define TAVREL_SIMPLE_SETTER(Name, Type)               \
  void TTavrelImagePersistent::Set##Name(Type Value) { \
    if (F##Name == Value) return;                      \
    F##Name = Value;                                   \
    DoChange();                                        \
  }
TAVREL_SIMPLE_SETTER(AlphaChannel, TAutoAlphaChannel)
TAVREL_SIMPLE_SETTER(Rotation, float)
TAVREL_SIMPLE_SETTER(Clip, bool)
TAVREL_SIMPLE_SETTER(FlipHorizontal, bool)
TAVREL_SIMPLE_SETTER(FlipVertical, bool)
TAVREL_SIMPLE_SETTER(ProtectedSidesScaling, TProtectedSidesScaling)
TAVREL_SIMPLE_SETTER(ScaleCorners, float)
#undef TAVREL_SIMPLE_SETTER

void TTavrelImagePersistent::SetCache(bool Value) {
  if (FCache == Value) return;
  FCache = Value;
  // FCache must have its new value by now, because SetUrl reads it to choose how to load. The old
  // image is still released correctly, as that goes by FDrawableImageFromCache and not by FCache.
  if (!FUrl.empty()) ReloadUrl();
  DoChange();
}

void TTavrelImagePersistent::SetSmoothScaling(bool Value) {
  if (FSmoothScaling == Value) return;
  FSmoothScaling = Value;
  FDrawableImage->SetSmoothScaling(Value);
  DoChange();
}

void TTavrelImagePersistent::SetColor(const TTavrelColor& Value) {
  if (FColor.X == Value.X && FColor.Y == Value.Y && FColor.Z == Value.Z && FColor.W == Value.W) return;
  FColor = Value;
  DoChange();
}

void TTavrelImagePersistent::SetClipLine(const TVector3& Value) {
  if (FClipLine.X == Value.X && FClipLine.Y == Value.Y && FClipLine.Z == Value.Z) return;
  FClipLine = Value;
  DoChange();
}

void TTavrelImagePersistent::SetRotationCenter(const TVector2& Value) {
  if (FRotationCenter.X == Value.X && FRotationCenter.Y == Value.Y) return;
  FRotationCenter = Value;
  DoChange();
}

void TTavrelImagePersistent::SetRegion(const TFloatRectangle& Value) {
  if (FRegion.Left == Value.Left && FRegion.Bottom == Value.Bottom && FRegion.Width == Value.Width &&
      FRegion.Height == Value.Height)
    return;
  FRegion = Value;
  DoChange();
}

void TTavrelImagePersistent::SetDrawableImage(TDrawableImage* Value) {
  if (Value == FDrawableImage) return;
  // Tested before the release, so the current image survives a refused call.
  if (!Value) throw Exception("Cannot assign TTavrelImagePersistent.DrawableImage to nil");
  ReleaseDrawableImage();
  FDrawableImage = Value;
  FDrawableImageFromCache = false;
  DoChange();
}

void TTavrelImagePersistent::SetImage(TEncodedImage* Value) {
  // Compares pointers only; after editing the same image in place, call ImageChanged instead.
  if (Value == FDrawableImage->Image()) return;
  DetachFromCache();
  FDrawableImage->LoadFromImage(Value);
  DoChange();
}

void TTavrelImagePersistent::SetOwnsImage(bool Value) {
  if (Value == FDrawableImage->OwnsImage) return;
  if (FDrawableImageFromCache) {
    // Detaching replaces the picture with an empty one, which is a visible change and is reported.
    // Changing the flag alone is not.
    DetachFromCache();
    DoChange();
  }
  FDrawableImage->OwnsImage = Value;
}

void TTavrelImagePersistent::ImageChanged() {
  // Loads the same object again to pick up its new contents. There is no detaching here, so other
  // users of a cached image see the update too.
  FDrawableImage->LoadFromImage(FDrawableImage->Image());
  DoChange();
}

uint32_t TTavrelImagePersistent::Width() const {
  const uint32_t W = FDrawableImage->Width();
  if (FRegion.IsEmpty()) return W;
  // A region 20.7 wide on an image of 32 gives 20, and one of 40.7 gives 32. Negative values are
  // raised to 0 before the cast, as converting a negative float to an unsigned type is undefined.
  return std::min<uint32_t>(W, static_cast<uint32_t>(std::max(0.0f, std::floor(FRegion.Width))));
}

uint32_t TTavrelImagePersistent::Height() const {
  const uint32_t H = FDrawableImage->Height();
  if (FRegion.IsEmpty()) return H;
  return std::min<uint32_t>(H, static_cast<uint32_t>(std::max(0.0f, std::floor(FRegion.Height))));
}

// Sets a temporary corner scale with OnChange switched off, so listeners don't see it. There is
// one saved set, so calls must be paired with RestoreDrawParams and not nested.
void TTavrelImagePersistent::SaveDrawParams(float NewScaleCorners) {
  FSavedOnChange = OnChange;
  FSavedColor = FColor;
  FSavedScaleCorners = FScaleCorners;
  OnChange = nullptr;
  SetScaleCorners(NewScaleCorners);
}

void TTavrelImagePersistent::RestoreDrawParams() {
  SetColor(FSavedColor);
  SetScaleCorners(FSavedScaleCorners);
  // Put back last, so that restoring the color and scale stays silent as well.
  OnChange = FSavedOnChange;
}

void TTavrelImagePersistent::Draw(const TFloatRectangle& ScreenRect) {
  TDrawableImage& D = *FDrawableImage;
  // An empty image draws nothing; this also keeps the division by the height below from meeting 0.
  if (D.Width() == 0 || D.Height() == 0) return;
  // All settings are passed on at every draw, because a cached image may still carry those of
  // another user.
  D.SetSmoothScaling(FSmoothScaling);
  D.SetClip(FClip);
  D.SetClipLine(FClipLine);
  D.SetRotation(FRotation);
  D.SetRotationCenter(FRotationCenter);
  D.SetAlpha(FAlphaChannel);
  D.SetColor(FColor);
  D.CustomShader = CustomShader;
  switch (FProtectedSidesScaling) {
    case pssDefault: D.ScaleCorners = FScaleCorners; break;
    // An image 64 high drawn 128 high gets corners scaled by 2, so they grow with the height.
    case pssMatchHeight: D.ScaleCorners = ScreenRect.Height / static_cast<float>(D.Height()); break;
    default: throw EInternalError("ProtectedSidesScaling?");
  }
  if (!FProtectedSides->Exists()) {
    // An empty region stands for the whole image: 64x32 gives the rectangle 0, 0, 64, 32.
    const TFloatRectangle ImageRect =
        FRegion.IsEmpty() ? FloatRectangle(0, 0, static_cast<float>(D.Width()), static_cast<float>(D.Height())) : FRegion;
    if (FFlipHorizontal || FFlipVertical)
      D.DrawFlipped(ScreenRect, ImageRect, FFlipHorizontal, FFlipVertical);
    else
      D.Draw(ScreenRect, ImageRect);
  } else {
    // The order is top, right, bottom, left.
    const TVector4 Corners{FProtectedSides->TotalTop(), FProtectedSides->TotalRight(), FProtectedSides->TotalBottom(),
                           FProtectedSides->TotalLeft()};
    D.Draw3x3(ScreenRect, Corners, FRegion);
  }
}

}  // namespace tavrel
