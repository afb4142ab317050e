/*
 * Computes angles, rotations, closest points and intersections of lines, planes, spheres and
 * cylinders without keeping any state between calls. Divisions are mostly steered by the component
 * of largest magnitude, so that the divisor is as far from zero as the input allows. Sphere and
 * cylinder hits are both reduced to one quadratic solver, and the three-plane point is built from
 * the two-plane line and a line-plane test. Failure is reported in two ways: the Try functions
 * return false, while the angle, plane-pair, plane-triple and 2D line calculations throw.
 */
#include "math/TavrelVectorGeometry.h"

#include <utility>

#include "base/TavrelLog.h"
#include "base/TavrelUtils.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// Components

int MaxVectorCoord(const TVector3& V) {
  int I = 0;
  if (V.Y > V[I]) I = 1;
  if (V.Z > V[I]) I = 2;
  return I;
}

int MinVectorCoord(const TVector3& V) {
  int I = 0;
  if (V.Y < V[I]) I = 1;
  if (V.Z < V[I]) I = 2;
  return I;
}

int MaxAbsVectorCoord(const TVector3& V) {
  int I = 0;
  if (std::fabs(V.Y) > std::fabs(V[I])) I = 1;
  if (std::fabs(V.Z) > std::fabs(V[I])) I = 2;
  return I;
}

int MinAbsVectorCoord(const TVector3& V) {
  int I = 0;
  if (std::fabs(V.Y) < std::fabs(V[I])) I = 1;
  if (std::fabs(V.Z) < std::fabs(V[I])) I = 2;
  return I;
}

// ---------------------------------------------------------------------------------------------
// Angles and rotation

namespace {

// Rounding can push the cosine of two nearly parallel vectors just past 1 or -1, where std::acos
// would return NaN.
float Clamp1(float V) { return V < -1 ? -1 : (V > 1 ? 1 : V); }

// R * Point with R = c I + (1 - c) u u^T + s [u]x, u = Axis / L.
TVector3 RotateAroundUnit(const TVector3& Point, const TVector3& Axis, float L, float S, float C) {
  // L must be the non-zero length of Axis; both callers return early on a zero axis. With u = (0,
  // 0, 1), S = 1 and C = 0 the matrix has M01 = -1 and M10 = 1, which turns (1, 0, 0) into (0, 1,
  // 0).
  const TVector3 U = TVector3::DivideScalar(Axis, L);
  const float T = 1 - C;
  const float M00 = C + T * U.X * U.X, M01 = T * U.X * U.Y - U.Z * S, M02 = T * U.X * U.Z + U.Y * S;
  const float M10 = T * U.X * U.Y + U.Z * S, M11 = C + T * U.Y * U.Y, M12 = T * U.Y * U.Z - U.X * S;
  const float M20 = T * U.X * U.Z - U.Y * S, M21 = T * U.Y * U.Z + U.X * S, M22 = C + T * U.Z * U.Z;
  return {M00 * Point.X + M01 * Point.Y + M02 * Point.Z, M10 * Point.X + M11 * Point.Y + M12 * Point.Z,
          M20 * Point.X + M21 * Point.Y + M22 * Point.Z};
}

}  // namespace

float CosAngleBetweenVectors(const TVector3& V1, const TVector3& V2) {
  // Multiplying the squared lengths needs a single square root for both vectors. The zero test
  // sees the product, so two short vectors can fail it together: lengths 0.05 and 0.05 give
  // 6.25e-6.
  const float P = V1.LengthSqr() * V2.LengthSqr();
  if (FloatIsZero(P))
    throw EVectorInvalidOp("Cannot calculate angle between vectors, at least one of the vectors is zero");
  return Clamp1(TVector3::DotProduct(V1, V2) / std::sqrt(P));
}

float AngleRadBetweenVectors(const TVector3& V1, const TVector3& V2) {
  return std::acos(CosAngleBetweenVectors(V1, V2));
}

float CosAngleBetweenNormals(const TVector3& N1, const TVector3& N2) { return Clamp1(TVector3::DotProduct(N1, N2)); }

float AngleRadBetweenNormals(const TVector3& N1, const TVector3& N2) {
  return std::acos(CosAngleBetweenNormals(N1, N2));
}

float RotationAngleRadBetweenVectors(const TVector3& V1, const TVector3& V2, const TVector3& Cross) {
  // The arc cosine gives only 0 to pi, without a direction. Both signs are therefore tried on V1,
  // and the one that lands nearer to V2 wins; a tie gives the positive angle. For V1 = (1, 0, 0),
  // V2 = (0, 1, 0) and Cross = (0, 0, -1), Plus is 4 and Minus about 0, so the result is -pi/2.
  const float A = AngleRadBetweenVectors(V1, V2);
  const float Plus = PointsDistanceSqr(RotatePointAroundAxisRad(A, V1, Cross), V2);
  const float Minus = PointsDistanceSqr(RotatePointAroundAxisRad(-A, V1, Cross), V2);
  return Plus <= Minus ? A : -A;
}

float RotationAngleRadBetweenVectorsCrossAxis(const TVector3& V1, const TVector3& V2) {
  return RotationAngleRadBetweenVectors(V1, V2, TVector3::CrossProduct(V1, V2));
}

TVector3 RotatePointAroundAxisRad(float Angle, const TVector3& Point, const TVector3& Axis) {
  const float L = Axis.Length();
  // Only an exactly zero length is caught here; it would otherwise become the divisor in
  // RotateAroundUnit. Any other axis is normalised there, so its length does not matter.
  if (L == 0) {
    if (Angle != 0)
      LogWarningFormatNoCategory(
          "RotatePointAroundAxisRad called with rotation Axis = zero (%s) but non-zero rotation Angle (%g), this is "
          "invalid",
          Axis.ToRawString("%g"), Angle);
    return Point;
  }
  return RotateAroundUnit(Point, Axis, L, std::sin(Angle), std::cos(Angle));
}

TVector3 RotatePointAroundAxis(const TVector4& AxisAngle, const TVector3& Point) {
  // W is the angle in radians, and X, Y, Z the axis, which need not be of unit length.
  return RotatePointAroundAxisRad(AxisAngle.W, Point, AxisAngle.XYZ());
}

TVector3 RotatePointAroundAxisMinus90(const TVector3& Point, const TVector3& Axis) {
  const float L = Axis.Length();
  if (L == 0) {
    LogWarningFormatNoCategory(
        "RotatePointAroundAxisMinus90 called with rotation Axis = zero (%s) but non-zero rotation Angle (-90, "
        "implied by name), this is invalid",
        Axis.ToRawString("%g"));
    return Point;
  }
  // The sine and cosine of -90 degrees are passed as exact constants, which avoids the
  // trigonometric calls and their rounding.
  return RotateAroundUnit(Point, Axis, L, -1, 0);
}

TVector2 RotatePoint2D(const TVector2& P, float Angle) {
  const float S = std::sin(Angle), C = std::cos(Angle);
  return {P.X * C - P.Y * S, P.Y * C + P.X * S};
}

// ---------------------------------------------------------------------------------------------
// Parallel, orthogonal, same side

bool VectorsParallel(const TVector3& V1, const TVector3& V2) {
  // R is the factor that would turn V1 into V2, taken at V1's largest component. For (1, 2, 4) and
  // (2, 4, 8) it is 2, and the other two components must then match within the tolerance. A zero
  // vector on either side counts as parallel; opposite directions do too, with a negative R.
  const int I = MaxAbsVectorCoord(V1);
  if (FloatIsZero(V1[I])) return true;
  const float R = V2[I] / V1[I];
  int32_t A, B;
  OtherAxes(I, A, B);
  return FloatsEqual(V1[A] * R, V2[A]) && FloatsEqual(V1[B] * R, V2[B]);
}

bool VectorsSameDirection(const TVector3& V1, const TVector3& V2) {
  // Parallel vectors differ only by a factor, so one component decides its sign. The largest one
  // of V1 is the least affected by rounding.
  const int I = MaxAbsVectorCoord(V1);
  return (V1[I] > 0) == (V2[I] > 0);
}

bool VectorsOnSameSideOfPlane(const TVector3& V1, const TVector3& V2, const TVector4& Plane) {
  // The arguments are directions, not points, so the plane's W plays no part. A vector lying in
  // the plane counts as being on both sides.
  const TVector3 N = Plane.XYZ();
  const float D1 = TVector3::DotProduct(V1, N);
  if (FloatIsZero(D1)) return true;
  const float D2 = TVector3::DotProduct(V2, N);
  return FloatIsZero(D2) || (D1 > 0) == (D2 > 0);
}

TVector3 AnyOrthogonalVector(const TVector3& V) {
  // Both results have a zero dot product with V. The second form would vanish for a vector along
  // Z, hence the separate case: (0, 0, 2) gives (0, 2, 0). The length of V is not kept, and a zero
  // V gives zero.
  if (FloatIsZero(V.X) && FloatIsZero(V.Y)) return {0, V.Z, -V.Y};
  return {V.Y, -V.X, 0};
}

void MakeVectorOrthogonalWithFallback(TVector3& V, const TVector3& R, const TVector3& Fallback) {
  // C is perpendicular to both vectors, so turning R by -90 degrees around it stays in their plane
  // and ends on V's side. For R = (0, 0, 1) and V = (1, 0, 1), C is (0, -1, 0) and Rotated is (1,
  // 0, 0).
  const TVector3 C = TVector3::CrossProduct(V, R);
  if (C.IsZero()) {
    V = Fallback;
    return;
  }
  const TVector3 Rotated = RotatePointAroundAxisMinus90(R, C);
  // Rotated has the length of R, so that is divided out before V's own length is applied. V must
  // still hold its old value here.
  V = Rotated * (V.Length() / Rotated.Length());
}

void MakeVectorOrthogonal(TVector3& V, const TVector3& R) { MakeVectorOrthogonalWithFallback(V, R, AnyOrthogonalVector(R)); }

TVector3 MakeVectorOrthogonalCopy(const TVector3& V, const TVector3& R) {
  TVector3 Result = V;
  MakeVectorOrthogonal(Result, R);
  return Result;
}

// ---------------------------------------------------------------------------------------------
// Closest points and planes

TVector3 PointOnLineClosestToPoint(const TVector3& Line0, const TVector3& LineVector, const TVector3& Point) {
  // T is the projection of Point in units of LineVector, which need not be of unit length because
  // LL divides it out. From the origin along (2, 0, 0), the point (3, 5, 0) gives T = 6 / 4 = 1.5
  // and the result (3, 0, 0).
  const float LL = TVector3::DotProduct(LineVector, LineVector);
  if (LL == 0) return Line0;
  const float T = TVector3::DotProduct(Point - Line0, LineVector) / LL;
  return Line0 + LineVector * T;
}

TVector2 PointOnLine2DClosestToPoint(const TVector2& Line0, const TVector2& LineVector, const TVector2& Point) {
  const float LL = TVector2::DotProduct(LineVector, LineVector);
  if (LL == 0) return Line0;
  const float T = TVector2::DotProduct(Point - Line0, LineVector) / LL;
  return Line0 + LineVector * T;
}

float PointToLineDistanceSqr(const TVector3& Point, const TVector3& Line0, const TVector3& LineVector) {
  return PointsDistanceSqr(Point, PointOnLineClosestToPoint(Line0, LineVector, Point));
}

TVector3 PointOnPlaneClosestToPoint(const TVector4& Plane, const TVector3& Point) {
  const TVector3 N = Plane.XYZ();
  const float NN = TVector3::DotProduct(N, N);
  if (NN == 0) return Point;
  // Dividing by the squared length of N makes T a count of whole normals, so N may have any
  // length. For the plane (0, 0, 2, -6) and the point (1, 1, 5), T is -4 / 4 = -1 and the result
  // is (1, 1, 3).
  const float T = -(TVector3::DotProduct(N, Point) + Plane.W) / NN;
  return Point + N * T;
}

void NormalizePlane(TVector4& Plane) {
  const float L = Plane.XYZ().Length();
  if (L == 0) return;
  Plane.X /= L;
  Plane.Y /= L;
  Plane.Z /= L;
  Plane.W /= L;
}

// A point P is on the moved plane when P - Move was on the old one, which changes only W. Moving
// (0, 0, 1, -3) by (0, 0, 2) gives W = -5, the plane z = 5.
void PlaneMove(TVector4& Plane, const TVector3& Move) { Plane.W -= TVector3::DotProduct(Plane.XYZ(), Move); }

TVector4 PlaneTransform(const TVector4& Plane, const TMatrix4& Matrix) {
  const TVector3 N = Plane.XYZ();
  // One point of the plane is found on the axis where the normal is largest, then moved by Matrix;
  // W is rebuilt so that the new plane passes through it. The normal must not be zero. For (0, 0,
  // 2, -6) the point is (0, 0, 3).
  const int I = MaxAbsVectorCoord(N);
  TVector3 P0;
  P0[I] = -Plane.W / N[I];
  const TVector3 P1 = Matrix.TransformPoint(P0);
  const TVector3 N1 = Matrix.TransformDirection(N);
  return Vector4FromVector3(N1, -TVector3::DotProduct(N1, P1));
}

namespace {

int MaxAbsVectorCoordDouble(const TVector3Double& V) {
  int I = 0;
  if (std::fabs(V.Y) > std::fabs(V[I])) I = 1;
  if (std::fabs(V.Z) > std::fabs(V[I])) I = 2;
  return I;
}

}  // namespace

void TwoPlanesIntersectionLine(const TVector4Double& Plane0, const TVector4Double& Plane1, TVector3Double& Line0,
                               TVector3Double& LineVector) {
  LineVector = TVector3Double::CrossProduct(Plane0.XYZ(), Plane1.XYZ());
  // The line advances most along coordinate I, so it surely crosses the place where that
  // coordinate is 0. Fixing it there leaves two equations in the coordinates A and B.
  const int I = MaxAbsVectorCoordDouble(LineVector);
  if (FloatIsZero(LineVector[I]))
    throw EPlanesParallel("Unable to calculate intersection line of two planes " + Plane0.ToRawString("%g") +
                          " and " + Plane1.ToRawString("%g") + " because " + "planes are parallel");
  Line0[I] = 0;
  int32_t A, B;
  OtherAxes(I, A, B);
  const TVector4Double* Pivot;
  double E, F;
  if (!FloatIsZero(Plane0[A])) {
    Pivot = &Plane0;
    // Adding K times Plane0 to Plane1 cancels coordinate A and leaves E * B + F = 0. For the
    // planes x = 2 and y = 3, with A = 0 and B = 1, E is 1 and F is -3, which leads to the point
    // (2, 3, 0).
    const double K = -Plane1[A] / Plane0[A];
    E = Plane0[B] * K + Plane1[B];
    F = Plane0.W * K + Plane1.W;
  } else {
    if (FloatIsZero(Plane1[A])) throw Exception("Cannot calculate intersection line of two planes");
    // Plane0 hardly depends on coordinate A, so the planes swap roles and Plane1 is the one
    // divided by.
    Pivot = &Plane1;
    const double K = -Plane0[A] / Plane1[A];
    E = Plane1[B] * K + Plane0[B];
    F = Plane1.W * K + Plane0.W;
  }
  // Apart from its sign, E is LineVector[I] divided by the pivot's A coefficient, so the parallel
  // test above also keeps this divisor from being zero.
  Line0[B] = -F / E;
  // B is put back into the pivot plane, the one whose A coefficient was tested as non-zero.
  Line0[A] = -(Line0[B] * (*Pivot)[B] + Pivot->W) / (*Pivot)[A];
}

TVector3Double ThreePlanesIntersectionPoint(const TVector4Double& Plane0, const TVector4Double& Plane1,
                                            const TVector4Double& Plane2) {
  TVector3Double Line0, LineVector, Result;
  // EPlanesParallel passes through to the caller when the first two planes are parallel; a third
  // plane parallel to their line gives the plain Exception below.
  TwoPlanesIntersectionLine(Plane0, Plane1, Line0, LineVector);
  if (!TryPlaneLineIntersection(Result, Plane2, Line0, LineVector))
    throw Exception(
        "Cannot calculate intersection point of three planes :intersection line of first two planes is parallel to "
        "the 3rd plane");
  return Result;
}

// ---------------------------------------------------------------------------------------------
// Intersections with planes

bool TryPlaneLineIntersection(TVector3& Intersection, const TVector4& Plane, const TVector3& Line0,
                              const TVector3& LineVector) {
  float T;
  if (!TryPlaneLineIntersectionT(T, Plane, Line0, LineVector)) return false;
  Intersection = Line0 + LineVector * T;
  return true;
}

bool TryPlaneLineIntersectionT(double& T, const TVector4Double& Plane, const TVector3Double& Line0,
                               const TVector3Double& LineVector) {
  const TVector3Double N = Plane.XYZ();
  const double D = TVector3Double::DotProduct(N, LineVector);
  // D depends on the lengths of both the normal and the direction, so very short vectors can count
  // as parallel to the plane.
  if (FloatIsZero(D)) return false;
  T = -(TVector3Double::DotProduct(N, Line0) + Plane.W) / D;
  return true;
}

bool TryPlaneLineIntersection(TVector3Double& Intersection, const TVector4Double& Plane, const TVector3Double& Line0,
                              const TVector3Double& LineVector) {
  double T;
  if (!TryPlaneLineIntersectionT(T, Plane, Line0, LineVector)) return false;
  Intersection = Line0 + LineVector * T;
  return true;
}

bool TryPlaneRayIntersection(TVector3& Intersection, const TVector4& Plane, const TVector3& RayOrigin,
                             const TVector3& RayDirection) {
  float T;
  // The parameter is dropped; on a miss Intersection keeps its old value.
  return TryPlaneRayIntersectionDistance(Intersection, T, Plane, RayOrigin, RayDirection);
}

bool TrySimplePlaneRayIntersectionPoint(TVector3& Intersection, int PlaneConstCoord, float PlaneConstValue,
                                        const TVector3& RayOrigin, const TVector3& RayDirection) {
  float T;
  return TrySimplePlaneRayIntersection(Intersection, T, PlaneConstCoord, PlaneConstValue, RayOrigin, RayDirection);
}

bool TrySimplePlaneSegmentIntersectionPoint(TVector3& Intersection, int PlaneConstCoord, float PlaneConstValue,
                                            const TVector3& Pos1, const TVector3& Pos2) {
  float T;
  return TrySimplePlaneSegmentIntersection(Intersection, T, PlaneConstCoord, PlaneConstValue, Pos1, Pos2);
}

bool IsLinePointWithinSegment(const TVector3& Point, const TVector3& Pos1, const TVector3& Pos2) {
  // The coordinate in which the ends differ most decides alone, as a nearly constant one would be
  // ruled by rounding. The two halves of the test cover both orders of the ends, which are
  // included: 3 lies between 5 and 1 by the second half.
  const int I = MaxAbsVectorCoord(Pos1 - Pos2);
  return (Pos1[I] <= Point[I] && Point[I] <= Pos2[I]) || (Pos1[I] >= Point[I] && Point[I] >= Pos2[I]);
}

bool IsLinePointWithinSegment2D(const TVector2& Point, const TVector2& Pos1, const TVector2& Pos2) {
  const int I = MaxAbsVectorCoord2D(Pos1 - Pos2);
  return (Pos1[I] <= Point[I] && Point[I] <= Pos2[I]) || (Pos1[I] >= Point[I] && Point[I] >= Pos2[I]);
}

// ---------------------------------------------------------------------------------------------
// 2D lines, quadrics

TVector3 LineFromPointAndDirection2D(const TVector2& Point, const TVector2& Dir) {
  const int I = MaxAbsVectorCoord2D(Dir);
  TVector3 Line;
  // The pair (X, Y) is perpendicular to Dir, and dividing by its larger component keeps both
  // within -1 to 1. Dir must not be zero. For Point (0, 3) and Dir (2, 1) the line is (0.5, -1,
  // 3), which (2, 4) also satisfies.
  Line[1 - I] = -1;
  Line[I] = Dir[1 - I] / Dir[I];
  Line.Z = -(Line.X * Point.X + Line.Y * Point.Y);
  return Line;
}

// The two points must differ, since their difference is the direction.
TVector3 LineFromTwoPoints2D(const TVector2& P1, const TVector2& P2) { return LineFromPointAndDirection2D(P1, P2 - P1); }

TVector2 Lines2DIntersection(const TVector3& Line0, const TVector3& Line1) {
  const float A0 = Line0.X, B0 = Line0.Y, C0 = Line0.Z, A1 = Line1.X, B1 = Line1.Y, C1 = Line1.Z;
  float X, Y, F;
  if (A0 == 0 && B0 == 0) throw ELinesParallel("Lines are parallel, Lines2DIntersection not possible");
  // The larger coefficient of Line0 becomes the divisor, and K cancels that coordinate against
  // Line1. For x = 2 and y = 3, given as (1, 0, -2) and (0, 1, -3), K is 0, F is -1, Y is 3 and X
  // is 2. A Line1 with A1 = B1 = 0 makes F zero and throws as well.
  if (std::fabs(A0) > std::fabs(B0)) {
    const float K = A1 / A0;
    F = B0 * K - B1;
    if (F == 0) throw ELinesParallel("Lines are parallel, Lines2DIntersection not possible");
    Y = -(C0 * K - C1) / F;
    X = -(B0 * Y + C0) / A0;
  } else {
    const float K = B1 / B0;
    F = A0 * K - A1;
    if (F == 0) throw ELinesParallel("Lines are parallel, Lines2DIntersection not possible");
    X = -(C0 * K - C1) / F;
    Y = -(A0 * X + C0) / B0;
  }
  return {X, Y};
}

bool TrySolveQuadraticNonNegative(float& T, float A, float B, float C) {
  if (A == 0) {
    // Not a quadratic: the root of B T + C = 0, if any.
    if (B == 0) return false;
    // T may be overwritten here with a negative root although the result is false, so callers may
    // read it only after true.
    T = -C / B;
    return T >= 0;
  }
  const float Delta = B * B - 4 * A * C;
  if (Delta < 0) return false;
  if (Delta == 0) {
    T = -B / (2 * A);
    return T >= 0;
  }
  const float SqrtDelta = std::sqrt(Delta);
  float T1 = (-B - SqrtDelta) / (2 * A), T2 = (SqrtDelta - B) / (2 * A);
  // A negative A reverses the order of the roots. A = -1, B = 0, C = 4 gives 2 and -2, which must
  // be swapped for the test of the smaller root to come first.
  if (T1 > T2) std::swap(T1, T2);
  if (T1 >= 0) {
    T = T1;
    return true;
  }
  // One root is negative and the other is not: for a ray, the origin is inside the shape and this
  // is where it leaves.
  if (T2 >= 0) {
    T = T2;
    return true;
  }
  return false;
}

bool TrySphereRayIntersection(TVector3& Intersection, const TVector3& SphereCenter, float SphereRadius,
                              const TVector3& RayOrigin, const TVector3& RayDirection) {
  const TVector3 W = RayOrigin - SphereCenter;
  // The coefficients come from |W + T * RayDirection|^2 = SphereRadius^2. From (0, 0, -5) along
  // (0, 0, 1) to a sphere of radius 2 at the origin they are 1, -10 and 21, with roots 3 and 7, so
  // the hit is (0, 0, -2).
  const float A = TVector3::DotProduct(RayDirection, RayDirection);
  const float B = 2 * TVector3::DotProduct(RayDirection, W);
  const float C = TVector3::DotProduct(W, W) - SphereRadius * SphereRadius;
  float T;
  if (!TrySolveQuadraticNonNegative(T, A, B, C)) return false;
  Intersection = RayOrigin + RayDirection * T;
  return true;
}

bool TryCylinderRayIntersection(TVector3& Intersection, const TVector3& CylinderAxisOrigin,
                                const TVector3& CylinderAxis, float CylinderRadius, const TVector3& RayOrigin,
                                const TVector3& RayDirection) {
  const TVector3 U = CylinderAxis.Normalize();
  const TVector3 W = RayOrigin - CylinderAxisOrigin;
  // A cross product with the unit axis removes the part along it and keeps the length of the rest,
  // which leaves the equation of a circle around the axis. U must be of unit length, or the radius
  // would be compared at a different scale. A ray parallel to the axis has DU = 0, hence A = B = 0
  // and no hit, even from inside.
  const TVector3 DU = TVector3::CrossProduct(RayDirection, U);
  const TVector3 WU = TVector3::CrossProduct(W, U);
  const float A = DU.LengthSqr();
  const float B = 2 * TVector3::DotProduct(WU, DU);
  const float C = WU.LengthSqr() - CylinderRadius * CylinderRadius;
  float T;
  if (!TrySolveQuadraticNonNegative(T, A, B, C)) return false;
  Intersection = RayOrigin + RayDirection * T;
  return true;
}

}  // namespace tavrel
