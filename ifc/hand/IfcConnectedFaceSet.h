// The hand-written part of TIfcConnectedFaceSet (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {


class TIfcConnectedFaceSet : public TIfcConnectedFaceSetGen {
  TAVREL_COMPONENT(TIfcConnectedFaceSet, TIfcTopologicalRepresentationItem)

 public:
  using TIfcConnectedFaceSetGen::TIfcConnectedFaceSetGen;
  // A Shape with an IndexedFaceSet: every poly-loop bound is a polygon of its own (reversed when
  // Orientation is false), no point shared; the surface appearance.
  TAbstractChildNode* BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product, TAppearanceNode* SurfaceAppearance,
                                TAppearanceNode* CurveAppearance) override;
};

}  // namespace tavrel
