/*
 * Builds DDS files in memory from header fields and payload bytes, loads them into a
 * TCompositeImage, and compares the resulting images with values worked out by hand. Two fixture
 * files and directly assembled images cover compressed textures and cube map indexing. Loaded
 * images have row 0 at the bottom while the file stores the top row first, so the position checks
 * on images taller than one row read Y = Height - 1 for the first file row. Error cases compare
 * whole messages or exception classes. The tests share no state, since each makes its own
 * composites and streams.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "base/TavrelStreams.h"
#include "ImagesTestUtils.h"
#include "files/FilesTestUtils.h"
#include "images/TavrelCompositeImage.h"

using namespace tavrel;
using tavrel::testing::ReadFile;
using tavrel::testing::WriteFile;
using imagestest::BuildDDS;
using imagestest::DataDir;
using imagestest::PutLe32;
using imagestest::TDDSFields;

namespace {

// Writing leaves the stream position at the end, so it goes back to 0 before the load. The name
// "mem.dds" is not opened as a file; it turns up later in the URL of the loaded images.
void LoadDDSString(TCompositeImage& C, const std::string& S) {
  TMemoryStream M;
  M.WriteBuffer(S.data(), int64_t(S.size()));
  M.SetPosition(0);
  C.LoadFromStream(M, "mem.dds", "");
}

// Takes ints so that values above 127 can be listed without casts; each is cut to its low byte.
// Appending one char at a time keeps zero bytes, which building from a C string would lose.
std::string Bytes(std::initializer_list<int> L) {
  std::string S;
  for (int V : L) S += char(V);
  return S;
}

// The cast is unchecked, so the caller must already know that the image is a TImage. The reference
// points into the image and lasts only as long as its composite keeps it.
template <class TImage>
const typename TImage::TPixel& Px(const TEncodedImage* I, uint32_t X, uint32_t Y, uint32_t Z = 0) {
  return *static_cast<const TImage*>(I)->PixelPtr(X, Y, Z);
}

}  // namespace

// A channel narrower than 8 bits moves to the top of the byte, and the freed low bits repeat its
// lowest bit. So 1 in 5 bits is 00001, then 00001000, then 00001111 = 15. Wider channels lose
// their low bits instead.
TEST(DDS, ChannelFill) {
  EXPECT_EQ(DDSChannelToByte(31, 5), 255);
  // 16 is 10000 in binary with lowest bit 0, so the three freed bits stay 0 and the result is 128.
  // Repeating the high bits of the channel would give 132.
  EXPECT_EQ(DDSChannelToByte(16, 5), 128);
  EXPECT_EQ(DDSChannelToByte(1, 5), 15);
  EXPECT_EQ(DDSChannelToByte(63, 6), 255);
  EXPECT_EQ(DDSChannelToByte(0xAB, 8), 0xAB);
  EXPECT_EQ(DDSChannelToByte(0x3FF, 10), 0xFF);
  EXPECT_EQ(DDSChannelToByte(1, 1), 255);
}

// One-pixel files for the different pixel layouts, each checked for the image class chosen and for
// the component values. With a single pixel, row order and padding cannot affect the outcome.
TEST(DDS, UncompressedPaths) {
  struct TCase {
    const char* Name;
    TDDSFields Layout;
    const TImageClass* Class;
    std::vector<int> TopLeft;  // components of the top-left pixel
  };
  // Sets the pixel format fields and the payload; whatever is not listed here keeps the defaults
  // of TDDSFields.
  auto Fields = [](uint32_t PFFlags, uint32_t Bits, uint32_t R, uint32_t G, uint32_t B, uint32_t A, std::string P) {
    TDDSFields S;
    S.Width = 1;
    S.Height = 1;
    S.PFFlags = PFFlags;
    S.BitCount = Bits;
    S.R = R, S.G = G, S.B = B, S.A = A;
    S.Payload = std::move(P);
    return S;
  };
  // Masks apply to the pixel read as a little-endian number. Bytes 1, 2, 3 make 0x030201, so a red
  // mask of 0xFF0000 selects 3 and the components come out as 3, 2, 1. In the BGRX case the byte 4
  // lies under no mask and is dropped. Bytes 0x21, 0x80 make 0x8021, which splits into 16, 1 and
  // 1. Alpha-only layouts get a luminance of 255. The DX10 payload starts with five 32-bit words,
  // and its pixel is the last four bytes.
  const TCase Cases[] = {
      {"BGR 24", Fields(0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0, Bytes({1, 2, 3})), &TRGBImage::StaticClass(), {3, 2, 1}},
      {"RGB 24", Fields(0x40, 24, 0xFF, 0xFF00, 0xFF0000, 0, Bytes({1, 2, 3})), &TRGBImage::StaticClass(), {1, 2, 3}},
      {"BGRA 32", Fields(0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, Bytes({1, 2, 3, 4})),
       &TRGBAlphaImage::StaticClass(), {3, 2, 1, 4}},
      {"RGBA 32", Fields(0x41, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u, Bytes({1, 2, 3, 4})),
       &TRGBAlphaImage::StaticClass(), {1, 2, 3, 4}},
      {"BGRX 32 by masks", Fields(0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0, Bytes({1, 2, 3, 4})),
       &TRGBImage::StaticClass(), {3, 2, 1}},
      {"R5G6B5 white", Fields(0x40, 16, 0xF800, 0x07E0, 0x001F, 0, Bytes({0xFF, 0xFF})), &TRGBImage::StaticClass(),
       {255, 255, 255}},
      // Red 16 (of 31), green 1 (of 63), blue 1: 128, 7, 15.
      {"R5G6B5 mid", Fields(0x40, 16, 0xF800, 0x07E0, 0x001F, 0, Bytes({0x21, 0x80})), &TRGBImage::StaticClass(),
       {128, 7, 15}},
      {"A1R5G5B5", Fields(0x41, 16, 0x7C00, 0x03E0, 0x001F, 0x8000, Bytes({0xFF, 0x83})),
       &TRGBAlphaImage::StaticClass(), {0, 31 * 8 + 7, 255, 255}},
      {"L8", Fields(0x20000, 8, 0xFF, 0, 0, 0, Bytes({77})), &TGrayscaleImage::StaticClass(), {77}},
      {"L8A8", Fields(0x20001, 16, 0xFF, 0, 0, 0xFF00, Bytes({77, 88})), &TGrayscaleAlphaImage::StaticClass(),
       {77, 88}},
      // 4-bit 1 fills its low bits: 0x1F.
      {"A4L4 by masks", Fields(0x20001, 8, 0x0F, 0, 0, 0xF0, Bytes({0x1F})), &TGrayscaleAlphaImage::StaticClass(),
       {255, 31}},
      {"A8", Fields(0x1, 8, 0, 0, 0, 0xFF, Bytes({99})), &TGrayscaleAlphaImage::StaticClass(), {255, 99}},
      {"no flags", Fields(0x0, 8, 0, 0, 0, 0xFF, Bytes({99})), &TGrayscaleAlphaImage::StaticClass(), {255, 99}},
      {"DX10 RGBA", Fields(0x4, 0, 0, 0, 0, 0, Bytes({28, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 9, 8, 7, 6})),
       &TRGBAlphaImage::StaticClass(), {9, 8, 7, 6}},
  };
  for (const TCase& C : Cases) {
    TDDSFields S = C.Layout;
    // Fields has no FourCC parameter, so the one case that needs it is patched here, on a copy
    // because the table is const.
    if (std::string(C.Name) == "DX10 RGBA") S.FourCC = "DX10";
    TCompositeImage Composite;
    LoadDDSString(Composite, BuildDDS(S));
    ASSERT_EQ(Composite.Images.size(), 1u) << C.Name;
    // Gives null if the loaded image is not a TTavrelImage, and the assertion below then stops the
    // test before the pointer is used.
    const auto* I = dynamic_cast<const TTavrelImage*>(Composite.Images[0]);
    ASSERT_NE(I, nullptr) << C.Name;
    EXPECT_TRUE(I->ClassType() == *C.Class) << C.Name << " " << I->ClassName();
    const auto* P = static_cast<const uint8_t*>(I->RawPixels());
    // Reading through uint8_t works because every class in the table stores 8-bit components.
    for (size_t K = 0; K < C.TopLeft.size(); ++K) EXPECT_EQ(P[K], C.TopLeft[K]) << C.Name << " component " << K;
    EXPECT_EQ(I->URL(), "mem.dds[subimage]");
  }
}

// Four separate loads: padded rows, a partial cube map, a volume with mipmaps, and a mipmapped
// texture whose width is not a power of two.
TEST(DDS, RowOrderPitchAndTypes) {
  // Two rows, first in the file red, last blue; a pitch of 8 pads every row of level 0.
  TDDSFields S;
  S.Width = 2;
  // A row of two 3-byte pixels takes 6 bytes, so a pitch of 8 leaves two padding bytes. The 1, 1
  // and 2, 2 in the payload are that padding and must not reach the pixels.
  S.Flags |= 0x8;
  S.Pitch = 8;
  // Swapping the red and blue masks makes the first byte of a pixel red, so the payload reads as
  // R, G, B.
  S.R = 0xFF, S.B = 0xFF0000;
  S.Payload = Bytes({255, 0, 0, 255, 0, 0, 1, 1, 0, 0, 255, 0, 0, 255, 2, 2});
  TCompositeImage C;
  LoadDDSString(C, BuildDDS(S));
  // The first file row lands at Y = 1, the top of a two-row image.
  EXPECT_EQ(Px<TRGBImage>(C.Images[0], 1, 1), (TVector3Byte{255, 0, 0}));
  EXPECT_EQ(Px<TRGBImage>(C.Images[0], 0, 0), (TVector3Byte{0, 0, 255}));

  // Cube map with +X and -Z only.
  TDDSFields Cube;
  Cube.Width = Cube.Height = 1;
  Cube.Caps = 0x8;
  Cube.Caps2 = 0x200 | 0x400 | 0x8000;
  Cube.Payload = Bytes({1, 1, 1, 2, 2, 2});
  TCompositeImage CC;
  LoadDDSString(CC, BuildDDS(Cube));
  EXPECT_EQ(CC.CompositeType, ctCubeMap);
  ASSERT_EQ(CC.Images.size(), 2u);
  // Absent sides take no slot in Images, so -Z, the sixth side, sits at index 1 here.
  EXPECT_EQ(Px<TRGBImage>(CC.Images[1], 0, 0).X, 2);
  // One bit for each side in file order: +X is bit 0 (1) and -Z is bit 5 (32).
  EXPECT_EQ(CC.CubeMapSidesPresent(), 1 | 32);

  // Volume 8 x 8 x 4 with 4 levels.
  TDDSFields Vol;
  Vol.Width = Vol.Height = 8;
  Vol.Depth = 4;
  Vol.MipMaps = 4;
  Vol.Flags |= 0x20000 | 0x800000;
  Vol.Caps = 0x400008;
  Vol.Caps2 = 0x200000;
  // The levels hold 256, 32, 4 and 1 pixels, 293 in all, at 3 bytes each. A loader that did not
  // halve the depth would want more data than this.
  Vol.Payload.assign((8 * 8 * 4 + 4 * 4 * 2 + 2 * 2 + 1) * 3, '\x05');
  TCompositeImage V;
  LoadDDSString(V, BuildDDS(Vol));
  ASSERT_EQ(V.Images.size(), 4u);
  // Depth halves from level to level and stops at 1. A level is one image that holds all its
  // slices.
  const uint32_t Depths[] = {4, 2, 1, 1};
  for (int K = 0; K < 4; ++K) EXPECT_EQ(V.Images[K]->Depth(), Depths[K]);
  EXPECT_EQ(V.Images[3]->Width(), 1u);

  // A mipmapped 100 x 64 texture keeps one image.
  TDDSFields Np;
  Np.Width = 100;
  Np.Height = 64;
  Np.MipMaps = 3;
  Np.Flags |= 0x20000;
  Np.Caps = 0x400008;
  // Holds level 0 only, so a loader that tried to read levels 1 and 2 would run out of data.
  // MipmapsCount still reports the 3 from the header.
  Np.Payload.assign(100 * 64 * 3, '\0');
  TCompositeImage N;
  LoadDDSString(N, BuildDDS(Np));
  EXPECT_EQ(N.Images.size(), 1u);
  EXPECT_FALSE(N.Mipmaps);
  EXPECT_EQ(N.MipmapsCount, 3u);
}

TEST(DDS, ImageMagickDxt) {
  for (const char* Name : {"dxt1-mipmaps.dds", "dxt5-mipmaps.dds"}) {
    TCompositeImage C;
    C.LoadFromFile(DataDir + Name);
    ASSERT_EQ(C.Images.size(), 5u) << Name;
    EXPECT_TRUE(C.Mipmaps);
    EXPECT_EQ(C.MipmapsCount, 5u);
    // Each side halves on its own and stays at 1 once there, so the height reaches 1 a level
    // before the width.
    const uint32_t Widths[] = {16, 8, 4, 2, 1}, Heights[] = {8, 4, 2, 1, 1};
    for (int K = 0; K < 5; ++K) {
      auto* G = dynamic_cast<TGPUCompressedImage*>(C.Images[K]);
      ASSERT_NE(G, nullptr);
      // Character 3 of the file name is the digit after "dxt", which tells the two fixtures apart.
      EXPECT_EQ(G->Compression(), Name[3] == '1' ? tcDxt1_RGBA : tcDxt5);
      EXPECT_EQ(G->Width(), Widths[K]);
      EXPECT_EQ(G->Height(), Heights[K]);
    }
    // Written back, the same bytes.
    TMemoryStream Out;
    C.SaveToStream(Out, "image/x-dds");
    const std::string Original = ReadFile(DataDir + Name);
    std::string Written(size_t(Out.Size()), '\0');
    Out.SetPosition(0);
    Out.ReadBuffer(Written.data(), Out.Size());
    // ImageMagick fills the reserved words and also sets DDSCAPS_TEXTURE, which is not written;
    // the pixel format and the data must be the same.
    ASSERT_EQ(Written.size(), Original.size());
    // The pixel format starts at byte 76: 4 for the magic, 28 for seven header words, 44 for
    // eleven reserved words. It runs to 108, where the caps word that may differ sits, so the
    // second comparison resumes at 112.
    EXPECT_EQ(Written.substr(76, 32), Original.substr(76, 32)) << Name;
    EXPECT_EQ(Written.substr(112), Original.substr(112)) << Name;
  }
}

// Saves an image, loads it and saves it again, then compares the pixels and the two files. Every
// pixel differs from the others, so exchanged rows or columns would show.
TEST(DDS, WriteReadBackIdentical) {
  TRGBImage I(3, 2);
  for (uint32_t K = 0; K < 6; ++K) I.Pixels()[K] = TVector3Byte{uint8_t(K), uint8_t(K * 10), uint8_t(K * 20)};
  TMemoryStream M;
  SaveComposite(I, M, "image/x-dds");
  M.SetPosition(0);
  auto Back = LoadComposite(M, {}, "image/x-dds");
  ASSERT_TRUE(Back->ClassType() == TRGBImage::StaticClass());
  // The class was asserted first, so both buffers use the same pixel layout.
  EXPECT_EQ(std::memcmp(Back->RawPixels(), I.RawPixels(), I.Size()), 0);
  // Write again: byte for byte the same file.
  TMemoryStream M2;
  SaveComposite(*Back, M2, "image/x-dds");
  ASSERT_EQ(M.Size(), M2.Size());
  std::string A(size_t(M.Size()), '\0'), B(size_t(M2.Size()), '\0');
  // M was read to load Back, so its position has to be reset before its bytes are fetched again.
  M.SetPosition(0);
  M.ReadBuffer(A.data(), M.Size());
  M2.SetPosition(0);
  M2.ReadBuffer(B.data(), M2.Size());
  EXPECT_EQ(A, B);

  // Float pixels cannot be stored as DDS by this writer. M is reused merely as a target, since its
  // bytes have already been compared.
  TRGBFloatImage F(1, 1);
  try {
    SaveComposite(F, M, "image/x-dds");
    FAIL();
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "Unable to save image class TRGBFloatImage to DDS image");
  }
}

// Each case spoils one thing in a file that would otherwise load, and the full message is
// compared.
TEST(DDS, Errors) {
  struct TCase {
    const char* Name;
    std::string File;
    const char* Message;
  };
  TDDSFields Good;
  // 2 x 2 pixels of 3 bytes, exactly what the default header asks for.
  Good.Payload.assign(12, '\0');
  // Works on a copy, so changes do not pile up from case to case. The parameter is auto because
  // each lambda passed in has its own type.
  auto With = [&](auto Change) {
    TDDSFields S = Good;
    Change(S);
    return BuildDDS(S);
  };
  // BuildDDS writes the magic itself, so it can only be spoiled in the finished string.
  std::string BadMagic = BuildDDS(Good);
  BadMagic[0] = 'X';
  // Flags 0x1006 is the default 0x1007 without its lowest bit. In the FourCC message the
  // unprintable byte 1 appears as #1. The truncated file keeps the 128 bytes of magic and header
  // plus 5 of the 12 data bytes. The huge DXT5 texture would need 2^56 bytes, and the load must
  // end in a read error.
  const TCase Cases[] = {
      {"magic", BadMagic, "DDS file beginning (magic number) invalid, maybe this is not really a DDS file"},
      {"caps", With([](TDDSFields& S) { S.Flags = 0x1006; }), "Missing DDSD_CAPS"},
      {"mip count", With([](TDDSFields& S) { S.Caps = 0x400008; S.Flags |= 0x20000; }),
       "Specified mipmaps, but mipmap count is zero"},
      {"cube no sides", With([](TDDSFields& S) { S.Caps2 = 0x200; }),
       "DDS file is a cube map, but all six sides of the cube are missing"},
      {"cube and volume", With([](TDDSFields& S) { S.Caps2 = 0x200200; }),
       "DDS capabilities indicate CUBEMAP and VOLUME texture at the same time"},
      {"bit count", With([](TDDSFields& S) { S.BitCount = 12; }),
       "Invalid DDS pixel format: only RGBBitCount being multiple of 8 is supported. Please report with sample image"},
      {"fourcc", With([](TDDSFields& S) { S.PFFlags = 4; S.FourCC = "AB\x01Z"; }),
       "Unsupported texture compression for DDS: FourCC is \"AB#1Z\""},
      {"dx10 zero", With([](TDDSFields& S) { S.PFFlags = 4; S.FourCC = "DX10"; S.Payload.assign(40, '\0'); }),
       "Unknown texture compression format in DDS: FourCC is DX10 and DxgiFormat is zero (unknown). You need to "
       "assign TCompositeImage.AutomaticCompression and TCompositeImage.AutomaticCompressionType in the engine to "
       "override this."},
      {"truncated", BuildDDS(Good).substr(0, 4 + 124 + 5), "Stream read error"},
      {"mip count", With([](TDDSFields& S) { S.Caps = 0x400008; S.Flags |= 0x20000; S.MipMaps = 0xFFFFFFFF; }),
       "Invalid DDS mipmap count 4294967295: a mipmap chain has at most 32 levels"},
      {"huge", With([](TDDSFields& S) { S.Width = S.Height = 0x10000000; S.PFFlags = 4; S.FourCC = "DXT5"; }),
       "Stream read error"},
  };
  for (const TCase& C : Cases) {
    TCompositeImage Composite;
    try {
      LoadDDSString(Composite, C.File);
      // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would leave the test.
      ADD_FAILURE() << C.Name;
    } catch (const Exception& E) {
      EXPECT_STREQ(E.what(), C.Message) << C.Name;
    }
  }
}

// Works on a composite put together by hand, with no file involved: 18 images are six sides of
// three levels.
TEST(DDS, CubeMapImageIndex) {
  TCompositeImage C;
  C.CompositeType = ctCubeMap;
  C.Mipmaps = true;
  C.MipmapsCount = 3;
  for (int K = 0; K < 18; ++K) C.AddImage(std::make_unique<TRGBImage>(1, 1));
  // With the levels of a side stored together, 10 is 3 * 3 + 1: level 1 of the fourth side.
  EXPECT_EQ(C.CubeMapImage(csPositiveY, 1), C.Images[10]);
  C.Mipmaps = false;
  // Without mipmaps there is one image per side, and the level argument, 7 here, has no effect on
  // the index.
  EXPECT_EQ(C.CubeMapImage(csNegativeZ, 7), C.Images[5]);
  C.CubeMapSides = 63;
  EXPECT_EQ(C.CubeMapSidesPresent(), 63);
  TMemoryStream M;
  EXPECT_THROW(C.SaveToStream(M, "image/png"), EInvalidCompositeImage);
}

TEST(DDS, HostileSizes) {
  // Sides whose block counts wrap around in 32 or 64 bits, and a volume of depth 0 whose blocks
  // the flip would walk: refused before any allocation or write.
  auto Dxt = [](uint32_t W, uint32_t H, uint32_t Depth, uint32_t Caps2) {
    TDDSFields S;
    S.Width = W, S.Height = H, S.Depth = Depth, S.Caps2 = Caps2, S.PFFlags = 4, S.FourCC = "DXT1";
    // A nonzero Caps2 also sets the flag and the caps bit that go with a volume, so that Depth
    // counts.
    if (Caps2) S.Flags |= 0x800000, S.Caps = 0x8;
    // 64 bytes are eight DXT1 blocks, more than the four of an 8 x 8 slice, so the volume of depth
    // 0 cannot be refused for lack of data.
    S.Payload.assign(64, 'x');
    return BuildDDS(S);
  };
  // Rounding 0xFFFFFFFD up to whole blocks adds 3, which gives 2^32, or 0 in 32 bits. The second
  // case has about 2^92 blocks, beyond 64 bits as well.
  const struct {
    const char* Name;
    std::string File;
  } Refused[] = {
      {"wrapping width", Dxt(0xFFFFFFFDu, 8, 0, 0)},
      {"wrapping volume", Dxt(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0x200000)},
      {"volume of depth 0", Dxt(8, 8, 0, 0x200000)},
  };
  for (const auto& C : Refused) {
    TCompositeImage Composite;
    EXPECT_THROW(LoadDDSString(Composite, C.File), Exception) << C.Name;
  }
  // A zero-height image with a pitch of 4 GB: nothing to read, nothing allocated for the padding.
  TDDSFields Flat;
  // With no rows the pitch applies to nothing, so the load has to succeed.
  Flat.Height = 0, Flat.Width = 3, Flat.Flags |= 0x8, Flat.Pitch = 0xFFFFFFFFu;
  TCompositeImage Composite;
  LoadDDSString(Composite, BuildDDS(Flat));
  ASSERT_EQ(Composite.Images.size(), 1u);
  EXPECT_EQ(Composite.Images[0]->Height(), 0u);
  EXPECT_EQ(static_cast<TTavrelImage*>(Composite.Images[0])->AlphaChannel(0), acNone);
  // The same through the mask reader (16 bits), with a pitch past the data.
  Flat.BitCount = 16, Flat.R = 0xF800, Flat.G = 0x7E0, Flat.B = 0x1F, Flat.Height = 1, Flat.Width = 1;
  // Two bytes complete the only pixel. The read error therefore comes from the padding that the
  // pitch demands after it.
  Flat.Payload = std::string("\xFF\xFF", 2);
  TCompositeImage Short;
  EXPECT_THROW(LoadDDSString(Short, BuildDDS(Flat)), EReadError);
}

// The mask has the right number of bits but lies outside an 8-bit pixel. Applying it to the pixel
// value would give 0 everywhere, so the expected values are the file's bytes unchanged.
TEST(DDS, LuminanceMaskInTopByte) {
  // 8-bit luminance whose writer put the mask in the top byte of a 32-bit word.
  TDDSFields S;
  S.PFFlags = 0x20000, S.BitCount = 8, S.R = 0xFF000000u, S.G = S.B = 0;
  S.Payload = std::string("\x10\x20\x30\x40", 4);
  TCompositeImage C;
  LoadDDSString(C, BuildDDS(S));
  // Asserted before the unchecked cast below, which relies on this class.
  ASSERT_TRUE(C.Images[0]->ClassType() == TGrayscaleImage::StaticClass());
  const auto* G = static_cast<const TGrayscaleImage*>(C.Images[0]);
  EXPECT_EQ(*G->PixelPtr(0, 1), 0x10);  // the file's first row is the top
  EXPECT_EQ(*G->PixelPtr(1, 1), 0x20);
  EXPECT_EQ(*G->PixelPtr(0, 0), 0x30);
  EXPECT_EQ(*G->PixelPtr(1, 0), 0x40);
}
