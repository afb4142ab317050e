// The hand-written part of TIfcConic (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcConic : public TIfcConicGen {
  TAVREL_COMPONENT(TIfcConic, TIfcCurve)

 public:
  using TIfcConicGen::TIfcConicGen;
  // The Shape of a Circle2D with RadiusX and RadiusY (0: as RadiusX), its slices from the larger
  // radius; under a Transform when Position moves or turns it.
  TAbstractChildNode* BuildEllipseNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product,
                                       TAppearanceNode* SurfaceAppearance, TAppearanceNode* CurveAppearance,
                                       float RadiusX, float RadiusY);
};

}  // namespace tavrel
