// The hand-written part of TIfcGrid (included by ifc/generated/IfcClassesRoot.h).
#pragma once

namespace tavrel {

class TTavrelIfcMapping;
class TTransformNode;
class TIfcGrid : public TIfcGridGen {
  TAVREL_COMPONENT(TIfcGrid, TIfcPositioningElement)

 public:
  using TIfcGridGen::TIfcGridGen;
  // Also the axis curves: U red, V green, W blue.
  TTransformNode* BuildNode(TTavrelIfcMapping& Mapping) override;
};

}  // namespace tavrel
