// Wavefront OBJ and MTL: indices, positions and texture coordinates, the runs that become shapes,
// materials, texture options, the errors and warnings, and damaged files.
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "files/TavrelInternalFilesPlatform.h"
#include "loaders/formats/FormatsTestUtils.h"
#include "loaders/formats/X3DLoadInternalOBJ.h"

namespace loaderstest {
namespace {

// Loads small OBJ texts, some with MTL libraries written beside them, and checks the X3D shapes,
// index lists, materials and warnings that result. A run of faces with the same material and the
// same kinds of indices becomes one shape, so most tests address a result by its shape number in
// file order. Warnings are gathered by a TWarnings object that must exist before the load it
// watches. The last tests flatten the index lists to text and repeat loads on one thread and on
// two, because the loader reuses per-thread storage.
struct ObjTest : FormatsTest {};

// Index is the position of the shape among the root's children, which follows the order of the
// runs in the file.
TIndexedFaceSetNode* Faces(TX3DRootNode* Root, int32_t Index = 0) {
  return GeometryAt<TIndexedFaceSetNode>(Root, Index);
}

TEST_F(ObjTest, IndicesAbsoluteAndRelativeAndTheSharedNodes) {
  std::unique_ptr<TX3DRootNode> Root = Load("a.obj",
                                            "# four positions\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0 # comment\n"
                                            "f -1 -2 -3\nf 1 2 3\n");
  ASSERT_EQ(Root->FdChildren->Count(), 1);
  TIndexedFaceSetNode* F = Faces(Root.get());
  ASSERT_NE(F, nullptr);
  // Indices become 0-based. With four positions read, -1 gives 4 - 1 = 3, -2 gives 2 and -3 gives
  // 1, while the absolute 1 2 3 gives 0 1 2. The -1 in the result ends a face.
  EXPECT_EQ(ListItems(F->FdCoordIndex->Items()), (std::vector<int32_t>{3, 2, 1, -1, 0, 1, 2, -1}));
  EXPECT_FLOAT_EQ(F->FdCreaseAngle->Value(), 0.5f);
  EXPECT_FALSE(F->FdConvex->Value());
  EXPECT_FALSE(F->FdSolid->Value());
  auto* Coord = dynamic_cast<TCoordinateNode*>(F->FdCoord->Value());
  ASSERT_NE(Coord, nullptr);
  EXPECT_EQ(Coord->X3DName(), "ObjCoordinates");
  // The position with a trailing "# comment" counts like the others; the comment is not read as
  // more components.
  EXPECT_EQ(Coord->FdPoint->Items().Count(), 4);
  // Without texture coordinates and normals in the faces, those nodes are gone.
  EXPECT_EQ(F->FdTexCoord->Value(), nullptr);
  EXPECT_EQ(F->FdNormal->Value(), nullptr);
  EXPECT_TRUE(Root->HasForceVersion);
  EXPECT_EQ(Root->ForceVersion.Major, 4);
  EXPECT_EQ(Root->ForceVersion.Minor, 1);

  // An empty file: no shapes.
  EXPECT_EQ(Load("empty.obj", "")->FdChildren->Count(), 0);
}

// One file mixes the accepted forms: keywords in either case, four and six components per
// position, a third texture component and NaN values.
TEST_F(ObjTest, PositionsTexCoordsAndNormals) {
  TWarnings W;
  std::unique_ptr<TX3DRootNode> Root =
      Load("b.obj",
           "V 1 2 3 2\nv 1 2 3 1 1 1\nv 1 2 3 1 0 0\nv 4 5 6 0 0 1\n"
           "vt nan 0.5\nVT 0.25 0.75 0\nvt NaN 1\nvn 0 0 1\n"
           "F 1/1/1 2/2/1 3/2/1\n");
  TIndexedFaceSetNode* F = Faces(Root.get());
  ASSERT_NE(F, nullptr);
  const TVector3List& P = dynamic_cast<TCoordinateNode*>(F->FdCoord->Value())->FdPoint->Items();
  // The upper-case V line is a position too, so the four lines give four points.
  ASSERT_EQ(P.Count(), 4);
  // A fourth component is a divisor: 1 2 3 with W = 2 becomes 0.5 1 1.5.
  EXPECT_EQ(Vec(P[0]), "0.5 1 1.5");
  // Of six components the last three are a colour, which is dropped without touching the position.
  EXPECT_EQ(Vec(P[3]), "4 5 6");
  const TVector2List& T = dynamic_cast<TTextureCoordinateNode*>(F->FdTexCoord->Value())->FdPoint->Items();
  ASSERT_EQ(T.Count(), 3);
  // The NaN component becomes 0 and the valid one beside it is kept. The entry stays in the list,
  // since dropping it would shift the later indices.
  EXPECT_EQ(T[0].ToString(), "0 0.5");
  // The third component of the VT line is left out.
  EXPECT_EQ(T[1].ToString(), "0.25 0.75");
  ASSERT_NE(F->FdNormal->Value(), nullptr);
  // Texture and normal indices are converted on their own: 1 2 2 gives 0 1 1, and the single
  // normal 1 gives 0 three times.
  EXPECT_EQ(ListItems(F->FdTexCoordIndex->Items()), (std::vector<int32_t>{0, 1, 1, -1}));
  EXPECT_EQ(ListItems(F->FdNormalIndex->Items()), (std::vector<int32_t>{0, 0, 0, -1}));
  // White vertex colours are silent, others warn once per file; so do NaN coordinates.
  EXPECT_EQ(WarningsOf(W, "Wavefront OBJ", "Ignoring color components of vertex position, not supported"), 1);
  EXPECT_EQ(WarningsOf(W, "Wavefront OBJ", "Ignoring invalid \"NaN\" values in OBJ file"), 1);
  // The total shows that the white colour on the second position added no warning.
  EXPECT_EQ(W.Count(), 2u);

  // The limit of one warning holds per file, so a further load must warn again.
  W.Clear();
  Load("c.obj", "v 1 2 3 0.5 0.5 0.5\n");
  EXPECT_EQ(W.Count(), 1u);
}

TEST_F(ObjTest, ErrorsEndTheLoad) {
  // Some rows in numbers: with three positions, -5 gives 3 - 5 = -2, still negative. "/1/2" lacks
  // the position index, which a vertex must have. Seven components fail after six are read, as the
  // rest is not empty. "v 1 2" fails on the absent third value, read as empty text.
  const struct {
    const char* Text;
    const char* Message;
  } Cases[] = {
      {"v 0 0 0\nf 0 1 1\n", "Invalid OBJ: Index is 0 (should be < 0 for relative and > 0 for absolute index)"},
      {"v 0 0 0\nv 0 0 0\nv 0 0 0\nf 1 2 -5\n", "Invalid OBJ: Index is < 0 after summing with current count"},
      {"v 0 0 0\nf 1 2/3 /1/2\n", "Invalid OBJ vertex indexes \"/1/2\""},
      {"v 0 0 0\nf   \n", "Incomplete OBJ face specification \"\""},
      {"v 1 2 3 0\n", "Expected W <> 0 in 4 components vertex position"},
      {"v 1 2 3 4 5\n", "Unexpected 5 components in vertex position"},
      {"v 1 2 3 4 5 6 7\n", "Expected end of data when reading vector from string"},
      {"vn 1 2 3 4\n", "Expected end of data when reading vector from string"},
      {"v 1 2\n", "\"\" is an invalid float"},
      {"vt 0.5 x\n", "\"x\" is an invalid float"},
      {"v 0 0 0\nf 1 a 1\n", "\"a\" is an invalid integer"},
  };
  for (const auto& C : Cases) {
    // Catching the base class lets one table hold errors of several types; the types themselves
    // are checked below.
    EXPECT_EQ(ThrownMessage<Exception>([&] { Load("e.obj", C.Text); }), C.Message) << C.Text;
  }
  // A bad index is an error of the OBJ format, a zero divisor a conversion error, so callers can
  // tell them apart by type.
  EXPECT_THROW(Load("e.obj", "v 0 0 0\nf 0\n"), EInvalidOBJFile);
  EXPECT_THROW(Load("e.obj", "v 1 2 3 0\n"), EConvertError);
}

// A new shape starts when the material or the kinds of indices change. The shapes are 0 A, 1 B, 2
// A, 3 A with texture and normal indices, 4 A with normal indices, 5 no material, 6 B and 7 an
// unknown name.
TEST_F(ObjTest, RunsOfMaterialsAndIndexKindsMakeShapes) {
  WriteFile(Dir / "m.mtl",
            "newmtl A\nKd 1 0 0\nnewmtl B\nKd 0 1 0\nnewmtl Unused\n");
  TWarnings W;
  std::unique_ptr<TX3DRootNode> Root = Load("runs.obj",
                                            "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n"
                                            "usemtl A\nf 1 2 3\ng other group\nf 1 2 3\n"
                                            "usemtl B\nf 1 2 3\n"
                                            "usemtl A\nf 1 2 3\n"
                                            "f 1/1/1 2/1/1 3/1/1\nf 1//1 2//1 3//1\n"
                                            "usemtl (null)\nf 1 2 3\nusemtl B\nf 1 2 3\nusemtl Nothing\nf 1 2 3\n");
  // Nine faces give eight shapes, because the first two share a run.
  ASSERT_EQ(Root->FdChildren->Count(), 8);
  EXPECT_EQ(Faces(Root.get(), 0)->FdCoordIndex->Items().Count(), 8);  // the group does not cut the run
  EXPECT_EQ(AppearanceAt(Root.get(), 0)->X3DName(), "Material_A");
  EXPECT_EQ(AppearanceAt(Root.get(), 1)->X3DName(), "Material_B");
  // Compares pointers: shapes that return to a material share its appearance node instead of
  // getting a copy.
  EXPECT_EQ(AppearanceAt(Root.get(), 0), AppearanceAt(Root.get(), 2));
  EXPECT_EQ(AppearanceAt(Root.get(), 0), AppearanceAt(Root.get(), 3));
  // Texture coordinates and normals, then normals alone.
  EXPECT_NE(Faces(Root.get(), 3)->FdTexCoord->Value(), nullptr);
  EXPECT_NE(Faces(Root.get(), 3)->FdNormal->Value(), nullptr);
  // The file does have texture coordinates, but the faces of this run do not refer to them, so the
  // shape gets no such node.
  EXPECT_EQ(Faces(Root.get(), 4)->FdTexCoord->Value(), nullptr);
  EXPECT_NE(Faces(Root.get(), 4)->FdNormal->Value(), nullptr);
  EXPECT_EQ(Faces(Root.get(), 4)->FdTexCoordIndex->Items().Count(), 0);
  // Shape 2 uses the same material as shape 3 but has positions alone, so its normal index list
  // must stay empty.
  EXPECT_EQ(Faces(Root.get(), 2)->FdNormalIndex->Items().Count(), 0);
  // No material, and an unknown one: default appearances, one per run.
  for (int32_t I : {5, 7}) {
    TAppearanceNode* A = AppearanceAt(Root.get(), I);
    EXPECT_EQ(A->X3DName(), "") << I;
    EXPECT_NE(dynamic_cast<TMaterialNode*>(A->FdMaterial->Value()), nullptr) << I;
  }
  // Unlike named materials, the default appearance is not shared between runs.
  EXPECT_NE(AppearanceAt(Root.get(), 5), AppearanceAt(Root.get(), 7));
  EXPECT_EQ(AppearanceAt(Root.get(), 6), AppearanceAt(Root.get(), 1));
  EXPECT_EQ(WarningsOf(W, "Wavefront OBJ", "Unknown material name \"Nothing\""), 1);
  // A material that no face uses does not enter the graph.
  EXPECT_EQ(Named(Root.get(), "Material_Unused"), nullptr);
  auto* Red = dynamic_cast<TMaterialNode*>(AppearanceAt(Root.get(), 0)->FdMaterial->Value());
  EXPECT_EQ(Vec(Red->FdDiffuseColor->Value()), "1 0 0");
}

// Covers the conversion from MTL numbers to X3D ranges, first for Phong materials and then for
// physical ones.
TEST_F(ObjTest, MaterialValuesAndTheirWarnings) {
  WriteFile(Dir / "mat.mtl",
            "NEWMTL Shiny\nka 0.4 0.2 0\nKd 0.8 0.4 0\nKs spectral file.rfl\nd 0.25\nNs 0\nTf 1 1 1\nillum 1\n"
            "newmtl Lenient\nKd 0.1 0.2 x0.3\nNs 64\n");
  TWarnings W;
  std::unique_ptr<TX3DRootNode> Root =
      Load("mat.obj", "mtllib mat.mtl\nv 0 0 0\nusemtl Shiny\nf 1 1 1\nusemtl Lenient\nf 1 1 1\n");
  auto* M = dynamic_cast<TMaterialNode*>(AppearanceAt(Root.get(), 0)->FdMaterial->Value());
  ASSERT_NE(M, nullptr);
  EXPECT_FLOAT_EQ(M->FdAmbientIntensity->Value(), 1.0f / 3);  // (0.4 / 0.8 + 0.2 / 0.4 + 0) / 3
  // A spectral curve cannot be turned into a colour here; the specular colour comes out as white
  // and no warning is given.
  EXPECT_EQ(Vec(M->FdSpecularColor->Value()), "1 1 1");
  // MTL gives opacity, X3D transparency: 1 - 0.25 = 0.75.
  EXPECT_FLOAT_EQ(M->FdTransparency->Value(), 0.75f);
  // The exponent is divided by 128. The zero is ignored in favour of 1, giving 1 / 128.
  EXPECT_FLOAT_EQ(M->FdShininess->Value(), 1.0f / 128);
  // One warning belongs to each material, so Tf and illum pass silently.
  EXPECT_EQ(W.Count(), 2u);
  EXPECT_EQ(WarningsOf(W, "", "Wavefront material \"Shiny\" specifies specular exponent (Ns) as zero, ignoring"), 1);
  EXPECT_EQ(WarningsOf(W, "", "Invalid TVector3 format: \"0.1 0.2 x0.3\", ignored the incorrect characters at the end"),
            1);
  auto* L = dynamic_cast<TMaterialNode*>(AppearanceAt(Root.get(), 1)->FdMaterial->Value());
  // The third component is still read as 0.3 despite the stray character, so a malformed colour
  // costs a warning and not the load.
  EXPECT_EQ(Vec(L->FdDiffuseColor->Value()), "0.1 0.2 0.3");
  // 64 / 128 = 0.5.
  EXPECT_FLOAT_EQ(L->FdShininess->Value(), 0.5f);

  // Physical materials instead.
  WavefrontPhongMaterials = false;
  std::unique_ptr<TX3DRootNode> Physical =
      Load("mat.obj", "mtllib mat.mtl\nv 0 0 0\nusemtl Shiny\nf 1 1 1\nf 1 1 1\nusemtl (null)\nf 1 1 1\n");
  WavefrontPhongMaterials = true;
  // Both Shiny faces form shape 0, which makes the face without a material shape 1.
  auto* P = dynamic_cast<TPhysicalMaterialNode*>(AppearanceAt(Physical.get(), 0)->FdMaterial->Value());
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(Vec(P->FdBaseColor->Value()), "0.8 0.4 0");
  EXPECT_FLOAT_EQ(P->FdTransparency->Value(), 0.75f);
  // The default material follows the switch as well.
  EXPECT_NE(dynamic_cast<TPhysicalMaterialNode*>(AppearanceAt(Physical.get(), 1)->FdMaterial->Value()), nullptr);
}

// A bad MTL statement ends the OBJ load with an exception, while a library that cannot be found
// leaves a warning and the load goes on.
TEST_F(ObjTest, MtlErrorsAndMissingLibraries) {
  WriteFile(Dir / "early.mtl", "# no name yet\nKd 1 0 0\n");
  WriteFile(Dir / "named.mtl", "newmtl A\n");
  WriteFile(Dir / "map.mtl", "map_Pr r.png\n");
  EXPECT_EQ(ThrownMessage<EInvalidOBJFile>([&] { Load("e.obj", "mtllib early.mtl\n"); }),
            "Material not named yet, but it's diffuse color (Kd) specified");
  // Each library starts without a name, also after another library.
  EXPECT_EQ(ThrownMessage<EInvalidOBJFile>([&] { Load("e.obj", "mtllib named.mtl\nmtllib map.mtl\n"); }),
            "Material not named yet, but it's roughness map (map_Pr) specified");

  TWarnings W;
  std::unique_ptr<TX3DRootNode> Root = Load("missing.obj",
                                            "mtllib nowhere.mtl\nv 0 0 0\nusemtl A\nf 1 1 1\nusemtl B\nf 1 1 1\n");
  EXPECT_EQ(Root->FdChildren->Count(), 1);  // both faces without material: one run
  // Counts by category alone, whatever the message says; the comparison adds 1 or 0.
  int Library = 0;
  for (const auto& [C, M] : W.Items) Library += C == "Wavefront OBJ Material";
  EXPECT_EQ(Library, 1);
  // Both names are reported, although the second one starts no new shape.
  EXPECT_EQ(WarningsOf(W, "Wavefront OBJ", "Unknown material name \"A\""), 1);
  EXPECT_EQ(WarningsOf(W, "Wavefront OBJ", "Unknown material name \"B\""), 1);
}

// The five materials are used in file order, so shape numbers 0 to 4 in the checks stand for
// Scaled, ShortScale, Clamped, Upper and Replaced.
TEST_F(ObjTest, TextureStatementsAndOptions) {
  WriteFile(Dir / "tex.mtl",
            "newmtl Scaled\nmap_Kd -s 2 2 1 -o 0.5 0 0 d.png\nbump -s 3 3 3 n.png\n"
            "newmtl ShortScale\nmap_Kd -s 2 tex.png\n"
            "newmtl Clamped\nmap_Kd -clamp on -blendu off -cc maybe -mm 0 1 -boost 2 first.png second.png\n"
            "newmtl Upper\nmap_Kd -CLAMP on\n"
            "newmtl Replaced\nmap_Kd -s 5 5 5 old.png\nmap_Kd new.png\n");
  TWarnings W;
  std::unique_ptr<TX3DRootNode> Root = Load("tex.obj",
                                            "mtllib tex.mtl\nv 0 0 0\nusemtl Scaled\nf 1 1 1\nusemtl ShortScale\n"
                                            "f 1 1 1\nusemtl Clamped\nf 1 1 1\nusemtl Upper\nf 1 1 1\n"
                                            "usemtl Replaced\nf 1 1 1\n");
  ASSERT_EQ(Root->FdChildren->Count(), 5);
  // Gives null when the material has no diffuse image texture, since a dynamic_cast of null is
  // null. The material itself must be a TMaterialNode.
  auto Texture = [&](int32_t I) {
    auto* M = dynamic_cast<TMaterialNode*>(AppearanceAt(Root.get(), I)->FdMaterial->Value());
    return dynamic_cast<TImageTextureNode*>(M->FdDiffuseTexture->Value());
  };
  // Null here means that the appearance has no 3D texture transform.
  auto Transform = [&](int32_t I) {
    return dynamic_cast<TTextureTransform3DNode*>(AppearanceAt(Root.get(), I)->FdTextureTransform->Value());
  };
  ASSERT_NE(Transform(0), nullptr);
  // The appearance holds one transform for its textures, so the diffuse scale 2 2 1 is kept and
  // the 3 3 3 of the bump map gives way with the warning checked below.
  EXPECT_EQ(Vec(Transform(0)->FdScale->Value()), "2 2 1");
  EXPECT_EQ(Vec(Transform(0)->FdTranslation->Value()), "0.5 0 0");
  EXPECT_EQ(Texture(0)->FdUrl->Items()[0], "d.png");
  EXPECT_TRUE(Texture(0)->FdRepeatS->Value());
  // The bump statement fills the normal texture.
  auto* Normal = dynamic_cast<TMaterialNode*>(AppearanceAt(Root.get(), 0)->FdMaterial->Value())->FdNormalTexture->Value();
  ASSERT_NE(dynamic_cast<TImageTextureNode*>(Normal), nullptr);
  EXPECT_EQ(WarningsOf(W, "",
                       "OBJ texture transformation that differs for diffuse and normalMap is not supported; we will "
                       "apply the same transformation for diffuse and normalMap."),
            1);
  // "-s 2 tex.png": the file name is taken as the second scale value, no URL is left.
  EXPECT_EQ(Texture(1), nullptr);
  // The scale goes with the texture: without a URL no transform is made either.
  EXPECT_EQ(Transform(1), nullptr);
  // "-clamp on": no repeat; the second name replaces the first with a warning.
  ASSERT_NE(Texture(2), nullptr);
  EXPECT_FALSE(Texture(2)->FdRepeatS->Value());
  EXPECT_FALSE(Texture(2)->FdRepeatT->Value());
  // The values after -mm and -boost must be consumed with their options. Left over, "0", "1" and
  // "2" would be taken as file names and bring more URL warnings.
  EXPECT_EQ(Texture(2)->FdUrl->Items()[0], "second.png");
  // A bad on/off value costs a warning, and the options after it are still read.
  EXPECT_EQ(WarningsOf(W, "", "Expected \"on\" of \"off\", got \"maybe\""), 1);
  EXPECT_EQ(WarningsOf(W, "", "Texture line contains more than one URL (submit a TVL bug): \"first.png\", \"second.png\""),
            1);
  // Options are case-sensitive: "-CLAMP" is a file name, then "on" another one.
  EXPECT_EQ(Texture(3)->FdUrl->Items()[0], "on");
  // With "-CLAMP" taken as a name, no clamping was asked for and the texture still repeats.
  EXPECT_TRUE(Texture(3)->FdRepeatS->Value());
  // A second statement replaces the first whole (its scale too).
  EXPECT_EQ(Texture(4)->FdUrl->Items()[0], "new.png");
  EXPECT_EQ(Transform(4), nullptr);
}

// The MTL file lies in materials, the image in textures and the OBJ file above both, with the
// image name also differing in case.
TEST_F(ObjTest, TexturesAreFoundBesideTheObjFile) {
  std::filesystem::create_directories(Dir / "materials");
  std::filesystem::create_directories(Dir / "textures");
  // An empty file is enough, because the checks concern the URL and not the pixels.
  WriteFile(Dir / "textures/Wood.png", "");
  WriteFile(Dir / "materials/wood.mtl", "newmtl W\nmap_Kd wood.png\n");
  TWarnings W;
  std::unique_ptr<TX3DRootNode> Root = Load("wood.obj", "mtllib materials/wood.mtl\nv 0 0 0\nusemtl W\nf 1 1 1\n");
  auto* M = dynamic_cast<TMaterialNode*>(AppearanceAt(Root.get())->FdMaterial->Value());
  auto* T = dynamic_cast<TImageTextureNode*>(M->FdDiffuseTexture->Value());
  ASSERT_NE(T, nullptr);
  // (Where names ignore case, Windows, the name as written is the file's.)
  const std::string Found = tavrel::platform::FileNamesIgnoreCase ? "textures/wood.png" : "textures/Wood.png";
  // The URL is relative to the directory of the OBJ file, not to that of the library which named
  // the image.
  EXPECT_EQ(T->FdUrl->Items()[0], Found);
  // The base has to match that relative form; with the library as base, the path would lead into
  // materials/textures.
  EXPECT_EQ(T->BaseUrl(), Url("wood.obj"));
  EXPECT_EQ(WarningsOf(W, "Texture", "Exact texture URL \"wood.png\" not found, using instead \"" + Found + "\""), 1);
}

TEST_F(ObjTest, DamagedFilesFailCleanly) {
  // Written once and left intact: the damage below is done to the OBJ text alone.
  WriteFile(Dir / "d.mtl", "newmtl A\nKa 0.2 0.2 0.2\nKd 1 0.5 0\nNs 10\nd 0.5\nmap_Kd -s 2 2 1 -clamp on t.png\n");
  // Mixes positions of three, four and six components, a NaN, relative indices and three kinds of
  // runs, so that damage can fall in many branches of the reader.
  const std::string Obj =
      "mtllib d.mtl\nv 0 0 0\nv 1 0 0 1 1 1\nv 1 1 0 2\nv 0 1 0\nvt 0 0\nvt 1 0\nvt nan 1\nvn 0 0 1\n"
      "usemtl A\nf 1/1/1 2/2/1 3/3/1 4/3/1\nf -1 -2 -3\nusemtl (null)\nf 1//1 2//1 3//1\n";
  // The URL lies in the test directory, so copies whose mtllib line survives still find d.mtl.
  ExpectDamagedCopiesFailCleanly(Obj, [&](const std::string& Data) { LoadBytes(Data, Url("d.obj"), "application/x-wavefront-obj"); });
}

// The index lists of every shape, "coord / texCoord / normal" per shape, shapes joined by " | ".
std::string ObjIndices(TX3DRootNode* Root) {
  // Needs an indexed face set in every child of Root, as the lists are read without a null check.
  std::string Result;
  // Puts blanks between numbers only. An empty list gives empty text, which is why expected
  // strings contain "/  /".
  auto Join = [](const TInt32List& List) {
    std::string S;
    for (int32_t I : List) S += (S.empty() ? "" : " ") + std::to_string(I);
    return S;
  };
  for (int32_t I = 0; I < Root->FdChildren->Count(); ++I) {
    TIndexedFaceSetNode* F = Faces(Root, I);
    Result += (I ? " | " : "") + Join(F->FdCoordIndex->Items()) + " / " + Join(F->FdTexCoordIndex->Items()) + " / " +
              Join(F->FdNormalIndex->Items());
  }
  return Result;
}

// An OBJ text and what ObjIndices must return for it. The second file, "f 3 2 1" without texture
// coordinates or normals, gives "2 1 0 -1" and two empty lists.
struct TObjIndicesCase {
  const char* Text;
  const char* Indices;
};
// Files of different sizes and runs: their index lists are kept in storage that the next load of
// the same thread reuses.
const TObjIndicesCase ObjIndicesCases[] = {
    {"v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 1\nvn 0 0 1\n"
     "f 1/1/1 2/2/1 3/2/1 4/1/1\nf 4/2/1 3/1/1 2/1/1\nf 1/1/1 3/2/1 4/2/1\n",
     "0 1 2 3 -1 3 2 1 -1 0 2 3 -1 / 0 1 1 0 -1 1 0 0 -1 0 1 1 -1 / 0 0 0 0 -1 0 0 0 -1 0 0 0 -1"},
    {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 3 2 1\n", "2 1 0 -1 /  / "},
    {"v 0 0 0\nv 1 0 0\nv 1 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\nf 1 3 2\nf 2//1 1//1 3//1\n",
     "0 1 2 -1 /  / 0 0 0 -1 | 0 2 1 -1 /  /  | 1 0 2 -1 /  / 0 0 0 -1"},
};

// A second load of the thread shows nothing of the first, whichever is longer; the big file read
// again after the others gives what it gave first.
TEST_F(ObjTest, LoadsInARowKeepNothingOfEachOther) {
  // Loads run in the order 0 1 2 0 1 2. The second round puts the largest file after the smaller
  // ones, so both growing and shrinking lists follow used storage.
  for (size_t Round = 0; Round < 2; ++Round)
    for (size_t I = 0; I < std::size(ObjIndicesCases); ++I) {
      const std::unique_ptr<TX3DRootNode> Root = Load("row.obj", ObjIndicesCases[I].Text);
      EXPECT_EQ(ObjIndices(Root.get()), ObjIndicesCases[I].Indices) << "round " << Round << ", file " << I;
    }
}

// Two threads loading different files at once: each thread's storage is its own.
TEST_F(ObjTest, LoadsOnTwoThreadsKeepTheirOwnIndices) {
  // Both threads add to these, hence atomics. They outlive the threads, which hold them by
  // reference until joined.
  std::atomic<int> Wrong{0}, Failed{0};
  auto Loads = [&](size_t First) {
    // An exception that left a thread's function would call std::terminate and end the whole test
    // program, so it is counted instead.
    try {
      for (int Round = 0; Round < 1000; ++Round) {
        // With starts 0 and 1 and three files, the threads work on different files in rounds of
        // equal number: round 2 takes file 2 on one and file 0 on the other.
        const TObjIndicesCase& Case = ObjIndicesCases[(First + static_cast<size_t>(Round)) % std::size(ObjIndicesCases)];
        // Declared before the stream and so destroyed after it, which keeps the bytes valid while
        // the stream is in use.
        const std::string Text = Case.Text;
        TReadOnlyMemoryStream Stream(Text.data(), static_cast<int64_t>(Text.size()));
        // Calls the loader directly, so the repeated work is the parsing itself rather than file
        // access.
        const std::unique_ptr<TX3DRootNode> Root(LoadWavefrontObj(Stream, Url("thread.obj")));
        if (ObjIndices(Root.get()) != Case.Indices) ++Wrong;
      }
    } catch (...) {
      ++Failed;
    }
  };
  // The second argument is First, the file at which the thread starts.
  std::thread A(Loads, 0), B(Loads, 1);
  // Both joins must come before the counters are read; they also make the final values visible
  // here.
  A.join();
  B.join();
  EXPECT_EQ(Wrong, 0);
  EXPECT_EQ(Failed, 0);
}

}  // namespace
}  // namespace loaderstest
