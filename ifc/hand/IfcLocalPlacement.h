// The hand-written part of TIfcLocalPlacement (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {


class TIfcLocalPlacement : public TIfcLocalPlacementGen {
  TAVREL_COMPONENT(TIfcLocalPlacement, TIfcObjectPlacement)

 public:
  using TIfcLocalPlacementGen::TIfcLocalPlacementGen;
  // Also the translation and rotation of RelativePlacement, when set.
  void UpdateNode(TTavrelIfcMapping& Mapping, TTransformNode* Transform) override;
};

}  // namespace tavrel
