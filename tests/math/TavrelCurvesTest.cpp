#include <gtest/gtest.h>

#include <cmath>

#include "MathTestUtils.h"
#include "math/TavrelCurves.h"

using namespace tavrel;
using namespace mathtest;

TEST(Curves, CubicBezier2D) {
  const TVector2 P[4] = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
  EXPECT_TRUE(TVector2::PerfectlyEquals(CubicBezier2D(-1, P), P[0]));
  EXPECT_TRUE(TVector2::PerfectlyEquals(CubicBezier2D(0, P), P[0]));
  EXPECT_TRUE(TVector2::PerfectlyEquals(CubicBezier2D(2, P), P[3]));
  EXPECT_TRUE(TVector2::PerfectlyEquals(CubicBezier2D(1, P), P[3]));
  // 1/8 P0 + 3/8 P1 + 3/8 P2 + 1/8 P3.
  EXPECT_TRUE(TVector2::PerfectlyEquals(CubicBezier2D(0.5f, P), Vector2(2, 1.5f)));
  EXPECT_TRUE(std::isnan(CubicBezier2D(std::nanf(""), P).X));
}

namespace {

struct TKeys {
  TSingleList Arguments, Values, Tangents;
};

TKeys Peak() {
  TKeys K;
  K.Arguments.AddRange({0, 1, 2});
  K.Values.AddRange({0, 10, 0});
  K.Tangents.AddRange({0, 0, 0});
  return K;
}

}  // namespace

TEST(Curves, CommonRulesOfAllSplines) {
  TKeys Empty, One;
  One.Arguments.Add(2);
  One.Values.Add(7);
  One.Tangents.Add(100);
  const TKeys K = Peak();
  using TSpline = float (*)(float, bool, const TKeys&);
  const TSpline Splines[] = {
      [](float X, bool L, const TKeys& S) { return CatmullRomSpline(X, L, S.Arguments, S.Values); },
      [](float X, bool L, const TKeys& S) { return HermiteSpline(X, L, S.Arguments, S.Values, S.Tangents); },
      [](float X, bool L, const TKeys& S) { return HermiteTenseSpline(X, L, S.Arguments, S.Values); },
  };
  for (const TSpline Spline : Splines) {
    EXPECT_EQ(Spline(5, false, Empty), 0);
    EXPECT_EQ(Spline(5, true, Empty), 0);
    for (float X : {-100.f, 2.f, 3.f}) EXPECT_EQ(Spline(X, true, One), 7);
    EXPECT_EQ(Spline(-5, false, K), 0);
    EXPECT_EQ(Spline(3, false, K), 0);
    EXPECT_EQ(Spline(1, false, K), 10);
    EXPECT_EQ(Spline(0, false, K), 0);
    EXPECT_EQ(Spline(2, false, K), 0);
    // Looping wraps by the range 2: 2.5 -> 0.5, -0.5 -> 1.5, 6.5 -> 0.5.
    EXPECT_EQ(Spline(2.5f, true, K), Spline(0.5f, true, K));
    EXPECT_EQ(Spline(-0.5f, true, K), Spline(1.5f, true, K));
    EXPECT_EQ(Spline(6.5f, true, K), Spline(0.5f, true, K));
    EXPECT_EQ(Spline(-3.5f, true, K), Spline(0.5f, true, K));
    // Without a period (equal first and last arguments) a loop ends like a plain spline.
    TKeys Flat = K;
    Flat.Arguments.AssignArray({1, 1, 1});
    EXPECT_EQ(Spline(-3, true, Flat), 0);
    EXPECT_EQ(Spline(4, true, Flat), 0);
  }
}

TEST(Curves, SplineValues) {
  TSingleList A{0, 1, 2}, V{0, 1, 2};
  // V0 repeats V1 in the first segment without a loop.
  EXPECT_EQ(CatmullRomSpline(0.5f, false, A, V), 0.4375f);
  EXPECT_EQ(CatmullRomSegment(0, 0, 1, 2, 0.5f), 0.4375f);
  // With a loop the neighbour of the first key is the one before the last (index n - 2).
  EXPECT_EQ(CatmullRomSpline(0.5f, true, A, V), CatmullRomSegment(1, 0, 1, 2, 0.5f));
  EXPECT_EQ(CatmullRomSpline(1.5f, true, A, V), CatmullRomSegment(0, 1, 2, 1, 0.5f));
  EXPECT_EQ(CatmullRomSpline(1.5f, false, A, V), CatmullRomSegment(0, 1, 2, 2, 0.5f));
  // Through the keys: a key's argument ends the segment that ends at it.
  EXPECT_EQ(CatmullRomSpline(1, false, A, V), 1);

  TSingleList HA{0, 2}, HV{0, 1}, Zero{0, 0};
  EXPECT_EQ(HermiteTenseSpline(1, false, HA, HV), 0.5f);
  EXPECT_EQ(HermiteSpline(1, false, HA, HV, Zero), 0.5f);
  // Tangents are slopes used as given, not scaled by the segment length.
  TSingleList Slopes{1, -1};
  EXPECT_EQ(HermiteSpline(1, false, HA, HV, Slopes), 0.5f + 0.125f * 1 - (-0.125f) * 1);
  EXPECT_FLOAT_EQ(HermiteSpline(0.5f, false, HA, HV, Slopes),
                  (2 * 0.015625f - 3 * 0.0625f + 1) * 0 + (0.015625f - 2 * 0.0625f + 0.25f) * 1 +
                      (-2 * 0.015625f + 3 * 0.0625f) * 1 + (0.015625f - 0.0625f) * -1);
  EXPECT_FLOAT_EQ(HermiteTenseSpline(0.5f, false, HA, HV), -2 * 0.015625f + 3 * 0.0625f);
}

TEST(Curves, CountsMustAgree) {
  TSingleList Three{0, 1, 2}, Two{0, 1}, None;
  EXPECT_EQ(ThrownMessage<Exception>([&] { CatmullRomSpline(0, false, Three, Two); }),
            "CatmullRomSpline: Arguments and Values lists must have equal count");
  EXPECT_EQ(ThrownMessage<Exception>([&] { HermiteSpline(0, false, Three, Three, Two); }),
            "HermiteSpline: Arguments and Values and Tangents lists must have equal count");
  EXPECT_EQ(ThrownMessage<Exception>([&] { HermiteSpline(0, false, Two, Three, Three); }),
            "HermiteSpline: Arguments and Values and Tangents lists must have equal count");
  // Checked before anything else, also for empty lists.
  EXPECT_EQ(ThrownMessage<Exception>([&] { HermiteTenseSpline(0, false, None, Two); }),
            "HermiteTenseSpline: Arguments and Values lists must have equal count");
}
