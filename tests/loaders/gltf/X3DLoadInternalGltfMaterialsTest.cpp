// The glTF import of materials: physical, unlit and Phong materials, specular-glossiness,
// textures by URI and embedded, samplers, texture transforms, alpha modes and the colour of
// materials that only points and lines use.
#include <cmath>

#include "GltfImportTestUtils.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"

namespace gltftest {
namespace {

// Builds a document with one triangle and the material under test, imports it and compares the
// resulting X3D nodes with the expected ones. Import puts the JSON together and returns the root,
// AppearanceOf walks from node "N" through the mesh's group to the shape, and MaterialOf casts the
// material found there. Textures supplies the document members that a material's texture indices
// refer to. The tests hold raw pointers into the graph, so the returned root has to stay alive as
// long as they are used.
struct GltfImportMaterials : ::testing::Test {
  static void SetUpTestSuite() {
    // Runs once, before the first test of the suite: the imports below need both the node classes
    // and the loaders registered.
    RegisterX3DNodes();
    RegisterModelLoaders();
  }
  // A triangle of node "N" with material 0 of Materials; Extra members are added to the
  // document (textures, images, samplers ...). The mesh primitive gets Mode.
  static std::unique_ptr<TX3DRootNode> Import(const TGltfJson& Materials, const TGltfJson& Extra = TGltfJson::object(),
                                              int Mode = 4, TGltfFixture* Fixture = nullptr) {
    // A test that has stored its own data, such as an embedded image, passes its fixture in;
    // otherwise a local one serves. The triangle is added to whichever is used, so view indices
    // that the caller quotes in Extra refer to the same document.
    TGltfFixture Own;
    TGltfFixture& F = Fixture ? *Fixture : Own;
    TGltfJson Mesh = TriangleMesh(F, std::string(), 0);
    // Written after the mesh is made, so the same three positions can be read as points (0), lines
    // (1, 3), triangles (4) or a fan (6).
    Mesh["primitives"][0]["mode"] = Mode;
    // Json() comes after TriangleMesh because that call puts the triangle's data into F; a
    // document taken earlier would lack it.
    TGltfJson J = F.Json();
    J["meshes"] = TGltfJson::array({Mesh});
    J["materials"] = Materials;
    // Each member of Extra replaces a member of the same name as a whole. The nodes, scenes and
    // scene number are set afterwards and so win over anything in Extra.
    for (const auto& [K, V] : Extra.items()) J[K] = V;
    J["nodes"] = TGltfJson::array({{{"name", "N"}, {"mesh", 0}}});
    J["scenes"] = TGltfJson::array({{{"nodes", {0}}}});
    J["scene"] = 0;
    return ImportGltf(J);
  }
  static TAppearanceNode* AppearanceOf(TX3DRootNode* Root) {
    // The transform of the glTF node has the mesh's group as its first child, and the group has
    // the shape of the first primitive as its first child. Both casts are unchecked and rely on a
    // mesh that was imported with at least one primitive.
    auto* Group = static_cast<TGroupNode*>(Named<TTransformNode>(Root, "N")->FdChildren->Items(0));
    return static_cast<TShapeNode*>(Group->FdChildren->Items(0))->GetAppearance();
  }
  template <class T>
  static T* MaterialOf(TX3DRootNode* Root) {
    // A material of another class gives null, so a test's null check is also its check of the
    // material class.
    return dynamic_cast<T*>(AppearanceOf(Root)->FdMaterial->Value());
  }
  // A document member giving textures 0 .. Count - 1, each of image I.
  static TGltfJson Textures(int Count, const TGltfJson& Image = {{"uri", "wood.png"}}) {
    TGltfJson T = TGltfJson::array();
    // Every texture has image 0 as its source. Textures(5) thus gives five texture indices for
    // five material slots with a single image behind them.
    for (int I = 0; I < Count; ++I) T.push_back({{"source", 0}});
    return {{"textures", T}, {"images", TGltfJson::array({Image})}};
  }
};

TEST_F(GltfImportMaterials, APhysicalMaterialTakesFactorsAndEveryTexture) {
  // Each slot has its own texture index, and only the metallic-roughness slot asks for coordinate
  // set 1, so a set that landed in the wrong slot would show in the table below.
  const TGltfJson Material = {
      {"name", "Steel"},
      {"pbrMetallicRoughness",
       {{"baseColorFactor", {0.5, 0.25, 1, 0.8}},
        {"metallicFactor", 0.3},
        {"roughnessFactor", 0.6},
        {"baseColorTexture", {{"index", 0}}},
        {"metallicRoughnessTexture", {{"index", 1}, {"texCoord", 1}}}}},
      {"normalTexture", {{"index", 2}, {"scale", 3}}},
      {"occlusionTexture", {{"index", 3}, {"strength", 0.4}}},
      {"emissiveTexture", {{"index", 4}}},
      {"emissiveFactor", {0.1, 0.2, 0.3}},
      {"extras", {{"shine", true}}}};
  const auto Root = Import(TGltfJson::array({Material}), Textures(5));
  auto* M = MaterialOf<TPhysicalMaterialNode>(Root.get());
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(Vec(M->FdBaseColor->Value()), "0.5 0.25 1");
  // X3D stores the complement of alpha: 1 - 0.8 = 0.2, compared with a tolerance because the
  // subtraction rounds.
  EXPECT_NEAR(M->FdTransparency->Value(), 0.2f, 1e-6);
  EXPECT_FLOAT_EQ(M->FdMetallic->Value(), 0.3f);
  EXPECT_FLOAT_EQ(M->FdRoughness->Value(), 0.6f);
  EXPECT_EQ(Vec(M->FdEmissiveColor->Value()), "0.1 0.2 0.3");
  EXPECT_FLOAT_EQ(M->FdOcclusionStrength->Value(), 0.4f);
  // Pairs each texture field with its mapping field, so one loop can check all five slots. The
  // mapping names the glTF attribute that holds the coordinates: texCoord 1 becomes "TEXCOORD_1",
  // and a texture without a texCoord uses set 0.
  const struct {
    TSFNode* Texture;
    TSFString* Mapping;
    std::string Expected;
  } Slots[] = {{M->FdBaseTexture, M->FdBaseTextureMapping, "TEXCOORD_0"},
               {M->FdMetallicRoughnessTexture, M->FdMetallicRoughnessTextureMapping, "TEXCOORD_1"},
               {M->FdNormalTexture, M->FdNormalTextureMapping, "TEXCOORD_0"},
               {M->FdOcclusionTexture, M->FdOcclusionTextureMapping, "TEXCOORD_0"},
               {M->FdEmissiveTexture, M->FdEmissiveTextureMapping, "TEXCOORD_0"}};
  for (const auto& S : Slots) {
    auto* Texture = dynamic_cast<TImageTextureNode*>(S.Texture->Value());
    // Stops here on a missing texture, because the following lines read through the pointer; the
    // field's name tells which slot failed.
    ASSERT_NE(Texture, nullptr) << S.Texture->X3DName();
    EXPECT_EQ(S.Mapping->Value(), S.Expected) << S.Texture->X3DName();
    EXPECT_EQ(loaderstest::ListItems(Texture->FdUrl->Items()), (std::vector<std::string>{"wood.png"}));
    // glTF texture coordinates start at the top of the image, those of X3D at the bottom. The
    // import leaves the coordinates alone and has the texture flipped instead.
    EXPECT_TRUE(Texture->FdFlipVertically->Value());
    // The URL stays relative, as the document wrote it, so the node must know the document's own
    // URL to resolve "wood.png".
    EXPECT_EQ(Texture->BaseUrl(), GltfUrl());
  }
  // The name and the alpha mode of the glTF material are found on the Appearance. The material
  // states no alphaMode, which means OPAQUE.
  EXPECT_EQ(AppearanceOf(Root.get())->X3DName(), "Steel");
  EXPECT_EQ(AppearanceOf(Root.get())->FdAlphaMode->Value(), "OPAQUE");
  // Extras of the material become metadata of the material node, with a class that follows the
  // JSON type: true gives a boolean node.
  EXPECT_EQ(MaterialOf<TAbstractNode>(Root.get())->FindMetadata("shine")->ClassName(), std::string("TMetadataBooleanNode"));

  // Phong on request: diffuse from the base colour, the normal scale kept.
  GltfPhongMaterials = true;
  const auto Phong = Import(TGltfJson::array({Material}), Textures(5));
  // Reset before the first assertion that could leave the test. The switch is not part of the
  // fixture, so a value left at true would also turn the physical materials of later tests into
  // Phong ones.
  GltfPhongMaterials = false;
  auto* P = MaterialOf<TMaterialNode>(Phong.get());
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(Vec(P->FdDiffuseColor->Value()), "0.5 0.25 1");
  // The normal texture's scale of 3 has to survive the change of material class.
  EXPECT_FLOAT_EQ(P->FdNormalScale->Value(), 3);
  EXPECT_NE(P->FdDiffuseTexture->Value(), nullptr);
}

// An unlit X3D material has no base colour, so the colour and its texture move to the emissive
// fields. The empty extension object is enough to ask for this: its presence counts, not its
// content.
TEST_F(GltfImportMaterials, UnlitTakesTheBaseColourAsEmission) {
  const auto Root = Import(TGltfJson::array(
      {{{"pbrMetallicRoughness", {{"baseColorFactor", {1, 0, 0, 0.5}}, {"baseColorTexture", {{"index", 0}}}}},
        {"extensions", {{"KHR_materials_unlit", TGltfJson::object()}}}}}), Textures(1));
  auto* M = MaterialOf<TUnlitMaterialNode>(Root.get());
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(Vec(M->FdEmissiveColor->Value()), "1 0 0");
  // Alpha 0.5 gives the transparency 1 - 0.5.
  EXPECT_FLOAT_EQ(M->FdTransparency->Value(), 0.5f);
  EXPECT_NE(M->FdEmissiveTexture->Value(), nullptr);
  EXPECT_EQ(M->FdEmissiveTextureMapping->Value(), "TEXCOORD_0");
}

TEST_F(GltfImportMaterials, SpecularGlossinessAloneConvertsToMetallicRoughness) {
  // Roughness is the complement of glossiness: 1 gives 0, and 0.2 gives 0.8. With no specular part
  // the diffuse colour is divided by 0.96, the share that a dielectric with 0.04 reflectance
  // leaves, so 0.5 becomes about 0.521. The second case adds only a texture to the first, and its
  // expected roughness is 0.5 in place of 0.
  const struct {
    TGltfJson Extension;
    float Metallic, Roughness;
    TVector3 Base;
  } Cases[] = {
      {{{"diffuseFactor", {0.5, 0.5, 0.5, 1}}, {"specularFactor", {0, 0, 0}}, {"glossinessFactor", 1}},
       0,
       0,
       TVector3(0.5f, 0.5f, 0.5f) * (1 / 0.96f)},
      {{{"diffuseFactor", {0.5, 0.5, 0.5, 1}},
        {"specularFactor", {0, 0, 0}},
        {"glossinessFactor", 1},
        {"specularGlossinessTexture", {{"index", 0}}}},
       0,
       0.5f,
       TVector3(0.5f, 0.5f, 0.5f) * (1 / 0.96f)},
      // A metal: specular above the dielectric level makes the metallic factor rise.
      {{{"diffuseFactor", {0.1, 0.1, 0.1, 1}}, {"specularFactor", {0.9, 0.9, 0.9}}, {"glossinessFactor", 0.2}},
       0,
       0.8f,
       {}},
  };
  for (const auto& C : Cases) {
    // Made anew for each case and before the import, so that Last() speaks of this import alone.
    TWarnings W;
    // No textures are passed, even for the case that names texture 0. The roughness of 0.5
    // expected there follows from the member being present, not from image data.
    const auto Root =
        Import(TGltfJson::array({{{"name", "Sg"}, {"extensions", {{"KHR_materials_pbrSpecularGlossiness", C.Extension}}}}}));
    auto* M = MaterialOf<TPhysicalMaterialNode>(Root.get());
    ASSERT_NE(M, nullptr);
    EXPECT_NEAR(M->FdRoughness->Value(), C.Roughness, 1e-6) << C.Extension.dump();
    // An empty Base marks the metal case. Its exact colour and metallic factor are not compared,
    // and the Metallic value of that row is not read; the factor only has to exceed 0.5.
    if (C.Base.X > 0) {
      EXPECT_NEAR(M->FdMetallic->Value(), C.Metallic, 1e-6);
      EXPECT_NEAR(M->FdBaseColor->Value().X, C.Base.X, 1e-6);
    } else {
      EXPECT_GT(M->FdMetallic->Value(), 0.5f);
    }
    EXPECT_EQ(W.Last(), "|Material \"Sg\" has only PBR specular-glossiness parameters. We support it only partially "
                        "(in particular specularGlossinessTexture is ignored). Better use metallic-roughness model.");
  }
  // The formulas themselves.
  EXPECT_FLOAT_EQ(GltfPerceivedBrightness(TVector3(1, 1, 1)), 1);
  // A specular brightness of 0.03 lies below the 0.04 of a dielectric, so nothing counts as metal.
  // The next line is the other end: no diffuse and full specular give a pure metal, up to
  // rounding.
  EXPECT_FLOAT_EQ(GltfSolveMetallic(0.5f, 0.03f, 1), 0);
  EXPECT_NEAR(GltfSolveMetallic(0, 1, 0), 1, 1e-5);
  // Metallic-roughness data present: specular-glossiness is not consulted.
  TWarnings W;
  const auto Root = Import(TGltfJson::array(
      {{{"pbrMetallicRoughness", {{"roughnessFactor", 0.3}}},
        {"extensions", {{"KHR_materials_pbrSpecularGlossiness", {{"glossinessFactor", 0}}}}}}}));
  // A glossiness of 0 would have given a roughness of 1, so 0.3 shows which of the two
  // descriptions was used. The warning about partial support must stay away as well.
  EXPECT_FLOAT_EQ(MaterialOf<TPhysicalMaterialNode>(Root.get())->FdRoughness->Value(), 0.3f);
  EXPECT_EQ(W.Count(), 0u);
}

TEST_F(GltfImportMaterials, SamplersGiveTextureProperties) {
  // One member that differs from the defaults is enough for a properties node, and the others then
  // read DEFAULT or REPEAT. Minification codes name two choices, within a level and between
  // levels: 9986 takes the nearest pixel but averages the mipmaps, 9985 does the reverse. A
  // sampler that is empty or only named gives no node.
  const struct {
    TGltfJson Sampler;
    std::vector<std::string> Expected;  // min, mag, S, T; empty: no properties
    std::string Warning;
  } Cases[] = {
      {{{"wrapS", 33071}}, {"DEFAULT", "DEFAULT", "CLAMP_TO_EDGE", "REPEAT"}, ""},
      {TGltfJson::object(), {}, ""},
      {{{"name", "named but default"}}, {}, ""},
      {{{"magFilter", 9728}, {"minFilter", 9984}, {"wrapT", 33648}},
       {"NEAREST_PIXEL_NEAREST_MIPMAP", "NEAREST_PIXEL", "REPEAT", "MIRRORED_REPEAT"},
       ""},
      {{{"magFilter", 9729}, {"minFilter", 9985}}, {"AVG_PIXEL_NEAREST_MIPMAP", "AVG_PIXEL", "REPEAT", "REPEAT"}, ""},
      {{{"minFilter", 9986}}, {"NEAREST_PIXEL_AVG_MIPMAP", "DEFAULT", "REPEAT", "REPEAT"}, ""},
      {{{"minFilter", 9987}}, {"AVG_PIXEL_AVG_MIPMAP", "DEFAULT", "REPEAT", "REPEAT"}, ""},
      {{{"minFilter", 9729}}, {"AVG_PIXEL", "DEFAULT", "REPEAT", "REPEAT"}, ""},
      // Codes outside glTF's lists fall back with a warning.
      {{{"magFilter", 9984}}, {"DEFAULT", "DEFAULT", "REPEAT", "REPEAT"},
       "glTF|Unexpected glTF magnification filter 9984, using DEFAULT"},
      {{{"minFilter", 7}}, {"DEFAULT", "DEFAULT", "REPEAT", "REPEAT"},
       "glTF|Unexpected glTF minification filter 7, using DEFAULT"},
      {{{"wrapS", 1}}, {"DEFAULT", "DEFAULT", "REPEAT", "REPEAT"}, "glTF|Unexpected glTF wrap 1, using REPEAT"},
  };
  for (const auto& C : Cases) {
    TGltfJson Extra = Textures(1);
    // Connects texture 0 to the only sampler. Extra is built afresh in each round, so no sampler
    // of an earlier case remains.
    Extra["textures"][0]["sampler"] = 0;
    Extra["samplers"] = TGltfJson::array({C.Sampler});
    TWarnings W;
    const auto Root = Import(TGltfJson::array({{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}}}), Extra);
    auto* Texture = static_cast<TImageTextureNode*>(MaterialOf<TPhysicalMaterialNode>(Root.get())->FdBaseTexture->Value());
    auto* P = dynamic_cast<TTexturePropertiesNode*>(Texture->FdTextureProperties->Value());
    // Nothing more can be compared without a node, so the case ends here.
    if (C.Expected.empty()) {
      EXPECT_EQ(P, nullptr) << C.Sampler.dump();
      continue;
    }
    ASSERT_NE(P, nullptr) << C.Sampler.dump();
    EXPECT_EQ((std::vector<std::string>{P->FdMinificationFilter->Value(), P->FdMagnificationFilter->Value(),
                                        P->FdBoundaryModeS->Value(), P->FdBoundaryModeT->Value()}),
              C.Expected)
        << C.Sampler.dump();
    // Cases without a Warning expect Last() to be empty, which also proves that valid codes raise
    // no message.
    EXPECT_EQ(W.Last(), C.Warning) << C.Sampler.dump();
  }
}

TEST_F(GltfImportMaterials, TexturesComeFromUrisOrEmbeddedImages) {
  // A 1 x 2 PNG: red on top, blue below. glTF images start at their top row: the pixels are
  // flipped in memory, so row 0 is the red one.
  TRGBImage Image(1, 2);
  *Image.PixelPtr(0, 0) = TVector3Byte{0, 0, 255};
  *Image.PixelPtr(0, 1) = TVector3Byte{255, 0, 0};
  int Png;
  // The format number found here is what SaveImage needs. An assertion guards it, because the
  // embedded image of this test depends on it.
  ASSERT_TRUE(FindImageFormatByMime("image/png", false, true, Png));
  TMemoryStream PngBytes;
  SaveImage(Image, Png, PngBytes);

  // Both views are stored before the import and quoted by number in the images below, so the same
  // fixture has to be handed to Import, which adds the triangle to it.
  TGltfFixture F;
  const int64_t PngView = F.View(StreamBytes(PngBytes));
  const int64_t BadView = F.View("not a png");
  // Textures 0 to 3 use the images in order: a good PNG, bytes that are no PNG, a path with a
  // backslash and a movie. The fifth names image 9 of a list of four.
  const TGltfJson Extra = {{"textures",
                            {{{"source", 0}}, {{"source", 1}}, {{"source", 2}}, {{"source", 3}}, {{"source", 9}}}},
                           {"images",
                            {{{"bufferView", PngView}, {"mimeType", "image/png"}, {"name", "Embedded"}},
                             {{"bufferView", BadView}, {"mimeType", "image/png"}},
                             {{"uri", "textures\\wood.png"}},
                             {{"uri", "clips/intro.mp4"}}}}};
  // Gives each of the five textures its own slot, so a single import covers all the sources and
  // each result can be found by its field.
  const TGltfJson Materials = TGltfJson::array(
      {{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}, {"metallicRoughnessTexture", {{"index", 1}}}}},
        {"normalTexture", {{"index", 2}}},
        {"emissiveTexture", {{"index", 3}}},
        {"occlusionTexture", {{"index", 4}}}}});
  TWarnings W;
  const auto Root = Import(Materials, Extra, 4, &F);
  auto* M = MaterialOf<TPhysicalMaterialNode>(Root.get());
  auto* Pixel = dynamic_cast<TPixelTextureNode*>(M->FdBaseTexture->Value());
  ASSERT_NE(Pixel, nullptr);
  // The name of the glTF image becomes the name of the texture node.
  EXPECT_EQ(Pixel->X3DName(), "Embedded");
  ASSERT_NE(Pixel->FdImage->Value(), nullptr);
  auto* Decoded = dynamic_cast<TRGBImage*>(Pixel->FdImage->Value());
  ASSERT_NE(Decoded, nullptr);
  // Row 0 was blue when the image was saved, so red here proves that the rows were turned over
  // while decoding.
  EXPECT_EQ(*Decoded->PixelPtr(0, 0), (TVector3Byte{255, 0, 0}));
  // Undecodable data: the warning, and the texture without an image.
  auto* Broken = dynamic_cast<TPixelTextureNode*>(M->FdMetallicRoughnessTexture->Value());
  ASSERT_NE(Broken, nullptr);
  EXPECT_TRUE(HasWarning(W, "Cannot load the texture from glTF binary buffer with mime type image/png: "));
  auto* Wood = dynamic_cast<TImageTextureNode*>(M->FdNormalTexture->Value());
  ASSERT_NE(Wood, nullptr);
  // The URL is stored with a forward slash, while the warning checked next quotes it as the
  // document had it.
  EXPECT_EQ(loaderstest::ListItems(Wood->FdUrl->Items()), (std::vector<std::string>{"textures/wood.png"}));
  EXPECT_TRUE(HasWarning(W, "URL in glTF contains a backslash \"\\\", assuming that slash was meant \"/\": "
                            "\"textures\\wood.png\""));
  // The class of the node follows from the URL: an .mp4 file gives a movie texture, which is set
  // to loop and, like an image, to flip.
  auto* Movie = dynamic_cast<TMovieTextureNode*>(M->FdEmissiveTexture->Value());
  ASSERT_NE(Movie, nullptr);
  EXPECT_TRUE(Movie->FdLoop->Value());
  EXPECT_TRUE(Movie->FdFlipVertically->Value());
  // An image index outside the images gives no texture and no message.
  EXPECT_EQ(M->FdOcclusionTexture->Value(), nullptr);
  // A slot without a texture must not keep a mapping either, although its texture-info had a valid
  // index.
  EXPECT_TRUE(M->FdOcclusionTextureMapping->Value().empty());
}

TEST_F(GltfImportMaterials, TextureTransformsBecomeTheAppearancesTransform) {
  const TGltfJson Transform = {{"offset", {0.5, 0}}, {"rotation", 1.5708}, {"scale", {2, 2}}, {"texCoord", 1}};
  const TGltfJson Other = {{"offset", {0, 0.25}}};
  // Always writes coordinate set 0 on the texture-info itself, so a result of TEXCOORD_1 can only
  // come from the transform extension. A null T leaves the extension out.
  const auto Info = [](int Index, const TGltfJson* T) {
    TGltfJson I = {{"index", Index}, {"texCoord", 0}};
    if (T) I["extensions"] = {{"KHR_texture_transform", *T}};
    return I;
  };
  // An Appearance has one transform for all its textures. Equal transforms give it silently; two
  // different ones still give one, with a warning; a textured slot without a transform beside one
  // that has it gives none, with the same warning. No transform at all is no conflict.
  const struct {
    TGltfJson Material;
    bool HasTransform;
    bool Warned;
  } Cases[] = {
      {{{"pbrMetallicRoughness", {{"baseColorTexture", Info(0, &Transform)}}}, {"normalTexture", Info(1, &Transform)}},
       true,
       false},
      {{{"pbrMetallicRoughness", {{"baseColorTexture", Info(0, &Transform)}}}, {"normalTexture", Info(1, &Other)}},
       true,
       true},
      {{{"pbrMetallicRoughness", {{"baseColorTexture", Info(0, &Transform)}}}, {"normalTexture", Info(1, nullptr)}},
       false,
       true},
      {{{"pbrMetallicRoughness", {{"baseColorTexture", Info(0, nullptr)}}}}, false, false},
  };
  for (const auto& C : Cases) {
    TWarnings W;
    const auto Root = Import(TGltfJson::array({C.Material}), Textures(2));
    // The field is empty in the cases without a transform, and the cast then gives null as well.
    auto* T = dynamic_cast<TTextureTransformNode*>(AppearanceOf(Root.get())->FdTextureTransform->Value());
    EXPECT_EQ(T != nullptr, C.HasTransform) << C.Material.dump();
    EXPECT_EQ(HasWarning(W, "TODO: Textures within material have different texture transformation, not supported now"),
              C.Warned)
        << C.Material.dump();
    // The set of the transform extension wins over the texture-info's own.
    EXPECT_EQ(MaterialOf<TPhysicalMaterialNode>(Root.get())->FdBaseTextureMapping->Value(),
              C.Material["pbrMetallicRoughness"]["baseColorTexture"].contains("extensions") ? "TEXCOORD_1" : "TEXCOORD_0");
    // Only the first case gets here. Where the transforms differ, the test does not say which of
    // them is kept.
    if (C.HasTransform && !C.Warned) {
      EXPECT_FLOAT_EQ(T->FdTranslation->Value().X, 0.5f);
      EXPECT_FLOAT_EQ(T->FdTranslation->Value().Y, 0);
      // The rotation changes its sign on the way into X3D, while the offset and the scale go over
      // unchanged.
      EXPECT_FLOAT_EQ(T->FdRotation->Value(), -1.5708f);
      EXPECT_FLOAT_EQ(T->FdScale->Value().X, 2);
      EXPECT_FLOAT_EQ(T->FdScale->Value().Y, 2);
    }
  }
}

TEST_F(GltfImportMaterials, AlphaModesAndCutoffs) {
  // The cutoff is expected in every mode, also in those that do not test against it: a material
  // that gives none has 0.5.
  const struct {
    TGltfJson Material;
    std::string Mode;
    float Cutoff;
  } Cases[] = {{{{"alphaMode", "MASK"}, {"alphaCutoff", 0.3}}, "MASK", 0.3f},
               {{{"alphaMode", "MASK"}}, "MASK", 0.5f},
               {{{"alphaMode", "BLEND"}}, "BLEND", 0.5f},
               {TGltfJson::object(), "OPAQUE", 0.5f}};
  for (const auto& C : Cases) {
    const auto Root = Import(TGltfJson::array({C.Material}));
    EXPECT_EQ(AppearanceOf(Root.get())->FdAlphaMode->Value(), C.Mode) << C.Material.dump();
    EXPECT_FLOAT_EQ(AppearanceOf(Root.get())->FdAlphaCutoff->Value(), C.Cutoff) << C.Material.dump();
  }
}

TEST_F(GltfImportMaterials, MaterialsOfOnlyPointsAndLinesEmitTheirBaseColour) {
  // Base colour and emission use different channels, so the result shows which of them went in.
  const TGltfJson Red = TGltfJson::array({{{"pbrMetallicRoughness", {{"baseColorFactor", {1, 0, 0, 1}}}},
                                           {"emissiveFactor", {0, 0.5, 0}}}});
  // X3D does not light points and lines, so their base colour shows only as emission. For modes 0,
  // 1 and 3 it is added: (1, 0, 0) + (0, 0.5, 0) = (1, 0.5, 0). Triangles and fans keep the
  // emission of 0 0.5 0. Each document has one primitive, so its material is used by that mode
  // alone.
  const struct {
    int Mode;
    std::string Emissive;
  } Cases[] = {{1, "1 0.5 0"}, {0, "1 0.5 0"}, {3, "1 0.5 0"}, {4, "0 0.5 0"}, {6, "0 0.5 0"}};
  for (const auto& C : Cases) {
    const auto Root = Import(Red, TGltfJson::object(), C.Mode);
    EXPECT_EQ(Vec(MaterialOf<TPhysicalMaterialNode>(Root.get())->FdEmissiveColor->Value()), C.Emissive) << C.Mode;
  }
}

}  // namespace
}  // namespace gltftest
