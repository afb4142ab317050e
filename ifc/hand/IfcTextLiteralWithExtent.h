// The hand-written part of TIfcTextLiteralWithExtent (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TIfcTextLiteralWithExtent : public TIfcTextLiteralWithExtentGen {
  TAVREL_COMPONENT(TIfcTextLiteralWithExtent, TIfcTextLiteral)

 public:
  using TIfcTextLiteralWithExtentGen::TIfcTextLiteralWithExtentGen;
  std::string GetBoxAlignment() const override { return BoxAlignment(); }
};

}  // namespace tavrel
