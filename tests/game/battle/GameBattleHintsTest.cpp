/*
 * Checks what a player is told about an attack before and after ordering it: refusals, results,
 * cell descriptions, hit previews and the hint line of the unit on turn. A test builds a battle
 * from a small text map, hands out items and sets the action points (ABP) directly, then either
 * calls the battle or runs commands such as a mode and a click. Log lines are read from a mark
 * taken just before the order, so earlier lines don't count. Texts with fixed content are compared
 * whole, those with computed numbers only by their beginning, a fragment or their end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/battle/BattleDriver.h"
#include "game/rules/DorvekCombat.h"

namespace quillan {
namespace {

using test::TBattleDriver;
using Lines = std::vector<std::string>;
using TArrange = std::function<void(TBattleDriver&)>;

test::TBattleSetup ObjectsRow(std::vector<std::string> Map) {
  test::UseGameObjects();
  return test::HandPlayed(std::move(Map));
}

// Puts furniture on floor 0 of the driver's battle. The object layer keeps the object, and
// destroying the furniture ends the pointer's life, so a test looks the cell up again afterwards.
TMapObject* Put(TBattleDriver& D, const char* Id, int32_t X, int32_t Y) {
  TObjectLayer& L = *D.Battle->Objects;
  return L.AddObject(L.FindFurnitureById(Id), X, Y, 0);
}

TEST(GameBattleObjectAttacks, Refusals) {
  struct TCase {
    const char* What;
    TArrange Arrange;
    TGridPoint Object;  // the furniture attacked; the pile of the cell when there is none
    bool Melee;
    std::string Line;
  };
  // Each row leaves one reason for the refusal. The unit stands at (0, 1), with walls at (2, 1)
  // and (3, 2).
  const TCase Cases[] = {
      {"a pile", [](TBattleDriver& D) { D.Battle->DropItemAt(test::GameDB().FindItem("granat"), 1, 1, 1, 0); },
       {1, 1, 0}, true, "Útok na předmět: tady není nic k rozbití."},
      {"a crossbow at a chest behind a wall",
       [](TBattleDriver& D) {
         // With a loaded-out shooter a missing weapon can't be the reason; only the wall at (2, 1)
         // between the unit and the chest at (4, 1) is left.
         D.Give("Modří 1", "kuse", 1, SlotRanged);
         D.Give("Modří 1", "sipky", 10);
         Put(D, "bedna", 4, 1);
       },
       {4, 1, 0}, false, "Útok na předmět: předmět není vidět."},
      {"a sword at a table two cells away",
       [](TBattleDriver& D) {
         // From (0, 1) to (0, 3) is two cells with no wall between, so the reach of the sword
         // alone decides.
         D.Give("Modří 1", "mec", 1, SlotMainHand);
         Put(D, "stul", 0, 3);
       },
       {0, 3, 0}, true, "Útok na předmět: předmět je mimo dosah zbraně."},
      {"a shot without a ranged weapon", [](TBattleDriver& D) { Put(D, "stul", 1, 2); }, {1, 2, 0}, false,
       "Útok na předmět: nemá střelnou zbraň."},
      {"out of points",
       [](TBattleDriver& D) {
         // The table at (1, 2) is diagonally next to the unit at (0, 1), thus within reach; only
         // the empty pool stands in the way.
         Put(D, "stul", 1, 2);
         D.Unit("Modří 1").Character->AbpPool = 0;
       },
       {1, 2, 0}, true, "Útok na předmět: potřeba 2 ABP (včetně otočení)."},
  };
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.What);
    TBattleDriver D(ObjectsRow({".....", "1.#..", "...#2", "....."}));
    D.Fight();
    TBattle& B = *D.Battle;
    // This comes before Arrange, so a row can still override the pool, as the last one does.
    D.Unit("Modří 1").Character->AbpPool = 6;
    K.Arrange(D);
    TMapObject* O = B.Objects->ObjectAt(K.Object.X, K.Object.Y, K.Object.Floor);
    if (!O) O = B.Objects->PileAt(K.Object.X, K.Object.Y, K.Object.Floor);
    ASSERT_NE(O, nullptr);
    // Taken after Arrange, so the items a row hands out don't count as a change. The whole
    // character is compared, which shows that a refusal costs no points or ammunition.
    const std::string Before = D.Unit("Modří 1").Character->ToJsonText();
    const size_t From = D.Mark();
    EXPECT_FALSE(B.AttackObject(O, K.Melee));
    EXPECT_EQ(D.Since(From), Lines{K.Line});
    EXPECT_EQ(D.Unit("Modří 1").Character->ToJsonText(), Before);
  }
}

// A throwing axe thrown at a crate that breaks lies in the rubble with the crate's contents.
TEST(GameBattleObjectAttacks, AThrownAxeLiesInTheBrokenCratesRubble) {
  TBattleDriver D(ObjectsRow({"1....", ".....", "....2"}));
  D.Fight();
  TBattle& B = *D.Battle;
  TCharacter& C = *D.Unit("Modří 1").Character;
  C.AbpPool = 6;
  // The axe is on the belt and there is no ranged weapon, so the attack depends on ThrowWeapon
  // alone.
  D.Give("Modří 1", "vrhaci_sekera", 1, SlotBelt);
  TMapObject* Crate = Put(D, "bedna", 2, 0);
  // One point of damage is now enough to break the crate.
  Crate->Hp = 1;
  Crate->Items.push_back(TInventoryItem::CreateFor(test::GameDB().FindItem("granat"), 1, false));
  B.ThrowWeapon = true;
  const Lines L = D.Run({"mode 1", "click 2 0"});
  ASSERT_GE(L.size(), 2u);
  // rfind from position 0 tests the beginning only; the damage that follows is not fixed here.
  EXPECT_EQ(L[0].rfind("Modří 1 → Bedna: Vrhací sekera, poškození ", 0), 0u) << L[0];
  EXPECT_EQ(L[1], "Bedna je zničena (Vrhací sekera) – zbyly trosky, kryt zmizel.");
  // The rules' lines name the crate after the verb in the accusative.
  EXPECT_EQ(B.LastRulesText.rfind("Modří 1 útočí na Bednu (Vrhací sekera): ", 0), 0u) << B.LastRulesText;
  EXPECT_EQ(B.Objects->ObjectAt(2, 0, 0), nullptr);
  const TMapObject* Rubble = B.Objects->PileAt(2, 0, 0);
  ASSERT_NE(Rubble, nullptr);
  EXPECT_EQ(Rubble->Caption(), "Trosky: Bedna");
  std::vector<std::string> Ids;
  for (const auto& I : Rubble->Items) Ids.push_back(I->Def->Id);
  // The order matters too: the thrown axe is in the pile before the crate's own contents are
  // added.
  EXPECT_EQ(Ids, (std::vector<std::string>{"vrhaci_sekera", "granat"}));
  EXPECT_EQ(C.FindItemById("vrhaci_sekera"), nullptr);
  // The throw took 2 of the 6 points.
  EXPECT_EQ(C.AbpPool, 4);
  // Without the throwing-weapon mode the axe stays: no ranged weapon, no attack.
  B.ThrowWeapon = false;
  // The first axe lies in the rubble, so the unit needs another one.
  D.Give("Modří 1", "vrhaci_sekera", 1, SlotBelt);
  EXPECT_EQ(D.Run({"mode 1", "click 2 0"}), Lines{"Střelba: klikni na viditelného nepřítele (nebo na nábytek, který chceš rozstřílet)."});
  // The cell (2, 0) holds only rubble, which is no target for a shot, hence the general advice
  // above. Standing furniture gets past that check, and the missing ranged weapon becomes the
  // reason.
  Put(D, "stul", 3, 0);
  EXPECT_EQ(D.Run({"mode 1", "click 3 0"}), Lines{"Útok na předmět: nemá střelnou zbraň."});
}

TEST(GameBattleObjectAttacks, CellDescriptions) {
  test::UseGameObjects();
  test::TBattleSetup S;
  S.Map = {"1....%", "......", "######", "......", ".....2"};
  TBattleDriver D(S);
  D.BeginPlain();
  TBattle& B = *D.Battle;
  TMapObject* Chest = Put(D, "bedna", 1, 1);
  // The trap shares the chest's cell but stays out of the description until it is known, so a
  // player can't learn of it by pointing at the cell.
  TTrap* T = B.Objects->AddTrapAt(B.Objects->FindTrapDef("otravena_jehla"), 1, 1, 0);
  EXPECT_EQ(B.CellDescription(1, 1, 0), "Bedna (15/15), výška 0.8 m, odolnost 1, zavřeno (interakce otevře)");
  T->MarkKnown(1);
  EXPECT_EQ(B.CellDescription(1, 1, 0), "Bedna (15/15), výška 0.8 m, odolnost 1, zavřeno (interakce otevře); PAST: "
                                        "Otrávená jehla (bedna), zneškodnění interakcí 4 ABP");
  Chest->Opened = true;
  // Two grenades make one stack, and the text counts stacks: "1 předmět". The parts come in a
  // fixed order: furniture, pile, trap.
  B.DropItemAt(test::GameDB().FindItem("granat"), 2, 1, 1, 0);
  EXPECT_EQ(B.CellDescription(1, 1, 0), "Bedna (15/15), výška 0.8 m, odolnost 1, otevřeno: 0 předmětů; Předměty na "
                                        "zemi: 1 předmět (G / interakce = sebrat); PAST: Otrávená jehla (bedna), "
                                        "zneškodnění interakcí 4 ABP");
  EXPECT_EQ(B.CellDescription(5, 0, 0), "Okno se sklem (výhled ve stoje i v kleku, střela sklo rozbije)");
  EXPECT_EQ(B.CellDescription(3, 0, 0), "");
  // What lies behind the wall was never seen.
  Put(D, "stul", 4, 4);
  // Makes sure that the empty text below comes from the cell being hidden, since a bare visible
  // cell gives an empty text as well.
  ASSERT_EQ(B.CellVisibility(4, 4, 0), vsHidden);
  EXPECT_EQ(B.CellDescription(4, 4, 0), "");
}

// A rifle, the fists and a throwing knife: three lines in that order; the melee one out of reach
// gives its estimate in parentheses and the reason.
TEST(GameBattleHints, AttackPreviewLines) {
  TBattleDriver D(test::HandPlayed({"1....2"}));
  D.Fight();
  TBattle& B = *D.Battle;
  D.Give("Modří 1", "utocna_puska", 1, SlotRanged);
  D.Give("Modří 1", "vrhaci_nuz", 2, SlotBelt);
  D.Unit("Modří 1").Character->AbpPool = 6;
  tavrel::TTavrelStringList L;
  // SetText splits the text, so that each kind of attack can be checked as its own line.
  L.SetText(B.AttackPreviewLines(&D.Unit("Červení 1")));
  ASSERT_EQ(L.Count(), 3);
  EXPECT_EQ(L[0].rfind("střelba (Útočná puška): útok ", 0), 0u) << L[0];
  EXPECT_NE(L[0].find(" %, zranění ~"), std::string::npos) << L[0];
  // The ending ", 2 ABP" is 7 bytes long.
  EXPECT_EQ(L[0].substr(L[0].size() - 7), ", 2 ABP");
  EXPECT_EQ(L[1].rfind("zblízka (Pěst): útok ", 0), 0u) << L[1];
  EXPECT_NE(L[1].find(" (~"), std::string::npos) << L[1];
  // The length is taken from a string and not counted by hand, because the dash and the accented
  // letters take more than one byte each in UTF-8.
  EXPECT_EQ(L[1].substr(L[1].size() - std::string(" – není v dosahu zbraně (1 m)").size()),
            " – není v dosahu zbraně (1 m)");
  EXPECT_EQ(L[2].rfind("hod (Vrhací nůž): útok ", 0), 0u) << L[2];
  // Nothing for a comrade, nothing without a target.
  EXPECT_EQ(B.AttackPreviewLines(&D.Unit("Modří 1")), "");
  EXPECT_EQ(B.AttackPreviewLines(nullptr), "");
  const std::string Shot = B.ShotPreviewText(&D.Unit("Červení 1"));
  EXPECT_EQ(Shot.rfind("šance ", 0), 0u) << Shot;
  // Mode 2 turns the same preview to the melee attack, which can't reach a target five cells away;
  // the reason then replaces the chance.
  B.SetActionMode(2);
  EXPECT_EQ(B.ShotPreviewText(&D.Unit("Červení 1")), "není v dosahu zbraně (1 m)");
}

TEST(GameBattleHints, AimedShotChances) {
  TBattleDriver D(test::HandPlayed({"......", ".1..=2", "......"}));
  D.Fight();
  TBattle& B = *D.Battle;
  D.Give("Modří 1", "samopal", 1, SlotRanged);
  D.Unit("Modří 1").Character->AbpPool = 6;
  TTacticalUnit& T = D.Unit("Červení 1");
  T.TakeCover(2);  // behind the fence to the west
  // Cover was changed directly on the unit, so vision is brought up to date before chances are
  // asked for.
  B.UpdateVision();
  // Location 0 is the shot without a chosen location. A result of −1 means that the shot can't be
  // made, so a real chance is 0 or more.
  const int32_t Plain = B.AimedShotChance(&T, 0);
  EXPECT_GE(Plain, 0);
  EXPECT_EQ(B.AimedShotChance(&T, 3), -1);  // a covered location
  EXPECT_GE(B.AimedShotChance(&T, 12), 0);
  EXPECT_LT(B.AimedShotChance(&T, 12), Plain);
  B.SetBurst(true);
  // A burst can't be aimed: location 12, available a moment ago, now gives −1 too, while location
  // 0 stays open.
  for (int32_t Location = 2; Location <= 12; ++Location) EXPECT_EQ(B.AimedShotChance(&T, Location), -1) << Location;
  EXPECT_GE(B.AimedShotChance(&T, 0), 0);
  EXPECT_EQ(B.AimedShotChance(&D.Unit("Modří 1"), 0), -1);
}

TEST(GameBattleHints, ActionHints) {
  // Copies with other costs leave the database's definitions alone. They are static so that they
  // outlive the driver, whose items are made from their addresses.
  static TItemDef HeavyClub = *test::GameDB().FindItem("dyka");
  HeavyClub.Abp = 4;
  static TItemDef HeavyKnife = *test::GameDB().FindItem("vrhaci_nuz");
  HeavyKnife.Abp = 5;
  TBattleDriver D(test::HandPlayed({"1....2"}));
  D.BeginPlain();
  TBattle& B = *D.Battle;
  EXPECT_EQ(B.ActionHintText(), "Průzkum: chůze a akce bez ABP · útok, útočné kouzlo nebo F9 zahájí boj");
  D.Run({"F9"});
  TCharacter& C = *D.Unit("Modří 1").Character;
  C.Inventory.push_back(TInventoryItem::CreateFor(&HeavyClub, 1, false));
  C.Inventory.back()->Slot = SlotMainHand;
  C.Inventory.push_back(TInventoryItem::CreateFor(&HeavyKnife, 1, false));
  C.Inventory.back()->Slot = SlotBelt;
  B.ThrowWeapon = true;
  C.AbpPool = 2;
  // The pool was written straight to the character, so the unit has to take it over before the
  // hint is read.
  D.Unit("Modří 1").SyncFromCharacter();
  // An action may cost up to twice the points left. With 2 left the limit is 4: the club at 4 is
  // still offered, the knife at 5 goes to the last line.
  EXPECT_EQ(B.ActionHintText(),
            "Zbývá 2 ABP (čísla = cena v ABP, otočka do 90° zdarma)\r\n"
            "Můžeš: pohyb až 4 pole, boj zblízka 4, krytí 1, postoj 1, dveře / bedna 1, prohledat 2\r\n"
            "Nestačí na: hod 5 (lze jen do dvojnásobku zbývajících)");
  // Running replaces the whole list, even though the pool is still 2.
  C.Running = true;
  EXPECT_EQ(B.ActionHintText(), "Běží: v tomto kole už jen pohyb (4 pole za ABP), zbývá 2 ABP.");
  C.Running = false;
  // Nothing for a unit that is not on turn.
  B.SelectUnit(&D.Unit("Červení 1"));
  ASSERT_NE(B.Selected, B.CurrentUnit);
  EXPECT_EQ(B.ActionHintText(), "");
}

}  // namespace
}  // namespace quillan
