// The writer, the XML reader, prototypes, the model formats, Inline and Anchor: exact texts of
// saved files, the XML reader's warnings and errors, prototype expansion and external
// prototypes, round trips of the fixtures in both encodings, Inline loops and chains, and that
// none of the loads reaches the network.
#include <fstream>
#include <set>
#include <sstream>

#include "X3DReaderTestUtils.h"
#include "files/FilesTestUtils.h"
#include "files/HttpTestServer.h"
#include "files/TavrelDownload.h"
#include "files/TavrelGzip.h"
#include "files/TavrelInternalHttp.h"
#include "x3d/fields/X3DNames.h"
#include "x3d/nodes/X3DImportExport.h"
#include "x3d/nodes/X3DNetworkingNodes.h"
#include "x3d/nodes/X3DPrototypes.h"
#include "x3d/nodes/X3DRoutes.h"
#include "x3d/nodes/X3DWriter.h"
#include "x3d/nodes/X3DXmlReader.h"
#include "x3d/nodes/generated/X3DNodesCore.h"
#include "x3d/nodes/generated/X3DNodesNetworking.h"
#include "x3d/nodes/generated/X3DNodesGrouping.h"
#include "x3d/nodes/generated/X3DNodesShape.h"
#include "x3d/nodes/generated/X3DNodesGeometry3D.h"
#include "x3d/nodes/generated/X3DNodesGeospatial.h"
#include "x3d/nodes/generated/X3DNodesLighting.h"
#include "x3d/nodes/generated/X3DNodesEngineExtensions.h"
#include "x3d/nodes/X3DGeneratedShadowMapNode.h"

namespace x3dtest {
namespace {

using tavrel::testing::TTempDir;

// Parses Text with the XML reader and gives back a root that the caller must delete or put in a
// unique_ptr. Node types are registered first because the reader looks elements up by type name,
// so a test that begins with this call needs no registration of its own. BaseUrl is what relative
// URLs in the scene are resolved against.
TX3DRootNode* ReadXml(const std::string& Text, const std::string& BaseUrl = "file:///test.x3d") {
  RegisterTestNodeTypes();
  TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
  return ReadX3DXmlStream(S, BaseUrl);
}

// Scene goes in as raw markup, so a test can pass malformed or unknown elements unchanged. Version
// is the complete attribute text rather than a number: "" leaves the attribute out altogether, and
// "version=\"3\"" gives a version with a single component.
std::string XmlDoc(const std::string& Scene, const std::string& Version = "version=\"4.0\"") {
  return "<?xml version=\"1.0\"?>\n<X3D profile=\"Interchange\" " + Version + "><Scene>" + Scene + "</Scene></X3D>";
}

// Binary mode keeps the bytes as given, so no platform turns "\n" into another line end. The
// stream closes when F goes out of scope, which means the file is complete on disk before a test
// loads it.
void WriteTextFile(const std::string& Path, const std::string& Text) {
  std::ofstream F(Path, std::ios::binary);
  F << Text;
}

bool Contains(const std::string& S, const std::string& Part) { return S.find(Part) != std::string::npos; }

// ---------------------------------------------------------------------------------------------
// Writer

TEST(X3DFileWriter, EmptyRootBuiltInCode) {
  RegisterTestNodeTypes();
  auto* Root = new TX3DRootNode();
  // Nothing set a version or a profile on this root, so the writer falls back to 4.1 and
  // Interchange. The whole text is compared and not just a part of it, which also fixes the CRLF
  // line ends and the blank line after each statement.
  EXPECT_EQ(Classic(Root), "#X3D V4.1 utf8\r\n\r\nPROFILE Interchange\r\n\r\n");
  const std::string X = Xml(Root);
  EXPECT_TRUE(Contains(X, "<X3D profile=\"Interchange\" version=\"4.1\"")) << X;
  // A scene with no children still gets an opening and a closing Scene tag on lines of their own,
  // not a self-closing element.
  EXPECT_TRUE(Contains(X, "</head>\r\n<Scene>\r\n</Scene>\r\n</X3D>\r\n")) << X;
  delete Root;
}

TEST(X3DFileWriter, XmlHeaderNamesTheVersionsDtdAndSchema) {
  RegisterTestNodeTypes();
  auto* Root = new TX3DRootNode();
  const std::string X = Xml(Root);
  // The version number appears in the public identifier, in the DTD address and in the schema
  // address below, so all of them have to change together when the default version changes.
  EXPECT_TRUE(Contains(X, "<!DOCTYPE X3D PUBLIC \"ISO//Web3D//DTD X3D 4.1//EN\" "
                          "\"https://www.web3d.org/specifications/x3d-4.1.dtd\">\r\n")) << X;
  EXPECT_TRUE(Contains(X, "xsd:noNamespaceSchemaLocation=\"https://www.web3d.org/specifications/x3d-4.1.xsd\">"))
      << X;
  delete Root;
}

// Two shorthands of the classic encoding. A node list with one child is written without brackets,
// and a route between inputOutput fields is written with the names of the events: the file says
// "translation" at both ends, while the save says translation_changed at the source and
// set_translation at the destination.
TEST(X3DFileWriter, SingleChildWithoutBracketsAndRoutesByEventNames) {
  TWarnings W;
  TX3DRootNode* Root = ReadText("#X3D V4.0 utf8\nPROFILE Interchange\n"
                                "DEF A Transform { children Group {} } DEF B Transform {} "
                                "ROUTE A.translation TO B.translation");
  const std::string S = Classic(Root);
  EXPECT_TRUE(Contains(S, "\tchildren Group {\r\n\t}\r\n")) << S;
  // The scene holds no other list that needs brackets, so one "[" anywhere in the output would
  // mean that the single child was bracketed.
  EXPECT_FALSE(Contains(S, "[")) << S;
  EXPECT_TRUE(Contains(S, "ROUTE A.translation_changed TO B.set_translation\r\n")) << S;
  delete Root;
}

TEST(X3DFileWriter, NamesThatAreNoX3DNamesAreEncoded) {
  RegisterTestNodeTypes();
  auto* Root = new TX3DRootNode();
  auto* G = new TGroupNode("my group", "");
  // The same node is added twice so that the save has to write the encoded name both in a DEF and
  // in a USE. If only one of them were encoded, the file could not be read back to a shared node.
  Root->FdChildren->Add(G);
  Root->FdChildren->Add(G);
  const std::string Encoded = EncodeX3DName("my group");
  // Guards the checks that follow: if the blank needed no encoding, they would pass without
  // testing anything.
  ASSERT_NE(Encoded, "my group");
  const std::string S = Classic(Root);
  EXPECT_TRUE(Contains(S, "DEF " + Encoded + " Group")) << S;
  EXPECT_TRUE(Contains(S, "USE " + Encoded)) << S;
  TX3DRootNode* Back = ReadText(S);
  ASSERT_EQ(Back->FdChildren->Count(), 2);
  // The reader undoes the encoding, so the name in memory is again the one with the blank. The
  // pointer comparison on the next line shows that USE gave the same node and not an equal copy.
  EXPECT_EQ(Back->FdChildren->Items(0)->X3DName(), "my group");
  EXPECT_EQ(Back->FdChildren->Items(0), Back->FdChildren->Items(1));
  delete Back;
  delete Root;
}

TEST(X3DFileWriter, VrmlRootsKeepOrSwitchTheirVersion) {
  TWarnings W;
  const std::string Text = "#VRML V2.0 utf8\nTransform { translation 1 2 3 }\n";
  TX3DRootNode* R = ReadText(Text, "file:///a.wrl");
  const std::string V = Vrml(R);
  // rfind with start position 0 can match only at the very beginning, so a result of 0 means
  // "starts with". The same idiom is used for the other header checks.
  EXPECT_EQ(V.rfind("#VRML V2.0 utf8\r\n\r\nTransform {", 0), 0u) << V;
  EXPECT_FALSE(Contains(V, "PROFILE"));
  // The same root saved as X3D moves from version 2.0 to 4.1 and gains the PROFILE statement that
  // X3D requires and VRML does not have.
  const std::string C = Classic(R);
  EXPECT_EQ(C.rfind("#X3D V4.1 utf8\r\n\r\nPROFILE Interchange\r\n\r\n", 0), 0u) << C;
  delete R;
  // The text is read again so that the XML save starts from a fresh VRML 2.0 root and not from one
  // that has already been through two other saves.
  TX3DRootNode* R2 = ReadText(Text, "file:///a.wrl");
  const std::string X = Xml(R2);
  EXPECT_TRUE(Contains(X, "version=\"4.1\"")) << X;
  EXPECT_TRUE(Contains(X, "<Transform\r\n\t\ttranslation=\"1 2 3\" />")) << X;
  delete R2;
}

// Saving with options changes the root: the generator is stored in its Meta. The first save sets
// "generator" to "first"; the second finds that value, moves it to "generator-previous" and stores
// "second". Both saves therefore have to use the same Root, while the stream's content does not
// matter here.
TEST(X3DFileWriter, GeneratorKeptWithThePrevious) {
  RegisterTestNodeTypes();
  auto* Root = new TX3DRootNode();
  TMemoryStream S;
  TX3DSaveOptions O{"first", ""};
  WriteX3DClassicStream(Root, S, &O);
  O.Generator = "second";
  WriteX3DClassicStream(Root, S, &O);
  EXPECT_EQ(Root->Meta["generator"], "second");
  EXPECT_EQ(Root->Meta["generator-previous"], "first");
  delete Root;
}

// VRML 1.0 has no conversion to X3D, so both X3D writers raise. They share one stream, and its
// size of 0 afterwards shows that neither put out even a header before raising.
TEST(X3DFileWriter, Vrml1AsX3DRaisesAndWritesNothing) {
  TWarnings W;
  TX3DRootNode* R = ReadText("#VRML V1.0 ascii\nSeparator { }\n", "file:///a.wrl");
  TMemoryStream S;
  EXPECT_THROW(WriteX3DClassicStream(R, S), EX3DError);
  EXPECT_THROW(WriteX3DXmlStream(R, S), EX3DError);
  EXPECT_EQ(S.Size(), 0);
  // The failed attempts leave the root usable: it can still be saved in its own version.
  EXPECT_EQ(Vrml(R).rfind("#VRML V1.0 ascii", 0), 0u);
  delete R;
}

// The scale goes through three readings: the classic source, the classic save, then the XML save
// of that second graph. Each step has to give 0.01 again; a unit applied twice would show up as
// 0.0001.
TEST(X3DFileWriter, LengthUnitRoundTrips) {
  TWarnings W;
  TX3DRootNode* R = ReadText("#X3D V4.0 utf8\nPROFILE Interchange\nUNIT length centimeter 0.01\nGroup {}\n");
  EXPECT_FLOAT_EQ(R->Scale, 0.01f);
  const std::string C = Classic(R);
  EXPECT_TRUE(Contains(C, "UNIT length centimeter 0.01\r\n")) << C;
  TX3DRootNode* Back = ReadText(C);
  EXPECT_FLOAT_EQ(Back->Scale, 0.01f);
  const std::string X = Xml(Back);
  EXPECT_TRUE(Contains(X, "<unit category=\"length\" name=\"centimeter\" conversionFactor=\"0.01\" />")) << X;
  TX3DRootNode* FromXml = ReadXml(X);
  EXPECT_FLOAT_EQ(FromXml->Scale, 0.01f);
  // Warnings collected by the earlier reads and saves are dropped, so that the count below belongs
  // to the VRML save alone.
  W.Clear();
  // Forcing version 2.0 sends the same graph to the VRML writer, which has no statement for the
  // unit and can only warn about the loss.
  R->ForceVersion = TX3DVersion{2, 0};
  Vrml(R);
  EXPECT_EQ(WarningsContaining(W, "VRML has no UNIT"), 1);
  delete FromXml;
  delete Back;
  delete R;
}

// ---------------------------------------------------------------------------------------------
// XML reader

TEST(X3DXmlReader, Versions) {
  TWarnings W;
  // The empty second argument leaves out the version attribute, which is tolerated: the reader
  // warns and goes on with 4.1.
  TX3DRootNode* R = ReadXml(XmlDoc("", ""));
  EXPECT_EQ(WarningsContaining(W, "Missing X3D version number, assuming 4.1"), 1);
  EXPECT_TRUE(R->HasForceVersion);
  EXPECT_EQ(R->ForceVersion, (TX3DVersion{4, 1}));
  delete R;
  W.Clear();
  // "2.0" is well formed but lower than any XML version of X3D, so it is replaced by 4.1 with a
  // warning. "3" below cannot be split into a major and a minor number, and that ends the load
  // with an exception.
  R = ReadXml(XmlDoc("", "version=\"2.0\""));
  EXPECT_EQ(WarningsContaining(W, "X3D version number too low (2.0)"), 1);
  EXPECT_EQ(R->ForceVersion, (TX3DVersion{4, 1}));
  delete R;
  // The delete inside the lambda only matters if the read unexpectedly succeeds: the root is then
  // released and the test fails on the message. The EXPECT_THROW lines use the same form.
  EXPECT_EQ(ThrownMessage<Exception>([] { delete ReadXml(XmlDoc("", "version=\"3\"")); }),
            "Invalid X3D version number, expected at least 2 components: \"3\"");
  // Three kinds of broken document and what they raise: a wrong root element fails a check, a
  // second Scene raises some Exception, and markup that ends too early raises the XML error type.
  EXPECT_THROW(delete ReadXml("<?xml version=\"1.0\"?><Other/>"), ECheckFailed);
  EXPECT_THROW(delete ReadXml("<X3D version=\"4.0\"><Scene/><Scene/></X3D>"), Exception);
  EXPECT_THROW(delete ReadXml("<X3D version=\"4.0\"><Scene>"), EX3DXmlError);
}

TEST(X3DXmlReader, ContainerFieldsAndSFNodeValues) {
  TWarnings W;
  // "foo" is no field of Transform, so the reader falls back to the Shape's own default,
  // "children", which Transform does have. The child is attached and the warning ends in
  // "succeeded".
  TX3DRootNode* R = ReadXml(XmlDoc("<Transform><Shape containerField=\"foo\"/></Transform>"));
  auto* T = static_cast<TTransformNode*>(R->FdChildren->Items(0));
  ASSERT_EQ(T->FdChildren->Count(), 1);
  EXPECT_EQ(T->FdChildren->Items(0)->X3DType(), "Shape");
  EXPECT_EQ(WarningsContaining(W, "X3D XML: containerField indicated unknown field name (\"foo\" by node \"Shape\" "
                                  "inside node \"Transform\"), using the default containerField value \"children\" "
                                  "succeeded"),
            1);
  delete R;
  W.Clear();
  // Box and Sphere both go to the single-valued geometry field. The later element wins, and the
  // replaced one is reported with a warning.
  R = ReadXml(XmlDoc("<Shape><Box/><Sphere/></Shape>"));
  auto* S = static_cast<TShapeNode*>(R->FdChildren->Items(0));
  ASSERT_NE(S->FdGeometry->Value(), nullptr);
  EXPECT_EQ(S->FdGeometry->Value()->X3DType(), "Sphere");
  EXPECT_EQ(WarningsContaining(W, "X3D XML: More than one value specified for SFNode field Shape.geometry"), 1)
      << W.Last();
  delete R;
  W.Clear();
  // Here the fallback fails too, as a Transform has no field that takes a Material by default. The
  // warning is therefore a different one from the Shape case above.
  R = ReadXml(XmlDoc("<Transform><Material DEF=\"M\" containerField=\"foo\"/></Transform>"));
  EXPECT_EQ(WarningsContaining(W, "Unknown X3D field name (indicated by containerField value) \"foo\""), 1);
  delete R;
  // Attributes: unknown ones warn; USE of a later DEF is skipped inside a node, raises at the top.
  W.Clear();
  R = ReadXml(XmlDoc("<Group><Group USE=\"Later\"/></Group><Transform DEF=\"Later\" bogus=\"1\"/>"));
  EXPECT_EQ(WarningsContaining(W, "Incorrect USE clause: node name \"Later\" undefined"), 1);
  EXPECT_EQ(WarningsContaining(W, "Unknown X3D field name (unhandled X3D XML attribute) \"bogus\" in node \"Transform\""),
            1);
  delete R;
  // At the top level the same undefined name ends the load with an exception, whereas inside the
  // Group above it was only a warning.
  EXPECT_THROW(delete ReadXml(XmlDoc("<Group USE=\"Nothing\"/>")), EX3DXmlNotAllowedError);
  W.Clear();
  // An element of unknown type is kept as a node under its own element name, so the scene around
  // it still loads; only a warning tells of it.
  R = ReadXml(XmlDoc("<Misspelt a=\"1\"><Box/></Misspelt>"));
  EXPECT_EQ(R->FdChildren->Items(0)->X3DType(), "Misspelt");
  EXPECT_EQ(WarningsContaining(W, "Unknown X3D node type \"Misspelt\""), 1);
  delete R;
}

// A declared SFNode field whose element names an ancestor still being read (as a saved Script
// that refers to its own parent) holds it as a weak link; the ancestor lives on in its parent.
TEST(X3DXmlReader, DeclaredFieldNamingItsAncestorIsAWeakLink) {
  // The Script-like node S sits in T, which sits in Outer. Its field "parent" names T and its
  // field "top" names Outer, and both elements are still open when the USE is met. T is used again
  // in a second Group, so it also has an ordinary parent that comes later in the file.
  TWarnings W;
  std::unique_ptr<TX3DRootNode> R(ReadXml(XmlDoc(
      "<Group DEF=\"Outer\"><Transform DEF=\"T\">"
      "<TestScript DEF=\"S\"><field accessType=\"initializeOnly\" type=\"SFNode\" name=\"parent\">"
      "<Transform USE=\"T\"/></field><field accessType=\"initializeOnly\" type=\"SFNode\" name=\"top\">"
      "<Group USE=\"Outer\"/></field></TestScript>"
      "</Transform></Group><Group><Transform USE=\"T\"/></Group>")));
  EXPECT_EQ(W.Count(), 0u) << W.Last();
  ASSERT_EQ(R->FdChildren->Count(), 2);
  auto* Outer = static_cast<TGroupNode*>(R->FdChildren->Items(0));
  ASSERT_EQ(Outer->FdChildren->Count(), 1);
  auto* T = static_cast<TTransformNode*>(Outer->FdChildren->Items(0));
  EXPECT_EQ(T->X3DName(), "T");
  // The second Group holds the very same T, so the weak links taken earlier did not stop the name
  // from being bound for normal use.
  EXPECT_EQ(static_cast<TGroupNode*>(R->FdChildren->Items(1))->FdChildren->Items(0), T);
  ASSERT_EQ(T->FdChildren->Count(), 1);
  TX3DNode* S = T->FdChildren->Items(0);
  // Holding either ancestor by a normal link would close a ring, T to S and back to T. Both levels
  // are checked because the direct parent and the grandparent are separate open elements.
  for (const auto& [Name, Node] : {std::pair<const char*, TX3DNode*>{"parent", T}, {"top", Outer}}) {
    auto* F = dynamic_cast<TSFNode*>(S->Field(Name));
    ASSERT_NE(F, nullptr) << Name;
    EXPECT_TRUE(F->WeakLink()) << Name;
    EXPECT_EQ(F->Value(), Node) << Name;
  }
}

// Attribute and containerField names reach the fields that the node's IndexOfField finds:
// alternative names, the same class met again, and fields declared in the file after the class's
// own.
TEST(X3DXmlReader, FieldNamesAsTheNodeFindsThem) {
  TWarnings W;
  // "render" is an alternative name of "visible", and "backTexture" one of "back". The two
  // Transforms use different names for the same field, so a lookup that remembers names by class
  // must cope with both. The Script declares its fields in the file, hence they come after the
  // fields of its class.
  TX3DRootNode* R = ReadXml(XmlDoc(
      "<Transform render='false'/><Transform visible='false' translation='1 2 3'/>"
      "<Shape render='false'><Appearance><ComposedCubeMapTexture><ImageTexture containerField='backTexture'/>"
      "<PixelTexture containerField='front'/></ComposedCubeMapTexture></Appearance></Shape>"
      "<Script><field name='target' type='SFNode' accessType='initializeOnly'/>"
      "<field name='list' type='MFNode' accessType='initializeOnly'/>"
      "<Transform containerField='target'/><Group containerField='list'/><Group containerField='list'/></Script>"));
  // An alternative name is accepted silently; a warning here would mean that the reader took it
  // for an unknown attribute or container field.
  EXPECT_TRUE(W.Items.empty()) << W.Last();
  ASSERT_EQ(R->FdChildren->Count(), 4);
  for (int I = 0; I < 3; ++I)
    EXPECT_FALSE(static_cast<TSFBool*>(R->FdChildren->Items(I)->Field("visible"))->Value()) << I;
  EXPECT_TRUE(TVector3::PerfectlyEquals(static_cast<TTransformNode*>(R->FdChildren->Items(1))->FdTranslation->Value(),
                                        TVector3{1, 2, 3}));
  auto* Shape = static_cast<TShapeNode*>(R->FdChildren->Items(2));
  ASSERT_NE(Shape->FdAppearance->Value(), nullptr);
  TX3DNode* Cube = static_cast<TSFNode*>(Shape->FdAppearance->Value()->Field("texture"))->Value();
  ASSERT_NE(Cube, nullptr);
  ASSERT_NE(static_cast<TSFNode*>(Cube->Field("back"))->Value(), nullptr);
  EXPECT_EQ(static_cast<TSFNode*>(Cube->Field("back"))->Value()->X3DType(), "ImageTexture");
  ASSERT_NE(static_cast<TSFNode*>(Cube->Field("front"))->Value(), nullptr);
  EXPECT_EQ(static_cast<TSFNode*>(Cube->Field("front"))->Value()->X3DType(), "PixelTexture");
  TX3DNode* Script = R->FdChildren->Items(3);
  ASSERT_NE(static_cast<TSFNode*>(Script->Field("target"))->Value(), nullptr);
  EXPECT_EQ(static_cast<TSFNode*>(Script->Field("target"))->Value()->X3DType(), "Transform");
  // The multi-valued declared field gathers both Groups, where a single-valued one such as
  // "target" would keep the last and warn.
  EXPECT_EQ(static_cast<TMFNode*>(Script->Field("list"))->Count(), 2);
  delete R;
  // Nodes of one class declaring different fields, with no attributes: each child reaches its
  // node's own declared field.
  W.Clear();
  // The two Scripts have the same class but different declarations: "b" is the second declared
  // field of the first, "c" the first declared field of the second. A position remembered for the
  // class and not checked against the node would put a child into the wrong field.
  R = ReadXml(XmlDoc("<Script><field name='a' type='SFNode' accessType='initializeOnly'/>"
                     "<field name='b' type='SFNode' accessType='initializeOnly'/><Group containerField='b'/></Script>"
                     "<Script><field name='c' type='SFNode' accessType='initializeOnly'/>"
                     "<Transform containerField='c'/></Script>"));
  EXPECT_TRUE(W.Items.empty()) << W.Last();
  ASSERT_EQ(R->FdChildren->Count(), 2);
  ASSERT_NE(static_cast<TSFNode*>(R->FdChildren->Items(0)->Field("b"))->Value(), nullptr);
  ASSERT_NE(static_cast<TSFNode*>(R->FdChildren->Items(1)->Field("c"))->Value(), nullptr);
  EXPECT_EQ(static_cast<TSFNode*>(R->FdChildren->Items(1)->Field("c"))->Value()->X3DType(), "Transform");
  delete R;
}

// The url attribute gives the first string and the CDATA text is added after it as the second, so
// the script source does not replace the file reference. A Box has no place for such text: it
// warns, and the load goes on.
TEST(X3DXmlReader, CDataSections) {
  TWarnings W;
  TX3DRootNode* R = ReadXml(XmlDoc("<Script url='\"a.js\"'><![CDATA[ecmascript: function f() {}]]></Script>"
                                   "<Shape><Box><![CDATA[x]]></Box></Shape>"));
  auto* Script = R->FdChildren->Items(0);
  auto* Url = static_cast<TMFString*>(Script->Field("url"));
  ASSERT_EQ(Url->Items().Count(), 2);
  EXPECT_EQ(Url->Items().Strings(1), "ecmascript: function f() {}");
  EXPECT_EQ(WarningsContaining(W, "X3D node Box doesn't allow CDATA section, but it's specified"), 1);
  delete R;
}

// The document type names an external DTD, and its internal part defines an entity that points to
// a local file. The title uses that entity, so if the parser expanded it, the file's text would
// turn up in the title.
TEST(X3DXmlReader, DoctypeAndEntitiesAreNotResolved) {
  TWarnings W;
  TX3DRootNode* R = ReadXml("<?xml version=\"1.0\"?>\n<!DOCTYPE X3D PUBLIC \"ISO//Web3D//DTD X3D 4.0//EN\" "
                            "\"http://127.0.0.1:9/x3d-4.0.dtd\" [ <!ENTITY e SYSTEM \"file:///etc/passwd\"> ]>\n"
                            "<X3D version=\"4.0\" profile=\"Interchange\"><Scene><WorldInfo title=\"&e;\"/></Scene></X3D>");
  auto* Info = static_cast<TWorldInfoNode*>(R->FdChildren->Items(0));
  // "root:" is text such a file is known to contain on Unix systems. The title is checked for the
  // absence of that text only, because its exact value depends on how the parser treats an
  // unexpanded entity.
  EXPECT_EQ(Info->FdTitle->Value().find("root:"), std::string::npos);
  delete R;
}

// The document is well formed, with 100000 Groups opened and closed, so the only reason to reject
// it is its depth. A recursive reader without a bound would run out of stack here, and that is a
// crash, not an exception that a caller can catch.
TEST(X3DXmlReader, DeepNestingEndsWithAnXmlError) {
  std::string Doc = "<X3D version=\"4.0\" profile=\"Interchange\"><Scene>";
  for (int I = 0; I < 100000; ++I) Doc += "<Group>";
  for (int I = 0; I < 100000; ++I) Doc += "</Group>";
  Doc += "</Scene></X3D>";
  EXPECT_THROW(delete ReadXml(Doc), EX3DXmlError);
}

TEST(X3DXmlReader, PrototypesNestedTooDeepEndWithAnXmlError) {
  // Two shapes of nesting: prototype directly inside prototype, and prototype, node, prototype in
  // turn. The second shows that the depth is still bounded when levels of the two kinds alternate;
  // a count that started afresh at each prototype body would miss it.
  for (const char* Element : {"ProtoDeclare", "Transform"}) {
    std::string Doc = "<X3D version=\"4.0\" profile=\"Interchange\"><Scene>";
    const bool Proto = std::string(Element) == "ProtoDeclare";
    for (int I = 0; I < 20000; ++I) {
      Doc += Proto ? "<ProtoDeclare name=\"P\"><ProtoBody>" : "<ProtoDeclare name=\"P\"><ProtoBody><Transform>";
    }
    for (int I = 0; I < 20000; ++I) Doc += Proto ? "</ProtoBody></ProtoDeclare>" : "</Transform></ProtoBody></ProtoDeclare>";
    Doc += "</Scene></X3D>";
    // Written out as try and catch because the message matters as well: an XML error of another
    // kind, such as one about syntax, must not pass for the depth limit.
    try {
      delete ReadXml(Doc);
      ADD_FAILURE() << Element;
    } catch (const EX3DXmlError& E) {
      EXPECT_NE(std::string(E.what()).find("nested more than"), std::string::npos) << E.what();
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Prototypes

const char* const ProtoClassic =
    "#X3D V4.0 utf8\nPROFILE Interchange\n"
    "PROTO Three [ inputOutput SFVec3f pos 1 2 3 inputOutput SFTime cycle 5 ] {\n"
    "  Transform { translation IS pos children Shape { geometry Box {} } }\n"
    "  DEF Clock TimeSensor { cycleInterval IS cycle loop TRUE }\n"
    "  DEF Mover PositionInterpolator { key [0 1] keyValue [0 0 0 1 1 1] }\n"
    "  ROUTE Clock.fraction_changed TO Mover.set_fraction\n"
    "}\n"
    "PROTO Empty [ ] { }\n"
    "DEF P Three { pos 4 5 6 }\n"
    "DEF E Empty { }\n";

// The instance P stands in the scene as the first node of the prototype's body. Its Transform
// takes the name "P" and the value 4 5 6 in place of the declared default 1 2 3, as "translation
// IS pos" passes the instance's value on.
TEST(X3DPrototypes, ThreeNodeBodyInstantiatesToTheFirst) {
  TWarnings W;
  TX3DRootNode* R = ReadText(ProtoClassic);
  ASSERT_EQ(R->FdChildren->Count(), 2);
  auto* T = dynamic_cast<TTransformNode*>(R->FdChildren->Items(0));
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->X3DName(), "P");
  EXPECT_TRUE(TVector3::PerfectlyEquals(T->FdTranslation->Value(), TVector3(4, 5, 6)));
  EXPECT_TRUE(T->IsPrototypeInstance());
  ASSERT_NE(T->PrototypeHelperNode(), nullptr);
  // The rest of the body has no place in the scene's children, so it lives in a helper root kept
  // by the first node: the TimeSensor and the interpolator, which makes two children, and the
  // route between them.
  auto* Helper = static_cast<TX3DRootNode*>(T->PrototypeHelperNode());
  ASSERT_EQ(Helper->FdChildren->Count(), 2);
  EXPECT_EQ(Helper->FdChildren->Items(0)->X3DType(), "TimeSensor");
  EXPECT_EQ(Helper->RoutesCount(), 1);
  auto* Route = static_cast<TX3DRoute*>(Helper->Routes(0));
  // Both ends are resolved, so the route of the expanded body is connected to actual events and is
  // not just a pair of names.
  EXPECT_NE(Route->SourceEvent(), nullptr);
  EXPECT_NE(Route->DestinationEvent(), nullptr);
  // The empty body: the prototype node stays, with the warning.
  EXPECT_NE(dynamic_cast<TX3DPrototypeNode*>(R->FdChildren->Items(1)), nullptr);
  EXPECT_EQ(WarningsContaining(W, "Prototype \"Empty\" has no nodes, cannot instantiate"), 1);
  // Saved as written: the instance, not its body.
  const std::string C = Classic(R);
  EXPECT_TRUE(Contains(C, "DEF P Three {\r\n\tpos 4 5 6\r\n}")) << C;
  EXPECT_FALSE(Contains(C, "translation 4 5 6")) << C;
  const std::string X = Xml(R);
  EXPECT_TRUE(Contains(X, "<ProtoInstance name=\"Three\" DEF=\"P\">")) << X;
  EXPECT_TRUE(Contains(X, "<fieldValue name=\"pos\"")) << X;
  delete R;
}

TEST(X3DPrototypes, XmlProtoInstanceIsAndFieldValues) {
  TWarnings W;
  // One right and one wrong name in each place: <IS> connects "size" and the unknown "nope", the
  // instance sets "sz" and the unknown "bogus". Each wrong name costs a warning, and the right
  // ones still take effect, so the Box gets 7 8 9 and not the default 1 1 1.
  TX3DRootNode* R = ReadXml(XmlDoc(
      "<ProtoDeclare name=\"Box2\"><ProtoInterface>"
      "<field accessType=\"inputOutput\" type=\"SFVec3f\" name=\"sz\" value=\"1 1 1\"/></ProtoInterface>"
      "<ProtoBody><Box><IS><connect nodeField=\"size\" protoField=\"sz\"/><connect nodeField=\"nope\" "
      "protoField=\"sz\"/></IS></Box></ProtoBody></ProtoDeclare>"
      "<Shape><ProtoInstance name=\"Box2\" containerField=\"geometry\"><fieldValue name=\"bogus\" value=\"1\"/>"
      "<fieldValue name=\"sz\" value=\"7 8 9\"/></ProtoInstance></Shape>"));
  auto* S = static_cast<TShapeNode*>(R->FdChildren->Items(0));
  auto* B = dynamic_cast<TBoxNode*>(S->FdGeometry->Value());
  ASSERT_NE(B, nullptr);
  EXPECT_TRUE(TVector3::PerfectlyEquals(B->FdSize->Value(), TVector3(7, 8, 9)));
  EXPECT_EQ(WarningsContaining(W, "X3D XML: <fieldValue> references unknown field name \"bogus\""), 1);
  EXPECT_EQ(WarningsContaining(W, "<connect> element \"nodeField\" doesn't indicate any known field/event name: \"nope\""),
            1);
  // sz comes second among the fieldValue elements, yet its position is 0: the unknown field before
  // it does not use up a position.
  EXPECT_EQ(B->PrototypeSourceNode()->Field("sz")->PositionInParent(), 0);
  // An unknown prototype, or an instance that names none, leaves nothing to build, so these raise
  // where wrong field names only warn.
  EXPECT_THROW(delete ReadXml(XmlDoc("<ProtoInstance name=\"Unknown\"/>")), EX3DXmlError);
  EXPECT_THROW(delete ReadXml(XmlDoc("<ProtoInstance/>")), EX3DXmlError);
  delete R;
}

// Each test gets a directory of its own, so file names may repeat between tests. Tests write their
// files first and then call Load, which goes through LoadNode with a file URL, the path that picks
// the reader by format. The returned root belongs to the test.
class X3DFiles : public ::testing::Test {
 protected:
  // LoadNode is called directly here, without the ReadXml helper that would register the node
  // types.
  void SetUp() override { RegisterTestNodeTypes(); }
  std::string Url(const std::string& Name) { return FilenameToFileUrl(Dir / Name); }
  TX3DRootNode* Load(const std::string& Name) { return static_cast<TX3DRootNode*>(LoadNode(Url(Name))); }
  TTempDir Dir;
};

// Three ways to find an external prototype: a list of URLs tried in order, a URL whose anchor
// picks a prototype by name, and a URN that stands for a built-in node. First comes before Red in
// the library, so getting a Material proves that the anchor was followed.
TEST_F(X3DFiles, ExternalPrototypesByUrlAnchorAndUrn) {
  WriteTextFile(Dir / "lib.x3dv",
                "#X3D V4.0 utf8\nPROFILE Interchange\n"
                "PROTO First [ ] { Group {} }\n"
                "PROTO Red [ inputOutput SFColor c 1 0 0 ] { Material { diffuseColor IS c } }\n");
  WriteTextFile(Dir / "main.x3dv",
                "#X3D V4.0 utf8\nPROFILE Interchange\n"
                "EXTERNPROTO Red [ inputOutput SFColor c ] [ \"missing.x3dv#Red\" \"lib.x3dv#Red\" ]\n"
                "EXTERNPROTO Nope [ ] \"lib.x3dv#Nope\"\n"
                "EXTERNPROTO MyBox [ inputOutput SFVec3f size ] \"urn:web3d:x3d:node:Box\"\n"
                "Shape { appearance Appearance { material Red { c 0 1 0 } } geometry MyBox { size 2 2 2 } }\n"
                "Nope { }\n");
  TWarnings W;
  TX3DRootNode* R = Load("main.x3dv");
  auto* S = static_cast<TShapeNode*>(R->FdChildren->Items(0));
  auto* A = static_cast<TAppearanceNode*>(S->FdAppearance->Value());
  auto* M = dynamic_cast<TMaterialNode*>(A->FdMaterial->Value());
  ASSERT_NE(M, nullptr);
  // The instance's c 0 1 0 reaches diffuseColor through the IS clause inside the library file,
  // whose own default is 1 0 0.
  EXPECT_TRUE(TVector3::PerfectlyEquals(M->FdDiffuseColor->Value(), TVector3(0, 1, 0)));
  auto* B = dynamic_cast<TBoxNode*>(S->FdGeometry->Value());
  ASSERT_NE(B, nullptr);
  EXPECT_TRUE(TVector3::PerfectlyEquals(B->FdSize->Value(), TVector3(2, 2, 2)));
  // The failed first URL is reported even though the second one succeeds. The searched text ends
  // with ": " because the reason follows, and that part is left open.
  EXPECT_EQ(WarningsContaining(W, "Cannot load external prototype from URL \"" + Url("missing.x3dv") + "\": "), 1);
  // The library itself loads, but has no such prototype. That gives one warning when the
  // declaration is resolved and another when the scene tries to create an instance.
  EXPECT_EQ(WarningsContaining(W, "No PROTO named \"Nope\" found"), 1);
  EXPECT_EQ(WarningsContaining(W, "External prototype \"Nope\" cannot be loaded, so cannot instantiate nodes using it"), 1);
  delete R;
}

// The node has three names on its way: "Door" in its own file, "MainDoor" as exported and "D" as
// imported. The route is written with the last one, and has to end at the node that is really
// called "Door".
TEST_F(X3DFiles, ImportAndExportAcrossTwoFiles) {
  WriteTextFile(Dir / "door.x3dv",
                "#X3D V4.0 utf8\nPROFILE Interchange\nDEF Door Transform {}\nEXPORT Door AS MainDoor\n");
  WriteTextFile(Dir / "house.x3dv",
                "#X3D V4.0 utf8\nPROFILE Interchange\n"
                "DEF H Inline { url \"door.x3dv\" }\n"
                "IMPORT H.MainDoor AS D\n"
                "DEF Mover Transform {}\n"
                "ROUTE Mover.translation_changed TO D.set_translation\n");
  TWarnings W;
  TX3DRootNode* R = Load("house.x3dv");
  EXPECT_EQ(W.Count(), 0u) << W.Last();
  auto* Route = static_cast<TX3DRoute*>(R->Routes(0));
  ASSERT_NE(Route->DestinationNode(), nullptr);
  EXPECT_EQ(Route->DestinationNode()->X3DName(), "Door");
  auto* I = static_cast<TInlineNode*>(R->FdChildren->Items(0));
  // The Inline is already loaded when Load returns. The import needs that, as the name MainDoor
  // exists only inside the inlined file.
  EXPECT_TRUE(I->Loaded());
  EXPECT_FALSE(Contains(Classic(R), "Door Transform")) << "Inline content is not saved";
  delete R;
}

TEST_F(X3DFiles, InlinesThatIncludeThemselvesAndLongChains) {
  WriteTextFile(Dir / "self.x3dv", "#X3D V4.0 utf8\nPROFILE Interchange\nDEF I Inline { url \"self.x3dv\" }\n");
  WriteTextFile(Dir / "a.x3dv", "#X3D V4.0 utf8\nPROFILE Interchange\nInline { url \"b.x3dv\" }\n");
  WriteTextFile(Dir / "b.x3dv", "#X3D V4.0 utf8\nPROFILE Interchange\nInline { url \"a.x3dv\" }\n");
  // A chain of 80 files in which c0 includes c1 and so on. The Inlines have DEF names, so each is
  // loaded while its file is being read, and the whole chain is followed within a single Load.
  for (int I = 0; I < 80; ++I)
    WriteTextFile(Dir / ("c" + std::to_string(I) + ".x3dv"), "#X3D V4.0 utf8\nPROFILE Interchange\nDEF I Inline { url \"c" +
                                                                 std::to_string(I + 1) + ".x3dv\" }\n");
  TWarnings W;
  TX3DRootNode* R = Load("self.x3dv");
  auto* I = static_cast<TInlineNode*>(R->FdChildren->Items(0));
  // Loaded tells that the attempt is over, not that it succeeded: the content stays null because
  // the file was refused as its own ancestor.
  EXPECT_TRUE(I->Loaded());
  EXPECT_EQ(I->Inlined(), nullptr);
  EXPECT_EQ(WarningsContaining(W, "when loading inline file from URL"), 1) << W.Last();
  EXPECT_EQ(WarningsContaining(W, "includes itself"), 1) << W.Last();
  delete R;
  // Without DEF names the Inlines load at traversal.
  W.Clear();
  R = Load("a.x3dv");
  // Loads one level after another until an Inline has no content, and counts the Inlines visited.
  // For a.x3dv: its Inline brings in b (1), the Inline in b asks for a, which is among its
  // ancestors and is refused (2), and the loop ends with 2.
  auto Walk = [](TX3DNode* Root) {
    int Depth = 0;
    for (TX3DNode* N = Root; N;) {
      auto* Inl = dynamic_cast<TInlineNode*>(static_cast<TX3DRootNode*>(N)->FdChildren->Items(0));
      Inl->LoadInlined(false);
      N = Inl->Inlined();
      ++Depth;
    }
    return Depth;
  };
  EXPECT_EQ(Walk(R), 2);
  EXPECT_EQ(WarningsContaining(W, "includes itself"), 1) << W.Last();
  delete R;
  W.Clear();
  R = Load("c0.x3dv");
  // The limit is reached before the chain ends. One warning in total means that the outer levels
  // do not report the same refusal again on the way back.
  EXPECT_EQ(WarningsContaining(W, "Inline files nested deeper than"), 1) << W.Last();
  delete R;
}

TEST_F(X3DFiles, LoadsNeverReachTheNetworkOnTheirOwn) {
  // The test is about the default setting. If another test had left downloads enabled, the counts
  // below would say nothing about it.
  ASSERT_FALSE(EnableBlockingDownloads);
  // A real local server, so that a download attempted by mistake would arrive and be counted
  // instead of failing unnoticed.
  tavrel::testing::TTestHttpServer Server;
  WriteTextFile(Dir / "net.x3dv", "#X3D V4.0 utf8\nPROFILE Interchange\n"
                                  "EXTERNPROTO P [ ] \"" + Server.Url("/p.x3dv") + "\"\n"
                                  "DEF I Inline { url \"" + Server.Url("/i.x3dv") + "\" }\n"
                                  "Inline { url \"" + Server.Url("/j.x3dv") + "\" }\n");
  TWarnings W;
  TX3DRootNode* R = Load("net.x3dv");
  // The Inline with a DEF name was tried during Load, but the one without a name has to be asked
  // explicitly. It is child 1, as the EXTERNPROTO is not among the children. Together they make
  // the two Inline warnings expected below.
  static_cast<TInlineNode*>(R->FdChildren->Items(1))->LoadInlined(false);
  EXPECT_EQ(WarningsContaining(W, "Cannot load external prototype from URL"), 1);
  EXPECT_EQ(WarningsContaining(W, "when loading inline file from URL"), 2);
  EXPECT_EQ(Server.Requests(), 0);
  delete R;
}

namespace {

// Compresses in memory. Finish has to run before the bytes are taken, because the end of the gzip
// data is only written then. The memory stream belongs to G, so the result is copied into a string
// before G goes away.
std::string Gzipped(const std::string& Text) {
  TGZFileStream G(std::make_unique<TMemoryStream>(), true);
  G.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
  G.Finish();
  auto& M = static_cast<TMemoryStream&>(G.Source());
  return std::string(reinterpret_cast<const char*>(M.Memory()), static_cast<size_t>(M.Size()));
}

// The download limits for one test; restored at its end.
struct TDownloadLimitsScope {
  // The current limits are copied when the object is created, so it has to be declared before a
  // test changes them.
  int64_t Bytes = MaxDownloadBytes;
  int Stall = HttpStallTimeoutSeconds;
  // Runs on an early return from a failed ASSERT too. Besides the two limits it switches downloads
  // off again, which LoadsNeverReachTheNetworkOnTheirOwn relies on, and clears the memory of dead
  // hosts, as a host marked by one test would make later downloads from it fail at once.
  ~TDownloadLimitsScope() {
    MaxDownloadBytes = Bytes;
    HttpStallTimeoutSeconds = Stall;
    EnableBlockingDownloads = false;
    ForgetDeadHttpHosts();
  }
};

// Loads every Inline among the root's direct children and counts those that ended up with content.
// The explicit load is needed because Inlines without DEF names are not fetched while the file is
// read; other children are skipped by the cast.
int LoadedInlines(TX3DRootNode* R) {
  int N = 0;
  for (int32_t I = 0; I < R->FdChildren->Count(); ++I)
    if (auto* In = dynamic_cast<TInlineNode*>(R->FdChildren->Items(I))) {
      In->LoadInlined(false);
      N += In->Inlined() != nullptr;
    }
  return N;
}

}  // namespace

// A scene whose Inlines point at a host that accepts connections and never answers: the first
// waits out the stall time, the others of that host fail at once, and the rest of the scene loads.
TEST_F(X3DFiles, InlinesOfADeadHostDoNotEachWaitTheirTimeout) {
  tavrel::testing::TTestHttpServer Server;
  TDownloadLimitsScope Limits;
  // One second keeps the test short and gives the figure expected in the warning text below.
  HttpStallTimeoutSeconds = 1;
  EnableBlockingDownloads = true;
  std::string Text = "#X3D V4.0 utf8\nPROFILE Interchange\n";
  for (int I = 1; I <= 4; ++I) {
    const std::string Path = "/silent" + std::to_string(I) + ".x3dv";
    Server.ServeRaw(Path, {"", "", 0, 0, true});
    Text += "Inline { url \"" + Server.Url(Path) + "\" }\n";
  }
  WriteTextFile(Dir / "local.x3dv", "#X3D V4.0 utf8\nPROFILE Interchange\nGroup { }\n");
  WriteTextFile(Dir / "dead.x3dv", Text + "Inline { url \"local.x3dv\" }\n");
  TWarnings W;
  const auto Before = std::chrono::steady_clock::now();
  TX3DRootNode* R = Load("dead.x3dv");
  EXPECT_EQ(LoadedInlines(R), 1);
  // Waiting for all four silent Inlines would take at least 4 seconds. The bound leaves room for
  // one stall of 1 second plus slow machines, and the warning counts below settle that there was
  // exactly one.
  EXPECT_LT(std::chrono::steady_clock::now() - Before, std::chrono::milliseconds(2500));
  // All four remote Inlines fail, for two different reasons: one waited and timed out, three were
  // refused because of it. The request count of 1 confirms that those three never got to the
  // server.
  EXPECT_EQ(WarningsContaining(W, "when loading inline file from URL"), 4);
  EXPECT_EQ(WarningsContaining(W, "No data received for 1 seconds"), 1);
  EXPECT_EQ(WarningsContaining(W, "did not answer an earlier download in time"), 3);
  EXPECT_EQ(Server.Requests(), 1);
  delete R;
}

// A gzip-compressed model is bounded in what it decompresses to, and a classic model compressed
// without saying so in its name is decompressed from the one download.
TEST_F(X3DFiles, CompressedModelsOverHttpAreBoundedAndFetchedOnce) {
  tavrel::testing::TTestHttpServer Server;
  TDownloadLimitsScope Limits;
  // The limit sits between the two sizes of the first file: 1 << 20 is 1048576 bytes of "x",
  // sixteen times 65536, while a run of one repeated byte compresses to around a thousandth of
  // that. The download itself passes, so only the bound on decompressed data can stop it.
  MaxDownloadBytes = 65536;
  EnableBlockingDownloads = true;
  const std::string Small = "#VRML V2.0 utf8\nDEF Packed Transform { }\n";
  Server.Serve("/bomb.x3dv.gz", 200,
               Gzipped("#X3D V4.0 utf8\nPROFILE Interchange\n#" + std::string(1 << 20, 'x') + "\nGroup { }\n"));
  // Neither the name nor the address says that this file is compressed; the loader has to notice
  // it from the content.
  Server.Serve("/packed.wrl", 200, Gzipped(Small));
  WriteTextFile(Dir / "gz.x3dv", "#X3D V4.0 utf8\nPROFILE Interchange\n"
                                 "Inline { url \"" + Server.Url("/bomb.x3dv.gz") + "\" }\n"
                                 "Inline { url \"" + Server.Url("/packed.wrl") + "\" }\n"
                                 "DEF After Group { }\n");
  TWarnings W;
  TX3DRootNode* R = Load("gz.x3dv");
  // Only packed.wrl gives content; the oversized model stays empty.
  EXPECT_EQ(LoadedInlines(R), 1);
  EXPECT_EQ(WarningsContaining(W, "Decompressed data of \"" + Server.Url("/bomb.x3dv.gz") +
                                      "\" is larger than the download limit of 65536 bytes (MaxDownloadBytes)"),
            1)
      << W.Last();
  EXPECT_EQ(WarningsContaining(W, "Server reports generic MIME type"), 2);  // the test server's type
  // The total is two MIME type warnings plus one for the size, so nothing else was reported, for
  // example about the compressed data of packed.wrl.
  EXPECT_EQ(W.Count(), 3u) << W.Last();
  EXPECT_EQ(Server.Requests(), 2);  // each URL once
  ASSERT_EQ(R->FdChildren->Count(), 3);
  EXPECT_EQ(R->FdChildren->Items(2)->X3DName(), "After");
  delete R;
}

TEST_F(X3DFiles, ModelFormatsInOrderAndTheirWriters) {
  // The list of formats may hold others as well, so it is reduced to the Inventor and model types
  // before the order is compared. The first MIME type of a format stands for it.
  std::vector<std::string> Mimes;
  for (const TModelFormat& F : ModelFormats())
    if (F.MimeTypes[0] == "application/x-inventor" || HasPrefix("model/", F.MimeTypes[0], false))
      Mimes.push_back(F.MimeTypes[0]);
  EXPECT_EQ(Mimes, (std::vector<std::string>{"application/x-inventor", "model/vrml", "model/x3d+vrml", "model/x3d+xml"}));
  // An empty Save function marks a format that can be read but not written.
  EXPECT_FALSE(FindModelFormat("application/x-inventor")->Save);
  EXPECT_TRUE(FindModelFormat("model/x3d+xml")->ForceMemoryStream);
  EXPECT_FALSE(FindModelFormat("model/vrml")->ForceMemoryStream);
  WriteTextFile(Dir / "v.wrl", "#VRML V2.0 utf8\nGroup {}\n");
  TX3DRootNode* R = Load("v.wrl");
  TMemoryStream S;
  SaveNode(R, S, "model/vrml");
  // 15 is the length of "#VRML V2.0 utf8"; the rest of the stream is not looked at.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(S.Memory()), 15), "#VRML V2.0 utf8");
  TMemoryStream X;
  SaveNode(R, X, "model/x3d+xml");
  WriteTextFile(Dir / "v.x3d", std::string(reinterpret_cast<const char*>(X.Memory()), static_cast<size_t>(X.Size())));
  TX3DRootNode* R2 = Load("v.x3d");
  // The VRML 2.0 scene became 4.1 when it was saved as XML, and the file says so when it is loaded
  // through the format list again.
  EXPECT_EQ(R2->ForceVersion, (TX3DVersion{4, 1}));
  EXPECT_EQ(R2->FdChildren->Items(0)->X3DType(), "Group");
  delete R2;
  delete R;
}

// ---------------------------------------------------------------------------------------------
// Round trips

// The graph's classic text with every position forgotten: items in declaration order, so that
// the same graph read from either encoding gives the same text.
void ForgetPositions(TX3DNode* Node, std::set<TX3DNode*>& Done) {
  // Done does two jobs: a node used in several places is handled once, and a graph with links back
  // to an ancestor ends instead of recursing forever. Null field values stop here too, so the
  // calls below need no checks.
  if (!Node || !Done.insert(Node).second) return;
  // -1 stands for "no position". Positions count the statements of the file that was read, so they
  // can differ between encodings while the graph is the same.
  Node->SetPositionInParent(-1);
  for (int32_t I = 0; I < Node->FieldsCount(); ++I) Node->Fields(I)->SetPositionInParent(-1);
  for (int32_t I = 0; I < Node->EventsCount(); ++I) Node->Events(I)->SetPositionInParent(-1);
  for (int32_t I = 0; I < Node->RoutesCount(); ++I) Node->Routes(I)->SetPositionInParent(-1);
  // A prototype's body cannot be reached through the node fields, so it is visited separately. The
  // cast leaves out prototypes of other kinds, for which only their own position is cleared.
  for (int32_t I = 0; I < Node->PrototypesCount(); ++I) {
    Node->Prototypes(I)->SetPositionInParent(-1);
    if (auto* P = dynamic_cast<TX3DPrototype*>(Node->Prototypes(I))) ForgetPositions(P->Node(), Done);
  }
  for (int32_t I = 0; I < Node->Vrml1ChildrenCount(); ++I) ForgetPositions(Node->Vrml1Child(I), Done);
  for (int32_t I = 0; I < Node->SFNodeFieldsCount(); ++I) ForgetPositions(Node->SFNodeFields(I)->Value(), Done);
  for (int32_t I = 0; I < Node->MFNodeFieldsCount(); ++I)
    for (int32_t J = 0; J < Node->MFNodeFields(I)->Count(); ++J) ForgetPositions(Node->MFNodeFields(I)->Items(J), Done);
  // An expanded instance is saved from its source node, not from the node that stands in the
  // scene, so positions left in the source would still change the text.
  if (Node->PrototypeSourceNode()) ForgetPositions(Node->PrototypeSourceNode(), Done);
}
// This wipes the positions from the graph for good. Take any save that must show the original
// statement order before calling it.
std::string CanonicalDump(TX3DRootNode* Root) {
  std::set<TX3DNode*> Done;
  ForgetPositions(Root, Done);
  return Classic(Root);
}

TEST(X3DRoundTrip, FixturesInBothEncodingsAreStable) {
  TWarnings W;
  const std::string External = "#X3D V4.0 utf8\nPROFILE Interchange\n"
                               "EXTERNPROTO MyBox [ inputOutput SFVec3f size ] [ \"urn:web3d:x3d:node:Box\" ]\n"
                               "EXTERNPROTO Far [ inputOutput SFFloat f ] \"missing.x3dv#Far\"\n"
                               "Shape { geometry MyBox { size 2 3 4 } }\n"
                               "DEF F Far { f 2 }\n";
  std::vector<std::string> Texts = {FileText("vrml2.wrl"), FileText("x3d.x3dv"), ProtoClassic, External,
                                    FileText("proto_bodies.wrl")};
  // The first save may tidy up the hand-written source, so it is not compared with anything. From
  // then on the text must not change: the second pass reads the first save, the third reads the
  // second, and these last two results have to be equal.
  for (size_t I = 0; I < Texts.size(); ++I) {
    SCOPED_TRACE(I);
    // Classic: read and written three times.
    std::string C[3];
    std::string Text = Texts[I];
    for (int Pass = 0; Pass < 3; ++Pass) {
      TX3DRootNode* R = ReadText(Text, "file:///data/x.x3dv");
      C[Pass] = Classic(R);
      Text = C[Pass];
      delete R;
    }
    EXPECT_EQ(C[1], C[2]);
    // XML: the same, starting from the classic file.
    std::string X[3];
    // The XML chain starts from the graph of the original text, not from a classic save, so
    // something lost by the classic writer would show in the comparison of the two graphs.
    TX3DRootNode* R0 = ReadText(Texts[I], "file:///data/x.x3dv");
    Text = Xml(R0);
    delete R0;
    for (int Pass = 0; Pass < 3; ++Pass) {
      TX3DRootNode* R = ReadXml(Text, "file:///data/x.x3d");
      X[Pass] = Xml(R);
      Text = X[Pass];
      // Compared in the last pass only, and after X[Pass] was taken, because CanonicalDump removes
      // the positions that the XML save needs.
      if (Pass == 2) {
        TX3DRootNode* FromClassic = ReadText(C[2], "file:///data/x.x3dv");
        EXPECT_EQ(CanonicalDump(R), CanonicalDump(FromClassic)) << "classic and XML give the same graph";
        delete FromClassic;
      }
      delete R;
    }
    EXPECT_EQ(X[1], X[2]);
  }
}

// Text (classic when it starts with "#", else XML) read, saved in the classic or the XML
// encoding, read and saved again: the saves are equal, and the graph read back is the one read
// first (unless GraphKept is false: the save replaced what its encoding cannot hold). The first
// save warns SaveWarnings times, the second, of what the first wrote, never. Answers the first.
std::string SaveReadSave(const std::string& Text, bool ToXml, size_t SaveWarnings, bool GraphKept = true) {
  SCOPED_TRACE(ToXml ? "XML" : "classic");
  TWarnings W;
  // VRML and classic X3D headers both begin with "#", which no XML document does, so the first
  // character is enough to choose the reader.
  auto Read = [](const std::string& T) { return T.rfind('#', 0) == 0 ? ReadText(T) : ReadXml(T); };
  std::unique_ptr<TX3DRootNode> First(Read(Text));
  // Reading may warn for its own reasons, such as a missing external file or a dropped IMPORT.
  // Clearing here and before the second save makes both counts speak of saving alone.
  W.Clear();
  const std::string Save1 = ToXml ? Xml(First.get()) : Classic(First.get());
  EXPECT_EQ(W.Count(), SaveWarnings) << W.Last();
  std::unique_ptr<TX3DRootNode> Second(Read(Save1));
  W.Clear();
  const std::string Save2 = ToXml ? Xml(Second.get()) : Classic(Second.get());
  EXPECT_EQ(W.Count(), 0u) << W.Last();
  EXPECT_EQ(Save1, Save2);
  // The dumps come last, as they strip the positions from both graphs and would otherwise alter
  // the saves compared above.
  if (GraphKept) {
    EXPECT_EQ(CanonicalDump(First.get()), CanonicalDump(Second.get())) << Save1;
  }
  return Save1;
}

// What the writer writes reads back to the same graph and the same text, in both encodings: a
// name that an encoding cannot hold is written in the name encoding, a value is replaced (with
// one warning), statements keep their order.
TEST(X3DRoundTrip, SavedFilesReadBackAsTheyWereRead) {
  const std::string Head = "#X3D V4.0 utf8\nPROFILE Interchange\n";
  struct TCase {
    std::string Text;
    size_t SaveWarnings;  // of the first save, in either encoding
  };
  // Every case is saved in both encodings with the same number of warnings, whichever encoding its
  // text is in. Entries 4, 5 and 6 are used again by index below the loop, so new cases belong at
  // the end, or the indices have to be adapted.
  const TCase Cases[] = {
      // A TAB in strings, which XML attribute values would read back as a space.
      {Head + "WorldInfo { title \"a\tb\" info [ \"c\t\" \"\td\" ] }\nScript { url \"ecmascript:\tf()\" }\n"
              "Shape { geometry Text { string \"e\tf\" } }\n",
       0},
      // The second of two Viewpoints, used again inside a later Group, stays second.
      {Head + "WorldInfo {}\nDEF V1 Viewpoint { description \"one\" }\nDEF V2 Viewpoint { description \"two\" }\n"
              "Group { children USE V2 }\n",
       0},
      {XmlDoc("<WorldInfo/><Viewpoint DEF='V1' description='one'/><Viewpoint DEF='V2' description='two'/>"
              "<Group><Viewpoint USE='V2'/></Group>"),
       0},
      // A node defined inside a Group and used at the top level after a route, and one used
      // twice at the top level.
      {Head + "Group { children DEF S Shape {} }\nDEF A Transform {}\nDEF B Transform {}\n"
              "ROUTE A.translation TO B.translation\nUSE S\nUSE A\n",
       0},
      // Unknown node types whose names one of the encodings cannot hold.
      {Head + "Navigatio~Info {}\nDEF N Transform { children Worl$Info {} }\n", 0},
      {XmlDoc("<Worl:Info/><TRUE/>"), 0},
      // Profile, component and unit names that are no names; single-precision values beyond
      // the largest float.
      {"<?xml version=\"1.0\"?>\n<X3D profile=\"Inter change\" version=\"4.0\"><head>"
       "<component name='a b' level='1'/><unit category='length' name='my unit' conversionFactor='2'/></head>"
       "<Scene><Transform scale='1e39 1 -1e39'/></Scene></X3D>",
       5},
      // The sign of -0.
      {Head + "Transform { translation -0 1 2 scale 2 -0.0 1 }\n", 0},
      {XmlDoc("<Transform translation='-0 1 2' scale='2 -0.0 1'/>"), 0},
      // An IMPORT with an empty name: dropped when read.
      {XmlDoc("<IMPORT inlineDEF='' importedDEF='x'/><Group/>"), 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    SaveReadSave(C.Text, false, C.SaveWarnings);
    SaveReadSave(C.Text, true, C.SaveWarnings);
  }
  // What is written in place of what an encoding cannot hold.
  const std::string Large = SaveReadSave(Cases[6].Text, false, 5);
  EXPECT_TRUE(Contains(Large, "PROFILE Interchange\r\n\r\nUNIT length scaled 2\r\n")) << Large;
  EXPECT_TRUE(Contains(Large, "scale 3.40282346638529e+38 1 -3.40282346638529e+38\r\n")) << Large;
  // The encoding puts a character's decimal code between two marks. For XML the marks are dots:
  // "~" is 126, giving Navigatio.126.Info, and "$" is 36, giving Worl.36.Info. "$" itself cannot
  // be the mark there, since XML names may not contain it.
  const std::string Unknown = SaveReadSave(Cases[4].Text, true, 0);
  EXPECT_TRUE(Contains(Unknown, "<TavrelEncoded_Navigatio.126.Info />")) << Unknown;
  EXPECT_TRUE(Contains(Unknown, "<TavrelEncoded_Worl.36.Info")) << Unknown;
  // In the classic encoding the marks are "$", so ":" with code 58 becomes $58$. TRUE has no
  // forbidden character at all: it is a keyword, and the prefix alone is enough to tell it from
  // one.
  const std::string Keyword = SaveReadSave(Cases[5].Text, false, 0);
  EXPECT_TRUE(Contains(Keyword, "TavrelEncoded_Worl$58$Info {")) << Keyword;
  EXPECT_TRUE(Contains(Keyword, "TavrelEncoded_TRUE {")) << Keyword;
}

// A copy of a graph (whose declared fields take their values as their defaults) is saved as the
// graph is: the values of a prototype's fields are attributes in XML, and read back as they were.
TEST(X3DRoundTrip, CopiesSaveThePrototypesFieldValues) {
  std::unique_ptr<TX3DRootNode> Read(ReadText(
      "#VRML V2.0 utf8\nPROTO P [ field SFTime t 4 exposedField SFColor c 1 0.5 0 ]\n"
      "{ TimeSensor { cycleInterval IS t } }\nDEF I P { }\n"));
  std::unique_ptr<TX3DRootNode> Copy(static_cast<TX3DRootNode*>(Read->DeepCopy()));
  const std::string Saved = Xml(Copy.get());
  EXPECT_EQ(Saved, Xml(Read.get()));
  EXPECT_TRUE(Contains(Saved, "name=\"t\" value=\"4\" />")) << Saved;
  std::unique_ptr<TX3DRootNode> Back(ReadXml(Saved));
  // Comes after both texts were compared, because the dump changes the graphs it is given.
  EXPECT_EQ(CanonicalDump(Back.get()), CanonicalDump(Read.get()));
}

// The material of the first root node, a Shape; nullptr when there is none.
TMaterialNode* FirstShapesMaterial(TX3DRootNode* Root) {
  // Each step hands on nullptr when a node is missing or has another type, so callers need one
  // check at the end. An expanded prototype instance passes the casts like an ordinary Material,
  // which is what the tests below rely on.
  auto* Shape = Root->FdChildren->Count() > 0 ? dynamic_cast<TShapeNode*>(Root->FdChildren->Items(0)) : nullptr;
  auto* Appearance = Shape ? dynamic_cast<TAppearanceNode*>(Shape->FdAppearance->Value()) : nullptr;
  return Appearance ? dynamic_cast<TMaterialNode*>(Appearance->FdMaterial->Value()) : nullptr;
}

// Names of prototypes, of declared fields and events, and in IS clauses that the classic
// encoding cannot hold (VRML 2.0 names with ":", words that are keywords from X3D on, XML
// names with blanks) are written in the name encoding there and read back as they were; XML
// holds them as they are.
TEST(X3DRoundTrip, NamesOfPrototypesFieldsAndIsClausesInBothEncodings) {
  const std::string Vrml = "#VRML V2.0 utf8\n";
  // Every place a name can stand in, with both kinds of trouble: names with ":" for a prototype,
  // an external prototype, fields, events and IS clauses, and the names inputOutput and PROFILE,
  // which are plain words in VRML 2.0 but keywords in X3D.
  const std::string VrmlProto = Vrml +
      "PROTO a:P [ exposedField SFColor a:b 1 0 0 field SFFloat inputOutput 0.5 eventIn SFFloat on:off ]\n"
      "{ Material { diffuseColor IS a:b transparency IS inputOutput set_shininess IS on:off } }\n"
      "EXTERNPROTO e:Q [ exposedField SFColor c:d ] \"missing.wrl#Q\"\n"
      "PROTO S [ eventIn SFTime t:t field SFInt32 PROFILE 2 ]\n"
      "{ Script { eventIn SFTime go:now IS t:t field SFInt32 n:m IS PROFILE exposedField SFBool x:y TRUE } }\n"
      "Shape { appearance Appearance { material a:P { a:b 0 1 0 inputOutput 0.25 } } }\n"
      "S { PROFILE 3 }\n";
  // The instance sets only "a:b" and leaves "my value" at 0.5, so the end of the test can tell a
  // passed value from a kept default. The Script adds a declared field with a blank in a node
  // outside any prototype.
  const std::string XmlProto = XmlDoc(
      "<ProtoDeclare name='P'><ProtoInterface>"
      "<field accessType='inputOutput' type='SFColor' name='a:b' value='1 0 0'/>"
      "<field accessType='initializeOnly' type='SFFloat' name='my value' value='0.5'/>"
      "</ProtoInterface><ProtoBody><Material><IS><connect nodeField='diffuseColor' protoField='a:b'/>"
      "<connect nodeField='transparency' protoField='my value'/></IS></Material></ProtoBody></ProtoDeclare>"
      "<Shape><Appearance><ProtoInstance name='P' containerField='material'>"
      "<fieldValue name='a:b' value='0 0 1'/></ProtoInstance></Appearance></Shape>"
      "<Script><field accessType='initializeOnly' type='SFInt32' name='n m' value='3'/></Script>");
  for (const std::string& Text : {Vrml + "PROTO P [ exposedField SFColor a:b 1 0 0 ] "
                                         "{ Material { diffuseColor IS a:b } }\nP { }\n",
                                  VrmlProto, XmlDoc("<ProtoDeclare name='P'><ProtoInterface>"
                                                    "<field accessType='inputOutput' type='SFColor' name='a:b'/>"
                                                    "</ProtoInterface><ProtoBody><Material/></ProtoBody></ProtoDeclare>"
                                                    "<Group/>"),
                                  XmlProto,
                                  // Node names that are keywords of the classic encoding, in
                                  // routes and exports.
                                  XmlDoc("<TimeSensor DEF='TO'/><TimeSensor DEF='IS'/><ROUTE fromNode='TO' "
                                         "fromField='isActive' toNode='IS' toField='set_enabled'/>"
                                         "<EXPORT localDEF='TO' AS='AS'/>")}) {
    SCOPED_TRACE(Text);
    // This local hides the helper function Classic for the rest of the scope, as does the one
    // after the loop, so a save has to go through SaveReadSave here.
    const std::string Classic = SaveReadSave(Text, false, 0);
    // Only the last text has no "a:b" in it. It tests node names instead, and is recognised by its
    // first DEF so that the matching strings are looked for.
    const bool Keywords = Contains(Text, "DEF='TO'");
    EXPECT_TRUE(Contains(Classic, Keywords ? "ROUTE TavrelEncoded_TO.isActive TO TavrelEncoded_IS.set_enabled"
                                           : "TavrelEncoded_a$58$b"))
        << Classic;
    if (Keywords) {
      EXPECT_TRUE(Contains(Classic, "EXPORT TavrelEncoded_TO AS TavrelEncoded_AS")) << Classic;
    }
    const std::string X = SaveReadSave(Text, true, 0);
    EXPECT_TRUE(Contains(X, Keywords ? "fromNode=\"TO\"" : "name=\"a:b\"")) << X;
  }
  // The saved names, and the values that reach the nodes through them.
  const std::string Classic = SaveReadSave(VrmlProto, false, 0);
  // The save is X3D, so the VRML access words change along with the names: exposedField becomes
  // inputOutput, field becomes initializeOnly and eventIn becomes inputOnly. The field called
  // inputOutput therefore needs its prefix, to be told from the access type before it.
  for (const char* Part : {"PROTO TavrelEncoded_a$58$P [", "inputOutput SFColor TavrelEncoded_a$58$b 1 0 0",
                           "initializeOnly SFFloat TavrelEncoded_inputOutput 0.5",
                           "inputOnly SFFloat TavrelEncoded_on$58$off", "diffuseColor IS TavrelEncoded_a$58$b",
                           "EXTERNPROTO TavrelEncoded_e$58$Q [", "inputOnly SFTime TavrelEncoded_go$58$now IS TavrelEncoded_t$58$t",
                           "initializeOnly SFInt32 TavrelEncoded_n$58$m IS TavrelEncoded_PROFILE",
                           "TavrelEncoded_a$58$P {", "TavrelEncoded_a$58$b 0 1 0", "TavrelEncoded_PROFILE 3"})
    EXPECT_TRUE(Contains(Classic, Part)) << Part << "\n" << Classic;
  TWarnings W;
  std::unique_ptr<TX3DRootNode> Back(ReadText(Classic));
  EXPECT_EQ(W.Count(), 1u) << W.Last();  // the external prototype's file is missing
  W.Clear();
  // The Shape and the instance of S; the prototypes are not children.
  ASSERT_EQ(Back->FdChildren->Count(), 2);
  TMaterialNode* Material = FirstShapesMaterial(Back.get());
  ASSERT_NE(Material, nullptr);
  EXPECT_TRUE(TVector3::PerfectlyEquals(Material->FdDiffuseColor->Value(), TVector3(0, 1, 0)));
  // 0.25 was set through the field named inputOutput, whose default is 0.5, so the encoded keyword
  // was decoded and matched both in the interface and in the instance.
  EXPECT_EQ(Material->FdTransparency->Value(), 0.25f);
  // An IS clause names its field whatever its characters (up to a blank or a bracket).
  std::unique_ptr<TX3DRootNode> Forced(
      ReadText("#X3D V3.3 utf8\nPROFILE Interchange\nPROTO P [ inputOutput SFColor TavrelEncoded_a$58$b 1 0 0 ] "
               "{ Material { diffuseColor IS a:b} }\nShape { appearance Appearance { material P { } } }\n"));
  // The interface has the encoded name while the IS clause has the plain "a:b", with "}" right
  // after it. No warning means that the name ended at the bracket and matched the decoded field.
  ASSERT_EQ(W.Count(), 0u) << W.Last();
  TMaterialNode* ForcedMaterial = FirstShapesMaterial(Forced.get());
  ASSERT_NE(ForcedMaterial, nullptr);
  EXPECT_TRUE(TVector3::PerfectlyEquals(ForcedMaterial->FdDiffuseColor->Value(), TVector3(1, 0, 0)));
  std::unique_ptr<TX3DRootNode> FromXml(ReadText(SaveReadSave(XmlProto, false, 0)));
  TMaterialNode* XmlMaterial = FirstShapesMaterial(FromXml.get());
  ASSERT_NE(XmlMaterial, nullptr);
  EXPECT_TRUE(TVector3::PerfectlyEquals(XmlMaterial->FdDiffuseColor->Value(), TVector3(0, 0, 1)));
  // "my value" was not set by the instance, so its default has to survive the trip through the
  // encoded name.
  EXPECT_EQ(XmlMaterial->FdTransparency->Value(), 0.5f);
}

// Control characters other than TAB, LF and CR, which XML cannot hold, are saved as U+FFFD,
// with one warning for each text that has them.
TEST(X3DRoundTrip, ControlCharactersBecomeReplacementCharactersInXml) {
  // The zero character is added as a std::string of length 1, because a string literal handed over
  // as a plain pointer would end at it and the rest of the text would be lost.
  const std::string Text = "#X3D V4.0 utf8\nPROFILE Interchange\nWorldInfo { title \"a" + std::string(1, '\0') +
                           "b\x01\" info [ \"\x1F\" \"ok\" ] }\n";
  // The classic encoding holds these characters as they are: no warnings, and the same graph comes
  // back.
  SaveReadSave(Text, false, 0);
  // Two warnings for three characters: the title has two of them and counts once, the first info
  // string has one. The last argument is false because the replaced characters cannot come back,
  // so the two graphs differ.
  const std::string X = SaveReadSave(Text, true, 2, false);
  // The cast is needed where char is signed: the UTF-8 bytes of U+FFFD would be negative there and
  // fail the comparison.
  for (char C : X) EXPECT_TRUE(static_cast<unsigned char>(C) >= 0x20 || C == '\t' || C == '\r' || C == '\n');
  std::unique_ptr<TX3DRootNode> R(ReadXml(X));
  auto* Info = dynamic_cast<TWorldInfoNode*>(R->FdChildren->Items(0));
  ASSERT_NE(Info, nullptr);
  // The literal is split in two because a hex escape takes as many hex digits as follow, and "b"
  // is one; written in one piece, \xBDb would be read as a single escape.
  EXPECT_EQ(Info->FdTitle->Value(), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

// An IMPORT without a name is dropped when read, with one warning, and not written.
TEST(X3DRoundTrip, ImportsWithoutNamesAreDropped) {
  TWarnings W;
  const std::string Head = "#X3D V4.0 utf8\nPROFILE Interchange\n";
  // Either half may be the empty one, the Inline's name or the imported name, and both encodings
  // are tried.
  for (const std::string& Text : {Head + "IMPORT .x\nGroup {}\n", Head + "IMPORT I.\nDEF G Group {}\n",
                                  XmlDoc("<IMPORT inlineDEF='' importedDEF='x'/><Group/>"),
                                  XmlDoc("<IMPORT inlineDEF='I' importedDEF=''/><Group/>")}) {
    SCOPED_TRACE(Text);
    W.Clear();
    std::unique_ptr<TX3DRootNode> R(Text[0] == '#' ? ReadText(Text) : ReadXml(Text));
    EXPECT_EQ(R->ImportsCount(), 0);
    // The Group after the statement is still there, so dropping the IMPORT does not disturb what
    // follows it.
    EXPECT_EQ(R->FdChildren->Count(), 1);
    EXPECT_EQ(W.Count(), 1u);
    EXPECT_EQ(WarningsContaining(W, "IMPORT without a name"), 1) << W.Last();
  }
  auto Root = std::make_unique<TX3DRootNode>();
  // The reader drops such statements, so the only way to get one into a graph is to add it in
  // code. The writer has to refuse it as well: it is left out, with one warning for each of the
  // two saves.
  Root->AddImport(new TX3DImport());
  W.Clear();
  EXPECT_FALSE(Contains(Classic(Root.get()), "IMPORT"));
  EXPECT_FALSE(Contains(Xml(Root.get()), "IMPORT"));
  EXPECT_EQ(WarningsContaining(W, "Cannot save IMPORT statement"), 2);
}

// Nodes without names that name each other (the shadow map the scene gives a light, whose light
// field names the light back) are saved with a name made for the cycle, in both encodings, and
// read back to the same links; a name the graph holds already is not made again.
TEST(X3DRoundTrip, NodesNamingEachOtherWithoutNamesGetAName) {
  RegisterTestNodeTypes();
  for (const bool ToXml : {false, true}) {
    SCOPED_TRACE(ToXml ? "XML" : "classic");
    auto Root = std::make_unique<TX3DRootNode>();
    // The Group occupies the first name the writer would make up, which is the type, an underscore
    // and a number. The two lights therefore have to become DirectionalLight_2 and
    // DirectionalLight_3.
    auto* Taken = new TGroupNode("DirectionalLight_1", "");
    Root->FdChildren->Add(Taken);
    // Each light holds its map and the map names the light. Without a name there is nothing for a
    // USE inside the map to refer to, and writing the light out again there would never end.
    for (int I = 0; I < 2; ++I) {
      auto* Light = new TDirectionalLightNode("", "");
      Light->FdShadows->SetValue(true);
      auto* Map = new TGeneratedShadowMapNode("", "");
      Light->FdDefaultShadowMap->SetValue(Map);
      Map->FdLight->SetValue(Light);
      Root->FdChildren->Add(Light);
    }
    TWarnings W;
    const std::string Saved = ToXml ? Xml(Root.get()) : Classic(Root.get());
    EXPECT_EQ(W.Count(), 0u) << W.Last();
    for (const char* Name : {"DirectionalLight_2", "DirectionalLight_3"}) {
      // The DEF is at the light and the USE at the map's light field, so both must carry the same
      // made-up name.
      EXPECT_TRUE(Contains(Saved, ToXml ? std::string("DEF=\"") + Name + "\"" : std::string("DEF ") + Name)) << Saved;
      EXPECT_TRUE(Contains(Saved, ToXml ? std::string("USE=\"") + Name + "\"" : std::string("USE ") + Name)) << Saved;
    }
    std::unique_ptr<TX3DRootNode> Back(ToXml ? ReadXml(Saved) : ReadText(Saved));
    EXPECT_EQ(W.Count(), 0u) << W.Last();
    ASSERT_EQ(Back->FdChildren->Count(), 3);
    // Starts at 1 because child 0 is the Group that holds the taken name.
    for (int I = 1; I < 3; ++I) {
      auto* Light = dynamic_cast<TDirectionalLightNode*>(Back->FdChildren->Items(I));
      ASSERT_NE(Light, nullptr);
      auto* Map = dynamic_cast<TGeneratedShadowMapNode*>(Light->FdDefaultShadowMap->Value());
      ASSERT_NE(Map, nullptr);
      // Pointer equality: the map names the light that holds it, not a second light with the same
      // values.
      EXPECT_EQ(Map->FdLight->Value(), Light);
    }
    // The graph saved keeps its own names.
    EXPECT_EQ(Root->FdChildren->Items(1)->X3DName(), "");
    // Saved again, the names read back are the graph's own.
    EXPECT_EQ(ToXml ? Xml(Back.get()) : Classic(Back.get()), Saved);
  }
}

// A node of the root without a position in the file (given in a new list, or made in code) is
// saved after the root's prototypes, so that an instance among them reads back.
TEST(X3DRoundTrip, NodesWithoutPositionsFollowThePrototypes) {
  for (const bool ToXml : {false, true}) {
    SCOPED_TRACE(ToXml ? "XML" : "classic");
    std::unique_ptr<TX3DRootNode> Root(ReadText("#X3D V4.0 utf8\nPROFILE Interchange\nDEF A Group { }\n"
                                                "PROTO P [ ] { Group { } }\nDEF I P { }\nROUTE A.visible TO A.visible\n"));
    ASSERT_EQ(Root->FdChildren->Count(), 2);
    // Takes the position away from I, the instance of P. Sorted to the front, it would come before
    // PROTO P and could not be read back, as a prototype has to be declared before it is used.
    Root->FdChildren->Items(1)->SetPositionInParent(-1);
    // The second kind of node without a position: one that was never in a file.
    Root->FdChildren->Add(new TGroupNode("B", ""));
    TWarnings W;
    const std::string Saved = ToXml ? Xml(Root.get()) : Classic(Root.get());
    const size_t Proto = Saved.find(ToXml ? "<ProtoDeclare" : "PROTO P");
    const size_t Use = Saved.find(ToXml ? "DEF=\"I\"" : "DEF I P");
    // A failed search gives npos, the largest value, which would turn the order checks below into
    // nonsense, so the declaration has to be found first.
    ASSERT_NE(Proto, std::string::npos) << Saved;
    EXPECT_LT(Proto, Use) << Saved;
    EXPECT_LT(Saved.find(ToXml ? "DEF=\"A\"" : "DEF A"), Proto) << "the statements read keep their order\n" << Saved;
    std::unique_ptr<TX3DRootNode> Back(ToXml ? ReadXml(Saved) : ReadText(Saved));
    EXPECT_EQ(W.Count(), 0u) << W.Last();
    EXPECT_EQ(Back->FdChildren->Count(), 3);
    EXPECT_EQ(Back->RoutesCount(), 1);
  }
}

// ---------------------------------------------------------------------------------------------
// Anchor

TEST_F(X3DFiles, AnchorLoadsWorldsViewpointsAndOnlyWebDocuments) {
  WriteTextFile(Dir / "world.x3dv", "#X3D V4.0 utf8\nPROFILE Interchange\nDEF Top Viewpoint {}\n");
  std::vector<std::string> Opened;
  // The function returns a reference to a shared handler. It is replaced by one that only records
  // URLs, so no browser opens. The recorder refers to the local vector Opened, so the old handler
  // has to be put back before the test ends.
  auto Saved = AnchorOpenDocument();
  AnchorOpenDocument() = [&](const std::string& U) {
    Opened.push_back(U);
    return true;
  };
  TWarnings W;
  // The base URL lies in the test's directory although no such file is written: it is what
  // "world.x3dv" and the other relative URLs are resolved against.
  TX3DRootNode* Current = ReadText("#X3D V4.0 utf8\nPROFILE Interchange\nDEF Entrance Viewpoint {}\n"
                                   "DEF A Anchor { url [ \"#Entrance\" ] }\n",
                                   Url("current.x3dv"));
  auto* A = static_cast<TAnchorNode*>(Current->FdChildren->Items(1));
  TX3DNode* NewRoot = nullptr;
  TAbstractViewpointNode* Vp = nullptr;
  // A URL of just an anchor stays in the current world: no new root, and the viewpoint is found in
  // Current.
  EXPECT_TRUE(A->LoadAnchor(NewRoot, Vp, Current));
  EXPECT_EQ(NewRoot, nullptr);
  ASSERT_NE(Vp, nullptr);
  EXPECT_EQ(Vp->X3DName(), "Entrance");

  A->FdUrl->Items().Clear();
  A->FdUrl->Items().Add("world.x3dv#Top");
  // With a file name a new world is loaded. It belongs to the caller, and the viewpoint points
  // into it, so Vp is not to be used once NewRoot is deleted.
  EXPECT_TRUE(A->LoadAnchor(NewRoot, Vp, Current));
  ASSERT_NE(NewRoot, nullptr);
  ASSERT_NE(Vp, nullptr);
  EXPECT_EQ(Vp->X3DName(), "Top");
  delete NewRoot;

  A->FdUrl->Items().Clear();
  A->FdUrl->Items().Add("world.x3dv#Nowhere");
  // An unknown viewpoint does not undo the load: the call still succeeds with the new world, and
  // only a warning tells of the name.
  EXPECT_TRUE(A->LoadAnchor(NewRoot, Vp, Current));
  EXPECT_EQ(WarningsContaining(W, "Viewpoint \"Nowhere\" specified by Anchor not found"), 1);
  delete NewRoot;

  A->FdUrl->Items().Clear();
  A->FdUrl->Items().Add("doc.pdf");
  A->FdUrl->Items().Add("mailto:someone@example.com");
  A->FdUrl->Items().Add("https://example.com/page.html#part");
  // The URLs are tried in order. The local document and the mail address are refused with a
  // warning each, and the web page goes to the handler with its anchor still attached.
  EXPECT_TRUE(A->LoadAnchor(NewRoot, Vp, Current));
  EXPECT_EQ(Opened, (std::vector<std::string>{"https://example.com/page.html#part"}));
  EXPECT_EQ(WarningsContaining(W, "Cannot open browser to handle document on this URL"), 2);

  A->FdUrl->Items().Clear();
  A->FdUrl->Items().Add("missing.x3dv");
  // False comes back only when no URL in the list could be used; here the single one names a file
  // that does not exist.
  EXPECT_FALSE(A->LoadAnchor(NewRoot, Vp, Current));
  EXPECT_EQ(WarningsContaining(W, "Loading world from Anchor URL"), 1);
  AnchorOpenDocument() = Saved;
  delete Current;
}

}  // namespace
}  // namespace x3dtest

namespace x3dtest {
namespace {

TEST_F(X3DFiles, InlineGeometryProxySmoothSetsTheCreaseAngle) {
  WriteTextFile(Dir / "face.x3dv", "#X3D V4.0 utf8\nPROFILE Interchange\nShape { geometry IndexedFaceSet {\n"
                                   "  coord Coordinate { point [ 0 0 0, 1 0 0, 0 2 0 ] } coordIndex [ 0 1 2 ] } }\n");
  for (bool Smooth : {true, false}) {
    auto* G = new TInlineGeometryNode();
    G->FdSmooth->SetValue(Smooth);
    G->FdUrl->Items().Clear();
    // The node is made in code and not read from a file, so it is given the full URL instead of a
    // relative one.
    G->FdUrl->Items().Add(Url("face.x3dv"));
    // The content has to be loaded before Proxy is asked for, as the proxy is built from the
    // inlined geometry.
    G->LoadInlined(true);
    TX3DGraphTraverseState State;
    TX3DGraphTraverseState* S = &State;
    TAbstractGeometryNode* P = G->Proxy(S);
    auto* F = dynamic_cast<TIndexedFaceSetNode*>(P);
    ASSERT_NE(F, nullptr);
    // The proxy is a separate node, so the crease angle set on it leaves the loaded geometry as it
    // was in the file.
    EXPECT_NE(F, G->Geometry());
    // Angles are in radians, and two normals can be at most pi, about 3.14, apart. With 4 every
    // edge counts as smooth, and with 0 none does.
    EXPECT_EQ(F->FdCreaseAngle->Value(), Smooth ? 4.f : 0.f);
    EXPECT_EQ(G->TrianglesCount(State, P, &State), 1u);
    EXPECT_EQ(G->VerticesCount(State, P, &State), 3u);
    // Data[1] is the upper corner of the box: the points (0,0,0), (1,0,0) and (0,2,0) reach to 1
    // in x, 2 in y and 0 in z.
    EXPECT_TRUE(TVector3::Equals(G->LocalBoundingBox(State, P, &State).Data[1], TVector3(1, 2, 0)));
    // The proxy belongs to the caller and is released apart from G. Without a proxy the bounding
    // box is empty, as the next line checks.
    delete P;
    EXPECT_TRUE(G->LocalBoundingBox(State, nullptr, nullptr).IsEmpty());
    delete G;
  }
}

TEST_F(X3DFiles, InlineGeometryProxySmoothSetsGeoElevationGridCreaseAngle) {
  // The Geospatial component is not part of Interchange, hence the Full profile. Four heights fill
  // the 2 by 2 grid.
  WriteTextFile(Dir / "geo.x3dv", "#X3D V4.0 utf8\nPROFILE Full\n"
                                  "Shape { geometry GeoElevationGrid { xDimension 2 zDimension 2 height [ 0 0 0 0 ] } }\n");
  for (bool Smooth : {true, false}) {
    auto* G = new TInlineGeometryNode();
    G->FdSmooth->SetValue(Smooth);
    G->FdUrl->Items().Clear();
    G->FdUrl->Items().Add(Url("geo.x3dv"));
    G->LoadInlined(true);
    TX3DGraphTraverseState State;
    TX3DGraphTraverseState* S = &State;
    TAbstractGeometryNode* P = G->Proxy(S);
    auto* E = dynamic_cast<TGeoElevationGridNode*>(P);
    ASSERT_NE(E, nullptr);
    EXPECT_NE(E, G->Geometry());
    // The same rule as for the face set, but this node keeps its crease angle in double precision,
    // so it needs a branch of its own and is compared with doubles.
    EXPECT_EQ(E->FdCreaseAngle->Value(), Smooth ? 4.0 : 0.0);
    delete P;
    delete G;
  }
}

}  // namespace
}  // namespace x3dtest
