// The hand-written part of TIfcCartesianPointList2D (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcCartesianPointList2D : public TIfcCartesianPointList2DGen {
  TAVREL_COMPONENT(TIfcCartesianPointList2D, TIfcCartesianPointList_Spec)

 public:
  using TIfcCartesianPointList2DGen::TIfcCartesianPointList2DGen;
  // The points with Z 0.
  void UpdateCoordinate(TCoordinateNode* Coordinate) override;
};

}  // namespace tavrel
