// The hand-written part of TIfcCircle (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcCircle : public TIfcCircleGen {
  TAVREL_COMPONENT(TIfcCircle, TIfcConic)

 public:
  using TIfcCircleGen::TIfcCircleGen;
  TAbstractChildNode* BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product, TAppearanceNode* SurfaceAppearance,
                                TAppearanceNode* CurveAppearance) override;
};

}  // namespace tavrel
