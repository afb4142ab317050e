// The 2D geometry nodes: their proxies, and boxes and counts answered through them.
#include "X3DReaderTestUtils.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"
#include "x3d/nodes/generated/X3DNodesGeometry2D.h"
#include "x3d/nodes/generated/X3DNodesTexturing.h"
#include "x3d/nodes/generated/X3DNodesCADGeometry.h"

namespace x3dtest {
namespace {

TEST(X3DGeometry2D, Proxies) {
  TX3DGraphTraverseState State;
  auto* Circle = new TCircle2DNode();
  // A LineSet does not close itself, so 4 slices take 5 points, the last one repeating the first.
  Circle->FdSlices->SetValue(4);
  auto* L = dynamic_cast<TLineSetNode*>(ProxyOf(Circle));
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(ProxyPoints(L).Count(), 5);
  EXPECT_TRUE(TVector3::Equals(ProxyPoints(L)[0], TVector3(0, 1, 0)));
  EXPECT_TRUE(TVector3::Equals(ProxyPoints(L)[4], ProxyPoints(L)[0]));
  EXPECT_EQ(L->FdVertexCount->Items()[0], 5);
  EXPECT_EQ(Circle->VerticesCount(State, L, &State), 5u);
  // Nothing holds the proxy that ProxyOf hands back, so it is deleted here apart from the node it
  // was made from.
  delete L;
  delete Circle;

  auto* Disk = new TDisk2DNode();
  // Zero slices do not give an empty disk: the count falls back to 32 points, and one fan of 32
  // points is 32 - 2 = 30 triangles.
  Disk->FdSlices->SetValue(0);
  auto* Fan = dynamic_cast<TTriangleFanSetNode*>(ProxyOf(Disk));
  ASSERT_NE(Fan, nullptr);
  EXPECT_EQ(ProxyPoints(Fan).Count(), 32);
  EXPECT_EQ(Fan->FdFanCount->Items()[0], 32);
  EXPECT_EQ(Disk->TrianglesCount(State, Fan, &State), 30u);
  delete Fan;
  // An inner radius above zero turns the proxy from a fan into quads: two circles of 4 points make
  // 8 points, and 4 quads of 4 indexes make 16.
  Disk->FdInnerRadius->SetValue(0.5f);
  Disk->FdSlices->SetValue(4);
  auto* Ring = dynamic_cast<TIndexedQuadSetNode*>(ProxyOf(Disk));
  ASSERT_NE(Ring, nullptr);
  EXPECT_EQ(ProxyPoints(Ring).Count(), 8);
  EXPECT_EQ(Ring->FdIndex->Count(), 16);
  // The last quad must wrap round to the first points of both circles (0 and 4), or the ring would
  // stay open by one slice.
  EXPECT_EQ(Ring->FdIndex->Items()[12], 3);
  EXPECT_EQ(Ring->FdIndex->Items()[13], 0);
  EXPECT_EQ(Ring->FdIndex->Items()[14], 4);
  EXPECT_EQ(Ring->FdIndex->Items()[15], 7);
  delete Ring;
  delete Disk;

  auto* Rect = new TRectangle2DNode();
  // The size is the full extent, centred on the origin: 4 by 2 reaches from (-2, -1) to (2, 1).
  Rect->FdSize->SetValue(TVector2(4, 2));
  auto* Q = dynamic_cast<TQuadSetNode*>(ProxyOf(Rect));
  ASSERT_NE(Q, nullptr);
  EXPECT_TRUE(TVector3::Equals(ProxyPoints(Q)[0], TVector3(-2, -1, 0)));
  EXPECT_TRUE(TVector3::Equals(ProxyPoints(Q)[2], TVector3(2, 1, 0)));
  const TBox3D B = Rect->LocalBoundingBox(State, Q, &State);
  EXPECT_TRUE(TVector3::Equals(B.Data[1], TVector3(2, 1, 0)));
  EXPECT_EQ(Rect->TrianglesCount(State, Q, &State), 2u);
  EXPECT_EQ(static_cast<TTextureCoordinateNode*>(Q->FdTexCoord->Value())->FdPoint->Count(), 4);
  delete Q;
  delete Rect;

  auto* Tri = new TTriangleSet2DNode();
  // The fourth vertex starts a triangle that is never completed, so it adds nothing: 4 / 3 = 1.
  Tri->FdVertices->Items().AddRange({TVector2(0, 0), TVector2(1, 0), TVector2(0, 1), TVector2(5, 5)});
  auto* TS = dynamic_cast<TTriangleSetNode*>(ProxyOf(Tri));
  EXPECT_EQ(Tri->TrianglesCount(State, TS, &State), 1u);
  delete TS;
  delete Tri;

  auto* Line = new TPolyline2DNode();
  // A single point still gives a proxy with one line of one vertex, not a null proxy.
  Line->FdLineSegments->Items().Add(TVector2(1, 2));
  auto* PL = dynamic_cast<TLineSetNode*>(ProxyOf(Line));
  EXPECT_EQ(PL->FdVertexCount->Items()[0], 1);
  delete PL;
  delete Line;

  auto* Arc = new TArc2DNode();
  // An arc makes no proxy, so it has to answer with null for both the proxy and its state: empty
  // boxes and no triangles.
  EXPECT_TRUE(Arc->LocalBoundingBox(State, nullptr, nullptr).IsEmpty());
  EXPECT_TRUE(Arc->BoundingBox(State, nullptr, nullptr).IsEmpty());
  EXPECT_EQ(Arc->TrianglesCount(State, nullptr, nullptr), 0u);
  EXPECT_EQ(ProxyOf(Arc), nullptr);
  delete Arc;
}

}  // namespace
}  // namespace x3dtest
