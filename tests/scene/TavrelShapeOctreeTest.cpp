// A shape's triangle octree (box triangles, the fallback from too much duplication), the scene's
// shape octree (local spaces, the shape mailbox), shadow-volume edges and the whole-scene
// manifold check.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "scene/TavrelInternalShadowVolumes.h"
#include "scene/TavrelInternalShapeOctree.h"
#include "scene/TavrelSceneTestUtils.h"
#include "scene/TavrelShapesTestUtils.h"

namespace shapeoctreetest {
namespace {

using namespace tavrel;
using scenecoretest::NamedNode;
using scenecoretest::SceneTestBase;
using scenecoretest::TWarnings;

using ShapeOctreeTest = SceneTestBase;

// Shows a classic X3D text in Scene.
void ShowClassic(TTavrelSceneCore& Scene, const std::string& Body) {
  Scene.LoadFromNode(scenetest::ReadClassic(Body).release(), true);
}

std::string Ifs(const std::string& Points, const std::string& Index) {
  return "IndexedFaceSet { coord Coordinate { point [ " + Points + " ] } coordIndex [ " + Index + " ] }";
}

// The eight corners of the cube -1 .. 1 and its six faces, consistently wound.
const char* CubePoints = "-1 -1 -1, 1 -1 -1, 1 1 -1, -1 1 -1, -1 -1 1, 1 -1 1, 1 1 1, -1 1 1";
const char* CubeLowerFaces = "0 3 2 1 -1, 0 1 5 4 -1, 0 4 7 3 -1";
const char* CubeUpperFaces = "4 5 6 7 -1, 2 3 7 6 -1, 1 2 6 5 -1";

TShape* OnlyShape(TTavrelSceneCore& Scene) {
  const TShapeList& L = Scene.Shapes()->TraverseList(false);
  return L.Count() == 1 ? L[0] : nullptr;
}

// --- The shape's triangle octree

TEST_F(ShapeOctreeTest, CollisionBoxGivesTheTwelveTrianglesOfTheBox) {
  struct TCase {
    const char* BBox;  // the Shape node's declared box
    bool KeptOverGeometryChanges;
  };
  for (const TCase& C : {TCase{"bboxCenter 0 0 0 bboxSize 2 4 6", true}, TCase{"", false}}) {
    SCOPED_TRACE(C.BBox);
    TTavrelSceneCore Scene(nullptr);
    Scene.SetPreciseCollisions(true);
    ShowClassic(Scene, std::string("Shape { collision \"BOX\" ") + C.BBox +
                           " geometry IndexedFaceSet { coord DEF C Coordinate { point [ 0 0 0, 1 0 0, 0 1 0, 0 0 1 ] "
                           "} coordIndex [ 0 1 2 -1, 0 1 3 ] } }");
    TShape* Shape = OnlyShape(Scene);
    ASSERT_NE(Shape, nullptr);
    TTriangleOctree* Octree = Shape->InternalOctreeTriangles();
    ASSERT_NE(Octree, nullptr);
    ASSERT_EQ(Octree->TrianglesCount(), 12);
    const TBox3D Box = Shape->LocalBoundingBox();
    for (const TTriangle& T : Octree->Triangles()) {
      for (int I = 0; I < 3; ++I) EXPECT_TRUE(Box.Contains(T.Local.Triangle[I]));
      const TVector3 N = T.Normal[0];
      EXPECT_FLOAT_EQ(N.X + N.Y + N.Z, 1);  // a positive unit axis
      EXPECT_EQ(T.Face.FirstIndex, -1);
      EXPECT_EQ(T.TexCoord[1].W, 1);
    }
    // The first two cover the minimum X face.
    EXPECT_EQ(Octree->Triangles()[0].Local.Triangle[0].X, Box.Data[0].X);
    EXPECT_EQ(Octree->Triangles()[1].Local.Triangle[2].X, Box.Data[0].X);
    EXPECT_EQ(Octree->Triangles()[2].Local.Triangle[0].X, Box.Data[1].X);
    // A ray into the empty middle of the box hits its far face.
    float Distance;
    EXPECT_TRUE(Octree->RayCollision(Distance, {0.5f, 0.2f, -10}, {0, 0, 1}, true, nullptr, false));
    EXPECT_FLOAT_EQ(Distance, 10 + Box.Data[0].Z);

    NamedNode<TCoordinateNode>(Scene, "C")->FdPoint->Send(TVector3List{{0, 0, 0}, {5, 0, 0}, {0, 5, 0}, {0, 0, 5}});
    const float MaxX = Shape->InternalOctreeTriangles()->Triangles()[2].Local.Triangle[0].X;
    EXPECT_EQ(MaxX, C.KeptOverGeometryChanges ? 1 : 5);
  }
}

TEST_F(ShapeOctreeTest, TooMuchDuplicationFallsBackToTheBox) {
  // 33 copies of one large triangle (one more than a leaf holds) lying on the bottom of the
  // box, and one triangle above them: every leaf on their plane splits down to the maximum
  // depth.
  std::string Index;
  for (int I = 0; I < 33; ++I) Index += "0 1 2 -1, ";
  Index += "3 4 5 -1";
  TWarnings Warnings;
  TTavrelSceneCore Scene(nullptr);
  Scene.SetName("S");
  Scene.SetPreciseCollisions(true);
  ShowClassic(Scene, "Shape { geometry " +
                         Ifs("-10 -10 0, 10 -10 0, -10 10 0, 0 0 1, 1 0 1, 0 1 2", Index) + " }");
  TShape* Shape = OnlyShape(Scene);
  ASSERT_NE(Shape, nullptr);
  ASSERT_EQ(Shape->InternalOctreeTriangles()->TrianglesCount(), 12);
  bool Found = false;
  for (const auto& [Category, Message] : Warnings.Items)
    if (Message.rfind("Octree for scene S falling back to resolving collisions with a bounding box. Reason:\r\n"
                      "Too much duplication in octree. ",
                      0) == 0)
      Found = true;
  EXPECT_TRUE(Found) << Warnings.Last();
}

// --- The shape octree

TEST_F(ShapeOctreeTest, UnevenlyScaledShapeAnswersASphereByItsLocalBox) {
  // The sphere at (0.7, 0.7) with radius 0.25 misses the triangle's hypotenuse (by 0.03), its
  // box does not.
  struct TCase {
    const char* Scale;
    bool Hits;
  };
  for (const TCase& C : {TCase{"1 1 1", false}, TCase{"1 1 2", true}}) {
    SCOPED_TRACE(C.Scale);
    TTavrelSceneCore Scene(nullptr);
    Scene.SetPreciseCollisions(true);
    ShowClassic(Scene, std::string("Transform { scale ") + C.Scale + " children Shape { geometry " +
                           Ifs("0 0 0, 1 0 0, 0 1 0", "0 1 2") + " } }");
    TShapeOctree* Octree = Scene.OctreeDynamicCollisions();
    ASSERT_NE(Octree, nullptr);
    EXPECT_EQ(Octree->IsSphereCollision({0.7f, 0.7f, 0}, 0.25f, nullptr), C.Hits);
    EXPECT_TRUE(Octree->IsSphereCollision({0.3f, 0.3f, 0.1f}, 0.25f, nullptr));
  }
}

TEST_F(ShapeOctreeTest, QueriesAnswerInSceneCoordinates) {
  // Two walls across +X, the nearer one moved there by its transform.
  TTavrelSceneCore Scene(nullptr);
  Scene.SetPreciseCollisions(true);
  const std::string Wall = "Shape { geometry " + Ifs("0 -5 -5, 0 5 -5, 0 0 5", "0 1 2") + " }";
  ShowClassic(Scene, "Transform { translation 3 0 0 children " + Wall + " } Transform { translation 6 0 0 scale 2 2 2 "
                     "children " + Wall + " }");
  TShapeOctree* Octree = Scene.OctreeDynamicCollisions();
  ASSERT_NE(Octree, nullptr);
  EXPECT_EQ(Octree->TrianglesCount(), 2);
  TVector3 Hit;
  float Distance;
  const TTriangle* T = Octree->SegmentCollision(Hit, Distance, {0, 0, 0}, {10, 0, 0}, true, nullptr, false);
  ASSERT_NE(T, nullptr);
  EXPECT_TRUE(TVector3::Equals(Hit, {3, 0, 0}));
  EXPECT_FLOAT_EQ(Distance, 0.3f);
  // The world geometry of the hit is in scene coordinates.
  EXPECT_FLOAT_EQ(T->World.Triangle[0].X, 3);
  T = Octree->RayCollision(Hit, Distance, {4, 0, 0}, {2, 0, 0}, true, nullptr, false);
  ASSERT_NE(T, nullptr);
  EXPECT_TRUE(TVector3::Equals(Hit, {6, 0, 0}));
  EXPECT_FLOAT_EQ(Distance, 1);
  EXPECT_FLOAT_EQ(T->World.Triangle[1].Y, 10);
  // Any hit: the first shape met.
  EXPECT_TRUE(Octree->RayCollision({0, 0, 0}, {1, 0, 0}, false, nullptr, false));
  EXPECT_FALSE(Octree->RayCollision({0, 0, 0}, {-1, 0, 0}, false, nullptr, false));

  float Height;
  const TTriangle* Ground;
  EXPECT_FALSE(Octree->HeightCollision({0, 0, 0}, {0, 0, 1}, Height, Ground, nullptr));
  EXPECT_EQ(Height, 3.4028235e38f);

  int Triangles = 0;
  Octree->EnumerateTriangles(TEnumerateOctreeTrianglesFunc::FromCallable(&Triangles, [&](TTriangle* Triangle) {
    ++Triangles;
    EXPECT_GE(Triangle->World.Triangle[0].X, 3);
  }));
  EXPECT_EQ(Triangles, 2);
  EXPECT_NE(Octree->StatisticsBonus().find("  2 items (=Shapes) defined for octree"), std::string::npos);
  TShapeOctree Empty(TOctreeLimits{5, 10}, TBox3D::Empty(), TShapeList());
  EXPECT_EQ(Empty.StatisticsBonus(), "\r\n\r\n  Empty octree - scene has no Shapes, i.e. no visible nodes.\r\n");
}

TEST_F(ShapeOctreeTest, ShapeInSeveralLeavesIsAskedOncePerRay) {
  // Twelve small boxes split the octree; a large slanted triangle (plane x = z) lies in every
  // leaf. The ray along +X at y = -2, z = 5 passes its leaves before meeting it at x = 5.
  std::string Body =
      "DEF Big Shape { geometry " + Ifs("-10 -10 -10, 10 -10 10, 0 10 0", "0 1 2") + " }";
  for (int I = 0; I < 12; ++I)
    Body += " Transform { translation " + std::to_string(-9 + (I % 4) * 6) + " " + std::to_string(-9 + (I / 4) * 8) +
            " -9 children Shape { geometry Box { size 0.5 0.5 0.5 } } }";
  TTavrelSceneCore Scene(nullptr);
  Scene.SetPreciseCollisions(true);
  ShowClassic(Scene, Body);
  TShapeOctree* Octree = Scene.OctreeDynamicCollisions();
  ASSERT_NE(Octree, nullptr);
  ASSERT_FALSE(Octree->TreeRoot()->IsLeaf());
  TShape* Big = nullptr;
  for (TShape* S : Octree->ShapesList())
    if (dynamic_cast<TIndexedFaceSetNode*>(S->OriginalGeometry())) Big = S;
  ASSERT_NE(Big, nullptr);
  const TTriangle* BigTriangle = Big->InternalOctreeTriangles()->Triangles().ItemPointer(0);
  int Asked = 0;
  const TTrianglesToIgnoreFunc Count =
      TTrianglesToIgnoreFunc::FromCallable(&Asked, [&](TBaseTrianglesOctree*, const TTriangle* T) {
        if (T == BigTriangle) ++Asked;
        return false;
      });
  TVector3 Hit;
  float Distance;
  EXPECT_EQ(Octree->RayCollision(Hit, Distance, {-11, -2, 5}, {1, 0, 0}, true, nullptr, false, Count), BigTriangle);
  EXPECT_TRUE(TVector3::Equals(Hit, {5, -2, 5}));
  EXPECT_EQ(Asked, 1);
  EXPECT_EQ(Big->MailboxSavedTag(), NextQueryTag() - 1);
}

// --- Shadow-volume edges

TEST_F(ShapeOctreeTest, EdgesOfClosedAndOpenShapes) {
  struct TCase {
    std::string Geometry;
    int64_t Triangles, Manifold, Border;
  };
  const TCase Cases[] = {
      {Ifs(CubePoints, std::string(CubeLowerFaces) + ", " + CubeUpperFaces), 12, 18, 0},
      {Ifs("0 0 0, 1 0 0, 0 1 0", "0 1 2"), 1, 0, 3},
      {Ifs(CubePoints, CubeLowerFaces), 6, 6, 6},
  };
  for (const TCase& C : Cases) {
    TTavrelSceneCore Scene(nullptr);
    ShowClassic(Scene, "Shape { geometry " + C.Geometry + " }");
    TShapeShadowVolumes* Volumes = OnlyShape(Scene)->InternalShadowVolumes();
    EXPECT_EQ(Volumes->TrianglesListShadowCasters().Count(), C.Triangles);
    EXPECT_EQ(Volumes->ManifoldEdges().Count(), C.Manifold);
    EXPECT_EQ(Volumes->BorderEdges().Count(), C.Border);
    for (const TEdge& E : Volumes->ManifoldEdges()) EXPECT_NE(E.TriangleIndex[0], E.TriangleIndex[1]);
  }
  // A shape that casts no shadows has neither.
  TTavrelSceneCore Scene(nullptr);
  ShowClassic(Scene, "Shape { appearance Appearance { shadowCaster FALSE } geometry " +
                         Ifs(CubePoints, CubeLowerFaces) + " }");
  TShapeShadowVolumes* Volumes = OnlyShape(Scene)->InternalShadowVolumes();
  EXPECT_EQ(Volumes->TrianglesListShadowCasters().Count(), 0);
  EXPECT_EQ(Volumes->BorderEdges().Count(), 0);
  // Invalidation drops the lists; they come back on request.
  Volumes->FreeResources();
  EXPECT_TRUE(Volumes->Validities().Empty());
  Volumes->PrepareResources();
  EXPECT_TRUE(Volumes->Validities().Contains(svTrianglesList) && Volumes->Validities().Contains(svEdges));
  try {
    TEdgeList().AssignLerp(0.5f, TEdgeList(), TEdgeList());
    FAIL() << "no error";
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "AssignLerpRange not implemented for TEdgeList");
  }
}

TEST_F(ShapeOctreeTest, WholeSceneManifoldNeedsOpenShapesThatCloseUpTogether) {
  const std::string Lower = "Shape { geometry " + Ifs(CubePoints, CubeLowerFaces) + " }";
  const std::string Upper = "Shape { geometry " + Ifs(CubePoints, CubeUpperFaces) + " }";
  const std::string UpperWithGap = "Shape { geometry " + Ifs(CubePoints, "4 5 6 7 -1, 2 3 7 6 -1") + " }";
  const std::string Cube =
      "Shape { geometry " + Ifs(CubePoints, std::string(CubeLowerFaces) + ", " + CubeUpperFaces) + " }";
  struct TCase {
    std::string Body;
    bool Manifold;
  };
  const TCase Cases[] = {
      {Lower + Upper, true},
      // The pieces may be placed by transforms, as long as their edges meet exactly.
      {"Transform { translation 2 0 0 children [ " + Lower + " ] } Transform { translation 2 0 0 children [ " + Upper +
           " ] }",
       true},
      {Lower + UpperWithGap, false},
      {Lower, false},
      {Cube + " Transform { translation 5 0 0 children " + Cube + " }", false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Body);
    TTavrelSceneCore Scene(nullptr);
    ShowClassic(Scene, C.Body);
    EXPECT_EQ(Scene.DetectedWholeSceneManifold(), C.Manifold);
    // Checking again gives the same answer, also after one shape's edges are made anew.
    EXPECT_EQ(Scene.DetectedWholeSceneManifold(true), C.Manifold);
    Scene.Shapes()->TraverseList(false)[0]->InternalShadowVolumes()->InvalidateManifoldAndBorderEdges();
    EXPECT_EQ(Scene.DetectedWholeSceneManifold(true), C.Manifold);
  }
}

}  // namespace
}  // namespace shapeoctreetest
