// The 3D Studio reader: the chunk parser's errors, the conversion (viewpoints, lights, one
// appearance per material and one shape per run of equal materials), the camera up vector,
// and damaged files.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>

#include "files/TavrelInternalFilesPlatform.h"
#include "BinaryModelsTestUtils.h"
#include "LoadersTestUtils.h"
#include "base/TavrelStreams.h"
#include "loaders/formats/X3DLoadInternal3DS.h"
#include "math/TavrelVectorGeometry.h"

namespace loaderstest {
namespace {

// Needs the registered formats as well as the node classes, because one test loads through
// LoadNode; the temporary directory serves that test too.
struct Load3DSTest : LoadersTest {};

std::unique_ptr<TX3DRootNode> Load3dsBytes(const std::string& Bytes, const std::string& BaseUrl = "file:///m/a.3ds") {
  // The stream lives only during the call, so the loader must have read everything it needs when
  // it returns.
  TReadOnlyMemoryStream Stream(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  return std::unique_ptr<TX3DRootNode>(Load3DS(Stream, BaseUrl));
}

// A triangle mesh "Box01" of four vertices.
const std::vector<T3dsVertex> Quad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

TEST_F(Load3DSTest, ContentErrorsRaiseInvalid3dsFileWithTheirMessages) {
  // A chunk in the editor whose length field is 5.
  const std::string ShortChunk = std::string("\x10\x41\x05\x00\x00\x00", 6);
  // Ids and lengths are stored low byte first: 10 41 is 0x4110 and 05 00 00 00 is 5, below the 6
  // bytes of the header itself. The strings are built with an explicit size because they contain
  // zero bytes.
  struct TCase {
    const char* Name;
    std::string File;
    // Compared in full, so the object, material or chunk named in the message is checked too. A
    // vertex count of 3 followed by one vertex, for example, leaves 14 bytes where 38 are needed,
    // and the message must name chunk 0x4110.
    std::string Message;
  } Cases[] = {
      {"other first chunk", T3dsChunk(0x3D3D).Bytes(), "First chunk id <> CHUNK_MAIN"},
      {"duplicate material", File3ds({Material3ds("Wood"), Material3ds("Wood")}), "Duplicate material Wood specification"},
      {"material without name", File3ds({Material3ds("", {ColorF3ds(0xA020, 1, 0, 0)})}), "Unnamed material"},
      {"only unknown chunks", File3ds({Object3ds("Box01", {T3dsChunk(0x4710).U32(1), T3dsChunk(0x4010)})}),
       "No object recorded under the name Box01"},
      {"fewer mapping coordinates",
       File3ds({Object3ds("Box01", {T3dsChunk(0x4100, {VertList3ds(Quad), MapList3ds({{0, 0}, {1, 0}})})})}),
       "Different VertexCount info for 3ds object Box01"},
      {"mapping coordinates first",
       File3ds({Object3ds("Box01", {T3dsChunk(0x4100, {MapList3ds({{0, 0}}), VertList3ds(Quad)})})}),
       "Different VertexCount info for 3ds object Box01"},
      {"two face lists",
       File3ds({Object3ds("Box01", {T3dsChunk(0x4100, {VertList3ds(Quad), FaceList3ds({{0, 1, 2}}),
                                                       FaceList3ds({{0, 2, 3}})})})}),
       "Duplicate faces specification for 3ds object Box01"},
      {"face number beyond the faces",
       File3ds({Trimesh3ds("Box01", Quad, {{0, 1, 2}}, {{"Wood", {1}}}), Material3ds("Wood")}),
       "Invalid face number for material Wood"},
      {"face given two materials",
       File3ds({Trimesh3ds("Box01", Quad, {{0, 1, 2}}, {{"Wood", {0}}, {"Stone", {0}}}), Material3ds("Wood"),
                Material3ds("Stone")}),
       "Duplicate material specification for face"},
      {"vertices beyond their chunk",
       File3ds({Object3ds("Box01", {T3dsChunk(0x4100, {T3dsChunk(0x4110).U16(3).Vec3(0, 0, 0)})})}),
       "3DS chunk 0x4110 is too short for its content"},
      {"chunk shorter than its header", T3dsChunk(0x4D4D, {T3dsChunk(0x3D3D).Raw(ShortChunk)}).Bytes(),
       "3DS chunk 0x4110 has length 5, less than its header"},
      {"chunk past its parent", T3dsChunk(0x4D4D).Raw(std::string("\x3D\x3D\x40\x00\x00\x00", 6)).Bytes(),
       "3DS chunk 0x3D3D (length 64) runs past the end of its parent chunk"},
  };
  for (const TCase& C : Cases) {
    // The time limit catches a reader that stops advancing on a bad length instead of reporting
    // it.
    const auto Start = std::chrono::steady_clock::now();
    EXPECT_EQ(ThrownMessage<EInvalid3dsFile>([&] { Load3dsBytes(C.File); }), C.Message) << C.Name;
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(2)) << C.Name;
  }
}

TEST_F(Load3DSTest, UndefinedMaterialFailsOnlyAfterTheWholeFileIsRead) {
  // The mesh uses "Stone", which neither file below defines. A material may come after the meshes
  // that use it, so the reader cannot tell that a name is undefined until all chunks are read.
  const T3dsChunk Mesh = Trimesh3ds("Box01", Quad, {{0, 1, 2}}, {{"Stone", {0}}});
  EXPECT_EQ(ThrownMessage<EMaterialNotInitialized>([&] { Load3dsBytes(File3ds({Mesh, Material3ds("Wood")})); }),
            "Material \"Stone\" used but does not exist");
  // A content error after the mesh is met first: the material check comes last.
  EXPECT_EQ(ThrownMessage<EInvalid3dsFile>(
                [&] { Load3dsBytes(File3ds({Mesh, Material3ds("Wood"), Material3ds("Wood")})); }),
            "Duplicate material Wood specification");
}

TEST_F(Load3DSTest, ConversionMakesViewpointsLightsThenShapesPerMaterialRun) {
  // Must be in place before the load, since the warning checked at the end is given during it.
  x3dtest::TWarnings Warnings;
  // The file is built so that each object and material shows one rule: a split mesh, a mesh
  // without material, one without faces, three kinds of light, and materials that are complete,
  // bump only and unused.
  const std::string File = File3ds({
      // Faces A, A, B, A; the material chunks come after the mesh.
      Trimesh3ds("Box01", Quad, {{0, 1, 2}, {0, 2, 3}, {1, 2, 3}, {3, 2, 1}}, {{"A", {0, 1, 3}}, {"B", {2}}},
                 {{0, 0}, {1, 0}, {1, 1}, {0, 1}}),
      Trimesh3ds("Bare", Quad, {{0, 1, 2}}),
      Trimesh3ds("NoFaces", Quad, {}),
      Object3ds("Lamp", {T3dsChunk(0x4600).Vec3(1, 2, 3)}),
      Object3ds("Spot", {T3dsChunk(0x4600).Vec3(0, 0, 0).Add(T3dsChunk(0x4610).Vec3(0, 0, 0).F32(1).F32(2))}),
      Object3ds("Sun", {T3dsChunk(0x4600).Vec3(0, 0, 9).Add(T3dsChunk(0x0011).Raw(std::string("\xFF\x00\x33", 3)))}),
      Camera3ds("Cam", {0, -10, 0}, {0, 0, 0}, 0),
      Material3ds("A", {ColorF3ds(0xA010, 0.1f, 0.2f, 0.3f), ColorF3ds(0xA020, 0.2f, 0.4f, 0),
                        Percent3ds(0xA050, 150), T3dsChunk(0xA040, {T3dsChunk(0x0031).F32(0.9f)}),
                        Map3ds(0xA200, "wood.jpg", 2, 3), Map3ds(0xA230, "bump.jpg", 2, 3)}),
      Material3ds("B", {Map3ds(0xA230, "bump.jpg")}),
      Material3ds("Unused", {Map3ds(0xA200, "x.jpg", 1, 1), Map3ds(0xA230, "y.jpg", 5, 5)}),
  });
  std::unique_ptr<TX3DRootNode> Root = Load3dsBytes(File);
  EXPECT_TRUE(Root->HasForceVersion);
  EXPECT_EQ(Root->ForceVersion, (TX3DVersion{4, 1}));

  // Viewpoints, then lights, then shapes: 3 for Box01, 1 for Bare, none for NoFaces.
  const TMFNode& C = *Root->FdChildren;
  // One camera, three lights and four shapes. Their order does not follow the file, where the
  // meshes come first.
  ASSERT_EQ(C.Count(), 1 + 3 + 4);
  EXPECT_EQ(C.Items(0)->X3DName(), "Camera_Cam");
  // The spotlight becomes a point light like the others.
  for (int I = 1; I <= 3; ++I) EXPECT_NE(dynamic_cast<TPointLightNode*>(C.Items(I)), nullptr) << I;
  for (int I = 4; I < 8; ++I) ASSERT_NE(dynamic_cast<TShapeNode*>(C.Items(I)), nullptr) << I;

  auto* Lamp = static_cast<TPointLightNode*>(C.Items(1));
  EXPECT_EQ(Lamp->X3DName(), "Light_Lamp");
  EXPECT_TRUE(Lamp->FdOn->Value());
  EXPECT_EQ(Vec(Lamp->FdLocation->Value()), "1 2 3");
  // Neither Lamp nor Spot has a colour chunk, and a light without one comes out black, not white.
  EXPECT_EQ(Vec(Lamp->FdColor->Value()), "0 0 0");
  EXPECT_EQ(Vec(static_cast<TPointLightNode*>(C.Items(2))->FdColor->Value()), "0 0 0");
  // The colour is given in bytes, which are divided by 255: FF is 1, 00 is 0 and 33 is 51 / 255 =
  // 0.2.
  const TVector3 Sun = static_cast<TPointLightNode*>(C.Items(3))->FdColor->Value();
  EXPECT_EQ(Vec(Sun), Vec(TVector3(1, 0, 0.2f)));

  // The plain casts here rely on the ASSERT above, which has shown that items 4 to 7 are shapes.
  auto Shape = [&](int I) { return static_cast<TShapeNode*>(C.Items(I)); };
  auto Faces = [&](int I) { return static_cast<TIndexedFaceSetNode*>(Shape(I)->FdGeometry->Value()); };
  // Each face ends in -1. Faces 0 and 1 form one run of A; face 3 also has A but comes after B, so
  // it gets a shape of its own and the order of the faces is kept.
  std::vector<int32_t> Runs[] = {{0, 1, 2, -1, 0, 2, 3, -1}, {1, 2, 3, -1}, {3, 2, 1, -1}, {0, 1, 2, -1}};
  for (int I = 0; I < 4; ++I) {
    const TIndexedFaceSetNode* F = Faces(4 + I);
    EXPECT_EQ(ListItems(F->FdCoordIndex->Items()), Runs[I]) << I;
    // With an empty texCoordIndex X3D uses coordIndex for the texture coordinates too, which fits
    // because the file has one pair per vertex.
    EXPECT_EQ(F->FdTexCoordIndex->Count(), 0);
    EXPECT_FLOAT_EQ(F->FdCreaseAngle->Value(), 0.5f);
    EXPECT_FALSE(F->FdSolid->Value());
  }
  // Box01's three face sets share one coordinate and one texture coordinate node.
  EXPECT_EQ(Faces(4)->FdCoord->Value()->X3DName(), "Coord_Trimesh_Box01");
  // Pointer equality: the shapes of a mesh refer to one node, so the vertices are not repeated for
  // each material run.
  EXPECT_EQ(Faces(4)->FdCoord->Value(), Faces(6)->FdCoord->Value());
  EXPECT_EQ(Faces(5)->FdTexCoord->Value()->X3DName(), "TexCoord_Trimesh_Box01");
  // Bare was written without mapping coordinates, so it gets no node at all rather than an empty
  // one.
  EXPECT_EQ(Faces(7)->FdTexCoord->Value(), nullptr);
  // A mesh without faces leaves no shape and no coordinate node either.
  EXPECT_EQ(Named(Root.get(), "Coord_Trimesh_NoFaces"), nullptr);

  // Materials: A shared by the first and third shapes; B without texture; Unused gone.
  auto* A = dynamic_cast<TAppearanceNode*>(Shape(4)->FdAppearance->Value());
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->X3DName(), "Material_A");
  // The same node, not an equal copy, although the two runs are apart.
  EXPECT_EQ(Shape(6)->FdAppearance->Value(), A);
  EXPECT_EQ(Shape(5)->FdAppearance->Value()->X3DName(), "Material_B");
  // Faces that no material names give a shape without an appearance.
  EXPECT_EQ(Shape(7)->FdAppearance->Value(), nullptr);
  EXPECT_EQ(Named(Root.get(), "Material_Unused"), nullptr);

  auto* M = static_cast<TMaterialNode*>(A->FdMaterial->Value());
  EXPECT_EQ(Vec(M->FdDiffuseColor->Value()), Vec(TVector3(0.2f, 0.4f, 0)));
  // The mean of ambient over diffuse for each channel: 0.1 / 0.2 and 0.2 / 0.4 are both 0.5. Blue
  // has a diffuse of 0 and counts as 0, which avoids a division by zero, so the result is 1 / 3.
  EXPECT_FLOAT_EQ(M->FdAmbientIntensity->Value(), (0.5f + 0.5f + 0) / 3);
  // 1.5 is above the range of the field and is cut to 1.
  EXPECT_FLOAT_EQ(M->FdTransparency->Value(), 1.0f);  // 150 percent
  // The value is the X3D default, which stays because the percentage in the file is skipped.
  EXPECT_FLOAT_EQ(M->FdShininess->Value(), 0.2f);     // a float percentage is not read
  auto* Texture = static_cast<TImageTextureNode*>(A->FdTexture->Value());
  EXPECT_EQ(Texture->FdUrl->Items().ToArray(), std::vector<std::string>{"wood.jpg"});
  auto* Transform = static_cast<TTextureTransformNode*>(A->FdTextureTransform->Value());
  // Map3ds was given 2 and then 3, and they arrive as X = 3 and Y = 2.
  EXPECT_EQ(Transform->FdScale->Value().ToString(), TVector2(3, 2).ToString());
  EXPECT_NE(A->FdNormalMap->Value(), nullptr);

  auto* B = static_cast<TAppearanceNode*>(Shape(5)->FdAppearance->Value());
  EXPECT_EQ(B->FdTexture->Value(), nullptr);
  // B names a bump map but no diffuse texture, and then the bump map is not used either.
  EXPECT_EQ(B->FdNormalMap->Value(), nullptr);

  // The unused material's maps differ in scale: one warning, though it is freed.
  ASSERT_EQ(Warnings.Count(), 1u);
  EXPECT_EQ(Warnings.Last(),
            "VRML/X3D|Texture scale for diffuse and normal (bump) maps is different in the 3DS file. Currently this is "
            "not correctly handled when converting to X3D");
}

// The up vector of a loaded camera in the scene's coordinates.
TVector3 CameraUp(TX3DNode* Top) {
  // Top is either the viewpoint itself or the Transform wrapped around it; one of the two casts
  // gives nullptr. For any other node Viewpoint would stay null and GetView would fail.
  auto* Viewpoint = dynamic_cast<TViewpointNode*>(Top);
  auto* Wrapper = dynamic_cast<TTransformNode*>(Top);
  if (Wrapper) Viewpoint = dynamic_cast<TViewpointNode*>(Wrapper->FdChildren->Items(0));
  TVector3 Position, Direction, Up, GravityUp;
  Viewpoint->GetView(Position, Direction, Up, GravityUp);
  // GetView answers in the viewpoint's own coordinates. Up is a direction, so only the wrapper's
  // rotation has to be applied and its translation does not matter.
  if (Wrapper) Up = RotatePointAroundAxisRad(Wrapper->FdRotation->Angle(), Up, Wrapper->FdRotation->Axis());
  return Up;
}

TEST_F(Load3DSTest, CameraUpIsZOrYAlongZThenTurnedByTheBank) {
  // The direction is Target - Pos. The first case looks along +Y and takes +Z as up; the next two
  // look along +Z and -Z, where +Z cannot serve as up, and take +Y. Bank is in degrees.
  struct TCase {
    T3dsVertex Pos, Target;
    float Bank;
    TVector3 Up;
  } Cases[] = {
      {{0, -5, 0}, {0, 0, 0}, 0, {0, 0, 1}},
      {{0, 0, 0}, {0, 0, 5}, 0, {0, 1, 0}},
      {{0, 0, 5}, {0, 0, 0}, 0, {0, 1, 0}},
      // A quarter turn around the direction +Y takes +Z to +X.
      {{0, -5, 0}, {0, 0, 0}, 90, {1, 0, 0}},
      // ... and around -Z, +Y to +X.
      {{0, 0, 5}, {0, 0, 0}, 90, {1, 0, 0}},
  };
  for (const TCase& Case : Cases) {
    std::unique_ptr<TX3DRootNode> Root = Load3dsBytes(File3ds({Camera3ds("C", Case.Pos, Case.Target, Case.Bank)}));
    ASSERT_EQ(Root->FdChildren->Count(), 1);
    const TVector3 Up = CameraUp(Root->FdChildren->Items(0));
    // The length of the difference covers all three components at once and leaves room for the
    // rounding of the rotations.
    EXPECT_LT((Up - Case.Up).Length(), 1e-4f) << Vec(Up) << " expected " << Vec(Case.Up);
  }
}

TEST_F(Load3DSTest, RegisteredFormatLoadsByExtensionAndFindsTexturesNextToTheModel) {
  const TModelFormat* F = FindModelFormat("IMAGE/X-3DS");
  ASSERT_NE(F, nullptr);
  EXPECT_TRUE(F->ForceMemoryStream);
  EXPECT_EQ(F->Row, 3);
  EXPECT_EQ(F->FileFilterName, "3D Studio (*.3ds)");
  EXPECT_EQ(F->Extensions, std::vector<std::string>{".3ds"});
  std::filesystem::create_directory(Dir / "textures");
  // The empty file is enough, because loading the model only has to find it by name. It differs
  // from the name in the model in its directory and in letter case.
  WriteFile(Dir / "textures/Wood.JPG", "");
  // The model gives a full path on another machine's drive. Only the last part, wood.jpg, can be
  // matched, and it is found in the textures directory beside the model.
  WriteFile(Dir / "box.3ds", File3ds({Trimesh3ds("Box01", Quad, {{0, 1, 2}}, {{"A", {0}}}),
                                      Material3ds("A", {Map3ds(0xA200, "C:\\maps\\wood.jpg")})}));
  // Goes through the registered formats, unlike the other tests here, which call Load3DS directly.
  std::unique_ptr<TX3DRootNode> Root(LoadNode(Url("box.3ds")));
  auto* Shape = dynamic_cast<TShapeNode*>(Root->FdChildren->Items(0));
  ASSERT_NE(Shape, nullptr);
  auto* Texture = static_cast<TImageTextureNode*>(static_cast<TAppearanceNode*>(Shape->FdAppearance->Value())->FdTexture->Value());
  // (Where names ignore case, Windows, the name as written is the file's.)
  EXPECT_EQ(Texture->FdUrl->Items().ToArray(),
            std::vector<std::string>{tavrel::platform::FileNamesIgnoreCase ? "textures/wood.jpg" : "textures/Wood.JPG"});
  // The texture's URL is relative, so it needs the model's address as its base to be resolved.
  EXPECT_EQ(Texture->BaseUrl(), Url("box.3ds"));
}

TEST_F(Load3DSTest, DamagedFilesEndInContentOrReadErrors) {
  // Has meshes, mapping coordinates, a light, a banked camera and both kinds of map, so that the
  // damage can reach many branches of the reader.
  const std::string Good = File3ds({
      Trimesh3ds("Box01", Quad, {{0, 1, 2}, {0, 2, 3}}, {{"A", {0}}, {"B", {1}}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}),
      Object3ds("Lamp", {T3dsChunk(0x4600).Vec3(1, 2, 3).Add(ColorF3ds(0x0010, 1, 1, 1))}),
      Camera3ds("Cam", {0, -10, 0}, {0, 0, 0}, 30),
      Material3ds("A", {ColorF3ds(0xA020, 1, 0, 0), Percent3ds(0xA040, 50), Map3ds(0xA200, "a.jpg", 2, 3)}),
      Material3ds("B", {Map3ds(0xA230, "b.jpg")}),
  });
  // If the undamaged file did not load, the counts below would say nothing about the damage.
  ASSERT_NO_THROW(Load3dsBytes(Good));
  // The fixed seed gives the same damaged files in each run, so a failure can be repeated.
  std::mt19937 Random(3);
  int Loaded = 0, Failed = 0;
  // Only these two exceptions count as a proper refusal; any other one leaves the lambda and fails
  // the test. A file that loads has its graph freed at once, since the result is dropped.
  auto Try = [&](const std::string& Bytes) {
    try {
      Load3dsBytes(Bytes);
      ++Loaded;
    } catch (const EInvalid3dsFile&) {
      ++Failed;
    } catch (const EReadError&) {
      ++Failed;
    }
  };
  const auto Start = std::chrono::steady_clock::now();
  // Cuts the file at every third length, beginning with an empty file, so most cuts fall inside a
  // header or a value.
  for (size_t Size = 0; Size < Good.size(); Size += 3) Try(Good.substr(0, Size));
  for (int I = 0; I < 3000; ++I) {
    std::string Bytes = Good;
    // Changes one, two or three bytes in turn: I = 0 gives 1, I = 4 gives 2 and I = 5 gives 3. A
    // new byte can happen to equal the old one.
    for (int Flips = 1 + I % 3; Flips > 0; --Flips)
      Bytes[Random() % Bytes.size()] = static_cast<char>(Random() % 256);
    Try(Bytes);
  }
  // A damaged count or length must not lead to very long loops; the limit is for all the files
  // together.
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(60));
  // Both outcomes must be frequent: a reader that refused everything, or one that noticed nothing,
  // would otherwise pass.
  EXPECT_GT(Failed, 100);
  EXPECT_GT(Loaded, 100);
}

// The reader's storage is reused from one load to the next: a second file of fewer faces,
// without materials or texture coordinates, shows nothing of the first.
TEST_F(Load3DSTest, SecondLoadSeesNothingOfTheFirst) {
  const std::vector<T3dsFace> Faces(40, T3dsFace{0, 1, 2});
  std::vector<uint16_t> All(40);
  // Gives all 40 faces the material "M", so that the first load fills the storage for materials as
  // far as that for faces.
  for (uint16_t I = 0; I < 40; ++I) All[I] = I;
  const std::string First = File3ds({
      Trimesh3ds("First", {{5, 5, 5}, {6, 5, 5}, {6, 6, 5}, {5, 6, 5}}, Faces, {{"M", All}},
                 {{0.5f, 0.5f}, {1, 0}, {1, 1}, {0, 1}}),
      Material3ds("M", {ColorF3ds(0xA020, 1, 0, 0)}),
  });
  // Differs from the first file wherever something left over could show: one face instead of 40,
  // three vertices instead of four, other positions, and the corners in the order 2, 1, 0 instead
  // of 0, 1, 2.
  const std::string Second = File3ds({Trimesh3ds("Second", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{2, 1, 0}})});
  // All faces share one material and make one shape. The graph is freed at the end of this
  // statement, before the second load begins.
  ASSERT_EQ(Load3dsBytes(First)->FdChildren->Count(), 1);
  const std::unique_ptr<TX3DRootNode> Root = Load3dsBytes(Second);
  ASSERT_EQ(Root->FdChildren->Count(), 1);
  auto* Shape = static_cast<TShapeNode*>(Root->FdChildren->Items(0));
  EXPECT_EQ(Shape->FdAppearance->Value(), nullptr);
  auto* Geometry = static_cast<TIndexedFaceSetNode*>(Shape->FdGeometry->Value());
  EXPECT_EQ(ListItems(Geometry->FdCoordIndex->Items()), (std::vector<int32_t>{2, 1, 0, -1}));
  EXPECT_EQ(Geometry->FdTexCoord->Value(), nullptr);
  const TVector3List& Points = static_cast<TCoordinateNode*>(Geometry->FdCoord->Value())->FdPoint->Items();
  // Has to be an ASSERT, because the next line reads the points 0 to 2. A count of 4 would mean
  // that a vertex of the first file was left.
  ASSERT_EQ(Points.Count(), 3);
  EXPECT_EQ(Vec(Points[0]) + " " + Vec(Points[1]) + " " + Vec(Points[2]), "0 0 0 1 0 0 1 1 0");
}

}  // namespace
}  // namespace loaderstest
