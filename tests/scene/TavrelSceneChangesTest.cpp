// Change processing: the changes schedule, transforms waiting for ProcessDelayedChanges, the
// geometry-change reports, the change-log lines.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "scene/TavrelSceneTestUtils.h"
#include "scene/TavrelShapesTestUtils.h"

namespace scenecoretest {
namespace {

using SceneChangesTest = SceneTestBase;

// Each row ties a kind's constant to its display text, so a name table that falls out of step with
// the enum, say after a kind is inserted in its middle, fails here. int{Kind} prints the kind's
// number in the failure message.
TEST(SceneChangeNames, DisplayNamesFollowTheKindValues) {
  const std::pair<TX3DChangeKind, const char*> Cases[] = {
      {chNone, "None"},
      {chRedrawGeometry, "Visible Geometry"},
      {chVrml1FontStyle, "VRML 1.0 State (affecting geometry, but not Coordinate)"},
      {chTextureProperties, "TextureProperties node"},
      {chDragSensorEnabled, "X3DDragSensorNode.enabled"},
      {chShapeLocalGeometry, "Wireframe"},
      {chChildrenAdded, "Children added"},
      {chVisibility, "Shapes Tree Visible"},
  };
  for (const auto& [Kind, Name] : Cases) EXPECT_STREQ(ChangeKindDisplayName(Kind), Name) << int{Kind};
}

// Requests made inside a block are only recorded. The second Begin and End pair shows that closing
// an inner block releases nothing: only the End that brings the depth back to zero reports that a
// rebuild is due.
TEST(SceneChangesSchedule, RebuildWaitsForTheOutermostBlock) {
  struct TCase {
    std::vector<bool> Requests;  // OnlyAdditions of each request inside one block
    bool RunsWith;
  };
  // One full request makes the whole rebuild a full one, whatever its place among the requests:
  // {true, false} runs with false, and only {true, true} keeps the cheaper additions-only rebuild.
  for (const TCase& C : {TCase{{false, false}, false}, TCase{{true, false}, false}, TCase{{true, true}, true}}) {
    TChangesSchedule S;
    S.Begin();
    S.Begin();
    for (bool R : C.Requests) EXPECT_FALSE(S.Schedule(R));
    EXPECT_FALSE(S.End());
    ASSERT_TRUE(S.End());
    // The flag is read after End and before Take. End leaves the request pending, and Take is what
    // clears it, so a caller that skipped Take would still see a scheduled rebuild.
    EXPECT_EQ(S.ScheduledOnlyAdditions(), C.RunsWith);
    S.Take();
    EXPECT_FALSE(S.Scheduled());
  }
  TChangesSchedule Outside;
  // With no block open, Schedule answers true, which tells the caller to rebuild right away.
  // Nothing is recorded then, so no rebuild is left over for a later End.
  EXPECT_TRUE(Outside.Schedule(true));
  EXPECT_FALSE(Outside.Scheduled());
}

TEST_F(SceneChangesTest, ChildrenChangesInOneScheduleRebuildOnce) {
  TCountingScene Scene;
  Scene.Load(SceneDataUrl("scene.x3dv"));
  auto* T = NamedNode<TTransformNode>(Scene, "T");
  // Loading rebuilds too and leaves its own entries, so the record is emptied to count only what
  // the children changes cause.
  Scene.ChangedAllCalls.clear();
  Scene.BeginChangesSchedule();
  Scene.InternalChangedField(T->FdChildren, chChildren);
  Scene.InternalChangedField(T->FdChildren, chChildrenAdded);
  Scene.InternalChangedField(T->FdChildren, chChildren);
  EXPECT_TRUE(Scene.ChangedAllCalls.empty());
  Scene.EndChangesSchedule();
  // One entry for three requests. chChildren asks for a full rebuild and chChildrenAdded for an
  // additions-only one, and the mix must run as full: false, true, false gives false.
  EXPECT_EQ(Scene.ChangedAllCalls, std::vector<bool>{false});
  Scene.BeginChangesSchedule();
  Scene.InternalChangedField(T->FdChildren, chChildrenAdded);
  Scene.EndChangesSchedule();
  // The second block holds an addition alone and runs with true. This also shows that the full
  // request of the first block was used up and does not colour the next one.
  EXPECT_EQ(Scene.ChangedAllCalls, (std::vector<bool>{false, true}));
  // Outside a schedule: at once.
  Scene.InternalChangedField(T->FdChildren, chChildren);
  EXPECT_EQ(Scene.ChangedAllCalls.size(), 3u);
  EXPECT_FALSE(Scene.ChangedAllScheduled());
}

TEST_F(SceneChangesTest, RebuildAskedForDuringTheRebuildRunsAfterIt) {
  // Binding the viewpoint while the tree is built shows the hidden group: a structural change.
  tavrel::testing::TTempDir Dir;
  const std::string File = Dir / "bind-shows.x3dv";
  tavrel::testing::WriteFile(File,
                             "#X3D V3.2 utf8\nPROFILE Interchange\n"
                             "DEF G Group { visible FALSE children Shape { geometry Box { } } }\n"
                             "DEF V Viewpoint { }\n"
                             "Shape { geometry Sphere { } }\n"
                             "ROUTE V.isBound TO G.visible\n");
  TCountingScene Scene;
  Scene.Load(FilenameToFileUrl(File));
  // At least two: the rebuild of the load and the one that the visibility change asked for from
  // inside it. The exact number is left open, as loading may need more.
  EXPECT_GE(Scene.ChangedAllCalls.size(), 2u);
  EXPECT_TRUE(NamedNode<TGroupNode>(Scene, "G")->FdVisible->Value());
  // Both the box of the group and the sphere count, so the tree that is left at the end was built
  // with the group already visible.
  EXPECT_EQ(Scene.Shapes()->ShapesCountFiltered(true), 2);
  // The nesting counter has to return to zero and the request has to be used up. Otherwise later
  // changes would take the scene for one still in a rebuild and go on waiting.
  EXPECT_EQ(Scene.InsideChangedAllCount(), 0);
  EXPECT_FALSE(Scene.ChangedAllScheduled());
}

TEST_F(SceneChangesTest, HiddenShapeIsLeftOutOfVisibleShapesUntilShown) {
  tavrel::testing::TTempDir Dir;
  const std::string File = Dir / "hidden-shape.x3dv";
  tavrel::testing::WriteFile(File,
                             "#X3D V4.0 utf8\nPROFILE Interchange\n"
                             "DEF S Shape { visible FALSE geometry Box { } }\n"
                             "Shape { geometry Sphere { } }\n");
  TTavrelSceneCore Scene(nullptr);
  Scene.Load(FilenameToFileUrl(File));
  // Still there for collisions, not for drawing.
  EXPECT_EQ(Scene.Shapes()->ShapesCountFiltered(false, true), 1);
  EXPECT_EQ(Scene.Shapes()->ShapesCountFiltered(false, false, true), 2);
  // Send both stores the value and tells the scene, so the counts follow at once, with no reload
  // and no ProcessDelayedChanges. The step back to false checks that the shape is taken out again
  // and not only added.
  NamedNode<TShapeNode>(Scene, "S")->FdVisible->Send(true);
  EXPECT_EQ(Scene.Shapes()->ShapesCountFiltered(false, true), 2);
  NamedNode<TShapeNode>(Scene, "S")->FdVisible->Send(false);
  EXPECT_EQ(Scene.Shapes()->ShapesCountFiltered(false, true), 1);
}

TEST_F(SceneChangesTest, AddedChildBelowTheRootRebuildsTheTree) {
  TTavrelSceneCore Scene(nullptr);
  Scene.Load(SceneDataUrl("scene.x3dv"));
  auto* Shape = new TShapeNode;
  // The geometry is set while the shape is still outside the graph, so the count can change only
  // through AddChildren: 5 before it, 6 after it.
  Shape->FdGeometry->Send(new TSphereNode);
  EXPECT_EQ(Scene.Shapes()->ShapesCountFiltered(false), 5);
  Scene.RootNode()->AddChildren(Shape);
  EXPECT_EQ(Scene.Shapes()->ShapesCountFiltered(false), 6);
  // The rebuild must also attach the new node to the scene, beyond giving it a place in the shapes
  // tree.
  EXPECT_EQ(Shape->Scene(), &Scene);
}

TEST_F(SceneChangesTest, TranslationChangedTwiceWaitsOnceAndOuterTransformsComeFirst) {
  TTavrelSceneCore Scene(nullptr);
  Scene.Load(SceneDataUrl("scene.x3dv"));
  auto* T = NamedNode<TTransformNode>(Scene, "T");
  auto* Inner = NamedNode<TTransformNode>(Scene, "Inner");
  // What the transform items recorded at Inner: T's translation, before Inner's own.
  int32_t Count = 0;
  const TTransformation* AtInner = Scene.NodeTransformation(Inner, Count);
  ASSERT_EQ(Count, 1);
  // The origin maps to (1, 0, 0), so the recorded transformation is the one Inner's own
  // translation is later applied to. It depends on T, which is why T has to be processed before
  // Inner.
  EXPECT_EQ(VecText(AtInner->Transform.TransformPoint(TVector3(0, 0, 0))), VecText(TVector3(1, 0, 0)));
  // Inner is sent first on purpose. If the waiting items were kept in order of arrival, Inner
  // would come before T and the depth check below would fail.
  Inner->FdTranslation->Send(TVector3(0, 2, 0));
  T->FdTranslation->Send(TVector3(2, 0, 0));
  T->FdTranslation->Send(TVector3(3, 0, 0));
  size_t OuterDepth = 0, InnerDepth = 0, Items = 0;
  const auto& Dirty = Scene.TransformationDirty();
  // The index of a list is the depth of its items in the tree. A depth at which nothing has waited
  // may hold no list at all, hence the null check.
  for (size_t D = 0; D < Dirty.size(); ++D)
    if (Dirty[D])
      for (TShapeTreeTransform* Item : *Dirty[D]) {
        ++Items;
        if (Item->TransformNode() == T) OuterDepth = D;
        if (Item->TransformNode() == Inner) InnerDepth = D;
      }
  // Three sends leave two items: the second change of T finds T already waiting and adds nothing.
  EXPECT_EQ(Items, 2u);
  EXPECT_LT(OuterDepth, InnerDepth);
  Scene.ProcessDelayedChanges();
  // Processing empties the lists but may keep them allocated, so the test asks for empty lists,
  // not for an empty array.
  for (const auto& L : Scene.TransformationDirty())
    if (L) {
      EXPECT_TRUE(L->empty());
    }
  // The box of Inner moved by both: (3, 0, 0) + (0, 2, 0), size 2.
  TShape* BoxShape = nullptr;
  // The InsideInline test passes over boxes that come from an inlined file, as those do not sit
  // below Inner.
  for (TShape* S : Scene.Shapes()->TraverseList(true))
    if (dynamic_cast<TBoxNode*>(S->OriginalGeometry()) && S->OriginalState()->InsideInline == 0) BoxShape = S;
  ASSERT_NE(BoxShape, nullptr);
  // The centre is (3, 2, 0) and half the size is 1, which gives (2, 1, -1) and (4, 3, 1). T counts
  // with its last value 3, not with 2 + 3.
  EXPECT_EQ(VecText(BoxShape->BoundingBox().Data[0]), VecText(TVector3(2, 1, -1)));
  EXPECT_EQ(VecText(BoxShape->BoundingBox().Data[1]), VecText(TVector3(4, 3, 1)));
}

TEST_F(SceneChangesTest, MovedJointDeformsItsSkinAtTheDelayedChanges) {
  tavrel::testing::TTempDir Dir;
  const std::string File = Dir / "skin.x3dv";
  tavrel::testing::WriteFile(
      File,
      "#X3D V4.0 utf8\nPROFILE Interchange\n"
      "Skin { skeleton DEF J Transform { } joints USE J\n"
      "  shapes Shape { geometry IndexedFaceSet { coordIndex [0 1 2]\n"
      "    coord DEF C Coordinate { point [0 0 0, 1 0 0, 0 1 0] }\n"
      "    skinWeights0 [1 0 0 0, 1 0 0 0, 1 0 0 0] skinJoints0 [0 0 0 0, 0 0 0 0, 0 0 0 0] } } }\n");
  TTavrelSceneCore Scene(nullptr);
  Scene.Load(FilenameToFileUrl(File));
  // Sending the translation only marks the joint as moved. The skin's points are computed in
  // ProcessDelayedChanges, so reading them before that call would not show the move.
  NamedNode<TTransformNode>(Scene, "J")->FdTranslation->Send(TVector3(0, 0, 2));
  Scene.ProcessDelayedChanges();
  // The deformed points are read from the Coordinate node itself: skinning writes its result into
  // the geometry's own point field.
  const TVector3List& Points = NamedNode<TCoordinateNode>(Scene, "C")->FdPoint->Items();
  ASSERT_EQ(Points.Count(), 3);
  // Every vertex has weight 1 on joint 0, so each follows J in full: (1, 0, 0) moved by (0, 0, 2)
  // is (1, 0, 2).
  EXPECT_EQ(VecText(Points[1]), VecText(TVector3(1, 0, 2)));
}

TEST_F(SceneChangesTest, RebuildDropsTheWaitingTransformsOfTheOldTree) {
  TTavrelSceneCore Scene(nullptr);
  Scene.Load(SceneDataUrl("scene.x3dv"));
  NamedNode<TTransformNode>(Scene, "T")->FdTranslation->Send(TVector3(2, 0, 0));
  // Makes sure that something is waiting. Without it, the check after the rebuild could pass on a
  // scene that never recorded the change.
  ASSERT_FALSE(Scene.TransformationDirty().empty());
  Scene.ChangedAll();
  // The waiting entries are pointers to items of the shapes tree. A rebuild replaces that tree, so
  // an entry kept across it would point to an item of the old one.
  EXPECT_TRUE(Scene.TransformationDirty().empty());
  // With nothing waiting, this call must leave the new tree as it is and not apply the translation
  // a second time.
  Scene.ProcessDelayedChanges();
  // The new tree was built with the new translation.
  TShape* BoxShape = nullptr;
  for (TShape* S : Scene.Shapes()->TraverseList(true))
    if (dynamic_cast<TBoxNode*>(S->OriginalGeometry()) && S->OriginalState()->InsideInline == 0) BoxShape = S;
  ASSERT_NE(BoxShape, nullptr);
  // The centre is (2, 1, 0) and half the size is 1. The 2 in X is the value sent before the
  // rebuild, so dropping the waiting item loses no change.
  EXPECT_EQ(VecText(BoxShape->BoundingBox().Data[0]), VecText(TVector3(1, 0, -1)));
}

TEST_F(SceneChangesTest, GeometryChangesReportTheirKind) {
  struct TCase {
    const char* What;
    TGeometryChanges Expected;
    // True when the report names the one shape whose geometry changed. A moved transform may
    // affect many shapes, so its report carries null.
    bool WithShape;
  };
  const TCase Cases[] = {
      {"coordinate", TGeometryChanges{gcLocalGeometryChangedCoord}, true},
      {"solid", TGeometryChanges{gcLocalGeometryChanged}, true},
      {"translation", TGeometryChanges{gcVisibleTransformChanged, gcCollidableTransformChanged}, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TCountingScene Scene;
    Scene.Load(SceneDataUrl("scene.x3dv"));
    (void)Scene.LocalBoundingBox();
    // The box must be valid before the change. Otherwise the last check, that the change made it
    // invalid, would hold without any work by the scene.
    ASSERT_TRUE(Scene.Validities().Contains(fvBoundingBox));
    Scene.GeometryChanges.clear();
    const std::string What = C.What;
    if (What == "coordinate") {
      NamedNode<TCoordinateNode>(Scene, "C")->FdPoint->Send(TVector3List{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}});
    } else if (What == "solid") {
      Scene.RootNode()->FindNode<TIndexedFaceSetNode>()->FdSolid->Send(false);
    } else {
      // A transform change is reported only once the delayed changes are processed, while the
      // coordinate and solid changes above report from within Send.
      NamedNode<TTransformNode>(Scene, "T")->FdTranslation->Send(TVector3(0, 0, 1));
      Scene.ProcessDelayedChanges();
    }
    // Exactly one report: a change must neither go unreported nor be reported twice, for instance
    // once by the field and again by the shape.
    ASSERT_EQ(Scene.GeometryChanges.size(), 1u);
    EXPECT_EQ(Scene.GeometryChanges[0].first, C.Expected);
    EXPECT_EQ(Scene.GeometryChanges[0].second != nullptr, C.WithShape);
    EXPECT_FALSE(Scene.Validities().Contains(fvBoundingBox));
  }
}

// VRML 1.0 geometry reads its coordinates from the state: a told change of them reaches the
// shape, whose box, triangles and ray answers are then a fresh scene's.
TEST_F(SceneChangesTest, ToldCoordinatesOfTheVrml1StateReachTheShapesThatReadThem) {
  // The coordinates stand beside the face set, not inside it, so the shape depends on C only
  // through the state gathered while the Separator is traversed.
  const std::string Text = "Separator { DEF C Coordinate3 { point [ -1 -1 0, 1 -1 0, 1 1 0, -1 1 0 ] }\n"
                           "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] } }\n";
  // Packs the box, the triangle count and 13 ray results into one text, so two scenes compare with
  // a single check. X runs from -2 to 4 in steps of 0.5, which floats hold exactly, so both scenes
  // get the same rays.
  const auto Answers = [](TTavrelSceneCore& Scene) {
    TShape* Shape = Scene.Shapes()->TraverseList(false)[0];
    const TBox3D Box = Shape->LocalBoundingBox();
    std::string A = VecText(Box.Data[0]) + " / " + VecText(Box.Data[1]) + ", " + std::to_string(Shape->TrianglesCount()) +
                    " triangles, rays";
    for (float X = -2; X <= 4; X += 0.5f) A += Scene.RayCollision({X, 0, 5}, {0, 0, -1}) ? " hit" : " miss";
    return A;
  };
  TTavrelSceneCore Scene(nullptr);
  Scene.SetPreciseCollisions(true);
  Scene.LoadFromNode(scenetest::ReadClassic(Text, "#VRML V1.0 ascii\n").release(), true);
  // Asking before the change is needed for more than the comparison: it makes the scene compute
  // its box, triangles and ray structures, so that outdated ones would show up afterwards.
  const std::string Before = Answers(Scene);
  // The right edge moves from X = 1 to X = 3, so the ray at X = 2, a miss before, now has to hit.
  NamedNode<TCoordinate3Node_1>(Scene, "C")->FdPoint->Send(TVector3List{{-1, -1, 0}, {3, -1, 0}, {3, 1, 0}, {-1, 1, 0}});
  TTavrelSceneCore Fresh(nullptr);
  Fresh.SetPreciseCollisions(true);
  // The reference scene loads a copy of the changed graph and has computed nothing earlier, so its
  // answers come from the new points alone.
  Fresh.LoadFromNode(static_cast<TX3DRootNode*>(Scene.RootNode()->DeepCopy()), true);
  // Guards the comparison below: if the new points gave the same answers as the old, equality
  // would prove nothing.
  EXPECT_NE(Answers(Fresh), Before);
  EXPECT_EQ(Answers(Scene), Answers(Fresh));
}

// VRML 1.0 geometry drawn through a proxy has a proxy state of its own, a copy of the original
// state: a told change of a light reaches the original too, so that a proxy made again after it
// (its geometry written since) is lit as in a fresh scene.
TEST_F(SceneChangesTest, ToldLightChangesReachTheStateOfAProxyMadeAgain) {
  const std::string Text = "Separator { DEF L PointLight { location 0 0 3 } DEF G Cone { } }\n";
  TTavrelSceneCore Scene(nullptr);
  Scene.LoadFromNode(scenetest::ReadClassic(Text, "#VRML V1.0 ascii\n").release(), true);
  TShape* Shape = Scene.Shapes()->TraverseList(false)[0];
  // Called for its effect: it makes the proxy and the proxy's state, so that there is a copy which
  // the light change could miss.
  Shape->State();
  ASSERT_NE(Shape->ProxyStateIfMade(), nullptr);
  // The order matters. The light is told while the first proxy exists, and only then is that proxy
  // thrown away, so the new one can learn the location from the original state alone.
  NamedNode<TPointLightNode_1>(Scene, "L")->FdLocation->Send(TVector3(1, 2, 3));
  // SetValue writes the radius without telling the scene, unlike Send, so the proxy stays until
  // FreeWrittenProxy finds the geometry written and drops it.
  NamedNode<TConeNode_1>(Scene, "G")->FdBottomRadius->SetValue(2);
  Shape->FreeWrittenProxy();
  const TLightInstancesList* Lights = Shape->State()->Lights();
  ASSERT_TRUE(Lights && Lights->Count() == 1);
  EXPECT_EQ(VecText((*Lights)[0].Location), VecText(TVector3(1, 2, 3)));
}

TEST_F(SceneChangesTest, ChangeKindsRedrawOrRebuildWhatTheyAffect) {
  struct TCase {
    const char* Node;  // X3D name in scene.x3dv; "" for a Coordinate outside the graph
    const char* Field;
    TX3DChangeKind Kind;
    bool Redraws;
    int Rebuilds;
  };
  // The kind decides what happens, not the field: chNone on fieldOfView does nothing, and
  // chCoordinates redraws only if a shape of the scene uses the node. The translation row shows no
  // redraw because its item waits for ProcessDelayedChanges, which is not called here.
  const TCase Cases[] = {
      {"C", "point", chCoordinates, true, 0},
      {"", "point", chCoordinates, false, 0},
      {"Cam", "fieldOfView", chViewpointProjection, false, 0},
      {"Cam", "fieldOfView", chNone, false, 0},
      {"T", "children", chRebuildAll, true, 1},
      {"T", "translation", chTransform, false, 0},
      {"S", "whichChoice", chSwitchChoice, true, 0},
      {"T", "visible", chVisibility, true, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Node) + "." + C.Field + " " + ChangeKindDisplayName(C.Kind));
    TCountingScene Scene;
    Scene.Load(SceneDataUrl("scene.x3dv"));
    std::unique_ptr<TCoordinateNode> Outside;
    TX3DNode* Node = nullptr;
    if (*C.Node) {
      Node = NamedNode(Scene, C.Node);
    } else {
      Outside = std::make_unique<TCoordinateNode>();
      Node = Outside.get();
    }
    ASSERT_NE(Node, nullptr);
    TX3DField* Field = Node->Field(C.Field);
    ASSERT_NE(Field, nullptr);
    // The counters are reset after loading and after the node is found, so that they hold the
    // effect of the single call below.
    Scene.VisibleChanges = 0;
    Scene.ChangedAllCalls.clear();
    // Goes straight to the entry point with the row's kind. The field's value stays the same, so
    // the scene has to act on the kind without comparing values.
    Scene.InternalChangedField(Field, C.Kind);
    EXPECT_EQ(Scene.VisibleChanges > 0, C.Redraws);
    EXPECT_EQ(static_cast<int>(Scene.ChangedAllCalls.size()), C.Rebuilds);
  }
}

TEST_F(SceneChangesTest, TransformKindOnANodeWithoutTransformRaises) {
  TTavrelSceneCore Scene(nullptr);
  Scene.Load(SceneDataUrl("scene.x3dv"));
  auto* Material = Scene.RootNode()->FindNode<TMaterialNode>();
  ASSERT_NE(Material, nullptr);
  try {
    // A material has no transformation to update, so this pairing of field and kind is an error of
    // the caller and must raise instead of being passed over.
    Scene.InternalChangedField(Material->FdDiffuseColor, chTransform);
    FAIL() << "no exception";
  } catch (const ECheckFailed& E) {
    EXPECT_NE(std::string(E.what()).find("chTransform flag may be set only for node with TTransformFunctionality"),
              std::string::npos);
  }
  // The exception leaves from the middle of change processing, so the schedule block opened there
  // has to be closed on the way out. With a depth above zero, every later rebuild would wait for
  // an End that never comes.
  EXPECT_EQ(Scene.ChangesScheduleDepth(), 0);
}

TEST_F(SceneChangesTest, LogChangesWritesTheChangedFieldLine) {
  TTavrelSceneCore Scene(nullptr);
  Scene.Load(SceneDataUrl("scene.x3dv"));
  auto* T = NamedNode<TTransformNode>(Scene, "T");
  TLogLines Log;
  // A global switch. It is turned off again before the first ASSERT, because a failed ASSERT
  // returns at once and would leave logging on for the tests that follow.
  LogChanges = true;
  T->FdTranslation->Send(TVector3(1, 1, 1));
  Scene.InternalChangedField(T->FdTranslation, chNone);
  LogChanges = false;
  const auto Lines = Log.LinesContaining("InternalChangedField: ");
  // One line from Send and one from the direct call: a chNone change is logged too, although it
  // adds no item to the waiting transforms, as the counts of 1 below show.
  ASSERT_EQ(Lines.size(), 2u);
  // The address differs from run to run, so it is matched as a pattern. regex_search lets the
  // logger put a prefix before the text, while the $ allows nothing after it.
  const std::regex Line(
      "InternalChangedField: Transform, node: T \\(Transform TTransformNode\\) at 0x[0-9a-f]+, field translation "
      "\\(SFVec3f\\)$");
  EXPECT_TRUE(std::regex_search(Lines[0], Line)) << Lines[0];
  EXPECT_NE(Lines[1].find("InternalChangedField: None, node: T"), std::string::npos) << Lines[1];
  EXPECT_EQ(Log.CountContaining("Transform node Transform change: present 1 times in the scene graph"), 1);
  EXPECT_EQ(Log.CountContaining("added to TransformationDirty at depth"), 1);
  // With a null field, the part naming the field is left out and the extra text follows the
  // address after a full stop. regex_match compares the whole line.
  EXPECT_TRUE(std::regex_match(ChangedFieldLogLine(T, nullptr, chShapeBoundingBox, "more"),
                               std::regex("InternalChangedField: BBox, node: T \\(Transform TTransformNode\\) at "
                                          "0x[0-9a-f]+\\. more")));
}

TEST_F(SceneChangesTest, SwitchChoiceMovesTheStateHashAndTheActiveShapes) {
  TTavrelSceneCore Scene(nullptr);
  Scene.Load(SceneDataUrl("scene.x3dv"));
  EXPECT_EQ(Scene.ShapesActiveVisibleCount(), 4);
  const uint64_t Hash = Scene.StateHash();
  NamedNode<TSwitchNode>(Scene, "S")->FdWhichChoice->Send(-1);
  // The hash must grow, not merely differ, so a user that kept the earlier value can tell that the
  // state is newer.
  EXPECT_GT(Scene.StateHash(), Hash);
  // A choice of -1 selects no child, so one of the 4 active shapes drops out. It stays in the
  // tree, which still counts 5 in all.
  EXPECT_EQ(Scene.ShapesActiveVisibleCount(), 3);
  EXPECT_EQ(Scene.Shapes()->ShapesCountFiltered(false), 5);
}

TEST_F(SceneChangesTest, WireframeShadingSentRemakesTheShapesTriangles) {
  // Wireframe shading makes lines of the faces: no triangles to count or to hit.
  for (const char* Geometry :
       {"Box { }", "IndexedFaceSet { coord Coordinate { point [ -1 -1 1, 1 -1 1, 1 1 1, -1 1 1 ] } coordIndex [ 0 1 2 3 -1 ] }"}) {
    SCOPED_TRACE(Geometry);
    tavrel::testing::TTempDir Dir;
    const std::string File = Dir / "wireframe.x3dv";
    tavrel::testing::WriteFile(File, std::string("#X3D V4.0 utf8\nPROFILE Interchange\nDEF S Shape { geometry ") +
                                         Geometry + " }\n");
    TTavrelSceneCore Scene(nullptr);
    // The structures are chosen before loading, so the ray queries use the shape's triangles and
    // would reveal an octree left over from the old shading.
    Scene.SetSpatial(TSceneSpatialStructures{ssRendering, ssDynamicCollisions});
    Scene.Load(FilenameToFileUrl(File));
    ASSERT_EQ(Scene.Shapes()->ShapesCountFiltered(false), 1);
    TShape* Shape = Scene.Shapes()->TraverseList(false)[0];
    // The ray runs down the Z axis and meets the face at Z = 1 of either geometry. A result object
    // without entries counts as a miss, like a null one.
    const auto Hits = [&] {
      const std::unique_ptr<TRayCollision> Hit =
          Scene.RayCollisionLocal(TVector3(0, 0, 5), TVector3(0, 0, -1), TTriangleIgnoreFunc());
      return Hit && Hit->Count() != 0;
    };
    const int32_t Triangles = Shape->TrianglesCount();
    ASSERT_GT(Triangles, 0);
    ASSERT_TRUE(Hits());
    auto* Node = NamedNode<TShapeNode>(Scene, "S");
    // Shape is held across both sends, so the change has to remake the triangles of the same
    // shape. A rebuilt tree would leave this pointer behind.
    Node->FdShading->Send(std::string("WIREFRAME"));
    EXPECT_EQ(Shape->TrianglesCount(), 0);
    EXPECT_FALSE(Hits());
    Node->FdShading->Send(std::string("DEFAULT"));
    // Going back must restore the original count, which shows that the wireframe triangles were
    // not kept once the shading changed again.
    EXPECT_EQ(Shape->TrianglesCount(), Triangles);
    EXPECT_TRUE(Hits());
  }
}

}  // namespace
}  // namespace scenecoretest
