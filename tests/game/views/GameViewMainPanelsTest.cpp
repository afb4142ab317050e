// The battle view's stealth line from the enemies that see the player's unit, and its summary of
// the armour a character wears.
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

// Builds a battle from a drawn map, turns the two enemies by hand and reads the status text after
// each turn. The unit stands at column 4 of the top row, the enemies at columns 0 and 8.
TEST(GameViewMainStealth, TheEnemiesThatSeeTheUnit) {
  // Declared outside the block because the battle is used after the data folder scope has ended.
  std::unique_ptr<test::TBattleDriver> Driver;
  {
    test::TDataFolderScope Game(std::string(TAVREL_SOURCE_DIR) + "/data");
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
  // The names are expected in the order of B.Units, which filled Enemies.
  EXPECT_EQ(StealthStatusText(B, nullptr, *Own, Alert),
            "v dohledu: " + Enemies[0]->DisplayName() + ", " + Enemies[1]->DisplayName());
  EXPECT_TRUE(Alert);
  // Both turned away: nobody.
  Enemies[0]->SetFacing(2);
  Enemies[1]->SetFacing(6);
  // Alert is still true from the first call, so the check below proves that the call clears it.
  EXPECT_EQ(StealthStatusText(B, nullptr, *Own, Alert), "nepozorován");
  EXPECT_FALSE(Alert);
  // A woman unwatched.
  Own->Character->Gender = "f";
  EXPECT_EQ(StealthStatusText(B, nullptr, *Own, Alert), "nepozorována");
}

TEST(GameViewMainArmour, TheBodyArmourItsCoverAndTheOtherPieces) {
  const TDorvekDB& DB = test::GameDB();
  auto C = test::PlainCharacter("Jana");
  EXPECT_EQ(ArmourSummaryText(*C), "žádná");
  // The slot is written straight onto the item just added, so no equipping rule takes part.
  auto Wear = [&](const char* Id, int32_t Slot) {
    C->Inventory.push_back(TInventoryItem::CreateFor(DB.FindItem(Id), 1, false));
    C->Inventory.back()->Slot = Slot;
  };
  Wear("kozena_zbroj", SlotArmor);
  Wear("helma", SlotHelmet);
  const TItemDef& Leather = *DB.FindItem("kozena_zbroj");
  const std::string Text = ArmourSummaryText(*C);
  // Searching backwards from position 0 can match only there, which makes this a test of the
  // beginning; the figures after "B " stay open.
  EXPECT_EQ(Text.rfind("Kožená zbroj  B ", 0), 0u) << Text;
  // The covered range comes from the item's own definition.
  EXPECT_NE(Text.find(", kryje " + DB.LocationName(DB.HitLocationName(Leather.CoverFrom)) + "–" +
                      DB.LocationName(DB.HitLocationName(Leather.CoverTo)) + " + helma"),
            std::string::npos)
      << Text;
  EXPECT_EQ(Text.find(" + ruce"), std::string::npos);
}

}  // namespace
}  // namespace quillan
