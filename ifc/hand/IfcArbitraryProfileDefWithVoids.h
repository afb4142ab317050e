// The hand-written part of TIfcArbitraryProfileDefWithVoids (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcArbitraryProfileDefWithVoids : public TIfcArbitraryProfileDefWithVoidsGen {
  TAVREL_COMPONENT(TIfcArbitraryProfileDefWithVoids, TIfcArbitraryClosedProfileDef)

 public:
  using TIfcArbitraryProfileDefWithVoidsGen::TIfcArbitraryProfileDefWithVoidsGen;
  // The outer curve alone: the voids of InnerCurves are not cut out.
  void UpdateCrossSection(TVector2List& CrossSection, bool& Convex, const std::string& UsageDescription) override;
};

}  // namespace tavrel
