// The pair of interpolator keys around a fraction.
#pragma once

#include <cstdint>

#include "base/TavrelLists.h"

namespace tavrel {

// Keys: non-empty, non-decreasing. 0 when Fraction <= the first key, Keys.Count() when Fraction
// >= the last one (T untouched in both cases); else B, the first key above Fraction, naming the
// pair B - 1, B with T the position between them (0 between equal keys).
int32_t FindKeyRange(const TSingleList& Keys, float Fraction, float& T);

}  // namespace tavrel
