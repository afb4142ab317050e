// The hand-written part of TIfcAxis2Placement2D (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcAxis2Placement2D : public TIfcAxis2Placement2DGen {
  TAVREL_COMPONENT(TIfcAxis2Placement2D, TIfcPlacement)

 public:
  using TIfcAxis2Placement2DGen::TIfcAxis2Placement2DGen;
  // The rotation around +Z that turns +X into P(0). A P(0) too short for its angle is taken as the
  // X axis, with a warning.
  void GetTransform(TVector3& Translation, TVector4& Rotation) const override;
  // Axis 0: the X and Y of RefDirection normalised, (1, 0) without it; axis 1: that turned a
  // quarter counter-clockwise. EInternalError for another axis. Computed on every call.
  TVector2 P(int32_t Axis) const;
};

}  // namespace tavrel
