// The hand-written part of TIfcSpatialElement (included by ifc/generated/IfcClassesRoot.h).
#pragma once

namespace tavrel {

class TIfcElement;

class TIfcSpatialElement : public TIfcSpatialElementGen {
  TAVREL_COMPONENT(TIfcSpatialElement, TIfcProduct)

 public:
  using TIfcSpatialElementGen::TIfcSpatialElementGen;
  // Also the groups of the contained elements.
  TTransformNode* BuildNode(TTavrelIfcMapping& Mapping) override;
  // Adds Product to the containment relationship of this element: the one of ContainsElements
  // when there is exactly one (relating this element), else a new one. An element records the
  // relationship in its ContainedInStructure; other products record nothing.
  void AddContainedElement(TIfcProduct* Product);
  // Appends the elements of every relationship of ContainsElements, in order, to List (not
  // cleared first; other products are left out).
  void GetContainedElements(TObjectListOf<TIfcElement>& List) const;
};

}  // namespace tavrel
