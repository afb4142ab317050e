// STL: the form told by the size, binary and ASCII facets, the ASCII reader's warnings, the binary
// writer (world coordinates, header, the scene it leaves alone) and damaged files.
#include <bit>
#include <cstring>

#include "loaders/formats/FormatsTestUtils.h"
#include "loaders/formats/X3DLoadInternalSTL.h"
#include "scene/TavrelSceneCore.h"
#include "scene/TavrelShapes.h"
#include "x3d/nodes/X3DClassicReader.h"

namespace loaderstest {
namespace {

struct TStlFacet {
  TVector3 Normal;
  TVector3 Corners[3];
};

// Writes the low byte first whatever the byte order of the host, so 0x80000000 becomes the bytes
// 00 00 00 80. The cast to char keeps just the lowest eight bits of each shifted value.
void PutLe32(std::string& S, uint32_t V) {
  for (int B = 0; B < 4; ++B) S += static_cast<char>(V >> (8 * B));
}

// A binary file: the 80-byte header, the count, 50 bytes per facet.
std::string BinaryStl(const std::vector<TStlFacet>& Facets, uint32_t Count) {
  std::string S(80, ' ');
  // The count comes from the caller and not from Facets, so a test can declare more facets than
  // the file holds.
  PutLe32(S, Count);
  for (const TStlFacet& F : Facets) {
    // The normal goes first, then the corners: 4 vectors of 3 floats make 48 bytes, and the two
    // bytes added after them complete the 50.
    for (const TVector3* V : {&F.Normal, &F.Corners[0], &F.Corners[1], &F.Corners[2]})
      for (int I = 0; I < 3; ++I) PutLe32(S, std::bit_cast<uint32_t>((*V)[I]));
    S += std::string(2, '\x07');  // the attribute count is ignored
  }
  return S;
}
// Declares as many facets as it writes, so the size is 84 + 50 * n. That match is what makes the
// loader take the file as binary.
std::string BinaryStl(const std::vector<TStlFacet>& Facets) {
  return BinaryStl(Facets, static_cast<uint32_t>(Facets.size()));
}

// Two whole facets without an "endsolid", so that each test can append its own ending. The first
// has a zero normal and a line per element; the second has a CRLF, a tab and everything else on
// one line, as line breaks inside a facet must not matter. The spaces in the name need the whole
// first line to be skipped.
const std::string AsciiFacets =
    "solid name with words\n"
    "facet normal 0 0 0\n outer loop\n  vertex 0 0 0\n  vertex 1 0 0\n  vertex 0 1 0\n endloop\nendfacet\n"
    "facet normal 0 0 5\r\n\touter loop vertex 0 0 1 vertex 1 0 1 vertex 0 1 1 endloop endfacet\n";

struct StlTest : FormatsTest {
  std::unique_ptr<TX3DRootNode> LoadStlText(const std::string& Content) { return Load("m.stl", Content); }
  static TTriangleSetNode* Triangles(TX3DRootNode* Root) { return GeometryAt<TTriangleSetNode>(Root); }
  // The casts are not checked, so the root must hold a triangle set with a TCoordinateNode. The
  // reference points into the node: keep Root alive while using it.
  static const TVector3List& Points(TX3DRootNode* Root) {
    return dynamic_cast<TCoordinateNode*>(Triangles(Root)->FdCoord->Value())->FdPoint->Items();
  }
  static const TVector3List& Normals(TX3DRootNode* Root) {
    return dynamic_cast<TNormalNode*>(Triangles(Root)->FdNormal->Value())->FdVector->Items();
  }
  // SaveStl through the registry into memory.
  static std::string Save(TX3DNode* Root, const TModelSaveGenerator* Generator = nullptr) {
    TMemoryStream S;
    SaveNode(Root, S, "model/stl", Generator);
    // The writer leaves the stream just after the header and the count even when facets follow, so
    // the length has to come from Size() and not from the position.
    EXPECT_EQ(S.Position(), 84);
    return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
  }
  // Adds the header line that the classic reader needs. The caller gets a raw pointer and has to
  // wrap it or hand it to a scene.
  static TX3DRootNode* Parse(const std::string& X3DClassic) {
    const std::string Text = "#X3D V4.0 utf8\n" + X3DClassic;
    TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
    return ReadX3DClassicStream(S, "file:///tmp/scene.x3dv");
  }
};

TEST_F(StlTest, BinaryFacetsAndTheGraph) {
  // One facet for each kind of normal: zero, longer than one, and NaN. The size is 84 + 3 * 50 =
  // 234 bytes.
  const std::string File = BinaryStl({{{0, 0, 0}, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}},
                                      {{0, 3, 0}, {{1, 1, 1}, {2, 1, 1}, {1, 2, 1}}},
                                      {{NAN, 0, 0}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}});
  std::unique_ptr<TX3DRootNode> Root = LoadStlText(File);
  ASSERT_EQ(Root->FdChildren->Count(), 1);
  TTriangleSetNode* T = Triangles(Root.get());
  ASSERT_NE(T, nullptr);
  EXPECT_FALSE(T->FdNormalPerVertex->Value());
  EXPECT_NE(dynamic_cast<TMaterialNode*>(AppearanceAt(Root.get())->FdMaterial->Value()), nullptr);
  ASSERT_EQ(Points(Root.get()).Count(), 9);
  // A facet's normal is stored once per corner, so 3 facets give 9 entries and facet F owns
  // entries 3 * F to 3 * F + 2.
  ASSERT_EQ(Normals(Root.get()).Count(), 9);
  // Entry 4 is facet 1, corner 1.
  EXPECT_EQ(Vec(Points(Root.get())[4]), "2 1 1");
  // A zero normal is computed, another kept as it is (not normalised), a NaN one too.
  for (int I = 0; I < 3; ++I) {
    // Computed from the corners: (2, 0, 0) x (0, 2, 0) = (0, 0, 4), which has the unit vector 0 0
    // 1.
    EXPECT_EQ(Vec(Normals(Root.get())[I]), "0 0 1");
    EXPECT_EQ(Vec(Normals(Root.get())[3 + I]), "0 3 0");
    EXPECT_TRUE(std::isnan(Normals(Root.get())[6 + I].X));
  }

  // 84 bytes with a count of 0: binary and empty.
  TWarnings W;
  std::unique_ptr<TX3DRootNode> Empty = LoadStlText(BinaryStl({}));
  EXPECT_EQ(Points(Empty.get()).Count(), 0);
  EXPECT_EQ(Normals(Empty.get()).Count(), 0);
  EXPECT_EQ(W.Count(), 0u);
  // One byte more: ASCII, whose first line is skipped and whose next word is no "facet".
  std::unique_ptr<TX3DRootNode> Ascii = LoadStlText(BinaryStl({}) + "x");
  EXPECT_EQ(Points(Ascii.get()).Count(), 0);
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Items[0].first, "STL");
  // Just the start of the message is compared, so the test does not depend on which word the
  // reader quotes from these odd bytes.
  EXPECT_EQ(W.Items[0].second.rfind("Unexpected word \"", 0), 0u);
}

TEST_F(StlTest, TooManyTrianglesFailBeforeSizingTheLists) {
  // Three corners per facet must fit a signed 32-bit count: 715827882 * 3 = 2147483646 still does,
  // while 715827883 * 3 = 2147483649 is over the limit of 2147483647.
  const std::string File = BinaryStl({}, 715827883);
  TReadOnlyMemoryStream S(File.data(), static_cast<int64_t>(File.size()));
  TVector3List Coordinates, Normals;
  EXPECT_EQ(ThrownMessage<EReadError>([&] { ReadBinaryStl(S, Coordinates, Normals); }),
            "STL binary file declares too many triangles: 715827883 (max supported is 715827882)");
  // No capacity means that the check came before any memory was reserved for the declared count.
  EXPECT_EQ(Coordinates.Capacity(), 0);
  // Through the loader such a header is ASCII: its size does not match.
  EXPECT_TRUE(IsAsciiStl(S));
  // Telling the form must leave the stream at its start, as the reader that follows needs the file
  // from the first byte.
  EXPECT_EQ(S.Position(), 0);
  // 50 * 0x80000000 is a multiple of 2^32, so a size worked out in 32 bits would wrap to 84, match
  // this file and pass it as binary.
  const std::string Huge = BinaryStl({}, 0x80000000u);
  TWarnings W;
  EXPECT_EQ(Points(LoadStlText(Huge).get()).Count(), 0);
  EXPECT_EQ(W.Count(), 1u);
}

TEST_F(StlTest, AsciiFacetsAndTheWarningsThatEndReading) {
  TWarnings W;
  // Reading stops at "endsolid", so the broken facet after it gives neither points nor a warning.
  std::unique_ptr<TX3DRootNode> Root = LoadStlText(AsciiFacets + "endsolid name\nfacet ignored after the end");
  EXPECT_EQ(W.Count(), 0u);
  ASSERT_EQ(Points(Root.get()).Count(), 6);
  // The file says 0 0 0 here, so the normal is computed from the corners; the second facet's 0 0 5
  // is kept at its length.
  EXPECT_EQ(Vec(Normals(Root.get())[0]), "0 0 1");
  EXPECT_EQ(Vec(Normals(Root.get())[3]), "0 0 5");
  EXPECT_EQ(Vec(Points(Root.get())[5]), "0 1 1");

  // Each text stops the reader with one warning, and the facets read before it stay. Keywords are
  // case-sensitive ("FACET", "Vertex"). A facet counts once its corners are complete: a missing
  // "endfacet" still gives 9 points, while a facet that breaks off at its first corner adds none.
  const struct {
    std::string Text;
    int32_t Points;
    std::string Warning;
  } Cases[] = {
      {AsciiFacets, 6, "Unexpected word \"\" in file, expected \"facet\" or \"endsolid\""},
      {AsciiFacets + "FACET normal 0 0 1\n", 6, "Unexpected word \"FACET\" in file, expected \"facet\" or \"endsolid\""},
      {AsciiFacets + "facet normal 0 0 1 outer", 6, "Unexpected end of the file, expected \"loop\""},
      {AsciiFacets + "facet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 1 1 vertex 2 2 2 endloop facet", 9,
       "Unexpected word \"facet\" in file, expected \"endfacet\""},
      {"solid\nfacet normal 1 0 0 outer loop Vertex 0 0 0", 0, "Unexpected word \"Vertex\" in file, expected \"vertex\""},
      {"", 0, "Unexpected word \"\" in file, expected \"facet\" or \"endsolid\""},
  };
  for (const auto& C : Cases) {
    // The collector is shared by the cases, so it must be emptied for the count of 1 to hold for
    // each.
    W.Clear();
    std::unique_ptr<TX3DRootNode> R = LoadStlText(C.Text);
    EXPECT_EQ(Points(R.get()).Count(), C.Points) << C.Text;
    EXPECT_EQ(W.Count(), 1u) << C.Text;
    EXPECT_EQ(W.Last(), "STL|" + C.Warning) << C.Text;
  }
  // A malformed number is an exception and fails the load, unlike an unexpected word, which is a
  // warning.
  EXPECT_EQ(ThrownMessage<EConvertError>([&] { LoadStlText("solid\nfacet normal 0 0 x\n"); }),
            "\"x\" is an invalid float");
}

TEST_F(StlTest, SavingWritesWorldTrianglesThatReadBack) {
  // The default Box is 2 wide, so its corners lie at 10 +- 1 in X and +- 1 in Y and Z. The Switch
  // shows no child, so its box must not be written.
  std::unique_ptr<TX3DRootNode> Root(Parse("Transform { translation 10 0 0 children Shape { geometry Box { } } }\n"
                                           "Switch { whichChoice -1 children Shape { geometry Box { } } }"));
  const std::string File = Save(Root.get());
  EXPECT_EQ(Root->Scene(), nullptr);  // the temporary scene let go of it
  // Six sides of two triangles each give 12 facets, and 36 points when read back.
  ASSERT_EQ(File.size(), 84u + 12 * 50);
  EXPECT_EQ(File.substr(0, 80), "Binary STL generated by Tavrel Game Engine" + std::string(80 - 42, ' '));
  std::unique_ptr<TX3DRootNode> Back = LoadStlText(File);
  ASSERT_EQ(Points(Back.get()).Count(), 36);
  for (int32_t I = 0; I < 36; ++I) {
    const TVector3& P = Points(Back.get())[I];
    EXPECT_TRUE(std::fabs(P.X - 10) == 1 && std::fabs(P.Y) == 1 && std::fabs(P.Z) == 1) << Vec(P);
  }
  // Normals are unit and point out of the box (counter-clockwise front faces).
  for (int32_t I = 0; I < 36; I += 3) {
    const TVector3 N = Normals(Back.get())[I];
    // For a convex box the way from its centre to a triangle's centre points outwards, so an
    // outward normal has a positive dot product with it. On the side at X = 11 the normal (1, 0,
    // 0) gives 1.
    const TVector3 Center = (Points(Back.get())[I] + Points(Back.get())[I + 1] + Points(Back.get())[I + 2]) * (1.0f / 3);
    EXPECT_NEAR(N.Length(), 1, 1e-5);
    EXPECT_GT(TVector3::DotProduct(N, Center - TVector3(10, 0, 0)), 0) << I;
  }

  // Nothing active: the header and a count of 0.
  std::unique_ptr<TX3DRootNode> Hidden(Parse("Switch { whichChoice -1 children Shape { geometry Box { } } }"));
  const std::string Empty = Save(Hidden.get());
  EXPECT_EQ(Empty.size(), 84u);
  EXPECT_EQ(Empty.substr(80), std::string(4, '\0'));
}

TEST_F(StlTest, GeneratorTextIsCutToTheHeader) {
  std::unique_ptr<TX3DRootNode> Root(new TX3DRootNode());
  // The fixed prefix takes 24 of the 80 bytes, so 56 are left for the generator: 60 letters lose
  // their last 4. An empty generator falls back to the engine's name, and shorter texts are padded
  // with spaces.
  const struct {
    std::string Generator;
    std::string Header;
  } Cases[] = {
      {"", "Binary STL generated by Tavrel Game Engine"},
      {"Quillan 1.0", "Binary STL generated by Quillan 1.0"},
      {std::string(60, 'g'), "Binary STL generated by " + std::string(56, 'g')},
  };
  for (const auto& C : Cases) {
    TModelSaveGenerator G;
    G.Generator = C.Generator;
    const std::string File = Save(Root.get(), &G);
    ASSERT_EQ(File.size(), 84u);
    EXPECT_EQ(File.substr(0, 80), C.Header + std::string(80 - C.Header.size(), ' ')) << C.Generator;
  }
}

TEST_F(StlTest, SavingAGraphThatASceneShowsLeavesThatSceneAlone) {
  TX3DRootNode* Root = Parse("DEF B Shape { geometry Box { size 4 4 4 } }");
  std::unique_ptr<TTavrelSceneCore> Scene(new TTavrelSceneCore(nullptr));
  Scene->LoadFromNode(Root, true);
  ASSERT_EQ(Scene->Shapes()->TraverseList(true).Count(), 1);
  // Kept to compare by address after saving: a scene that rebuilt its shapes would hold a
  // different object.
  TShape* Shape = Scene->Shapes()->TraverseList(true)[0];

  const std::string File = Save(Root);
  EXPECT_EQ(File.size(), 84u + 12 * 50);
  // The saver uses a temporary scene for a graph without one, and that scene lets go of the nodes
  // at the end. Here the nodes must still point to the scene they had.
  EXPECT_EQ(Root->Scene(), Scene.get());
  EXPECT_EQ(Scene->RootNode(), Root);
  ASSERT_EQ(Scene->Shapes()->TraverseList(true).Count(), 1);
  EXPECT_EQ(Scene->Shapes()->TraverseList(true)[0], Shape);
  EXPECT_EQ(Named(Root, "B")->Scene(), Scene.get());
  // Its triangles are still there.
  int Triangles = 0;
  Shape->Triangulate(TTriangleEvent::FromCallable(&Triangles, [&](TShape*, const TTriangle3&, const TTriangle3&,
                                                                   const TTriangle4&, const TFaceIndex&) { ++Triangles; }),
                     true);
  EXPECT_EQ(Triangles, 12);
}

TEST_F(StlTest, DamagedFilesFailCleanly) {
  // The second facet has a zero normal, so the step that computes normals meets damaged corners
  // too. A copy whose size no longer fits its count is read as ASCII.
  const std::string Binary = BinaryStl({{{0, 0, 1}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
                                        {{0, 0, 0}, {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}}});
  for (const std::string& File : {Binary, AsciiFacets + "endsolid\n"})
    ExpectDamagedCopiesFailCleanly(File, [&](const std::string& Data) { LoadBytes(Data, Url("d.stl"), "model/stl"); });
}

}  // namespace
}  // namespace loaderstest
