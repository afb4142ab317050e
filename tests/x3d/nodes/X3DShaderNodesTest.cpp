// Shader nodes: which url entries are inline code, loading shader source (files, data URIs, the
// loopback HTTP server) with its warnings, ShaderPart keeping its source until its url is written, and
// the declared uniforms of the program nodes; the engine's Effect and EffectPart.
#include <map>
#include <memory>

#include "X3DNodesTestUtils.h"
#include "X3DReaderTestUtils.h"
#include "files/FilesTestUtils.h"
#include "files/HttpTestServer.h"
#include "files/TavrelDownload.h"
#include "files/TavrelUriUtils.h"
#include "x3d/nodes/X3DNodesCache.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesEngineExtensions.h"
#include "x3d/nodes/generated/X3DNodesShaders.h"
#include "x3d/nodes/generated/X3DNodesShape.h"

namespace x3dtest {
namespace {

using tavrel::testing::TTempDir;
using tavrel::testing::WriteFile;

// The whole warning as TWarnings::Last returns it, with the category before the bar. Items holds
// the same two parts as a pair.
const char* const HtmlMimeWarning =
    "VRML/X3D|MIME type \"text/html\" not recognized as shader source. Using anyway. If this is a valid shader "
    "source mime type that should be recognized, please submit a feature request.";

struct ShaderNodesTest : ::testing::Test {
  // Registration is needed once for the whole suite; the files below are written anew for each
  // test, since googletest builds a fresh fixture every time.
  static void SetUpTestSuite() {
    RegisterX3DNodes();
    RegisterX3DModelFormats();
  }
  void SetUp() override {
    // The two sources differ, so the text that comes back shows which file was read.
    WriteFile(Dir / "a.vs", "void main() { gl_Position = vec4(0.0); }\n");
    WriteFile(Dir / "b.fs", "void main() { gl_FragColor = vec4(1.0); }\n");
  }
  // A ShaderPart whose relative URLs resolve in Dir.
  TShaderPartNode* Part(const std::vector<std::string>& Urls) {
    // The base URL names a scene file that need not exist; it serves to resolve relative entries.
    // The caller owns the returned node.
    auto* N = new TShaderPartNode("", FilenameToFileUrl(Dir / "scene.x3dv"));
    for (const std::string& U : Urls) N->FdUrl->Items().Add(U);
    return N;
  }
  // Calls the loader itself instead of Contents, so no source is kept between calls and each call
  // reads its entries anew.
  std::string Load(const std::vector<std::string>& Urls) {
    TShaderPartNode* N = Part(Urls);
    std::string S = LoadShaderSource(N, *N->FdUrl);
    delete N;
    return S;
  }

  TTempDir Dir;
};

TEST_F(ShaderNodesTest, InlineSourceNeedsALineBreakAndNoScheme) {
  // Either kind of line break will do, LF or CR. A scheme wins over a line break, so the data and
  // file entries count as URLs although they contain one, and code on a single line counts as a
  // name.
  const std::pair<const char*, bool> Cases[] = {
      {"void main()\n{ }", true},         {"void main()\r{ }", true},        {"a.vs", false},
      {"void main() { }", false},         {"data:text/plain,a\nb", false},   {"file:///tmp/a\nb", false},
      {"", false},
  };
  for (const auto& [S, Inline] : Cases) EXPECT_EQ(IsInlineShaderSource(S), Inline) << S;
}

TEST_F(ShaderNodesTest, LoadsTheFirstEntryThatGivesSource) {
  TWarnings W;
  const std::string TwoLines = "void main()\n{ gl_FragColor = vec4(0.5); }";
  // The order of the entries decides, not their kind: inline code wins over the file when it comes
  // first, and the file wins when it does.
  EXPECT_EQ(Load({TwoLines, "a.vs"}), TwoLines);
  EXPECT_EQ(Load({"a.vs", TwoLines}), "void main() { gl_Position = vec4(0.0); }\n");
  EXPECT_EQ(Load({"data:text/plain,abc", "a.vs"}), "abc");
  EXPECT_EQ(W.Count(), 0u) << W.Last();

  // An unexpected MIME type costs a warning but not the source: the HTML text is returned and a.vs
  // is not tried.
  EXPECT_EQ(Load({"data:text/html,<p>x</p>", "a.vs"}), "<p>x</p>");
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Last(), HtmlMimeWarning);
  W.Clear();

  // One line of code is a file name: it fails, and the next entry is used.
  EXPECT_EQ(Load({"void main() { }", "b.fs"}), "void main() { gl_FragColor = vec4(1.0); }\n");
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Items[0].first, "VRML/X3D");
  // A prefix and a later part are checked separately, which leaves the text between "Error " and
  // "when loading" free. The expected URL goes through UrlForDisplay so that it is written as the
  // loader writes it.
  EXPECT_EQ(W.Items[0].second.rfind("Error ", 0), 0u) << W.Last();
  EXPECT_NE(W.Items[0].second.find(" when loading shader source from URL \"" +
                                   UrlForDisplay(FilenameToFileUrl(Dir / "void main() { }")) + "\": "),
            std::string::npos)
      << W.Last();
  W.Clear();

  // Three entries but two warnings: the empty entry is passed over in silence. When nothing can be
  // loaded the result is an empty string, as it is for an empty list.
  EXPECT_EQ(Load({"missing.vs", "", "missing.fs"}), "");
  EXPECT_EQ(W.Count(), 2u);
  EXPECT_EQ(Load({}), "");
}

TEST_F(ShaderNodesTest, RemoteEntriesNeedBlockingDownloads) {
  // The flag is global, so the test first makes sure that nothing has left it on; the first half
  // depends on it being off.
  ASSERT_FALSE(EnableBlockingDownloads);
  tavrel::testing::TTestHttpServer Server;
  TWarnings W;
  // With blocking downloads off, the remote entry gives a warning and the next entry is used. The
  // server's count of 0 shows that the entry was refused before any request was made.
  EXPECT_EQ(Load({Server.Url("/ok.txt"), "a.vs"}), "void main() { gl_Position = vec4(0.0); }\n");
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_NE(W.Last().find("when loading shader source from URL \"" + UrlForDisplay(Server.Url("/ok.txt")) + "\""),
            std::string::npos)
      << W.Last();
  EXPECT_EQ(Server.Requests(), 0);
  W.Clear();

  // Both loads run before the first check, and the flag is cleared straight after them, so a
  // failing assertion can't leave it on for later tests.
  EnableBlockingDownloads = true;
  const std::string Ok = Load({Server.Url("/missing"), Server.Url("/ok.txt")});
  const std::string Xml = Load({Server.Url("/data.xml")});
  EnableBlockingDownloads = false;
  EXPECT_EQ(Ok, "hello");
  EXPECT_EQ(Xml, "<a/>");
  // One warning for the missing file and one for the XML type; ok.txt gives none.
  ASSERT_EQ(W.Count(), 2u);
  EXPECT_NE(W.Items[0].second.find("shader source from URL \"" + UrlForDisplay(Server.Url("/missing")) + "\""),
            std::string::npos)
      << W.Items[0].second;
  EXPECT_EQ(W.Items[1].second.rfind("MIME type \"text/xml\" not recognized as shader source.", 0), 0u)
      << W.Items[1].second;
  // The missing file, ok.txt and data.xml, one request each. The refused attempt above added none.
  EXPECT_EQ(Server.Requests(), 3);
}

// ShaderPart and EffectPart load through the same loader and keep their source the same way.
template <class TPart>
void ExpectPartKeepsItsSourceUntilAUrlEvent(const TTempDir& Dir) {
  // Names the node type in each failure, as the same lines run for both types.
  SCOPED_TRACE(TPart::StaticClassInfo().X3DTypeName);
  auto* N = new TPart("", FilenameToFileUrl(Dir / "scene.x3dv"));
  N->FdUrl->Items().Add("a.vs");
  // The url field also receives XML character data, which is how source written inside an element
  // reaches the part.
  EXPECT_EQ(N->CDataField(), N->FdUrl);
  // Adding an entry loads nothing; the first call of Contents does. After that the text is kept,
  // so the rewritten a.vs below goes unnoticed.
  EXPECT_FALSE(N->SourceLoaded());
  EXPECT_EQ(N->Contents(), "void main() { gl_Position = vec4(0.0); }\n");
  EXPECT_TRUE(N->SourceLoaded());
  WriteFile(Dir / "a.vs", "changed\n");
  EXPECT_EQ(N->Contents(), "void main() { gl_Position = vec4(0.0); }\n");

  // A field without a parent node, used just to carry the event's value. The event replaces the
  // list and drops the kept source, and the next Contents reads b.fs.
  TMFString Value(nullptr, false, "", {"b.fs"});
  N->FdUrl->EventIn()->Send(&Value, At(1));
  EXPECT_FALSE(N->SourceLoaded());
  EXPECT_EQ(N->FdUrl->Items()[0], "b.fs");
  EXPECT_EQ(N->Contents(), "void main() { gl_FragColor = vec4(1.0); }\n");
  EXPECT_TRUE(N->SourceLoaded());
  delete N;
  // Restores the file, because the helper runs a second time in the same directory for the other
  // node type.
  WriteFile(Dir / "a.vs", "void main() { gl_Position = vec4(0.0); }\n");
}

TEST_F(ShaderNodesTest, PartKeepsItsSourceUntilAUrlEvent) {
  ExpectPartKeepsItsSourceUntilAUrlEvent<TShaderPartNode>(Dir);
  ExpectPartKeepsItsSourceUntilAUrlEvent<TEffectPartNode>(Dir);
}

// A write of the part's url without an event (the list edited in place, a value read into the
// field, told or not) loads the source again; each load gets a number of its own.
template <class TPart>
void ExpectPartLoadsAgainAfterAWrite(const TTempDir& Dir) {
  SCOPED_TRACE(TPart::StaticClassInfo().X3DTypeName);
  auto* N = new TPart("", FilenameToFileUrl(Dir / "scene.x3dv"));
  N->FdUrl->Items().Add("a.vs");
  EXPECT_EQ(N->Contents(), "void main() { gl_Position = vec4(0.0); }\n");
  // Identifies one load of the source. It stays the same while the source is kept and changes with
  // the next load, so two numbers can be compared instead of two texts.
  const uint64_t First = N->SourceSerial();
  EXPECT_EQ(N->SourceSerial(), First) << "kept while nothing is written";
  // Changes the list directly, without an event. SourceLoaded must turn false all the same, or
  // Contents would go on returning the text of a.vs.
  N->FdUrl->Items().SetStrings(0, "b.fs");
  EXPECT_FALSE(N->SourceLoaded());
  EXPECT_EQ(N->Contents(), "void main() { gl_FragColor = vec4(1.0); }\n");
  const uint64_t Second = N->SourceSerial();
  EXPECT_NE(Second, First);
  TX3DReader Reader("", TX3DVersion{4, 0});
  // The quoted string holds a real line break, so the value read into the field is inline source
  // and no file is opened.
  std::unique_ptr<TX3DLexer> Lexer = TX3DLexer::CreateForString("\"void main()\n{ }\"", Reader.Version());
  N->FdUrl->Parse(*Lexer, Reader, false);
  EXPECT_EQ(N->Contents(), "void main()\n{ }");
  EXPECT_NE(N->SourceSerial(), Second);
  delete N;
}

TEST_F(ShaderNodesTest, PartLoadsItsSourceAgainAfterAWrite) {
  ExpectPartLoadsAgainAfterAWrite<TShaderPartNode>(Dir);
  ExpectPartLoadsAgainAfterAWrite<TEffectPartNode>(Dir);
}

// An Effect takes declared uniforms and reaches the shapes of its group, before or after it.
TEST_F(ShaderNodesTest, EffectReachesTheShapesOfItsGroup) {
  TEffectNode Effect;
  EXPECT_EQ(Effect.AllowedInterfaceAccess(),
            (TX3DAccessTypes{atInputOnly, atOutputOnly, atInitializeOnly, atInputOutput}));
  TWarnings W;
  // A stands before the effect in the group, B sits in a nested group after it, and C is outside.
  // The effect has to reach the first two and not the third.
  std::unique_ptr<TX3DRootNode> Root(ReadText(
      "#X3D V3.2 utf8\nPROFILE Interchange\n"
      "Group { children [\n"
      "  DEF A Shape { }\n"
      "  DEF E Effect { inputOutput SFFloat strength 0.5 language \"GLSL\"\n"
      "    parts DEF P EffectPart { type \"FRAGMENT\" url \"void PLUG_fragment_modify(inout vec4 c)\n{ }\" } }\n"
      "  Group { children DEF B Shape { } } ] }\n"
      "DEF C Shape { }\n"));
  ASSERT_TRUE(Root);
  EXPECT_EQ(W.Count(), 0u) << W.Last();
  auto* E = dynamic_cast<TEffectNode*>(Root->FindNodeByName(TEffectNode::StaticClassInfo(), "E", {}));
  auto* P = dynamic_cast<TEffectPartNode*>(Root->FindNodeByName(TEffectPartNode::StaticClassInfo(), "P", {}));
  ASSERT_TRUE(E && P);
  EXPECT_NE(E->Field("strength"), nullptr);
  EXPECT_EQ(P->FdType->Value(), "FRAGMENT");
  // The url text contains a line break, so it is taken as source and not as a file name.
  EXPECT_EQ(P->Contents(), "void PLUG_fragment_modify(inout vec4 c)\n{ }");

  std::map<std::string, std::vector<TX3DNode*>> EffectsOf;
  // A local struct, because the traversal callback is made from an object and a method. It reaches
  // the test's map through a pointer, as a local class can't use the variables of the function
  // around it.
  struct TWalk {
    std::map<std::string, std::vector<TX3DNode*>>* EffectsOf;
    void* Step(TX3DNode* Node, TX3DGraphTraverseStateStack* Stack, const TTraverseParentInfo*, bool&) {
      std::vector<TX3DNode*>& L = (*EffectsOf)[Node->X3DName()];
      // The list may be null when no effect applies to the shape; its entry in the map then stays
      // empty.
      if (const TX3DNodeList* Effects = Stack->Top()->Effects())
        for (int32_t I = 0; I < Effects->Count(); ++I) L.push_back((*Effects)[I]);
      // A null result lets the traversal go on, so A and B are both visited.
      return nullptr;
    }
  } Walk{&EffectsOf};
  Root->Traverse(TShapeNode::StaticClassInfo(), TTraversingFunc(&Walk, &TWalk::Step));
  // Whole lists are compared, so an effect registered twice for a shape would fail as well as a
  // missing one.
  EXPECT_EQ(EffectsOf["A"], std::vector<TX3DNode*>{E});
  EXPECT_EQ(EffectsOf["B"], std::vector<TX3DNode*>{E});
  EXPECT_EQ(EffectsOf["C"], std::vector<TX3DNode*>{});
}

TEST_F(ShaderNodesTest, ProgramsTakeDeclaredUniformsAndPartsReadTheirFiles) {
  TComposedShaderNode Composed;
  TPackagedShaderNode Packaged;
  TShaderProgramNode Program;
  TShaderPartNode ShaderPart;
  // The program nodes accept declared fields of all four access types. ShaderPart accepts none, so
  // uniforms are declared on the program and not on its parts.
  const TX3DAccessTypes All{atInputOnly, atOutputOnly, atInitializeOnly, atInputOutput};
  EXPECT_EQ(Composed.AllowedInterfaceAccess(), All);
  EXPECT_EQ(Packaged.AllowedInterfaceAccess(), All);
  EXPECT_EQ(Program.AllowedInterfaceAccess(), All);
  EXPECT_EQ(ShaderPart.AllowedInterfaceAccess(), TX3DAccessTypes{});
  EXPECT_EQ(Packaged.CDataField(), Packaged.FdUrl);
  EXPECT_EQ(Program.CDataField(), Program.FdUrl);
  EXPECT_EQ(ShaderPart.CDataField(), ShaderPart.FdUrl);

  TWarnings W;
  WriteFile(Dir / "scene.x3dv",
            "#X3D V3.2 utf8\nPROFILE Interchange\n"
            "Shape { appearance Appearance { shaders DEF S ComposedShader {\n"
            "  inputOutput SFFloat strength 0.25\n  language \"GLSL\"\n"
            "  parts [ DEF P ShaderPart { url [ \"missing.vs\" \"a.vs\" ] }\n"
            "          DEF Q ShaderPart { type \"FRAGMENT\" url \"void main()\n{ }\" } ]\n} } }\n");
  TX3DNode* Root = LoadNode(FilenameToFileUrl(Dir / "scene.x3dv"));
  ASSERT_NE(Root, nullptr);
  auto* S = dynamic_cast<TComposedShaderNode*>(Root->FindNodeByName(TComposedShaderNode::StaticClassInfo(), "S", {}));
  auto* P = dynamic_cast<TShaderPartNode*>(Root->FindNodeByName(TShaderPartNode::StaticClassInfo(), "P", {}));
  auto* Q = dynamic_cast<TShaderPartNode*>(Root->FindNodeByName(TShaderPartNode::StaticClassInfo(), "Q", {}));
  ASSERT_TRUE(S && P && Q);
  EXPECT_NE(S->Field("strength"), nullptr);
  // No warning yet although missing.vs doesn't exist: loading the scene doesn't load the shader
  // sources. The warning comes with P's first Contents, which then falls back to a.vs.
  EXPECT_EQ(W.Count(), 0u) << W.Last();
  EXPECT_EQ(P->Contents(), "void main() { gl_Position = vec4(0.0); }\n");
  EXPECT_EQ(W.Count(), 1u);
  EXPECT_EQ(Q->Contents(), "void main()\n{ }");
  EXPECT_EQ(Q->FdType->Value(), "FRAGMENT");
  // S, P and Q were found in the tree under Root and must not be used after this.
  delete Root;
}

TEST_F(ShaderNodesTest, XmlCharacterDataIsInlineSource) {
  TWarnings W;
  // The CDATA section keeps its line break, which makes the text inline source. In an attribute,
  // an XML parser would turn a literal line break into a space, and the code would read as a file
  // name.
  WriteFile(Dir / "scene.x3d",
            "<X3D version=\"3.2\" profile=\"Interchange\"><Scene><Shape><Appearance>"
            "<ComposedShader DEF=\"S\" language=\"GLSL\">"
            "<field name=\"strength\" type=\"SFFloat\" accessType=\"inputOutput\" value=\"0.25\"/>"
            "<ShaderPart DEF=\"P\" type=\"FRAGMENT\"><![CDATA[void main()\n{ }]]></ShaderPart>"
            "</ComposedShader></Appearance></Shape></Scene></X3D>\n");
  TX3DNode* Root = LoadNode(FilenameToFileUrl(Dir / "scene.x3d"));
  ASSERT_NE(Root, nullptr);
  auto* S = dynamic_cast<TComposedShaderNode*>(Root->FindNodeByName(TComposedShaderNode::StaticClassInfo(), "S", {}));
  auto* P = dynamic_cast<TShaderPartNode*>(Root->FindNodeByName(TShaderPartNode::StaticClassInfo(), "P", {}));
  ASSERT_TRUE(S && P);
  // The field element declares the uniform here, as the inputOutput line does in the classic
  // encoding.
  EXPECT_NE(S->Field("strength"), nullptr);
  EXPECT_EQ(P->Contents(), "void main()\n{ }");
  EXPECT_EQ(W.Count(), 0u) << W.Last();
  delete Root;
}

}  // namespace
}  // namespace x3dtest
