// A small battle world drawn on the headless context: the noon look with its grading, a
// window and a slit, furniture, a pile, rubble, a known trap and the fog sheet over the cells
// the team has not seen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/battle/BattleTestUtils.h"
#include "game/battle/GameBattle.h"
#include "game/views/GameFogView.h"
#include "game/views/GameLook.h"
#include "game/views/GameObjectsView.h"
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

TEST(GameViewsDraw, ABattleCornerAtNoon) {
  std::string Reason;
  if (!tavrel::HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
  test::RegisterViewsServices();
  tavrel::RegisterViewport();
  test::TDataFolderScope Data(TAVREL_SOURCE_DIR "/data");
  test::TParametersScope Options({"--no-ssao"});
  test::TLookStateScope Look;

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

}  // namespace
}  // namespace quillan
