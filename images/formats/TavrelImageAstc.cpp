// ASTC files: a 16-byte header and the compressed blocks, kept as they are.
#include <cstring>

#include "base/TavrelFormat.h"
#include "images/formats/TavrelImageCodecs.h"

namespace tavrel::imagecodecs {

TTextureCompression AstcBlockSizeCompression(uint32_t BlockWidth, uint32_t BlockHeight, uint32_t BlockDepth) {
  // The order must follow the enum values from tcASTC_4x4_RGBA on, because the position found is
  // added to that value: 6x6x1 is at position 4. A block depth other than 1 matches nothing and
  // raises EInvalidASTC.
  static const char* const Footprints[14] = {"4x4x1",  "5x4x1",  "5x5x1",   "6x5x1",   "6x6x1",
                                             "8x5x1",  "8x6x1",  "8x8x1",   "10x5x1",  "10x6x1",
                                             "10x8x1", "10x10x1", "12x10x1", "12x12x1"};
  const std::string Text = Format("%dx%dx%d", BlockWidth, BlockHeight, BlockDepth);
  for (int K = 0; K < 14; ++K)
    if (Text == Footprints[K]) return static_cast<TTextureCompression>(tcASTC_4x4_RGBA + K);
  throw EInvalidASTC("Unexpected block size in ASTC: " + Text);
}

std::unique_ptr<TEncodedImage> LoadAstc(TStream& Stream, const TImageClasses&) {
  uint8_t H[16];
  // Only the magic number is read at first, so a short file of another format is reported as a
  // wrong header and not as a read error.
  Stream.ReadBuffer(H, 4);
  const uint32_t Magic = uint32_t(H[0]) | uint32_t(H[1]) << 8 | uint32_t(H[2]) << 16 | uint32_t(H[3]) << 24;
  if (Magic != 0x5CA1AB13u)
    throw Exception("Invalid ASTC header: $" + IntToHex(Magic, 8) + " expected: $" + IntToHex(0x5CA1AB13u, 8));
  Stream.ReadBuffer(H + 4, 12);
  // Sizes are 24-bit little-endian numbers: bytes 0, 1, 0 give 256.
  auto U24 = [&](int O) { return uint32_t(H[O]) | uint32_t(H[O + 1]) << 8 | uint32_t(H[O + 2]) << 16; };
  const TTextureCompression C = AstcBlockSizeCompression(H[4], H[5], H[6]);
  const uint32_t W = U24(7), Ht = U24(10), D = U24(13);
  // The blocks must be in the file before they are allocated.
  const uint64_t Size = TextureCompressionDataSize(W, Ht, D, C);
  // A negative remainder skips this check, and a short stream is then left to ReadBuffer. As an
  // example of the size, 256 x 256 pixels in 6x6 blocks need 43 x 43 blocks of 16 bytes, 29584
  // bytes.
  const int64_t Left = Stream.Size() - Stream.Position();
  if (Left >= 0 && uint64_t(Left) < Size) throw EReadError("Stream read error");
  auto Result = std::make_unique<TGPUCompressedImage>(W, Ht, D, C);
  Stream.ReadBuffer(Result->RawPixels(), Result->DataSize());
  return Result;
}

}  // namespace tavrel::imagecodecs
