// The engine's only link to FreeType: one process-wide font manager that opens font files (each
// read whole through the URL layer and kept in memory), sets pixel sizes, caches loaded glyphs
// per face and size, and renders the glyphs of a text into 8-bit or 1-bit bitmaps.
//
// FreeType is loaded at run time as libfreetype.so.6; without it only loading font files fails
// (EFreeTypeLibraryNotFound). FreeType's own headers stay in the sources.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/TavrelExceptions.h"

struct FT_FaceRec_;
struct FT_GlyphRec_;
struct FT_LibraryRec_;

namespace tavrel {

class TMemoryStream;

TAVREL_EXCEPTION(FreeTypeException, Exception);
TAVREL_EXCEPTION(EFreeTypeLibraryNotFound, FreeTypeException);

// Raises FreeTypeException "Error %d while %s" when Error is not 0.
void FreeTypeCheck(int32_t Error, const std::string& Action);

// Whether libfreetype.so.6 can be loaded (loads it when it is not loaded yet).
bool FreeTypeLibraryAvailable();

// One rendered glyph.
struct TGlyphBitmap {
  int32_t Height = 0;  // rows
  int32_t Width = 0;   // columns (pixels)
  int32_t Pitch = 0;   // bytes per row, never negative
  int32_t X = 0;       // pen x (whole pixels) + the bitmap's left bearing
  int32_t Y = 0;       // pen y (whole pixels) - the bitmap's top bearing
  int32_t AdvanceX = 0;  // 1/1024 pixel
  int32_t AdvanceY = 0;
  // Pitch x Height bytes, top row first: one byte per pixel (8-bit) or 8 pixels per byte, most
  // significant bit first (mono).
  std::vector<uint8_t> Data;
};

// The bitmaps of a rendered text, one per code point in text order.
class TStringBitMaps {
 public:
  explicit TStringBitMaps(int32_t Count) : FBitmaps(static_cast<size_t>(Count < 0 ? 0 : Count)) {}
  int32_t Count() const { return static_cast<int32_t>(FBitmaps.size()); }
  TGlyphBitmap& Bitmaps(int32_t Index) { return FBitmaps.at(static_cast<size_t>(Index)); }
  const TGlyphBitmap& Bitmaps(int32_t Index) const { return FBitmaps.at(static_cast<size_t>(Index)); }

 private:
  std::vector<TGlyphBitmap> FBitmaps;
};

// Copies Rows rows of |Pitch| bytes from a FreeType bitmap buffer into Data, top row first: a
// negative pitch (bottom row first in memory) is reversed. Gives the positive pitch.
int32_t CopyBitmapRowsTopFirst(const uint8_t* Buffer, int32_t Pitch, int32_t Rows, std::vector<uint8_t>& Data);

// The size of a glyph picture in whole pixels.
struct TGlyphExtent {
  int64_t Width = 0;
  int64_t Height = 0;
};

class TFontManager;

// What the texture font data reads of a face.
struct TFontFaceNames {
  std::string FamilyName;
  std::string StyleName;
  // FreeType's style flags: 1 italic, 2 bold.
  int64_t StyleFlags = 0;
};

// One opened face: its file in memory and its glyphs loaded per size.
class TMgrFont {
 public:
  // Reads FileUrl whole and opens face FaceIndex of it; the URL layer's errors and
  // FreeTypeException "loading font %d from file %s" pass through.
  TMgrFont(TFontManager& Manager, const std::string& FileUrl, int32_t FaceIndex);
  ~TMgrFont();
  TMgrFont(const TMgrFont&) = delete;
  TMgrFont& operator=(const TMgrFont&) = delete;

  struct TGlyphRecord {
    uint32_t CodePoint = 0;
    uint32_t GlyphIndex = 0;
    FT_GlyphRec_* Glyph = nullptr;
  };
  struct TSizeRecord {
    int32_t Size = 0;
    std::vector<TGlyphRecord> Glyphs;
    // Code point -> index in Glyphs.
    std::unordered_map<uint32_t, size_t> Index;
  };

  const std::string& FileUrl() const { return FFileUrl; }
  int32_t FaceIndex() const { return FFaceIndex; }
  FT_FaceRec_* Face() const { return FFace; }
  // How many sizes have been used with this face.
  int32_t SizesCount() const { return static_cast<int32_t>(FSizes.size()); }

 private:
  friend class TFontManager;
  TFontManager& FManager;
  FT_FaceRec_* FFace = nullptr;
  std::vector<std::unique_ptr<TSizeRecord>> FSizes;
  std::string FFileUrl;
  int32_t FFaceIndex = 0;
  TSizeRecord* FLastSize = nullptr;
  std::unique_ptr<TMemoryStream> FFileData;
  void Close();
};

class TFontManager {
 public:
  // Raises EFreeTypeLibraryNotFound "Cannot load FreeType library, loading font files not
  // possible" without FreeType, FreeTypeException when FreeType does not initialise.
  TFontManager();
  ~TFontManager();
  TFontManager(const TFontManager&) = delete;
  TFontManager& operator=(const TFontManager&) = delete;

  // The index of the opened face of FileUrl (compared exactly: file names are case-sensitive)
  // and FaceIndex, opening it when it is not open yet; -1 for an empty URL.
  int32_t RequestFont(const std::string& FileUrl, int32_t FaceIndex = 0);
  // The font of Index, or nullptr outside the list.
  TMgrFont* GetFont(int32_t Index);
  int32_t FontsCount() const { return static_cast<int32_t>(FFonts.size()); }
  // The FreeType face of font Index (which must be valid).
  FT_FaceRec_* FontFace(int32_t Index) const { return FFonts[static_cast<size_t>(Index)]->FFace; }
  // The family and style names and style flags of the face of font Index (which must be valid).
  TFontFaceNames FaceNames(int32_t Index) const;

  // The glyphs of Text at Size pixels on font FontIndex: 8-bit coverage, or 1 bit per pixel.
  std::unique_ptr<TStringBitMaps> RenderGrayBitmaps(int32_t FontIndex, const std::string& Text, int32_t Size);
  std::unique_ptr<TStringBitMaps> RenderMonoBitmaps(int32_t FontIndex, const std::string& Text, int32_t Size);
  // The size of each picture that rendering Text at Size on font FontIndex would give (the
  // glyph's box on the pixel grid; a rendered bitmap may differ by a pixel), one per code point
  // as the rendering gives its records, without rendering anything: a glyph too large to keep can
  // be refused before its pixels exist. The glyphs are loaded and cached as for rendering.
  std::vector<TGlyphExtent> GlyphExtents(int32_t FontIndex, const std::string& Text, int32_t Size);

  FT_LibraryRec_* Library() const { return FLibrary; }

 private:
  friend class TMgrFont;
  FT_LibraryRec_* FLibrary = nullptr;
  std::vector<std::unique_ptr<TMgrFont>> FFonts;
  TMgrFont* FCurrentFont = nullptr;
  TMgrFont::TSizeRecord* FCurrentSize = nullptr;
  int32_t FRenderMode = 0;

  std::unique_ptr<TStringBitMaps> RenderBitmaps(int32_t FontIndex, const std::string& Text, int32_t Size);
  void SelectSize(int32_t Size);
  void ApplySize(int32_t Size);
  bool CheckFixedSize(int32_t Size) const;
  const TMgrFont::TGlyphRecord& GetGlyph(uint32_t C);
};

// The process-wide manager; nullptr until InitFontManager first succeeds.
TFontManager* FontManager();
// Creates the manager when there is none; its constructor's exceptions pass through and the
// manager stays absent.
void InitFontManager();
// Destroys the manager (closing every face and FreeType) and unloads FreeType. The program's
// finalisation calls it; a later InitFontManager starts again. Without it both stay to the end of
// the process: the exit itself destroys neither.
void FinalizeFreeType();

}  // namespace tavrel
