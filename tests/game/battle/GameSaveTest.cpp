#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "base/LogTestUtils.h"
#include "files/FilesTestUtils.h"
#include "files/TavrelUriUtils.h"
#include "game/ai/TavrelAIDirector.h"
#include "game/battle/BattleAIDriver.h"
#include "game/battle/GameCamera.h"
#include "game/battle/GameSave.h"
#include "game/battle/GameUnits.h"
#include "game/rules/DorvekDice.h"

namespace quillan {
namespace {

using namespace tavrel;
using test::AgainstTheComputer;
using test::OpenRows;
using test::TAIBattleDriver;

std::vector<std::string> Keys(const TDorvekJson& O) {
  std::vector<std::string> R;
  for (auto It = O.begin(); It != O.end(); ++It) R.push_back(It.key());
  return R;
}

// A fought battle of two computer units against two of the player's, on two floors.
test::TBattleSetup SmallBattle() {
  std::vector<std::string> Rows = {"[patro 0]"};
  for (const std::string& R : OpenRows(10, 6, {{{1, 1}, '1'}, {{1, 4}, '1'}, {{8, 1}, '2'}, {{8, 4}, '2'}}))
    Rows.push_back(R);
  Rows.push_back("[patro 1]");
  for (int32_t Y = 0; Y < 6; ++Y) Rows.push_back(Y == 2 ? "....######" : "__________");
  Rows.push_back("[mista]");
  Rows.push_back("brana=5,2,1");
  return AgainstTheComputer(Rows);
}

// The document without its time of saving, as the file text.
std::string WithoutSavedAt(TDorvekJson D) {
  D.erase("savedAt");
  return D.dump(2);
}

class GameSave : public ::testing::Test {
 protected:
  void SetUp() override {
    FOldConfig = ApplicationConfigOverride;
    ApplicationConfigOverride = FilenameToFileUrl(FDir.Path()) + "/";
  }
  void TearDown() override { ApplicationConfigOverride = FOldConfig; }
  std::string Url(const std::string& Name) const { return FilenameToFileUrl(FDir / Name); }
  // Writes the text as a file and reads it as a saved game.
  TDorvekJson LoadText(const std::string& Text) {
    tavrel::testing::WriteFile(FDir / "given.json", Text);
    return LoadSaveFile(Url("given.json"));
  }
  tavrel::testing::TTempDir FDir;

 private:
  std::string FOldConfig;
};

TEST_F(GameSave, TheDocumentKeysAndTheLogOfSaving) {
  TAIBattleDriver B(SmallBattle(), 4242);
  B.Fight();
  B.AI->SetDifficulty(2);
  TOrbitCamera Camera;
  Camera.SetView({3, 0, 2}, 30, 50, 12);
  tavrel::testing::TLogLines Log;
  EXPECT_FALSE(SaveGameExists());
  SaveGameToFile(SaveFileUrl(), B.D.Map, *B.D.Battle, B.AI.get(), 1, &Camera);
  EXPECT_TRUE(SaveGameExists());
  EXPECT_EQ(Log.CountContaining("Save: Hra uložena do tavrel-config:/save.json"), 1);

  const std::string Text = tavrel::testing::ReadFile(FDir / "save.json");
  EXPECT_EQ(Text.substr(0, 16), "{\n  \"format\": 1,");  // two blanks per level
  const TDorvekJson D = LoadSaveFile(SaveFileUrl());
  EXPECT_EQ(Keys(D), (std::vector<std::string>{"format", "savedAt", "map", "units", "battle", "ai", "aiSeed",
                                                "aiDifficulty", "aiController", "view"}));
  EXPECT_EQ(D["aiController"], TDorvekJson::parse(R"({"lastRound": )" + std::to_string(B.AI->LastRound) + "}"));
  EXPECT_TRUE(std::regex_match(D["savedAt"].get<std::string>(),
                               std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}")));
  tavrel::TTavrelStringList Lines;
  B.D.Map.SaveToLines(Lines);
  EXPECT_EQ(D["map"].size(), static_cast<size_t>(Lines.Count()));
  EXPECT_EQ(D["units"], B.D.Battle->UnitsToJson());
  EXPECT_EQ(D["battle"], B.D.Battle->StateToJson());
  EXPECT_EQ(D["ai"], B.AI->Director->SaveState());
  EXPECT_EQ(D["aiSeed"], 4242);
  EXPECT_EQ(D["aiDifficulty"], 2);
  EXPECT_EQ(Keys(D["view"]),
            (std::vector<std::string>{"level", "yaw", "pitch", "distance", "targetX", "targetY", "targetZ"}));
  EXPECT_EQ(D["view"]["level"], 1);
  EXPECT_FLOAT_EQ(D["view"]["yaw"].get<float>(), Camera.Yaw);
  EXPECT_FLOAT_EQ(D["view"]["targetX"].get<float>(), 3.0f);

  // Without controller no AI keys, without camera no camera keys.
  const TDorvekJson Bare = BuildSaveJson(B.D.Map, *B.D.Battle, nullptr, 0, nullptr);
  EXPECT_EQ(Keys(Bare), (std::vector<std::string>{"format", "savedAt", "map", "units", "battle", "view"}));
  EXPECT_EQ(Keys(Bare["view"]), std::vector<std::string>{"level"});
}

TEST_F(GameSave, ReadingRefusesWhatIsNoSavedGame) {
  TAIBattleDriver B(SmallBattle());
  B.Fight();
  const TDorvekJson Good = BuildSaveJson(B.D.Map, *B.D.Battle, B.AI.get(), 0, nullptr);
  const auto Changed = [&Good](const std::function<void(TDorvekJson&)>& Change) {
    TDorvekJson D = Good;
    Change(D);
    return D.dump();
  };
  // The document with Text written for the number at Pointer.
  const auto Number = [&Good](const char* Pointer, const std::string& Text) {
    TDorvekJson D = Good;
    D[TDorvekJson::json_pointer(Pointer)] = 123456.75;
    std::string S = D.dump();
    return S.replace(S.find("123456.75"), 9, Text);
  };
  const std::string Overflow = "číslo mimo rozsah ([json.exception.out_of_range.406] number overflow parsing '";
  const std::string Damaged = "Uložená hra je poškozená: ";
  const std::string GoodText = Good.dump(2);
  const std::vector<std::pair<std::string, std::string>> Cases = {
      {"[1, 2]", "Uložená hra není objekt JSON"},
      {"\"save\"", "Uložená hra není objekt JSON"},
      {Changed([](TDorvekJson& D) { D["format"] = 2; }), "Neznámá verze uložené hry"},
      {Changed([](TDorvekJson& D) { D.erase("format"); }), "Neznámá verze uložené hry"},
      {Changed([](TDorvekJson& D) { D["format"] = "1"; }), "Neznámá verze uložené hry"},
      {Changed([](TDorvekJson& D) { D.erase("map"); }), "Uložená hra je neúplná (chybí mapa, jednotky nebo bitva)"},
      {Changed([](TDorvekJson& D) { D.erase("units"); }), "Uložená hra je neúplná (chybí mapa, jednotky nebo bitva)"},
      {Changed([](TDorvekJson& D) { D.erase("battle"); }), "Uložená hra je neúplná (chybí mapa, jednotky nebo bitva)"},
      {Changed([](TDorvekJson& D) { D["units"][0]["team"] = 0; }), Damaged + "jednotka Modří 1 má tým 0, má být 1..9"},
      {Changed([](TDorvekJson& D) { D["units"][3]["team"] = 10; }),
       Damaged + "jednotka Červení 2 má tým 10, má být 1..9"},
      {Changed([](TDorvekJson& D) { D["units"][0]["team"] = 5000000000; }),
       Damaged + "jednotka Modří 1 má tým 2147483647, má být 1..9"},
      {Changed([](TDorvekJson& D) { D["units"][2]["x"] = 10; }),
       Damaged + "jednotka Modří 2 stojí mimo mapu na [10,4,0]"},
      {Changed([](TDorvekJson& D) { D["units"][2]["level"] = 2; }),
       Damaged + "jednotka Modří 2 stojí mimo mapu na [1,4,2]"},  // two floors only
      {Changed([](TDorvekJson& D) { D["units"][2].erase("y"); D["units"][2]["x"] = -1; }),
       Damaged + "jednotka Modří 2 stojí mimo mapu na [-1,1,0]"},
      {Changed([](TDorvekJson& D) { D["battle"]["currentTeam"] = 12; }), Damaged + "\"currentTeam\" je 12, má být 1..9"},
      {Changed([](TDorvekJson& D) { D["battle"]["viewTeam"] = 0; }), Damaged + "\"viewTeam\" je 0, má být 1..9"},
      {Changed([](TDorvekJson& D) { D["battle"]["teamCount"] = -3; }), Damaged + "\"teamCount\" je -3, má být 1..9"},
      {Changed([](TDorvekJson& D) { D["battle"]["winner"] = 10; }), Damaged + "\"winner\" je 10, má být 0..9"},
      {Changed([](TDorvekJson& D) { D["battle"]["teamOrder"] = {2, 1, 11}; }),
       Damaged + "\"teamOrder\" obsahuje 11, má být 1..9"},
      {Changed([](TDorvekJson& D) { D["battle"]["teamOrder"] = {2, "1"}; }),
       Damaged + "\"teamOrder\" obsahuje 0, má být 1..9"},
      {std::string(300, '[') + std::string(300, ']'), Damaged + "vnoření hlubší než 256 úrovní"},
      {Number("/format", "1e400"), Damaged + Overflow + "1e400')"},
      {Number("/format", "-1e400"), Damaged + Overflow + "-1e400')"},
      {Number("/units/1/x", "1E+999"), Damaged + Overflow + "1E+999')"},
      {Number("/battle/winner", "-123e456"), Damaged + Overflow + "-123e456')"},
      // Text that is no JSON, or is cut off, tells the player where.
      {"{\"format\": 1,", Damaged + "soubor končí předčasně (na řádku 1)"},
      {"", Damaged + "soubor končí předčasně (na řádku 1)"},
      {GoodText.substr(0, 300),
       Damaged + "soubor končí předčasně (na řádku " +
           std::to_string(1 + std::count(GoodText.begin(), GoodText.begin() + 300, '\n')) + ")"},
      {"{\n  \"format\": 1,\n  \"map\": [x]\n}", Damaged + "zápis není platný JSON (řádek 3, sloupec 11)"},
      {"{\"format\": 1}}", Damaged + "zápis není platný JSON (řádek 1, sloupec 14)"},
      // No battle stands on a map without a cell: no lines, lines of comments, "map" of another type.
      {Changed([](TDorvekJson& D) { D["map"] = TDorvekJson::array(); D["units"] = TDorvekJson::array(); }),
       Damaged + "mapa nemá žádné pole"},
      {Changed([](TDorvekJson& D) { D["map"] = {"; nic", "[patro 0]", "[patro 1]"}; D["units"] = TDorvekJson::array(); }),
       Damaged + "mapa nemá žádné pole"},
      {Changed([](TDorvekJson& D) { D["map"] = 7; D["units"] = TDorvekJson::array(); }), Damaged + "mapa nemá žádné pole"},
  };
  for (const auto& [Text, Message] : Cases) {
    try {
      LoadText(Text);
      ADD_FAILURE() << "accepted: " << Text.substr(0, 80);
    } catch (const ESavedGameError& E) {
      EXPECT_EQ(std::string(E.what()), Message) << Text.substr(0, 80);
    }
  }
  // Keys of another type are no damage.
  EXPECT_NO_THROW(LoadText(Changed([](TDorvekJson& D) {
    D["battle"]["winner"] = 0;
    D["battle"]["currentTeam"] = "12";
    D["units"][0]["team"] = "x";
    D["extra"] = true;
  })));
}

TEST_F(GameSave, ARestoredBattleSavesTheSameDocument) {
  TAIBattleDriver B(SmallBattle(), 99);
  B.Fight();
  B.D.Command("endturn");  // the computer's turn
  B.Frames(40);
  TOrbitCamera Camera;
  Camera.SetView({4, 0, 3}, 20, 40, 15);
  SaveGameToFile(SaveFileUrl(), B.D.Map, *B.D.Battle, B.AI.get(), 0, &Camera);
  const TDorvekJson D = LoadSaveFile(SaveFileUrl());

  TOrbitCamera Restored;
  TRestoreOptions O;
  O.Camera = &Restored;
  std::vector<std::string> Hooks;
  O.OnBattleMade = [&Hooks](TRestoredBattle& R, TComponent*&, TTavrelTransform*&) {
    Hooks.push_back("battle " + std::to_string(R.Battle->Units.size()));
    R.Battle->OnMessage = TBattleTextEvent::FromCallable(&Hooks, [&Hooks](const std::string& L) { Hooks.push_back(L); });
  };
  O.OnUnitsMade = [&Hooks](TRestoredBattle& R) {
    Hooks.push_back("units " + std::to_string(R.Battle->Units.size()) + " agents " +
                    std::to_string(R.AI->Director->Agents().size()));
  };
  TRestoredBattle R = RestoreSavedBattle(D, O);
  ASSERT_GE(Hooks.size(), 3u);
  EXPECT_EQ(Hooks[0], "battle 0");
  EXPECT_EQ(Hooks[1], "units 4 agents 0");
  EXPECT_EQ(Hooks.back().rfind("Hra načtena: kolo 1", 0), 0u) << Hooks.back();
  EXPECT_EQ(R.AI->Seed, 99u);
  EXPECT_EQ(R.AI->Difficulty, 1);
  EXPECT_EQ(R.AI->Director->Agents().size(), 4u);
  EXPECT_EQ(R.Era, B.D.Battle->Era);
  EXPECT_FLOAT_EQ(Restored.Yaw, Camera.Yaw);
  EXPECT_FLOAT_EQ(Restored.Distance, Camera.Distance);
  EXPECT_FLOAT_EQ(Restored.Target.Z, 3.0f);
  EXPECT_EQ(WithoutSavedAt(BuildSaveJson(*R.Map, *R.Battle, R.AI.get(), 0, &Restored)), WithoutSavedAt(D));
  EXPECT_TRUE(R.AI->Active);  // the computer's unit plays on
}

// A save of an older writer, without the state of the round in progress (the controller's last
// round, what the teams saw, the units' round on their sheets, the squads' reserved tiles), loads
// as before.
TEST_F(GameSave, ASaveWithoutTheRoundsStateLoads) {
  TAIBattleDriver B(SmallBattle(), 99);
  B.Fight();
  B.D.Command("endturn");  // the computer's turn
  B.Frames(40);
  TDorvekJson D = BuildSaveJson(B.D.Map, *B.D.Battle, B.AI.get(), 0, nullptr);
  ASSERT_EQ(D["aiController"]["lastRound"], B.D.Battle->Turn);
  D.erase("aiController");
  D["battle"].erase("visible");
  for (TDorvekJson& U : D["units"]) U.erase("round");
  for (TDorvekJson& S : D["ai"]["squads"]) S.erase("reserved");
  TRestoredBattle R = RestoreSavedBattle(D, {});
  EXPECT_EQ(R.Battle->Units.size(), B.D.Battle->Units.size());
  for (const auto& U : R.Battle->Units) EXPECT_FALSE(U->Character->Acted) << U->Name;
}

TEST_F(GameSave, RestoringWithoutAIOrCameraKeys) {
  TAIBattleDriver B(SmallBattle(), 5);
  B.Fight();
  B.AI->SetDifficulty(0);
  TDorvekJson D = BuildSaveJson(B.D.Map, *B.D.Battle, B.AI.get(), 1, nullptr);
  D.erase("ai");
  D.erase("aiDifficulty");
  D["battle"]["teamAI"] = "";  // no computer unit plays on: the director stays fresh
  D["view"]["pitch"] = 0.5;  // no "yaw": the camera stays
  TOrbitCamera Camera;
  TRestoreOptions O;
  O.Camera = &Camera;
  O.AISeed = 77;  // the start-up option wins over "aiSeed"
  TRestoredBattle R = RestoreSavedBattle(D, O);
  EXPECT_EQ(R.Level, 1);
  EXPECT_EQ(R.AI->Difficulty, 1);
  EXPECT_TRUE(R.AI->Director->ShareKnowledge);
  EXPECT_EQ(R.AI->Seed, 77u);
  EXPECT_EQ(R.AI->Director->Round, 0);
  const TOrbitCamera Fresh;
  EXPECT_EQ(Camera.Pitch, Fresh.Pitch);
  EXPECT_EQ(Camera.Yaw, Fresh.Yaw);

  // Camera numbers that are not finite single-precision values take the defaults.
  D["view"] = {{"level", 9}, {"yaw", 1e300}, {"pitch", 0.7}, {"distance", -1e39}};
  R = RestoreSavedBattle(D, O);
  EXPECT_EQ(R.Level, 1);  // the top floor
  EXPECT_EQ(Camera.Yaw, SavedViewDefaultYaw);
  EXPECT_FLOAT_EQ(Camera.Pitch, 0.7f);
  EXPECT_EQ(Camera.Distance, SavedViewDefaultDistance);
}

// The look the battle was chosen with is kept in "view"; a save without it says so.
TEST_F(GameSave, TheLookIsKeptInTheView) {
  TAIBattleDriver B(SmallBattle());
  B.Fight();
  const TSavedLook Look{4294967295u, "noon"};
  SaveGameToFile(SaveFileUrl(), B.D.Map, *B.D.Battle, B.AI.get(), 1, nullptr, &Look);
  const TDorvekJson D = LoadSaveFile(SaveFileUrl());
  EXPECT_EQ(Keys(D["view"]), (std::vector<std::string>{"level", "lookSeed", "time"}));
  TSavedLook Read;
  ASSERT_TRUE(SavedLookFromJson(D, Read));
  EXPECT_EQ(Read.Seed, 4294967295u);
  EXPECT_EQ(Read.Time, "noon");
  // Written before the look was kept, or with a seed that is none: no look.
  for (const TDorvekJson& View : {TDorvekJson{{"level", 0}}, TDorvekJson{{"lookSeed", -1}, {"time", "noon"}},
                                  TDorvekJson{{"lookSeed", "14"}}}) {
    TDorvekJson Old = D;
    Old["view"] = View;
    TSavedLook Kept{7, "dusk"};
    EXPECT_FALSE(SavedLookFromJson(Old, Kept)) << View.dump();
    EXPECT_EQ(Kept.Seed, 7u);
  }
}

// The computer takes over the player's team: the screen stays with the player's team while the
// computer plays, and a save keeps it; a save written while the screen followed the computer's
// turns shows the player's team again, in exploration with one of its units on turn.
TEST_F(GameSave, ThePlayersTeamOutlivesTheComputersTakeOver) {
  TAIBattleDriver B(SmallBattle(), 11);
  B.Fight();
  TBattle& Battle = *B.D.Battle;
  ASSERT_EQ(Battle.PlayerTeam, 1);
  Battle.TeamAI[1] = true;
  B.AI->StartTurn();
  const auto EnemyOnTurn = [&Battle] { return Battle.CurrentUnit && Battle.CurrentUnit->Team == 2; };
  for (int32_t I = 0; I < 3000 && !EnemyOnTurn() && Battle.Winner == 0; ++I) B.Frames(1);
  ASSERT_TRUE(EnemyOnTurn());
  EXPECT_EQ(Battle.ViewTeam, 1);
  EXPECT_EQ(Battle.PlayerTeam, 1);
  const TDorvekJson D = BuildSaveJson(B.D.Map, Battle, B.AI.get(), 0, nullptr);
  EXPECT_EQ(D["battle"]["viewTeam"], 1);
  EXPECT_EQ(D["battle"]["playerTeam"], 1);
  const TRestoredBattle R = RestoreSavedBattle(D, {});
  EXPECT_EQ(R.Battle->ViewTeam, 1);
  EXPECT_EQ(R.Battle->PlayerTeam, 1);

  TDorvekJson Followed = D;
  Followed["battle"]["viewTeam"] = 2;
  EXPECT_EQ(RestoreSavedBattle(Followed, {}).Battle->ViewTeam, 1);
  Followed["battle"]["combat"] = false;
  Followed["battle"]["currentTeam"] = 2;
  Followed["battle"]["currentUnit"] = Battle.CurrentUnit->Name;
  Followed["battle"]["selected"] = Battle.CurrentUnit->Name;
  const TRestoredBattle E = RestoreSavedBattle(Followed, {});
  EXPECT_EQ(E.Battle->ViewTeam, 1);
  EXPECT_EQ(E.Battle->CurrentTeam, 1);
  ASSERT_NE(E.Battle->CurrentUnit, nullptr);
  EXPECT_EQ(E.Battle->CurrentUnit->Team, 1);
  EXPECT_EQ(E.Battle->Selected, E.Battle->CurrentUnit);
  // Team 2 played by a person: its screen stays.
  Followed["battle"]["teamAI"] = "100000000";
  EXPECT_EQ(RestoreSavedBattle(Followed, {}).Battle->ViewTeam, 2);

  // A save of before: the player's team is the first the player controls, else team 1.
  const std::vector<std::pair<const char*, int32_t>> Cases = {{"111111111", 1}, {"101111111", 2}, {"000000000", 1}};
  for (const auto& [TeamAI, Player] : Cases) {
    TDorvekJson Old = D;
    Old["battle"].erase("playerTeam");
    Old["battle"]["teamAI"] = TeamAI;
    EXPECT_EQ(RestoreSavedBattle(Old, {}).Battle->PlayerTeam, Player) << TeamAI;
  }
  TDorvekJson Bad = D;
  Bad["battle"]["playerTeam"] = 10;
  EXPECT_THROW(CheckSavedBattle(Bad, B.D.Map), ESavedGameError);
}

// The check before a load restores the save once on the side: a save that fails anywhere is
// damage in Czech, and the running battle keeps its map as the active one.
TEST_F(GameSave, TheCheckBeforeALoadRestoresOnTheSide) {
  TAIBattleDriver B(SmallBattle(), 3);
  B.Fight();
  ASSERT_EQ(ActiveGridMap, &B.D.Map);
  SaveGameToFile(SaveFileUrl(), B.D.Map, *B.D.Battle, B.AI.get(), 0, nullptr);
  SaveGameToFile(Url("check.json"), B.D.Map, *B.D.Battle, B.AI.get(), 0, nullptr);
  {
    // The trial battle and its AI tell the log nothing (no "Hra načtena" of a load not made).
    tavrel::testing::TLogCapture Log;
    EXPECT_NO_THROW(CheckSavedGame(SaveFileUrl()));
    EXPECT_EQ(Log.CountContaining("Battle: "), 0);
    EXPECT_EQ(Log.CountContaining("AI: "), 0);
  }
  EXPECT_EQ(ActiveGridMap, &B.D.Map);

  TDorvekJson D = LoadSaveFile(SaveFileUrl());
  D["ai"]["schemaVersion"] = 999;  // refused only by the AI director's reader
  tavrel::testing::WriteFile(FDir / "save.json", D.dump(2));
  try {
    CheckSavedGame(SaveFileUrl());
    ADD_FAILURE() << "accepted";
  } catch (const ESavedGameError& E) {
    EXPECT_EQ(std::string(E.what()).rfind("Uložená hra je poškozená: Uložený stav AI má novější schéma 999", 0), 0u)
        << E.what();
  }
  EXPECT_EQ(ActiveGridMap, &B.D.Map);
  // A real restore does tell it (its map becomes the active one).
  tavrel::testing::TLogCapture Log;
  const TRestoredBattle R = RestoreSavedBattle(LoadSaveFile(Url("check.json")), {});
  EXPECT_EQ(Log.CountContaining("Battle: Hra načtena: kolo "), 1);
  EXPECT_GE(Log.CountContaining("AI: "), 1);
}

TEST_F(GameSave, SeedsAtBothEndsRoundTrip) {
  const std::vector<std::pair<uint32_t, uint32_t>> Seeds = {{0, 4294967295u}, {4294967295u, 0}};
  for (const auto& [BattleSeed, AISeed] : Seeds) {
    TAIBattleDriver B(SmallBattle(), AISeed);
    B.Fight();
    B.D.Battle->Seed = BattleSeed;
    SaveGameToFile(Url("seeds.json"), B.D.Map, *B.D.Battle, B.AI.get(), 0, nullptr);
    const std::string Text = tavrel::testing::ReadFile(FDir / "seeds.json");
    EXPECT_NE(Text.find("\"aiSeed\": " + std::to_string(AISeed)), std::string::npos);
    TRestoredBattle R = RestoreSavedBattle(LoadSaveFile(Url("seeds.json")), {});
    EXPECT_EQ(R.Battle->Seed, BattleSeed);
    EXPECT_EQ(R.AI->Seed, AISeed);
  }
}

#if !defined(_WIN32)
// The file layer writes a temporary file and renames it: a write that fails on the way (here at
// the size limit of the process) leaves the old saved game whole. (Windows has no file-size limit
// of a process.)
TEST_F(GameSave, AFailingWriteKeepsTheOldFile) {
  TAIBattleDriver B(SmallBattle());
  B.Fight();
  tavrel::testing::WriteFile(FDir / "save.json", "old");
  rlimit Old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &Old), 0);
  rlimit Small = Old;
  Small.rlim_cur = 2000;
  const auto OldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &Small), 0);
  bool Failed = false;
  try {
    SaveGameToFile(SaveFileUrl(), B.D.Map, *B.D.Battle, B.AI.get(), 0, nullptr);
  } catch (const std::exception&) {
    Failed = true;
  }
  ::setrlimit(RLIMIT_FSIZE, &Old);
  std::signal(SIGXFSZ, OldHandler);
  EXPECT_TRUE(Failed);
  EXPECT_EQ(tavrel::testing::ReadFile(FDir / "save.json"), "old");
}
#endif

// Truncated and bit-flipped saved games, and ones with a value of another type or size in a
// random place, give a message or the JSON reader's error, never a fault (the sanitizers watch)
// and never a leak; what restores plays on for a few frames.
TEST_F(GameSave, DamagedFilesNeverFault) {
  TAIBattleDriver B(SmallBattle(), 3);
  B.Prepare(true);
  B.D.Give("Modří 1", "granat", 2, SlotBelt);
  B.D.Start();
  B.D.Command("F9");
  B.D.Command("endturn");
  B.Frames(30);
  const TDorvekJson Document = BuildSaveJson(B.D.Map, *B.D.Battle, B.AI.get(), 0, nullptr);
  const std::string Good = Document.dump(2);
  const TDorvekJson Leaves = Document.flatten();
  std::vector<std::string> Paths;
  for (auto It = Leaves.begin(); It != Leaves.end(); ++It) Paths.push_back(It.key());
  const std::vector<TDorvekJson> Odd = {-1,   4294967296.0, -2147483649.0, 1e300, "x", nullptr, true,
                                        0.5, TDorvekJson::array(), TDorvekJson::object(), 9, 10};
  TDorvekRandom Rng(2024);
  int32_t Restored = 0, Refused = 0;
  for (int32_t I = 0; I < 300; ++I) {
    std::string Text = Good;
    if (I % 3 == 0) {
      Text.resize(static_cast<size_t>(Rng.Below(static_cast<int32_t>(Good.size()))));
    } else if (I % 3 == 1) {
      for (int32_t Flips = 1 + Rng.Below(3); Flips > 0; --Flips)
        Text[static_cast<size_t>(Rng.Below(static_cast<int32_t>(Text.size())))] ^=
            static_cast<char>(1 << Rng.Below(8));
    } else {
      TDorvekJson D = Document;
      for (int32_t Changes = 1 + Rng.Below(3); Changes > 0; --Changes)
        D[TDorvekJson::json_pointer(Paths[static_cast<size_t>(Rng.Below(static_cast<int32_t>(Paths.size())))])] =
            Odd[static_cast<size_t>(Rng.Below(static_cast<int32_t>(Odd.size())))];
      Text = D.dump();
    }
    try {
      TOrbitCamera Camera;
      TRestoreOptions O;
      O.Camera = &Camera;
      TRestoredBattle R = RestoreSavedBattle(LoadText(Text), O);
      for (int32_t F = 0; F < 5; ++F) {
        R.Battle->Update(0.1f);
        R.AI->Update(0.1f);
      }
      ++Restored;
    } catch (const std::exception& E) {
      EXPECT_GT(std::string(E.what()).size(), 0u);
      ++Refused;
    }
  }
  EXPECT_GT(Restored, 40);
  EXPECT_GT(Refused, 40);
}

}  // namespace
}  // namespace quillan
