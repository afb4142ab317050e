// Triangles and polygons: the triangle records, normals and planes of triangles and indexed
// polygons, areas, point-in-triangle tests, ray, segment, sphere and circle collisions,
// barycentric interpolation and the tangent of a textured triangle.
//
// Corners A = Data[0], B = Data[1], C = Data[2] are counter-clockwise seen from the side the
// normal points to. The point-in-triangle tests accept barycentric coordinates down to -1e-4 and
// sums up to 1.0001, so points on an edge or very slightly outside count as inside.
#pragma once

#include <cstdint>

#include "base/TavrelLists.h"
#include "math/TavrelVectorGeometry.h"
#include "math/TavrelVectors.h"

namespace tavrel {

// The scene's shape; triangles only point at it.
class TShape;

struct TTriangle3 {
  TVector3 Data[3];

  TVector3& operator[](int Index) { return Data[Index]; }
  const TVector3& operator[](int Index) const { return Data[Index]; }

  // (C - B) x (A - B), not normalised.
  TVector3 NormalDirection() const {
    return TVector3::CrossProduct(Data[2] - Data[1], Data[0] - Data[1]);
  }
  // The unit normal; zero for a degenerate triangle.
  TVector3 Normal() const { return NormalDirection().Normalize(); }
  bool IsValid() const { return NormalDirection().LengthSqr() > 0; }
  // (NormalDirection, -NormalDirection . A).
  TVector4 PlaneDirection() const {
    const TVector3 N = NormalDirection();
    return Vector4FromVector3(N, -TVector3::DotProduct(N, Data[0]));
  }
  // (Normal, -Normal . A).
  TVector4 Plane() const {
    const TVector3 N = Normal();
    return Vector4FromVector3(N, -TVector3::DotProduct(N, Data[0]));
  }
  float Area() const { return 0.5f * TVector3::CrossProduct(Data[1] - Data[0], Data[2] - Data[0]).Length(); }
  // Each corner through TMatrix4::TransformPoint.
  TTriangle3 Transform(const TMatrix4& M) const {
    return {{M.TransformPoint(Data[0]), M.TransformPoint(Data[1]), M.TransformPoint(Data[2])}};
  }
  // Barycentric coordinates of P (computed in the plane of the two axes of largest extent).
  TVector3 Barycentric(const TVector3& P) const;
  // IsTriangle2DCircleCollision on X and Y of the corners.
  bool Circle2DCollision(const TVector2& Center, float Radius) const;
};

// One 4D value (texture coordinates) per corner.
struct TTriangle4 {
  TVector4 Data[3];
  TVector4& operator[](int Index) { return Data[Index]; }
  const TVector4& operator[](int Index) const { return Data[Index]; }
};

// A triangle with its area and plane (unit normal).
struct TTriangleGeometry {
  TTriangle3 Triangle;
  float Area = 0;
  TVector4 Plane;
};

// Where the polygon that produced a triangle lies in its shape's index list.
struct TFaceIndex {
  int32_t FirstIndex = 0;
  int32_t LastIndex = 0;
};

inline TTriangle3 Triangle3(const TVector3& A, const TVector3& B, const TVector3& C) { return {{A, B, C}}; }
inline TVector3 TriangleNormalDirection(const TVector3& A, const TVector3& B, const TVector3& C) {
  return Triangle3(A, B, C).NormalDirection();
}
inline TVector3 TriangleNormal(const TVector3& A, const TVector3& B, const TVector3& C) {
  return Triangle3(A, B, C).Normal();
}
// (NormalDirection, -NormalDirection . A): the normal is not normalised.
inline TVector4 TrianglePlane(const TVector3& A, const TVector3& B, const TVector3& C) {
  return Triangle3(A, B, C).PlaneDirection();
}

// --- Polygons

// The unit normal of the polygon whose corners are the vertices at Verts + Indices[i] * Stride
// bytes: the sum of the unit normals of the fan around the first corner, normalised. Indexes
// outside 0 .. VertsCount - 1 are skipped. ResultIfIncorrect when fewer than three usable
// corners remain or the normals cancel out.
TVector3 IndexedPolygonNormalStride(const int32_t* Indices, int32_t IndicesCount, const void* Verts,
                                    int32_t VertsCount, int32_t Stride, const TVector3& ResultIfIncorrect);
// The same for tightly packed TVector3 vertices.
TVector3 IndexedPolygonNormal(const int32_t* Indices, int32_t IndicesCount, const TVector3* Verts, int32_t VertsCount,
                              const TVector3& ResultIfIncorrect);

// --- Point tests and collisions (TrianglePlane as from TTriangle3::Plane)

// The tolerances of the point-in-triangle tests: the lower bound compared in double precision,
// the upper bound in single precision.
inline constexpr double TriangleLowerBound = -1e-4;
inline constexpr float TriangleUpperBound = 1.0001f;

// For a point already in the triangle's plane: whether it lies within the triangle. Inline,
// with the ray and segment tests, for the octrees' innermost loops.
inline bool IsPointOnTrianglePlaneWithinTriangle(const TVector3& P, const TTriangle3& Triangle,
                                                 const TVector4& TrianglePlane) {
  const TVector3 N = TrianglePlane.XYZ();
  const TVector3 E1 = Triangle.Data[1] - Triangle.Data[0];
  const TVector3 E2 = Triangle.Data[2] - Triangle.Data[0];
  const TVector3 Q = P - Triangle.Data[0];
  const TVector3 E2N = TVector3::CrossProduct(E2, N);
  const float S = TVector3::DotProduct(Q, E2N) / TVector3::DotProduct(E1, E2N);
  if (static_cast<double>(S) < TriangleLowerBound || S > TriangleUpperBound) return false;
  const TVector3 E1N = TVector3::CrossProduct(E1, N);
  const float T = TVector3::DotProduct(Q, E1N) / TVector3::DotProduct(E2, E1N);
  if (static_cast<double>(T) < TriangleLowerBound) return false;
  return S + T <= TriangleUpperBound;
}

bool IsPointWithinTriangle2DCore(const TVector2& P, const TVector2& T0, const TVector2& T1, const TVector2& T2);
// On the X and Y of the corners.
bool IsPointWithinTriangle2D(const TVector2& P, const TTriangle3& Triangle);

// The ray (T >= 0) meets the plane within the triangle. Intersection and T are written only
// when the result is true.
inline bool TryTriangleRayCollision(TVector3& Intersection, float& T, const TTriangle3& Triangle,
                                    const TVector4& TrianglePlane, const TVector3& RayOrigin,
                                    const TVector3& RayDirection) {
  TVector3 Hit;
  float HitT;
  if (!TryPlaneRayIntersectionDistance(Hit, HitT, TrianglePlane, RayOrigin, RayDirection) ||
      !IsPointOnTrianglePlaneWithinTriangle(Hit, Triangle, TrianglePlane))
    return false;
  Intersection = Hit;
  T = HitT;
  return true;
}

// The same for Segment0 + T * SegmentVector, 0 <= T <= 1.
inline bool TryTriangleSegmentDirCollision(TVector3& Intersection, float& T, const TTriangle3& Triangle,
                                           const TVector4& TrianglePlane, const TVector3& Segment0,
                                           const TVector3& SegmentVector) {
  TVector3 Hit;
  float HitT;
  if (!TryPlaneSegmentDirIntersection(Hit, HitT, TrianglePlane, Segment0, SegmentVector) ||
      !IsPointOnTrianglePlaneWithinTriangle(Hit, Triangle, TrianglePlane))
    return false;
  Intersection = Hit;
  T = HitT;
  return true;
}

bool IsTriangleSphereCollision(const TTriangle3& Triangle, const TVector4& TrianglePlane, const TVector3& Center,
                               float Radius);
bool IsTriangle2DCircleCollision(const TVector2& T0, const TVector2& T1, const TVector2& T2, const TVector2& Center,
                                 float Radius);

// --- Textured triangles

// The unit direction on the triangle in which texture coordinate s grows (AlongS) or t grows
// (not AlongS), keeping the other coordinate constant. False, Direction unwritten, when the
// coordinate kept constant does not change over the triangle (within 1e-4). The corners of both
// arrays are reordered together (rotated so that corner 0 is the one opposite the edge of
// largest change).
bool TriangleTexCoordDirection(bool AlongS, TVector3& Direction, TVector3 (&Positions)[3], TVector2 (&TexCoords)[3]);
// TriangleTexCoordDirection into X, Y, Z; W is 1 in every case.
bool TriangleTangent(bool AlongS, TVector4& Tangent, TVector3 (&Positions)[3], TVector2 (&TexCoords)[3]);

// --- The triangle record of the shapes' octrees

// How many triangle collision tests the octrees have run (ray and segment tests that the cache
// answered do not count). Only grows; tests and statistics read differences.
extern uint64_t TriangleCollisionTestsCounter;

// A new tag for one ray or segment query, from one counter for the whole program (1 first; never
// -1, the tag of "no query answered").
int64_t NextQueryTag();

struct TTriangle {
  // As given, in the shape's local space; ray and segment queries use it.
  TTriangleGeometry Local;
  // In world space, recomputed by the scene when the shape moves; the interpolation uses it.
  TTriangleGeometry World;
  TShape* Shape = nullptr;  // not owned
  // The last query answered (-1: none), its result and, on a hit, its point and parameter.
  int64_t CacheTag = -1;
  bool CacheHit = false;
  TVector3 CachePoint;
  float CacheDistance = 0;
  TTriangle3 Normal;
  TTriangle4 TexCoord;
  TFaceIndex Face;

  // Fills Local (triangle, area, plane), copies it to World, stores the rest, clears the cache.
  void Init(TShape* AShape, const TTriangle3& Triangle, const TTriangle3& ANormal, const TTriangle4& ATexCoord,
            const TFaceIndex& AFace);

  // TryTriangleRayCollision on Local, answered from the cache when Tag is the last query's tag
  // (else TriangleCollisionTestsCounter grows by one). Callers give every query a new tag, so
  // that a triangle in several octree leaves is tested once per query.
  bool RayCollision(TVector3& Intersection, float& T, const TVector3& RayOrigin, const TVector3& RayDirection,
                    int64_t Tag);
  bool SegmentDirCollision(TVector3& Intersection, float& T, const TVector3& Segment0, const TVector3& SegmentVector,
                           int64_t Tag);

  // The texture coordinate at P (a point of World.Triangle), interpolated barycentrically.
  TVector4 ITexCoord(const TVector3& P) const;
  TVector2 ITexCoord2D(const TVector3& P) const { return ITexCoord(P).XY(); }
  // The interpolated normal at P, not normalised, and normalised (a zero result stays zero).
  TVector3 INormalCore(const TVector3& P) const;
  TVector3 INormal(const TVector3& P) const { return INormalCore(P).Normalize(); }
};

static_assert(sizeof(TTriangle3) == 36 && sizeof(TFaceIndex) == 8 && sizeof(TTriangle) == 240);

class TTriangle3List : public TStructList<TTriangle3> {
 public:
  TAVREL_STRUCT_LIST_CONSTRUCTORS(TTriangle3List, TTriangle3)
};

class TFaceIndexList : public TStructList<TFaceIndex> {
 public:
  TAVREL_STRUCT_LIST_CONSTRUCTORS(TFaceIndexList, TFaceIndex)
};

// AddNew appends a zero-filled record, to be filled with TTriangle::Init.
class TTriangleList : public TStructList<TTriangle> {
 public:
  TAVREL_STRUCT_LIST_CONSTRUCTORS(TTriangleList, TTriangle)
};

}  // namespace tavrel
