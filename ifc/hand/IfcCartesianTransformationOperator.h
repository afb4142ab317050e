// The hand-written part of TIfcCartesianTransformationOperator (included by
// ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcCartesianTransformationOperator : public TIfcCartesianTransformationOperatorGen {
  TAVREL_COMPONENT(TIfcCartesianTransformationOperator, TIfcRepresentationItem)

 public:
  using TIfcCartesianTransformationOperatorGen::TIfcCartesianTransformationOperatorGen;
  // The uniform scale: Scale, or 1 when it is 0.
  float Scl() const { return Scale() != 0 ? Scale() : 1.0f; }
  // The scales along the second and third axes; Scl here.
  virtual float Scl2() const { return Scl(); }
  virtual float Scl3() const { return Scl(); }
  // The third axis; (0, 0, 1) here.
  virtual TVector3 Axis3Value() const { return TVector3(0, 0, 1); }
  // The operator as the translation (LocalOrigin), the rotation of the three axes (as they are
  // stored: neither normalised nor made orthogonal) and the per-axis scale.
  virtual void GetTransformation(TVector3& Translation, TVector4& Rotation, TVector3& Scale) const;
  // The stored directions of Axis1 and Axis2, (1, 0, 0) and (0, 1, 0) without them.
  TVector3 Axis1Value() const;
  TVector3 Axis2Value() const;
};

}  // namespace tavrel
