// The pair of interpolator keys around a fraction.
#pragma once

#include <cstdint>

#include "base/TavrelLists.h"

namespace tavrel {

// Keys: non-empty, non-decreasing. 0 when Fraction <= the first key, Keys.Count() when Fraction
// >= the last one (T untouched in both cases); else B, the first key above Fraction, naming the
// pair B - 1, B with T the position between them (0 between equal keys).
inline int32_t FindKeyRange(const TSingleList& Keys, float Fraction, float& T) {
  const int32_t Count = static_cast<int32_t>(Keys.Count());
  // Every index below stays within 0 .. Count - 1.
  const float* K = Keys.ItemsPointer();
  if (Count == 0 || Fraction <= K[0]) return 0;
  if (Fraction >= K[Count - 1]) return Count;
  int32_t A = 0, B = Count - 1;
  while (B - A > 1) {
    const int32_t M = (A + B) / 2;
    if (K[M] > Fraction)
      B = M;
    else
      A = M;
  }
  T = K[A] < K[B] ? (Fraction - K[A]) / (K[B] - K[A]) : 0.0f;
  return B;
}

}  // namespace tavrel
