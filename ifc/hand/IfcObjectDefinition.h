// The hand-written part of TIfcObjectDefinition (included by ifc/generated/IfcClassesRoot.h).
#pragma once

namespace tavrel {

class TIfcObjectDefinition : public TIfcObjectDefinitionGen {
  TAVREL_COMPONENT(TIfcObjectDefinition, TIfcDefinitionSelect)

 public:
  using TIfcObjectDefinitionGen::TIfcObjectDefinitionGen;
  // Records that this object is decomposed into Child: a new TIfcRelAggregates (owned by this
  // object's owner) relating the two, in IsDecomposedBy here and in Decomposes of Child. Every
  // call makes a relationship of its own.
  void AddIsDecomposedBy(TIfcObjectDefinition* Child);
};

}  // namespace tavrel
