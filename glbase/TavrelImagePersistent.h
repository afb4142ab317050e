// Drawable images shared by URL (TDrawableImageCache) and the image reference that user-interface
// controls publish (TTavrelImagePersistent): the URL and the drawing options, loading through the
// cache, reloading when the file changes, and drawing with flips, a region and protected sides.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelComponents.h"
#include "base/TavrelPropertyAccess.h"
#include "files/TavrelFileMonitor.h"
#include "glbase/TavrelGLImages.h"
#include "math/TavrelBorder.h"
#include "math/TavrelRectangles.h"
#include "math/TavrelVectorsPersistent.h"

namespace tavrel {

TAVREL_ENUM(TAutoAlphaChannel, acAuto, acNone, acTest, acBlending)

class TDrawableImageCache {
 public:
  struct TCachedDrawableImage {
    int32_t References = 0;
    std::string URL;
    TDrawableImage* Image = nullptr;
  };

  TDrawableImageCache() = default;
  ~TDrawableImageCache();
  TDrawableImageCache(const TDrawableImageCache&) = delete;
  TDrawableImageCache& operator=(const TDrawableImageCache&) = delete;

  // Every reference change is logged. Initially false.
  bool Log = false;

  // The shared image of Url (loaded on first use, always with smooth scaling); one more
  // reference.
  TDrawableImage* LoadDrawableImage(const std::string& URL, bool SmoothScaling = true);
  // One reference less (freed at the last) and Image set to null; EInternalError for an image
  // the cache did not hand out.
  void FreeDrawableImage(TDrawableImage*& Image);
  // The references to Url's image (0 when not cached).
  int32_t References(const std::string& URL) const;

 private:
  std::vector<std::unique_ptr<TCachedDrawableImage>> FEntries;
};

TDrawableImageCache& DrawableImageCache();
// Module finalisation: frees the cache (images still referenced are not freed).
void FinalizeDrawableImageCache();

enum TProtectedSidesScaling : uint8_t { pssDefault, pssMatchHeight };
TAVREL_ENUM(TProtectedSidesScaling, pssDefault, pssMatchHeight)

class TTavrelImagePersistent : public TTavrelComponent {
  TAVREL_COMPONENT(TTavrelImagePersistent, TTavrelComponent)

 public:
  explicit TTavrelImagePersistent(TComponent* Owner);
  ~TTavrelImagePersistent() override;

  const std::string& Url() const { return FUrl; }
  // Loads the image; a failing load raises, leaving the new URL stored and an empty drawable
  // image.
  void SetUrl(const std::string& Value);
  TAutoAlphaChannel AlphaChannel() const { return FAlphaChannel; }
  void SetAlphaChannel(TAutoAlphaChannel Value);
  bool Cache() const { return FCache; }
  void SetCache(bool Value);
  bool SmoothScaling() const { return FSmoothScaling; }
  void SetSmoothScaling(bool Value);
  float Rotation() const { return FRotation; }
  void SetRotation(float Value);
  bool Clip() const { return FClip; }
  void SetClip(bool Value);
  bool FlipHorizontal() const { return FFlipHorizontal; }
  void SetFlipHorizontal(bool Value);
  bool FlipVertical() const { return FFlipVertical; }
  void SetFlipVertical(bool Value);
  TBorder* ProtectedSides() const { return FProtectedSides.get(); }
  TProtectedSidesScaling ProtectedSidesScaling() const { return FProtectedSidesScaling; }
  void SetProtectedSidesScaling(TProtectedSidesScaling Value);
  TTavrelColorPersistent* ColorPersistent() const { return FColorPersistent.get(); }
  TTavrelVector3Persistent* ClipLinePersistent() const { return FClipLinePersistent.get(); }
  TTavrelVector2Persistent* RotationCenterPersistent() const { return FRotationCenterPersistent.get(); }
  TFloatRectanglePersistent* RegionPersistent() const { return FRegionPersistent.get(); }

  TTavrelColor Color() const { return FColor; }
  void SetColor(const TTavrelColor& Value);
  TVector3 ClipLine() const { return FClipLine; }
  void SetClipLine(const TVector3& Value);
  TVector2 RotationCenter() const { return FRotationCenter; }
  void SetRotationCenter(const TVector2& Value);
  TFloatRectangle Region() const { return FRegion; }
  void SetRegion(const TFloatRectangle& Value);
  float ScaleCorners() const { return FScaleCorners; }
  void SetScaleCorners(float Value);
  TGLSLProgram* CustomShader = nullptr;

  TDrawableImage* DrawableImage() const { return FDrawableImage; }
  // Exception "Cannot assign TTavrelImagePersistent.DrawableImage to nil" for null.
  void SetDrawableImage(TDrawableImage* Value);
  TEncodedImage* Image() const { return FDrawableImage->Image(); }
  void SetImage(TEncodedImage* Value);
  bool OwnsImage() const { return FDrawableImage->OwnsImage; }
  void SetOwnsImage(bool Value);
  bool OwnsDrawableImage() const { return FOwnsDrawableImage; }
  // False: the drawable image (one given to SetDrawableImage) belongs to someone else and is
  // never freed here.
  void SetOwnsDrawableImage(bool Value) { FOwnsDrawableImage = Value; }
  bool DrawableImageFromCache() const { return FDrawableImageFromCache; }
  // From a file name ending in "@<scale>x"; else 1.
  float ScaleFromUrl() const { return FScaleFromUrl; }

  // Uploads the current image again.
  void ImageChanged();
  uint32_t Width() const;
  uint32_t Height() const;
  bool IsEmpty() const { return Width() == 0 || Height() == 0; }
  void SaveDrawParams(float NewScaleCorners);
  void RestoreDrawParams();
  void Draw(const TFloatRectangle& ScreenRect);

  TNotifyEvent OnChange;

  static void Publish(TPropertyTable& T) {
    using C = TTavrelImagePersistent;
    T.String("Url", &C::Url, &C::SetUrl);
    T.Enum("AlphaChannel", &C::AlphaChannel, &C::SetAlphaChannel, acAuto);
    T.Bool("Cache", &C::Cache, &C::SetCache, true);
    T.Bool("SmoothScaling", &C::SmoothScaling, &C::SetSmoothScaling, true);
    T.Float("Rotation", &C::Rotation, &C::SetRotation, 0.0f);
    T.Bool("Clip", &C::Clip, &C::SetClip, false);
    T.Bool("FlipHorizontal", &C::FlipHorizontal, &C::SetFlipHorizontal, false);
    T.Bool("FlipVertical", &C::FlipVertical, &C::SetFlipVertical, false);
    T.Object("ProtectedSides", &C::ProtectedSides);
    T.Enum("ProtectedSidesScaling", &C::ProtectedSidesScaling, &C::SetProtectedSidesScaling, pssDefault);
    T.Object("ColorPersistent", &C::ColorPersistent);
    T.Object("ClipLinePersistent", &C::ClipLinePersistent);
    T.Object("RotationCenterPersistent", &C::RotationCenterPersistent);
    T.Object("RegionPersistent", &C::RegionPersistent);
  }

 protected:
  virtual void DoChange();
  void BeforeDestruction() override;

 private:
  void ReleaseDrawableImage();
  void MakeEmptyDrawableImage();
  void DetachFromCache();
  void ReloadUrl();
  void SidesChanged(TObject* Sender) { DoChange(); }

  std::string FUrl;
  TAutoAlphaChannel FAlphaChannel = acAuto;
  bool FCache = true;
  bool FSmoothScaling = true;
  float FRotation = 0;
  bool FClip = false;
  bool FFlipHorizontal = false, FFlipVertical = false;
  std::unique_ptr<TBorder> FProtectedSides;
  TProtectedSidesScaling FProtectedSidesScaling = pssDefault;
  std::unique_ptr<TTavrelColorPersistent> FColorPersistent;
  std::unique_ptr<TTavrelVector3Persistent> FClipLinePersistent;
  std::unique_ptr<TTavrelVector2Persistent> FRotationCenterPersistent;
  std::unique_ptr<TFloatRectanglePersistent> FRegionPersistent;
  TTavrelColor FColor{1, 1, 1, 1};
  TVector3 FClipLine;
  TVector2 FRotationCenter{0.5f, 0.5f};
  TFloatRectangle FRegion = TFloatRectangle::Empty();
  float FScaleCorners = 1;
  TDrawableImage* FDrawableImage = nullptr;
  bool FOwnsDrawableImage = true;
  bool FDrawableImageFromCache = false;
  float FScaleFromUrl = 1;
  TUrlWatch FUrlWatch;
  std::string FWatchedUrl;
  TNotifyEvent FSavedOnChange;
  TTavrelColor FSavedColor;
  float FSavedScaleCorners = 1;
};

}  // namespace tavrel
