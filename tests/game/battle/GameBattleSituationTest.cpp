/*
 * Drives small battles on text maps and checks what the rules code derives from them: cover,
 * light, distance, ambush and support for one attack, the fighting styles of a group, and what
 * follows a kill or a shot. Tests change units and battle fields directly, then have TBattle fill
 * a TSituation or out parameters from that state. The attacker's cell is passed as an argument, so
 * a test can ask about a position without moving the unit. Expected log lines are the game's own
 * Czech texts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TavrelFormat.h"
#include "game/battle/BattleDriver.h"
#include "game/rules/DorvekData.h"

namespace quillan {
namespace {

using test::TBattleDriver;
using test::TBattleSetup;
using Lines = std::vector<std::string>;

// The location number is the bit position itself, with no shift: Locations({3, 5}) has bits 3 and
// 5 set. Order and repeats in the list make no difference.
THitLocationSet Locations(std::initializer_list<int32_t> L) {
  THitLocationSet S;
  for (const int32_t I : L) S.set(static_cast<size_t>(I));
  return S;
}

TEST(GameBattleSituation, BeltBurstAndAim) {
  TBattleSetup S;
  S.Map = {"1...2"};
  TBattleDriver D(S);
  D.BeginPlain();
  TBattle& B = *D.Battle;
  EXPECT_EQ(D.Run({"belt"}), Lines{"Na opasku nic není."});
  // Without a firearm, and with one that names no burst length, bursts of 3 and 5.
  for (const char* Firearm : {"", "pistole"}) {
    // The empty name is the unarmed pass. The pistol is handed over only in the second pass, when
    // the third "burst" of the first has already brought BurstSize back to 0.
    if (*Firearm) D.Give("Modří 1", Firearm, 1, SlotRanged);
    for (const int32_t Size : {3, 5, 0}) {
      D.Run({"burst"});
      EXPECT_EQ(B.BurstSize, Size) << Firearm;
    }
  }
  const TDorvekDB& Db = test::GameDB();
  // The name and the penalty come from the game data and AimedPenalty, so a change of the rules'
  // numbers does not break this line; only the wording and location 7 are fixed here.
  const std::string Chest = tavrel::Format("Míření: %s (%d)", Db.LocationName(Db.HitLocationName(7)), AimedPenalty(7));
  // 1, 13 and -5 are not taken as locations: the aim stays at 7 and the reply repeats it, hence
  // four equal lines.
  EXPECT_EQ(D.Run({"aim 7", "aim 1", "aim 13", "aim -5"}), (Lines{Chest, Chest, Chest, Chest}));
  EXPECT_EQ(B.Aimed, 7);
  EXPECT_EQ(D.Run({"aim 0"}), Lines{"Míření: nemířený (plocha hodem 2k6)"});
}

// A target standing in cover behind a fence west of it, shot at from the west.
class FenceCover : public ::testing::Test {
 protected:
  // The target takes cover after the battle has begun, and does so for every test of this fixture;
  // tests start with it standing at (5, 1) with the fence at (4, 1).
  FenceCover() : D(FenceSetup()) {
    D.BeginPlain();
    Target().TakeCover(2);
  }
  // Static because it runs while D is still being constructed, before the fixture has any usable
  // member.
  static TBattleSetup FenceSetup() {
    TBattleSetup S;
    S.Map = {"........", "1...=2..", "........"};
    S.FogOfWar = false;
    return S;
  }
  TTacticalUnit& Attacker() { return D.Unit("Modří 1"); }
  TTacticalUnit& Target() { return D.Unit("Červení 1"); }

  TBattleDriver D;
};

TEST_F(FenceCover, CoverBonusAndHiddenLocations) {
  TBattle& B = *D.Battle;
  // The standing target is in full view from (0, 1), so the bonus of 4 in the first case comes
  // from the cover and not from a blocked sight.
  ASSERT_GE(CellVisibleFraction(D.Map, Attacker(), 0, 1, 0, Target()), 0.999f);
  struct TCase {
    int32_t Stance, Bonus;
    THitLocationSet Hidden;
  };
  // Each lower stance adds 3 to the bonus and hides everything the previous one hid and more: four
  // locations standing, seven in stance 1, all from 2 to 11 lying.
  const TCase Cases[] = {{0, 4, Locations({3, 5, 9, 11})},
                         {1, 7, Locations({3, 5, 6, 7, 8, 9, 11})},
                         {2, 10, Locations({2, 3, 4, 5, 6, 7, 8, 9, 10, 11})}};
  for (const TCase& K : Cases) {
    Target().SetStance(K.Stance);
    int32_t Bonus;
    THitLocationSet Hidden;
    B.CoverModifiers(&Attacker(), &Target(), 0, 1, 0, Bonus, Hidden);
    EXPECT_EQ(Bonus, K.Bonus) << K.Stance;
    EXPECT_EQ(Hidden, K.Hidden) << K.Stance;
  }
  // Standing again, so that the next change of the bonus can come only from what the attacker
  // sees.
  Target().SetStance(0);
  int32_t Bonus;
  THitLocationSet Hidden;
  // From a lying attacker's eyes less than half of the body shows: at least three quarters.
  Attacker().SetStance(2);
  ASSERT_LT(CellVisibleFraction(D.Map, Attacker(), 3, 1, 0, Target()), 0.5f);
  B.CoverModifiers(&Attacker(), &Target(), 3, 1, 0, Bonus, Hidden);
  // The poor sight lifts the bonus from 4 to 7, but the hidden locations stay those of a standing
  // target behind the fence: the two results do not move together.
  EXPECT_EQ(Bonus, 7);
  EXPECT_EQ(Hidden, Locations({3, 5, 9, 11}));
  // From the open side the cover counts for nothing, the sight still does.
  Attacker().SetStance(0);
  // The attacker unit still stands at (0, 1); the cell (7, 1) given here decides from which side
  // the cover is judged.
  B.CoverModifiers(&Attacker(), &Target(), 7, 1, 0, Bonus, Hidden);
  EXPECT_EQ(Bonus, 0);
  EXPECT_TRUE(Hidden.none());
  // Behind a wall the hidden locations are the body's.
  D.Map.SetTerrain(4, 1, 0, tkWall);
  B.CoverModifiers(&Attacker(), &Target(), 0, 1, 0, Bonus, Hidden);
  EXPECT_EQ(Hidden, Locations({4, 5, 6}));
}

// Both situations are built from the same battle settings, so each difference between them comes
// from the attack mode or the attacker's cell. Aim and luck apply to both modes.
TEST_F(FenceCover, MeleeBuildsNoCoverLightOrBurst) {
  TBattle& B = *D.Battle;
  B.SetLighting(2, {});
  B.BurstSize = 3;
  B.Aimed = 9;
  B.AutoLuck = true;
  TSituation Shot, Melee;
  B.BuildSituation(Shot, &Attacker(), &Target(), amBurst, 0, 1, 0);
  // From (4, 2) to (5, 1) is one step in each axis. Melee counts the larger, giving 1 and not the
  // diagonal 1.41.
  B.BuildSituation(Melee, &Attacker(), &Target(), amMelee, 4, 2, 0);
  EXPECT_EQ(Shot.Cover, 4);
  EXPECT_EQ(Shot.LightBand, 2);
  EXPECT_EQ(Shot.BurstRounds, 3);
  EXPECT_FLOAT_EQ(Shot.Distance, 5.0f);
  EXPECT_EQ(Melee.Cover, 0);
  EXPECT_TRUE(Melee.CoveredLocations.none());
  EXPECT_EQ(Melee.LightBand, 0);
  EXPECT_EQ(Melee.BurstRounds, 0);
  EXPECT_FLOAT_EQ(Melee.Distance, 1.0f);
  for (const TSituation* S : {&Shot, &Melee}) {
    EXPECT_EQ(S->AimedLocation, 9);
    EXPECT_TRUE(S->LuckRerollMiss);
    EXPECT_TRUE(S->LuckCancelFumble);
    EXPECT_FALSE(S->Supported);
    EXPECT_FALSE(S->Helpless);
  }
  // Another floor counts twice its height: in melee the largest step, for shots the diagonal.
  Target().PlaceAt(5, 1, 1);
  // Four cells across and one floor, counted as 2, give the root of 16 + 4, about 4.47. The melee
  // below has 1 across and 2 up, and takes the 2.
  B.BuildSituation(Shot, &Attacker(), &Target(), amFirearm, 1, 1, 0);
  B.BuildSituation(Melee, &Attacker(), &Target(), amMelee, 4, 1, 0);
  EXPECT_FLOAT_EQ(Shot.Distance, std::sqrt(16.0f + 4.0f));
  EXPECT_FLOAT_EQ(Melee.Distance, 2.0f);
}

TEST(GameBattleSituation, UnawareHelplessBracedAndInvisible) {
  TBattleSetup S;
  S.Map = {"1......", ".......", "......2"};
  TBattleDriver D(S);
  D.BeginPlain();
  TBattle& B = *D.Battle;
  TTacticalUnit& A = D.Unit("Modří 1");
  TTacticalUnit& T = D.Unit("Červení 1");
  T.SetFacing(6);  // looking away from the attacker
  // Team 2's vision has to be refreshed after the turn of the facing, or it would still hold what
  // the target saw before.
  B.Vision->UpdateTeam(2, B.Units);
  T.Alerted = false;
  TSituation Sit;
  B.BuildSituation(Sit, &A, &T, amFirearm, 0, 0, 0);
  EXPECT_TRUE(Sit.Ambush);
  // Being alerted is enough to end the ambush, though the target still looks away and its vision
  // has not changed.
  T.Alerted = true;
  B.BuildSituation(Sit, &A, &T, amFirearm, 0, 0, 0);
  EXPECT_FALSE(Sit.Ambush);
  // Surprised in a surprise round, whatever it knows.
  B.SurpriseRound = true;
  // Alerted is still true here, so the ambush can come only from the surprise round and its list.
  B.Surprised.push_back(&T);
  B.BuildSituation(Sit, &A, &T, amFirearm, 0, 0, 0);
  EXPECT_TRUE(Sit.Ambush);
  B.Surprised.clear();
  B.SurpriseRound = false;

  T.Character->Incapacitated = true;
  A.Character->AddStatus("invisible", 2, 0, "", "neviditelnost");
  T.Character->AddStatus("invisible", 2, 0, "", "neviditelnost");
  A.SetStance(2);
  B.AutoLuck = false;
  B.BuildSituation(Sit, &A, &T, amFirearm, 0, 0, 0);
  EXPECT_TRUE(Sit.Helpless);
  EXPECT_TRUE(Sit.AttackerInvisible);
  EXPECT_TRUE(Sit.TargetInvisible);
  EXPECT_TRUE(Sit.Supported);
  EXPECT_FALSE(Sit.LuckRerollMiss);
  // Support by lying is taken away first, so that the cover taken next has to provide it alone.
  A.SetStance(0);
  A.TakeCover(0);
  B.BuildSituation(Sit, &A, &T, amMelee, 0, 0, 0);
  EXPECT_TRUE(Sit.Supported);
}

TEST(GameBattleSituation, ComradesAverageTheFightingStyle) {
  TBattleSetup S;
  // The attacker (2, 2) at the target (3, 2), two comrades near the target, a third one far.
  S.Map = {"........", "........", "..12....", "....1...", "...1...1"};
  TBattleDriver D(S);
  D.BeginPlain();
  const TBattle& B = *D.Battle;
  TTacticalUnit& A = D.Unit("Modří 1");
  TTacticalUnit& T = D.Unit("Červení 1");
  // Levels are chosen so that a wrong group shows: 7, 3 and 4 average to 14 / 3 = 4, while
  // counting the far fourth unit would give 23 / 4 = 5.
  A.Character->SetSkillLevel("styl_k_prevaha", 7);
  D.Unit("Modří 2").Character->SetSkillLevel("styl_k_prevaha", 3);
  D.Unit("Modří 3").Character->SetSkillLevel("styl_k_prevaha", 4);
  D.Unit("Modří 4").Character->SetSkillLevel("styl_k_prevaha", 9);
  // Two opponents around the target: the outnumbered side's style.
  T.Character->SetSkillLevel("styl_k_presila", 5);
  // Differs from the 5 above, so the value of Defence tells which of the two styles was used.
  T.Character->SetSkillLevel("styl_k_muz", 1);
  int32_t Attack, Defence;
  B.GroupCombatSkills(&A, &T, false, Attack, Defence);
  EXPECT_EQ(Attack, (7 + 3 + 4) / 3);
  EXPECT_EQ(Defence, 5);
  // Alone, each side fights with its own skill.
  for (const char* Name : {"Modří 2", "Modří 3", "Modří 4"}) D.Unit(Name).PlaceAt(7, 0, 0);
  // With the comrades moved away the attacker's style changes too: 6 is read instead of the 7 set
  // before.
  A.Character->SetSkillLevel("styl_k_muz", 6);
  B.GroupCombatSkills(&A, &T, false, Attack, Defence);
  EXPECT_EQ(Attack, 6);
  EXPECT_EQ(Defence, 1);
  // Shots have no defending style.
  B.GroupCombatSkills(&A, &T, true, Attack, Defence);
  EXPECT_EQ(Defence, 0);
}

TEST(GameBattleSituation, AKillDropsTheEquipmentAndNamesTheKiller) {
  TBattleDriver D(test::HandPlayed({"12...."}));
  D.Fight();
  TBattle& B = *D.Battle;
  TTacticalUnit& Victim = D.Unit("Modří 1");
  TTacticalUnit& Killer = D.Unit("Červení 1");
  // The victim must be the selected unit, otherwise the cleared selection checked after the kill
  // would prove nothing.
  ASSERT_EQ(B.Selected, &Victim);
  Victim.Character->Luck = 0;
  D.Give("Modří 1", "granat", 2);
  D.Give("Červení 1", "sekera", 1, SlotMainHand);
  Victim.Character->Hp = 1;
  Victim.Character->Incapacitated = true;  // helpless: a certain critical hit
  Killer.Character->AbpPool = 6;
  TTacticalUnit* Died = nullptr;
  TTacticalUnit* By = nullptr;
  B.OnUnitDied = TBattleUnitPairEvent::FromCallable(&Died, [&](TTacticalUnit* U, TTacticalUnit* K) {
    Died = U;
    By = K;
  });
  TSituation Sit;
  B.BuildSituation(Sit, &Killer, &Victim, amMelee, Killer.X, Killer.Y, Killer.Floor);
  ASSERT_TRUE(B.ExecuteAttack(&Killer, &Victim, amMelee, Sit));
  EXPECT_FALSE(Victim.IsAlive());
  EXPECT_EQ(Died, &Victim);
  EXPECT_EQ(By, &Killer);
  EXPECT_EQ(B.Selected, nullptr);
  EXPECT_FALSE(Victim.Selected);
  const TMapObject* Pile = B.Objects->PileAt(0, 0, 0);
  ASSERT_NE(Pile, nullptr);
  EXPECT_EQ(Pile->Caption(), "Výbava: Modří 1");
  // Two grenades were given, yet the pile holds one entry: a stack counts once.
  EXPECT_EQ(Pile->Items.size(), 1u);
  // Team 1 had a single unit, so its death also decides the battle for team 2.
  EXPECT_EQ(B.Winner, 2);
}

TEST(GameBattleSituation, AShotThatLeavesTooFewPointsEndsTheShootMode) {
  TBattleDriver D(test::HandPlayed({"1...2"}));
  D.Fight();
  TBattle& B = *D.Battle;
  D.Give("Modří 1", "brokovnice", 1, SlotRanged);  // 2 ABP a shot
  TCharacter& C = *D.Unit("Modří 1").Character;
  // Enough life to survive both shots, so the battle goes on and the action mode changes only
  // because of the points.
  D.Unit("Červení 1").Character->MaxHp = D.Unit("Červení 1").Character->Hp = 500;
  C.AbpPool = 3;  // a shot, then one more in debt
  D.Run({"mode 1", "click 4 0"});
  EXPECT_EQ(C.AbpPool, 1);
  EXPECT_EQ(B.ActionMode, 1);
  // One point is left for a shot of 2. It is still fired, the pool drops to 1 - 2 = -1, and only
  // then does the mode fall back to 0.
  D.Run({"click 4 0"});
  EXPECT_EQ(C.AbpPool, -1);
  EXPECT_EQ(B.ActionMode, 0);
  // The effect of each shot: a shotgun's six pellets.
  int32_t Count;
  TAttackResult R;
  R.Mode = amFirearm;
  EXPECT_EQ(B.AttackEffectKind(&D.Unit("Modří 1"), R, Count), 3);
  EXPECT_EQ(Count, 6);
  R.Mode = amBurst;
  R.RoundsFired = 12;
  // Twelve rounds give a count of 8: the effect does not show one projectile for each round of a
  // long burst.
  EXPECT_EQ(B.AttackEffectKind(&D.Unit("Modří 1"), R, Count), 2);
  EXPECT_EQ(Count, 8);
  R.Mode = amThrown;
  EXPECT_EQ(B.AttackEffectKind(&D.Unit("Modří 1"), R, Count), 4);
  EXPECT_EQ(Count, 1);
}

}  // namespace
}  // namespace quillan
