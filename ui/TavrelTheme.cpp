/*
 * Gives each theme image kind its own persistent image wrapper, fills the wrappers with built-in
 * pictures in the constructor, and draws the chosen one with a colour and UI scale. These settings
 * are written into the wrapper that all draws of that kind share, so every draw has to set them
 * again first.
 */
#include "ui/TavrelTheme.h"

#include "glbase/TavrelImagePersistent.h"
#include "images/TavrelImages.h"
#include "math/TavrelBorder.h"
#include "ui/TavrelFonts.h"
#include "ui/fontdata/TavrelInternalThemeImages.h"

namespace tavrel {

TTavrelTheme::TTavrelTheme(TComponent* Owner) : TTavrelComponent(Owner) {
  // The wrappers have no component owner, which leaves the unique_ptr as the one that frees them.
  // All slots are filled before Set dereferences any.
  for (auto& Image : FImages) Image = std::make_unique<TTavrelImagePersistent>(nullptr);
  const auto Set = [this](TThemeImage Kind, TEncodedImage* Image, float Sides,
                          TProtectedSidesScaling Scaling = pssDefault) {
    TTavrelImagePersistent& W = *FImages[Kind];
    // Ownership is turned off before the image goes in, so the wrapper does not free the built-in
    // picture; tiLabelFrame and tiGroupFrame both take theirs from FrameWhiteBlack.
    W.SetOwnsImage(false);
    W.SetImage(Image);
    // Zero sides and pssDefault leave the wrapper's own defaults untouched.
    if (Sides != 0) W.ProtectedSides()->SetAllSides(Sides);
    if (Scaling != pssDefault) W.SetProtectedSidesScaling(Scaling);
  };
  Set(tiPanel, tavrel::Panel(), 0);
  Set(tiPanelSeparator, tavrel::PanelSeparator(), 0);
  Set(tiButtonPressed, tavrel::ButtonPressed(), 2);
  Set(tiButtonDisabled, tavrel::ButtonDisabled(), 2);
  Set(tiButtonFocused, tavrel::ButtonFocused(), 2);
  Set(tiButtonNormal, tavrel::ButtonNormal(), 2);
  Set(tiWindow, tavrel::WindowDark(), 2);
  Set(tiScrollbarFrame, tavrel::ScrollbarFrame(), 1);
  Set(tiScrollbarSlider, tavrel::ScrollbarSlider(), 3);
  Set(tiSlider, tavrel::SliderBackground(), 31, pssMatchHeight);
  Set(tiSliderThumb, tavrel::SliderThumb(), 0);
  Set(tiLabelFrame, tavrel::FrameWhiteBlack(), 2);
  Set(tiGroupFrame, tavrel::FrameWhiteBlack(), 2);
  Set(tiFrame, tavrel::FrameWhite(), 2);
  Set(tiTooltip, tavrel::Tooltip(), 1);
  Set(tiTouchCtlInner, tavrel::TouchCtlInner(), 0);
  Set(tiTouchCtlOuter, tavrel::TouchCtlOuter(), 0);
  Set(tiTouchCtlFlyInner, tavrel::TouchCtlFlyInner(), 0);
  Set(tiTouchCtlFlyOuter, tavrel::TouchCtlFlyOuter(), 0);
  Set(tiCrosshair1, tavrel::Crosshair1(), 0);
  Set(tiCrosshair2, tavrel::Crosshair2(), 0);
  Set(tiSquareEmpty, tavrel::SquareEmpty(), 0);
  Set(tiSquareChecked, tavrel::SquareChecked(), 0);
  Set(tiSquarePressedBackground, tavrel::SquarePressedBackground(), 0);
  Set(tiLoading, tavrel::Loading(), 0);
  Set(tiEdit, tavrel::Edit(), 2);
}

TTavrelTheme::~TTavrelTheme() {
  for (auto& Image : FImages) Image.reset();
  // The font is deleted only while OwnsMessageFont is set; otherwise its lifetime is the business
  // of whoever supplied it.
  if (OwnsMessageFont) delete FMessageFont;
  FMessageFont = nullptr;
}

void TTavrelTheme::Draw(const TFloatRectangle& Rect, TThemeImage ImageType, float UIScale, const TTavrelColor& Color) {
  TTavrelImagePersistent& W = *FImages[ImageType];
  W.SetColor(Color);
  W.SetScaleCorners(UIScale);
  W.Draw(Rect);
}

void TTavrelTheme::Draw(const TRectangle& Rect, TThemeImage ImageType, float UIScale, const TTavrelColor& Color) {
  Draw(RectangleToFloat(Rect), ImageType, UIScale, Color);
}

}  // namespace tavrel
