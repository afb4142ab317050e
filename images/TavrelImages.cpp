// The image classes, their sizes, pixel colour operations and the conversions of Assign.
// Geometry is in TavrelImagesGeometry.cpp, drawing images into images in TavrelImagesDraw.cpp,
// shapes in TavrelImagesShapes.cpp.
#include "images/TavrelImages.h"

#include <cstring>

#include "base/TavrelFormat.h"
#include "images/TavrelImagesInternal.h"

namespace tavrel {

using namespace imagesinternal;

// ---------------------------------------------------------------------------------------------
// Class references

bool TImageClass::InheritsFrom(const TImageClass& Ancestor) const {
  // The walk starts at this class itself, so a class counts as its own ancestor. Comparing
  // addresses is enough because each StaticClass() hands out the one static object of its class,
  // and a null Parent ends the chain.
  for (const TImageClass* C = this; C; C = C->Parent)
    if (C == &Ancestor) return true;
  return false;
}

// A null CreateEmptyFunction is what marks a class as abstract; TEncodedImage and TTavrelImage are
// registered that way below.
std::unique_ptr<TTavrelImage> TImageClass::CreateEmpty() const {
  if (!CreateEmptyFunction) throw EInternalError(Format("Cannot create an image of the abstract class %s", Name));
  return CreateEmptyFunction();
}

// Sizing goes through SetSize, so the limits of CheckImageSize apply and an oversized request
// throws, with the half-made image freed by Result. The pixel bytes are not initialised: the
// caller has to fill them before reading.
std::unique_ptr<TTavrelImage> TImageClass::Create(uint32_t Width, uint32_t Height, uint32_t Depth) const {
  std::unique_ptr<TTavrelImage> Result = CreateEmpty();
  Result->SetSize(Width, Height, Depth);
  return Result;
}

namespace {

// Weighted sum of four colours, component by component, where W.X to W.W belong to Colors[0] to
// Colors[3]. The weights are used as given and not normalised. Weights 0.5, 0.5, 0, 0 over
// component values 100 and 200 give 150. All four inputs of a component are read before its output
// is written, so OutputColor may be the same pointer as one of the Colors.
template <int N>
void MixBytes(void* OutputColor, const TVector4& W, const void* const Colors[4]) {
  uint8_t* O = static_cast<uint8_t*>(OutputColor);
  const uint8_t* C0 = static_cast<const uint8_t*>(Colors[0]);
  const uint8_t* C1 = static_cast<const uint8_t*>(Colors[1]);
  const uint8_t* C2 = static_cast<const uint8_t*>(Colors[2]);
  const uint8_t* C3 = static_cast<const uint8_t*>(Colors[3]);
  for (int K = 0; K < N; ++K) {
    // The parentheses fix the order of the additions. Float addition is not associative, so
    // regrouping the terms can change the last bits and, near a half, the rounded byte.
    const float Sum = ((static_cast<float>(C0[K]) * W.X + static_cast<float>(C1[K]) * W.Y) +
                       static_cast<float>(C2[K]) * W.Z) +
                      static_cast<float>(C3[K]) * W.W;
    O[K] = RoundClampByte(Sum);
  }
}

// Same sum and same order of additions as MixBytes, but without rounding or clamping, so results
// below 0 or above 1 are stored as they come out.
template <int N>
void MixFloats(void* OutputColor, const TVector4& W, const void* const Colors[4]) {
  float* O = static_cast<float*>(OutputColor);
  const float* C0 = static_cast<const float*>(Colors[0]);
  const float* C1 = static_cast<const float*>(Colors[1]);
  const float* C2 = static_cast<const float*>(Colors[2]);
  const float* C3 = static_cast<const float*>(Colors[3]);
  for (int K = 0; K < N; ++K) O[K] = ((C0[K] * W.X + C1[K] * W.Y) + C2[K] * W.Z) + C3[K] * W.W;
}

// Gives every concrete class a creation function of one common signature, so that its address can
// be kept in the class record and called by TImageClass::CreateEmpty.
template <class T>
std::unique_ptr<TTavrelImage> CreateEmptyOf() {
  return std::make_unique<T>();
}

}  // namespace

// A function-local static is built on the first call, and thread-safely, so class records do not
// depend on the initialisation order of other source files. The null parent makes this the root at
// which InheritsFrom stops.
const TImageClass& TEncodedImage::StaticClass() {
  static const TImageClass C{"TEncodedImage", nullptr, 0, 0, nullptr, nullptr};
  return C;
}

// Calling the parent's StaticClass() in the initialiser guarantees that the parent record exists
// first. The mixing function registered here only throws, and the null creation function makes
// CreateEmpty throw too.
const TImageClass& TTavrelImage::StaticClass() {
  static const TImageClass C{"TTavrelImage", &TEncodedImage::StaticClass(), 0, 0, &TTavrelImage::MixColors, nullptr};
  return C;
}

// Defines the class record and the colour mixing of one concrete class. PIXEL_SIZE is in bytes and
// COMPONENTS counts the values in a pixel, so the two must agree: equal with MixBytes, and
// PIXEL_SIZE four times COMPONENTS with MixFloats. A wrong pair would make mixing touch memory
// beyond the pixel or skip part of it.
#define TAVREL_DEFINE_IMAGE_CLASS(NAME, PIXEL_SIZE, COMPONENTS, MIX)                                              \
  const TImageClass& NAME::StaticClass() {                                                                         \
    static const TImageClass C{#NAME, &TTavrelImage::StaticClass(), PIXEL_SIZE, COMPONENTS, &NAME::MixColors,      \
                               &CreateEmptyOf<NAME>};                                                              \
    return C;                                                                                                      \
  }                                                                                                                \
  void NAME::MixColors(void* OutputColor, const TVector4& Weights, const void* const Colors[4]) {                 \
    MIX<COMPONENTS>(OutputColor, Weights, Colors);                                                                 \
  }

// All of these are direct children of TTavrelImage and not of each other, so an InheritsFrom test
// against one of them never matches a sibling. Example of the sizes: TRGBFloatImage has 3 floats
// of 4 bytes, which makes 12.
TAVREL_DEFINE_IMAGE_CLASS(TRGBImage, 3, 3, MixBytes)
TAVREL_DEFINE_IMAGE_CLASS(TRGBAlphaImage, 4, 4, MixBytes)
TAVREL_DEFINE_IMAGE_CLASS(TGrayscaleImage, 1, 1, MixBytes)
TAVREL_DEFINE_IMAGE_CLASS(TGrayscaleAlphaImage, 2, 2, MixBytes)
TAVREL_DEFINE_IMAGE_CLASS(TRGBFloatImage, 12, 3, MixFloats)
TAVREL_DEFINE_IMAGE_CLASS(TGrayscaleFloatImage, 4, 1, MixFloats)
TAVREL_DEFINE_IMAGE_CLASS(TGrayscaleAlphaFloatImage, 8, 2, MixFloats)
TAVREL_DEFINE_IMAGE_CLASS(TRGBAlphaFloatImage, 16, 4, MixFloats)

#undef TAVREL_DEFINE_IMAGE_CLASS

// ---------------------------------------------------------------------------------------------
// Sizes

void CheckImageSize(uint32_t Width, uint32_t Height, uint32_t Depth, uint64_t PixelSize, const char* ClassName) {
  // The sides are tested first because the product below is only known not to overflow once they
  // are bounded. A zero side passes, since it makes the byte count 0.
  bool TooLarge = Width > MaxImageSide || Height > MaxImageSide || Depth > MaxImageSide;
  // With every side at most 65535 the product of the three stays below 2^48, and times a pixel
  // size of at most 16 below 2^52: no overflow.
  if (!TooLarge) TooLarge = uint64_t(Width) * Height * Depth * PixelSize > MaxImageBytes;
  // The error is thrown before the caller has allocated or changed anything, see SetSize.
  if (TooLarge)
    throw EImageTooLarge(Format("Image size %d x %d x %d is too large for the image class %s: at most %d pixels "
                                "on each side and %d bytes of pixel data are allowed",
                                Width, Height, Depth, ClassName, MaxImageSide, MaxImageBytes));
}

// The narrowing to 32 bits is lossless only while MaxImageBytes, the limit enforced by SetSize,
// fits in 32 bits. Keep that in mind when raising the limit.
uint32_t TTavrelImage::Size() const { return static_cast<uint32_t>(PixelCount() * PixelSize()); }

// Asking for the current size is a no-op that keeps the block and its contents. Any other size
// drops the old pixels and leaves the new ones uninitialised; nothing is scaled or copied over.
void TTavrelImage::SetSize(uint32_t Width, uint32_t Height, uint32_t Depth) {
  if (Width == FWidth && Height == FHeight && Depth == FDepth) return;
  // The check and the allocation both come before the first change to a member, so if either
  // throws, the image keeps its old size and pixels.
  CheckImageSize(Width, Height, Depth, PixelSize(), ClassName());
  std::unique_ptr<uint8_t[]> NewPixels;
  // With any side zero no block is allocated, but the sides are still stored: 0 x 5 x 1 keeps a
  // height of 5 and has a null block. Widening Width to size_t first keeps the product out of
  // 32-bit arithmetic, where 65535 x 65535 x 2 would already wrap.
  if (Width != 0 && Height != 0 && Depth != 0)
    NewPixels.reset(new uint8_t[size_t(Width) * Height * Depth * PixelSize()]);
  FRawPixels = std::move(NewPixels);
  FWidth = Width;
  FHeight = Height;
  FDepth = Depth;
}

// The sizes have to be zeroed together with the block. If they stayed, a later SetSize to the old
// size would return early and leave an image with a size but no pixels. FURL is left alone.
void TTavrelImage::Empty() {
  FRawPixels.reset();
  FWidth = FHeight = FDepth = 0;
}

std::unique_ptr<TEncodedImage> TTavrelImage::CreateCopy() const { return MakeCopy(); }

// The copy is created from the run-time class, so it has the same class as this image. Equal
// classes make Assign end in AssignSameClass, which copies bytes, and not in one of the
// conversions.
std::unique_ptr<TTavrelImage> TTavrelImage::MakeCopy() const {
  std::unique_ptr<TTavrelImage> Result = ClassType().CreateEmpty();
  Result->Assign(*this);
  return Result;
}

// ---------------------------------------------------------------------------------------------
// The base versions of the pixel operations

void TTavrelImage::NotImplemented(const char* MethodName) const {
  // Always throws, which is why the value-returning stubs below need no return statement.
  throw EInternalError(std::string(MethodName) + " method not implemented for the image class " + ClassName());
}

// These bodies are reached for classes that do not bring their own version of an operation. They
// report the missing method as an internal error instead of quietly doing nothing.
TTavrelColor TTavrelImage::GetColor(uint32_t, uint32_t, uint32_t) const { NotImplemented("GetColor"); }
void TTavrelImage::SetColor(uint32_t, uint32_t, uint32_t, const TTavrelColor&) { NotImplemented("SetColor"); }
void TTavrelImage::InvertColors() { NotImplemented("InvertColors"); }
void TTavrelImage::Clear(const TVector4Byte&) { NotImplemented("Clear"); }
bool TTavrelImage::IsClear(const TVector4Byte&) const { NotImplemented("IsClear"); }
void TTavrelImage::TransformRGB(const TMatrix3&) { NotImplemented("TransformRGB"); }
void TTavrelImage::ModulateRGB(TColorModulatorByteFunc) { NotImplemented("ModulateRGB"); }

// Interpolation depends on the pixel layout, which the base class does not have, so there is
// nothing sensible to do here but throw.
void TTavrelImage::LerpWith(float, const TTavrelImage&) {
  throw EImageLerpInvalidClasses("Linear interpolation (TTavrelImage.LerpWith) not possible with the base TTavrelImage class");
}

// This is the function in the TTavrelImage class record, so mixing through the record of the
// abstract class fails with a clear message rather than through a null pointer.
void TTavrelImage::MixColors(void*, const TVector4&, const void* const[4]) {
  throw EImageLerpInvalidClasses("Mixing colors (TTavrelImage.MixColors) not possible with the base TTavrelImage class");
}

// Has to run before any interpolation loop: the LerpWith methods take the pixel count from this
// image and index the second image's block with it, so a smaller second image would be read past
// its end.
void TTavrelImage::CheckLerp(const TTavrelImage& SecondImage) const {
  if (SecondImage.Width() != Width() || SecondImage.Height() != Height())
    throw EImageLerpDifferentSizes(
        Format("Linear interpolation not possible, images have different sizes: first has %d x %d, second has %d x %d",
               Width(), Height(), SecondImage.Width(), SecondImage.Height()));
  // The pixels are paired by index over all slices, so the depths must agree as well.
  if (SecondImage.Depth() != Depth())
    throw EImageLerpDifferentSizes(Format(
        "Linear interpolation not possible, images have different sizes: first has %d x %d x %d, second has %d x %d x %d",
        Width(), Height(), Depth(), SecondImage.Width(), SecondImage.Height(), SecondImage.Depth()));
  // The second image must be of this image's class or a descendant, which keeps the pixel layouts
  // equal. The test is one-sided: a descendant as the first image and its parent as the second is
  // refused.
  if (!SecondImage.InheritsFrom(ClassType()))
    throw EImageLerpInvalidClasses(
        Format("Linear interpolation between %s and %s class not possible", ClassName(), SecondImage.ClassName()));
}

namespace {

// d := Round((s - d) * Value + d), clamped, over Count bytes.
void LerpBytes(uint8_t* D, const uint8_t* S, size_t Count, float Value) {
  // With D = 100, S = 200 and Value = 0.25 this gives 100 * 0.25 + 100 = 125. A Value outside 0..1
  // extrapolates and the clamp keeps the result in a byte. A Count of 0 never touches the
  // pointers, so empty images with null blocks are fine.
  for (size_t I = 0; I < Count; ++I)
    D[I] = RoundClampByte(static_cast<float>(int(S[I]) - int(D[I])) * Value + static_cast<float>(D[I]));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Assign

bool TTavrelImage::AssignSameClass(const TTavrelImage& Source) {
  // The classes must match exactly; a descendant does not qualify. False is returned before
  // anything is changed, so the caller can still raise an error with this image intact.
  if (!(Source.ClassType() == ClassType())) return false;
  // Assigning an image to itself counts as success and skips the copy, since memcpy must not be
  // given overlapping blocks.
  if (&Source == this) return true;
  SetSize(Source);
  // An empty image has a null block, and memcpy with a null pointer is undefined even for 0 bytes.
  // SetSize has already made the two blocks equally long.
  if (!Source.IsEmpty()) std::memcpy(FRawPixels.get(), Source.FRawPixels.get(), Source.Size());
  // A plain copy keeps the URL unchanged, while the conversions mark it, see PrepareAssign.
  FURL = Source.FURL;
  return true;
}

// First step of every conversion: it gives this image the source's size, so that the loop that
// follows can write each pixel. The URL records the conversion: a source URL of a.png assigned to
// a TRGBImage becomes a.png[Assigned to TRGBImage].
void TTavrelImage::PrepareAssign(const TTavrelImage& Source) {
  SetSize(Source);
  FURL = Source.URL() + "[Assigned to " + ClassName() + "]";
}

// Called only when no conversion applied and AssignSameClass refused, so the target has not been
// resized or changed when this throws.
void TTavrelImage::RaiseAssignmentError(const TTavrelImage& Source) const {
  throw EImageAssignmentError(Format("Cannot copy image contents from %s to %s", Source.ClassName(), ClassName()));
}

// The base rule, to which the default branches of the overrides fall back: copy from exactly the
// same class, or throw.
void TTavrelImage::Assign(const TTavrelImage& Source) {
  if (!AssignSameClass(Source)) RaiseAssignmentError(Source);
}

namespace {

// The source classes that the conversions tell apart.
enum class TSourceKind { Other, RGB, RGBA, Gray, GrayAsAlpha, GrayAlpha, RGBFloat, GrayFloat, GrayAlphaFloat, RGBAFloat };

// Descendants of a concrete class are reported as that class's kind, because InheritsFrom is used
// and not equality. The concrete classes here are siblings, so the order of the tests does not
// matter between them.
TSourceKind SourceKind(const TTavrelImage& S) {
  if (S.InheritsFrom(TRGBImage::StaticClass())) return TSourceKind::RGB;
  if (S.InheritsFrom(TRGBAlphaImage::StaticClass())) return TSourceKind::RGBA;
  // A grayscale image has two meanings. With ValuesAsAlpha set, its bytes are opacities of one
  // uniform colour and not brightnesses, so the conversions need to treat it as a separate kind.
  if (S.InheritsFrom(TGrayscaleImage::StaticClass()))
    return static_cast<const TGrayscaleImage&>(S).ValuesAsAlpha() ? TSourceKind::GrayAsAlpha : TSourceKind::Gray;
  if (S.InheritsFrom(TGrayscaleAlphaImage::StaticClass())) return TSourceKind::GrayAlpha;
  if (S.InheritsFrom(TRGBFloatImage::StaticClass())) return TSourceKind::RGBFloat;
  if (S.InheritsFrom(TGrayscaleFloatImage::StaticClass())) return TSourceKind::GrayFloat;
  if (S.InheritsFrom(TGrayscaleAlphaFloatImage::StaticClass())) return TSourceKind::GrayAlphaFloat;
  if (S.InheritsFrom(TRGBAlphaFloatImage::StaticClass())) return TSourceKind::RGBAFloat;
  // No Assign has a case for Other, so such a source ends in the same-class copy or in the
  // assignment error.
  return TSourceKind::Other;
}

// Converts pixel i of Source to pixel i of Dest for all pixels. Dest already has Source's size.
template <class TDest, class TSource, class TFunction>
void ConvertPixels(TDest& Dest, const TSource& Source, TFunction Convert) {
  // The restrict qualifiers promise that the blocks do not overlap. This holds because no Assign
  // has a case for its own kind: source and target of a conversion are always different objects.
  const typename TSource::TPixel* __restrict S = Source.Pixels();
  typename TDest::TPixel* __restrict D = Dest.Pixels();
  // For an empty image N is 0 and the null pixel pointers are never dereferenced.
  const size_t N = Source.PixelCount();
  for (size_t I = 0; I < N; ++I) D[I] = Convert(S[I]);
}

// The two most used conversions as plain loops over bytes. Compiled for the base instruction set
// and for SSSE3 and AVX2, chosen once at load time: with byte shuffles the compiler vectorises
// the 3-byte strides, which the base set cannot do well.
// ThreadSanitizer builds take the base set: the load-time choice runs before the sanitizer's
// run-time is set up and crashes it.
// (Windows executables have no ifunc resolvers to choose between clones.)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__) && !defined(_WIN32)
#define TAVREL_PIXEL_LOOP_CLONES __attribute__((target_clones("default", "ssse3", "avx2")))
#else
#define TAVREL_PIXEL_LOOP_CLONES
#endif

// Copies the first three bytes of each 4-byte pixel and drops the alpha without blending. Pixel 1,
// for example, is read from bytes 4 to 6 and written to bytes 3 to 5.
TAVREL_PIXEL_LOOP_CLONES
void RGBAToRGB(const uint8_t* __restrict S, uint8_t* __restrict D, size_t N) {
  for (size_t I = 0; I < N; ++I) {
    D[3 * I] = S[4 * I];
    D[3 * I + 1] = S[4 * I + 1];
    D[3 * I + 2] = S[4 * I + 2];
  }
}

// The weights 54, 183 and 19 add up to 256, so the shift by 8 divides by their exact sum: white
// gives 255 * 256 >> 8 = 255, and no result can exceed a byte. The fraction is cut off, not
// rounded: (100, 50, 200) gives 5400 + 9150 + 3800 = 18350, and 18350 >> 8 = 71.
TAVREL_PIXEL_LOOP_CLONES
void RGBToGrayscale(const uint8_t* __restrict S, uint8_t* __restrict D, size_t N) {
  for (size_t I = 0; I < N; ++I)
    D[I] = static_cast<uint8_t>((54u * S[3 * I] + 183u * S[3 * I + 1] + 19u * S[3 * I + 2]) >> 8);
}

#undef TAVREL_PIXEL_LOOP_CLONES

// An unchecked downcast. It is valid only for the class that SourceKind has just reported for the
// same image, so the type in each case below must match its label.
template <class TSource>
const TSource& As(const TTavrelImage& Image) {
  return static_cast<const TSource&>(Image);
}

}  // namespace

// Accepts every byte class and TRGBFloatImage. The other float classes have no case and end in the
// assignment error. Alpha is discarded, not blended into the colour.
void TRGBImage::Assign(const TTavrelImage& Source) {
  switch (SourceKind(Source)) {
    case TSourceKind::Gray:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TGrayscaleImage>(Source), [](uint8_t L) { return TVector3Byte{L, L, L}; });
      return;
    // The bytes of such a source are opacities, which this class cannot store, so every pixel
    // becomes the same AlphaColor.
    case TSourceKind::GrayAsAlpha: {
      PrepareAssign(Source);
      const TVector3Byte C = As<TGrayscaleImage>(Source).AlphaColor();
      ConvertPixels(*this, As<TGrayscaleImage>(Source), [C](uint8_t) { return C; });
      return;
    }
    case TSourceKind::GrayAlpha:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TGrayscaleAlphaImage>(Source), [](TVector2Byte P) { return TVector3Byte{P.X, P.X, P.X}; });
      return;
    // Uses the cloned byte loop instead of ConvertPixels for speed. It works on raw bytes, so it
    // relies on the 4-byte and 3-byte pixel sizes registered for the two classes.
    case TSourceKind::RGBA: {
      PrepareAssign(Source);
      RGBAToRGB(static_cast<const uint8_t*>(Source.RawPixels()), FRawPixels.get(), Source.PixelCount());
      return;
    }
    case TSourceKind::RGBFloat:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TRGBFloatImage>(Source), [](const TVector3& P) { return Vector3ToBytes(P); });
      return;
    // Reached for a TRGBImage source, which is copied byte for byte, and for unsupported kinds,
    // which throw.
    default:
      TTavrelImage::Assign(Source);
  }
}

// Sources without alpha become fully opaque, that is alpha 255. Of the float classes only
// TRGBFloatImage can be converted.
void TRGBAlphaImage::Assign(const TTavrelImage& Source) {
  switch (SourceKind(Source)) {
    case TSourceKind::Gray:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TGrayscaleImage>(Source), [](uint8_t L) { return TVector4Byte{L, L, L, 255}; });
      return;
    // Colour and opacity come from different places: the colour is the image-wide AlphaColor and
    // the source byte becomes the alpha. With AlphaColor (255, 0, 0) a byte of 128 gives (255, 0,
    // 0, 128).
    case TSourceKind::GrayAsAlpha: {
      PrepareAssign(Source);
      const TVector3Byte C = As<TGrayscaleImage>(Source).AlphaColor();
      ConvertPixels(*this, As<TGrayscaleImage>(Source), [C](uint8_t L) { return TVector4Byte{C.X, C.Y, C.Z, L}; });
      return;
    }
    case TSourceKind::GrayAlpha:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TGrayscaleAlphaImage>(Source),
                    [](TVector2Byte P) { return TVector4Byte{P.X, P.X, P.X, P.Y}; });
      return;
    case TSourceKind::RGB:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TRGBImage>(Source), [](TVector3Byte P) { return TVector4Byte{P.X, P.Y, P.Z, 255}; });
      return;
    case TSourceKind::RGBFloat:
      PrepareAssign(Source);
      // The colour is reduced to bytes first and the alpha is then added as a constant, because
      // the float source has only three components.
      ConvertPixels(*this, As<TRGBFloatImage>(Source), [](const TVector3& P) {
        const TVector3Byte B = Vector3ToBytes(P);
        return TVector4Byte{B.X, B.Y, B.Z, 255};
      });
      return;
    default:
      TTavrelImage::Assign(Source);
  }
}

// There is no case for GrayAsAlpha: both grayscale kinds are the same class here and take the
// default branch, where the bytes are copied as they are and the meaning travels in the extra
// properties.
void TGrayscaleImage::Assign(const TTavrelImage& Source) {
  switch (SourceKind(Source)) {
    case TSourceKind::GrayAlpha:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TGrayscaleAlphaImage>(Source), [](TVector2Byte P) { return P.X; });
      return;
    case TSourceKind::RGBA:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TRGBAlphaImage>(Source), [](TVector4Byte P) { return GrayscaleValue(P.X, P.Y, P.Z); });
      return;
    // The most used reduction to gray has its own byte loop, see RGBToGrayscale.
    case TSourceKind::RGB: {
      PrepareAssign(Source);
      RGBToGrayscale(static_cast<const uint8_t*>(Source.RawPixels()), FRawPixels.get(), Source.PixelCount());
      return;
    }
    // The colour is reduced to bytes before its gray value is taken, so the result has passed
    // through byte precision twice.
    case TSourceKind::RGBFloat:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TRGBFloatImage>(Source), [](const TVector3& P) { return GrayscaleValue(Vector3ToBytes(P)); });
      return;
    default:
      // RaiseAssignmentError throws, so the extra properties are taken over only after the pixels
      // were copied. Without that second step a copy would lose its ValuesAsAlpha setting and its
      // alpha colour.
      if (!AssignSameClass(Source)) RaiseAssignmentError(Source);
      CopyExtraProperties(Source);
  }
}

// The first byte of a pixel is the gray value and the second the alpha. Sources without alpha get
// 255, fully opaque.
void TGrayscaleAlphaImage::Assign(const TTavrelImage& Source) {
  switch (SourceKind(Source)) {
    case TSourceKind::Gray:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TGrayscaleImage>(Source), [](uint8_t L) { return TVector2Byte{L, 255}; });
      return;
    // The pixel's gray is the single gray form of the alpha colour, and the source byte moves to
    // the alpha component.
    case TSourceKind::GrayAsAlpha: {
      PrepareAssign(Source);
      const uint8_t Cl = As<TGrayscaleImage>(Source).AlphaColorGray();
      ConvertPixels(*this, As<TGrayscaleImage>(Source), [Cl](uint8_t L) { return TVector2Byte{Cl, L}; });
      return;
    }
    case TSourceKind::RGBA:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TRGBAlphaImage>(Source),
                    [](TVector4Byte P) { return TVector2Byte{GrayscaleValue(P.X, P.Y, P.Z), P.W}; });
      return;
    case TSourceKind::RGB:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TRGBImage>(Source), [](TVector3Byte P) { return TVector2Byte{GrayscaleValue(P), 255}; });
      return;
    case TSourceKind::RGBFloat:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TRGBFloatImage>(Source),
                    [](const TVector3& P) { return TVector2Byte{GrayscaleValue(Vector3ToBytes(P)), 255}; });
      return;
    default:
      TTavrelImage::Assign(Source);
  }
}

// Takes bytes up to floats with ByteToFloat and drops any alpha. The three other float classes are
// not converted and raise the assignment error.
void TRGBFloatImage::Assign(const TTavrelImage& Source) {
  switch (SourceKind(Source)) {
    case TSourceKind::Gray:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TGrayscaleImage>(Source), [](uint8_t L) {
        const float F = ByteToFloat(L);
        return TVector3{F, F, F};
      });
      return;
    // The opacities are dropped and one value F fills all three components, so the result is a
    // uniform image of the source's size.
    case TSourceKind::GrayAsAlpha: {
      PrepareAssign(Source);
      const float F = ByteToFloat(As<TGrayscaleImage>(Source).AlphaColorGray());
      ConvertPixels(*this, As<TGrayscaleImage>(Source), [F](uint8_t) { return TVector3{F, F, F}; });
      return;
    }
    case TSourceKind::GrayAlpha:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TGrayscaleAlphaImage>(Source), [](TVector2Byte P) {
        const float F = ByteToFloat(P.X);
        return TVector3{F, F, F};
      });
      return;
    case TSourceKind::RGBA:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TRGBAlphaImage>(Source),
                    [](TVector4Byte P) { return TVector3{ByteToFloat(P.X), ByteToFloat(P.Y), ByteToFloat(P.Z)}; });
      return;
    case TSourceKind::RGB:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TRGBImage>(Source),
                    [](TVector3Byte P) { return TVector3{ByteToFloat(P.X), ByteToFloat(P.Y), ByteToFloat(P.Z)}; });
      return;
    default:
      TTavrelImage::Assign(Source);
  }
}

// Accepts every concrete class except TGrayscaleAlphaFloatImage, which ends in the assignment
// error. Alpha is dropped throughout.
void TGrayscaleFloatImage::Assign(const TTavrelImage& Source) {
  switch (SourceKind(Source)) {
    case TSourceKind::Gray:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TGrayscaleImage>(Source), [](uint8_t L) { return ByteToFloat(L); });
      return;
    case TSourceKind::GrayAsAlpha: {
      PrepareAssign(Source);
      const float F = ByteToFloat(As<TGrayscaleImage>(Source).AlphaColorGray());
      ConvertPixels(*this, As<TGrayscaleImage>(Source), [F](uint8_t) { return F; });
      return;
    }
    case TSourceKind::GrayAlpha:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TGrayscaleAlphaImage>(Source), [](TVector2Byte P) { return ByteToFloat(P.X); });
      return;
    // Luminance is computed straight into a float, so it is not rounded to one of 256 levels as in
    // the byte grayscale classes.
    case TSourceKind::RGBA:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TRGBAlphaImage>(Source), [](TVector4Byte P) { return LuminanceOfBytes(P.X, P.Y, P.Z); });
      return;
    case TSourceKind::RGB:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TRGBImage>(Source), [](TVector3Byte P) { return LuminanceOfBytes(P.X, P.Y, P.Z); });
      return;
    case TSourceKind::RGBFloat:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TRGBFloatImage>(Source), [](const TVector3& P) { return LuminanceOfFloats(P.X, P.Y, P.Z); });
      return;
    case TSourceKind::RGBAFloat:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TRGBAlphaFloatImage>(Source),
                    [](const TVector4& P) { return LuminanceOfFloats(P.X, P.Y, P.Z); });
      return;
    default:
      TTavrelImage::Assign(Source);
  }
}

// X holds the luminance and Y the alpha, with 1 as fully opaque for sources that have none.
// TGrayscaleFloatImage has no case here and raises the assignment error.
void TGrayscaleAlphaFloatImage::Assign(const TTavrelImage& Source) {
  switch (SourceKind(Source)) {
    case TSourceKind::Gray:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TGrayscaleImage>(Source), [](uint8_t L) { return TVector2{ByteToFloat(L), 1}; });
      return;
    case TSourceKind::GrayAsAlpha: {
      PrepareAssign(Source);
      const float F = ByteToFloat(As<TGrayscaleImage>(Source).AlphaColorGray());
      ConvertPixels(*this, As<TGrayscaleImage>(Source), [F](uint8_t L) { return TVector2{F, ByteToFloat(L)}; });
      return;
    }
    case TSourceKind::GrayAlpha:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TGrayscaleAlphaImage>(Source),
                    [](TVector2Byte P) { return TVector2{ByteToFloat(P.X), ByteToFloat(P.Y)}; });
      return;
    case TSourceKind::RGBA:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TRGBAlphaImage>(Source),
                    [](TVector4Byte P) { return TVector2{LuminanceOfBytes(P.X, P.Y, P.Z), ByteToFloat(P.W)}; });
      return;
    case TSourceKind::RGB:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TRGBImage>(Source),
                    [](TVector3Byte P) { return TVector2{LuminanceOfBytes(P.X, P.Y, P.Z), 1}; });
      return;
    case TSourceKind::RGBFloat:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TRGBFloatImage>(Source),
                    [](const TVector3& P) { return TVector2{LuminanceOfFloats(P.X, P.Y, P.Z), 1}; });
      return;
    // The alpha is passed on unchanged and the luminance does not depend on it; the colour is not
    // multiplied by alpha.
    case TSourceKind::RGBAFloat:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TRGBAlphaFloatImage>(Source),
                    [](const TVector4& P) { return TVector2{LuminanceOfFloats(P.X, P.Y, P.Z), P.W}; });
      return;
    default:
      TTavrelImage::Assign(Source);
  }
}

// The only target that takes TGrayscaleFloatImage as a source for conversion to colour.
// TGrayscaleAlphaFloatImage has no case and raises the assignment error.
void TRGBAlphaFloatImage::Assign(const TTavrelImage& Source) {
  switch (SourceKind(Source)) {
    case TSourceKind::Gray:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TGrayscaleImage>(Source), [](uint8_t L) {
        const float F = ByteToFloat(L);
        return TVector4{F, F, F, 1};
      });
      return;
    // Both the shared gray and the per-pixel alpha are scaled with ByteToFloat, so a source byte
    // of 255 becomes full opacity.
    case TSourceKind::GrayAsAlpha: {
      PrepareAssign(Source);
      const float F = ByteToFloat(As<TGrayscaleImage>(Source).AlphaColorGray());
      ConvertPixels(*this, As<TGrayscaleImage>(Source), [F](uint8_t L) { return TVector4{F, F, F, ByteToFloat(L)}; });
      return;
    }
    case TSourceKind::GrayAlpha:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TGrayscaleAlphaImage>(Source), [](TVector2Byte P) {
        const float F = ByteToFloat(P.X);
        return TVector4{F, F, F, ByteToFloat(P.Y)};
      });
      return;
    case TSourceKind::RGBA:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TRGBAlphaImage>(Source), [](TVector4Byte P) {
        return TVector4{ByteToFloat(P.X), ByteToFloat(P.Y), ByteToFloat(P.Z), ByteToFloat(P.W)};
      });
      return;
    case TSourceKind::RGB:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TRGBImage>(Source),
                    [](TVector3Byte P) { return TVector4{ByteToFloat(P.X), ByteToFloat(P.Y), ByteToFloat(P.Z), 1}; });
      return;
    // The float is copied without clamping, so values above 1 stay above 1 in all three colour
    // components.
    case TSourceKind::GrayFloat:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TGrayscaleFloatImage>(Source), [](float V) { return TVector4{V, V, V, 1}; });
      return;
    case TSourceKind::RGBFloat:
      PrepareAssign(Source);
      ConvertPixels(*this, As<TRGBFloatImage>(Source), [](const TVector3& P) { return TVector4{P.X, P.Y, P.Z, 1}; });
      return;
    default:
      TTavrelImage::Assign(Source);
  }
}

// ---------------------------------------------------------------------------------------------
// Alpha detection

namespace {

// acBlending as soon as one alpha lies strictly between Tolerance and 255 - Tolerance.
// Pixels is the image's block and Offset the alpha's byte in a pixel; an empty image (no block)
// has no partial alpha.
TAutoAlphaChannel DetectAlpha(const uint8_t* Block, size_t Offset, size_t Count, size_t Stride, uint8_t Tolerance) {
  // The null test must come before Offset is added, since arithmetic on a null pointer is
  // undefined.
  if (!Block || Count == 0) return acTest;
  const uint8_t* Pixels = Block + Offset;
  // With a tolerance of 5 the limits are 5 and 250: alphas 0 to 5 and 250 to 255 count as fully
  // transparent or opaque, and 6 to 249 as partial. From a tolerance of 127 upwards no byte lies
  // strictly between the limits, so the result is always acTest.
  const int Low = Tolerance, High = 255 - int(Tolerance);
  for (size_t I = 0; I < Count; ++I) {
    const int A = Pixels[I * Stride];
    // One partial alpha decides the answer, so the scan stops there. An image with only extreme
    // alphas is read to its end.
    if (Low < A && A < High) return acBlending;
  }
  return acTest;
}

}  // namespace

// Offset 3 and stride 4 pick the last byte of each pixel, which is its alpha.
TAutoAlphaChannel TRGBAlphaImage::AlphaChannel(uint8_t AlphaTolerance) const {
  return DetectAlpha(FRawPixels.get(), 3, PixelCount(), 4, AlphaTolerance);
}

TAutoAlphaChannel TGrayscaleAlphaImage::AlphaChannel(uint8_t AlphaTolerance) const {
  return DetectAlpha(FRawPixels.get(), 1, PixelCount(), 2, AlphaTolerance);
}

TAutoAlphaChannel TGrayscaleImage::AlphaChannel(uint8_t AlphaTolerance) const {
  // Plain brightness values are not opacities, so the pixels are looked at only when ValuesAsAlpha
  // is set. Then the single byte of a pixel is itself the alpha, hence offset 0 and stride 1.
  if (!FValuesAsAlpha) return acNone;
  return DetectAlpha(FRawPixels.get(), 0, PixelCount(), 1, AlphaTolerance);
}

// The class test makes the downcast valid; for any other source the properties of this image stay
// as they are. Pixels and size are not touched, Assign has copied those before.
void TGrayscaleImage::CopyExtraProperties(const TTavrelImage& Source) {
  if (!Source.InheritsFrom(TGrayscaleImage::StaticClass())) return;
  const TGrayscaleImage& S = static_cast<const TGrayscaleImage&>(Source);
  FValuesAsAlpha = S.FValuesAsAlpha;
  FAlphaColor = S.FAlphaColor;
  FAlphaColorGray = S.FAlphaColorGray;
}

// ---------------------------------------------------------------------------------------------
// TRGBImage

TTavrelColor TRGBImage::GetColor(uint32_t X, uint32_t Y, uint32_t Z) const {
  const TPixel& P = *PixelPtr(X, Y, Z);
  // The format stores no alpha, so every pixel reads as fully opaque. SetColor correspondingly
  // ignores Color.W.
  return {ByteToFloat(P.X), ByteToFloat(P.Y), ByteToFloat(P.Z), 1};
}

void TRGBImage::SetColor(uint32_t X, uint32_t Y, uint32_t Z, const TTavrelColor& Color) {
  *PixelPtr(X, Y, Z) = {FloatToByte(Color.X), FloatToByte(Color.Y), FloatToByte(Color.Z)};
}

void TRGBImage::InvertColors() {
  // Every byte of the block is a colour component in this class, so the pixel structure can be
  // ignored. Classes with alpha need a loop over pixels instead.
  uint8_t* P = FRawPixels.get();
  const size_t N = size_t(Size());
  for (size_t I = 0; I < N; ++I) P[I] = 255 - P[I];
}

void TRGBImage::Clear(const TVector4Byte& Pixel) {
  TPixel* P = Pixels();
  // The alpha of Pixel has no place in this format and is dropped, here and in IsClear, so two
  // values that differ only in W are equivalent.
  const TPixel V{Pixel.X, Pixel.Y, Pixel.Z};
  const size_t N = PixelCount();
  for (size_t I = 0; I < N; ++I) P[I] = V;
}

bool TRGBImage::IsClear(const TVector4Byte& Pixel) const {
  const TPixel* P = Pixels();
  const TPixel V{Pixel.X, Pixel.Y, Pixel.Z};
  const size_t N = PixelCount();
  for (size_t I = 0; I < N; ++I)
    if (!(P[I] == V)) return false;
  // An image without pixels also counts as clear, for any colour.
  return true;
}

namespace {

// Treats the colour as a row vector multiplied by the matrix elements as Ptr() lays them out: the
// new red uses elements 0, 3 and 6. Values stay on the 0..255 scale, and results are rounded and
// clamped. A fourth component, if TPixel has one, is not touched.
template <class TPixel>
void TransformRGBPixels(TPixel* P, size_t N, const TMatrix3& M) {
  const float* E = M.Ptr();
  for (size_t I = 0; I < N; ++I) {
    // The old components are read into locals because each new component depends on all three.
    // Writing X directly would feed the new red into the green and blue sums.
    const float R = P[I].X, G = P[I].Y, B = P[I].Z;
    const uint8_t NR = RoundClampByte((R * E[0] + G * E[3]) + B * E[6]);
    const uint8_t NG = RoundClampByte((R * E[1] + G * E[4]) + B * E[7]);
    const uint8_t NB = RoundClampByte((R * E[2] + G * E[5]) + B * E[8]);
    P[I].X = NR;
    P[I].Y = NG;
    P[I].Z = NB;
  }
}

template <class TPixel>
void ModulateRGBPixels(TPixel* P, size_t N, TColorModulatorByteFunc Modulator) {
  // A null modulator means no change.
  if (!Modulator) return;
  for (size_t I = 0; I < N; ++I) {
    // The modulator is given only the three colour bytes, so the alpha of an RGBA pixel cannot be
    // altered by it.
    const TVector3Byte C = Modulator(TVector3Byte{P[I].X, P[I].Y, P[I].Z});
    P[I].X = C.X;
    P[I].Y = C.Y;
    P[I].Z = C.Z;
  }
}

}  // namespace

void TRGBImage::TransformRGB(const TMatrix3& Matrix) { TransformRGBPixels(Pixels(), PixelCount(), Matrix); }
void TRGBImage::ModulateRGB(TColorModulatorByteFunc Modulator) { ModulateRGBPixels(Pixels(), PixelCount(), Modulator); }

void TRGBImage::LerpWith(float Value, const TTavrelImage& SecondImage) {
  // Throws before any pixel is changed, so a refused interpolation leaves this image as it was.
  CheckLerp(SecondImage);
  LerpBytes(FRawPixels.get(), static_cast<const uint8_t*>(SecondImage.RawPixels()), Size(), Value);
}

// ---------------------------------------------------------------------------------------------
// TRGBAlphaImage

TTavrelColor TRGBAlphaImage::GetColor(uint32_t X, uint32_t Y, uint32_t Z) const {
  const TPixel& P = *PixelPtr(X, Y, Z);
  return {ByteToFloat(P.X), ByteToFloat(P.Y), ByteToFloat(P.Z), ByteToFloat(P.W)};
}

void TRGBAlphaImage::SetColor(uint32_t X, uint32_t Y, uint32_t Z, const TTavrelColor& Color) {
  *PixelPtr(X, Y, Z) = {FloatToByte(Color.X), FloatToByte(Color.Y), FloatToByte(Color.Z), FloatToByte(Color.W)};
}

void TRGBAlphaImage::InvertColors() {
  TPixel* P = Pixels();
  const size_t N = PixelCount();
  // Alpha is left out on purpose of the loop body: inverting it as well would turn opaque pixels
  // transparent.
  for (size_t I = 0; I < N; ++I) {
    P[I].X = 255 - P[I].X;
    P[I].Y = 255 - P[I].Y;
    P[I].Z = 255 - P[I].Z;
  }
}

void TRGBAlphaImage::Clear(const TVector4Byte& Pixel) {
  TPixel* P = Pixels();
  const size_t N = PixelCount();
  // Unlike in the classes without alpha, all four components of Pixel are stored, and IsClear
  // compares all four.
  for (size_t I = 0; I < N; ++I) P[I] = Pixel;
}

bool TRGBAlphaImage::IsClear(const TVector4Byte& Pixel) const {
  const TPixel* P = Pixels();
  const size_t N = PixelCount();
  for (size_t I = 0; I < N; ++I)
    if (!(P[I] == Pixel)) return false;
  return true;
}

void TRGBAlphaImage::TransformRGB(const TMatrix3& Matrix) { TransformRGBPixels(Pixels(), PixelCount(), Matrix); }
void TRGBAlphaImage::ModulateRGB(TColorModulatorByteFunc Modulator) {
  ModulateRGBPixels(Pixels(), PixelCount(), Modulator);
}

void TRGBAlphaImage::LerpWith(float Value, const TTavrelImage& SecondImage) {
  CheckLerp(SecondImage);
  // The loop runs over all bytes of the block, so alpha is interpolated in the same way as the
  // colour.
  LerpBytes(FRawPixels.get(), static_cast<const uint8_t*>(SecondImage.RawPixels()), Size(), Value);
}

// ---------------------------------------------------------------------------------------------
// TGrayscaleImage

TTavrelColor TGrayscaleImage::GetColor(uint32_t X, uint32_t Y, uint32_t Z) const {
  const float L = ByteToFloat(*PixelPtr(X, Y, Z));
  // Alpha is reported as 1 even when the image has ValuesAsAlpha set; this method does not look at
  // that flag.
  return {L, L, L, 1};
}

// Colour is reduced to its luminance before it is stored, so setting a coloured value and reading
// it back gives a gray. Color.W is ignored.
void TGrayscaleImage::SetColor(uint32_t X, uint32_t Y, uint32_t Z, const TTavrelColor& Color) {
  *PixelPtr(X, Y, Z) = FloatToByte(LuminanceOfFloats(Color.X, Color.Y, Color.Z));
}

void TGrayscaleImage::InvertColors() {
  uint8_t* P = Pixels();
  const size_t N = PixelCount();
  for (size_t I = 0; I < N; ++I) P[I] = 255 - P[I];
}

void TGrayscaleImage::Clear(const TVector4Byte& Pixel) {
  // One byte per pixel allows a single memset. The guard keeps the null block of an empty image
  // away from it.
  if (!IsEmpty()) std::memset(FRawPixels.get(), GrayscaleValue(Pixel.X, Pixel.Y, Pixel.Z), Size());
}

bool TGrayscaleImage::IsClear(const TVector4Byte& Pixel) const {
  // Must use the same gray formula as Clear, or an image just cleared to a colour would not be
  // reported as clear for that colour.
  const uint8_t V = GrayscaleValue(Pixel.X, Pixel.Y, Pixel.Z);
  const uint8_t* P = Pixels();
  const size_t N = PixelCount();
  for (size_t I = 0; I < N; ++I)
    if (P[I] != V) return false;
  return true;
}

void TGrayscaleImage::LerpWith(float Value, const TTavrelImage& SecondImage) {
  CheckLerp(SecondImage);
  LerpBytes(FRawPixels.get(), static_cast<const uint8_t*>(SecondImage.RawPixels()), Size(), Value);
}

// ---------------------------------------------------------------------------------------------
// TGrayscaleAlphaImage

TTavrelColor TGrayscaleAlphaImage::GetColor(uint32_t X, uint32_t Y, uint32_t Z) const {
  const TPixel& P = *PixelPtr(X, Y, Z);
  const float L = ByteToFloat(P.X);
  return {L, L, L, ByteToFloat(P.Y)};
}

// The colour is stored as luminance, while Color.W is kept as the alpha byte.
void TGrayscaleAlphaImage::SetColor(uint32_t X, uint32_t Y, uint32_t Z, const TTavrelColor& Color) {
  *PixelPtr(X, Y, Z) = {FloatToByte(LuminanceOfFloats(Color.X, Color.Y, Color.Z)), FloatToByte(Color.W)};
}

void TGrayscaleAlphaImage::InvertColors() {
  TPixel* P = Pixels();
  const size_t N = PixelCount();
  // Only the gray component is inverted and the alpha in Y stays.
  for (size_t I = 0; I < N; ++I) P[I].X = 255 - P[I].X;
}

void TGrayscaleAlphaImage::Clear(const TVector4Byte& Pixel) {
  TPixel* P = Pixels();
  // Gray is derived from the three colour bytes, and the alpha is taken over directly. IsClear
  // builds its reference value in the same way.
  const TPixel V{GrayscaleValue(Pixel.X, Pixel.Y, Pixel.Z), Pixel.W};
  const size_t N = PixelCount();
  for (size_t I = 0; I < N; ++I) P[I] = V;
}

bool TGrayscaleAlphaImage::IsClear(const TVector4Byte& Pixel) const {
  const TPixel* P = Pixels();
  const TPixel V{GrayscaleValue(Pixel.X, Pixel.Y, Pixel.Z), Pixel.W};
  const size_t N = PixelCount();
  for (size_t I = 0; I < N; ++I)
    if (!(P[I] == V)) return false;
  return true;
}

void TGrayscaleAlphaImage::LerpWith(float Value, const TTavrelImage& SecondImage) {
  CheckLerp(SecondImage);
  // Gray and alpha bytes are interpolated alike, each on its own.
  LerpBytes(FRawPixels.get(), static_cast<const uint8_t*>(SecondImage.RawPixels()), Size(), Value);
}

// ---------------------------------------------------------------------------------------------
// Float classes

namespace {

// 1 - V when that is above 0, else 0 (also for NaN); no upper limit.
inline float InvertFloat(float V) {
  // 0.25 becomes 0.75, but 3 gives -2 and so 0. Inverting twice therefore does not restore values
  // above 1. A negative input such as -1 becomes 2.
  const float R = 1 - V;
  return R > 0 ? R : 0;
}

}  // namespace

TTavrelColor TRGBFloatImage::GetColor(uint32_t X, uint32_t Y, uint32_t Z) const {
  const TPixel& P = *PixelPtr(X, Y, Z);
  return {P.X, P.Y, P.Z, 1};
}

void TRGBFloatImage::SetColor(uint32_t X, uint32_t Y, uint32_t Z, const TTavrelColor& Color) {
  *PixelPtr(X, Y, Z) = Color.XYZ();
}

void TRGBFloatImage::InvertColors() {
  // A pixel is three consecutive floats, all of them colour, so the block can be handled as one
  // array of PixelCount() * 3 floats.
  float* P = reinterpret_cast<float*>(FRawPixels.get());
  const size_t N = PixelCount() * 3;
  for (size_t I = 0; I < N; ++I) P[I] = InvertFloat(P[I]);
}

void TRGBFloatImage::Clear(const TVector4Byte& Pixel) {
  TPixel* P = Pixels();
  // The clear colour arrives in bytes, so a float image can be cleared only to the 256 levels per
  // component that ByteToFloat yields.
  const TPixel V{ByteToFloat(Pixel.X), ByteToFloat(Pixel.Y), ByteToFloat(Pixel.Z)};
  const size_t N = PixelCount();
  for (size_t I = 0; I < N; ++I) P[I] = V;
}

bool TRGBFloatImage::IsClear(const TVector4Byte& Pixel) const {
  const TPixel* P = Pixels();
  const TPixel V{ByteToFloat(Pixel.X), ByteToFloat(Pixel.Y), ByteToFloat(Pixel.Z)};
  const size_t N = PixelCount();
  // The comparison is bitwise, with no tolerance. It works after Clear because both methods
  // compute V with the same ByteToFloat calls. A component of -0.0 differs from 0.0 here, although
  // the two compare equal as floats.
  for (size_t I = 0; I < N; ++I)
    if (std::memcmp(&P[I], &V, sizeof(TPixel)) != 0) return false;
  return true;
}

void TRGBFloatImage::LerpWith(float Value, const TTavrelImage& SecondImage) {
  CheckLerp(SecondImage);
  float* D = reinterpret_cast<float*>(FRawPixels.get());
  const float* S = static_cast<const float*>(SecondImage.RawPixels());
  const size_t N = PixelCount() * 3;
  // Nothing is rounded or clamped: D = 0.5, S = 2 and Value = 0.5 give 1.25. A Value outside 0..1
  // extrapolates without limit.
  for (size_t I = 0; I < N; ++I) D[I] = (S[I] - D[I]) * Value + D[I];
}

TTavrelColor TGrayscaleFloatImage::GetColor(uint32_t X, uint32_t Y, uint32_t Z) const {
  const float L = *PixelPtr(X, Y, Z);
  // The stored float is returned as it is, so components above 1 are possible. Alpha is not stored
  // and reads as 1.
  return {L, L, L, 1};
}

// Stores the luminance without limiting it to 0..1 and ignores Color.W.
void TGrayscaleFloatImage::SetColor(uint32_t X, uint32_t Y, uint32_t Z, const TTavrelColor& Color) {
  *PixelPtr(X, Y, Z) = LuminanceOfFloats(Color.X, Color.Y, Color.Z);
}

void TGrayscaleFloatImage::InvertColors() {
  float* P = Pixels();
  const size_t N = PixelCount();
  for (size_t I = 0; I < N; ++I) P[I] = InvertFloat(P[I]);
}

TTavrelColor TGrayscaleAlphaFloatImage::GetColor(uint32_t X, uint32_t Y, uint32_t Z) const {
  const TPixel& P = *PixelPtr(X, Y, Z);
  return {P.X, P.X, P.X, P.Y};
}

// Luminance goes to X and the alpha to Y, both kept as floats without the byte rounding of
// TGrayscaleAlphaImage.
void TGrayscaleAlphaFloatImage::SetColor(uint32_t X, uint32_t Y, uint32_t Z, const TTavrelColor& Color) {
  *PixelPtr(X, Y, Z) = {LuminanceOfFloats(Color.X, Color.Y, Color.Z), Color.W};
}

void TGrayscaleAlphaFloatImage::InvertColors() {
  TPixel* P = Pixels();
  const size_t N = PixelCount();
  // Alpha in Y is kept, as in the byte version, and only the gray value is inverted.
  for (size_t I = 0; I < N; ++I) P[I].X = InvertFloat(P[I].X);
}

// The pixel holds the same four components as the colour, so reading and writing need no
// conversion and lose nothing.
TTavrelColor TRGBAlphaFloatImage::GetColor(uint32_t X, uint32_t Y, uint32_t Z) const { return *PixelPtr(X, Y, Z); }

void TRGBAlphaFloatImage::SetColor(uint32_t X, uint32_t Y, uint32_t Z, const TTavrelColor& Color) {
  *PixelPtr(X, Y, Z) = Color;
}

void TRGBAlphaFloatImage::InvertColors() {
  TPixel* P = Pixels();
  const size_t N = PixelCount();
  // The components are named one by one to skip W: the alpha must survive an inversion of the
  // colours.
  for (size_t I = 0; I < N; ++I) {
    P[I].X = InvertFloat(P[I].X);
    P[I].Y = InvertFloat(P[I].Y);
    P[I].Z = InvertFloat(P[I].Z);
  }
}

}  // namespace tavrel
