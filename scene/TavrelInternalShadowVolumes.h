// What stencil shadow volumes need of a shape: its shadow-casting triangles in local
// coordinates and their edges, split into manifold edges (shared by two triangles of opposite
// winding) and border edges (used by one triangle); and the check whether the border edges of
// all shapes of a scene close up together (the scene is then treated as closed).
#pragma once

#include <cstdint>
#include <memory>

#include "base/TavrelLists.h"
#include "base/TavrelSets.h"
#include "math/TavrelTriangles.h"
#include "math/TavrelVectors.h"

namespace tavrel {

class TShape;
class TShapeList;

// Writes the counts of shadow-casting triangles and edges to the log (category "Shadow
// volumes"). Nothing sets it.
inline bool LogShadowVolumes = false;

// The second triangle index of a border edge that the whole-scene check matched.
inline constexpr uint32_t EdgeMatchedMark = 0xFFFFFFFFu;

struct TEdge {
  // The corner of the first triangle where the edge starts (0, 1 or 2).
  uint32_t VertexIndex = 0;
  // The first triangle and, for a manifold edge, the second one.
  uint32_t TriangleIndex[2] = {0, 0};
  // Start and end in the first triangle's winding order.
  TVector3 V0, V1;
};
static_assert(sizeof(TEdge) == 36);

class TEdgeList : public TStructList<TEdge> {
 public:
  TAVREL_STRUCT_LIST_CONSTRUCTORS(TEdgeList, TEdge)
};

// Appends the non-degenerate position triangles it is told of to a list.
class TTriangleAdder {
 public:
  explicit TTriangleAdder(TTriangle3List& TriangleList) : FTriangleList(TriangleList) {}
  void AddTriangle(TShape* Shape, const TTriangle3& Position, const TTriangle3& Normal, const TTriangle4& TexCoord,
                   const TFaceIndex& Face);

 private:
  TTriangle3List& FTriangleList;
};

enum TShadowVolumesValidity : uint8_t { svTrianglesList, svEdges };
using TShadowVolumesValidities = TEnumSet<TShadowVolumesValidity>;

class TShapeShadowVolumes {
 public:
  explicit TShapeShadowVolumes(TShape* Shape) : FShape(Shape) {}
  TShapeShadowVolumes(const TShapeShadowVolumes&) = delete;
  TShapeShadowVolumes& operator=(const TShapeShadowVolumes&) = delete;

  TShape* Shape() const { return FShape; }
  TShadowVolumesValidities Validities() const { return FValidities; }

  // The triangles that cast shadows (none when the shape's appearance says it casts none), in
  // local coordinates; built when not valid or made for the other answer of shadowCaster.
  const TTriangle3List& TrianglesListShadowCasters();
  // The edges of those triangles; both built when not valid.
  TEdgeList& ManifoldEdges();
  TEdgeList& BorderEdges();

  // Builds the triangles and the edges now.
  void PrepareResources();
  // Drops both.
  void FreeResources();
  // After any local geometry change (the triangles), after one that is not coordinates-only
  // (the edges too).
  void InvalidateTrianglesListShadowCasters();
  void InvalidateManifoldAndBorderEdges();

 private:
  void CalculateEdges();
  // Drops the triangles and edges made for the other answer of the shape's shadowCaster; the
  // answer now.
  bool FollowShadowCaster();

  TShadowVolumesValidities FValidities;
  std::unique_ptr<TTriangle3List> FTrianglesListShadowCasters;
  // The shape's shadowCaster when the list was made (the field may be written untold).
  bool FListOfCaster = false;
  std::unique_ptr<TEdgeList> FManifoldEdges;
  std::unique_ptr<TEdgeList> FBorderEdges;
  TShape* FShape;
};

// Whether the border edges of all Shapes (in scene coordinates) pair up with border edges of
// other shapes of the list, in either direction: a model of several open pieces that together
// close up. False when no shape has a border edge.
bool DetectWholeSceneManifold(const TShapeList& Shapes);

}  // namespace tavrel
