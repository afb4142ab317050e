// Images on the GPU: uploading CPU and GPU-compressed images as 2D, 3D and cube-map textures
// (filters, wrap, sizes, mipmaps, composite levels), reading the screen back into images, and
// TDrawableImage, an image drawn in 2D with batching.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelComponents.h"
#include "base/TavrelExceptions.h"
#include "glbase/TavrelRenderOptions.h"
#include "images/TavrelCompositeImage.h"
#include "images/TavrelGPUCompressed.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "math/TavrelRectangles.h"
#include "math/TavrelVectors.h"

namespace tavrel {

class TGLSLProgram;

TAVREL_EXCEPTION(ETextureLoadError, Exception);
TAVREL_EXCEPTION(EImageClassNotSupportedForOpenGL, ETextureLoadError);
TAVREL_EXCEPTION(ECannotLoadCompressedTexture, ETextureLoadError);
TAVREL_EXCEPTION(EInvalidImageForOpenGLTexture, ETextureLoadError);

// The filters a texture takes: the first two (six) values of the render options' automatic
// filters.
using TMagnificationFilter = TAutoMagnificationFilter;
using TMinificationFilter = TAutoMinificationFilter;

struct TTextureFilter {
  TMagnificationFilter Magnification = magLinear;
  TMinificationFilter Minification = minLinear;
  bool NeedsMipmaps() const { return Minification >= minNearestMipmapNearest && Minification <= minLinearMipmapLinear; }
  // A mipmap minification becomes minLinear; true when it did.
  bool DisableMipmaps();
  bool operator==(const TTextureFilter&) const = default;
};

inline TTextureFilter TextureFilter(TMinificationFilter Minification, TMagnificationFilter Magnification) {
  return {Magnification, Minification};
}
inline bool TextureFiltersEqual(const TTextureFilter& A, const TTextureFilter& B) { return A == B; }
inline bool TextureFilterNeedsMipmaps(const TTextureFilter& F) { return F.NeedsMipmaps(); }
inline bool TextureFilterDisableMipmaps(TTextureFilter& F) { return F.DisableMipmaps(); }
uint32_t MinificationFilterToGL(TMinificationFilter Filter);
uint32_t MagnificationFilterToGL(TMagnificationFilter Filter);
// Both filter parameters of the texture bound to Target.
void SetTextureFilter(uint32_t Target, const TTextureFilter& Filter);
// The anisotropy (at most the driver's maximum) of the texture bound to Target, with the
// extension only.
void TexParameterMaxAnisotropy(uint32_t Target, float Anisotropy);

struct TTextureWrap2D {
  uint32_t S = 0x812F, T = 0x812F;  // GL_CLAMP_TO_EDGE
  bool operator==(const TTextureWrap2D&) const = default;
};
struct TTextureWrap3D {
  uint32_t S = 0x812F, T = 0x812F, R = 0x812F;
  bool operator==(const TTextureWrap3D&) const = default;
};
inline bool TextureWrap2DEqual(const TTextureWrap2D& A, const TTextureWrap2D& B) { return A == B; }
inline bool TextureWrap3DEqual(const TTextureWrap3D& A, const TTextureWrap3D& B) { return A == B; }

// Deletes the texture (telling the texture memory profiler) and sets the name to 0.
void FreeTexture(uint32_t& Texture);

// tsAny: any size where the driver takes non-power-of-two textures; tsRequiredPowerOf2;
// tsScalablePowerOf2: a power of two, also shrunk by the texture downscale.
enum TTextureSizing : uint8_t { tsAny, tsRequiredPowerOf2, tsScalablePowerOf2 };
// Textures of tsScalablePowerOf2 are shrunk by 2^(TextureDownscale - 1), not below
// TextureDownscaleMinSize. Defaults 1 (no downscale) and 16.
inline uint32_t TextureDownscale = 1;
inline uint32_t TextureDownscaleMinSize = 16;

uint32_t TextureSize(uint32_t Size, TTextureSizing Sizing);
bool IsTextureSized(uint32_t Width, uint32_t Height, TTextureSizing Sizing);
bool IsTextureSized(const TEncodedImage& Image, TTextureSizing Sizing);
std::unique_ptr<TTavrelImage> ResizeToTextureSize(const TTavrelImage& Image, TTextureSizing Sizing);
bool IsCubeMapTextureSized(uint32_t Size);
bool IsCubeMapTextureSized(const TEncodedImage& Image);
uint32_t CubeMapTextureSize(uint32_t Size);
std::unique_ptr<TTavrelImage> ResizeToCubeMapTextureSize(const TTavrelImage& Image);
bool IsTexture3DSized(const TEncodedImage& Image);

// Upload formats of an image class (EImageClassNotSupportedForOpenGL for another class).
void ImageGLFormatAndSwizzle(const TTavrelImage& Image, uint32_t& Format, uint32_t& InternalFormat,
                             int32_t Swizzle[4]);
uint32_t ImageGLFormat(const TTavrelImage& Image);
uint32_t ImageGLType(const TTavrelImage& Image);
uint32_t ImageGLInternalFormat(const TEncodedImage& Image);

// Uploads Image into a new texture name (returned) or into Texture, bound to GL_TEXTURE_2D.
// Composite, when given, is the composite image that Image came from (its mipmap levels serve a
// mipmap filter). A GUI texture has no mipmaps and keeps its size where the driver allows.
uint32_t LoadGLTexture(const TEncodedImage& Image, const TTextureFilter& Filter, const TTextureWrap2D& Wrap,
                       const TCompositeImage* Composite = nullptr, bool GUITexture = false);
void LoadGLTexture(uint32_t Texture, const TEncodedImage& Image, TTextureFilter Filter, const TTextureWrap2D& Wrap,
                   const TCompositeImage* Composite = nullptr, bool GUITexture = false);
// Fills the texture bound to GL_TEXTURE_3D.
void LoadGLTexture3D(uint32_t Texture, const TEncodedImage& Image, TTextureFilter Filter,
                     const TCompositeImage* Composite = nullptr);
// Fills the texture bound to GL_TEXTURE_CUBE_MAP; MipmapsDisabled tells the caller not to use
// a mipmap filter after all.
void LoadGLCubeMap(uint32_t Texture, const TEncodedImage& PositiveX, const TEncodedImage& NegativeX,
                   const TEncodedImage& PositiveY, const TEncodedImage& NegativeY, const TEncodedImage& PositiveZ,
                   const TEncodedImage& NegativeZ, const TCompositeImage* Composite, bool Mipmaps,
                   bool& MipmapsDisabled);
// The image decoded by the GPU (TRGBAlphaImage when it has alpha, else TRGBImage).
std::unique_ptr<TTavrelImage> GLDecompressTexture(const TGPUCompressedImage& Image);
// Level 0 of the 2D texture into Image (of the texture's size).
void SaveTextureContents(TTavrelImage& Image, uint32_t Texture);

enum TColorBuffer : uint8_t { cbFront, cbBack };
void SaveScreenIntoImage(TTavrelImage& Image, int32_t X, int32_t Y, TColorBuffer ReadBuffer = cbBack);
std::unique_ptr<TTavrelImage> SaveScreenImage(const TImageClass& ImageClass, const TRectangle& Rect,
                                              TColorBuffer ReadBuffer = cbBack);
std::unique_ptr<TRGBImage> SaveScreenRGB(const TRectangle& Rect, TColorBuffer ReadBuffer = cbBack);

// Installs the decompression hook while a context is open and frees what the images keep per
// context when it closes; GLInitialize calls it. Repeated calls do nothing.
void RegisterGLImages();

// ---------------------------------------------------------------------------------------------
// Drawable images

struct TDrawableImageStatistics {
  uint32_t ImageDraws = 0;
  uint32_t DrawCalls = 0;
  // "Draw calls: %d, Image draws: %d".
  std::string ToString() const;
};

class TDrawableImage : public TObject {
 public:
  // Takes Image (none allowed); owns it when OwnsImage.
  TDrawableImage(TEncodedImage* Image, bool SmoothScaling, bool OwnsImage);
  TDrawableImage(std::unique_ptr<TEncodedImage> Image, bool SmoothScaling)
      : TDrawableImage(Image.release(), SmoothScaling, true) {}
  // Loads Url allowing LoadAsClass (empty: every class GL can take).
  TDrawableImage(const std::string& Url, bool SmoothScaling);
  TDrawableImage(const std::string& Url, const TImageClasses& LoadAsClass, bool SmoothScaling);
  ~TDrawableImage() override;

  uint32_t Width() const { return FWidth; }
  uint32_t Height() const { return FHeight; }
  TRectangle Rect() const { return {0, 0, FWidth, FHeight}; }
  TEncodedImage* Image() const { return FImage; }
  void SetImage(TEncodedImage* Value) {
    if (Value != FImage) LoadFromImage(Value);
  }
  bool OwnsImage = false;
  // Where the image came from, for messages.
  std::string URL;
  bool RepeatS = false, RepeatT = false;
  float ScaleCorners = 1;
  TBlendingSourceFactor BlendingSourceFactor = bsSrcAlpha;
  TBlendingDestinationFactor BlendingDestinationFactor = bdOneMinusSrcAlpha;
  TVector4 BlendingConstantColor{1, 1, 1, 1};
  // Replaces the built-in image program; not owned.
  TGLSLProgram* CustomShader = nullptr;

  TAutoAlphaChannel Alpha() const { return FAlpha; }
  void SetAlpha(TAutoAlphaChannel Value);
  const TTavrelColor& Color() const { return FColor; }
  void SetColor(const TTavrelColor& Value);
  bool SmoothScaling() const { return FSmoothScaling; }
  void SetSmoothScaling(bool Value);
  float Rotation() const { return FRotation; }
  void SetRotation(float Value);
  const TVector2& RotationCenter() const { return FRotationCenter; }
  void SetRotationCenter(const TVector2& Value);
  bool Clip() const { return FClip; }
  void SetClip(bool Value);
  const TVector3& ClipLine() const { return FClipLine; }
  void SetClipLine(const TVector3& Value);
  // Alpha when not acAuto; else blending for a translucent colour; else the image's own.
  TAutoAlphaChannel EffectiveAlpha() const;
  uint32_t Texture() const { return FTexture; }

  // Replaces the image (freeing an owned old one) and uploads it when a context is open.
  virtual void LoadFromImage(TEncodedImage* Image);
  // Count pairs of screen and image rectangles; one image draw.
  virtual void Draw(const TFloatRectangle* ScreenRects, const TFloatRectangle* ImageRects, int32_t Count);
  void Draw(const TFloatRectangle& ScreenRect, const TFloatRectangle& ImageRect) { Draw(&ScreenRect, &ImageRect, 1); }
  void Draw(const TFloatRectangle& ScreenRect) { Draw(ScreenRect, FloatRectangle(0, 0, float(FWidth), float(FHeight))); }
  void DrawFlipped(const TFloatRectangle& ScreenRect, TFloatRectangle ImageRect, bool FlipHorizontal,
                   bool FlipVertical);
  // Corners: top, right, bottom, left in image pixels; they keep their size (times
  // ScaleCorners) while the middle stretches.
  void Draw3x3(const TFloatRectangle& ScreenRect, const TVector4& Corners, TFloatRectangle ImageRect);
  void Draw3x3(const TFloatRectangle& ScreenRect, const TVector4& Corners) {
    Draw3x3(ScreenRect, Corners, FloatRectangle(0, 0, float(FWidth), float(FHeight)));
  }
  void DrawNoBatch(const TFloatRectangle* ScreenRects, const TFloatRectangle* ImageRects, int32_t Count);
  // Uploads the texture and makes the shared programs when a context is open.
  void PrepareResources();

  // Consecutive draws of one image between these are sent as one draw call.
  static void BatchingBegin();
  static void BatchingEnd();
  static void BatchingFlush();
  static TDrawableImageStatistics& Statistics();
  // Called at every Draw with its arguments (for profiling tools and benchmarks that replay
  // what a frame drew); null for none.
  using TDrawObserver = void (*)(TDrawableImage* Image, const TFloatRectangle* ScreenRects,
                                 const TFloatRectangle* ImageRects, int32_t Count);
  static void SetDrawObserver(TDrawObserver Observer);

 private:
  void ContextClose(TObject* Sender);
  void UploadTexture();
  void FlushIfBatched();
  void AddPoints(const TFloatRectangle& S, const TFloatRectangle& I, float* Out) const;

  bool FTextureHasOnlyAlpha = false;
  uint32_t FWidth = 0, FHeight = 0;
  TAutoAlphaChannel FAlpha = acAuto;
  TTavrelColor FColor{1, 1, 1, 1};
  bool FSmoothScaling;
  float FRotation = 0;
  TVector2 FRotationCenter{0.5f, 0.5f};
  TVector2 FAbsoluteRotationCenter;
  bool FUseAbsoluteRotationCenter = false;
  bool FClip = false;
  TVector3 FClipLine;
  TAutoAlphaChannel FImageAlpha = acNone;
  uint32_t FTexture = 0;
  TEncodedImage* FImage = nullptr;
};

// Frees the programs and buffers that all drawable images share (done when a context closes).
void FreeDrawableImageResources();

}  // namespace tavrel
