/*
 * Puts a shooter on a small grid host and checks which candidate wins and why. A test places
 * units, makes the squad remember enemies and calls ChooseAction, which scores moves and abilities
 * from the reachable tiles and keeps the highest sum of factors, or the baseline wait when nothing
 * beats it. AbilityValue, TileFactors and PruneCandidates are also checked alone against
 * hand-computed numbers. Jitter comes from the director's shared generator, so several tests set
 * it to zero to fix the winner, and one counts its draws.
 */
#include <gtest/gtest.h>

#include <map>

#include "AITestHost.h"

namespace tavrel {
namespace {

using test::MakeAbility;
using test::TGridHost;

struct AIDecideTest : ::testing::Test {
  TGridHost Host;
  TAIDirector* D = nullptr;
  TAISquad* Reds = nullptr;
  TAISquad* Blues = nullptr;
  bool Plain = false;  // shooters without tile preferences
  void SetUp() override {
    D = &Host.MakeDirector(4242);
    Reds = D->CreateSquad("reds");
    Blues = D->CreateSquad("blues");
    D->Factions().SetRelation("red", "blue", -100);
    for (int Y = 2; Y <= 6; ++Y) Host.Cover[TileKey({3, Y, 0})] = 0.5f;
  }
  // Plain is read only here, so a test has to set it before this call. The zeroed weights stop
  // cover, flank, range and visibility from drawing the agent off its tile; the shot costs 2
  // points and reaches 8 tiles.
  TAIAgent& Shooter(TAITile Tile = {1, 1, 0}) {
    TAIAgent& A = Host.AddAgent("r1", "red", Tile, Reds);
    if (Plain) {
      A.Profile()->SetCoverWeight(0);
      A.Profile()->SetFlankWeight(0);
      A.Profile()->SetRangeWeight(0);
      A.Profile()->SetVisibilityWeight(0);
    }
    Host.Unit("r1").Abilities = {MakeAbility("shoot", 0, 8, 2)};
    return A;
  }
  // Placing the unit is not enough, because the squad acts on what it remembers; the sighting is
  // therefore entered too, with the agent as witness.
  TTavrelTransform* Enemy(const std::string& Name, TAITile Tile, TAIAgent* Seer) {
    TTavrelTransform* E = Host.AddUnit(Name, "blue", Tile).Actor;
    Reds->Remember(E, Tile, Seer);
    return E;
  }
};

TEST_F(AIDecideTest, SameSeedSameDecisions) {
  // Builds the whole battle afresh, since units, squad memory and generator state all feed a
  // decision and would carry over in a shared host.
  auto Run = [](uint32_t Seed) {
    TGridHost H;
    TAIDirector& Dir = H.MakeDirector(Seed);
    Dir.Factions().SetRelation("red", "blue", -100);
    TAISquad* S = Dir.CreateSquad("reds");
    TAISquad* B = Dir.CreateSquad("blues");
    for (int I = 0; I < 3; ++I) {
      H.AddAgent("r" + std::to_string(I), "red", {1, 2 + 2 * I, 0}, S);
      H.Unit("r" + std::to_string(I)).Abilities = {MakeAbility("shoot", 0, 7, 2), MakeAbility("melee", 0, 1.5f, 1)};
      H.AddAgent("b" + std::to_string(I), "blue", {8, 2 + 2 * I, 0}, B);
      H.Unit("b" + std::to_string(I)).Abilities = {MakeAbility("shoot", 0, 7, 2)};
    }
    std::vector<std::string> Log;
    for (int Round = 0; Round < 3; ++Round) {
      Dir.StartRound();
      for (auto& U : H.Units) {
        TAIAgent* A = U->Actor->FindBehavior<TAIAgent>();
        if (!A->StartTurn()) continue;
        TAIDecision Dec;
        A->NextAction(Dec);
        Log.push_back(U->Name + ":" + AITextName(Dec.Kind) + "@" + TileText(Dec.Tile));
        // The decision is not carried out for the test, so the loop moves the unit itself. Later
        // units then decide against the new positions, and one differing choice spreads through
        // the rest of the log.
        if (Dec.Kind == dkMove || Dec.Kind == dkAttack) U->Tile = Dec.Tile;
        A->SetLastDecision(Dec);
        A->EndTurn();
      }
    }
    return Log;
  };
  const auto A = Run(99), B = Run(99);
  EXPECT_EQ(A, B);
  EXPECT_FALSE(A.empty());
}

TEST_F(AIDecideTest, AttacksInRange) {
  Plain = true;
  TAIAgent& A = Shooter();
  TTavrelTransform* E = Enemy("b1", {5, 1, 0}, &A);
  A.Profile()->SetRandomJitter(0);
  TAIDecision Dec;
  A.ChooseAction(Dec, nullptr, "");
  ASSERT_TRUE(Dec.Valid);
  EXPECT_EQ(Dec.Kind, dkAttack);
  EXPECT_EQ(Dec.Target, E);
  EXPECT_EQ(Dec.Ability.Id, "shoot");
  EXPECT_FLOAT_EQ(Dec.Score, SumFactors(Dec.Factors));
  // Choosing already writes to the squad: it reserves the tile and sets the focus, so ChooseAction
  // is not a pure query.
  EXPECT_TRUE(Reds->IsReserved(Dec.Tile));
  EXPECT_EQ(Reds->PriorityTarget(), E);  // the leader's attack sets the focus
}

TEST_F(AIDecideTest, AbilityValueAndTheKillBonus) {
  TAIAgent& A = Shooter();
  TTavrelTransform* E = Enemy("b1", {5, 1, 0}, &A);
  const TAIAbilityInfo Shoot = MakeAbility("shoot", 0, 8, 2);
  bool Killing = true;
  // Effect 4 of health 10 at chance 0.8: 0.32, weighted by 0.5 + (1 - SpellRatio).
  EXPECT_FLOAT_EQ(A.AbilityValue(Shoot, {1, 1, 0}, E, {5, 1, 0}, Killing), 0.48f);
  EXPECT_FALSE(Killing);
  Host.Unit("b1").Health = 4;
  // Effect 4 takes the whole health of 4: 0.8 for the damage plus a kill bonus of 0.8 * 4, both
  // times 1.5, makes 6.
  EXPECT_FLOAT_EQ(A.AbilityValue(Shoot, {1, 1, 0}, E, {5, 1, 0}, Killing), (0.8f + 0.8f * 4) * 1.5f);
  EXPECT_TRUE(Killing);
  // Out of range, inside the minimum range, without sight: nothing.
  EXPECT_EQ(A.AbilityValue(MakeAbility("x", 0, 3, 1), {1, 1, 0}, E, {5, 1, 0}, Killing), 0.0f);
  EXPECT_EQ(A.AbilityValue(MakeAbility("x", 5, 9, 1), {1, 1, 0}, E, {5, 1, 0}, Killing), 0.0f);
  Host.Walls[TileKey({3, 1, 0})] = true;
  EXPECT_EQ(A.AbilityValue(Shoot, {1, 1, 0}, E, {5, 1, 0}, Killing), 0.0f);
  Host.Walls.clear();
  // Preferences multiply; a genius adds the target's priority.
  A.Preferences.Add("shoot=1.5");
  Host.Unit("b1").Health = 10;
  EXPECT_FLOAT_EQ(A.AbilityValue(Shoot, {1, 1, 0}, E, {5, 1, 0}, Killing), 0.72f);
  A.Profile()->SetIntelligence(aiGenius);
  A.Profile()->SetPriorityWeight(2);
  Host.Unit("b1").Priority = 1;
  // The priority part is chance 0.8 times weight 2 times priority 1. It is added after the
  // multipliers, so they do not scale it: 2.32 in all.
  EXPECT_FLOAT_EQ(A.AbilityValue(Shoot, {1, 1, 0}, E, {5, 1, 0}, Killing), 0.72f + 1.6f);
}

TEST_F(AIDecideTest, AreaAbilitiesHurtFriends) {
  TAIAgent& A = Shooter({1, 1, 0});
  TTavrelTransform* E = Enemy("b1", {6, 1, 0}, &A);
  Enemy("b2", {7, 1, 0}, &A);
  const TAIAbilityInfo Grenade = MakeAbility("grenade", 0, 8, 2, false, false, 1.5f);
  bool Killing = false;
  const float Alone = A.AbilityValue(Grenade, {1, 1, 0}, E, {6, 1, 0}, Killing);
  EXPECT_FLOAT_EQ(Alone, (0.32f + 0.5f * 0.8f) * 1.5f);  // the second enemy in the blast
  Host.AddAgent("r2", "red", {5, 1, 0}, Reds);
  const float WithMate = A.AbilityValue(Grenade, {1, 1, 0}, E, {6, 1, 0}, Killing);
  // A friend in the blast costs 2 * 0.8, more than both enemies bring, and the value is not cut
  // off at zero: -0.88 * 1.5 = -1.32.
  EXPECT_FLOAT_EQ(WithMate, (0.32f + 0.4f - 1.6f) * 1.5f);
  // The agent's own tile counts as a member's tile and the firing tile once more.
  const float Close = A.AbilityValue(Grenade, {5, 2, 0}, E, {6, 1, 0}, Killing);
  // (5, 2) lies about 1.41 from the target, inside the 1.5 radius, so the shooter counts as harmed
  // too and the value drops to -3.72.
  EXPECT_FLOAT_EQ(Close, (0.32f + 0.4f - 1.6f - 1.6f) * 1.5f);
}

TEST_F(AIDecideTest, ReservePenaltyExceptForAKillingBlow) {
  Plain = true;
  TAIAgent& A = Shooter();
  Host.Unit("r1").Abilities = {MakeAbility("shoot", 0, 8, 3)};
  Host.Unit("r1").AP = 3;  // moves cannot afford the shot
  Host.Cover.clear();
  Host.Reserve = true;
  Enemy("b1", {4, 1, 0}, &A);
  A.Profile()->SetRandomJitter(0);
  TAIDecision Dec;
  A.ChooseAction(Dec, nullptr, "");
  ASSERT_EQ(Dec.Kind, dkAttack);
  EXPECT_EQ(Dec.Factors[fcReserve], -1.0f);  // 3 - 3 < 4 * 0.3
  // Health 3 is within the effect of 4, so the same shot now kills, and the penalty is waived
  // although no points remain for a reaction.
  Host.Unit("b1").Health = 3;
  A.ChooseAction(Dec, nullptr, "");
  ASSERT_EQ(Dec.Kind, dkAttack);
  EXPECT_EQ(Dec.Factors[fcReserve], 0.0f);
}

TEST_F(AIDecideTest, TiesKeepTheFirstCandidate) {
  TAIAgent& A = Shooter();
  TAIDecision Best = A.MakeDecision(dkEndTurn, {1, 1, 0});
  Best.Score = 1;
  TAIDecision Later = A.MakeDecision(dkMove, {2, 1, 0});
  Later.Score = 1;
  // Only a strictly greater score replaces the best, so the order of consideration settles ties
  // and the result stays repeatable.
  A.ConsiderCandidate(Best, Later);
  EXPECT_EQ(Best.Kind, dkEndTurn);
  Later.Score = 1.0001f;
  A.ConsiderCandidate(Best, Later);
  EXPECT_EQ(Best.Kind, dkMove);
  // Without enemies and jitter every candidate ties with or loses to the baseline wait.
  A.Profile()->SetRandomJitter(0);
  TAIDecision Dec;
  A.ChooseAction(Dec, nullptr, "");
  EXPECT_EQ(Dec.Kind, dkEndTurn);
  EXPECT_EQ(Dec.Tile, MakeAITile(1, 1, 0));
  // The same idle result has the kind dkHold in real time and dkEndTurn in turns; code that looks
  // for a wait has to accept both.
  D->SetMode(dmRealTime);
  A.ChooseAction(Dec, nullptr, "");
  EXPECT_EQ(Dec.Kind, dkHold);
}

TEST_F(AIDecideTest, RecordedCandidatesAreSortedAndCut) {
  TAIAgent& A = Shooter();
  Enemy("b1", {5, 1, 0}, &A);
  D->RecordCandidates = true;
  D->MaxCandidates = 4;
  int Calls = 0;
  // The lambda borrows the local Calls, so no decision may be made once this test body has ended.
  // ASSERT_EQ inside it leaves only the lambda, and the call count below shows that it ran at all.
  D->OnDecision = TAIDirectorDecisionEvent::FromCallable(nullptr, [&](TAIAgent*, const TAIDecision& Dec, const TAIDecisionList& C) {
    ++Calls;
    ASSERT_EQ(C.size(), 4u);
    EXPECT_EQ(C[0].Score, Dec.Score);
    for (size_t I = 1; I < C.size(); ++I) EXPECT_GE(C[I - 1].Score, C[I].Score);
  });
  TAIDecision Dec;
  A.ChooseAction(Dec, nullptr, "");
  EXPECT_EQ(Calls, 1);
}

TEST_F(AIDecideTest, DecideGivesOnlyMovesAndAttacks) {
  TAIAgent& A = Shooter();
  A.Profile()->ApplyPreset("support");
  Host.Unit("r1").Abilities = {MakeAbility("medkit", 0, 1.5f, 1, true)};
  Host.AddAgent("r2", "red", {2, 1, 0}, Reds);
  Host.Unit("r2").Health = 2;
  TAIDecision Dec;
  A.ChooseAction(Dec, nullptr, "");
  EXPECT_EQ(Dec.Kind, dkSupport);
  // Decide passes on only moves and attacks. Other kinds come back as an invalid dkNone, which
  // also wipes the support decision still held in Dec.
  A.Decide(Dec, nullptr, "");
  EXPECT_FALSE(Dec.Valid);
  EXPECT_EQ(Dec.Kind, dkNone);
  Host.Unit("r2").Health = 10;
  A.Decide(Dec, nullptr, "");  // a wait: empty as well
  EXPECT_FALSE(Dec.Valid);
}

TEST_F(AIDecideTest, HealsTheWeakestInReach) {
  TAIAgent& A = Shooter({4, 4, 0});
  A.Profile()->ApplyPreset("support");
  A.Profile()->SetRandomJitter(0);
  Host.Unit("r1").Abilities = {MakeAbility("medkit", 0, 1.5f, 1, true)};
  Host.Unit("r1").AP = 1;  // no steps: heal from where it stands
  Host.AddAgent("r2", "red", {5, 4, 0}, Reds);
  Host.AddAgent("r3", "red", {4, 5, 0}, Reds);
  Host.AddAgent("r4", "red", {8, 8, 0}, Reds);
  // Out of 10 these are 0.5, 0.3 and 0.1. r2 and r3 stand one tile away, within the medkit's 1.5,
  // but r4 is about 5.7 away, so r3 is the weakest that can be healed.
  Host.Unit("r2").Health = 5;
  Host.Unit("r3").Health = 3;
  Host.Unit("r4").Health = 1;  // weakest, out of reach
  TAIDecision Dec;
  A.ChooseAction(Dec, nullptr, "");
  ASSERT_EQ(Dec.Kind, dkSupport);
  EXPECT_EQ(Dec.Target, Host.Unit("r3").Actor);
  A.Berserk = true;  // berserkers do not heal
  A.ChooseAction(Dec, nullptr, "");
  EXPECT_EQ(Dec.Kind, dkEndTurn);
}

TEST_F(AIDecideTest, FleesFromRememberedEnemies) {
  TAIAgent& A = Shooter({5, 5, 0});
  Enemy("b1", {8, 5, 0}, &A);
  D->StartRound();  // remembered, no longer visible
  // Moving the real unit far off separates memory from truth: a flight measured from its actual
  // tile would fail the distance checks to (8, 5) below.
  Host.Unit("b1").Tile = {-50, -50, 0};
  A.Profile()->SetRandomJitter(0);
  TAIDecision Dec;
  A.DecideFlee(Dec);
  EXPECT_EQ(A.Alert, alFleeing);
  ASSERT_EQ(Dec.Kind, dkFlee);
  EXPECT_GT(Host.Distance(Dec.Tile, {8, 5, 0}), Host.Distance({5, 5, 0}, {8, 5, 0}));
  EXPECT_FLOAT_EQ(Dec.Factors[fcFleeDistance], Host.Distance(Dec.Tile, {8, 5, 0}));
  // Nowhere to go: the own tile competes as the wait decision.
  Host.Unit("r1").AP = 0;
  A.ChooseFleeAction(Dec);
  EXPECT_EQ(Dec.Kind, dkEndTurn);
}

TEST_F(AIDecideTest, JitterDrawnInCandidateOrder) {
  TAIAgent& A = Shooter({0, 0, 0});
  Host.Unit("r1").Abilities = {MakeAbility("shoot", 0, 9, 0)};
  Host.Unit("r1").AP = 1;  // reachable: (0,0), (1,0), (0,1)
  Enemy("b1", {5, 0, 0}, &A);
  D->RecordCandidates = true;
  D->MaxCandidates = 100;
  D->JitterScale = 0.5f;
  TAIRandom Copy = D->Random();
  TAIDecision Dec;
  A.ChooseAction(Dec, nullptr, "");
  // Attack from (0,0); move and attack from (1,0); move and attack from (0,1).
  const std::pair<TAIDecisionKind, TAITile> Order[] = {
      {dkAttack, {0, 0, 0}}, {dkMove, {1, 0, 0}}, {dkAttack, {1, 0, 0}}, {dkMove, {0, 1, 0}}, {dkAttack, {0, 1, 0}}};
  // The own tile offers only the shot, the two others a move and a shot each, and the wait is
  // added: 1 + 2 + 2 + 1 = 6. The limit of 100 keeps the cut from dropping any.
  ASSERT_EQ(A.Candidates.size(), 6u);  // with the baseline
  for (const auto& [Kind, Tile] : Order) {
    const float Expected = Copy.NextSingle() * 0.5f * A.Profile()->RandomJitter();
    bool Found = false;
    for (const TAIDecision& C : A.Candidates)
      if (C.Kind == Kind && SameTile(C.Tile, Tile)) {
        Found = true;
        EXPECT_FLOAT_EQ(C.Factors[fcJitter], Expected) << AITextName(Kind) << TileText(Tile);
      }
    EXPECT_TRUE(Found);
  }
  // Equal states show exactly five draws: the baseline takes none, and one draw more would shift
  // the jitter of later decisions.
  EXPECT_EQ(D->Random().State, Copy.State);
}

TEST_F(AIDecideTest, PruneKeepsTheOwnTileAndTheBest) {
  TAIAgent& A = Shooter({5, 5, 0});
  Host.Unit("r1").AP = 20;
  A.Profile()->SetCandidateLimit(3);
  A.GatherReachable(20);
  EXPECT_GT(A.Reachable.size(), 50u);
  A.PruneCandidates({5, 5, 0}, false);
  // The own tile is kept on top of the limit of 3, so staying put remains a choice after pruning.
  ASSERT_EQ(A.Reachable.size(), 4u);
  bool Own = false;
  for (const auto& R : A.Reachable) Own |= SameTile(R.Tile, {5, 5, 0});
  EXPECT_TRUE(Own);
  TAITile T;
  EXPECT_TRUE(A.ClosestReachable({9, 9, 0}, T));
  EXPECT_EQ(T, MakeAITile(9, 9, 0));
  Host.Unit("r1").AP = 0;
  // No new GatherReachable call was made, yet zero points give the own tile, so the search does
  // not rely on the pruned list. False means there is no step to take; T is filled all the same.
  EXPECT_FALSE(A.ClosestReachable({9, 9, 0}, T));
  EXPECT_EQ(T, MakeAITile(5, 5, 0));
}

TEST_F(AIDecideTest, TileFactors) {
  TAIAgent& A = Shooter({5, 5, 0});
  TAIProfile& P = *A.Profile();
  Host.Danger[TileKey({6, 5, 0})] = 2;
  Host.AddAgent("r2", "red", {6, 6, 0}, Reds);
  Reds->ReserveTile({6, 5, 0});
  P.SetLeashRange(3);
  A.SetHome({5, 5, 0});
  TAIFactorValues F;
  A.TileFactors(F, {6, 5, 0}, {}, false);
  EXPECT_FLOAT_EQ(F[fcDanger], -6.0f);
  EXPECT_FLOAT_EQ(F[fcSpacing], -1.0f);
  EXPECT_FLOAT_EQ(F[fcReservation], -5.0f);
  EXPECT_EQ(F[fcLeash], 0.0f);
  A.TileFactors(F, {9, 9, 0}, {}, false);
  // (9, 9) is about 5.7 from home, beyond the leash of 3, while (6, 5) is 1 away and costs
  // nothing. The -100 dwarfs the other factors checked here.
  EXPECT_EQ(F[fcLeash], -100.0f);
  Reds->ReserveTile({5, 5, 0});
  A.TileFactors(F, {5, 5, 0}, {}, false);
  EXPECT_EQ(F[fcReservation], 0.0f);  // the own tile is never penalised
  P.SetIntelligence(aiBeast);
  A.TileFactors(F, {6, 5, 0}, {}, false);
  EXPECT_FLOAT_EQ(F[fcDanger], -3.0f);
}

}  // namespace
}  // namespace tavrel

#include "game/rules/AllocationCounter.h"

namespace tavrel {
namespace {

// Makes the same choice three times and counts only the last. The first two let the reused lists
// grow to their working size, so zero holds for a settled battle and says nothing about a first
// decision.
TEST(AIChooseAction, NothingAllocatedPerCandidate) {
  test::TChooseActionBattle B;
  TAIDecision D;
  B.Choose(D);  // warms the working lists and caches
  B.Choose(D);
  // Guards the workload: with no tiles to score, zero allocations would prove nothing.
  EXPECT_EQ(B.Agent->Reachable.size(), 25u);
  const long Allocs = quillan::test::AllocationsDuring([&] { B.Choose(D); });
  EXPECT_EQ(Allocs, 0);
  EXPECT_TRUE(D.Valid);
}

}  // namespace
}  // namespace tavrel
