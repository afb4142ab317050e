/*
 * Draws one of two theme images, by default in the middle of its parent, in a chosen colour. The
 * constructor sets the size and anchors and links FColorPersistent to Color() and SetColor(). A
 * colour set through that object therefore takes the same path as a direct call: it is stored in
 * FColor, reported by VisibleChange() and used by the next Render().
 */
#include "ui/TavrelUICrosshair.h"

#include "math/TavrelVectorsPersistent.h"
#include "ui/TavrelTheme.h"

namespace tavrel {

TTavrelCrosshair::TTavrelCrosshair(TComponent* Owner) : TTavrelUserInterface(Owner) {
  SetWidth(16);
  SetHeight(16);
  AnchorHorizontal(hpMiddle, 0);
  AnchorVertical(vpMiddle, 0);
  FColorPersistent = std::make_unique<TTavrelColorPersistent>(nullptr);
  FColorPersistent->OnGetValue = {this, &TTavrelCrosshair::Color};
  FColorPersistent->OnSetValue = {this, &TTavrelCrosshair::SetColor};
  // Read while FColor still has its initial value, so the default is the white that the field
  // starts with.
  FColorPersistent->DefaultValue = FColor;
}

TTavrelCrosshair::~TTavrelCrosshair() = default;

void TTavrelCrosshair::Publish(TPropertyTable& T) {
  using C = TTavrelCrosshair;
  T.Enum("Shape", &C::Shape, &C::SetShape, csCross);
  T.Object("ColorPersistent", &C::ColorPersistent);
  // These defaults repeat the size and anchors set in the constructor, so change both together.
  T.Float("Width", &C::Width, &C::SetWidth, 16.0f);
  T.Float("Height", &C::Height, &C::SetHeight, 16.0f);
  T.Enum("HorizontalAnchorSelf", &C::HorizontalAnchorSelf, &C::SetHorizontalAnchorSelf, hpMiddle);
  T.Enum("HorizontalAnchorParent", &C::HorizontalAnchorParent, &C::SetHorizontalAnchorParent, hpMiddle);
  T.Enum("VerticalAnchorSelf", &C::VerticalAnchorSelf, &C::SetVerticalAnchorSelf, vpMiddle);
  T.Enum("VerticalAnchorParent", &C::VerticalAnchorParent, &C::SetVerticalAnchorParent, vpMiddle);
}

void TTavrelCrosshair::SetShape(TTavrelCrosshairShape Value) {
  if (FShape == Value) return;
  FShape = Value;
  VisibleChange(TUiChanges{ucRectangle});
}

void TTavrelCrosshair::SetColor(const TTavrelColor& Value) {
  if (TVector4::PerfectlyEquals(FColor, Value)) return;
  FColor = Value;
  VisibleChange(TUiChanges{ucRender});
}

void TTavrelCrosshair::Render() {
  TTavrelUserInterface::Render();
  // The rectangle is already scaled and has the border taken off; the scale is passed separately
  // for the image.
  GetTheme()->Draw(RenderRectangle(), FShape == csCrossRect ? tiCrosshair2 : tiCrosshair1, UIScale(), FColor);
}

TPropertyGroups TTavrelCrosshair::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "ColorPersistent" || PropertyName == "Shape") return TPropertyGroups{pgBasic};
  return TTavrelUserInterface::PropertyGroups(PropertyName);
}

}  // namespace tavrel
