// Sets of images read from and written to texture container files: mipmap chains, cube maps
// and volumes, in DDS (and KTX) files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelStreams.h"
#include "images/TavrelImageFormats.h"

namespace tavrel {

TAVREL_EXCEPTION(EInvalidCompositeImage, EInvalidImageFormat);
TAVREL_EXCEPTION(EInvalidDDS, EInvalidCompositeImage);
TAVREL_EXCEPTION(EInvalidKTX, EInvalidCompositeImage);

enum TCompositeType : uint8_t { ctTexture, ctCubeMap, ctVolume };
enum TCubeMapSide : uint8_t { csPositiveX, csNegativeX, csPositiveY, csNegativeY, csPositiveZ, csNegativeZ };
// Bit i is side i in the file order of DDS side flags (+X, -X, +Y, -Y, +Z, -Z).
using TCubeMapSides = uint8_t;

class TCompositeImage {
 public:
  TCompositeImage() = default;
  TCompositeImage(const TCompositeImage&) = delete;
  TCompositeImage& operator=(const TCompositeImage&) = delete;
  ~TCompositeImage() { ClearImages(); }

  // Textures: levels from the largest; cube maps: each present side followed by its levels;
  // volumes: 3D levels from the largest. The composite owns them (see OwnsFirstImage).
  std::vector<TEncodedImage*> Images;
  uint32_t Width = 0, Height = 0;
  TCompositeType CompositeType = ctTexture;
  bool Mipmaps = false;
  uint32_t MipmapsCount = 0;
  TCubeMapSides CubeMapSides = 0;
  uint32_t Depth = 0;
  // When false, Images[0] is not freed by the composite.
  bool OwnsFirstImage = true;

  // A DDS file with a DX10 header and DxgiFormat 0 is read as AutomaticCompressionType.
  static bool AutomaticCompression;
  static TTextureCompression AutomaticCompressionType;

  // Frees the images (except Images[0] when OwnsFirstImage is false) and empties the list.
  void ClearImages();
  // Takes ownership of Image, appending it.
  void AddImage(std::unique_ptr<TEncodedImage> Image) { Images.push_back(Image.release()); }

  // MimeType empty: taken from Url. "image/x-dds" or "image/ktx", else EInvalidCompositeImage.
  void LoadFromStream(TStream& Stream, const std::string& Url, std::string MimeType, TLoadImageOptions Options = {});
  void LoadFromFile(std::string Url, TLoadImageOptions Options = {});
  void SaveToStream(TStream& Stream, const std::string& MimeType);

  // The image of a side (engine order: +Y is the file's -Y) and level; assumes all six sides.
  TEncodedImage* CubeMapImage(TCubeMapSide Side, uint32_t Level) const;
  // The present sides as bits in TCubeMapSide order; 63 when all six are there.
  TCubeMapSides CubeMapSidesPresent() const;
  static bool MatchesMimeType(const std::string& Url);
};

class TCompositeFormatHandler {
 public:
  explicit TCompositeFormatHandler(TCompositeImage& Composite) : Composite(Composite) {}
  virtual ~TCompositeFormatHandler() = default;
  virtual void LoadFromStream(TStream& Stream, const std::string& Url) {}
  virtual void SaveToStream(TStream& Stream) {}

  TCompositeImage& Composite;
};

class TDDSHandler : public TCompositeFormatHandler {
 public:
  using TCompositeFormatHandler::TCompositeFormatHandler;
  void LoadFromStream(TStream& Stream, const std::string& Url) override;
  void SaveToStream(TStream& Stream) override;
};

// KTX 1.1. Cube maps (six faces) are read whole, as ctCubeMap composites.
class TKTXHandler : public TCompositeFormatHandler {
 public:
  using TCompositeFormatHandler::TCompositeFormatHandler;
  void LoadFromStream(TStream& Stream, const std::string& Url) override;
  void SaveToStream(TStream& Stream) override;
};

// Diagnostic lines of the KTX reader and writer.
extern bool KtxDebugLog;

// The load and save routines of the DDS and KTX format rows: the first image only.
std::unique_ptr<TEncodedImage> LoadComposite(TStream& Stream, const TImageClasses& AllowedImageClasses,
                                             const std::string& MimeType);
void SaveComposite(const TEncodedImage& Image, TStream& Stream, const std::string& MimeType);

// One uncompressed DDS channel of Span bits whose value C sits in the low bits: the byte of its
// top 8 bits; a narrower channel fills its missing low bits with its own lowest bit.
inline uint8_t DDSChannelToByte(uint32_t C, uint32_t Span) {
  if (Span == 0) return 0;
  if (Span >= 8) return static_cast<uint8_t>(C >> (Span - 8));
  uint32_t V = C << (8 - Span);
  if (C & 1) V |= (1u << (8 - Span)) - 1;
  return static_cast<uint8_t>(V);
}

}  // namespace tavrel
