// Edits: one line of text edited at its end (typed characters appended, Backspace removing the
// last character), copy, cut and paste through the clipboard, a password mode, a placeholder
// and a blinking caret; on touch devices optionally the platform's on-screen keyboard. The
// float and integer edits restrict the characters and read the text as a number.
#pragma once

#include <memory>
#include <string>

#include "base/TavrelPropertyAccess.h"
#include "base/TavrelSets.h"
#include "ui/TavrelUITextControl.h"

namespace tavrel {

class TTavrelEdit : public TTavrelUserInterfaceFont {
  TAVREL_COMPONENT(TTavrelEdit, TTavrelUserInterfaceFont)

 public:
  explicit TTavrelEdit(TComponent* Owner);
  ~TTavrelEdit() override;
  static void Publish(TPropertyTable& T);

  const std::string& Text() const { return FText; }
  void SetText(const std::string& Value);
  float Padding() const { return FPadding; }
  void SetPadding(float Value);
  float PaddingHorizontal() const { return FPaddingHorizontal; }
  void SetPaddingHorizontal(float Value);
  float PaddingVertical() const { return FPaddingVertical; }
  void SetPaddingVertical(float Value);
  bool Frame() const { return FFrame; }
  void SetFrame(bool Value);
  // The edit captures events at every position.
  bool CaptureAllInput = false;
  bool AutoOnScreenKeyboard = false;
  bool AutoSizeHeight() const { return FAutoSizeHeight; }
  void SetAutoSizeHeight(bool Value);
  const std::string& Placeholder() const { return FPlaceholder; }
  void SetPlaceholder(const std::string& Value);
  TNotifyEvent OnChange;
  // #0: no password mode; otherwise every byte of Text is shown as this character.
  char PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char Value);
  bool TextTranslate = true;
  bool PlaceholderTranslate = true;
  THorizontalPosition Alignment() const { return FAlignment; }
  void SetAlignment(THorizontalPosition Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  TTavrelColor FocusedColor() const { return FColors[0]; }
  void SetFocusedColor(const TTavrelColor& Value) { SetColorAt(0, Value); }
  TTavrelColor UnfocusedColor() const { return FColors[1]; }
  void SetUnfocusedColor(const TTavrelColor& Value) { SetColorAt(1, Value); }
  TTavrelColor PlaceholderColor() const { return FColors[2]; }
  void SetPlaceholderColor(const TTavrelColor& Value) { SetColorAt(2, Value); }
  TTavrelColor BackgroundColor() const { return FColors[3]; }
  void SetBackgroundColor(const TTavrelColor& Value) { SetColorAt(3, Value); }
  TTavrelColorPersistent* FocusedColorPersistent() const { return FColorPersistent[0].get(); }
  TTavrelColorPersistent* UnfocusedColorPersistent() const { return FColorPersistent[1].get(); }
  TTavrelColorPersistent* PlaceholderColorPersistent() const { return FColorPersistent[2].get(); }
  TTavrelColorPersistent* BackgroundColorPersistent() const { return FColorPersistent[3].get(); }

  // Bytes; 0 is unlimited. Typing stops at this length (pasting does not).
  uint32_t MaxLength = 0;
  // Typed characters and pasted bytes outside the set are refused (#0 stands for every
  // character longer than a byte).
  TSetOfChars AllowedChars = TSetOfChars::All();
  double LifeTime() const { return FLifeTime; }

  void ShowOnScreenKeyboard(const std::string& AText, bool Password);
  void HideOnScreenKeyboard();

  bool Press(const TInputPressRelease& Event) override;
  void Update(float SecondsPassed, bool& HandleInput) override;
  bool CapturesEventsAtPosition(const TVector2& Position) const override;
  void SetFocused(bool Value) override;
  void PreferredSize(float& PreferredWidth, float& PreferredHeight) const override;
  void EditorAllowResize(bool& ResizeWidth, bool& ResizeHeight, std::string& Reason) const override;
  void Render() override;
  std::string GetMainText() const override { return FText; }
  void SetMainText(const std::string& Value) override { SetText(Value); }
  void TranslateTexts(const TTranslatePropertyEvent& Event) override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

 protected:
  virtual void DoChange();

 private:
  void SetColorAt(int Index, const TTavrelColor& Value);
  uint8_t PasswordCharCode() const { return static_cast<uint8_t>(FPasswordChar); }
  void SetPasswordCharCode(uint8_t Value) { SetPasswordChar(static_cast<char>(Value)); }
  template <int I>
  TTavrelColor GetColor() const {
    return FColors[I];
  }
  template <int I>
  void SetColorTemplate(const TTavrelColor& Value) {
    SetColorAt(I, Value);
  }

  std::string FText;
  float FPadding = 4, FPaddingHorizontal = 0, FPaddingVertical = 0;
  bool FFrame = true;
  bool FAutoSizeHeight = true;
  std::string FPlaceholder;
  char FPasswordChar = 0;
  THorizontalPosition FAlignment = hpLeft;
  bool FEnabled = true;
  TTavrelColor FColors[4] = {{0, 0, 0, 1}, {0.25f, 0.25f, 0.25f, 1}, {0.75f, 0.75f, 0.75f, 1}, {1, 1, 1, 1}};
  std::unique_ptr<TTavrelColorPersistent> FColorPersistent[4];
  double FLifeTime = 0;
};

class TTavrelFloatEdit : public TTavrelEdit {
  TAVREL_COMPONENT(TTavrelFloatEdit, TTavrelEdit)

 public:
  explicit TTavrelFloatEdit(TComponent* Owner);
  static void Publish(TPropertyTable& T);

  // The text as a number ('.' separates decimals; 0 when it does not parse), clamped to
  // Min .. Max when Min <= Max.
  float Value() const;
  void SetValue(float Value);
  float Min = 1, Max = 0;
  int32_t DecimalDigits() const { return FDecimalDigits; }
  void SetDecimalDigits(int32_t Value);

  void SetFocused(bool Value) override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

 private:
  int32_t FDecimalDigits = 2;
};

class TTavrelIntegerEdit : public TTavrelEdit {
  TAVREL_COMPONENT(TTavrelIntegerEdit, TTavrelEdit)

 public:
  explicit TTavrelIntegerEdit(TComponent* Owner);
  static void Publish(TPropertyTable& T);

  // The text as a 64-bit integer (0 when it does not parse), clamped when Min <= Max.
  int64_t Value() const;
  void SetValue(int64_t Value);
  int64_t Min = 1, Max = 0;

  void SetFocused(bool Value) override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;
};

}  // namespace tavrel
