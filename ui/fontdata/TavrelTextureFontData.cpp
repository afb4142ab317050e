#include "ui/fontdata/TavrelTextureFontData.h"

#include <algorithm>
#include <cstring>

#include "base/TavrelLog.h"
#include "files/TavrelUriUtils.h"
#include "ui/fontdata/TavrelInternalFreeType.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// TGlyphDictionary

void TTextureFontData::TGlyphDictionary::AddOrSetValue(uint32_t C, std::unique_ptr<TGlyph> Glyph) {
  auto [It, Inserted] = FMap.try_emplace(C);
  if (Inserted) FOrder.push_back(C);
  It->second = std::move(Glyph);
}

std::unique_ptr<TTextureFontData::TGlyph> TTextureFontData::TGlyphDictionary::Extract(uint32_t C) {
  const auto It = FMap.find(C);
  return It == FMap.end() ? nullptr : std::move(It->second);
}

// ---------------------------------------------------------------------------------------------
// Building through FreeType

namespace {

constexpr int32_t DistanceFieldPadding = 6;

// Writes the bitmap B into Image with its top row on the highest row of the area whose
// bottom-left pixel is (X0, Y0).
void DrawGlyphBitmap(TGrayscaleImage& Image, const TGlyphBitmap& B, uint32_t X0, uint32_t Y0, bool DistanceField,
                     bool AntiAliased) {
  const int32_t W = B.Width, H = B.Height;
  const uint8_t* Data = B.Data.data();
  const auto At = [&](int32_t C, int32_t R) { return Data[static_cast<size_t>(R) * B.Pitch + C]; };
  if (DistanceField) {
    constexpr int32_t P = DistanceFieldPadding;
    constexpr int32_t P2 = P * P;
    uint8_t M = 0;
    for (int32_t R = 0; R < H; ++R)
      for (int32_t C = 0; C < W; ++C) M = std::max(M, At(C, R));
    const float MaxValue = M == 0 ? 255.0f : float(M);
    const auto On = [&](int32_t C, int32_t R) { return C >= 0 && C < W && R >= 0 && R < H && At(C, R) > 0; };
    for (int32_t R = -P; R < H + P; ++R)
      for (int32_t C = -P; C < W + P; ++C) {
        int32_t DOn = P2, DOff = P2;
        for (int32_t DY = -P; DY <= P; ++DY)
          for (int32_t DX = -P; DX <= P; ++DX) {
            const int32_t D2 = DX * DX + DY * DY;
            if (On(C + DX, R + DY)) {
              if (D2 < DOn) DOn = D2;
            } else if (D2 < DOff) {
              DOff = D2;
            }
          }
        const bool Inside = C >= 0 && C < W && R >= 0 && R < H;
        const float V = Inside ? float(At(C, R)) / MaxValue : 0.0f;
        const float Value = (1.0f - float(DOn) / float(P2)) * 127.0f * (1.0f - V) +
                            (float(DOff) * 127.0f / float(P2) + 128.0f) * V;
        *Image.PixelPtr(X0 + uint32_t(C + P), Y0 + uint32_t(H - 1 - R + P)) = static_cast<uint8_t>(Value);
      }
  } else if (AntiAliased) {
    for (int32_t R = 0; R < H; ++R) {
      if (W > 0) std::memcpy(Image.PixelPtr(X0, Y0 + uint32_t(H - 1 - R)), Data + static_cast<size_t>(R) * B.Pitch,
                             static_cast<size_t>(W));
    }
  } else {
    for (int32_t R = 0; R < H; ++R) {
      uint8_t* Row = Image.PixelPtr(X0, Y0 + uint32_t(H - 1 - R));
      for (int32_t C = 0; C < W; ++C)
        if (At(C / 8, R) & (0x80 >> (C % 8))) Row[C] = 255;
    }
  }
}

// A glyph that may go into the atlas: its place in the character list and the size of its
// picture, padding included.
struct TAtlasCandidate {
  int64_t Index = 0;
  int64_t Width = 0;
  int64_t Height = 0;
};

// The largest atlas side: a power of two, at least 8, at most MaxAtlasSide (when that allows 8)
// and what an image may be.
uint32_t AtlasSideLimit(uint32_t MaxAtlasSide) {
  const uint32_t Max = std::min(MaxAtlasSide, MaxImageSide);
  uint32_t Side = 8;
  while (uint64_t(Side) * 2 <= Max) Side *= 2;
  return Side;
}

// Whether Count cells of the largest Width x Height pictures fit into a Side x Side atlas.
bool CellsFit(int64_t Count, int64_t Width, int64_t Height, uint32_t Side, int32_t P) {
  const int64_t CellWidth = Width + 2 + 2 * P, CellHeight = Height + 2 + 2 * P;
  if (CellWidth > Side || CellHeight > Side) return Count == 0;
  return (Side / CellWidth) * (Side / CellHeight) >= Count;
}

// Takes out of Candidates the glyphs that an atlas of at most Limit pixels a side cannot hold
// and gives their indices: a glyph larger than the atlas by itself, then, while the others still
// need more cells than it has, the largest ones (every cell is as large as the largest glyph, so
// one huge glyph would otherwise crowd out all the ordinary ones).
std::vector<int64_t> LeaveOutOfAtlas(std::vector<TAtlasCandidate>& Candidates, uint32_t Limit, int32_t P) {
  std::vector<int64_t> Out;
  std::vector<TAtlasCandidate> Kept;
  int64_t MaxWidth = 0, MaxHeight = 0;
  for (const TAtlasCandidate& K : Candidates) {
    if (!CellsFit(1, K.Width, K.Height, Limit, P)) {
      Out.push_back(K.Index);
      continue;
    }
    Kept.push_back(K);
    MaxWidth = std::max(MaxWidth, K.Width);
    MaxHeight = std::max(MaxHeight, K.Height);
  }
  if (!CellsFit(int64_t(Kept.size()), MaxWidth, MaxHeight, Limit, P)) {
    std::vector<TAtlasCandidate> Order = Kept;
    std::stable_sort(Order.begin(), Order.end(), [](const TAtlasCandidate& A, const TAtlasCandidate& B) {
      return std::max(A.Width, A.Height) > std::max(B.Width, B.Height);
    });
    // The largest sizes among the glyphs from position K on.
    const size_t Count = Order.size();
    std::vector<int64_t> RestWidth(Count + 1, 0), RestHeight(Count + 1, 0);
    for (size_t K = Count; K-- > 0;) {
      RestWidth[K] = std::max(RestWidth[K + 1], Order[K].Width);
      RestHeight[K] = std::max(RestHeight[K + 1], Order[K].Height);
    }
    size_t Drop = 0;
    while (!CellsFit(int64_t(Count - Drop), RestWidth[Drop], RestHeight[Drop], Limit, P)) ++Drop;
    std::vector<int64_t> Dropped;
    for (size_t K = 0; K < Drop; ++K) Dropped.push_back(Order[K].Index);
    std::sort(Dropped.begin(), Dropped.end());
    std::erase_if(Kept, [&](const TAtlasCandidate& K) {
      return std::binary_search(Dropped.begin(), Dropped.end(), K.Index);
    });
    Out.insert(Out.end(), Dropped.begin(), Dropped.end());
  }
  Candidates = std::move(Kept);
  return Out;
}

}  // namespace

TTextureFontData::TTextureFontData(const std::string& Url, int32_t Size, bool AntiAliased,
                                   const TUnicodeCharSet* Characters, bool DistanceField, uint32_t MaxAtlasSide) {
  FDistanceField = DistanceField;
  FPadding = DistanceField ? DistanceFieldPadding : 0;
  FUrl = Url;
  FSize = Size;
  FAntiAliased = AntiAliased;
  const int32_t P = FPadding;

  InitFontManager();
  TFontManager& Manager = *FontManager();
  const int32_t FontIndex = Manager.RequestFont(Url);
  // The font classes never pass an empty URL; other callers get an error, not a bad index.
  if (FontIndex < 0) throw Exception("Cannot create a font from an empty URL");

  std::unique_ptr<TUnicodeCharSet> DefaultCharacters;
  if (!Characters) {
    DefaultCharacters = std::make_unique<TUnicodeCharSet>();
    DefaultCharacters->Add(PrintableAsciiCharacters);
    Characters = DefaultCharacters.get();
  }

  {
    const TFontFaceNames Names = Manager.FaceNames(FontIndex);
    FFamilyName = Names.FamilyName;
    FStyleName = Names.StyleName;
    FBold = (Names.StyleFlags & 2) != 0;
    FItalic = (Names.StyleFlags & 1) != 0;
  }

  // Planning: the size of every glyph picture, known without rendering it, decides which glyphs
  // the largest atlas can hold; the others are refused before their pixels exist.
  const int64_t N = Characters->Count();
  FHighGlyphs.Reserve(static_cast<size_t>(N));
  std::vector<TAtlasCandidate> Planned;
  for (int64_t I = 0; I < N; ++I) {
    const uint32_t C = (*Characters)[I];
    // Every character gets its entry now, in list order; the glyphs that are made replace them.
    SetGlyph(C, nullptr);
    const std::vector<TGlyphExtent> Extents = Manager.GlyphExtents(FontIndex, UnicodeToUtf8(C), Size);
    if (Extents.empty()) {
      LogWarning("Font", Format("Font \"%s\" does not contain glyph for character \"%s\" (index %d)", Url,
                                UnicodeToUtf8(C), C));
      LogWarningFormatNoCategory("Font \"%s\" does not contain requested character %s (Unicode number %d)",
                                 UrlForDisplay(Url, false), UnicodeToUtf8(C), C);
      continue;
    }
    Planned.push_back({I, Extents[0].Width + 2 * P, Extents[0].Height + 2 * P});
  }
  const uint32_t Limit = AtlasSideLimit(MaxAtlasSide);
  std::vector<int64_t> Refused = LeaveOutOfAtlas(Planned, Limit, P);

  // First pass: the glyphs that may fit and their metrics; the bitmaps are kept for the placing
  // pass (they fit into the atlas, so they take no more memory than it). A rendered picture may
  // be a pixel larger than planned: the choice is made again from the real sizes.
  std::vector<TGlyphBitmap> Bitmaps(static_cast<size_t>(N));
  std::vector<TAtlasCandidate> Rendered;
  for (const TAtlasCandidate& K : Planned) {
    const uint32_t C = (*Characters)[K.Index];
    // Distance fields are computed from 8-bit coverage, never from 1-bit rows.
    std::unique_ptr<TStringBitMaps> BM = (AntiAliased || DistanceField)
                                             ? Manager.RenderGrayBitmaps(FontIndex, UnicodeToUtf8(C), Size)
                                             : Manager.RenderMonoBitmaps(FontIndex, UnicodeToUtf8(C), Size);
    TGlyphBitmap& B = BM->Bitmaps(0);
    auto G = std::make_unique<TGlyph>();
    G->Width = uint32_t(B.Width + 2 * P);
    G->Height = uint32_t(B.Height + 2 * P);
    G->X = -B.X;
    G->Y = B.Height + B.Y - 1;
    G->AdvanceX = uint32_t(B.AdvanceX) >> 10;
    G->AdvanceY = uint32_t(B.AdvanceY) >> 10;
    Rendered.push_back({K.Index, int64_t(G->Width), int64_t(G->Height)});
    Bitmaps[static_cast<size_t>(K.Index)] = std::move(B);
    SetGlyph(C, std::move(G));
  }
  for (int64_t I : LeaveOutOfAtlas(Rendered, Limit, P)) {
    SetGlyph((*Characters)[I], nullptr);
    Bitmaps[static_cast<size_t>(I)] = TGlyphBitmap();
    Refused.push_back(I);
  }
  if (!Refused.empty()) {
    std::sort(Refused.begin(), Refused.end());
    std::string Examples;
    for (size_t K = 0; K < Refused.size() && K < 5; ++K) {
      const uint32_t C = (*Characters)[Refused[K]];
      Examples += Format("%s\"%s\" (%d)", K == 0 ? "" : ", ", UnicodeToUtf8(C), C);
    }
    if (Refused.size() > 5) Examples += ", ...";
    LogWarning("Font", Format("Font \"%s\" at size %d: %d glyphs are too large for a glyph atlas of at most %dx%d "
                              "pixels and are left out: %s",
                              Url, Size, int64_t(Refused.size()), Limit, Limit, Examples));
  }

  int32_t GlyphsCount = 0;
  uint32_t MaxWidth = 0, MaxHeight = 0;
  for (const TAtlasCandidate& K : Rendered) {
    const uint32_t C = (*Characters)[K.Index];
    const TGlyph* G = FindGlyph(C);
    if (!G) continue;
    if (!FFirstGlyph) {
      FFirstGlyph = G;
      FFirstGlyphChar = C;
    }
    ++GlyphsCount;
    MaxWidth = std::max(MaxWidth, G->Width);
    MaxHeight = std::max(MaxHeight, G->Height);
  }
  if (GlyphsCount == 0) throw Exception("Cannot create a font with no glyphs");

  const uint32_t CellWidth = MaxWidth + 2 + 2 * uint32_t(P);
  const uint32_t CellHeight = MaxHeight + 2 + 2 * uint32_t(P);
  uint64_t Side = 8;
  while ((Side / CellWidth) * (Side / CellHeight) < uint64_t(GlyphsCount)) Side *= 2;
  LogWriteFormat("Font",
                 "Creating image %dx%d to store glyphs of font \"%s\" (%d glyphs, max glyph size (including %d pixel "
                 "padding) is %dx%d)",
                 Side, Side, Url, GlyphsCount, 2, CellWidth, CellHeight);

  FImage = std::make_unique<TGrayscaleImage>(uint32_t(Side), uint32_t(Side), 1);
  std::memset(FImage->RawPixels(), 0, FImage->Size());
  FImage->SetValuesAsAlpha(true);
  FImage->SetURL(Url + Format("[font converted to a texture, size: %d, anti-aliased: %s]", Size,
                              AntiAliased ? "True" : "False"));

  // Second pass: cells in the order of the characters, rows filled bottom-up.
  uint32_t X = 0, Y = 0;
  for (int64_t I = 0; I < N; ++I) {
    TGlyph* G = FindGlyph((*Characters)[I]);
    if (!G) continue;
    G->ImageX = X;
    G->ImageY = Y;
    DrawGlyphBitmap(*FImage, Bitmaps[static_cast<size_t>(I)], X, Y, DistanceField, AntiAliased);
    X += CellWidth;
    if (uint64_t(X) + CellWidth > Side) {
      X = 0;
      Y += CellHeight;
    }
  }
  ChooseFallbackGlyph();
}

// ---------------------------------------------------------------------------------------------
// Building from ready data

std::unique_ptr<TTextureFontData> TTextureFontData::CreateFromData(std::unique_ptr<TGlyphDictionary> Glyphs,
                                                                   std::unique_ptr<TGrayscaleImage> Image,
                                                                   const TTextureFontDataInformation& Info) {
  std::unique_ptr<TTextureFontData> F(new TTextureFontData());
  F->FUrl = Image ? Image->URL() : std::string();
  F->FSize = Info.Size;
  F->FAntiAliased = Info.AntiAliased;
  F->FFamilyName = Info.FamilyName;
  F->FStyleName = Info.StyleName;
  F->FBold = Info.Bold;
  F->FItalic = Info.Italic;
  if (Glyphs) {
    F->FHighGlyphs.Reserve(Glyphs->Count());
    for (uint32_t C : Glyphs->Keys()) {
      std::unique_ptr<TGlyph> G = Glyphs->Extract(C);
      if (G && !F->FFirstGlyph) {
        F->FFirstGlyph = G.get();
        F->FFirstGlyphChar = C;
      }
      F->SetGlyph(C, std::move(G));
    }
    Glyphs.reset();
  }
  F->FImage = std::move(Image);
  F->ChooseFallbackGlyph();
  return F;
}

TTextureFontData::~TTextureFontData() = default;

void TTextureFontData::SetGlyph(uint32_t C, std::unique_ptr<TGlyph> G) {
  if (C <= 255)
    FLowGlyphs[C] = std::move(G);
  else
    FHighGlyphs.AddOrSetValue(C, std::move(G));
}

void TTextureFontData::ChooseFallbackGlyph() {
  for (uint32_t C : {uint32_t('?'), uint32_t('_'), uint32_t('.')})
    if (const TGlyph* G = FindGlyph(C)) {
      FFallbackGlyph = G;
      FFallbackGlyphChar = C;
      return;
    }
  FFallbackGlyph = FFirstGlyph;
  FFallbackGlyphChar = FFirstGlyphChar;
}

// ---------------------------------------------------------------------------------------------
// Lookup and measuring

const TTextureFontData::TGlyph* TTextureFontData::Glyph(uint32_t C, bool UseFallbackGlyph) {
  const TGlyph* G = FindGlyph(C);
  if (!G && UseFallbackGlyph) {
    G = FFallbackGlyph;
    if (FMissingGlyphWarnings < 10) {
      ++FMissingGlyphWarnings;
      LogWarningFormatNoCategory("Font is missing glyph for character %s (Unicode number %d)", UnicodeToUtf8(C), C);
      if (FMissingGlyphWarnings == 10)
        LogWarningNoCategory(
            "No further warnings about missing glyphs will be reported for this font (to avoid slowing down the "
            "application by flooding the log with warnings)");
    }
  }
  return G;
}

int32_t TTextureFontData::TextWidth(std::string_view S) {
  uint32_t Sum = 0;
  TUtf8Iterator I;
  I.Start(S);
  while (I.GetNext())
    if (const TGlyph* G = Glyph(I.Current, true)) Sum += G->AdvanceX;
  return static_cast<int32_t>(Sum);
}

TVector2Integer TTextureFontData::TextMove(std::string_view S) {
  uint32_t SX = 0, SY = 0;
  TUtf8Iterator I;
  I.Start(S);
  while (I.GetNext())
    if (const TGlyph* G = Glyph(I.Current, true)) {
      SX += G->AdvanceX;
      SY += G->AdvanceY;
    }
  return {static_cast<int32_t>(SX), static_cast<int32_t>(SY)};
}

int32_t TTextureFontData::TextHeight(std::string_view S) {
  int32_t Low = 0, High = 0;
  TUtf8Iterator I;
  I.Start(S);
  while (I.GetNext())
    if (const TGlyph* G = Glyph(I.Current, true)) {
      Low = std::min(Low, -G->Y);
      High = std::max(High, static_cast<int32_t>(G->Height) - 2 * FPadding - G->Y);
    }
  return High - Low;
}

int32_t TTextureFontData::TextHeightBase(std::string_view S) {
  int32_t High = 0;
  TUtf8Iterator I;
  I.Start(S);
  while (I.GetNext())
    if (const TGlyph* G = Glyph(I.Current, true))
      High = std::max(High, static_cast<int32_t>(G->Height) - 2 * FPadding - G->Y);
  return High;
}

TRectangle TTextureFontData::GlyphImageRect(const TGlyph& G) const {
  return Rectangle(static_cast<int32_t>(G.ImageX) + FPadding, static_cast<int32_t>(G.ImageY) + FPadding,
                   G.Width - 2 * uint32_t(FPadding), G.Height - 2 * uint32_t(FPadding));
}

TTextureFontData* GetEmbeddedFont(const std::string& Url) { return nullptr; }

}  // namespace tavrel
