#include "math/TavrelCurves.h"

#include <cmath>

#include "base/TavrelExceptions.h"

namespace tavrel {

TVector2 CubicBezier2D(float T, const TVector2 (&Points)[4]) {
  if (T < 0)
    T = 0;
  else if (T > 1)
    T = 1;
  const float S = 1 - T;
  const float C0 = S * S * S, C1 = 3 * S * S * T, C2 = 3 * T * T * S, C3 = T * T * T;
  return {Points[0].X * C0 + Points[1].X * C1 + Points[2].X * C2 + Points[3].X * C3,
          Points[0].Y * C0 + Points[1].Y * C1 + Points[2].Y * C2 + Points[3].Y * C3};
}

namespace {

// The common part of the splines: the value outside the keys, or the segment at X. Segment
// receives the key index I (the segment from key I - 1 to key I) and the local parameter.
template <class TSegment>
float EvaluateSpline(float X, bool Loop, const TSingleList& Arguments, const TSingleList& Values,
                     TSegment&& Segment) {
  const int64_t N = Arguments.Count();
  if (N == 0) return 0;
  const float* A = Arguments.ItemsPointer();
  const float* V = Values.ItemsPointer();
  if (N == 1) return V[0];
  const float First = A[0], Last = A[N - 1], Range = Last - First;
  // Without a period (Range 0, or not finite) a loop cannot wrap: it ends like a plain spline.
  const bool CanWrap = Loop && Range > 0 && std::isfinite(Range);
  if (X < First) {
    if (!CanWrap) return V[0];
    // Moves X up by whole periods: with keys from 0 to 2, X = -3 needs ceil(1.5) = 2 periods and
    // becomes 1.
    X = X + Range * std::ceil((First - X) / Range);
  } else if (X > Last) {
    if (!CanWrap) return V[N - 1];
    X = X - Range * std::ceil((X - Last) / Range);
  }
  int64_t I = 1;
  while (I + 1 < N && X > A[I]) ++I;
  const float T = (X - A[I - 1]) / (A[I] - A[I - 1]);
  return Segment(I, T);
}

}  // namespace

float CatmullRomSpline(float X, bool Loop, const TSingleList& Arguments, const TSingleList& Values) {
  if (Arguments.Count() != Values.Count())
    throw Exception("CatmullRomSpline: Arguments and Values lists must have equal count");
  const float* V = Values.ItemsPointer();
  const int64_t N = Values.Count();
  return EvaluateSpline(X, Loop, Arguments, Values, [&](int64_t I, float T) {
    // When looping, the first and last keys are the same point, so the neighbour lies one key
    // further in: with four keys, V[2] precedes V[0] and V[1] follows V[3]. Otherwise the end
    // value is doubled.
    const float V0 = I != 1 ? V[I - 2] : (Loop ? V[N - 2] : V[0]);
    const float V3 = I + 1 != N ? V[I + 1] : (Loop ? V[1] : V[N - 1]);
    return CatmullRomSegment(V0, V[I - 1], V[I], V3, T);
  });
}

float HermiteSpline(float X, bool Loop, const TSingleList& Arguments, const TSingleList& Values,
                    const TSingleList& Tangents) {
  if (Arguments.Count() != Values.Count() || Arguments.Count() != Tangents.Count())
    throw Exception("HermiteSpline: Arguments and Values and Tangents lists must have equal count");
  const float* V = Values.ItemsPointer();
  const float* Tn = Tangents.ItemsPointer();
  return EvaluateSpline(X, Loop, Arguments, Values, [&](int64_t I, float T) {
    const float T2 = T * T, T3 = T2 * T;
    // T runs from 0 to 1 per segment, so on a segment 2 long a tangent of 1 is a slope of 0.5
    // against X.
    const float H00 = 2 * T3 - 3 * T2 + 1, H10 = T3 - 2 * T2 + T, H01 = -2 * T3 + 3 * T2, H11 = T3 - T2;
    return H00 * V[I - 1] + H10 * Tn[I - 1] + H01 * V[I] + H11 * Tn[I];
  });
}

float HermiteTenseSpline(float X, bool Loop, const TSingleList& Arguments, const TSingleList& Values) {
  if (Arguments.Count() != Values.Count())
    throw Exception("HermiteTenseSpline: Arguments and Values lists must have equal count");
  const float* V = Values.ItemsPointer();
  return EvaluateSpline(X, Loop, Arguments, Values, [&](int64_t I, float T) {
    const float T2 = T * T, T3 = T2 * T;
    // Without tangents the result stays between the two key values; T = 0.25 weighs them 0.84375
    // and 0.15625.
    const float H00 = 2 * T3 - 3 * T2 + 1, H01 = -2 * T3 + 3 * T2;
    return H00 * V[I - 1] + H01 * V[I];
  });
}

}  // namespace tavrel
