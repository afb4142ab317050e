/*
 * Builds axis-aligned boxes from centres, triangles and vertex arrays, then measures, merges,
 * moves and tests them. Vertex arrays, and lists within the int32 range, go through
 * TBBox_Calculator::BoundingBox, which applies the optional matrix as it reads each vertex; the
 * point distance and sphere tests share DistanceSqrUnchecked. An empty box has inverted corners
 * that would give meaningless numbers, so measurements throw or return a substitute for it and the
 * collision tests return false. Corners, ProjectToRectangle and Grow do not look at emptiness, so
 * their callers must.
 */
#include "math/TavrelBoxes.h"

#include <cmath>
#include <cstring>

#include "math/TavrelVectorGeometry.h"
#include "math/TavrelVectorLists.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// Construction

TBox3D TBox3D::FromCenterSize(const TVector3& Center, const TVector3& Size) { return Box3DAroundPoint(Center, Size); }

TBox3D Box3DAroundPoint(const TVector3& Center, const TVector3& Size) {
  // All three components are tested because IsEmpty compares only X: a size of (1, -1, 1) would
  // otherwise give a box with inverted Y that still passes as non-empty.
  if (Size.X < 0 || Size.Y < 0 || Size.Z < 0) return TBox3D::Empty();
  const TVector3 Half = Size * 0.5f;
  return Box3D(Center - Half, Center + Half);
}

TBox3D Box3DAroundPointCube(const TVector3& Center, float Size) {
  if (Size < 0) return TBox3D::Empty();
  const float Half = Size * 0.5f;
  return Box3D(Center - TVector3{Half, Half, Half}, Center + TVector3{Half, Half, Half});
}

TBox3D Box3DAroundPointRadius(const TVector3& Center, float Radius) {
  // Radius 0 gives a single point. A negative Radius inverts the corners, so the result reads as
  // empty without being the canonical empty box.
  return Box3D(Center - TVector3{Radius, Radius, Radius}, Center + TVector3{Radius, Radius, Radius});
}

TBox3D TriangleBoundingBox(const TTriangle3& T) {
  // Both corners start on vertex 0, so only the other two vertices need comparing. A triangle
  // lying flat across an axis gives zero thickness there, which is not empty.
  TBox3D B = Box3D(T.Data[0], T.Data[0]);
  for (int C = 1; C < 3; ++C)
    for (int I = 0; I < 3; ++I) {
      if (T.Data[C][I] < B.Data[0][I]) B.Data[0][I] = T.Data[C][I];
      if (T.Data[C][I] > B.Data[1][I]) B.Data[1][I] = T.Data[C][I];
    }
  return B;
}

TVector3 TBBox_Calculator::Vertex(int32_t Index) const {
  TVector3 V;
  // The bytes are copied because a vertex inside an interleaved array need not be aligned for
  // TVector3. FStride is 64-bit, so the offset is too: index 200000000 with stride 12 gives
  // 2400000000, beyond int32.
  std::memcpy(&V, FVerts + Index * FStride, sizeof(V));
  return FMatrix ? FMatrix->TransformPoint(V) : V;
}

TBox3D TBBox_Calculator::BoundingBox(int32_t Count) const {
  if (Count <= 0) return TBox3D::Empty();
  // Starting from a real vertex keeps the origin out of the result; it needs the Count test above,
  // since vertex 0 must exist.
  const TVector3 First = Vertex(0);
  TVector3 Lo = First, Hi = First;
  for (int32_t I = 1; I < Count; ++I) {
    const TVector3 V = Vertex(I);
    for (int A = 0; A < 3; ++A) {
      if (V[A] < Lo[A]) Lo[A] = V[A];
      if (V[A] > Hi[A]) Hi[A] = V[A];
    }
  }
  return Box3D(Lo, Hi);
}

TBox3D BoundingBoxOfVerts(const void* Verts, int32_t Count, int32_t Stride) {
  return TBBox_Calculator(Verts, Stride, nullptr).BoundingBox(Count);
}

TBox3D BoundingBoxOfVertsTransformed(const void* Verts, int32_t Count, int32_t Stride, const TMatrix4& M) {
  return TBBox_Calculator(Verts, Stride, &M).BoundingBox(Count);
}

TBox3D BoundingBoxOfList(const TVector3List& List) {
  // Lists beyond the int32 range are out of reach of the vertex-array form; walk them here.
  if (List.Count() > INT32_MAX) {
    TBox3D B;
    for (const TVector3& V : List) B.IncludePoint(V);
    return B;
  }
  return BoundingBoxOfVerts(List.ItemsPointer(), static_cast<int32_t>(List.Count()), sizeof(TVector3));
}

TBox3D BoundingBoxOfListTransformed(const TVector3List& List, const TMatrix4& M) {
  // The cast to int32_t further down holds only up to this count. In the loop the default box is
  // empty, so the first transformed point becomes both corners.
  if (List.Count() > INT32_MAX) {
    TBox3D B;
    for (const TVector3& V : List) B.IncludePoint(M.TransformPoint(V));
    return B;
  }
  return BoundingBoxOfVertsTransformed(List.ItemsPointer(), static_cast<int32_t>(List.Count()), sizeof(TVector3), M);
}

TBox3D BoundingBoxOfPoints(const TVector3List& List) { return BoundingBoxOfList(List); }

// ---------------------------------------------------------------------------------------------
// Queries

void TBox3D::RaiseEmpty() { throw EBox3DEmpty("Empty box 3d: no middle point, no sizes etc."); }

// Returns a reference into the box, so a later Add, Grow or IncludePoint shows through it; copy
// the value to keep it.
const TVector3& TBox3D::Min() const {
  if (IsEmpty()) throw EBox3DEmpty("Empty box 3D (Box.IsEmpty), cannot get minimum point");
  return Data[0];
}

const TVector3& TBox3D::Max() const {
  if (IsEmpty()) throw EBox3DEmpty("Empty box 3D (Box.IsEmpty), cannot get maximum point");
  return Data[1];
}

TVector3 TBox3D::Center() const {
  CheckNonEmpty();
  return {(Data[0].X + Data[1].X) * 0.5f, (Data[0].Y + Data[1].Y) * 0.5f, (Data[0].Z + Data[1].Z) * 0.5f};
}

TVector3 TBox3D::Size() const {
  CheckNonEmpty();
  return Data[1] - Data[0];
}

float TBox3D::SizeX() const {
  CheckNonEmpty();
  return Data[1].X - Data[0].X;
}
float TBox3D::SizeY() const {
  CheckNonEmpty();
  return Data[1].Y - Data[0].Y;
}
float TBox3D::SizeZ() const {
  CheckNonEmpty();
  return Data[1].Z - Data[0].Z;
}

float TBox3D::AverageSize() const {
  CheckNonEmpty();
  return ((Data[1].X - Data[0].X) + (Data[1].Y - Data[0].Y) + (Data[1].Z - Data[0].Z)) / 3;
}

float TBox3D::AverageSizeOr(bool AllowZero, float EmptyBoxSize) const {
  if (IsEmpty()) return EmptyBoxSize;
  const float Result = AverageSize();
  // A zero average comes from a single-point box, for example; callers that divide by the result
  // pass AllowZero false and a non-zero EmptyBoxSize.
  return !AllowZero && Result == 0 ? EmptyBoxSize : Result;
}

float TBox3D::AverageSize2D(bool AllowZero, float EmptyBoxSize, int Axis) const {
  if (IsEmpty()) return EmptyBoxSize;
  // Sizes (2, 4, 6) with Axis 1 average X and Z only, giving 4. An empty box has already returned,
  // so a wrong Axis raises only for a non-empty one.
  const TVector3 S = Data[1] - Data[0];
  float Result;
  switch (Axis) {
    case 0: Result = (S.Y + S.Z) * 0.5f; break;
    case 1: Result = (S.X + S.Z) * 0.5f; break;
    case 2: Result = (S.X + S.Y) * 0.5f; break;
    default: throw EInternalError::CreateCode(20221209);
  }
  return !AllowZero && Result == 0 ? EmptyBoxSize : Result;
}

float TBox3D::Diagonal() const {
  if (IsEmpty()) return 0;
  return (Data[1] - Data[0]).Length();
}

void TBox3D::BoundingSphere(TVector3& ACenter, float& RadiusSqr) const {
  if (IsEmpty()) {
    RadiusSqr = 0;
    return;
  }
  ACenter = Center();
  // Any corner would do, as all eight are equally far from the centre. The box (0, 0, 0)-(2, 2, 2)
  // gives centre (1, 1, 1) and RadiusSqr 3.
  RadiusSqr = PointsDistanceSqr(ACenter, Data[0]);
}

void TBox3D::CenterAndSize(TVector3& ACenter, TVector3& ASize) const {
  // Box3DAroundPoint turns this negative size back into Empty(), so an empty box survives the
  // round trip.
  if (IsEmpty()) {
    ACenter = {0, 0, 0};
    ASize = {-1, -1, -1};
    return;
  }
  ACenter = Center();
  ASize = Data[1] - Data[0];
}

void TBox3D::Corners(TVector3 (&Result)[8]) const {
  // K = 5 is binary 101, which picks maximum X, minimum Y and maximum Z.
  for (int K = 0; K < 8; ++K)
    Result[K] = {Data[(K >> 2) & 1].X, Data[(K >> 1) & 1].Y, Data[K & 1].Z};
}

TVector3 TBox3D::FarthestCornerAlong(const TVector3& Dir) const {
  CheckNonEmpty();
  // A zero component picks the maximum here and the minimum in NearestCornerAlong, so the two
  // methods return opposite corners.
  return {Dir.X >= 0 ? Data[1].X : Data[0].X, Dir.Y >= 0 ? Data[1].Y : Data[0].Y, Dir.Z >= 0 ? Data[1].Z : Data[0].Z};
}

TVector3 TBox3D::NearestCornerAlong(const TVector3& Dir) const {
  CheckNonEmpty();
  return {Dir.X < 0 ? Data[1].X : Data[0].X, Dir.Y < 0 ? Data[1].Y : Data[0].Y, Dir.Z < 0 ? Data[1].Z : Data[0].Z};
}

namespace {

// Sums the squared overshoot per axis; a coordinate within the box adds nothing. With X from 0 to
// 10, P.X = 12 adds 4. P must point to at least Axes consecutive floats, and with Axes 2 the Z
// range is ignored.
float DistanceSqrUnchecked(const TVector3 (&Data)[2], const float* P, int Axes) {
  float Result = 0;
  for (int I = 0; I < Axes; ++I) {
    if (P[I] < Data[0][I])
      Result += (P[I] - Data[0][I]) * (P[I] - Data[0][I]);
    else if (P[I] > Data[1][I])
      Result += (P[I] - Data[1][I]) * (P[I] - Data[1][I]);
  }
  return Result;
}

}  // namespace

float TBox3D::PointDistanceSqr(const TVector3& P) const {
  CheckNonEmpty();
  return DistanceSqrUnchecked(Data, &P.X, 3);
}

void TBox3D::PointMinMaxDistances(const TVector3& P, float& MinDistance, float& MaxDistance) const {
  CheckNonEmpty();
  float MinSum = 0, MaxSum = 0;
  // Each axis gives its nearer face to the minimum and the other to the maximum, so both sums
  // belong to corners. For the box (0, 0, 0)-(2, 2, 2) and P (1, 1, 3) the sums are 3 and 11,
  // while PointDistanceSqr gives 1, the distance to the face.
  for (int I = 0; I < 3; ++I) {
    const float D0 = (P[I] - Data[0][I]) * (P[I] - Data[0][I]);
    const float D1 = (P[I] - Data[1][I]) * (P[I] - Data[1][I]);
    if (D0 < D1) {
      MinSum += D0;
      MaxSum += D1;
    } else {
      MinSum += D1;
      MaxSum += D0;
    }
  }
  // Inside the box the sum still measures the way to a corner, so it is replaced by 0.
  if (Contains(P)) MinSum = 0;
  MinDistance = std::sqrt(MinSum);
  MaxDistance = std::sqrt(MaxSum);
}

void TBox3D::DirectionDistances(const TVector3& Point, const TVector3& Dir, float& MinDistance,
                                float& MaxDistance) const {
  CheckNonEmpty();
  const TVector3 Q1 = PointOnLineClosestToPoint(Point, Dir, NearestCornerAlong(Dir));
  const TVector3 Q2 = PointOnLineClosestToPoint(Point, Dir, FarthestCornerAlong(Dir));
  MinDistance = PointsDistance(Point, Q1);
  MaxDistance = PointsDistance(Point, Q2);
  // The side is judged on the axis where Dir is largest, because on an axis where Dir is zero the
  // projections do not differ from Point. With Dir (0, 0, -3), a Q1.Z above Point.Z lies behind,
  // and MinDistance becomes negative.
  const int K = MaxAbsVectorCoord(Dir);
  if (Dir[K] > 0) {
    if (Q1[K] < Point[K]) MinDistance = -MinDistance;
    if (Q2[K] < Point[K]) MaxDistance = -MaxDistance;
  } else {
    if (Q1[K] > Point[K]) MinDistance = -MinDistance;
    if (Q2[K] > Point[K]) MaxDistance = -MaxDistance;
  }
}

TFloatRectangle TBox3D::ProjectToRectangle(const TVector3& Origin, const TVector3& Direction, const TVector3& Side,
                                           const TVector3& Up) const {
  (void)Direction;
  TVector3 C[8];
  Corners(C);
  // Coordinates are plain dot products, so the lengths of Side and Up scale the rectangle: a Side
  // of length 2 doubles its width.
  auto Project = [&](const TVector3& P) {
    const TVector3 D = P - Origin;
    return TVector2{TVector3::DotProduct(D, Side), TVector3::DotProduct(D, Up)};
  };
  TFloatRectangle R = FloatRectangleFromLeftBottom(Project(C[0]), 0, 0);
  for (int K = 1; K < 8; ++K) R = R.Include(Project(C[K]));
  return R;
}

// ---------------------------------------------------------------------------------------------
// Changes

void TBox3D::Grow(float Delta) {
  // A negative Delta shrinks the box; once it exceeds half the X size in magnitude, X inverts and
  // the box reads as empty.
  Data[0] -= TVector3{Delta, Delta, Delta};
  Data[1] += TVector3{Delta, Delta, Delta};
}

void TBox3D::Add(const TBox3D& B) {
  if (B.IsEmpty()) return;
  // Without this copy the canonical corners would join the union: adding (5, 5, 5)-(6, 6, 6) would
  // leave the minimum at (0, 0, 0).
  if (IsEmpty()) {
    *this = B;
    return;
  }
  for (int I = 0; I < 3; ++I) {
    if (B.Data[0][I] < Data[0][I]) Data[0][I] = B.Data[0][I];
    if (B.Data[1][I] > Data[1][I]) Data[1][I] = B.Data[1][I];
  }
}

void TBox3D::IncludePoint(const TVector3& P) {
  if (IsEmpty()) {
    Data[0] = Data[1] = P;
    return;
  }
  for (int I = 0; I < 3; ++I) {
    if (P[I] < Data[0][I]) Data[0][I] = P[I];
    if (P[I] > Data[1][I]) Data[1][I] = P[I];
  }
}

TBox3D TBox3D::Translate(const TVector3& V) const {
  // Returns the canonical empty box instead of shifted inverted corners.
  if (IsEmpty()) return Empty();
  return Box3D(Data[0] + V, Data[1] + V);
}

TBox3D TBox3D::AntiTranslate(const TVector3& V) const {
  if (IsEmpty()) return Empty();
  return Box3D(Data[0] - V, Data[1] - V);
}

TBox3D TBox3D::Transform(const TMatrix4& M) const {
  if (IsEmpty()) return Empty();
  // With these four values the transform is affine and needs no division by W, so each output axis
  // can be bounded on its own, without visiting corners.
  if (M.Data[0][3] == 0 && M.Data[1][3] == 0 && M.Data[2][3] == 0 && M.Data[3][3] == 1) {
    TVector3 Lo = MatrixTranslationPart(M), Hi = Lo;
    for (int I = 0; I < 3; ++I)
      for (int J = 0; J < 3; ++J) {
        const float A = M.Data[J][I] * Data[0][J];
        const float B = M.Data[J][I] * Data[1][J];
        // Each matrix term is smallest at one end of the box's range, and a negative factor swaps
        // the ends. Factor -2 over 1..3 gives A = -2 and B = -6, so Lo takes -6 and Hi takes -2.
        if (A < B) {
          Lo[I] += A;
          Hi[I] += B;
        } else {
          Lo[I] += B;
          Hi[I] += A;
        }
      }
    return Box3D(Lo, Hi);
  }
  TVector3 C[8];
  Corners(C);
  TVector3 Lo = M.TransformPoint(C[0]), Hi = Lo;
  for (int K = 1; K < 8; ++K) {
    const TVector3 P = M.TransformPoint(C[K]);
    for (int I = 0; I < 3; ++I) {
      if (P[I] < Lo[I]) Lo[I] = P[I];
      if (P[I] > Hi[I]) Hi[I] = P[I];
    }
  }
  return Box3D(Lo, Hi);
}

// ---------------------------------------------------------------------------------------------
// Tests

bool TBox3D::Collision(const TBox3D& B) const {
  // The comparisons alone would not reject an empty box: 0..-1 passes as overlapping -5..5 on
  // every axis.
  if (IsEmpty() || B.IsEmpty()) return false;
  for (int I = 0; I < 3; ++I)
    if (!(Data[1][I] >= B.Data[0][I] && B.Data[1][I] >= Data[0][I])) return false;
  return true;
}

bool TBox3D::SphereCollision(const TVector3& Center, float Radius) const {
  if (IsEmpty()) return false;
  return DistanceSqrUnchecked(Data, &Center.X, 3) <= Radius * Radius;
}

bool TBox3D::Sphere2DCollision(const TVector2& Center, float Radius) const {
  if (IsEmpty()) return false;
  // Two axes make the box an XY rectangle and read just the two floats of Center. Squares are
  // compared to avoid a root, and touching counts.
  return DistanceSqrUnchecked(Data, &Center.X, 2) <= Radius * Radius;
}

bool TBox3D::TriangleCollision(const TTriangle3& T) const {
  if (IsEmpty()) return false;
  constexpr double Eps = 1e-5;
  const TVector3 CenterS = {(Data[0].X + Data[1].X) * 0.5f, (Data[0].Y + Data[1].Y) * 0.5f,
                            (Data[0].Z + Data[1].Z) * 0.5f};
  const TVector3 HalfS = {(Data[1].X - Data[0].X) * 0.5f, (Data[1].Y - Data[0].Y) * 0.5f,
                          (Data[1].Z - Data[0].Z) * 0.5f};
  const TVector3Double H{HalfS.X, HalfS.Y, HalfS.Z};
  TVector3Double P[3];
  // Moving the triangle so that the box centre is the origin makes the box symmetric, so its half
  // sizes H describe it in every test below.
  for (int I = 0; I < 3; ++I)
    P[I] = {static_cast<double>(T.Data[I].X) - CenterS.X, static_cast<double>(T.Data[I].Y) - CenterS.Y,
            static_cast<double>(T.Data[I].Z) - CenterS.Z};
  const TVector3Double E[3] = {P[1] - P[0], P[2] - P[1], P[0] - P[2]};

  // The box projects to -Radius..Radius and the triangle to Lo..Hi. Eps widens the box, so
  // rounding does not separate shapes that just touch.
  auto Separates = [&](double A, double B, double Radius) {
    const double Lo = A < B ? A : B, Hi = A < B ? B : A;
    return Lo > Radius + Eps || Hi < -Radius - Eps;
  };
  // The nine axes Edge x X, Edge x Y, Edge x Z; the start of the edge and the opposite corner
  // give the two distinct projections.
  for (int I = 0; I < 3; ++I) {
    const TVector3Double& Ed = E[I];
    const TVector3Double& V0 = P[I];
    // Both ends of an edge project to the same value on an axis perpendicular to it, so V0 stands
    // for both. For I = 0 the edge runs from P[0] to P[1] and V1 is P[2].
    const TVector3Double& V1 = P[(I + 2) % 3];
    const double FX = std::fabs(Ed.X), FY = std::fabs(Ed.Y), FZ = std::fabs(Ed.Z);
    if (Separates(Ed.Z * V0.Y - Ed.Y * V0.Z, Ed.Z * V1.Y - Ed.Y * V1.Z, FZ * H.Y + FY * H.Z)) return false;
    if (Separates(-Ed.Z * V0.X + Ed.X * V0.Z, -Ed.Z * V1.X + Ed.X * V1.Z, FZ * H.X + FX * H.Z)) return false;
    if (Separates(Ed.Y * V0.X - Ed.X * V0.Y, Ed.Y * V1.X - Ed.X * V1.Y, FY * H.X + FX * H.Y)) return false;
  }
  // The box faces.
  for (int A = 0; A < 3; ++A) {
    double Lo = P[0][A], Hi = P[0][A];
    for (int I = 1; I < 3; ++I) {
      if (P[I][A] < Lo) Lo = P[I][A];
      if (P[I][A] > Hi) Hi = P[I][A];
    }
    if (Lo > H[A] + Eps || Hi < -H[A] - Eps) return false;
  }
  // The triangle's plane.
  const TVector3Double N = TVector3Double::CrossProduct(E[0], E[1]);
  const double D = -TVector3Double::DotProduct(N, P[0]);
  TVector3Double VMin, VMax;
  // VMin and VMax are the box corners where the plane value is lowest and highest. The plane
  // misses the box when the lowest is above zero or the highest below it, within Eps. If N is
  // zero, both values are zero and the earlier axes have decided.
  for (int A = 0; A < 3; ++A) {
    if (N[A] > 0) {
      VMin[A] = -H[A];
      VMax[A] = H[A];
    } else {
      VMin[A] = H[A];
      VMax[A] = -H[A];
    }
  }
  if (TVector3Double::DotProduct(N, VMin) + D > Eps) return false;
  return TVector3Double::DotProduct(N, VMax) + D >= -Eps;
}

bool TBox3D::SegmentCollision(const TVector3& P1, const TVector3& P2) const {
  if (IsEmpty()) return false;
  bool Result = false;
  internal::WalkBoxFaces(Data, P1, [&](int Axis, float Value) {
    TVector3 Hit;
    float T;
    // Returning true stops the walk at the first face hit, so a later miss cannot overwrite
    // Result.
    Result = TrySimplePlaneSegmentIntersection(Hit, T, Axis, Value, P1, P2) && internal::WithinBoxFace(Data, Hit, Axis);
    return Result;
  });
  return Result;
}

}  // namespace tavrel
