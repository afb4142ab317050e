// The default UI font compiled into the program: DejaVu Sans, style Book, 20 pixels,
// anti-aliased, as a 2048 x 2048 glyph atlas and 2047 glyph records. Text can be shown without
// any data file or FreeType.
#pragma once

#include "images/TavrelImages.h"
#include "ui/fontdata/TavrelTextureFontData.h"

namespace tavrel {

// One glyph of a generated font table: its code point and the fields of its TGlyph.
struct TEmbeddedGlyphRecord {
  uint32_t CodePoint;
  int32_t X, Y;
  uint32_t AdvanceX, AdvanceY, Width, Height, ImageX, ImageY;
};

// A font of generated data: the Count glyphs of Records in a dictionary of their own, and Atlas,
// which becomes alpha values named Url (the font's URL too), handed to CreateFromData.
std::unique_ptr<TTextureFontData> CreateEmbeddedFontData(const TEmbeddedGlyphRecord* Records, uint32_t Count,
                                                         std::unique_ptr<TGrayscaleImage> Atlas,
                                                         const TTextureFontDataInformation& Info,
                                                         const std::string& Url);

// The atlas, decoded at the first call and then returned again (owned by this module, later
// by EmbeddedUIFontData).
TGrayscaleImage* EmbeddedUIFontImage();
// The font data, built at the first call and then returned again. Callers never free it and
// load it into fonts as not owned. Url "embedded-font:/DejaVu%20Sans".
TTextureFontData* EmbeddedUIFontData();
// Frees the font data and its atlas; a later call builds them again.
void FinalizeEmbeddedUIFont();

// Fills the pixels of Image from one run-length coded stream per byte of a pixel (each
// unpacking to that byte of every pixel, interleaved as DataChannelsCombine does); a one-byte
// image is decoded straight into its pixels. The size errors of DecompressRunLength pass through.
void DecodeEmbeddedImagePixels(TTavrelImage& Image, const uint8_t* const Streams[], const uint32_t StreamSizes[]);

}  // namespace tavrel
