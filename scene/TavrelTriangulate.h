// Triangulation of one planar polygon, convex or concave, by ear cutting, and the normal of a
// possibly concave polygon. The vertices given are never changed; triangles go to a callback one
// at a time, in the order they are cut, as positions within the polygon (plus an offset).
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "math/TavrelVectors.h"

namespace tavrel {

// Writes trace lines of every triangulation under the log category "Triangulation". A debugging
// switch for developers; false at start and nothing sets it.
extern bool LogTriangulation;

// A non-owning reference to a callable: cheap to pass (two pointers, never allocates), valid only
// while the callable it was made from lives. Made implicitly from lambdas, functions and
// std::function objects.
template <class TSignature>
class TTriangulateCallRef;

template <class TResult, class... TArgs>
class TTriangulateCallRef<TResult(TArgs...)> {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, TTriangulateCallRef> &&
             std::is_invocable_r_v<TResult, F&, TArgs...>)
  TTriangulateCallRef(F&& Fn) noexcept  // NOLINT(google-explicit-constructor)
      : FObject(const_cast<void*>(static_cast<const void*>(std::addressof(Fn)))),
        FCall([](void* Object, TArgs... Args) -> TResult {
          return (*static_cast<std::remove_reference_t<F>*>(Object))(std::forward<TArgs>(Args)...);
        }) {}

  TResult operator()(TArgs... Args) const { return FCall(FObject, std::forward<TArgs>(Args)...); }

 private:
  void* FObject;
  TResult (*FCall)(void*, TArgs...);
};

// Gives the vertex of a vertex index.
using TFaceVertexFunc = TTriangulateCallRef<TVector3(int32_t)>;
// Receives one triangle: three polygon positions, each plus the caller's offset.
using TNewTriangleProc = TTriangulateCallRef<void(const TVector3Integer&)>;

// Serves a plain vertex array as a TFaceVertexFunc: indexes outside 0 .. Count - 1 read as the
// zero vector.
class TVerticesGenerator {
 public:
  TVerticesGenerator(const TVector3* Vertices, int32_t Count) : FVertices(Vertices), FCount(Count) {}
  TVector3 Vertex(int32_t Index) const {
    return Index >= 0 && Index < FCount ? FVertices[Index] : TVector3{};
  }
  TVector3 operator()(int32_t Index) const { return Vertex(Index); }

 private:
  const TVector3* FVertices;
  int32_t FCount;
};

// Cuts the polygon of Count positions into at most Count - 2 triangles. Position i is the vertex
// Vertices(FaceIndices[i]), or Vertices(i) when FaceIndices is null. Emitted triangles name
// positions (plus AddToIndices) in the polygon's own winding. The tolerances are absolute (1e-4
// in the model's units): a candidate whose cross product is within them of zero is dropped
// without a triangle. Degenerate input gives fewer triangles, never an exception. A polygon no
// ear can be cut from, or a dropped candidate that is a real thin triangle (not corners on one
// line), warns under "Triangulator", once per call.
void TriangulateFace(const int32_t* FaceIndices, int32_t Count, TFaceVertexFunc Vertices, TNewTriangleProc NewTriangle,
                     int32_t AddToIndices);
// The same over a plain array of VertexCount vertices.
void TriangulateFace(const int32_t* FaceIndices, int32_t Count, const TVector3* VertexArray, int32_t VertexCount,
                     TNewTriangleProc NewTriangle, int32_t AddToIndices);

namespace internal {
// While one lives, the triangulations of its thread write no warning (for a count that cuts
// faces again only to learn how many triangles they give). The log lines stay.
class TTriangulationWarningsMuted {
 public:
  TTriangulationWarningsMuted();
  ~TTriangulationWarningsMuted();
  TTriangulationWarningsMuted(const TTriangulationWarningsMuted&) = delete;
  TTriangulationWarningsMuted& operator=(const TTriangulationWarningsMuted&) = delete;
};
}  // namespace internal

// The unit normal of the polygon with the corners Verts[Indices[0 .. IndicesCount - 1]], correct
// for concave polygons too; ResultForIncorrectPoly when it has none (fewer than three corners,
// all equal or all collinear). Indexes outside 0 .. VertsCount - 1 read as the zero vector.
TVector3 IndexedConcavePolygonNormal(const int32_t* Indices, int32_t IndicesCount, const TVector3* Verts,
                                     int32_t VertsCount, const TVector3& ResultForIncorrectPoly);
// IndexedPolygonNormal (the summed fan) when Convex, else IndexedConcavePolygonNormal.
TVector3 IndexedConvexOrConcavePolygonNormal(const int32_t* Indices, int32_t IndicesCount, const TVector3* Verts,
                                             int32_t VertsCount, const TVector3& ResultForIncorrectPoly, bool Convex);

}  // namespace tavrel
