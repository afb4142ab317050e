/*
 * Answers geometric questions about triangles: barycentric weights, polygon normals, contact with
 * points, circles and spheres, and the directions in which texture coordinates grow. TTriangle
 * holds a triangle in local and world form and remembers its last collision test. A caller takes a
 * number from NextQueryTag for a ray or segment and passes it to the collision methods, which use
 * the local form and repeat the stored answer while the number stays the same. The interpolating
 * methods take points in world coordinates and blend corner values by barycentric weights.
 */
#include "math/TavrelTriangles.h"

#include <cstring>
#include <utility>

#include "math/TavrelVectorGeometry.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// TTriangle3

TVector3 TTriangle3::Barycentric(const TVector3& P) const {
  const TVector3 &A = Data[0], &B = Data[1], &C = Data[2];
  float Extent[3];
  for (int I = 0; I < 3; ++I) {
    float Lo = A[I], Hi = A[I];
    if (B[I] < Lo) Lo = B[I];
    if (B[I] > Hi) Hi = B[I];
    if (C[I] < Lo) Lo = C[I];
    if (C[I] > Hi) Hi = C[I];
    Extent[I] = Hi - Lo;
  }
  int Drop = 0;
  if (Extent[1] < Extent[Drop]) Drop = 1;
  if (Extent[2] < Extent[Drop]) Drop = 2;
  const int U = Drop == 0 ? 1 : 0;
  const int V = Drop == 2 ? 1 : 2;
  const float Det = (B[V] - C[V]) * (A[U] - C[U]) + (C[U] - B[U]) * (A[V] - C[V]);
  const float B0 = ((B[V] - C[V]) * (P[U] - C[U]) + (C[U] - B[U]) * (P[V] - C[V])) / Det;
  const float B1 = ((C[V] - A[V]) * (P[U] - C[U]) + (A[U] - C[U]) * (P[V] - C[V])) / Det;
  // The third weight is the remainder, so the three add up to 1. P's coordinate on the dropped
  // axis plays no part.
  return {B0, B1, 1 - B0 - B1};
}

bool TTriangle3::Circle2DCollision(const TVector2& Center, float Radius) const {
  return IsTriangle2DCircleCollision(Data[0].XY(), Data[1].XY(), Data[2].XY(), Center, Radius);
}

// ---------------------------------------------------------------------------------------------
// Polygons

TVector3 IndexedPolygonNormalStride(const int32_t* Indices, int32_t IndicesCount, const void* Verts,
                                    int32_t VertsCount, int32_t Stride, const TVector3& ResultIfIncorrect) {
  const char* Base = static_cast<const char*>(Verts);
  auto Vertex = [&](int32_t Index) {
    TVector3 V;
    // The 64-bit offset avoids the overflow a 32-bit product could reach, and memcpy makes no
    // demand on the alignment of the vertices.
    std::memcpy(&V, Base + static_cast<int64_t>(Index) * Stride, sizeof(V));
    return V;
  };
  TVector3 Sum, A, B;
  int Usable = 0;
  for (int32_t I = 0; I < IndicesCount; ++I) {
    const int32_t Index = Indices[I];
    if (Index < 0 || Index >= VertsCount) continue;
    const TVector3 V = Vertex(Index);
    if (Usable == 0) {
      A = V;
    } else if (Usable == 1) {
      B = V;
    } else {
      // The polygon is cut into a fan around its first usable vertex: indices 0, 1, 2, 3 give the
      // triangles (0, 1, 2) and (0, 2, 3). Out-of-range indices were skipped above and leave no
      // gap in the fan.
      const TTriangle3 T = Triangle3(A, B, V);
      if (T.IsValid()) Sum += T.Normal();
      B = V;
    }
    ++Usable;
  }
  // Normals that point in opposite ways can cancel to zero, which leaves no direction to return.
  if (Usable < 3 || Sum.IsZero()) return ResultIfIncorrect;
  return Sum.Normalize();
}

TVector3 IndexedPolygonNormal(const int32_t* Indices, int32_t IndicesCount, const TVector3* Verts, int32_t VertsCount,
                              const TVector3& ResultIfIncorrect) {
  return IndexedPolygonNormalStride(Indices, IndicesCount, Verts, VertsCount, sizeof(TVector3), ResultIfIncorrect);
}

// ---------------------------------------------------------------------------------------------
// Point tests and collisions

bool IsPointWithinTriangle2DCore(const TVector2& P, const TVector2& T0, const TVector2& T1, const TVector2& T2) {
  const float X0 = T0.X, Y0 = T0.Y, X1 = T1.X, Y1 = T1.Y, X2 = T2.X, Y2 = T2.Y;
  const float Area = 0.5f * (X1 * Y2 + Y1 * X0 - Y2 * X0 + X2 * Y0 - X1 * Y0 - Y1 * X2);
  if (Area == 0) return false;
  // Area is signed and its sign cancels in S and T, so both windings work. S and T are the weights
  // of T1 and T2: for corners (0, 0), (4, 0), (0, 4) and P = (1, 1), Area is 8 and both are 0.25.
  const float Inv = 1 / (2 * Area);
  const float S = Inv * ((Y0 * X2 - X0 * Y2) + (Y2 - Y0) * P.X + (X0 - X2) * P.Y);
  const float T = Inv * ((X0 * Y1 - Y0 * X1) + (Y0 - Y1) * P.X + (X1 - X0) * P.Y);
  return static_cast<double>(S) >= TriangleLowerBound && S <= TriangleUpperBound &&
         static_cast<double>(T) >= TriangleLowerBound && S + T <= TriangleUpperBound;
}

bool IsPointWithinTriangle2D(const TVector2& P, const TTriangle3& Triangle) {
  return IsPointWithinTriangle2DCore(P, Triangle.Data[0].XY(), Triangle.Data[1].XY(), Triangle.Data[2].XY());
}

bool IsTriangleSphereCollision(const TTriangle3& Triangle, const TVector4& TrianglePlane, const TVector3& Center,
                               float Radius) {
  const float RadiusSqr = Radius * Radius;
  for (const TVector3& Corner : Triangle.Data)
    if (PointsDistanceSqr(Corner, Center) <= RadiusSqr) return true;
  const TVector3 OnPlane = PointOnPlaneClosestToPoint(TrianglePlane, Center);
  if (PointsDistanceSqr(OnPlane, Center) <= RadiusSqr &&
      IsPointOnTrianglePlaneWithinTriangle(OnPlane, Triangle, TrianglePlane))
    return true;
  // The nearest point on an edge's line counts only between the ends, as beyond them the corner
  // tests have already decided.
  for (int I = 0; I < 3; ++I) {
    const TVector3& P1 = Triangle.Data[I];
    const TVector3& P2 = Triangle.Data[(I + 1) % 3];
    const TVector3 OnEdge = PointOnLineClosestToPoint(P1, P2 - P1, Center);
    if (IsLinePointWithinSegment(OnEdge, P1, P2) && PointsDistanceSqr(OnEdge, Center) <= RadiusSqr) return true;
  }
  return false;
}

bool IsTriangle2DCircleCollision(const TVector2& T0, const TVector2& T1, const TVector2& T2, const TVector2& Center,
                                 float Radius) {
  const float RadiusSqr = Radius * Radius;
  const TVector2 Corners[3] = {T0, T1, T2};
  for (const TVector2& Corner : Corners)
    if (PointsDistance2DSqr(Corner, Center) <= RadiusSqr) return true;
  // A circle wholly inside reaches no corner or edge, so its centre is tested on its own, whatever
  // the radius.
  if (IsPointWithinTriangle2DCore(Center, T0, T1, T2)) return true;
  for (int I = 0; I < 3; ++I) {
    const TVector2& P1 = Corners[I];
    const TVector2& P2 = Corners[(I + 1) % 3];
    const TVector2 OnEdge = PointOnLine2DClosestToPoint(P1, P2 - P1, Center);
    if (IsLinePointWithinSegment2D(OnEdge, P1, P2) && PointsDistance2DSqr(OnEdge, Center) <= RadiusSqr) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Textured triangles

bool TriangleTexCoordDirection(bool AlongS, TVector3& Direction, TVector3 (&Positions)[3], TVector2 (&TexCoords)[3]) {
  // E: the coordinate that stays constant along the direction, D: the one that grows.
  const int E = AlongS ? 1 : 0;
  const int D = 1 - E;
  int Edge = 0;
  float Largest = std::fabs(TexCoords[0][E] - TexCoords[1][E]);
  const float D12 = std::fabs(TexCoords[1][E] - TexCoords[2][E]);
  if (D12 > Largest) {
    Largest = D12;
    Edge = 1;
  }
  const float D20 = std::fabs(TexCoords[2][E] - TexCoords[0][E]);
  if (D20 > Largest) {
    Largest = D20;
    Edge = 2;
  }
  if (FloatIsZero(Largest)) return false;

  // Rotate the corners so that corner 0 is opposite the chosen edge (keeping the winding).
  const int Opposite = (Edge + 2) % 3;
  // This reorders the caller's own arrays, and they stay so on return; data kept per corner
  // elsewhere no longer matches by index.
  if (Opposite != 0) {
    const TVector3 P[3] = {Positions[0], Positions[1], Positions[2]};
    const TVector2 T[3] = {TexCoords[0], TexCoords[1], TexCoords[2]};
    for (int I = 0; I < 3; ++I) {
      Positions[I] = P[(Opposite + I) % 3];
      TexCoords[I] = T[(Opposite + I) % 3];
    }
  }

  TVector3 ConstantLine;  // coordinate E equal to that of corner 0
  ConstantLine[E] = 1;
  ConstantLine.Z = -TexCoords[0][E];
  const TVector2 X = Lines2DIntersection(LineFromTwoPoints2D(TexCoords[1], TexCoords[2]), ConstantLine);

  const TVector2 Delta = TexCoords[2] - TexCoords[1];
  // The larger component is the divisor, as the other one is zero on an edge parallel to a texture
  // axis.
  const int K = std::fabs(Delta.X) > std::fabs(Delta.Y) ? 0 : 1;
  const float F = (X[K] - TexCoords[1][K]) / Delta[K];
  const TVector3 Q = Positions[1] * (1 - F) + Positions[2] * F;
  // Coordinate D decides the sign. With AlongS and texture corners (0, 0), (1, 0), (0, 1), the
  // line meets the edge at (1, 0), so F = 0, Q = Positions[1] and the direction runs from corner 0
  // to corner 1.
  Direction = (X[D] > TexCoords[0][D] ? Q - Positions[0] : Positions[0] - Q).Normalize();
  return true;
}

bool TriangleTangent(bool AlongS, TVector4& Tangent, TVector3 (&Positions)[3], TVector2 (&TexCoords)[3]) {
  TVector3 Direction;
  const bool Result = TriangleTexCoordDirection(AlongS, Direction, Positions, TexCoords);
  if (Result) {
    Tangent.X = Direction.X;
    Tangent.Y = Direction.Y;
    Tangent.Z = Direction.Z;
  }
  // W is set even on failure, where X, Y and Z keep the caller's values.
  Tangent.W = 1;
  return Result;
}

// ---------------------------------------------------------------------------------------------
// TTriangle

uint64_t TriangleCollisionTestsCounter = 0;

namespace {
int64_t QueryTagCounter = 0;
}

// Counting starts at 1, so a fresh tag differs from the -1 that Init stores.
int64_t NextQueryTag() { return ++QueryTagCounter; }

void TTriangle::Init(TShape* AShape, const TTriangle3& Triangle, const TTriangle3& ANormal,
                     const TTriangle4& ATexCoord, const TFaceIndex& AFace) {
  Local.Triangle = Triangle;
  Local.Area = Triangle.Area();
  Local.Plane = Triangle.Plane();
  World = Local;
  Shape = AShape;
  CacheTag = -1;
  CacheHit = false;
  CachePoint = {};
  CacheDistance = 0;
  Normal = ANormal;
  TexCoord = ATexCoord;
  Face = AFace;
}

// A repeated tag returns the stored answer without looking at RayOrigin or RayDirection, so a new
// ray needs a new tag. A miss leaves Intersection and T untouched.
bool TTriangle::RayCollision(TVector3& Intersection, float& T, const TVector3& RayOrigin,
                             const TVector3& RayDirection, int64_t Tag) {
  if (Tag != CacheTag) {
    CacheTag = Tag;
    ++TriangleCollisionTestsCounter;
    CacheHit = TryTriangleRayCollision(CachePoint, CacheDistance, Local.Triangle, Local.Plane, RayOrigin, RayDirection);
  }
  if (CacheHit) {
    Intersection = CachePoint;
    T = CacheDistance;
  }
  return CacheHit;
}

// The cache is shared with RayCollision, so a tag used for a ray must not serve a segment too.
bool TTriangle::SegmentDirCollision(TVector3& Intersection, float& T, const TVector3& Segment0,
                                    const TVector3& SegmentVector, int64_t Tag) {
  if (Tag != CacheTag) {
    CacheTag = Tag;
    ++TriangleCollisionTestsCounter;
    CacheHit =
        TryTriangleSegmentDirCollision(CachePoint, CacheDistance, Local.Triangle, Local.Plane, Segment0, SegmentVector);
  }
  if (CacheHit) {
    Intersection = CachePoint;
    T = CacheDistance;
  }
  return CacheHit;
}

TVector4 TTriangle::ITexCoord(const TVector3& P) const {
  const TVector3 B = World.Triangle.Barycentric(P);
  return TexCoord[0] * B.X + TexCoord[1] * B.Y + TexCoord[2] * B.Z;
}

TVector3 TTriangle::INormalCore(const TVector3& P) const {
  const TVector3 B = World.Triangle.Barycentric(P);
  // The blend is not normalised: halfway between the normals (1, 0, 0) and (0, 1, 0) it is (0.5,
  // 0.5, 0), about 0.71 long.
  return Normal[0] * B.X + Normal[1] * B.Y + Normal[2] * B.Z;
}

}  // namespace tavrel
