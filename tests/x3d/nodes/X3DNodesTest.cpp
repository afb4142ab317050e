// The node base class and the node-valued fields: lifetime, lookup, cycles, saving.
#include <random>

#include "X3DNodesTestUtils.h"

namespace x3dtest {
namespace {

TEST(X3DNodeLifetime, HeldTwiceSurvivesOneDelete) {
  TNodeDeaths D;
  auto* G = new TTestGroupNode();
  auto* L = new TTestLeafNode();
  G->Children->Add(L);
  G->Children->Add(L);
  // A node keeps one parent record for each place that holds it, not for each field: two items of
  // the same list count as two.
  EXPECT_EQ(L->ParentFieldsCount(), 2);
  G->Children->Delete(0);
  EXPECT_FALSE(D.IsDead(L));
  EXPECT_EQ(L->ParentFieldsCount(), 1);
  G->Children->ClearItems();
  EXPECT_TRUE(D.IsDead(L));
  delete G;
}

TEST(X3DNodeLifetime, LastHolderFreesInsideRemoveParentField) {
  TNodeDeaths D;
  auto* G = new TTestGroupNode();
  auto* L = new TTestLeafNode();
  G->Metadata->SetValue(L);
  G->Children->Add(L);
  G->Metadata->SetValue(nullptr);
  EXPECT_FALSE(D.IsDead(L));
  // Metadata was the other holder and let go above without freeing L, so the count runs across
  // different fields.
  G->Children->Delete(0);  // the last holder: freed inside RemoveParentField
  EXPECT_TRUE(D.IsDead(L));
  delete G;
}

TEST(X3DNodeLifetime, RemoveParentFieldUnknownRaises) {
  auto* G = new TTestGroupNode();
  auto* L = new TTestLeafNode();
  // L was not held by that field, so the call raises and changes nothing; L is still without a
  // holder and is deleted by hand.
  const std::string M = ThrownMessage<EInternalError>([&] { L->RemoveParentField(G->Children); });
  EXPECT_NE(M.find("RemoveParentField cannot find indicated parent, node TestLeaf, parent field TestGroup.children"),
            std::string::npos)
      << M;
  delete L;
  delete G;
}

TEST(X3DNodeLifetime, ExtractReturnsLiveUnheldNode) {
  TNodeDeaths D;
  auto* G = new TTestGroupNode();
  auto* L = new TTestLeafNode();
  G->Children->Add(L);
  // Extract removes the last link without freeing the node, unlike Delete, and passes ownership to
  // the caller. L therefore outlives G and is freed through X.
  TX3DNode* X = G->Children->Extract(0);
  EXPECT_EQ(X, L);
  EXPECT_FALSE(D.IsDead(L));
  EXPECT_TRUE(L->IsUnused());
  EXPECT_EQ(G->Children->Count(), 0);
  delete G;
  EXPECT_FALSE(D.IsDead(L));
  FreeIfUnusedAndNil(X);
  EXPECT_EQ(X, nullptr);
  EXPECT_TRUE(D.IsDead(L));
}

TEST(X3DNodeLifetime, NodeReleaseUnmarkedWarnsAndFrees) {
  TNodeDeaths D;
  TWarnings W;
  TX3DNode* N = new TTestLeafNode("A");
  // NodeRelease sets its argument to null, so the address is kept aside to ask whether the node
  // died.
  TX3DNode* Keep = N;
  NodeRelease(N);
  EXPECT_EQ(N, nullptr);
  EXPECT_TRUE(D.IsDead(Keep));
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_NE(W.Items[0].second.find("NodeRelease called on a node that was not setup with Node.WaitForRelease: "
                                   "TestLeaf(A)."),
            std::string::npos);
  TX3DNode* Nil = nullptr;
  NodeRelease(Nil);
  EXPECT_EQ(W.Count(), 1u);
  TX3DNode* M = new TTestLeafNode();
  // Marks the node as meant for NodeRelease, so it is freed without a second warning.
  M->WaitForRelease();
  TX3DNode* MKeep = M;
  NodeRelease(M);
  EXPECT_TRUE(D.IsDead(MKeep));
  EXPECT_EQ(W.Count(), 1u);
}

TEST(X3DNodeLifetime, KeepExistingAndFreeIfUnused) {
  TNodeDeaths D;
  TWarnings W;
  auto* N = new TTestLeafNode();
  // While this count is above 0, FreeIfUnused leaves the node alone although no field holds it.
  N->KeepExistingBegin();
  N->FreeIfUnused();
  EXPECT_FALSE(D.IsDead(N));
  N->KeepExistingEnd();
  N->KeepExistingEnd();  // below 0: warns and stays at 0
  EXPECT_EQ(N->KeepExistingCount(), 0);
  EXPECT_EQ(W.Count(), 1u);
  N->FreeIfUnused();
  EXPECT_TRUE(D.IsDead(N));
}

TEST(X3DNodeLifetime, WeakSFNodeReadsNilWhenNodeDies) {
  auto* L = new TTestLeafNode();
  auto* Target = new TTestLeafNode();
  L->Ref->SetValue(Target);
  // A weak link adds no parent record and so does not keep Target alive. Target's destruction has
  // to reset the field, or it would dangle.
  EXPECT_EQ(Target->ParentFieldsCount(), 0);
  delete Target;
  EXPECT_EQ(L->Ref->Value(), nullptr);
  EXPECT_FALSE(L->Ref->IsDefaultValue());  // no default stored
  EXPECT_THROW(
      {
        auto* T2 = new TTestLeafNode();
        L->Ref->SetValue(T2);
        try {
          // A field that already holds a node cannot change between weak and holding, because the
          // parent record would no longer fit. The catch block frees T2, which nothing else owns,
          // and passes the exception on.
          L->Ref->SetWeakLink(false);
        } catch (...) {
          delete T2;
          throw;
        }
      },
      EInternalError);
  delete L;
}

TEST(X3DNodeLifetime, NotificationAddedDuringOwnRaises) {
  // Notify runs while the node is being destroyed, so it catches the exception itself; letting it
  // escape from a destructor would end the program.
  struct TAdder {
    bool Raised = false;
    void Notify(TX3DNode* N) {
      try {
        N->AddDestructionNotification(TNodeDestructionNotification(this, &TAdder::Other));
      } catch (const Exception& E) {
        // Comparing with 0 asks that the message begin with this text, not merely contain it.
        Raised = std::string(E.Message()).find("Calling AddDestructionNotification on TX3DNode TestLeaf while") == 0;
      }
      // Removing inside a notification has no effect.
      N->RemoveDestructionNotification(TNodeDestructionNotification(this, &TAdder::Notify));
    }
    void Other(TX3DNode*) {}
  } A;
  auto* N = new TTestLeafNode();
  N->AddDestructionNotification(TNodeDestructionNotification(&A, &TAdder::Notify));
  delete N;
  EXPECT_TRUE(A.Raised);
}

TEST(X3DNodeLifetime, ReplacementHeldOnlyInsideOldSubtreeSurvives) {
  TNodeDeaths D;
  auto* Root = new TTestGroupNode();
  auto* Old = new TTestGroupNode();
  auto* Inner = new TTestLeafNode();
  Old->Children->Add(Inner);
  Root->Metadata->SetValue(Old);
  // Inner is held by Old alone, and Old dies when it is replaced. The field must link the new node
  // before it lets go of the old one; in the opposite order Inner would die with Old. One parent
  // record remains at the end.
  Root->Metadata->SetValue(Inner);
  EXPECT_TRUE(D.IsDead(Old));
  EXPECT_FALSE(D.IsDead(Inner));
  EXPECT_EQ(Root->Metadata->Value(), Inner);
  EXPECT_EQ(Inner->ParentFieldsCount(), 1);
  // The same through MFNode Replace and AssignItems.
  auto* Old2 = new TTestGroupNode();
  auto* Inner2 = new TTestLeafNode();
  Old2->Children->Add(Inner2);
  Root->Children->Add(Old2);
  // The list has the same duty: Inner2 is held first, then Old2 is released.
  Root->Children->Replace(0, Inner2);
  EXPECT_TRUE(D.IsDead(Old2));
  EXPECT_FALSE(D.IsDead(Inner2));
  auto* Old3 = new TTestGroupNode();
  auto* Inner3 = new TTestLeafNode();
  Old3->Children->Add(Inner3);
  Root->Children->ClearItems();
  Root->Children->Add(Old3);
  TX3DNodeList L;
  L.Add(Inner3);
  // Inner3 is reachable only through the item that the assignment throws out, so the new items
  // must be held before the old ones are cleared.
  Root->Children->AssignItems(L);
  EXPECT_TRUE(D.IsDead(Old3));
  EXPECT_FALSE(D.IsDead(Inner3));
  delete Root;
  EXPECT_TRUE(D.IsDead(Inner3));
}

TEST(X3DNodeLifetime, CyclesRefused) {
  TWarnings W;
  auto* A = new TTestGroupNode();
  A->KeepExistingBegin();  // the temporary field below must not free the root
  auto* B = new TTestGroupNode();
  auto* C = new TTestGroupNode();
  A->Children->Add(B);
  B->Children->Add(C);
  // A holds B and B holds C, so putting A below C would close a ring in which the nodes keep each
  // other alive. Add warns and returns false.
  EXPECT_FALSE(C->Children->Add(A));
  EXPECT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Items[0].first, "X3D");
  EXPECT_FALSE(A->Children->Add(A));
  // SetValue has no result to report a refusal, so a caller must read the value back to see
  // whether the node was taken.
  C->Metadata->SetValue(B);
  EXPECT_EQ(C->Metadata->Value(), nullptr);
  EXPECT_EQ(W.Count(), 3u);
  // Through an event: the exposed field copies the value and refuses it.
  TSFNode V(static_cast<TX3DNodeInterface*>(nullptr), false, "metadata");
  V.SetValue(A);
  C->Metadata->Send(V);
  EXPECT_EQ(C->Metadata->Value(), nullptr);
  // Lets go of A before it is deleted. V itself lives to the end of the test, so it would
  // otherwise still refer to A.
  V.SetValue(nullptr);
  // A weak link may point upwards.
  auto* L = new TTestLeafNode();
  C->Children->Add(L);
  L->Ref->SetValue(A);
  EXPECT_EQ(L->Ref->Value(), A);
  delete A;
}

TEST(X3DNodeLifetime, NilAndGrowingSetCount) {
  auto* G = new TTestGroupNode();
  EXPECT_EQ(ThrownMessage<EX3DError>([&] { G->Children->Add(nullptr); }),
            "Cannot add nil node to an MFNode field TestGroup.children");
  G->Children->Add(new TTestLeafNode());
  EXPECT_THROW(G->Children->Replace(0, nullptr), EX3DError);
  // Add and Replace refuse null, but growing the list fills the new places with null. Code that
  // walks the items must therefore expect null, and Delete and ClearItems must handle it.
  G->Children->SetCount(3);
  EXPECT_EQ(G->Children->Items(2), nullptr);
  G->Children->Delete(2);
  G->Children->SetCount(0);
  G->Children->SetCount(2);
  G->Children->ClearItems();
  delete G;
}

TEST(X3DNodeLifetime, SFNodeDefaultAndValueTwoRecords) {
  TNodeDeaths D;
  auto* G = new TTestGroupNode();
  auto* L = new TTestLeafNode();
  G->Metadata->SetValue(L);
  G->Metadata->StoreValueAsDefault();
  // The value and the stored default each hold L with a record of their own. Clearing the value
  // leaves the default as the last holder, so L lives until G is deleted.
  EXPECT_EQ(L->ParentFieldsCount(), 2);
  EXPECT_TRUE(G->Metadata->IsDefaultValue());
  G->Metadata->SetValue(nullptr);
  EXPECT_FALSE(D.IsDead(L));
  delete G;
  EXPECT_TRUE(D.IsDead(L));
}

TEST(X3DNodeLookup, FieldsAndEvents) {
  auto* T = new TTestTransformNode();
  auto* L = new TTestLeafNode();
  // An exposed field answers to three names: its own, with the prefix set_ for its input event,
  // and with the suffix _changed for its output event.
  EXPECT_EQ(T->FieldOrEvent("set_translation"), T->Translation->EventIn());
  EXPECT_EQ(T->FieldOrEvent("translation_changed"), T->Translation->EventOut());
  EXPECT_EQ(T->FieldOrEvent("translation"), T->Translation);
  EXPECT_EQ(T->FieldOrEvent("set_bind"), T->Events(0));
  EXPECT_EQ(L->FieldOrEvent("set_translation", false), nullptr);
  EXPECT_EQ(ThrownMessage<EX3DNotFound>([&] { L->FieldOrEvent("set_translation"); }),
            "Cannot find field or event \"set_translation\" on node \"TestLeaf\"");
  // AnyEvent accepts event names alone, so the plain field name is not found, although
  // FieldOrEvent resolves it.
  EXPECT_EQ(T->AnyEvent("translation", false), nullptr);
  EXPECT_EQ(ThrownMessage<EX3DNotFound>([&] { T->AnyEvent("translation"); }),
            "Cannot find event \"translation\" on node \"TestTransform\"");
  EXPECT_EQ(T->AnyEvent("set_translation"), T->Translation->EventIn());
  EXPECT_EQ(T->FieldOfInputEvent(T->Translation->EventIn()), T->Translation);
  EXPECT_EQ(T->FieldOfOutputEvent(T->Translation->EventOut()), T->Translation);
  EXPECT_EQ(T->DescriptiveName(), "TestTransform");
  T->SetX3DName("A");
  EXPECT_EQ(T->DescriptiveName(), "TestTransform(A)");
  // These counts cover node-valued fields, so Translation appears in neither.
  EXPECT_EQ(T->SFNodeFieldsCount(), 0);
  EXPECT_EQ(T->MFNodeFieldsCount(), 1);
  delete T;
  delete L;
}

TEST(X3DNodeLookup, StatementsAndVrml1Errors) {
  auto* G = new TTestGroupNode();
  EXPECT_EQ(ThrownMessage<ERangeError>([&] { G->Routes(3); }), "Routes list is empty, but tried to access index 3");
  EXPECT_EQ(ThrownMessage<ERangeError>([&] { G->Prototypes(0); }),
            "Prototypes list is empty, but tried to access index 0");
  EXPECT_EQ(ThrownMessage<ERangeError>([&] { G->Imports(1); }), "Imports list is empty, but tried to access index 1");
  EXPECT_EQ(ThrownMessage<ERangeError>([&] { G->Exports(2); }), "Exports list is empty, but tried to access index 2");
  auto* L = new TTestLeafNode();
  // A node type has to allow VRML 1.0 children first; until then the attempt raises and names the
  // refused type.
  EXPECT_EQ(ThrownMessage<ECheckFailed>([&] { L->AddVrml1Child(G); }),
            "Node \"TestLeaf\" is not allowed to have child node of type TestGroup");
  TTestGroupNode::AllowVrml1Children(G);
  G->AddVrml1Child(L);
  // The same child may be added twice and then has two parent records. Removing one leaves it
  // alive with the other.
  G->AddVrml1Child(L);
  EXPECT_EQ(L->Vrml1ParentsCount(), 2);
  G->ReplaceVrml1Child(0, L);  // already there: nothing
  G->RemoveVrml1Child(0);
  EXPECT_EQ(L->Vrml1ParentsCount(), 1);
  delete G;
}

TEST(X3DNodeLookup, PathFromBaseUrl) {
  auto* N = new TTestLeafNode("", "http://example.org/dir/file.x3d");
  // Two leading slashes resolve against the directory of the base URL, giving /dir/sub/a.png. A
  // single slash starts at the server root, giving /a.png.
  EXPECT_EQ(N->PathFromBaseUrl("//sub/a.png"), "http://example.org/dir/sub/a.png");
  EXPECT_EQ(N->PathFromBaseUrl("/a.png"), "http://example.org/a.png");
  delete N;
}

TEST(X3DNodeFields, SaveClassicAndChanges) {
  auto* G = new TTestGroupNode();
  EXPECT_EQ(ValueText(*G->Children), "[]");
  EXPECT_EQ(ValueText(*G->Metadata), "NULL");
  TFakeEventsEngine Engine;
  auto* T = new TTestTransformNode();
  T->SetScene(&Engine);
  // Sending a value to the field has to report the field and its kind of change to the scene and
  // advance the engine by one tick.
  T->Translation->Send(TVector3(1, 2, 3));
  ASSERT_EQ(Engine.Changes.size(), 1u);
  EXPECT_EQ(Engine.Changes[0].first, T->Translation);
  EXPECT_EQ(Engine.Changes[0].second, chTransform);
  EXPECT_EQ(Engine.Ticks, 1u);
  G->Children->Add(T);
  // Called on G, yet it must also clear the scene of its child T.
  G->ClearSceneReferences();
  EXPECT_EQ(T->Scene(), nullptr);
  delete G;
}

TEST(X3DNodeFields, AllowedClassesWarn) {
  TWarnings W;
  auto* G = new TTestGroupNode();
  // The field accepts leaves. A transform gives a warning that names the field and G, while null
  // passes as allowed.
  TMFNode F(G, false, "only", {&TTestLeafNode::StaticClassInfo()});
  auto* T = new TTestTransformNode();
  F.WarningIfChildNotAllowed(T);
  EXPECT_EQ(W.Last(), "X3D|Node \"TestTransform\" is not allowed in the field \"only\" of the node \"TestGroup\"");
  EXPECT_TRUE(F.NodeAllowed(nullptr));
  delete T;
  delete G;
}

TEST(X3DNodeLifetime, RandomEditsFreeEverything) {
  TNodeDeaths D;
  // A fixed seed makes a failing sequence repeatable.
  std::mt19937 Rng(1234);
  // NodesConstructed also counts nodes of earlier tests, so the check at the end works with the
  // difference.
  const int Before = NodesConstructed;
  for (int Seq = 0; Seq < 10000; ++Seq) {
    std::vector<TX3DNode*> Nodes;
    auto* Root = new TTestGroupNode();
    // No field holds Root, so this count is what protects it from being freed as unused during the
    // edits.
    Root->KeepExistingBegin();
    Nodes.push_back(Root);
    for (int Step = 0; Step < 12; ++Step) {
      // Pointers stay in Nodes even after their node was freed by a later step. P must therefore
      // be found below Root before the cast or any other use.
      TX3DNode* P = Nodes[Rng() % Nodes.size()];
      // Every node in Nodes is alive: it is reachable from Root, or Root.
      if (!Root->IsNodePresent(P, false)) continue;
      const int Op = static_cast<int>(Rng() % 6);
      auto* G = dynamic_cast<TTestGroupNode*>(P);
      if (!G) continue;
      // Operation 0 adds a child, 1 and 2 set the metadata, 3 deletes a child, 4 clears the
      // metadata and 5 makes a deep copy and frees it. Operations 3 and 5 do nothing on an empty
      // child list.
      if (Op <= 2) {
        TX3DNode* N = (Rng() % 2) ? static_cast<TX3DNode*>(new TTestGroupNode()) : new TTestLeafNode();
            // About one time in three the new node is dropped in favour of a known one, which
            // produces shared nodes and attempted cycles. The dropped node still enters the
            // balance, as one construction and one death.
            if (Rng() % 3 == 0 && Nodes.size() > 1) {
          delete N;
          N = Nodes[Rng() % Nodes.size()];
          if (!Root->IsNodePresent(N, false)) continue;
        }
        if (Op == 0) {
          // A refused node is deleted only when nothing holds it: N may be a known node that still
          // has its place elsewhere in the graph.
          if (!G->Children->Add(N) && N->IsUnused()) delete N;
        } else {
          G->Metadata->SetValue(N);
          if (G->Metadata->Value() != N && N->IsUnused()) delete N;
        }
        Nodes.push_back(N);
      } else if (Op == 3 && G->Children->Count() > 0) {
        G->Children->Delete(static_cast<int32_t>(Rng() % G->Children->Count()));
      } else if (Op == 4) {
        G->Metadata->SetValue(nullptr);
      } else if (G->Children->Count() > 0) {
        // The copy shares no ownership with the graph, so freeing it at once must take its whole
        // subtree and leave the original untouched.
        TX3DNode* Copy = G->DeepCopy();
        Copy->FreeIfUnused();
      }
    }
    // The keep count has to go first, or FreeIfUnused would leave Root and its subtree alive.
    Root->KeepExistingEnd();
    Root->FreeIfUnused();
  }
  // As many deaths must be recorded as nodes were constructed since the start; a smaller number
  // means a leak.
  EXPECT_EQ(static_cast<int>(D.Dead.size()), NodesConstructed - Before);
}

}  // namespace
}  // namespace x3dtest

namespace x3dtest {
namespace {
TEST(X3DNodeLifetime, FreeUnusedNodesAndNilListWithChildren) {
  TNodeDeaths D;
  auto* Parent = new TTestGroupNode();
  auto* Child = new TTestLeafNode();
  auto* Held = new TTestLeafNode();
  auto* Holder = new TTestGroupNode();
  Parent->Children->Add(Child);
  Holder->Children->Add(Held);
  auto List = std::make_unique<TX3DNodeList>(false);
  List->Add(Parent);
  // Child sits in the list and is also held by Parent, which is listed twice. Freeing Parent kills
  // Child, so the function must not touch entries that died on the way, nor free one twice.
  List->Add(Child);
  List->Add(Parent);
  List->Add(nullptr);
  // A node that a field outside the list still holds is not unused, so it survives.
  List->Add(Held);
  FreeUnusedNodesAndNilList(List);
  EXPECT_EQ(List, nullptr);
  EXPECT_TRUE(D.IsDead(Parent));
  EXPECT_TRUE(D.IsDead(Child));
  EXPECT_FALSE(D.IsDead(Held));
  delete Holder;
}
}  // namespace
}  // namespace x3dtest

namespace x3dtest {
namespace {

// The places of a node's own node-valued fields that hold a node: values and defaults, weak
// links too, each MFNode item once.
size_t HeldPlaces(TX3DNode* N) {
  size_t R = 0;
  for (int32_t I = 0; I < N->SFNodeFieldsCount(); ++I) {
    TSFNode* F = N->SFNodeFields(I);
    // A node that is both value and default counts twice, like its two parent records.
    R += (F->Value() ? 1 : 0) + (F->DefaultValue() ? 1 : 0);
  }
  for (int32_t I = 0; I < N->MFNodeFieldsCount(); ++I) {
    TMFNode* F = N->MFNodeFields(I);
    // Null places, which SetCount can create, hold nothing and are left out.
    for (int32_t J = 0; J < F->Count(); ++J) R += F->Items(J) ? 1 : 0;
    for (int32_t J = 0; J < F->DefaultItems().Count(); ++J) R += F->DefaultItems().Items(J) ? 1 : 0;
  }
  return R + static_cast<size_t>(N->Vrml1ChildrenCount());
}

// The count a node keeps of the nodes its fields hold follows every way of changing them, so
// that a walk over the graph may skip the fields of a node whose children it has already met.
TEST(X3DNodeChildLinks, CountFollowsEveryEdit) {
  std::mt19937 Rng(77);
  auto* G = new TTestGroupNode();
  auto* Leaf = new TTestLeafNode();
  G->Metadata->SetValue(new TTestLeafNode());
  // The keep count on each of these nodes stops an edit that removes the last link from freeing a
  // node that a later step picks again.
  std::vector<TX3DNode*> Pool;  // kept alive by the test
  for (int I = 0; I < 4; ++I) {
    Pool.push_back(new TTestLeafNode());
    Pool.back()->KeepExistingBegin();
  }
  // HeldPlaces counts afresh from the fields, and the node's own count must agree exactly: one
  // more or one less has to be refused. The test for Held > 0 avoids wrapping the unsigned value
  // below zero.
  auto Check = [&](int Step) {
    const size_t Held = HeldPlaces(G);
    EXPECT_TRUE(G->AllChildrenAmong(Held)) << "step " << Step;
    EXPECT_FALSE(G->AllChildrenAmong(Held + 1)) << "step " << Step;
    if (Held > 0) {
      EXPECT_FALSE(G->AllChildrenAmong(Held - 1)) << "step " << Step;
    }
    EXPECT_TRUE(Leaf->AllChildrenAmong(HeldPlaces(Leaf))) << "step " << Step;
  };
  Check(-1);
  for (int Step = 0; Step < 400; ++Step) {
    TX3DNode* N = Pool[Rng() % Pool.size()];
    TMFNode* C = G->Children;
    switch (Rng() % 12) {
      case 0: C->Add(N); break;
      // The position runs from 0 to Count inclusive, so inserting at the end is covered too, while
      // Delete below stays under Count.
      case 1: C->Insert(static_cast<int32_t>(Rng() % (C->Count() + 1)), N); break;
      case 2: if (C->Count() > 0) C->Delete(static_cast<int32_t>(Rng() % C->Count())); break;
      // Item 0 can be null after SetCount, and this step then leaves the list alone.
      case 3: if (C->Count() > 0 && C->Items(0)) C->Replace(0, N); break;
      // Gives 0 to 4 places, so it both cuts held nodes off and adds null places, which must not
      // be counted.
      case 4: C->SetCount(static_cast<int64_t>(Rng() % 5)); break;
      case 5:
        if (C->Count() > 0 && C->Items(0)) {
          TX3DNode* Taken = C->Extract(0);
          // A pool node has a keep count, so it is not freed here. A leaf from outside the pool
          // would be.
          FreeIfUnusedAndNil(Taken);
        }
        break;
      case 6: G->Metadata->SetValue(Rng() % 2 ? N : nullptr); break;
      // Adds places without changing the value: a leaf held as value and default counts as 2.
      case 7: G->Metadata->StoreValueAsDefault(); break;
      case 8: C->StoreValueAsDefault(); break;
      case 9: {
        TX3DNodeList L(false);
        // When N is Pool[0] too, the list holds the same node twice and both places count.
        L.Add(N);
        L.Add(Pool[0]);
        C->AssignItems(L);
        break;
      }
      case 10: Leaf->Ref->SetValue(Rng() % 2 ? N : nullptr); break;  // a weak link
      default: C->ClearItems(); break;
    }
    Check(Step);
  }
  // A weak link to a node that dies is dropped, and counted so.
  auto* Dying = new TTestLeafNode();
  Leaf->Ref->SetValue(Dying);
  EXPECT_TRUE(Leaf->AllChildrenAmong(1));
  // The destruction resets the weak link, and the count has to drop from 1 to 0 with it although
  // no one edited the field.
  delete Dying;
  EXPECT_TRUE(Leaf->AllChildrenAmong(0));
  // VRML 1.0 children count as children.
  TTestGroupNode::AllowVrml1Children(G);
  G->AddVrml1Child(new TTestLeafNode());
  // 1000 and 1001 are labels that tell these checks from loop steps in a failure message.
  Check(1000);
  G->RemoveAllVrml1Children();
  Check(1001);
  // G and Leaf go first, so the pool nodes have no holder left when their keep count is lifted and
  // are freed.
  delete G;
  delete Leaf;
  for (TX3DNode* N : Pool) {
    N->KeepExistingEnd();
    N->FreeIfUnused();
  }
}

// A node given a field of another parent, and a prototype instance (whose source and helper are
// children too), never claim to know all their children.
TEST(X3DNodeChildLinks, UnknownCounts) {
  auto* G = new TTestGroupNode();
  auto* Other = new TTestGroupNode();
  // Created with Other as its parent but then added to G, so edits to it cannot be relied on to
  // reach G's count.
  auto* Foreign = new TMFNode(Other, true, "foreign", {});
  Foreign->Add(new TTestLeafNode());
  G->AddField(Foreign);
  // Even the right number is refused. A walk over the graph then has to enter the fields of G
  // instead of skipping them.
  EXPECT_FALSE(G->AllChildrenAmong(HeldPlaces(G)));
  EXPECT_FALSE(G->AllChildrenAmong(0));

  auto* P = new TTestGroupNode();
  P->SetPrototypeInstance(new TTestLeafNode(), nullptr);
  // P holds nothing in its own fields, yet 0 is refused, because the prototype source is a child
  // outside those fields.
  EXPECT_FALSE(P->AllChildrenAmong(0));
  delete P;
  delete G;
  delete Other;
}

}  // namespace
}  // namespace x3dtest
