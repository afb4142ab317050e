// The glTF import of documents, scenes and nodes: names, the scene choice, required
// extensions, matrices, repeated and cyclic nodes, cameras, visibility, exports; loading through
// LoadNode and inside animation frames, re-importing the export, and damaged input.
#include <random>

#include "GltfImportTestUtils.h"
#include "files/TavrelComponentSerialize.h"
#include "files/TavrelDownload.h"
#include "x3d/nodes/X3DAppearanceNode.h"
#include "x3d/nodes/X3DImportExport.h"
#include "x3d/nodes/X3DRoutes.h"

#ifdef TAVREL_HAVE_TINYGLTF
#include <tiny_gltf.h>
#endif

namespace gltftest {
namespace {

using tavrel::testing::TTempDir;
using tavrel::testing::WriteFile;

// gtest runs SetUpTestSuite once, before the first test of the suite, so the tests here share one
// registration of node types and loaders. The tests that go through LoadNode look the loader up
// there, and none of them registers anything itself.
struct GltfImport : ::testing::Test {
  static void SetUpTestSuite() {
    RegisterX3DNodes();
    RegisterModelLoaders();
  }
};

TEST_F(GltfImport, UnnamedNodesMeshesAndPrimitivesAreNamedByIndexAndPosition) {
  TGltfFixture F;
  // The mesh puts its vertex data into F, so it has to be built before F.Json() is taken; the
  // other tests that use the fixture keep the same order.
  TGltfJson Mesh = TriangleMesh(F);
  // The copy refers to the same accessors as the first primitive, which makes the later check that
  // the two geometries differ meaningful: equal data must still give two geometry nodes.
  Mesh["primitives"].push_back(Mesh["primitives"][0]);
  TGltfJson J = F.Json();
  J["meshes"] = TGltfJson::array({Mesh});
  J["nodes"] = TGltfJson::array({{{"name", "Same"}}, {{"name", "Same"}}, {{"name", "Other"}}, {{"mesh", 0}}});
  // The scene lists its nodes out of index order, so that the child order (3, 0, 1) can be told
  // apart from the export order, which goes by index (0, 1, 3). Node 2 is left out on purpose, to
  // show that an unlisted node is neither placed nor exported.
  J["scenes"] = TGltfJson::array({{{"nodes", {3, 0, 1}}}});
  J["scene"] = 0;
  const auto Root = ImportGltf(J);
  TGroupNode* Scene = SceneGroupOf(Root.get());
  ASSERT_NE(Scene, nullptr);
  ASSERT_EQ(Scene->FdChildren->Count(), 3);
  auto* Node3 = dynamic_cast<TTransformNode*>(Scene->FdChildren->Items(0));
  ASSERT_NE(Node3, nullptr);
  EXPECT_EQ(Node3->X3DName(), "Node3");
  // Equal glTF names stay equal here; LoadNode makes them unique.
  EXPECT_EQ(Scene->FdChildren->Items(1)->X3DName(), "Same");
  EXPECT_EQ(Scene->FdChildren->Items(2)->X3DName(), "Same");
  auto* Group = dynamic_cast<TGroupNode*>(Node3->FdChildren->Items(0));
  ASSERT_NE(Group, nullptr);
  EXPECT_EQ(Group->X3DName(), "Mesh0");
  ASSERT_EQ(Group->FdChildren->Count(), 2);
  EXPECT_EQ(Group->FdChildren->Items(0)->X3DName(), "Mesh0_Primitive0");
  EXPECT_EQ(Group->FdChildren->Items(1)->X3DName(), "Mesh0_Primitive1");
  // Each primitive has a geometry of its own.
  auto* S0 = static_cast<TShapeNode*>(Group->FdChildren->Items(0));
  auto* S1 = static_cast<TShapeNode*>(Group->FdChildren->Items(1));
  EXPECT_NE(S0->FdGeometry->Value(), S1->FdGeometry->Value());
  // The mesh groups, then the imported Transforms by glTF index ("Other" is in no scene).
  EXPECT_EQ(ExportNames(Root.get()), (std::vector<std::string>{"Mesh0", "Same", "Same", "Node3"}));
  // The importer sets the X3D version on the root itself, since a glTF document carries no X3D
  // version of its own.
  EXPECT_TRUE(Root->HasForceVersion);
  EXPECT_EQ(Root->ForceVersion.Major, 4);
  EXPECT_EQ(Root->ForceVersion.Minor, 1);
}

TEST_F(GltfImport, TheDefaultSceneOrTheFirstIsImported) {
  const TGltfJson Nodes = TGltfJson::array({{{"name", "A"}}, {{"name", "B"}}});
  const TGltfJson TwoScenes = TGltfJson::array({{{"nodes", {0}}}, {{"nodes", {1}}}});
  const std::string NoDefault =
      "glTF does not specify a default scene to render. We will import the 1st scene, if available.";
  // Warnings are compared as "category|message", so a leading "|" means an empty category. Without
  // any scenes the choice still falls on index 0, which gives both the notice about the default
  // and the invalid index. An explicit index 2 with two scenes gives the index warning alone, and
  // there is no fallback to scene 0.
  const struct {
    TGltfJson Json;
    std::vector<std::string> Imported;
    std::vector<std::string> Warnings;
  } Cases[] = {
      {GltfText({{"nodes", Nodes}, {"scenes", TwoScenes}, {"scene", 1}}), {"B"}, {}},
      {GltfText({{"nodes", Nodes}, {"scenes", TwoScenes}}), {"A"}, {"|" + NoDefault}},
      {GltfText({{"nodes", Nodes}}), {}, {"|" + NoDefault, "glTF|Scene index invalid: 0"}},
      {GltfText({{"nodes", Nodes}, {"scenes", TwoScenes}, {"scene", 2}}), {}, {"glTF|Scene index invalid: 2"}},
  };
  for (const auto& C : Cases) {
    TWarnings W;
    const auto Root = ImportGltf(C.Json);
    // The scene group must exist even when the scene index is invalid; it is then just empty. The
    // loop below relies on this, as it uses the group without a null check.
    ASSERT_EQ(Root->FdChildren->Count(), 1) << C.Json.dump();
    std::vector<std::string> Imported;
    for (int32_t I = 0; I < SceneGroupOf(Root.get())->FdChildren->Count(); ++I)
      Imported.push_back(SceneGroupOf(Root.get())->FdChildren->Items(I)->X3DName());
    EXPECT_EQ(Imported, C.Imported) << C.Json.dump();
    std::vector<std::string> Warnings;
    for (const auto& [Category, Message] : W.Items) Warnings.push_back(Category + "|" + Message);
    EXPECT_EQ(Warnings, C.Warnings) << C.Json.dump();
  }
}

TEST_F(GltfImport, RequiredExtensionsTheReaderLacksAreReported) {
  TWarnings W;
  // Extension names are matched with their case: "khr_lights_punctual" is reported although the
  // importer reads KHR_lights_punctual. The two KHR_ names in capitals must stay out of the list.
  ImportGltf(GltfText({{"extensionsRequired",
                        {"KHR_texture_transform", "X", "KHR_materials_unlit", "khr_lights_punctual"}}}));
  std::vector<std::string> Messages;
  // This document has no scenes either, so other warnings may be collected; the prefix keeps just
  // the ones about extensions.
  for (const auto& [Category, Message] : W.Items)
    if (Message.starts_with("Required")) Messages.push_back(Category + "|" + Message);
  EXPECT_EQ(Messages, (std::vector<std::string>{"|Required extension \"X\" not supported by glTF reader",
                                                "|Required extension \"khr_lights_punctual\" not supported by glTF reader"}));
}

TEST_F(GltfImport, MatrixWinsOverTranslationRotationScaleUnlessItIsTheIdentity) {
  const TGltfJson Nodes = TGltfJson::array(
      {{{"name", "M"},
        {"matrix", {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}},
        {"translation", {9, 9, 9}},
        {"scale", {5, 5, 5}}},
       {{"name", "I"},
        {"matrix", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"translation", {4, 5, 6}},
        {"rotation", {0, 0, 0.70710678, 0.70710678}},
        {"scale", {1, 3, 1}}}});
  const auto Root = ImportGltf(GltfText({{"nodes", Nodes}, {"scenes", {{{"nodes", {0, 1}}}}}, {"scene", 0}}));
  // Both nodes must arrive at the same rotation, one by decomposing the matrix and one from the
  // quaternion. FdRotation holds axis and angle: the quaternion (0, 0, 0.7071, 0.7071) has the
  // half angle acos(0.7071) = pi/4, so W is pi/2 about Z.
  for (const char* Name : {"M", "I"}) {
    auto* T = Named<TTransformNode>(Root.get(), Name);
    ASSERT_NE(T, nullptr) << Name;
    const TVector4 R = T->FdRotation->Value();
    EXPECT_NEAR(R.Z, 1, 1e-5) << Name;
    EXPECT_NEAR(R.W, std::numbers::pi / 2, 1e-5) << Name;
  }
  EXPECT_EQ(Vec(Named<TTransformNode>(Root.get(), "M")->FdTranslation->Value()), "1 2 3");
  EXPECT_EQ(Vec(Named<TTransformNode>(Root.get(), "M")->FdScale->Value()), "2 2 2");
  EXPECT_EQ(Vec(Named<TTransformNode>(Root.get(), "I")->FdTranslation->Value()), "4 5 6");
  EXPECT_EQ(Vec(Named<TTransformNode>(Root.get(), "I")->FdScale->Value()), "1 3 1");
}

TEST_F(GltfImport, ANodeOfTwoParentsIsImportedTwiceAndACycleIsNotEntered) {
  // Children are given by index. Node 4 (Twice) hangs under both P1 and P2, and index 9 does not
  // exist. Node 2 (Loop) leads to 3 (Back), which leads to 2 again, and node 5 (Self) is its own
  // child. Loop is a scene root, so its cycle is entered there once.
  const TGltfJson Nodes = TGltfJson::array({{{"name", "P1"}, {"children", {4}}},
                                            {{"name", "P2"}, {"children", {4, 9}}},
                                            {{"name", "Loop"}, {"children", {3}}},
                                            {{"name", "Back"}, {"children", {2, 5}}},
                                            {{"name", "Twice"}},
                                            {{"name", "Self"}, {"children", {5}}}});
  TWarnings W;
  const auto Root = ImportGltf(GltfText(
      {{"nodes", Nodes},
       {"scenes", {{{"nodes", {0, 1, 2}}}}},
       {"scene", 0},
       {"animations",
        {{{"channels", {{{"sampler", 0}, {"target", {{"node", 4}, {"path", "scale"}}}}}},
          {"samplers", {{{"input", 0}, {"output", 0}}}}}}}}));
  // The first visit of node 4, under P1, is silent; the one under P2 gives the warning, hence a
  // count of one. Each of the two cycles is likewise reported a single time, when the walk meets a
  // node that is still open above it.
  EXPECT_EQ(CountWarnings(W, "Node 4 read multiple times (impossible if glTF is a strict tree)"), 1);
  EXPECT_TRUE(HasWarning(W, "Node index invalid: 9"));
  EXPECT_EQ(CountWarnings(W, "Node 2 is its own descendant"), 1);
  EXPECT_EQ(CountWarnings(W, "Node 5 is its own descendant"), 1);
  auto* P1 = Named<TTransformNode>(Root.get(), "P1");
  auto* P2 = Named<TTransformNode>(Root.get(), "P2");
  // The scene lists P1 before P2, so the Transform under P1 is the one made first. Their names are
  // equal, which is why the two are told apart by pointer.
  auto* First = P1->FdChildren->Items(0);
  auto* Second = P2->FdChildren->Items(0);
  EXPECT_EQ(First->X3DName(), "Twice");
  EXPECT_EQ(Second->X3DName(), "Twice");
  EXPECT_NE(First, Second);
  // The first Transform stands for the node: the animation drives it.
  int Driven = 0;
  // Walks every route of the root: exactly one may end at the first copy and none at the second. A
  // route to both would mean that the animation was duplicated along with the node.
  for (int32_t I = 0; I < Root->RoutesCount(); ++I) {
    auto* R = static_cast<TX3DRoute*>(Root->Routes(I));
    if (R->DestinationNode() == First) ++Driven;
    EXPECT_NE(R->DestinationNode(), Second);
  }
  EXPECT_EQ(Driven, 1);
  // Loop > Back > (Loop not again), Self > Self not again.
  auto* Back = static_cast<TTransformNode*>(Named<TTransformNode>(Root.get(), "Loop")->FdChildren->Items(0));
  // Back lists the children 2 and 5. The step back to 2 is dropped, so Self is the single child
  // left, and it moves up to position 0.
  ASSERT_EQ(Back->FdChildren->Count(), 1);
  EXPECT_EQ(Back->FdChildren->Items(0)->X3DName(), "Self");
  EXPECT_EQ(static_cast<TTransformNode*>(Back->FdChildren->Items(0))->FdChildren->Count(), 0);
}

TEST_F(GltfImport, CamerasBecomeViewpointsAtTheNodeExportedWhenNamed) {
  const TGltfJson Cameras = TGltfJson::array(
      {{{"name", "Cam"},
        {"type", "perspective"},
        {"perspective", {{"yfov", 0.5}, {"znear", 0.1}, {"zfar", 100}}},
        {"extras", {{"lens", "wide"}}}},
       {{"type", "orthographic"}, {"orthographic", {{"xmag", 1}, {"ymag", 1}, {"znear", 0}, {"zfar", 9}}}},
       {{"type", "perspective"}, {"perspective", {{"yfov", 0}, {"znear", 0.1}, {"zfar", 100}}}}});
  // Node D asks for a camera that is out of range. This costs a warning and the viewpoint, but D
  // itself is still imported, as its name in the export list at the end shows.
  const TGltfJson Nodes = TGltfJson::array({{{"name", "A"}, {"camera", 0}},
                                            {{"name", "B"}, {"camera", 1}},
                                            {{"name", "C"}, {"camera", 2}},
                                            {{"name", "D"}, {"camera", 7}}});
  TWarnings W;
  const auto Root = ImportGltf(
      GltfText({{"cameras", Cameras}, {"nodes", Nodes}, {"scenes", {{{"nodes", {0, 1, 2, 3}}}}}, {"scene", 0}}));
  EXPECT_TRUE(HasWarning(W, "Camera index invalid: 7"));
  auto* Perspective = dynamic_cast<TViewpointNode*>(Named<TTransformNode>(Root.get(), "A")->FdChildren->Items(0));
  ASSERT_NE(Perspective, nullptr);
  EXPECT_EQ(Perspective->X3DName(), "Cam");
  // A glTF camera sits at the origin of its node, while an X3D Viewpoint defaults to 0 0 10. The
  // importer therefore has to write the position explicitly, or each view would stand ten units
  // behind its node; the orthographic case checks the same.
  EXPECT_EQ(Vec(Perspective->FdPosition->Value()), "0 0 0");
  EXPECT_FLOAT_EQ(Perspective->FdFieldOfView->Value(), 0.5f);
  EXPECT_TRUE(Perspective->FdAutoCenterOfRotation->Value());
  EXPECT_FALSE(Perspective->FdGravityTransform->Value());
  // The extras of the camera arrive as X3D metadata on the viewpoint, under the same key.
  EXPECT_EQ(Perspective->MetadataString("lens"), "wide");
  auto* Ortho = dynamic_cast<TOrthoViewpointNode*>(Named<TTransformNode>(Root.get(), "B")->FdChildren->Items(0));
  ASSERT_NE(Ortho, nullptr);
  EXPECT_EQ(Vec(Ortho->FdPosition->Value()), "0 0 0");
  // yfov 0 keeps the default field of view.
  auto* Default = static_cast<TViewpointNode*>(Named<TTransformNode>(Root.get(), "C")->FdChildren->Items(0));
  // Compared with a freshly made node rather than a number, so the test follows the default of the
  // node class if that changes.
  EXPECT_FLOAT_EQ(Default->FdFieldOfView->Value(), TViewpointNode().FdFieldOfView->Value());
  // Cameras come before Transforms in the exports. The two unnamed cameras are absent, though a
  // viewpoint was made for both.
  const std::vector<std::string> Exported = ExportNames(Root.get());
  EXPECT_EQ(Exported, (std::vector<std::string>{"Cam", "A", "B", "C", "D"}));
}

TEST_F(GltfImport, NodeVisibilityTakesOnlyABoolean) {
  // Text has a string where the boolean belongs, and Plain has a boolean where the extension
  // object belongs. Both must be ignored and leave the node visible, without ending the import.
  const TGltfJson Nodes = TGltfJson::array(
      {{{"name", "Hidden"}, {"extensions", {{"KHR_node_visibility", {{"visible", false}}}}}},
       {{"name", "Text"}, {"extensions", {{"KHR_node_visibility", {{"visible", "no"}}}}}},
       {{"name", "Plain"}, {"extensions", {{"KHR_node_visibility", false}}}}});
  const auto Root = ImportGltf(GltfText({{"nodes", Nodes}, {"scenes", {{{"nodes", {0, 1, 2}}}}}, {"scene", 0}}));
  EXPECT_FALSE(Named<TTransformNode>(Root.get(), "Hidden")->FdVisible->Value());
  EXPECT_TRUE(Named<TTransformNode>(Root.get(), "Text")->FdVisible->Value());
  EXPECT_TRUE(Named<TTransformNode>(Root.get(), "Plain")->FdVisible->Value());
}

// ---------------------------------------------------------------------------------------------
// Through the registry

// A document of two nodes "Twin" with a triangle each, its buffer in "m.bin" beside it.
TGltfJson TwinsWithExternalBuffer(TTempDir& Dir) {
  TGltfFixture F;
  TGltfJson Mesh = TriangleMesh(F);
  TGltfJson J = F.Json();
  // The bytes are copied out of the fixture's document into the file, and the JSON is then pointed
  // at that file by a relative name. A reader therefore has to resolve "m.bin" against the folder
  // of the document, and Dir must outlive any load of it.
  TMemoryStream& Data = F.D.Buffers[0]->Data;
  WriteFile(Dir / "m.bin", std::string(reinterpret_cast<const char*>(Data.Memory()), static_cast<size_t>(Data.Size())));
  J["buffers"][0]["uri"] = "m.bin";
  J["meshes"] = TGltfJson::array({Mesh});
  J["nodes"] = TGltfJson::array({{{"name", "Twin"}, {"mesh", 0}}, {{"name", "Twin"}, {"mesh", 0}}});
  J["scenes"] = TGltfJson::array({{{"nodes", {0, 1}}}});
  J["scene"] = 0;
  return J;
}

TEST_F(GltfImport, LoadNodeReadsGlbAndJsonWithUniqueNames) {
  TTempDir Dir;
  const TGltfJson J = TwinsWithExternalBuffer(Dir);
  WriteFile(Dir / "m.gltf", J.dump());
  // The GLB holds the same document, its buffer in the binary chunk.
  auto Document = std::make_unique<TGltfDocument>();
  // The document is read from a stream here and so has no folder of its own; the callback supplies
  // one by looking in Dir. It must be set before LoadFromStream, which fetches the buffer.
  Document->GetURI = [&Dir](const std::string& Uri) -> std::unique_ptr<TStream> {
    return std::make_unique<TFileStream>(Dir / Uri, fmOpenRead);
  };
  Document->LoadFromStream(*StreamOf(J.dump()));
  // In a GLB, a first buffer without a URI means the binary chunk. With the URI left in place the
  // file would still point to m.bin instead of carrying the data itself.
  Document->Buffers[0]->URI.clear();
  TMemoryStream Glb;
  Document->SaveToStream(Glb, true, false);
  WriteFile(Dir / "m.glb", StreamBytes(Glb));
  for (const char* Name : {"m.gltf", "m.glb"}) {
    std::unique_ptr<TX3DRootNode> Root(LoadNode(FilenameToFileUrl(Dir / Name)));
    TGroupNode* Scene = SceneGroupOf(Root.get());
    ASSERT_EQ(Scene->FdChildren->Count(), 2) << Name;
    // The first of the equal names is kept and the later one is changed. The test does not fix the
    // new name, just that it differs.
    const std::string A = Scene->FdChildren->Items(0)->X3DName(), B = Scene->FdChildren->Items(1)->X3DName();
    EXPECT_EQ(A, "Twin") << Name;
    EXPECT_NE(A, B) << Name;
    // Goes down from the second twin: Transform, mesh group, Shape, TriangleSet, Coordinate. The
    // casts are static, so this depends on the mesh being imported without an index. Point 1
    // reading 1 0 0 shows that the buffer bytes arrived through either container.
    auto* Shape = static_cast<TShapeNode*>(
        static_cast<TGroupNode*>(static_cast<TTransformNode*>(Scene->FdChildren->Items(1))->FdChildren->Items(0))
            ->FdChildren->Items(0));
    auto* Coord = static_cast<TCoordinateNode*>(static_cast<TTriangleSetNode*>(Shape->FdGeometry->Value())->FdCoord->Value());
    EXPECT_EQ(Vec(Coord->FdPoint->Items()[1]), "1 0 0") << Name;
  }
  // A buffer that cannot be downloaded is the download layer's error.
  std::filesystem::remove(Dir / "m.bin");
  // LoadNode hands over ownership, so the delete frees the root in the case where no exception is
  // thrown and the expectation fails.
  EXPECT_THROW(delete LoadNode(FilenameToFileUrl(Dir / "m.gltf")), EDownloadError);
}

// The grid of the viewport's design mode that data/ ships (made by tools/editor-gizmos): line
// segments with unlit colours, read here without a warning, and by tinygltf.
TEST_F(GltfImport, TheShippedDesignGridIsUnlitLineSegments) {
  const std::string Path = std::string(TAVREL_SOURCE_DIR) + "/data/gizmos/grid_axis/grid_axis.gltf";
  // The collector has to exist before the load, or warnings raised during it would be missed.
  TWarnings Warnings;
  std::unique_ptr<TX3DRootNode> Root(LoadNode(FilenameToFileUrl(Path)));
  EXPECT_EQ(Warnings.Count(), 0u) << Warnings.Last();
  TGroupNode* Scene = SceneGroupOf(Root.get());
  ASSERT_NE(Scene, nullptr);
  ASSERT_EQ(Scene->FdChildren->Count(), 1);
  auto* Node = dynamic_cast<TTransformNode*>(Scene->FdChildren->Items(0));
  ASSERT_NE(Node, nullptr);
  auto* Mesh = dynamic_cast<TGroupNode*>(Node->FdChildren->Items(0));
  ASSERT_NE(Mesh, nullptr);
  ASSERT_EQ(Mesh->FdChildren->Count(), 4);
  // Points per primitive, in file order. In PAIR mode two points make one segment, so these are
  // 40, 2, 1 and 2 segments. The tinygltf part below checks its POSITION accessors against the
  // same table.
  const int32_t Points[] = {80, 4, 2, 4};
  for (int32_t I = 0; I < 4; ++I) {
    SCOPED_TRACE(I);
    auto* Shape = dynamic_cast<TShapeNode*>(Mesh->FdChildren->Items(I));
    ASSERT_NE(Shape, nullptr);
    auto* Lines = dynamic_cast<TLineSetNode*>(Shape->FdGeometry->Value());
    ASSERT_NE(Lines, nullptr);
    EXPECT_EQ(Lines->FdMode->Value(), "PAIR");
    EXPECT_EQ(static_cast<TCoordinateNode*>(Lines->FdCoord->Value())->FdPoint->Items().Count(), Points[I]);
    auto* Appearance = dynamic_cast<TAppearanceNode*>(Shape->FdAppearance->Value());
    ASSERT_NE(Appearance, nullptr);
    EXPECT_NE(dynamic_cast<TUnlitMaterialNode*>(Appearance->FdMaterial->Value()), nullptr);
  }

#ifdef TAVREL_HAVE_TINYGLTF
  // A second, independent parser reads the same file, so a mistake shared by the asset and our own
  // importer would still be noticed.
  tinygltf::TinyGLTF Loader;
  tinygltf::Model Model;
  std::string Err, Warn;
  ASSERT_TRUE(Loader.LoadASCIIFromFile(&Model, &Err, &Warn, Path)) << Err;
  EXPECT_EQ(Warn, "");
  EXPECT_EQ(Model.extensionsUsed, std::vector<std::string>{"KHR_materials_unlit"});
  ASSERT_EQ(Model.meshes.size(), 1u);
  ASSERT_EQ(Model.meshes[0].primitives.size(), 4u);
  for (size_t I = 0; I < 4; ++I) {
    const tinygltf::Primitive& P = Model.meshes[0].primitives[I];
    EXPECT_EQ(P.mode, TINYGLTF_MODE_LINE);
    EXPECT_EQ(Model.accessors[static_cast<size_t>(P.attributes.at("POSITION"))].count, size_t(Points[I]));
    EXPECT_EQ(Model.materials[static_cast<size_t>(P.material)].extensions.count("KHR_materials_unlit"), 1u);
  }
#endif
}

TEST_F(GltfImport, AnAnimationFramesFileTakesGltfFramesInline) {
  TTempDir Dir;
  std::string Frames;
  // X serves as both the translation and, halved, the time: the frames are at time 0 with X = 0
  // and at time 1 with X = 2. Each has a fixture of its own, so it is a complete document with its
  // own buffer.
  for (const float X : {0.0f, 2.0f}) {
    TGltfFixture F;
    TGltfJson Mesh = TriangleMesh(F);
    TGltfJson J = F.Json();
    J["meshes"] = TGltfJson::array({Mesh});
    J["nodes"] = TGltfJson::array({{{"name", "T"}, {"mesh", 0}, {"translation", {X, 0, 0}}}});
    J["scenes"] = TGltfJson::array({{{"nodes", {0}}}});
    J["scene"] = 0;
    Frames += "<frame time=\"" + std::to_string(X / 2) + "\" mime_type=\"model/gltf+json\">" + J.dump() + "</frame>";
  }
  WriteFile(Dir / "walk.tavrel-anim-frames", "<animation name=\"walk\" scenes_per_time=\"4\">" + Frames + "</animation>");
  std::unique_ptr<TX3DRootNode> Root(LoadNode(FilenameToFileUrl(Dir / "walk.tavrel-anim-frames")));
  const TMFNode& Baked = loaderstest::BakedFrames(Root.get(), "walk");
  // Four scenes per unit of time over the span 0 to 1 give samples at 0, 0.25, 0.5, 0.75 and 1,
  // hence five with both ends counted.
  ASSERT_EQ(Baked.Count(), 5);
  // Frame root > scene group > the Transform (renamed by the name-fixing of the whole graph).
  auto* Frame = dynamic_cast<TAbstractGroupingNode*>(Baked.Items(2));
  ASSERT_NE(Frame, nullptr);
  auto* Middle = dynamic_cast<TTransformNode*>(
      static_cast<TAbstractGroupingNode*>(Frame->FdChildren->Items(0))->FdChildren->Items(0));
  ASSERT_NE(Middle, nullptr);
  // Sample 2 is at time 0.5, halfway between the translations 0 and 2, so X is 1. Neither source
  // frame holds this value; it can come just from interpolating between the two glTF documents.
  EXPECT_NEAR(Middle->FdTranslation->Value().X, 1, 1e-5);
}

TEST_F(GltfImport, TheExportReimportsWithEqualPositionsIndicesAndFactors) {
  const std::string Text =
      "#X3D V4.0 utf8\nPROFILE Interchange\nDEF Body Transform { translation 1 2 3 children Shape {\n"
      " appearance DEF Paint Appearance { material DEF Steel PhysicalMaterial { baseColor 0.2 0.4 0.6 metallic 0.3 "
      "roughness 0.7 emissiveColor 0.1 0 0 transparency 0.25 } }\n"
      " geometry DEF Quad IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] } coordIndex [0 1 2 3 "
      "-1] } } }\n";
  std::unique_ptr<TX3DRootNode> Original(
      LoadNodeFromStream(*StreamOf(Text), "file:///models/original.x3dv", "model/x3d+vrml"));
  // The same original is saved twice, as GLB and as JSON, so the first export must leave the graph
  // as it found it.
  for (const bool Binary : {true, false}) {
    TMemoryStream Saved;
    SaveGltf(Original.get(), Saved, nullptr, Binary);
    const auto Root = ImportGltf(StreamBytes(Saved));
    auto* Body = Named<TTransformNode>(Root.get(), "Body");
    ASSERT_NE(Body, nullptr);
    EXPECT_EQ(Vec(Body->FdTranslation->Value()), "1 2 3");
    // The mesh takes the DEF name of the geometry, Quad, and the import then appends the primitive
    // index to name the Shape.
    auto* Shape = Named<TShapeNode>(Root.get(), "Quad_Primitive0");
    ASSERT_NE(Shape, nullptr);
    auto* Triangles = dynamic_cast<TIndexedTriangleSetNode*>(Shape->FdGeometry->Value());
    ASSERT_NE(Triangles, nullptr);
    // The quad 0 1 2 3 is exported as a fan from its first corner: 0 1 2 and 0 2 3. The four
    // points are kept as they are, without doubling the shared corners.
    EXPECT_EQ(loaderstest::ListItems(Triangles->FdIndex->Items()), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
    const TVector3List& Points = static_cast<TCoordinateNode*>(Triangles->FdCoord->Value())->FdPoint->Items();
    ASSERT_EQ(Points.Count(), 4);
    EXPECT_EQ(Vec(Points[2]), "1 1 0");
    auto* Material = dynamic_cast<TPhysicalMaterialNode*>(Shape->GetAppearance()->FdMaterial->Value());
    ASSERT_NE(Material, nullptr);
    EXPECT_EQ(Vec(Material->FdBaseColor->Value()), "0.2 0.4 0.6");
    EXPECT_FLOAT_EQ(Material->FdMetallic->Value(), 0.3f);
    EXPECT_FLOAT_EQ(Material->FdRoughness->Value(), 0.7f);
    EXPECT_EQ(Vec(Material->FdEmissiveColor->Value()), "0.1 0 0");
    // glTF has no transparency value; opacity travels as the alpha of the base colour. 0.25 is
    // thus stored as 1 - 0.25 = 0.75 and turned back on import.
    EXPECT_FLOAT_EQ(Material->FdTransparency->Value(), 0.25f);
    // A glTF material covers what X3D splits into Appearance and Material, and has a single name.
    // The name of the material, Steel, is the one that survives, and it lands on the Appearance;
    // Paint is lost.
    EXPECT_EQ(Shape->GetAppearance()->X3DName(), "Steel");
  }
}

// ---------------------------------------------------------------------------------------------
// Damaged input

TEST_F(GltfImport, AFailingStepFreesTheWholeResult) {
  TGltfFixture F;
  TGltfJson Mesh = TriangleMesh(F, "Good", 0);
  TGltfJson Bad = Mesh;
  TGltfJson J = F.Json();
  // Positions promised beyond the buffer: the decoder's error, after nodes, materials, lights
  // and a mesh were made.
  J["accessors"].push_back({{"bufferView", 0}, {"componentType", 5126}, {"count", 1000}, {"type", "VEC3"}});
  // The oversized accessor was just appended, so size() - 1 is its index. Bad is a copy made
  // earlier, and changing it leaves Mesh intact.
  Bad["primitives"][0]["attributes"]["POSITION"] = J["accessors"].size() - 1;
  // The sound mesh comes first, so a finished mesh already exists when the second one fails. The
  // material "Unused" and the spot light are referenced by no node, so freeing the node tree alone
  // would not reach them.
  J["meshes"] = TGltfJson::array({Mesh, Bad});
  J["materials"] = TGltfJson::array({{{"name", "Used"}}, {{"name", "Unused"}}});
  J["extensions"] = {{"KHR_lights_punctual", {{"lights", {{{"type", "point"}}, {{"type", "spot"}}}}}}};
  J["nodes"] = TGltfJson::array({{{"name", "A"}, {"mesh", 0}, {"extensions", {{"KHR_lights_punctual", {{"light", 0}}}}}},
                                 {{"name", "B"}, {"mesh", 1}}});
  J["scenes"] = TGltfJson::array({{{"nodes", {0, 1}}}});
  J["scene"] = 0;
  // The sanitizer build checks that nothing made is left over.
  EXPECT_THROW(ImportGltf(J), EGltfInvalidDocument);
  // Text cut off inside the nodes array fails earlier, in the JSON parser, and must surface as
  // that parser's own error type.
  EXPECT_THROW(ImportGltf(std::string("{\"asset\": {\"version\": \"2.0\"}, \"nodes\": [")), EJsonParserError);
}

// The result of importing Bytes: "" when it loads, the error's class-independent message when a
// Tavrel error ends it, "other: ..." for anything else.
std::string ImportResult(const std::string& Bytes) {
  try {
    ImportGltf(Bytes);
    return std::string();
  } catch (const Exception& E) {
    // An empty string stands for success, so an error without a message needs a text of its own;
    // otherwise it would be counted as a load that worked.
    return E.Message().empty() ? std::string("(empty)") : E.Message();
  } catch (const std::exception& E) {
    return std::string("other: ") + E.what();
  }
}

TEST_F(GltfImport, SeededByteFlipsOfTheFixturesEndInErrorsOrWarnings) {
  // The character (skins, an animation, three meshes) as GLB and a textured, lit, extras-laden
  // document as JSON text.
  TCharacterOptions Short;
  // Both spike indices must stay below the key count, here 5 and 7 of 12.
  Short.KeyCount = 12;
  Short.Spike1Index = 5;
  Short.Spike2Index = 7;
  auto Character = std::make_unique<TGltfDocument>();
  Character->LoadFromStream(*StreamOf(CharacterGltf(Short).dump()));
  Character->Buffers[0]->URI.clear();
  TMemoryStream Glb;
  Character->SaveToStream(Glb, true, false);

  TGltfFixture F;
  TGltfJson Mesh = TriangleMesh(F, "Lit", 0);
  // Three texture coordinates and three colours, one for each corner of the triangle. Both
  // accessors are added before F.Json() is taken below, or their indices would point at nothing.
  const int64_t Uv = F.Floats({0, 0, 1, 0, 0, 1}, TGltfAccessor::TType::Vec2);
  const int64_t Colors = F.Floats({1, 0, 0, 0, 1, 0, 0, 0, 1}, TGltfAccessor::TType::Vec3);
  Mesh["primitives"][0]["attributes"]["TEXCOORD_0"] = Uv;
  Mesh["primitives"][0]["attributes"]["COLOR_0"] = Colors;
  TGltfJson J = F.Json();
  J["meshes"] = TGltfJson::array({Mesh});
  J["images"] = TGltfJson::array({{{"uri", "wood.png"}}});
  J["samplers"] = TGltfJson::array({{{"wrapS", 33071}, {"magFilter", 9728}}});
  J["textures"] = TGltfJson::array({{{"source", 0}, {"sampler", 0}}});
  J["materials"] = TGltfJson::array({{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}},
                                      {"extras", {{"a", {1, "x"}}, {"b", {{"c", 1}}}}}}});
  J["extensions"] = {{"KHR_lights_punctual", {{"lights", {{{"type", "spot"}, {"spot", {{"outerConeAngle", 0.5}}}}}}}}};
  J["nodes"] = TGltfJson::array({{{"name", "N"}, {"mesh", 0}, {"extensions", {{"KHR_lights_punctual", {{"light", 0}}}}}}});
  J["scenes"] = TGltfJson::array({{{"nodes", {0}}}});
  J["scene"] = 0;

  const std::string Inputs[] = {StreamBytes(Glb), J.dump()};
  // The undamaged inputs have to load first. If one of them failed by itself, every round would
  // count as a failure and the total at the end would prove nothing.
  for (const std::string& Input : Inputs) ASSERT_EQ(ImportResult(Input), "");
  // The C++ standard fixes the sequence of mt19937, so a given round damages the same bytes on
  // every platform and a reported round can be repeated. One generator serves both inputs in turn:
  // changing the rounds or the draws shifts all the damage that follows.
  std::mt19937 Random(67);
  int Failed = 0;
  for (const std::string& Input : Inputs)
    for (int Round = 0; Round < 250; ++Round) {
      std::string Bytes = Input;
      // One to four bytes are replaced. Odd rounds put in characters that matter to JSON, which
      // tends to keep the text parsable and reach the importer behind the parser; even rounds put
      // in arbitrary bytes. Round 6, for example, writes 1 + 6 % 4 = 3 arbitrary bytes.
      const int Flips = 1 + Round % 4;
      for (int K = 0; K < Flips; ++K) {
        const size_t At = Random() % Bytes.size();
        static const char Useful[] = "0123456789-\"[]{}:,.eE";
        // The - 1 leaves out the terminating zero of the literal. The drawn byte may equal the old
        // one, so a round can end up changing nothing.
        Bytes[At] = Round % 2 ? Useful[Random() % (sizeof(Useful) - 1)] : static_cast<char>(Random() & 0xFF);
      }
      TWarnings W;
      const std::string Result = ImportResult(Bytes);
      // rfind with position 0 tests for the prefix alone. A damaged file may load or end in a
      // Tavrel error, but a plain std::exception, such as one from a container, counts as a
      // failure of the test.
      EXPECT_EQ(Result.rfind("other: ", 0), std::string::npos) << Round << ": " << Result;
      if (!Result.empty()) ++Failed;
    }
  // More than 50 of the 500 rounds must end in an error. This guards the test itself: if the
  // damage stopped reaching the readers, every round would pass and the check above would be
  // empty.
  EXPECT_GT(Failed, 50);
}

}  // namespace
}  // namespace gltftest
