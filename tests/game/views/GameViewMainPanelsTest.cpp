// The battle view's stealth line from the enemies that see the player's unit.
#include <gtest/gtest.h>

#include <string>

#include "files/FilesTestUtils.h"
#include "game/battle/BattleDriver.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameUnits.h"
#include "game/views/GameViewMain.h"
#include "game/views/ViewsTestUtils.h"

namespace quillan {
namespace {

TEST(GameViewMainStealth, TheEnemiesThatSeeTheUnit) {
  std::unique_ptr<test::TBattleDriver> Driver;
  {
    test::TDataFolderScope Game(TAVREL_SOURCE_DIR "/data");
    Driver = std::make_unique<test::TBattleDriver>(test::HandPlayed({"2...1...2", ".........", "........."}));
  }
  Driver->BeginPlain();
  TBattle& B = *Driver->Battle;
  TTacticalUnit* Own = nullptr;
  std::vector<TTacticalUnit*> Enemies;
  for (const auto& U : B.Units) {
    if (U->Team == 1) Own = U.get();
    else Enemies.push_back(U.get());
  }
  ASSERT_NE(Own, nullptr);
  ASSERT_EQ(Enemies.size(), 2u);
  // Both face the unit between them: two seers, no memories.
  Enemies[0]->SetFacing(6);
  Enemies[1]->SetFacing(2);
  bool Alert = false;
  EXPECT_EQ(StealthStatusText(B, nullptr, *Own, Alert),
            "v dohledu: " + Enemies[0]->DisplayName() + ", " + Enemies[1]->DisplayName());
  EXPECT_TRUE(Alert);
  // Both turned away: nobody.
  Enemies[0]->SetFacing(2);
  Enemies[1]->SetFacing(6);
  EXPECT_EQ(StealthStatusText(B, nullptr, *Own, Alert), "nepozorován");
  EXPECT_FALSE(Alert);
}

}  // namespace
}  // namespace quillan
