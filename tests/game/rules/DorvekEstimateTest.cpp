// The chances shown before an action against the rates that the resolution gives: attacks in
// every situation of the defender, and spells after their cost.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>

#include "game/rules/DorvekCombatTestUtils.h"

namespace quillan {
namespace {

using namespace test;

// Puts back what a resolution changes of a character, without copying it whole.
void Restore(TCharacter& C, const TCharacter& From) {
  C.AbpPool = From.AbpPool;
  C.AbpSpent = From.AbpSpent;
  C.Hp = From.Hp;
  C.Luck = From.Luck;
  C.Wounds = From.Wounds;
  C.Dead = From.Dead;
  C.Incapacitated = From.Incapacitated;
  if (!C.Statuses.empty() || !From.Statuses.empty()) C.Statuses = From.Statuses;
  if (C.Inventory.size() != From.Inventory.size()) {
    C.Inventory = From.Inventory;
    return;
  }
  for (size_t I = 0; I < C.Inventory.size(); ++I) *C.Inventory[I] = *From.Inventory[I];
}

struct TScene {
  const char* Name;
  std::function<void(TCharacter& A, TCharacter& D, TSituation& S)> Setup;
  bool Disarm = false;  // the rate measured is that of disarmed weapons
};

// Alena (attack 10 with her sword) against Bořek (melee defence 7) in each situation the
// defender can be in, and weaker attackers against weaker defences. Every estimate is exact, so
// the rates of the seeded resolutions lie within four standard errors of it, and all of them
// together within half a point of the mean of the estimates.
TEST(DorvekEstimateAttack, ShownChanceIsTheResolvedRateInEverySituation) {
  GameDB();
  const auto Fists = [](TCharacter& C, int32_t Sila) {
    C.Inventory.clear();
    C.Attributes[AttrSila] = Sila;
  };
  const TScene Scenes[] = {
      {"defends", [](TCharacter&, TCharacter&, TSituation&) {}},
      {"no ABP to defend", [](TCharacter&, TCharacter& D, TSituation&) { D.AbpPool = 0; }},
      {"attack 1 in an ambush", [&](TCharacter& A, TCharacter&, TSituation& S) { Fists(A, 2), S.Ambush = true; }},
      {"helpless", [](TCharacter&, TCharacter&, TSituation& S) { S.Helpless = true; }},
      {"asleep", [](TCharacter&, TCharacter& D, TSituation&) { D.AddStatus("sleep", 3, 0, "", "Spánek"); }},
      {"incapacitated", [](TCharacter&, TCharacter& D, TSituation&) { D.Incapacitated = true; }},
      {"luck rerolls a miss", [](TCharacter& A, TCharacter&, TSituation& S) { A.Luck = 1, S.LuckRerollMiss = true; }},
      {"luck rerolls against no ABP",
       [&](TCharacter& A, TCharacter& D, TSituation& S) {
         Fists(A, 2), A.Luck = 1, S.LuckRerollMiss = true, D.AbpPool = 0;
       }},
      {"exhausted unarmed defender, weak attack",
       [&](TCharacter& A, TCharacter& D, TSituation&) { Fists(A, 2), Fists(D, 10), D.Fbu = 2; }},
      {"disarm", [](TCharacter&, TCharacter&, TSituation& S) { S.Feint = "disarm"; }, true},
      {"disarm with luck, no ABP",
       [](TCharacter& A, TCharacter& D, TSituation& S) {
         S.Feint = "disarm", A.Luck = 1, S.LuckRerollMiss = true, D.AbpPool = 0;
       },
       true},
      {"disarm the helpless", [](TCharacter&, TCharacter&, TSituation& S) { S.Feint = "disarm", S.Helpless = true; },
       true},
      {"disarm the empty-handed", [&](TCharacter&, TCharacter& D, TSituation& S) { Fists(D, 10), S.Feint = "disarm"; },
       true},
  };
  // Certain outcomes need few resolutions; the others share the rest of 100,000.
  constexpr int32_t Total = 100000, Certain = 500;
  struct TRun {
    TCharacter A, D;
    TSituation S;
    float Chance = 0.0f;
  };
  std::vector<TRun> Runs;
  int32_t Uncertain = 0;
  for (const TScene& Scene : Scenes) {
    TRun Run{MakeFighter("Alena", 10, 10), MakeFighter("Bořek", 10, 8), Situation()};
    Give(Run.A, "mec", SlotMainHand);
    Run.A.SetSkillLevel("mece", 3);
    Give(Run.D, "mec", SlotMainHand);
    Run.D.SetSkillLevel("mece", 2);
    // Wounds stay light and nobody dies: the defender is the same at every attack.
    Run.D.MaxHp = Run.D.Hp = 1000;
    Scene.Setup(Run.A, Run.D, Run.S);
    float Damage = 0.0f;
    std::string Text;
    ASSERT_TRUE(EstimateAttack(Run.A, Run.D, amMelee, Run.S, Run.Chance, Damage, Text)) << Scene.Name << Text;
    if (Scene.Disarm) {
      EXPECT_EQ(Damage, 0.0f) << Scene.Name;
    }
    if (Run.Chance > 0.0f && Run.Chance < 1.0f) ++Uncertain;
    Runs.push_back(std::move(Run));
  }
  const int32_t Each = (Total - Certain * (int32_t(Runs.size()) - Uncertain)) / Uncertain;

  const auto Start = std::chrono::steady_clock::now();
  TDorvekRandom Rng(20240601u);
  TAttackResult R;
  double Expected = 0.0;
  int64_t AllSuccesses = 0, All = 0;
  for (size_t K = 0; K < Runs.size(); ++K) {
    const TScene& Scene = Scenes[K];
    const TRun& Run = Runs[K];
    SCOPED_TRACE(Scene.Name);
    const bool Sure = Run.Chance == 0.0f || Run.Chance == 1.0f;
    const int32_t N = Sure ? Certain : Each;
    TCharacter A = Run.A, D = Run.D;
    int32_t Successes = 0;
    for (int32_t I = 0; I < N; ++I) {
      Restore(A, Run.A);
      Restore(D, Run.D);
      ResolveAttack(R, A, D, amMelee, Run.S, Rng);
      ASSERT_TRUE(R.Done) << R.Error;
      Successes += Scene.Disarm ? R.DisarmedItem != nullptr : R.Hit;
    }
    const double P = Run.Chance, Rate = double(Successes) / N;
    if (Sure)
      EXPECT_EQ(Rate, P);
    else
      EXPECT_NEAR(Rate, P, 4.0 * std::sqrt(P * (1.0 - P) / N));
    AllSuccesses += Successes;
    All += N;
    Expected += P * N;
  }
  EXPECT_NEAR(double(AllSuccesses) / double(All), Expected / double(All), 0.005);
  RecordProperty("seconds",
                 std::to_string(std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count()));
}

// The issue's own case: an attack value of 1 against a defender who does not defend.
TEST(DorvekEstimateAttack, UndefendedAttackOfOne) {
  GameDB();
  TCharacter A = MakeFighter("Slabý", 2, 10), D = MakeFighter("Cíl");
  D.AbpPool = 0;
  float Chance = 0.0f, Damage = 0.0f;
  std::string Text;
  ASSERT_TRUE(EstimateAttack(A, D, amMelee, Situation(), Chance, Damage, Text));
  EXPECT_EQ(Text.substr(0, Text.find('\n')), "útok 1 = ½ Síla 1");
  EXPECT_FLOAT_EQ(Chance, 721.0f / 1296.0f);  // 1 + 2k6 against 2k6: 55.6 %
}

// A defender with a defence value below 0 who rolls 2 counts that lower total: his fumble never
// turns a hit into a miss.
TEST(DorvekResolveAttack, FumbleNeverRaisesALowDefence) {
  GameDB();
  TCharacter A = MakeFighter("Slabá", 2, 10), D = MakeFighter("Unavený", 10, 2);
  D.Fbu = 2;  // exhausted: −8
  TRollParts Parts;
  bool CanDefend = false;
  ASSERT_EQ(DefenceValue(D, false, Situation(), Parts, CanDefend, false), -11);  // ½ Obratnost 1, Pěst −4, −8
  ASSERT_TRUE(CanDefend);
  A.Fbu = 2;
  // Attack −7 + 2k6 9 = 2 against −11 + 2k6 2 = −9.
  TDorvekRandom Rng(FindSeed({Dice(9), Dice(2)}));
  TAttackResult R;
  ResolveAttack(R, A, D, amMelee, Situation(), Rng);
  ASSERT_TRUE(R.Done) << R.Error;
  EXPECT_EQ(R.AttackTotal, 2);
  EXPECT_TRUE(R.DefenceFumble);
  EXPECT_EQ(R.DefenceTotal, -9);
  EXPECT_TRUE(R.Hit);
}

// A spell's chances are those of the caster after paying its PBU, as the cast rolls them.
TEST(DorvekSpellChances, TakenAfterTheCost) {
  GameDB();
  const TSpellDef& Bolt = GameSpell("ohniva_strela");
  TCharacter C = MakeFighter("Mág"), T = MakeFighter("Cíl");
  C.SetSkillLevel("kouzleni", 3);
  C.KnownSpells.push_back(Bolt.Id);
  C.Pbu = 11;  // of 20: rested, but tired once the cost is paid
  const int32_t Cost = SpellPbuCost(C, Bolt);
  ASSERT_GE(Cost, 1);
  TCharacter Paid = C;
  Paid.Pbu = C.Pbu - Cost;
  ASSERT_EQ(C.FatiguePenalty(), 0);
  ASSERT_EQ(Paid.FatiguePenalty(), -4);

  TRollParts Parts;
  CastValueParts(Paid, Bolt, Parts);
  EXPECT_FLOAT_EQ(SpellCastChance(C, Bolt), FixedRollChance(RollPartsTotal(Parts), Bolt.Difficulty));
  TRollParts Effect, Resist;
  SpellEffectParts(Paid, Bolt, &T, Effect);
  SpellResistParts(T, Bolt, Paid, Resist);
  EXPECT_FLOAT_EQ(SpellEffectChance(C, &T, Bolt),
                  OpposedRollChance(RollPartsTotal(Effect), RollPartsTotal(Resist), true));

  // The shown chance is the rate of the casts.
  constexpr int32_t N = 20000;
  TDorvekRandom Rng(99);
  TSpellResult R;
  int32_t Cast = 0, Affected = 0;
  for (int32_t I = 0; I < N; ++I) {
    TCharacter Caster = C, Target = T;
    ResolveSpell(R, Caster, &Bolt, {&Target}, Rng);
    ASSERT_TRUE(R.Done) << R.Error;
    if (!R.Success) continue;
    ++Cast;
    Affected += !R.Targets[0].Resisted;
  }
  EXPECT_NEAR(double(Cast) / N, SpellCastChance(C, Bolt), 0.015);
  EXPECT_NEAR(double(Affected) / Cast, SpellEffectChance(C, &T, Bolt), 0.02);

  // Rolls that the cast never makes: none on the caster itself, none through a magic barrier.
  EXPECT_EQ(SpellEffectChance(C, &C, Bolt), 1.0f);
  T.AddStatus("magic_barrier", 3, 0, "", "Bariéra");
  EXPECT_EQ(SpellEffectChance(C, &T, Bolt), 0.0f);
}

}  // namespace
}  // namespace quillan
