// The generated tables of the compiled-in default text font (DejaVu Sans, Book, 25 pixels,
// anti-aliased): one record per glyph, each in a 44 x 35 cell of its own, and the atlas pixels as
// one run-length coded channel. tools/embed-font writes their definitions at build time.
#pragma once

#include <cstdint>

#include "ui/fontdata/TavrelEmbeddedUIFont.h"

namespace tavrel::embedded_text_font {

using TGlyphRecord = TEmbeddedGlyphRecord;

extern const TGlyphRecord Glyphs[];
extern const uint32_t GlyphsCount;
// The atlas: Width x Height bytes, row 0 first (the bottom row), coded as DecompressRunLength
// reads it.
extern const uint32_t AtlasWidth;
extern const uint32_t AtlasHeight;
extern const uint8_t AtlasRunLength[];
extern const uint32_t AtlasRunLengthSize;

}  // namespace tavrel::embedded_text_font
