// Small helpers shared by the sources of the geometry nodes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "x3d/nodes/generated/X3DNodesAbstract.h"

namespace tavrel::internal {

inline constexpr float Pi = 3.14159265358979323846f;

// A count clamped to what a 32-bit counter holds (0 for none).
inline uint32_t Clamp32(int64_t N) {
  if (N <= 0) return 0;
  return N > int64_t(std::numeric_limits<uint32_t>::max()) ? std::numeric_limits<uint32_t>::max() : uint32_t(N);
}

// "slices" when 3 or more, else DefaultSlices (at least 3); "stacks" when 1 or more, else
// DefaultStacks (at least 1).
inline int32_t EffectiveSlices(int32_t Slices) { return Slices >= 3 ? Slices : std::max(3, DefaultSlices); }
inline int32_t EffectiveStacks(int32_t Stacks) { return Stacks >= 1 ? Stacks : std::max(1, DefaultStacks); }

}  // namespace tavrel::internal

// The bodies of a geometry node that draws nothing: an empty local box, no vertices, no
// triangles.
#define TAVREL_X3D_EMPTY_GEOMETRY(ClassT)                                                                   \
  TBox3D ClassT::LocalBoundingBox(const TX3DGraphTraverseState&, TAbstractGeometryNode*,                      \
                                  const TX3DGraphTraverseState*) {                                            \
    return TBox3D::Empty();                                                                                   \
  }                                                                                                           \
  uint32_t ClassT::VerticesCount(const TX3DGraphTraverseState&, TAbstractGeometryNode*,                       \
                                 const TX3DGraphTraverseState*) {                                             \
    return 0;                                                                                                 \
  }                                                                                                           \
  uint32_t ClassT::TrianglesCount(const TX3DGraphTraverseState&, TAbstractGeometryNode*,                      \
                                  const TX3DGraphTraverseState*) {                                            \
    return 0;                                                                                                 \
  }
