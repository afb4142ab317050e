// The hand-written part of TIfcArbitraryClosedProfileDef (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcArbitraryClosedProfileDef : public TIfcArbitraryClosedProfileDefGen {
  TAVREL_COMPONENT(TIfcArbitraryClosedProfileDef, TIfcProfileDef)

 public:
  using TIfcArbitraryClosedProfileDefGen::TIfcArbitraryClosedProfileDefGen;
  // The outline of OuterCurve; nothing without it.
  void UpdateCrossSection(TVector2List& CrossSection, bool& Convex, const std::string& UsageDescription) override;
};

}  // namespace tavrel
