// CubicBezierPositionInterpolator: points eased per key interval.
// Included by x3d/nodes/generated/X3DNodesCubicBezierInterpolators.h after the class it builds
// on; include that.
#pragma once

namespace tavrel {

class TCubicBezierPositionInterpolatorNode : public TCubicBezierPositionInterpolatorNodeGen {
  TAVREL_X3D_NODE(TCubicBezierPositionInterpolatorNode, TCubicBezierPositionInterpolatorNodeGen)
 public:
  explicit TCubicBezierPositionInterpolatorNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

 private:
  void SetFractionReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
};

}  // namespace tavrel
