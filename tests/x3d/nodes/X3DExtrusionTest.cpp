// Extrusion: spine frames, the proxy's points and faces, counts, seams and bad scales.
#include "X3DReaderTestUtils.h"
#include "x3d/nodes/generated/X3DNodesGeometry3D.h"

namespace x3dtest {
namespace {

// Builds extrusion nodes in code and checks the geometry made from them: triangle counts, bounding
// boxes, one spine frame, and the indexed face set returned as the proxy. ExtrusionProxy makes
// that face set with a fresh traverse state; the caller owns the result and deletes it apart from
// the extrusion. Expected numbers follow from rings: each spine point gives one copy of the
// 5-point closed cross-section, and neighbouring rings are joined by 4 quads.
TIndexedFaceSetNode* ExtrusionProxy(TExtrusionNode* E) {
  TX3DGraphTraverseState State;
  TX3DGraphTraverseState* S = &State;
  return dynamic_cast<TIndexedFaceSetNode*>(E->Proxy(S));
}

TEST(X3DExtrusion, DefaultExtrusion) {
  auto* E = new TExtrusionNode();
  TX3DGraphTraverseState State;
  // One spine segment gives 4 quads, so 8 triangles, and the two square caps add 2 each: 12.
  EXPECT_EQ(E->TrianglesCount(State, nullptr, nullptr), 12u);
  TIndexedFaceSetNode* P = ExtrusionProxy(E);
  EXPECT_EQ(ProxyPoints(P).Count(), 10);
  EXPECT_EQ(X3DIndexedRunsTrianglesCount(P->FdCoordIndex->Items()), 12u);
  EXPECT_EQ(P->FdTexCoordIndex->Count(), P->FdCoordIndex->Count());
  // A vertical spine keeps the cross-section in the XZ plane.
  EXPECT_TRUE(TVector3::Equals(ProxyPoints(P)[0], TVector3(1, 0, 1)));
  // Points are stored ring by ring, so index 6 is point 1 of the second ring (5 + 1).
  EXPECT_TRUE(TVector3::Equals(ProxyPoints(P)[6], TVector3(1, 1, -1)));
  const TBox3D B = E->LocalBoundingBox(State, nullptr, nullptr);
  EXPECT_TRUE(TVector3::Equals(B.Data[0], TVector3(-1, 0, -1)) && TVector3::Equals(B.Data[1], TVector3(1, 1, 1)));
  delete P;
  delete E;
}

TEST(X3DExtrusion, SpineAlongX) {
  auto* E = new TExtrusionNode();
  // The default spine must go first, since AddRange appends to the points already there.
  E->FdSpine->Items().Clear();
  E->FdSpine->Items().AddRange({TVector3(0, 0, 0), TVector3(1, 0, 0)});
  TExtrusionUtility U;
  U.SetNode(E);
  TVector3 LastY, LastZ;
  const TMatrix4 M = U.SpineTransform(0, LastY, LastZ);
  EXPECT_TRUE(TVector3::Equals(LastY, TVector3(1, 0, 0)));
  EXPECT_TRUE(TVector3::Equals(LastZ, TVector3(0, 0, 1)));
  // Local X becomes Y cross Z, (1, 0, 0) x (0, 0, 1) = (0, -1, 0), so the point (1, 0, 1) lands on
  // X + Z = (0, -1, 1).
  EXPECT_TRUE(TVector3::Equals(M.TransformPoint(TVector3(1, 0, 1)), TVector3(0, -1, 1)));
  delete E;
}

TEST(X3DExtrusion, ClosedSpineSeam) {
  auto* E = new TExtrusionNode();
  E->FdSpine->Items().Clear();
  E->FdSpine->Items().AddRange({TVector3(0, 0, 0), TVector3(2, 0, 0), TVector3(1, 0, 2), TVector3(0, 0, 0)});
  E->FdBeginCap->SetValue(false);
  E->FdEndCap->SetValue(false);
  TIndexedFaceSetNode* P = ExtrusionProxy(E);
  const TInt32List& I = P->FdCoordIndex->Items();
  // The last side quads end on the first ring: index values stay below 3 rings of 5 points.
  int32_t Max = 0;
  // Starting from 0 also passes over the -1 that ends each face in a coordIndex.
  for (int32_t V : I) Max = std::max(Max, V);
  EXPECT_LT(Max, 15);
  delete P;
  E->FdScale->Items().Clear();
  // The end scale of 2 makes the last ring differ from the first although the spine closes, so it
  // needs its own points, from index 15 on.
  E->FdScale->Items().AddRange({TVector2(1, 1), TVector2(1, 1), TVector2(1, 1), TVector2(2, 2)});
  P = ExtrusionProxy(E);
  Max = 0;
  for (int32_t V : P->FdCoordIndex->Items()) Max = std::max(Max, V);
  EXPECT_GE(Max, 15);
  delete P;
  delete E;
}

TEST(X3DExtrusion, TooFewScalesAndEmptyParts) {
  auto* E = new TExtrusionNode();
  // Added to the two default spine points, this makes three; the scale list grows from one to two,
  // which matches neither 1 nor 3.
  E->FdSpine->Items().Add(TVector3(0, 2, 0));
  E->FdScale->Items().Add(TVector2(3, 3));
  {
    TWarnings W;
    TX3DGraphTraverseState State;
    // Two segments of 4 quads give 16 triangles, and the two caps add 4.
    EXPECT_EQ(E->TrianglesCount(State, nullptr, nullptr), 2u * 4 * 2 + 4);
    EXPECT_EQ(W.Last(), "VRML/X3D|Extrusion has more scales than 1, but not as much as spines. We'll use only the "
                        "first scale.");
    const TBox3D B = E->LocalBoundingBox(State, nullptr, nullptr);
    // An X and Z extent of 1 shows that the added scale of 3 is not applied.
    EXPECT_TRUE(TVector3::Equals(B.Data[1], TVector3(1, 2, 1)));
  }
  E->FdScale->Items().Clear();
  {
    TWarnings W;
    TX3DGraphTraverseState State;
    EXPECT_EQ(E->TrianglesCount(State, nullptr, nullptr), 0u);
    EXPECT_TRUE(E->LocalBoundingBox(State, nullptr, nullptr).IsEmpty());
    EXPECT_EQ(W.Last(), "VRML/X3D|Extrusion has no scale or orientation specified");
    TIndexedFaceSetNode* P = ExtrusionProxy(E);
    // Without scales a proxy is still returned, but with no faces.
    EXPECT_EQ(P->FdCoordIndex->Count(), 0);
    delete P;
  }
  E->FdCrossSection->Items().Clear();
  TIndexedFaceSetNode* P = ExtrusionProxy(E);
  EXPECT_EQ(P->FdCoord->Value(), nullptr);
  delete P;
  delete E;
}

}  // namespace
}  // namespace x3dtest
