// The push button: a caption (plain or with markup), an optional image on one side of it, a
// background per visual state from the theme or from custom images or colours, automatic sizing
// from caption, image and paddings, and OnClick when a press and the release of the same finger
// both land on it. A toggle button leaves Pressed to the application.
#pragma once

#include <memory>
#include <string>

#include "base/TavrelPropertyAccess.h"
#include "glbase/TavrelImagePersistent.h"
#include "ui/TavrelUITextControl.h"

namespace tavrel {

// The side of the caption on which the image is placed. Top and bottom stack the two and add up
// their heights; left and right add up their widths.
enum TTavrelButtonImageLayout : uint8_t { ilTop, ilBottom, ilLeft, ilRight };
TAVREL_ENUM(TTavrelButtonImageLayout, ilTop, ilBottom, ilLeft, ilRight)

class TTavrelButton : public TTavrelUserInterfaceFont {
  TAVREL_COMPONENT(TTavrelButton, TTavrelUserInterfaceFont)

 public:
  explicit TTavrelButton(TComponent* Owner);
  ~TTavrelButton() override;
  static void Publish(TPropertyTable& T);

  // Called by DoClick with the button as sender; it may be left unset.
  TNotifyEvent OnClick;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  bool AutoSizeWidth() const { return FAutoSizeWidth; }
  void SetAutoSizeWidth(bool Value);
  bool AutoSizeHeight() const { return FAutoSizeHeight; }
  void SetAutoSizeHeight(bool Value);
  bool Pressed() const { return FPressed; }
  // Unlike a press by the user, this also changes the state of a toggle button. It does not call
  // OnClick.
  virtual void SetPressed(bool Value);
  // The image belongs to the button; callers change its content rather than replace the object,
  // and the change callback then updates the size.
  TTavrelImagePersistent* Image() const { return FImage.get(); }
  TTavrelImagePersistent* CustomBackgroundPressed() const { return FCustomBackground[0].get(); }
  TTavrelImagePersistent* CustomBackgroundDisabled() const { return FCustomBackground[1].get(); }
  TTavrelImagePersistent* CustomBackgroundFocused() const { return FCustomBackground[2].get(); }
  TTavrelImagePersistent* CustomBackgroundNormal() const { return FCustomBackground[3].get(); }
  TTavrelColor CustomColorPressed() const { return FCustomColor[0]; }
  void SetCustomColorPressed(const TTavrelColor& Value) { SetCustomColor(0, Value); }
  TTavrelColor CustomColorDisabled() const { return FCustomColor[1]; }
  void SetCustomColorDisabled(const TTavrelColor& Value) { SetCustomColor(1, Value); }
  TTavrelColor CustomColorFocused() const { return FCustomColor[2]; }
  void SetCustomColorFocused(const TTavrelColor& Value) { SetCustomColor(2, Value); }
  TTavrelColor CustomColorNormal() const { return FCustomColor[3]; }
  void SetCustomColorNormal(const TTavrelColor& Value) { SetCustomColor(3, Value); }
  // Stored without notification.
  TTavrelColor TintPressed{1, 1, 1, 1}, TintDisabled{1, 1, 1, 1}, TintFocused{1, 1, 1, 1}, TintNormal{1, 1, 1, 1};
  // Takes effect only while CustomTextColorUse is set.
  TTavrelColor CustomTextColor{0, 0, 0, 1};
  // Switches from the theme's background to the custom images, or to the custom colours where no
  // image is available.
  bool CustomBackground = false;
  bool CustomTextColorUse = false;
  bool Toggle = false;
  // Lets a drag that starts on the button be taken over by another control, at the price of
  // cancelling the click once the finger has moved far enough.
  bool EnableParentDragging = false;
  // When false, TranslateTexts leaves the caption as it is.
  bool CaptionTranslate = true;
  // Space reserved for the image in the size (not in drawing).
  float MinImageWidth = 0, MinImageHeight = 0;
  TTavrelButtonImageLayout ImageLayout() const { return FImageLayout; }
  void SetImageLayout(TTavrelButtonImageLayout Value);
  float MinWidth() const { return FMinWidth; }
  void SetMinWidth(float Value);
  float MinHeight() const { return FMinHeight; }
  void SetMinHeight(float Value);
  // The gap between image and caption, before UI scaling.
  float ImageMargin() const { return FImageMargin; }
  void SetImageMargin(float Value);
  float PaddingHorizontal() const { return FPaddingHorizontal; }
  void SetPaddingHorizontal(float Value);
  float PaddingVertical() const { return FPaddingVertical; }
  void SetPaddingVertical(float Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  // Aligns the lines with each other inside the text block, so it matters only for captions with
  // markup or line breaks. Alignment places the block itself in the button.
  THorizontalPosition TextAlignment() const { return FTextAlignment; }
  void SetTextAlignment(THorizontalPosition Value);
  THorizontalPosition Alignment() const { return FAlignment; }
  void SetAlignment(THorizontalPosition Value);
  TVerticalPosition VerticalAlignment() const { return FVerticalAlignment; }
  void SetVerticalAlignment(TVerticalPosition Value);
  float LineSpacing() const { return FLineSpacing; }
  void SetLineSpacing(float Value);
  bool Html() const { return FHtml; }
  void SetHtml(bool Value);
  // Multiplies the image size on top of the UI scale, and the reserved minimum image size as well.
  float ImageScale() const { return FImageScale; }
  void SetImageScale(float Value);

  // The wrappers hold no separate colour: reading and writing them goes through the callbacks
  // bound in the constructor, in the index order set there.
  TTavrelColorPersistent* TintPressedPersistent() const { return FColorPersistent[0].get(); }
  TTavrelColorPersistent* TintDisabledPersistent() const { return FColorPersistent[1].get(); }
  TTavrelColorPersistent* TintFocusedPersistent() const { return FColorPersistent[2].get(); }
  TTavrelColorPersistent* TintNormalPersistent() const { return FColorPersistent[3].get(); }
  TTavrelColorPersistent* CustomTextColorPersistent() const { return FColorPersistent[4].get(); }
  TTavrelColorPersistent* CustomColorPressedPersistent() const { return FColorPersistent[5].get(); }
  TTavrelColorPersistent* CustomColorDisabledPersistent() const { return FColorPersistent[6].get(); }
  TTavrelColorPersistent* CustomColorFocusedPersistent() const { return FColorPersistent[7].get(); }
  TTavrelColorPersistent* CustomColorNormalPersistent() const { return FColorPersistent[8].get(); }

  // The natural size in container pixels, computed when needed.
  float CalculatedWidth() const;
  float CalculatedHeight() const;
  // The extent of the caption alone, without paddings or image.
  float CalculatedTextWidth() const;
  float CalculatedTextHeight() const;
  // True from an accepted press until the click is released, cancelled or lost with the focus.
  bool ClickStarted() const { return FClickStarted; }

  std::string GetMainText() const override { return FCaption; }
  void SetMainText(const std::string& Value) override { SetCaption(Value); }
  void TranslateTexts(const TTranslatePropertyEvent& Event) override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;
  void UIScaleChanged() override;
  void PreferredSize(float& PreferredWidth, float& PreferredHeight) const override;
  bool Press(const TInputPressRelease& Event) override;
  bool Release(const TInputPressRelease& Event) override;
  bool Motion(const TInputMotion& Event) override;
  void Update(float SecondsPassed, bool& HandleInput) override;
  void VisibleChange(TUiChanges Changes, bool ChangeInitiatedByChildren = false) override;
  void Render() override;
  void SetFocused(bool Value) override;
  void EditorAllowResize(bool& ResizeWidth, bool& ResizeHeight, std::string& Reason) const override;

 protected:
  // Descendants can override this to react to a click; OnClick fires only if they call this
  // version.
  virtual void DoClick();

 private:
  // The values index the tint, theme image, custom background and custom colour arrays, so
  // reordering them means reordering those arrays and the numbered accessors above.
  enum TState { bsPressed, bsDisabled, bsFocused, bsNormal };
  TState VisualState() const;
  void CalculateSize() const;
  bool SingleLinePlain() const;
  void SetCustomColor(int Index, const TTavrelColor& Value);
  void ImageChanged(TObject*) { VisibleChange(TUiChanges{ucRectangle}); }
  void BackgroundChanged(TObject*) { VisibleChange(TUiChanges{ucRender}); }
  void CancelClick();
  // The member pointer is a template argument, so one pair of functions serves all plain colour
  // fields and each instance still fits a delegate without extra parameters.
  template <TTavrelColor TTavrelButton::*Field>
  TTavrelColor GetPlainColor() const {
    return this->*Field;
  }
  template <TTavrelColor TTavrelButton::*Field>
  void SetPlainColor(const TTavrelColor& Value) {
    // A bare assignment that requests no repaint, unlike SetCustomColorAt, which goes through
    // SetCustomColor.
    this->*Field = Value;
  }
  template <int I>
  TTavrelColor GetCustomColor() const {
    return FCustomColor[I];
  }
  template <int I>
  void SetCustomColorAt(const TTavrelColor& Value) {
    SetCustomColor(I, Value);
  }

  // Tells whether the four sizes below are valid. They are mutable because const methods such as
  // PreferredSize compute them on first use.
  mutable bool FSizeCalculated = false;
  mutable float FCalculatedWidth = 0, FCalculatedHeight = 0, FCalculatedTextWidth = 0, FCalculatedTextHeight = 0;
  std::string FCaption;
  bool FAutoSize = true, FAutoSizeWidth = true, FAutoSizeHeight = true;
  bool FPressed = false;
  std::unique_ptr<TTavrelImagePersistent> FImage;
  std::unique_ptr<TTavrelImagePersistent> FCustomBackground[4];
  // Indexed by TState. Zero alpha stands for no colour, so a custom background without images
  // draws nothing until one is set.
  TTavrelColor FCustomColor[4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  bool FClickStarted = false;
  // The press position, from which Motion measures the drag distance. It and the finger index have
  // meaning only while FClickStarted is true.
  TVector2 FClickStartedPosition;
  uint32_t FClickStartedFinger = 0;
  TTavrelButtonImageLayout FImageLayout = ilLeft;
  float FMinWidth = 0, FMinHeight = 0;
  float FImageMargin = 10;
  float FPaddingHorizontal = 10, FPaddingVertical = 10;
  bool FEnabled = true;
  THorizontalPosition FTextAlignment = hpMiddle, FAlignment = hpMiddle;
  TVerticalPosition FVerticalAlignment = vpMiddle;
  float FLineSpacing = 2;
  bool FHtml = false;
  float FImageScale = 1;
  std::unique_ptr<TTavrelColorPersistent> FColorPersistent[9];
};

}  // namespace tavrel
