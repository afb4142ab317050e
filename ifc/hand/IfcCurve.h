// The hand-written part of TIfcCurve (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcCurve : public TIfcCurveGen {
  TAVREL_COMPONENT(TIfcCurve, TIfcGeometricRepresentationItem)

 public:
  using TIfcCurveGen::TIfcCurveGen;
  // Appends the outline of the curve (X and Y of its points) to CrossSection and sets Convex
  // when it reads one. This form builds the curve's own node with a temporary mapping and reads
  // the line geometry of its Shape (or of the Shape's proxy), moved by a Transform around it.
  virtual void UpdateCrossSection(TVector2List& CrossSection, bool& Convex);
};

}  // namespace tavrel
