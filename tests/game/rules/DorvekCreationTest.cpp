/*
 * Checks how the rules database builds a new character: spreading skill points, rolling
 * attributes, senses and life, and handing out the starting kit and the spells of a school.
 * Expected values come from small fixture records, or from replaying the dice on a second
 * generator with the same seed, so the order of the draws is part of what is tested. Several tests
 * first look for a seed whose character has the needed Síla, then create that character again from
 * the same seed. The database is the shared fixture and is only read; the last test also counts
 * the heap allocations of one creation.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "game/rules/AllocationCounter.h"
#include "game/rules/DorvekCharacter.h"
#include "game/rules/DorvekDice.h"
#include "game/rules/DorvekCharacterJson.h"
#include "game/rules/DorvekTestUtils.h"

namespace quillan {
namespace {

using test::FixtureDB;

// Attributes of 8 and senses of 6 lie above the level limit of 3 in tier "zkouska", so the tier
// and not the governing value limits the skills unless a test lowers an attribute.
TCharacter Sheet(const char* Archetype, const char* Tier) {
  TCharacter C;
  C.Archetype = Archetype;
  C.Tier = Tier;
  C.Attributes = {8, 8, 8, 8};
  C.Senses = {6, 6, 6, 6, 6};
  return C;
}

TEST(DorvekCreation, SkillDistribution) {
  TDorvekDB& Db = FixtureDB();
  // Weights 3 and 1, 10 points, levels up to 3: 3 and 2, then 0 and 1 more; 4 points are lost.
  TCharacter C = Sheet("ab", "zkouska");
  Db.DistributeSkillPoints(C);
  EXPECT_EQ(C.SkillLevel("skill_a"), 3);
  EXPECT_EQ(C.SkillLevel("skill_b"), 3);
  // Each skill at level 3 counts 60, the same amount a mage with a single skill at 3 gets as notch
  // budget further down; two of them make 120.
  EXPECT_EQ(C.SkillPointsSpent(), 120);

  // 2 points: A gets 1 in each pass, B's share of 0 is skipped.
  TCharacter S = Sheet("ab", "mala");
  // These levels are set beforehand to show that the distribution starts from zero: "skill_b" ends
  // at 0 and not at 2, although the archetype lists it.
  S.SetSkillLevel("skill_b", 2);
  S.SetSkillLevel("jina", 5);
  Db.DistributeSkillPoints(S);
  EXPECT_EQ(S.SkillLevel("skill_a"), 2);
  EXPECT_EQ(S.SkillLevel("skill_b"), 0);
  EXPECT_EQ(S.SkillLevel("jina"), 0);  // reset first, whatever the archetype

  // The governing value caps a skill: Obratnost 2 keeps "mece" at 2.
  TCharacter G = Sheet("sermir", "zkouska");
  G.Attributes[AttrObratnost] = 2;
  Db.DistributeSkillPoints(G);
  EXPECT_EQ(G.SkillLevel("mece"), 2);
  // The low Obratnost holds back "mece" alone; the other skill of the archetype still climbs to
  // the tier's limit of 3.
  EXPECT_EQ(G.SkillLevel("lehke_zbroje"), 3);

  // Weights written as texts, as a real number and as nothing.
  TCharacter V = Sheet("vahy", "zkouska");
  // The weights in the data are "skill_a=2", "skill_b=hodně", "mece=2" and "sila_skill=". The two
  // without a number still take part with a small share, and 3 + 2 + 3 + 2 uses up all 10 points.
  Db.DistributeSkillPoints(V);
  EXPECT_EQ(V.SkillLevel("skill_a"), 3);
  EXPECT_EQ(V.SkillLevel("skill_b"), 2);
  EXPECT_EQ(V.SkillLevel("mece"), 3);
  EXPECT_EQ(V.SkillLevel("sila_skill"), 2);

  // No archetype, or one without weights: nothing.
  for (const char* A : {"neznamy", "strelec"}) {
    TCharacter N = Sheet(A, "zkouska");
    // A level is set first so that the expected 0 proves the reset happens even when there is
    // nothing to distribute afterwards.
    N.SetSkillLevel("mece", 4);
    Db.DistributeSkillPoints(N);
    EXPECT_EQ(N.SkillPointsSpent(), 0) << A;
  }

  // An unknown tier falls back to the first of the file; a database without tiers to the built-in one.
  TCharacter U = Sheet("ab", "nikdo");
  Db.DistributeSkillPoints(U);
  // The same 3 + 3 as for "zkouska", which is the first tier in the file.
  EXPECT_EQ(U.SkillLevel("skill_a") + U.SkillLevel("skill_b"), 6);
}

TEST(DorvekCreation, GoverningAttributeValue) {
  TDorvekDB& Db = FixtureDB();
  TCharacter C;
  C.Attributes = {11, 12, 13, 14};
  // Perception is the whole part of the average of the senses: 3 + 20 + 20 + 20 + 4 = 67, and 67 /
  // 5 gives 13.
  C.Senses = {3, 20, 20, 20, 4};  // perception 13
  // The last argument of the call, 30, is also the answer where no governing value applies. No
  // attribute or sense of this sheet is 30, so an expected 30 can only come from that argument.
  // "holy" names no attribute and falls to the default Obratnost, 12.
  const std::pair<const char*, int32_t> Cases[] = {
      {"sila_skill", 11}, {"mece", 12},     {"chytra", 13},  {"mluvka", 14},     {"postrehova", 13},
      {"hmatova", 4},     {"zrakova", 3},   {"sluchova", 30}, {"skill_a", 30},   {"holy", 12},
      {"neznama", 30},
  };
  for (const auto& [Id, Expected] : Cases) EXPECT_EQ(Db.GoverningAttributeValue(C, Id, 30), Expected) << Id;
  // The last argument is an upper limit too: Obratnost is 12, but 5 comes back.
  EXPECT_EQ(Db.GoverningAttributeValue(C, "mece", 5), 5);
}

// The creation steps recomputed from a second generator with the same seed.
TEST(DorvekCreation, DrawsInTheFixedOrder) {
  TDorvekDB& Db = FixtureDB();
  const TRaceDef& Race = *Db.FindRace("clovek");
  for (uint32_t Seed = 1; Seed <= 200; ++Seed) {
    SCOPED_TRACE(Seed);
    // Rng is consumed by the creation, Ref by the recomputation below. Both start equal, so a draw
    // added, dropped or moved in the creation makes the values or the final states differ.
    TDorvekRandom Rng(Seed), Ref(Seed);
    const auto C = Db.CreateRandomCharacter("Jan", "clovek", "ab", "zkouska", Rng);
    std::array<int32_t, 4> A;
    // One die per attribute, plus 3 and the race's modifier, held within 1 to 16. A roll of 4 for
    // the last attribute of "clovek", whose modifier is 1, gives 8.
    for (size_t I = 0; I < 4; ++I) A[I] = std::clamp(Ref.RollD6() + 3 + Race.AttributeMods[I], 1, 16);
    int32_t T = 12;
    for (int I = 0; I < 8; ++I) T += Ref.RollD6();
    std::array<int32_t, 5> S;
    S.fill(T / 5);
    // The total is shared out evenly and each point of the remainder goes to a random sense, which
    // may be hit more than once. With T = 37 all senses get 7 and two more draws place the 2
    // points left.
    for (int R = 0; R < T % 5; ++R) ++S[static_cast<size_t>(Ref.Below(5))];
    // Modifiers come after the sharing, so they change neither the total nor the number of draws.
    for (size_t I = 0; I < 5; ++I) S[I] = std::clamp(S[I] + Race.SenseMods[I], 1, 12);
    int32_t Hp = 10 + Race.LifeMod;
    // The number of life dice depends on the attribute after race modifier and clamping, so the
    // attributes must be settled before life is rolled.
    for (int I = 0; I < (A[0] + 1) / 2; ++I) Hp += Ref.RollD6();
    ASSERT_EQ(C->Attributes, A);
    ASSERT_EQ(C->Senses, S);
    ASSERT_EQ(C->MaxHp, Hp);
    ASSERT_EQ(C->Hp, Hp);
    ASSERT_EQ(Rng.State, Ref.State);
    // 4 attribute dice and 8 sense dice make the fixed 12; the remainder points and the life dice
    // vary. For T = 37 and Síla 9 the count is 12 + 2 + 5 = 19.
    ASSERT_EQ(Rng.Calls, 12 + T % 5 + (A[0] + 1) / 2);
    EXPECT_EQ(C->MaxFbu, 3 * A[0]);
    EXPECT_EQ(C->Fbu, C->MaxFbu);
    EXPECT_EQ(C->MaxPbu, 3 * A[2]);
    // Whole-number division: a value of 8 gives 2 points of luck.
    EXPECT_EQ(C->LuckMax, A[3] / 3);
    EXPECT_EQ(C->Luck, C->LuckMax);
    EXPECT_EQ(C->NotchBudget, C->SkillPointsSpent());
    EXPECT_EQ(C->Name, "Jan");
    EXPECT_EQ(C->Race, "clovek");
    EXPECT_EQ(C->Archetype, "ab");
    // The profession is not an argument of the call; it comes from the record of archetype "ab".
    EXPECT_EQ(C->Profession, "bojovnik");
    EXPECT_EQ(C->Tier, "zkouska");
  }
  // Life dice by Síla: 7 and 8 roll 4, 9 rolls 5.
  std::array<bool, 17> Seen{};
  for (uint32_t Seed = 1; Seed <= 300; ++Seed) {
    TDorvekRandom Rng(Seed);
    // Race "holy" has no modifiers, so Síla is the die plus 3, from 4 to 9, and the senses still
    // add up to the rolled total.
    const auto C = Db.CreateRandomCharacter("", "holy", "", "", Rng);
    int32_t T = 0;
    for (const int32_t V : C->Senses) T += V;
    // A sense cut down to 12 would lose points, and the remainder T % 5 computed from the sum
    // would no longer be the number of draws made.
    if (*std::max_element(C->Senses.begin(), C->Senses.end()) >= 12) continue;  // possibly clamped
    const int32_t LifeDice = Rng.Calls - 12 - T % 5;
    const int32_t Sila = C->Attributes[AttrSila];
    Seen[static_cast<size_t>(Sila)] = true;
    EXPECT_EQ(LifeDice, Sila == 7 || Sila == 8 ? 4 : Sila == 9 ? 5 : (Sila + 1) / 2);
  }
  // Makes sure the three values of interest really occurred among the seeds, since the loop alone
  // would pass without them.
  EXPECT_TRUE(Seen[7] && Seen[8] && Seen[9]);
}

TEST(DorvekCreation, SameSeedSameCharacter) {
  TDorvekDB& Db = FixtureDB();
  for (const char* Arch : {"sermir", "strelec", "mag", "ab", "neznamy"}) {
    SCOPED_TRACE(Arch);
    TDorvekRandom A(20240601), B(20240601);
    const auto X = Db.CreateRandomCharacter("Eva", "clovek", Arch, "mistr", A);
    const auto Y = Db.CreateRandomCharacter("Eva", "clovek", Arch, "mistr", B);
    EXPECT_EQ(X->ToJsonText(), Y->ToJsonText());
    // The neighbouring seed must give a different text, otherwise the equality above could hold
    // for a creation that ignores the generator.
    TDorvekRandom C(20240602);
    EXPECT_NE(Db.CreateRandomCharacter("Eva", "clovek", Arch, "mistr", C)->ToJsonText(), X->ToJsonText());
  }
}

TEST(DorvekCreation, RaceLimits) {
  TDorvekDB& Db = FixtureDB();
  for (uint32_t Seed = 1; Seed <= 50; ++Seed) {
    TDorvekRandom Rng(Seed);
    const auto C = Db.CreateRandomCharacter("Obr", "obr", "", "", Rng);
    // The modifiers of "obr" push values past both ends, so for all 50 seeds the results sit
    // exactly on the limits: 16 and 1 for attributes, 12 and 1 for senses, and 1 as the least
    // life.
    EXPECT_EQ(C->Attributes[AttrSila], 16);
    EXPECT_EQ(C->Attributes[AttrObratnost], 1);
    EXPECT_EQ(C->Senses[SenseZrak], 12);
    EXPECT_EQ(C->Senses[SenseChut], 1);
    EXPECT_EQ(C->MaxHp, 1);
    // With an empty archetype there is no profession and no kit.
    EXPECT_EQ(C->Profession, "");
    EXPECT_TRUE(C->Inventory.empty());
    for (const int32_t S : C->Senses) {
      EXPECT_GE(S, 1);
      EXPECT_LE(S, 12);
    }
  }
}

// The first seed whose character has at least this Síla.
uint32_t SeedWithStrength(TDorvekDB& Db, const char* Arch, int32_t Sila) {
  // The search has no end of its own, so the wanted Síla must be reachable: with race "holy" the
  // first die gives at most 6 + 3 = 9.
  for (uint32_t Seed = 1;; ++Seed) {
    TDorvekRandom Rng(Seed);
    if (Db.CreateRandomCharacter("", "holy", Arch, "zkouska", Rng)->Attributes[AttrSila] >= Sila) return Seed;
  }
}

TEST(DorvekCreation, StartKit) {
  TDorvekDB& Db = FixtureDB();
  {
    // The sword "mec" needs Síla 5; with less it would land in the pack, as the last block of this
    // test shows.
    TDorvekRandom Rng(SeedWithStrength(Db, "sermir", 5));
    const auto C = Db.CreateRandomCharacter("Šermíř", "holy", "sermir", "zkouska", Rng);
    std::vector<std::pair<std::string, int32_t>> Got;
    for (const auto& I : C->Inventory) Got.emplace_back(I->Def->Id, I->Slot);
    // Both order and slot are compared. The archetype lists 12 entries and 11 stacks come out,
    // because the entry "neexistuje" names no item and is passed over.
    EXPECT_EQ(Got, (std::vector<std::pair<std::string, int32_t>>{
                       {"mec", SlotMainHand},
                       {"bastard", SlotBelt},  // the second melee weapon
                       {"kozena_zbroj", SlotArmor},
                       {"helma", SlotHelmet},
                       {"chranic_nohou", SlotLegs},
                       {"chranic_rukou", SlotArms},
                       {"stit", SlotOffHand},
                       {"lektvar_leceni", SlotBelt},
                       {"vrhaci_nuz", SlotBelt},
                       {"pasti_sada", SlotPack},  // trap tools stay in the pack
                       {"lekarnicka", SlotBelt}}));
    EXPECT_EQ(C->Inventory[7]->Count, 2);
    EXPECT_EQ(C->Inventory[8]->Count, 3);
    EXPECT_EQ(C->Inventory[10]->Charges, 3);
    EXPECT_GT(C->SkillLevel("mece"), 0);
  }
  {
    TDorvekRandom Rng(SeedWithStrength(Db, "strelec", 5));
    const auto C = Db.CreateRandomCharacter("Střelec", "holy", "strelec", "zkouska", Rng);
    std::vector<std::pair<std::string, int32_t>> Got;
    for (const auto& I : C->Inventory) Got.emplace_back(I->Def->Id, I->Slot);
    // The bow takes the ranged slot first, so the pistol that follows goes to the pack. The two
    // entries of throwing knives stay separate stacks.
    EXPECT_EQ(Got, (std::vector<std::pair<std::string, int32_t>>{{"luk", SlotRanged},
                                                                 {"pistole", SlotPack},
                                                                 {"sipy", SlotPack},
                                                                 {"naboje", SlotPack},
                                                                 {"mec", SlotMainHand},
                                                                 {"vrhaci_nuz", SlotBelt},
                                                                 {"vrhaci_nuz", SlotBelt}}));
    EXPECT_EQ(C->Inventory[1]->Rounds, 0);  // only the ranged slot is loaded
    // This archetype has no skill weights, hence no levels and no budget.
    EXPECT_EQ(C->NotchBudget, 0);
  }
  {
    TDorvekRandom Rng(1);
    const auto C = Db.CreateRandomCharacter("Pistolník", "holy", "pistolnik", "zkouska", Rng);
    ASSERT_EQ(C->Inventory.size(), 2u);
    EXPECT_EQ(C->RangedWeapon()->Def->Id, "pistole");
    EXPECT_EQ(C->RangedWeapon()->LoadedAmmo, "9mm");
    // The pistol lists magazines of 7 and 15 rounds; it comes loaded with the first.
    EXPECT_EQ(C->RangedWeapon()->Rounds, 7);
    EXPECT_EQ(C->Inventory[1]->Count, 45);
  }
  // A weak character keeps what it cannot hold in the pack.
  for (uint32_t Seed = 1;; ++Seed) {
    TDorvekRandom Rng(Seed);
    const auto C = Db.CreateRandomCharacter("", "holy", "sermir", "zkouska", Rng);
    // Síla below 5 needs a first die of 1, so the loop passes over seeds until one gives 1 + 3 =
    // 4.
    if (C->Attributes[AttrSila] >= 5) continue;
    EXPECT_EQ(C->Inventory[0]->Def->Id, "mec");
    EXPECT_EQ(C->Inventory[0]->Slot, SlotPack);
    EXPECT_EQ(C->Inventory[1]->Slot, SlotMainHand);  // the bastard sword needs no strength
    break;
  }
}

TEST(DorvekCreation, SpellsOfTheSchool) {
  TDorvekDB& Db = FixtureDB();
  TDorvekRandom Rng(3);
  const auto C = Db.CreateRandomCharacter("Mág", "holy", "mag", "zkouska", Rng);
  EXPECT_EQ(C->School, "magizmus");
  EXPECT_EQ(C->SkillLevel("magie_magizmus"), 3);
  EXPECT_EQ(C->NotchBudget, 60);
  EXPECT_EQ(C->KnownSpells, (std::vector<std::string>{"ohniva_strela", "ohnive_kouli", "kamenna_kuze"}));
  for (uint32_t Seed = 1; Seed <= 40; ++Seed) {
    TDorvekRandom R(Seed);
    const auto M = Db.CreateRandomCharacter("Mág", "holy", "mag", "mistr", R);
    // Tier "mistr" allows level 12, so Inteligence is what limits the skill here. At level 4 the
    // sum is 8 and three spells are known; from level 5 on it reaches 9 and a fourth joins them.
    const bool Great = M->SkillLevel("magie_magizmus") + 4 >= 9;
    EXPECT_EQ(M->KnownSpells.size(), Great ? 4u : 3u);
    EXPECT_EQ(M->SkillLevel("magie_magizmus"), M->Attributes[AttrInteligence]);
  }
}

// Creation allocates the character, its strings, map entries, stacks and lists, and nothing else.
TEST(DorvekCreation, AllocatesOnlyTheCharacter) {
  TDorvekDB& Db = FixtureDB();
  // The arguments are built as strings before the measurement, so that converting literals is not
  // counted. The name is longer than 15 bytes and therefore needs heap memory in the character.
  const std::string Name = "Bořivoj Dlouhé Jméno z Hor", Race = "clovek", Tier = "mistr";
  for (const char* Arch : {"sermir", "strelec", "mag", "pistolnik", "vahy", "neznamy"}) {
    SCOPED_TRACE(Arch);
    const std::string ArchId = Arch;
    for (uint32_t Seed = 1; Seed <= 10; ++Seed) {
      TDorvekRandom Rng(Seed);
      std::unique_ptr<TCharacter> C;
      const long N = test::AllocationsDuring([&] { C = Db.CreateRandomCharacter(Name, Race, ArchId, Tier, Rng); });
      // Texts of up to 15 bytes are kept inside the string object of libstdc++ and allocate
      // nothing.
      auto Heap = [](const std::string& S) { return S.capacity() > 15 ? 1L : 0L; };
      long Expected = 1;
      for (const std::string* S : {&C->Name, &C->Race, &C->Archetype, &C->Profession, &C->School, &C->Tier,
                                   &C->Unarmed, &C->Gender, &C->Portrait})
        Expected += Heap(*S);
      for (const auto& [Id, Level] : C->Skills) Expected += 1 + Heap(Id);
      // A filled list may cost one allocation only, whatever its length; a list growing step by
      // step would allocate again with each growth and break the equality.
      Expected += C->Inventory.capacity() > 0 ? 1 : 0;
      for (const auto& I : C->Inventory) Expected += 1 + Heap(I->LoadedAmmo);
      Expected += C->KnownSpells.capacity() > 0 ? 1 : 0;
      for (const std::string& S : C->KnownSpells) Expected += Heap(S);
      // These containers are missing from the sum above, so they have to be empty for the expected
      // count to hold.
      EXPECT_TRUE(C->SkillNotches.empty() && C->BattleSkillNotches.empty() && C->Statuses.empty());
      EXPECT_EQ(N, Expected) << "seed " << Seed;
    }
  }
}

}  // namespace
}  // namespace quillan
