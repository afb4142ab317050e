// Videoscape GEO: the three headers, polygons cut into fans, the warnings of polygon lines, the
// errors, declared counts beyond the data, and damaged files.
#include "loaders/formats/FormatsTestUtils.h"
#include "loaders/formats/X3DLoadInternalGEO.h"

namespace loaderstest {
namespace {

struct GeoTest : FormatsTest {
  TIndexedFaceSetNode* Faces(TX3DRootNode* Root) { return GeometryAt<TIndexedFaceSetNode>(Root); }
  std::vector<int32_t> CoordIndex(const std::string& Text) {
    std::unique_ptr<TX3DRootNode> Root = Load("m.geo", Text);
    return ListItems(Faces(Root.get())->FdCoordIndex->Items());
  }
};

const std::string Square = "0 0 0\n1 0 0\n1 1 0\n0 1 0\n";

TEST_F(GeoTest, HeadersAndTheGraph) {
  std::unique_ptr<TX3DRootNode> Root = Load("plain.geo", "4 1 4\n" + Square + "4 1 2 3 4 7\n");
  TIndexedFaceSetNode* F = Faces(Root.get());
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(ListItems(F->FdCoordIndex->Items()), (std::vector<int32_t>{0, 1, 2, -1, 0, 2, 3, -1}));
  EXPECT_FLOAT_EQ(F->FdCreaseAngle->Value(), 0.5f);
  EXPECT_FALSE(F->FdSolid->Value());
  auto* Coord = dynamic_cast<TCoordinateNode*>(F->FdCoord->Value());
  ASSERT_NE(Coord, nullptr);
  EXPECT_EQ(Coord->FdPoint->Items().Count(), 4);
  EXPECT_EQ(Vec(Coord->FdPoint->Items()[2]), "1 1 0");
  EXPECT_NE(dynamic_cast<TMaterialNode*>(AppearanceAt(Root.get())->FdMaterial->Value()), nullptr);
  EXPECT_EQ(Root->ForceVersion.Major, 4);

  // "3DG1" and "GOUR" in any case, blanks around them: 0-based indices to the end of the file.
  for (const std::string Header : {"3dg1", "  GOUR \t", "3DG1"})
    EXPECT_EQ(CoordIndex(Header + "\n4\n" + Square + "3 0 1 2 0xff\n4 0 1 2 3 0"),
              (std::vector<int32_t>{0, 1, 2, -1, 0, 1, 2, -1, 0, 2, 3, -1}))
        << Header;
}

TEST_F(GeoTest, WrongPolygonLinesWarnAndAreSkipped) {
  TWarnings W;
  EXPECT_EQ(CoordIndex("3DG1\r\n4\r\n" + Square + "3 0 1 2\n\n  \n2 0 1\n5 0 1 2\n3 1 2 3\n"),
            (std::vector<int32_t>{0, 1, 2, -1, 1, 2, 3, -1}));
  std::vector<std::string> Got;
  for (const auto& [C, M] : W.Items) Got.push_back(C + "|" + M);
  EXPECT_EQ(Got, (std::vector<std::string>{"GEO|Empty line", "GEO|Empty line", "GEO|Polygon with less than 3 vertexes",
                                           "GEO|Not enough vertex indexes on line"}));
  // A plain file with fewer polygon lines than it declares: one warning per missing line.
  W.Clear();
  EXPECT_EQ(CoordIndex("4 3 9\n" + Square + "3 1 2 3\n"), (std::vector<int32_t>{0, 1, 2, -1}));
  EXPECT_EQ(WarningsOf(W, "GEO", "Empty line"), 2);
}

TEST_F(GeoTest, ErrorsEndTheLoad) {
  const struct {
    std::string Text;
    std::string Message;
  } Cases[] = {
      {"4 1\n" + Square, "First GEO line should contain 3 numbers"},
      {"4 1 4 5\n" + Square, "First GEO line should contain 3 numbers"},
      {"4 x 4\n", "\"x\" is an invalid integer"},
      {"3DG1\nfour\n", "\"four\" is an invalid integer"},
      {"4 1 4\n0 0 0\n1 2 3 0.5\n", "Expected end of data when reading vector from string"},
      {"4 1 4\n0 0 0\n", "\"\" is an invalid float"},
      {"4 1 4\n" + Square + "3 1 x 3\n", "\"x\" is an invalid integer"},
      {"4 3 5\n" + Square, "Argument out of range"},
      // Counts beyond the data: the read errors, no room made for them.
      {"2147483647 1 4\n0 0 0\n", "\"\" is an invalid float"},
      {"3DG1\n2147483647\n0 0 0\n", "\"\" is an invalid float"},
      {"4 1000000000 2147483647\n" + Square + "3 1 2 3\n", "Stream read error"},
      {"4 2147483648 4\n", "\"2147483648\" is an invalid integer"},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(ThrownMessage<Exception>([&] { Load("e.geo", C.Text); }), C.Message) << C.Text;
}

TEST_F(GeoTest, DamagedFilesFailCleanly) {
  for (const std::string& File : {"4 2 7\n" + Square + "4 1 2 3 4 15\n3 1 2 3\n", "3DG1\n4\n" + Square + "4 0 1 2 3 0x7\n"})
    ExpectDamagedCopiesFailCleanly(File,
                                   [&](const std::string& Data) { LoadBytes(Data, Url("d.geo"), "application/x-geo"); });
}

}  // namespace
}  // namespace loaderstest
