// Building a texture font's atlas through the engine against a bare FreeType loop that loads and
// renders the same glyphs (FT_Load_Char with FT_LOAD_RENDER); both start from a closed face.
// Also the first use of the compiled-in UI font.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "ui/fontdata/TavrelEmbeddedUIFont.h"
#include "ui/fontdata/TavrelInternalFreeType.h"
#include "ui/fontdata/TavrelTextureFontData.h"

using namespace tavrel;

namespace {

const char* const Sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Printable ASCII, or the 2047 code points of the compiled-in UI font.
TUnicodeCharSet Characters(bool Large) {
  TUnicodeCharSet S;
  if (!Large) {
    S.Add(PrintableAsciiCharacters);
    return S;
  }
  for (uint32_t C = 0x20; C <= 0x7F; ++C) S.Add(C);
  for (uint32_t C = 0xA1; C <= 0x17F; ++C) S.Add(C);
  for (uint32_t C = 0x391; C <= 0x3C9; ++C) S.Add(C);
  for (uint32_t C = 0x410; C <= 0x44F; ++C) S.Add(C);
  for (uint32_t C = 0x2010; C <= 0x2055; ++C) S.Add(C);
  for (uint32_t C = 0x2190; C <= 0x22F1; ++C) S.Add(C);
  for (uint32_t C = 0x2500; C <= 0x266F; ++C) S.Add(C);
  for (uint32_t C = 0x2701; C <= 0x2767; ++C) S.Add(C);
  for (uint32_t C = 0xFF01; C <= 0xFF60; ++C) S.Add(C);
  return S;
}

void BM_TextureFontDataAtlas(benchmark::State& State) {
  const TUnicodeCharSet S = Characters(State.range(0) != 0);
  for (auto _ : State) {
    FinalizeFreeType();
    TTextureFontData F(Sans, 20, true, &S);
    benchmark::DoNotOptimize(F.Image()->RawPixels());
  }
  FinalizeFreeType();
  State.SetItemsProcessed(State.iterations() * S.Count());
}

void BM_BareFreeTypeLoadRender(benchmark::State& State) {
  const TUnicodeCharSet S = Characters(State.range(0) != 0);
  for (auto _ : State) {
    FT_Library L;
    FT_Init_FreeType(&L);
    FT_Face Face;
    FT_New_Face(L, Sans, 0, &Face);
    FT_Set_Char_Size(Face, 20 * 64, 20 * 64, 0, 0);
    for (uint32_t C : S) {
      FT_Load_Char(Face, C, FT_LOAD_RENDER);
      benchmark::DoNotOptimize(Face->glyph->bitmap.buffer);
    }
    FT_Done_Face(Face);
    FT_Done_FreeType(L);
  }
  State.SetItemsProcessed(State.iterations() * S.Count());
}

void BM_EmbeddedUIFontFirstUse(benchmark::State& State) {
  for (auto _ : State) {
    benchmark::DoNotOptimize(EmbeddedUIFontData());
    FinalizeEmbeddedUIFont();
  }
}

}  // namespace

BENCHMARK(BM_TextureFontDataAtlas)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFreeTypeLoadRender)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmbeddedUIFontFirstUse)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
