// The scene's collision queries (octree and box answers, the box move rules), the switch of its
// spatial structures, the shadow-volume light, exposed transforms, the Inline of an export and
// the deprecated "Spatial" design value.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "scene/TavrelInternalShadowVolumes.h"
#include "scene/TavrelInternalShapeOctree.h"
#include "scene/TavrelSceneTestUtils.h"
#include "scene/TavrelShapesTestUtils.h"
#include "x3d/nodes/X3DImportExport.h"

namespace scenecollisionstest {
namespace {

using namespace tavrel;
using scenecoretest::NamedNode;
using scenecoretest::SceneTestBase;
using scenecoretest::TWarnings;
using tavrel::testing::TTempDir;
using tavrel::testing::WriteFile;

using SceneCollisionsTest = SceneTestBase;

// Parses the body as classic X3D and hands the root over to the scene: after release() the test no
// longer frees it. Set PreciseCollisions before or after; the scene accepts either order.
void ShowClassic(TTavrelSceneCore& Scene, const std::string& Body) {
  Scene.LoadFromNode(scenetest::ReadClassic(Body).release(), true);
}

// Two unit boxes at opposite corners: the scene's box is -5.5 .. 5.5 in X and Y, -0.5 .. 0.5 in
// Z, empty in its middle.
const char* TwoBoxes =
    "Transform { translation -5 -5 0 children Shape { geometry Box { size 1 1 1 } } } "
    "Transform { translation 5 5 0 children Shape { geometry Box { size 1 1 1 } } }";

// Compares the whole text, not a part of it, and ignores the category, so a reworded message fails
// the tests that name it.
bool HasWarning(const TWarnings& W, const std::string& Message) {
  for (const auto& [Category, Text] : W.Items)
    if (Text == Message) return true;
  return false;
}

// Runs the same queries with and without PreciseCollisions. In the empty middle the two answers
// differ, and on a box they agree in distance but only the octree can name a triangle.
TEST_F(SceneCollisionsTest, PreciseCollisionsChooseTheOctreeOverTheBox) {
  for (bool Precise : {false, true}) {
    SCOPED_TRACE(Precise);
    TTavrelSceneCore Scene(nullptr);
    Scene.SetPreciseCollisions(Precise);
    ShowClassic(Scene, TwoBoxes);
    // Through the empty middle: only the box answers.
    std::unique_ptr<TRayCollision> Hit = Scene.RayCollision({0, 0, -10}, {0, 0, 1});
    // The ray passes between the two boxes. The octree finds no triangle, while the scene's
    // bounding box spans the gap and stops it.
    EXPECT_EQ(Hit != nullptr, !Precise);
    if (Hit) {
      ASSERT_EQ(Hit->Count(), 1);
      // A box answer names the scene itself as the item hit and has no triangle, so users of a hit
      // must expect a null Triangle.
      EXPECT_EQ((*Hit)[0].Item, &Scene);
      EXPECT_EQ((*Hit)[0].Triangle, nullptr);
      // From Z = -10 to the near side of the box at Z = -0.5 is 9.5, and the point reported is on
      // that side.
      EXPECT_FLOAT_EQ(Hit->Distance, 9.5f);
      EXPECT_TRUE(TVector3::Equals((*Hit)[0].Point, {0, 0, -0.5f}));
    }
    EXPECT_EQ(Scene.SphereCollision({0, 0, 0}, 0.5f, nullptr), !Precise);
    EXPECT_EQ(Scene.BoxCollision(Box3D({-1, -1, -1}, {1, 1, 1}), nullptr), !Precise);
    EXPECT_EQ(Scene.PointCollision2D({0, 0}, nullptr), !Precise);
    EXPECT_EQ(Scene.SegmentCollision({-1, 0, 0}, {1, 0, 0}, nullptr, false), !Precise);
    float Height;
    const TTriangle* Ground;
    // The second vector points up, so the ground is looked for towards -Z, below the position.
    EXPECT_EQ(Scene.HeightCollision({0, 0, 3}, {0, 0, 1}, nullptr, Height, Ground), !Precise);

    // On a box both answer; the octree with its triangle.
    Hit = Scene.RayCollision({5, 5, -10}, {0, 0, 1});
    ASSERT_NE(Hit, nullptr);
    EXPECT_FLOAT_EQ(Hit->Distance, 9.5f);
    EXPECT_EQ((*Hit)[0].Triangle != nullptr, Precise);
    EXPECT_TRUE(Scene.HeightCollision({5, 5, 3}, {0, 0, 1}, nullptr, Height, Ground));
    // From Z = 3 down to the box top at Z = 0.5 is 2.5, the same with both methods here because
    // the unit box and the scene's box share their top.
    EXPECT_FLOAT_EQ(Height, 2.5f);
    EXPECT_EQ(Ground != nullptr, Precise);
    TCollisionDetails Details;
    // An entry is put in beforehand to show that the query clears the list first. Had it only
    // appended, the count would be 2, with null in front.
    Details.Add(nullptr);
    EXPECT_TRUE(Scene.SphereCollision2D({5, 5}, 0.1f, nullptr, &Details));
    ASSERT_EQ(Details.Count(), 1);
    EXPECT_EQ(Details.Items(0), &Scene);

    // A triangle the ignore function rejects is no hit (the scene is the sender).
    const TTriangleIgnoreFunc IgnoreAll =
        TTriangleIgnoreFunc::FromCallable(&Scene, [&](TTavrelTransform* Sender, const TTriangle*) {
          EXPECT_EQ(Sender, &Scene);
          return true;
        });
    // The function judges triangles, and the box answer has none to offer. So rejecting everything
    // removes the precise hit, but the bounding box still stops the ray.
    EXPECT_EQ(Scene.RayCollision({5, 5, -10}, {0, 0, 1}, IgnoreAll) == nullptr, Precise);

    // A scene that does not collide answers nothing; a line of sight still meets it.
    Scene.SetCollides(false);
    EXPECT_FALSE(Scene.SphereCollision({5, 5, 0}, 0.5f, nullptr));
    EXPECT_FALSE(Scene.HeightCollision({5, 5, 3}, {0, 0, 1}, nullptr, Height, Ground));
    // When no ground is found, Height is the largest float, not zero or the value left from the
    // last query, so that a comparison with a limit treats the ground as far away.
    EXPECT_EQ(Height, 3.4028235e38f);
    EXPECT_FALSE(Scene.SegmentCollisionLocal({5, 5, -3}, {5, 5, 3}, nullptr, false));
    // The last argument marks a line of sight. It leaves aside whether the scene collides, so the
    // same segment that was free one line above is blocked here.
    EXPECT_TRUE(Scene.SegmentCollisionLocal({5, 5, -3}, {5, 5, 3}, nullptr, true));
    TVector3 NewPos;
    // The move goes straight through the box and is allowed, since a scene that does not collide
    // must not hold anyone back.
    EXPECT_TRUE(Scene.MoveCollisionLocal({5, 5, -3}, {5, 5, 3}, NewPos, true, 0.1f, {}, {}, nullptr));
  }
}

TEST_F(SceneCollisionsTest, BoxMoveRules) {
  // A box -1 .. 1 whose middle point is its centre; a sphere of radius 0.5 or a box of 0.5.
  struct TCase {
    TVector3 Old, New;
    bool Allowed;
  };
  // The moving body's radius counts: with 0.5 around the point, the box of 1 reaches to 1.5. That
  // is why 1.2 is inside, so 3 -> 1.2 enters and 1.2 -> 3 leaves. Someone caught inside may move
  // only away from the middle: 0.5 -> 0.8 passes, 0.8 -> 0.5 does not.
  const TCase Cases[] = {
      {{3, 0, 0}, {1.2f, 0, 0}, false},   // entering
      {{0.5f, 0, 0}, {0.8f, 0, 0}, true},  // inside, away from the middle
      {{0.8f, 0, 0}, {0.5f, 0, 0}, false}, // inside, towards the middle
      {{1.2f, 0, 0}, {3, 0, 0}, true},     // leaving
      {{-3, 0, 0}, {3, 0, 0}, false},      // through
      {{3, 0, 0}, {3, 3, 0}, true},        // past
  };
  TTavrelSceneCore Scene(nullptr);
  ShowClassic(Scene, "Shape { geometry Box { size 2 2 2 } }");
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Old.ToString() + " -> " + C.New.ToString());
    TVector3 NewPos;
    EXPECT_EQ(Scene.MoveCollision(C.Old, C.New, NewPos, true, 0.5f, {}, {}, nullptr), C.Allowed);
    if (C.Allowed) {
      // An allowed move is taken over bit for bit. The box rules neither shorten the step nor let
      // it slide.
      EXPECT_TRUE(TVector3::PerfectlyEquals(NewPos, C.New));
    }
    EXPECT_EQ(Scene.MoveAllowed(C.Old, C.New, true, 0.5f, {}, {}, nullptr), C.Allowed);
    const TVector3 Half{0.5f, 0.5f, 0.5f};
    // The same rules for a body given by its box. The radius is 0, and the old and new boxes reach
    // 0.5 to each side, so each case must end as it does with the sphere.
    EXPECT_EQ(Scene.MoveAllowed(C.Old, C.New, false, 0, Box3D(C.Old - Half, C.Old + Half),
                                Box3D(C.New - Half, C.New + Half), nullptr),
              C.Allowed);
  }
}

TEST_F(SceneCollisionsTest, SpatialFollowsPreciseCollisions) {
  TTavrelSceneCore Scene(nullptr);
  // The third shape is drawn but does not collide, which sets the two octrees apart: 2 shapes for
  // collisions, 3 for rendering.
  ShowClassic(Scene, std::string(TwoBoxes) + " Shape { collision \"NONE\" geometry Sphere { } }");
  const TShapeList& All = Scene.Shapes()->TraverseList(false);
  ASSERT_EQ(All.Count(), 3);
  // PreciseCollisions is off by default, so no structure is asked for and the octree getter
  // answers null instead of building one.
  EXPECT_TRUE(Scene.Spatial().Empty());
  EXPECT_EQ(Scene.OctreeDynamicCollisions(), nullptr);
  Scene.SetPreciseCollisions(true);
  EXPECT_TRUE((Scene.Spatial() == TSceneSpatialStructures{ssRendering, ssDynamicCollisions}));
  // At once for the collidable shapes; the shape octrees on first use.
  EXPECT_TRUE(All[0]->Spatial().Contains(ssTriangles));
  EXPECT_TRUE(All[1]->Spatial().Contains(ssTriangles));
  // The shape with collision NONE gets no triangle octree, as nothing would ever query it.
  EXPECT_FALSE(All[2]->Spatial().Contains(ssTriangles));
  ASSERT_NE(Scene.OctreeDynamicCollisions(), nullptr);
  EXPECT_EQ(Scene.OctreeDynamicCollisions()->ShapesList().Count(), 2);
  ASSERT_NE(Scene.OctreeRendering(), nullptr);
  EXPECT_EQ(Scene.OctreeRendering()->ShapesList().Count(), 3);
  EXPECT_EQ(Scene.ShapeOctreeLimits()->MaxDepth, 5);
  // Turning it off has to free the octrees, not just clear the flags, so both the scene's octree
  // and that of the shape's triangles are checked.
  Scene.SetPreciseCollisions(false);
  EXPECT_EQ(Scene.OctreeRendering(), nullptr);
  EXPECT_FALSE(All[0]->Spatial().Contains(ssTriangles));
  EXPECT_EQ(All[0]->InternalOctreeTriangles(), nullptr);

  // Preparing builds what Spatial asks for, and the shadow-volume edges.
  Scene.SetPreciseCollisions(true);
  TPrepareParams Params;
  // Spatial is switched on before this call, because prSpatial builds only the structures that are
  // asked for at the time.
  Scene.PrepareResources(TPrepareResourcesOptions{prBoundingBox, prShadowVolume, prSpatial}, Params);
  EXPECT_TRUE(Scene.Validities().Contains(fvBoundingBox));
  // The edges are prepared for the shape with collision NONE too, since shadows do not depend on
  // whether a shape collides.
  for (TShape* S : All) EXPECT_TRUE(S->InternalShadowVolumes()->Validities().Contains(svEdges));
}

TEST_F(SceneCollisionsTest, EmptySceneHasNoBoxAndNoCollisions) {
  for (bool Precise : {false, true}) {
    TTavrelSceneCore Scene(nullptr);
    Scene.SetPreciseCollisions(Precise);
    // A group without shapes leaves the tree empty, and the scene's box is then empty as well, not
    // a box of size zero at the origin.
    ShowClassic(Scene, "Group { }");
    EXPECT_TRUE(Scene.LocalBoundingBox().IsEmpty());
    EXPECT_EQ(Scene.RayCollision({0, 0, -10}, {0, 0, 1}), nullptr);
    // Even a sphere this large meets nothing: an empty box must be recognised before any distance
    // to it is computed.
    EXPECT_FALSE(Scene.SphereCollision({0, 0, 0}, 100, nullptr));
    float Height;
    const TTriangle* Ground;
    EXPECT_FALSE(Scene.HeightCollision({0, 0, 0}, {0, 1, 0}, nullptr, Height, Ground));
    EXPECT_EQ(Height, 3.4028235e38f);
  }
  // A scene that does not exist has no box of its own.
  TTavrelSceneCore Scene(nullptr);
  ShowClassic(Scene, TwoBoxes);
  EXPECT_FALSE(Scene.ShapesLocalBoundingBox().IsEmpty());
  // The shapes are still loaded here. Only the flag changes, and the box is reported empty while
  // it is off.
  Scene.SetExists(false);
  EXPECT_TRUE(Scene.ShapesLocalBoundingBox().IsEmpty());
}

TEST_F(SceneCollisionsTest, MainLightForShadowsIsTheFirstMainShadowVolumesLight) {
  struct TCase {
    const char* Body;
    bool Exists;
    TVector4 Light;
  };
  // First row: the leading PointLight lacks shadowVolumesMain and is passed over, and the next
  // gives (1, 0, 0) + (0, 2, 0) with W = 1 for a position. Second row: a quarter turn about X
  // takes (0, 0, -2) to (0, 2, 0), scaled to length 1, with W = 0 for a direction, so the
  // translation by 5 has no effect. Third row: shadowVolumesMain without shadowVolumes does not
  // count.
  const TCase Cases[] = {
      {"PointLight { shadowVolumes TRUE } "
       "Transform { translation 1 0 0 children PointLight { location 0 2 0 shadowVolumes TRUE shadowVolumesMain TRUE } } "
       "DirectionalLight { shadowVolumes TRUE shadowVolumesMain TRUE }",
       true,
       {1, 2, 0, 1}},
      {"Transform { translation 5 0 0 rotation 1 0 0 1.5707964 children "
       "DirectionalLight { direction 0 0 -2 shadowVolumes TRUE shadowVolumesMain TRUE } }",
       true,
       {0, 1, 0, 0}},
      {"PointLight { shadowVolumesMain TRUE } Shape { geometry Box { } }", false, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Body);
    TTavrelSceneCore Scene(nullptr);
    ShowClassic(Scene, C.Body);
    // Filled with a value that no row expects, so a light that was found but not written out
    // cannot pass.
    TVector4 Light{9, 9, 9, 9};
    EXPECT_EQ(Scene.MainLightForShadows(Light), C.Exists);
    if (C.Exists) {
      EXPECT_TRUE(TVector4::Equals(Light, C.Light)) << Light.ToString();
    }
    // Holds for the row without a light too: that there is none is also a result worth keeping,
    // and it saves another search on the next call.
    EXPECT_TRUE(Scene.Validities().Contains(fvMainLightForShadows));
  }
}

// --- Exposed transforms

class TExposeFixture : public SceneCollisionsTest {
 protected:
  // Builds one transform for each case: names that need changing (Bone.1 and 1st), a node placed
  // twice, a node without shapes and a node that sits outside the shapes tree.
  void SetUp() override {
    // Owner frees the scene when the fixture goes, so Scene is a plain pointer and no test deletes
    // it.
    Scene = new TTavrelSceneCore(&Owner);
    // A transform the shape tree does not reach (in a field of a script).
    TX3DRootNode* Root =
        scenetest::ReadClassic("Script { initializeOnly SFNode n DEF Hidden Transform { } }").release();
    Bone = new TTransformNode("Bone.1");
    Bone->FdTranslation->SetValue(TVector3(1, 2, 3));
    Bone->FdChildren->Add(Box());
    Root->FdChildren->Add(Bone);
    auto* First = new TTransformNode("1st");
    First->FdChildren->Add(Box());
    Root->FdChildren->Add(First);
    Twice = new TTransformNode("Twice");
    Twice->FdChildren->Add(Box());
    Root->FdChildren->Add(Twice);
    // The same node is added a second time. It then has two places in the shapes tree and so no
    // single transformation.
    Root->FdChildren->Add(Twice);
    Root->FdChildren->Add(new TTransformNode("NoShapes"));
    Scene->LoadFromNode(Root, true);
  }
  // Returns a new node that belongs to nobody yet. The caller has to put it into a children field
  // at once, as all callers here do.
  static TShapeNode* Box() {
    auto* S = new TShapeNode;
    S->FdGeometry->SetValue(new TBoxNode);
    return S;
  }
  // Looks only among the direct children of the scene and answers null if none has the name, so
  // callers check the result before they use it.
  TTavrelTransform* Child(const std::string& Name) {
    for (TTavrelTransform* C : Scene->List())
      if (C->Name() == Name) return C;
    return nullptr;
  }
  // Replaces the whole list of names: a name left out of a later call is withdrawn, not kept from
  // the earlier one.
  void Expose(std::initializer_list<const char*> Names) {
    TTavrelStringList L;
    for (const char* N : Names) L.Add(N);
    Scene->SetExposeTransforms(L);
  }
  TComponent Owner{nullptr};
  TTavrelSceneCore* Scene = nullptr;
  TTransformNode* Bone = nullptr;
  TTransformNode* Twice = nullptr;
};

TEST_F(TExposeFixture, NamesBecomeChildTransformsThatFollowTheNodes) {
  // Child names have to be valid component names: the dot turns into an underscore, and a leading
  // digit gets one in front. In the third name, the two accented letters take two bytes each in
  // UTF-8, which makes four underscores after Ko.
  EXPECT_EQ(Scene->ExposedTransformChildName("Bone.1"), "Bone_1");
  EXPECT_EQ(Scene->ExposedTransformChildName("1st"), "_1st");
  EXPECT_EQ(Scene->ExposedTransformChildName("Kość"), "Ko____");  // byte by byte

  TWarnings Warnings;
  // Four names give two items and one warning: B is not in the model, and the empty name is
  // skipped without a word.
  Expose({"Bone.1", "1st", "B", ""});
  EXPECT_TRUE(HasWarning(Warnings, "No TTransformNode (bone) named \"B\" found in model")) << Warnings.Last();
  EXPECT_EQ(Warnings.Count(), 1u);
  ASSERT_EQ(Scene->ExposedTransforms().Count(), 2);
  TTavrelTransform* BoneChild = Child("Bone_1");
  ASSERT_NE(BoneChild, nullptr);
  ASSERT_NE(Child("_1st"), nullptr);
  // A child belongs to the owner of the scene, not to the scene, as other components of the same
  // design do.
  EXPECT_EQ(BoneChild->Owner(), &Owner);
  EXPECT_TRUE(TVector3::Equals(BoneChild->Translation(), {1, 2, 3}));

  // The child follows the node when the scene processes its transform changes.
  Bone->FdTranslation->Send(TVector3(4, 5, 6));
  // The child's translation is updated together with the waiting transforms, so right after Send
  // it may still have the old value.
  Scene->ProcessDelayedChanges();
  EXPECT_TRUE(TVector3::Equals(BoneChild->Translation(), {4, 5, 6}));

  // A new prefix renames the children; a name leaving the list removes its item only.
  Scene->SetExposeTransformsPrefix("Rig");
  EXPECT_EQ(BoneChild->Name(), "RigBone_1");
  Expose({"Bone.1"});
  EXPECT_EQ(Scene->ExposedTransforms().Count(), 1);
  // The item of 1st is gone, but its child stays in the scene. With the prefix, its name no longer
  // begins with a digit, so the underscore of _1st is dropped.
  ASSERT_NE(Child("Rig1st"), nullptr);
  // The same name again keeps the item.
  const TExposedTransform* Item = Scene->ExposedTransforms().Items[0].get();
  Expose({"Bone.1"});
  EXPECT_EQ(Scene->ExposedTransforms().Items[0].get(), Item);
  // Freeing the child drops its item.
  delete BoneChild;
  EXPECT_EQ(Scene->ExposedTransforms().Count(), 0);
}

TEST_F(TExposeFixture, NodesWithoutOneTransformationWarnOnce) {
  TWarnings Warnings;
  Expose({"Twice", "Hidden", "NoShapes"});
  EXPECT_TRUE(HasWarning(Warnings, "Exposed transformation (bone) \"Twice\" is present mutliple times in the shapes "
                                   "tree, it has no single transformation"))
      << Warnings.Last();
  EXPECT_TRUE(HasWarning(Warnings, "Exposed transformation (bone) \"Hidden\" is not present in the shapes tree "
                                   "(which usually means it has no shapes), transformation is not updated"))
      << Warnings.Last();
  // Three names, two warnings: NoShapes has its one place in the tree and gets none. All three
  // still get an item, so a warning does not withdraw the name.
  EXPECT_EQ(Warnings.Count(), 2u);
  EXPECT_EQ(Scene->ExposedTransforms().Count(), 3);
  // A later change of the doubled node runs the update again. The count must stay at 2, or an
  // animated node would log a warning on each frame.
  Twice->FdTranslation->Send(TVector3(1, 0, 0));
  Scene->ProcessDelayedChanges();
  EXPECT_EQ(Warnings.Count(), 2u);
  // A transform without children still has its one place in the shape tree.
  EXPECT_TRUE(TVector3::PerfectlyEquals(Child("NoShapes")->Translation(), TVector3()));
}

TEST_F(SceneCollisionsTest, SceneWithoutOwnerOwnsItsExposedChildren) {
  // Tried with a scene on the stack and one on the heap, as the children must be freed with the
  // scene in both cases and no other owner would do it.
  for (bool OnHeap : {false, true}) {
    auto* Root = new TX3DRootNode;
    Root->FdChildren->Add(new TTransformNode("B"));
    std::unique_ptr<TTavrelSceneCore> Heap;
    TTavrelSceneCore Stack(nullptr);
    TTavrelSceneCore* Scene = &Stack;
    if (OnHeap) {
      Heap = std::make_unique<TTavrelSceneCore>(nullptr);
      Scene = Heap.get();
    }
    Scene->LoadFromNode(Root, true);
    TTavrelStringList Names;
    Names.Add("B");
    Scene->SetExposeTransforms(Names);
    ASSERT_EQ(Scene->Count(), 1);
    // With no owner to pass on, the scene itself becomes the owner of the child.
    EXPECT_EQ(Scene->Items(0)->Owner(), Scene);
  }
}

// --- Export and design files

TEST_F(SceneCollisionsTest, ExportIsAnInlineOfTheUrl) {
  TTempDir Dir;
  const std::string File = Dir / "model.x3dv";
  WriteFile(File, "#X3D V3.3 utf8\nPROFILE Interchange\nDEF Clock TimeSensor { }\nEXPORT Clock AS Walk\n");
  TTavrelSceneCore Scene(nullptr);
  Scene.SetName("S");
  // Nothing has been loaded, so there is no URL to refer to and the result is null.
  EXPECT_EQ(Scene.InternalBuildNodeInside(), nullptr);
  Scene.Load(FilenameToFileUrl(File));
  const std::string Url = FilenameToFileUrl(File);

  struct TCase {
    const char* AutoAnimation;
    bool Group;
  };
  // Only a name the file exports calls for a group. Run is not exported, so it gives the plain
  // Inline, just like the empty name. Walk is the exported alias; the node's own name, Clock, does
  // not count outside the file.
  for (const TCase& C : {TCase{"", false}, TCase{"Run", false}, TCase{"Walk", true}}) {
    SCOPED_TRACE(C.AutoAnimation);
    Scene.SetAutoAnimation(C.AutoAnimation);
    // The caller owns the node that is built, and each call makes a new one.
    std::unique_ptr<TX3DNode> Node(Scene.InternalBuildNodeInside());
    ASSERT_NE(Node, nullptr);
    TInlineNode* Inline = dynamic_cast<TInlineNode*>(Node.get());
    if (C.Group) {
      auto* Group = dynamic_cast<TGroupNode*>(Node.get());
      ASSERT_NE(Group, nullptr);
      EXPECT_EQ(Group->X3DName(), "S_Group");
      ASSERT_EQ(Group->FdChildren->Count(), 1);
      // From here Inline is the child of the group, so the checks of name and URL at the end serve
      // both forms.
      Inline = dynamic_cast<TInlineNode*>(Group->FdChildren->Items(0));
      ASSERT_EQ(Group->ImportsCount(), 1);
      auto* Import = dynamic_cast<TX3DImport*>(Group->Imports(0));
      ASSERT_NE(Import, nullptr);
      // The import ties the names together: it has to refer to the Inline by its exact name,
      // S_Scene, and to the sensor by the alias Walk. The S_ in front, taken from the scene's
      // name, keeps the names of several exported scenes apart.
      EXPECT_EQ(Import->InlineNodeName, "S_Scene");
      EXPECT_EQ(Import->ImportedNodeName, "Walk");
      EXPECT_EQ(Import->ImportedNodeAlias, "S_Walk");
    }
    ASSERT_NE(Inline, nullptr);
    EXPECT_EQ(Inline->X3DName(), "S_Scene");
    ASSERT_EQ(Inline->FdUrl->Items().Count(), 1);
    EXPECT_EQ(Inline->FdUrl->Items()[0], Url);
  }
}

// Answers only whether the design holds a non-empty set.
class TSpatialDesign : public TSerializationProcess {
 public:
  bool HasSpatial = true;
  // This and the overrides after it leave the passed value as it is, so every property keeps what
  // it had before SerializeExtra.
  void ReadWriteInteger(const std::string&, int32_t&, bool) override {}
  void ReadWriteBoolean(const std::string&, bool&, bool) override {}
  void ReadWriteString(const std::string&, std::string&, bool) override {}
  void ReadWriteSingle(const std::string&, float&, bool) override {}
  void ReadWriteSubComponent(const std::string&, TComponent*, bool) override {}
  void ReadWriteList(const std::string&, const TListEnumerateEvent&, const TListAddEvent&,
                     const TListClearEvent&) override {}
  // Answers true for the key Spatial alone, so that the effect in the test can come from no other
  // property.
  bool InternalHasNonEmptySet(const std::string& Key) override { return HasSpatial && Key == "Spatial"; }
};

TEST_F(SceneCollisionsTest, DeprecatedSpatialTurnsOnPreciseCollisions) {
  for (bool HasSpatial : {false, true}) {
    TWarnings Warnings;
    TTavrelSceneCore Scene(nullptr);
    Scene.SetName("S");
    TSpatialDesign Design;
    Design.HasSpatial = HasSpatial;
    // The old set is not read for its contents. Its being there and not empty is enough to turn
    // PreciseCollisions on.
    Scene.SerializeExtra(Design);
    EXPECT_EQ(Scene.PreciseCollisions(), HasSpatial);
    // The warning goes with the switch: a design without the old set stays at the default and must
    // not be bothered with a message.
    EXPECT_EQ(HasWarning(Warnings, "Scene S: Spatial property is deprecated, use PreciseCollisions instead"), HasSpatial);
  }
}

}  // namespace
}  // namespace scenecollisionstest
