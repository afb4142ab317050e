// The glTF import of meshes: the geometry of each primitive mode, the attributes and their
// nodes, boxes, materials of primitives and the collision property.
#include "GltfImportTestUtils.h"

namespace gltftest {
namespace {

using tavrel::testing::TLogLines;

// Imports small meshes built in memory and checks the shapes, geometry nodes and appearances that
// come out. A test first stores its arrays in a TGltfFixture and quotes the returned accessor
// indices in its primitives; Document then wraps the meshes into a scene with one node, and Shapes
// finds the results again in the imported graph. Data has to be in the fixture before Document is
// called, because the JSON is taken from it at that moment. The graph must outlive the shape
// pointers.
struct GltfImportMeshes : ::testing::Test {
  static void SetUpTestSuite() {
    RegisterX3DNodes();
    RegisterModelLoaders();
  }
  // A document of one node "N" holding Meshes (mesh 0 first), with Materials.
  static TGltfJson Document(TGltfFixture& F, const TGltfJson& Meshes, const TGltfJson& Materials = TGltfJson::array()) {
    TGltfJson J = F.Json();
    J["meshes"] = Meshes;
    // The member is left out when there are no materials, since glTF does not allow empty arrays
    // there.
    if (!Materials.empty()) J["materials"] = Materials;
    J["nodes"] = TGltfJson::array({{{"name", "N"}, {"mesh", 0}}});
    J["scenes"] = TGltfJson::array({{{"nodes", {0}}}});
    J["scene"] = 0;
    return J;
  }
  // The shapes of the mesh Group of node "N".
  static std::vector<TShapeNode*> Shapes(TX3DRootNode* Root) {
    auto* Group = static_cast<TGroupNode*>(Named<TTransformNode>(Root, "N")->FdChildren->Items(0));
    std::vector<TShapeNode*> Result;
    // Gives one entry for each child, in the order of the primitives, so S[2] in the tests is the
    // third primitive. A child that is no shape would give a null entry instead of shifting the
    // others.
    for (int32_t I = 0; I < Group->FdChildren->Count(); ++I)
      Result.push_back(dynamic_cast<TShapeNode*>(Group->FdChildren->Items(I)));
    return Result;
  }
};

TEST_F(GltfImportMeshes, EachModeGivesItsGeometry) {
  // Each of glTF's seven modes is tried with and without indices. Where a count list is expected,
  // the single entry 4 makes one loop, strip or fan of all four points; pairs of lines and
  // separate triangles need no such list.
  const struct {
    int Mode;
    bool Indexed;
    std::string Class;
    std::string LineMode;
    std::vector<int32_t> Counts;  // vertexCount, stripCount or fanCount
  } Cases[] = {
      {0, true, "TPointSetNode", "", {}},
      {0, false, "TPointSetNode", "", {}},
      {1, true, "TIndexedLineSetNode", "PAIR", {}},
      {1, false, "TLineSetNode", "PAIR", {}},
      {2, true, "TIndexedLineSetNode", "LOOP", {}},
      {2, false, "TLineSetNode", "LOOP", {4}},
      {3, true, "TIndexedLineSetNode", "STRIP", {}},
      {3, false, "TLineSetNode", "STRIP", {4}},
      {4, true, "TIndexedTriangleSetNode", "", {}},
      {4, false, "TTriangleSetNode", "", {}},
      {5, true, "TIndexedTriangleStripSetNode", "", {}},
      {5, false, "TTriangleStripSetNode", "", {4}},
      {6, true, "TIndexedTriangleFanSetNode", "", {}},
      {6, false, "TTriangleFanSetNode", "", {4}},
  };
  for (const auto& C : Cases) {
    TGltfFixture F;
    const int64_t Position = F.Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, TGltfAccessor::TType::Vec3);
    // The same six indices serve every mode: the test looks at how they are carried over, not at
    // the figure they draw. They are stored in each case but quoted only by the indexed ones.
    const int64_t Indices = F.Shorts({0, 1, 2, 2, 3, 0});
    TGltfJson Primitive = {{"attributes", {{"POSITION", Position}}}, {"mode", C.Mode}};
    if (C.Indexed) Primitive["indices"] = Indices;
    const auto Root = ImportGltf(Document(F, TGltfJson::array({{{"primitives", TGltfJson::array({Primitive})}}})));
    TShapeNode* Shape = Shapes(Root.get()).at(0);
    TAbstractGeometryNode* G = Shape->GetGeometry();
    const std::string Label = C.Class + (C.Indexed ? " indexed" : "");
    ASSERT_NE(G, nullptr) << Label;
    EXPECT_EQ(G->ClassName(), C.Class) << Label;
    auto* Coord = static_cast<TCoordinateNode*>(G->CoordField()->Value());
    EXPECT_EQ(Coord->FdPoint->Count(), 4) << Label;
    // Null for the classes without indices. The others have to hold the list just as written,
    // without the -1 that closes a run in X3D.
    if (TMFLong* Index = G->CoordIndexField()) {
      EXPECT_EQ(loaderstest::ListItems(Index->Items()), (std::vector<int32_t>{0, 1, 2, 2, 3, 0})) << Label;
    }
    // Only the class at hand has its own fields compared. Indexed strips and fans match none of
    // the branches, as their indices were checked above.
    if (auto* L = dynamic_cast<TLineSetNode*>(G)) {
      EXPECT_EQ(L->FdMode->Value(), C.LineMode) << Label;
      EXPECT_EQ(loaderstest::ListItems(L->FdVertexCount->Items()), C.Counts) << Label;
    } else if (auto* IL = dynamic_cast<TIndexedLineSetNode*>(G)) {
      EXPECT_EQ(IL->FdMode->Value(), C.LineMode) << Label;
    } else if (auto* S = dynamic_cast<TTriangleStripSetNode*>(G)) {
      EXPECT_EQ(loaderstest::ListItems(S->FdStripCount->Items()), C.Counts) << Label;
    } else if (auto* Fan = dynamic_cast<TTriangleFanSetNode*>(G)) {
      EXPECT_EQ(loaderstest::ListItems(Fan->FdFanCount->Items()), C.Counts) << Label;
    }
    // Points and lines, and their appearance, are no triangles.
    EXPECT_EQ(static_cast<TGltfAppearanceNode*>(Shape->GetAppearance())->UsedByTriangles, C.Mode >= 4) << Label;
  }

  // A second part for a mode outside glTF's range of 0 to 6, tried in both forms because each has
  // its own message.
  TGltfFixture F;
  const int64_t Position = F.Floats({0, 0, 0}, TGltfAccessor::TType::Vec3);
  TWarnings W;
  const auto Root = ImportGltf(Document(
      F, TGltfJson::array({{{"primitives", {{{"attributes", {{"POSITION", Position}}}, {"mode", 9}},
                                             {{"attributes", {{"POSITION", Position}}}, {"mode", 9}, {"indices", 0}}}}}})));
  // An unknown mode gives no shape at all, and the import still finishes with an empty group.
  EXPECT_TRUE(Shapes(Root.get()).empty());
  EXPECT_TRUE(HasWarning(W, "Primitive mode not implemented (in non-indexed) mode: 9"));
  EXPECT_TRUE(HasWarning(W, "Primitive mode not implemented (in indexed mode): 9"));
}

TEST_F(GltfImportMeshes, AttributesBecomeTheirNodes) {
  TGltfFixture F;
  const int64_t Position = F.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, TGltfAccessor::TType::Vec3);
  const int64_t Normal = F.Floats({0, 0, 1, 0, 0, 1, 0, 0, 1}, TGltfAccessor::TType::Vec3);
  // Only the third tangent has a fourth component of -1, so the check of that vertex shows that
  // the sign is carried along and not set to 1.
  const int64_t Tangent = F.Floats({1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, -1}, TGltfAccessor::TType::Vec4);
  const int64_t Uv = F.Floats({0, 0, 1, 0, 0, 1}, TGltfAccessor::TType::Vec2);
  const int64_t Rgb = F.Floats({1, 0, 0, 0, 1, 0, 0, 0, 1}, TGltfAccessor::TType::Vec3);
  const int64_t Rgba = F.Floats({1, 0, 0, 0.5f, 0, 1, 0, 1, 0, 0, 1, 1}, TGltfAccessor::TType::Vec4);
  // Four joints for each of the three vertices, stored as bytes but expected as 32-bit integers
  // below.
  const int64_t Joints = F.Bytes({0, 1, 0, 0, 1, 0, 0, 0, 2, 1, 0, 0}, TGltfAccessor::TType::Vec4);
  const int64_t Weights = F.Floats({0.5f, 0.5f, 0, 0, 1, 0, 0, 0, 0.25f, 0.75f, 0, 0}, TGltfAccessor::TType::Vec4);
  // The ninth accessor, and the last. The message about the missing accessor quotes this number,
  // so storing another array here changes the expected text.
  const int64_t Batch = F.Floats({7, 7, 7}, TGltfAccessor::TType::Scalar);
  const TGltfJson Triangles = {{"attributes",
                                {{"POSITION", Position},
                                 {"NORMAL", Normal},
                                 {"TANGENT", Tangent},
                                 {"TEXCOORD_0", Uv},
                                 {"TEXCOORD_1", Uv},
                                 {"COLOR_0", Rgb},
                                 {"JOINTS_0", Joints},
                                 {"WEIGHTS_0", Weights},
                                 {"_BATCHID", Batch}}}};
  // Lines have no normals, tangents or texture coordinates.
  const TGltfJson Lines = {{"mode", 1},
                           {"attributes", {{"POSITION", Position}, {"COLOR_0", Rgba}, {"TEXCOORD_0", Uv}, {"NORMAL", Normal}}}};
  // Accessor 40 does not exist. This primitive tests that one bad attribute does not cost the
  // shape.
  const TGltfJson Missing = {{"attributes", {{"POSITION", Position}, {"COLOR_0", 40}}}};
  TWarnings W;
  TLogLines Log;
  // The order fixes the indices used below: S[0] and S[1] are equal triangles, S[2] the lines and
  // S[3] the primitive with the missing colour.
  const auto Root = ImportGltf(Document(F, TGltfJson::array({{{"primitives", {Triangles, Triangles, Lines, Missing}}}})));
  const std::vector<TShapeNode*> S = Shapes(Root.get());
  ASSERT_EQ(S.size(), 4u);

  auto* T = static_cast<TTriangleSetNode*>(S[0]->GetGeometry());
  auto* N = dynamic_cast<TNormalNode*>(T->FdNormal->Value());
  ASSERT_NE(N, nullptr);
  EXPECT_EQ(Vec(N->FdVector->Items()[2]), "0 0 1");
  auto* Tan = dynamic_cast<TTangentNode*>(T->FdTangent->Value());
  ASSERT_NE(Tan, nullptr);
  EXPECT_FLOAT_EQ(Tan->FdVector->Items()[2].W, -1);
  // With two coordinate sets the node is a multi-texture one whose items follow the set numbers;
  // item 1 also carries the name that the material's texture mapping refers to.
  auto* Multi = dynamic_cast<TMultiTextureCoordinateNode*>(T->FdTexCoord->Value());
  ASSERT_NE(Multi, nullptr);
  ASSERT_EQ(Multi->FdTexCoord->Count(), 2);
  auto* Tc = static_cast<TTextureCoordinateNode*>(Multi->FdTexCoord->Items(1));
  EXPECT_EQ(Tc->FdMapping->Value(), "TEXCOORD_1");
  // The coordinates as written: the textures are flipped instead.
  EXPECT_FLOAT_EQ(Tc->FdPoint->Items()[2].Y, 1);
  auto* Color = dynamic_cast<TColorNode*>(T->FdColor->Value());
  ASSERT_NE(Color, nullptr);
  // glTF multiplies vertex colours with the material's colour, while X3D by default replaces it,
  // so the mode has to be set on the node.
  EXPECT_EQ(Color->FdMode->Value(), "MODULATE");
  EXPECT_EQ(loaderstest::ListItems(T->FdSkinJoints0->Items()),
            (std::vector<int32_t>{0, 1, 0, 0, 1, 0, 0, 0, 2, 1, 0, 0}));
  // The joints are one flat list, but the weights are vectors, one for each vertex: entry 2 is
  // (0.25, 0.75, 0, 0).
  EXPECT_FLOAT_EQ(T->FdSkinWeights0->Items()[2].Y, 0.75f);
  // Two primitives with TEXCOORD_0 have their own coordinates: no duplicate warning.
  EXPECT_FALSE(HasWarning(W, "specified multiple times"));
  EXPECT_NE(static_cast<TTriangleSetNode*>(S[1]->GetGeometry())->FdTexCoord->Value(), T->FdTexCoord->Value());

  auto* LineSet = dynamic_cast<TLineSetNode*>(S[2]->GetGeometry());
  ASSERT_NE(LineSet, nullptr);
  // A colour accessor of four components gives the class with alpha; three components gave a plain
  // colour node above.
  auto* ColorRgba = dynamic_cast<TColorRGBANode*>(LineSet->FdColor->Value());
  ASSERT_NE(ColorRgba, nullptr);
  EXPECT_EQ(ColorRgba->FdMode->Value(), "MODULATE");
  EXPECT_FLOAT_EQ(ColorRgba->FdColor->Items()[0].W, 0.5f);
  EXPECT_EQ(LineSet->FdNormal->Value(), nullptr);

  // The colour is dropped, but the geometry is there and can be read.
  EXPECT_EQ(static_cast<TTriangleSetNode*>(S[3]->GetGeometry())->FdColor->Value(), nullptr);
  EXPECT_TRUE(HasWarning(W, "Missing glTF accessor (index 40, but we only have 9 accessors)"));
  // Both triangle primitives have _BATCHID, hence 2. TEXCOORD_0 and NORMAL are ignored only on the
  // lines, hence 1 each. These are log lines and not warnings, so they are counted in Log.
  EXPECT_EQ(Log.CountContaining("Ignoring vertex attribute _BATCHID, not implemented (for this primitive mode)"), 2);
  EXPECT_EQ(Log.CountContaining("Ignoring vertex attribute TEXCOORD_0, not implemented (for this primitive mode)"), 1);
  EXPECT_EQ(Log.CountContaining("Ignoring vertex attribute NORMAL, not implemented (for this primitive mode)"), 1);
}

TEST_F(GltfImportMeshes, ShapeBoxesComeFromTheAccessorOrThePoints) {
  TGltfFixture F;
  const int64_t Position = F.Floats({0, 0, 0, 1, 0, 0, 0, 2, 0}, TGltfAccessor::TType::Vec3);
  // The second and third primitives quote accessors that do not exist yet. Position is the only
  // one so far, so the two copies appended below become Position + 1 and Position + 2; appending
  // them in another order would swap the cases.
  TGltfJson J = Document(F, TGltfJson::array({{{"primitives", {{{"attributes", {{"POSITION", Position}}}},
                                                                {{"attributes", {{"POSITION", Position + 1}}}},
                                                                {{"attributes", {{"POSITION", Position + 2}}}}}}}}));
  // The declared box wins even where the data lies outside it; a 2-value min is reported.
  J["accessors"].push_back(J["accessors"][Position]);
  J["accessors"].back()["min"] = {-5, -5, -5};
  J["accessors"].back()["max"] = {5, 5, 5};
  J["accessors"].push_back(J["accessors"][Position]);
  // Only the length is wrong here: two values where three are needed.
  J["accessors"].back()["min"] = {0, 0};
  TWarnings W;
  const auto Root = ImportGltf(J);
  const std::vector<TShapeNode*> S = Shapes(Root.get());
  ASSERT_EQ(S.size(), 3u);
  // The points reach from 0 to 1 in X and from 0 to 2 in Y, which gives the centre (0.5, 1, 0) and
  // the size (1, 2, 0).
  EXPECT_EQ(Vec(S[0]->FdBboxCenter->Value()), "0.5 1 0");
  EXPECT_EQ(Vec(S[0]->FdBboxSize->Value()), "1 2 0");
  // From -5 to 5 on each axis, though the points fill only a small part of that.
  EXPECT_EQ(Vec(S[1]->FdBboxCenter->Value()), "0 0 0");
  EXPECT_EQ(Vec(S[1]->FdBboxSize->Value()), "10 10 10");
  // With an unusable minimum the box is again that of the points.
  EXPECT_EQ(Vec(S[2]->FdBboxSize->Value()), "1 2 0");
  EXPECT_EQ(W.Last(), "glTF|Accessor.MinArray has unexpected length 2, expected 0 or 3");
}

TEST_F(GltfImportMeshes, PrimitivesShareTheAppearanceOfTheirMaterial) {
  TGltfFixture F;
  // Material 1 is "B", not the first in the list, so a mix-up of indices would be seen in the
  // name.
  TGltfJson Mesh = TriangleMesh(F, "M", 1);
  // The appended primitives are copies of the first one and share its accessors. Primitives 0 and
  // 1 keep material 1, number 2 gets the invalid index 7, and number 3 loses its material.
  Mesh["primitives"].push_back(Mesh["primitives"][0]);
  Mesh["primitives"].push_back(Mesh["primitives"][0]);
  Mesh["primitives"][2]["material"] = 7;
  Mesh["primitives"].push_back(Mesh["primitives"][0]);
  Mesh["primitives"][3].erase("material");
  TWarnings W;
  const auto Root = ImportGltf(Document(F, TGltfJson::array({Mesh}),
                                        TGltfJson::array({{{"name", "A"}}, {{"name", "B"}, {"doubleSided", true}}, TGltfJson::object()})));
  const std::vector<TShapeNode*> S = Shapes(Root.get());
  ASSERT_EQ(S.size(), 4u);
  // Compares the node itself, not its content: two primitives with one material must not get two
  // appearances.
  EXPECT_EQ(S[0]->GetAppearance(), S[1]->GetAppearance());
  EXPECT_EQ(S[0]->GetAppearance()->X3DName(), "B");
  // glTF states double-sidedness on the material, X3D on the geometry, so the flag has to reach
  // each geometry that uses the material.
  EXPECT_FALSE(S[0]->GetGeometry()->GetSolid());
  EXPECT_EQ(CountWarnings(W, "Primitive specifies invalid material index 7"), 1);
  // Invalid and absent materials share the default appearance: single-sided, default material.
  EXPECT_EQ(S[2]->GetAppearance(), S[3]->GetAppearance());
  EXPECT_TRUE(S[2]->GetAppearance()->X3DName().empty());
  EXPECT_TRUE(S[2]->GetGeometry()->GetSolid());
  auto* Default = dynamic_cast<TPhysicalMaterialNode*>(S[2]->GetAppearance()->FdMaterial->Value());
  ASSERT_NE(Default, nullptr);
  // Compared with a new node instead of a fixed colour, so the expectation follows the default of
  // the class.
  EXPECT_EQ(Vec(Default->FdBaseColor->Value()), Vec(TPhysicalMaterialNode().FdBaseColor->Value()));
}

TEST_F(GltfImportMeshes, TheCollisionPropertyOfTheMeshSetsEveryShape) {
  // The property is matched with its exact case: "box" is known, "Box" is not, and leaves the
  // shape at DEFAULT with a warning.
  const struct {
    TGltfJson Extras;
    std::string Collision;
    bool Warned;
  } Cases[] = {
      {{{"TavrelCollision", "box"}}, "BOX", false},     {{{"TavrelCollision", "none"}}, "NONE", false},
      {{{"TavrelCollision", "default"}}, "DEFAULT", false}, {TGltfJson::object(), "DEFAULT", false},
      {{{"TavrelCollision", "Box"}}, "DEFAULT", true},
  };
  for (const auto& C : Cases) {
    TGltfFixture F;
    TGltfJson Mesh = TriangleMesh(F);
    // A second primitive, so that the mesh has two shapes and the property must reach both.
    Mesh["primitives"].push_back(Mesh["primitives"][0]);
    Mesh["extras"] = C.Extras;
    TWarnings W;
    const auto Root = ImportGltf(Document(F, TGltfJson::array({Mesh})));
    for (TShapeNode* Shape : Shapes(Root.get())) EXPECT_EQ(Shape->FdCollision->Value(), C.Collision) << C.Extras.dump();
    // Two warnings for the bad value, one for each of the two shapes.
    EXPECT_EQ(CountWarnings(W, "Invalid value for \"TavrelCollision\" custom property, ignoring: Box"),
              C.Warned ? 2 : 0);
  }
}

TEST_F(GltfImportMeshes, AnInvalidMeshIndexIsReported) {
  TWarnings W;
  // The node refers to mesh 3 in a document that has no meshes at all.
  const auto Root = ImportGltf(GltfText({{"nodes", {{{"name", "N"}, {"mesh", 3}}}}, {"scenes", {{{"nodes", {0}}}}}}));
  EXPECT_TRUE(HasWarning(W, "Mesh index invalid: 3"));
  // The node itself survives, with nothing below it.
  EXPECT_EQ(Named<TTransformNode>(Root.get(), "N")->FdChildren->Count(), 0);
}

}  // namespace
}  // namespace gltftest
