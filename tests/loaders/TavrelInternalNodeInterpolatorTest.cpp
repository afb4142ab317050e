// Baking key frames: the number of baked frames, interpolated and held frames, identical frames
// kept once, shared subtrees, the graph that plays the animations, and the limit on its size.
#include "LoadersTestUtils.h"
#include "x3d/nodes/X3DRoutes.h"

namespace loaderstest {
namespace {

using TNI = TNodeInterpolator;

// An animation of the frames at the times.
std::unique_ptr<TAnimation> Animation(const std::string& Name, std::vector<TX3DRootNode*> Frames,
                                      std::vector<float> Times) {
  auto A = std::make_unique<TAnimation>();
  A->Name = Name;
  // The frames go in as raw pointers. Baking takes them out of KeyNodes again, so a frame belongs
  // to the animation only until then.
  for (TX3DRootNode* F : Frames) A->KeyNodes.Add(F);
  A->KeyTimes.AssignArray(Times);
  return A;
}

// The list and its animation are destroyed on return. The result outlives them because the key
// frames have moved into the baked graph; the caller owns the returned root.
TX3DRootNode* Bake(std::unique_ptr<TAnimation> A) {
  TAnimationList List;
  List.Add(std::move(A));
  return TNI::AnimationsToX3D(List);
}

// Adds nothing to LoadersTest; it gives these tests their own suite name, and the inherited suite
// setup registers the node classes before the first of them.
struct NodeInterpolator : LoadersTest {};

// At 30 frames per second a gap of one second gives 30 entries, and the last key frame adds one
// more, hence 31.
TEST_F(NodeInterpolator, KeyFramesOneSecondApartBakeToThirtyOneFramesWithInterpolationBetween) {
  TX3DRootNode* First = TransformFrame(0);
  TX3DRootNode* Second = TransformFrame(3);
  std::unique_ptr<TX3DRootNode> Root(Bake(Animation("walk", {First, Second}, {0, 1})));
  const TMFNode& Frames = BakedFrames(Root.get(), "walk");
  ASSERT_EQ(Frames.Count(), 31);
  // Compared as pointers: the key frames themselves stand at both ends of the baked list, not
  // copies of them.
  EXPECT_EQ(Frames.Items(0), First);
  EXPECT_EQ(Frames.Items(30), Second);
  for (int32_t J = 1; J < 30; ++J) {
    // Linear between 0 and 3: frame 15, for example, must have X = 3 * 15 / 30 = 1.5. The
    // tolerance allows for float rounding.
    EXPECT_NEAR(FrameTransform(Frames.Items(J))->FdTranslation->Value().X, 3.0f * J / 30, 1e-5f) << J;
    // Only the transformation differs: everything below it is the first frame's.
    EXPECT_EQ(FrameCoordinate(Frames.Items(J)), FrameCoordinate(First)) << J;
  }
  // A frame made by interpolation keeps the node names of its key frames, so lookups by name work
  // in it too.
  EXPECT_EQ(FrameTransform(Frames.Items(15))->X3DName(), "T");
  EXPECT_DOUBLE_EQ(Named<TTimeSensorNode>(Root.get(), "walk")->FdCycleInterval->Value(), 1.0);
}

// The only key is at 2.5 s, yet the cycle lasts 0 s: the duration is measured between the first
// and last keys, not from time zero.
TEST_F(NodeInterpolator, OneKeyFrameGivesOneFrameAndNoDuration) {
  TX3DRootNode* Only = TransformFrame(0);
  std::unique_ptr<TX3DRootNode> Root(Bake(Animation("still", {Only}, {2.5f})));
  ASSERT_EQ(BakedFrames(Root.get(), "still").Count(), 1);
  EXPECT_EQ(BakedFrames(Root.get(), "still").Items(0), Only);
  EXPECT_EQ(Named<TTimeSensorNode>(Root.get(), "still")->FdCycleInterval->Value(), 0.0);
}

TEST_F(NodeInterpolator, CloseKeyFramesStillTakeOneFrameEachAndIdenticalOnesAreKeptOnce) {
  // 0.01 s apart at 30 per second: one entry each; the third equals the second.
  std::unique_ptr<TX3DRootNode> Root(
      Bake(Animation("a", {TransformFrame(0), TransformFrame(1), TransformFrame(1)}, {0, 0.01f, 0.5f})));
  const TMFNode& Frames = BakedFrames(Root.get(), "a");
  // The gap of 0.01 s is only 0.3 of a frame but still gets one entry; the gap of 0.49 s is 14.7
  // frames and gets 15; the last key frame adds one. That makes 17.
  ASSERT_EQ(Frames.Count(), 1 + 1 + 15);
  // The second and third key frames are separate objects with equal content. Pointer equality
  // shows that one node is listed 16 times, rather than equal copies of it.
  for (int32_t J = 2; J < Frames.Count(); ++J) EXPECT_EQ(Frames.Items(J), Frames.Items(1)) << J;
  EXPECT_NE(Frames.Items(0), Frames.Items(1));
}

TEST_F(NodeInterpolator, StructuralDifferencesAreLoggedAndHeld) {
  using TChange = void (*)(TX3DRootNode*);
  // Each case makes one structural change to the second frame. Without it the two frames would
  // differ only in the translation and would be interpolated.
  const struct {
    const char* What;
    TChange Change;
  } Cases[] = {
      {"name", [](TX3DRootNode* F) { FrameTransform(F)->SetX3DName("Other"); }},
      {"class",
       [](TX3DRootNode* F) {
         // The group takes over the name "T" and the base URL, so the class is the only thing that
         // differs from the Transform it replaces.
         F->FdChildren->Replace(0, new TGroupNode("T", F->BaseUrl()));
       }},
      {"children count", [](TX3DRootNode* F) { F->FdChildren->Add(new TGroupNode()); }},
      {"MF item count", [](TX3DRootNode* F) { FrameCoordinate(F)->FdPoint->Items().Add(TVector3(5, 5, 5)); }},
      {"value that does not interpolate", [](TX3DRootNode* F) { FrameTransform(F)->FdVisible->SetValue(false); }},
      {"directory", [](TX3DRootNode* F) { FrameTransform(F)->SetBaseUrl("file:///elsewhere/b.x3dv"); }},
  };
  for (const auto& C : Cases) {
    TX3DRootNode* First = TransformFrame(0);
    TX3DRootNode* Second = TransformFrame(3);
    C.Change(Second);
    // Has to exist before the baking, whose messages it collects.
    TLogLines Log;
    std::unique_ptr<TX3DRootNode> Root(Bake(Animation("a", {First, Second}, {0, 1})));
    // The message comes once for the pair of key frames, not once for each of the 30 entries
    // between them.
    EXPECT_EQ(Log.CountContaining("TNodeInterpolator: Nodes 0 and 1 structurally different, so animation will not be "
                                  "smoothed between them."),
              1)
        << C.What;
    const TMFNode& Frames = BakedFrames(Root.get(), "a");
    ASSERT_EQ(Frames.Count(), 31) << C.What;
    // Holding keeps the timing: there are still 31 entries, the first 30 repeat the first key
    // frame, and the change to the second comes at its own time, entry 30.
    for (int32_t J = 0; J < 30; ++J) EXPECT_EQ(Frames.Items(J), First) << C.What << " " << J;
    EXPECT_EQ(Frames.Items(30), Second) << C.What;
  }
}

TEST_F(NodeInterpolator, BackwardsPlaysForwardThenBackInTwiceTheDuration) {
  // Gaps of exactly one frame, so the baked frames are the three key frames and the indices below
  // are easy to follow.
  auto A = Animation("b", {TransformFrame(0), TransformFrame(1), TransformFrame(2)}, {0, 1.0f / 30, 2.0f / 30});
  A->Backwards = true;
  std::unique_ptr<TX3DRootNode> Root(Bake(std::move(A)));
  auto* Sequencer = Named<TIntegerSequencerNode>(Root.get(), "b_IntegerSequencer");
  ASSERT_NE(Sequencer, nullptr);
  const TSingleList& Key = Sequencer->FdKey->Items();
  // Three frames forward and three back make six keys. They are spaced by 1/6 and the last one is
  // 5/6, not 1, so that each step gets an equal share of the cycle.
  ASSERT_EQ(Key.Count(), 6);
  for (int I = 0; I < 6; ++I) EXPECT_FLOAT_EQ(Key[I], I / 6.0f) << I;
  EXPECT_EQ(std::vector<int32_t>(Sequencer->FdKeyValue->Items().begin(), Sequencer->FdKeyValue->Items().end()),
            (std::vector<int32_t>{0, 1, 2, 2, 1, 0}));
  EXPECT_TRUE(Sequencer->FdForceContinuousValue_changed->Value());
  // The keys span 2/30 s, and the way back doubles that to 4/30 s.
  EXPECT_NEAR(Named<TTimeSensorNode>(Root.get(), "b")->FdCycleInterval->Value(), 4.0 / 30, 1e-6);
}

TEST_F(NodeInterpolator, HundredFramesMovingATransformShareOneCoordinateNode) {
  std::vector<TX3DRootNode*> Frames;
  std::vector<float> Times;
  for (int I = 0; I < 100; ++I) {
    Frames.push_back(TransformFrame(static_cast<float>(I)));
    // One frame apart at the baking rate: 99 gaps of one entry each plus the last key frame give
    // exactly 100, with nothing interpolated.
    Times.push_back(I / 30.0f);
  }
  std::unique_ptr<TX3DRootNode> Root(Bake(Animation("m", Frames, Times)));
  const TMFNode& Baked = BakedFrames(Root.get(), "m");
  ASSERT_EQ(Baked.Count(), 100);
  for (int32_t J = 0; J < 100; ++J) {
    // TransformFrame builds a new Coordinate for each frame. After baking, the frames must all
    // point at the first frame's, so the equal points are held only once.
    EXPECT_EQ(FrameCoordinate(Baked.Items(J)), FrameCoordinate(Baked.Items(0))) << J;
    EXPECT_EQ(FrameTransform(Baked.Items(J))->FdTranslation->Value().X, J) << J;
  }
}

TEST_F(NodeInterpolator, GraphPlaysEachAnimationAndItsTimeSensorChoosesIt) {
  auto Walk = Animation("walk", {TransformFrame(0)}, {0});
  // Only "walk" gets a bounding box; "old" keeps the default one, which gives the empty proxy
  // checked further down.
  Walk->BoundingBox = TBox3D::FromCenterSize(TVector3(1, 2, 3), TVector3(2, 2, 2));
  auto* Vrml1 = new TX3DRootNode(std::string(), "file:///frames/v.wrl");
  Vrml1->HasForceVersion = true;
  Vrml1->ForceVersion = TX3DVersion{1, 0};
  auto Old = Animation("old", {Vrml1}, {0});
  TAnimationList List;
  List.Add(std::move(Walk));
  List.Add(std::move(Old));
  std::unique_ptr<TX3DRootNode> Root(TNI::AnimationsToX3D(List));
  // The frames now belong to the graph. Had the list kept them, they would be freed twice.
  EXPECT_EQ(List.Items(0)->KeyNodes.Count(), 0);

  std::vector<std::string> Top;
  for (int32_t I = 0; I < Root->FdChildren->Count(); ++I) Top.push_back(Root->FdChildren->Items(I)->X3DName());
  // The order is a sensor and its trigger for each animation, in list order, and the common Switch
  // last.
  EXPECT_EQ(Top, (std::vector<std::string>{"walk", "walk_ValueTrigger", "old", "old_ValueTrigger", "ChooseAnimation"}));
  // The root takes its base URL from the first animation's frame, not from v.wrl of the second.
  EXPECT_EQ(Root->BaseUrl(), "file:///frames/a.x3dv");
  EXPECT_EQ(Named(Root.get(), "walk")->BaseUrl(), "file:///frames/a.x3dv");
  EXPECT_EQ(Named(Root.get(), "walk_ValueTrigger")->BaseUrl(), "");
  EXPECT_EQ(Root->RoutesCount(), 8);
  EXPECT_EQ(Root->ExportsCount(), 2);

  // The children stand in the order of the animations, so the index of an animation is also the
  // WhichChoice value that shows it.
  auto* Choose = Named<TSwitchNode>(Root.get(), "ChooseAnimation");
  ASSERT_EQ(Choose->FdChildren->Count(), 2);
  auto* Collision = dynamic_cast<TCollisionNode*>(Choose->FdChildren->Items(0));
  ASSERT_NE(Collision, nullptr);
  EXPECT_EQ(Collision->FdChildren->Items(0)->X3DName(), "walk_Group");
  auto* Proxy = static_cast<TTransformNode*>(Collision->FdProxy->Value());
  EXPECT_EQ(Vec(Proxy->FdTranslation->Value()), "1 2 3");
  EXPECT_EQ(Proxy->FdChildren->Count(), 1);
  auto* EmptyProxy = static_cast<TTransformNode*>(static_cast<TCollisionNode*>(Choose->FdChildren->Items(1))->FdProxy->Value());
  EXPECT_EQ(EmptyProxy->FdChildren->Count(), 0);
  // A VRML 1.0 frame is kept in a Separator.
  auto* Separator = dynamic_cast<TSeparatorNode_1*>(BakedFrames(Root.get(), "old").Items(0));
  ASSERT_NE(Separator, nullptr);
  EXPECT_EQ(Separator->Vrml1Child(0), Vrml1);

  // Starting a TimeSensor shows its animation.
  auto* OldSensor = Named<TTimeSensorNode>(Root.get(), "old");
  // The event is sent by hand, so no clock has to run. Each send uses a later time than the one
  // before, because an X3D route passes at most one event per time stamp.
  OldSensor->EventIsActive->Send(true, TX3DTime{1, 0});
  EXPECT_EQ(Choose->FdWhichChoice->Value(), 1);
  Named<TTimeSensorNode>(Root.get(), "walk")->EventIsActive->Send(true, TX3DTime{2, 0});
  EXPECT_EQ(Choose->FdWhichChoice->Value(), 0);
  // The sensor's fraction walks the frames.
  auto* FrameSwitch = Named<TSwitchNode>(Root.get(), "walk_Switch_ChooseAnimationFrame");
  FrameSwitch->FdWhichChoice->SetValue(5);
  OldSensor->EventFraction_changed->Send(0.0f, TX3DTime{3, 0});
  EXPECT_EQ(Named<TSwitchNode>(Root.get(), "old_Switch_ChooseAnimationFrame")->FdWhichChoice->Value(), 0);
}

TEST_F(NodeInterpolator, TooDistantKeyFramesFailBeforeBakingAndFreeTheFrames) {
  // Also the animations after the failing one lose their frames (the sanitizer checks).
  TAnimationList List;
  List.Add(Animation("ok", {TransformFrame(0), TransformFrame(1)}, {0, 1}));
  // The gap between keys 1 and 2 is almost a million seconds, about 30 million frames, far above
  // the limit of 1048576.
  List.Add(Animation("far", {TransformFrame(0), TransformFrame(1), TransformFrame(2)}, {0, 1, 1e6f}));
  List.Add(Animation("later", {TransformFrame(0)}, {0}));
  // The delete frees the graph should no exception come, so that a failing test does not leak as
  // well.
  EXPECT_EQ(ThrownMessage<Exception>([&] { delete TNI::AnimationsToX3D(List); }),
            "Key frames 1 and 2 are too far apart: the baked animation would have more than 1048576 frames");
  for (const auto& A : List) EXPECT_EQ(A->KeyNodes.Count(), 0);
  // The whole counts too: many gaps each within the limit.
  std::vector<TX3DRootNode*> Frames;
  std::vector<float> Times;
  for (int I = 0; I < 5; ++I) {
    Frames.push_back(TransformFrame(0));
    // Each gap is 300000 frames. Three gaps make 900000, still within the limit; the fourth brings
    // the sum to 1200000, so the message names keys 3 and 4. The frames are equal, which shows
    // that the limit counts entries and not distinct nodes.
    Times.push_back(I * 10000.0f);
  }
  EXPECT_EQ(ThrownMessage<Exception>([&] { delete Bake(Animation("many", Frames, Times)); }),
            "Key frames 3 and 4 are too far apart: the baked animation would have more than 1048576 frames");
}

}  // namespace
}  // namespace loaderstest
