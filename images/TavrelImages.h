// Images in memory: the image classes by pixel format, pixel access and conversions between the
// classes, colour operations, resizing, rotation, flipping, extraction, colour bleeding, drawing
// images into images and drawing soft-edged shapes.
//
// Pixel layout: one contiguous block of Width x Height x Depth pixels without padding; pixel
// (X, Y, Z) is at PixelSize * (X + (Y + Z * Height) * Width). Row 0 is the bottom row of the
// picture, slice 0 comes first.
//
// Byte and float components convert as b / 255 (in double precision, stored as single) and as
// x * 255 rounded to nearest with halves to even, clamped to 0..255. The integer luminance of
// bytes is (54 R + 183 G + 19 B) shr 8.
//
// Sizes: every side is at most MaxImageSide pixels and the pixel block at most MaxImageBytes
// bytes; a larger size is refused with EImageTooLarge before anything is allocated, because sizes
// often come from files. Offsets and byte counts are computed in 64 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/TavrelExceptions.h"
#include "math/TavrelColors.h"
#include "math/TavrelRectangles.h"
#include "math/TavrelVectors.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// Exceptions

// A rectangle to extract lies outside the image.
TAVREL_EXCEPTION(EImagePosOutOfRange, Exception);
TAVREL_EXCEPTION(EImageLerpError, Exception);
// Interpolating or mixing with a class that cannot do it.
TAVREL_EXCEPTION(EImageLerpInvalidClasses, EImageLerpError);
// Interpolating images of different sizes.
TAVREL_EXCEPTION(EImageLerpDifferentSizes, EImageLerpError);
// TTavrelImage::Assign between classes without a conversion.
TAVREL_EXCEPTION(EImageAssignmentError, Exception);
// Drawing between classes or in a mode without a routine.
TAVREL_EXCEPTION(EImageDrawError, Exception);
// Decompressing a GPU-compressed image without a decompressor.
TAVREL_EXCEPTION(ECannotDecompressTexture, Exception);
TAVREL_EXCEPTION(EImageLoadError, Exception);
// Malformed file data.
TAVREL_EXCEPTION(EInvalidImageFormat, EImageLoadError);
TAVREL_EXCEPTION(EInvalidPNG, EInvalidImageFormat);
TAVREL_EXCEPTION(EInvalidASTC, EInvalidImageFormat);
// A loaded image that cannot be converted to an allowed class.
TAVREL_EXCEPTION(EUnableToLoadImage, EImageLoadError);
// An image size above MaxImageSide or MaxImageBytes. A load error, since such sizes come from
// files: loading reports it with the URL like any other unreadable file.
TAVREL_EXCEPTION(EImageTooLarge, EImageLoadError);
// Unknown MIME type, or a format without a reader.
TAVREL_EXCEPTION(EImageFormatNotSupported, Exception);
TAVREL_EXCEPTION(EImageSaveError, Exception);
TAVREL_EXCEPTION(ELibPngNotAvailable, Exception);
TAVREL_EXCEPTION(EPngTransformError, Exception);

// ---------------------------------------------------------------------------------------------
// Enumerations

// The alpha kind of an image. acAuto is never returned by an image: settings use it to let the
// image decide.
enum TAutoAlphaChannel : uint8_t { acAuto, acNone, acTest, acBlending };

enum TResizeInterpolation : uint8_t {
  riNearest,
  riBilinear,
  // Filters (a separable resampler with these kernels):
  riMitchell,
  riBlackman,
  riBlackmanSinc,
  riBlackmanBessel,
  riGaussian,
  riHermite,
  riLanczos,
  riQuadratic,
  riCubic,
  riCatmullRom,
  riHanning,
  riHamming
};

// How TTavrelImage::DrawFrom combines the source with the destination.
enum TDrawMode : uint8_t {
  // Mix the source colour in by the source alpha; the destination alpha stays.
  dmBlend,
  // Composite the source over the destination (floating point), updating the destination alpha.
  dmBlendOver,
  dmMultiply,
  dmOverwrite,
  // Add the source, weighted by its alpha, saturating at 255.
  dmAdd
};

// Largest width, height and depth of an image.
inline constexpr uint32_t MaxImageSide = 65535;
// Largest pixel block of an image, in bytes.
inline constexpr uint64_t MaxImageBytes = uint64_t(1) << 31;

// Raises EImageTooLarge when a Width x Height x Depth image of PixelSize bytes per pixel is over
// the limits above. ClassName goes into the message.
void CheckImageSize(uint32_t Width, uint32_t Height, uint32_t Depth, uint64_t PixelSize, const char* ClassName);

// Sets Value to NewValue when Value is smaller.
inline void MaxVarCardinal(uint32_t& Value, uint32_t NewValue) {
  if (Value < NewValue) Value = NewValue;
}

// Integer luminance of an RGB byte triple: (54 R + 183 G + 19 B) shr 8.
inline uint8_t GrayscaleValue(uint8_t R, uint8_t G, uint8_t B) {
  return static_cast<uint8_t>((54u * R + 183u * G + 19u * B) >> 8);
}
inline uint8_t GrayscaleValue(const TVector3Byte& V) { return GrayscaleValue(V.X, V.Y, V.Z); }

// ---------------------------------------------------------------------------------------------
// Image classes

class TEncodedImage;
class TTavrelImage;

// Mixes four pixels of one class with weights: OutputColor := sum of Colors[i] * Weights[i]
// per component.
using TMixColorsFunction = void (*)(void* OutputColor, const TVector4& Weights, const void* const Colors[4]);
// Replaces an RGB byte triple.
using TColorModulatorByteFunc = TVector3Byte (*)(const TVector3Byte& Color);

// A class of images, as a class reference: the class name, its parent, what a pixel class knows
// without an instance, and the constructor of an empty image. One static object per class,
// compared by address.
struct TImageClass {
  const char* Name;
  const TImageClass* Parent;
  // Bytes and components per pixel; 0 for classes that have no addressable pixels.
  uint32_t PixelSize;
  uint32_t ColorComponentsCount;
  TMixColorsFunction MixColors;
  // Null for the abstract classes.
  std::unique_ptr<TTavrelImage> (*CreateEmptyFunction)();

  // True for this class and its descendants.
  bool InheritsFrom(const TImageClass& Ancestor) const;
  // An empty image of this class; EInternalError for an abstract class.
  std::unique_ptr<TTavrelImage> CreateEmpty() const;
  // An image of this class with the given size (pixels not initialised).
  std::unique_ptr<TTavrelImage> Create(uint32_t Width, uint32_t Height, uint32_t Depth = 1) const;
};

inline bool operator==(const TImageClass& A, const TImageClass& B) { return &A == &B; }

// Base of all images: a size in three dimensions, the URL and one owned block of data.
class TEncodedImage {
 public:
  TEncodedImage(const TEncodedImage&) = delete;
  TEncodedImage& operator=(const TEncodedImage&) = delete;
  virtual ~TEncodedImage() = default;

  static const TImageClass& StaticClass();
  const TImageClass& ClassType() const { return *FClass; }
  const char* ClassName() const { return FClass->Name; }
  bool InheritsFrom(const TImageClass& Ancestor) const { return FClass->InheritsFrom(Ancestor); }

  uint32_t Width() const { return FWidth; }
  uint32_t Height() const { return FHeight; }
  uint32_t Depth() const { return FDepth; }
  // Where the image came from, or a descriptive text; conversions append to it.
  const std::string& URL() const { return FURL; }
  void SetURL(std::string Value) { FURL = std::move(Value); }
  // Null exactly when the image is empty.
  void* RawPixels() { return FRawPixels.get(); }
  const void* RawPixels() const { return FRawPixels.get(); }
  bool IsEmpty() const { return !FRawPixels; }
  // (0, 0, Width, Height).
  TRectangle Rect() const { return {0, 0, FWidth, FHeight}; }

  // Bytes of data.
  virtual uint32_t Size() const = 0;
  virtual bool HasAlpha() const { return false; }
  // acNone here; the classes with alpha detect acTest or acBlending (see TTavrelImage).
  virtual TAutoAlphaChannel AlphaChannel(uint8_t AlphaTolerance) const { return acNone; }
  // A new image of the same class, size, data and URL.
  virtual std::unique_ptr<TEncodedImage> CreateCopy() const = 0;
  // Mirrors the rows in place.
  virtual void FlipVertical() = 0;

 protected:
  explicit TEncodedImage(const TImageClass& Class) : FClass(&Class) {}

  uint32_t FWidth = 0, FHeight = 0, FDepth = 0;
  std::string FURL;
  std::unique_ptr<uint8_t[]> FRawPixels;

 private:
  const TImageClass* FClass;
};

// Base of the uncompressed images whose pixels can be addressed one by one.
class TTavrelImage : public TEncodedImage {
 public:
  static const TImageClass& StaticClass();
  // The base's MixColors, which no class can use.
  static void MixColors(void* OutputColor, const TVector4& Weights, const void* const Colors[4]);

  // Bytes per pixel and components per pixel of the class.
  uint32_t PixelSize() const { return ClassType().PixelSize; }
  uint32_t ColorComponentsCount() const { return ClassType().ColorComponentsCount; }

  // Width x Height x Depth x PixelSize.
  uint32_t Size() const override;
  std::unique_ptr<TEncodedImage> CreateCopy() const override;
  std::unique_ptr<TTavrelImage> MakeCopy() const;
  // Exchanges rows Y and Height - 1 - Y of slice 0.
  void FlipVertical() override;

  // Keeps the pixels when the size does not change; otherwise frees them and allocates a new,
  // uninitialised block (none when a side is 0). EImageTooLarge, with the image unchanged, for a
  // size over the limits.
  void SetSize(uint32_t Width, uint32_t Height, uint32_t Depth = 1);
  void SetSize(const TEncodedImage& Source) { SetSize(Source.Width(), Source.Height(), Source.Depth()); }
  // Frees the pixels; all sizes become 0.
  void Empty();

  // Address of pixel (X, Y, Z); no bounds check.
  uint8_t* PixelPtr(uint32_t X, uint32_t Y, uint32_t Z = 0) { return FRawPixels.get() + PixelOffset(X, Y, Z); }
  const uint8_t* PixelPtr(uint32_t X, uint32_t Y, uint32_t Z = 0) const {
    return FRawPixels.get() + PixelOffset(X, Y, Z);
  }
  uint8_t* RowPtr(uint32_t Y, uint32_t Z = 0) { return PixelPtr(0, Y, Z); }
  const uint8_t* RowPtr(uint32_t Y, uint32_t Z = 0) const { return PixelPtr(0, Y, Z); }
  // Byte offset of pixel (X, Y, Z), in 64 bits.
  size_t PixelOffset(uint32_t X, uint32_t Y, uint32_t Z = 0) const {
    return PixelSize() * (size_t(X) + (size_t(Y) + size_t(Z) * FHeight) * FWidth);
  }
  // Width x Height x Depth.
  size_t PixelCount() const { return size_t(FWidth) * FHeight * FDepth; }

  // --- Pixel colour operations

  // The pixel as a float colour (R, G, B, A); no bounds check.
  virtual TTavrelColor GetColor(uint32_t X, uint32_t Y, uint32_t Z) const;
  virtual void SetColor(uint32_t X, uint32_t Y, uint32_t Z, const TTavrelColor& Color);
  // Copies the settings of the class that are not pixels (nothing here).
  virtual void CopyExtraProperties(const TTavrelImage& Source) {}
  // Colour components v become 255 - v (bytes) or max(1 - v, 0) (floats); alpha stays.
  virtual void InvertColors();
  // Fills every pixel with the class's form of Pixel (R, G, B, A).
  virtual void Clear(const TVector4Byte& Pixel);
  // Every pixel equals the class's form of Pixel (true for an empty image).
  virtual bool IsClear(const TVector4Byte& Pixel) const;
  // (r, g, b) := Matrix * (r, g, b) on the byte values, rounded and clamped; alpha stays.
  virtual void TransformRGB(const TMatrix3& Matrix);
  // (r, g, b) := Modulator(r, g, b); nothing for a null Modulator.
  virtual void ModulateRGB(TColorModulatorByteFunc Modulator);
  // Moves this image towards SecondImage by Value.
  virtual void LerpWith(float Value, const TTavrelImage& SecondImage);
  // Takes Source's size, pixels (converted between classes) and URL. EImageAssignmentError, with
  // this image unchanged, for a pair of classes without a conversion.
  virtual void Assign(const TTavrelImage& Source);

  // --- Geometry

  // Resizes in place; a 0 side keeps that side. The filter values resample every slice with
  // their kernel.
  void Resize(uint32_t ResizeWidth, uint32_t ResizeHeight, TResizeInterpolation Interpolation = riBilinear);
  // A resized copy of the same class (a new image even when the size stays).
  std::unique_ptr<TTavrelImage> MakeResized(uint32_t ResizeWidth, uint32_t ResizeHeight,
                                            TResizeInterpolation Interpolation = riBilinear) const;
  // Rotated by Angle quarter turns clockwise (any integer; -1 is 3).
  std::unique_ptr<TTavrelImage> MakeRotated(int32_t Angle) const;
  // The rectangle (X0, Y0, ExtractWidth, ExtractHeight) of slice 0; EImagePosOutOfRange when it
  // does not fit.
  std::unique_ptr<TTavrelImage> MakeExtracted(uint32_t X0, uint32_t Y0, uint32_t ExtractWidth,
                                              uint32_t ExtractHeight) const;
  // RGBA images: transparent pixels take the colour of a nearby opaque pixel. Other classes:
  // nothing, or a plain copy.
  virtual void BleedColorsIntoTransparent() {}
  virtual std::unique_ptr<TTavrelImage> MakeBleedColorsIntoTransparent() const { return MakeCopy(); }

  // --- Drawing images into images

  // Draws the rectangle (SourceX, SourceY, SourceWidth, SourceHeight) of Source's slice 0 with
  // its first pixel at (X, Y) of this image, clipped to both images.
  void DrawFrom(const TTavrelImage& Source, int32_t X, int32_t Y, int32_t SourceX, int32_t SourceY,
                int32_t SourceWidth, int32_t SourceHeight, TDrawMode Mode);
  void DrawFrom(const TTavrelImage& Source, int32_t X, int32_t Y, const TRectangle& SourceRect, TDrawMode Mode) {
    DrawFrom(Source, X, Y, SourceRect.Left, SourceRect.Bottom, ClampToInt32(SourceRect.Width),
             ClampToInt32(SourceRect.Height), Mode);
  }
  // The pixel work of DrawFrom, with a rectangle already clipped, non-empty and inside both
  // images. The base copies between images of one class in dmBlend and dmOverwrite.
  virtual void DrawFromCore(const TTavrelImage& Source, int32_t X, int32_t Y, int32_t SourceX, int32_t SourceY,
                            int32_t SourceWidth, int32_t SourceHeight, TDrawMode Mode);

  // --- Shapes with soft edges, blended by Color's alpha, on slice 0

  virtual void FillEllipse(float X, float Y, float RadiusX, float RadiusY, const TTavrelColor& Color);
  // LineWidth must stay below both radii.
  virtual void DrawEllipse(float X, float Y, float RadiusX, float RadiusY, float LineWidth, const TTavrelColor& Color);
  // Corners in either order.
  virtual void FillRectangle(float X1, float Y1, float X2, float Y2, const TTavrelColor& Color);
  virtual void DrawRectangle(float X1, float Y1, float X2, float Y2, float LineWidth, const TTavrelColor& Color);
  virtual void DrawLine(float X1, float Y1, float X2, float Y2, float LineWidth, const TTavrelColor& Color);

 protected:
  explicit TTavrelImage(const TImageClass& Class) : TEncodedImage(Class) {}
  // Raises EInternalError "<MethodName> method not implemented for the image class <class>".
  [[noreturn]] void NotImplemented(const char* MethodName) const;
  // The copy of step "same class" of Assign: size, bytes and URL. False when Source is not of
  // exactly this class.
  bool AssignSameClass(const TTavrelImage& Source);
  // SetSize to Source's size, then the URL of a conversion.
  void PrepareAssign(const TTavrelImage& Source);
  [[noreturn]] void RaiseAssignmentError(const TTavrelImage& Source) const;
  // Checks of LerpWith common to the classes.
  void CheckLerp(const TTavrelImage& SecondImage) const;

 private:
  // A rectangle size as the signed size of DrawFrom (larger sizes are cut to the image anyway).
  static int32_t ClampToInt32(uint32_t V) { return V > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(V); }
};

// Declares the class reference and the typed pixel access of a pixel class. Its constructors
// make an empty image or one of the given size (pixels not initialised).
#define TAVREL_PIXEL_IMAGE_CLASS(NAME, PIXEL)                                                          \
 public:                                                                                               \
  using TPixel = PIXEL;                                                                                \
  NAME() : NAME(StaticClass()) {}                                                                      \
  NAME(uint32_t AWidth, uint32_t AHeight, uint32_t ADepth = 1) : NAME(StaticClass()) {                 \
    SetSize(AWidth, AHeight, ADepth);                                                                  \
  }                                                                                                    \
  static const TImageClass& StaticClass();                                                             \
  static void MixColors(void* OutputColor, const TVector4& Weights, const void* const Colors[4]);      \
  TPixel* Pixels() { return reinterpret_cast<TPixel*>(FRawPixels.get()); }                             \
  const TPixel* Pixels() const { return reinterpret_cast<const TPixel*>(FRawPixels.get()); }           \
  TPixel* PixelPtr(uint32_t X, uint32_t Y, uint32_t Z = 0) {                                           \
    return reinterpret_cast<TPixel*>(TTavrelImage::PixelPtr(X, Y, Z));                                 \
  }                                                                                                    \
  const TPixel* PixelPtr(uint32_t X, uint32_t Y, uint32_t Z = 0) const {                               \
    return reinterpret_cast<const TPixel*>(TTavrelImage::PixelPtr(X, Y, Z));                           \
  }                                                                                                    \
  TPixel* RowPtr(uint32_t Y, uint32_t Z = 0) { return PixelPtr(0, Y, Z); }                             \
  const TPixel* RowPtr(uint32_t Y, uint32_t Z = 0) const { return PixelPtr(0, Y, Z); }                 \
                                                                                                       \
 protected:                                                                                            \
  explicit NAME(const TImageClass& Class) : TTavrelImage(Class) {}                                     \
                                                                                                       \
 public:

// Declarations of the colour operations that every pixel class has.
#define TAVREL_PIXEL_IMAGE_COLOR_OPERATIONS                                                 \
  TTavrelColor GetColor(uint32_t X, uint32_t Y, uint32_t Z) const override;                 \
  void SetColor(uint32_t X, uint32_t Y, uint32_t Z, const TTavrelColor& Color) override;    \
  void InvertColors() override;                                                             \
  void Assign(const TTavrelImage& Source) override;

// Declarations of the drawing operations of the 8-bit classes.
#define TAVREL_PIXEL_IMAGE_DRAW_OPERATIONS                                                                      \
  void DrawFromCore(const TTavrelImage& Source, int32_t X, int32_t Y, int32_t SourceX, int32_t SourceY,        \
                    int32_t SourceWidth, int32_t SourceHeight, TDrawMode Mode) override;                        \
  void FillEllipse(float X, float Y, float RadiusX, float RadiusY, const TTavrelColor& Color) override;         \
  void DrawEllipse(float X, float Y, float RadiusX, float RadiusY, float LineWidth, const TTavrelColor& Color)  \
      override;                                                                                                 \
  void FillRectangle(float X1, float Y1, float X2, float Y2, const TTavrelColor& Color) override;               \
  void DrawRectangle(float X1, float Y1, float X2, float Y2, float LineWidth, const TTavrelColor& Color)        \
      override;                                                                                                 \
  void DrawLine(float X1, float Y1, float X2, float Y2, float LineWidth, const TTavrelColor& Color) override;

// R, G, B bytes.
class TRGBImage : public TTavrelImage {
  TAVREL_PIXEL_IMAGE_CLASS(TRGBImage, TVector3Byte)
  TAVREL_PIXEL_IMAGE_COLOR_OPERATIONS
  TAVREL_PIXEL_IMAGE_DRAW_OPERATIONS
  void Clear(const TVector4Byte& Pixel) override;
  bool IsClear(const TVector4Byte& Pixel) const override;
  void TransformRGB(const TMatrix3& Matrix) override;
  void ModulateRGB(TColorModulatorByteFunc Modulator) override;
  void LerpWith(float Value, const TTavrelImage& SecondImage) override;
};

// R, G, B, A bytes.
class TRGBAlphaImage : public TTavrelImage {
  TAVREL_PIXEL_IMAGE_CLASS(TRGBAlphaImage, TVector4Byte)
  TAVREL_PIXEL_IMAGE_COLOR_OPERATIONS
  TAVREL_PIXEL_IMAGE_DRAW_OPERATIONS
  bool HasAlpha() const override { return true; }
  TAutoAlphaChannel AlphaChannel(uint8_t AlphaTolerance) const override;
  void Clear(const TVector4Byte& Pixel) override;
  bool IsClear(const TVector4Byte& Pixel) const override;
  void TransformRGB(const TMatrix3& Matrix) override;
  void ModulateRGB(TColorModulatorByteFunc Modulator) override;
  void LerpWith(float Value, const TTavrelImage& SecondImage) override;
  void BleedColorsIntoTransparent() override;
  std::unique_ptr<TTavrelImage> MakeBleedColorsIntoTransparent() const override;

  // The colours are premultiplied by alpha; only dmAdd drawing reads it.
  bool Premultiplied() const { return FPremultiplied; }
  void SetPremultiplied(bool Value) { FPremultiplied = Value; }

 private:
  bool FPremultiplied = false;
};

// Luminance bytes; optionally read as the alpha of one fixed colour.
class TGrayscaleImage : public TTavrelImage {
  TAVREL_PIXEL_IMAGE_CLASS(TGrayscaleImage, uint8_t)
  TAVREL_PIXEL_IMAGE_COLOR_OPERATIONS
  TAVREL_PIXEL_IMAGE_DRAW_OPERATIONS
  TAutoAlphaChannel AlphaChannel(uint8_t AlphaTolerance) const override;
  void CopyExtraProperties(const TTavrelImage& Source) override;
  void Clear(const TVector4Byte& Pixel) override;
  bool IsClear(const TVector4Byte& Pixel) const override;
  void LerpWith(float Value, const TTavrelImage& SecondImage) override;

  // The bytes are the alpha of AlphaColor (drawing, conversions, alpha detection).
  bool ValuesAsAlpha() const { return FValuesAsAlpha; }
  void SetValuesAsAlpha(bool Value) { FValuesAsAlpha = Value; }
  // The fixed colour of ValuesAsAlpha; setting it recomputes AlphaColorGray.
  const TVector3Byte& AlphaColor() const { return FAlphaColor; }
  void SetAlphaColor(const TVector3Byte& Value) {
    FAlphaColor = Value;
    FAlphaColorGray = GrayscaleValue(Value);
  }
  // The luminance of AlphaColor.
  uint8_t AlphaColorGray() const { return FAlphaColorGray; }

 private:
  bool FValuesAsAlpha = false;
  TVector3Byte FAlphaColor{255, 255, 255};
  uint8_t FAlphaColorGray = 255;
};

// Luminance and alpha bytes.
class TGrayscaleAlphaImage : public TTavrelImage {
  TAVREL_PIXEL_IMAGE_CLASS(TGrayscaleAlphaImage, TVector2Byte)
  TAVREL_PIXEL_IMAGE_COLOR_OPERATIONS
  TAVREL_PIXEL_IMAGE_DRAW_OPERATIONS
  bool HasAlpha() const override { return true; }
  TAutoAlphaChannel AlphaChannel(uint8_t AlphaTolerance) const override;
  void Clear(const TVector4Byte& Pixel) override;
  bool IsClear(const TVector4Byte& Pixel) const override;
  void LerpWith(float Value, const TTavrelImage& SecondImage) override;
};

// R, G, B singles, not clamped (high dynamic range).
class TRGBFloatImage : public TTavrelImage {
  TAVREL_PIXEL_IMAGE_CLASS(TRGBFloatImage, TVector3)
  TAVREL_PIXEL_IMAGE_COLOR_OPERATIONS
  void Clear(const TVector4Byte& Pixel) override;
  bool IsClear(const TVector4Byte& Pixel) const override;
  void LerpWith(float Value, const TTavrelImage& SecondImage) override;
};

// Luminance singles.
class TGrayscaleFloatImage : public TTavrelImage {
  TAVREL_PIXEL_IMAGE_CLASS(TGrayscaleFloatImage, float)
  TAVREL_PIXEL_IMAGE_COLOR_OPERATIONS
};

// Luminance and alpha singles. Its alpha is not detected: HasAlpha is false.
class TGrayscaleAlphaFloatImage : public TTavrelImage {
  TAVREL_PIXEL_IMAGE_CLASS(TGrayscaleAlphaFloatImage, TVector2)
  TAVREL_PIXEL_IMAGE_COLOR_OPERATIONS
};

// R, G, B, A singles. Its alpha is not detected: HasAlpha is false.
class TRGBAlphaFloatImage : public TTavrelImage {
  TAVREL_PIXEL_IMAGE_CLASS(TRGBAlphaFloatImage, TVector4)
  TAVREL_PIXEL_IMAGE_COLOR_OPERATIONS
};

#undef TAVREL_PIXEL_IMAGE_CLASS
#undef TAVREL_PIXEL_IMAGE_COLOR_OPERATIONS
#undef TAVREL_PIXEL_IMAGE_DRAW_OPERATIONS

// ---------------------------------------------------------------------------------------------
// Resampling kernel

// Fills DestRect of a DestWidth x DestHeight block from SourceRect of a SourceWidth x
// SourceHeight block, with riNearest or riBilinear; bilinear mixes through MixColors. Sample
// positions are x * SourceWidth / DestWidth without a half-pixel offset, so both rectangles are
// in the coordinates of their whole blocks. SourceRect must be non-empty and inside the source
// block, DestRect inside the destination block.
void InternalResize(uint32_t PixelSize, const void* Source, const TRectangle& SourceRect, uint32_t SourceWidth,
                    uint32_t SourceHeight, void* Dest, const TRectangle& DestRect, uint32_t DestWidth,
                    uint32_t DestHeight, TResizeInterpolation Interpolation, TMixColorsFunction MixColors);

// Resamples Source into Dest (same class, already sized) with a filter kernel, slice by slice.
void FilteredResize(const TTavrelImage& Source, TTavrelImage& Dest, TResizeInterpolation Interpolation);

}  // namespace tavrel
