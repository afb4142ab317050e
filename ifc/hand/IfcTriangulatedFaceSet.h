// The hand-written part of TIfcTriangulatedFaceSet (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcTriangulatedFaceSet : public TIfcTriangulatedFaceSetGen {
  TAVREL_COMPONENT(TIfcTriangulatedFaceSet, TIfcTessellatedFaceSet)

 public:
  using TIfcTriangulatedFaceSetGen::TIfcTriangulatedFaceSetGen;
  // A Shape with an IndexedTriangleSet over Coordinates, the indexes through PnIndex.
  TAbstractChildNode* BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product, TAppearanceNode* SurfaceAppearance,
                                TAppearanceNode* CurveAppearance) override;
};

}  // namespace tavrel
