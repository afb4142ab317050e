/*
 * Keeps a string that is edited only at its end and turns key events, clipboard text and on-screen
 * keyboard focus into changes of it. Press alters the text through SetText and then calls
 * DoChange, so OnChange reports what the user did, while a plain SetText from code only asks for a
 * redraw. Each setter reports its change through VisibleChange, and PreferredSize and Render must
 * take the same paddings and frame borders into account. The two numeric edits store no number:
 * Value parses and clamps the text at each call, and SetValue writes a number back as text.
 */
#include "ui/TavrelUIEdits.h"

#include <clocale>
#include <cmath>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelFormat.h"
#include "base/TavrelMessaging.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUnicode.h"
#include "base/TavrelUtils.h"
#include "glbase/TavrelImagePersistent.h"
#include "math/TavrelBorder.h"
#include "math/TavrelVectorsPersistent.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelTheme.h"
#include "ui/TavrelUIClipboard.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIRender.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// TTavrelEdit

TTavrelEdit::TTavrelEdit(TComponent* Owner) : TTavrelUserInterfaceFont(Owner) {
  using C = TTavrelEdit;
  // A delegate calls a method without passing an index, so each color gets its own template
  // instance: 0 focused, 1 unfocused, 2 placeholder, 3 background. Render uses the same numbers.
  const TDelegate<TTavrelColor()> Getters[4] = {{this, &C::GetColor<0>}, {this, &C::GetColor<1>},
                                               {this, &C::GetColor<2>}, {this, &C::GetColor<3>}};
  const TDelegate<void(const TTavrelColor&)> Setters[4] = {{this, &C::SetColorTemplate<0>},
                                                           {this, &C::SetColorTemplate<1>},
                                                           {this, &C::SetColorTemplate<2>},
                                                           {this, &C::SetColorTemplate<3>}};
  for (int I = 0; I < 4; ++I) {
    FColorPersistent[I] = std::make_unique<TTavrelColorPersistent>(nullptr);
    FColorPersistent[I]->OnGetValue = Getters[I];
    FColorPersistent[I]->OnSetValue = Setters[I];
    // FColors already holds its member initializers here, so the default is the initial color of
    // that slot.
    FColorPersistent[I]->DefaultValue = FColors[I];
  }
}

// Deleting the unique_ptr members needs the complete type of TTavrelColorPersistent, which this
// file includes.
TTavrelEdit::~TTavrelEdit() = default;

// The defaults given here repeat the initial values of the fields; change both together.
void TTavrelEdit::Publish(TPropertyTable& T) {
  using C = TTavrelEdit;
  T.String("Text", &C::Text, &C::SetText);
  T.Float("Padding", &C::Padding, &C::SetPadding, 4.0f);
  T.Float("PaddingHorizontal", &C::PaddingHorizontal, &C::SetPaddingHorizontal, 0.0f);
  T.Float("PaddingVertical", &C::PaddingVertical, &C::SetPaddingVertical, 0.0f);
  T.Bool("Frame", &C::Frame, &C::SetFrame, true);
  T.Bool("CaptureAllInput", &C::CaptureAllInput, &C::CaptureAllInput);
  T.Bool("AutoOnScreenKeyboard", &C::AutoOnScreenKeyboard, &C::AutoOnScreenKeyboard, false);
  T.Bool("AutoSizeHeight", &C::AutoSizeHeight, &C::SetAutoSizeHeight, true);
  T.String("Placeholder", &C::Placeholder, &C::SetPlaceholder);
  T.Event("OnChange", &C::OnChange);
  // The character is published as its byte code, 0 to 255, and 0 turns password mode off.
  T.Integer("PasswordChar", &C::PasswordCharCode, &C::SetPasswordCharCode, 0);
  T.Bool("TextTranslate", &C::TextTranslate, &C::TextTranslate, true);
  T.Bool("PlaceholderTranslate", &C::PlaceholderTranslate, &C::PlaceholderTranslate, true);
  T.Enum("Alignment", &C::Alignment, &C::SetAlignment, hpLeft);
  T.Bool("Enabled", &C::Enabled, &C::SetEnabled, true);
  T.Object("FocusedColorPersistent", &C::FocusedColorPersistent);
  T.Object("UnfocusedColorPersistent", &C::UnfocusedColorPersistent);
  T.Object("PlaceholderColorPersistent", &C::PlaceholderColorPersistent);
  T.Object("BackgroundColorPersistent", &C::BackgroundColorPersistent);
}

// Generates setters that ignore an equal value, so setting the same value again causes no redraw
// or new layout. None of them calls DoChange.
#define TAVREL_EDIT_SETTER(Name, Type, Field, Change) \
  void TTavrelEdit::Set##Name(Type Value) {           \
    if (Field == Value) return;                       \
    Field = Value;                                    \
    VisibleChange(TUiChanges{Change});                \
  }
// The first five affect only what Render draws and report ucRender. The paddings, the frame and
// the automatic height report ucRectangle, because PreferredSize derives the height from them.
TAVREL_EDIT_SETTER(Text, const std::string&, FText, ucRender)
TAVREL_EDIT_SETTER(Placeholder, const std::string&, FPlaceholder, ucRender)
TAVREL_EDIT_SETTER(PasswordChar, char, FPasswordChar, ucRender)
TAVREL_EDIT_SETTER(Alignment, THorizontalPosition, FAlignment, ucRender)
TAVREL_EDIT_SETTER(Enabled, bool, FEnabled, ucRender)
TAVREL_EDIT_SETTER(Padding, float, FPadding, ucRectangle)
TAVREL_EDIT_SETTER(PaddingHorizontal, float, FPaddingHorizontal, ucRectangle)
TAVREL_EDIT_SETTER(PaddingVertical, float, FPaddingVertical, ucRectangle)
TAVREL_EDIT_SETTER(Frame, bool, FFrame, ucRectangle)
TAVREL_EDIT_SETTER(AutoSizeHeight, bool, FAutoSizeHeight, ucRectangle)
#undef TAVREL_EDIT_SETTER

void TTavrelEdit::SetColorAt(int Index, const TTavrelColor& Value) {
  // The comparison is exact, so even a tiny change of a component is stored and redrawn.
  if (TVector4::PerfectlyEquals(FColors[Index], Value)) return;
  FColors[Index] = Value;
  VisibleChange(TUiChanges{ucRender});
}

// Restarting the life time puts the caret at the start of its visible half second, so it shows
// right after an edit. The reset comes before OnChange, whose handler therefore sees a LifeTime of
// 0.
void TTavrelEdit::DoChange() {
  FLifeTime = 0;
  if (OnChange) OnChange(this);
}

// The inherited control gets the event first, and what it handles never reaches the text. The
// clipboard shortcuts are tested before the branch for typed characters, so they are not taken as
// typing. A recognized shortcut or Backspace counts as handled even when it changes nothing, for
// example on an empty text.
bool TTavrelEdit::Press(const TInputPressRelease& Event) {
  if (TTavrelUserInterfaceFont::Press(Event)) return true;
  if (!Exists() || !FEnabled) return false;
  bool Result = false;
  if (Event.IsKeyString("\b") || Event.IsKey(keyBackSpace)) {
    if (!FText.empty()) {
      // Counts characters, not bytes, from position 1. For "né", 3 bytes but 2 characters, it
      // copies 1 character and leaves "n", so a multi-byte character is removed whole.
      SetText(Utf8Copy(FText, 1, Utf8Length(FText) - 1));
      DoChange();
    }
    Result = true;
  } else if (Event.IsKeyWithModifiers(keyC, TModifierKeys{mkCtrl})) {
    // In password mode nothing is copied, and the cut below leaves the text alone too, so the
    // password does not get to the clipboard. The key is still reported as handled.
    if (!FText.empty() && FPasswordChar == 0) Clipboard()->SetAsText(FText);
    Result = true;
  } else if (Event.IsKeyWithModifiers(keyX, TModifierKeys{mkCtrl})) {
    if (!FText.empty() && FPasswordChar == 0) {
      Clipboard()->SetAsText(FText);
      SetText("");
      DoChange();
    }
    Result = true;
  } else if (Event.IsKeyWithModifiers(keyV, TModifierKeys{mkCtrl})) {
    std::string Pasted;
    // The filter works byte by byte and drops what is not allowed instead of refusing the whole
    // paste: in an integer edit "12 kg" becomes "12". The result then replaces the current text;
    // it is not appended.
    for (char Ch : Clipboard()->GetAsText())
      if (AllowedChars.Contains(Ch)) Pasted += Ch;
    SetText(Pasted);
    DoChange();
    Result = true;
  } else if (Event.EventType == itKey && !Event.KeyString.empty()) {
    const char Ch = Event.KeyCharacter();
    const uint8_t Code = static_cast<uint8_t>(Ch);
    // Codes 1 to 27 are ASCII control codes such as Tab, Enter and Escape and must not enter the
    // text. The range starts at 1 because 0 stands for a character longer than one byte, which may
    // be typed if the set contains #0. What gets appended is the whole KeyString, not Ch, so all
    // bytes of such a character arrive.
    if (AllowedChars.Contains(Ch) && (MaxLength == 0 || FText.size() < MaxLength) && !(Code >= 1 && Code <= 27)) {
      SetText(FText + Event.KeyString);
      DoChange();
      Result = true;
    }
  }
  // A left click or touch focuses the edit, and SetFocused then opens the keyboard. Result stays
  // as it was, so this alone does not mark the press as handled.
  if (AutoOnScreenKeyboard && ApplicationProperties()->TouchScreen() && Event.IsMouseButton(buttonLeft) &&
      Container()) {
    // The control that captures all input is the one that owns the keyboard. If it is another one,
    // it loses focus first, so that it can close its keyboard and release the capture before this
    // edit takes over. If it is this edit, the keyboard is already open and nothing is done.
    TTavrelUserInterface* Force = Container()->ForceCaptureInput();
    if (!Force) {
      SetFocused(true);
    } else if (Force != this) {
      Force->SetFocused(false);
      SetFocused(true);
    }
  }
  return Result;
}

void TTavrelEdit::Update(float SecondsPassed, bool& HandleInput) {
  TTavrelUserInterfaceFont::Update(SecondsPassed, HandleInput);
  FLifeTime += SecondsPassed;
  // The caret blinks with time alone, so a redraw is requested at each update even when no
  // property has changed.
  VisibleChange(TUiChanges{ucRender});
  HandleInput = false;
}

bool TTavrelEdit::CapturesEventsAtPosition(const TVector2& Position) const {
  return CaptureAllInput || TTavrelUserInterfaceFont::CapturesEventsAtPosition(Position);
}

// Ties the keyboard to the focus: gaining it shows the keyboard and losing it hides it, only with
// AutoOnScreenKeyboard set and on a touch screen.
void TTavrelEdit::SetFocused(bool Value) {
  TTavrelUserInterfaceFont::SetFocused(Value);
  if (AutoOnScreenKeyboard && ApplicationProperties()->TouchScreen()) {
    if (Value)
      ShowOnScreenKeyboard(FText, FPasswordChar != 0);
    else
      HideOnScreenKeyboard();
  }
}

// Takes the input capture before sending the message. HideOnScreenKeyboard later recognizes the
// owner of the keyboard by that capture.
void TTavrelEdit::ShowOnScreenKeyboard(const std::string& AText, bool Password) {
  if (TTavrelContainer* C = Container()) {
    TTavrelUserInterface* Force = C->ForceCaptureInput();
    if (Force && Force != this) Force->SetFocused(false);
    C->SetForceCaptureInput(this);
  }
  // The text goes to the keyboard with its password flag; a password never reaches the log.
  if (TMessaging* M = Messaging())
    M->Send({"tavrel-show-keyboard", AText, Password ? "true" : "false"},
            Password ? std::vector<size_t>{1} : std::vector<size_t>{});
}

void TTavrelEdit::HideOnScreenKeyboard() {
  TTavrelContainer* C = Container();
  // Without this test, an edit that loses focus after another one took the capture would close the
  // keyboard of that other edit.
  if (!C || C->ForceCaptureInput() != this) return;
  if (TMessaging* M = Messaging()) M->Send({"tavrel-hide-keyboard"});
  C->SetForceCaptureInput(nullptr);
}

// With automatic height, one line of text fits between the paddings and the frame borders. At UI
// scale 2 with Padding 4 and PaddingVertical 0, the paddings add (0 + 4) * 2 * 2 = 16 to the font
// height. The width stays as inherited.
void TTavrelEdit::PreferredSize(float& PreferredWidth, float& PreferredHeight) const {
  TTavrelUserInterfaceFont::PreferredSize(PreferredWidth, PreferredHeight);
  if (!FAutoSizeHeight) return;
  const float S = UIScale();
  float H = (FPaddingVertical + FPadding) * S * 2 + GetFont()->Height();
  if (FFrame) {
    const TBorder& B = *GetTheme()->Images(tiEdit)->ProtectedSides();
    H += (B.TotalTop() + B.TotalBottom()) * S;
  }
  PreferredHeight = H;
}

void TTavrelEdit::EditorAllowResize(bool& ResizeWidth, bool& ResizeHeight, std::string& Reason) const {
  TTavrelUserInterfaceFont::EditorAllowResize(ResizeWidth, ResizeHeight, Reason);
  if (FAutoSizeHeight) {
    ResizeHeight = false;
    const std::string S = "Turn off \"TTavrelEdit.AutoSizeHeight\" to change height.";
    Reason = Reason.empty() ? S : Reason + "\r\n" + S;
  }
}

// Works from the outside in: the frame, the background inside the frame borders, then the text
// inside the paddings. The background is drawn before the paddings are taken off, so it also fills
// the space around the text.
void TTavrelEdit::Render() {
  TTavrelUserInterfaceFont::Render();
  const float S = UIScale();
  const TFloatRectangle R = RenderRectangle();
  TFloatRectangle Inner = R;
  TTavrelTheme* Th = GetTheme();
  if (FFrame) {
    const TBorder& B = *Th->Images(tiEdit)->ProtectedSides();
    Inner = Inner.RemoveTop(B.TotalTop() * S)
                .RemoveRight(B.TotalRight() * S)
                .RemoveBottom(B.TotalBottom() * S)
                .RemoveLeft(B.TotalLeft() * S);
    Th->Draw(R, tiEdit, S);
  }
  TUIRenderBackend* Backend = UIRenderBackend();
  if (Backend) Backend->DrawRectangle(Inner, FColors[3]);
  Inner = Inner.GrowXY(-(FPaddingHorizontal + FPadding) * S, -(FPaddingVertical + FPadding) * S);

  // A disabled edit is drawn as unfocused, without a caret, even while it has the focus.
  const bool Active = Focused() && FEnabled;
  std::string Shown;
  TTavrelColor Color;
  TTavrelAbstractFont* Font = GetFont();
  float CaretOffset = 0;
  if (!FText.empty()) {
    // One password character is shown per byte of the text. Widths below are measured on Shown, so
    // the caret follows the masked text and not the real one.
    Shown = FPasswordChar != 0 ? std::string(FText.size(), FPasswordChar) : FText;
    Color = Active ? FColors[0] : FColors[1];
    // With an empty text the offset stays 0, which puts the caret at the start of the placeholder.
    if (Active) CaretOffset = Font->TextWidth(Shown);
  } else {
    Shown = FPlaceholder;
    Color = FColors[2];
  }

  // Text longer than the edit is cut at the inner rectangle. The local object pops the scissor on
  // leaving the method, also when printing throws, so push and pop stay balanced.
  if (Backend) Backend->PushScissor(Inner.Round());
  struct TPop {
    TUIRenderBackend* B;
    ~TPop() {
      if (B) B->PopScissor();
    }
  } Pop{Backend};
  const float TextWidth = Font->TextWidth(Shown);
  float X = Inner.Left;
  // Centering ignores the caret, so the text does not shift on focus. Right alignment leaves room
  // for it: with the right edge at 200, text 50 wide and a caret 4 wide, the text starts at 146
  // and the caret at 196.
  if (FAlignment == hpMiddle)
    X = (Inner.Left + Inner.Right() - TextWidth) * 0.5f;
  else if (FAlignment == hpRight)
    X = Inner.Right() - TextWidth - (Active ? Font->TextWidth("|") : 0);
  // Centers the line by its font height, then moves up by the descender to reach the baseline.
  // With Bottom 10, Height 30, font height 20 and descender 5, Y is 10 + 5 + 5 = 20.
  const float Y = Inner.Bottom + (Inner.Height - Font->Height()) * 0.5f + Font->DescenderHeight();
  Font->Print(X, Y, Color, Shown);
  // The caret is visible in the first half of each second of FLifeTime.
  if (Active && FloatModuloPositive(FLifeTime, 1) < 0.5) Font->Print(X + CaretOffset, Y, FColors[0], "|");
}

// The event changes a copy, which goes back through the setter so that a new translation is
// redrawn. OnChange is not called.
void TTavrelEdit::TranslateTexts(const TTranslatePropertyEvent& Event) {
  TTavrelUserInterfaceFont::TranslateTexts(Event);
  if (!Event) return;
  if (TextTranslate && !FText.empty()) {
    std::string V = FText;
    Event(this, "Text", V);
    SetText(V);
  }
  if (PlaceholderTranslate && !FPlaceholder.empty()) {
    std::string V = FPlaceholder;
    Event(this, "Placeholder", V);
    SetPlaceholder(V);
  }
}

TPropertyGroups TTavrelEdit::PropertyGroups(const std::string& PropertyName) const {
  static const char* const Basic[] = {"Text",
                                      "Alignment",
                                      "Enabled",
                                      "Placeholder",
                                      "PasswordChar",
                                      "MaxLength",
                                      "FocusedColorPersistent",
                                      "UnfocusedColorPersistent",
                                      "PlaceholderColorPersistent",
                                      "BackgroundColorPersistent",
                                      "AutoOnScreenKeyboard"};
  for (const char* N : Basic)
    if (PropertyName == N) return TPropertyGroups{pgBasic};
  return TTavrelUserInterfaceFont::PropertyGroups(PropertyName);
}

// ---------------------------------------------------------------------------------------------
// TTavrelFloatEdit

namespace {
// Falls back to '.' when the C locale gives no separator.
char SystemDecimalSeparator() {
  const std::lconv* L = std::localeconv();
  return L && L->decimal_point && L->decimal_point[0] ? L->decimal_point[0] : '.';
}
}  // namespace

TTavrelFloatEdit::TTavrelFloatEdit(TComponent* Owner) : TTavrelEdit(Owner) {
  // The text is a number, so there is nothing to translate. Publish repeats this default, which
  // differs from the one of TTavrelEdit.
  TextTranslate = false;
  AllowedChars = TSetOfChars::Range('0', '9') + TSetOfChars{'+', '-', '.', SystemDecimalSeparator()};
  SetValue(0);
}

void TTavrelFloatEdit::Publish(TPropertyTable& T) {
  using C = TTavrelFloatEdit;
  T.Float("Value", &C::Value, &C::SetValue, 0.0f);
  // The defaults have Min above Max, which means no limits.
  T.Float("Min", &C::Min, &C::Min, 1.0f);
  T.Float("Max", &C::Max, &C::Max, 0.0f);
  T.Integer("DecimalDigits", &C::DecimalDigits, &C::SetDecimalDigits, 2);
  // The text follows from Value, so only the number is stored.
  T.String("Text", &C::Text, &C::SetText).NotStored();
  T.Bool("TextTranslate", &C::TextTranslate, &C::TextTranslate, false);
}

// The limits apply to the result and leave the text alone. With Min 5 and Max 10, "25" reads as
// 10, and text that does not parse reads as 0 and is then raised to 5.
float TTavrelFloatEdit::Value() const {
  float V = static_cast<float>(StrToFloatWithDotDef(Text(), 0));
  if (Min <= Max) {
    if (V < Min)
      V = Min;
    else if (V > Max)
      V = Max;
  }
  return V;
}

// Writes V without clamping it; the limits take effect when Value is read. A negative
// FDecimalDigits means no fixed limit of digits.
void TTavrelFloatEdit::SetValue(float V) {
  SetText(FDecimalDigits >= 0 ? FloatToStrTrimmed(V, FDecimalDigits) : FloatToStrWithDot(V));
}

void TTavrelFloatEdit::SetDecimalDigits(int32_t Value) {
  if (FDecimalDigits == Value) return;
  // The number is read before the digits change and then written again in the new format. It
  // passes through Value, so it is also clamped.
  const float V = this->Value();
  FDecimalDigits = Value;
  SetValue(V);
}

// On gaining and on losing focus the text is rewritten from its value, so unfinished or
// out-of-range input becomes the number that Value reports. OnChange is not called for this.
void TTavrelFloatEdit::SetFocused(bool Value) {
  TTavrelEdit::SetFocused(Value);
  SetValue(this->Value());
}

TPropertyGroups TTavrelFloatEdit::PropertyGroups(const std::string& PropertyName) const {
  // Text gets no group, since the number is meant to be edited through Value.
  if (PropertyName == "Text") return TPropertyGroups{};
  if (PropertyName == "Value" || PropertyName == "Min" || PropertyName == "Max") return TPropertyGroups{pgBasic};
  return TTavrelEdit::PropertyGroups(PropertyName);
}

// ---------------------------------------------------------------------------------------------
// TTavrelIntegerEdit

TTavrelIntegerEdit::TTavrelIntegerEdit(TComponent* Owner) : TTavrelEdit(Owner) {
  TextTranslate = false;
  AllowedChars = TSetOfChars::Range('0', '9') + TSetOfChars{'+', '-'};
  SetValue(0);
}

void TTavrelIntegerEdit::Publish(TPropertyTable& T) {
  using C = TTavrelIntegerEdit;
  T.Integer("Value", &C::Value, &C::SetValue, 0);
  T.Integer("Min", &C::Min, &C::Min, 1);
  T.Integer("Max", &C::Max, &C::Max, 0);
  T.String("Text", &C::Text, &C::SetText).NotStored();
  T.Bool("TextTranslate", &C::TextTranslate, &C::TextTranslate, false);
}

int64_t TTavrelIntegerEdit::Value() const {
  int64_t V = 0;
  // The reset makes a failed parse give 0 whatever the call left in V. The limits still apply to
  // that 0.
  if (!TryStrToInt64(Text(), V)) V = 0;
  if (Min <= Max) {
    if (V < Min)
      V = Min;
    else if (V > Max)
      V = Max;
  }
  return V;
}

void TTavrelIntegerEdit::SetValue(int64_t V) { SetText(std::to_string(V)); }

// Normalizes the text on each focus call: a lone "-" does not parse and becomes "0", or the
// nearest limit if 0 is out of range.
void TTavrelIntegerEdit::SetFocused(bool Value) {
  TTavrelEdit::SetFocused(Value);
  SetValue(this->Value());
}

TPropertyGroups TTavrelIntegerEdit::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Text") return TPropertyGroups{};
  if (PropertyName == "Value" || PropertyName == "Min" || PropertyName == "Max") return TPropertyGroups{pgBasic};
  return TTavrelEdit::PropertyGroups(PropertyName);
}

}  // namespace tavrel
