/*
 * Checks the integer TRectangle and the float TFloatRectangle, including conversion between them.
 * They differ on emptiness: an integer rectangle is empty when a size is 0, a float one only when
 * a size is negative, so a float rectangle of zero size is a point or a segment that still
 * contains and collides. Edges differ too, exclusive at the right and top for integers and
 * inclusive for floats. Extreme values check that integer results wrap or saturate in a defined
 * way.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>

#include "MathTestUtils.h"
#include "base/PlatformTestUtils.h"
#include "math/TavrelRectangles.h"
#include "math/TavrelVectorLists.h"

using namespace tavrel;
using namespace mathtest;

namespace {

void ExpectRect(const TFloatRectangle& R, float L, float B, float W, float H) {
  EXPECT_EQ(R.Left, L) << R.ToString();
  EXPECT_EQ(R.Bottom, B) << R.ToString();
  EXPECT_EQ(R.Width, W) << R.ToString();
  EXPECT_EQ(R.Height, H) << R.ToString();
}

// Separate from the float overload because sizes up to UINT32_MAX do not survive a conversion to
// float.
void ExpectRect(const TRectangle& R, int32_t L, int32_t B, uint32_t W, uint32_t H) {
  EXPECT_EQ(R.Left, L) << R.ToString();
  EXPECT_EQ(R.Bottom, B) << R.ToString();
  EXPECT_EQ(R.Width, W) << R.ToString();
  EXPECT_EQ(R.Height, H) << R.ToString();
}

}  // namespace

TEST(Rectangle, EmptinessEqualityAndText) {
  const TRectangle E = Rectangle(5, 5, 0, 10);
  EXPECT_TRUE(E.IsEmpty());
  EXPECT_TRUE(Rectangle(0, 0, 3, 0).IsEmpty());
  EXPECT_TRUE(TRectangle{}.IsEmpty());
  // One zero size is enough to be empty, and empty rectangles are equal whatever their position
  // and other size.
  EXPECT_TRUE(TRectangle::Equals(E, Rectangle(-7, 100, 4, 0)));
  EXPECT_FALSE(TRectangle::Equals(E, Rectangle(5, 5, 1, 10)));
  EXPECT_FALSE(TRectangle::Equals(Rectangle(5, 5, 1, 10), E));
  EXPECT_TRUE(TRectangle::Equals(Rectangle(1, 2, 3, 4), Rectangle(1, 2, 3, 4)));
  EXPECT_FALSE(TRectangle::Equals(Rectangle(1, 2, 3, 4), Rectangle(1, 2, 3, 5)));
  EXPECT_EQ(E.ToString(), "TRectangle: Empty");
  EXPECT_EQ(Rectangle(-3, 4, 100, 200).ToString(), "TRectangle: -3x4 100x200");
  EXPECT_EQ(Rectangle(0, 0, 4000000000u, 1).ToString(), "TRectangle: 0x0 4000000000x1");

  const TRectangle R = Rectangle(10, -20, 30, 40);
  // Right and Top are the first coordinates past the rectangle: 10 + 30 = 40 and -20 + 40 = 20.
  EXPECT_EQ(R.Right(), 40);
  EXPECT_EQ(R.Top(), 20);
  EXPECT_EQ(R.LeftBottom(), Vector2Integer(10, -20));
  // 32-bit wrap-around of the exclusive edge, without undefined behaviour.
  EXPECT_EQ(Rectangle(INT32_MAX, 0, 1, 1).Right(), INT32_MIN);
}

TEST(Rectangle, Clamp) {
  const TRectangle R = Rectangle(0, 5, 10, 3);
  EXPECT_EQ(R.ClampX(-3), 0);
  EXPECT_EQ(R.ClampX(9), 9);
  // Clamping lands on the last coordinate inside, 0 + 10 - 1 = 9, not on the exclusive edge; in y
  // the range is 5..7.
  EXPECT_EQ(R.ClampX(10), 9);
  EXPECT_EQ(R.ClampY(4), 5);
  EXPECT_EQ(R.ClampY(7), 7);
  EXPECT_EQ(R.ClampY(100), 7);
  // The end is summed in 64 bits: a rectangle reaching past INT32_MAX keeps every X.
  EXPECT_EQ(Rectangle(INT32_MAX - 1, 0, 10, 1).ClampX(INT32_MAX), INT32_MAX);
}

TEST(Rectangle, ScaleAroundCenter) {
  // The size is rounded first, then the position moves by half the difference: (5 - 2) / 2 = 1 and
  // (3 - 2) / 2 = 0, dropping the fraction.
  ExpectRect(Rectangle(0, 0, 5, 3).ScaleAroundCenter(0.5f), 1, 0, 2, 2);  // 2.5 -> 2, 1.5 -> 2
  // Growth moves the position the other way: (3 - 6) / 2 = -1 after truncation towards zero, and
  // 10 + (4 - 8) / 2 = 8.
  ExpectRect(Rectangle(0, 10, 3, 4).ScaleAroundCenter(2), -1, 8, 6, 8);
  ExpectRect(Rectangle(7, 7, 0, 4).ScaleAroundCenter(3), 7, 3, 0, 12);  // a zero size stays
  // Factors that would leave the uint32 range saturate instead of overflowing.
  ExpectRect(Rectangle(0, 0, 4, 4).ScaleAroundCenter(-1), 2, 2, 0, 0);
  // Converting NaN or 4e30 straight to uint32 would be undefined, so NaN becomes 0 and a huge size
  // stops at UINT32_MAX.
  EXPECT_EQ(Rectangle(0, 0, 4, 4).ScaleAroundCenter(std::numeric_limits<float>::quiet_NaN()).Width, 0u);
  EXPECT_EQ(Rectangle(0, 0, 4, 4).ScaleAroundCenter(1e30f).Width, UINT32_MAX);
}

TEST(Rectangle, Align) {
  const TRectangle Other = Rectangle(100, 200, 50, 21);
  const TRectangle R = Rectangle(0, 0, 11, 5);
  struct Case {
    THorizontalPosition This, OtherSide;
    int32_t Expected;
  };
  // The result is the other Left plus the shift 3, less this rectangle's anchor, plus the other's
  // anchor. Middle anchors use integer halves, 11 / 2 = 5 and 50 / 2 = 25, so middle to left gives
  // 100 + 3 - 5 = 98.
  const Case Cases[] = {
      {hpLeft, hpLeft, 100 + 3},        {hpMiddle, hpLeft, 100 + 3 - 5}, {hpRight, hpLeft, 100 + 3 - 11},
      {hpLeft, hpMiddle, 100 + 3 + 25}, {hpRight, hpRight, 100 + 3 - 11 + 50},
  };
  for (const Case& C : Cases) {
    const TRectangle A = R.AlignHorizontal(C.This, Other, C.OtherSide, 3);
    EXPECT_EQ(A.Left, C.Expected);
    // Only the aligned axis changes; Bottom and the width stay as they were.
    EXPECT_EQ(A.Bottom, 0);
    EXPECT_EQ(A.Width, 11u);
  }
  EXPECT_EQ(R.AlignVertical(vpTop, Other, vpMiddle, -1).Bottom, 200 - 1 - 5 + 10);
  EXPECT_EQ(R.AlignVertical(vpMiddle, Other, vpTop).Bottom, 200 - 2 + 21);

  const TFloatRectangle F = FloatRectangle(0, 0, 11, 5), FO = FloatRectangle(100, 200, 50, 21);
  // The Core forms return just the new coordinate, and float halves keep their fraction: 100 + 1 -
  // 5.5 + 25 = 120.5.
  EXPECT_EQ(F.AlignHorizontalCore(hpMiddle, FO, hpMiddle, 1), 100 + 1 - 5.5f + 25);
  EXPECT_EQ(F.AlignHorizontalCore(hpRight, FO, hpLeft), 100 - 11);
  EXPECT_EQ(F.AlignVerticalCore(vpMiddle, FO, vpTop, 2), 200 + 2 - 2.5f + 21);
  EXPECT_EQ(F.AlignVerticalCore(vpBottom, FO, vpBottom), 200);
}

// In the final case the common part starts at INT32_MAX - 5 and ends at INT32_MAX - 10 + 100, a
// width of 95. An end computed in 32 bits would wrap to a negative value and make the overlap look
// empty.
TEST(Rectangle, Intersect) {
  ExpectRect(TRectangle::Intersect(Rectangle(0, 0, 10, 10), Rectangle(5, -5, 10, 10)), 5, 0, 5, 5);
  // Sharing only an edge, or apart, or empty: all zeros.
  ExpectRect(TRectangle::Intersect(Rectangle(0, 0, 10, 10), Rectangle(10, 0, 5, 5)), 0, 0, 0, 0);
  ExpectRect(TRectangle::Intersect(Rectangle(0, 0, 10, 10), Rectangle(0, 10, 5, 5)), 0, 0, 0, 0);
  ExpectRect(TRectangle::Intersect(Rectangle(0, 0, 10, 10), Rectangle(20, 20, 5, 5)), 0, 0, 0, 0);
  ExpectRect(TRectangle::Intersect(Rectangle(0, 0, 10, 10), Rectangle(2, 2, 0, 5)), 0, 0, 0, 0);
  ExpectRect(TRectangle::Intersect(Rectangle(2, 3, 4, 5), Rectangle(0, 0, 100, 100)), 2, 3, 4, 5);
  // Edges beyond the int32 range intersect correctly.
  ExpectRect(TRectangle::Intersect(Rectangle(INT32_MAX - 10, 0, 100, 1), Rectangle(INT32_MAX - 5, 0, 100, 1)),
             INT32_MAX - 5, 0, 95, 1);
}

TEST(FloatRectangle, EmptinessAndContainment) {
  EXPECT_TRUE(TFloatRectangle::Empty().IsEmpty());
  EXPECT_TRUE(TFloatRectangle{}.IsEmpty());
  // Empty has sizes of -1, since 0 would describe a point that is not empty.
  ExpectRect(TFloatRectangle::Empty(), 0, 0, -1, -1);
  const TFloatRectangle Point = FloatRectangle(2, 3, 0, 0);
  EXPECT_FALSE(Point.IsEmpty());
  EXPECT_TRUE(Point.Contains({2, 3}));
  EXPECT_TRUE(Point.Collides(FloatRectangle(0, 0, 2, 3)));  // touches the point
  EXPECT_FALSE(Point.Collides(FloatRectangle(0, 0, 1.9f, 3)));
  EXPECT_FALSE(Point.Collides(TFloatRectangle::Empty()));
  EXPECT_FALSE(TFloatRectangle::Empty().Collides(Point));

  const TFloatRectangle R = FloatRectangle(1, 2, 3, 4);
  EXPECT_EQ(R.Right(), 4);
  EXPECT_EQ(R.Top(), 6);
  EXPECT_TRUE(Near(R.Center(), Vector2(2.5f, 4)));
  EXPECT_TRUE(R.Contains({4, 6}));
  EXPECT_FALSE(R.Contains({4.01f, 6}));
  // NaN fails ordered comparisons, so a point with a NaN coordinate is not contained.
  EXPECT_FALSE(R.Contains({std::nanf(""), 3}));
  // An empty rectangle fits into R even though it has no position that matters, but it contains
  // nothing itself, not even a point.
  EXPECT_TRUE(R.ContainsRectangle(TFloatRectangle::Empty()));
  EXPECT_TRUE(R.ContainsRectangle(FloatRectangle(1, 2, 3, 4)));
  EXPECT_FALSE(R.ContainsRectangle(FloatRectangle(1, 2, 3.5f, 4)));
  EXPECT_FALSE(TFloatRectangle::Empty().ContainsRectangle(Point));
  // Inclusive edges let two rectangles collide by sharing the single corner (4, 6).
  EXPECT_TRUE(R.Collides(FloatRectangle(4, 6, 1, 1)));

  TFloatRectangle M = R;
  M.SetLeftBottom({-1, -2});
  ExpectRect(M, -1, -2, 3, 4);
  ExpectRect(FloatRectangleFromLeftBottom({5, 6}, 7, 8), 5, 6, 7, 8);
}

TEST(FloatRectangle, GrowAndCut) {
  // Shrinking by 3 on both sides of a width of 4 would leave -2, which means empty. The width
  // stops at 0 instead and the position collapses to the centre, x = 2.
  ExpectRect(FloatRectangle(0, 0, 4, 2).GrowXY(-3, 0), 2, 0, 0, 2);
  ExpectRect(FloatRectangle(0, 0, 4, 2).GrowXY(1, -0.5f), -1, 0.5f, 6, 1);
  // Growing an empty rectangle by 0 still changes it: the -1 sizes are raised to 0 around the
  // centre -0.5, so the result is a point and no longer empty.
  const TFloatRectangle G = TFloatRectangle::Empty().Grow(0);
  ExpectRect(G, -0.5f, -0.5f, 0, 0);
  EXPECT_FALSE(G.IsEmpty());

  // The amount is capped at the width 4, so Left stops at 1 + 4 = 5 with nothing left over.
  ExpectRect(FloatRectangle(1, 0, 4, 2).RemoveLeft(10), 5, 0, 0, 2);
  ExpectRect(FloatRectangle(1, 0, 4, 2).RemoveLeft(1), 2, 0, 3, 2);
  ExpectRect(FloatRectangle(1, 0, 4, 2).RemoveLeft(-1), 0, 0, 5, 2);  // a negative amount is not clamped
  // Cutting at the bottom moves the position, here by the capped 2 to y = 3, whereas RemoveRight
  // and RemoveTop change sizes alone.
  ExpectRect(FloatRectangle(1, 1, 4, 2).RemoveBottom(5), 1, 3, 4, 0);
  ExpectRect(FloatRectangle(1, 1, 4, 2).RemoveRight(1), 1, 1, 3, 2);
  ExpectRect(FloatRectangle(1, 1, 4, 2).RemoveTop(5), 1, 1, 4, 0);

  ExpectRect(FloatRectangle(1, 1, 4, 2).GrowLeft(1), 0, 1, 5, 2);
  ExpectRect(FloatRectangle(1, 1, 4, 2).GrowBottom(1), 1, 0, 4, 3);
  ExpectRect(FloatRectangle(1, 1, 4, 2).GrowRight(1), 1, 1, 5, 2);
  ExpectRect(FloatRectangle(1, 1, 4, 2).GrowTop(1), 1, 1, 4, 3);

  ExpectRect(FloatRectangle(1, 1, 4, 2).LeftPart(3), 1, 1, 3, 2);
  ExpectRect(FloatRectangle(1, 1, 4, 2).LeftPart(30), 1, 1, 4, 2);
  ExpectRect(FloatRectangle(1, 1, 4, 2).BottomPart(1), 1, 1, 4, 1);
  // The right and top parts are measured back from the far edge, so Left = 1 + 4 - 1 = 4. An
  // amount above the size returns the whole rectangle.
  ExpectRect(FloatRectangle(1, 1, 4, 2).RightPart(1), 4, 1, 1, 2);
  ExpectRect(FloatRectangle(1, 1, 4, 2).RightPart(10), 1, 1, 4, 2);
  ExpectRect(FloatRectangle(1, 1, 4, 2).TopPart(0.5f), 1, 2.5f, 4, 0.5f);
}

TEST(FloatRectangle, TranslateScaleInclude) {
  ExpectRect(FloatRectangle(1, 2, 3, 4).Translate({10, -10}), 11, -8, 3, 4);
  ExpectRect(FloatRectangle(1, 2, 3, 4).ScaleAroundOrigin(2), 2, 4, 6, 8);
  // The axes are handled separately: X, with its negative width, keeps position and size, while Y
  // doubles from 2 and 4 to 4 and 8.
  ExpectRect(FloatRectangle(1, 2, -3, 4).ScaleAroundOrigin(2), 1, 4, -3, 8);  // the empty axis stays
  ExpectRect(TFloatRectangle::Empty().ScaleAroundOrigin(5), 0, 0, -1, -1);

  // The first point replaces the empty rectangle instead of stretching it from the origin. The
  // outcome has zero size but is not empty, so the next Include extends it to 1..3 by 1..4.
  TFloatRectangle R = TFloatRectangle::Empty().Include({3, 4});
  ExpectRect(R, 3, 4, 0, 0);
  R = R.Include({1, 1});
  ExpectRect(R, 1, 1, 2, 3);
  ExpectRect(R.Include({5, 2}), 1, 1, 4, 3);
  ExpectRect(R.Include({2, 2}), 1, 1, 2, 3);
  EXPECT_TRUE(Near(FloatRectangle(1, 2, 3, 4).ToCorners(), Vector4(1, 2, 4, 6)));
}

TEST(FloatRectangle, RoundConvertEquals) {
  // Negative sizes have no unsigned counterpart, so an empty rectangle becomes zeros, which is
  // empty for integers too.
  ExpectRect(TFloatRectangle::Empty().Round(), 0, 0, 0, 0);
  // Position and size are rounded independently, so the far edge can shift: 0.5 + 2.5 = 3 becomes
  // 0 + 2 = 2.
  ExpectRect(FloatRectangle(0.5f, 1.5f, 2.5f, 3.49f).Round(), 0, 2, 2, 3);  // halves to even
  ExpectRect(FloatRectangle(-2.5f, 1e20f, 1e20f, 0).Round(), -2, INT32_MAX, UINT32_MAX, 0);
  ExpectRect(FloatRectangle(std::nanf(""), 0, 1, 1).Round(), 0, 0, 1, 1);
  // A zero width must turn into the negative-sized Empty, because a float rectangle of width 0
  // would no longer count as empty.
  ExpectRect(RectangleToFloat(Rectangle(3, 3, 0, 1)), 0, 0, -1, -1);
  ExpectRect(RectangleToFloat(Rectangle(-3, 4, 4000000000u, 6)), -3, 4, 4e9f, 6);

  EXPECT_TRUE(TFloatRectangle::Equals(TFloatRectangle::Empty(), FloatRectangle(5, 5, -2, 3)));
  EXPECT_FALSE(TFloatRectangle::Equals(TFloatRectangle::Empty(), FloatRectangle(0, 0, 0, 0)));
  EXPECT_FALSE(TFloatRectangle::Equals(FloatRectangle(0, 0, 0, 0), TFloatRectangle::Empty()));
  EXPECT_TRUE(TFloatRectangle::Equals(FloatRectangle(1, 2, 3, 4), FloatRectangle(1, 2, 3, 4)));
  // Equality has no tolerance, so a height off by 0.0001 already differs.
  EXPECT_FALSE(TFloatRectangle::Equals(FloatRectangle(1, 2, 3, 4), FloatRectangle(1, 2, 3, 4.0001f)));
  EXPECT_FALSE(TFloatRectangle::Equals(FloatRectangle(std::nanf(""), 2, 3, 4), FloatRectangle(std::nanf(""), 2, 3, 4)));
}

TEST(FloatRectangle, TextUsesDotInEveryLocale) {
  EXPECT_EQ(TFloatRectangle::Empty().ToString(), "TFloatRectangle: Empty");
  EXPECT_EQ(FloatRectangle(1, -2.5f, 3.126f, 400).ToString(), "TFloatRectangle: 1.00x-2.50 3.13x400.00");
  // GTEST_SKIP returns from the test, so the checks above still run on systems without such a
  // locale.
  if (!tavrel::testing::SetCommaDecimalLocale()) GTEST_SKIP() << "no locale with a decimal comma installed";
  const std::string Text = FloatRectangle(0.5f, 0, 10, 2.25f).ToString();
  // The text is captured first and the global locale restored before comparing, so later tests do
  // not run with a decimal comma.
  tavrel::testing::RestoreClassicLocale();
  EXPECT_EQ(Text, "TFloatRectangle: 0.50x0.00 10.00x2.25");
}

TEST(FloatRectangle, CornersAndList) {
  TVector2List L2;
  FloatRectangle(1, 2, 3, 4).AddCorners2D(L2);
  ASSERT_EQ(L2.Count(), 4);
  EXPECT_TRUE(Near(L2[0], Vector2(1, 2)));
  EXPECT_TRUE(Near(L2[1], Vector2(4, 2)));
  EXPECT_TRUE(Near(L2[2], Vector2(4, 6)));
  EXPECT_TRUE(Near(L2[3], Vector2(1, 6)));
  TVector3List L3;
  // A list that already holds an item shows that the corners are appended: index 3 is the third
  // corner, (4, 6), and each gets the given Z.
  L3.Add({9, 9, 9});
  FloatRectangle(1, 2, 3, 4).AddCorners3D(L3, -1);
  ASSERT_EQ(L3.Count(), 5);
  EXPECT_TRUE(Near(L3[3], Vector3(4, 6, -1)));
  EXPECT_TRUE(Near(L3[4], Vector3(1, 6, -1)));

  TFloatRectangleList List;
  List.Add(FloatRectangle(1, 2, 3, 4));
  List.Add(TFloatRectangle::Empty());
  EXPECT_EQ(List.ItemPointer(1)->Width, -1);
  EXPECT_EQ(List.ItemsPointer()->Left, 1);
  // Interpolating rectangle lists is unsupported and throws, even with matching lists. The message
  // names AssignLerpRange although AssignLerp was called.
  EXPECT_EQ(ThrownMessage<Exception>([&] { List.AssignLerp(0.5f, List, List); }),
            "AssignLerpRange not implemented for TFloatRectangleList");
}
