// Collision and ray queries through the hierarchy.
#include <gtest/gtest.h>

#include <limits>

#include "transform/TransformTestUtils.h"

namespace tavrel::testing {
namespace {

// Sends ray, segment, height, move, sphere, box and point queries into small trees of boxes and
// checks the answers that come back up. A query is passed down through the parents' transforms to
// the boxes, and the results of several children are merged into one. Rays and detailed 2D sphere
// queries also report the path, from the innermost item out to Root. The flags for existing,
// colliding and pickable decide which objects take part in which query.
class CollisionsTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTransform(); }
  TComponent Owner{nullptr};
  TTestRoot* Root = new TTestRoot(&Owner);
  // The box is centred on its own origin and then moved, so At is the centre in the parent's
  // coordinates and Half the distance to each face.
  TTestBox* MakeBox(const TVector3& At, float Half = 1) {
    auto* B = new TTestBox(&Owner, Box3D({-Half, -Half, -Half}, {Half, Half, Half}));
    B->SetTranslation(At);
    return B;
  }
};

TEST_F(CollisionsTest, RayTakesTheNearerHitAndTheFirstOnTies) {
  TTestBox* Far = MakeBox({0, 0, -6});   // entered at distance 5 from the origin looking along -Z
  TTestBox* Near = MakeBox({0, 0, -4});  // at distance 3
  // The farther box is added first, so the nearer hit has to win by distance and not by child
  // order.
  Root->Add(Far);
  Root->Add(Near);
  auto Hit = Root->WorldRay({0, 0, 0}, {0, 0, -1});
  ASSERT_TRUE(Hit);
  EXPECT_FLOAT_EQ(Hit->Distance, 3);
  EXPECT_EQ((*Hit)[0].Item, Near);

  // Equal distances: the first child wins.
  TTestBox* Twin = MakeBox({0, 0, -4});
  // Near is taken out and added again to put it behind Twin. Both are entered at distance 3, so
  // child order alone decides.
  Root->Remove(Near);
  Root->Add(Twin);
  Root->Add(Near);
  Hit = Root->WorldRay({0, 0, 0}, {0, 0, -1});
  ASSERT_TRUE(Hit);
  EXPECT_EQ((*Hit)[0].Item, Twin);
  EXPECT_EQ(Hit->FirstNonTransientItem(), Twin);
  // The same hit result is asked again afterwards: the transient flag is read at the time of the
  // call, not stored with the hit. The path is Twin, Root, so the answer moves on to Root.
  Twin->MakeTransient();
  EXPECT_EQ(Hit->FirstNonTransientItem(), Root);
  EXPECT_EQ(Hit->IndexOfItem(Root), 1);
  EXPECT_EQ(Hit->IndexOfItem(Far), -1);
}

TEST_F(CollisionsTest, RayPathHasThreeNodesInParentCoordinates) {
  auto* Parent = new TTavrelTransform(&Owner);
  Parent->SetTranslation({0, 0, -10});
  Parent->SetRotation({0, 1, 0, 3.14159265f / 2});
  TTestBox* Leaf = MakeBox({0, 0, 0});
  Root->Add(Parent);
  Parent->Add(Leaf);
  // The cube is centred in a parent at z = -10 and turned by a quarter, so its front face still
  // lies at z = -10 + 1 = -9, giving distance 9.
  auto Hit = Root->RayCollision({0, 0, 0}, {0, 0, -1});
  ASSERT_TRUE(Hit);
  ASSERT_EQ(Hit->Count(), 3);
  EXPECT_EQ((*Hit)[0].Item, Leaf);
  // The innermost node carries the triangle; the nodes above it just record the way up.
  EXPECT_EQ((*Hit)[0].Triangle, &Leaf->Triangle);
  EXPECT_EQ((*Hit)[1].Item, Parent);
  EXPECT_EQ((*Hit)[1].Triangle, nullptr);
  EXPECT_EQ((*Hit)[2].Item, Root);
  EXPECT_EQ((*Hit)[2].Triangle, nullptr);
  // Each node's point is in the coordinates its query was asked in.
  ExpectVector((*Hit)[2].Point, {0, 0, -9});
  // Parent was asked in the coordinates of its own parent, Root, so its point equals Root's and is
  // not relative to Parent.
  ExpectVector((*Hit)[1].Point, {0, 0, -9});
  ExpectVector((*Hit)[2].RayOrigin, {0, 0, 0});
  ExpectVector((*Hit)[2].RayDirection, {0, 0, -1});
  EXPECT_FLOAT_EQ(Hit->Distance, 9);
  // A non-pickable or non-existing transform is not hit and leaves no node.
  Parent->SetPickable(false);
  EXPECT_FALSE(Root->WorldRay({0, 0, 0}, {0, 0, -1}));
  // Made pickable again so that the next miss can come from the leaf alone.
  Parent->SetPickable(true);
  Leaf->SetExists(false);
  EXPECT_FALSE(Root->WorldRay({0, 0, 0}, {0, 0, -1}));
  TRayCollision Empty;
  EXPECT_EQ(Message([&] { Empty.AssignLerpRange(0.5f, Empty, Empty, 0, 0, 0); }),
            "AssignLerpRange not implemented for TRayCollision");
}

TEST_F(CollisionsTest, LineOfSightBlockedByExistingNonCollidingObject) {
  TTestBox* Wall = MakeBox({0, 0, -5});
  Root->Add(Wall);
  Wall->SetCollides(false);
  EXPECT_FALSE(Root->WorldSegmentCollision({0, 0, 0}, {0, 0, -10}));
  EXPECT_FALSE(Root->WorldLineOfSight({0, 0, 0}, {0, 0, -10}));
  // The last argument makes the segment query count objects that exist but do not collide, which
  // is how line of sight treats the wall.
  EXPECT_TRUE(Root->SegmentCollision({0, 0, 0}, {0, 0, -10}, {}, true));
  Wall->SetExists(false);
  EXPECT_TRUE(Root->WorldLineOfSight({0, 0, 0}, {0, 0, -10}));
}

TEST_F(CollisionsTest, NonCollidingAnswers) {
  TTestBox* B = MakeBox({0, 0, 0});
  Root->Add(B);
  B->SetCollides(false);
  float Height = 0;
  // Starts as a real triangle so that the reset to null below is visible.
  const TTriangle* Ground = &B->Triangle;
  EXPECT_FALSE(B->HeightCollision({0, 5, 0}, {0, 1, 0}, {}, Height, Ground));
  EXPECT_EQ(Height, std::numeric_limits<float>::max());
  EXPECT_EQ(Ground, nullptr);
  TVector3 NewPos;
  // The target is the centre of the box, yet the move passes unchanged, because a non-colliding
  // object puts nothing in the way.
  EXPECT_TRUE(B->MoveCollision({5, 5, 5}, {0, 0, 0}, NewPos, true, 0.1f, {}, {}, {}));
  ExpectVector(NewPos, {0, 0, 0});
  EXPECT_TRUE(B->MoveAllowed({5, 5, 5}, {0, 0, 0}, true, 0.1f, {}, {}, {}));
  EXPECT_FALSE(B->SphereCollision({0, 0, 0}, 1, {}));
  EXPECT_FALSE(B->BoxCollision(Box3D({0, 0, 0}, {1, 1, 1}), {}));
  EXPECT_FALSE(B->PointCollision2D({0, 0}, {}));
  EXPECT_FALSE(B->SphereCollision2D({0, 0}, 1, {}));
}

TEST_F(CollisionsTest, HeightInLocalUnitsOfTheScaledObject) {
  auto* Scaled = new TTavrelTransform(&Owner);
  Scaled->SetScale({2, 2, 2});
  auto* Floor = new TTestBox(&Owner, Box3D({-10, -1, -10}, {10, 0, 10}));
  Scaled->Add(Floor);
  Root->Add(Scaled);
  float Height;
  const TTriangle* Ground;
  // The floor's top is at y = 0 and the parent scales by 2, so 6 / 2 = 3. The height is not
  // converted back to world units.
  EXPECT_TRUE(Root->WorldHeight({0, 6, 0}, Height, Ground));
  EXPECT_NEAR(Height, 3, 1e-4);  // 6 world units are 3 of the floor's
  EXPECT_EQ(Ground, &Floor->Triangle);
  // The lowest of two grounds wins.
  auto* Higher = new TTestBox(&Owner, Box3D({-1, 0, -1}, {1, 4, 1}));
  // This box is unscaled and its top is at y = 4, so the height is 6 - 4 = 2, which beats the 3 of
  // the floor.
  Root->Add(Higher);
  EXPECT_TRUE(Root->WorldHeight({0, 6, 0}, Height, Ground));
  EXPECT_NEAR(Height, 2, 1e-4);
  EXPECT_EQ(Ground, &Higher->Triangle);
}

TEST_F(CollisionsTest, MoveQueries) {
  auto* Empty = new TTavrelTransform(&Owner);
  TVector3 NewPos;
  EXPECT_TRUE(Empty->MoveCollisionLocal({0, 0, 0}, {1, 2, 3}, NewPos, false, 0, {}, {}, {}));
  ExpectVector(NewPos, {1, 2, 3});
  TTestBox* Wall = MakeBox({5, 0, 0});
  Root->Add(Wall);
  // The wall covers x from 4 to 6, so a target at x = 5 is inside it, while x = 3 stops one unit
  // short.
  EXPECT_FALSE(Root->WorldMoveAllowed({0, 0, 0}, {5, 0, 0}, true, 0.1f, {}, {}, false));
  EXPECT_TRUE(Root->WorldMoveAllowed({0, 0, 0}, {3, 0, 0}, true, 0.1f, {}, {}, false));
  EXPECT_FALSE(Root->WorldMoveAllowed({0, 0, 0}, {5, 0, 0}, NewPos, true, 0.1f, {}, {}, false));
  // The second child only checks the first child's corrected position.
  TTestBox* Second = MakeBox({0, 10, 0});
  Root->Add(Second);
  EXPECT_TRUE(Root->WorldMoveAllowed({0, 0, 0}, {3, 0, 0}, NewPos, true, 0.1f, {}, {}, false));
  ExpectVector(NewPos, {3, 0, 0});
  // Wall has no objection to this target, but it is the centre of Second. One refusing child is
  // enough to refuse the move.
  EXPECT_FALSE(Root->WorldMoveAllowed({0, 0, 0}, {0, 10, 0}, NewPos, true, 0.1f, {}, {}, false));
}

TEST_F(CollisionsTest, SphereBoxAndPointQueriesThroughTransforms) {
  auto* Parent = new TTavrelTransform(&Owner);
  Parent->SetTranslation({10, 0, 0});
  TTestBox* Leaf = MakeBox({0, 0, 0});
  Parent->Add(Leaf);
  Root->Add(Parent);
  EXPECT_TRUE(Root->WorldSphereCollision({10, 1.5f, 0}, 0.6f));
  // The leaf's local centre is the origin, so this would hit if the parent's translation were
  // ignored.
  EXPECT_FALSE(Root->WorldSphereCollision({0, 0, 0}, 0.6f));
  EXPECT_TRUE(Root->WorldBoxCollision(Box3D({10.5f, 0, 0}, {12, 1, 1})));
  EXPECT_FALSE(Root->WorldBoxCollision(Box3D({0, 0, 0}, {1, 1, 1})));
  EXPECT_TRUE(Root->WorldPointCollision2D({10.5f, 0.5f}));
  EXPECT_FALSE(Root->WorldPointCollision2D({0, 0}));
  // Scaled: the radius shrinks with the scale.
  Parent->SetScale({4, 4, 4});
  // The leaf now reaches up to y = 4. A sphere at y = 5 with radius 1.5 comes down to 3.5 and
  // touches it; at y = 6 it ends at 4.5 and misses. In leaf units the first is 1.25 - 0.375 =
  // 0.875, below the face at 1.
  EXPECT_TRUE(Root->WorldSphereCollision({10, 5, 0}, 1.5f));
  EXPECT_FALSE(Root->WorldSphereCollision({10, 6, 0}, 1.5f));
}

TEST_F(CollisionsTest, SphereCollision2DDetailsInnermostFirst) {
  auto* Parent = new TTavrelTransform(&Owner);
  Parent->SetTranslation({5, 5, 0});
  TTestBox* Leaf = MakeBox({0, 0, 0});
  // A sibling that is not hit, placed before the leaf: it must leave no entry in the details.
  Parent->Add(new TTestBox(&Owner, Box3D({100, 100, 0}, {101, 101, 0})));
  Parent->Add(Leaf);
  Root->Add(Parent);
  TCollisionDetails Details;
  EXPECT_TRUE(Root->WorldSphereCollision2D({5.5f, 5.5f}, 0.1f, &Details));
  ASSERT_EQ(Details.Count(), 3);
  EXPECT_EQ(Details.Items(0), Leaf);
  EXPECT_EQ(Details.Items(1), Parent);
  EXPECT_EQ(Details.Items(2), Root);
  // Emptied first, so the count of 0 below shows that a miss adds nothing.
  Details.Clear();
  EXPECT_FALSE(Root->WorldSphereCollision2D({0, 0}, 0.1f, &Details));
  EXPECT_EQ(Details.Count(), 0);
}

}  // namespace
}  // namespace tavrel::testing
