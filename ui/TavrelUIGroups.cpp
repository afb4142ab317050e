/*
 * Places the existing children of a group in a row or a column and can size the group to fit them.
 * Packing is lazy: changes that affect layout mark it invalid, and PackChildren runs the
 * DoPackChildren of the concrete group when PreferredSize or BeforeRender next needs it.
 * DoPackChildren both anchors the children and returns the size they take, which is kept in
 * unscaled units until the next invalidation.
 */
#include "ui/TavrelUIGroups.h"

#include <algorithm>

#include "base/TavrelLog.h"
#include "math/TavrelVectorsPersistent.h"
#include "ui/TavrelTheme.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// TTavrelPackedGroup

TTavrelPackedGroup::TTavrelPackedGroup(TComponent* Owner) : TTavrelUserInterface(Owner) {
  // The persistent object holds no color of its own; it reads and writes FFrameColor through the
  // two delegates, so a color set through it also triggers a redraw.
  FFrameColorPersistent = std::make_unique<TTavrelColorPersistent>(nullptr);
  FFrameColorPersistent->OnGetValue = {this, &TTavrelPackedGroup::FrameColor};
  FFrameColorPersistent->OnSetValue = {this, &TTavrelPackedGroup::SetFrameColor};
  FFrameColorPersistent->DefaultValue = FFrameColor;
}

TTavrelPackedGroup::~TTavrelPackedGroup() = default;

void TTavrelPackedGroup::Publish(TPropertyTable& T) {
  using C = TTavrelPackedGroup;
  T.Float("Padding", &C::Padding, &C::SetPadding, 0.0f);
  T.Float("Spacing", &C::Spacing, &C::SetSpacing, 0.0f);
  T.Bool("AutoSizeWidth", &C::AutoSizeWidth, &C::SetAutoSizeWidth, true);
  T.Bool("AutoSizeHeight", &C::AutoSizeHeight, &C::SetAutoSizeHeight, true);
  T.Bool("Frame", &C::Frame, &C::SetFrame, false);
  T.Object("FrameColorPersistent", &C::FrameColorPersistent);
}

// No packing is dropped here directly: VisibleChange clears FPackedValid when it gets ucRectangle.
// The spacing and automatic size setters rely on the same path.
void TTavrelPackedGroup::SetPadding(float Value) {
  if (FPadding == Value) return;
  FPadding = Value;
  VisibleChange(TUiChanges{ucRectangle});
}

void TTavrelPackedGroup::SetSpacing(float Value) {
  if (FSpacing == Value) return;
  FSpacing = Value;
  VisibleChange(TUiChanges{ucRectangle});
}

void TTavrelPackedGroup::SetAutoSizeWidth(bool Value) {
  if (FAutoSizeWidth == Value) return;
  FAutoSizeWidth = Value;
  VisibleChange(TUiChanges{ucRectangle});
}

void TTavrelPackedGroup::SetAutoSizeHeight(bool Value) {
  if (FAutoSizeHeight == Value) return;
  FAutoSizeHeight = Value;
  VisibleChange(TUiChanges{ucRectangle});
}

void TTavrelPackedGroup::SetFrame(bool Value) {
  if (FFrame == Value) return;
  FFrame = Value;
  // The frame is drawn over the group's rectangle and takes no room from the children, so a redraw
  // is enough.
  VisibleChange(TUiChanges{ucRender});
}

void TTavrelPackedGroup::SetFrameColor(const TTavrelColor& Value) {
  if (TVector4::PerfectlyEquals(FFrameColor, Value)) return;
  FFrameColor = Value;
  VisibleChange(TUiChanges{ucRender});
}

void TTavrelPackedGroup::PackChildren() {
  if (FPackedValid) return;
  // Set before the packing, so that a nested call, made while children are being anchored, returns
  // at once instead of recursing.
  FPackedValid = true;
  DoPackChildren(FPackedWidth, FPackedHeight);
}

// With both automatic sizes off, PreferredSize does not pack at all, and this call is what puts
// the children in place before drawing.
void TTavrelPackedGroup::BeforeRender() {
  TTavrelUserInterface::BeforeRender();
  PackChildren();
}

void TTavrelPackedGroup::PreferredSize(float& PreferredWidth, float& PreferredHeight) const {
  TTavrelUserInterface::PreferredSize(PreferredWidth, PreferredHeight);
  // Each automatic dimension replaces the inherited one separately. If neither is on, the children
  // need not be packed to know the size.
  if (!FAutoSizeWidth && !FAutoSizeHeight) return;
  // Packing moves the children (not this group's own state that the caller reads).
  const_cast<TTavrelPackedGroup*>(this)->PackChildren();
  // The packed size is unscaled: a packed width of 120 at UI scale 1.5 gives 180.
  if (FAutoSizeWidth) PreferredWidth = FPackedWidth * UIScale();
  if (FAutoSizeHeight) PreferredHeight = FPackedHeight * UIScale();
}

// Packing depends on the sizes, the set and the existence of the children, so these three changes
// invalidate it. A change that carries only ucRender keeps it, which spares a repack on plain
// redraws.
void TTavrelPackedGroup::VisibleChange(TUiChanges Changes, bool ChangeInitiatedByChildren) {
  TTavrelUserInterface::VisibleChange(Changes, ChangeInitiatedByChildren);
  if (Changes.Contains(ucRectangle) || Changes.Contains(ucChildren) || Changes.Contains(ucChildrenExists))
    FPackedValid = false;
}

void TTavrelPackedGroup::Render() {
  TTavrelUserInterface::Render();
  if (FFrame) GetTheme()->Draw(RenderRectangle(), tiGroupFrame, UIScale(), FFrameColor);
}

// Checked after loading, when the properties have their values from the design. A color other than
// white triggers the warning even with the frame off.
void TTavrelPackedGroup::Loaded() {
  TTavrelUserInterface::Loaded();
  const TTavrelColor White{1, 1, 1, 1};
  if (FFrame || !TVector4::PerfectlyEquals(FFrameColor, White))
    LogWarningNoCategory(
        "TTavrel(Vertical|Horizontal)Group.Frame and FrameColor are deprecated. Instead: Use "
        "TTavrelUserInterface.Border, or place the control under a component like TTavrelRectangleControl or "
        "TTavrelImageControl that defines a background.");
}

void TTavrelPackedGroup::EditorAllowResize(bool& ResizeWidth, bool& ResizeHeight, std::string& Reason) const {
  TTavrelUserInterface::EditorAllowResize(ResizeWidth, ResizeHeight, Reason);
  // Adds to a reason the inherited method may have given, one per line, so both dimensions can be
  // explained at once.
  auto Add = [&Reason](const std::string& S) { Reason = Reason.empty() ? S : Reason + "\r\n" + S; };
  if (FAutoSizeWidth) {
    ResizeWidth = false;
    Add("Turn off \"TTavrelPackedGroup.AutoSizeWidth\" to change width.");
  }
  if (FAutoSizeHeight) {
    ResizeHeight = false;
    Add("Turn off \"TTavrelPackedGroup.AutoSizeHeight\" to change height.");
  }
}

TPropertyGroups TTavrelPackedGroup::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Spacing") return TPropertyGroups{pgBasic, pgLayout};
  if (PropertyName == "AutoSizeWidth" || PropertyName == "AutoSizeHeight") return TPropertyGroups{pgLayout};
  return TTavrelUserInterface::PropertyGroups(PropertyName);
}

// ---------------------------------------------------------------------------------------------
// TTavrelHorizontalGroup

void TTavrelHorizontalGroup::Publish(TPropertyTable& T) {
  using C = TTavrelHorizontalGroup;
  T.Enum("Alignment", &C::Alignment, &C::SetAlignment, vpMiddle);
  T.Bool("LeftToRight", &C::LeftToRight, &C::SetLeftToRight, true);
}

void TTavrelHorizontalGroup::SetAlignment(TVerticalPosition Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  // The children have to be anchored again; a redraw alone would leave them where they are.
  InvalidatePacking();
}

void TTavrelHorizontalGroup::SetLeftToRight(bool Value) {
  if (FLeftToRight == Value) return;
  FLeftToRight = Value;
  InvalidatePacking();
}

// W is the running offset of the next child, starting after the padding. With Padding 10, Spacing
// 5 and children 30 and 40 wide, they are anchored at 10 and 45, W ends at 90, and the width is 90
// - 5 + 10 = 95. The height is that of the tallest child plus the padding on both sides.
void TTavrelHorizontalGroup::DoPackChildren(float& Width, float& Height) {
  float W = Padding(), H = 0;
  // Y grows upwards, so the padding pushes children up from the bottom edge and down from the top
  // edge. Centered children need no offset.
  const float D = FAlignment == vpBottom ? Padding() : (FAlignment == vpTop ? -Padding() : 0);
  for (int I = 0; I < ChildrenCount(); ++I) {
    TTavrelUserInterface* C = GetChild(I);
    // A child that does not exist takes neither width nor spacing, so no gap shows in its place.
    // It keeps its old anchors.
    if (!C->Exists()) continue;
    // From right to left the offset is measured from the right edge, hence negative, and the first
    // child ends up rightmost.
    if (FLeftToRight)
      C->AnchorHorizontal(hpLeft, W);
    else
      C->AnchorHorizontal(hpRight, -W);
    C->AnchorVertical(FAlignment, D);
    W += C->EffectiveWidth() + Spacing();
    H = std::max(H, C->EffectiveHeight());
  }
  // The loop adds spacing after the last child too; it is taken off again here.
  Width = W - Spacing() + Padding();
  Height = H + 2 * Padding();
}

TPropertyGroups TTavrelHorizontalGroup::PropertyGroups(const std::string& PropertyName) const {
  // Padding is promoted to the basic group here and in the vertical group; TTavrelPackedGroup
  // itself does not list it.
  if (PropertyName == "Alignment" || PropertyName == "Padding") return TPropertyGroups{pgBasic, pgLayout};
  return TTavrelPackedGroup::PropertyGroups(PropertyName);
}

// ---------------------------------------------------------------------------------------------
// TTavrelVerticalGroup

void TTavrelVerticalGroup::Publish(TPropertyTable& T) {
  using C = TTavrelVerticalGroup;
  T.Enum("Alignment", &C::Alignment, &C::SetAlignment, hpLeft);
  T.Bool("TopToBottom", &C::TopToBottom, &C::SetTopToBottom, true);
}

void TTavrelVerticalGroup::SetAlignment(THorizontalPosition Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  InvalidatePacking();
}

void TTavrelVerticalGroup::SetTopToBottom(bool Value) {
  if (FTopToBottom == Value) return;
  FTopToBottom = Value;
  InvalidatePacking();
}

// The same scheme with the axes swapped: H runs along the column and W keeps the widest child.
// With Padding 10, Spacing 5 and heights 20 and 30, the offsets are 10 and 35, H ends at 70, and
// the height is 70 - 5 + 10 = 75.
void TTavrelVerticalGroup::DoPackChildren(float& Width, float& Height) {
  float W = 0, H = Padding();
  const float D = FAlignment == hpLeft ? Padding() : (FAlignment == hpRight ? -Padding() : 0);
  for (int I = 0; I < ChildrenCount(); ++I) {
    TTavrelUserInterface* C = GetChild(I);
    if (!C->Exists()) continue;
    C->AnchorHorizontal(FAlignment, D);
    // Offsets from the top edge are negative because Y grows upwards. From bottom to top, the
    // first child is the lowest.
    if (FTopToBottom)
      C->AnchorVertical(vpTop, -H);
    else
      C->AnchorVertical(vpBottom, H);
    W = std::max(W, C->EffectiveWidth());
    H += C->EffectiveHeight() + Spacing();
  }
  Width = W + 2 * Padding();
  Height = H - Spacing() + Padding();
}

TPropertyGroups TTavrelVerticalGroup::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Alignment" || PropertyName == "Padding") return TPropertyGroups{pgBasic, pgLayout};
  return TTavrelPackedGroup::PropertyGroups(PropertyName);
}

}  // namespace tavrel
