// Computer teams in a battle begun in combat, before anybody has seen anybody: the squads learn
// where the enemy stands and close in until the battle is decided; a battle begun in exploration
// tells them nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/ai/TavrelAIDirector.h"
#include "game/battle/BattleAIDriver.h"
#include "game/battle/GameMapGen.h"

namespace quillan {
namespace {

using namespace tavrel;
using test::TAIBattleDriver;

// Two units a side on a generated 16 x 12 map, every team the computer's.
test::TBattleSetup TwoASide(int32_t MapSeed, bool ExploreStart) {
  TMapGenParams P;
  P.Width = 16;
  P.Height = 12;
  P.PlayerUnits = P.Enemies = 2;
  P.Herd = P.Guards = P.Civilians = P.Wolves = 0;
  P.Seed = MapSeed;
  TTavrelStringList L;
  GenerateMap(P, L);
  test::TBattleSetup S;
  for (int32_t I = 0; I < L.Count(); ++I) S.Map.push_back(L[I]);
  S.ExploreStart = ExploreStart;
  S.HumanTeams = {};
  S.Seed = 11;
  return S;
}

TEST(GameAIEngage, SquadsWithoutContactCloseInAndFightItOut) {
  // Seed 1 puts a building between the teams: neither sees the other at the start.
  for (const int32_t MapSeed : {1, 2, 5}) {
    TAIBattleDriver B(TwoASide(MapSeed, false), 5);
    B.Prepare(false);
    B.D.Start();
    ASSERT_TRUE(B.D.Battle->Combat);
    B.Frames(1, 1.0f / 30);
    // The first computer turn tells both squads where the other stood, as sightings nobody made.
    EXPECT_TRUE(B.Said("Modří vyrážejí proti nepříteli.")) << MapSeed;
    EXPECT_TRUE(B.Said("Červení vyrážejí proti nepříteli.")) << MapSeed;
    TAISquad* Reds = B.Agent("Červení 1").Squad();
    ASSERT_NE(Reds, nullptr);
    for (const char* Blue : {"Modří 1", "Modří 2"}) {
      const TAIMemoryEntry* E = Reds->FindMemory(B.D.Unit(Blue).Root());
      ASSERT_NE(E, nullptr) << Blue;
      EXPECT_TRUE(E->SeenBy.empty());
      EXPECT_EQ(E->Tile, MakeAITile(B.D.Unit(Blue).X, B.D.Unit(Blue).Y, B.D.Unit(Blue).Floor));
    }
    // A squad that sees the enemy, or whose agents fight or search, is not told again.
    const size_t Said = B.Lines.size();
    B.AI->ShareCombatStartKnowledge();
    EXPECT_EQ(B.Lines.size(), Said);
    B.AI->Director->StartRound();  // nobody sees anybody now, but the Reds are in combat
    B.AI->ShareCombatStartKnowledge();
    EXPECT_FALSE(std::find(B.Lines.begin() + static_cast<std::ptrdiff_t>(Said), B.Lines.end(),
                           "Červení vyrážejí proti nepříteli.") != B.Lines.end());
    int32_t Frames = 1;
    while (B.D.Battle->Winner == 0 && Frames < 30 * 300) {
      B.Frames(1, 1.0f / 30);
      ++Frames;
    }
    ASSERT_NE(B.D.Battle->Winner, 0) << MapSeed;
    const std::vector<std::string>& Log = B.D.Log();
    EXPECT_TRUE(std::any_of(Log.begin(), Log.end(),
                            [](const std::string& L) { return L.find(", zranění ") != std::string::npos; }))
        << MapSeed;
    EXPECT_EQ(Log.back(), "Bitva skončila - vítězí tým " + TBattle::TeamName(B.D.Battle->Winner) + "!");
  }
}

// The guard is an enemy of every other fighting team, the player's too, as the battle counts the
// teams: a battle whose last two teams are the player's (played by the computer) and the guard's
// is fought to its end, begun in combat with the two out of each other's sight, or begun in
// exploration with the two in sight.
TEST(GameAIEngage, TheGuardIsFoughtToTheEnd) {
  struct TCase {
    const char* What;
    std::vector<std::string> Map;
    bool ExploreStart;
  };
  const std::vector<TCase> Cases = {
      {"combat, out of sight", {"############", "#....#.....#", "#.1..#..4..#", "#..........#", "############"}, false},
      {"exploration, in sight", {"##########", "#1......4#", "##########"}, true}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    test::TBattleSetup S;
    S.Map = C.Map;
    S.ExploreStart = C.ExploreStart;
    S.HumanTeams = {};
    S.Seed = 11;
    TAIBattleDriver B(S, 5);
    B.Prepare(false);
    B.D.Start();
    ASSERT_TRUE(B.D.Battle->Combat);
    EXPECT_EQ(B.D.Battle->AnyEnemyInSight(), C.ExploreStart);
    EXPECT_EQ(B.PlayUntilWinner(40, 0.1f), "");
    EXPECT_NE(B.D.Battle->Winner, 0) << "round " << B.D.Battle->Turn;
  }
}

TEST(GameAIEngage, ASquadThatGaveUpTheSearchIsToldAgain) {
  TAIBattleDriver B(TwoASide(1, false), 5);
  B.Prepare(false);
  B.D.Start();
  B.Frames(1, 1.0f / 30);
  const auto Told = [&B] {
    return std::count(B.Lines.begin(), B.Lines.end(), std::string("Červení vyrážejí proti nepříteli."));
  };
  ASSERT_EQ(Told(), 1);
  // A new round: nobody sees anybody; one Red still searching keeps the squad to itself.
  B.AI->Director->StartRound();
  B.Agent("Červení 1").SetAlertLevel(alSuspicious);
  B.Agent("Červení 2").SetAlertLevel(alSearching);
  B.AI->ShareCombatStartKnowledge();
  EXPECT_EQ(Told(), 1);
  // Both calm or suspicious: the squad learns where the Blues stand now.
  B.Agent("Červení 2").SetAlertLevel(alCalm);
  B.D.Unit("Modří 1").PlaceAt(2, 2, 0);
  B.AI->ShareCombatStartKnowledge();
  EXPECT_EQ(Told(), 2);
  const TAIMemoryEntry* E = B.Agent("Červení 1").Squad()->FindMemory(B.D.Unit("Modří 1").Root());
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(E->Tile, MakeAITile(2, 2, 0));
  EXPECT_TRUE(E->Visible);
}

TEST(GameAIEngage, ACombatStartedFromExplorationTellsNothing) {
  TAIBattleDriver B(TwoASide(1, true), 5);
  B.Prepare(false);
  B.D.Start();
  B.D.Command("F9");
  ASSERT_TRUE(B.D.Battle->Combat);
  B.Frames(30, 1.0f / 30);
  for (const char* Team : {"Modří", "Červení"}) EXPECT_FALSE(B.Said(std::string(Team) + " vyrážejí proti nepříteli."));
  EXPECT_EQ(B.Agent("Červení 1").Squad()->FindMemory(B.D.Unit("Modří 1").Root()), nullptr);
  EXPECT_EQ(B.Agent("Červení 1").Alert, alCalm);
}

}  // namespace
}  // namespace quillan
