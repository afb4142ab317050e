// The hand-written part of TIfcCartesianPoint (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcCartesianPoint : public TIfcCartesianPointGen {
  TAVREL_COMPONENT(TIfcCartesianPoint, TIfcPoint)

 public:
  using TIfcCartesianPointGen::TIfcCartesianPointGen;
  // The one-argument constructor, then Coordinates set to Value.
  TIfcCartesianPoint(TComponent* Owner, const TVector3& Value);
};

}  // namespace tavrel
