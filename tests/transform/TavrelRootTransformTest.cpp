// The world root: the once-per-frame update, removals, the main camera, press listeners.
#include <gtest/gtest.h>

#include "files/TavrelComponentSerialize.h"
#include "transform/TransformTestUtils.h"

namespace tavrel::testing {
namespace {

using TLog = std::vector<std::string>;

// Root belongs to Owner here, so no TearDown is needed to free it.
class RootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTransform();
    // The log is static and shared by the recording behaviors, so entries of an earlier test would
    // spoil the comparisons.
    TRecordingBehavior::Log.clear();
    NextFrame();
  }
  TComponent Owner{nullptr};
  TTestRoot* Root = new TTestRoot(&Owner);
  // Does not move to the next frame by itself. A second call in the same frame is ignored by the
  // root, so a test that wants another update must call NextFrame first.
  void Update(float Seconds = 0.1f) {
    TRemoveRequest R = rtNone;
    Root->Update(Seconds, R);
  }
  // The tag prefixes the behavior's log entries, which tells several of them apart in one log.
  TRecordingBehavior* Behavior(TTavrelTransform* T, const std::string& Tag) {
    auto* B = new TRecordingBehavior(&Owner);
    B->Tag = Tag;
    T->AddBehavior(B);
    return B;
  }
};

TEST_F(RootTest, UpdatesOncePerFrame) {
  auto* T = new TTavrelTransform(&Owner);
  Root->Add(T);
  TRecordingBehavior* B = Behavior(T, "B");
  Update();
  Update();  // a second viewport showing the same world in the same frame
  EXPECT_EQ(B->Updates, 1);
  NextFrame();
  Update();
  EXPECT_EQ(B->Updates, 2);
  EXPECT_EQ(Root->LastUpdateFrame(), UpdateFrameId());
  // Not existing: nothing is updated.
  Root->SetExists(false);
  NextFrame();
  Update();
  EXPECT_EQ(B->Updates, 2);
}

TEST_F(RootTest, BehavioursBeforeChildrenAndRemovalsMidLoop) {
  auto* T = new TTavrelTransform(&Owner);
  Root->Add(T);
  TRecordingBehavior* First = Behavior(T, "First");
  TRecordingBehavior* Leaving = Behavior(T, "Leaving");
  TRecordingBehavior* Last = Behavior(T, "Last");
  Leaving->Answer = rtRemoveAndFree;
  First->Answer = rtRemove;
  auto* Child = new TTavrelTransform(&Owner);
  T->Add(Child);
  Behavior(Child, "Child");
  // Drops what building the tree has logged, leaving only what the update causes.
  TRecordingBehavior::Log.clear();
  Update();
  // A behavior is removed right after its own update and before the next one runs, and none is
  // skipped as the list shrinks. Children follow after the parent's behaviors.
  EXPECT_EQ(TRecordingBehavior::Log,
            (TLog{"First.Update", "First.DetachingFromParent", "First.ParentChanged", "Leaving.Update",
                  "Leaving.DetachingFromParent", "Leaving.ParentChanged", "Last.Update", "Child.Update"}));
  EXPECT_EQ(T->BehaviorsCount(), 1);
  // Leaving was freed, so its pointer must not be used any more.
  EXPECT_EQ(T->Behaviors(0), Last);
  EXPECT_EQ(First->Parent(), nullptr);  // detached, not freed
}

// Asks to be removed from its parent in its update.
class TLeavingTransform : public TTavrelTransform {
 public:
  using TTavrelTransform::TTavrelTransform;
  TRemoveRequest Answer = rtRemove;
  int Updates = 0;
  void Update(float SecondsPassed, TRemoveRequest& RemoveMe) override {
    ++Updates;
    TTavrelTransform::Update(SecondsPassed, RemoveMe);
    // Set after the inherited update, so that its answer cannot replace this one.
    RemoveMe = Answer;
  }
};

TEST_F(RootTest, ChildrenRemovedMidLoop) {
  auto* Leaving = new TLeavingTransform(&Owner);
  auto* Freed = new TLeavingTransform(&Owner);
  Freed->Answer = rtRemoveAndFree;
  auto* Staying = new TLeavingTransform(&Owner);
  Staying->Answer = rtNone;
  auto* Hidden = new TLeavingTransform(&Owner);
  Hidden->SetExists(false);
  // The two that leave stand next to each other, so a loop that advanced after a removal would
  // skip Freed.
  Root->Add(Leaving);
  Root->Add(Freed);
  Root->Add(Hidden);
  Root->Add(Staying);
  Update();
  EXPECT_EQ(Root->Count(), 2);
  // A hidden child keeps its place in the list; it is merely not updated.
  EXPECT_EQ(Root->Items(0), Hidden);
  EXPECT_EQ(Root->Items(1), Staying);
  EXPECT_EQ(Staying->Updates, 1);
  EXPECT_EQ(Hidden->Updates, 0);
  EXPECT_EQ(Leaving->World(), nullptr);  // its last path, not freed
  EXPECT_EQ(Leaving->Updates, 1);
}

TEST_F(RootTest, SubtreeFlagsFromExistingChildren) {
  auto* A = new TTavrelTransform(&Owner);
  auto* B = new TTavrelTransform(&Owner);
  Root->Add(A);
  Root->Add(B);
  A->AddBehavior(new TTestCollider(&Owner));
  B->AddBehavior(new TTestRigidBody(&Owner));
  Update();
  EXPECT_TRUE(Root->SubtreeHasCollider());
  EXPECT_TRUE(Root->SubtreeHasRigidBody());
  B->SetExists(false);
  // Needed for the next Update to run. The flags are worked out again there, and a child that does
  // not exist no longer counts.
  NextFrame();
  Update();
  EXPECT_TRUE(Root->SubtreeHasCollider());
  EXPECT_FALSE(Root->SubtreeHasRigidBody());
}

TEST_F(RootTest, GravityAndMainCamera) {
  ExpectVector(Root->GravityUp(), {0, 1, 0});
  EXPECT_EQ(Root->GravityCoordinate(), 1);
  auto* Camera = new TTavrelCamera(&Owner);
  // Not of unit length on purpose: the root returns it normalized, and the coordinate is the index
  // of its main axis, 2 for Z.
  Camera->SetGravityUp({0, 0, 2});
  const uint64_t Before = Root->VisibleChangeCounter();
  Root->SetMainCamera(Camera);
  EXPECT_EQ(Root->VisibleChangeCounter(), Before + 1);
  ExpectVector(Root->GravityUp(), {0, 0, 1});
  EXPECT_EQ(Root->GravityCoordinate(), 2);
  // The root must notice that its camera is freed, clear the pointer and return to the default up
  // vector.
  delete Camera;
  EXPECT_EQ(Root->MainCamera(), nullptr);
  ExpectVector(Root->GravityUp(), {0, 1, 0});
}

TEST_F(RootTest, PressReleaseListenersFollowTheWorld) {
  auto* T = new TListeningTransform(&Owner);
  // The list is made only when the first listener enters the world, so callers must expect null.
  EXPECT_EQ(Root->PressReleaseListeners(), nullptr);
  Root->Add(T);
  ASSERT_NE(Root->PressReleaseListeners(), nullptr);
  EXPECT_EQ(Root->PressReleaseListeners()->Count(), 1);
  Root->Remove(T);
  // Once made, the list stays, even when empty.
  EXPECT_EQ(Root->PressReleaseListeners()->Count(), 0);
  TLogCapture Log;
  // Unregistering something that does not listen is reported and otherwise ignored.
  Root->UnregisterPressRelease(T);
  EXPECT_EQ(Log.CountContaining("Transformation called UnregisterPressRelease, but it was not listening to "
                                "Press/Release"),
            1);
}

TEST_F(RootTest, PhysicsIsInactiveWithoutAPhysicsWorld) { EXPECT_FALSE(Root->PhysicsActive()); }

TEST_F(RootTest, OldBlendingSortKeyIsWarnedAbout) {
  // Static, so that the class is registered once per process even when the tests are repeated.
  static bool Registered = false;
  if (!Registered) RegisterSerializableComponent(TTestRoot::StaticClassInfo(), std::vector<std::string>{"Test Root"});
  Registered = true;
  TLogCapture Log;
  TComponent LoadOwner(nullptr);
  LoadOwner.SetName("Viewport1");
  TComponent* Loaded = LoadDesignFromString(
      R"({ "$$ClassName" : "TTestRoot", "BlendingSort" : "bs3D", "TimeScale" : 2 })", &LoadOwner);
  auto* Loaded2 = dynamic_cast<TTestRoot*>(Loaded);
  ASSERT_NE(Loaded2, nullptr);
  // The property that is no longer supported does not stop the others from being read.
  EXPECT_FLOAT_EQ(Loaded2->TimeScale(), 2);
  EXPECT_EQ(Log.CountContaining("\"Viewport1\".Items uses \"BlendingSort\" = \"bs3D\", this is no longer supported on "
                                "TTavrelAbstractRootTransform (Viewport.Items). Instead set "
                                "TTavrelViewport.BlendingSort property."),
            1);
  // Without an owner name the message falls back to the class name. The sort value differs from
  // the first one, so the two messages are counted apart.
  TComponent Unnamed(nullptr);
  LoadDesignFromString(R"({ "$$ClassName" : "TTestRoot", "BlendingSort" : "x" })", &Unnamed);
  EXPECT_EQ(Log.CountContaining("TTavrelViewport.Items uses \"BlendingSort\" = \"x\""), 1);
  EXPECT_EQ(Root->PropertyGroups("TimeScale"), TPropertyGroups{pgBasic});
}

}  // namespace
}  // namespace tavrel::testing
