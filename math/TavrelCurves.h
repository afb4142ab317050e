// Curve evaluation: a point of a 2D cubic Bezier segment, and three piecewise-cubic splines from
// a scalar argument to a scalar value through keys: Catmull-Rom, Hermite with given tangents
// and Hermite with zero tangents (tense).
//
// Key i of a spline is (Arguments[i], Values[i]), arguments ascending. Outside the keys a spline
// gives the first or last value, or with Loop repeats with the period Last - First (a closed
// curve repeats the first value as the last key). A looping spline whose first and last
// arguments are equal has no period; outside its keys it gives the first or last value.
#pragma once

#include "base/TavrelLists.h"
#include "math/TavrelVectors.h"

namespace tavrel {

// T limited to 0 .. 1 (a NaN is left as it is).
TVector2 CubicBezier2D(float T, const TVector2 (&Points)[4]);

// The Catmull-Rom blend of the segment from V1 to V2 at T.
inline float CatmullRomSegment(float V0, float V1, float V2, float V3, float T) {
  const float T2 = T * T;
  const float T3 = T2 * T;
  return 0.5f * (2 * V1 + (V2 - V0) * T + (2 * V0 - 5 * V1 + 4 * V2 - V3) * T2 + (3 * V1 - V0 - 3 * V2 + V3) * T3);
}

// Each raises Exception when its lists differ in count, before anything else.
float CatmullRomSpline(float X, bool Loop, const TSingleList& Arguments, const TSingleList& Values);
// The tangents are slopes per key, used as given (not scaled by the segment length).
float HermiteSpline(float X, bool Loop, const TSingleList& Arguments, const TSingleList& Values,
                    const TSingleList& Tangents);
float HermiteTenseSpline(float X, bool Loop, const TSingleList& Arguments, const TSingleList& Values);

}  // namespace tavrel
