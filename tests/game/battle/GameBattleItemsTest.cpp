/*
 * Checks what a unit does with items and the things around it: using potions and kits, opening
 * chests and doors, setting off or disarming traps, searching, and moving items between pack,
 * ground and chest. Tests start from a small text map, fix the action points (ABP) and place the
 * objects, then give the order through commands or a direct call. They compare the new log lines
 * with the state left behind, mainly the points, the inventory and the objects on the map.
 * Pointers to chests, piles and items hold only until an order removes or merges the thing, so
 * tests look them up again.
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

// The size check comes first because the subtraction is unsigned and would wrap when S is shorter
// than End.
bool EndsWith(const std::string& S, const std::string& End) {
  return S.size() >= End.size() && S.compare(S.size() - End.size(), End.size(), End) == 0;
}

// Item use of Modří 1 (on turn, 6 ABP) on itself, a comrade beside it, one two cells away and an
// enemy: who may be treated, and what the item costs by where it is carried.
TEST(GameBattleItems, ItemUseTargetsAndCosts) {
  // A changed copy, so that the database's potion keeps its cost; static, because items are
  // created from its address.
  static TItemDef FreePotion = *test::GameDB().FindItem("stimulant");
  FreePotion.Abp = 0;
  struct TCase {
    const char* What;
    TArrange Give;
    const char* Target;
    std::string Line;  // exactly, or the end of the result line
    bool Done;
  };
  // The inner lambda copies Id and Slot: it runs long after this call has returned, when
  // references to the parameters would dangle.
  const auto Give = [](const char* Id, int32_t Slot) {
    return [=](TBattleDriver& D) { D.Give("Modří 1", Id, 1, Slot); };
  };
  // The rows form pairs. At full health the kit is refused but the potion is not; the potion costs
  // 1 ABP from the belt and 3 from the pack. A definition of 0 ABP still costs 1.
  const TCase Cases[] = {
      {"a kit on a comrade at full health", Give("lekarnicka", SlotBelt), "Modří 2", "Předmět: plné zdraví.", false},
      {"a potion on a comrade at full health", Give("stimulant", SlotBelt), "Modří 2", " (−1 ABP)", true},
      {"a potion from the pack", Give("stimulant", SlotPack), "Modří 1", " (−3 ABP)", true},
      {"a potion of 0 ABP",
       [](TBattleDriver& D) {
         // Give takes an id and so can't name the changed copy; the item is put into the inventory
         // by hand.
         D.Unit("Modří 1").Character->Inventory.push_back(TInventoryItem::CreateFor(&FreePotion, 1, false));
         D.Unit("Modří 1").Character->Inventory.back()->Slot = SlotBelt;
       },
       "Modří 1", " (−1 ABP)", true},
      {"an enemy", Give("stimulant", SlotBelt), "Červení 1", "Předmět: cíl musí být spolubojovník.", false},
      {"a comrade two cells away", Give("stimulant", SlotBelt), "Modří 3", "Předmět: cíl musí být vedle (nebo ty sám).",
       false},
      {"nothing to use", [](TBattleDriver&) {}, "Modří 1", "Předmět: postava nemá žádnou pomůcku ani lektvar.", false},
  };
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.What);
    TBattleDriver D(test::HandPlayed({"12.....", "1......", "..1...."}));
    D.Fight();
    TBattle& B = *D.Battle;
    // UseItem is told only the target; the selected unit is the one that acts.
    ASSERT_EQ(B.Selected, &D.Unit("Modří 1"));
    D.Unit("Modří 1").Character->AbpPool = 6;
    K.Give(D);
    // Taken after Give, so that a refusal can be shown to use up neither the item nor points.
    const std::string Before = D.Unit("Modří 1").Character->ToJsonText();
    const size_t From = D.Mark();
    EXPECT_EQ(B.UseItem(&D.Unit(K.Target)), K.Done);
    const Lines L = D.Since(From);
    ASSERT_EQ(L.size(), 1u);
    if (K.Done) {
      EXPECT_TRUE(EndsWith(L[0], K.Line)) << L[0];
      // The treatment is counted for the unit that gives it, also when the target is a comrade.
      EXPECT_EQ(B.Stats->StatsOf(&D.Unit("Modří 1")).Treatments, 1);
    } else {
      EXPECT_EQ(L[0], K.Line);
      EXPECT_EQ(D.Unit("Modří 1").Character->ToJsonText(), Before);
    }
  }
}

// The game's objects for a hand-played map.
test::TBattleSetup WithObjects(std::vector<std::string> Map) {
  test::UseGameObjects();
  return test::HandPlayed(std::move(Map));
}

// A running fight with one acting unit and a record of the containers that the battle asks to
// show. The handler keeps the address of the scene, so a scene must stay where it was built and
// not be copied or moved.
struct TChestScene {
  explicit TChestScene(std::vector<std::string> Map) : D(WithObjects(std::move(Map))) {
    D.Fight();
    D.Battle->OnOpenContainer =
        TBattleObjectEvent::FromCallable(this, [this](TMapObject* O) { Opened.push_back(O); });
    Own().AbpPool = 6;
  }
  TCharacter& Own() { return *D.Unit("Modří 1").Character; }
  // The chest starts closed and holds one stack of 12 rounds. The object layer owns it; the
  // pointer is only borrowed.
  TMapObject* Chest(int32_t X, int32_t Y) {
    TObjectLayer& L = *D.Battle->Objects;
    TMapObject* O = L.AddObject(L.FindFurnitureById("bedna"), X, Y, 0);
    O->Items.push_back(TInventoryItem::CreateFor(test::GameDB().FindItem("naboje_9mm"), 12, false));
    return O;
  }
  TBattleDriver D;
  std::vector<TMapObject*> Opened;
};

TEST(GameBattleItems, ChestsAndPiles) {
  TChestScene S({"1.....", "......", ".....2"});
  TBattle& B = *S.D.Battle;
  TMapObject* Chest = S.Chest(1, 0);
  EXPECT_EQ(B.CellDescription(1, 0, 0), "Bedna (15/15), výška 0.8 m, odolnost 1, zavřeno (interakce otevře)");
  // Mode 5 with a click interacts with the cell. Opening costs 1 point, 6 to 5.
  EXPECT_EQ(S.D.Run({"mode 5", "click 1 0"}), Lines{"Modří 1 otevírá: Bedna."});
  EXPECT_TRUE(Chest->Opened);
  EXPECT_EQ(S.Own().AbpPool, 5);
  // The mode falls back to 0 after the interaction, which is why each later click chooses mode 5
  // again.
  EXPECT_EQ(B.ActionMode, 0);
  EXPECT_EQ(S.Opened, std::vector<TMapObject*>{Chest});
  // An open chest is only looked into: no line and no cost, but the container is shown again, so
  // the record grows to two.
  EXPECT_EQ(S.D.Run({"mode 5", "click 1 0"}), Lines{});
  EXPECT_EQ(S.Own().AbpPool, 5);
  EXPECT_EQ(S.Opened.size(), 2u);
  // A pile on the unit's own cell is looked into for nothing.
  B.DropItemAt(test::GameDB().FindItem("granat"), 1, 0, 0, 0);
  EXPECT_EQ(S.D.Run({"mode 5", "click 0 0"}), Lines{});
  EXPECT_EQ(S.Own().AbpPool, 5);
  EXPECT_EQ(S.Opened.back(), B.Objects->PileAt(0, 0, 0));
  // The cell (0, 1) is adjacent but empty, while (2, 2) below is two cells away; the two refusals
  // have different reasons.
  EXPECT_EQ(S.D.Run({"mode 5", "click 0 1"}),
            Lines{"Interakce: tady není s čím interagovat (dveře, bedna, předměty, známá past)."});
  EXPECT_EQ(S.D.Run({"mode 5", "click 2 2"}), Lines{"Interakce: musíš stát vedle."});
}

// A chest whose trap blows it apart when it opens shows no loot of a chest that is gone.
TEST(GameBattleItems, AChestBlownApartOnOpening) {
  TChestScene S({"1.....", "......", ".....2"});
  TBattle& B = *S.D.Battle;
  TMapObject* Chest = S.Chest(1, 0);
  // With 1 hit point the chest can't outlast the explosion.
  Chest->Hp = 1;
  B.Objects->AddTrapAt(B.Objects->FindTrapDef("vybusnina_v_bedne"), 1, 0, 0);
  // Enough health for the opener to survive the blast, so that the end of the unit doesn't mix
  // into the result.
  S.Own().MaxHp = S.Own().Hp = 500;
  const Lines L = S.D.Run({"mode 5", "click 1 0"});
  ASSERT_GE(L.size(), 2u);
  EXPECT_EQ(L[0], "Modří 1 otevírá: Bedna.");
  EXPECT_EQ(L[1], "Modří 1 spustil past: Výbušnina v bedně (bedna [1,0])!");
  EXPECT_EQ(B.Objects->ObjectAt(1, 0, 0), nullptr);
  // The container is shown only after the trap has gone off and only if it still exists; otherwise
  // the handler would get a pointer to a destroyed chest.
  EXPECT_TRUE(S.Opened.empty());
  ASSERT_NE(B.Objects->PileAt(1, 0, 0), nullptr);
  EXPECT_EQ(B.Objects->PileAt(1, 0, 0)->Caption(), "Trosky: Bedna");
}

TEST(GameBattleItems, Doors) {
  test::UseGameObjects();
  struct TCase {
    const char* What;
    TArrange Arrange;
    Lines Expected;      // the first lines
    TTerrainKind After;  // the door afterwards
  };
  // Makes the step that traps the door at (1, 0). The very low difficulty lets the disarming
  // succeed, except for a roll of 2, which the seed search below excludes.
  const auto Trap = [](bool Known) {
    return [=](TBattleDriver& D) {
      TObjectLayer& L = *D.Battle->Objects;
      TTrap* T = L.AddTrapAt(L.FindTrapDef("kuse_ve_dverich"), 1, 0, 0);
      T->DisarmDifficulty = -100;
      if (Known) T->MarkKnown(1);
    };
  };
  // A known trap takes the interaction for itself, so the door stays closed; an unknown one goes
  // off after the door has opened.
  const TCase Cases[] = {
      {"closed", nullptr, {"Modří 1 otevírá dveře [1,0]."}, tkDoorOpen},
      {"open", [](TBattleDriver& D) { D.Map.SetTerrain(1, 0, 0, tkDoorOpen); }, {"Modří 1 zavírá dveře [1,0]."},
       tkDoorClosed},
      {"open with someone in it",
       [](TBattleDriver& D) {
         D.Map.SetTerrain(1, 0, 0, tkDoorOpen);
         D.Unit("Modří 2").PlaceAt(1, 0, 0);
       },
       {"Interakce: ve dveřích někdo stojí."}, tkDoorOpen},
      {"a known trap", Trap(true), {"Modří 1 zneškodnil past: Kuše ve dveřích (−4 ABP)."}, tkDoorClosed},
      {"an unknown trap", Trap(false),
       {"Modří 1 otevírá dveře [1,0].", "Modří 1 spustil past: Kuše ve dveřích (dveře [1,0])!"}, tkDoorOpen},
  };
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.What);
    TBattleDriver D(test::HandPlayed({"1+....", "1.....", ".....2"}));
    D.Fight();
    D.Unit("Modří 1").Character->AbpPool = 6;
    // The first row has no step, and calling an empty std::function would throw.
    if (K.Arrange) K.Arrange(D);
    // Looks for a seed with which the disarming roll isn't 2. The predicate draws from the same
    // stream as the click will: same unit, same text and the next value of the action counter. It
    // must therefore run after Arrange and directly before the order.
    ASSERT_TRUE(test::FindSeed(*D.Battle, [&] {
      return D.Battle->RandomFor("Modří 1", "zneškodnění 1,0,0", D.Battle->ActionCounter + 1).Roll2D6() != 2;
    }));
    const Lines L = D.Run({"mode 5", "click 1 0"});
    // Guards the iterator range below. Only the first lines are compared, as a trap's effects may
    // add more.
    ASSERT_GE(L.size(), K.Expected.size());
    EXPECT_EQ(Lines(L.begin(), L.begin() + static_cast<std::ptrdiff_t>(K.Expected.size())), K.Expected);
    EXPECT_EQ(D.Map.KindAt(1, 0, 0), K.After);
  }
}

// A search rolls for the hidden traps within three cells that it can see (or that are next to
// the unit).
TEST(GameBattleItems, SearchReachesThreeCellsWithinSight) {
  test::UseGameObjects();
  // Both traps are within three cells of the unit at (0, 0), but the wall at x = 2 hides the one
  // at 3. The one at 1 is adjacent.
  for (const int32_t TrapX : {3, 1}) {
    SCOPED_TRACE(TrapX);
    TBattleDriver D(test::HandPlayed({"1.#...", "..#...", "..#..2"}));
    D.Fight();
    TBattle& B = *D.Battle;
    D.Unit("Modří 1").Character->AbpPool = 6;
    TObjectLayer& L = *B.Objects;
    // At this difficulty the trap is not found, so both cases give the same line and the counter
    // alone shows whether a roll was made.
    L.AddTrapAt(L.FindTrapDef("medvedi_past"), TrapX, 0, 0)->DetectDifficulty = 1000;
    const int32_t Counter = B.ActionCounter;
    EXPECT_EQ(D.Run({"search"}), Lines{"Modří 1 prohledává okolí (do 3 polí, −2 ABP): nic nenašel."});
    // One roll for the adjacent trap, none for the hidden one; the search costs 2 points either
    // way.
    EXPECT_EQ(B.ActionCounter - Counter, TrapX == 1 ? 1 : 0);
    EXPECT_EQ(D.Unit("Modří 1").Character->AbpPool, 4);
  }
}

TEST(GameBattleItems, TakeDropAndPut) {
  TChestScene S({"1.....", "......", ".....2"});
  TBattle& B = *S.D.Battle;
  TTacticalUnit& U = S.D.Unit("Modří 1");
  TMapObject* Chest = S.Chest(1, 0);
  TInventoryItem* Rounds = Chest->Items.front().get();
  // A closed chest is no source.
  EXPECT_TRUE(B.NearbyContainers(&U).empty());
  EXPECT_FALSE(B.PickUpItem(Chest, Rounds));
  EXPECT_EQ(S.D.Log().back(), "Sebrat: předmět je příliš daleko (musí ležet na tvém nebo sousedním poli).");
  Chest->Opened = true;
  S.D.Give("Modří 1", "naboje_9mm", 20);
  // The 12 rounds join the 20 already carried into one stack of 32, so Rounds is not used after
  // this.
  ASSERT_TRUE(B.PickUpItem(Chest, Rounds));
  EXPECT_EQ(S.D.Log().back(), "Modří 1 bere Náboje 9 mm (12) do batohu (−2 ABP, zbývá 4).");
  ASSERT_EQ(S.Own().Inventory.size(), 1u);
  EXPECT_EQ(S.Own().Inventory.front()->Count, 32);
  EXPECT_TRUE(Chest->Items.empty());
  // A dropped sword leaves the hand for a pile on the unit's cell.
  TInventoryItem* Sword = S.D.Give("Modří 1", "dyka", 1, SlotMainHand);
  ASSERT_TRUE(B.DropItem(Sword, nullptr));
  EXPECT_EQ(S.D.Log().back(), "Modří 1 pokládá na zem: Dýka (−1 ABP).");
  EXPECT_EQ(S.Own().ItemInSlot(SlotMainHand), nullptr);
  TMapObject* Pile = B.Objects->PileAt(0, 0, 0);
  ASSERT_NE(Pile, nullptr);
  ASSERT_EQ(Pile->Items.size(), 1u);
  // In the pile the dagger no longer keeps the hand slot it was dropped from.
  EXPECT_EQ(Pile->Items.front()->Slot, SlotPack);
  // Into the open chest beside; not into a closed one, nor into one two cells away.
  TInventoryItem* Stack = S.Own().Inventory.front().get();
  ASSERT_TRUE(B.DropItem(Stack, Chest));
  EXPECT_EQ(S.D.Log().back(), "Modří 1 vkládá Náboje 9 mm: Bedna (−1 ABP).");
  S.D.Give("Modří 1", "granat");
  // The rounds have gone into the chest, so the grenade is the first and only item left.
  TInventoryItem* Grenade = S.Own().Inventory.front().get();
  // One target fails for one reason each: Chest is adjacent but closed, Far is open but two cells
  // away.
  TMapObject* Far = S.Chest(2, 0);
  Far->Opened = true;
  Chest->Opened = false;
  for (TMapObject* Target : {Chest, Far}) {
    EXPECT_FALSE(B.DropItem(Grenade, Target));
    EXPECT_EQ(S.D.Log().back(), "Vložit: bedna musí být otevřená a vedle tebe.");
  }
  // The last item taken from a pile takes the pile with it.
  U.Character->AbpPool = 6;
  ASSERT_TRUE(B.PickUpItem(Pile, Pile->Items.front().get()));
  EXPECT_EQ(S.D.Log().back(), "Modří 1 bere Dýku do batohu (−2 ABP, zbývá 4).");
  // Pile has gone with its last item, so the cell is asked again instead of the old pointer.
  EXPECT_EQ(B.Objects->PileAt(0, 0, 0), nullptr);
}

// In exploration a unit has no ABP to count: taking, putting, dropping and a change of stance say
// what was done, not the pool that the next order refills.
TEST(GameBattleItems, ExplorationCountsNoPoints) {
  TBattleDriver D(WithObjects({"1.....", "......", ".....2"}));
  D.BeginPlain();
  TBattle& B = *D.Battle;
  // The point of the test: the same orders in a fight would name their cost.
  ASSERT_TRUE(B.Exploring());
  TObjectLayer& L = *B.Objects;
  TMapObject* Chest = L.AddObject(L.FindFurnitureById("bedna"), 1, 0, 0);
  Chest->Items.push_back(TInventoryItem::CreateFor(test::GameDB().FindItem("naboje_9mm"), 12, false));
  Chest->Items.push_back(TInventoryItem::CreateFor(test::GameDB().FindItem("dyka"), 1, false));
  Chest->Opened = true;
  const size_t From = D.Mark();
  ASSERT_TRUE(B.PickUpItem(Chest, Chest->Items.front().get()));
  // The first call emptied the front place, so front() is now the dagger.
  ASSERT_TRUE(B.PickUpItem(Chest, Chest->Items.front().get()));
  TCharacter& C = *D.Unit("Modří 1").Character;
  ASSERT_EQ(C.Inventory.size(), 2u);
  // The dagger was taken second and is at the back; once it is dropped, the rounds remain for the
  // chest.
  ASSERT_TRUE(B.DropItem(C.Inventory.back().get(), nullptr));
  ASSERT_TRUE(B.DropItem(C.Inventory.front().get(), Chest));
  ASSERT_TRUE(B.SetStance(1));
  // The wording is that of a fight without the part in parentheses, such as "(−2 ABP, zbývá 4)".
  EXPECT_EQ(D.Since(From), (Lines{"Modří 1 bere Náboje 9 mm (12) do batohu.", "Modří 1 bere Dýku do batohu.",
                                  "Modří 1 pokládá na zem: Dýka.", "Modří 1 vkládá Náboje 9 mm: Bedna.",
                                  "Modří 1 nyní klečí."}));
}

}  // namespace
}  // namespace quillan
