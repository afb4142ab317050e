// The hand-written part of TIfcTextStyleFontModel (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcTextStyleFontModel : public TIfcTextStyleFontModelGen {
  TAVREL_COMPONENT(TIfcTextStyleFontModel, TIfcPreDefinedTextFont)

 public:
  using TIfcTextStyleFontModelGen::TIfcTextStyleFontModelGen;
  // The Value of FontSize when it is a positive length or a length measure (unchanged: no unit
  // conversion, zero and negative sizes too); false (Size untouched) otherwise.
  bool FindFontSize(float& Size) const;
};

}  // namespace tavrel
