// One font at one pixel size as something drawn with textured quads: a grayscale atlas holding
// the picture of every glyph, and each glyph's metrics and place in the atlas. Built from a font
// file through FreeType, or from ready data compiled into the program.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/TavrelSets.h"
#include "base/TavrelUnicode.h"
#include "images/TavrelImages.h"
#include "math/TavrelRectangles.h"
#include "math/TavrelVectors.h"

namespace tavrel {

// The face description given to TTextureFontData::CreateFromData.
struct TTextureFontDataInformation {
  int32_t Size = 0;
  bool AntiAliased = false;
  std::string FamilyName;
  std::string StyleName;
  bool Bold = false;
  bool Italic = false;
};

// The largest glyph atlas side when nothing else is known (without an OpenGL context).
inline constexpr uint32_t DefaultMaxFontAtlasSide = 8192;

// Code points 32 to 126: the characters a font gets when no others are asked for.
inline constexpr TSetOfChars PrintableAsciiCharacters = TSetOfChars::Range(32, 126);

class TTextureFontData {
 public:
  // One glyph, in atlas pixels. P below is the font's padding (6 for a distance-field font,
  // else 0).
  struct TGlyph {
    // The picture's left edge lies X pixels left of the pen (the negated left bearing).
    int32_t X = 0;
    // The picture's bottom edge lies Y pixels below the baseline (negative: above it).
    int32_t Y = 0;
    // Pen advance after the glyph, whole pixels.
    uint32_t AdvanceX = 0;
    uint32_t AdvanceY = 0;
    // Size of the picture in the atlas, padding included (bitmap size + 2P).
    uint32_t Width = 0;
    uint32_t Height = 0;
    // Atlas column of the left edge and row of the bottom edge (row 0 is the bottom row).
    uint32_t ImageX = 0;
    uint32_t ImageY = 0;
  };

  // Glyphs by code point, in the order they were added; an entry may hold no glyph. Owns its
  // glyphs.
  class TGlyphDictionary {
   public:
    // Stores Glyph (or none) under C, replacing an earlier entry.
    void AddOrSetValue(uint32_t C, std::unique_ptr<TGlyph> Glyph);
    // The glyph under C, or nullptr (also when C has an entry holding none).
    TGlyph* Find(uint32_t C) const {
      const auto It = FMap.find(C);
      return It == FMap.end() ? nullptr : It->second.get();
    }
    bool ContainsKey(uint32_t C) const { return FMap.count(C) != 0; }
    size_t Count() const { return FOrder.size(); }
    // The code points in the order they were first added.
    const std::vector<uint32_t>& Keys() const { return FOrder; }
    // Takes the glyph of C out of the dictionary (the entry stays, holding none).
    std::unique_ptr<TGlyph> Extract(uint32_t C);
    void Reserve(size_t N) {
      FMap.reserve(N);
      FOrder.reserve(N);
    }

   private:
    std::unordered_map<uint32_t, std::unique_ptr<TGlyph>> FMap;
    std::vector<uint32_t> FOrder;
  };

  // Renders the code points of Characters (nullptr: PrintableAsciiCharacters) of the font file
  // at Url at Size pixels, with 8-bit coverage when AntiAliased, else 1 bit per pixel; as a
  // distance field when DistanceField (always from 8-bit coverage). The atlas is a square whose
  // side is at most MaxAtlasSide (rounded down to a power of two, at least 8): the glyphs it
  // cannot hold (too large by themselves, else the largest ones) are left out with a warning,
  // before they are rendered. Raises EFreeTypeLibraryNotFound without FreeType, the URL layer's
  // errors, FreeTypeException when FreeType cannot open the file, and Exception "Cannot create a
  // font with no glyphs".
  TTextureFontData(const std::string& Url, int32_t Size, bool AntiAliased, const TUnicodeCharSet* Characters = nullptr,
                   bool DistanceField = false, uint32_t MaxAtlasSide = DefaultMaxFontAtlasSide);
  // The font of ready data: takes the glyphs and the atlas (8-bit, treated as alpha, its URL the
  // font's URL); Info stays the caller's.
  static std::unique_ptr<TTextureFontData> CreateFromData(std::unique_ptr<TGlyphDictionary> Glyphs,
                                                          std::unique_ptr<TGrayscaleImage> Image,
                                                          const TTextureFontDataInformation& Info);
  virtual ~TTextureFontData();
  TTextureFontData(const TTextureFontData&) = delete;
  TTextureFontData& operator=(const TTextureFontData&) = delete;

  const std::string& Url() const { return FUrl; }
  int32_t Size() const { return FSize; }
  bool AntiAliased() const { return FAntiAliased; }
  bool DistanceField() const { return FDistanceField; }
  // The padding around each glyph picture: 6 for a distance field, else 0.
  int32_t Padding() const { return FPadding; }
  // The atlas, owned.
  TGrayscaleImage* Image() const { return FImage.get(); }
  const std::string& FamilyName() const { return FFamilyName; }
  const std::string& StyleName() const { return FStyleName; }
  bool Bold() const { return FBold; }
  bool Italic() const { return FItalic; }

  // The glyph of C, or nullptr; with UseFallbackGlyph a missing glyph gives the fallback glyph,
  // with a warning for the first 10 misses of this font.
  const TGlyph* Glyph(uint32_t C, bool UseFallbackGlyph);
  // The fallback glyph and its code point (nullptr for a font without glyphs).
  const TGlyph* FallbackGlyph() const { return FFallbackGlyph; }
  uint32_t FallbackGlyphChar() const { return FFallbackGlyphChar; }
  // How many missing-glyph warnings this font has given (at most 10).
  int32_t MissingGlyphWarnings() const { return FMissingGlyphWarnings; }

  // Measures of S in pixels, glyphs taken with fallback.
  int32_t TextWidth(std::string_view S);
  int32_t TextHeight(std::string_view S);
  // The height above the baseline.
  int32_t TextHeightBase(std::string_view S);
  // (sum of AdvanceX, sum of AdvanceY).
  TVector2Integer TextMove(std::string_view S);
  // G's own pixels in the atlas, without the padding.
  TRectangle GlyphImageRect(const TGlyph& G) const;

 private:
  TTextureFontData() = default;
  void SetGlyph(uint32_t C, std::unique_ptr<TGlyph> G);
  TGlyph* FindGlyph(uint32_t C) const {
    return C <= 255 ? FLowGlyphs[C].get() : FHighGlyphs.Find(C);
  }
  void ChooseFallbackGlyph();

  std::string FUrl;
  int32_t FSize = 0;
  bool FAntiAliased = false;
  bool FDistanceField = false;
  int32_t FPadding = 0;
  std::unique_ptr<TGrayscaleImage> FImage;
  std::string FFamilyName, FStyleName;
  bool FBold = false, FItalic = false;
  std::array<std::unique_ptr<TGlyph>, 256> FLowGlyphs;
  TGlyphDictionary FHighGlyphs;
  const TGlyph* FFallbackGlyph = nullptr;
  uint32_t FFallbackGlyphChar = 0;
  const TGlyph* FFirstGlyph = nullptr;
  uint32_t FFirstGlyphChar = 0;
  int32_t FMissingGlyphWarnings = 0;
};

// The font data built into the program under Url, or nullptr. No font is registered by URL (the
// embedded fonts have their own getters), so this is nullptr for every URL.
TTextureFontData* GetEmbeddedFont(const std::string& Url);

}  // namespace tavrel
