/*
 * Provides a control that shows a user interface loaded from a URL, and one that limits the
 * drawing of its children to a shape. The first puts everything it loads under one owner
 * component, so deleting that owner frees the whole design, while an observer tells the control if
 * the design goes away by itself. A list of URLs now being loaded, shared by all instances, stops
 * a design from loading itself. The second draws its mask child into the stencil buffer, then
 * draws the other children against it.
 */
#include "ui/TavrelUIDesign.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "base/TavrelFormat.h"
#include "files/TavrelComponentSerialize.h"
#include "files/TavrelUriUtils.h"
#include "glbase/TavrelGLImages.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelRenderContext.h"

namespace tavrel {

namespace {
// Works as a stack: the last entry is the innermost design being loaded, against which SetUrl()
// resolves relative URLs.
std::vector<std::string>& LoadingUrls() {
  static std::vector<std::string> Urls;
  return Urls;
}
}  // namespace

const std::vector<std::string>& LoadingDesignUrls() { return LoadingUrls(); }

// ---------------------------------------------------------------------------------------------
// TTavrelDesign

TTavrelDesign::TTavrelDesign(TComponent* Owner) : TTavrelUserInterface(Owner) {
  FDesignObserver = new TFreeNotificationObserver(this);
  FDesignObserver->OnFreeNotification = {this, &TTavrelDesign::DesignFreed};
}

TTavrelDesign::~TTavrelDesign() {
  // A control not deleted through delete gets here before its teardown.
  if (!ComponentState().Contains(csDestroying)) ReleaseDesign();
}

void TTavrelDesign::ReleaseDesign() {
  // The callback is disconnected first, so that deleting the design below does not call
  // DesignFreed() on a control that is being destroyed.
  if (FDesignObserver) FDesignObserver->OnFreeNotification = {};
  FDesignObserver = nullptr;  // the teardown deletes it with the other owned components
  // The member is cleared before the delete, so nothing that runs during the delete can reach the
  // dying owner through it.
  TComponent* Owner = FDesignOwner;
  FDesignOwner = nullptr;
  FDesign = nullptr;
  delete Owner;
}

void TTavrelDesign::Publish(TPropertyTable& T) {
  using C = TTavrelDesign;
  T.String("Url", &C::Url, &C::SetUrl);
  T.Bool("Stretch", &C::Stretch, &C::SetStretch, true);
  T.String("RevertUrl", &C::RevertUrl, &C::RevertUrl);
}

void TTavrelDesign::Notification(TComponent* Component, TOperation Operation) {
  TTavrelUserInterface::Notification(Component, Operation);
  if (Operation != opRemove) return;
  if (Component == FDesignObserver) FDesignObserver = nullptr;
  if (Component == FDesignOwner) FDesignOwner = nullptr;
}

void TTavrelDesign::BeforeDestruction() {
  // The loaded design goes while this control is whole.
  ReleaseDesign();
  TTavrelUserInterface::BeforeDestruction();
}

// While a design is loaded, its own FullSize holds the setting; the field only carries it between
// designs. After SetStretch(false) on one design, FreeDesign() copies false into the field and
// SetUrl() gives it to the next design.
bool TTavrelDesign::Stretch() const { return FDesign ? FDesign->FullSize() : FStretchWhenNoDesign; }

void TTavrelDesign::SetStretch(bool Value) {
  if (FDesign)
    FDesign->SetFullSize(Value);
  else
    FStretchWhenNoDesign = Value;
}

void TTavrelDesign::FreeDesign() {
  if (FDesign) FStretchWhenNoDesign = FDesign->FullSize();
  TComponent* Owner = FDesignOwner;
  FDesignOwner = nullptr;
  delete Owner;  // with everything loaded; the observer clears FDesign
  FDesign = nullptr;
}

void TTavrelDesign::SetUrl(const std::string& Value) {
  if (Value == FUrl) return;
  FreeDesign();
  FUrl = Value;
  if (Value.empty()) return;

  // The guard compares absolute URLs, so that another spelling of the same file (relative to
  // the design being loaded) is recognised too; that absolute URL is what is loaded.
  std::vector<std::string>& Loading = LoadingUrls();
  const std::string Absolute =
      Loading.empty() ? MakeAbsoluteUrl(Value) : MakeAbsoluteUrl(ResolveRelativeUrl(Loading.back(), Value));
  // With A loading B, a design inside B that names A is found here. The throw comes before
  // push_back(), so this call has no entry to take out.
  if (std::find(Loading.begin(), Loading.end(), Absolute) != Loading.end())
    throw EMaximumDesignDepth(Format(
        "TTavrelDesign %s with URL \"%s\" loads recursively the same design file. Breaking, to prevent infinite "
        "recursion",
        Name(), Value));
  Loading.push_back(Absolute);
  TTavrelUserInterface* Loaded = nullptr;
  try {
    // Must exist before loading starts: if loading fails halfway, deleting this owner also frees
    // the objects already created under it.
    FDesignOwner = new TComponent(this);
    Loaded = LoadUserInterfaceDesign(Absolute, FDesignOwner);
  } catch (...) {
    // The check above keeps each URL in the list at most once, so searching by value finds the
    // entry of this very call.
    Loading.erase(std::find(Loading.begin(), Loading.end(), Absolute));
    if (Loading.empty()) Loading.shrink_to_fit();
    TComponent* Owner = FDesignOwner;
    FDesignOwner = nullptr;
    delete Owner;
    throw;
  }
  Loading.erase(std::find(Loading.begin(), Loading.end(), Absolute));
  if (Loading.empty()) Loading.shrink_to_fit();
  FDesign = Loaded;
  FDesign->MakeTransient();
  FDesign->SetFullSize(FStretchWhenNoDesign);
  if (FDesignObserver) FDesignObserver->SetObserved(FDesign);
  InsertFront(FDesign);
}

TPropertyGroups TTavrelDesign::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Url" || PropertyName == "Stretch") return TPropertyGroups{pgBasic};
  return TTavrelUserInterface::PropertyGroups(PropertyName);
}

// ---------------------------------------------------------------------------------------------
// TTavrelMask

TTavrelMask::TTavrelMask(TComponent* Owner) : TTavrelUserInterface(Owner) {
  FMask = new TTavrelUserInterface(this);
  FMask->SetSubComponent(true);
  FMask->SetName("Mask");
  FMask->SetFullSize(true);
  InsertFront(FMask);
}

void TTavrelMask::Publish(TPropertyTable& T) {
  using C = TTavrelMask;
  T.Object("Mask", &C::Mask);
  T.Enum("MaskRendering", &C::MaskRendering, &C::SetMaskRendering, mrChildrenWhereNoMask);
}

void TTavrelMask::Notification(TComponent* Component, TOperation Operation) {
  TTavrelUserInterface::Notification(Component, Operation);
  // Once the mask is gone, RenderChildren() draws the remaining children without masking.
  if (Operation == opRemove && Component == FMask) FMask = nullptr;
}

void TTavrelMask::SetMaskRendering(TMaskRendering Value) {
  if (FMaskRendering == Value) return;
  FMaskRendering = Value;
  VisibleChange(TUiChanges{ucRender});
}

void TTavrelMask::RenderChildrenExceptMask(const TRectangle& ViewportRect) {
  for (int I = 0; I < ChildrenCount(); ++I) {
    TTavrelUserInterface* C = GetChild(I);
    if (C != FMask) RenderControl(C, ViewportRect);
  }
}

void TTavrelMask::RenderChildren(const TRectangle& ViewportRect) {
  // Shows the mask itself as an ordinary control, without using the stencil buffer.
  if (FMaskRendering == mrMask) {
    if (FMask) RenderControl(FMask, ViewportRect);
    return;
  }
  TRenderContext* RC = RenderContext();
  const TGLFeatures* F = GLFeatures();
  // Without a mask, a context or stencil bits there is nothing to test against, so the children
  // are drawn in full.
  if (FMaskRendering == mrChildrenIgnoreMask || !RC || !F || F->StencilBits == 0 || !FMask) {
    RenderChildrenExceptMask(ViewportRect);
    return;
  }
  // Images batched before this point are drawn without the stencil test.
  TDrawableImage::BatchingFlush();
  RC->Clear(TClearBuffers{cbStencil}, TTavrelColor{0, 0, 0, 0});
  glEnable(GL_STENCIL_TEST);
  const bool SavedDepthUpdate = RC->DepthBufferUpdate();
  const TColorChannels SavedChannels = RC->ColorChannels();
  const bool SavedClearByDraw = RC->InternalClearColorsByDraw;
  // Puts the saved state back even if a child throws while rendering. Active makes Now() work
  // once, so the destructor does nothing after the explicit call.
  struct TRestore {
    TRenderContext* RC;
    bool Depth;
    TColorChannels Channels;
    bool ClearByDraw;
    bool Active = true;
    void Now() {
      if (!Active) return;
      Active = false;
      // Images still in the batch must be drawn before the stencil test is switched off, or they
      // would escape the mask.
      TDrawableImage::BatchingFlush();
      RC->SetDepthBufferUpdate(Depth);
      RC->SetColorChannels(Channels);
      RC->InternalClearColorsByDraw = ClearByDraw;
      glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
      glDisable(GL_STENCIL_TEST);
    }
    ~TRestore() { Now(); }
  } Restore{RC, SavedDepthUpdate, SavedChannels, SavedClearByDraw};

  // Every pixel the mask draws gets stencil value 1; nothing of the mask reaches the colours.
  RC->SetDepthBufferUpdate(false);
  RC->SetColorChannels(TColorChannels{});
  // The comparison always passes, so its mask of 0 does not matter; the reference value 1 is what
  // GL_REPLACE writes.
  glStencilFunc(GL_ALWAYS, 1, 0);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  RenderControl(FMask, ViewportRect);
  // Sends out the mask's batched images while colour writing is still off and GL_REPLACE is still
  // set.
  TDrawableImage::BatchingFlush();
  RC->SetDepthBufferUpdate(SavedDepthUpdate);
  RC->SetColorChannels(SavedChannels);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  // For a pixel the mask covered, the stencil holds 1: GL_NOTEQUAL rejects it and GL_EQUAL accepts
  // it. A pixel left at 0 gets the opposite result.
  glStencilFunc(FMaskRendering == mrChildrenWhereNoMask ? GL_NOTEQUAL : GL_EQUAL, 1, 1);
  // glClear ignores the stencil test, so a child clearing colours that way would also wipe the
  // pixels the mask is meant to keep.
  RC->InternalClearColorsByDraw = true;
  RenderChildrenExceptMask(ViewportRect);
  Restore.Now();
}

TPropertyGroups TTavrelMask::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Mask" || PropertyName == "MaskRendering") return TPropertyGroups{pgBasic};
  return TTavrelUserInterface::PropertyGroups(PropertyName);
}

}  // namespace tavrel
