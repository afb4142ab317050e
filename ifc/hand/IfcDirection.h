// The hand-written part of TIfcDirection (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcDirection : public TIfcDirectionGen {
  TAVREL_COMPONENT(TIfcDirection, TIfcPersistent)

 public:
  using TIfcDirectionGen::TIfcDirectionGen;
  // The one-argument constructor, then DirectionRatios set to Value.
  TIfcDirection(TComponent* Owner, const TVector3& Value);
};

}  // namespace tavrel
