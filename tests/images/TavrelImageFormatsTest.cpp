/*
 * Loads and saves pictures through the image format layer and checks the resulting classes,
 * pixels, URLs and error texts. Input comes from fixtures under DataDir or from bytes built in the
 * test, which reach the loader as a file in a TTempDir or as a memory stream. The loaded class is
 * compared before pixels are read through a cast to it. The libpng switch and the listener list
 * outlive a single test, so whoever changes them puts them back. Forged PNG headers get a fresh
 * checksum, so that the reader reaches the check under test instead of stopping at the CRC.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "base/TavrelStreams.h"
#include "ImagesTestUtils.h"
#include "files/FilesTestUtils.h"
#include "files/TavrelUriUtils.h"
#include "images/TavrelImageFormats.h"
#include "images/formats/TavrelImagePng.h"

using namespace tavrel;
using tavrel::testing::ReadFile;
using tavrel::testing::WriteFile;
using imagestest::DataDir;
using tavrel::testing::TTempDir;

namespace {

// Pixel (X, Y) counted from the top row, as the fixtures list them.
template <class TImage>
const typename TImage::TPixel& Top(const TTavrelImage& Image, uint32_t X, uint32_t Y) {
  // Rows are stored bottom first, so with Height 2 the top row, Y = 0, is stored row 1. The cast
  // is unchecked: compare ClassType() with TImage before calling, and keep Y below Height, since
  // the unsigned subtraction would wrap.
  return *static_cast<const TImage&>(Image).PixelPtr(X, Image.Height() - 1 - Y);
}

// Checksum as PNG chunks use it, over the half-open range [Begin, End) of S. For a chunk the range
// covers the type and the data but not the length field.
uint32_t Crc32(const std::string& S, size_t Begin, size_t End) {
  uint32_t C = 0xFFFFFFFFu;
  for (size_t I = Begin; I < End; ++I) {
    C ^= uint8_t(S[I]);
    // 0u - (C & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int K = 0; K < 8; ++K) C = (C >> 1) ^ (0xEDB88320u & (0u - (C & 1)));
  }
  return ~C;
}

// Test picture whose four components follow different formulas, so swapped channels, rows or
// columns change the bytes. Alpha varies too: 255, 225, 195 and so on along X. The largest size
// used here, 7 x 5, peaks at 6 * 40 = 240 and 4 * 50 = 200; a width of 8 would make the first
// component wrap (7 * 40 = 280).
std::unique_ptr<TRGBAlphaImage> Sample(uint32_t W, uint32_t H) {
  auto I = std::make_unique<TRGBAlphaImage>(W, H);
  for (uint32_t Y = 0; Y < H; ++Y)
    for (uint32_t X = 0; X < W; ++X)
      *I->PixelPtr(X, Y) = TVector4Byte{uint8_t(X * 40), uint8_t(Y * 50), uint8_t((X + Y) * 20), uint8_t(255 - X * 30)};
  return I;
}

}  // namespace

TEST(ImageFormats, TableLookups) {
  int I = -1;
  // "image/jpg" is an alias that must lead to the same format as "image/jpeg".
  EXPECT_TRUE(FindImageFormatByMime("image/jpg", true, false, I));
  EXPECT_EQ(I, ifJPEG);
  EXPECT_TRUE(FindImageFormatByMime("image/jpeg", false, true, I));
  EXPECT_EQ(I, ifJPEG);
  // The lookup is case-sensitive: the upper-case name fails even with both restrictions off.
  EXPECT_FALSE(FindImageFormatByMime("IMAGE/PNG", false, false, I));
  EXPECT_TRUE(IsImageMimeType("image/x-portable-pixmap", true, true));
  // PSD can be loaded but not saved. It fails with the last flag set and passes with the one
  // before it, which tells the load restriction from the save restriction.
  EXPECT_FALSE(IsImageMimeType("image/psd", false, true));
  EXPECT_TRUE(IsImageMimeType("image/psd", true, false));
  EXPECT_EQ(MimeTypeOfUrl("file:///a/b.jpe"), "image/jpeg");
  EXPECT_EQ(MimeTypeOfUrl("file:///a/b.tpic"), "image/x-targa");

  TTavrelStringList L;
  L.Add(".png");
  AddImageExtensions(L, false, false);
  EXPECT_EQ(L.IndexOf(".png"), 0);
  // One term per format, 13 in all, giving 21. The ".png" added beforehand is the first term: it
  // keeps index 0 and is not added a second time. A new format or extension changes this sum and
  // the filter counts in FileFilters.
  EXPECT_EQ(L.Count(), 1 + 1 + 3 + 1 + 2 + 1 + 1 + 1 + 4 + 1 + 1 + 1 + 3);
  TTavrelStringList M;
  AddImageMimeTypes(M, false, true);
  EXPECT_TRUE(M.Contains("image/png"));
  EXPECT_FALSE(M.Contains("image/psd"));

  // An empty list allows any class, a base class in the list allows its descendants, and an
  // unrelated sibling class does not match.
  EXPECT_TRUE(ImageClassAllowed(TRGBImage::StaticClass(), {}));
  EXPECT_TRUE(ImageClassAllowed(TRGBImage::StaticClass(), {&TTavrelImage::StaticClass()}));
  EXPECT_FALSE(ImageClassAllowed(TRGBImage::StaticClass(), {&TRGBAlphaImage::StaticClass()}));
}

TEST(ImageFormats, FileFilters) {
  const TFileFilterList& L = LoadImageFileFilters();
  const TFileFilterList& S = SaveImageFileFilters();
  // 15 is the 13 formats plus the two leading "All" entries. Saving has three fewer, in line with
  // PSD, PCX and ASTC being refused as save targets in the Errors test.
  EXPECT_EQ(L.Count(), 15);
  EXPECT_EQ(S.Count(), 12);
  EXPECT_EQ(L.DefaultFilter, 1);
  EXPECT_EQ(S.DefaultFilter, 1);
  EXPECT_EQ(L.Items(0).Name, "All Files");
  EXPECT_EQ(L.Items(1).Name, "All Images");
  EXPECT_EQ(L.Items(2).Name, "PNG image (*.png)");
  // Index 4 is the third format, after the two "All" entries. Its name lists the same patterns, in
  // the same order, as Patterns holds.
  EXPECT_EQ(L.Items(4).Name, "JPEG image (*.jpg, *.jpeg, *.jpe)");
  EXPECT_EQ(L.Items(4).Patterns, (std::vector<std::string>{"*.jpg", "*.jpeg", "*.jpe"}));
  bool HasPsd = false;
  for (const auto& P : L.Items(1).Patterns) HasPsd |= P == "*.psd";
  EXPECT_TRUE(HasPsd);
  for (const auto& P : S.Items(1).Patterns) EXPECT_NE(P, "*.psd");
}

// Shared by PngFallback and PngFixtures, so both readers are held to identical classes and pixels.
// A failed ASSERT here returns from this helper only; the calling test goes on.
static void PngFixturesTest() {
  auto Palette = LoadImage(DataDir + "palette.png");
  ASSERT_TRUE(Palette->ClassType() == TRGBImage::StaticClass());
  EXPECT_EQ(Top<TRGBImage>(*Palette, 0, 0), (TVector3Byte{255, 0, 0}));
  EXPECT_EQ(Top<TRGBImage>(*Palette, 0, 1), (TVector3Byte{0, 0, 255}));

  auto Trns = LoadImage(DataDir + "palette-trns.png");
  ASSERT_TRUE(Trns->ClassType() == TRGBAlphaImage::StaticClass());
  // Transparency given per palette entry turns the result into RGBA: entry alphas of 128 and 0
  // arrive unchanged.
  EXPECT_EQ(Top<TRGBAlphaImage>(*Trns, 1, 0), (TVector4Byte{0, 255, 0, 128}));
  EXPECT_EQ(Top<TRGBAlphaImage>(*Trns, 2, 0), (TVector4Byte{0, 0, 255, 0}));

  auto Gray1 = LoadImage(DataDir + "gray1.png");
  ASSERT_TRUE(Gray1->ClassType() == TGrayscaleImage::StaticClass());
  // One-bit samples are widened to the full range, so a set bit becomes 255 and not 1.
  EXPECT_EQ(Top<TGrayscaleImage>(*Gray1, 0, 0), 255);
  EXPECT_EQ(Top<TGrayscaleImage>(*Gray1, 1, 0), 0);
  EXPECT_EQ(Top<TGrayscaleImage>(*Gray1, 1, 1), 255);

  auto GrayTrns = LoadImage(DataDir + "gray-trns.png");
  ASSERT_TRUE(GrayTrns->ClassType() == TGrayscaleAlphaImage::StaticClass());
  // A gray picture with one transparent gray value: pixels equal to it, here 50, get alpha 0 and
  // keep their gray, the others get 255.
  EXPECT_EQ(Top<TGrayscaleAlphaImage>(*GrayTrns, 0, 0), (TVector2Byte{50, 0}));
  EXPECT_EQ(Top<TGrayscaleAlphaImage>(*GrayTrns, 1, 0), (TVector2Byte{100, 255}));

  auto Rgba16 = LoadImage(DataDir + "rgba16.png");
  // 16-bit samples load into a float class, divided by 65535, because a byte class would lose
  // their low half.
  ASSERT_TRUE(Rgba16->ClassType() == TRGBAlphaFloatImage::StaticClass());
  const TVector4 P = Top<TRGBAlphaFloatImage>(*Rgba16, 1, 0);
  EXPECT_FLOAT_EQ(P.X, 0);
  EXPECT_NEAR(P.Y, 32768 / 65535.0, 1e-6);
  EXPECT_FLOAT_EQ(P.W, 1);
  // 4 / 65535 is about 0.00006, which 8-bit samples would round to 0; the tight tolerance proves
  // the low byte survives.
  EXPECT_NEAR(Top<TRGBAlphaFloatImage>(*Rgba16, 2, 1).W, 4 / 65535.0, 1e-9);

  auto Interlaced = LoadImage(DataDir + "gray-interlaced.png");
  // Values run 10, 20, 30 in the top row and 40, 50, 60 below it, so a pixel put in the wrong
  // place by an interlace pass shows up at once.
  for (uint32_t Y = 0; Y < 2; ++Y)
    for (uint32_t X = 0; X < 3; ++X) EXPECT_EQ(Top<TGrayscaleImage>(*Interlaced, X, Y), 10 + 10 * (3 * Y + X));

  auto Bkgd = LoadImage(DataDir + "rgb-bkgd.png");
  // A background colour in the file adds no alpha and changes no pixel when the picture has no
  // transparency.
  ASSERT_TRUE(Bkgd->ClassType() == TRGBImage::StaticClass());
  EXPECT_EQ(Top<TRGBImage>(*Bkgd, 2, 1), (TVector3Byte{70, 80, 90}));
}

// The fallback reader when libpng cannot be used: the same pictures, the same classes.
TEST(ImageFormats, PngFallback) {
  // An assertion and not a skip, because the last step reads the fallback writer's output back
  // through libpng.
  ASSERT_TRUE(LibPngAvailable()) << "libpng16.so.16 should be installed";
  SetLibPngEnabled(false);
  // The switch is global. The destructor turns libpng on again even when an assertion returns
  // early or an exception leaves the test.
  struct TRestore {
    ~TRestore() { SetLibPngEnabled(true); }
  } Restore;
  PngFixturesTest();
  TTempDir T;
  // 40 bytes are the 8-byte signature, the 25-byte IHDR chunk and 7 bytes of the next chunk, so
  // the data end inside a chunk header.
  WriteFile(T / "t.png", ReadFile(DataDir + "rgb-bkgd.png").substr(0, 40));
  try {
    LoadImage(T / "t.png");
    FAIL();
  } catch (const EImageLoadError& E) {
    // rfind with position 0 tests for a prefix: it can match only at the start of the string.
    EXPECT_EQ(std::string(E.what()).rfind("Error loading image from URL", 0), 0u) << E.what();
  }
  auto Rgba = Sample(4, 3);
  // Saved while libpng is off and loaded after it is on again, so the two implementations check
  // each other and a mistake shared by one reader and writer cannot hide.
  SaveImage(*Rgba, T / "s.png");
  SetLibPngEnabled(true);
  auto Back = LoadImage(T / "s.png");
  EXPECT_EQ(std::memcmp(Back->RawPixels(), Rgba->RawPixels(), Rgba->Size()), 0);
}

TEST(ImageFormats, PngLibPngSpecifics) {
  if (!LibPngAvailable()) GTEST_SKIP() << "libpng not loadable";
  EXPECT_FALSE(LibPngVersion().empty());
  // Restricted classes go through libpng's own transformations.
  auto GrayNoAlpha = LoadImage(DataDir + "gray-trns.png", {&TGrayscaleImage::StaticClass()});
  ASSERT_TRUE(GrayNoAlpha->ClassType() == TGrayscaleImage::StaticClass());
  // The pixel is transparent in the file, yet its gray of 50 is kept: alpha is dropped here, not
  // blended.
  EXPECT_EQ(Top<TGrayscaleImage>(*GrayNoAlpha, 0, 0), 50);
  auto GrayAlpha = LoadImage(DataDir + "rgb-bkgd.png", {&TGrayscaleAlphaImage::StaticClass()});
  ASSERT_TRUE(GrayAlpha->ClassType() == TGrayscaleAlphaImage::StaticClass());
  // Y is the alpha of a gray-alpha pixel. The source has none, so it is filled in as opaque.
  EXPECT_EQ(Top<TGrayscaleAlphaImage>(*GrayAlpha, 0, 0).Y, 255);
  // The reader still gives floats, which convert only to float classes.
  try {
    LoadImage(DataDir + "rgba16.png", {&TRGBAlphaImage::StaticClass()});
    FAIL();
  } catch (const EUnableToLoadImage& E) {
    EXPECT_EQ(std::string(E.what()),
              "Error loading image from URL \"" + DataDir +
                  "rgba16.png\": LoadEncodedImage cannot satisfy the requested output format, we got "
                  "TRGBAlphaFloatImage, but we want required class [TRGBAlphaImage]. Use less restrictive "
                  "AllowedImageClasses argument.");
  }
  // RGBA restricted to RGB is composited over the file's background colour.
  auto OverBkgd = LoadImage(DataDir + "rgba-bkgd.png", {&TRGBImage::StaticClass()});
  ASSERT_TRUE(OverBkgd->ClassType() == TRGBImage::StaticClass());
  EXPECT_EQ(Top<TRGBImage>(*OverBkgd, 0, 0), (TVector3Byte{255, 255, 255}));
  // The tolerance of 1 leaves room for rounding in the blend; its neighbours are compared exactly.
  EXPECT_NEAR(Top<TRGBImage>(*OverBkgd, 1, 0).X, 127, 1);
  EXPECT_EQ(Top<TRGBImage>(*OverBkgd, 2, 0), (TVector3Byte{0, 0, 255}));
  TTempDir T;
  TMemoryStream S;
  auto Rgba = Sample(7, 5);
  SavePngWithLibPng(*Rgba, S, true);
  // Writing leaves the position at the end of the data, so the stream is rewound before it is
  // read.
  S.SetPosition(0);
  auto Back = LoadImage(S, "image/png", {});
  EXPECT_EQ(std::memcmp(Back->RawPixels(), Rgba->RawPixels(), Rgba->Size()), 0);
  // A float class is refused with the class name in the message, not silently reduced to fewer
  // bits.
  TRGBFloatImage F(2, 2);
  try {
    SavePngWithLibPng(F, S, false);
    FAIL();
  } catch (const EImageSaveError& E) {
    EXPECT_STREQ(E.what(), "Saving to PNG image class TRGBFloatImage not possible");
  }
}

TEST(ImageFormats, PngFixtures) { PngFixturesTest(); }

TEST(ImageFormats, PngChunkLongerThanTheFile) {
  // A text chunk before the image data declares 1.9 GB: the read error comes before anything is
  // allocated for it, through libpng and through the fallback reader.
  const std::string Small = ReadFile(DataDir + "rgb-bkgd.png");
  // The first 33 bytes are the signature (8) and the whole IHDR chunk (4 length + 4 type + 13 data
  // + 4 CRC), so the forged chunk lands right after the header.
  std::string Forged = Small.substr(0, 33);
  // The length field 0x73657874 is 1,936,029,812 bytes, while only a few dozen and the rest of the
  // small file follow. The explicit 15 counts the 4 length bytes, the type and "Comment".
  Forged += std::string("\x73\x65\x78\x74tEXtComment", 15) + std::string(20, 'x');
  Forged += Small.substr(33);
  for (const bool LibPng : {true, false}) {
    // Skips only the libpng round; the fallback round still runs on machines without the library.
    if (LibPng && !LibPngAvailable()) continue;
    SetLibPngEnabled(LibPng);
    // Declared inside the loop body, so libpng is switched on again at the end of each round.
    struct TRestore {
      ~TRestore() { SetLibPngEnabled(true); }
    } Restore;
    TReadOnlyMemoryStream M(Forged.data(), int64_t(Forged.size()));
    EXPECT_THROW(LoadImage(M, "image/png", {}), EReadError) << LibPng;
    // A length over 31 bits after the image data.
    std::string Huge = Small.substr(0, Small.size() - 12) + std::string("\xFF\xFF\xFF\xFFzzzz", 8) + Small.substr(Small.size() - 12);
    // The 12 bytes held back are the closing IEND chunk, so the forged one stands just before it,
    // after the picture. Its length 0xFFFFFFFF exceeds the PNG limit of 2^31 - 1; the expected
    // error shows that both readers go on checking chunks once the pixels are in.
    TReadOnlyMemoryStream H(Huge.data(), int64_t(Huge.size()));
    try {
      LoadImage(H, "image/png", {});
      ADD_FAILURE() << LibPng;
    } catch (const EInvalidPNG& E) {
      EXPECT_STREQ(E.what(), "PNG error PNG unsigned integer out of range") << LibPng;
    }
    // The whole file still loads, and data that are no PNG are refused as before.
    TReadOnlyMemoryStream Whole(Small.data(), int64_t(Small.size()));
    // Guards against the length checks being too strict: the unmodified file must pass both
    // readers.
    EXPECT_EQ(LoadImage(Whole, "image/png", {})->Width(), 3u) << LibPng;
    const std::string NotPng = "\x89PNX" + std::string(60, '\x7F');
    TReadOnlyMemoryStream Other(NotPng.data(), int64_t(NotPng.size()));
    EXPECT_THROW(LoadImage(Other, "image/png", {}), EImageLoadError) << LibPng;
  }
}

TEST(ImageFormats, PngHeaderLargerThanItsData) {
  if (!LibPngAvailable()) GTEST_SKIP() << "libpng not loadable";
  // A small file whose header claims 20000 x 20000 pixels (and, for the second, an RGBA colour
  // type) is refused before the picture is allocated.
  const std::string Small = ReadFile(DataDir + "rgb-bkgd.png");
  // Fixes the offsets used below: type at 12, width at 16, height at 20, bit depth at 24, colour
  // type at 25, CRC at 29.
  ASSERT_EQ(Small.substr(12, 4), "IHDR");
  for (const char ColorType : {char(2), char(6)}) {
    std::string Big = Small;
    // Big-endian 0x00004E20 is 20000, written to the width and then the height. With three bytes a
    // pixel that claims 1.2 GB, with four 1.6 GB.
    for (const size_t At : {size_t(16), size_t(20)}) Big[At] = 0, Big[At + 1] = 0, Big[At + 2] = 0x4E, Big[At + 3] = 0x20;
    Big[24] = 8, Big[25] = ColorType;
    // The CRC covers the type and the 13 data bytes, offsets 12 to 28. Without the new value the
    // readers would stop at a CRC error before looking at the size.
    const uint32_t Crc = Crc32(Big, 12, 29);
    // Stored most significant byte first: K = 0 takes the shift by 24, K = 3 the shift by 0.
    for (int K = 0; K < 4; ++K) Big[29 + K] = char(Crc >> (24 - 8 * K));
    // Through libpng and through the fallback reader.
    for (const bool LibPng : {true, false}) {
      SetLibPngEnabled(LibPng);
      struct TRestore {
        ~TRestore() { SetLibPngEnabled(true); }
      } Restore;
      TReadOnlyMemoryStream M(Big.data(), int64_t(Big.size()));
      try {
        LoadImage(M, "image/png", {});
        ADD_FAILURE() << LibPng;
      } catch (const EInvalidPNG& E) {
        EXPECT_STREQ(E.what(), "PNG error Not enough image data for 20000 x 20000 pixels") << LibPng;
      }
    }
  }
}

TEST(ImageFormats, AllowedClassesAndFlip) {
  {
    // The fallback reader returns RGBA, which is then converted.
    SetLibPngEnabled(false);
    auto Rgb = LoadImage(DataDir + "palette-trns.png", {&TRGBImage::StaticClass()});
    SetLibPngEnabled(true);
    ASSERT_TRUE(Rgb->ClassType() == TRGBImage::StaticClass());
    // A picture converted after decoding has the conversion noted in its URL, so this also proves
    // that the fallback reader did not deliver RGB itself.
    EXPECT_EQ(Rgb->URL(), DataDir + "palette-trns.png[Assigned to TRGBImage]");
  }
  auto Gray = LoadImage(DataDir + "palette.png", {&TGrayscaleImage::StaticClass()});
  ASSERT_TRUE(Gray->ClassType() == TGrayscaleImage::StaticClass());
  // libpng's own weights (54.2 for pure red) or ours (53).
  EXPECT_NEAR(Top<TGrayscaleImage>(*Gray, 0, 0), GrayscaleValue(255, 0, 0), 1);
  // Bytes convert to a float class without complaint; the opposite direction is refused in
  // PngLibPngSpecifics.
  auto F = LoadImage(DataDir + "palette.png", {&TRGBFloatImage::StaticClass()});
  EXPECT_TRUE(F->ClassType() == TRGBFloatImage::StaticClass());

  auto Flipped = LoadEncodedImage(DataDir + "palette.png", TLoadImageOptions{liFlipVertical});
  // PixelPtr counts from the bottom row, unlike Top. The red pixel is at the top left of the file,
  // so after the flip it must be at stored (0, 0).
  EXPECT_EQ(*static_cast<TRGBImage&>(*Flipped).PixelPtr(0, 0), (TVector3Byte{255, 0, 0}));

  auto Resized = LoadImage(DataDir + "palette.png", {}, 6, 4, riNearest);
  EXPECT_EQ(Resized->Width(), 6u);
  EXPECT_EQ(Resized->Height(), 4u);
}

TEST(ImageFormats, RoundTrips) {
  TTempDir T;
  auto Rgba = Sample(5, 3);
  auto Rgb = std::make_unique<TRGBImage>();
  // Assign converts to the class of the target, which gives RGB and gray versions of the same
  // picture for formats without alpha.
  Rgb->Assign(*Rgba);
  auto Gray = std::make_unique<TGrayscaleImage>();
  Gray->Assign(*Rgba);
  // These formats are lossless for the class paired with them, so the bytes must match exactly.
  // JPEG and HDR lose precision and are compared with tolerances further down.
  struct TCase {
    const char* Name;
    const TTavrelImage* Image;
  } Exact[] = {{"a.png", Rgba.get()}, {"b.png", Gray.get()}, {"c.bmp", Rgb.get()}, {"d.tga", Rgba.get()},
               {"e.ppm", Rgb.get()},  {"f.pgm", Gray.get()}, {"g.bmp", Rgba.get()}};
  for (const TCase& C : Exact) {
    SaveImage(*C.Image, T / C.Name);
    // Allowing just the source class makes both buffers the same layout, which memcmp needs. The
    // unchanged URL checked below also shows that no conversion followed the decoding.
    auto Back = LoadImage(T / C.Name, {&C.Image->ClassType()});
    ASSERT_EQ(Back->Width(), C.Image->Width()) << C.Name;
    ASSERT_EQ(Back->Height(), C.Image->Height()) << C.Name;
    EXPECT_EQ(std::memcmp(Back->RawPixels(), C.Image->RawPixels(), C.Image->Size()), 0) << C.Name;
    EXPECT_EQ(Back->URL(), T / C.Name);
  }

  // JPEG: a smooth picture comes back within a few levels (chroma is subsampled).
  TRGBImage Smooth(32, 16);
  // The steps stay inside a byte (31 * 8 = 248, 15 * 16 = 240). A wrap would make a sharp edge,
  // which JPEG blurs by more than the tolerance.
  for (uint32_t Y = 0; Y < 16; ++Y)
    for (uint32_t X = 0; X < 32; ++X) *Smooth.PixelPtr(X, Y) = TVector3Byte{uint8_t(X * 8), uint8_t(Y * 16), 128};
  SaveImage(Smooth, T / "h.jpg");
  auto Jpeg = LoadImage(T / "h.jpg", {&TRGBImage::StaticClass()});
  ASSERT_TRUE(Jpeg->ClassType() == TRGBImage::StaticClass());
  const auto* A = static_cast<const uint8_t*>(Jpeg->RawPixels());
  const auto* B = static_cast<const uint8_t*>(Smooth.RawPixels());
  for (uint32_t K = 0; K < Smooth.Size(); ++K) EXPECT_NEAR(A[K], B[K], 8) << K;
  SaveImage(*Gray, T / "g.jpg");
  // Loaded without a class restriction, so the file itself must have been written with a single
  // gray component.
  EXPECT_TRUE(LoadImage(T / "g.jpg")->ClassType() == TGrayscaleImage::StaticClass());

  TRGBFloatImage Hdr(4, 2);
  for (uint32_t K = 0; K < 8; ++K) Hdr.Pixels()[K] = TVector3{0.5f * K, 2.0f, 0.25f};
  SaveImage(Hdr, T / "i.hdr");
  auto HdrBack = LoadImage(T / "i.hdr");
  ASSERT_TRUE(HdrBack->ClassType() == TRGBFloatImage::StaticClass());
  for (uint32_t K = 0; K < 8; ++K) {
    const TVector3 P = static_cast<TRGBFloatImage&>(*HdrBack).Pixels()[K];
    // The pixels share one exponent and have 8-bit mantissas, hence a tolerance relative to the
    // value. The added 1e-6 keeps it above zero for K = 0, where the expected red is 0.
    EXPECT_NEAR(P.X, 0.5f * K, 0.5f * K / 64 + 1e-6);
    EXPECT_NEAR(P.Y, 2.0f, 2.0f / 64);
  }
}

TEST(ImageFormats, XpmPcxGif) {
  TTempDir T;
  // The header "3 2 3 1" means width 3, height 2, 3 colours and 1 character per pixel. The colours
  // cover the three notations: None, hexadecimal and a name.
  WriteFile(T / "a.xpm",
           "/* XPM */\nstatic char *a[] = {\n\"3 2 3 1\",\n\". c None\",\n\"r c #FF0000\",\n\"w c white\",\n"
           "\"r.w\",\n\"ww.\"};\n");
  auto A = LoadImage(T / "a.xpm");
  ASSERT_TRUE(A->ClassType() == TRGBAlphaImage::StaticClass());
  EXPECT_EQ(Top<TRGBAlphaImage>(*A, 0, 0), (TVector4Byte{255, 0, 0, 255}));
  // Only alpha is compared, since None defines no colour.
  EXPECT_EQ(Top<TRGBAlphaImage>(*A, 1, 0).W, 0);
  EXPECT_EQ(Top<TRGBAlphaImage>(*A, 0, 1), (TVector4Byte{255, 255, 255, 255}));
  // Round trip of a picture with more colours than one character codes.
  TRGBAlphaImage Many(20, 10);
  // The first component is K itself, so the 200 pixels have 200 different colours, more than there
  // are printable ASCII characters.
  for (uint32_t K = 0; K < 200; ++K) Many.Pixels()[K] = TVector4Byte{uint8_t(K), uint8_t(K * 3), 7, 255};
  Many.Pixels()[5].W = 0;
  // A transparent entry stores no colour, so the components must be zero for the byte comparison
  // after loading to hold.
  Many.Pixels()[5].X = Many.Pixels()[5].Y = Many.Pixels()[5].Z = 0;
  SaveImage(Many, T / "m.xpm");
  auto M = LoadImage(T / "m.xpm");
  EXPECT_EQ(std::memcmp(M->RawPixels(), Many.RawPixels(), Many.Size()), 0);

  for (const char* Name : {"rgb.pcx", "palette.pcx", "small.gif"}) {
    auto P = LoadImage(DataDir + Name);
    ASSERT_EQ(P->Width(), 4u) << Name;
    // Y is the stored row, counted from the bottom, and GetColor returns components from 0 to 1.
    // One set of expectations thus serves the three files whatever class each loads as.
    auto Expect = [&](uint32_t X, uint32_t Y, float R, float G, float B) {
      const TTavrelColor C = P->GetColor(X, Y, 0);
      EXPECT_EQ(C.X, R) << Name << " " << X << "," << Y;
      EXPECT_EQ(C.Y, G) << Name << " " << X << "," << Y;
      EXPECT_EQ(C.Z, B) << Name << " " << X << "," << Y;
      EXPECT_EQ(C.W, 1) << Name << " " << X << "," << Y;
    };
    Expect(0, 1, 1, 0, 0);
    Expect(1, 1, 0, 1, 0);
    Expect(2, 1, 0, 0, 1);
    Expect(3, 1, 1, 1, 1);
    Expect(3, 0, 0, 0, 0);
  }
  // GIF loads as RGBA even though the pixels checked above are opaque.
  EXPECT_TRUE(LoadImage(DataDir + "small.gif")->ClassType() == TRGBAlphaImage::StaticClass());
  // GIF written exactly for few colours, transparency included.
  SaveImage(Many, T / "m.gif");
  auto G = LoadImage(T / "m.gif");
  EXPECT_EQ(std::memcmp(G->RawPixels(), Many.RawPixels(), Many.Size()), 0);
  // More than 256 colours: reduced, each component within one step of the colour cube.
  TRGBImage Rich(32, 32);
  // K / 4 gives the upper bits of K and the first component its low byte, so the 1024 pixels all
  // differ and a 256-entry palette cannot hold them.
  for (uint32_t K = 0; K < 1024; ++K) Rich.Pixels()[K] = TVector3Byte{uint8_t(K), uint8_t(K / 4), uint8_t(K * 7)};
  SaveImage(Rich, T / "r.gif");
  auto RG = LoadImage(T / "r.gif", {&TRGBImage::StaticClass()});
  for (uint32_t K = 0; K < 1024; ++K) {
    const auto A = static_cast<TRGBImage&>(*RG).Pixels()[K], B = Rich.Pixels()[K];
    EXPECT_NEAR(A.X, B.X, 26);
    EXPECT_NEAR(A.Y, B.Y, 22);
    EXPECT_NEAR(A.Z, B.Z, 26);
  }
}

TEST(ImageFormats, PnmReading) {
  TTempDir T;
  // In PBM a 1 is black, so it loads as 0. The second row has no spaces between its digits, which
  // the plain format allows, so digits must be read one at a time.
  WriteFile(T / "a.pbm", "P1\n# comment\n3 2\n1 0 1\n010\n");
  auto A = LoadImage(T / "a.pbm");
  EXPECT_EQ(Top<TGrayscaleImage>(*A, 0, 0), 0);
  EXPECT_EQ(Top<TGrayscaleImage>(*A, 1, 0), 255);
  EXPECT_EQ(Top<TGrayscaleImage>(*A, 1, 1), 0);
  // After the size comes the maximum 15, so a sample of 15 scales to 255. Header and pixels share
  // a single line: any whitespace separates the numbers.
  WriteFile(T / "b.ppm", "P3 2 1 15 15 0 0 0 15 0");
  auto B = LoadImage(T / "b.ppm");
  EXPECT_EQ(Top<TRGBImage>(*B, 0, 0), (TVector3Byte{255, 0, 0}));
  EXPECT_EQ(Top<TRGBImage>(*B, 1, 0), (TVector3Byte{0, 255, 0}));
  // The length is passed explicitly because the data contain a zero byte, where a plain C string
  // would end. Samples are big-endian: 0x80 0x00 is 32768.
  WriteFile(T / "c.pgm", std::string("P5 2 1 65535\n\xFF\xFF\x80\x00", 18));
  // 16-bit samples keep their precision as floats.
  auto C = LoadImage(T / "c.pgm");
  ASSERT_TRUE(C->ClassType() == TGrayscaleFloatImage::StaticClass());
  EXPECT_EQ(Top<TGrayscaleFloatImage>(*C, 0, 0), 1.0f);
  EXPECT_EQ(Top<TGrayscaleFloatImage>(*C, 1, 0), float(32768 / 65535.0));
  // A maximum above 255 selects the float class in the text format too, and the divisor is that
  // maximum, not 65535.
  WriteFile(T / "c.ppm", "P3 1 1 1023 1023 0 512");
  auto CP = LoadImage(T / "c.ppm");
  ASSERT_TRUE(CP->ClassType() == TRGBFloatImage::StaticClass());
  EXPECT_EQ(Top<TRGBFloatImage>(*CP, 0, 0).X, 1.0f);
  EXPECT_EQ(Top<TRGBFloatImage>(*CP, 0, 0).Y, 0.0f);
  EXPECT_EQ(Top<TRGBFloatImage>(*CP, 0, 0).Z, float(512 / 1023.0));
  // Nine pixels take two bytes per row, padded at the end. Pixel 8 is the top bit of the second
  // byte: clear in 0x00, so white, and set in 0x80, so black in the next row.
  WriteFile(T / "d.pbm", std::string("P4 9 2\n\x80\x00\x7F\x80", 11));
  auto D = LoadImage(T / "d.pbm");
  EXPECT_EQ(Top<TGrayscaleImage>(*D, 0, 0), 0);
  EXPECT_EQ(Top<TGrayscaleImage>(*D, 8, 0), 255);
  EXPECT_EQ(Top<TGrayscaleImage>(*D, 8, 1), 0);
}

TEST(ImageFormats, Errors) {
  TTempDir T;
  // Writes Contents under Name, whose extension picks the reader, and expects an error that begins
  // with the URL prefix and contains Needle. It catches the base class because the readers throw
  // different types.
  auto ExpectLoadError = [&](const std::string& Name, const std::string& Contents, const std::string& Needle) {
    WriteFile(T / Name, Contents);
    try {
      LoadImage(T / Name);
      ADD_FAILURE() << Name;
    } catch (const Exception& E) {
      const std::string M = E.what();
      EXPECT_EQ(M.rfind("Error loading image from URL \"", 0), 0u) << M;
      EXPECT_NE(M.find(Needle), std::string::npos) << M;
    }
  };
  const std::string Png = ReadFile(DataDir + "rgb-bkgd.png");
  ExpectLoadError("trunc.png", Png.substr(0, 40), "Stream read error");
  ExpectLoadError("garbage.png", "not a png at all", "PNG error Not a PNG file");
  std::string BadCrc = Png;
  // Flips a bit in the height without updating the CRC. The expected text shows that the checksum
  // is tested before the size is judged.
  BadCrc[20] ^= 1;
  ExpectLoadError("crc.png", BadCrc, "PNG error IHDR: CRC error");
  {
    TRGBImage J(64, 64);
    J.Clear(TVector4Byte{10, 200, 30, 255});
    SaveImage(J, T / "whole.jpg");
    const std::string Jpeg = ReadFile(T / "whole.jpg");
    // libjpeg reports this condition as a warning and would fill in the rest; the loader must turn
    // it into an error.
    ExpectLoadError("trunc.jpg", Jpeg.substr(0, Jpeg.size() / 2), "JPEG error: Premature end of JPEG file");
    ExpectLoadError("garbage.jpg", "\xFF\xD8 not really", "JPEG error");
  }
  // 100 x 100 RGB pixels need 30000 bytes and three are given.
  ExpectLoadError("trunc.ppm", "P6 100 100 255\nabc", "truncated");
  // 100000 x 100000 x 3 is 30 billion bytes. The size is judged first, or this would be reported
  // as truncated like the case above.
  ExpectLoadError("huge.ppm", "P6 100000 100000 255\nabc", "too large");
  // A PNG header declaring 2^30 x 2^30 pixels is refused before decoding.
  std::string Huge = Png;
  // Sets the top byte of the width and of the height, 0x40 << 24 = 2^30; the lower bytes keep
  // their old values. The CRC is renewed below so that the size is what gets refused.
  Huge[16] = 0x40;
  Huge[20] = 0x40;
  const uint32_t Crc = Crc32(Huge, 12, 29);
  for (int K = 0; K < 4; ++K) Huge[29 + K] = char(Crc >> (24 - 8 * K));
  ExpectLoadError("huge.png", Huge, "PNG error");
  ExpectLoadError("x.xpm", "/* XPM */", "Invalid XPM image: no header");
  // Two rows are declared and one is given. The reader works from the quoted strings and needs no
  // C declaration around them.
  ExpectLoadError("y.xpm", "\"2 2 1 1\", \"a c #FF0000\", \"aa\"", "Invalid XPM image: truncated data");
  ExpectLoadError("z.xpm", "\"2 1 1 1\", \"a c #FF0000\", \"ab\"", "Invalid XPM image: pixel of an undefined colour");
  // The PCX header takes 128 bytes, so two bytes of pixel data remain.
  ExpectLoadError("t.pcx", ReadFile(DataDir + "rgb.pcx").substr(0, 130), "Invalid PCX image: truncated data");
  try {
    LoadImage(T / "missing.png");
    FAIL();
  } catch (const Exception& E) {
    // A file that cannot be opened is not a decoding failure, so its error must come without the
    // loader's prefix.
    EXPECT_EQ(std::string(E.what()).find("Error loading image from URL"), std::string::npos) << E.what();
  }

  TMemoryStream S;
  try {
    // The stream is empty, yet the error names the MIME type: the format is looked up before
    // anything is read.
    LoadImage(S, "image/unknown", {});
    FAIL();
  } catch (const EImageFormatNotSupported& E) {
    EXPECT_STREQ(E.what(), "Unrecognized image MIME type: \"image/unknown\"");
  }
  auto Rgba = Sample(2, 2);
  // The first three can be loaded but not saved, and so get the same answer as an extension nobody
  // knows.
  for (const char* Name : {"a.psd", "a.pcx", "a.astc", "a.unknownext"}) {
    try {
      SaveImage(*Rgba, T / Name);
      ADD_FAILURE() << Name;
    } catch (const EImageSaveError& E) {
      EXPECT_EQ(std::string(E.what()).rfind("Unknown image MIME type \"", 0), 0u) << E.what();
    }
  }
  TGPUCompressedImage Gpu(4, 4, 1, tcDxt1_RGB);
  EXPECT_THROW(SaveImage(Gpu, ifPNG, S), EImageSaveError);
  try {
    // Naming the format directly bypasses the MIME lookup, so the refusal comes from the saving
    // step with a different message.
    SaveImage(*Rgba, ifPSD, S);
    FAIL();
  } catch (const EImageSaveError& E) {
    EXPECT_STREQ(E.what(), "Saving image class TRGBAlphaImage not implemented");
  }
}

TEST(ImageFormats, Listeners) {
  // Replaces a matching ending of the URL, From by To, and counts calls, including those that
  // change nothing.
  struct TRewriter {
    std::string From, To;
    int Calls = 0;
    void Rewrite(std::string& Url) {
      ++Calls;
      if (Url.size() >= From.size() && Url.compare(Url.size() - From.size(), From.size(), From) == 0)
        Url = Url.substr(0, Url.size() - From.size()) + To;
    }
  } R{"nonexistent.png", "palette.png"};
  // Holds the address of the local R, so the listener has to be removed before the test ends. The
  // same E is used to find it for removal.
  const TLoadImageEvent E(&R, &TRewriter::Rewrite);
  AddLoadImageListener(E);
  auto I = LoadImage(DataDir + "nonexistent.png");
  // The picture reports the rewritten URL, not the one asked for.
  EXPECT_EQ(I->URL(), DataDir + "palette.png");
  EXPECT_EQ(ProcessImageUrl("x/nonexistent.png"), "x/palette.png");
  RemoveLoadImageListener(E);
  EXPECT_EQ(ProcessImageUrl("x/nonexistent.png"), "x/nonexistent.png");
  // One call for LoadImage and one for the first ProcessImageUrl, so a load runs the listener
  // exactly once; the call after removal adds none.
  EXPECT_EQ(R.Calls, 2);
  EXPECT_EQ(LoadImageEvents().Count(), 0);
}

namespace {

// Builds an ASTC file: 4 bytes of magic number, three block dimensions of one byte, three sizes of
// three bytes, then DataBytes of filler. DataBytes is independent of the sizes, so a test can
// supply too much or too little.
std::string AstcFile(uint8_t BW, uint8_t BH, uint8_t BD, uint32_t W, uint32_t H, uint32_t D, size_t DataBytes) {
  std::string S = "\x13\xAB\xA1\x5C";
  S += char(BW);
  S += char(BH);
  S += char(BD);
  // Sizes are little-endian and 24 bits wide; higher bits of V are dropped.
  for (uint32_t V : {W, H, D})
    for (int K = 0; K < 3; ++K) S += char(V >> (8 * K));
  // Filler byte K is K * 13 modulo 256, so byte 1 is 13 and a shift in the data start is noticed.
  for (size_t K = 0; K < DataBytes; ++K) S += char(K * 13);
  return S;
}

// Decodes from memory and returns the encoded image as it is. LoadImage would refuse a
// GPU-compressed picture, so the ASTC tests go through here to inspect one.
std::unique_ptr<TEncodedImage> LoadFromString(const std::string& S, const std::string& Mime) {
  TMemoryStream M;
  M.WriteBuffer(S.data(), int64_t(S.size()));
  M.SetPosition(0);
  return LoadEncodedImage(M, Mime, {});
}

}  // namespace

TEST(ImageFormats, Astc) {
  // 64 pixels in blocks of 6 round up to 11 blocks each way, at 16 bytes a block: 1936 bytes. The
  // 5 bytes beyond that must be left out of DataSize.
  auto I = LoadFromString(AstcFile(6, 6, 1, 64, 64, 1, 11 * 11 * 16 + 5), "image/astc");
  auto* G = dynamic_cast<TGPUCompressedImage*>(I.get());
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(G->Compression(), tcASTC_6x6_RGBA);
  EXPECT_EQ(G->DataSize(), 11u * 11 * 16);
  EXPECT_EQ(static_cast<uint8_t*>(G->RawPixels())[1], 13);
  // 24-bit sizes are read in full.
  auto Wide = LoadFromString(AstcFile(4, 4, 1, 70000, 1, 1, 17500 * 16), "image/astc");
  // 70000 does not fit in 16 bits, so dropping the third size byte would give 4464.
  EXPECT_EQ(Wide->Width(), 70000u);

  try {
    LoadFromString(AstcFile(3, 3, 3, 4, 4, 1, 16), "image/astc");
    FAIL();
  } catch (const EInvalidASTC& E) {
    EXPECT_STREQ(E.what(), "Unexpected block size in ASTC: 3x3x3");
  }
  std::string Bad = AstcFile(4, 4, 1, 4, 4, 1, 16);
  // The magic number is little-endian, so changing the first byte alters the lowest digits in the
  // message: $5CA1AB12.
  Bad[0] = 0x12;
  try {
    LoadFromString(Bad, "image/astc");
    FAIL();
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "Invalid ASTC header: $5CA1AB12 expected: $5CA1AB13");
  }
  // 8 x 8 pixels in 4 x 4 blocks need 4 * 16 = 64 bytes; the data are one byte short.
  EXPECT_THROW(LoadFromString(AstcFile(4, 4, 1, 8, 8, 1, 63), "image/astc"), EReadError);
  // A huge declared size without the data is refused before anything is allocated.
  EXPECT_THROW(LoadFromString(AstcFile(4, 4, 1, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 16), "image/astc"), EReadError);

  TTempDir T;
  WriteFile(T / "t.astc", AstcFile(4, 4, 1, 8, 8, 1, 10));
  try {
    LoadImage(T / "t.astc", {&TGPUCompressedImage::StaticClass()});
    FAIL();
  } catch (const EReadError& E) {
    // Loading by path adds the URL to the message but keeps the exception type, so callers can
    // still catch EReadError.
    EXPECT_EQ(std::string(E.what()), "Error loading image from URL \"" + T / "t.astc" + "\": Stream read error");
  }
  WriteFile(T / "ok.astc", AstcFile(4, 4, 1, 8, 8, 1, 64));
  try {
    // The data are complete this time, and the refusal stands even though the compressed class is
    // listed as allowed.
    LoadImage(T / "ok.astc", {&TGPUCompressedImage::StaticClass()});
    FAIL();
  } catch (const EImageLoadError& E) {
    EXPECT_EQ(std::string(E.what()), "Image \"" + T / "ok.astc" +
                                         "\" is compressed for GPU, cannot load it to uncompressed format. You can "
                                         "only render such image.");
  }
  // Converting to pixels needs a decompressor.
  EXPECT_THROW(LoadImage(T / "ok.astc", {&TRGBAlphaImage::StaticClass()}), ECannotDecompressTexture);
}

TEST(ImageResize, Filters) {
  const TResizeInterpolation Filters[] = {riMitchell, riBlackman, riBlackmanSinc, riBlackmanBessel,
                                          riGaussian, riHermite,  riLanczos,      riQuadratic,
                                          riCubic,    riCatmullRom, riHanning,    riHamming};
  for (TResizeInterpolation F : Filters) {
    // A constant image stays constant, growing and shrinking.
    TRGBImage Flat(7, 5);
    // A flat picture stays exact only if the filter weights add up to 1 at every target pixel,
    // including the borders where part of the filter falls outside.
    Flat.Clear(TVector4Byte{10, 100, 200, 255});
    auto Big = Flat.MakeResized(20, 13, F);
    auto Small = Flat.MakeResized(3, 2, F);
    for (const TTavrelImage* I : {Big.get(), Small.get()})
      for (size_t K = 0; K < I->PixelCount(); ++K)
        EXPECT_EQ(static_cast<const TRGBImage*>(I)->Pixels()[K], (TVector3Byte{10, 100, 200})) << int(F);
    // A step from black to white stays ordered; the float classes keep their range.
    TGrayscaleFloatImage Step(8, 1);
    // Doubled to 16 pixels, the edge lies between 7 and 8. Pixels 4 and 11 are equally far from
    // it, one on each side.
    for (uint32_t X = 0; X < 8; ++X) Step.Pixels()[X] = X < 4 ? 0.0f : 1.0f;
    Step.Resize(16, 1, F);
    EXPECT_EQ(Step.Width(), 16u);
    // The bounds are one-sided, so filters with negative lobes may overshoot below 0 or above 1.
    EXPECT_LT(Step.Pixels()[0], 0.1f) << int(F);
    EXPECT_GT(Step.Pixels()[15], 0.9f) << int(F);
    EXPECT_LT(Step.Pixels()[4], Step.Pixels()[11]) << int(F);
  }
  // Interpolating filters keep the samples when the size stays the same scale.
  TGrayscaleImage G(4, 4);
  for (uint32_t K = 0; K < 16; ++K) G.Pixels()[K] = uint8_t(K * 16);
  // Lanczos is 1 at its centre and 0 at the other whole distances, so at equal size each pixel
  // takes just its own sample.
  auto Same = G.MakeResized(4, 4, riLanczos);
  EXPECT_EQ(std::memcmp(Same->RawPixels(), G.RawPixels(), 16), 0);
}
