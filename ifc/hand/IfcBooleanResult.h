// The hand-written part of TIfcBooleanResult (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcBooleanResult : public TIfcBooleanResultGen {
  TAVREL_COMPONENT(TIfcBooleanResult, TIfcGeometricRepresentationItem)

 public:
  using TIfcBooleanResultGen::TIfcBooleanResultGen;
  // A Group with the first operand, and the second one unless the operator is a difference, every
  // shape at most 0.9 opaque; null without a first operand. No Boolean operation is computed.
  TAbstractChildNode* BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product, TAppearanceNode* SurfaceAppearance,
                                TAppearanceNode* CurveAppearance) override;
};

}  // namespace tavrel
