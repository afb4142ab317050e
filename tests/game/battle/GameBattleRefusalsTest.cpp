#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/battle/BattleDriver.h"

namespace quillan {
namespace {

using test::TBattleDriver;
using Lines = std::vector<std::string>;
using TStep = std::function<void(TBattleDriver&)>;

TStep Commands(std::vector<std::string> List) {
  return [List](TBattleDriver& D) { D.Run(List); };
}

TCharacter& Own(TBattleDriver& D) { return *D.Unit("Modří 1").Character; }

void Walls(TBattleDriver& D, std::initializer_list<std::pair<int32_t, int32_t>> Cells) {
  for (const auto& [X, Y] : Cells) D.Map.SetTerrain(X, Y, 0, tkWall);
  D.Battle->UpdateVision();
}

// A piece of the game's own furniture at (X, Y) of floor 0.
void GameFurniture(TBattleDriver& D, const char* Id, int32_t X, int32_t Y) {
  const std::string Data = tavrel::ApplicationDataOverride;
  test::UseGameObjects();
  D.Battle->Objects->LoadDefinitions();
  tavrel::ApplicationDataOverride = Data;
  const TFurnitureDef* Def = D.Battle->Objects->FindFurnitureById(Id);
  ASSERT_NE(Def, nullptr) << Id;
  D.Battle->Objects->AddObject(Def, X, Y, 0);
  D.Battle->UpdateVision();
}

// Every refusal of the selected unit's actions writes one line and changes neither the unit nor
// its target.
TEST(GameBattleRefusals, OneLineAndNothingSpent) {
  struct TCase {
    const char* What;
    TStep Arrange, Act;
    std::string Line;
  };
  const auto Give = [](const char* Id, int32_t Slot = SlotPack, int32_t Count = 1) {
    return [=](TBattleDriver& D) { D.Give("Modří 1", Id, Count, Slot); };
  };
  const auto Pool = [](int32_t N) {
    return [N](TBattleDriver& D) {
      Own(D).AbpPool = N;
      D.Unit("Modří 1").SyncFromCharacter();
    };
  };
  const auto Both = [](TStep A, TStep B) {
    return [A, B](TBattleDriver& D) {
      A(D);
      B(D);
    };
  };
  const auto Running = [](TBattleDriver& D) { Own(D).Running = true; };
  const auto Equip = [](const char* Id, int32_t Slot) {
    return [=](TBattleDriver& D) {
      D.Battle->EquipItem(Own(D).FindItemById(Id), Slot);
    };
  };
  const auto ThrowAt = [](int32_t X, int32_t Y) { return [=](TBattleDriver& D) { D.Battle->Throw(X, Y, 0); }; };
  const TStep Nothing = [](TBattleDriver&) {};
  const TStep Adjacent = [](TBattleDriver& D) { D.Unit("Červení 1").PlaceAt(2, 1, 0); };
  const TStep Jammed = [](TBattleDriver& D) {
    D.Give("Modří 1", "pistole", 1, SlotRanged)->Jammed = true;
    Own(D).AbpPool = 0;
  };
  const TStep Fogged = [](TBattleDriver& D) {
    D.Battle->SetFogOfWar(true);
    Walls(D, {{3, 0}, {3, 1}, {3, 2}});
  };

  const TCase Cases[] = {
      {"reload without a firearm", Nothing, Commands({"reload"}), "Nabíjení: postava nemá palnou zbraň."},
      {"reload without ammunition", Give("pistole", SlotRanged), Commands({"reload"}),
       "Nabíjení: žádné střelivo v inventáři."},
      {"a jam with no points", Jammed, Commands({"reload"}), "Odstranění závady stojí 2 ABP."},
      {"reload short of points", Both(Both(Give("pistole", SlotRanged), Give("naboje_9mm", SlotPack, 10)), Pool(0)),
       Commands({"reload"}), "Nabíjení Pistole stojí 1 ABP (lze jen do dvojnásobku dostupných)."},
      {"reload while running", Both(Give("pistole", SlotRanged), Running), Commands({"reload"}),
       "Modří 1 běží - v tomto kole už nic jiného."},
      {"swap without a weapon", Nothing, Commands({"swap"}), "Přezbrojení: v opasku ani batohu není jiná zbraň."},
      {"swap short of points", Both(Give("dyka"), Pool(1)), Commands({"swap"}), "Přezbrojení stojí 4 ABP."},
      {"swap to a weapon too heavy", Both(Give("mec"), [](TBattleDriver& D) { Own(D).Attributes[AttrSila] = 3; }),
       Commands({"swap"}), "Přezbrojení: vyžaduje Sílu 4 (má 3)."},
      {"swap while running", Both(Give("dyka"), Running), Commands({"swap"}), "Modří 1 běží - v tomto kole už nic jiného."},
      {"armour in combat", Give("balisticka_prilba"), Equip("balisticka_prilba", SlotHelmet),
       "Zbroj a její doplňky se převlékají jen mimo boj."},
      {"a move while running", Both(Give("stimulant"), Running), Equip("stimulant", SlotBelt),
       "Modří 1 běží - v tomto kole už nic jiného."},
      {"a move short of points", Both(Give("stimulant"), Pool(1)), Equip("stimulant", SlotBelt),
       "Přesun předmětu stojí 4 ABP."},
      {"a shield to the belt", Give("balisticky_stit"), Equip("balisticky_stit", SlotBelt),
       "Balistický štít se na opasek nevejde."},
      {"a potion to the hand", Give("stimulant"), Equip("stimulant", SlotMainHand), "Stimulant: do ruky patří zbraň."},
      {"a shot without a firearm", Nothing, Commands({"mode 1", "click 6 1"}), "Střelba: nemá střelnou zbraň."},
      {"a shot while running", Both(Give("pistole", SlotRanged), Running), Commands({"mode 1", "click 6 1"}),
       "Střelba: postava běží - v tomto kole už nic jiného."},
      {"a shot through a wall", Both(Give("pistole", SlotRanged), [](TBattleDriver& D) { Walls(D, {{4, 1}}); }),
       Commands({"mode 1", "click 6 1"}), "Střelba: bez přímé viditelnosti."},
      {"a shot without points", Both(Give("pistole", SlotRanged), Pool(0)), Commands({"mode 1", "click 6 1"}),
       "Střelba: potřeba 1 ABP (má 0)."},
      {"melee out of reach", Nothing, Commands({"mode 2", "click 6 1"}), "Boj zblízka: není v dosahu zbraně (1 m)."},
      {"a feint short of a point",
       Both(Both(Give("bodak", SlotMainHand), Adjacent),
            [](TBattleDriver& D) {
              Own(D).SetSkillLevel("noze", 6);
              Own(D).AbpPool = 1;
            }),
       Commands({"feint disarm", "mode 2", "click 2 1"}), "Finta stojí o 1 ABP víc než útok."},
      {"brace without a spear", Nothing, Commands({"brace"}),
       "Opřít dřevec umí jen postava s dřevcovou zbraní a Dřevcovými zbraněmi od 4. úrovně."},
      {"brace without points",
       Both(Give("kopi", SlotMainHand),
            [](TBattleDriver& D) {
              Own(D).SetSkillLevel("drevcove", 4);
              Own(D).AbpPool = 0;
            }),
       Commands({"brace"}), "Opřít dřevec stojí 1 ABP."},
      {"a stance without points", Pool(0), Commands({"stance 2"}), "Modří 1: na změnu postoje chybí ABP (potřeba 2)."},
      {"a stance while running", Running, Commands({"stance 1"}), "Modří 1 běží - v tomto kole už nic jiného."},
      {"a turn without points", Pool(0), Commands({"turn 4"}), "Modří 1: na otočení chybí ABP."},
      {"cover with nothing near", Nothing, Commands({"cover"}), "Modří 1: vedle není žádná překážka, o kterou se krýt."},
      {"cover without points", Both(Pool(0), [](TBattleDriver& D) { Walls(D, {{2, 1}}); }), Commands({"cover"}),
       "Modří 1: na krytí chybí ABP."},
      {"cover while running", Running, Commands({"cover"}), "Modří 1 běží - v tomto kole už nic jiného."},
      {"a throw with nothing to throw", Nothing, Commands({"mode 3", "click 3 1"}),
       "Hod: žádný vrhací předmět (opasek / ruka)."},
      {"a throw while running", Both(Give("granat", SlotBelt), Running), Commands({"mode 3", "click 3 1"}),
       "Hod: postava běží - v tomto kole už nic jiného."},
      {"a throw without points", Both(Give("granat", SlotBelt), Pool(0)), Commands({"mode 3", "click 3 1"}),
       "Hod: potřeba 2 ABP (včetně otočení)."},
      {"a throw off the map", Give("granat", SlotBelt), ThrowAt(-1, 1), "Hod: mimo mapu."},
      {"a throw too far",
       Both(Give("vrhaci_nuz", SlotBelt), [](TBattleDriver& D) { D.Battle->ThrowWeapon = true; }), ThrowAt(29, 1),
       "Hod: příliš daleko (dostřel 8 m, nejvýš 3×)."},
      {"a throw at an unseen cell", Both(Give("granat", SlotBelt), Fogged), ThrowAt(5, 1), "Hod: cíl není vidět."},
      {"a throw into a wall", Both(Give("granat", SlotBelt), [](TBattleDriver& D) { Walls(D, {{3, 1}}); }),
       ThrowAt(3, 1), "Hod: do zdi házet nelze."},
      {"a throw at a bookcase of full height",
       Both(Give("granat", SlotBelt), [](TBattleDriver& D) { GameFurniture(D, "knihovna", 3, 1); }), ThrowAt(3, 1),
       "Hod: do zdi házet nelze."},
      {"a knife at an enemy out of sight",
       Both(Give("vrhaci_nuz", SlotBelt),
            [](TBattleDriver& D) {
              D.Battle->ThrowWeapon = true;
              Walls(D, {{4, 1}});
            }),
       ThrowAt(6, 1), "Hod: bez přímé viditelnosti."},
  };
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.What);
    TBattleDriver D(test::HandPlayed({std::string(30, '.'), "." + std::string("1....2") + std::string(23, '.'),
                                      std::string(30, '.')}));
    D.Fight();
    ASSERT_EQ(D.Battle->Selected, &D.Unit("Modří 1"));
    Own(D).AbpPool = 6;
    K.Arrange(D);
    const TTacticalUnit& U = D.Unit("Modří 1");
    const std::string Unit = U.Character->ToJsonText(), Target = D.Unit("Červení 1").Character->ToJsonText();
    const int32_t Facing = U.Facing, Stance = U.Stance;
    const bool Cover = U.InCover;
    const size_t From = D.Mark();
    K.Act(D);
    EXPECT_EQ(D.Since(From), Lines{K.Line});
    EXPECT_EQ(U.Character->ToJsonText(), Unit);
    EXPECT_EQ(D.Unit("Červení 1").Character->ToJsonText(), Target);
    EXPECT_EQ(U.Facing, Facing);
    EXPECT_EQ(U.Stance, Stance);
    EXPECT_EQ(U.InCover, Cover);
  }
}

// The one refusal that spends: a reload that finds nothing to load.
TEST(GameBattleRefusals, AReloadThatLoadsNothingSpendsItsPoints) {
  TBattleDriver D(test::HandPlayed({"1...2"}));
  D.Fight();
  TInventoryItem* Pistol = D.Give("Modří 1", "pistole", 1, SlotRanged);
  Pistol->Rounds = 0;
  Pistol->LoadedAmmo.clear();
  D.Give("Modří 1", "granat");
  Own(D).AbpPool = 3;
  const size_t From = D.Mark();
  EXPECT_FALSE(D.Battle->ReloadWith("granat"));
  EXPECT_EQ(D.Since(From), Lines{"Modří 1 nabíjí Pistoli: 0 nábojů (−1 ABP)."});
  EXPECT_EQ(Own(D).AbpPool, 2);
  EXPECT_EQ(Pistol->Rounds, 0);
}

}  // namespace
}  // namespace quillan
