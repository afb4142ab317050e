// Enumeration, search, traversal, replacing children, deep copy, traverse state, material info.
#include "X3DNodesTestUtils.h"

namespace x3dtest {
namespace {

// Records the visited nodes in order, repeats included. It owns none of them and must stay alive
// while a callback bound to it can run.
struct TCollect {
  std::vector<TX3DNode*> Seen;
  void Visit(TX3DNode* N) { Seen.push_back(N); }
};

TEST(X3DGraph, SharedNodeEnumeratedTwice) {
  auto* G = new TTestGroupNode();
  auto* L = new TTestLeafNode();
  G->Children->Add(L);
  G->Children->Add(L);
  TCollect C;
  // G comes first, then L once for each item holding it: 1 + 2 = 3. An enumeration does not merge
  // shared nodes, so a callback has to expect the same pointer again.
  G->EnumerateNodes(TX3DNodeProc(&C, &TCollect::Visit), true);
  ASSERT_EQ(C.Seen.size(), 3u);
  EXPECT_EQ(C.Seen[1], L);
  EXPECT_EQ(C.Seen[2], L);
  TCollect Leaves;
  // The class argument filters what is reported, not what is entered: G is left out, yet both
  // places of L below it are found.
  G->EnumerateNodes(TTestLeafNode::StaticClassInfo(), TX3DNodeProc(&Leaves, &TCollect::Visit), false);
  EXPECT_EQ(Leaves.Seen.size(), 2u);
  delete G;
}

TEST(X3DGraph, SearchStopsAtFirstResult) {
  auto* G = new TTestGroupNode();
  auto* A = new TTestLeafNode("A");
  auto* B = new TTestLeafNode("B");
  G->Children->Add(A);
  G->Children->Add(B);
  int Visited = 0;
  // A non-null result ends the search and is returned as it is. G yields null, A yields itself,
  // and B is not visited, hence two calls.
  void* R = G->SearchNodes(TX3DNodeSearchProc::FromCallable(&Visited,
                                                            [&](TX3DNode* N) -> void* {
                                                              ++Visited;
                                                              return N->X3DName() == "A" ? N : nullptr;
                                                            }),
                           false);
  EXPECT_EQ(R, A);
  EXPECT_EQ(Visited, 2);
  EXPECT_EQ(G->FindNodeByName(TTestLeafNode::StaticClassInfo(), "B", {}), B);
  // Without fnNilOnMissing a missing name raises EX3DNotFound; with it the caller gets null and
  // has to check.
  EXPECT_EQ(G->FindNodeByName(TTestLeafNode::StaticClassInfo(), "C", {fnNilOnMissing}), nullptr);
  EXPECT_EQ(ThrownMessage<EX3DNotFound>([&] { G->FindNodeByName(TTestLeafNode::StaticClassInfo(), "C", {}); }),
            "Node name \"C\" of class \"TTestLeafNode\" not found");
  EXPECT_TRUE(G->IsNodePresent(B, true));
  // Metadata is not an active child of the test group.
  auto* M = new TTestLeafNode("M");
  // With true, IsNodePresent looks through active children alone; with false it also looks through
  // fields such as Metadata. A caller asking whether a node is still held somewhere needs false.
  G->Metadata->SetValue(M);
  EXPECT_FALSE(G->IsNodePresent(M, true));
  EXPECT_TRUE(G->IsNodePresent(M, false));
  delete G;
}

TEST(X3DGraph, TraverseSkipsSubtreeButEnds) {
  auto* G = new TTestGroupNode();
  auto* Inner = new TTestGroupNode("Inner");
  auto* L = new TTestLeafNode();
  auto* L2 = new TTestLeafNode();
  Inner->Children->Add(L);
  G->Children->Add(Inner);
  G->Children->Add(L2);
  std::vector<TX3DNode*> Seen;
  G->Traverse(TX3DNode::StaticClassInfo(),
              TTraversingFunc::FromCallable(&Seen, [&](TX3DNode* N, TX3DGraphTraverseStateStack*,
                                                       const TTraverseParentInfo* P, bool& Into) -> void* {
                Seen.push_back(N);
                // The parent info names the direct parent, which for L2 is G although Inner was
                // handled just before it.
                if (N == L2) {
                  EXPECT_EQ(P->Node, G);
                }
                // Clearing Into skips what lies below Inner but not its siblings. G, Inner and L2
                // are seen, which makes 3, and L is neither seen nor given its end call.
                if (N == Inner) Into = false;
                return nullptr;
              }));
  EXPECT_EQ(Seen.size(), 3u);
  EXPECT_EQ(L->TraverseEnds, 0);
  EXPECT_EQ(L2->TraverseEnds, 1);
  // Each push during the traversal has been matched by a pop, so the global stack is empty for the
  // next one.
  EXPECT_EQ(GlobalTraverseStateStack().Count(), 0);
  delete G;
}

TEST(X3DGraph, TraverseExceptionRestoresStack) {
  auto* G = new TTestGroupNode();
  auto* L = new TTestLeafNode();
  G->Children->Add(L);
  // The callback throws while states are on the global stack. Unwinding has to pop them and still
  // make the end call for L, whose traversal had begun; otherwise the next traversal would start
  // on leftover states.
  EXPECT_THROW(G->Traverse(TTestLeafNode::StaticClassInfo(),
                           TTraversingFunc::FromCallable(G, [](TX3DNode*, TX3DGraphTraverseStateStack*,
                                                              const TTraverseParentInfo*, bool&) -> void* {
                             throw EX3DError("stop");
                           })),
               EX3DError);
  EXPECT_EQ(GlobalTraverseStateStack().Count(), 0);
  EXPECT_EQ(L->TraverseEnds, 1);
  delete G;
}

TEST(X3DGraph, DeepCopySharesAndAimsWeakLinks) {
  auto* G = new TTestGroupNode("G");
  auto* Shared = new TTestGroupNode("S");
  auto* L = new TTestLeafNode("L");
  L->Translation->SetValue(TVector3(1, 2, 3));
  // Ref points from a leaf up to its own root. That is possible because it is a weak link; a
  // holding link would close a cycle.
  L->Ref->SetValue(G);
  Shared->Children->Add(L);
  G->Children->Add(Shared);
  G->Children->Add(Shared);
  // A node met twice must be copied once, so both items of the copy are the same new group. The
  // weak link is aimed at the copied root, not at G, or it would tie the copy to the source tree.
  auto* Copy = static_cast<TTestGroupNode*>(G->DeepCopy());
  ASSERT_EQ(Copy->Children->Count(), 2);
  EXPECT_NE(Copy->Children->Items(0), Shared);
  EXPECT_EQ(Copy->Children->Items(0), Copy->Children->Items(1));
  auto* CL = static_cast<TTestLeafNode*>(static_cast<TTestGroupNode*>(Copy->Children->Items(0))->Children->Items(0));
  EXPECT_EQ(CL->X3DName(), "L");
  EXPECT_TRUE(TVector3::PerfectlyEquals(CL->Translation->Value(), TVector3(1, 2, 3)));
  EXPECT_TRUE(CL->Ref->WeakLink());
  EXPECT_EQ(CL->Ref->Value(), Copy);
  // The copy comes back with no field holding it, so the caller has to free it.
  EXPECT_TRUE(Copy->IsUnused());
  delete Copy;
  delete G;
}

TEST(X3DGraph, EnumerateReplaceChildren) {
  TNodeDeaths D;
  auto* G = new TTestGroupNode();
  auto* A = new TTestLeafNode("A");
  auto* B = new TTestLeafNode("B");
  auto* C = new TTestLeafNode("C");
  G->Children->Add(A);
  G->Children->Add(B);
  G->Children->Add(C);
  // The callback gets the node pointer by reference, and setting it to null removes the item.
  // Dropping A and C gives a result of 2 and leaves B at index 0, so the loop has to cope with a
  // list that shrinks under it.
  const int32_t N = G->EnumerateReplaceChildren(TEnumerateReplaceNodesFunction::FromCallable(
      G, [](TX3DNode*, TX3DNode*& Node) {
        if (Node->X3DName() != "B") Node = nullptr;
      }));
  EXPECT_EQ(N, 2);
  ASSERT_EQ(G->Children->Count(), 1);
  EXPECT_EQ(G->Children->Items(0), B);
  // G held the last link to A and C, so removal freed them. From here on their pointers serve as
  // addresses to look up and must not be dereferenced.
  EXPECT_TRUE(D.IsDead(A));
  EXPECT_TRUE(D.IsDead(C));
  delete G;
}

TEST(X3DTraverseState, StackReusesStates) {
  TX3DGraphTraverseStateStack S;
  S.PushClear();
  S.Push();
  // Pop keeps the state object for the next Push, so the same address comes back and the capacity
  // stays at the greatest depth reached, 2. A pointer from Top() therefore must not be kept across
  // a Pop: the object is reused for another state.
  TX3DGraphTraverseState* Top = S.Top();
  EXPECT_EQ(S.PreviousTop()->Lights(), nullptr);
  S.Pop();
  S.Push();
  EXPECT_EQ(S.Top(), Top);
  EXPECT_EQ(S.Capacity(), 2);
}

TEST(X3DTraverseState, AssignEqualsAndVrml1Slots) {
  // The slot classes are global, so they are saved here and restored at the end for the tests that
  // follow.
  const TVRML1StateClasses Saved = Vrml1StateClasses();
  TVRML1StateClasses Classes{};
  Classes[vsMaterial] = &TTestLeafNode::StaticClassInfo();
  SetVrml1StateClasses(Classes);
  {
    TX3DGraphTraverseState A, B;
    TX3DNode* Default = A.Vrml1State().Material();
    ASSERT_NE(Default, nullptr);
    // A fresh state does not make its own material node: its slot points at the node of the shared
    // default state.
    EXPECT_EQ(Default, &*DefaultVrml1State().Material());
    TLightInstance Light;
    B.AddLight(Light);
    // Assign replaces the whole state, so the light added to B is gone, because A has none.
    B.Assign(A);
    EXPECT_EQ(B.Lights(), nullptr);
    B.Transformation.Transform = TranslationMatrix(TVector3(1, 0, 0));
    // The second argument leaves Transformation out of the comparison. TextureTransform still
    // counts, as the change below shows.
    EXPECT_TRUE(A.Equals(B, true));
    EXPECT_FALSE(A.Equals(B, false));
    B.TextureTransform = TranslationMatrix(TVector3(0, 1, 0));
    EXPECT_FALSE(A.Equals(B, true));
    // Replacing a slot never frees the default node.
    auto* Mine = new TTestLeafNode();
    A.Vrml1State().SetSlot(vsMaterial, Mine);
    A.Vrml1State().SetSlot(vsMaterial, nullptr);
    EXPECT_EQ(DefaultVrml1State().Material()->X3DType(), "TestLeaf");
    // The slot did not take ownership of Mine, so it is still alive here and the test deletes it.
    delete Mine;

    // Outside a shape: the VRML 1.0 Material's information.
    static TTestPhongInfo* Info = nullptr;
    TTestPhongInfo Own(Default);
    Info = &Own;
    TMaterialInfo* (*const SavedHook)(TX3DNode*) = X3DMaterialInfoHooks().Vrml1Material;
    // The hook is a plain function pointer, so the lambda cannot capture Own and reaches it
    // through the static Info.
    X3DMaterialInfoHooks().Vrml1Material = [](TX3DNode*) -> TMaterialInfo* { return Info; };
    TX3DGraphTraverseState C;
    EXPECT_EQ(C.MaterialInfo(), &Own);
    // Starts at a value other than -1 to show that the call writes its output even when it finds
    // no mapping.
    int32_t Index = 7;
    EXPECT_EQ(C.MainTextureMapping(nullptr, Index), nullptr);
    EXPECT_EQ(Index, -1);
    // Put back before Own goes out of scope; a hook left in place would return a dangling pointer.
    X3DMaterialInfoHooks().Vrml1Material = SavedHook;

    // A traversed slot-class node becomes the slot's node for its followers.
    auto* G = new TTestGroupNode();
    auto* M = new TTestLeafNode();
    auto* After = new TTestTransformNode();
    G->Children->Add(M);
    G->Children->Add(After);
    TX3DNode* SeenMaterial = nullptr;
    // The class filter limits the callback to the transform, but M still has to pass through the
    // state on the way. If filtered nodes were skipped entirely, the slot would hold the default
    // material here.
    G->Traverse(TTestTransformNode::StaticClassInfo(),
                TTraversingFunc::FromCallable(&SeenMaterial, [&](TX3DNode*, TX3DGraphTraverseStateStack* St,
                                                                 const TTraverseParentInfo*, bool&) -> void* {
                  SeenMaterial = St->Top()->Vrml1State().Material();
                  return nullptr;
                }));
    EXPECT_EQ(SeenMaterial, M);
    delete G;
  }
  // Runs after the inner block, when the states that point at default nodes are gone, and before
  // the earlier slot classes are restored.
  FinalizeX3DTraverseState();
  SetVrml1StateClasses(Saved);
}

// Traversal learns each class's slot once, and learns it again when the slot classes change,
// between traversals or from a callback during one.
TEST(X3DTraverseState, Vrml1SlotsFollowTheStateClasses) {
  const TVRML1StateClasses Saved = Vrml1StateClasses();
  {
    auto* G = new TTestGroupNode();
    auto* M = new TTestLeafNode();
    auto* After = new TTestTransformNode();
    auto* Last = new TTestTransformNode();
    G->Children->Add(M);
    G->Children->Add(After);
    // This second leaf stands between After and Last, so the two transforms see different
    // materials as long as leaves fill the slot.
    G->Children->Add(new TTestLeafNode());
    G->Children->Add(Last);
    std::vector<TX3DNode*> Seen;
    bool ChangeInCallback = false;
    auto Run = [&] {
      Seen.clear();
      G->Traverse(TTestTransformNode::StaticClassInfo(),
                  TTraversingFunc::FromCallable(&Seen, [&](TX3DNode* Node, TX3DGraphTraverseStateStack* St,
                                                           const TTraverseParentInfo*, bool&) -> void* {
                    // Adds one entry per transform, so after a run Seen[0] is the material at
                    // After and Seen[1] the one at Last.
                    Seen.push_back(St->Top()->Vrml1State().Material());
                    // Changes the classes after M was taken into the state and before the second
                    // leaf is reached. A slot remembered per class has to be looked up again
                    // within the running traversal.
                    if (ChangeInCallback && Node == After) SetVrml1StateClasses(TVRML1StateClasses{});
                    return nullptr;
                  }));
    };
    TVRML1StateClasses Classes{};
    Classes[vsMaterial] = &TTestLeafNode::StaticClassInfo();
    SetVrml1StateClasses(Classes);
    Run();
    ASSERT_EQ(Seen.size(), 2u);
    EXPECT_EQ(Seen[0], M);
    EXPECT_NE(Seen[1], M);
    EXPECT_EQ(Seen[1]->NodeClass(), &TTestLeafNode::StaticClassInfo());
    // No slot class any more: the leaves stay out of the state.
    SetVrml1StateClasses(TVRML1StateClasses{});
    Run();
    EXPECT_EQ(Seen, (std::vector<TX3DNode*>{nullptr, nullptr}));
    // Back again, then taken away while the traversal runs: the first leaf still counted, the
    // second not.
    SetVrml1StateClasses(Classes);
    ChangeInCallback = true;
    Run();
    ASSERT_EQ(Seen.size(), 2u);
    EXPECT_EQ(Seen[0], M);
    // The second leaf no longer had a slot, so Last still sees M, which was recorded earlier. The
    // change does not clear slots already filled.
    EXPECT_EQ(Seen[1], M);
    delete G;
  }
  FinalizeX3DTraverseState();
  SetVrml1StateClasses(Saved);
}

TEST(X3DMaterialInfo, PhongCases) {
  TTestPhongInfo I(nullptr);
  I.Transp = 0.25f;
  I.Diffuse = TVector3(1, 0.5f, 0);
  // Transmission is the transparency in each channel, and TransDiffuse scales the diffuse colour
  // by it: (1, 0.5, 0) * 0.25 = (0.25, 0.125, 0).
  EXPECT_TRUE(TVector3::PerfectlyEquals(I.TransmissionColor(), TVector3(0.25f, 0.25f, 0.25f)));
  EXPECT_TRUE(TVector3::PerfectlyEquals(I.TransDiffuse(), TVector3(0.25f, 0.125f, 0)));
  EXPECT_FLOAT_EQ(I.Opacity(), 0.75f);
  struct TCase {
    float Shininess, Exp;
  };
  // The exponent is the shininess limited to 0..1 and multiplied by 128: 0.2 gives 25.6, 2 counts
  // as 1 and gives 128, and -1 counts as 0.
  for (const TCase& C : {TCase{0.2f, 25.6f}, TCase{2, 128}, TCase{-1, 0}}) {
    I.Shine = C.Shininess;
    EXPECT_FLOAT_EQ(I.ShininessExp(), C.Exp);
  }
  EXPECT_EQ(I.ReflSpecularExp(), 1000000);
  EXPECT_TRUE(TVector3::PerfectlyEquals(I.MainColor(), I.Diffuse));
  // A material is emissive only when ambient, diffuse and specular are all black. One channel of
  // 0.001 is enough to end that, so the comparison may not round small values away.
  I.Ambient = I.Diffuse = I.Specular = TVector3(0, 0, 0);
  EXPECT_TRUE(I.EmissiveOnly());
  I.Specular = TVector3(0, 0, 0.001f);
  EXPECT_FALSE(I.EmissiveOnly());
  // Opacity is not stored on its own: setting 0.4 writes the transparency 1 - 0.4 = 0.6.
  I.SetOpacity(0.4f);
  EXPECT_FLOAT_EQ(I.Transp, 0.6f);
}

}  // namespace
}  // namespace x3dtest
