/*
 * Draws a value as a thumb on a track and turns left-button presses, drags and arrow keys into new
 * values. The abstract base converts between pointer x, a 0 to 1 fraction and the thumb's place;
 * the float and integer sliders map that fraction to their own range. In both, an event goes to
 * the ancestor first, then SetValue stores the result and asks for a repaint, then DoChange calls
 * OnChange. Rendering goes track, thumb, text, so that each lies over the one before.
 */
#include "ui/TavrelUISliders.h"

#include <algorithm>
#include <cmath>

#include "base/TavrelFormat.h"
#include "base/TavrelUtils.h"
#include "math/TavrelVectorsPersistent.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelTheme.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIInternalDraw.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// TTavrelAbstractSlider

TTavrelAbstractSlider::TTavrelAbstractSlider(TComponent* Owner) : TTavrelUserInterfaceFont(Owner) {
  // Publish names the same 200 and 30 as defaults, so the two places have to change together.
  SetWidth(200);
  SetHeight(30);
  FBackground = std::make_unique<TTavrelImagePersistent>(nullptr);
  FBackground->OnChange = {this, &TTavrelAbstractSlider::ImageChanged};
  FThumb = std::make_unique<TTavrelImagePersistent>(nullptr);
  FThumb->OnChange = {this, &TTavrelAbstractSlider::ImageChanged};
  FTextColorPersistent = std::make_unique<TTavrelColorPersistent>(nullptr);
  // Access through the persistent colour is routed to TextColor and SetTextColor, so a write made
  // that way also repaints. The default is the field's initial value, opaque black.
  FTextColorPersistent->OnGetValue = {this, &TTavrelAbstractSlider::TextColor};
  FTextColorPersistent->OnSetValue = {this, &TTavrelAbstractSlider::SetTextColor};
  FTextColorPersistent->DefaultValue = FTextColor;
}

// The callbacks point at this object. They are cut before the members are destroyed, so nothing
// the images report while being freed can reach a half-destroyed slider.
TTavrelAbstractSlider::~TTavrelAbstractSlider() {
  if (FBackground) FBackground->OnChange = {};
  if (FThumb) FThumb->OnChange = {};
}

void TTavrelAbstractSlider::Publish(TPropertyTable& T) {
  using C = TTavrelAbstractSlider;
  T.Float("Width", &C::Width, &C::SetWidth, 200.0f);
  T.Float("Height", &C::Height, &C::SetHeight, 30.0f);
  T.Bool("DisplayValue", &C::DisplayValue, &C::SetDisplayValue, true);
  T.String("Caption", &C::Caption, &C::SetCaption);
  T.Event("OnChange", &C::OnChange);
  T.Object("Background", &C::Background);
  T.Object("Thumb", &C::Thumb);
  T.Object("TextColorPersistent", &C::TextColorPersistent);
}

void TTavrelAbstractSlider::SetDisplayValue(bool Value) {
  if (FDisplayValue == Value) return;
  FDisplayValue = Value;
  // The text is printed over the track and does not affect the slider's size, so a repaint is
  // enough.
  VisibleChange(TUiChanges{ucRender});
}

void TTavrelAbstractSlider::SetCaption(const std::string& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  VisibleChange(TUiChanges{ucRender});
}

void TTavrelAbstractSlider::SetTextColor(const TTavrelColor& Value) {
  if (TVector4::PerfectlyEquals(FTextColor, Value)) return;
  FTextColor = Value;
  VisibleChange(TUiChanges{ucRender});
}

// Press and Motion call this after SetValue, so a handler that reads Value gets the new one.
void TTavrelAbstractSlider::DoChange() {
  if (OnChange) OnChange(this);
}

void TTavrelAbstractSlider::ThumbSize(float& Width, float& Height) const {
  if (FThumb->IsEmpty()) {
    // RenderRectangle is already in container pixels, so its height is used as it is. An image's
    // own size still needs the UI scale: 20 x 40 at scale 1.5 gives 30 x 60.
    Width = Height = RenderRectangle().Height;
  } else {
    Width = static_cast<float>(FThumb->Width()) * UIScale();
    Height = static_cast<float>(FThumb->Height()) * UIScale();
  }
}

float TTavrelAbstractSlider::XToFraction(float PointerX) const {
  const TFloatRectangle R = RenderRectangle();
  float TW, TH;
  ThumbSize(TW, TH);
  // The thumb's centre can travel only from half a thumb inside the left edge to half a thumb
  // inside the right one. With a 200 wide slider at 0 and a 30 wide thumb that is 15 to 185, so x
  // = 100 gives 85 / 170 = 0.5. DrawThumb does the reverse with the same ThumbSize; a change to
  // one needs the matching change in the other.
  const float Low = R.Left + TW * 0.5f, High = R.Left + R.Width - TW * 0.5f;
  // With no travel left the remap below would divide by zero or run backwards, so the slider acts
  // as a two-way switch.
  if (!(High > Low)) return PointerX < R.Left + R.Width * 0.5f ? 0.0f : 1.0f;
  return static_cast<float>(RemapValueClamped(PointerX, Low, High, 0, 1));
}

std::string TTavrelAbstractSlider::DisplayText() const {
  const std::string T = ValueText();
  // "Volume" and "5" give "Volume: 5". When one of them is empty the other stands alone, without
  // the colon.
  return !FCaption.empty() && !T.empty() ? FCaption + ": " + T : FCaption + T;
}

void TTavrelAbstractSlider::Update(float SecondsPassed, bool& HandleInput) {
  TTavrelUserInterfaceFont::Update(SecondsPassed, HandleInput);
  if (HandleInput && Container()) {
    const TKeysPressed& K = *Container()->Pressed();
    // The value itself moves in Press. Here the flag is only cleared while an arrow is held, which
    // claims those keys for this slider.
    if (K[keyArrowRight] || K[keyArrowLeft]) HandleInput = false;
  }
}

void TTavrelAbstractSlider::Render() {
  TTavrelUserInterfaceFont::Render();
  TTavrelImagePersistent& Track = FBackground->IsEmpty() ? *GetTheme()->Images(tiSlider) : *FBackground;
  DrawImageTemporarily(Track, RenderRectangle(), UIScale());
}

void TTavrelAbstractSlider::DrawThumb(float Fraction) {
  const TFloatRectangle R = RenderRectangle();
  float TW, TH;
  ThumbSize(TW, TH);
  TTavrelImagePersistent& Image = FThumb->IsEmpty() ? *GetTheme()->Images(tiSliderThumb) : *FThumb;
  // The offset from the left edge is rounded to whole pixels. The fraction is clamped, so a value
  // set in code outside the range draws the thumb at the nearer end: 15 in a range of 0 to 10
  // arrives as 1.5 and is drawn as 1.
  const float X =
      R.Left + static_cast<float>(std::nearbyint(RemapValueClamped(Fraction, 0, 1, 0, R.Width - TW)));
  const float Y = R.Bottom + R.Height * 0.5f - TH * 0.5f;
  DrawImageTemporarily(Image, TFloatRectangle{X, Y, TW, TH}, UIScale());
}

TPropertyGroups TTavrelAbstractSlider::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Caption" || PropertyName == "DisplayValue" || PropertyName == "TextColorPersistent" ||
      PropertyName == "Background" || PropertyName == "Thumb")
    return TPropertyGroups{pgBasic};
  return TTavrelUserInterfaceFont::PropertyGroups(PropertyName);
}

namespace {
// Centres the text in both directions; text wider than the slider overhangs equally on the left
// and right. It has to run after the thumb is drawn, or the thumb would cover it.
void PrintValueText(TTavrelAbstractSlider& S, const TTavrelColor& Color) {
  TTavrelAbstractFont* Font = S.GetFont();
  const std::string Text = S.DisplayText();
  const TFloatRectangle R = S.RenderRectangle();
  Font->Print(R.Left + (R.Width - Font->TextWidth(Text)) * 0.5f, R.Bottom + (R.Height - Font->Height()) * 0.5f, Color,
              Text);
}

bool FloatSame(float A, float B) {
  // The tolerance is a ten-thousandth of the smaller magnitude, but at least 0.0001. So 0 and
  // 0.00005 count as the same, and so do 20000 and 20001, where the tolerance is about 2.
  return std::abs(A - B) <= std::max(std::min(std::abs(A), std::abs(B)) * 0.0001f, 0.0001f);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// TTavrelFloatSlider

void TTavrelFloatSlider::Publish(TPropertyTable& T) {
  using C = TTavrelFloatSlider;
  T.Float("Min", &C::Min, &C::SetMin, 0.0f);
  T.Float("Max", &C::Max, &C::SetMax, 1.0f);
  T.Float("Value", &C::Value, &C::SetValue, 0.0f);
  // MultipleOf is a plain field, given as both getter and setter: writing it neither repaints nor
  // snaps the current value again.
  T.Float("MultipleOf", &C::MultipleOf, &C::MultipleOf, 0.0f);
}

void TTavrelFloatSlider::SetMin(float Value) {
  if (FMin == Value) return;
  FMin = Value;
  VisibleChange(TUiChanges{ucRender});
}

void TTavrelFloatSlider::SetMax(float Value) {
  if (FMax == Value) return;
  FMax = Value;
  VisibleChange(TUiChanges{ucRender});
}

void TTavrelFloatSlider::SetValue(float Value) {
  if (FValue == Value) return;
  FValue = Value;
  VisibleChange(TUiChanges{ucRender});
}

float TTavrelFloatSlider::RoundAndClamp(float V) const {
  float Result = V;
  if (MultipleOf != 0) {
    // Snapping works on magnitudes and puts the sign back at the end, so negative values mirror
    // positive ones. With a step of 0.25, 0.4 is one step and 0.15 over, past half a step, and
    // becomes 0.5; -0.3 is one step and 0.05 over and becomes -0.25.
    const double M = std::abs(static_cast<double>(MultipleOf));
    const double A = std::abs(static_cast<double>(V));
    int64_t Q;
    double Rm;
    FloatDivMod(A, M, Q, Rm);
    const double Snapped = Rm < M * 0.5 ? static_cast<double>(Q) * M : static_cast<double>(Q + 1) * M;
    Result = static_cast<float>(V < 0 ? -Snapped : Snapped);
  }
  // Clamping comes after snapping because a snap can leave the range. With a step of 0.6 and Max
  // 1, the value 1 snaps to 1.2 and is cut back to 1, so an end can be chosen even when it is no
  // multiple.
  if (Result < FMin) return FMin;
  if (Result > FMax) return FMax;
  return Result;
}

std::string TTavrelFloatSlider::ValueToStr(float V) const { return FloatToStrTrimmed(V, 5); }

void TTavrelFloatSlider::Render() {
  TTavrelAbstractSlider::Render();
  // Equal ends would make the remap divide by zero, so no thumb is drawn then; the text still is.
  if (!FloatSame(FMin, FMax)) DrawThumb(static_cast<float>(RemapValue(FValue, FMin, FMax, 0, 1)));
  if (DisplayValue()) PrintValueText(*this, TextColor());
}

bool TTavrelFloatSlider::Press(const TInputPressRelease& Event) {
  if (TTavrelAbstractSlider::Press(Event)) return true;
  // Without MultipleOf an arrow moves by a hundredth of the range, 0.01 for 0 to 1. Arrows step
  // from the current value and do not snap: 0.1 with a step of 0.25 goes to 0.35.
  const float Step = MultipleOf != 0 ? MultipleOf : (FMax - FMin) / 100;
  if (Event.IsKey(keyArrowRight)) {
    SetValue(std::min(FMax, FValue + Step));
  } else if (Event.IsKey(keyArrowLeft)) {
    SetValue(std::max(FMin, FValue - Step));
  } else if (Event.IsMouseButton(buttonLeft)) {
    SetValue(RoundAndClamp(static_cast<float>(RemapValue(XToFraction(Event.Position.X), 0, 1, FMin, FMax))));
  } else {
    return false;
  }
  // Reached for each handled press, so OnChange is also called when the value stays the same, for
  // example on a right arrow at Max.
  DoChange();
  return true;
}

bool TTavrelFloatSlider::Motion(const TInputMotion& Event) {
  if (TTavrelAbstractSlider::Motion(Event)) return true;
  // Plain hovering is left unhandled; only a drag with the left button held moves the value.
  if (!Event.Pressed.Contains(buttonLeft)) return false;
  SetValue(RoundAndClamp(static_cast<float>(RemapValue(XToFraction(Event.Position.X), 0, 1, FMin, FMax))));
  DoChange();
  return true;
}

TPropertyGroups TTavrelFloatSlider::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Min" || PropertyName == "Max" || PropertyName == "Value" || PropertyName == "MultipleOf")
    return TPropertyGroups{pgBasic};
  return TTavrelAbstractSlider::PropertyGroups(PropertyName);
}

// ---------------------------------------------------------------------------------------------
// TTavrelIntegerSlider

void TTavrelIntegerSlider::Publish(TPropertyTable& T) {
  using C = TTavrelIntegerSlider;
  T.Integer("Min", &C::Min, &C::SetMin, 0);
  T.Integer("Max", &C::Max, &C::SetMax, 10);
  T.Integer("Value", &C::Value, &C::SetValue, 0);
}

void TTavrelIntegerSlider::SetMin(int32_t Value) {
  if (FMin == Value) return;
  FMin = Value;
  VisibleChange(TUiChanges{ucRender});
}

void TTavrelIntegerSlider::SetMax(int32_t Value) {
  if (FMax == Value) return;
  FMax = Value;
  VisibleChange(TUiChanges{ucRender});
}

void TTavrelIntegerSlider::SetValue(int32_t Value) {
  if (FValue == Value) return;
  FValue = Value;
  VisibleChange(TUiChanges{ucRender});
}

int32_t TTavrelIntegerSlider::XToValue(float X) const {
  // The rounding and both comparisons stay in double, so the cast happens only once the number is
  // known to lie within Min and Max. For 0 to 10 a fraction of 0.25 gives 2.5 and rounds to 2,
  // while 0.75 gives 7.5 and rounds to 8.
  const double V = std::nearbyint(RemapValue(XToFraction(X), 0, 1, FMin, FMax));
  if (V < FMin) return FMin;
  if (V > FMax) return FMax;
  return static_cast<int32_t>(V);
}

std::string TTavrelIntegerSlider::ValueToStr(int32_t V) const { return std::to_string(V); }

void TTavrelIntegerSlider::Render() {
  TTavrelAbstractSlider::Render();
  // Both differences are taken in double because Max - Min can overflow int32_t for a wide range.
  // The test above the division keeps the divisor from being zero.
  if (FMin != FMax)
    DrawThumb(static_cast<float>((static_cast<double>(FValue) - FMin) / (static_cast<double>(FMax) - FMin)));
  if (DisplayValue()) PrintValueText(*this, TextColor());
}

bool TTavrelIntegerSlider::Press(const TInputPressRelease& Event) {
  if (TTavrelAbstractSlider::Press(Event)) return true;
  if (Event.IsKey(keyArrowRight)) {
    // The limit is tested before the step, so a value at the largest int32_t is never incremented.
    // A value set in code above Max drops to Max here.
    SetValue(FValue >= FMax ? FMax : FValue + 1);
  } else if (Event.IsKey(keyArrowLeft)) {
    SetValue(FValue <= FMin ? FMin : FValue - 1);
  } else if (Event.IsMouseButton(buttonLeft)) {
    SetValue(XToValue(Event.Position.X));
  } else {
    return false;
  }
  DoChange();
  return true;
}

bool TTavrelIntegerSlider::Motion(const TInputMotion& Event) {
  if (TTavrelAbstractSlider::Motion(Event)) return true;
  if (!Event.Pressed.Contains(buttonLeft)) return false;
  SetValue(XToValue(Event.Position.X));
  DoChange();
  return true;
}

TPropertyGroups TTavrelIntegerSlider::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Min" || PropertyName == "Max" || PropertyName == "Value") return TPropertyGroups{pgBasic};
  return TTavrelAbstractSlider::PropertyGroups(PropertyName);
}

}  // namespace tavrel
