/*
 * Shows one image in a rectangle: the control decides the size, while the owned Content holds the
 * image and its drawing settings. Changes in Content come back through ContentChanged and ask for
 * a new rectangle, whose size PreferredSize derives from the image or from the stretched size.
 * Render draws Content with temporary parameters and then puts the stored ones back.
 */
#include "ui/TavrelUIImageControl.h"

#include "glbase/TavrelGLImages.h"

namespace tavrel {

TTavrelImageControl::TTavrelImageControl(TComponent* Owner) : TTavrelUserInterface(Owner) {
  FContent = std::make_unique<TTavrelImagePersistent>(nullptr);
  FContent->OnChange = {this, &TTavrelImageControl::ContentChanged};
}

TTavrelImageControl::~TTavrelImageControl() {
  // Detached first, so that nothing Content reports while it is destroyed can call into a control
  // that is itself being torn down.
  if (FContent) FContent->OnChange = {};
  FContent.reset();
}

void TTavrelImageControl::ContentChanged(TObject*) { VisibleChange(TUiChanges{ucRectangle}); }

void TTavrelImageControl::SetStretch(bool Value) {
  if (FStretch == Value) return;
  FStretch = Value;
  VisibleChange(TUiChanges{ucRectangle});
}

void TTavrelImageControl::SetProportionalScaling(TProportionalScaling Value) {
  if (FProportionalScaling == Value) return;
  FProportionalScaling = Value;
  VisibleChange(TUiChanges{ucRectangle});
}

void TTavrelImageControl::SetDetectScaleFromUrl(bool Value) {
  if (FDetectScaleFromUrl == Value) return;
  FDetectScaleFromUrl = Value;
  VisibleChange(TUiChanges{ucRender});
}

TPropertyGroups TTavrelImageControl::PropertyGroups(const std::string& PropertyName) const {
  static const char* const Basic[] = {"Url",           "Stretch",       "ProportionalScaling", "ColorPersistent",
                                      "SmoothScaling", "AlphaChannel",  "FlipHorizontal",      "FlipVertical",
                                      "ProtectedSides", "RegionPersistent", "Rotation",        "Content"};
  for (const char* N : Basic)
    if (PropertyName == N) return TPropertyGroups{pgBasic};
  return TTavrelUserInterface::PropertyGroups(PropertyName);
}

void TTavrelImageControl::PreferredSize(float& PreferredWidth, float& PreferredHeight) const {
  TTavrelUserInterface::PreferredSize(PreferredWidth, PreferredHeight);
  float IW = static_cast<float>(FContent->Width());
  float IH = static_cast<float>(FContent->Height());
  // With a scale of 2, a 128 x 64 image counts as 64 x 32 before UI scaling. When stretched only
  // the ratio matters, and dividing both sides keeps it.
  if (FDetectScaleFromUrl && FContent->ScaleFromUrl() != 1) {
    IW /= FContent->ScaleFromUrl();
    IH /= FContent->ScaleFromUrl();
  }
  if (!FStretch) {
    PreferredWidth = UIScale() * IW;
    PreferredHeight = UIScale() * IH;
  } else if (FProportionalScaling != psNone && IW != 0 && IH != 0 && PreferredHeight != 0) {
    const bool Narrower = IW / IH < PreferredWidth / PreferredHeight;
    // One side of the base size is kept and the other follows the image's ratio. For a 200 x 100
    // base and a square image Narrower is true, so psFit gives 100 x 100 and psEnclose gives 200 x
    // 200.
    if ((FProportionalScaling == psFit) == Narrower)
      PreferredWidth = IW * PreferredHeight / IH;
    else
      PreferredHeight = IH * PreferredWidth / IW;
  }
}

void TTavrelImageControl::Render() {
  TTavrelUserInterface::Render();
  FContent->SaveDrawParams(UIScale());
  try {
    FContent->Draw(RenderRectangle());
  } catch (...) {
    // Restored on failure too, or the temporary corner scale would stay in Content.
    FContent->RestoreDrawParams();
    throw;
  }
  FContent->RestoreDrawParams();
}

void TTavrelImageControl::GLContextOpen() {
  TTavrelUserInterface::GLContextOpen();
  if (FContent->DrawableImage()) FContent->DrawableImage()->PrepareResources();
}

void TTavrelImageControl::EditorAllowResize(bool& ResizeWidth, bool& ResizeHeight, std::string& Reason) const {
  TTavrelUserInterface::EditorAllowResize(ResizeWidth, ResizeHeight, Reason);
  if (!FStretch) {
    ResizeWidth = ResizeHeight = false;
    const std::string S = "Turn on \"TTavrelImageControl.Stretch\" to change size.";
    Reason = Reason.empty() ? S : Reason + "\r\n" + S;
  }
}

}  // namespace tavrel
