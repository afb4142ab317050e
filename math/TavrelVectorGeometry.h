// Free functions on vectors, lines and planes: largest components, distances, angles, rotating
// points around an axis, orthogonal vectors, closest points, intersections with planes (general
// and axis-aligned), of two and three planes, of two 2D lines, of rays with spheres and cylinders.
//
// A plane is a TVector4 (A, B, C, D): the points P with A P.X + B P.Y + C P.Z + D = 0, normal
// N = (A, B, C), not necessarily of unit length. A line is a point and a direction, a ray an
// origin and a direction with T >= 0, a segment two points or a start and a vector with
// 0 <= T <= 1; T is in units of the given direction. A simple plane is a coordinate index 0..2
// and a value. A 2D line is a TVector3 (A, B, C): the points with A x + B y + C = 0.
#pragma once

#include "base/TavrelExceptions.h"
#include "math/TavrelVectors.h"

namespace tavrel {

// Two planes have no intersection line.
TAVREL_EXCEPTION(EPlanesParallel, Exception);
// Two 2D lines have no intersection point.
TAVREL_EXCEPTION(ELinesParallel, Exception);

// --- Components and distances (ties go to the lower index)

int MaxVectorCoord(const TVector3& V);
int MinVectorCoord(const TVector3& V);
int MaxAbsVectorCoord(const TVector3& V);
// 1 only when |Y| > |X|.
inline int MaxAbsVectorCoord2D(const TVector2& V) { return std::fabs(V.Y) > std::fabs(V.X) ? 1 : 0; }
int MinAbsVectorCoord(const TVector3& V);

inline float PointToSimplePlaneDistance(const TVector3& Point, int PlaneConstCoord, float PlaneConstValue) {
  return Point[PlaneConstCoord] - PlaneConstValue;
}
inline float PointsDistanceSqr(const TVector3& A, const TVector3& B) { return (B - A).LengthSqr(); }
inline float PointsDistance(const TVector3& A, const TVector3& B) { return (B - A).Length(); }
inline float PointsDistance2DSqr(const TVector2& A, const TVector2& B) { return (B - A).LengthSqr(); }
inline float PointsDistance2D(const TVector2& A, const TVector2& B) { return (B - A).Length(); }
// V.X * X + V.Y * Y + V.Z * Z.
inline TVector3 VectorFromBasis(const TVector3& V, const TVector3& X, const TVector3& Y, const TVector3& Z) {
  return X * V.X + Y * V.Y + Z * V.Z;
}

// --- Angles and rotation of points

// Cosine of the angle, clamped to [-1, 1]; EVectorInvalidOp when the product of the squared
// lengths is zero within 1e-4.
float CosAngleBetweenVectors(const TVector3& V1, const TVector3& V2);
float AngleRadBetweenVectors(const TVector3& V1, const TVector3& V2);
// For unit vectors: the dot product clamped to [-1, 1].
float CosAngleBetweenNormals(const TVector3& N1, const TVector3& N2);
float AngleRadBetweenNormals(const TVector3& N1, const TVector3& N2);
// The angle from V1 to V2, positive when turning V1 around Cross by it brings it to V2.
float RotationAngleRadBetweenVectors(const TVector3& V1, const TVector3& V2, const TVector3& Cross);
float RotationAngleRadBetweenVectorsCrossAxis(const TVector3& V1, const TVector3& V2);
// Counter-clockwise seen from the tip of Axis. A zero Axis returns Point (with a warning in the
// log when Angle is not 0).
TVector3 RotatePointAroundAxisRad(float Angle, const TVector3& Point, const TVector3& Axis);
TVector3 RotatePointAroundAxis(const TVector4& AxisAngle, const TVector3& Point);
TVector3 RotatePointAroundAxisMinus90(const TVector3& Point, const TVector3& Axis);
// Counter-clockwise.
TVector2 RotatePoint2D(const TVector2& P, float Angle);

// --- Parallel, orthogonal, same side

bool VectorsParallel(const TVector3& V1, const TVector3& V2);
// For vectors already known to be parallel.
bool VectorsSameDirection(const TVector3& V1, const TVector3& V2);
bool VectorsOnSameSideOfPlane(const TVector3& V1, const TVector3& V2, const TVector4& Plane);
TVector3 AnyOrthogonalVector(const TVector3& V);
// Makes V orthogonal to R, in the plane of V and R on V's side, keeping V's length; V becomes
// Fallback when V and R are parallel (or one of them is zero).
void MakeVectorOrthogonalWithFallback(TVector3& V, const TVector3& R, const TVector3& Fallback);
void MakeVectorOrthogonal(TVector3& V, const TVector3& R);
TVector3 MakeVectorOrthogonalCopy(const TVector3& V, const TVector3& R);

// --- Closest points and planes

// A zero LineVector gives Line0.
TVector3 PointOnLineClosestToPoint(const TVector3& Line0, const TVector3& LineVector, const TVector3& Point);
TVector2 PointOnLine2DClosestToPoint(const TVector2& Line0, const TVector2& LineVector, const TVector2& Point);
float PointToLineDistanceSqr(const TVector3& Point, const TVector3& Line0, const TVector3& LineVector);
// A plane with a zero normal gives Point.
TVector3 PointOnPlaneClosestToPoint(const TVector4& Plane, const TVector3& Point);
// Divides all four components by |N|; a plane with a zero normal stays as it is.
void NormalizePlane(TVector4& Plane);
// Shifts the plane by Move.
void PlaneMove(TVector4& Plane, const TVector3& Move);
// The plane transformed by Matrix (its normal as a direction): right for rotations,
// translations and uniform scaling.
TVector4 PlaneTransform(const TVector4& Plane, const TMatrix4& Matrix);
// EPlanesParallel when the planes are parallel.
void TwoPlanesIntersectionLine(const TVector4Double& Plane0, const TVector4Double& Plane1, TVector3Double& Line0,
                               TVector3Double& LineVector);
TVector3Double ThreePlanesIntersectionPoint(const TVector4Double& Plane0, const TVector4Double& Plane1,
                                            const TVector4Double& Plane2);

// --- Intersections with planes

// Inline: the triangle and octree queries call it in their innermost loops.
inline bool TryPlaneLineIntersectionT(float& T, const TVector4& Plane, const TVector3& Line0,
                                      const TVector3& LineVector) {
  const TVector3 N = Plane.XYZ();
  const float D = TVector3::DotProduct(N, LineVector);
  if (FloatIsZero(D)) return false;
  T = -(TVector3::DotProduct(N, Line0) + Plane.W) / D;
  return true;
}
bool TryPlaneLineIntersection(TVector3& Intersection, const TVector4& Plane, const TVector3& Line0,
                              const TVector3& LineVector);
bool TryPlaneLineIntersectionT(double& T, const TVector4Double& Plane, const TVector3Double& Line0,
                               const TVector3Double& LineVector);
bool TryPlaneLineIntersection(TVector3Double& Intersection, const TVector4Double& Plane, const TVector3Double& Line0,
                              const TVector3Double& LineVector);
bool TryPlaneRayIntersection(TVector3& Intersection, const TVector4& Plane, const TVector3& RayOrigin,
                             const TVector3& RayDirection);
inline bool TryPlaneRayIntersectionDistance(TVector3& Intersection, float& T, const TVector4& Plane,
                                            const TVector3& RayOrigin, const TVector3& RayDirection) {
  float U = 0;
  if (!TryPlaneLineIntersectionT(U, Plane, RayOrigin, RayDirection) || U < 0) return false;
  T = U;
  Intersection = RayOrigin + RayDirection * U;
  return true;
}
inline bool TryPlaneSegmentDirIntersection(TVector3& Intersection, float& T, const TVector4& Plane,
                                           const TVector3& Segment0, const TVector3& SegmentVector) {
  float U = 0;
  if (!TryPlaneLineIntersectionT(U, Plane, Segment0, SegmentVector) || U < 0 || U > 1) return false;
  T = U;
  Intersection = Segment0 + SegmentVector * U;
  return true;
}
// T is written whenever the direction is not parallel to the plane, also when it is negative.
// Inline with the other simple-plane tests: the octree walks call them for every node.
inline bool TrySimplePlaneRayIntersectionT(float& T, int PlaneConstCoord, float PlaneConstValue,
                                           const TVector3& RayOrigin, const TVector3& RayDirection) {
  if (FloatIsZero(RayDirection[PlaneConstCoord])) return false;
  T = (PlaneConstValue - RayOrigin[PlaneConstCoord]) / RayDirection[PlaneConstCoord];
  return T >= 0;
}
bool TrySimplePlaneRayIntersectionPoint(TVector3& Intersection, int PlaneConstCoord, float PlaneConstValue,
                                        const TVector3& RayOrigin, const TVector3& RayDirection);
inline bool TrySimplePlaneRayIntersection(TVector3& Intersection, float& T, int PlaneConstCoord,
                                          float PlaneConstValue, const TVector3& RayOrigin,
                                          const TVector3& RayDirection) {
  if (!TrySimplePlaneRayIntersectionT(T, PlaneConstCoord, PlaneConstValue, RayOrigin, RayDirection)) return false;
  Intersection = RayOrigin + RayDirection * T;
  return true;
}
inline bool TrySimplePlaneSegmentIntersectionT(float& T, int PlaneConstCoord, float PlaneConstValue,
                                               const TVector3& Pos1, const TVector3& Pos2) {
  const float Dir = Pos2[PlaneConstCoord] - Pos1[PlaneConstCoord];
  if (FloatIsZero(Dir)) return false;
  T = (PlaneConstValue - Pos1[PlaneConstCoord]) / Dir;
  return T >= 0 && T <= 1;
}
bool TrySimplePlaneSegmentIntersectionPoint(TVector3& Intersection, int PlaneConstCoord, float PlaneConstValue,
                                            const TVector3& Pos1, const TVector3& Pos2);
inline bool TrySimplePlaneSegmentIntersection(TVector3& Intersection, float& T, int PlaneConstCoord,
                                              float PlaneConstValue, const TVector3& Pos1, const TVector3& Pos2) {
  if (!TrySimplePlaneSegmentIntersectionT(T, PlaneConstCoord, PlaneConstValue, Pos1, Pos2)) return false;
  Intersection = Pos1 + (Pos2 - Pos1) * T;
  return true;
}
// For a point already on the line through Pos1 and Pos2: whether it lies between them.
bool IsLinePointWithinSegment(const TVector3& Point, const TVector3& Pos1, const TVector3& Pos2);
bool IsLinePointWithinSegment2D(const TVector2& Point, const TVector2& Pos1, const TVector2& Pos2);

// --- 2D lines, quadrics

TVector3 LineFromPointAndDirection2D(const TVector2& Point, const TVector2& Dir);
TVector3 LineFromTwoPoints2D(const TVector2& P1, const TVector2& P2);
// ELinesParallel when the lines are parallel (or Line0 is no line: A0 = B0 = 0).
TVector2 Lines2DIntersection(const TVector3& Line0, const TVector3& Line1);
// The smallest non-negative root of A T^2 + B T + C; A = 0 solves B T + C = 0.
bool TrySolveQuadraticNonNegative(float& T, float A, float B, float C);
bool TrySphereRayIntersection(TVector3& Intersection, const TVector3& SphereCenter, float SphereRadius,
                              const TVector3& RayOrigin, const TVector3& RayDirection);
// An infinite cylinder; an axis of length 0 is no cylinder (false).
bool TryCylinderRayIntersection(TVector3& Intersection, const TVector3& CylinderAxisOrigin,
                                const TVector3& CylinderAxis, float CylinderRadius, const TVector3& RayOrigin,
                                const TVector3& RayDirection);

}  // namespace tavrel
