// TBox3D, the axis-aligned bounding box of the engine, with its builders and tests.
//
// Data[0] is the minimum corner, Data[1] the maximum. A box is empty when Data[0].X > Data[1].X
// (only X is compared); the canonical empty box, also the value of a default-constructed one, is
// (0, 0, 0)-(-1, -1, -1). A box whose corners are equal is a single point, not empty.
// Operations that can give a result for an empty box give Empty(); those that need a size raise
// EBox3DEmpty.
//
// Corner k takes X from the maximum when bit 2 of k is set, Y when bit 1 is set, Z when bit 0
// is set, else from the minimum.
#pragma once

#include <cstdint>

#include "base/TavrelExceptions.h"
#include "math/TavrelRectangles.h"
#include "math/TavrelTriangles.h"
#include "math/TavrelVectors.h"

namespace tavrel {

class TVector3List;

TAVREL_EXCEPTION(EBox3DEmpty, Exception);

// Where a box lies relative to a plane A x + B y + C z + D: crossing or touching it, wholly on
// the positive side (> 0), wholly on the negative side (< 0), or the box is empty.
enum TBoxPlaneSide : uint8_t { bpsCrossing, bpsPositive, bpsNegative, bpsEmpty };

struct TBox3D {
  TVector3 Data[2] = {{0, 0, 0}, {-1, -1, -1}};

  static constexpr TBox3D Empty() { return TBox3D{}; }
  // Center +- Size / 2; Empty() when a component of Size is negative (the X3D bboxCenter and
  // bboxSize, where size (-1, -1, -1) means no box).
  static TBox3D FromCenterSize(const TVector3& Center, const TVector3& Size);

  // --- queries

  bool IsEmpty() const { return Data[0].X > Data[1].X; }
  bool IsEmptyOrZero() const { return IsEmpty() || TVector3::PerfectlyEquals(Data[0], Data[1]); }
  // EBox3DEmpty "Empty box 3d: no middle point, no sizes etc." for an empty box.
  void CheckNonEmpty() const {
    if (IsEmpty()) RaiseEmpty();
  }
  const TVector3& Min() const;
  const TVector3& Max() const;
  TVector3 Center() const;
  TVector3 Size() const;
  float SizeX() const;
  float SizeY() const;
  float SizeZ() const;
  float AverageSize() const;
  // EmptyBoxSize for an empty box, and for a zero average unless AllowZero.
  float AverageSizeOr(bool AllowZero, float EmptyBoxSize) const;
  // The same with the mean of the two sizes other than Axis (0..2; another one raises
  // EInternalError 20221209).
  float AverageSize2D(bool AllowZero, float EmptyBoxSize, int Axis) const;
  // 0 for an empty box.
  float Diagonal() const;
  // RadiusSqr 0 (Center unwritten) for an empty box.
  void BoundingSphere(TVector3& Center, float& RadiusSqr) const;
  // Center (0, 0, 0) and Size (-1, -1, -1) for an empty box.
  void CenterAndSize(TVector3& Center, TVector3& Size) const;
  // Not tested for emptiness.
  void Corners(TVector3 (&Result)[8]) const;
  // The corner with the largest (smallest) dot product with Dir.
  TVector3 FarthestCornerAlong(const TVector3& Dir) const;
  TVector3 NearestCornerAlong(const TVector3& Dir) const;
  float PointDistanceSqr(const TVector3& P) const;
  // Distances from P to the nearest corner (0 when inside) and to the farthest corner.
  void PointMinMaxDistances(const TVector3& P, float& MinDistance, float& MaxDistance) const;
  // The distances from Point, along the line through it with direction Dir, to the projections
  // of the nearest and farthest corners along Dir; negative where they lie behind Point.
  void DirectionDistances(const TVector3& Point, const TVector3& Dir, float& MinDistance, float& MaxDistance) const;
  // The rectangle covering the corners projected on the plane through Origin with axes Side
  // and Up (Direction is not used); for non-empty boxes.
  TFloatRectangle ProjectToRectangle(const TVector3& Origin, const TVector3& Direction, const TVector3& Side,
                                     const TVector3& Up) const;

  // --- changes in place

  // Both corners moved outwards by Delta; emptiness is not tested.
  void Grow(float Delta);
  // The union.
  void Add(const TBox3D& B);
  void IncludePoint(const TVector3& P);

  // --- new boxes

  TBox3D Translate(const TVector3& V) const;
  TBox3D AntiTranslate(const TVector3& V) const;
  // The bounding box of the box transformed by M (exact for affine M, else of the eight
  // transformed corners; errors of TMatrix4::TransformPoint pass on).
  TBox3D Transform(const TMatrix4& M) const;

  // --- tests (false for an empty box)

  bool Contains(const TVector3& P) const {
    return Data[0].X <= P.X && P.X <= Data[1].X && Data[0].Y <= P.Y && P.Y <= Data[1].Y && Data[0].Z <= P.Z &&
           P.Z <= Data[1].Z;
  }
  bool Contains2D(const TVector2& P) const {
    return Data[0].X <= P.X && P.X <= Data[1].X && Data[0].Y <= P.Y && P.Y <= Data[1].Y;
  }
  // Overlapping or touching on every axis.
  bool Collision(const TBox3D& B) const;
  bool SphereCollision(const TVector3& Center, float Radius) const;
  bool Sphere2DCollision(const TVector2& Center, float Radius) const;
  TBoxPlaneSide PlaneCollision(const TVector4& Plane) const {
    if (IsEmpty()) return bpsEmpty;
    // Per axis the coordinate that minimises the plane value, and the one that maximises it.
    const bool PX = Plane.X >= 0, PY = Plane.Y >= 0, PZ = Plane.Z >= 0;
    const TVector3& Lo = Data[0];
    const TVector3& Hi = Data[1];
    const float MinValue = Plane.X * (PX ? Lo.X : Hi.X) + Plane.Y * (PY ? Lo.Y : Hi.Y) +
                           Plane.Z * (PZ ? Lo.Z : Hi.Z) + Plane.W;
    if (MinValue > 0) return bpsPositive;
    const float MaxValue = Plane.X * (PX ? Hi.X : Lo.X) + Plane.Y * (PY ? Hi.Y : Lo.Y) +
                           Plane.Z * (PZ ? Hi.Z : Lo.Z) + Plane.W;
    if (MaxValue < 0) return bpsNegative;
    return bpsCrossing;
  }
  // The exact overlap (touching counts) by separating axes, in double precision.
  bool TriangleCollision(const TTriangle3& T) const;
  // The first point of the box on the ray (the origin when inside).
  bool TryRayEntrance(TVector3& Entrance, const TVector3& RayOrigin, const TVector3& RayDirection) const;
  // Also its ray parameter, in units of RayDirection.
  bool TryRayEntranceDistance(TVector3& Entrance, float& Distance, const TVector3& RayOrigin,
                              const TVector3& RayDirection) const;
  // Whether the segment crosses a face; a segment wholly inside crosses none (false).
  bool SegmentCollision(const TVector3& P1, const TVector3& P2) const;

 private:
  [[noreturn]] static void RaiseEmpty();
};

namespace internal {

// The face walk of the ray entrance and the segment test: for each axis the faces the origin
// can see (both when it lies within the slab), minimum face first. Try(Axis, Value) returns
// true to stop the walk.
template <class TTry>
void WalkBoxFaces(const TVector3 (&Data)[2], const TVector3& Origin, TTry&& Try) {
  for (int I = 0; I < 3; ++I) {
    if (Origin[I] < Data[0][I]) {
      if (Try(I, Data[0][I])) return;
    } else if (Origin[I] > Data[1][I]) {
      if (Try(I, Data[1][I])) return;
    } else {
      if (Try(I, Data[0][I])) return;
      if (Try(I, Data[1][I])) return;
    }
  }
}

inline bool WithinBoxFace(const TVector3 (&Data)[2], const TVector3& P, int Axis) {
  const int A = Axis == 0 ? 1 : 0, B = Axis == 2 ? 1 : 2;
  return Data[0][A] <= P[A] && P[A] <= Data[1][A] && Data[0][B] <= P[B] && P[B] <= Data[1][B];
}

}  // namespace internal

// Inline: the octrees' segment and ray walks ask it for every node.
inline bool TBox3D::TryRayEntranceDistance(TVector3& Entrance, float& Distance, const TVector3& RayOrigin,
                                           const TVector3& RayDirection) const {
  if (IsEmpty()) return false;
  if (Contains(RayOrigin)) {
    Entrance = RayOrigin;
    Distance = 0;
    return true;
  }
  bool Found = false;
  TVector3 Best;
  float BestT = 0;
  internal::WalkBoxFaces(Data, RayOrigin, [&](int Axis, float Value) {
    TVector3 Hit;
    float T;
    if (TrySimplePlaneRayIntersection(Hit, T, Axis, Value, RayOrigin, RayDirection) &&
        internal::WithinBoxFace(Data, Hit, Axis) && (!Found || T < BestT)) {
      Found = true;
      Best = Hit;
      BestT = T;
    }
    return false;
  });
  if (Found) {
    Entrance = Best;
    Distance = BestT;
  }
  return Found;
}

inline bool TBox3D::TryRayEntrance(TVector3& Entrance, const TVector3& RayOrigin, const TVector3& RayDirection) const {
  float Distance;
  return TryRayEntranceDistance(Entrance, Distance, RayOrigin, RayDirection);
}

inline TBox3D Box3D(const TVector3& Min, const TVector3& Max) {
  TBox3D B;
  B.Data[0] = Min;
  B.Data[1] = Max;
  return B;
}
// Center +- Size / 2; Empty() when a component of Size is negative (NaN is not negative).
TBox3D Box3DAroundPoint(const TVector3& Center, const TVector3& Size);
TBox3D Box3DAroundPointCube(const TVector3& Center, float Size);
// Center +- Radius, no sign test.
TBox3D Box3DAroundPointRadius(const TVector3& Center, float Radius);
TBox3D TriangleBoundingBox(const TTriangle3& T);
TBox3D BoundingBoxOfPoints(const TVector3List& List);
// Count vertices of 12 bytes placed Stride bytes apart (0 means 12); Empty() for Count <= 0.
TBox3D BoundingBoxOfVerts(const void* Verts, int32_t Count, int32_t Stride);
TBox3D BoundingBoxOfVertsTransformed(const void* Verts, int32_t Count, int32_t Stride, const TMatrix4& M);
TBox3D BoundingBoxOfList(const TVector3List& List);
TBox3D BoundingBoxOfListTransformed(const TVector3List& List, const TMatrix4& M);

// Serves vertex I of an array, as stored or transformed by a matrix, to the bounding-box
// builders; lives for one computation.
class TBBox_Calculator {
 public:
  TBBox_Calculator(const void* Verts, int32_t Stride, const TMatrix4* Matrix)
      : FVerts(static_cast<const char*>(Verts)), FStride(Stride == 0 ? 12 : Stride), FMatrix(Matrix) {}
  TVector3 Vertex(int32_t Index) const;
  // The bounding box of vertices 0 .. Count - 1.
  TBox3D BoundingBox(int32_t Count) const;

 private:
  const char* FVerts;
  int64_t FStride;
  const TMatrix4* FMatrix;
};

}  // namespace tavrel
