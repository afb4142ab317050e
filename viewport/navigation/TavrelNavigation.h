// The base of the controls that move a viewport's camera (examine, walk, fly, 2D). It sits as
// the viewport's back-most child, so the viewport's other children get input first, and takes
// the settings of the main scene's bound navigation info through TSceneNavigation.
#pragma once

#include "base/TavrelPropertyAccess.h"
#include "scene/TavrelSceneBindable.h"
#include "ui/TavrelUIControls.h"

namespace tavrel {

class TTavrelViewport;

class TTavrelNavigation : public TTavrelUserInterface, public TSceneNavigation {
  TAVREL_COMPONENT(TTavrelNavigation, TTavrelUserInterface)

 public:
  explicit TTavrelNavigation(TComponent* Owner);
  ~TTavrelNavigation() override;

  // The viewport whose child this navigation is, or null.
  TTavrelViewport* InternalViewport() const;

  float Radius() const { return FRadius; }
  // --- TSceneNavigation
  TSceneNavigationKind SceneNavigationKind() const override { return snOther; }
  void SetRadius(float Value) override { FRadius = Value; }

  // Mouse dragging may start: not while the viewport's pointing-device sensor is dragged.
  bool MouseDraggingAllowed() const;

 private:
  float FRadius = 0.25f;
};

}  // namespace tavrel
