// The hand-written part of TIfcEllipse (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcEllipse : public TIfcEllipseGen {
  TAVREL_COMPONENT(TIfcEllipse, TIfcConic)

 public:
  using TIfcEllipseGen::TIfcEllipseGen;
  TAbstractChildNode* BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product, TAppearanceNode* SurfaceAppearance,
                                TAppearanceNode* CurveAppearance) override;
};

}  // namespace tavrel
