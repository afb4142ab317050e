// Behaviours: attaching, detaching, notification orders, finding, and the physics hooks.
#include <gtest/gtest.h>

#include "glbase/TavrelRenderOptions.h"
#include "transform/TransformTestUtils.h"

namespace tavrel::testing {
namespace {

using TLog = std::vector<std::string>;

// Pins down the order of the notifications a behaviour receives as it is attached, moved, refused,
// removed or freed, then checks the lookups, listeners, warnings and physics updates a transform
// derives from its behaviours. Recording behaviours append "Tag.Event" strings to one static log,
// which is emptied before the step whose order is compared. Root plays the world: a listening
// behaviour hears of it when its transform joins or leaves, or when it is itself added to or taken
// from a transform already there.
class BehaviorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTransform();
    // The log is static and outlives the fixture, so entries of an earlier test in the same
    // process would otherwise show up in this one.
    TRecordingBehavior::Log.clear();
  }
  // Must stay declared before Root: members are initialised in declaration order, and Root's
  // initialiser passes the address of Owner.
  TComponent Owner{nullptr};
  TTestRoot* Root = new TTestRoot(&Owner);
  TTavrelTransform* Make() { return new TTavrelTransform(&Owner); }
  // Tag becomes the prefix of the log entries, so "B" gives "B.ParentChanged". ListenWorld is off
  // by default, which keeps world events out of the log of tests that do not ask for them.
  TRecordingBehavior* MakeBehavior(const std::string& Tag, bool ListenWorld = false) {
    auto* B = new TRecordingBehavior(&Owner);
    B->Tag = Tag;
    B->SetListenWorldChange(ListenWorld);
    return B;
  }
};

TEST_F(BehaviorsTest, AttachingToATransformInAWorld) {
  TTavrelTransform* T = Make();
  Root->Add(T);
  TRecordingBehavior* B = MakeBehavior("B", true);
  // T is already in the world here, so this one call has to deliver the world notification too,
  // and it comes last, after the parent is set and announced.
  T->AddBehavior(B);
  EXPECT_EQ(TRecordingBehavior::Log,
            (TLog{"B.CanAttachToParent", "B.AttachedToParent", "B.ParentChanged", "B.AttachedToWorld"}));
  EXPECT_EQ(B->Parent(), T);
  EXPECT_EQ(B->World(), Root);
  // Twice: one entry, no notification.
  TRecordingBehavior::Log.clear();
  // A repeated add is recognised before CanAttachToParent is asked, as the empty log below shows.
  T->AddBehavior(B);
  EXPECT_EQ(T->BehaviorsCount(), 1);
  EXPECT_TRUE(TRecordingBehavior::Log.empty());
}

TEST_F(BehaviorsTest, WorldNotificationsFollowTheTransform) {
  TTavrelTransform* T = Make();
  TRecordingBehavior* Listening = MakeBehavior("L", true);
  TRecordingBehavior* Deaf = MakeBehavior("D", false);
  T->AddBehavior(Listening);
  T->AddBehavior(Deaf);
  // Drops the parent notifications of the two adds above, leaving just what joining the world
  // causes.
  TRecordingBehavior::Log.clear();
  Root->Add(T);
  EXPECT_EQ(TRecordingBehavior::Log, (TLog{"L.AttachedToWorld"}));
  TRecordingBehavior::Log.clear();
  Root->Remove(T);
  EXPECT_EQ(TRecordingBehavior::Log, (TLog{"L.DetachingFromWorld"}));
  // Switching the flag on while attached joins the list.
  Deaf->SetListenWorldChange(true);
  TRecordingBehavior::Log.clear();
  Root->Add(T);
  EXPECT_EQ(TRecordingBehavior::Log, (TLog{"L.AttachedToWorld", "D.AttachedToWorld"}));
}

// The query to the new parent comes before anything is undone at the old one, so a refusal can
// still leave the behaviour where it was. ParentChanged appears twice, once after leaving A and
// once after joining B. B is not under Root, so no AttachedToWorld follows.
TEST_F(BehaviorsTest, MovingAsksTheNewParentFirst) {
  TTavrelTransform* A = Make();
  TTavrelTransform* B = Make();
  Root->Add(A);
  TRecordingBehavior* Behavior = MakeBehavior("X", true);
  A->AddBehavior(Behavior);
  TRecordingBehavior::Log.clear();
  B->AddBehavior(Behavior);
  EXPECT_EQ(TRecordingBehavior::Log,
            (TLog{"X.CanAttachToParent", "X.DetachingFromWorld", "X.DetachingFromParent", "X.ParentChanged",
                  "X.AttachedToParent", "X.ParentChanged"}));
  EXPECT_EQ(A->BehaviorsCount(), 0);
  EXPECT_EQ(B->Behaviors(0), Behavior);
}

TEST_F(BehaviorsTest, RefusedAttachmentChangesNothing) {
  TTavrelTransform* A = Make();
  A->SetName("Hero");
  TTavrelTransform* B = Make();
  B->SetName("Other");
  TRecordingBehavior* Behavior = MakeBehavior("X");
  Behavior->SetName("Billboard1");
  A->AddBehavior(Behavior);
  // Set after the first attachment, because A has to accept the behaviour before B can be refused.
  Behavior->Refusal = "Only one TTavrelBillboard behavior can be added to a given TTavrelTransform";
  TRecordingBehavior::Log.clear();
  // The text joins the name and class of the behaviour, the name and class of the new parent, and
  // the reason given in Refusal. It uses the component name Billboard1, not the log tag X.
  EXPECT_EQ(Message([&] { B->AddBehavior(Behavior); }),
            "Cannot add behavior Billboard1 (TRecordingBehavior) to Other (TTavrelTransform) because: Only one "
            "TTavrelBillboard behavior can be added to a given TTavrelTransform");
  EXPECT_EQ(TRecordingBehavior::Log, (TLog{"X.CanAttachToParent"}));
  EXPECT_EQ(Behavior->Parent(), A);
  EXPECT_EQ(A->BehaviorsCount(), 1);
  EXPECT_EQ(B->BehaviorsCount(), 0);
}

TEST_F(BehaviorsTest, RemovingAndFreeing) {
  TTavrelTransform* T = Make();
  Root->Add(T);
  TRecordingBehavior* B = MakeBehavior("B", true);
  T->AddBehavior(B);
  TRecordingBehavior::Log.clear();
  // Removing does not free: B is still a live object and is attached again below.
  T->RemoveBehavior(B);
  EXPECT_EQ(TRecordingBehavior::Log, (TLog{"B.DetachingFromWorld", "B.DetachingFromParent", "B.ParentChanged"}));
  EXPECT_EQ(B->Parent(), nullptr);
  // Freeing an attached behaviour detaches it without ParentChanged.
  T->AddBehavior(B);
  TRecordingBehavior::Log.clear();
  // The behaviour takes itself out of the transform's list while it is destroyed, so T is not left
  // with a dangling entry.
  delete B;
  EXPECT_EQ(TRecordingBehavior::Log, (TLog{"B.DetachingFromWorld", "B.DetachingFromParent"}));
  EXPECT_EQ(T->BehaviorsCount(), 0);
  // Freeing the transform detaches every behaviour, last first, without freeing them.
  TRecordingBehavior* B1 = MakeBehavior("B1");
  TRecordingBehavior* B2 = MakeBehavior("B2");
  T->AddBehavior(B1);
  T->AddBehavior(B2);
  TRecordingBehavior::Log.clear();
  // T is still under Root, but B1 and B2 do not listen to the world, so their log holds parent
  // events alone. Unlike the freed behaviour above, these two outlive the detachment and do get
  // ParentChanged.
  delete T;
  EXPECT_EQ(TRecordingBehavior::Log,
            (TLog{"B2.DetachingFromParent", "B2.ParentChanged", "B1.DetachingFromParent", "B1.ParentChanged"}));
  EXPECT_EQ(B1->Parent(), nullptr);
}

TEST_F(BehaviorsTest, InsertAndFind) {
  TTavrelTransform* T = Make();
  TRecordingBehavior* B1 = MakeBehavior("B1");
  TRecordingBehavior* B2 = MakeBehavior("B2");
  T->AddBehavior(B1);
  // Inserting at 0 shifts B1 to index 1. FindBehavior walks the list in this order, so B2 becomes
  // the first match although it was added later.
  T->InsertBehavior(0, B2);
  EXPECT_EQ(T->Behaviors(0), B2);
  EXPECT_EQ(T->Behaviors(1), B1);
  EXPECT_THROW(T->Behaviors(2), EArgumentOutOfRange);
  EXPECT_EQ(T->FindBehavior<TRecordingBehavior>(), B2);
  // A search by base class matches derived behaviours as well.
  EXPECT_EQ(T->FindBehavior<TTavrelBehavior>(), B2);
  EXPECT_EQ(T->FindBehavior<TTavrelRigidBody>(), nullptr);
}

TEST_F(BehaviorsTest, FindAllBehaviorsDepthFirst) {
  TTavrelTransform* Child = Make();
  TTavrelTransform* Grandchild = Make();
  TTavrelTransform* Second = Make();
  Root->Add(Child);
  Child->Add(Grandchild);
  Root->Add(Second);
  auto* G = new TTestRigidBody(&Owner);
  auto* C = new TTestRigidBody(&Owner);
  auto* S = new TTestRigidBody(&Owner);
  // Attached in the order G, S, C, which differs from the expected C, G, S: the result has to come
  // from the hierarchy. A transform's own behaviours come before those of its children, and
  // Child's whole subtree before Second.
  Grandchild->AddBehavior(G);
  Second->AddBehavior(S);
  Child->AddBehavior(C);
  // Sits on a visited transform but is no rigid body, so the class filter has to leave it out.
  Child->AddBehavior(MakeBehavior("other"));
  const auto All = Root->FindAllBehaviors(TTavrelRigidBody::StaticClassInfo());
  EXPECT_EQ(All, (std::vector<TTavrelBehavior*>{C, G, S}));
}

TEST_F(BehaviorsTest, AddedAndRemovedListeners) {
  TTavrelTransform* T = Make();
  // Keeps the components passed to the two callbacks, in call order.
  struct TListener : TComponent {
    using TComponent::TComponent;
    std::vector<TComponent*> Added, Removed;
    void OnAdded(TComponent* C) { Added.push_back(C); }
    void OnRemoved(TComponent* C) { Removed.push_back(C); }
  };
  auto* L = new TListener(&Owner);
  T->RemoveBehaviorAddedListener({L, &TListener::OnAdded});  // nothing yet: no error
  T->AddBehaviorAddedListener({L, &TListener::OnAdded});
  T->AddBehaviorRemovedListener({L, &TListener::OnRemoved});
  TRecordingBehavior* B = MakeBehavior("B");
  T->AddBehavior(B);
  T->RemoveBehavior(B);
  EXPECT_EQ(L->Added, (std::vector<TComponent*>{B}));
  EXPECT_EQ(L->Removed, (std::vector<TComponent*>{B}));
  // A listener is identified by its object and method together, so a newly built pair removes the
  // one registered earlier.
  T->RemoveBehaviorAddedListener({L, &TListener::OnAdded});
  T->AddBehavior(B);
  EXPECT_EQ(L->Added.size(), 1u);
}

TEST_F(BehaviorsTest, BeforeRenderOverrideIsDetected) {
  TTavrelTransform* T = Make();
  T->AddBehavior(MakeBehavior("B"));
  EXPECT_FALSE(T->BehaviorsNeedBeforeRender());
  auto* R = new TBeforeRenderBehavior(&Owner);
  T->AddBehavior(R);
  EXPECT_TRUE(T->BehaviorsNeedBeforeRender());
  // The answer follows the current list: once the overriding behaviour is gone it turns false
  // again.
  T->RemoveBehavior(R);
  EXPECT_FALSE(T->BehaviorsNeedBeforeRender());
}

TEST_F(BehaviorsTest, RigidBodyAndColliderCacheAndSync) {
  TTavrelTransform* Parent = Make();
  TTavrelTransform* Child = Make();
  Root->Add(Parent);
  Parent->Add(Child);
  auto* Body = new TTestRigidBody(&Owner);
  auto* Collider = new TTestCollider(&Owner);
  Child->AddBehavior(Body);
  Child->AddBehavior(Collider);
  EXPECT_EQ(Child->RigidBody(), Body);
  EXPECT_EQ(Child->Collider(), Collider);
  // Parent has no body of its own; the subtree queries also count what hangs on descendants, here
  // one level down for Parent and two for Root.
  EXPECT_TRUE(Parent->SubtreeHasRigidBody());
  EXPECT_TRUE(Root->SubtreeHasCollider());
  // Joining the world re-reads the scale once.
  const int Refreshes = Collider->ScaleRefreshes;
  // Moving the parent hands the child's new world matrix to the body.
  Parent->SetTranslation({1, 0, 0});
  EXPECT_EQ(Body->TransformChanges, 1);
  ExpectVector(MatrixTranslationPart(Body->LastTransform), {1, 0, 0});
  // A scale change reaches the collider below.
  Parent->SetScale({2, 2, 2});
  EXPECT_EQ(Collider->ScaleRefreshes, Refreshes + 1);
  EXPECT_EQ(Body->TransformChanges, 2);
  // The same magnitudes with another sign do not move the body, but re-read the scale.
  Parent->SetScale({-2, 2, 2});
  EXPECT_EQ(Body->TransformChanges, 2);
  EXPECT_EQ(Collider->ScaleRefreshes, Refreshes + 2);
  // The cached pointer has to be cleared with the body, or RigidBody() would return freed memory.
  delete Body;
  EXPECT_EQ(Child->RigidBody(), nullptr);
}

TEST_F(BehaviorsTest, ExistsChangedTwiceInOneFrameWithPhysicsWarns) {
  TTavrelTransform* T = Make();
  T->SetName("Crate");
  T->AddBehavior(new TTestRigidBody(&Owner));
  // Puts creation and attachment into an earlier frame, so the first SetExists below is the first
  // change of its frame.
  NextFrame();
  TLogCapture Log;
  T->SetExists(false);
  EXPECT_EQ(Log.CountContaining("changed multiple times in a single frame"), 0);
  T->SetExists(true);
  EXPECT_EQ(Log.CountContaining("Crate:TTavrelTransform: The existence of this TTavrelTransform changed multiple "
                                "times in a single frame and it uses physics"),
            1);
  NextFrame();
  // The frame has advanced, so this single change adds no warning and the total stays at 1.
  T->SetExists(false);
  EXPECT_EQ(Log.CountContaining("changed multiple times"), 1);
}

TEST_F(BehaviorsTest, DesignWarnings) {
  TTavrelTransform* T = Make();
  TTavrelStringList Lines;
  T->DesignWarningLines(Lines);
  EXPECT_EQ(Lines.Count(), 0);
  T->AddBehavior(new TTestRigidBody(&Owner));
  T->DesignWarningLines(Lines);
  ASSERT_EQ(Lines.Count(), 1);
  EXPECT_EQ(Lines[0], "Both TTavrelRigidBody and TTavrelCollider behaviors are required for physics to affect this "
                      "component.");
  T->AddBehavior(new TTestCollider(&Owner));
  // With the collider present the first warning no longer applies; the unequal components 1, 2, 1
  // bring the scale warning instead.
  T->SetScale({1, 2, 1});
  Lines.Clear();
  T->DesignWarningLines(Lines);
  ASSERT_EQ(Lines.Count(), 1);
  EXPECT_EQ(Lines[0], "Physics engine only supports a uniform scale: all 3 scale components must be equal and "
                      "posititive.");
  TTavrelTransform* U = Make();
  U->AddBehavior(new TTavrelHingeJoint(&Owner));
  Lines.Clear();
  U->DesignWarningLines(Lines);
  ASSERT_EQ(Lines.Count(), 1);
  EXPECT_EQ(Lines[0], "Physics joint only works if also TTavrelRigidBody and TTavrelCollider behaviors are present.");
}

// Stands in for the code that draws primitives: it accepts one transform and keeps the last values
// it was given, so a test can read them back.
class TTestStyler : public TPrimitiveStyler {
 public:
  TTavrelTransform* Known = nullptr;
  TTavrelColor Color;
  bool Unlit = false;
  TTavrelRenderOptions Options{nullptr};
  // With Known left null, no real transform counts as a primitive.
  bool IsPrimitive(TTavrelTransform* T) const override { return T == Known; }
  void SetColor(TTavrelTransform*, const TTavrelColor& C) override { Color = C; }
  void SetMaterial(TTavrelTransform*, TPrimitiveMaterial M) override { Unlit = M == pmUnlit; }
  // Hands out the address of the member, so whatever the caller changes can be read from Options
  // afterwards. The pointer is valid as long as the styler lives.
  TTavrelRenderOptions* RenderOptions(TTavrelTransform*) override { return &Options; }
};

TEST_F(BehaviorsTest, ColliderVisualizationStyle) {
  TTavrelTransform* T = Make();
  TTestStyler Styler;
  Styler.Known = T;
  SetPrimitiveStyler(&Styler);
  StyleColliderVisualization(T);
  // The styler is a local object registered globally. It has to be unregistered before it goes out
  // of scope, or later calls would reach a destroyed object.
  SetPrimitiveStyler(nullptr);
  EXPECT_TRUE(T->ComponentStyle().Contains(csTransient));
  EXPECT_FALSE(T->Collides());
  EXPECT_FALSE(T->Pickable());
  EXPECT_FALSE(T->CastShadows());
  EXPECT_TRUE(T->ExcludeFromParentBoundingVolume());
  // Colour bytes are mapped to 0..1 by dividing by 255: 0xFC is 252, which gives about 0.988.
  EXPECT_NEAR(Styler.Color.X, 0xFC / 255.0f, 1e-5);
  EXPECT_NEAR(Styler.Color.Y, 0x9C / 255.0f, 1e-5);
  EXPECT_NEAR(Styler.Color.Z, 0x2D / 255.0f, 1e-5);
  EXPECT_FLOAT_EQ(Styler.Color.W, 0.8f);
  EXPECT_TRUE(Styler.Unlit);
  EXPECT_EQ(Styler.Options.LineWidth(), 3);
  EXPECT_EQ(Styler.Options.WireframeEffect(), weWireframeOnly);
  EXPECT_NEAR(Styler.Options.WireframeColor().X, 0xFC / 255.0f, 1e-5);
  // Without a styler only the design-visualisation flags are set.
  TTavrelTransform* U = Make();
  StyleColliderVisualization(U);
  EXPECT_FALSE(U->Collides());
}

}  // namespace
}  // namespace tavrel::testing
