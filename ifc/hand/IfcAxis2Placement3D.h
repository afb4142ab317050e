// The hand-written part of TIfcAxis2Placement3D (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcAxis2Placement3D : public TIfcAxis2Placement3DGen {
  TAVREL_COMPONENT(TIfcAxis2Placement3D, TIfcPlacement)

 public:
  using TIfcAxis2Placement3DGen::TIfcAxis2Placement3DGen;
  // The rotation that turns the standard axes into P(0), P(1), P(2).
  void GetTransform(TVector3& Translation, TVector4& Rotation) const override;
  // The placement's X (0), Y (1) and Z (2) axes from Axis and RefDirection; EInternalError for
  // another AxisCoord. Computed on every call.
  TVector3 P(int32_t AxisCoord) const;
};

}  // namespace tavrel
