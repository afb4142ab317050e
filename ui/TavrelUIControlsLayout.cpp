// The layout half of TTavrelUserInterface: sizes, anchors, UI scale, the rectangle cache and
// conversions between container pixels and a control's own units.
#include <algorithm>
#include <cmath>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "math/TavrelBorder.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIControls.h"

namespace tavrel {

void TTavrelUserInterface::CheckUIScaleChanged() {
  const float NewScale = (FContainer && FUIScaleEnabled) ? FContainer->UIScale() : 1.0f;
  if (NewScale != FCachedUIScale) {
    // The new scale is stored before UIScaleChanged() runs, so code reached from there already
    // finds it in FCachedUIScale. The automatic size is dropped too, as it came from child
    // rectangles at the old scale.
    FCachedUIScale = NewScale;
    FAutoSizeComputed = false;
    UIScaleChanged();
  }
}

void TTavrelUserInterface::CheckResize() {
  const int32_t W = FContainer ? FContainer->Width() : 0;
  const int32_t H = FContainer ? FContainer->Height() : 0;
  if (W != FLastContainerWidth || H != FLastContainerHeight) {
    FLastContainerWidth = W;
    FLastContainerHeight = H;
    Resize();
  }
}

TFloatRectangle TTavrelUserInterface::ComputeRect() const {
  // A nested call arrives here when CalculateAutoSize() asks a child for its rectangle and that
  // child asks ParentRect() for ours. Returning Empty ends the circle. This return comes before
  // Guard exists, so the outer call's flag stays set.
  if (FInsideComputeRect) {
    LogWarningNoCategory("UI control " + NameForMessages() +
                         " encountered an endless loop when trying to calculate it's size. This means that UI child "
                         "size depends on the parent (e.g. using FullSize or WidthFraction or HeightFraction), while "
                         "at the same time UI parent size depends on the child (e.g. using AutoSizeToChildren).");
    return TFloatRectangle::Empty();
  }
  FInsideComputeRect = true;
  // Clears the flag on every way out below, early returns and exceptions included.
  struct TGuard {
    bool& Flag;
    ~TGuard() { Flag = false; }
  } Guard{FInsideComputeRect};
  BeforeSizing();
  const float S = UIScale();
  if (FAutoSizeToChildren) {
    CalculateAutoSize();
    if (FAutoSizeWidth <= 0 || FAutoSizeHeight <= 0) return TFloatRectangle::Empty();
    return TFloatRectangle{FLeft, FBottom, FAutoSizeWidth, FAutoSizeHeight}.ScaleAroundOrigin(S);
  }
  if (FFullSize) return ParentRect();
  float W = S * FWidth, H = S * FHeight;
  // A fraction replaces the fixed size on its axis and is not multiplied by S, since the parent
  // rectangle is already in scaled pixels: 0.5 of a parent 800 pixels wide gives 400.
  if (FWidthFraction != 0 || FHeightFraction != 0) {
    const TFloatRectangle P = ParentRect();
    if (FWidthFraction != 0) W = FWidthFraction * P.Width;
    if (FHeightFraction != 0) H = FHeightFraction * P.Height;
  }
  // PreferredSize() works on the content alone, so the border comes off first and goes back
  // afterwards. With FWidth 100, S 2 and a border 10 wide in total, it receives 180, and an
  // unchanged 180 becomes 200 again.
  const float BW = FBorder ? S * FBorder->TotalWidth() : 0;
  const float BH = FBorder ? S * FBorder->TotalHeight() : 0;
  W -= BW;
  H -= BH;
  PreferredSize(W, H);
  W += BW;
  H += BH;
  if (W > 0 && H > 0) return TFloatRectangle{S * FLeft, S * FBottom, W, H};
  return TFloatRectangle::Empty();
}

// The result is kept in unscaled units and reused until FAutoSizeComputed is cleared, so a change
// to a child's size or position has to clear that flag to be noticed.
void TTavrelUserInterface::CalculateAutoSize() const {
  if (FAutoSizeComputed) return;
  FAutoSizeComputed = true;
  FAutoSizeWidth = 0;
  FAutoSizeHeight = 0;
  const float S = UIScale();
  const float BW = FBorder ? FBorder->TotalWidth() : 0;
  const float BH = FBorder ? FBorder->TotalHeight() : 0;
  if (FChildren)
    for (TTavrelUserInterface* C : *FChildren) {
      if (!C->Exists()) continue;
      // Child rectangles are in scaled pixels, while translation, border and padding are not, so
      // the scale is divided out. At S 2 a child at left 10 with width 100 counts as 5 and 50;
      // with translation 3 and border 4 the width needed is 62.
      const TFloatRectangle R = C->CachedRect().ScaleAroundOrigin(1 / S);
      if (R.IsEmpty()) continue;
      const float W = BW + std::abs(C->Translation().X) + R.Left + R.Width;
      if (W > FAutoSizeWidth) FAutoSizeWidth = W;
      const float H = BH + std::abs(C->Translation().Y) + R.Bottom + R.Height;
      if (H > FAutoSizeHeight) FAutoSizeHeight = H;
    }
  FAutoSizeWidth += FAutoSizeToChildrenPaddingRight;
  FAutoSizeHeight += FAutoSizeToChildrenPaddingTop;
}

TFloatRectangle TTavrelUserInterface::CachedRect() const {
  return FRectCacheCount != 0 ? FRectCache : ComputeRect();
}

namespace {
TFloatRectangle RemoveBorder(TFloatRectangle R, const TBorder& B, float S) {
  R = R.RemoveTop(S * B.TotalTop());
  R = R.RemoveRight(S * B.TotalRight());
  R = R.RemoveBottom(S * B.TotalBottom());
  R = R.RemoveLeft(S * B.TotalLeft());
  return R;
}
}  // namespace

// The area in which children are placed, relative to the parent's own corner: the parent's
// position is zeroed, then its border moves the corner inwards. A parent at left 300 with a left
// border of 10 at scale 1 gives Left 10.
TFloatRectangle TTavrelUserInterface::ParentRect() const {
  if (FParent) {
    TFloatRectangle R = FParent->CachedRect();
    R.Left = 0;
    R.Bottom = 0;
    if (FParent->FBorder && FParent->FBorder->Exists()) R = RemoveBorder(R, *FParent->FBorder, UIScale());
    return R;
  }
  const TRectangle CR = ContainerRect();
  if (CR.Left == 0 && CR.Bottom == 0 && CR.Width == 0 && CR.Height == 0) return TFloatRectangle::Empty();
  return RectangleToFloat(CR);
}

TFloatRectangle TTavrelUserInterface::RectWithAnchors(bool CalculateEvenWithoutContainer) const {
  if (!ContainerSizeKnown() && !CalculateEvenWithoutContainer) return TFloatRectangle::Empty();
  TFloatRectangle R = CachedRect();
  // For a full-size control the rectangle is already the parent's area, so adding P.Left again
  // would count the parent's border twice.
  if (EffectiveFullSize()) return R;
  const TFloatRectangle P = ParentRect();
  const float S = UIScale();
  // Turns an anchor into a distance: nothing for the near edge, half the size for the middle, the
  // whole size for the far edge. A control 100 wide, anchored middle to middle in a parent 800
  // wide, moves by 400 - 50 = 350.
  auto Side = [](int Position, float Size) { return Position == 0 ? 0.0f : (Position == 1 ? Size / 2 : Size); };
  R.Left = R.Left + P.Left + S * FTranslation.X - Side(FHorizontalAnchorSelf, R.Width) +
           Side(FHorizontalAnchorParent, P.Width);
  R.Bottom = R.Bottom + P.Bottom + S * FTranslation.Y - Side(FVerticalAnchorSelf, R.Height) +
             Side(FVerticalAnchorParent, P.Height);
  return R;
}

TVector2 TTavrelUserInterface::ScreenLeftBottom() const {
  TVector2 Result;
  for (const TTavrelUserInterface* C = this; C; C = C->FParent) {
    const TFloatRectangle R = C->RectWithAnchors(false);
    Result.X += R.Left;
    Result.Y += R.Bottom;
  }
  return Result;
}

TFloatRectangle TTavrelUserInterface::RenderRectWithBorder() const {
  TFloatRectangle R = RectWithAnchors(false);
  if (FParent) {
    const TVector2 P = FParent->ScreenLeftBottom();
    R.Left += P.X;
    R.Bottom += P.Y;
  }
  return R;
}

TFloatRectangle TTavrelUserInterface::RenderRectangle() const {
  TFloatRectangle R = RenderRectWithBorder();
  if (FBorder && FBorder->Exists()) R = RemoveBorder(R, *FBorder, UIScale());
  return R;
}

TVector2 TTavrelUserInterface::ContentScreenLeftBottom() const {
  TVector2 Result = ScreenLeftBottom();
  if (FBorder && FBorder->Exists()) {
    Result.X += UIScale() * FBorder->TotalLeft();
    Result.Y += UIScale() * FBorder->TotalBottom();
  }
  return Result;
}

TVector2 TTavrelUserInterface::ContainerToLocalPosition(TVector2 Position, bool ContainerPositionScaled) const {
  const float S = UIScale();
  // Both positions must be in scaled pixels before the subtraction. At S 2 with the content corner
  // at (100, 50), an unscaled (70, 45) becomes (140, 90) and ends as the local position (20, 20).
  if (!ContainerPositionScaled) Position = Position.MultiplyScalar(S);
  const TVector2 D = Position - ContentScreenLeftBottom();
  return {D.X / S, D.Y / S};
}

TVector2 TTavrelUserInterface::LocalToContainerPosition(const TVector2& Position, bool ContainerPositionScaled) const {
  const float S = UIScale();
  TVector2 Result = Position.MultiplyScalar(S) + ContentScreenLeftBottom();
  if (!ContainerPositionScaled) Result = {Result.X / S, Result.Y / S};
  return Result;
}

TFloatRectangle TTavrelUserInterface::EffectiveRect() const {
  return RectWithAnchors(true).ScaleAroundOrigin(1 / UIScale());
}

float TTavrelUserInterface::EffectiveWidth() const {
  const TFloatRectangle R = CachedRect();
  return R.IsEmpty() ? 0.0f : R.Width / UIScale();
}

float TTavrelUserInterface::EffectiveHeight() const {
  const TFloatRectangle R = CachedRect();
  return R.IsEmpty() ? 0.0f : R.Height / UIScale();
}

float TTavrelUserInterface::EffectiveWidthForChildren() const {
  return std::max(0.0f, EffectiveWidth() - (FBorder ? FBorder->TotalWidth() : 0.0f));
}

float TTavrelUserInterface::EffectiveHeightForChildren() const {
  return std::max(0.0f, EffectiveHeight() - (FBorder ? FBorder->TotalHeight() : 0.0f));
}

bool TTavrelUserInterface::CapturesEventsAtPosition(const TVector2& Position) const {
  if (!FCapturesEvents) return false;
  const TFloatRectangle R = RenderRectangle();
  if (R.Contains(Position)) return true;
  // A control that covers the whole container also captures positions outside it, such as (-1, 10)
  // for a control that starts at (0, 0).
  return ContainerSizeKnown() && R.Left <= 0 && R.Bottom <= 0 && R.Width >= static_cast<float>(ContainerWidth()) &&
         R.Height >= static_cast<float>(ContainerHeight());
}

}  // namespace tavrel
