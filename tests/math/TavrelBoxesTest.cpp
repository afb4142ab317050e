/*
 * Exercises TBox3D and its builder functions with small boxes whose results can be worked out by
 * hand, mostly compared exactly. Empty boxes get a test of their own, since some queries throw,
 * others return a fallback and the collision tests answer false. Later tests cover measuring,
 * building from points, growing, transforming and collisions. The last test compares
 * TriangleCollision with an independent clipping routine on random boxes and triangles. The tests
 * share the constant UnitBox and copy it before changing anything.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "MathTestUtils.h"
#include "math/TavrelBoxes.h"
#include "math/TavrelProjection.h"
#include "math/TavrelTransformMatrices.h"
#include "math/TavrelVectorLists.h"

using namespace tavrel;
using namespace mathtest;

namespace {

const TBox3D UnitBox = Box3D({0, 0, 0}, {1, 1, 1});
// Shared by the throwing queries below except Min and Max, which have messages of their own.
constexpr char EmptyMessage[] = "Empty box 3d: no middle point, no sizes etc.";
// Preset for output parameters, so that a call which must leave them alone can be told from one
// that writes zeros.
TVector3 Sentinel3() { return {123, 456, 789}; }

::testing::AssertionResult BoxIs(const TBox3D& B, const TVector3& Min, const TVector3& Max, float T = 0) {
  // With the default T of 0 both corners must match exactly. Callers pass a tolerance where
  // trigonometry or a division by w rounds the result.
  if (Near(B.Data[0], Min, T) && Near(B.Data[1], Max, T)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << B.Data[0].ToString() << " - " << B.Data[1].ToString();
}

}  // namespace

TEST(Box3D, Emptiness) {
  EXPECT_TRUE(TBox3D::Empty().IsEmpty());
  EXPECT_TRUE(TBox3D{}.IsEmpty());
  // The standard empty box has its maximum one below its minimum on each axis, and later checks
  // compare against exactly these corners.
  EXPECT_TRUE(BoxIs(TBox3D::Empty(), {0, 0, 0}, {-1, -1, -1}));
  // Equal corners make a box of zero size that still holds one point, so it is not empty;
  // IsEmptyOrZero is the query that groups the two.
  const TBox3D Point = Box3D({0, 0, 0}, {0, 0, 0});
  EXPECT_FALSE(Point.IsEmpty());
  EXPECT_TRUE(Point.IsEmptyOrZero());
  EXPECT_TRUE(TBox3D::Empty().IsEmptyOrZero());
  EXPECT_FALSE(UnitBox.IsEmptyOrZero());
  // Only X decides.
  EXPECT_TRUE(Box3D({1, 0, 0}, {0, 5, 5}).IsEmpty());
  // Y and Z run backwards here, from 5 to 0, yet X runs from 0 to 1 and the box counts as
  // non-empty.
  EXPECT_FALSE(Box3D({0, 5, 5}, {1, 0, 0}).IsEmpty());
}

TEST(Box3D, QueriesOfEmptyBoxes) {
  const TBox3D E = TBox3D::Empty();
  EXPECT_EQ(ThrownMessage<EBox3DEmpty>([&] { E.Center(); }), EmptyMessage);
  EXPECT_EQ(ThrownMessage<EBox3DEmpty>([&] { E.Size(); }), EmptyMessage);
  EXPECT_EQ(ThrownMessage<EBox3DEmpty>([&] { E.SizeY(); }), EmptyMessage);
  EXPECT_EQ(ThrownMessage<EBox3DEmpty>([&] { E.AverageSize(); }), EmptyMessage);
  EXPECT_EQ(ThrownMessage<EBox3DEmpty>([&] { E.CheckNonEmpty(); }), EmptyMessage);
  EXPECT_EQ(ThrownMessage<EBox3DEmpty>([&] { E.PointDistanceSqr({}); }), EmptyMessage);
  EXPECT_EQ(ThrownMessage<EBox3DEmpty>([&] { E.FarthestCornerAlong({1, 0, 0}); }), EmptyMessage);
  EXPECT_EQ(ThrownMessage<EBox3DEmpty>([&] { E.Min(); }), "Empty box 3D (Box.IsEmpty), cannot get minimum point");
  EXPECT_EQ(ThrownMessage<EBox3DEmpty>([&] { E.Max(); }), "Empty box 3D (Box.IsEmpty), cannot get maximum point");
  // Diagonal, AverageSizeOr and AverageSize2D do not throw for an empty box: the first gives 0,
  // the others return the fallback passed in, even with the flag set to true.
  EXPECT_EQ(E.Diagonal(), 0);
  EXPECT_EQ(E.AverageSizeOr(true, 5), 5);
  EXPECT_EQ(E.AverageSize2D(true, 6, 1), 6);
  TVector3 C = Sentinel3(), S;
  float R = 9;
  // An empty box sets the radius to 0 but leaves the centre untouched, which the sentinel in C
  // shows.
  E.BoundingSphere(C, R);
  EXPECT_EQ(R, 0);
  EXPECT_TRUE(TVector3::PerfectlyEquals(C, Sentinel3()));
  // Unlike Center and Size, this call does not throw: it reports a centre of zero and a size of -1
  // on each axis.
  E.CenterAndSize(C, S);
  EXPECT_TRUE(TVector3::PerfectlyEquals(C, Vector3(0, 0, 0)));
  EXPECT_TRUE(TVector3::PerfectlyEquals(S, Vector3(-1, -1, -1)));
  // One negative size, here Y, is enough to make the whole box empty.
  EXPECT_TRUE(Box3DAroundPoint({0, 0, 0}, {2, -1, 2}).IsEmpty());
  EXPECT_TRUE(TBox3D::FromCenterSize({5, 5, 5}, {-1, -1, -1}).IsEmpty());
  EXPECT_FALSE(Box3DAroundPoint({0, 0, 0}, {2, std::nanf(""), 2}).IsEmpty());  // NaN is not negative
  EXPECT_TRUE(Box3DAroundPointCube({1, 1, 1}, -0.5f).IsEmpty());
  EXPECT_TRUE(E.Translate({1, 2, 3}).IsEmpty());
  // Comparing the corners shows that the offset is not applied to an empty box; subtracting it
  // would have given a minimum of (-1, -2, -3).
  EXPECT_TRUE(BoxIs(E.AntiTranslate({1, 2, 3}), {0, 0, 0}, {-1, -1, -1}));
  EXPECT_TRUE(BoxIs(E.Transform(TranslationMatrix({5, 5, 5})), {0, 0, 0}, {-1, -1, -1}));
  // Every test is false for an empty box.
  EXPECT_FALSE(E.Contains({-0.5f, -0.5f, -0.5f}));
  // Asked from both sides, because either operand may be the empty one.
  EXPECT_FALSE(E.Collision(UnitBox));
  EXPECT_FALSE(UnitBox.Collision(E));
  EXPECT_FALSE(E.SphereCollision({0, 0, 0}, 100));
  EXPECT_FALSE(E.Sphere2DCollision({0, 0}, 100));
  EXPECT_EQ(E.PlaneCollision({1, 0, 0, 0}), bpsEmpty);
  EXPECT_FALSE(E.TriangleCollision(Triangle3({-9, -9, 0}, {9, -9, 0}, {0, 9, 0})));
  TVector3 Entrance;
  EXPECT_FALSE(E.TryRayEntrance(Entrance, {-5, -0.5f, -0.5f}, {1, 0, 0}));
  EXPECT_FALSE(E.SegmentCollision({-5, -0.5f, -0.5f}, {5, -0.5f, -0.5f}));
  // An empty box in X only, with valid Y and Z faces, is still empty for the ray.
  EXPECT_FALSE(Box3D({1, 0, 0}, {0, 1, 1}).TryRayEntrance(Entrance, {0.5f, -2, 0.5f}, {0, 1, 0}));
}

TEST(Box3D, Queries) {
  const TBox3D B = Box3D({-1, 0, 2}, {3, 2, 8});
  EXPECT_TRUE(TVector3::PerfectlyEquals(B.Center(), Vector3(1, 1, 5)));
  EXPECT_TRUE(TVector3::PerfectlyEquals(B.Size(), Vector3(4, 2, 6)));
  EXPECT_EQ(B.SizeX(), 4);
  EXPECT_EQ(B.SizeZ(), 6);
  // The mean of the three sizes: (4 + 2 + 6) / 3 = 4.
  EXPECT_EQ(B.AverageSize(), 4);
  // The last argument is the axis left out. Without X the mean is (2 + 6) / 2 = 4, without Y it is
  // (4 + 6) / 2 = 5, and without Z it is (4 + 2) / 2 = 3.
  EXPECT_EQ(B.AverageSize2D(false, 0, 0), 4);
  EXPECT_EQ(B.AverageSize2D(false, 0, 1), 5);
  EXPECT_EQ(B.AverageSize2D(false, 0, 2), 3);
  // An axis outside 0 to 2 raises EInternalError, and just the end of its message is compared.
  EXPECT_THAT(ThrownMessage<EInternalError>([&] { B.AverageSize2D(false, 0, 3); }), ::testing::EndsWith("20221209"));
  EXPECT_FLOAT_EQ(B.Diagonal(), std::sqrt(16.f + 4 + 36));
  TVector3 C;
  float R;
  B.BoundingSphere(C, R);
  EXPECT_TRUE(TVector3::PerfectlyEquals(C, Vector3(1, 1, 5)));
  // The radius comes back squared: the half sizes 2, 1 and 3 give 4 + 1 + 9 = 14.
  EXPECT_EQ(R, 4 + 1 + 9);

  const TBox3D Point = Box3D({2, 2, 2}, {2, 2, 2});
  // The flag tells whether an average of zero is acceptable. With false a zero-sized box yields
  // the fallback, with true it yields 0.
  EXPECT_EQ(Point.AverageSizeOr(false, 1), 1);
  EXPECT_EQ(Point.AverageSizeOr(true, 1), 0);
  EXPECT_EQ(Point.AverageSize2D(false, 7, 2), 7);
  EXPECT_EQ(Point.AverageSize2D(true, 7, 2), 0);

  TVector3 K[8];
  // The corner index works as three bits, X worth 4, Y worth 2 and Z worth 1, where a set bit
  // takes the maximum. Corner 6 is therefore maximum X, maximum Y and minimum Z.
  B.Corners(K);
  EXPECT_TRUE(TVector3::PerfectlyEquals(K[0], Vector3(-1, 0, 2)));
  EXPECT_TRUE(TVector3::PerfectlyEquals(K[1], Vector3(-1, 0, 8)));
  EXPECT_TRUE(TVector3::PerfectlyEquals(K[2], Vector3(-1, 2, 2)));
  EXPECT_TRUE(TVector3::PerfectlyEquals(K[4], Vector3(3, 0, 2)));
  EXPECT_TRUE(TVector3::PerfectlyEquals(K[6], Vector3(3, 2, 2)));
  EXPECT_TRUE(TVector3::PerfectlyEquals(K[7], Vector3(3, 2, 8)));
  // Each axis is chosen by the sign of the direction. Z is 0 here, and then the farthest corner
  // takes the maximum, 8, and the nearest one the minimum, 2.
  EXPECT_TRUE(TVector3::PerfectlyEquals(B.FarthestCornerAlong({1, -1, 0}), Vector3(3, 0, 8)));
  EXPECT_TRUE(TVector3::PerfectlyEquals(B.NearestCornerAlong({1, -1, 0}), Vector3(-1, 2, 2)));

  EXPECT_EQ(UnitBox.PointDistanceSqr({0.5f, 0.5f, 0.5f}), 0);
  // Sums the squared overshoot per axis: X is 2 beyond the box, Y is 1 below it and Z is within,
  // so 4 + 1 + 0.
  EXPECT_EQ(UnitBox.PointDistanceSqr({3, -1, 0.5f}), 4 + 1);
  float MinD, MaxD;
  // For a point outside, the minimum is measured to the nearest corner and not to the face: 1 +
  // 0.25 + 0.25 = 1.5 under the root, where the face itself is 1 away.
  UnitBox.PointMinMaxDistances({2, 0.5f, 0.5f}, MinD, MaxD);
  EXPECT_FLOAT_EQ(MinD, std::sqrt(1.5f));
  EXPECT_FLOAT_EQ(MaxD, std::sqrt(4.5f));
  // From inside the box the minimum is 0, while the maximum still goes to the farthest corner,
  // 0.75 away in X.
  UnitBox.PointMinMaxDistances({0.25f, 0.5f, 0.5f}, MinD, MaxD);
  EXPECT_EQ(MinD, 0);
  EXPECT_FLOAT_EQ(MaxD, std::sqrt(0.5625f + 0.25f + 0.25f));

  UnitBox.DirectionDistances({-1, 0.5f, 0.5f}, {1, 0, 0}, MinD, MaxD);
  EXPECT_EQ(MinD, 1);
  EXPECT_EQ(MaxD, 2);
  // The distances are signed: from X = 0.25 looking along +X, the near side lies 0.25 behind the
  // point.
  UnitBox.DirectionDistances({0.25f, 0.5f, 0.5f}, {1, 0, 0}, MinD, MaxD);
  EXPECT_EQ(MinD, -0.25f);
  EXPECT_EQ(MaxD, 0.75f);
  UnitBox.DirectionDistances({2, 0.5f, 0.5f}, {-1, 0, 0}, MinD, MaxD);
  EXPECT_EQ(MinD, 1);
  EXPECT_EQ(MaxD, 2);
  // The length of the direction does not matter. From Z = 3 the box spans distances 2 to 3,
  // although the direction is 2 long.
  UnitBox.DirectionDistances({0.5f, 0.5f, 3}, {0, 0, -2}, MinD, MaxD);
  EXPECT_EQ(MinD, 2);
  EXPECT_EQ(MaxD, 3);

  // FloatRectangle takes left, bottom, width and height. Seen from (1, 1, 0) the box covers -1 to
  // 0 on both axes, hence a corner of (-1, -1) and a size of 1 by 1.
  const TFloatRectangle P = UnitBox.ProjectToRectangle({1, 1, 0}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0});
  EXPECT_TRUE(TFloatRectangle::Equals(P, FloatRectangle(-1, -1, 1, 1))) << P.ToString();
  // The side axis keeps its length, so (0, 0, 2) stretches Z to 0 to 2, and the downward up axis
  // turns Y into -1 to 0.
  const TFloatRectangle Q = UnitBox.ProjectToRectangle({0, 0, 0}, {1, 0, 0}, {0, 0, 2}, {0, -1, 0});
  EXPECT_TRUE(TFloatRectangle::Equals(Q, FloatRectangle(0, -1, 2, 1))) << Q.ToString();
}

TEST(Box3D, Builders) {
  // Half of each size goes to either side of the centre. A size of 0 gives a flat but non-empty
  // box, here at Z = 3.
  EXPECT_TRUE(BoxIs(Box3DAroundPoint({1, 2, 3}, {2, 4, 0}), {0, 0, 3}, {2, 4, 3}));
  EXPECT_TRUE(BoxIs(TBox3D::FromCenterSize({1, 2, 3}, {2, 4, 0}), {0, 0, 3}, {2, 4, 3}));
  // The cube builder takes the full edge and the radius builder half of it, so 2 and 1 describe
  // the same box.
  EXPECT_TRUE(BoxIs(Box3DAroundPointCube({1, 2, 3}, 2), {0, 1, 2}, {2, 3, 4}));
  EXPECT_TRUE(BoxIs(Box3DAroundPointRadius({1, 2, 3}, 1), {0, 1, 2}, {2, 3, 4}));
  EXPECT_TRUE(BoxIs(TriangleBoundingBox(Triangle3({1, 5, -1}, {0, 6, 2}, {3, 4, 0})), {0, 4, -1}, {3, 6, 2}));

  TVector3List List;
  EXPECT_TRUE(BoundingBoxOfPoints(List).IsEmpty());
  EXPECT_TRUE(BoundingBoxOfList(List).IsEmpty());
  List.AddRange({{1, 1, 1}, {-1, 3, 0}, {2, -5, 0.5f}});
  EXPECT_TRUE(BoxIs(BoundingBoxOfPoints(List), {-1, -5, 0}, {2, 3, 1}));
  EXPECT_TRUE(BoxIs(BoundingBoxOfList(List), {-1, -5, 0}, {2, 3, 1}));
  EXPECT_TRUE(BoxIs(BoundingBoxOfListTransformed(List, TranslationMatrix({10, 0, 0})), {9, -5, 0}, {12, 3, 1}));
  // Stride 0 reads tightly packed vertices.
  EXPECT_TRUE(BoxIs(BoundingBoxOfVerts(List.ItemsPointer(), 3, 0), {-1, -5, 0}, {2, 3, 1}));
  // A count of zero or below yields an empty box, whatever the stride.
  EXPECT_TRUE(BoundingBoxOfVerts(List.ItemsPointer(), 0, 12).IsEmpty());
  EXPECT_TRUE(BoundingBoxOfVerts(List.ItemsPointer(), -4, 12).IsEmpty());

  // Interleaved vertices, 16 bytes apart; a NaN coordinate never replaces.
  struct TVertex {
    TVector3 P;
    float Extra;
  };
  // The large Extra values would surface in the result if the stride were ignored. The second
  // vertex has a NaN X, yet its Y of 2 and Z of -2 still widen the box.
  const TVertex V[3] = {{{0, 0, 0}, 1e9f}, {{std::nanf(""), 2, -2}, 1e9f}, {{-3, 1, 1}, 1e9f}};
  EXPECT_TRUE(BoxIs(BoundingBoxOfVerts(V, 3, sizeof(TVertex)), {-3, 0, -2}, {0, 2, 1}));
  // Transformed, the NaN spreads to every coordinate of its vertex, which then adds nothing.
  EXPECT_TRUE(BoxIs(BoundingBoxOfVertsTransformed(V, 3, sizeof(TVertex), ScalingMatrix({2, 2, 2})), {-6, 0, 0},
                    {0, 2, 2}));
  // A transformation that fails passes its error on.
  const TMatrix4 P = PerspectiveProjectionMatrixRad(1, 1, 1, 10);
  // The second point lies at the eye, where w is 0 and the division by w has no valid result.
  const TVector3 AtEye[2] = {{0, 0, -1}, {0, 0, 0}};
  EXPECT_THROW(BoundingBoxOfVertsTransformed(AtEye, 2, 0, P), ETransformedResultInvalid);
}

TEST(Box3D, Changes) {
  TBox3D B = UnitBox;
  // Adding an empty box must change nothing, and adding to an empty box must take over the other
  // one. Otherwise the placeholder corners 0 and -1 would leak into the union.
  B.Add(TBox3D::Empty());
  EXPECT_TRUE(BoxIs(B, {0, 0, 0}, {1, 1, 1}));
  TBox3D E;
  E.Add(B);
  EXPECT_TRUE(BoxIs(E, {0, 0, 0}, {1, 1, 1}));
  B.Add(Box3D({-1, 0.5f, 0.5f}, {0.5f, 3, 0.6f}));
  EXPECT_TRUE(BoxIs(B, {-1, 0, 0}, {1, 3, 1}));
  // Grow moves each side by the amount, so every size increases by 2.
  B.Grow(1);
  EXPECT_TRUE(BoxIs(B, {-2, -1, -1}, {2, 4, 2}));
  TBox3D P;
  // The first point replaces the empty box, giving a box of one point; the origin is not drawn in.
  P.IncludePoint({3, 4, 5});
  EXPECT_TRUE(BoxIs(P, {3, 4, 5}, {3, 4, 5}));
  P.IncludePoint({1, 6, 5});
  EXPECT_TRUE(BoxIs(P, {1, 4, 5}, {3, 6, 5}));
  EXPECT_TRUE(BoxIs(UnitBox.Translate({1, 2, 3}), {1, 2, 3}, {2, 3, 4}));
  EXPECT_TRUE(BoxIs(UnitBox.AntiTranslate({1, 2, 3}), {-1, -2, -3}, {0, -1, -2}));
}

TEST(Box3D, Transform) {
  EXPECT_TRUE(BoxIs(UnitBox.Transform(TranslationMatrix({1, -2, 3})), {1, -2, 3}, {2, -1, 4}));
  const TBox3D Cube = Box3D({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  // Half the extent of a unit square turned by 45 degrees: 0.5 * (0.7071 + 0.7071) = 0.7071. The
  // half size in Z stays 0.5, as Z is the rotation axis.
  const float E = 0.5f * (std::cos(std::numbers::pi_v<float> / 4) + std::sin(std::numbers::pi_v<float> / 4));
  EXPECT_TRUE(BoxIs(Cube.Transform(RotationMatrixRad(std::numbers::pi_v<float> / 4, {0, 0, 1})), {-E, -E, -0.5f},
                    {E, E, 0.5f}, 1e-6f));
  EXPECT_NEAR(E, 0.70710677f, 1e-6f);
  // Mirroring swaps the ends.
  EXPECT_TRUE(BoxIs(UnitBox.Transform(ScalingMatrix({-2, 1, 1})), {-2, 0, 0}, {0, 1, 1}));
  // A projective matrix: the eight corners divided by w.
  const TMatrix4 P = PerspectiveProjectionMatrixRad(std::numbers::pi_v<float> / 2, 1, 1, 0);
  // With a 90 degree view, X = 1 at Z = -1 stays 1 after the division by w = 1, while at Z = -2 it
  // shrinks to 0.5, so the near corners set the extent. Depth runs from -1 at distance 1 to 0 at
  // distance 2, as for a far plane at infinity, which the far value 0 selects.
  EXPECT_TRUE(BoxIs(Box3D({-1, -1, -2}, {1, 1, -1}).Transform(P), {-1, -1, -1}, {1, 1, 0}, 1e-6f));
  // Corners at Z = 0 have w = 0, and a single such corner makes the whole transformation throw.
  EXPECT_THROW(Box3D({-1, -1, -2}, {1, 1, 0}).Transform(P), ETransformedResultInvalid);
}

TEST(Box3D, ContainsAndCollisions) {
  // Points on the boundary belong to the box.
  EXPECT_TRUE(UnitBox.Contains({1, 0, 0.5f}));
  EXPECT_FALSE(UnitBox.Contains({1.0001f, 0, 0.5f}));
  EXPECT_TRUE(UnitBox.Contains2D({1, 1}));
  EXPECT_FALSE(UnitBox.Contains2D({-0.1f, 1}));
  EXPECT_TRUE(UnitBox.Collision(Box3D({1, 0, 0}, {2, 1, 1})));  // a shared face
  EXPECT_TRUE(UnitBox.Collision(Box3D({1, 1, 1}, {2, 2, 2})));  // a shared corner
  EXPECT_FALSE(UnitBox.Collision(Box3D({1.01f, 0, 0}, {2, 1, 1})));
  EXPECT_FALSE(UnitBox.Collision(Box3D({0, 0, -2}, {1, 1, -0.1f})));
  // The sphere just touches the face X = 1, and touching counts as a collision.
  EXPECT_TRUE(UnitBox.SphereCollision({2, 0.5f, 0.5f}, 1));
  // The nearest edge is sqrt(2), about 1.414, away from (2, 2), so the radii 1.4 and 1.42 fall on
  // either side of it.
  EXPECT_FALSE(UnitBox.SphereCollision({2, 2, 0.5f}, 1.4f));
  EXPECT_TRUE(UnitBox.SphereCollision({2, 2, 0.5f}, 1.42f));
  EXPECT_TRUE(UnitBox.Sphere2DCollision({2, 2}, 1.42f));
  EXPECT_TRUE(UnitBox.Sphere2DCollision({0.5f, 0.5f}, 0));
  EXPECT_FALSE(UnitBox.Sphere2DCollision({2, 2}, 1.4f));

  struct Case {
    TVector4 Plane;
    TBoxPlaneSide Side;
  };
  // A plane that merely touches the box counts as crossing: x + y + z - 3 reaches 0 at the corner
  // (1, 1, 1). With -3.01 the largest value is -0.01 and the box is wholly negative.
  const Case Cases[] = {
      {{1, 0, 0, -1}, bpsCrossing},  {{1, 0, 0, -2}, bpsNegative},  {{1, 0, 0, 1}, bpsPositive},
      {{-1, 0, 0, 1}, bpsCrossing},  {{-1, 0, 0, 1.5f}, bpsPositive}, {{1, 1, 1, -3}, bpsCrossing},
      {{1, 1, 1, -3.01f}, bpsNegative}, {{0, 0, -1, -0.01f}, bpsNegative}, {{1, -1, 0, 0}, bpsCrossing},
  };
  for (const Case& C : Cases) EXPECT_EQ(UnitBox.PlaneCollision(C.Plane), C.Side) << C.Plane.ToString();
}

TEST(Box3D, RayEntranceAndSegment) {
  TVector3 E;
  float D;
  ASSERT_TRUE(UnitBox.TryRayEntranceDistance(E, D, {-2, 0.5f, 0.5f}, {1, 0, 0}));
  EXPECT_TRUE(TVector3::PerfectlyEquals(E, Vector3(0, 0.5f, 0.5f)));
  EXPECT_EQ(D, 2);
  // The distance is measured in lengths of the direction: the same gap of 2 gives 1 when the
  // direction is 2 long.
  ASSERT_TRUE(UnitBox.TryRayEntranceDistance(E, D, {-2, 0.5f, 0.5f}, {2, 0, 0}));
  EXPECT_EQ(D, 1);
  // From inside: the origin itself.
  ASSERT_TRUE(UnitBox.TryRayEntranceDistance(E, D, {0.5f, 0.5f, 0.5f}, {0, 1, 0}));
  EXPECT_TRUE(TVector3::PerfectlyEquals(E, Vector3(0.5f, 0.5f, 0.5f)));
  EXPECT_EQ(D, 0);
  // Diagonal entrance: the nearest face wins.
  ASSERT_TRUE(UnitBox.TryRayEntrance(E, {-1, -3, 0.5f}, {1, 2, 0}));
  EXPECT_TRUE(Near(E, Vector3(0.5f, 0, 0.5f)));
  // Within the slab of X, hitting the Y face.
  ASSERT_TRUE(UnitBox.TryRayEntranceDistance(E, D, {0.5f, 3, 0.5f}, {0, -1, 0}));
  EXPECT_EQ(D, 2);
  EXPECT_TRUE(Near(E, Vector3(0.5f, 1, 0.5f)));
  // Known values, so that the two misses below can be shown to leave both outputs unchanged.
  E = {7, 7, 7};
  D = 7;
  EXPECT_FALSE(UnitBox.TryRayEntranceDistance(E, D, {-2, 0.5f, 0.5f}, {-1, 0, 0}));  // pointing away
  EXPECT_FALSE(UnitBox.TryRayEntranceDistance(E, D, {-2, 2, 0.5f}, {1, 0, 0}));      // passing by
  EXPECT_TRUE(TVector3::PerfectlyEquals(E, Vector3(7, 7, 7)));
  EXPECT_EQ(D, 7);

  // The segment is tested against the faces, so one that lies wholly inside touches none of them
  // and does not collide.
  EXPECT_FALSE(UnitBox.SegmentCollision({0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}));  // wholly inside
  EXPECT_TRUE(UnitBox.SegmentCollision({-1, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}));
  EXPECT_TRUE(UnitBox.SegmentCollision({-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}));
  EXPECT_FALSE(UnitBox.SegmentCollision({-1, 0.5f, 0.5f}, {-0.1f, 0.5f, 0.5f}));  // stops short
  EXPECT_TRUE(UnitBox.SegmentCollision({0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 3}));      // leaving through a face
}

TEST(Box3D, TriangleCollisionCases) {
  // In the plane of a face, touching it.
  EXPECT_TRUE(UnitBox.TriangleCollision(Triangle3({0.2f, 0.2f, 1}, {0.8f, 0.2f, 1}, {0.5f, 0.8f, 1})));
  EXPECT_TRUE(UnitBox.TriangleCollision(Triangle3({-5, -5, 1}, {5, -5, 1}, {0, 5, 1})));
  // Just 0.001 above the top face, which is enough to separate the two.
  EXPECT_FALSE(UnitBox.TriangleCollision(Triangle3({-5, -5, 1.001f}, {5, -5, 1.001f}, {0, 5, 1.001f})));
  // Crossing the box without a corner inside it.
  EXPECT_TRUE(UnitBox.TriangleCollision(Triangle3({-5, -5, 0.5f}, {5, -5, 0.5f}, {0, 5, 0.5f})));
  // Beside a corner, in a plane through the box and with overlapping extents: only the cross
  // product of an edge with Z separates.
  EXPECT_FALSE(UnitBox.TriangleCollision(Triangle3({2, 0.5f, 0.5f}, {2, 2, 0.5f}, {0.5f, 2, 0.5f})));
  // The slanted edge now runs along x + y = 1.9, short of the box corner where x + y = 2, so they
  // overlap. In the case above that edge lies at 2.5.
  EXPECT_TRUE(UnitBox.TriangleCollision(Triangle3({1.4f, 0.5f, 0.5f}, {2, 2, 0.5f}, {0.5f, 1.4f, 0.5f})));
  // A degenerate triangle (a segment) through the box.
  EXPECT_TRUE(UnitBox.TriangleCollision(Triangle3({-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, {2, 0.5f, 0.5f})));
}

namespace {

// Sutherland-Hodgman in double precision: what remains of the triangle inside the box grown by
// Grow on every side (a negative Grow shrinks it).
bool ClippedTriangleRemains(const TTriangle3& T, const TBox3D& Box, double Grow) {
  // Starts as the triangle and is cut by the six face planes in turn; each pass takes the polygon
  // left by the one before.
  std::vector<TVector3Double> Poly;
  for (const TVector3& P : T.Data) Poly.push_back({P.X, P.Y, P.Z});
  for (int Axis = 0; Axis < 3 && !Poly.empty(); ++Axis)
    for (int Side = 0; Side < 2 && !Poly.empty(); ++Side) {
      // Inside when Sign * (p - Limit) <= 0.
      const double Limit = Side == 0 ? Box.Data[0][Axis] - Grow : Box.Data[1][Axis] + Grow;
      const double Sign = Side == 0 ? -1 : 1;
      std::vector<TVector3Double> Out;
      for (size_t I = 0; I < Poly.size(); ++I) {
        const TVector3Double& A = Poly[I];
        const TVector3Double& B = Poly[(I + 1) % Poly.size()];
        // Signed distances of both edge ends from the plane, positive on the outer side.
        const double DA = Sign * (A[Axis] - Limit), DB = Sign * (B[Axis] - Limit);
        if (DA <= 0) Out.push_back(A);
        // Strict comparisons keep a vertex lying on the plane from being added twice and keep DA -
        // DB away from zero. With DA = -1 and DB = 3 the cut lies a quarter of the way from A to
        // B.
        if ((DA < 0 && DB > 0) || (DA > 0 && DB < 0)) Out.push_back(A + (B - A) * (DA / (DA - DB)));
      }
      Poly = std::move(Out);
    }
  return !Poly.empty();
}

}  // namespace

// Against clipping the triangle by the box's faces (and against sampled points of the
// triangle), skipping cases that change their answer when the box grows or shrinks by 1e-3.
TEST(Box3D, TriangleCollisionAgreesWithBruteForce) {
  // The fixed seed repeats the engine's sequence, but the distributions and the order of
  // evaluating function arguments may differ between standard libraries and compilers. The totals
  // at the end are therefore bounds and not exact counts.
  std::mt19937 Rng(777);
  std::uniform_real_distribution<float> Center(-2, 2), Size(0.1f, 2), Spread(-1.5f, 1.5f);
  int Compared = 0, Overlaps = 0;
  for (int Case = 0; Case < 10000; ++Case) {
    const TBox3D Box = Box3DAroundPoint({Center(Rng), Center(Rng), Center(Rng)}, {Size(Rng), Size(Rng), Size(Rng)});
    const TVector3 C{Center(Rng), Center(Rng), Center(Rng)};
    const TTriangle3 T = Triangle3(C + TVector3{Spread(Rng), Spread(Rng), Spread(Rng)},
                                   C + TVector3{Spread(Rng), Spread(Rng), Spread(Rng)},
                                   C + TVector3{Spread(Rng), Spread(Rng), Spread(Rng)});
    const bool Inner = ClippedTriangleRemains(T, Box, -1e-3);
    const bool Outer = ClippedTriangleRemains(T, Box, 1e-3);
    // The answers for the shrunk and the grown box differ when the triangle lies within about 1e-3
    // of the boundary, where float rounding could tip the result.
    if (Inner != Outer) continue;
    // A sampled point within the shrunk box proves an overlap on its own.
    bool Sampled = false;
    for (int U = 0; U <= 20 && !Sampled; ++U)
      for (int V = 0; V <= 20 - U && !Sampled; ++V) {
        // Weights U / 20 and V / 20 with U + V at most 20 keep the point on the triangle, giving
        // up to 231 samples.
        const TVector3 P = T[0] + (T[1] - T[0]) * (U / 20.f) + (T[2] - T[0]) * (V / 20.f);
        TBox3D Shrunk = Box;
        Shrunk.Grow(-1e-3f);
        Sampled = Shrunk.Contains(P);
      }
    // Checks the reference itself: a sample found in the shrunk box means that the clipping must
    // have left something.
    ASSERT_FALSE(Sampled && !Inner) << "case " << Case;
    ASSERT_EQ(Box.TriangleCollision(T), Inner) << "case " << Case;
    ++Compared;
    Overlaps += Inner;
  }
  // Guards against a test that proves little: fewer than 500 cases may be skipped, and both
  // overlapping and separate pairs must number more than 500.
  EXPECT_GT(Compared, 9500);
  EXPECT_GT(Overlaps, 500);
  EXPECT_LT(Overlaps, Compared - 500);
}
