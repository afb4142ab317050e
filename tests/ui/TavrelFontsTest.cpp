/*
 * Checks fonts from measuring and line breaking up to the drawn pixels. A double with fixed
 * metrics gives exact numbers for the measurement cache, the property stack and the fonts that
 * forward to other fonts, while real TrueType files and a generated glyph grid exercise loading
 * and drawing. Setting TargetImage sends a print to an image in memory instead of the screen,
 * which gives the OpenGL output something to be compared with. Screen prints are batched, so a
 * flush has to come before pixels or draw calls are read. Tests that need the DejaVu files are
 * skipped without them, and the OpenGL tests return early when there is no context.
 */
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "base/TavrelDynLib.h"
#include "base/TavrelExceptions.h"
#include "base/TavrelUnicode.h"
#include "files/TavrelComponentSerialize.h"
#include "glbase/GLBaseTestUtils.h"
#include "glbase/TavrelGLImages.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelRenderContext.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "ui/TavrelFonts.h"
#include "ui/fontdata/FontDataTestUtils.h"
#include "ui/FreeTypeTestEnvironment.h"
#include "ui/fontdata/TavrelInternalFreeType.h"
#include "ui/fontdata/TavrelTextureFontData.h"

namespace tavrel {
namespace {

using testing::DejaVuAvailable;
using testing::DejaVuFile;

// Every character is 10 wide; "y" is 14 high, everything else 10; counts Measure calls.
class TTestFont : public TTavrelAbstractFont {
 public:
  explicit TTestFont(TComponent* Owner = nullptr) : TTavrelAbstractFont(Owner) {}
  // Counts and then lets the base do the real measuring, so Measures tells how many times the
  // cached values had to be computed anew.
  void Measure(float& H, float& C, float& D) override {
    ++Measures;
    TTavrelAbstractFont::Measure(H, C, D);
  }
  bool FontLoaded() const override { return true; }
  void Print(float X, float Y, const TTavrelColor&, const std::string& S) override {
    Printed.push_back({X, Y, S});
  }
  // Counts code points rather than bytes: "a\xC5\xBE" has three bytes but is 20 wide.
  float TextWidth(const std::string& S) override { return 10.0f * float(Utf8Length(S)); }
  // Looking for the byte 'y' is enough, as bytes of multi-byte UTF-8 characters are never ASCII.
  // The extra 4 over the base height of 10 is what the descender tests measure.
  float TextHeight(const std::string& S) override { return S.find('y') != std::string::npos ? 14.0f : 10.0f; }
  float TextHeightBase(const std::string&) override { return 10.0f; }
  TVector2 TextMove(const std::string& S) override { return {TextWidth(S), 0}; }
  struct TPrinted {
    float X, Y;
    std::string S;
  };
  std::vector<TPrinted> Printed;
  int Measures = 0;
};

TEST(AbstractFont, MeasurementCache) {
  TTestFont F;
  F.SetSize(10);
  // -1 means that no valid measurement is held. The first Height call makes one, and
  // DescenderHeight then reuses it, which is why Measures is 1 after both.
  EXPECT_EQ(F.MeasuredSize(), -1);
  EXPECT_EQ(F.Height(), 14);
  EXPECT_EQ(F.DescenderHeight(), 4);
  EXPECT_EQ(F.Measures, 1);
  // The double ignores the size, so Height stays 14 and only the count of Measure calls shows that
  // the new size dropped the cache.
  F.SetSize(12);
  EXPECT_EQ(F.Height(), 14);
  EXPECT_EQ(F.Measures, 2);
  F.SetOutline(0);  // unchanged: stays valid
  F.Height();
  EXPECT_EQ(F.Measures, 2);
  F.SetOutline(1);
  F.Height();
  EXPECT_EQ(F.Measures, 3);
  // Drops the measurement even though neither size nor outline has changed.
  F.FontChanged();
  F.Height();
  EXPECT_EQ(F.Measures, 4);
}

TEST(AbstractFont, DescenderReferenceTexts) {
  testing::TLogLines Log;
  TTestFont F;
  // An empty text is the accepted way to ask for no descender: the height is 0 and nothing is
  // logged.
  F.SetMeasureDescenderHeight("");
  EXPECT_EQ(F.DescenderHeight(), 0);
  EXPECT_EQ(Log.CountContaining("MeasureDescenderHeight"), 0);
  F.SetMeasureDescenderHeight("y");
  EXPECT_EQ(F.DescenderHeight(), 0);
  EXPECT_EQ(Log.CountContaining("MeasureDescenderHeight must have 0 or 2 Unicode characters, but has 1: \"y\""), 1);
  // "a" is 10 high and "y" 14, so the difference would be -4; the descender height is held at 0
  // instead.
  F.SetMeasureDescenderHeight("ay");  // the first lower than the second
  EXPECT_EQ(F.DescenderHeight(), 0);
  F.SetMeasureDescenderHeight("\xC5\xBE" "y");  // two code points, three bytes
  EXPECT_EQ(F.DescenderHeight(), 0);
  // The height of the first character less that of the second: 14 - 10 = 4.
  F.SetMeasureDescenderHeight("y\xC5\xBE");
  EXPECT_EQ(F.DescenderHeight(), 4);
}

TEST(AbstractFont, PropertiesStack) {
  TTestFont F;
  EXPECT_THROW(F.PopProperties(), Exception);
  F.SetSize(10);
  // Fills the cache at size 10, so that the test can see whether the measurement survives the push
  // and pop.
  F.Height();
  F.PushProperties();
  // The pop brings back size 10 together with its measurement: MeasuredSize is 10 again without
  // another Height call.
  F.SetSize(30);
  F.SetOutline(0);
  F.PopProperties();
  EXPECT_EQ(F.Size(), 10);
  EXPECT_EQ(F.MeasuredSize(), 10);  // outline did not differ
  F.PushProperties();
  // Here the outline differs from the saved one, so the pop restores the properties but drops the
  // measurement, and the next Height has to measure again.
  F.SetOutline(3);
  F.OutlineColor = {1, 0, 0, 1};
  F.PopProperties();
  EXPECT_EQ(F.Outline(), 0u);
  EXPECT_EQ(F.OutlineColor.X, 0);
  EXPECT_EQ(F.OutlineColor.W, 1);
  EXPECT_EQ(F.MeasuredSize(), -1);
  // Both pushes have been popped by now, so one more pop finds the stack empty and throws.
  EXPECT_THROW(F.PopProperties(), Exception);
  EXPECT_EQ(F.Height(), 14);
}

TEST(AbstractFont, UnbalancedStackWarnsAtDestruction) {
  testing::TLogLines Log;
  {
    // The inner scope destroys the font while Log is still listening; the warning comes from the
    // destructor.
    TTestFont F;
    F.PushProperties();
  }
  EXPECT_EQ(Log.CountContaining("TTavrelAbstractFont.FPropertiesStack not empty"), 1);
}

// Copies the list into a vector, which EXPECT_EQ can compare and print when a case fails.
std::vector<std::string> ToVector(const TTavrelStringList& L) {
  std::vector<std::string> R;
  for (int32_t I = 0; I < L.Count(); ++I) R.push_back(L[I]);
  return R;
}

TEST(AbstractFont, BreakLines) {
  TTestFont F;
  struct TCase {
    std::string Text;
    float Width;
    std::vector<std::string> Expected;
  };
  // At least one character goes into each piece, so even a width of 5 makes progress. An empty
  // text adds no line at all. The literal with "bc" is split because b and c are hex digits and
  // would otherwise be read as part of the escape before them.
  const TCase Cases[] = {
      // "abc d" fits (50), "abc de" does not: cut at the space, the space dropped.
      {"abc def", 50, {"abc", "def"}},
      {"abc def", 70, {"abc def"}},  // equal width still fits
      {"abc", 5, {"a", "b", "c"}},   // narrower than any character
      // "def ghi" breaks after "def" with no white space in the head; " ghi" then breaks at its
      // leading space, leaving an empty line.
      {"abcdef ghi", 30, {"abc", "def", "", "ghi"}},
      {" abc", 20, {"", "ab", "c"}},
      {"", 5, {}},
      {"a\xC5\xBE" "bc", 20, {"a\xC5\xBE", "bc"}},
  };
  for (const TCase& C : Cases) {
    // BreakLines appends to the list it gets, so each case needs a fresh one.
    TTavrelStringList Broken;
    F.BreakLines(C.Text, Broken, C.Width);
    EXPECT_EQ(ToVector(Broken), C.Expected) << C.Text << " at " << C.Width;
  }
  // Lines already present are kept as they are.
  TTavrelStringList Broken;
  Broken.Add("long line kept");
  F.BreakLines("ab cd", Broken, 30);
  EXPECT_EQ(ToVector(Broken), (std::vector<std::string>{"long line kept", "ab", "cd"}));
}

TEST(AbstractFont, PrintStringsAndWidths) {
  TTestFont F;
  // Without this the measured height would be 14, as in the cache test, and the expected Y values
  // below would not hold.
  F.SetMeasureHeight("AB");  // Height 10
  TTavrelStringList Lines;
  Lines.Add("a");
  Lines.Add("bbb");
  Lines.Add("cc");
  F.PrintStrings(100, 5, {1, 1, 1, 1}, Lines, false, 2, hpLeft);
  ASSERT_EQ(F.Printed.size(), 3u);
  // The last line stands at the given Y and the others are stacked above it in steps of Height
  // plus the extra spacing, 10 + 2 = 12: 5, then 17, then 29.
  EXPECT_EQ(F.Printed[0].Y, 29);
  EXPECT_EQ(F.Printed[1].Y, 17);
  EXPECT_EQ(F.Printed[2].Y, 5);
  F.Printed.clear();
  F.PrintStrings(100, 5, {1, 1, 1, 1}, Lines, false, 2, hpMiddle);
  // "bbb" is 30 wide, so centring it on X = 100 starts it at 100 - 15 = 85, and aligning its right
  // edge there starts it at 100 - 30 = 70.
  EXPECT_EQ(F.Printed[1].X, 85);
  F.Printed.clear();
  F.PrintStrings(100, 5, {1, 1, 1, 1}, Lines, false, 2, hpRight);
  EXPECT_EQ(F.Printed[1].X, 70);
  // A value outside the enumeration has to raise an error rather than fall back to some alignment.
  EXPECT_THROW(F.PrintStrings(0, 0, {1, 1, 1, 1}, Lines, false, 0, THorizontalPosition(7)), EInternalError);
  EXPECT_EQ(F.MaxTextWidth(Lines), 30);
  EXPECT_EQ(F.MaxTextWidth(TTavrelStringList()), 0);
}

TEST(AbstractFont, FontChangedTellsListeners) {
  TTestFont F;
  int Calls = 0;
  struct TListener {
    int* Calls;
    void Changed(TObject*) { ++*Calls; }
  } L{&Calls};
  F.AddFontSizeChangeNotification(TNotifyEvent(&L, &TListener::Changed));
  F.FontChanged();
  EXPECT_EQ(Calls, 1);
  // A second event made from the same object and method counts as equal to the registered one, so
  // the caller need not keep the first to remove it.
  F.RemoveFontSizeChangeNotification(TNotifyEvent(&L, &TListener::Changed));
  F.FontChanged();
  EXPECT_EQ(Calls, 1);
}

// ---------------------------------------------------------------------------------------------
// Texture font

class TextureFont : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so the tests of this fixture can load
    // the files without checking again.
    if (!DejaVuAvailable()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  }
};

TEST_F(TextureFont, FreshFontDrawsNothing) {
  TTavrelFont F(nullptr);
  EXPECT_FALSE(F.FontLoaded());
  // A font without data measures 0 and ignores prints without an error, and the print creates no
  // image to draw from.
  EXPECT_EQ(F.TextWidth("Hello"), 0);
  F.Print(0, 0, {1, 1, 1, 1}, "Hello");
  EXPECT_EQ(F.DrawableImage(), nullptr);
}

TEST_F(TextureFont, LoadAndScale) {
  TTavrelFont F(nullptr);
  F.Load(DejaVuFile("DejaVuSans.ttf"), 20, true, nullptr, true);
  ASSERT_TRUE(F.FontLoaded());
  EXPECT_EQ(F.OptimalSize(), 20u);
  EXPECT_EQ(F.Size(), 20);
  EXPECT_EQ(F.Url(), DejaVuFile("DejaVuSans.ttf"));
  const float W20 = F.TextWidth("Hello");
  const float H20 = F.TextHeight("Hello");
  EXPECT_EQ(W20, float(F.FontData()->TextWidth("Hello")));
  F.SetSize(40);
  // The scale is Size over OptimalSize, 40 / 20 = 2, and the width grows by exactly that factor.
  EXPECT_EQ(F.Scale(), 2);
  EXPECT_EQ(F.TextWidth("Hello"), 2 * W20);
  F.SetSize(20);
  F.SetOutline(2);
  // An outline of 2 adds 2 on both sides of each character, so five characters are 5 * 4 = 20
  // wider, while the height grows by 4 just once.
  EXPECT_EQ(F.TextWidth("Hello"), W20 + 4 * 5);
  EXPECT_EQ(F.TextHeight("Hello"), H20 + 4);
  EXPECT_GT(F.Height(), 0);
}

TEST_F(TextureFont, PropertiesReload) {
  TTavrelFont F(nullptr);
  F.SetUrl(DejaVuFile("DejaVuSans.ttf"));
  ASSERT_TRUE(F.FontLoaded());
  // Changing the characters reloads the font at once. The two bytes are code point 0x159, and the
  // basic set is loaded next to it, which is why 'A' is there too.
  F.SetLoadCharacters("\xC5\x99");  // ř
  EXPECT_NE(F.FontData()->Glyph(0x159, false), nullptr);
  EXPECT_NE(F.FontData()->Glyph('A', false), nullptr);
  F.SetLoadCharacters("");
  // No basic characters and no others: an empty set, whose error reaches the setter.
  EXPECT_THROW(F.SetLoadBasicCharacters(false), Exception);
  try {
    // The refused setting stays in force: the characters are still an empty set, so reloading for
    // another size fails with the same error.
    F.SetOptimalSize(30);
    FAIL();
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "Cannot create a font with no glyphs");
  }
  // The previous font data stays.
  EXPECT_TRUE(F.FontLoaded());
}

TEST_F(TextureFont, BadFiles) {
  TTavrelFont F(nullptr);
  EXPECT_THROW(F.SetUrl("/nonexistent/font.ttf"), Exception);
  EXPECT_FALSE(F.FontLoaded());
  testing::TTempDir Dir;
  const std::string NotFont = Dir / "notfont.ttf";
  {
    FILE* File = std::fopen(NotFont.c_str(), "wb");
    std::fputs("this is not a font", File);
    // Closing writes the text out, so the font loader finds a file with contents that are not a
    // font instead of an empty one.
    std::fclose(File);
  }
  EXPECT_THROW(F.SetUrl(NotFont), Exception);
}

TEST_F(TextureFont, MissingFreeTypeLibraryWarns) {
  // The library may still be loaded from an earlier test; letting it go makes the next load run
  // into the disabled flag.
  FinalizeFreeType();
  DynamicLibrariesDisabled = true;
  struct TRestore {
    // A destructor does this so that it happens however the test ends. The flag is cleared before
    // the library state is dropped, so later tests load FreeType normally. Restore is declared
    // before the font and is therefore destroyed after it.
    ~TRestore() {
      DynamicLibrariesDisabled = false;
      FinalizeFreeType();
    }
  } Restore;
  testing::TLogLines Log;
  TTavrelFont F(nullptr);
  // SetUrl turns the missing library into a logged warning and leaves the font unloaded, unlike a
  // missing or broken file, for which it throws.
  EXPECT_NO_THROW(F.SetUrl(DejaVuFile("DejaVuSans.ttf")));
  EXPECT_FALSE(F.FontLoaded());
  EXPECT_EQ(Log.CountContaining("TTavrelFont: Failed to load font \""), 1);
  EXPECT_EQ(Log.CountContaining("Cannot load FreeType library"), 1);
  // Load itself lets the error through.
  EXPECT_THROW(F.Load(DejaVuFile("DejaVuSans.ttf"), 20, true, nullptr), EFreeTypeLibraryNotFound);
}

// Draws into a CPU image: the glyphs land unscaled, coloured by the print colour.
std::unique_ptr<TRGBImage> PrintIntoImage(TTavrelFont& F, const std::string& S, float X, float Y) {
  auto Image = std::make_unique<TRGBImage>(128, 48);
  Image->Clear(TVector4Byte{0, 0, 0, 255});
  F.TargetImage = Image.get();
  F.Print(X, Y, {1, 1, 1, 1}, S);
  // The font holds a plain pointer to the image, which now passes to the caller; clearing it also
  // sends later prints to the screen again.
  F.TargetImage = nullptr;
  return Image;
}

// One channel is enough because white text on black has equal channels. The sum serves as a
// measure of how much was drawn.
uint64_t Sum(const TRGBImage& I) {
  uint64_t S = 0;
  for (uint32_t K = 0; K < I.Width() * I.Height(); ++K) S += I.Pixels()[K].X;
  return S;
}

TEST_F(TextureFont, PrintIntoImage) {
  TTavrelFont F(nullptr);
  F.Load(DejaVuFile("DejaVuSans.ttf"), 20, true, nullptr, true);
  auto A = PrintIntoImage(F, "Hello", 10, 10);
  EXPECT_EQ(F.DrawableImage(), nullptr);  // nothing on the screen
  // As much light as 50 fully white pixels, which rules out an empty or nearly empty print.
  EXPECT_GT(Sum(*A), 255u * 50);
  // 10.5 starts at 10 (half to even), 11.5 at 12.
  auto B = PrintIntoImage(F, "Hello", 10.5f, 10);
  EXPECT_EQ(Sum(*A), Sum(*B));
  for (uint32_t K = 0; K < A->Width() * A->Height(); ++K) ASSERT_EQ(A->Pixels()[K].X, B->Pixels()[K].X);
  auto C = PrintIntoImage(F, "Hello", 11.5f, 10);
  // The start moves from 10 to 12, so the same spot of the text is found two pixels further right.
  EXPECT_EQ(C->PixelPtr(12 + 2, 10 + 3)->X, A->PixelPtr(10 + 2, 10 + 3)->X);
  // An outline: the main glyphs shift by the outline, the copies spread around them.
  F.SetOutline(1);
  F.OutlineColor = {1, 1, 1, 1};
  auto E = PrintIntoImage(F, "Hello", 10, 10);
  EXPECT_GT(Sum(*E), Sum(*A));
  F.SetOutline(0);
  // A space adds nothing.
  auto D = PrintIntoImage(F, " ", 10, 10);
  EXPECT_EQ(Sum(*D), 0u);
}

class TextureFontGL : public testing::HeadlessGLTest {
 protected:
  void SetUp() override {
    if (!DejaVuAvailable()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    // The screen gets the size of the image made by PrintIntoImage, so both can be compared pixel
    // by pixel. The sizes are set before the base SetUp runs, so that it can use them.
    Width = 128;
    Height = 48;
    testing::HeadlessGLTest::SetUp();
  }
};

TEST_F(TextureFontGL, HelloOnScreenMatchesCpu) {
  if (!Context) return;
  TTavrelFont F(nullptr);
  F.Load(DejaVuFile("DejaVuSans.ttf"), 20, true, nullptr, true);
  auto Cpu = PrintIntoImage(F, "Hello", 10, 10);

  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  TDrawableImageStatistics& Stats = TDrawableImage::Statistics();
  // The statistics keep counting across prints, so a test compares the value before and after
  // instead of expecting an absolute number.
  const uint32_t CallsBefore = Stats.DrawCalls;
  F.Print(10, 10, {1, 1, 1, 1}, "Hello");
  // Without the flush the quads could still be waiting in the batch, and neither the draw call
  // count nor the saved screen would show them.
  TDrawableImage::BatchingFlush();
  EXPECT_NE(F.DrawableImage(), nullptr);
  EXPECT_EQ(F.LastQuadCount(), 5);
  EXPECT_LE(Stats.DrawCalls - CallsBefore, 1u);
  auto Screen = SaveScreenRGB(TRectangle{0, 0, 128, 48});
  ASSERT_EQ(Screen->Width(), 128u);
  uint64_t Diff = 0;
  int Large = 0;
  for (uint32_t K = 0; K < 128 * 48; ++K) {
    const int D = std::abs(int(Screen->Pixels()[K].X) - int(Cpu->Pixels()[K].X));
    Diff += uint64_t(D);
    if (D > 64) ++Large;
  }
  EXPECT_GT(Sum(*Screen), 255u * 50);
  // The two renderings need not be identical: the total difference may reach 5 percent of the
  // light in the image, and fewer than 10 pixels may be off by more than 64.
  EXPECT_LT(double(Diff), 0.05 * double(Sum(*Cpu))) << "total difference";
  EXPECT_LT(Large, 10);

  // An outline: 4 copies a glyph, then the glyphs; the quads are scaled with Size.
  F.SetOutline(2);
  const uint32_t CallsOutline = Stats.DrawCalls;
  F.Print(10, 10, {1, 1, 1, 1}, "Hello");
  TDrawableImage::BatchingFlush();
  // At most one draw call for all outline copies and one for the glyphs, however many characters
  // there are.
  EXPECT_LE(Stats.DrawCalls - CallsOutline, 2u);
  EXPECT_EQ(F.LastOutlineQuadCount(), 4 * 5);
  EXPECT_EQ(F.LastQuadCount(), 5);
  {
    // The main glyph is shifted by the outline; the pen moves 4 more pixels per character.
    const TTextureFontData::TGlyph* H = F.FontData()->Glyph('H', false);
    const TTextureFontData::TGlyph* E = F.FontData()->Glyph('e', false);
    // Each rectangle starts at the pen position less the glyph's own X offset, plus the outline of
    // 2. For the second glyph the pen has moved on by the advance of 'H' and by 2 * 2 for the
    // outline.
    EXPECT_EQ(F.ScreenRects()[0].Left, 10.0f - float(H->X) + 2);
    EXPECT_EQ(F.ScreenRects()[1].Left, 10.0f + float(H->AdvanceX) + 4 - float(E->X) + 2);
  }
  F.OutlineHighQuality = true;
  F.Print(10, 10, {1, 1, 1, 1}, "Hello");
  // High quality draws 8 copies of each glyph instead of 4, 40 for the five characters.
  EXPECT_EQ(F.LastOutlineQuadCount(), 8 * 5);
  F.OutlineHighQuality = false;
  F.SetOutline(0);
  F.SetSize(40);
  F.Print(10, 10, {1, 1, 1, 1}, "H");
  const TTextureFontData::TGlyph* G = F.FontData()->Glyph('H', false);
  const TRectangle R = F.FontData()->GlyphImageRect(*G);
  // Size 40 over an optimal size of 20 doubles both the glyph's width and its X offset, while the
  // print position itself is not scaled.
  EXPECT_EQ(F.ScreenRects()[0].Width, 2.0f * float(R.Width));
  EXPECT_EQ(F.ScreenRects()[0].Left, 10.0f - 2.0f * float(G->X));
  TDrawableImage::BatchingFlush();
}

TEST_F(TextureFontGL, AtlasLargerThanMaxTextureSize) {
  if (!Context) return;
  TTavrelFont F(nullptr);
  F.Load(DejaVuFile("DejaVuSans.ttf"), 20, true, nullptr, true);
  const int32_t Saved = GLFeatures()->MaxTextureSize;
  // The limit is lowered after loading, when the atlas already exists and is too large for it.
  // EXPECT_THROW does not end the test, so the limit is put back in any case.
  GLFeatures()->MaxTextureSize = 16;
  EXPECT_THROW(F.PrepareResources(), Exception);
  GLFeatures()->MaxTextureSize = Saved;
  EXPECT_EQ(F.DrawableImage(), nullptr);
  // The failed attempt must leave no half-made image behind and must not prevent a later one from
  // succeeding.
  EXPECT_NO_THROW(F.PrepareResources());
  EXPECT_NE(F.DrawableImage(), nullptr);
}

TEST_F(TextureFontGL, AtlasKeepsToTheMaxTextureSize) {
  if (!Context) return;
  // Loaded in a context whose textures are at most 64 pixels: the atlas is made to fit.
  struct TRestore {
    // Read when Restore is created, before the limit is lowered below. The features are shared, so
    // the destructor has to put the value back for the tests that follow.
    int32_t Saved = GLFeatures()->MaxTextureSize;
    ~TRestore() { GLFeatures()->MaxTextureSize = Saved; }
  } Restore;
  GLFeatures()->MaxTextureSize = 64;
  TTavrelFont F(nullptr);
  F.Load(DejaVuFile("DejaVuSans.ttf"), 20, true, nullptr, true);
  EXPECT_EQ(F.FontData()->Image()->Width(), 64u);
  EXPECT_NO_THROW(F.PrepareResources());
  EXPECT_NE(F.DrawableImage(), nullptr);
}

TEST_F(TextureFontGL, DistanceFieldShaderLinks) {
  if (!Context) return;
  TTavrelFont F(nullptr);
  // Set before the URL, so the load that follows makes the glyphs as distance fields.
  F.SetDistanceField(true);
  F.SetUrl(DejaVuFile("DejaVuSans.ttf"));
  ASSERT_TRUE(F.FontData()->DistanceField());
  F.PrepareResources();
  ASSERT_NE(F.DistanceFieldShader(), nullptr);
  EXPECT_EQ(F.DrawableImage()->CustomShader, F.DistanceFieldShader());
  F.Print(10, 10, {1, 1, 1, 1}, "Hi");
  TDrawableImage::BatchingFlush();
  // Releases what belongs to the context, the drawable image included, but keeps the font data in
  // memory, so the font still counts as loaded. The flush above comes first, while the image still
  // exists.
  F.GLContextClose();
  EXPECT_EQ(F.DrawableImage(), nullptr);
  EXPECT_TRUE(F.FontLoaded());
}

// ---------------------------------------------------------------------------------------------
// Bitmap font

class BitmapFont : public ::testing::Test {
 protected:
  void SetUp() override {
    // A 128x128 grid: cell (column, row) filled with the value 8 * row + column + 1.
    TRGBImage Grid(128, 128);
    for (uint32_t Y = 0; Y < 128; ++Y)
      for (uint32_t X = 0; X < 128; ++X) {
        // Y grows upward while rows count from the top, hence 7 - Y / 16. The top left cell (Y =
        // 127, X = 0) gets 1, the cell right of it 2 and the last one 64, so a pixel value tells
        // which cell was drawn.
        const uint8_t V = uint8_t(8 * (7 - Y / 16) + X / 16 + 1);
        *Grid.PixelPtr(X, Y) = TVector3Byte{V, V, V};
      }
    Url = Dir / "grid.png";
    SaveImage(Grid, Url);
  }
  // A member, so the saved grid stays on disk for the whole test and can be loaded more than once.
  testing::TTempDir Dir;
  std::string Url;
};

TEST_F(BitmapFont, NaturalSize) {
  TTavrelBitmapFont F(nullptr);
  EXPECT_FALSE(F.FontLoaded());
  EXPECT_EQ(F.TextWidth("abcd"), 0);
  EXPECT_EQ(F.TextHeight("abcd"), 0);
  F.SetImageUrl(Url);
  ASSERT_TRUE(F.FontLoaded());
  EXPECT_EQ(F.GlyphWidth(), 16);
  EXPECT_EQ(F.Size(), 16);
  EXPECT_EQ(F.Scale(), 1);
  EXPECT_FALSE(F.NeedsSmoothScaling());
  // Each character takes its 16 pixel cell plus 2 of spacing, so four take 4 * 18 = 72; the height
  // is 16 + 2 in the same way.
  EXPECT_EQ(F.TextWidth("abcd"), 72);
  EXPECT_EQ(F.TextHeight("x"), 18);
  EXPECT_EQ(F.TextWidth("\xC5\xBE"), 36);  // bytes, not characters
  F.SetOutline(1);
  // The cell of 16 plus an outline of 1 on both sides.
  EXPECT_EQ(F.CharDisplayWidth(), 18);
  EXPECT_EQ(F.CharDisplayHeight(), 18);
}

TEST_F(BitmapFont, MarginsRowsColumns) {
  TTavrelBitmapFont F(nullptr);
  F.SetImageUrl(Url);
  F.SetImageMargin(2);
  // The margin is taken off each cell, 128 / 8 - 2 = 14, but does not count for the size, which
  // stays 16.
  EXPECT_EQ(F.GlyphWidth(), 14);
  EXPECT_EQ(F.GlyphHeight(), 14);
  EXPECT_EQ(F.Size(), 16);  // no size change
  F.SetImageMargin(0);
  // Four columns make the glyphs wider only. The size follows the height, so it changes with the
  // rows: 128 / 4 = 32.
  F.SetImageColumns(4);
  EXPECT_EQ(F.Size(), 16);
  F.SetImageRows(4);
  EXPECT_EQ(F.Size(), 32);
  EXPECT_THROW(F.SetImageColumns(0), Exception);
  EXPECT_THROW(F.SetImageRows(0), Exception);
  // A refused value leaves the former one in place.
  EXPECT_EQ(F.ImageColumns(), 4u);
  // Rows taller than the image: glyph height 0 measures zero.
  F.SetImageRows(200);
  EXPECT_EQ(F.GlyphHeight(), 0);
  EXPECT_EQ(F.TextHeight("a"), 0);
  EXPECT_EQ(F.TextWidth("a"), 0);
  // With a glyph height of 0 a plain division for the scale could give NaN, which would spread to
  // all measurements.
  EXPECT_FALSE(std::isnan(F.Height()));
}

TEST_F(BitmapFont, PrintIntoImageAndSkips) {
  TTavrelBitmapFont F(nullptr);
  F.SetImageUrl(Url);
  TRGBImage Target(200, 40);
  Target.Clear(TVector4Byte{0, 0, 0, 255});
  F.TargetImage = &Target;
  // ' ' is cell 0 (value 1), '!' cell 1 (value 2); code 96 and 31 are skipped, '"' takes the
  // next place.
  F.Print(0, 0, {1, 1, 1, 1}, std::string(" !") + char(96) + char(31) + "\"");
  F.TargetImage = nullptr;
  // Characters are 18 apart and the glyph starts 1 pixel inside its place; the probe looks 5
  // pixels further in, clear of the edges. Printing in white leaves the cell values as they are.
  EXPECT_EQ(Target.PixelPtr(1 + 5, 1 + 5)->X, 1);
  EXPECT_EQ(Target.PixelPtr(1 + 18 + 5, 1 + 5)->X, 2);
  // With 8 * 8 = 64 cells starting at code 32, the last usable code is 95. Codes 96 and 31 lie
  // just outside and take up no room, so the third glyph stands at 36 and the place at 54 stays
  // black.
  EXPECT_EQ(Target.PixelPtr(1 + 36 + 5, 1 + 5)->X, 3);
  EXPECT_EQ(Target.PixelPtr(1 + 54 + 5, 1 + 5)->X, 0);
}

class BitmapFontGL : public testing::HeadlessGLTest {};

TEST_F(BitmapFontGL, QuadsAtDoubleSize) {
  if (!Context) return;
  testing::TTempDir Dir;
  TRGBImage Grid(128, 128);
  Grid.Clear(TVector4Byte{255, 255, 255, 255});
  SaveImage(Grid, Dir / "grid.png");
  TTavrelBitmapFont F(nullptr);
  F.SetImageUrl(Dir / "grid.png");
  F.SetSize(32);
  EXPECT_EQ(F.Scale(), 2);
  EXPECT_TRUE(F.NeedsSmoothScaling());
  F.Print(10, 20, {1, 1, 1, 1}, "AB");
  TDrawableImage::BatchingFlush();
  ASSERT_EQ(F.LastQuadCount(), 2);
  EXPECT_TRUE(F.DrawableImage()->SmoothScaling());
  // At scale 2 the inner spacing of 1 becomes 2, giving 10 + 2 = 12 and 20 + 2 = 22, and the step
  // to the next character becomes 18 * 2 = 36.
  EXPECT_EQ(F.ScreenRects()[0].Left, 12);
  EXPECT_EQ(F.ScreenRects()[0].Bottom, 22);
  EXPECT_EQ(F.ScreenRects()[0].Width, 32);
  EXPECT_EQ(F.ScreenRects()[1].Left, 12 + 36);
  // 'A' = 65: index 33, column 1, row 4.
  EXPECT_EQ(F.ImageRects()[0].Left, 16);
  // The bottom of a row is measured from the lower edge of the image, so row 4 from the top starts
  // at 48.
  EXPECT_EQ(F.ImageRects()[0].Bottom, 128 - 5 * 16);
  // Going back to the natural size turns smoothing off on the image that already exists, without
  // another print.
  F.SetSize(16);
  EXPECT_FALSE(F.DrawableImage()->SmoothScaling());
}

// ---------------------------------------------------------------------------------------------
// Family and customized font

TEST(FontFamily, ChoosesMember) {
  TTestFont Regular, Bold;
  TTavrelFontFamily Family(nullptr);
  EXPECT_EQ(Family.TextWidth("ab"), 0);
  EXPECT_FALSE(Family.FontLoaded());
  Family.SetRegular(&Regular);
  // Bold italic is asked for while only the regular font is set, so the family falls back to that,
  // and to the bold one as soon as it is there.
  Family.UseBold = Family.UseItalic = true;
  EXPECT_EQ(Family.SubFont(), &Regular);
  Family.SetBold(&Bold);
  EXPECT_EQ(Family.SubFont(), &Bold);
  Family.Print(1, 2, {1, 1, 1, 1}, "x");
  EXPECT_EQ(Bold.Printed.size(), 1u);
  EXPECT_TRUE(Family.FontLoaded());
  // Whether the family is loaded depends on the regular font, even with the bold one still set.
  Family.SetRegular(nullptr);
  EXPECT_FALSE(Family.FontLoaded());
}

TEST(FontFamily, CustomizesSizeAndOutline) {
  TTestFont Member;
  Member.SetSize(20);
  // Gives the member a measurement of its own, so that the test can see whether the family's calls
  // disturb it.
  Member.Height();
  TTavrelFontFamily Family(nullptr);
  Family.SetRegular(&Member);
  // Without a size of its own the family reports that of its member.
  EXPECT_EQ(Family.GetSize(), 20);
  Family.SetSize(30);
  Family.Height();
  // Measuring at 30 must leave the member with its own size, since it may also be used directly or
  // by another family.
  EXPECT_EQ(Member.Size(), 20);
  EXPECT_EQ(Member.MeasuredSize(), 20);  // the member's own cache untouched
  EXPECT_EQ(Family.GetSize(), 30);
  Family.CustomizeOutline = true;
  Family.SetOutline(2);
  Family.Print(0, 0, {1, 1, 1, 1}, "a");
  EXPECT_EQ(Member.Outline(), 0u);
  // A member change drops the family's measurements; switching members does not.
  Family.Height();
  EXPECT_EQ(Family.MeasuredSize(), 30);
  Family.UseBold = true;
  EXPECT_EQ(Family.MeasuredSize(), 30);
  // The member tells the family about the change, and the family gives up its measurement too.
  Member.FontChanged();
  EXPECT_EQ(Family.MeasuredSize(), -1);
}

TEST(FontFamily, DestroyedMemberIsCleared) {
  TTavrelFontFamily Family(nullptr);
  {
    TTestFont Member;
    Family.SetRegular(&Member);
    // The same font fills two places, so its destruction has to clear both; one left over would be
    // a dangling pointer.
    Family.SetBold(&Member);
  }
  EXPECT_EQ(Family.Regular(), nullptr);
  EXPECT_EQ(Family.Bold(), nullptr);
  EXPECT_FALSE(Family.FontLoaded());
}

TEST(CustomizedFont, BestSourceFont) {
  TCustomizedFont C(nullptr);
  EXPECT_FALSE(C.FontLoaded());
  EXPECT_EQ(C.TextWidth("a"), 0);
  // Declared after C, so these fonts are destroyed first and C outlives its sources.
  TTestFont F10, F20, F40;
  F10.SetSize(10);
  F20.SetSize(20);
  F40.SetSize(40);
  C.SetSourceFont(&F10);
  C.AddAlternativeSourceFont(&F20);
  C.AddAlternativeSourceFont(&F40);
  // The source nearest in size is used: 18 is 8 away from 10, 2 from 20 and 22 from 40.
  C.SetSize(18);
  EXPECT_EQ(C.CurrentSourceFont(), &F20);
  C.Print(0, 0, {1, 1, 1, 1}, "a");
  EXPECT_EQ(F20.Printed.size(), 1u);
  EXPECT_EQ(F20.Size(), 20);
  C.SetSize(30);
  EXPECT_EQ(C.CurrentSourceFont(), &F20);  // tie: the earlier one
  C.SetSize(0);
  // Size 0 stands for no size of its own: the first source font is used and its size reported.
  EXPECT_EQ(C.CurrentSourceFont(), &F10);
  EXPECT_EQ(C.GetSize(), 10);
}

TEST(CustomizedFont, LoadSizes) {
  if (!DejaVuAvailable()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  TCustomizedFont C(nullptr);
  C.Load(DejaVuFile("DejaVuSans.ttf"), {10, 20, 40}, true, nullptr);
  ASSERT_TRUE(C.FontLoaded());
  C.SetSize(18);
  EXPECT_EQ(C.CurrentSourceFont()->FSizeField(), 20);
  const float W = C.TextWidth("Hello");
  // The source of size 20 is scaled down to 18; the tolerance allows for float rounding.
  EXPECT_NEAR(W, C.CurrentSourceFont()->TextWidth("Hello") * 18.0f / 20.0f, 0.01);
  // Loading with no sizes drops the sources of the earlier load, and the font measures 0 again.
  C.Load(DejaVuFile("DejaVuSans.ttf"), {}, true, nullptr);
  EXPECT_FALSE(C.FontLoaded());
  EXPECT_EQ(C.TextWidth("Hello"), 0);
}

TEST(FontFamily, DejaVuFaces) {
  if (!DejaVuAvailable()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  TTavrelFont Regular(nullptr), Bold(nullptr);
  Regular.SetUrl(DejaVuFile("DejaVuSans.ttf"));
  Bold.SetUrl(DejaVuFile("DejaVuSans-Bold.ttf"));
  TTavrelFontFamily Family(nullptr);
  Family.SetRegular(&Regular);
  Family.SetBold(&Bold);
  const float W = Family.TextWidth("Hello");
  Family.UseBold = true;
  // Setting the flag is enough for the next call to measure with the bold font, whose letters are
  // wider.
  EXPECT_GT(Family.TextWidth("Hello"), W);
  EXPECT_TRUE(Bold.FontData()->Bold());
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

TEST_F(BitmapFont, DesignRoundTrip) {
  // Both registrations come before the text is written and read, so that the component and its
  // properties are known by then.
  RegisterComponentSerialize();
  RegisterFonts();
  TTavrelBitmapFont F(nullptr);
  F.SetImageUrl(Url);
  F.SetImageMargin(1);
  F.SetMeasureHeight("X");
  const std::string Text = ComponentToDesignText(&F);
  EXPECT_NE(Text.find("\"ImageMargin\" : 1"), std::string::npos) << Text;
  EXPECT_NE(Text.find("\"MeasureHeight\" : \"X\""), std::string::npos) << Text;
  // Properties left at their defaults are not written, which keeps the text short.
  EXPECT_EQ(Text.find("\"ImageColumns\""), std::string::npos) << Text;
  EXPECT_EQ(Text.find("\"MeasureCapHeight\""), std::string::npos) << Text;
  // Owns the loaded font and frees it at the end of the test.
  TComponent Owner(nullptr);
  auto* Loaded = dynamic_cast<TTavrelBitmapFont*>(LoadDesignFromString(Text, &Owner));
  ASSERT_NE(Loaded, nullptr);
  EXPECT_TRUE(Loaded->FontLoaded());
  EXPECT_EQ(Loaded->ImageMargin(), 1u);
  // The cell of 16 less the margin of 1. This needs the image to be loaded again from its URL as
  // well as the margin to be restored.
  EXPECT_EQ(Loaded->GlyphHeight(), 15);
}

}  // namespace
}  // namespace tavrel
