// The hand-written part of TIfcPolygonalFaceSet (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcPolygonalFaceSet : public TIfcPolygonalFaceSetGen {
  TAVREL_COMPONENT(TIfcPolygonalFaceSet, TIfcTessellatedFaceSet)

 public:
  using TIfcPolygonalFaceSetGen::TIfcPolygonalFaceSetGen;
  // A Shape with an IndexedFaceSet over Coordinates, the face indexes through PnIndex.
  TAbstractChildNode* BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product, TAppearanceNode* SurfaceAppearance,
                                TAppearanceNode* CurveAppearance) override;
};

}  // namespace tavrel
