// TFrustum: the six clipping planes of a view, taken from a combined projection and model-view
// matrix, with its corners and the conservative sphere and box visibility tests of culling.
//
// Planes: 0 left, 1 right, 2 bottom, 3 top, 4 near, 5 far; a point is inside a plane when
// A x + B y + C z + D >= 0 (the normals point into the frustum). Every used plane is kept
// normalised. With FarInfinite the far plane is meaningless and every loop stops at index 4.
#pragma once

#include <cstdint>

#include "math/TavrelBoxes.h"
#include "math/TavrelVectors.h"

namespace tavrel {

enum TFrustumOverlap : uint8_t {
  foOutside,   // wholly outside (or an empty box)
  foPossible,  // may intersect
  foInside     // wholly inside
};

struct TFrustum {
  TVector4 Planes[6];
  bool FarInfinite = false;

  // The planes of the clip volume of M (the combined projection and model-view matrix).
  void InitFromMatrix(const TMatrix4& M);
  // InitFromMatrix(Projection * ModelView).
  void Init(const TMatrix4& Projection, const TMatrix4& ModelView) { InitFromMatrix(Projection * ModelView); }
  void Normalize();
  int LastPlaneIndex() const { return FarInfinite ? 4 : 5; }

  // The corners: near plane 0 left-top, 1 right-top, 2 right-bottom, 3 left-bottom, then the
  // same on the far plane as 4 .. 7; with FarInfinite corners 4 .. 7 are the directions from
  // the eye through the near corners, with w = 0.
  void CalculatePointsHighPrecision(TVector4Double (&Points)[8]) const;
  void CalculatePoints(TVector4 (&Points)[8]) const;

  // False only when the sphere lies wholly behind one plane (a sphere near a corner may pass).
  bool SphereCollisionPossible(const TVector3& Center, float RadiusSqr) const;
  TFrustumOverlap Box3DCollisionPossible(const TBox3D& Box) const {
    if (Box.IsEmpty()) return foOutside;
    const int Last = LastPlaneIndex();
    int InsideCount = FarInfinite ? 1 : 0;
    for (int I = 0; I <= Last; ++I) {
      const TBoxPlaneSide Side = Box.PlaneCollision(Planes[I]);
      if (Side == bpsPositive)
        ++InsideCount;
      else if (Side == bpsNegative)
        return foOutside;
    }
    return InsideCount == 6 ? foInside : foPossible;
  }
  // False when the box lies wholly behind one plane.
  bool Box3DCollisionPossibleSimple(const TBox3D& Box) const {
    if (Box.IsEmpty()) return false;
    const int Last = LastPlaneIndex();
    for (int I = 0; I <= Last; ++I) {
      const TVector4& P = Planes[I];
      const float X = P.X >= 0 ? Box.Data[1].X : Box.Data[0].X;
      const float Y = P.Y >= 0 ? Box.Data[1].Y : Box.Data[0].Y;
      const float Z = P.Z >= 0 ? Box.Data[1].Z : Box.Data[0].Z;
      if (P.X * X + P.Y * Y + P.Z * Z + P.W < 0) return false;
    }
    return true;
  }

  // Translates the frustum by V.
  void Move(const TVector3& V);
  // The frustum in the space that M maps into the current one (pass the matrix from the target
  // space into this frustum's space).
  TFrustum Transform(const TMatrix4& M) const;
};

}  // namespace tavrel
