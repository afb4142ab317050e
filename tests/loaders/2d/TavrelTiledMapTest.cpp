// Tiled maps: the cell geometry and GIDs of the model, the TMX / TSX reader (attributes, external
// tilesets, tile lists, every data encoding) and its errors and warnings on damaged maps.
#include "loaders/2d/TiledMapTestUtils.h"

#include "base/TavrelDynLib.h"
#include "base/TavrelExceptions.h"

namespace tiledtest {
namespace {

using TiledMapModel = TiledMapTest;

// A 4 x 2 map of two tilesets (first GIDs 1 and 101) whose layer holds Gids.
std::string TwoTilesetMap(const std::string& Gids) {
  // The second tileset declares a single tile on purpose: frames are worked out from first GIDs
  // alone, so tests can use GIDs far past a tileset's tile count.
  return MapText("width=\"4\" height=\"2\" tilewidth=\"16\" tileheight=\"16\"",
                 TerrainTileset("firstgid=\"1\"") +
                     "<tileset firstgid=\"101\" name=\"b\" tilewidth=\"16\" tileheight=\"16\" tilecount=\"1\" "
                     "columns=\"1\"><image source=\"b.png\" width=\"16\" height=\"16\"/></tileset>" +
                     CsvLayer(Gids));
}

// One map covers the whole path from a stored GID to a tileset, a frame and three flip flags. The
// frame is the GID without its flag bits, minus the first GID of the tileset that owns it.
TEST_F(TiledMapModel, GidsGiveTilesetFrameAndFlips) {
  // The first four numbers are the file's top row. In hex the flagged ones are 80000005 (bit 31
  // and index 5), E0000000 (bits 31, 30 and 29 and index 0) and 20000002 (bit 29 and index 2).
  const auto Map = ReadMap(TwoTilesetMap("2147483653,0,3758096384,536870914,1,100,101,5000"));
  const TMap::TLayer& L = *Map->Layers[0];
  TMap::TTileset* T = nullptr;
  int32_t Frame = -1;
  bool H, V, D;
  // The top row of the file is row 1; bit 31 with index 5: frame 4, horizontal flip only.
  ASSERT_TRUE(Map->TileRenderData({0, 1}, L, T, Frame, H, V, D));
  EXPECT_EQ(T, Map->Tilesets[0].get());
  EXPECT_EQ(Frame, 4);
  EXPECT_TRUE(H);
  EXPECT_FALSE(V);
  EXPECT_FALSE(D);
  // GID 0 and all three flags on index 0 are empty.
  EXPECT_FALSE(Map->TileRenderData({1, 1}, L, T, Frame, H, V, D));
  // The emptiness check has to come after the flags are masked off: the stored number is not zero
  // here, but the index left under the flags is.
  EXPECT_FALSE(Map->TileRenderData({2, 1}, L, T, Frame, H, V, D));
  // Bit 29 alone is the diagonal flip, and it must not set either of the other two flags.
  ASSERT_TRUE(Map->TileRenderData({3, 1}, L, T, Frame, H, V, D));
  EXPECT_TRUE(D && !H && !V);
  // Index 100 is frame 99 of the first tileset; 101 and 5000 belong to the second.
  const struct {
    int32_t X, Tileset, Frame;
  } Cells[] = {{0, 0, 0}, {1, 0, 99}, {2, 1, 0}, {3, 1, 4899}};
  // The owner is the last tileset whose first GID is not above the index, with no upper limit: 100
  // - 1 = 99 stays in the first, 101 - 101 = 0 starts the second, and 5000 - 101 = 4899 is still
  // accepted although that tileset has one tile.
  for (const auto& C : Cells) {
    ASSERT_TRUE(Map->TileRenderData({C.X, 0}, L, T, Frame, H, V, D)) << C.X;
    EXPECT_EQ(T, Map->Tilesets[static_cast<size_t>(C.Tileset)].get()) << C.X;
    EXPECT_EQ(Frame, C.Frame) << C.X;
    EXPECT_FALSE(H || V || D);
  }
  // Outside the map: empty; below the first tileset: the list's index error.
  EXPECT_FALSE(Map->TileRenderData({4, 0}, L, T, Frame, H, V, D));
  EXPECT_FALSE(Map->TileRenderData({0, 2}, L, T, Frame, H, V, D));
  // The column needs a check of its own. With rows counted from the bottom, (-1, 0) would come to
  // data index 1 * 4 - 1 = 3, which is a real cell at the end of the top row.
  EXPECT_FALSE(Map->TileRenderData({-1, 0}, L, T, Frame, H, V, D));
  EXPECT_EQ(Map->GidToTileset(100), Map->Tilesets[0].get());
  // Raising the first GID to 2 leaves GID 1 with no owner. Clearing the list afterwards must give
  // the same error instead of a read from an empty list.
  Map->Tilesets[0]->FirstGid = 2;
  EXPECT_THROW(Map->GidToTileset(1), EListError);
  Map->Tilesets.clear();
  EXPECT_THROW(Map->GidToTileset(1), EListError);
}

// Cell rows run upwards while the data runs from the top row down, so the index is X + (Height - 1
// - Y) * Width. For (3, 0) in this 10 x 5 map that is 3 + 4 * 10 = 43, and for (3, 4) it is 3.
TEST_F(TiledMapModel, DataIndexCountsRowsFromTheBottom) {
  std::string Csv;
  // GIDs run from 1 to 50 in file order and the tileset starts at 1, so the frame a cell returns
  // equals its data index. The comma left at the end adds no item.
  for (int I = 0; I < 50; ++I) Csv += std::to_string(I + 1) + ",";
  const auto Map =
      ReadMap(MapText("width=\"10\" height=\"5\"",
                      "<tileset firstgid=\"1\" tilewidth=\"1\" tileheight=\"1\" tilecount=\"60\" columns=\"10\"/>" +
                          CsvLayer(Csv)));
  TMap::TTileset* T;
  int32_t Frame;
  bool H, V, D;
  ASSERT_TRUE(Map->TileRenderData({3, 0}, *Map->Layers[0], T, Frame, H, V, D));
  EXPECT_EQ(Frame, 43);
  ASSERT_TRUE(Map->TileRenderData({3, 4}, *Map->Layers[0], T, Frame, H, V, D));
  EXPECT_EQ(Frame, 3);
  // A layer shorter than the map (here a row and a half): cells past the data are empty.
  Map->Layers[0]->Data->Data.resize(15);
  // Cell (4, 3) has index 4 + 1 * 10 = 14, the last of the 15 items kept; its right neighbour has
  // index 15 and is already past the end.
  EXPECT_TRUE(Map->TileRenderData({4, 3}, *Map->Layers[0], T, Frame, H, V, D));
  EXPECT_FALSE(Map->TileRenderData({5, 3}, *Map->Layers[0], T, Frame, H, V, D));
  EXPECT_FALSE(Map->TileRenderData({3, 0}, *Map->Layers[0], T, Frame, H, V, D));
  // A layer may have no data object at all, and looking up its cells must then report them empty.
  Map->Layers[0]->Data.reset();
  EXPECT_FALSE(Map->TileRenderData({3, 4}, *Map->Layers[0], T, Frame, H, V, D));
}

// Positions depend on the map's attributes and the cell only, so these maps need no tilesets or
// layers.
TEST_F(TiledMapModel, OrientationsPlaceCells) {
  // Isometric cells step half a tile on both axes: X = (x + y) * 32 and Y = (Width - 1 + y - x) *
  // 16, so (0, 1) gives 32 and (2 + 1) * 16 = 48. Staggered rows rise by half a tile height and
  // every other row moves right by half a width; the stagger index picks which. Hexagonal rows
  // rise by (32 + 16) / 2 = 24, so (2, 2) lies at 2 * 28 + 14 = 70 and 2 * 24 = 48.
  const struct {
    const char* Attributes;
    TVector2Integer Cell;
    float X, Y;
  } Cases[] = {
      {"orientation=\"orthogonal\" width=\"3\" height=\"2\" tilewidth=\"64\" tileheight=\"32\"", {2, 1}, 128, 32},
      {"orientation=\"isometric\" width=\"3\" height=\"2\" tilewidth=\"64\" tileheight=\"32\"", {0, 0}, 0, 32},
      {"orientation=\"isometric\" width=\"3\" height=\"2\" tilewidth=\"64\" tileheight=\"32\"", {2, 0}, 64, 0},
      {"orientation=\"isometric\" width=\"3\" height=\"2\" tilewidth=\"64\" tileheight=\"32\"", {0, 1}, 32, 48},
      {"orientation=\"staggered\" staggerindex=\"odd\" tilewidth=\"64\" tileheight=\"32\"", {0, 0}, 32, 0},
      {"orientation=\"staggered\" staggerindex=\"odd\" tilewidth=\"64\" tileheight=\"32\"", {0, 1}, 0, 16},
      {"orientation=\"staggered\" staggerindex=\"even\" tilewidth=\"64\" tileheight=\"32\"", {0, 0}, 0, 0},
      {"orientation=\"staggered\" staggerindex=\"even\" tilewidth=\"64\" tileheight=\"32\"", {1, 1}, 96, 16},
      {"orientation=\"hexagonal\" hexsidelength=\"16\" tilewidth=\"28\" tileheight=\"32\"", {0, 1}, 0, 24},
      {"orientation=\"hexagonal\" hexsidelength=\"16\" tilewidth=\"28\" tileheight=\"32\"", {2, 2}, 70, 48},
  };
  for (const auto& C : Cases) {
    const auto Map = ReadMap(MapText(C.Attributes, ""));
    const TVector2 P = Map->TileRenderPosition(C.Cell);
    EXPECT_EQ(P.X, C.X) << C.Attributes << " " << C.Cell.ToString();
    EXPECT_EQ(P.Y, C.Y) << C.Attributes << " " << C.Cell.ToString();
  }
}

using TiledMapReader = TiledMapTest;

TEST_F(TiledMapReader, MapAttributesLayersAndObjects) {
  // The collector is created before the map is read, so that the zero count at the end covers the
  // whole load.
  TWarnings W;
  const auto Map = ReadMap(ReadFile(TiledFixture("demo.tmx")));
  EXPECT_EQ(Map->Version, "1.10");
  EXPECT_EQ(Map->Width, 4u);
  EXPECT_EQ(Map->Height, 3u);
  EXPECT_EQ(Map->TileWidth, 16u);
  EXPECT_EQ(Vec(Map->BackgroundColor.XYZ()), Vec(HexToColorRGB("203040")));
  EXPECT_EQ(Map->BackgroundColor.W, 1);
  ASSERT_EQ(Map->Properties->Count(), 1);
  EXPECT_EQ((*Map->Properties)[0].Value, "Demo");
  ASSERT_EQ(Map->Tilesets.size(), 1u);
  const TMap::TTileset& T = *Map->Tilesets[0];
  // The image source comes back as a full URL, resolved against the folder of the map.
  EXPECT_EQ(T.Image->Source, Url("terrain.png"));
  ASSERT_EQ(T.Tiles.size(), 4u);
  ASSERT_EQ(T.Tiles[3]->Animation->Count(), 2);
  // Animation frames name tiles by their id within the tileset, counted from 0, not by GID.
  EXPECT_EQ((*T.Tiles[3]->Animation)[1].TileId, 0);
  EXPECT_EQ((*T.Tiles[3]->Animation)[1].Duration, 300);
  ASSERT_EQ(Map->Layers.size(), 3u);
  EXPECT_EQ(Map->Layers[0]->Data->Encoding, TMap::etCSV);
  EXPECT_EQ(ListItems(Map->Layers[0]->Data->Data), (std::vector<uint32_t>{1, 2, 1, 2, 3, 1, 2, 3, 1, 1, 3, 3}));
  EXPECT_EQ(Map->Layers[1]->Data->Encoding, TMap::etBase64);
  // The reader keeps the flip bits in the stored data; TileRenderData splits them off later. Item
  // 5 of a map 4 cells wide is column 1 of the second row from the top, holding index 2 with a
  // horizontal flip.
  EXPECT_EQ(Map->Layers[1]->Data->Data[5], 0x80000002u);
  EXPECT_EQ(Map->Layers[1]->Offset.ToString(), "2 4");
  // Object layers sit in the same list as tile layers, in file order, and are told apart by their
  // class.
  auto* Objects = dynamic_cast<TMap::TObjectGroupLayer*>(Map->Layers[2].get());
  ASSERT_NE(Objects, nullptr);
  EXPECT_EQ(Vec(Objects->Color), Vec(TVector3(1, 128 / 255.0f, 0)));
  ASSERT_EQ(Objects->Objects.size(), 4u);
  EXPECT_EQ(Objects->Objects[0]->Primitive, TMap::topRectangle);
  EXPECT_EQ(Objects->Objects[0]->Width, 20);
  EXPECT_EQ(Objects->Objects[1]->Primitive, TMap::topPoint);
  EXPECT_EQ(Objects->Objects[2]->Primitive, TMap::topPolygon);
  EXPECT_EQ(Points(*Objects->Objects[2]->Points), "0 0, 16 0, 8 -8");
  EXPECT_FALSE(Objects->Objects[3]->Visible);
  EXPECT_EQ(W.Count(), 0u);
}

// Tiled writes a colour that is not opaque as "#AARRGGBB": the alpha goes to the background, the
// object layer keeps the colour.
TEST_F(TiledMapReader, ColoursWithAlphaFirst) {
  const auto Map = ReadMap(MapText("backgroundcolor=\"#80203040\"",
                                   "<objectgroup color=\"#40ff8000\"><object x=\"1\" y=\"2\"/></objectgroup>"));
  EXPECT_EQ(Vec(Map->BackgroundColor.XYZ()), Vec(HexToColorRGB("203040")));
  // The leading pair 80 is 128 of 255, about 0.502. Taking the digits as red first would make 40
  // the alpha and shift every channel.
  EXPECT_FLOAT_EQ(Map->BackgroundColor.W, 128.0f / 255);
  const auto* Objects = dynamic_cast<const TMap::TObjectGroupLayer*>(Map->Layers.at(0).get());
  ASSERT_NE(Objects, nullptr);
  EXPECT_EQ(Vec(Objects->Color), Vec(HexToColorRGB("ff8000")));
}

TEST_F(TiledMapReader, UpperCaseRootAndElementNames) {
  // Element names match in any case, but attribute names do not: the second attribute, Width with
  // a capital, is a different one and must not replace the 2.
  const auto Map = ReadMap(
      "<MAP width=\"2\" height=\"1\" Width=\"7\"><Properties><property name=\"a\"/></Properties>"
      "<Layer visible=\"false\"><Data encoding=\"csv\">1,2</Data></Layer><layer visible=\"0\" locked=\"1\"/></MAP>");
  EXPECT_EQ(Map->Width, 2u);
  EXPECT_EQ(Map->Properties->Count(), 1);
  ASSERT_EQ(Map->Layers.size(), 2u);
  // Only the number form hides a layer. The word "false" leaves it visible, while "0" on the next
  // layer hides it.
  EXPECT_TRUE(Map->Layers[0]->Visible);
  EXPECT_EQ(Map->Layers[0]->Data->Data.size(), 2u);
  EXPECT_FALSE(Map->Layers[1]->Visible);
  EXPECT_TRUE(Map->Layers[1]->Locked);
}

TEST_F(TiledMapReader, ExternalTilesetTakesFirstGidFromTheMap) {
  CopyFixture("external.tmx");
  CopyFixture("tilesets/terrain.tsx");
  // The map is loaded from its URL here, since both the tileset file and that tileset's image are
  // found through relative paths.
  const TMap Map(Url("external.tmx"));
  ASSERT_EQ(Map.Tilesets.size(), 1u);
  const TMap::TTileset& T = *Map.Tilesets[0];
  // The first GID belongs to the map's reference to the tileset, and loading the tileset file must
  // not overwrite it.
  EXPECT_EQ(T.FirstGid, 7u);
  EXPECT_EQ(T.SourceUrl, Url("tilesets/terrain.tsx"));
  EXPECT_EQ(T.Name, "terrain");
  EXPECT_EQ(T.TileWidth, 16u);
  EXPECT_EQ(T.TileOffset.ToString(), "1 2");
  // The image path is resolved against the folder of the tileset file, not that of the map.
  EXPECT_EQ(T.Image->Source, Url("tilesets/terrain.png"));
  ASSERT_EQ(T.Tiles.size(), 4u);
  EXPECT_EQ(T.Tiles[1]->Type, "grass");
  EXPECT_EQ(T.Tiles[1]->Terrain[2], 1);
  EXPECT_EQ(T.Tiles[1]->Probability, 0.5f);
  EXPECT_EQ((*T.Tiles[1]->Properties)[0].Name, "walkable");
}

TEST_F(TiledMapReader, DerivedColumnsAndReindexedTiles) {
  WriteAtlas(256, 128, "sheet.png");
  // This file is no image. It only has to exist, because the tileset that uses it states its image
  // size and so nothing needs to decode it.
  WriteFile(Dir / "raw", "not read");
  TLogLines Log;
  TWarnings W;
  // No columns, tile count or image size: the image is read; margin and spacing do not count.
  const auto Map = ReadMap(MapText(
      "", "<tileset tilewidth=\"32\" tileheight=\"32\" spacing=\"2\" margin=\"1\"><image source=\"sheet\"/></tileset>"
          "<tileset tilewidth=\"8\" tileheight=\"8\" tilecount=\"4\" columns=\"2\"><image source=\"x.png\" width=\"16\" height=\"16\"/>"
          "<tile id=\"1\" type=\"a\"/><tile id=\"3\" type=\"b\"/><tile id=\"7\"/></tileset>"
          "<tileset tilewidth=\"8\" tileheight=\"8\"><image source=\"raw\" width=\"8\" height=\"8\"/></tileset>"));
  const TMap::TTileset& A = *Map->Tilesets[0];
  // No extension and no such file: ".png" is appended; "raw" exists, so it stays.
  EXPECT_EQ(A.Image->Source, Url("sheet.png"));
  EXPECT_EQ(Map->Tilesets[2]->Image->Source, Url("raw"));
  EXPECT_EQ(A.Image->Width, 256u);
  // 256 / 32 = 8 columns and 128 / 32 = 4 rows make 32 tiles. Counting the margin and spacing
  // would leave room for only 7 columns of 34 pixels.
  EXPECT_EQ(A.Columns, 8u);
  EXPECT_EQ(A.TileCount, 32u);
  EXPECT_EQ(A.Tiles.size(), 32u);
  // The message appears once, since the other two tilesets give their image sizes.
  EXPECT_TRUE(Log.CountContaining("Determining image size by loading it. It is more efficient to store image size in TMX file.") == 1);
  const TMap::TTileset& B = *Map->Tilesets[1];
  // The file lists ids 1, 3 and 7. The reader builds one entry for each of the 4 tiles so that a
  // tile's id is its index, fills 0 and 2 with blank tiles and drops 7 with a warning.
  ASSERT_EQ(B.Tiles.size(), 4u);
  for (int32_t I = 0; I < 4; ++I) EXPECT_EQ(B.Tiles[static_cast<size_t>(I)]->Id, I);
  EXPECT_EQ(B.Tiles[0]->Type, "");
  EXPECT_EQ(B.Tiles[1]->Type, "a");
  EXPECT_EQ(B.Tiles[3]->Type, "b");
  EXPECT_EQ(W.Last(), "|Tile id 7 is outside of allowed range 0..3");
}

TEST_F(TiledMapReader, DataEncodings) {
  const std::string Gids = GidBytes({1, 2, 0x80000003u, 4});
  const std::string Zlib = ZlibCompressed(Gids);
  // An empty result means the library could not be used to prepare the data, so the test is
  // skipped rather than failed.
  if (Zlib.empty()) GTEST_SKIP() << "libz.so.1 is not available";
  TWarnings W;
  const auto Map = ReadMap(MapText(
      "width=\"2\" height=\"2\"",
      "<layer><data encoding=\"csv\">1,2,\n3,,4</data></layer>"
      "<layer><data encoding=\"base64\">\n   " + Base64(Gids) + "\n  </data></layer>"
      "<layer><data encoding=\"base64\" compression=\"zlib\">" + Base64(Zlib) + "</data></layer>"
      "<layer><data><tile gid=\"5\"/><Tile gid=\"9\"/><tile/></data><data><tile gid=\"6\"/></data></layer>"
      "<layer><data encoding=\"base64\">" + Base64(Gids.substr(0, 9)) + "</data></layer>"));
  // Line breaks and empty entries in CSV are skipped, not read as 0, so the double comma does not
  // shift in an extra cell.
  EXPECT_EQ(ListItems(Map->Layers[0]->Data->Data), (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(ListItems(Map->Layers[1]->Data->Data), (std::vector<uint32_t>{1, 2, 0x80000003u, 4}));
  EXPECT_EQ(ListItems(Map->Layers[2]->Data->Data), (std::vector<uint32_t>{1, 2, 0x80000003u, 4}));
  EXPECT_EQ(Map->Layers[2]->Data->Compression, TMap::ctZLib);
  // XML tiles: only "tile" exactly; a second data element appends.
  EXPECT_EQ(ListItems(Map->Layers[3]->Data->Data), (std::vector<uint32_t>{5, 0, 6}));
  // 9 bytes: two GIDs.
  EXPECT_EQ(ListItems(Map->Layers[4]->Data->Data), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(W.Count(), 0u);
}

TEST_F(TiledMapReader, CompressedDataStopsAtTheMapSize) {
  // The block unpacks to 10000 * 4 = 40000 bytes, far more than a 3 x 2 map can use.
  const std::string Zlib = ZlibCompressed(GidBytes(std::vector<uint32_t>(10000, 1)));
  if (Zlib.empty()) GTEST_SKIP() << "libz.so.1 is not available";
  const auto Map = ReadMap(MapText("width=\"3\" height=\"2\"", "<layer><data encoding=\"base64\" compression=\"zlib\">" +
                                                                    Base64(Zlib) + "</data></layer>"));
  // Unpacking is limited by the map's own size, 3 * 2 = 6 GIDs, so a small compressed block cannot
  // grow into a huge list.
  EXPECT_EQ(Map->Layers[0]->Data->Data.size(), 6u);
}

TEST_F(TiledMapReader, UnreadableDataWarns) {
  TWarnings W;
  const std::string Data = Base64(GidBytes({1, 2}));
  const auto Map = ReadMap(MapText("width=\"2\" height=\"1\"",
                                   "<layer><data encoding=\"base64\" compression=\"zstd\">" + Data + "</data></layer>"
                                   "<layer><data encoding=\"base64\" compression=\"gzip\">" + Data + "</data></layer>"
                                   "<layer><data encoding=\"xml\"><tile gid=\"3\"/></data></layer>"));
  // A layer that cannot be decoded keeps an empty data object and the load goes on, so the layers
  // after it are still read.
  EXPECT_TRUE(Map->Layers[0]->Data->Data.empty());
  EXPECT_TRUE(Map->Layers[1]->Data->Data.empty());
  // An unknown encoding warns and then falls back to reading tile elements, which is why this
  // layer still has its GID.
  EXPECT_EQ(ListItems(Map->Layers[2]->Data->Data), (std::vector<uint32_t>{3}));
  // The count is asserted first because the lines below index the list. Warnings arrive in layer
  // order.
  ASSERT_EQ(W.Count(), 3u);
  EXPECT_EQ(W.Items[0].second, "Invalid Tiled compression \"zstd\"");
  EXPECT_EQ(W.Items[1].first + "|" + W.Items[1].second, "TData.Load|TODO: Gzip format not implemented");
  EXPECT_EQ(W.Items[2].second, "Invalid Tiled encoding \"xml\"");
  TMap::TTileset* T;
  int32_t Frame;
  bool H, V, D;
  EXPECT_FALSE(Map->TileRenderData({0, 0}, *Map->Layers[1], T, Frame, H, V, D));
}

// Run in a process of its own, where zlib has not been loaded yet.
TEST_F(TiledMapReader, ZlibDataWithoutTheLibraryWarns) {
  // The threadsafe style starts the test program again for the child and runs this test from its
  // beginning there, so whatever comes before the exit check also runs in the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The compressed data is written out as text because making it with ZlibCompressed would need
  // the very library the child must do without.
  const std::string Text = MapText("width=\"1\" height=\"1\"",
                                   "<layer><data encoding=\"base64\" compression=\"zlib\">eJxjZGBkAAAADAAC</data></layer>");
  // The child reports its result through the exit code, as failed expectations in it would not
  // reach the parent. The switch that disables libraries is set only in the child, so later tests
  // keep zlib.
  EXPECT_EXIT(
      {
        DynamicLibrariesDisabled = true;
        TWarnings W;
        const auto Map = ReadMap(Text);
        const bool Ok = Map->Layers[0]->Data->Data.empty() && W.Count() == 1 &&
                        W.Items[0].second ==
                            "Cannot read zlib-compressed Tiled layer data: the zlib library is not available";
        std::exit(Ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(TiledMapReader, EnumeratedValuesWarnAndKeepDefaults) {
  TWarnings W;
  const auto Map = ReadMap(MapText(
      "orientation=\"round\" staggeraxis=\"z\" staggerindex=\"third\" renderorder=\"up\"",
      "<objectgroup draworder=\"random\"/><objectgroup draworder=\"index\"/>"));
  EXPECT_EQ(Map->Orientation, TMap::moOrthogonal);
  EXPECT_EQ(Map->StaggerIndex, TMap::siOdd);
  EXPECT_EQ(Map->RenderOrder, TMap::mroRightDown);
  EXPECT_EQ(dynamic_cast<TMap::TObjectGroupLayer&>(*Map->Layers[0]).DrawOrder, TMap::odTopDown);
  EXPECT_EQ(dynamic_cast<TMap::TObjectGroupLayer&>(*Map->Layers[1]).DrawOrder, TMap::odIndex);
  // Five values are invalid but only four warn: an unknown draworder falls back to top-down
  // silently.
  ASSERT_EQ(W.Count(), 4u);
  EXPECT_EQ(W.Items[0].second, "Invalid orientation \"round\" in Tiled map file (TMX)");
  EXPECT_EQ(W.Items[1].second, "Invalid staggeraxis \"z\" in Tiled map file (TMX)");
  EXPECT_EQ(W.Items[2].second, "Invalid staggerindex \"third\" in Tiled map file (TMX)");
  EXPECT_EQ(W.Items[3].second, "Invalid renderOrder \"up\" in Tiled map file (TMX)");
}

TEST_F(TiledMapReader, StructuralErrorsFailTheLoad) {
  const struct {
    std::string Text, Message;
  } Cases[] = {
      {"<tileset/>", "Root element of TMX file must be <map>"},
      {MapText("", TerrainTileset("", "<tile id=\"1\"/><tile id=\"1\"/>")), "Multiple tiles have the same id"},
      {MapText("width=\"2\" height=\"1\"", "<layer><data encoding=\"csv\"><chunk x=\"0\" y=\"0\">1,2</chunk></data></layer>"),
       "Child elements not allowed within element <data>, but found chunk"},
      {MapText("", "<objectgroup><object><polyline points=\"0,0 1,2,3\"/></object></objectgroup>"),
       "Unexpected vector format in Tiled map: 1,2,3"},
      {MapText("width=\"2x\"", ""), "\"2x\" is an invalid integer"},
      {MapText("", "<objectgroup><object x=\"1.5.\"/></objectgroup>"), "\"1.5.\" is an invalid float"},
      {MapText("", "<objectgroup><object><polygon points=\"1\"/></object></objectgroup>"), "\"\" is an invalid float"},
      {MapText("", TerrainTileset("", "<tile id=\"0\" terrain=\"0,0,,1\"/>")), "\"\" is an invalid integer"},
      {MapText("backgroundcolor=\"#1234567\"", ""), "Invalid color hex string: \"1234567\""},
      {MapText("backgroundcolor=\"#1234567g\"", ""), "Invalid color hex string: \"1234567g\""},
      {MapText("", "<tileset source=\"tilesets/map.tsx\"/>"), "Root element of TSX file must be <tileset>"},
  };
  // The last case refers to a file in this folder, so both must exist before the loop; otherwise
  // it would fail for a missing file and not for the wrong root element.
  std::filesystem::create_directories(Dir / "tilesets");
  WriteFile(Dir / "tilesets/map.tsx", "<map/>");
  // Comparing the full message makes sure each text fails for its own reason. Note that an empty
  // item is an error in a terrain list or a point, unlike in CSV layer data.
  for (const auto& C : Cases) EXPECT_EQ(ThrownMessage<Exception>([&] { ReadMap(C.Text); }), C.Message) << C.Text;
  EXPECT_THROW(ReadMap(Cases[0].Text), ECheckFailed);
  // The class matters as well as the message: a broken structure is a failed check, a malformed
  // number a conversion error. Both lines pick cases by position, so new cases belong after the
  // fifth.
  EXPECT_THROW(ReadMap(Cases[4].Text), EConvertError);
}

TEST_F(TiledMapReader, ZeroTileSizesAndEndlessTilesetChains) {
  // Without columns or a tile count, the reader divides the image size by the tile size. A missing
  // tile width or height counts as 0 and must end in this exception, each on its own.
  EXPECT_THROW(ReadMap(MapText("", "<tileset tileheight=\"8\"><image source=\"a.png\" width=\"8\" height=\"8\"/></tileset>")),
               EDivByZero);
  EXPECT_THROW(ReadMap(MapText("", "<tileset tilewidth=\"8\"><image source=\"a.png\" width=\"8\" height=\"8\"/></tileset>")),
               EDivByZero);
  CopyFixture("tilesets/loop.tsx");
  // The nesting limit turns a chain of tileset files that never ends into an ordinary load error,
  // which names the file where it stopped.
  EXPECT_EQ(ThrownMessage<ECheckFailed>([&] { ReadMap(MapText("", "<tileset source=\"tilesets/loop.tsx\"/>")); }),
            "Tileset files nested too deeply (more than 16 levels) at \"" + UrlForDisplay(Url("tilesets/loop.tsx")) +
                "\"");
}

TEST_F(TiledMapReader, DamagedMapsFailCleanly) {
  // The demo map makes a good base for damage because it has CSV and base64 layers, properties, an
  // animated tile and objects, so many branches of the reader are reached.
  const std::string Text = ReadFile(TiledFixture("demo.tmx"));
  ExpectDamagedCopiesFailCleanly(Text, [&](const std::string& Damaged) { ReadMap(Damaged); });
}

}  // namespace
}  // namespace tiledtest
