// The crosshair: a small theme image, centred in its parent unless anchored otherwise.
#pragma once

#include <memory>

#include "base/TavrelPropertyAccess.h"
#include "ui/TavrelUIControls.h"

namespace tavrel {

// csCross is drawn with tiCrosshair1 and csCrossRect with tiCrosshair2.
enum TTavrelCrosshairShape : uint8_t { csCross, csCrossRect };
TAVREL_ENUM(TTavrelCrosshairShape, csCross, csCrossRect)

class TTavrelCrosshair : public TTavrelUserInterface {
  TAVREL_COMPONENT(TTavrelCrosshair, TTavrelUserInterface)

 public:
  explicit TTavrelCrosshair(TComponent* Owner);
  ~TTavrelCrosshair() override;
  static void Publish(TPropertyTable& T);

  TTavrelCrosshairShape Shape() const { return FShape; }
  void SetShape(TTavrelCrosshairShape Value);
  TTavrelColor Color() const { return FColor; }
  void SetColor(const TTavrelColor& Value);
  // The control keeps ownership, so callers must not delete the result.
  TTavrelColorPersistent* ColorPersistent() const { return FColorPersistent.get(); }

  void Render() override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

 private:
  TTavrelCrosshairShape FShape = csCross;
  // Opaque white; the constructor also hands it to FColorPersistent as the default.
  TTavrelColor FColor{1, 1, 1, 1};
  // Its callbacks point at this control, so it must not outlive the control; the unique_ptr sees
  // to that.
  std::unique_ptr<TTavrelColorPersistent> FColorPersistent;
};

}  // namespace tavrel
