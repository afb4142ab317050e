// Spine timelines: bone keys (parsing, effect tests, curves, the built interpolators and routes,
// saving and restoring keys), slot attachment and colour keys, and draw-order keys.
#include <cmath>

#include "loaders/formats/FormatsTestUtils.h"
#include "loaders/formats/X3DLoadInternalSpine.h"
#include "loaders/formats/X3DLoadInternalSpineUtils.h"
#include "base/TavrelFormat.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/X3DRoutes.h"
#include "x3d/nodes/generated/X3DNodesCubicBezierInterpolators.h"
#include "x3d/nodes/generated/X3DNodesEngineExtensions.h"
#include "x3d/nodes/generated/X3DNodesEventUtilities.h"
#include "x3d/nodes/generated/X3DNodesGrouping.h"
#include "x3d/nodes/generated/X3DNodesInterpolation.h"
#include "x3d/nodes/generated/X3DNodesShape.h"

namespace loaderstest {
namespace {

// A bone with its setup Transform and a root that receives the timelines' nodes and routes.
struct SpineBoneTimelineTest : ::testing::Test {
  // The timelines and the routes refer to this bone and its Transform by pointer, so it has to
  // outlive both.
  TBone Bone;
  std::unique_ptr<TX3DRootNode> Root = std::make_unique<TX3DRootNode>();
  void SetUp() override {
    Bone.Name = "arm";
    Bone.X = 10;
    Bone.Y = 5;
    Bone.ScaleX = 2;
    Bone.ScaleY = 3;
    // Creates Bone.Node, the Transform at which the tests expect each route to end; they read its
    // fields with no null check.
    Bone.BuildNodes(std::string());
  }
  // Drops the root while the bone is still alive, since the root's routes point into the bone's
  // Transform.
  void TearDown() override { Root.reset(); }
  // Parses a timeline the way a reader would: the bone is attached first, then the JSON text goes
  // through Parse. Spine4Format decides how curve arrays are read: with it, the handles' second
  // numbers are in the units of the animated value. The result keeps a pointer to the fixture's
  // bone, so it must not outlive the test.
  template <class T>
  std::unique_ptr<T> Parsed(const std::string& Keys, bool Spine4Format = false) {
    auto Result = std::make_unique<T>();
    Result->Bone = &Bone;
    Result->Parse(TSpineJson::parse(Keys), Spine4Format);
    return Result;
  }
};

// Joins the numbers with single spaces; an empty list gives an empty string. Each float is printed
// with the digits of its widened value, so two thirds appears as 0.666666686534882 and expected
// texts must be written that way.
std::string Floats(const TSingleList& L) {
  std::string S;
  for (int64_t I = 0; I < L.Count(); ++I) S += (I ? " " : "") + FloatToStrWithDot(L[I]);
  return S;
}

TEST_F(SpineBoneTimelineTest, TranslateAndScaleKeysOverTheSetupPose) {
  // The bare 7 is not an object and is skipped, leaving two keys. An absent "x" or "y" counts as
  // 0, so the first key is the setup position itself.
  auto Translate = Parsed<TBoneTimelineTranslate>(R"([{"time": 0}, 7, {"time": 0.5, "x": 4, "y": -2}])");
  ASSERT_TRUE(Translate->HasEffect());
  EXPECT_FALSE(Translate->Curve);
  EXPECT_EQ(Translate->MaxTime, 0.5f);
  // The second argument is the duration that key times are divided by. Values are added to the
  // setup position: 10 + 4 = 14 and 5 - 2 = 3.
  Translate->BuildNodes(std::string(), 1, Root.get());
  auto* P = dynamic_cast<TPositionInterpolatorNode*>(Translate->Node);
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->X3DName(), "BoneTimeline_translate_arm");
  EXPECT_EQ(Floats(P->FdKey->Items()), "0 0.5");
  ASSERT_EQ(P->FdKeyValue->Items().Count(), 2);
  EXPECT_EQ(P->FdKeyValue->Items()[0].ToString(), "10 5 0");
  EXPECT_EQ(P->FdKeyValue->Items()[1].ToString(), "14 3 0");
  EXPECT_TRUE(Translate->NodeUsedAsChild);
  EXPECT_EQ(Root->FdChildren->Count(), 1);

  // Scale multiplies the setup instead of adding to it, and an absent axis counts as 1: the first
  // key gives 2 * 2 = 4 and 3 * 1 = 3, the second 2 * 1 = 2 and 3 * 0.5 = 1.5. Z stays 1.
  auto Scale = Parsed<TBoneTimelineScale>(R"([{"time": 1, "x": 2}, {"time": 3, "y": 0.5}])");
  ASSERT_TRUE(Scale->HasEffect());
  Scale->BuildNodes(std::string(), 2, Root.get());
  auto* S = dynamic_cast<TPositionInterpolatorNode*>(Scale->Node);
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(Floats(S->FdKey->Items()), "0.5 1.5");  // keys past the duration go above 1
  EXPECT_EQ(S->FdKeyValue->Items()[0].ToString(), "4 3 1");
  EXPECT_EQ(S->FdKeyValue->Items()[1].ToString(), "2 1.5 1");

  // Each timeline adds one route, in the order of the BuildNodes calls, from its interpolator to
  // the matching field of the Transform.
  ASSERT_EQ(Root->RoutesCount(), 2);
  const auto* R0 = static_cast<TX3DRoute*>(Root->Routes(0));
  EXPECT_EQ(R0->SourceNode(), P);
  EXPECT_EQ(R0->DestinationNode(), Bone.Node);
  EXPECT_EQ(R0->DestinationEvent(), Bone.Node->FdTranslation->EventIn());
  EXPECT_EQ(static_cast<TX3DRoute*>(Root->Routes(1))->DestinationEvent(), Bone.Node->FdScale->EventIn());
}

TEST_F(SpineBoneTimelineTest, RotateAddsRadiansToTheSetupAngle) {
  // Changes the built node directly, so the 0.5 expected below shows that the setup angle is taken
  // from the Transform's rotation when the timeline builds its nodes.
  Bone.Node->FdRotation->SetValue(TVector4(0, 0, 1, 0.5f));
  auto Rotate = Parsed<TBoneTimelineRotate>(R"([{"angle": 90}, {"time": 1, "value": 45, "angle": -90}, {"time": 1, "value": 180}])");
  ASSERT_TRUE(Rotate->HasEffect());
  Rotate->BuildNodes(std::string(), 1, Root.get());
  auto* O = dynamic_cast<TOrientationInterpolator2DNode*>(Rotate->Node);
  ASSERT_NE(O, nullptr);
  EXPECT_EQ(O->X3DName(), "BoneTimeline_rotate_arm");
  ASSERT_EQ(O->FdKeyValue->Items().Count(), 3);
  // The comparison is exact: degrees become radians, 90 giving pi / 2, and the sum with 0.5 must
  // equal the double result narrowed to float.
  EXPECT_EQ(O->FdKeyValue->Items()[0], static_cast<float>(0.5 + M_PI / 2));
  EXPECT_EQ(O->FdKeyValue->Items()[1], static_cast<float>(0.5 - M_PI / 2));  // "angle" wins over "value"
  EXPECT_EQ(O->FdKeyValue->Items()[2], static_cast<float>(0.5 + M_PI));      // equal times are accepted
  EXPECT_EQ(O->FdAxis->Value().ToString(), "0 0 1");
  EXPECT_EQ(static_cast<TX3DRoute*>(Root->Routes(0))->DestinationEvent(), Bone.Node->FdRotation->EventIn());
}

// A timeline whose keys all hold the neutral value, 0 for translation and rotation or 1 for scale,
// would merely repeat the setup pose, so HasEffect is false. Absent values count as neutral, and
// an empty list has no effect either. One differing axis is enough to make it true.
TEST_F(SpineBoneTimelineTest, NeutralKeysHaveNoEffectAndTimesMustNotDecrease) {
  EXPECT_FALSE(Parsed<TBoneTimelineTranslate>(R"([{"x": 0}, {"time": 1, "y": 0}])")->HasEffect());
  EXPECT_FALSE(Parsed<TBoneTimelineScale>(R"([{}, {"time": 1, "x": 1, "y": 1}])")->HasEffect());
  EXPECT_FALSE(Parsed<TBoneTimelineRotate>(R"([{"angle": 0}, {"time": 2}])")->HasEffect());
  EXPECT_FALSE(Parsed<TBoneTimelineRotate>("[]")->HasEffect());
  EXPECT_TRUE(Parsed<TBoneTimelineScale>(R"([{"y": 1.5}])")->HasEffect());
  EXPECT_EQ(ThrownMessage<ESpineReadError>([&] { Parsed<TBoneTimelineRotate>(R"([{"time": 1}, {"time": 0.5}])"); }),
            "Timeline must have increasing time values");
}

TEST_F(SpineBoneTimelineTest, ArrayCurvesMakeBezierNodes) {
  const std::string Keys =
      R"([{"time": 0, "x": 0, "curve": [0.25, 0, 0.75, 4]}, {"time": 1, "x": 4, "curve": "stepped"}])";
  // With the Spine 4 reading, the handle's 4 is a value of x and not a fraction. Four numbers are
  // enough here to turn Curve on, although the timeline has two axes.
  auto Translate = Parsed<TBoneTimelineTranslate>(Keys, true);
  ASSERT_TRUE(Translate->Curve);
  Translate->BuildNodes(std::string(), 1, Root.get());
  auto* B = dynamic_cast<TCubicBezierPositionInterpolatorNode*>(Translate->Node);
  ASSERT_NE(B, nullptr);
  ASSERT_EQ(B->FdControlPoints->Items().Count(), 2);
  // The last key carries a string curve, which yields the straight handles 0 0 1 1. There is one
  // control point per key, although no segment starts at the last one.
  EXPECT_EQ(B->FdControlPoints->Items()[1].ToString(), "0 0 1 1");
  // The curve tables must be there as soon as BuildNodes returns.
  EXPECT_NE(B->CalculatedCurves(), nullptr);

  auto Rotate = Parsed<TBoneTimelineRotate>(
      R"([{"angle": 0, "curve": [0.25, 0, 0.75, 90]}, {"time": 1, "angle": 90}, {"time": 2, "angle": 0}])", true);
  Rotate->BuildNodes(std::string(), 2, Root.get());
  auto* R = dynamic_cast<TCubicBezier2DOrientationInterpolatorNode*>(Rotate->Node);
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->FdAxis->Value().ToString(), "0 0 1");
  ASSERT_EQ(R->FdControlPoints->Items().Count(), 3);
  // The angle runs from 0 to 90, so the handle value 90 is normalised to (90 - 0) / (90 - 0) = 1,
  // while the time handles 0.25 and 0.75 stay as they are in a segment lasting one second.
  EXPECT_EQ(R->FdControlPoints->Items()[0].ToString(), "0.25 0 0.75 1");
  EXPECT_EQ(R->FdControlPoints->Items()[2].ToString(), "0 0 1 1");

  // String curves only: linear.
  auto Stepped = Parsed<TBoneTimelineRotate>(R"([{"angle": 5, "curve": "stepped"}, {"time": 1}])");
  EXPECT_FALSE(Stepped->Curve);
  Stepped->BuildNodes(std::string(), 1, Root.get());
  EXPECT_NE(dynamic_cast<TOrientationInterpolator2DNode*>(Stepped->Node), nullptr);
}

TEST_F(SpineBoneTimelineTest, CurveChecksWarnAndFallBackToLinear) {
  struct Case {
    std::string Keys, Warning;
  };
  // Curves are matched to keys by position in the array. The stray 5 makes three elements for two
  // keys, so the pairing is unreliable and the whole timeline turns linear with a warning. The
  // second case has two of each and keeps its curves.
  const Case Cases[] = {
      {R"([{"x": 1, "curve": [0.1, 0, 0.9, 1]}, 5, {"time": 1}])",
       "Invalid Spine JSON: Curve support requires that timeline JSON count is correct"},
      {R"([{"x": 1, "curve": [0.1, 0, 0.9, 1]}, {"time": 1}])", ""},
  };
  for (const Case& C : Cases) {
    TWarnings W;
    auto T = Parsed<TBoneTimelineTranslate>(C.Keys);
    EXPECT_EQ(T->Curve, C.Warning.empty()) << C.Keys;
    EXPECT_EQ(W.Last(), C.Warning.empty() ? std::string() : "|" + C.Warning) << C.Keys;
  }
  // The object check, reached when the array holds as many elements as there are keys.
  TWarnings W;
  // Filled by hand because Parse would skip the 3, leaving one key for two elements, and the count
  // check would answer first. Two keys against the two elements of "[3, {}]" let ParseCurves get
  // as far as the object check.
  auto T = std::make_unique<TBoneTimelineTranslate>();
  T->Bone = &Bone;
  T->Time.AddRange({0, 1});
  T->Values.AddRange({TVector2(0, 0), TVector2(1, 1)});
  // Set beforehand so that the later false can only come from ParseCurves clearing it.
  T->Curve = true;
  T->ParseCurves(TSpineJson::parse("[3, {}]"), false);
  EXPECT_FALSE(T->Curve);
  EXPECT_EQ(W.Last(), "|Invalid Spine JSON: Curve support requires that all JSON timeline chldren are object");
}

TEST_F(SpineBoneTimelineTest, BackupAndRestoreKeys) {
  auto Rotate = Parsed<TBoneTimelineRotate>(R"([{"angle": 10}, {"time": 1, "angle": 20}])");
  Rotate->RestoreKeys();  // nothing saved: no change
  EXPECT_EQ(Rotate->Time.Count(), 2);
  Rotate->BackupKeys();
  Rotate->Time.Add(2);
  Rotate->Values.Add(30);
  // By now the timeline has three keys. If this call replaced the saved copy, the restore would
  // bring back "0 1 2" instead of "0 1".
  Rotate->BackupKeys();  // already saved: keeps the first copy
  Rotate->RestoreKeys();
  EXPECT_EQ(Floats(Rotate->Time), "0 1");
  EXPECT_EQ(Floats(Rotate->Values), "10 20");
  EXPECT_FALSE(Rotate->BackedUp);

  // The same round trip for vector values, this time with keys overwritten in place: the backup
  // has to be a separate copy, or these edits would show through it.
  auto Translate = Parsed<TBoneTimelineTranslate>(R"([{"x": 1}])");
  Translate->BackupKeys();
  Translate->Values[0] = TVector2(5, 5);
  Translate->Time[0] = 3;
  Translate->RestoreKeys();
  EXPECT_EQ(Translate->Values[0].ToString(), "1 0");
  EXPECT_EQ(Translate->Time[0], 0.0f);
}

// Slots A to D in draw order 0 to 3 on one bone, their nodes built, the first with two materials.
struct SpineSlotTimelineTest : ::testing::Test {
  TBone Bone;
  TSlotList Slots;
  std::unique_ptr<TUnlitMaterialNode> Materials[2] = {std::make_unique<TUnlitMaterialNode>(),
                                                      std::make_unique<TUnlitMaterialNode>()};
  std::unique_ptr<TX3DRootNode> Root = std::make_unique<TX3DRootNode>();
  void SetUp() override {
    // Gives the bone its Transform before the slots are attached to it and built.
    Bone.BuildNodes(std::string());
    for (int32_t I = 0; I < 4; ++I) {
      auto S = std::make_unique<TSlot>();
      S->Name = std::string(1, char('A' + I));
      S->DrawOrder = I;
      S->Bone = &Bone;
      S->BuildNodes(std::string(), nullptr, nullptr);
      // The list takes the slot as a raw pointer, and the local owner gives it up here.
      Slots.Items.push_back(S.release());
    }
    // The slot receives plain pointers while the fixture goes on owning the materials. This stands
    // in for the attachments that would normally supply them, as BuildNodes was called without
    // any.
    Slots.Items[0]->Materials = {Materials[0].get(), Materials[1].get()};
  }
  void TearDown() override { Root.reset(); }
  // The slot must be set before Parse, because parsing attachment keys appends to the slot's
  // AttachmentNames. Curves are read in the Spine 4 manner throughout.
  template <class T>
  std::unique_ptr<T> Parsed(const std::string& Keys, TSlot* Slot) {
    auto Result = std::make_unique<T>();
    Result->Slot = Slot;
    Result->Parse(TSpineJson::parse(Keys), true);
    return Result;
  }
  // Each draw-order timeline as "slot: values".
  std::vector<std::string> DrawOrders(const std::string& Keys, TDrawOrderTimelineList& List) {
    // The list belongs to the caller, so a test can go on to build nodes from the timelines after
    // their values have been turned into text.
    List.Parse(TSpineJson::parse(Keys), Slots);
    std::vector<std::string> Result;
    for (const auto& T : List.Items) Result.push_back(T->Slot->Name + ": " + Floats(T->Values));
    return Result;
  }
};

TEST_F(SpineSlotTimelineTest, AttachmentKeysSelectSwitchChildren) {
  TSlot* A = Slots.Items[0];
  A->AttachmentNames = {"a", "b"};
  TWarnings W;
  auto T = Parsed<TSlotTimelineAttachment>(
      R"([{"name": "B", "curve": [0.1, 0, 0.9, 1]}, {"time": 1, "name": "a"}, {"time": 2, "name": "b"}, {"time": 3}, {"time": 4, "name": null}])",
      A);
  EXPECT_EQ(W.Last(), "|Invalid Spine JSON: Curve interpolation for slot attachments animation is not possible");
  // Every key appends its name, even one already listed, and a missing or null name is appended as
  // an empty string. The names present before parsing keep their indexes.
  EXPECT_EQ(A->AttachmentNames, (std::vector<std::string>{"a", "b", "B", "a", "b", "", ""}));
  T->BuildNodes(std::string(), 4, Root.get());
  auto* N = dynamic_cast<TIntegerSequencerNode*>(T->FirstNode.Node);
  ASSERT_NE(N, nullptr);
  EXPECT_EQ(N->X3DName(), "SlotTimeline_attachment_A");
  EXPECT_TRUE(N->FdForceContinuousValue_changed->Value());
  const TInt32List& V = N->FdKeyValue->Items();
  ASSERT_EQ(V.Count(), 5);
  // Each value is the index of the first name that matches without regard to case: "B" finds "b"
  // at 1, not its own entry at 2. Both keys without a name find the first empty entry, at 5.
  EXPECT_EQ(std::vector<int32_t>(&V[0], &V[0] + 5), (std::vector<int32_t>{1, 0, 1, 5, 5}));
  // Key times are divided by the duration 4, so 1 becomes 0.25.
  EXPECT_EQ(Floats(N->FdKey->Items()), "0 0.25 0.5 0.75 1");
  EXPECT_FALSE(T->HasSecondNode);
  ASSERT_EQ(Root->RoutesCount(), 1);
  EXPECT_EQ(static_cast<TX3DRoute*>(Root->Routes(0))->DestinationEvent(), A->SwitchNode->FdWhichChoice->EventIn());
}

TEST_F(SpineSlotTimelineTest, ColourKeysDriveEveryMaterial) {
  // The curve holds four handles for each of the four channels, sixteen numbers in all. The second
  // key has no colour and counts as opaque white.
  auto T = Parsed<TSlotTimelineColor>(
      R"([{"color": "ff000080", "curve": [0.25, 0, 0.75, 1, 0.25, 0, 0.75, 1, 0.25, 0, 0.75, 1, 0.25, 0, 0.75, 1]}, {"time": 2}])",
      Slots.Items[0]);
  EXPECT_TRUE(T->Curve);
  T->BuildNodes(std::string(), 2, Root.get());
  auto* C = dynamic_cast<TColorInterpolatorNode*>(T->FirstNode.Node);
  auto* A = dynamic_cast<TScalarInterpolatorNode*>(T->SecondNode.Node);
  ASSERT_NE(C, nullptr);  // linear even with Bezier curves
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(C->X3DName(), "SlotTimeline_color_A");
  EXPECT_EQ(A->X3DName(), "SlotTimeline_alpha_A");
  EXPECT_EQ(C->FdKeyValue->Items()[0].ToString(), "1 0 0");
  EXPECT_EQ(C->FdKeyValue->Items()[1].ToString(), "1 1 1");
  // Alpha is turned into transparency: hex 80 is 128, and 1 - 128 / 255 is about 0.498. The opaque
  // second key gives 0.
  EXPECT_FLOAT_EQ(A->FdKeyValue->Items()[0], 1 - 128.0f / 255);
  EXPECT_EQ(A->FdKeyValue->Items()[1], 0.0f);
  EXPECT_EQ(Floats(A->FdKey->Items()), "0 1");
  EXPECT_EQ(Root->FdChildren->Count(), 2);
  // Two interpolators serve both materials, with routes grouped by material: colour then
  // transparency for the first, the same for the second. Hence route 1 is the first transparency
  // and route 2 the second colour.
  ASSERT_EQ(Root->RoutesCount(), 4);
  EXPECT_EQ(static_cast<TX3DRoute*>(Root->Routes(1))->DestinationEvent(), Materials[0]->FdTransparency->EventIn());
  EXPECT_EQ(static_cast<TX3DRoute*>(Root->Routes(2))->DestinationEvent(), Materials[1]->FdEmissiveColor->EventIn());

  // Three digits are too few for a colour; the test leaves the exception type open.
  EXPECT_ANY_THROW(Parsed<TSlotTimelineColor>(R"([{"color": "fff"}])", Slots.Items[1]));
}

TEST_F(SpineSlotTimelineTest, DrawOrderSpreadsMovedSlotsBetweenTheirNeighbours) {
  struct Case {
    std::string Offsets;
    std::vector<std::string> Values;
  };
  // Unmoved slots keep their setup depths, and moved ones are spread evenly in the gap where they
  // land. D goes to place 1, between A at 0 and B at 1, so 0.5. A ends up after D at 3, with 4 as
  // the upper bound, so 3.5. B and C both land before A at 0, with -1 as the lower bound, so they
  // take thirds of that gap: -2/3 and -1/3.
  const Case Cases[] = {
      {R"({"slot": "D", "offset": -2})", {"D: 0.5"}},
      {R"({"slot": "A", "offset": 3})", {"A: 3.5"}},
      {R"({"slot": "B", "offset": -1}, {"slot": "C", "offset": -1})", {"B: -0.666666686534882", "C: -0.333333343267441"}},
  };
  for (const Case& C : Cases) {
    TDrawOrderTimelineList List;
    EXPECT_EQ(DrawOrders(R"([{"time": 0.5, "offsets": [)" + C.Offsets + "]}]", List), C.Values) << C.Offsets;
  }

  // The depth jumps at the key and returns at a key without offsets.
  TDrawOrderTimelineList List;
  EXPECT_EQ(DrawOrders(R"([{"time": 0.5, "offsets": [{"slot": "D", "offset": -2}]}, {"time": 1}])", List),
            std::vector<std::string>{"D: 0.5 3"});
  // Each key time is written twice, first with the depth held until then and next with the new
  // one, which makes a jump instead of a slide. With duration 2, times 0.5 and 1 become 0.25 and
  // 0.5.
  List.Items[0]->BuildNodes(std::string(), List.Time, 2, Root.get());
  TPositionInterpolatorNode* N = List.Items[0]->Node;
  EXPECT_EQ(N->X3DName(), "DrawOrderTimeline_D");
  EXPECT_EQ(Floats(N->FdKey->Items()), "0.25 0.25 0.5 0.5");
  const TVector3List& V = N->FdKeyValue->Items();
  ASSERT_EQ(V.Count(), 4);
  // Depth is 0.01 per draw-order step: the setup order 3 gives 0.03 and the moved 0.5 gives 0.005.
  EXPECT_FLOAT_EQ(V[0].Z, 0.03f);
  EXPECT_FLOAT_EQ(V[1].Z, 0.005f);
  EXPECT_FLOAT_EQ(V[2].Z, 0.005f);
  EXPECT_FLOAT_EQ(V[3].Z, 0.03f);
  EXPECT_EQ(static_cast<TX3DRoute*>(Root->Routes(0))->DestinationEvent(),
            Slots.Items[3]->Node->FdTranslation->EventIn());

  // A key at time 0 has no earlier depth to hold, so it is written once.
  TDrawOrderTimelineList AtZero;
  DrawOrders(R"([{"offsets": [{"slot": "B", "offset": 1}]}])", AtZero);
  AtZero.Items[0]->BuildNodes(std::string(), AtZero.Time, 1, Root.get());
  EXPECT_EQ(Floats(AtZero.Items[0]->Node->FdKey->Items()), "0");
}

TEST_F(SpineSlotTimelineTest, DrawOrderErrorsAndWarnings) {
  TWarnings W;
  TDrawOrderTimelineList List;
  // A asks for 0 - 1 = -1, outside the range. B asks for 1 + 1 = 2, which C already holds, since
  // an absent offset counts as 0. Both problems only warn, and all three slots come out at their
  // setup depths.
  EXPECT_EQ(DrawOrders(R"([{"offsets": [{"slot": "A", "offset": -1}, {"slot": "B", "offset": 1}, {"slot": "C"}]}])",
                       List),
            (std::vector<std::string>{"A: 0", "B: 1", "C: 2"}));
  ASSERT_EQ(W.Count(), 2u);
  EXPECT_EQ(W.Items[0].second,
            "Animated draworder offset incorrect, goes outside draw order range: slot \"A\" with draw order -1");
  EXPECT_EQ(W.Items[1].second,
            "Animated draworder offset incorrect, multiple slots try to take the same draw order: \"B\" and \"C\"");

  TDrawOrderTimelineList Bad;
  // An unknown slot name is an error, unlike the bad offsets above.
  EXPECT_THROW(Bad.Parse(TSpineJson::parse(R"([{"offsets": [{"slot": "X"}]}])"), Slots), ESpineReadError);
  // Times are checked even for keys that have no offsets.
  TDrawOrderTimelineList Decreasing;
  EXPECT_EQ(ThrownMessage<ESpineReadError>([&] {
              Decreasing.Parse(TSpineJson::parse(R"([{"time": 1}, {"time": 0}])"), Slots);
            }),
            "Timeline must have increasing time values");
  // The non-object entry sits in the second key, so the cast fails after a valid key has been
  // read.
  TDrawOrderTimelineList NoObject;
  EXPECT_THROW(NoObject.Parse(TSpineJson::parse(R"([{"offsets": [{"slot": "A"}]}, {"offsets": [3]}])"), Slots),
               EInvalidCast);
}

}  // namespace
}  // namespace loaderstest
