// The hand-written part of TIfcIndexedPolyCurve (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcIndexedPolyCurve : public TIfcIndexedPolyCurveGen {
  TAVREL_COMPONENT(TIfcIndexedPolyCurve, TIfcBoundedCurve)

 public:
  using TIfcIndexedPolyCurveGen::TIfcIndexedPolyCurveGen;
  // A Shape with a LineSet through all points without segments, else an IndexedLineSet with one
  // run per segment (an arc as two straight lines). Without Points a warning and null.
  TAbstractChildNode* BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product, TAppearanceNode* SurfaceAppearance,
                                TAppearanceNode* CurveAppearance) override;
};

}  // namespace tavrel
