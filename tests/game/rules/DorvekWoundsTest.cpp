// Wounds, damage and healing; initiative, readiness and reloading; skill checks, manoeuvres and
// attacks on objects.
#include <gtest/gtest.h>

#include <functional>

#include "game/rules/DorvekCombatTestUtils.h"

namespace quillan {
namespace {

using namespace test;

// The game database is made current first, because the expected texts and item ids below are those
// of the game's own data. With 20 life, a wound from 5 is medium, from 10 heavy and from 15
// mortal, which is how the damage numbers of the rows were chosen.
TCharacter Victim() {
  GameDB();
  TCharacter C = MakeFighter("Cíl");
  C.MaxHp = C.Hp = 20;
  return C;
}

// ---------------------------------------------------------------------------------------------
// Wounds

TEST(DorvekWounds, ApplyWound) {
  // Each row is one wound on a fresh victim. Setup prepares the character, the wound is applied,
  // the shared expectations compare Text and Hp, and Check looks at whatever is particular to the
  // row.
  struct TRow {
    const char* What;
    std::function<void(TCharacter&)> Setup;
    int32_t Location, Damage;
    const char* Type;
    const char* Text;
    // Life left after the wound, not the loss: 20 less the damage that got through, unless Setup
    // changed the starting life.
    int32_t Hp;
    std::function<void(TCharacter&, const THitResult&)> Check;
  };
  // Rows without preparation or extra checks still need a callable here, since calling an empty
  // std::function throws.
  const auto None = [](TCharacter&) {};
  const auto Nothing = [](TCharacter&, const THitResult&) {};
  const TRow Rows[] = {
      {"no damage", None, 2, 0, "S", "hlava: zbroj zásah zastavila", 20, Nothing},
      {"negative damage", None, 7, -3, "S", "břicho: zbroj zásah zastavila", 20,
       [](TCharacter& C, const THitResult& H) {
         // Damage of -3 must be cut to 0 before it is used; otherwise it would add life or lower
         // the wound level of the location.
         EXPECT_EQ(H.Damage, 0);
         EXPECT_EQ(C.Wounds[7], 0);
       }},
      {"holy armour holds", [](TCharacter& C) { C.AddStatus("holy_armor", -1, 5, "", "Svatá zbroj"); }, 7, 3, "S",
       "břicho: zbroj zásah zastavila", 20,
       [](TCharacter& C, const THitResult&) { EXPECT_EQ(C.FindStatus("holy_armor")->Amount, 2); }},
      {"holy armour breaks", [](TCharacter& C) { C.AddStatus("holy_armor", -1, 5, "", "Svatá zbroj"); }, 7, 8, "S",
       "břicho 3 (lehké)", 17, [](TCharacter& C, const THitResult&) { EXPECT_FALSE(C.HasStatus("holy_armor")); }},
      {"holy armour before the cloak",
       [](TCharacter& C) {
         // The cloak is added first on purpose. Holy armour must still absorb first, so the 4
         // points leave it 1 of 5 and the cloak keeps all 5; absorbing in the order of the status
         // list would fail here.
         C.AddStatus("absorb", -1, 5, "", "Magický plášť");
         C.AddStatus("holy_armor", -1, 5, "", "Svatá zbroj");
       },
       7, 4, "E", "břicho: zbroj zásah zastavila", 20,
       [](TCharacter& C, const THitResult&) {
         EXPECT_EQ(C.FindStatus("absorb")->Amount, 5);
         EXPECT_EQ(C.FindStatus("holy_armor")->Amount, 1);
       }},
      {"the cloak against energy", [](TCharacter& C) { C.AddStatus("absorb", -1, 5, "", "Magický plášť"); }, 7, 4, "E",
       "břicho: zbroj zásah zastavila", 20, Nothing},
      {"the cloak against magic", [](TCharacter& C) { C.AddStatus("absorb", -1, 2, "", "Magický plášť"); }, 7, 4, "M",
       "břicho 2 (lehké)", 18, [](TCharacter& C, const THitResult&) { EXPECT_FALSE(C.HasStatus("absorb")); }},
      {"the cloak against untyped", [](TCharacter& C) { C.AddStatus("absorb", -1, 9, "", "Magický plášť"); }, 7, 4, "",
       "břicho: zbroj zásah zastavila", 20, Nothing},
      {"the cloak not against blades", [](TCharacter& C) { C.AddStatus("absorb", -1, 9, "", "Magický plášť"); }, 7, 4,
       "S", "břicho 4 (lehké)", 16, Nothing},
      {"a spent absorber absorbs nothing", [](TCharacter& C) { C.AddStatus("holy_armor", -1, -5, "", "Svatá zbroj"); },
       7, 3, "S", "břicho 3 (lehké)", 17, [](TCharacter& C, const THitResult&) { EXPECT_FALSE(C.HasStatus("holy_armor")); }},
      {"head", None, 2, 5, "B", "hlava 5 (střední), hlava: −4 ke všem hodům", 15,
       [](TCharacter& C, const THitResult& H) {
         // 5 damage against a maximum of 20 is exactly the lower edge of severity 2, the first
         // level that counts as serious and brings the penalty of the location. The light wounds
         // of 4 elsewhere in the table show the other side of that edge.
         EXPECT_TRUE(H.Serious);
         EXPECT_EQ(H.Severity, 2);
         EXPECT_EQ(C.WoundPenalty(), -4);
       }},
      {"face", None, 12, 10, "B", "obličej 10 (těžké), hlava: −4 ke všem hodům", 10, Nothing},
      {"leg", None, 9, 5, "B", "levá noha 5 (střední), noha vyřazena", 15,
       [](TCharacter& C, const THitResult&) { EXPECT_TRUE(C.LegDisabled()); }},
      {"main hand", [](TCharacter& C) { Give(C, "mec", SlotMainHand), Give(C, "stit", SlotOffHand); }, 6, 5, "B",
       "pravá ruka 5 (střední), Meč vypadl z ruky", 15,
       [](TCharacter& C, const THitResult&) {
         // A disabled hand drops its item into the pack, so it stays in the inventory and can be
         // found by id. The other hand must keep its item; ArmDisabled takes false for the main
         // hand and true for the off hand.
         EXPECT_EQ(C.FindItemById("mec")->Slot, SlotPack);
         EXPECT_EQ(C.FindItemById("stit")->Slot, SlotOffHand);
         EXPECT_TRUE(C.ArmDisabled(false));
       }},
      {"off hand", [](TCharacter& C) { Give(C, "mec", SlotMainHand), Give(C, "stit", SlotOffHand); }, 8, 5, "B",
       "levá ruka 5 (střední), Štít vypadl z ruky", 15,
       [](TCharacter& C, const THitResult&) {
         EXPECT_EQ(C.FindItemById("mec")->Slot, SlotMainHand);
         EXPECT_EQ(C.FindItemById("stit")->Slot, SlotPack);
         EXPECT_TRUE(C.ArmDisabled(true));
       }},
      {"empty off hand", [](TCharacter& C) { Give(C, "mec", SlotMainHand); }, 8, 5, "B", "levá ruka 5 (střední)", 15,
       [](TCharacter& C, const THitResult&) { EXPECT_EQ(C.FindItemById("mec")->Slot, SlotMainHand); }},
      {"light wound of a hand", [](TCharacter& C) { Give(C, "mec", SlotMainHand); }, 6, 4, "B", "pravá ruka 4 (lehké)",
       16, [](TCharacter& C, const THitResult&) { EXPECT_EQ(C.FindItemById("mec")->Slot, SlotMainHand); }},
      {"body", None, 4, 5, "B", "hruď 5 (střední), −2 ke všem hodům", 15, Nothing},
      {"location clamped", None, 40, 1, "B", "obličej 1 (lehké)", 19,
       [](TCharacter& C, const THitResult& H) {
         // Location 40 is brought down to 12, the last one used here, both in the result and in
         // the index into Wounds, so a bad number cannot write outside the array.
         EXPECT_EQ(H.Location, 12);
         EXPECT_EQ(C.Wounds[12], 1);
       }},
      {"a hit wakes", [](TCharacter& C) { C.AddStatus("sleep", 5, 0, "", "Uspání"); }, 7, 1, "B", "břicho 1 (lehké)",
       19, [](TCharacter& C, const THitResult&) { EXPECT_FALSE(C.HasStatus("sleep")); }},
      {"mortal, still alive", [](TCharacter& C) { C.Hp = 30, C.Luck = 1; }, 7, 15, "B",
       "břicho 15 (smrtelné), −2 ke všem hodům, smrtelné zranění – leží", 15,
       [](TCharacter& C, const THitResult& H) {
         // Severity follows the maximum of 20, not the current life: 15 of 30 is half of what the
         // victim has, yet the wound is mortal. Life stays above zero, so no luck is spent.
         EXPECT_TRUE(H.Mortal);
         EXPECT_TRUE(C.Incapacitated);
         EXPECT_FALSE(C.Dead);
         EXPECT_EQ(C.Luck, 1);
       }},
      {"mortal, saved by luck", [](TCharacter& C) { C.Luck = 1; }, 7, 20, "B",
       "břicho 20 (smrtelné), −2 ke všem hodům, přežil díky štěstí s 1 životem, smrtelné zranění – leží", 1,
       [](TCharacter& C, const THitResult&) {
         // The 20 damage would leave 0 life. One point of luck sets it to 1 instead, but the wound
         // stays mortal, so the victim is still down.
         EXPECT_TRUE(C.Incapacitated);
         EXPECT_EQ(C.Luck, 0);
         // This status marks that luck has already been used to survive; the row "lethal after
         // luck" relies on it to refuse a second rescue.
         const TStatusEffect* S = C.FindStatus("luck_survived");
         ASSERT_NE(S, nullptr);
         EXPECT_EQ(S->Rounds, -1);
         EXPECT_EQ(S->Amount, 1);
         EXPECT_EQ(S->Source, "štěstí");
       }},
      {"lethal, saved by luck", [](TCharacter& C) { C.Hp = 3, C.Luck = 2; }, 7, 5, "B",
       "břicho 5 (střední), −2 ke všem hodům, přežil díky štěstí s 1 životem", 1,
       [](TCharacter& C, const THitResult&) {
         // The wound is only medium, since severity looks at 5 of the maximum 20, but being saved
         // at 1 life still puts the character down.
         EXPECT_TRUE(C.Incapacitated);
         EXPECT_EQ(C.Luck, 1);
       }},
      {"lethal after luck", [](TCharacter& C) { C.Hp = 1, C.Luck = 2, C.AddStatus("luck_survived", -1, 1, "", "štěstí"); },
       7, 1, "B", "břicho 1 (lehké), MRTEV", 0,
       [](TCharacter& C, const THitResult&) {
         // The status from the earlier rescue blocks another one, so the character dies with both
         // points of luck unspent.
         EXPECT_TRUE(C.Dead);
         EXPECT_EQ(C.Luck, 2);
       }},
      {"lethal without luck", None, 3, 40, "B", "krk 40 (smrtelné), −2 ke všem hodům, smrtelné zranění – leží, MRTEV", 0,
       [](TCharacter& C, const THitResult&) { EXPECT_TRUE(C.Dead && C.Incapacitated); }},
  };
  // A new victim for each row keeps wounds, statuses and luck of one row out of the next.
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.What);
    TCharacter C = Victim();
    Row.Setup(C);
    THitResult H;
    // Old text in the result shows that ApplyWound replaces the text rather than adding to it.
    H.Text = "stará";
    // The last argument is the critical flag, which must arrive unchanged in H.Critical.
    ApplyWound(H, C, Row.Location, Row.Damage, Row.Type, true);
    EXPECT_EQ(H.Text, Row.Text);
    EXPECT_EQ(C.Hp, Row.Hp);
    EXPECT_EQ(H.DamageType, Row.Type);
    EXPECT_TRUE(H.Critical);
    EXPECT_EQ(H.LocationName, GameDB().LocationName(H.LocationId));
    Row.Check(C, H);
  }
}

// The seeds are picked for given rolls, in the order in which the rules draw them: first 2k6 for
// the location, then the dice of the damage. A change in that order would break the expected
// numbers even if the rules stayed the same.
TEST(DorvekWounds, DiceDamageAndBurning) {
  TCharacter C = Victim();
  Give(C, "kozena_zbroj", SlotArmor);
  THitResult H;
  // 5 halved is 2 (halves to even), less 1 of armour.
  TDorvekRandom Rng(FindSeed({Dice(7), Dice(5)}));
  // The flag after the damage type lets armour count. Here the location roll 7 gives the belly and
  // the damage is 2 - 1 = 1.
  ApplyDiceDamage(H, C, "2k6", "D", true, 0.5f, Rng);
  EXPECT_EQ(H.Text, "břicho 1 (lehké)");
  EXPECT_EQ(H.DamageRoll, 2);
  EXPECT_EQ(H.Armour, 1);
  EXPECT_EQ(H.EffectiveArmour, 1);
  EXPECT_FALSE(H.Critical);
  Rng.SetSeed(FindSeed({Dice(7), Dice(7)}));
  // With the flag off, the leather armour still worn is ignored and all 4 points go through.
  // Together with the 2.5 above, the 3.5 tells rounding to even from cutting off, which would give
  // 3.
  ApplyDiceDamage(H, C, "2k6", "D", false, 0.5f, Rng);
  EXPECT_EQ(H.DamageRoll, 4);  // 3.5 to even
  EXPECT_EQ(H.Damage, 4);

  // Two fires burn in turn from the last one; the first hit wakes the sleeper, both still burn;
  // a cloak that runs out in between does not make a fire burn twice.
  TCharacter B = Victim();
  // For a burning status the fourth argument holds the dice and the damage type, parted by a bar.
  // Both fires share the id "dot" and must be kept as separate entries.
  B.AddStatus("dot", 3, 0, "1k6|E", "Kyselý déšť");
  B.AddStatus("sleep", 3, 0, "", "Uspání");
  B.AddStatus("absorb", -1, 1, "", "Magický plášť");
  B.AddStatus("dot", 2, 0, "2k6|E", "Oheň");
  // The rolls in order: location 7 and damage 7 for the fire added last, then location 4 and 1k6
  // of 2 for the acid rain. The cloak takes 1 from the first, so 7 becomes 6 and the cloak is gone
  // before the second.
  Rng.SetSeed(FindSeed({Dice(7), Dice(7), Dice(4), Die(2)}));
  std::string Text = "stará";
  ApplyBurning(Text, B, Rng);
  EXPECT_EQ(Text, "Cíl hoří (Oheň): břicho 6 (střední), −2 ke všem hodům\nCíl hoří (Kyselý déšť): hruď 2 (lehké)\n");
  // One call for each die: 2 + 2 for the first fire, 2 + 1 for the second. The count starts again
  // with SetSeed, as the rolls made earlier in this test are not in it.
  EXPECT_EQ(Rng.Calls, 7);
  EXPECT_FALSE(B.HasStatus("sleep"));
  EXPECT_FALSE(B.HasStatus("absorb"));
  EXPECT_EQ(B.FindStatus("dot")->Rounds, 3);  // not counted down here

  TCharacter N = Victim();
  // A burning status with a type but no dice does no damage and must not fail; the line of text is
  // still written.
  N.AddStatus("dot", 3, 0, "E", "Jiskry");
  ApplyBurning(Text, N, Rng);
  // The location is left to chance here, so just the beginning and the end of the sentence are
  // compared.
  EXPECT_EQ(Text.rfind("Cíl hoří (Jiskry): ", 0), 0u);
  EXPECT_NE(Text.find("zbroj zásah zastavila"), std::string::npos);
  TCharacter Cold = Victim();
  // With nothing burning the text must come back empty, though it still held the line of the
  // previous call.
  ApplyBurning(Text, Cold, Rng);
  EXPECT_EQ(Text, "");
}

// HealCharacter returns the life really gained, caps it at a quarter of the maximum and, when it
// heals, lowers one wound by one level.
TEST(DorvekWounds, Healing) {
  TCharacter C = Victim();
  C.Hp = 5;
  C.Wounds[2] = 1;
  // Locations 4 and 7 are equally bad, so the lower index is treated; the light wound at 2 is
  // passed over although it comes first.
  C.Wounds[4] = 3;
  C.Wounds[7] = 3;
  EXPECT_EQ(HealCharacter(C, 10), 5);  // a quarter of 20
  EXPECT_EQ(C.Hp, 10);
  EXPECT_EQ(C.Wounds[4], 2);  // the first of the worst
  EXPECT_EQ(C.Wounds[7], 3);
  // Amounts of zero or less give nothing and must not treat a wound either, which the check of
  // Wounds[4] below confirms.
  EXPECT_EQ(HealCharacter(C, 0), 0);
  EXPECT_EQ(HealCharacter(C, -4), 0);
  EXPECT_EQ(C.Wounds[4], 2);

  TCharacter Small = Victim();
  // A quarter of 3 is 0 in whole numbers, so the cap has a floor of 1; without it such a character
  // could not be healed.
  Small.MaxHp = 3;
  Small.Hp = 1;
  EXPECT_EQ(HealCharacter(Small, 10), 1);
  Small.Hp = 3;
  EXPECT_EQ(HealCharacter(Small, 10), 0);
  // Healing must not pull life down to the maximum, nor report a negative gain.
  Small.Hp = 9;  // above the maximum
  EXPECT_EQ(HealCharacter(Small, 10), 0);
  EXPECT_EQ(Small.Hp, 9);

  TCharacter Down = Victim();
  Down.Hp = 1;
  Down.Incapacitated = true;
  Down.Wounds[7] = 4;
  EXPECT_EQ(HealCharacter(Down, 3), 3);
  EXPECT_EQ(Down.Wounds[7], 3);
  EXPECT_FALSE(Down.Incapacitated);  // the mortal wound is now heavy
  // With two mortal wounds, one healing brings location 5 from 4 to 3 and location 9 still keeps
  // the character down. The flag is cleared once no wound of level 4 is left.
  Down.Incapacitated = true;
  Down.Wounds[5] = 4;
  Down.Wounds[9] = 4;
  HealCharacter(Down, 3);
  EXPECT_EQ(Down.Wounds[5], 3);
  EXPECT_TRUE(Down.Incapacitated);  // one mortal wound left
  HealCharacter(Down, 3);
  EXPECT_FALSE(Down.Incapacitated);

  TCharacter Dead = Victim();
  Dead.Hp = 0;
  Dead.Dead = true;
  // Death is final for healing: neither the life nor the returned gain may change.
  EXPECT_EQ(HealCharacter(Dead, 5), 0);
  EXPECT_EQ(Dead.Hp, 0);
}

// ---------------------------------------------------------------------------------------------
// Initiative, readiness and reloading

TEST(DorvekReadiness, SkillsPartsAndRolls) {
  GameDB();
  TCharacter C = MakeFighter("Alena");
  // With empty hands the skill of the unarmed attack is used.
  EXPECT_EQ(ReadinessSkillId(C), "beze_zbrane");
  Give(C, "mec", SlotMainHand);
  C.SetSkillLevel("mece", 5);
  C.SetSkillLevel("kouzleni", 3);
  EXPECT_EQ(ReadinessSkillId(C), "mece");
  // Casting competes with the weapon skills only once a spell is known. At 5 against 3 the sword
  // still wins; when it falls to 2 casting takes over, and the pistol at 4 then beats both.
  C.KnownSpells = {"ohniva_strela"};
  EXPECT_EQ(ReadinessSkillId(C), "mece");
  C.SetSkillLevel("mece", 2);
  EXPECT_EQ(ReadinessSkillId(C), "kouzleni");
  Give(C, "pistole", SlotRanged);
  C.SetSkillLevel("pistole", 4);
  EXPECT_EQ(ReadinessSkillId(C), "pistole");
  TCharacter U = MakeFighter("Nikdo");
  // An unknown unarmed weapon gives an empty skill id instead of a failure, and casting can still
  // be chosen over it.
  U.Unarmed = "neexistuje";
  EXPECT_EQ(ReadinessSkillId(U), "");
  U.KnownSpells = {"ohniva_strela"};
  U.SetSkillLevel("kouzleni", 1);
  EXPECT_EQ(ReadinessSkillId(U), "kouzleni");

  TRollParts P;
  ReadinessParts(P, C);
  EXPECT_EQ(FormatRollParts(P), "Postřeh 5 + dovednost 4");
  TCharacter Tired = MakeFighter("Unavený");
  Tired.Fbu = 2;
  // P still holds the parts of the previous character and must be emptied by the call. Dexterity
  // stands in where no skill counts, and fatigue is taken off as its own part.
  ReadinessParts(P, Tired);
  EXPECT_EQ(FormatRollParts(P), "Postřeh 5 + Obratnost 10 − únava 8");

  // Margin is the total less the target of 18, and Abp the bonus it earns: 5 + 12 + 12 = 29 is 11
  // over and gives 1, while one more skill level makes it 12 over and gives 2.
  struct TRow {
    int32_t Skill, Dice, Margin, Abp;
    const char* Text;
  };
  const TRow Rows[] = {
      {3, 10, 0, 0, "Alena: připravenost 18 (Postřeh 5 + dovednost 3 + 2k6 10) proti 18"},
      {3, 4, -6, 0, "Alena: připravenost 12 (Postřeh 5 + dovednost 3 + 2k6 4) proti 18"},
      {12, 12, 11, 1, "Alena: připravenost 29 (Postřeh 5 + dovednost 12 + 2k6 12) proti 18 → +1 ABP"},
      {13, 12, 12, 2, "Alena: připravenost 30 (Postřeh 5 + dovednost 13 + 2k6 12) proti 18 → +2 ABP"},
  };
  for (const TRow& Row : Rows) {
    TCharacter R = MakeFighter("Alena");
    Give(R, "mec", SlotMainHand);
    R.SetSkillLevel("mece", Row.Skill);
    // Both are set beforehand so that the row can show the roll clearing them.
    R.SkipRound = true;
    R.InitCarry = 3;
    TDorvekRandom Rng(FindSeed({Dice(Row.Dice)}));
    std::string Text;
    RollReadiness(R, Rng, Text);
    EXPECT_EQ(Text, Row.Text);
    EXPECT_EQ(R.Readiness, Row.Margin);
    EXPECT_EQ(R.ReadinessAbp, Row.Abp);
    EXPECT_FALSE(R.SkipRound);
    EXPECT_EQ(R.InitCarry, 0);
  }
  TCharacter Quick = MakeFighter("Bystrý");
  // The reaction skill works on the target, not on the total: level 5 lowers it from 18 to 16.
  Quick.SetSkillLevel("schopnost_reagovat", 5);
  TDorvekRandom Rng(FindSeed({Dice(2)}));
  std::string Text;
  RollReadiness(Quick, Rng, Text);
  EXPECT_EQ(Text, "Bystrý: připravenost 17 (Postřeh 5 + Obratnost 10 + 2k6 2) proti 16");
}

TEST(DorvekReadiness, TeamInitiative) {
  GameDB();
  std::string Text;
  TDorvekRandom Rng(1);
  // A team without members gets -99 and draws no dice, so the random sequence is not moved on.
  EXPECT_EQ(RollTeamInitiative({}, "Modří", Rng, Text), -99);
  EXPECT_EQ(Text, "Modří: nikdo nemůže jednat");
  EXPECT_EQ(Rng.Calls, 0);

  TCharacter A = MakeFighter("Alena"), B = MakeFighter("Bořek");
  Give(A, "mec", SlotMainHand);
  // Readiness 8 and 7 average 7.5, cut to 7; with 10 rolled the total is 17. The shared reaction
  // of 1 lowers the target from 18 to 17, so the result is 0.
  A.SetSkillLevel("mece", 3);  // readiness 8
  Give(B, "mec", SlotMainHand);
  B.SetSkillLevel("mece", 2);  // readiness 7
  A.SetSkillLevel("schopnost_reagovat", 5);  // reaction 2, over two: 1
  Rng.SetSeed(FindSeed({Dice(10)}));
  EXPECT_EQ(RollTeamInitiative({&A, &B}, "Modří", Rng, Text), 0);
  EXPECT_EQ(Text, "Modří: zahájení 17 (průměr týmu 7 + 2k6 10) proti 17 → +0");
  Rng.SetSeed(FindSeed({Dice(3)}));
  // Alone, without the reaction of the other member, the same 7 faces the full 18: 7 + 3 - 18 =
  // -8.
  EXPECT_EQ(RollTeamInitiative({&B}, "Rudí", Rng, Text), -8);
  EXPECT_EQ(Text, "Rudí: zahájení 10 (průměr týmu 7 + 2k6 3) proti 18 → −8");
}

// CheckReload returns the number of rounds moved into the weapon. Reason is filled when reloading
// is refused and empty otherwise, even if nothing was needed.
TEST(DorvekReadiness, Reloading) {
  GameDB();
  struct TRow {
    const char* What;
    // Returns the weapon to reload, a pointer to an item in the character's inventory, or null for
    // the row with no weapon.
    std::function<TInventoryItem*(TCharacter&)> Setup;
    const char* Preferred;
    int32_t Loaded;
    const char* Reason;
    std::function<void(TCharacter&, TInventoryItem*)> Check;
  };
  // A submachine gun (30 rounds of 9 mm) with 10 rounds in, and 50 cartridges in the pack.
  const auto Half = [](TCharacter& C) {
    // The pointer is taken before the cartridges are added and used afterwards, so it relies on
    // items staying in place while the inventory grows.
    TInventoryItem* Gun = Give(C, "samopal", SlotRanged);
    Gun->Rounds = 10;
    Give(C, "naboje_9mm", SlotPack, 50);
    return Gun;
  };
  const TRow Rows[] = {
      {"no firearm", [](TCharacter& C) { return Give(C, "mec", SlotMainHand); }, "", 0, "není palná zbraň",
       [](TCharacter&, TInventoryItem*) {}},
      {"nothing", [](TCharacter&) { return nullptr; }, "", 0, "není palná zbraň", [](TCharacter&, TInventoryItem*) {}},
      {"no ammunition", [](TCharacter& C) { return Give(C, "samopal", SlotRanged); }, "", 0, "žádné střelivo",
       [](TCharacter&, TInventoryItem* G) { EXPECT_EQ(G->Rounds, 30); }},
      {"other group only",
       [](TCharacter& C) {
         // Ammunition of another calibre is refused even when it is the preferred one. It is given
         // first so that the check can find it at index 0.
         Give(C, "naboje_762", SlotPack, 50);
         return Give(C, "samopal", SlotRanged);
       },
       "naboje_762", 0, "žádné střelivo", [](TCharacter& C, TInventoryItem*) { EXPECT_EQ(C.Inventory[0]->Count, 50); }},
      {"same ammunition tops up", Half, "", 20, "",
       [](TCharacter& C, TInventoryItem* G) {
         // 30 - 10 = 20 rounds are missing, and they come out of the 50 in the pack.
         EXPECT_EQ(G->Rounds, 30);
         EXPECT_EQ(C.FindItemById("naboje_9mm")->Count, 30);
       }},
      {"other ammunition first returns the old",
       [Half](TCharacter& C) {
         TInventoryItem* G = Half(C);
         Give(C, "naboje_9mm_prubojne", SlotPack, 40);
         return G;
       },
       "naboje_9mm_prubojne", 30, "",
       [](TCharacter& C, TInventoryItem* G) {
         // The 10 old rounds go back first, so the magazine takes a full 30 of the new kind: 40 -
         // 30 = 10 are left of it, and 50 + 10 = 60 of the old.
         EXPECT_EQ(G->Rounds, 30);
         EXPECT_EQ(G->LoadedAmmo, "naboje_9mm_prubojne");
         EXPECT_EQ(C.FindItemById("naboje_9mm_prubojne")->Count, 10);
         EXPECT_EQ(C.FindItemById("naboje_9mm")->Count, 60);  // the 10 back in the pack stack
       }},
      {"a small stack is used up",
       [](TCharacter& C) {
         TInventoryItem* G = Give(C, "samopal", SlotRanged);
         G->Rounds = 0;
         // Reloading also clears a jam. The belt serves as a source like the pack, and a stack
         // that reaches zero leaves the inventory.
         G->Jammed = true;
         Give(C, "naboje_9mm", SlotBelt, 5);
         return G;
       },
       "", 5, "",
       [](TCharacter& C, TInventoryItem* G) {
         EXPECT_EQ(G->Rounds, 5);
         EXPECT_FALSE(G->Jammed);
         EXPECT_EQ(C.FindItemById("naboje_9mm"), nullptr);
       }},
      {"rounds of an unknown kind are lost",
       [Half](TCharacter& C) {
         TInventoryItem* G = Half(C);
         // The 10 rounds have no known item to turn back into, so they vanish without a new stack:
         // a full 30 is loaded and the inventory keeps its two entries.
         G->LoadedAmmo = "neznamy";
         return G;
       },
       "", 30, "",
       [](TCharacter& C, TInventoryItem* G) {
         EXPECT_EQ(G->Rounds, 30);
         EXPECT_EQ(C.FindItemById("naboje_9mm")->Count, 20);
         EXPECT_EQ(C.Inventory.size(), 2u);
       }},
      // Whatever a saved game holds, nothing goes negative and no stack grows.
      {"negative rounds",
       [Half](TCharacter& C) {
         TInventoryItem* G = Half(C);
         // Negative rounds count as none: 30 are taken, not 35.
         G->Rounds = -5;
         return G;
       },
       "", 30, "",
       [](TCharacter& C, TInventoryItem* G) {
         EXPECT_EQ(G->Rounds, 30);
         EXPECT_EQ(C.FindItemById("naboje_9mm")->Count, 20);
       }},
      {"overfull magazine",
       [Half](TCharacter& C) {
         TInventoryItem* G = Half(C);
         // With 40 in a magazine of 30 the missing number would be -10. It must count as 0, or the
         // stack in the pack would grow by 10.
         G->Rounds = 40;
         return G;
       },
       "", 0, "",
       [](TCharacter& C, TInventoryItem* G) {
         EXPECT_EQ(G->Rounds, 40);
         EXPECT_EQ(C.FindItemById("naboje_9mm")->Count, 50);
       }},
      {"empty preferred stack",
       [](TCharacter& C) {
         // Stacks of 0 and -3 do not count as ammunition and are left as they are, neither used
         // nor removed.
         Give(C, "naboje_9mm_prubojne", SlotPack, 0);
         Give(C, "naboje_9mm", SlotPack, -3);
         return Give(C, "samopal", SlotRanged);
       },
       "naboje_9mm_prubojne", 0, "žádné střelivo",
       [](TCharacter& C, TInventoryItem* G) {
         EXPECT_EQ(G->Rounds, 30);
         EXPECT_EQ(C.Inventory[0]->Count, 0);
         EXPECT_EQ(C.Inventory[1]->Count, -3);
       }},
      {"a preferred item that is no ammunition",
       [Half](TCharacter& C) {
         // A preferred item that is no ammunition is ignored and the matching 9 mm stack is used,
         // as if no wish had been given.
         TInventoryItem* G = Half(C);
         Give(C, "mec", SlotPack);
         return G;
       },
       "mec", 20, "", [](TCharacter& C, TInventoryItem*) { EXPECT_EQ(C.FindItemById("mec")->Count, 1); }},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.What);
    TCharacter C = MakeFighter("Střelec");
    TInventoryItem* Gun = Row.Setup(C);
    std::string Reason = "stará";
    EXPECT_EQ(CheckReload(C, Gun, Row.Preferred, Reason), Row.Loaded);
    EXPECT_EQ(Reason, Row.Reason);
    Row.Check(C, Gun);
    // After a real reload no used-up stack may remain. Refused reloads are left out, because one
    // row keeps its stacks of 0 and -3.
    for (const auto& I : C.Inventory)
      if (I->Def->Kind == ikAmmo && Row.Loaded > 0) { EXPECT_GE(I->Count, 1); }
  }
}

// ---------------------------------------------------------------------------------------------
// Checks, manoeuvres and objects

TEST(DorvekChecks, CheckValues) {
  GameDB();
  TCharacter C = MakeFighter("Zloděj");
  C.SetSkillLevel("hledani", 3);
  TRollParts P;
  // Someone not searching gets 5 - 5 = 0, and the search skill of 3 does not count. The third
  // argument, for magic, adds the knowledge of spells only when set.
  EXPECT_EQ(SearchCheckValue(C, false, false, P), 0);
  EXPECT_EQ(FormatRollParts(P), "Postřeh 5 − nehledá 5");
  C.SetSkillLevel("znalost_kouzel", 2);
  EXPECT_EQ(SearchCheckValue(C, true, true, P), 10);
  EXPECT_EQ(FormatRollParts(P), "Postřeh 5 + Hledání 3 + Znalost kouzel 2");
  EXPECT_EQ(SearchCheckValue(C, true, false, P), 8);

  // An electronic lock: Inteligence 8 and electrotechnics 4 beat a touch of 5.
  TCharacter E = MakeFighter("Technik");
  E.Attributes[AttrInteligence] = 8;
  E.SetSkillLevel("elektrotechnika", 4);
  EXPECT_EQ(DisarmCheckValue(E, true, false, 0, P), 12);
  EXPECT_EQ(FormatRollParts(P), "Inteligence 8 + Elektrotechnika 4");
  // Without electronics the better intelligence and the electrical skill are no help, and touch
  // alone decides.
  EXPECT_EQ(DisarmCheckValue(E, false, false, 0, P), 5);
  EXPECT_EQ(FormatRollParts(P), "Hmat 5");
  EXPECT_EQ(DisarmCheckValue(E, false, true, 0, P), 8);
  E.Profession = "zlodej";
  E.SetSkillLevel("pacani_zamku", 6);
  // The lock is still electronic, but the higher way is taken: 5 + 6 + 2 + 2 = 15 by hand beats 8
  // + 4 = 12.
  EXPECT_EQ(DisarmCheckValue(E, true, false, 2, P), 15);
  EXPECT_EQ(FormatRollParts(P), "Hmat 5 + Páčení zámků 6 + pomůcka 2 + povolání 2");
  E.SetSkillLevel("znalost_kouzel", 4);
  // Magic leaves no such choice: the tool, the profession and the lock skill are all ignored,
  // though they would give more.
  EXPECT_EQ(DisarmCheckValue(E, false, true, 2, P), 12);
  EXPECT_EQ(FormatRollParts(P), "Inteligence 8 + Znalost kouzel 4");

  int32_t Rolled = 0, Total = 0;
  // One seed supplies both checks, 6 and then 7, so the same value of 4 against 10 first ties at
  // 10 and then wins with 11.
  TDorvekRandom Rng(FindSeed({Dice(6), Dice(7)}));
  EXPECT_FALSE(RollCheck(4, 10, Rng, Rolled, Total));  // a tie fails
  EXPECT_EQ(Total, 10);
  EXPECT_TRUE(RollCheck(4, 10, Rng, Rolled, Total));
  EXPECT_EQ(Rolled, 7);
}

TEST(DorvekChecks, Manoeuvres) {
  GameDB();
  struct TRow {
    int32_t Extreme, Skill, Dice, Difficulty, Outcome;
  };
  // Outcomes run from 0, critical failure, over 1, failure, and 2, success, to 3, critical
  // success. Level 0 of the extreme skill is critical at 2 and 12, level 4 also at 3 and 11, level
  // 8 also at 4 and 10. In between the total must beat the difficulty: 19 against 18 succeeds, 18
  // fails.
  const TRow Rows[] = {
      {8, 50, 4, 5, 0},   // a critical failure whatever the value
      {8, 0, 10, 30, 3},  // a critical success whatever the difficulty
      {8, 0, 9, 18, 2},   {8, 0, 8, 18, 1},
      {0, 0, 2, 0, 0},    {0, 0, 3, 30, 1}, {0, 0, 12, 99, 3}, {0, 0, 11, 99, 1},
      {4, 0, 3, 0, 0},    {4, 0, 11, 99, 3},
  };
  for (const TRow& Row : Rows) {
    TCharacter C = MakeFighter("Akrobat");
    C.SetSkillLevel("extremni_cinnosti", Row.Extreme);
    C.SetSkillLevel("skakani", Row.Skill);
    TDorvekRandom Rng(FindSeed({Dice(Row.Dice)}));
    TManeuverResult R;
    RollExtremeAction(R, C, "skakani", Row.Difficulty, Rng);
    EXPECT_EQ(R.Outcome, Row.Outcome) << Row.Dice << " " << Row.Difficulty;
    // The extreme skill widens the critical ranges but adds nothing to the value.
    EXPECT_EQ(R.Value, 10 + Row.Skill);
    EXPECT_EQ(R.Total, R.Value + Row.Dice);
    EXPECT_EQ(R.Text, tavrel::Format("%d = Obratnost 10 + skakani %d + 2k6 %d proti %d", R.Total, Row.Skill, Row.Dice,
                                     Row.Difficulty));
  }

  TCharacter C = MakeFighter("Lezec");
  C.SetSkillLevel("splhani", 15);
  // A climbing skill of 15 takes 5 off the difficulty, which stops at 0 instead of going negative;
  // a skill the character lacks leaves it whole.
  EXPECT_EQ(ManeuverDifficulty(C, "splhani", 4), 0);
  EXPECT_EQ(ManeuverDifficulty(C, "splhani", 10), 5);
  EXPECT_EQ(ManeuverDifficulty(C, "plavani", 10), 10);

  // Raw random values from both ends of the range. The largest would turn negative if treated as
  // signed and could then fall below the lower bound.
  for (const uint32_t R : {0u, 1u, 7u, 0xFFFFFFFFu}) {
    EXPECT_EQ(LevelScaledRandom(0, R), LevelScaledRandom(1, R));
    EXPECT_GE(LevelScaledRandom(1, R), 2);
    EXPECT_LE(LevelScaledRandom(1, R), 3);
    EXPECT_GE(LevelScaledRandom(20, R), 33);
    EXPECT_LE(LevelScaledRandom(20, R), 35);
  }
  // Exact values pin the calculation down, where the bounds above would accept anything between
  // them.
  EXPECT_EQ(LevelScaledRandom(6, 7), 19);
  EXPECT_EQ(LevelScaledRandom(7, 4), 20);
}

TEST(DorvekChecks, ObjectAttacks) {
  GameDB();
  // A burst of nine rounds at a door scores three hits, each against its toughness.
  TCharacter C = MakeFighter("Alena");
  TInventoryItem* Gun = Give(C, "kulomet", SlotRanged);
  C.SetSkillLevel("kulomety", 4);
  TSituation S = Situation(5.0f);
  S.Supported = true;
  S.BurstRounds = 9;
  // Three dice are enough, one for the damage of each hit, since an object that does not move is
  // hit without an attack roll.
  TDorvekRandom Rng(FindSeed({Die(1), Die(6), Die(3)}));
  TAttackResult R;
  ResolveObjectAttack(R, C, amBurst, S, "Dveře", 5, Rng);
  EXPECT_TRUE(R.Done);
  EXPECT_TRUE(R.Hit);
  EXPECT_EQ(R.RoundsFired, 9);
  EXPECT_EQ(R.HitCount, 3);
  EXPECT_EQ(Rng.Calls, 3);
  EXPECT_EQ(Gun->Rounds, 91);
  EXPECT_EQ(R.AbpCost, 2);
  EXPECT_EQ(C.AbpPool, 8);
  // The fixed parts make 6 + 1 + 2 - 4 = 5, so the dice 1, 6 and 3 give 6, 11 and 8, together 25.
  // The toughness of 5 passed in counts as 4 for this attack.
  const char* Parts = "Náboje 7,62 mm 6 + Kulomet 1 + ½ dovednost 2 + 1k6 − odolnost 4";
  EXPECT_EQ(R.Log, tavrel::Format("Alena útočí na Dveře (Kulomet): nehybný předmět, zásah automaticky\n"
                                  "zásah: poškození 6 = %s\nzásah: poškození 11 = %s\nzásah: poškození 8 = %s",
                                  Parts, Parts, Parts));
  EXPECT_EQ(R.Summary, "Alena → Dveře: Kulomet, poškození 25");
  // Hitting an object earns no battle notch for the skill.
  EXPECT_EQ(C.BattleNotches("kulomety"), 0);

  // The last thrown weapon still does its damage.
  TCharacter T = MakeFighter("Vrhač");
  Give(T, "vrhaci_sekera", SlotMainHand);
  Rng.SetSeed(FindSeed({Die(4)}));
  ResolveObjectAttack(R, T, amThrown, Situation(3.0f), "Sud", 2, Rng);
  EXPECT_EQ(R.TotalDamage, 5);  // axe 3 + 4 - 2
  // The single axe leaves the inventory with the throw, so its damage cannot depend on the item
  // still being there.
  EXPECT_EQ(T.FindItemById("vrhaci_sekera"), nullptr);

  std::string Text;
  Rng.SetSeed(FindSeed({Die(1)}));
  // In melee mode the machine gun is passed over and the fist is used. 1 + 1 - 9 would be -7, and
  // the result is held at 0.
  EXPECT_EQ(RollResistance(C, amMelee, 9, Rng, Text), 0);
  EXPECT_EQ(Text, "0 = Pěst 1 + 1k6 − odolnost 9");

  struct TRow {
    const char* Error;
    std::function<void(TCharacter&)> Setup;
    TAttackMode Mode;
  };
  const TRow Rows[] = {
      {"postava nemá vhodnou zbraň", [](TCharacter&) {}, amFirearm},
      {"došlo střelivo", [](TCharacter& A) { Give(A, "kratky_luk", SlotRanged); }, amRanged},
      {"útok stojí 2 ABP, dostupné 0 (lze jen do dvojnásobku)", [](TCharacter& A) { A.AbpPool = 0; }, amMelee},
      {"postava nemůže jednat", [](TCharacter& A) { A.Incapacitated = true; }, amMelee},
  };
  for (const TRow& Row : Rows) {
    TCharacter A = MakeFighter("Alena");
    Row.Setup(A);
    // R still carries the previous attack, so a refusal has to set Done and Error anew rather than
    // leave what was there.
    ResolveObjectAttack(R, A, Row.Mode, Situation(), "Dveře", 5, Rng);
    EXPECT_FALSE(R.Done);
    EXPECT_EQ(R.Error, Row.Error);
  }
}

}  // namespace
}  // namespace quillan
