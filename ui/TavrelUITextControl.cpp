/*
 * Chooses the font a control draws with, shows its text tooltip and keeps the program-wide default
 * UI font. GetFont picks a shared source font and, when size, scale or outline differ, passes it
 * on through a private font family that it refreshes on each call. Changes that can alter text
 * measurements end in FontChanged, which asks for a new layout. A custom font is not owned, so the
 * control registers with it and must unregister before either goes away. The default font is
 * created on first use and lives until FreeDefaultUIFont.
 */
#include "ui/TavrelUITextControl.h"

#include <algorithm>

#include "base/TavrelProfiler.h"
#include "base/TavrelPropertyAccess.h"
#include "glbase/TavrelImagePersistent.h"
#include "math/TavrelBorder.h"
#include "math/TavrelVectorsPersistent.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelTheme.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIImageControl.h"
#include "ui/TavrelUILabel.h"
#include "ui/fontdata/TavrelEmbeddedUIFont.h"

namespace tavrel {

namespace {
// Compares exactly, without a tolerance, so even the smallest colour change passes the early
// return in SetOutlineColor.
bool SameColor(const TTavrelColor& A, const TTavrelColor& B) {
  return A.X == B.X && A.Y == B.Y && A.Z == B.Z && A.W == B.W;
}
}  // namespace

TTavrelUserInterfaceFont::TTavrelUserInterfaceFont(TComponent* Owner) : TTavrelUserInterface(Owner) {
  FOutlineColorPersistent = std::make_unique<TTavrelColorPersistent>(nullptr);
  // Access through the persistent colour is routed to OutlineColor and SetOutlineColor, so a write
  // made that way also reaches FontChanged.
  FOutlineColorPersistent->OnGetValue = {this, &TTavrelUserInterfaceFont::OutlineColor};
  FOutlineColorPersistent->OnSetValue = {this, &TTavrelUserInterfaceFont::SetOutlineColor};
  FOutlineColorPersistent->DefaultValue = TTavrelColor(0, 0, 0, 1);
}

TTavrelUserInterfaceFont::~TTavrelUserInterfaceFont() {
  // BeforeDestruction did it, except for a control torn down by its own destructor.
  ReleaseCustomFont();
  FCustomizedFont.reset();
}

void TTavrelUserInterfaceFont::BeforeDestruction() {
  // The font outlives this control: it must not call back into it.
  ReleaseCustomFont();
  // Freed before the base teardown starts. Resetting an empty pointer does nothing, which lets the
  // destructor repeat both steps.
  FCustomizedFont.reset();
  TTavrelUserInterface::BeforeDestruction();
}

// Undoes the two registrations made by SetCustomFont. The event is built from the same object and
// method as the one added, so that it matches. The pointer is cleared last, which makes a second
// call return at once. Layout is left to the caller.
void TTavrelUserInterfaceFont::ReleaseCustomFont() {
  if (!FCustomFont) return;
  FCustomFont->RemoveFreeNotification(this);
  FCustomFont->RemoveFontSizeChangeNotification(TNotifyEvent(this, &TTavrelUserInterfaceFont::CustomFontChanged));
  FCustomFont = nullptr;
}

void TTavrelUserInterfaceFont::Publish(TPropertyTable& T) {
  using C = TTavrelUserInterfaceFont;
  T.String("Tooltip", &C::Tooltip, &C::SetTooltip);
  T.Object("CustomFont", &C::CustomFont, &C::SetCustomFont);
  T.Float("FontSize", &C::FontSize, &C::SetFontSize, 0.0f);
  T.Float("FontScale", &C::FontScale, &C::SetFontScale, 1.0f);
  T.Integer("Outline", &C::Outline, &C::SetOutline, 0);
  T.Bool("OutlineHighQuality", &C::OutlineHighQuality, &C::SetOutlineHighQuality, false);
  T.Object("OutlineColorPersistent", &C::OutlineColorPersistent);
}

TPropertyGroups TTavrelUserInterfaceFont::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "FontSize" || PropertyName == "CustomFont") return TPropertyGroups{pgBasic};
  return TTavrelUserInterface::PropertyGroups(PropertyName);
}

// Text measured with another font may need a different amount of room, so the rectangle is
// reported as changed and not just the picture.
void TTavrelUserInterfaceFont::FontChanged() { VisibleChange(TUiChanges{ucRectangle}); }

// Takes null to go back to the default fonts. The early return keeps the same font from being
// registered twice, and the old font is released before the field is overwritten because
// ReleaseCustomFont works on that field.
void TTavrelUserInterfaceFont::SetCustomFont(TTavrelAbstractFont* Value) {
  if (FCustomFont == Value) return;
  ReleaseCustomFont();
  FCustomFont = Value;
  if (FCustomFont) {
    FCustomFont->FreeNotification(this);
    FCustomFont->AddFontSizeChangeNotification(TNotifyEvent(this, &TTavrelUserInterfaceFont::CustomFontChanged));
  }
  // A control already being destroyed must not start a new layout.
  if (!ComponentState().Contains(csDestroying)) FontChanged();
}

void TTavrelUserInterfaceFont::Notification(TComponent* Component, TOperation Operation) {
  TTavrelUserInterface::Notification(Component, Operation);
  // A font that only moves to another owner stays ours.
  if (Operation != opRemove || Component != FCustomFont || !Component->ComponentState().Contains(csDestroying))
    return;
  // While a base destructor runs, the object's dynamic type is that base, so the cast gives null
  // once the font part is gone. SetCustomFont would then call font methods on a destroyed part,
  // hence the separate branch.
  if (dynamic_cast<TTavrelAbstractFont*>(Component)) {
    SetCustomFont(nullptr);
  } else {
    // Only the component part is left (a font torn down by ~TComponent): forget it untouched.
    FCustomFont = nullptr;
    FontChanged();
  }
}

// Zero means the size of the source font; see GetFont.
void TTavrelUserInterfaceFont::SetFontSize(float Value) {
  if (FFontSize == Value) return;
  FFontSize = Value;
  FontChanged();
}

void TTavrelUserInterfaceFont::SetFontScale(float Value) {
  if (FFontScale == Value) return;
  FFontScale = Value;
  FontChanged();
}

void TTavrelUserInterfaceFont::SetOutline(uint32_t Value) {
  if (FOutline == Value) return;
  FOutline = Value;
  FontChanged();
}

void TTavrelUserInterfaceFont::SetOutlineHighQuality(bool Value) {
  if (FOutlineHighQuality == Value) return;
  FOutlineHighQuality = Value;
  FontChanged();
}

void TTavrelUserInterfaceFont::SetOutlineColor(const TTavrelColor& Value) {
  if (SameColor(FOutlineColor, Value)) return;
  FOutlineColor = Value;
  FontChanged();
}

// A loaded custom font wins. Next comes the default font of the control's container or, for a
// control without a container, of the main one, and last UIFont. The result is either the shared
// source or this control's own family, which later calls rewrite, so callers should ask again and
// not keep it.
TTavrelAbstractFont* TTavrelUserInterfaceFont::GetFont() const {
  TTavrelAbstractFont* Source;
  if (FCustomFont && FCustomFont->FontLoaded()) {
    Source = FCustomFont;
  } else if (TTavrelContainer* C = Container()) {
    TTavrelAbstractFont* D = C->DefaultFont();
    Source = D && D->FontLoaded() ? D : UIFont();
  } else if (TTavrelContainer* M = GetMainContainer();
             M && M->DefaultFont() && M->DefaultFont()->FontLoaded()) {
    Source = M->DefaultFont();
  } else {
    Source = UIFont();
  }

  const float S = UIScale();
  // With nothing to customise the shared font is returned as it is, and no family is created.
  if (FFontSize == 0 && FFontScale == 1 && S == 1 && !SmallFont && FOutline == 0) return Source;

  if (!FCustomizedFont) FCustomizedFont = std::make_unique<TTavrelFontFamily>(nullptr);
  TTavrelFontFamily& W = *FCustomizedFont;
  // A source size of 20 at UI scale 1.5 and font scale 2 gives 60, and SmallFont halves that to
  // 30.
  float Size = FFontSize != 0 ? FFontSize : Source->Size();
  Size = S * Size * FFontScale;
  if (SmallFont) Size *= 0.5f;
  W.SetSize(Size);
  TTavrelAbstractFont* Members[4] = {Source, nullptr, nullptr, nullptr};
  // A source that is itself a family is taken apart, so its bold and italic members stay
  // available. Any other font serves as the regular member alone.
  if (auto* Family = dynamic_cast<TTavrelFontFamily*>(Source)) {
    Members[0] = Family->Regular();
    Members[1] = Family->Bold();
    Members[2] = Family->Italic();
    Members[3] = Family->BoldItalic();
  }
  // GetFont runs whenever text is drawn, so the members are set and the cached heights dropped
  // only when a member really differs.
  if (W.Regular() != Members[0] || W.Bold() != Members[1] || W.Italic() != Members[2] ||
      W.BoldItalic() != Members[3]) {
    W.SetRegular(Members[0]);
    W.SetBold(Members[1]);
    W.SetItalic(Members[2]);
    W.SetBoldItalic(Members[3]);
    // The cached heights were measured with the previous members.
    W.FontChanged();
  }
  // Written on every call because the family is reused: once the outline goes back to 0, the
  // earlier setting has to be switched off.
  W.CustomizeOutline = FOutline != 0;
  if (FOutline != 0) {
    W.SetOutline(FOutline);
    W.OutlineHighQuality = FOutlineHighQuality;
    W.OutlineColor = FOutlineColor;
  }
  return &W;
}

void TTavrelUserInterfaceFont::UIScaleChanged() {
  TTavrelUserInterface::UIScaleChanged();
  // The UI scale is a factor of the size computed in GetFont, so text measurements change with it.
  FontChanged();
}

void TTavrelUserInterfaceFont::Render() {
  TTavrelUserInterface::Render();
  CheckDefaultFontChanged();
}

// Compares the default fonts with those seen at the last render, so a replaced default is noticed
// at the next Render. With a custom font the change has no effect on layout, but the pointers are
// still recorded. The UIFont call creates the embedded font if no UI font is set yet.
void TTavrelUserInterfaceFont::CheckDefaultFontChanged() {
  TTavrelAbstractFont* Global = UIFont();
  TTavrelAbstractFont* ContainerFont = Container() ? Container()->DefaultFont() : nullptr;
  if (!FCustomFont && (Global != FLastDefaultUIFont || ContainerFont != FLastContainerDefaultFont)) FontChanged();
  FLastDefaultUIFont = Global;
  FLastContainerDefaultFont = ContainerFont;
}

bool TTavrelUserInterfaceFont::TooltipExists() const { return TooltipControl() != nullptr || !FTooltip.empty(); }

void TTavrelUserInterfaceFont::SetTooltipShown(bool Value) {
  TTavrelUserInterface::SetTooltipShown(Value);
  // The image is built by the first TooltipRender; before that there is nothing to show or hide.
  if (FTooltipImage) FTooltipImage->SetExists(Value);
}

void TTavrelUserInterfaceFont::TooltipRender(const TVector2& TooltipPosition) {
  // A control with its own TooltipControl does not use the text tooltip built here.
  if (TooltipControl() || !Container()) return;
  TTavrelTheme* T = GetTheme();
  if (!FTooltipImage) {
    FTooltipImage = new TTavrelImageControl(this);
    TTavrelImagePersistent* Background = T->Images(tiTooltip);
    FTooltipImage->Content()->SetDrawableImage(Background->DrawableImage());
    // The drawable still belongs to the theme's image, so this one must not free it.
    FTooltipImage->Content()->SetOwnsDrawableImage(false);
    FTooltipImage->ProtectedSides()->Assign(Background->ProtectedSides());
    FTooltipImage->SetAutoSizeToChildren(true);
    // The label's anchors leave 5 units at the left and bottom; this padding adds the same at the
    // right and top.
    FTooltipImage->SetAutoSizeToChildrenPaddingRight(5);
    FTooltipImage->SetAutoSizeToChildrenPaddingTop(5);
    FTooltipImage->MakeTransient();
    // Placed among the container's controls and not under this one, because the translation set
    // below is measured against the container.
    Container()->Controls().InsertFront(FTooltipImage);
  }
  if (!FTooltipLabel) {
    FTooltipLabel = new TTavrelLabelTooltip(this);
    FTooltipLabel->AnchorHorizontal(hpLeft, 5);
    FTooltipLabel->AnchorVertical(vpBottom, 5);
    FTooltipImage->InsertFront(FTooltipLabel);
  }
  // Set on each call, so a changed theme colour shows up although the label is kept.
  FTooltipLabel->SetColor(T->TooltipTextColor);
  // One line, whatever line breaks the tooltip holds; an unchanged text keeps its layout.
  TTavrelStringList& Lines = *FTooltipLabel->Text();
  if (Lines.Count() != 1 || Lines[0] != FTooltip) {
    Lines.BeginUpdate();
    Lines.Clear();
    Lines.Add(FTooltip);
    Lines.EndUpdate();
  }

  // Measured only after the text is in place, since the image sizes itself to the label.
  const float W = FTooltipImage->EffectiveWidth();
  const float H = FTooltipImage->EffectiveHeight();
  const float S = FTooltipImage->UIScale();
  // Pixels are divided by the scale to match the unscaled width and height. In a container 800
  // pixels wide at scale 2, a tooltip 100 wide may start at 300 at most, so a pointer at 700 gives
  // 350 and is moved back to 300.
  TVector2 P{TooltipPosition.X / S, TooltipPosition.Y / S};
  P.X = std::min(P.X, static_cast<float>(ContainerWidth()) / S - W);
  P.Y = std::min(P.Y, static_cast<float>(ContainerHeight()) / S - H);
  // The lower limit comes last, so a tooltip larger than the container starts at 0 and overflows
  // on the far side.
  P.X = std::max(P.X, 0.0f);
  P.Y = std::max(P.Y, 0.0f);
  FTooltipImage->SetTranslation(P);
}

// ---------------------------------------------------------------------------------------------
// The default UI font

namespace {
// Holder owns the embedded font. UIFont owns nothing and points either at that font or at one
// given to SetUIFont.
struct TDefaultUIFontGlobals {
  std::unique_ptr<TDefaultUIFont> Holder;
  TTavrelAbstractFont* UIFont = nullptr;
};

// Never destroyed: a program that ends without FinalizeUIControls leaves the font to the exit,
// where the live-font list, the embedded font data and the logging it would reach on destruction
// may already be gone. Kept reachable, so the leak checker does not count it.
TDefaultUIFontGlobals& FontGlobals() {
  static TDefaultUIFontGlobals* const G = new TDefaultUIFontGlobals;
  return *G;
}
}  // namespace

// Creates nothing: the result is null until GetDefaultUIFont has run, and again after
// FreeDefaultUIFont.
TDefaultUIFont* DefaultUIFontHolder() { return FontGlobals().Holder.get(); }

TTavrelFont* GetDefaultUIFont() {
  TDefaultUIFontGlobals& G = FontGlobals();
  if (!G.Holder) G.Holder = std::make_unique<TDefaultUIFont>(nullptr);
  if (!G.Holder->Font) {
    auto* F = new TTavrelFont(G.Holder.get());
    // Stored before loading, so a nested call would get this font and not start a second one.
    G.Holder->Font = F;
    const TTavrelProfilerTime Time = Profiler().Start("Loading Font_DefaultUi");
    F->LoadFontData(EmbeddedUIFontData(), false, true);
    Profiler().Stop(Time, false);
  }
  return G.Holder->Font;
}

TTavrelAbstractFont* UIFont() {
  TDefaultUIFontGlobals& G = FontGlobals();
  if (!G.UIFont) G.UIFont = GetDefaultUIFont();
  return G.UIFont;
}

// Only stores the pointer; ownership stays with the caller. Null brings the embedded font back at
// the next UIFont call.
void SetUIFont(TTavrelAbstractFont* Value) { FontGlobals().UIFont = Value; }

void FreeDefaultUIFont() {
  TDefaultUIFontGlobals& G = FontGlobals();
  if (!G.Holder) return;
  // Has to come before the reset, which frees the font and would leave UIFont dangling. A font set
  // by the program is kept. A later UIFont or GetDefaultUIFont call builds the embedded font anew.
  if (G.UIFont == G.Holder->Font) G.UIFont = nullptr;
  G.Holder.reset();
}

// Works down the whole tree of children, parent first, replacing a custom theme or font set
// earlier. Controls that are not font controls get the theme alone.
void ApplyFallbackLook(TTavrelUserInterface* Control) {
  Control->SetCustomTheme(FallbackTheme());
  if (auto* F = dynamic_cast<TTavrelUserInterfaceFont*>(Control)) F->SetCustomFont(GetDefaultUIFont());
  for (int I = 0; I < Control->ChildrenCount(); ++I) ApplyFallbackLook(Control->GetChild(I));
}

}  // namespace tavrel
