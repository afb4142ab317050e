// CubicBezierCoordinateInterpolator: groups of points, one group per key, eased per key interval.
// Included by x3d/nodes/generated/X3DNodesCubicBezierInterpolators.h after the class it builds
// on; include that.
#pragma once

namespace tavrel {

class TCubicBezierCoordinateInterpolatorNode : public TCubicBezierCoordinateInterpolatorNodeGen {
  TAVREL_X3D_NODE(TCubicBezierCoordinateInterpolatorNode, TCubicBezierCoordinateInterpolatorNodeGen)
 public:
  explicit TCubicBezierCoordinateInterpolatorNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  // Output := Count items interpolated between Source1 from Index1 and Source2 from Index2.
  virtual void InterpolateKeyValues(TMFVec3f& Output, float T, const TMFVec3f& Source1, const TMFVec3f& Source2,
                                    int64_t Index1, int64_t Index2, int64_t Count);

 private:
  void SetFractionReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
};

}  // namespace tavrel
