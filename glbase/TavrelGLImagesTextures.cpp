// Texture upload and screen reading.
#include <epoxy/gl.h>

#include <cmath>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "files/TavrelUriUtils.h"
#include "glbase/TavrelGLImages.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelGLVersion.h"
#include "glbase/TavrelInternalGLUtils.h"
#include "glbase/TavrelRenderContext.h"
#include "glbase/TavrelTextureMemoryProfiler.h"

namespace tavrel {

namespace {

// Turns the null that GLFeatures gives without a context into an ETextureLoadError. The sizing
// functions below call this too, so even a plain TextureSize query throws when no context is open.
const TGLFeatures& Features() {
  const TGLFeatures* F = GLFeatures();
  if (!F) throw ETextureLoadError("Textures need an open OpenGL context");
  return *F;
}

// The lowest set bit is cleared by V & (V - 1), so the result is zero when there was a single bit:
// 64 & 63 is 0, while 96 & 95 leaves 64. Zero would pass that test as well, hence the separate
// check.
bool IsPowerOf2(uint32_t V) { return V != 0 && (V & (V - 1)) == 0; }

// The alignment rule around transfers: rows whose length is not a multiple of 4 bytes.
bool NeedsByteAlignment(const TTavrelImage& Image) {
  // Five pixels of 3 bytes make a 15-byte row, and 15 % 4 is 3, so the result is true. With an
  // alignment of 4 OpenGL would look for the next row at byte 16, while the packed image has it at
  // byte 15, and the picture would come out slanted.
  return (static_cast<uint64_t>(Image.Width()) * Image.PixelSize()) % 4 != 0;
}
// Scope guard for uploads: it must be alive when glTexImage runs, and its destructor restores the
// setting even if an exception leaves the scope. It writes back 4, the OpenGL default, and not a
// remembered value, so code outside the guard has to keep the alignment at 4.
struct TUnpackAlignment {
  bool Changed;
  explicit TUnpackAlignment(const TTavrelImage& Image) : Changed(NeedsByteAlignment(Image)) {
    if (Changed) glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  }
  ~TUnpackAlignment() {
    if (Changed) glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  }
};
// The same guard for transfers from OpenGL into an image. Here a wrong alignment would make OpenGL
// write padded rows, which can run past the end of the tightly packed pixel buffer.
struct TPackAlignment {
  bool Changed;
  explicit TPackAlignment(const TTavrelImage& Image) : Changed(NeedsByteAlignment(Image)) {
    if (Changed) glPixelStorei(GL_PACK_ALIGNMENT, 1);
  }
  ~TPackAlignment() {
    if (Changed) glPixelStorei(GL_PACK_ALIGNMENT, 4);
  }
};

// Format and Type describe the pixels in our memory, InternalFormat describes how OpenGL stores
// them. Swizzle matters just for the modern formats, where one- and two-channel textures have to
// be spread over RGBA when sampled.
struct TGLImageFormat {
  GLenum Format, InternalFormat, Type;
  GLint Swizzle[4];
};

// Picks the first table row whose class the image inherits from, then the column set for the
// running context. Modern formats win over the fixed-function ones when both features are on.
TGLImageFormat FormatOf(const TTavrelImage& Image) {
  const TGLFeatures& F = Features();
  const bool Modern = F.TextureModernFormatsAndSwizzle;
  const bool Fixed = F.EnableFixedFunction;
  struct TRow {
    const TImageClass* Class;
    GLint Swizzle[4];
    GLenum ModernFormat, ModernInternal, Format;
    // For most fixed-function rows this is the old component count, 1 to 4, which legacy OpenGL
    // accepts as an internal format. Contexts with neither modern formats nor fixed function get
    // the unsized constant in Internal instead.
    GLint FixedInternal;
    GLenum Internal, Type;
  };
  // The class is tested first because the static_cast is valid just for grayscale images, and &&
  // stops before the cast for other classes.
  const bool ValuesAsAlpha =
      Image.InheritsFrom(TGrayscaleImage::StaticClass()) && static_cast<const TGrayscaleImage&>(Image).ValuesAsAlpha();
  // The table is built on each call because its grayscale row depends on the image. In modern
  // contexts a gray value of 0.5 samples as (0.5, 0.5, 0.5, 1), but as (1, 1, 1, 0.5) when the
  // values act as alpha. A new image class needs a row here, or its upload ends in the exception
  // below.
  const TRow Rows[] = {
      {&TRGBImage::StaticClass(), {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, GL_RGB, GL_RGB8, GL_RGB, 3, GL_RGB,
       GL_UNSIGNED_BYTE},
      {&TRGBAlphaImage::StaticClass(), {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, GL_RGBA, GL_RGBA8, GL_RGBA, 4, GL_RGBA,
       GL_UNSIGNED_BYTE},
      ValuesAsAlpha ? TRow{&TGrayscaleImage::StaticClass(), {GL_ONE, GL_ONE, GL_ONE, GL_RED}, GL_RED, GL_R8, GL_ALPHA,
                           GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE}
                    : TRow{&TGrayscaleImage::StaticClass(), {GL_RED, GL_RED, GL_RED, GL_ONE}, GL_RED, GL_R8,
                           GL_LUMINANCE, 1, GL_LUMINANCE, GL_UNSIGNED_BYTE},
      {&TGrayscaleAlphaImage::StaticClass(), {GL_RED, GL_RED, GL_RED, GL_GREEN}, GL_RG, GL_RG8, GL_LUMINANCE_ALPHA, 2,
       GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
      {&TGrayscaleFloatImage::StaticClass(), {GL_RED, GL_RED, GL_RED, GL_ONE}, GL_RED, GL_R32F, GL_LUMINANCE, 1,
       GL_LUMINANCE, GL_FLOAT},
      {&TGrayscaleAlphaFloatImage::StaticClass(), {GL_RED, GL_RED, GL_RED, GL_GREEN}, GL_RG, GL_RG32F,
       GL_LUMINANCE_ALPHA, 2, GL_LUMINANCE_ALPHA, GL_FLOAT},
      {&TRGBFloatImage::StaticClass(), {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, GL_RGB, GL_RGB32F, GL_RGB, 3, GL_RGB,
       GL_FLOAT},
      {&TRGBAlphaFloatImage::StaticClass(), {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, GL_RGBA, GL_RGBA32F, GL_RGBA, 4,
       GL_RGBA, GL_FLOAT},
  };
  for (const TRow& R : Rows) {
    if (!Image.InheritsFrom(*R.Class)) continue;
    TGLImageFormat Result;
    for (int I = 0; I < 4; ++I) Result.Swizzle[I] = R.Swizzle[I];
    Result.Type = R.Type;
    if (Modern) {
      Result.Format = R.ModernFormat;
      Result.InternalFormat = R.ModernInternal;
    } else {
      Result.Format = R.Format;
      // The grayscale-as-alpha row has GL_ALPHA in both pipelines.
      Result.InternalFormat = Fixed ? static_cast<GLenum>(R.FixedInternal) : R.Internal;
    }
    return Result;
  }
  throw EImageClassNotSupportedForOpenGL(Format("Image class %s cannot be loaded to OpenGL", Image.ClassName()));
}

void ProfilerAllocate(uint32_t Texture, const TEncodedImage& Image, const std::string& Format, int64_t Size,
                      bool Mipmaps, uint32_t Width, uint32_t Height, uint32_t Depth) {
  TextureMemoryProfiler().Allocate(Texture, Image.URL(), Format, Size, Mipmaps, Width, Height, Depth);
}

// Uploads one level as it is, without any resizing, to the texture bound at Target, and adds the
// image size to LoadedSize. Callers bring the image to an acceptable size first. LoadedSize is a
// running sum over levels and faces that ends up in the memory profiler.
void TexImage2DLevel(GLenum Target, GLint Level, const TTavrelImage& Image, int64_t& LoadedSize) {
  const TGLImageFormat F = FormatOf(Image);
  const TGLFeatures& Feat = Features();
  TUnpackAlignment Alignment(Image);
  // On Mesa with fixed function the enable flags are saved before the upload and restored after
  // it. Push and pop must stay paired, which is why both test the same stored flag.
  const bool PushAttrib = Feat.EnableFixedFunction && GLVersion() && GLVersion()->Mesa;
  if (PushAttrib) glPushAttrib(GL_ENABLE_BIT);
  glTexImage2D(Target, Level, static_cast<GLint>(F.InternalFormat), static_cast<GLsizei>(Image.Width()),
               static_cast<GLsizei>(Image.Height()), 0, F.Format, F.Type, Image.RawPixels());
  if (PushAttrib) glPopAttrib();
  LoadedSize += Image.Size();
  if (Feat.TextureModernFormatsAndSwizzle) {
    // Pixels go to a single face, but texture parameters belong to the whole cube map. OpenGL
    // rejects a face target in glTexParameter, so the six face constants, which are consecutive,
    // are mapped to GL_TEXTURE_CUBE_MAP.
    const bool CubeFace = Target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && Target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
    glTexParameteriv(CubeFace ? GL_TEXTURE_CUBE_MAP : Target, GL_TEXTURE_SWIZZLE_RGBA, F.Swizzle);
  }
}

// Must run before glCompressedTexImage2D: an unsupported format would merely set an OpenGL error
// there, whereas this gives callers an exception that names the compression.
void CheckCompressionSupported(const TGPUCompressedImage& Image) {
  if (!Features().TextureCompression.Contains(Image.Compression()))
    throw ECannotLoadCompressedTexture(
        Format("Cannot load textures compressed using %s, your OpenGL/OpenGLES does not support the necessary "
               "extensions",
               TextureCompressionInfo(Image.Compression()).Name));
}

// Uploads one compressed level to the texture bound at GL_TEXTURE_2D. Compressed data cannot be
// resized here, so an unsuitable size ends in an exception, where an uncompressed image would be
// scaled.
void LoadCompressedTexImage2D(const TGPUCompressedImage& Image, GLint Level, int64_t& LoadedSize) {
  CheckCompressionSupported(Image);
  const TTextureCompressionInfo& Info = TextureCompressionInfo(Image.Compression());
  // The test asks whether TextureSize would leave both sides unchanged. Since that function also
  // caps at MaxTextureSize, a 4096 image on a context limited to 2048 is refused here too,
  // although 4096 is a power of 2.
  if (Info.RequiresPowerOf2 && !IsTextureSized(Image, tsRequiredPowerOf2))
    throw ECannotLoadCompressedTexture(
        Format("Cannot load compressed textures: texture size is %d x %d, it's not a power-of-2. Textures compressed "
               "with %s must be provided with power-of-2 sizes.",
               Image.Width(), Image.Height(), Info.Name));
  glCompressedTexImage2D(GL_TEXTURE_2D, Level, TextureCompressionToGL(Image.Compression()),
                         static_cast<GLsizei>(Image.Width()), static_cast<GLsizei>(Image.Height()), 0,
                         static_cast<GLsizei>(Image.Size()), Image.RawPixels());
  LoadedSize += Image.Size();
}

// Uploads an uncompressed level, through a resized copy when it is not sized for Sizing.
void TexImage2DLevelSized(GLenum Target, GLint Level, const TTavrelImage& Image, TTextureSizing Sizing,
                          int64_t& LoadedSize, uint32_t* UploadedWidth = nullptr, uint32_t* UploadedHeight = nullptr) {
  if (IsTextureSized(Image, Sizing)) {
    TexImage2DLevel(Target, Level, Image, LoadedSize);
    if (UploadedWidth) *UploadedWidth = Image.Width();
    if (UploadedHeight) *UploadedHeight = Image.Height();
  } else {
    const std::unique_ptr<TTavrelImage> Resized = ResizeToTextureSize(Image, Sizing);
    TexImage2DLevel(Target, Level, *Resized, LoadedSize);
    if (UploadedWidth) *UploadedWidth = Resized->Width();
    if (UploadedHeight) *UploadedHeight = Resized->Height();
  }
}

bool LoadCompositeMipmaps2D(const TCompositeImage* Composite, bool LoadBaseLevel, TTextureSizing Sizing,
                            int64_t& LoadedSize) {
  // A false result means that no level was uploaded and no parameter changed, so the caller is
  // free to obtain mipmaps another way. A failure further down, inside the level loop, is reported
  // by an exception instead.
  if (!Composite || !Composite->Mipmaps) return false;
  if (Composite->CompositeType != ctTexture) {
    LogWarning("Texture", "Composite (DDS, KTX...) image contains mipmaps, but not for 2D texture");
    return false;
  }
  if (!Features().TextureMaxLevel) {
    LogWarning("Texture",
               "Cannot load composite (DDS, KTX...) image containing mipmaps, because OpenGL(ES) does not support "
               "GL_TEXTURE_MAX_LEVEL");
    return false;
  }
  // The declared count may exceed the images actually present, so the smaller number bounds the
  // loop and keeps the index valid.
  const uint32_t Count = std::min<uint32_t>(Composite->MipmapsCount, static_cast<uint32_t>(Composite->Images.size()));
  if (Count == 0) return false;
  // Tells OpenGL where the chain ends. With 4 levels the last index is 3. Without this a chain
  // that stops before 1x1 would be incomplete, and sampling it with a mipmap filter would not
  // work.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(Count - 1));
  // Level 0 is skipped when the caller has already uploaded it, as LoadGLTexture does for
  // compressed images.
  for (uint32_t I = LoadBaseLevel ? 0 : 1; I < Count; ++I) {
    const TEncodedImage* Level = Composite->Images[I];
    // A null entry fails both casts and reaches the exception, which then reports the class as
    // nil.
    if (const auto* T = dynamic_cast<const TTavrelImage*>(Level))
      TexImage2DLevelSized(GL_TEXTURE_2D, static_cast<GLint>(I), *T, Sizing, LoadedSize);
    else if (const auto* C = dynamic_cast<const TGPUCompressedImage*>(Level))
      LoadCompressedTexImage2D(*C, static_cast<GLint>(I), LoadedSize);
    else
      throw EInvalidImageForOpenGLTexture(
          Format("Cannot load to OpenGL texture image class %s", Level ? Level->ClassName() : "nil"));
  }
  return true;
}

// Fallback for contexts without glGenerateMipmap: shrinks a working copy step by step and uploads
// each step as the next level. LoadedSize therefore already includes the smaller levels, and the
// caller must not add MipmapsSize on top.
void GenerateMipmapsOnCPU(GLenum Target, const TTavrelImage& Image, int64_t& LoadedSize) {
  if (Image.Depth() != 1) throw ETextureLoadError("Cannot generate mipmaps on CPU for 3D texture (depth <> 1)");
  LogWarning("TavrelBuild2DMipmaps",
             Format("Generating mipmaps on CPU for texture \"%s\". This indicates very old GPU (not capable of "
                    "glGenerateMipmap), and will be slow.",
                    UrlForDisplay(Image.URL())));
  uint32_t W = TextureSize(Image.Width(), tsScalablePowerOf2);
  uint32_t H = TextureSize(Image.Height(), tsScalablePowerOf2);
  // The caller's image is const and stays untouched; the loop below resizes this copy in place.
  std::unique_ptr<TTavrelImage> Copy = Image.MakeResized(W, H);
  GLint Level = 0;
  for (;;) {
    TexImage2DLevel(Target, Level, *Copy, LoadedSize);
    // The test follows the upload so that the 1x1 level is included. A 128x32 copy gives 128x32,
    // 64x16, 32x8, 16x4, 8x2, 4x1, 2x1 and 1x1, eight levels in all.
    if (W <= 1 && H <= 1) break;
    // A side that has reached 1 stays there while the other keeps shrinking, as OpenGL expects for
    // non-square textures. Halving it again would give 0.
    if (W > 1) W /= 2;
    if (H > 1) H /= 2;
    ++Level;
    Copy->Resize(W, H);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Filters, wrap, sizes

bool TTextureFilter::DisableMipmaps() {
  // The result tells whether the filter was changed. A mipmap filter becomes plain linear, even if
  // it was one of the nearest variants.
  if (!NeedsMipmaps()) return false;
  Minification = minLinear;
  return true;
}

uint32_t MinificationFilterToGL(TMinificationFilter Filter) {
  // Indexed by the numeric value of TMinificationFilter, so the order here has to follow that
  // enum. A value beyond the table falls back to GL_LINEAR, which needs no mipmaps.
  static const GLenum Values[] = {GL_NEAREST,
                                  GL_LINEAR,
                                  GL_NEAREST_MIPMAP_NEAREST,
                                  GL_NEAREST_MIPMAP_LINEAR,
                                  GL_LINEAR_MIPMAP_NEAREST,
                                  GL_LINEAR_MIPMAP_LINEAR};
  const size_t I = static_cast<size_t>(Filter);
  return I < std::size(Values) ? Values[I] : GL_LINEAR;
}

uint32_t MagnificationFilterToGL(TMagnificationFilter Filter) {
  return Filter == magNearest ? GL_NEAREST : GL_LINEAR;
}

// Acts on the texture currently bound at Target, so bind first.
void SetTextureFilter(uint32_t Target, const TTextureFilter& Filter) {
  glTexParameteri(Target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(MinificationFilterToGL(Filter.Minification)));
  glTexParameteri(Target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(MagnificationFilterToGL(Filter.Magnification)));
}

// Does nothing when the extension is absent, so callers need not ask first. A request for 16 on a
// context whose limit is 8 is sent as 8.
void TexParameterMaxAnisotropy(uint32_t Target, float Anisotropy) {
  const TGLFeatures& F = Features();
  if (!F.TextureFilterAnisotropic) return;
  // std::min keeps a NaN first argument.
  const float Value = Anisotropy > F.MaxTextureMaxAnisotropyEXT ? F.MaxTextureMaxAnisotropyEXT : Anisotropy;
  glTexParameterf(Target, 0x84FE /* GL_TEXTURE_MAX_ANISOTROPY_EXT */, Value);
}

// Zeroes the caller's variable, so a second call with it returns at once. The profiler is told
// before the name is deleted, since OpenGL may hand the same name out again for a new texture.
void FreeTexture(uint32_t& Texture) {
  if (Texture == 0) return;
  TextureMemoryProfiler().Deallocate(Texture);
  GLDeleteTexture(Texture);
  Texture = 0;
}

// Computes one side in three steps: round up to a power of 2 if needed, scale down if allowed,
// then cap at the context limit. With tsAny and non-power-of-2 support just the cap applies.
// Feeding a scaled result back in with tsScalablePowerOf2 can scale it once more.
uint32_t TextureSize(uint32_t Size, TTextureSizing Sizing) {
  const TGLFeatures& F = Features();
  // The rounding needs 64 bits: a size above 2^31 rounds up to 2^32, which would wrap to 0 in 32
  // bits and keep the loop from ending.
  uint64_t S = Size;
  if ((Sizing != tsAny || !F.TextureNonPowerOfTwo) && !IsPowerOf2(Size)) {
    // Finds the first power of 2 above S, so 100 becomes 128. Exact powers were excluded by the
    // condition, as they would be doubled. Zero skips the loop and becomes 1.
    uint64_t P = 1;
    while (P <= S) P <<= 1;
    S = P;
  }
  // Each step of TextureDownscale above 1 halves the side: with TextureDownscale 3 and a minimum
  // of 16, 1024 becomes 256. Sides at or below the minimum are left alone, and larger ones do not
  // drop under it.
  if (Sizing == tsScalablePowerOf2 && TextureDownscale > 1 && S > TextureDownscaleMinSize) {
    // Shifting a 64-bit value by 64 or more is undefined in C++, hence the limit of 63.
    const uint32_t Shift = TextureDownscale - 1 > 63 ? 63 : TextureDownscale - 1;
    S = std::max<uint64_t>(S >> Shift, TextureDownscaleMinSize);
  }
  // A reported maximum of zero or less is taken as no limit, because S is then compared with
  // itself.
  const uint64_t Max = F.MaxTextureSize > 0 ? static_cast<uint64_t>(F.MaxTextureSize) : S;
  return static_cast<uint32_t>(std::min(S, Max));
}

// A size is acceptable exactly when TextureSize would not change it, which keeps this test and
// ResizeToTextureSize in agreement. With downscaling active a large power-of-2 image therefore
// counts as not sized.
bool IsTextureSized(uint32_t Width, uint32_t Height, TTextureSizing Sizing) {
  return TextureSize(Width, Sizing) == Width && TextureSize(Height, Sizing) == Height;
}
bool IsTextureSized(const TEncodedImage& Image, TTextureSizing Sizing) {
  return IsTextureSized(Image.Width(), Image.Height(), Sizing);
}

// Width and height are rounded separately, so the proportions can change: 100x60 becomes 128x64.
// Texture coordinates run from 0 to 1, so the stretched copy still covers the same surface.
std::unique_ptr<TTavrelImage> ResizeToTextureSize(const TTavrelImage& Image, TTextureSizing Sizing) {
  const uint32_t W = TextureSize(Image.Width(), Sizing);
  const uint32_t H = TextureSize(Image.Height(), Sizing);
  LogWrite("Textures", Format("Resizing 2D texture \"%s\" from %dx%d to %dx%d", UrlForDisplay(Image.URL()),
                              Image.Width(), Image.Height(), W, H));
  return Image.MakeResized(W, H, riBilinear);
}

bool IsCubeMapTextureSized(uint32_t Size) {
  const TGLFeatures& F = Features();
  // Without cube map support no size is preferable to another, so resizing is pointless and any
  // size passes.
  if (!F.TextureCubeMap) return true;
  return IsPowerOf2(Size) && static_cast<int64_t>(Size) <= F.MaxCubeMapTextureSize;
}
// Faces must be square, so after comparing the sides it is enough to test one of them.
bool IsCubeMapTextureSized(const TEncodedImage& Image) {
  return Image.Width() == Image.Height() && IsCubeMapTextureSized(Image.Width());
}

// Rounds up like TextureSize but against the cube map limit and without downscaling. With a limit
// of 512, 300 gives 512 and so does 700; zero gives 1.
uint32_t CubeMapTextureSize(uint32_t Size) {
  const TGLFeatures& F = Features();
  if (!F.TextureCubeMap) return Size;
  if (Size == 0) return 1;
  if (static_cast<int64_t>(Size) > F.MaxCubeMapTextureSize) return static_cast<uint32_t>(F.MaxCubeMapTextureSize);
  if (IsPowerOf2(Size)) return Size;
  uint64_t P = 1;
  while (P <= Size) P <<= 1;
  return static_cast<uint32_t>(std::min<uint64_t>(P, static_cast<uint64_t>(F.MaxCubeMapTextureSize)));
}

std::unique_ptr<TTavrelImage> ResizeToCubeMapTextureSize(const TTavrelImage& Image) {
  // Callers still get an image they own, here a copy of unchanged size.
  if (!Features().TextureCubeMap) return Image.MakeResized(Image.Width(), Image.Height());
  // The longer side sets the square, so no detail is lost to the shorter one: 200x100 becomes
  // 256x256 if the limit allows it.
  const uint32_t S = CubeMapTextureSize(std::max(Image.Width(), Image.Height()));
  LogWrite("Texture loading", Format("Resizing image for cube map texture from (%d, %d) to (%d, %d)", Image.Width(),
                                     Image.Height(), S, S));
  return Image.MakeResized(S, S, riBilinear);
}

// Depth is held to the same rule as width and height. Unlike the 2D path there is no resizing for
// 3D, so LoadGLTexture3D throws when this is false.
bool IsTexture3DSized(const TEncodedImage& Image) {
  const TGLFeatures& F = Features();
  if (!F.Texture3D) return true;
  auto Ok = [&F](uint32_t V) { return IsPowerOf2(V) && static_cast<int64_t>(V) <= F.MaxTexture3DSize; };
  return Ok(Image.Width()) && Ok(Image.Height()) && Ok(Image.Depth());
}

void ImageGLFormatAndSwizzle(const TTavrelImage& Image, uint32_t& Format, uint32_t& InternalFormat,
                             int32_t Swizzle[4]) {
  const TGLImageFormat F = FormatOf(Image);
  Format = F.Format;
  InternalFormat = F.InternalFormat;
  for (int I = 0; I < 4; ++I) Swizzle[I] = F.Swizzle[I];
}
uint32_t ImageGLFormat(const TTavrelImage& Image) { return FormatOf(Image).Format; }
uint32_t ImageGLType(const TTavrelImage& Image) { return FormatOf(Image).Type; }
// Accepts compressed images as well, unlike ImageGLFormat and ImageGLType, because a compressed
// image has an internal format but no pixel format or type.
uint32_t ImageGLInternalFormat(const TEncodedImage& Image) {
  if (const auto* C = dynamic_cast<const TGPUCompressedImage*>(&Image)) return TextureCompressionToGL(C->Compression());
  if (const auto* T = dynamic_cast<const TTavrelImage*>(&Image)) return FormatOf(*T).InternalFormat;
  throw EImageClassNotSupportedForOpenGL(Format("Image class %s cannot be loaded to OpenGL", Image.ClassName()));
}

// ---------------------------------------------------------------------------------------------
// Uploading

uint32_t LoadGLTexture(const TEncodedImage& Image, const TTextureFilter& Filter, const TTextureWrap2D& Wrap,
                       const TCompositeImage* Composite, bool GUITexture) {
  uint32_t Texture = GLCreateTexture();
  try {
    LoadGLTexture(Texture, Image, Filter, Wrap, Composite, GUITexture);
  } catch (...) {
    // The profiler hears of the texture at the very end of a successful upload, so a failed one is
    // deleted directly, without going through FreeTexture.
    GLDeleteTexture(Texture);
    throw;
  }
  return Texture;
}

void LoadGLTexture(uint32_t Texture, const TEncodedImage& Image, TTextureFilter Filter, const TTextureWrap2D& Wrap,
                   const TCompositeImage* Composite, bool GUITexture) {
  // Filter is a by-value copy, so this does not affect the caller's filter. It must come before
  // SetTextureFilter and the NeedsMipmaps tests, which all rely on the adjusted value.
  if (GUITexture) Filter.DisableMipmaps();
  int64_t LoadedSize = 0;
  // All parameter and upload calls below address the bound texture, so the binding comes first.
  // Texture remains bound on return.
  glBindTexture(GL_TEXTURE_2D, Texture);
  SetTextureFilter(GL_TEXTURE_2D, Filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(Wrap.S));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(Wrap.T));

  if (const auto* T = dynamic_cast<const TTavrelImage*>(&Image)) {
    // GUI textures keep their own size where the context permits it, and are not downscaled, while
    // others become powers of 2.
    const TTextureSizing Sizing = GUITexture ? tsAny : tsScalablePowerOf2;
    // Source points either to the caller's image or into this copy, so Resized has to outlive the
    // uploads and the profiler call.
    std::unique_ptr<TTavrelImage> Resized;
    const TTavrelImage* Source = T;
    if (!IsTextureSized(*T, Sizing)) {
      Resized = ResizeToTextureSize(*T, Sizing);
      Source = Resized.get();
    }
    if (Filter.NeedsMipmaps()) {
      // The composite supplies level 0 too, so Image itself is not uploaded in this branch. The
      // branch is empty because the call in the condition has done the whole upload.
      if (LoadCompositeMipmaps2D(Composite, true, Sizing, LoadedSize)) {
      } else if (Features().Framebuffer) {
        TexImage2DLevel(GL_TEXTURE_2D, 0, *Source, LoadedSize);
        GenerateMipmap(GL_TEXTURE_2D);
        // Levels built by the GPU do not pass through TexImage2DLevel, so their size is added
        // here.
        LoadedSize += TTextureMemoryProfiler::MipmapsSize(*Source);
      } else {
        GenerateMipmapsOnCPU(GL_TEXTURE_2D, *Source, LoadedSize);
      }
    } else {
      TexImage2DLevel(GL_TEXTURE_2D, 0, *Source, LoadedSize);
    }
    ProfilerAllocate(Texture, Image, Image.ClassName(), LoadedSize, Filter.NeedsMipmaps(), Source->Width(),
                     Source->Height(), 1);
  } else if (const auto* C = dynamic_cast<const TGPUCompressedImage*>(&Image)) {
    LoadCompressedTexImage2D(*C, 0, LoadedSize);
    // OpenGL gives no portable way to build mipmaps from compressed data, so they must come from
    // the composite. Failing that, the minification set earlier is replaced by GL_LINEAR; a mipmap
    // filter on a texture with a single level would leave it incomplete.
    if (Filter.NeedsMipmaps() && !LoadCompositeMipmaps2D(Composite, false, tsScalablePowerOf2, LoadedSize)) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      LogWarning("Texture", "Generating mipmaps for compressed textures not possible. Turning off mipmaps for " +
                                Image.URL());
    }
    ProfilerAllocate(Texture, Image, Image.ClassName(), LoadedSize, Filter.NeedsMipmaps(), Image.Width(),
                     Image.Height(), 1);
  } else {
    throw EInvalidImageForOpenGLTexture(Format("Cannot load to OpenGL texture image class %s", Image.ClassName()));
  }
}

// Uploads to whatever is bound at GL_TEXTURE_3D. Texture serves just as the profiler key, so the
// caller has to bind it beforehand.
void LoadGLTexture3D(uint32_t Texture, const TEncodedImage& Image, TTextureFilter Filter,
                     const TCompositeImage* Composite) {
  const auto* T = dynamic_cast<const TTavrelImage*>(&Image);
  auto NotLoadable = [](const TEncodedImage& I) {
    return ETextureLoadError(Format("Image class %s cannot be loaded to OpenGL 3D texture. OpenGL doesn't allow any 3D "
                                    "texture compression formats",
                                    I.ClassName()));
  };
  if (!T) throw NotLoadable(Image);
  const TGLFeatures& F = Features();
  const TGLImageFormat Fmt = FormatOf(*T);
  int64_t LoadedSize = 0;
  const bool MipmapsWanted = Filter.NeedsMipmaps();
  // Shared by the base level and the composite's levels, so both get the same size check, row
  // alignment and byte counting.
  auto Level = [&](const TTavrelImage& L, GLint LevelIndex) {
    if (!IsTexture3DSized(L))
      throw ETextureLoadError(
          Format("Image is not properly sized for a 3D texture, sizes must be a power-of-two and <= "
                 "GL_MAX_3D_TEXTURE_SIZE (%d). Sizes are: %d x %d x %d",
                 F.MaxTexture3DSize, L.Width(), L.Height(), L.Depth()));
    if (F.Texture3D) {
      TUnpackAlignment Alignment(L);
      glTexImage3D(GL_TEXTURE_3D, LevelIndex, static_cast<GLint>(Fmt.InternalFormat), static_cast<GLsizei>(L.Width()),
                   static_cast<GLsizei>(L.Height()), static_cast<GLsizei>(L.Depth()), 0, Fmt.Format, Fmt.Type,
                   L.RawPixels());
    }
    LoadedSize += L.Size();
  };
  Level(*T, 0);
  // Without 3D support IsTexture3DSized accepts any size and Level uploads nothing, so execution
  // arrives here and the failure is reported before other 3D texture calls are made.
  if (!F.Texture3D) throw ETextureLoadError("3D textures not supported by OpenGL(ES)");
  if (F.TextureModernFormatsAndSwizzle) glTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_SWIZZLE_RGBA, Fmt.Swizzle);
  if (MipmapsWanted) {
    bool FromComposite = false;
    if (Composite && Composite->Mipmaps) {
      if (Composite->CompositeType != ctVolume) {
        LogWarning("Texture", "Composite image contains mipmaps, but not for 3D (volume) texture");
      } else if (!F.TextureMaxLevel) {
        LogWarning("Texture",
                   "Cannot load Composite image containing mipmaps, because OpenGL(ES) does not support "
                   "GL_TEXTURE_MAX_LEVEL");
      } else {
        const uint32_t Count =
            std::min<uint32_t>(Composite->MipmapsCount, static_cast<uint32_t>(Composite->Images.size()));
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(Count > 0 ? Count - 1 : 0));
        // Starts at 1 because level 0 was uploaded from Image above.
        for (uint32_t I = 1; I < Count; ++I) {
          const auto* L = dynamic_cast<const TTavrelImage*>(Composite->Images[I]);
          if (!L) throw NotLoadable(*Composite->Images[I]);
          Level(*L, static_cast<GLint>(I));
        }
        FromComposite = true;
      }
    }
    if (!FromComposite) {
      // Lack of mipmap generation is not fatal here: the texture stays usable with plain linear
      // minification. Other exceptions still reach the caller.
      try {
        GenerateMipmap(GL_TEXTURE_3D);
        LoadedSize += TTextureMemoryProfiler::MipmapsSize(*T);
      } catch (const EGenerateMipmapNotAvailable& E) {
        Filter.Minification = minLinear;
        LogWarning("Texture",
                   std::string("Creating mipmaps for 3D textures requires GenerateMipmap functionality, will fallback "
                               "to GL_LINEAR minification: ") +
                       E.what());
      }
    }
  }
  ProfilerAllocate(Texture, Image, Image.ClassName(), LoadedSize, MipmapsWanted, T->Width(), T->Height(), T->Depth());
  // Set last because the fallback above may have changed the minification.
  SetTextureFilter(GL_TEXTURE_3D, Filter);
}

namespace {

// Loads one face at one level, with Target naming the face. Compressed is set to true but not
// cleared, so after six calls it tells whether any face was compressed.
void LoadCubeMapSide(GLenum Target, const TEncodedImage& Image, GLint Level, bool MipmapsOnCPU, int64_t& LoadedSize,
                     bool& Compressed) {
  if (const auto* C = dynamic_cast<const TGPUCompressedImage*>(&Image)) {
    CheckCompressionSupported(*C);
    if (!IsCubeMapTextureSized(*C))
      throw ECannotLoadCompressedTexture(
          Format("Cannot load compressed textures: texture size is %d x %d, it's not correct for a cube map, and we "
                 "cannot resize compressed textures",
                 C->Width(), C->Height()));
    // Building mipmaps on the CPU means resizing pixels, which compressed data does not allow.
    if (MipmapsOnCPU) throw ECannotLoadCompressedTexture("Cannot create mipmaps on CPU for compressed images");
    glCompressedTexImage2D(Target, Level, TextureCompressionToGL(C->Compression()), static_cast<GLsizei>(C->Width()),
                           static_cast<GLsizei>(C->Height()), 0, static_cast<GLsizei>(C->Size()), C->RawPixels());
    LoadedSize += C->Size();
    Compressed = true;
  } else if (const auto* T = dynamic_cast<const TTavrelImage*>(&Image)) {
    if (MipmapsOnCPU) {
      // This path uploads the complete chain from level 0 and so ignores Level.
      GenerateMipmapsOnCPU(Target, *T, LoadedSize);
    } else if (IsCubeMapTextureSized(*T)) {
      TexImage2DLevel(Target, Level, *T, LoadedSize);
    } else {
      const std::unique_ptr<TTavrelImage> Resized = ResizeToCubeMapTextureSize(*T);
      TexImage2DLevel(Target, Level, *Resized, LoadedSize);
    }
  } else {
    throw EInvalidImageForOpenGLTexture(Format("Cannot load to OpenGL texture image class %s", Image.ClassName()));
  }
}

}  // namespace

// Uploads to the texture bound at GL_TEXTURE_CUBE_MAP, with Texture used as the profiler key.
// Filter and wrap are not set here; the caller does that afterwards and must avoid mipmap filters
// when MipmapsDisabled comes back true.
void LoadGLCubeMap(uint32_t Texture, const TEncodedImage& PositiveX, const TEncodedImage& NegativeX,
                   const TEncodedImage& PositiveY, const TEncodedImage& NegativeY, const TEncodedImage& PositiveZ,
                   const TEncodedImage& NegativeZ, const TCompositeImage* Composite, bool Mipmaps,
                   bool& MipmapsDisabled) {
  const TGLFeatures& F = Features();
  int64_t LoadedSize = 0;
  MipmapsDisabled = false;
  bool Compressed = false;
  const TEncodedImage* Faces[6] = {&PositiveX, &NegativeX, &PositiveY, &NegativeY, &PositiveZ, &NegativeZ};
  // Faces and Targets share an index, and the loop over composite levels casts that index to
  // TCubeMapSide. The three orders must match, otherwise sides are swapped.
  const GLenum Targets[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                             GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                             GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};
  auto CompositeHasCubeMapMipmaps = [&]() {
    if (!Composite || !Composite->Mipmaps) return false;
    if (Composite->CompositeType != ctCubeMap) {
      LogWarning("Texture", "Composite (DDS, KTX...) image contains mipmaps, but not for CubeMap texture");
      return false;
    }
    if (!F.TextureMaxLevel) {
      LogWarning("Texture",
                 "Cannot load composite (DDS, KTX...) image containing mipmaps, because OpenGL(ES) does not support "
                 "GL_TEXTURE_MAX_LEVEL");
      return false;
    }
    return true;
  };
  // Mipmaps is tested first, so the composite is not examined, and no warning is logged, when
  // mipmaps are not wanted.
  const bool CompositeMipmaps = Mipmaps && CompositeHasCubeMapMipmaps();
  if (Mipmaps && (CompositeMipmaps || HasGenerateMipmap())) {
    // All six base faces go in before any mipmap work: glGenerateMipmap fails on a cube map whose
    // base level is incomplete, and Compressed is not final until the last face.
    for (int I = 0; I < 6; ++I) LoadCubeMapSide(Targets[I], *Faces[I], 0, false, LoadedSize, Compressed);
    if (CompositeMipmaps) {
      const uint32_t Count = Composite->MipmapsCount;
      glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(Count > 0 ? Count - 1 : 0));
      for (int I = 0; I < 6; ++I)
        for (uint32_t L = 1; L < Count; ++L) {
          const TEncodedImage* Level = Composite->CubeMapImage(static_cast<TCubeMapSide>(I), L);
          if (!Level) throw EInvalidImageForOpenGLTexture("Cannot load to OpenGL texture image class nil");
          LoadCubeMapSide(Targets[I], *Level, static_cast<GLint>(L), false, LoadedSize, Compressed);
        }
    } else if (Compressed) {
      LogWarningNoCategory(
          "Cubemap is loaded from a GPU-compressed texture, without mipmaps. Disabling mipmaps usage, as we cannot "
          "use GenerateMipmap on GPU-compressed cube map.");
      MipmapsDisabled = true;
    } else {
      // One call builds the levels of all six faces, so their sizes are added face by face.
      GenerateMipmap(GL_TEXTURE_CUBE_MAP);
      for (const TEncodedImage* Face : Faces) LoadedSize += TTextureMemoryProfiler::MipmapsSize(*Face);
    }
  } else {
    // Reached when mipmaps are unwanted or when neither source of them exists. Passing Mipmaps as
    // the MipmapsOnCPU argument covers both: false uploads just the base level, true builds the
    // chain on the CPU.
    for (int I = 0; I < 6; ++I) LoadCubeMapSide(Targets[I], *Faces[I], 0, Mipmaps, LoadedSize, Compressed);
  }
  TextureMemoryProfiler().Allocate(Texture, PositiveX.URL(), std::string("cubemap-") + PositiveX.ClassName(),
                                   LoadedSize, Mipmaps, PositiveX.Width(), PositiveX.Height(), 1);
}

// Reads level 0 into the pixels Image already has. Image must be allocated with the size of that
// level beforehand, because OpenGL writes the full level whatever the buffer holds. Texture stays
// bound to GL_TEXTURE_2D.
void SaveTextureContents(TTavrelImage& Image, uint32_t Texture) {
  const TGLImageFormat F = FormatOf(Image);
  TPackAlignment Alignment(Image);
  glBindTexture(GL_TEXTURE_2D, Texture);
  glGetTexImage(GL_TEXTURE_2D, 0, F.Format, F.Type, Image.RawPixels());
}

// Lets the driver decompress: uploads the data to a temporary texture and reads it back as plain
// pixels. It needs an open context that supports the compression, and the temporary texture is
// freed on success and on failure alike.
std::unique_ptr<TTavrelImage> GLDecompressTexture(const TGPUCompressedImage& Image) {
  uint32_t Texture = GLCreateTexture();
  std::unique_ptr<TTavrelImage> Result;
  try {
    glBindTexture(GL_TEXTURE_2D, Texture);
    int64_t LoadedSize = 0;
    try {
      LoadCompressedTexImage2D(Image, 0, LoadedSize);
    } catch (const ECannotLoadCompressedTexture& E) {
      // Callers asked for decompression, so the upload error is rethrown as
      // ECannotDecompressTexture with the original text kept.
      throw ECannotDecompressTexture(std::string("Cannot decompress texture: ") + E.what());
    }
    TextureMemoryProfiler().Allocate(Texture, Image.URL(), Image.ClassName(), LoadedSize, false, Image.Width(),
                                     Image.Height(), 1);
    // The result class follows the alpha channel: four bytes per pixel with alpha, three without.
    // SaveTextureContents then derives the read format from that class.
    if (Image.HasAlpha())
      Result = std::make_unique<TRGBAlphaImage>(Image.Width(), Image.Height(), Image.Depth());
    else
      Result = std::make_unique<TRGBImage>(Image.Width(), Image.Height(), Image.Depth());
    SaveTextureContents(*Result, Texture);
  } catch (...) {
    FreeTexture(Texture);
    throw;
  }
  FreeTexture(Texture);
  return Result;
}

// ---------------------------------------------------------------------------------------------
// Screen reading

void SaveScreenIntoImage(TTavrelImage& Image, int32_t X, int32_t Y, TColorBuffer ReadBuffer) {
  // The image's own size sets the area that is read, and X, Y is its lower left corner, as
  // glReadPixels counts from the bottom. Image must have its pixels allocated before the call.
  // ReadBuffer has no effect while rendering to a texture.
  const TGLImageFormat F = FormatOf(Image);
  TPackAlignment Alignment(Image);
  // A bound framebuffer object reads its own colour attachment; the window's buffers only
  // exist without one.
  const TRenderContext* C = RenderContext();
  if (!C || C->RenderToTextureCount() == 0) glReadBuffer(ReadBuffer == cbFront ? GL_FRONT : GL_BACK);
  // Formats as they are read: the unsized legacy formats read back as themselves.
  GLenum Format = F.Format;
  if (Features().TextureModernFormatsAndSwizzle) {
    if (Image.InheritsFrom(TGrayscaleImage::StaticClass()) || Image.InheritsFrom(TGrayscaleFloatImage::StaticClass()))
      Format = GL_RED;
    else if (Image.InheritsFrom(TGrayscaleAlphaImage::StaticClass()) ||
             Image.InheritsFrom(TGrayscaleAlphaFloatImage::StaticClass()))
      Format = GL_RG;
  }
  glReadPixels(X, Y, static_cast<GLsizei>(Image.Width()), static_cast<GLsizei>(Image.Height()), Format, F.Type,
               Image.RawPixels());
}

std::unique_ptr<TTavrelImage> SaveScreenImage(const TImageClass& ImageClass, const TRectangle& Rect,
                                              TColorBuffer ReadBuffer) {
  std::unique_ptr<TTavrelImage> Image = ImageClass.CreateEmpty();
  // CreateEmpty gives an image without a size, so the pixels have to be allocated before the read
  // writes into them.
  Image->SetSize(Rect.Width, Rect.Height, 1);
  Image->SetURL("save-screen");
  SaveScreenIntoImage(*Image, Rect.Left, Rect.Bottom, ReadBuffer);
  return Image;
}

// Separate from SaveScreenImage so that callers get the concrete TRGBImage type without a cast.
std::unique_ptr<TRGBImage> SaveScreenRGB(const TRectangle& Rect, TColorBuffer ReadBuffer) {
  auto Image = std::make_unique<TRGBImage>(Rect.Width, Rect.Height, 1);
  Image->SetURL("save-screen");
  SaveScreenIntoImage(*Image, Rect.Left, Rect.Bottom, ReadBuffer);
  return Image;
}

// ---------------------------------------------------------------------------------------------
// Context life

namespace {

std::unique_ptr<TTavrelImage> DecompressHook(const TGPUCompressedImage& Image) { return GLDecompressTexture(Image); }

// Makes DecompressTexture available while a context is open, since the decompression runs on
// OpenGL.
void ImagesContextOpen() { DecompressTexture = &DecompressHook; }

void ImagesContextClose() {
  // The hook is cleared just if it is still ours, so a decompressor installed by other code in the
  // meantime survives the closing of the context.
  if (DecompressTexture == &DecompressHook) DecompressTexture = nullptr;
  TextureMemoryProfiler().CheckLeaks();
  FreeDrawableImageResources();
}

}  // namespace

void RegisterGLImages() {
  // Repeated calls return early, which keeps the open and close handlers from being added twice.
  static bool Registered = false;
  if (Registered) return;
  Registered = true;
  // The render context and the 2D primitives draw the batch first through this.
  SetBatchingFlushHook(&TDrawableImage::BatchingFlush);
  ApplicationProperties()->OnGLContextOpen().Add(&ImagesContextOpen);
  ApplicationProperties()->OnGLContextClose().Add(&ImagesContextClose);
}

}  // namespace tavrel
