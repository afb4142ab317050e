// The classic reader's lookups: field names through the per-class table (alternative names,
// fields added at run time), node types, and DEF names bound and rebound in nested scopes.
#include <functional>

#include "X3DReaderTestUtils.h"
#include "x3d/fields/X3DNames.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DInterfaceDeclaration.h"

namespace x3dtest {
namespace {


// Every name a node's fields and events answer to, and some they do not.
std::vector<std::string> NamesToTry(const TX3DNode& Node) {
  std::vector<std::string> Names{"", "fields", "isA", "noSuchField", "Transform", "set_", "_changed"};
  for (int32_t I = 0; I < Node.FieldsCount(); ++I) {
    const TX3DField* F = Node.Fields(I);
    Names.push_back(F->X3DName());
    Names.push_back("set_" + F->X3DName());
    Names.push_back(F->X3DName() + "_changed");
    for (const std::string& A : F->AlternativeNames())
      if (!A.empty()) Names.push_back(A);
  }
  for (int32_t I = 0; I < Node.EventsCount(); ++I) Names.push_back(Node.Events(I)->X3DName());
  return Names;
}

// Check with each registered class that makes its nodes and a node it has just made.
void ForEachClassNode(const std::function<void(TX3DNodeClass, TX3DNode&)>& Check) {
  RegisterTestNodeTypes();
  const TNodesManager& M = NodeClassRegistry();
  for (int32_t C = 0; C < M.Count(); ++C) {
    TX3DNodeClass Class = M.Registered(C);
    if (!Class->CreateNodeFn) continue;
    TX3DNode* Node = Class->CreateNodeFn("", "");
    Check(Class, *Node);
    delete Node;
  }
}

TEST(X3DClassicReaderLookup, ClassTableAnswersAsTheFieldListForEveryClass) {
  RegisterTestNodeTypes();
  const TNodesManager& M = NodeClassRegistry();
  int32_t Checked = 0;
  for (int32_t C = 0; C < M.Count(); ++C) {
    TX3DNodeClass Class = M.Registered(C);
    if (!Class->CreateNodeFn) continue;
    // Two nodes: the first one made may build the table, the second uses it.
    for (int Round = 0; Round < 2; ++Round) {
      TX3DNode* Node = Class->CreateNodeFn("", "");
      for (const std::string& Name : NamesToTry(*Node))
        ASSERT_EQ(internal::ClassicReaderFieldIndex(*Node, Name), Node->IndexOfField(Name))
            << Class->X3DTypeName << " \"" << Name << "\"";
      delete Node;
    }
    ++Checked;
  }
  EXPECT_GT(Checked, 200);
}

TEST(X3DClassicReaderLookup, NamesDifferingInOneByteAreToldApart) {
  // Every class field name with each of its bytes changed in turn, so names of every length
  // differing only at their start, middle or end are looked up through the class table.
  ForEachClassNode([](TX3DNodeClass Class, TX3DNode& Node) {
    std::vector<std::string> Names;
    for (int32_t F = 0; F < Node.FieldsCount(); ++F) {
      Names.push_back(Node.Fields(F)->X3DName());
      for (const std::string& A : Node.Fields(F)->AlternativeNames()) Names.push_back(A);
    }
    for (const std::string& Name : Names)
      for (size_t I = 0; I < Name.size(); ++I) {
        std::string Changed = Name;
        Changed[I] = static_cast<char>(Changed[I] ^ 0x20);
        ASSERT_EQ(internal::ClassicReaderFieldIndex(Node, Changed), Node.IndexOfField(Changed))
            << Class->X3DTypeName << " \"" << Changed << "\"";
        ASSERT_EQ(internal::ClassicReaderFieldIndex(Node, Changed.substr(0, I)), Node.IndexOfField(Changed.substr(0, I)))
            << Class->X3DTypeName << " \"" << Changed.substr(0, I) << "\"";
      }
  });
}

TEST(X3DClassicReaderLookup, ClassFieldsRenamedInOneNodeNoLongerAnswerToTheClassNames) {
  RegisterTestNodeTypes();
  // The class table exists once the first node was looked up.
  auto* First = new TTransformNode("", "");
  ASSERT_GE(internal::ClassicReaderFieldIndex(*First, "translation"), 0);
  delete First;
  auto* Node = new TTransformNode("", "");
  const int32_t Translation = Node->IndexOfField("translation");
  const int32_t Scale = Node->IndexOfField("scale");
  ASSERT_GE(Translation, 0);
  ASSERT_GE(Scale, 0);
  Node->Fields(Translation)->SetX3DName("moved");
  // Another field takes the name of the renamed one (it comes later in the list).
  Node->Fields(Scale)->SetX3DName("translation");
  // The names the class gave answer as the field list does.
  for (const std::string Name : {"translation", "scale", "rotation", "children", "translatio", "translationX"})
    EXPECT_EQ(internal::ClassicReaderFieldIndex(*Node, Name), Node->IndexOfField(Name)) << Name;
  EXPECT_EQ(internal::ClassicReaderFieldIndex(*Node, "translation"), Scale);
  EXPECT_EQ(internal::ClassicReaderFieldIndex(*Node, "scale"), -1);
  delete Node;
  // A node made after that has the class's names again.
  auto* Later = new TTransformNode("", "");
  EXPECT_EQ(internal::ClassicReaderFieldIndex(*Later, "translation"), Translation);
  EXPECT_EQ(internal::ClassicReaderFieldIndex(*Later, "scale"), Scale);
  EXPECT_EQ(internal::ClassicReaderFieldIndex(*Later, "moved"), -1);
  delete Later;
}

TEST(X3DClassicReaderLookup, FieldsAddedAtRunTimeAreFoundAfterTheClassFields) {
  RegisterTestNodeTypes();
  auto* First = new TTestScriptNode();
  ASSERT_GE(internal::ClassicReaderFieldIndex(*First, "metadata"), 0);  // the table exists now
  delete First;
  auto* Node = new TTestScriptNode();
  const int32_t Made = Node->FieldsCount();
  auto* Extra = new TSFFloat(Node, true, "extra", 1);
  Node->AddField(Extra);
  // The same name as a field the class makes: the class's field comes first, as in the list.
  Node->AddField(new TSFFloat(Node, false, "metadata", 2));
  auto* Other = new TSFInt32(Node, false, "other", 3);
  Other->SetAlternativeName("otherOld", 2);
  Node->AddField(Other);
  EXPECT_EQ(internal::ClassicReaderFieldIndex(*Node, "extra"), Made);
  EXPECT_EQ(internal::ClassicReaderFieldIndex(*Node, "metadata"), Node->IndexOfField("metadata"));
  EXPECT_LT(internal::ClassicReaderFieldIndex(*Node, "metadata"), Made);
  EXPECT_EQ(internal::ClassicReaderFieldIndex(*Node, "otherOld"), Made + 2);
  EXPECT_EQ(internal::ClassicReaderFieldIndex(*Node, "missing"), -1);
  for (const std::string& Name : NamesToTry(*Node))
    EXPECT_EQ(internal::ClassicReaderFieldIndex(*Node, Name), Node->IndexOfField(Name)) << Name;
  delete Node;
}

TEST(X3DClassicReaderLookup, AlternativeNamesOfOlderVersionsResolveInEveryNode) {
  TWarnings W;
  // VRML 2.0 names of X3D fields, in the second and third node of a class as in the first.
  TRoot V2("#VRML V2.0 utf8\n"
           "Switch { choice [ Group {} ] } Switch { children [ Group {} Group {} ] } Switch { choice [ ] }\n"
           "Collision { collide FALSE } Collision { enabled FALSE } Collision { collide TRUE }\n"
           "LOD { level [ Group {} ] } LOD { level [ Group {} Group {} ] }\n");
  ASSERT_EQ(V2.Count(), 8);
  EXPECT_EQ(static_cast<TSwitchNode*>(V2.Child(0))->FdChildren->Count(), 1);
  EXPECT_EQ(static_cast<TSwitchNode*>(V2.Child(1))->FdChildren->Count(), 2);
  EXPECT_EQ(static_cast<TSwitchNode*>(V2.Child(2))->FdChildren->Count(), 0);
  for (int32_t I : {3, 4, 5}) {
    auto* Enabled = dynamic_cast<TSFBool*>(V2.Child(I)->Field("enabled"));
    ASSERT_NE(Enabled, nullptr);
    EXPECT_EQ(Enabled->Value(), I == 5) << I;
  }
  EXPECT_EQ(static_cast<TMFNode*>(V2.Child(6)->Field("children"))->Count(), 1);
  EXPECT_EQ(static_cast<TMFNode*>(V2.Child(7)->Field("children"))->Count(), 2);
  // X3D 4.0 "visible" under its older name "render", twice.
  TRoot V4("#X3D V4.0 utf8\nPROFILE Interchange\nGroup { render FALSE } Group { render FALSE } Group { }\n");
  ASSERT_EQ(V4.Count(), 3);
  for (int32_t I = 0; I < 3; ++I)
    EXPECT_EQ(static_cast<TSFBool*>(V4.Child(I)->Field("visible"))->Value(), I == 2) << I;
  EXPECT_EQ(W.Count(), 0u) << W.Last();
}

TEST(X3DClassicReaderLookup, VrmlOneNamesResolveInEveryNode) {
  TWarnings W;
  TRoot R("#VRML V1.0 ascii\nSeparator { WWWInline { name \"a.wrl\" } WWWInline { name \"b.wrl\" } }\n");
  ASSERT_EQ(R.Count(), 1);
  TX3DNode* Sep = R.Child(0);
  ASSERT_EQ(Sep->Vrml1ChildrenCount(), 2);
  for (int32_t I = 0; I < 2; ++I) {
    auto* Url = dynamic_cast<TMFString*>(Sep->Vrml1Child(I)->Field("url"));
    ASSERT_NE(Url, nullptr);
    ASSERT_EQ(Url->Count(), 1);
    EXPECT_EQ(Url->Items()[0], I == 0 ? "a.wrl" : "b.wrl");
  }
  EXPECT_EQ(W.Count(), 0u) << W.Last();
}

TEST(X3DClassicReaderLookup, ScriptAndPrototypeFieldsDeclaredInTheFileAreFoundByName) {
  TWarnings W;
  // Two scripts declaring different fields in different orders, then one using a class field.
  TRoot R(X3DHead +
          "TestScript { inputOutput SFFloat a 1 initializeOnly SFInt32 b 2 }\n"
          "TestScript { initializeOnly SFInt32 b 5 inputOutput SFFloat c 3 inputOutput SFFloat a 4 }\n"
          "PROTO P [ inputOutput SFBool on TRUE inputOutput SFFloat size 1 ] {\n"
          "  Group { visible IS on children Transform { scale 1 1 1 } } }\n"
          "PROTO Q [ inputOutput SFFloat size 2 inputOutput SFBool on TRUE ] { Group { visible IS on } }\n"
          "P { size 3 on FALSE } Q { on FALSE size 4 } P { on TRUE }\n");
  ASSERT_EQ(R.Count(), 5);
  auto FloatOf = [](TX3DNode* N, const char* Name) {
    auto* F = dynamic_cast<TSFFloat*>(N->Field(Name));
    return F ? F->Value() : -1.0f;
  };
  auto IntOf = [](TX3DNode* N, const char* Name) {
    auto* F = dynamic_cast<TSFInt32*>(N->Field(Name));
    return F ? F->Value() : -1;
  };
  EXPECT_EQ(FloatOf(R.Child(0), "a"), 1);
  EXPECT_EQ(IntOf(R.Child(0), "b"), 2);
  EXPECT_EQ(IntOf(R.Child(1), "b"), 5);
  EXPECT_EQ(FloatOf(R.Child(1), "c"), 3);
  EXPECT_EQ(FloatOf(R.Child(1), "a"), 4);
  // Prototype instances expand to their Group, whose "visible" comes from "on".
  for (int32_t I = 2; I < 5; ++I) {
    auto* Visible = dynamic_cast<TSFBool*>(R.Child(I)->Field("visible"));
    ASSERT_NE(Visible, nullptr) << I;
    EXPECT_EQ(Visible->Value(), I == 4) << I;
  }
  EXPECT_EQ(W.Count(), 0u) << W.Last();
  // A name no declaration gave is still refused.
  TRoot Bad(X3DHead + "TestScript { inputOutput SFFloat a 1 }\nTestScript { a 2 }\n");
  EXPECT_EQ(Bad.Count(), 1);
  EXPECT_NE(W.Last().find("Invalid X3D node content"), std::string::npos) << W.Last();
}

TEST(X3DClassicReaderLookup, NamesBoundAndReboundInNestedScopes) {
  TWarnings W;
  // A prototype body has its own names: inside it A is the body's node, after it the file's.
  TRoot R(X3DHead +
          "DEF A Transform { translation 1 0 0 }\n"
          "PROTO P [ ] { Group { children [ DEF A Transform { translation 2 0 0 } USE A ] } }\n"
          "P { }\n"
          "Group { children USE A }\n"
          // Rebinding inside a node's own body: the inner node has the name while the outer is
          // read, the outer gets it back when it ends (with the warning each time).
          "DEF B Group { children [ DEF B Transform { translation 3 0 0 } USE B ] }\n"
          "Group { children USE B }\n"
          "DEF A Transform { translation 4 0 0 }\n"
          "Group { children USE A }\n");
  ASSERT_EQ(R.Count(), 7);
  auto TranslationX = [](TX3DNode* N) { return static_cast<TTransformNode*>(N)->FdTranslation->Value().X; };
  auto Children = [](TX3DNode* N) { return static_cast<TGroupNode*>(N)->FdChildren; };
  TX3DNode* A1 = R.Child(0);
  TX3DNode* Expanded = R.Child(1);
  ASSERT_EQ(Children(Expanded)->Count(), 2);
  EXPECT_EQ(TranslationX(Children(Expanded)->Items(0)), 2);
  EXPECT_EQ(Children(Expanded)->Items(1), Children(Expanded)->Items(0));
  EXPECT_EQ(Children(R.Child(2))->Items(0), A1);
  TX3DNode* B = R.Child(3);
  ASSERT_EQ(Children(B)->Count(), 2);
  EXPECT_EQ(TranslationX(Children(B)->Items(0)), 3);
  EXPECT_EQ(Children(B)->Items(1), Children(B)->Items(0));
  EXPECT_EQ(Children(R.Child(4))->Items(0), B);
  EXPECT_EQ(TranslationX(Children(R.Child(6))->Items(0)), 4);
  EXPECT_NE(Children(R.Child(6))->Items(0), A1);
  EXPECT_EQ(WarningsContaining(W, "Node name \"B\" used multiple times"), 2);
  EXPECT_EQ(WarningsContaining(W, "Node name \"A\" used multiple times"), 1);
  EXPECT_EQ(W.Count(), 3u) << W.Last();
}

TEST(X3DClassicReaderLookup, ManyNamesAndTheirUsesAcrossTableGrowth) {
  TWarnings W;
  std::string Text = X3DHead;
  const int N = 3000;
  for (int I = 0; I < N; ++I) Text += "DEF N" + std::to_string(I) + " Transform { translation " + std::to_string(I) + " 0 0 }\n";
  for (int I = 0; I < N; I += 7) Text += "Group { children USE N" + std::to_string(I) + " }\n";
  Text += "DEF N5 Group { }\nGroup { children USE N5 }\n";
  TRoot R(Text);
  ASSERT_EQ(R.Count(), N + (N + 6) / 7 + 2);
  int32_t Index = N;
  for (int I = 0; I < N; I += 7, ++Index) {
    TX3DNode* Used = static_cast<TGroupNode*>(R.Child(Index))->FdChildren->Items(0);
    ASSERT_EQ(Used, R.Child(I)) << I;
  }
  EXPECT_EQ(static_cast<TGroupNode*>(R.Child(Index + 1))->FdChildren->Items(0), R.Child(Index));
  EXPECT_EQ(W.Count(), 1u) << W.Last();
  // An encoded name is decoded before it is looked up.
  TRoot E(X3DHead + "DEF " + EncodeX3DName("a b") + " Group { }\nGroup { children USE " + EncodeX3DName("a b") +
          " }\n");
  ASSERT_EQ(E.Count(), 2);
  EXPECT_EQ(E.Child(0)->X3DName(), "a b");
  EXPECT_EQ(static_cast<TGroupNode*>(E.Child(1))->FdChildren->Items(0), E.Child(0));
}

TEST(X3DClassicReaderLookup, BindingAgainThroughAStaleRecordIndexSearchesTheName) {
  TWarnings W;
  TX3DNodeNames Names(true);
  auto* A = new TGroupNode("A", "");
  auto* B = new TGroupNode("B", "");
  auto* C = new TGroupNode("C", "");
  EXPECT_EQ(Names.Bind(A, false, "A"), 0);
  const int32_t RecordB = Names.Bind(B, false, "B");
  EXPECT_EQ(RecordB, 1);
  EXPECT_EQ(Names.Bind(C, false, "C"), 2);
  EXPECT_EQ(Names.Bind(B, true, "B", RecordB), RecordB);
  bool Finished = false;
  EXPECT_EQ(Names.Bound("B", Finished), B);
  EXPECT_TRUE(Finished);
  // A's record goes with A: B's old index now holds C, the search finds B where it moved.
  delete A;
  ASSERT_EQ(Names.Count(), 2);
  EXPECT_EQ(Names.Bind(B, false, "B", RecordB), 0);
  EXPECT_EQ(Names.Bound("B", Finished), B);
  EXPECT_FALSE(Finished);
  EXPECT_EQ(Names.Bound("C", Finished), C);
  EXPECT_FALSE(Finished);
  // A hint past the records, and one of another name: both searched; a new name is appended.
  EXPECT_EQ(Names.Bind(C, true, "C", 7), 1);
  EXPECT_TRUE(Names.Records(1).Finished);
  EXPECT_EQ(Names.Bind(C, true, "D", 1), 2);
  EXPECT_EQ(Names.Records(2).Name, "D");
  EXPECT_EQ(Names.Records(1).Name, "C");
  EXPECT_EQ(W.Count(), 0u) << W.Last();
  delete B;
  delete C;
  EXPECT_EQ(Names.Count(), 0);
}

TEST(X3DClassicReaderLookup, TopLevelKindsFollowTheClassChain) {
  // The top-level check by class information agrees with the C++ types for every class.
  ForEachClassNode([](TX3DNodeClass Class, TX3DNode& Node) {
    EXPECT_EQ(Node.InheritsFrom(TAbstractMetadataNode::StaticClassInfo()),
              dynamic_cast<TAbstractMetadataNode*>(&Node) != nullptr)
        << Class->X3DTypeName;
    EXPECT_EQ(Node.InheritsFrom(TAbstractChildNode::StaticClassInfo()), dynamic_cast<TAbstractChildNode*>(&Node) != nullptr)
        << Class->X3DTypeName;
    EXPECT_EQ(Node.InheritsFrom(TAbstractGeometryNode_1::StaticClassInfo()),
              dynamic_cast<TAbstractGeometryNode_1*>(&Node) != nullptr)
        << Class->X3DTypeName;
  });
}

}  // namespace
}  // namespace x3dtest
