// The hand-written part of TIfcCompositeCurveSegment (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcCompositeCurveSegment : public TIfcCompositeCurveSegmentGen {
  TAVREL_COMPONENT(TIfcCompositeCurveSegment, TIfcSegment)

 public:
  using TIfcCompositeCurveSegmentGen::TIfcCompositeCurveSegmentGen;
  // ParentCurve's node, or null without ParentCurve.
  TAbstractChildNode* BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product, TAppearanceNode* SurfaceAppearance,
                                TAppearanceNode* CurveAppearance) override;
};

}  // namespace tavrel
