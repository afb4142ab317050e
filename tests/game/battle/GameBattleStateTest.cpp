/*
 * Saves battles as JSON, one array for the units and one object for the battle, and checks what
 * reading them gives back. Most tests take a battle from one driver, alter the JSON if needed and
 * load it into a second driver of the same setup, so nothing can survive by staying in memory.
 * Units must be read before the state, which refers to them by name. The later tests feed missing,
 * mistyped and extreme values and fix which of them fall back to a default, which are limited and
 * which leave the battle's own value.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "game/battle/BattleDriver.h"

namespace quillan {
namespace {

using test::OpenRows;
using test::TBattleDriver;
using test::TBattleSetup;

// Modří 1 at (1, 1) and Červení 1 at (5, 3) of an open field, every team played by hand.
TBattleSetup TwoUnits() { return test::HandPlayed(OpenRows(8, 5, {{{1, 1}, '1'}, {{5, 3}, '2'}})); }

// Keeps the order in which the object yields its keys. The expected lists are not alphabetical, so
// comparing with them fixes the order of writing as well as the set of keys.
std::vector<std::string> Keys(const TDorvekJson& O) {
  std::vector<std::string> R;
  for (auto It = O.begin(); It != O.end(); ++It) R.push_back(It.key());
  return R;
}

// A battle of the same setup rebuilt from the units and the battle object.
void Restore(TBattleDriver& D, const TDorvekJson& Units, const TDorvekJson& State) {
  // The order matters: the state names units in "selected", "order" or "done", and those names can
  // be resolved only when the units exist.
  D.Battle->UnitsFromJson(Units, nullptr, nullptr);
  D.Battle->StateFromJson(State);
}

// Fields get distinct values where possible, so that a key written from the wrong field or not
// read back shows up. A new key has to be added to the key list and should get a value in the
// table below it.
TEST(GameBattleState, EveryKeyIsWrittenFromItsFieldAndReadBack) {
  TBattleDriver D(TwoUnits());
  D.Fight();
  TBattle& B = *D.Battle;
  TTacticalUnit& Blue = D.Unit("Modří 1");
  TTacticalUnit& Red = D.Unit("Červení 1");
  Blue.SetFacing(3);
  Blue.SetStance(1);
  Blue.TakeCover(6);
  Red.Alerted = true;
  B.UpdateVision();  // the new facing's cells are explored
  B.Turn = 7;
  B.Spotted.Add("Červení 1");
  B.Era = 3;
  // Above 2147483647, the top of a signed 32-bit number, so a seed passed through a signed type
  // would come back changed.
  B.Seed = 4000000000u;
  B.ActionCounter = 55;
  B.Aimed = 5;
  B.BurstSize = 3;
  B.AutoLuck = false;
  // Indexed by team number. With only team 2 set the text is "010000000": nine digits for teams 1
  // to 9, and no digit for index 0.
  B.TeamAI.fill(false);
  B.TeamAI[2] = true;
  B.PlayerTeam = 2;
  B.Done = {&Blue};
  B.TeamIndex = 0;
  // Ten numbers, index 0 included. The negative one stands last, so the text has to keep both the
  // sign and the final element.
  B.TeamInitiative = {0, 3, 5, 0, 0, 0, 0, 0, 0, -2};
  TCharacter& BlueSheet = *Blue.Character;
  BlueSheet.AbpSpent = 2;
  BlueSheet.Acted = true;
  BlueSheet.Running = true;
  BlueSheet.Readiness = 4;
  BlueSheet.ReadinessAbp = 1;
  BlueSheet.BattleSkillNotches["strelba"] = 1;

  const TDorvekJson U = B.UnitsToJson();
  ASSERT_EQ(U.size(), 2u);
  EXPECT_EQ(Keys(U[0]), (std::vector<std::string>{"name", "kind", "faction", "team", "x", "y", "level", "facing",
                                                   "stance", "inCover", "alerted", "coverDir", "health", "maxHealth",
                                                   "ap", "maxAp", "alive", "character", "round"}));
  // Values set above are written out as literals; those that spawning or the start of combat
  // decided are taken from the live unit.
  const std::vector<std::pair<const char*, TDorvekJson>> UnitValues = {
      {"name", "Modří 1"}, {"kind", Blue.Kind}, {"faction", "modri"}, {"team", 1}, {"x", 1}, {"y", 1}, {"level", 0},
      {"facing", 3}, {"stance", 1}, {"inCover", true}, {"alerted", Blue.Alerted}, {"coverDir", 6},
      {"health", Blue.Health}, {"maxHealth", Blue.MaxHealth}, {"ap", Blue.Ap}, {"maxAp", Blue.MaxAp},
      {"alive", true}, {"character", Blue.Character->ToJson()},
      {"round", TDorvekJson::parse(R"({"abpSpent": 2, "acted": true, "running": true, "readiness": 4,
                                       "readinessAbp": 1, "battleNotches": {"strelba": 1}})")}};
  for (const auto& [Key, Value] : UnitValues) EXPECT_EQ(U[0][Key], Value) << Key;

  const TDorvekJson S = B.StateToJson();
  EXPECT_EQ(Keys(S), (std::vector<std::string>{"turn", "currentTeam", "viewTeam", "playerTeam", "teamCount",
                                                "winner", "fog", "spotted", "era", "seed", "actionCounter", "started",
                                                "combat", "exploreStart", "aimed", "burstSize", "autoLuck", "teamAI",
                                                "selected", "currentUnit", "order", "orderIndex", "done",
                                                "roundUnits", "surprised", "teamOrder", "teamIndex", "surpriseRound",
                                                "teamDiff", "explored", "visible", "objects"}));
  // Units appear by name, the era as a word, and the spotted name in quotes because it contains a
  // blank. "explored" and "visible" hold one text for each of the two teams.
  const std::vector<std::pair<const char*, TDorvekJson>> StateValues = {
      {"turn", 7}, {"currentTeam", B.CurrentTeam}, {"viewTeam", 1}, {"playerTeam", 2}, {"teamCount", 2}, {"winner", 0},
      {"fog", false}, {"spotted", "\"Červení 1\""}, {"era", "scifi"}, {"seed", 4000000000u},
      {"actionCounter", 55}, {"started", true}, {"combat", true}, {"exploreStart", true}, {"aimed", 5},
      {"burstSize", 3}, {"autoLuck", false}, {"teamAI", "010000000"}, {"selected", B.Selected->Name},
      {"currentUnit", B.CurrentUnit->Name}, {"order", {"Modří 1", "Červení 1"}}, {"orderIndex", B.OrderIndex},
      {"done", {"Modří 1"}}, {"roundUnits", {"Modří 1", "Červení 1"}}, {"surprised", TDorvekJson::array()},
      {"teamOrder", TDorvekJson(B.TeamOrder)}, {"teamIndex", 0}, {"surpriseRound", false},
      {"teamDiff", "0,3,5,0,0,0,0,0,0,-2,"},
      {"explored", {B.Vision->ExploredToText(1), B.Vision->ExploredToText(2)}},
      {"visible", {B.Vision->VisibleToText(1), B.Vision->VisibleToText(2)}}, {"objects", B.Objects->ToJson()}};
  for (const auto& [Key, Value] : StateValues) EXPECT_EQ(S[Key], Value) << Key;

  // Read back into the same setup, each key gives its field again.
  TBattleDriver R(TwoUnits());
  // Loaded into a fresh driver and saved again, the battle must give the same text. Comparing
  // dumps also covers the order of keys.
  Restore(R, U, S);
  EXPECT_EQ(R.Battle->UnitsToJson().dump(), U.dump());
  EXPECT_EQ(R.Battle->StateToJson().dump(), S.dump());
  EXPECT_TRUE(R.Unit("Modří 1").InCover);
  EXPECT_TRUE(R.Unit("Modří 1").Character->Running);
  EXPECT_EQ(R.Unit("Modří 1").Character->BattleNotches("strelba"), 1);
  EXPECT_EQ(R.Battle->TeamInitiative[9], -2);
  // The list must point to the unit of the loaded battle, not to the one of the battle that was
  // saved.
  EXPECT_EQ(R.Battle->Done, TUnitRefs{&R.Unit("Modří 1")});
}

TEST(GameBattleState, ZeroInitiativesWriteTenZerosEachWithAComma) {
  TBattleDriver D(TwoUnits());
  D.Spawn();
  EXPECT_EQ(D.Battle->StateToJson()["teamDiff"], "0,0,0,0,0,0,0,0,0,0,");
}

TEST(GameBattleState, TeamAIText) {
  // Only '1' switches a team on, so "0x1" gives team 3 alone. A short text leaves the remaining
  // teams off and digits past the ninth are dropped. A missing key or a number gives the default,
  // in which all teams but the first are AI; the setup itself is played by hand, so that result
  // comes from the reading.
  const std::vector<std::pair<TDorvekJson, std::string>> Cases = {
      {"01", "010000000"}, {"", "000000000"}, {"1110", "111000000"}, {"11111111111", "111111111"},
      {"0x1", "001000000"}, {TDorvekJson(), "011111111"}, {12, "011111111"}};
  for (const auto& [Text, Teams] : Cases) {
    TBattleDriver D(TwoUnits());
    D.Spawn();
    TDorvekJson S = D.Battle->StateToJson();
    // A null in the table stands for a missing key and is not stored as a null value.
    if (Text.is_null())
      S.erase("teamAI");
    else
      S["teamAI"] = Text;
    D.Battle->StateFromJson(S);
    std::string Got;
    for (int32_t T = 1; T <= MaxTeam; ++T) Got += D.Battle->IsTeamAI(T) ? '1' : '0';
    EXPECT_EQ(Got, Teams) << Text.dump();
  }
}

// Without "character" a unit gets the character spawning gave it: the generator is seeded by its
// name, its ordinal among its team's objects and the battle's Seed at the time of reading.
TEST(GameBattleState, AUnitWithoutCharacterGetsItsSpawningCharacter) {
  TBattleSetup S;
  // The teams are mixed on purpose: Modří 3 is the fourth unit of the map but the third of its
  // team, so an ordinal counted over all units would give it another character.
  S.Map = OpenRows(12, 4, {{{1, 1}, '1'}, {{2, 1}, '1'}, {{9, 1}, '2'}, {{3, 2}, '1'}, {{10, 2}, '2'}});
  S.Seed = 31;
  TBattleDriver D(S);
  D.Spawn();
  TDorvekJson U = D.Battle->UnitsToJson();
  for (TDorvekJson& E : U) E.erase("character");

  // Nothing is spawned here before the reading, so the characters can come only from UnitsFromJson
  // and the seed 31.
  TBattleDriver R(S);
  R.Battle->UnitsFromJson(U, nullptr, nullptr);
  ASSERT_EQ(R.Battle->Units.size(), D.Battle->Units.size());
  for (size_t I = 0; I < U.size(); ++I)
    EXPECT_EQ(R.Battle->Units[I]->Character->ToJsonText(), D.Battle->Units[I]->Character->ToJsonText()) << I;

  // Another seed at reading gives other characters.
  S.Seed = 32;
  // Same units and same map; the seed is the only thing that differs from the reading above.
  TBattleDriver Other(S);
  Other.Battle->UnitsFromJson(U, nullptr, nullptr);
  EXPECT_NE(Other.Battle->Units[0]->Character->ToJsonText(), D.Battle->Units[0]->Character->ToJsonText());
}

TEST(GameBattleState, AUnitSavedDeadStaysDeadAtItsCell) {
  TBattleDriver D(TwoUnits());
  D.Fight();
  TDorvekJson U = D.Battle->UnitsToJson();
  // The saved "health" is still full as well, so "alive" has to win over both numbers.
  U[1]["alive"] = false;  // its character still has all its life
  TBattleDriver R(TwoUnits());
  Restore(R, U, D.Battle->StateToJson());
  TTacticalUnit& Red = R.Unit("Červení 1");
  EXPECT_FALSE(Red.IsAlive());
  EXPECT_EQ(Red.Health, 0);
  EXPECT_EQ(Red.X, 5);
  EXPECT_EQ(Red.Y, 3);
  // No later sync with the sheet brings it back.
  R.Battle->AfterAction(&Red, nullptr);
  EXPECT_FALSE(Red.IsAlive());
  // The dead unit keeps its coordinates, but its cell counts as free.
  EXPECT_EQ(R.Battle->UnitAt(5, 3, 0), nullptr);
}

TEST(GameBattleState, SpottedNamesWithBlanksCommasAndQuotesRoundTrip) {
  TBattleDriver D(TwoUnits());
  D.Spawn();
  // Each name tries one thing that could break a separated list: a blank, a comma, a quote, and a
  // plain word that needs no care.
  const std::vector<std::string> Names = {"Červení 1", "a,b", "x\"y", "plain"};
  for (const std::string& N : Names) D.Battle->Spotted.Add(N);
  const TDorvekJson S = D.Battle->StateToJson();
  TBattleDriver R(TwoUnits());
  R.Spawn();
  // Emptied so that every name found afterwards was read from the saved text.
  R.Battle->Spotted.Clear();
  R.Battle->StateFromJson(S);
  for (const std::string& N : Names) EXPECT_TRUE(R.Battle->Spotted.Contains(N)) << N;
  // Splitting "a,b" into two names would pass unnoticed by a search for single names, but it would
  // raise the count.
  EXPECT_EQ(R.Battle->Spotted.Count(), D.Battle->Spotted.Count());
}

TEST(GameBattleState, MissingKeysTakeTheirDefaults) {
  TBattleDriver D(TwoUnits());
  D.Fight();
  const TDorvekJson U = D.Battle->UnitsToJson();
  TBattleDriver R(TwoUnits());
  // Both are set to recognisable values before the load: with their keys missing they must be left
  // as they are, unlike Era and AutoLuck, which are given fixed defaults.
  R.Battle->ExploreStart = true;
  R.Battle->Seed = 99;
  // An older writer: no "combat", no "roundUnits", the Boolean "burst", keys of another type.
  Restore(R, U, {{"burst", true}, {"turn", "3"}, {"order", {"Modří 1", "nikdo", 5}}, {"orderIndex", 0},
                 {"teamDiff", "4,x,,6"}, {"explored", "nic"}});
  TBattle& B = *R.Battle;
  EXPECT_TRUE(B.Combat);
  EXPECT_TRUE(B.Started);
  // "turn" came as the text "3". A value of the wrong type is treated like a missing one and not
  // converted, so the round is 1.
  EXPECT_EQ(B.Turn, 1);
  EXPECT_EQ(B.BurstSize, 3);
  // Without "roundUnits" all units take part in the round, although the order names just one of
  // them.
  EXPECT_EQ(B.RoundUnits.size(), 2u);
  // The unknown name "nikdo" and the number 5 are skipped; the rest of the order is still used.
  EXPECT_EQ(B.Order, TUnitRefs{&R.Unit("Modří 1")});
  EXPECT_EQ(B.CurrentUnit, &R.Unit("Modří 1"));  // taken from the order
  EXPECT_EQ(B.Selected, B.CurrentUnit);
  EXPECT_EQ(B.Seed, 99u);
  EXPECT_TRUE(B.ExploreStart);
  EXPECT_EQ(B.Era, 0);
  EXPECT_TRUE(B.AutoLuck);
  // In "4,x,,6" the unreadable and the empty item count as 0 but keep their places, so the 6 lands
  // at index 3. Items past the end of the text are 0.
  EXPECT_EQ(B.TeamInitiative, (std::array<int32_t, MaxTeam + 1>{4, 0, 0, 6, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(R.Logged("Hra načtena: kolo 1, na řadě Modří 1."));

  TBattleDriver Empty(TwoUnits());
  // With no order there is nobody on turn, so the message ends after the round number.
  Restore(Empty, U, TDorvekJson::object());
  EXPECT_TRUE(Empty.Logged("Hra načtena: kolo 1."));
}

TEST(GameBattleState, LoadingLogsTheRoundAndTheUnitOnTurnAndCallsItsTurn) {
  TBattleDriver D(TwoUnits());
  D.Fight();
  D.Battle->Turn = 4;
  TBattleDriver R(TwoUnits());
  std::vector<std::string> Turns;
  // Connected before the load, because the load itself announces the turn. The list must end with
  // exactly one name: a second call would fail the test.
  R.Battle->OnUnitTurn = TBattleUnitEvent::FromCallable(&Turns, [&Turns](TTacticalUnit* U) { Turns.push_back(U->Name); });
  Restore(R, D.Battle->UnitsToJson(), D.Battle->StateToJson());
  EXPECT_TRUE(R.Logged("Hra načtena: kolo 4, na řadě Modří 1.")) << R.Log().back();
  EXPECT_EQ(Turns, std::vector<std::string>{"Modří 1"});
}

// A game saved in exploration has no round and nobody on turn: its load says it explores.
TEST(GameBattleState, ALoadInExplorationTellsTheExploration) {
  TBattleDriver D(TwoUnits());
  D.BeginPlain();
  ASSERT_TRUE(D.Battle->Exploring());
  TBattleDriver R(TwoUnits());
  Restore(R, D.Battle->UnitsToJson(), D.Battle->StateToJson());
  ASSERT_TRUE(R.Battle->Exploring());
  EXPECT_TRUE(R.Logged("Hra načtena: průzkum – jednotky chodí volně.")) << ::testing::PrintToString(R.Log());
  // The message of the round must be absent too, not merely accompanied by the one about
  // exploration.
  for (const std::string& L : R.Log()) EXPECT_EQ(L.find("Hra načtena: kolo"), std::string::npos) << L;
}

// Numbers at the edges of their ranges read without overflow later: the action counter wraps,
// the round number stops at its top, seeds outside 32 bits keep the battle's own.
TEST(GameBattleState, NumbersAtTheEdgesOfTheirRanges) {
  TBattleDriver D(TwoUnits());
  D.Fight();
  const TDorvekJson U = D.Battle->UnitsToJson();
  const TDorvekJson S = D.Battle->StateToJson();
  // Loads the saved battle with a few keys replaced, each time into a new driver, so no case
  // influences the next. The seed 12 is set first as a mark: finding it afterwards means that the
  // value in the JSON was not taken.
  const auto Read = [&](TDorvekJson Changes) {
    auto R = std::make_unique<TBattleDriver>(TwoUnits());
    R->Battle->Seed = 12;
    TDorvekJson State = S;
    State.update(Changes);
    Restore(*R, U, State);
    return R;
  };
  {
    // The counter and the round are cut to the 32-bit maximum, and the team index to the length of
    // TeamOrder, one past its last element.
    auto R = Read({{"actionCounter", 9000000000}, {"turn", 5000000000}, {"teamIndex", 2000000000}});
    EXPECT_EQ(R->Battle->ActionCounter, std::numeric_limits<int32_t>::max());
    // One new generator advances the counter by one, which takes it from the largest number to the
    // smallest.
    R->Battle->NewRandom("a", "b");
    EXPECT_EQ(R->Battle->ActionCounter, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(R->Battle->TeamIndex, static_cast<int32_t>(R->Battle->TeamOrder.size()));
    R->Command("endturn");
    R->Command("endturn");  // a new round
    EXPECT_EQ(R->Battle->Turn, std::numeric_limits<int32_t>::max());
  }
  // 4294967295 is the largest seed accepted and one more is refused. Negative numbers, 1e300 and
  // text keep the 12, while 7.0 is read as 7.
  const std::vector<std::pair<TDorvekJson, uint32_t>> Seeds = {
      {0, 0}, {4294967295u, 4294967295u}, {-1, 12}, {4294967296, 12}, {1e300, 12}, {"7", 12}, {7.0, 7}};
  for (const auto& [Value, Seed] : Seeds) EXPECT_EQ(Read({{"seed", Value}})->Battle->Seed, Seed) << Value.dump();
  // The two limits work differently: a burst that is too long becomes 5, the longest, but an aim
  // of 40 becomes 0, no aim at all, and not the nearest location.
  EXPECT_EQ(Read({{"aimed", 40}, {"burstSize", 1000000}})->Battle->BurstSize, 5);
  EXPECT_EQ(Read({{"aimed", 40}})->Battle->Aimed, 0);
  EXPECT_EQ(Read({{"aimed", 7}})->Battle->Aimed, 7);
}

}  // namespace
}  // namespace quillan
