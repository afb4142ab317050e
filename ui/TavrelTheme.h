// The theme of the standard controls: the images and colours they draw with. The global Theme
// and the FallbackTheme are made by RegisterUIControls and freed by FinalizeUIControls.
#pragma once

#include "base/TavrelComponents.h"

namespace tavrel {

class TTavrelTheme : public TTavrelComponent {
  TAVREL_COMPONENT(TTavrelTheme, TTavrelComponent)

 public:
  explicit TTavrelTheme(TComponent* Owner) : TTavrelComponent(Owner) {}
};

// The theme of every control without a CustomTheme; null outside RegisterUIControls ..
// FinalizeUIControls.
TTavrelTheme* Theme();
// The theme that is never changed by the application.
TTavrelTheme* FallbackTheme();

}  // namespace tavrel
