// The hand-written part of TIfcMappedItem (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcMappedItem : public TIfcMappedItemGen {
  TAVREL_COMPONENT(TIfcMappedItem, TIfcRepresentationItem)

 public:
  using TIfcMappedItemGen::TIfcMappedItemGen;
  // The target Transform (MappingTarget) over the origin Transform (the inverse of the map's
  // MappingOrigin) over the group of the mapped representation's items.
  TAbstractChildNode* BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product, TAppearanceNode* SurfaceAppearance,
                                TAppearanceNode* CurveAppearance) override;
};

}  // namespace tavrel
