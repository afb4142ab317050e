/*
 * Eases the position inside a key interval along a cubic Bezier curve from (0, 0) to (1, 1).
 * OptimizeControlPoints samples one curve per control point ahead of time, and EasedFraction reads
 * those tables, or samples the curve anew on each call when they do not match. KeyRange gives the
 * range and linear fraction in the form EasedIntervalFraction takes.
 */
#include "base/TavrelLog.h"
#include "math/TavrelCurves.h"
#include "x3d/nodes/X3DKeyRange.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"

namespace tavrel {

const TX3DNodeClassInfo& TAbstractCubicBezierInterpolatorNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractCubicBezierInterpolatorNode", &TAbstractCubicBezierInterpolatorNodeGen::StaticClassInfo(), nullptr,
      "X3DCubicBezierInterpolator");
  return Info;
}

TAbstractCubicBezierInterpolatorNode::~TAbstractCubicBezierInterpolatorNode() = default;

// Dividing by CurveSamples - 1 puts the first sample at parameter 0 and the last at 1, so both end
// points are included.
TAbstractCubicBezierInterpolatorNode::TCalculatedCurve2DRec TAbstractCubicBezierInterpolatorNode::CalculateCurve(
    const TVector4& ControlPoint) {
  const TVector2 Points[4] = {TVector2(0, 0), TVector2(ControlPoint.X, ControlPoint.Y),
                              TVector2(ControlPoint.Z, ControlPoint.W), TVector2(1, 1)};
  TCalculatedCurve2DRec Curve;
  for (int32_t I = 0; I < CurveSamples; ++I)
    Curve.Samples[I] = CubicBezier2D(static_cast<float>(I) / (CurveSamples - 1), Points);
  return Curve;
}

// Samples are evenly spaced in the curve parameter, not in X, hence the binary search. It relies
// on X never decreasing along the samples, which holds when both control X values lie in 0 .. 1.
float TAbstractCubicBezierInterpolatorNode::CurveValue(float X, const TCalculatedCurve2DRec& Curve) {
  const TVector2* S = Curve.Samples;
  if (X <= S[0].X) return S[0].Y;
  if (X >= S[CurveSamples - 1].X) return S[CurveSamples - 1].Y;
  int32_t Lower = 0, Upper = CurveSamples - 1;
  while (Upper - Lower > 1) {
    const int32_t Middle = (Lower + Upper) / 2;
    if (X > S[Middle].X)
      Lower = Middle;
    else
      Upper = Middle;
  }
  // Equal X values would divide by zero, so the lower Y is used then. Between (0.2, 0.1) and (0.4,
  // 0.5), X = 0.3 gives position 0.5 and result 0.3.
  const float Position = S[Upper].X > S[Lower].X ? (X - S[Lower].X) / (S[Upper].X - S[Lower].X) : 0.0f;
  return S[Lower].Y + (S[Upper].Y - S[Lower].Y) * Position;
}

void TAbstractCubicBezierInterpolatorNode::OptimizeControlPoints(const TAbstractCubicBezierInterpolatorNode* Source) {
  FCalculatedCurves = std::make_unique<std::vector<TCalculatedCurve2DRec>>();
  if (Source && Source->FCalculatedCurves) {
    *FCalculatedCurves = *Source->FCalculatedCurves;
    return;
  }
  const TVector4List& Points = FdControlPoints->Items();
  FCalculatedCurves->reserve(static_cast<size_t>(Points.Count()));
  for (const TVector4& P : Points) FCalculatedCurves->push_back(CalculateCurve(P));
}

float TAbstractCubicBezierInterpolatorNode::EasedFraction(float T, int32_t Interval) {
  const TVector4List& Points = FdControlPoints->Items();
  // Only the counts are compared: after changing points without changing their number,
  // OptimizeControlPoints has to run again.
  if (FCalculatedCurves && static_cast<int64_t>(FCalculatedCurves->size()) == Points.Count())
    return CurveValue(T, (*FCalculatedCurves)[static_cast<size_t>(Interval)]);
  if (!FSlowWarningDone) {
    FSlowWarningDone = true;
    LogWarningNoCategory(
        "Using CubicBezierXxxInterpolator without calling OptimizeControlPoints beforehand, this is slow. Better call "
        "OptimizeControlPoints once the FdControlPoints is settled.");
  }
  return CurveValue(T, CalculateCurve(Points[Interval]));
}

TX3DNode* TAbstractCubicBezierInterpolatorNode::DeepCopyContents(TX3DNodeDeepCopyState* CopyState) {
  TX3DNode* Copy = TAbstractCubicBezierInterpolatorNodeGen::DeepCopyContents(CopyState);
  // The copy ends up with tables even when this node has none, as its own points are sampled then.
  if (auto* C = dynamic_cast<TAbstractCubicBezierInterpolatorNode*>(Copy)) C->OptimizeControlPoints(this);
  return Copy;
}

int32_t TAbstractCubicBezierInterpolatorNode::KeyRange(float Fraction, float& T) const {
  return FindKeyRange(FdKey->Items(), Fraction, T);
}

// Range must be at least 1. With 3 control points, range 3 uses point 2 and range 4 returns T
// unchanged.
float TAbstractCubicBezierInterpolatorNode::EasedIntervalFraction(int32_t Range, float T) {
  // An interval without a control point stays linear.
  if (Range - 1 < FdControlPoints->Count()) return EasedFraction(T, Range - 1);
  return T;
}

}  // namespace tavrel
