// Helpers of the IFC tests.
#pragma once

#include <vector>

#include "math/TavrelVectors.h"

namespace tavrel {

// The components of a vector, for exact comparisons with readable failures.
inline std::vector<float> Comps(const TVector2& V) { return {V.X, V.Y}; }
inline std::vector<float> Comps(const TVector3& V) { return {V.X, V.Y, V.Z}; }
inline std::vector<float> Comps(const TVector4& V) { return {V.X, V.Y, V.Z, V.W}; }

}  // namespace tavrel
