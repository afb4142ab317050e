// VisibilitySensor: reports when its box becomes visible or invisible. Included by
// x3d/nodes/generated/X3DNodesEnvironmentalSensor.h after the class it builds on; include that.
#pragma once

#include "math/TavrelBoxes.h"

namespace tavrel {

class TVisibilitySensorNode : public TVisibilitySensorNodeGen {
  TAVREL_X3D_NODE(TVisibilitySensorNode, TVisibilitySensorNodeGen)
 public:
  using TVisibilitySensorNodeGen::TVisibilitySensorNodeGen;
  // The box of "size" around "center" in the sensor's coordinates; empty (with a warning) when a
  // size component is negative.
  TBox3D Box() const;
  // After a frame: whether any instance's box was in view. Sends isActive and enterTime or
  // exitTime only when that changed.
  void SetIsActive(bool Visible, const TX3DTime& Time);

 private:
  bool FVisible = false;
};

}  // namespace tavrel
