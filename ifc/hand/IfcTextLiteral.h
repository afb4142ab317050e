// The hand-written part of TIfcTextLiteral (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcTextLiteral : public TIfcTextLiteralGen {
  TAVREL_COMPONENT(TIfcTextLiteral, TIfcGeometricRepresentationItem)

 public:
  using TIfcTextLiteralGen::TIfcTextLiteralGen;
  // The box alignment of the text; empty for a plain literal.
  virtual std::string GetBoxAlignment() const { return std::string(); }
  // The font size of the first style of StyledByItem that is a TIfcTextStyle whose font style is
  // a TIfcTextStyleFontModel with a size; false (Size untouched) when there is none.
  bool FindFontSize(float& Size) const;
  // A Transform (Placement) holding a Shape with a Text of the literal's lines, its FontStyle from
  // Path, the box alignment and the font size; the extent is not applied.
  TAbstractChildNode* BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product, TAppearanceNode* SurfaceAppearance,
                                TAppearanceNode* CurveAppearance) override;
};

}  // namespace tavrel
