// The theme of the standard controls: the images and colours they draw with. The global Theme
// and the FallbackTheme are made by RegisterUIControls and freed by FinalizeUIControls.
#pragma once

#include <cstdint>
#include <memory>

#include "base/TavrelComponents.h"
#include "math/TavrelColors.h"
#include "math/TavrelRectangles.h"
#include "ui/TavrelUIContainer.h"

namespace tavrel {

class TTavrelImagePersistent;
class TTavrelAbstractFont;

enum TThemeImage : uint8_t {
  tiPanel,
  tiPanelSeparator,
  tiButtonPressed,
  tiButtonDisabled,
  tiButtonFocused,
  tiButtonNormal,
  tiWindow,
  tiScrollbarFrame,
  tiScrollbarSlider,
  tiSlider,
  tiSliderThumb,
  tiLabelFrame,
  tiGroupFrame,
  tiFrame,
  tiTooltip,
  tiTouchCtlInner,
  tiTouchCtlOuter,
  tiTouchCtlFlyInner,
  tiTouchCtlFlyOuter,
  tiCrosshair1,
  tiCrosshair2,
  tiSquareEmpty,
  tiSquareChecked,
  tiSquarePressedBackground,
  tiLoading,
  tiEdit
};
constexpr int ThemeImagesCount = tiEdit + 1;

class TTavrelTheme : public TTavrelComponent {
  TAVREL_COMPONENT(TTavrelTheme, TTavrelComponent)

 public:
  explicit TTavrelTheme(TComponent* Owner);
  ~TTavrelTheme() override;

  // The wrapper of a kind (owned by the theme; it does not own the embedded image). Giving it
  // another image restyles every control drawing that kind with this theme.
  TTavrelImagePersistent* Images(TThemeImage ImageType) const { return FImages[ImageType].get(); }

  // Draws the kind's image stretched into Rect (container pixels), its protected sides scaled by
  // UIScale (or, for images scaled to match the height, by the drawn height), multiplied by Color.
  void Draw(const TFloatRectangle& Rect, TThemeImage ImageType, float UIScale = 1,
            const TTavrelColor& Color = TTavrelColor(1, 1, 1, 1));
  void Draw(const TRectangle& Rect, TThemeImage ImageType, float UIScale, const TTavrelColor& Color);

  // The font of dialog views; null means the default UI font.
  TTavrelAbstractFont* MessageFont() const { return FMessageFont; }
  void SetMessageFont(TTavrelAbstractFont* Value) { FMessageFont = Value; }
  bool OwnsMessageFont = true;

  TTavrelColor TooltipTextColor{0, 0, 0, 1};
  TTavrelColor TextColor{0, 0, 0, 1};
  TTavrelColor DisabledTextColor{0.33f, 0.33f, 0.33f, 1};
  TTavrelColor MessageTextColor{1, 1, 1, 1};
  TTavrelColor MessageInputTextColor{0.33f, 1, 1, 1};
  TTavrelColor DialogBackgroundColor{0, 0, 0, 0.25f};
  TTavrelColorRGB DialogOpaqueBackgroundColor{0.33f, 0.33f, 0.33f};
  TTavrelColor LoadingScreenBackgroundColor{0, 0, 0, 1};
  TTavrelColor LoadingImageColor{1, 1, 1, 1};
  TUIScaling LoadingScreenScaling = usEncloseReferenceSize;
  float LoadingScreenReferenceWidth = 1600;
  float LoadingScreenReferenceHeight = 900;
  float ScrollBarWidth = 20;
  float ScrollBarSliderMinSize = 20;
  // Set by the window while it shows its error dialog.
  bool ErrorDialogActive = false;
  // Labels created while set start with white text.
  bool WhiteLabelText = false;

 private:
  std::unique_ptr<TTavrelImagePersistent> FImages[ThemeImagesCount];
  TTavrelAbstractFont* FMessageFont = nullptr;
};

// The theme of every control without a CustomTheme; null outside RegisterUIControls ..
// FinalizeUIControls.
TTavrelTheme* Theme();
// The theme that is never changed by the application.
TTavrelTheme* FallbackTheme();

}  // namespace tavrel
