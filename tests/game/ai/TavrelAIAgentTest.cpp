/*
 * Drives agents, squads and their director on an in-memory grid and checks the results through
 * their public state. A test adds units and agents through the host, sets health, tiles, walls or
 * cover there, then calls the director or an agent directly. What one agent learns goes into its
 * squad's memory, which its mates can read, so the squad given to AddAgent matters as much as the
 * faction. Where a test needs a fixed decision, a step hook supplies it. In the real-time tests
 * the director is updated before the agents, because it opens the frame in which they may think.
 */
#include <gtest/gtest.h>

#include "AITestHost.h"

namespace tavrel {
namespace {

using test::TGridHost;

// GoogleTest builds a new fixture object for each test, so changes to the host, the director or
// the squads don't carry over. The three pointers are plain ones: a test that deletes a squad must
// not use its pointer afterwards.
struct AIAgentTest : ::testing::Test {
  TGridHost Host;
  TAIDirector* D = nullptr;
  TAISquad* Reds = nullptr;
  TAISquad* Blues = nullptr;
  void SetUp() override {
    D = &Host.MakeDirector();
    Reds = D->CreateSquad("reds");
    Blues = D->CreateSquad("blues");
    // Red and blue are the one hostile pair. Neutral, green, yellow and beasts start without a
    // relation set here, and the tests that use them depend on that.
    D->Factions().SetRelation("red", "blue", -100);
  }
};

// The hook hands out hold, move, end turn, attack and none in turn. Move and attack are the two
// real actions, hence the expected count of 2.
TEST_F(AIAgentTest, OnlyRealActionsCountInATurn) {
  TAIAgent& A = Host.AddAgent("r1", "red", {1, 1, 0}, Reds);
  int Step = 0;
  const TAIDecisionKind Kinds[] = {dkHold, dkMove, dkEndTurn, dkAttack, dkNone};
  test::SetStepHook(A, [&](TAIAgent& Agent, TAIDecision& Out) {
    Out = Agent.MakeDecision(Kinds[Step % 5], Agent.CurrentTile());
    // Valid is forced on for dkNone, so that the kind has to keep it out of the count and not an
    // invalid decision.
    if (Kinds[Step % 5] == dkNone) Out.Valid = true;
    ++Step;
  });
  ASSERT_TRUE(A.StartTurn());
  TAIDecision Dec;
  for (int I = 0; I < 5; ++I) A.NextAction(Dec);
  EXPECT_EQ(A.TurnActions, 2);
}

// The limit is checked before the agent is asked again: eight moves pass, and the ninth call
// returns a valid dkEndTurn while the hook's own counter stays at 8. Without that limit this hook
// would keep a turn going forever, as it never ends one itself.
TEST_F(AIAgentTest, ActionLimitEndsTheTurn) {
  TAIAgent& A = Host.AddAgent("r1", "red", {1, 1, 0}, Reds);
  int Calls = 0;
  test::SetStepHook(A, [&](TAIAgent& Agent, TAIDecision& Out) {
    ++Calls;
    Out = Agent.MakeDecision(dkMove, Agent.CurrentTile());
  });
  ASSERT_TRUE(A.StartTurn());
  TAIDecision Dec;
  for (int I = 0; I < 8; ++I) {
    A.NextAction(Dec);
    EXPECT_EQ(Dec.Kind, dkMove);
  }
  A.NextAction(Dec);
  EXPECT_EQ(Dec.Kind, dkEndTurn);
  EXPECT_TRUE(Dec.Valid);
  EXPECT_EQ(Calls, 8);
  EXPECT_EQ(A.TurnActions, 8);
  // A new turn clears the count, otherwise the agent would have no actions left after its first
  // full turn.
  ASSERT_TRUE(A.StartTurn());
  EXPECT_EQ(A.TurnActions, 0);
}

TEST_F(AIAgentTest, StartTurnNeedsEverything) {
  TAIAgent& A = Host.AddAgent("r1", "red", {1, 1, 0}, Reds);
  EXPECT_TRUE(A.StartTurn());
  Host.Unit("r1").Health = 0;
  EXPECT_FALSE(A.StartTurn());
  // Health is restored first, so the missing profile is the one remaining reason for the refusal
  // below.
  Host.Unit("r1").Health = 5;
  A.SetProfile(nullptr);
  EXPECT_FALSE(A.StartTurn());
}

TEST_F(AIAgentTest, Grudges) {
  TAIAgent& A = Host.AddAgent("r1", "red", {1, 1, 0}, Reds);
  TTavrelTransform* X = Host.AddUnit("x", "neutral", {5, 5, 0}).Actor;
  TTavrelTransform* Y = Host.AddUnit("y", "neutral", {6, 5, 0}).Actor;
  // Repeated grudges against one actor add up in a single entry and stop at 1: 0.8 + 0.5 would be
  // 1.3.
  A.AddGrudge(X, 0.8f, false);
  A.AddGrudge(X, 0.5f, false);
  EXPECT_EQ(A.GrudgeValue(X), 1.0f);
  EXPECT_EQ(A.Grudges[0]->Name, "x");
  A.AddGrudge(Y, 0.4f, true);
  // A grudge against oneself or against null is dropped without an error, so just the entries for
  // X and Y remain.
  A.AddGrudge(A.Actor(), 1, false);
  A.AddGrudge(nullptr, 1, false);
  EXPECT_EQ(A.Grudges.size(), 2u);
  // Decay subtracts a fixed amount per call: 1.0 becomes 0.5 and then 0.0. Halving would leave
  // 0.25 after the second call, and the entry would stay in the list.
  A.Profile()->SetGrudgeDecay(0.5f);
  A.DecayGrudges();
  EXPECT_EQ(A.GrudgeValue(X), 0.5f);
  A.DecayGrudges();
  EXPECT_EQ(A.GrudgeValue(X), 0.0f);  // exactly 0: deleted
  EXPECT_EQ(A.Grudges.size(), 1u);
  // Y's grudge was added as permanent, so ten more decays leave it at 0.4. It also makes a neutral
  // unit an enemy, with no change to the faction relation.
  for (int I = 0; I < 10; ++I) A.DecayGrudges();
  EXPECT_FLOAT_EQ(A.GrudgeValue(Y), 0.4f);
  EXPECT_TRUE(A.IsEnemy(Y));
  delete Y;  // a freed actor takes its grudge along
  EXPECT_TRUE(A.Grudges.empty());
}

TEST_F(AIAgentTest, EnemiesAndAnimals) {
  TAIAgent& A = Host.AddAgent("r1", "red", {1, 1, 0}, Reds);
  // The wolf has no squad, so its judgement of enemies has to work from profile and relations
  // alone.
  TAIAgent& Wolf = Host.AddAgent("wolf", "beasts", {2, 1, 0}, nullptr, "animal_aggressive");
  TTavrelTransform* B = Host.AddUnit("b1", "blue", {5, 5, 0}).Actor;
  TTavrelTransform* N = Host.AddUnit("n1", "neutral", {5, 6, 0}).Actor;
  EXPECT_TRUE(A.IsEnemy(B));
  EXPECT_FALSE(A.IsEnemy(N));
  EXPECT_FALSE(A.IsEnemy(A.Actor()));
  EXPECT_FALSE(A.IsEnemy(nullptr));
  EXPECT_TRUE(Wolf.IsEnemy(N));  // neutral counts as a threat to animals
  Wolf.Profile()->SetThreatFromNeutral(false);
  EXPECT_FALSE(Wolf.IsEnemy(N));
  // A friendly relation outweighs the neutral threat setting: that setting is switched on again
  // below, and the unit still doesn't count as an enemy.
  D->Factions().SetRelation("beasts", "neutral", 50);
  Wolf.Profile()->SetThreatFromNeutral(true);
  EXPECT_FALSE(Wolf.IsEnemy(N));
}

// Walks up the order of precedence, with each later source overriding the ones before it: current
// tile, home, anchor, middle of the protected units, master. Earlier sources stay set, so a wrong
// order would show at once.
TEST_F(AIAgentTest, GuardPointRoundsHalvesToEven) {
  TAIAgent& A = Host.AddAgent("r1", "red", {5, 5, 0}, Reds);
  EXPECT_FALSE(A.HasGuardPoint());
  EXPECT_EQ(A.GuardPoint(), MakeAITile(5, 5, 0));
  A.SetHomeText("3,4");
  EXPECT_TRUE(A.HasGuardPoint());
  EXPECT_EQ(A.GuardPoint(), MakeAITile(3, 4, 0));
  A.SetAnchorText("7,7,0");
  EXPECT_EQ(A.GuardPoint(), MakeAITile(7, 7, 0));
  A.AddProtected(Host.AddUnit("p1", "red", {0, 0, 0}).Actor);
  A.AddProtected(Host.AddUnit("p2", "red", {1, 0, 0}).Actor);
  // The middle of x = 0 and x = 1 is 0.5, which goes to the even 0. Rounding halves up would give
  // tile 1.
  EXPECT_EQ(A.GuardPoint(), MakeAITile(0, 0, 0));
  A.AddProtected(Host.AddUnit("p3", "red", {2, 3, 0}).Actor);
  // With the third unit the averages are whole: x = (0 + 1 + 2) / 3 = 1 and y = (0 + 0 + 3) / 3 =
  // 1.
  EXPECT_EQ(A.GuardPoint(), MakeAITile(1, 1, 0));
  TAIAgent& M = Host.AddAgent("master", "red", {9, 9, 0}, Reds);
  A.SetMaster(&M);
  EXPECT_EQ(A.GuardPoint(), MakeAITile(9, 9, 0));
}

TEST_F(AIAgentTest, TileTexts) {
  TAIAgent& A = Host.AddAgent("r1", "red", {5, 5, 0}, Reds);
  // Spaces around the numbers are ignored and a missing third number means layer 0. HomeText
  // writes the full form back, so the text read isn't the text that was set.
  A.SetHomeText("  3 , 4 ");
  EXPECT_TRUE(A.HasHome);
  EXPECT_EQ(A.Home, MakeAITile(3, 4, 0));
  EXPECT_EQ(A.HomeText(), "3,4,0");
  // A blank text clears the home and isn't an error, unlike the single number below, which throws
  // and leaves the anchor unset.
  A.SetHomeText("   ");
  EXPECT_FALSE(A.HasHome);
  EXPECT_EQ(A.HomeText(), "");
  EXPECT_THROW(A.SetAnchorText("1"), EAIError);
  EXPECT_FALSE(A.HasAnchor);
}

TEST_F(AIAgentTest, RulesScheduleAndPatrol) {
  // Does the least a rule must do. The test looks at list order and readiness, not at matching or
  // at the decision built.
  struct TRule : TAIRule {
    bool Matches(TAIAgent&) override { return true; }
    void BuildDecision(TAIDecision&, TAIAgent&) override {}
  };
  TAIAgent& A = Host.AddAgent("r1", "red", {5, 5, 0}, Reds);
  // The first element names std::pair and thereby fixes the type of the whole list; the others are
  // converted to it.
  for (auto [P, N] : {std::pair{1, "a"}, {5, "b"}, {1, "c"}, {5, "d"}, {3, "e"}}) {
    auto R = std::make_unique<TRule>();
    R->Priority = P;
    R->Name = N;
    A.AddRule(std::move(R));
  }
  std::string Order;
  for (auto& R : A.RuleList) Order += R->Name;
  // Higher priority comes first and equal priorities keep the order in which they were added: b
  // and d (5), e (3), a and c (1).
  EXPECT_EQ(Order, "bdeac");
  TRule R;
  // A rule that hasn't fired yet is ready at once. After firing in round 0 with a cooldown of 2,
  // it is blocked in round 1 and ready in round 2. Once together with Fired blocks it whatever the
  // round.
  R.Cooldown = 2;
  EXPECT_TRUE(R.IsReady(0));
  R.LastFired = 0;
  EXPECT_FALSE(R.IsReady(1));
  EXPECT_TRUE(R.IsReady(2));
  R.Once = true;
  R.Fired = true;
  EXPECT_FALSE(R.IsReady(100));

  // Entries are added out of order on purpose. A minute before the first start of the day belongs
  // to the last entry, as if the day before were still running, so minute 100 gives the entry from
  // 1439 and, once that is removed, the one from 1200. A start minute belongs to its own entry, as
  // 480 shows.
  TAISchedule S;
  S.AddEntry(1200, "sleep", "bed");
  S.AddEntry(480, "work", "forge");
  S.AddEntry(5000, "late", "");
  TAIScheduleEntry E;
  ASSERT_TRUE(S.EntryAt(100, E));
  EXPECT_EQ(E.Activity, "late");  // clamped to 1439, the last entry of the day before
  S.Entries.pop_back();
  ASSERT_TRUE(S.EntryAt(100, E));
  EXPECT_EQ(E.FromMinute, 1200);
  ASSERT_TRUE(S.EntryAt(480, E));
  EXPECT_EQ(E.Activity, "work");
  EXPECT_FALSE(TAISchedule().EntryAt(5, E));

  Host.Places["well"] = MakeAITile(2, 2, 0);
  TAIPatrol P;
  // A point is either a place name, trimmed before the host is asked, or a tile text. The tile
  // text in point 3 works even without a host.
  P.Points = {" well ", "4,5", "nowhere", "1,2,3"};
  TAITile T;
  EXPECT_TRUE(P.PointTile(&Host, 0, T));
  EXPECT_EQ(T, MakeAITile(2, 2, 0));
  EXPECT_TRUE(P.PointTile(&Host, 1, T));
  EXPECT_EQ(T, MakeAITile(4, 5, 0));
  // An unknown name returns false and also resets T, so the tile of the previous point can't be
  // mistaken for a result.
  EXPECT_FALSE(P.PointTile(&Host, 2, T));
  EXPECT_EQ(T, MakeAITile(0, 0, 0));
  EXPECT_TRUE(P.PointTile(nullptr, 3, T));
  EXPECT_FALSE(P.PointTile(&Host, 4, T));
  EXPECT_FALSE(P.PointTile(&Host, -1, T));
}

TEST_F(AIAgentTest, ThinkBudgetAndStagger) {
  D->SetMode(dmRealTime);
  // A very long round keeps round changes out of the updates below, which should differ in
  // thinking alone.
  D->RoundLength = 1000;
  std::vector<TAIAgent*> Agents;
  for (int I = 0; I < 20; ++I) {
    TAIAgent& A = Host.AddAgent("a" + std::to_string(I), "red", {I % 10, I / 10, 0}, Reds);
    Agents.push_back(&A);
  }
  // Eight phases: the ninth agent starts like the first.
  EXPECT_FLOAT_EQ(Agents[0]->RtTimer, 0.125f * 0.25f);
  // The step is 0.125 * 0.25 = 0.03125. The first agent starts at one step, the seventh at seven,
  // and the eighth wraps round to 0, so the ninth gets one step again.
  EXPECT_FLOAT_EQ(Agents[8]->RtTimer, Agents[0]->RtTimer);
  EXPECT_FLOAT_EQ(Agents[6]->RtTimer, 7 * 0.125f * 0.25f);
  EXPECT_FLOAT_EQ(Agents[7]->RtTimer, 0.0f);
  int Decisions = 0;
  for (TAIAgent* A : Agents) {
    A->RtTimer = 1.0f;  // all due
    // The delegate's type is taken from the member itself, so it needn't be written out here. The
    // same form is used for the other callbacks in these tests.
    A->OnDecision = std::remove_reference_t<decltype(A->OnDecision)>::FromCallable(nullptr, [&](TAIAgent*, const TAIDecision&) { ++Decisions; });
    test::SetStepHook(*A, [](TAIAgent& Agent, TAIDecision& Out) { Out = Agent.MakeDecision(dkMove, {0, 0, 0}); });
  }
  // The director goes first, because its update renews the number of agents that may think in this
  // frame.
  D->Update(0.01f);
  TRemoveRequest Remove = rtNone;
  for (TAIAgent* A : Agents) A->Update(0.01f, Remove);
  EXPECT_EQ(Decisions, 8);
  // An agent that found the budget used up keeps its time and is still due: 20 - 8 = 12. If its
  // timer were cleared, it would lose its place and could wait much longer.
  int Waiting = 0;
  for (TAIAgent* A : Agents)
    if (A->RtTimer > 0.5f) ++Waiting;
  EXPECT_EQ(Waiting, 12);
  D->Update(0.01f);
  for (TAIAgent* A : Agents) A->Update(0.01f, Remove);
  EXPECT_EQ(Decisions, 16);
  // Zero means no limit, not no thinking: the four agents still waiting all decide in this frame,
  // which brings the total from 16 to 20.
  D->MaxThinksPerFrame = 0;
  D->Update(0.01f);
  for (TAIAgent* A : Agents) A->Update(0.01f, Remove);
  EXPECT_EQ(Decisions, 20);
}

TEST_F(AIAgentTest, RealTimeBusyAndRounds) {
  D->SetMode(dmRealTime);
  TAIAgent& A = Host.AddAgent("r1", "red", {1, 1, 0}, Reds);
  test::SetStepHook(A, [](TAIAgent& Agent, TAIDecision& Out) { Out = Agent.MakeDecision(dkMove, {2, 2, 0}); });
  // Clears the staggered start time, so that the first decision depends on the 0.3 below and
  // nothing else.
  A.RtTimer = 0;
  TRemoveRequest Remove = rtNone;
  D->Update(0.3f);
  A.Update(0.3f, Remove);
  EXPECT_TRUE(A.Busy);
  EXPECT_EQ(A.LastDecision.Kind, dkMove);
  // Nobody reports the move as done, so the agent stays busy. After 7.0 the timeout hasn't passed
  // yet; with 1.5 more it has, and the agent takes a new decision with BusyTime back at 0.
  A.Update(7.0f, Remove);
  EXPECT_TRUE(A.Busy);
  A.Update(1.5f, Remove);  // the busy timeout passed: decides again
  EXPECT_TRUE(A.Busy);
  EXPECT_EQ(A.BusyTime, 0.0f);
  EXPECT_EQ(D->Round, 0);
  // One long update can pass several rounds and keeps the rest: 0.3 + 2.5 = 2.8 gives two rounds
  // and 0.8 left over.
  D->Update(2.5f);
  EXPECT_EQ(D->Round, 2);
  EXPECT_NEAR(D->RoundTimer, 0.8f, 1e-5);
  // Changing the mode clears the director's timer and the agents' timers, so no leftover time
  // shows up after a later change back.
  D->SetMode(dmTurnBased);
  EXPECT_EQ(D->RoundTimer, 0.0f);
  EXPECT_EQ(A.RtTimer, 0.0f);
}

TEST_F(AIAgentTest, MemoryAgesOut) {
  TAIAgent& A = Host.AddAgent("r1", "red", {1, 1, 0}, Reds);
  TTavrelTransform* B = Host.AddUnit("b1", "blue", {9, 9, 0}).Actor;
  D->Round = 5;
  Reds->Remember(B, {9, 9, 0}, &A);
  EXPECT_EQ(Reds->VisibleCount(), 1);
  Host.Unit("b1").Tile = {-50, -50, 0};  // out of sight: no new sightings
  // The sighting is from round 5. It is kept up to round 15, at an age of 10, and is gone in round
  // 16. StartRound takes away Visible at once, but the memory itself stays.
  while (D->Round < 15) {
    D->StartRound();
    ASSERT_NE(Reds->FindMemory(B), nullptr) << D->Round;
    EXPECT_FALSE(Reds->FindMemory(B)->Visible);
  }
  D->StartRound();
  EXPECT_EQ(D->Round, 16);
  EXPECT_EQ(Reds->FindMemory(B), nullptr);
}

TEST_F(AIAgentTest, AttackDropsRelationOnce) {
  TAIAgent& A = Host.AddAgent("g1", "green", {1, 1, 0}, Reds);
  TTavrelTransform* Y = Host.AddUnit("y1", "yellow", {3, 1, 0}).Actor;
  // ReportAttack takes the attacker first and the victim second, whereas ReportDeath takes the
  // dead unit first.
  D->ReportAttack(Y, A.Actor());
  EXPECT_EQ(D->Factions().Relation("green", "yellow"), -60);
  EXPECT_TRUE(D->Factions().IsHostile("green", "yellow"));
  // Neither a second attack nor one in the other direction lowers the relation again, otherwise a
  // single fight would push it down blow by blow.
  D->ReportAttack(Y, A.Actor());
  D->ReportAttack(A.Actor(), Y);
  EXPECT_EQ(D->Factions().Relation("green", "yellow"), -60);
  EXPECT_EQ(A.GrudgeValue(Y), 1.0f);
  // The attack itself puts the attacker into the squad's memory. No agent has seen it, so the list
  // of observers is empty.
  ASSERT_NE(Reds->FindMemory(Y), nullptr);
  EXPECT_TRUE(Reds->FindMemory(Y)->SeenBy.empty());
  EXPECT_EQ(A.Alert, alCombat);
}

// A hit from an ally causes neither a grudge nor an alarm. Once the victim is berserk, the same
// report counts in full.
TEST_F(AIAgentTest, FriendlyFireAndBerserk) {
  TAIAgent& A = Host.AddAgent("r1", "red", {1, 1, 0}, Reds);
  TAIAgent& B = Host.AddAgent("r2", "red", {2, 1, 0}, Reds);
  D->ReportAttack(B.Actor(), A.Actor());
  EXPECT_EQ(A.GrudgeValue(B.Actor()), 0.0f);
  EXPECT_EQ(A.Alert, alCalm);
  A.Berserk = true;
  D->ReportAttack(B.Actor(), A.Actor());
  EXPECT_EQ(A.GrudgeValue(B.Actor()), 1.0f);
}

// The victim searches around its own tile, not the attacker's, and the squad gets no memory entry.
// Either would give away where the invisible unit stands.
TEST_F(AIAgentTest, InvisibleAttackerMakesTheVictimSearch) {
  TAIAgent& A = Host.AddAgent("r1", "red", {1, 1, 0}, Reds);
  Host.AddUnit("ghost", "blue", {6, 6, 0}).Invisible = true;
  D->ReportAttack(Host.Unit("ghost").Actor, A.Actor());
  EXPECT_EQ(A.Alert, alSearching);
  EXPECT_TRUE(A.HasInvestigate);
  EXPECT_EQ(A.Investigate, MakeAITile(1, 1, 0));
  EXPECT_EQ(Reds->FindMemory(Host.Unit("ghost").Actor), nullptr);
}

TEST_F(AIAgentTest, NoisesAndAllies) {
  TAIAgent& A = Host.AddAgent("r1", "red", {1, 1, 0}, Reds);
  TAIAgent& B = Host.AddAgent("b1", "blue", {8, 8, 0}, Blues);
  TTavrelTransform* Friend = Host.AddUnit("r9", "red", {0, 0, 0}).Actor;
  D->ReportNoise({1, 5, 0}, 1.0f, Friend);
  EXPECT_EQ(A.Alert, alCalm);  // an ally's noise
  EXPECT_EQ(B.Alert, alSuspicious);
  // A noise without a source belongs to nobody, so the test for allies doesn't apply and A reacts.
  D->ReportNoise({1, 5, 0}, 1.0f, nullptr);
  EXPECT_EQ(A.Alert, alSuspicious);
  EXPECT_EQ(A.Investigate, MakeAITile(1, 5, 0));
  // Twice the hearing range with loudness 2.
  A.SetAlertLevel(alCalm);
  A.Profile()->SetHearingRange(3);
  // The reach is 3 * 2 = 6 tiles from (1, 1): a noise at (1, 7) is 6 away and is heard, one at (1,
  // 8) is 7 away and isn't.
  D->ReportNoise({1, 7, 0}, 2.0f, nullptr);
  EXPECT_EQ(A.Alert, alSuspicious);
  A.SetAlertLevel(alCalm);
  D->ReportNoise({1, 8, 0}, 2.0f, nullptr);
  EXPECT_EQ(A.Alert, alCalm);
  // Searching or in combat: ignored.
  A.SetAlertLevel(alSearching);
  // This tile differs from the noise below, so a noise that was wrongly accepted would show as a
  // changed target.
  A.Investigate = {0, 0, 0};
  D->ReportNoise({1, 2, 0}, 1.0f, nullptr);
  EXPECT_EQ(A.Investigate, MakeAITile(0, 0, 0));
}

TEST_F(AIAgentTest, FearfulAnimalsPanic) {
  TAIAgent& Deer = Host.AddAgent("deer", "beasts", {5, 5, 0}, Reds, "animal_skittish");
  Deer.Profile()->SetFear(0.7f);
  // The noise is three tiles away along y, so the direction from it to the deer is (0, 3), or (0,
  // 1) at unit length. The panic begins in round 0 and reaches the whole squad through Reds, not
  // just the deer.
  Deer.HearNoise({5, 2, 0}, 1.0f);
  EXPECT_EQ(Deer.Alert, alFleeing);
  EXPECT_TRUE(Reds->IsPanicking());
  EXPECT_EQ(Reds->PanicUntilRound, 3);
  EXPECT_FLOAT_EQ(Reds->FleeDirX, 0.0f);
  EXPECT_FLOAT_EQ(Reds->FleeDirY, 1.0f);
}

TEST_F(AIAgentTest, Perception) {
  TAIAgent& A = Host.AddAgent("r1", "red", {0, 0, 0}, Reds);
  // A full circle takes facing out of the test; what remains is range, walls and invisibility.
  A.Profile()->SetSightAngle(360);
  Host.AddUnit("b1", "blue", {5, 0, 0});
  Host.AddUnit("b2", "blue", {0, 5, 0}).Invisible = true;
  Host.AddUnit("b3", "blue", {5, 5, 0});
  // The wall stands on the diagonal between the agent and b3.
  Host.Walls[TileKey({3, 3, 0})] = true;
  Host.AddUnit("far", "blue", {9, 9, 0});
  A.Profile()->SetSightRange(8);
  A.Perceive();
  EXPECT_NE(Reds->FindMemory(Host.Unit("b1").Actor), nullptr);
  EXPECT_EQ(Reds->FindMemory(Host.Unit("b2").Actor), nullptr);  // invisible
  EXPECT_EQ(Reds->FindMemory(Host.Unit("b3").Actor), nullptr);  // behind the wall
  EXPECT_EQ(Reds->FindMemory(Host.Unit("far").Actor), nullptr);
  // Telepathy finds the invisible b2 at distance 5. The range is raised after the first checks,
  // since an entry once in memory would spoil them.
  A.Profile()->SetTelepathyRange(5.5f);
  A.Perceive();
  EXPECT_NE(Reds->FindMemory(Host.Unit("b2").Actor), nullptr);
  Host.Unit("far").Magical = true;
  // The far unit is about 12.7 tiles away in a straight line, outside the sight range of 8 but
  // within 13.
  A.Profile()->SetSensesMagicRange(13);
  A.Perceive();
  EXPECT_NE(Reds->FindMemory(Host.Unit("far").Actor), nullptr);
  // Three rounds of perception by the same agent leave it listed once as an observer.
  EXPECT_EQ(Reds->FindMemory(Host.Unit("b1").Actor)->SeenBy.size(), 1u);
}

TEST_F(AIAgentTest, ShareKnowledge) {
  TAIAgent& A = Host.AddAgent("r1", "red", {0, 0, 0}, Reds);
  TAIAgent& B = Host.AddAgent("r2", "red", {1, 0, 0}, Reds);
  TTavrelTransform* E = Host.AddUnit("b1", "blue", {5, 5, 0}).Actor;
  Reds->Remember(E, {5, 5, 0}, &B);
  EXPECT_EQ(A.KnownEnemyCount(), 1);
  // The memory stays in the squad, but without sharing an agent counts just the entries it
  // observed itself. B is the observer here, so A knows nothing.
  D->ShareKnowledge = false;
  EXPECT_EQ(A.KnownEnemyCount(), 0);
  EXPECT_EQ(B.KnownEnemyCount(), 1);
  float Dist = 0;
  EXPECT_EQ(A.NearestEnemy(Dist), nullptr);
  // With no enemy found, the distance is the largest float, so a comparison for "nearer than"
  // fails by itself.
  EXPECT_EQ(Dist, 3.4028235e38f);
  EXPECT_EQ(B.NearestEnemy(Dist), E);
  EXPECT_FLOAT_EQ(Dist, Host.Distance({1, 0, 0}, {5, 5, 0}));
}

TEST_F(AIAgentTest, AlertTable) {
  TAIAgent& A = Host.AddAgent("r1", "red", {0, 0, 0}, Reds);
  TAIAgent& Mate = Host.AddAgent("r2", "red", {1, 0, 0}, Reds);
  TTavrelTransform* E = Host.AddUnit("b1", "blue", {5, 5, 0}).Actor;
  std::vector<std::pair<TAIAlertLevel, TAIAlertLevel>> Changes;
  A.OnAlertChange = std::remove_reference_t<decltype(A.OnAlertChange)>::FromCallable(nullptr, [&](TAIAgent*, TAIAlertLevel O, TAIAlertLevel N) { Changes.push_back({O, N}); });
  // Calm, enemy known: combat, the whole squad alerted.
  Reds->Remember(E, {5, 5, 0}, &A);
  // The alarm goes from calm straight to combat in one change and takes the squad mate along,
  // though the mate hasn't updated itself.
  A.UpdateAlert();
  EXPECT_EQ(A.Alert, alCombat);
  EXPECT_EQ(Mate.Alert, alCombat);
  ASSERT_EQ(Changes.size(), 1u);
  EXPECT_EQ(A.CalmActedRound, -1000000);
  // Combat, none known, some memory: searching at the latest tile.
  Host.Unit("b1").Tile = {-50, -50, 0};
  D->StartRound();
  A.UpdateAlert();
  EXPECT_EQ(A.Alert, alSearching);
  // The search starts at the last remembered tile, not at the unit's true position, which is now
  // (-50, -50).
  EXPECT_EQ(A.SearchCenter, MakeAITile(5, 5, 0));
  EXPECT_TRUE(A.HasInvestigate);
  // Searching: more than SearchRounds rounds gives suspicious.
  const int32_t Since = A.AlertSince;
  for (int I = 0; I < 5; ++I) {
    // The round is raised by hand, because StartRound would also age the squad's memory.
    D->Round++;
    A.UpdateAlert();
    EXPECT_EQ(A.Alert, alSearching);
  }
  D->Round = Since + 6;
  A.UpdateAlert();
  EXPECT_EQ(A.Alert, alSuspicious);
  // Suspicious since round 10 becomes calm at round 14, not 13.
  D->Round = 10;
  // Passing through calm makes the next call a real change of level, so the waiting time counts
  // from round 10.
  A.SetAlertLevel(alCalm);
  A.SetAlertLevel(alSuspicious);
  D->Round = 13;
  A.UpdateAlert();
  EXPECT_EQ(A.Alert, alSuspicious);
  D->Round = 14;
  A.UpdateAlert();
  EXPECT_EQ(A.Alert, alCalm);
  EXPECT_FALSE(A.HasInvestigate);
  // Combat without memory: suspicious.
  TAIAgent& Lone = Host.AddAgent("r3", "red", {2, 0, 0}, Blues);
  // Lone is a red agent placed in Blues because that squad has no memories; in Reds the entry for
  // the enemy would lead it to search instead.
  Lone.SetAlertLevel(alCombat);
  Lone.UpdateAlert();
  EXPECT_EQ(Lone.Alert, alSuspicious);
}

TEST_F(AIAgentTest, FleeingAndHealing) {
  TAIAgent& A = Host.AddAgent("r1", "red", {0, 0, 0}, Reds);
  TTavrelTransform* E = Host.AddUnit("b1", "blue", {5, 5, 0}).Actor;
  A.Profile()->SetFleeLifeFraction(0.3f);
  Host.Unit("r1").Health = 2;
  Reds->Remember(E, {5, 5, 0}, &A);
  A.UpdateAlert();
  EXPECT_EQ(A.Alert, alFleeing);
  // Stopping has its own limit: 5.9 still flees and 6 returns to combat, as the enemy is still
  // remembered.
  Host.Unit("r1").Health = 5.9f;
  A.UpdateAlert();
  EXPECT_EQ(A.Alert, alFleeing);
  Host.Unit("r1").Health = 6;
  A.UpdateAlert();
  EXPECT_EQ(A.Alert, alCombat);
  // Fearless agents never want to flee.
  Host.Unit("r1").Health = 1;
  // With health at 1 the life fraction alone would call for flight, so this setting must override
  // it.
  A.Profile()->SetFearless(true);
  EXPECT_FALSE(A.WantsToFlee());
}

TEST_F(AIAgentTest, PhasesNeverGoDown) {
  TAIAgent& A = Host.AddAgent("boss", "red", {0, 0, 0}, Reds, "magic_dragon");
  // The thresholds are parts of full health. Health 5 passes the first, 2 passes the second, and
  // healing to 10 doesn't undo either. The callback reports the two rises and nothing for the
  // healing.
  A.Profile()->SetPhaseThresholdsText("0.66;0.33");
  std::vector<int32_t> Phases;
  A.OnPhaseChange = std::remove_reference_t<decltype(A.OnPhaseChange)>::FromCallable(nullptr, [&](TAIAgent*, int32_t P) { Phases.push_back(P); });
  Host.Unit("boss").Health = 5;
  A.Think();
  EXPECT_EQ(A.Phase, 1);
  Host.Unit("boss").Health = 2;
  A.Think();
  EXPECT_EQ(A.Phase, 2);
  Host.Unit("boss").Health = 10;
  A.Think();
  EXPECT_EQ(A.Phase, 2);
  EXPECT_EQ(Phases, (std::vector<int32_t>{1, 2}));
}

TEST_F(AIAgentTest, MasterLossBerserkAndVanish) {
  TAIAgent& Master = Host.AddAgent("mage", "red", {0, 0, 0}, Reds);
  TAIAgent& Demon = Host.AddAgent("demon", "red", {1, 0, 0}, Reds, "magic_demon");
  TAIAgent& Imp = Host.AddAgent("imp", "red", {2, 0, 0}, Reds, "magic_elemental");
  TAIAgent& Pet = Host.AddAgent("pet", "red", {3, 0, 0}, Reds);
  // Three servants of one master differ in the bond that their preset brings, so one death leads
  // to three outcomes: berserk, vanishing and plain freedom.
  Demon.SetMaster(&Master);
  Imp.SetMaster(&Master);
  Pet.SetMaster(&Master);
  int Dismissed = 0;
  Imp.OnDismiss = std::remove_reference_t<decltype(Imp.OnDismiss)>::FromCallable(nullptr, [&](TAIAgent*) { ++Dismissed; });
  TTavrelTransform* Killer = Host.AddUnit("b1", "blue", {5, 5, 0}).Actor;
  Host.Unit("mage").Health = 0;
  // The report just marks the servants. What follows from the loss happens when each of them next
  // thinks or starts a turn.
  D->ReportDeath(Master.Actor(), Killer);
  EXPECT_TRUE(Demon.MasterLost);
  Demon.Think();
  EXPECT_TRUE(Demon.Berserk);
  // The demon gets a faction and a squad of its own, named after it, so the old squad's knowledge
  // and friendships no longer apply, and the hostility holds in both directions.
  EXPECT_EQ(Demon.FactionOverride, "!demon");
  EXPECT_EQ(Demon.Alert, alCombat);
  ASSERT_NE(Demon.Squad(), nullptr);
  EXPECT_EQ(Demon.Squad()->SquadName(), "!demon");
  EXPECT_EQ(Demon.Master(), nullptr);
  EXPECT_TRUE(Demon.IsEnemy(Pet.Actor()));  // its former allies
  EXPECT_TRUE(Pet.IsEnemy(Demon.Actor()));
  EXPECT_TRUE(Imp.StartTurn() == false);  // vanishes: queued for dismissal
  EXPECT_TRUE(Imp.Dismiss);
  // Dismissal waits for the director's update, so the agent isn't removed in the middle of its own
  // turn. No time needs to pass for it.
  D->Update(0.0f);
  EXPECT_EQ(Dismissed, 1);
  EXPECT_FALSE(Imp.Dismiss);
  Pet.Think();  // no bond: free, nothing more
  EXPECT_EQ(Pet.Master(), nullptr);
  EXPECT_FALSE(Pet.Berserk);
}

TEST_F(AIAgentTest, ProtectorsHoldAGrudgeAgainstTheKiller) {
  TAIAgent& Guard = Host.AddAgent("guard", "red", {0, 0, 0}, Reds);
  TTavrelTransform* Child = Host.AddUnit("child", "red", {1, 0, 0}).Actor;
  TTavrelTransform* Killer = Host.AddUnit("b1", "blue", {5, 5, 0}).Actor;
  Guard.AddProtected(Child);
  // Planted without an observer, to check that a death also removes the dead unit from the squad's
  // memory.
  Reds->Remember(Child, {1, 0, 0}, nullptr);
  D->ReportDeath(Child, Killer);
  EXPECT_TRUE(Guard.Protect.empty());
  EXPECT_EQ(Guard.GrudgeValue(Killer), 1.0f);
  EXPECT_TRUE(Guard.Grudges[0]->Permanent);
  EXPECT_EQ(Reds->FindMemory(Child), nullptr);
}

TEST_F(AIAgentTest, AgentsThatServeEachOtherForgetTheOneFreedFirst) {
  // Each order of leaving and freeing: the one left behind never holds a freed master.
  for (const bool DropFirst : {false, true}) {
    SCOPED_TRACE(DropFirst);
    // The host lives through both passes, so the names differ to keep the units apart.
    TAIAgent& A = Host.AddAgent(DropFirst ? "a2" : "a1", "red", {0, 0, 0}, Reds);
    TAIAgent* B = &Host.AddAgent(DropFirst ? "b2" : "b1", "red", {1, 0, 0}, Reds);
    A.SetMaster(B);
    B->SetMaster(&A);
    if (DropFirst) {
      // Two agents may serve each other, so there are two separate links. Ending B's service must
      // not also remove the link by which A learns that B is freed.
      B->SetMaster(nullptr);  // A still serves B
      EXPECT_EQ(A.Master(), B);
    }
    delete B;
    EXPECT_EQ(A.Master(), nullptr);
    EXPECT_TRUE(A.MasterLost);
  }
  // Freed while serving each other, as a saved battle may restore them.
  TAIAgent* C = &Host.AddAgent("c1", "red", {2, 0, 0}, Reds);
  TAIAgent* E = &Host.AddAgent("c2", "red", {3, 0, 0}, Reds);
  C->SetMaster(E);
  E->SetMaster(C);
  delete C;
  EXPECT_EQ(E->Master(), nullptr);
  // E outlives C and is freed second; a master pointer left in it would lead to freed memory here.
  delete E;
}

TEST_F(AIAgentTest, FreedObjectsLeaveEveryList) {
  TAIAgent& A = Host.AddAgent("r1", "red", {0, 0, 0}, Reds);
  TAIAgent* B = &Host.AddAgent("r2", "red", {1, 0, 0}, Reds);
  TTavrelTransform* E = Host.AddUnit("b1", "blue", {5, 5, 0}).Actor;
  // B is entered as observer, squad member and master before it is freed, so one delete tests all
  // those places. The memory of E itself survives and just loses its observer.
  Reds->Remember(E, {5, 5, 0}, B);
  Reds->SetPriorityTarget(E);
  A.SetMaster(B);
  EXPECT_EQ(Reds->Members().size(), 2u);
  delete B;
  EXPECT_EQ(Reds->Members().size(), 1u);
  EXPECT_TRUE(Reds->FindMemory(E)->SeenBy.empty());
  EXPECT_EQ(A.Master(), nullptr);
  EXPECT_TRUE(A.MasterLost);
  EXPECT_EQ(D->Agents().size(), 1u);
  delete E;
  EXPECT_EQ(Reds->FindMemory(E), nullptr);
  EXPECT_EQ(Reds->PriorityTarget(), nullptr);
  delete A.Profile();
  EXPECT_EQ(A.Profile(), nullptr);
  // The squad goes; its members forget it.
  delete Reds;
  EXPECT_EQ(A.Squad(), nullptr);
  EXPECT_EQ(D->FindSquad("reds"), nullptr);
}

TEST_F(AIAgentTest, SquadOperations) {
  TAIAgent& A = Host.AddAgent("r1", "red", {0, 0, 0}, Reds);
  TAIAgent& B = Host.AddAgent("r2", "red", {1, 0, 0}, Reds);
  B.Profile()->SetMemoryRounds(14);
  // An agent belongs to one squad at a time: joining Blues takes it out of Reds. The squad also
  // takes over the member's longer memory of 14 rounds.
  Blues->AddMember(&B);
  EXPECT_EQ(B.Squad(), Blues);
  EXPECT_EQ(Reds->Members().size(), 1u);
  EXPECT_EQ(Blues->MemoryRounds, 14);
  Reds->AddMember(&B);
  EXPECT_EQ(Reds->Leader(), &A);
  Host.Unit("r1").Health = 0;
  // The leader is the first living member, so it passes to B without any call when A's health
  // reaches 0.
  EXPECT_EQ(Reds->Leader(), &B);
  EXPECT_EQ(Reds->AliveCount(), 1);
  Reds->ReserveTile({3, 3, 0});
  EXPECT_TRUE(Reds->IsReserved({3, 3, 0}));
  EXPECT_FALSE(Reds->IsReserved({3, 3, 1}));
  TTavrelTransform* E1 = Host.AddUnit("b1", "blue", {5, 5, 0}).Actor;
  TTavrelTransform* E2 = Host.AddUnit("b2", "blue", {6, 5, 0}).Actor;
  D->Round = 3;
  Reds->Remember(E1, {5, 5, 0}, nullptr);
  D->Round = 4;
  Reds->Remember(E2, {6, 5, 0}, nullptr);
  // Seeing E1 again updates its entry in place. It shares round 4 with E2 but still stands before
  // it.
  Reds->Remember(E1, {5, 4, 0}, nullptr);
  EXPECT_EQ(Reds->LatestMemory()->Actor, E1);  // the first of the greatest round
  TAIActorList Visible;
  Reds->VisibleEnemies(Visible);
  EXPECT_EQ(Visible, (TAIActorList{E1, E2}));
  // Threat: each visible enemy with sight adds 1 - cover; cached for the round.
  Host.Cover[TileKey({2, 2, 0})] = 0.75f;
  // Two visible enemies add 1 - 0.75 = 0.25 each. Once the cover is removed a new calculation
  // would give 2.0, but the stored 0.5 stays until the squad's next round.
  EXPECT_FLOAT_EQ(Reds->ThreatAt({2, 2, 0}), 0.5f);
  Host.Cover[TileKey({2, 2, 0})] = 0.0f;
  EXPECT_FLOAT_EQ(Reds->ThreatAt({2, 2, 0}), 0.5f);
  Reds->StartRound();
  EXPECT_FLOAT_EQ(Reds->ThreatAt({2, 2, 0}), 0.0f);  // nothing visible in the new round
  EXPECT_FALSE(Reds->IsReserved({3, 3, 0}));
}

}  // namespace
}  // namespace tavrel
