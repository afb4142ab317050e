#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/battle/BattleDriver.h"

namespace quillan {
namespace {

using test::TBattleDriver;
using test::TBattleSetup;
using Lines = std::vector<std::string>;

void Unalert(TBattle& B) {
  for (const auto& U : B.Units) U->Alerted = false;
}

TEST(GameBattleDamage, AShotBreaksTheWindowsOnItsLine) {
  TBattleSetup S;
  // A window between the shooter (1, 1) and the target (5, 1); a deer 6 cells from it, a guard 7.
  S.Map = {"............", ".1.%.2...34.", "............"};
  TBattleDriver D(S);
  D.BeginPlain();
  TBattle& B = *D.Battle;
  TTacticalUnit& Shooter = D.Unit("Modří 1");
  TTacticalUnit& Target = D.Unit("Červení 1");
  // A window on the shooter's own cell is no window on the line.
  D.Map.SetTerrain(1, 1, 0, tkWindow);
  Unalert(B);
  const size_t From = D.Mark();
  B.BreakWindowsOnShot(&Shooter, &Target);
  EXPECT_EQ(D.Since(From), Lines{"Sklo okna [3,1] se roztříštilo."});
  EXPECT_EQ(D.Map.KindAt(3, 1, 0), tkWindowBroken);
  EXPECT_EQ(D.Map.KindAt(1, 1, 0), tkWindow);
  EXPECT_TRUE(D.Unit("Zvěř 1").Alerted);     // 6 cells away
  EXPECT_FALSE(D.Unit("Stráž 1").Alerted);   // 7
  // Broken glass breaks no more.
  B.BreakWindow(3, 1, 0);
  B.BreakWindow(2, 1, 0);  // no window
  EXPECT_EQ(D.Since(From).size(), 1u);
}

TEST(GameBattleDamage, CellsOnASegment) {
  TBattleSetup S;
  S.Map = {"......", "1....2", "......"};
  TBattleDriver D(S);
  D.BeginPlain();
  const TBattle& B = *D.Battle;
  const auto Text = [](const TGridPointList& L) {
    std::string R;
    for (int64_t I = 0; I < L.Count(); ++I) R += std::to_string(L[I].X) + "," + std::to_string(L[I].Y) + " ";
    return R;
  };
  // From the eyes at (0, 1) to the body at (5, 1): the cells between, each once, in order.
  EXPECT_EQ(Text(B.CellsOnSegment({0, 1.5f, 1}, {5, 1, 1}, {0, 1, 0}, {5, 1, 0})), "1,1 2,1 3,1 4,1 ");
  // The end cells only leave out those cells; cells beyond the map are left out.
  EXPECT_EQ(Text(B.CellsOnSegment({0, 1.5f, 1}, {5, 1, 1}, {9, 9, 0}, {3, 1, 0})), "0,1 1,1 2,1 4,1 5,1 ");
  EXPECT_EQ(Text(B.CellsOnSegment({-3, 1, 1}, {1, 1, 1}, {9, 9, 0}, {9, 9, 0})), "0,1 1,1 ");
  EXPECT_EQ(Text(B.CellsOnSegment({2, 1, 1}, {2, 1, 1}, {9, 9, 0}, {9, 9, 0})), "");
}

TEST(GameBattleDamage, AVaultBreaksTheWindowItCrosses) {
  TBattleSetup S;
  S.Map = {".......", "......2", ".1.%...", "...%..."};
  TBattleDriver D(S);
  D.BeginPlain();
  TBattle& B = *D.Battle;
  TTacticalUnit& U = D.Unit("Modří 1");
  U.PlaceAt(2, 2, 0);
  const size_t From = D.Mark();
  // One diagonal step next to the windows, then along them: nothing.
  B.BreakWindowsOnPath(&U, TGridPointList{{3, 1, 0}, {2, 1, 0}});
  EXPECT_EQ(D.Since(From), Lines{});
  // Two cells at once from (2, 2): the window halfway.
  B.BreakWindowsOnPath(&U, TGridPointList{{4, 2, 0}, {4, 3, 0}, {2, 3, 0}});
  EXPECT_EQ(D.Since(From), (Lines{"Sklo okna [3,2] se roztříštilo.", "Sklo okna [3,3] se roztříštilo."}));
  EXPECT_EQ(D.Map.KindAt(3, 2, 0), tkWindowBroken);
}

// The line of destroyed furniture agrees with the gender of its name.
TEST(GameBattleDamage, FurnitureFallsApartInItsGender) {
  test::UseGameObjects();
  TBattleDriver D(test::HandPlayed({"1......", ".......", "......2"}));
  D.BeginPlain();
  TBattle& B = *D.Battle;
  const std::pair<const char*, const char*> Rows[] = {
      {"stul", "Stůl je zničen (sekera) – zbyly trosky, kryt zmizel."},
      {"bedna", "Bedna je zničena (sekera) – zbyly trosky, kryt zmizel."},
      {"pytle_s_piskem", "Pytle s pískem jsou zničeny (sekera) – zbyly trosky, kryt zmizel."},
  };
  for (const auto& [Id, Line] : Rows) {
    SCOPED_TRACE(Id);
    TMapObject* Object = B.Objects->AddObject(B.Objects->FindFurnitureById(Id), 3, 1, 0);
    ASSERT_NE(Object, nullptr);
    const size_t From = D.Mark();
    B.DamageObject(Object, Object->Hp, "sekera");
    const Lines L = D.Since(From);
    ASSERT_FALSE(L.empty());
    EXPECT_EQ(L[0], Line);
  }
}

TEST(GameBattleDamage, FurnitureTakesDamageAndFallsApart) {
  test::UseGameObjects();
  TBattleSetup S;
  S.Map = {".......", "1......", ".......", ".......", "......2"};
  TBattleDriver D(S);
  D.BeginPlain();
  TBattle& B = *D.Battle;
  TMapObject* Chest = B.Objects->AddObject(B.Objects->FindFurnitureById("truhla"), 3, 2, 0);
  ASSERT_NE(Chest, nullptr);
  ASSERT_EQ(Chest->MaxHp(), 20);
  Chest->Hp = 5;
  Chest->Items.push_back(TInventoryItem::CreateFor(test::GameDB().FindItem("granat"), 2, false));
  // One unit takes cover behind the chest (it lies north of it), one stands on it; the one behind is a woman.
  TTacticalUnit& Behind = D.Unit("Modří 1");
  Behind.Character->Gender = "f";
  Behind.PlaceAt(3, 3, 0);
  Behind.TakeCover(4);
  TTacticalUnit& OnTop = D.Unit("Červení 1");
  OnTop.PlaceAt(3, 2, 0);
  ASSERT_GT(D.Map.StandHeight(3, 2, 0), 0.5f);

  const size_t From = D.Mark();
  B.DamageObject(Chest, 3, "pistole");
  B.DamageObject(Chest, 0, "pistole");
  B.DamageObject(Chest, -4, "pistole");
  EXPECT_EQ(D.Since(From), (Lines{"Truhla: poškození 3 (pistole), zbývá 2/20.", "Truhla: poškození 0 (pistole), zbývá 2/20.",
                                  "Truhla: poškození 0 (pistole), zbývá 2/20."}));
  EXPECT_EQ(Chest->Hp, 2);
  const int32_t Changes = B.Objects->ChangeCount;
  Unalert(B);

  const size_t Destroyed = D.Mark();
  B.DamageObject(Chest, 5, "granát");  // frees it
  EXPECT_EQ(D.Since(Destroyed),
            (Lines{"Truhla je zničena (granát) – zbyly trosky, kryt zmizel.", "Modří 1 přišla o kryt.",
                   "Červení 1 spadl ze zničeného nábytku."}));
  EXPECT_GT(B.Objects->ChangeCount, Changes);
  EXPECT_EQ(B.Objects->ObjectAt(3, 2, 0), nullptr);
  EXPECT_EQ(D.Map.KindAt(3, 2, 0), tkRough);
  EXPECT_EQ(D.Map.StandHeight(3, 2, 0), 0.0f);
  const TMapObject* Pile = B.Objects->PileAt(3, 2, 0);
  ASSERT_NE(Pile, nullptr);
  EXPECT_EQ(Pile->Caption(), "Trosky: Truhla");
  ASSERT_EQ(Pile->Items.size(), 1u);
  EXPECT_EQ(Pile->Items[0]->Count, 2);
  EXPECT_FALSE(Behind.InCover);
  EXPECT_TRUE(Behind.Alerted);  // the noise of the fall, 4 cells
  EXPECT_EQ(OnTop.X, 3);
  EXPECT_EQ(OnTop.Y, 2);

  // A pile takes no damage.
  TMapObject* Ground = B.Objects->PileAt(3, 2, 0);
  B.DamageObject(Ground, 50, "granát");
  B.DamageObject(nullptr, 50, "granát");
  EXPECT_EQ(B.Objects->PileAt(3, 2, 0), Ground);
  EXPECT_EQ(D.Since(Destroyed).size(), 3u);
}

TEST(GameBattleDamage, TheFurnitureThatTakesAShot) {
  test::UseGameObjects();
  TBattleSetup S;
  S.Map = {"........", "1......2", "........"};
  TBattleDriver D(S);
  D.BeginPlain();
  TBattle& B = *D.Battle;
  const TTacticalUnit& A = D.Unit("Modří 1");
  TTacticalUnit& T = D.Unit("Červení 1");
  EXPECT_EQ(B.CoverObjectBetween(&A, &T), nullptr);
  TMapObject* Far = B.Objects->AddObject(B.Objects->FindFurnitureById("stul"), 2, 1, 0);
  TMapObject* Near = B.Objects->AddObject(B.Objects->FindFurnitureById("sud"), 5, 1, 0);
  // The first furniture on the line from the attacker's eyes.
  EXPECT_EQ(B.CoverObjectBetween(&A, &T), Far);
  // The target's own cover comes first, also off the line.
  TMapObject* Cover = B.Objects->AddObject(B.Objects->FindFurnitureById("bedna"), 7, 0, 0);
  T.TakeCover(4);
  EXPECT_EQ(B.CoverObjectBetween(&A, &T), Cover);
  T.TakeCover(6);  // beyond the map's edge: the line decides
  EXPECT_EQ(B.CoverObjectBetween(&A, &T), Far);
  EXPECT_NE(Near, nullptr);
}

TEST(GameBattleDamage, ItemsDroppedOnTheGround) {
  TBattleSetup S;
  S.Map = {"....", "1..2"};
  TBattleDriver D(S);
  D.BeginPlain();
  TBattle& B = *D.Battle;
  const TItemDef* Knife = test::GameDB().FindItem("vrhaci_nuz");
  B.DropItemAt(Knife, 1, 1, 0, 0);
  B.DropItemAt(Knife, 2, 1, 0, 0);
  B.DropItemAt(test::GameDB().FindItem("pistole"), 1, 1, 0, 0);
  const TMapObject* Pile = B.Objects->PileAt(1, 0, 0);
  ASSERT_NE(Pile, nullptr);
  EXPECT_EQ(Pile->Caption(), "Předměty na zemi");
  ASSERT_EQ(Pile->Items.size(), 2u);
  EXPECT_EQ(Pile->Items[0]->Count, 3);  // the knives joined
  EXPECT_EQ(Pile->Items[1]->Rounds, 0);  // not loaded
  const size_t Objects = B.Objects->Objects.size();
  B.DropItemAt(nullptr, 1, 2, 0, 0);
  B.DropItemAt(Knife, 0, 2, 0, 0);
  B.DropItemAt(Knife, -1, 2, 0, 0);
  B.DropItemAt(Knife, 1, 4, 0, 0);
  B.DropItemAt(Knife, 1, 0, 0, 1);
  EXPECT_EQ(B.Objects->Objects.size(), Objects);
}

}  // namespace
}  // namespace quillan
