// The checkbox: a square of three theme images showing a check mark, with a caption beside it;
// it toggles when a left click, Space or Enter is released over it. Its parts are ordinary
// transient controls that it makes itself.
#pragma once

#include <memory>
#include <string>

#include "base/TavrelPropertyAccess.h"
#include "ui/TavrelUIControls.h"

namespace tavrel {

// Pointers are all this header needs, so forward declarations replace the full headers.
class TTavrelImageControl;
class TTavrelLabel;
class TTavrelAbstractFont;

// The fields hold the state and the child controls display it, so change a value through its
// setter, or the display falls out of step.
class TTavrelCheckbox : public TTavrelUserInterface {
  TAVREL_COMPONENT(TTavrelCheckbox, TTavrelUserInterface)

 public:
  explicit TTavrelCheckbox(TComponent* Owner);
  ~TTavrelCheckbox() override;
  static void Publish(TPropertyTable& T);

  bool Checked() const { return FChecked; }
  void SetChecked(bool Value);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  // A plain field without a setter, since it changes nothing visible by itself; TranslateTexts
  // reads it when it runs.
  bool CaptionTranslate = true;
  float CaptionMargin() const { return FCaptionMargin; }
  void SetCaptionMargin(float Value);
  // Raised by DoChange after a user toggle, not by SetChecked.
  TNotifyEvent OnChange;
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  float FontSize() const { return FFontSize; }
  void SetFontSize(float Value);
  float CheckboxSize() const { return FCheckboxSize; }
  void SetCheckboxSize(float Value);
  TTavrelAbstractFont* CustomFont() const;
  void SetCustomFont(TTavrelAbstractFont* Value);
  std::string Tooltip() const;
  void SetTooltip(const std::string& Value);
  TTavrelColor TextColor() const { return FTextColor; }
  void SetTextColor(const TTavrelColor& Value);
  TTavrelColor CheckboxColor() const { return FCheckboxColor; }
  void SetCheckboxColor(const TTavrelColor& Value);
  // The checkbox keeps ownership of the returned object.
  TTavrelColorPersistent* TextColorPersistent() const { return FTextColorPersistent.get(); }
  TTavrelColorPersistent* CheckboxColorPersistent() const { return FCheckboxColorPersistent.get(); }

  // The parts.
  bool PressedDown() const { return FPressedDown; }
  // This and the part getters below return null once the part has been freed.
  TTavrelUserInterface* CheckboxGroup() const { return FCheckboxGroup; }
  TTavrelImageControl* ImagePressedBackground() const { return FImagePressedBackground; }
  TTavrelImageControl* ImageEmpty() const { return FImageEmpty; }
  TTavrelImageControl* ImageChecked() const { return FImageChecked; }
  TTavrelLabel* LabelCaption() const { return FLabelCaption; }

  bool Press(const TInputPressRelease& Event) override;
  bool Release(const TInputPressRelease& Event) override;
  void PreferredSize(float& PreferredWidth, float& PreferredHeight) const override;
  void EditorAllowResize(bool& ResizeWidth, bool& ResizeHeight, std::string& Reason) const override;
  std::string GetMainText() const override { return FCaption; }
  void SetMainText(const std::string& Value) override { SetCaption(Value); }
  void TranslateTexts(const TTranslatePropertyEvent& Event) override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

 protected:
  virtual void DoChange();
  void Notification(TComponent* Component, TOperation Operation) override;

 private:
  // Shared by Press and Release, so both accept the same inputs.
  static bool IsToggleEvent(const TInputPressRelease& Event);
  void AnchorLabel();

  // The constructor hides the checked image to match this initial value; SetChecked relies on the
  // two agreeing, because it skips equal values.
  bool FChecked = false;
  // Kept here as well as in the label, so the text outlives the label.
  std::string FCaption;
  float FCaptionMargin = 10;
  bool FAutoSize = true;
  float FFontSize = 0;
  float FCheckboxSize = 24;
  // Opaque black; the constructor copies both colours into the defaults of the colour objects.
  TTavrelColor FTextColor{0, 0, 0, 1};
  TTavrelColor FCheckboxColor{0, 0, 0, 1};
  // Their callbacks point at this checkbox, so they must not outlive it.
  std::unique_ptr<TTavrelColorPersistent> FTextColorPersistent, FCheckboxColorPersistent;
  // True from an accepted press until the next accepted release.
  bool FPressedDown = false;
  // These pointers do not own the parts, which are created with this checkbox as their owner.
  TTavrelUserInterface* FCheckboxGroup = nullptr;
  TTavrelImageControl* FImagePressedBackground = nullptr;
  TTavrelImageControl* FImageEmpty = nullptr;
  TTavrelImageControl* FImageChecked = nullptr;
  TTavrelLabel* FLabelCaption = nullptr;
};

}  // namespace tavrel
