/*
 * Drives a battle through text commands such as "mode 1" and "click 0 2", then checks the lines it
 * logged and the selection, action mode and costs it is left with. A setup gives the map, the
 * driver builds the battle from it, and F9 turns exploration into combat where a test needs turns.
 * Run returns the lines its commands logged, so an empty list means that they passed in silence.
 * Several tests write character or unit fields directly and then call UpdateVision,
 * UpdateReachable or AfterAction, so that the battle takes the change into account before anything
 * is checked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TavrelFormat.h"
#include "game/battle/BattleDriver.h"
#include "game/rules/DorvekCombat.h"

namespace quillan {
namespace {

using test::TBattleDriver;
using test::TBattleSetup;
using Lines = std::vector<std::string>;

// Two units of team 1 and one of team 2 on either side of a wall, with plain characters.
TBattleDriver& Walled(TBattleDriver& D) {
  // Spawn has to come first, as the loop needs the units to exist; Start comes last, so that the
  // battle begins with the plain characters.
  D.Spawn();
  for (const auto& U : D.Battle->Units) D.Plain(U->Name);
  D.Start();
  return D;
}

// Units are numbered in reading order: Modří 1 stands at (2, 1), Modří 2 at (0, 2) and Červení 1
// at (8, 1). The wall fills column 5 in all three rows, so nobody can see or walk round it. The
// clicks in the tests rely on these cells.
TBattleSetup WalledSetup() {
  TBattleSetup S;
  S.Map = {".....#..............", "..1..#..2...........", "1....#.............."};
  return S;
}

// Selecting a comrade wins over the pending attack, shooting and melee alike, in exploration and
// in combat. It also makes the comrade the current unit and drops the mode back to 0.
TEST(GameBattleClicks, AComradeClickedInShootModeIsSelected) {
  for (const bool Combat : {false, true}) {
    SCOPED_TRACE(Combat);
    TBattleDriver D(WalledSetup());
    Walled(D);
    if (Combat) D.Run({"F9"});
    TBattle& B = *D.Battle;
    ASSERT_EQ(B.Selected, &D.Unit("Modří 1"));
    for (const char* Mode : {"mode 1", "mode 2"}) {
      D.Run({Mode, "click 0 2"});
      EXPECT_EQ(B.Selected, &D.Unit("Modří 2"));
      EXPECT_EQ(B.CurrentUnit, B.Selected);
      EXPECT_EQ(B.ActionMode, 0);
      // This click is made in mode 0, which the previous one left behind, and returns to Modří 1
      // so that the next mode starts from the same state.
      D.Run({"click 2 1"});
      EXPECT_EQ(B.Selected, &D.Unit("Modří 1"));
    }
  }
}

// A unit the player cannot see is no unit for a click; a seen enemy is described.
TEST(GameBattleClicks, UnseenUnitsCountAsNone) {
  TBattleDriver D(WalledSetup());
  Walled(D);
  D.Run({"F9"});
  TBattle& B = *D.Battle;
  ASSERT_FALSE(B.IsUnitVisible(&D.Unit("Červení 1")));
  // In mode 0 the click must stay silent, since any line would give away that somebody stands
  // behind the wall. The attack and item modes answer with their general hint, as for an empty
  // cell.
  EXPECT_EQ(D.Run({"click 8 1"}), Lines{});
  EXPECT_EQ(D.Run({"mode 1", "click 8 1"}),
            Lines{"Střelba: klikni na viditelného nepřítele (nebo na nábytek, který chceš rozstřílet)."});
  EXPECT_EQ(D.Run({"mode 2", "click 8 1"}), Lines{"Boj zblízka: klikni na nepřítele v dosahu zbraně."});
  EXPECT_EQ(D.Run({"mode 4", "click 8 1"}), Lines{"Předmět: klikni na sebe nebo sousedícího spolubojovníka."});

  TTacticalUnit& Enemy = D.Unit("Červení 1");
  // Column 4 is on the near side of the wall, two cells from Modří 1.
  Enemy.PlaceAt(4, 1, 0);
  Enemy.SetStance(1);
  B.UpdateVision();
  ASSERT_TRUE(B.IsUnitVisible(&Enemy));
  // The 20/20 comes from the plain character and "klečí" from stance 1. The details are taken from
  // the battle itself, so only the start of the line is fixed here.
  EXPECT_EQ(D.Run({"mode 0", "click 4 1"}),
            Lines{"Červení 1 (Červení): životy 20/20, klečí. " + B.UnitDetailsText(Enemy)});
}

// A refused attack must leave the battle in exploration; combat may begin only once the check has
// passed.
TEST(GameBattleClicks, AnAttackFromExplorationNeedsItsCheck) {
  // Comes before the driver is built, so that the battle has furniture definitions to read; the
  // object added below is the first of them.
  test::UseGameObjects();
  TBattleSetup S;
  S.Map = {"..1....2...."};
  TBattleDriver D(S);
  D.Spawn();
  for (const auto& U : D.Battle->Units) D.Plain(U->Name);
  D.Unit("Červení 1").SetFacing(6);  // looking away
  D.Start();
  ASSERT_TRUE(D.Battle->Exploring());
  ASSERT_TRUE(D.Battle->IsUnitVisible(&D.Unit("Červení 1")));
  // The check's reason, or a general one where it gives none (no unit clicked).
  EXPECT_EQ(D.Run({"mode 1", "click 7 0"}), Lines{"Útok nejde: nemá střelnou zbraň."});
  EXPECT_EQ(D.Run({"mode 1", "click 8 0"}), Lines{"Útok nejde: cíl není vidět nebo není v dosahu."});
  EXPECT_EQ(D.Run({"mode 3", "click 7 0"}), Lines{"Útok nejde: žádný vrhací předmět (opasek / ruka)."});
  EXPECT_TRUE(D.Battle->Exploring());
  // A shot at furniture is no attack on anyone: no check of an attack, no combat.
  ASSERT_FALSE(D.Battle->Objects->FurnitureDefs.empty());
  // The object stands at (5, 0), between the shooter at (2, 0) and the enemy at (7, 0). The
  // different start of the message shows that the click was taken as a shot at an object.
  D.Battle->Objects->AddObject(D.Battle->Objects->FurnitureDefs.front().get(), 5, 0, 0);
  EXPECT_EQ(D.Run({"mode 1", "click 5 0"}), Lines{"Útok na předmět: nemá střelnou zbraň."});
  EXPECT_TRUE(D.Battle->Exploring());
}

TEST(GameBattleClicks, ToggleRun) {
  TBattleDriver D(WalledSetup());
  Walled(D);
  D.Run({"F9"});
  TBattle& B = *D.Battle;
  TTacticalUnit& U = D.Unit("Modří 1");
  TCharacter& C = *U.Character;
  struct TCase {
    const char* What;
    int32_t Spent, Stance, LegWound;
    bool Result, Running;
    const char* Text;
  };
  // The order of the rows matters: Running is not reset between them. "on" sets it, "running and
  // acted" expects it still set and refuses to clear it, and "off" clears it once nothing has been
  // spent.
  const TCase Cases[] = {
      {"acted", 1, 0, 0, false, false, "Modří 1: běžet lze jen jako jedinou činnost v kole (už jednal)."},
      {"kneeling", 0, 1, 0, false, false, "Modří 1: běžet může jen stojící postava se zdravýma nohama."},
      {"bad leg", 0, 0, 2, false, false, "Modří 1: běžet může jen stojící postava se zdravýma nohama."},
      {"on", 0, 0, 0, true, true, "Modří 1 běží: 4 dlaždice za 1 ABP, v tomto kole už nic jiného."},
      {"running and acted", 1, 0, 0, false, true, "Modří 1 už běží - v tomto kole nelze přepnout zpět."},
      {"off", 0, 0, 0, true, false, "Modří 1: běh zrušen."},
  };
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.What);
    C.AbpSpent = K.Spent;
    U.SetStance(K.Stance);
    C.Wounds[9] = K.LegWound;
    const size_t Before = D.Log().size();
    EXPECT_EQ(B.ToggleRun(), K.Result);
    EXPECT_EQ(C.Running, K.Running);
    // A refusal logs exactly one line too, just like a successful switch.
    ASSERT_EQ(D.Log().size(), Before + 1);
    EXPECT_EQ(D.Log().back(), K.Text);
  }
  // She has acted.
  C.Gender = "f";
  C.AbpSpent = 1;
  EXPECT_EQ(D.Run({"run"}), Lines{"Modří 1: běžet lze jen jako jedinou činnost v kole (už jednala)."});
  C.Gender = "m";
  C.Running = true;
  C.AbpSpent = 0;
  // Running was set without ToggleRun, so the reachable cells are worked out again before the cost
  // is read. From (2, 1) to (4, 2) is at most three steps, within the four that one ABP buys.
  B.UpdateReachable();
  EXPECT_EQ(B.MoveAbpCost(4, 2, 0), 1);  // four cells for one ABP
  // Not the player's to act: no run, no message.
  C.Running = false;
  // Only the current unit changes; Modří 1 stays selected, so the command meets a selected unit
  // that is not on turn.
  B.CurrentUnit = &D.Unit("Modří 2");
  EXPECT_EQ(D.Run({"run"}), Lines{});
  EXPECT_FALSE(C.Running);
}

TEST(GameBattleClicks, BadClicksChangeNothing) {
  TBattleDriver D(WalledSetup());
  Walled(D);
  D.Run({"F9"});
  TBattle& B = *D.Battle;
  TTacticalUnit* Selected = B.Selected;
  const auto Unchanged = [&](const char* What) {
    EXPECT_EQ(B.Selected, Selected) << What;
    EXPECT_EQ(B.ActionMode, 0) << What;
  };
  // The map is 20 by 3, so column 20 and row 3 are the first cells past its edges. The fourth
  // click names floor 1 above Modří 1, and the last one uses coordinates at the limits of int32_t.
  EXPECT_EQ(D.Run({"click -1 0", "click 0 3", "click 20 0", "click 2 1 1", "click 2147483647 -2147483647 5"}), Lines{});
  Unchanged("outside");
  // While a unit walks in combat.
  TGridPointList Step;
  Step.Add({1, 2, 0});
  D.Unit("Modří 2").MoveAlongPath(Step);
  // The mode still changes during the walk, but neither click gets through: the first would have
  // selected Modří 2, the second would have logged the shooting hint.
  EXPECT_EQ(D.Run({"click 0 2", "mode 1", "click 8 1"}).size(), 0u);
  D.Unit("Modří 2").PlaceAt(0, 2, 0);
  EXPECT_EQ(B.Selected, Selected);
  EXPECT_EQ(B.ActionMode, 1);
  D.Run({"mode 0"});
  // After the end.
  B.SetWinner(1);
  EXPECT_EQ(D.Run({"click 0 2", "mode 2", "click 8 1", "endturn", "endteam", "F9", "run"}), Lines{});
  EXPECT_EQ(B.Selected, Selected);
}

TEST(GameBattleClicks, ChoicesOfTheSelectedUnit) {
  TBattleDriver D(WalledSetup());
  Walled(D);
  TBattle& B = *D.Battle;
  TTacticalUnit& U = D.Unit("Modří 1");
  TCharacter& C = *U.Character;
  const TDorvekDB& Db = test::GameDB();
  // Gives the item to Modří 1 and equips it unless it is meant for the pack. The returned pointer
  // serves below to tell which item the battle has chosen.
  const auto Add = [&](const char* Id, int32_t Count, int32_t Slot) {
    TInventoryItem* I = C.AddItem(Db.FindItem(Id), Count);
    if (Slot != SlotPack) { EXPECT_TRUE(C.TryEquip(I, Slot)) << Id; }
    return I;
  };
  TInventoryItem* Knife = Add("vrhaci_nuz", 3, SlotBelt);
  TInventoryItem* Grenade = Add("granat", 2, SlotBelt);
  TInventoryItem* Kit = Add("lekarnicka", 1, SlotPack);

  // The belt keeps the order of equipping: index 0 is the knife, index 1 the grenades.
  EXPECT_EQ(B.SelectedBeltItem(), Knife);
  EXPECT_EQ(B.ItemToThrow(), Grenade);  // the knife has no area effect
  B.ThrowWeapon = true;
  EXPECT_EQ(B.ItemToThrow(), Knife);
  B.ThrowWeapon = false;
  EXPECT_EQ(B.ItemToUse(), Kit);
  EXPECT_EQ(TBattle::FindGrenade(U), Grenade);
  EXPECT_EQ(TBattle::FindHealingItem(U), Kit);
  B.NextBeltItem();
  EXPECT_EQ(D.Log().back(), "Vybraný předmět: " + Grenade->DisplayName());
  B.NextBeltItem();
  EXPECT_EQ(B.SelectedBeltItem(), Knife);  // wrapped
  B.ChooseBeltItem(Grenade);
  EXPECT_EQ(B.BeltIndex, 1);

  struct TCost {
    int32_t Mode, Cost;
  };
  // Shooting costs 0 because no firearm is equipped yet, and casting costs 0 because no spell is
  // known; both are checked again below with a weapon and a spell.
  for (const TCost& K : {TCost{0, 0}, {1, 0}, {2, AttackAbpCost(C, amMelee)}, {3, 2}, {4, 3 + 2}, {5, 1}, {6, 0}})
    EXPECT_EQ(B.ActionAbpCost(K.Mode), K.Cost) << K.Mode;

  // The shot's mode and the burst.
  TInventoryItem* Rifle = Add("utocna_puska", 1, SlotRanged);
  EXPECT_EQ(B.ShootModeFor(&U), amFirearm);
  EXPECT_EQ(B.ActionAbpCost(1), AttackAbpCost(C, amFirearm));
  B.ToggleBurst();
  EXPECT_EQ(D.Log().back(), "Režim střelby: dávka 3 ran.");
  EXPECT_EQ(B.ShootModeFor(&U), amBurst);
  B.ToggleBurst();
  EXPECT_EQ(B.BurstSize, 0);  // the rifle fires bursts of 3 at most
  EXPECT_EQ(D.Log().back(), "Režim střelby: jednotlivé rány.");
  C.RemoveItem(Rifle);
  Add("samopal", 1, SlotRanged);
  // The size starts at 0 after the rifle, so three toggles go through 3 and 5 and back to single
  // shots.
  for (const int32_t Size : {3, 5, 0}) {
    B.ToggleBurst();
    EXPECT_EQ(B.BurstSize, Size);
  }
  B.SetBurst(true);
  // The burst of 3 is the selected unit's; the unit of the other team still reports 5.
  EXPECT_EQ(B.BurstLength(&U), 3);
  EXPECT_EQ(B.BurstLength(&D.Unit("Červení 1")), 5);

  // Spells.
  EXPECT_EQ(B.SelectedSpell(), nullptr);
  B.NextSpell();
  EXPECT_EQ(D.Log().back(), "Postava nezná žádné bojové kouzlo.");
  C.KnownSpells = {"ohniva_strela", "leciva_dlan"};
  // Starting from index 0, one step leads to the second known spell, the healing one.
  B.SpellIndex = 0;
  const TSpellDef* Heal = Db.FindSpell("leciva_dlan");
  B.NextSpell();
  EXPECT_EQ(B.SelectedSpell(), Heal);
  EXPECT_EQ(D.Log().back(), tavrel::Format("Vybrané kouzlo: %s (síla %d, %d PBU, %d ABP)", Heal->Name, Heal->Power,
                                   SpellPbuCost(C, *Heal), SpellAbpCost(C, *Heal)));
  EXPECT_EQ(B.ActionAbpCost(6), SpellAbpCost(C, *Heal));
  B.ChooseSpell(Db.FindSpell("ohniva_strela"));
  EXPECT_EQ(B.SpellIndex, 0);

  // With the pool spent the pending action falls back to moving.
  D.Run({"F9"});
  ASSERT_EQ(B.Selected, &U);
  D.Run({"mode 2"});
  C.AbpPool = 0;
  B.AfterAction(&U, nullptr);
  EXPECT_EQ(B.ActionMode, 0);
}

TEST(GameBattleClicks, ADeathDropsTheEquipment) {
  TBattleDriver D(WalledSetup());
  Walled(D);
  TBattle& B = *D.Battle;
  TTacticalUnit& U = D.Unit("Modří 1");
  U.Character->AddItem(test::GameDB().FindItem("granat"), 2);
  U.Character->AddItem(test::GameDB().FindItem("lekarnicka"), 1);
  TTacticalUnit* Died = nullptr;
  TTacticalUnit* Killer = nullptr;
  B.OnUnitDied = TBattleUnitPairEvent::FromCallable(&Died, [&](TTacticalUnit* A, TTacticalUnit* K) {
    Died = A;
    Killer = K;
  });
  // Refreshes the unit's counters from its inventory: two grenades count as 2, while a single
  // first-aid kit counts as 5.
  B.AfterAction(&U, nullptr);
  EXPECT_EQ(U.Grenades, 2);
  EXPECT_EQ(U.HealingItems, 5);
  // The death is written straight into the character; AfterAction is what notices it, reports it
  // with the killer, clears the selection and drops the equipment.
  U.Character->Hp = 0;
  U.Character->Dead = true;
  B.AfterAction(&U, &D.Unit("Červení 1"));
  EXPECT_EQ(Died, &U);
  EXPECT_EQ(Killer, &D.Unit("Červení 1"));
  EXPECT_EQ(B.Selected, nullptr);
  EXPECT_FALSE(U.Selected);
  const TMapObject* Pile = B.Objects->PileAt(2, 1, 0);
  ASSERT_NE(Pile, nullptr);
  EXPECT_EQ(Pile->Caption(), "Výbava: Modří 1");
  // Two entries, not three objects: the pair of grenades stays one stack beside the kit.
  EXPECT_EQ(Pile->Items.size(), 2u);
  EXPECT_TRUE(U.Character->Inventory.empty());
  // Once dead, nothing more happens; an empty inventory leaves no pile.
  Died = nullptr;
  B.AfterAction(&U, nullptr);
  EXPECT_EQ(Died, nullptr);
  TTacticalUnit& Other = D.Unit("Modří 2");
  Other.Character->Dead = true;
  B.AfterAction(&Other, nullptr);
  EXPECT_EQ(B.Objects->PileAt(0, 2, 0), nullptr);
}

}  // namespace
}  // namespace quillan
