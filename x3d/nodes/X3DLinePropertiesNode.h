// LineProperties: the line type its "linetype" number stands for. Included by
// x3d/nodes/generated/X3DNodesShape.h after the class it builds on; include that.
#pragma once

#include <cstdint>

namespace tavrel {

enum TLineType : uint8_t;

class TLinePropertiesNode : public TLinePropertiesNodeGen {
  TAVREL_X3D_NODE(TLinePropertiesNode, TLinePropertiesNodeGen)
 public:
  using TLinePropertiesNodeGen::TLinePropertiesNodeGen;
  // "linetype" 1 to 5: solid, dashed, dotted, dash-dot, dash-dot-dot; any other value solid.
  // The renderer uses it (and "linewidthScaleFactor") only when "applied" is TRUE.
  TLineType LineType() const;
};

}  // namespace tavrel
