// KeySensor: key presses and releases as X3D events (action keys, text, modifiers). Included by
// x3d/nodes/generated/X3DNodesKeyDeviceSensor.h after the class it builds on; include that.
#pragma once

namespace tavrel {

// The X3D action-key code of Key: F1..F12 1..12, Home 13, End 14, PageUp 15, PageDown 16, the
// arrows up, down, left, right 17..20; 0 for every other key.
int32_t ActionKeyCode(TKey Key);

class TKeySensorNode : public TKeySensorNodeGen {
  TAVREL_X3D_NODE(TKeySensorNode, TKeySensorNodeGen)
 public:
  using TKeySensorNodeGen::TKeySensorNodeGen;
  void KeyDown(TKey Key, const std::string& KeyString, const TX3DTime& Time) override;
  void KeyUp(TKey Key, const std::string& KeyString, const TX3DTime& Time) override;
  bool AltPressed = false;
  bool ControlPressed = false;
  bool ShiftPressed = false;
};

}  // namespace tavrel
