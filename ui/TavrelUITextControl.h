// The base of every control that draws text (TTavrelUserInterfaceFont): which font it draws
// with, its own size, scale and outline applied through a private font family without touching
// the shared font, and its plain-text tooltip. Also the process-wide default UI font, built from
// the compiled-in font data the first time a text control needs a font.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "math/TavrelColors.h"
#include "math/TavrelVectors.h"
#include "ui/TavrelUIControls.h"

namespace tavrel {

class TTavrelAbstractFont;
class TTavrelFont;
class TTavrelFontFamily;
class TTavrelImageControl;
class TTavrelLabelTooltip;

class TTavrelUserInterfaceFont : public TTavrelUserInterface {
  TAVREL_COMPONENT(TTavrelUserInterfaceFont, TTavrelUserInterface)

 public:
  explicit TTavrelUserInterfaceFont(TComponent* Owner);
  ~TTavrelUserInterfaceFont() override;

  static void Publish(TPropertyTable& T);

  // Plain tooltip text, shown by the container over a theme background.
  const std::string& Tooltip() const { return FTooltip; }
  void SetTooltip(const std::string& Value) { FTooltip = Value; }
  // The font chosen for this control (not owned; cleared when it is freed). Skipped while it
  // has no font loaded.
  TTavrelAbstractFont* CustomFont() const { return FCustomFont; }
  void SetCustomFont(TTavrelAbstractFont* Value);
  // Wanted size; 0 means the source font's own size.
  float FontSize() const { return FFontSize; }
  void SetFontSize(float Value);
  float FontScale() const { return FFontScale; }
  void SetFontScale(float Value);
  uint32_t Outline() const { return FOutline; }
  void SetOutline(uint32_t Value);
  bool OutlineHighQuality() const { return FOutlineHighQuality; }
  void SetOutlineHighQuality(bool Value);
  TTavrelColor OutlineColor() const { return FOutlineColor; }
  void SetOutlineColor(const TTavrelColor& Value);
  TTavrelColorPersistent* OutlineColorPersistent() const { return FOutlineColorPersistent.get(); }
  // Halves the effective size (a plain field: changing it reports nothing).
  bool SmallFont = false;

  // The text tooltip's controls, made at the first tooltip render.
  TTavrelImageControl* TooltipImage() const { return FTooltipImage; }
  TTavrelLabelTooltip* TooltipLabel() const { return FTooltipLabel; }
  // The per-control wrapper family, made at the first customised GetFont.
  TTavrelFontFamily* CustomizedFont() const { return FCustomizedFont.get(); }

  // The font to measure and print with: CustomFont, else the container's DefaultFont, else the
  // default UI font (the main container's DefaultFont for a control outside any container),
  // wrapped into CustomizedFont when size, scale, UI scale, SmallFont or outline customise it.
  TTavrelAbstractFont* GetFont() const;
  // Something the text layout depends on changed: asks for a new layout.
  virtual void FontChanged();

  void SetTooltipShown(bool Value) override;
  void UIScaleChanged() override;
  // Subclasses call this first: it notices a changed default font.
  void Render() override;
  bool TooltipExists() const override;
  void TooltipRender(const TVector2& TooltipPosition) override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

 protected:
  void Notification(TComponent* Component, TOperation Operation) override;
  void BeforeDestruction() override;

 private:
  void CheckDefaultFontChanged();
  // Unregisters from CustomFont and forgets it, reporting nothing.
  void ReleaseCustomFont();
  void CustomFontChanged(TObject* Sender) { FontChanged(); }

  std::string FTooltip;
  TTavrelImageControl* FTooltipImage = nullptr;
  TTavrelLabelTooltip* FTooltipLabel = nullptr;
  TTavrelAbstractFont* FCustomFont = nullptr;
  TTavrelAbstractFont* FLastDefaultUIFont = nullptr;
  TTavrelAbstractFont* FLastContainerDefaultFont = nullptr;
  float FFontSize = 0;
  float FFontScale = 1;
  mutable std::unique_ptr<TTavrelFontFamily> FCustomizedFont;
  uint32_t FOutline = 0;
  TTavrelColor FOutlineColor{0, 0, 0, 1};
  bool FOutlineHighQuality = false;
  std::unique_ptr<TTavrelColorPersistent> FOutlineColorPersistent;
};

// The holder of the default UI font (its Font is an owned component).
class TDefaultUIFont : public TComponent {
  TAVREL_COMPONENT(TDefaultUIFont, TComponent)

 public:
  explicit TDefaultUIFont(TComponent* Owner) : TComponent(Owner) {}
  TTavrelFont* Font = nullptr;
};

// The holder, null before the first GetDefaultUIFont.
TDefaultUIFont* DefaultUIFontHolder();
// The compiled-in UI font (DejaVu Sans, 20 pixels) in a TTavrelFont, loaded at the first call.
TTavrelFont* GetDefaultUIFont();
// The default UI font used by GetFont: the holder's font unless the application set another.
TTavrelAbstractFont* UIFont();
void SetUIFont(TTavrelAbstractFont* Value);
// Frees the holder and its font (module finalisation); a later call builds them again. Without
// it the font stays to the end of the process: the exit itself does not destroy it.
void FreeDefaultUIFont();

// Gives Control and all its descendants the FallbackTheme and, to text controls, the default
// UI font: the look that no application restyling reaches (error dialogs, the inspector).
void ApplyFallbackLook(TTavrelUserInterface* Control);

}  // namespace tavrel
