// Tiled maps as X3D: quads and texture coordinates of cells (flips, offsets, layers along Z),
// animated tiles with their shared sensors, object outlines, the spacing rebuilt into tile
// sheets, the golden classic text of the demo map and the ".tmx" format.
#include <cstdlib>
#include <fstream>
#include <functional>

#include "loaders/2d/TiledMapTestUtils.h"
#include "x3d/nodes/X3DRoutes.h"
#include "x3d/nodes/X3DWriter.h"

namespace tiledtest {
namespace {

using TiledMapConversion = TiledMapTest;

// Copies exactly Size() bytes out of the stream, so the text doesn't depend on a terminating zero
// in the stream's memory.
std::string ClassicText(TX3DRootNode* Root) {
  TMemoryStream S;
  WriteX3DClassicStream(Root, S);
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

// The converted graph of Map, owned by the caller.
std::unique_ptr<TX3DRootNode> Convert(TMap& Map, const std::function<void(TTavrelTiledMapConverter&)>& Setup = {}) {
  // Setup runs between construction and ConvertMap(), because options such as Layers or
  // ForceTilesetSpacing must be set before the conversion reads them. The converter dies at the
  // end of this function; TakeRootNode() hands the graph over first, so the graph outlives it.
  TTavrelTiledMapConverter C(Map);
  if (Setup) Setup(C);
  C.ConvertMap();
  return std::unique_ptr<TX3DRootNode>(C.TakeRootNode());
}

// The converted map is the first child of the root, a Transform with one child per converted
// layer. The result is null if that child is of another type.
TTransformNode* MapNodeOf(TX3DRootNode* Root) { return dynamic_cast<TTransformNode*>(Root->FdChildren->Items(0)); }
// The Transform of converted layer I.
TTransformNode* LayerNode(TX3DRootNode* Root, int32_t I) {
  auto* Switch = dynamic_cast<TSwitchNode*>(MapNodeOf(Root)->FdChildren->Items(I));
  return Switch ? dynamic_cast<TTransformNode*>(Switch->FdChildren->Items(0)) : nullptr;
}
// The QuadSet of child I of a layer Transform.
TQuadSetNode* Quads(TTransformNode* Layer, int32_t I = 0) {
  // Gives null for a child that isn't a Shape, such as a sensor or an interpolator, so a test may
  // call it on every child of an animated layer.
  auto* Shape = dynamic_cast<TShapeNode*>(Layer->FdChildren->Items(I));
  return Shape ? dynamic_cast<TQuadSetNode*>(Shape->FdGeometry->Value()) : nullptr;
}
// Q must be non-null and hold a Coordinate node, so tests check Quads() first where the type is in
// question. The reference points into the node and is valid only while the graph lives.
TVector3List& QuadPoints(TQuadSetNode* Q) { return dynamic_cast<TCoordinateNode*>(Q->FdCoord->Value())->FdPoint->Items(); }
TVector2List& QuadTexCoords(TQuadSetNode* Q) {
  return dynamic_cast<TTextureCoordinateNode*>(Q->FdTexCoord->Value())->FdPoint->Items();
}

TEST_F(TiledMapConversion, CellsOfALayerFormOneQuadSet) {
  // With firstgid 1 the cell numbers 1 to 4 mean tiles 0 to 3, one per cell of the 2 x 2 map.
  const auto Map = ReadMap(MapText("width=\"2\" height=\"2\" tilewidth=\"16\" tileheight=\"16\"",
                                   TerrainTileset() + CsvLayer("1,2,3,4")));
  const auto Root = Convert(*Map);
  // After the conversion the tileset holds no renderer data, while the layer's ConversionNode
  // points at its Switch, the same node the graph holds under the map Transform.
  EXPECT_EQ(Map->Tilesets[0]->RendererData, nullptr);
  EXPECT_EQ(Map->Layers[0]->ConversionNode, MapNodeOf(Root.get())->FdChildren->Items(0));
  TTransformNode* L = LayerNode(Root.get(), 0);
  ASSERT_EQ(L->FdChildren->Count(), 1);
  TQuadSetNode* Q = Quads(L);
  ASSERT_NE(Q, nullptr);
  // The top-left cell first, then left to right and down; later cells in front.
  EXPECT_EQ(Points(QuadPoints(Q)),
            "0 16 0.25, 16 16 0.25, 16 32 0.25, 0 32 0.25, 16 16 0.5, 32 16 0.5, 32 32 0.5, 16 32 0.5, "
            "0 0 0.75, 16 0 0.75, 16 16 0.75, 0 16 0.75, 16 0 1, 32 0 1, 32 16 1, 16 16 1");
  // Tile 0 is the sheet's top-left quarter, shrunk by 0.01 pixel; tile 3 the bottom-right.
  const TVector2List& T = QuadTexCoords(Q);
  ASSERT_EQ(T.Count(), 16);
  // V runs from the bottom of the sheet up, hence the "1 -": the lower edge of tile 0 is 15.99
  // pixels from the top of a 32 pixel sheet. T[12] opens the fourth quad, tile 3, whose left edge
  // is 16 + 0.01 pixels in and whose lower edge is 0.01 above the bottom.
  EXPECT_EQ(T[0].ToString(), TVector2(0.01f / 32, 1 - 15.99f / 32).ToString());
  EXPECT_EQ(T[2].ToString(), TVector2(15.99f / 32, 1 - 0.01f / 32).ToString());
  EXPECT_EQ(T[12].ToString(), TVector2(16.01f / 32, 0.01f / 32).ToString());
  auto* Appearance = dynamic_cast<TAppearanceNode*>(dynamic_cast<TShapeNode*>(L->FdChildren->Items(0))->FdAppearance->Value());
  ASSERT_NE(Appearance, nullptr);
  EXPECT_EQ(Appearance->X3DName(), "terrain");
  auto* Texture = dynamic_cast<TImageTextureNode*>(Appearance->FdTexture->Value());
  ASSERT_NE(Texture, nullptr);
  EXPECT_EQ(Texture->FdUrl->Items()[0], Url("terrain.png"));
  auto* Properties = dynamic_cast<TTexturePropertiesNode*>(Texture->FdTextureProperties->Value());
  EXPECT_EQ(Properties->FdMinificationFilter->Value(), "DEFAULT");
  EXPECT_TRUE(Properties->FdGuiTexture->Value());
}

TEST_F(TiledMapConversion, LayersStackAlongZ) {
  // Five layers: one with an offset, a hidden one, a plain one, an object group and another plain
  // one. The hidden one gets no child, which leaves four.
  const std::string Body = TerrainTileset() + CsvLayer("1", "offsetx=\"8\" offsety=\"4\"") + CsvLayer("1", "visible=\"0\"") +
                           CsvLayer("1") + "<objectgroup/>" + CsvLayer("1");
  const auto Map = ReadMap(MapText("width=\"1\" height=\"1\"", Body));
  auto Root = Convert(*Map);
  ASSERT_EQ(MapNodeOf(Root.get())->FdChildren->Count(), 4);
  // The Y offset changes sign, as Tiled measures it downwards: offsety 4 becomes -4.
  EXPECT_EQ(Vec(LayerNode(Root.get(), 0)->FdTranslation->Value()), "8 -4 0");
  // The hidden layer takes no step along Z, so the third layer of the file sits at 10 rather than
  // 20, and its ConversionNode stays null.
  EXPECT_EQ(Vec(LayerNode(Root.get(), 1)->FdTranslation->Value()), "0 0 10");
  EXPECT_EQ(Vec(LayerNode(Root.get(), 2)->FdTranslation->Value()), "0 0 20");
  EXPECT_EQ(Map->Layers[1]->ConversionNode, nullptr);
  // Without index 2 and at another distance: that layer and its step are left out.
  Root = Convert(*Map, [](TTavrelTiledMapConverter& C) {
    // Layer indices count the file's layers from 0, hidden ones included, so index 2 is the layer
    // that stood at Z 10 in the first conversion. What remains is layer 0 at Z 0, the object layer
    // at 5 and the last layer at 10.
    C.Layers.Exclude(TLayerIndex(2));
    C.LayersZDistance = 5;
  });
  ASSERT_EQ(MapNodeOf(Root.get())->FdChildren->Count(), 3);
  EXPECT_EQ(LayerNode(Root.get(), 1)->FdTranslation->Value().Z, 5);
  EXPECT_EQ(LayerNode(Root.get(), 1)->FdChildren->Count(), 0);  // the object layer
  EXPECT_EQ(LayerNode(Root.get(), 2)->FdTranslation->Value().Z, 10);
}

TEST_F(TiledMapConversion, FlipsReorderTextureCorners) {
  // The top bits of a cell number are Tiled's flip flags: 2147483649 is 2^31 + 1 (horizontal),
  // 1073741825 is 2^30 + 1 (vertical) and 536870913 is 2^29 + 1 (diagonal). With the flags removed
  // all four cells show tile 0.
  const auto Map = ReadMap(MapText("width=\"4\" height=\"1\"",
                                   TerrainTileset() + CsvLayer("1,2147483649,1073741825,536870913")));
  const auto Root = Convert(*Map);
  const TVector2List& T = QuadTexCoords(Quads(LayerNode(Root.get(), 0)));
  ASSERT_EQ(T.Count(), 16);
  // Cell 0 isn't flipped, so its coordinates name the corners in the order of the quad's points:
  // left bottom, right bottom, right top, left top. The other cells must hold the same four values
  // in another order, since a flip moves texture coordinates and leaves the quad where it is.
  const TVector2 LB = T[0], RB = T[1], RT = T[2], LT = T[3];
  const auto Corners = [&](int Cell) {
    return T[Cell * 4].ToString() + ", " + T[Cell * 4 + 1].ToString() + ", " + T[Cell * 4 + 2].ToString() + ", " +
           T[Cell * 4 + 3].ToString();
  };
  const auto Of = [](TVector2 A, TVector2 B, TVector2 C, TVector2 D) {
    return A.ToString() + ", " + B.ToString() + ", " + C.ToString() + ", " + D.ToString();
  };
  EXPECT_EQ(Corners(1), Of(RB, LB, LT, RT));  // horizontal
  EXPECT_EQ(Corners(2), Of(LT, RT, RB, LB));  // vertical
  // The diagonal flip mirrors about the line from left top to right bottom: those two corners keep
  // their coordinates, and left bottom and right top trade theirs.
  EXPECT_EQ(Corners(3), Of(RT, RB, LB, LT));  // diagonal
}

TEST_F(TiledMapConversion, AnimatedTilesShareQuadSetsAndSensors) {
  // Tiles 1 and 2 are animations of 600 ms, tile 3 one of no time (shown as it stands).
  const std::string Tiles =
      "<tile id=\"1\"><animation><frame tileid=\"1\" duration=\"100\"/><frame tileid=\"2\" duration=\"200\"/>"
      "<frame tileid=\"3\" duration=\"300\"/></animation></tile>"
      "<tile id=\"2\"><animation><frame tileid=\"2\" duration=\"600\"/><frame tileid=\"9\" duration=\"0\"/>"
      "</animation></tile>"
      "<tile id=\"3\"><animation><frame tileid=\"0\" duration=\"0\"/></animation></tile>";
  // Declared ahead of the map so that it exists while both reading and conversion run.
  TWarnings W;
  // The cells are tile 1, tile 1 flipped horizontally (2147483650 is 2^31 + 2), tile 2 and tile 3.
  const auto Map = ReadMap(MapText("width=\"4\" height=\"1\"", TerrainTileset("firstgid=\"1\"", Tiles) +
                                                                    CsvLayer("2,2147483650,3,4")));
  const auto Root = Convert(*Map);
  TTransformNode* L = LayerNode(Root.get(), 0);
  // The name ends in the total duration in milliseconds, which is also what lets tiles 1 and 2
  // share one sensor: 100 + 200 + 300 and 600 + 0 both give 600. The cycle interval is the same
  // time in seconds.
  auto* Sensor = Named<TTimeSensorNode>(Root.get(), "TimeSensor_0_600");
  ASSERT_NE(Sensor, nullptr);
  EXPECT_EQ(Sensor->FdCycleInterval->Value(), 0.6);
  EXPECT_TRUE(Sensor->FdLoop->Value());
  // Children: the first animation's shape, the sensor and the interpolator; the second's shape
  // and interpolator; the static quad set of tile 3.
  int32_t Sensors = 0, Interpolators = 0, Shapes = 0;
  for (int32_t I = 0; I < L->FdChildren->Count(); ++I) {
    TX3DNode* N = L->FdChildren->Items(I);
    Sensors += dynamic_cast<TTimeSensorNode*>(N) != nullptr;
    Interpolators += dynamic_cast<TCoordinateInterpolator2DNode*>(N) != nullptr;
    Shapes += dynamic_cast<TShapeNode*>(N) != nullptr;
  }
  EXPECT_EQ(Sensors, 1);
  EXPECT_EQ(Interpolators, 2);
  EXPECT_EQ(Shapes, 3);
  // Two routes per animated tile, sensor to interpolator and interpolator to texture coordinates.
  // Tile 3 has no running time and adds none.
  EXPECT_EQ(L->RoutesCount(), 4);
  TQuadSetNode* First = Quads(L);
  // Two quads of four points: the plain and the flipped cell of tile 1 share one quad set and one
  // interpolator, because the flip only reorders each quad's own coordinates.
  EXPECT_EQ(QuadPoints(First).Count(), 8);
  auto* Interpolator = dynamic_cast<TCoordinateInterpolator2DNode*>(L->FdChildren->Items(2));
  ASSERT_NE(Interpolator, nullptr);
  // A key is the time at which a frame starts, divided by the total: 0 / 600, 100 / 600 and (100 +
  // 200) / 600. STEP holds each frame until the next key; a linear interpolation would slide the
  // texture across the sheet between frames.
  EXPECT_EQ(Numbers(Interpolator->FdKey->Items()), Numbers(std::vector<float>{0, 1 / 6.0f, 0.5f}));
  EXPECT_EQ(Interpolator->FdInterpolation->Value(), "STEP");
  // Three keys of two quads each; the second quad's coordinates are mirrored.
  const TVector2List& Keys = Interpolator->FdKeyValue->Items();
  // 3 keys x 2 quads x 4 corners. Entries 0 to 3 are the plain quad in the first frame, 4 to 7 the
  // flipped quad in the same frame, and entry 8 starts the second frame.
  ASSERT_EQ(Keys.Count(), 24);
  const TVector2List& Static = QuadTexCoords(First);
  // The first frame of tile 1 is tile 1 itself, so the first key equals the coordinates the quad
  // set starts with. Keys[5], the right bottom of the mirrored quad, takes the left bottom of the
  // plain one.
  EXPECT_EQ(Keys[0].ToString(), Static[0].ToString());
  EXPECT_EQ(Keys[4].ToString(), Static[4].ToString());
  EXPECT_EQ(Keys[5].ToString(), Keys[0].ToString());
  // The frame of an id outside the tileset warns and takes the tile's pixel size.
  EXPECT_EQ(WarningsOf(W, "Tiled", "Invalid frame id 9"), 1);
  TQuadSetNode* StaticQuads = nullptr;
  for (int32_t I = 0; I < L->FdChildren->Count(); ++I)
    if (TQuadSetNode* Q = Quads(L, I); Q && QuadPoints(Q).Count() == 4 && !StaticQuads) StaticQuads = Q;
  ASSERT_NE(StaticQuads, nullptr);
}

// Each animated tile kind adds its shape, then the sensor of its duration when it is the first of
// that duration, then its interpolator; the routes run from the sensor through the interpolator.
TEST_F(TiledMapConversion, AnimatedTilesAddShapeSensorInterpolatorInThisOrder) {
  // Both animations last 600 ms, 300 + 300 and a single frame of 600, so the second finds the
  // sensor of the first. An animation of one frame still gets its own interpolator.
  const std::string Tiles =
      "<tile id=\"0\"><animation><frame tileid=\"0\" duration=\"300\"/><frame tileid=\"1\" duration=\"300\"/>"
      "</animation></tile>"
      "<tile id=\"3\"><animation><frame tileid=\"3\" duration=\"600\"/></animation></tile>";
  // Tile 0 stands in cells 0 and 2 with tile 3 between them; both cells of tile 0 go into the
  // first shape, so there are two shapes and not three.
  const auto Map = ReadMap(MapText("width=\"3\" height=\"1\"", TerrainTileset("firstgid=\"1\"", Tiles) + CsvLayer("1,4,1")));
  const auto Root = Convert(*Map);
  TTransformNode* L = LayerNode(Root.get(), 0);
  std::vector<std::string> Types;
  for (int32_t I = 0; I < L->FdChildren->Count(); ++I) Types.push_back(L->FdChildren->Items(I)->X3DType());
  EXPECT_EQ(Types, (std::vector<std::string>{"Shape", "TimeSensor", "CoordinateInterpolator2D", "Shape",
                                             "CoordinateInterpolator2D"}));
  // Stops here on a wrong count, since the indices used below reach up to child 4.
  ASSERT_EQ(Types.size(), 5u);
  const auto Child = [L](int32_t I) { return L->FdChildren->Items(I); };
  const auto TexCoordOf = [L](int32_t I) { return Quads(L, I)->FdTexCoord->Value(); };
  // Children 1, 2 and 4 are the sensor and the two interpolators; 0 and 3 are the shapes. A route
  // into a shape ends at the TextureCoordinate node inside its quad set, not at the Shape.
  const std::pair<TX3DNode*, TX3DNode*> Ends[] = {
      {Child(1), Child(2)}, {Child(2), TexCoordOf(0)}, {Child(1), Child(4)}, {Child(4), TexCoordOf(3)}};
  ASSERT_EQ(L->RoutesCount(), 4);
  for (int32_t I = 0; I < 4; ++I) {
    auto* Route = static_cast<TX3DRoute*>(L->Routes(I));
    EXPECT_EQ(Route->SourceNode(), Ends[I].first) << I;
    EXPECT_EQ(Route->DestinationNode(), Ends[I].second) << I;
  }
}

TEST_F(TiledMapConversion, ObjectsBecomeOutlines) {
  TWarnings W;
  const auto Map = ReadMap(MapText(
      "width=\"10\" height=\"10\" tilewidth=\"32\" tileheight=\"32\"",
      "<objectgroup color=\"#00ff00\"><object x=\"10\" y=\"20\" width=\"30\" height=\"40\"/>"
      "<object x=\"1\" y=\"2\"><point/></object><object><polygon points=\"0,0 4,0 4,4\"/></object>"
      "<object><polyline points=\"0,0 4,2\"/></object><object><ellipse/></object><object><polygon/></object>"
      "<object visible=\"0\"/></objectgroup>"));
  const auto Root = Convert(*Map);
  TTransformNode* L = LayerNode(Root.get(), 0);
  // Seven objects in the file but six children: the hidden one is left out, while the ellipse and
  // the empty polygon keep a Transform with an outline of no points.
  ASSERT_EQ(L->FdChildren->Count(), 6);
  const auto Outline = [&](int32_t I) {
    auto* T = dynamic_cast<TTransformNode*>(L->FdChildren->Items(I));
    auto* Shape = dynamic_cast<TShapeNode*>(T->FdChildren->Items(0));
    return Vec(T->FdTranslation->Value()) + " | " +
           Points(dynamic_cast<TPolyline2DNode*>(Shape->FdGeometry->Value())->FdLineSegments->Items());
  };
  // The map is 10 x 32 = 320 high, and Y is measured from its bottom: 320 - 20 = 300. The
  // rectangle hangs down from that point, so its height is negative, and the first point is
  // repeated to close the line.
  EXPECT_EQ(Outline(0), "10 300 0 | 0 0, 30 0, 30 -40, 0 -40, 0 0");
  // A point has no size and is drawn as a square from -1 to 1 around its position, here 320 - 2 =
  // 318.
  EXPECT_EQ(Outline(1), "1 318 0 | -1 1, -1 -1, 1 -1, 1 1, -1 1");
  // A polygon is closed by repeating its first point; the polyline after it stays open. In both,
  // the Y of each point changes sign.
  EXPECT_EQ(Outline(2), "0 320 0 | 0 0, 4 0, 4 -4, 0 0");
  EXPECT_EQ(Outline(3), "0 320 0 | 0 0, 4 -2");
  EXPECT_EQ(Outline(4), "0 320 0 | ");
  EXPECT_EQ(Outline(5), "0 320 0 | ");
  // The ellipse's message is still the last one, so neither the empty polygon nor the hidden
  // object after it warns.
  EXPECT_EQ(W.Last(), "|Not supported yet: Ellipse object primitive. Ignored.");
  auto* Shape = dynamic_cast<TShapeNode*>(dynamic_cast<TTransformNode*>(L->FdChildren->Items(0))->FdChildren->Items(0));
  auto* Material = dynamic_cast<TUnlitMaterialNode*>(
      dynamic_cast<TAppearanceNode*>(Shape->FdAppearance->Value())->FdMaterial->Value());
  ASSERT_NE(Material, nullptr);
  // The outline takes the color of its object group, #00ff00, as an emissive color of an unlit
  // material.
  EXPECT_EQ(Vec(Material->FdEmissiveColor->Value()), "0 1 0");
}

TEST_F(TiledMapConversion, ForcedSpacingRebuildsTheSheet) {
  WriteAtlas(64, 64, "sheet.png");
  TLogLines Log;
  const auto Map = ReadMap(MapText("width=\"1\" height=\"1\" tilewidth=\"32\" tileheight=\"32\"",
                                   "<tileset firstgid=\"1\" tilewidth=\"32\" tileheight=\"32\" tilecount=\"4\" "
                                   "columns=\"2\"><image source=\"sheet.png\" width=\"64\" height=\"64\"/></tileset>" +
                                       CsvLayer("2")));
  const auto Root = Convert(*Map, [](TTavrelTiledMapConverter& C) { C.ForceTilesetSpacing = true; });
  const TMap::TTileset& T = *Map->Tilesets[0];
  // The conversion changes the tileset of the map itself. Each of the two columns gets a border of
  // one pixel on both sides, so the width becomes 1 + 32 + 2 + 32 + 1 = 68.
  EXPECT_EQ(T.Margin, 1u);
  EXPECT_EQ(T.Spacing, 2u);
  EXPECT_EQ(T.Image->Width, 68u);
  EXPECT_EQ(Log.CountContaining("Added spacing to tileset image \"" + UrlForDisplay(Url("sheet.png")) +
                                "\", new margin 1, new spacing 2, old size 64 x 64 -> new size 68 x 68"),
            1);
  auto* Shape = dynamic_cast<TShapeNode*>(LayerNode(Root.get(), 0)->FdChildren->Items(0));
  auto* Texture = dynamic_cast<TImageTextureNode*>(
      dynamic_cast<TAppearanceNode*>(Shape->FdAppearance->Value())->FdTexture->Value());
  ASSERT_NE(Texture, nullptr);
  // The rebuilt sheet differs from the file on disk, so the texture must not name that file's URL.
  EXPECT_EQ(Texture->FdUrl->Count(), 0);
  // Tile 1 (top right, source x 32.., top rows) now starts at (35, 1) from the top-left; its border
  // repeats one pixel outward, corners included.
  const auto Image = LoadImage(Url("sheet.png"));
  // A fresh tileset with the sizes of the file, as the conversion above has already changed the
  // margin, spacing and image width of T.
  TTavrelTiledMapData::TTileset Copy;
  Copy.TileWidth = Copy.TileHeight = 32;
  Copy.Image->Width = Copy.Image->Height = 64;
  const auto Spaced = AddSpacing(Copy, Url("sheet.png"));
  auto* S = dynamic_cast<TRGBAlphaImage*>(Spaced.get());
  ASSERT_NE(S, nullptr);
  ASSERT_EQ(S->Width(), 68u);
  const auto Str = [](const TVector4Byte& C) {
    return std::to_string(C.X) + " " + std::to_string(C.Y) + " " + std::to_string(C.Z) + " " + std::to_string(C.W);
  };
  // Returns a pixel as text, so that a failed comparison prints its four channels as numbers.
  const auto At = [&](uint32_t X, uint32_t Y) { return Str(*S->PixelPtr(X, Y)); };
  // On both axes pixel 32 of the old sheet moves to 1 + 32 + 2 = 35, and 34 is the border that
  // repeats it. The tile's last pixel, 63, lands at 35 + 31 = 66 with its border at 67. Pixel 0
  // lands at 1, with its border at 0.
  EXPECT_EQ(At(35, 35), Str(AtlasColor(32, 32)));
  EXPECT_EQ(At(34, 35), Str(AtlasColor(32, 32)));
  EXPECT_EQ(At(34, 34), Str(AtlasColor(32, 32)));
  EXPECT_EQ(At(66, 66), Str(AtlasColor(63, 63)));
  EXPECT_EQ(At(67, 67), Str(AtlasColor(63, 63)));
  EXPECT_EQ(At(1, 1), Str(AtlasColor(0, 0)));
  EXPECT_EQ(At(0, 0), Str(AtlasColor(0, 0)));
  // With tile width and spacing both zero there is no step from one tile to the next to divide by,
  // and the call must throw rather than return an image.
  Copy.TileWidth = 0;
  Copy.Spacing = 0;
  EXPECT_THROW(AddSpacing(Copy, Url("sheet.png")), EDivByZero);
}

TEST_F(TiledMapConversion, EmptyTilesetsAndShortDataDrawNothing) {
  TWarnings W;
  // A million cells but only three numbers in the data: the cells without a number stay empty.
  // Number 1 falls in the first tileset, which has no columns and is skipped; 5 is tile 0 of the
  // second, the only one drawn.
  const auto Map = ReadMap(MapText("width=\"1000\" height=\"1000\"",
                                   "<tileset firstgid=\"1\" tilewidth=\"16\" tileheight=\"16\" tilecount=\"4\" "
                                   "columns=\"0\"><image source=\"a.png\" width=\"0\" height=\"1\"/></tileset>"
                                   "<tileset firstgid=\"5\" tilewidth=\"16\" tileheight=\"16\" tilecount=\"4\" "
                                   "columns=\"2\"><image source=\"b.png\" width=\"32\" height=\"32\"/></tileset>" +
                                       CsvLayer("1,5,9")));
  const auto Root = Convert(*Map);
  EXPECT_EQ(W.Items[0].second, "Empty Tileset");
  EXPECT_EQ(W.Items[1].second,
            "Tileset \"\" has zero columns, likely because the tileset does not specify the image with all tiles "
            "packed. This is not supported now, skipping the tileset.");
  // Number 9 is 9 - 5 = 4 in the second tileset, whose four tiles are 0 to 3. The reported row
  // counts from the bottom, so the top row of 1000 is 999.
  EXPECT_EQ(W.Items[2].second,
            "Invalid tile index 4 requested to be shown at map position (2 999). This may happen if your \".tsx\" "
            "file has incorrect (outdated, too small) \"tilecount\".");
  EXPECT_EQ(W.Count(), 3u);
  EXPECT_EQ(QuadPoints(Quads(LayerNode(Root.get(), 0))).Count(), 4);
}

TEST_F(TiledMapConversion, DemoMapAsClassicX3D) {
  const std::string Text = ReadFile(TiledFixture("demo.tmx"));
  // Loaded under a fixed URL instead of the fixture's path, so the golden text doesn't take up the
  // directory of the machine that runs the test.
  const auto Root = LoadText(Text, "tavrel-data:/tiled/demo.tmx");
  const std::string Classic = ClassicText(Root.get());
  const std::string Golden = TiledFixture("demo.x3dv");
  // When the variable is set and not empty, the golden file is replaced first and the comparison
  // then reads back what was just written, so such a run can't detect a change. The temporary
  // stream closes at the end of the statement, before ReadFile opens the file; binary mode keeps
  // the line ends as written.
  if (const char* Update = std::getenv("TAVREL_UPDATE_REFERENCES"); Update && *Update) std::ofstream(Golden, std::ios::binary) << Classic;
  EXPECT_EQ(Classic, ReadFile(Golden));
}

TEST_F(TiledMapConversion, TmxFormatLoadsByUrl) {
  // The file must be copied before the load, which finds it through Url() and picks the reader
  // without being told the type.
  CopyFixture("demo.tmx");
  EXPECT_EQ(MimeTypeOfUrl(Url("demo.tmx")), "application/x-tiled-map");
  const std::unique_ptr<TX3DRootNode> Root(LoadNode(Url("demo.tmx")));
  EXPECT_NE(Named<TTimeSensorNode>(Root.get(), "TimeSensor_1_600"), nullptr);
  ExpectDamagedCopiesFailCleanly(ReadFile(TiledFixture("demo.tmx")), [&](const std::string& Damaged) {
    // Damaged copies are loaded from memory under the URL of the intact file, with the MIME type
    // given, so each one reaches the Tiled reader.
    LoadBytes(Damaged, Url("demo.tmx"), "application/x-tiled-map");
  });
}

}  // namespace
}  // namespace tiledtest
