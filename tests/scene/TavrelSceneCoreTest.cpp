// The scene core: loading by URL and from nodes, the full rebuild (shapes, stacks, animations),
// ownership of the graph, the node cache, the state hash, bad input.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scene/TavrelSceneTestUtils.h"
#include "scene/TavrelShapesTestUtils.h"
#include "x3d/fields/X3DLexer.h"
#include "x3d/nodes/X3DClassicReader.h"

namespace scenecoretest {
namespace {

using tavrel::testing::ReadFile;
using tavrel::testing::TTempDir;
using tavrel::testing::WriteFile;

using SceneCoreTest = SceneTestBase;

// --- Loading

TEST_F(SceneCoreTest, Vrml2FileGivesItsShapesStacksAnimationsAndBox) {
  // The arguments are the whole graph against the shown part: ShapesCountFiltered(false) counts
  // also what a Switch hides, ShapesCountFiltered(true) leaves it out, so the single hidden Sphere
  // is the difference between 5 and 4. The loop below then checks by type that it is the Sphere
  // that is missing.
  TTavrelSceneCore Scene(nullptr);
  Scene.Load(X3DDataUrl("vrml2.wrl"));
  EXPECT_EQ(Scene.Shapes()->ShapesCountFiltered(false), 5);
  // The Switch shows its Cone, not its Sphere.
  EXPECT_EQ(Scene.Shapes()->ShapesCountFiltered(true), 4);
  for (TShape* S : Scene.Shapes()->TraverseList(true))
    EXPECT_EQ(dynamic_cast<TSphereNode*>(S->OriginalGeometry()), nullptr);
  TX3DNode* Box = Scene.RootNode()->FindNode<TBoxNode>();
  ASSERT_NE(Box, nullptr);
  // One Box node stands in two shapes of this file, so the node must lead to both of them. An
  // associated tree item need not be a shape, which is why the items are cast and only the shapes
  // counted.
  int BoxShapes = 0;
  for (int32_t I = 0; I < TShapeTree::GetNodeAssociationCount(Box); ++I)
    if (dynamic_cast<TShape*>(TShapeTree::GetNodeAssociation(Box, I))) ++BoxShapes;
  EXPECT_EQ(BoxShapes, 2);
  ASSERT_EQ(Scene.AnimationsList().Count(), 1);
  EXPECT_EQ(Scene.AnimationsList()[0], "Clock");
  // The list keeps the sensor's node beside its name. The pointer is first brought back to
  // TX3DNode and only then checked by dynamic_cast, so a node of another type under the name
  // "Clock" gives null and fails here.
  EXPECT_NE(dynamic_cast<TTimeSensorNode*>(static_cast<TX3DNode*>(Scene.AnimationsList().Objects(0))), nullptr);
  ASSERT_NE(Scene.ViewpointStack()->Top(), nullptr);
  EXPECT_EQ(Scene.ViewpointStack()->Top()->X3DName(), "Cam");
  EXPECT_TRUE(Scene.ViewpointStack()->Top()->IsBound);
  EXPECT_EQ(Scene.NavigationInfoStack()->Count(), 1);
  const TBox3D B = Scene.LocalBoundingBox();
  // The corners are compared as text, so the check depends on how VecText prints a number, and a
  // failure shows readable vectors.
  EXPECT_EQ(VecText(B.Data[0]), VecText(TVector3(-1, -1, -1.5f)));
  EXPECT_EQ(VecText(B.Data[1]), VecText(TVector3(3.5f, 1, 1.5f)));
}

TEST_F(SceneCoreTest, ClassicAndXmlEncodingsGiveTheCommittedShapeTree) {
  // One text serves both encodings: whatever differs between the two readers must not show in the
  // tree. A wanted change of the shape tree's DebugInfo needs this text file changed with it. The
  // ASSERT stops the test early when the file reads as empty.
  const std::string Expected = ReadFile(SceneDataFile("scene-shapes.txt"));
  ASSERT_FALSE(Expected.empty());
  for (const char* Name : {"scene.x3dv", "scene.x3d"}) {
    SCOPED_TRACE(Name);
    TTavrelSceneCore Scene(nullptr);
    Scene.Load(SceneDataUrl(Name));
    EXPECT_EQ(Scene.Shapes()->DebugInfo(), Expected);
  }
}

TEST_F(SceneCoreTest, AnimationsAreTheNamedTimeSensorsAndTheExportedOnes) {
  TTempDir Dir;
  const std::string File = Dir / "animations.x3dv";
  WriteFile(File,
            "#X3D V3.3 utf8\nPROFILE Interchange\n"
            "DEF A TimeSensor { }\n"
            "TimeSensor { }\n"
            "Switch { whichChoice -1 children DEF Hidden TimeSensor { } }\n"
            "DEF A TimeSensor { cycleInterval 2 }\n"
            "DEF Exp TimeSensor { }\n"
            "EXPORT Exp AS Walk\n");
  TWarnings Warnings;
  TTavrelSceneCore Scene(nullptr);
  // Read as it is: loading by URL would make the two names "A" unique.
  TFileStream Stream(File, fmOpenRead);
  // The second argument true hands the freshly read root over to the scene, so the test keeps no
  // pointer to free.
  Scene.LoadFromNode(ReadX3DClassicStream(Stream, FilenameToFileUrl(File)), true);
  const TTavrelStringList& L = Scene.AnimationsList();
  // Five sensors stand in the file and four entries come out. The sensor without a name is left
  // out, the two named "A" share one entry, the one inside the Switch with whichChoice -1 is
  // listed although it is hidden, and the EXPORT adds "Walk" after the sensors' own names.
  ASSERT_EQ(L.Count(), 4);
  const char* Names[] = {"A", "Hidden", "Exp", "Walk"};
  for (int32_t I = 0; I < 4; ++I) EXPECT_EQ(L[I], Names[I]);
  // The shared "A" entry keeps the place of the first sensor but holds the node of the last:
  // cycleInterval 2 is written only on the second one.
  EXPECT_EQ(static_cast<TTimeSensorNode*>(L.Objects(0))->FdCycleInterval->Value(), 2);
  // An exported name is one more name for the same node, so entries 2 and 3 must be the same
  // pointer and not a copy.
  EXPECT_EQ(L.Objects(3), L.Objects(2));
}

TEST_F(SceneCoreTest, AffectedFieldsAreThoseTheDetectingSensorsDrive) {
  TTempDir Dir;
  const std::string File = Dir / "affected.x3dv";
  WriteFile(File,
            "#X3D V3.2 utf8\nPROFILE Interchange\n"
            "DEF Clock TimeSensor { }\n"
            "DEF Other TimeSensor { detectAffectedFields FALSE }\n"
            "DEF Path PositionInterpolator { key [ 0 1 ] keyValue [ 0 0 0, 1 1 1 ] }\n"
            "DEF OtherPath PositionInterpolator { key [ 0 1 ] keyValue [ 0 0 0, 1 1 1 ] }\n"
            "DEF T Transform { translation 5 0 0 }\n"
            "DEF U Transform { }\n"
            "DEF Trig IntegerTrigger { integerKey 1 }\n"
            "DEF Sw Switch { whichChoice 0 }\n"
            "DEF Box Shape { bboxCenter 0 2 0 }\n"
            "DEF Bounds ValueTrigger { inputOutput SFVec3f bboxCenter 0 1 0 }\n"
            "ROUTE Clock.fraction_changed TO Path.set_fraction\n"
            "ROUTE Path.value_changed TO T.set_translation\n"
            "ROUTE Other.fraction_changed TO OtherPath.set_fraction\n"
            "ROUTE OtherPath.value_changed TO U.set_translation\n"
            "ROUTE Clock.isActive TO Trig.set_boolean\n"
            "ROUTE Trig.triggerValue TO Sw.set_whichChoice\n"
            "ROUTE Clock.isActive TO Bounds.trigger\n"
            "ROUTE Bounds.bboxCenter TO Box.bboxCenter\n");
  TTavrelSceneCore Scene(nullptr);
  Scene.Load(FilenameToFileUrl(File));
  // Three route chains start at Clock and each passes a node in between: Path ends at
  // T.translation, Trig at Sw.whichChoice, Bounds at Box.bboxCenter. Other has
  // detectAffectedFields FALSE, so U.translation, reached in the same way through OtherPath, must
  // not be in the list.
  const TX3DFieldPtrList& Fields = Scene.AnimationAffectedFields();
  auto* T = NamedNode<TTransformNode>(Scene, "T");
  auto* Sw = NamedNode<TSwitchNode>(Scene, "Sw");
  auto* Box = NamedNode<TShapeNode>(Scene, "Box");
  ASSERT_EQ(Fields.size(), 3u);
  // The order is pinned too: the fields come in the order in which Clock's routes stand in the
  // file.
  EXPECT_EQ(Fields[0], T->FdTranslation);
  EXPECT_EQ(Fields[1], Sw->FdWhichChoice);
  EXPECT_EQ(Fields[2], Box->FdBboxCenter);
  // An affected field also remembers a value to go back to. For T it is the translation the file
  // gave, 5 0 0, and not the field's default of zero.
  ASSERT_NE(Box->FdBboxCenter->ResetValue(), nullptr);
  ASSERT_NE(T->FdTranslation->ResetValue(), nullptr);
  EXPECT_EQ(VecText(static_cast<TSFVec3f*>(T->FdTranslation->ResetValue())->Value()), VecText(TVector3(5, 0, 0)));
}

TEST_F(SceneCoreTest, GlobalLightsOfTheActiveGraphShineOnEveryShape) {
  TTempDir Dir;
  const std::string File = Dir / "lights.x3dv";
  WriteFile(File,
            "#X3D V3.2 utf8\nPROFILE Interchange\n"
            "DEF Lamp PointLight { location 0 5 0 }\n"
            "DirectionalLight { }\n"
            "Switch { whichChoice 0 children [ Shape { geometry Box { } } DEF Off PointLight { } ] }\n"
            "Switch { whichChoice -1 children Shape { geometry Sphere { } } }\n");
  TTavrelSceneCore Scene(nullptr);
  Scene.Load(FilenameToFileUrl(File));
  // Only Lamp qualifies. A DirectionalLight is not global unless its global field says so, and Off
  // is child 1 of a Switch whose whichChoice is 0, so it lies outside the active graph.
  ASSERT_EQ(Scene.GlobalLights().Count(), 1);
  EXPECT_EQ(Scene.GlobalLights()[0].Node, NamedNode(Scene, "Lamp"));
  ASSERT_EQ(Scene.Shapes()->ShapesCountFiltered(false), 2);
  // Both shapes are visited, the hidden Sphere included: a global light belongs in the state of
  // shapes that are not shown as well. The count must be exactly 1, since 0 means the light did
  // not arrive and 2 that it was added twice.
  for (TShape* S : Scene.Shapes()->TraverseList(false)) {
    ASSERT_NE(S->OriginalState()->Lights(), nullptr);
    int Lamps = 0;
    for (int64_t I = 0; I < S->OriginalState()->Lights()->Count(); ++I)
      if ((*S->OriginalState()->Lights())[I].Node == NamedNode(Scene, "Lamp")) ++Lamps;
    EXPECT_EQ(Lamps, 1);
  }
}

TEST_F(SceneCoreTest, GlobalLightsReachTheStateOfAProxyMadeDuringTheTraversal) {
  // The VRML 1.0 point light is global; the cube's proxy (with a state of its own) is made while
  // the graph is traversed, when the collision triangles are built at once.
  TTempDir Dir;
  const std::string File = Dir / "lights.wrl";
  WriteFile(File, "#VRML V1.0 ascii\nSeparator { DEF Lamp PointLight { location 0 0 3 } Cube { } }\n");
  TTavrelSceneCore Scene(nullptr);
  // The structures have to be chosen before Load. With ssDynamicCollisions already set, the load
  // itself needs the triangles, and that is what makes the proxy while the traversal still runs.
  // Chosen later, the case under test would not arise.
  Scene.SetSpatial(TSceneSpatialStructures{ssRendering, ssDynamicCollisions});
  Scene.Load(FilenameToFileUrl(File));
  for (int Pass = 0; Pass < 2; ++Pass) {
    SCOPED_TRACE(Pass == 0 ? "loaded" : "rebuilt");
    ASSERT_EQ(Scene.Shapes()->ShapesCountFiltered(false), 1);
    TShape* S = Scene.Shapes()->TraverseList(false)[0];
    // Only the first pass insists that the proxy's own state exists, because without it the check
    // below would look at the original state alone and prove nothing about proxies. After the
    // rebuild this is left open.
    if (Pass == 0) {
      ASSERT_NE(S->ProxyStateIfMade(), nullptr);
    }
    // OriginalState belongs to the node as written, State to what is drawn in its place. The lamp
    // must be in both exactly once, so the global lights have to be handed out to each of two
    // separate states without adding them twice to either.
    for (TX3DGraphTraverseState* State : {S->OriginalState(), S->State()}) {
      int Lamps = 0;
      if (TLightInstancesList* Lights = State->Lights())
        for (int64_t I = 0; I < Lights->Count(); ++I)
          if ((*Lights)[I].Node == NamedNode(Scene, "Lamp")) ++Lamps;
      EXPECT_EQ(Lamps, 1);
    }
    // The rebuild at the end of pass 0 prepares pass 1, which repeats the light checks on its
    // result.
    Scene.ChangedAll();
  }
}

TEST_F(SceneCoreTest, UrlSetWhileLoadingFromADesignLoadsAtItsEnd) {
  TTavrelSceneCore Scene(nullptr);
  Scene.SetName("Design");
  Scene.BeginLoadingFromDesign();
  // Between the Begin and End calls the setter only notes the URL: the root stays null below, so
  // other properties may still be set before anything is read.
  Scene.SetUrl(SceneDataUrl("scene.x3dv"));
  Scene.SetAutoAnimationLoop(false);
  EXPECT_EQ(Scene.RootNode(), nullptr);
  // The collector starts just before the end of loading, so the one warning counted below is
  // raised by EndLoadingFromDesign and not by the SetAutoAnimationLoop call above.
  TWarnings Warnings;
  Scene.EndLoadingFromDesign();
  ASSERT_NE(Scene.RootNode(), nullptr);
  EXPECT_EQ(Scene.Url(), SceneDataUrl("scene.x3dv"));
  ASSERT_EQ(Warnings.Count(), 1u);
  // A search backwards from position 0 can only match at the start of the text, so this checks the
  // beginning of the message and leaves the rest of its wording free.
  EXPECT_EQ(Warnings.Items[0].second.rfind("AutoAnimationLoop is deprecated, but you set it to false on \"Design\".", 0),
            0u);
}

TEST_F(SceneCoreTest, UrlPropertyLoadsAndEmptyUrlGivesAnEmptyScene) {
  TTavrelSceneCore Scene(nullptr);
  // With no design being loaded the setter loads at once, and the root is there as soon as it
  // returns.
  Scene.SetUrl(SceneDataUrl("scene.x3dv"));
  ASSERT_NE(Scene.RootNode(), nullptr);
  EXPECT_EQ(Scene.Shapes()->ShapesCountFiltered(false), 5);
  Scene.SetUrl("");
  EXPECT_EQ(Scene.RootNode(), nullptr);
  EXPECT_EQ(Scene.Shapes()->ShapesCountFiltered(false), 0);
  EXPECT_EQ(Scene.ViewpointStack()->Count(), 0);
  EXPECT_EQ(Scene.BackgroundStack()->Count(), 0);
  EXPECT_TRUE(Scene.LocalBoundingBox().IsEmpty());
}

// --- Scene

TEST_F(SceneCoreTest, InitialViewpointNameAndIndexCountOnlyViewpointsOfThatName) {
  struct TCase {
    std::string Name;
    uint32_t Index;
    int Bound;  // index among the viewpoints V, W, V
  };
  // The index counts only among viewpoints of the given name. V with index 1 skips W and takes the
  // second V, which is Views[2]. X matches nothing, and then nothing is bound: there is no falling
  // back to the first viewpoint.
  for (const TCase& C : {TCase{"V", 1, 2}, TCase{"V", 0, 0}, TCase{"", 1, 1}, TCase{"W", 0, 1}, TCase{"X", 0, -1}}) {
    SCOPED_TRACE(C.Name + " " + std::to_string(C.Index));
    // A new graph is built for each case because the scene takes it over and frees it with itself.
    // The pointers in Views are therefore good only while this turn's Scene lives.
    auto* Root = new TX3DRootNode;
    TViewpointNode* Views[] = {new TViewpointNode("V"), new TViewpointNode("W"), new TViewpointNode("V")};
    for (TViewpointNode* V : Views) Root->FdChildren->Add(V);
    TTavrelSceneCore Scene(nullptr);
    // Name and index are set before the graph goes in, as the initial viewpoint is chosen during
    // the load.
    Scene.SetInitialViewpointName(C.Name);
    Scene.SetInitialViewpointIndex(C.Index);
    Scene.LoadFromNode(Root, true);
    EXPECT_EQ(Scene.Viewpoints().Count(), 3);
    EXPECT_EQ(Scene.ViewpointStack()->Top(), C.Bound < 0 ? nullptr : Views[C.Bound]);
  }
}

TEST_F(SceneCoreTest, BindablesInAnInlineOrAHiddenChoiceAreNeverStacked) {
  TTavrelSceneCore Scene(nullptr);
  Scene.Load(SceneDataUrl("scene.x3dv"));
  // The file has more bindable nodes than these counts show. Those within an Inline or an unchosen
  // Switch child stay off the stacks, so only Cam can become the bound viewpoint.
  ASSERT_EQ(Scene.ViewpointStack()->Count(), 1);
  EXPECT_EQ(Scene.ViewpointStack()->Top()->X3DName(), "Cam");
  EXPECT_EQ(Scene.FogStack()->Count(), 0);
  EXPECT_EQ(Scene.BackgroundStack()->Count(), 1);
  ASSERT_EQ(Scene.Viewpoints().Count(), 1);
  // The Inline's content is in the shape tree all the same.
  EXPECT_EQ(Scene.Shapes()->ShapesCountFiltered(true), 4);
  // The file's navigation info switches the headlight off.
  EXPECT_FALSE(Scene.HeadlightOn());
}

TEST_F(SceneCoreTest, CachedUrlIsSharedWhileEachSceneShowsItsOwnCopy) {
  const std::string Url = SceneDataUrl("scene.x3dv");
  TX3DNodesCache* Cache = SharedNodesCache();
  // The cache is shared by the whole process. An entry left over from elsewhere would be held by
  // somebody besides A and B, and the last check, that the entry goes with B, could not hold.
  ASSERT_FALSE(Cache->Contains(Url));
  auto A = std::make_unique<TTavrelSceneCore>(nullptr);
  auto B = std::make_unique<TTavrelSceneCore>(nullptr);
  // Caching is chosen for each scene, and before its Load, because it decides how that load gets
  // its graph.
  A->SetCache(true);
  B->SetCache(true);
  A->Load(Url);
  B->Load(Url);
  // Both scenes point to one cached original, but what they show are two separate copies, neither
  // of them the original. A change in one scene can thus reach neither the other scene nor the
  // cache.
  ASSERT_NE(A->RootNodeCacheOrigin(), nullptr);
  EXPECT_EQ(A->RootNodeCacheOrigin(), B->RootNodeCacheOrigin());
  EXPECT_NE(A->RootNode(), B->RootNode());
  EXPECT_NE(A->RootNode(), A->RootNodeCacheOrigin());
  // Nodes that no traversal enters belong to the scene too.
  for (const char* Name : {"T", "Meta", "Unshown", "HiddenView"}) {
    EXPECT_EQ(NamedNode(*A, Name)->Scene(), A.get()) << Name;
    EXPECT_EQ(NamedNode(*B, Name)->Scene(), B.get()) << Name;
  }
  // The entry lives as long as some scene uses it. Freeing A leaves it in place for B, and freeing
  // B, the last user, removes it.
  A.reset();
  EXPECT_TRUE(Cache->Contains(Url));
  B.reset();
  EXPECT_FALSE(Cache->Contains(Url));
}

TEST_F(SceneCoreTest, ForeignGraphOutlivesTheSceneAndForgetsIt) {
  // Root stays owned by this pointer, and the false passed to LoadFromNode below tells the scene
  // so. Passing true here would have the graph freed twice.
  std::unique_ptr<TX3DRootNode> Root(static_cast<TX3DRootNode*>(LoadNode(SceneDataUrl("scene.x3dv"))));
  {
    // The inner block ends the scene's life while the graph still exists. After it, each node met
    // must have a null Scene, as a pointer left behind would lead to freed memory.
    TTavrelSceneCore Scene(nullptr);
    Scene.LoadFromNode(Root.get(), false);
    EXPECT_EQ(Root->Scene(), &Scene);
    EXPECT_EQ(Scene.Shapes()->ShapesCountFiltered(false), 5);
  }
  int Nodes = 0;
  Root->EnumerateNodes(TX3DNodeProc::FromCallable(&Nodes,
                                                  [&](TX3DNode* N) {
                                                    ++Nodes;
                                                    EXPECT_EQ(N->Scene(), nullptr) << N->DescriptiveName();
                                                  }),
                       false);
  // This guards the walk above: had it met no nodes, the checks inside it would have passed
  // without looking at anything.
  EXPECT_GT(Nodes, 10);
}

// Nodes added after loading below traversed nodes (as untraversed children: metadata of a node
// whose other children the traversal enters, a texture-less Material's metadata) or removed
// again are found by the next rebuild's association, which skips the fields of nodes whose
// children it has all met.
TEST_F(SceneCoreTest, RebuildAssociatesNodesAddedAfterLoading) {
  TTavrelSceneCore Scene(nullptr);
  Scene.Load(SceneDataUrl("scene.x3dv"));
  auto* Inner = NamedNode<TTransformNode>(Scene, "Inner");
  auto* Material = Inner->FdChildren->Items(0)->FindNode<TMaterialNode>();
  ASSERT_NE(Material, nullptr);
  auto* OnTransform = new TMetadataStringNode();
  auto* OnMaterial = new TMetadataStringNode();
  auto* Nested = new TMetadataStringNode();
  // Nested is attached before OnMaterial goes into the graph, so the rebuild has to go two levels
  // down through new nodes and cannot stop at the first one it finds.
  OnMaterial->FdMetadata->SetValue(Nested);
  Inner->FdMetadata->SetValue(OnTransform);
  Material->FdMetadata->SetValue(OnMaterial);
  Scene.ChangedAll();
  for (TX3DNode* N : {static_cast<TX3DNode*>(OnTransform), static_cast<TX3DNode*>(OnMaterial),
                      static_cast<TX3DNode*>(Nested)})
    EXPECT_EQ(N->Scene(), &Scene) << N->DescriptiveName();
  // Moved under a node that had no children at all: still found.
  auto* Box = Inner->FdChildren->Items(0)->FindNode<TBoxNode>();
  ASSERT_NE(Box, nullptr);
  // Between the two SetValue calls OnMaterial has no parent, and a node without a parent is freed.
  // Begin and End hold it, and Nested below it, over that gap. End must come after the new parent
  // has it.
  OnMaterial->KeepExistingBegin();
  Material->FdMetadata->SetValue(nullptr);
  // The scene pointers are cleared by hand so that the checks after the rebuild prove something:
  // otherwise a value left from the first association would satisfy them.
  OnMaterial->SetScene(nullptr);
  Nested->SetScene(nullptr);
  Box->FdMetadata->SetValue(OnMaterial);
  OnMaterial->KeepExistingEnd();
  Scene.ChangedAll();
  EXPECT_EQ(OnMaterial->Scene(), &Scene);
  EXPECT_EQ(Nested->Scene(), &Scene);
  Scene.RootNode()->EnumerateNodes(
      TX3DNodeProc::FromCallable(&Scene, [&](TX3DNode* N) { EXPECT_EQ(N->Scene(), &Scene) << N->DescriptiveName(); }),
      false);
}

TEST_F(SceneCoreTest, NodeOfAnotherSceneWarnsAndStaysWithTheFirstScene) {
  std::unique_ptr<TX3DRootNode> Root(static_cast<TX3DRootNode*>(LoadNode(SceneDataUrl("scene.x3dv"))));
  // Root is declared before the scenes and so outlives them, and each of them loads it with false,
  // without taking it over.
  TTavrelSceneCore First(nullptr), Second(nullptr);
  First.LoadFromNode(Root.get(), false);
  TWarnings Warnings;
  Second.LoadFromNode(Root.get(), false);
  ASSERT_GT(Warnings.Count(), 0u);
  EXPECT_NE(Warnings.Items[0].second.find("is already part of another TTavrelScene instance. You cannot use the same "
                                          "X3D node in multiple instances of TTavrelScene."),
            std::string::npos);
  Root->EnumerateNodes(
      TX3DNodeProc::FromCallable(&First, [&](TX3DNode* N) { EXPECT_EQ(N->Scene(), &First) << N->DescriptiveName(); }),
      false);
  // The first scene still gets the graph's changes.
  auto* T = NamedNode<TTransformNode>(First, "T");
  // Send, unlike SetValue, tells the scene. The entry must land with First alone, which shows that
  // the failed claim by Second did not redirect the node's events.
  T->FdTranslation->Send(TVector3(5, 0, 0));
  ASSERT_GE(First.TransformationDirty().size(), 1u);
  EXPECT_TRUE(Second.TransformationDirty().empty());
  // With node sharing on either side, nothing is reported.
  Warnings.Clear();
  TTavrelSceneCore Third(nullptr);
  // The flag has to be set before loading, when the claim on the nodes is made. It is set on Third
  // only, which is enough although First holds the nodes without it.
  Third.InternalNodeSharing = true;
  Third.LoadFromNode(Root.get(), false);
  EXPECT_EQ(Warnings.Count(), 0u);
  // The scenes let go of the graph in the reverse order of loading, while Root still holds it.
  Third.FreeRootNode();
  Second.FreeRootNode();
  First.FreeRootNode();
}

TEST_F(SceneCoreTest, StateHashAtItsMaximumWarnsAndWrapsToOne) {
  TTavrelSceneCore Scene(nullptr);
  Scene.SetName("S");
  EXPECT_EQ(Scene.StateHash(), 1u);
  Scene.IncreaseStateHash();
  EXPECT_EQ(Scene.StateHash(), 2u);
  // One more step from the maximum would give 0 in unsigned arithmetic. The scene goes to 1
  // instead, the value a new scene starts with, so the overflow does not bring in a hash of zero.
  Scene.InternalSetStateHash(std::numeric_limits<uint64_t>::max());
  TWarnings Warnings;
  Scene.IncreaseStateHash();
  EXPECT_EQ(Scene.StateHash(), 1u);
  ASSERT_EQ(Warnings.Count(), 1u);
  EXPECT_EQ(Warnings.Items[0].second, "Scene S state hash reached the highest number of 64-bit value. Resetting");
}

TEST_F(SceneCoreTest, RebuildTellsTheWorldBeforeNodesGo) {
  TSceneTestWorld World(nullptr);
  auto* Scene = new TTavrelSceneCore(&World);
  World.Add(Scene);
  // Other transforms may be reported besides the scene, so the list keeps every call and the
  // checks look only at the last entry and at the growth of the list.
  std::vector<TTavrelTransform*> Told;
  World.InternalOnNodesFree =
      TDelegate<void(TTavrelTransform*)>::FromCallable(&Told, [&](TTavrelTransform* S) { Told.push_back(S); });
  Scene->Load(SceneDataUrl("scene.x3dv"));
  // Loading alone must already have reported, and the last report must name the scene itself.
  // FreeRootNode is then measured against the count taken after the load, so the load's own calls
  // cannot stand in for it.
  ASSERT_FALSE(Told.empty());
  EXPECT_EQ(Told.back(), Scene);
  const size_t Before = Told.size();
  Scene->FreeRootNode();
  EXPECT_GT(Told.size(), Before);
}

// --- Bindable stacks

TEST_F(SceneCoreTest, BindingALowerNodeMovesItToTheTopWithEvents) {
  auto* Root = new TX3DRootNode;
  TViewpointNode* V[4];
  for (int I = 0; I < 4; ++I) {
    V[I] = new TViewpointNode(std::string(1, static_cast<char>('A' + I)));
    Root->FdChildren->Add(V[I]);
  }
  TTavrelSceneCore Scene(nullptr);
  Scene.LoadFromNode(Root, true);
  TViewpointStack& Stack = *Scene.ViewpointStack();
  // Loading bound A alone, the first viewpoint. Binding B, C and D in turn puts each on top, so
  // the stack reads A, B, C, D from the bottom.
  for (int I = 1; I < 4; ++I) Stack.Set_Bind(V[I], true);
  int Changed = 0;
  // The counter is attached only now, so the bindings that set up the stack are not in it.
  Stack.OnBoundChanged = TDelegate<void(TX3DEventsEngine*)>::FromCallable(&Changed, [&](TX3DEventsEngine*) { ++Changed; });
  // B is taken out of its place and put on top: A, B, C, D becomes A, C, D, B. The count stays 4
  // because the node is moved and not entered a second time. D loses its bound state, and the
  // whole move counts as one change.
  Stack.Set_Bind(V[1], true);
  ASSERT_EQ(Stack.Count(), 4);
  EXPECT_EQ(Stack.Items(0), V[0]);
  EXPECT_EQ(Stack.Items(1), V[2]);
  EXPECT_EQ(Stack.Items(2), V[3]);
  EXPECT_EQ(Stack.Items(3), V[1]);
  EXPECT_FALSE(V[3]->IsBound);
  EXPECT_TRUE(V[1]->IsBound);
  EXPECT_EQ(Changed, 1);
  // Already on top: nothing. Below the top: removed without events.
  Stack.Set_Bind(V[1], true);
  // The stack goes from A, C, D, B to A, D, B. B stays bound, so the counter must not move. This
  // is also why the next step binds D and not C.
  Stack.Set_Bind(V[2], false);
  EXPECT_EQ(Changed, 1);
  EXPECT_EQ(Stack.Count(), 3);
  // The top: the next one is bound.
  Stack.Set_Bind(V[1], false);
  EXPECT_FALSE(V[1]->IsBound);
  EXPECT_TRUE(V[3]->IsBound);
  EXPECT_EQ(Changed, 2);
}

TEST_F(SceneCoreTest, RemovedBoundViewpointGivesWayAfterTheRebuild) {
  TTavrelSceneCore Scene(nullptr);
  Scene.Load(X3DDataUrl("vrml2.wrl"));
  auto* Cam = Scene.ViewpointStack()->Top();
  ASSERT_NE(Cam, nullptr);
  auto* Other = new TViewpointNode("Other");
  Scene.RootNode()->FdChildren->Add(Other);
  // Binding Other and then Cam again leaves Other directly below Cam, ready to take over. Without
  // the second call Other would already be on top and the removal would show nothing.
  Scene.ViewpointStack()->Set_Bind(Other, true);
  Scene.ViewpointStack()->Set_Bind(Cam, true);
  // The root's list may be the last holder of Cam, so the pointer is not used after this. The
  // rebuild in the next line has to drop the node from the stack by itself, as no event tells of
  // the removal.
  Scene.RootNode()->FdChildren->Remove(Cam);
  Scene.ChangedAll(false);
  EXPECT_EQ(Scene.ViewpointStack()->Top(), Other);
  EXPECT_TRUE(Other->IsBound);
}

TEST_F(SceneCoreTest, NodesRemovedByHandAreForgottenByTheRebuild) {
  TTempDir Dir;
  const std::string File = Dir / "shared.x3dv";
  WriteFile(File,
            "#X3D V3.3 utf8\nPROFILE Interchange\n"
            "DEF T Transform { children Shape { appearance DEF A Appearance { material DEF M Material { } }\n"
            "  geometry IndexedFaceSet { coordIndex [0 1 2] coord DEF P Coordinate { point [0 0 0, 1 0 0, 0 1 0] } } } }\n"
            "Shape { appearance USE A geometry Box { } }\n"
            "Transform { children DEF S3 Shape { geometry IndexedFaceSet { coordIndex [0 1 2] coord USE P } } }\n");
  TCountingScene Scene(nullptr);
  Scene.Load(FilenameToFileUrl(File));
  ASSERT_EQ(Scene.Shapes()->TraverseList(false).Count(), 3);
  // The nodes are looked up while the first Transform is still there. M and P are defined inside
  // it but USEd by the other two shapes, which is what keeps these pointers good after it goes.
  auto* Material = NamedNode<TMaterialNode>(Scene, "M");
  auto* Coords = NamedNode<TCoordinateNode>(Scene, "P");
  auto* S3 = NamedNode<TShapeNode>(Scene, "S3");
  // The Transform and its Shape go at once, without events; the Appearance, the Material and
  // the Coordinate live on below the other shapes.
  Scene.RootNode()->FdChildren->Remove(NamedNode(Scene, "T"));
  Scene.ChangedAll(false);
  ASSERT_EQ(Scene.Shapes()->TraverseList(false).Count(), 2);
  // Their changes reach only the shapes of the new tree (ASan: no item of the old one).
  Scene.GeometryChanges.clear();
  Material->FdDiffuseColor->Send(TVector3(1, 0, 0));
  Coords->FdPoint->Send(TVector3List{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}});
  // Two events are sent and one geometry change is expected. The colour changes no geometry, and
  // of the two shapes left only S3 uses the Coordinate, the other being a Box.
  ASSERT_EQ(Scene.GeometryChanges.size(), 1u);
  EXPECT_EQ(Scene.GeometryChanges[0].second, ShapeOf(Scene, S3->FdGeometry->Value()));
  // A geometry taken from its Shape by hand goes with its Coordinate.
  S3->FdGeometry->SetValue(nullptr);
  Scene.ChangedAll(false);
  EXPECT_EQ(Scene.Shapes()->TraverseList(false).Count(), 1);
}

// --- Shapes taken back by the rebuild

// What a shape stands for, comparable between scenes showing copies of one graph: its place
// (names above the geometry, the transformation), the boxes the scene asks for, the lights and
// effects of its state.
std::string ShapeSignature(TShape* Shape) {
  // The result is text because the scenes compared hold different copies of the nodes, whose
  // pointers could not match. The place is where the transformation puts the origin: for S1 below
  // T1 that is 1 0 0. A state without a light or effect list counts as 0, the same as an empty
  // list.
  const TX3DGraphTraverseState* State = Shape->OriginalState();
  const TBox3D Box = Shape->BoundingBox();
  const TBox3D Local = Shape->LocalBoundingBox();
  return Shape->DescriptiveName() + " at " + VecText(State->Transformation.Transform.TransformPoint(TVector3())) +
         " box " + VecText(Box.Data[0]) + " / " + VecText(Box.Data[1]) + " local " + VecText(Local.Data[1]) +
         " lights " + std::to_string(State->Lights() ? State->Lights()->Count() : 0) + " effects " +
         std::to_string(State->Effects() ? State->Effects()->Count() : 0);
}

std::vector<std::string> ShapeSignatures(TTavrelSceneCore& Scene) {
  std::vector<std::string> Result;
  for (TShape* Shape : Scene.Shapes()->TraverseList(false)) Result.push_back(ShapeSignature(Shape));
  return Result;
}

// The shapes of a scene of a copy of Scene's graph, built at once.
std::vector<std::string> FreshShapeSignatures(TTavrelSceneCore& Scene) {
  // The copy is given to Fresh, so building it leaves Scene's own graph and its associations
  // alone. The signatures are plain strings and stay good when Fresh is freed at the return.
  TTavrelSceneCore Fresh(nullptr);
  Fresh.LoadFromNode(static_cast<TX3DRootNode*>(Scene.RootNode()->DeepCopy()), true);
  return ShapeSignatures(Fresh);
}

// T1 and T2 each lead to one shape, T2 with a Group in between that can be moved whole. T3 has no
// children and serves as the place the edits move or add things to.
constexpr const char* ReuseGraph =
    "DEF T1 Transform { translation 1 0 0 children DEF S1 Shape { appearance Appearance { material Material { } }\n"
    "  geometry DEF B1 Box { size 1 1 1 } } }\n"
    "DEF T2 Transform { translation 0 5 0\n"
    "  children DEF G2 Group { children DEF S2 Shape { geometry DEF B2 Box { } } } }\n"
    "DEF T3 Transform { translation 0 0 9 }\n";

TEST_F(SceneCoreTest, RebuildTakesBackTheShapesOfPlacesMetAgainAndBuildsWhatAFreshSceneWould) {
  // What became of the shapes of B1 and B2: in the tree after the rebuild, freed by it, or freed
  // before it made its shapes (by an earlier rebuild, or detached by the write and freed as the
  // rebuild starts: their memory may serve a shape made since, not compared).
  enum TFate { Kept, Freed, FreedEarlier };
  struct TCase {
    const char* Name;
    // The edit of the graph (without events; the rebuild follows).
    void (*Edit)(TTavrelSceneCore& Scene);
    TFate S1Fate, S2Fate;
  };
  // The first fate is that of B1's shape below T1, the second that of B2's below T2. An edit that
  // touches only T1 must leave the second shape Kept: the rebuild may not throw away shapes of
  // places that did not change.
  const TCase Cases[] = {
      {"nothing changed", [](TTavrelSceneCore&) {}, Kept, Kept},
      {"translation set without an event",
       [](TTavrelSceneCore& S) { NamedNode<TTransformNode>(S, "T1")->FdTranslation->SetValue(TVector3(4, 0, 0)); },
       Kept, Kept},
      {"group moved below another transform",
       [](TTavrelSceneCore& S) {
         TX3DNode* G2 = NamedNode(S, "G2");
         // The group is in no list between Remove and Add. It is held over that gap, since
         // otherwise Remove would free it together with the shape nodes below it.
         G2->KeepExistingBegin();
         NamedNode<TTransformNode>(S, "T2")->FdChildren->Remove(G2);
         NamedNode<TTransformNode>(S, "T3")->FdChildren->Add(G2);
         G2->KeepExistingEnd();
       },
       Kept, Kept},
      {"light added beside the shape",
       [](TTavrelSceneCore& S) { NamedNode<TTransformNode>(S, "T1")->FdChildren->Add(new TPointLightNode()); }, Kept,
       Kept},
      {"effect added above the shape",
       [](TTavrelSceneCore& S) { NamedNode<TTransformNode>(S, "T1")->FdChildren->Add(new TEffectNode()); }, Freed,
       Kept},
      // The shape's state follows the write (it names the new appearance), so the rebuild finds
      // it as a fresh scene would make it.
      {"appearance replaced",
       [](TTavrelSceneCore& S) { NamedNode<TShapeNode>(S, "S1")->FdAppearance->SetValue(new TAppearanceNode()); },
       Kept, Kept},
      {"geometry replaced",
       [](TTavrelSceneCore& S) { NamedNode<TShapeNode>(S, "S1")->FdGeometry->SetValue(new TSphereNode()); },
       FreedEarlier, Kept},
      {"shape now met twice",
       [](TTavrelSceneCore& S) { NamedNode<TTransformNode>(S, "T3")->FdChildren->Add(NamedNode(S, "S1")); }, Kept,
       Kept},
      {"transform removed", [](TTavrelSceneCore& S) { S.RootNode()->FdChildren->Remove(NamedNode(S, "T2")); }, Kept,
       Freed},
      {"transform removed, rebuilt, then added again",
       [](TTavrelSceneCore& S) {
         // This edit runs a rebuild of its own while T2 is out of the graph. That one frees B2's
         // shape, leaving a single shape, and the later rebuild has to make a new one although the
         // node is the same as before.
         TX3DNode* T2 = NamedNode(S, "T2");
         T2->KeepExistingBegin();
         S.RootNode()->FdChildren->Remove(T2);
         S.ChangedAll();
         EXPECT_EQ(S.Shapes()->TraverseList(false).Count(), 1);
         S.RootNode()->FdChildren->Add(T2);
         T2->KeepExistingEnd();
       },
       Kept, FreedEarlier},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TTavrelSceneCore Scene(nullptr);
    Scene.LoadFromNode(scenetest::ReadClassic(ReuseGraph).release(), true);
    // The caches a reused shape must not carry over stale.
    ShapeSignatures(Scene);
    // These pointers are taken before the edit and afterwards only compared with what is in the
    // tree. They must not be read through, as some of the edits have the shapes freed.
    TShape* S1 = ShapeOf(Scene, NamedNode(Scene, "B1"));
    TShape* S2 = ShapeOf(Scene, NamedNode(Scene, "B2"));
    ASSERT_NE(S1, nullptr);
    ASSERT_NE(S2, nullptr);
    Case.Edit(Scene);
    Scene.ChangedAll();
    // The fresh scene copies the graph as edited, so this expects the full result of the edit and
    // needs no list of values for each case.
    EXPECT_EQ(ShapeSignatures(Scene), FreshShapeSignatures(Scene));
    // Only compared: a shape not taken back is freed.
    const TShapeList& All = Scene.Shapes()->TraverseList(false);
    for (const auto& [Shape, Fate] : {std::pair{S1, Case.S1Fate}, std::pair{S2, Case.S2Fate}})
      if (Fate != FreedEarlier) {
        EXPECT_EQ(All.IndexOf(Shape) >= 0, Fate == Kept);
      }
    // The transform items taken back carry their new state: a transform change afterwards
    // lands where it would in a fresh scene.
    for (const char* Name : {"T1", "T3"})
      NamedNode<TTransformNode>(Scene, Name)->FdTranslation->Send(TVector3(0, 7, 0));
    // The translations were sent as events, and their effect on the shapes may wait until this
    // call. T2 is not among the nodes changed, since one of the cases removes it from the graph.
    Scene.ProcessDelayedChanges();
    EXPECT_EQ(ShapeSignatures(Scene), FreshShapeSignatures(Scene));
    // Every node of the graph names only items of the new tree.
    Scene.RootNode()->EnumerateNodes(
        TX3DNodeProc::FromCallable(&Scene,
                                   [&](TX3DNode* N) {
                                     // During a rebuild the old items wait to be taken back. One
                                     // still waiting afterwards would belong to no tree, so no
                                     // node may lead to it.
                                     for (int32_t I = 0; I < TShapeTree::GetNodeAssociationCount(N); ++I)
                                       EXPECT_FALSE(TShapeTree::GetNodeAssociation(N, I)->InternalAwaitingReuse());
                                   }),
        false);
  }
}

TEST_F(SceneCoreTest, ShapeTakenBackCollidesAtItsNewPlace) {
  TTavrelSceneCore Scene(nullptr);
  // Set before loading, so that the shapes get their triangle octrees with the first build and S1
  // has one that the later rebuild could wrongly keep in place.
  Scene.SetPreciseCollisions(true);
  Scene.LoadFromNode(scenetest::ReadClassic(ReuseGraph).release(), true);
  TShape* S1 = ShapeOf(Scene, NamedNode(Scene, "B1"));
  ASSERT_NE(S1->InternalOctreeTriangles(), nullptr);
  // The ray goes along -Z from Z 10 at Y 0. B1 is 1 wide, so at translation 1 it covers X 0.5 to
  // 1.5, and after the move to -3 it covers -3.5 to -2.5. B2 lies around Y 5 and does not get in
  // the way.
  auto Hits = [&](float X) { return Scene.RayCollision({X, 0, 10}, {0, 0, -1}) != nullptr; };
  EXPECT_TRUE(Hits(1));
  // SetValue tells the scene nothing, so the new place is known only from the ChangedAll that
  // follows.
  NamedNode<TTransformNode>(Scene, "T1")->FdTranslation->SetValue(TVector3(-3, 0, 0));
  Scene.ChangedAll();
  // Stops the test unless the same shape came back. With a newly made one the ray checks would
  // pass without testing reuse at all.
  ASSERT_EQ(ShapeOf(Scene, NamedNode(Scene, "B1")), S1);
  EXPECT_TRUE(S1->Spatial().Contains(ssTriangles));
  EXPECT_FALSE(Hits(1));
  EXPECT_TRUE(Hits(-3));
  // Inside a Collision that ignores its children the shape keeps no triangles.
  auto* Collision = new TCollisionNode();
  // A Collision with enabled FALSE takes its children out of collisions. The shape is reused once
  // more, so it has to give up both the ssTriangles flag and the octree it already owns.
  Collision->FdEnabled->SetValue(false);
  TX3DNode* T1 = NamedNode(Scene, "T1");
  T1->KeepExistingBegin();
  Scene.RootNode()->FdChildren->Remove(T1);
  Collision->FdChildren->Add(T1);
  T1->KeepExistingEnd();
  Scene.RootNode()->FdChildren->Add(Collision);
  Scene.ChangedAll();
  ASSERT_EQ(ShapeOf(Scene, NamedNode(Scene, "B1")), S1);
  EXPECT_FALSE(S1->Spatial().Contains(ssTriangles));
  EXPECT_EQ(S1->InternalOctreeTriangles(), nullptr);
}


// A geometry written since the last rebuild, through each path a field is written by (most
// telling nobody): the rebuild's shapes answer as a fresh scene of the graph does (boxes,
// triangles, rays), and so do those of the rebuild after it.
constexpr const char* WrittenGeometryGraph =
    "Shape { geometry DEF BX Box { size 2 2 2 } }\n"
    "Transform { translation 10 0 0 children Shape { geometry DEF CY Cylinder { } } }\n"
    "Transform { translation 20 0 0 children Shape { geometry DEF EG ElevationGrid { xDimension 2 zDimension 2\n"
    "  height [ 0 0 0 0 ] } } }\n"
    "Transform { translation 30 0 0 children Shape { geometry DEF EX Extrusion { } } }\n"
    "Transform { translation 40 0 0 children Shape { geometry DEF FS IndexedFaceSet { coordIndex [ 0 1 2 -1 ]\n"
    "  coord DEF C Coordinate { point [ -1 -1 0, 1 -1 0, 0 1 0 ] } } } }\n";

// What a shape answers for its geometry, and the scene's ray answers along its row.
std::vector<std::string> GeometryAnswers(TTavrelSceneCore& Scene) {
  std::vector<std::string> Result;
  for (TShape* Shape : Scene.Shapes()->TraverseList(false)) {
    const TBox3D Local = Shape->LocalBoundingBox();
    const TBox3D Box = Shape->BoundingBox();
    // Counts the triangles really handed to the callback. It is recorded beside TrianglesCount,
    // which a shape may answer from a kept value, so a stale one of the two shows up in the
    // comparison.
    int64_t Delivered = 0;
    Shape->LocalTriangulate(TTriangleEvent::FromCallable(&Delivered, [&Delivered](TShape*, const TTriangle3&,
                                                                                const TTriangle3&, const TTriangle4&,
                                                                                const TFaceIndex&) { ++Delivered; }),
                            false);
    Result.push_back(Shape->DescriptiveName() + " local " + VecText(Local.Data[0]) + " / " + VecText(Local.Data[1]) +
                     " box " + VecText(Box.Data[0]) + " / " + VecText(Box.Data[1]) + " triangles " +
                     std::to_string(Shape->TrianglesCount()) + " delivered " + std::to_string(Delivered));
  }
  // The five shapes stand 10 apart from X 0 to 40, and the sweep goes 4 beyond them on both sides,
  // so a shape that grew is also met outside its old bounds. A step of 0.5 is exact in float, so
  // 44 is reached and there are 97 rays.
  for (float X = -4; X <= 44; X += 0.5f) {
    const std::unique_ptr<TRayCollision> Hit = Scene.RayCollision({X, 0.25f, 10}, {0, 0, -1});
    Result.push_back("ray " + std::to_string(X) + (Hit ? " at " + std::to_string(Hit->Distance) : " misses"));
  }
  return Result;
}

std::vector<std::string> FreshGeometryAnswers(TTavrelSceneCore& Scene) {
  TTavrelSceneCore Fresh(nullptr);
  // The fresh scene gets the same collision setting as the scenes it is compared with, so that the
  // rays are answered in the same way in both.
  Fresh.SetPreciseCollisions(true);
  Fresh.LoadFromNode(static_cast<TX3DRootNode*>(Scene.RootNode()->DeepCopy()), true);
  return GeometryAnswers(Fresh);
}

// Writes a field the way a file does, through the lexer and the field's own Parse and without a
// setter. Lexer and reader are given the same version, so the text is split and interpreted by one
// set of rules.
void ParseInto(TX3DField* Field, const std::string& Text) {
  TX3DReader Reader("", TX3DVersion{4, 0});
  std::unique_ptr<TX3DLexer> Lexer = TX3DLexer::CreateForString(Text, Reader.Version());
  Field->Parse(*Lexer, Reader, false);
}

TEST_F(SceneCoreTest, RebuildAnswersForAGeometryWrittenSinceAsAFreshSceneDoes) {
  struct TCase {
    const char* Name;
    void (*Write)(TTavrelSceneCore& Scene);
  };
  // The cases write by a setter, by parsing, or in place through Items(), where a plain assignment
  // to an element runs no code of the field. For the Box, size 6 moves the sides from X 1 to 3, so
  // the ray at X 2 misses before the write and hits after it.
  const TCase Cases[] = {
      {"Box size, setter", [](TTavrelSceneCore& S) { NamedNode<TBoxNode>(S, "BX")->FdSize->SetValue({6, 6, 6}); }},
      {"Cylinder side, setter", [](TTavrelSceneCore& S) { NamedNode<TCylinderNode>(S, "CY")->FdSide->SetValue(false); }},
      {"Cylinder height, read into the node",
       [](TTavrelSceneCore& S) { ParseInto(NamedNode<TCylinderNode>(S, "CY")->FdHeight, "5"); }},
      {"ElevationGrid height, in place",
       [](TTavrelSceneCore& S) { NamedNode<TElevationGridNode>(S, "EG")->FdHeight->Items()[3] = 3; }},
      {"Extrusion spine, setter",
       [](TTavrelSceneCore& S) {
         NamedNode<TExtrusionNode>(S, "EX")->FdSpine->SetItems(TVector3List{{0, -2, 0}, {0, 3, 0}});
       }},
      {"Extrusion cross section, in place",
       [](TTavrelSceneCore& S) { NamedNode<TExtrusionNode>(S, "EX")->FdCrossSection->Items()[0] = {3, 3}; }},
      {"Coordinate point, in place",
       [](TTavrelSceneCore& S) { NamedNode<TCoordinateNode>(S, "C")->FdPoint->Items()[1] = {4, -1, 0}; }},
      {"IndexedFaceSet coord cleared",
       [](TTavrelSceneCore& S) { NamedNode<TIndexedFaceSetNode>(S, "FS")->FdCoord->SetValue(nullptr); }},
      {"IndexedFaceSet coord given another node",
       [](TTavrelSceneCore& S) {
         // The new node has its points before the face set gets it, so the only write to the old
         // graph is the exchange of the node. The triangle grows from 2 to 6 wide.
         auto* Coord = new TCoordinateNode();
         Coord->FdPoint->SetItems(TVector3List{{-3, -3, 0}, {3, -3, 0}, {0, 3, 0}});
         NamedNode<TIndexedFaceSetNode>(S, "FS")->FdCoord->SetValue(Coord);
       }},
  };
  // Nothing written: the shapes taken back keep what they made (reading moves no counter), but
  // for those drawn through a proxy with a state of its own (made again at every rebuild).
  {
    TTavrelSceneCore Scene(nullptr);
    Scene.SetPreciseCollisions(true);
    Scene.LoadFromNode(scenetest::ReadClassic(WrittenGeometryGraph).release(), true);
    // Fills the caches first. Without this there would be no triangle count or local box for the
    // rebuild to keep.
    GeometryAnswers(Scene);
    std::vector<std::pair<TTriangleOctree*, TShapeValidities>> Kept;
    // Octree and valid flags are noted by position in the tree, so the comparison below relies on
    // the rebuild giving the shapes in the same order.
    for (TShape* Shape : Scene.Shapes()->TraverseList(false))
      Kept.emplace_back(Shape->InternalOctreeTriangles(), Shape->Validities());
    Scene.ChangedAll();
    size_t I = 0;
    for (TShape* Shape : Scene.Shapes()->TraverseList(false)) {
      SCOPED_TRACE(Shape->DescriptiveName());
      // A proxy with its own state is made anew by the rebuild, so what was derived from it cannot
      // be expected to survive. The index still advances for such a shape, which keeps the later
      // ones beside their own entries.
      if (!Shape->ProxyStateIfMade()) {
        EXPECT_EQ(Shape->InternalOctreeTriangles(), Kept.at(I).first);
        EXPECT_TRUE(Shape->Validities().Contains(svTrianglesCount));
        EXPECT_TRUE(Shape->Validities().Contains(svLocalBBox));
      }
      ++I;
    }
  }
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TTavrelSceneCore Scene(nullptr);
    Scene.SetPreciseCollisions(true);
    Scene.LoadFromNode(scenetest::ReadClassic(WrittenGeometryGraph).release(), true);
    // Every cache the shapes keep, filled before the write.
    const std::vector<std::string> Before = GeometryAnswers(Scene);
    Case.Write(Scene);
    Scene.ChangedAll();
    const std::vector<std::string> Fresh = FreshGeometryAnswers(Scene);
    // The write must be visible in at least one answer. Otherwise a shape with stale caches would
    // also pass the comparison in the next line.
    EXPECT_NE(Fresh, Before);
    EXPECT_EQ(GeometryAnswers(Scene), Fresh);
    // A second rebuild with nothing written in between. It would show a shape that answered
    // rightly once but went back to something kept from before the write.
    Scene.ChangedAll();
    EXPECT_EQ(GeometryAnswers(Scene), Fresh);
  }
}
// --- Bad input

TEST_F(SceneCoreTest, MissingFileRaisesAndKeepsTheGraph) {
  TTavrelSceneCore Scene(nullptr);
  const std::string Url = SceneDataUrl("scene.x3dv");
  Scene.Load(Url);
  // The root pointer is kept to show that the failed load left the very same graph in place, not
  // one read again. The new file must therefore be read before the old graph is given up.
  TX3DRootNode* Root = Scene.RootNode();
  EXPECT_THROW(Scene.Load(SceneDataUrl("no-such-file.x3dv")), Exception);
  EXPECT_EQ(Scene.RootNode(), Root);
  EXPECT_EQ(Scene.Url(), Url);
  EXPECT_EQ(Scene.Shapes()->ShapesCountFiltered(false), 5);
}

TEST_F(SceneCoreTest, TruncatedFilesRaiseOrLoad) {
  TTempDir Dir;
  for (const char* Name : {"scene.x3dv", "scene.x3d"}) {
    const std::string Text = ReadFile(SceneDataFile(Name));
    // The cuts depend on a text of some length: Text.size() - 8 is unsigned and would wrap to a
    // huge number for a shorter one, and the fixed cuts would run into the fractions.
    ASSERT_GT(Text.size(), 100u);
    for (size_t Cut : {size_t{0}, size_t{1}, size_t{20}, Text.size() / 3, Text.size() / 2, Text.size() * 4 / 5,
                       Text.size() - 8}) {
      SCOPED_TRACE(std::string(Name) + " cut at " + std::to_string(Cut));
      // The cut goes in front, so the name keeps the ending of its encoding and each cut has its
      // own file.
      const std::string File = Dir / (std::to_string(Cut) + Name);
      WriteFile(File, Text.substr(0, Cut));
      TWarnings Warnings;
      TTavrelSceneCore Scene(nullptr);
      // Both outcomes are allowed, but nothing in between: a load that returns has a root, and one
      // that raises leaves this new scene without any. An exception of another type is not caught
      // here and fails the test.
      try {
        Scene.Load(FilenameToFileUrl(File));
        EXPECT_NE(Scene.RootNode(), nullptr);
      } catch (const Exception&) {
        EXPECT_EQ(Scene.RootNode(), nullptr);
      }
    }
  }
}

// A group freed by a write while the group below it lives on elsewhere (USEd): the shapes of
// the place that went name none of its nodes (their names are read afterwards: ASan), before the
// rebuild and after it, which leaves the place that stays.
TEST_F(SceneCoreTest, ShapesOfAPlaceWhoseGroupWentNameNoneOfItsNodes) {
  // The removal is tried with and without telling the scene, since the old shape leaves the tree
  // at a different moment: at once when told, otherwise only at the rebuild.
  for (const bool Told : {false, true}) {
    SCOPED_TRACE(Told ? "told" : "not told");
    TTavrelSceneCore Scene(nullptr);
    Scene.LoadFromNode(scenetest::ReadClassic("DEF G1 Group { children DEF A Group { children DEF S Shape { "
                                              "geometry Box { } } } }\n"
                                              "DEF G2 Group { children USE A }\n")
                           .release(),
                       true);
    ASSERT_EQ(Scene.Shapes()->TraverseList(false).Count(), 2);
    for (TShape* Shape : Scene.Shapes()->TraverseList(false)) EXPECT_NE(Shape->DescriptiveName().find("S/"), std::string::npos);
    TMFNode* Children = Scene.RootNode()->FdChildren;
    // G1 had no other parent and is freed here. A is also a child of G2, so it lives on together
    // with the shape node and the Box that both places share.
    Children->Remove(NamedNode(Scene, "G1"));
    if (Told) Children->Changed();
    // Building the names is the actual test: it reads the nodes each shape refers to, and a shape
    // still referring to G1 would read freed memory.
    std::vector<std::string> Names;
    for (TShape* Shape : Scene.Shapes()->TraverseList(false)) Names.push_back(Shape->DescriptiveName());
    if (Told) {
      EXPECT_EQ(Names, std::vector<std::string>{"G2/A/S/Box"});
    } else {
      // The shape of the place that went is drawn until the rebuild, named without its group.
      EXPECT_EQ(Names.size(), 2u);
      // Exactly one of the two must carry the full name of the place that stays. The name of the
      // other is left open, as long as it can be read and is not the same.
      EXPECT_EQ(std::count(Names.begin(), Names.end(), "G2/A/S/Box"), 1);
    }
    Scene.ChangedAll();
    EXPECT_EQ(ShapeSignatures(Scene), FreshShapeSignatures(Scene));
  }
}

}  // namespace
}  // namespace scenecoretest
