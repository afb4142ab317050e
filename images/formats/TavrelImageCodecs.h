// The readers and writers of the image format table (internal to the image library).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "images/TavrelImageFormats.h"

namespace tavrel::imagecodecs {

// The errors of one of our own readers: EInvalidImageFormat "Invalid <Format> image: <What>",
// and "truncated data" for a file that ends early.
struct TFormatErrors {
  const char* Format;
  [[noreturn]] void Invalid(const std::string& What) const {
    throw EInvalidImageFormat(std::string("Invalid ") + Format + " image: " + What);
  }
  [[noreturn]] void Truncated() const { Invalid("truncated data"); }
};

// X * Y / 255 rounded, exact for bytes.
inline uint8_t MulDiv255(uint32_t X, uint32_t Y) {
  const uint32_t T = X * Y + 128;
  return uint8_t((T + (T >> 8)) >> 8);
}

// The image a writer saves: a non-empty TTavrelImage, else EImageSaveError
// "Saving image class %s not implemented".
const TTavrelImage& ImageToSave(const TEncodedImage& Encoded);
// A copy of Image in the class Target; EImageSaveError as above when the classes do not convert.
std::unique_ptr<TTavrelImage> ConvertForSaving(const TTavrelImage& Image, const TImageClass& Target);

// The rest of the stream from its position; EImageTooLarge over MaxImageBytes.
std::vector<uint8_t> ReadRest(TStream& Stream);

// PNG (8 and 16 bits) through stb_image, when libpng cannot be loaded; a file that ends early is
// refused (stb_image reads through callbacks that notice it).
std::unique_ptr<TEncodedImage> LoadPNGStb(const std::vector<uint8_t>& Data);
// Deflate packs at most 1032 bytes into one, so Available bytes of a PNG file after its header
// hold at most 1032 times as many bytes of filtered rows. Raises EInvalidPNG "PNG error Not
// enough image data for %d x %d pixels" when the header's picture needs more, so that such a
// file is refused before anything is allocated for it.
// PNG readers allocate a chunk's declared length before reading its data: every chunk header
// from the stream's position (at the signature) up to IEND must give a chunk that fits in the
// rest of the stream, else the stream's read error is raised before anything is allocated (and
// EInvalidPNG "PNG error PNG unsigned integer out of range" for a length over 31 bits). The
// position is left unchanged; a stream that cannot tell its size or seek is not checked.
void CheckPngChunksFit(TStream& Stream);
void CheckPngDataCanHoldRows(uint32_t Width, uint32_t Height, uint32_t BitDepth, uint32_t ColorType,
                             uint64_t Available);

// Our own readers: BMP (all header versions, palettes, bit fields, RLE4 and RLE8, top-down rows),
// TGA (all origins, RLE, colour-mapped, 15 to 32 bits, grayscale), Radiance RGBE (both
// run-length forms) and PSD (the merged picture). Our own BMP writer (24 bits, or 32 bits with
// alpha).
std::unique_ptr<TEncodedImage> LoadBMP(TStream& Stream, const TImageClasses& AllowedImageClasses);
std::unique_ptr<TEncodedImage> LoadTGA(TStream& Stream, const TImageClasses& AllowedImageClasses);
std::unique_ptr<TEncodedImage> LoadRGBE(TStream& Stream, const TImageClasses& AllowedImageClasses);
std::unique_ptr<TEncodedImage> LoadPSD(TStream& Stream, const TImageClasses& AllowedImageClasses);
void SaveBMP(const TEncodedImage& Image, TStream& Stream);

// Through stb_image_write.
void SavePNG(const TEncodedImage& Image, TStream& Stream);
void SaveJPEG(const TEncodedImage& Image, TStream& Stream);
void SaveTGA(const TEncodedImage& Image, TStream& Stream);
void SaveRGBE(const TEncodedImage& Image, TStream& Stream);

// Our own Netpbm reader (P1 to P6; samples above 8 bits give the float classes) and writer (P5 for luminance, P6 otherwise).
std::unique_ptr<TEncodedImage> LoadPNM(TStream& Stream, const TImageClasses& AllowedImageClasses);
void SavePNM(const TEncodedImage& Image, TStream& Stream);

// JPEG through libjpeg-turbo: gray, RGB, and CMYK or YCCK read as RGB; saving converts others
// to RGB.
std::unique_ptr<TEncodedImage> LoadJPEG(TStream& Stream, const TImageClasses& AllowedImageClasses);
void SaveJPEGWithLibJpeg(const TEncodedImage& Image, TStream& Stream);

// XPM (read and written, as RGBA) and PCX (read: 8-bit palette, RGB(A) planes, monochrome, 16
// colours in 4 planes of 1 bit or 1 plane of 4 bits).
std::unique_ptr<TEncodedImage> LoadXPM(TStream& Stream, const TImageClasses& AllowedImageClasses);
void SaveXPM(const TEncodedImage& Image, TStream& Stream);
std::unique_ptr<TEncodedImage> LoadPCX(TStream& Stream, const TImageClasses& AllowedImageClasses);

// GIF through giflib (reading: the first frame).
std::unique_ptr<TEncodedImage> LoadGIF(TStream& Stream, const TImageClasses& AllowedImageClasses);
void SaveGIF(const TEncodedImage& Image, TStream& Stream);

// ASTC: GPU-compressed blocks with a 16-byte header; read only.
TTextureCompression AstcBlockSizeCompression(uint32_t BlockWidth, uint32_t BlockHeight, uint32_t BlockDepth);
std::unique_ptr<TEncodedImage> LoadAstc(TStream& Stream, const TImageClasses& AllowedImageClasses);

}  // namespace tavrel::imagecodecs
