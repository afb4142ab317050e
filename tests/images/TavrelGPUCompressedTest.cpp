/*
 * Checks block-compressed textures: how many bytes a size needs, how compressions map to names and
 * OpenGL constants, and how a vertical flip rearranges the bits inside blocks. The flip tests fill
 * an image with a known byte sequence, take a copy, flip, and compare single bytes or bit groups
 * at their offsets in a block. Decompression goes through the global DecompressTexture hook, which
 * is the only state shared here and has to be null again when its test ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "images/TavrelGPUCompressed.h"

using namespace tavrel;

TEST(GPUCompressed, DataSizes) {
  // Sides round up to whole blocks: 5 x 5 in DXT1 is 2 x 2 blocks of 8 bytes, 32 in all. PVRTC1
  // also has a minimum size, so a 1 x 1 image takes 32 bytes, as much as 8 x 8 at 4 bits per
  // pixel.
  struct TCase {
    uint32_t W, H;
    TTextureCompression C;
    uint32_t Size;
  } Cases[] = {
      {5, 5, tcDxt1_RGB, 32},         {1, 1, tcDxt5, 16},           {13, 12, tcASTC_12x12_RGBA, 32},
      {1, 1, tcPvrtc1_4bpp_RGB, 32},  {16, 16, tcPvrtc1_4bpp_RGB, 128}, {16, 8, tcPvrtc1_2bpp_RGBA, 32},
      {32, 32, tcPvrtc1_2bpp_RGBA, 256}, {9, 4, tcPvrtc2_2bpp, 16},
  };
  for (const TCase& C : Cases) {
    TGPUCompressedImage I(C.W, C.H, 1, C.C);
    EXPECT_EQ(I.DataSize(), C.Size) << TextureCompressionToString(C.C);
    EXPECT_EQ(I.Size(), C.Size);
  }
  // A side above 65535 must not be cut to 16 bits: 70000 / 4 is 17500 blocks in one row.
  EXPECT_EQ(TGPUCompressedImage(70000, 4, 1, tcDxt1_RGB).DataSize(), 17500u * 8);
  // Roughly 2^48 bytes, which the constructor refuses.
  EXPECT_THROW(TGPUCompressedImage(65535, 65535, 65535, tcDxt5), EImageTooLarge);
}

// Names are read in either case but written in one fixed form. Unknown names throw, while unknown
// OpenGL constants just return false.
TEST(GPUCompressed, NamesAndGLConstants) {
  EXPECT_EQ(StringToTextureCompression("dxt5"), tcDxt5);
  EXPECT_EQ(StringToTextureCompression("DXT5"), tcDxt5);
  EXPECT_EQ(TextureCompressionToString(tcASTC_12x12_SRGB8_ALPHA8), "ASTC_12x12_SRGB8_ALPHA8");
  EXPECT_EQ(TextureCompressionToString(tcASTC_4x4_RGBA), "ASTC_4x4_RGBA");
  try {
    StringToTextureCompression("DXT6");
    FAIL();
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "Invalid texture compression name \"DXT6\"");
  }
  TTextureCompression C;
  ASSERT_TRUE(GLToTextureCompression(0x93D0, C));
  EXPECT_EQ(C, tcASTC_4x4_SRGB8_ALPHA8);
  EXPECT_FALSE(GLToTextureCompression(0x1908, C));
  EXPECT_EQ(TextureCompressionToGL(tcATITC_RGBA_InterpolatedAlpha), 0x87EEu);
  EXPECT_EQ(TextureCompressionToGL(tcASTC_12x12_RGBA), 0x93BDu);
  // Goes through every enum value and back, by constant and by name, so two compressions sharing
  // either would fail. The cast needs the values to run from 0 without gaps.
  for (int I = 0; I < TextureCompressionCount; ++I) {
    const auto T = static_cast<TTextureCompression>(I);
    ASSERT_TRUE(GLToTextureCompression(TextureCompressionToGL(T), C));
    EXPECT_EQ(C, T);
    EXPECT_EQ(StringToTextureCompression(TextureCompressionToString(T)), T);
  }
}

TEST(GPUCompressed, Alpha) {
  EXPECT_FALSE(TGPUCompressedImage(4, 4, 1, tcDxt1_RGB).HasAlpha());
  EXPECT_FALSE(TGPUCompressedImage(4, 4, 1, tcETC1).HasAlpha());
  TGPUCompressedImage A(4, 4, 1, tcDxt1_RGBA);
  EXPECT_TRUE(A.HasAlpha());
  // DXT1 has a single bit of alpha, hence a test channel and not a blended one.
  EXPECT_EQ(A.AlphaChannel(0), acTest);
}

namespace {

// 7 is odd, so the values repeat only after 256 bytes. In the small images here every byte is
// unique, and a moved byte shows where it came from.
void FillSequence(TGPUCompressedImage& I) {
  auto* P = static_cast<uint8_t*>(I.RawPixels());
  for (uint32_t K = 0; K < I.DataSize(); ++K) P[K] = static_cast<uint8_t>(K * 7 + 3);
}

// Returns a copy, so a snapshot taken before a flip is not changed by it.
std::vector<uint8_t> Bytes(const TGPUCompressedImage& I) {
  const auto* P = static_cast<const uint8_t*>(I.RawPixels());
  return std::vector<uint8_t>(P, P + I.DataSize());
}

}  // namespace

// A DXT1 block is 4 bytes of colors, then one index byte per pixel row. Flipping therefore
// reorders the block rows, 16 bytes each at this width, and reverses bytes 4 to 7 in each block.
TEST(GPUCompressed, FlipDxt1) {
  TGPUCompressedImage I(8, 8, 1, tcDxt1_RGB);
  FillSequence(I);
  const auto Before = Bytes(I);
  I.FlipVertical();
  const auto Flipped = Bytes(I);
  EXPECT_NE(Flipped, Before);
  // Block row 1 moved to row 0, its row bytes reversed.
  EXPECT_EQ(Flipped[0], Before[16]);
  EXPECT_EQ(Flipped[4], Before[16 + 7]);
  EXPECT_EQ(Flipped[7], Before[16 + 4]);
  I.FlipVertical();
  EXPECT_EQ(Bytes(I), Before);

  // With a height of 2, only the first two index rows belong to the image. They trade places and
  // the unused rows stay.
  TGPUCompressedImage Two(4, 2, 1, tcDxt1_RGB);
  FillSequence(Two);
  const auto B2 = Bytes(Two);
  Two.FlipVertical();
  const auto A2 = Bytes(Two);
  EXPECT_EQ(A2[4], B2[5]);
  EXPECT_EQ(A2[5], B2[4]);
  EXPECT_EQ(A2[6], B2[6]);

  // Six rows fill one block and half of the next, so flipped rows would cross block borders. The
  // data is left as it was.
  TGPUCompressedImage Six(4, 6, 1, tcDxt1_RGB);
  FillSequence(Six);
  const auto B6 = Bytes(Six);
  Six.FlipVertical();
  EXPECT_EQ(Bytes(Six), B6);
}

TEST(GPUCompressed, FlipDxt5ThreeRows) {
  TGPUCompressedImage I(4, 3, 1, tcDxt5);
  FillSequence(I);
  const auto B = Bytes(I);
  I.FlipVertical();
  const auto A = Bytes(I);
  // DXT5 alpha indices are 48 bits from byte 2 on, 3 bits per pixel and so 12 per row. Row 1
  // starts in the middle of a byte, so the bytes are joined into one number before shifting.
  auto Rows = [](const std::vector<uint8_t>& D, int R) {
    uint64_t V = 0;
    for (int K = 0; K < 6; ++K) V |= uint64_t(D[2 + K]) << (8 * K);
    return (V >> (12 * R)) & 0xFFF;
  };
  EXPECT_EQ(Rows(A, 0), Rows(B, 2));
  EXPECT_EQ(Rows(A, 2), Rows(B, 0));
  EXPECT_EQ(Rows(A, 1), Rows(B, 1));
  // Row 3 lies below a three-row image and keeps its place, as the middle row does.
  EXPECT_EQ(Rows(A, 3), Rows(B, 3));
  EXPECT_EQ(A[12], B[14]);
  EXPECT_EQ(A[14], B[12]);
  EXPECT_EQ(A[13], B[13]);
  EXPECT_EQ(A[0], B[0]);
}

// ETC1 blocks are not rearranged, so the flip leaves the data alone. The copy carries the URL and
// the compression along with the bytes.
TEST(GPUCompressed, FlipOthersAndCopy) {
  TGPUCompressedImage I(8, 8, 1, tcETC1);
  FillSequence(I);
  I.SetURL("x.ktx");
  const auto B = Bytes(I);
  I.FlipVertical();
  EXPECT_EQ(Bytes(I), B);
  auto C = I.MakeCopy();
  EXPECT_EQ(Bytes(*C), B);
  EXPECT_EQ(C->URL(), "x.ktx");
  EXPECT_EQ(C->Compression(), tcETC1);
}

TEST(GPUCompressed, Decompress) {
  TGPUCompressedImage I(4, 4, 1, tcDxt1_RGB);
  ASSERT_EQ(DecompressTexture, nullptr);
  try {
    I.Decompress();
    FAIL();
  } catch (const ECannotDecompressTexture& E) {
    EXPECT_STREQ(E.what(), "Cannot decompress GPU-compressed texture: no decompressor initialized");
  }
  DecompressTexture = [](const TGPUCompressedImage& Image) -> std::unique_ptr<TTavrelImage> {
    return std::make_unique<TRGBImage>(Image.Width(), Image.Height());
  };
  auto D = I.Decompress();
  // Reset so that a repeated run again meets the null hook asserted above.
  DecompressTexture = nullptr;
  EXPECT_EQ(D->Width(), 4u);
  EXPECT_TRUE(D->ClassType() == TRGBImage::StaticClass());
}

TEST(GPUCompressed, FlipFullBlocksDxt3Dxt5) {
  auto Rows48 = [](const std::vector<uint8_t>& D, size_t O, int R) {
    uint64_t V = 0;
    for (int K = 0; K < 6; ++K) V |= uint64_t(D[O + 2 + K]) << (8 * K);
    return (V >> (12 * R)) & 0xFFF;
  };
  TGPUCompressedImage A(8, 4, 1, tcDxt5);
  FillSequence(A);
  const auto B5 = Bytes(A);
  A.FlipVertical();
  const auto A5 = Bytes(A);
  // Two blocks of 16 bytes lie side by side, and each must be flipped within itself without
  // trading places with the other.
  for (size_t O : {size_t(0), size_t(16)}) {
    EXPECT_EQ(A5[O], B5[O]);
    EXPECT_EQ(A5[O + 1], B5[O + 1]);
    for (int R = 0; R < 4; ++R) EXPECT_EQ(Rows48(A5, O, R), Rows48(B5, O, 3 - R));
    for (int R = 0; R < 4; ++R) EXPECT_EQ(A5[O + 12 + R], B5[O + 15 - R]);
  }
  // DXT3 stores alpha as 4 bits per pixel, so a row is two whole bytes. They move as a pair, with
  // their order kept.
  TGPUCompressedImage C(4, 4, 1, tcDxt3);
  FillSequence(C);
  const auto B3 = Bytes(C);
  C.FlipVertical();
  const auto A3 = Bytes(C);
  for (int R = 0; R < 4; ++R) {
    EXPECT_EQ(A3[2 * R], B3[2 * (3 - R)]);
    EXPECT_EQ(A3[2 * R + 1], B3[2 * (3 - R) + 1]);
    EXPECT_EQ(A3[12 + R], B3[15 - R]);
  }
}

TEST(GPUCompressed, HugeSidesDoNotWrap) {
  // Block counts of sides near 2^32 (and 24-bit ASTC sides) stay above every limit.
  EXPECT_GT(TextureCompressionDataSize(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, tcDxt5), MaxImageBytes);
  // 0xFFFFFFFD + 3 would wrap to 0 in 32 bits and give a size of 0. The true size is 2^30 blocks
  // of 8 bytes.
  EXPECT_GT(TextureCompressionDataSize(0xFFFFFFFDu, 4, 1, tcDxt1_RGB), MaxImageBytes);
  EXPECT_GT(TextureCompressionDataSize(0xFFFFFF, 0xFFFFFF, 0xFFFFFF, tcASTC_4x4_RGBA), MaxImageBytes);
  EXPECT_GT(TextureCompressionDataSize(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, tcPvrtc1_2bpp_RGB), MaxImageBytes);
  EXPECT_THROW(TGPUCompressedImage(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, tcDxt1_RGB), EImageTooLarge);
  // Depth 0: no data, and the flip touches none.
  TGPUCompressedImage Empty(8, 8, 0, tcDxt1_RGB);
  EXPECT_EQ(Empty.Size(), 0u);
  Empty.FlipVertical();
  TGPUCompressedImage Flat(0, 8, 1, tcDxt5);
  Flat.FlipVertical();
}
