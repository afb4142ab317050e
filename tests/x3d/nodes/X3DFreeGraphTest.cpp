// Freeing graphs: which nodes die, in which order and what is told, checked against a plain
// model of the holding rules on graphs with shared nodes, routes, scripts, prototype instances
// and VRML 1.0 children, freed from the root, from the ends of a list and with kept nodes.
#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "X3DReaderTestUtils.h"
#include "base/ProcessTestUtils.h"
#include "base/ThreadTestUtils.h"
#include "x3d/nodes/X3DInterfaceDeclaration.h"
#include "x3d/nodes/X3DPrototypes.h"
#include "x3d/nodes/X3DRoutes.h"
#include "x3d/nodes/generated/X3DNodesGrouping.h"

namespace x3dtest {
namespace {

// The nodes that go, in order, when a node dies or loses a holder, by the holding rules: a node
// dies when its last holder lets go (never while kept or waiting for release); dying, it lets
// go of its VRML 1.0 children, deletes its prototype instance's nodes, lets go of the bodies of
// the prototypes declared in it (the last declared first), then of the nodes of its fields in
// field order (an SFNode's value, then its default; an MFNode's items, then
// its default items; weak links hold nothing), then of those of its interface declarations,
// the last declared first. Worked out on the live graph before anything is freed.
class TDeathModel {
 public:
  std::vector<const TX3DNode*> Order;
  void Die(const TX3DNode* N) {
    Order.push_back(N);
    for (int32_t I = 0; I < N->Vrml1ChildrenCount(); ++I) Release(N->Vrml1Child(I));
    if (N->IsPrototypeInstance()) {
      if (N->PrototypeSourceNode()) Die(N->PrototypeSourceNode());
      if (N->PrototypeHelperNode()) Die(N->PrototypeHelperNode());
    }
    for (int32_t I = N->PrototypesCount(); I-- > 0;)
      if (auto* P = dynamic_cast<const TX3DPrototype*>(N->Prototypes(I)); P && P->Node() && P->Node()->IsUnused())
        Die(P->Node());
    for (int32_t I = 0; I < N->FieldsCount(); ++I)
      if (!N->Fields(I)->ParentInterfaceDeclaration()) ReleaseField(N->Fields(I));
    if (const TX3DFileItemList* Declarations = N->InterfaceDeclarations())
      for (int32_t I = Declarations->Count(); I-- > 0;)
        if (auto* D = dynamic_cast<const TX3DInterfaceDeclaration*>(Declarations->Items(I)); D && D->Field())
          ReleaseField(D->Field());
  }
  // A node no longer kept.
  void FreeIfUnused(const TX3DNode* N) {
    if (N->IsUnused()) Die(N);
  }
  void Release(const TX3DNode* N) {
    auto [It, New] = Holders.try_emplace(N, 0);
    if (New)
      It->second = N->ParentFieldsCount() + N->Vrml1ParentsCount() +
                   (N->KeepExistingCount() > 0 || N->WaitingForRelease() ? 1 : 0);
    if (--It->second == 0) Die(N);
  }

 private:
  std::unordered_map<const TX3DNode*, int> Holders;
  void ReleaseField(const TX3DField* F) {
    if (const auto* SF = dynamic_cast<const TSFNode*>(F)) {
      if (SF->WeakLink()) return;
      if (SF->Value()) Release(SF->Value());
      if (SF->DefaultValue()) Release(SF->DefaultValue());
    } else if (const auto* MF = dynamic_cast<const TMFNode*>(F)) {
      for (TX3DNode* C : MF->ItemsList())
        if (C) Release(C);
      for (TX3DNode* C : MF->DefaultItems())
        if (C) Release(C);
    }
  }
};

// The nodes below a node (each time it is met), and whether one of them died.
struct TBelow {
  const TNodeDeaths* Deaths = nullptr;
  int Count = 0;
  bool AnyDead = false;
  void Visit(TX3DNode* N) {
    ++Count;
    if (Deaths && Deaths->IsDead(N)) AnyDead = true;
  }
  static TBelow Of(TX3DNode* Node, const TNodeDeaths* Deaths = nullptr) {
    TBelow B;
    B.Deaths = Deaths;
    Node->EnumerateNodes(TX3DNodeProc(&B, &TBelow::Visit), false);
    return B;
  }
};

TX3DNode* SFValue(TX3DNode* N, const char* Field) {
  auto* F = dynamic_cast<TSFNode*>(N->Field(Field));
  return F ? F->Value() : nullptr;
}
TMFNode* MFField(TX3DNode* N, const char* Field) { return dynamic_cast<TMFNode*>(N->Field(Field)); }

// What died from Start on (the deaths recorded since then).
std::vector<const TX3DNode*> DeathsSince(const TNodeDeaths& D, size_t Start) {
  return std::vector<const TX3DNode*>(D.Dead.begin() + static_cast<std::ptrdiff_t>(Start), D.Dead.end());
}

// Blocks like those of a large file: named Transforms, each using the one of half its index
// (so sharing nests), shapes sharing named coordinates, a switch, scripts holding nodes of the
// file in fields of their own, prototype instances and routes between the Transforms.
std::string SharedGraphText(int Blocks) {
  std::string S = "#X3D V3.3 utf8\nPROFILE Interchange\n"
                  "PROTO Box3 [ inputOutput SFNode held NULL ] { Group { children [ Shape { geometry Box { } } ] } }\n";
  for (int I = 0; I < Blocks; ++I) {
    const std::string N = std::to_string(I);
    S += "DEF T_" + N + " Transform {\n  children [\n"
         "    Shape { appearance Appearance { material Material { } }\n"
         "      geometry IndexedFaceSet { coordIndex [ 0 1 2 -1 ] coord DEF C_" + N +
         " Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } } }\n"
         "    Shape { geometry IndexedFaceSet { coord USE C_" + N + " } }\n";
    if (I > 0) S += "    USE T_" + std::to_string(I / 2) + "\n";
    if (I % 3 == 1) S += "    Switch { whichChoice 0 children [ USE T_" + std::to_string(I - 1) + " Group { } ] }\n";
    if (I % 4 == 2)
      S += "    DEF S_" + N + " Script { initializeOnly SFNode a USE C_" + N +
           " initializeOnly MFNode b [ USE T_" + std::to_string(I / 2) + " Group { } ] }\n";
    if (I % 5 == 3) S += "    Box3 { held USE C_" + std::to_string(I - 1) + " }\n";
    S += "  ]\n}\n";
    if (I > 1) S += "ROUTE T_" + std::to_string(I - 1) + ".translation_changed TO T_" + N + ".set_translation\n";
  }
  return S;
}

TEST(X3DFreeGraph, RootDeletedFreesEverythingInTheModelsOrder) {
  TWarnings W;
  TNodeDeaths D;
  TX3DRootNode* Root = ReadText(SharedGraphText(24));
  ASSERT_EQ(Root->FdChildren->Count(), 24);
  EXPECT_EQ(W.Count(), 0u) << W.Last();
  TDeathModel Model;
  Model.Die(Root);
  delete Root;
  EXPECT_EQ(DeathsSince(D, 0), Model.Order);
  EXPECT_GT(Model.Order.size(), 24u * 8);
}

TEST(X3DFreeGraph, ListFreedFromEitherEndAndKeptNodesFollowTheModel) {
  for (const bool FromEnd : {false, true}) {
    SCOPED_TRACE(FromEnd ? "from the end" : "from the start");
    TNodeDeaths D;
    TX3DRootNode* Root = ReadText(SharedGraphText(24));
    ASSERT_EQ(Root->FdChildren->Count(), 24);
    // Kept while everything that holds them goes: a shared Transform, a shared coordinate node
    // and a script (which holds nodes of its own).
    TX3DNode* T5 = Root->FdChildren->Items(5);
    TX3DNode* C6 = SFValue(SFValue(MFField(Root->FdChildren->Items(6), "children")->Items(0), "geometry"), "coord");
    ASSERT_NE(C6, nullptr);
    EXPECT_EQ(C6->X3DName(), "C_6");
    TX3DNode* S10 = nullptr;
    for (TX3DNode* N : MFField(Root->FdChildren->Items(10), "children")->ItemsList())
      if (N->X3DName() == "S_10") S10 = N;
    ASSERT_NE(S10, nullptr);
    const std::vector<TX3DNode*> Kept{T5, C6, S10};
    for (TX3DNode* K : Kept) K->KeepExistingBegin();
    // The routes of the root refer to Transforms that go: none may be left pointing at a freed one.
    std::vector<TX3DRoute*> Routes;
    for (int32_t I = 0; I < Root->RoutesCount(); ++I) Routes.push_back(dynamic_cast<TX3DRoute*>(Root->Routes(I)));
    while (Root->FdChildren->Count() > 0) {
      const int32_t I = FromEnd ? static_cast<int32_t>(Root->FdChildren->Count() - 1) : 0;
      TDeathModel Model;
      Model.Release(Root->FdChildren->Items(I));
      const size_t Start = D.Dead.size();
      Root->FdChildren->Delete(I);
      ASSERT_EQ(DeathsSince(D, Start), Model.Order) << I;
    }
    for (TX3DRoute* R : Routes) {
      ASSERT_NE(R, nullptr);
      for (TX3DNode* End : {R->SourceNode(), R->DestinationNode()}) EXPECT_FALSE(End && D.IsDead(End));
    }
    EXPECT_GT(std::count_if(Routes.begin(), Routes.end(), [](TX3DRoute* R) { return !R->DestinationNode(); }), 10);
    // Sending into the routes of what is left, towards freed Transforms, reaches nothing freed.
    dynamic_cast<TSFVec3f*>(T5->Field("translation"))->Send(TVector3(1, 2, 3));
    for (TX3DNode* K : Kept) EXPECT_FALSE(D.IsDead(K));
    // The script holds T_5 (the Transform of half its index).
    EXPECT_EQ(T5->ParentFieldsCount(), 1);
    // The kept nodes go when let go, in either order, each with what only it holds.
    std::vector<TX3DNode*> Order = Kept;
    if (FromEnd) std::reverse(Order.begin(), Order.end());
    for (TX3DNode* K : Order) {
      K->KeepExistingEnd();
      TDeathModel Model;
      Model.FreeIfUnused(K);
      const size_t Start = D.Dead.size();
      K->FreeIfUnused();
      ASSERT_EQ(DeathsSince(D, Start), Model.Order) << K->DescriptiveName();
    }
    // Left: the root with its prototype's body.
    TDeathModel Model;
    Model.Die(Root);
    const size_t Start = D.Dead.size();
    delete Root;
    EXPECT_EQ(DeathsSince(D, Start), Model.Order);
    EXPECT_EQ(Model.Order.size(), 5u);
  }
}

TEST(X3DFreeGraph, NodeHeldElsewhereSurvivesItsParentAndKeepsItsChildren) {
  TNodeDeaths D;
  TX3DRootNode* Root = ReadText(SharedGraphText(8));
  // T_3 is used by T_6 and T_7; a group of our own holds it too.
  TX3DNode* T3 = Root->FdChildren->Items(3);
  auto* Holder = new TGroupNode();
  Holder->FdChildren->Add(T3);
  TDeathModel Model;
  Model.Die(Root);
  delete Root;
  EXPECT_EQ(DeathsSince(D, 0), Model.Order);
  EXPECT_FALSE(D.IsDead(T3));
  ASSERT_EQ(T3->ParentFieldsCount(), 1);
  EXPECT_EQ(T3->ParentField(0), Holder->FdChildren);
  // What T_3 holds is whole: its shapes, its coordinates and the Transforms it uses.
  const TBelow Below = TBelow::Of(T3, &D);
  EXPECT_FALSE(Below.AnyDead);
  EXPECT_GE(Below.Count, 10);
  TDeathModel Rest;
  Rest.Die(Holder);
  const size_t Start = D.Dead.size();
  delete Holder;
  EXPECT_EQ(DeathsSince(D, Start), Rest.Order);
  EXPECT_TRUE(D.IsDead(T3));
}

TEST(X3DFreeGraph, Vrml1ChildrenSharedBetweenSeparators) {
  TWarnings W;
  TNodeDeaths D;
  TX3DRootNode* Root = ReadText(
      "#VRML V1.0 ascii\n"
      "Separator { DEF M Material { } DEF C Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
      "  Separator { USE M USE C IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] } }\n"
      "  Separator { USE C DEF Inner Separator { USE M Cube { } } }\n"
      "  USE Inner }\n");
  TX3DNode* Top = Root->FdChildren->Count() == 1 ? Root->FdChildren->Items(0)
                  : Root->Vrml1ChildrenCount() == 1  ? Root->Vrml1Child(0)
                                                     : nullptr;
  EXPECT_TRUE(Top && Top->Vrml1ChildrenCount() >= 5);
  EXPECT_EQ(W.Count(), 0u) << W.Last();
  TDeathModel Model;
  Model.Die(Root);
  delete Root;
  EXPECT_EQ(DeathsSince(D, 0), Model.Order);
  EXPECT_GE(Model.Order.size(), 9u);
}

// Each node told of its own destruction while whole: its notifications run before any child goes.
TEST(X3DFreeGraph, NotificationsRunWhileTheNodeIsWhole) {
  TX3DRootNode* Root = ReadText(SharedGraphText(6));
  struct TCheck {
    std::vector<std::string> Seen;
    // The node's children are all still there.
    void Died(TX3DNode* N) { Seen.push_back(N->DescriptiveName() + ":" + std::to_string(TBelow::Of(N).Count)); }
  } Check;
  std::vector<std::string> Expected;
  for (TX3DNode* N : Root->FdChildren->ItemsList()) {
    if (N->ParentFieldsCount() != 1) continue;  // used by another Transform: freed later
    N->AddDestructionNotification(TNodeDestructionNotification(&Check, &TCheck::Died));
    Expected.push_back(N->DescriptiveName() + ":" + std::to_string(TBelow::Of(N).Count));
  }
  ASSERT_FALSE(Expected.empty());
  delete Root;
  std::sort(Expected.begin(), Expected.end());
  std::sort(Check.Seen.begin(), Check.Seen.end());
  EXPECT_EQ(Check.Seen, Expected);
}

}  // namespace
}  // namespace x3dtest

namespace x3dtest {
namespace {

// A graph 20,000 levels deep (each level held through an MFNode or SFNode field, a field of the
// node's own class or one added at run time, or as a VRML 1.0 child), with a node that every
// fourth level holds too, is freed whole by a thread with a stack of 256 KiB, which the nesting
// of one freeing in the next ran out of within a few hundred levels. In a child process, where a
// stack overflow ends only that.
TEST(X3DFreeGraph, DeepGraphIsFreedOnASmallStack) {
  if (!std::getenv("TAVREL_DEEP_FREE_CHILD")) {
    EXPECT_EQ(tavrel::testing::RunSelf("X3DFreeGraph.DeepGraphIsFreedOnASmallStack", {{"TAVREL_DEEP_FREE_CHILD", "1"}}),
              0);
    return;
  }
  RegisterTestNodeTypes();
  constexpr int Depth = 20000;
  TNodeDeaths D;
  auto* Shared = new TTestLeafNode("Shared");
  // Built from the bottom up: a node gets its child before it has holders of its own, so no
  // holder has ancestors to look through for a cycle.
  TX3DNode* Below = new TTestLeafNode("Bottom");
  for (int I = 0; I < Depth; ++I) {
    TX3DNode* Level;
    switch (I % 4) {
      case 0: {
        auto* G = new TTestGroupNode();
        G->Children->Add(Below);
        G->Children->Add(Shared);
        Level = G;
        break;
      }
      case 1: {
        auto* G = new TTestGroupNode();
        G->Metadata->SetValue(Below);
        Level = G;
        break;
      }
      case 2: {
        auto* T = new TTransformNode();
        T->FdChildren->Add(Below);
        Level = T;
        break;
      }
      default: {
        auto* S = new TTestSeparatorNode();
        S->AddVrml1Child(Below);
        Level = S;
      }
    }
    Below = Level;
  }
  ASSERT_EQ(Shared->ParentFieldsCount(), Depth / 4);
  tavrel::testing::RunWithStack(256 * 1024, [Below] { delete Below; });
  EXPECT_EQ(D.Dead.size(), static_cast<size_t>(Depth + 2));
  EXPECT_TRUE(D.IsDead(Shared));
}

// A node's VRML 1.0 parents hold it like parent fields, also once it has a rare record for
// other reasons (a destruction notification) and after its parents list emptied.
TEST(X3DFreeGraph, Vrml1ParentsHoldLikeParentFields) {
  RegisterTestNodeTypes();
  TNodeDeaths D;
  auto* A = new TTestSeparatorNode("A");
  auto* B = new TTestSeparatorNode("B");
  auto* Group = new TTestGroupNode();
  auto* Child = new TTestLeafNode("C");
  struct TSeen {
    int Count = 0;
    void Died(TX3DNode*) { ++Count; }
  } Seen;
  Child->AddDestructionNotification(TNodeDestructionNotification(&Seen, &TSeen::Died));
  EXPECT_TRUE(Child->IsUnused());
  A->AddVrml1Child(Child);
  B->AddVrml1Child(Child);
  Group->Children->Add(Child);
  EXPECT_EQ(Child->Vrml1ParentsCount(), 2);
  EXPECT_FALSE(Child->IsUnused());
  A->RemoveVrml1Child(0);
  B->RemoveVrml1Child(0);
  EXPECT_EQ(Child->Vrml1ParentsCount(), 0);
  EXPECT_FALSE(D.IsDead(Child));
  // Held by the field alone now; the emptied parents list holds nothing.
  A->AddVrml1Child(Child);
  delete A;
  EXPECT_FALSE(D.IsDead(Child));
  EXPECT_EQ(Child->Vrml1ParentsCount(), 0);
  TDeathModel Model;
  Model.Die(Group);
  delete Group;
  EXPECT_EQ(DeathsSince(D, D.Dead.size() - Model.Order.size()), Model.Order);
  EXPECT_TRUE(D.IsDead(Child));
  EXPECT_EQ(Seen.Count, 1);
  delete B;
}

}  // namespace
}  // namespace x3dtest
