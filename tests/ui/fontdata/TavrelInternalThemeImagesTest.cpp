/*
 * Checks the built-in theme images against a table of their getter, class, size and name. One test
 * walks the whole table, one samples pixels of a few images whose look matters, and one finalizes
 * the images and asks for one again. The getters build on demand and share their result between
 * calls, so the tests never delete what they get.
 */
#include <gtest/gtest.h>

#include <functional>

#include "images/TavrelImages.h"
#include "ui/fontdata/TavrelInternalThemeImages.h"

using namespace tavrel;

namespace {

// One row of the table. Class is a reference because images are matched by the identity of their
// class object; it also makes a row impossible to assign to.
struct TThemeImageCase {
  const char* Name;
  std::function<TTavrelImage*()> Get;
  const TImageClass& Class;
  uint32_t Width, Height;
};

const std::vector<TThemeImageCase>& Cases() {
  // Built at the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<TThemeImageCase> Result = {
      {"Panel", Panel, TGrayscaleAlphaImage::StaticClass(), 4, 256},
      {"PanelSeparator", PanelSeparator, TGrayscaleImage::StaticClass(), 2, 8},
      {"ButtonPressed", ButtonPressed, TGrayscaleAlphaImage::StaticClass(), 8, 256},
      {"ButtonDisabled", ButtonDisabled, TGrayscaleAlphaImage::StaticClass(), 8, 256},
      {"ButtonFocused", ButtonFocused, TGrayscaleAlphaImage::StaticClass(), 8, 256},
      {"ButtonNormal", ButtonNormal, TGrayscaleAlphaImage::StaticClass(), 8, 256},
      {"WindowDark", WindowDark, TRGBImage::StaticClass(), 16, 16},
      {"ScrollbarFrame", ScrollbarFrame, TRGBImage::StaticClass(), 16, 16},
      {"ScrollbarSlider", ScrollbarSlider, TGrayscaleAlphaImage::StaticClass(), 18, 130},
      {"SliderBackground", SliderBackground, TRGBAlphaImage::StaticClass(), 128, 64},
      {"SliderThumb", SliderThumb, TRGBAlphaImage::StaticClass(), 64, 64},
      {"FrameWhiteBlack", FrameWhiteBlack, TGrayscaleAlphaImage::StaticClass(), 16, 16},
      {"FrameWhite", FrameWhite, TGrayscaleAlphaImage::StaticClass(), 16, 16},
      {"Tooltip", Tooltip, TRGBImage::StaticClass(), 16, 16},
      {"TouchCtlInner", TouchCtlInner, TRGBAlphaImage::StaticClass(), 50, 50},
      {"TouchCtlOuter", TouchCtlOuter, TRGBAlphaImage::StaticClass(), 150, 150},
      {"TouchCtlFlyInner", TouchCtlFlyInner, TRGBAlphaImage::StaticClass(), 50, 50},
      {"TouchCtlFlyOuter", TouchCtlFlyOuter, TRGBAlphaImage::StaticClass(), 150, 150},
      {"Crosshair1", Crosshair1, TRGBAlphaImage::StaticClass(), 16, 16},
      {"Crosshair2", Crosshair2, TRGBAlphaImage::StaticClass(), 16, 16},
      {"SquareEmpty", SquareEmpty, TRGBAlphaImage::StaticClass(), 24, 24},
      {"SquareChecked", SquareChecked, TRGBAlphaImage::StaticClass(), 24, 24},
      {"SquarePressedBackground", SquarePressedBackground, TRGBAlphaImage::StaticClass(), 24, 24},
      {"Loading", Loading, TGrayscaleAlphaImage::StaticClass(), 237, 50},
      {"Edit", Edit, TRGBImage::StaticClass(), 5, 5},
  };
  return Result;
}

TEST(ThemeImagesTest, ClassesSizesAndUrls) {
  for (const auto& C : Cases()) {
    TTavrelImage* Image = C.Get();
    ASSERT_NE(Image, nullptr) << C.Name;
    // Comparing addresses demands exactly this class; a derived class would not pass.
    EXPECT_EQ(&Image->ClassType(), &C.Class) << C.Name;
    EXPECT_EQ(Image->Width(), C.Width) << C.Name;
    EXPECT_EQ(Image->Height(), C.Height) << C.Name;
    EXPECT_EQ(Image->Depth(), 1u) << C.Name;
    EXPECT_EQ(Image->URL(), std::string("embedded-image:/") + C.Name);
    // A second call has to return the same pointer, not just an equal image.
    EXPECT_EQ(C.Get(), Image) << C.Name << ": built once";
  }
}

TEST(ThemeImagesTest, Looks) {
  const TGrayscaleAlphaImage* P = Panel();
  // Steps of 17 reach both the first and the last row, since 15 * 17 = 255. Y of the pixel is its
  // alpha.
  for (uint32_t Y = 0; Y < 256; Y += 17) EXPECT_EQ(P->PixelPtr(1, Y)->Y, 204) << Y;
  const TRGBAlphaImage* S = SquarePressedBackground();
  // W is alpha: no pixel of this background may be more opaque than 155 of 255.
  for (uint32_t I = 0; I < S->Width() * S->Height(); I++) EXPECT_LE(S->Pixels()[I].W, 155);
  const TGrayscaleAlphaImage* F = FrameWhiteBlack();
  // The corner belongs to the frame, opaque white; (8, 8) lies inside it, black at about half
  // opacity.
  EXPECT_EQ(F->PixelPtr(0, 0)->X, 255);
  EXPECT_EQ(F->PixelPtr(0, 0)->Y, 255);
  EXPECT_EQ(F->PixelPtr(8, 8)->X, 0);
  EXPECT_EQ(F->PixelPtr(8, 8)->Y, 128);
  const TGrayscaleAlphaImage* L = Loading();
  int Opaque = 0;
  // The comparison adds 1 or 0 for each of the 237 * 50 = 11850 pixels.
  for (uint32_t I = 0; I < L->Width() * L->Height(); I++) Opaque += L->Pixels()[I].Y == 255;
  EXPECT_GT(Opaque, 500);
}

TEST(ThemeImagesTest, FinalizeAndRebuild) {
  // Makes sure there is an image to finalize even when this test runs alone.
  Panel();
  FinalizeThemeImages();
  TGrayscaleAlphaImage* Again = Panel();
  // The contents are checked and not the address, because a new image may be allocated where the
  // old one was.
  EXPECT_EQ(Again->URL(), "embedded-image:/Panel");
  EXPECT_EQ(Again->Width(), 4u);
}

}  // namespace
