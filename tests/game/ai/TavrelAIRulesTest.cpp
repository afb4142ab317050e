/*
 * Tests an agent's scripted rules and the selection that NextAction runs around them. FromJson
 * builds a rule, which is tried by priority unless the turn's action limit is reached; a rule that
 * holds and yields a valid decision wins, otherwise control falls through to the alert states,
 * calm routines and scorer. The tests set the director's round and the host's units directly, and
 * the rule cooldowns, warnings and calm actions are timed by that round.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "AITestHost.h"
#include "game/ai/TavrelAIRules.h"

namespace tavrel {
namespace {

using TJson = nlohmann::ordered_json;
using test::MakeAbility;
using test::TGridHost;

// The second argument is the path that error texts begin with, which is why the messages expected
// below start with x.rules[0].
std::unique_ptr<TAIScriptRule> Rule(const char* Json) { return TAIScriptRule::FromJson(TJson::parse(Json), "x.rules[0]"); }

struct AIRulesTest : ::testing::Test {
  TGridHost Host;
  TAIDirector* D = nullptr;
  TAISquad* Reds = nullptr;
  TAIAgent* A = nullptr;
  void SetUp() override {
    D = &Host.MakeDirector(7);
    D->Factions().SetRelation("red", "blue", -100);
    Reds = D->CreateSquad("reds");
    A = &Host.AddAgent("r1", "red", {1, 1, 0}, Reds);
  }
  TAIDecision Step() {
    TAIDecision Dec;
    A->NextAction(Dec);
    return Dec;
  }
};

TEST_F(AIRulesTest, CooldownAndOnce) {
  // With a cooldown of 2 the rule fires again once two rounds have passed since the last time: 0,
  // 2, 4. Round 0 works too, although there is no earlier firing to measure from.
  A->AddRule(Rule(R"({"cooldown": 2, "description": "hello", "then": {"action": "say", "text": "Ahoj"}})"));
  std::vector<int> Fired;
  for (int R = 0; R < 6; ++R) {
    D->Round = R;
    if (Step().Kind == dkSay) Fired.push_back(R);
  }
  EXPECT_EQ(Fired, (std::vector<int>{0, 2, 4}));
  A->RuleList.clear();
  A->AddRule(Rule(R"({"once": true, "then": {"action": "say", "text": "Jednou"}})"));
  int Count = 0;
  for (int R = 0; R < 4; ++R) Count += Step().Kind == dkSay;
  EXPECT_EQ(Count, 1);
}

TEST_F(AIRulesTest, PriorityAndInvalidDecisions) {
  A->AddRule(Rule(R"({"priority": 1, "then": {"action": "say", "text": "nizka"}})"));
  // Priority 10 is tried first, but its place is unknown and gives no decision, so selection moves
  // on to priority 5 instead of stopping; priority 1 is not reached.
  A->AddRule(Rule(R"({"priority": 10, "then": {"action": "moveTo", "text": "nowhere"}})"));  // builds nothing
  A->AddRule(Rule(R"({"priority": 5, "description": "popis", "then": {"action": "callForHelp"}})"));
  const TAIDecision Dec = Step();
  EXPECT_EQ(Dec.Kind, dkCallForHelp);
  EXPECT_EQ(Dec.Text, "popis");  // the empty text takes the rule's name
  EXPECT_FALSE(A->RuleList[0]->Fired);
  EXPECT_TRUE(A->RuleList[1]->Fired);
}

TEST_F(AIRulesTest, ActionLimitBeatsRules) {
  A->AddRule(Rule(R"({"then": {"action": "say", "text": "x"}})"));
  // Eight actions already taken end the turn before the rules are asked; a rule without conditions
  // or cooldown, like this one, could otherwise keep the turn going.
  A->TurnActions = 8;
  EXPECT_EQ(Step().Kind, dkEndTurn);
}

TEST_F(AIRulesTest, Conditions) {
  auto Holds = [&](const char* Json) {
    auto R = Rule(Json);
    return R->Matches(*A);
  };
  Host.Unit("r1").Health = 3;  // 0.3
  // The comparison is strict: 0.3 is not below 0.3, so only the negated condition holds.
  EXPECT_FALSE(Holds(R"({"if": [{"cond": "lifeBelow", "value": 0.3}], "then": {"action": "hold"}})"));
  EXPECT_TRUE(Holds(R"({"if": [{"cond": "LIFEBELOW", "value": 0.3, "not": true}], "then": {"action": "hold"}})"));
  EXPECT_TRUE(Holds(R"({"if": [{"cond": "lifeBelow", "value": 0.31}], "then": {"action": "hold"}})"));
  TTavrelTransform* E1 = Host.AddUnit("b1", "blue", {5, 5, 0}).Actor;
  TTavrelTransform* E2 = Host.AddUnit("b2", "blue", {6, 5, 0}).Actor;
  Reds->Remember(E1, {5, 5, 0}, A);
  Reds->Remember(E2, {6, 5, 0}, A);
  // The limit is rounded half to even, so 2.5 becomes 2 and two known enemies are enough. Huge
  // values are clamped to the integer range and do not wrap, so a round of 1e30 stays out of
  // reach.
  EXPECT_TRUE(Holds(R"({"if": [{"cond": "enemyCountAtLeast", "value": 2.5}], "then": {"action": "hold"}})"));
  EXPECT_FALSE(Holds(R"({"if": [{"cond": "enemyCountAtLeast", "value": 3.5}], "then": {"action": "hold"}})"));
  EXPECT_TRUE(Holds(R"({"if": [{"cond": "enemyCountAtLeast", "value": -1e30}], "then": {"action": "hold"}})"));
  EXPECT_FALSE(Holds(R"({"if": [{"cond": "roundAtLeast", "value": 1e30}], "then": {"action": "hold"}})"));
  EXPECT_TRUE(Holds(R"({"if": [{"cond": "alertIs", "text": "CALM"}], "then": {"action": "hold"}})"));
  EXPECT_TRUE(Holds(R"({"if": [{"cond": "alone"}], "then": {"action": "hold"}})"));
  Host.Unit("r1").Abilities = {MakeAbility("shoot", 0, 5, 3)};
  // A small tolerance on the cost of 3 absorbs rounding in fractional points: 2.9995 still pays
  // for it, 2.99 does not.
  Host.Unit("r1").AP = 2.9995f;
  EXPECT_TRUE(Holds(R"({"if": [{"cond": "hasAbility", "text": "Shoot"}], "then": {"action": "hold"}})"));
  Host.Unit("r1").AP = 2.99f;
  EXPECT_FALSE(Holds(R"({"if": [{"cond": "hasAbility", "text": "shoot"}], "then": {"action": "hold"}})"));
  EXPECT_TRUE(Holds(R"({"if": [{"cond": "enemyWithin", "value": 5.7}], "then": {"action": "hold"}})"));
  EXPECT_FALSE(Holds(R"({"if": [{"cond": "hasGrudge"}], "then": {"action": "hold"}})"));
  // The grudge is against the farther enemy, about 6.4 away against 5.66, so the two selections
  // below cannot agree by accident.
  A->AddGrudge(E2, 0.5f, false);
  EXPECT_TRUE(Holds(R"({"if": [{"cond": "hasGrudge"}], "then": {"action": "hold"}})"));
  EXPECT_EQ(SelectRuleTarget(*A, tsGrudge), E2);
  EXPECT_EQ(SelectRuleTarget(*A, tsNearest), E1);
}

TEST_F(AIRulesTest, RandomDrawsOncePerEvaluationReached) {
  // A draw is at least 0 and below 1, so the value 0 cannot hold and 1 must, yet both still draw.
  // Conditions run left to right and stop at the first false, so reordering them can change the
  // number of draws and with it later decisions.
  auto Never = Rule(R"({"if": [{"cond": "random", "value": 0}], "then": {"action": "hold"}})");
  auto Always = Rule(R"({"if": [{"cond": "random", "value": 1}], "then": {"action": "hold"}})");
  auto Blocked = Rule(R"({"if": [{"cond": "berserk"}, {"cond": "random", "value": 1}], "then": {"action": "hold"}})");
  auto Later = Rule(R"({"if": [{"cond": "random", "value": 1}, {"cond": "berserk"}], "then": {"action": "hold"}})");
  TAIRandom Copy = D->Random();
  EXPECT_FALSE(Never->Matches(*A));
  Copy.Next();
  EXPECT_EQ(D->Random().State, Copy.State);
  EXPECT_TRUE(Always->Matches(*A));
  Copy.Next();
  EXPECT_FALSE(Blocked->Matches(*A));  // no draw after an earlier false
  EXPECT_EQ(D->Random().State, Copy.State);
  EXPECT_FALSE(Later->Matches(*A));  // drawn although a later one is false
  Copy.Next();
  EXPECT_EQ(D->Random().State, Copy.State);
}

TEST_F(AIRulesTest, SetAlertOnceLetsTheScorerDecide) {
  // setAlert changes the state but yields no decision, so the same call goes on to choose one.
  // Without "once" the rule would raise the alert again in the next step.
  A->AddRule(Rule(R"({"once": true, "then": {"action": "setAlert", "text": "searching"}})"));
  A->HasInvestigate = false;
  const TAIDecision Dec = Step();
  EXPECT_TRUE(A->RuleList[0]->Fired);
  // Searching without a point: back to calm and idling.
  EXPECT_EQ(A->Alert, alCalm);
  EXPECT_TRUE(Dec.Valid);
  Step();
  EXPECT_EQ(A->Alert, alCalm);
}

TEST_F(AIRulesTest, SupportRule) {
  TAIAgent& Mate = Host.AddAgent("r2", "red", {2, 1, 0}, Reds);
  Host.Unit("r1").Abilities = {MakeAbility("medkit", 0, 1.5f, 1, true)};
  Host.Unit("r1").Health = 5;
  Host.Unit("r2").Health = 4;
  TAIDecision Dec;
  BuildSupportDecision(Dec, *A, "");
  ASSERT_EQ(Dec.Kind, dkSupport);
  EXPECT_EQ(Dec.Target, Mate.Actor());
  // 0.96 of full health no longer counts as hurt, and the call has to clear the valid decision
  // still held in Dec.
  Host.Unit("r1").Health = 9.6f;
  Host.Unit("r2").Health = 9.6f;
  BuildSupportDecision(Dec, *A, "MEDKIT");
  EXPECT_FALSE(Dec.Valid);
}

TEST(AIRulesLoad, Errors) {
  struct TCase {
    const char* Json;
    const char* Message;
  };
  // The messages name the JSON path of the faulty value. Types are not converted ("1" is no number
  // and 1 is no boolean), and a missing or unknown text is refused on loading, not at the first
  // evaluation.
  for (const TCase& C : {
           TCase{R"({"priority": "1", "then": {"action": "hold"}})", "x.rules[0].priority: má být číslo"},
           TCase{R"({"cooldown": true, "then": {"action": "hold"}})", "x.rules[0].cooldown: má být číslo (kola)"},
           TCase{R"({"once": 1, "then": {"action": "hold"}})", "x.rules[0].once: má být true/false"},
           TCase{R"({"if": {}, "then": {"action": "hold"}})", "x.rules[0].if: má být pole podmínek"},
           TCase{R"({"if": [1], "then": {"action": "hold"}})", "x.rules[0].if[0]: má být objekt"},
           TCase{R"({"if": [{"cond": "ckLifeBelow"}], "then": {"action": "hold"}})",
                 "x.rules[0].if[0].cond: neznámá podmínka \"ckLifeBelow\""},
           TCase{R"({"if": [{}], "then": {"action": "hold"}})", "x.rules[0].if[0].cond: neznámá podmínka \"\""},
           TCase{R"({"if": [{"cond": "alone", "value": "1"}], "then": {"action": "hold"}})",
                 "x.rules[0].if[0].value: má být číslo"},
           TCase{R"({"if": [{"cond": "alertIs", "text": "panic"}], "then": {"action": "hold"}})",
                 "x.rules[0].if[0].text: neznámý stupeň pohotovosti \"panic\""},
           TCase{R"({"if": [{"cond": "hasAbility"}], "then": {"action": "hold"}})",
                 "x.rules[0].if[0].text: chybí id schopnosti"},
           TCase{R"({"then": "hold"})", "x.rules[0].then: chybí akce"},
           TCase{R"({})", "x.rules[0].then: chybí akce"},
           TCase{R"({"then": {"action": "dance"}})", "x.rules[0].then.action: neznámá akce \"dance\""},
           TCase{R"({"then": {"action": "attack", "target": "closest"}})",
                 "x.rules[0].then.target: neznámý výběr cíle \"closest\""},
           TCase{R"({"then": {"action": "moveTo"}})", "x.rules[0].then.text: akce \"moveTo\" potřebuje text"},
           TCase{R"({"then": {"action": "SAY"}})", "x.rules[0].then.text: akce \"say\" potřebuje text"},
           TCase{R"({"then": {"action": "setAlert", "text": "angry"}})",
                 "x.rules[0].then.text: neznámý stupeň pohotovosti \"angry\""},
       }) {
    try {
      Rule(C.Json);
      FAIL() << C.Json;
    } catch (const EAIError& E) {
      EXPECT_STREQ(E.what(), C.Message);
    }
  }
  // Odd numbers are tolerated where wrong types are not: 2.5 rounds to 2 and 3.5 to 4, the even
  // neighbours, and a cooldown of 1e30 is capped. A description that is not text becomes an empty
  // name.
  auto R = Rule(R"({"priority": 2.5, "cooldown": 1e30, "description": 5, "then": {"action": "Attack"}})");
  EXPECT_EQ(R->Priority, 2);
  EXPECT_EQ(R->Cooldown, INT32_MAX);
  EXPECT_EQ(R->Name, "");
  EXPECT_EQ(R->Target, tsAny);
  EXPECT_EQ(R->Action, akAttack);
  EXPECT_EQ(Rule(R"({"priority": 3.5, "then": {"action": "hold"}})")->Priority, 4);
}

struct AISelectionTest : AIRulesTest {};

TEST_F(AISelectionTest, AnimalWarnsOnceARoundAndAttacksInRange) {
  TAIAgent& Wolf = Host.AddAgent("wolf", "beasts", {1, 5, 0}, D->CreateSquad("beasts"), "animal_aggressive");
  Host.Unit("wolf").Abilities = {MakeAbility("kick", 0, 1.5f, 1)};
  TAIProfile& P = *Wolf.Profile();
  P.SetAggression(0.5f);
  P.SetAttackThreshold(0.5f);
  P.SetFear(0);
  P.SetAttackRange(2);
  P.SetWarnRange(6);
  P.SetLeashRange(0);
  Wolf.Barks.Add("warn=Vrrr");
  // Distance 3 is beyond AttackRange 2 but within WarnRange 6, so the wolf warns and does not
  // strike. A second call in the same round just ends the turn.
  TTavrelTransform* Man = Host.AddUnit("man", "people", {4, 5, 0}).Actor;
  Wolf.Squad()->Remember(Man, {4, 5, 0}, &Wolf);
  D->Round = 3;
  TAIDecision Dec;
  Wolf.NextAction(Dec);
  EXPECT_EQ(Dec.Kind, dkWarn);
  EXPECT_EQ(Dec.Text, "Vrrr");
  EXPECT_EQ(Dec.Target, Man);
  EXPECT_EQ(Wolf.Alert, alSuspicious);
  Wolf.NextAction(Dec);
  EXPECT_EQ(Dec.Kind, dkEndTurn);
  // Within AttackRange: attack (or close in).
  Host.Unit("man").Tile = {2, 5, 0};
  Wolf.Squad()->Remember(Man, {2, 5, 0}, &Wolf);
  Wolf.NextAction(Dec);
  EXPECT_EQ(Wolf.Alert, alCombat);
  EXPECT_EQ(Dec.Kind, dkAttack);
  // Cornered within the larger of the two ranges: attacks.
  Host.Unit("man").Tile = {5, 5, 0};
  Wolf.Squad()->Remember(Man, {5, 5, 0}, &Wolf);
  // With no retreat the attack limit widens to the larger range, 6, so a man 4 tiles away is
  // attacked and not merely warned.
  Host.Retreat = false;
  Wolf.NextAction(Dec);
  EXPECT_EQ(Wolf.Alert, alCombat);
  EXPECT_TRUE(Dec.Kind == dkMove || Dec.Kind == dkAttack);
}

TEST_F(AISelectionTest, GuardsItsChargeFromBeyondAttackRange) {
  TAIAgent& Dog = Host.AddAgent("dog", "beasts", {1, 5, 0}, D->CreateSquad("beasts"), "animal_mother");
  Host.Unit("dog").Abilities = {MakeAbility("kick", 0, 1.5f, 1)};
  Dog.Profile()->SetAttackRange(1);
  Dog.Profile()->SetWarnRange(0);
  // The man is 6 tiles from the dog, far past its attack range of 1, but only 1 from the pup; the
  // threat to the charge is what brings on combat.
  Dog.AddProtected(Host.AddUnit("pup", "beasts", {6, 5, 0}).Actor);
  TTavrelTransform* Man = Host.AddUnit("man", "people", {7, 5, 0}).Actor;
  Dog.Squad()->Remember(Man, {7, 5, 0}, &Dog);
  TAIDecision Dec;
  Dog.NextAction(Dec);
  EXPECT_EQ(Dog.Alert, alCombat);
  EXPECT_TRUE(Dec.Kind == dkMove || Dec.Kind == dkAttack);
  EXPECT_EQ(Dec.Target, Man);
}

TEST_F(AISelectionTest, FleeingStrikesBackOnlyClose) {
  Host.Unit("r1").Abilities = {MakeAbility("melee", 0, 1.5f, 0)};
  // Without action points flight is impossible, while the strike costs 0. Its reach of 1.5 covers
  // the enemy at distance 1 but not at 2, where the turn just ends.
  Host.Unit("r1").AP = 0;
  TTavrelTransform* E = Host.AddUnit("b1", "blue", {2, 1, 0}).Actor;
  Reds->Remember(E, {2, 1, 0}, A);
  A->Alert = alFleeing;
  TAIDecision Dec;
  A->NextAction(Dec);
  EXPECT_EQ(Dec.Kind, dkAttack);
  Host.Unit("b1").Tile = {3, 1, 0};
  Reds->Remember(E, {3, 1, 0}, A);
  A->NextAction(Dec);
  EXPECT_EQ(Dec.Kind, dkEndTurn);
}

TEST_F(AISelectionTest, PatrolWaitsOneStepAtEveryPoint) {
  A->Patrol.Points = {"1,1", "4,1"};
  A->Patrol.WaitRounds = 1;
  std::vector<std::string> Kinds;
  for (int R = 0; R < 6; ++R) {
    D->Round = R;
    TAIDecision Dec;
    A->NextAction(Dec);
    Kinds.push_back(AITextName(Dec.Kind));
    // The patrol step is not carried out for the test, so the unit is put on the chosen tile here;
    // otherwise the next round would not find it at the point where it waits.
    if (Dec.Kind == dkPatrol) Host.Unit("r1").Tile = Dec.Tile;
  }
  EXPECT_EQ(Kinds, (std::vector<std::string>{"patrol", "endTurn", "patrol", "endTurn", "patrol", "endTurn"}));
  // Calm actions are once a round.
  TAIDecision Dec;
  A->NextAction(Dec);
  EXPECT_EQ(Dec.Kind, dkEndTurn);
}

TEST_F(AISelectionTest, ScheduleEntryWithoutAPlaceActsOnce) {
  A->Schedule.AddEntry(480, "work", "");
  A->Schedule.AddEntry(1200, "sleep", "bed");
  Host.Places["bed"] = {6, 6, 0};
  // Minute 500 lies between 480 and 1200, so "work" applies, and with no place given it is acted
  // out on the agent's own tile. By 1300 "sleep" has taken over.
  Host.Minutes = 500;
  TAIDecision Dec;
  D->Round = 1;
  A->NextAction(Dec);
  EXPECT_EQ(Dec.Kind, dkSchedule);
  EXPECT_EQ(Dec.Text, "work");
  EXPECT_EQ(Dec.Tile, MakeAITile(1, 1, 0));
  // An entry already acted out is not repeated while it stays in force. The later one has the new
  // key "sleep@bed", activity and place joined, so it acts again.
  D->Round = 2;
  A->NextAction(Dec);
  EXPECT_EQ(Dec.Kind, dkEndTurn);
  Host.Minutes = 1300;
  D->Round = 3;
  A->NextAction(Dec);
  EXPECT_EQ(Dec.Kind, dkSchedule);
  EXPECT_EQ(Dec.Tile, MakeAITile(6, 6, 0));
  EXPECT_EQ(A->ScheduleKey, "sleep@bed");
}

}  // namespace
}  // namespace tavrel
