#include "ui/fontdata/TavrelEmbeddedUIFont.h"

#include <gtest/gtest.h>

#include <chrono>

#include "images/TavrelInternalDataCompression.h"
#include "ui/fontdata/FontDataTestUtils.h"
#include "ui/fontdata/TavrelInternalFreeType.h"

using namespace tavrel;
using namespace tavrel::testing;

namespace {

// The glyph set of the default UI font.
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

class EmbeddedUIFont : public ::testing::Test {
 protected:
  void TearDown() override { FinalizeEmbeddedUIFont(); }
};

}  // namespace

TEST_F(EmbeddedUIFont, FirstUseIsQuickAndBuildsOnce) {
  const auto Start = std::chrono::steady_clock::now();
  TGrayscaleImage* Image = EmbeddedUIFontImage();
  TTextureFontData* F = EmbeddedUIFontData();
  const double Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
  EXPECT_LT(Ms, 100.0);
  // The atlas decoded first is the one the font data took over.
  EXPECT_EQ(F->Image(), Image);
  EXPECT_EQ(EmbeddedUIFontImage(), Image);
  EXPECT_EQ(EmbeddedUIFontData(), F);
  EXPECT_EQ(F->Url(), "embedded-font:/DejaVu%20Sans");
  EXPECT_EQ(Image->URL(), "embedded-font:/DejaVu%20Sans");
  EXPECT_EQ(F->Size(), 20);
  EXPECT_EQ(F->FamilyName(), "DejaVu Sans");
  EXPECT_EQ(F->StyleName(), "Book");
  EXPECT_FALSE(F->Bold());
  EXPECT_FALSE(F->Italic());
  EXPECT_TRUE(F->AntiAliased());
  EXPECT_FALSE(F->DistanceField());
  EXPECT_EQ(Image->Width(), 2048u);
  EXPECT_EQ(Image->Height(), 2048u);
  EXPECT_EQ(Image->Depth(), 1u);
  EXPECT_TRUE(Image->ValuesAsAlpha());
}

TEST_F(EmbeddedUIFont, TheAtlasAloneHasItsOwnUrl) {
  EXPECT_EQ(EmbeddedUIFontImage()->URL(), "embedded-image:/FontImage");
  EXPECT_FALSE(EmbeddedUIFontImage()->ValuesAsAlpha());
}

TEST_F(EmbeddedUIFont, GlyphSet) {
  TTextureFontData& F = *EmbeddedUIFontData();
  const TGrayscaleImage& I = *F.Image();
  int Count = 0;
  std::vector<uint32_t> Empty;
  uint32_t MaxRight = 0, MaxTop = 0;
  for (const auto& R : Ranges)
    for (uint32_t C = R[0]; C <= R[1]; ++C) {
      const TTextureFontData::TGlyph* G = F.Glyph(C, false);
      ASSERT_NE(G, nullptr) << C;
      ++Count;
      EXPECT_EQ(G->AdvanceY, 0u);
      EXPECT_LE(G->AdvanceX, 35u) << C;
      EXPECT_LE(G->Width, 33u) << C;
      EXPECT_LE(G->Height, 27u) << C;
      if (G->Width == 0 || G->Height == 0) Empty.push_back(C);
      EXPECT_LE(G->ImageX, 1995u) << C;
      EXPECT_LE(G->ImageY, 1015u) << C;
      MaxRight = std::max(MaxRight, G->ImageX + G->Width);
      MaxTop = std::max(MaxTop, G->ImageY + G->Height);
      // The picture is the font data's own: no padding.
      const TRectangle Rect = F.GlyphImageRect(*G);
      EXPECT_EQ(Rect.Left, int32_t(G->ImageX));
      EXPECT_EQ(Rect.Height, G->Height);
    }
  EXPECT_EQ(Count, 2047);
  EXPECT_EQ(std::size(Ranges), 95u);
  EXPECT_EQ(Empty, (std::vector<uint32_t>{0x20, 0x200B, 0xFEFF, 0xFFFC}));
  EXPECT_LE(MaxRight, 2048u);
  EXPECT_LE(MaxTop, 1036u);
  // Beyond the glyphs the atlas is empty.
  for (uint32_t Y = 0; Y < I.Height(); ++Y) {
    const uint8_t* Row = I.RowPtr(Y);
    for (uint32_t X = Y < MaxTop ? MaxRight : 0; X < I.Width(); ++X) ASSERT_EQ(Row[X], 0) << X << " " << Y;
  }
  EXPECT_EQ(F.FallbackGlyphChar(), uint32_t('?'));
  // The space measures its advance only; a letter outside the set is the question mark.
  EXPECT_EQ(F.TextWidth(" "), int32_t(F.Glyph(' ', false)->AdvanceX));
  EXPECT_EQ(F.Glyph(0x10D, false), nullptr);
  TLogLines Log;
  EXPECT_EQ(F.Glyph(0x10D, true), F.Glyph('?', false));
  EXPECT_EQ(Log.CountContaining("Font is missing glyph for character \xC4\x8D (Unicode number 269)"), 1);
  EXPECT_EQ(F.TextWidth("\xC4\x8D"), F.TextWidth("?"));
}

TEST_F(EmbeddedUIFont, MatchesFreeTypeRendering) {
  if (!FreeTypeLibraryAvailable()) GTEST_SKIP() << "libfreetype.so.6 cannot be loaded";
  TAVREL_REQUIRE_DEJAVU();
  TUnicodeCharSet S;
  S.Add("Hg\xC5\xBE\xE2\x82\xAC");
  TTextureFontData Fresh(DejaVuFile("DejaVuSans.ttf"), 20, true, &S);
  TTextureFontData& E = *EmbeddedUIFontData();
  for (uint32_t C : S) {
    const TTextureFontData::TGlyph& A = *Fresh.Glyph(C, false);
    const TTextureFontData::TGlyph& B = *E.Glyph(C, false);
    EXPECT_EQ(A.X, B.X) << C;
    EXPECT_EQ(A.Y, B.Y) << C;
    EXPECT_EQ(A.AdvanceX, B.AdvanceX) << C;
    ASSERT_EQ(A.Width, B.Width) << C;
    ASSERT_EQ(A.Height, B.Height) << C;
    for (uint32_t Y = 0; Y < A.Height; ++Y)
      for (uint32_t X = 0; X < A.Width; ++X)
        ASSERT_EQ(*Fresh.Image()->PixelPtr(A.ImageX + X, A.ImageY + Y), *E.Image()->PixelPtr(B.ImageX + X, B.ImageY + Y))
            << C << " " << X << " " << Y;
  }
  FinalizeFreeType();
}

TEST(EmbeddedImagePixels, ChannelsAreInterleaved) {
  TGrayscaleAlphaImage I(2, 2);
  // Luminance 1 2 3 4 as literals; alpha 9 repeated four times.
  const uint8_t L[] = {128 + 4, 1, 2, 3, 4};
  const uint8_t A[] = {4, 9};
  const uint8_t* const Streams[] = {L, A};
  const uint32_t Sizes[] = {sizeof(L), sizeof(A)};
  DecodeEmbeddedImagePixels(I, Streams, Sizes);
  const uint8_t* P = static_cast<const uint8_t*>(I.RawPixels());
  EXPECT_EQ((std::vector<uint8_t>(P, P + 8)), (std::vector<uint8_t>{1, 9, 2, 9, 3, 9, 4, 9}));
  const uint32_t Short[] = {sizeof(L), 1};
  EXPECT_EQ(Message([&] { DecodeEmbeddedImagePixels(I, Streams, Short); }),
            "Compressed stream ended in the middle of leftover chunk (has size 1, should have size at least 2)");
  TGrayscaleImage G(2, 1);
  const uint8_t* const One[] = {L};
  EXPECT_EQ(Message([&] { DecodeEmbeddedImagePixels(G, One, Sizes); }),
            "Decompressed stream size 4 is different than expected 2");
}
