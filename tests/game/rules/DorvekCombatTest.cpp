// Roll parts, chances, weapons, costs, ranges and the legality of attacks.
#include <gtest/gtest.h>

#include <functional>

#include "game/rules/DorvekCombatTestUtils.h"

namespace quillan {
namespace {

using namespace test;

// Parts go through AddRollPart, as in the rules code, so the order given is kept and so are zero
// values.
TRollParts Parts(std::initializer_list<std::pair<const char*, int32_t>> List) {
  TRollParts P;
  for (const auto& [Label, Value] : List) AddRollPart(P, Label, Value);
  return P;
}

// ---------------------------------------------------------------------------------------------
// Roll parts and chances

TEST(DorvekRollParts, Formatting) {
  EXPECT_EQ(FormatSigned(0), "+0");
  EXPECT_EQ(FormatSigned(12), "+12");
  // The sign is U+2212, not the ASCII hyphen. The escape takes exactly four hex digits, so the
  // last 7 is the number itself.
  EXPECT_EQ(FormatSigned(-7), "\u22127");
  // The magnitude 2147483648 does not fit in int32_t, so plain negation would overflow.
  EXPECT_EQ(FormatSigned(INT32_MIN), "\u22122147483648");

  struct TRow {
    TRollParts Parts;
    const char* Text;
  };
  // Zero parts vanish from the text, and if nothing is left the result is "0". A leading negative
  // part gets its minus without a space; later ones use the sign as a separator.
  const TRow Rows[] = {
      {{}, "0"},
      {Parts({{"dovednost", 0}, {"bez obrany", 0}}), "0"},
      {Parts({{"½ Síla", 3}, {"dovednost", 0}, {"únava", -4}}), "½ Síla 3 − únava 4"},
      {Parts({{"zranění", -2}, {"Meč", 2}}), "−zranění 2 + Meč 2"},
      {Parts({{"dovednost", 0}, {"zranění", -2}}), "−zranění 2"},
      {Parts({{"a", 1}, {"b", 2}, {"c", -3}}), "a 1 + b 2 − c 3"},
  };
  for (const TRow& R : Rows) EXPECT_EQ(FormatRollParts(R.Parts), R.Text);

  TRollParts P = Parts({{"dovednost", 0}});
  EXPECT_EQ(P.size(), 1u);  // parts of value 0 are kept
  EXPECT_EQ(RollPartsTotal(P), 0);
  EXPECT_EQ(RollPartsTotal({}), 0);
  // The total saturates at INT32_MAX instead of wrapping to a negative number.
  EXPECT_EQ(RollPartsTotal(Parts({{"a", INT32_MAX}, {"b", 5}})), INT32_MAX);
}

TEST(DorvekRollParts, Chances) {
  struct TRow {
    int32_t Attack, Defence;
    bool Rolls;
    int32_t Count;  // out of 1296
  };
  // Rolls says whether the defender rolls too. The attacker must exceed the defence, so ties fail:
  // at 0 against 0, 146 of 1296 outcomes are equal and half of the other 1150 gives 575. For 5
  // against a fixed 12, two dice must exceed 7, which 15 of 36 outcomes do, and 15 * 36 = 540.
  const TRow Rows[] = {{0, 0, true, 575}, {3, 5, true, 310}, {5, 12, false, 540}, {5, 6, false, 1296},
                       {0, 13, false, 0}, {0, 2, false, 1260}, {-20, 0, true, 0}, {20, 0, true, 1296}};
  for (const TRow& R : Rows)
    EXPECT_FLOAT_EQ(OpposedRollChance(R.Attack, R.Defence, R.Rolls), static_cast<float>(R.Count / 1296.0))
        << R.Attack << " vs " << R.Defence;
  EXPECT_FLOAT_EQ(FixedRollChance(5, 12), 540.0f / 1296.0f);

  // Against every outcome of the dice, counted one by one.
  for (int32_t A = -12; A <= 12; A += 3)
    for (int32_t D = -12; D <= 12; D += 2)
      for (const bool Rolls : {false, true}) {
        int32_t Count = 0;
        for (int32_t I = 1; I <= 6; ++I)
          for (int32_t J = 1; J <= 6; ++J)
            for (int32_t K = 1; K <= (Rolls ? 6 : 1); ++K)
              for (int32_t L = 1; L <= (Rolls ? 6 : 1); ++L)
                Count += (A + I + J > D + (Rolls ? K + L : 0)) ? (Rolls ? 1 : 36) : 0;
        // When the defender does not roll, K and L run once and a hit counts as 36, so both cases
        // share the denominator 1296.
        EXPECT_FLOAT_EQ(OpposedRollChance(A, D, Rolls), static_cast<float>(Count / 1296.0));
      }
  // No overflow at the limits.
  EXPECT_EQ(OpposedRollChance(INT32_MAX, INT32_MIN, true), 1.0f);
  EXPECT_EQ(OpposedRollChance(INT32_MIN, INT32_MAX, false), 0.0f);
}

TEST(DorvekRollParts, ConditionModifiers) {
  GameDB();
  TCharacter C = MakeFighter("Zkouška");
  TRollParts P;
  AddConditionModifiers(C, P, false);
  EXPECT_TRUE(P.empty());

  // A heavy wound tires as much as exhaustion.
  C.Wounds[7] = 3;
  AddConditionModifiers(C, P, false);
  // One severe wound yields two parts, fatigue -8 and wounds -2, although no fatigue pool was
  // lowered.
  EXPECT_EQ(FormatRollParts(P), "−únava 8 − zranění 2");

  TCharacter S = MakeFighter("Stavy");
  S.AddStatus("exposed", 1, 0, "", "odkrytí");
  S.AddStatus("all_rolls", 3, 1, "", "Požehnání");
  S.AddStatus("blind", 3, 0, "", "Oslepení");
  S.AddStatus("root", 3, 0, "", "Kořeny", -3);
  S.AddStatus("holy_shield", 3, 2, "", "Svatý štít");
  S.AddStatus("berserk", 3, 2, "", "Zuřivost", 2);
  S.AddStatus("holy_weapon", 3, 2, "", "Svatý meč");
  S.AddStatus("battle_cry", 1, 1, "", "pokřik");
  // AddConditionModifiers appends to the list it is given, so the list must be emptied between
  // calls.
  P.clear();
  // The flag selects defence. "exposed", "root" and "holy_shield" count there, while "berserk",
  // "holy_weapon" and "battle_cry" count for attacks below. "root" takes its -3 from Extra, not
  // from its amount of 0.
  AddConditionModifiers(S, P, true);
  EXPECT_EQ(FormatRollParts(P), "kouzla 1 − odkrytí 4 − zapletení 3 + svatý štít 2");
  // ASSERT stops the test here, so the index below stays within the list. The fifth part is the
  // zero one that the text does not show.
  ASSERT_EQ(P.size(), 5u);
  EXPECT_EQ(P[1].Label, "slepota");  // present with amount 0
  P.clear();
  AddConditionModifiers(S, P, false);
  EXPECT_EQ(FormatRollParts(P), "kouzla 1 + šílenství 2 + svatý meč 2 + bojový pokřik 1");
}

// ---------------------------------------------------------------------------------------------
// Weapons, modes, ranges and costs

TEST(DorvekWeapons, WeaponsForModes) {
  GameDB();
  TCharacter Off = MakeFighter("Levák");
  TInventoryItem* Dagger = Give(Off, "dyka", SlotOffHand);
  // With the main hand empty, the weapon in the off hand serves for melee. A dagger is not offered
  // for throwing.
  EXPECT_EQ(WeaponForMode(Off, amMelee), Dagger);
  EXPECT_EQ(WeaponForMode(Off, amThrown), nullptr);

  TCharacter Belt = MakeFighter("Vrhač");
  Give(Belt, "lektvar_leceni", SlotBelt);
  TInventoryItem* Knives = Give(Belt, "vrhaci_nuz", SlotBelt, 3);
  // The search passes over the potion on the belt. The knives do not count for melee, where
  // WeaponDefForMode falls back to the character's unarmed attack.
  EXPECT_EQ(WeaponForMode(Belt, amThrown), Knives);
  EXPECT_EQ(WeaponDefForMode(Belt, amMelee)->Id, "unarmed_pest");
  EXPECT_EQ(WeaponDefForMode(Belt, amRanged), nullptr);
  EXPECT_EQ(AvailableAttackModes(Belt), (TAttackModes{amMelee, amThrown}));

  TCharacter Gunner = MakeFighter("Střelec");
  Give(Gunner, "pistole", SlotMainHand);
  Give(Gunner, "samopal", SlotRanged);
  Give(Gunner, "kratky_luk", SlotPack);
  // The ranged slot wins over the pistol in the main hand. The bow in the pack adds no mode, and
  // the pistol does not replace the fist in melee.
  EXPECT_EQ(WeaponForMode(Gunner, amFirearm)->Def->Id, "samopal");
  EXPECT_EQ(AvailableAttackModes(Gunner), (TAttackModes{amMelee, amFirearm, amBurst}));
  EXPECT_EQ(WeaponDefForMode(Gunner, amMelee)->Id, "unarmed_pest");

  // Bursts: a firearm without "burst" has -1 and can fire them; "burst" 0 without spread cannot.
  TItemDef Auto = GameItem("pistole");
  Auto.Burst = -1;
  TCharacter P = MakeFighter("Pistolník");
  TInventoryItem* Gun = Give(P, "pistole", SlotMainHand);
  EXPECT_FALSE(AvailableAttackModes(P).Contains(amBurst));
  // The item is pointed at the local copy, which leaves the shared definition unchanged. Auto is
  // declared before P and so outlives the item that refers to it.
  Gun->Def = &Auto;
  EXPECT_TRUE(AvailableAttackModes(P).Contains(amBurst));

  TCharacter Unknown = MakeFighter("Bez pěstí");
  Unknown.Unarmed = "neexistuje";
  // An unarmed id that names nothing gives no definition, but the reach still falls back to 1. The
  // spear then raises it to 2.
  EXPECT_EQ(WeaponDefForMode(Unknown, amMelee), nullptr);
  EXPECT_EQ(MeleeReach(Unknown), 1);
  Give(Unknown, "kopi", SlotMainHand);
  EXPECT_EQ(MeleeReach(Unknown), 2);
}

TEST(DorvekWeapons, Costs) {
  GameDB();
  struct TRow {
    const char* What;
    std::function<void(TCharacter&)> Setup;
    TAttackMode Mode;
    int32_t Attack, Defence;
  };
  // An attack costs 2 by default. In the unarmed and blunt rows, skill 6 lowers the attack to 1
  // and skill 7 also makes defence free. A shield adds one point to defence until its skill
  // reaches 4, and a pistol shot costs 1.
  const TRow Rows[] = {
      {"unarmed", [](TCharacter&) {}, amMelee, 2, 1},
      {"unarmed, skill 6", [](TCharacter& C) { C.SetSkillLevel("beze_zbrane", 6); }, amMelee, 1, 1},
      {"unarmed, skill 7", [](TCharacter& C) { C.SetSkillLevel("beze_zbrane", 7); }, amMelee, 1, 0},
      {"unarmed, skill 12: never below 1", [](TCharacter& C) { C.SetSkillLevel("beze_zbrane", 12); }, amMelee, 1, 0},
      {"no unarmed attack at all", [](TCharacter& C) { C.Unarmed = "neexistuje"; }, amMelee, 2, 1},
      {"blunt, skill 7", [](TCharacter& C) { Give(C, "palcat", SlotMainHand), C.SetSkillLevel("tupe_zbrane", 7); },
       amMelee, 1, 0},
      {"blunt, skill 6", [](TCharacter& C) { Give(C, "palcat", SlotMainHand), C.SetSkillLevel("tupe_zbrane", 6); },
       amMelee, 1, 1},
      {"sword and shield", [](TCharacter& C) { Give(C, "mec", SlotMainHand), Give(C, "stit", SlotOffHand); }, amMelee,
       2, 2},
      {"shield skill 4", [](TCharacter& C) { Give(C, "stit", SlotOffHand), C.SetSkillLevel("stit", 4); }, amMelee, 2,
       1},
      {"sword skill 12 is no blunt weapon", [](TCharacter& C) { Give(C, "mec", SlotMainHand), C.SetSkillLevel("mece", 12); },
       amMelee, 2, 1},
      {"no firearm", [](TCharacter&) {}, amFirearm, 2, 1},
      {"crossbow", [](TCharacter& C) { Give(C, "kuse", SlotRanged); }, amRanged, 2, 1},
      {"pistol", [](TCharacter& C) { Give(C, "pistole", SlotRanged); }, amFirearm, 1, 1},
  };
  for (const TRow& R : Rows) {
    // A new character for each row keeps the skills and gear of one case out of the next.
    TCharacter C = MakeFighter("Zkouška");
    R.Setup(C);
    EXPECT_EQ(AttackAbpCost(C, R.Mode), R.Attack) << R.What;
    EXPECT_EQ(DefenceAbpCost(C), R.Defence) << R.What;
  }

  TItemDef D;
  // The cost is the value divided by six, rounded up and kept between 1 and 4: 7 gives 2, 13 gives
  // 3, and 30 would give 5 but stops at 4. With INT32_MAX, rounding up by adding 5 first would
  // overflow.
  const std::pair<int32_t, int32_t> Reloads[] = {{0, 1}, {6, 1}, {7, 2}, {12, 2}, {13, 3}, {30, 4}, {-20, 1},
                                                 {INT32_MAX, 4}};
  for (const auto& [Abp, Cost] : Reloads) {
    D.ReloadAbp = Abp;
    EXPECT_EQ(ReloadAbpCost(&D), Cost) << Abp;
  }
  // No weapon means no reload cost, unlike a weapon with value 0, which still costs 1.
  EXPECT_EQ(ReloadAbpCost(nullptr), 0);

  // One hit for every three rounds begun, from 1 to 5: 4 rounds give 2, 13 give 5, and 20 would
  // give 7 but stay at 5.
  const std::pair<int32_t, int32_t> Bursts[] = {{1, 1}, {3, 1}, {4, 2}, {13, 5}, {20, 5}, {0, 1}, {-5, 1}};
  for (const auto& [Rounds, Hits] : Bursts) EXPECT_EQ(BurstMaxHits(Rounds), Hits) << Rounds;

  // Every four skill levels lower the threshold by one, from 12 down to 10 and no further, so
  // level 30 gains nothing over level 8.
  const std::pair<int32_t, int32_t> Thresholds[] = {{0, 12}, {3, 12}, {4, 11}, {7, 11}, {8, 10}, {30, 10}};
  for (const auto& [Skill, Threshold] : Thresholds) {
    TCharacter C = MakeFighter("Zkouška");
    C.SetSkillLevel("kriticky_zasah", Skill);
    EXPECT_EQ(CriticalThreshold(C), Threshold) << Skill;
  }
}

TEST(DorvekWeapons, Ranges) {
  GameDB();
  TCharacter C = MakeFighter("Zkouška", 10);
  TItemDef Ten;
  Ten.Range = 10;
  // Light band 1 shrinks range 10 to 7.5, and each band is that wide with its end included: no
  // penalty to 7.5, -4 to 15, -8 to 22.5. Beyond that the result is 1, a marker and not a bonus,
  // so callers must test for it before adding it to a roll.
  const std::pair<float, int32_t> Dusk[] = {{7.5f, 0}, {7.6f, -4}, {15.0f, -4}, {15.1f, -8}, {22.5f, -8}, {22.6f, 1}};
  for (const auto& [Distance, Band] : Dusk) EXPECT_EQ(RangeModifier(C, &Ten, Distance, 1), Band) << Distance;
  // Here a band is 5 m wide, so 12 m falls into the third one, which ends at 15.
  EXPECT_EQ(RangeModifier(C, &Ten, 12.0f, 2), -8);  // darkness halves the bands
  EXPECT_EQ(RangeModifier(C, &Ten, 15.1f, 2), 1);
  EXPECT_EQ(RangeModifier(C, &Ten, 10.0f, 0), 0);
  EXPECT_EQ(RangeModifier(C, &Ten, 10.1f, 7), -4);  // an unknown light band is full light
  EXPECT_FLOAT_EQ(LightRangeFactor(1), 0.75f);
  EXPECT_FLOAT_EQ(LightRangeFactor(2), 0.5f);
  EXPECT_FLOAT_EQ(LightRangeFactor(0), 1.0f);

  EXPECT_FLOAT_EQ(WeaponRange(C, nullptr), 0.0f);
  EXPECT_FLOAT_EQ(WeaponRange(C, &GameItem("dlouhy_luk")), 33.0f);  // Síla 10 adds 3
  // The maximum is three times the weapon's range with the Síla bonus already included: 3 * 33 =
  // 99.
  EXPECT_FLOAT_EQ(WeaponMaxRange(C, &GameItem("dlouhy_luk")), 99.0f);
  TCharacter Weak = MakeFighter("Slaboch", 1);
  EXPECT_FLOAT_EQ(WeaponRange(Weak, &GameItem("vrhaci_sekera")), 1.0f);  // 6 - 6, at least 1
  const TItemDef Blank;
  // A definition without a range still reaches 1, whereas a null one gives 0.
  EXPECT_FLOAT_EQ(WeaponRange(C, &Blank), 1.0f);
}

TEST(DorvekWeapons, SkillsStylesAndAims) {
  GameDB();
  const TItemDef* Sword = &GameItem("mec");
  const TItemDef* Sniper = &GameItem("odstrelovaci_puska");
  EXPECT_EQ(WeaponSkillId(Sword), "mece");
  EXPECT_EQ(WeaponSkillId(GameDB().UnarmedItem("kopanec")), "beze_zbrane");
  EXPECT_EQ(WeaponSkillId(nullptr), "");
  // The id is the general skill plus the weapon's own suffix. Without a weapon, or for a sword in
  // ranged combat, the general skill is all that remains.
  EXPECT_EQ(CombatSkillId(false, Sword), "kontaktni_boj_mec");
  EXPECT_EQ(CombatSkillId(false, nullptr), "kontaktni_boj");
  EXPECT_EQ(CombatSkillId(true, Sniper), "strelba_odstrelovaci");
  EXPECT_EQ(CombatSkillId(true, Sword), "strelba");

  struct TBonus {
    const char* Profession;
    TAttackMode Mode;
    const TItemDef* Def;
    int32_t Bonus;
  };
  // A bonus for the specific skill is preferred, and the general one is the fallback. The
  // "strelec" row without a definition shows that throwing draws on the shooting skill.
  const TBonus Bonuses[] = {
      {"rytir", amMelee, Sword, 2},         {"hranicar", amMelee, Sword, 1},   // falls back to "kontaktni_boj"
      {"hranicar", amFirearm, Sniper, 1},   {"odstrelovac", amFirearm, Sniper, 2},
      {"strelec", amMelee, Sword, 0},       {"strelec", amThrown, nullptr, 1},
      {"neexistuje", amMelee, Sword, 0},
  };
  for (const TBonus& B : Bonuses) {
    TCharacter C = MakeFighter("Zkouška");
    C.Profession = B.Profession;
    EXPECT_EQ(ProfessionCombatBonus(C, B.Mode, B.Def), B.Bonus) << B.Profession;
  }

  // The flag chooses between the "styl_k" and "styl_s" ids, and the two numbers then choose the
  // variant within that family.
  EXPECT_EQ(FightingStyleSkillId(false, 1, 0), "styl_k_muz");
  EXPECT_EQ(FightingStyleSkillId(false, 3, 0), "styl_k_presila");
  EXPECT_EQ(FightingStyleSkillId(true, 1, 2), "styl_s_prevaha");
  EXPECT_EQ(FightingStyleSkillId(true, 2, 1), "styl_s_kooperace");

  // The larger value counts whole and the smaller by half: 3 + 2/2 = 4. This holds for two
  // negatives as well: -3 is the larger, and half of -4 makes it -5.
  EXPECT_EQ(TwoWeaponValue(2, 3), 4);
  EXPECT_EQ(TwoWeaponValue(-4, 1), -1);  // half of -4 is -2, toward zero
  EXPECT_EQ(TwoWeaponValue(-3, -4), -5);

  // Locations 4, 7, 10 and 11 cost 2, the limbs 5, 6, 8 and 9 cost 4, and the rest of the table
  // costs 6, including 13, which lies beyond the wound locations.
  const std::pair<int32_t, int32_t> Aims[] = {{2, -6}, {3, -6}, {12, -6}, {4, -2}, {7, -2}, {10, -2}, {11, -2},
                                              {5, -4}, {6, -4}, {8, -4}, {9, -4}, {13, -6}};
  for (const auto& [Location, Penalty] : Aims) EXPECT_EQ(AimedPenalty(Location), Penalty) << Location;
  EXPECT_EQ(AimedLocationKey(8), "koncetiny");
}

TEST(DorvekWeapons, StatsAndFeints) {
  GameDB();
  // Two swords: the larger value and half the smaller, with the two-weapon penalty.
  TCharacter Twin = MakeFighter("Dvojitý");
  Give(Twin, "mec", SlotMainHand);
  Give(Twin, "kratky_mec", SlotOffHand);
  Twin.SetSkillLevel("boj_dvema", 6);
  TWeaponStats W = WeaponStats(Twin, amMelee);
  EXPECT_EQ(W.Def->Id, "mec");
  EXPECT_EQ(W.Attack, 2);   // 2 + 1/2
  EXPECT_EQ(W.Defence, 1);  // 1 + 1/2
  EXPECT_EQ(W.Damage, 4);   // 3 + 2/2
  EXPECT_EQ(W.Penalty, -3);
  EXPECT_EQ(W.PenaltyLabel, "dvě zbraně");
  // The feint hangs on the two-weapon skill: level 6 allows it and 5 does not.
  EXPECT_TRUE(CanUseFeint(&Twin, "twin"));
  Twin.SetSkillLevel("boj_dvema", 5);
  EXPECT_FALSE(CanUseFeint(&Twin, "twin"));

  // The two-handed grip of a one-handed weapon.
  TCharacter Grip = MakeFighter("Obouruč");
  TInventoryItem* Long = Give(Grip, "dlouhy_mec", SlotMainHand);
  // The grip is a flag on the item, not a property of its definition, so the same sword can be
  // held either way.
  Long->TwoHanded = true;
  W = WeaponStats(Grip, amMelee);
  EXPECT_EQ(W.Attack, 3);
  EXPECT_EQ(W.Damage, 5);
  EXPECT_EQ(W.Penalty, -5);
  EXPECT_EQ(W.PenaltyLabel, "obouruč");
  Grip.SetSkillLevel("boj_obourucne_jednorucni", 12);
  Long->Damaged = true;
  W = WeaponStats(Grip, amMelee);
  EXPECT_EQ(W.Attack, 2);  // damaged
  // At skill 12 the grip penalty of 5 is gone. The attack drops from 3 to 2 because of the damage,
  // not the grip.
  EXPECT_EQ(W.Penalty, 0);

  TCharacter None = MakeFighter("Nikdo");
  None.Unarmed = "neexistuje";
  W = WeaponStats(None, amMelee);
  // Without any weapon, not even an unarmed attack, Def is null and has to be checked, yet the
  // damage type still has a value.
  EXPECT_EQ(W.Def, nullptr);
  EXPECT_EQ(W.DamageType, "D");

  struct TFeint {
    const char* Weapon;
    const char* Skill;
    int32_t Level;
    const char* Feint;
    bool Allowed;
  };
  // Each limit is tested at the level itself and one below. The limit depends on the weapon: 6
  // with the sword or unarmed, 5 with the mace. "brace" needs the spear as well as the skill, and
  // an unknown feint is refused at any level.
  const TFeint Feints[] = {
      {"mec", "mece", 6, "disarm", true},       {"mec", "mece", 5, "disarm", false},
      {"palcat", "tupe_zbrane", 5, "disarm", true}, {"palcat", "tupe_zbrane", 4, "disarm", false},
      {nullptr, "beze_zbrane", 6, "disarm", true},  {"kopi", "drevcove", 4, "brace", true},
      {"kopi", "drevcove", 3, "brace", false},      {"mec", "drevcove", 9, "brace", false},
      {"mec", "mece", 9, "kop", false},
  };
  for (const TFeint& F : Feints) {
    TCharacter C = MakeFighter("Finta");
    if (F.Weapon) Give(C, F.Weapon, SlotMainHand);
    C.SetSkillLevel(F.Skill, F.Level);
    EXPECT_EQ(CanUseFeint(&C, F.Feint), F.Allowed) << F.Feint << " " << F.Skill << " " << F.Level;
  }
  EXPECT_FALSE(CanUseFeint(nullptr, "disarm"));
}

// ---------------------------------------------------------------------------------------------
// Attack preparation

TEST(DorvekPrepareAttack, Refusals) {
  GameDB();
  struct TRow {
    const char* Reason;
    TAttackMode Mode;
    std::function<void(TCharacter&, TSituation&)> Setup;
    // True where the refusal comes before any part is added, as with no usable weapon or too
    // little Síla. The later refusals still return the parts, so a full list does not mean the
    // attack is allowed; Reason decides.
    bool NoParts = false;
  };
  // Returns the item, so that a row can jam or empty it within the same expression.
  const auto Pistol = [](TCharacter& C) { return Give(C, "pistole", SlotRanged); };
  const TRow Rows[] = {
      {"", amMelee, [](TCharacter&, TSituation&) {}},
      {"postava nemá vhodnou zbraň", amRanged, [](TCharacter&, TSituation&) {}, true},
      {"Obouruční meč vyžaduje Sílu 8", amMelee,
       [](TCharacter& C, TSituation&) { Give(C, "obourucni_mec", SlotMainHand), C.Attributes[AttrSila] = 7; }, true},
      {"cíl je mimo dosah zbraně", amMelee, [](TCharacter&, TSituation& S) { S.Distance = 1.5f; }},
      {"", amMelee, [](TCharacter& C, TSituation& S) { Give(C, "kopi", SlotMainHand), S.Distance = 2.0f; }},
      {"cíl je dál než trojnásobek dostřelu (20 m)", amRanged,
       [](TCharacter& C, TSituation& S) { Give(C, "kratky_luk", SlotRanged), Give(C, "sipy", 0, 5), S.Distance = 61; }},
      {"cíl je dál než trojnásobek dostřelu (15 m)", amRanged,
       [](TCharacter& C, TSituation& S) {
         Give(C, "kratky_luk", SlotRanged), Give(C, "sipy", 0, 5), S.Distance = 46, S.LightBand = 1;
       }},
      {"", amRanged,
       [](TCharacter& C, TSituation& S) { Give(C, "kratky_luk", SlotRanged), Give(C, "sipy", 0, 5), S.Distance = 60; }},
      {"došlo střelivo", amRanged, [](TCharacter& C, TSituation&) { Give(C, "kratky_luk", SlotRanged); }},
      {"zbraň je zaseknutá (odstranění 2 ABP)", amFirearm,
       [&](TCharacter& C, TSituation&) { Pistol(C)->Jammed = true; }},
      {"prázdný zásobník", amFirearm, [&](TCharacter& C, TSituation&) { Pistol(C)->Rounds = 0; }},
      {"prázdný zásobník", amFirearm,
       [&](TCharacter& C, TSituation&) {
         TInventoryItem* G = Pistol(C);
         G->Jammed = true, G->Rounds = 0;
       }},
      {"zbraň vyžaduje podstavec", amBurst, [](TCharacter& C, TSituation&) { Give(C, "kulomet", SlotRanged); }},
      {"", amBurst, [](TCharacter& C, TSituation& S) { Give(C, "kulomet", SlotRanged), S.Supported = true; }},
      {"zbraň neumí dávku", amBurst, [&](TCharacter& C, TSituation&) { Pistol(C); }},
      {"dávku nelze mířit", amBurst,
       [](TCharacter& C, TSituation& S) { Give(C, "samopal", SlotRanged), S.AimedLocation = 7; }},
      {"na tuto část těla nelze mířit, je za krytem", amBurst,
       [](TCharacter& C, TSituation& S) {
         Give(C, "samopal", SlotRanged), S.AimedLocation = 2, S.CoveredLocations.set(2);
       }},
      {"na tuto část těla nelze mířit, je za krytem", amMelee,
       [](TCharacter&, TSituation& S) { S.AimedLocation = 12, S.CoveredLocations.set(12); }},
      {"", amMelee, [](TCharacter&, TSituation& S) { S.AimedLocation = 12, S.CoveredLocations.set(2); }},
  };
  for (const TRow& R : Rows) {
    TCharacter C = MakeFighter("Zkouška");
    TSituation S = Situation();
    R.Setup(C, S);
    TRollParts P;
    // The old text shows that an accepted attack clears Reason.
    std::string Reason = "stará";
    const int32_t Value = PrepareAttack(C, R.Mode, S, P, Reason);
    EXPECT_EQ(Reason, R.Reason);
    EXPECT_EQ(P.empty(), R.NoParts) << R.Reason;
    // The returned value must match the listed parts even for a refused attack, so the shown
    // breakdown and the roll cannot drift apart.
    EXPECT_EQ(Value, RollPartsTotal(P)) << R.Reason;
  }
}

TEST(DorvekPrepareAttack, AttackParts) {
  GameDB();
  TCharacter C = MakeFighter("Alena", 11, 9);
  Give(C, "mec", SlotMainHand);
  C.SetSkillLevel("mece", 4);
  C.SetSkillLevel("zakladni_sermirske", 1);
  C.SetSkillLevel("mireni_kontakt", 3);
  C.Profession = "rytir";
  C.Wounds[8] = 2;  // the off arm
  C.AddStatus("wind", 3, -5, "", "Vichr");  // only for shots
  TSituation S = Situation();
  S.ReactionFire = true;
  S.AttackStyle = 2;
  S.AimedLocation = 2;
  S.TargetInvisible = true;
  S.Feint = "twin";
  C.SetSkillLevel("boj_dvema", 6);
  TRollParts P;
  std::string Reason;
  const int32_t Value = PrepareAttack(C, amMelee, S, P, Reason);
  EXPECT_EQ(Reason, "");
  // Half of Síla 11 is rounded down to 5. Aiming at location 2 costs 6, and the aiming skill of 3
  // takes back one point. The hurt off arm costs 4 although the sword is in the main hand.
  // Together: 16 gained and 25 lost, which is -9.
  EXPECT_EQ(FormatRollParts(P),
            "−reakční palba 4 − útok na dva (bonus napůl) 2 + ½ Síla 5 + Meč 2 + dovednost 4 + šermířské 1 + povolání 2 "
            "+ styl 2 − mířený zásah 5 − zraněná ruka 4 − neviditelný cíl 10");
  EXPECT_EQ(Value, -9);

  // Shots: agility, range bands by light, the mount, the wind, ammunition damage.
  TCharacter G = MakeFighter("Kulometčík", 10, 10);
  Give(G, "kulomet", SlotRanged);
  G.SetSkillLevel("kulomety", 3);
  G.AddStatus("wind", 3, -5, "", "Vichr");
  S = Situation(100.0f);
  S.Supported = true;
  S.LightBand = 2;
  PrepareAttack(G, amFirearm, S, P, Reason);
  EXPECT_EQ(Reason, "");
  EXPECT_EQ(FormatRollParts(P), "½ Obratnost 5 − dostřel (tma, pásma ½) 8 + Kulomet 1 + dovednost 3 + podstavec 2 − vítr 5");
  S.LightBand = 1;
  // PrepareAttack replaces the contents of P, unlike AddConditionModifiers, so the list can be
  // reused and index 1 is the range part of this call.
  PrepareAttack(G, amFirearm, S, P, Reason);
  EXPECT_EQ(P[1].Label, "dostřel (šero, pásma ¾)");
  EXPECT_EQ(P[1].Value, -4);
  S.LightBand = 0;
  PrepareAttack(G, amFirearm, S, P, Reason);
  EXPECT_EQ(P[1].Label, "dostřel");

  // The brace feint counts the spear's attack twice; a twin feint at 10 costs nothing.
  TCharacter Spear = MakeFighter("Kopiník");
  Give(Spear, "kopi", SlotMainHand);
  S = Situation(2.0f);
  S.Feint = "brace";
  PrepareAttack(Spear, amMelee, S, P, Reason);
  // The weapon's attack appears twice, once under the feint's label and once under its own, so the
  // list still explains the whole sum.
  EXPECT_EQ(FormatRollParts(P), "opřený dřevec 1 + ½ Síla 5 + Kopí 1");
  Spear.SetSkillLevel("boj_dvema", 10);
  S.Feint = "twin";
  PrepareAttack(Spear, amMelee, S, P, Reason);
  EXPECT_EQ(FormatRollParts(P), "½ Síla 5 + Kopí 1");

  // A bow adds the basic archery skill.
  TCharacter Archer = MakeFighter("Lučištník");
  Give(Archer, "kratky_luk", SlotRanged);
  Give(Archer, "sipy", SlotPack, 10);
  Archer.SetSkillLevel("luky", 2);
  Archer.SetSkillLevel("zakladni_lukostrelba", 1);
  PrepareAttack(Archer, amRanged, Situation(10), P, Reason);
  // At 10 m there is no range penalty, and a part of 0 does not show in the text.
  EXPECT_EQ(FormatRollParts(P), "½ Obratnost 5 + dovednost 2 + základní lukostřelba 1");
}

TEST(DorvekPrepareAttack, DamageValuesAndPreview) {
  GameDB();
  std::string Type;
  int32_t Pierce = 0;
  bool Doubled = false;
  TRollParts P;

  // A bow shot: the arrow and half the skill, nothing of the bow.
  TCharacter Archer = MakeFighter("Lučištník");
  Give(Archer, "kratky_luk", SlotRanged);
  Archer.SetSkillLevel("luky", 4);
  // Missing arrows are no error here; the arrow's damage is simply absent, and half of skill 4
  // remains.
  EXPECT_EQ(AttackDamageValue(Archer, amRanged, Type, Pierce, Doubled, P), 2);
  EXPECT_EQ(FormatRollParts(P), "½ dovednost 2");
  Give(Archer, "sipy_bodkove", SlotPack, 5);
  // The arrow supplies the damage type and the piercing as well as its 3 points.
  EXPECT_EQ(AttackDamageValue(Archer, amRanged, Type, Pierce, Doubled, P), 5);
  EXPECT_EQ(FormatRollParts(P), "Bodkové šípy 3 + ½ dovednost 2");
  EXPECT_EQ(Type, "B");
  EXPECT_EQ(Pierce, 2);

  // A firearm loaded with an id that names no item takes the damage of plain cartridges.
  TCharacter Gunner = MakeFighter("Střelec");
  TInventoryItem* Shotgun = Give(Gunner, "brokovnice", SlotRanged);
  EXPECT_EQ(AttackDamageValue(Gunner, amFirearm, Type, Pierce, Doubled, P), 8);
  EXPECT_EQ(FormatRollParts(P), "Brokové náboje 6 + Brokovnice 2");
  EXPECT_TRUE(Doubled);
  Shotgun->LoadedAmmo = "neznamy";
  EXPECT_EQ(AttackDamageValue(Gunner, amFirearm, Type, Pierce, Doubled, P), 6);
  EXPECT_EQ(FormatRollParts(P), "Náboje 4 + Brokovnice 2");
  // Type, Pierce, Doubled and P are outputs that are written anew. The true left by the previous
  // call must not survive the change of ammunition.
  EXPECT_FALSE(Doubled);

  // Swords with the fencing basics and a berserk's damage bonus.
  TCharacter Fencer = MakeFighter("Šermíř");
  Give(Fencer, "mec", SlotMainHand);
  Fencer.SetSkillLevel("mece", 5);
  Fencer.SetSkillLevel("zakladni_sermirske", 1);
  // Here the amount and Extra differ on purpose: the 2 goes to the attack roll and the 3 to
  // damage.
  Fencer.AddStatus("berserk", 3, 2, "", "Zuřivost", 3);
  EXPECT_EQ(AttackDamageValue(Fencer, amMelee, Type, Pierce, Doubled, P), 9);
  EXPECT_EQ(FormatRollParts(P), "Meč 3 + ½ dovednost 2 + šermířské 1 + šílenství 3");
  // The fencer has no firearm, so the result is 0 and the list from the sword is emptied.
  EXPECT_EQ(AttackDamageValue(Fencer, amFirearm, Type, Pierce, Doubled, P), 0);
  EXPECT_TRUE(P.empty());

  // The attack is 5 for Síla, 2 for the sword, 5 for skill, 1 for the fencing basics and 2 for the
  // berserk status. Melee previews show no range.
  EXPECT_EQ(AttackPreviewText(Fencer, amMelee), "útok 15 + 2k6 · zranění 9 + 1k6 S");
  TCharacter Sniper = MakeFighter("Odstřelovač");
  Give(Sniper, "odstrelovaci_puska", SlotRanged);
  EXPECT_EQ(AttackPreviewText(Sniper, amFirearm), "útok 8 + 2k6 · zranění 9 + 1k6 B, průraz 2 · dostřel 150 m");
  // Piercing and doubled armour appear only when they apply. The shotgun still holds the unknown
  // ammunition here; with its proper cartridges the next preview gains 2 damage and the note on
  // armour.
  EXPECT_EQ(AttackPreviewText(Gunner, amFirearm), "útok 7 + 2k6 · zranění 6 + 1k6 B · dostřel 15 m");
  Shotgun->LoadedAmmo = "naboje_brokove";
  EXPECT_EQ(AttackPreviewText(Gunner, amFirearm), "útok 7 + 2k6 · zranění 8 + 1k6 B, zbroj dvojnásob · dostřel 15 m");
}

}  // namespace
}  // namespace quillan
