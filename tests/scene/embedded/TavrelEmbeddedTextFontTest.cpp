/*
 * Checks a DejaVu Sans font built into the program stage by stage: the generator that writes it as
 * source text, the module that restores its atlas from a compressed stream and holds one shared
 * font, the atlas pixels, text measuring, and the table of default fonts. The held font, the held
 * atlas, the substituted stream and the default-font table outlive a single test, so the fixture
 * resets them afterwards. Tests read the restore counter first and compare differences, not
 * absolute counts. Checks that render with FreeType are skipped where the library cannot be
 * loaded.
 */
#include "scene/embedded/TavrelEmbeddedTextFont.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "scene/embedded/TavrelInternalEmbeddedTextFont.h"
#include "scene/embedded/TavrelInternalEmbeddedTextFontData.h"
#include "tools/embed-font/TavrelEmbedFontGenerator.h"
#include "ui/TavrelFonts.h"
#include "ui/fontdata/FontDataTestUtils.h"
#include "ui/fontdata/TavrelEmbeddedUIFontRanges.h"
#include "ui/fontdata/TavrelInternalFreeType.h"
#include "x3d/nodes/X3DDefaultFonts.h"

using namespace tavrel;
using namespace tavrel::testing;
using tavrel::embed_font::EmbeddedFontSource;
using tavrel::embed_font::TEmbeddedFontSpec;
using tavrel::embed_font::TextFontSpec;

namespace {

using TGlyph = TTextureFontData::TGlyph;

// The grid step of the atlas in pixels. A glyph picture may fill at most 42x33 of a cell, so
// pictures in adjacent cells stay at least two pixels apart.
constexpr uint32_t TextCellWidth = 44, TextCellHeight = 35;

// One row of the face's metrics at 25 pixels.
struct TTellingRow {
  uint32_t C;
  // Signed, unlike the other fields, because the table below holds -1 in both.
  int32_t X, Y;
  uint32_t AdvanceX, AdvanceY, Width, Height;
};

// The rows cover different kinds of glyph: 9 and 10 draw a 13x22 box, 32 has an advance of 8 but
// no picture, and the rest run from ASCII through Cyrillic (1046) and the euro sign (8364) to
// U+FFFD.
const TTellingRow TellingRows[] = {
    {9, -1, 3, 15, 0, 13, 22},    {10, -1, 3, 15, 0, 13, 22},   {32, 0, -1, 8, 0, 0, 0},
    {63, -1, -1, 13, 0, 11, 18},  {65, 0, -1, 17, 0, 17, 18},   {103, -1, 4, 16, 0, 13, 19},
    {1046, 0, -1, 27, 0, 27, 18}, {8364, 0, -1, 16, 0, 15, 18}, {65533, 0, 2, 26, 0, 26, 26},
};

void ExpectRow(const TGlyph* G, const TTellingRow& R, const char* Source) {
  // A fatal assertion returns from this helper only, so a missing glyph is reported without being
  // dereferenced and the caller goes on to its next row.
  ASSERT_NE(G, nullptr) << Source << " " << R.C;
  EXPECT_EQ(G->X, R.X) << Source << " " << R.C;
  EXPECT_EQ(G->Y, R.Y) << Source << " " << R.C;
  EXPECT_EQ(G->AdvanceX, R.AdvanceX) << Source << " " << R.C;
  EXPECT_EQ(G->AdvanceY, R.AdvanceY) << Source << " " << R.C;
  EXPECT_EQ(G->Width, R.Width) << Source << " " << R.C;
  EXPECT_EQ(G->Height, R.Height) << Source << " " << R.C;
}

std::string ReadWhole(const std::string& Path) {
  // Binary mode keeps every byte as stored, which a byte-for-byte comparison needs. A file that
  // cannot be opened gives an empty string, not an error, so the caller has to check the size.
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

}  // namespace

// Leaves no font, no substituted stream and an empty default-font table behind.
class EmbeddedTextFontTest : public ::testing::Test {
 protected:
  // Runs after a failed or skipped test body too, so an early exit does not leak its font or
  // stream into the next test. The null stream switches the module back to its built-in data.
  void TearDown() override {
    FinalizeEmbeddedTextFont();
    SetEmbeddedTextFontStream(nullptr, 0);
    SetAllDefaultFontData(nullptr);
    FreeDefaultFonts();
    FinalizeFreeType();
  }
};

// ---------------------------------------------------------------------------------------------
// The generator

TEST_F(EmbeddedTextFontTest, GeneratorStopsNamingTheCause) {
  if (!FreeTypeLibraryAvailable()) GTEST_SKIP() << "libfreetype.so.6 cannot be loaded";
  TAVREL_REQUIRE_DEJAVU();
  const std::string Sans = DejaVuFile("DejaVuSans.ttf");
  const auto& All = EmbeddedUIFontRanges;
  // The last range one code point shorter.
  uint32_t Shorter[std::size(EmbeddedUIFontRanges)][2];
  // Copies the two-dimensional table as one flat run of numbers, two for each range.
  std::copy(&All[0][0], &All[0][0] + 2 * std::size(All), &Shorter[0][0]);
  // Ending the last range at its own first code point drops exactly one, as that range has two:
  // the expected message counts 2046 instead of 2047 while the ranges stay at 95.
  Shorter[std::size(All) - 1][1] = Shorter[std::size(All) - 1][0];
  const uint32_t NoBreakSpace[][2] = {{65, 65}, {160, 160}};
  const uint32_t NoCharacter[][2] = {{0, 0}, {65, 65}};
  const uint32_t Wide[][2] = {{65, 65}, {0x2031, 0x2031}};
  struct TCase {
    const char* Name;
    std::string File;
    std::function<void(TEmbeddedFontSpec&)> Change;
    std::string Expected;
  };
  // A list of its own, with the counts it has.
  const auto Ranges = [](std::span<const uint32_t[2]> R) {
    // The span is captured by value but still points at the caller's array, so the arrays above
    // must live until the cases have run.
    return [R](TEmbeddedFontSpec& S) {
      S.Ranges = R;
      // Both counts equal the number of ranges only because each list passed here is made of
      // single code points. A wider range would trip the count check before the fault that the
      // case is after.
      S.ExpectedGlyphs = uint32_t(R.size());
      S.ExpectedRanges = uint32_t(R.size());
    };
  };
  const std::vector<TCase> Cases = {
      {"another face", DejaVuFile("DejaVuSans-Bold.ttf"), [](TEmbeddedFontSpec&) {},
       DejaVuFile("DejaVuSans-Bold.ttf") + " is DejaVu Sans Bold, not DejaVu Sans Book"},
      {"one range less", Sans,
       [&](TEmbeddedFontSpec& S) { S.Ranges = std::span<const uint32_t[2]>(All, std::size(All) - 1); },
       "The code point list has 2045 code points in 94 ranges, not 2047 in 95"},
      {"one code point less", Sans, [&](TEmbeddedFontSpec& S) { S.Ranges = Shorter; },
       "The code point list has 2046 code points in 95 ranges, not 2047 in 95"},
      {"renders nothing", Sans, Ranges(NoBreakSpace), "U+00A0 renders nothing"},
      {"no glyph", Sans, Ranges(NoCharacter), "No glyph for U+0000"},
      {"larger than a cell", Sans,
       [&](TEmbeddedFontSpec& S) {
         // The helper returns a function, which is applied at once to put in the list and its
         // counts; the size is then changed on top of that.
         Ranges(Wide)(S);
         S.Size = 40;
       },
       "larger than the 42x33 that a cell of 44x35 holds"},
  };
  for (const TCase& C : Cases) {
    // A fresh specification for each case, so that one case's change does not carry over to the
    // next.
    TEmbeddedFontSpec S = TextFontSpec();
    C.Change(S);
    TLogLines Log;
    std::string Raised;
    try {
      EmbeddedFontSource(C.File, S);
      // Reached only when the generator returns normally. The text matches no expected message, so
      // the check below fails and prints it as the outcome.
      Raised = "(nothing raised)";
    } catch (const embed_font::EEmbedFont& E) {
      Raised = E.what();
    }
    // Searches for a part of the message, since some cases give only its telling piece.
    EXPECT_NE(Raised.find(C.Expected), std::string::npos) << C.Name << ": " << Raised;
  }
}

TEST_F(EmbeddedTextFontTest, GeneratorGivesTheBuildsBytes) {
  if (!FreeTypeLibraryAvailable()) GTEST_SKIP() << "libfreetype.so.6 cannot be loaded";
  const std::string Built = ReadWhole(TAVREL_EMBEDDED_TEXT_FONT_SOURCE);
  // Stops on a missing or truncated file, which would otherwise show up only as an unexplained
  // mismatch.
  ASSERT_GT(Built.size(), 100000u);
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both texts, each over 100000 bytes
  // long.
  EXPECT_TRUE(EmbeddedFontSource(TAVREL_DEJAVU_SANS, TextFontSpec()) == Built);
}

TEST_F(EmbeddedTextFontTest, TellingRowsAsFreeTypeRendersThem) {
  TTextureFontData& F = *EmbeddedTextFont();
  // The embedded font needs no FreeType, so its half is checked before the test may skip. The same
  // rows are then expected of a fresh rendering, which ties the stored metrics to the real face.
  for (const TTellingRow& R : TellingRows) ExpectRow(F.Glyph(R.C, false), R, "embedded");
  if (!FreeTypeLibraryAvailable()) GTEST_SKIP() << "libfreetype.so.6 cannot be loaded";
  TAVREL_REQUIRE_DEJAVU();
  // Limits the fresh font to the code points of the table.
  TUnicodeCharSet S;
  for (const TTellingRow& R : TellingRows) S.Add(R.C);
  TTextureFontData Fresh(DejaVuFile("DejaVuSans.ttf"), 25, true, &S);
  for (const TTellingRow& R : TellingRows) ExpectRow(Fresh.Glyph(R.C, false), R, "FreeType");
}

// ---------------------------------------------------------------------------------------------
// The font

TEST_F(EmbeddedTextFontTest, OneFontOneRestoreAndTheFaceDescription) {
  // Later counts are relative to this one, since earlier tests may already have restored atlases.
  const uint32_t Restores = EmbeddedTextFontAtlasRestores();
  EXPECT_FALSE(EmbeddedTextFontHeld());
  TTextureFontData* F = EmbeddedTextFont();
  EXPECT_EQ(EmbeddedTextFont(), F);
  EXPECT_EQ(EmbeddedTextFontImage(), F->Image());
  // Two requests for the font and one for its image together cost a single restore.
  EXPECT_EQ(EmbeddedTextFontAtlasRestores(), Restores + 1);
  EXPECT_TRUE(EmbeddedTextFontHeld());
  EXPECT_EQ(F->Url(), "embedded-font:/DejaVu%20Sans");
  EXPECT_EQ(F->Image()->URL(), "embedded-font:/DejaVu%20Sans");
  EXPECT_TRUE(F->Image()->ValuesAsAlpha());
  EXPECT_EQ(F->Size(), 25);
  EXPECT_TRUE(F->AntiAliased());
  EXPECT_EQ(F->FamilyName(), "DejaVu Sans");
  EXPECT_EQ(F->StyleName(), "Book");
  EXPECT_FALSE(F->Bold());
  EXPECT_FALSE(F->Italic());
  EXPECT_FALSE(F->DistanceField());
  EXPECT_EQ(F->FallbackGlyphChar(), uint32_t('?'));
  int Glyphs = 0, Low = 0;
  // Walks the whole Unicode range, not just the expected list, so a glyph that does not belong
  // raises the count. Together with the loop over the ranges below, this pins the table to the
  // list from both sides.
  for (uint32_t C = 0; C <= 0x10FFFF; ++C)
    if (F->Glyph(C, false)) {
      ++Glyphs;
      if (C <= 255) ++Low;
    }
  EXPECT_EQ(Glyphs, 2047);
  EXPECT_EQ(Low, 192);
  for (const auto& R : EmbeddedUIFontRanges)
    for (uint32_t C = R[0]; C <= R[1]; ++C) EXPECT_NE(F->Glyph(C, false), nullptr) << C;

  // Finalised, nothing is held; the next request builds anew, and an atlas asked for first is the
  // one the font takes.
  FinalizeEmbeddedTextFont();
  EXPECT_FALSE(EmbeddedTextFontHeld());
  TGrayscaleImage* Atlas = EmbeddedTextFontImage();
  EXPECT_EQ(EmbeddedTextFontImage(), Atlas);
  EXPECT_EQ(EmbeddedTextFont()->Image(), Atlas);
  // One restore for the first font and one for the atlas requested after finalisation; the second
  // font took that atlas without another.
  EXPECT_EQ(EmbeddedTextFontAtlasRestores(), Restores + 2);
}

TEST_F(EmbeddedTextFontTest, AnAtlasHandedOverIsNoLongerHeld) {
  TGrayscaleImage* Restored = EmbeddedTextFontImage();
  // A font created this way belongs to the caller and takes over the atlas that the module was
  // holding.
  std::unique_ptr<TTextureFontData> Own = CreateEmbeddedTextFont();
  EXPECT_EQ(Own->Image(), Restored);
  // The module restores another atlas for the next font instead of handing out the taken one.
  const uint32_t Restores = EmbeddedTextFontAtlasRestores();
  TGrayscaleImage* Next = EmbeddedTextFontImage();
  // The first atlas is still alive inside Own, so different addresses really mean different
  // images.
  EXPECT_NE(Next, Restored);
  EXPECT_EQ(EmbeddedTextFontAtlasRestores(), Restores + 1);
  // Destroying the caller's font frees only its own atlas; the one restored since stays with the
  // module and goes into the shared font.
  Own.reset();
  EXPECT_EQ(EmbeddedTextFont()->Image(), Next);
  // A second font of its own while one is held: a fresh atlas again, the held font keeps its.
  std::unique_ptr<TTextureFontData> Second = CreateEmbeddedTextFont();
  EXPECT_NE(Second->Image(), Next);
  EXPECT_EQ(EmbeddedTextFont()->Image(), Next);
  // One restore for Next and one for the second font. The shared font used Next and added none.
  EXPECT_EQ(EmbeddedTextFontAtlasRestores(), Restores + 2);
}

TEST_F(EmbeddedTextFontTest, BadStreamRaisesHoldsNothingAndTheRealDataBuildAfresh) {
  const uint8_t* Real = embedded_text_font::AtlasRunLength;
  const uint32_t Size = embedded_text_font::AtlasRunLengthSize;
  // Leaves out the last byte, so the stream breaks off inside its final chunk.
  const std::vector<uint8_t> Short(Real, Real + Size - 1);
  std::vector<uint8_t> Long(Real, Real + Size);
  // The extra pair decodes to one more byte, which gives 4194305 where 2048 * 2048 = 4194304 are
  // expected.
  Long.insert(Long.end(), {1, 0});
  struct TCase {
    const std::vector<uint8_t>* Stream;
    std::string Expected;
  };
  const TCase Cases[] = {
      {&Short, Format("Compressed stream ended in the middle of leftover chunk (has size %d, should have size at "
                      "least %d)",
                      Size - 1, Size)},
      {&Long, "Decompressed stream size 4194305 is different than expected 4194304"},
  };
  for (const TCase& C : Cases) {
    // The module is given a pointer into the vector, so the vectors are declared outside the loop
    // and outlive their use.
    SetEmbeddedTextFontStream(C.Stream->data(), uint32_t(C.Stream->size()));
    const uint32_t Restores = EmbeddedTextFontAtlasRestores();
    EXPECT_EQ(Message([] { EmbeddedTextFont(); }), C.Expected);
    EXPECT_FALSE(EmbeddedTextFontHeld());
    EXPECT_EQ(Message([] { EmbeddedTextFontImage(); }), C.Expected);
    SetEmbeddedTextFontStream(nullptr, 0);
    TTextureFontData* F = EmbeddedTextFont();
    // Failed attempts count as well: two with the bad stream and one with the real data.
    EXPECT_EQ(EmbeddedTextFontAtlasRestores(), Restores + 3);
    // The restored atlas is whole: the ink of capital A is there.
    const TGlyph& A = *F->Glyph('A', false);
    uint32_t Ink = 0;
    for (uint32_t Y = 0; Y < A.Height; ++Y)
      for (uint32_t X = 0; X < A.Width; ++X) Ink += *F->Image()->PixelPtr(A.ImageX + X, A.ImageY + Y);
    // The threshold of 10200 equals 40 fully opaque pixels out of the 17 * 18 = 306 of this glyph,
    // so a blank or mostly empty atlas fails.
    EXPECT_GT(Ink, 255u * 40);
    // Without this the next case would be handed the held font and its bad stream would not be
    // read.
    FinalizeEmbeddedTextFont();
  }
}

// ---------------------------------------------------------------------------------------------
// The atlas layout

TEST_F(EmbeddedTextFontTest, OneGlyphPerCellAndNothingOutside) {
  TTextureFontData& F = *EmbeddedTextFont();
  const TGrayscaleImage& I = *F.Image();
  // The size and depth must hold before going on, because the mask and the pixel scan below index
  // one byte per pixel.
  ASSERT_EQ(I.Width(), 2048u);
  ASSERT_EQ(I.Height(), 2048u);
  ASSERT_EQ(I.Depth(), 1u);
  // One flag per atlas pixel, set where some glyph's picture covers it.
  std::vector<uint8_t> Inside(size_t(I.Width()) * I.Height(), 0);
  std::set<std::pair<uint32_t, uint32_t>> Cells;
  for (const auto& R : EmbeddedUIFontRanges)
    for (uint32_t C = R[0]; C <= R[1]; ++C) {
      const TGlyph& G = *F.Glyph(C, false);
      EXPECT_EQ(G.ImageX % TextCellWidth, 0u) << C;
      EXPECT_EQ(G.ImageY % TextCellHeight, 0u) << C;
      // The last column starts at 45 * 44 = 1980, so a row has 46 cells. 2047 glyphs then need 45
      // rows, the last starting at 44 * 35 = 1540.
      EXPECT_LE(G.ImageX, 1980u) << C;
      EXPECT_LE(G.ImageY, 1540u) << C;
      EXPECT_LE(G.Width, TextCellWidth - 2) << C;
      EXPECT_LE(G.Height, TextCellHeight - 2) << C;
      // The insertion reports false when another glyph already has this corner. With corners on
      // the grid and pictures smaller than a cell, distinct corners also rule out overlap.
      EXPECT_TRUE(Cells.insert({G.ImageX, G.ImageY}).second) << C << " shares its cell";
      const TRectangle Rect = F.GlyphImageRect(G);
      EXPECT_EQ(Rect.Left, int32_t(G.ImageX));
      EXPECT_EQ(Rect.Bottom, int32_t(G.ImageY));
      for (uint32_t Y = 0; Y < G.Height; ++Y)
        for (uint32_t X = 0; X < G.Width; ++X) Inside[size_t(G.ImageY + Y) * I.Width() + G.ImageX + X] = 1;
    }
  EXPECT_EQ(Cells.size(), 2047u);
  std::array<bool, 256> Seen{};
  size_t InkOutside = 0;
  const uint8_t* Pixels = I.RowPtr(0);
  // The mask and the image are both stored row by row, so one index addresses the same pixel in
  // each.
  for (size_t P = 0; P < Inside.size(); ++P) {
    Seen[Pixels[P]] = true;
    if (!Inside[P] && Pixels[P] != 0) ++InkOutside;
  }
  // Every grey level from 0 to 255 occurs somewhere, so an atlas reduced to fewer levels would
  // fail.
  EXPECT_EQ(std::count(Seen.begin(), Seen.end(), true), 256);
  EXPECT_EQ(InkOutside, 0u);
}

TEST_F(EmbeddedTextFontTest, GlyphPicturesAreFreeTypesBitmaps) {
  if (!FreeTypeLibraryAvailable()) GTEST_SKIP() << "libfreetype.so.6 cannot be loaded";
  TAVREL_REQUIRE_DEJAVU();
  TTextureFontData& F = *EmbeddedTextFont();
  InitFontManager();
  TFontManager& M = *FontManager();
  const int32_t Face = M.RequestFont(DejaVuFile("DejaVuSans.ttf"));
  for (const uint32_t C : {0x41u, 0x67u, 0x416u, 0x20ACu, 0xFFFDu}) {
    const std::unique_ptr<TStringBitMaps> Rendered = M.RenderGrayBitmaps(Face, UnicodeToUtf8(C), 25);
    const TGlyphBitmap& B = Rendered->Bitmaps(0);
    const TGlyph& G = *F.Glyph(C, false);
    // Equal sizes are required before the rows are compared, since the loop reads as many bytes as
    // the bitmap is wide.
    ASSERT_EQ(int32_t(G.Width), B.Width) << C;
    ASSERT_EQ(int32_t(G.Height), B.Height) << C;
    // The bitmap's top row first; the atlas's bottom row first.
    for (int32_t R = 0; R < B.Height; ++R) {
      // Flips the row order: in a bitmap 18 rows high, row 0 is compared with atlas row 17 of the
      // glyph.
      const uint8_t* Atlas = F.Image()->PixelPtr(G.ImageX, G.ImageY + uint32_t(B.Height - 1 - R));
      // Rows are stepped by the pitch, which can exceed the width, and only the width is compared.
      const uint8_t* Bitmap = B.Data.data() + size_t(R) * B.Pitch;
      ASSERT_EQ(std::vector<uint8_t>(Atlas, Atlas + B.Width), std::vector<uint8_t>(Bitmap, Bitmap + B.Width))
          << C << " row " << R;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Drawing

TEST_F(EmbeddedTextFontTest, BlankAndBoxGlyphs) {
  TTextureFontData& F = *EmbeddedTextFont();
  struct TCase {
    uint32_t C;
    uint32_t Width, Height, AdvanceX;
  };
  const TCase Cases[] = {
      {32, 0, 0, 8},     {8203, 0, 0, 0},  {65279, 0, 0, 0}, {65532, 0, 0, 0},
      {9, 13, 22, 15},   {10, 13, 22, 15}, {127, 13, 22, 15},
  };
  for (const TCase& K : Cases) {
    const TGlyph& G = *F.Glyph(K.C, false);
    EXPECT_EQ(G.Width, K.Width) << K.C;
    EXPECT_EQ(G.Height, K.Height) << K.C;
    // The advance is checked even for glyphs without a picture: a space moves the pen by 8, while
    // 8203, 65279 and 65532 do not move it.
    EXPECT_EQ(F.TextMove(UnicodeToUtf8(K.C)), Vector2Integer(int32_t(K.AdvanceX), 0)) << K.C;
    if (K.Width != 0) {
      // The face's empty box, the same for all three.
      EXPECT_EQ(G.X, -1) << K.C;
      EXPECT_EQ(G.Y, 3) << K.C;
    }
  }
  EXPECT_EQ(F.TextWidth("a b"), F.TextWidth("ab") + 8);
}

TEST_F(EmbeddedTextFontTest, CharactersOutsideTheTableDrawTheQuestionMark) {
  TTextureFontData& F = *EmbeddedTextFont();
  const TGlyph* Question = F.Glyph('?', false);
  TLogLines Log;
  std::string Text;
  // Builds 12 characters, U+00A0 and U+00AD in turn, each two bytes long in UTF-8.
  for (int I = 0; I < 6; ++I) Text += "\xC2\xA0\xC2\xAD";
  EXPECT_EQ(F.TextWidth(Text), 12 * int32_t(Question->AdvanceX));
  EXPECT_EQ(F.Glyph(160, true), Question);
  EXPECT_EQ(F.Glyph(173, true), Question);
  // Warnings stop after ten. As the two characters alternate, the first ten lookups give five of
  // each, and the remaining two in the text and the two direct calls add none.
  EXPECT_EQ(Log.CountContaining("Font is missing glyph for character \xC2\xA0 (Unicode number 160)"), 5);
  EXPECT_EQ(Log.CountContaining("Font is missing glyph for character \xC2\xAD (Unicode number 173)"), 5);
  EXPECT_EQ(Log.CountContaining("No further warnings about missing glyphs will be reported for this font (to avoid "
                                "slowing down the application by flooding the log with warnings)"),
            1);
  EXPECT_EQ(F.MissingGlyphWarnings(), 10);
}

// ---------------------------------------------------------------------------------------------
// The default-font table

TEST_F(EmbeddedTextFontTest, RegisteredEveryDefaultFontIsIt) {
  RegisterEmbeddedTextFont();
  TTextureFontData* F = EmbeddedTextFont();
  for (const TX3DFontFamily Family : {ffSerif, ffSans, ffTypewriter})
    for (const bool Bold : {false, true})
      for (const bool Italic : {false, true}) EXPECT_EQ(DefaultFontData(Family, Bold, Italic), F);
  // A font object made from an entry shares that entry's data, so its address and widths are those
  // of the embedded font.
  TTavrelFont* Object = DefaultFontObject(ffTypewriter, true, false);
  EXPECT_EQ(Object->FontData(), F);
  EXPECT_EQ(Object->Url(), "embedded-font:/DejaVu%20Sans");
  EXPECT_FLOAT_EQ(Object->TextWidth("Ahoj"), float(F->TextWidth("Ahoj")));
}

TEST_F(EmbeddedTextFontTest, FinalisationEmptiesOnlyTheEntriesHoldingIt) {
  RegisterEmbeddedTextFont();
  // Obtained before finalisation, to show that an object already handed out loses its data as
  // well.
  TTavrelFont* Object = DefaultFontObject(ffSerif, false, false);
  ASSERT_EQ(Object->FontData(), EmbeddedTextFont());
  TTextureFontDataInformation Info;
  Info.Size = 10;
  const std::unique_ptr<TTextureFontData> Other = TTextureFontData::CreateFromData(
      std::make_unique<TTextureFontData::TGlyphDictionary>(), std::make_unique<TGrayscaleImage>(8, 8, 1), Info);
  // Replaces one of the twelve entries with a font the module does not own; finalisation must
  // leave that entry alone.
  SetDefaultFontData(ffSans, true, true, Other.get());
  // The node module's finalisation may come later (its last cached model given back): its font
  // objects must not keep the freed data meanwhile.
  FinalizeEmbeddedTextFont();
  EXPECT_FALSE(EmbeddedTextFontHeld());
  for (const TX3DFontFamily Family : {ffSerif, ffSans, ffTypewriter})
    for (const bool Bold : {false, true})
      for (const bool Italic : {false, true})
        EXPECT_EQ(DefaultFontData(Family, Bold, Italic),
                  Family == ffSans && Bold && Italic ? Other.get() : nullptr);
  EXPECT_EQ(Object->FontData(), nullptr);
  EXPECT_FALSE(Object->FontLoaded());
  EXPECT_EQ(DefaultFontObject(ffSans, true, true)->FontData(), Other.get());
  // Other is destroyed when this body ends, before TearDown runs, so the table has to let go of it
  // here.
  SetAllDefaultFontData(nullptr);
}
