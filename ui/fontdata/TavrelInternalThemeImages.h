// The default theme images compiled into the program. Each getter builds its image on the first
// call and returns that same image afterwards; the caller must not free it. URL
// "embedded-image:/" and the name, e.g. "embedded-image:/Panel".
#pragma once

namespace tavrel {

class TGrayscaleImage;
class TGrayscaleAlphaImage;
class TRGBImage;
class TRGBAlphaImage;

TGrayscaleAlphaImage* Panel();
TGrayscaleImage* PanelSeparator();
TGrayscaleAlphaImage* ButtonPressed();
TGrayscaleAlphaImage* ButtonDisabled();
TGrayscaleAlphaImage* ButtonFocused();
TGrayscaleAlphaImage* ButtonNormal();
TRGBImage* WindowDark();
TRGBImage* ScrollbarFrame();
TGrayscaleAlphaImage* ScrollbarSlider();
TRGBAlphaImage* SliderBackground();
TRGBAlphaImage* SliderThumb();
TGrayscaleAlphaImage* FrameWhiteBlack();
TGrayscaleAlphaImage* FrameWhite();
TRGBImage* Tooltip();
TRGBAlphaImage* TouchCtlInner();
TRGBAlphaImage* TouchCtlOuter();
TRGBAlphaImage* TouchCtlFlyInner();
TRGBAlphaImage* TouchCtlFlyOuter();
TRGBAlphaImage* Crosshair1();
TRGBAlphaImage* Crosshair2();
TRGBAlphaImage* SquareEmpty();
TRGBAlphaImage* SquareChecked();
TRGBAlphaImage* SquarePressedBackground();
TGrayscaleAlphaImage* Loading();
TRGBImage* Edit();

// Frees every image made so far; a later getter call builds its image again.
void FinalizeThemeImages();

}  // namespace tavrel
