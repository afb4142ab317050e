// The names of the units in the battle's lines: every line names a unit by its character's name,
// the player's "Kateřina" as the rules' lines and the turn order do, never by its place in the
// team ("Modří 1").
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "game/battle/BattleAIDriver.h"
#include "game/battle/BattleDriver.h"
#include "game/battle/GameObjects.h"
#include "game/rules/DorvekData.h"

namespace quillan {
namespace {

using test::TBattleDriver;
using Lines = std::vector<std::string>;

// Modří 1 (Kateřina) beside a closed door, Modří 2 (Marie) below her and Červení 1 (Vít) in the
// east, each a plain character under a personal name.
test::TBattleSetup NamedMap() {
  return test::HandPlayed({"..........", ".1+.......", ".1........", "..........", ".......2.."});
}

struct TNamedBattle {
  TNamedBattle() : D(NamedMap()) {
    test::UseGameObjects();
    D.Spawn();
    for (const auto& [Unit, Name, Gender] :
         {std::tuple{"Modří 1", "Kateřina", "f"}, {"Modří 2", "Marie", "f"}, {"Červení 1", "Červení 1 (Vít)", "m"}}) {
      TTacticalUnit& U = D.Unit(Unit);
      D.Battle->SetUnitCharacter(U, test::PlainCharacter(Name));
      U.Character->Gender = Gender;
      U.Character->MaxHp = U.Character->Hp = 500;
      U.SyncFromCharacter();
    }
    D.Start();
  }
  TBattle& B() { return *D.Battle; }
  TBattleDriver D;
};

TEST(GameBattleNames, EveryLineNamesAUnitByItsCharactersName) {
  struct TCase {
    const char* What;
    std::function<void(TNamedBattle&)> Act;
    std::string Line;  // the start of a line that the act writes
  };
  const auto Run = [](std::vector<std::string> Commands) { return [Commands](TNamedBattle& N) { N.D.Run(Commands); }; };
  const TCase Cases[] = {
      {"a walk in exploration", Run({"click 1 0", "frames 60"}), "Kateřina jde na [1,0]."},
      {"a stance", Run({"select Modří 2", "stance 2"}), "Marie nyní leží"},
      {"a door", Run({"mode 5", "click 2 1"}), "Kateřina otevírá dveře [2,1]."},
      {"a pick-up",
       [](TNamedBattle& N) {
         TMapObject* Pile = N.B().Objects->GetOrCreatePile(1, 1, 0, "");
         Pile->Items.push_back(TInventoryItem::CreateFor(test::GameDB().FindItem("maly_stit"), 1, false));
         N.B().PickUpItem(Pile, Pile->Items.front().get());
       },
       "Kateřina bere Malý štít do batohu"},
      {"a trap set off",
       [](TNamedBattle& N) {
         TObjectLayer& L = *N.B().Objects;
         N.B().TriggerTrap(L.AddTrapAt(L.FindTrapDef("nastrazny_granat"), 1, 0, 0), &N.D.Unit("Modří 1"));
       },
       "Kateřina spustila past: Nástražný granát"},
      {"a trap's explosion",
       [](TNamedBattle& N) {
         TObjectLayer& L = *N.B().Objects;
         N.B().TriggerTrap(L.AddTrapAt(L.FindTrapDef("nastrazny_granat"), 1, 0, 0), &N.D.Unit("Modří 1"));
       },
       "Nástražný granát: Kateřina zasažena – "},
      {"the turn in combat", Run({"F9"}), "Na řadě: Kateřina (Modří"},
      {"reaction fire",
       [](TNamedBattle& N) {
         N.D.Run({"F9"});
         TTacticalUnit& Watcher = N.D.Unit("Modří 1");
         N.D.Give("Modří 1", "pistole", 1, SlotRanged);
         Watcher.SetFacing(6);
         Watcher.Alerted = true;
         Watcher.Character->AbpPool = 6;
         Watcher.SyncFromCharacter();
         N.D.Unit("Červení 1").MoveAlongPath(TGridPointList{{6, 4, 0}, {5, 4, 0}, {4, 4, 0}, {3, 4, 0}});
         N.D.Run({"frames 90"});
       },
       "Reakční palba: Kateřina (−1 ABP)!"},
      {"a load",
       [](TNamedBattle& N) {
         N.D.Run({"F9"});
         TBattleDriver Loaded(NamedMap());
         Loaded.Battle->UnitsFromJson(N.B().UnitsToJson(), nullptr, nullptr);
         Loaded.Battle->StateFromJson(N.B().StateToJson());
         for (const std::string& L : Loaded.Log()) N.B().Log(L);
       },
       "Hra načtena: kolo 1, na řadě Kateřina."},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TNamedBattle N;
    const size_t From = N.D.Mark();
    C.Act(N);
    const Lines L = N.D.Since(From);
    EXPECT_EQ(test::LinesStarting(L, C.Line), 1u) << ::testing::PrintToString(L);
    for (const std::string& Line : L) {
      EXPECT_EQ(Line.find("Modří 1"), std::string::npos) << Line;
      EXPECT_EQ(Line.find("Modří 2"), std::string::npos) << Line;
    }
  }
}

// The computer playing the player's team (F1) names its units as every other line does.
TEST(GameBattleNames, TheComputerNamesThePlayersUnitsByTheirCharactersNames) {
  test::TAIBattleDriver B(test::AgainstTheComputer(test::OpenRows(10, 4, {{{1, 1}, '1'}, {{8, 2}, '2'}})));
  B.Fight();
  B.D.Unit("Modří 1").Character->Name = "Kateřina";
  B.D.Battle->TeamAI[1] = true;
  B.AI->StartTurn();
  ASSERT_TRUE(B.AI->Active);
  B.Frames(200);
  EXPECT_TRUE(B.Said("Tah AI: Kateřina (Modří).")) << ::testing::PrintToString(B.Lines);
  for (const std::string& Line : B.Lines) EXPECT_EQ(Line.find("Modří 1"), std::string::npos) << Line;
}

}  // namespace
}  // namespace quillan
