/*
 * Checks free functions for vectors, planes, lines, rays and simple quadrics against small
 * hand-worked inputs. Results that floats can represent are compared exactly, while those that
 * pass through roots or trigonometry get a tolerance. Much of the weight lies on degenerate input:
 * zero vectors, parallel planes and lines, and hits behind a ray's origin, which end in a fallback
 * value, a false result or an exception depending on the function. The tests keep their inputs
 * local; the one piece of shared state is the log, where RotatePoints sets a marker before the
 * calls whose warnings it counts.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "MathTestUtils.h"
#include "math/TavrelTransformMatrices.h"
#include "math/TavrelVectorGeometry.h"

using namespace tavrel;
using namespace mathtest;

// The expected numbers are coordinate indices (0 to 2), not values. On a tie the lowest index
// wins: {3, 1, 1} has its minimum at 1 rather than 2, and {1, -1, 0.5} its largest absolute value
// at 0.
TEST(Geometry, Coordinates) {
  struct Case {
    TVector3 V;
    int Max, Min, MaxAbs, MinAbs;
  };
  const Case Cases[] = {
      {{1, -1, 0.5f}, 0, 1, 0, 2},
      {{0, -2, 2}, 2, 1, 1, 0},
      {{3, 1, 1}, 0, 1, 0, 1},
      {{0, 0, 0}, 0, 0, 0, 0},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(MaxVectorCoord(C.V), C.Max) << C.V.ToString();
    EXPECT_EQ(MinVectorCoord(C.V), C.Min) << C.V.ToString();
    EXPECT_EQ(MaxAbsVectorCoord(C.V), C.MaxAbs) << C.V.ToString();
    EXPECT_EQ(MinAbsVectorCoord(C.V), C.MinAbs) << C.V.ToString();
  }
  EXPECT_EQ(MaxAbsVectorCoord2D({1, -1}), 0);
  EXPECT_EQ(MaxAbsVectorCoord2D({1, -1.5f}), 1);
  // The distance is signed: coordinate 1 of the point is 2, and 2 - 5 = -3.
  EXPECT_EQ(PointToSimplePlaneDistance({1, 2, 3}, 1, 5), -3);
  EXPECT_EQ(PointsDistance({1, 1, 1}, {4, 5, 1}), 5);
  EXPECT_EQ(PointsDistance2DSqr({0, 0}, {3, 4}), 25);
  // Y and Z of the basis are swapped, so the result is 1 * X + 2 * (0, 0, 1) + 3 * (0, 1, 0) = (1,
  // 3, 2).
  EXPECT_TRUE(TVector3::PerfectlyEquals(VectorFromBasis({1, 2, 3}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}), Vector3(1, 3, 2)));
}

TEST(Geometry, Angles) {
  EXPECT_EQ(CosAngleBetweenVectors({2, 0, 0}, {0, 0, 3}), 0);
  EXPECT_EQ(CosAngleBetweenVectors({1, 0, 0}, {-1, 1e-8f, 0}), -1);
  // Neither vector is exactly zero, both have length 0.05, yet the call raises: the zero check has
  // a tolerance that short vectors can fall into.
  EXPECT_EQ(ThrownMessage<EVectorInvalidOp>([] { CosAngleBetweenVectors({0.05f, 0, 0}, {0, 0.05f, 0}); }),
            "Cannot calculate angle between vectors, at least one of the vectors is zero");
  EXPECT_THROW(AngleRadBetweenVectors({0, 0, 0}, {1, 0, 0}), EVectorInvalidOp);
  EXPECT_NEAR(AngleRadBetweenVectors({1, 0, 0}, {1, 1, 0}), Pi / 4, 1e-6);
  // The plain dot product is 1.0001, which is outside the domain of arc cosine, so an angle
  // computed from it without the clamp would be NaN.
  EXPECT_EQ(CosAngleBetweenNormals({1, 0, 0}, {1.0001f, 0, 0}), 1);  // clamped
  EXPECT_NEAR(AngleRadBetweenNormals({1, 0, 0}, {0, -1, 0}), Pi / 2, 1e-6);
  EXPECT_NEAR(RotationAngleRadBetweenVectorsCrossAxis({1, 0, 0}, {0, 1, 0}), Pi / 2, 1e-6);
  // The axis decides the sign. X turns to Y by +90 degrees around +Z, which is their cross
  // product, so around -Z the same turn is -90.
  EXPECT_NEAR(RotationAngleRadBetweenVectors({1, 0, 0}, {0, 1, 0}, {0, 0, -1}), -Pi / 2, 1e-6);
}

TEST(Geometry, RotatePoints) {
  // The axis has length 2 on purpose: it need not be normalized by the caller.
  EXPECT_TRUE(Near(RotatePointAroundAxisRad(Pi / 2, {1, 0, 0}, {0, 0, 2}), Vector3(0, 1, 0), 1e-6f));
  // Here the axis and the angle share one vector, with the angle in radians in W.
  EXPECT_TRUE(Near(RotatePointAroundAxis({1, 0, 0, Pi / 2}, {0, 1, 0}), Vector3(0, 0, 1), 1e-6f));
  EXPECT_TRUE(Near(RotatePointAroundAxisMinus90({1, 0, 0}, {0, 0, 1}), Vector3(0, -1, 0), 1e-6f));
  EXPECT_TRUE(Near(RotatePoint2D({1, 0}, Pi / 2), Vector2(0, 1), 1e-6f));
  // Agrees with the rotation matrix.
  const TVector3 Axis{1, 2, -0.5f}, P{0.3f, -4, 2};
  // The axis is neither a unit vector nor aligned with a coordinate, so a wrong sign or a missing
  // normalization in either implementation would make the two disagree.
  EXPECT_TRUE(Near(RotatePointAroundAxisRad(0.7f, P, Axis), RotationMatrixRad(0.7f, Axis).TransformPoint(P), 1e-5f));

  // Lines are counted from this marker, so earlier log output does not matter. The count is
  // asserted before the text is read, because without a new line LogRingLine would show an
  // unrelated one.
  LogMarker();
  EXPECT_TRUE(TVector3::PerfectlyEquals(RotatePointAroundAxisRad(1, {1, 0, 0}, {0, 0, 0}), Vector3(1, 0, 0)));
  ASSERT_EQ(LinesSinceMarker(), 1);
  EXPECT_EQ(LogRingLine(0),
            "Warning: RotatePointAroundAxisRad called with rotation Axis = zero (0 0 0) but non-zero rotation Angle "
            "(1), this is invalid\r\n");
  // With a zero angle the axis is irrelevant, so the same zero axis must not be reported.
  LogMarker();
  RotatePointAroundAxisRad(0, {1, 0, 0}, {0, 0, 0});
  EXPECT_EQ(LinesSinceMarker(), 0);
  LogMarker();
  EXPECT_TRUE(TVector3::PerfectlyEquals(RotatePointAroundAxisMinus90({1, 2, 3}, {0, 0, 0}), Vector3(1, 2, 3)));
  ASSERT_EQ(LinesSinceMarker(), 1);
  EXPECT_EQ(LogRingLine(0),
            "Warning: RotatePointAroundAxisMinus90 called with rotation Axis = zero (0 0 0) but non-zero rotation "
            "Angle (-90, implied by name), this is invalid\r\n");
}

TEST(Geometry, ParallelAndOrthogonal) {
  // A zero vector counts as parallel to any other, on either side of the call.
  EXPECT_TRUE(VectorsParallel({0, 0, 0}, {1, 2, 3}));
  EXPECT_TRUE(VectorsParallel({1, 2, 3}, {0, 0, 0}));
  EXPECT_TRUE(VectorsParallel({1, 2, 3}, {-2, -4, -6}));
  EXPECT_FALSE(VectorsParallel({1, 2, 3}, {-2, -4, -6.1f}));
  // Opposite vectors are parallel, as checked above, but do not share a direction.
  EXPECT_FALSE(VectorsSameDirection({1, 2, 3}, {-2, -4, -6}));
  EXPECT_TRUE(VectorsSameDirection({1, 2, 3}, {2, 4, 6}));
  // The 7 must play no part, since the arguments are directions and not points. Counting it, z = 1
  // and z = -2 would give 8 and 5, the same side, while the second check expects different sides.
  const TVector4 PlaneZ{0, 0, 1, 7};
  EXPECT_TRUE(VectorsOnSameSideOfPlane({0, 0, 1}, {5, 5, 2}, PlaneZ));
  EXPECT_FALSE(VectorsOnSameSideOfPlane({0, 0, 1}, {5, 5, -2}, PlaneZ));
  EXPECT_TRUE(VectorsOnSameSideOfPlane({1, 0, 0}, {0, 0, -2}, PlaneZ));  // first on the plane
  // Strictly, -2 and 5e-5 lie on opposite sides. The tiny component falls within the tolerance, so
  // that vector is taken as lying on the plane, which matches either side.
  EXPECT_TRUE(VectorsOnSameSideOfPlane({0, 0, -2}, {1, 0, 5e-5f}, PlaneZ));
  EXPECT_TRUE(TVector3::PerfectlyEquals(AnyOrthogonalVector({1, 0, 0}), Vector3(0, -1, 0)));
  EXPECT_TRUE(TVector3::PerfectlyEquals(AnyOrthogonalVector({0, 0, 3}), Vector3(0, 3, -0.0f)));

  // The part along X is removed, leaving (0, 1, 0), and the result is scaled back to the original
  // length, the square root of 2.
  TVector3 V{1, 1, 0};
  MakeVectorOrthogonal(V, {1, 0, 0});
  EXPECT_TRUE(Near(V, Vector3(0, std::sqrt(2.0f), 0), 1e-6f));
  // V runs along the other vector, so nothing remains once that part is removed. The result then
  // equals AnyOrthogonalVector({1, 0, 0}) from above, with length 1 instead of 2.
  V = {2, 0, 0};
  MakeVectorOrthogonal(V, {1, 0, 0});
  EXPECT_TRUE(TVector3::PerfectlyEquals(V, Vector3(0, -1, 0)));  // the fallback is not rescaled
  const TVector3 Up = MakeVectorOrthogonalCopy({0.2f, 1, 0.1f}, {0, 0, -1});
  EXPECT_NEAR(TVector3::DotProduct(Up, {0, 0, -1}), 0, 1e-6);
  EXPECT_NEAR(Up.Length(), Vector3(0.2f, 1, 0.1f).Length(), 1e-5);
  // A right angle and the right length would also fit a vector pointing the opposite way; this
  // check pins the result near the original Y direction.
  EXPECT_GT(Up.Y, 0.9f);
}

TEST(Geometry, ClosestPointsAndPlanes) {
  // The line is a point and a direction of any length. The dot product 6 divided by the squared
  // length 4 gives 1.5, and 1.5 * 2 = 3.
  EXPECT_TRUE(Near(PointOnLineClosestToPoint({0, 0, 0}, {2, 0, 0}, {3, 4, 5}), Vector3(3, 0, 0)));
  // A zero direction leaves just the line's own point, which is returned instead of dividing by
  // zero.
  EXPECT_TRUE(TVector3::PerfectlyEquals(PointOnLineClosestToPoint({1, 2, 3}, {0, 0, 0}, {9, 9, 9}), Vector3(1, 2, 3)));
  EXPECT_TRUE(Near(PointOnLine2DClosestToPoint({0, 1}, {1, 0}, {5, 7}), Vector2(5, 1)));
  // The X part lies along the line and drops out: 4 * 4 + 5 * 5 = 41, without a square root.
  EXPECT_FLOAT_EQ(PointToLineDistanceSqr({3, 4, 5}, {0, 0, 0}, {1, 0, 0}), 41);
  // The normal has length 2, so the plane 2z - 4 = 0 is z = 2 and the point drops from 7 to 2.
  EXPECT_TRUE(Near(PointOnPlaneClosestToPoint({0, 0, 2, -4}, {1, 1, 7}), Vector3(1, 1, 2)));
  EXPECT_TRUE(TVector3::PerfectlyEquals(PointOnPlaneClosestToPoint({0, 0, 0, 1}, {1, 1, 7}), Vector3(1, 1, 7)));
  // The normal has length 5, and W must be divided along with it (10 / 5 = 2), or the plane would
  // move.
  TVector4 Plane{0, 3, 4, 10};
  NormalizePlane(Plane);
  EXPECT_TRUE(Near(Plane, Vector4(0, 0.6f, 0.8f, 2)));
  // A zero normal cannot be scaled, so the plane is left as it is.
  TVector4 Zero{0, 0, 0, 5};
  NormalizePlane(Zero);
  EXPECT_TRUE(TVector4::PerfectlyEquals(Zero, Vector4(0, 0, 0, 5)));
  TVector4 P{0, 0, 1, -1};  // z = 1
  // W falls by the dot product of the normal and the shift: -1 - 2 = -3.
  PlaneMove(P, {0, 0, 2});  // z = 3
  EXPECT_TRUE(TVector4::PerfectlyEquals(P, Vector4(0, 0, 1, -3)));
  // z = 1 translated by (0, 0, 5) and rotated so that +Z becomes +X: the plane x = 6.
  const TMatrix4 M = RotationMatrixRad(Pi / 2, {0, 1, 0}) * TranslationMatrix({0, 0, 5});
  // The product applies its right factor first: z = 1 becomes z = 6, then the turn around Y makes
  // it x = 6. In the opposite order the shift along Z would slide the plane x = 1 along itself and
  // W would be -1.
  const TVector4 T = PlaneTransform({0, 0, 1, -1}, M);
  EXPECT_TRUE(Near(T, Vector4(1, 0, 0, -6), 1e-5f));
}

TEST(Geometry, PlaneIntersections) {
  const TVector4 PlaneZ0{0, 0, 1, 0};
  TVector3 I;
  float T;
  EXPECT_FALSE(TryPlaneRayIntersection(I, PlaneZ0, {0, 0, 5}, {0, 0, 1}));
  // T is measured in lengths of the direction, not in units of space: 5 / 2 = 2.5.
  ASSERT_TRUE(TryPlaneRayIntersectionDistance(I, T, PlaneZ0, {0, 0, 5}, {0, 0, -2}));
  EXPECT_EQ(T, 2.5f);
  EXPECT_TRUE(TVector3::PerfectlyEquals(I, Vector3(0, 0, 0)));
  EXPECT_FALSE(TryPlaneLineIntersection(I, PlaneZ0, {0, 0, 5}, {1, 0, 5e-5f}));  // parallel
  ASSERT_TRUE(TryPlaneLineIntersectionT(T, PlaneZ0, {0, 0, 5}, {0, 0, 1}));
  EXPECT_EQ(T, -5);  // lines go both ways
  // The segment ends at z = 1, short of the plane. The longer one below crosses halfway, so T is a
  // fraction of the segment.
  EXPECT_FALSE(TryPlaneSegmentDirIntersection(I, T, PlaneZ0, {0, 0, 5}, {0, 0, -4}));
  ASSERT_TRUE(TryPlaneSegmentDirIntersection(I, T, PlaneZ0, {0, 0, 5}, {0, 0, -10}));
  EXPECT_EQ(T, 0.5f);
  double TD;
  // The double overload works with a much finer tolerance: a start only 1e-13 from the plane still
  // gives a distinct T, and below it takes a slope of 1e-13 to count as parallel.
  ASSERT_TRUE(TryPlaneLineIntersectionT(TD, Vector4Double(0, 0, 1, 0), Vector3Double(0, 0, 1e-13), {0, 0, 1}));
  EXPECT_DOUBLE_EQ(TD, -1e-13);
  EXPECT_FALSE(TryPlaneLineIntersectionT(TD, Vector4Double(0, 0, 1, 0), {0, 0, 1}, Vector3Double(1, 0, 1e-13)));

  // A simple plane is a coordinate index and a constant, here z = 1, so T = 1 / 4.
  EXPECT_TRUE(TrySimplePlaneSegmentIntersectionT(T, 2, 1, {0, 0, 0}, {0, 0, 4}));
  EXPECT_EQ(T, 0.25f);
  EXPECT_FALSE(TrySimplePlaneSegmentIntersectionT(T, 2, 5, {0, 0, 0}, {0, 0, 4}));
  ASSERT_TRUE(TrySimplePlaneSegmentIntersection(I, T, 0, 2, {0, 1, 1}, {4, 1, 1}));
  EXPECT_TRUE(TVector3::PerfectlyEquals(I, Vector3(2, 1, 1)));
  // The 99 makes the write visible: T receives -1 even though the call returns false, so a caller
  // has to look at the result before using T.
  T = 99;
  EXPECT_FALSE(TrySimplePlaneRayIntersectionT(T, 1, 0, {0, 1, 0}, {0, 1, 0}));
  EXPECT_EQ(T, -1);  // written though behind the origin
  EXPECT_FALSE(TrySimplePlaneRayIntersectionPoint(I, 1, 0, {0, 1, 0}, {1, 0, 0}));
  ASSERT_TRUE(TrySimplePlaneRayIntersection(I, T, 1, 0, {0, 1, 0}, {1, -2, 0}));
  EXPECT_EQ(T, 0.5f);
  EXPECT_TRUE(TVector3::PerfectlyEquals(I, Vector3(0.5f, 0, 0)));
  // The point is assumed to lie on the line already; what is tested is whether it falls between
  // the ends, in whichever order they come.
  EXPECT_TRUE(IsLinePointWithinSegment({1, 1, 1}, {0, 0, 0}, {2, 2, 2}));
  EXPECT_TRUE(IsLinePointWithinSegment({1, 1, 1}, {2, 2, 2}, {0, 0, 0}));
  EXPECT_FALSE(IsLinePointWithinSegment({3, 3, 3}, {2, 2, 2}, {0, 0, 0}));
  // The segment has no extent along X, so the decision has to come from Y.
  EXPECT_TRUE(IsLinePointWithinSegment2D({0, 1}, {0, 2}, {0, 0}));
  EXPECT_FALSE(IsLinePointWithinSegment2D({0, -1}, {0, 2}, {0, 0}));
}

TEST(Geometry, TwoAndThreePlanes) {
  TVector3Double Line0, LineVector;
  // The direction is the cross product of the normals in argument order, (0, 0, 1) x (0, 1, 0) =
  // (-1, 0, 0); swapping the planes would reverse it.
  TwoPlanesIntersectionLine({0, 0, 1, 0}, {0, 1, 0, 0}, Line0, LineVector);
  EXPECT_EQ(LineVector.X, -1);
  EXPECT_EQ(LineVector.Y, 0);
  EXPECT_EQ(LineVector.Z, 0);
  EXPECT_EQ(Line0.X, 0);
  EXPECT_EQ(Line0.Y, 0);
  EXPECT_EQ(Line0.Z, 0);
  EXPECT_EQ(ThrownMessage<EPlanesParallel>([&] { TwoPlanesIntersectionLine({0, 0, 1, 0}, {0, 0, 1, -1}, Line0, LineVector); }),
            "Unable to calculate intersection line of two planes 0 0 1 0 and 0 0 1 -1 because planes are parallel");
  // The line of x + y = 2 and z = 3 runs through points with both.
  TwoPlanesIntersectionLine({1, 1, 0, -2}, {0, 0, 1, -3}, Line0, LineVector);
  // Any point of the line is a valid Line0, so the plane equations are checked rather than fixed
  // coordinates.
  EXPECT_NEAR(Line0.X + Line0.Y, 2, 1e-12);
  EXPECT_NEAR(Line0.Z, 3, 1e-12);
  const TVector3Double P = ThreePlanesIntersectionPoint({1, 0, 0, -1}, {0, 1, 0, -2}, {0, 0, 1, -3});
  EXPECT_NEAR(P.X, 1, 1e-12);
  EXPECT_NEAR(P.Y, 2, 1e-12);
  EXPECT_NEAR(P.Z, 3, 1e-12);
  // The first two planes meet in a vertical line, and the third normal (1, 1, 0) is perpendicular
  // to it, so the line never crosses that plane at a single point.
  EXPECT_EQ(ThrownMessage<Exception>([] { ThreePlanesIntersectionPoint({1, 0, 0, -1}, {0, 1, 0, -2}, {1, 1, 0, 0}); }),
            "Cannot calculate intersection point of three planes :intersection line of first two planes is parallel "
            "to the 3rd plane");
}

TEST(Geometry, Lines2D) {
  EXPECT_TRUE(TVector2::PerfectlyEquals(Lines2DIntersection({1, 0, -1}, {0, 1, -2}), Vector2(1, 2)));
  EXPECT_TRUE(Near(Lines2DIntersection({1, -1, 0}, {1, 1, -2}), Vector2(1, 1)));
  EXPECT_EQ(ThrownMessage<ELinesParallel>([] { Lines2DIntersection({1, 0, -1}, {2, 0, 3}); }),
            "Lines are parallel, Lines2DIntersection not possible");
  EXPECT_THROW(Lines2DIntersection({0, 1, -1}, {0, 3, 3}), ELinesParallel);
  EXPECT_THROW(Lines2DIntersection({0, 0, 1}, {1, 1, 1}), ELinesParallel);  // no line at all
  // Line coefficients can be scaled freely, so both points are put into the equation instead of
  // comparing the numbers.
  const TVector3 L = LineFromTwoPoints2D({1, 1}, {3, 2});
  EXPECT_NEAR(L.X * 1 + L.Y * 1 + L.Z, 0, 1e-6);
  EXPECT_NEAR(L.X * 3 + L.Y * 2 + L.Z, 0, 1e-6);
  // This comparison is exact and so fixes sign and scale as well: -x + 5 = 0, the line x = 5.
  const TVector3 Vertical = LineFromPointAndDirection2D({5, 0}, {0, 2});
  EXPECT_TRUE(TVector3::PerfectlyEquals(Vertical, Vector3(-1, 0, 5)));
}

TEST(Geometry, Quadrics) {
  // T is the smallest root that is not negative. In rows with Ok false T is not compared, since it
  // may have been written all the same.
  struct Case {
    float A, B, C;
    bool Ok;
    float T;
  };
  const Case Cases[] = {
      {1, 0, -4, true, 2},   // roots -2, 2
      {1, 5, 6, false, 0},   // roots -2, -3
      {1, 0, 0, true, 0},    // one root at 0
      {1, -5, 6, true, 2},   // roots 2, 3
      {1, 0, 1, false, 0},   // no real root
      {0, 2, -4, true, 2},   // linear
      {0, 0, 1, false, 0},   // no equation
  };
  for (const Case& C : Cases) {
    float T = -99;
    EXPECT_EQ(TrySolveQuadraticNonNegative(T, C.A, C.B, C.C), C.Ok) << C.A << " " << C.B << " " << C.C;
    if (C.Ok) {
      EXPECT_EQ(T, C.T);
    }
  }
  float T;
  EXPECT_FALSE(TrySolveQuadraticNonNegative(T, 1, 2, 1));  // double root -1 ...
  EXPECT_EQ(T, -1);                                          // ... written anyway

  TVector3 I;
  ASSERT_TRUE(TrySphereRayIntersection(I, {0, 0, 0}, 1, {0, 0, -5}, {0, 0, 1}));
  EXPECT_TRUE(TVector3::PerfectlyEquals(I, Vector3(0, 0, -1)));
  // The direction has length 2 and the start is the centre, so the roots are -0.5 and 0.5; the
  // first lies behind the ray.
  ASSERT_TRUE(TrySphereRayIntersection(I, {0, 0, 0}, 1, {0, 0, 0}, {0, 0, 2}));
  EXPECT_TRUE(Near(I, Vector3(0, 0, 1)));  // from inside: the exit point
  EXPECT_FALSE(TrySphereRayIntersection(I, {0, 0, 0}, 1, {0, 0, -5}, {0, 0, -1}));
  EXPECT_FALSE(TrySphereRayIntersection(I, {0, 0, 0}, 1, {0, 0, -5}, {0, 0, 0}));

  const float S = 1 / std::sqrt(2.0f);
  // The ray meets the axis at a right angle at the origin, so it enters one unit before that, at
  // (-S, 0, S). Reversing the axis describes the same cylinder and must give the same point.
  for (const TVector3 Axis : {Vector3(1, 0, 1), Vector3(-1, 0, -1)}) {
    ASSERT_TRUE(TryCylinderRayIntersection(I, {0, 0, 0}, Axis, 1, {-3, 0, 3}, {1, 0, -1}));
    EXPECT_TRUE(Near(I, Vector3(-S, 0, S), 1e-5f)) << Axis.ToString();
  }
  // A ray parallel to the axis and outside the radius cannot hit, and a zero axis describes no
  // cylinder.
  EXPECT_FALSE(TryCylinderRayIntersection(I, {0, 0, 0}, {1, 0, 1}, 1, {-3, 0, 3}, {1, 0, 1}));
  EXPECT_FALSE(TryCylinderRayIntersection(I, {0, 0, 0}, {0, 0, 0}, 1, {-3, 0, 3}, {1, 0, -1}));
}
