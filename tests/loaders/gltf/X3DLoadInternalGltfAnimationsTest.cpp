// The glTF import of animations and skins: TimeSensors and interpolators with their routes, key
// scaling, interpolation modes, skipped channels; Skin nodes shared by equal skins, the hierarchy
// swap, the sampled bounding boxes and their triggers, and skins that cannot be made.
#include "GltfImportTestUtils.h"
#include "scene/TavrelSceneTestUtils.h"
#include "x3d/nodes/X3DInterfaceDeclaration.h"
#include "x3d/nodes/X3DRoutes.h"

namespace gltftest {
namespace {

// Builds small glTF documents in memory, imports them with ImportGltf and checks the X3D graph
// that comes back: nodes found by name or by place, field values, routes as text, and collected
// warnings. Node types and model loaders are registered once for the suite, before the first
// import. The animation tests assemble their documents from sampler data and channels, while the
// skin and bounding box tests start from a ready character document and change one detail at a
// time. The last test goes further and plays an imported animation in a scene core, which joins
// the sensor, routes, skin joints and sampled boxes.
struct GltfImportAnimations : ::testing::Test {
  static void SetUpTestSuite() {
    RegisterX3DNodes();
    RegisterModelLoaders();
  }
};

// The routes of Root as "Source.event > Destination.event".
std::vector<std::string> RouteTexts(TX3DRootNode* Root) {
  // The texts keep the order of the routes in Root, so a comparison also checks the order in which
  // the import made them. The cast is unchecked and relies on Routes holding TX3DRoute objects.
  std::vector<std::string> Result;
  for (int32_t I = 0; I < Root->RoutesCount(); ++I) {
    auto* R = static_cast<TX3DRoute*>(Root->Routes(I));
    Result.push_back(R->SourceNode()->X3DName() + "." + R->SourceEvent()->X3DName() + " > " +
                     R->DestinationNode()->X3DName() + "." + R->DestinationEvent()->X3DName());
  }
  return Result;
}

// Nodes 0 .. 5 ("Node0" .. "Node5"); the scene holds 0 to 4. Animations as given; sampler
// accessors made from Samplers (pairs of key times and values, Vec3 or Vec4 values).
struct TSamplerData {
  // Values is flat: three or four floats in a row make one vector, and nothing here checks that
  // their number fits Keys.
  std::vector<float> Keys, Values;
  std::string Interpolation;
};
// Every animation gets the same list of samplers, so a channel's sampler index is an index into
// Samplers whichever animation it belongs to.
TGltfJson AnimatedDocument(const TGltfJson& Animations, const std::vector<TSamplerData>& Samplers) {
  TGltfFixture F;
  TGltfJson SamplerJson = TGltfJson::array();
  for (const TSamplerData& S : Samplers) {
    // The vector type is guessed from the number of floats, and Vec3 wins when both fit. 8 floats
    // make two Vec4, 9 make three Vec3, and 24 make eight Vec3. Three quaternions (12 floats)
    // would therefore be stored as four Vec3, so rotation samplers need a count that 3 does not
    // divide.
    const bool Vec4 = S.Values.size() % 4 == 0 && S.Values.size() % 3 != 0;
    TGltfJson J = {{"input", F.Floats(S.Keys, TGltfAccessor::TType::Scalar)},
                   {"output", F.Floats(S.Values, Vec4 ? TGltfAccessor::TType::Vec4 : TGltfAccessor::TType::Vec3)}};
    // An empty string leaves the property out, which exercises the import's default mode.
    if (!S.Interpolation.empty()) J["interpolation"] = S.Interpolation;
    SamplerJson.push_back(J);
  }
  // Taken after the loop, when the accessors of the samplers have been added to the fixture.
  TGltfJson J = F.Json();
  J["nodes"] = TGltfJson::array();
  for (int I = 0; I < 6; ++I) J["nodes"].push_back(TGltfJson::object());
  // Node 5 exists in the document but not in the scene, so a channel that targets it has a valid
  // index and still no imported node.
  J["scenes"] = TGltfJson::array({{{"nodes", {0, 1, 2, 3, 4}}}});
  J["scene"] = 0;
  J["animations"] = Animations;
  for (auto& A : J["animations"]) A["samplers"] = SamplerJson;
  return J;
}

// The indices are not checked, so tests can pass ones that point nowhere, such as sampler 7.
TGltfJson Channel(int Sampler, int Node, const std::string& Path) {
  return {{"sampler", Sampler}, {"target", {{"node", Node}, {"path", Path}}}};
}

// One animation mixes three usable channels with four that must be skipped, so that the skipped
// ones are seen to disturb neither the names, the keys nor the routes of the others.
TEST_F(GltfImportAnimations, ChannelsBecomeInterpolatorsWithKeysAsFractionsOfTheCycle) {
  const std::vector<TSamplerData> Samplers = {
      {{0, 0.5f, 1}, {0, 0, 0, 1, 0, 0, 2, 0, 0}, ""},
      {{0, 2}, {0, 0, 0, 1, 0.5f, 0.5f, 0.5f, 0.5f}, ""},
      {{0.5f, 1}, {1, 1, 1, 2, 2, 2}, "STEP"},
  };
  // The last four channels fail in different ways: an unsupported path, a node outside the scene,
  // a sampler index beyond the three samplers, and a target without a node.
  const TGltfJson Animations = TGltfJson::array(
      {{{"name", "Walk"},
        {"channels", {Channel(0, 3, "translation"), Channel(1, 3, "rotation"), Channel(2, 1, "scale"),
                      Channel(0, 2, "weights"), Channel(0, 5, "translation"), Channel(7, 1, "translation"),
                      {{"sampler", 0}, {"target", {{"path", "translation"}}}}}}}});
  TWarnings W;
  const auto Root = ImportGltf(AnimatedDocument(Animations, Samplers));
  auto* Sensor = Named<TTimeSensorNode>(Root.get(), "Walk");
  ASSERT_NE(Sensor, nullptr);
  // The cycle lasts until the latest key of the used samplers, here the rotation's key at 2 s, not
  // the 1 s at which the other two end.
  EXPECT_DOUBLE_EQ(Sensor->FdCycleInterval->Value(), 2);
  EXPECT_FALSE(Sensor->FdLoop->Value());

  auto* Translation = Named<TPositionInterpolatorNode>(Root.get(), "Animate_Walk_Node3_translation");
  auto* Rotation = Named<TOrientationInterpolatorNode>(Root.get(), "Animate_Walk_Node3_rotation");
  auto* Scale = Named<TPositionInterpolatorNode>(Root.get(), "Animate_Walk_Node1_scale");
  ASSERT_NE(Translation, nullptr);
  ASSERT_NE(Rotation, nullptr);
  ASSERT_NE(Scale, nullptr);
  // Key times are divided by the cycle interval of 2 s: 0, 0.5 and 1 become 0, 0.25 and 0.5. The
  // interpolator thus finishes halfway through the cycle.
  EXPECT_EQ(loaderstest::ListItems(Translation->FdKey->Items()), (std::vector<float>{0, 0.25f, 0.5f}));
  EXPECT_EQ(loaderstest::ListItems(Rotation->FdKey->Items()), (std::vector<float>{0, 1}));
  // Keys are not shifted: the first key of a late channel stays late.
  EXPECT_EQ(loaderstest::ListItems(Scale->FdKey->Items()), (std::vector<float>{0.25f, 0.5f}));
  // The sampler named no interpolation, so this is the default.
  EXPECT_EQ(Translation->FdInterpolation->Value(), "LINEAR");
  EXPECT_EQ(Scale->FdInterpolation->Value(), "STEP");
  EXPECT_EQ(Vec(Translation->FdKeyValue->Items()[2]), "2 0 0");
  // Rotations keep their quaternions.
  EXPECT_TRUE(Rotation->FdKeyValueQuaternions->Value());
  // Four components of 0.5 form a unit quaternion (4 * 0.25 = 1) and are exact in binary, so they
  // can be compared without a tolerance.
  const TVector4 Q = Rotation->FdKeyValue->Items()[1];
  EXPECT_EQ((std::vector<float>{Q.X, Q.Y, Q.Z, Q.W}), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));

  // Two routes for each usable channel, in channel order: sensor to interpolator, then
  // interpolator to node. The full comparison also proves that the four skipped channels left no
  // route behind.
  EXPECT_EQ(RouteTexts(Root.get()),
            (std::vector<std::string>{"Walk.fraction_changed > Animate_Walk_Node3_translation.set_fraction",
                                      "Animate_Walk_Node3_translation.value_changed > Node3.set_translation",
                                      "Walk.fraction_changed > Animate_Walk_Node3_rotation.set_fraction",
                                      "Animate_Walk_Node3_rotation.value_changed > Node3.set_rotation",
                                      "Walk.fraction_changed > Animate_Walk_Node1_scale.set_fraction",
                                      "Animate_Walk_Node1_scale.value_changed > Node1.set_scale"}));
  EXPECT_TRUE(HasWarning(W, "Animating \"weights\" not supported"));
  EXPECT_TRUE(HasWarning(W, "Node index 5 indicated by animation Walk was not imported"));
  EXPECT_TRUE(HasWarning(W, "Invalid animation \"Walk\" sampler index 7"));
  // The TimeSensor is exported, after the Transforms.
  EXPECT_EQ(ExportNames(Root.get()), (std::vector<std::string>{"Node0", "Node1", "Node2", "Node3", "Node4", "Walk"}));
}

// Covers the two cases where the sampler data cannot be used as it stands: cubic splines, with
// three output vectors for a key, and an animation whose duration is zero.
TEST_F(GltfImportAnimations, CubicSplinesKeepTheirValuesAndZeroDurationsKeepTheKeys) {
  std::vector<float> Nine, Eight;
  // 27 floats are nine Vec3, the three per key that a cubic spline needs for three keys. 24 floats
  // are eight Vec3, one too few.
  for (int I = 0; I < 27; ++I) Nine.push_back(static_cast<float>(I));
  for (int I = 0; I < 24; ++I) Eight.push_back(static_cast<float>(I));
  const std::vector<TSamplerData> Samplers = {
      {{0, 1, 2}, Nine, "CUBICSPLINE"}, {{0, 1, 2}, Eight, "CUBICSPLINE"}, {{0, 0}, {1, 1, 1, 2, 2, 2}, ""}};
  TWarnings W;
  const auto Root = ImportGltf(AnimatedDocument(
      TGltfJson::array({{{"channels", {Channel(0, 0, "translation"), Channel(1, 1, "translation")}}},
                        {{"channels", {Channel(2, 2, "translation")}}}}),
      Samplers));
  auto* Kept = Named<TPositionInterpolatorNode>(Root.get(), "Animate_unnamed_Node0_translation");
  ASSERT_NE(Kept, nullptr);
  ASSERT_EQ(Kept->FdKeyValue->Count(), 3);
  // A cubic spline stores in-tangent, value and out-tangent for each key, and the middle one is
  // kept: vector 3 * I + 1. For key 0 that is vector 1, floats 3 to 5; for key 2 it is vector 7,
  // floats 21 to 23.
  EXPECT_EQ(Vec(Kept->FdKeyValue->Items()[0]), "3 4 5");
  EXPECT_EQ(Vec(Kept->FdKeyValue->Items()[2]), "21 22 23");
  // With the tangents dropped, the curve is played as straight segments between the kept values.
  EXPECT_EQ(Kept->FdInterpolation->Value(), "LINEAR");
  // When the count does not match, the values cannot be split into triples, so all eight vectors
  // stay and a warning is given.
  EXPECT_EQ(Named<TPositionInterpolatorNode>(Root.get(), "Animate_unnamed_Node1_translation")->FdKeyValue->Count(), 8);
  EXPECT_TRUE(HasWarning(W, "For \"CubicSpline\", expected 3 output values for each input time, got 8 for 3"));
  // The two unnamed animations are both "unnamed" here; the second, all at time 0, keeps cycle
  // interval 1 and its keys.
  std::vector<TTimeSensorNode*> Sensors;
  // Both sensors have the same name, so a lookup by name could not tell them apart; they are
  // collected in the order of the root's children instead.
  for (int32_t I = 0; I < Root->FdChildren->Count(); ++I)
    if (auto* S = dynamic_cast<TTimeSensorNode*>(Root->FdChildren->Items(I))) Sensors.push_back(S);
  ASSERT_EQ(Sensors.size(), 2u);
  EXPECT_EQ(Sensors[0]->X3DName(), "unnamed");
  EXPECT_EQ(Sensors[1]->X3DName(), "unnamed");
  EXPECT_DOUBLE_EQ(Sensors[0]->FdCycleInterval->Value(), 2);
  EXPECT_DOUBLE_EQ(Sensors[1]->FdCycleInterval->Value(), 1);
  EXPECT_EQ(loaderstest::ListItems(Named<TPositionInterpolatorNode>(Root.get(), "Animate_unnamed_Node2_translation")
                                       ->FdKey->Items()),
            (std::vector<float>{0, 0}));
}

// ---------------------------------------------------------------------------------------------
// Skins

std::vector<TValueTriggerNode*> Triggers(TX3DRootNode* Root) {
  // Looks at the direct children of Root, not deeper, and keeps their order, which lets tests take
  // the first entry as the trigger of BodyMesh0.
  std::vector<TValueTriggerNode*> Result;
  for (int32_t I = 0; I < Root->FdChildren->Count(); ++I)
    if (auto* T = dynamic_cast<TValueTriggerNode*>(Root->FdChildren->Items(I))) Result.push_back(T);
  return Result;
}

// The value of the user-defined SFVec3f Name of a trigger.
std::string TriggerField(TValueTriggerNode* Trigger, const std::string& Name) {
  // A missing field and a field of another type both give "(none)", so a wrong trigger shows up as
  // a failed comparison rather than a null access.
  auto* F = dynamic_cast<TSFVec3f*>(Trigger->Field(Name));
  return F ? Vec(F->Value()) : "(none)";
}

// Three meshes with equal skins must end up in a single Skin node, whose place in the hierarchy
// depends on whether the skin names a "skeleton".
TEST_F(GltfImportAnimations, TheCharactersMeshesShareOneSkinThatReplacesTheSceneGroup) {
  TWarnings W;
  const auto Root = ImportGltf(CharacterGltf());
  // Without a "skeleton" the Skin becomes the root's first child, and the scene group that would
  // be there moves into its skeleton field.
  auto* Skin = dynamic_cast<TSkinNode*>(Root->FdChildren->Items(0));
  ASSERT_NE(Skin, nullptr);
  auto* Scene = dynamic_cast<TGroupNode*>(Skin->FdSkeleton->Value());
  ASSERT_NE(Scene, nullptr);
  EXPECT_EQ(Scene->FdChildren->Items(0)->X3DName(), "Armature");
  ASSERT_EQ(Skin->FdShapes->Count(), 3);
  for (int32_t I = 0; I < 3; ++I) {
    auto* Shape = static_cast<TShapeNode*>(Skin->FdShapes->Items(I));
    EXPECT_EQ(Shape->X3DName(), "BodyMesh" + std::to_string(I) + "_Primitive0");
    EXPECT_EQ(Shape->FdCollision->Value(), "BOX");
    // The mesh Groups stay, emptied.
    auto* Group = Named<TGroupNode>(Scene, "BodyMesh" + std::to_string(I));
    ASSERT_NE(Group, nullptr);
    EXPECT_EQ(Group->FdChildren->Count(), 0);
  }
  ASSERT_EQ(Skin->FdJoints->Count(), 3);
  // The order of the joints matters, because the vertices name joints by their index in this list
  // and the inverse bind matrices run parallel to it.
  EXPECT_EQ(Skin->FdJoints->Items(0)->X3DName(), "Hips");
  EXPECT_EQ(Skin->FdJoints->Items(2)->X3DName(), "Prop");
  EXPECT_EQ(Skin->FdInverseBindMatrices->Count(), 3);
  EXPECT_EQ(W.Count(), 0u);

  // A "skeleton" puts the Skin in that node's place.
  TCharacterOptions WithSkeleton;
  WithSkeleton.WithSkeleton = true;
  const auto Placed = ImportGltf(CharacterGltf(WithSkeleton));
  auto* SceneGroup = SceneGroupOf(Placed.get());
  ASSERT_NE(SceneGroup, nullptr);
  // Here the scene group stays under the root, and the Skin takes the first place inside it with
  // Armature as its skeleton.
  auto* PlacedSkin = dynamic_cast<TSkinNode*>(SceneGroup->FdChildren->Items(0));
  ASSERT_NE(PlacedSkin, nullptr);
  EXPECT_EQ(PlacedSkin->FdSkeleton->Value()->X3DName(), "Armature");
  EXPECT_EQ(PlacedSkin->FdShapes->Count(), 3);
}

TEST_F(GltfImportAnimations, SampledBoxesFollowTheFrameStepAndReachTheShapesThroughTriggers) {
  // The indices are the multiples of the step below the key count, followed by the last key if the
  // step misses it. With 250 keys and step 120 the last key, 249, is added; with 241 keys it is
  // 240, already a multiple, and is not repeated. No keys or a step of 0 gives an empty list.
  EXPECT_EQ(GltfSampledKeyIndices(250, 120), (std::vector<int64_t>{0, 120, 240, 249}));
  EXPECT_EQ(GltfSampledKeyIndices(241, 120), (std::vector<int64_t>{0, 120, 240}));
  EXPECT_EQ(GltfSampledKeyIndices(1, 30), (std::vector<int64_t>{0}));
  EXPECT_EQ(GltfSampledKeyIndices(0, 30), (std::vector<int64_t>{}));
  EXPECT_EQ(GltfSampledKeyIndices(10, 0), (std::vector<int64_t>{}));

  // Hips moves to X 100 at key 120 and to X -50 at key 90; the second vertex of Body0 (at X 1)
  // has zero weights naming Prop, so it follows joint 0, Hips.
  TCharacterOptions O;
  O.Spike2Index = 90;
  // The mesh spans X 0 to 1 at rest. Step 120 sees key 120 but misses key 90, so X runs from 0 to
  // 101: centre 50.5, size 101. Steps 30 and 1 also hit key 90, so X runs from -50 to 101: centre
  // 25.5, size 151.
  const struct {
    int32_t Step;
    std::string Center, Size;
  } Cases[] = {{120, "50.5 0.5 0", "101 1 0"}, {30, "25.5 0.5 0", "151 1 0"}, {1, "25.5 0.5 0", "151 1 0"}};
  for (const auto& C : Cases) {
    // The step must be set before the import, since the boxes are sampled while importing.
    TFrameStep Step(C.Step);
    const auto Root = ImportGltf(CharacterGltf(O));
    const std::vector<TValueTriggerNode*> T = Triggers(Root.get());
    // One animation and three skinned shapes give three triggers.
    ASSERT_EQ(T.size(), 3u) << C.Step;
    EXPECT_EQ(T[0]->X3DName(), "ValueTrigger_setBBox_Walk_BodyMesh0_Primitive0");
    EXPECT_EQ(TriggerField(T[0], "bboxCenter"), C.Center) << C.Step;
    EXPECT_EQ(TriggerField(T[0], "bboxSize"), C.Size) << C.Step;
  }
  // The routes of a trigger: the animation's start sends both values to the Shape.
  const auto Root = ImportGltf(CharacterGltf(O));
  std::vector<std::string> Routes;
  for (const std::string& R : RouteTexts(Root.get()))
    if (R.find("BodyMesh1") != std::string::npos) Routes.push_back(R);
  EXPECT_EQ(Routes,
            (std::vector<std::string>{
                "Walk.isActive > ValueTrigger_setBBox_Walk_BodyMesh1_Primitive0.trigger",
                "ValueTrigger_setBBox_Walk_BodyMesh1_Primitive0.bboxCenter_changed > BodyMesh1_Primitive0.set_bboxCenter",
                "ValueTrigger_setBBox_Walk_BodyMesh1_Primitive0.bboxSize_changed > BodyMesh1_Primitive0.set_bboxSize"}));

  // Step 0: no sampling, no triggers.
  TFrameStep Off(0);
  // The imported root lives until the end of this statement, so the list may be tested for
  // emptiness but its pointers must not be kept.
  EXPECT_TRUE(Triggers(ImportGltf(CharacterGltf(O)).get()).empty());
}

// Checks the boxes when there is little or nothing to sample: an animation without channels,
// vertices with unusable joint or weight data, and a node hierarchy with a cycle.
TEST_F(GltfImportAnimations, AnAnimationWithoutChannelsGivesEmptyBoxesAndPointsOutsideTheSkinAreLeftOut) {
  TGltfJson J = CharacterGltf();
  J["animations"].push_back({{"name", "Idle"}, {"channels", TGltfJson::array()}, {"samplers", TGltfJson::array()}});
  TWarnings W;
  const auto Root = ImportGltf(J);
  std::vector<std::string> IdleSizes;
  for (TValueTriggerNode* T : Triggers(Root.get()))
    if (T->X3DName().find("_Idle_") != std::string::npos) IdleSizes.push_back(TriggerField(T, "bboxSize"));
  // A size of -1 -1 -1 is how X3D writes a box that is not given; there is one for each of the
  // three shapes.
  EXPECT_EQ(IdleSizes, (std::vector<std::string>(3, "-1 -1 -1")));
  EXPECT_EQ(W.Count(), 0u);

  // The third vertex of BodyMesh0 names joint 7 of the 3-joint skin: it is left out of the box,
  // which then has no height.
  TFrameStep Step(120);
  TCharacterOptions O;
  O.BadJointVertex = 2;
  const auto Bad = ImportGltf(CharacterGltf(O));
  const std::vector<TValueTriggerNode*> T = Triggers(Bad.get());
  ASSERT_FALSE(T.empty());
  // The two remaining vertices still span X 0 to 101 between keys 0 and 120, so the width is
  // unchanged.
  EXPECT_EQ(TriggerField(T[0], "bboxCenter"), "50.5 0 0");
  EXPECT_EQ(TriggerField(T[0], "bboxSize"), "101 0 0");
  // The vertex is left out at each sampled key, yet the mesh is reported once.
  EXPECT_EQ(CountWarnings(W, "has points without valid JOINTS_0 and WEIGHTS_0 for its skin"), 1);

  // Fewer weights than points (accessor 4 holds BodyMesh0's weights): the same.
  TGltfJson Short = CharacterGltf();
  // The third vertex keeps its joints but has no weights any more.
  Short["accessors"][4]["count"] = 2;
  // Forgets the warning of the previous import, so that the count below belongs to this one.
  W.Clear();
  const auto ShortRoot = ImportGltf(Short);
  const std::vector<TValueTriggerNode*> ShortTriggers = Triggers(ShortRoot.get());
  ASSERT_FALSE(ShortTriggers.empty());
  EXPECT_EQ(TriggerField(ShortTriggers[0], "bboxSize"), "101 0 0");
  EXPECT_EQ(CountWarnings(W, "has points without valid JOINTS_0 and WEIGHTS_0 for its skin"), 1);

  // A hierarchy that repeats a node (Spine holds Hips again) is walked once by the import and
  // by the sampling, each with one warning.
  TGltfJson Cycle = CharacterGltf();
  // Node 2 is Spine and node 1 is Hips, its ancestor. Without a check both walks would recurse
  // forever.
  Cycle["nodes"][2]["children"] = {1};
  W.Clear();
  EXPECT_EQ(Triggers(ImportGltf(Cycle).get()).size(), 3u);
  EXPECT_EQ(CountWarnings(W, "Node 1 is its own descendant (the glTF node hierarchy has a cycle), not reading it again"),
            1);
  EXPECT_EQ(CountWarnings(W, "Node 1 is its own descendant (the glTF node hierarchy has a cycle), not sampling it again"),
            1);
}

TEST_F(GltfImportAnimations, SkinsThatCannotBeMadeAreReported) {
  // Each case starts from a fresh character document, so the changes of one block cannot leak into
  // the next.
  const auto Import = [](const std::function<void(TGltfJson&)>& Change) {
    TGltfJson J = CharacterGltf();
    Change(J);
    return ImportGltf(J);
  };
  {
    TWarnings W;
    const auto Root = Import([](TGltfJson& J) {
      // All three skins get the same change, so they remain equal and still count as one skin.
      for (auto& S : J["skins"]) S["joints"] = {1, 2, 99};
    });
    EXPECT_TRUE(HasWarning(W, "Skin \"\" specifies invalid joint index 99"));
    // The Skin stays in place without shapes; the meshes stay unskinned in their Groups.
    auto* Skin = dynamic_cast<TSkinNode*>(Root->FdChildren->Items(0));
    ASSERT_NE(Skin, nullptr);
    EXPECT_EQ(Skin->FdShapes->Count(), 0);
    EXPECT_EQ(Named<TGroupNode>(Root.get(), "BodyMesh0")->FdChildren->Count(), 1);
    // Shapes that were not skinned get no sampled boxes.
    EXPECT_TRUE(Triggers(Root.get()).empty());
  }
  {
    TWarnings W;
    const auto Root = Import([](TGltfJson& J) {
      J["skins"][1]["joints"] = {1, 2};
      // Skin 1 takes over the matrices of skin 0, which leaves the shorter joint list as the
      // difference.
      J["skins"][1]["inverseBindMatrices"] = J["skins"][0]["inverseBindMatrices"];
    });
    // Skin 1 differs (two joints): it is a second skin of the same root (the scene group).
    EXPECT_TRUE(HasWarning(W, "is a root of more than one skin (named: \"\" and \"\"). This is not supported (see "
                              "KHR_skin_strict discussion)."));
    EXPECT_EQ(Named<TGroupNode>(Root.get(), "BodyMesh1")->FdChildren->Count(), 1);
    // Skins 0 and 2 are still equal and share the first Skin, so two of the three shapes are in
    // it.
    EXPECT_EQ(static_cast<TSkinNode*>(Root->FdChildren->Items(0))->FdShapes->Count(), 2);
  }
  {
    TWarnings W;
    const auto Root = Import([](TGltfJson& J) {
      for (auto& S : J["skins"]) S.erase("inverseBindMatrices");
      J["nodes"][3]["skin"] = 0;  // Prop: a skin without a mesh
      J["skins"][0]["skeleton"] = 42;
      J["skins"][1]["skeleton"] = 42;
      J["skins"][2]["skeleton"] = 42;
    });
    EXPECT_TRUE(HasWarning(W, "Skin \"\" specifies invalid skeleton root node index 42"));
    // A single warning shows that the equal skins are resolved once and that the skin on Prop adds
    // none of its own.
    EXPECT_EQ(W.Count(), 1u);
    EXPECT_EQ(Named<TGroupNode>(Root.get(), "BodyMesh2")->FdChildren->Count(), 1);
  }
  {
    // Without inverse bind matrices: identities, no warning.
    TWarnings W;
    const auto Root = Import([](TGltfJson& J) {
      for (auto& S : J["skins"]) S.erase("inverseBindMatrices");
    });
    auto* Skin = dynamic_cast<TSkinNode*>(Root->FdChildren->Items(0));
    ASSERT_NE(Skin, nullptr);
    ASSERT_EQ(Skin->FdInverseBindMatrices->Count(), 3);
    // The last matrix is checked because the list must be filled for all three joints, not just
    // the first.
    EXPECT_TRUE(TMatrix4::PerfectlyEquals(Skin->FdInverseBindMatrices->Items()[2], TMatrix4::Identity()));
    EXPECT_EQ(Skin->FdShapes->Count(), 3);
    EXPECT_EQ(W.Count(), 0u);
  }
  {
    // A skinned lines primitive without joints and weights.
    TWarnings W;
    const auto Root = Import([](TGltfJson& J) {
      auto& P = J["meshes"][2]["primitives"][0];
      // Mode 1 is LINES in glTF, which is imported as a LineSet.
      P["mode"] = 1;
      P["attributes"].erase("JOINTS_0");
      P["attributes"].erase("WEIGHTS_0");
    });
    EXPECT_TRUE(HasWarning(W, "Cannot animate using skin geometry LineSet, no JOINTS_0 and WEIGHTS_0 information in the "
                              "mesh"));
    // The other two meshes keep their triggers; one unusable primitive does not stop the rest.
    EXPECT_EQ(Triggers(Root.get()).size(), 2u);
  }
}

// Runs the whole chain: the started sensor drives the joint through its interpolator, and its
// isActive event fires the trigger that writes the box into the Shape.
TEST_F(GltfImportAnimations, TheSceneRuntimePlaysTheImportedAnimationAndTheShapeTakesTheSampledBox) {
  // Borrows the clock of another test fixture. TestBody is pure virtual in the base, so an empty
  // one is needed to create the object, and since GoogleTest does not run this object as a test,
  // SetUp and TearDown are called by hand.
  struct TClock : scenecoretest::SceneClockTestBase {
    void TestBody() override {}
  } Clock;
  Clock.SetUp();
  TCharacterOptions O;
  // No key has index -1, so there is no move to X -50 and the box spans X 0 to 101.
  O.Spike2Index = -1;
  TTavrelSceneCore Scene(nullptr);
  // release() gives up the pointer's ownership, so the root is no longer freed here.
  Scene.LoadFromNode(ImportGltf(CharacterGltf(O)).release(), true);
  ASSERT_TRUE(Scene.PlayAnimation("Walk", false));
  // Key 120 is at 4.8 s: Hips at X 100.
  scenecoretest::SceneClockTestBase::Step(Scene, 0);
  scenecoretest::SceneClockTestBase::Step(Scene, 4.8f);
  auto* Hips = scenecoretest::NamedNode<TTransformNode>(Scene, "Hips");
  // The tolerance is needed because 4.8 is not exact as a float and X is interpolated near the
  // key.
  EXPECT_NEAR(Hips->FdTranslation->Value().X, 100, 1e-2);
  auto* Shape = scenecoretest::NamedNode<TShapeNode>(Scene, "BodyMesh0_Primitive0");
  ASSERT_NE(Shape, nullptr);
  EXPECT_EQ(Vec(Shape->FdBboxSize->Value()), "101 1 0");
  EXPECT_EQ(Vec(Shape->FdBboxCenter->Value()), "50.5 0.5 0");
  Clock.TearDown();
}

}  // namespace
}  // namespace gltftest
