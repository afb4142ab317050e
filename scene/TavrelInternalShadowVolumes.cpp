/*
 * Builds a shape's shadow-casting triangles when first asked, derives their edges, and tests
 * whether the open edges of several shapes meet. The getters compare the current caster answer
 * with the one the cached list was made for, drop stale data, then rebuild what FValidities lacks.
 * Edges come from the triangle list, so CalculateEdges fetches that list first.
 * DetectWholeSceneManifold writes its match marks into the cached border edges, so those lists
 * carry state from one check to the next.
 */
#include "scene/TavrelInternalShadowVolumes.h"

#include <vector>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "scene/TavrelShapes.h"

namespace tavrel {

// Has the signature of the event that LocalTriangulate calls, hence the unused parameters. A
// triangle dropped here gets no index, so edge indexes count the kept triangles.
void TTriangleAdder::AddTriangle(TShape* Shape, const TTriangle3& Position, const TTriangle3& Normal,
                                 const TTriangle4& TexCoord, const TFaceIndex& Face) {
  (void)Shape, (void)Normal, (void)TexCoord, (void)Face;
  if (Position.IsValid()) FTriangleList.Add(Position);
}

bool TShapeShadowVolumes::FollowShadowCaster() {
  const bool Caster = FShape->ShadowCaster();
  if (FValidities.Contains(svTrianglesList) && Caster != FListOfCaster) {
    InvalidateTrianglesListShadowCasters();
    InvalidateManifoldAndBorderEdges();
  }
  return Caster;
}

// A shape that casts no shadow gets an empty list that is still marked valid, so later calls
// return at once. The reference dangles once the list is invalidated; don't hold it across a
// geometry change.
const TTriangle3List& TShapeShadowVolumes::TrianglesListShadowCasters() {
  const bool Caster = FollowShadowCaster();
  if (!FValidities.Contains(svTrianglesList)) {
    auto List = std::make_unique<TTriangle3List>();
    FListOfCaster = Caster;
    if (Caster) {
      List->SetCapacity(FShape->TrianglesCount());
      TTriangleAdder Adder(*List);
      FShape->LocalTriangulate(TTriangleEvent(&Adder, &TTriangleAdder::AddTriangle), false);
    }
    if (LogShadowVolumes) LogWrite("Shadow volumes", Format("Shadows casters triangles: %d", List->Count()));
    FTrianglesListShadowCasters = std::move(List);
    FValidities.Include(svTrianglesList);
  }
  return *FTrianglesListShadowCasters;
}

TEdgeList& TShapeShadowVolumes::ManifoldEdges() {
  FollowShadowCaster();
  if (!FValidities.Contains(svEdges)) CalculateEdges();
  return *FManifoldEdges;
}

TEdgeList& TShapeShadowVolumes::BorderEdges() {
  FollowShadowCaster();
  if (!FValidities.Contains(svEdges)) CalculateEdges();
  return *FBorderEdges;
}

void TShapeShadowVolumes::CalculateEdges() {
  const TTriangle3List& Triangles = TrianglesListShadowCasters();
  auto Manifold = std::make_unique<TEdgeList>();
  auto Border = std::make_unique<TEdgeList>();
  // In a closed mesh two triangles share three edges: a cube of 12 triangles has 12 * 3 / 2 = 18.
  // This is a starting size, not a limit: a lone triangle reserves 1 and ends with 3 border edges.
  const int64_t Capacity = Triangles.Count() * 3 / 2;
  Manifold->SetCapacity(Capacity);
  Border->SetCapacity(Capacity);

  // An edge A -> B pairs with a pending border edge B -> A (the neighbour winds the other way);
  // the matched edge leaves the pending list by taking the place of its last item.
  auto AddEdge = [&](uint32_t TriangleIndex, const TVector3& A, const TVector3& B, uint32_t VertexIndex) {
    // Fetched anew for each edge, since the Add to Border below may move the storage.
    TEdge* Items = Border->ItemsPointer();
    const int64_t Count = Border->Count();
    for (int64_t I = 0; I < Count; ++I) {
      TEdge& E = Items[I];
      // The comparison is exact: neighbours must hold identical coordinates, and corners that
      // merely lie close leave two border edges.
      if (TVector3::PerfectlyEquals(E.V0, B) && TVector3::PerfectlyEquals(E.V1, A)) {
        E.TriangleIndex[1] = TriangleIndex;
        // The edge must be copied out before its slot is overwritten. With triangles (A, B, C) and
        // (C, B, D), the second one's C -> B finds the pending B -> C, which moves over with
        // triangle indexes 0 and 1, while C -> A fills its slot. The result is 1 manifold and 4
        // border edges.
        Manifold->Add(E);
        E = Items[Count - 1];
        Border->SetCount(Count - 1);
        return;
      }
    }
    TEdge E;
    E.VertexIndex = VertexIndex;
    E.TriangleIndex[0] = TriangleIndex;
    E.V0 = A;
    E.V1 = B;
    Border->Add(E);
  };
  const TTriangle3* T = Triangles.ItemsPointer();
  for (int64_t I = 0; I < Triangles.Count(); ++I) {
    const uint32_t Index = static_cast<uint32_t>(I);
    AddEdge(Index, T[I][0], T[I][1], 0);
    AddEdge(Index, T[I][1], T[I][2], 1);
    AddEdge(Index, T[I][2], T[I][0], 2);
  }
  if (LogShadowVolumes)
    LogWrite("Shadow volumes", Format("Edges: %d manifold, %d border", Manifold->Count(), Border->Count()));
  FManifoldEdges = std::move(Manifold);
  FBorderEdges = std::move(Border);
  FValidities.Include(svEdges);
}

void TShapeShadowVolumes::PrepareResources() {
  TrianglesListShadowCasters();
  ManifoldEdges();
}

void TShapeShadowVolumes::FreeResources() {
  InvalidateTrianglesListShadowCasters();
  InvalidateManifoldAndBorderEdges();
}

// Flag and pointer change together, because the getters dereference the pointer whenever the flag
// is set.
void TShapeShadowVolumes::InvalidateTrianglesListShadowCasters() {
  FValidities.Exclude(svTrianglesList);
  FTrianglesListShadowCasters.reset();
}

void TShapeShadowVolumes::InvalidateManifoldAndBorderEdges() {
  FValidities.Exclude(svEdges);
  FManifoldEdges.reset();
  FBorderEdges.reset();
}

bool DetectWholeSceneManifold(const TShapeList& Shapes) {
  // The border edges of every shape in scene coordinates, and whether each is matched yet. The
  // marks of an earlier check are cleared first: a shape whose edges were rebuilt since then
  // would find its old partners taken.
  struct TSceneEdges {
    TEdgeList* Edges;
    std::vector<TVector3> Corners;  // V0, V1 of edge I at 2 I, 2 I + 1
  };
  std::vector<TSceneEdges> All;
  All.reserve(static_cast<size_t>(Shapes.Count()));
  bool AnyBorder = false;
  for (TShape* S : Shapes) {
    TEdgeList& Edges = S->InternalShadowVolumes()->BorderEdges();
    AnyBorder = AnyBorder || Edges.Count() > 0;
    const TMatrix4& M = S->State()->Transformation.Transform;
    TSceneEdges Item{&Edges, {}};
    Item.Corners.reserve(static_cast<size_t>(Edges.Count() * 2));
    for (TEdge& E : Edges) {
      if (E.TriangleIndex[1] == EdgeMatchedMark) E.TriangleIndex[1] = 0;
      // Transformed once here, as the search below compares the corners many times. The match is
      // exact in scene coordinates, after each shape's own transform.
      Item.Corners.push_back(M.TransformPoint(E.V0));
      Item.Corners.push_back(M.TransformPoint(E.V1));
    }
    All.push_back(std::move(Item));
  }

  for (size_t S = 0; S < All.size(); ++S) {
    TEdge* Edges = All[S].Edges->ItemsPointer();
    for (int64_t I = 0; I < All[S].Edges->Count(); ++I) {
      if (Edges[I].TriangleIndex[1] == EdgeMatchedMark) continue;
      const TVector3& A0 = All[S].Corners[static_cast<size_t>(2 * I)];
      const TVector3& A1 = All[S].Corners[static_cast<size_t>(2 * I + 1)];
      bool Found = false;
      for (size_t S2 = 0; S2 < All.size() && !Found; ++S2) {
        // Opposite edges within one shape were already paired by CalculateEdges.
        if (S2 == S) continue;
        TEdge* Edges2 = All[S2].Edges->ItemsPointer();
        for (int64_t J = 0; J < All[S2].Edges->Count(); ++J) {
          if (Edges2[J].TriangleIndex[1] == EdgeMatchedMark) continue;
          const TVector3& B0 = All[S2].Corners[static_cast<size_t>(2 * J)];
          const TVector3& B1 = All[S2].Corners[static_cast<size_t>(2 * J + 1)];
          // Separate shapes need not agree on winding, so both directions count.
          if ((TVector3::PerfectlyEquals(A0, B1) && TVector3::PerfectlyEquals(A1, B0)) ||
              (TVector3::PerfectlyEquals(A0, B0) && TVector3::PerfectlyEquals(A1, B1))) {
            // Marking both sides keeps an edge from serving as partner twice.
            Edges[I].TriangleIndex[1] = EdgeMatchedMark;
            Edges2[J].TriangleIndex[1] = EdgeMatchedMark;
            Found = true;
            break;
          }
        }
      }
      if (!Found) return false;
    }
  }
  return AnyBorder;
}

}  // namespace tavrel
