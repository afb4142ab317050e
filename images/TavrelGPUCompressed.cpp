/*
 * Describes the GPU texture compressions in one table and implements the image class that holds
 * their data without decoding it. The table, indexed by the compression's enum value, supplies the
 * block geometry, alpha kind, name and OpenGL constant that the size calculation, the constructor
 * and the conversion functions look up. Flipping is done on the compressed blocks themselves, and
 * only for the DXT formats: FlipVertical exchanges whole block rows while the helpers reverse the
 * texel rows inside each block. Decompression is delegated to a function that must be installed in
 * DecompressTexture beforehand.
 */
#include "images/TavrelGPUCompressed.h"

#include <array>
#include <cstring>
#include <vector>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "images/TavrelImagesInternal.h"

namespace tavrel {

TDecompressTextureFunction DecompressTexture = nullptr;

namespace {

std::array<TTextureCompressionInfo, TextureCompressionCount> BuildTable() {
  std::array<TTextureCompressionInfo, TextureCompressionCount> T;
  auto Block = [](const char* Name, bool Pow2, TAutoAlphaChannel Alpha, const char* Ext, uint32_t W, uint32_t H,
                  uint32_t Bytes, uint32_t GL) {
    return TTextureCompressionInfo{Name, Pow2, Alpha, Ext, W, H, Bytes, 0, GL};
  };
  // Leaves the block fields at 0 and gives bits per pixel instead. TextureCompressionDataSize must
  // therefore treat these formats before it divides by the block size.
  auto Pvrtc1 = [](const char* Name, TAutoAlphaChannel Alpha, uint32_t Bpp, uint32_t GL) {
    return TTextureCompressionInfo{Name, true, Alpha, ".dds", 0, 0, 0, Bpp, GL};
  };
  T[tcDxt1_RGB] = Block("DXT1_RGB", false, acNone, ".dds", 4, 4, 8, 0x83F0);
  T[tcDxt1_RGBA] = Block("DXT1_RGBA", false, acTest, ".dds", 4, 4, 8, 0x83F1);
  T[tcDxt3] = Block("DXT3", false, acBlending, ".dds", 4, 4, 16, 0x83F2);
  T[tcDxt5] = Block("DXT5", false, acBlending, ".dds", 4, 4, 16, 0x83F3);
  T[tcPvrtc1_4bpp_RGB] = Pvrtc1("PVRTC1_4bpp_RGB", acNone, 4, 0x8C00);
  T[tcPvrtc1_2bpp_RGB] = Pvrtc1("PVRTC1_2bpp_RGB", acNone, 2, 0x8C01);
  T[tcPvrtc1_4bpp_RGBA] = Pvrtc1("PVRTC1_4bpp_RGBA", acBlending, 4, 0x8C02);
  T[tcPvrtc1_2bpp_RGBA] = Pvrtc1("PVRTC1_2bpp_RGBA", acBlending, 2, 0x8C03);
  T[tcPvrtc2_4bpp] = Block("PVRTC2_4bpp", false, acBlending, ".dds", 4, 4, 8, 0x9138);
  T[tcPvrtc2_2bpp] = Block("PVRTC2_2bpp", false, acBlending, ".dds", 8, 4, 8, 0x9137);
  T[tcATITC_RGB] = Block("ATITC_RGB", false, acNone, ".dds", 4, 4, 8, 0x8C92);
  T[tcATITC_RGBA_ExplicitAlpha] = Block("ATITC_RGBA_ExplicitAlpha", false, acBlending, ".dds", 4, 4, 16, 0x8C93);
  T[tcATITC_RGBA_InterpolatedAlpha] =
      Block("ATITC_RGBA_InterpolatedAlpha", false, acBlending, ".dds", 4, 4, 16, 0x87EE);
  T[tcETC1] = Block("ETC1", true, acNone, ".ktx", 4, 4, 8, 0x8D64);
  static const uint32_t Footprints[14][2] = {{4, 4},  {5, 4},  {5, 5},  {6, 5},   {6, 6},   {8, 5},   {8, 6},
                                             {8, 8},  {10, 5}, {10, 6}, {10, 8},  {10, 10}, {12, 10}, {12, 12}};
  // Indexes and constants are computed, so the enum must keep the ASTC values at 14 to 27 and
  // their sRGB twins at 28 to 41, both in the order of Footprints. For K = 4, the 6 x 6 footprint,
  // these are entries 18 and 32 with constants 0x93B4 and 0x93D4. Each block takes 16 bytes
  // whatever its footprint.
  for (uint32_t K = 0; K < 14; ++K) {
    const uint32_t W = Footprints[K][0], H = Footprints[K][1];
    T[14 + K] = Block("", false, acBlending, ".ktx", W, H, 16, 0x93B0 + K);
    T[14 + K].Name = Format("ASTC_%dx%d_RGBA", W, H);
    T[28 + K] = Block("", false, acBlending, ".ktx", W, H, 16, 0x93D0 + K);
    T[28 + K].Name = Format("ASTC_%dx%d_SRGB8_ALPHA8", W, H);
  }
  return T;
}

const std::array<TTextureCompressionInfo, TextureCompressionCount>& Table() {
  // Built on first use, so static initializers in other places can look up compressions without
  // depending on initialization order.
  static const auto T = BuildTable();
  return T;
}

std::string LowerAscii(std::string S) {
  for (char& C : S)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  return S;
}

// Rows of a 4 x 4 block to exchange: full (0-3, 1-2), two-row (0-1) or three-row (0-2).
enum TBlockFlip { bfFull, bfTwo, bfThree };

void SwapBytes(uint8_t& A, uint8_t& B) {
  const uint8_t T = A;
  A = B;
  B = T;
}

// The first 4 bytes of a colour block are its two base colours, shared by all texels; the next 4
// hold one byte of indices per row. Exchanging those bytes flips the block. For heights 2 and 3
// the unused rows at the end stay where they are.
void FlipColorBlock(uint8_t* P, TBlockFlip Kind) {
  uint8_t* R = P + 4;
  switch (Kind) {
    case bfFull:
      SwapBytes(R[0], R[3]);
      SwapBytes(R[1], R[2]);
      break;
    case bfTwo: SwapBytes(R[0], R[1]); break;
    case bfThree: SwapBytes(R[0], R[2]); break;
  }
}

// DXT3 stores 4 bits of alpha per texel, so a row of four takes 2 bytes and moves as a pair.
void FlipDxt3Alpha(uint8_t* P, TBlockFlip Kind) {
  auto SwapRows = [P](int A, int B) {
    SwapBytes(P[2 * A], P[2 * B]);
    SwapBytes(P[2 * A + 1], P[2 * B + 1]);
  };
  switch (Kind) {
    case bfFull:
      SwapRows(0, 3);
      SwapRows(1, 2);
      break;
    case bfTwo: SwapRows(0, 1); break;
    case bfThree: SwapRows(0, 2); break;
  }
}

// Bytes 0 and 1 are the alpha end points and stay. The 6 bytes after them hold sixteen 3-bit
// indices, 12 bits per row, so rows do not start on byte boundaries; they are gathered in one
// integer and put back in the new order.
void FlipDxt5Alpha(uint8_t* P, TBlockFlip Kind) {
  uint64_t V = 0;
  for (int I = 0; I < 6; ++I) V |= uint64_t(P[2 + I]) << (8 * I);
  const uint64_t R0 = V & 0xFFF, R1 = (V >> 12) & 0xFFF, R2 = (V >> 24) & 0xFFF, R3 = (V >> 36) & 0xFFF;
  switch (Kind) {
    case bfFull: V = R3 | R2 << 12 | R1 << 24 | R0 << 36; break;
    case bfTwo: V = R1 | R0 << 12 | R2 << 24 | R3 << 36; break;
    case bfThree: V = R2 | R1 << 12 | R0 << 24 | R3 << 36; break;
  }
  for (int I = 0; I < 6; ++I) P[2 + I] = static_cast<uint8_t>(V >> (8 * I));
}

// The full flip of every block of a row, on whole words (the common case of large images).
void FlipBlocksFull(uint8_t* P, uint32_t Count, TTextureCompression C) {
  const bool Dxt1 = C == tcDxt1_RGB || C == tcDxt1_RGBA;
  const uint32_t B = Dxt1 ? 8 : 16;
  for (uint32_t I = 0; I < Count; ++I, P += B) {
    uint8_t* Color = Dxt1 ? P : P + 8;
    uint32_t Rows;
    std::memcpy(&Rows, Color + 4, 4);
    // Reversing the bytes of the word reverses the four index rows: 0, 1, 2, 3 becomes 3, 2, 1, 0.
    Rows = __builtin_bswap32(Rows);
    std::memcpy(Color + 4, &Rows, 4);
    if (Dxt1) continue;
    if (C == tcDxt3) {
      uint64_t A;
      std::memcpy(&A, P, 8);
      // Reverses the order of the four 16-bit alpha rows, keeping the bytes within each row in
      // order.
      A = (A >> 48) | ((A >> 16) & 0xFFFF0000ull) | ((A << 16) & 0xFFFF00000000ull) | (A << 48);
      std::memcpy(P, &A, 8);
    } else {
      uint64_t A;
      std::memcpy(&A, P, 8);
      // Shifting by 16 drops the two end point bytes, which relies on a little-endian host having
      // loaded them as the lowest bits. They are put back below.
      const uint64_t V = A >> 16;
      const uint64_t F = ((V >> 36) & 0xFFF) | (((V >> 24) & 0xFFF) << 12) | (((V >> 12) & 0xFFF) << 24) |
                         ((V & 0xFFF) << 36);
      A = (A & 0xFFFF) | (F << 16);
      std::memcpy(P, &A, 8);
    }
  }
}

// The default case handles DXT5, so callers may pass only the four DXT compressions; FlipVertical
// tests this first.
void FlipBlocks(uint8_t* P, uint32_t Count, TTextureCompression C, TBlockFlip Kind) {
  if (Kind == bfFull) {
    FlipBlocksFull(P, Count, C);
    return;
  }
  for (uint32_t I = 0; I < Count; ++I) {
    switch (C) {
      case tcDxt1_RGB:
      case tcDxt1_RGBA:
        FlipColorBlock(P, Kind);
        P += 8;
        break;
      case tcDxt3:
        FlipDxt3Alpha(P, Kind);
        FlipColorBlock(P + 8, Kind);
        P += 16;
        break;
      default:
        FlipDxt5Alpha(P, Kind);
        FlipColorBlock(P + 8, Kind);
        P += 16;
        break;
    }
  }
}

}  // namespace

const TTextureCompressionInfo& TextureCompressionInfo(TTextureCompression Compression) {
  return Table().at(Compression);
}

uint64_t TextureCompressionDataSize(uint32_t Width, uint32_t Height, uint32_t Depth,
                                    TTextureCompression Compression) {
  using imagesinternal::MulSat;
  // Saturating: a size that does not fit in 64 bits stays above every limit instead of wrapping.
  const TTextureCompressionInfo& I = TextureCompressionInfo(Compression);
  // PVRTC1 has minimum dimensions, 8 x 8 at 4 bits and 16 x 8 at 2 bits. A 4 x 4 image at 4 bits
  // counts as 8 * 8 * 4 = 256 bits, thus 32 bytes. Adding 7 rounds up to whole bytes.
  if (I.BitsPerPixel == 4)
    return std::max<uint64_t>(
        imagesinternal::AddSat(MulSat(MulSat(MulSat(std::max(Width, 8u), Depth), std::max(Height, 8u)), 4), 7) / 8, 32);
  if (I.BitsPerPixel == 2)
    return std::max<uint64_t>(
        imagesinternal::AddSat(MulSat(MulSat(MulSat(std::max(Width, 16u), Depth), std::max(Height, 8u)), 2), 7) / 8, 32);
  // Partly covered blocks count in full: a 5 x 5 DXT1 image needs 2 x 2 blocks of 8 bytes, 32 in
  // all. Depth multiplies the result, as every slice has its own blocks.
  const uint64_t Across = (uint64_t(Width) + I.BlockWidth - 1) / I.BlockWidth;
  const uint64_t Down = (uint64_t(Height) + I.BlockHeight - 1) / I.BlockHeight;
  return MulSat(MulSat(MulSat(Across, Depth), Down), I.BlockBytes);
}

const TImageClass& TGPUCompressedImage::StaticClass() {
  static const TImageClass C{"TGPUCompressedImage", &TEncodedImage::StaticClass(), 0, 0, nullptr, nullptr};
  return C;
}

TGPUCompressedImage::TGPUCompressedImage(uint32_t Width, uint32_t Height, uint32_t Depth,
                                         TTextureCompression Compression)
    : TEncodedImage(StaticClass()), FCompression(Compression), FDataSize(0) {
  // The limit is checked on the 64-bit size, before it is narrowed and before anything is
  // allocated. The pixel memory is left uninitialized, so whoever creates the image has to fill
  // it.
  const uint64_t Size = TextureCompressionDataSize(Width, Height, Depth, Compression);
  if (Size > MaxImageBytes)
    throw EImageTooLarge(Format("GPU-compressed image size %d x %d x %d (%s) needs %d bytes, more than the allowed %d",
                                Width, Height, Depth, TextureCompressionToString(Compression), Size,
                                MaxImageBytes));
  FWidth = Width;
  FHeight = Height;
  FDepth = Depth;
  FDataSize = static_cast<uint32_t>(Size);
  FRawPixels.reset(new uint8_t[FDataSize]);
}

bool TGPUCompressedImage::HasAlpha() const { return TextureCompressionInfo(FCompression).AlphaChannel != acNone; }

TAutoAlphaChannel TGPUCompressedImage::AlphaChannel(uint8_t) const {
  return TextureCompressionInfo(FCompression).AlphaChannel;
}

std::unique_ptr<TEncodedImage> TGPUCompressedImage::CreateCopy() const { return MakeCopy(); }

std::unique_ptr<TGPUCompressedImage> TGPUCompressedImage::MakeCopy() const {
  auto Result = std::make_unique<TGPUCompressedImage>(FWidth, FHeight, FDepth, FCompression);
  std::memcpy(Result->RawPixels(), RawPixels(), FDataSize);
  Result->SetURL(URL());
  return Result;
}

// Works when the height is a multiple of 4, or at most 3 so that a single block row holds the
// image. For 5, 6 or 7 rows, texels would have to move between blocks, so the image is left
// unchanged with a warning.
void TGPUCompressedImage::FlipVertical() {
  if (FCompression != tcDxt1_RGB && FCompression != tcDxt1_RGBA && FCompression != tcDxt3 && FCompression != tcDxt5)
    return;
  const uint32_t B = (FCompression == tcDxt1_RGB || FCompression == tcDxt1_RGBA) ? 8 : 16;
  const uint64_t N64 = (uint64_t(FWidth) + 3) / 4;
  // Only whole block rows inside the data are touched (an image of depth 0 has none).
  const uint64_t BlockRows = FHeight % 4 == 0 ? FHeight / 4 : 1;
  if (N64 == 0 || N64 * B * BlockRows > FDataSize) return;
  const uint32_t N = uint32_t(N64);
  const size_t RowBytes = size_t(N) * B;
  uint8_t* Data = FRawPixels.get();
  if (FHeight % 4 == 0) {
    // With height 0 the index of the last block row below would wrap.
    if (FHeight == 0) return;
    std::vector<uint8_t> Buffer(RowBytes);
    uint8_t* P = Data;
    uint8_t* Q = Data + (FHeight / 4 - 1) * RowBytes;
    while (P < Q) {
      // P is flipped before it is copied to Q's place, and the former Q is flipped once it has
      // arrived at P, so both rows end up flipped with one spare buffer.
      FlipBlocks(P, N, FCompression, bfFull);
      std::memcpy(Buffer.data(), P, RowBytes);
      std::memcpy(P, Q, RowBytes);
      std::memcpy(Q, Buffer.data(), RowBytes);
      FlipBlocks(P, N, FCompression, bfFull);
      P += RowBytes;
      Q -= RowBytes;
    }
    // An odd number of block rows leaves a middle one that only needs flipping inside. At height
    // 12, rows 0 and 2 are exchanged and both pointers then meet at row 1.
    if (P == Q) FlipBlocks(P, N, FCompression, bfFull);
  } else if (FHeight == 3) {
    FlipBlocks(Data, N, FCompression, bfThree);
  } else if (FHeight == 2) {
    FlipBlocks(Data, N, FCompression, bfTwo);
  } else if (FHeight != 1) {
    LogWarningFormat("S3TC",
                     "Cannot flip image compressed with S3TC when image height is not a multiple of 4 (or 1, 2, 3). "
                     "Image height is %d",
                     FHeight);
  }
}

std::unique_ptr<TTavrelImage> TGPUCompressedImage::Decompress() const {
  LogWriteFormatNoCategory(
      "Decompressing GPU-compressed \"%s\", this is usually a waste of time for normal games that should load "
      "textures in format (compressed or not) suitable for current GPU",
      URL());
  if (DecompressTexture) return DecompressTexture(*this);
  throw ECannotDecompressTexture("Cannot decompress GPU-compressed texture: no decompressor initialized");
}

std::string TextureCompressionToString(TTextureCompression Compression) {
  return TextureCompressionInfo(Compression).Name;
}

// Inverse of TextureCompressionToString, ignoring ASCII case; a name not in the table raises an
// exception.
TTextureCompression StringToTextureCompression(const std::string& Name) {
  const std::string L = LowerAscii(Name);
  for (int I = 0; I < TextureCompressionCount; ++I)
    if (LowerAscii(Table()[I].Name) == L) return static_cast<TTextureCompression>(I);
  throw Exception(Format("Invalid texture compression name \"%s\"", Name));
}

uint32_t TextureCompressionToGL(TTextureCompression Compression) {
  return TextureCompressionInfo(Compression).GLConstant;
}

// Inverse of TextureCompressionToGL, as no two entries share a constant. Compression is left
// untouched when nothing matches, so the result must be tested before it is used.
bool GLToTextureCompression(uint32_t GLFormat, TTextureCompression& Compression) {
  for (int I = 0; I < TextureCompressionCount; ++I)
    if (Table()[I].GLConstant == GLFormat) {
      Compression = static_cast<TTextureCompression>(I);
      return true;
    }
  return false;
}

}  // namespace tavrel
