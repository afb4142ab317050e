// The glTF export: nodes, meshes and their buffer blocks, materials, what is skipped, the two
// containers, the registry rows; tinygltf reads what we write as an independent check.
#include <cmath>

#include "GltfTestUtils.h"
#include "base/TavrelUtils.h"
#include "files/FilesTestUtils.h"
#include "files/TavrelUriUtils.h"
#include "loaders/X3DLoad.h"
#include "loaders/gltf/X3DLoadInternalGltf.h"
#include "x3d/nodes/X3DNodesCache.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

#ifdef TAVREL_HAVE_TINYGLTF
#include <tiny_gltf.h>
#endif

namespace gltftest {
namespace {

#ifdef TAVREL_HAVE_TINYGLTF
// What tinygltf reads of the bytes we saved, as GLB or as glTF JSON.
bool TinyGltfReadsSaved(const std::string& Bytes, bool Binary, tinygltf::Model& Model, std::string& Err) {
  // Binary has to match the way the bytes were saved, because the two containers have separate
  // readers. Err tells the caller why reading failed; tinygltf's warnings are dropped on return.
  tinygltf::TinyGLTF Loader;
  std::string Warn;
  return Binary ? Loader.LoadBinaryFromMemory(&Model, &Err, &Warn, reinterpret_cast<const unsigned char*>(Bytes.data()),
                                              static_cast<unsigned int>(Bytes.size()))
                : Loader.LoadASCIIFromString(&Model, &Err, &Warn, Bytes.data(), static_cast<unsigned int>(Bytes.size()),
                                             "");
}
#endif

// Writes X3D graphs as glTF and checks the result by reading it back. Graph parses classic X3D
// text into nodes, Saved runs SaveGltf into a memory stream, and Exported hands those bytes to
// this project's own reader, so its expectations cover writer and reader together. A mistake that
// both share would cancel out there, which is why some tests also give the bytes to tinygltf.
struct GltfExport : ::testing::Test {
  static void SetUpTestSuite() {
    RegisterX3DNodes();
    RegisterModelLoaders();
  }
  // A graph from classic X3D text.
  static std::unique_ptr<TX3DRootNode> Graph(const std::string& Body) {
    // The header and the profile have to come before any node, so the tests pass only the body.
    const std::string Text = "#X3D V4.0 utf8\nPROFILE Interchange\n" + Body;
    return std::unique_ptr<TX3DRootNode>(LoadNodeFromStream(*StreamOf(Text), "file:///models/m.x3dv", "model/x3d+vrml"));
  }
  // The bytes that SaveGltf writes.
  static std::string Saved(TX3DNode* Root, bool Binary, const TModelSaveGenerator* Generator = nullptr) {
    TMemoryStream S;
    SaveGltf(Root, S, Generator, Binary);
    return StreamBytes(S);
  }
  // The document of what SaveGltf writes, read back.
  static std::unique_ptr<TGltfDocument> Exported(TX3DNode* Root, bool Binary = true) {
    // The reader is not told which container it gets, so the same call serves GLB and JSON.
    return LoadGltfText(Saved(Root, Binary));
  }
};

// One face with four corners, which the export has to split into two triangles. The name Quad
// belongs to the geometry and is expected on the mesh, while a name put in front of the whole text
// goes to the shape and its node.
const char* const QuadShape =
    "Shape { geometry DEF Quad IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] } "
    "coordIndex [0 1 2 3 -1] } }\n";

TEST_F(GltfExport, AnEmptyRootGivesOneSceneTheGeneratorAndNoBuffer) {
  TX3DRootNode Root(std::string(), "file:///m.x3dv");
  // Both containers are tried, since each has its own way of leaving the buffer out.
  for (const bool Binary : {true, false}) {
    const std::unique_ptr<TGltfDocument> D = Exported(&Root, Binary);
    EXPECT_EQ(D->Asset->Version, "2.0");
    EXPECT_EQ(D->Asset->Generator, "Tavrel Game Engine");
    ASSERT_EQ(D->Scenes.Count(), 1);
    EXPECT_EQ(D->Scenes[0]->Name, "Scene");
    EXPECT_EQ(D->Scenes[0]->Nodes.Count(), 0);
    // The document names its only scene as the one to show, even though that scene is empty.
    EXPECT_EQ(D->Scene, 0);
    EXPECT_EQ(D->Buffers.Count(), 0);  // glTF has no buffers of zero bytes
    // Counts are not negative, so a sum of 0 means that each of the three lists is empty.
    EXPECT_EQ(D->Nodes.Count() + D->Meshes.Count() + D->Materials.Count(), 0);
  }
  const TModelSaveGenerator Named{"Quillan 1.0", false};
  EXPECT_EQ(LoadGltfText(Saved(&Root, false, &Named))->Asset->Generator, "Quillan 1.0");
  // Formatted only when a generator asks for it.
  EXPECT_EQ(Saved(&Root, false, &Named).find('\n'), std::string::npos);
  EXPECT_EQ(Saved(&Root, false).find('\n'), std::string::npos);
  // An empty name with formatting switched on: the layout changes, but the default generator name
  // has to stay, as checked below.
  const TModelSaveGenerator FormattedGenerator{"", true};
  const std::string Formatted = Saved(&Root, false, &FormattedGenerator);
  // The formatted text ends its lines with CR LF and indents members by two spaces.
  EXPECT_NE(Formatted.find("\r\n  \"asset\": {"), std::string::npos);
  EXPECT_NE(Formatted.find("Tavrel Game Engine"), std::string::npos);
}

TEST_F(GltfExport, TransformsAreParentsBeforeTheirChildrenAndShapesGetMeshes) {
  auto Root = Graph(std::string("DEF T Transform { translation 1 2 3 rotation 0 0 1 3.14159265 scale 2 2 2 "
                                "center 5 5 5 children [ DEF S ") +
                    QuadShape + " Group { } ] }\nDEF Later Switch { whichChoice -1 children Shape { } }\n");
  const std::unique_ptr<TGltfDocument> D = Exported(Root.get());
  // Nodes are numbered depth first: T is 0, its shape S 1, its Group 2, the Switch 3 and the shape
  // inside that 4.
  ASSERT_EQ(D->Nodes.Count(), 5);
  const TGltfNode& T = *D->Nodes[0];
  EXPECT_EQ(T.Name, "T");
  EXPECT_EQ(std::vector<int64_t>(T.Children.begin(), T.Children.end()), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(T.Translation.ToString(), TVector3(1, 2, 3).ToString());
  EXPECT_EQ(T.Scale.ToString(), TVector3(2, 2, 2).ToString());
  // A turn by pi about Z is the quaternion (0, 0, sin(pi/2), cos(pi/2)) = (0, 0, 1, 0). The angle
  // in the text is rounded, hence the tolerance.
  EXPECT_NEAR(T.Rotation.Z, 1, 1e-6);
  EXPECT_NEAR(T.Rotation.W, 0, 1e-6);
  EXPECT_EQ(D->Nodes[1]->Name, "S");
  EXPECT_EQ(D->Nodes[1]->Mesh, 0);
  EXPECT_EQ(D->Nodes[2]->Mesh, -1);  // the Group
  // Every child of a Switch is exported; a shape without geometry has no mesh.
  EXPECT_EQ(D->Nodes[3]->Name, "Later");
  EXPECT_EQ(D->Nodes[4]->Mesh, -1);
  // The scene lists only the nodes at the top, 0 and 3; the others are reached through their
  // parents.
  EXPECT_EQ(std::vector<uint64_t>(D->Scenes[0]->Nodes.begin(), D->Scenes[0]->Nodes.end()),
            (std::vector<uint64_t>{0, 3}));
  ASSERT_EQ(D->Meshes.Count(), 1);
  EXPECT_EQ(D->Meshes[0]->Name, "Quad");
  const TGltfMeshPrimitive& P = *D->Meshes[0]->Primitives[0];
  EXPECT_EQ(P.Mode, TGltfMeshPrimitive::TMode::Triangles);
  // The shape has no appearance, and -1 stands for no material.
  EXPECT_EQ(P.Material, -1);
  const TGltfAccessor& Indices = *D->Accessors[P.Indices];
  EXPECT_EQ(Indices.ComponentType, TGltfAccessor::TComponentType::UnsignedShort);
  // The face 0 1 2 3 is cut as a fan around its first corner: 0 1 2 and 0 2 3.
  EXPECT_EQ(Indices.DecodeAsInt32Array(false), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(D->BufferViews[Indices.BufferView]->Target, TGltfBufferView::TTargetType::ElementArrayBuffer);
  const TGltfAccessor& Positions = *D->Accessors[P.Attributes["POSITION"]];
  EXPECT_EQ(Positions.DecodeAsVector3Array(true)[2].ToString(), TVector3(1, 1, 0).ToString());
  // glTF requires the bounds of positions to be stated, and they must agree with the data: the
  // corner (1, 1, 0) is the largest on each axis.
  EXPECT_EQ(std::vector<float>(Positions.MaxArray.begin(), Positions.MaxArray.end()), (std::vector<float>{1, 1, 0}));
  // An attribute that is not there reads as -1. The graph gives no normals for this face set, and
  // none are written.
  EXPECT_EQ(P.Attributes["NORMAL"], -1);
}

TEST_F(GltfExport, IndicesAreTrianglesOfFansInSixteenBitsUnlessAnIndexNeedsMore) {
  // An empty Indices list means that the primitive must be written without indices; Type is not
  // compared then.
  struct TCase {
    std::string Geometry;
    std::vector<int32_t> Indices;
    TGltfAccessor::TComponentType Type;
  };
  const std::string Points = "coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1] } ";
  // In the first case the five corners give 0 1 2, 0 2 3 and 0 3 4, the face "4 3" has too few
  // corners and gives nothing, and the last face counts though no -1 closes it. The next two cases
  // sit on the edge of the index width: 65535 is the largest value of 16 bits, 65536 needs 32.
  const TCase Cases[] = {
      {"IndexedFaceSet { " + Points + "coordIndex [0 1 2 3 4 -1 4 3 -1 2 1 0] }",
       {0, 1, 2, 0, 2, 3, 0, 3, 4, 2, 1, 0}, TGltfAccessor::TComponentType::UnsignedShort},
      {"IndexedFaceSet { " + Points + "coordIndex [0 1 65535 -1] }", {0, 1, 65535},
       TGltfAccessor::TComponentType::UnsignedShort},
      {"IndexedFaceSet { " + Points + "coordIndex [0 1 65536 -1] }", {0, 1, 65536},
       TGltfAccessor::TComponentType::UnsignedInt},
      {"IndexedTriangleSet { " + Points + "index [4 3 2] }", {4, 3, 2}, TGltfAccessor::TComponentType::UnsignedShort},
      {"IndexedFaceSet { " + Points + "coordIndex [0 1 -1 2 -1] }", {}, TGltfAccessor::TComponentType::None},
      {"TriangleSet { " + Points + "}", {}, TGltfAccessor::TComponentType::None},
  };
  for (const TCase& C : Cases) {
    auto Root = Graph("Shape { geometry " + C.Geometry + " }");
    const std::unique_ptr<TGltfDocument> D = Exported(Root.get());
    ASSERT_EQ(D->Meshes.Count(), 1) << C.Geometry;
    const TGltfMeshPrimitive& P = *D->Meshes[0]->Primitives[0];
    // All five points are stored in each case, whether or not an index uses them.
    EXPECT_EQ(D->Accessors[P.Attributes["POSITION"]]->Count, 5u) << C.Geometry;
    // Covers two different reasons: faces of which none has three corners, and a geometry that has
    // no indices to begin with. The mesh and its positions are exported in both.
    if (C.Indices.empty()) {
      EXPECT_EQ(P.Indices, -1) << C.Geometry;
      continue;
    }
    const TGltfAccessor& A = *D->Accessors[P.Indices];
    EXPECT_EQ(A.ComponentType, C.Type) << C.Geometry;
    EXPECT_EQ(A.DecodeAsInt32Array(false), C.Indices) << C.Geometry;
    // The stated maximum must be the largest index; 65536 is still exact as a float.
    EXPECT_EQ(A.MaxArray[0], float(*std::max_element(C.Indices.begin(), C.Indices.end())));
    // Blocks start on 4-byte boundaries.
    EXPECT_EQ(D->BufferViews[A.BufferView]->ByteOffset % 4, 0u);
  }
}

TEST_F(GltfExport, ABoxGoesThroughItsProxyUnderItsNameWithNormalsAndTextureCoordinates) {
  // The box has no coordinates of its own and takes everything from its proxy, while the second
  // shape states normals and texture coordinates itself. Both have to end with the same three
  // attributes in the same order.
  auto Root = Graph("Shape { geometry DEF MyBox Box { size 2 4 6 } }\n"
                    "Shape { geometry IndexedTriangleSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] } "
                    "normal Normal { vector [0 0 1, 0 0 1, 0 0 1] } texCoord TextureCoordinate { point [0 0, 1 0, 0 1] } "
                    "index [0 1 2] } }\n");
  const std::unique_ptr<TGltfDocument> D = Exported(Root.get());
  ASSERT_EQ(D->Meshes.Count(), 2);
  // The mesh carries the name of the box, not one from the proxy that supplied the triangles.
  EXPECT_EQ(D->Meshes[0]->Name, "MyBox");
  for (int M = 0; M < 2; ++M) {
    const TGltfMeshPrimitive& P = *D->Meshes[M]->Primitives[0];
    EXPECT_EQ(std::vector<std::string>(P.Attributes.Keys().begin(), P.Attributes.Keys().end()),
              (std::vector<std::string>{"POSITION", "NORMAL", "TEXCOORD_0"}))
        << M;
    EXPECT_GE(P.Indices, 0);
  }
  const TGltfAccessor& BoxPositions = *D->Accessors[D->Meshes[0]->Primitives[0]->Attributes["POSITION"]];
  // The box is centred on the origin, so a size of 2 4 6 reaches to 1 2 3.
  EXPECT_EQ(std::vector<float>(BoxPositions.MaxArray.begin(), BoxPositions.MaxArray.end()),
            (std::vector<float>{1, 2, 3}));
  const TGltfMeshPrimitive& P = *D->Meshes[1]->Primitives[0];
  // The texture coordinate (1, 0) is written as it stands, without turning the second value over.
  EXPECT_EQ(D->Accessors[P.Attributes["TEXCOORD_0"]]->DecodeAsVector2Array(true)[1].ToString(), TVector2(1, 0).ToString());
  EXPECT_EQ(D->Accessors[P.Attributes["NORMAL"]]->DecodeAsVector3Array(true)[0].ToString(), TVector3(0, 0, 1).ToString());
}

TEST_F(GltfExport, MaterialsFollowTheTableAndAreSharedPerAppearance) {
  // Three bare points without indices, since this test looks only at materials.
  const std::string Tri = "geometry TriangleSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] } } ";
  auto Root = Graph(
      "Shape { appearance DEF A Appearance { material DEF Phong Material { diffuseColor 0.2 0.4 0.6 shininess 0.25 "
      "transparency 0.5 emissiveColor 0.1 0 0 } } " + Tri + "}\n"
      "Shape { appearance USE A " + Tri + "}\n"
      "Shape { appearance USE A " + Tri + "}\n"
      "Shape { appearance Appearance { material USE Phong } " + Tri + "}\n"
      "Shape { appearance Appearance { alphaMode \"MASK\" material DEF Pbr PhysicalMaterial { baseColor 1 0.5 0 "
      "metallic 0.25 roughness 0.75 emissiveColor 0 0 1 } } " + Tri + "}\n"
      "Shape { appearance Appearance { material DEF Flat UnlitMaterial { emissiveColor 0 1 0 } } " + Tri + "}\n"
      "Shape { appearance Appearance { alphaMode \"BLEND\" material UnlitMaterial { } } " + Tri + "}\n"
      "Shape { appearance Appearance { material Material { shininess 0 } } " + Tri + "}\n");
  const std::unique_ptr<TGltfDocument> D = Exported(Root.get());
  ASSERT_EQ(D->Meshes.Count(), 8);
  std::vector<int64_t> Used;
  for (const TGltfMesh* M : D->Meshes) Used.push_back(M->Primitives[0]->Material);
  // The first three shapes use one Appearance and share material 0. The fourth uses the same
  // Material node under a new Appearance and gets material 1, so it is the Appearance that decides
  // about sharing.
  EXPECT_EQ(Used, (std::vector<int64_t>{0, 0, 0, 1, 2, 3, 4, 5}));
  ASSERT_EQ(D->Materials.Count(), 6);
  struct TCase {
    const char* Name;
    TVector4 BaseColor;
    float Metallic, Roughness;
    TVector3 Emissive;
    TGltfMaterial::TAlphaMode Alpha;
    bool Unlit;
  };
  using AM = TGltfMaterial::TAlphaMode;
  // A transparency of 0.5 gives alpha 0.5 and blending although no alphaMode is set. Shininess
  // 0.25 becomes roughness 0.5, and shininess 0 becomes 1. Unlit materials put their emission into
  // the base colour and leave the emissive factor black; metallic 0 and roughness 0.9 make a dull
  // surface for readers that do not know the extension. The first two rows are equal because both
  // come from Phong.
  const TCase Cases[] = {
      {"Phong", {0.2f, 0.4f, 0.6f, 0.5f}, 0, 0.5f, {0.1f, 0, 0}, AM::Blend, false},
      {"Phong", {0.2f, 0.4f, 0.6f, 0.5f}, 0, 0.5f, {0.1f, 0, 0}, AM::Blend, false},
      {"Pbr", {1, 0.5f, 0, 1}, 0.25f, 0.75f, {0, 0, 1}, AM::Mask, false},
      {"Flat", {0, 1, 0, 1}, 0, 0.9f, {0, 0, 0}, AM::Opaque, true},
      {"", {1, 1, 1, 1}, 0, 0.9f, {0, 0, 0}, AM::Blend, true},
      {"", {0.8f, 0.8f, 0.8f, 1}, 0, 1, {0, 0, 0}, AM::Opaque, false},
  };
  for (size_t I = 0; I < std::size(Cases); ++I) {
    const TCase& C = Cases[I];
    const TGltfMaterial& M = *D->Materials[static_cast<int64_t>(I)];
    EXPECT_EQ(M.Name, C.Name) << I;
    EXPECT_EQ(M.PBRMetallicRoughness->BaseColorFactor.ToString(), C.BaseColor.ToString()) << I;
    EXPECT_FLOAT_EQ(M.PBRMetallicRoughness->MetallicFactor, C.Metallic) << I;
    EXPECT_FLOAT_EQ(M.PBRMetallicRoughness->RoughnessFactor, C.Roughness) << I;
    EXPECT_EQ(M.EmissiveFactor.ToString(), C.Emissive.ToString()) << I;
    EXPECT_EQ(M.AlphaMode, C.Alpha) << I;
    EXPECT_EQ(M.Extensions->contains("KHR_materials_unlit"), C.Unlit) << I;
    EXPECT_FALSE(M.DoubleSided);
    // The cutoff stays at glTF's default of 0.5, also for the MASK material.
    EXPECT_EQ(M.AlphaCutOff, 0.5f);
  }
  // Two materials use the extension, but the document names it only once.
  EXPECT_EQ(D->ExtensionsUsed, std::vector<std::string>{"KHR_materials_unlit"});
}

TEST_F(GltfExport, WhatCannotBeExportedIsSkippedWithAWarningOrSilently) {
  // Has to live until the Inline has been loaded, because the file it refers to lies in this
  // directory.
  tavrel::testing::TTempDir Dir;
  tavrel::testing::WriteFile(Dir / "inlined.x3dv", std::string("#X3D V4.0 utf8\nPROFILE Interchange\n") + QuadShape);
  auto Root = Graph(
      "Shape { appearance Appearance { material TwoSidedMaterial { } } geometry PointSet { coord Coordinate { point [0 0 0] } } }\n"
      "Shape { geometry Circle2D { } }\n"
      "Shape { geometry IndexedFaceSet { coord CoordinateDouble { point [0 0 0, 1 0 0, 0 1 0] } coordIndex [0 1 2] } }\n"
      "Shape { geometry IndexedFaceSet { coordIndex [0 1 2] } }\n"
      "StaticGroup { children [ Group { } " + std::string(QuadShape) + " ] }\n"
      "DEF In Inline { url \"" + FilenameToFileUrl(Dir / "inlined.x3dv") + "\" }\n"
      "DirectionalLight { }\n");
  auto* Inline = static_cast<TInlineNode*>(Root->SearchNodeByName(TX3DNode::StaticClassInfo(), "In", false));
  ASSERT_TRUE(Inline);
  // The content is loaded by hand and checked on the next line, so that a missing node later means
  // the export passed over the Inline, not that it was empty.
  Inline->LoadInlined(false);
  ASSERT_TRUE(Inline->Inlined());
  // Started after the graph is complete, so the counts cover only messages of the export.
  TLogLines Log;
  const std::unique_ptr<TGltfDocument> D = Exported(Root.get());
  // The first shape gives two messages, one for its material and one for its geometry, because
  // each is handled by itself.
  EXPECT_EQ(Log.CountContaining("glTF: Unsupported material X3D type: TwoSidedMaterial"), 1);
  EXPECT_EQ(Log.CountContaining("glTF: Unsupported geometry: TPointSetNode, no proxy"), 1);
  // A proxy does not help if it is itself of a kind that cannot be exported: the circle turns into
  // lines.
  EXPECT_EQ(Log.CountContaining("glTF: Unsupported geometry: TCircle2DNode, proxy to TLineSetNode"), 1);
  // Coordinates of another class and no coordinates at all: the face set cannot be exported.
  EXPECT_EQ(Log.CountContaining("glTF: Unsupported geometry: TIndexedFaceSetNode, no proxy"), 2);
  // Four shapes, each a node without a mesh; the StaticGroup, the Inline and the light are not nodes.
  ASSERT_EQ(D->Nodes.Count(), 4);
  // The shapes keep their nodes, so their places in the tree survive even when nothing can be
  // drawn there.
  for (const TGltfNode* N : D->Nodes) EXPECT_EQ(N->Mesh, -1);
  EXPECT_EQ(D->Meshes.Count() + D->Materials.Count(), 0);
}

TEST_F(GltfExport, JsonEmbedsTheBufferGlbCarriesItInTheBinaryChunk) {
  auto Root = Graph(std::string("DEF S ") + QuadShape);
  const std::string Json = Saved(Root.get(), false);
  const std::string Glb = Saved(Root.get(), true);
  const std::unique_ptr<TGltfDocument> FromJson = LoadGltfText(Json);
  const std::unique_ptr<TGltfDocument> FromGlb = LoadGltfText(Glb);
  // Searching backwards from position 0 can match only at the start, so this tests for the prefix
  // of an embedded buffer.
  EXPECT_EQ(FromJson->Buffers[0]->URI.rfind("data:application/octet-stream;base64,", 0), 0u);
  EXPECT_TRUE(FromGlb->Buffers[0]->URI.empty());
  // The JSON chunk of a GLB is plain text, so a search through the raw bytes is enough to show
  // that no buffer or image has a URI.
  EXPECT_EQ(Glb.find("\"uri\""), std::string::npos);
  // 48 bytes of positions, 12 of indices.
  EXPECT_EQ(FromJson->Buffers[0]->ByteLength, 60u);
  // Base64 and binary chunk must carry the same bytes: 4 points of 12 bytes and 6 indices of 2
  // bytes.
  EXPECT_EQ(StreamBytes(FromJson->Buffers[0]->Data), StreamBytes(FromGlb->Buffers[0]->Data));
  EXPECT_EQ(FromGlb->Buffers[0]->Data.Size(), 60);

  // Through the registry: rows 10 and 11 save (their reader comes with the import).
  const TModelFormat* GlbFormat = FindModelFormat("model/gltf-binary");
  // Written in capitals on purpose: the lookup of MIME types must not depend on case.
  const TModelFormat* JsonFormat = FindModelFormat("MODEL/GLTF+JSON");
  ASSERT_TRUE(GlbFormat && JsonFormat);
  EXPECT_EQ(GlbFormat->Row, 10);
  EXPECT_EQ(JsonFormat->Row, 11);
  EXPECT_EQ(GlbFormat->FileFilterName, "glTF Binary (*.glb)");
  EXPECT_EQ(JsonFormat->Extensions, std::vector<std::string>{".gltf"});
  EXPECT_TRUE(GlbFormat->ForceMemoryStream && JsonFormat->ForceMemoryStream);
  TMemoryStream S;
  SaveNode(Root.get(), S, "model/gltf-binary");
  // Saving through the registry gives exactly the bytes of the direct call, so it adds no settings
  // of its own, and the output is repeatable for the same graph.
  EXPECT_EQ(StreamBytes(S), Glb);
  EXPECT_NE(LoadNodeFileFilters(false).find("|glTF Binary (*.glb)|*.glb|glTF JSON (*.gltf)|*.gltf"), std::string::npos);
}

#ifdef TAVREL_HAVE_TINYGLTF
TEST_F(GltfExport, TinyGltfReadsBothContainersWithOurValues) {
  auto Root = Graph(std::string("DEF T Transform { translation 0 0 5 children DEF S Shape { appearance Appearance { "
                                "material DEF Pbr PhysicalMaterial { baseColor 1 0 0 roughness 0.25 } } "
                                "geometry DEF MyBox Box { } } }\n") +
                    "Shape { appearance Appearance { material UnlitMaterial { } } geometry TriangleSet { "
                    "coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] } } }\n");
  // The graph is parsed once and saved twice, and the same expectations hold for both containers.
  for (const bool Binary : {true, false}) {
    const std::string Bytes = Saved(Root.get(), Binary);
    tinygltf::Model Model;
    std::string Err;
    const bool Ok = TinyGltfReadsSaved(Bytes, Binary, Model, Err);
    ASSERT_TRUE(Ok) << Err;
    EXPECT_EQ(Model.asset.generator, "Tavrel Game Engine");
    // T is node 0, its shape S node 1 and the unlit shape node 2, so the scene at the end of the
    // loop lists 0 and 2.
    ASSERT_EQ(Model.nodes.size(), 3u);
    EXPECT_EQ(Model.nodes[0].name, "T");
    EXPECT_EQ(Model.nodes[0].children, std::vector<int>{1});
    EXPECT_EQ(Model.nodes[0].translation, (std::vector<double>{0, 0, 5}));
    EXPECT_EQ(Model.nodes[1].mesh, 0);
    ASSERT_EQ(Model.meshes.size(), 2u);
    EXPECT_EQ(Model.meshes[0].name, "MyBox");
    const tinygltf::Primitive& P = Model.meshes[0].primitives[0];
    EXPECT_EQ(P.material, 0);
    const tinygltf::Accessor& Indices = Model.accessors[static_cast<size_t>(P.indices)];
    EXPECT_EQ(Indices.componentType, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT);
    // Six sides of two triangles with three corners each: 6 * 2 * 3 = 36.
    EXPECT_EQ(Indices.count, 36u);
    const tinygltf::Accessor& Positions = Model.accessors[static_cast<size_t>(P.attributes.at("POSITION"))];
    // A Box without a size measures 2 on each axis and so reaches to 1.
    EXPECT_EQ(Positions.maxValues, (std::vector<double>{1, 1, 1}));
    // The first position, read from tinygltf's copy of the buffer.
    const tinygltf::BufferView& View = Model.bufferViews[static_cast<size_t>(Positions.bufferView)];
    float First[3];
    // The place of the data is the sum of two offsets, that of the view in the buffer and that of
    // the accessor in the view. Copying the bytes avoids reading floats through a pointer that may
    // not be aligned for them.
    std::memcpy(First, Model.buffers[0].data.data() + View.byteOffset + Positions.byteOffset, sizeof(First));
    // The same bytes through this project's reader, so that the two can be compared position by
    // position and in buffer size.
    const std::unique_ptr<TGltfDocument> Ours = LoadGltfText(Bytes);
    const TVector3 OurFirst = Ours->Accessors[Ours->Meshes[0]->Primitives[0]->Attributes["POSITION"]]->DecodeAsVector3Array(true)[0];
    EXPECT_EQ(TVector3(First[0], First[1], First[2]).ToString(), OurFirst.ToString());
    EXPECT_EQ(Model.buffers[0].data.size(), Ours->Buffers[0]->Data.Size());
    ASSERT_EQ(Model.materials.size(), 2u);
    EXPECT_EQ(Model.materials[0].name, "Pbr");
    EXPECT_EQ(Model.materials[0].pbrMetallicRoughness.baseColorFactor, (std::vector<double>{1, 0, 0, 1}));
    // tinygltf keeps numbers as double. The value 0.25 is exact as a float too, so it can be
    // compared without a tolerance.
    EXPECT_EQ(Model.materials[0].pbrMetallicRoughness.roughnessFactor, 0.25);
    EXPECT_EQ(Model.materials[1].extensions.count("KHR_materials_unlit"), 1u);
    EXPECT_EQ(Model.extensionsUsed, std::vector<std::string>{"KHR_materials_unlit"});
    EXPECT_EQ(Model.defaultScene, 0);
    EXPECT_EQ(Model.scenes[0].nodes, (std::vector<int>{0, 2}));
  }
}
#endif

// Graphs that store no geometry: nothing for a buffer to hold, so no buffer is written (glTF wants
// at least one byte in each) and a GLB has no binary chunk. Whatever else they export, the files
// are valid glTF: tinygltf reads them.
TEST_F(GltfExport, GraphsWithoutGeometryWriteNoBuffer) {
  // Five ways to end without stored data: no nodes, nodes without geometry, an empty list of
  // points although indices are given, coordinates that name no points, and a geometry that the
  // export does not support.
  const char* const Graphs[] = {
      "",
      "DEF G Group { children [ Transform { translation 1 0 0 } Shape { } ] }\n",
      "DEF S Shape { appearance Appearance { material Material { } } geometry IndexedFaceSet { "
      "coord Coordinate { point [] } coordIndex [0 1 2] } }\n",
      "Shape { geometry TriangleSet { coord Coordinate { } } }\n",
      "Shape { geometry PointSet { coord Coordinate { point [0 0 0] } } }\n",
  };
  for (const char* const Body : Graphs) {
    // Adds the graph's text to each failure below, since the checks themselves do not say which
    // one is being tried.
    SCOPED_TRACE(Body);
    x3dtest::TWarnings Warnings;
    auto Root = Graph(Body);
    for (const bool Binary : {true, false}) {
      const std::string Bytes = Saved(Root.get(), Binary);
      EXPECT_EQ(Bytes.find("\"buffers\""), std::string::npos) << Bytes;
      EXPECT_EQ(Bytes.find("byteLength"), std::string::npos) << Bytes;
      const std::unique_ptr<TGltfDocument> D = LoadGltfText(Bytes);
      // Meshes are counted too: a shape whose geometry stores nothing must not leave a mesh that
      // refers to missing accessors.
      EXPECT_EQ(D->Buffers.Count() + D->BufferViews.Count() + D->Accessors.Count() + D->Meshes.Count(), 0);
      ASSERT_EQ(D->Scenes.Count(), 1);
      if (Binary) {
        // The header and the JSON chunk, nothing after it.
        ASSERT_GE(Bytes.size(), 20u);
        const auto* Header = reinterpret_cast<const uint8_t*>(Bytes.data());
        // In a GLB the third 32-bit word holds the length of the whole file, and the fourth the
        // length of the first chunk's content.
        EXPECT_EQ(Le32(Header + 8), Bytes.size());
        // The file header takes 12 bytes and the chunk's own header 8. If the JSON content plus
        // these 20 bytes is the whole file, there is no second chunk.
        EXPECT_EQ(Le32(Header + 12) + 20, Bytes.size());
      }
#ifdef TAVREL_HAVE_TINYGLTF
      tinygltf::Model Model;
      std::string Err;
      const bool Ok = TinyGltfReadsSaved(Bytes, Binary, Model, Err);
      EXPECT_TRUE(Ok) << Err;
      EXPECT_TRUE(Model.buffers.empty());
#endif
    }
  }
}

#ifndef TAVREL_HAVE_TINYGLTF
// Stands in under the same name when the library is not there, so the test is reported as skipped
// and does not vanish from the list.
TEST_F(GltfExport, TinyGltfReadsBothContainersWithOurValues) { GTEST_SKIP() << "tinygltf (libtinygltf-dev) is not installed"; }
#endif

}  // namespace
}  // namespace gltftest
