/*
 * Implements a clickable control whose natural size comes from its caption, image and paddings,
 * and whose look depends on pressed, disabled, focused and normal states. Property changes go
 * through VisibleChange, which drops the cached size when the change can affect layout;
 * CalculateSize refills the cache on demand for both PreferredSize and Render. Press starts a
 * click and remembers the finger; Motion, Release or a loss of focus ends it, and only Release can
 * lead to DoClick. Render picks the background by state, places the caption, then places the image
 * relative to the caption, so that order has to stay.
 */
#include "ui/TavrelUIButton.h"

#include <algorithm>

#include "base/TavrelExceptions.h"
#include "base/TavrelUtils.h"
#include "math/TavrelVectorsPersistent.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelInternalRichText.h"
#include "ui/TavrelTheme.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIInternalDraw.h"
#include "ui/TavrelUIRender.h"

namespace tavrel {

// The images and colour wrappers are created without an owner and held by unique_ptr. Image
// changes are routed to ImageChanged, which forces a new size, while background changes only
// repaint, since backgrounds play no part in CalculateSize.
TTavrelButton::TTavrelButton(TComponent* Owner) : TTavrelUserInterfaceFont(Owner) {
  FImage = std::make_unique<TTavrelImagePersistent>(nullptr);
  FImage->OnChange = {this, &TTavrelButton::ImageChanged};
  for (auto& B : FCustomBackground) {
    B = std::make_unique<TTavrelImagePersistent>(nullptr);
    B->OnChange = {this, &TTavrelButton::BackgroundChanged};
  }
  using C = TTavrelButton;
  // Pairs a getter and a setter with the value the colour has at construction, which becomes the
  // wrapper's DefaultValue.
  struct TBinding {
    TDelegate<TTavrelColor()> Get;
    TDelegate<void(const TTavrelColor&)> Set;
    TTavrelColor Default;
  };
  // The order is fixed by the header: accessors such as CustomTextColorPersistent pick
  // FColorPersistent by number, here 4. Entries 0 to 3 are the tints and 5 to 8 the custom
  // colours, both in TState order. The defaults are read from the members, so a changed in-class
  // initial value is followed here without an edit.
  const TBinding Bindings[9] = {
      {{this, &C::GetPlainColor<&C::TintPressed>}, {this, &C::SetPlainColor<&C::TintPressed>}, TintPressed},
      {{this, &C::GetPlainColor<&C::TintDisabled>}, {this, &C::SetPlainColor<&C::TintDisabled>}, TintDisabled},
      {{this, &C::GetPlainColor<&C::TintFocused>}, {this, &C::SetPlainColor<&C::TintFocused>}, TintFocused},
      {{this, &C::GetPlainColor<&C::TintNormal>}, {this, &C::SetPlainColor<&C::TintNormal>}, TintNormal},
      {{this, &C::GetPlainColor<&C::CustomTextColor>}, {this, &C::SetPlainColor<&C::CustomTextColor>},
       CustomTextColor},
      {{this, &C::GetCustomColor<0>}, {this, &C::SetCustomColorAt<0>}, FCustomColor[0]},
      {{this, &C::GetCustomColor<1>}, {this, &C::SetCustomColorAt<1>}, FCustomColor[1]},
      {{this, &C::GetCustomColor<2>}, {this, &C::SetCustomColorAt<2>}, FCustomColor[2]},
      {{this, &C::GetCustomColor<3>}, {this, &C::SetCustomColorAt<3>}, FCustomColor[3]},
  };
  for (int I = 0; I < 9; ++I) {
    FColorPersistent[I] = std::make_unique<TTavrelColorPersistent>(nullptr);
    FColorPersistent[I]->OnGetValue = Bindings[I].Get;
    FColorPersistent[I]->OnSetValue = Bindings[I].Set;
    FColorPersistent[I]->DefaultValue = Bindings[I].Default;
  }
}

// Members are destroyed after this body has run, so the callbacks are detached first. Otherwise a
// notification sent by an image during its own destruction would reach a button that is already
// partly gone.
TTavrelButton::~TTavrelButton() {
  if (FImage) FImage->OnChange = {};
  for (auto& B : FCustomBackground)
    if (B) B->OnChange = {};
}

// The last argument of the simple properties repeats the initial value of the field in the header,
// so the two have to be changed together. The names are also matched as strings in PropertyGroups.
void TTavrelButton::Publish(TPropertyTable& T) {
  using C = TTavrelButton;
  T.Event("OnClick", &C::OnClick);
  T.String("Caption", &C::Caption, &C::SetCaption);
  T.Bool("AutoSize", &C::AutoSize, &C::SetAutoSize, true);
  T.Bool("AutoSizeWidth", &C::AutoSizeWidth, &C::SetAutoSizeWidth, true);
  T.Bool("AutoSizeHeight", &C::AutoSizeHeight, &C::SetAutoSizeHeight, true);
  T.Bool("Pressed", &C::Pressed, &C::SetPressed, false);
  T.Object("Image", &C::Image);
  T.Object("CustomBackgroundPressed", &C::CustomBackgroundPressed);
  T.Object("CustomBackgroundDisabled", &C::CustomBackgroundDisabled);
  T.Object("CustomBackgroundFocused", &C::CustomBackgroundFocused);
  T.Object("CustomBackgroundNormal", &C::CustomBackgroundNormal);
  // Entries that give a field pointer twice, like this one, are read and written directly and do
  // not pass through VisibleChange. Entries with a Set method do.
  T.Bool("CustomBackground", &C::CustomBackground, &C::CustomBackground, false);
  T.Bool("CustomTextColorUse", &C::CustomTextColorUse, &C::CustomTextColorUse, false);
  T.Bool("Toggle", &C::Toggle, &C::Toggle, false);
  T.Float("MinImageWidth", &C::MinImageWidth, &C::MinImageWidth, 0.0f);
  T.Float("MinImageHeight", &C::MinImageHeight, &C::MinImageHeight, 0.0f);
  T.Enum("ImageLayout", &C::ImageLayout, &C::SetImageLayout, ilLeft);
  T.Float("MinWidth", &C::MinWidth, &C::SetMinWidth, 0.0f);
  T.Float("MinHeight", &C::MinHeight, &C::SetMinHeight, 0.0f);
  T.Float("ImageMargin", &C::ImageMargin, &C::SetImageMargin, 10.0f);
  T.Float("PaddingHorizontal", &C::PaddingHorizontal, &C::SetPaddingHorizontal, 10.0f);
  T.Float("PaddingVertical", &C::PaddingVertical, &C::SetPaddingVertical, 10.0f);
  T.Bool("Enabled", &C::Enabled, &C::SetEnabled, true);
  T.Bool("EnableParentDragging", &C::EnableParentDragging, &C::EnableParentDragging, false);
  T.Enum("TextAlignment", &C::TextAlignment, &C::SetTextAlignment, hpMiddle);
  T.Enum("Alignment", &C::Alignment, &C::SetAlignment, hpMiddle);
  T.Enum("VerticalAlignment", &C::VerticalAlignment, &C::SetVerticalAlignment, vpMiddle);
  T.Float("LineSpacing", &C::LineSpacing, &C::SetLineSpacing, 2.0f);
  T.Bool("Html", &C::Html, &C::SetHtml, false);
  T.Bool("CaptionTranslate", &C::CaptionTranslate, &C::CaptionTranslate, true);
  T.Float("ImageScale", &C::ImageScale, &C::SetImageScale, 1.0f);
  T.Object("TintPressedPersistent", &C::TintPressedPersistent);
  T.Object("TintDisabledPersistent", &C::TintDisabledPersistent);
  T.Object("TintFocusedPersistent", &C::TintFocusedPersistent);
  T.Object("TintNormalPersistent", &C::TintNormalPersistent);
  T.Object("CustomTextColorPersistent", &C::CustomTextColorPersistent);
  T.Object("CustomColorPressedPersistent", &C::CustomColorPressedPersistent);
  T.Object("CustomColorDisabledPersistent", &C::CustomColorDisabledPersistent);
  T.Object("CustomColorFocusedPersistent", &C::CustomColorFocusedPersistent);
  T.Object("CustomColorNormalPersistent", &C::CustomColorNormalPersistent);
}

// ---------------------------------------------------------------------------------------------
// Setters

#define TAVREL_BUTTON_SETTER(Name, Type, Field, Change) \
  void TTavrelButton::Set##Name(Type Value) {           \
    if (Field == Value) return;                         \
    Field = Value;                                      \
    VisibleChange(TUiChanges{Change});                  \
  }

// The last argument decides the cost of a change. ucRectangle is for values that CalculateSize
// reads and makes VisibleChange discard the cached size; ucRender is for values that only alter
// the drawing. A new property that enters the size formula needs ucRectangle, or the button keeps
// its old size.
TAVREL_BUTTON_SETTER(AutoSize, bool, FAutoSize, ucRectangle)
TAVREL_BUTTON_SETTER(AutoSizeWidth, bool, FAutoSizeWidth, ucRectangle)
TAVREL_BUTTON_SETTER(AutoSizeHeight, bool, FAutoSizeHeight, ucRectangle)
TAVREL_BUTTON_SETTER(LineSpacing, float, FLineSpacing, ucRectangle)
TAVREL_BUTTON_SETTER(PaddingHorizontal, float, FPaddingHorizontal, ucRectangle)
TAVREL_BUTTON_SETTER(PaddingVertical, float, FPaddingVertical, ucRectangle)
TAVREL_BUTTON_SETTER(Html, bool, FHtml, ucRectangle)
TAVREL_BUTTON_SETTER(ImageLayout, TTavrelButtonImageLayout, FImageLayout, ucRectangle)
TAVREL_BUTTON_SETTER(ImageScale, float, FImageScale, ucRectangle)
TAVREL_BUTTON_SETTER(MinWidth, float, FMinWidth, ucRectangle)
TAVREL_BUTTON_SETTER(MinHeight, float, FMinHeight, ucRectangle)
TAVREL_BUTTON_SETTER(ImageMargin, float, FImageMargin, ucRectangle)
TAVREL_BUTTON_SETTER(TextAlignment, THorizontalPosition, FTextAlignment, ucRender)
TAVREL_BUTTON_SETTER(Alignment, THorizontalPosition, FAlignment, ucRender)
TAVREL_BUTTON_SETTER(VerticalAlignment, TVerticalPosition, FVerticalAlignment, ucRender)
TAVREL_BUTTON_SETTER(Enabled, bool, FEnabled, ucRender)
TAVREL_BUTTON_SETTER(Pressed, bool, FPressed, ucRender)
#undef TAVREL_BUTTON_SETTER

void TTavrelButton::SetCaption(const std::string& Value) {
  // An equal caption returns early, so setting the same text repeatedly, for example once per
  // frame, costs no new layout.
  if (FCaption == Value) return;
  FCaption = Value;
  VisibleChange(TUiChanges{ucRectangle});
}

// Index is a TState value, 0 to 3, and is not range checked. The colour has no influence on the
// size, so a repaint is enough.
void TTavrelButton::SetCustomColor(int Index, const TTavrelColor& Value) {
  if (TVector4::PerfectlyEquals(FCustomColor[Index], Value)) return;
  FCustomColor[Index] = Value;
  VisibleChange(TUiChanges{ucRender});
}

// The single place where the cached size is invalidated. Setters, image changes and scale changes
// all rely on passing through here with ucRectangle; ucChildren has the same effect.
void TTavrelButton::VisibleChange(TUiChanges Changes, bool ChangeInitiatedByChildren) {
  TTavrelUserInterfaceFont::VisibleChange(Changes, ChangeInitiatedByChildren);
  if (Changes.Contains(ucRectangle) || Changes.Contains(ucChildren)) FSizeCalculated = false;
}

void TTavrelButton::UIScaleChanged() {
  TTavrelUserInterfaceFont::UIScaleChanged();
  // Paddings, margins and minimum sizes are multiplied by UIScale inside CalculateSize, so a size
  // cached under the old scale no longer holds.
  VisibleChange(TUiChanges{ucRectangle});
}

void TTavrelButton::DoClick() {
  if (OnClick) OnClick(this);
}

void TTavrelButton::TranslateTexts(const TTranslatePropertyEvent& Event) {
  TTavrelUserInterfaceFont::TranslateTexts(Event);
  if (!CaptionTranslate || FCaption.empty() || !Event) return;
  // The handler works on a copy, and the result goes back through SetCaption. A translated text of
  // another length therefore triggers a new size, and an unchanged one does nothing.
  std::string Value = FCaption;
  Event(this, "Caption", Value);
  SetCaption(Value);
}

// Looks the name up in two fixed lists, comparing whole strings with case. "AutoSize" gives both
// basic and layout, "Caption" only basic, and a name in neither list, such as "MinWidth", gets the
// inherited answer.
TPropertyGroups TTavrelButton::PropertyGroups(const std::string& PropertyName) const {
  static const char* const Basic[] = {"Caption",
                                      "TextAlignment",
                                      "Alignment",
                                      "VerticalAlignment",
                                      "LineSpacing",
                                      "Html",
                                      "TintPressedPersistent",
                                      "TintDisabledPersistent",
                                      "TintFocusedPersistent",
                                      "TintNormalPersistent",
                                      "Image",
                                      "ImageScale",
                                      "ImageLayout",
                                      "ImageMargin",
                                      "CustomTextColorUse",
                                      "CustomTextColorPersistent",
                                      "Toggle",
                                      "Pressed",
                                      "Enabled"};
  for (const char* N : Basic)
    if (PropertyName == N) return TPropertyGroups{pgBasic};
  static const char* const BasicLayout[] = {"AutoSize", "AutoSizeWidth", "AutoSizeHeight", "PaddingHorizontal",
                                            "PaddingVertical"};
  for (const char* N : BasicLayout)
    if (PropertyName == N) return TPropertyGroups{pgBasic, pgLayout};
  return TTavrelUserInterfaceFont::PropertyGroups(PropertyName);
}

void TTavrelButton::EditorAllowResize(bool& ResizeWidth, bool& ResizeHeight, std::string& Reason) const {
  TTavrelUserInterfaceFont::EditorAllowResize(ResizeWidth, ResizeHeight, Reason);
  // Appends to a reason the base class may already have given, separated by a line break, so a
  // button that sizes itself on both axes reports two messages.
  auto Add = [&Reason](const std::string& S) { Reason = Reason.empty() ? S : Reason + "\r\n" + S; };
  // An axis is locked only when AutoSize and the flag of that axis are both on, the same condition
  // under which PreferredSize replaces the value. Resizing such an axis by hand would have no
  // lasting effect.
  if (FAutoSize && FAutoSizeWidth) {
    ResizeWidth = false;
    Add("Turn off \"TTavrelButton.AutoSize\" or \"TTavrelButton.AutoSizeWidth\" to change width.");
  }
  if (FAutoSize && FAutoSizeHeight) {
    ResizeHeight = false;
    Add("Turn off \"TTavrelButton.AutoSize\" or \"TTavrelButton.AutoSizeHeight\" to change height.");
  }
}

// ---------------------------------------------------------------------------------------------
// Size

bool TTavrelButton::SingleLinePlain() const {
  // CalculateSize and Render both branch on this test, so a caption is measured and drawn by the
  // same text code. An empty caption without Html counts as a single line and still takes the
  // font's height in the size.
  return !FHtml && FCaption.find_first_of("\r\n") == std::string::npos;
}

// Fills the mutable cache from a const method and returns at once while the cache is valid. With
// scale 1, paddings and margin 10, a text of 100 x 20 and a 32 x 32 image on the left, the width
// is 20 + 100 + 32 + 10 = 162 and the height is the larger of 20 + 20 and 20 + 32, so 52.
void TTavrelButton::CalculateSize() const {
  if (FSizeCalculated) return;
  FSizeCalculated = true;
  const float S = UIScale();
  TTavrelAbstractFont* Font = GetFont();
  if (SingleLinePlain()) {
    FCalculatedTextWidth = Font->TextWidth(FCaption);
    FCalculatedTextHeight = Font->Height();
  } else {
    const float LS = S * FLineSpacing;
    TRichText Text(Font, FCaption, FHtml);
    FCalculatedTextWidth = Text.Width();
    // Line spacing is counted once per line, the last included: three lines of a font 20 high with
    // a scaled spacing of 2 take 66.
    FCalculatedTextHeight = (Font->Height() + LS) * static_cast<float>(Text.Count());
  }
  const float PH = S * FPaddingHorizontal, PV = S * FPaddingVertical, IM = S * FImageMargin;
  float W = 2 * PH + FCalculatedTextWidth;
  float H = 2 * PV + FCalculatedTextHeight;
  // A nonzero minimum reserves room even while no image is loaded, so the button need not change
  // size when an image no larger than the minimum arrives.
  if (!FImage->IsEmpty() || MinImageWidth != 0 || MinImageHeight != 0) {
    float IW = MinImageWidth;
    if (!FImage->IsEmpty()) IW = std::max(IW, static_cast<float>(FImage->Width()));
    IW *= S * FImageScale;
    // An image above or below the caption shares its width, so the wider of the two counts; an
    // image beside it adds its width plus the margin. The height below is handled the other way
    // round.
    if (FImageLayout == ilTop || FImageLayout == ilBottom)
      W = std::max(W, 2 * PH + IW);
    else
      W += IW + IM;
    float IH = MinImageHeight;
    if (!FImage->IsEmpty()) IH = std::max(IH, static_cast<float>(FImage->Height()));
    IH *= S * FImageScale;
    if (FImageLayout == ilTop || FImageLayout == ilBottom)
      H += IH + IM;
    else
      H = std::max(H, 2 * PV + IH);
  }
  // The minimum sizes apply to the whole button with paddings included, and are scaled like the
  // other lengths.
  FCalculatedWidth = std::max(W, S * FMinWidth);
  FCalculatedHeight = std::max(H, S * FMinHeight);
}

float TTavrelButton::CalculatedWidth() const {
  CalculateSize();
  return FCalculatedWidth;
}
float TTavrelButton::CalculatedHeight() const {
  CalculateSize();
  return FCalculatedHeight;
}
float TTavrelButton::CalculatedTextWidth() const {
  CalculateSize();
  return FCalculatedTextWidth;
}
float TTavrelButton::CalculatedTextHeight() const {
  CalculateSize();
  return FCalculatedTextHeight;
}

void TTavrelButton::PreferredSize(float& PreferredWidth, float& PreferredHeight) const {
  // The inherited size is the starting point, and an axis that is not auto-sized keeps it.
  TTavrelUserInterfaceFont::PreferredSize(PreferredWidth, PreferredHeight);
  CalculateSize();
  if (FAutoSize && FAutoSizeWidth) PreferredWidth = FCalculatedWidth;
  if (FAutoSize && FAutoSizeHeight) PreferredHeight = FCalculatedHeight;
}

// ---------------------------------------------------------------------------------------------
// Input

bool TTavrelButton::Press(const TInputPressRelease& Event) {
  if (TTavrelUserInterfaceFont::Press(Event)) return true;
  // A disabled button does not handle the press, so no click can start on it.
  if (Event.EventType != itMouseButton || !FEnabled) return false;
  // A toggle button still tracks the click, but its pressed look changes only through SetPressed.
  if (!Toggle) {
    FPressed = true;
    VisibleChange(TUiChanges{ucRender});
  }
  FClickStarted = true;
  FClickStartedPosition = Event.Position;
  FClickStartedFinger = Event.FingerIndex;
  return true;
}

bool TTavrelButton::Release(const TInputPressRelease& Event) {
  if (TTavrelUserInterfaceFont::Release(Event)) return true;
  // A release by another finger, or without a click in progress, is not handled here, so a second
  // finger cannot complete the first one's click.
  if (Event.EventType != itMouseButton || !FClickStarted || Event.FingerIndex != FClickStartedFinger) return false;
  if (!Toggle) FPressed = false;
  FClickStarted = false;
  VisibleChange(TUiChanges{ucRender});
  // The click state is cleared before this call, so an OnClick handler already sees ClickStarted
  // as false. Enabled is tested again because it may have changed since the press. A release
  // outside the button ends the click without calling DoClick, yet still counts as handled.
  if (FEnabled && CapturesEventsAtPosition(Event.Position)) DoClick();
  return true;
}

// Gives up the click without calling DoClick. With FClickStarted cleared, the later release of the
// finger is ignored by Release, and giving back the capture lets other controls receive the rest
// of the drag.
void TTavrelButton::CancelClick() {
  if (!Toggle) FPressed = false;
  FClickStarted = false;
  VisibleChange(TUiChanges{ucRender});
  if (Container()) Container()->ReleaseCapture(this);
}

bool TTavrelButton::Motion(const TInputMotion& Event) {
  if (TTavrelUserInterfaceFont::Motion(Event)) return true;
  if (!FClickStarted || Event.FingerIndex != FClickStartedFinger) return false;
  // Without parent dragging the button claims the motion for as long as the click lasts, however
  // far the finger moves.
  if (!EnableParentDragging) return true;
  // The limit is 20 units times the UI scale. At scale 2 it is 40, so a move of 30 on both axes
  // gives 1800, above 1600, and cancels the click; comparing squares avoids a square root.
  const float Limit = UIScale() * 20;
  const TVector2 D{Event.Position.X - FClickStartedPosition.X, Event.Position.Y - FClickStartedPosition.Y};
  if (D.X * D.X + D.Y * D.Y > Limit * Limit) {
    CancelClick();
    return false;
  }
  return true;
}

void TTavrelButton::Update(float SecondsPassed, bool& HandleInput) {
  TTavrelUserInterfaceFont::Update(SecondsPassed, HandleInput);
  // Marks input as taken for as long as a click is in progress.
  if (FClickStarted) HandleInput = false;
}

void TTavrelButton::SetFocused(bool Value) {
  if (Value != Focused()) {
    // Losing focus in the middle of a click abandons it, so a release arriving afterwards does not
    // fire OnClick. Setting the focus state it already has leaves a running click alone.
    if (!Value) {
      if (!Toggle) FPressed = false;
      FClickStarted = false;
    }
    VisibleChange(TUiChanges{ucRender});
  }
  TTavrelUserInterfaceFont::SetFocused(Value);
}

// ---------------------------------------------------------------------------------------------
// Drawing

TTavrelButton::TState TTavrelButton::VisualState() const {
  if (FPressed) return bsPressed;
  if (!FEnabled) return bsDisabled;
  if (Focused()) return bsFocused;
  return bsNormal;
}

void TTavrelButton::Render() {
  TTavrelUserInterfaceFont::Render();
  // The placement code below reads the FCalculated fields directly, so they have to be current
  // before it runs.
  CalculateSize();
  const float S = UIScale();
  const float IM = S * FImageMargin;
  const TFloatRectangle R = RenderRectangle();
  const TState State = VisualState();
  // The order must match TState, which is used as the index here, in the theme image table and in
  // the custom background arrays.
  const TTavrelColor Tints[4] = {TintPressed, TintDisabled, TintFocused, TintNormal};
  const TTavrelColor Tint = Tints[State];
  TTavrelTheme* Th = GetTheme();

  if (CustomBackground) {
    TTavrelImagePersistent* B = FCustomBackground[State].get();
    // A state without its own image borrows the normal one but keeps the tint of the actual state,
    // so a single image with four tints is enough to tell the states apart.
    if (B->IsEmpty()) B = FCustomBackground[bsNormal].get();
    if (!B->IsEmpty()) {
      DrawImageTemporarily(*B, R, S, &Tint);
    } else {
      const TTavrelColor& C = FCustomColor[State];
      // Used only when neither the state nor the normal state has an image. Zero alpha, the
      // initial value, means that no background is painted.
      if (C.W != 0)
        if (TUIRenderBackend* Backend = UIRenderBackend()) Backend->DrawRectangle(R, MultiplyColors(C, Tint));
    }
  } else {
    static const TThemeImage Images[4] = {tiButtonPressed, tiButtonDisabled, tiButtonFocused, tiButtonNormal};
    Th->Draw(R, Images[State], S, Tint);
  }

  const bool HasImage = !FImage->IsEmpty();
  const float IW = HasImage ? S * FImageScale * static_cast<float>(FImage->Width()) : 0;
  const float IH = HasImage ? S * FImageScale * static_cast<float>(FImage->Height()) : 0;
  const TFloatRectangle TR = R.GrowXY(-S * FPaddingHorizontal, -S * FPaddingVertical);
  TTavrelAbstractFont* Font = GetFont();
  float TextLeft = 0, TextBottom = 0;

  if (!FCaption.empty()) {
    switch (FAlignment) {
      case hpLeft: TextLeft = TR.Left; break;
      case hpMiddle:
        TextLeft = TR.Left + (TR.Width - FCalculatedTextWidth) * 0.5f;
        // Shifting the text by half of image plus margin centres the two as one block. With an
        // image of 32 and a margin of 10 the text moves 21 to the right, and the image is later
        // put 42 to the left of it.
        if (HasImage && FImageLayout == ilLeft) TextLeft += (IW + IM) * 0.5f;
        if (HasImage && FImageLayout == ilRight) TextLeft -= (IW + IM) * 0.5f;
        break;
      case hpRight: TextLeft = TR.Right() - FCalculatedTextWidth; break;
      default: throw EInternalError("TTavrelButton.Render: Alignment?");
    }
    switch (FVerticalAlignment) {
      case vpBottom: TextBottom = TR.Bottom; break;
      case vpMiddle:
        TextBottom = TR.Bottom + (TR.Height - FCalculatedTextHeight) * 0.5f;
        if (HasImage && FImageLayout == ilBottom) TextBottom += (IH + IM) * 0.5f;
        if (HasImage && FImageLayout == ilTop) TextBottom -= (IH + IM) * 0.5f;
        TextBottom += Font->DescenderHeight();
        break;
      case vpTop: TextBottom = TR.Top() - FCalculatedTextHeight; break;
      default: throw EInternalError("TTavrelButton.Render: Alignment?");
    }
    const bool SideImage = HasImage && (FImageLayout == ilLeft || FImageLayout == ilRight);
    const bool VerticalImage = HasImage && (FImageLayout == ilTop || FImageLayout == ilBottom);
    // Only centred text makes room for the image on the axis they share. Left alignment with an
    // image on the left or right fails this check, while left alignment with an image on top
    // passes. The setters accept the combination; it is rejected here, when a button with both
    // caption and image is drawn.
    CheckCondition(!((FAlignment == hpLeft || FAlignment == hpRight) && SideImage) &&
                       !((FVerticalAlignment == vpBottom || FVerticalAlignment == vpTop) && VerticalImage),
                   "TODO: Alignment combined with this ImageLayout not implemented");

    TTavrelColor TextColor = FEnabled ? Th->TextColor : Th->DisabledTextColor;
    // The custom colour replaces both theme colours, so with it a disabled button has the same
    // text colour as an enabled one.
    if (CustomTextColorUse) TextColor = CustomTextColor;
    if (SingleLinePlain()) {
      Font->Print(TextLeft, TextBottom, TextColor, FCaption);
    } else {
      // X is the anchor of the lines within the text block, whose own place was already set by
      // FAlignment. For a block at 50 that is 100 wide, the anchor is 50, 100 or 150 for left,
      // middle and right.
      float X;
      switch (FTextAlignment) {
        case hpLeft: X = TextLeft; break;
        case hpMiddle: X = TextLeft + FCalculatedTextWidth * 0.5f; break;
        case hpRight: X = TextLeft + FCalculatedTextWidth; break;
        default: throw EInternalError("TTavrelButton.Render: TextAlignment?");
      }
      // Built from the same font, caption and Html flag as in CalculateSize, so the lines match
      // the measured block.
      TRichText Text(Font, FCaption, FHtml);
      Text.Print(X, TextBottom, TextColor, S * FLineSpacing, FTextAlignment, -1);
    }
  }

  if (HasImage) {
    // Starts centred in the whole button, which is final when there is no caption. With a caption
    // only the axis of the layout is replaced, so an image on the left stays vertically centred in
    // the button.
    float ImageLeft = R.Left + (R.Width - IW) * 0.5f;
    float ImageBottom = R.Bottom + (R.Height - IH) * 0.5f;
    if (!FCaption.empty()) {
      switch (FImageLayout) {
        case ilLeft: ImageLeft = TextLeft - IW - IM; break;
        case ilRight: ImageLeft = TextLeft + FCalculatedTextWidth + IM; break;
        case ilTop: ImageBottom = TextBottom + FCalculatedTextHeight + IM; break;
        case ilBottom: ImageBottom = TextBottom - IH - IM; break;
      }
    }
    // The state tint is not passed on, so it colours the background but not this image.
    DrawImageTemporarily(*FImage, TFloatRectangle{ImageLeft, ImageBottom, IW, IH}, S);
  }
}

}  // namespace tavrel
