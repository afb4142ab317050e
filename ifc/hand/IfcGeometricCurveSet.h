// The hand-written part of TIfcGeometricCurveSet (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcGeometricCurveSet : public TIfcGeometricCurveSetGen {
  TAVREL_COMPONENT(TIfcGeometricCurveSet, TIfcGeometricSet)

 public:
  using TIfcGeometricCurveSetGen::TIfcGeometricCurveSetGen;
  // A Group of the nodes of Elements.
  TAbstractChildNode* BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product, TAppearanceNode* SurfaceAppearance,
                                TAppearanceNode* CurveAppearance) override;
};

}  // namespace tavrel
