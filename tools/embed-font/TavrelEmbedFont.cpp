// Writes the C++ tables of the compiled-in default UI font: DejaVu Sans rasterised through
// FreeType at 20 pixels, anti-aliased, for a fixed set of code points, packed into a 2048 x 2048
// atlas whose pixels are stored run-length coded (the code DecompressRunLength reads).
//
// The build runs it (ui/fontdata/CMakeLists.txt):
//   tavrel_embed_font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf <output .cpp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "ui/fontdata/TavrelInternalFreeType.h"
#include "ui/fontdata/TavrelTextureFontData.h"

using namespace tavrel;

namespace {

// The code points of the font: 2047 in 95 ranges.
const uint32_t Ranges[][2] = {
    {0x0009, 0x000A}, {0x0020, 0x007F}, {0x00A1, 0x00AC}, {0x00AE, 0x00FF}, {0x0104, 0x0107}, {0x0118, 0x0119},
    {0x0141, 0x0148}, {0x014A, 0x0171}, {0x0174, 0x017F}, {0x0186, 0x0186}, {0x018E, 0x018E}, {0x019C, 0x019C},
    {0x0250, 0x0252}, {0x0254, 0x0254}, {0x0258, 0x0259}, {0x025B, 0x025C}, {0x025E, 0x025F}, {0x0261, 0x0265},
    {0x0268, 0x0268}, {0x026A, 0x026A}, {0x026C, 0x026C}, {0x026E, 0x0270}, {0x0274, 0x0279}, {0x0281, 0x0281},
    {0x0287, 0x0287}, {0x028C, 0x028E}, {0x029E, 0x029E}, {0x0391, 0x03A1}, {0x03A3, 0x03A9}, {0x03B1, 0x03C9},
    {0x0404, 0x0404}, {0x0406, 0x0407}, {0x0410, 0x044F}, {0x0454, 0x0454}, {0x0456, 0x0457}, {0x1D00, 0x1D2A},
    {0x1E9E, 0x1E9E}, {0x1EF2, 0x1EF5}, {0x1EF8, 0x1EF9}, {0x200B, 0x200B}, {0x2010, 0x2027}, {0x2030, 0x2055},
    {0x2057, 0x2057}, {0x2070, 0x2071}, {0x2074, 0x208E}, {0x20A0, 0x20B9}, {0x2100, 0x2138}, {0x2141, 0x2149},
    {0x214B, 0x214B}, {0x214E, 0x214E}, {0x2150, 0x217F}, {0x2184, 0x2184}, {0x2190, 0x22F1}, {0x2300, 0x230B},
    {0x2310, 0x231B}, {0x2320, 0x2328}, {0x232B, 0x232C}, {0x239B, 0x23AD}, {0x23CE, 0x23CF}, {0x23DA, 0x23DB},
    {0x23F0, 0x23F3}, {0x2422, 0x2423}, {0x2500, 0x266F}, {0x2672, 0x2685}, {0x2690, 0x26BC}, {0x26C0, 0x26C3},
    {0x26E2, 0x26E2}, {0x26E4, 0x26FF}, {0x2701, 0x2767}, {0x2794, 0x2794}, {0x2798, 0x27AF}, {0x27B1, 0x27BE},
    {0x27F0, 0x27FF}, {0x2900, 0x2951}, {0x2B00, 0x2B1A}, {0x2C60, 0x2C61}, {0x2C63, 0x2C63}, {0x2C65, 0x2C66},
    {0x2C6D, 0x2C6D}, {0x2C6F, 0x2C70}, {0x2E22, 0x2E25}, {0x2E2E, 0x2E2E}, {0x3003, 0x3004}, {0xFB00, 0xFB06},
    {0xFD3E, 0xFD3F}, {0xFDFC, 0xFDFC}, {0xFE10, 0xFE19}, {0xFE30, 0xFE46}, {0xFE49, 0xFE52}, {0xFE54, 0xFE66},
    {0xFE68, 0xFE6B}, {0xFEFF, 0xFEFF}, {0xFF01, 0xFF60}, {0xFFE0, 0xFFE6}, {0xFFFC, 0xFFFD},
};

constexpr uint32_t ExpectedGlyphs = 2047;
constexpr uint32_t AtlasSide = 2048;
// Code points drawn as nothing: only their advance counts.
const uint32_t EmptyGlyphs[] = {0x0020, 0x200B, 0xFEFF, 0xFFFC};

// Packets: a control byte of 128 + N and N literal bytes, or a control byte N below 128 and one
// byte repeated N times.
std::vector<uint8_t> RunLengthCode(const uint8_t* Data, size_t Size) {
  std::vector<uint8_t> Out;
  size_t I = 0;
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

}  // namespace

int main(int ArgC, char** ArgV) {
  if (ArgC != 3) {
    std::fprintf(stderr, "Usage: %s <DejaVuSans.ttf> <output.cpp>\n", ArgV[0]);
    return 2;
  }
  try {
    TUnicodeCharSet Characters;
    for (const auto& R : Ranges)
      for (uint32_t C = R[0]; C <= R[1]; ++C) Characters.Add(C);
    if (Characters.Count() != ExpectedGlyphs || std::size(Ranges) != 95) {
      std::fprintf(stderr, "The code point list has %d code points in %d ranges\n", int(Characters.Count()),
                   int(std::size(Ranges)));
      return 1;
    }
    TTextureFontData Font(ArgV[1], 20, true, &Characters);
    if (Font.FamilyName() != "DejaVu Sans" || Font.StyleName() != "Book") {
      std::fprintf(stderr, "%s is %s %s, not DejaVu Sans Book\n", ArgV[1], Font.FamilyName().c_str(),
                   Font.StyleName().c_str());
      return 1;
    }
    // The glyphs keep the places the font data gave them; the atlas is always 2048 x 2048.
    std::vector<uint8_t> Atlas(size_t(AtlasSide) * AtlasSide, 0);
    const TGrayscaleImage& Source = *Font.Image();
    std::string Table;
    for (uint32_t C : Characters) {
      const TTextureFontData::TGlyph* G = Font.Glyph(C, false);
      if (!G) {
        std::fprintf(stderr, "No glyph for U+%04X\n", C);
        return 1;
      }
      TTextureFontData::TGlyph E = *G;
      for (uint32_t Empty : EmptyGlyphs)
        if (C == Empty) E.Width = E.Height = 0;
      if (E.ImageX + E.Width > AtlasSide || E.ImageY + E.Height > AtlasSide) {
        std::fprintf(stderr, "U+%04X lies outside the atlas\n", C);
        return 1;
      }
      for (uint32_t Y = 0; Y < E.Height; ++Y)
        std::memcpy(&Atlas[size_t(E.ImageY + Y) * AtlasSide + E.ImageX], Source.PixelPtr(E.ImageX, E.ImageY + Y),
                    E.Width);
      char Line[160];
      std::snprintf(Line, sizeof(Line), "    {0x%04X, %d, %d, %u, %u, %u, %u, %u, %u},\n", C, E.X, E.Y, E.AdvanceX,
                    E.AdvanceY, E.Width, E.Height, E.ImageX, E.ImageY);
      Table += Line;
    }
    const std::vector<uint8_t> Coded = RunLengthCode(Atlas.data(), Atlas.size());

    std::ofstream Out(ArgV[2], std::ios::binary | std::ios::trunc);
    Out << "// Generated by tools/embed-font from " << Font.FamilyName() << " " << Font.StyleName()
        << " (size 20, anti-aliased). Do not edit.\n"
        << "#include \"ui/fontdata/TavrelInternalEmbeddedUIFontData.h\"\n\n"
        << "namespace tavrel::embedded_ui_font {\n\n"
        << "const uint32_t GlyphsCount = " << Characters.Count() << ";\n"
        << "const TGlyphRecord Glyphs[] = {\n"
        << Table << "};\n\n"
        << "const uint32_t AtlasWidth = " << AtlasSide << ";\n"
        << "const uint32_t AtlasHeight = " << AtlasSide << ";\n"
        << "const uint32_t AtlasRunLengthSize = " << Coded.size() << ";\n"
        << "alignas(16) const uint8_t AtlasRunLength[] =\n";
    // Octal escapes have at most three digits, so no escape runs into the next character.
    std::string Chunk;
    for (size_t I = 0; I < Coded.size(); ++I) {
      char E[5];
      std::snprintf(E, sizeof(E), "\\%o", Coded[I]);
      if (Chunk.empty()) Chunk = "    \"";
      const uint8_t B = Coded[I];
      if (B >= 32 && B < 127 && B != '"' && B != '\\' && B != '?' && !(B >= '0' && B <= '7'))
        Chunk += static_cast<char>(B);
      else if (B >= '0' && B <= '7')
        Chunk += std::string("\\") + char('0' + (B >> 6)) + char('0' + ((B >> 3) & 7)) + char('0' + (B & 7));
      else
        Chunk += E;
      if (Chunk.size() > 110) {
        Out << Chunk << "\"\n";
        Chunk.clear();
      }
    }
    if (!Chunk.empty()) Out << Chunk << "\"\n";
    Out << "    ;\n\n}  // namespace tavrel::embedded_ui_font\n";
    Out.close();
    if (!Out) {
      std::fprintf(stderr, "Cannot write %s\n", ArgV[2]);
      return 1;
    }
  } catch (const std::exception& E) {
    std::fprintf(stderr, "%s\n", E.what());
    FinalizeFreeType();
    return 1;
  }
  FinalizeFreeType();
  return 0;
}
