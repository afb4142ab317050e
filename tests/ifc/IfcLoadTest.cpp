// IFC-JSON models through the model formats: the registration, loading into scenes, a picture of
// a loaded model, saving a scene's triangles as a model, round trips and bad input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelStreamUtils.h"
#include "base/TavrelStreams.h"
#include "files/TavrelUriUtils.h"
#include "ifc/TavrelIfcLoad.h"
#include "ifc/TavrelIfcX3D.h"
#include "program/TavrelInitialize.h"
#include "render/TavrelRenderModule.h"
#include "render/TavrelScene.h"
#include "scene/TavrelSceneCore.h"
#include "scene/TavrelShapes.h"
#include "tests/base/ProcessTestUtils.h"
#include "tests/glbase/GLBaseTestUtils.h"
#include "tests/ifc/IfcTestUtils.h"
#include "tests/render/RenderTestUtils.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DNodesCache.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/X3DWriter.h"

using namespace tavrel;

namespace {

// Takes IFC-JSON through loading, saving and scenes, and compares the graphs, triangles, pictures
// and errors that come out. Loading tests turn text into an X3D root with LoadIfcModel and put it
// into a scene; saving tests start from X3D classic text, call SaveIfcModel and read the result
// back as an IFC model. Much of the checking concerns ownership: a root loaded into a scene with
// false stays with the caller, with true it goes to the scene, and saving has to leave the root
// attached to whatever scene it had before.
std::string IoFixtureUrl(const std::string& Name) {
  return FilenameToFileUrl(std::string(TAVREL_TEST_DATA) + "/ifc/" + Name);
}

std::string IoClassicText(TX3DNode* Node) {
  TMemoryStream S;
  WriteX3DClassicStream(Node, S);
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

// The nodes are registered before the parser has to find them by name. This runs on each call, so
// registering again must do no harm. Body holds just the nodes; the header and profile are put in
// front of it here.
std::unique_ptr<TX3DRootNode> IoReadClassic(const std::string& Body) {
  RegisterX3DNodes();
  const std::string Text = "#X3D V4.0 utf8\nPROFILE Interchange\n" + Body;
  TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
  return std::unique_ptr<TX3DRootNode>(ReadX3DClassicStream(S, "file:///ifc-save-test.x3dv"));
}

// The URL passed here is what the loaded root later reports as its BaseUrl.
std::unique_ptr<TX3DRootNode> IoLoadText(const std::string& Text) {
  TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
  return std::unique_ptr<TX3DRootNode>(LoadIfcModel(S, "file:///loaded.ifcjson"));
}

// Every triangle of the active shapes of a graph, in scene coordinates (the graph stays the
// caller's).
std::vector<TTriangle3> IoTriangles(TX3DRootNode* Root) {
  // Loaded with false, this local scene does not own Root, so the graph outlives it and can be
  // loaded into another scene afterwards.
  TTavrelSceneCore Scene(nullptr);
  Scene.LoadFromNode(Root, false);
  std::vector<TTriangle3> Result;
  const TTriangleEvent Event = TTriangleEvent::FromCallable(
      &Result, [&Result](TShape*, const TTriangle3& P, const TTriangle3&, const TTriangle4&, const TFaceIndex&) {
        Result.push_back(P);
      });
  // The argument true limits the list to active shapes, so a child that a Switch leaves out adds
  // no triangles.
  for (TShape* Shape : Scene.Shapes()->TraverseList(true)) Shape->Triangulate(Event, false);
  return Result;
}

// The first object that Obj decomposes into.
TIfcObjectDefinition* IoPart(TIfcObjectDefinition* Obj) {
  // Nothing is checked on the way: Obj must have at least one decomposition with at least one
  // related object. The saved models, with their fixed chain of project, site, building and
  // storey, meet this.
  return static_cast<TIfcObjectDefinition*>(Obj->IsDecomposedBy()->Items(0)->RelatedObjects()->Items(0));
}

// The saved text of Root and the model read back from it.
struct TIoSaved {
  // FaceSet points into the model that File owns and is valid as long as File lives. Returning the
  // struct moves the pointer in File, not the model, so FaceSet stays good.
  std::string Text;
  std::unique_ptr<TIfcFile> File;
  TIfcPolygonalFaceSet* FaceSet = nullptr;
};

// Saves Root to memory, parses the text again and looks up the body there, so the tests see what
// was written and not the objects the saver had built.
TIoSaved IoSave(TX3DNode* Root) {
  TIoSaved R;
  TMemoryStream S;
  SaveIfcModel(Root, S);
  R.Text.assign(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
  R.File = ReadIfcText(R.Text);
  // The body of the one element, as the model that was read refers to it.
  auto* Storey = static_cast<TIfcSpatialElement*>(IoPart(IoPart(IoPart(R.File->Project()))));
  // The storey holds its element by containment, not by decomposition, so the last step goes
  // through ContainsElements instead of IoPart.
  auto* Proxy = static_cast<TIfcProduct*>(Storey->ContainsElements()->Items(0)->RelatedElements()->Items(0));
  if (Proxy->Representation()) {
    const auto& Representations = *Proxy->Representation()->Representations();
    // FaceSet is set if there is exactly one representation with exactly one item and that item is
    // a polygonal face set. Any other shape of the model leaves it null, which the ASSERT checks
    // in the tests turn into a failure.
    if (Representations.Count() == 1 && Representations.Items(0)->Items()->Count() == 1)
      R.FaceSet = dynamic_cast<TIfcPolygonalFaceSet*>(Representations.Items(0)->Items()->Items(0));
  }
  return R;
}

// Copies the corner indexes of the faces into plain vectors, which compare and print easily. The
// numbers are kept as stored, and IFC counts points from 1.
std::vector<std::vector<int32_t>> IoFaces(const TIfcPolygonalFaceSet& Set) {
  std::vector<std::vector<int32_t>> R;
  for (int32_t I = 0; I < Set.Faces()->Count(); ++I) {
    const TIntegerList& L = Set.Faces()->Items(I)->CoordIndex()->Items;
    R.emplace_back(L.begin(), L.end());
  }
  return R;
}

// A stream whose writes fail.
class TIoFailingStream : public TStream {
 public:
  int64_t Read(void*, int64_t) override { return 0; }
  // Raises at the first write, with a type that the saver has no reason to produce itself, so the
  // test can tell that the stream's own error came through.
  int64_t Write(const void*, int64_t) override { throw EWriteError("write refused"); }
  int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
};

// A box whose proxy fails: the triangulation of its shape raises.
class TIoRaisingBox : public TBoxNode {
 public:
  using TBoxNode::TBoxNode;
  // Raises in the middle of the triangulation, at a moment when the temporary scene already
  // exists. The message is a distinctive one that the test looks for.
  TAbstractGeometryNode* Proxy(TX3DGraphTraverseState*&) override { throw EInvalidIfc("no proxy today"); }
};

}  // namespace

TEST(IfcFormat, RegisteredByTheProgramsInitialisation) {
  // In a child: the program's initialisation is once per process.
  if (!std::getenv("TAVREL_IFC_CHILD")) {
    // The parent runs this same test in a new process with the variable set; the child skips this
    // branch and does the checks. An exit code of 0 means that they passed, and the parent then
    // returns without initialising anything itself.
    EXPECT_EQ(tavrel::testing::RunSelf("IfcFormat.RegisteredByTheProgramsInitialisation", {{"TAVREL_IFC_CHILD", "1"}}),
              0);
    return;
  }
  // Laid out like the arguments of main: a writable program name and a null pointer at the end,
  // which is not included in the count of 1.
  char Name[] = "tavrel_ifc_tests";
  char* Args[] = {Name, nullptr};
  TavrelInitialize(1, Args);
  EXPECT_EQ(MimeTypeOfUrl("file:///models/house.ifcjson"), "application/x-ifc-json");
  std::vector<std::string> Mimes;
  for (const TModelFormat& F : ModelFormats()) Mimes.push_back(F.MimeTypes[0]);
  // The iterator end() - 5 below needs at least five entries, so a shorter list has to stop the
  // test here.
  ASSERT_GT(Mimes.size(), 5u);
  // The order counts too: IFC stands directly before the Inventor, VRML and X3D formats at the end
  // of the list.
  EXPECT_EQ(std::vector<std::string>(Mimes.end() - 5, Mimes.end()),
            (std::vector<std::string>{"application/x-ifc-json", "application/x-inventor", "model/vrml",
                                      "model/x3d+vrml", "model/x3d+xml"}));
  const TModelFormat* Ifc = FindModelFormat("application/x-ifc-json");
  ASSERT_TRUE(Ifc);
  EXPECT_EQ(Ifc->Extensions, std::vector<std::string>{".ifcjson"});
  EXPECT_EQ(Ifc->Row, 17);
  EXPECT_FALSE(Ifc->ForceMemoryStream);
  EXPECT_NE(LoadNodeLoadFilters().find("|IFC (*.ifcjson)|*.ifcjson"), std::string::npos) << LoadNodeLoadFilters();
  // A second registration changes nothing.
  const int32_t Count = ModelFormats().Count();
  RegisterIfc();
  EXPECT_EQ(ModelFormats().Count(), Count);

  // LoadNode by URL gives the mapping's graph.
  std::unique_ptr<TX3DRootNode> Loaded(LoadNode(IoFixtureUrl("storeys.ifcjson")));
  ASSERT_TRUE(Loaded);
  // The second way to the same graph: parse the text and call the mapping directly with the same
  // URL. Equal classic texts then show that LoadNode adds nothing of its own.
  const auto File = ReadIfcText(IfcFixtureText("storeys.ifcjson"));
  std::unique_ptr<TX3DRootNode> Direct(ConvertIfcToX3D(*File, IoFixtureUrl("storeys.ifcjson")));
  EXPECT_EQ(Loaded->Meta["IFC_SchemaIdentifier"], "IFC4");
  EXPECT_EQ(IoClassicText(Loaded.get()), IoClassicText(Direct.get()));
  // Both graphs are freed while the engine is still initialised, before TavrelFinalize.
  Loaded.reset();
  Direct.reset();
  TavrelFinalize();
}

TEST(IfcLoad, FixtureWithCommentsIntoAScene) {
  const std::string Text = IfcFixtureText("storeys.ifcjson");
  // rfind with position 0 can match at the very start and nowhere else, so this is a test for a
  // prefix.
  ASSERT_EQ(Text.rfind("//", 0), 0u);  // the fixture opens with a comment
  // Has to exist before the load, or warnings raised by it would not be collected.
  TIfcWarnings W;
  auto Root = IoLoadText(Text);
  ASSERT_TRUE(Root);
  EXPECT_TRUE(W.Items.empty());
  EXPECT_EQ(Root->BaseUrl(), "file:///loaded.ifcjson");
  // Six closed shells of six quads, a box and a triangular prism extruded.
  const std::vector<TTriangle3> Triangles = IoTriangles(Root.get());
  // The scene inside IoTriangles is gone by now, so the root is free to be loaded again. This time
  // release() and true hand it over to the scene, which frees it.
  TTavrelSceneCore Scene(nullptr);
  Scene.LoadFromNode(Root.release(), true);
  const TBox3D Box = Scene.LocalBoundingBox();
  // From the grid's lines (the building is at (2, 1, 0), the grid on the upper storey) and the
  // mast to the prism's top.
  const TVector3 Min(1, 0, 0), Max(9, 6.3f, 6.3f);
  // Data[0] is the lower corner of the box and Data[1] the upper one. The tolerance allows for
  // float rounding, as 6.3 is not exact in binary.
  for (int C = 0; C < 3; ++C) {
    EXPECT_NEAR(Box.Data[0][C], Min[C], 1e-5f) << C;
    EXPECT_NEAR(Box.Data[1][C], Max[C], 1e-5f) << C;
  }
}

class IfcPicture : public tavrel::testing::HeadlessGLTest {
 protected:
  void SetUp() override {
    HeadlessGLTest::SetUp();
    // Without a context nothing is registered and World stays null, which the reset in TearDown
    // accepts.
    if (!Context) return;
    RegisterX3DNodes();
    RegisterScene();
    RegisterRender();
    World = std::make_unique<tavrel::testing::TRenderTestWorld>(Width, Height);
  }
  void TearDown() override {
    // Teardown runs in the reverse order of SetUp: the world was made after the base class had its
    // context, so it goes before the base class is torn down.
    World.reset();
    HeadlessGLTest::TearDown();
  }
  std::unique_ptr<tavrel::testing::TRenderTestWorld> World;
};

TEST_F(IfcPicture, ExtrudedWallsDrawn) {
  tavrel::testing::TRenderTestWorld& W = *World;
  W.ClearColor = {0.2f, 0.25f, 0.3f, 1};
  // The view is given as position, direction and up vector. Up is the z axis, the vertical one in
  // IFC, and the direction is brought to length 1 first.
  W.SetView({-5, -7, 9}, TVector3{10, 10.5f, -6}.Normalize(), {0, 0, 1});
  TTavrelScene* Light = W.AddScene(
      "#X3D V4.0 utf8\nPROFILE Interchange\n"
      "DirectionalLight { direction 0.5 0.8 -0.6 global TRUE }\n"
      "DirectionalLight { direction -0.7 0.2 -0.3 intensity 0.4 global TRUE }\n");
  // The two lights sit in a scene of their own. Their "global TRUE" together with this switch lets
  // them reach the model, which is a different scene of the same world.
  Light->SetCastGlobalLights(true);
  auto* Scene = new TTavrelScene(W.World.get());
  // The loaded root is released to the scene, which owns it from here on.
  Scene->LoadFromNode(IoLoadText(IfcFixtureText("storeys.ifcjson")).release(), true);
  W.World->Add(Scene);
  W.Render();
  const std::unique_ptr<TRGBImage> Image = W.Read();
  tavrel::testing::ExpectMatchesReference(*Image, "ifc_storeys");
}

TEST(IfcSave, TrianglesInSceneCoordinatesAndCornersApart) {
  // A box moved by its Transform: every corner moved.
  auto Moved = IoReadClassic("Transform { translation 10 0 0 children Shape { geometry Box { size 2 2 2 } } }");
  TIoSaved Box = IoSave(Moved.get());
  ASSERT_TRUE(Box.FaceSet);
  const TVector3List& Points = Box.FaceSet->Coordinates()->CoordList()->Items;
  // A box has 6 sides of 2 triangles, so 12 triangles with 3 corners each give 36 points. The 8
  // geometric corners are not merged.
  EXPECT_EQ(Points.Count(), 36);
  // A box of size 2 moved by 10 spans 9 to 11 in x. A corner saved in the shape's own coordinates
  // would lie between -1 and 1 and fail.
  for (const TVector3& P : Points) {
    EXPECT_GE(P.X, 9);
    EXPECT_LE(P.X, 11);
  }
  EXPECT_EQ(Box.FaceSet->Faces()->Count(), 12);
  // The face set does not claim to bound a solid, in keeping with triangles that share no points.
  EXPECT_FALSE(Box.FaceSet->Closed());

  // Two triangles sharing an edge keep their corners apart.
  auto Pair = IoReadClassic(
      "Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] } "
      "coordIndex [0 1 2 -1 0 2 3 -1] } }");
  TIoSaved Two = IoSave(Pair.get());
  ASSERT_TRUE(Two.FaceSet);
  // The source has 4 points, and its triangles share the edge between points 0 and 2. Saved
  // separately they take 3 points each, so the count is 6.
  EXPECT_EQ(Two.FaceSet->Coordinates()->CoordList()->Items.Count(), 6);
  // The indexes start at 1, and the second triangle goes on at 4 instead of using a point of the
  // first again.
  EXPECT_EQ(IoFaces(*Two.FaceSet), (std::vector<std::vector<int32_t>>{{1, 2, 3}, {4, 5, 6}}));

  // Without active shapes: an empty face set (a switched-off child is not active).
  auto Empty = IoReadClassic("Switch { whichChoice -1 children Shape { geometry Box { } } }");
  TIoSaved None = IoSave(Empty.get());
  // The element still has a representation with one item when there is nothing to draw; it is the
  // lists inside that are empty.
  ASSERT_TRUE(None.FaceSet);
  EXPECT_EQ(None.FaceSet->Coordinates()->CoordList()->Items.Count(), 0);
  EXPECT_EQ(None.FaceSet->Faces()->Count(), 0);
}

TEST(IfcSave, DocumentHeaderNamesAndFreshGlobalIds) {
  auto Root = IoReadClassic("Shape { geometry Box { } }");
  // The same root is saved twice, so any difference between A and B comes from the saving and not
  // from the input.
  TIoSaved A = IoSave(Root.get());
  TIoSaved B = IoSave(Root.get());
  // A search from the end limited to position 0, which is a test for a prefix: the type has to be
  // the first member, printed with two spaces of indent.
  EXPECT_EQ(A.Text.rfind("{\n  \"type\": \"IFC.JSON\",\n", 0), 0u) << A.Text.substr(0, 80);
  EXPECT_NE(A.Text.find("\"originatingSystem\": \"Tavrel Game Engine "), std::string::npos);
  // These three bytes are the UTF-8 byte order mark, which the text must not start with.
  EXPECT_NE(A.Text.substr(0, 3), "\xEF\xBB\xBF");
  ASSERT_TRUE(A.File->Project());
  EXPECT_EQ(A.File->Project()->IfcName(), "My Project");
  TIfcObjectDefinition* Site = IoPart(A.File->Project());
  TIfcObjectDefinition* Building = IoPart(Site);
  TIfcObjectDefinition* Storey = IoPart(Building);
  EXPECT_EQ(std::string(Site->ClassName()), "TIfcSite");
  EXPECT_EQ(Site->IfcName(), "My Site");
  EXPECT_EQ(std::string(Building->ClassName()), "TIfcBuilding");
  EXPECT_EQ(Building->IfcName(), "My Building");
  EXPECT_EQ(std::string(Storey->ClassName()), "TIfcBuildingStorey");
  EXPECT_EQ(Storey->IfcName(), "My Building Storey");
  // dynamic_cast, as the class of the element is itself under test; a different class gives null
  // and stops at the ASSERT.
  auto* Proxy = dynamic_cast<TIfcBuildingElementProxy*>(
      static_cast<TIfcSpatialElement*>(Storey)->ContainsElements()->Items(0)->RelatedElements()->Items(0));
  ASSERT_TRUE(Proxy);
  EXPECT_EQ(Proxy->IfcName(), "");
  // No placement is needed, because the points already are in scene coordinates; one that moved
  // the element would apply the transform twice.
  EXPECT_EQ(Proxy->ObjectPlacement(), nullptr);
  // The same structure, other GlobalIds.
  EXPECT_EQ(A.File->ComponentCount(), B.File->ComponentCount());
  // Equal sizes with different ids mean that the GlobalIds have the same length and that nothing
  // else in the text varies in length.
  EXPECT_EQ(A.Text.size(), B.Text.size());
  EXPECT_NE(A.File->Project()->GlobalId(), B.File->Project()->GlobalId());
  EXPECT_FALSE(A.File->Project()->GlobalId().empty());
}

TEST(IfcSave, ScenesOfTheRootStayAsTheyWere) {
  // A root that a running scene shows: triangulated as a copy, the scene and its graph untouched.
  TTavrelSceneCore Running(nullptr);
  Running.LoadFromNode(IoReadClassic("Transform { translation 1 0 0 children Shape { geometry Box { } } }").release(),
                       true);
  // Borrowed: Running took over the root when it was loaded with true, so the test must not free
  // it.
  TX3DRootNode* Shown = Running.RootNode();
  // The text and the shape count are taken before the save and compared after it, so that a change
  // to the nodes or to the running scene shows.
  const std::string Before = IoClassicText(Shown);
  const int32_t ShapesBefore = Running.Shapes()->TraverseList(true).Count();
  TIoSaved Saved = IoSave(Shown);
  EXPECT_EQ(Saved.FaceSet->Faces()->Count(), 12);
  EXPECT_EQ(Running.RootNode(), Shown);
  // A node knows the scene it belongs to. If the save had loaded the root itself into its
  // temporary scene, this link would have changed or been cleared.
  EXPECT_EQ(Shown->Scene(), &Running);
  EXPECT_EQ(IoClassicText(Shown), Before);
  EXPECT_EQ(Running.Shapes()->TraverseList(true).Count(), ShapesBefore);

  // A free-standing root comes back free and loads into another scene.
  auto Free = IoReadClassic("Shape { geometry Box { } }");
  // The result is dropped at once, since the state of Free after the save is what matters here.
  IoSave(Free.get());
  EXPECT_EQ(Free->Scene(), nullptr);
  TTavrelSceneCore Other(nullptr);
  // A link left over from the temporary scene would be in the way of this load. With false, Free
  // keeps the ownership.
  Other.LoadFromNode(Free.get(), false);
  EXPECT_EQ(Other.Shapes()->TraverseList(true).Count(), 1);
  EXPECT_EQ(Free->Scene(), &Other);
  // Since the root was loaded with false, this detaches it without deleting it; the next line
  // still reads it.
  Other.FreeRootNode();
  EXPECT_EQ(Free->Scene(), nullptr);

  // A node that is no root is saved through a root of its own copy.
  TShapeNode Shape;
  // The shape lives on the stack, so no root or scene may take ownership of it.
  Shape.FdGeometry->SetValue(new TBoxNode);
  EXPECT_EQ(IoSave(&Shape).FaceSet->Faces()->Count(), 12);
  // Had the node itself been put below the new root, it would have gained a parent field. None is
  // left, which fits the use of a copy.
  EXPECT_EQ(Shape.ParentFieldsCount(), 0);
}

TEST(IfcSave, RoundTripKeepsTheTriangles) {
  auto Root = IoReadClassic(
      "Transform { translation 0.5 -2 3 rotation 0 0 1 0.3 children [ Shape { geometry Box { size 1 2 3 } } "
      "Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0] } coordIndex [0 1 2] } } ] }");
  // The box gives 12 triangles and the single face 1, so 13 are compared, corner by corner at the
  // same index. The save and the load thus have to keep the order of shapes, triangles and
  // corners.
  const std::vector<TTriangle3> Original = IoTriangles(Root.get());
  TIoSaved Saved = IoSave(Root.get());
  auto Loaded = IoLoadText(Saved.Text);
  const std::vector<TTriangle3> Again = IoTriangles(Loaded.get());
  // Stops on different counts, as the loop indexes both lists with the same I.
  ASSERT_EQ(Again.size(), Original.size());
  for (size_t I = 0; I < Original.size(); ++I)
    for (int K = 0; K < 3; ++K)
      for (int C = 0; C < 3; ++C) EXPECT_NEAR(Again[I][K][C], Original[I][K][C], 1e-6f) << I << " " << K;
}

TEST(IfcLoad, BadInputEndsWithErrorsAndLeavesNothing) {
  struct TCase {
    std::string Text;
    bool Json;  // EJsonError, else EInvalidIfc
  };
  // 3,000 products, each placed relative to the placement of the one before (named by its id):
  // their transforms would nest 3,000 deep.
  std::string Chained = R"({"type": "IFC.JSON", "data": [{"type": "IfcProject", "globalId": "p", "isDecomposedBy": [
      {"type": "IfcRelAggregates", "relatedObjects": [)";
  for (int I = 0; I < 3000; ++I) {
    // Product 2, for instance, defines the placement "pl2" and refers to "pl1" by its id; product
    // 0 has no placementRelTo and ends the chain.
    const std::string Id = "pl" + std::to_string(I);
    Chained += std::string(I ? ", " : "") + R"({"type": "IfcBuildingElementProxy", "globalId": "e)" +
               std::to_string(I) + R"(", "objectPlacement": {"type": "IfcLocalPlacement", "globalId": ")" + Id + "\"" +
               (I ? R"(, "placementRelTo": {"type": "IfcLocalPlacement", "ref": "pl)" + std::to_string(I - 1) + "\"}"
                  : std::string()) +
               "}}";
  }
  Chained += "]}]}]}";
  // The first two texts already fail as JSON. The next two are good JSON without a usable IFC
  // project. The chained one is shallow as JSON, since its products stand side by side, and fails
  // on the depth that the references build up, so it must end in EInvalidIfc too.
  for (const TCase& C : std::vector<TCase>{{"not json at all", true},
                                           {"{\"type\": \"IFC.JSON\", \"data\": [", true},
                                           {"{\"type\": \"IFC.JSON\", \"data\": []}", false},
                                           {"[1, 2, 3]", false},
                                           {Chained, false}}) {
    TReadOnlyMemoryStream S(C.Text.data(), static_cast<int64_t>(C.Text.size()));
    // An assignment does not take place when its right side raises, so the pointer stays null and
    // the test has nothing to free.
    TX3DRootNode* Root = nullptr;
    if (C.Json)
      EXPECT_THROW(Root = LoadIfcModel(S, ""), EJsonError) << C.Text.substr(0, 100);
    else
      EXPECT_THROW(Root = LoadIfcModel(S, ""), EInvalidIfc) << C.Text.substr(0, 100);
    EXPECT_EQ(Root, nullptr);
  }
  // A stream that refuses the text passes its error on.
  auto Root = IoReadClassic("Shape { geometry Box { } }");
  TIoFailingStream Failing;
  EXPECT_THROW(SaveIfcModel(Root.get(), Failing), EWriteError);
  // The error comes after the root was used for the triangulation, and the root must be free of
  // the temporary scene on this path as well.
  EXPECT_EQ(Root->Scene(), nullptr);
  // A triangulation that fails frees the new model and the temporary scene (ASan), and lets the
  // root go.
  auto Raising = IoReadClassic("Group { }");
  auto* RaisingShape = new TShapeNode;
  // The geometry is fitted in code, because the raising class has no name that classic text could
  // use.
  RaisingShape->FdGeometry->SetValue(new TIoRaisingBox);
  Raising->AddChildren(RaisingShape, true);
  EXPECT_EQ(IfcErrorOf([&] { ConvertX3DToIfc(Raising.get()); }), "no proxy today");
  EXPECT_EQ(Raising->Scene(), nullptr);
}

// A representation item that raises while the product's shapes are built: the error ends the load
// and frees what was built, the product's appearances with it, once.
TEST(IfcLoad, RepresentationItemThatRaisesLeavesTheLoadCleanly) {
  // A valid triangle that comes first in both cases, so that something has been built by the time
  // the second item raises.
  const std::string FaceSet =
      R"({"type": "IfcPolygonalFaceSet", "coordinates": {"type": "IfcCartesianPointList3D",
          "coordList": [[0, 0, 0], [1, 0, 0], [0, 1, 0]]},
          "faces": [{"type": "IfcIndexedPolygonalFace", "coordIndex": [1, 2, 3]}]})";
  // The curve has 3 points and its segment asks for point 9. The indexes 1, 2 and 3 before it are
  // good, so the error arises partway through the segment.
  const std::string SegmentPastThePoints =
      R"({"type": "IfcExtrudedAreaSolid", "depth": 1,
          "extrudedDirection": {"type": "IfcDirection", "directionRatios": [0, 0, 1]},
          "sweptArea": {"type": "IfcArbitraryClosedProfileDef", "profileType": "AREA",
            "outerCurve": {"type": "IfcIndexedPolyCurve",
              "points": {"type": "IfcCartesianPointList2D", "coordList": [[0, 0], [1, 0], [1, 1]]},
              "segments": [{"type": "IfcLineIndex", "value": [1, 2, 3, 9]}]}}})";
  // Wraps the face set in 230 boolean results. With the 11 levels of the surrounding document and
  // the 4 of the face set this makes 245 levels of JSON, below the parser's limit of 256, so the
  // "nested deeper" error has to come from a step after parsing.
  std::string DeepBoolean = FaceSet;
  for (int I = 0; I < 230; ++I)
    DeepBoolean = R"({"type": "IfcBooleanResult", "operator": "UNION", "firstOperand": )" + DeepBoolean + "}";
  const struct {
    std::string Items, Message;
  } Cases[] = {
      {FaceSet + ", " + SegmentPastThePoints, "out of range"},  // the point list's range error
      {FaceSet + ", " + DeepBoolean, "nested deeper"},
  };
  for (const auto& C : Cases) {
    const std::string Text =
        R"({"type": "IFC.JSON", "data": [{"type": "IfcProject", "globalId": "p", "isDecomposedBy": [
            {"type": "IfcRelAggregates", "relatedObjects": [{"type": "IfcBuildingElementProxy", "globalId": "e",
              "representation": {"type": "IfcProductDefinitionShape", "representations": [
                {"type": "IfcShapeRepresentation", "items": [)" +
        C.Items + "]}]}}]}]}]}";
    TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
    TX3DRootNode* Root = nullptr;
    // This start value shows up in the failure text if the load does not raise at all.
    std::string Message = "(nothing raised)";
    try {
      Root = LoadIfcModel(S, "");
    } catch (const Exception& E) {
      // The catch takes the common base class, since the two cases raise in different places, and
      // the message tells whether it was the expected error.
      Message = E.what();
    }
    EXPECT_EQ(Root, nullptr) << C.Message;
    // Looks for a part of the message, so that the numbers and names around it are left open.
    EXPECT_NE(Message.find(C.Message), std::string::npos) << Message;
  }
}
