/*
 * Extracts the clipping planes from a matrix and derives corners, a sphere test, and moved or
 * transformed frustums from them. FarInfinite is settled from the raw planes, and LastPlaneIndex
 * then keeps an infinite far plane out of normalising and testing. Unit normals make the plane
 * equation a distance, so each method that changes planes normalises them again.
 */
#include "math/TavrelFrustum.h"

#include "math/TavrelVectorGeometry.h"

namespace tavrel {

void TFrustum::InitFromMatrix(const TMatrix4& M) {
  // Clip space keeps -w <= x <= w, and likewise y and z; the left bound x + w >= 0 is row 3 plus
  // row 0 applied to the point.
  const TVector4 R0 = M.Row(0), R1 = M.Row(1), R2 = M.Row(2), R3 = M.Row(3);
  Planes[0] = R3 + R0;
  Planes[1] = R3 - R0;
  Planes[2] = R3 + R1;
  Planes[3] = R3 - R1;
  Planes[4] = R3 + R2;
  Planes[5] = R3 - R2;
  // Must precede Normalize, which would otherwise be given a plane with a zero normal.
  FarInfinite = Planes[5].X == 0 && Planes[5].Y == 0 && Planes[5].Z == 0;
  Normalize();
}

void TFrustum::Normalize() {
  const int Last = LastPlaneIndex();
  for (int I = 0; I <= Last; ++I) NormalizePlane(Planes[I]);
}

namespace {

enum { Left, Right, Bottom, Top, Near, Far };

TVector4Double ToDouble(const TVector4& P) { return {P.X, P.Y, P.Z, P.W}; }

TVector4Double Point(const TVector3Double& P) { return {P.X, P.Y, P.Z, 1}; }

}  // namespace

void TFrustum::CalculatePointsHighPrecision(TVector4Double (&Points)[8]) const {
  TVector4Double P[6];
  for (int I = 0; I < 6; ++I) P[I] = ToDouble(Planes[I]);
  Points[0] = Point(ThreePlanesIntersectionPoint(P[Near], P[Left], P[Top]));
  Points[1] = Point(ThreePlanesIntersectionPoint(P[Near], P[Right], P[Top]));
  Points[2] = Point(ThreePlanesIntersectionPoint(P[Near], P[Right], P[Bottom]));
  Points[3] = Point(ThreePlanesIntersectionPoint(P[Near], P[Left], P[Bottom]));
  if (FarInfinite) {
    // The side planes of a perspective view meet at the eye.
    const TVector3Double Eye = ThreePlanesIntersectionPoint(P[Left], P[Right], P[Top]);
    for (int I = 0; I < 4; ++I)
      Points[I + 4] = {Points[I].X - Eye.X, Points[I].Y - Eye.Y, Points[I].Z - Eye.Z, 0};
  } else {
    Points[4] = Point(ThreePlanesIntersectionPoint(P[Far], P[Left], P[Top]));
    Points[5] = Point(ThreePlanesIntersectionPoint(P[Far], P[Right], P[Top]));
    Points[6] = Point(ThreePlanesIntersectionPoint(P[Far], P[Right], P[Bottom]));
    Points[7] = Point(ThreePlanesIntersectionPoint(P[Far], P[Left], P[Bottom]));
  }
}

void TFrustum::CalculatePoints(TVector4 (&Points)[8]) const {
  TVector4Double D[8];
  CalculatePointsHighPrecision(D);
  for (int I = 0; I < 8; ++I)
    Points[I] = {static_cast<float>(D[I].X), static_cast<float>(D[I].Y), static_cast<float>(D[I].Z),
                 static_cast<float>(D[I].W)};
}

bool TFrustum::SphereCollisionPossible(const TVector3& Center, float RadiusSqr) const {
  const int Last = LastPlaneIndex();
  for (int I = 0; I <= Last; ++I) {
    const TVector4& P = Planes[I];
    const float D = P.X * Center.X + P.Y * Center.Y + P.Z * Center.Z + P.W;
    // Squaring drops the sign, hence D < 0 first. With RadiusSqr 4, D = -3 rejects, while D = -2
    // just touches and passes.
    if (D < 0 && RadiusSqr < D * D) return false;
  }
  return true;
}

void TFrustum::Move(const TVector3& V) {
  for (TVector4& P : Planes) PlaneMove(P, V);
  Normalize();
}

TFrustum TFrustum::Transform(const TMatrix4& M) const {
  TFrustum R;
  R.FarInfinite = FarInfinite;
  const int Last = LastPlaneIndex();
  for (int I = 0; I <= Last; ++I) {
    TVector4 P;
    // P . (M x) equals (transposed M P) . x, so the planes go through M's columns and no inverse
    // is needed.
    for (int J = 0; J < 4; ++J) P[J] = TVector4::DotProduct(M.Column(J), Planes[I]);
    // A scale in M changes the normal's length.
    NormalizePlane(P);
    R.Planes[I] = P;
  }
  if (FarInfinite) R.Planes[5] = {};
  return R;
}

}  // namespace tavrel
