// Whole battles on generated maps played by the computer, and replays: the same map seed, AI seed
// and command list give the same saved document, in this process and in another; a battle goes
// on the same at every frame step and after a load at any of team 1's turns; and the replay
// signature of those battles is the one kept beside the tests.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "TestWatchdog.h"
#include "base/ProcessTestUtils.h"
#include "files/FilesTestUtils.h"
#include "game/ai/TavrelAIDirector.h"
#include "game/battle/BattleAIDriver.h"
#include "game/battle/GameAIControl.h"
#include "game/battle/GameBattle.h"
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

// The battle of a map generated with P and the map seed, started in combat.
TBattleSetup SetupOfGeneratedMap(TMapGenParams P, uint32_t MapSeed, std::vector<int32_t> HumanTeams) {
  P.Seed = static_cast<int32_t>(MapSeed);
  TTavrelStringList Lines;
  GenerateMap(P, Lines);
  TBattleSetup S;
  for (const std::string& L : Lines) S.Map.push_back(L);
  S.Seed = MapSeed * 7919u + 13u;
  S.ExploreStart = false;  // the battle starts in combat
  S.HumanTeams = std::move(HumanTeams);
  return S;
}

TBattleSetup GeneratedSetup(const TReplay& R) {
  TMapGenParams P;
  P.Width = 24;
  P.Height = 16;
  return SetupOfGeneratedMap(P, R.MapSeed, R.HumanTeams);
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
  tavrel::testing::AllowTestSeconds(300);  // (some forty seconds under the sanitizers)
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

// ---------------------------------------------------------------------------------------------
// The same battle at every frame rate and across saves

// A small battle of the replay checks: a generated map with few units, the AI seed, and whether
// team 1 is the player's, who passes every turn (else every team is the computer's).
struct TReplayBattle {
  const char* Name;
  uint32_t MapSeed;
  uint32_t AISeed;
  bool TeamOnePasses;
  bool Fog;
  int32_t Difficulty;
};

// A battle played at one frame step: the battle's and the controller's lines in their order, and
// the saved document (without its time of saving) at each of team 1's turns and at the end.
struct TReplayRecord {
  std::vector<std::string> Lines;
  std::vector<std::string> Saves;
};

constexpr int32_t ReplayCheckRounds = 6;

TBattleSetup SmallSetup(const TReplayBattle& R) {
  TMapGenParams P;
  P.Width = 16;
  P.Height = 12;
  P.PlayerUnits = 2;
  P.Enemies = 2;
  P.Herd = 0;
  P.Guards = 1;
  P.Civilians = 1;
  P.Wolves = 1;
  std::vector<int32_t> Human;
  if (R.TeamOnePasses) Human.push_back(1);
  TBattleSetup S = SetupOfGeneratedMap(P, R.MapSeed, Human);
  S.FogOfWar = R.Fog;
  return S;
}

std::string SaveText(const TGridMap& Map, const TBattle& Battle, const TAIController& AI) {
  TDorvekJson D = BuildSaveJson(Map, Battle, &AI, 0, nullptr);
  D.erase("savedAt");
  return D.dump(1);
}

// Plays the battle at fixed frames of Step seconds until a winner or the round limit. At each of
// team 1's turns (before the computer has played it) the game is saved and, with Reload, the
// battle goes on from the loaded save instead.
TReplayRecord PlayRecorded(const TReplayBattle& R, float Step, bool Reload) {
  TReplayRecord Out;
  TAIBattleDriver Driver(SmallSetup(R), R.AISeed);
  Driver.Prepare(false);
  Driver.AI->SetDifficulty(R.Difficulty);
  Driver.D.Start();
  TGridMap* Map = &Driver.D.Map;
  TBattle* Battle = Driver.D.Battle.get();
  TAIController* AI = Driver.AI.get();
  const auto Listen = [&Out](TBattle& B, TAIController& C) {
    B.OnMessage = TBattleTextEvent::FromCallable(&Out, [&Out](const std::string& T) { Out.Lines.push_back(T); });
    C.OnMessage =
        TAIControllerTextEvent::FromCallable(&Out, [&Out](const std::string& T) { Out.Lines.push_back("AI " + T); });
  };
  Listen(*Battle, *AI);
  TRestoredBattle Loaded;
  int32_t SavedTurn = -1;
  const TTacticalUnit* SavedUnit = nullptr;
  int32_t Frames = 0;
  while (Battle->Winner == 0 && Battle->Turn <= ReplayCheckRounds && ++Frames < 200000) {
    TTacticalUnit* U = Battle->CurrentUnit;
    const bool TurnStarts = U && U->Team == 1 && (Battle->Turn != SavedTurn || U != SavedUnit) &&
                            !Battle->AnyUnitBusy() && (!AI->Active || (AI->State == asNextAgent && AI->Index == 0));
    if (TurnStarts) {
      SavedTurn = Battle->Turn;
      SavedUnit = U;
      Out.Saves.push_back(SaveText(*Map, *Battle, *AI));
      if (Reload) {
        const TDorvekJson D = TDorvekJson::parse(Out.Saves.back());
        TRestoredBattle Next = RestoreSavedBattle(D, {});
        Loaded = std::move(Next);
        Map = Loaded.Map.get();
        Battle = Loaded.Battle.get();
        AI = Loaded.AI.get();
        Listen(*Battle, *AI);
        SavedUnit = Battle->CurrentUnit;
      }
      if (R.TeamOnePasses && !Battle->IsAITurn()) Battle->EndUnitTurn();
      continue;
    }
    Battle->Update(Step);
    AI->Update(Step);
  }
  Out.Saves.push_back(SaveText(*Map, *Battle, *AI));
  return Out;
}

const std::vector<TReplayBattle>& ReplayBattles() {
  static const std::vector<TReplayBattle> List = {
      {"computer teams, fog, normal", 3, 11, false, true, 1},
      {"computer teams, no fog, hard", 8, 4294967295u, false, false, 2},
      {"team 1 passes, fog, normal", 5, 77, true, true, 1},
  };
  return List;
}

// The first difference of two records, or empty.
std::string FirstDifference(const TReplayRecord& A, const TReplayRecord& B) {
  for (size_t I = 0; I < std::max(A.Lines.size(), B.Lines.size()); ++I) {
    const std::string L = I < A.Lines.size() ? A.Lines[I] : "(none)";
    const std::string M = I < B.Lines.size() ? B.Lines[I] : "(none)";
    if (L != M) return "line " + std::to_string(I) + ":\n  " + L + "\n  " + M;
  }
  for (size_t I = 0; I < std::max(A.Saves.size(), B.Saves.size()); ++I) {
    const std::string S = I < A.Saves.size() ? A.Saves[I] : "";
    const std::string T = I < B.Saves.size() ? B.Saves[I] : "";
    if (S == T) continue;
    std::istringstream SA(S), SB(T);
    std::string LA, LB;
    int32_t N = 0;
    while (true) {
      const bool GA = static_cast<bool>(std::getline(SA, LA)), GB = static_cast<bool>(std::getline(SB, LB));
      ++N;
      if (!GA && !GB) break;
      if (!GA || !GB || LA != LB)
        return "save " + std::to_string(I) + ", line " + std::to_string(N) + ":\n  " + LA + "\n  " + LB;
    }
  }
  return "";
}

// The records of the replay battles at frames of 0.1 s, each played once per process.
const TReplayRecord& BaseRecord(size_t Index) {
  static std::vector<std::unique_ptr<TReplayRecord>> Records(ReplayBattles().size());
  if (!Records[Index])
    Records[Index] = std::make_unique<TReplayRecord>(PlayRecorded(ReplayBattles()[Index], 0.1f, false));
  return *Records[Index];
}

// Against the battle played through at 0.1 s: each frame step, saved and loaded at every turn of
// team 1, gives the same lines and saves.
class GameReplayBattle : public ::testing::TestWithParam<size_t> {};

TEST_P(GameReplayBattle, GoesOnTheSameAtEveryFrameStepAndAfterEveryLoad) {
  const TReplayBattle& R = ReplayBattles()[GetParam()];
  SCOPED_TRACE(R.Name);
  const TReplayRecord& Base = BaseRecord(GetParam());
  EXPECT_GT(Base.Saves.size(), 2u);
  for (const float Step : {1.0f / 60, 0.1f, 0.5f}) {
    SCOPED_TRACE("frames of " + std::to_string(Step) + " s");
    const std::string D = FirstDifference(Base, PlayRecorded(R, Step, true));
    EXPECT_TRUE(D.empty()) << D;
  }
}

INSTANTIATE_TEST_SUITE_P(Battles, GameReplayBattle, ::testing::Range<size_t>(0, 3));

// 64-bit FNV-1a over the records' lines and saves, each closed by a zero byte, as 16 hex digits.
std::string ReplaySignature(const std::vector<TReplayRecord>& Records) {
  uint64_t H = 14695981039346656037ull;
  const auto Add = [&H](const std::string& S) {
    for (const char C : S) H = (H ^ static_cast<unsigned char>(C)) * 1099511628211ull;
    H = H * 1099511628211ull;
  };
  for (const TReplayRecord& R : Records) {
    for (const std::string& L : R.Lines) Add(L);
    for (const std::string& S : R.Saves) Add(S);
  }
  static const char Hex[] = "0123456789abcdef";
  std::string Text(16, '0');
  for (int32_t I = 15; I >= 0; --I, H >>= 4) Text[static_cast<size_t>(I)] = Hex[H & 15];
  return Text;
}

// The signature of the replay battles is the one kept beside the tests, which every build on
// every platform must give. When the battle's rules change on purpose, the file says how to renew it.
TEST(GameReplay, TheReplaySignatureIsTheKeptOne) {
  const std::string File = std::string(TAVREL_TEST_DATA) + "/battle/replay-signature.txt";
  std::vector<TReplayRecord> Records;
  for (size_t I = 0; I < ReplayBattles().size(); ++I) Records.push_back(BaseRecord(I));
  const std::string Signature = ReplaySignature(Records);
  std::cout << "Replay signature: " << Signature << std::endl;
  std::istringstream In(tavrel::testing::ReadFile(File));
  std::string Kept, Comments, Line;
  while (std::getline(In, Line))
    if (Line.rfind("#", 0) == 0)
      Comments += Line + "\n";
    else if (!Line.empty())
      Kept = Line;
  const char* Update = std::getenv("TAVREL_UPDATE_REFERENCES");
  if (Update && *Update && Kept != Signature) {
    tavrel::testing::WriteFile(File, Comments + Signature + "\n");
    Kept = Signature;
  }
  EXPECT_EQ(Signature, Kept) << "the battles went another way than the kept replay signature's (" << File << ")";
}

// Saved on team 1's turn after the computer has played in the round: the loaded game's next
// computer turn starts no second AI round (nor shares the combat start's knowledge again).
TEST(GameReplay, ALoadedGameStartsNoSecondComputerRoundInTheSameRound) {
  const TReplayBattle R = {"team 1 passes", 5, 77, true, true, 1};
  TAIBattleDriver B(SmallSetup(R), R.AISeed);
  B.Prepare(false);
  B.D.Start();
  TBattle& Played = *B.D.Battle;
  // Frames until team 1 is on turn in a round in which the computer has already played.
  for (int32_t I = 0; I < 20000 && !(Played.CurrentUnit && !Played.IsAITurn() && B.AI->LastRound == Played.Turn); ++I) {
    if (Played.CurrentUnit && !Played.IsAITurn()) Played.EndUnitTurn();
    B.Frames(1);
  }
  ASSERT_EQ(B.AI->LastRound, Played.Turn);
  TRestoredBattle Loaded = RestoreSavedBattle(BuildSaveJson(B.D.Map, Played, B.AI.get(), 0, nullptr), {});
  EXPECT_EQ(Loaded.AI->LastRound, Played.Turn);
  // Both pass team 1's turns until a computer turn begins.
  for (auto [Battle, AI] : {std::pair{&Played, B.AI.get()}, std::pair{Loaded.Battle.get(), Loaded.AI.get()}}) {
    for (int32_t I = 0; I < 100 && !AI->Active; ++I) {
      if (Battle->CurrentUnit && !Battle->IsAITurn()) Battle->EndUnitTurn();
      Battle->Update(0.1f);
      AI->Update(0.1f);
    }
    EXPECT_TRUE(AI->Active);
  }
  EXPECT_EQ(Loaded.Battle->Turn, Played.Turn);
  EXPECT_EQ(Loaded.AI->Director->Round, B.AI->Director->Round);
  EXPECT_EQ(Loaded.AI->Director->SaveState(), B.AI->Director->SaveState());
}

}  // namespace
}  // namespace quillan
