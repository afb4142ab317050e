// The hand-written part of TIfcCartesianTransformationOperator3D (included by
// ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcCartesianTransformationOperator3D : public TIfcCartesianTransformationOperator3DGen {
  TAVREL_COMPONENT(TIfcCartesianTransformationOperator3D, TIfcCartesianTransformationOperator)

 public:
  using TIfcCartesianTransformationOperator3DGen::TIfcCartesianTransformationOperator3DGen;
  // The stored direction of Axis3, (0, 0, 1) without it.
  TVector3 Axis3Value() const override;
};

}  // namespace tavrel
