// The hand-written part of TIfcTrimmedCurve (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcTrimmedCurve : public TIfcTrimmedCurveGen {
  TAVREL_COMPONENT(TIfcTrimmedCurve, TIfcBoundedCurve)

 public:
  using TIfcTrimmedCurveGen::TIfcTrimmedCurveGen;
  // The whole basis curve: the trimming is not applied.
  TAbstractChildNode* BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product, TAppearanceNode* SurfaceAppearance,
                                TAppearanceNode* CurveAppearance) override;
};

}  // namespace tavrel
