// Vertical scrolling of a tall content in a shorter control: the scroll offset and its limits,
// the scroll bar (drawn over the children, fading between an inactive and an active tint), keys,
// the wheel, clicks and drags on the scroll bar, and dragging the content with inertia.
// TTavrelScrollView moves its ScrollArea; TTavrelScrollViewManual only keeps the number and
// reports it through OnChange.
#pragma once

#include <memory>

#include "base/TavrelPropertyAccess.h"
#include "glbase/TavrelImagePersistent.h"
#include "ui/TavrelUIControls.h"

namespace tavrel {

class TTavrelScrollViewCustom : public TTavrelUserInterface {
  TAVREL_COMPONENT(TTavrelScrollViewCustom, TTavrelUserInterface)

 public:
  explicit TTavrelScrollViewCustom(TComponent* Owner);
  ~TTavrelScrollViewCustom() override;
  static void Publish(TPropertyTable& T);

  // UI units per second while an up or down arrow is held.
  float KeyScrollSpeed = 200;
  // UI units per unit of wheel scroll.
  float WheelScrollSpeed = 20;
  // 0: the theme's ScrollBarWidth.
  float ScrollBarWidth = 0;
  bool ScrollBarLeft = false;
  bool EnableDragging = true;
  float ScrollbarVerticalMargin() const { return FScrollbarVerticalMargin; }
  void SetScrollbarVerticalMargin(float Value);
  TTavrelImagePersistent* ScrollbarFrame() const { return FScrollbarFrame.get(); }
  TTavrelImagePersistent* ScrollbarSlider() const { return FScrollbarSlider.get(); }
  // Stored without a redraw request.
  TTavrelColor TintScrollBarInactive{1, 1, 1, 1};
  TTavrelColorPersistent* TintScrollBarInactivePersistent() const { return FTintPersistent.get(); }

  // The offset, in UI units from the top.
  virtual float GetScroll() const = 0;
  virtual void SetScroll(float Value) = 0;
  virtual bool ScrollStored() const = 0;
  virtual float VisibleHeight() const = 0;
  virtual float ContentHeight() const = 0;
  float ScrollMin() const { return 0; }
  float GetScrollMax() const;
  float EffectiveScrollBarWidth() const;
  void StopInertia();

  // Run-time state.
  bool ScrollbarVisible() const { return FScrollbarVisible; }
  TFloatRectangle ScrollbarFrameRect() const { return FScrollbarFrameRect; }
  TFloatRectangle ScrollbarSliderRect() const { return FScrollbarSliderRect; }
  bool DraggingScrollbar() const { return FDraggingScrollbar; }
  double DragSpeed() const { return FDragSpeed; }
  float ScrollbarActiveFactor() const { return FScrollbarActiveFactor; }

  void Update(float SecondsPassed, bool& HandleInput) override;
  void RenderOverChildren() override;
  bool PreviewPress(const TInputPressRelease& Event) override;
  bool Press(const TInputPressRelease& Event) override;
  bool Release(const TInputPressRelease& Event) override;
  bool Motion(const TInputMotion& Event) override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

 protected:
  virtual void ScrollChanged() {}

 private:
  void ImageChanged(TObject*) { VisibleChange(TUiChanges{ucRender}); }
  TTavrelColor TintGet() const { return TintScrollBarInactive; }
  void TintSet(const TTavrelColor& Value) { TintScrollBarInactive = Value; }
  void UpdateScrollBarRects();

  float FScrollbarVerticalMargin = 0;
  std::unique_ptr<TTavrelImagePersistent> FScrollbarFrame, FScrollbarSlider;
  std::unique_ptr<TTavrelColorPersistent> FTintPersistent;
  bool FScrollbarVisible = false;
  TFloatRectangle FScrollbarFrameRect, FScrollbarSliderRect;
  bool FDraggingScrollbar = false;
  double FDragSinceLastUpdate = 0;
  double FDragSpeed = 0;
  double FTimeSinceDraggingStopped = 0;
  double FTimeSinceDraggingStarted = 0;
  float FScrollbarActiveFactor = 0;
};

class TTavrelScrollView;

// The moved content of a TTavrelScrollView; only the view creates it.
class TTavrelScrollArea : public TTavrelUserInterface {
  TAVREL_COMPONENT(TTavrelScrollArea, TTavrelUserInterface)

 public:
  // Exception unless Owner is a TTavrelScrollView without a scroll area yet.
  explicit TTavrelScrollArea(TComponent* Owner);
  static void Publish(TPropertyTable& T);
};

class TTavrelScrollView : public TTavrelScrollViewCustom {
  TAVREL_COMPONENT(TTavrelScrollView, TTavrelScrollViewCustom)

 public:
  explicit TTavrelScrollView(TComponent* Owner);
  ~TTavrelScrollView() override;
  static void Publish(TPropertyTable& T);

  TTavrelScrollArea* ScrollArea() const { return FScrollArea; }

  float GetScroll() const override;
  void SetScroll(float Value) override;
  bool ScrollStored() const override { return false; }
  float VisibleHeight() const override;
  float ContentHeight() const override;

 protected:
  void Notification(TComponent* Component, TOperation Operation) override;

 private:
  TTavrelScrollArea* FScrollArea = nullptr;
};

class TTavrelScrollViewManual : public TTavrelScrollViewCustom {
  TAVREL_COMPONENT(TTavrelScrollViewManual, TTavrelScrollViewCustom)

 public:
  explicit TTavrelScrollViewManual(TComponent* Owner) : TTavrelScrollViewCustom(Owner) {}
  static void Publish(TPropertyTable& T);

  float PageSize() const { return FPageSize; }
  void SetPageSize(float Value);
  float CompleteSize() const { return FCompleteSize; }
  void SetCompleteSize(float Value);
  TNotifyEvent OnChange;

  float GetScroll() const override { return FScroll; }
  void SetScroll(float Value) override;
  bool ScrollStored() const override { return true; }
  float VisibleHeight() const override { return FPageSize; }
  float ContentHeight() const override { return FCompleteSize; }

 protected:
  void ScrollChanged() override;

 private:
  float FPageSize = 1, FCompleteSize = 10, FScroll = 0;
};

}  // namespace tavrel
