/*
 * Turns keys, the wheel, scroll bar clicks and drags into calls of the virtual SetScroll, whose
 * overrides clamp the offset. Update runs each frame: it pulls the offset back into range,
 * recomputes the bar's rectangles and visibility, then handles held arrows, inertia and the bar's
 * fade. The event methods and RenderOverChildren rely on the rectangles left by the last Update.
 * Motion gathers the dragged distance, and Update turns it into a speed that keeps the content
 * gliding after the button is released. TTavrelScrollView keeps its offset in the anchor of its
 * area, TTavrelScrollViewManual in a plain number.
 */
#include "ui/TavrelUIScrollView.h"

#include <algorithm>
#include <cmath>

#include "base/TavrelUtils.h"
#include "math/TavrelVectorsPersistent.h"
#include "ui/TavrelTheme.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIInternalDraw.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// TTavrelScrollViewCustom

TTavrelScrollViewCustom::TTavrelScrollViewCustom(TComponent* Owner) : TTavrelUserInterface(Owner) {
  FScrollbarFrame = std::make_unique<TTavrelImagePersistent>(nullptr);
  FScrollbarFrame->OnChange = {this, &TTavrelScrollViewCustom::ImageChanged};
  FScrollbarSlider = std::make_unique<TTavrelImagePersistent>(nullptr);
  FScrollbarSlider->OnChange = {this, &TTavrelScrollViewCustom::ImageChanged};
  FTintPersistent = std::make_unique<TTavrelColorPersistent>(nullptr);
  FTintPersistent->OnGetValue = {this, &TTavrelScrollViewCustom::TintGet};
  FTintPersistent->OnSetValue = {this, &TTavrelScrollViewCustom::TintSet};
  // Taken from the field's initial value, so the default follows the initialiser in the class.
  FTintPersistent->DefaultValue = TintScrollBarInactive;
}

// The images are destroyed after this body, so their callbacks are detached first and cannot reach
// a view that is already being torn down.
TTavrelScrollViewCustom::~TTavrelScrollViewCustom() {
  if (FScrollbarFrame) FScrollbarFrame->OnChange = {};
  if (FScrollbarSlider) FScrollbarSlider->OnChange = {};
}

void TTavrelScrollViewCustom::Publish(TPropertyTable& T) {
  using C = TTavrelScrollViewCustom;
  T.Float("KeyScrollSpeed", &C::KeyScrollSpeed, &C::KeyScrollSpeed, 200.0f);
  T.Float("WheelScrollSpeed", &C::WheelScrollSpeed, &C::WheelScrollSpeed, 20.0f);
  T.Float("ScrollBarWidth", &C::ScrollBarWidth, &C::ScrollBarWidth, 0.0f);
  T.Bool("ScrollBarLeft", &C::ScrollBarLeft, &C::ScrollBarLeft, false);
  T.Bool("EnableDragging", &C::EnableDragging, &C::EnableDragging, true);
  // Stored only where ScrollStored says so: the manual view saves its number, while
  // TTavrelScrollView does not.
  T.Float("Scroll", &C::GetScroll, &C::SetScroll, 0.0f).StoredWhen(&C::ScrollStored);
  T.Object("ScrollbarFrame", &C::ScrollbarFrame);
  T.Object("ScrollbarSlider", &C::ScrollbarSlider);
  T.Float("ScrollbarVerticalMargin", &C::ScrollbarVerticalMargin, &C::SetScrollbarVerticalMargin, 0.0f);
  T.Object("TintScrollBarInactivePersistent", &C::TintScrollBarInactivePersistent);
}

void TTavrelScrollViewCustom::SetScrollbarVerticalMargin(float Value) {
  if (FScrollbarVerticalMargin == Value) return;
  FScrollbarVerticalMargin = Value;
  VisibleChange(TUiChanges{ucRender});
}

// Never negative: content of 300 in a view of 500 gives 0, not -200, which keeps the lower limit
// of the clamps from exceeding the upper one.
float TTavrelScrollViewCustom::GetScrollMax() const { return std::max(0.0f, ContentHeight() - VisibleHeight()); }

float TTavrelScrollViewCustom::EffectiveScrollBarWidth() const {
  return ScrollBarWidth != 0 ? ScrollBarWidth : GetTheme()->ScrollBarWidth;
}

// Setting the time to 0 also brightens the bar, because the fade in Update counts from this
// moment. That is why keys, wheel and page clicks call it too.
void TTavrelScrollViewCustom::StopInertia() {
  FDragSpeed = 0;
  FTimeSinceDraggingStopped = 0;
}

// Works in render pixels, so sizes in UI units are multiplied by UIScale. With a frame 400 high,
// 200 visible and content of 800, the slider is 200 * 400 / 800 = 100 high; at scroll 300 of 600
// it sits 150 above the frame's bottom.
void TTavrelScrollViewCustom::UpdateScrollBarRects() {
  const float S = UIScale();
  const TFloatRectangle R = RenderRectangle();
  const float W = EffectiveScrollBarWidth() * S;
  TFloatRectangle Frame = ScrollBarLeft ? R.LeftPart(std::min(W, R.Width)) : R.RightPart(std::min(W, R.Width));
  // The negative growth shortens the frame by the margin at both its top and its bottom.
  Frame = Frame.GrowXY(0, -FScrollbarVerticalMargin * S);
  TFloatRectangle Slider = Frame;
  const float Content = ContentHeight();
  // Empty content needs no bar, and the test keeps the division below from dividing by zero.
  if (Content == 0) {
    FScrollbarVisible = false;
  } else {
    Slider.Height = VisibleHeight() * Frame.Height / Content;
    // The minimum keeps the slider large enough to grab in very long content. The cap comes
    // second, so it wins where the view is shorter than the minimum.
    Slider.Height = std::max(Slider.Height, GetTheme()->ScrollBarSliderMinSize * S);
    Slider.Height = std::min(Slider.Height, EffectiveHeightForChildren() * S);
    // The small tolerance keeps rounding from showing a bar when the content just fits.
    FScrollbarVisible = Slider.Height + 0.0001f < Frame.Height;
  }
  // Y grows upwards, so the mapping is reversed: scroll 0 puts the slider at the top of the frame
  // and the maximum puts it at the bottom.
  if (FScrollbarVisible)
    Slider.Bottom += static_cast<float>(RemapValue(GetScroll(), ScrollMin(), GetScrollMax(), Frame.Height - Slider.Height, 0));
  FScrollbarFrameRect = Frame;
  FScrollbarSliderRect = Slider;
  // Everything fits: drop a drag of the bar that is still going on, return to the top and forget
  // any glide, so nothing resumes when the bar comes back.
  if (!FScrollbarVisible) {
    FDraggingScrollbar = false;
    SetScroll(ScrollMin());
    FScrollbarActiveFactor = 0;
    StopInertia();
  }
}

void TTavrelScrollViewCustom::Update(float SecondsPassed, bool& HandleInput) {
  TTavrelUserInterface::Update(SecondsPassed, HandleInput);
  // The content or the view may have changed size since the last frame; SetScroll clamps the old
  // offset to the new limits.
  if (GetScroll() < ScrollMin() || GetScroll() > GetScrollMax()) SetScroll(GetScroll());
  UpdateScrollBarRects();

  TTavrelContainer* C = Container();
  // Clearing HandleInput marks the keys as used. The two tests are independent, so up and down
  // held together cancel out away from the limits. At 200 units per second, a frame of 0.02 s
  // scrolls 4 units.
  if (FScrollbarVisible && HandleInput && C) {
    const TKeysPressed& K = *C->Pressed();
    if (K[keyArrowUp] || K[keyNumpadUp]) {
      SetScroll(GetScroll() - KeyScrollSpeed * SecondsPassed);
      StopInertia();
      HandleInput = false;
    }
    if (K[keyArrowDown] || K[keyNumpadDown]) {
      SetScroll(GetScroll() + KeyScrollSpeed * SecondsPassed);
      StopInertia();
      HandleInput = false;
    }
  }

  if (FScrollbarVisible) {
    // While the left button is down, the speed is remeasured each frame: 10 units dragged in 0.02
    // s give 500 units per second. A frame of almost no duration gives 0 instead of a huge
    // quotient.
    if (C && C->MousePressed().Contains(buttonLeft)) {
      FDragSpeed = std::abs(SecondsPassed) <= 0.0001f ? 0 : FDragSinceLastUpdate / SecondsPassed;
      FTimeSinceDraggingStopped = 0;
    } else {
      FTimeSinceDraggingStopped += SecondsPassed;
      if (FDragSpeed != 0 && FTimeSinceDraggingStopped < 0.5) {
        // The speed falls linearly to 0 within half a second: 500 at release has become 250 after
        // 0.25 s.
        const double V = RemapValue(FTimeSinceDraggingStopped, 0, 0.5, FDragSpeed, 0);
        SetScroll(static_cast<float>(GetScroll() + V * SecondsPassed));
        // Ends the glide at the limit it is heading for. The value 0.5 also makes the fade below
        // come out as 0.
        if ((V > 0 && GetScroll() == GetScrollMax()) || (V <= 0 && GetScroll() == ScrollMin()))
          FTimeSinceDraggingStopped = 0.5;
      }
    }
    // Motion may add to this several times between two updates, so it is cleared only after the
    // speed has been taken.
    FDragSinceLastUpdate = 0;
  }

  float F;
  // Exactly 0 means a drag is in progress or scrolling has just been done; the value is assigned,
  // not computed, so the comparison is reliable. The factor rises to 1 in half a second and falls
  // back equally fast: 0.25 s after the stop it is 0.5.
  if (FTimeSinceDraggingStopped == 0) {
    FTimeSinceDraggingStarted += SecondsPassed;
    F = FTimeSinceDraggingStarted > 0.5 ? 1 : static_cast<float>(FTimeSinceDraggingStarted * 2);
  } else {
    FTimeSinceDraggingStarted = 0;
    F = FTimeSinceDraggingStopped > 0.5 ? 0 : static_cast<float>(1 - FTimeSinceDraggingStopped * 2);
  }
  if (F != FScrollbarActiveFactor) {
    FScrollbarActiveFactor = F;
    VisibleChange(TUiChanges{ucRender});
  }
}

void TTavrelScrollViewCustom::RenderOverChildren() {
  if (FScrollbarVisible) {
    const TTavrelColor White{1, 1, 1, 1};
    // Blends from the inactive tint to white: a channel of 0.4 at factor 0.5 becomes 0.7.
    const TTavrelColor Tint = TintScrollBarInactive + (White - TintScrollBarInactive) * FScrollbarActiveFactor;
    TTavrelTheme* Th = GetTheme();
    // An empty image of the view's own falls back to the theme's.
    TTavrelImagePersistent& Frame = FScrollbarFrame->IsEmpty() ? *Th->Images(tiScrollbarFrame) : *FScrollbarFrame;
    TTavrelImagePersistent& Slider =
        FScrollbarSlider->IsEmpty() ? *Th->Images(tiScrollbarSlider) : *FScrollbarSlider;
    DrawImageTemporarily(Frame, FScrollbarFrameRect, UIScale(), &Tint);
    DrawImageTemporarily(Slider, FScrollbarSliderRect, UIScale(), &Tint);
  }
  TTavrelUserInterface::RenderOverChildren();
}

// Takes left clicks within the bar's frame. Below the slider pages forward by one visible height,
// above it pages back, and on the slider starts a drag that Motion continues and Release ends.
bool TTavrelScrollViewCustom::PreviewPress(const TInputPressRelease& Event) {
  if (TTavrelUserInterface::PreviewPress(Event)) return true;
  if (!FScrollbarVisible || !Event.IsMouseButton(buttonLeft) || !FScrollbarFrameRect.Contains(Event.Position))
    return false;
  if (Event.Position.Y < FScrollbarSliderRect.Bottom) {
    SetScroll(GetScroll() + VisibleHeight());
    StopInertia();
  } else if (Event.Position.Y >= FScrollbarSliderRect.Top()) {
    SetScroll(GetScroll() - VisibleHeight());
    StopInertia();
  } else {
    FDraggingScrollbar = true;
  }
  return true;
}

bool TTavrelScrollViewCustom::Press(const TInputPressRelease& Event) {
  if (TTavrelUserInterface::Press(Event)) return true;
  // With nothing to scroll, the event is left for others to handle.
  if (!FScrollbarVisible) return false;
  if (Event.EventType == itKey) {
    switch (Event.Key) {
      case keyPageUp:
      case keyNumpadPageUp: SetScroll(GetScroll() - VisibleHeight()); break;
      case keyPageDown:
      case keyNumpadPageDown: SetScroll(GetScroll() + VisibleHeight()); break;
      case keyEnd:
      case keyNumpadEnd: SetScroll(GetScrollMax()); break;
      case keyHome:
      case keyNumpadHome: SetScroll(ScrollMin()); break;
      default: return EnableDragging && Event.IsMouseButton(buttonLeft);
    }
    StopInertia();
    return true;
  }
  if (Event.EventType == itMouseWheel && Event.MouseWheelVertical) {
    // A positive wheel value moves towards the top: at speed 20, one unit takes scroll 100 to 80.
    SetScroll(GetScroll() - Event.MouseWheelScroll * WheelScrollSpeed);
    StopInertia();
    return true;
  }
  // Accepting the press changes no state here; Motion reads the held button from its own event.
  return EnableDragging && Event.IsMouseButton(buttonLeft);
}

bool TTavrelScrollViewCustom::Release(const TInputPressRelease& Event) {
  if (TTavrelUserInterface::Release(Event)) return true;
  if (Event.IsMouseButton(buttonLeft)) {
    FDraggingScrollbar = false;
    return true;
  }
  return false;
}

bool TTavrelScrollViewCustom::Motion(const TInputMotion& Event) {
  if (TTavrelUserInterface::Motion(Event)) return true;
  if (FDraggingScrollbar) {
    // The pointer moves along the frame while the scroll covers the whole content, hence the
    // ratio: with content of 800 and a frame of 400, 10 pixels down scroll 20 units. A frame
    // without height is skipped to avoid dividing by zero.
    if (FScrollbarFrameRect.Height > 0)
      SetScroll(GetScroll() + (Event.OldPosition.Y - Event.Position.Y) * ContentHeight() / FScrollbarFrameRect.Height);
    // Dragging the bar leaves no glide behind, unlike dragging the content.
    StopInertia();
    return true;
  }
  if (EnableDragging && Event.Pressed.Contains(buttonLeft)) {
    // The content follows the pointer: 30 pixels upwards at scale 1.5 add 20 units to the scroll.
    const double D = (Event.Position.Y - Event.OldPosition.Y) / UIScale();
    SetScroll(static_cast<float>(GetScroll() + D));
    FDragSinceLastUpdate += D;
    return true;
  }
  return false;
}

TPropertyGroups TTavrelScrollViewCustom::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "ScrollBarWidth" || PropertyName == "ScrollbarFrame" || PropertyName == "ScrollbarSlider" ||
      PropertyName == "EnableDragging")
    return TPropertyGroups{pgBasic};
  if (PropertyName == "ScrollbarVerticalMargin") return TPropertyGroups{pgBasic, pgLayout};
  return TTavrelUserInterface::PropertyGroups(PropertyName);
}

// ---------------------------------------------------------------------------------------------
// TTavrelScrollArea

TTavrelScrollArea::TTavrelScrollArea(TComponent* Owner) : TTavrelUserInterface(Owner) {
  // The view creates its area in its constructor's body, where the cast already succeeds and
  // ScrollArea() is still null. Any later attempt finds the area set and throws.
  auto* View = dynamic_cast<TTavrelScrollView*>(Owner);
  if (!View || View->ScrollArea())
    throw Exception(
        "TTavrelScrollArea can only be created as a subcomponent of TTavrelScrollView, do not create it yourself");
  SetAutoSizeToChildren(true);
  AnchorVertical(vpTop, 0);
}

void TTavrelScrollArea::Publish(TPropertyTable& T) {
  using C = TTavrelScrollArea;
  T.Bool("AutoSizeToChildren", &C::AutoSizeToChildren, &C::SetAutoSizeToChildren, true);
  T.Enum("VerticalAnchorSelf", &C::VerticalAnchorSelf, &C::SetVerticalAnchorSelf, vpBottom).NotStored();
  T.Enum("VerticalAnchorParent", &C::VerticalAnchorParent, &C::SetVerticalAnchorParent, vpBottom).NotStored();
}

// ---------------------------------------------------------------------------------------------
// TTavrelScrollView

TTavrelScrollView::TTavrelScrollView(TComponent* Owner) : TTavrelScrollViewCustom(Owner) {
  // The view is passed as owner, which the area's constructor requires; Notification clears this
  // pointer when the area is removed.
  FScrollArea = new TTavrelScrollArea(this);
  FScrollArea->SetSubComponent(true);
  FScrollArea->SetName("ScrollArea");
  InsertFront(FScrollArea);
  // The area can be taller than the view and moves past its edges, so its overflow must be cut
  // off.
  SetClipChildren(true);
}

TTavrelScrollView::~TTavrelScrollView() = default;

void TTavrelScrollView::Publish(TPropertyTable& T) {
  using C = TTavrelScrollView;
  T.Object("ScrollArea", &C::ScrollArea);
  T.Bool("ClipChildren", &C::ClipChildren, &C::SetClipChildren, true);
}

void TTavrelScrollView::Notification(TComponent* Component, TOperation Operation) {
  TTavrelScrollViewCustom::Notification(Component, Operation);
  if (Operation == opRemove && Component == FScrollArea) FScrollArea = nullptr;
}

// The offset has no field of its own: it is the area's vertical translation, and 0 once the area
// is gone.
float TTavrelScrollView::GetScroll() const { return FScrollArea ? FScrollArea->Translation().Y : 0; }

void TTavrelScrollView::SetScroll(float Value) {
  if (!FScrollArea) return;
  // Positive values lift the area's top above the view's top, which brings lower content into
  // sight.
  Value = std::clamp(Value, ScrollMin(), GetScrollMax());
  FScrollArea->AnchorVertical(vpTop, Value);
}

float TTavrelScrollView::VisibleHeight() const { return EffectiveHeightForChildren(); }

float TTavrelScrollView::ContentHeight() const { return FScrollArea ? FScrollArea->EffectiveHeight() : 0; }

// ---------------------------------------------------------------------------------------------
// TTavrelScrollViewManual

void TTavrelScrollViewManual::Publish(TPropertyTable& T) {
  using C = TTavrelScrollViewManual;
  T.Float("PageSize", &C::PageSize, &C::SetPageSize, 1.0f);
  T.Float("CompleteSize", &C::CompleteSize, &C::SetCompleteSize, 10.0f);
  T.Event("OnChange", &C::OnChange);
}

// The new size is set before SetScroll, whose limit depends on it. With a complete size of 10 and
// scroll 9, growing the page from 1 to 4 lowers the limit to 6, so the scroll becomes 6 and
// OnChange fires.
void TTavrelScrollViewManual::SetPageSize(float Value) {
  if (FPageSize == Value) return;
  FPageSize = Value;
  VisibleChange(TUiChanges{ucRender});
  SetScroll(GetScroll());
}

void TTavrelScrollViewManual::SetCompleteSize(float Value) {
  if (FCompleteSize == Value) return;
  FCompleteSize = Value;
  VisibleChange(TUiChanges{ucRender});
  SetScroll(GetScroll());
}

// OnChange fires only when the clamped value differs. The field is set first, so a handler reads
// the new offset, and setting that same offset again from the handler ends here.
void TTavrelScrollViewManual::SetScroll(float Value) {
  Value = std::clamp(Value, 0.0f, GetScrollMax());
  if (Value == FScroll) return;
  FScroll = Value;
  ScrollChanged();
}

void TTavrelScrollViewManual::ScrollChanged() {
  if (OnChange) OnChange(this);
}

}  // namespace tavrel
