/*
 * Feeds hand-made attack results and explosions to a TBattleStats and checks the counters, rates
 * and texts it keeps per unit. Every test starts with empty statistics and two units whose
 * characters have other names than the units, so the texts show which name was taken. The tests
 * hold a reference from StatsOf across later calls, which must therefore stay good while records
 * change or are added.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/battle/BattleTestUtils.h"
#include "game/battle/GameStats.h"
#include "game/battle/GameUnits.h"
#include "game/rules/DorvekCombat.h"

namespace quillan {
namespace {

struct GameStats : ::testing::Test {
  GameStats() {
    test::GameDB();
    for (TTacticalUnit* U : {&A, &B}) {
      U->Character = std::make_unique<TCharacter>();
      U->Character->Name = U->Name == "A" ? "Adam" : "Berta";
    }
  }
  TTacticalUnit A{nullptr, nullptr, "A", 1, {1, 1, 1, 1}};
  TTacticalUnit B{nullptr, nullptr, "B", 2, {1, 1, 1, 1}};
  TBattleStats Stats;
};

// Damage is set apart from Hit, so a hit without damage can be made, as for the throw below.
// Criticals, luck and the target's fate keep their defaults until a test sets them.
TAttackResult Attack(TAttackMode Mode, bool Hit, int32_t Damage, int32_t Rounds = 0, int32_t RoundHits = 0) {
  TAttackResult R;
  R.Done = true;
  R.Mode = Mode;
  R.Hit = Hit;
  R.TotalDamage = Damage;
  R.RoundsFired = Rounds;
  R.HitCount = RoundHits;
  R.WeaponName = Mode == amMelee ? "Meč" : "Samopal";
  return R;
}

TEST_F(GameStats, AttacksByKind) {
  const TUnitStats& S = Stats.StatsOf(&A);
  // -1 means no attempt yet; 0 would mean that all of them missed.
  EXPECT_EQ(S.ShootingRate(), -1.0f);
  EXPECT_EQ(S.ThrowingRate(), -1.0f);
  // One burst of 3 rounds, 2 of them hit: one shot that hit.
  Stats.RecordAttack(&A, &B, Attack(amBurst, true, 7, 3, 2), 4.5f);
  EXPECT_EQ(S.Shots, 1);
  EXPECT_EQ(S.ShotHits, 1);
  EXPECT_EQ(S.RoundsFired, 3);
  EXPECT_EQ(S.RoundsHit, 2);
  EXPECT_EQ(S.ShootingRate(), 1.0f);
  EXPECT_EQ(S.LongestHit, 4.5f);
  // A single shot that missed counts one round fired.
  Stats.RecordAttack(&A, &B, Attack(amFirearm, false, 0, 0, 0), 9.0f);
  // The result says 0 rounds, yet a shot was made: 3 + 1 = 4. One hit in two shots is 0.5.
  EXPECT_EQ(S.RoundsFired, 4);
  EXPECT_EQ(S.ShootingRate(), 0.5f);
  EXPECT_EQ(S.LongestHit, 4.5f);  // only a damaging hit is measured
  TAttackResult Melee = Attack(amMelee, true, 3);
  Melee.Critical = true;
  Melee.LuckUsed = 2;
  Melee.TargetIncapacitated = true;
  Stats.RecordAttack(&A, &B, Melee, 1.0f);
  EXPECT_EQ(S.MeleeAttacks, 1);
  EXPECT_EQ(S.MeleeHits, 1);
  EXPECT_EQ(S.Criticals, 1);
  EXPECT_EQ(S.LuckSpent, 2);
  // The burst and the blow did damage, so 2 wounds and 7 + 3 = 10 dealt.
  EXPECT_EQ(S.Wounds, 2);
  EXPECT_EQ(S.DamageDealt, 10);
  EXPECT_EQ(Stats.StatsOf(&B).DamageTaken, 10);
  ASSERT_EQ(S.KnockOuts.Count(), 1);
  EXPECT_EQ(S.KnockOuts[0], "Berta – nablízko (Meč)");
  Stats.RecordAttack(&A, &B, Attack(amThrown, true, 0), 2.0f);
  EXPECT_EQ(S.Throws, 1);
  EXPECT_EQ(S.ThrowingRate(), 1.0f);
  // Refused attacks and missing units count nothing.
  TAttackResult Refused = Attack(amFirearm, true, 5);
  Refused.Done = false;
  Stats.RecordAttack(&A, &B, Refused, 1.0f);
  Stats.RecordAttack(nullptr, &B, Attack(amFirearm, true, 5), 1.0f);
  EXPECT_EQ(S.Shots, 2);
  EXPECT_EQ(Stats.StatsOf(&B).DamageTaken, 10);
  EXPECT_EQ(Stats.Units.size(), 2u);
}

// One entry per enemy put out of the fight: hit again while down, or killed after being knocked
// out, also by another unit, a victim keeps its first entry (the result screen lists it once);
// another victim gets its own.
TEST_F(GameStats, AVictimIsListedOnce) {
  const TUnitStats& S = Stats.StatsOf(&A);
  TAttackResult Out = Attack(amMelee, true, 3);
  Out.TargetIncapacitated = true;
  Stats.RecordAttack(&A, &B, Out, 1.0f);
  TAttackResult Dead = Attack(amFirearm, true, 6);
  Dead.TargetDead = true;
  Stats.RecordAttack(&A, &B, Dead, 2.0f);
  Stats.RecordExplosion(&A, &B, 4, true, "Granát");
  ASSERT_EQ(S.KnockOuts.Count(), 1);
  EXPECT_EQ(S.KnockOuts[0], "Berta – nablízko (Meč)");
  TTacticalUnit Other{nullptr, nullptr, "D", 1, {1, 1, 1, 1}};
  Stats.RecordAttack(&Other, &B, Dead, 2.0f);
  Stats.RecordExplosion(&Other, &B, 4, true, "Granát");
  // B is on A's list already, so Other is credited with the shot but gets no entry.
  EXPECT_EQ(Stats.StatsOf(&Other).KnockOuts.Count(), 0);
  EXPECT_EQ(Stats.StatsOf(&Other).ShotHits, 1);
  // Without a character, C is listed by the unit's own name.
  TTacticalUnit C{nullptr, nullptr, "C", 2, {1, 1, 1, 1}};
  Stats.RecordExplosion(&A, &C, 4, true, "Granát");
  ASSERT_EQ(S.KnockOuts.Count(), 2);
  EXPECT_EQ(S.KnockOuts[1], "C – výbuch (Granát)");
}

TEST_F(GameStats, BestHitKeepsTheFirstOfEqualOnes) {
  const TUnitStats& S = Stats.StatsOf(&A);
  Stats.RecordAttack(&A, &B, Attack(amMelee, true, 5), 1.0f);
  // The new name shows which of two equal hits is kept: the text is made when a hit is recorded,
  // and 5 does not replace 5.
  B.Character->Name = "Bára";
  Stats.RecordAttack(&A, &B, Attack(amMelee, true, 5), 1.0f);
  EXPECT_EQ(S.BestHit, 5);
  EXPECT_EQ(S.BestHitText, "Adam → Berta, Meč");
  Stats.RecordAttack(&A, &B, Attack(amMelee, true, 6), 1.0f);
  EXPECT_EQ(S.BestHitText, "Adam → Bára, Meč");
}

TEST_F(GameStats, ExplosionsAndScore) {
  // A grenade that hurts its thrower adds only damage taken.
  Stats.RecordExplosion(&A, &A, 4, false, "Granát");
  const TUnitStats& S = Stats.StatsOf(&A);
  EXPECT_EQ(S.DamageTaken, 4);
  EXPECT_EQ(S.DamageDealt, 0);
  EXPECT_EQ(S.Wounds, 0);
  Stats.RecordExplosion(&A, &B, 6, true, "Granát");
  EXPECT_EQ(S.DamageDealt, 6);
  EXPECT_EQ(S.BestHitText, "Adam → Berta, Granát");
  EXPECT_EQ(S.KnockOuts[0], "Berta – výbuch (Granát)");
  Stats.RecordExplosion(nullptr, &B, 2, false, "Past");
  // Unlike an attack, an explosion without an attacker still counts for its victim: 6 + 2 = 8.
  EXPECT_EQ(Stats.StatsOf(&B).DamageTaken, 8);

  TUnitStats T(&B);
  T.KnockOuts.Add("x");
  T.KnockOuts.Add("y");
  T.MeleeHits = 3;
  T.ShotHits = 1;
  T.DamageDealt = 10;
  T.Treatments = 1;
  EXPECT_FLOAT_EQ(T.Score(), 33.5f);
}

TEST_F(GameStats, NotchesTextListsGainsOnly) {
  A.Character->AddNotches("pusky", 3);
  A.Character->AddNotches("noze", 1);
  // The first StatsOf takes the snapshot of notches, so it has to come after the starting ones are
  // added and before the gains.
  const TUnitStats& S = Stats.StatsOf(&A);
  EXPECT_EQ(S.NotchesAtStart.Count(), 2);
  EXPECT_EQ(S.NotchesText(), "");
  A.Character->AddNotches("pusky", 2);
  A.Character->AddNotches("neznama", 1);
  // pusky rose from 3 to 5, noze did not change and is left out, and neznama counts from 0.
  EXPECT_EQ(S.NotchesText(), "neznama 1, Pušky 2");
}

}  // namespace
}  // namespace quillan
