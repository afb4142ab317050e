// The base of the sensors that the keyboard drives. Included by
// x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on; include that.
#pragma once

#include <cstdint>
#include <string>

namespace tavrel {

enum TKey : uint8_t;

class TAbstractKeyDeviceSensorNode : public TAbstractKeyDeviceSensorNodeGen {
  TAVREL_X3D_NODE(TAbstractKeyDeviceSensorNode, TAbstractKeyDeviceSensorNodeGen)
 public:
  using TAbstractKeyDeviceSensorNodeGen::TAbstractKeyDeviceSensorNodeGen;
  // A key went down (or repeats) or up; KeyString is the text it produced (may be empty).
  virtual void KeyDown(TKey Key, const std::string& KeyString, const TX3DTime& Time) {}
  virtual void KeyUp(TKey Key, const std::string& KeyString, const TX3DTime& Time) {}
};

}  // namespace tavrel
