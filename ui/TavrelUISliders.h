// Sliders: a value between a minimum and a maximum shown as a thumb on a track, optionally with
// the value as text, changed by the user with the pointer or the left and right arrows. Setting
// values in code neither clamps nor calls OnChange; user input does both.
#pragma once

#include <memory>
#include <string>

#include "base/TavrelPropertyAccess.h"
#include "glbase/TavrelImagePersistent.h"
#include "ui/TavrelUITextControl.h"

namespace tavrel {

class TTavrelAbstractSlider : public TTavrelUserInterfaceFont {
  TAVREL_COMPONENT(TTavrelAbstractSlider, TTavrelUserInterfaceFont)

 public:
  explicit TTavrelAbstractSlider(TComponent* Owner);
  ~TTavrelAbstractSlider() override;
  static void Publish(TPropertyTable& T);

  bool DisplayValue() const { return FDisplayValue; }
  void SetDisplayValue(bool Value);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  TNotifyEvent OnChange;
  // Empty: the theme's slider and thumb images (the thumb then a square of the height).
  TTavrelImagePersistent* Background() const { return FBackground.get(); }
  TTavrelImagePersistent* Thumb() const { return FThumb.get(); }
  TTavrelColor TextColor() const { return FTextColor; }
  void SetTextColor(const TTavrelColor& Value);
  TTavrelColorPersistent* TextColorPersistent() const { return FTextColorPersistent.get(); }

  // Thumb size in container pixels.
  void ThumbSize(float& Width, float& Height) const;
  // The fraction (0 to 1) whose thumb centre is at PointerX, container pixels. A slider not
  // wider than its thumb gives 0 left of its middle and 1 from it on.
  float XToFraction(float PointerX) const;
  // The text printed over the track.
  std::string DisplayText() const;

  void Update(float SecondsPassed, bool& HandleInput) override;
  void Render() override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

 protected:
  virtual void DoChange();
  virtual std::string ValueText() const = 0;
  void DrawThumb(float Fraction);

 private:
  void ImageChanged(TObject*) { VisibleChange(TUiChanges{ucRender}); }

  bool FDisplayValue = true;
  std::string FCaption;
  std::unique_ptr<TTavrelImagePersistent> FBackground, FThumb;
  TTavrelColor FTextColor{0, 0, 0, 1};
  std::unique_ptr<TTavrelColorPersistent> FTextColorPersistent;
};

class TTavrelFloatSlider : public TTavrelAbstractSlider {
  TAVREL_COMPONENT(TTavrelFloatSlider, TTavrelAbstractSlider)

 public:
  explicit TTavrelFloatSlider(TComponent* Owner) : TTavrelAbstractSlider(Owner) {}
  static void Publish(TPropertyTable& T);

  float Min() const { return FMin; }
  void SetMin(float Value);
  float Max() const { return FMax; }
  void SetMax(float Value);
  float Value() const { return FValue; }
  void SetValue(float Value);
  // When not 0, values chosen with the pointer snap to multiples of it.
  float MultipleOf = 0;

  // The value snapped to MultipleOf (halves away from zero) and clamped to Min .. Max.
  float RoundAndClamp(float V) const;
  virtual std::string ValueToStr(float V) const;

  void Render() override;
  bool Press(const TInputPressRelease& Event) override;
  bool Motion(const TInputMotion& Event) override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

 protected:
  std::string ValueText() const override { return ValueToStr(FValue); }

 private:
  float FMin = 0, FMax = 1, FValue = 0;
};

class TTavrelIntegerSlider : public TTavrelAbstractSlider {
  TAVREL_COMPONENT(TTavrelIntegerSlider, TTavrelAbstractSlider)

 public:
  explicit TTavrelIntegerSlider(TComponent* Owner) : TTavrelAbstractSlider(Owner) {}
  static void Publish(TPropertyTable& T);

  int32_t Min() const { return FMin; }
  void SetMin(int32_t Value);
  int32_t Max() const { return FMax; }
  void SetMax(int32_t Value);
  int32_t Value() const { return FValue; }
  void SetValue(int32_t Value);

  // The value at a pointer position (halves to even), clamped to Min .. Max.
  int32_t XToValue(float X) const;
  virtual std::string ValueToStr(int32_t V) const;

  void Render() override;
  bool Press(const TInputPressRelease& Event) override;
  bool Motion(const TInputMotion& Event) override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

 protected:
  std::string ValueText() const override { return ValueToStr(FValue); }

 private:
  int32_t FMin = 0, FMax = 10, FValue = 0;
};

}  // namespace tavrel
