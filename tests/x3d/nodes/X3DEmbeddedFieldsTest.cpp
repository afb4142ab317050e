// The fields and events of the generated node classes live inside the node object: their place,
// the lists they are registered in, freeing graphs of shared nodes on the heap and on the stack
// in any order, the destruction notifications, nodes with declared interfaces and deep copies.
#include <algorithm>
#include <array>
#include <optional>

#include "X3DReaderTestUtils.h"
#include "x3d/nodes/X3DXmlReader.h"
#include "x3d/nodes/generated/X3DNodesGrouping.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"
#include "x3d/nodes/generated/X3DNodesShape.h"
#include "x3d/nodes/generated/X3DNodesGeometry3D.h"
#include "x3d/nodes/generated/X3DNodesCADGeometry.h"

namespace x3dtest {
namespace {

bool Inside(const TX3DNode* Node, size_t Size, const void* P) {
  const auto* B = reinterpret_cast<const char*>(Node);
  const auto* A = static_cast<const char*>(P);
  return std::less_equal<const char*>()(B, A) && std::less<const char*>()(A, B + Size);
}

// Counts the destructions of every node while it lives, by class name.
struct TDestructions {
  TDestructions() {
    TX3DNode::AnyNodeDestructionNotifications().Add(TNodeDestructionNotification(this, &TDestructions::Notify));
  }
  ~TDestructions() {
    TX3DNode::AnyNodeDestructionNotifications().Remove(TNodeDestructionNotification(this, &TDestructions::Notify));
  }
  void Notify(TX3DNode* Node) {
    Nodes.push_back(Node);
    Classes.push_back(Node->ClassName());
    Fields.push_back(Node->FieldsCount());
  }
  int Count(const TX3DNode* Node) const { return static_cast<int>(std::count(Nodes.begin(), Nodes.end(), Node)); }
  std::vector<TX3DNode*> Nodes;
  std::vector<std::string> Classes;
  std::vector<int32_t> Fields;
};

TEST(X3DEmbeddedFields, FieldsAndEventsLiveInsideTheNode) {
  auto* N = new TIndexedFaceSetNode();
  ASSERT_GT(N->FieldsCount(), 20);
  for (int32_t I = 0; I < N->FieldsCount(); ++I) {
    EXPECT_TRUE(Inside(N, sizeof(TIndexedFaceSetNode), N->Fields(I))) << N->Fields(I)->X3DName();
    EXPECT_EQ(N->Fields(I)->ParentNode(), static_cast<TX3DNodeInterface*>(N));
  }
  for (int32_t I = 0; I < N->EventsCount(); ++I)
    EXPECT_TRUE(Inside(N, sizeof(TIndexedFaceSetNode), N->Events(I))) << N->Events(I)->X3DName();
  // The members keep the pointer interface.
  TSFNode* Coord = N->FdCoord;
  EXPECT_EQ(N->Field("coord"), Coord);
  bool Listed = false;
  for (int32_t I = 0; I < N->SFNodeFieldsCount(); ++I) Listed = Listed || N->SFNodeFields(I) == N->FdCoord;
  EXPECT_TRUE(Listed);
  EXPECT_EQ(N->MFNodeFieldsCount(), 1);
  EXPECT_EQ(N->MFNodeFields(0), N->FdAttrib);
  EXPECT_EQ(static_cast<uint64_t>(N->FieldsCount()), internal::NodeCapacity(N) >> 48);
  delete N;
}

TEST(X3DEmbeddedFields, ContainerFieldSharedUntilSet) {
  TShapeNode A, B;
  EXPECT_EQ(A.DefaultContainerField(), "children");
  EXPECT_EQ(&A.DefaultContainerField(), &B.DefaultContainerField());
  A.SetDefaultContainerField("shapes");
  EXPECT_EQ(A.DefaultContainerField(), "shapes");
  EXPECT_EQ(B.DefaultContainerField(), "children");
  std::unique_ptr<TX3DNode> Copy(A.DeepCopy());
  EXPECT_EQ(Copy->DefaultContainerField(), "shapes");
  std::unique_ptr<TX3DNode> CopyB(B.DeepCopy());
  EXPECT_EQ(&CopyB->DefaultContainerField(), &B.DefaultContainerField());
  A.SetDefaultContainerField("");
  EXPECT_EQ(A.DefaultContainerField(), "");
  TX3DNode Plain;
  EXPECT_EQ(Plain.DefaultContainerField(), "");
}

// Three holders (two on the heap, one inside std::optional) of one shape, whose geometry and
// coordinates are shared too, let go in every order: the shared nodes go with the last holder.
TEST(X3DEmbeddedFields, SharedChildrenFreedInAnyOrder) {
  std::array<int, 3> Order{0, 1, 2};
  do {
    TDestructions D;
    auto* Shape = new TShapeNode();
    auto* Geometry = new TIndexedFaceSetNode();
    auto* Coord = new TCoordinateNode();
    Geometry->FdCoord->SetValue(Coord);
    Shape->FdGeometry->SetValue(Geometry);
    auto* Second = new TIndexedFaceSetNode();
    Second->FdCoord->SetValue(Coord);
    auto* T1 = new TTransformNode();
    auto* T2 = new TCADPartNode();
    std::optional<TGroupNode> Local;
    Local.emplace();
    T1->FdChildren->Add(Shape);
    T1->FdChildren->Add(Shape);
    T2->FdChildren->Add(Shape);
    Local->FdChildren->Add(Shape);
    auto* Shape2 = new TShapeNode();
    Shape2->FdGeometry->SetValue(Second);
    Local->FdChildren->Add(Shape2);
    EXPECT_EQ(Shape->ParentFieldsCount(), 4);
    EXPECT_EQ(Coord->ParentFieldsCount(), 2);
    int Gone = 0;
    for (int H : Order) {
      EXPECT_EQ(D.Count(Shape), 0);
      if (H == 0) delete T1;
      if (H == 1) delete T2;
      if (H == 2) Local.reset();
      ++Gone;
      if (Gone < 3) {
        EXPECT_EQ(D.Count(Coord), 0);
      }
    }
    EXPECT_EQ(D.Count(Shape), 1);
    EXPECT_EQ(D.Count(Geometry), 1);
    EXPECT_EQ(D.Count(Second), 1);
    EXPECT_EQ(D.Count(Shape2), 1);
    EXPECT_EQ(D.Count(Coord), 1);
    EXPECT_EQ(D.Nodes.size(), 8u);
  } while (std::next_permutation(Order.begin(), Order.end()));
}

// A node removed from the parents in the order they were added, and in the opposite order: the
// remaining parents keep their order.
TEST(X3DEmbeddedFields, ParentFieldsKeepOrder) {
  std::vector<std::unique_ptr<TGroupNode>> Parents;
  auto* Leaf = new TTransformNode();
  for (int I = 0; I < 6; ++I) {
    Parents.push_back(std::make_unique<TGroupNode>());
    Parents.back()->FdChildren->Add(Leaf);
  }
  Leaf->KeepExistingBegin();
  Parents[5]->FdChildren->ClearItems();
  Parents[0]->FdChildren->ClearItems();
  Parents[3]->FdChildren->ClearItems();
  ASSERT_EQ(Leaf->ParentFieldsCount(), 3);
  EXPECT_EQ(Leaf->ParentField(0), Parents[1]->FdChildren);
  EXPECT_EQ(Leaf->ParentField(1), Parents[2]->FdChildren);
  EXPECT_EQ(Leaf->ParentField(2), Parents[4]->FdChildren);
  Leaf->KeepExistingEnd();
  TDestructions D;
  Parents.clear();
  EXPECT_EQ(D.Count(Leaf), 1);
}

// The notification of a node deleted from the heap sees its whole class, its fields and their
// values; one on the stack (or a member) is torn down before its fields go.
TEST(X3DEmbeddedFields, DestructionNotificationSeesWholeNode) {
  struct TSeen {
    std::string Class;
    bool IsFaceSet = false;
    TX3DNode* Coord = nullptr;
    int32_t Fields = 0;
    void Notify(TX3DNode* Node) {
      if (Class.empty()) {
        Class = Node->ClassName();
        IsFaceSet = dynamic_cast<TIndexedFaceSetNode*>(Node) != nullptr;
        if (auto* F = dynamic_cast<TIndexedFaceSetNode*>(Node)) Coord = F->FdCoord->Value();
        Fields = Node->FieldsCount();
      }
    }
  };
  TSeen Seen;
  auto* N = new TIndexedFaceSetNode();
  auto* C = new TCoordinateNode();
  N->FdCoord->SetValue(C);
  N->AddDestructionNotification(TNodeDestructionNotification(&Seen, &TSeen::Notify));
  const int32_t Count = N->FieldsCount();
  delete N;
  EXPECT_EQ(Seen.Class, "TIndexedFaceSetNode");
  EXPECT_TRUE(Seen.IsFaceSet);
  EXPECT_EQ(Seen.Coord, C);
  EXPECT_EQ(Seen.Fields, Count);

  TSeen Local;
  TDestructions D;
  {
    TCADPartNode Part;
    Part.FdTranslation->SetValue(TVector3(1, 2, 3));
    Part.FdChildren->Add(new TGroupNode());
    Part.AddDestructionNotification(TNodeDestructionNotification(&Local, &TSeen::Notify));
  }
  EXPECT_EQ(Local.Class, "TCADPartNode");
  ASSERT_EQ(D.Classes.size(), 2u);
  EXPECT_EQ(D.Classes[0], "TCADPartNode");
  EXPECT_EQ(D.Classes[1], "TGroupNode");
}

// Nodes made by hand code: fields added at run time stay on the heap, owned by the node.
TEST(X3DEmbeddedFields, HeapFieldsBesideEmbeddedOnes) {
  TDestructions D;
  auto* G = new TGroupNode();
  auto* Extra = new TMFNode(G, true, "extraChildren", {});
  G->AddField(Extra);
  G->AddEvent(new TSFBoolEvent(G, "extraEvent", true));
  auto* Child = new TTransformNode();
  Extra->Add(Child);
  G->FdChildren->Add(Child);
  EXPECT_FALSE(Inside(G, sizeof(TGroupNode), Extra));
  EXPECT_EQ(G->MFNodeFields(G->MFNodeFieldsCount() - 1), Extra);
  delete G;
  EXPECT_EQ(D.Count(Child), 1);
  // The same on the stack.
  {
    TGroupNode Local;
    auto* E = new TSFNode(&Local, true, "extra", {});
    Local.AddField(E);
    E->SetValue(new TShapeNode());
  }
  EXPECT_EQ(D.Nodes.size(), 4u);
}

// Nodes made by their class's virtual constructor keep their lists in room after the node
// (sized by the previous node of the class); fields and events added beyond it move the lists
// to the heap without losing an entry.
TEST(X3DEmbeddedFields, ListsInRoomAfterTheNodeGrowWithRunTimeFields) {
  TDestructions D;
  const TX3DNodeClass Class = &TGroupNode::StaticClassInfo();
  std::vector<TX3DNode*> Made;
  for (int Round = 0; Round < 3; ++Round) Made.push_back(Class->CreateNodeFn("g" + std::to_string(Round), ""));
  TX3DNode* G = Made.back();
  const int32_t Fields = G->FieldsCount(), Events = G->EventsCount();
  const int32_t SF = G->SFNodeFieldsCount(), MF = G->MFNodeFieldsCount();
  EXPECT_EQ(Made[0]->FieldsCount(), Fields);
  std::vector<TX3DField*> Before;
  for (int32_t I = 0; I < Fields; ++I) Before.push_back(G->Fields(I));
  std::vector<TX3DField*> Added;
  std::vector<TX3DNode*> Children;
  for (int I = 0; I < 9; ++I) {
    TX3DField* F;
    if (I % 3 == 0) {
      auto* M = new TMFNode(G, true, "extraList" + std::to_string(I), {});
      Children.push_back(new TShapeNode());
      M->Add(Children.back());
      F = M;
    } else if (I % 3 == 1) {
      auto* S = new TSFNode(G, true, "extraNode" + std::to_string(I), {});
      Children.push_back(new TTransformNode());
      S->SetValue(Children.back());
      F = S;
    } else {
      F = new TSFInt32(G, true, "extraNumber" + std::to_string(I), I);
    }
    G->AddField(F);
    Added.push_back(F);
    G->AddEvent(new TSFBoolEvent(G, "extraEvent" + std::to_string(I), true));
  }
  ASSERT_EQ(G->FieldsCount(), Fields + 9);
  EXPECT_EQ(G->EventsCount(), Events + 9);
  EXPECT_EQ(G->SFNodeFieldsCount(), SF + 3);
  EXPECT_EQ(G->MFNodeFieldsCount(), MF + 3);
  for (int32_t I = 0; I < Fields; ++I) EXPECT_EQ(G->Fields(I), Before[static_cast<size_t>(I)]);
  for (int I = 0; I < 9; ++I) {
    EXPECT_EQ(G->Fields(Fields + I), Added[static_cast<size_t>(I)]);
    EXPECT_EQ(G->IndexOfField(Added[static_cast<size_t>(I)]->X3DName()), Fields + I);
    EXPECT_EQ(G->IndexOfEvent("extraEvent" + std::to_string(I)), Events + I);
  }
  EXPECT_EQ(G->IndexOfField("children"), Made[0]->IndexOfField("children"));
  EXPECT_EQ(G->MFNodeFields(MF + 2), Added[6]);
  EXPECT_EQ(G->SFNodeFields(SF + 2), Added[7]);
  // A deep copy of a node with its lists in that room has every field and child.
  static_cast<TMFNode*>(Made[1]->Field("children"))->Add(new TShapeNode());
  TX3DNode* Copy = Made[1]->DeepCopy();
  ASSERT_EQ(Copy->FieldsCount(), Fields);
  for (int32_t I = 0; I < Fields; ++I) EXPECT_EQ(Copy->Fields(I)->X3DName(), Made[1]->Fields(I)->X3DName());
  EXPECT_EQ(static_cast<TMFNode*>(Copy->Field("children"))->Count(), 1);
  delete Copy;
  for (TX3DNode* N : Made) delete N;
  for (TX3DNode* C : Children) EXPECT_EQ(D.Count(C), 1);
}

// The generated fields and events share their class's name texts; renaming one gives it a copy
// of its own and leaves the other nodes of the class alone.
TEST(X3DEmbeddedFields, RenamingGeneratedFieldLeavesClassNames) {
  const TX3DNodeClass Class = &TTransformNode::StaticClassInfo();
  TX3DNode* A = Class->CreateNodeFn("", "");
  TX3DNode* B = Class->CreateNodeFn("", "");
  TX3DField* F = A->Field("translation");
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(&F->X3DName(), &B->Field("translation")->X3DName());
  F->SetX3DName("aMuchLongerTranslationName");
  EXPECT_EQ(F->X3DName(), "aMuchLongerTranslationName");
  EXPECT_EQ(A->Field("translation"), nullptr);
  EXPECT_EQ(A->Field("aMuchLongerTranslationName"), F);
  EXPECT_EQ(B->Field("translation")->X3DName(), "translation");
  EXPECT_EQ(B->Field("aMuchLongerTranslationName"), nullptr);
  F->SetX3DName("t");
  EXPECT_EQ(A->IndexOfField("t"), B->IndexOfField("translation"));
  // Assigning names: from a shared text and from a copy.
  TX3DNode* C = Class->CreateNodeFn("", "");
  C->Field("rotation")->AssignFieldOrEvent(*A->Field("t"));
  EXPECT_EQ(C->Field("t"), C->Fields(B->IndexOfField("rotation")));
  C->Field("t")->AssignFieldOrEvent(*B->Field("scale"));
  EXPECT_EQ(&C->Field("scale")->X3DName(), &B->Field("scale")->X3DName());
  EXPECT_EQ(C->Fields(B->IndexOfField("rotation")), C->Field("scale"));
  // Fields made by hand copy their names.
  std::string Name = "hand" + std::string(20, 'x');
  auto* Hand = new TSFInt32(A, false, Name, 1);
  Name.clear();
  EXPECT_EQ(Hand->X3DName(), "hand" + std::string(20, 'x'));
  A->AddField(Hand);
  TX3DNode* Copy = B->DeepCopy();
  EXPECT_EQ(Copy->Field("translation")->X3DName(), "translation");
  delete Copy;
  delete A;
  delete B;
  delete C;
}

TEST(X3DEmbeddedFields, ScriptAndPrototypeInstancesFreedCleanly) {
  TDestructions D;
  TX3DRootNode* Root = ReadText(R"(#X3D V3.2 utf8
PROFILE Interchange
DEF S Script {
  inputOutput SFNode node DEF T Transform { }
  initializeOnly MFNode nodes [ DEF A Group { } USE A USE T ]
  inputOnly SFFloat set_x
  outputOnly SFBool done
  url "ecmascript: function set_x(v) {}"
}
PROTO P [ inputOutput SFVec3f t 1 2 3  inputOutput MFNode kids [ ] initializeOnly SFNode one NULL ] {
  Transform { translation IS t children IS kids }
}
DEF I P { t 4 5 6 kids [ USE A USE T ] one Shape { } }
P { }
)");
  ASSERT_NE(Root, nullptr);
  TX3DNode* S = Root->FdChildren->Items(0);
  EXPECT_EQ(S->X3DType(), "Script");
  EXPECT_NE(S->Field("node"), nullptr);
  TX3DNode* I = Root->FdChildren->Items(1);
  ASSERT_TRUE(I->IsPrototypeInstance());
  TX3DNode* Source = I->PrototypeSourceNode();
  ASSERT_NE(Source, nullptr);
  ASSERT_NE(Source->Field("t"), nullptr);
  EXPECT_EQ(ValueText(*Source->Field("t")), "4 5 6");
  EXPECT_EQ(static_cast<TMFNode*>(Source->Field("kids"))->Count(), 2);
  EXPECT_EQ(static_cast<TTransformNode*>(I)->FdChildren->Count(), 2);
  // A copy of the instance and of the script, freed before and after the originals.
  std::unique_ptr<TX3DNode> ScriptCopy(S->DeepCopy());
  EXPECT_EQ(static_cast<TMFNode*>(ScriptCopy->Field("nodes"))->Count(), 3);
  TX3DNode* InstanceCopy = I->DeepCopy();
  delete Root;
  const size_t AfterRoot = D.Nodes.size();
  EXPECT_GT(AfterRoot, 5u);
  ScriptCopy.reset();
  delete InstanceCopy;
  EXPECT_GT(D.Nodes.size(), AfterRoot);
}

// Nodes of a prototype body after the first may refer to the first (a script driving it): the
// instance and the rest of its body still go with the root, in both encodings, and stay while
// another node holds the instance.
TEST(X3DEmbeddedFields, PrototypeBodyReferringToItsFirstNodeIsFreed) {
  const std::string Classic =
      "#X3D V4.0 utf8\nPROFILE Interchange\n"
      "PROTO P [ ] { DEF T Transform { } DEF S Script { initializeOnly SFNode node USE T "
      "initializeOnly MFNode all [ USE T Group { children USE T } ] } }\n"
      "DEF A P { } DEF B Group { children USE A }\n";
  const std::string Xml =
      "<X3D version=\"4.0\" profile=\"Interchange\"><Scene><ProtoDeclare name=\"P\"><ProtoBody>"
      "<Transform DEF=\"T\"/><Script DEF=\"S\">"
      "<field name=\"node\" type=\"SFNode\" accessType=\"initializeOnly\"><Transform USE=\"T\"/></field>"
      "<field name=\"all\" type=\"MFNode\" accessType=\"initializeOnly\"><Transform USE=\"T\"/>"
      "<Group><Transform USE=\"T\"/></Group></field></Script></ProtoBody></ProtoDeclare>"
      "<ProtoInstance name=\"P\" DEF=\"A\"/><Group DEF=\"B\"><Transform USE=\"A\"/></Group></Scene></X3D>";
  for (const bool IsXml : {false, true}) {
    SCOPED_TRACE(IsXml ? "xml" : "classic");
    TDestructions D;
    RegisterTestNodeTypes();
    const std::string& Text = IsXml ? Xml : Classic;
    TReadOnlyMemoryStream Stream(Text.data(), static_cast<int64_t>(Text.size()));
    TX3DRootNode* Root = IsXml ? ReadX3DXmlStream(Stream, "file:///test.x3d") : ReadX3DClassicStream(Stream, "file:///test.x3dv");
    ASSERT_EQ(Root->FdChildren->Count(), 2);
    TX3DNode* A = Root->FdChildren->Items(0);
    ASSERT_TRUE(A->IsPrototypeInstance());
    ASSERT_EQ(A->X3DType(), "Transform");
    TX3DNode* Helper = A->PrototypeHelperNode();
    ASSERT_NE(Helper, nullptr);
    TX3DNode* Script = static_cast<TX3DRootNode*>(Helper)->FdChildren->Items(0);
    EXPECT_EQ(static_cast<TSFNode*>(Script->Field("node"))->Value(), A);
    // Out of the root, B still holds it.
    Root->FdChildren->Delete(0);
    EXPECT_EQ(D.Count(A), 0);
    EXPECT_EQ(A->X3DType(), "Transform");
    delete Root;
    EXPECT_EQ(D.Count(A), 1);
    EXPECT_EQ(D.Count(Helper), 1);
    EXPECT_EQ(D.Count(Script), 1);
  }
}

// Dropping the declared interface drops its node-valued fields from the node's lists too.
TEST(X3DEmbeddedFields, DroppedInterfaceLeavesNodeFieldLists) {
  TX3DRootNode* Root = ReadText("#X3D V3.2 utf8\nPROFILE Interchange\n"
                                "TestScript { initializeOnly SFNode a Group { } inputOutput MFNode b [ Group { } ] }\n");
  ASSERT_NE(Root, nullptr);
  TX3DNode* S = Root->FdChildren->Items(0);
  const int32_t SF = S->SFNodeFieldsCount(), MF = S->MFNodeFieldsCount();
  EXPECT_EQ(S->SFNodeFields(SF - 1), S->Field("a"));
  EXPECT_EQ(S->MFNodeFields(MF - 1), S->Field("b"));
  S->SetAllowedInterfaceAccess({});
  EXPECT_EQ(S->Field("a"), nullptr);
  EXPECT_EQ(S->SFNodeFieldsCount(), SF - 1);
  EXPECT_EQ(S->MFNodeFieldsCount(), MF - 1);
  for (int32_t I = 0; I < S->SFNodeFieldsCount(); ++I)
    EXPECT_EQ(S->Field(S->SFNodeFields(I)->X3DName()), S->SFNodeFields(I));
  delete Root;
}

void ExpectSameFields(TX3DNode* A, TX3DNode* B) {
  ASSERT_EQ(A->FieldsCount(), B->FieldsCount()) << A->X3DType();
  ASSERT_EQ(A->EventsCount(), B->EventsCount()) << A->X3DType();
  for (int32_t I = 0; I < A->FieldsCount(); ++I) {
    TX3DField* FA = A->Fields(I);
    TX3DField* FB = B->Fields(I);
    ASSERT_NE(FA, FB);
    EXPECT_EQ(FA->X3DName(), FB->X3DName());
    EXPECT_EQ(FB->ParentNode(), static_cast<TX3DNodeInterface*>(B));
    if (auto* SA = dynamic_cast<TSFNode*>(FA)) {
      auto* SB = static_cast<TSFNode*>(FB);
      ASSERT_EQ(SA->Value() == nullptr, SB->Value() == nullptr) << FA->DescriptiveName();
      if (SA->Value()) {
        EXPECT_NE(SA->Value(), SB->Value());
        ExpectSameFields(SA->Value(), SB->Value());
      }
    } else if (auto* MA = dynamic_cast<TMFNode*>(FA)) {
      auto* MB = static_cast<TMFNode*>(FB);
      ASSERT_EQ(MA->Count(), MB->Count()) << FA->DescriptiveName();
      for (int32_t J = 0; J < MA->Count(); ++J) ExpectSameFields(MA->Items(J), MB->Items(J));
    } else {
      EXPECT_TRUE(FA->EqualsField(*FB)) << FA->DescriptiveName();
      EXPECT_EQ(ValueText(*FA), ValueText(*FB)) << FA->DescriptiveName();
      EXPECT_EQ(FA->IsDefaultValue(), FB->IsDefaultValue()) << FA->DescriptiveName();
    }
  }
}

TEST(X3DEmbeddedFields, DeepCopyKeepsEveryFieldValue) {
  TX3DRootNode* Root = ReadText(R"(#X3D V3.2 utf8
PROFILE Interchange
DEF T Transform {
  translation 1 2 3 rotation 0 1 0 0.5 scale 2 2 2
  children [
    Shape {
      appearance Appearance { material Material { diffuseColor 1 0 0 transparency 0.25 } }
      geometry IndexedFaceSet {
        coord DEF C Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }
        coordIndex [ 0 1 2 -1 ] solid FALSE ccw FALSE creaseAngle 0.5
        texCoord TextureCoordinate { point [ 0 0, 1 0, 0 1 ] }
      }
    }
    Shape { geometry PointSet { coord USE C } }
    Group { children [ Box { size 1 2 3 } Sphere { radius 4 } ] }
  ]
}
)");
  ASSERT_NE(Root, nullptr);
  TX3DNode* T = Root->FdChildren->Items(0);
  TX3DNode* Copy = T->DeepCopy();
  ExpectSameFields(T, Copy);
  // Shared nodes stay shared inside the copy.
  auto* Children = static_cast<TTransformNode*>(Copy)->FdChildren;
  auto* F = static_cast<TShapeNode*>(Children->Items(0))->FdGeometry->Value();
  auto* P = static_cast<TShapeNode*>(Children->Items(1))->FdGeometry->Value();
  EXPECT_EQ(static_cast<TIndexedFaceSetNode*>(F)->FdCoord->Value(), static_cast<TPointSetNode*>(P)->FdCoord->Value());
  delete Root;
  delete Copy;
}


// Alternative names given by the node types are shared by the fields of all nodes of the class;
// a field whose names change later gets names of its own, the other nodes keep theirs.
TEST(X3DEmbeddedFields, AlternativeNamesSharedUntilChanged) {
  TShapeNode A, B;
  EXPECT_EQ(A.FdVisible->NameForVersion(0), "render");
  EXPECT_EQ(&A.FdVisible->AlternativeNames(), &B.FdVisible->AlternativeNames());
  EXPECT_TRUE(A.FdVisible->IsName("render"));
  EXPECT_EQ(A.IndexOfField("render"), A.IndexOfField("visible"));
  A.FdVisible->SetAlternativeName("show", 1);
  EXPECT_EQ(A.FdVisible->NameForVersion(1), "show");
  EXPECT_EQ(A.FdVisible->NameForVersion(0), "render");
  EXPECT_EQ(B.FdVisible->NameForVersion(1), "visible");
  EXPECT_FALSE(B.FdVisible->IsName("show"));
  A.FdVisible->ClearAlternativeName(0);
  EXPECT_EQ(A.FdVisible->NameForVersion(0), "visible");
  EXPECT_FALSE(A.FdVisible->IsName("render"));
  EXPECT_TRUE(B.FdVisible->IsName("render"));
  // Renaming keeps the alternative names.
  B.FdVisible->SetX3DName("shown");
  EXPECT_EQ(B.FdVisible->X3DName(), "shown");
  EXPECT_EQ(B.FdVisible->NameForVersion(0), "render");
  EXPECT_EQ(TShapeNode().FdVisible->X3DName(), "visible");
  // Assign copies names and alternative names in every combination of shared and own ones.
  TShapeNode C, D;
  C.FdVisible->Assign(*A.FdVisible);  // own alternatives into shared ones
  EXPECT_EQ(C.FdVisible->AlternativeNames(), A.FdVisible->AlternativeNames());
  EXPECT_FALSE(C.FdVisible->IsName("render"));
  EXPECT_TRUE(C.FdVisible->IsName("show"));
  A.FdVisible->Assign(*D.FdVisible);  // shared ones into own ones
  EXPECT_EQ(A.FdVisible->NameForVersion(0), "render");
  EXPECT_EQ(A.FdVisible->NameForVersion(1), "visible");
  EXPECT_FALSE(A.FdVisible->IsName("show"));
  D.FdVisible->Assign(*B.FdVisible);  // an own name with the shared alternatives
  EXPECT_EQ(D.FdVisible->X3DName(), "shown");
  EXPECT_TRUE(D.FdVisible->IsName("render"));
  TSFBool Plain(nullptr, false, "plain", true);
  Plain.Assign(*TShapeNode().FdVisible);
  EXPECT_EQ(Plain.X3DName(), "visible");
  EXPECT_EQ(Plain.NameForVersion(0), "render");
  Plain.Assign(TSFBool(nullptr, false, "other", true));
  EXPECT_EQ(Plain.NameForVersion(0), "other");
  EXPECT_TRUE(Plain.AlternativeNames().empty());
  // Exposed events take the names of the field.
  TSFBool Exposed(nullptr, true, "flag", true);
  Exposed.Assign(*TShapeNode().FdVisible);
  Exposed.SetExposed(true);
  EXPECT_TRUE(Exposed.EventIn()->IsName("set_render"));
  EXPECT_TRUE(Exposed.EventOut()->IsName("render_changed"));
}


// Nodes made one after another with one base URL share its text; a change is the node's own.
TEST(X3DEmbeddedFields, BaseUrlSharedUntilChanged) {
  auto* A = new TShapeNode("", "file:///a/x.wrl");
  auto* B = new TShapeNode("", "file:///a/x.wrl");
  EXPECT_EQ(&A->BaseUrl(), &B->BaseUrl());
  B->SetBaseUrl("file:///b/y.wrl");
  EXPECT_EQ(A->BaseUrl(), "file:///a/x.wrl");
  EXPECT_EQ(B->BaseUrl(), "file:///b/y.wrl");
  auto* C = new TShapeNode("", "file:///c/z.wrl");
  std::unique_ptr<TX3DNode> Copy(A->DeepCopy());
  EXPECT_EQ(Copy->BaseUrl(), "file:///a/x.wrl");
  EXPECT_EQ(Copy->PathFromBaseUrl("t.png"), "file:///a/t.png");
  delete A;
  EXPECT_EQ(Copy->BaseUrl(), "file:///a/x.wrl");
  B->SetBaseUrl("file:///b/y.wrl");
  EXPECT_EQ(B->BaseUrl(), "file:///b/y.wrl");
  delete B;
  EXPECT_EQ(C->BaseUrl(), "file:///c/z.wrl");
  delete C;
  TShapeNode Plain;
  EXPECT_EQ(Plain.BaseUrl(), "");
}

// URLs of every length up to 40 bytes, each changed in one byte at every place: the node made
// next and a node given the changed one hold it exactly.
TEST(X3DEmbeddedFields, BaseUrlsDifferingInOneByteAreKeptApart) {
  for (size_t Length = 0; Length <= 40; ++Length) {
    std::string Url;
    for (size_t I = 0; I < Length; ++I) Url += static_cast<char>('a' + I % 26);
    for (size_t At = 0; At < std::max<size_t>(Length, 1); ++At) {
      std::string Changed = Url;
      if (Length > 0) Changed[At] = 'Z';
      else Changed = "x";
      auto* A = new TShapeNode("", Url);
      auto* B = new TShapeNode("", Changed);
      EXPECT_EQ(A->BaseUrl(), Url);
      EXPECT_EQ(B->BaseUrl(), Changed);
      A->SetBaseUrl(Changed);
      EXPECT_EQ(A->BaseUrl(), Changed);
      EXPECT_EQ(&A->BaseUrl(), &B->BaseUrl());
      B->SetBaseUrl(Url);
      EXPECT_EQ(B->BaseUrl(), Url);
      // One byte shorter and one longer.
      B->SetBaseUrl(Url + "!");
      EXPECT_EQ(B->BaseUrl(), Url + "!");
      if (Length > 0) {
        A->SetBaseUrl(Url.substr(0, Length - 1));
        EXPECT_EQ(A->BaseUrl(), Url.substr(0, Length - 1));
      }
      delete A;
      delete B;
    }
  }
}

}  // namespace
}  // namespace x3dtest
