// Flat, smooth and crease-angle normals of coordinate-based geometry without normals.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "scene/TavrelInternalNormals.h"
#include "math/TavrelTriangles.h"
#include "x3d/nodes/X3DNodes.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesGeometry3D.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"

namespace {

using namespace tavrel;

// Whether two vectors agree per component within Tolerance.
::testing::AssertionResult NormNear(const TVector3& A, const TVector3& B, float Tolerance = 1e-5f) {
  // A NaN in any component makes its comparison false, so a NaN normal is reported as a mismatch.
  if (std::fabs(A.X - B.X) <= Tolerance && std::fabs(A.Y - B.Y) <= Tolerance && std::fabs(A.Z - B.Z) <= Tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << A.ToString() << " vs " << B.ToString();
}

// The unit cube, coordinate x + 2y + 4z at (x, y, z), six quads counter-clockwise seen from
// outside, each followed by a separator.
const TVector3List& NormCubePoints() {
  static const TVector3List P = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  return P;
}
// Each face takes five entries including its separator, so entry P belongs to face P / 5 and the
// list has 30 entries.
const TInt32List& NormCubeIndex() {
  static const TInt32List I = {0, 2, 3, 1, -1, 4, 5, 7, 6, -1, 0, 1, 5, 4, -1,
                               2, 6, 7, 3, -1, 0, 4, 6, 2, -1, 1, 3, 7, 5, -1};
  return I;
}
// Outward normals in the order of the faces in NormCubeIndex. The tests look them up by P / 5, so
// both lists must be reordered together.
const TVector3 NormCubeFaces[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};

// Builds the same cube as a node. It returns a raw pointer that the caller has to own, which the
// tests do with a unique_ptr.
TIndexedFaceSetNode* NormCubeNode() {
  auto* F = new TIndexedFaceSetNode();
  auto* C = new TCoordinateNode();
  C->FdPoint->Items().Assign(NormCubePoints());
  F->FdCoord->SetValue(C);
  F->FdCoordIndex->Items().Assign(NormCubeIndex());
  return F;
}

TEST(TavrelNormals, CubeCreaseAngleKeepsFacesOrSmoothsCorners) {
  const TVector3 Octant = TVector3{1, 1, 1}.Normalize();
  for (bool Convex : {true, false}) {
    SCOPED_TRACE(::testing::Message() << "convex " << Convex);
    // Neighbouring cube faces meet at about 1.57 radians. An angle of 0.5 therefore keeps them
    // flat, and 3.2, being above pi, smooths every corner.
    const auto Sharp = CreateCreaseAngleNormals(NormCubeIndex(), NormCubePoints(), 0.5f, true, Convex);
    const auto Round = CreateCreaseAngleNormals(NormCubeIndex(), NormCubePoints(), 3.2f, true, Convex);
    // The result runs parallel to the index list, with separators holding a zero vector to keep
    // positions aligned.
    ASSERT_EQ(Sharp->Count(), 30);
    ASSERT_EQ(Round->Count(), 30);
    for (int32_t P = 0; P < 30; ++P) {
      SCOPED_TRACE(::testing::Message() << "position " << P);
      const int32_t V = NormCubeIndex()[P];
      if (V < 0) {
        EXPECT_TRUE((*Sharp)[P].IsPerfectlyZero());
        EXPECT_TRUE((*Round)[P].IsPerfectlyZero());
        continue;
      }
      EXPECT_TRUE(NormNear((*Sharp)[P], NormCubeFaces[P / 5]));
      const TVector3& Corner = NormCubePoints()[V];
      // The three faces at a corner sum to its direction from the cube's centre. Mapping 0 and 1
      // to -1 and 1 gives it: corner (1, 0, 1) becomes (1, -1, 1) before normalizing.
      const TVector3 Diagonal = TVector3{Corner.X * 2 - 1, Corner.Y * 2 - 1, Corner.Z * 2 - 1}.Normalize();
      EXPECT_TRUE(NormNear((*Round)[P], Diagonal));
      if (V == 7) {
        EXPECT_TRUE(NormNear((*Round)[P], Octant));
      }
    }
  }
}

TEST(TavrelNormals, CreaseAngleDecidesAgainstStrictlyGreaterCosine) {
  // Two triangles sharing the edge 1-2; the second folded by Fold radians about it.
  struct TCase {
    float Fold, CreaseAngle;
    bool Smoothed;
  };
  // Faces are smoothed when the cosine between their normals exceeds that of the crease angle. For
  // crease 0.1 the limit is about 0.995: fold 0.05 gives 0.9988 and is smoothed, fold 0.2 gives
  // 0.980 and is not. With crease 0 the limit is 1, which no fold can exceed.
  const TCase Cases[] = {{0, 0, false}, {0, 0.1f, true}, {0.05f, 0, false}, {0.05f, 0.1f, true}, {0.2f, 0.1f, false}};
  // The second face runs along the shared edge in the opposite direction, 2 to 1, so both normals
  // point the same way at fold 0. The last face needs no closing separator.
  const TInt32List Index = {0, 1, 2, -1, 2, 1, 3};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << "fold " << C.Fold << " crease " << C.CreaseAngle);
    // The second triangle's far corner (1, 1, 0) turned about the shared edge x + y = 1.
    const TVector3 Middle{0.5f, 0.5f, 0}, Out{0.5f, 0.5f, 0};
    // Cosine and sine are scaled by the same length, so the corner keeps its distance from the
    // edge. Fold 0 gives (1, 1, 0).
    const TVector3 Far = Middle + Out * std::cos(C.Fold) + TVector3{0, 0, Out.Length() * std::sin(C.Fold)};
    const TVector3List Folded = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, Far};
    const auto N = CreateCreaseAngleNormals(Index, Folded, C.CreaseAngle, true, true);
    ASSERT_EQ(N->Count(), 7);
    const TVector3 First{0, 0, 1};
    const TVector3 Second = TriangleNormal(Folded[2], Folded[1], Folded[3]);
    const TVector3 Shared = C.Smoothed ? (First + Second).Normalize() : First;
    EXPECT_TRUE(NormNear((*N)[1], Shared));  // coordinate 1 in the first face
    EXPECT_TRUE(NormNear((*N)[2], Shared));
    EXPECT_TRUE(NormNear((*N)[0], First));  // not shared
    EXPECT_TRUE((*N)[3].IsPerfectlyZero());
    // Coordinate 3 belongs to the second face only, so its normal stays that of the face at any
    // crease angle.
    EXPECT_TRUE(NormNear((*N)[6], Second));
  }
}

TEST(TavrelNormals, EmptyFacesKeepTheirPlace) {
  const TVector3List Points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  // The two adjacent separators enclose an empty face, making three faces in all.
  const TInt32List Index = {0, 1, 2, -1, -1, 2, 1, 3};
  const auto Flat = CreateFlatNormals(Index, Points, true, true);
  ASSERT_EQ(Flat->Count(), 3);
  EXPECT_TRUE(NormNear((*Flat)[0], TVector3{0, 0, 1}));
  // The empty face gets a zero normal rather than being skipped; otherwise the normal of the third
  // face would move to index 1.
  EXPECT_TRUE((*Flat)[1].IsPerfectlyZero());
  EXPECT_TRUE(NormNear((*Flat)[2], TVector3{0, 0, 1}));

  const auto Crease = CreateCreaseAngleNormals(Index, Points, 0.5f, true, false);
  ASSERT_EQ(Crease->Count(), 8);
  for (int32_t P : {0, 1, 2, 5, 6, 7}) EXPECT_TRUE(NormNear((*Crease)[P], TVector3{0, 0, 1})) << P;
  for (int32_t P : {3, 4}) EXPECT_TRUE((*Crease)[P].IsPerfectlyZero()) << P;

  // A leading separator is an empty face too; a trailing one adds none; indexes past the
  // coordinates keep zero vectors and do not fail.
  const TInt32List Odd = {-1, 0, 1, 2, 9, -1};
  EXPECT_EQ(CreateFlatNormals(Odd, Points, true, false)->Count(), 2);
  const auto OddCrease = CreateCreaseAngleNormals(Odd, Points, 0.5f, true, false);
  ASSERT_EQ(OddCrease->Count(), 6);
  // Entry 4 holds index 9, but there are only four points.
  EXPECT_TRUE((*OddCrease)[4].IsPerfectlyZero());
}

TEST(TavrelNormals, SmoothNormalsPerCoordinate) {
  std::unique_ptr<TIndexedFaceSetNode> Cube(NormCubeNode());
  TX3DGraphTraverseState State;
  const auto N = CreateSmoothNormals(Cube.get(), State, true);
  ASSERT_NE(N, nullptr);
  // Smooth normals are stored per coordinate, not per index entry: 8 here, against 30 for the
  // crease-angle list.
  ASSERT_EQ(N->Count(), 8);
  for (int32_t V = 0; V < 8; ++V) {
    const TVector3& Corner = NormCubePoints()[V];
    EXPECT_TRUE(NormNear((*N)[V], TVector3{Corner.X * 2 - 1, Corner.Y * 2 - 1, Corner.Z * 2 - 1}.Normalize())) << V;
  }

  std::unique_ptr<TIndexedFaceSetNode> NoCoord(new TIndexedFaceSetNode());
  // Missing coordinates give a null result, while a node type that is not based on coordinates
  // raises an exception.
  EXPECT_EQ(CreateSmoothNormals(NoCoord.get(), State, true), nullptr);
  std::unique_ptr<TSphereNode> Sphere(new TSphereNode());
  EXPECT_THROW(CreateSmoothNormals(Sphere.get(), State, true), ENotCoordinateBasedNode);
}

TEST(TavrelNormals, ClockwiseReversesEveryKind) {
  std::unique_ptr<TIndexedFaceSetNode> Cube(NormCubeNode());
  TX3DGraphTraverseState State;
  // The two lists of a pair differ only in the orientation flag.
  const std::unique_ptr<TVector3List> Pairs[][2] = {
      {CreateFlatNormals(NormCubeIndex(), NormCubePoints(), true, true),
       CreateFlatNormals(NormCubeIndex(), NormCubePoints(), false, true)},
      {CreateCreaseAngleNormals(NormCubeIndex(), NormCubePoints(), 1, true, false),
       CreateCreaseAngleNormals(NormCubeIndex(), NormCubePoints(), 1, false, false)},
      {CreateSmoothNormals(Cube.get(), State, true), CreateSmoothNormals(Cube.get(), State, false)},
  };
  for (const auto& P : Pairs) {
    ASSERT_EQ(P[0]->Count(), P[1]->Count());
    // Without this check, two empty lists would pass the loop below without comparing anything.
    ASSERT_GT(P[0]->Count(), 0);
    for (int64_t I = 0; I < P[0]->Count(); ++I) EXPECT_TRUE(NormNear((*P[1])[I], -(*P[0])[I])) << I;
  }
}

TEST(TavrelNormals, SeededFuzzOfIndexesStaysInBounds) {
  // The fixed seed repeats the same generator sequence on each run. The float distribution is left
  // to the standard library, so coordinates may differ between platforms.
  std::mt19937 Rng(143);
  std::uniform_real_distribution<float> Coord(-3, 3);
  TX3DGraphTraverseState State;
  for (int Round = 0; Round < 300; ++Round) {
    TVector3List Points;
    // Zero to nine points, so the empty coordinate list is covered too.
    const int32_t PointCount = int32_t(Rng() % 10);
    for (int32_t I = 0; I < PointCount; ++I)
      Points.Add(Rng() % 8 == 0 ? TVector3{std::nanf(""), 1, 0} : TVector3{Coord(Rng), Coord(Rng), Coord(Rng)});
    TInt32List Index;
    const int32_t IndexCount = int32_t(Rng() % 40);
    for (int32_t I = 0; I < IndexCount; ++I) Index.Add(int32_t(Rng() % 16) - 3);  // separators and values past the points
    const bool Convex = Rng() % 2;
    int64_t Faces = 0;
    // A face ends at each separator and at the end of the list. A final separator counts once: {0,
    // 1, -1} is one face, and {0, -1, 1} is two.
    for (int64_t I = 0; I < Index.Count(); ++I)
      if (Index[I] < 0 || I + 1 == Index.Count()) ++Faces;
    EXPECT_EQ(CreateFlatNormals(Index, Points, false, Convex)->Count(), Faces);
    // The crease angle is drawn from -3 to 3, so negative angles are exercised as well.
    const auto Crease = CreateCreaseAngleNormals(Index, Points, Coord(Rng), true, Convex);
    ASSERT_EQ(Crease->Count(), Index.Count());
    for (int64_t I = 0; I < Index.Count(); ++I) {
      // Only separators and indexes past the points have a predictable normal here. The others
      // depend on random corners, some with a NaN component.
      if (Index[I] < 0 || Index[I] >= PointCount) {
        EXPECT_TRUE((*Crease)[I].IsPerfectlyZero()) << I;
      }
    }

    std::unique_ptr<TIndexedFaceSetNode> Node(new TIndexedFaceSetNode());
    auto* C = new TCoordinateNode();
    C->FdPoint->Items().Assign(Points);
    Node->FdCoord->SetValue(C);
    Node->FdCoordIndex->Items().Assign(Index);
    Node->FdConvex->SetValue(Convex);
    const auto Smooth = CreateSmoothNormals(Node.get(), State, true);
    ASSERT_NE(Smooth, nullptr);
    // There is one normal per point, including points that no face uses, and an empty list rather
    // than null for zero points.
    EXPECT_EQ(Smooth->Count(), PointCount);
  }
}

}  // namespace
