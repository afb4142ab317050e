// Saved characters with values far outside what the rules use, and counts that the rules take
// from one by one: nothing overflows, and reading brings every value into the rules' range.
#include <gtest/gtest.h>

#include <climits>

#include "base/TavrelLog.h"
#include "game/rules/DorvekCharacterJson.h"
#include "game/rules/DorvekCombatTestUtils.h"

namespace quillan {
namespace {

using namespace test;

std::vector<std::string> LogLinesSince(const std::string& Marker) {
  std::vector<std::string> Lines;
  for (int I = 0; I < tavrel::LogRingCount(); ++I) {
    const std::string L = tavrel::LogRingLine(I);
    if (L.find(Marker) != std::string::npos) break;
    Lines.insert(Lines.begin(), L);
  }
  return Lines;
}

TEST(DorvekLimits, SkillLevelCostOfEveryLevel) {
  // 5 × 20723 × 20724 is the last cost below the 32-bit limit.
  const struct {
    int32_t Level, Cost;
  } Rows[] = {{0, 0},
              {1, 10},
              {5, 150},
              {MaxSkillLevel, 5 * MaxSkillLevel * (MaxSkillLevel + 1)},
              {-1, 0},
              {-2, 10},
              {20723, 2147317260},
              {20724, INT32_MAX},
              {INT32_MAX, INT32_MAX},
              {INT32_MIN, INT32_MAX}};
  for (const auto& Row : Rows) EXPECT_EQ(SkillLevelCost(Row.Level), Row.Cost) << Row.Level;
}

TEST(DorvekLimits, ReadingClampsLevelsCountsAndCharges) {
  FixtureDB();
  TCharacter C;
  C.Name = "Old";
  tavrel::LogWrite("Test", "marker limits");
  C.FromJson(TDorvekJson::parse(R"({"name": "Ota", "maxHp": 20, "hp": -2147483648, "luck": -3, "fbu": -1,
      "pbu": -2147483648, "abpDebt": -4, "abpCarry": -2147483648, "notchBudget": -10, "abpPool": -3,
      "skills": {"mece": 2147483647, "luky": -2147483648, "stit": 7, "leceni": 1e300},
      "inventory": [
        {"id": "vrhaci_nuz", "count": -2147483648},
        {"id": "lekarnicka", "charges": -2147483648, "slot": 8},
        {"id": "lektvar_leceni", "count": 0},
        {"id": "pistole", "rounds": -2147483648, "count": 2147483647},
        {"id": "granat", "count": 1e30, "charges": 1e30}
      ]})"));
  EXPECT_EQ(C.SkillLevel("mece"), MaxSkillLevel);
  EXPECT_EQ(C.SkillLevel("luky"), 0);
  EXPECT_EQ(C.SkillLevel("stit"), 7);
  EXPECT_EQ(C.SkillLevel("leceni"), MaxSkillLevel);
  EXPECT_EQ(C.SkillPointsSpent(), 2 * SkillLevelCost(MaxSkillLevel) + SkillLevelCost(7));
  EXPECT_EQ(C.Hp, 0);
  EXPECT_EQ(C.Luck, 0);
  EXPECT_EQ(C.Fbu, 0);
  EXPECT_EQ(C.Pbu, 0);
  EXPECT_EQ(C.AbpDebt, 0);
  EXPECT_EQ(C.AbpCarry, 0);
  EXPECT_EQ(C.NotchBudget, 0);
  EXPECT_EQ(C.AbpPool, -3);  // a pool in debt is part of the rules

  ASSERT_EQ(C.Inventory.size(), 3u);
  EXPECT_EQ(C.Inventory[0]->Def->Id, "lekarnicka");
  EXPECT_EQ(C.Inventory[0]->Charges, 0);
  EXPECT_EQ(C.Inventory[1]->Def->Id, "pistole");
  EXPECT_EQ(C.Inventory[1]->Rounds, 0);
  EXPECT_EQ(C.Inventory[1]->Count, INT32_MAX);
  EXPECT_EQ(C.Inventory[2]->Count, INT32_MAX);
  EXPECT_EQ(C.Inventory[2]->Charges, INT32_MAX);
  const std::vector<std::string> Lines = LogLinesSince("marker limits");
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_EQ(Lines[0], "Warning: Dorvek: Postava \"Ota\": předmět \"vrhaci_nuz\" s počtem -2147483648 vynechán\r\n");
  EXPECT_EQ(Lines[1], "Warning: Dorvek: Postava \"Ota\": předmět \"lektvar_leceni\" s počtem 0 vynechán\r\n");

  // The written form reads back the same.
  TCharacter Again;
  Again.FromJson(C.ToJson());
  EXPECT_EQ(Again.ToJson(), C.ToJson());

  // A used-up kit is used once more and leaves the inventory.
  TUseResult R;
  C.AbpPool = 10;
  C.Hp = 20;
  ResolveItemUse(R, C, C.Inventory[0].get(), C);
  EXPECT_TRUE(R.Done) << R.Error;
  EXPECT_EQ(C.FindItemById("lekarnicka"), nullptr);
}

// Counts set by a caller, outside anything a saved game gives: the rules still take one away
// without overflow, and a stack below 1 is gone.
TEST(DorvekLimits, SpendingFromTheSmallestCounts) {
  GameDB();
  {
    TCharacter U = MakeFighter("Lékař");
    TInventoryItem* Kit = Give(U, "obvazy", SlotBelt);
    Kit->Charges = INT32_MIN;
    TUseResult R;
    ResolveItemUse(R, U, Kit, U);
    EXPECT_TRUE(R.Done) << R.Error;
    EXPECT_TRUE(U.Inventory.empty());
  }
  {
    TCharacter U = MakeFighter("Piják");
    TInventoryItem* Potion = Give(U, "lektvar_leceni", SlotBelt);
    Potion->Count = INT32_MIN;
    TUseResult R;
    ResolveItemUse(R, U, Potion, U);
    EXPECT_TRUE(R.Done) << R.Error;
    EXPECT_TRUE(U.Inventory.empty());
  }
  {
    TCharacter A = MakeFighter("Vrhač"), D = MakeFighter("Cíl");
    TInventoryItem* Axe = Give(A, "vrhaci_sekera", SlotMainHand);
    Axe->Count = INT32_MIN;
    TDorvekRandom Rng(5);
    TAttackResult R;
    ResolveAttack(R, A, D, amThrown, Situation(3.0f), Rng);
    EXPECT_TRUE(R.Done) << R.Error;
    EXPECT_EQ(A.FindItemById("vrhaci_sekera"), nullptr);
  }
}

// The items of unarmed attacks exist from the load on: attacking never adds a record, so a caller
// may go through the item list while its characters attack.
TEST(DorvekLimits, AttacksAddNoItems) {
  FixtureDB();  // the database the program had before, given back at the end
  auto Own = std::make_unique<TDorvekDB>();
  Own->Load("tavrel-data:/dorvek/");
  TDorvekDB& Db = *Own;
  std::unique_ptr<TDorvekDB> Previous = SetDorvekDB(std::move(Own));
  const auto* const Data = Db.Items.data();
  const size_t Count = Db.Items.size();
  TCharacter A = MakeFighter("Zápasník");
  A.Unarmed = "kousnuti";
  size_t Seen = 0;
  for (const auto& Def : Db.Items) {
    TRollParts Parts;
    std::string Reason;
    PrepareAttack(A, amMelee, Situation(), Parts, Reason);
    EXPECT_EQ(Reason, "");
    EXPECT_NE(Def, nullptr);
    ++Seen;
  }
  EXPECT_EQ(Seen, Count);
  EXPECT_EQ(Db.Items.data(), Data);
  EXPECT_EQ(Db.Items.size(), Count);
  EXPECT_EQ(WeaponDefForMode(A, amMelee)->Name, "Kousnutí");
  SetDorvekDB(std::move(Previous));
}

}  // namespace
}  // namespace quillan
