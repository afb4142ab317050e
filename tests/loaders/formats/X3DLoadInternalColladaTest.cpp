// COLLADA: whole fixtures against their saved X3D, the document rules (root, versions, base,
// duplicate libraries), the primitive kinds and accessors, effects and materials, nodes and
// instancing, cameras and lights, and bad input.
#include <cstdlib>

#include "base/TavrelStreams.h"
#include "loaders/formats/FormatsTestUtils.h"
#include "loaders/formats/X3DLoadInternalCollada.h"
#include "scene/TavrelSceneCore.h"
#include "scene/TavrelShapes.h"
#include "x3d/nodes/X3DWriter.h"

namespace loaderstest {
namespace {

// Checks the COLLADA loader from outside: documents are built as text or taken from fixtures,
// loaded through LoadNode, and the node graph, the recorded warnings or the thrown message is
// compared with exact values. The text builders nest: a source goes into a mesh, the mesh or a
// node body into a whole document, and the fixture class writes that as m.dae and loads it. A
// TWarnings object declared ahead of a load gives the warnings of that load, so its scope decides
// what a check covers. Pointers taken from a graph live as long as the root that holds it. The
// last test feeds wrong, too deeply nested and damaged documents.
std::string ColladaData(const std::string& Name) { return LoadersDataFile("collada/" + Name); }

// A document of the version (none when empty) around Body.
std::string Dae(const std::string& Body, const std::string& Version = "1.4.1") {
  // An empty Version leaves the attribute out instead of writing an empty one, which is how the
  // missing version warning is reached. Body is pasted in as it is, so a caller can pass malformed
  // content on purpose.
  return "<?xml version=\"1.0\"?>\n<COLLADA" + (Version.empty() ? std::string() : " version=\"" + Version + "\"") +
         ">" + Body + "</COLLADA>\n";
}

// A source of Count floats (the text Floats) with an accessor of Components params.
std::string DaeSource(const std::string& Id, const std::string& Floats, int Count, int AccessorCount, int Stride,
                      const std::string& Params) {
  // One param element is made per character of Params, named by that character: "XYZ" gives X, Y
  // and Z, while "XY" gives a source whose Z is missing. Names longer than one letter cannot be
  // made this way.
  std::string P;
  for (char C : Params) P += "<param name=\"" + std::string(1, C) + "\" type=\"float\"/>";
  // Count, AccessorCount and Stride are written as given and are not checked against the text in
  // Floats. The accessor tests depend on this: nine numbers with AccessorCount 4 and Stride 3 ask
  // for twelve floats. The array's id is Id with "-a" appended, and the accessor refers to that,
  // not to the source.
  return "<source id=\"" + Id + "\"><float_array id=\"" + Id + "-a\" count=\"" + std::to_string(Count) + "\">" +
         Floats + "</float_array><technique_common><accessor source=\"#" + Id + "-a\" count=\"" +
         std::to_string(AccessorCount) + "\" stride=\"" + std::to_string(Stride) + "\">" + P +
         "</accessor></technique_common></source>";
}

// A geometry G over four positions with the given primitive elements, instanced by node N.
std::string DaeMesh(const std::string& Primitives, const std::string& Extra = "") {
  // The six positions form two unit squares side by side, 0 1 2 3 and 1 4 5 2, so valid position
  // indexes run from 0 to 5. Extra is placed ahead of the vertices element, which puts further
  // sources before the primitives that use them. The result is the body of a document and still
  // has to go through Dae. The ids pos, verts, G, N and V are taken.
  return "<library_geometries><geometry id=\"G\"><mesh>" +
         DaeSource("pos", "0 0 0 1 0 0 1 1 0 0 1 0 2 0 0 2 1 0", 18, 6, 3, "XYZ") + Extra +
         "<vertices id=\"verts\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>" + Primitives +
         "</mesh></geometry></library_geometries>"
         "<library_visual_scenes><visual_scene id=\"V\"><node id=\"N\"><instance_geometry url=\"#G\"/></node>"
         "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#V\"/></scene>";
}

// Adds to the loading helper the COLLADA file name and the comparison with saved X3D. The tests
// below that need no effect helpers are built on it directly.
struct ColladaTest : FormatsTest {
  // The extension is what picks the format here, since no MIME type is passed. The name itself
  // also matters: the tests expect "m.dae" as the source in the metadata and its URL as the base
  // URL.
  std::unique_ptr<TX3DRootNode> LoadDae(const std::string& Text) { return Load("m.dae", Text); }

  // Saves the graph in classic encoding into memory and copies the bytes out by address and size,
  // so the stream's content needs no terminating zero. The copy outlives the stream, which ends
  // with this method.
  std::string Classic(TX3DNode* Root) {
    TMemoryStream S;
    WriteX3DClassicStream(Root, S);
    return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
  }
  // The saved X3D of a fixture against its reviewed text (written with TAVREL_UPDATE_REFERENCES).
  void ExpectMatchesGolden(const std::string& Fixture) {
    // The saved text lies beside the fixture under its full name plus .x3dv, so scene.dae is
    // compared with scene.dae.x3dv.
    std::unique_ptr<TX3DRootNode> Root(LoadNode(FilenameToFileUrl(ColladaData(Fixture))));
    const std::string Text = Classic(Root.get());
    const std::string Golden = ColladaData(Fixture + ".x3dv");
    // With the variable set, the saved text is rewritten from the current output and nothing is
    // compared, so such a run passes whatever the loader gave. The changed files have to be read
    // by a person before they count as expected results.
    if (std::getenv("TAVREL_UPDATE_REFERENCES")) {
      WriteFile(Golden, Text);
      return;
    }
    EXPECT_EQ(Text, ReadFile(Golden)) << Fixture;
  }
};

// Gives "category|message" for each warning, in the order recorded. Comparing this vector checks
// the number, order and text of the warnings at once, so an extra warning fails a test just as a
// missing one does.
std::vector<std::string> CollectedCategories(const TWarnings& W) {
  std::vector<std::string> R;
  for (const auto& [C, M] : W.Items) R.push_back(C + "|" + M);
  return R;
}

// One collector spans the loads of the four fixtures. The two warnings counted by name belong to
// nodes.dae, and the total of 2 at the end therefore also says that the other three fixtures load
// without a warning.
TEST_F(ColladaTest, FixturesMatchTheirSavedX3D) {
  TWarnings W;
  for (const char* F : {"scene.dae", "old13.dae", "nodes.dae", "scene_instances.dae"}) ExpectMatchesGolden(F);
  // nodes.dae: the cycles are refused; the reference into a later library_nodes is read there.
  EXPECT_EQ(WarningsOf(W, "Collada", "<node> instantiates non-existing element \"Outer\""), 1);
  EXPECT_EQ(WarningsOf(W, "Collada", "<node> instantiates non-existing element \"Self\""), 1);
  EXPECT_EQ(W.Count(), 2u) << ::testing::PrintToString(CollectedCategories(W));
}

// The triangles of the active shapes of a scene of the graph, each instance counted.
int32_t SceneTriangles(std::unique_ptr<TX3DRootNode> Root) {
  // Counts through a scene rather than through the nodes, because a shared node stands once in
  // memory but is drawn at each of its places. The root is taken by value and released to the
  // scene, so the caller has to finish its own checks on the graph first.
  TTavrelSceneCore Scene(nullptr);
  Scene.LoadFromNode(Root.release(), true);
  int32_t Triangles = 0;
  for (TShape* Shape : Scene.Shapes()->TraverseList(true))
    Shape->Triangulate(TTriangleEvent::FromCallable(&Triangles, [&](TShape*, const TTriangle3&, const TTriangle3&,
                                                                     const TTriangle4&, const TFaceIndex&) { ++Triangles; }),
                       true);
  return Triangles;
}

// instance_node names a node wherever the document defines it: in a visual scene (before or
// after the instance), inside another node, in a later library_nodes.
TEST_F(ColladaTest, InstancesOfNodesAnywhere) {
  // Sharing is checked by the number of fields that hold a node, and drawing by the number of
  // triangles. Both are needed: copies of a node would give the right triangles with the wrong
  // parent counts.
  TWarnings W;
  std::unique_ptr<TX3DRootNode> Root(LoadNode(FilenameToFileUrl(ColladaData("scene_instances.dae"))));
  EXPECT_EQ(W.Count(), 0u) << ::testing::PrintToString(CollectedCategories(W));
  // One node shared by its place and every instance (Copy, Again, Lib).
  EXPECT_EQ(Named<TTransformNode>(Root.get(), "Teapot")->ParentFieldsCount(), 4);
  // This has to come before the triangle count below, which moves Root away and ends the graph
  // these lookups point into.
  EXPECT_EQ(Named<TTransformNode>(Root.get(), "Inner")->ParentFieldsCount(), 2);
  // As many triangles as the instances (assimp reads 6).
  EXPECT_EQ(SceneTriangles(std::move(Root)), 6);

  // Nodes that would hold themselves: refused with the warning, the rest loads.
  const std::string Geometry = DaeMesh("").substr(0, DaeMesh("").find("<library_visual_scenes>"));
  // Geometry keeps just the library_geometries part of the mesh document, because each row brings
  // its own visual scene. Refused is the id named by the single warning expected, the place where
  // the cycle is cut. In the first row, In lies inside Loop and instances Loop, so the instance of
  // Loop is dropped and its geometry stays.
  const struct {
    std::string Libraries, Scene, Refused;
  } Cycles[] = {
      {"", "<node id=\"Loop\"><instance_geometry url=\"#G\"/><node id=\"In\"><instance_node url=\"#Loop\"/></node>"
           "</node>",
       "Loop"},
      // The library node reads the scene's node, which instances the library node being read.
      {"<library_nodes><node id=\"L\"><instance_node url=\"#V\"/></node></library_nodes>",
       "<node id=\"V\"><instance_node url=\"#L\"/></node><node id=\"S\"><instance_node url=\"#L\"/></node>", "L"},
      // A scene's node read at its first instance, holding an instance of its own ancestor.
      {"", "<node id=\"A\"><instance_node url=\"#C\"/></node><node id=\"B\"><node id=\"C\"><instance_node "
           "url=\"#B\"/></node></node>",
       "C"},
  };
  for (const auto& C : Cycles) {
    // The collector is made anew for each row, so the one-element list compared below holds the
    // warnings of this document alone.
    TWarnings CycleWarnings;
    std::unique_ptr<TX3DRootNode> CycleRoot =
        LoadDae(Dae(Geometry + C.Libraries + "<library_visual_scenes><visual_scene id=\"V0\">" + C.Scene +
                    "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#V0\"/></scene>"));
    EXPECT_EQ(CollectedCategories(CycleWarnings),
              (std::vector<std::string>{"Collada|<node> instantiates non-existing element \"" + C.Refused + "\""}))
        << C.Scene;
  }
}

// Covers the registration record first, then a load by file name. The document has an empty body,
// which still has to give a root node with its forced version and the two metadata entries.
TEST_F(ColladaTest, RegisteredAndReachedByExtension) {
  const TModelFormat* F = FindModelFormat("model/vnd.collada+xml");
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->FileFilterName, "Collada (*.dae)");
  EXPECT_EQ(F->Extensions, (std::vector<std::string>{".dae"}));
  EXPECT_FALSE(F->ForceMemoryStream);
  EXPECT_EQ(F->Row, 5);
  std::unique_ptr<TX3DRootNode> Root = LoadDae(Dae(""));
  EXPECT_TRUE(Root->HasForceVersion);
  EXPECT_EQ(Root->ForceVersion.Major, 4);
  EXPECT_EQ(Root->ForceVersion.Minor, 1);
  EXPECT_EQ(Root->Meta["source"], "m.dae");
  EXPECT_EQ(Root->Meta["source-collada-version"], "1.4.1");
}

TEST_F(ColladaTest, RootVersionsAndBase) {
  // The lower-case "collada" is refused like a foreign root, so the element name is compared with
  // regard to case. This is an exception and not a warning: nothing is loaded.
  for (const std::string Root : {"collada", "X3D"})
    EXPECT_EQ(ThrownMessage<ECheckFailed>([&] { LoadDae("<" + Root + " version=\"1.4.1\"/>"); }),
              "Root node of Collada file must be <COLLADA>");

  // The 1.3 rules read the scene's own nodes into a Group named by the scene.
  const std::string SceneWithNode = "<scene id=\"S\"><node id=\"N\"/></scene>";
  // The table tells the rules apart by one document, a scene with a node directly inside. The 1.3
  // rules turn it into one Group; the newer ones give no child, since no visual scene is
  // instanced. The choice does not follow the order of version numbers: 2.0 and a missing version
  // get the 1.3 rules as well.
  const struct {
    std::string Version;
    bool Rules13;
  } Versions[] = {{"1.4.1", false}, {"1.5.0", false}, {"1.4", true}, {"1.3.1", true}, {"2.0", true}, {"", true}};
  for (const auto& V : Versions) {
    TWarnings W;
    std::unique_ptr<TX3DRootNode> Root = LoadDae(Dae(SceneWithNode, V.Version));
    EXPECT_EQ(Root->FdChildren->Count(), V.Rules13 ? 1 : 0) << V.Version;
    if (V.Rules13) {
      auto* S = dynamic_cast<TGroupNode*>(Root->FdChildren->Items(0));
      ASSERT_NE(S, nullptr);
      EXPECT_EQ(S->X3DName(), "S");
      EXPECT_EQ(S->FdChildren->Items(0)->X3DName(), "N");
    }
    // The version is stored as written, also when it is not a known one, and is the empty string
    // when the attribute is missing. The warning is tied to the missing attribute alone, so 2.0
    // passes without it.
    EXPECT_EQ(Root->Meta["source-collada-version"], V.Version);
    EXPECT_EQ(WarningsOf(W, "Collada", "<COLLADA> element misses \"version\" attribute"), V.Version.empty() ? 1 : 0);
  }

  // An absolute base replaces the document's URL. The relative "models/" is not joined to it: the
  // expected base stays the URL of m.dae. The child is checked too, because nodes made during
  // reading carry the base URL themselves.
  for (const std::string Base : {"file:///elsewhere/models/", "models/"}) {
    std::unique_ptr<TX3DRootNode> Root = LoadDae("<COLLADA version=\"1.3.1\" base=\"" + Base + "\">" + SceneWithNode +
                                                 "</COLLADA>");
    const std::string Expected = Base == "models/" ? Url("m.dae") : Base;
    EXPECT_EQ(Root->BaseUrl(), Expected);
    EXPECT_EQ(Root->FdChildren->Items(0)->BaseUrl(), Expected);
  }
}

TEST_F(ColladaTest, DuplicateLibrariesAndMissingScenes) {
  TWarnings W;
  // The same library stands twice in the document below, so neither copy is read and the material
  // can no longer find effect E: one duplicate leads to two warnings. The scene element stands
  // ahead of the library that defines V, and V is expected to be reported as missing. The
  // material's warning still comes before the scene's, although the scene is first in the text.
  const std::string Effect = "<library_effects><effect id=\"E\"/></library_effects>";
  std::unique_ptr<TX3DRootNode> Root = LoadDae(
      Dae("<scene><instance_visual_scene url=\"#V\"/></scene>" + Effect + Effect +
          "<library_materials><material id=\"M\"><instance_effect url=\"#E\"/></material></library_materials>"
          "<library_visual_scenes><visual_scene id=\"V\"/></library_visual_scenes>"));
  EXPECT_EQ(CollectedCategories(W),
            (std::vector<std::string>{
                "XML|Child \"library_effects\" occurs more than once, ignoring all occurences",
                "Collada|Material \"M\" references non-existing effect \"E\"",
                "Collada|<instance_visual_scene> instantiates non-existing <visual_scene> element \"V\""}));
  // Only the hidden switch of the visual scenes.
  ASSERT_EQ(Root->FdChildren->Count(), 1);
  // In X3D a whichChoice of -1 selects no child, so the visual scenes of the library are in the
  // graph without being drawn.
  EXPECT_EQ(dynamic_cast<TSwitchNode*>(Root->FdChildren->Items(0))->FdWhichChoice->Value(), -1);
}

// The geometry node of the first shape of node N.
template <class T = TIndexedFaceSetNode>
T* GeometryOfN(TX3DRootNode* Root, int32_t Index = 0) {
  // Child Index has to be a Shape directly under N, as its cast is used unchecked; the result is
  // null when the geometry is missing or of another class than T. A node with transformation
  // elements does not fit, because its shapes then lie under the innermost transformation.
  auto* N = Named<TTransformNode>(Root, "N");
  return dynamic_cast<T*>(dynamic_cast<TShapeNode*>(N->FdChildren->Items(Index))->FdGeometry->Value());
}

TEST_F(ColladaTest, PrimitiveKinds) {
  const std::string Vertex = "<input semantic=\"VERTEX\" source=\"#verts\" offset=\"0\"/>";
  // Short data shows in the missing end mark. Seven indexes in triangles give 0 1 2 -1, 0 2 3 -1
  // and a lone 4 without a warning. A polylist of 4 and 3 vertices with six indexes stops after 1
  // 4, this time with one. A vcount of 0 still writes its -1. Where COLOR takes offset 1, a vertex
  // is two integers, so 0 9 1 9 2 gives vertices 0 and 1 and ends inside the third.
  const struct {
    std::string Element;
    // The expected index list with -1 closing a face. A fan 0 1 2 3 becomes 0 1 2 and 0 2 3, and
    // the second fan with two vertices gives nothing. A strip swaps the first two vertices of
    // every second triangle, hence 2 1 3 after 0 1 2, which keeps the faces turned the same way.
    // The holes of polygons are skipped.
    std::vector<int32_t> CoordIndex;
    std::string Warning;
  } Cases[] = {
      {"<triangles>" + Vertex + "<p>0 1 2 0 2 3 4</p></triangles>", {0, 1, 2, -1, 0, 2, 3, -1, 4}, ""},
      {"<polylist>" + Vertex + "<vcount>4 3</vcount><p>0 1 2 3 1 4 5</p></polylist>",
       {0, 1, 2, 3, -1, 1, 4, 5, -1},
       ""},
      {"<polylist>" + Vertex + "<vcount>4 3</vcount><p>0 1 2 3 1 4</p></polylist>",
       {0, 1, 2, 3, -1, 1, 4},
       "Unexpected end of <p> data in <polylist>"},
      {"<polylist>" + Vertex + "<vcount>0 3</vcount><p>0 1 2</p></polylist>", {-1, 0, 1, 2, -1}, ""},
      {"<polygons>" + Vertex + "<p>0 1 2 3</p><ph><p>1 2 3</p></ph><p>1 4 5</p></polygons>",
       {0, 1, 2, 3, -1, 1, 4, 5, -1},
       ""},
      {"<trifans>" + Vertex + "<p>0 1 2 3</p><p>4 5</p></trifans>", {0, 1, 2, -1, 0, 2, 3, -1}, ""},
      {"<tristrips>" + Vertex + "<p>0 1 2 3 4 5</p></tristrips>",
       {0, 1, 2, -1, 2, 1, 3, -1, 2, 3, 4, -1, 4, 3, 5, -1},
       ""},
      {"<triangles>" + Vertex + "<input semantic=\"COLOR\" offset=\"1\"/><p>0 9 1 9 2</p></triangles>",
       {0, 1},
       "Indexes in <p> suddenly end, in the middle of a vertex"},
      {"<triangles><p>0 1 2</p></triangles>", {}, ""},
  };
  for (const auto& C : Cases) {
    // The row without inputs also passes through here: it has to give a face set with an empty
    // index, not a missing shape.
    TWarnings W;
    std::unique_ptr<TX3DRootNode> Root = LoadDae(Dae(DaeMesh(C.Element)));
    TIndexedFaceSetNode* F = GeometryOfN(Root.get());
    ASSERT_NE(F, nullptr) << C.Element;
    EXPECT_EQ(ListItems(F->FdCoordIndex->Items()), C.CoordIndex) << C.Element;
    EXPECT_EQ(F->FdNormalIndex->Items().Count(), 0);
    EXPECT_EQ(W.Last(), C.Warning.empty() ? std::string() : "Collada|" + C.Warning) << C.Element;
  }

  for (const std::string Kind : {"lines", "linestrips"}) {
    std::unique_ptr<TX3DRootNode> Root = LoadDae(Dae(DaeMesh("<" + Kind + ">" + Vertex + "<p>0 1 2</p></" + Kind + ">")));
    auto* L = GeometryOfN<TIndexedLineSetNode>(Root.get());
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(ListItems(L->FdCoordIndex->Items()),
              Kind == "lines" ? (std::vector<int32_t>{0, 1, -1, 2}) : (std::vector<int32_t>{0, 1, 2, -1}));
    // The coordinate node takes its name from the vertices element, not from the source "pos" that
    // holds the numbers.
    EXPECT_EQ(L->FdCoord->Value()->X3DName(), "verts");
  }
}

TEST_F(ColladaTest, SplitIndexesNamesAndSides) {
  const std::string Sources = DaeSource("nor", "0 0 1 0 1 0 1 0 0", 9, 3, 3, "XYZ") +
                              DaeSource("uv", "0 0 1 0 0 1", 6, 3, 2, "UV");
  // A vertex is three integers here, for position, normal and texture coordinate. The text 0 0 0 1
  // 1 1 2 2 2 therefore splits into three index lists that each read 0 1 2 -1.
  const std::string Triangles =
      "<triangles material=\"m\"><input semantic=\"VERTEX\" source=\"#verts\" offset=\"0\"/>"
      "<input semantic=\"NORMAL\" source=\"#nor\" offset=\"1\"/><input semantic=\"TEXCOORD\" source=\"#uv\" "
      "offset=\"2\"/><p>0 0 0 1 1 1 2 2 2</p></triangles>";
  const std::string Maya =
      "<extra><technique profile=\"MAYA\"><double_sided>1</double_sided></technique></extra>";
  // The same primitive is written twice, so G gives two shapes under N. This allows the names to
  // be checked for their numbering from 1, and the normals and texture coordinates for being one
  // node used by both.
  const std::string Text = Dae(DaeMesh(Triangles + Triangles, Sources));
  for (const bool DoubleSided : {false, true}) {
    std::string Doc = Text;
    // The 7 is the length of "</mesh>", which is put back with the Maya block behind it. The block
    // thus lands inside geometry but outside mesh. The sided flag there has to reach both
    // primitives of the geometry.
    if (DoubleSided) Doc.replace(Doc.find("</mesh>"), 7, "</mesh>" + Maya);
    TWarnings W;
    std::unique_ptr<TX3DRootNode> Root = LoadDae(Doc);
    for (int32_t I = 0; I < 2; ++I) {
      TIndexedFaceSetNode* F = GeometryOfN(Root.get(), I);
      ASSERT_NE(F, nullptr);
      EXPECT_EQ(F->X3DName(), "G_collada_primitive_" + std::to_string(I + 1));
      for (TMFInt32* Field : {F->FdCoordIndex, F->FdNormalIndex, F->FdTexCoordIndex})
        EXPECT_EQ(ListItems(Field->Items()), (std::vector<int32_t>{0, 1, 2, -1}));
      // Solid is the opposite of double-sided: without the Maya block the faces are solid, with
      // double_sided 1 they are not.
      EXPECT_EQ(F->FdSolid->Value(), !DoubleSided);
      EXPECT_FLOAT_EQ(F->FdCreaseAngle->Value(), 0.5f);
      EXPECT_EQ(F->FdNormal->Value()->X3DName(), "nor");
      auto* Tex = dynamic_cast<TTextureCoordinateNode*>(F->FdTexCoord->Value());
      ASSERT_NE(Tex, nullptr);
      EXPECT_EQ(Tex->FdPoint->Items()[2].ToString(), "0 1");
    }
    // Both primitives share the mesh's nodes.
    EXPECT_EQ(GeometryOfN(Root.get(), 0)->FdNormal->Value(), GeometryOfN(Root.get(), 1)->FdNormal->Value());
    EXPECT_EQ(GeometryOfN(Root.get(), 0)->FdTexCoord->Value(), GeometryOfN(Root.get(), 1)->FdTexCoord->Value());
    EXPECT_EQ(W.Last(), "Collada|Referencing non-existing material name \"m\"");
  }
}

// A vertex is as many integers as the largest offset of the inputs plus one: inputs may share an
// offset, and then share the integer.
TEST_F(ColladaTest, InputsSharingAnOffset) {
  const std::string Sources = DaeSource("nor", "0 0 1 0 1 0 1 0 0", 9, 3, 3, "XYZ") +
                              DaeSource("uv", "0 0 1 0 0 1", 6, 3, 2, "UV");
  // An empty Offset leaves the attribute out, which stands for the old documents where the
  // position of an input decides its integer.
  const auto Input = [](const std::string& Semantic, const std::string& Source, const std::string& Offset) {
    return "<input semantic=\"" + Semantic + "\" source=\"#" + Source + "\"" +
           (Offset.empty() ? std::string() : " offset=\"" + Offset + "\"") + "/>";
  };
  // Taking the number of inputs as the vertex size would break these rows: four inputs at offset 0
  // make a vertex of one integer, not four. With offsets 0, 0 and 1 the text 0 2 1 1 2 0 is the
  // pairs 0 2, 1 1 and 2 0, so positions and normals get 0 1 2 and texture coordinates 2 1 0. With
  // offsets 0 and 2 a vertex has three integers and the 9 in the middle is passed over.
  const struct {
    std::string Element;
    std::vector<int32_t> CoordIndex, NormalIndex, TexCoordIndex;
  } Cases[] = {
      {"<triangles>" + Input("VERTEX", "verts", "0") + Input("NORMAL", "nor", "0") + "<p>0 1 2</p></triangles>",
       {0, 1, 2, -1},
       {0, 1, 2, -1},
       {}},
      // Four inputs at offset 0 over two quadrilaterals.
      {"<polylist>" + Input("VERTEX", "verts", "0") + Input("NORMAL", "nor", "0") + Input("TEXCOORD", "uv", "0") +
           Input("COLOR", "nor", "0") + "<vcount>4 4</vcount><p>0 1 2 3 1 4 5 2</p></polylist>",
       {0, 1, 2, 3, -1, 1, 4, 5, 2, -1},
       {0, 1, 2, 3, -1, 1, 4, 5, 2, -1},
       {0, 1, 2, 3, -1, 1, 4, 5, 2, -1}},
      {"<triangles>" + Input("VERTEX", "verts", "0") + Input("NORMAL", "nor", "0") + Input("TEXCOORD", "uv", "1") +
           "<p>0 2 1 1 2 0</p></triangles>",
       {0, 1, 2, -1},
       {0, 1, 2, -1},
       {2, 1, 0, -1}},
      // An offset that no input uses still takes its integer.
      {"<triangles>" + Input("VERTEX", "verts", "0") + Input("NORMAL", "nor", "2") + "<p>0 9 0 1 9 1 2 9 2</p></triangles>",
       {0, 1, 2, -1},
       {0, 1, 2, -1},
       {}},
      // Inputs without offsets (the old documents): one integer each.
      {"<triangles>" + Input("VERTEX", "verts", "") + Input("COLOR", "nor", "") + "<p>0 9 1 9 2 9</p></triangles>",
       {0, 1, 2, -1},
       {},
       {}},
  };
  for (const auto& C : Cases) {
    TWarnings W;
    std::unique_ptr<TX3DRootNode> Root = LoadDae(Dae(DaeMesh(C.Element, Sources)));
    TIndexedFaceSetNode* F = GeometryOfN(Root.get());
    ASSERT_NE(F, nullptr) << C.Element;
    EXPECT_EQ(ListItems(F->FdCoordIndex->Items()), C.CoordIndex) << C.Element;
    EXPECT_EQ(ListItems(F->FdNormalIndex->Items()), C.NormalIndex) << C.Element;
    EXPECT_EQ(ListItems(F->FdTexCoordIndex->Items()), C.TexCoordIndex) << C.Element;
    // The row of quadrilaterals uses indexes up to 5 although the normal and texture sources hold
    // three items. Indexes are carried over as read, and no warning is expected for it.
    EXPECT_EQ(W.Count(), 0u) << ::testing::PrintToString(CollectedCategories(W));
  }
}

TEST_F(ColladaTest, AccessorsAndFloatArrays) {
  // Neither a primitive nor a scene is in this document, so the warnings it returns come from
  // reading the geometry library itself. They are returned by value, as the collector ends with
  // the call.
  const auto Positions = [&](const std::string& Source) {
    TWarnings W;
    std::unique_ptr<TX3DRootNode> Root = LoadDae(
        Dae("<library_geometries><geometry id=\"G\"><mesh>" + Source +
            "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices></mesh></geometry>"
            "</library_geometries>"));
    (void)Root;
    return W.Items;
  };
  // The floats an accessor requires are (count - 1) * stride + 3: 4 vectors at stride 3 need 12,
  // and 9 vectors at stride 1 need 11. The last row piles up faults in one source to fix the order
  // of their warnings. Its param X has no type, and the closing warning names X as missing all the
  // same.
  const struct {
    std::string Source;
    std::vector<std::string> Warnings;
  } Cases[] = {
      // Declared 4 vectors over 9 floats: repaired to 3.
      {DaeSource("pos", "1 2 3 4 5 6 7 8 9", 9, 4, 3, "XYZ"),
       {"<accessor> count requires at least 12 float values in <float_array>, but only 9 are available"}},
      // 7 numbers of 9: the last two are 0, and 3 vectors need no repair.
      {DaeSource("pos", "1 2 3 4 5 6 7", 9, 3, 3, "XYZ"),
       {"Actual number of tokens in <float_array> less than declated in the count attribute"}},
      // A count far beyond the text is cut before room is made.
      {DaeSource("pos", "1 2 3", 2000000000, 1, 3, "XYZ"),
       {"Actual number of tokens in <float_array> less than declated in the count attribute"}},
      {DaeSource("pos", "1 2 3", 3, 1, 3, "XY"), {"Missing \"Z\" parameter (for 3D vector) in this <source>"}},
      // A repaired stride below the components: the last vector would reach past the end.
      {DaeSource("pos", "1 2 3 4", 4, 9, 1, "XYZ"),
       {"<accessor> count requires at least 11 float values in <float_array>, but only 4 are available",
        "<accessor> of <source> \"pos\" reaches outside its <float_array>, reading 0 there"}},
      {"<source id=\"pos\"><float_array id=\"a\">1</float_array><technique_common><accessor source=\"#b\">"
       "<param type=\"float\"/><param name=\"X\"/><param name=\"Y\" type=\"int\"/></accessor></technique_common>"
       "</source>",
       {"<float_array> without a count attribute", "<accessor> has no count attribute",
        "<accessor> source does not refer to <float_array> in the same <source>, this is not supported",
        "Missing \"name\" of <param>", "Missing \"type\" of <param>", "<param> type \"int\" is not supported",
        "Missing \"X\" parameter (for 3D vector) in this <source>"}},
  };
  for (const auto& C : Cases) {
    std::vector<std::string> Got;
    for (const auto& [Category, Message] : Positions(C.Source)) {
      EXPECT_EQ(Category, "Collada");
      Got.push_back(Message);
    }
    EXPECT_EQ(Got, C.Warnings) << C.Source;
  }

  // The read values of the first three cases, through an instanced primitive.
  const auto Points = [&](const std::string& Source) {
    // The empty lines element is there to get at the points: it gives N a line set whose
    // coordinate node can be read, with no indexes to supply.
    TWarnings W;
    std::unique_ptr<TX3DRootNode> Root = LoadDae(Dae(
        "<library_geometries><geometry id=\"G\"><mesh>" + Source +
        "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices><lines/></mesh></geometry>"
        "</library_geometries><library_visual_scenes><visual_scene id=\"V\"><node id=\"N\"><instance_geometry "
        "url=\"#G\"/></node></visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#V\"/></scene>"));
    auto* L = GeometryOfN<TIndexedLineSetNode>(Root.get());
    std::vector<std::string> R;
    for (const TVector3& P : static_cast<TCoordinateNode*>(L->FdCoord->Value())->FdPoint->Items()) R.push_back(Vec(P));
    return R;
  };
  EXPECT_EQ(Points(Cases[0].Source), (std::vector<std::string>{"1 2 3", "4 5 6", "7 8 9"}));
  EXPECT_EQ(Points(Cases[1].Source), (std::vector<std::string>{"1 2 3", "4 5 6", "7 0 0"}));
  EXPECT_EQ(Points(Cases[2].Source), (std::vector<std::string>{"1 2 3"}));
  // With stride 1 each vector starts one float after the last. Over 1 2 3 4 the repaired count is
  // 4, and floats past the end are read as 0, giving 3 4 0 and 4 0 0 for the last two.
  EXPECT_EQ(Points(Cases[4].Source), (std::vector<std::string>{"1 2 3", "2 3 4", "3 4 0", "4 0 0"}));

  // Short positions: the normals are not attached, their indexes are still read.
  TWarnings W;
  std::unique_ptr<TX3DRootNode> Root = LoadDae(Dae(
      "<library_geometries><geometry id=\"G\"><mesh>" + Cases[0].Source + DaeSource("nor", "0 0 1", 3, 1, 3, "XYZ") +
      "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices><triangles><input "
      "semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><input semantic=\"NORMAL\" source=\"#nor\" offset=\"1\"/>"
      "<p>0 0 1 0 2 0</p></triangles></mesh></geometry></library_geometries><library_visual_scenes><visual_scene "
      "id=\"V\"><node id=\"N\"><instance_geometry url=\"#G\"/></node></visual_scene></library_visual_scenes>"
      "<scene><instance_visual_scene url=\"#V\"/></scene>"));
  TIndexedFaceSetNode* F = GeometryOfN(Root.get());
  EXPECT_EQ(F->FdNormal->Value(), nullptr);
  // The pairs 0 0, 1 0 and 2 0 give the normal index 0 0 0 -1 although no normal node is attached.
  // The indexes have to be read anyway, since the second integer of a vertex must be stepped over.
  EXPECT_EQ(ListItems(F->FdNormalIndex->Items()), (std::vector<int32_t>{0, 0, 0, -1}));
}

// The material of the appearance that effect E gets, through a material M on a triangle.
struct ColladaEffectsTest : ColladaTest {
  // Points into the graph held by Root. Each load replaces that graph, so this pointer and a
  // material returned earlier are not to be used after the next LoadEffect or LoadPhong.
  TAppearanceNode* Appearance = nullptr;
  std::unique_ptr<TX3DRootNode> Root;
  TMaterialNode* LoadEffect(const std::string& Profile, const std::string& Images = "",
                            const std::string& Version = "1.4.1") {
    // The triangle names material M directly and no binding is given, so the appearance is found
    // by the material's own id. An empty Images gives an empty image library, which the tests of
    // missing image names use.
    Root = LoadDae(Dae("<library_images>" + Images + "</library_images><library_effects><effect id=\"E\">" + Profile +
                           "</effect></library_effects><library_materials><material id=\"M\"><instance_effect "
                           "url=\"#E\"/></material></library_materials>" +
                           DaeMesh("<triangles material=\"M\"><input semantic=\"VERTEX\" source=\"#verts\"/><p>0 1 "
                                   "2</p></triangles>"),
                       Version));
    auto* N = Named<TTransformNode>(Root.get(), "N");
    Appearance = dynamic_cast<TAppearanceNode*>(dynamic_cast<TShapeNode*>(N->FdChildren->Items(0))->FdAppearance->Value());
    // Null when the shape has no appearance or the appearance has no material of this class.
    // Callers that use the result directly rely on the effect giving one.
    return Appearance ? dynamic_cast<TMaterialNode*>(Appearance->FdMaterial->Value()) : nullptr;
  }
  TMaterialNode* LoadPhong(const std::string& Phong) {
    return LoadEffect("<profile_COMMON><technique sid=\"t\"><phong>" + Phong + "</phong></technique></profile_COMMON>");
  }
};

TEST_F(ColladaEffectsTest, ColoursShininessAndTransparency) {
  // The expected values show the conversions. Shininess 64 becomes 0.5, which is 64 / 128. The
  // three ambient parts 0.3, 0.6 and 0.9 become one intensity, their mean 0.6. A specular given as
  // a texture becomes white, and reflectivity goes to the mirror field. The appearance is named by
  // the effect E and not by the material M.
  TMaterialNode* M = LoadPhong(
      "<diffuse><color>1 0 0 1</color></diffuse><shininess><float>64</float></shininess>"
      "<ambient><color>0.3 0.6 0.9 1</color></ambient><emission><color>0.1 0.2 0.3 1</color></emission>"
      "<specular><texture texture=\"x\"/></specular><reflectivity><float>0.25</float></reflectivity>");
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(Appearance->X3DName(), "E");
  EXPECT_EQ(Vec(M->FdDiffuseColor->Value()), "1 0 0");
  EXPECT_FLOAT_EQ(M->FdShininess->Value(), 0.5f);
  EXPECT_FLOAT_EQ(M->FdAmbientIntensity->Value(), 0.6f);
  EXPECT_EQ(Vec(M->FdEmissiveColor->Value()), "0.1 0.2 0.3");
  EXPECT_EQ(Vec(M->FdSpecularColor->Value()), "1 1 1");
  EXPECT_FLOAT_EQ(M->FdMirror->Value(), 0.25f);
  EXPECT_FLOAT_EQ(M->FdTransparency->Value(), 0);

  // With A_ONE, alpha 0.25 and transparency 0.5 the result is (1 - 0.25) * 0.5 = 0.375. Without an
  // opaque attribute the same rule holds, and with no transparency element it gives 0.75. RGB_ZERO
  // takes the colour, here 0.2. The warning about the mode has an empty category, so its expected
  // text begins with the bar.
  const struct {
    std::string Elements;
    float Transparency;
    std::string Warning;
  } Cases[] = {
      {"<transparent opaque=\"A_ONE\"><color>0 0 0 0.25</color></transparent><transparency><float>0.5</float>"
       "</transparency>",
       0.375f, ""},
      {"<transparent><color>0 0 0 0.25</color></transparent>", 0.75f, ""},
      {"<transparent opaque=\"RGB_ZERO\"><color>0.2 0.2 0.2 1</color></transparent>", 0.2f, ""},
      {"<transparent opaque=\"A_ZERO\"><color>0.2 0.2 0.2 1</color></transparent>", 0, "|Invalid Collada opaque mode \"A_ZERO\""},
      {"<transparency><param ref=\"t\"/></transparency>", 1, ""},
  };
  for (const auto& C : Cases) {
    TWarnings W;
    M = LoadPhong(C.Elements);
    EXPECT_FLOAT_EQ(M->FdTransparency->Value(), C.Transparency) << C.Elements;
    EXPECT_EQ(W.Last(), C.Warning) << C.Elements;
  }

  // Constant shading and other profiles keep the defaults.
  for (const std::string Profile : {"<profile_COMMON><technique sid=\"t\"><constant><emission><color>1 1 1 1</color>"
                                    "</emission></constant></technique></profile_COMMON>",
                                    "<profile_GLSL/>"}) {
    // The emission of 1 1 1 inside constant is not taken over: the emissive colour stays black. A
    // material with the default colours is still made for both profiles.
    M = LoadEffect(Profile);
    EXPECT_EQ(Vec(M->FdDiffuseColor->Value()), "0.8 0.8 0.8") << Profile;
    EXPECT_EQ(Vec(M->FdEmissiveColor->Value()), "0 0 0") << Profile;
  }
}

TEST_F(ColladaEffectsTest, DiffuseTextures) {
  // The second image has no id, so nothing can refer to it. It is there to show that such an image
  // does not disturb the first one.
  const std::string Image = "<image id=\"img\"><init_from>tex.png</init_from></image><image><init_from>x.png"
                            "</init_from></image>";
  // A texture is found in three steps: the sampler samp names the surface surf, which names the
  // image img. The rows below break this chain at different places.
  const std::string Chain =
      "<newparam sid=\"surf\"><surface type=\"2D\"><init_from>img</init_from></surface></newparam>"
      "<newparam sid=\"samp\"><sampler2D><source>surf</source></sampler2D></newparam>";
  // An image id used in place of a sampler name works, with a warning. A surface name does not:
  // the last row has a surface called surf and still reports surf as a missing sampler. A texture
  // that is not found leaves the appearance without one, while the diffuse colour turns white in
  // all four rows.
  const struct {
    std::string Params, Texture, Warning;
    bool Textured;
  } Cases[] = {
      {Chain, "samp", "", true},
      {"", "img", "Collada|<diffuse> texture refers to missing sampler2D name \"img\". Found <image> with the same id, "
                  "will use it", true},
      {Chain, "nothing", "Collada|<diffuse> texture refers to missing sampler2D name \"nothing\"", false},
      {"<newparam sid=\"surf\"><surface><init_from>gone</init_from></surface></newparam>", "surf",
       "Collada|<diffuse> texture refers to missing sampler2D name \"surf\"", false},
  };
  for (const auto& C : Cases) {
    TWarnings W;
    TMaterialNode* M = LoadEffect("<profile_COMMON>" + C.Params + "<technique sid=\"t\"><lambert><diffuse><texture "
                                  "texture=\"" + C.Texture + "\" texcoord=\"UV\"/></diffuse></lambert></technique>"
                                  "</profile_COMMON>",
                                  Image);
    EXPECT_EQ(Vec(M->FdDiffuseColor->Value()), "1 1 1");
    auto* T = dynamic_cast<TImageTextureNode*>(Appearance->FdTexture->Value());
    EXPECT_EQ(T != nullptr, C.Textured) << C.Texture;
    if (T) {
      EXPECT_EQ(T->X3DName(), "img");
      EXPECT_EQ(ListItems(T->FdUrl->Items()), (std::vector<std::string>{"tex.png"}));
    }
    EXPECT_EQ(W.Last(), C.Warning) << C.Texture;
  }
  TWarnings W;
  // This effect has no technique, so nothing uses the two parameters. Their broken references are
  // reported while they are read, in document order.
  LoadEffect("<profile_COMMON><newparam sid=\"surf\"><surface><init_from>gone</init_from></surface></newparam>"
             "<newparam sid=\"s\"><sampler2D><source>none</source></sampler2D></newparam></profile_COMMON>");
  EXPECT_EQ(CollectedCategories(W),
            (std::vector<std::string>{"Collada|<surface> refers to missing image name \"gone\"",
                                      "Collada|<sampler2D> refers to missing surface name \"none\""}));
}

// COLLADA 1.5 names an image's file in a ref element and samples the image without a surface.
TEST_F(ColladaEffectsTest, ImagesOfVersion15) {
  const std::string Technique =
      "<technique sid=\"t\"><lambert><diffuse><texture texture=\"samp\" texcoord=\"UV\"/></diffuse></lambert>"
      "</technique>";
  // The surface is in all three documents, but the 1.5.0 samplers name the image directly. In the
  // second row the image "other" does not exist, so the sampler is of no use to the texture, and
  // the last warning is the one about the missing sampler name.
  const struct {
    std::string Version, Image, Sampler, Warning;
    bool Textured;
  } Cases[] = {
      {"1.5.0", "<init_from><ref>tex.png</ref></init_from>", "<instance_image url=\"#img\"/>", "", true},
      {"1.5.0", "<init_from><ref>tex.png</ref></init_from>", "<instance_image url=\"#other\"/>",
       "Collada|<diffuse> texture refers to missing sampler2D name \"samp\"", false},
      {"1.4.1", "<init_from>tex.png</init_from>", "<source>surf</source>", "", true},
  };
  for (const auto& C : Cases) {
    TWarnings W;
    LoadEffect("<profile_COMMON><newparam sid=\"surf\"><surface type=\"2D\"><init_from>img</init_from></surface>"
               "</newparam><newparam sid=\"samp\"><sampler2D>" + C.Sampler + "</sampler2D></newparam>" + Technique +
                   "</profile_COMMON>",
               "<image id=\"img\">" + C.Image + "</image>", C.Version);
    auto* T = dynamic_cast<TImageTextureNode*>(Appearance->FdTexture->Value());
    EXPECT_EQ(T != nullptr, C.Textured) << C.Sampler;
    if (T) {
      EXPECT_EQ(ListItems(T->FdUrl->Items()), (std::vector<std::string>{"tex.png"}));
    }
    EXPECT_EQ(W.Last(), C.Warning) << C.Sampler;
  }
  TWarnings W;
  LoadEffect("<profile_COMMON><newparam sid=\"s\"><sampler2D><instance_image url=\"#gone\"/></sampler2D></newparam>"
             "</profile_COMMON>",
             "", "1.5.0");
  EXPECT_EQ(CollectedCategories(W), (std::vector<std::string>{"Collada|<sampler2D> refers to missing image name \"gone\""}));
}

TEST_F(ColladaTest, MaterialsOfOldDocuments) {
  // Builds a 1.3.1 document, where libraries are told apart by a type attribute, the material lies
  // in nested program params and the node uses a plain instance. Param stands ahead of AMBIENT,
  // and AMBIENT is checked on each call, so a rejected SHININESS must not stop the params after
  // it. The graph ends with the call, hence the number is returned and not the node.
  const auto Shininess = [&](const std::string& Param, std::string& Warning) {
    TWarnings W;
    std::unique_ptr<TX3DRootNode> Root = LoadDae(Dae(
        "<library type=\"MATERIAL\"><material id=\"Gold\"><shader><technique><pass><program>" + Param +
            "<param name=\"AMBIENT\" type=\"float3\">0.3 0.6 0.9</param></program></pass></technique></shader>"
            "</material></library><library type=\"GEOMETRY\"><geometry id=\"G\"><mesh>" +
            DaeSource("pos", "0 0 0 1 0 0 0 1 0", 9, 3, 3, "XYZ") +
            "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices><triangles material=\"#Gold\">"
            "<input semantic=\"VERTEX\" source=\"#v\"/><p>0 1 2</p></triangles></mesh></geometry></library>"
            "<scene id=\"S\"><node id=\"N\"><instance url=\"#G\"/></node></scene>",
        "1.3.1"));
    Warning = W.Last();
    auto* Shape = dynamic_cast<TShapeNode*>(Named<TTransformNode>(Root.get(), "N")->FdChildren->Items(0));
    EXPECT_EQ(Shape->FdAppearance->Value()->X3DName(), "Gold");
    auto* M = dynamic_cast<TMaterialNode*>(dynamic_cast<TAppearanceNode*>(Shape->FdAppearance->Value())->FdMaterial->Value());
    EXPECT_FLOAT_EQ(M->FdAmbientIntensity->Value(), 0.6f);
    return M->FdShininess->Value();
  };
  std::string Warning;
  // 25.6 / 128 is 0.2, the same scale as in the newer effects. A wrong or missing type makes the
  // value unused, and the shininess is then 0.
  EXPECT_FLOAT_EQ(Shininess("<param name=\"SHININESS\" type=\"float\">25.6</param>", Warning), 0.2f);
  EXPECT_EQ(Warning, "");
  EXPECT_FLOAT_EQ(Shininess("<param name=\"SHININESS\" type=\"int\">25.6</param>", Warning), 0);
  EXPECT_EQ(Warning, "Collada|Expected <param> with type \"float\"");
  EXPECT_FLOAT_EQ(Shininess("<param name=\"SHININESS\">25.6</param>", Warning), 0);
  EXPECT_EQ(Warning, "Collada|<param> has no type attribute");
}

// A document whose visual scene V holds node N with Content, over a triangle geometry G of
// material "mat1" and the effects Red and Blue (materials of the same names).
std::string DaeNode(const std::string& Content, const std::string& Libraries = "") {
  // An instance of G gives two shapes, the triangles first and the lines second. The symbol "mat1"
  // is no material of this document, so an instance has to bind it to Red or Blue or it ends
  // without an appearance. Libraries goes in ahead of the visual scenes.
  return Dae("<library_effects><effect id=\"RedFx\"/><effect id=\"BlueFx\"/></library_effects><library_materials>"
             "<material id=\"Red\"><instance_effect url=\"#RedFx\"/></material><material id=\"Blue\">"
             "<instance_effect url=\"#BlueFx\"/></material></library_materials><library_geometries><geometry id=\"G\">"
             "<mesh>" +
             DaeSource("pos", "0 0 0 1 0 0 0 1 0", 9, 3, 3, "XYZ") +
             "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices><triangles material=\"mat1\">"
             "<input semantic=\"VERTEX\" source=\"#v\"/><p>0 1 2</p></triangles><lines><input semantic=\"VERTEX\" "
             "source=\"#v\"/><p>0 1</p></lines></mesh></geometry></library_geometries>" +
             Libraries + "<library_visual_scenes><visual_scene id=\"V\"><node id=\"N\">" + Content +
             "</node></visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#V\"/></scene>");
}

TEST_F(ColladaTest, NodeTransformations) {
  // The geometry is written before the transformations and still ends up under the innermost of
  // them. Translation, rotation and scale become nested nodes in document order: N holds T, T
  // holds R and R holds S. The skew makes no node, which the two shapes directly under S show.
  std::unique_ptr<TX3DRootNode> Root = LoadDae(DaeNode(
      "<instance_geometry url=\"#G\"/><translate>1 2 3</translate><rotate>0 1 0 90</rotate><scale>2 2 2</scale>"
      "<skew>45 0 1 0 1 0 0</skew>"));
  auto* N = Named<TTransformNode>(Root.get(), "N");
  ASSERT_EQ(N->FdChildren->Count(), 1);
  auto* T = dynamic_cast<TTransformNode*>(N->FdChildren->Items(0));
  EXPECT_EQ(Vec(T->FdTranslation->Value()), "1 2 3");
  auto* R = dynamic_cast<TTransformNode*>(T->FdChildren->Items(0));
  EXPECT_EQ(Vec(R->FdRotation->Axis()), "0 1 0");
  EXPECT_FLOAT_EQ(R->FdRotation->Angle(), 1.5707964f);
  auto* S = dynamic_cast<TTransformNode*>(R->FdChildren->Items(0));
  EXPECT_EQ(Vec(S->FdScale->Value()), "2 2 2");
  ASSERT_EQ(S->FdChildren->Count(), 2);  // the triangles and the lines
  EXPECT_NE(dynamic_cast<TShapeNode*>(S->FdChildren->Items(1)), nullptr);

  // Identities make no nodes.
  Root = LoadDae(DaeNode("<rotate>1 0 0 0</rotate><translate>0 0 0</translate><scale>1 1 1</scale>"
                         "<instance_geometry url=\"#G\"/>"));
  // The new load freed the former graph, so N is looked up again, and T, R and S above are no
  // longer valid.
  N = Named<TTransformNode>(Root.get(), "N");
  ASSERT_EQ(N->FdChildren->Count(), 2);
  EXPECT_NE(dynamic_cast<TShapeNode*>(N->FdChildren->Items(0)), nullptr);

  // Matrices: row by row; short ones warn per incomplete row and keep the identity elsewhere.
  const struct {
    // The translation stands fourth in each row: 5, 6 and 7. Twelve numbers leave one row
    // incomplete and give one warning, eight give two and an empty text four. The second diagonal
    // value differs by row of the table, to show that the row was really read. An empty matrix
    // still makes a node, unlike an identity translate.
    std::string Text;
    int Warnings;
    TVector3 Translation;
    float M11;
  } Matrices[] = {
      {"1 0 0 5 0 1 0 6 0 0 1 7 0 0 0 1", 0, {5, 6, 7}, 1},
      {"1 0 0 5 0 2 0 6 0 0 1 7", 1, {5, 6, 7}, 2},
      {"1 0 0 5 0 3 0 6", 2, {5, 6, 0}, 3},
      {"", 4, {0, 0, 0}, 1},
  };
  for (const auto& M : Matrices) {
    TWarnings W;
    Root = LoadDae(DaeNode("<matrix>" + M.Text + "</matrix>"));
    auto* MT = dynamic_cast<TMatrixTransformNode*>(Named<TTransformNode>(Root.get(), "N")->FdChildren->Items(0));
    ASSERT_NE(MT, nullptr);
    const TMatrix4 Value = MT->FdMatrix->Value();
    EXPECT_EQ(Vec(Value.TransformPoint(TVector3(0, 0, 0))), Vec(M.Translation)) << M.Text;
    EXPECT_EQ(Value.Data[1][1], M.M11) << M.Text;
    // The last row is missing in three of the four texts, so the 1 here comes from the identity
    // the matrix starts with.
    EXPECT_EQ(Value.Data[3][3], 1) << M.Text;
    EXPECT_EQ(WarningsOf(W, "Collada", "Matrix (<matrix> or <bind_shape_matrix> element) has not enough items"),
              M.Warnings)
        << M.Text;
  }

  TWarnings W;
  // Six numbers give the first two points and leave out the third vector. That is a warning and
  // the node is still made, while a translate that is too short throws.
  Root = LoadDae(DaeNode("<lookat>0 0 5 0 0 0</lookat>"));
  auto* L = dynamic_cast<TMatrixTransformNode*>(Named<TTransformNode>(Root.get(), "N")->FdChildren->Items(0));
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(Vec(L->FdMatrix->Value().TransformPoint(TVector3(0, 0, 5))), "0 0 0");
  EXPECT_EQ(W.Last(), "Collada|Unexpected end of data of <lookat>");
}

TEST_F(ColladaTest, InstancesShareAndBind) {
  TWarnings W;
  // Five instances stand here, but the url without # and the unknown id add nothing, so three
  // instances of two shapes make the six children: 0 and 1, 2 and 3, 4 and 5. The second binding
  // goes over two steps, from mat1 to mat2 and from there to Red, whose target is accepted without
  // the #.
  std::unique_ptr<TX3DRootNode> Root = LoadDae(DaeNode(
      "<instance_geometry url=\"#G\"><bind_material><technique_common><instance_material symbol=\"mat1\" "
      "target=\"#Blue\"/></technique_common></bind_material></instance_geometry>"
      "<instance_geometry url=\"#G\"><bind_material><technique_common><instance_material symbol=\"mat1\" "
      "target=\"#mat2\"/><instance_material symbol=\"mat2\" target=\"Red\"/></technique_common></bind_material>"
      "</instance_geometry><instance_geometry url=\"G\"/><instance_geometry url=\"#None\"/>"
      "<instance_geometry url=\"#G\"/>"));
  auto* N = Named<TTransformNode>(Root.get(), "N");
  ASSERT_EQ(N->FdChildren->Count(), 6);
  const auto Shape = [&](int32_t I) { return dynamic_cast<TShapeNode*>(N->FdChildren->Items(I)); };
  // Instances share the geometry node but not the shape, because the bound material belongs to the
  // instance. The appearance is named by the effect, so Blue shows as BlueFx.
  EXPECT_EQ(Shape(0)->FdGeometry->Value(), Shape(2)->FdGeometry->Value());
  EXPECT_EQ(Shape(0)->FdGeometry->Value()->X3DName(), "G_collada_primitive_1");
  EXPECT_EQ(Shape(0)->FdAppearance->Value()->X3DName(), "BlueFx");
  EXPECT_EQ(Shape(1)->FdAppearance->Value(), nullptr);  // lines without a material
  EXPECT_EQ(Shape(2)->FdAppearance->Value()->X3DName(), "RedFx");
  EXPECT_EQ(Shape(4)->FdAppearance->Value(), nullptr);
  EXPECT_EQ(CollectedCategories(W),
            (std::vector<std::string>{
                "Collada|Element <instance_geometry> missing url attribute (that has to start with #)",
                "Collada|<node> instantiates non-existing <geometry> element \"None\"",
                "Collada|Referencing non-existing material name \"mat1\""}));

  // Clearing lets the list below hold the second document alone. Controller C exists and fails one
  // step later than X, at the geometry its skin names, so the last message differs.
  W.Clear();
  Root = LoadDae(DaeNode("<instance_node url=\"#X\"/><instance_camera url=\"#X\"/><instance_light url=\"#X\"/>"
                         "<instance_controller url=\"#X\"/><instance_controller url=\"#C\"/>",
                         "<library_controllers><controller id=\"C\"><skin source=\"#Missing\"/></controller>"
                         "</library_controllers>"));
  EXPECT_EQ(CollectedCategories(W),
            (std::vector<std::string>{"Collada|<node> instantiates non-existing element \"X\"",
                                      "Collada|<node> instantiates non-existing element \"X\"",
                                      "Collada|<node> instantiates non-existing element \"X\"",
                                      "Collada|<node> instantiates non-existing <controller> element \"X\"",
                                      "Collada|<controller> references non-existing <geometry> element \"Missing\""}));
}

TEST_F(ColladaTest, CamerasAndLights) {
  const auto Camera = [&](const std::string& Projection) {
    return LoadDae(DaeNode("<instance_camera url=\"#Cam\"/>", "<library_cameras><camera id=\"Cam\"><optics>"
                                                              "<technique_common>" +
                                                                  Projection +
                                                                  "</technique_common></optics></camera>"
                                                                  "</library_cameras>"));
  };
  // The angle changes from 45 degrees to 0.7853982 radians. The near distance 0.1 gives the first
  // avatar size 0.2, twice as much, while the other two sizes are the X3D defaults. The far
  // distance becomes the visibility limit.
  std::unique_ptr<TX3DRootNode> Root = Camera("<perspective><yfov>45</yfov><znear>0.1</znear><zfar>1000</zfar>"
                                              "</perspective>");
  auto* Group = dynamic_cast<TGroupNode*>(Named<TTransformNode>(Root.get(), "N")->FdChildren->Items(0));
  ASSERT_NE(Group, nullptr);
  EXPECT_EQ(Group->X3DName(), "Cam");
  auto* V = dynamic_cast<TViewpointNode*>(Group->FdChildren->Items(0));
  ASSERT_NE(V, nullptr);
  EXPECT_EQ(V->X3DName(), "Cam_viewpoint");
  EXPECT_FLOAT_EQ(V->FdFieldOfView->Value(), 0.7853982f);
  EXPECT_EQ(Vec(V->FdPosition->Value()), "0 0 0");
  EXPECT_TRUE(V->FdAutoCenterOfRotation->Value());
  auto* Nav = dynamic_cast<TNavigationInfoNode*>(Group->FdChildren->Items(1));
  ASSERT_NE(Nav, nullptr);
  EXPECT_EQ(Nav->X3DName(), "Cam_navigation_info");
  EXPECT_EQ(ListItems(Nav->FdAvatarSize->Items()), (std::vector<float>{0.2f, 1.6f, 0.75f}));
  EXPECT_FLOAT_EQ(Nav->FdVisibilityLimit->Value(), 1000);

  // A horizontal angle is divided by the aspect ratio: 60 / 1.5 is 40 degrees, or 0.6981317. A
  // ratio of 0 must not be divided by and gives 45 degrees. The orthographic rows list minimum x
  // and y, then maximum x and y; a size that is not known counts as 1. With xmag 4 and ratio 2 the
  // height is 4 / 2 = 2, and x stays at 1.
  const struct {
    std::string Projection;
    std::vector<float> Fov;
  } Fovs[] = {
      {"<perspective><xfov>60</xfov><aspect_ratio>1.5</aspect_ratio></perspective>", {0.6981317f}},
      {"<perspective><xfov>60</xfov><aspect_ratio>0</aspect_ratio></perspective>", {0.7853982f}},
      {"<orthographic><ymag>5</ymag></orthographic>", {-1, -5, 1, 5}},
      {"<orthographic><xmag>4</xmag><aspect_ratio>2</aspect_ratio></orthographic>", {-1, -2, 1, 2}},
      {"<orthographic><xmag>4</xmag></orthographic>", {-4, -1, 4, 1}},
  };
  for (const auto& F : Fovs) {
    Root = Camera(F.Projection);
    // Looked up without a class, because the projection decides which kind of viewpoint bears this
    // name. Perspective rows use one expected number and orthographic rows four.
    TX3DNode* View = Named(Root.get(), "Cam_viewpoint");
    if (auto* P = dynamic_cast<TViewpointNode*>(View))
      EXPECT_FLOAT_EQ(P->FdFieldOfView->Value(), F.Fov[0]) << F.Projection;
    else
      EXPECT_EQ(ListItems(dynamic_cast<TOrthoViewpointNode*>(View)->FdFieldOfView->Items()), F.Fov) << F.Projection;
  }
  {
    // The flag is shared by the whole program, so it is put back right after the load, ahead of
    // the check, to keep later tests on their usual setting.
    const bool Saved = EngineX3DExtensions;
    EngineX3DExtensions = false;
    Root = Camera("<perspective/>");
    EngineX3DExtensions = Saved;
    EXPECT_FALSE(Named<TViewpointNode>(Root.get(), "Cam_viewpoint")->FdAutoCenterOfRotation->Value());
  }
  {
    TWarnings W;
    // A camera without a known projection still gives its Group, empty. An instance of it
    // therefore resolves, and the sole trace is the warning.
    Root = Camera("");
    EXPECT_EQ(W.Last(), "Collada|No supported camera inside <technique_common>");
    EXPECT_EQ(Named<TGroupNode>(Root.get(), "Cam")->FdChildren->Count(), 0);
  }

  TWarnings W;
  // Without a falloff angle the spot opens to 180 degrees, which is pi. A given 45 is converted as
  // it stands and not halved. The radius is the largest float, so distance does not cut the light
  // off. Ambient light becomes a point light with intensity 0 and ambient intensity 1. NoKind
  // makes no light, so its instance warns too; NoTechnique and the light without an id together
  // give one warning.
  Root = LoadDae(DaeNode(
      "<instance_light url=\"#Spot\"/><instance_light url=\"#Spot45\"/><instance_light url=\"#Amb\"/>"
      "<instance_light url=\"#NoKind\"/>",
      "<library_lights><light id=\"Spot\"><technique_common><spot/></technique_common></light>"
      "<light id=\"Spot45\"><technique_common><spot><falloff_angle>45</falloff_angle></spot></technique_common>"
      "</light><light id=\"Amb\"><technique_common><ambient><color>0.2 0.2 0.2</color></ambient></technique_common>"
      "</light><light id=\"NoKind\"><technique_common/></light><light id=\"NoTechnique\"/><light/></library_lights>"));
  auto* Spot = Named<TSpotLightNode>(Root.get(), "Spot");
  EXPECT_FLOAT_EQ(Spot->FdCutOffAngle->Value(), 3.1415927f);
  EXPECT_FLOAT_EQ(Spot->FdRadius->Value(), 3.4028234664e38f);
  EXPECT_EQ(Vec(Spot->FdAttenuation->Value()), "1 0 0");
  EXPECT_TRUE(Spot->FdGlobal->Value());
  EXPECT_FLOAT_EQ(Named<TSpotLightNode>(Root.get(), "Spot45")->FdCutOffAngle->Value(), 0.7853982f);
  auto* Ambient = Named<TPointLightNode>(Root.get(), "Amb");
  EXPECT_EQ(Vec(Ambient->FdColor->Value()), "0.2 0.2 0.2");
  EXPECT_FLOAT_EQ(Ambient->FdIntensity->Value(), 0);
  EXPECT_FLOAT_EQ(Ambient->FdAmbientIntensity->Value(), 1);
  EXPECT_EQ(CollectedCategories(W),
            (std::vector<std::string>{"Collada|No supported light inside <technique_common>",
                                      "Collada|No supported technique inside <light>",
                                      "Collada|<node> instantiates non-existing element \"NoKind\""}));
}

// Covers errors that must end the load with an exception, in contrast to the warnings tested
// above. The leading rows are wrong values, the later ones graphs that are too deep.
TEST_F(ColladaTest, BadInputFailsCleanly) {
  const std::string Deep = DaeNode("<instance_geometry url=\"#G\"/>");
  const struct {
    std::string Text, Message;
  } Cases[] = {
      {[&] {
         std::string T = Deep;
         // The 17 is the length of the replaced text. One letter is added to a number in the
         // middle of the positions, so a number has to be read to its end and not just as far as
         // it makes sense.
         T.replace(T.find("0 0 0 1 0 0 0 1 0"), 17, "0 0 0 1 0 0 0 1x 0");
         return T;
       }(),
       "\"1x\" is an invalid float"},
      {Dae("<library_images><image id=\"i\"><init_from><hex format=\"PNG\">00</hex></init_from></image>"
           "</library_images>",
           "1.5.0"),
       "Child elements not allowed within element <init_from>, but found hex"},
      {DaeNode("<translate>1 2</translate>"), "\"\" is an invalid float"},
      {DaeNode("<rotate>1 2 3 4 5</rotate>"), "Expected end of data when reading vector from string"},
      {Dae(DaeMesh("<triangles><input semantic=\"VERTEX\" source=\"#verts\"/><p>0 1 x</p></triangles>")),
       "\"x\" is an invalid integer"},
      {Dae(DaeMesh("", "<source id=\"neg\"><float_array count=\"-3\">1</float_array></source>")),
       "Argument out of range"},
      {"<COLLADA version=\"1.4.1\"><unclosed></COLLADA>", ""},
      // Nesting beyond what the graph walks allow: through node elements, transformations,
      // and library nodes each holding the one before.
      {[] {
         std::string Nodes;
         // These nodes lie inside N, which makes 1002 levels.
         for (int I = 0; I < 1001; ++I) Nodes += "<node>";
         for (int I = 0; I < 1001; ++I) Nodes += "</node>";
         return DaeNode(Nodes);
       }(),
       "Collada nodes nested more than 1000 levels deep"},
      {[] {
         std::string Moves;
         // N is one level and the 1000 moves add one each, so 1001 is the smallest depth that has
         // to fail. Transformations count like nodes, since each gives a node of its own.
         for (int I = 0; I < 1000; ++I) Moves += "<translate>1 0 0</translate>";
         return DaeNode(Moves);
       }(),
       "Collada nodes nested more than 1000 levels deep"},
      {[] {
         std::string Nodes = "<library_nodes><node id=\"L0\"/>";
         // In the text these nodes lie side by side; the depth comes from the instances. L1000
         // holds L999 and so on down to L0, a chain of 1001. The limit has to follow the graph and
         // not the nesting of the elements.
         for (int I = 1; I < 1001; ++I)
           Nodes += "<node id=\"L" + std::to_string(I) + "\"><instance_node url=\"#L" + std::to_string(I - 1) +
                    "\"/></node>";
         return DaeNode("<instance_node url=\"#L1000\"/>", Nodes + "</library_nodes>");
       }(),
       "Collada nodes nested more than 1000 levels deep"},
      // The nodes of a scene, each instancing the one before, or the one after.
      {[] {
         std::string Nodes = "<node id=\"V0\"/>";
         for (int I = 1; I < 1001; ++I)
           Nodes += "<node id=\"V" + std::to_string(I) + "\"><instance_node url=\"#V" + std::to_string(I - 1) +
                    "\"/></node>";
         // No scene element follows, so reading the library of visual scenes has to find the
         // excess depth by itself.
         return Dae("<library_visual_scenes><visual_scene id=\"S\">" + Nodes + "</visual_scene></library_visual_scenes>");
       }(),
       "Collada nodes nested more than 1000 levels deep"},
      {[] {
         std::string Nodes;
         // Here each node names one that comes later in the text. The last, V1000, names V1001,
         // which does not exist, but the depth error is what is expected and not a warning about
         // that id.
         for (int I = 0; I < 1001; ++I)
           Nodes += "<node id=\"V" + std::to_string(I) + "\"><instance_node url=\"#V" + std::to_string(I + 1) +
                    "\"/></node>";
         return Dae("<library_visual_scenes><visual_scene id=\"S\">" + Nodes + "</visual_scene></library_visual_scenes>");
       }(),
       "Collada nodes nested more than 1000 levels deep"},
  };
  for (const auto& C : Cases) {
    // Covers the engine's exceptions. An empty Message accepts whatever text comes, used where the
    // XML itself is broken, and demands just that something was thrown.
    const std::string Message = ThrownMessage<Exception>([&] { LoadDae(C.Text); });
    if (C.Message.empty())
      EXPECT_NE(Message, "<nothing thrown>");
    else
      EXPECT_EQ(Message, C.Message) << C.Text;
  }

  // Cuts and altered bytes of four real documents reach states that the rows above do not. The
  // copies come from a fixed seed, so a failing copy number can be repeated. They are loaded from
  // memory with the MIME type given, so no file is written for them.
  for (const char* F : {"scene.dae", "nodes.dae", "old13.dae", "scene_instances.dae"})
    ExpectDamagedCopiesFailCleanly(ReadFile(ColladaData(F)), [&](const std::string& Data) {
      LoadBytes(Data, Url("d.dae"), "model/vnd.collada+xml");
    });
}

}  // namespace
}  // namespace loaderstest
