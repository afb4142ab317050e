/*
 * Builds the default theme images on demand from packed byte streams and keeps them for reuse.
 * Each getter passes a fixed table position and its image class to one shared template, which
 * decodes the picture on first use and returns the stored pointer later. The finalizer empties the
 * store, so pointers handed out before it are no longer valid.
 */
#include "ui/fontdata/TavrelInternalThemeImages.h"

#include <cstring>
#include <memory>

#include "base/TavrelExceptions.h"
#include "images/TavrelImages.h"
#include "ui/fontdata/TavrelEmbeddedUIFont.h"
#include "ui/fontdata/TavrelInternalThemeImagesData.h"

namespace tavrel {

namespace {

using embedded_theme_images::Images;
using embedded_theme_images::ImagesCount;

// Slots run parallel to Images; an empty one means that picture has not been built.
std::unique_ptr<TTavrelImage> Made[ImagesCount];

// T must be the same class at every call for one Index: the channel check runs only while
// building, and a stored image is cast without a test. The check precedes decoding because one
// stream is read per byte of a pixel.
template <typename T>
T* Get(int Index) {
  if (!Made[Index]) {
    const auto& R = Images[Index];
    auto Image = std::make_unique<T>(static_cast<uint32_t>(R.Width), static_cast<uint32_t>(R.Height), 1);
    if (static_cast<int32_t>(Image->ClassType().PixelSize) != R.Channels)
      throw EInternalError(std::string("Embedded theme image of a wrong class: ") + R.Name);
    DecodeEmbeddedImagePixels(*Image, R.Streams, R.StreamSizes);
    Image->SetURL(std::string("embedded-image:/") + R.Name);
    // Storing comes last, so an exception while checking or decoding leaves the slot empty and the
    // next call tries again.
    Made[Index] = std::move(Image);
  }
  return static_cast<T*>(Made[Index].get());
}

}  // namespace

// The numbers are positions in the generated Images table and must follow its order. The channel
// check catches a wrong index only if the pixel sizes differ.
TGrayscaleAlphaImage* Panel() { return Get<TGrayscaleAlphaImage>(0); }
TGrayscaleImage* PanelSeparator() { return Get<TGrayscaleImage>(1); }
TGrayscaleAlphaImage* ButtonPressed() { return Get<TGrayscaleAlphaImage>(2); }
TGrayscaleAlphaImage* ButtonDisabled() { return Get<TGrayscaleAlphaImage>(3); }
TGrayscaleAlphaImage* ButtonFocused() { return Get<TGrayscaleAlphaImage>(4); }
TGrayscaleAlphaImage* ButtonNormal() { return Get<TGrayscaleAlphaImage>(5); }
TRGBImage* WindowDark() { return Get<TRGBImage>(6); }
TRGBImage* ScrollbarFrame() { return Get<TRGBImage>(7); }
TGrayscaleAlphaImage* ScrollbarSlider() { return Get<TGrayscaleAlphaImage>(8); }
TRGBAlphaImage* SliderBackground() { return Get<TRGBAlphaImage>(9); }
TRGBAlphaImage* SliderThumb() { return Get<TRGBAlphaImage>(10); }
TGrayscaleAlphaImage* FrameWhiteBlack() { return Get<TGrayscaleAlphaImage>(11); }
TGrayscaleAlphaImage* FrameWhite() { return Get<TGrayscaleAlphaImage>(12); }
TRGBImage* Tooltip() { return Get<TRGBImage>(13); }
TRGBAlphaImage* TouchCtlInner() { return Get<TRGBAlphaImage>(14); }
TRGBAlphaImage* TouchCtlOuter() { return Get<TRGBAlphaImage>(15); }
TRGBAlphaImage* TouchCtlFlyInner() { return Get<TRGBAlphaImage>(16); }
TRGBAlphaImage* TouchCtlFlyOuter() { return Get<TRGBAlphaImage>(17); }
TRGBAlphaImage* Crosshair1() { return Get<TRGBAlphaImage>(18); }
TRGBAlphaImage* Crosshair2() { return Get<TRGBAlphaImage>(19); }
TRGBAlphaImage* SquareEmpty() { return Get<TRGBAlphaImage>(20); }
TRGBAlphaImage* SquareChecked() { return Get<TRGBAlphaImage>(21); }
TRGBAlphaImage* SquarePressedBackground() { return Get<TRGBAlphaImage>(22); }
TGrayscaleAlphaImage* Loading() { return Get<TGrayscaleAlphaImage>(23); }
TRGBImage* Edit() { return Get<TRGBImage>(24); }

void FinalizeThemeImages() {
  for (auto& Image : Made) Image.reset();
}

}  // namespace tavrel
