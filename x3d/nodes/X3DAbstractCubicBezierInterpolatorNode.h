// The base of the interpolators that ease each key interval along its own cubic Bezier timing
// curve from (0, 0) through the interval's control points (x1, y1), (x2, y2) to (1, 1): X is the
// linear fraction within the interval, Y the eased one. Each curve is kept as 11 samples once
// OptimizeControlPoints ran. Included by x3d/nodes/generated/X3DNodesAbstract.h after the class
// it builds on; include that.
#pragma once

#include <memory>
#include <vector>

#include "math/TavrelVectors.h"

namespace tavrel {

class TAbstractCubicBezierInterpolatorNode : public TAbstractCubicBezierInterpolatorNodeGen {
  TAVREL_X3D_NODE(TAbstractCubicBezierInterpolatorNode, TAbstractCubicBezierInterpolatorNodeGen)
 public:
  using TAbstractCubicBezierInterpolatorNodeGen::TAbstractCubicBezierInterpolatorNodeGen;
  ~TAbstractCubicBezierInterpolatorNode() override;

  static constexpr int32_t CurveSamples = 11;
  // One curve at parameters 0, 0.1, ..., 1.
  struct TCalculatedCurve2DRec {
    TVector2 Samples[CurveSamples];
  };

  // Samples every control point (or copies the samples of Source, when it has them). Later
  // changes of controlPoints are not followed: another count falls back to the slow path.
  void OptimizeControlPoints(const TAbstractCubicBezierInterpolatorNode* Source = nullptr);
  // nullptr until OptimizeControlPoints.
  const std::vector<TCalculatedCurve2DRec>* CalculatedCurves() const { return FCalculatedCurves.get(); }
  // T eased by the curve of key interval Interval (which has a control point).
  float EasedFraction(float T, int32_t Interval);
  static TCalculatedCurve2DRec CalculateCurve(const TVector4& ControlPoint);
  // The Y at X, linear between the samples around it.
  static float CurveValue(float X, const TCalculatedCurve2DRec& Curve);

  // A copy always has samples.
  TX3DNode* DeepCopyContents(TX3DNodeDeepCopyState* CopyState) override;

 protected:
  // The key range of Fraction (the interpolators' key search on "key").
  int32_t KeyRange(float Fraction, float& T) const;
  // The fraction of an interval after its easing: Range is KeyRange's result (1 .. key count - 1).
  float EasedIntervalFraction(int32_t Range, float T);

 private:
  std::unique_ptr<std::vector<TCalculatedCurve2DRec>> FCalculatedCurves;
  bool FSlowWarningDone = false;
};

}  // namespace tavrel
