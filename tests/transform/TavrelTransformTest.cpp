// The transform hierarchy: children, world membership, existence, boxes, input, destruction.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/TavrelApplicationProperties.h"
#include "transform/TavrelTransformDesign.h"
#include "transform/TransformTestUtils.h"

namespace tavrel::testing {
namespace {

class TransformTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTransform(); }
  TComponent Owner{nullptr};
  TTestRoot* Root = new TTestRoot(&Owner);
  TTavrelTransform* Make(const std::string& Name = {}) {
    auto* T = new TTavrelTransform(&Owner);
    if (!Name.empty()) T->SetName(Name);
    return T;
  }
};

TEST_F(TransformTest, RootIsItsOwnWorld) {
  EXPECT_EQ(Root->World(), Root);
  EXPECT_EQ(Root->WorldReferences(), 1u);
  EXPECT_TRUE(Root->HasWorldTransform());
  Root->SetName("Items");
  EXPECT_EQ(Message([&] { Root->Parent(); }), "Parent not available: This is the root node (Items TTestRoot).");
}

TEST_F(TransformTest, WorldReferencesCountPathsAndLeaveWithDescendants) {
  TTavrelTransform* A = Make();
  TTavrelTransform* B = Make();
  TTavrelTransform* C = Make();
  TTavrelTransform* Grandchild = Make();
  C->Add(Grandchild);
  Root->Add(A);
  Root->Add(B);
  A->Add(C);
  B->Add(C);
  EXPECT_EQ(C->World(), Root);
  EXPECT_EQ(C->WorldReferences(), 2u);
  EXPECT_EQ(Grandchild->WorldReferences(), 2u);
  EXPECT_EQ(C->UncheckedParent(), B);  // the most recent parent

  A->Remove(C);
  EXPECT_EQ(C->World(), Root);
  EXPECT_EQ(C->WorldReferences(), 1u);
  EXPECT_EQ(Grandchild->World(), Root);

  B->Remove(C);
  EXPECT_EQ(C->World(), nullptr);
  EXPECT_EQ(C->WorldReferences(), 0u);
  EXPECT_EQ(Grandchild->World(), nullptr);
  EXPECT_EQ(Grandchild->WorldReferences(), 0u);
  EXPECT_EQ(C->UncheckedParent(), nullptr);
  EXPECT_EQ(Grandchild->UncheckedParent(), C);
}

// One DAG built and taken apart by different orders of joins. A step is "X+Y" (add Y under X),
// "X-Y" (remove Y from X), "X>Y" (reference X shows Y) or "X>" (reference X shows nothing).
// Build leaves C with BuiltPaths paths into the world, Cut takes some of them away (C stays in
// the world through its parent chain), Last takes the rest. After every step World,
// WorldReferences and the press listeners of every transform must agree with the paths.
struct TJoinOrderCase {
  const char* Name;
  std::vector<std::string> Build, Cut, Last;
  uint32_t BuiltPaths;
};
void PrintTo(const TJoinOrderCase& Case, std::ostream* Out) { *Out << Case.Name; }

// Walks every path from From down the children lists, counting the arrivals at each transform.
void CountPathsFrom(const TTavrelTransform* From, std::map<const TTavrelTransform*, uint32_t>& Paths) {
  ++Paths[From];
  for (const TTavrelTransform* Child : From->List())
    if (Child) CountPathsFrom(Child, Paths);
}

class JoinOrderTest : public ::testing::TestWithParam<TJoinOrderCase> {
 protected:
  void SetUp() override {
    RegisterTransform();
    for (const char* N : {"P", "P1", "P2", "T", "C", "G"}) Nodes[N] = new TListeningTransform(&Owner);
    Ref = new TTavrelTransformReference(&Owner);
    Nodes["Ref"] = Ref;
    Nodes["Ref.Container"] = Ref->InternalContainer();
    Nodes["R"] = Root;
  }

  void Run(const std::vector<std::string>& Steps) {
    for (const std::string& Step : Steps) {
      SCOPED_TRACE(Step);
      const size_t Op = Step.find_first_of("+->");
      TTavrelTransform* X = Nodes.at(Step.substr(0, Op));
      const std::string Y = Step.substr(Op + 1);
      if (Step[Op] == '+') {
        X->Add(Nodes.at(Y));
      } else if (Step[Op] == '-') {
        X->Remove(Nodes.at(Y));
      } else {
        static_cast<TTavrelTransformReference*>(X)->SetReference(Y.empty() ? nullptr : Nodes.at(Y));
      }
      ExpectMembershipMatchesPaths();
    }
  }

  void ExpectMembershipMatchesPaths() {
    std::map<const TTavrelTransform*, uint32_t> Paths;
    CountPathsFrom(Root, Paths);
    const TTavrelTransformList* Listeners = Root->PressReleaseListeners();
    EXPECT_EQ(Root->WorldReferences(), 1u);
    for (const auto& [Name, T] : Nodes) {
      if (T == Root) continue;
      const uint32_t Expected = Paths.count(T) ? Paths[T] : 0;
      EXPECT_EQ(T->WorldReferences(), Expected) << Name;
      EXPECT_EQ(T->World(), Expected ? Root : nullptr) << Name;
      if (T->ListenPressRelease()) {
        EXPECT_EQ(Listeners ? Listeners->Occurrences(T) : 0, Expected ? 1 : 0) << Name;
      }
    }
  }

  TComponent Owner{nullptr};
  // The roots have an owner of their own (freed first): no notification from a common owner
  // tells the transforms that a root is gone.
  TComponent RootOwner{nullptr};
  TTestRoot* Root = new TTestRoot(&RootOwner);
  TTavrelTransformReference* Ref = nullptr;
  std::map<std::string, TTavrelTransform*> Nodes;
};

TEST_P(JoinOrderTest, MembershipCountsPathsAndLeavesWithTheLast) {
  const TJoinOrderCase& Case = GetParam();
  TTavrelTransform* C = Nodes["C"];
  Run(Case.Build);
  EXPECT_EQ(C->WorldReferences(), Case.BuiltPaths);
  Run(Case.Cut);
  // Still in the world through its parent chain: it has a world transform.
  EXPECT_EQ(C->World(), Root);
  EXPECT_TRUE(C->HasWorldTransform());
  EXPECT_NO_THROW(C->LocalToWorld({}));
  Run(Case.Last);
  EXPECT_EQ(C->World(), nullptr);

  // Out of the world, the subtree may join another one.
  auto* Other = new TTestRoot(&RootOwner);
  EXPECT_NO_THROW(Other->Add(C));
  EXPECT_EQ(C->World(), Other);
  EXPECT_EQ(Nodes["G"]->World(), Other);
  EXPECT_EQ(Nodes["G"]->WorldReferences(), 1u);
  Other->Remove(C);
  EXPECT_EQ(Nodes["G"]->World(), nullptr);
}

TEST_P(JoinOrderTest, FreeingTheRootFirstLeavesNoClaims) {
  const TJoinOrderCase& Case = GetParam();
  Run(Case.Build);
  Run(Case.Cut);
  delete Root;
  for (const auto& [Name, T] : Nodes) {
    if (T != Root) {
      EXPECT_EQ(T->World(), nullptr) << Name;
    }
  }
  // The listeners would unregister from a world they still claimed.
  delete Nodes["C"];
  delete Nodes["T"];
  delete Nodes["P"];
}

TEST_P(JoinOrderTest, LastPathsGoneThenRootFreed) {
  const TJoinOrderCase& Case = GetParam();
  Run(Case.Build);
  Run(Case.Cut);
  Run(Case.Last);
  delete Root;
  for (const auto& [Name, T] : Nodes) {
    if (T != Root) {
      EXPECT_EQ(T->World(), nullptr) << Name;
    }
  }
  delete Nodes["G"];
  delete Nodes["C"];
}

INSTANTIATE_TEST_SUITE_P(
    Orders, JoinOrderTest,
    ::testing::Values(
        // P twice under the root, C under P. (Taking P out of the root once would clear its
        // parent, so these cut nothing before the end.)
        TJoinOrderCase{"PTwiceThenChild", {"R+P", "R+P", "P+C", "C+G"}, {}, {"P-C"}, 2},
        TJoinOrderCase{"ChildBetweenJoins", {"R+P", "P+C", "R+P", "C+G"}, {}, {"R-P", "R-P"}, 2},
        TJoinOrderCase{"ChildBeforeJoins", {"P+C", "C+G", "R+P", "R+P"}, {}, {"P-C"}, 2},
        TJoinOrderCase{"GrandchildFirst", {"C+G", "R+P", "P+C", "R+P"}, {}, {"R-P", "R-P"}, 2},
        // T under P1 and P2, C under T; P1 is T's parent.
        TJoinOrderCase{"ParentsFirst", {"R+P1", "R+P2", "P2+T", "P1+T", "T+C", "C+G"}, {"R-P2"}, {"R-P1"}, 2},
        TJoinOrderCase{"RootLast", {"P2+T", "P1+T", "T+C", "C+G", "R+P1", "R+P2"}, {"P2-T"}, {"P1-T"}, 2},
        TJoinOrderCase{"ChildFirst", {"T+C", "C+G", "R+P2", "P2+T", "R+P1", "P1+T"}, {"R-P2"}, {"T-C"}, 2},
        TJoinOrderCase{"Interleaved", {"R+P1", "P2+T", "T+C", "P1+T", "R+P2", "C+G"}, {"P2-T"}, {"R-P1"}, 2},
        // T under P1 and shown by a reference, C under T.
        TJoinOrderCase{"ReferenceAfterJoin", {"R+P1", "P1+T", "R+Ref", "Ref>T", "T+C", "C+G"}, {"Ref>"}, {"P1-T"}, 2},
        TJoinOrderCase{"ReferenceBeforeJoin", {"Ref>T", "P1+T", "T+C", "C+G", "R+P1", "R+Ref"}, {"R-Ref"}, {"R-P1"}, 2},
        TJoinOrderCase{"ReferenceChildFirst", {"T+C", "C+G", "R+Ref", "Ref>T", "R+P1", "P1+T"}, {"Ref>"}, {"T-C"}, 2},
        TJoinOrderCase{"ReferenceInterleaved", {"R+Ref", "T+C", "Ref>T", "R+P1", "P1+T", "C+G"}, {"R-Ref"}, {"P1-T"}, 2},
        // All three: T under P1, under P2 and shown by the reference.
        TJoinOrderCase{"ThreePathsOfT", {"R+Ref", "T+C", "P2+T", "R+P1", "C+G", "Ref>T", "R+P2", "P1+T"},
                       {"Ref>", "R-P2"}, {"R-P1"}, 3}),
    [](const ::testing::TestParamInfo<TJoinOrderCase>& Info) { return std::string(Info.param.Name); });

TEST_F(TransformTest, ParentUndefinedMessage) {
  TTavrelTransform* T = Make("Lonely");
  EXPECT_FALSE(T->HasWorldTransform());
  try {
    T->WorldTransform();
    FAIL();
  } catch (const ETransformParentUndefined& E) {
    EXPECT_EQ(std::string(E.what()),
              "Parent (and WorldTransform) not available for Lonely TTavrelTransform.\r\n\r\nThis instance is not part "
              "of TTavrelRootTransform (Viewport.Items).\r\nOr it was (at some point in time) added multiple times to "
              "TTavrelRootTransform (Viewport.Items). References through TTavrelTransformReference are not counted "
              "here.\r\n\r\nTo have a Parent (and WorldTransform), add it exactly once to TTavrelRootTransform "
              "(Viewport.Items). You can still use TTavrelTransformReference to have more instances.");
  }
}

TEST_F(TransformTest, AddingToAnotherWorldIsRefusedBeforeAnythingChanges) {
  auto* Root2 = new TTestRoot(&Owner);
  TTavrelTransform* Shared = Make();
  Root2->Add(Shared);
  // The candidate itself is in no world; one of its descendants is, through a second parent.
  TTavrelTransform* Candidate = Make();
  TTavrelTransform* Middle = Make();
  Candidate->Add(Middle);
  Middle->Add(Shared);
  ASSERT_EQ(Candidate->World(), nullptr);

  TTavrelTransform* Target = Make();
  Root->Add(Target);
  const std::string Text = Message([&] { Target->Add(Candidate); });
  EXPECT_EQ(Text.rfind("Cannot add object existing in one TTavrelRootTransform to another.", 0), 0u) << Text;
  EXPECT_EQ(Target->Count(), 0);
  EXPECT_EQ(Candidate->UncheckedParent(), nullptr);
  EXPECT_EQ(Candidate->World(), nullptr);
  EXPECT_EQ(Middle->World(), nullptr);
  EXPECT_EQ(Shared->World(), Root2);
  EXPECT_EQ(Shared->WorldReferences(), 1u);
  EXPECT_TRUE(Candidate->ExistsInRoot());
}

TEST_F(TransformTest, ExistsInRootFollowsTheChain) {
  TTavrelTransform* A = Make();
  TTavrelTransform* B = Make();
  TTavrelTransform* C = Make();
  Root->Add(A);
  A->Add(B);
  B->Add(C);
  A->SetExists(false);
  EXPECT_FALSE(A->ExistsInRoot());
  EXPECT_FALSE(B->ExistsInRoot());
  EXPECT_FALSE(C->ExistsInRoot());
  EXPECT_TRUE(B->Exists());
  B->SetExists(false);
  A->SetExists(true);
  EXPECT_TRUE(A->ExistsInRoot());
  EXPECT_FALSE(B->ExistsInRoot());
  EXPECT_FALSE(C->ExistsInRoot());
  B->SetExists(true);
  EXPECT_TRUE(C->ExistsInRoot());
  // A new child of a non-existing parent starts not existing in the root; leaving restores it.
  A->SetExists(false);
  TTavrelTransform* D = Make();
  A->Add(D);
  EXPECT_FALSE(D->ExistsInRoot());
  A->Remove(D);
  EXPECT_TRUE(D->ExistsInRoot());
}

TEST_F(TransformTest, BoundingBoxes) {
  auto* Parent = new TTestBox(&Owner, Box3D({0, 0, 0}, {1, 1, 1}));
  auto* Child = new TTestBox(&Owner, Box3D({-1, -1, -1}, {1, 1, 1}));
  Child->SetTranslation({10, 0, 0});
  Parent->Add(Child);
  TBox3D B = Parent->LocalBoundingBox();
  ExpectVector(B.Data[0], {0, -1, -1});
  ExpectVector(B.Data[1], {11, 1, 1});

  Child->SetExcludeFromParentBoundingVolume(true);
  B = Parent->LocalBoundingBox();
  ExpectVector(B.Data[1], {1, 1, 1});
  ++InternalIncludeExcludedFromBoundingVolume;
  B = Parent->LocalBoundingBox();
  --InternalIncludeExcludedFromBoundingVolume;
  ExpectVector(B.Data[1], {11, 1, 1});

  // Not existing: empty even with children that have boxes.
  auto* Plain = Make();
  Plain->Add(Child);
  Child->SetExcludeFromParentBoundingVolume(false);
  EXPECT_FALSE(Plain->LocalBoundingBox().IsEmpty());
  Plain->SetExists(false);
  EXPECT_TRUE(Plain->LocalBoundingBox().IsEmpty());
  // The excluded first child contributes the empty box: only the second one counts.
  auto* Two = Make();
  auto* Excluded = new TTestBox(&Owner, Box3D({5, 5, 5}, {6, 6, 6}));
  Excluded->SetExcludeFromParentBoundingVolume(true);
  Two->Add(Excluded);
  Two->Add(new TTestBox(&Owner, Box3D({0, 0, 0}, {1, 1, 1})));
  ExpectVector(Two->LocalBoundingBox().Data[1], {1, 1, 1});
  // Boxes through a rotation and through the world.
  Root->Add(Two);
  Two->SetTranslation({0, 2, 0});
  Two->SetRotation({0, 0, 1, 3.14159265f / 2});
  B = Two->BoundingBox();
  ExpectVector(B.Data[0], {-1, 2, 0});
  ExpectVector(B.Data[1], {0, 3, 1});
  B = Two->WorldBoundingBox();
  ExpectVector(B.Data[0], {-1, 2, 0});
}

TEST_F(TransformTest, CollisionSphereAndMiddlePoint) {
  TTavrelTransform* T = Make();
  float R = -1;
  EXPECT_FALSE(T->CollisionSphere(R));
  EXPECT_EQ(R, 0);
  T->SetCollisionSphereRadius(2);
  EXPECT_TRUE(T->CollisionSphere(R));
  EXPECT_EQ(R, 2);

  auto* B = new TTestBox(&Owner, Box3D({0, 2, 0}, {1, 6, 1}));
  Root->Add(B);
  B->SetTranslation({5, 1, 0});
  B->SetScale({2, 2, 2});
  EXPECT_FLOAT_EQ(B->MiddleHeight(), 2 * 4 * 0.5f);
  ExpectVector(B->MiddlePoint(), {5, 1 + 2 * 2 + 4, 0});
  // An empty box: the translation itself.
  auto* E = Make();
  Root->Add(E);
  E->SetTranslation({1, 2, 3});
  ExpectVector(E->MiddlePoint(), {1, 2, 3});
}

// Answers Press when its flag is set, recording the order.
class TPressTransform : public TTavrelTransform {
 public:
  using TTavrelTransform::TTavrelTransform;
  bool Handles = false;
  int Presses = 0;
  bool Press(const TInputPressRelease& Event) override {
    ++Presses;
    return Handles || TTavrelTransform::Press(Event);
  }
};

TEST_F(TransformTest, PressGoesToChildrenUntilHandled) {
  TTavrelTransform* Parent = Make();
  auto* A = new TPressTransform(&Owner);
  auto* B = new TPressTransform(&Owner);
  auto* C = new TPressTransform(&Owner);
  Parent->Add(A);
  Parent->Add(B);
  Parent->Add(C);
  B->Handles = true;
  alignas(16) static char EventMemory[64] = {};
  const auto& Event = *reinterpret_cast<const TInputPressRelease*>(EventMemory);  // only passed on
  EXPECT_TRUE(Parent->Press(Event));
  EXPECT_EQ(A->Presses, 1);
  EXPECT_EQ(B->Presses, 1);
  EXPECT_EQ(C->Presses, 0);
  Parent->SetExists(false);
  EXPECT_FALSE(Parent->Press(Event));
  EXPECT_EQ(A->Presses, 1);
}

// Transforms without an owner are made and freed on loading threads too (the nodes they belong
// to are read there): each gets a block of its own, kept until it is freed.
TEST_F(TransformTest, ThreadsMakeAndFreeTransformsAtOnce) {
  constexpr int Threads = 4, Rounds = 3000;
  std::vector<std::thread> Workers;
  std::atomic<int> Wrong{0};
  for (int W = 0; W < Threads; ++W)
    Workers.emplace_back([&, W] {
      std::vector<TTavrelTransform*> Mine;
      for (int I = 0; I < Rounds; ++I) {
        auto* T = new TTavrelTransform(nullptr);
        T->SetTranslation(TVector3(static_cast<float>(W), static_cast<float>(I), 0));
        Mine.push_back(T);
        if (I % 3 == 2) {
          delete Mine.front();
          Mine.erase(Mine.begin());
        }
      }
      for (size_t I = 0; I < Mine.size(); ++I)
        if (Mine[I]->Translation()[0] != static_cast<float>(W)) ++Wrong;
      for (TTavrelTransform* T : Mine) delete T;
    });
  for (std::thread& T : Workers) T.join();
  EXPECT_EQ(Wrong.load(), 0);
}

TEST_F(TransformTest, FreedChildLeavesEveryListAndItsWorld) {
  TTavrelTransform* A = Make();
  TTavrelTransform* B = Make();
  TTavrelTransform* Child = Make();
  Root->Add(A);
  A->Add(Child);
  A->Add(Child);
  B->Add(Child);
  // Removing one of two occurrences keeps the link: freeing the child still cleans up.
  A->Remove(Child);
  EXPECT_EQ(A->Count(), 1);
  delete Child;
  EXPECT_EQ(A->Count(), 0);
  EXPECT_EQ(B->Count(), 0);
}

TEST_F(TransformTest, FreeingAParentDetachesChildrenAndBehaviors) {
  TTavrelTransform* Parent = Make();
  TTavrelTransform* Child = Make();
  auto* Behavior = new TRecordingBehavior(&Owner);
  Root->Add(Parent);
  Parent->Add(Child);
  Parent->AddBehavior(Behavior);
  delete Parent;
  EXPECT_EQ(Child->UncheckedParent(), nullptr);
  EXPECT_EQ(Child->World(), nullptr);
  EXPECT_EQ(Behavior->Parent(), nullptr);
  EXPECT_EQ(Root->Count(), 0);
}

TEST_F(TransformTest, FreeingTheWorldClearsWorldEverywhere) {
  auto* Separate = new TTestRoot(nullptr);
  TTavrelTransform* A = Make();
  TTavrelTransform* B = Make();
  Separate->Add(A);
  A->Add(B);
  delete Separate;
  EXPECT_EQ(A->World(), nullptr);
  EXPECT_EQ(B->World(), nullptr);
}

TEST_F(TransformTest, ItemsOutOfRangeRaises) {
  TTavrelTransform* T = Make();
  EXPECT_THROW(T->Items(0), EArgumentOutOfRange);
  EXPECT_THROW(T->Items(-1), EArgumentOutOfRange);
  T->Add(Make());
  EXPECT_NO_THROW(T->Items(0));
}

TEST_F(TransformTest, EditorGroups) {
  TTavrelTransform* T = Make();
  EXPECT_EQ(T->PropertyGroups("Exists"), TPropertyGroups{pgBasic});
  EXPECT_EQ(T->PropertyGroups("RenderLayer"), TPropertyGroups{pgBasic});
  EXPECT_EQ(T->PropertyGroups("CenterPersistent"), TPropertyGroups{pgLayout});
  EXPECT_EQ(T->PropertyGroups("TranslationPersistent"), (TPropertyGroups{pgBasic, pgLayout}));
  EXPECT_EQ(T->PropertyGroups("Name"), TPropertyGroups{pgBasic});
  EXPECT_EQ(T->PropertyGroups("Collides"), TPropertyGroups{});
}

TEST_F(TransformTest, ContextCloseReachesPreparedTransforms) {
  class TCounting : public TTavrelTransform {
   public:
    using TTavrelTransform::TTavrelTransform;
    int Closes = 0;
    void GLContextClose() override { ++Closes; }
  };
  auto* T = new TCounting(nullptr);
  auto* Child = new TCounting(nullptr);
  T->Add(Child);
  struct TParams : TPrepareParams {} Params;
  T->PrepareResources(TPrepareResourcesOptions{prRenderSelf}, Params);
  EXPECT_TRUE(T->ContextCloseRegistered());
  EXPECT_TRUE(Child->ContextCloseRegistered());
  ApplicationProperties()->NotifyGLContextOpen();
  ApplicationProperties()->NotifyGLContextClose();
  EXPECT_EQ(T->Closes, 1);
  EXPECT_EQ(Child->Closes, 1);
  delete Child;
  delete T;
  // Both left the list: closing again calls nobody.
  ApplicationProperties()->NotifyGLContextClose();
}

// Prepared transforms are closed from the last prepared to the first, each in its place among the
// other context-close listeners, and leave in any order; transforms prepared one after another
// take one entry of the listeners, however many they are (so that a world of thousands leaves them
// in linear time).
TEST_F(TransformTest, ContextCloseKeepsTheOrderOfListenersAndTransformsLeaveInAnyOrder) {
  std::vector<std::string> Calls;
  class TNamed : public TTavrelTransform {
   public:
    TNamed(std::vector<std::string>& Calls, std::string Id) : TTavrelTransform(nullptr), FCalls(Calls), FId(std::move(Id)) {}
    void GLContextClose() override { FCalls.push_back(FId); }

   private:
    std::vector<std::string>& FCalls;
    std::string FId;
  };
  struct TParams : TPrepareParams {
  } Params;
  TNotifyEventList& List = ApplicationProperties()->OnGLContextCloseNotify();
  std::vector<std::unique_ptr<TNamed>> T;
  const auto Prepare = [&](const std::string& Id) {
    T.push_back(std::make_unique<TNamed>(Calls, Id));
    T.back()->PrepareResources(TPrepareResourcesOptions{prRenderSelf}, Params);
  };
  const auto Close = [&] {
    Calls.clear();
    ApplicationProperties()->NotifyGLContextOpen();
    ApplicationProperties()->NotifyGLContextClose();
    return Calls;
  };
  int Token = 0;
  const TNotifyEvent Other = TNotifyEvent::FromCallable(&Token, [&Calls](TObject*) { Calls.push_back("other"); });
  Prepare("A");
  const int Start = List.Count();
  Prepare("B");
  EXPECT_EQ(List.Count(), Start);
  List.Add(Other);
  Prepare("C");
  Prepare("D");
  EXPECT_EQ(List.Count(), Start + 2);
  EXPECT_EQ(Close(), (std::vector<std::string>{"D", "C", "other", "B", "A"}));
  T[0].reset();
  T[3].reset();
  EXPECT_EQ(Close(), (std::vector<std::string>{"C", "other", "B"}));
  // A thousand in a row, freed first to last, then the rest.
  const size_t Many = T.size();
  const int BeforeMany = List.Count();
  for (int I = 0; I < 1000; ++I) Prepare("n");
  EXPECT_LE(List.Count(), BeforeMany + 1);
  for (size_t I = Many; I < T.size(); ++I) T[I].reset();
  EXPECT_EQ(Close(), (std::vector<std::string>{"C", "other", "B"}));
  T.clear();
  List.Remove(Other);
  EXPECT_TRUE(Close().empty());
}

}  // namespace
}  // namespace tavrel::testing
