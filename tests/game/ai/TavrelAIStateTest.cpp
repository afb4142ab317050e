/*
 * Checks that the AI state of a battle survives a trip through JSON, and how a load treats input
 * that is partial, out of range or malformed. BuildBattle sets up the same roster for every test:
 * with Play it also changes the state, and without it the battle is a plain target for loading.
 * The load tests feed small JSON states to the director and read the result from the director, its
 * squads and its agents. A plain value of the wrong type takes a default, while an array element
 * of the wrong type makes the load throw and leaves the battle unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include <nlohmann/json.hpp>

#include "AITestHost.h"

namespace tavrel {
namespace {

using TJson = nlohmann::ordered_json;
using test::TGridHost;

// Never matches and decides nothing, so it takes no part in play. It is there to carry Fired and
// LastFired, which the save stores per rule by position in RuleList.
struct TDummyRule : TAIRule {
  bool Matches(TAIAgent&) override { return false; }
  void BuildDecision(TAIDecision&, TAIAgent&) override {}
};

// A battle whose AI state touches every saved key.
void BuildBattle(TGridHost& H, bool Play) {
  // Names, squads and the number of rules must be the same in the saving and the loading battle,
  // because a load finds units and squads by name and rules by index.
  TAIDirector& D = H.MakeDirector(777);
  TAISquad* Reds = D.CreateSquad("reds");
  TAISquad* Blues = D.CreateSquad("blues");
  D.Factions().SetRelation("red", "blue", -100);
  D.Factions().SetRelation("green", "red", 40);
  TAIAgent& R1 = H.AddAgent("r1", "red", {1, 1, 0}, Reds);
  TAIAgent& R2 = H.AddAgent("r2", "red", {2, 1, 0}, Reds);
  TAIAgent& B1 = H.AddAgent("b1", "blue", {8, 8, 0}, Blues);
  // A unit without an agent: it can attack, be protected or be named in a save, but a load finds
  // no agent for it.
  H.AddUnit("loner", "red", {0, 9, 0});
  for (TAIAgent* A : {&R1, &R2, &B1})
    for (int I = 0; I < 2; ++I) A->AddRule(std::make_unique<TDummyRule>());
  // Set before the Play check because patrol points are not among the saved keys. A loading battle
  // must bring its own, and the save supplies just the index and the wait.
  R1.Patrol.Points = {"1,1", "2,2", "3,3"};
  if (!Play) return;
  D.ShareKnowledge = false;
  // The fractions here are sums of powers of two (0.375 is 1/4 + 1/8), so float holds them exactly
  // and rounding cannot disturb the comparison of the dumped texts.
  D.JitterScale = 0.5f;
  D.ReactionScale = 1.25f;
  D.RoundTimer = 0.375f;
  // Moves the generator away from its starting state. Otherwise the second battle, built from the
  // same seed, could match without the load restoring anything.
  D.Random().Next();
  D.Random().Next();
  for (int I = 0; I < 3; ++I) D.StartRound();
  D.ReportAttack(H.Unit("loner").Actor, B1.Actor());
  R1.SetHome({4, 4, 0});
  R2.SetAnchor({5, 5, 1});
  R2.SetMaster(&R1);
  R1.AddProtected(H.Unit("loner").Actor);
  R1.AddGrudge(B1.Actor(), 0.5f, true);
  R1.ScheduleKey = "work@forge";
  R1.Patrol.Index = 2;
  R1.Patrol.WaitLeft = 1;
  R1.FactionOverride = "";
  B1.Phase = 1;
  B1.Berserk = true;
  B1.HitAndRun = true;
  R2.Busy = true;
  R2.BusyTime = 1.5f;
  R2.RtTimer = 0.125f;
  R2.TurnActions = 3;
  R1.LookedRound = 2;
  R1.RuleList[1]->Fired = true;
  R1.RuleList[1]->LastFired = 2;
  Reds->Panic(1, 1, 2);
  Reds->AddDeadMember();
  Reds->SetPriorityTarget(B1.Actor());
  Reds->ThreatRange = 12.5f;
  Reds->ReserveTile({3, -2, 1});
}

// Saves a played battle, loads it into a fresh one with the same roster and saves again. Comparing
// whole texts catches a lost or altered value under any written key, without a check for each
// field.
TEST(AIState, SaveLoadSaveIsIdentical) {
  TGridHost A;
  BuildBattle(A, true);
  const TJson First = A.Director->SaveState();
  const std::string Text = First.dump();
  // The keys in the written order.
  std::vector<std::string> Keys;
  for (auto It = First.begin(); It != First.end(); ++It) Keys.push_back(It.key());
  // ordered_json iterates in insertion order, so this comparison fixes the order of the keys as
  // well as their names. A new saved key has to be added here at its place.
  EXPECT_EQ(Keys, (std::vector<std::string>{"schemaVersion", "round", "random", "mode", "roundTimer",
                                             "shareKnowledge", "jitterScale", "reactionScale", "hostileThreshold",
                                             "allyThreshold", "factions", "squads", "agents"}));
  Keys.clear();
  const TJson& Agent = First["agents"][0];
  for (auto It = Agent.begin(); It != Agent.end(); ++It) Keys.push_back(It.key());
  // This is r1, which has a home but neither master nor anchor, and those two keys are absent from
  // its list. r2 has both, so they are checked on agents[1] below.
  EXPECT_EQ(Keys, (std::vector<std::string>{"actor", "squad", "alert", "alertSince", "hasInvestigate", "investigate",
                                             "searchCenter", "lookedRound", "calmActedRound", "phase", "berserk",
                                             "hitAndRun", "factionOverride", "dismiss", "masterLost", "home",
                                             "scheduleKey", "patrolIndex", "patrolWait", "busy", "busyTime",
                                             "rtTimer", "turnActions", "protect", "grudges", "rules"}));
  Keys.clear();
  const TJson& Squad = First["squads"][0];
  for (auto It = Squad.begin(); It != Squad.end(); ++It) Keys.push_back(It.key());
  EXPECT_EQ(Keys, (std::vector<std::string>{"name", "panicUntilRound", "fleeDirX", "fleeDirY", "deadMembers",
                                             "memoryRounds", "threatRange", "priorityTarget", "memory", "reserved",
                                             "members"}));
  EXPECT_EQ(Squad["reserved"], TJson::parse("[[3, -2, 1]]"));
  EXPECT_EQ(First["agents"][1]["master"], "r1");
  EXPECT_EQ(First["agents"][1]["anchor"], TJson::array({5, 5, 1}));

  TGridHost B;
  BuildBattle(B, false);
  B.Director->LoadState(First);
  EXPECT_EQ(B.Director->SaveState().dump(), Text);
  EXPECT_TRUE(B.Director->FindSquad("reds")->IsReserved({3, -2, 1}));
  // The states are compared before the draws, because Next advances both generators.
  EXPECT_EQ(B.Director->Random().State, A.Director->Random().State);
  EXPECT_EQ(B.Director->Random().Next(), A.Director->Random().Next());
}

// GoogleTest makes a new fixture object for each test, so each one starts from an unplayed battle
// and changes cannot leak between tests. Within one test, repeated loads do act on the same
// battle.
struct AIStateLoad : ::testing::Test {
  TGridHost H;
  void SetUp() override { BuildBattle(H, false); }
  TAIDirector& D() { return *H.Director; }
};

TEST_F(AIStateLoad, NeedsRulesAndRefusesNewerSchemas) {
  D().Rules = nullptr;
  try {
    D().LoadState(TJson::object());
    // FAIL records the failure and returns from the test body, so it is reached just when the load
    // did not throw.
    FAIL();
  } catch (const EAIError& E) {
    EXPECT_STREQ(E.what(), "TAIDirector.LoadState: nejdřív nastavte Rules");
  }
  D().Rules = &H;
  try {
    // The round is there to show that the version is checked before anything is applied: Round
    // must still be 0 afterwards, not 9.
    D().LoadState(TJson{{"schemaVersion", 2}, {"round", 9}});
    FAIL();
  } catch (const EAIError& E) {
    EXPECT_STREQ(E.what(), "Uložený stav AI má novější schéma 2 (podporováno 1)");
  }
  EXPECT_EQ(D().Round, 0);
  D().LoadState(TJson{{"round", 4}});  // no version: 0
  EXPECT_EQ(D().Round, 4);
}

TEST_F(AIStateLoad, RealTimeTimerFarPastTheRoundEnds) {
  // Saved timers that one round at a time could never bring down, and a round length so short
  // that one frame is more than float steps can count: each update ends after one round.
  struct TCase {
    double Timer;
    float RoundLength;
  };
  // Near 1e30 neighbouring floats lie about 7.6e22 apart, so taking 1.0 off gives the same number
  // back and a plain subtracting loop would not end. 1e300 does not fit a float at all. In the
  // last case 0.5 / 1e-30 would be 5e29 rounds.
  for (const TCase& C : {TCase{1e30, 1.0f}, TCase{1e300, 1.0f}, TCase{0.0, 1e-30f}}) {
    D().LoadState(TJson{{"round", 4}, {"mode", "realtime"}, {"roundTimer", C.Timer}});
    // The round length is not a saved key, so the load does not supply it.
    D().RoundLength = C.RoundLength;
    D().Update(0.5f);
    EXPECT_EQ(D().Round, 5) << C.Timer;
    // Needed beside the next check, since minus infinity would also be less than the round length.
    EXPECT_TRUE(std::isfinite(D().RoundTimer)) << C.Timer;
    EXPECT_LT(D().RoundTimer, C.RoundLength) << C.Timer;
  }
  // A timer that steps down normally still starts one round per length passed.
  D().LoadState(TJson{{"round", 0}, {"mode", "realtime"}, {"roundTimer", 0.25}});
  D().RoundLength = 1.0f;
  D().Update(2.0f);
  // 0.25 + 2.0 = 2.25, which is two whole lengths of 1.0 with 0.25 left on the timer.
  EXPECT_EQ(D().Round, 2);
  EXPECT_FLOAT_EQ(D().RoundTimer, 0.25f);
}

TEST_F(AIStateLoad, SavedRoundTimerBoundsTheWorkOfAnUpdate) {
  // Whatever the saved timer or the frame time, one update starts only a few rounds and leaves
  // the timer inside the round.
  constexpr int32_t Most = TAIDirector::MaxRoundsPerUpdate;
  struct TCase {
    double Timer;
    float Frame;
    int32_t Rounds;
  };
  // Timers of 1000 and 1e7 can still be stepped down, so the cap on rounds stops them. 1e39 loads
  // as the largest float, which a step cannot change, so it ends after one round. -1e7 is still
  // negative after the frame and starts none, yet the timer must come out at 0 or more. 0.5 + 2.75
  // = 3.25 gives three rounds.
  for (const TCase& C : {TCase{1000.0, 0.25f, Most}, TCase{1e7, 0.25f, Most}, TCase{1e39, 0.25f, 1},
                         TCase{-1e7, 0.25f, 0}, TCase{0.0, 1e7f, Most}, TCase{0.5, 2.75f, 3}}) {
    // Each load puts the round back to 4, so the cases do not add up although they share one
    // battle.
    D().LoadState(TJson{{"round", 4}, {"mode", "realtime"}, {"roundTimer", C.Timer}});
    D().Update(C.Frame);
    // Stops at the first failure: unbounded, the 1e7 cases would start ten million rounds.
    ASSERT_EQ(D().Round, 4 + C.Rounds) << C.Timer << " " << C.Frame;
    EXPECT_GE(D().RoundTimer, 0.0f) << C.Timer;
    EXPECT_LT(D().RoundTimer, D().RoundLength) << C.Timer;
  }
}

TEST_F(AIStateLoad, NumbersBeyondSinglePrecisionLoadAsTheLargestFloat) {
  constexpr float Max = std::numeric_limits<float>::max();
  // Taken before the loads and read after them: a load updates the existing agents in place, so
  // the pointer stays valid.
  TAIAgent* R2 = H.AgentOf("r2");
  struct TCase {
    const char* Json;
    std::function<float()> Read;
    float Expected;
  };
  const TCase Cases[] = {
      {R"({"jitterScale": 1e39})", [&] { return D().JitterScale; }, Max},
      {R"({"reactionScale": -1e300})", [&] { return D().ReactionScale; }, -Max},
      {R"({"squads": [{"name": "reds", "threatRange": 5e38, "fleeDirY": -1e39}]})",
       [&] { return D().FindSquad("reds")->ThreatRange; }, Max},
      {R"({"agents": [{"actor": "r2", "squad": "reds", "busyTime": 1e39}]})", [&] { return R2->BusyTime; }, Max},
      {R"({"agents": [{"actor": "r2", "squad": "reds", "rtTimer": -1e39}]})", [&] { return R2->RtTimer; }, -Max},
  };
  for (const TCase& C : Cases) {
    D().LoadState(TJson::parse(C.Json));
    EXPECT_EQ(C.Read(), C.Expected) << C.Json;
    const std::string Saved = D().SaveState().dump();
    // nlohmann::json writes infinities and NaN as null, so a null in the text would betray a float
    // that was not limited. This also covers fleeDirY, which no reader above looks at.
    EXPECT_EQ(Saved.find("null"), std::string::npos) << C.Json;
    D().LoadState(TJson::parse(Saved));
    EXPECT_EQ(D().SaveState().dump(), Saved) << C.Json;
  }
}

TEST_F(AIStateLoad, RandomStateKeepsTheLow32Bits) {
  struct TCase {
    const char* Number;
    uint32_t State;
  };
  // 4294967301 is 2^32 + 5 and -4294967291 is -2^32 + 5, so both leave 5. -1 and 2^64 - 1 have all
  // low bits set. The last case is written with a decimal point, which makes it a floating-point
  // number in JSON, and it takes the default state 12345 instead of 5.
  for (const TCase& C : {TCase{"4294967301", 5u}, TCase{"-4294967291", 5u}, TCase{"-1", 4294967295u},
                         TCase{"18446744073709551615", 4294967295u},
                         TCase{"4294967296", 2654435769u},  // low bits 0: the generator's seed for 0
                         TCase{"77", 77u}, TCase{"4294967301.0", 12345u}}) {
    // The state is parsed from text so that the spelling of the number decides whether JSON holds
    // it as signed, unsigned or floating point.
    D().LoadState(TJson::parse(std::string(R"({"random": )") + C.Number + "}"));
    EXPECT_EQ(D().Random().State, C.State) << C.Number;
  }
}

// Signed overflow is undefined in C++, so each counter that a save can set to its maximum must
// stay there when the game would add one more.
TEST(AIState, CountsFromTheSaveSaturateAtTheLargestInteger) {
  struct TCase {
    const char* Json;
    std::function<int32_t(TGridHost&)> Step;
  };
  const TCase Cases[] = {
      {R"({"round": 2147483647})",
       [](TGridHost& H) {
         H.Director->StartRound();
         return H.Director->Round;
       }},
      {R"({"round": 2147483647, "mode": "realtime", "roundTimer": 0.5})",
       [](TGridHost& H) {
         // Brings the timer to 1.25, so the update itself starts the round.
         H.Director->Update(0.75f);
         return H.Director->Round;
       }},
      {R"({"squads": [{"name": "reds", "deadMembers": 2147483647}]})",
       [](TGridHost& H) {
         // The state lists no agents, so r1 keeps its place in reds and its death is counted
         // there.
         H.Director->ReportDeath(H.Unit("r1").Actor, nullptr);
         return H.Director->FindSquad("reds")->DeadMembers;
       }},
      {R"({"mode": "realtime", "agents": [{"actor": "r1", "squad": "reds", "turnActions": 2147483647}]})",
       [](TGridHost& H) {
         TAIAgent& A = *H.AgentOf("r1");
         // The dummy rules never match, so the hook supplies the move that NextAction counts.
         test::SetStepHook(A, [](TAIAgent& Agent, TAIDecision& Out) { Out = Agent.MakeDecision(dkMove, {0, 0, 0}); });
         TAIDecision Decision;
         A.NextAction(Decision);
         return A.TurnActions;
       }},
  };
  for (const TCase& C : Cases) {
    TGridHost H;
    BuildBattle(H, false);
    H.Director->LoadState(TJson::parse(C.Json));
    EXPECT_EQ(C.Step(H), INT32_MAX) << C.Json;
  }
}

TEST_F(AIStateLoad, Factions) {
  D().LoadState(TJson{{"factions", {"a|b=-70", "nothing", "c|d=x", "e=5"}}});
  EXPECT_EQ(D().Factions().Relation("a", "b"), -70);
  // BuildBattle had set this pair to -100.
  EXPECT_EQ(D().Factions().Relation("red", "blue"), 0);  // the table was cleared
  EXPECT_EQ(D().Factions().Relation("", ""), 0);
  EXPECT_EQ(D().Factions().Relation("c", "d"), 0);
  EXPECT_EQ(D().Factions().Relation("", "e"), 5);
  std::vector<std::string> Lines;
  D().Factions().CopyRelationsTo(Lines);
  // All four lines take an entry, even the one without a number and the one whose value is not a
  // number; such values read as 0.
  EXPECT_EQ(Lines.size(), 4u);
}

TEST_F(AIStateLoad, AgentsSquadsAndMemory) {
  const TJson State = TJson::parse(R"({
    "squads": [
      {"name": "reds", "memory": [
        {"actor": "b1", "tile": [8, 7], "round": 3, "visible": true, "seenBy": ["r2", "loner", "ghost"]},
        {"actor": "ghost", "tile": [1, 1, 1]}],
       "members": ["r2", "r1", "b1"]}],
    "agents": [
      {"actor": "r1", "squad": "newsquad", "alert": "panic", "grudges": [{"actor": "b1", "value": 1.5}]},
      {"actor": "loner", "alert": "combat"},
      {"actor": "nobody"},
      {"actor": "r2", "squad": "reds", "alert": "fleeing", "rules": [{"fired": true, "lastFired": 7}, {}, {"fired": true}],
       "patrolIndex": 99}
    ]})");
  TAIAgent* R1 = H.AgentOf("r1");
  TAIAgent* R2 = H.AgentOf("r2");
  TAIAgent* B1 = H.AgentOf("b1");
  B1->Phase = 2;
  D().LoadState(State);
  TAISquad* Reds = D().FindSquad("reds");
  // The record of "ghost" is dropped because no unit has that name.
  ASSERT_EQ(Reds->Memory().size(), 1u);
  // The saved tile has two numbers, so the floor is 0.
  EXPECT_EQ(Reds->Memory()[0]->Tile, MakeAITile(8, 7, 0));
  // "loner" is a unit without an agent and "ghost" is no unit, so just r2 is left of the three
  // names.
  EXPECT_EQ(Reds->Memory()[0]->SeenBy, (std::vector<TAIAgent*>{R2}));
  // BuildBattle makes no such squad: the load creates it and moves r1 there, although the members
  // list of reds names r1 too.
  EXPECT_EQ(R1->Squad()->SquadName(), "newsquad");
  EXPECT_TRUE(R1->Squad()->Memory().empty());
  // "panic" is not a known alert name, so r1 is calm, whereas "fleeing" below is recognised.
  EXPECT_EQ(R1->Alert, alCalm);
  // The saved 1.5 is limited to 1.
  EXPECT_EQ(R1->GrudgeValue(B1->Actor()), 1.0f);
  EXPECT_EQ(R2->Alert, alFleeing);
  EXPECT_TRUE(R2->RuleList[0]->Fired);
  EXPECT_EQ(R2->RuleList[0]->LastFired, 7);
  // The empty object in the save resets the second rule to its defaults. The third entry has no
  // rule to go to, as r2 has two, and is ignored.
  EXPECT_FALSE(R2->RuleList[1]->Fired);
  EXPECT_EQ(R2->RuleList[1]->LastFired, -1000000);
  D().LoadState(TJson::parse(R"({"agents": [{"actor": "r2"}]})"));
  EXPECT_EQ(R2->Squad(), nullptr);  // no "squad": leaves it
  EXPECT_EQ(B1->Phase, 2);          // not in the save: unchanged
  EXPECT_EQ(R1->Patrol.Points.size(), 3u);
}

TEST_F(AIStateLoad, MembersMoveToTheFront) {
  TAISquad* Reds = D().FindSquad("reds");
  TAIAgent* R1 = H.AgentOf("r1");
  TAIAgent* R2 = H.AgentOf("r2");
  D().LoadState(TJson::parse(R"({"squads": [{"name": "reds", "members": ["r2", "x", "b1"]}],
                                 "agents": [{"actor": "r1", "squad": "reds"}, {"actor": "r2", "squad": "reds"}]})"));
  // The squad was built as r1, r2. The list moves r2 to the front and r1, which it does not name,
  // follows. "x" is unknown, and b1 belongs to blues, so being listed does not bring it in.
  EXPECT_EQ(Reds->Members(), (std::vector<TAIAgent*>{R2, R1}));
}

TEST_F(AIStateLoad, WrongTypesTakeDefaults) {
  TAIAgent* R1 = H.AgentOf("r1");
  D().ShareKnowledge = false;
  D().LoadState(TJson::parse(R"({"round": "7", "random": 5e20, "mode": 3, "shareKnowledge": 1,
    "hostileThreshold": 2.5, "allyThreshold": 4294967296, "jitterScale": "x",
    "agents": [{"actor": "r1", "alertSince": 1e30, "phase": 3.0, "busy": "yes", "home": 5,
                "lookedRound": -2147483649, "turnActions": 2147483647}]})"));
  EXPECT_EQ(D().Round, 0);
  EXPECT_EQ(D().Random().State, 12345u);
  EXPECT_EQ(D().Mode(), dmTurnBased);
  // The number 1 is not taken as true.
  EXPECT_FALSE(D().ShareKnowledge);
  EXPECT_EQ(D().Factions().HostileThreshold, -30);
  // 4294967296 is 2^32, whose low 32 bits are 0. Getting 30 shows that an integer out of range is
  // replaced by the default and not cut down, unlike the random state.
  EXPECT_EQ(D().Factions().AllyThreshold, 30);
  EXPECT_EQ(D().JitterScale, 1.0f);
  EXPECT_EQ(R1->AlertSince, 0);
  // A floating-point number with a whole value is accepted for an integer field, while 2.5 above
  // was not.
  EXPECT_EQ(R1->Phase, 3);
  EXPECT_FALSE(R1->Busy);
  EXPECT_TRUE(R1->HasHome);  // present, but not a tile: (0,0,0)
  EXPECT_EQ(R1->Home, MakeAITile(0, 0, 0));
  // One below the smallest int32_t, so it takes the default; the largest one, in turnActions,
  // still fits and is kept.
  EXPECT_EQ(R1->LookedRound, -1000000);
  EXPECT_EQ(R1->TurnActions, 2147483647);
}

TEST_F(AIStateLoad, BrokenShapesChangeNothing) {
  TAIAgent* R1 = H.AgentOf("r1");
  const std::string Before = D().SaveState().dump();
  struct TCase {
    const char* Json;
    const char* Message;
  };
  // Some cases put valid values ahead of the broken element, such as round 5 or the combat alert
  // of r1. Applying the state while reading it would leave those behind, so the shapes have to be
  // checked first. The message gives the path to the bad element with indexes from 0.
  for (const TCase& C : {
           TCase{R"({"round": 5, "squads": [3]})", "Poškozený uložený stav AI: ai.squads[0]: prvek není objekt"},
           TCase{R"({"round": 5, "agents": [{"actor": "r1", "alert": "combat"}, "r2"]})",
                 "Poškozený uložený stav AI: ai.agents[1]: prvek není objekt"},
           TCase{R"({"squads": [{"name": "reds", "members": ["r1", 4]}]})",
                 "Poškozený uložený stav AI: ai.squads[0].members[1]: prvek není textový řetězec"},
           TCase{R"({"squads": [{"memory": [{"actor": "b1", "seenBy": [null]}]}]})",
                 "Poškozený uložený stav AI: ai.squads[0].memory[0].seenBy[0]: prvek není textový řetězec"},
           TCase{R"({"agents": [{"actor": "r1", "grudges": [1]}]})",
                 "Poškozený uložený stav AI: ai.agents[0].grudges[0]: prvek není objekt"},
           TCase{R"({"agents": [{"actor": "r1", "protect": [{}]}]})",
                 "Poškozený uložený stav AI: ai.agents[0].protect[0]: prvek není textový řetězec"},
           TCase{R"({"factions": ["a|b=1", 7]})",
                 "Poškozený uložený stav AI: ai.factions[1]: prvek není textový řetězec"},
       }) {
    try {
      D().TryLoadState(TJson::parse(C.Json));
      FAIL() << C.Json;
    } catch (const EAIError& E) {
      EXPECT_STREQ(E.what(), C.Message);
    }
    EXPECT_EQ(D().SaveState().dump(), Before) << C.Json;
  }
  EXPECT_EQ(R1->Alert, alCalm);
  // A non-object state reads as all defaults.
  D().TryLoadState(TJson::array());
  EXPECT_EQ(D().Round, 0);
}

TEST_F(AIStateLoad, MasterAndDismissal) {
  TAIAgent* R1 = H.AgentOf("r1");
  TAIAgent* R2 = H.AgentOf("r2");
  D().LoadState(TJson::parse(R"({"agents": [
      {"actor": "r2", "master": "r1"},
      {"actor": "b1", "master": "nobody", "dismiss": true}]})"));
  // r1 is not listed among the saved agents, so the master is looked up by name in the battle and
  // not in the save.
  EXPECT_EQ(R2->Master(), R1);
  EXPECT_FALSE(R2->MasterLost);
  TAIAgent* B1 = H.AgentOf("b1");
  EXPECT_EQ(B1->Master(), nullptr);
  // A master who is named but not found counts as lost; r2, whose master was found, does not have
  // the flag.
  EXPECT_TRUE(B1->MasterLost);
  EXPECT_EQ(D().Dismissals(), (std::vector<TAIAgent*>{B1}));
  D().LoadState(TJson::parse(R"({"agents": [{"actor": "r2"}]})"));
  // A listed agent without the "master" key loses the master it had from the previous load.
  EXPECT_EQ(R2->Master(), nullptr);
}

}  // namespace
}  // namespace tavrel
