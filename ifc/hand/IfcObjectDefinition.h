// The hand-written part of TIfcObjectDefinition (included by ifc/generated/IfcClassesRoot.h).
#pragma once

namespace tavrel {

class TTavrelIfcMapping;
class TTransformNode;

class TIfcObjectDefinition : public TIfcObjectDefinitionGen {
  TAVREL_COMPONENT(TIfcObjectDefinition, TIfcDefinitionSelect)

 public:
  using TIfcObjectDefinitionGen::TIfcObjectDefinitionGen;
  // A new transform ("IFC_ClassName", "IFC_Name", "IFC_Description") holding the groups of the
  // aggregated parts; the caller owns it. Null when this object is already being built in this
  // conversion (an aggregation cycle, with a warning).
  virtual TTransformNode* BuildNode(TTavrelIfcMapping& Mapping);
  // Records that this object is decomposed into Child: a new TIfcRelAggregates (owned by this
  // object's owner) relating the two, in IsDecomposedBy here and in Decomposes of Child. Every
  // call makes a relationship of its own.
  void AddIsDecomposedBy(TIfcObjectDefinition* Child);
};

}  // namespace tavrel
