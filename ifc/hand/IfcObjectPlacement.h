// The hand-written part of TIfcObjectPlacement (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TTavrelIfcMapping;
class TTransformNode;
class TIfcObjectPlacement : public TIfcObjectPlacementGen {
  TAVREL_COMPONENT(TIfcObjectPlacement, TIfcPersistent)

 public:
  using TIfcObjectPlacementGen::TIfcObjectPlacementGen;
  // A new transform for this placement alone ("IFC_ClassName", "IFC_Name" of the component name),
  // set up by UpdateNode. The caller owns it.
  TTransformNode* BuildNode(TTavrelIfcMapping& Mapping);
  // Records this placement and its PlacementRelTo in the mapping while it builds a root; this
  // base sets no translation or rotation.
  virtual void UpdateNode(TTavrelIfcMapping& Mapping, TTransformNode* Transform);
};

}  // namespace tavrel
