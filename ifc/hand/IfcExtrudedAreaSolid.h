// The hand-written part of TIfcExtrudedAreaSolid (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcExtrudedAreaSolid : public TIfcExtrudedAreaSolidGen {
  TAVREL_COMPONENT(TIfcExtrudedAreaSolid, TIfcSweptAreaSolid)

 public:
  using TIfcExtrudedAreaSolidGen::TIfcExtrudedAreaSolidGen;
  // A Transform (Position) holding the walls (an IndexedQuadSet) and the caps (an IndexedFaceSet,
  // for a closed outline) over one shared Coordinate; the outline is SweptArea's cross-section,
  // extruded along ExtrudedDirection times Depth ((0, 0, 1) with a warning without a direction).
  TAbstractChildNode* BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product, TAppearanceNode* SurfaceAppearance,
                                TAppearanceNode* CurveAppearance) override;
};

}  // namespace tavrel
