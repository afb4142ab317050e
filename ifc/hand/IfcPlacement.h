// The hand-written part of TIfcPlacement (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {


class TIfcPlacement : public TIfcPlacementGen {
  TAVREL_COMPONENT(TIfcPlacement, TIfcRepresentationItem)

 public:
  using TIfcPlacementGen::TIfcPlacementGen;
  // Translation from Location (zero unless it is a cartesian point); this base gives the rotation
  // (0, 0, 0, 0).
  virtual void GetTransform(TVector3& Translation, TVector4& Rotation) const;
};

}  // namespace tavrel
