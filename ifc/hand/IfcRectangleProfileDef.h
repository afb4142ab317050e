// The hand-written part of TIfcRectangleProfileDef (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcRectangleProfileDef : public TIfcRectangleProfileDefGen {
  TAVREL_COMPONENT(TIfcRectangleProfileDef, TIfcParameterizedProfileDef)

 public:
  using TIfcRectangleProfileDefGen::TIfcRectangleProfileDefGen;
  // Five points counter-clockwise from (-XDim/2, -YDim/2), the first repeated, moved by Position;
  // Convex untouched.
  void UpdateCrossSection(TVector2List& CrossSection, bool& Convex, const std::string& UsageDescription) override;
};

}  // namespace tavrel
