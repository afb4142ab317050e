/*
 * Builds a toggle control from child controls and keeps those children in step with its own
 * fields. The constructor makes a square group with three stacked images and puts a label beside
 * it. Setters store a value, return early when it has not changed, and pass it on to the part that
 * shows it. A press marks the control as held, and the following release flips the state and
 * raises the change event. Parts can be freed separately, in which case Notification clears their
 * pointers, so the code tests a part before using it.
 */
#include "ui/TavrelUICheckbox.h"

#include <algorithm>

#include "glbase/TavrelImagePersistent.h"
#include "math/TavrelVectorsPersistent.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelTheme.h"
#include "ui/TavrelUIImageControl.h"
#include "ui/TavrelUILabel.h"

namespace tavrel {

TTavrelCheckbox::TTavrelCheckbox(TComponent* Owner) : TTavrelUserInterface(Owner) {
  // Each colour object reads and writes the matching field through a getter and setter pair, so
  // editing it also recolours the parts. It gets no component owner because the unique_ptr owns
  // it. Its default is copied from the field, so the initialiser in the class is the one place to
  // change it.
  FTextColorPersistent = std::make_unique<TTavrelColorPersistent>(nullptr);
  FTextColorPersistent->OnGetValue = {this, &TTavrelCheckbox::TextColor};
  FTextColorPersistent->OnSetValue = {this, &TTavrelCheckbox::SetTextColor};
  FTextColorPersistent->DefaultValue = FTextColor;
  FCheckboxColorPersistent = std::make_unique<TTavrelColorPersistent>(nullptr);
  FCheckboxColorPersistent->OnGetValue = {this, &TTavrelCheckbox::CheckboxColor};
  FCheckboxColorPersistent->OnSetValue = {this, &TTavrelCheckbox::SetCheckboxColor};
  FCheckboxColorPersistent->DefaultValue = FCheckboxColor;

  // The group has to come first, because MakeImage inserts into it and AnchorLabel reads its
  // width.
  FCheckboxGroup = new TTavrelUserInterface(this);
  FCheckboxGroup->MakeTransient();
  FCheckboxGroup->SetWidth(FCheckboxSize);
  FCheckboxGroup->SetHeight(FCheckboxSize);
  FCheckboxGroup->AnchorVertical(vpMiddle, 0);
  InsertFront(FCheckboxGroup);

  TTavrelTheme* Th = GetTheme();
  // Each image is inserted in front of the ones before it, so the order of the calls below is the
  // stacking order, with the pressed background at the back. Without a theme the images are still
  // created, only with no picture, and the setters have something to act on.
  const auto MakeImage = [&](TThemeImage Kind) {
    auto* I = new TTavrelImageControl(this);
    I->MakeTransient();
    if (Th) {
      // The picture belongs to the theme, so ownership is switched off before it is assigned.
      I->SetOwnsImage(false);
      I->SetImage(Th->Images(Kind)->Image());
    }
    I->SetStretch(true);
    I->SetFullSize(true);
    I->SetColor(FCheckboxColor);
    FCheckboxGroup->InsertFront(I);
    return I;
  };
  FImagePressedBackground = MakeImage(tiSquarePressedBackground);
  // Hidden to agree with FPressedDown being false at the start; the checked image below is hidden
  // to agree with FChecked.
  FImagePressedBackground->SetExists(false);
  FImageEmpty = MakeImage(tiSquareEmpty);
  FImageChecked = MakeImage(tiSquareChecked);
  FImageChecked->SetExists(false);

  FLabelCaption = new TTavrelLabel(this);
  FLabelCaption->MakeTransient();
  FLabelCaption->SetColor(FTextColor);
  AnchorLabel();
  FLabelCaption->AnchorVertical(vpMiddle, 0);
  InsertFront(FLabelCaption);
}

// The two colour objects go with their unique_ptr members. The parts are raw pointers and are not
// deleted here.
TTavrelCheckbox::~TTavrelCheckbox() = default;

// Clears the pointer of a part that is being removed, which turns later calls that need this part
// into no-ops.
void TTavrelCheckbox::Notification(TComponent* Component, TOperation Operation) {
  TTavrelUserInterface::Notification(Component, Operation);
  if (Operation != opRemove) return;
  if (Component == FCheckboxGroup) FCheckboxGroup = nullptr;
  if (Component == FImagePressedBackground) FImagePressedBackground = nullptr;
  if (Component == FImageEmpty) FImageEmpty = nullptr;
  if (Component == FImageChecked) FImageChecked = nullptr;
  if (Component == FLabelCaption) FLabelCaption = nullptr;
}

// The defaults given here repeat the field initialisers in the class, so change both together. The
// two colour objects are published with a getter only, since edits reach the checkbox through
// their OnSetValue callbacks.
void TTavrelCheckbox::Publish(TPropertyTable& T) {
  using C = TTavrelCheckbox;
  T.Bool("Checked", &C::Checked, &C::SetChecked, false);
  T.String("Caption", &C::Caption, &C::SetCaption);
  T.Bool("CaptionTranslate", &C::CaptionTranslate, &C::CaptionTranslate, true);
  T.Float("CaptionMargin", &C::CaptionMargin, &C::SetCaptionMargin, 10.0f);
  T.Event("OnChange", &C::OnChange);
  T.Bool("AutoSize", &C::AutoSize, &C::SetAutoSize, true);
  T.Float("FontSize", &C::FontSize, &C::SetFontSize, 0.0f);
  T.Float("CheckboxSize", &C::CheckboxSize, &C::SetCheckboxSize, 24.0f);
  T.Object("CustomFont", &C::CustomFont, &C::SetCustomFont);
  T.String("Tooltip", &C::Tooltip, &C::SetTooltip);
  T.Object("TextColorPersistent", &C::TextColorPersistent);
  T.Object("CheckboxColorPersistent", &C::CheckboxColorPersistent);
}

// Places the label after the square: a group 24 wide with a margin of 10 puts it at 34. It has to
// run again whenever the group width or the margin changes.
void TTavrelCheckbox::AnchorLabel() {
  if (FLabelCaption && FCheckboxGroup)
    FLabelCaption->AnchorHorizontal(hpLeft, FCheckboxGroup->EffectiveWidth() + FCaptionMargin);
}

// Swaps the two images so that exactly one of them exists. OnChange is not raised here, so setting
// the value from code stays silent; Release raises it after a user toggle.
void TTavrelCheckbox::SetChecked(bool Value) {
  if (FChecked == Value) return;
  FChecked = Value;
  if (FImageEmpty) FImageEmpty->SetExists(!Value);
  if (FImageChecked) FImageChecked->SetExists(Value);
}

void TTavrelCheckbox::SetCaption(const std::string& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  if (FLabelCaption) FLabelCaption->SetCaption(Value);
}

void TTavrelCheckbox::SetCaptionMargin(float Value) {
  if (FCaptionMargin == Value) return;
  FCaptionMargin = Value;
  AnchorLabel();
}

// The group is resized before AnchorLabel runs, because the label offset is computed from the
// group's width.
void TTavrelCheckbox::SetCheckboxSize(float Value) {
  if (FCheckboxSize == Value) return;
  FCheckboxSize = Value;
  if (FCheckboxGroup) {
    FCheckboxGroup->SetWidth(Value);
    FCheckboxGroup->SetHeight(Value);
  }
  AnchorLabel();
}

void TTavrelCheckbox::SetFontSize(float Value) {
  if (FFontSize == Value) return;
  FFontSize = Value;
  if (FLabelCaption) FLabelCaption->SetFontSize(Value);
}

// Only reports a rectangle change. The flag takes effect when PreferredSize reads it.
void TTavrelCheckbox::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  VisibleChange(TUiChanges{ucRectangle});
}

// The font is stored in the label alone, so without a label the getter gives null and the setter
// does nothing.
TTavrelAbstractFont* TTavrelCheckbox::CustomFont() const {
  return FLabelCaption ? FLabelCaption->CustomFont() : nullptr;
}

void TTavrelCheckbox::SetCustomFont(TTavrelAbstractFont* Value) {
  if (FLabelCaption) FLabelCaption->SetCustomFont(Value);
}

std::string TTavrelCheckbox::Tooltip() const { return FLabelCaption ? FLabelCaption->Tooltip() : std::string(); }

void TTavrelCheckbox::SetTooltip(const std::string& Value) {
  if (FLabelCaption) FLabelCaption->SetTooltip(Value);
}

// The comparison is exact, so even a tiny difference in one component is applied. Colour does not
// affect the size, hence only a render change is reported.
void TTavrelCheckbox::SetTextColor(const TTavrelColor& Value) {
  if (TVector4::PerfectlyEquals(FTextColor, Value)) return;
  FTextColor = Value;
  if (FLabelCaption) FLabelCaption->SetColor(Value);
  VisibleChange(TUiChanges{ucRender});
}

// Hidden images are recoloured too, so they already have the right colour when SetExists shows
// them.
void TTavrelCheckbox::SetCheckboxColor(const TTavrelColor& Value) {
  if (TVector4::PerfectlyEquals(FCheckboxColor, Value)) return;
  FCheckboxColor = Value;
  for (TTavrelImageControl* I : {FImagePressedBackground, FImageEmpty, FImageChecked})
    if (I) I->SetColor(Value);
}

// Virtual, so a descendant can add to or replace the event. Release calls it once the new state is
// stored.
void TTavrelCheckbox::DoChange() {
  if (OnChange) OnChange(this);
}

bool TTavrelCheckbox::IsToggleEvent(const TInputPressRelease& Event) {
  return Event.IsMouseButton(buttonLeft) || Event.IsKey(keySpace) || Event.IsKey(keyEnter);
}

// The base class gets the event first and may claim it. Returning true for a mouse button also
// lets the container capture this control, which then receives the release even if the pointer has
// moved away.
bool TTavrelCheckbox::Press(const TInputPressRelease& Event) {
  if (TTavrelUserInterface::Press(Event)) return true;
  if (!IsToggleEvent(Event)) return false;
  FPressedDown = true;
  if (FImagePressedBackground) FImagePressedBackground->SetExists(true);
  return true;
}

// Ignores a release that did not follow an accepted press. The held state and its background are
// cleared wherever the release happens, but the toggle needs the position to be over the control,
// so dragging off before letting go cancels it.
bool TTavrelCheckbox::Release(const TInputPressRelease& Event) {
  if (TTavrelUserInterface::Release(Event)) return true;
  if (!FPressedDown || !IsToggleEvent(Event)) return false;
  FPressedDown = false;
  if (FImagePressedBackground) FImagePressedBackground->SetExists(false);
  if (CapturesEventsAtPosition(Event.Position)) {
    // The state changes before the event, so a handler that reads Checked sees the new value.
    SetChecked(!FChecked);
    DoChange();
  }
  return true;
}

// Part sizes are unscaled and the result is scaled. With a group of 24 by 24, a margin of 10, a
// label of 100 by 18 and a scale of 2, the width is (24 + 10 + 100) * 2 = 268 and the height is 24
// * 2 = 48. With auto size off, the base result stands.
void TTavrelCheckbox::PreferredSize(float& PreferredWidth, float& PreferredHeight) const {
  TTavrelUserInterface::PreferredSize(PreferredWidth, PreferredHeight);
  if (!FAutoSize || !FCheckboxGroup || !FLabelCaption) return;
  const float S = UIScale();
  PreferredWidth = (FCheckboxGroup->EffectiveWidth() + FCaptionMargin + FLabelCaption->EffectiveWidth()) * S;
  PreferredHeight = std::max(FLabelCaption->EffectiveHeight(), FCheckboxGroup->EffectiveHeight()) * S;
}

// Auto size determines both dimensions, so both are locked. A reason already given by the base
// class is kept, and this one goes on a new line after it.
void TTavrelCheckbox::EditorAllowResize(bool& ResizeWidth, bool& ResizeHeight, std::string& Reason) const {
  TTavrelUserInterface::EditorAllowResize(ResizeWidth, ResizeHeight, Reason);
  if (FAutoSize) {
    ResizeWidth = ResizeHeight = false;
    const std::string S = "Turn off \"TTavrelCheckbox.AutoSize\" to change size.";
    Reason = Reason.empty() ? S : Reason + "\r\n" + S;
  }
}

// The handler edits a copy, and SetCaption then updates the field and the label together. An
// unchanged text stops at the early return there.
void TTavrelCheckbox::TranslateTexts(const TTranslatePropertyEvent& Event) {
  TTavrelUserInterface::TranslateTexts(Event);
  if (!CaptionTranslate || FCaption.empty() || !Event) return;
  std::string Value = FCaption;
  Event(this, "Caption", Value);
  SetCaption(Value);
}

// The names must match those used in Publish; a name not listed here gets the group chosen by the
// base class.
TPropertyGroups TTavrelCheckbox::PropertyGroups(const std::string& PropertyName) const {
  static const char* const Basic[] = {"Caption",  "Checked", "CustomFont", "FontSize", "CheckboxColorPersistent",
                                      "TextColorPersistent"};
  for (const char* N : Basic)
    if (PropertyName == N) return TPropertyGroups{pgBasic};
  if (PropertyName == "AutoSize") return TPropertyGroups{pgLayout};
  return TTavrelUserInterface::PropertyGroups(PropertyName);
}

}  // namespace tavrel
