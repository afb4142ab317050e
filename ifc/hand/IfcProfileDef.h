// The hand-written part of TIfcProfileDef (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcProfileDef : public TIfcProfileDefGen {
  TAVREL_COMPONENT(TIfcProfileDef, TIfcPersistent)

 public:
  using TIfcProfileDefGen::TIfcProfileDefGen;
  // Appends the profile's outline to CrossSection (the caller passes an empty list and Convex
  // true; an override may clear Convex). UsageDescription names the attribute through which the
  // profile is used, for the warnings. This base warns that the class is unsupported and adds
  // nothing.
  virtual void UpdateCrossSection(TVector2List& CrossSection, bool& Convex, const std::string& UsageDescription);
};

}  // namespace tavrel
