// Spine deform timelines, the baking of weighted meshes, and whole animations read from files:
// their TimeSensors, durations, exports, the played result, and bad input.
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "base/TavrelStreams.h"
#include "loaders/formats/FormatsTestUtils.h"
#include "loaders/formats/X3DLoadInternalSpine.h"
#include "loaders/formats/X3DLoadInternalSpineUtils.h"
#include "scene/TavrelSceneTestUtils.h"
#include "x3d/nodes/X3DImportExport.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/X3DRoutes.h"
#include "x3d/nodes/X3DWriter.h"
#include "x3d/nodes/generated/X3DNodesCubicBezierInterpolators.h"
#include "x3d/nodes/generated/X3DNodesEngineExtensions.h"
#include "x3d/nodes/generated/X3DNodesGrouping.h"
#include "x3d/nodes/generated/X3DNodesInterpolation.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"
#include "x3d/nodes/generated/X3DNodesShape.h"
#include "x3d/nodes/generated/X3DNodesTime.h"

namespace loaderstest {
namespace {

// The shortest texts that read back as the same floats.
std::string Times(const TSingleList& L) {
  std::string S;
  for (int64_t I = 0; I < L.Count(); ++I) {
    // The shortest form of a float fits easily in 32 characters. to_chars writes no terminating
    // zero, so the string is built from the returned end pointer.
    char Buffer[32];
    const auto End = std::to_chars(Buffer, Buffer + sizeof(Buffer), L[I]).ptr;
    S += (I ? " " : "") + std::string(Buffer, End);
  }
  return S;
}

// Bones parsed from JSON, a skin of meshes and the slots they sit in.
struct SpineBakeTest : ::testing::Test {
  TBoneList Bones;
  TBone* Root = nullptr;
  TSkin Skin;
  TSlotList Slots;
  void SetBones(const std::string& Json) { Bones.Parse(TSpineJson::parse(Json), Root, false); }
  void SetSlots(const std::string& Json) { Slots.Parse(TSpineJson::parse(Json), Bones, false); }
  // Skin owns the mesh. The returned pointer stays valid when more are added, because the list
  // moves the owning pointers and not the meshes.
  TMeshAttachment* AddMesh(const std::string& Slot, const std::string& Name, const std::string& Json) {
    auto Mesh = std::make_unique<TMeshAttachment>();
    Mesh->SlotName = Slot;
    Mesh->AttachmentName = Name;
    Mesh->Parse(TSpineJson::parse(Json), Bones);
    TMeshAttachment* Result = Mesh.get();
    Skin.Attachments.Add(std::move(Mesh));
    return Result;
  }
  // The fixed name is why the nodes built in these tests are called "walk_...".
  std::unique_ptr<TSpineAnimation> Parsed(const std::string& Json) {
    auto A = std::make_unique<TSpineAnimation>();
    A->Name = "walk";
    A->Parse(TSpineJson::parse(Json), Bones, Slots, Skin, false);
    return A;
  }
};

// A new root holding Node (so that the root frees it).
template <class T>
T* HeldBy(TX3DRootNode* Root, T* Node) {
  Root->FdChildren->Add(Node);
  return Node;
}

TEST_F(SpineBakeTest, DeformKeysHoldWholeVertexData) {
  SetBones(R"({"bones": [{"name": "root"}]})");
  SetSlots(R"({"slots": [{"name": "s", "bone": "root"}, {"name": "c", "bone": "root"}]})");
  // Deform data is grouped by skin name, and just the group with this skin's name is read.
  Skin.Name = "default";
  TMeshAttachment* Mesh = AddMesh("s", "m", R"({"uvs": [0, 1, 1, 1, 1, 0], "triangles": [0, 1, 2],
                                              "vertices": [0, 0, 4, 0, 4, 4]})");
  TMeshAttachment* Curved = AddMesh("c", "m", R"({"uvs": [0, 1, 1, 1, 1, 0], "triangles": [0, 1, 2],
                                               "vertices": [0, 0, 4, 0, 4, 4]})");
  AddMesh("s", "m3", R"({"uvs": [0, 0], "vertices": [0, 0]})");
  auto Region = std::make_unique<TRegionAttachment>();
  Region->SlotName = "s";
  Region->AttachmentName = Region->Name = "r";
  Skin.Attachments.Add(std::move(Region));
  TWarnings W;
  // A key without "vertices" stands for the setup shape. "offset" counts numbers and not vertices,
  // so offset 2 starts at the X of vertex 1. The entries "lost", "r" and "m3" each give a warning
  // and no timeline, and the rest is still read.
  auto A = Parsed(R"({"deform": {"default": {"s": {
      "m": [{"time": 0}, {"time": 0.5, "offset": 2, "vertices": [1, 1]}, {"time": 1}],
      "lost": [], "r": [], "m3": 7},
      "c": {"m": [{"time": 0, "curve": [0.25, 0, 0.75, 1]}, {"time": 2, "offset": 4, "vertices": [0, -1]}]}}}})");
  EXPECT_EQ(WarningsOf(W, "", "Cannot find attachment \"lost\" in slot \"s\" to animate using deformation"), 1);
  EXPECT_EQ(WarningsOf(W, "", "Attachment \"r\" in slot \"s\" cannot be animated using deformation, as it is not a "
                              "mesh attachment, it is TRegionAttachment"), 1);
  EXPECT_EQ(WarningsOf(W, "", "Attachment \"m3\" in slot \"s\" cannot be animated: JSON error, expected array"), 1);
  EXPECT_EQ(W.Count(), 3u);
  ASSERT_EQ(A->DeformTimelines.size(), 2u);
  EXPECT_TRUE(A->WeightedMeshTimelines.empty());

  // No mesh nodes are built here, so the coordinate nodes that the routes lead to are made by
  // hand. They must be set before BuildNodes.
  auto Container = std::make_unique<TX3DRootNode>();
  Mesh->Coord = HeldBy(Container.get(), new TCoordinateNode());
  Curved->Coord = HeldBy(Container.get(), new TCoordinateNode());
  A->BuildNodes(std::string(), Container.get());
  // The animation lasts as long as its longest timeline: one ends at 1, the other at 2.
  EXPECT_EQ(A->TimeSensor->FdCycleInterval->Value(), 2);
  auto* Plain = dynamic_cast<TCoordinateInterpolatorNode*>(A->DeformTimelines[0]->Node);
  ASSERT_NE(Plain, nullptr);
  EXPECT_EQ(Plain->X3DName(), "walk_DeformTimeline_s");
  // Keys are fractions of the whole animation and not of their own timeline: 0, 0.5 and 1 divided
  // by 2.
  EXPECT_EQ(Times(Plain->FdKey->Items()), "0 0.25 0.5");
  const TVector3List& P = Plain->FdKeyValue->Items();
  // Each of the 3 keys holds all 3 vertices, so vertex V of key K is entry 3 * K + V. Entry 4 is
  // (4, 0) moved by (1, 1).
  ASSERT_EQ(P.Count(), 9);
  EXPECT_EQ(P[1].ToString(), "4 0 0");
  EXPECT_EQ(P[4].ToString(), "5 1 0");  // vertex 1 moved at the second key
  EXPECT_EQ(P[7].ToString(), "4 0 0");  // back in the setup shape
  // One key with a curve is enough to give the timeline the Bezier interpolator, which has a
  // control point entry for each key here.
  auto* Bezier = dynamic_cast<TCubicBezierCoordinateInterpolatorNode*>(A->DeformTimelines[1]->Node);
  ASSERT_NE(Bezier, nullptr);
  EXPECT_EQ(Bezier->FdControlPoints->Items().Count(), 2);
  // Entry 5 is vertex 2 of key 1. Offset 4 is its X, so (4, 4) moved by (0, -1) gives (4, 3).
  EXPECT_EQ(Bezier->FdKeyValue->Items()[5].ToString(), "4 3 0");
  // Sensor to each interpolator, each interpolator to its mesh's points.
  ASSERT_EQ(Container->RoutesCount(), 4);
  // Each timeline adds two routes, first from its interpolator to the points, then from the sensor
  // to the interpolator. The other tests that pick routes by index rely on this order.
  EXPECT_EQ(static_cast<TX3DRoute*>(Container->Routes(0))->DestinationEvent(), Mesh->Coord->FdPoint->EventIn());
  EXPECT_EQ(static_cast<TX3DRoute*>(Container->Routes(1))->SourceEvent(), A->TimeSensor->EventFraction_changed);
  EXPECT_EQ(static_cast<TX3DRoute*>(Container->Routes(1))->DestinationEvent(), Plain->EventSet_fraction);
}

TEST_F(SpineBakeTest, BadDeformDataIsRefusedBeforeItIsRead) {
  SetBones(R"({"bones": [{"name": "root"}]})");
  SetSlots(R"({"slots": [{"name": "s", "bone": "root"}]})");
  TMeshAttachment* Mesh = AddMesh("s", "m", R"({"uvs": [0, 1, 1, 1, 1, 0], "triangles": [0, 1, 2],
                                              "vertices": [0, 0, 4, 0, 4, 4]})");
  // The mesh has 6 numbers, so offset + length must stay within 0 to 6: offset 5 with 2 numbers
  // would reach 7. With 2147483647 a 32-bit sum would wrap to a negative value and slip past a
  // check of the upper end. A timeline without keys is refused too.
  const char* OutOfRange[] = {
      R"([{"offset": 5, "vertices": [1, 1]}])", R"([{"offset": -1, "vertices": [1]}])",
      R"([{"offset": -2147483648, "vertices": [1]}])", R"([{"offset": 2147483647, "vertices": [1]}])", "[]"};
  for (const char* Keys : OutOfRange) {
    // A new timeline for each case, so that nothing a failed parse left behind affects the next.
    TDeformTimeline T;
    T.Attachment = Mesh;
    EXPECT_THROW(T.Parse(TSpineJson::parse(Keys), false), EArgumentOutOfRange) << Keys;
  }
  TDeformTimeline T;
  T.Attachment = Mesh;
  EXPECT_THROW(T.Parse(TSpineJson::parse("[3]"), false), EInvalidCast);
  EXPECT_THROW(Parsed(R"({"deform": {"": 5}})"), EInvalidCast);
  // A group for another skin is passed over before its value is looked at, so the number in place
  // of an object does not throw.
  EXPECT_TRUE(Parsed(R"({"deform": {"other": 5}})")->DeformTimelines.empty());
}

// One weighted vertex on bone b, at (1, 0) in its space; three plain meshes before it.
struct SpineWeightedTest : SpineBakeTest {
  TMeshAttachment* Weighted = nullptr;
  void SetUp() override {
    SetBones(R"({"bones": [{"name": "root"}, {"name": "b", "parent": "root", "x": 3, "y": 4}]})");
    SetSlots(R"({"slots": [{"name": "s", "bone": "root"}]})");
    // These meshes do nothing but take the places 0 to 2 in the skin, so that the weighted one is
    // at 3.
    for (const char* Name : {"p0", "p1", "p2"}) AddMesh("s", Name, R"({"uvs": [0, 0], "vertices": [0, 0]})");
    // The uvs tell of one vertex, which as a plain one would take two numbers. The five here are
    // the weighted form: 1 bone, bone index 1 (b), position (1, 0), weight 1. With b at (3, 4) the
    // vertex starts at (4, 4).
    Weighted = AddMesh("s", "w", R"({"uvs": [0, 0], "triangles": [0, 0, 0], "vertices": [1, 1, 1, 0, 1]})");
    ASSERT_TRUE(Weighted->IsWeightedMesh());
  }
};

TEST_F(SpineWeightedTest, RotatedBoneBakesTheVertexAtEverySample) {
  auto A = Parsed(R"({"bones": {"b": {"rotate": [{"time": 0}, {"time": 1, "angle": 90}]}}})");
  ASSERT_EQ(A->WeightedMeshTimelines.size(), 1u);
  const TWeightedMeshTimeline& T = *A->WeightedMeshTimelines[0];
  // The timeline is named by the mesh's place in the skin, after the three plain ones.
  EXPECT_EQ(T.Name, "3");
  // The sample time is a 32-bit float summing 0.15s: 0.75 comes out closer than 0.15 to 0.6.
  EXPECT_EQ(Times(T.Time), "0 0.15 0.3 0.45000002 0.6 1");
  ASSERT_EQ(T.Vertices.size(), 6u);
  // Each sample is a flat list of X and Y pairs in world space: (1, 0) on the bone at (3, 4).
  EXPECT_EQ(T.Vertices[0][0], 4);
  EXPECT_EQ(T.Vertices[0][1], 4);
  EXPECT_NEAR(T.Vertices[5][0], 3, 1e-6);  // (0, 1) plus the bone's (3, 4)
  EXPECT_NEAR(T.Vertices[5][1], 5, 1e-6);
  // Baking adds keys to the bone timelines at its sample times. Left in, they would end up in the
  // bones' own interpolators.
  EXPECT_EQ(A->BoneTimelines[0]->Time.Count(), 2);  // the samples are gone again
  // The bones are back in their setup pose.
  EXPECT_EQ(Bones.Find("b")->Rotation, 0);
  EXPECT_EQ(Bones.Find("b")->WorldPosition.ToString(), "3 4");

  auto Container = std::make_unique<TX3DRootNode>();
  Weighted->Coord = HeldBy(Container.get(), new TCoordinateNode());
  // The rotation needs its bone's Transform.
  Bones.BuildNodes(std::string());
  Bones.LinkNodes();
  Root->NodeUsedAsChild = true;
  Container->FdChildren->Add(Root->Node);
  A->BuildNodes(std::string(), Container.get());
  TCoordinateInterpolatorNode* N = T.Node;
  EXPECT_EQ(N->X3DName(), "walk_WeightedMeshTimeline_3");
  EXPECT_EQ(Times(N->FdKey->Items()), "0 0.15 0.3 0.45000002 0.6 1");
  EXPECT_EQ(N->FdKeyValue->Items().Count(), 6);
  // Counted from the end, since the bone's routes come first. The mesh's pair is the last, and the
  // route to the points is the first of that pair.
  EXPECT_EQ(static_cast<TX3DRoute*>(Container->Routes(Container->RoutesCount() - 2))->DestinationEvent(),
            Weighted->Coord->FdPoint->EventIn());
}

// A stepped key holds its value until the next: the bake sees the bone stay until just before it.
TEST_F(SpineWeightedTest, SteppedBoneKeysBakeHeldPositions) {
  auto A = Parsed(R"({"bones": {"b": {"translate": [{"time": 0, "curve": "stepped"}, {"time": 1, "x": 2}]}}})");
  ASSERT_EQ(A->WeightedMeshTimelines.size(), 1u);
  const TWeightedMeshTimeline& T = *A->WeightedMeshTimelines[0];
  // One list of positions per time; the loop below indexes both with the same number.
  ASSERT_EQ(T.Vertices.size(), size_t(T.Time.Count()));
  for (int64_t I = 0; I < T.Time.Count(); ++I) {
    const float X = T.Time[I] < 1 ? 4 : 6;  // (1, 0) on the bone at (3, 4), moved by 2 at the end
    EXPECT_NEAR(T.Vertices[size_t(I)][0], X, 1e-5) << T.Time[I];
    EXPECT_NEAR(T.Vertices[size_t(I)][1], 4, 1e-5) << T.Time[I];
  }
  // The coordinate interpolator blends linearly between samples. Without a sample right before the
  // key at 1, the vertex would slide from X = 4 to 6 from the last regular sample on instead of
  // jumping.
  EXPECT_GT(T.Time[T.Time.Count() - 2], 0.99f);  // the jump is a moment long
}

TEST_F(SpineWeightedTest, DeformOnlyMeshBakesAtTheDeformTimes) {
  // Must match the skin name in the deform data, or the keys would be passed over.
  Skin.Name = "default";
  auto A = Parsed(R"({"deform": {"default": {"s": {"w": [{"time": 0}, {"time": 2, "vertices": [1, 1]}]}}}})");
  ASSERT_EQ(A->WeightedMeshTimelines.size(), 1u);
  const TWeightedMeshTimeline& T = *A->WeightedMeshTimelines[0];
  // No bone moves, so no samples are put between the deform keys.
  EXPECT_EQ(Times(T.Time), "0 2");
  // The deform is added in the bone's space before the bone places the vertex: (1, 0) + (1, 1) =
  // (2, 1), plus (3, 4) gives (5, 5).
  EXPECT_EQ(T.Vertices[1][0], 5);
  EXPECT_EQ(T.Vertices[1][1], 5);
  ASSERT_EQ(A->DeformTimelines.size(), 1u);
  EXPECT_TRUE(A->DeformTimelines[0]->UsedByWeightedMesh);
  auto Container = std::make_unique<TX3DRootNode>();
  Weighted->Coord = HeldBy(Container.get(), new TCoordinateNode());
  A->BuildNodes(std::string(), Container.get());
  // The baked positions already contain the deform. A node of its own would be a second
  // interpolator writing to the same points.
  EXPECT_EQ(A->DeformTimelines[0]->Node, nullptr);
  EXPECT_EQ(A->TimeSensor->FdCycleInterval->Value(), 2);  // the absorbed timeline still counts
}

TEST_F(SpineWeightedTest, SamplingEndsOnFarKeys) {
  TWarnings W;
  // At 0.15 seconds a step this would take over 6 billion samples. A 32-bit time would not even
  // get there: from 4194304 on, adding 0.15 rounds back to the same value, so the loop needs a
  // limit on the number of samples.
  auto A = Parsed(R"({"bones": {"b": {"rotate": [{"time": 0}, {"time": 1e9, "angle": 90}]}}})");
  const TWeightedMeshTimeline& T = *A->WeightedMeshTimelines[0];
  // The 2 leaves room for keys beyond the limit. The last key must survive it, or the animation
  // would end in the wrong pose.
  EXPECT_LE(T.Time.Count(), TWeightedMeshTimeline::MaxSamples + 2);
  EXPECT_GT(T.Time.Count(), TWeightedMeshTimeline::MaxSamples / 2);
  EXPECT_EQ(T.Time.Last(), 1e9f);
  EXPECT_EQ(W.Count(), 1u);
  EXPECT_NE(W.Last().find("100000 samples"), std::string::npos);
}

// Root, a at (2, 0), b at (3, 0) on a; one vertex half on a at (1, 1), half on b at (0, 2).
// a turns 90 degrees over a second, b moves by (1, 0) over half a second.
TEST_F(SpineBakeTest, ThreeBoneChainMatchesPositionsComputedByHand) {
  SetBones(R"({"bones": [{"name": "root"}, {"name": "a", "parent": "root", "x": 2},
                         {"name": "b", "parent": "a", "x": 3}]})");
  SetSlots(R"({"slots": [{"name": "s", "bone": "root"}]})");
  // Two bones share the vertex: index 1 (a) with (1, 1) and weight 0.5, then index 2 (b) with (0,
  // 2) and weight 0.5.
  AddMesh("s", "w", R"({"uvs": [0, 0], "vertices": [2, 1, 1, 1, 0.5, 2, 0, 2, 0.5]})");
  auto A = Parsed(R"({"bones": {"a": {"rotate": [{"time": 0}, {"time": 1, "angle": 90}]},
                                "b": {"translate": [{"time": 0}, {"time": 0.5, "x": 1}]}}})");
  const TWeightedMeshTimeline& T = *A->WeightedMeshTimelines[0];
  // The keys of both bones, 0, 0.5 and 1, are kept. Of the samples at steps of 0.15, those near
  // 0.45 and 0.6 are too close to 0.5 and the one near 0.9 too close to 1, so 0.15, 0.3 and 0.75
  // remain.
  EXPECT_EQ(Times(T.Time), "0 0.15 0.3 0.5 0.75 1");
  for (int64_t I = 0; I < T.Time.Count(); ++I) {
    const double Time = T.Time[I];
    const double Angle = Time * M_PI / 2, C = std::cos(Angle), S = std::sin(Angle);
    // The translation reaches its last key at 0.5 and holds there while the rotation goes on.
    const double Move = std::min(Time / 0.5, 1.0);
    const auto Turn = [&](double X, double Y) { return std::array<double, 2>{C * X - S * Y, S * X + C * Y}; };
    // b hangs on a, so both its offset and its part of the vertex turn with a. At time 0 this
    // gives (4, 1.5). At time 1 the offset (4, 0) has turned to (0, 4), and the result is (0.5,
    // 2.5).
    const auto BOffset = Turn(3 + Move, 0);
    const auto OnA = Turn(1, 1), OnB = Turn(0, 2);
    const double X = 0.5 * (2 + OnA[0]) + 0.5 * (2 + BOffset[0] + OnB[0]);
    const double Y = 0.5 * OnA[1] + 0.5 * (BOffset[1] + OnB[1]);
    EXPECT_NEAR(T.Vertices[size_t(I)][0], X, 1e-5) << Time;
    EXPECT_NEAR(T.Vertices[size_t(I)][1], Y, 1e-5) << Time;
  }
  // The translate keys end at 0.5: the key added after them stays.
  EXPECT_EQ(Times(A->BoneTimelines[1]->Time), "0 0.5 0.75 1");
  // The rotation's own keys span the whole animation, so each sample added between them is removed
  // again.
  EXPECT_EQ(Times(A->BoneTimelines[0]->Time), "0 1");
}

// Whole skeletons with animations, loaded by URL.
struct SpineAnimationTest : FormatsTest {
  std::string SpineFixture(const std::string& Name) { return LoadersDataFile("spine/" + Name); }
  // Extra goes in as raw text after the skins, so it has to begin with a comma. The mesh "m" has 6
  // numbers, which sets the range for deform offsets in the tests below.
  std::unique_ptr<TX3DRootNode> LoadAnimated(const std::string& Animations, const std::string& Extra = "") {
    return Load("a.json", R"({"skeleton": {"spine": "3.8.99"}, "bones": [{"name": "root"}, {"name": "arm", "parent": "root"}],
        "slots": [{"name": "s", "bone": "arm"}], "skins": [{"name": "default", "attachments": {"s": {"m": {"type": "mesh",
        "uvs": [0, 1, 1, 1, 1, 0], "triangles": [0, 1, 2], "vertices": [0, 0, 4, 0, 4, 4]}}}}])" + Extra +
                                    R"(, "animations": )" + Animations + "}");
  }
};

template <class T>
T* AnimNamed(TX3DNode* Root, const std::string& Name) {
  // The search is limited to T, which makes the static cast valid. The option gives null for a
  // missing node, so a test can check that one is absent.
  return static_cast<T*>(Root->FindNodeByName(T::StaticClassInfo(), Name, TFindNodeOptions{fnNilOnMissing}));
}

// Keeps the order of the export list, so comparing the result checks the order of the animations
// too.
std::vector<std::string> ExportedOf(TX3DRootNode* Root) {
  std::vector<std::string> Result;
  for (int32_t I = 0; I < Root->ExportedNames()->Count(); ++I)
    Result.push_back(Root->ExportedNames()->Items(I)->ExportedNode()->X3DName());
  return Result;
}

TEST_F(SpineAnimationTest, DurationsAndTheMembersRead) {
  // "still" has keys without a value, which move nothing. "long" has timelines of different
  // lengths. "order" gives both spellings of one member with different times, to tell which is
  // read. "skipped" is no object.
  auto Root = LoadAnimated(R"({"still": {"bones": {"arm": {"translate": [{"time": 0}, {"time": 3}]}}},
      "long": {"bones": {"arm": {"rotate": [{"time": 0}, {"time": 1, "angle": 10}]}},
               "slots": {"s": {"color": [{"time": 0}, {"time": 2.5, "color": "ff000080"}]}}},
      "order": {"draworder": [{"time": 0.5}], "drawOrder": [{"time": 7}]},
      "skipped": 5})");
  // Keys that change nothing do not count towards the length, so the interval is 1 and not 3.
  EXPECT_EQ(AnimNamed<TTimeSensorNode>(Root.get(), "still")->FdCycleInterval->Value(), 1.0);
  EXPECT_EQ(AnimNamed<TTimeSensorNode>(Root.get(), "long")->FdCycleInterval->Value(), 2.5);
  // The rotation ends at 1 in an animation of 2.5 seconds, so its last key is 1 / 2.5 = 0.4.
  EXPECT_EQ(Times(AnimNamed<TOrientationInterpolator2DNode>(Root.get(), "long_BoneTimeline_rotate_arm")->FdKey->Items()),
            "0 0.4");
  EXPECT_NE(AnimNamed<TScalarInterpolatorNode>(Root.get(), "long_SlotTimeline_alpha_s"), nullptr);
  // 0.5 comes from "draworder"; had "drawOrder" been read, the interval would be 7.
  EXPECT_EQ(AnimNamed<TTimeSensorNode>(Root.get(), "order")->FdCycleInterval->Value(), 0.5);
  EXPECT_EQ(AnimNamed<TTimeSensorNode>(Root.get(), "skipped"), nullptr);
  EXPECT_EQ(ExportedOf(Root.get()), (std::vector<std::string>{"still", "long", "order"}));
}

TEST_F(SpineAnimationTest, BadInputFailsTheLoad) {
  // The loader adds the address of the skeleton to its own read errors.
  const std::string Inside = " (inside " + UrlForDisplay(Url("a.json")) + ")";
  EXPECT_EQ(ThrownMessage<ESpineReadError>([&] { LoadAnimated(R"({"a": {"bones": {"nope": {}}}})"); }),
            "Bone name \"nope\" not found" + Inside);
  EXPECT_EQ(ThrownMessage<ESpineReadError>([&] { LoadAnimated(R"({"a": {"slots": {"nope": {}}}})"); }),
            "Slot name \"nope\" not found" + Inside);
  EXPECT_EQ(ThrownMessage<ESpineReadError>(
                [&] { LoadAnimated(R"({"a": {"bones": {"arm": {"rotate": [{"time": 1, "angle": 1}, {"time": 0}]}}}})"); }),
            "Timeline must have increasing time values" + Inside);
  // Offset 6 is just past the mesh's 6 numbers. Errors in deform data reach the caller with their
  // own types and not as ESpineReadError.
  EXPECT_THROW(LoadAnimated(R"({"a": {"deform": {"default": {"s": {"m": [{"offset": 6, "vertices": [1]}]}}}}})"),
               EArgumentOutOfRange);
  EXPECT_THROW(LoadAnimated(R"({"a": {"deform": {"default": {"s": {"m": []}}}}})"), EArgumentOutOfRange);
  EXPECT_THROW(LoadAnimated(R"({"a": {"deform": {"default": []}}})"), EInvalidCast);
}

TEST_F(SpineAnimationTest, FixtureMatchesItsSavedX3D) {
  std::unique_ptr<TX3DRootNode> Root(LoadNode(FilenameToFileUrl(SpineFixture("walker.json"))));
  EXPECT_EQ(ExportedOf(Root.get()), (std::vector<std::string>{"walk", "blink"}));
  EXPECT_EQ(AnimNamed<TTimeSensorNode>(Root.get(), "blink")->FdCycleInterval->Value(), 0.25);  // from "rgba"
  TMemoryStream S;
  WriteX3DClassicStream(Root.get(), S);
  const std::string Text(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
  const std::string Golden = SpineFixture("walker.x3dv");
  // With this variable set the saved file is rewritten and the test ends here, so neither the
  // comparison nor the damaged copies are run.
  if (std::getenv("TAVREL_UPDATE_REFERENCES")) {
    WriteFile(Golden, Text);
    return;
  }
  EXPECT_EQ(Text, ReadFile(Golden));

  const std::string Walker = ReadFile(SpineFixture("walker.json"));
  // The copies are loaded as d.json, so the atlas is put beside them under the same base name.
  WriteFile(Dir / "d.atlas", ReadFile(SpineFixture("walker.atlas")));
  ExpectDamagedCopiesFailCleanly(Walker, [&](const std::string& D) { LoadBytes(D, Url("d.json"), "application/json"); });
}

TEST_F(SpineAnimationTest, PlayedAnimationMovesTheBones) {
  // A test has one fixture, so the clock's fixture is used as a plain object. The empty TestBody
  // makes it possible to create one, and SetUp and TearDown have to be called by hand.
  struct TClock : scenecoretest::SceneClockTestBase {
    void TestBody() override {}
  } Clock;
  Clock.SetUp();
  {
    // The inner block ends the scene's life before the clock is torn down.
    TTavrelSceneCore Scene(nullptr);
    Scene.LoadFromNode(LoadNode(FilenameToFileUrl(SpineFixture("walker.json"))), true);
    auto* Hip = scenecoretest::NamedNode<TTransformNode>(Scene, "Bone_hip");
    auto* Arm = scenecoretest::NamedNode<TTransformNode>(Scene, "Bone_arm");
    ASSERT_TRUE(Hip && Arm);
    ASSERT_TRUE(Scene.PlayAnimation("walk", false));
    // The step of zero seconds gives the animation its first frame, so the next step is measured
    // from its start.
    scenecoretest::SceneClockTestBase::Step(Scene, 0);
    scenecoretest::SceneClockTestBase::Step(Scene, 0.5f);
    EXPECT_EQ(Hip->FdTranslation->Value().ToString(), "0 14 0");
    EXPECT_NEAR(Arm->FdRotation->Value().W, M_PI / 2, 1e-5);
  }
  Clock.TearDown();
}

// Stepped keys hold their values until the next key, as the runtime plays them (bones, slot
// colours and deformed meshes alike); the skeleton is a Spine 4.2 export beside its own atlas.
TEST_F(SpineAnimationTest, SteppedKeysHoldUntilTheNextKey) {
  struct TClock : scenecoretest::SceneClockTestBase {
    void TestBody() override {}
  } Clock;
  Clock.SetUp();
  {
    // Declared before both loads, so the check at the end covers the knight and the deformed mesh
    // alike.
    TWarnings W;
    TTavrelSceneCore Scene(nullptr);
    Scene.LoadFromNode(LoadNode(FilenameToFileUrl(SpineFixture("knight.json"))), true);
    auto* Head = scenecoretest::NamedNode<TTransformNode>(Scene, "Bone_head");
    auto* Body = scenecoretest::NamedNode<TTransformNode>(Scene, "Bone_body");
    auto* Color = scenecoretest::NamedNode<TUnlitMaterialNode>(Scene, "Material_Slot_head_Attachment_head");
    ASSERT_TRUE(Head && Body && Color);
    ASSERT_TRUE(Scene.PlayAnimation("nod", false));
    // The body rises evenly from 16 to 20, so at 0.25 it is at 17. The head's turn jumps to 30
    // degrees between 0.25 and 0.75, and its move and colour change at 1, where an alpha of 128 of
    // 255 leaves a transparency of about 0.498.
    const struct {
      float Time;
      std::string HeadTranslation;
      float HeadDegrees, BodyY, Transparency;
    } Frames[] = {
        {0, "0 16 0", 0, 16, 0},
        {0.25f, "0 16 0", 0, 17, 0},  // the head's keys hold; the body's linear key moves
        {0.75f, "0 16 0", 30, 19, 0},
        {1, "6 16 0", 30, 20, 1 - 128 / 255.0f},
    };
    float Now = 0;
    for (const auto& F : Frames) {
      // Step takes the time passed since the last frame, while the table holds times from the
      // start.
      scenecoretest::SceneClockTestBase::Step(Scene, F.Time - Now);
      Now = F.Time;
      EXPECT_EQ(Head->FdTranslation->Value().ToString(), F.HeadTranslation) << F.Time;
      EXPECT_NEAR(Head->FdRotation->Value().W, F.HeadDegrees * M_PI / 180, 1e-5) << F.Time;
      EXPECT_NEAR(Body->FdTranslation->Value().Y, F.BodyY, 1e-4) << F.Time;
      EXPECT_NEAR(Color->FdTransparency->Value(), F.Transparency, 1e-5) << F.Time;
    }

    // A deformed mesh holds its stepped key's shape.
    std::unique_ptr<TX3DRootNode> Deformed = Load("d.json", R"({"skeleton": {"spine": "3.8.99"},
        "bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "attachment": "m"}],
        "skins": [{"name": "default", "attachments": {"s": {"m": {"type": "mesh", "uvs": [0, 1, 1, 1, 1, 0],
        "triangles": [0, 1, 2], "vertices": [0, 0, 4, 0, 4, 4]}}}}],
        "animations": {"bend": {"deform": {"default": {"s": {"m": [
        {"time": 0, "curve": "stepped"}, {"time": 1, "offset": 2, "vertices": [2, 2]}]}}}}}})");
    auto* Points = AnimNamed<TCoordinateNode>(Deformed.get(), "Coordinate_Slot_s_Attachment_m");
    ASSERT_NE(Points, nullptr);
    TTavrelSceneCore DeformScene(nullptr);
    // The scene takes the root over, so the unique_ptr must let go of it. Points belongs to that
    // graph and is valid while the scene lives.
    DeformScene.LoadFromNode(Deformed.release(), true);
    ASSERT_TRUE(DeformScene.PlayAnimation("bend", false));
    scenecoretest::SceneClockTestBase::Step(DeformScene, 0);
    scenecoretest::SceneClockTestBase::Step(DeformScene, 0.5f);
    // Halfway, blending linearly would give 5 1 0; the held key keeps the setup position.
    EXPECT_EQ(Points->FdPoint->Items()[1].ToString(), "4 0 0");
    scenecoretest::SceneClockTestBase::Step(DeformScene, 0.5f);
    // The second key is reached at 1: vertex 1 at (4, 0) moved by (2, 2).
    EXPECT_EQ(Points->FdPoint->Items()[1].ToString(), "6 2 0");
    EXPECT_EQ(W.Count(), 0u) << W.Last();
  }
  Clock.TearDown();
}

}  // namespace
}  // namespace loaderstest
