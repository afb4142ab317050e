#include "tools/embed-font/TavrelEmbedFontGenerator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/TavrelFormat.h"
#include "ui/fontdata/TavrelEmbeddedUIFontRanges.h"
#include "ui/fontdata/TavrelInternalFreeType.h"
#include "ui/fontdata/TavrelTextureFontData.h"

namespace tavrel::embed_font {

namespace {

// Code points drawn as nothing: only their advance counts.
constexpr uint32_t BlankGlyphs[] = {0x0020, 0x200B, 0xFEFF, 0xFFFC};

// The largest atlas side the grid may need.
constexpr uint32_t LargestGridAtlasSide = 8192;

bool IsBlankGlyph(uint32_t C) { return std::find(std::begin(BlankGlyphs), std::end(BlankGlyphs), C) != std::end(BlankGlyphs); }

TEmbeddedFontSpec MakeSpec(int32_t Size, uint32_t CellWidth, uint32_t CellHeight, std::string Header,
                           std::string Namespace) {
  TEmbeddedFontSpec S;
  S.Size = Size;
  S.Ranges = EmbeddedUIFontRanges;
  S.ExpectedGlyphs = 2047;
  S.ExpectedRanges = 95;
  S.CellWidth = CellWidth;
  S.CellHeight = CellHeight;
  S.Header = std::move(Header);
  S.Namespace = std::move(Namespace);
  return S;
}

// The smallest square with a power-of-two side, from 8, whose grid of cells holds Count glyphs.
uint32_t GridAtlasSide(uint32_t Count, uint32_t CellWidth, uint32_t CellHeight) {
  for (uint32_t Side = 8; Side <= LargestGridAtlasSide; Side *= 2)
    if (uint64_t(Side / CellWidth) * (Side / CellHeight) >= Count) return Side;
  throw EEmbedFont(Format("%d glyphs in cells of %dx%d need an atlas larger than %dx%d pixels", Count, CellWidth,
                          CellHeight, LargestGridAtlasSide, LargestGridAtlasSide));
}

// The run-length code as a C++ string literal, in lines of about 110 characters. Octal escapes
// have at most three digits, so no escape runs into the next character.
std::string StringLiteral(const std::vector<uint8_t>& Coded) {
  std::string Out, Chunk;
  for (const uint8_t B : Coded) {
    if (Chunk.empty()) Chunk = "    \"";
    if (B >= 32 && B < 127 && B != '"' && B != '\\' && B != '?' && !(B >= '0' && B <= '7')) {
      Chunk += static_cast<char>(B);
    } else if (B >= '0' && B <= '7') {
      Chunk += std::string("\\") + char('0' + (B >> 6)) + char('0' + ((B >> 3) & 7)) + char('0' + (B & 7));
    } else {
      char E[5];
      std::snprintf(E, sizeof(E), "\\%o", B);
      Chunk += E;
    }
    if (Chunk.size() > 110) {
      Out += Chunk + "\"\n";
      Chunk.clear();
    }
  }
  if (!Chunk.empty()) Out += Chunk + "\"\n";
  return Out;
}

}  // namespace

const TEmbeddedFontSpec& UIFontSpec() {
  static const TEmbeddedFontSpec S =
      MakeSpec(20, 0, 0, "ui/fontdata/TavrelInternalEmbeddedUIFontData.h", "tavrel::embedded_ui_font");
  return S;
}

const TEmbeddedFontSpec& TextFontSpec() {
  static const TEmbeddedFontSpec S =
      MakeSpec(25, 44, 35, "scene/embedded/TavrelInternalEmbeddedTextFontData.h", "tavrel::embedded_text_font");
  return S;
}

std::vector<uint8_t> RunLengthCode(const uint8_t* Data, size_t Size) {
  std::vector<uint8_t> Out;
  std::vector<uint8_t> Literal;
  const auto FlushLiteral = [&] {
    size_t P = 0;
    while (P < Literal.size()) {
      const size_t N = std::min<size_t>(127, Literal.size() - P);
      Out.push_back(static_cast<uint8_t>(128 + N));
      Out.insert(Out.end(), Literal.begin() + P, Literal.begin() + P + N);
      P += N;
    }
    Literal.clear();
  };
  size_t I = 0;
  while (I < Size) {
    size_t Run = 1;
    while (I + Run < Size && Run < 127 && Data[I + Run] == Data[I]) ++Run;
    if (Run >= 3) {
      FlushLiteral();
      Out.push_back(static_cast<uint8_t>(Run));
      Out.push_back(Data[I]);
      I += Run;
    } else {
      Literal.push_back(Data[I]);
      ++I;
    }
  }
  FlushLiteral();
  return Out;
}

std::string EmbeddedFontSource(const std::string& FontFile, const TEmbeddedFontSpec& Spec) {
  TUnicodeCharSet Characters;
  for (const auto& R : Spec.Ranges)
    for (uint32_t C = R[0]; C <= R[1]; ++C) Characters.Add(C);
  if (Characters.Count() != Spec.ExpectedGlyphs || Spec.Ranges.size() != Spec.ExpectedRanges)
    throw EEmbedFont(Format("The code point list has %d code points in %d ranges, not %d in %d", Characters.Count(),
                            Spec.Ranges.size(), Spec.ExpectedGlyphs, Spec.ExpectedRanges));

  // The face first: rendering another one would be wasted.
  InitFontManager();
  const TFontFaceNames Names = FontManager()->FaceNames(FontManager()->RequestFont(FontFile));
  if (Names.FamilyName != Spec.FamilyName || Names.StyleName != Spec.StyleName)
    throw EEmbedFont(Format("%s is %s %s, not %s %s", FontFile, Names.FamilyName, Names.StyleName, Spec.FamilyName,
                            Spec.StyleName));

  TTextureFontData Font(FontFile, Spec.Size, true, &Characters);
  const bool Grid = Spec.CellWidth != 0 && Spec.CellHeight != 0;
  const uint32_t Side = Grid ? GridAtlasSide(Spec.ExpectedGlyphs, Spec.CellWidth, Spec.CellHeight) : Spec.AtlasSide;
  const uint32_t CellsPerRow = Grid ? Side / Spec.CellWidth : 0;
  std::vector<uint8_t> Atlas(size_t(Side) * Side, 0);
  const TGrayscaleImage& Source = *Font.Image();
  std::string Table;
  uint32_t Cell = 0;
  for (const uint32_t C : Characters) {
    const TTextureFontData::TGlyph* G = Font.Glyph(C, false);
    if (!G) throw EEmbedFont(Format("No glyph for U+%.4x", C));
    TTextureFontData::TGlyph E = *G;
    if (IsBlankGlyph(C))
      E.Width = E.Height = 0;
    else if (E.Width == 0 || E.Height == 0)
      throw EEmbedFont(Format("U+%.4x renders nothing", C));
    if (Grid) {
      if (E.Width + 2 > Spec.CellWidth || E.Height + 2 > Spec.CellHeight)
        throw EEmbedFont(Format("U+%.4x is %dx%d pixels, larger than the %dx%d that a cell of %dx%d holds", C,
                                E.Width, E.Height, Spec.CellWidth - 2, Spec.CellHeight - 2, Spec.CellWidth,
                                Spec.CellHeight));
      E.ImageX = (Cell % CellsPerRow) * Spec.CellWidth;
      E.ImageY = (Cell / CellsPerRow) * Spec.CellHeight;
      ++Cell;
    }
    if (uint64_t(E.ImageX) + E.Width > Side || uint64_t(E.ImageY) + E.Height > Side)
      throw EEmbedFont(Format("U+%.4x lies outside the atlas", C));
    for (uint32_t Y = 0; Y < E.Height; ++Y)
      std::memcpy(&Atlas[size_t(E.ImageY + Y) * Side + E.ImageX], Source.PixelPtr(G->ImageX, G->ImageY + Y), E.Width);
    char Line[160];
    std::snprintf(Line, sizeof(Line), "    {0x%04X, %d, %d, %u, %u, %u, %u, %u, %u},\n", C, E.X, E.Y, E.AdvanceX,
                  E.AdvanceY, E.Width, E.Height, E.ImageX, E.ImageY);
    Table += Line;
  }
  const std::vector<uint8_t> Coded = RunLengthCode(Atlas.data(), Atlas.size());

  std::string Out;
  Out += "// Generated by tools/embed-font from " + Font.FamilyName() + " " + Font.StyleName() + " (size " +
         std::to_string(Spec.Size) + ", anti-aliased). Do not edit.\n";
  Out += "#include \"" + Spec.Header + "\"\n\n";
  Out += "namespace " + Spec.Namespace + " {\n\n";
  Out += "const uint32_t GlyphsCount = " + std::to_string(Characters.Count()) + ";\n";
  Out += "const TGlyphRecord Glyphs[] = {\n" + Table + "};\n\n";
  Out += "const uint32_t AtlasWidth = " + std::to_string(Side) + ";\n";
  Out += "const uint32_t AtlasHeight = " + std::to_string(Side) + ";\n";
  Out += "const uint32_t AtlasRunLengthSize = " + std::to_string(Coded.size()) + ";\n";
  Out += "alignas(16) const uint8_t AtlasRunLength[] =\n";
  Out += StringLiteral(Coded);
  Out += "    ;\n\n}  // namespace " + Spec.Namespace + "\n";
  return Out;
}

}  // namespace tavrel::embed_font
