// Normals of coordinate-based geometry that carries none: flat (one per face), smooth (one per
// coordinate) and crease-angle (one per coordIndex position, smoothed only between faces whose
// normals differ by less than the crease angle). Each result is a new list that the caller owns.
#pragma once

#include <memory>

#include "base/TavrelLists.h"
#include "math/TavrelVectorLists.h"

namespace tavrel {

class TAbstractGeometryNode;
class TX3DGraphTraverseState;

// One normal per coordIndex position, separators included (they stay zero vectors, as do
// positions whose index is outside Coord). CreaseAngle in radians; a face without a normal
// counts as (0, 0, 1). FromCcw false negates every entry.
std::unique_ptr<TVector3List> CreateCreaseAngleNormals(const TInt32List& CoordIndex, const TVector3List& Coord,
                                                       float CreaseAngle, bool FromCcw, bool Convex);

// One normal per face of CoordIndex, empty faces (two separators in a row, or a leading one)
// included; a face without a normal gets the zero vector.
std::unique_ptr<TVector3List> CreateFlatNormals(const TInt32List& CoordIndex, const TVector3List& Coord, bool FromCcw,
                                                bool Convex);

// One normal per coordinate point, the normalised sum of the normals of every polygon of the
// geometry that uses it; nullptr when the geometry has no coordinates. Raises
// ENotCoordinateBasedNode for a geometry that is not coordinate-based.
std::unique_ptr<TVector3List> CreateSmoothNormals(TAbstractGeometryNode* Geometry, const TX3DGraphTraverseState& State,
                                                  bool FromCcw);

// The state of one smooth-normal computation; its Polygon handler adds each polygon's normal to
// the entries of its coordinates.
class TCoordinateNormalsCalculator {
 public:
  TVector3List* Normals = nullptr;        // not owned
  const TInt32List* CoordIndex = nullptr;  // the geometry's coordIndex, or nullptr
  const TVector3List* Coord = nullptr;     // not owned
  bool Convex = true;

  // Indexes: positions in CoordIndex when there is one, else coordinate numbers.
  void Polygon(const uint32_t* Indexes, int64_t Count);

 private:
  TInt32List FPolygon;  // reused between polygons
};

}  // namespace tavrel
