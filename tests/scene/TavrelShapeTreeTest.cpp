/*
 * Builds shape trees mostly by hand from groups, switches, LODs, transforms and leaf items, and
 * checks how they are traversed, counted, moved and tied to their nodes. An item added to a
 * parent's Children is owned by it, while the nodes are owned by the test and must outlive the
 * items. Traversal lists and counts are cached: adding a child resets them, but a field changed on
 * a node needs the scene's state hash raised by the caller. Transformations enter at an item, pass
 * down to its children and come back as a Changed flag.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/LogTestUtils.h"
#include "scene/TavrelShapesTestUtils.h"

using namespace scenetest;

namespace {

// Members are destroyed in reverse order: the scene with its tree, then the box nodes, then the
// other nodes. Moving Scene up would leave items letting go of nodes that no longer exist.
class ShapeTreeTest : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, and plain tests register the nodes as well, so
  // registration has to bear being repeated.
  void SetUp() override { RegisterX3DNodes(); }
  // A new box shape (its node lives as long as the test).
  TShape* Box() {
    Boxes.push_back(std::make_unique<TBoxNode>());
    // The shape has no parent yet. The caller must add it to a tree, which then frees it.
    return NewBoxShape(&Scene, Boxes.back().get());
  }
  TShapeTreeGroup& Root() { return *Scene.Shapes(); }

  // Owns the nodes that tests make by hand. Tree items hold plain pointers to them.
  std::vector<std::unique_ptr<TX3DNode>> Nodes;
  std::vector<std::unique_ptr<TBoxNode>> Boxes;
  // Last: its tree goes first, while the nodes it names still exist.
  TRecordingScene Scene;
};

// Child 0 is one shape and child 1 a group of two, so the active count tells which child was
// chosen, and the full count stays 3.
TEST_F(ShapeTreeTest, SwitchChoiceSelectsChildForActiveTraversalsOnly) {
  auto* SwitchNode = new TSwitchNode("S");
  Nodes.emplace_back(SwitchNode);
  auto* Switch = new TShapeTreeSwitch(&Scene);
  Switch->SwitchNode = SwitchNode;
  Root().Children().Add(Switch);
  Switch->Children().Add(Box());
  auto* Inner = new TShapeTreeGroup(&Scene);
  Switch->Children().Add(Inner);
  Inner->Children().Add(Box());
  Inner->Children().Add(Box());

  struct TCase {
    int32_t WhichChoice;
    int32_t Active;
  };
  // A choice of -1 selects nothing. The values 2 and 100 lie past the last child and must select
  // nothing either, without reading beyond the list.
  for (const TCase C : {TCase{-1, 0}, TCase{0, 1}, TCase{1, 2}, TCase{2, 0}, TCase{100, 0}}) {
    SwitchNode->FdWhichChoice->SetValue(C.WhichChoice);
    // What the scene does for a changed choice.
    Scene.IncreaseStateHash();
    // Relies on the raised hash: otherwise the list cached for the previous choice would be
    // returned.
    EXPECT_EQ(Root().TraverseList(true).Count(), C.Active) << C.WhichChoice;
    EXPECT_EQ(Root().ShapesCountFiltered(true, true, true), C.Active) << C.WhichChoice;
    EXPECT_EQ(Root().TraverseList(false).Count(), 3) << C.WhichChoice;
    // The cached count takes in inactive children, so it does not follow the choice.
    EXPECT_EQ(Root().ShapesCountCached(), 3);
  }
}

TEST_F(ShapeTreeTest, UnchangedTraverseListIsTheSameObjectAndAddingAChildRebuildsIt) {
  auto* Outer = new TShapeTreeGroup(&Scene);
  auto* Inner = new TShapeTreeGroup(&Scene);
  Root().Children().Add(Outer);
  Outer->Children().Add(Inner);
  TShape* First = Box();
  Inner->Children().Add(First);
  // The root has depth 0, Outer 1, Inner 2 and the shape 3.
  EXPECT_EQ(First->Depth(), 3);
  EXPECT_EQ(First->Parent(), Inner);

  // Keeps the address, since being the same object is what shows that the list was not built
  // again.
  const TShapeList* List = &Root().TraverseList(true, true, false);
  EXPECT_EQ(&Root().TraverseList(true, true, false), List);
  // Each combination of flags has its own list; sharing one would mix up the results.
  EXPECT_NE(&Root().TraverseList(true, true, true), List);
  // These two calls also fill the counts, so that a missed reset would show as a stale 1 after the
  // second shape is added.
  EXPECT_EQ(Root().ShapesCountCached(), 1);
  EXPECT_EQ(Outer->ShapesCountCached(), 1);

  const uint64_t Hash = Scene.StateHash();
  TShape* Second = Box();
  Inner->Children().Add(Second);
  // The hash has to grow, because it is what marks the cached lists as out of date.
  EXPECT_GT(Scene.StateHash(), Hash);
  // Counts of the group and of every ancestor were reset.
  EXPECT_EQ(Root().ShapesCountCached(), 2);
  EXPECT_EQ(Outer->ShapesCountCached(), 2);
  const TShapeList& Rebuilt = Root().TraverseList(true, true, false);
  ASSERT_EQ(Rebuilt.Count(), 2);
  // Shapes are listed in the order they were added.
  EXPECT_EQ(Rebuilt[0], First);
  EXPECT_EQ(Rebuilt[1], Second);

  // Extracting gives the item back without a parent; the caller frees it.
  std::unique_ptr<TShapeTree> Extracted(Inner->Children().Extract(Second));
  EXPECT_EQ(Extracted->Parent(), nullptr);
  // Taking an item out invalidates the list just as adding one does.
  EXPECT_EQ(Root().TraverseList(true, true, false).Count(), 1);
}

TEST_F(ShapeTreeTest, InvisibleGroupIsLeftOutOfVisibleTraversals) {
  auto* Node = new TGroupNode;
  Nodes.emplace_back(Node);
  auto* Group = new TShapeTreeGroup(&Scene);
  // The group learns of its node's visibility through this pointer. Left null, it would have
  // nothing to ask.
  Group->BoundedFunctionality = Node->BoundedFunctionality();
  ASSERT_NE(Group->BoundedFunctionality, nullptr);
  Root().Children().Add(Group);
  Group->Children().Add(Box());
  // Set before the first traversal, so no list is cached yet and the hash need not be raised.
  Node->FdVisible->SetValue(false);
  EXPECT_EQ(Root().TraverseList(false, true).Count(), 0);
  EXPECT_EQ(Root().TraverseList(false, false).Count(), 1);
}

// The node has one slot. It is null without items, points to the item itself for one, and holds a
// list for more. The test goes through these states in both directions.
TEST_F(ShapeTreeTest, NodeAssociationsGoFromSingleToListAndBack) {
  auto* Node = new TGroupNode("G");
  Nodes.emplace_back(Node);
  // Made without a scene: associating needs none.
  TShapeTreeGroup A(nullptr), B(nullptr), C(nullptr);
  TWarnings Warnings;

  A.AssociateNode(Node);
  // With a single item the slot holds that item directly, not a list of one.
  EXPECT_EQ(Node->ShapeTreeAssociation, static_cast<TObject*>(&A));
  B.AssociateNode(Node);
  ASSERT_EQ(TShapeTree::GetNodeAssociationCount(Node), 2);
  EXPECT_EQ(TShapeTree::GetNodeAssociation(Node, 0), &A);
  EXPECT_EQ(TShapeTree::GetNodeAssociation(Node, 1), &B);

  // An item the list does not hold leaves it as it is.
  C.UnAssociateNode(Node);
  EXPECT_EQ(TShapeTree::GetNodeAssociationCount(Node), 2);
  // The stray request is reported but not carried out.
  EXPECT_EQ(Warnings.Count(), 1u);

  A.UnAssociateNode(Node);
  ASSERT_EQ(TShapeTree::GetNodeAssociationCount(Node), 1);
  // After the first of two is taken away, the other one must remain and move to place 0.
  EXPECT_EQ(TShapeTree::GetNodeAssociation(Node, 0), &B);
  B.UnAssociateNode(Node);
  EXPECT_EQ(Node->ShapeTreeAssociation, nullptr);
  EXPECT_EQ(TShapeTree::GetNodeAssociationCount(Node), 0);

  // B has already let go, so this call finds an empty slot and has to warn instead of failing.
  B.UnAssociateNode(Node);
  ASSERT_EQ(Warnings.Count(), 2u);
  EXPECT_NE(Warnings.Items[1].second.find("Calling TShapeTreeGroup.UnAssociateNode on X3D node that is already not "
                                          "associated with anything"),
            std::string::npos);
}

// Covers the slot that holds a single item. Clearing it without comparing would cut off the owner,
// which would then hear of no further change to the node.
TEST_F(ShapeTreeTest, UnAssociatingASlotOfAnotherItemKeepsThatItem) {
  auto* Node = new TGroupNode("G");
  Nodes.emplace_back(Node);
  TShapeTreeGroup Owner(nullptr), Stranger(nullptr);
  TWarnings Warnings;
  Owner.AssociateNode(Node);
  Stranger.UnAssociateNode(Node);
  ASSERT_EQ(Warnings.Count(), 1u);
  EXPECT_EQ(Warnings.Items[0].second,
            "TODO: Calling TShapeTreeGroup.UnAssociateNode on X3D node that is associated with something unexpected: " +
                Node->DescriptiveName() + ".");
  // The owner still gets what happens to the node.
  ASSERT_EQ(TShapeTree::GetNodeAssociationCount(Node), 1);
  EXPECT_EQ(TShapeTree::GetNodeAssociation(Node, 0), &Owner);
  // The owner can still let go normally, which shows that its association was untouched.
  Owner.UnAssociateNode(Node);
  EXPECT_EQ(Node->ShapeTreeAssociation, nullptr);
}

TEST_F(ShapeTreeTest, LODLevelFollowsCameraDistance) {
  auto* LODNode = new TLODNode;
  Nodes.emplace_back(LODNode);
  // The center is off the origin, so a level worked out from the plain camera position would come
  // out wrong near the limits.
  LODNode->FdCenter->SetValue(TVector3(1, 0, 0));
  struct TCase {
    std::vector<float> Range;
    int32_t Children;
    float Distance;
    int32_t Level;
  };
  // With ranges 10 and 20, a distance of exactly 10 is still level 0, while exactly 20 is already
  // level 2. The level is held to the last child, so with two children a distance of 25 gives 1
  // instead of 2. Without ranges or without children it is 0.
  const TCase Cases[] = {
      {{}, 3, 100, 0},       {{10, 20}, 3, 5, 0},  {{10, 20}, 3, 10, 0}, {{10, 20}, 3, 15, 1},
      {{10, 20}, 3, 20, 2},  {{10, 20}, 3, 25, 2}, {{10, 20}, 2, 25, 1}, {{10, 20}, 0, 15, 0},
  };
  for (const TCase& C : Cases) {
    TShapeTreeLOD LOD(&Scene);
    LOD.LODNode = LODNode;
    for (int32_t I = 0; I < C.Children; ++I) LOD.Children().Add(Box());
    LODNode->FdRange->Items().AssignArray(C.Range);
    // The center's X of 1 is added, so the camera is exactly Distance away from it.
    EXPECT_EQ(LOD.CalculateLevel(TVector3(1 + C.Distance, 0, 0)), C.Level) << C.Distance << " " << C.Children;
  }

  // A camera moved into the LOD's space by its inverse transform; the active child follows.
  TShapeTreeLOD LOD(&Scene);
  LOD.LODNode = LODNode;
  TShape* Near = Box();
  TShape* Far = Box();
  LOD.Children().Add(Near);
  LOD.Children().Add(Far);
  LODNode->FdRange->Items().AssignArray({10});
  TTransformation Moved;
  Moved.Translate(TVector3(100, 0, 0));
  bool Changed = false;
  LOD.ApplyTransformation(Changed, Moved);
  EXPECT_TRUE(Changed);
  // Camera 105 becomes 5 in local space, which is 4 from the center and within 10. The level stays
  // 0, so false is returned.
  EXPECT_FALSE(LOD.UpdateLevel(TVector3(105, 0, 0), false));
  // Camera 50 becomes -50, which is 51 from the center. The level changes to 1 and the call
  // returns true.
  EXPECT_TRUE(LOD.UpdateLevel(TVector3(50, 0, 0), false));
  // The changed level alone does not renew the cached lists; the caller raises the hash after a
  // true result.
  Scene.IncreaseStateHash();
  ASSERT_EQ(LOD.TraverseList(true).Count(), 1);
  EXPECT_EQ(LOD.TraverseList(true)[0], Far);
  EXPECT_EQ(LOD.TraverseList(false).Count(), 2);

  // A camera position that maps to a direction warns and shows the first child.
  TWarnings Warnings;
  // With this element at 0, and no other part of the matrix adding to W, the origin is mapped to W
  // 0. No position can be had from that by dividing.
  LOD.InverseTransform.Data[3][3] = 0;
  EXPECT_EQ(LOD.CalculateLevel(TVector3(0, 0, 0)), 0);
  ASSERT_EQ(Warnings.Count(), 1u);
  EXPECT_EQ(Warnings.Items[0].first, "VRML/X3D");
  EXPECT_NE(Warnings.Items[0].second.find("Cannot transform camera position 0 0 0 to LOD node local coordinate space"),
            std::string::npos);
}

TEST_F(ShapeTreeTest, TransformGroupAppliesItsNodeToTheTransformationFromAbove) {
  auto* Node = new TTransformNode("T");
  Nodes.emplace_back(Node);
  Node->FdTranslation->SetValue(TVector3(1, 2, 3));
  auto* Transform = new TShapeTreeTransform(&Scene);
  Transform->SetTransformFunctionality(Node->TransformFunctionality());
  // Associating is a separate step from setting the functionality. It is the one undone when the
  // item is freed.
  Transform->AssociateNode(Node);
  Root().Children().Add(Transform);
  TShape* Shape = Box();
  Transform->Children().Add(Shape);

  TTransformation Above;
  Above.Translate(TVector3(10, 0, 0));
  bool Changed = false;
  Transform->ApplyTransformation(Changed, Above);
  EXPECT_TRUE(Changed);
  // The 10 from above and the node's own 1 2 3 add up to 11 2 3.
  EXPECT_TRUE(TVector3::PerfectlyEquals(Shape->State()->Transformation.Transform.TransformPoint(TVector3(0, 0, 0)),
                                        TVector3(11, 2, 3)));

  // A changed field is applied to the transformation last received from above.
  Node->FdTranslation->SetValue(TVector3(0, 5, 0));
  Changed = false;
  // The field has a new value, but TransformChanged is not set, so the call returns without work
  // and leaves Changed alone.
  Transform->ProcessTransformChange(Changed);
  EXPECT_FALSE(Changed);
  Transform->TransformChanged = true;
  Transform->ProcessTransformChange(Changed);
  EXPECT_TRUE(Changed);
  EXPECT_FALSE(Transform->TransformChanged);
  // 10 from above plus the new 0 5 0. Had the old translation been kept, X would be 11.
  EXPECT_TRUE(TVector3::PerfectlyEquals(Shape->State()->Transformation.Transform.TransformPoint(TVector3(0, 0, 0)),
                                        TVector3(10, 5, 0)));

  // Freeing the item lets go of its node.
  Root().Children().Remove(Transform);
  EXPECT_EQ(Node->ShapeTreeAssociation, nullptr);
}

// A scene that counts its proximity-sensor evaluations.
class TSensorScene : public TRecordingScene {
 public:
  int ProximityUpdates = 0;
  // Counts in place of the base class's evaluation, so the sensor needs no camera here.
  void ProximitySensorUpdate(TProximitySensorInstance*) override { ++ProximityUpdates; }
};

// One move at the root must reach each kind of leaf, and each keeps its result in a different
// place: light instances, a world box, an inverse transformation or the node itself.
TEST(ShapeTreeLeavesTest, TransformationReachesSensorsLightsAndViewpoints) {
  RegisterX3DNodes();
  std::vector<std::unique_ptr<TX3DNode>> Nodes;
  auto* LightNode = new TPointLightNode;
  auto* Visibility = new TVisibilitySensorNode;
  auto* Proximity = new TProximitySensorNode;
  auto* Viewpoint = new TViewpointNode;
  auto* Box = new TBoxNode;
  for (TX3DNode* N : std::initializer_list<TX3DNode*>{LightNode, Visibility, Proximity, Viewpoint, Box})
    Nodes.emplace_back(N);
  Visibility->FdSize->SetValue(TVector3(2, 2, 2));
  // Declared after the nodes, so it is destroyed before them.
  TSensorScene Scene;
  int BoundMoves = 0;
  Scene.OnBoundViewpointVectorsChanged =
      TSceneNotifyEvent::FromCallable(&BoundMoves, [&](TTavrelSceneCore*) { ++BoundMoves; });

  // The light lights a shape and is global.
  TLightInstance Instance;
  LightNode->CreateLightInstance(Instance, TTransformation());
  // The same light is also put into the shape's state below. The light item has to update both
  // places, or the shape would be lit from the old position.
  Scene.GlobalLights().Add(Instance);
  auto* ShapeState = new TX3DGraphTraverseState;
  ShapeState->AddLight(Instance);
  TShapeTreeGroup& Root = *Scene.Shapes();
  Root.Children().Add(new TShape(&Scene, Box, ShapeState, nullptr));

  auto* Light = new TLightShapeTreeInstance(&Scene);
  Light->Node = LightNode;
  auto* VisibilityItem = new TVisibilitySensorInstance(&Scene);
  VisibilityItem->Node = Visibility;
  auto* ProximityItem = new TProximitySensorInstance(&Scene);
  ProximityItem->Node = Proximity;
  auto* ViewpointItem = new TViewpointInstance(&Scene);
  ViewpointItem->Node = Viewpoint;
  for (TShapeTree* Item : std::initializer_list<TShapeTree*>{Light, VisibilityItem, ProximityItem, ViewpointItem})
    Root.Children().Add(Item);

  TTransformation Moved;
  Moved.Translate(TVector3(10, 0, 0));
  bool Changed = false;
  Root.ApplyTransformation(Changed, Moved);
  EXPECT_TRUE(Changed);
  EXPECT_EQ(Scene.GlobalLights()[0].Location.X, 10);
  EXPECT_EQ((*ShapeState->Lights())[0].Location.X, 10);
  EXPECT_EQ(LightNode->Transformation.Transform.TransformPoint(TVector3()).X, 10);
  // A size of 2 around the origin starts at -1, and the move by 10 takes that to 9.
  EXPECT_TRUE(TVector3::PerfectlyEquals(VisibilityItem->Box.Data[0], TVector3(9, -1, -1)));
  // The sensor keeps the inverse, to bring a camera into its own space: 10 in the scene is 0
  // there.
  EXPECT_EQ(ProximityItem->InverseTransform.TransformPoint(TVector3(10, 0, 0)).X, 0);
  EXPECT_EQ(Scene.ProximityUpdates, 1);
  EXPECT_EQ(Viewpoint->Transform.TransformPoint(TVector3()).X, 10);
  // Not bound: nobody is told.
  EXPECT_EQ(BoundMoves, 0);

  // The bound viewpoint tells the scene when it moves, not when the transformation is the same.
  Scene.GetViewpointStack()->Set_Bind(Viewpoint, true);
  Changed = false;
  ViewpointItem->ApplyTransformation(Changed, Moved);
  EXPECT_FALSE(Changed);
  EXPECT_EQ(BoundMoves, 0);
  // Adds to the earlier move, making 11 in X, so the transformation now differs from the stored
  // one.
  Moved.Translate(TVector3(1, 0, 0));
  ViewpointItem->ApplyTransformation(Changed, Moved);
  EXPECT_TRUE(Changed);
  EXPECT_EQ(BoundMoves, 1);
  EXPECT_EQ(ViewpointItem->DebugDescription(), "Viewpoint (" + Viewpoint->DescriptiveName() + ")");
  // Frees the items while the nodes and the counter captured by the callback still exist.
  Root.Children().Clear();
}

TEST_F(ShapeTreeTest, ChangeLogTellsOfTransformAndProxyWork) {
  tavrel::testing::TLogLines Log;
  // A destructor clears the global flag, so it is also reset when an ASSERT leaves the test early.
  struct TChangeLogOn {
    TChangeLogOn() { LogChanges = true; }
    ~TChangeLogOn() { LogChanges = false; }
  } On;
  auto* Node = new TTransformNode("T");
  Nodes.emplace_back(Node);
  auto* Transform = new TShapeTreeTransform(&Scene);
  Transform->SetTransformFunctionality(Node->TransformFunctionality());
  Transform->AssociateNode(Node);
  Root().Children().Add(Transform);
  TShape* Shape = Box();
  Transform->Children().Add(Shape);

  bool Changed = false;
  // The flag is not set yet, so this call logs that the work was avoided. The second call logs the
  // processing. Both name the node and the depth, which is 1 directly below the root.
  Transform->ProcessTransformChange(Changed);
  Transform->TransformChanged = true;
  Transform->ProcessTransformChange(Changed);
  const std::string Within = " transform changes within " + Node->DescriptiveName() + " at depth 1";
  EXPECT_EQ(Log.CountContaining("Avoided processing" + Within), 1);
  EXPECT_EQ(Log.CountContaining("Processing" + Within), 1);

  ASSERT_NE(Shape->ProxyGeometry(), nullptr);
  Shape->FreeProxy();
  // With no proxy left, the second call has nothing to release and must not log, hence a single
  // line.
  Shape->FreeProxy();
  EXPECT_EQ(Log.CountContaining("Releasing the Proxy geometry of TBoxNode"), 1);
}

TEST_F(ShapeTreeTest, DebugInfoIndentsChildrenByIndex) {
  auto* SwitchNode = new TSwitchNode("S");
  Nodes.emplace_back(SwitchNode);
  auto* Switch = new TShapeTreeSwitch(&Scene);
  Switch->SwitchNode = SwitchNode;
  Root().Children().Add(new TShapeTreeGroup(&Scene));
  Root().Children().Add(Switch);
  TShape* Shape = Box();
  Switch->Children().Add(Shape);
  // Each level adds four spaces and the child's index with a colon, and a nested line repeats its
  // parent's prefix: the shape is child 0 of child 1. Lines end with a carriage return and a line
  // feed.
  EXPECT_EQ(Root().DebugInfo(), "TShapeTreeGroup\r\n"
                                "    0:TShapeTreeGroup\r\n"
                                "    1:Switch (S)\r\n"
                                "    1:    0:" + Shape->DescriptiveName() + "\r\n");
}

TEST(ShapeListTest, GrowsByHalfOrFourAndKeepsStorageOnClear) {
  TShapeList L;
  std::vector<int32_t> Capacities;
  for (int I = 0; I < 12; ++I) {
    L.Add(nullptr);
    // Records a capacity only when it changes, which leaves the steps of growth.
    if (Capacities.empty() || Capacities.back() != L.Capacity()) Capacities.push_back(L.Capacity());
  }
  // Growth is by half but at least four: from 4 half would be 2, so four are added to make 8, and
  // half of 8 gives 12.
  EXPECT_EQ(Capacities, (std::vector<int32_t>{4, 8, 12}));
  L.Clear();
  EXPECT_EQ(L.Count(), 0);
  EXPECT_EQ(L.Capacity(), 12);
  L.SetCapacity(2);
  // A smaller capacity than the present one is ignored, so storage is never shrunk by this call.
  EXPECT_EQ(L.Capacity(), 12);
}

TEST(PlaceholderNamesTest, RulesOfTheModule) {
  RegisterX3DNodes();
  // Creates a global table of rules, paired with the free call at the end.
  CreatePlaceholderNames();
  auto Root = ReadClassic(
      "DEF OB_Cube_ifs_TRANSFORM Transform { children DEF Inner Group { children DEF Sh Shape { geometry Box {} } } }");
  TRecordingScene Scene;
  std::vector<TShape*> Shapes = AddShapes(Root.get(), &Scene, *Scene.Shapes());
  ASSERT_EQ(Shapes.size(), 1u);
  // Stops the test here if the rule is missing, since the next line calls what was found.
  ASSERT_NE(PlaceholderNames()->Find("x3dshape"), nullptr);
  EXPECT_EQ(PlaceholderNames()->Find("x3dshape")(Shapes[0]), "Sh");
  // This rule looks at the outer Transform and strips OB_ and _ifs_TRANSFORM from its name,
  // leaving Cube.
  EXPECT_EQ(PlaceholderNames()->Find("blender")(Shapes[0]), "Cube");
  // An unknown name gives a null rule, so callers have to check before calling it.
  EXPECT_EQ(PlaceholderNames()->Find("unknown"), nullptr);
  Scene.Shapes()->Children().Clear();
  FreePlaceholderNames();
  EXPECT_EQ(PlaceholderNames(), nullptr);
}

}  // namespace
