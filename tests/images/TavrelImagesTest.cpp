// Image classes, sizes and their limits, alpha detection, pixel colour operations, rounding and
// the conversions of Assign.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>

#include "ImagesTestUtils.h"

using namespace tavrel;
using namespace imagestest;

namespace {

// Float luminance of bytes and of floats, as the conversions define them.
float Lb(int R, int G, int Bl) { return static_cast<float>((54 * R + 183 * G + 19 * Bl) / 65536.0); }
// The double literals keep the whole sum in double, and it is narrowed to float once at the end.
// The results are compared with exact equality, so changing the grouping or narrowing earlier
// could shift the last bit and fail tests such as Lf(1, 0, 0) == 0.212671f.
float Lf(float R, float G, float Bl) { return static_cast<float>((0.212671 * R + 0.71516 * G) + 0.072169 * Bl); }

}  // namespace

// Goes through the eight concrete classes and checks the same facts for each: what an empty image
// reports, how its class reference describes it, and how pixels are laid out in the block.
TEST(Images, ClassesAndEmptyImages) {
  struct Case {
    const TImageClass* Class;
    uint32_t PixelSize, Components;
    // What HasAlpha() returns, which is not the same as storing an alpha component: the two float
    // classes with alpha have 2 and 4 components and still report false.
    bool HasAlpha;
  };
  // PixelSize is in bytes, Components is a count. They agree for the byte classes and differ by a
  // factor of 4 for the float ones, for example 3 floats = 12 bytes.
  const Case Cases[] = {
      {&TRGBImage::StaticClass(), 3, 3, false},           {&TRGBAlphaImage::StaticClass(), 4, 4, true},
      {&TGrayscaleImage::StaticClass(), 1, 1, false},     {&TGrayscaleAlphaImage::StaticClass(), 2, 2, true},
      {&TRGBFloatImage::StaticClass(), 12, 3, false},     {&TGrayscaleFloatImage::StaticClass(), 4, 1, false},
      {&TGrayscaleAlphaFloatImage::StaticClass(), 8, 2, false}, {&TRGBAlphaFloatImage::StaticClass(), 16, 4, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Class->Name);
    std::unique_ptr<TTavrelImage> Empty = C.Class->Create(0, 0);
    EXPECT_TRUE(Empty->IsEmpty());
    EXPECT_EQ(Empty->Size(), 0u);
    // With no pixels there is no block at all, so callers have to expect a null pointer here and
    // not a valid pointer to zero bytes.
    EXPECT_EQ(Empty->RawPixels(), nullptr);
    EXPECT_STREQ(Empty->ClassName(), C.Class->Name);
    EXPECT_TRUE(Empty->InheritsFrom(TTavrelImage::StaticClass()));
    EXPECT_TRUE(Empty->InheritsFrom(TEncodedImage::StaticClass()));
    EXPECT_EQ(Empty->PixelSize(), C.PixelSize);
    EXPECT_EQ(Empty->ColorComponentsCount(), C.Components);
    EXPECT_EQ(Empty->HasAlpha(), C.HasAlpha);
    // An image with 0 depth is empty as well.
    std::unique_ptr<TTavrelImage> NoDepth = C.Class->Create(3, 2, 0);
    EXPECT_TRUE(NoDepth->IsEmpty());
    std::unique_ptr<TTavrelImage> Image = C.Class->Create(3, 2, 2);
    // 3 x 2 x 2 is 12 pixels, with no padding between rows or slices.
    EXPECT_EQ(Image->Size(), 12 * C.PixelSize);
    // Pixel (0, 1) starts one row after pixel (0, 0); slice 1 after the whole slice 0.
    EXPECT_EQ(Image->PixelPtr(0, 1) - Image->PixelPtr(0, 0), std::ptrdiff_t(3 * C.PixelSize));
    // One slice is 3 * 2 = 6 pixels, plus 1 for X, which makes 7 pixels from the start of the
    // block.
    EXPECT_EQ(Image->PixelPtr(1, 0, 1) - Image->PixelPtr(0, 0), std::ptrdiff_t(7 * C.PixelSize));
    // With no pixels, no alpha value can call for blending, so a class with alpha answers acTest.
    // The float classes answer acNone, in step with their HasAlpha().
    EXPECT_EQ(Empty->AlphaChannel(0), C.HasAlpha ? acTest : acNone);
  }
  // The base class reference describes a class that has no pixel format of its own, so asking it
  // for an instance has to raise an error.
  EXPECT_THROW(TTavrelImage::StaticClass().CreateEmpty(), EInternalError);
}

// The same width, height and depth leave the pixels alone. After a change of size the test looks
// at the sizes and not at the contents, so code must not count on the old pixels surviving it.
TEST(Images, SetSizeKeepsPixelsOnlyForTheSameSize) {
  TRGBAlphaImage Image(2, 2);
  Image.Clear({1, 2, 3, 4});
  Image.SetSize(2, 2, 1);
  EXPECT_TRUE(Image.IsClear({1, 2, 3, 4}));
  Image.SetSize(2, 2, 3);
  // 2 x 2 x 3 pixels of 4 bytes.
  EXPECT_EQ(Image.Size(), 48u);
  Image.Empty();
  EXPECT_TRUE(Image.IsEmpty());
  EXPECT_EQ(Image.Width() + Image.Height() + Image.Depth(), 0u);
  TGrayscaleImage Other(5, 6);
  // This overload takes its dimensions from another image, whose class may differ: here a one-byte
  // gray image sizes an RGBA one.
  Image.SetSize(Other);
  EXPECT_EQ(Image.Width(), 5u);
  EXPECT_EQ(Image.Height(), 6u);
}

// Sizes come from files: a side over 65535 or a block over 2^31 bytes is refused before anything
// is allocated, also where the byte count would wrap around in 32 bits, and the image stays.
TEST(Images, SizeLimits) {
  // A small image with a recognisable pixel value. Every refused call below has to leave its size,
  // pixels and URL exactly as they are here, so the limit must be checked before any member
  // changes.
  TRGBAlphaImage Image(2, 1);
  Image.Clear({9, 8, 7, 6});
  Image.SetURL("kept");
  struct Case {
    uint32_t Width, Height, Depth;
  };
  const Case Refused[] = {
      {65536, 1, 1},      // a side over the limit
      {1, 65536, 1},      //
      {1, 1, 65536},      //
      {65536, 65536, 1},  // 2^34 bytes: 0 in 32 bits
      {32768, 32768, 1},  // 2^32 bytes: 0 in 32 bits
      {65535, 65535, 1},  // about 2^34 bytes
      {16385, 32768, 1},  // just over 2^31 bytes
  };
  for (const Case& C : Refused) {
    SCOPED_TRACE(std::to_string(C.Width) + " x " + std::to_string(C.Height) + " x " + std::to_string(C.Depth));
    // The product has to be formed in more than 32 bits. 32768 x 32768 x 4 is 2^32, which would
    // wrap to 0 and look like a tiny, acceptable block.
    EXPECT_THROW(Image.SetSize(C.Width, C.Height, C.Depth), EImageTooLarge);
    EXPECT_EQ(Image.Width(), 2u);
    EXPECT_EQ(Image.Height(), 1u);
    EXPECT_TRUE(Image.IsClear({9, 8, 7, 6}));
    EXPECT_THROW(TRGBAlphaImage(C.Width, C.Height, C.Depth), EImageTooLarge);
    // The resize calls take no depth. For the case 1 x 1 x 65536 they would be asked for a 1 x 1
    // image, which is allowed, so that case is left out.
    if (C.Depth == 1) {
      EXPECT_THROW(Image.Resize(C.Width, C.Height, riNearest), EImageTooLarge);
      EXPECT_THROW(Image.MakeResized(C.Width, C.Height, riNearest), EImageTooLarge);
    }
  }
  EXPECT_EQ(Image.URL(), "kept");
  // The loop above expects EImageTooLarge, while this check asks for EImageLoadError: the refusal
  // has to be visible under the more general load error as well. The text names all three
  // dimensions, with the default depth of 1.
  EXPECT_EQ(ThrownMessage<EImageLoadError>([] { TRGBImage(70000, 10); }),
            "Image size 70000 x 10 x 1 is too large for the image class TRGBImage: at most 65535 pixels on each side "
            "and 2147483648 bytes of pixel data are allowed");
  // Exactly 2^31 bytes is allowed (checked without allocating).
  EXPECT_NO_THROW(CheckImageSize(16384, 32768, 1, 4, "TRGBAlphaImage"));
  // 16384 x 32768 is 2^29 pixels, so 4 bytes per pixel reach 2^31 exactly and 5 go past it. The
  // class name is used for the message.
  EXPECT_THROW(CheckImageSize(16384, 32768, 1, 5, "X"), EImageTooLarge);
  // 65535 is the largest side allowed, so the limit is inclusive.
  TGrayscaleImage Wide(65535, 2);
  EXPECT_EQ(Wide.Size(), 131070u);
  // 65535 for the first row plus 65534 columns gives 131069, the last byte of the 131070 byte
  // block.
  EXPECT_EQ(Wide.PixelPtr(65534, 1) - Wide.PixelPtr(0, 0), 131069);
}

// A gray image carries two extra settings: whether its values stand for alpha, and the colour that
// goes with them. The test checks their defaults, the gray value kept in step with the colour, and
// that new images made from this one inherit both.
TEST(Images, GrayscaleExtraProperties) {
  TGrayscaleImage Image(2, 1);
  EXPECT_FALSE(Image.ValuesAsAlpha());
  EXPECT_EQ(Image.AlphaColor(), Vector3Byte(255, 255, 255));
  EXPECT_EQ(Image.AlphaColorGray(), 255);
  Image.SetAlphaColor({255, 0, 0});
  // Red 255 weighs 54 * 255 / 256 = 53.79, which is cut to 53. Setting the colour also has to
  // update this gray value, since the two are read separately.
  EXPECT_EQ(Image.AlphaColorGray(), 53);
  Image.SetValuesAsAlpha(true);
  Image.Pixels()[0] = 10;
  Image.Pixels()[1] = 20;
  Image.SetURL("gray.png");
  // Every route to a new image keeps the settings.
  for (const std::unique_ptr<TTavrelImage>& Copy :
       {Image.MakeCopy(), Image.MakeRotated(1), Image.MakeExtracted(0, 0, 1, 1), Image.MakeResized(4, 4, riNearest)}) {
    // The cast holds because each of these four operations returns an image of the same class as
    // its source.
    const TGrayscaleImage& G = static_cast<const TGrayscaleImage&>(*Copy);
    EXPECT_TRUE(G.ValuesAsAlpha());
    EXPECT_EQ(G.AlphaColor(), Vector3Byte(255, 0, 0));
    EXPECT_EQ(G.AlphaColorGray(), 53);
  }
  EXPECT_EQ(Image.MakeCopy()->URL(), "gray.png");
  // A fresh image from the class reference has the defaults.
  const std::unique_ptr<TTavrelImage> Fresh = TGrayscaleImage::StaticClass().CreateEmpty();
  // The settings made on the instance above must not leak into the class reference: a new image
  // starts again with a white alpha colour.
  EXPECT_EQ(static_cast<TGrayscaleImage&>(*Fresh).AlphaColorGray(), 255);
  // Premultiplied is not copied.
  TRGBAlphaImage Rgba(1, 1);
  Rgba.SetPremultiplied(true);
  EXPECT_FALSE(static_cast<TRGBAlphaImage&>(*Rgba.MakeCopy()).Premultiplied());
}

// Each alpha is compared with both ends of the range. Within Tolerance of 0 or of 255, bounds
// included, it counts as fully transparent or opaque, and one value outside both bands turns the
// answer into acBlending. With tolerance 10, the value 10 still passes and 11 does not.
TEST(Images, AlphaChannel) {
  struct Case {
    std::vector<float> Alphas;
    uint8_t Tolerance;
    TAutoAlphaChannel Expected;
  };
  const Case Cases[] = {
      {{0, 255, 0, 255}, 0, acTest},    {{0, 255, 128, 255}, 0, acBlending}, {{5, 250, 5, 250}, 10, acTest},
      {{5, 250, 11, 250}, 10, acBlending}, {{255, 255, 255, 255}, 0, acTest}, {{10, 245, 10, 245}, 10, acTest},
      {{1, 254, 1, 254}, 0, acBlending}, {{100, 100, 100, 100}, 200, acTest},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(int(C.Tolerance));
    // The same four alphas are put into three layouts: RGBA pixels, gray-alpha pixels and plain
    // gray values. The colour bytes are arbitrary and must not influence the answer.
    std::vector<float> Rgba, GrayAlpha;
    for (float A : C.Alphas) {
      Rgba.insert(Rgba.end(), {1, 2, 3, A});
      GrayAlpha.insert(GrayAlpha.end(), {7, A});
    }
    EXPECT_EQ(MakeImage(TRGBAlphaImage::StaticClass(), 2, 2, Rgba)->AlphaChannel(C.Tolerance), C.Expected);
    // Two slices of two pixels. In the case {0, 255, 128, 255} the deciding 128 is the first pixel
    // of slice 1, so a scan that stops after slice 0 would wrongly answer acTest.
    EXPECT_EQ(MakeImage(TGrayscaleAlphaImage::StaticClass(), 2, 1, GrayAlpha, 2)->AlphaChannel(C.Tolerance),
              C.Expected);
    std::unique_ptr<TTavrelImage> Gray = MakeImage(TGrayscaleImage::StaticClass(), 4, 1, C.Alphas);
    // Gray values are not alpha by default, whatever they hold. They are examined as alpha after
    // SetValuesAsAlpha(true).
    EXPECT_EQ(Gray->AlphaChannel(C.Tolerance), acNone);
    static_cast<TGrayscaleImage&>(*Gray).SetValuesAsAlpha(true);
    EXPECT_EQ(Gray->AlphaChannel(C.Tolerance), C.Expected);
    // HasAlpha() describes the pixel format and stays false, although AlphaChannel() now gives an
    // answer other than acNone. Code that needs transparency for such images has to ask
    // AlphaChannel().
    EXPECT_FALSE(Gray->HasAlpha());
  }
  EXPECT_EQ(TRGBAlphaImage(0, 0).AlphaChannel(0), acTest);
  // An alpha of 0.5 would mean blending in a byte class, but the float class does not report its
  // alpha here.
  EXPECT_EQ(MakeImage(TRGBAlphaFloatImage::StaticClass(), 1, 1, {1, 1, 1, 0.5f})->AlphaChannel(0), acNone);
}

// Writes one pixel, checks the components stored for it, then reads it back. The colour read can
// differ from the one set, because byte classes round and classes without alpha drop it.
TEST(Images, GetColorAndSetColor) {
  struct Case {
    const TImageClass* Class;
    TTavrelColor Set;
    std::vector<float> Stored;
    TTavrelColor Got;
  };
  // Byte classes clamp to 0..1 before scaling, with NaN stored as 0, so {2, -1, NAN} becomes 255,
  // 0, 0. Halves round to even: 0.5 gives 127.5 and then 128. Float classes store values outside
  // the range unchanged. Gray classes store the luminance, and a class without alpha reads back
  // alpha 1.
  const Case Cases[] = {
      {&TRGBImage::StaticClass(), {1, 0.5f, 0.502f, 0.3f}, {255, 128, 128}, {1, B(128), B(128), 1}},
      {&TRGBImage::StaticClass(), {2, -1, NAN, 1}, {255, 0, 0}, {1, 0, 0, 1}},
      {&TRGBAlphaImage::StaticClass(), {0.1f, 0.2f, 0.3f, 0.4f}, {26, 51, 76, 102}, {B(26), B(51), B(76), B(102)}},
      // 0.212671 * 255 = 54.23
      {&TGrayscaleImage::StaticClass(), {1, 0, 0, 1}, {54}, {B(54), B(54), B(54), 1}},
      {&TGrayscaleImage::StaticClass(), {1, 1, 1, 0}, {255}, {1, 1, 1, 1}},
      {&TGrayscaleAlphaImage::StaticClass(), {0, 1, 0, 0.5f}, {182, 128}, {B(182), B(182), B(182), B(128)}},
      {&TRGBFloatImage::StaticClass(), {1.5f, -0.5f, 0.25f, 0}, {1.5f, -0.5f, 0.25f}, {1.5f, -0.5f, 0.25f, 1}},
      {&TGrayscaleFloatImage::StaticClass(), {1, 0, 0, 0}, {0.212671f}, {0.212671f, 0.212671f, 0.212671f, 1}},
      {&TGrayscaleAlphaFloatImage::StaticClass(), {0, 0, 2, 3}, {Lf(0, 0, 2), 3}, {Lf(0, 0, 2), Lf(0, 0, 2), Lf(0, 0, 2), 3}},
      {&TRGBAlphaFloatImage::StaticClass(), {-1, 2, 3, 4}, {-1, 2, 3, 4}, {-1, 2, 3, 4}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Class->Name);
    std::unique_ptr<TTavrelImage> Image = C.Class->Create(2, 2, 2);
    Image->SetColor(1, 1, 1, C.Set);
    const std::vector<float> All = Components(*Image);
    // Pixel (1, 1, 1) of a 2 x 2 x 2 image has the index 1 + 1 * 2 + 1 * 4 = 7, the last one. It
    // is multiplied by the component count because Components() lists single components.
    const size_t N = Image->ColorComponentsCount(), First = 7 * N;
    EXPECT_EQ(std::vector<float>(All.begin() + First, All.begin() + First + N), C.Stored);
    // Compared exactly, without a tolerance, so the expected values must be computed the same way
    // as GetColor computes them.
    EXPECT_TRUE(TVector4::PerfectlyEquals(Image->GetColor(1, 1, 1), C.Got))
        << Image->GetColor(1, 1, 1).ToString() << " vs " << C.Got.ToString();
  }
}

TEST(Images, NotImplementedOperations) {
  struct Case {
    const TImageClass* Class;
    const char* Method;
    std::function<void(TTavrelImage&)> Call;
  };
  // Some operations exist just for certain classes, and the others must raise an error instead of
  // silently doing nothing. A null function shows the difference: ModulateRGB(nullptr) raises here
  // for gray-alpha, while an RGB image accepts it and stays unchanged.
  const Case Cases[] = {
      {&TGrayscaleFloatImage::StaticClass(), "Clear", [](TTavrelImage& I) { I.Clear({1, 2, 3, 4}); }},
      {&TRGBAlphaFloatImage::StaticClass(), "IsClear", [](TTavrelImage& I) { I.IsClear({1, 2, 3, 4}); }},
      {&TRGBFloatImage::StaticClass(), "TransformRGB", [](TTavrelImage& I) { I.TransformRGB(IdentityMatrix3); }},
      {&TGrayscaleImage::StaticClass(), "TransformRGB", [](TTavrelImage& I) { I.TransformRGB(IdentityMatrix3); }},
      {&TGrayscaleAlphaImage::StaticClass(), "ModulateRGB", [](TTavrelImage& I) { I.ModulateRGB(nullptr); }},
  };
  for (const Case& C : Cases) {
    std::unique_ptr<TTavrelImage> Image = C.Class->Create(1, 1);
    EXPECT_EQ(ThrownMessage<EInternalError>([&] { C.Call(*Image); }),
              InternalPrefix + C.Method + " method not implemented for the image class " + C.Class->Name);
  }
  // These three float classes have no interpolation of their own, so the call ends in the base
  // implementation and the message names TTavrelImage, not the class of the image. TRGBFloatImage
  // is absent because it does interpolate.
  for (const TImageClass* Class : {&TGrayscaleFloatImage::StaticClass(), &TGrayscaleAlphaFloatImage::StaticClass(),
                                   &TRGBAlphaFloatImage::StaticClass()}) {
    std::unique_ptr<TTavrelImage> A = Class->Create(1, 1), Second = Class->Create(1, 1);
    EXPECT_EQ(ThrownMessage<EImageLerpInvalidClasses>([&] { A->LerpWith(0.5f, *Second); }),
              "Linear interpolation (TTavrelImage.LerpWith) not possible with the base TTavrelImage class");
  }
  uint8_t Out = 0;
  // Valid pointers are passed although no mixing is expected, so the error can come from the class
  // alone and not from its arguments.
  const void* const Colors[4] = {&Out, &Out, &Out, &Out};
  EXPECT_EQ(ThrownMessage<EImageLerpInvalidClasses>(
                [&] { TTavrelImage::StaticClass().MixColors(&Out, {}, Colors); }),
            "Mixing colors (TTavrelImage.MixColors) not possible with the base TTavrelImage class");
}

TEST(Images, InvertClearAndIsClear) {
  // Inversion: colour components only.
  std::unique_ptr<TTavrelImage> Rgba = MakeImage(TRGBAlphaImage::StaticClass(), 1, 1, {0, 100, 255, 7});
  Rgba->InvertColors();
  EXPECT_EQ(Components(*Rgba), (std::vector<float>{255, 155, 0, 7}));
  std::unique_ptr<TTavrelImage> GrayAlpha = MakeImage(TGrayscaleAlphaImage::StaticClass(), 1, 1, {40, 7});
  GrayAlpha->InvertColors();
  EXPECT_EQ(Components(*GrayAlpha), (std::vector<float>{215, 7}));
  // Float inversion is 1 - value with a lower limit of 0 and no upper one: -0.5 gives 1.5, 2 gives
  // -1 and then 0, and NaN also ends as 0. The alpha 0.25 is untouched.
  std::unique_ptr<TTavrelImage> Floats = MakeImage(TRGBAlphaFloatImage::StaticClass(), 1, 1, {-0.5f, 2, NAN, 0.25f});
  Floats->InvertColors();
  EXPECT_EQ(Components(*Floats), (std::vector<float>{1.5f, 0, 0, 0.25f}));
  std::unique_ptr<TTavrelImage> GrayAlphaFloat = MakeImage(TGrayscaleAlphaFloatImage::StaticClass(), 1, 1, {0.25f, 3});
  GrayAlphaFloat->InvertColors();
  EXPECT_EQ(Components(*GrayAlphaFloat), (std::vector<float>{0.75f, 3}));

  struct Case {
    const TImageClass* Class;
    // The components one pixel should hold after Clear({10, 20, 30, 40}): gray classes convert the
    // colour, and classes without alpha drop the 40.
    std::vector<float> Pixel;
  };
  const Case Cases[] = {
      {&TRGBImage::StaticClass(), {10, 20, 30}},
      {&TRGBAlphaImage::StaticClass(), {10, 20, 30, 40}},
      {&TGrayscaleImage::StaticClass(), {float(GrayscaleValue(10, 20, 30))}},
      {&TGrayscaleAlphaImage::StaticClass(), {float(GrayscaleValue(10, 20, 30)), 40}},
      {&TRGBFloatImage::StaticClass(), {B(10), B(20), B(30)}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Class->Name);
    // 2 x 1 x 3, so both Clear and IsClear have to cover all slices, six pixels in total.
    std::unique_ptr<TTavrelImage> Image = C.Class->Create(2, 1, 3);
    // An empty image counts as clear for whatever colour is asked, as it has no pixel that
    // differs.
    EXPECT_TRUE(C.Class->Create(0, 0)->IsClear({1, 1, 1, 1}));
    Image->Clear({10, 20, 30, 40});
    std::vector<float> Expected;
    for (int I = 0; I < 6; ++I) Expected.insert(Expected.end(), C.Pixel.begin(), C.Pixel.end());
    EXPECT_EQ(Components(*Image), Expected);
    EXPECT_TRUE(Image->IsClear({10, 20, 30, 40}));
    // The alpha byte takes part only where the class has one.
    EXPECT_EQ(Image->IsClear({10, 20, 30, 41}), !Image->HasAlpha());
    // Changes the last pixel of the last slice, which a check limited to slice 0 would miss.
    Image->SetColor(1, 0, 2, {1, 1, 1, 1});
    EXPECT_FALSE(Image->IsClear({10, 20, 30, 40}));
  }
  // The float class compares bit patterns: -0 is not 0.
  std::unique_ptr<TTavrelImage> Zero = MakeImage(TRGBFloatImage::StaticClass(), 1, 1, {-0.0f, 0, 0});
  EXPECT_FALSE(Zero->IsClear({0, 0, 0, 0}));
}

// Every rounding of a byte result goes to the nearest integer with halves to even, whatever
// the operation.
TEST(Images, RoundingHalvesToEven) {
  struct Case {
    int Target;    // the second value; the first is 0
    int Expected;  // for the half way 0.5 * Target
  };
  // Half of each odd target falls exactly between two integers: 1.5 and 2.5 both go to 2, 126.5 to
  // 126 and 127.5 to 128. Rounding halves up would fail for 1, 5 and 253; truncating would fail
  // for 3, 7 and 255.
  const Case Cases[] = {{1, 0}, {3, 2}, {5, 2}, {7, 4}, {253, 126}, {255, 128}};
  // Just the diagonal is set below, so the expected results depend on a default TMatrix3 being all
  // zeros.
  TMatrix3 Half;
  Half.Data[0][0] = Half.Data[1][1] = Half.Data[2][2] = 0.5f;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Target);
    const float T = float(C.Target);
    // LerpWith from 0 halfway to the target.
    std::unique_ptr<TTavrelImage> A = MakeImage(TGrayscaleImage::StaticClass(), 1, 1, {0});
    A->LerpWith(0.5f, *MakeImage(TGrayscaleImage::StaticClass(), 1, 1, {T}));
    EXPECT_EQ(Components(*A)[0], C.Expected);
    // MixColors with weights 0.5 and 0.5.
    uint8_t Out[4] = {}, Zero[4] = {}, Target[4] = {uint8_t(C.Target), uint8_t(C.Target), uint8_t(C.Target),
                                                    uint8_t(C.Target)};
    // The colours pair with the weights by position. The last two have the weight 0 but still
    // point to a real pixel.
    const void* const Colors[4] = {Target, Zero, Zero, Zero};
    TRGBAlphaImage::StaticClass().MixColors(Out, {0.5f, 0.5f, 0, 0}, Colors);
    // Checks the alpha byte, which is mixed and rounded like the colour bytes.
    EXPECT_EQ(Out[3], C.Expected);
    // TransformRGB by half the identity.
    std::unique_ptr<TTavrelImage> Rgb = MakeImage(TRGBImage::StaticClass(), 1, 1, {T, T, T});
    Rgb->TransformRGB(Half);
    EXPECT_EQ(Components(*Rgb), (std::vector<float>(3, float(C.Expected))));
  }
}

TEST(Images, TransformAndModulate) {
  std::unique_ptr<TTavrelImage> Rgba = MakeImage(TRGBAlphaImage::StaticClass(), 2, 1, {1, 2, 3, 4, 100, 100, 100, 9});
  Rgba->TransformRGB(IdentityMatrix3);
  EXPECT_EQ(Components(*Rgba), (std::vector<float>{1, 2, 3, 4, 100, 100, 100, 9}));
  TMatrix3 Ones;
  for (auto& Column : Ones.Data)
    for (float& E : Column) E = 1;
  // Each result is the sum of the three components: 1 + 2 + 3 = 6, and 300 is clamped to 255. The
  // alphas 4 and 9 take no part.
  Rgba->TransformRGB(Ones);
  EXPECT_EQ(Components(*Rgba), (std::vector<float>{6, 6, 6, 4, 255, 255, 255, 9}));
  // Column-major: the element (column 1, row 0) takes green into red; negative results clamp.
  TMatrix3 M;
  // The first index of Data is the source component and the second the result. From (10, 20, 30),
  // red becomes 20, green becomes -10 and is clamped to 0, and blue is 0 because nothing feeds it.
  M.Data[1][0] = 1;
  M.Data[0][1] = -1;
  std::unique_ptr<TTavrelImage> Rgb = MakeImage(TRGBImage::StaticClass(), 1, 1, {10, 20, 30});
  Rgb->TransformRGB(M);
  EXPECT_EQ(Components(*Rgb), (std::vector<float>{20, 0, 0}));

  // A null function is accepted and leaves the pixels as they are.
  Rgb->ModulateRGB(nullptr);
  EXPECT_EQ(Components(*Rgb), (std::vector<float>{20, 0, 0}));
  // The function sees and returns the three colour bytes; the alpha is kept by the image. (6, 6,
  // 6) becomes (6, 7, 6) and (255, 255, 255) becomes (255, 7, 255).
  Rgba->ModulateRGB([](const TVector3Byte& C) { return TVector3Byte{C.Z, 7, C.X}; });
  EXPECT_EQ(Components(*Rgba), (std::vector<float>{6, 7, 6, 4, 255, 7, 255, 9}));
}

TEST(Images, LerpWith) {
  // The result replaces the first image, and the weight belongs to the second: 200 + 0.25 * (100 -
  // 200) = 175. The alpha is interpolated too, 255 towards 0 giving 191.25.
  std::unique_ptr<TTavrelImage> A = MakeImage(TRGBAlphaImage::StaticClass(), 1, 1, {0, 0, 200, 255});
  A->LerpWith(0.25f, *MakeImage(TRGBAlphaImage::StaticClass(), 1, 1, {255, 1, 100, 0}));
  // 63.75, 0.25, 175, 191.25
  EXPECT_EQ(Components(*A), (std::vector<float>{64, 0, 175, 191}));
  std::unique_ptr<TTavrelImage> F = MakeImage(TRGBFloatImage::StaticClass(), 1, 1, {0, 1, -2});
  // The weight is not limited to 0..1 and float results are not clamped, so 2 extrapolates: 1 + 2
  // * (0 - 1) = -1 and -2 + 2 * (2 + 2) = 6.
  F->LerpWith(2, *MakeImage(TRGBFloatImage::StaticClass(), 1, 1, {1, 0, 2}));
  EXPECT_EQ(Components(*F), (std::vector<float>{2, -1, 6}));

  TRGBImage Four(4, 4), FourByFive(4, 5);
  TRGBAlphaImage Other(4, 4);
  EXPECT_EQ(ThrownMessage<EImageLerpDifferentSizes>([&] { Four.LerpWith(0.5f, FourByFive); }),
            "Linear interpolation not possible, images have different sizes: first has 4 x 4, second has 4 x 5");
  // The sizes match here, so the class alone is the reason for the refusal. The pixel layouts
  // differ, and pairing the bytes would mix unrelated components.
  EXPECT_EQ(ThrownMessage<EImageLerpInvalidClasses>([&] { Four.LerpWith(0.5f, Other); }),
            "Linear interpolation between TRGBImage and TRGBAlphaImage class not possible");
  // The pixels are paired over all slices: a second image with fewer slices is refused instead
  // of being read past its end.
  TRGBImage Deep(4, 4, 2);
  // The depth is part of the message when slices matter; for the pair of 2D images above, width
  // and height are enough.
  EXPECT_EQ(ThrownMessage<EImageLerpDifferentSizes>([&] { Deep.LerpWith(0.5f, Four); }),
            "Linear interpolation not possible, images have different sizes: first has 4 x 4 x 2, second has 4 x 4 x 1");
}

TEST(Images, MixColors) {
  const uint8_t C0[2] = {10, 255}, C1[2] = {20, 0}, C2[2] = {30, 0}, C3[2] = {40, 0};
  const void* const Colors[4] = {C0, C1, C2, C3};
  uint8_t Out[2];
  // (10 + 20 + 30 + 40) / 4 = 25 for the gray, and 255 / 4 = 63.75 for the alpha.
  TGrayscaleAlphaImage::StaticClass().MixColors(Out, {0.25f, 0.25f, 0.25f, 0.25f}, Colors);
  // 25 and 63.75: every component, alpha included.
  EXPECT_EQ(Out[0], 25);
  EXPECT_EQ(Out[1], 64);
  // The weights are used as given and not normalised to a sum of 1: the gray reaches 200, and the
  // alpha would be 510, so it is clamped to 255.
  TGrayscaleAlphaImage::StaticClass().MixColors(Out, {2, 2, 2, 2}, Colors);
  EXPECT_EQ(Out[0], 200);
  EXPECT_EQ(Out[1], 255);
  const float F0[3] = {1, 2, 3}, F1[3] = {-1, 0, 0};
  const void* const FColors[4] = {F0, F1, F0, F1};
  float FOut[3];
  // 1 * 1 + 2 * -1 = -1 stays negative, as float results are not clamped. The output and the
  // colours are untyped pointers, so the caller must pass float data for a float class.
  TRGBFloatImage::StaticClass().MixColors(FOut, {1, 2, 0, 0}, FColors);
  EXPECT_EQ(FOut[0], -1);
  EXPECT_EQ(FOut[1], 2);
  EXPECT_EQ(FOut[2], 3);
}

// Every pair of classes: the listed conversions give these components and the URL note, the
// same class copies and keeps the URL, every other pair raises and leaves the destination as
// it was.
TEST(Images, AssignBetweenAllClasses) {
  // The order matters: these values index both KindNames and the columns of Row::From, so a new
  // kind has to be added at the same position in all three. Gray appears twice because its
  // values-as-alpha setting changes how it converts.
  enum TKind { kRGB, kRGBA, kGray, kGrayAsAlpha, kGrayAlpha, kRGBFloat, kGrayFloat, kGrayAlphaFloat, kRGBAFloat };
  const char* const KindNames[] = {"RGB",      "RGBA",      "Gray",           "GrayAsAlpha", "GrayAlpha",
                                   "RGBFloat", "GrayFloat", "GrayAlphaFloat", "RGBAFloat"};
  // Two pixels per source.
  const auto MakeSource = [](TKind Kind) {
    std::unique_ptr<TTavrelImage> S;
    switch (Kind) {
      case kRGB: S = MakeImage(TRGBImage::StaticClass(), 2, 1, {255, 0, 0, 10, 20, 30}); break;
      case kRGBA: S = MakeImage(TRGBAlphaImage::StaticClass(), 2, 1, {255, 0, 0, 128, 10, 20, 30, 40}); break;
      case kGray: S = MakeImage(TGrayscaleImage::StaticClass(), 2, 1, {200, 7}); break;
      case kGrayAsAlpha: {
        // The pixels are those of kGray, so any difference in the expected results comes from the
        // two settings that follow.
        S = MakeImage(TGrayscaleImage::StaticClass(), 2, 1, {200, 7});
        TGrayscaleImage& G = static_cast<TGrayscaleImage&>(*S);
        G.SetValuesAsAlpha(true);
        G.SetAlphaColor({255, 0, 0});
        break;
      }
      case kGrayAlpha: S = MakeImage(TGrayscaleAlphaImage::StaticClass(), 2, 1, {200, 100, 7, 8}); break;
      case kRGBFloat: S = MakeImage(TRGBFloatImage::StaticClass(), 2, 1, {0.5f, 0.502f, 1.5f, -0.1f, 0.25f, 0}); break;
      case kGrayFloat: S = MakeImage(TGrayscaleFloatImage::StaticClass(), 2, 1, {0.25f, 0.75f}); break;
      case kGrayAlphaFloat:
        S = MakeImage(TGrayscaleAlphaFloatImage::StaticClass(), 2, 1, {0.25f, 0.5f, 0.75f, 1});
        break;
      case kRGBAFloat: S = MakeImage(TRGBAlphaFloatImage::StaticClass(), 2, 1, {0.5f, 0.25f, 1, 0.5f, 1, 0, 0, 1}); break;
    }
    S->SetURL("tavrel-data:/a.png");
    return S;
  };
  using TExpected = std::optional<std::vector<float>>;
  // An empty optional marks a pair that must be refused, which keeps it apart from a conversion
  // with an expected result.
  const TExpected Fails;
  const float LRed = Lb(255, 0, 0), LDark = Lb(10, 20, 30);
  // Luminance computed straight from the float components, for float sources going into gray float
  // classes. Converting through bytes first would clamp the 1.5 and give other values.
  const float LF0 = Lf(0.5f, 0.502f, 1.5f), LF1 = Lf(-0.1f, 0.25f, 0), LFA0 = Lf(0.5f, 0.25f, 1), LFA1 = Lf(1, 0, 0);
  struct Row {
    const TImageClass* Dest;
    TExpected From[9];  // by TKind
  };
  // Float colours going into byte gray become bytes first: (0.5, 0.502, 1.5) is (128, 128, 255),
  // and 35181 / 256 gives 137. A gray image used as alpha contributes its alpha colour, red, to
  // RGB and RGBA, but the gray 53 of that colour to the other classes. Classes with alpha take the
  // pixel values as alpha.
  const Row Rows[] = {
      {&TRGBImage::StaticClass(),
       {std::vector<float>{255, 0, 0, 10, 20, 30}, std::vector<float>{255, 0, 0, 10, 20, 30},
        std::vector<float>{200, 200, 200, 7, 7, 7}, std::vector<float>{255, 0, 0, 255, 0, 0},
        std::vector<float>{200, 200, 200, 7, 7, 7}, std::vector<float>{128, 128, 255, 0, 64, 0}, Fails, Fails,
        Fails}},
      {&TRGBAlphaImage::StaticClass(),
       {std::vector<float>{255, 0, 0, 255, 10, 20, 30, 255}, std::vector<float>{255, 0, 0, 128, 10, 20, 30, 40},
        std::vector<float>{200, 200, 200, 255, 7, 7, 7, 255}, std::vector<float>{255, 0, 0, 200, 255, 0, 0, 7},
        std::vector<float>{200, 200, 200, 100, 7, 7, 7, 8}, std::vector<float>{128, 128, 255, 255, 0, 64, 0, 255},
        Fails, Fails, Fails}},
      {&TGrayscaleImage::StaticClass(),
       {std::vector<float>{53, 18}, std::vector<float>{53, 18}, std::vector<float>{200, 7},
        std::vector<float>{200, 7}, std::vector<float>{200, 7}, std::vector<float>{137, 45}, Fails, Fails, Fails}},
      {&TGrayscaleAlphaImage::StaticClass(),
       {std::vector<float>{53, 255, 18, 255}, std::vector<float>{53, 128, 18, 40},
        std::vector<float>{200, 255, 7, 255}, std::vector<float>{53, 200, 53, 7}, std::vector<float>{200, 100, 7, 8},
        std::vector<float>{137, 255, 45, 255}, Fails, Fails, Fails}},
      {&TRGBFloatImage::StaticClass(),
       {std::vector<float>{1, 0, 0, B(10), B(20), B(30)}, std::vector<float>{1, 0, 0, B(10), B(20), B(30)},
        std::vector<float>{B(200), B(200), B(200), B(7), B(7), B(7)},
        std::vector<float>{B(53), B(53), B(53), B(53), B(53), B(53)},
        std::vector<float>{B(200), B(200), B(200), B(7), B(7), B(7)},
        std::vector<float>{0.5f, 0.502f, 1.5f, -0.1f, 0.25f, 0}, Fails, Fails, Fails}},
      {&TGrayscaleFloatImage::StaticClass(),
       {std::vector<float>{LRed, LDark}, std::vector<float>{LRed, LDark}, std::vector<float>{B(200), B(7)},
        std::vector<float>{B(53), B(53)}, std::vector<float>{B(200), B(7)}, std::vector<float>{LF0, LF1},
        std::vector<float>{0.25f, 0.75f}, Fails, std::vector<float>{LFA0, LFA1}}},
      {&TGrayscaleAlphaFloatImage::StaticClass(),
       {std::vector<float>{LRed, 1, LDark, 1}, std::vector<float>{LRed, B(128), LDark, B(40)},
        std::vector<float>{B(200), 1, B(7), 1}, std::vector<float>{B(53), B(200), B(53), B(7)},
        std::vector<float>{B(200), B(100), B(7), B(8)}, std::vector<float>{LF0, 1, LF1, 1}, Fails,
        std::vector<float>{0.25f, 0.5f, 0.75f, 1}, std::vector<float>{LFA0, 0.5f, LFA1, 1}}},
      {&TRGBAlphaFloatImage::StaticClass(),
       {std::vector<float>{1, 0, 0, 1, B(10), B(20), B(30), 1},
        std::vector<float>{1, 0, 0, B(128), B(10), B(20), B(30), B(40)},
        std::vector<float>{B(200), B(200), B(200), 1, B(7), B(7), B(7), 1},
        std::vector<float>{B(53), B(53), B(53), B(200), B(53), B(53), B(53), B(7)},
        std::vector<float>{B(200), B(200), B(200), B(100), B(7), B(7), B(7), B(8)},
        std::vector<float>{0.5f, 0.502f, 1.5f, 1, -0.1f, 0.25f, 0, 1},
        std::vector<float>{0.25f, 0.25f, 0.25f, 1, 0.75f, 0.75f, 0.75f, 1}, Fails,
        std::vector<float>{0.5f, 0.25f, 1, 0.5f, 1, 0, 0, 1}}},
  };
  // The byte results named as examples: pure red is 53 in gray and 13770 / 65536 in gray float,
  // the float red 0.212671.
  EXPECT_EQ(LRed, static_cast<float>(13770 / 65536.0));
  // Checks the helper itself, since many of the expected values above are built with it.
  EXPECT_EQ(Lf(1, 0, 0), 0.212671f);

  // Covers all 72 combinations of 8 destination classes and 9 source kinds.
  for (const Row& R : Rows) {
    for (int K = 0; K < 9; ++K) {
      SCOPED_TRACE(std::string(KindNames[K]) + " into " + R.Dest->Name);
      const std::unique_ptr<TTavrelImage> Source = MakeSource(TKind(K));
      // The destination starts as a 1 x 1 image with its own URL.
      const std::unique_ptr<TTavrelImage> Dest = R.Dest->Create(1, 1);
      // Gives the destination contents of its own, so that a refused Assign which had already
      // resized, cleared or renamed it would be noticed.
      Dest->SetColor(0, 0, 0, {0.2f, 0.4f, 0.6f, 0.8f});
      Dest->SetURL("before");
      const std::vector<float> Before = Components(*Dest);
      // For a refused pair, the class check has to come before any change to the destination:
      // size, components and URL are compared with their earlier state.
      if (!R.From[K]) {
        EXPECT_EQ(ThrownMessage<EImageAssignmentError>([&] { Dest->Assign(*Source); }),
                  std::string("Cannot copy image contents from ") + Source->ClassName() + " to " + R.Dest->Name);
        EXPECT_EQ(Dest->Width(), 1u);
        EXPECT_EQ(Components(*Dest), Before);
        EXPECT_EQ(Dest->URL(), "before");
        continue;
      }
      Dest->Assign(*Source);
      EXPECT_EQ(Dest->Width(), 2u);
      EXPECT_EQ(Dest->Height(), 1u);
      EXPECT_EQ(Components(*Dest), *R.From[K]);
      // The note in the URL marks a conversion. A copy within the same class loses nothing, so its
      // URL is taken over unchanged.
      const bool SameClass = Source->ClassType() == *R.Dest;
      EXPECT_EQ(Dest->URL(), SameClass ? std::string("tavrel-data:/a.png")
                                       : std::string("tavrel-data:/a.png[Assigned to ") + R.Dest->Name + "]");
      // Both gray settings travel with a copy from gray to gray. In the other classes the alpha
      // colour has already been worked into the pixels.
      if (K == kGrayAsAlpha && SameClass) {
        EXPECT_TRUE(static_cast<TGrayscaleImage&>(*Dest).ValuesAsAlpha());
        EXPECT_EQ(static_cast<TGrayscaleImage&>(*Dest).AlphaColorGray(), 53);
      }
    }
  }
}

TEST(Images, AssignToItselfAndEmpty) {
  std::unique_ptr<TTavrelImage> Image = MakeImage(TRGBImage::StaticClass(), 1, 1, {1, 2, 3});
  Image->SetURL("x");
  // The source and the destination are the same object, so an Assign that freed or resized its
  // block before reading would lose the pixels.
  Image->Assign(*Image);
  EXPECT_EQ(Components(*Image), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(Image->URL(), "x");
  TRGBAlphaImage Empty;
  // Assigning an empty image of another class is allowed and discards the old pixels. It still
  // counts as a conversion, so the note is added to the source's URL, which was not set here.
  Image->Assign(Empty);
  EXPECT_TRUE(Image->IsEmpty());
  EXPECT_EQ(Image->URL(), "[Assigned to TRGBImage]");
}
