// The generic octree (splitting, duplication guard, frustum walk) and the triangle octree with
// its queries, against brute force over seeded random triangle soups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/TavrelFormat.h"
#include "math/TavrelProjection.h"
#include "scene/TavrelInternalOctree.h"
#include "scene/TavrelInternalTriangleOctree.h"

namespace octreetest {

using namespace tavrel;

// ---------------------------------------------------------------------------------------------
// A tree of plain boxes: items go to every child their box reaches; ItemBox calls are counted.

class TBoxOctreeNode : public TOctreeNode {
 public:
  using TOctreeNode::TOctreeNode;
  TBox3D ItemBox(int32_t ItemIndex) override;
  void PutItemIntoSubNodes(int32_t ItemIndex) override {
    int Low[3], High[3];
    SubnodesWithBox(ItemBox(ItemIndex), Low, High);
    for (int X = Low[0]; X <= High[0]; ++X)
      for (int Y = Low[1]; Y <= High[1]; ++Y)
        for (int Z = Low[2]; Z <= High[2]; ++Z) TreeSubNodes(X, Y, Z)->AddItem(ItemIndex);
  }
};

class TBoxOctree : public TOctree {
 public:
  TBoxOctree(const TOctreeLimits& Limits, const TBox3D& Root, bool ItemsInNonLeafNodes = false)
      : TOctree(Limits, Root, OctreeNodeClassOf<TBoxOctreeNode>(), ItemsInNonLeafNodes) {}
  std::vector<TBox3D> Boxes;
  int ItemBoxCalls = 0;
  int32_t TotalItemsInOctree() override { return static_cast<int32_t>(Boxes.size()); }
  void Add(const TBox3D& Box) {
    Boxes.push_back(Box);
    TreeRoot()->AddItem(static_cast<int32_t>(Boxes.size() - 1));
  }
};

TBox3D TBoxOctreeNode::ItemBox(int32_t ItemIndex) {
  auto* Tree = static_cast<TBoxOctree*>(ParentTree());
  ++Tree->ItemBoxCalls;
  return Tree->Boxes[static_cast<size_t>(ItemIndex)];
}

const TBox3D Cube = Box3D({0, 0, 0}, {4, 4, 4});  // middle point (2, 2, 2)

TEST(OctreeTest, LeafAtMaxDepthKeepsAcceptingItems) {
  TBoxOctree Tree(TOctreeLimits{0, 2}, Cube);
  for (int I = 0; I < 5; ++I) Tree.Add(Box3D({0.5f, 0.5f, 0.5f}, {1, 1, 1}));
  EXPECT_TRUE(Tree.TreeRoot()->IsLeaf());
  EXPECT_EQ(Tree.TreeRoot()->ItemsCount(), 5);
  EXPECT_EQ(Tree.TotalItemsInLeafs, 5);
  EXPECT_EQ(Tree.TotalLeafNodes, 1);
}

TEST(OctreeTest, ItemsCoveringTheMiddleStayInOneLeafAndAreTestedOnce) {
  TBoxOctree Tree(TOctreeLimits{5, 4}, Cube);
  const TBox3D Over = Box3D({1, 1, 1}, {3, 3, 3});
  for (int I = 0; I < 4; ++I) Tree.Add(Over);
  EXPECT_EQ(Tree.ItemBoxCalls, 0);
  Tree.Add(Over);  // full: the subdivision test looks at the four items
  EXPECT_EQ(Tree.ItemBoxCalls, 4);
  EXPECT_TRUE(Tree.TreeRoot()->IsLeaf());
  EXPECT_TRUE(Tree.TreeRoot()->SubdivisionUseless());
  for (int I = 0; I < 10; ++I) Tree.Add(Box3D({0, 0, 0}, {1, 1, 1}));
  EXPECT_EQ(Tree.ItemBoxCalls, 4);
  EXPECT_EQ(Tree.TreeRoot()->ItemsCount(), 15);
}

TEST(OctreeTest, BoxesTouchingTheMiddlePlaneGoToTheRightHalves) {
  TBoxOctree Tree(TOctreeLimits{1, 1}, Cube);
  const TOctreeNode* Root = Tree.TreeRoot();
  struct TCase {
    float MinX, MaxX;
    int Low, High;
  };
  for (const TCase& C : {TCase{0, 2, 0, 1}, TCase{2, 3, 1, 1}, TCase{0, 1.99f, 0, 0}, TCase{1, 3, 0, 1}}) {
    int Low[3], High[3];
    Root->SubnodesWithBox(Box3D({C.MinX, 0, 0}, {C.MaxX, 1, 1}), Low, High);
    EXPECT_EQ(Low[0], C.Low) << C.MinX << " " << C.MaxX;
    EXPECT_EQ(High[0], C.High) << C.MinX << " " << C.MaxX;
    EXPECT_EQ(Low[1], 0);
    EXPECT_EQ(High[1], 0);
  }
  // A point on the middle plane is in the upper half; the 2D form takes both Z halves.
  const TOctreeSubnodeIndex S = Root->SubnodeWithPoint({2, 1.9f, 3});
  EXPECT_TRUE(S.Upper[0]);
  EXPECT_FALSE(S.Upper[1]);
  EXPECT_TRUE(S.Upper[2]);
  int Low[3], High[3];
  Root->SubnodesWithBox2D({3, 3}, {3, 3}, Low, High);
  EXPECT_EQ(Low[2], 0);
  EXPECT_EQ(High[2], 1);

  // Through a real split: the box ending on the plane lands in both X halves.
  Tree.Add(Box3D({0, 0, 0}, {2, 1, 1}));
  Tree.Add(Box3D({2, 0, 0}, {3, 1, 1}));
  ASSERT_FALSE(Root->IsLeaf());
  EXPECT_EQ(Root->TreeSubNodes(false, false, false)->ItemsCount(), 1);
  EXPECT_EQ(Root->TreeSubNodes(true, false, false)->ItemsCount(), 2);
  EXPECT_EQ(Tree.TotalItemsInLeafs, 3);
  EXPECT_EQ(Tree.TotalLeafNodes, 8);
  EXPECT_EQ(Tree.TotalNonLeafNodes, 1);
  EXPECT_EQ(Root->TreeSubNodes(true, true, true)->Box().Data[0].X, 2);
  EXPECT_EQ(Root->TreeSubNodes(true, true, true)->Depth(), 1);
}

TEST(OctreeTest, FrustumReportsItemsOfAWhollyInsideNodeFromItsOwnList) {
  TBoxOctree Tree(TOctreeLimits{3, 1}, Cube, true);
  // Two items in the lower X half of the cube, one in the upper.
  Tree.Add(Box3D({0.2f, 0.2f, 0.2f}, {0.4f, 0.4f, 0.4f}));
  Tree.Add(Box3D({0.5f, 3, 3}, {1, 3.5f, 3.5f}));
  Tree.Add(Box3D({3, 3, 3}, {3.5f, 3.5f, 3.5f}));
  // An orthographic view along -Z whose box is X -1 .. 2.5, everything in Y and Z.
  TFrustum Frustum;
  Frustum.InitFromMatrix(OrthoProjectionMatrix(FloatRectangle(-1, -10, 3.5f, 20), -10, 10));
  std::vector<std::pair<int32_t, bool>> Reported;
  Tree.EnumerateCollidingOctreeItems(
      Frustum, TEnumerateOctreeItemsFunc::FromCallable(&Reported, [&](int32_t Item, bool Sure) {
        Reported.emplace_back(Item, Sure);
      }));
  // The lower X children lie wholly inside: each of their items once, for sure; the upper
  // ones partly: their leaves report what they hold, not for sure.
  std::multiset<int32_t> Sure, Maybe;
  for (const auto& [Item, S] : Reported) (S ? Sure : Maybe).insert(Item);
  EXPECT_EQ(Sure, (std::multiset<int32_t>{0, 1}));
  EXPECT_EQ(Maybe, (std::multiset<int32_t>{2}));
}

TEST(OctreeTest, DuplicationBeyondTheLimitRaises) {
  // Thin lines along X never cover a middle point and cross every X middle plane: each split
  // doubles their copies.
  TBoxOctree Tree(TOctreeLimits{5, 1}, Cube);
  Tree.MaxLeafItemsDuplication = 2;
  const TBox3D Line = Box3D({0, 0.1f, 0.1f}, {4, 0.2f, 0.2f});
  Tree.Add(Line);
  try {
    Tree.Add(Line);
    FAIL() << "no error";
  } catch (const EOctreeMaxDuplicationError& E) {
    const std::string M = E.what();
    EXPECT_EQ(M.rfind("Too much duplication in octree. Refusing to construct octree further, as it would likely "
                      "only waste memory and loading time.\r\nIn game, avoid using PreciseCollisions=true",
                      0),
              0u)
        << M;
    const std::string Expected =
        Format("\r\nDetails:\r\n- TotalItemsInOctree = 2\r\n- TotalItemsInLeafs = %d\r\n- Current Duplication = "
               "TotalItemsInLeafs / TotalItemsInOctree = %f\r\n- Maximum Duplication = 2.00",
               Tree.TotalItemsInLeafs, Tree.TotalItemsInLeafs / 2.0);
    EXPECT_EQ(M.substr(M.size() - std::min(M.size(), Expected.size())), Expected);
    EXPECT_GT(Tree.TotalItemsInLeafs, 4);
  }
}

TEST(OctreeTest, ProgrammingErrorsRaise) {
  TBoxOctree Tree(TOctreeLimits{1, 1}, Cube);
  EXPECT_THROW(TBoxOctreeNode(TBox3D::Empty(), &Tree, nullptr, 0, false), EInternalError);
  Tree.TreeRoot()->SetLeaf(false);
  EXPECT_THROW(Tree.TreeRoot()->SetLeaf(true), EInternalError);
  // An empty box makes a leaf with the middle point at zero.
  TBoxOctreeNode Leaf(TBox3D::Empty(), &Tree, nullptr, 0, true);
  EXPECT_TRUE(TVector3::PerfectlyEquals(Leaf.MiddlePoint(), TVector3()));
}

// ---------------------------------------------------------------------------------------------
// Triangle octrees

// Deterministic floats in [Lo, Hi) from a 64-bit generator (the same on every platform).
class TRandom {
 public:
  explicit TRandom(uint64_t Seed) : FState(Seed * 2654435761u + 1) {}
  float Next(float Lo, float Hi) {
    FState = FState * 6364136223846793005ULL + 1442695040888963407ULL;
    return Lo + (Hi - Lo) * static_cast<float>((FState >> 40) & 0xFFFFFF) / 16777216.0f;
  }
  TVector3 Point(float Lo, float Hi) { return {Next(Lo, Hi), Next(Lo, Hi), Next(Lo, Hi)}; }

 private:
  uint64_t FState;
};

const TTriangle3 NoNormals{};
const TTriangle4 NoTexCoords{};

// A soup of Count triangles: small ones with corners within Size of a random point in the cube
// -10 .. 10, and every tenth one large.
std::unique_ptr<TTriangleOctree> RandomSoup(uint64_t Seed, int Count, const TOctreeLimits& Limits = {}) {
  TRandom R(Seed);
  std::vector<TTriangle3> List;
  TBox3D Box = TBox3D::Empty();
  for (int I = 0; I < Count; ++I) {
    const float Size = I % 10 == 0 ? 8.0f : 1.0f;
    const TVector3 C = R.Point(-10, 10);
    TTriangle3 T = Triangle3(C + R.Point(-Size, Size), C + R.Point(-Size, Size), C + R.Point(-Size, Size));
    List.push_back(T);
    Box.Add(TriangleBoundingBox(T));
  }
  auto Octree = std::make_unique<TTriangleOctree>(Limits, Box);
  for (const TTriangle3& T : List) Octree->AddItemTriangle(nullptr, T, NoNormals, NoTexCoords, TFaceIndex{});
  return Octree;
}

// The closest hit of all triangles, by the same triangle test (-1: none).
template <class TTest>
float BruteClosest(TTriangleOctree& Octree, TTest&& Test) {
  float Best = -1;
  for (const TTriangle& T : Octree.Triangles()) {
    TVector3 Hit;
    float D;
    if (Test(T, Hit, D) && (Best < 0 || D < Best)) Best = D;
  }
  return Best;
}

template <class TTest>
bool BruteAny(TTriangleOctree& Octree, TTest&& Test) {
  for (const TTriangle& T : Octree.Triangles())
    if (Test(T)) return true;
  return false;
}

TEST(TriangleOctreeTest, QueriesAgreeWithBruteForceOnRandomSoups) {
  for (uint64_t Seed : {1u, 2u, 3u}) {
    auto Octree = RandomSoup(Seed, 600, TOctreeLimits{10, 8});
    ASSERT_EQ(Octree->TrianglesCount(), 600);
    ASSERT_FALSE(Octree->TreeRoot()->IsLeaf());
    TRandom R(Seed + 100);
    int RayHits = 0, SphereHits = 0;
    for (int Q = 0; Q < 300; ++Q) {
      const TVector3 Origin = R.Point(-14, 14);
      const TVector3 Direction = R.Point(-1, 1);
      const TVector3 Pos2 = Origin + R.Point(-8, 8);

      // Rays and segments: the closest hit is the brute-force one, a first hit is a real hit.
      float D;
      TVector3 Hit;
      const uint64_t TestsBefore = TriangleCollisionTestsCounter;
      const TTriangle* T = Octree->RayCollision(Hit, D, Origin, Direction, true, nullptr, false);
      EXPECT_LE(TriangleCollisionTestsCounter - TestsBefore, 600u);  // no triangle tested twice
      const float BruteRay = BruteClosest(*Octree, [&](const TTriangle& X, TVector3& H, float& BD) {
        return TryTriangleRayCollision(H, BD, X.Local.Triangle, X.Local.Plane, Origin, Direction);
      });
      ASSERT_EQ(T != nullptr, BruteRay >= 0) << Seed << " " << Q;
      if (T) {
        ++RayHits;
        EXPECT_FLOAT_EQ(D, BruteRay) << Seed << " " << Q;
        EXPECT_TRUE(TVector3::Equals(Hit, Origin + Direction * D));
        EXPECT_TRUE(Octree->RayCollision(Origin, Direction, false, nullptr, false) != nullptr);
      } else {
        EXPECT_FALSE(Octree->RayCollision(Origin, Direction, false, nullptr, false));
      }
      const TTriangle* S = Octree->SegmentCollision(Hit, D, Origin, Pos2, true, nullptr, false);
      const float BruteSegment = BruteClosest(*Octree, [&](const TTriangle& X, TVector3& H, float& BD) {
        return TryTriangleSegmentDirCollision(H, BD, X.Local.Triangle, X.Local.Plane, Origin, Pos2 - Origin);
      });
      ASSERT_EQ(S != nullptr, BruteSegment >= 0) << Seed << " " << Q;
      if (S) {
        EXPECT_FLOAT_EQ(D, BruteSegment);
      }
      EXPECT_EQ(Octree->IsSegmentCollision(Origin, Pos2, nullptr, false), S != nullptr);

      // The tests that give any hit: its existence is the brute-force one.
      const float Radius = R.Next(0.05f, 1.5f);
      const bool Sphere = BruteAny(*Octree, [&](const TTriangle& X) {
        return IsTriangleSphereCollision(X.Local.Triangle, X.Local.Plane, Origin, Radius);
      });
      const TTriangle* SphereHit = Octree->SphereCollision(Origin, Radius, nullptr);
      ASSERT_EQ(SphereHit != nullptr, Sphere) << Seed << " " << Q;
      if (SphereHit) {
        ++SphereHits;
        EXPECT_TRUE(IsTriangleSphereCollision(SphereHit->Local.Triangle, SphereHit->Local.Plane, Origin, Radius));
      }
      const TVector2 P2D = Origin.XY();
      EXPECT_EQ(Octree->IsSphereCollision2D(P2D, Radius, nullptr),
                BruteAny(*Octree, [&](const TTriangle& X) { return X.Local.Triangle.Circle2DCollision(P2D, Radius); }));
      EXPECT_EQ(Octree->IsPointCollision2D(P2D, nullptr),
                BruteAny(*Octree, [&](const TTriangle& X) { return IsPointWithinTriangle2D(P2D, X.Local.Triangle); }));
      const TBox3D Box = Box3DAroundPointRadius(Origin, Radius);
      EXPECT_EQ(Octree->IsBoxCollision(Box, nullptr),
                BruteAny(*Octree, [&](const TTriangle& X) { return Box.TriangleCollision(X.Local.Triangle); }));
    }
    // The soups are dense enough for both answers to occur often.
    EXPECT_GT(RayHits, 50);
    EXPECT_GT(SphereHits, 20);
  }
}

// A flat soup (a terrain's proportions): the tree halves the two long axes only, and every query
// still finds what testing all triangles finds.
TEST(TriangleOctreeTest, FlatBoxesSplitAlongTheirLongAxesOnly) {
  TRandom R(7);
  std::vector<TTriangle3> List;
  TBox3D Box = TBox3D::Empty();
  auto Flat = [](TVector3 P) { return TVector3{P.X, P.Y, P.Z * 0.1f}; };
  for (int I = 0; I < 800; ++I) {
    const TVector3 C = Flat(R.Point(-10, 10));
    TTriangle3 T = Triangle3(C + R.Point(-1, 1), C + R.Point(-1, 1), C + R.Point(-1, 1));
    List.push_back(T);
    Box.Add(TriangleBoundingBox(T));
  }
  TTriangleOctree Octree(TOctreeLimits{10, 8}, Box);
  for (const TTriangle3& T : List) Octree.AddItemTriangle(nullptr, T, NoNormals, NoTexCoords, TFaceIndex{});
  const TOctreeNode* Root = Octree.TreeRoot();
  ASSERT_FALSE(Root->IsLeaf());
  EXPECT_TRUE(Root->SplitsAxis(0) && Root->SplitsAxis(1));
  EXPECT_FALSE(Root->SplitsAxis(2));
  EXPECT_EQ(Root->TreeSubNodes(true, false, true), Root->TreeSubNodes(true, false, false));
  int RayHits = 0;
  for (int Q = 0; Q < 400; ++Q) {
    const TVector3 Origin = R.Point(-12, 12), Direction = R.Point(-1, 1), Pos2 = Origin + R.Point(-8, 8);
    float D;
    TVector3 Hit;
    const TTriangle* T = Octree.RayCollision(Hit, D, Origin, Direction, true, nullptr, false);
    const float BruteRay = BruteClosest(Octree, [&](const TTriangle& X, TVector3& H, float& BD) {
      return TryTriangleRayCollision(H, BD, X.Local.Triangle, X.Local.Plane, Origin, Direction);
    });
    ASSERT_EQ(T != nullptr, BruteRay >= 0) << Q;
    if (T) {
      ++RayHits;
      EXPECT_FLOAT_EQ(D, BruteRay) << Q;
    }
    const bool Segment = BruteClosest(Octree, [&](const TTriangle& X, TVector3& H, float& BD) {
      return TryTriangleSegmentDirCollision(H, BD, X.Local.Triangle, X.Local.Plane, Origin, Pos2 - Origin);
    }) >= 0;
    EXPECT_EQ(Octree.IsSegmentCollision(Origin, Pos2, nullptr, false), Segment) << Q;
    const float Radius = R.Next(0.05f, 1.5f);
    EXPECT_EQ(Octree.IsSphereCollision(Origin, Radius, nullptr), BruteAny(Octree, [&](const TTriangle& X) {
      return IsTriangleSphereCollision(X.Local.Triangle, X.Local.Plane, Origin, Radius);
    })) << Q;
    const TVector2 P2D = Origin.XY();
    EXPECT_EQ(Octree.IsSphereCollision2D(P2D, Radius, nullptr),
              BruteAny(Octree, [&](const TTriangle& X) { return X.Local.Triangle.Circle2DCollision(P2D, Radius); }));
    EXPECT_EQ(Octree.IsPointCollision2D(P2D, nullptr),
              BruteAny(Octree, [&](const TTriangle& X) { return IsPointWithinTriangle2D(P2D, X.Local.Triangle); }));
    const TBox3D Around = Box3DAroundPointRadius(Origin, Radius);
    EXPECT_EQ(Octree.IsBoxCollision(Around, nullptr),
              BruteAny(Octree, [&](const TTriangle& X) { return Around.TriangleCollision(X.Local.Triangle); }));
  }
  EXPECT_GT(RayHits, 50);
}

TEST(TriangleOctreeTest, IgnoredTrianglesAreNoHits) {
  TTriangleOctree Octree(TOctreeLimits{}, Box3D({-1, -1, 0}, {1, 1, 2}));
  const TTriangle3 Floor = Triangle3({-1, -1, 0}, {1, -1, 0}, {0, 1, 0});
  const TTriangle3 Ceiling = Triangle3({-1, -1, 2}, {1, -1, 2}, {0, 1, 2});
  Octree.AddItemTriangle(nullptr, Floor, NoNormals, NoTexCoords, {});
  Octree.AddItemTriangle(nullptr, Ceiling, NoNormals, NoTexCoords, {});
  const TTriangle* FloorItem = Octree.Triangles().ItemPointer(0);
  const TTriangle* CeilingItem = Octree.Triangles().ItemPointer(1);
  EXPECT_EQ(Octree.RayCollision({0, 0, 1}, {0, 0, -1}, true, nullptr, false), FloorItem);
  EXPECT_EQ(Octree.RayCollision({0, 0, 3}, {0, 0, -1}, true, CeilingItem, false), FloorItem);
  const TTrianglesToIgnoreFunc SkipFloor = TTrianglesToIgnoreFunc::FromCallable(
      &Octree, [&](TBaseTrianglesOctree* Sender, const TTriangle* T) { return Sender == &Octree && T == FloorItem; });
  EXPECT_EQ(Octree.RayCollision({0, 0, 1}, {0, 0, -1}, true, nullptr, false, SkipFloor), nullptr);
  EXPECT_FALSE(Octree.IsSphereCollision({0, 0, 0.5f}, 0.6f, nullptr, SkipFloor));
  EXPECT_TRUE(Octree.IsSphereCollision({0, 0, 0.5f}, 0.6f, nullptr));

  // A segment starting on the floor: with the start margin its start hit is no hit.
  TVector3 Hit;
  EXPECT_EQ(Octree.SegmentCollision(Hit, {0, 0, 0}, {0, 0, 3}, true, nullptr, false), FloorItem);
  EXPECT_EQ(Octree.SegmentCollision(Hit, {0, 0, 0}, {0, 0, 3}, true, nullptr, true), CeilingItem);
  EXPECT_TRUE(TVector3::Equals(Hit, {0, 0, 2}));

  // Degenerate triangles are not stored.
  EXPECT_FALSE(Octree.AddItemTriangle(nullptr, Triangle3({0, 0, 1}, {1, 1, 1}, {2, 2, 1}), NoNormals, NoTexCoords, {}));
  EXPECT_FALSE(Octree.AddItemTriangle(nullptr, Triangle3({0, 0, NAN}, {1, 0, 1}, {0, 1, 1}), NoNormals, NoTexCoords, {}));
  EXPECT_EQ(Octree.TrianglesCount(), 2);
}

TEST(TriangleOctreeTest, RayFromAMiddlePlaneVisitsOnlyTheUpperChildren) {
  const TBox3D Box = Box3D({0, 0, 0}, {4, 4, 4});
  const TVector3 Middle{2, 2, 2};
  struct TCase {
    TVector3 Origin, Direction;
    int Count;
  };
  // On the X plane going up X (and crossing Y, and Y and Z, on the way).
  for (const TCase& C : {TCase{{2, 1, 1}, {1, 0, 0}, 1}, TCase{{2, 1, 1}, {1, 0.5f, 0}, 2},
                         TCase{{2, 1, 1}, {1, 0.6f, 0.7f}, 3}, TCase{{2, 1, 1}, {0.001f, 1, 0}, 2}}) {
    TOctreeLineWalk Walk;
    ASSERT_TRUE(OctreeLineWalk(Walk, Box, Middle, C.Origin, C.Direction, false));
    EXPECT_EQ(Walk.Count, C.Count) << C.Direction.ToString();
    for (int I = 0; I < Walk.Count; ++I) EXPECT_TRUE(Walk.Children[I].Upper[0]) << I;
  }
  // Entering from outside: the children in the order the ray crosses the planes.
  TOctreeLineWalk Walk;
  ASSERT_TRUE(OctreeLineWalk(Walk, Box, Middle, {-1, 1, 1}, {1, 0.25f, 0}, false));
  ASSERT_EQ(Walk.Count, 3);
  EXPECT_FALSE(Walk.Children[0].Upper[0]);
  EXPECT_TRUE(Walk.Children[1].Upper[0]);
  EXPECT_FALSE(Walk.Children[1].Upper[1]);
  EXPECT_TRUE(Walk.Children[2].Upper[1]);
  EXPECT_FALSE(OctreeLineWalk(Walk, Box, Middle, {-1, 5, 1}, {1, 0, 0}, false));
  // A segment ending before a plane does not cross it.
  ASSERT_TRUE(OctreeLineWalk(Walk, Box, Middle, {-1, 1, 1}, {1.5f, 1, 1}, true));
  EXPECT_EQ(Walk.Count, 1);
}

TEST(TriangleOctreeTest, LargeTriangleHitOutsideItsChildDoesNotStopTheSearch) {
  // Two levels: the root splits once. The ray along +X at y = z = 1 meets the large slanted
  // triangle at x = 3 while still in the lower X child, and the small one at x = 2.5 in the
  // next child.
  TTriangleOctree Octree(TOctreeLimits{1, 1}, Box3D({0, 0, 0}, {4, 4, 4}));
  Octree.AddItemTriangle(nullptr, Triangle3({0.5f, 0, 0}, {0.5f, 0, 1.9f}, {3.5f, 1.2f, 1}), NoNormals, NoTexCoords,
                         {});
  Octree.AddItemTriangle(nullptr, Triangle3({2.5f, 0.5f, 0.5f}, {2.5f, 1.5f, 0.5f}, {2.5f, 1, 1.5f}), NoNormals,
                         NoTexCoords, {});
  ASSERT_FALSE(Octree.TreeRoot()->IsLeaf());
  const TTriangle* Large = Octree.Triangles().ItemPointer(0);
  const TTriangle* Small = Octree.Triangles().ItemPointer(1);
  float D;
  TVector3 Hit;
  const uint64_t TestsBefore = TriangleCollisionTestsCounter;
  EXPECT_EQ(Octree.RayCollision(Hit, D, {-1, 1, 1}, {1, 0, 0}, true, nullptr, false), Small);
  EXPECT_FLOAT_EQ(D, 3.5f);
  // The large triangle lies in both children the ray visits and is tested once.
  EXPECT_EQ(TriangleCollisionTestsCounter - TestsBefore, 2u);
  EXPECT_EQ(Octree.RayCollision(Hit, D, {-1, 1, 1}, {1, 0, 0}, false, Small, false), Large);
  EXPECT_FLOAT_EQ(D, 4);
}

TEST(TriangleOctreeTest, HeightAndMoves) {
  // A floor at z = 0 and a wall x = 2 (normal -X), both larger than the moves.
  TTriangleOctree Octree(TOctreeLimits{}, Box3D({-10, -10, 0}, {2, 10, 10}));
  Octree.AddItemTriangle(nullptr, Triangle3({-10, -10, 0}, {10, -10, 0}, {0, 10, 0}), NoNormals, NoTexCoords, {});
  Octree.AddItemTriangle(nullptr, Triangle3({2, -10, -1}, {2, 10, -1}, {2, 0, 10}), NoNormals, NoTexCoords, {});

  float Height;
  const TTriangle* Ground;
  EXPECT_TRUE(Octree.HeightCollision({0, 0, 3}, {0, 0, 1}, Height, Ground, nullptr));
  EXPECT_FLOAT_EQ(Height, 3);
  EXPECT_EQ(Ground, Octree.Triangles().ItemPointer(0));
  EXPECT_FALSE(Octree.HeightCollision({0, 0, -1}, {0, 0, 1}, Height, Ground, nullptr));
  EXPECT_EQ(Height, 3.4028235e38f);
  EXPECT_EQ(Ground, nullptr);

  TVector3 NewPos;
  // Free space: the move as proposed.
  EXPECT_TRUE(Octree.MoveCollision({0, 0, 2}, {0.5f, 0, 2}, NewPos, true, 0.3f, {}, {}, nullptr));
  EXPECT_TRUE(TVector3::PerfectlyEquals(NewPos, {0.5f, 0, 2}));
  // Through the wall at an angle: the sphere slides along it, the move keeping its length.
  const TVector3 Old{1.5f, 0, 2}, Proposed{2.5f, 1, 2};
  ASSERT_TRUE(Octree.MoveCollision(Old, Proposed, NewPos, true, 0.1f, {}, {}, nullptr));
  EXPECT_NEAR((NewPos - Old).Length(), (Proposed - Old).Length(), 1e-4f);
  EXPECT_NEAR(NewPos.X, Old.X, 1e-4f);  // parallel to the wall
  EXPECT_GT(NewPos.Y, 1);
  // Into the wall's reach without crossing it: sliding by the sphere's blocker.
  ASSERT_TRUE(Octree.MoveCollision({1.5f, 0, 2}, {1.85f, 0.35f, 2}, NewPos, true, 0.3f, {}, {}, nullptr));
  EXPECT_NEAR(NewPos.X, 1.5f, 1e-4f);
  // Head-on: the shift is zero, the sphere is pushed back from the wall on its own side; through
  // the wall it would be pushed to the far side, which the segment refuses.
  ASSERT_TRUE(Octree.MoveCollision({1.5f, 0, 2}, {1.95f, 0, 2}, NewPos, true, 0.1f, {}, {}, nullptr));
  EXPECT_NEAR(NewPos.X, 2 - 0.101f, 1e-4f);
  EXPECT_FALSE(Octree.MoveCollision({1.5f, 0, 2}, {2.5f, 0, 2}, NewPos, true, 0.1f, {}, {}, nullptr));
  // Boxes: the segment and the new box decide; the new position is as proposed.
  EXPECT_FALSE(Octree.MoveCollision({0, 0, 2}, {0, 0, 1}, NewPos, false, 0, {}, Box3D({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 1.5f}),
                                    nullptr));
  EXPECT_TRUE(TVector3::PerfectlyEquals(NewPos, {0, 0, 1}));
  EXPECT_TRUE(Octree.MoveAllowedSimple({0, 0, 2}, {0, 0, 1}, false, 0, {}, Box3D({-0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 1.5f}),
                                       nullptr));
  EXPECT_FALSE(Octree.MoveAllowedSimple({0, 0, 2}, {0, 0, 0.2f}, true, 0.3f, {}, {}, nullptr));
}

TEST(TriangleOctreeTest, StatisticsText) {
  TTriangleOctree Empty(TOctreeLimits{}, TBox3D::Empty());
  EXPECT_EQ(Empty.StatisticsBonus(), "\r\n  Empty octree - no triangles defined.\r\n");
  auto Octree = RandomSoup(5, 40, TOctreeLimits{10, 8});
  EXPECT_EQ(Octree->StatisticsBonus(),
            "\r\n" + Format("  40 items (=triangles) defined for octree, %d items in octree's leafs\r\n"
                            "  - so each triangle is present in tree about %f times.\r\n",
                            Octree->TotalItemsInLeafs, Octree->TotalItemsInLeafs / 40.0));
  EXPECT_NE(Octree->Statistics().find("leaf nodes"), std::string::npos);
}

// Degenerate, huge, infinite and NaN corners never hang the build or a query.
TEST(TriangleOctreeTest, BadNumbersNeverHangBuildOrQueries) {
  const float Inf = std::numeric_limits<float>::infinity();
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  const float Specials[] = {0, 1, -1, 1e-30f, 1e30f, -1e30f, Inf, -Inf, NaN};
  for (uint64_t Seed = 1; Seed <= 6; ++Seed) {
    TRandom R(Seed);
    auto Pick = [&] {
      const float U = R.Next(0, 1);
      if (U < 0.3f) return Specials[static_cast<int>(R.Next(0, 8.999f))];
      return R.Next(-5, 5);
    };
    std::vector<TTriangle3> List;
    TBox3D Box = TBox3D::Empty();
    for (int I = 0; I < 300; ++I) {
      TTriangle3 T;
      for (int C = 0; C < 3; ++C) T[C] = {Pick(), Pick(), Pick()};
      if (I % 7 == 0) T[2] = T[1];  // degenerate
      List.push_back(T);
      Box.Add(TriangleBoundingBox(T));
    }
    if (Seed % 2 == 0) Box = Box3D({NaN, -1, -1}, {1, 1, Inf});
    TTriangleOctree Octree(TOctreeLimits{}, Box);
    Octree.MaxLeafItemsDuplication = 50;
    try {
      for (const TTriangle3& T : List) Octree.AddItemTriangle(nullptr, T, NoNormals, NoTexCoords, {});
    } catch (const EOctreeMaxDuplicationError&) {
      // A legitimate end of the build.
    }
    for (int Q = 0; Q < 50; ++Q) {
      const TVector3 P{Pick(), Pick(), Pick()};
      const TVector3 D{Pick(), Pick(), Pick()};
      const float Radius = Pick();
      float Distance;
      const TTriangle* Ground;
      TVector3 NewPos;
      Octree.RayCollision(Distance, P, D, true, nullptr, true);
      Octree.SegmentCollision(NewPos, P, D, true, nullptr, false);
      Octree.IsSphereCollision(P, Radius, nullptr);
      Octree.IsSphereCollision2D(P.XY(), Radius, nullptr);
      Octree.IsPointCollision2D(P.XY(), nullptr);
      Octree.IsBoxCollision(Box3D(P, D), nullptr);
      Octree.HeightCollision(P, D, Distance, Ground, nullptr);
      Octree.MoveCollision(P, D, NewPos, true, Radius, {}, {}, nullptr);
    }
  }
  SUCCEED();
}

}  // namespace octreetest
