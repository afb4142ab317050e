// Images whose data is in a GPU compression format (S3TC, PVRTC, ATC, ETC1, ASTC): kept as read,
// uploaded without decoding. Only the vertical flip of S3TC data touches the compressed bits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "images/TavrelImages.h"

namespace tavrel {

enum TTextureCompression : uint8_t {
  tcDxt1_RGB,
  tcDxt1_RGBA,
  tcDxt3,
  tcDxt5,
  tcPvrtc1_4bpp_RGB,
  tcPvrtc1_2bpp_RGB,
  tcPvrtc1_4bpp_RGBA,
  tcPvrtc1_2bpp_RGBA,
  tcPvrtc2_4bpp,
  tcPvrtc2_2bpp,
  tcATITC_RGB,
  tcATITC_RGBA_ExplicitAlpha,
  tcATITC_RGBA_InterpolatedAlpha,
  tcETC1,
  tcASTC_4x4_RGBA,
  tcASTC_5x4_RGBA,
  tcASTC_5x5_RGBA,
  tcASTC_6x5_RGBA,
  tcASTC_6x6_RGBA,
  tcASTC_8x5_RGBA,
  tcASTC_8x6_RGBA,
  tcASTC_8x8_RGBA,
  tcASTC_10x5_RGBA,
  tcASTC_10x6_RGBA,
  tcASTC_10x8_RGBA,
  tcASTC_10x10_RGBA,
  tcASTC_12x10_RGBA,
  tcASTC_12x12_RGBA,
  tcASTC_4x4_SRGB8_ALPHA8,
  tcASTC_5x4_SRGB8_ALPHA8,
  tcASTC_5x5_SRGB8_ALPHA8,
  tcASTC_6x5_SRGB8_ALPHA8,
  tcASTC_6x6_SRGB8_ALPHA8,
  tcASTC_8x5_SRGB8_ALPHA8,
  tcASTC_8x6_SRGB8_ALPHA8,
  tcASTC_8x8_SRGB8_ALPHA8,
  tcASTC_10x5_SRGB8_ALPHA8,
  tcASTC_10x6_SRGB8_ALPHA8,
  tcASTC_10x8_SRGB8_ALPHA8,
  tcASTC_10x10_SRGB8_ALPHA8,
  tcASTC_12x10_SRGB8_ALPHA8,
  tcASTC_12x12_SRGB8_ALPHA8
};
inline constexpr int TextureCompressionCount = 42;

struct TTextureCompressionInfo {
  std::string Name;
  bool RequiresPowerOf2;
  TAutoAlphaChannel AlphaChannel;
  std::string FileExtension;
  // Block footprint in pixels and bytes per block; 0 x 0 for the PVRTC1 rule (BitsPerPixel).
  uint32_t BlockWidth, BlockHeight, BlockBytes, BitsPerPixel;
  uint32_t GLConstant;
};

const TTextureCompressionInfo& TextureCompressionInfo(TTextureCompression Compression);

// The data size of a Width x Height x Depth image in the compression, in 64 bits (the class
// keeps it in 32 bits and refuses larger blocks).
uint64_t TextureCompressionDataSize(uint32_t Width, uint32_t Height, uint32_t Depth, TTextureCompression Compression);

class TGPUCompressedImage : public TEncodedImage {
 public:
  // Allocates DataSize bytes, not initialised. EImageTooLarge for a block over MaxImageBytes
  // (the sides themselves may exceed MaxImageSide: file formats store them in 24 or 32 bits).
  TGPUCompressedImage(uint32_t Width, uint32_t Height, uint32_t Depth, TTextureCompression Compression);
  static const TImageClass& StaticClass();

  TTextureCompression Compression() const { return FCompression; }
  uint32_t DataSize() const { return FDataSize; }

  uint32_t Size() const override { return FDataSize; }
  bool HasAlpha() const override;
  TAutoAlphaChannel AlphaChannel(uint8_t AlphaTolerance) const override;
  std::unique_ptr<TEncodedImage> CreateCopy() const override;
  std::unique_ptr<TGPUCompressedImage> MakeCopy() const;
  // S3TC data is flipped block by block; other compressions stay as they are.
  void FlipVertical() override;
  // A new uncompressed image through DecompressTexture; ECannotDecompressTexture without one.
  std::unique_ptr<TTavrelImage> Decompress() const;

 private:
  TTextureCompression FCompression;
  uint32_t FDataSize;
};

using TDecompressTextureFunction = std::unique_ptr<TTavrelImage> (*)(const TGPUCompressedImage& Image);
// Installed by the texture upload while an OpenGL context is open; null otherwise.
extern TDecompressTextureFunction DecompressTexture;

std::string TextureCompressionToString(TTextureCompression Compression);
// Ignores ASCII case; Exception "Invalid texture compression name "%s"" for an unknown name.
TTextureCompression StringToTextureCompression(const std::string& Name);
uint32_t TextureCompressionToGL(TTextureCompression Compression);
bool GLToTextureCompression(uint32_t GLFormat, TTextureCompression& Compression);

}  // namespace tavrel
