// The classic-encoding reader over its four dialects: header statements, DEF/USE, node bodies,
// statements among nodes, the recovery that keeps what was read before an error, and bad input.
#include <random>

#include "X3DReaderTestUtils.h"
#include "x3d/nodes/X3DXmlReader.h"
#include "x3d/nodes/X3DImportExport.h"
#include "x3d/nodes/X3DInterfaceDeclaration.h"
#include "x3d/nodes/X3DRoutes.h"

namespace x3dtest {
namespace {


// The header gives up on PROFILE once a COMPONENT comes first: the missing-profile warning is the
// first one issued, and the later PROFILE is then met where only nodes or statements may stand.
// That ends the read as a body error does, so the Group before it is kept and the one after it is
// not.
TEST(X3DClassicReader, ComponentFirstWarnsAndProfileAfterItEndsTheRead) {
  TWarnings W;
  TRoot R("#X3D V3.2 utf8\nCOMPONENT Grouping:2\nCOMPONENT Core : 1\nCOMPONENT Grouping:3\nGroup {}\n"
          "PROFILE Full\nGroup {}\n");
  ASSERT_GE(W.Count(), 2u);
  EXPECT_EQ(W.Items[0].first, "VRML/X3D");
  EXPECT_EQ(W.Items[0].second, "X3D PROFILE statement missing");
  EXPECT_EQ(W.Items.back().second, std::string(SkipPrefix) +
                                       "Error at line 6 column 8: Expected node type or DEF or USE, got keyword "
                                       "\"PROFILE\"");
  EXPECT_EQ(R.Count(), 1);
  // A repeated component keeps its first place in the map and takes the last level: Grouping goes
  // in with 2, Core follows, then Grouping becomes 3 without moving behind Core.
  ASSERT_EQ(R->Components.Count(), 2);
  EXPECT_EQ(R->Components.begin()->first, "Grouping");
  EXPECT_EQ(R->Components["Grouping"], 3);
  EXPECT_EQ(R->Components["Core"], 1);
  EXPECT_TRUE(R->HasForceVersion);
  EXPECT_EQ(R->ForceVersion, (TX3DVersion{3, 2}));
  EXPECT_EQ(R->Profile, "");
}

// An error costs the whole top-level statement it lies in and everything after it, but nothing
// already finished. The skip warning comes once, because the read does not resume at the next
// statement.
TEST(X3DClassicReader, ErrorInTenthStatementKeepsNine) {
  TWarnings W;
  std::string Text = X3DHead;
  for (int I = 0; I < 9; ++I) Text += "Group { }\n";
  Text += "Group { visible 12 }\nGroup {}\n";
  TRoot R(Text);
  EXPECT_EQ(R.Count(), 9);
  ASSERT_EQ(WarningsContaining(W, SkipPrefix), 1);
  EXPECT_NE(W.Last().find("Error at line 12 column "), std::string::npos) << W.Last();
  for (int I = 0; I < 9; ++I) EXPECT_EQ(R.Child(I)->PositionInParent(), I);
}

// Unlike an error among the nodes, one in the header statements leaves nothing worth keeping, so
// the exception passes to the caller and no skip warning is given.
TEST(X3DClassicReader, ErrorInHeaderFailsTheRead) {
  TWarnings W;
  // In turn: a component without its colon, a level that is no number, a unit without its factor,
  // a profile without its name, and a META with a key but no value.
  for (const char* Text : {"#X3D V3.0 utf8\nPROFILE Full\nCOMPONENT Grouping 2\nGroup {}\n",
                           "#X3D V3.0 utf8\nPROFILE Full\nCOMPONENT Grouping:two\n",
                           "#X3D V3.3 utf8\nPROFILE Full\nUNIT length metre\n", "#X3D V3.0 utf8\nPROFILE\n",
                           "#X3D V3.0 utf8\nPROFILE Full\nMETA \"k\"\n"}) {
    SCOPED_TRACE(Text);
    // ReadText hands over a root the caller must free; the delete matters only if no exception
    // comes, so that a failing test does not leak.
    EXPECT_THROW(delete ReadText(Text), EX3DParserError);
  }
  EXPECT_EQ(WarningsContaining(W, SkipPrefix), 0);
}

TEST(X3DClassicReader, TopLevelUseOfUnboundNameEndsTheRead) {
  TWarnings W;
  TRoot R(X3DHead + "DEF A Group {}\nUSE A\nUSE B\nGroup {}\n");
  ASSERT_EQ(R.Count(), 2);
  // USE places the very same node in the list a second time, not a copy, so the pointers are
  // equal.
  EXPECT_EQ(R.Child(0), R.Child(1));
  // At the top level there is no field to leave empty, so an unbound name stops the read and the
  // last Group is lost. Compare the single-node fields in SelfUseInSFNodeWarnsOrBecomesWeakLink,
  // where reading goes on.
  EXPECT_EQ(W.Last(), std::string("VRML/X3D|") + SkipPrefix +
                          "Error at line 5 column 6: Incorrect USE clause: node name \"B\" undefined (possibly the USE "
                          "clause appears before the DEF for this node name)");
}

TEST(X3DClassicReader, UnknownNodeIsSkippedWithItsBody) {
  TWarnings W;
  // The body mixes nested brackets and braces with a quoted closing brace. Skipping has to go by
  // tokens: counting raw characters would take the brace in the string for the end of the body and
  // misread what follows.
  TRoot R(X3DHead + "DEF U Mystery { a [ 1 { } 2 ] b { c { } } d \"}\" }\nGroup {}\n");
  ASSERT_EQ(R.Count(), 2);
  auto* U = dynamic_cast<TX3DUnknownNode*>(R.Child(0));
  ASSERT_NE(U, nullptr);
  EXPECT_EQ(U->X3DType(), "Mystery");
  EXPECT_EQ(U->X3DName(), "U");
  EXPECT_EQ(U->BaseUrl(), "file:///test.x3dv");
  EXPECT_EQ(W.Count(), 2u);  // also: an unknown node is not allowed at the top level
  EXPECT_EQ(W.Items[0].second, "Unknown node of type \"Mystery\" (named \"U\")");
  EXPECT_TRUE(dynamic_cast<TGroupNode*>(R.Child(1)));
  // The copy has to carry the type name over from the original, since the plain constructor,
  // checked below, throws.
  TX3DNode* Copy = U->DeepCopy();
  EXPECT_EQ(Copy->X3DType(), "Mystery");
  delete Copy;
  EXPECT_THROW(TX3DUnknownNode(), Exception);
}

// The bracket is never closed, so skipping the unknown body runs off the end of the text. That is
// an ordinary body error: the Group read before it stays.
TEST(X3DClassicReader, UnknownNodeRunningToTheEndFails) {
  TWarnings W;
  TRoot R(X3DHead + "Group {}\nMystery { a [ 1 }\n");
  EXPECT_EQ(R.Count(), 1);
  EXPECT_NE(W.Last().find("Unexpected end of stream"), std::string::npos) << W.Last();
}

// T is already known by name while its body is being read, which is how the reader can tell a
// cycle from an undefined name. In a node list this is an error, so the whole of T is dropped and
// only the first Group remains.
TEST(X3DClassicReader, SelfUseInsideChildrenIsACycle) {
  TWarnings W;
  TRoot R(X3DHead + "Group {}\nDEF T Transform { children [ Group {} USE T ] }\n");
  EXPECT_EQ(R.Count(), 1);
  EXPECT_NE(W.Last().find("Cycles in VRML/X3D graph: USE clause inside node \"T\" refers to the same node"),
            std::string::npos)
      << W.Last();
}

// Three USE clauses in single-node fields, none of which ends the read: a node naming itself is
// warned about and left null, a script field naming an enclosing node gets it through a weak link,
// and an undefined name is warned about and left null.
TEST(X3DClassicReader, SelfUseInSFNodeWarnsOrBecomesWeakLink) {
  TWarnings W;
  TRoot R(X3DHead +
          "DEF T Transform { children [\n"
          "  DEF E TestEvents { ref USE E }\n"
          "  DEF S TestScript { initializeOnly SFNode parent USE T  inputOutput SFNode none USE Missing }\n"
          "] }\n");
  ASSERT_EQ(R.Count(), 1) << W.Last();
  auto* T = static_cast<TTransformNode*>(R.Child(0));
  auto* E = static_cast<TTestEventsNode*>(T->FdChildren->Items(0));
  EXPECT_EQ(E->Ref->Value(), nullptr);
  EXPECT_EQ(WarningsContaining(W, "Cycles in VRML/X3D graph: USE clause inside node \"E\""), 1);
  TX3DNode* S = T->FdChildren->Items(1);
  auto* Parent = dynamic_cast<TSFNode*>(S->Field("parent"));
  ASSERT_NE(Parent, nullptr);
  EXPECT_TRUE(Parent->WeakLink());
  EXPECT_EQ(Parent->Value(), T);
  EXPECT_EQ(static_cast<TSFNode*>(S->Field("none"))->Value(), nullptr);
  EXPECT_EQ(WarningsContaining(W, "Incorrect USE clause: node name \"Missing\""), 1);
  // No skip warning: all three cases were settled in place, so T is read to its end.
  EXPECT_EQ(WarningsContaining(W, SkipPrefix), 0);
}

TEST(X3DClassicReader, MetaInVrml2WarnsOnceAndFillsMeta) {
  TWarnings W;
  TRoot R("#VRML V2.0 utf8\nMETA \"title\" \"One\"\nMETA \"author\" \"Já\"\nMETA \"title\" \"Two\"\nGroup {}\n");
  // Three META statements, one warning; the statements still take effect.
  EXPECT_EQ(WarningsContaining(W, "META is not allowed in VRML, you should use X3D instead"), 1);
  ASSERT_EQ(R->Meta.Count(), 2);
  // A repeated key replaces the value but not the place: title now holds "Two" and is still first,
  // ahead of author.
  EXPECT_EQ(R->Meta["title"], "Two");
  EXPECT_EQ(R->Meta["author"], "Já");
  EXPECT_EQ(R->Meta.begin()->first, "title");
  EXPECT_EQ(R.Count(), 1);
  EXPECT_EQ(R->ForceVersion, (TX3DVersion{2, 0}));
}

// The second DEF is accepted with a warning and takes the name over, so the USE that follows gives
// the Transform, not the Group.
TEST(X3DClassicReader, SecondDefWarnsAndNewestBindingWins) {
  TWarnings W;
  TRoot R(X3DHead + "DEF A Group {}\nDEF A Transform {}\nUSE A\n");
  ASSERT_EQ(R.Count(), 3);
  EXPECT_EQ(R.Child(2), R.Child(1));
  ASSERT_EQ(WarningsContaining(W, "Node name \"A\" used multiple times for different nodes (Group(A) and "
                                  "Transform(A)). This is not allowed in X3D.\r\n  Possible reasons:\r\n  1. "),
            1);
  EXPECT_EQ(W.Items[0].first, "");
}

TEST(X3DClassicReader, ExportsAndImports) {
  TWarnings W;
  TLogLines Log;
  TRoot R(X3DHead + "DEF G Group {}\nEXPORT G\nEXPORT G AS Other\nEXPORT Nope\nIMPORT Inl.Thing AS T\n");
  EXPECT_EQ(WarningsContaining(W, "Exported node name \"Nope\" not found"), 1);
  EXPECT_EQ(WarningsContaining(W, "Inline node name \"Inl\" not found (or nothing was EXPORTed from it), cannot IMPORT"),
            1);
  // Only exports that found their node get a name here: G under its own name and under Other.
  ASSERT_NE(R->ExportedNames(), nullptr);
  ASSERT_EQ(R->ExportedNames()->Count(), 2);
  EXPECT_EQ(R->ExportedNames()->Items(0)->ExportedNode(), R.Child(0));
  EXPECT_EQ(R->ExportedNames()->Items(1)->ExportedAlias, "Other");
  // The statement itself is kept even when its name was not found, so Nope counts here although it
  // is missing from the exported names.
  EXPECT_EQ(R->ExportsCount(), 3);
  EXPECT_EQ(R->ImportsCount(), 1);
  EXPECT_EQ(static_cast<TX3DImport*>(R->Imports(0))->ImportedNodeAlias, "T");
  // Statements share one numbering with the nodes around them: the Group is 0, the first EXPORT 1
  // and the second 2.
  EXPECT_EQ(R->Exports(1)->PositionInParent(), 2);
  EXPECT_NE(R->ImportedNames(), nullptr);
}

// Puts the reader together by hand instead of calling ReadText, because the names an inline
// exports must be in the importable table before the IMPORT statement is read.
TEST(X3DClassicReader, ImportedNamesAreFoundByUseAndExport) {
  RegisterTestNodeTypes();
  TWarnings W;
  TLogLines Log;
  auto* Inner = new TTestEventsNode("Inner");
  const std::string Text = "#X3D V3.0 utf8\nPROFILE Full\nIMPORT Inl.Inner AS Imp\nUSE Imp\nEXPORT Imp\n"
                           "IMPORT Inl.Missing\n";
  TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
  TBufferedReadStream B(&S, false);
  TX3DLexer Lexer(&B, false);
  TX3DReaderNames Reader(false, "", Lexer.Version());
  auto* Exported = new TX3DNodeNames(false);
  Exported->Bind(Inner, true);
  // The outer name is the inline's, the inner table holds what it exports. "Inl.Inner" is
  // therefore looked up in two steps, and "Inl.Missing" passes the first and fails the second,
  // which has its own warning.
  Reader.Importable()->Bind("Inl", Exported);
  TX3DRootNode* Root = ReadX3DClassicFile(Lexer, Reader, tokEnd, true);
  ASSERT_EQ(Root->FdChildren->Count(), 1);
  // The imported alias leads to the node made above, not to a copy.
  EXPECT_EQ(Root->FdChildren->Items(0), Inner);
  // Once for the USE and once for the EXPORT. These go to the log, not to the warnings.
  EXPECT_EQ(Log.CountContaining("Reusing imported node \"Imp\". This is not allowed by the X3D standard, but is "
                           "supported by Tavrel Game Engine"),
            2);
  EXPECT_EQ(Reader.Exported()->Count(), 1);
  EXPECT_EQ(WarningsContaining(W, "Imported node name \"Missing\" not found in inline \"Inl\""), 1);
  delete Root;
}

TEST(X3DClassicReader, Vrml1FieldsDeclarationsAndChildren) {
  TWarnings W;
  TRoot R("#VRML V1.0 ascii\nDEF S TestSeparator { fields [ SFString label, MFFloat extra ] isA [ \"Group\" ]\n"
          "  label plain\n  TestSeparator { label \"quoted text\" } USE S2 }\n");
  EXPECT_EQ(R.Count(), 0);  // the USE of an unknown name ends the read
  EXPECT_EQ(WarningsContaining(W, "Incorrect USE clause: node name \"S2\""), 1);
  // In VRML 1.0 a string may stand without quotes, so both forms of label are tried, one in the
  // outer node and one in its child.
  TRoot R2("#VRML V1.0 ascii\nDEF S TestSeparator { fields [ SFString label, MFFloat extra ]\n  label plain\n"
           "  TestSeparator { label \"quoted text\" } }\n");
  ASSERT_EQ(R2.Count(), 1);
  auto* S = static_cast<TTestSeparatorNode*>(R2.Child(0));
  EXPECT_EQ(S->Label->Value(), "plain");
  ASSERT_EQ(S->Vrml1ChildrenCount(), 1);
  EXPECT_EQ(static_cast<TTestSeparatorNode*>(S->Vrml1Child(0))->Label->Value(), "quoted text");
  // The position is not the index among the children: the first child is at 2, behind the fields
  // list and the label.
  EXPECT_EQ(S->Vrml1Child(0)->PositionInParent(), 2);
  // The same declaration is read under a VRML 2.0 header, here without the comma between its
  // entries.
  TRoot R3("#VRML V2.0 utf8\nTestSeparator { fields [ SFString label MFFloat extra ] label \"x\" }\n");
  ASSERT_EQ(R3.Count(), 1);
  EXPECT_EQ(static_cast<TTestSeparatorNode*>(R3.Child(0))->Label->Value(), "x");
  W.Clear();
  TRoot R4("#VRML V1.0 ascii\nTestSeparator { fields [ SFWhatever label ] }\n");
  EXPECT_EQ(R4.Count(), 0);
  EXPECT_NE(W.Last().find("Expected field type name (like SFVec2f etc.) but found SFWhatever"), std::string::npos);
}

// The message names the enclosing node type and the token that was refused. The Group was
// unfinished at that point, so it is not kept either.
TEST(X3DClassicReader, InvalidBodyContent) {
  TWarnings W;
  TRoot R(X3DHead + "Group { nosuchfield 1 }\n");
  EXPECT_EQ(R.Count(), 0);
  EXPECT_NE(W.Last().find("Invalid X3D node content (probably unknown or not allowed field, prototype or VRML "
                          "1.0-style children) inside \"Group\": got identifier (unquoted in X3D file) "
                          "\"nosuchfield\""),
            std::string::npos)
      << W.Last();
}

// ROUTE and EXPORT may stand between the nodes of a list. They are attached to the node that owns
// the field, here G, and do not count as children, so the list holds just E and F.
TEST(X3DClassicReader, StatementsAmongNodesOfAnMFNodeValue) {
  TWarnings W;
  TRoot R(X3DHead +
          "DEF G Group { children [ DEF E TestEvents {} ROUTE E.value_changed TO E.set_fraction\n"
          "  EXPORT E DEF F TestEvents {} ] }\n");
  ASSERT_EQ(R.Count(), 1);
  TX3DNode* G = R.Child(0);
  EXPECT_EQ(G->RoutesCount(), 1);
  EXPECT_EQ(G->ExportsCount(), 1);
  EXPECT_EQ(static_cast<TGroupNode*>(G)->FdChildren->Count(), 2);
  auto* Route = static_cast<TX3DRoute*>(G->Routes(0));
  // Both ends are resolved because E was bound before the ROUTE that names it.
  EXPECT_NE(Route->SourceEvent(), nullptr);
  EXPECT_NE(Route->DestinationEvent(), nullptr);
  EXPECT_EQ(W.Count(), 0u) << W.Last();
}

// The VRML 2.0 words (exposedField, eventIn) and the X3D ones (inputOutput, inputOnly) must lead
// to the same fields and events, so one set of checks runs over both roots.
TEST(X3DClassicReader, InterfaceDeclarationsInBothDialects) {
  TWarnings W;
  TRoot R2("#VRML V2.0 utf8\nTestScript { exposedField SFVec3f v 1 2 3 eventIn SFFloat f field MFString s [\"a\"] "
           "eventOut SFTime t }\n");
  TRoot R3(X3DHead + "TestScript { inputOutput SFVec3f v 1 2 3 inputOnly SFFloat f }\n");
  for (TX3DRootNode* Root : {R2.Node, R3.Node}) {
    ASSERT_EQ(Root->FdChildren->Count(), 1);
    TX3DNode* S = Root->FdChildren->Items(0);
    auto* V = dynamic_cast<TSFVec3f*>(S->Field("v"));
    ASSERT_NE(V, nullptr);
    EXPECT_TRUE(V->Exposed());
    EXPECT_TRUE(TVector3::PerfectlyEquals(V->Value(), TVector3(1, 2, 3)));
    TX3DEvent* F = S->AnyEvent("f", false);
    ASSERT_NE(F, nullptr);
    EXPECT_TRUE(F->InEvent());
    ASSERT_NE(S->InterfaceDeclarations(), nullptr);
    auto* D = static_cast<TX3DInterfaceDeclaration*>(S->InterfaceDeclarations()->Items(0));
    EXPECT_EQ(D->AccessType(), atInputOutput);
    // The field and its declaration refer to each other; a copy of the node must get a field of
    // its own, as checked below.
    EXPECT_EQ(V->ParentInterfaceDeclaration(), D);
    TX3DNode* Copy = S->DeepCopy();
    auto* VC = dynamic_cast<TSFVec3f*>(Copy->Field("v"));
    ASSERT_NE(VC, nullptr);
    EXPECT_NE(VC, V);
    EXPECT_TRUE(TVector3::PerfectlyEquals(VC->Value(), TVector3(1, 2, 3)));
    // The value in the declaration is the field's default, so 1 2 3 counts as default in the copy,
    // even though it is not zero.
    EXPECT_TRUE(VC->IsDefaultValue());
    delete Copy;
  }
  EXPECT_EQ(W.Count(), 0u) << W.Last();
  TRoot Bad(X3DHead + "TestScript { inputOutput SFNothing v }\n");
  EXPECT_NE(W.Last().find("Expected field type name (like SFVec2f etc.) but found SFNothing"), std::string::npos);
  // A Group takes no interface declarations, so the access type is refused like an unknown field
  // name.
  TRoot NotAllowed(X3DHead + "Group { inputOutput SFFloat v 1 }\n");
  EXPECT_NE(W.Last().find("Invalid X3D node content"), std::string::npos);
}

TEST(X3DClassicReader, UnitScaleAndAlternativeNames) {
  TWarnings W;
  TRoot R("#X3D V3.3 utf8\nPROFILE Full\nUNIT length centimetre 0.01\nUNIT angle degree 0.0174532925\n"
          "Switch { whichChoice 0 children [ Group { visible FALSE } ] }\n");
  // Only the length unit goes into Scale; the angle factor 0.0174532925 leaves it at 0.01.
  EXPECT_FLOAT_EQ(R->Scale, 0.01f);
  ASSERT_EQ(R.Count(), 1);
  TRoot V2("#VRML V2.0 utf8\nSwitch { choice [ Group {} Group {} ] }\n");
  ASSERT_EQ(V2.Count(), 1);
  EXPECT_EQ(static_cast<TSwitchNode*>(V2.Child(0))->FdChildren->Count(), 2);
  EXPECT_EQ(W.Count(), 0u) << W.Last();
}

TEST(X3DClassicReader, NestingTooDeepEndsWithTheSkipWarning) {
  TWarnings W;
  // Far beyond the limit: a reader that calls itself for each level without one would run out of
  // stack here instead of reporting an error.
  const int Depth = 100000;
  std::string Text = X3DHead + "Group {}\n";
  // Each level adds 19 characters to open and 4 to close, 23 in all, so 30 per level is enough to
  // avoid growing the string again.
  Text.reserve(Text.size() + Depth * 30);
  for (int I = 0; I < Depth; ++I) Text += "Group { children [\n";
  for (int I = 0; I < Depth; ++I) Text += "] }\n";
  TRoot R(Text);
  EXPECT_EQ(R.Count(), 1);
  EXPECT_NE(W.Last().find(SkipPrefix), std::string::npos);
  EXPECT_NE(W.Last().find("nested more than"), std::string::npos) << W.Last();
  // Deep but within the limit reads whole.
  std::string Ok = X3DHead;
  // Children are given without brackets here, so the single-node form of a list value is nested as
  // well. With the Group inside, the tree is 901 nodes deep.
  for (int I = 0; I < 900; ++I) Ok += "Transform { children ";
  Ok += "Group {}";
  for (int I = 0; I < 900; ++I) Ok += "}";
  W.Clear();
  TRoot R2(Ok);
  EXPECT_EQ(R2.Count(), 1);
  EXPECT_EQ(W.Count(), 0u) << W.Last();
}

// Prototype bodies have a limit of their own, with its own message, apart from the one on nested
// nodes.
TEST(X3DClassicReader, PrototypesNestedTooDeepEndWithTheSkipWarning) {
  TWarnings W;
  const int Depth = 20000;
  std::string Text = X3DHead + "Group {}\n";
  for (int I = 0; I < Depth; ++I) Text += "PROTO P" + std::to_string(I) + " [] { ";
  for (int I = 0; I < Depth; ++I) Text += "Group {} } ";
  TRoot R(Text);
  EXPECT_EQ(R.Count(), 1);
  EXPECT_NE(W.Last().find(SkipPrefix), std::string::npos);
  EXPECT_NE(W.Last().find("Prototypes nested more than"), std::string::npos) << W.Last();
  // Bodies within bodies, each holding nodes, within the limit.
  std::string Ok = X3DHead;
  // Each level opens a prototype body, a Transform and a list; the closing text below ends them in
  // the reverse order. The declarations add no nodes, so only the Group at the end is counted.
  for (int I = 0; I < 300; ++I) Ok += "PROTO P" + std::to_string(I) + " [] { Transform { children [ ";
  for (int I = 0; I < 300; ++I) Ok += "] } } ";
  Ok += "Group {}";
  W.Clear();
  TRoot R2(Ok);
  EXPECT_EQ(R2.Count(), 1);
  EXPECT_EQ(W.Count(), 0u) << W.Last();
}

// A node-valued field given twice replaces its nodes: the names given inside the first value go
// with them, so a later DEF binds afresh and a later USE names no node.
TEST(X3DClassicReader, FieldGivenTwiceDropsTheNamesOfItsFirstNodes) {
  // Count is the number of top-level nodes left after the read. Warning is a text expected exactly
  // once, or null when there must be no warning at all.
  struct TCase {
    const char* Body;
    int64_t Count;
    const char* Warning;
  };
  // In the list cases the old nodes and their names are gone before the new value is read. The
  // single-node proxy still warns, as its first Shape has the name when the second DEF comes. An
  // undefined USE in a list drops its Group (count 1), while in geometry it leaves the Shape
  // standing (count 2). The last case shows that a name nested deeper, B inside A, goes too.
  const TCase Cases[] = {
      {"Collision { children DEF A Shape { } children DEF A Shape { } }", 1, nullptr},
      {"Collision { proxy DEF A Shape { } proxy DEF A Shape { } } Group { children USE A }", 2, "used multiple times"},
      {"Group { children DEF A Group { } children [ ] } Group { children USE A }", 1, "Incorrect USE"},
      {"Shape { geometry DEF A Box { } geometry NULL } Shape { geometry USE A }", 2, "Incorrect USE"},
      {"Group { children DEF A Group { children DEF B Group { } } children [ ] } DEF B Group { } Group { children USE B }", 3,
       nullptr},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Body);
    TWarnings W;
    TRoot R(X3DHead + C.Body + "\n");
    EXPECT_EQ(R.Count(), C.Count);
    if (C.Warning)
      EXPECT_EQ(WarningsContaining(W, C.Warning), 1) << W.Last();
    else
      EXPECT_EQ(W.Count(), 0u) << W.Last();
  }
}

// Many named nodes freed while the file is read (the first value of a field given twice, XML
// elements that fit no field of their parent) leave the names of the others intact, at a cost that grows with
// the nodes, not with their square.
TEST(X3DClassicReader, ManyNamedNodesFreedWhileReading) {
  // Each text holds 10000 named nodes that stay and 20000 that are freed, the B nodes and the C
  // nodes inside them.
  const int N = 10000;
  const std::string Last = std::to_string(N - 1);
  std::string Classic = X3DHead, Xml = "<X3D version=\"4.0\" profile=\"Interchange\"><Scene>";
  for (int I = 0; I < N; ++I) {
    Classic += "DEF N" + std::to_string(I) + " Group { }\n";
    Xml += "<Group DEF=\"N" + std::to_string(I) + "\"/>";
  }
  Classic += "Group { children [";
  Xml += "<Shape>";
  for (int I = 0; I < N; ++I) {
    Classic += " DEF B" + std::to_string(I) + " Group { children DEF C" + std::to_string(I) + " Group { } }";
    Xml += "<Group DEF=\"B" + std::to_string(I) + "\"><Group DEF=\"C" + std::to_string(I) + "\"/></Group>";
  }
  // The empty second value frees all the B and C nodes. N7 and the last N must still be found
  // afterwards, while B5 must not.
  Classic += " ] children [ ] }\nGroup { children [ USE N7 USE N" + Last + " ] }\nGroup { children USE B5 }\n";
  Xml += "</Shape><Group><Group USE=\"N7\"/><Group USE=\"N" + Last + "\"/></Group><Group><Group USE=\"C5\"/></Group>"
         "</Scene></X3D>";
  for (const bool IsXml : {false, true}) {
    SCOPED_TRACE(IsXml ? "xml" : "classic");
    TWarnings W;
    const std::string& Text = IsXml ? Xml : Classic;
    RegisterTestNodeTypes();
    TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
    TX3DRootNode* Root =
        IsXml ? ReadX3DXmlStream(S, "file:///test.x3d") : ReadX3DClassicStream(S, "file:///test.x3dv");
    ASSERT_NE(Root, nullptr);
    // The N nodes come first, then the one that lost its children, then the one with the two uses
    // at index N + 1. The last Group is not counted on, since a refused USE in a classic list
    // drops its node.
    ASSERT_GE(Root->FdChildren->Count(), N + 2);
    auto* Uses = static_cast<TGroupNode*>(Root->FdChildren->Items(N + 1));
    ASSERT_EQ(Uses->FdChildren->Count(), 2);
    EXPECT_EQ(Uses->FdChildren->Items(0), Root->FdChildren->Items(7));
    EXPECT_EQ(Uses->FdChildren->Items(1), Root->FdChildren->Items(N - 1));
    // The USE of a freed name is refused.
    EXPECT_EQ(WarningsContaining(W, IsXml ? "\"C5\"" : "Incorrect USE"), 1) << W.Last();
    delete Root;
  }
}

// Without a known signature line no dialect can be chosen, so the exception reaches the caller; an
// empty text fails in the same way.
TEST(X3DClassicReader, SignatureErrorsReachTheCaller) {
  EXPECT_THROW(delete ReadText("not a vrml file\n"), EX3DClassicReadError);
  EXPECT_THROW(delete ReadText(""), EX3DClassicReadError);
}

}  // namespace
}  // namespace x3dtest
