// The hand-written part of TIfcCartesianPointList3D (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcCartesianPointList3D : public TIfcCartesianPointList3DGen {
  TAVREL_COMPONENT(TIfcCartesianPointList3D, TIfcCartesianPointList_Spec)

 public:
  using TIfcCartesianPointList3DGen::TIfcCartesianPointList3DGen;
  void UpdateCoordinate(TCoordinateNode* Coordinate) override;
};

}  // namespace tavrel
