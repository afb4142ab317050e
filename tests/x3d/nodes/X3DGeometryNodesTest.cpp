// Coordinate-based geometry: ranges, triangle counts, boxes, polygonizers and the shared
// accessors of the geometry base, asked with a traverse state as the scene runtime asks.
#include <memory>
#include <set>
#include <stdexcept>

#include "X3DReaderTestUtils.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"
#include "x3d/nodes/generated/X3DNodesShape.h"
#include "x3d/nodes/generated/X3DNodesGeometry2D.h"
#include "x3d/nodes/generated/X3DNodesGeometry3D.h"
#include "x3d/nodes/generated/X3DNodesTexturing.h"
#include "x3d/nodes/generated/X3DNodesNURBS.h"
#include "x3d/nodes/generated/X3DNodesCADGeometry.h"
#include "x3d/nodes/generated/X3DNodesVrml10.h"

namespace x3dtest {
namespace {

using TRanges = std::vector<std::tuple<uint32_t, int32_t, int32_t>>;
using TPolygons = std::vector<std::vector<uint32_t>>;

TCoordinateNode* Points(int32_t N) {
  auto* C = new TCoordinateNode();
  for (int32_t I = 0; I < N; ++I) C->FdPoint->Items().Add(TVector3(float(I), float(I % 2), 0));
  return C;
}

// Collects what the geometry reports as (number, begin, end). The end is exclusive, and both ends
// are positions in the index list for indexed geometry, or in the points for the other kinds.
TRanges Ranges(TAbstractGeometryNode* G) {
  TRanges R;
  TX3DGraphTraverseState State;
  G->InternalMakeCoordRanges(State, [&](uint32_t N, int32_t B, int32_t E) { R.emplace_back(N, B, E); });
  return R;
}

// Each span is copied into a vector of its own, because a span only views memory that belongs to
// the polygonizer.
TPolygons Polygons(TAbstractGeometryNode* G) {
  TPolygons P;
  TX3DGraphTraverseState State;
  G->Polygonize(State, [&](std::span<const uint32_t> I) { P.emplace_back(I.begin(), I.end()); });
  return P;
}

// Asks without a proxy, so this suits the geometry that counts from its own fields.
uint32_t Triangles(TAbstractGeometryNode* G) {
  TX3DGraphTraverseState State;
  return G->TrianglesCount(State, nullptr, nullptr);
}

// Two rules meet on one list. Ranges end at any negative index, and the empty stretch between the
// two -1 entries takes no number, so the range starting at position 5 is number 1. The triangle
// count ends a face at -1 only: 0 1 2 gives 1, and 3 4 5 -2 6 counts as five entries and gives 3,
// together 4.
TEST(X3DGeometry, IndexedRangesSplitAtAnyNegativeCountsSplitAtMinusOne) {
  auto* F = new TIndexedFaceSetNode();
  F->FdCoord->SetValue(Points(7));
  F->FdCoordIndex->Items().AddRange({0, 1, 2, -1, -1, 3, 4, 5, -2, 6});
  EXPECT_EQ(Ranges(F), (TRanges{{0, 0, 3}, {1, 5, 8}, {2, 9, 10}}));
  EXPECT_EQ(Triangles(F), 4u);
  delete F;
}

TEST(X3DGeometry, LineSetCounts) {
  auto* L = new TLineSetNode();
  L->FdCoord->SetValue(Points(5));
  // The line of 1 vertex is left out but still uses up its point. The third line therefore starts
  // at point 3 and needs 3 + 3 = 6 of the 5 points, which brings the second warning; had the short
  // line used nothing, 2 + 3 would have fitted.
  L->FdVertexCount->Items().AddRange({2, 1, 3});
  {
    TWarnings W;
    EXPECT_EQ(Ranges(L), (TRanges{{0, 0, 2}}));
    ASSERT_EQ(W.Count(), 2u);
    EXPECT_EQ(W.Items[0].first, "VRML/X3D");
    EXPECT_EQ(W.Items[0].second, "Vertex count is less than 2 in LineSet");
    EXPECT_EQ(W.Items[1].second, "Too much lines (not enough coordinates) in LineSet");
  }
  // In this mode the vertex counts, still 2, 1 and 3, play no part: one range covers all the
  // points and nothing is warned about.
  L->FdMode->SetValue("PAIR");
  {
    TWarnings W;
    EXPECT_EQ(Ranges(L), (TRanges{{0, 0, 5}}));
    EXPECT_EQ(W.Count(), 0u) << W.Last();
  }
  // Setting a new node replaces the old coordinates. With a coordinate node that has no points
  // there is no range at all, rather than one empty range.
  L->FdCoord->SetValue(new TCoordinateNode());
  EXPECT_TRUE(Ranges(L).empty());
  EXPECT_EQ(Triangles(L), 0u);
  EXPECT_FALSE(L->Lit());
  // A line set is lit only once it has normals.
  L->FdNormal->SetValue(new TNormalNode());
  EXPECT_TRUE(L->Lit());
  delete L;
}

TEST(X3DGeometry, NegativeAndHugeCountsStayInsideTheCoordinates) {
  auto* L = new TTriangleStripSetNode();
  L->FdCoord->SetValue(Points(4));
  // The -5 is skipped without moving the start back, so the strip of 4 begins at point 0 and keeps
  // number 1, its place in the count list. The last count starts at point 4, where adding it in 32
  // bits would overflow; it has to be refused, not wrapped into a range that seems to fit.
  L->FdStripCount->Items().AddRange({-5, 4, 2147483647});
  TWarnings W;
  EXPECT_EQ(Ranges(L), (TRanges{{1, 0, 4}}));
  EXPECT_EQ(W.Count(), 2u);
  // The triangle count sums count - 2 over the list without looking at the points: -7 + 2 +
  // 2147483645 = 2147483640.
  EXPECT_EQ(Triangles(L), 2147483640u);
  delete L;
}

TEST(X3DGeometry, FanCountsAndTriangleCounts) {
  auto* T = new TTriangleFanSetNode();
  T->FdCoord->SetValue(Points(5));
  T->FdFanCount->Items().Add(5);
  EXPECT_EQ(Triangles(T), 3u);
  T->FdFanCount->Items().Clear();
  // The counts 3 and 2 add up to exactly the 5 points, so the warning can only come from the fan
  // of 2 and not from a lack of coordinates.
  T->FdFanCount->Items().AddRange({3, 2});
  TWarnings W;
  Ranges(T);
  EXPECT_EQ(W.Last(), "VRML/X3D|Fan count is less than 3 in TriangleFanSet");
  delete T;

  auto* ITS = new TIndexedTriangleSetNode();
  ITS->FdCoord->SetValue(Points(3));
  // Leftovers are dropped in all three kinds below: 7 indexes make 2 triangles, 8 points make 2
  // triangles, and 9 points make 2 quads, which is 4 triangles.
  ITS->FdIndex->Items().AddRange({0, 1, 2, 0, 1, 2, 0});
  EXPECT_EQ(Triangles(ITS), 2u);
  delete ITS;
  auto* TS = new TTriangleSetNode();
  TS->FdCoord->SetValue(Points(8));
  EXPECT_EQ(Triangles(TS), 2u);
  delete TS;
  auto* QS = new TQuadSetNode();
  QS->FdCoord->SetValue(Points(9));
  EXPECT_EQ(Triangles(QS), 4u);
  EXPECT_EQ(Polygons(QS), (TPolygons{{0, 1, 2, 3}, {4, 5, 6, 7}}));
  delete QS;
}

// Two triangles per complete quad; when the points grow, the quads already listed keep their
// entries and only the new quads are appended.
TEST(X3DGeometry, QuadSetTriangleIndexGrowsByWholeQuads) {
  auto* QS = new TQuadSetNode();
  // Without coordinates the list is there but empty, so callers need no null check.
  EXPECT_EQ(QS->InternalTrianglesCoordIndex()->Count(), 0);
  // Ten points hold two whole quads; points 8 and 9 wait for two more. A quad a b c d is listed as
  // a b c, a c d.
  auto* Coord = Points(10);
  QS->FdCoord->SetValue(Coord);
  TMFInt32* Index = QS->InternalTrianglesCoordIndex();
  // Reads through the pointer taken above, so it shows the list as the latest call to
  // InternalTrianglesCoordIndex left it.
  auto Values = [Index] { return std::vector<int32_t>(Index->Items().begin(), Index->Items().end()); };
  EXPECT_EQ(Values(), (std::vector<int32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
  // Not a field of the node: never listed, never saved.
  EXPECT_EQ(QS->IndexOfField("internalTrianglesCoordIndex"), -1);
  // A marker that no quad would produce: if the list were rebuilt from scratch after growing, the
  // 99 would be gone.
  Index->Items()[0] = 99;
  Coord->FdPoint->Items().Add(TVector3(0, 0, 0));
  Coord->FdPoint->Items().Add(TVector3(1, 0, 0));
  // The same object is extended in place, so a pointer taken earlier stays good. With 12 points
  // the third quad adds 8 9 10, 8 10 11.
  EXPECT_EQ(QS->InternalTrianglesCoordIndex(), Index);
  EXPECT_EQ(Values(),
            (std::vector<int32_t>{99, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11}));
  // Shrinking cuts the list from its end: 4 points leave one quad and 6 entries, with the marker
  // still in front. The call on the next line is what brings the list into step with the points.
  Coord->FdPoint->Items().SetCount(4);
  QS->InternalTrianglesCoordIndex();
  EXPECT_EQ(Values(), (std::vector<int32_t>{99, 1, 2, 0, 2, 3}));
  delete QS;
}

TEST(X3DGeometry, WithoutCoordinatesEverythingIsZero) {
  // The first round leaves coord empty, the second puts a CoordinateDouble with its default fields
  // there. Three indexes alone would make a triangle, so a count taken from the index list without
  // looking for points would fail here.
  for (bool Double : {false, true}) {
    auto* F = new TIndexedFaceSetNode();
    if (Double) F->FdCoord->SetValue(new TCoordinateDoubleNode());
    F->FdCoordIndex->Items().AddRange({0, 1, 2});
    TX3DGraphTraverseState State;
    EXPECT_EQ(F->VerticesCount(State, nullptr, nullptr), 0u);
    EXPECT_EQ(F->TrianglesCount(State, nullptr, nullptr), 0u);
    EXPECT_TRUE(F->BoundingBox(State, nullptr, nullptr).IsEmpty());
    EXPECT_TRUE(F->LocalBoundingBox(State, nullptr, nullptr).IsEmpty());
    EXPECT_TRUE(Ranges(F).empty());
    EXPECT_TRUE(Polygons(F).empty());
    delete F;
  }
}

TEST(X3DGeometry, BoxesFromPointsAndTheDeclaredShapeBox) {
  TShapeNode* Shape = nullptr;
  // Makes both nodes and hands the shape back through the last argument. The shape holds the
  // geometry, so deleting the shape at the end frees the point set and its coordinates too.
  auto* P = TAbstractGeometryNode::CreateWithShape<TPointSetNode>("", "", Shape);
  EXPECT_EQ(Shape->FdGeometry->Value(), P);
  P->FdCoord->SetValue(Points(3));
  TX3DGraphTraverseState State;
  // Only the scene box may move by this 10 along X; the local box must ignore the transformation.
  State.Transformation.Transform = TranslationMatrix(TVector3(10, 0, 0));
  EXPECT_EQ(P->VerticesCount(State, nullptr, nullptr), 3u);
  TBox3D B = P->LocalBoundingBox(State, nullptr, nullptr);
  EXPECT_TRUE(TVector3::Equals(B.Data[0], TVector3(0, 0, 0)) && TVector3::Equals(B.Data[1], TVector3(2, 1, 0)));
  B = P->BoundingBox(State, nullptr, nullptr);
  EXPECT_TRUE(TVector3::Equals(B.Data[0], TVector3(10, 0, 0)) && TVector3::Equals(B.Data[1], TVector3(12, 1, 0)));
  // The declared box is found through the state's shape, not through the geometry's parents, so
  // the state has to name the shape. A size of 2 around the origin gives -1 to 1 in place of the
  // points' own box, and 9 to 11 along X in the scene.
  State.ShapeNode = Shape;
  Shape->FdBboxSize->SetValue(TVector3(2, 2, 2));
  B = P->LocalBoundingBox(State, nullptr, nullptr);
  EXPECT_TRUE(TVector3::Equals(B.Data[0], TVector3(-1, -1, -1)) && TVector3::Equals(B.Data[1], TVector3(1, 1, 1)));
  B = P->BoundingBox(State, nullptr, nullptr);
  EXPECT_TRUE(TVector3::Equals(B.Data[0], TVector3(9, -1, -1)) && TVector3::Equals(B.Data[1], TVector3(11, 1, 1)));
  delete Shape;
}

// VRML 1.0 IndexedLineSet and PointSet take their points from the Coordinate3 that a traversal
// leaves in the state: boxes in their own and in scene coordinates (the state moved by 10 along
// X), and vertex counts.
TEST(X3DGeometry, Vrml1LinesAndPointsUseTheStateCoordinates) {
  TWarnings W;
  TRoot Root(
      "#VRML V1.0 ascii\n"
      "Separator {\n"
      "  Coordinate3 { point [ 0 0 0, 1 0 0, 2 3 0, 5 5 5 ] }\n"
      "  IndexedLineSet { coordIndex [ 0, 1 ] }\n"
      "  PointSet { startIndex 1 numPoints 2 } }\n");
  struct TSeen {
    std::string Type;
    TBox3D Local, Scene;
    uint32_t Vertices;
  };
  struct TVisit {
    std::vector<TSeen> Seen;
    void* Step(TX3DNode* Node, TX3DGraphTraverseStateStack* Stack, const TTraverseParentInfo*, bool&) {
      auto* G = static_cast<TAbstractGeometryNode*>(Node);
      // A copy of the state on top of the stack: it keeps the Coordinate3 met on the way, while
      // the new transformation does not disturb the traversal's own state.
      TX3DGraphTraverseState S(*Stack->Top());
      S.Transformation.Transform = TranslationMatrix(TVector3(10, 0, 0));
      Seen.push_back({G->X3DType(), G->LocalBoundingBox(S, nullptr, nullptr), G->BoundingBox(S, nullptr, nullptr),
                      G->VerticesCount(S, nullptr, nullptr)});
      // Returning null lets the traversal go on, so both geometries are seen.
      return nullptr;
    }
  } Visit;
  Root->Traverse(TAbstractGeometryNode::StaticClassInfo(), TTraversingFunc(&Visit, &TVisit::Step));
  auto Is = [](const TBox3D& B, TVector3 Lo, TVector3 Hi) {
    return TVector3::Equals(B.Data[0], Lo) && TVector3::Equals(B.Data[1], Hi);
  };
  ASSERT_EQ(Visit.Seen.size(), 2u);
  EXPECT_EQ(Visit.Seen[0].Type, "IndexedLineSet");
  // The line uses points 0 and 1 only, yet its box and vertex count cover all four points of the
  // state. The PointSet below is different: it answers for points 1 and 2 alone.
  EXPECT_TRUE(Is(Visit.Seen[0].Local, TVector3(0, 0, 0), TVector3(5, 5, 5)));
  EXPECT_TRUE(Is(Visit.Seen[0].Scene, TVector3(10, 0, 0), TVector3(15, 5, 5)));
  EXPECT_EQ(Visit.Seen[0].Vertices, 4u);
  EXPECT_EQ(Visit.Seen[1].Type, "PointSet");
  EXPECT_TRUE(Is(Visit.Seen[1].Local, TVector3(1, 0, 0), TVector3(2, 3, 0)));
  EXPECT_TRUE(Is(Visit.Seen[1].Scene, TVector3(11, 0, 0), TVector3(12, 3, 0)));
  EXPECT_EQ(Visit.Seen[1].Vertices, 2u);
  EXPECT_EQ(W.Count(), 0u) << W.Last();
}

// The VRML 1.0 PointSet's range of the state's points: a negative start shortens the count, a
// count past the end or negative (also once shortened) runs to the end, a start past the end
// gives no points.
TEST(X3DGeometry, Vrml1PointSetRange) {
  TCoordinate3Node_1 Coord;
  Coord.FdPoint->Items().Clear();
  for (int32_t I = 0; I < 10; ++I) Coord.FdPoint->Items().Add(TVector3(float(I), 0, 0));
  struct TCase {
    int32_t Start, Num, First, Count;
  };
  // Start, number asked for, then the first point and count expected. A start of -2 with 5 points
  // loses two and leaves 0 to 2. A start of -7 with 3 gives 3 - 7 = -4, which is negative and so
  // means all ten. Start 10 is already past the end. A number of 0 stays 0 and does not mean "to
  // the end".
  const TCase Cases[] = {{-2, 5, 0, 3}, {8, -1, 8, 2}, {12, 3, 0, 0}, {10, -1, 0, 0}, {0, -1, 0, 10},
                         {3, 100, 3, 7}, {-5, -1, 0, 10}, {-7, 3, 0, 10}, {4, 0, 0, 0}};
  TPointSetNode_1 P;
  for (bool WithCoord : {true, false}) {
    TX3DGraphTraverseState State;
    // A null slot stands for a file with no Coordinate3 before the PointSet; each case must then
    // give no points.
    State.Vrml1State().SetSlot(vsCoordinate3, WithCoord ? &Coord : nullptr);
    for (const TCase& C : Cases) {
      SCOPED_TRACE(::testing::Message() << C.Start << " " << C.Num << " " << WithCoord);
      P.FdStartIndex->SetValue(C.Start);
      P.FdNumPoints->SetValue(C.Num);
      const int32_t Count = WithCoord ? C.Count : 0;
      EXPECT_EQ(P.VerticesCount(State, nullptr, nullptr), uint32_t(Count));
      const TBox3D B = P.LocalBoundingBox(State, nullptr, nullptr);
      if (Count == 0) {
        EXPECT_TRUE(B.IsEmpty());
      } else {
        EXPECT_TRUE(TVector3::Equals(B.Data[0], TVector3(float(C.First), 0, 0)));
        // The upper X is the last point taken: start 8 to the end is 2 points, so the box runs
        // from 8 to 9.
        EXPECT_TRUE(TVector3::Equals(B.Data[1], TVector3(float(C.First + Count - 1), 0, 0)));
      }
    }
  }
}

// No geometry falls back between its two boxes for ever: every registered geometry class, made
// with its defaults, answers both (also given its proxy, when it makes one); the bases, which
// know nothing of a shape, answer the empty box.
TEST(X3DGeometry, EveryGeometryAnswersItsBoxes) {
  TWarnings W;
  RegisterTestNodeTypes();
  const TNodesManager& M = NodeClassRegistry();
  int32_t Checked = 0;
  for (int32_t C = 0; C < M.Count(); ++C) {
    TX3DNodeClass Class = M.Registered(C);
    // Classes without a creation function cannot be instantiated, so they are passed over along
    // with everything that is not geometry.
    if (!Class->CreateNodeFn || !Class->InheritsFrom(TAbstractGeometryNode::StaticClassInfo())) continue;
    SCOPED_TRACE(Class->X3DTypeName);
    std::unique_ptr<TX3DNode> Node(Class->CreateNodeFn("", ""));
    auto* G = static_cast<TAbstractGeometryNode*>(Node.get());
    TX3DGraphTraverseState State;
    // The results are not looked at: what counts is that the calls return, since two boxes each
    // worked out from the other would recurse until the stack ran out.
    G->BoundingBox(State, nullptr, nullptr);
    G->LocalBoundingBox(State, nullptr, nullptr);
    // Proxy takes this pointer by reference and may point it at a new state, which then belongs to
    // the caller. OwnedState takes it over only if it changed; owning the local State would delete
    // an object on the stack.
    TX3DGraphTraverseState* ProxyState = &State;
    std::unique_ptr<TAbstractGeometryNode> Proxy(G->Proxy(ProxyState));
    std::unique_ptr<TX3DGraphTraverseState> OwnedState(ProxyState != &State ? ProxyState : nullptr);
    if (Proxy) {
      G->BoundingBox(State, Proxy.get(), ProxyState);
      G->LocalBoundingBox(State, Proxy.get(), ProxyState);
    }
    ++Checked;
  }
  // Guards against passing for nothing, as the loop would if the registry were empty or the filter
  // let no class through.
  EXPECT_GT(Checked, 40);
  TAbstractGeometryNode Bare;
  TAbstractGeometryNode_1 Bare1;
  // The cast gives both list entries the same pointer type, without which the range-for could not
  // deduce its list.
  for (TAbstractGeometryNode* G : {&Bare, static_cast<TAbstractGeometryNode*>(&Bare1)}) {
    TX3DGraphTraverseState State;
    EXPECT_TRUE(G->BoundingBox(State, nullptr, nullptr).IsEmpty());
    EXPECT_TRUE(G->LocalBoundingBox(State, nullptr, nullptr).IsEmpty());
  }
}

// Every registered geometry class, made with its defaults, counts its triangles as a shape asks
// (given its proxy when it makes one), the VRML 1.0 ones with points in the state; lines and
// points have none.
TEST(X3DGeometry, EveryGeometryCountsItsTriangles) {
  TWarnings W;
  RegisterTestNodeTypes();
  TCoordinate3Node_1 Coord;
  // Compared by the address of the class information, so the VRML 1.0 and X3D classes of the same
  // node are separate entries and both have to be listed.
  const std::set<const TX3DNodeClassInfo*> LinesAndPoints = {
      &TIndexedLineSetNode_1::StaticClassInfo(), &TPointSetNode_1::StaticClassInfo(),
      &TIndexedLineSetNode::StaticClassInfo(),   &TLineSetNode::StaticClassInfo(),
      &TPointSetNode::StaticClassInfo(),         &TPolyline2DNode::StaticClassInfo(),
      &TPolypoint2DNode::StaticClassInfo(),      &TCircle2DNode::StaticClassInfo(),
      &TArc2DNode::StaticClassInfo(),            &TNurbsCurveNode::StaticClassInfo()};
  const TNodesManager& M = NodeClassRegistry();
  int32_t Checked = 0;
  for (int32_t C = 0; C < M.Count(); ++C) {
    TX3DNodeClass Class = M.Registered(C);
    if (!Class->CreateNodeFn || !Class->InheritsFrom(TAbstractGeometryNode::StaticClassInfo())) continue;
    SCOPED_TRACE(Class->Name);
    std::unique_ptr<TX3DNode> Node(Class->CreateNodeFn("", ""));
    auto* G = static_cast<TAbstractGeometryNode*>(Node.get());
    TX3DGraphTraverseState State;
    // Fills the slot from which VRML 1.0 geometry takes its points; the coordinate node keeps its
    // default fields.
    State.Vrml1State().SetSlot(vsCoordinate3, &Coord);
    TX3DGraphTraverseState* ProxyState = &State;
    std::unique_ptr<TAbstractGeometryNode> Proxy(G->Proxy(ProxyState));
    std::unique_ptr<TX3DGraphTraverseState> OwnedState(ProxyState != &State ? ProxyState : nullptr);
    uint32_t Count = 0;
    // The proxy and its state go in together or both as null. For classes outside the set above,
    // only the absence of an exception is checked, not the number.
    EXPECT_NO_THROW(Count = G->TrianglesCount(State, Proxy.get(), Proxy ? ProxyState : nullptr));
    if (LinesAndPoints.count(Class)) {
      EXPECT_EQ(Count, 0u);
    }
    ++Checked;
  }
  EXPECT_GT(Checked, 40);
}

TEST(X3DGeometry, NotCoordinateBasedRaises) {
  auto* B = new TBoxNode();
  TX3DGraphTraverseState State;
  EXPECT_THROW(B->CoordPointsOrRaise(State), ENotCoordinateBasedNode);
  // EXPECT_THROW looks only at the type, so a second call catches the exception to compare its
  // message, which names the node's type.
  try {
    B->CoordPointsOrRaise(State);
  } catch (const ENotCoordinateBasedNode& E) {
    EXPECT_STREQ(E.what(), "Node Box is not a coordinate-based node");
  }
  delete B;
}

TEST(X3DGeometry, Polygonizers) {
  auto* Fan = new TIndexedTriangleFanSetNode();
  Fan->FdCoord->SetValue(Points(7));
  Fan->FdIndex->Items().AddRange({0, 1, 2, 3, -1, 4, 5, 6});
  // For indexed geometry the numbers are positions in the index list, not the indexes stored
  // there: the second fan, 4 5 6, stands at positions 5 to 7. This lets a caller look up other
  // per-index data with the same number.
  EXPECT_EQ(Polygons(Fan), (TPolygons{{0, 1, 2}, {0, 2, 3}, {5, 6, 7}}));
  EXPECT_EQ(Triangles(Fan), 3u);
  delete Fan;
  auto* Strip = new TTriangleStripSetNode();
  Strip->FdCoord->SetValue(Points(5));
  Strip->FdStripCount->Items().Add(5);
  // Every second triangle has its first two vertices swapped (2 1 3, not 1 2 3), so that the whole
  // strip faces the same way.
  EXPECT_EQ(Polygons(Strip), (TPolygons{{0, 1, 2}, {2, 1, 3}, {2, 3, 4}}));
  delete Strip;
  auto* IStrip = new TIndexedTriangleStripSetNode();
  IStrip->FdCoord->SetValue(Points(12));
  // The two entries before the -1 are too few for a triangle and give nothing; 9 10 11 stand at
  // positions 3 to 5.
  IStrip->FdIndex->Items().AddRange({7, 8, -1, 9, 10, 11});
  EXPECT_EQ(Polygons(IStrip), (TPolygons{{3, 4, 5}}));
  delete IStrip;
  auto* Face = new TIndexedFaceSetNode();
  Face->FdCoord->SetValue(Points(6));
  Face->FdCoordIndex->Items().AddRange({0, 1, 2, 3, -1, 4, 5, -1});
  // Faces are passed on whole, not cut into triangles, and a face of two vertices is not filtered
  // out, so a handler must cope with it. The closing -1 adds no empty polygon.
  EXPECT_EQ(Polygons(Face), (TPolygons{{0, 1, 2, 3}, {5, 6}}));
  TX3DGraphTraverseState State;
  // An exception thrown by the handler must reach the caller of Polygonize and not be swallowed on
  // the way.
  EXPECT_THROW(Face->Polygonize(State, [](std::span<const uint32_t>) { throw std::runtime_error("stop"); }),
               std::runtime_error);
  delete Face;
  auto* ITS = new TIndexedTriangleSetNode();
  ITS->FdCoord->SetValue(Points(3));
  // Eight indexes make two triples, and the last two entries are dropped. The second triple is
  // reported as 3 4 5 although it stores 2 1 0.
  ITS->FdIndex->Items().AddRange({0, 1, 2, 2, 1, 0, 1, 1});
  EXPECT_EQ(Polygons(ITS), (TPolygons{{0, 1, 2}, {3, 4, 5}}));
  delete ITS;
}

TEST(X3DGeometry, SolidConvexAndTexCoordAxes) {
  auto* F = new TIndexedFaceSetNode();
  EXPECT_TRUE(F->GetSolid());
  F->SetSolid(false);
  EXPECT_FALSE(F->FdSolid->Value());
  EXPECT_TRUE(F->GetConvex());
  auto* B = new TBoxNode();
  EXPECT_TRUE(B->GetConvex());
  int32_t S, T;
  B->TexCoordAxes(TVector3(1, 2, 2), S, T);
  EXPECT_EQ(S, 1);
  EXPECT_EQ(T, 2);
  B->TexCoordAxes(TVector3(5, 0, 0), S, T);
  EXPECT_EQ(S, 1);
  EXPECT_EQ(T, 2);
  delete B;
  delete F;
}

TEST(X3DGeometry, TextureMappingSearch) {
  auto* F = new TIndexedFaceSetNode();
  auto* Multi = new TMultiTextureCoordinateNode();
  auto* A = new TTextureCoordinateNode();
  A->FdMapping->SetValue("a");
  auto* B = new TTextureCoordinateNode();
  B->FdMapping->SetValue("b");
  Multi->FdTexCoord->Add(A);
  Multi->FdTexCoord->Add(B);
  // The face set holds the multi node and that holds A and B, so deleting F at the end frees all
  // four.
  F->FdTexCoord->SetValue(Multi);
  int32_t Index;
  EXPECT_EQ(F->FindTextureMapping("b", Index, true), B);
  EXPECT_EQ(Index, 1);
  EXPECT_EQ(F->FindTextureMapping("", Index, true), A);
  EXPECT_EQ(Index, 0);
  TWarnings W;
  EXPECT_EQ(F->FindTextureMapping("c", Index, true), nullptr);
  EXPECT_EQ(Index, -1);
  // The same name is asked for again on purpose: a miss is warned about once per name, not at each
  // call, so a repeated search does not flood the log.
  EXPECT_EQ(F->FindTextureMapping("c", Index, true), nullptr);
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Items[0].second, "Texture mapping \"c\" not found within MultiTextureCoordinate list");
  delete F;
}

TEST(X3DGeometry, SeededFuzzOfCountsAndIndexes) {
  // A fixed seed and unsigned arithmetic, which wraps by definition, give the same sequence in
  // each run, so a failing round can be repeated.
  uint32_t Seed = 12345;
  auto Next = [&] { return Seed = Seed * 1664525u + 1013904223u; };
  TWarnings W;
  for (int32_t Round = 0; Round < 300; ++Round) {
    auto* Fan = new TTriangleFanSetNode();
    auto* Face = new TIndexedFaceSetNode();
    Fan->FdCoord->SetValue(Points(int32_t(Next() % 20)));
    Face->FdCoord->SetValue(Points(int32_t(Next() % 20)));
    for (uint32_t I = Next() % 12; I > 0; --I) {
      // Fan counts run from -10 to 19 and indexes from -5 to 24, against at most 19 points, so
      // negative, short and far too large values all turn up.
      Fan->FdFanCount->Items().Add(int32_t(Next() % 30) - 10);
      Face->FdCoordIndex->Items().Add(int32_t(Next() % 30) - 5);
    }
    const int64_t N = Fan->FdCoord->Value() ? static_cast<TCoordinateNode*>(Fan->FdCoord->Value())->FdPoint->Count() : 0;
    for (const auto& [R, B, E] : Ranges(Fan)) EXPECT_TRUE(B >= 0 && B <= E && E <= N);
    for (const auto& P : Polygons(Fan))
      for (uint32_t I : P) EXPECT_LT(int64_t(I), N);
    // Face polygons are checked against the length of the index list because they are positions in
    // it; the fan has no index list, so its numbers must stay below the number of points.
    for (const auto& P : Polygons(Face))
      for (uint32_t I : P) EXPECT_LT(int64_t(I), Face->FdCoordIndex->Count());
    // The counts follow the lists as given and may be any number here; the calls only have to
    // return on such input.
    Triangles(Fan);
    Triangles(Face);
    delete Fan;
    delete Face;
  }
}

}  // namespace
}  // namespace x3dtest
