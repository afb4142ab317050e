// TTavrelDesign shows another user-interface design file inside this one, with a guard against
// a design that contains itself; TTavrelMask renders its children only where (or where not) its
// Mask child draws, through the stencil buffer.
#pragma once

#include <string>

#include "base/TavrelExceptions.h"
#include "base/TavrelPropertyAccess.h"
#include "ui/TavrelUIControls.h"

namespace tavrel {

// A design URL loaded while the same design is still being loaded.
TAVREL_EXCEPTION(EMaximumDesignDepth, Exception);

class TTavrelDesign : public TTavrelUserInterface {
  TAVREL_COMPONENT(TTavrelDesign, TTavrelUserInterface)

 public:
  explicit TTavrelDesign(TComponent* Owner);
  ~TTavrelDesign() override;
  static void Publish(TPropertyTable& T);

  const std::string& Url() const { return FUrl; }
  // Loads the design (relative URLs against the design being loaded, else the current
  // directory); errors propagate, leaving the new Url and no design. EMaximumDesignDepth when
  // the same file is still being loaded further out.
  void SetUrl(const std::string& Value);
  // The loaded design fills this control.
  bool Stretch() const;
  void SetStretch(bool Value);
  // Stored in design files; not used by the control.
  std::string RevertUrl;

  // The root of the loaded design, null when none.
  TTavrelUserInterface* Design() const { return FDesign; }

  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

 protected:
  void Notification(TComponent* Component, TOperation Operation) override;
  void BeforeDestruction() override;

 private:
  void DesignFreed(TFreeNotificationObserver*) { FDesign = nullptr; }
  void FreeDesign();
  void ReleaseDesign();

  std::string FUrl;
  TTavrelUserInterface* FDesign = nullptr;
  TComponent* FDesignOwner = nullptr;
  TFreeNotificationObserver* FDesignObserver = nullptr;
  bool FStretchWhenNoDesign = true;
};

// The absolute URLs of the designs being loaded by TTavrelDesign controls now, outermost first.
const std::vector<std::string>& LoadingDesignUrls();

enum TMaskRendering : uint8_t { mrChildrenWhereNoMask, mrChildrenWhereMask, mrChildrenIgnoreMask, mrMask };
TAVREL_ENUM(TMaskRendering, mrChildrenWhereNoMask, mrChildrenWhereMask, mrChildrenIgnoreMask, mrMask)

class TTavrelMask : public TTavrelUserInterface {
  TAVREL_COMPONENT(TTavrelMask, TTavrelUserInterface)

 public:
  explicit TTavrelMask(TComponent* Owner);
  static void Publish(TPropertyTable& T);

  // The full-size child whose drawing is the mask (a sub-component, saved inside this design).
  TTavrelUserInterface* Mask() const { return FMask; }
  TMaskRendering MaskRendering() const { return FMaskRendering; }
  void SetMaskRendering(TMaskRendering Value);

  void RenderChildren(const TRectangle& ViewportRect) override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

 protected:
  void Notification(TComponent* Component, TOperation Operation) override;

 private:
  void RenderChildrenExceptMask(const TRectangle& ViewportRect);

  TTavrelUserInterface* FMask = nullptr;
  TMaskRendering FMaskRendering = mrChildrenWhereNoMask;
};

}  // namespace tavrel
