// The state that fields, events and nodes make on first use: names, IS names, exposed events,
// blending, the input-ignore hook, receivers, routes, prototypes, VRML 1.0 children,
// functionalities and destruction notifications given late, then copied and freed.
#include "X3DNodesTestUtils.h"
#include "x3d/nodes/X3DNodesManager.h"
#include "x3d/nodes/X3DNodesModule.h"

namespace x3dtest {
namespace {

// A statement that counts its destructions.
class TCountedItem : public TX3DFileItem {
 public:
  // The counter isn't owned and must outlive the item, as the destructor still writes to it.
  explicit TCountedItem(int* Freed) : FFreed(Freed) {}
  ~TCountedItem() override { ++*FFreed; }
  void SaveToStream(TX3DWriter&) override {}

 private:
  int* FFreed;
};

// Counts its destructions like TCountedItem, but as a functionality of the bounded kind, so that
// BoundedFunctionality() can find it.
class TCountedFunctionality : public TBoundedNodeFunctionality {
 public:
  TCountedFunctionality(TX3DNode* Parent, int* Freed) : TBoundedNodeFunctionality(Parent), FFreed(Freed) {}
  ~TCountedFunctionality() override { ++*FFreed; }

 private:
  int* FFreed;
};

TEST(X3DLazyState, FieldGetsRareStateLateAndIsCopied) {
  TFakeScene Scene;
  TFakeNode Node(&Scene);
  auto F = std::make_unique<TSFFloat>(&Node, true, "radius", 1);
  // The events exist before the alternative name of version 1 is given, the IS names after.
  TX3DEvent* In = F->EventIn();
  ASSERT_NE(In, nullptr);
  EXPECT_EQ(F->EventIn(), In);
  // The name has to reach events that are already there: the input gets the prefixed form set_rad
  // and the output rad_changed, besides the names they had.
  F->SetAlternativeName("rad", 1);
  EXPECT_TRUE(In->IsName("set_rad"));
  EXPECT_TRUE(F->EventOut()->IsName("rad_changed"));
  F->AddIsClauseName("protoRadius");
  F->SetPartialSend(nullptr);
  EXPECT_EQ(F->PartialSend(), nullptr);

  int Ignored = 0;
  // Returning true drops the input. The hook is asked before the value is set, and it counts its
  // calls, dropped or not.
  F->OnInputIgnore = TX3DFieldInputIgnore::FromCallable(&Ignored, [&](TX3DEvent*, TX3DField* V, const TX3DTime&) {
    ++Ignored;
    return static_cast<TSFFloat*>(V)->Value() < 0;
  });
  std::vector<float> Out;
  F->AddChangedReceiver(TX3DEventReceive::FromCallable(&Out, [&](TX3DEvent*, TX3DField* V, const TX3DTime&) {
    Out.push_back(static_cast<TSFFloat*>(V)->Value());
  }));
  F->Send(-2.0f);
  // Of the two sends, -2 is dropped and 3 goes through. That makes two hook calls but one change,
  // and the field keeps 3.
  F->Send(3.0f);
  EXPECT_EQ(Ignored, 2);
  EXPECT_EQ(Out, std::vector<float>{3.0f});
  EXPECT_EQ(F->Value(), 3.0f);

  // Blending: a reset value, a partial value accumulated and applied.
  F->SaveResetValue();
  TPartialSend Marker;
  Marker.Partial = 0.5f;
  TSFFloat Partial(nullptr, false, "", 5);
  Partial.SetPartialSend(&Marker);
  EXPECT_EQ(Partial.PartialSend(), &Marker);
  // A source that carries a partial send doesn't overwrite the value. It is put aside with its
  // weight until ApplyPartials, which gives 3 + 0.5 * (5 - 3) = 4.
  F->CopyValueFrom(Partial);
  ASSERT_NE(F->PartialReceived(), nullptr);
  F->ApplyPartials();
  EXPECT_FLOAT_EQ(F->Value(), 4.0f);
  // Brings back the 3 saved before the blending, which is also the value that G takes over from F
  // further down.
  F->RestoreResetValue();
  EXPECT_EQ(F->Value(), 3.0f);
  Partial.SetPartialSend(nullptr);
  EXPECT_EQ(Partial.PartialSend(), nullptr);

  // A field without rare state of its own takes the names by Assign, its events made later.
  auto G = std::make_unique<TSFFloat>(&Node, true, "other", 0);
  // Assign takes over the value, the name, the IS names and the alternative names, but not the
  // input hook, which belongs to the single field and is given to G separately.
  G->Assign(*F);
  EXPECT_EQ(G->X3DName(), "radius");
  EXPECT_EQ(G->IsClauseNamesCount(), 1);
  EXPECT_EQ(G->IsClauseName(0), "protoRadius");
  EXPECT_EQ(G->NameForVersion(1), "rad");
  EXPECT_TRUE(G->EventIn()->IsName("set_rad"));
  EXPECT_FALSE(G->OnInputIgnore);
  G->OnInputIgnore = F->OnInputIgnore;
  ASSERT_TRUE(G->OnInputIgnore);
  // The copied hook still writes to the same counter, so it goes to 3, and the dropped -1 leaves
  // the assigned value alone.
  G->Send(-1.0f);
  EXPECT_EQ(Ignored, 3);
  EXPECT_EQ(G->Value(), 3.0f);
  // A field whose events were made before Assign gets the new names on them.
  auto H = std::make_unique<TSFFloat>(&Node, true, "third", 0);
  // This pointer is read again after Assign, which shows that the existing event is renamed in
  // place and not replaced.
  TX3DEvent* HOut = H->EventOut();
  H->Assign(*F);
  EXPECT_EQ(HOut->X3DName(), "radius_changed");
  EXPECT_TRUE(HOut->IsName("rad_changed"));
  // Not exposed any more: the events go, the names and hook stay.
  H->OnInputIgnore = nullptr;
  EXPECT_FALSE(H->OnInputIgnore);
  G->SetExposed(false);
  EXPECT_EQ(G->EventIn(), nullptr);
  EXPECT_EQ(G->NameForVersion(1), "rad");
  EXPECT_TRUE(G->OnInputIgnore);
  F.reset();
  G.reset();
  H.reset();
}

TEST(X3DLazyState, EventGetsReceiversLate) {
  TSFFloatEvent E(nullptr, "value_changed", false);
  EXPECT_FALSE(E.HasReceivers());
  EXPECT_EQ(E.TempField(), nullptr);
  EXPECT_EQ(E.RoutesCount(), 0);
  // Even with nobody listening, sending a plain value makes the temporary field, and the event
  // keeps it afterwards.
  E.Send(1.0f, {});  // no receivers: nothing
  EXPECT_NE(E.TempField(), nullptr);
  E.SetRoutesCount(2);
  EXPECT_EQ(E.RoutesCount(), 2);
  E.SetRoutesCount(0);
  TSFFloat Owner(nullptr, true, "value", 0);
  E.SetParentExposedField(&Owner);
  EXPECT_EQ(E.ParentExposedField(), &Owner);
  // Owner is declared after the event and so is destroyed first; the link is taken back before
  // that.
  E.SetParentExposedField(nullptr);
  std::vector<float> Got;
  const auto Receiver = TX3DEventReceive::FromCallable(&Got, [&](TX3DEvent*, TX3DField* V, const TX3DTime&) {
    Got.push_back(static_cast<TSFFloat*>(V)->Value());
    // The lambda here differs from the registered one. The removal still matches, because
    // delegates made by FromCallable are told apart by the object pointer given with them, here
    // &Got.
    E.RemoveReceiver(TX3DEventReceive::FromCallable(&Got, [](TX3DEvent*, TX3DField*, const TX3DTime&) {}));
  });
  E.AddReceiver(Receiver);
  // Adding the same receiver twice makes two registrations, not one.
  E.AddReceiver(Receiver);
  EXPECT_TRUE(E.HasReceivers());
  // The removals are put off until the send ends, so the second registration still gets its call.
  // Two calls ask for two removals, which empties the list.
  E.Send(2.0f, {});  // both run; each asks to remove one registration after the send
  EXPECT_EQ(Got, (std::vector<float>{2.0f, 2.0f}));
  EXPECT_FALSE(E.HasReceivers());
  E.AddIsClauseName("x");
  TSFFloatEvent Copy(nullptr, "other", true);
  // The copy gets the name and the IS names, but receivers stay with the event they were added to.
  Copy.Assign(E);
  EXPECT_EQ(Copy.X3DName(), "value_changed");
  EXPECT_EQ(Copy.IsClauseNamesCount(), 1);
  EXPECT_FALSE(Copy.HasReceivers());
}

// A node whose methods receive events and follow node-valued fields, recording who was called.
class TReceivingNode : public TTestGroupNode {
 public:
  explicit TReceivingNode(std::vector<std::string>* Log, const std::string& Name) : TTestGroupNode(Name), FLog(Log) {}
  void A(TX3DEvent*, TX3DField*, const TX3DTime&) { FLog->push_back(X3DName() + ".A"); }
  void B(TX3DEvent*, TX3DField*, const TX3DTime&) { FLog->push_back(X3DName() + ".B"); }
  // V is the node about to be set, not the one being replaced, and it is null when the field is
  // being cleared.
  void Before(TSFNode* F, TX3DNode* V) {
    FLog->push_back(X3DName() + ".before " + F->X3DName() + " " + (V ? V->X3DName() : std::string("null")));
  }

 private:
  std::vector<std::string>* FLog;
};

TEST(X3DLazyState, ReceiversOfTheParentNodeKeepSlotOrderAndObject) {
  std::vector<std::string> Log;
  TReceivingNode N(&Log, "N"), M(&Log, "M");
  TSFFloatEvent E(&N, "set_x", true);
  TSFFloatEvent EM(&M, "set_x", true);
  const auto Other = TX3DEventReceive::FromCallable(&Log, [&](TX3DEvent*, TX3DField*, const TX3DTime&) {
    Log.push_back("other");
  });
  E.AddReceiver(TX3DEventReceive(&N, &TReceivingNode::A));  // first slot, a method of the parent
  E.AddReceiver(Other);
  E.AddReceiver(TX3DEventReceive(&N, &TReceivingNode::B));
  E.AddReceiver(TX3DEventReceive(&M, &TReceivingNode::A));  // bound to another node
  EM.AddReceiver(TX3DEventReceive(&M, &TReceivingNode::B));
  EXPECT_TRUE(E.HasReceivers());
  // Methods of the parent, methods of another node and free callables run in the one order in
  // which they were added, whatever way each is stored.
  E.Send(1.0f, {});
  EM.Send(1.0f, {});
  EXPECT_EQ(Log, (std::vector<std::string>{"N.A", "other", "N.B", "M.A", "M.B"}));
  // Removing the first slot frees it for the next receiver added, which then runs first.
  Log.clear();
  // The method B of M is registered on EM, not on E. A removal has to match the object and the
  // method as well as the event, so E keeps its four receivers.
  E.RemoveReceiver(TX3DEventReceive(&M, &TReceivingNode::B));  // not registered: nothing
  E.RemoveReceiver(TX3DEventReceive(&N, &TReceivingNode::A));
  E.Send(1.0f, {});
  E.AddReceiver(TX3DEventReceive(&N, &TReceivingNode::B));
  E.Send(1.0f, {});
  // The first three entries come from the send with the empty slot, the last four from the one
  // after N.B has filled it. N.B runs twice there because its earlier registration is still in
  // place.
  EXPECT_EQ(Log, (std::vector<std::string>{"other", "N.B", "M.A", "N.B", "other", "N.B", "M.A"}));
  // Removed during a send: after the send.
  Log.clear();
  TSFFloatEvent F(&N, "set_y", true);
  F.AddReceiver(TX3DEventReceive(&N, &TReceivingNode::A));
  F.AddReceiver(TX3DEventReceive::FromCallable(&F, [&](TX3DEvent*, TX3DField*, const TX3DTime&) {
    Log.push_back("remover");
    F.RemoveReceiver(TX3DEventReceive(&N, &TReceivingNode::A));
  }));
  // N.A has already run when the remover asks for its removal. The second send finds just the
  // remover, which asks again for a receiver that is gone, without effect.
  F.Send(1.0f, {});
  F.Send(1.0f, {});
  EXPECT_EQ(Log, (std::vector<std::string>{"N.A", "remover", "remover"}));
  // A new parent keeps the receiver bound to the old one.
  Log.clear();
  TSFFloatEvent G(&N, "set_z", true);
  G.AddReceiver(TX3DEventReceive(&N, &TReceivingNode::A));
  // The receiver was added while N was the parent. It must go on calling N after the change, and
  // removing it must still work with N as the object.
  G.SetParentNode(&M);
  G.Send(1.0f, {});
  G.RemoveReceiver(TX3DEventReceive(&N, &TReceivingNode::A));
  EXPECT_FALSE(G.HasReceivers());
  EXPECT_EQ(Log, (std::vector<std::string>{"N.A"}));
  G.SetParentNode(&N);

  // The before-change hook of node-valued fields: a method of the parent node or any delegate.
  Log.clear();
  TSFNode* S = N.Metadata;
  EXPECT_FALSE(S->OnBeforeValueChange);
  // An empty delegate counts as no hook, the same as assigning nullptr.
  S->OnBeforeValueChange = TSFNodeBeforeValueChange();
  EXPECT_FALSE(S->OnBeforeValueChange);
  S->OnBeforeValueChange = TSFNodeBeforeValueChange(&N, &TReceivingNode::Before);
  EXPECT_TRUE(S->OnBeforeValueChange);
  // Value() gives back a delegate equal to the one that was set, object and method included.
  EXPECT_TRUE(S->OnBeforeValueChange.Value() == TSFNodeBeforeValueChange(&N, &TReceivingNode::Before));
  M.Metadata->OnBeforeValueChange = TSFNodeBeforeValueChange(&N, &TReceivingNode::Before);  // not its parent
  auto* L = new TTestLeafNode("L");
  S->SetValue(L);
  // L now sits in two fields. This second one holds it through the changes of S below, so clearing
  // S doesn't free it and it can be set again.
  M.Metadata->SetValue(L);
  S->OnBeforeValueChange = TSFNodeBeforeValueChange(&M, &TReceivingNode::Before);
  S->SetValue(nullptr);
  S->OnBeforeValueChange = TSFNodeBeforeValueChange::FromCallable(&Log, [&](TSFNode*, TX3DNode*) { Log.push_back("any"); });
  S->SetValue(L);
  S->OnBeforeValueChange = nullptr;
  EXPECT_TRUE(S->OnBeforeValueChange == nullptr);
  // The hook was removed just before, so this change leaves no entry in the log.
  S->SetValue(nullptr);
  // The last field lets go of L, still with the hook bound to N, which writes the fifth and last
  // entry.
  M.Metadata->SetValue(nullptr);
  EXPECT_EQ(Log, (std::vector<std::string>{"N.before metadata L", "N.before metadata L", "M.before metadata null",
                                           "any", "N.before metadata null"}));
}

TEST(X3DLazyState, ParentFieldsListGrowsFromOneEntry) {
  TNodeDeaths D;
  auto* L = new TTestLeafNode("L");
  std::vector<TTestGroupNode*> Parents;
  for (int I = 0; I < 7; ++I) Parents.push_back(new TTestGroupNode());
  // The first parent holds the node in a list field and the others in a single-node field; both
  // kinds enter themselves as parent fields, in the order they took the node.
  Parents[0]->Children->Add(L);
  EXPECT_EQ(L->ParentFieldsCount(), 1);
  EXPECT_EQ(L->ParentField(0), Parents[0]->Children);
  for (int I = 1; I < 7; ++I) Parents[I]->Metadata->SetValue(L);
  ASSERT_EQ(L->ParentFieldsCount(), 7);
  for (int I = 1; I < 7; ++I) EXPECT_EQ(L->ParentField(I), Parents[I]->Metadata);
  // Leaving in an odd order, down to one entry and back.
  for (int I : {3, 0, 6, 1, 5}) delete Parents[I];
  ASSERT_EQ(L->ParentFieldsCount(), 2);
  EXPECT_EQ(L->ParentField(0), Parents[2]->Metadata);
  EXPECT_EQ(L->ParentField(1), Parents[4]->Metadata);
  Parents[2]->Metadata->SetValue(nullptr);
  ASSERT_EQ(L->ParentFieldsCount(), 1);
  // Taken back by the same parent, the node gets a new entry at the end, behind the field of
  // parent 4.
  Parents[2]->Children->Add(L);
  EXPECT_EQ(L->ParentField(1), Parents[2]->Children);
  // The node lives as long as one field holds it. It survives this deletion and goes with parent
  // 2.
  delete Parents[4];
  EXPECT_FALSE(D.IsDead(L));
  delete Parents[2];
  EXPECT_TRUE(D.IsDead(L));
}

// Each kind's functionality is the first of its class in the node's list.
void ExpectFunctionalityKinds(const TX3DNode& Node) {
  // The accessors for a kind must give the same object as a search of the list by class, null
  // included when there is none.
  EXPECT_EQ(Node.TransformFunctionality(), Node.Functionality<TTransformFunctionality>());
  EXPECT_EQ(Node.TimeFunctionality(), Node.Functionality<TTimeDependentFunctionality>());
  EXPECT_EQ(Node.GeneratedTextureFunctionality(), Node.Functionality<TGeneratedTextureFunctionality>());
  EXPECT_EQ(Node.BoundedFunctionality(), Node.Functionality<TBoundedNodeFunctionality>());
}

// Belongs to none of the four kinds, so it takes a place in the list without changing what the
// accessors for them return.
class TOtherFunctionality : public TNodeFunctionality {
 public:
  explicit TOtherFunctionality(TX3DNode* Parent) : TNodeFunctionality(Parent) {}
};

TEST(X3DLazyState, FunctionalityKindsKeepTheFirstAdded) {
  int Freed = 0;
  auto* G = new TTestGroupNode("G");
  // Added first on purpose: the bounded one then isn't at the head of the list, and must still be
  // found.
  G->AddFunctionality(new TOtherFunctionality(G));
  ExpectFunctionalityKinds(*G);
  EXPECT_EQ(G->BoundedFunctionality(), nullptr);
  auto* First = new TCountedFunctionality(G, &Freed);
  G->AddFunctionality(First);
  ExpectFunctionalityKinds(*G);
  // A second one of the same kind joins the list but doesn't displace the first.
  G->AddFunctionality(new TCountedFunctionality(G, &Freed));
  G->AddFunctionality(new TOtherFunctionality(G));
  ExpectFunctionalityKinds(*G);
  EXPECT_EQ(G->BoundedFunctionality(), First);
  EXPECT_EQ(G->TransformFunctionality(), nullptr);
  // The node owns its functionalities, and frees also the one that its accessor never returned.
  delete G;
  EXPECT_EQ(Freed, 2);
  // Nodes of every class, made by their constructors or copied from their class's image.
  RegisterX3DNodes();
  const TNodesManager& M = NodeClassRegistry();
  for (int32_t C = 0; C < M.Count(); ++C) {
    TX3DNodeClass Class = M.Registered(C);
    // A class without a creation function can't be made into a node and is skipped.
    if (!Class->CreateNodeFn) continue;
    // Made twice, because a later creation may take another way than the first one, and both must
    // leave the accessors and the list in agreement.
    for (int Round = 0; Round < 2; ++Round) {
      TX3DNode* Node = Class->CreateNodeFn("", "");
      SCOPED_TRACE(Class->X3DTypeName);
      ExpectFunctionalityKinds(*Node);
      // If the class already brings a bounded functionality of its own, that one has to stay the
      // answer; otherwise the new one becomes it.
      Node->AddFunctionality(new TCountedFunctionality(Node, &Freed));
      ExpectFunctionalityKinds(*Node);
      delete Node;
    }
  }
}

TEST(X3DLazyState, NodeGetsRareMembersLate) {
  TNodeDeaths D;
  int ItemsFreed = 0, FunctionalitiesFreed = 0, Notified = 0;
  auto* G = new TTestGroupNode("G");
  // Reading state that was never made gives 0 or null.
  EXPECT_EQ(G->RoutesCount(), 0);
  EXPECT_EQ(G->Vrml1ChildrenCount(), 0);
  EXPECT_EQ(G->PrototypeSourceNode(), nullptr);
  EXPECT_EQ(G->CDataField(), nullptr);
  EXPECT_EQ(G->BoundedFunctionality(), nullptr);
  EXPECT_EQ(G->InterfaceDeclarations(), nullptr);
  G->SetCDataField(nullptr);
  EXPECT_EQ(G->CDataField(), nullptr);

  G->AddRoute(new TCountedItem(&ItemsFreed));
  G->AddPrototype(new TCountedItem(&ItemsFreed));
  G->AddImport(new TCountedItem(&ItemsFreed));
  G->AddExport(new TCountedItem(&ItemsFreed));
  // Each of the four lists holds its own item, and the node owns them; the counter at the end
  // shows that each was freed once.
  EXPECT_EQ(G->RoutesCount() + G->PrototypesCount() + G->ImportsCount() + G->ExportsCount(), 4);
  auto* F = new TCountedFunctionality(G, &FunctionalitiesFreed);
  G->AddFunctionality(F);
  EXPECT_EQ(G->BoundedFunctionality(), F);
  EXPECT_EQ(G->Functionality<TBoundedNodeFunctionality>(), F);
  G->SetCDataField(G->Children);
  EXPECT_EQ(G->CDataField(), G->Children);
  // Storing the allowed access is enough to bring the interface declarations into being.
  G->SetAllowedInterfaceAccess(TX3DAccessTypes{atInputOutput});
  ASSERT_NE(G->InterfaceDeclarations(), nullptr);

  auto* Source = new TTestLeafNode("Source");
  auto* Helper = new TTestLeafNode("Helper");
  // The node takes over both nodes, so they are not deleted here.
  G->SetPrototypeInstance(Source, Helper);
  EXPECT_EQ(G->PrototypeSourceNode(), Source);
  EXPECT_EQ(G->PrototypeHelperNode(), Helper);

  // The copy shares nothing rare with the original.
  TX3DNode* Copy = G->DeepCopy();
  ASSERT_NE(Copy->PrototypeSourceNode(), nullptr);
  EXPECT_NE(Copy->PrototypeSourceNode(), Source);
  EXPECT_EQ(Copy->PrototypeSourceNode()->X3DName(), "Source");
  EXPECT_EQ(Copy->CDataField(), nullptr);
  delete Copy;
  EXPECT_FALSE(D.IsDead(Source));

  // Comes before the first VRML 1.0 child is added, since the node has to be told to accept them.
  TTestGroupNode::AllowVrml1Children(G);
  auto* A = new TTestLeafNode("A");
  auto* B = new TTestLeafNode("B");
  G->AddVrml1Child(A);
  G->AddVrml1Child(B);
  EXPECT_EQ(A->Vrml1ParentsCount(), 1);
  EXPECT_EQ(G->Vrml1Child(1), B);
  // A VRML 1.0 parent counts as a use, though the node is in no field.
  EXPECT_FALSE(A->IsUnused());
  auto* C = new TTestLeafNode("C");
  // The replaced child had no other parent and is freed at once.
  G->ReplaceVrml1Child(1, C);
  EXPECT_TRUE(D.IsDead(B));
  EXPECT_EQ(C->Vrml1Parent(0), G);

  const auto Notify = TNodeDestructionNotification::FromCallable(&Notified, [&](TX3DNode* N) {
    EXPECT_EQ(N, G);
    // The node is whole while it tells: its late members are still there.
    EXPECT_EQ(N->RoutesCount(), 1);
    // These are A and C, with C in the place of B.
    EXPECT_EQ(N->Vrml1ChildrenCount(), 2);
    ++Notified;
  });
  G->AddDestructionNotification(Notify);
  // Registered twice and removed once, so one registration is left and the counter ends at 1.
  G->AddDestructionNotification(Notify);
  G->RemoveDestructionNotification(Notify);

  // Taking the prototype nodes back and giving them again keeps one owner.
  TX3DNode *S2 = nullptr, *H2 = nullptr;
  // Ownership goes back to the caller through the two pointers, and the node is no prototype
  // instance until it gets them again.
  G->TakePrototypeInstance(S2, H2);
  EXPECT_FALSE(G->IsPrototypeInstance());
  EXPECT_EQ(G->PrototypeSourceNode(), nullptr);
  G->SetPrototypeInstance(S2, H2);

  // Frees what the node holds: its items, its functionality, the VRML 1.0 children and the
  // prototype nodes. The exact counts below would be higher if the deleted copy had freed any of
  // the originals.
  delete G;
  EXPECT_EQ(Notified, 1);
  EXPECT_EQ(ItemsFreed, 4);
  EXPECT_EQ(FunctionalitiesFreed, 1);
  for (TX3DNode* N : {static_cast<TX3DNode*>(A), static_cast<TX3DNode*>(C), static_cast<TX3DNode*>(Source),
                      static_cast<TX3DNode*>(Helper)})
    EXPECT_TRUE(D.IsDead(N));
}

TEST(X3DLazyState, ClassesListsOverSharedStorage) {
  // Static, because lists made over shared storage read this array instead of a copy, so it must
  // outlive them.
  static const TX3DNodeClass Shared[] = {&TTestLeafNode::StaticClassInfo(), &TTestGroupNode::StaticClassInfo()};
  TX3DNodeClassesList A{TX3DNodeClassesShared(Shared)}, B{TX3DNodeClassesShared(Shared)};
  EXPECT_EQ(A.Count(), 2);
  EXPECT_EQ(B.Items(1), &TTestGroupNode::StaticClassInfo());
  EXPECT_THROW(A.Items(2), EArgumentOutOfRange);
  EXPECT_THROW(A.Items(-1), EArgumentOutOfRange);
  // The first change gives A storage of its own. B goes on reading the shared array and still has
  // two classes.
  A.Add(&TTestTransformNode::StaticClassInfo());
  EXPECT_EQ(A.Count(), 3);
  EXPECT_EQ(B.Count(), 2);
  EXPECT_EQ(B.IndexOf(&TTestTransformNode::StaticClassInfo()), -1);
  EXPECT_EQ(A.IndexOf(&TTestTransformNode::StaticClassInfo()), 2);
  TX3DNodeClassesList Empty;
  EXPECT_EQ(Empty.Count(), 0);
  EXPECT_THROW(Empty.Items(0), EArgumentOutOfRange);
  Empty.AddRange({});
  EXPECT_EQ(Empty.Count(), 0);
  Empty = B;
  EXPECT_EQ(Empty.Count(), 2);
  // B is emptied after it was assigned to Empty, which must keep its two classes regardless.
  B = TX3DNodeClassesList();
  EXPECT_EQ(B.Count(), 0);
  EXPECT_EQ(Empty.Items(0), &TTestLeafNode::StaticClassInfo());
  TTestLeafNode Leaf;
  TTestTransformNode Transform;
  // Looks for a listed class that the node is or descends from. The transform node fits neither
  // the leaf nor the group class, so it is found just in A, at the index where its own class was
  // added.
  EXPECT_EQ(Empty.IndexOfAncestor(&Leaf), 0);
  EXPECT_EQ(Empty.IndexOfAncestor(&Transform), -1);
  EXPECT_EQ(A.IndexOfAncestor(&Transform), 2);
}

TEST(X3DLazyState, NodeFieldsShareAndOwnAllowedClasses) {
  static const TX3DNodeClass Shared[] = {&TTestLeafNode::StaticClassInfo(), &TTestGroupNode::StaticClassInfo()};
  auto* Parent = new TTestGroupNode();
  auto* F = new TSFNode(Parent, true, "x", TX3DNodeClassesShared(Shared));
  // The parent owns the added field, which is why F and later M have no delete of their own.
  Parent->AddField(F);
  EXPECT_EQ(F->AllowedClasses().Count(), 2);
  TX3DNodeClassesList Copy = F->AllowedClasses();
  // Changes the list of this field alone: neither the copy taken before nor the shared array may
  // see the third class.
  F->AllowedClasses().Add(&TTestTransformNode::StaticClassInfo());
  EXPECT_EQ(F->AllowedClasses().Count(), 3);
  EXPECT_EQ(Copy.Count(), 2);
  EXPECT_EQ(Shared[1], &TTestGroupNode::StaticClassInfo());
  // Repeated classes are kept as separate entries, so this makes 3 + 20 = 23 and outgrows the
  // first storage.
  for (int I = 0; I < 20; ++I) F->AllowedClasses().Add(&TTestLeafNode::StaticClassInfo());
  TX3DNodeClassesList Own = F->AllowedClasses();
  // Assigning a list to itself has to keep its items, not clear them before they are read.
  Own.Assign(Own);
  EXPECT_EQ(Own.Count(), 23);
  EXPECT_EQ(Own.IndexOf(&TTestTransformNode::StaticClassInfo()), 2);
  Copy = Own;
  EXPECT_EQ(Copy.Items(22), &TTestLeafNode::StaticClassInfo());
  auto* T = new TTestTransformNode();
  EXPECT_TRUE(F->NodeAllowed(T));
  // The node was asked about but never put into a field, so nothing else would free it.
  delete T;

  // MFNode: a default with items, copied by Assign, freed with the field.
  TNodeDeaths D;
  auto* M = new TMFNode(Parent, true, "m", {});
  Parent->AddField(M);
  EXPECT_TRUE(M->IsDefaultValue());
  EXPECT_EQ(M->DefaultItems().Count(), 0);
  auto* L = new TTestLeafNode();
  M->Add(L);
  EXPECT_FALSE(M->IsDefaultValue());
  // The default is a second list that holds the node too, hence two parent entries for one field.
  M->StoreValueAsDefault();
  EXPECT_TRUE(M->IsDefaultValue());
  EXPECT_EQ(L->ParentFieldsCount(), 2);
  TMFNode Other(Parent, true, "m", {});
  // Copies the value and the default together, which adds two more entries, 2 + 2 = 4.
  Other.Assign(*M);
  EXPECT_EQ(Other.DefaultItems().Count(), 1);
  EXPECT_TRUE(Other.IsDefaultValue());
  EXPECT_EQ(L->ParentFieldsCount(), 4);
  // An empty default lets go of its one entry and leaves the items alone.
  Other.AssignDefaultItems(TX3DNodeList());
  EXPECT_EQ(L->ParentFieldsCount(), 3);
  // Gives up the last hold of Other on the node. Without this it would outlive the parent, as
  // Other isn't freed until the end of the test.
  Other.ClearItems();
  delete Parent;
  EXPECT_TRUE(D.IsDead(L));
}

}  // namespace
}  // namespace x3dtest
