// Whole battles on generated maps played by the computer, and replays: the same map seed, AI seed
// and command list give the same saved document, in this process and in another.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "base/ProcessTestUtils.h"
#include "files/FilesTestUtils.h"
#include "game/battle/BattleAIDriver.h"
#include "game/battle/GameMapGen.h"
#include "game/battle/GameSave.h"

namespace quillan {
namespace {

using namespace tavrel;
using test::TAIBattleDriver;
using test::TBattleSetup;

constexpr int32_t ReplayRoundLimit = 100;
constexpr float ReplayFrameSeconds = 0.1f;

struct TReplay {
  uint32_t MapSeed = 1;
  uint32_t AISeed = 1;
  std::vector<int32_t> HumanTeams;  // the other teams are the computer's
  // Battle driver commands, and "tick N": N frames, each the battle's update, then the controller.
  std::vector<std::string> Commands;
};

TBattleSetup GeneratedSetup(const TReplay& R) {
  TMapGenParams P;
  P.Width = 24;
  P.Height = 16;
  P.Seed = static_cast<int32_t>(R.MapSeed);
  TTavrelStringList Lines;
  GenerateMap(P, Lines);
  TBattleSetup S;
  for (const std::string& L : Lines) S.Map.push_back(L);
  S.Seed = R.MapSeed * 7919u + 13u;
  S.ExploreStart = false;  // the battle starts in combat
  S.HumanTeams = R.HumanTeams;
  return S;
}

// The saved document at the end of the replay, without its time of saving, as file text.
std::string PlayReplay(const TReplay& R) {
  TAIBattleDriver B(GeneratedSetup(R), R.AISeed);
  B.Prepare(false);
  B.D.Start();
  for (const std::string& C : R.Commands) {
    std::istringstream In(C);
    std::string Verb;
    int32_t N = 0;
    In >> Verb >> N;
    if (Verb == "tick")
      B.Frames(N, ReplayFrameSeconds);
    else
      B.D.Command(C);
  }
  TDorvekJson D = BuildSaveJson(B.D.Map, *B.D.Battle, B.AI.get(), 0, nullptr);
  D.erase("savedAt");
  return D.dump(2);
}

const TReplay& HandAndComputerReplay() {
  static const TReplay R = {
      5, 4294967295u, {1},
      {"tick 20", "stance 1", "turn 2", "endturn", "tick 150", "cover", "Tab", "endturn", "tick 150", "run",
       "endteam", "tick 300", "stance 0", "endturn", "tick 300"}};
  return R;
}

// Every team the computer's, from a combat start: each battle ends with a winner or runs its
// rounds out, the controller never stalls, and the end saves, loads and restores.
TEST(GameReplay, ComputerPlayedBattlesOnGeneratedMapsRunToTheirEnd) {
  int32_t Won = 0;
  for (uint32_t Seed = 1; Seed <= 20; ++Seed) {
    SCOPED_TRACE("seed " + std::to_string(Seed));
    TReplay R;
    R.MapSeed = Seed;
    R.AISeed = Seed * 31u;
    TAIBattleDriver B(GeneratedSetup(R), R.AISeed);
    B.Prepare(false);
    B.D.Start();
    TBattle& Battle = *B.D.Battle;
    ASSERT_TRUE(Battle.Combat);
    const std::string Stalled = B.PlayUntilWinner(ReplayRoundLimit, ReplayFrameSeconds);
    if (!Stalled.empty()) FAIL() << Stalled;
    if (Battle.Winner != 0) ++Won;
    TDorvekJson D = BuildSaveJson(B.D.Map, Battle, B.AI.get(), 0, nullptr);
    TRestoredBattle Restored = RestoreSavedBattle(D, {});
    EXPECT_EQ(Restored.Battle->Winner, Battle.Winner);
    EXPECT_EQ(Restored.Battle->Units.size(), Battle.Units.size());
  }
  EXPECT_GT(Won, 10);  // most end with a winner
}

// The replay in this process twice, then in a child process (which writes its document where
// TAVREL_BATTLE_REPLAY_OUT says).
TEST(GameReplay, AReplaySavesTheSameDocumentByteForByte) {
  if (const char* Out = std::getenv("TAVREL_BATTLE_REPLAY_OUT")) {
    tavrel::testing::WriteFile(Out, PlayReplay(HandAndComputerReplay()));
    return;
  }
  const std::string First = PlayReplay(HandAndComputerReplay());
  EXPECT_EQ(PlayReplay(HandAndComputerReplay()), First);
  TReplay Other = HandAndComputerReplay();
  Other.AISeed = 0;
  EXPECT_NE(PlayReplay(Other), First);  // the AI seed counts

  tavrel::testing::TTempDir Dir;
  const std::string Out = Dir / "replay.json";
  ASSERT_EQ(tavrel::testing::RunSelf("GameReplay.AReplaySavesTheSameDocumentByteForByte",
                                     {{"TAVREL_BATTLE_REPLAY_OUT", Out}}),
            0);
  EXPECT_EQ(tavrel::testing::ReadFile(Out), First);
}

}  // namespace
}  // namespace quillan
