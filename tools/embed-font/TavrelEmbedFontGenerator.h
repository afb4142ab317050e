// The generator of the fonts compiled into the program: a face rasterised through the font data
// (FreeType) at one size, anti-aliased, for a fixed list of code points; the glyph records and
// the atlas pixels, run-length coded as DecompressRunLength reads them, written as C++ constants.
// tools/embed-font/TavrelEmbedFont.cpp runs it at build time; the tests call it directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/TavrelExceptions.h"

namespace tavrel::embed_font {

// A check of the generator failed: the message names the cause, and nothing is written.
TAVREL_EXCEPTION(EEmbedFont, Exception);

// First and last code point of a range, inclusive.
using TCodePointRange = uint32_t[2];

struct TEmbeddedFontSpec {
  // The face that the file must hold.
  std::string FamilyName = "DejaVu Sans";
  std::string StyleName = "Book";
  int32_t Size = 0;
  std::span<const TCodePointRange> Ranges;
  uint32_t ExpectedGlyphs = 0;
  uint32_t ExpectedRanges = 0;
  // The atlas grid: every glyph in a cell of its own, CellWidth x CellHeight pixels, in the
  // order of the code points, a row of cells from column 0, rows from row 0 up; a glyph may be
  // at most 2 pixels smaller than a cell in each direction. 0 x 0: the glyphs keep the places
  // that the font data gave them, in an atlas of AtlasSide pixels a side.
  uint32_t CellWidth = 0;
  uint32_t CellHeight = 0;
  uint32_t AtlasSide = 2048;
  // Where the generated source finds its declarations, and their namespace.
  std::string Header;
  std::string Namespace;
};

// The default UI font: 20 pixels, the font data's own places.
const TEmbeddedFontSpec& UIFontSpec();
// The default X3D text font: 25 pixels, cells of 44 x 35.
const TEmbeddedFontSpec& TextFontSpec();

// The C++ source of the font of FontFile as Spec asks. Raises EEmbedFont when the list is not
// ExpectedGlyphs code points in ExpectedRanges ranges, when the face is another one, when a code
// point gets no glyph or renders nothing (the blank ones, space and the zero-width characters,
// excepted), or when a glyph does not fit into its cell or the atlas; the errors of the font data
// (FreeType missing, an unreadable file) pass through. The same input gives the same bytes.
std::string EmbeddedFontSource(const std::string& FontFile, const TEmbeddedFontSpec& Spec);

// Packets that DecompressRunLength restores: a control byte 128 + N and N literal bytes, or a
// control byte N below 128 and one byte repeated N times (runs of 3 or more).
std::vector<uint8_t> RunLengthCode(const uint8_t* Data, size_t Size);

}  // namespace tavrel::embed_font
