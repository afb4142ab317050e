/*
 * Checks the built-in UI font: its first-use cost, its metadata, its glyph set, and its pixels
 * against a fresh FreeType rendering of the same face. The atlas image and the font data are built
 * on demand, and the font data takes the image over, so the order of the first calls matters. The
 * fixture therefore finalizes the font after each test. A separate test feeds small hand-made
 * streams to the pixel decoder.
 */
#include "ui/fontdata/TavrelEmbeddedUIFont.h"
#include "ui/fontdata/TavrelEmbeddedUIFontRanges.h"

#include <gtest/gtest.h>

#include <time.h>

#include "images/TavrelInternalDataCompression.h"
#include "ui/fontdata/FontDataTestUtils.h"
#include "ui/fontdata/TavrelInternalFreeType.h"

using namespace tavrel;
using namespace tavrel::testing;

namespace {

// The glyph set of the default UI font.
const auto& Ranges = EmbeddedUIFontRanges;

class EmbeddedUIFont : public ::testing::Test {
 protected:
  // Without this the next test would find the font already built. TheAtlasAloneHasItsOwnUrl would
  // then see the font's URL, and the timing test would measure nothing.
  void TearDown() override { FinalizeEmbeddedUIFont(); }
};

}  // namespace

TEST_F(EmbeddedUIFont, FirstUseIsQuickAndBuildsOnce) {
  // The processor time of this thread: on a loaded machine the wall time also counts the time the
  // thread waited for a processor.
  const auto ThreadMs = [] {
    timespec T{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    // Seconds and nanoseconds both become milliseconds: 1 s and 500000000 ns give 1500.
    return T.tv_sec * 1000.0 + T.tv_nsec / 1e6;
  };
  const double Start = ThreadMs();
  // The image is requested before the font data on purpose, so that the test covers the takeover
  // of an atlas that already exists.
  TGrayscaleImage* Image = EmbeddedUIFontImage();
  TTextureFontData* F = EmbeddedUIFontData();
  const double Ms = ThreadMs() - Start;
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
  // This URL and the alpha flag hold only until the font data is built;
  // FirstUseIsQuickAndBuildsOnce sees both changed afterwards.
  EXPECT_EQ(EmbeddedUIFontImage()->URL(), "embedded-image:/FontImage");
  EXPECT_FALSE(EmbeddedUIFontImage()->ValuesAsAlpha());
}

TEST_F(EmbeddedUIFont, GlyphSet) {
  TTextureFontData& F = *EmbeddedUIFontData();
  const TGrayscaleImage& I = *F.Image();
  int Count = 0;
  std::vector<uint32_t> Empty;
  uint32_t MaxRight = 0, MaxTop = 0;
  // Both ends of a range belong to it, hence the <= in the inner loop.
  for (const auto& R : Ranges)
    for (uint32_t C = R[0]; C <= R[1]; ++C) {
      const TTextureFontData::TGlyph* G = F.Glyph(C, false);
      ASSERT_NE(G, nullptr) << C;
      ++Count;
      EXPECT_EQ(G->AdvanceY, 0u);
      EXPECT_LE(G->AdvanceX, 35u) << C;
      EXPECT_LE(G->Width, 33u) << C;
      EXPECT_LE(G->Height, 27u) << C;
      // One zero dimension is enough to leave a glyph without a picture.
      if (G->Width == 0 || G->Height == 0) Empty.push_back(C);
      EXPECT_LE(G->ImageX, 1995u) << C;
      EXPECT_LE(G->ImageY, 1015u) << C;
      // These are exclusive edges: a glyph at 10 with width 5 gives 15, the first column after it.
      MaxRight = std::max(MaxRight, G->ImageX + G->Width);
      MaxTop = std::max(MaxTop, G->ImageY + G->Height);
      // The picture is the font data's own: no padding.
      const TRectangle Rect = F.GlyphImageRect(*G);
      EXPECT_EQ(Rect.Left, int32_t(G->ImageX));
      EXPECT_EQ(Rect.Height, G->Height);
    }
  EXPECT_EQ(Count, 2047);
  EXPECT_EQ(std::size(Ranges), 95u);
  // The space, the zero-width space, the byte order mark and the object replacement character.
  EXPECT_EQ(Empty, (std::vector<uint32_t>{0x20, 0x200B, 0xFEFF, 0xFFFC}));
  EXPECT_LE(MaxRight, 2048u);
  EXPECT_LE(MaxTop, 1036u);
  // Beyond the glyphs the atlas is empty.
  for (uint32_t Y = 0; Y < I.Height(); ++Y) {
    const uint8_t* Row = I.RowPtr(Y);
    // Rows that contain glyphs are checked from MaxRight on, rows from MaxTop up over their full
    // width.
    for (uint32_t X = Y < MaxTop ? MaxRight : 0; X < I.Width(); ++X) ASSERT_EQ(Row[X], 0) << X << " " << Y;
  }
  EXPECT_EQ(F.FallbackGlyphChar(), uint32_t('?'));
  // The space measures its advance only; a letter outside the set is the question mark.
  EXPECT_EQ(F.TextWidth(" "), int32_t(F.Glyph(' ', false)->AdvanceX));
  EXPECT_EQ(F.Glyph(0x10D, false), nullptr);
  // Created before the lookup with fallback, so that its warning is caught.
  TLogLines Log;
  EXPECT_EQ(F.Glyph(0x10D, true), F.Glyph('?', false));
  EXPECT_EQ(Log.CountContaining("Font is missing glyph for character \xC4\x8D (Unicode number 269)"), 1);
  EXPECT_EQ(F.TextWidth("\xC4\x8D"), F.TextWidth("?"));
}

TEST_F(EmbeddedUIFont, MatchesFreeTypeRendering) {
  if (!FreeTypeLibraryAvailable()) GTEST_SKIP() << "libfreetype.so.6 cannot be loaded";
  TAVREL_REQUIRE_DEJAVU();
  TUnicodeCharSet S;
  // The letters H and g, then U+017E and U+20AC, which take two and three bytes in UTF-8.
  S.Add("Hg\xC5\xBE\xE2\x82\xAC");
  TTextureFontData Fresh(DejaVuFile("DejaVuSans.ttf"), 20, true, &S);
  TTextureFontData& E = *EmbeddedUIFontData();
  for (uint32_t C : S) {
    const TTextureFontData::TGlyph& A = *Fresh.Glyph(C, false);
    const TTextureFontData::TGlyph& B = *E.Glyph(C, false);
    EXPECT_EQ(A.X, B.X) << C;
    EXPECT_EQ(A.Y, B.Y) << C;
    EXPECT_EQ(A.AdvanceX, B.AdvanceX) << C;
    // The sizes must agree before the pixels are compared, because A's size bounds the loop that
    // reads both atlases.
    ASSERT_EQ(A.Width, B.Width) << C;
    ASSERT_EQ(A.Height, B.Height) << C;
    // The two atlases hold different glyph sets, so a glyph may sit elsewhere in each; pixels are
    // compared relative to its own corner.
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
  // Each stream fills one channel, so the second one lands on every other byte, starting at index
  // 1.
  EXPECT_EQ((std::vector<uint8_t>(P, P + 8)), (std::vector<uint8_t>{1, 9, 2, 9, 3, 9, 4, 9}));
  // Announces just the first byte of A, so the decoder finds the count but not the value to
  // repeat.
  const uint32_t Short[] = {sizeof(L), 1};
  EXPECT_EQ(Message([&] { DecodeEmbeddedImagePixels(I, Streams, Short); }),
            "Compressed stream ended in the middle of leftover chunk (has size 1, should have size at least 2)");
  TGrayscaleImage G(2, 1);
  const uint8_t* const One[] = {L};
  // The stream still yields 4 values, but a 2 x 1 image with one channel has room for 2.
  EXPECT_EQ(Message([&] { DecodeEmbeddedImagePixels(G, One, Sizes); }),
            "Decompressed stream size 4 is different than expected 2");
}
