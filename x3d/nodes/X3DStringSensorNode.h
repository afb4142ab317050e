// StringSensor: typed text, reported on every change and finished by Enter. Included by
// x3d/nodes/generated/X3DNodesKeyDeviceSensor.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TStringSensorNode : public TStringSensorNodeGen {
  TAVREL_X3D_NODE(TStringSensorNode, TStringSensorNodeGen)
 public:
  using TStringSensorNodeGen::TStringSensorNodeGen;
  void KeyDown(TKey Key, const std::string& KeyString, const TX3DTime& Time) override;
  // The text entered since the last Enter (UTF-8).
  const std::string& EnteredText() const { return FText; }
  bool Active() const { return FActive; }

 private:
  std::string FText;
  bool FActive = false;
};

}  // namespace tavrel
