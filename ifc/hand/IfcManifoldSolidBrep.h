// The hand-written part of TIfcManifoldSolidBrep (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcManifoldSolidBrep : public TIfcManifoldSolidBrepGen {
  TAVREL_COMPONENT(TIfcManifoldSolidBrep, TIfcSolidModel)

 public:
  using TIfcManifoldSolidBrepGen::TIfcManifoldSolidBrepGen;
  // Outer's node, or null without Outer.
  TAbstractChildNode* BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product, TAppearanceNode* SurfaceAppearance,
                                TAppearanceNode* CurveAppearance) override;
};

}  // namespace tavrel
