// The hand-written part of TIfcCompositeCurve (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcCompositeCurve : public TIfcCompositeCurveGen {
  TAVREL_COMPONENT(TIfcCompositeCurve, TIfcBoundedCurve)

 public:
  using TIfcCompositeCurveGen::TIfcCompositeCurveGen;
  // A Group of the nodes of Segments.
  TAbstractChildNode* BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product, TAppearanceNode* SurfaceAppearance,
                                TAppearanceNode* CurveAppearance) override;
};

}  // namespace tavrel
