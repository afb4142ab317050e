// The hand-written part of TIfcPolyline (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcPolyline : public TIfcPolylineGen {
  TAVREL_COMPONENT(TIfcPolyline, TIfcBoundedCurve)

 public:
  using TIfcPolylineGen::TIfcPolylineGen;
  // A Shape with one LineSet through every point.
  TAbstractChildNode* BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product, TAppearanceNode* SurfaceAppearance,
                                TAppearanceNode* CurveAppearance) override;
  // Exactly the points of Points (X and Y); Convex false.
  void UpdateCrossSection(TVector2List& CrossSection, bool& Convex) override;
};

}  // namespace tavrel
