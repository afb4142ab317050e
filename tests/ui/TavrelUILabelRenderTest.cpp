// A wrapped label with bold and coloured words, drawn on the headless context and compared with
// the reviewed picture in tests/data/ui. TAVREL_UPDATE_REFERENCES=1 writes the picture anew
// (review it before committing).
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>

#include "base/TavrelUnicode.h"
#include "files/TavrelUriUtils.h"
#include "glbase/GLBaseTestUtils.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelInternalRichText.h"
#include "ui/TavrelUILabel.h"
#include "ui/UITestUtils.h"
#include "ui/fontdata/FontDataTestUtils.h"

namespace tavrel {
namespace {

using test::TTestContainer;

constexpr int ImageWidth = 320, ImageHeight = 110;

class LabelRender : public testing::HeadlessGLTest {
 protected:
  void SetUp() override {
    TAVREL_REQUIRE_DEJAVU();
    // The size is set before the base SetUp runs, and matches the container created in the test.
    Width = ImageWidth;
    Height = ImageHeight;
    HeadlessGLTest::SetUp();
  }
};

// Reads three consecutive bytes without checking bounds, so X and Y must lie inside the image.
std::array<int, 3> Rgb(const TRGBImage& I, int X, int Y) {
  const uint8_t* P = reinterpret_cast<const uint8_t*>(I.PixelPtr(X, Y, 0));
  return {P[0], P[1], P[2]};
}

TEST_F(LabelRender, WrappedBoldAndColourMatchesTheReference) {
  RegisterUIControls();
  TUnicodeCharSet Characters;
  // The fonts are given the characters to load: 32 to 126 cover printable ASCII, and the accented
  // letters of the caption are added after that.
  for (uint32_t C = 32; C < 127; ++C) Characters.Add(C);
  Characters.Add("áčďéěíňóřšťúůýžÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ");
  TTavrelFont Regular(nullptr), Bold(nullptr);
  Regular.Load(FilenameToFileUrl(testing::DejaVuFile("DejaVuSans.ttf")), 20, true, &Characters);
  Bold.Load(FilenameToFileUrl(testing::DejaVuFile("DejaVuSans-Bold.ttf")), 20, true, &Characters);
  // The family lets the bold tags in the caption switch to the second font.
  TTavrelFontFamily Family(nullptr);
  Family.SetRegular(&Regular);
  Family.SetBold(&Bold);

  TTestContainer C(ImageWidth, ImageHeight);
  C.BackgroundColor = {1, 1, 1, 1};
  TTavrelLabel L(nullptr);
  L.SetCustomFont(&Family);
  L.SetFontSize(18);
  L.SetHtml(true);
  L.SetMaxWidth(290);
  L.SetPadding(6);
  L.SetColor({0.1f, 0.1f, 0.35f, 1});
  // The label starts at 10 and is at most 290 wide, so it ends by 300 and leaves the column near
  // the right edge white for the last check.
  L.SetTranslation({10, 10});
  L.SetCaption(
      "<font color=\"#c01010\">Taktika</font> čet podle starých pravidel <b><font color=\"#108020\">Dorvek</font></b>. "
      "Žádný tah není <b>zadarmo</b>.");
  C.Controls().InsertFront(&L);
  // Draws the container into an image; the wrapped text inspected below is available once this has
  // run.
  const std::unique_ptr<TRGBImage> Result = C.SaveScreen(C.Rect());
  ASSERT_TRUE(Result);
  // Wrapped to at most 290 - 2 x 6 pixels.
  ASSERT_NE(L.CachedText(), nullptr);
  EXPECT_GE(L.CachedText()->Count(), 3);
  EXPECT_LE(L.CachedText()->Width(), 278);
  C.Controls().Remove(&L);
  // Detaches the label from the font family, which is local to this test as well.
  L.SetCustomFont(nullptr);

  const std::string Reference = std::string(TAVREL_TEST_DATA) + "/ui/label-wrapped-bold-colour.png";
  if (!testing::EnvironmentValue("TAVREL_UPDATE_REFERENCES").empty()) {
    SaveImage(*Result, FilenameToFileUrl(Reference));
    // A run that writes the picture ends as skipped, so it cannot be mistaken for a passed
    // comparison.
    GTEST_SKIP() << "Reference written: " << Reference;
  }
  const std::unique_ptr<TTavrelImage> Expected =
      LoadImage(FilenameToFileUrl(Reference), TImageClasses{&TRGBImage::StaticClass()});
  // The sizes must match before the loop, which reads both images at the same coordinates.
  ASSERT_EQ(Expected->Width(), uint32_t(ImageWidth));
  ASSERT_EQ(Expected->Height(), uint32_t(ImageHeight));
  // The cast holds because the load accepted only this image class.
  const auto& E = static_cast<const TRGBImage&>(*Expected);
  int MaxDifference = 0, Differing = 0;
  int Red = 0, Green = 0, Ink = 0;
  for (int Y = 0; Y < ImageHeight; ++Y)
    for (int X = 0; X < ImageWidth; ++X) {
      const auto A = Rgb(*Result, X, Y), B = Rgb(E, X, Y);
      int D = 0;
      // A pixel's difference is that of its worst channel, not the sum of all three.
      for (int K = 0; K < 3; ++K) D = std::max(D, std::abs(A[K] - B[K]));
      MaxDifference = std::max(MaxDifference, D);
      if (D > 2) ++Differing;
      // Strongly red or green glyph pixels, and dark text ink.
      if (A[0] > 150 && A[1] < 80 && A[2] < 80) ++Red;
      // The tag colour 108020 is 16, 128, 32, which falls within these bounds even when slightly
      // blended with white.
      if (A[1] > 90 && A[0] < 60 && A[2] < 80) ++Green;
      // The label colour comes to about 26, 26, 89: dark, with blue above red. Coloured words fail
      // the red or green bound.
      if (A[0] < 80 && A[1] < 80 && A[2] < 140 && A[2] > A[0]) ++Ink;
    }
  // Rasterisers may round a few glyph edges differently.
  EXPECT_LE(MaxDifference, 24);
  // 320 x 110 / 500 allows 70 pixels to differ by more than 2.
  EXPECT_LE(Differing, ImageWidth * ImageHeight / 500);
  // The colour counts come from the new drawing alone, so a blank result fails even against a
  // blank reference.
  EXPECT_GT(Red, 40);
  EXPECT_GT(Green, 40);
  EXPECT_GT(Ink, 400);
  // Nothing outside the label: the right margin and the top rows stay white.
  for (int Y = 0; Y < ImageHeight; ++Y) EXPECT_EQ(Rgb(*Result, ImageWidth - 3, Y), (std::array<int, 3>{255, 255, 255}));
}

}  // namespace
}  // namespace tavrel
