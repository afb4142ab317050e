// Attack resolution: scenarios whose dice are fixed by a seed search, the burst and disarm
// rules, the estimate, and a statistical cross-check of the estimate against the resolution.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>

#include "TestWatchdog.h"
#include "game/rules/DorvekCombatTestUtils.h"

namespace quillan {
namespace {

using namespace test;

// Resolves with the first seed that draws the script and checks that the resolution took exactly
// the script's values.
TAttackResult Resolve(TCharacter& A, TCharacter& D, TAttackMode Mode, const TSituation& S,
                      const std::vector<TDraw>& Script) {
  // The script lists the draws in the order the rules take them: attack dice, defence dice, then
  // location dice and damage die for a hit, or one die for the kind of a critical failure.
  // Comparing the number of draws afterwards catches a roll added or dropped by the rules, which
  // would shift the values after it.
  TDorvekRandom Rng(FindSeed(Script));
  TAttackResult R;
  ResolveAttack(R, A, D, Mode, S, Rng);
  EXPECT_EQ(Rng.Calls, Draws(Script)) << "values drawn";
  return R;
}

// Alena (attack 10 with her sword) against Bořek (melee defence 7, defence 5 against shots).
struct TDuel {
  // The two numbers are Síla and Obratnost, of which a roll takes half. Alena attacks with 5 + 2
  // for the sword + 3 skill = 10. Bořek defends in melee with 4 + 1 + 2 = 7, and against shots
  // with 4 + half his skill = 5. Most totals in this file follow from these, so changing a number
  // here changes many expected logs.
  TCharacter A = MakeFighter("Alena", 10, 10);
  TCharacter D = MakeFighter("Bořek", 10, 8);
  // Points at an item in the fighter's inventory, which holds its items by pointer, so giving the
  // fighter more items leaves it valid. It dangles once the item itself is gone, and a copy of the
  // duel would still point into the first one.
  TInventoryItem* Sword = nullptr;
  TInventoryItem* HisSword = nullptr;
  TDuel() {
    GameDB();
    Sword = Give(A, "mec", SlotMainHand);
    A.SetSkillLevel("mece", 3);
    HisSword = Give(D, "mec", SlotMainHand);
    D.SetSkillLevel("mece", 2);
  }
};

// The parts are fixed text and only the total and the dice are filled in, so these lines fit just
// the duel as TDuel sets it up, with both swords in hand.
const char* const AttackLine = "Alena: útok %d = ½ Síla 5 + Meč 2 + dovednost 3 + 2k6 %d\n";
const char* const DefenceLine = "Bořek: obrana %d = ½ Obratnost 4 + Meč 1 + dovednost 2 + 2k6 %d\n";

// Adds the bases 10 and 7 to the dice. Lines(4, 7) tells of 14 against 14.
std::string Lines(int32_t AttackDice, int32_t DefenceDice) {
  return tavrel::Format(AttackLine, 10 + AttackDice, AttackDice) +
         tavrel::Format(DefenceLine, 7 + DefenceDice, DefenceDice);
}

TEST(DorvekResolveAttack, TieIsAMiss) {
  TDuel F;
  // 10 + 4 against 7 + 7: the attacker must exceed the defence, so equal totals miss.
  const TAttackResult R = Resolve(F.A, F.D, amMelee, Situation(), {Dice(4), Dice(7)});
  EXPECT_TRUE(R.Done);
  EXPECT_EQ(R.Error, "");
  EXPECT_FALSE(R.Hit);
  EXPECT_EQ(R.AttackTotal, 14);
  EXPECT_EQ(R.DefenceTotal, 14);
  EXPECT_EQ(R.Log, Lines(4, 7) + "minul\n");
  EXPECT_EQ(R.Summary, "Alena → Bořek: Meč minul (14 proti 14)");
  EXPECT_EQ(R.AbpCost, 2);
  // Both pay although nobody was hurt: 2 of 10 ABP for the attack and 1 of 10 for the defence. The
  // miss also earns the attacker her notch in the skill.
  EXPECT_EQ(F.A.AbpPool, 8);
  EXPECT_TRUE(R.Defended);
  EXPECT_EQ(R.DefenceCost, 1);
  EXPECT_EQ(F.D.AbpPool, 9);
  EXPECT_EQ(F.A.BattleNotches("mece"), 1);
  EXPECT_EQ(R.AttackBase, 10);
  EXPECT_EQ(R.DefenceBase, 7);
  EXPECT_EQ(FormatRollParts(R.DefenceParts), "½ Obratnost 4 + Meč 1 + dovednost 2");

  // A tie on a roll of 2 is also a critical failure.
  TDuel G;
  // 10 + 2 against 7 + 5. The attack roll of 2 draws one more die, whose 3 selects the exposed
  // stance. The log puts the failure before the miss.
  const TAttackResult T = Resolve(G.A, G.D, amMelee, Situation(), {Dice(2), Dice(5), Die(3)});
  EXPECT_EQ(T.AttackTotal, T.DefenceTotal);
  EXPECT_TRUE(T.CriticalFailure);
  EXPECT_EQ(T.Log, Lines(2, 5) + "kritický neúspěch: postava se odkryla (−4 k obraně do své další akce)\nminul\n");
  EXPECT_EQ(T.Summary, "Alena → Bořek: Meč minul (12 proti 12), postava se odkryla (−4 k obraně do své další akce)");
  const TStatusEffect* Exposed = G.A.FindStatus("exposed");
  ASSERT_NE(Exposed, nullptr);
  EXPECT_EQ(Exposed->Rounds, 1);
  EXPECT_EQ(Exposed->Amount, -4);
  EXPECT_EQ(Exposed->Source, "odkrytí");
  // Exposed, she defends worse.
  TRollParts P;
  bool CanDefend = false;
  DefenceValue(G.A, false, Situation(), P, CanDefend, false);
  EXPECT_EQ(FormatRollParts(P), "½ Obratnost 5 + Meč 1 + dovednost 3 − odkrytí 4");
}

TEST(DorvekResolveAttack, CriticalHitDoublesTheDamage) {
  TDuel F;
  // Damage is sword 3 + half of skill 3, rounded down to 1, + die 3 = 7, doubled to 14 by the roll
  // of 12. The third pair of dice is the location, 7 for the belly.
  const TAttackResult R = Resolve(F.A, F.D, amMelee, Situation(), {Dice(12), Dice(7), Dice(7), Die(3)});
  EXPECT_TRUE(R.Hit);
  EXPECT_TRUE(R.Critical);
  EXPECT_EQ(R.Log, Lines(12, 7) +
                       "zásah břicho: zranění 14 = Meč 3 + ½ dovednost 1 + 1k6 − zbroj 0 ×2 (kritický) → břicho 14 "
                       "(střední), −2 ke všem hodům\n");
  EXPECT_EQ(R.Summary, "Alena → Bořek: Meč, KRITICKÝ, zranění 14, břicho vyřazeno");
  ASSERT_EQ(R.Hits.size(), 1u);
  EXPECT_EQ(R.Hits[0].DamageRoll, 7);
  EXPECT_EQ(R.Hits[0].Severity, 2);
  EXPECT_TRUE(R.Hits[0].Critical);
  EXPECT_EQ(R.HitCount, 1);
  EXPECT_EQ(R.TotalDamage, 14);
  // A fighter starts with 30 life, so 14 damage leaves 16. Wounds is indexed by the location roll
  // and holds the severity, here 2 for a medium wound.
  EXPECT_EQ(F.D.Hp, 16);
  EXPECT_EQ(F.D.Wounds[7], 2);

  // The same blow kills a defender with 3 life and no luck.
  TDuel G;
  G.D.Hp = 3;
  const TAttackResult K = Resolve(G.A, G.D, amMelee, Situation(), {Dice(12), Dice(7), Dice(7), Die(3)});
  EXPECT_EQ(K.Hits[0].Text, "břicho 14 (střední), −2 ke všem hodům, MRTEV");
  EXPECT_EQ(K.Summary, "Alena → Bořek: Meč, KRITICKÝ, zranění 14, břicho vyřazeno – mrtev");
  EXPECT_TRUE(K.TargetDead);
  // 3 life minus 14 damage stops at 0 and does not go negative.
  EXPECT_EQ(G.D.Hp, 0);

  // Skill in critical hits lowers the threshold.
  TDuel H;
  H.A.SetSkillLevel("kriticky_zasah", 8);
  // A roll of 10 is critical with skill 8. The damage is (3 + 1 + 1) × 2 = 10.
  const TAttackResult C = Resolve(H.A, H.D, amMelee, Situation(), {Dice(10), Dice(7), Dice(7), Die(1)});
  EXPECT_TRUE(C.Critical);
  EXPECT_EQ(C.TotalDamage, 10);
}

TEST(DorvekResolveAttack, HelplessAndUndefendedTargets) {
  TDuel F;
  TSituation S = Situation();
  S.Helpless = true;
  // The attack dice are still drawn but their value does not matter, and no defence dice are drawn
  // at all. The helpless target also pays no ABP. Damage is (3 + 1 + 2) × 2 = 12.
  const TAttackResult R = Resolve(F.A, F.D, amMelee, S, {AnyDice(), Dice(7), Die(2)});
  EXPECT_EQ(R.Log,
            "Alena útočí na bezbranného Bořek: automatický kritický zásah\n"
            "zásah břicho: zranění 12 = Meč 3 + ½ dovednost 1 + 1k6 − zbroj 0 ×2 (kritický) → břicho 12 (střední), "
            "−2 ke všem hodům\n");
  EXPECT_EQ(R.Summary, "Alena → Bořek: Meč, KRITICKÝ, zranění 12, břicho vyřazeno");
  EXPECT_EQ(R.DefenceTotal, 0);
  EXPECT_FALSE(R.Defended);
  EXPECT_EQ(F.D.AbpPool, 10);

  // A sleeping defender is helpless too.
  TDuel G;
  G.D.AddStatus("sleep", 3, 0, "", "Uspání");
  const TAttackResult Z = Resolve(G.A, G.D, amMelee, Situation(), {AnyDice(), Dice(7), Die(2)});
  EXPECT_TRUE(Z.Critical);
  EXPECT_FALSE(G.D.HasStatus("sleep"));  // the hit woke him

  // Without ABP, or ambushed, the defender rolls the dice alone.
  TDuel H;
  H.D.AbpPool = 0;
  // The defence base falls to 0, so Bořek has only his dice: 9 against 17. His pool stays at 0
  // instead of going into debt.
  const TAttackResult N = Resolve(H.A, H.D, amMelee, Situation(), {Dice(7), Dice(9), Dice(7), Die(1)});
  EXPECT_EQ(N.Log, "obránce nemá ABP na obranu: hází jen 2k6\n" + tavrel::Format(AttackLine, 17, 7) +
                       "Bořek: obrana 9 = 0 + 2k6 9\n"
                       "zásah břicho: zranění 5 = Meč 3 + ½ dovednost 1 + 1k6 − zbroj 0 → břicho 5 (lehké)\n");
  EXPECT_EQ(N.Summary, "Alena → Bořek: Meč, zranění 5");
  EXPECT_FALSE(N.Defended);
  EXPECT_EQ(H.D.AbpPool, 0);

  TDuel I;
  // With the sword in the pack she strikes with her fist, 5 + 7 = 12. That ties with his bare 12
  // and misses, which leaves room to show that his roll of 12 brings no riposte.
  I.Sword->Slot = SlotPack;
  S = Situation();
  S.Ambush = true;
  const TAttackResult M = Resolve(I.A, I.D, amMelee, S, {Dice(7), Dice(12)});
  EXPECT_EQ(M.Log,
            "útok ze zálohy: obránce hází jen 2k6\nAlena: útok 12 = ½ Síla 5 + 2k6 7\nBořek: obrana 12 = 0 + 2k6 12\n"
            "minul\n");
  EXPECT_FALSE(M.Riposte);  // no critical defence without a defence
}

TEST(DorvekResolveAttack, LuckRerollsAMissAndCancelsAFumble) {
  TDuel F;
  F.A.Luck = 2;
  TSituation S = Situation();
  S.LuckRerollMiss = true;
  // 13 against 14 misses by one and costs a point of luck. Raw() stands for the draw taken before
  // the reroll. Only the attack is thrown again: 10 + 8 beats the same defence of 14, and the
  // location and damage dice follow.
  const TAttackResult R = Resolve(F.A, F.D, amMelee, S, {Dice(3), Dice(7), Raw(), Dice(8), Dice(7), Die(1)});
  EXPECT_EQ(R.Log, "štěstí: přehození útoku (bylo 13)\n" + Lines(8, 7) +
                       "zásah břicho: zranění 5 = Meč 3 + ½ dovednost 1 + 1k6 − zbroj 0 → břicho 5 (lehké)\n");
  EXPECT_EQ(R.Summary, "Alena → Bořek: Meč, zranění 5");
  EXPECT_EQ(R.LuckUsed, 1);
  EXPECT_EQ(F.A.Luck, 1);

  // No luck left: the miss stands.
  TDuel G;
  // S still asks for the reroll, but the script ends after the defence dice, so a reroll without
  // luck would show up as extra draws.
  const TAttackResult M = Resolve(G.A, G.D, amMelee, S, {Dice(3), Dice(7)});
  EXPECT_FALSE(M.Hit);
  EXPECT_EQ(M.LuckUsed, 0);

  TDuel H;
  H.A.Luck = 1;
  S = Situation();
  S.LuckCancelFumble = true;
  // The cancelled failure draws no die for its kind, and the attack remains an ordinary miss, 12
  // against 14.
  const TAttackResult C = Resolve(H.A, H.D, amMelee, S, {Dice(2), Dice(7)});
  EXPECT_EQ(C.Log, Lines(2, 7) + "štěstí: kritický neúspěch zrušen\nminul\n");
  EXPECT_EQ(C.Summary, "Alena → Bořek: Meč minul (12 proti 14)");
  EXPECT_FALSE(C.CriticalFailure);
  EXPECT_EQ(C.LuckUsed, 1);
  EXPECT_EQ(H.A.Luck, 0);
}

TEST(DorvekResolveAttack, CriticalDefenceExposesTheAttacker) {
  TDuel F;
  // 17 against 19: the defender's roll of 12 on a real defence earns him a riposte.
  const TAttackResult R = Resolve(F.A, F.D, amMelee, Situation(), {Dice(7), Dice(12)});
  EXPECT_TRUE(R.Riposte);
  EXPECT_EQ(R.Log, Lines(7, 12) + "Bořek kritická obrana: Alena se odkryl (+4 k dalšímu útoku)\nminul\n");
  const TStatusEffect* Riposte = F.D.FindStatus("riposte");
  ASSERT_NE(Riposte, nullptr);
  EXPECT_EQ(Riposte->Rounds, 2);
  EXPECT_EQ(Riposte->Amount, 4);
  // The text of the status keeps the name of the attacker who exposed herself.
  EXPECT_EQ(Riposte->Text, "Alena");
  EXPECT_EQ(Riposte->Source, "odkrytý útočník");

  // His next hit uses it up.
  const TAttackResult Back = Resolve(F.D, F.A, amMelee, Situation(), {Dice(11), Dice(2), AnyDice(), AnyDie()});
  EXPECT_TRUE(Back.Hit);
  EXPECT_FALSE(F.D.HasStatus("riposte"));
}

// A woman defending: the log and the summary take her gender, the hit location its own.
TEST(DorvekResolveAttack, AWomansWordsTakeHerGender) {
  TDuel F;
  F.D.Name = "Bára";
  F.D.Gender = "f";
  // With 3 life the 12 damage kills, which brings out the gendered word for death in both texts.
  F.D.Hp = 3;
  TSituation S = Situation();
  S.Helpless = true;
  const TAttackResult R = Resolve(F.A, F.D, amMelee, S, {AnyDice(), Dice(7), Die(2)});
  EXPECT_EQ(R.Log.rfind("Alena útočí na bezbrannou Bára: automatický kritický zásah\n", 0), 0u) << R.Log;
  ASSERT_EQ(R.Hits.size(), 1u);
  EXPECT_EQ(R.Hits[0].Text, "břicho 12 (střední), −2 ke všem hodům, MRTVA");
  EXPECT_EQ(R.Summary, "Alena → Bára: Meč, KRITICKÝ, zranění 12, břicho vyřazeno – mrtva");

  // Struck in the neck: the neck is male.
  TDuel G;
  G.D.Gender = "f";
  G.D.Hp = 3;
  // A location roll of 3 is the neck. "vyřazen" then follows the neck and "mrtva" the woman, so
  // the two genders in one summary must not be taken from the same source.
  const TAttackResult K = Resolve(G.A, G.D, amMelee, S, {AnyDice(), Dice(3), Die(2)});
  ASSERT_EQ(K.Hits.size(), 1u);
  EXPECT_EQ(K.Hits[0].LocationId, "krk");
  EXPECT_NE(K.Summary.find(", krk vyřazen – mrtva"), std::string::npos) << K.Summary;
}

TEST(DorvekResolveAttack, CriticalFailures) {
  // One row is one critical failure: Setup changes a fresh duel, Script fixes the dice, Text is
  // the expected message, and Check looks at what the failure left behind. The sword, bow and
  // knife rows draw a further die for the kind of failure, while the firearm rows draw none.
  struct TRow {
    const char* What;
    TAttackMode Mode;
    std::function<void(TDuel&)> Setup;
    std::vector<TDraw> Script;
    const char* Text;
    std::function<void(TDuel&, const TAttackResult&)> Check;
  };
  const auto Bow = [](TDuel& F) {
    F.Sword->Slot = SlotPack;
    Give(F.A, "kratky_luk", SlotRanged);
    Give(F.A, "sipy", SlotPack, 5);
  };
  // Finds the weapon again after the attack through the attack mode, so the checks need no pointer
  // kept from Setup.
  const auto Weapon = [](TDuel& F, TAttackMode Mode) { return WeaponForMode(F.A, Mode); };
  const TRow Rows[] = {
      {"sword 1", amMelee, [](TDuel&) {}, {Dice(2), Dice(7), Die(1)}, "Meč vypadl z ruky (zvednutí 2 ABP)",
       [](TDuel& F, const TAttackResult&) { EXPECT_EQ(F.Sword->Slot, SlotPack); }},
      {"sword 2", amMelee, [](TDuel&) {}, {Dice(2), Dice(7), Die(2)}, "Meč vypadl z ruky (zvednutí 2 ABP)",
       [](TDuel& F, const TAttackResult&) { EXPECT_EQ(F.Sword->Slot, SlotPack); }},
      {"fist", amMelee, [](TDuel& F) { F.Sword->Slot = SlotPack; }, {Dice(2), Dice(7), Die(2)}, "zbraň vyklouzla",
       [](TDuel& F, const TAttackResult&) { EXPECT_TRUE(F.A.FindStatus("exposed") == nullptr); }},
      {"sword 4", amMelee, [](TDuel&) {}, {Dice(2), Dice(7), Die(4)},
       "postava se odkryla (−4 k obraně do své další akce)",
       [](TDuel& F, const TAttackResult&) { EXPECT_TRUE(F.A.HasStatus("exposed")); }},
      {"sword 6", amMelee, [](TDuel&) {}, {Dice(2), Dice(7), Die(6)}, "zbraň poškozena (−1 k útoku do opravy)",
       [](TDuel& F, const TAttackResult&) {
         // A damaged weapon stays in the hand but loses one point of attack: the sword's 2 becomes
         // 1.
         EXPECT_TRUE(F.Sword->Damaged);
         EXPECT_EQ(F.Sword->Slot, SlotMainHand);
         EXPECT_EQ(WeaponStats(F.A, amMelee).Attack, 1);
       }},
      {"bow 1", amRanged, Bow, {Dice(2), Dice(7), Die(1)}, "zbraň vyklouzla",
       [&](TDuel& F, const TAttackResult&) { EXPECT_EQ(Weapon(F, amRanged)->Slot, SlotRanged); }},
      {"bow 5", amRanged, Bow, {Dice(2), Dice(7), Die(5)}, "zbraň poškozena (−1 k útoku do opravy)",
       [&](TDuel& F, const TAttackResult&) {
         EXPECT_TRUE(Weapon(F, amRanged)->Damaged);
         // The arrow is spent although the shot failed: 4 of 5 remain.
         EXPECT_EQ(F.A.FindItemById("sipy")->Count, 4);
       }},
      {"pistol", amFirearm, [](TDuel& F) { Give(F.A, "pistole", SlotRanged); }, {Dice(2), Dice(7)},
       "zbraň se zasekla (odstranění 2 ABP)",
       [&](TDuel& F, const TAttackResult& R) {
         EXPECT_TRUE(R.Jammed);
         EXPECT_TRUE(Weapon(F, amFirearm)->Jammed);
         // The shot that jammed the pistol was still fired, so its round is gone.
         EXPECT_EQ(Weapon(F, amFirearm)->Rounds, 14);
       }},
      {"revolver", amFirearm, [](TDuel& F) { Give(F.A, "revolver", SlotRanged); }, {Dice(2), Dice(7)}, "rána minula",
       [&](TDuel& F, const TAttackResult& R) {
         // The same roll of 2 does not jam a revolver; the shot just misses.
         EXPECT_FALSE(R.Jammed);
         EXPECT_FALSE(Weapon(F, amFirearm)->Jammed);
       }},
      {"burst", amBurst, [](TDuel& F) { Give(F.A, "samopal", SlotRanged); }, {Dice(2), Dice(7)},
       "zbraň se zasekla (odstranění 2 ABP)",
       [&](TDuel& F, const TAttackResult& R) {
         // The jam comes after the burst has been paid for in full: five rounds leave the
         // magazine.
         EXPECT_EQ(R.RoundsFired, 5);
         EXPECT_EQ(Weapon(F, amBurst)->Rounds, 25);
       }},
      // The last knife is thrown: the stack is gone, and the fumble cannot damage it.
      {"last knife 5", amThrown, [](TDuel& F) { Give(F.A, "vrhaci_nuz", SlotBelt, 1); }, {Dice(2), Dice(7), Die(5)},
       "zbraň poškozena (−1 k útoku do opravy)",
       [](TDuel& F, const TAttackResult&) {
         EXPECT_EQ(F.A.FindItemById("vrhaci_nuz"), nullptr);
         // Only the sword is left. The thrown stack has been removed before the failure is
         // applied, so there is no item to mark as damaged.
         EXPECT_EQ(F.A.Inventory.size(), 1u);
       }},
      {"last knife 1", amThrown,
       [](TDuel& F) {
         F.Sword->Slot = SlotPack;
         Give(F.A, "vrhaci_nuz", SlotMainHand, 1);
       },
       {Dice(2), Dice(7), Die(1)},
       "zbraň vyklouzla", [](TDuel& F, const TAttackResult&) { EXPECT_EQ(F.A.FindItemById("vrhaci_nuz"), nullptr); }},
      {"knives 5", amThrown, [](TDuel& F) { Give(F.A, "vrhaci_nuz", SlotBelt, 3); }, {Dice(2), Dice(7), Die(5)},
       "zbraň poškozena (−1 k útoku do opravy)",
       [](TDuel& F, const TAttackResult&) {
         const TInventoryItem* Knives = F.A.FindItemById("vrhaci_nuz");
         ASSERT_NE(Knives, nullptr);
         // One knife of three has flown. The damage marks the stack that remains, since the thrown
         // knife is no longer part of it.
         EXPECT_EQ(Knives->Count, 2);
         EXPECT_TRUE(Knives->Damaged);
       }},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.What);
    // A new duel for each row, because a failure moves, damages or uses up items.
    TDuel F;
    Row.Setup(F);
    const TAttackResult R = Resolve(F.A, F.D, Row.Mode, Situation(), Row.Script);
    EXPECT_TRUE(R.Done) << R.Error;
    EXPECT_FALSE(R.Hit);
    EXPECT_TRUE(R.CriticalFailure);
    EXPECT_EQ(R.CriticalFailureText, Row.Text);
    // The verb takes the gender of the weapon.
    const bool FemaleWeapon = R.WeaponName == "Pěst" || R.WeaponName == "Pistole";
    EXPECT_EQ(R.Summary, tavrel::Format("Alena → Bořek: %s %s (%d proti %d), %s", R.WeaponName,
                                        FemaleWeapon ? "minula" : "minul", R.AttackTotal, R.DefenceTotal, Row.Text));
    // Her attack by weapon (value and parts), rolling 2 against his defence rolling 7.
    static const std::map<std::string, std::pair<int32_t, const char*>> Attacks = {
        {"Meč", {10, "½ Síla 5 + Meč 2 + dovednost 3"}},       {"Pěst", {5, "½ Síla 5"}},
        {"Krátký luk", {5, "½ Obratnost 5"}},                  {"Pistole", {6, "½ Obratnost 5 + Pistole 1"}},
        {"Revolver", {6, "½ Obratnost 5 + Revolver 1"}},       {"Samopal", {6, "½ Obratnost 5 + Samopal 1"}},
        {"Vrhací nůž", {6, "½ Obratnost 5 + Vrhací nůž 1"}}};
    // Guards the at() on the next line, which would throw for a weapon missing from the table. A
    // new row with another weapon needs an entry there.
    ASSERT_EQ(Attacks.count(R.WeaponName), 1u) << R.WeaponName;
    const auto& [Value, AttackParts] = Attacks.at(R.WeaponName);
    // Against a melee attack Bořek has his sword and full skill, 4 + 1 + 2 + 7 = 14. Against shots
    // and throws the sword does not help and the skill counts half, 4 + 1 + 7 = 12.
    const char* Defence = Row.Mode == amMelee ? "Bořek: obrana 14 = ½ Obratnost 4 + Meč 1 + dovednost 2 + 2k6 7\n"
                                              : "Bořek: obrana 12 = ½ Obratnost 4 + ½ dovednost 1 + 2k6 7\n";
    EXPECT_EQ(R.Log, tavrel::Format("Alena: útok %d = %s + 2k6 2\n", Value + 2, AttackParts) + Defence +
                         "kritický neúspěch: " + Row.Text + "\nminul\n");
    Row.Check(F, R);
  }
}

// A feminine weapon falls from the hand, and misses, in its gender.
TEST(DorvekResolveAttack, AFeminineWeaponFallsInItsGender) {
  TDuel F;
  F.Sword->Slot = SlotPack;
  TInventoryItem* Axe = Give(F.A, "sekera", SlotMainHand);
  const TAttackResult R = Resolve(F.A, F.D, amMelee, Situation(), {Dice(2), Dice(7), Die(1)});
  EXPECT_TRUE(R.CriticalFailure);
  EXPECT_EQ(R.CriticalFailureText, "Sekera vypadla z ruky (zvednutí 2 ABP)");
  EXPECT_EQ(R.Summary.rfind("Alena → Bořek: Sekera minula (", 0), 0u) << R.Summary;
  // The axe has left the hand but stays in her inventory, so the pointer is still good.
  EXPECT_EQ(Axe->Slot, SlotPack);
}

TEST(DorvekResolveAttack, BurstHitCounts) {
  // A machine gun on its mount: attack 12, ten rounds a burst, spread 3, at most 4 hits from
  // the margin; Bořek defends with 5 plus his cover.
  struct TRow {
    // A value of 0 in BurstRounds leaves the number of rounds to the weapon.
    int32_t Cover, AttackDice, DefenceDice, BurstRounds;
    int32_t Fired, Hits;
    bool Critical, DefenceFumble;
  };
  // Hits from the margin are margin / 3, rounded down. In the second row 12 + 7 against 5 + 7
  // gives margin 7 and 2 hits. With cover 10 and a critical, 24 against 22 gives margin 2, no hit
  // from the margin, and 1 from the critical.
  const TRow Rows[] = {
      {0, 5, 10, 0, 10, 0, false, false},  // margin 2: a hit that scores nothing
      {0, 7, 7, 0, 10, 2, false, false},   // margin 7
      {0, 11, 2, 0, 10, 4, false, true},   // the defence fumble counts 2: margin 21, at most 4
      {0, 12, 2, 0, 10, 5, true, true},    // a critical adds one
      {10, 12, 7, 0, 10, 1, true, false},  // margin 2, critical
      {0, 12, 7, 2, 2, 2, true, false},    // two rounds: at most 1, +1 critical
      {0, 12, 7, 1, 1, 1, true, false},    // never more hits than rounds
      {0, 8, 7, 40, 10, 2, false, false},  // more rounds than the burst: the weapon's ten
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(tavrel::Format("cover %d, dice %d:%d, rounds %d", Row.Cover, Row.AttackDice, Row.DefenceDice,
                                Row.BurstRounds));
    TDuel F;
    TInventoryItem* Gun = Give(F.A, "kulomet", SlotRanged);
    F.A.SetSkillLevel("kulomety", 4);
    F.D.MaxHp = F.D.Hp = 500;  // stays standing
    TSituation S = Situation(10.0f);
    S.Supported = true;
    S.Cover = Row.Cover;
    S.BurstRounds = Row.BurstRounds;
    // Each hit then rolls a location and a die.
    TDorvekRandom Rng(FindSeed({Dice(Row.AttackDice), Dice(Row.DefenceDice)}));
    TAttackResult R;
    ResolveAttack(R, F.A, F.D, amBurst, S, Rng);
    EXPECT_TRUE(R.Hit);
    EXPECT_EQ(R.Critical, Row.Critical);
    EXPECT_EQ(R.DefenceFumble, Row.DefenceFumble);
    EXPECT_EQ(R.RoundsFired, Row.Fired);
    EXPECT_EQ(Gun->Rounds, 100 - Row.Fired);
    EXPECT_EQ(R.HitCount, Row.Hits);
    EXPECT_EQ(R.Hits.size(), size_t(Row.Hits));
    // Four draws for the attack and defence dice, then three for each hit: two for its location
    // and one for its damage. The seed fixes just the first four, so the damage is compared with
    // the sum over the hits and not with a fixed number.
    EXPECT_EQ(Rng.Calls, 4 + 3 * Row.Hits);
    int32_t Total = 0;
    for (const THitResult& H : R.Hits) Total += H.Damage;
    EXPECT_EQ(R.TotalDamage, Total);
    std::string Summary = tavrel::Format("Alena → Bořek: Kulomet, %d/%d zásahů", Row.Hits, Row.Fired);
    if (Row.Critical) Summary += ", KRITICKÝ";
    EXPECT_EQ(R.Summary, Summary + tavrel::Format(", zranění %d", Total));
    // The log gives no negative margin: with cover and a critical the defence total could be the
    // higher one.
    const int32_t Margin = std::max(0, R.AttackTotal - R.DefenceTotal);
    // Czech counts 1 with "zásah", 2 to 4 with "zásahy", and 0 or 5 and more with "zásahů".
    const char* HitWord = Row.Hits == 1 ? "zásah" : Row.Hits >= 2 && Row.Hits <= 4 ? "zásahy" : "zásahů";
    EXPECT_NE(R.Log.find(tavrel::Format("dávka: přesnost %d / rozptyl 3 → %d %s\n", Margin, Row.Hits, HitWord)),
              std::string::npos);
  }

  // Two hits, told in full; a burst critical adds a hit instead of doubling.
  TDuel F;
  Give(F.A, "kulomet", SlotRanged);
  F.A.SetSkillLevel("kulomety", 4);
  TSituation S = Situation(10.0f);
  S.Supported = true;
  // Margin 19 − 12 = 7 gives two hits, each with its own location and die. Belly: 6 + 1 + 2 + 1 =
  // 10; chest: 6 + 1 + 2 + 6 = 15. Together 25 of his 30 life.
  const TAttackResult R = Resolve(F.A, F.D, amBurst, S, {Dice(7), Dice(7), Dice(7), Die(1), Dice(4), Die(6)});
  EXPECT_EQ(R.Log,
            "Alena: útok 19 = ½ Obratnost 5 + Kulomet 1 + dovednost 4 + podstavec 2 + 2k6 7\n"
            "Bořek: obrana 12 = ½ Obratnost 4 + ½ dovednost 1 + 2k6 7\n"
            "dávka: přesnost 7 / rozptyl 3 → 2 zásahy\n"
            "zásah břicho: zranění 10 = Náboje 7,62 mm 6 + Kulomet 1 + ½ dovednost 2 + 1k6 − zbroj 0 → břicho 10 "
            "(střední), −2 ke všem hodům\n"
            "zásah hruď: zranění 15 = Náboje 7,62 mm 6 + Kulomet 1 + ½ dovednost 2 + 1k6 − zbroj 0 → hruď 15 (těžké), "
            "−2 ke všem hodům\n");
  EXPECT_EQ(R.Summary, "Alena → Bořek: Kulomet, 2/10 zásahů, zranění 25, břicho vyřazeno, hruď vyřazena");
  EXPECT_EQ(F.D.Hp, 5);

  // Burst skill narrows the spread.
  TDuel G;
  Give(G.A, "kulomet", SlotRanged);
  G.A.SetSkillLevel("kulomety", 4);
  G.A.SetSkillLevel("strelba_davkou", 8);
  G.D.MaxHp = G.D.Hp = 500;
  TDorvekRandom Rng(FindSeed({Dice(7), Dice(7)}));
  TAttackResult B;
  ResolveAttack(B, G.A, G.D, amBurst, S, Rng);
  // With spread 1 the margin would give 7 hits, so the result shows the limit of 4 for ten rounds.
  EXPECT_EQ(B.HitCount, 4);  // margin 7, spread 1
}

TEST(DorvekResolveAttack, DisarmFeint) {
  struct TRow {
    int32_t AttackDice;
    bool Armed;
    bool Success;
  };
  // The feint needs a lead of 3. Attack dice 8 and 7 give 18 and 17 against 14 and succeed; 6
  // gives 16, a lead of only 2. The row with 12 leads by far but finds no weapon to knock away,
  // and the last one is a tie.
  const TRow Rows[] = {{8, true, true}, {7, true, true}, {6, true, false}, {12, false, false}, {4, true, false}};
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.AttackDice);
    TDuel F;
    F.A.SetSkillLevel("mece", 3);
    if (!Row.Armed) F.HisSword->Slot = SlotPack;
    TSituation S = Situation();
    S.Feint = "disarm";
    const int32_t DefenceDice = Row.Armed ? 7 : 4;
    // The script holds just the two opposed rolls: a feint draws no location and no damage die,
    // even when it succeeds.
    const TAttackResult R = Resolve(F.A, F.D, amMelee, S, {Dice(Row.AttackDice), Dice(DefenceDice)});
    const std::string Head = tavrel::Format(AttackLine, R.AttackTotal, Row.AttackDice) +
                             tavrel::Format("Bořek: obrana %d = %s + 2k6 %d\n", R.DefenceTotal,
                                            Row.Armed ? "½ Obratnost 4 + Meč 1 + dovednost 2" : "½ Obratnost 4 − Pěst 4",
                                            DefenceDice);
    EXPECT_TRUE(R.Done);
    EXPECT_FALSE(R.Hit);  // a feint deals no damage
    EXPECT_TRUE(R.Hits.empty());
    EXPECT_EQ(F.D.Hp, 30);
    if (Row.Success) {
      // The resolution only names the item. Moving it out of the hand is left to the caller, so
      // the sword must still be in its slot afterwards.
      EXPECT_EQ(R.DisarmedItem, F.HisSword);
      EXPECT_EQ(R.Log, Head + tavrel::Format("finta Vyražení zbraně: o %d víc než obrana – Meč vypadl z ruky\n",
                                             R.AttackTotal - R.DefenceTotal));
      EXPECT_EQ(R.Summary, tavrel::Format("Alena → Bořek: VYRAŽENÍ ZBRANĚ – Meč vypadl z ruky (%d proti %d)",
                                          R.AttackTotal, R.DefenceTotal));
      EXPECT_EQ(F.HisSword->Slot, SlotMainHand);  // the battle takes it
    } else {
      EXPECT_EQ(R.DisarmedItem, nullptr);
      EXPECT_EQ(R.Log, Head + "finta Vyražení zbraně se nepovedla (potřeba o 3 víc než obrana)\n");
      EXPECT_EQ(R.Summary, tavrel::Format("Alena → Bořek: vyražení zbraně se nepovedlo (%d proti %d)", R.AttackTotal,
                                          R.DefenceTotal));
    }
  }
}

TEST(DorvekResolveAttack, RefusalsChangeNothing) {
  struct TRow {
    const char* Error;
    std::function<void(TDuel&, TSituation&)> Setup;
    TAttackMode Mode = amMelee;
  };
  // The cost may reach twice the pool. A pool of 0 therefore allows nothing, and a pool of 1
  // allows 2, which is too little for the two-handed sword's 3.
  const TRow Rows[] = {
      {"útok stojí 2 ABP, dostupné 0 (lze jen do dvojnásobku)", [](TDuel& F, TSituation&) { F.A.AbpPool = 0; }},
      {"útok stojí 3 ABP, dostupné 1 (lze jen do dvojnásobku)",
       [](TDuel& F, TSituation&) {
         F.Sword->Slot = SlotPack;
         Give(F.A, "obourucni_mec", SlotMainHand);
         F.A.AbpPool = 1;
       }},
      {"postava nemůže jednat", [](TDuel& F, TSituation&) { F.A.AddStatus("confusion", 2, 0, "", "Zmatení"); }},
      {"postava nemůže jednat", [](TDuel& F, TSituation&) { F.A.Incapacitated = true; }},
      {"cíl je mimo dosah zbraně", [](TDuel&, TSituation& S) { S.Distance = 3.0f; }},
      {"došlo střelivo", [](TDuel& F, TSituation&) { Give(F.A, "kratky_luk", SlotRanged); }, amRanged},
      {"postava nemá vhodnou zbraň", [](TDuel&, TSituation&) {}, amThrown},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Error);
    TDuel F;
    TSituation S = Situation();
    Row.Setup(F, S);
    // Copies taken after Setup, so that the comparison below shows only what the attack itself
    // changed.
    const TCharacter A = F.A, D = F.D;
    TDorvekRandom Rng(5);
    TAttackResult R;
    // Stands for a result used before. A refusal has to clear it, or the caller would show the old
    // summary beside the new error.
    R.Summary = "stará";
    ResolveAttack(R, F.A, F.D, Row.Mode, S, Rng);
    EXPECT_FALSE(R.Done);
    EXPECT_EQ(R.Error, Row.Error);
    EXPECT_EQ(R.Summary, "");
    EXPECT_EQ(R.Log, "");
    EXPECT_TRUE(R.AttackParts.empty());
    // A refused attack draws no random value, so it does not shift the rolls of later attacks that
    // share the generator.
    EXPECT_EQ(Rng.Calls, 0);
    EXPECT_EQ(F.A.ToJsonText(), A.ToJsonText());
    EXPECT_EQ(F.D.ToJsonText(), D.ToJsonText());
    EXPECT_EQ(F.A.BattleNotches("mece"), 0);
  }

  // Twice the pool covers the cost: the attack goes ahead into debt.
  TDuel F;
  F.A.AbpPool = 1;
  TDorvekRandom Rng(5);
  TAttackResult R;
  // The dice are not scripted here, as hit or miss makes no difference to the cost: 1 − 2 = −1.
  ResolveAttack(R, F.A, F.D, amMelee, Situation(), Rng);
  EXPECT_TRUE(R.Done);
  EXPECT_EQ(F.A.AbpPool, -1);
  // Reaction fire costs one point.
  TDuel G;
  G.A.AbpPool = 1;
  TSituation S = Situation();
  S.ReactionFire = true;
  // R is reused on purpose of space only in the sense that the call fills it anew; the cost read
  // below is that of this second attack.
  ResolveAttack(R, G.A, G.D, amMelee, S, Rng);
  EXPECT_EQ(R.AbpCost, 1);
  EXPECT_EQ(G.A.AbpPool, 0);
}

TEST(DorvekResolveAttack, AmmunitionAndStatuses) {
  // The last arrow still deals the arrow's damage.
  TDuel F;
  F.Sword->Slot = SlotPack;
  Give(F.A, "kratky_luk", SlotRanged);
  Give(F.A, "sipy", SlotPack, 1);
  F.A.AddStatus("invisible", 3, 0, "", "Neviditelnost");
  F.A.AddStatus("battle_cry", 1, 2, "", "pokřik");
  // The battle cry adds 2 to this attack and is then used up, and attacking also ends the
  // invisibility. The arrow's 3 still counts in the damage although the stack is gone afterwards,
  // so the ammunition must be read before it is removed.
  const TAttackResult R = Resolve(F.A, F.D, amRanged, Situation(5.0f), {Dice(10), Dice(3), Dice(7), Die(2)});
  EXPECT_EQ(R.Log,
            "Alena: útok 17 = ½ Obratnost 5 + bojový pokřik 2 + 2k6 10\n"
            "Bořek: obrana 8 = ½ Obratnost 4 + ½ dovednost 1 + 2k6 3\n"
            "zásah břicho: zranění 5 = Šípy 3 + 1k6 − zbroj 0 → břicho 5 (lehké)\n");
  EXPECT_EQ(F.A.FindItemById("sipy"), nullptr);
  EXPECT_FALSE(F.A.HasStatus("invisible"));
  EXPECT_FALSE(F.A.HasStatus("battle_cry"));
  EXPECT_EQ(F.A.BattleNotches("luky"), 1);

  // The last thrown knife too.
  TDuel G;
  Give(G.A, "vrhaci_nuz", SlotBelt, 1);
  G.A.SetSkillLevel("vrhaci_zbrane", 4);
  const TAttackResult T = Resolve(G.A, G.D, amThrown, Situation(3.0f), {Dice(10), Dice(3), Dice(7), Die(2)});
  ASSERT_EQ(T.Hits.size(), 1u);
  EXPECT_EQ(T.Hits[0].Damage, 5);  // knife 1 + half skill 2 + 2
  EXPECT_EQ(G.A.FindItemById("vrhaci_nuz"), nullptr);

  // Armour, pierce and doubling shot: a shotgun against leather armour.
  TDuel H;
  Give(H.A, "brokovnice", SlotRanged);
  Give(H.D, "kozena_zbroj", SlotArmor);
  TSituation S = Situation(5.0f);
  S.AimedLocation = 7;
  // The aimed location is given, so the script has no location dice: the damage die follows
  // straight after the defence.
  const TAttackResult Shot = Resolve(H.A, H.D, amFirearm, S, {Dice(12), Dice(3), Die(4)});
  ASSERT_EQ(Shot.Hits.size(), 1u);
  const THitResult& Hit = Shot.Hits[0];
  EXPECT_EQ(Hit.Location, 7);
  EXPECT_EQ(Hit.Armour, 2);  // protB 1, doubled
  EXPECT_EQ(Hit.EffectiveArmour, 2);
  EXPECT_EQ(Hit.DamageRoll, 12);
  // The armour is taken off before the doubling. The other order would give 12 × 2 − 2 = 22.
  EXPECT_EQ(Hit.Damage, 20);  // (12 - 2) × 2, critical
  EXPECT_EQ(H.A.ItemInSlot(SlotRanged)->Rounds, 5);
}

TEST(DorvekEstimateAttack, ChanceDamageAndText) {
  TDuel F;
  float Chance = 0.0f, Damage = 0.0f;
  std::string Text;
  ASSERT_TRUE(EstimateAttack(F.A, F.D, amMelee, Situation(), Chance, Damage, Text));
  EXPECT_FLOAT_EQ(Chance, OpposedRollChance(10, 7, true));
  // Average damage of a hit, not weighted by the chance to hit: 4 + 3.5 for the average die, with
  // no armour to take off.
  EXPECT_FLOAT_EQ(Damage, 7.5f);
  EXPECT_EQ(Text,
            "útok 10 = ½ Síla 5 + Meč 2 + dovednost 3\n"
            "obrana 7 = ½ Obratnost 4 + Meč 1 + dovednost 2\n"
            "zranění 4 = Meč 3 + ½ dovednost 1 + 1k6 − zbroj (průměr 0.0)");

  // Armour 4 everywhere against pierce 1: 3 on average.
  TItemDef Plate;
  Plate.Id = "plat";
  Plate.Name = "Plát";
  Plate.Kind = ikArmor;
  Plate.Category = "tezke_zbroje";
  Plate.ProtD = 4;
  Plate.CoverFrom = 2;
  Plate.CoverTo = 12;
  TItemDef Helm;
  Helm.Id = "prilba";
  Helm.Kind = ikArmorAddon;
  Helm.ProtD = 9;
  Helm.Covers = {2};
  Helm.ProtectiveAddon = true;
  TCharacter Knight = MakeFighter("Rytíř");
  Knight.Inventory.push_back(TInventoryItem::CreateFor(&Plate, 1, false));
  Knight.Inventory.back()->Slot = SlotArmor;
  Knight.Inventory.push_back(TInventoryItem::CreateFor(&Helm, 1, false));
  Knight.Inventory.back()->Slot = SlotHelmet;
  TCharacter Mace = MakeFighter("Palcátník");
  Give(Mace, "palcat", SlotMainHand);
  // Where the helmet covers, its 9 counts in place of the plate's 4 and is not added to it. A 2
  // falls in 1 throw of 36, which gives an average armour of 113 / 36, about 3.14, and damage of
  // about 4.36.
  ASSERT_TRUE(EstimateAttack(Mace, Knight, amMelee, Situation(), Chance, Damage, Text));
  // Location 2 has the helmet's 9 - 1 = 8: (1 × 8 + 35 × 3) / 36.
  EXPECT_FLOAT_EQ(Damage, static_cast<float>(4 + 3.5 - (8.0 + 35 * 3.0) / 36.0));
  TSituation S = Situation();
  S.AimedLocation = 7;
  ASSERT_TRUE(EstimateAttack(Mace, Knight, amMelee, S, Chance, Damage, Text));
  EXPECT_FLOAT_EQ(Damage, 4.5f);  // damage value + 0.5
  EXPECT_NE(Text.find("zranění 4 = Palcát 4 + 1k6 − zbroj (průměr 3.0)"), std::string::npos);
  S.AimedLocation = 2;
  ASSERT_TRUE(EstimateAttack(Mace, Knight, amMelee, S, Chance, Damage, Text));
  // The estimate uses the average die: 4 + 3.5 − 8 is below zero and counts as 0.
  EXPECT_FLOAT_EQ(Damage, 0.0f);

  // Helpless targets are always hit; one who cannot defend still rolls 2k6 alone.
  S = Situation();
  S.Helpless = true;
  ASSERT_TRUE(EstimateAttack(F.A, F.D, amMelee, S, Chance, Damage, Text));
  EXPECT_FLOAT_EQ(Chance, 1.0f);
  F.D.AbpPool = 0;
  ASSERT_TRUE(EstimateAttack(F.A, F.D, amMelee, Situation(), Chance, Damage, Text));
  EXPECT_FLOAT_EQ(Chance, OpposedRollChance(10, 0, true));

  // Bursts multiply by half the hits they can score.
  TDuel G;
  Give(G.A, "samopal", SlotRanged);
  ASSERT_TRUE(EstimateAttack(G.A, G.D, amBurst, Situation(5.0f), Chance, Damage, Text));
  // Five rounds can score 2 hits and half of them are counted, so the estimate equals a single
  // hit, 7.5. Thirteen rounds can score 5, which gives 18.75.
  EXPECT_FLOAT_EQ(Damage, (4.0f + 3.5f) * 2 * 0.5f);  // burst 5: 2 hits
  S = Situation(5.0f);
  S.BurstRounds = 13;
  ASSERT_TRUE(EstimateAttack(G.A, G.D, amBurst, S, Chance, Damage, Text));
  EXPECT_FLOAT_EQ(Damage, (4.0f + 3.5f) * 5 * 0.5f);

  S.Distance = 500.0f;
  // Three times the range of 35 m is 105 m, so 500 m is refused. The function then returns false
  // and Text holds the reason instead of the parts.
  EXPECT_FALSE(EstimateAttack(G.A, G.D, amBurst, S, Chance, Damage, Text));
  EXPECT_EQ(Text, "cíl je dál než trojnásobek dostřelu (35 m)");
}

// Over many seeded attacks without luck, on defenders who can defend, the observed hit rate is
// the chance the estimate gives.
TEST(DorvekEstimateAttack, MatchesTheResolution) {
  tavrel::testing::AllowTestSeconds(300);  // (some twenty seconds under the sanitizers)
  GameDB();
  // Holds whole copies of the fighters, since each duel below ends with its block. Chance is
  // filled in later by the estimate.
  struct TCase {
    TCharacter A, D;
    TAttackMode Mode;
    TSituation S;
    float Chance = 0.0f;
  };
  std::vector<TCase> Cases;
  {
    TDuel F;
    Cases.push_back({F.A, F.D, amMelee, Situation()});
  }
  {
    TDuel F;  // a shield and a wound against a bow in the dusk
    F.Sword->Slot = SlotPack;
    Give(F.A, "kratky_luk", SlotRanged);
    Give(F.A, "sipy", SlotPack, 10);
    F.A.SetSkillLevel("luky", 3);
    Give(F.D, "stit", SlotOffHand);
    F.D.Wounds[3] = 2;
    TSituation S = Situation(25.0f);
    S.LightBand = 1;
    Cases.push_back({F.A, F.D, amRanged, S});
  }
  {
    TDuel F;  // a machine-gun burst against cover
    Give(F.A, "kulomet", SlotRanged);
    F.A.SetSkillLevel("kulomety", 2);
    TSituation S = Situation(30.0f);
    S.Supported = true;
    S.Cover = 7;
    Cases.push_back({F.A, F.D, amBurst, S});
  }
  {
    TDuel F;  // fists against a sword, tired and blessed
    F.Sword->Slot = SlotPack;
    F.A.Fbu = 8;
    F.A.AddStatus("all_rolls", -1, 4, "", "Požehnání");
    Cases.push_back({F.A, F.D, amMelee, Situation()});
  }
  {
    TDuel F;  // a thrown axe against a skilled fencer
    F.Sword->Slot = SlotPack;
    Give(F.A, "vrhaci_sekera", SlotMainHand);
    F.D.SetSkillLevel("mece", 8);
    F.D.SetSkillLevel("zakladni_sermirske", 3);
    Cases.push_back({F.A, F.D, amThrown, Situation(4.0f)});
  }
  std::string Text;
  float Damage = 0.0f;
  // The estimates are made before the first attack, from the same untouched characters the loop
  // copies. C is a reference so that the chance is kept in the case.
  for (TCase& C : Cases) ASSERT_TRUE(EstimateAttack(C.A, C.D, C.Mode, C.S, C.Chance, Damage, Text)) << Text;

  // At this number of attacks the standard error of the hit rate is at most about 0.0016, so the
  // tolerance of 0.005 is some three times that. The fixed seed makes the result the same on every
  // run.
  constexpr int32_t N = 100000;
  TDorvekRandom Rng(20240601u);
  TAttackResult R;
  double Expected = 0.0;
  int32_t Hits = 0;
  TCharacter A, D;
  const auto Start = std::chrono::steady_clock::now();
  for (int32_t I = 0; I < N; ++I) {
    const TCase& C = Cases[size_t(I) % Cases.size()];
    // Fresh copies for each attack: wounds, spent ABP, used ammunition and statuses of the last
    // one would otherwise change the chance.
    A = C.A;
    D = C.D;
    ResolveAttack(R, A, D, C.Mode, C.S, Rng);
    ASSERT_TRUE(R.Done) << R.Error;
    Hits += R.Hit;
    // Sums the chance of the case just played, so Expected is the average over the mix of cases.
    // The comparison is of that mix as a whole, not of each case by itself.
    Expected += C.Chance;
  }
  const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  const double Observed = double(Hits) / N;
  Expected /= N;
  EXPECT_NEAR(Observed, Expected, 0.005);
  // Keeps the cases away from sure hits and sure misses, where agreement would say little.
  for (const TCase& C : Cases) EXPECT_TRUE(C.Chance > 0.1f && C.Chance < 0.95f) << C.Chance;
  RecordProperty("seconds", std::to_string(Seconds));
}

}  // namespace
}  // namespace quillan
