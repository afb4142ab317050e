/*
 * Checks the theme's table of embedded images, its default colours and sizes, and who frees its
 * message font. The themes are built on the stack with a null owner, so their destruction at the
 * end of a block is part of what is tested. Images are compared by pointer, because two themes
 * have to hand out the same image object and not equal copies.
 */
#include <gtest/gtest.h>

#include "glbase/TavrelImagePersistent.h"
#include "images/TavrelImages.h"
#include "math/TavrelBorder.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelTheme.h"

using namespace tavrel;

namespace {

TEST(ThemeTest, ImagesSidesAndScaling) {
  const struct {
    TThemeImage Kind;
    const char* Url;
    float Sides;
  } Cases[] = {
      {tiPanel, "embedded-image:/Panel", 0},          {tiButtonNormal, "embedded-image:/ButtonNormal", 2},
      {tiButtonPressed, "embedded-image:/ButtonPressed", 2}, {tiWindow, "embedded-image:/WindowDark", 2},
      {tiScrollbarFrame, "embedded-image:/ScrollbarFrame", 1}, {tiScrollbarSlider, "embedded-image:/ScrollbarSlider", 3},
      {tiSlider, "embedded-image:/SliderBackground", 31}, {tiLabelFrame, "embedded-image:/FrameWhiteBlack", 2},
      {tiGroupFrame, "embedded-image:/FrameWhiteBlack", 2}, {tiFrame, "embedded-image:/FrameWhite", 2},
      {tiTooltip, "embedded-image:/Tooltip", 1},       {tiLoading, "embedded-image:/Loading", 0},
      {tiEdit, "embedded-image:/Edit", 2},             {tiCrosshair2, "embedded-image:/Crosshair2", 0},
  };
  TTavrelTheme T(nullptr);
  for (const auto& C : Cases) {
    TTavrelImagePersistent* W = T.Images(C.Kind);
    ASSERT_NE(W->Image(), nullptr) << C.Url;
    EXPECT_EQ(W->Image()->URL(), C.Url);
    // The wrapper must not own the image. Other kinds and other themes point to the same object,
    // so freeing it with one theme would leave them dangling.
    EXPECT_FALSE(W->OwnsImage()) << C.Url;
    EXPECT_FLOAT_EQ(W->ProtectedSides()->AllSides(), C.Sides) << C.Url;
    EXPECT_EQ(W->ProtectedSidesScaling(), C.Kind == tiSlider ? pssMatchHeight : pssDefault) << C.Url;
  }
  // These two kinds use one URL but have separate wrappers, so sides or scaling changed on one do
  // not reach the other.
  EXPECT_NE(T.Images(tiLabelFrame), T.Images(tiGroupFrame));
  EXPECT_EQ(T.Images(tiLabelFrame)->Image(), T.Images(tiGroupFrame)->Image());
}

TEST(ThemeTest, DefaultsAndSharedImages) {
  TTavrelTheme A(nullptr), B(nullptr);
  EXPECT_EQ(A.Images(tiButtonNormal)->Image(), B.Images(tiButtonNormal)->Image());
  EXPECT_FLOAT_EQ(A.DisabledTextColor[0], 0.33f);
  EXPECT_FLOAT_EQ(A.MessageInputTextColor[1], 1);
  EXPECT_FLOAT_EQ(A.DialogBackgroundColor[3], 0.25f);
  EXPECT_EQ(A.LoadingScreenScaling, usEncloseReferenceSize);
  EXPECT_FLOAT_EQ(A.LoadingScreenReferenceWidth, 1600);
  EXPECT_FLOAT_EQ(A.LoadingScreenReferenceHeight, 900);
  EXPECT_FLOAT_EQ(A.ScrollBarWidth, 20);
  EXPECT_FLOAT_EQ(A.ScrollBarSliderMinSize, 20);
  EXPECT_TRUE(A.OwnsMessageFont);
  EXPECT_EQ(A.MessageFont(), nullptr);
  EXPECT_FALSE(A.ErrorDialogActive);
  EXPECT_FALSE(A.WhiteLabelText);
}

TEST(ThemeTest, MessageFontOwnership) {
  TTavrelFontFamily Kept(nullptr);
  {
    TTavrelTheme T(nullptr);
    // Ownership is dropped before the font is set. Kept lives on the stack, so a theme that still
    // owned it would delete it at the end of this block.
    T.OwnsMessageFont = false;
    T.SetMessageFont(&Kept);
  }
  EXPECT_EQ(Kept.Regular(), nullptr);  // still alive
  {
    TTavrelTheme T(nullptr);
    T.SetMessageFont(new TTavrelFontFamily(nullptr));  // freed with the theme
  }
}

}  // namespace
