/*
 * Exercises the rules of a character sheet: skills, statuses, wounds, inventory, action points,
 * fatigue and armour. The tests build a small character, change a few fields or add gear, and read
 * the derived values again, so later lines in a test often depend on the state left by earlier
 * ones. Tests that look up items by id call FixtureDB first. Item pointers refer to entries held
 * by the character's Inventory, and comparing them tells a merged stack from a new one.
 */
#include <gtest/gtest.h>

#include "game/rules/DorvekCharacter.h"
#include "game/rules/DorvekTestUtils.h"

namespace quillan {
namespace {

using test::FixtureDB;
using test::Item;

// The defaults let a test name just the two attributes it varies. The fatigue pools are left alone
// here, so tests about fatigue set MaxFbu, Fbu, MaxPbu and Pbu themselves.
TCharacter Make(int32_t Sila = 10, int32_t Obratnost = 8) {
  TCharacter C;
  C.Name = "Zkouška";
  C.Attributes = {Sila, Obratnost, 8, 8};
  C.Senses = {6, 6, 6, 6, 6};
  C.MaxHp = C.Hp = 20;
  return C;
}

// CanEquip is more than a query: on success it also moves the item into Slot and may push the
// former occupant to the pack. EXPECT_TRUE does not stop the test, so the pointer is returned even
// after a refusal, and the id and the reason go into the failure message.
TInventoryItem* Equip(TCharacter& C, const char* Id, int32_t Slot, int32_t Count = 1) {
  TInventoryItem* I = C.AddItem(&Item(Id), Count);
  std::string Reason;
  EXPECT_TRUE(C.CanEquip(I, Slot, Reason)) << Id << ": " << Reason;
  return I;
}

// ---------------------------------------------------------------------------------------------
// The sheet

TEST(DorvekCharacter, FreshCharacter) {
  TCharacter C;
  EXPECT_EQ(C.Unarmed, "pest");
  EXPECT_EQ(C.Gender, "m");
  // Joining the four strings lets one comparison show that each of them is empty.
  EXPECT_EQ(C.Name + C.Race + C.Portrait + C.Tier, "");
  EXPECT_EQ(C.Attributes, (std::array<int32_t, 4>{}));
  EXPECT_EQ(C.WoundsAtLeast(1), 0);
  EXPECT_EQ(C.Hp, 0);
  // Hp of 0 is enough to count as not alive, and a character that is not alive cannot act.
  EXPECT_FALSE(C.IsAlive());
  EXPECT_FALSE(C.CanAct());
  EXPECT_TRUE(C.Inventory.empty() && C.Statuses.empty() && C.KnownSpells.empty());
  // Wounds checks its index. Location 12 is the highest one the tests write to, and 13 must throw
  // instead of reading past the end.
  EXPECT_THROW(C.Wounds[13], std::out_of_range);
}

TEST(DorvekCharacter, SkillsAndNotches) {
  TCharacter C;
  // A negative level reads back as 0, yet the entry is still created in Skills. SkillIds below
  // leaves "mece" out, so it lists learned skills, not every key of the map.
  C.SetSkillLevel("mece", -3);
  EXPECT_EQ(C.Skills.count("mece"), 1u);
  EXPECT_EQ(C.SkillLevel("mece"), 0);
  C.SetSkillLevel("gama", 1);
  C.SetSkillLevel("Alfa", 2);
  C.SetSkillLevel("beta", 3);
  // The skills were added as gama, Alfa, beta and come back sorted. Lookup respects case: "ALFA"
  // is not "Alfa" and reads as 0.
  EXPECT_EQ(C.SkillIds(), (std::vector<std::string>{"Alfa", "beta", "gama"}));
  EXPECT_EQ(C.SkillLevel("ALFA"), 0);
  // The sum holds the full price of each level, not just the last step: gama 1 costs 10, Alfa 2
  // costs 30 and beta 3 costs 60. The "mece" entry at level 0 adds nothing.
  EXPECT_EQ(C.SkillPointsSpent(), 10 + 30 + 60);

  // Notches go into two counters, a running total and one for the current battle. Clearing
  // BattleSkillNotches resets the second alone, so one more notch makes the total 4 but the battle
  // count 1.
  C.AddNotches("mece", 2);
  C.AddNotches("mece", 1);
  C.AddNotches("luky", 1);
  EXPECT_EQ(C.Notches("mece"), 3);
  EXPECT_EQ(C.BattleNotches("mece"), 3);
  C.BattleSkillNotches.clear();
  C.AddNotches("mece", 1);
  EXPECT_EQ(C.Notches("mece"), 4);
  EXPECT_EQ(C.BattleNotches("mece"), 1);
  EXPECT_EQ(C.Notches("nic"), 0);
  EXPECT_EQ(C.NotchedSkillIds().size(), 2u);

  const int32_t Costs[] = {0, 10, 30, 60, 100, 150};
  // Each level costs ten times its own number on top of the levels before it: level 5 is 10 + 20 +
  // 30 + 40 + 50 = 150.
  for (int32_t L = 0; L <= 5; ++L) EXPECT_EQ(SkillLevelCost(L), Costs[L]);
}

TEST(DorvekCharacter, EffectiveValues) {
  FixtureDB();
  TCharacter C = Make(5, 8);
  // These two share kind and source but name different attributes, so they stay separate. 5 + 30 =
  // 35 is cut to the upper limit of 24, while 8 + 5 = 13 passes unchanged.
  C.AddStatus("attr", 3, 30, "sila", "kouzlo");
  C.AddStatus("attr", 3, 5, "obratnost", "kouzlo");
  EXPECT_EQ(C.EffectiveAttribute(AttrSila), 24);
  EXPECT_EQ(C.EffectiveAttribute(AttrObratnost), 13);
  C.AddStatus("attr", 3, -10, "sila", "kouzlo");  // refreshes the first
  // The new amount replaces the old 30 even though it is lower: 5 - 10 = -5, raised to the minimum
  // of 1. Adding both amounts or keeping the larger one would give 24 again.
  EXPECT_EQ(C.EffectiveAttribute(AttrSila), 1);
  // An index beyond the four attributes yields the lower bound of 1.
  EXPECT_EQ(C.EffectiveAttribute(7), 1);

  // Armour and its Obratnost modifier.
  TCharacter A = Make(10, 8);
  // The last argument, Extra, carries the Obratnost modifier of this status, separate from its
  // protection amount of 2.
  A.AddStatus("armor_all", 2, 2, "", "kamenná kůže", -1);
  EXPECT_EQ(A.ArmorAgilityModifier(), 0);  // no armour, no modifier
  Equip(A, "platova_zbroj", SlotArmor);
  A.SetSkillLevel("tezke_zbroje", 5);
  EXPECT_EQ(A.ArmorAgilityModifier(), -1);  // -3 + 5 is capped at 0, then the status' -1
  A.RemoveStatus("armor_all");
  EXPECT_EQ(A.ArmorAgilityModifier(), 0);
  // Skill 1 makes up for one of the three points: -3 + 1 = -2, so Obratnost 8 becomes 6. With a
  // base of 1 the sum would be -1, and the result is held at 1.
  A.SetSkillLevel("tezke_zbroje", 1);
  EXPECT_EQ(A.ArmorAgilityModifier(), -2);
  EXPECT_EQ(A.EffectiveAgility(), 6);
  A.Attributes[AttrObratnost] = 1;
  EXPECT_EQ(A.EffectiveAgility(), 1);

  TCharacter P;
  // The senses sum to 36, an average of 7.2. The expected value is the whole number 7, not the
  // best sense, 8.
  P.Senses = {7, 7, 7, 7, 8};
  EXPECT_EQ(P.Perception(), 7);

  P.Profession = "bojovnik";
  EXPECT_EQ(P.ProfessionBonus("kontaktni_boj"), 2);
  EXPECT_EQ(P.ProfessionBonus("strelba"), 2);
  EXPECT_EQ(P.ProfessionBonus("kouzleni"), 0);
  // An unknown profession is no error; it just grants no bonus.
  P.Profession = "neznama";
  EXPECT_EQ(P.ProfessionBonus("kontaktni_boj"), 0);
}

TEST(DorvekCharacter, StatusEffects) {
  TCharacter C;
  C.AddStatus("abp", 2, 1, "", "lektvar");
  // Same kind, parameter and source, so this refreshes the first status instead of adding one. The
  // longer duration stays, 2 rounds over 1, while the amount and Extra take the new values 3 and
  // 7.
  C.AddStatus("abp", 1, 3, "", "lektvar", 7);
  ASSERT_EQ(C.Statuses.size(), 1u);
  EXPECT_EQ(C.Statuses[0]->Rounds, 2);
  EXPECT_EQ(C.Statuses[0]->Amount, 3);
  EXPECT_EQ(C.Statuses[0]->Extra, 7);
  // Another source keeps this status apart from the potion's, and StatusTotal adds both: 3 + 2 =
  // 5.
  C.AddStatus("abp", 5, 2, "", "kouzlo");
  // Rounds of -1 mean no time limit. The next status differs by its parameter "x" and stays
  // separate too, which gives 2 - 1 = 1 for all rolls.
  C.AddStatus("all_rolls", -1, 2, "", "");
  C.AddStatus("all_rolls", 1, -1, "x", "");
  EXPECT_EQ(C.StatusTotal("abp"), 5);
  EXPECT_EQ(C.AllRollsBonus(), 1);
  // With two "abp" statuses present, FindStatus returns the one added first.
  EXPECT_EQ(C.FindStatus("abp")->Source, "lektvar");
  // The text shows the source and the rounds left. A status without a source falls back to its
  // kind, and one without a time limit shows no rounds.
  EXPECT_EQ(C.Statuses[0]->DisplayText(), "lektvar (2 kola)");
  EXPECT_EQ(C.Statuses[2]->DisplayText(), "all_rolls");

  C.TickStatuses();  // the one-round status goes
  EXPECT_EQ(C.Statuses.size(), 4u - 1u);
  // Ten more ticks outlast both "abp" statuses. The unlimited one must keep its -1 instead of
  // counting further down.
  for (int I = 0; I < 10; ++I) C.TickStatuses();
  ASSERT_EQ(C.Statuses.size(), 1u);
  EXPECT_EQ(C.Statuses[0]->Rounds, -1);
  C.RemoveStatus("all_rolls");
  EXPECT_FALSE(C.HasStatus("all_rolls"));
  EXPECT_EQ(C.StatusTotal("all_rolls"), 0);
}

TEST(DorvekCharacter, WoundsAndLife) {
  // The severity follows quarters of the maximum. With 20, damage of 5, 10 and 15 starts severity
  // 2, 3 and 4, and a single point already gives 1.
  for (int32_t D = 0; D <= 25; ++D) {
    const int32_t Expected = D == 0 ? 0 : D <= 4 ? 1 : D <= 9 ? 2 : D <= 14 ? 3 : 4;
    EXPECT_EQ(WoundSeverity(D, 20), Expected) << D;
  }
  EXPECT_EQ(WoundSeverity(-5, 20), 0);
  // One point out of 4 is exactly a quarter, and a quarter already belongs to severity 2.
  EXPECT_EQ(WoundSeverity(1, 4), 2);
  EXPECT_EQ(WoundSeverity(0, 0), 0);
  // Four times this damage does not fit in int32_t, so comparing quarters needs a wider type. The
  // next case is about 51 percent of its maximum, just past half, hence 3.
  EXPECT_EQ(WoundSeverity(2000000000, 2000000000), 4);
  EXPECT_EQ(WoundSeverity(1100000000, 2147483647), 3);

  TCharacter C = Make();
  // The two wounds of severity 2 cost 4 together. Skill 3 takes back three of that, and skill 5
  // stops at 0 instead of turning into a bonus.
  C.Wounds[2] = 2;
  C.Wounds[6] = 2;
  C.SetSkillLevel("odolej_bolesti", 3);
  EXPECT_EQ(C.WoundPenalty(), -1);
  C.SetSkillLevel("odolej_bolesti", 5);
  EXPECT_EQ(C.WoundPenalty(), 0);
  C.SetSkillLevel("odolej_bolesti", 0);
  C.Wounds[3] = 3;
  C.Wounds[12] = 4;
  C.Wounds[7] = 1;
  // The terms are the two wounds of severity 2, the one of severity 3 and the one of severity 4.
  // The light wound at location 7 adds nothing.
  EXPECT_EQ(C.WoundPenalty(), -4 - 2 - 4);
  EXPECT_EQ(C.WoundsAtLeast(2), 4);
  EXPECT_EQ(C.WoundsAtLeast(4), 1);
  // The argument picks the arm, and true means the off arm, location 8, which is unhurt here. None
  // of the wounds so far counts as a leg; severity 2 at location 9 is enough to change that.
  EXPECT_TRUE(C.ArmDisabled(false));
  EXPECT_FALSE(C.ArmDisabled(true));
  EXPECT_FALSE(C.LegDisabled());
  C.Wounds[9] = 2;
  EXPECT_TRUE(C.LegDisabled());

  // Disabled limbs and even a wound of severity 4 do not stop a character from acting while Hp is
  // above 0.
  EXPECT_TRUE(C.CanAct());
  C.Hp = 0;
  EXPECT_FALSE(C.IsAlive());
  EXPECT_FALSE(C.CanAct());
  C.Hp = 5;
  // Each status is removed before the next is tried, so each must block acting by itself, even
  // with an amount of 0.
  for (const char* K : {"sleep", "petrify", "confusion"}) {
    C.AddStatus(K, 1, 0, "", "");
    EXPECT_FALSE(C.CanAct()) << K;
    C.RemoveStatus(K);
  }
  // Incapacitated blocks actions without ending life, whereas Dead overrides an Hp that is still
  // 5.
  C.Incapacitated = true;
  EXPECT_FALSE(C.CanAct());
  EXPECT_TRUE(C.IsAlive());
  C.Dead = true;
  EXPECT_FALSE(C.IsAlive());
}

// ---------------------------------------------------------------------------------------------
// Inventory and equipment

TEST(DorvekInventory, StacksAndNormalising) {
  FixtureDB();
  TCharacter C = Make();
  TInventoryItem* A = C.AddItem(&Item("naboje"), 20);
  // AddItem adds to the ammunition stack already in the pack and returns that same entry, so the
  // caller may get a pointer it has seen before.
  EXPECT_EQ(C.AddItem(&Item("naboje"), 20), A);
  EXPECT_EQ(A->Count, 40);
  EXPECT_EQ(C.AddItem(nullptr, 3), nullptr);

  TInventoryItem* P1 = C.AddItem(&Item("lektvar_leceni"), 1);
  TInventoryItem* P2 = C.AddItem(&Item("lektvar_leceni"), 1);
  // Potions are not merged on adding; they stay two entries until NormalizeInventory folds them.
  EXPECT_NE(P1, P2);
  EXPECT_EQ(C.Inventory.size(), 3u);

  // Ammunition on the belt and in the pack stays apart; duplicates fold into the earliest.
  TInventoryItem* Belt = C.AddItem(&Item("naboje"), 5);
  // A was still in the pack when these 5 were added, so they joined it and made 45. Only the next
  // line moves the stack to the belt, writing Slot directly.
  EXPECT_EQ(Belt, A);
  A->Slot = SlotBelt;
  TInventoryItem* Pack = C.AddItem(&Item("naboje"), 7);
  EXPECT_NE(Pack, A);
  C.AddItem(&Item("mec"), 1);
  C.AddItem(&Item("mec"), 1);
  // The six entries plus the two swords' rules leave five: 45 cartridges on the belt, 2 potions, 7
  // cartridges in the pack and both swords. P2 is folded into P1, so P2 must not be used from here
  // on.
  C.NormalizeInventory();
  ASSERT_EQ(C.Inventory.size(), 5u);
  EXPECT_EQ(C.Inventory[0]->Count, 45);
  EXPECT_EQ(C.Inventory[1]->Count, 2);
  EXPECT_EQ(C.Inventory[2]->Count, 7);
  EXPECT_EQ(C.Inventory[3]->Def->Id, "mec");  // weapons never merge
  EXPECT_EQ(C.Inventory[4]->Def->Id, "mec");

  EXPECT_EQ(C.FindItemById("lektvar_leceni"), C.Inventory[1].get());
  C.RemoveItem(C.Inventory[1].get());
  EXPECT_EQ(C.FindItemById("lektvar_leceni"), nullptr);
  EXPECT_EQ(C.Inventory.size(), 4u);
}

TEST(DorvekInventory, EquipmentRules) {
  FixtureDB();
  // Two weapons need twice the larger strength requirement.
  TCharacter C = Make(9);
  // Each sword needs Síla 5, so two need 10. A refusal leaves the second sword in the pack, and a
  // later success empties Reason.
  Equip(C, "mec", SlotMainHand);
  TInventoryItem* Second = C.AddItem(&Item("mec"), 1);
  std::string Reason;
  EXPECT_FALSE(C.CanEquip(Second, SlotOffHand, Reason));
  EXPECT_EQ(Reason, "na dvě zbraně je třeba Síla 10");
  EXPECT_EQ(Second->Slot, SlotPack);
  C.Attributes[AttrSila] = 10;
  EXPECT_TRUE(C.CanEquip(Second, SlotOffHand, Reason));
  EXPECT_EQ(Reason, "");

  // A two-handed weapon empties the off hand; a shield then cannot join it.
  TCharacter T = Make(10);
  // The order matters: the great sword pushes the shield out, but the shield does not push out the
  // great sword and is refused instead.
  TInventoryItem* Shield = Equip(T, "stit", SlotOffHand);
  TInventoryItem* Great = Equip(T, "obourucni_mec", SlotMainHand);
  EXPECT_EQ(Shield->Slot, SlotPack);
  EXPECT_EQ(Great->Slot, SlotMainHand);
  EXPECT_FALSE(T.CanEquip(Shield, SlotOffHand, Reason));
  EXPECT_EQ(Reason, "hlavní ruka drží obouruční zbraň");
  EXPECT_EQ(T.ShieldItem(), nullptr);
  EXPECT_EQ(T.MainHandWeapon(), Great);

  // The belt holds four stacks.
  TCharacter B = Make();
  TInventoryItem* First = Equip(B, "lektvar_leceni", SlotBelt);
  Equip(B, "lektvar_leceni", SlotBelt);
  Equip(B, "vrhaci_nuz", SlotBelt, 3);
  Equip(B, "lekarnicka", SlotBelt);
  TInventoryItem* Fifth = B.AddItem(&Item("granat"), 1);
  EXPECT_FALSE(B.CanEquip(Fifth, SlotBelt, Reason));
  EXPECT_EQ(Reason, "opasek je plný (4 místa)");
  // First already lies on the belt and does not count against itself, so equipping it there again
  // works even with all four places taken.
  EXPECT_TRUE(B.CanEquip(First, SlotBelt, Reason));
  EXPECT_EQ(B.BeltItems().size(), 4u);
  EXPECT_EQ(B.BeltItems()[0], First);

  // Strength counts in every slot; moving to the pack needs nothing.
  TCharacter W = Make(6);
  TInventoryItem* Plate = W.AddItem(&Item("platova_zbroj"), 1);
  // The strength check comes before the check of the item's kind. Even places that would refuse
  // any armour therefore report the missing Síla.
  for (int32_t Slot = 0; Slot < SlotCount; ++Slot) {
    EXPECT_FALSE(W.CanEquip(Plate, Slot, Reason));
    EXPECT_EQ(Reason, "vyžaduje Sílu 8 (má 6)");
  }
  // Slot is set by hand because CanEquip would refuse this character. MoveToPack works without any
  // strength check.
  Plate->Slot = SlotArmor;
  W.MoveToPack(Plate);
  EXPECT_EQ(Plate->Slot, SlotPack);
}

TEST(DorvekInventory, RefusalMessages) {
  FixtureDB();
  struct TCase {
    const char* Id;
    int32_t Slot;
    const char* Reason;
  };
  const TCase Cases[] = {
      {"kozena_zbroj", SlotMainHand, "do ruky patří zbraň"},
      {"luk", SlotOffHand, "do druhé ruky patří štít nebo jednoruční zbraň"},
      {"obourucni_mec", SlotOffHand, "obouruční zbraň nelze držet v druhé ruce"},
      {"stit", SlotArmor, "není zbroj"},
      {"helma", SlotArmor, "není zbroj"},
      {"kozena_zbroj", SlotHelmet, "není doplněk zbroje"},
      {"chranic_rukou", SlotHelmet, "doplněk nepatří na toto místo"},
      {"helma", SlotArms, "doplněk nepatří na toto místo"},
      {"chranic_rukou", SlotLegs, "doplněk nepatří na toto místo"},
      {"mec", SlotRanged, "není střelná zbraň"},
      {"vrhaci_nuz", SlotRanged, "není střelná zbraň"},
      {"mec", 9, "neznámé místo"},
      {"mec", -1, "neznámé místo"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Id) + " " + std::to_string(C.Slot));
    // Síla 10 meets the strength rule for these items, so the message under test comes from the
    // place or the kind of item.
    TCharacter Ch = Make(10);
    TInventoryItem* Occupant = Ch.AddItem(&Item("mec"), 1);
    // The slot is filled beforehand to prove that a refused item does not displace its occupant.
    // For the invalid slots 9 and -1 the occupant simply stays in the pack.
    Occupant->Slot = C.Slot >= 0 && C.Slot < SlotCount ? C.Slot : SlotPack;
    TInventoryItem* I = Ch.AddItem(&Item(C.Id), 1);
    std::string Reason = "old";
    EXPECT_FALSE(Ch.CanEquip(I, C.Slot, Reason));
    EXPECT_EQ(Reason, C.Reason);
    EXPECT_EQ(I->Slot, SlotPack);
    EXPECT_EQ(Occupant->Slot, C.Slot >= 0 && C.Slot < SlotCount ? C.Slot : SlotPack);
  }
  // Every place accepts its own kind, moving the former occupant to the pack.
  TCharacter Ch = Make(10);
  TInventoryItem* Old = Equip(Ch, "kuse", SlotRanged);
  TInventoryItem* New = Equip(Ch, "pistole", SlotRanged);
  EXPECT_EQ(Old->Slot, SlotPack);
  EXPECT_EQ(Ch.RangedWeapon(), New);
  Equip(Ch, "helma", SlotHelmet);
  Equip(Ch, "chranic_rukou", SlotArms);
  Equip(Ch, "chranic_nohou", SlotLegs);
  Equip(Ch, "kozena_zbroj", SlotArmor);
  Equip(Ch, "vrhaci_nuz", SlotMainHand);
  // The first knife has left the pack, so this call makes a new entry and does not enlarge the
  // stack in the main hand.
  Equip(Ch, "vrhaci_nuz", SlotOffHand);
  EXPECT_EQ(Ch.BodyArmor()->Def->Id, "kozena_zbroj");
  std::string Reason;
  EXPECT_FALSE(Ch.CanEquip(nullptr, SlotPack, Reason));
  EXPECT_EQ(Reason, "žádný předmět");
}

TEST(DorvekInventory, NamesWeightsAndAmmunition) {
  FixtureDB();
  // The last argument of CreateFor decides whether the gun starts loaded: 7 rounds with true, 0
  // with false.
  auto Pistol = TInventoryItem::CreateFor(&Item("pistole"), 1, true);
  EXPECT_EQ(Pistol->LoadedAmmo, "9mm");
  EXPECT_EQ(Pistol->Rounds, 7);
  EXPECT_EQ(Pistol->Charges, 1);
  Pistol->Jammed = true;
  EXPECT_EQ(Pistol->DisplayName(), "Pistole [7 nábojů] (zaseknutá)");
  Pistol->Rounds = 0;
  Pistol->Jammed = false;
  Pistol->Damaged = true;
  // The round count is shown even at 0, so an empty gun can be told from a loaded one.
  EXPECT_EQ(Pistol->DisplayName(), "Pistole [0 nábojů] (poškozená)");
  EXPECT_EQ(TInventoryItem::CreateFor(&Item("pistole"), 1, false)->Rounds, 0);
  EXPECT_EQ(TInventoryItem::CreateFor(&Item("vrhaci_nuz"), 3, false)->DisplayName(), "Vrhací nůž ×3");
  EXPECT_EQ(TInventoryItem::CreateFor(&Item("lekarnicka"), 1, false)->DisplayName(), "Lékárnička [3]");
  // An item without a definition must still answer: a placeholder name, no weight, and not a
  // weapon.
  TInventoryItem Empty;
  EXPECT_EQ(Empty.DisplayName(), "?");
  EXPECT_EQ(Empty.TotalWeight(), 0.0f);
  EXPECT_FALSE(Empty.IsWeapon());

  EXPECT_EQ(TInventoryItem::CreateFor(&Item("naboje"), 150, false)->TotalWeight(), 3.0f);
  EXPECT_EQ(TInventoryItem::CreateFor(&Item("mec"), 2, false)->TotalWeight(), 3.0f);

  TCharacter C = Make();
  TInventoryItem* Gun = C.AddItem(&Item("pistole"), 1);
  EXPECT_EQ(C.FindAmmoFor(Gun), nullptr);
  C.AddItem(&Item("sipy"), 10);
  TInventoryItem* Spent = C.AddItem(&Item("naboje"), 0);
  EXPECT_EQ(C.FindAmmoFor(Gun), nullptr);  // an empty stack does not count
  // Moving the empty stack to the belt keeps the next AddItem from merging into it, so Rounds is a
  // separate entry and the search has to skip Spent.
  Spent->Slot = SlotBelt;
  TInventoryItem* Rounds = C.AddItem(&Item("naboje"), 12);
  EXPECT_EQ(C.FindAmmoFor(Gun), Rounds);
  EXPECT_EQ(C.FindAmmoFor(nullptr), nullptr);
  EXPECT_EQ(C.FindAmmoFor(C.AddItem(&Item("mec"), 1)), nullptr);
  // The terms are the pistol, ten arrows, twelve cartridges and the sword, which was added inside
  // the previous assertion.
  EXPECT_FLOAT_EQ(C.CarriedWeight(), 1.0f + 0.5f + 0.24f + 1.5f);
}

// ---------------------------------------------------------------------------------------------
// Action points, fatigue, load and armour

TEST(DorvekRound, ActionPoints) {
  TCharacter C = Make(10, 1);
  // Points are half of Obratnost rounded up, but at least 2: 1 gives 2, 7 and 8 give 4, 9 gives 5.
  // "slow" halves the result and may go below that floor, down to 1.
  EXPECT_EQ(C.AbpPerRound(), 2);
  C.AddStatus("slow", 1, 0, "", "");
  EXPECT_EQ(C.AbpPerRound(), 1);
  C.RemoveStatus("slow");
  C.Attributes[AttrObratnost] = 9;
  EXPECT_EQ(C.AbpPerRound(), 5);
  C.Attributes[AttrObratnost] = 7;
  EXPECT_EQ(C.AbpPerRound(), 4);
  C.Attributes[AttrObratnost] = 8;
  EXPECT_EQ(C.AbpPerRound(), 4);
  C.Attributes[AttrObratnost] = 9;
  C.SetSkillLevel("zakladni_sermirske", 3);
  EXPECT_EQ(C.AbpPerRound(), 6);
  C.AddStatus("slow", 1, 0, "", "");
  EXPECT_EQ(C.AbpPerRound(), 3);
  // A large penalty cannot take the last point; the result stays at 1.
  C.AddStatus("abp", 1, -20, "", "");
  EXPECT_EQ(C.AbpPerRound(), 1);

  TCharacter S;
  S.AbpPool = 2;
  // An action may cost up to twice the pool. With 2 points a cost of 4 passes and leaves -2, while
  // 5 is refused; with 0 points just a free action remains.
  EXPECT_TRUE(S.CanSpendAbp(4));
  EXPECT_FALSE(S.CanSpendAbp(5));
  EXPECT_TRUE(S.SpendAbp(4));
  EXPECT_EQ(S.AbpPool, -2);
  EXPECT_EQ(S.AbpSpent, 4);
  EXPECT_TRUE(S.Acted);
  EXPECT_FALSE(S.SpendAbp(0));  // pool -1 or below refuses even a free action
  S.AbpPool = 0;
  EXPECT_FALSE(S.CanSpendAbp(1));
  EXPECT_TRUE(S.CanSpendAbp(0));
  S.AbpPool = 1000000000;
  // Twice the pool is 2000000000, which still fits in int32_t and is accepted exactly at the
  // limit.
  EXPECT_TRUE(S.CanSpendAbp(2000000000));
  EXPECT_FALSE(S.CanSpendAbp(2147483647));

  // Debt and carry between rounds.
  TCharacter R = Make(10, 8);  // 4 points a round
  R.AbpPool = -2;
  // EndRound turns a negative pool into debt, and the next StartRound subtracts it once: 4 - 2 =
  // 2. The status has amount 0, so it proves the ticking without changing the points.
  R.EndRound();
  EXPECT_EQ(R.AbpDebt, 2);
  EXPECT_EQ(R.AbpCarry, 0);
  R.AddStatus("abp", 1, 0, "", "");
  R.Acted = R.Running = true;
  R.AbpSpent = 3;
  R.StartRound();
  EXPECT_EQ(R.AbpPool, 2);
  EXPECT_EQ(R.AbpDebt, 0);
  EXPECT_EQ(R.AbpSpent, 0);
  EXPECT_FALSE(R.Acted || R.Running);
  EXPECT_TRUE(R.Statuses.empty());
  R.AbpPool = 7;
  R.EndRound();
  // Of the 7 points left over, 4 are carried. EndRound records the carry but leaves the pool
  // itself untouched.
  EXPECT_EQ(R.AbpCarry, 4);
  EXPECT_EQ(R.AbpPool, 7);
  R.ReadinessAbp = 2;
  R.StartRound();
  EXPECT_EQ(R.AbpPool, 4 + 4 + 2);
  EXPECT_EQ(R.ReadinessAbp, 0);
}

TEST(DorvekRound, FatigueAndLoad) {
  TItemDef Load;
  Load.Id = "zavazi";
  Load.Kind = ikTool;
  TCharacter C = Make(5, 8);  // light limit 20, heavy 45
  C.MaxFbu = C.Fbu = 18;
  C.MaxPbu = C.Pbu = 18;
  // The item keeps a pointer to Load, so changing Load.Weight below changes the carried weight at
  // once. Load is declared before the characters and outlives them.
  C.Inventory.push_back(TInventoryItem::CreateFor(&Load, 1, false));
  // Both limits are inclusive: exactly 20 is still light and exactly 45 still band 1.
  for (const auto& [W, Band] : std::vector<std::pair<float, int32_t>>{{20.0f, 0}, {20.5f, 1}, {45.0f, 1}, {45.01f, 2}}) {
    Load.Weight = W;
    EXPECT_EQ(C.LoadLevel(), Band) << W;
  }
  EXPECT_FLOAT_EQ(C.LightLoadLimit(), 20.0f);
  EXPECT_FLOAT_EQ(C.HeavyLoadLimit(), 45.0f);

  Load.Weight = 20.5f;  // band 1
  C.AbpSpent = 5;
  C.Acted = true;
  C.SetSkillLevel("bojova_ekonomie", 4);
  C.ApplyFatigue();
  EXPECT_EQ(C.Fbu, 12);
  Load.Weight = 0.0f;
  C.AbpSpent = 1;
  C.SetSkillLevel("bojova_ekonomie", 6);
  // However high the skill, a round with an action costs at least one point here: 12 becomes 11.
  // Without Acted nothing is lost, although AbpSpent is still 1.
  C.ApplyFatigue();
  EXPECT_EQ(C.Fbu, 11);
  C.Acted = false;
  C.ApplyFatigue();
  EXPECT_EQ(C.Fbu, 11);
  Load.Weight = 100.0f;  // band 2: four times
  C.Acted = true;
  C.AbpSpent = 10;
  C.ApplyFatigue();
  // The cost exceeds the 11 points left, and the pool stops at 0.
  EXPECT_EQ(C.Fbu, 0);

  TCharacter F;
  F.MaxFbu = 18;
  // With a maximum of 18, half (9) already counts as band 1, and band 2 starts below a quarter,
  // 4.5, so 5 is still band 1.
  for (const auto& [Fbu, Band] : std::vector<std::pair<int32_t, int32_t>>{{18, 0}, {10, 0}, {9, 1}, {5, 1}, {4, 2}, {0, 2}}) {
    F.Fbu = Fbu;
    EXPECT_EQ(F.FatigueLevel(), Band) << Fbu;
  }
  F.MaxFbu = 0;
  // A maximum of 0 means no fatigue rather than full exhaustion.
  EXPECT_EQ(F.FatigueLevel(), 0);
  F.MaxPbu = 18;
  F.Pbu = 9;
  EXPECT_EQ(F.PbuLevel(), 1);

  // The penalty takes the worse pool, raised by load.
  TCharacter P = Make(5, 8);
  P.MaxFbu = P.Fbu = 18;
  P.MaxPbu = P.Pbu = 18;
  P.Inventory.push_back(TInventoryItem::CreateFor(&Load, 1, false));
  Load.Weight = 0.0f;
  EXPECT_EQ(P.FatiguePenalty(), 0);
  P.Pbu = 9;
  EXPECT_EQ(P.FatiguePenalty(), -4);
  P.Fbu = 2;
  // Fbu is in band 2 and Pbu in band 1. The result is -8 for the worse pool, not -12 for both
  // together.
  EXPECT_EQ(P.FatiguePenalty(), -8);
  P.Fbu = P.Pbu = 18;
  Load.Weight = 30.0f;
  EXPECT_EQ(P.FatiguePenalty(), -4);
  Load.Weight = 50.0f;
  EXPECT_EQ(P.FatiguePenalty(), -8);
}

TEST(DorvekRound, ArmourAndShield) {
  FixtureDB();
  // Light and heavy armour with their skills.
  TCharacter L = Make(10);
  Equip(L, "kozena_zbroj", SlotArmor);
  L.SetSkillLevel("lehke_zbroje", 3);
  EXPECT_EQ(L.ArmorValue(7, "S"), 4);
  EXPECT_EQ(L.ArmorValue(7, "E"), 1 + 2);  // ProtD, and the skill bonus
  EXPECT_EQ(L.ArmorValue(2, "S"), 0);      // outside the armour's range
  EXPECT_FALSE(L.ArmorCovers(2));
  EXPECT_TRUE(L.ArmorCovers(11));
  TCharacter H = Make(10);
  Equip(H, "platova_zbroj", SlotArmor);
  H.SetSkillLevel("tezke_zbroje", 3);
  EXPECT_EQ(H.ArmorValue(7, "S"), 5);
  EXPECT_EQ(H.ArmorValue(7, "B"), 4);

  // A protective helmet overrides the armour where it covers; an unprotective addon extends it.
  Equip(H, "helma", SlotHelmet);
  EXPECT_EQ(H.ArmorValue(2, "B"), 3);
  EXPECT_EQ(H.ArmorValue(12, "D"), 2);
  Equip(L, "chranic_nohou", SlotLegs);
  EXPECT_TRUE(L.ArmorCovers(2));
  // The leg guard gives no protection of its own; it lets the body armour's value, skill included,
  // count at location 2. Without body armour, as for N below, the place is covered but worth 0.
  EXPECT_EQ(L.ArmorValue(2, "S"), 4);
  TCharacter N = Make(10);
  Equip(N, "chranic_nohou", SlotLegs);
  EXPECT_TRUE(N.ArmorCovers(5));
  EXPECT_EQ(N.ArmorValue(5, "S"), 0);

  // "armor_all" counts for B, S and D only.
  H.AddStatus("armor_all", 3, 2, "", "kamenná kůže");
  EXPECT_EQ(H.ArmorValue(7, "S"), 7);
  // Protection 2, skill bonus 1 and the status' 2. Type "E" starts from the same protection but
  // leaves the status out, which gives 3.
  EXPECT_EQ(H.ArmorValue(7, "D"), 2 + 1 + 2);
  EXPECT_EQ(H.ArmorValue(7, "E"), 2 + 1);

  TCharacter S = Make(10);
  // Defence costs 1 without a shield and 2 with one. At shield skill 4 the extra point goes away
  // and the defence value rises from 2 to 4.
  EXPECT_EQ(S.ShieldDefenceCost(), 1);
  EXPECT_EQ(S.ShieldDefence(), 0);
  Equip(S, "stit", SlotOffHand);
  EXPECT_EQ(S.ShieldDefenceCost(), 2);
  EXPECT_EQ(S.ShieldDefence(), 2);
  S.SetSkillLevel("stit", 4);
  EXPECT_EQ(S.ShieldDefenceCost(), 1);
  EXPECT_EQ(S.ShieldDefence(), 4);
}

}  // namespace
}  // namespace quillan
