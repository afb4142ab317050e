// The battle view's --debug-pile: a pile "Ladění" three cells east of the player's first unit
// with a rifle, a small shield and a potion of strength, on the game's own rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/battle/GameBattle.h"
#include "game/battle/GameObjects.h"
#include "game/battle/GameUnits.h"
#include "game/views/ViewsBattleViewTestUtils.h"

namespace quillan {
namespace {

class GameViewMainDebugPile : public test::TBattleViewFixture {
 protected:
  GameViewMainDebugPile() : TBattleViewFixture("") {}
};

TEST_F(GameViewMainDebugPile, PileOfThreeItemsEastOfThePlayersFirstUnit) {
  TViewMain& V = StartTwoRooms({"--debug-pile"});
  ASSERT_NE(V.Battle(), nullptr);
  TBattle& B = *V.Battle();
  const auto Unit = std::find_if(B.Units.begin(), B.Units.end(), [](const auto& U) { return U->Team == 1; });
  ASSERT_NE(Unit, B.Units.end());
  EXPECT_EQ((*Unit)->X, 1);
  EXPECT_EQ(B.Objects->PileAt((*Unit)->X, (*Unit)->Y, (*Unit)->Floor), nullptr);
  TMapObject* Pile = B.Objects->PileAt((*Unit)->X + 3, (*Unit)->Y, (*Unit)->Floor);
  ASSERT_NE(Pile, nullptr);
  EXPECT_EQ(Pile->Caption(), "Ladění");
  std::vector<std::string> Items;
  for (const auto& Item : Pile->Items) {
    ASSERT_NE(Item->Def, nullptr);
    Items.push_back(Item->Def->Id);
    EXPECT_EQ(Item->Count, 1);
  }
  EXPECT_EQ(Items, (std::vector<std::string>{"ak47", "maly_stit", "lektvar_sily"}));
}

}  // namespace
}  // namespace quillan
