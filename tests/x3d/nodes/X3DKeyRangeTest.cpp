// FindKeyRange over the keys of an interpolator.
#include "X3DNodesTestUtils.h"
#include "x3d/nodes/X3DKeyRange.h"

namespace x3dtest {
namespace {

TSingleList Keys(std::initializer_list<float> Items) {
  TSingleList L;
  for (float F : Items) L.Add(F);
  return L;
}

TEST(X3DKeyRange, Cases) {
  struct TCase {
    std::initializer_list<float> Keys;
    float Fraction;
    // 0 means at or before the first key and the key count means at or past the last. Otherwise it
    // is the index of the range's right key.
    int32_t Result;
    float T;  // -1: not written
  };
  // With keys a quarter apart, 0.3 lies in the range ending at index 2, and T is (0.3 - 0.25) /
  // 0.25 = 0.2. At the doubled key 0.5 the later one counts, so the range starts after the jump. A
  // single key that is hit exactly counts as the first.
  const TCase Cases[] = {
      {{0, 0.5f, 1}, 0.75f, 2, 0.5f}, {{0, 1}, 0, 0, -1},         {{0, 1}, 1, 2, -1},
      {{0, 1}, 2, 2, -1},             {{0, 1}, -1, 0, -1},        {{0, 0.5f, 0.5f, 1}, 0.5f, 3, 0},
      {{0, 1}, 0.25f, 1, 0.25f},      {{0.5f}, 0.5f, 0, -1},      {{0, 0.25f, 0.5f, 0.75f, 1}, 0.3f, 2, 0.2f},
  };
  for (const TCase& C : Cases) {
    float T = -1;
    EXPECT_EQ(FindKeyRange(Keys(C.Keys), C.Fraction, T), C.Result) << C.Fraction;
    EXPECT_NEAR(T, C.T, 1e-6f) << C.Fraction;
  }
}

}  // namespace
}  // namespace x3dtest
