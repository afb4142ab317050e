// The readers and writers of the image format table (internal to the image library).
#pragma once

#include <memory>
#include <vector>

#include "images/TavrelImageFormats.h"

namespace tavrel::imagecodecs {

// The image a writer saves: a non-empty TTavrelImage, else EImageSaveError
// "Saving image class %s not implemented".
const TTavrelImage& ImageToSave(const TEncodedImage& Encoded);
// A copy of Image in the class Target; EImageSaveError as above when the classes do not convert.
std::unique_ptr<TTavrelImage> ConvertForSaving(const TTavrelImage& Image, const TImageClass& Target);

// The rest of the stream from its position; EImageTooLarge over MaxImageBytes.
std::vector<uint8_t> ReadRest(TStream& Stream);

// Through stb_image: PNG (8 and 16 bits), BMP, JPEG, GIF (first frame), TGA, PSD, Radiance HDR.
std::unique_ptr<TEncodedImage> LoadStb(TStream& Stream, const TImageClasses& AllowedImageClasses);
std::unique_ptr<TEncodedImage> LoadPNGStb(const std::vector<uint8_t>& Data);

// Through stb_image_write.
void SavePNG(const TEncodedImage& Image, TStream& Stream);
void SaveBMP(const TEncodedImage& Image, TStream& Stream);
void SaveJPEG(const TEncodedImage& Image, TStream& Stream);
void SaveTGA(const TEncodedImage& Image, TStream& Stream);
void SaveRGBE(const TEncodedImage& Image, TStream& Stream);

// Our own Netpbm reader (P1 to P6, 8 and 16 bits) and writer (P5 for luminance, P6 otherwise).
std::unique_ptr<TEncodedImage> LoadPNM(TStream& Stream, const TImageClasses& AllowedImageClasses);
void SavePNM(const TEncodedImage& Image, TStream& Stream);

// JPEG through libjpeg-turbo (gray or RGB; others convert to RGB when saving).
std::unique_ptr<TEncodedImage> LoadJPEG(TStream& Stream, const TImageClasses& AllowedImageClasses);
void SaveJPEGWithLibJpeg(const TEncodedImage& Image, TStream& Stream);

// XPM (read and written, as RGBA) and PCX (read: 8-bit palette, RGB(A) planes, monochrome).
std::unique_ptr<TEncodedImage> LoadXPM(TStream& Stream, const TImageClasses& AllowedImageClasses);
void SaveXPM(const TEncodedImage& Image, TStream& Stream);
std::unique_ptr<TEncodedImage> LoadPCX(TStream& Stream, const TImageClasses& AllowedImageClasses);

// GIF through giflib.
void SaveGIF(const TEncodedImage& Image, TStream& Stream);

// ASTC: GPU-compressed blocks with a 16-byte header; read only.
TTextureCompression AstcBlockSizeCompression(uint32_t BlockWidth, uint32_t BlockHeight, uint32_t BlockDepth);
std::unique_ptr<TEncodedImage> LoadAstc(TStream& Stream, const TImageClasses& AllowedImageClasses);

}  // namespace tavrel::imagecodecs
