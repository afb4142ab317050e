// A whole battle world drawn on the headless context at noon: a 12 x 10 room with walls, a window
// and a slit, a table, a pile, a known trap, rough ground, the right half under the fog, a unit
// with its model and one with the primitive figure. Once with the terrain tiles of the data
// folder and the units' model, once all of primitives.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/FilesTestUtils.h"
#include "game/battle/BattleTestUtils.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameUnits.h"
#include "game/views/GameFogView.h"
#include "game/views/GameLook.h"
#include "game/views/GameObjectsView.h"
#include "game/views/GameTerrain.h"
#include "game/views/ViewsDrawTestUtils.h"
#include "game/views/ViewsTestUtils.h"
#include "glbase/GLBaseTestUtils.h"
#include "render/ScreenEffectsTestUtils.h"
#include "render/TavrelLights.h"
#include "render/TavrelPrimitives.h"
#include "render/TavrelScene.h"
#include "scene/TavrelSceneModule.h"
#include "transform/TavrelTransformDesign.h"
#include "scene/embedded/TavrelEmbeddedTextFont.h"
#include "viewport/TavrelViewport.h"

namespace quillan {
namespace {

using tavrel::TVector3;

// The era folder and the pictures of the data directory, with the units' test model beside them.
void CopyBattleData(const std::string& To) {
  // Name is relative to To and doubles as the path under the data folder, so each file must keep
  // the place it will be looked up at.
  const auto Copy = [&To](const std::string& From, const std::string& Name) {
    for (size_t I = 0; (I = Name.find('/', I)) != std::string::npos; ++I) tavrel::testing::MakeDir((To + "/" + Name.substr(0, I)));
    tavrel::testing::WriteFile(To + "/" + Name, tavrel::testing::ReadFile(From));
  };
  // The modern era's tiles with the pictures they show.
  for (const auto& E :
       std::filesystem::directory_iterator(std::string(TAVREL_SOURCE_DIR) + "/data/models/terrain/moderna"))
    Copy(E.path().string(), "models/terrain/moderna/" + E.path().filename().string());
  Copy(std::string(TAVREL_SOURCE_DIR) + "/data/images/ui/team_ring.png", "images/ui/team_ring.png");
  Copy(std::string(TAVREL_SOURCE_DIR) + "/data/images/ui/unit_shadow.png", "images/ui/unit_shadow.png");
  Copy(std::string(TAVREL_SOURCE_DIR) + "/data/shaders/look.x3dv", "shaders/look.x3dv");
  // This file comes from the test models' folder, not from the source tree's data, and lands where
  // the tavrel-data address given to BuildModel looks for it.
  Copy(std::string(QUILLAN_GAME_MODELS) + "/units/figure.glb", "models/units/figure.glb");
}

// The cells' floors and walls: shared tiles placed by references, or boxes.
void BuildTerrain(tavrel::TComponent* Owner, tavrel::TTavrelTransform* Root, const TGridMap& Map,
                  TTerrainModels* Tiles) {
  // Null Tiles selects the primitives. One slab then serves as the floor of the whole map, while
  // with tiles each cell brings its own.
  if (!Tiles) {
    auto* Ground = new tavrel::TTavrelBox(Owner);
    Ground->SetSize({float(Map.Width), 0.02f, float(Map.Height)});
    // Cells are centred on whole coordinates, so 12 x 10 cells span -0.5 to 11.5 and -0.5 to 9.5,
    // with the middle at 5.5, 4.5. Half the slab's thickness below zero puts its top at height 0.
    Ground->SetTranslation({(Map.Width - 1) / 2.0f, -0.01f, (Map.Height - 1) / 2.0f});
    Ground->SetColor({0.5f, 0.5f, 0.46f, 1});
    Root->Add(Ground);
  }
  for (int32_t Y = 0; Y < Map.Height; ++Y)
    for (int32_t X = 0; X < Map.Width; ++X) {
      const TTerrainKind Kind = Map.Cell(X, Y, 0).Kind;
      const TVector3 At = GridToWorld(X, Y, 0);
      if (Kind == tkWindow || Kind == tkWindowBroken || Kind == tkSlit) continue;  // the object visuals' part
      if (!Tiles) {
        if (Kind != tkWall && Kind != tkRough) continue;
        auto* Box = new tavrel::TTavrelBox(Owner);
        Box->SetSize(Kind == tkWall ? TVector3{1, 2, 1} : TVector3{1, 0.04f, 1});
        // A box is placed by its centre, so it is raised by half its height to stand on the floor:
        // 1 for the wall 2 high, 0.02 for the rough patch 0.04 high.
        Box->SetTranslation(At + TVector3{0, Kind == tkWall ? 1.0f : 0.02f, 0});
        Box->SetColor(Kind == tkWall ? tavrel::TTavrelColor{0.3f, 0.31f, 0.36f, 1}
                                     : tavrel::TTavrelColor{0.4f, 0.36f, 0.3f, 1});
        Root->Add(Box);
        continue;
      }
      // Any kind other than wall and rough becomes floor, in a checkerboard: cell 1, 1 has an even
      // sum and takes tpFloor, cell 2, 1 an odd one and takes tpFloorAlt.
      const TTerrainPiece Piece = Kind == tkWall    ? tpWall
                                  : Kind == tkRough ? tpRough
                                  : (X + Y) % 2     ? tpFloorAlt
                                                    : tpFloor;
      // Many cells show the same piece, so each gets a reference with its own translation instead
      // of the model itself.
      auto* Cell = new tavrel::TTavrelTransformReference(Owner);
      Cell->SetReference(Tiles->ModelFor(Piece, 0));
      Cell->SetTranslation(At);
      Root->Add(Cell);
    }
}

// The parameter is true for terrain tiles and the unit's model, false for primitives alone.
class GameViewsBattle : public ::testing::TestWithParam<bool> {};

TEST_P(GameViewsBattle, TwelveByTenAtNoon) {
  const bool WithModels = GetParam();
  std::string Reason;
  if (!tavrel::HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
  test::RegisterViewsServices();
  tavrel::RegisterEmbeddedTextFont();
  tavrel::RegisterViewport();
  RegisterGameUnits();
  tavrel::testing::TTempDir DataDir;
  // The folder is filled before the data scope points at it, and being declared earlier it also
  // outlives that scope.
  CopyBattleData(DataDir.Path());
  test::TDataFolderScope Data(DataDir.Path());
  test::TParametersScope Options({"--no-ssao"});
  test::TLookStateScope Look;

  // Table and Pit are handed to the object layer by address, so they are declared before the
  // battle and destroyed after it.
  const auto Table = test::PictureTableDef();
  TTrapDef Pit;
  TGridMap Map;
  Map.LoadFromLines(test::LinesOf({"#####%######",  //
                                   "#..........#",  //
                                   "#..........#",  //
                                   ":..~~......#",  //
                                   "#..~.......#",  //
                                   "#.....##...#",  //
                                   "#..........#",  //
                                   "#..........#",  //
                                   "#..........#",  //
                                   "#..........#"}));
  // The positions used further down are fixed numbers that fit only this size, so a wrong size
  // ends the test here.
  ASSERT_EQ(Map.Width, 12);
  ASSERT_EQ(Map.Height, 10);
  TBattle Battle(&Map);
  TObjectLayer& Layer = *Battle.Objects;
  Layer.AddObject(Table.get(), 2, 7, 0)->Hp = 6;
  TMapObject* Pile = Layer.GetOrCreatePile(5, 3, 0, "");
  for (int I = 0; I < 2; ++I) Pile->Items.push_back(std::make_unique<TInventoryItem>());
  Layer.AddTrapAt(&Pit, 5, 8, 0)->MarkKnown(1);
  // Team 1 sees the left half, remembers two more columns, has not seen the rest.
  test::SetTeamSight(
      Battle, Map, 1, [](int32_t X, int32_t) { return X <= 6; }, [](int32_t X, int32_t) { return X <= 8; });

  test::TBattleScreen Screen(320, 240);
  tavrel::TTavrelRootTransform* World = Screen.World;
  tavrel::TTavrelTransform* Floor = Screen.Floor;
  const std::vector<tavrel::TTavrelTransform*>& Roots = Screen.Roots;

  // Collecting starts before the tiles and the model load, so their warnings count in the check
  // after the frame as well.
  tavrel::testing::TWarningCollector Warnings;
  std::unique_ptr<TTerrainModels> Tiles;
  if (WithModels) {
    // The second argument is the era's index. It has to be that of the one era whose tiles were
    // copied.
    Tiles = std::make_unique<TTerrainModels>(World, 2);
    ASSERT_TRUE(Tiles->Available);
  }
  BuildTerrain(World, Floor, Map, Tiles.get());
  TObjectVisuals Visuals(World, &Map, &Battle, Tiles.get(), Roots, {0.3f, 0.31f, 0.36f, 1});
  Visuals.Refresh();
  TFogOverlay Fog(World, &Map, Roots, {0.09f, 0.1f, 0.13f, 1});
  // With the sight set above, columns 0 to 6 are seen, 7 and 8 remembered, and 9 to 11 never seen.
  Fog.UpdateFloor(test::PictureFogRule(Battle));

  ASSERT_TRUE(SetupLook(Screen.Viewport.get(), Screen.Sun, Screen.Fill, WithModels, tdNoon));
  TTacticalUnit Model(World, Floor, "Petr", 1, {0.25f, 0.45f, 0.95f, 1});
  Model.PlaceAt(4, 6, 0);
  Model.SetFacing(0);
  Model.SetSelected(true);
  // Figure below never gets this call, so it keeps the primitive figure in both runs.
  if (WithModels) {
    Model.BuildModel("tavrel-data:/models/units/figure.glb");
    ASSERT_TRUE(Model.HasModel);
    Model.ModelScene->ForceInitialAnimationPose();
  }
  TTacticalUnit Figure(World, Floor, "Jan", 1, {0.25f, 0.45f, 0.95f, 1});
  Figure.PlaceAt(6, 2, 0);
  Figure.SetFacing(1);
  Figure.TakeCover(0);
  // The field is set directly, so the visuals are refreshed afterwards.
  Figure.Health = 18;
  Figure.RefreshVisuals();
  Model.RefreshVisuals();

  // From height 11 the direction drops 11 and goes 9.5 back, so the view's centre meets the floor
  // at 5.5, 0, 4.5, the middle of the room.
  Screen.Viewport->Camera()->SetWorldView({5.5f, 11, 14}, TVector3{0, -11, -9.5f}.Normalize(), {0, 1, 0});
  const auto Image = Screen.Frame();
  // The part after << is evaluated only when the check fails, so Items[0] is not read from an
  // empty list.
  EXPECT_TRUE(Warnings.Items.empty()) << Warnings.Items[0].Message;
  test::ExpectMatchesViewsReference(*Image, WithModels ? "battle-noon-tiles" : "battle-noon-primitives");
  FinalizeGameUnits();
}

// The lambda names the runs, so they are listed as Tiles and Primitives instead of by index.
INSTANTIATE_TEST_SUITE_P(Views, GameViewsBattle, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& I) { return I.param ? "Tiles" : "Primitives"; });

}  // namespace
}  // namespace quillan
