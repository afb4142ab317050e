// The Tiled map components: the control's cell rectangles, loading and smoothing, and its
// picture of the demo map drawn headless; the world transform's reloads, layers, filters, looping
// animations, file monitor and design files, and its picture in a world.
#include <chrono>
#include <filesystem>

#include "files/TavrelComponentSerialize.h"
#include "files/TavrelFileMonitor.h"
#include "glbase/GLBaseTestUtils.h"
#include "glbase/TavrelGLVideo.h"
#include "loaders/2d/TiledMapTestUtils.h"
#include "render/RenderTestUtils.h"
#include "render/TavrelRenderModule.h"
#include "render/TavrelScene.h"
#include "ui/UITestUtils.h"

namespace tiledtest {
namespace {

// A 3 x 2 map of 32 x 32 cells over the 32 x 32 terrain sheet (16 x 16 tiles).
std::string CellsMap(const std::string& Csv = "1,2,3,4,1,2") {
  return MapText("width=\"3\" height=\"2\" tilewidth=\"32\" tileheight=\"32\"", TerrainTileset() + CsvLayer(Csv));
}

using TiledMapControl = TiledMapTest;

TEST_F(TiledMapControl, CellRectanglesFollowScaleAndOrigin) {
  test::TTestContainer Container(400, 300, false);
  TTavrelTiledMapControl Control(nullptr);
  Container.Controls().InsertFront(&Control);
  EXPECT_TRUE(Control.ClipChildren());
  EXPECT_TRUE(Control.TileRectangle({1, 0}, 32, 32).IsEmpty());
  SaveImage(*MakeTerrainSheet(), Url("terrain.png"));
  WriteFile(Dir / "map.tmx", CellsMap());
  Control.SetUrl(Url("map.tmx"));
  ASSERT_NE(Control.Map(), nullptr);
  Control.SetScale(2);
  Control.SetOrigin(TVector2(16, 0));
  const TFloatRectangle R = Control.TileRectangle({1, 0}, 32, 32);
  EXPECT_EQ(R.Left, 32);
  EXPECT_EQ(R.Right(), 96);
  EXPECT_EQ(R.Bottom, 0);
  EXPECT_EQ(R.Top(), 64);
  // The same URL keeps the map; smoothing reaches the sprites; an empty URL frees the map.
  TTavrelTiledMapData* Map = Control.Map();
  Control.SetUrl(Url("map.tmx"));
  EXPECT_EQ(Control.Map(), Map);
  auto* Sprite = static_cast<TSprite*>(Map->Tilesets[0]->RendererData);
  ASSERT_NE(Sprite, nullptr);
  EXPECT_EQ(Sprite->FramesCount(), 4u);
  EXPECT_FALSE(Sprite->SmoothScaling());
  Control.SetSmoothScaling(true);
  Control.SetSmoothScalingSafeBorder(true);
  EXPECT_TRUE(Sprite->SmoothScaling());
  EXPECT_TRUE(Sprite->SmoothScalingSafeBorder);
  Control.SetUrl("");
  EXPECT_EQ(Control.Map(), nullptr);
  Container.Controls().Remove(&Control);
}

TEST_F(TiledMapControl, LoadingErrorsLeaveNoMap) {
  TTavrelTiledMapControl Control(nullptr);
  WriteFile(Dir / "bad.tmx", "<tileset/>");
  EXPECT_THROW(Control.SetUrl(Url("bad.tmx")), ECheckFailed);
  EXPECT_EQ(Control.Url(), Url("bad.tmx"));
  EXPECT_EQ(Control.Map(), nullptr);
  TWarnings W;
  WriteFile(Dir / "empty.tmx",
            MapText("", "<tileset tilewidth=\"8\" tileheight=\"8\" tilecount=\"0\" columns=\"0\">"
                        "<image source=\"none.png\" width=\"0\" height=\"8\"/></tileset>"));
  Control.SetUrl(Url("empty.tmx"));
  ASSERT_NE(Control.Map(), nullptr);
  EXPECT_EQ(Control.Map()->Tilesets[0]->RendererData, nullptr);
  EXPECT_EQ(W.Last(), "|Empty Tileset");
  // Fewer tiles than columns make no full row of frames: the sprite refuses it, and the map stays
  // with the sprites made before.
  SaveImage(*MakeTerrainSheet(), Url("terrain.png"));
  WriteFile(Dir / "row.tmx", MapText("", "<tileset tilewidth=\"16\" tileheight=\"16\" tilecount=\"2\" columns=\"2\">"
                                         "<image source=\"terrain.png\" width=\"32\" height=\"32\"/></tileset>"
                                         "<tileset tilewidth=\"16\" tileheight=\"16\" tilecount=\"1\" columns=\"2\">"
                                         "<image source=\"terrain.png\" width=\"32\" height=\"32\"/></tileset>"));
  try {
    Control.SetUrl(Url("row.tmx"));
    ADD_FAILURE() << "a tileset of fewer tiles than columns made a sprite";
  } catch (const EDivByZero& E) {
    EXPECT_NE(E.Message().find("needs at least 1 frame per line and per column (got 2 and 0)"), std::string::npos)
        << E.Message();
  }
  ASSERT_NE(Control.Map(), nullptr);
  ASSERT_NE(Control.Map()->Tilesets[0]->RendererData, nullptr);
  EXPECT_EQ(static_cast<TSprite*>(Control.Map()->Tilesets[0]->RendererData)->FramesCount(), 2u);
  EXPECT_EQ(Control.Map()->Tilesets[1]->RendererData, nullptr);
}

class TiledMapPicture : public tavrel::testing::HeadlessGLTest {
 protected:
  static void SetUpTestSuite() {
    RegisterX3DNodes();
    RegisterModelLoaders();
    RegisterLoaders2D();
  }
  std::string Url(const std::string& Name) const { return FilenameToFileUrl(Dir / Name); }
  void WriteDemo() {
    std::filesystem::copy_file(TiledFixture("demo.tmx"), Dir / "demo.tmx");
    SaveImage(*MakeTerrainSheet(), Url("terrain.png"));
  }
  TTempDir Dir;
};

// The demo map (4 x 3 cells of 16 pixels) at scale 4 in a 256 x 192 container, so each map pixel
// is 4 x 4 screen pixels.
TEST_F(TiledMapPicture, ControlDrawsTilesFlipsAndOutlines) {
  Width = 256;
  Height = 192;
  Context->Width = Width;
  Context->Height = Height;
  RegisterUIControls();
  WriteDemo();
  test::TTestContainer Container(256, 192);
  TTavrelTiledMapControl Control(nullptr);
  Control.SetWidth(256);
  Control.SetHeight(192);
  Control.SetUrl(Url("demo.tmx"));
  Control.SetScale(4);
  Container.Controls().InsertFront(&Control);
  const std::unique_ptr<TRGBImage> Image = Container.SaveScreen(Container.Rect());
  Container.Controls().Remove(&Control);
  ASSERT_TRUE(Image);
  using tavrel::testing::PixelAt;
  // Ground cell (2, 2) (rows from the bottom) is tile 0, red, its white mark at the top-left.
  EXPECT_EQ(PixelAt(*Image, 128 + 30, 150), (std::array<int, 3>{200, 40, 40}));
  EXPECT_EQ(PixelAt(*Image, 128 + 2, 189), (std::array<int, 3>{255, 255, 255}));
  // Decoration (1, 1): tile 1 (green) mirrored: its mark at the top-right.
  EXPECT_EQ(PixelAt(*Image, 64 + 61, 64 + 61), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(PixelAt(*Image, 64 + 2, 64 + 61), (std::array<int, 3>{40, 160, 60}));
  // The box outline at map (4, 6) .. (24, 16): its top edge about screen row (48 - 6) * 4.
  int Orange = 0;
  for (uint32_t Y = 164; Y <= 172; ++Y) Orange += PixelAt(*Image, 40, Y) == std::array<int, 3>{255, 166, 0};
  EXPECT_EQ(Orange, 1);
  tavrel::testing::ExpectMatchesReference(*Image, "tiled_map_control", "loaders/2d");
}

// An isometric map of 3 x 3 cells of 16 x 8 with the 16 x 16 tiles, at scale 4: cells step half a
// cell across and down the diamond, later rows drawn over earlier ones.
TEST_F(TiledMapPicture, ControlDrawsAnIsometricMap) {
  RegisterUIControls();
  SaveImage(*MakeTerrainSheet(), Url("terrain.png"));
  WriteFile(Dir / "iso.tmx", MapText("orientation=\"isometric\" width=\"3\" height=\"3\" tilewidth=\"16\" "
                                     "tileheight=\"8\"",
                                     TerrainTileset() + CsvLayer("1,2,3,4,1,2,3,4,1")));
  test::TTestContainer Container(256, 256);
  TTavrelTiledMapControl Control(nullptr);
  Control.SetWidth(256);
  Control.SetHeight(256);
  Control.SetUrl(Url("iso.tmx"));
  Control.SetScale(4);
  Control.SetOrigin(TVector2(-8, -8));
  Container.Controls().InsertFront(&Control);
  const std::unique_ptr<TRGBImage> Image = Container.SaveScreen(Container.Rect());
  Container.Controls().Remove(&Control);
  ASSERT_TRUE(Image);
  // Cell (0, 0) (the file's last row, first column) lies at map (0, 8): screen (32, 64) up.
  EXPECT_EQ(tavrel::testing::PixelAt(*Image, 32 + 30, 64 + 20), (std::array<int, 3>{50, 70, 200}));
  tavrel::testing::ExpectMatchesReference(*Image, "tiled_map_isometric", "loaders/2d");
}

// The demo map converted in a world, seen from the front: the background is not drawn there,
// the object layer's outlines are.
TEST_F(TiledMapPicture, TransformInAWorld) {
  RegisterScene();
  RegisterRender();
  WriteDemo();
  tavrel::testing::TRenderTestWorld World(256, 256);
  auto* Map = new TTavrelTiledMap(World.World.get());
  World.World->Add(Map);
  Map->SetUrl(Url("demo.tmx"));
  Map->SetTranslation(TVector3(-32, -24, 0));
  // From far away through a narrow angle, so that the layers 10 units apart look nearly alike.
  World.SetView({0, 0, 1000}, {0, 0, -1}, {0, 1, 0});
  World.SetPerspective(3.6f, 500, 2000);
  World.ClearColor = {0.2f, 0.2f, 0.2f, 1};
  World.Render();
  const std::unique_ptr<TRGBImage> Image = World.Read();
  tavrel::testing::ExpectMatchesReference(*Image, "tiled_map_transform", "loaders/2d");
}

struct TiledMapTransform : TiledMapTest {
  static void SetUpTestSuite() {
    TiledMapTest::SetUpTestSuite();
    RegisterScene();
    RegisterRender();
  }
  // The layer Transform of converted layer I of the component's scene.
  static TTransformNode* SceneLayer(TTavrelTiledMap& M, int32_t I) {
    auto* MapNode = dynamic_cast<TTransformNode*>(M.Scene()->RootNode()->FdChildren->Items(0));
    auto* Switch = dynamic_cast<TSwitchNode*>(MapNode->FdChildren->Items(I));
    return dynamic_cast<TTransformNode*>(Switch->FdChildren->Items(0));
  }
  TComponent Owner{nullptr};
};

TEST_F(TiledMapTransform, SettingsReloadOnlyWhenTheyChange) {
  WriteDemo();
  auto* M = new TTavrelTiledMap(&Owner);
  EXPECT_TRUE(M->Scene()->ComponentStyle().Contains(csTransient));
  M->SetUrl(Url("demo.tmx"));
  EXPECT_EQ(M->LoadCount(), 1);
  M->SetLayersZDistance(10);
  EXPECT_EQ(M->LoadCount(), 1);
  M->SetLayersZDistance(5);
  EXPECT_EQ(M->LoadCount(), 2);
  EXPECT_EQ(SceneLayer(*M, 1)->FdTranslation->Value().Z, 5);
  // Without layer 0, the first converted layer is the decoration.
  TLayers L = AllLayers();
  M->SetLayers(L.Exclude(TLayerIndex(0)));
  EXPECT_EQ(M->LoadCount(), 3);
  EXPECT_EQ(M->Scene()->RootNode()->FdChildren->Count(), 1);
  EXPECT_EQ(Vec(SceneLayer(*M, 0)->FdTranslation->Value()), "2 -4 0");
  // Filtering only: no file is read.
  EXPECT_EQ(M->Scene()->RenderOptions()->MinificationFilter(), minNearest);
  M->SetSmoothScaling(true);
  EXPECT_EQ(M->Scene()->RenderOptions()->MinificationFilter(), minLinear);
  EXPECT_EQ(M->Scene()->RenderOptions()->MagnificationFilter(), magLinear);
  EXPECT_EQ(M->LoadCount(), 3);
  std::unique_ptr<TX3DNode> Copy(M->InternalBuildNodeInside());
  EXPECT_NE(Copy, nullptr);
  M->SetUrl("");
  EXPECT_EQ(M->Map(), nullptr);
  EXPECT_EQ(M->Scene()->RootNode(), nullptr);
  EXPECT_EQ(M->InternalBuildNodeInside(), nullptr);
}

TEST_F(TiledMapTransform, TilesAnimateAndLoop) {
  WriteDemo();
  auto* M = new TTavrelTiledMap(&Owner);
  M->SetUrl(Url("demo.tmx"));
  EXPECT_TRUE(M->Scene()->ProcessEvents());
  // The decoration's first shape is the animated tile: frames 3 then 0, 300 ms each.
  auto* Shape = dynamic_cast<TShapeNode*>(SceneLayer(*M, 1)->FdChildren->Items(0));
  auto* Quads = dynamic_cast<TQuadSetNode*>(Shape->FdGeometry->Value());
  auto* TexCoord = dynamic_cast<TTextureCoordinateNode*>(Quads->FdTexCoord->Value());
  const auto FirstU = [&] { return TexCoord->FdPoint->Items()[0].X; };
  const float Frame3 = FirstU();
  M->Scene()->IncreaseTime(0.1);
  EXPECT_EQ(FirstU(), Frame3);
  M->Scene()->IncreaseTime(0.3);
  const float Frame0 = FirstU();
  EXPECT_NE(Frame0, Frame3);
  M->Scene()->IncreaseTime(0.3);
  EXPECT_EQ(FirstU(), Frame3);
  M->Scene()->IncreaseTime(0.3);
  EXPECT_EQ(FirstU(), Frame0);
}

TEST_F(TiledMapTransform, ChangedFileReloadsAndDesignsStoreSettings) {
  WriteDemo();
  FinalizeFileMonitor();
  {
    tavrel::testing::TWarningCollector Quiet;
    FileMonitor().MakePossiblyEnabled();
  }
  FileMonitor().SetEnabled(true);
  auto* M = new TTavrelTiledMap(&Owner);
  M->SetUrl(Url("demo.tmx"));
  EXPECT_EQ(FileMonitor().WatchedCount(), 1);
  WriteFile(Dir / "demo.tmx", CellsMap());
  std::error_code TimeError;
  std::filesystem::last_write_time(tavrel::testing::TestPath(Dir / "demo.tmx"),
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 3650),
                                   TimeError);
  ASSERT_FALSE(TimeError) << TimeError.message();
  FileMonitor().CheckChanges();
  EXPECT_EQ(M->LoadCount(), 2);
  EXPECT_EQ(M->Map()->Width, 3u);
  delete M;
  EXPECT_EQ(FileMonitor().WatchedCount(), 0);
  FileMonitor().SetEnabled(false);
  FinalizeFileMonitor();

  // LayersZDistance at 10 is not written; the layers as an array of indexes.
  TTavrelTiledMap D(nullptr);
  EXPECT_EQ(ComponentToDesignText(&D).find("LayersZDistance"), std::string::npos);
  D.SetLayersZDistance(5);
  TLayers L;
  D.SetLayers(L.Include(TLayerIndex(0)).Include(TLayerIndex(2)));
  const std::string Text = ComponentToDesignText(&D);
  EXPECT_NE(Text.find("\"LayersZDistance\" : 5"), std::string::npos) << Text;
  EXPECT_NE(Text.find("\"Layers\" : ["), std::string::npos) << Text;
  bool Deprecated = false, Found = false;
  for (const auto& Entry : RegisteredComponents()) {
    if (Entry->ComponentClass == &TTavrelTiledMapControl::StaticClassInfo())
      Deprecated = Entry->IsDeprecated && Entry->Caption == std::vector<std::string>{"Tiled Map Control"};
    if (Entry->ComponentClass == &TTavrelTiledMap::StaticClassInfo())
      Found = !Entry->IsDeprecated && Entry->Caption == std::vector<std::string>{"Tiled Map"};
  }
  EXPECT_TRUE(Deprecated);
  EXPECT_TRUE(Found);
}

}  // namespace
}  // namespace tiledtest
