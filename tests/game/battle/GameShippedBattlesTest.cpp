// Whole battles on the game's own maps (map02 and the map of each era), every team the computer's,
// from a combat start: each runs to a winner or to its last round without a stalled controller.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "TestWatchdog.h"
#include "files/FilesTestUtils.h"
#include "game/battle/BattleAIDriver.h"

namespace quillan {
namespace {

using test::TAIBattleDriver;
using test::TBattleSetup;

constexpr int32_t ShippedRoundLimit = 100;

std::vector<std::string> ShippedMapLines(const std::string& Name) {
  std::istringstream In(tavrel::testing::ReadFile(std::string(TAVREL_SOURCE_DIR) + "/data/maps/" + Name));
  std::vector<std::string> Lines;
  for (std::string L; std::getline(In, L);) Lines.push_back(L);
  return Lines;
}

TEST(GameShippedBattles, ComputerPlayedBattlesOnTheGamesMapsRunToTheirEnd) {
  tavrel::testing::AllowTestSeconds(300);  // (some forty seconds under the sanitizers)
  // The era's own map, and map02 in every era.
  const char* EraMaps[4] = {"fantasy_hvozd.txt", "stredovek_tvrz.txt", "moderna_sklad.txt", "scifi_zakladna.txt"};
  int32_t Won = 0;
  for (uint32_t Seed = 1; Seed <= 20; ++Seed) {
    const int32_t Era = static_cast<int32_t>(Seed % 4);
    const std::string MapName = Seed % 5 == 0 ? "map02.txt" : EraMaps[Era];
    SCOPED_TRACE("seed " + std::to_string(Seed) + ", " + MapName);
    TBattleSetup S;
    S.Map = ShippedMapLines(MapName);
    S.Seed = Seed;
    S.Era = Era;
    S.ExploreStart = false;
    S.HumanTeams = {};
    TAIBattleDriver B(S, Seed * 31u);
    B.Prepare(false);
    B.D.Start();
    TBattle& Battle = *B.D.Battle;
    ASSERT_TRUE(Battle.Combat);
    const std::string Stalled = B.PlayUntilWinner(ShippedRoundLimit, 0.1f);
    if (!Stalled.empty()) FAIL() << Stalled;
    if (Battle.Winner != 0) ++Won;
  }
  EXPECT_GT(Won, 10);  // most end with a winner
}

}  // namespace
}  // namespace quillan
