// The hand-written part of TIfcContext (included by ifc/generated/IfcClassesRoot.h).
#pragma once

namespace tavrel {

class TTavrelIfcMapping;
class TTransformNode;
class TIfcContext : public TIfcContextGen {
  TAVREL_COMPONENT(TIfcContext, TIfcObjectDefinition)

 public:
  using TIfcContextGen::TIfcContextGen;
  TTransformNode* BuildNode(TTavrelIfcMapping& Mapping) override;
};

}  // namespace tavrel
