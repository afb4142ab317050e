// The hand-written part of TIfcCartesianTransformationOperator3DnonUniform (included by
// ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcCartesianTransformationOperator3DnonUniform : public TIfcCartesianTransformationOperator3DnonUniformGen {
  TAVREL_COMPONENT(TIfcCartesianTransformationOperator3DnonUniform, TIfcCartesianTransformationOperator3D)

 public:
  using TIfcCartesianTransformationOperator3DnonUniformGen::TIfcCartesianTransformationOperator3DnonUniformGen;
  // Scale2 and Scale3, or Scl where they are 0.
  float Scl2() const override { return Scale2() != 0 ? Scale2() : Scl(); }
  float Scl3() const override { return Scale3() != 0 ? Scale3() : Scl(); }
};

}  // namespace tavrel
