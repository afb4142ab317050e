// CubicBezier2DOrientationInterpolator: angles about a fixed axis, eased per key interval, sent as rotations.
// Included by x3d/nodes/generated/X3DNodesCubicBezierInterpolators.h after the class it builds
// on; include that.
#pragma once

namespace tavrel {

class TCubicBezier2DOrientationInterpolatorNode : public TCubicBezier2DOrientationInterpolatorNodeGen {
  TAVREL_X3D_NODE(TCubicBezier2DOrientationInterpolatorNode, TCubicBezier2DOrientationInterpolatorNodeGen)
 public:
  explicit TCubicBezier2DOrientationInterpolatorNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

 private:
  void SetFractionReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
};

}  // namespace tavrel
