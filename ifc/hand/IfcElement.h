// The hand-written part of TIfcElement (included by ifc/generated/IfcClassesRoot.h).
#pragma once

namespace tavrel {

class TTavrelIfcMapping;
class TTransformNode;
class TIfcElement : public TIfcElementGen {
  TAVREL_COMPONENT(TIfcElement, TIfcProduct)

 public:
  using TIfcElementGen::TIfcElementGen;
  // Also "IFC_Tag"; with openings the own shapes fade to at most 0.2 opacity and every opening
  // follows as a reddish wireframe.
  TTransformNode* BuildNode(TTavrelIfcMapping& Mapping) override;
};

}  // namespace tavrel
