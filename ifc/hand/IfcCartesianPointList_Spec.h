// The hand-written part of TIfcCartesianPointList_Spec (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TCoordinateNode;

class TIfcCartesianPointList_Spec : public TIfcCartesianPointList_SpecGen {
  TAVREL_COMPONENT(TIfcCartesianPointList_Spec, TIfcGeometricRepresentationItem)

 public:
  using TIfcCartesianPointList_SpecGen::TIfcCartesianPointList_SpecGen;
  // Makes the "point" field of Coordinate hold exactly the list's points; none here.
  virtual void UpdateCoordinate(TCoordinateNode* Coordinate);
};

}  // namespace tavrel
