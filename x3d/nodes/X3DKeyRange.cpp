/*
 * Bisects non-decreasing keys for the pair around a fraction: keys 0, 0.5, 1 with fraction 0.75
 * return 2 and set T to 0.5.
 */
#include "x3d/nodes/X3DKeyRange.h"

namespace tavrel {

int32_t FindKeyRange(const TSingleList& Keys, float Fraction, float& T) {
  const int32_t Count = static_cast<int32_t>(Keys.Count());
  if (Count == 0 || Fraction <= Keys[0]) return 0;
  if (Fraction >= Keys[Count - 1]) return Count;
  int32_t A = 0, B = Count - 1;
  while (B - A > 1) {
    const int32_t M = (A + B) / 2;
    if (Keys[M] > Fraction)
      B = M;
    else
      A = M;
  }
  T = Keys[A] < Keys[B] ? (Fraction - Keys[A]) / (Keys[B] - Keys[A]) : 0.0f;
  return B;
}

}  // namespace tavrel
