/*
 * Tests fonts converted to a texture atlas: glyph layout, fallback and warnings, measuring,
 * distance fields, size limits and broken input. The tests of the fixture render real DejaVu faces
 * through FreeType and are skipped when either is absent. The TextureFontDataFromData tests build
 * a font from ready glyphs and need neither. Opened faces live in a font manager shared by the
 * process, so tests that count faces or reuse a file name finalize FreeType first.
 */
#include "ui/fontdata/TavrelTextureFontData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>

#include "base/TavrelDynLib.h"
#include "base/TavrelFormat.h"
#include "files/TavrelDownload.h"
#include "ui/fontdata/FontDataTestUtils.h"
#include "ui/fontdata/TavrelInternalFreeType.h"

using namespace tavrel;
using namespace tavrel::testing;

namespace {

using TGlyph = TTextureFontData::TGlyph;

class TextureFontData : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the bodies need no check of their
    // own.
    if (!FreeTypeLibraryAvailable()) GTEST_SKIP() << "libfreetype.so.6 cannot be loaded";
    TAVREL_REQUIRE_DEJAVU();
  }
  const std::string Sans = DejaVuFile("DejaVuSans.ttf");
};

std::unique_ptr<TGlyph> MakeGlyph(int32_t Y, uint32_t Height, uint32_t AdvanceX = 10) {
  auto G = std::make_unique<TGlyph>();
  G->Y = Y;
  G->Height = Height;
  // The same width for every glyph, unlike AdvanceX, so a measurement that used widths by mistake
  // would give a different sum.
  G->Width = 8;
  G->AdvanceX = AdvanceX;
  return G;
}

// Builds a font from the given glyphs in the given order; the first one matters, as it is the last
// resort for the fallback. Elements of an initializer list are constant, so each glyph is copied
// into its own allocation.
std::unique_ptr<TTextureFontData> FromData(std::initializer_list<std::pair<uint32_t, TGlyph>> Glyphs) {
  auto D = std::make_unique<TTextureFontData::TGlyphDictionary>();
  for (const auto& [C, G] : Glyphs) D->AddOrSetValue(C, std::make_unique<TGlyph>(G));
  auto Image = std::make_unique<TGrayscaleImage>(8, 8);
  // Info has no URL field set here; the font reports the URL of its image.
  Image->SetURL("test:/atlas");
  TTextureFontDataInformation Info;
  Info.Size = 12;
  Info.AntiAliased = true;
  Info.FamilyName = "Family";
  Info.StyleName = "Style";
  Info.Italic = true;
  return TTextureFontData::CreateFromData(std::move(D), std::move(Image), Info);
}

}  // namespace

// The widest and highest glyphs are 14 pixels, so with 2 pixels of padding a cell is 16. A side of
// 128 gives 8 * 8 = 64 cells, too few for 95 glyphs, while 256 gives 16 a row and needs 6 rows.
TEST_F(TextureFontData, PrintableAsciiAtlas) {
  // Must exist before the font, because the message about the atlas is written by the constructor.
  TLogLines Log;
  TTextureFontData F(Sans, 14, true);
  EXPECT_EQ(F.Url(), Sans);
  EXPECT_EQ(F.Size(), 14);
  EXPECT_TRUE(F.AntiAliased());
  EXPECT_FALSE(F.DistanceField());
  EXPECT_EQ(F.FamilyName(), "DejaVu Sans");
  EXPECT_EQ(F.StyleName(), "Book");
  EXPECT_FALSE(F.Bold());
  EXPECT_FALSE(F.Italic());
  // The 95 printable characters, nothing below 32.
  uint32_t MaxW = 0, MaxH = 0;
  for (uint32_t C = 32; C <= 126; ++C) {
    const TGlyph* G = F.Glyph(C, false);
    ASSERT_NE(G, nullptr) << C;
    MaxW = std::max(MaxW, G->Width);
    MaxH = std::max(MaxH, G->Height);
  }
  // Without fallback, a character outside the requested set gives null.
  for (uint32_t C : {0u, 10u, 31u, 127u, 200u, 0x17Eu}) EXPECT_EQ(F.Glyph(C, false), nullptr) << C;
  // Glyphs of 14 x 14 at most: cells of 16 x 16, and 128 pixels would hold only 64 of them.
  EXPECT_EQ(MaxW, 14u);
  EXPECT_EQ(MaxH, 14u);
  ASSERT_NE(F.Image(), nullptr);
  EXPECT_EQ(F.Image()->Width(), 256u);
  EXPECT_EQ(F.Image()->Height(), 256u);
  EXPECT_TRUE(F.Image()->ValuesAsAlpha());
  EXPECT_EQ(F.Image()->URL(), Sans + "[font converted to a texture, size: 14, anti-aliased: True]");
  EXPECT_EQ(Log.CountContaining("Font: Creating image 256x256 to store glyphs of font \"" + Sans +
                                "\" (95 glyphs, max glyph size (including 2 pixel padding) is 16x16)"),
            1);
  // Cells in character order, rows bottom-up, 16 cells a row.
  for (uint32_t C = 32; C <= 126; ++C) {
    // For example 'H' is 72: 72 - 32 = 40, which is column 8 and row 2, so its cell starts at
    // (128, 32).
    const TGlyph* G = F.Glyph(C, false);
    EXPECT_EQ(G->ImageX, (C - 32) % 16 * 16) << C;
    EXPECT_EQ(G->ImageY, (C - 32) / 16 * 16) << C;
  }
  // The space advances and has no picture; 'H' has full-coverage stems, top row at the top.
  const TGlyph* Space = F.Glyph(' ', false);
  EXPECT_EQ(Space->Width, 0u);
  EXPECT_GT(Space->AdvanceX, 0u);
  EXPECT_EQ(F.TextWidth(" "), int32_t(Space->AdvanceX));
  const TGlyph* H = F.Glyph('H', false);
  EXPECT_EQ(H->Y, -1);  // bottom edge one row above the baseline row
  // Takes the strongest of the first four columns, because smoothing may leave the outermost
  // column of the stem faint.
  const auto StemMax = [&](uint32_t Row) {
    uint8_t M = 0;
    for (uint32_t X = 0; X < 4; ++X) M = std::max(M, *F.Image()->PixelPtr(H->ImageX + X, H->ImageY + Row));
    return M;
  };
  EXPECT_GT(StemMax(0), 128);
  EXPECT_GT(StemMax(H->Height - 1), 128);
  // The row just above the glyph belongs to the padding, so it must be empty.
  EXPECT_EQ(StemMax(H->Height), 0);
  // In the top row the middle of an H lies between its stems. A picture stored with a wrong width
  // or row order would likely show ink here.
  EXPECT_EQ(*F.Image()->PixelPtr(H->ImageX + H->Width / 2, H->ImageY + H->Height - 1), 0);
  // Nothing outside the cell area of the 95 glyphs.
  for (uint32_t Y = 6 * 16; Y < 256; ++Y)
    for (uint32_t X = 0; X < 256; ++X)
      if (Y >= 6 * 16 || X >= 15 * 16) {
        ASSERT_EQ(*F.Image()->PixelPtr(X, Y), 0) << X << " " << Y;
      }
  const TRectangle R = F.GlyphImageRect(*H);
  EXPECT_EQ(R.Left, int32_t(H->ImageX));
  EXPECT_EQ(R.Width, H->Width);
}

TEST_F(TextureFontData, FallbackAndWarningCap) {
  TTextureFontData F(Sans, 10, true);
  EXPECT_EQ(F.FallbackGlyphChar(), uint32_t('?'));
  TLogLines Log;
  // Twelve missing characters, 257 to 268. The first ten are reported, and the last two still get
  // the fallback glyph but no message.
  for (uint32_t C = 0x101; C <= 0x10C; ++C) EXPECT_EQ(F.Glyph(C, true), F.Glyph('?', false));
  EXPECT_EQ(F.MissingGlyphWarnings(), 10);
  EXPECT_EQ(Log.CountContaining("Warning: Font is missing glyph for character"), 10);
  EXPECT_EQ(Log.CountContaining("Font is missing glyph for character \xC4\x81 (Unicode number 257)"), 1);
  EXPECT_EQ(Log.CountContaining("No further warnings about missing glyphs will be reported for this font (to avoid "
                                "slowing down the application by flooding the log with warnings)"),
            1);
  // 267 is the eleventh missing character, the first one past the cap of 10.
  EXPECT_EQ(Log.CountContaining("(Unicode number 267)"), 0);
  // Without fallback nothing is written.
  EXPECT_EQ(F.Glyph(0x17E, false), nullptr);
  EXPECT_EQ(Log.CountContaining("(Unicode number 382)"), 0);
  // Measuring a text with missing characters uses the fallback.
  EXPECT_EQ(F.TextWidth("\xC5\xBE"), int32_t(F.Glyph('?', false)->AdvanceX));
}

TEST_F(TextureFontData, CharacterSetsAndNoGlyphs) {
  TUnicodeCharSet Empty;
  EXPECT_EQ(Message([&] { TTextureFontData F(Sans, 10, true, &Empty); }), "Cannot create a font with no glyphs");
  TUnicodeCharSet Zero;
  // Calls the Add of the base list directly, so the set holds the number 0 as its single entry.
  Zero.TCardinalList::Add(0);
  {
    TLogLines Log;
    // The set is not empty this time, but its one character yields no glyph, so the constructor
    // ends with the same error after writing two warnings.
    EXPECT_EQ(Message([&] { TTextureFontData F(Sans, 10, true, &Zero); }), "Cannot create a font with no glyphs");
    EXPECT_EQ(Log.CountContaining("Warning: Font: Font \"" + Sans + "\" does not contain glyph for character \"\" (index 0)"),
              1);
    EXPECT_EQ(Log.CountContaining("Warning: Font \"" + Sans + "\" does not contain requested character  (Unicode number 0)"),
              1);
  }
  // Characters the face lacks still get its missing-character glyph; the set stays the caller's.
  TUnicodeCharSet Some;
  Some.Add("A\xC5\xBE\xE4\xB8\x80");
  TTextureFontData F(Sans, 10, true, &Some);
  // The constructor must not add to or remove from the set it was given by pointer.
  EXPECT_EQ(Some.Count(), 3);
  EXPECT_NE(F.Glyph('A', false), nullptr);
  EXPECT_NE(F.Glyph(0x17E, false), nullptr);
  EXPECT_NE(F.Glyph(0x4E00, false), nullptr);
  // No '?', '_' or '.': the fallback is the first glyph.
  EXPECT_EQ(F.FallbackGlyphChar(), uint32_t('A'));
  EXPECT_EQ(F.Glyph('B', true), F.Glyph('A', false));
}

TEST_F(TextureFontData, ExactFitKeepsTheSide) {
  // The cells of the printable set at size 14 are 16 x 16; 64 of them fill 128 x 128 exactly.
  TTextureFontData All(Sans, 14, true);
  uint32_t Widest = 32, Highest = 32;
  // Finds the characters that decide the cell size. A subset without them could get smaller cells,
  // and 64 glyphs would no longer fill the side exactly.
  for (uint32_t C = 32; C <= 126; ++C) {
    if (All.Glyph(C, false)->Width > All.Glyph(Widest, false)->Width) Widest = C;
    if (All.Glyph(C, false)->Height > All.Glyph(Highest, false)->Height) Highest = C;
  }
  TUnicodeCharSet S;
  S.Add(Widest);
  S.Add(Highest);
  // The loop may meet Widest and Highest again. It ends by the count and not by the character, so
  // the set still ends up with 64 entries.
  for (uint32_t C = 32; S.Count() < 64; ++C) S.Add(C);
  TTextureFontData Probe(Sans, 14, true, &S);
  uint32_t MaxW = 0, MaxH = 0;
  for (uint32_t C : S) {
    MaxW = std::max(MaxW, Probe.Glyph(C, false)->Width);
    MaxH = std::max(MaxH, Probe.Glyph(C, false)->Height);
  }
  // The rest of the test only makes sense with 16-pixel cells, so it stops here if the subset
  // gives others.
  ASSERT_EQ(MaxW + 2, 16u);
  ASSERT_EQ(MaxH + 2, 16u);
  EXPECT_EQ(Probe.Image()->Width(), 128u);
  const TGlyph* Last = Probe.Glyph(S[63], false);
  // Cell 63 is column 7 of row 7, so it starts at 7 * 16 = 112 and ends at 128, the very edge.
  EXPECT_EQ(Last->ImageX, 7u * 16);
  EXPECT_EQ(Last->ImageY, 7u * 16);
  // One more glyph doubles the side.
  S.Add(uint32_t('~'));
  // The loop above gets no further than character 95, and '~' is 126. The count confirms that it
  // was new.
  ASSERT_EQ(S.Count(), 65);
  TTextureFontData Bigger(Sans, 14, true, &S);
  EXPECT_EQ(Bigger.Image()->Width(), 256u);
}

// Mono glyphs are stored in the same 8-bit atlas, with a set pixel as 255 and a clear one as 0.
TEST_F(TextureFontData, MonoGlyphsAreBlackAndWhite) {
  TTextureFontData F(Sans, 14, false);
  EXPECT_FALSE(F.AntiAliased());
  EXPECT_EQ(F.Image()->URL(), Sans + "[font converted to a texture, size: 14, anti-aliased: False]");
  const TGrayscaleImage& I = *F.Image();
  size_t Set = 0;
  for (uint32_t P = 0; P < I.Width() * I.Height(); ++P) {
    const uint8_t V = I.Pixels()[P];
    ASSERT_TRUE(V == 0 || V == 255);
    Set += V == 255;
  }
  EXPECT_GT(Set, 500u);
  const TGlyph* H = F.Glyph('H', false);
  // Unlike the smoothed case, the stem is expected right in the first column.
  EXPECT_EQ(*I.PixelPtr(H->ImageX, H->ImageY + H->Height / 2), 255);
}

TEST_F(TextureFontData, DistanceField) {
  TUnicodeCharSet S;
  // The order matters below: the space is the second entry, so its ImageX equals the width of one
  // cell.
  S.Add("H \xE2\x96\xA0");  // H, space, black square
  TTextureFontData Plain(Sans, 40, true, &S);
  TTextureFontData DF(Sans, 40, true, &S, true);
  EXPECT_TRUE(DF.DistanceField());
  EXPECT_EQ(DF.Padding(), 6);
  const TGlyph* PH = Plain.Glyph('H', false);
  const TGlyph* DH = DF.Glyph('H', false);
  // The padding of 6 is added on both sides, which makes 12 in each direction.
  EXPECT_EQ(DH->Width, PH->Width + 12);
  EXPECT_EQ(DH->Height, PH->Height + 12);
  // The space has no picture of its own, so its width is the padding alone.
  EXPECT_EQ(DF.Glyph(' ', false)->Width, 12u);
  // Cells 24 pixels wider and taller: the second glyph's cell starts one cell further.
  const uint32_t PlainCell = Plain.Glyph(' ', false)->ImageX;
  // The glyph grows by 12 but its cell by 24, so the gap between neighbours grows by 12 as well.
  EXPECT_EQ(DF.Glyph(' ', false)->ImageX, PlainCell + 24);
  // The measures and the image rectangle leave the padding out.
  EXPECT_EQ(DF.TextHeight("H"), Plain.TextHeight("H"));
  EXPECT_EQ(DF.TextHeightBase("H"), Plain.TextHeightBase("H"));
  const TRectangle R = DF.GlyphImageRect(*DH);
  // The rectangle starts past the padding and has the plain glyph's width, so layout need not know
  // about distance fields.
  EXPECT_EQ(R.Left, int32_t(DH->ImageX) + 6);
  EXPECT_EQ(R.Width, PH->Width);
  // The square: 255 deep inside, at least 128 on its full pixels, below 128 outside it.
  const TGlyph* Sq = DF.Glyph(0x25A0, false);
  const TGlyph* PSq = Plain.Glyph(0x25A0, false);
  // In a much smaller square even the centre would be close to an edge, and the check for 255
  // below could fail.
  ASSERT_GT(PSq->Width, 14u);
  const TGrayscaleImage& I = *DF.Image();
  const TGrayscaleImage& PI = *Plain.Image();
  EXPECT_EQ(*I.PixelPtr(Sq->ImageX + Sq->Width / 2, Sq->ImageY + Sq->Height / 2), 255);
  for (uint32_t Y = 0; Y < Sq->Height; ++Y)
    for (uint32_t X = 0; X < Sq->Width; ++X) {
      // The subtractions are unsigned and rely on the padded glyph being at least 12 pixels in
      // each direction.
      const bool InBitmap = X >= 6 && Y >= 6 && X < Sq->Width - 6 && Y < Sq->Height - 6;
      // Shifts by the padding to find the same pixel in the plain atlas: X = 6 is its column 0.
      // Outside the bitmap the coverage counts as 0, and the plain atlas is not read.
      const uint8_t Coverage = InBitmap ? *PI.PixelPtr(PSq->ImageX + X - 6, PSq->ImageY + Y - 6) : 0;
      const uint8_t V = *I.PixelPtr(Sq->ImageX + X, Sq->ImageY + Y);
      if (Coverage == 255) {
        EXPECT_GE(V, 128) << X << " " << Y;
      }
      // Partly covered pixels, 1 to 254, are left unchecked, as the outline runs through them.
      if (Coverage == 0) {
        EXPECT_LT(V, 128) << X << " " << Y;
      }
    }
  // A distance-field font that is not anti-aliased is computed from 8-bit coverage all the same.
  TTextureFontData DFMono(Sans, 40, false, &S, true);
  EXPECT_EQ(DFMono.Glyph(0x25A0, false)->Width, Sq->Width);
  // Reads at the position found in DF, which works because both fonts lay out the same set with
  // the same glyph sizes.
  EXPECT_EQ(*DFMono.Image()->PixelPtr(Sq->ImageX + Sq->Width / 2, Sq->ImageY + Sq->Height / 2), 255);
}

TEST_F(TextureFontData, EachFileIsOpenedOnce) {
  // Starts from no open faces, so the counts below do not depend on the tests that ran before.
  FinalizeFreeType();
  TTextureFontData A(Sans, 10, true);
  TTextureFontData B(Sans, 12, false);
  TTextureFontData C(Sans, 10, true);
  ASSERT_NE(FontManager(), nullptr);
  EXPECT_EQ(FontManager()->FontsCount(), 1);
  // Three fonts, but only the sizes 10 and 12; the third font reuses the first one's size.
  EXPECT_EQ(FontManager()->GetFont(0)->SizesCount(), 2);
  // The same glyphs from the cached face.
  EXPECT_EQ(A.TextWidth("Hello"), C.TextWidth("Hello"));
  TTextureFontData Serif(DejaVuFile("DejaVuSerif-Bold.ttf"), 10, true);
  EXPECT_EQ(FontManager()->FontsCount(), 2);
  EXPECT_EQ(Serif.FamilyName(), "DejaVu Serif");
  EXPECT_EQ(Serif.StyleName(), "Bold");
  EXPECT_TRUE(Serif.Bold());
  EXPECT_FALSE(Serif.Italic());
  // The oblique and italic faces come with fonts-dejavu-extra.
  if (::access(DejaVuFile("DejaVuSerif-BoldItalic.ttf").c_str(), R_OK) == 0) {
    TTextureFontData Italic(DejaVuFile("DejaVuSerif-BoldItalic.ttf"), 10, true);
    EXPECT_TRUE(Italic.Bold());
    EXPECT_TRUE(Italic.Italic());
    EXPECT_EQ(Italic.StyleName(), "Bold Italic");
  }
  FinalizeFreeType();
}

namespace {
// The growth of the resident memory from now to the end of Run (0 when it cannot be read).
uint64_t ResidentGrowth(const std::function<void()>& Run) {
  // Finds a line such as "VmRSS:   1234 kB". The number parser skips the blanks and stops at the
  // unit, and 1234 * 1024 gives 1263616 bytes. A field that is not found counts as 0.
  const auto Read = [](const char* Field) -> uint64_t {
    std::ifstream In("/proc/self/status");
    std::string Line;
    while (std::getline(In, Line))
      if (Line.rfind(Field, 0) == 0) return std::stoull(Line.substr(std::strlen(Field))) * 1024;
    return 0;
  };
  // Writing 5 resets the peak to the present size.
  std::ofstream("/proc/self/clear_refs") << "5";
  // Read after the peak was reset. The temporary stream above is closed at the end of its own
  // statement, so the reset has been written by now.
  const uint64_t Before = Read("VmRSS:");
  Run();
  const uint64_t Peak = Read("VmHWM:");
  // The comparison keeps the unsigned subtraction from wrapping when the peak could not be read or
  // did not rise.
  return Peak > Before ? Peak - Before : 0;
}
}  // namespace

TEST_F(TextureFontData, HugeGlyphsStayWithinTheAtlasLimit) {
  // A face at absurd sizes, and an ordinary one with a small limit: the atlas keeps to the limit,
  // the glyphs it cannot hold (the largest) are left out with one warning before any of their
  // pixels are made, and the rest of the font works.
  struct TCase {
    int32_t Size;
    // A limit that is not a power of two is rounded down to one, so 100 becomes 64.
    uint32_t MaxAtlasSide, ExpectedLimit;
  };
  for (const TCase& K : {TCase{2000, DefaultMaxFontAtlasSide, 8192}, TCase{20000, DefaultMaxFontAtlasSide, 8192},
                         TCase{20, 100, 64}}) {
    SCOPED_TRACE(::testing::Message() << "size " << K.Size << ", limit " << K.MaxAtlasSide);
    TLogLines Log;
    std::unique_ptr<TTextureFontData> F;
    // The null character set asks for the default one, the 95 printable characters. The font is
    // built inside the measured call and kept in F for the checks.
    const uint64_t Growth = ResidentGrowth(
        [&] { F = std::make_unique<TTextureFontData>(Sans, K.Size, true, nullptr, false, K.MaxAtlasSide); });
    const uint32_t Side = F->Image()->Width();
    ASSERT_LE(Side, K.ExpectedLimit);
    // An atlas of 8192 x 8192 at one byte a pixel takes 64 MiB, so 600 MiB leaves room for working
    // memory but not for rendering the oversized glyphs first.
    EXPECT_LT(Growth, uint64_t(600) << 20);
    const std::vector<std::string> Warnings = Log.LinesContaining("too large for a glyph atlas of at most " +
                                                                  Format("%dx%d", K.ExpectedLimit, K.ExpectedLimit));
    // One warning covers the whole font, however many glyphs are left out. The assertion also
    // guards the access to Warnings[0].
    ASSERT_EQ(Warnings.size(), 1u);
    EXPECT_NE(Warnings[0].find("Font \"" + Sans + "\" at size " + Format("%d", K.Size)), std::string::npos)
        << Warnings[0];
    // The widest letter is out; what is in lies inside the atlas and draws.
    EXPECT_EQ(F->Glyph('W', false), nullptr);
    int Kept = 0;
    for (uint32_t C = 32; C <= 126; ++C)
      if (const TGlyph* G = F->Glyph(C, false)) {
        ++Kept;
        EXPECT_LE(G->ImageX + G->Width, Side) << C;
        EXPECT_LE(G->ImageY + G->Height, Side) << C;
      }
    // Some glyphs must survive and some must be missing; otherwise the case would not test the
    // limit.
    EXPECT_GT(Kept, 0);
    EXPECT_LT(Kept, 95);
    ASSERT_NE(F->FallbackGlyph(), nullptr);
    // 'W' was left out, so each of the two letters measures as the fallback glyph.
    EXPECT_EQ(F->TextWidth("WW"), 2 * int32_t(F->FallbackGlyph()->AdvanceX));
  }
}

TEST_F(TextureFontData, BadFiles) {
  EXPECT_EQ(Message([] { TTextureFontData F("", 10, true); }), "Cannot create a font from an empty URL");
  TTempDir D;
  EXPECT_THROW(TTextureFontData(D / "missing.ttf", 10, true), EDownloadError);
  WriteFile(D / "text.ttf", "not a font");
  const std::string E = Message([&] { TTextureFontData F(D / "text.ttf", 10, true); });
  // Only the start and the end of the message are checked, since the error number between them
  // comes from FreeType.
  EXPECT_NE(E.find(" while loading font 0 from file " + (D / "text.ttf")), std::string::npos) << E;
  EXPECT_EQ(E.rfind("Error ", 0), 0u) << E;
}

TEST_F(TextureFontData, DamagedFontFiles) {
  // Cut and scrambled copies of a real face: a font or a clear error, never a crash.
  const std::string Good = ReadFile(Sans);
  TTempDir D;
  uint32_t Seed = 7;
  // The cuts range from a bare 12 bytes to a file that lacks just its last byte.
  for (size_t Cut : {size_t(12), size_t(200), size_t(5000), Good.size() / 3, Good.size() - 1}) {
    for (int Scramble = 0; Scramble < 2; ++Scramble) {
      std::string Data = Good.substr(0, Cut);
      if (Scramble)
        for (size_t I = 0; I < Data.size(); I += 97) {
          // A simple generator with a fixed start value, so each run damages the files in the same
          // way. Seed is carried over between files, and its unsigned overflow is well defined.
          Seed = Seed * 1103515245u + 12345u;
          Data[I] = static_cast<char>(Seed >> 16);
        }
      WriteFile(D / "damaged.ttf", Data);
      // The font manager keeps faces by URL, and each round writes to the same name. Without this
      // a face opened in one round could be served again in the next, and the new file would never
      // be read.
      FinalizeFreeType();
      // Both outcomes pass: a font with an image, or an Exception with a text. An exception of
      // another type is not caught here and fails the test.
      try {
        TTextureFontData F(D / "damaged.ttf", 12, true);
        EXPECT_NE(F.Image(), nullptr);
      } catch (const Exception& E) {
        EXPECT_FALSE(std::string(E.what()).empty());
      }
    }
  }
  // Drops the last face before the temporary directory goes out of scope.
  FinalizeFreeType();
}

TEST_F(TextureFontData, WithoutFreeType) {
  // A library that is already loaded would still work, so it is dropped before loading is
  // disabled.
  FinalizeFreeType();
  DynamicLibrariesDisabled = true;
  // The flag is global. Resetting it in a destructor restores it even when the test is left early,
  // so that later tests can load FreeType again.
  struct TRestore {
    ~TRestore() { DynamicLibrariesDisabled = false; }
  } Restore;
  // The second round shows that a failed load leaves nothing behind that changes the error.
  for (int I = 0; I < 2; ++I) EXPECT_THROW(TTextureFontData(Sans, 10, true), EFreeTypeLibraryNotFound);
  // Font data from ready glyphs needs no FreeType.
  EXPECT_NO_THROW(FromData({{'a', TGlyph{}}}));
}

TEST(TextureFontDataFromData, MeasuresAndLookups) {
  auto D = std::make_unique<TTextureFontData::TGlyphDictionary>();
  // Y counts downwards to the bottom edge: -1 puts 'a' one row above the baseline, and 3 puts 'b'
  // three rows below it.
  D->AddOrSetValue('a', MakeGlyph(-1, 15, 7));
  D->AddOrSetValue('b', MakeGlyph(3, 15, 9));
  D->AddOrSetValue(0x17E, MakeGlyph(0, 10, 5));
  auto Image = std::make_unique<TGrayscaleImage>(16, 16);
  Image->SetURL("embedded-font:/Test");
  TTextureFontDataInformation Info;
  Info.Size = 20;
  Info.AntiAliased = true;
  Info.FamilyName = "Test Sans";
  Info.StyleName = "Book";
  Info.Bold = true;
  // Taken before the move, to show later that the font kept this very image and not a copy.
  TGrayscaleImage* ImagePtr = Image.get();
  auto F = TTextureFontData::CreateFromData(std::move(D), std::move(Image), Info);
  EXPECT_EQ(F->Url(), "embedded-font:/Test");
  EXPECT_EQ(F->Image(), ImagePtr);
  EXPECT_EQ(F->Size(), 20);
  EXPECT_TRUE(F->AntiAliased());
  EXPECT_FALSE(F->DistanceField());
  EXPECT_EQ(F->FamilyName(), "Test Sans");
  EXPECT_EQ(F->StyleName(), "Book");
  EXPECT_TRUE(F->Bold());
  EXPECT_FALSE(F->Italic());
  // The bottom of 'a' is at 1 and its top at 1 + 15 = 16. Both heights are 16, because TextHeight
  // reaches down to the baseline when nothing goes below it.
  EXPECT_EQ(F->TextHeight("a"), 16);
  EXPECT_EQ(F->TextHeightBase("a"), 16);
  // The bottom of 'b' is at -3 and its top at 12, so the full height is 15 and the part above the
  // baseline 12.
  EXPECT_EQ(F->TextHeight("b"), 15);
  EXPECT_EQ(F->TextHeightBase("b"), 12);
  EXPECT_EQ(F->TextHeight(""), 0);
  EXPECT_EQ(F->TextHeightBase(""), 0);
  // The advances 7 + 9 + 5; the last character takes two bytes but counts once.
  EXPECT_EQ(F->TextWidth("ab\xC5\xBE"), 21);
  EXPECT_EQ(F->TextMove("ab"), (TVector2Integer{16, 0}));
  // The walk stops at a zero byte.
  EXPECT_EQ(F->TextWidth(std::string("a\0b", 3)), 7);
  // No '?', '_' or '.': the first glyph given.
  EXPECT_EQ(F->FallbackGlyphChar(), uint32_t('a'));
  EXPECT_EQ(F->Glyph('z', true), F->Glyph('a', false));
  EXPECT_EQ(F->Glyph(0x17E, false)->AdvanceX, 5u);
  EXPECT_EQ(F->Glyph(0x17F, false), nullptr);
}

TEST(TextureFontDataFromData, FallbackOrder) {
  // The glyphs are deliberately given in another order than the preference, which is '?', then
  // '_', then '.', then the first glyph.
  EXPECT_EQ(FromData({{'a', TGlyph{}}, {'.', TGlyph{}}, {'_', TGlyph{}}})->FallbackGlyphChar(), uint32_t('_'));
  EXPECT_EQ(FromData({{'?', TGlyph{}}, {'.', TGlyph{}}, {'_', TGlyph{}}})->FallbackGlyphChar(), uint32_t('?'));
  EXPECT_EQ(FromData({{'a', TGlyph{}}, {'.', TGlyph{}}})->FallbackGlyphChar(), uint32_t('.'));
  auto F = FromData({{'a', TGlyph{}}});
  EXPECT_EQ(F->Url(), "test:/atlas");
  EXPECT_TRUE(F->Italic());
}

TEST(TextureFontDataFromData, EmptyDictionary) {
  // An empty dictionary is accepted here, unlike an empty character set in the constructor that
  // renders a file.
  auto F = TTextureFontData::CreateFromData(std::make_unique<TTextureFontData::TGlyphDictionary>(),
                                            std::make_unique<TGrayscaleImage>(8, 8), TTextureFontDataInformation{});
  TLogLines Log;
  EXPECT_EQ(F->Glyph('a', false), nullptr);
  // With no glyph at all there is no fallback either, so callers must expect null even when they
  // ask for one.
  EXPECT_EQ(F->Glyph('a', true), nullptr);
  EXPECT_EQ(F->Glyph(0x17E, true), nullptr);
  // The two lookups with fallback count; the one without it is silent.
  EXPECT_EQ(F->MissingGlyphWarnings(), 2);
  EXPECT_EQ(Log.CountContaining("Font is missing glyph for character a (Unicode number 97)"), 1);
  EXPECT_EQ(F->TextWidth("abc"), 0);
  EXPECT_EQ(F->TextHeight("abc"), 0);
}

TEST(TextureFontDataFromData, NoEmbeddedFontsByUrl) {
  // Even the URL that the built-in font reports as its own is not resolved by this lookup.
  EXPECT_EQ(GetEmbeddedFont("embedded-font:/DejaVu%20Sans"), nullptr);
  EXPECT_EQ(GetEmbeddedFont(""), nullptr);
  EXPECT_EQ(GetEmbeddedFont("file:///usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), nullptr);
}
