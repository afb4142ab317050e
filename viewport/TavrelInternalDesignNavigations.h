// The navigations that move a viewport's design camera inside the visual editor: fly (with the
// speed shown for a moment after it changes), examine and 2D, all on the right mouse button.
#pragma once

#include "base/TavrelPropertyAccess.h"
#include "base/TavrelTimeUtils.h"
#include "viewport/navigation/TavrelExamineNavigation.h"
#include "viewport/navigation/TavrelWalkNavigation.h"

namespace tavrel {

class TTavrelLabel;
class TTavrelRectangleControl;

class TTavrelWalkNavigationDesign : public TTavrelWalkNavigation {
  TAVREL_COMPONENT(TTavrelWalkNavigationDesign, TTavrelWalkNavigation)

 public:
  explicit TTavrelWalkNavigationDesign(TComponent* Owner);
  static void Publish(TPropertyTable& T);

  // The speed notice: hidden except for a second after the speed changed.
  TTavrelRectangleControl* SpeedRectangle() const { return FSpeedRectangle; }
  TTavrelLabel* SpeedLabel() const { return FSpeedLabel; }

  bool Press(const TInputPressRelease& Event) override;
  bool Release(const TInputPressRelease& Event) override;
  void Update(float SecondsPassed, bool& HandleInput) override;

 private:
  TTavrelRectangleControl* FSpeedRectangle = nullptr;
  TTavrelLabel* FSpeedLabel = nullptr;
  // When the speed was changed last; 0 when never.
  TTimerValue FSpeedChangeTime = 0;
};

class TTavrelExamineNavigationDesign : public TTavrelExamineNavigation {
  TAVREL_COMPONENT(TTavrelExamineNavigationDesign, TTavrelExamineNavigation)

 public:
  explicit TTavrelExamineNavigationDesign(TComponent* Owner);
  static void Publish(TPropertyTable& T);
};

class TTavrel2DNavigationDesign : public TTavrel2DNavigation {
  TAVREL_COMPONENT(TTavrel2DNavigationDesign, TTavrel2DNavigation)

 public:
  explicit TTavrel2DNavigationDesign(TComponent* Owner);
  static void Publish(TPropertyTable& T);
};

}  // namespace tavrel
