// A small battle world drawn on the headless context: the noon look with its grading, a
// window and a slit, furniture, a pile, rubble, a known trap and the fog sheet over the cells
// the team has not seen; and the shipped terrain tiles of every era under every time of day.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/battle/BattleTestUtils.h"
#include "game/battle/GameBattle.h"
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
#include "viewport/TavrelViewport.h"

namespace quillan {
namespace {

using tavrel::TVector3;

// On the headless context (or skipped without one): the views' services and the viewport
// registered, the source tree's data folder, no ambient occlusion, the look's state restored.
class GameViewsDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string Reason;
    if (!tavrel::HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
    test::RegisterViewsServices();
    tavrel::RegisterViewport();
  }
  test::TDataFolderScope Data{std::string(TAVREL_SOURCE_DIR) + "/data"};
  test::TParametersScope Options{"--no-ssao"};
  test::TLookStateScope Look;
};

TEST_F(GameViewsDraw, ABattleCornerAtNoon) {

  const auto Table = test::PictureTableDef();
  auto Crate = std::make_unique<TFurnitureDef>();
  Crate->Id = "bedna";
  Crate->Container = true;
  Crate->Height = 0.7f;
  Crate->Color = {0.45f, 0.33f, 0.2f};
  TTrapDef Pit;
  // After the definitions: the layer refers to them.
  TGridMap Map;
  Map.LoadFromLines(test::LinesOf({"#%#:##", "......", "......", "......", "......"}));
  TBattle Battle(&Map);
  TObjectLayer& Layer = *Battle.Objects;
  Layer.AddObject(Table.get(), 1, 2, 0)->Hp = 4;
  Layer.AddObject(Crate.get(), 4, 1, 0)->Opened = true;
  Layer.AddObject(Crate.get(), 2, 4, 0);
  TMapObject* Pile = Layer.GetOrCreatePile(3, 2, 0, "");
  for (int I = 0; I < 2; ++I) Pile->Items.push_back(std::make_unique<TInventoryItem>());
  Layer.AddTrapAt(&Pit, 2, 1, 0)->MarkKnown(1);
  // Team 1 sees the left part, remembers the middle, has not seen the right column.
  test::SetTeamSight(
      Battle, Map, 1, [](int32_t X, int32_t Y) { return X <= 3 && Y <= 3; }, [](int32_t X, int32_t) { return X <= 4; });

  test::TBattleScreen Screen(240, 180);
  tavrel::TTavrelRootTransform* World = Screen.World;
  auto* Ground = new tavrel::TTavrelBox(World);
  Ground->SetSize({14, 0.02f, 13});
  Ground->SetTranslation({2.5f, -0.01f, 2});
  Ground->SetColor({0.52f, 0.52f, 0.48f, 1});
  World->Add(Ground);
  const std::vector<tavrel::TTavrelTransform*>& Roots = Screen.Roots;

  TObjectVisuals Visuals(World, &Map, &Battle, nullptr, Roots, {0.3f, 0.31f, 0.36f, 1});
  // Furniture destroyed here: rubble.
  Map.SetTerrain(4, 3, 0, tkRough);
  Visuals.Refresh();
  TFogOverlay Fog(World, &Map, Roots, {0.09f, 0.1f, 0.13f, 1});
  Fog.UpdateFloor(test::PictureFogRule(Battle));

  tavrel::testing::TWarningCollector Warnings;
  ASSERT_TRUE(SetupLook(Screen.Viewport.get(), Screen.Sun, Screen.Fill, false, tdNoon));
  Screen.Viewport->Camera()->SetWorldView({2.5f, 4.5f, 7.5f}, TVector3{0, -4, -5.5f}.Normalize(), {0, 1, 0});
  const auto Image = Screen.Frame();
  EXPECT_TRUE(Warnings.Items.empty()) << Warnings.Items[0].Message;
  EXPECT_TRUE(Screen.Viewport->RenderScreenEffects());
  test::ExpectMatchesViewsReference(*Image, "battle-corner-noon");
}

// Of the square of Side pixels in the middle of a picture: the mean and the spread (the 90th
// less the 10th percentile) of its luminance, 0 to 255.
struct TMiddleFigures {
  float Mean = 0, Spread = 0;
};
TMiddleFigures MiddleFigures(const tavrel::TRGBImage& Image, uint32_t Side) {
  std::vector<float> Luminance;
  TMiddleFigures F;
  const uint32_t X0 = (Image.Width() - Side) / 2, Y0 = (Image.Height() - Side) / 2;
  for (uint32_t Y = Y0; Y < Y0 + Side; ++Y)
    for (uint32_t X = X0; X < X0 + Side; ++X) {
      const auto& P = *Image.PixelPtr(X, Y);
      Luminance.push_back(0.2126f * P.X + 0.7152f * P.Y + 0.0722f * P.Z);
      F.Mean += Luminance.back();
    }
  F.Mean /= static_cast<float>(Luminance.size());
  std::sort(Luminance.begin(), Luminance.end());
  F.Spread = Luminance[Luminance.size() * 9 / 10] - Luminance[Luminance.size() / 10];
  return F;
}

// Each era's tiles under each time of day's look, seen from straight above a block of 3 x 3 of
// them: the ground of the floors and of rough cells shows its pattern and stays well short of
// white, and the top of a door reads as the top of the walls.
TEST_F(GameViewsDraw, TheTilesKeepTheirPatternAtEveryTimeOfDay) {
  constexpr TTerrainPiece Pieces[] = {tpFloor, tpFloorAlt, tpRough, tpWall, tpDoorClosed};
  for (int32_t Time = 0; Time < TimeOfDayCount; ++Time) {
    test::TBattleScreen Screen(192, 192);
    ASSERT_TRUE(SetupLook(Screen.Viewport.get(), Screen.Sun, Screen.Fill, true, static_cast<TTimeOfDay>(Time)));
    for (int32_t Era = 0; Era < EraCount; ++Era) {
      tavrel::TComponent Owner(nullptr);
      TTerrainModels Tiles(&Owner, Era);
      float WallTop = 0;
      for (const TTerrainPiece Piece : Pieces) {
        auto* Block = new tavrel::TTavrelTransform(&Owner);
        for (int32_t X = -1; X <= 1; ++X)
          for (int32_t Z = -1; Z <= 1; ++Z) {
            auto* Cell = new tavrel::TTavrelTransform(&Owner);
            Cell->SetTranslation({static_cast<float>(X), 0, static_cast<float>(Z)});
            Cell->Add(Tiles.ModelFor(Piece, 0));
            Block->Add(Cell);
          }
        Screen.Floor->Add(Block);
        // Four units above the tiles' tops: the middle 40 pixels see the middle tile only.
        const bool Standing = Piece == tpWall || Piece == tpDoorClosed;
        Screen.Viewport->Camera()->SetWorldView({0, Standing ? 6.05f : 4.0f, 0}, {0, -1, 0}, {0, 0, -1});
        const auto Image = Screen.Frame();
        Screen.Floor->Remove(Block);
        const TMiddleFigures F = MiddleFigures(*Image, 40);
        const std::string Where = std::string(EraIds[static_cast<size_t>(Era)]) + " " +
                                  std::string(TerrainPieceFiles[Piece]) + " " +
                                  std::string(TimeOfDayCaptions[static_cast<size_t>(Time)]);
        if (Piece == tpWall) {
          WallTop = F.Mean;
        } else if (Piece == tpDoorClosed) {
          EXPECT_NEAR(F.Mean, WallTop, 0.05f * WallTop + 2) << Where;
        } else {
          EXPECT_GE(F.Spread, 0.06f * F.Mean) << Where;
          EXPECT_LE(F.Mean, 180) << Where;
        }
      }
    }
  }
}

}  // namespace
}  // namespace quillan
