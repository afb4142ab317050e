/*
 * Turns indexed polygons into normal lists in three ways that share one polygon-normal helper. The
 * flat and crease-angle builders both cut coordIndex into faces through NormalsForEachFace; the
 * first emits one entry per face, the second stores the faces, links them to their coordinates and
 * blends neighbours. The smooth builder instead lets the geometry hand its polygons to a
 * calculator, which sums into a zeroed list that is normalised only after the last polygon. In all
 * three, orientation is applied at the very end by negating the finished list.
 */
#include "scene/TavrelInternalNormals.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <span>
#include <vector>

#include "math/TavrelVectorGeometry.h"
#include "scene/TavrelTriangulate.h"
#include "x3d/nodes/X3DNodes.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"
#include "x3d/nodes/X3DTraverseState.h"

namespace tavrel {

namespace {

// One face of a coordIndex: the run of non-negative values starting at StartIndex.
struct TNormalsFace {
  int32_t StartIndex = 0;
  int32_t IndicesCount = 0;
  TVector3 Normal;
};

// Splits CoordIndex into faces (an empty run between separators is a face too, a separator at the
// very end adds none) and gives each the normal of its indexes, Fallback when it has none.
template <class TOnFace>
void NormalsForEachFace(const TInt32List& CoordIndex, const TVector3List& Coord, bool Convex,
                        const TVector3& Fallback, const TOnFace& OnFace) {
  const int32_t* Index = CoordIndex.ItemsPointer();
  const int64_t N = CoordIndex.Count();
  const int32_t CoordCount = int32_t(std::min<int64_t>(Coord.Count(), INT32_MAX));
  int64_t I = 0;
  while (I < N) {
    TNormalsFace Face;
    // With 0 1 2 -1 -1 3 4 5 the faces are (start 0, count 3), (start 4, count 0) and (start 5,
    // count 3); the last needs no closing separator.
    Face.StartIndex = int32_t(I);
    while (I < N && Index[I] >= 0) ++I;
    Face.IndicesCount = int32_t(I - Face.StartIndex);
    Face.Normal = IndexedConvexOrConcavePolygonNormal(Index + Face.StartIndex, Face.IndicesCount,
                                                      Coord.ItemsPointer(), CoordCount, Fallback, Convex);
    // Face is a local of this loop pass, so a handler that needs it later must copy it.
    OnFace(Face);
    ++I;  // past the separator
  }
}

void NormalsNegate(TVector3List& List) {
  for (TVector3& V : List) V = -V;
}

}  // namespace

std::unique_ptr<TVector3List> CreateCreaseAngleNormals(const TInt32List& CoordIndex, const TVector3List& Coord,
                                                       float CreaseAngle, bool FromCcw, bool Convex) {
  // Angles are compared through their cosines: a larger cosine means a smaller angle, hence the >
  // test below. Normals exactly at the crease angle are not blended.
  const float CosCreaseAngle = float(std::cos(double(CreaseAngle)));
  const int64_t CoordCount = Coord.Count();
  const int32_t* Index = CoordIndex.ItemsPointer();

  std::vector<TNormalsFace> Faces;
  NormalsForEachFace(CoordIndex, Coord, Convex, TVector3{0, 0, 1},
                     [&Faces](const TNormalsFace& Face) { Faces.push_back(Face); });

  // The faces around each coordinate, in increasing face order, each at most once: counted first,
  // then laid out in one array (VertexFaces[FirstFace[v] .. FirstFace[v + 1] - 1]).
  std::vector<int32_t> FirstFace(size_t(CoordCount) + 1, 0);
  // The last face seen using each coordinate. Faces are visited in increasing order, so this one
  // marker is enough to skip a coordinate repeated within a face.
  std::vector<int32_t> LastFaceOf(size_t(CoordCount), -1);
  const auto ForEachNewUse = [&](const auto& Use) {
    // Both passes must start from clean markers. Otherwise a coordinate used by face 0 alone would
    // still hold 0 from the counting pass and be skipped in the filling pass.
    std::fill(LastFaceOf.begin(), LastFaceOf.end(), -1);
    for (size_t F = 0; F < Faces.size(); ++F) {
      const TNormalsFace& Face = Faces[F];
      for (int32_t P = Face.StartIndex; P < Face.StartIndex + Face.IndicesCount; ++P) {
        const int32_t V = Index[P];
        if (V >= CoordCount || LastFaceOf[size_t(V)] == int32_t(F)) continue;
        LastFaceOf[size_t(V)] = int32_t(F);
        Use(V, int32_t(F));
      }
    }
  };
  // Counts go one slot to the right, so that the running sum below turns them into start offsets.
  // For 0 1 2 -1 0 2 3 -1 the counts 2, 1, 2, 1 become FirstFace 0, 2, 3, 5, 6.
  ForEachNewUse([&](int32_t V, int32_t) { ++FirstFace[size_t(V) + 1]; });
  for (size_t V = 0; V < size_t(CoordCount); ++V) FirstFace[V + 1] += FirstFace[V];
  std::vector<int32_t> VertexFaces(size_t(FirstFace.back()));
  {
    // A copy of the starts serves as write cursors, because FirstFace itself must stay intact for
    // the lookups below.
    std::vector<int32_t> Fill(FirstFace.begin(), FirstFace.end() - 1);
    ForEachNewUse([&](int32_t V, int32_t F) { VertexFaces[size_t(Fill[size_t(V)]++)] = F; });
  }

  auto Result = std::make_unique<TVector3List>();
  Result->SetCount(CoordIndex.Count());  // zero vectors
  TVector3* Out = Result->ItemsPointer();
  // Every position of a face gets the sum of the face's normal and the normals of the other faces
  // around its coordinate that are within the crease angle of it (not transitively).
  for (const TNormalsFace& Fi : Faces) {
    for (int32_t P = Fi.StartIndex; P < Fi.StartIndex + Fi.IndicesCount; ++P) {
      const int32_t V = Index[P];
      if (V >= CoordCount) continue;
      TVector3 Sum = Fi.Normal;
      for (int32_t K = FirstFace[size_t(V)]; K < FirstFace[size_t(V) + 1]; ++K) {
        const TNormalsFace& Fj = Faces[size_t(VertexFaces[size_t(K)])];
        // The test is against the face's own normal, not the growing Sum, so the order of
        // neighbours cannot change which are accepted. The face itself is skipped since Sum
        // already starts with it.
        if (&Fj != &Fi && CosAngleBetweenNormals(Fi.Normal, Fj.Normal) > CosCreaseAngle) Sum = Sum + Fj.Normal;
      }
      Out[P] = Sum.Normalize();
    }
  }
  if (!FromCcw) NormalsNegate(*Result);
  return Result;
}

std::unique_ptr<TVector3List> CreateFlatNormals(const TInt32List& CoordIndex, const TVector3List& Coord, bool FromCcw,
                                                bool Convex) {
  auto Result = std::make_unique<TVector3List>();
  // The position in the result is the face number, so a face without a normal must still add its
  // zero vector or later faces would shift.
  NormalsForEachFace(CoordIndex, Coord, Convex, TVector3{},
                     [&Result](const TNormalsFace& Face) { Result->Add(Face.Normal); });
  if (!FromCcw) NormalsNegate(*Result);
  return Result;
}

// Normals and Coord must be set before the call. A coordinate listed twice in the polygon receives
// the normal twice.
void TCoordinateNormalsCalculator::Polygon(const uint32_t* Indexes, int64_t Count) {
  FPolygon.SetCount(Count);
  int32_t* Corners = FPolygon.ItemsPointer();
  for (int64_t I = 0; I < Count; ++I) {
    const uint32_t Given = Indexes[I];
    // With coordIndex 5 6 7 -1, Indexes 0 1 2 become corners 5 6 7; without a coordIndex they stay
    // 0 1 2. Anything that cannot be mapped becomes -1, which the summing loop skips.
    if (CoordIndex)
      Corners[I] = Given < uint64_t(CoordIndex->Count()) ? (*CoordIndex)[Given] : -1;
    else
      Corners[I] = Given <= uint32_t(INT32_MAX) ? int32_t(Given) : -1;
  }
  const int32_t CoordCount = int32_t(std::min<int64_t>(Coord->Count(), INT32_MAX));
  const TVector3 Normal = IndexedConvexOrConcavePolygonNormal(Corners, int32_t(std::min<int64_t>(Count, INT32_MAX)),
                                                              Coord->ItemsPointer(), CoordCount, TVector3{}, Convex);
  TVector3* Out = Normals->ItemsPointer();
  const int64_t OutCount = Normals->Count();
  for (int64_t I = 0; I < Count; ++I)
    if (Corners[I] >= 0 && Corners[I] < OutCount) Out[Corners[I]] = Out[Corners[I]] + Normal;
}

std::unique_ptr<TVector3List> CreateSmoothNormals(TAbstractGeometryNode* Geometry, const TX3DGraphTraverseState& State,
                                                  bool FromCcw) {
  TMFVec3f* Coord = Geometry->CoordPointsOrRaise(State);
  if (!Coord) return nullptr;
  auto Result = std::make_unique<TVector3List>();
  Result->SetCount(Coord->ConstItems().Count());
  {
    TCoordinateNormalsCalculator Calculator;
    Calculator.Normals = Result.get();
    Calculator.Coord = &Coord->ConstItems();
    Calculator.Convex = Geometry->GetConvex();
    if (TMFLong* CoordIndexField = Geometry->CoordIndexField()) Calculator.CoordIndex = &CoordIndexField->ConstItems();
    // The handler holds a reference to the local Calculator, so it may be called only while this
    // block runs.
    Geometry->Polygonize(State, [&Calculator](std::span<const uint32_t> Indexes) {
      Calculator.Polygon(Indexes.data(), int64_t(Indexes.size()));
    });
  }
  // Normalising has to wait until every polygon has been added; doing it earlier would change the
  // weight of the polygons still to come.
  for (TVector3& V : *Result) V = V.Normalize();
  if (!FromCcw) NormalsNegate(*Result);
  return Result;
}

}  // namespace tavrel
