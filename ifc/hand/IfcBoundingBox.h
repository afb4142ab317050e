// The hand-written part of TIfcBoundingBox (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcBoundingBox : public TIfcBoundingBoxGen {
  TAVREL_COMPONENT(TIfcBoundingBox, TIfcGeometricRepresentationItem)

 public:
  using TIfcBoundingBoxGen::TIfcBoundingBoxGen;
  // A Transform holding a hidden wireframe Box spanning from Corner to Corner plus the sizes.
  TAbstractChildNode* BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product, TAppearanceNode* SurfaceAppearance,
                                TAppearanceNode* CurveAppearance) override;
};

}  // namespace tavrel
