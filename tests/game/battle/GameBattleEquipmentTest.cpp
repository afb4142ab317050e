#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/battle/BattleDriver.h"

namespace quillan {
namespace {

using test::TBattleDriver;
using Lines = std::vector<std::string>;

TEST(GameBattleEquipment, ReloadAndClearTheJam) {
  TBattleDriver D(test::HandPlayed({"1...2"}));
  D.Fight();
  TBattle& B = *D.Battle;
  TCharacter& C = *D.Unit("Modří 1").Character;
  TInventoryItem* Pistol = D.Give("Modří 1", "pistole", 1, SlotRanged);
  Pistol->Rounds = 0;
  Pistol->LoadedAmmo.clear();
  TInventoryItem* Ammo = D.Give("Modří 1", "naboje_9mm", 20);
  C.AbpPool = 3;
  EXPECT_EQ(D.Run({"reload"}), Lines{"Modří 1 nabíjí Pistoli: Náboje 9 mm, 15 nábojů (−1 ABP)."});
  EXPECT_EQ(Pistol->Rounds, 15);
  EXPECT_EQ(Ammo->Count, 5);
  EXPECT_EQ(C.AbpPool, 2);
  // A jam is cleared instead, for 2 ABP, also with one point left (the rest in debt).
  Pistol->Jammed = true;
  C.AbpPool = 1;
  EXPECT_EQ(D.Run({"reload"}), Lines{"Modří 1 odstranil závadu zbraně (−2 ABP)."});
  EXPECT_FALSE(Pistol->Jammed);
  EXPECT_EQ(C.AbpPool, -1);
  EXPECT_EQ(Pistol->Rounds, 15);
  // Ammunition of another kind by its id: the loaded rounds go back first.
  C.AbpPool = 4;
  D.Give("Modří 1", "naboje_9mm_prubojne", 30);
  EXPECT_TRUE(B.ReloadWith("naboje_9mm_prubojne"));
  EXPECT_EQ(Pistol->LoadedAmmo, "naboje_9mm_prubojne");
  EXPECT_EQ(Pistol->Rounds, 15);
  EXPECT_EQ(C.FindItemById("naboje_9mm")->Count, 20);
  // A woman clears it in her words.
  C.Gender = "f";
  Pistol->Jammed = true;
  C.AbpPool = 4;
  EXPECT_EQ(D.Run({"reload"}), Lines{"Modří 1 odstranila závadu zbraně (−2 ABP)."});
}

TEST(GameBattleEquipment, SwapTakesTheNextWeapon) {
  TBattleDriver D(test::HandPlayed({"1...2"}));
  D.Fight();
  TCharacter& C = *D.Unit("Modří 1").Character;
  // The hand's weapon is the last item: the search goes on from the first.
  TInventoryItem* Knives = D.Give("Modří 1", "vrhaci_nuz", 3, SlotBelt);
  D.Give("Modří 1", "pistole", 1, SlotRanged);
  TInventoryItem* Dagger = D.Give("Modří 1", "dyka", 1, SlotMainHand);
  C.AbpPool = 6;
  EXPECT_EQ(D.Run({"swap"}), Lines{"Modří 1 bere do ruky Vrhací nůž (−2 ABP)."});
  EXPECT_EQ(Knives->Slot, SlotMainHand);
  EXPECT_EQ(Dagger->Slot, SlotBelt);
  EXPECT_EQ(C.AbpPool, 4);
  // From the pack it costs 4; the weapon in the hand goes to the belt.
  TBattleDriver E(test::HandPlayed({"1...2"}));
  E.Fight();
  TInventoryItem* Bayonet = E.Give("Modří 1", "bodak", 1, SlotMainHand);
  TInventoryItem* Thrown = E.Give("Modří 1", "vrhaci_nuz", 2);
  E.Unit("Modří 1").Character->AbpPool = 2;  // the rest in debt
  EXPECT_EQ(E.Run({"swap"}), Lines{"Modří 1 bere do ruky Vrhací nůž (−4 ABP)."});
  EXPECT_EQ(Thrown->Slot, SlotMainHand);
  EXPECT_EQ(Bayonet->Slot, SlotBelt);
  EXPECT_EQ(E.Unit("Modří 1").Character->AbpPool, -2);
}

TEST(GameBattleEquipment, MovesBetweenSlots) {
  TBattleDriver D(test::HandPlayed({"1...2"}));
  D.BeginPlain();
  TBattle& B = *D.Battle;
  TCharacter& C = *D.Unit("Modří 1").Character;
  TInventoryItem* Helmet = D.Give("Modří 1", "balisticka_prilba");
  // Outside combat armour moves for nothing.
  ASSERT_TRUE(B.EquipItem(Helmet, SlotHelmet));
  EXPECT_EQ(D.Log().back(), "Modří 1: Balistická přilba na hlavu.");
  EXPECT_EQ(Helmet->Slot, SlotHelmet);
  EXPECT_EQ(C.AbpPool, ExplorationAbp);
  // Unchanged slot, a stack of another character, no item: nothing, silently.
  const size_t From = D.Mark();
  EXPECT_FALSE(B.EquipItem(Helmet, SlotHelmet));
  EXPECT_FALSE(B.EquipItem(D.Give("Červení 1", "stimulant"), SlotBelt));
  EXPECT_FALSE(B.EquipItem(nullptr, SlotBelt));
  EXPECT_EQ(D.Since(From), Lines{});

  D.Run({"F9"});
  ASSERT_EQ(B.Selected, &D.Unit("Modří 1"));
  EXPECT_FALSE(B.EquipItem(Helmet, SlotPack));
  EXPECT_EQ(D.Log().back(), "Zbroj a její doplňky se převlékají jen mimo boj.");
  EXPECT_EQ(Helmet->Slot, SlotHelmet);
  // A potion to the belt: 4 from the pack, 2 from a hand.
  TInventoryItem* Potion = D.Give("Modří 1", "stimulant");
  C.AbpPool = 6;
  ASSERT_TRUE(B.EquipItem(Potion, SlotBelt));
  EXPECT_EQ(D.Log().back(), "Modří 1: Stimulant na opasek (−4 ABP).");
  EXPECT_EQ(C.AbpPool, 2);
  Potion->Slot = SlotOffHand;
  ASSERT_TRUE(B.EquipItem(Potion, SlotBelt));
  EXPECT_EQ(D.Log().back(), "Modří 1: Stimulant na opasek (−2 ABP).");
  EXPECT_EQ(C.AbpPool, 0);
}

TEST(GameBattleEquipment, DefaultSlots) {
  const TDorvekDB& Db = test::GameDB();
  struct TCase {
    const char* Id;
    int32_t Slot;
  };
  for (const TCase& K : {TCase{"mec", SlotMainHand}, {"kratky_luk", SlotRanged}, {"pistole", SlotRanged},
                         {"kozena_zbroj", SlotArmor}, {"stit", SlotOffHand}, {"balisticka_prilba", SlotHelmet},
                         {"holenice", SlotLegs}, {"chranic_rukou", SlotArms}, {"granat", SlotPack}, {"naboje", SlotPack},
                         {"stimulant", SlotPack}}) {
    const auto Item = TInventoryItem::CreateFor(Db.FindItem(K.Id), 1, false);
    EXPECT_EQ(DefaultSlotForItem(Item.get()), K.Slot) << K.Id;
  }
  EXPECT_EQ(DefaultSlotForItem(nullptr), SlotPack);
}

}  // namespace
}  // namespace quillan
