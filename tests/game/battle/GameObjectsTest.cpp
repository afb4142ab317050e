/*
 * Tests the layer of furniture, traps and item piles that lies over a grid map: reading its
 * definitions, placing what the map text lists, filling containers, destroying objects, saving and
 * loading. A layer reads objects.json while it is constructed, so the data folder has to be chosen
 * before. It works on the map through a pointer and changes it, for example obstacle heights and
 * rubble, so layers made in one test share those effects. Tests on the fixture data assert exact
 * ids and numbers; the GameObjectsData tests load the game's data and check rules that its entries
 * must keep.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

#include "base/LogTestUtils.h"
#include "files/FilesTestUtils.h"
#include "game/battle/BattleTestUtils.h"
#include "game/battle/GameObjects.h"
#include "game/rules/DorvekDice.h"
#include "game/rules/DorvekGrammar.h"
#include "game/rules/DorvekGrammarTestUtils.h"

namespace quillan {
namespace {

using test::LinesOf;
using test::FixtureDB;
using test::MapOf;

// A room of floor with a closed door, walled round, the fixture objects and rules.
class GameObjects : public ::testing::Test {
 protected:
  // Runs before the test body, and so before a layer can read its definitions.
  void SetUp() override { test::UseObjectFixtures(); }
  // Seven by five cells: floor at x 1 to 5 and y 1 to 3, the door at 6,2. As a member it outlives
  // the layers that a test body creates with its address.
  TGridMap Map = MapOf({"#######", "#.....#", "#.....+", "#.....#", "#######"});
  std::unique_ptr<TObjectLayer> NewLayer() { return std::make_unique<TObjectLayer>(&Map); }
};

// The layer's state as text, for comparisons.
std::string StateText(const TObjectLayer& L) { return L.ToJson().dump(); }

// Counts pieces, not stacks: one stack of 20 rounds adds 20.
int32_t ItemCount(const TMapObject& O) {
  int32_t N = 0;
  for (const auto& I : O.Items) N += I->Count;
  return N;
}

TEST_F(GameObjects, ReadsTheDefinitions) {
  const auto L = NewLayer();
  ASSERT_EQ(L->FurnitureDefs.size(), 4u);
  ASSERT_EQ(L->TrapDefs.size(), 3u);
  const TFurnitureDef& Stul = *L->FurnitureDefs[0];
  EXPECT_EQ(Stul.Name, "Stůl");
  EXPECT_EQ(Stul.Hp, 10);
  EXPECT_FALSE(Stul.Container);
  EXPECT_TRUE(Stul.IsStandable());
  EXPECT_EQ(Stul.Eras, AllEras);
  const TFurnitureDef& Skrin = *L->FindFurnitureById("skrin");
  // An era set has one bit per era index, so this is era 2 alone.
  EXPECT_EQ(Skrin.Eras, TEraSet(1) << 2);
  EXPECT_FALSE(Skrin.IsStandable());  // 0.5 deep
  EXPECT_EQ(Skrin.Color[2], 0.4f);
  // Missing members and arrays too short take the defaults; an empty era list is no era.
  const TFurnitureDef& Bedna = *L->FindFurnitureById("bedna");
  EXPECT_EQ(Bedna.Name, "bedna");
  EXPECT_EQ(Bedna.Hp, 20);
  EXPECT_EQ(Bedna.Armor, 2);
  EXPECT_TRUE(Bedna.Round);
  EXPECT_EQ(Bedna.Eras, 0u);
  EXPECT_EQ(Bedna.Color[0], 0.5f);
  EXPECT_EQ(Bedna.Size[0], 0.85f);

  const TTrapDef& Jama = *L->FindTrapDef("jama");
  // Targets is a bit set indexed by TTrapPlace; here the floor bit is the only one.
  EXPECT_EQ(Jama.Targets, 1u << tplFloor);
  EXPECT_EQ(Jama.DamageType, "B");
  const TTrapDef& Mina = *L->FindTrapDef("mina");
  EXPECT_EQ(Mina.Dice, "1k6");
  EXPECT_EQ(Mina.Radius, 1.5f);
  EXPECT_TRUE(Mina.ProneHalf && Mina.Electronic && Mina.Magic && Mina.ArmorApplies);
  EXPECT_FALSE(L->FindTrapDef("jehla")->ArmorApplies);
  // Ids are compared with their case.
  EXPECT_EQ(L->FindTrapDef("Jama"), nullptr);

  // Weights in member order (one that is no number is left out); a pair of one number keeps
  // its default.
  EXPECT_EQ(L->LootKinds.Text(), "melee=3\nammo=2\ntool=1\n");
  EXPECT_EQ(L->AmmoCount.Min, 10);
  EXPECT_EQ(L->AmmoCount.Max, 30);
  EXPECT_EQ(L->ThrownCount.Min, 2);
  EXPECT_EQ(L->ThrownCount.Max, 4);
  EXPECT_EQ(L->ItemsPerContainer.Min, 2);
  EXPECT_EQ(L->ItemsPerContainer.Max, 2);

  // A letter of another era still places: the first kind of the letter.
  EXPECT_EQ(L->FindFurnitureByChar("C", 2)->Id, "skrin");
  EXPECT_EQ(L->FindFurnitureByChar("C", 0)->Id, "truhla");
  EXPECT_EQ(L->FindFurnitureByChar("C", 3)->Id, "truhla");
  EXPECT_EQ(L->FindFurnitureByChar("X", 0), nullptr);
}

TEST_F(GameObjects, MissingOrBrokenFileLeavesTheMapBare) {
  tavrel::testing::TLogLines Log;
  test::UseDataFolder(std::string(TAVREL_TEST_DATA) + "/battle");
  EXPECT_TRUE(NewLayer()->FurnitureDefs.empty());
  EXPECT_EQ(Log.CountContaining(
                "Objects: Chybí tavrel-data:/objects.json - mapa bude bez nábytku a pastí."),
            1);

  // Text that is no JSON, nested too deep or with a number beyond the range of a double warns,
  // and the battle goes on without furniture.
  tavrel::testing::TTempDir Dir;
  // Replaces the folder for the layers made from here on; the loop rewrites the file and builds a
  // new layer for each text.
  test::UseDataFolder(Dir.Path());
  for (const std::string& Text :
       {std::string("{\"furniture\": [ {\"id\": "), std::string(100000, '['),
        std::string("{\"furniture\": [{\"id\": \"x\", \"height\": 1e400}]}"),
        std::string("{\"furniture\": [{\"id\": \"x\", \"hp\": -1e400}]}")}) {
    tavrel::testing::WriteFile(Dir / "objects.json", Text);
    std::unique_ptr<TObjectLayer> L;
    EXPECT_NO_THROW(L = NewLayer());
    EXPECT_TRUE(L->FurnitureDefs.empty());
    EXPECT_TRUE(L->LootKinds.Empty());
  }
  EXPECT_EQ(Log.CountContaining("Objects: objects.json nejde načíst: "), 4);
  // Error 406 is the JSON library's number overflow, raised for 1e400 and for -1e400. The other
  // two texts fail with different errors.
  EXPECT_EQ(Log.CountContaining("Objects: objects.json nejde načíst: [json.exception.out_of_range.406]"), 2);
  // A document that is no object is ignored without a word.
  tavrel::testing::WriteFile(Dir / "objects.json", "[1, 2]");
  EXPECT_TRUE(NewLayer()->FurnitureDefs.empty());
  // One warning for the missing file and four for the unreadable texts; the array has added none.
  EXPECT_EQ(Log.CountContaining("Objects: "), 5);
}

TEST_F(GameObjects, WrongTypesAndHugeNumbersTakeTheDefaults) {
  tavrel::testing::TTempDir Dir;
  test::UseDataFolder(Dir.Path());
  tavrel::testing::WriteFile(Dir / "objects.json", R"({
    "furniture": [7, {"id": 5, "name": [], "char": "S", "height": 1e300, "hp": 1e20, "armor": -1e20,
                      "container": "ano", "eras": ["fantasy", 3], "color": [1, "x", 1], "size": [1e40, 1]}],
    "traps": [{"id": "t", "dice": 6, "detect": "5", "disarm": 99999999999, "radius": "velký",
               "targets": "tile", "eras": {}}],
    "loot": {"kinds": {"ammo": 1e30, "tool": -5}, "count": {"ammo": [-3, 99999999], "thrown": [1]},
             "itemsPerContainer": 3}
  })");
  const auto L = NewLayer();
  ASSERT_EQ(L->FurnitureDefs.size(), 1u);
  const TFurnitureDef& F = *L->FurnitureDefs[0];
  EXPECT_EQ(F.Id, "");
  EXPECT_EQ(F.Name, "");
  // 1e300 is a valid double but too large for a float, so the default stands instead of an
  // infinity.
  EXPECT_EQ(F.Height, 0.9f);
  // Integers are clamped where floats fall back: 1e20 becomes the largest int32_t and -1e20 the
  // smallest.
  EXPECT_EQ(F.Hp, 2147483647);
  EXPECT_EQ(F.Armor, -2147483647 - 1);
  EXPECT_FALSE(F.Container);
  // A list with a number in it ends as all eras, whereas the fixture's empty list means no era.
  EXPECT_EQ(F.Eras, AllEras);
  EXPECT_EQ(F.Color[1], 0.4f);
  EXPECT_EQ(F.Size[0], 0.85f);
  ASSERT_EQ(L->TrapDefs.size(), 1u);
  const TTrapDef& T = *L->TrapDefs[0];
  EXPECT_EQ(T.Dice, "1k6");
  EXPECT_EQ(T.Detect, 5);
  EXPECT_EQ(T.Disarm, 2147483647);
  EXPECT_EQ(T.Radius, 0.0f);
  // The fallbacks differ: targets of a wrong type leave the trap no place at all, eras of a wrong
  // type leave it every era.
  EXPECT_EQ(T.Targets, 0u);
  EXPECT_EQ(T.Eras, AllEras);
  EXPECT_EQ(L->LootKinds.Text(), "ammo=2147483647\ntool=-5\n");
  // The pair [-3, 99999999] is clamped to 0..1000, which bounds the size of a single stack drawn
  // later.
  EXPECT_EQ(L->AmmoCount.Min, 0);
  EXPECT_EQ(L->AmmoCount.Max, 1000);
  EXPECT_EQ(L->ThrownCount.Max, 3);
  EXPECT_EQ(L->ItemsPerContainer.Max, 3);

  // Such loot still fills a container, within the clamped counts.
  Map.ObjectLetters.Add("1,1,0=S");
  // The text "ano" was no boolean and left this false, so the test makes the kind a container
  // itself before Populate.
  L->FurnitureDefs[0]->Container = true;
  L->Populate(0, 5);
  ASSERT_EQ(L->Objects.size(), 1u);
  // At most three rounds of at most 1000 pieces can join into one stack: 3 * 1000.
  for (const auto& I : L->Objects[0]->Items) EXPECT_LE(I->Count, 3000);
}

TEST_F(GameObjects, PopulateIsReproducible) {
  // Letters and traps as the map text lists them; one entry outside the map, one unknown letter.
  Map.ObjectLetters.AddArray({"1,1,0=C", "3,1,0=S", "5,3,0=C", "9,9,0=C", "2,3,0=Q", "1,3,0=B"});
  // Five of the seven entries become traps: the "?" on the door at 6,2 finds no candidate, and "x"
  // is no coordinate. The blanks round "jehla" are trimmed.
  Map.Traps.AddArray({"1,1,0=?", "2,2,0=jama", "3,1,0=?", "4,2,0=?", "6,2,0=?", "x,2,0=jama", "5,3,0= jehla "});
  const auto A = NewLayer(), B = NewLayer();
  A->Populate(0, 42);
  B->Populate(0, 42);
  EXPECT_EQ(StateText(*A), StateText(*B));
  // Six letters, less the one at 9,9 outside the map and the unknown Q.
  ASSERT_EQ(A->Objects.size(), 4u);
  EXPECT_EQ(A->Objects[0]->Def->Id, "truhla");
  EXPECT_EQ(A->Objects[3]->Def->Id, "bedna");  // a kind of no era still places
  EXPECT_EQ(Map.ObstacleHeight(1, 1, 0), 0.7f);
  EXPECT_EQ(Map.StandHeight(1, 3, 0), 1.0f);
  EXPECT_GT(ItemCount(*A->Objects[0]), 0);

  // The traps: a random container trap in the chest; a fixed one; a "?" on the table is chosen
  // among the container traps but lies on the floor; the closed door has no trap of its own.
  ASSERT_EQ(A->Traps.size(), 5u);
  // "?" lets the seed choose, but the chest placed on this cell limits the choice to container
  // traps. Furniture therefore has to be placed before the traps.
  EXPECT_EQ(A->TrapAt(1, 1, 0)->Def->Id, "jehla");
  EXPECT_EQ(A->TrapAt(1, 1, 0)->Place, tplContainer);
  EXPECT_EQ(A->TrapAt(2, 2, 0)->Def->Id, "jama");
  EXPECT_EQ(A->TrapAt(3, 1, 0)->Def->Id, "jehla");
  EXPECT_EQ(A->TrapAt(3, 1, 0)->PlaceName(), "podlaha");
  EXPECT_EQ(A->TrapAt(4, 2, 0)->Def->Id, "jama");  // mina is of another era
  EXPECT_EQ(A->TrapAt(6, 2, 0), nullptr);
  // The entry names its trap, yet the place still comes from the chest that stands on the cell.
  EXPECT_EQ(A->TrapAt(5, 3, 0)->Place, tplContainer);

  // Another seed changes the loot, never the furniture or the fixed traps.
  bool LootDiffers = false;
  // Several seeds, because a single other seed might happen to deal the same loot.
  for (uint32_t Seed = 1; Seed <= 5; ++Seed) {
    const auto C = NewLayer();
    C->Populate(0, Seed);
    ASSERT_EQ(C->Objects.size(), A->Objects.size());
    for (size_t I = 0; I < A->Objects.size(); ++I) {
      EXPECT_EQ(C->Objects[I]->Def->Id, A->Objects[I]->Def->Id);
      EXPECT_EQ(C->Objects[I]->X, A->Objects[I]->X);
      LootDiffers |= C->ToJson()["objects"][I]["items"] != A->ToJson()["objects"][I]["items"];
    }
    EXPECT_EQ(C->TrapAt(2, 2, 0)->Def->Id, "jama");
    EXPECT_EQ(C->TrapAt(5, 3, 0)->Def->Id, "jehla");
  }
  EXPECT_TRUE(LootDiffers);

  // A choice without candidates draws no number.
  TDorvekRandom R(7);
  EXPECT_EQ(A->RandomTrapDef(tplDoor, 0, R), nullptr);
  // A number drawn for nothing would shift every later draw from the same generator, and with it
  // the result of a seed.
  EXPECT_EQ(R.Calls, 0);
  EXPECT_NE(A->RandomTrapDef(tplFloor, 2, R), nullptr);
  EXPECT_EQ(R.Calls, 1);
}

TEST_F(GameObjects, TrapDifficulties) {
  const auto L = NewLayer();
  const TTrapDef* Jama = L->FindTrapDef("jama");  // detect 0, disarm 20
  for (int32_t X = 1; X <= 5; ++X) {
    const auto T = L->NewTrap(Jama, X, 2, 0, tplFloor);
    EXPECT_GE(T->DetectDifficulty, 2);
    EXPECT_LE(T->DetectDifficulty, 3);
    EXPECT_GE(T->DisarmDifficulty, 33);
    EXPECT_LE(T->DisarmDifficulty, 35);
    EXPECT_TRUE(T->Armed);
    // The same definition and cell give the same difficulties again, whatever the place, so they
    // cannot come from a running random generator.
    const auto Again = L->NewTrap(Jama, X, 2, 0, tplDoor);
    EXPECT_EQ(Again->DetectDifficulty, T->DetectDifficulty);
    EXPECT_EQ(Again->DisarmDifficulty, T->DisarmDifficulty);
  }
  // Known teams are 0..31 only.
  TTrap T;
  T.MarkKnown(3);
  T.MarkKnown(32);
  T.MarkKnown(-1);
  // Bit 3 alone, 1 << 3 = 8. Teams 32 and -1 have no bit in the 32-bit mask and are ignored;
  // shifting by them would be undefined.
  EXPECT_EQ(T.KnownBy, 8u);
  EXPECT_TRUE(T.IsKnownBy(3));
  EXPECT_FALSE(T.IsKnownBy(32));
}

TEST_F(GameObjects, Loot) {
  const auto L = NewLayer();
  TMapObject* Chest = L->AddObject(L->FindFurnitureById("truhla"), 1, 1, 0);
  // One generator runs through the whole test, so an added or removed draw changes the loot
  // further down. The checks therefore use bounds that hold for any draw.
  TDorvekRandom R(3);
  // [2, 2]: two rounds; melee items never share a stack.
  L->LootKinds.AssignArray({"melee=1"});
  L->FillContainer(Chest, 0, R);
  EXPECT_EQ(Chest->Items.size(), 2u);
  // Five rounds of the fixture's two ammunition kinds: some kind comes twice and joins its stack.
  L->LootKinds.AssignArray({"ammo=4", "potion=0"});
  L->ItemsPerContainer = {5, 5};
  TMapObject* Box = L->AddObject(L->FindFurnitureById("bedna"), 2, 1, 0);
  L->FillContainer(Box, 0, R);
  ASSERT_GE(Box->Items.size(), 1u);
  EXPECT_LE(Box->Items.size(), 2u);
  // Five rounds of 10 to 30 pieces each make 50 to 150, however they are spread over the stacks.
  EXPECT_GE(ItemCount(*Box), 50);
  EXPECT_LE(ItemCount(*Box), 150);
  for (const auto& I : Box->Items) EXPECT_EQ(I->Def->Kind, ikAmmo);
  // A kind without items of the era, or no weight at all, gives nothing.
  for (const char* Kinds : {"firearm=1", "melee=0", "melee=x"}) {
    // A new crate for each pass, so that nothing from an earlier pass can be in it.
    TMapObject* Empty = L->AddObject(L->FindFurnitureById("bedna"), 3, 1, 0);
    L->LootKinds.SetCommaText(Kinds);
    L->FillContainer(Empty, 0, R);
    EXPECT_TRUE(Empty->Items.empty()) << Kinds;
  }
  // Firearms come loaded.
  L->LootKinds.AssignArray({"firearm=1"});
  TMapObject* Locker = L->AddObject(L->FindFurnitureById("skrin"), 4, 1, 0);
  // Era 2 this time; the same weight found no firearm in era 0 above.
  L->FillContainer(Locker, 2, R);
  ASSERT_FALSE(Locker->Items.empty());
  EXPECT_GT(Locker->Items[0]->Rounds, 0);
}

TEST_F(GameObjects, PilesAndDestruction) {
  const auto L = NewLayer();
  const TItemDef* Mec = FixtureDB().FindItem("mec");
  const TItemDef* Naboje = FixtureDB().FindItem("naboje");
  TMapObject* Chest = L->AddObject(L->FindFurnitureById("truhla"), 2, 2, 0);
  L->PutItem(Chest, TInventoryItem::CreateFor(Mec, 1, false));
  auto Equipped = TInventoryItem::CreateFor(Naboje, 12, false);
  // The slot is lost on the way into the chest: SlotBelt set here reads SlotPack below. That
  // leaves 12 and 8 rounds in one stack of 20.
  Equipped->Slot = SlotBelt;
  L->PutItem(Chest, std::move(Equipped));
  L->PutItem(Chest, TInventoryItem::CreateFor(Naboje, 8, false));  // joins the stack
  ASSERT_EQ(Chest->Items.size(), 2u);
  EXPECT_EQ(Chest->Items[1]->Count, 20);
  EXPECT_EQ(Chest->Items[1]->Slot, SlotPack);
  // AddTrapAt takes the place from what stands on the cell, here the chest. The trap at 3,2 lies
  // on bare floor, so the destruction below must spare it.
  L->AddTrapAt(L->FindTrapDef("jehla"), 2, 2, 0);
  L->AddTrapAt(L->FindTrapDef("jama"), 3, 2, 0);
  EXPECT_EQ(L->TrapAt(2, 2, 0)->Place, tplContainer);
  EXPECT_EQ(Chest->CaptionWithHp(), "Truhla (20/20)");

  // The last item out of a chest keeps the chest.
  TMapObject* Other = L->AddObject(L->FindFurnitureById("truhla"), 4, 2, 0);
  L->PutItem(Other, TInventoryItem::CreateFor(Mec, 1, false));
  // An emptied chest is furniture and stays; an emptied pile goes, as the end of this test shows.
  EXPECT_NE(L->TakeItem(Other, Other->Items[0].get()), nullptr);
  EXPECT_EQ(L->ObjectAt(4, 2, 0), Other);

  const int32_t Changes = L->ChangeCount;
  // Destruction touches four things at once: the object and the trap in it vanish, the floor turns
  // rough, the obstacle height drops to 0 and the contents move to a pile.
  L->DestroyObject(Chest);
  EXPECT_GT(L->ChangeCount, Changes);
  EXPECT_EQ(L->ObjectAt(2, 2, 0), nullptr);
  EXPECT_EQ(L->TrapAt(2, 2, 0), nullptr);
  EXPECT_NE(L->TrapAt(3, 2, 0), nullptr);
  EXPECT_EQ(Map.KindAt(2, 2, 0), tkRough);
  EXPECT_EQ(Map.ObstacleHeight(2, 2, 0), 0.0f);
  // ObjectAt gave null for this cell although the pile lies there, so piles need their own lookup.
  TMapObject* Pile = L->PileAt(2, 2, 0);
  ASSERT_NE(Pile, nullptr);
  EXPECT_EQ(Pile->Caption(), "Trosky: Truhla");
  EXPECT_TRUE(Pile->Opened);
  ASSERT_EQ(Pile->Items.size(), 2u);
  EXPECT_EQ(Pile->Items[0]->Def, Mec);

  // One pile per cell; the last item taken removes it.
  EXPECT_EQ(L->GetOrCreatePile(2, 2, 0, "jiná"), Pile);
  // An empty caption gives the general name for things on the ground.
  EXPECT_EQ(L->GetOrCreatePile(1, 1, 0, "")->Caption(), "Předměty na zemi");
  EXPECT_NE(L->TakeItem(Pile, Pile->Items[0].get()), nullptr);
  // Index 0 again: with the first item gone the second has moved up. This call empties the pile
  // and so removes it, after which Pile must not be used.
  EXPECT_NE(L->TakeItem(Pile, Pile->Items[0].get()), nullptr);
  EXPECT_EQ(L->PileAt(2, 2, 0), nullptr);
  EXPECT_EQ(L->TakeItem(Other, nullptr), nullptr);

  L->Clear();
  EXPECT_TRUE(L->Objects.empty() && L->Traps.empty());
  // Clear also takes back what the objects did to the map; the chest at 4,2 had raised this
  // height.
  EXPECT_EQ(Map.ObstacleHeight(4, 2, 0), 0.0f);
}

TEST_F(GameObjects, StateRoundTrip) {
  const auto L = NewLayer();
  Map.ObjectLetters.AddArray({"1,1,0=C", "3,1,0=S"});
  Map.Traps.AddArray({"1,1,0=?", "2,3,0=jama"});
  L->Populate(0, 9);
  L->Objects[0]->Opened = true;
  L->Objects[1]->Hp = 3;
  TMapObject* Pile = L->GetOrCreatePile(4, 3, 0, "Výbava");
  L->PutItem(Pile, TInventoryItem::CreateFor(FixtureDB().FindItem("mec"), 1, false));
  // The fourth object, index 3 in the saved state, after the chest, the table and the pile
  // "Výbava".
  L->GetOrCreatePile(5, 3, 0, "prázdná");
  TTrap* T = L->TrapAt(2, 3, 0);
  T->Armed = false;
  T->MarkKnown(1);
  T->MarkKnown(31);
  T->Checked.Add("Petr");
  T->Checked.Add("Anna");
  const TDorvekJson Saved = L->ToJson();

  const auto R = NewLayer();
  R->FromJson(Saved);
  EXPECT_EQ(R->Objects.size(), 3u);  // the empty pile does not come back
  TDorvekJson Expected = Saved;
  // Taking out the empty pile is the one change allowed; everything else must come back exactly as
  // saved.
  Expected["objects"].erase(3);
  EXPECT_EQ(R->ToJson(), Expected);
  // Added as Petr, Anna but listed in sorted order.
  EXPECT_EQ(R->TrapAt(2, 3, 0)->Checked.Text(), "Anna\nPetr\n");
  // Bits 1 and 31: 0x2 + 0x80000000. Team 31 uses the top bit, which must survive the way through
  // JSON without turning negative.
  EXPECT_EQ(R->TrapAt(2, 3, 0)->KnownBy, 0x80000002u);
  EXPECT_EQ(R->TrapAt(2, 3, 0)->DetectDifficulty, T->DetectDifficulty);
  EXPECT_EQ(Map.ObstacleHeight(3, 1, 0), 0.8f);
  EXPECT_EQ(R->ObjectAt(3, 1, 0)->CaptionWithHp(), "Stůl (3/10)");

  // A null state leaves the layer empty.
  R->FromJson(TDorvekJson());
  // FromJson replaces what the layer held, so even a null state removes the earlier objects and
  // traps.
  EXPECT_TRUE(R->Objects.empty() && R->Traps.empty());
}

TEST_F(GameObjects, DamagedStateTakesTheDefaults) {
  const auto L = NewLayer();
  const TDorvekJson State = TDorvekJson::parse(R"({
    "objects": [
      "nic",
      {"def": "stul", "x": 1, "y": 1},
      {"def": "stul", "x": 99, "y": 1},
      {"def": "stul", "x": 2, "y": 1, "level": 4294967296},
      {"def": "skrin", "x": 3, "y": "1", "hp": 1e30, "opened": 1, "caption": 5},
      {"def": "neznama", "x": 4, "y": 1, "caption": "Hromada", "hp": -1e30,
       "items": [{"id": "mec"}, {"id": "neznamy"}, 7, [], {"id": "naboje", "count": 1e12}]},
      {"x": -1, "y": 2, "items": [{"id": "mec"}]}
    ],
    "traps": [
      {"def": "jama", "x": 1, "y": 3, "target": 7, "known": 1e20, "checked": ["A", 3, null, "A"]},
      {"def": "jama", "x": 2, "y": 3, "target": -4, "armed": "ne", "known": -5, "checked": "B"},
      {"def": "jama", "x": 7, "y": 3},
      {"def": "neznama", "x": 3, "y": 3},
      {"x": 4, "y": 3}
    ]
  })");
  L->FromJson(State);
  // Three of seven entries stay. "nic" is no object, x = 99 and x = -1 lie off the map, and level
  // 4294967296 is refused, although cut to 32 bits it would be 0, a valid floor.
  ASSERT_EQ(L->Objects.size(), 3u);
  EXPECT_EQ(L->Objects[0]->Hp, 10);
  EXPECT_FALSE(L->Objects[0]->Opened);
  const TMapObject& Skrin = *L->Objects[1];
  // The text "1" is not read as a number, so y falls back to 0. That is a wall row, and the object
  // is kept all the same.
  EXPECT_EQ(Skrin.Y, 0);
  EXPECT_EQ(Skrin.Hp, 2147483647);
  EXPECT_FALSE(Skrin.Opened);
  EXPECT_EQ(Skrin.StoredCaption, "");
  const TMapObject& Heap = *L->Objects[2];
  // An unknown definition turns the entry into a pile, which keeps its contents and counts as
  // opened.
  EXPECT_EQ(Heap.Kind, okPile);
  EXPECT_EQ(Heap.Caption(), "Hromada");
  EXPECT_EQ(Heap.Hp, -2147483647 - 1);
  EXPECT_TRUE(Heap.Opened);
  // The unknown id, the 7 and the empty array are passed over; the items around them still load.
  ASSERT_EQ(Heap.Items.size(), 2u);
  EXPECT_EQ(Heap.Items[1]->Count, 2147483647);

  // Two of five stay: x = 7 is one past the last column, 6, and the last two entries name no known
  // trap.
  ASSERT_EQ(L->Traps.size(), 2u);
  // A target out of range goes to the nearer end: 7 to the container, -4 to the floor. The known
  // mask is clamped likewise, 1e20 to all 32 bits and -5 to none.
  EXPECT_EQ(L->Traps[0]->Place, tplContainer);
  EXPECT_EQ(L->Traps[0]->KnownBy, 0xFFFFFFFFu);
  // The 3 and the null are skipped, and the second "A" is not added again.
  EXPECT_EQ(L->Traps[0]->Checked.Text(), "A\n");
  EXPECT_EQ(L->Traps[1]->Place, tplFloor);
  EXPECT_TRUE(L->Traps[1]->Armed);
  EXPECT_EQ(L->Traps[1]->KnownBy, 0u);
  EXPECT_TRUE(L->Traps[1]->Checked.Empty());
}

TEST(GameObjectsData, EveryLetterTargetAndEra) {
  test::UseGameObjects();
  TGridMap Map = MapOf({"#####", "#...#", "#...+", "#####"});
  TObjectLayer L(&Map);
  for (const char Letter : std::string("BCHKPRSUZ")) {
    for (int32_t Era = 0; Era < EraCount; ++Era) {
      SCOPED_TRACE(std::string(1, Letter) + " " + std::string(EraIds[Era]));
      const TFurnitureDef* D = L.FindFurnitureByChar(std::string(1, Letter), Era);
      ASSERT_NE(D, nullptr);
      // FindFurnitureByChar falls back to a kind of another era, so a result alone proves little;
      // this bit shows that the letter has a kind of the era itself.
      EXPECT_NE(D->Eras & (TEraSet(1) << Era), 0u);
      // A missing name is filled with the id, so a difference shows that the data gives one.
      EXPECT_NE(D->Name, D->Id);
      EXPECT_GT(D->Hp, 0);
    }
  }
  // One set for furniture and traps together: an id may not occur twice, not even once in each
  // list.
  std::set<std::string> Ids;
  for (const auto& D : L.FurnitureDefs) EXPECT_TRUE(Ids.insert(D->Id).second) << D->Id;
  for (const auto& D : L.TrapDefs) {
    EXPECT_TRUE(Ids.insert(D->Id).second) << D->Id;
    EXPECT_NE(D->Name, D->Id);
    int32_t C, S, B;
    EXPECT_TRUE(ParseDice(D->Dice, C, S, B)) << D->Id;
  }
  for (int32_t Era = 0; Era < EraCount; ++Era) {
    SCOPED_TRACE(EraIds[Era]);
    TDorvekRandom R(11);
    for (const TTrapPlace P : {tplFloor, tplDoor, tplContainer}) EXPECT_NE(L.RandomTrapDef(P, Era, R), nullptr);
    // A container gets loot of its era.
    Map.ObjectLetters.AssignArray({"1,1,0=B", "2,1,0=C", "3,1,0=U"});
    // One random trap for each place: in the first container, on bare floor at 3,2 and on the door
    // at 4,2.
    Map.Traps.AssignArray({"1,1,0=?", "3,2,0=?", "4,2,0=?"});
    L.Populate(Era, 77);
    int32_t Items = 0;
    for (const auto& O : L.Objects) {
      EXPECT_TRUE(O->IsContainer());
      for (const auto& I : O->Items) {
        Items += 1;
        EXPECT_NE(I->Def->Eras & (TEraSet(1) << Era), 0u) << I->Def->Id;
      }
    }
    EXPECT_GT(Items, 0);
    // The same layer is populated once per era. The count stays at three because Populate starts
    // afresh instead of adding to the previous era's traps.
    EXPECT_EQ(L.Traps.size(), 3u);
    EXPECT_EQ(L.TrapAt(4, 2, 0)->Place, tplDoor);
  }
}

// Every furniture's name gives its gender and, where it differs, its accusative (the caption
// after a verb); every trap's name its gender.
TEST(GameObjectsData, EveryNameGivesItsGender) {
  test::UseGameObjects();
  TGridMap Map = MapOf({"#####", "#...#", "#####"});
  TObjectLayer L(&Map);
  std::vector<test::TGrammarName> All;
  for (const auto& D : L.FurnitureDefs) {
    const TMapObject* O = L.AddObject(D.get(), 1, 1, 0);
    // The fourth member tells whether the definition brings its own accusative; the last is the
    // form the caption really takes.
    All.push_back({D->Id, D->Name, D->Gender, !D->Accusative.empty(), NameGender(O->CaptionGender()),
                   O->CaptionAccusative()});
  }
  // Guards against a data file that did not load: with no definitions the loops would pass without
  // checking anything.
  ASSERT_GT(All.size(), 10u);
  // A genitive after the noun stays.
  EXPECT_GE(test::ExpectGendersAndAccusatives(All, {{"Kupka sena", "Kupku sena"}}), 5);
  for (const auto& D : L.TrapDefs) {
    SCOPED_TRACE(D->Id);
    EXPECT_TRUE(D->Gender == "m" || D->Gender == "f" || D->Gender == "n" || D->Gender == "pl") << D->Gender;
    // The four accepted forms must pass through NameGender unchanged.
    EXPECT_EQ(NameGender(D->Gender), D->Gender);
  }
}

}  // namespace
}  // namespace quillan
