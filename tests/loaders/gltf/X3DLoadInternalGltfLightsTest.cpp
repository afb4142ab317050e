// The glTF import of KHR_lights_punctual lights, shared by the nodes that name them, and of
// "extras" as metadata.
#include <numbers>

#include "GltfImportTestUtils.h"

namespace gltftest {
namespace {

// Imports hand-written glTF documents and checks which X3D nodes the lights and the "extras" turn
// into. For lights, a document lists good and bad definitions and nodes that refer to them by
// index, and the test then looks up the light below each named Transform. For extras, JSON values
// of different types are attached to nodes, meshes, primitives and materials and read back through
// the metadata of the X3D nodes made from them. Node types and model loaders are registered once,
// before the first import.
struct GltfImportLights : ::testing::Test {
  static void SetUpTestSuite() {
    RegisterX3DNodes();
    RegisterModelLoaders();
  }
};

// The children of the Transform named Name that are lights.
std::vector<TAbstractLightNode*> LightsOf(TX3DRootNode* Root, const std::string& Name) {
  // A missing Transform gives an empty list, the same as a Transform without lights.
  std::vector<TAbstractLightNode*> Result;
  auto* T = Named<TTransformNode>(Root, Name);
  for (int32_t I = 0; T && I < T->FdChildren->Count(); ++I)
    if (auto* L = dynamic_cast<TAbstractLightNode*>(T->FdChildren->Items(I))) Result.push_back(L);
  return Result;
}

// Eight definitions, two of them unusable, are referred to by eight nodes. This shows that an
// index keeps its meaning when earlier entries are skipped, and that absent properties get their
// defaults.
TEST_F(GltfImportLights, LightsKeepTheirPlacesAndAreSharedByTheNodesNamingThem) {
  // The position in this array is the index the nodes use: the skipped "area" light is 1, the
  // string is 2, and the point light after them must still be found as 3.
  const TGltfJson Lights = TGltfJson::array({{{"type", "spot"}, {"name", "Lamp"}},
                                             {{"type", "area"}},
                                             "not an object",
                                             {{"type", "point"}, {"range", 5}, {"intensity", 3}, {"color", {0.5}}},
                                             {{"type", "spot"}, {"spot", {{"innerConeAngle", 0.1}, {"outerConeAngle", 0.6}}}},
                                             {{"type", "directional"}},
                                             {{"type", "point"}, {"range", 0}},
                                             {{"type", "point"}}});
  const auto Light = [](int Index) { return TGltfJson{{"KHR_lights_punctual", {{"light", Index}}}}; };
  // A and B name the same light, and Far names index 9, past the last valid index 7.
  const TGltfJson Nodes = TGltfJson::array({{{"name", "A"}, {"extensions", Light(0)}},
                                            {{"name", "B"}, {"extensions", Light(0)}},
                                            {{"name", "Skipped"}, {"extensions", Light(1)}},
                                            {{"name", "Point"}, {"extensions", Light(3)}},
                                            {{"name", "Cone"}, {"extensions", Light(4)}},
                                            {{"name", "Sun"}, {"extensions", Light(5)}},
                                            {{"name", "Zero"}, {"extensions", Light(6)}},
                                            {{"name", "Far"}, {"extensions", Light(9)}}});
  TWarnings W;
  const auto Root = ImportGltf(GltfText({{"extensions", {{"KHR_lights_punctual", {{"lights", Lights}}}}},
                                         {"nodes", Nodes},
                                         {"scenes", {{{"nodes", {0, 1, 2, 3, 4, 5, 6, 7}}}}},
                                         {"scene", 0}}));
  EXPECT_TRUE(HasWarning(W, "Invalid glTF light type \"area\""));
  EXPECT_TRUE(HasWarning(W, "Invalid light index 9"));

  // One node for both nodes naming light 0: a spot without "spot" data.
  ASSERT_EQ(LightsOf(Root.get(), "A").size(), 1u);
  auto* Spot = dynamic_cast<TSpotLightNode*>(LightsOf(Root.get(), "A")[0]);
  ASSERT_NE(Spot, nullptr);
  // Comparing pointers proves that both Transforms hold the same node and not two equal copies.
  EXPECT_EQ(LightsOf(Root.get(), "B").at(0), Spot);
  EXPECT_EQ(Spot->X3DName(), "Lamp");
  // A beam width of 0 and a cut-off of pi / 4 are the glTF defaults for the inner and outer cone
  // angles.
  EXPECT_FLOAT_EQ(Spot->FdBeamWidth->Value(), 0);
  EXPECT_FLOAT_EQ(Spot->FdCutOffAngle->Value(), std::numbers::pi_v<float> / 4);
  // glTF lights shine along the negative Z axis of their node, so the direction is fixed and the
  // Transform turns it.
  EXPECT_EQ(Vec(Spot->FdDirection->Value()), "0 0 -1");
  EXPECT_TRUE(Spot->FdGlobal->Value());
  // Without a "range" the radius is -1, which stands for no limit.
  EXPECT_FLOAT_EQ(Spot->FdRadius->Value(), -1);
  // These factors are constant, linear and quadratic, so the light falls off with the square of
  // the distance: at distance 2 a quarter is left.
  EXPECT_EQ(Vec(Spot->FdAttenuation->Value()), "0 0 1");
  // The skipped light and the element that is no object keep their places: later lights keep
  // their indices, and a node naming a skipped light gets none.
  EXPECT_TRUE(LightsOf(Root.get(), "Skipped").empty());
  // at(0) throws when the light is missing, so the test fails cleanly instead of reading past the
  // end of an empty list.
  auto* Point = dynamic_cast<TPointLightNode*>(LightsOf(Root.get(), "Point").at(0));
  ASSERT_NE(Point, nullptr);
  EXPECT_FLOAT_EQ(Point->FdRadius->Value(), 5);
  EXPECT_FLOAT_EQ(Point->FdIntensity->Value(), 3);
  // The "color" in the document has a single component; the two missing ones stay at 1.
  EXPECT_EQ(Vec(Point->FdColor->Value()), "0.5 1 1");
  auto* Cone = dynamic_cast<TSpotLightNode*>(LightsOf(Root.get(), "Cone").at(0));
  ASSERT_NE(Cone, nullptr);
  EXPECT_FLOAT_EQ(Cone->FdBeamWidth->Value(), 0.1f);
  EXPECT_FLOAT_EQ(Cone->FdCutOffAngle->Value(), 0.6f);
  auto* Sun = dynamic_cast<TDirectionalLightNode*>(LightsOf(Root.get(), "Sun").at(0));
  ASSERT_NE(Sun, nullptr);
  EXPECT_EQ(Vec(Sun->FdDirection->Value()), "0 0 -1");
  // A range of 0 is treated like an absent one, as a radius of 0 would light nothing.
  EXPECT_FLOAT_EQ(static_cast<TPointLightNode*>(LightsOf(Root.get(), "Zero").at(0))->FdRadius->Value(), -1);
  // Light 7, which no node names, is freed with the import (the sanitizer build checks it).
  EXPECT_TRUE(LightsOf(Root.get(), "Far").empty());
}

// Each member of the extras stands for one kind of JSON value, and the kind decides the metadata
// node: boolean, double, string, set, or none.
TEST_F(GltfImportLights, ExtrasBecomeMetadata) {
  // In these brace lists, a list of pairs that start with a string becomes a JSON object, as in
  // "b". Other lists become arrays, as in "tags" and "grid". Keep this in mind when adding
  // entries.
  const TGltfJson Extras = {{"name", "Crate"},
                            {"heavy", true},
                            {"mass", 2.5},
                            {"a", {1, "x"}},
                            {"tags", {"wood", "old"}},
                            {"flags", {true, false}},
                            {"grid", {{1, 2}, {3}}},
                            {"empty", TGltfJson::array()},
                            {"b", {{"c", 1}, {"d", "e"}, {"f", {1, 2}}}},
                            {"n", nullptr}};
  TWarnings W;
  const auto Root = ImportGltf(
      GltfText({{"nodes", {{{"name", "N"}, {"extras", Extras}}}}, {"scenes", {{{"nodes", {0}}}}}, {"scene", 0}}));
  auto* N = Named<TTransformNode>(Root.get(), "N");
  ASSERT_NE(N, nullptr);
  EXPECT_EQ(N->MetadataString("name"), "Crate");
  auto* Heavy = dynamic_cast<TMetadataBooleanNode*>(N->FindMetadata("heavy"));
  ASSERT_NE(Heavy, nullptr);
  EXPECT_TRUE(Heavy->FdValue->Items()[0]);
  auto* Mass = dynamic_cast<TMetadataDoubleNode*>(N->FindMetadata("mass"));
  ASSERT_NE(Mass, nullptr);
  // A single value is stored as a list of one item.
  EXPECT_EQ(loaderstest::ListItems(Mass->FdValue->Items()), (std::vector<double>{2.5}));
  // The first item's type decides; other items keep the default, with one warning each.
  auto* A = dynamic_cast<TMetadataDoubleNode*>(N->FindMetadata("a"));
  ASSERT_NE(A, nullptr);
  // The number 1 makes this a list of doubles. The string "x" cannot be read as one, so its place
  // is kept with 0 and the list still has two items.
  EXPECT_EQ(loaderstest::ListItems(A->FdValue->Items()), (std::vector<double>{1, 0}));
  EXPECT_EQ(CountWarnings(W, "Cannot read glTF extra \"a\" index 1, different type than 1st array item"), 1);
  EXPECT_EQ(N->MetadataString("tags", 1), "old");
  auto* Flags = dynamic_cast<TMetadataBooleanNode*>(N->FindMetadata("flags"));
  ASSERT_NE(Flags, nullptr);
  EXPECT_EQ(Flags->FdValue->Items().Count(), 2);
  // Metadata has no nested lists, so the inner arrays are kept as strings holding their JSON text,
  // one for each row.
  EXPECT_EQ(N->MetadataString("grid", 0), "[1,2]");
  EXPECT_EQ(N->MetadataString("grid", 1), "[3]");
  // An empty array has no first item to take the type from, so no node is made for it.
  EXPECT_EQ(N->FindMetadata("empty"), nullptr);
  // An object is a MetadataSet of one item per member (deeper values as their JSON text).
  TMetadataSetNode* B = nullptr;
  // The metadata field holds one node, so several extras are gathered in a MetadataSet. The set
  // for "b" is then searched by name among its items, as the order of the extras is not relied on.
  auto* Container = dynamic_cast<TMetadataSetNode*>(N->FdMetadata->Value());
  ASSERT_NE(Container, nullptr);
  for (int32_t I = 0; I < Container->FdValue->Count(); ++I)
    if (auto* S = dynamic_cast<TMetadataSetNode*>(Container->FdValue->Items(I)); S && S->FdName->Value() == "b") B = S;
  ASSERT_NE(B, nullptr);
  ASSERT_EQ(B->FdValue->Count(), 3);
  auto* C = dynamic_cast<TMetadataDoubleNode*>(B->FdValue->Items(0));
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->FdName->Value(), "c");
  EXPECT_EQ(loaderstest::ListItems(static_cast<TMetadataStringNode*>(B->FdValue->Items(1))->FdValue->Items()),
            (std::vector<std::string>{"e"}));
  EXPECT_EQ(loaderstest::ListItems(static_cast<TMetadataStringNode*>(B->FdValue->Items(2))->FdValue->Items()),
            (std::vector<std::string>{"[1,2]"}));
  // null has no metadata type: it is reported and skipped, while the other extras are still read.
  EXPECT_TRUE(HasWarning(W, "Cannot read glTF extra \"n\", unexpected type null"));
  EXPECT_EQ(N->FindMetadata("n"), nullptr);
}

// Extras may sit on any glTF object, so each level must reach its own X3D node: the mesh its
// Group, the primitive its Shape, and the material the material node in the Shape's appearance.
TEST_F(GltfImportLights, ExtrasOfMeshesPrimitivesAndMaterialsGoToTheirNodes) {
  TGltfFixture F;
  TGltfJson Mesh = TriangleMesh(F, "M", 0);
  // Both extras must be set before Mesh is put into the document, because the JSON array below
  // holds a copy.
  Mesh["extras"] = {{"part", "hull"}};
  Mesh["primitives"][0]["extras"] = {{"lod", 2}};
  // Taken after TriangleMesh has added its data to the fixture.
  TGltfJson J = F.Json();
  J["meshes"] = TGltfJson::array({Mesh});
  J["materials"] = TGltfJson::array({{{"extras", {{"paint", "red"}}}}});
  J["nodes"] = TGltfJson::array({{{"name", "N"}, {"mesh", 0}}});
  J["scenes"] = TGltfJson::array({{{"nodes", {0}}}});
  J["scene"] = 0;
  const auto Root = ImportGltf(J);
  auto* Group = Named<TGroupNode>(Root.get(), "M");
  ASSERT_NE(Group, nullptr);
  EXPECT_EQ(Group->MetadataString("part"), "hull");
  // The mesh has its one primitive as the first child of the Group.
  auto* Shape = static_cast<TShapeNode*>(Group->FdChildren->Items(0));
  EXPECT_NE(dynamic_cast<TMetadataDoubleNode*>(Shape->FindMetadata("lod")), nullptr);
  EXPECT_EQ(static_cast<TAbstractNode*>(Shape->GetAppearance()->FdMaterial->Value())->MetadataString("paint"), "red");
}

}  // namespace
}  // namespace gltftest
