/*
 * Lays out, measures and draws lines of text. Plain text that is not wrapped is measured and
 * printed directly by the font; markup, wrapping, a character limit or vertical alignment go
 * through a TRichText that GetTextToRender builds on demand and keeps. Setters whose value enters
 * that layout drop it, while those that matter only when printing keep it. PreferredSize and
 * Render use the same scaled paddings and line spacing, so changes to one usually need the other.
 */
#include "ui/TavrelUILabel.h"

#include "base/TavrelExceptions.h"
#include "base/TavrelLog.h"
#include "base/TavrelPropertyAccess.h"
#include "math/TavrelVectorsPersistent.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelInternalRichText.h"

namespace tavrel {

namespace {
// Exact comparison is enough, because the default colour is set from the same literal ones.
bool IsOpaqueWhite(const TTavrelColor& C) { return C.X == 1 && C.Y == 1 && C.Z == 1 && C.W == 1; }
}  // namespace

TTavrelLabel::TTavrelLabel(TComponent* Owner) : TTavrelUserInterfaceFont(Owner) {
  FText = std::make_unique<TTavrelStringList>();
  FText->OnChange = {this, &TTavrelLabel::TextChanged};
  // Must come before DefaultValue is taken from FColor below, so that the default follows the
  // theme. Without a theme the colour stays opaque black.
  if (TTavrelTheme* T = Theme(); T && T->WhiteLabelText) FColor = TTavrelColor(1, 1, 1, 1);
  FColorPersistent = std::make_unique<TTavrelColorPersistent>(nullptr);
  // The persistent object reads and writes the colour through the label's own methods, so FColor
  // stays the single place where it is kept.
  FColorPersistent->OnGetValue = {this, &TTavrelLabel::Color};
  FColorPersistent->OnSetValue = {this, &TTavrelLabel::SetColor};
  FColorPersistent->DefaultValue = FColor;
  FFrameColorPersistent = std::make_unique<TTavrelColorPersistent>(nullptr);
  FFrameColorPersistent->OnGetValue = {this, &TTavrelLabel::FrameColor};
  FFrameColorPersistent->OnSetValue = {this, &TTavrelLabel::SetFrameColor};
  FFrameColorPersistent->DefaultValue = TTavrelColor(1, 1, 1, 1);
}

// The objects holding callbacks into the label go first, and the list loses its handler before it
// is freed, so none of them can call a half-destroyed label.
TTavrelLabel::~TTavrelLabel() {
  FColorPersistent.reset();
  FFrameColorPersistent.reset();
  if (FText) FText->OnChange = {};
  FText.reset();
  FCachedText.reset();
}

void TTavrelLabel::Publish(TPropertyTable& T) {
  using C = TTavrelLabel;
  T.StringList("Text", &C::Text, &C::SetText);
  // A second view of the lines in Text; storing it as well would write the same content twice.
  T.String("Caption", &C::Caption, &C::SetCaption).NotStored();
  T.Float("PaddingHorizontal", &C::PaddingHorizontal, &C::SetPaddingHorizontal, 0.0f);
  T.Float("PaddingVertical", &C::PaddingVertical, &C::SetPaddingVertical, 0.0f);
  T.Float("Padding", &C::Padding, &C::SetPadding, 0.0f);
  T.Float("LineSpacing", &C::LineSpacing, &C::SetLineSpacing, 2.0f);
  T.Object("ColorPersistent", &C::ColorPersistent);
  T.Bool("Html", &C::Html, &C::SetHtml, false);
  // Another name for Html, sharing its getter and setter, so it is accepted but not stored.
  T.Bool("Tags", &C::Html, &C::SetHtml, false).NotStored();
  T.Bool("Frame", &C::Frame, &C::SetFrame, false);
  T.Object("FrameColorPersistent", &C::FrameColorPersistent);
  T.Float("MaxWidth", &C::MaxWidth, &C::SetMaxWidth, 0.0f);
  T.Enum("Alignment", &C::Alignment, &C::SetAlignment, hpLeft);
  T.Enum("VerticalAlignment", &C::VerticalAlignment, &C::SetVerticalAlignment, vpBottom);
  T.Bool("AutoSize", &C::AutoSize, &C::SetAutoSize, true);
  T.Integer("MaxDisplayChars", &C::MaxDisplayChars, &C::SetMaxDisplayChars, -1);
  T.Bool("CaptionTranslate", &C::CaptionTranslate, &C::SetCaptionTranslate, true);
}

TPropertyGroups TTavrelLabel::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Text" || PropertyName == "Caption" || PropertyName == "MaxWidth" ||
      PropertyName == "ColorPersistent" || PropertyName == "Html")
    return TPropertyGroups{pgBasic};
  if (PropertyName == "Alignment" || PropertyName == "VerticalAlignment" || PropertyName == "LineSpacing" ||
      PropertyName == "AutoSize")
    return TPropertyGroups{pgBasic, pgLayout};
  return TTavrelUserInterfaceFont::PropertyGroups(PropertyName);
}

void TTavrelLabel::FreeCachedText() { FCachedText.reset(); }

void TTavrelLabel::TextChanged() {
  VisibleChange(TUiChanges{ucRectangle});
  FreeCachedText();
}

void TTavrelLabel::SetText(const TTavrelStringList& Value) {
  // Passing the label's own Text() back would assign the list to itself.
  if (&Value == FText.get()) return;
  FText->Assign(Value);
}

// The joined text of the list ends with a line break, which is removed here: the lines "a" and "b"
// give "a", a break and "b".
std::string TTavrelLabel::Caption() const { return StripTrailingNewline(FText->Text()); }

// Needs no cache handling of its own, since the list's OnChange leads to TextChanged.
void TTavrelLabel::SetCaption(const std::string& Value) { FText->SetText(Value); }

void TTavrelLabel::SetPaddingHorizontal(float Value) {
  if (FPaddingHorizontal == Value) return;
  FPaddingHorizontal = Value;
  // Horizontal padding takes part in the wrap width, so the old line breaks may no longer hold.
  FreeCachedText();
  VisibleChange(TUiChanges{ucRender});
}

// Vertical padding has no part in wrapping, so the laid-out text is kept.
void TTavrelLabel::SetPaddingVertical(float Value) {
  if (FPaddingVertical == Value) return;
  FPaddingVertical = Value;
  VisibleChange(TUiChanges{ucRender});
}

void TTavrelLabel::SetPadding(float Value) {
  if (FPadding == Value) return;
  FPadding = Value;
  FreeCachedText();
  VisibleChange(TUiChanges{ucRender});
}

void TTavrelLabel::SetHtml(bool Value) {
  if (FHtml == Value) return;
  FHtml = Value;
  // The markup flag is given to TRichText when it is built, so an existing layout cannot be
  // switched over.
  FreeCachedText();
  VisibleChange(TUiChanges{ucRender});
}

void TTavrelLabel::SetMaxWidth(float Value) {
  if (FMaxWidth == Value) return;
  FMaxWidth = Value;
  FreeCachedText();
  VisibleChange(TUiChanges{ucRectangle});
}

void TTavrelLabel::SetAlignment(THorizontalPosition Value) {
  if (FAlignment == Value) return;
  // Alignment is passed at printing time, so the cached layout stays valid.
  FAlignment = Value;
  VisibleChange(TUiChanges{ucRender});
}

void TTavrelLabel::SetVerticalAlignment(TVerticalPosition Value) {
  if (FVerticalAlignment == Value) return;
  FVerticalAlignment = Value;
  VisibleChange(TUiChanges{ucRender});
}

void TTavrelLabel::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  VisibleChange(TUiChanges{ucRectangle});
}

// The layout holds the whole text and the limit is applied while printing, so raising it step by
// step to reveal text costs no new layout.
void TTavrelLabel::SetMaxDisplayChars(int32_t Value) {
  if (FMaxDisplayChars == Value) return;
  FMaxDisplayChars = Value;
  VisibleChange(TUiChanges{ucRectangle});
}

void TTavrelLabel::FontChanged() {
  TTavrelUserInterfaceFont::FontChanged();
  // The cached text was built and wrapped with the previous font.
  FreeCachedText();
}

void TTavrelLabel::UIScaleChanged() {
  TTavrelUserInterfaceFont::UIScaleChanged();
  // The wrap width is in scaled units: a MaxWidth of 200 wraps at 400 when the scale is 2.
  FreeCachedText();
}

void TTavrelLabel::TranslateTexts(const TTranslatePropertyEvent& Event) {
  TTavrelUserInterfaceFont::TranslateTexts(Event);
  if (!FCaptionTranslate || !Event) return;
  std::string Value = Caption();
  // An empty caption is never offered for translation.
  if (Value.empty()) return;
  // All lines go to the handler as one string, which SetCaption then splits into lines again.
  Event(this, "Caption", Value);
  SetCaption(Value);
}

void TTavrelLabel::EditorAllowResize(bool& ResizeWidth, bool& ResizeHeight, std::string& Reason) const {
  TTavrelUserInterfaceFont::EditorAllowResize(ResizeWidth, ResizeHeight, Reason);
  if (FAutoSize) {
    ResizeWidth = ResizeHeight = false;
    const std::string S = "Turn off \"TTavrelLabel.AutoSize\" to change size.";
    Reason = Reason.empty() ? S : Reason + "\r\n" + S;
  }
}

void TTavrelLabel::Loaded() {
  TTavrelUserInterfaceFont::Loaded();
  // Either a frame or a frame colour changed from its white default triggers the warning; it is
  // checked here because the stored properties have been read by now.
  if (FFrame || !IsOpaqueWhite(FFrameColor))
    LogWarningNoCategory(
        "TTavrelLabel.Frame and FrameColor are deprecated. Instead: Use TTavrelLabel.Border, or place TTavrelLabel "
        "under a component like TTavrelRectangleControl or TTavrelImageControl that defines a background.");
}

// Fills the mutable cache even though it is const. The label owns the result, and the pointer is
// valid only until the next FreeCachedText, so callers should not keep it.
TRichText* TTavrelLabel::GetTextToRender() const {
  if (FCachedText) return FCachedText.get();
  auto Result = std::make_unique<TRichText>(GetFont(), *FText, FHtml);
  if (FMaxWidth != 0) {
    const float S = UIScale();
    // MaxWidth includes the paddings on both sides. With scale 2, MaxWidth 200, PaddingHorizontal
    // 5 and Padding 3 this is 400 - 2 * 2 * 8 = 368.
    const float WrapWidth = S * FMaxWidth - 2 * S * (FPaddingHorizontal + FPadding);
    // Paddings that use up the whole width leave the text unwrapped.
    if (WrapWidth > 0) Result->Wrap(WrapWidth);
  }
  FCachedText = std::move(Result);
  return FCachedText.get();
}

void TTavrelLabel::PreferredSize(float& PreferredWidth, float& PreferredHeight) const {
  TTavrelUserInterfaceFont::PreferredSize(PreferredWidth, PreferredHeight);
  if (!FAutoSize) return;
  const float S = UIScale();
  TTavrelAbstractFont* F = GetFont();
  const float PH = S * (FPaddingHorizontal + FPadding);
  const float PV = S * (FPaddingVertical + FPadding);
  const float LS = S * FLineSpacing;
  float TW;
  int32_t N;
  // Measuring by the font avoids building a layout that Render would not need either.
  if (!FHtml && FMaxWidth == 0) {
    TW = F->MaxTextWidth(*FText, false);
    N = FText->Count();
  } else {
    TRichText* T = GetTextToRender();
    TW = T->Width();
    N = T->Count();
  }
  PreferredWidth = 2 * PH + TW;
  // Spacing lies between lines, so N lines have N - 1 gaps, and the test on N avoids a negative
  // gap for an empty text. At scale 1, three lines of height 20 with spacing 2, vertical padding 4
  // and descender 5 need 8 + 60 + 4 + 5 = 77.
  PreferredHeight = 2 * PV + static_cast<float>(N) * F->Height() + (N > 0 ? static_cast<float>(N - 1) * LS : 0.0f) +
                    F->DescenderHeight();
}

void TTavrelLabel::Render() {
  TTavrelUserInterfaceFont::Render();
  // Leaves before the frame is drawn, so a label without lines shows no frame either.
  if (FText->Count() == 0) return;
  const float S = UIScale();
  TTavrelAbstractFont* F = GetFont();
  const float PH = S * (FPaddingHorizontal + FPadding);
  const float PV = S * (FPaddingVertical + FPadding);
  const float LS = S * FLineSpacing;
  const TFloatRectangle R = RenderRectangle();
  if (FFrame) GetTheme()->Draw(R, FrameThemeImage, S, FFrameColor);
  // X is the point the lines are aligned to, not always their left end: the padded left edge, the
  // centre or the padded right edge.
  float X;
  switch (FAlignment) {
    case hpLeft: X = R.Left + PH; break;
    case hpMiddle: X = (R.Left + R.Right()) * 0.5f; break;
    case hpRight: X = R.Right() - PH; break;
    default: throw EInternalError("TTavrelLabel.Render: Alignment?");
  }
  float Y = R.Bottom + PV + F->DescenderHeight();
  // The direct path is taken only when nothing needs the layout. An auto-sized label qualifies
  // whatever its VerticalAlignment, because its height follows the text.
  if (!FHtml && FMaxWidth == 0 && FMaxDisplayChars == -1 && (FAutoSize || FVerticalAlignment == vpBottom)) {
    F->PrintStrings(X, Y, FColor, *FText, false, LS, FAlignment);
    return;
  }
  TRichText* T = GetTextToRender();
  // vpBottom keeps the Y computed above. For vpMiddle, a text height H of 60 in a rectangle with
  // bottom 100 and height 200 gives Y = 100 + 70 = 170.
  if (!FAutoSize) {
    const float H = static_cast<float>(T->Count()) * (F->Height() + LS);
    if (FVerticalAlignment == vpMiddle)
      Y = R.Bottom + (R.Height - H) * 0.5f;
    else if (FVerticalAlignment == vpTop)
      Y = R.Top() - PV - F->DescenderHeight() - H;
  }
  T->Print(X, Y, FColor, LS, FAlignment, FMaxDisplayChars);
}

}  // namespace tavrel
