/*
 * Opens font files with a FreeType library found at run time and turns text into glyph bitmaps or
 * glyph sizes. A request by URL and face number gives an index. Rendering and measuring take that
 * index, make the font current, select the pixel size and fetch each code point from a cache kept
 * per face and size. Calls into FreeType go through one shared table of function pointers, which
 * has to be loaded before the manager exists and has to outlive it. The manager remembers the
 * current font, size and render mode between calls, so the steps that set them come before any
 * glyph is fetched.
 */
#include "ui/fontdata/TavrelInternalFreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <algorithm>
#include <cstring>

#include "base/TavrelDynLib.h"
#include "base/TavrelLibraryNames.h"
#include "base/TavrelStreams.h"
#include "base/TavrelUnicode.h"
#include "files/TavrelDownload.h"

namespace tavrel {

namespace {

// This one list yields both the pointer fields and their lookups, so a further FreeType function
// needs only a new entry here. The types come from FreeType's headers through decltype, which does
// not evaluate the name and so creates no link-time dependency on the library.
#define TAVREL_FT_FUNCTIONS(X)                                                                           \
  X(FT_Init_FreeType) X(FT_Done_FreeType) X(FT_New_Memory_Face) X(FT_Done_Face) X(FT_Set_Char_Size)     \
  X(FT_Set_Pixel_Sizes) X(FT_Get_Char_Index) X(FT_Load_Glyph) X(FT_Get_Glyph) X(FT_Glyph_Copy)          \
  X(FT_Glyph_To_Bitmap) X(FT_Done_Glyph) X(FT_Glyph_Get_CBox)

// A set Lib marks the table as usable. While Lib is empty the pointers must not be called, even if
// a failed Load has filled some of them.
struct TFreeTypeApi {
  std::unique_ptr<TDynLib> Lib;
#define TAVREL_FT_FIELD(Name) decltype(&::Name) Name = nullptr;
  TAVREL_FT_FUNCTIONS(TAVREL_FT_FIELD)
#undef TAVREL_FT_FIELD

  // Loads the library and every entry point; false (and nothing loaded) when that fails.
  bool Load() {
    if (Lib) return true;
    std::unique_ptr<TDynLib> L = TDynLib::LoadFirst(FreeTypeLibraryNames);
    if (!L) return false;
    // Missing names have to come back as null instead of raising an error, because All gathers the
    // result over the whole list.
    L->SetSymbolError(SymbolErrorNil);
    bool All = true;
#define TAVREL_FT_LOAD(Name)                          \
  Name = L->SymbolAs<decltype(&::Name)>(#Name);       \
  All = All && Name != nullptr;
    TAVREL_FT_FUNCTIONS(TAVREL_FT_LOAD)
#undef TAVREL_FT_LOAD
    if (!All) return false;
    // Lib is set last. When a symbol is missing, L goes out of scope instead and the next Load
    // tries again from the start.
    Lib = std::move(L);
    return true;
  }
};

// The entry points and the manager are never destroyed by the exit itself: a program that ends
// without FinalizeFreeType would otherwise unload FreeType before (or close faces after) whatever
// static destructor still reaches them. They stay reachable, so the leak checker does not count
// them; FinalizeFreeType releases both.
TFreeTypeApi& Ft() {
  static TFreeTypeApi* const Api = new TFreeTypeApi;
  return *Api;
}

std::unique_ptr<TFontManager>& ManagerHolder() {
  static std::unique_ptr<TFontManager>* const M = new std::unique_ptr<TFontManager>;
  return *M;
}

inline FT_Face AsFace(FT_FaceRec_* F) { return F; }

}  // namespace

void FreeTypeCheck(int32_t Error, const std::string& Action) {
  if (Error != 0) throw FreeTypeException(Format("Error %d while %s", Error, Action));
}

bool FreeTypeLibraryAvailable() { return Ft().Load(); }

// With Pitch -4 and Rows 3, P is 4 and Data gets 12 bytes; output row 0 is read from Buffer + 8,
// row 1 from + 4 and row 2 from + 0. No rows or a zero pitch leave Data empty, and a null Buffer
// leaves it filled with zeros.
int32_t CopyBitmapRowsTopFirst(const uint8_t* Buffer, int32_t Pitch, int32_t Rows, std::vector<uint8_t>& Data) {
  const int32_t P = Pitch < 0 ? -Pitch : Pitch;
  Data.assign(static_cast<size_t>(P) * static_cast<size_t>(Rows < 0 ? 0 : Rows), 0);
  if (Data.empty() || !Buffer) return P;
  if (Pitch >= 0) {
    std::memcpy(Data.data(), Buffer, Data.size());
  } else {
    // Up-flow bitmap: the bottom row comes first in memory.
    for (int32_t R = 0; R < Rows; ++R)
      std::memcpy(Data.data() + static_cast<size_t>(R) * P, Buffer + static_cast<size_t>(Rows - 1 - R) * P,
                  static_cast<size_t>(P));
  }
  return P;
}

// ---------------------------------------------------------------------------------------------
// TMgrFont

TMgrFont::TMgrFont(TFontManager& Manager, const std::string& FileUrl, int32_t FaceIndex)
    : FManager(Manager), FFileUrl(FileUrl), FFaceIndex(FaceIndex) {
  std::unique_ptr<TStream> S = DownloadUrl(FileUrl, {uroForceMemoryStream});
  if (auto* M = dynamic_cast<TMemoryStream*>(S.get())) {
    // Ownership moves from S to FFileData. Without the release both would free the same stream.
    S.release();
    FFileData.reset(M);
  } else {
    FFileData = std::make_unique<TMemoryStream>();
    S->SetPosition(0);
    FFileData->CopyFrom(*S, 0);
  }
  FT_Face Face = nullptr;
  // FreeType does not copy a memory face's bytes but reads them as glyphs are loaded, so FFileData
  // must stay unchanged in memory until the face is closed.
  const FT_Error E = Ft().FT_New_Memory_Face(FManager.FLibrary, FFileData->Memory(),
                                             static_cast<FT_Long>(FFileData->Size()), FaceIndex, &Face);
  if (E != 0) {
    FFace = nullptr;
    FreeTypeCheck(E, Format("loading font %d from file %s", FaceIndex, FileUrl));
  }
  FFace = Face;
}

// The order matters: cached glyphs and the face are released while the library is still
// initialised, and the file bytes go last because the face reads from them.
void TMgrFont::Close() {
  for (auto S = FSizes.rbegin(); S != FSizes.rend(); ++S)
    for (auto G = (*S)->Glyphs.rbegin(); G != (*S)->Glyphs.rend(); ++G)
      if (G->Glyph) Ft().FT_Done_Glyph(G->Glyph);
  FSizes.clear();
  if (FFace) {
    Ft().FT_Done_Face(AsFace(FFace));
    FFace = nullptr;
  }
  FFileData.reset();
}

TMgrFont::~TMgrFont() { Close(); }

// ---------------------------------------------------------------------------------------------
// TFontManager

TFontManager::TFontManager() {
  if (!Ft().Load())
    throw EFreeTypeLibraryNotFound("Cannot load FreeType library, loading font files not possible");
  FT_Library L = nullptr;
  const FT_Error E = Ft().FT_Init_FreeType(&L);
  if (E != 0) {
    FLibrary = nullptr;
    FreeTypeCheck(E, "initializing FreeType");
  }
  FLibrary = L;
}

// Fonts are closed before FT_Done_FreeType, which destroys any faces still open; closing them
// afterwards would touch freed memory.
TFontManager::~TFontManager() {
  while (!FFonts.empty()) FFonts.pop_back();
  if (FLibrary) {
    // A failure here has nowhere to go: the manager is being destroyed.
    Ft().FT_Done_FreeType(FLibrary);
    FLibrary = nullptr;
  }
}

// Fonts are only appended and stay until the manager is destroyed, so an index remains valid that
// long. The font is constructed before it is added, so a file that fails to open leaves no entry
// behind.
int32_t TFontManager::RequestFont(const std::string& FileUrl, int32_t FaceIndex) {
  if (FileUrl.empty()) return -1;
  for (size_t I = FFonts.size(); I-- > 0;)
    if (FFonts[I]->FFileUrl == FileUrl && FFonts[I]->FFaceIndex == FaceIndex) return static_cast<int32_t>(I);
  auto F = std::make_unique<TMgrFont>(*this, FileUrl, FaceIndex);
  FFonts.push_back(std::move(F));
  return static_cast<int32_t>(FFonts.size() - 1);
}

// When the font differs from the current one, its last used size becomes the current size, which
// lets SelectSize skip work if that size is wanted again. FCurrentFont itself is changed by the
// caller afterwards; setting it first would defeat the comparison.
TMgrFont* TFontManager::GetFont(int32_t Index) {
  if (Index < 0 || Index >= static_cast<int32_t>(FFonts.size())) return nullptr;
  TMgrFont* F = FFonts[static_cast<size_t>(Index)].get();
  if (F != FCurrentFont) FCurrentSize = F->FLastSize;
  return F;
}

TFontFaceNames TFontManager::FaceNames(int32_t Index) const {
  const FT_Face Face = FontFace(Index);
  TFontFaceNames R;
  if (Face->family_name) R.FamilyName = Face->family_name;
  if (Face->style_name) R.StyleName = Face->style_name;
  R.StyleFlags = static_cast<int64_t>(Face->style_flags);
  return R;
}

// Both dimensions must match: for Size 16 a 16 x 16 strike is accepted and an 8 x 16 one is not.
bool TFontManager::CheckFixedSize(int32_t Size) const {
  const FT_Face Face = FCurrentFont->FFace;
  for (FT_Int I = 0; I < Face->num_fixed_sizes; ++I)
    if (Face->available_sizes[I].height == Size && Face->available_sizes[I].width == Size) return true;
  return false;
}

void TFontManager::ApplySize(int32_t Size) {
  const FT_Face Face = FCurrentFont->FFace;
  if (Face->face_flags & FT_FACE_FLAG_FIXED_SIZES) {
    if (!CheckFixedSize(Size))
      throw FreeTypeException(Format("Size %d not available for %s %s", Size,
                                     Face->style_name ? Face->style_name : "",
                                     Face->family_name ? Face->family_name : ""));
    FreeTypeCheck(Ft().FT_Set_Pixel_Sizes(Face, static_cast<FT_UInt>(Size), static_cast<FT_UInt>(Size)),
                  Format("setting pixel size %d", Size));
  } else {
    // FreeType takes this size in 1/64 points, and resolution 0 means 72 dpi, where a point is one
    // pixel. Size 20 is passed as 1280 and gives 20 pixels per em.
    FreeTypeCheck(Ft().FT_Set_Char_Size(Face, static_cast<FT_F26Dot6>(Size) * 64, static_cast<FT_F26Dot6>(Size) * 64,
                                        0, 0),
                  Format("setting char size %d", Size));
  }
}

// A face has one active size in FreeType, so returning from 30 to an earlier 20 applies 20 again
// although its glyph record already exists. Applying comes before the record is added, so a
// refused size leaves neither a new record nor a changed current size.
void TFontManager::SelectSize(int32_t Size) {
  if (FCurrentSize && FCurrentSize->Size == Size) return;
  TMgrFont::TSizeRecord* Found = nullptr;
  auto& Sizes = FCurrentFont->FSizes;
  for (size_t I = Sizes.size(); I-- > 0;)
    if (Sizes[I]->Size == Size) {
      Found = Sizes[I].get();
      break;
    }
  ApplySize(Size);
  if (!Found) {
    auto R = std::make_unique<TMgrFont::TSizeRecord>();
    R->Size = Size;
    Found = R.get();
    Sizes.push_back(std::move(R));
  }
  FCurrentSize = Found;
  FCurrentFont->FLastSize = Found;
}

// Glyphs are loaded without being rendered, so the same cache serves gray and mono output. A code
// point the face lacks maps to glyph index 0, the face's missing-glyph picture, and is cached like
// the others. The returned reference points into a vector that may grow, so it holds only until
// the next GetGlyph call.
const TMgrFont::TGlyphRecord& TFontManager::GetGlyph(uint32_t C) {
  TMgrFont::TSizeRecord& S = *FCurrentSize;
  if (auto It = S.Index.find(C); It != S.Index.end()) return S.Glyphs[It->second];
  const FT_Face Face = FCurrentFont->FFace;
  TMgrFont::TGlyphRecord R;
  R.CodePoint = C;
  R.GlyphIndex = Ft().FT_Get_Char_Index(Face, C);
  // The action texts are made only on failure: this runs once per glyph.
  if (const FT_Error E = Ft().FT_Load_Glyph(Face, R.GlyphIndex, 0))
    FreeTypeCheck(E, Format("loading glyph %d (FT_Load_Glyph)", C));
  FT_Glyph G = nullptr;
  if (const FT_Error E = Ft().FT_Get_Glyph(Face->glyph, &G))
    FreeTypeCheck(E, Format("getting glyph %d (FT_Get_Glyph)", C));
  R.Glyph = G;
  S.Glyphs.push_back(R);
  // The map stores a position instead of a pointer because push_back can move the records.
  S.Index.emplace(C, S.Glyphs.size() - 1);
  return S.Glyphs.back();
}

std::unique_ptr<TStringBitMaps> TFontManager::RenderBitmaps(int32_t FontIndex, const std::string& Text,
                                                            int32_t Size) {
  TMgrFont* F = GetFont(FontIndex);
  if (!F) throw FreeTypeException(Format("Invalid font index %d", FontIndex));
  FCurrentFont = F;
  SelectSize(Size);
  auto Result = std::make_unique<TStringBitMaps>(Utf8Length(Text));
  FT_Vector Pen{0, 0};
  TUtf8Iterator It;
  It.Start(Text);
  int32_t I = 0;
  while (It.GetNext() && I < Result->Count()) {
    const TMgrFont::TGlyphRecord& G = GetGlyph(It.Current);
    // Converting without destroying the source makes a new bitmap glyph and leaves the cached
    // one as it was, as converting a copy would. The pen stays at the origin (one code point is
    // rendered at a time; later ones are not moved), so no translation is asked for.
    FT_Glyph Copy = G.Glyph;
    const FT_Vector* Origin = (Pen.x == 0 && Pen.y == 0) ? nullptr : &Pen;
    if (const FT_Error E = Ft().FT_Glyph_To_Bitmap(&Copy, static_cast<FT_Render_Mode>(FRenderMode), Origin, 0))
      FreeTypeCheck(E, "making string bitmaps step 4");
    if (Copy == G.Glyph) {
      // Already a bitmap (a bitmap-only face): FreeType gave the source back; work on a copy.
      Copy = nullptr;
      FreeTypeCheck(Ft().FT_Glyph_Copy(G.Glyph, &Copy), "making string bitmaps step 1");
    }
    // The cast is valid because Copy is now a bitmap glyph, whose structure begins with the
    // general glyph record.
    const auto* B = reinterpret_cast<FT_BitmapGlyph>(Copy);
    TGlyphBitmap& R = Result->Bitmaps(I);
    // Glyph advances are 16.16 fixed point; dropping 6 bits leaves 10 fraction bits. An advance of
    // 12 pixels is 786432 and becomes 12288, which is 12 x 1024.
    R.AdvanceX = static_cast<int32_t>(B->root.advance.x >> 6);
    R.AdvanceY = static_cast<int32_t>(B->root.advance.y >> 6);
    R.Height = static_cast<int32_t>(B->bitmap.rows);
    R.Width = static_cast<int32_t>(B->bitmap.width);
    R.X = static_cast<int32_t>(Pen.x >> 6) + B->left;
    // FreeType counts top upwards from the baseline while Y grows downwards, so a bitmap whose top
    // is 15 rows above the baseline gets Y = -15.
    R.Y = static_cast<int32_t>(Pen.y >> 6) - B->top;
    R.Pitch = CopyBitmapRowsTopFirst(B->bitmap.buffer, B->bitmap.pitch, R.Height, R.Data);
    // Only the converted copy is freed; the cached glyph stays owned by its size record until the
    // font closes.
    Ft().FT_Done_Glyph(Copy);
    ++I;
  }
  return Result;
}

std::vector<TGlyphExtent> TFontManager::GlyphExtents(int32_t FontIndex, const std::string& Text, int32_t Size) {
  TMgrFont* F = GetFont(FontIndex);
  if (!F) throw FreeTypeException(Format("Invalid font index %d", FontIndex));
  FCurrentFont = F;
  SelectSize(Size);
  std::vector<TGlyphExtent> Result(static_cast<size_t>(std::max(Utf8Length(Text), 0)));
  TUtf8Iterator It;
  It.Start(Text);
  size_t I = 0;
  while (It.GetNext() && I < Result.size()) {
    FT_BBox Box{};
    // The pixel mode rounds the box outwards to whole pixels: an outline from x = 0.5 to 10.25
    // gives 0 to 11, a width of 11.
    Ft().FT_Glyph_Get_CBox(GetGlyph(It.Current).Glyph, FT_GLYPH_BBOX_PIXELS, &Box);
    Result[I].Width = static_cast<int64_t>(Box.xMax) - static_cast<int64_t>(Box.xMin);
    Result[I].Height = static_cast<int64_t>(Box.yMax) - static_cast<int64_t>(Box.yMin);
    ++I;
  }
  return Result;
}

std::unique_ptr<TStringBitMaps> TFontManager::RenderGrayBitmaps(int32_t FontIndex, const std::string& Text,
                                                                int32_t Size) {
  // The mode is kept in the manager, so each public rendering method sets it before RenderBitmaps;
  // otherwise the previous call's mode would apply.
  FRenderMode = FT_RENDER_MODE_NORMAL;
  return RenderBitmaps(FontIndex, Text, Size);
}

std::unique_ptr<TStringBitMaps> TFontManager::RenderMonoBitmaps(int32_t FontIndex, const std::string& Text,
                                                                int32_t Size) {
  FRenderMode = FT_RENDER_MODE_MONO;
  return RenderBitmaps(FontIndex, Text, Size);
}

// ---------------------------------------------------------------------------------------------

TFontManager* FontManager() { return ManagerHolder().get(); }

void InitFontManager() {
  if (!ManagerHolder()) ManagerHolder() = std::make_unique<TFontManager>();
}

// The manager goes first because its destructor still calls FreeType through the table. Assigning
// an empty table then drops the library and clears the pointers, so a later Load looks them up
// afresh.
void FinalizeFreeType() {
  ManagerHolder().reset();
  Ft() = TFreeTypeApi();
}

}  // namespace tavrel
