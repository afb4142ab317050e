#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/ProcessTestUtils.h"
#include "game/battle/BattleDriver.h"

namespace quillan {
namespace {

using test::TBattleDriver;
using test::TBattleSetup;
using Lines = std::vector<std::string>;

bool StartsWith(const std::string& S, const std::string& Prefix) { return S.rfind(Prefix, 0) == 0; }

size_t CountStarting(const Lines& L, const std::string& Prefix) {
  size_t N = 0;
  for (const std::string& S : L) N += StartsWith(S, Prefix) ? 1 : 0;
  return N;
}

// The reason of the selected unit's melee check on the unit ("" when it may attack).
std::string MeleeReason(TBattle& B, TTacticalUnit& Target) {
  std::string Reason;
  int32_t Chance;
  return B.CheckMeleeAttack(&Target, Chance, Reason) ? std::string() : Reason;
}

TEST(GameBattleAttacks, MeleeReachAndLine) {
  // The attacker (1, 1); one enemy a diagonal step away, one two cells away behind a wall.
  TBattleDriver D(test::HandPlayed({"......", ".1#2..", "..2..."}));
  D.Fight();
  TBattle& B = *D.Battle;
  TTacticalUnit& Near = D.Unit("Červení 2");
  TTacticalUnit& Far = D.Unit("Červení 1");
  D.Unit("Modří 1").Character->AbpPool = 10;
  EXPECT_EQ(MeleeReason(B, Near), "");
  EXPECT_EQ(MeleeReason(B, Far), "není v dosahu zbraně (1 m)");
  D.Give("Modří 1", "kopi", 1, SlotMainHand);
  EXPECT_EQ(MeleeReason(B, Far), "v cestě je překážka");
  D.Map.SetTerrain(2, 1, 0, tkFloor);
  EXPECT_EQ(MeleeReason(B, Far), "");
  // Another floor is out of reach, even straight above.
  Far.PlaceAt(1, 1, 1);
  EXPECT_EQ(MeleeReason(B, Far), "není v dosahu zbraně (2 m)");
}

TEST(GameBattleAttacks, TurningAndUnseenNeighbours) {
  TBattleSetup S = test::HandPlayed({"..........", "2..1....2.", "..........", "....#.....", "..2.#....."});
  S.FogOfWar = true;
  TBattleDriver D(S);
  D.Fight();
  TBattle& B = *D.Battle;
  TTacticalUnit& A = D.Unit("Modří 1");
  ASSERT_EQ(B.Selected, &A);
  D.Give("Modří 1", "brokovnice", 1, SlotRanged);  // 2 ABP a shot
  A.SetFacing(6);
  // Behind at distance 3 (and seen by nobody else): one more point for the turn.
  A.PlaceAt(3, 1, 0);
  TTacticalUnit& Behind = D.Unit("Červení 1");
  TTacticalUnit& Ahead = D.Unit("Červení 2");
  A.Character->AbpPool = 1;
  A.SyncFromCharacter();
  std::string Reason;
  int32_t Chance;
  Behind.PlaceAt(0, 1, 0);
  EXPECT_FALSE(B.CheckShot(&Behind, Chance, Reason));
  EXPECT_EQ(Reason, "potřeba 3 ABP včetně otočení (má 1)");
  EXPECT_TRUE(B.CheckShot(&Ahead, Chance, Reason)) << Reason;
  EXPECT_GT(Chance, 0);
  A.Character->AbpPool = 0;
  A.SyncFromCharacter();
  EXPECT_FALSE(B.CheckShot(&Ahead, Chance, Reason));
  EXPECT_EQ(Reason, "potřeba 2 ABP (má 0)");
  A.Character->AbpPool = 10;
  A.SyncFromCharacter();
  // An enemy next to the attacker's back is unseen, but turning would show it.
  Behind.PlaceAt(2, 1, 0);
  B.UpdateVision();
  ASSERT_FALSE(B.IsUnitVisible(&Behind));
  EXPECT_EQ(MeleeReason(B, Behind), "");
  // One behind a wall would stay unseen.
  TTacticalUnit& Walled = D.Unit("Červení 3");
  A.PlaceAt(5, 4, 0);
  B.UpdateVision();
  ASSERT_FALSE(B.IsUnitVisible(&Walled));
  EXPECT_FALSE(B.CheckShot(&Walled, Chance, Reason));
  EXPECT_EQ(Reason, "není vidět");
}

// An attack by a unit that is not the selected one turns that unit, and it pays for the turn.
TEST(GameBattleAttacks, TheAttackerTurnsNotTheSelectedUnit) {
  TBattleDriver D(test::HandPlayed({"2.......", "...1...1"}));
  D.Fight();
  TBattle& B = *D.Battle;
  TTacticalUnit& Selected = D.Unit("Modří 1");
  TTacticalUnit& Attacker = D.Unit("Červení 1");
  ASSERT_EQ(B.Selected, &Selected);
  D.Give("Červení 1", "pistole", 1, SlotRanged);
  D.Unit("Modří 2").Character->MaxHp = D.Unit("Modří 2").Character->Hp = 500;
  Attacker.SetFacing(2);  // its back to the target at (7, 1)
  Attacker.Character->AbpPool = 6;
  Selected.Character->AbpPool = 6;
  const int32_t SelectedFacing = Selected.Facing;
  TSituation S;
  B.BuildSituation(S, &Attacker, &D.Unit("Modří 2"), amFirearm, 0, 0, 0);
  const size_t From = D.Mark();
  ASSERT_TRUE(B.ExecuteAttack(&Attacker, &D.Unit("Modří 2"), amFirearm, S));
  EXPECT_EQ(D.Since(From).front(), "Červení 1 se otáčí k cíli (−1 ABP).");
  EXPECT_EQ(Attacker.Facing, DirectionBetween(0, 0, 7, 1));
  EXPECT_EQ(Attacker.Character->AbpPool, 6 - 1 - AttackAbpCost(*Attacker.Character, amFirearm));
  EXPECT_EQ(Selected.Facing, SelectedFacing);
  EXPECT_EQ(Selected.Character->AbpPool, 6);
}

// A kneeling target in cover behind sandbags, an accurate shooter, no automatic luck.
class SandbagCover : public ::testing::Test {
 protected:
  // The game's furniture before the battle reads it.
  SandbagCover() : D((test::UseGameObjects(), test::HandPlayed({"........", "1......2", "........"}))) {
    D.Fight();
    B = D.Battle.get();
    Bags = B->Objects->AddObject(B->Objects->FindFurnitureById("pytle_s_piskem"), 6, 1, 0);
    Target().SetStance(1);
    Target().TakeCover(2);
    Target().Character->MaxHp = Target().Character->Hp = 500;
    D.Give("Modří 1", "pistole", 1, SlotRanged);
    Shooter().Character->SetSkillLevel("pistole", 6);
    B->AutoLuck = false;
  }
  TTacticalUnit& Shooter() { return D.Unit("Modří 1"); }
  TTacticalUnit& Target() { return D.Unit("Červení 1"); }
  // Sets a seed whose shot misses, would have hit without the cover, and rolls a natural Dice
  // (any from 3 up for 3).
  void SeedForNearMiss(int32_t Dice) {
    TSituation S;
    B->BuildSituation(S, &Shooter(), &Target(), amFirearm, 0, 1, 0);
    ASSERT_EQ(S.Cover, 7);
    ASSERT_TRUE(test::FindSeed(*B, [&] {
      const TAttackResult R = test::PredictAttack(*B, Shooter(), Target(), amFirearm, S);
      return R.Done && !R.Hit && R.AttackTotal > R.DefenceTotal - S.Cover &&
             (Dice == 2 ? R.AttackDice == 2 : R.AttackDice >= 3);
    }));
  }

  // The lines of a shot with such a seed.
  Lines ShootNearMiss(int32_t Dice) {
    SeedForNearMiss(Dice);
    if (HasFatalFailure()) return {};
    const size_t From = D.Mark();
    EXPECT_TRUE(B->Shoot(&Target()));
    return D.Since(From);
  }

  TBattleDriver D;
  TBattle* B = nullptr;
  TMapObject* Bags = nullptr;
};

TEST_F(SandbagCover, ANearMissHitsTheCover) {
  const Lines L = ShootNearMiss(3);
  EXPECT_EQ(CountStarting(L, "Střela by bez krytu zasáhla – trefila Pytle s pískem."), 1u);
  EXPECT_EQ(CountStarting(L, "Pytle s pískem: poškození "), 1u);
  EXPECT_EQ(CountStarting(L, "Modří 1 → Červení 1: Pistole minul"), 1u);
}

// The cover is named after the verb in the accusative.
TEST_F(SandbagCover, ANearMissHitsAWallInTheAccusative) {
  B->Objects->Clear();
  Bags = B->Objects->AddObject(B->Objects->FindFurnitureById("zidka"), 6, 1, 0);
  const Lines L = ShootNearMiss(3);
  EXPECT_EQ(CountStarting(L, "Střela by bez krytu zasáhla – trefila Zídku."), 1u);
  EXPECT_EQ(CountStarting(L, "Zídka: poškození "), 1u);
}

TEST_F(SandbagCover, AFumbleHitsNoCover) {
  const Lines L = ShootNearMiss(2);
  EXPECT_EQ(CountStarting(L, "Střela by bez krytu"), 0u);
  EXPECT_EQ(CountStarting(L, "Pytle s pískem"), 0u);
  EXPECT_EQ(Bags->Hp, Bags->MaxHp());
}

TEST(GameBattleAttacks, Feints) {
  TBattleDriver D(test::HandPlayed({"......", ".12...", "......"}));
  D.Fight();
  TBattle& B = *D.Battle;
  TCharacter& C = *D.Unit("Modří 1").Character;
  D.Give("Modří 1", "bodak", 1, SlotMainHand);  // 2 ABP an attack
  C.SetSkillLevel("noze", 6);
  D.Unit("Červení 1").Character->MaxHp = D.Unit("Červení 1").Character->Hp = 500;
  // Short of the feint's point: one line, nothing spent, the feint gone.
  C.AbpPool = 1;
  EXPECT_EQ(D.Run({"feint disarm"}), Lines{});
  const size_t From = D.Mark();
  D.Run({"mode 2", "click 2 1"});
  EXPECT_EQ(D.Since(From), Lines{"Finta stojí o 1 ABP víc než útok."});
  EXPECT_EQ(C.AbpPool, 1);
  EXPECT_EQ(B.PendingFeint, "");
  // A feint the character cannot make is dropped: an ordinary attack.
  C.AbpPool = 10;
  D.Run({"feint brace", "mode 2", "click 2 1"});
  EXPECT_EQ(B.PendingFeint, "");
  EXPECT_EQ(C.AbpPool, 8);
}

// A fight with a dagger in each hand and the skill of fighting with two, against sturdy enemies.
Lines TwinAttack(std::vector<std::string> Map) {
  TBattleDriver D(test::HandPlayed(std::move(Map)));
  D.Fight();
  TCharacter& C = *D.Unit("Modří 1").Character;
  D.Give("Modří 1", "dyka", 1, SlotMainHand);
  D.Give("Modří 1", "dyka", 1, SlotOffHand);
  C.SetSkillLevel("boj_dvema", 6);
  C.AbpPool = 10;
  for (const auto& U : D.Battle->Units)
    if (U->Team == 2) U->Character->MaxHp = U->Character->Hp = 500;
  return D.Run({"feint twin", "mode 2", "click 2 1"});
}

TEST(GameBattleAttacks, AttackOnTwo) {
  Lines L = TwinAttack({"......", ".12...", "......"});
  ASSERT_FALSE(L.empty());
  EXPECT_EQ(L.back(), "Útok na dva: druhý protivník v dosahu není.");
  EXPECT_EQ(CountStarting(L, "Modří 1 → Červení 1"), 1u);
  // With a second enemy in reach: a second attack, on it.
  L = TwinAttack({"..2...", ".12...", "......"});
  EXPECT_EQ(CountStarting(L, "Modří 1 → Červení 2"), 1u);
  EXPECT_EQ(CountStarting(L, "Modří 1 → Červení 1"), 1u);
  EXPECT_EQ(CountStarting(L, "Útok na dva"), 0u);
}

TEST(GameBattleAttacks, BraceTheSpear) {
  TBattleDriver D(test::HandPlayed({"1...2"}));
  D.Fight();
  TCharacter& C = *D.Unit("Modří 1").Character;
  D.Give("Modří 1", "kopi", 1, SlotMainHand);
  C.SetSkillLevel("drevcove", 4);
  C.AbpPool = 1;
  EXPECT_EQ(D.Run({"brace"}), Lines{"Modří 1 opírá dřevec proti útočící šelmě (do svého příštího tahu, −1 ABP)."});
  EXPECT_TRUE(C.HasStatus("brace"));
  EXPECT_EQ(C.FindStatus("brace")->DisplayText(), "opřený dřevec (1 kolo)");
  EXPECT_EQ(C.AbpPool, 0);
  EXPECT_EQ(D.Unit("Modří 1").Ap, 0);
  // Not the unit's turn: nothing, silently.
  D.Battle->CurrentUnit = nullptr;
  C.AbpPool = 5;
  EXPECT_EQ(D.Run({"brace"}), Lines{});
  EXPECT_EQ(C.AbpPool, 5);
}

TEST(GameBattleAttacks, AnAttackFromExplorationStartsTheCombat) {
  TBattleSetup S;
  S.Map = {"..1....2....", "............"};
  TBattleDriver D(S);
  D.Spawn();
  for (const auto& U : D.Battle->Units) D.Plain(U->Name);
  D.Unit("Červení 1").SetFacing(6);  // looking away: no contact
  D.Unit("Červení 1").Character->MaxHp = D.Unit("Červení 1").Character->Hp = 500;
  D.Start();
  TBattle& B = *D.Battle;
  ASSERT_TRUE(B.Exploring());
  ASSERT_TRUE(B.IsUnitVisible(&D.Unit("Červení 1")));
  D.Give("Modří 1", "pistole", 1, SlotRanged);
  const size_t From = D.Mark();
  D.Run({"mode 1", "click 7 0"});
  const Lines L = D.Since(From);
  ASSERT_FALSE(L.empty());
  EXPECT_EQ(L.front(), "Modří 1 útočí – začíná boj!");
  EXPECT_FALSE(B.Exploring());
  EXPECT_EQ(B.CurrentUnit, &D.Unit("Modří 1"));
  EXPECT_EQ(CountStarting(L, "Modří 1 → Červení 1: Pistole"), 1u);
  EXPECT_EQ(B.ActionMode, 1);
  EXPECT_EQ(D.Unit("Modří 1").LastTarget, &D.Unit("Červení 1"));
  EXPECT_TRUE(D.Unit("Červení 1").Alerted);
}

TEST(GameBattleAttacks, AThrowFromExplorationStartsTheCombat) {
  TBattleSetup S;
  S.Map = {"..1....2....", "............"};
  TBattleDriver D(S);
  D.Spawn();
  for (const auto& U : D.Battle->Units) D.Plain(U->Name);
  D.Unit("Červení 1").SetFacing(6);
  D.Start();
  TBattle& B = *D.Battle;
  D.Give("Modří 1", "granat", 1, SlotBelt);
  const size_t From = D.Mark();
  D.Run({"mode 3", "click 7 1"});
  const Lines L = D.Since(From);
  ASSERT_FALSE(L.empty());
  EXPECT_EQ(L.front(), "Modří 1 útočí – začíná boj!");
  EXPECT_FALSE(B.Exploring());
  EXPECT_EQ(CountStarting(L, "Modří 1 hází Ruční granát na [7,1]"), 1u);
  EXPECT_EQ(TBattle::FindGrenade(D.Unit("Modří 1")), nullptr);
}

// A scripted fight: each unit on turn plays its own commands (shots, a burst, throws, an aimed
// shot, cover, stance, reloading, turning), then ends its turn.
std::string Fought(uint32_t Seed) {
  test::UseGameObjects();
  TBattleSetup S = test::HandPlayed({"..........", ".1..=..2..", "...H......", ".1......2.", ".........."});
  S.Seed = Seed;
  TBattleDriver D(S);
  D.Spawn();
  for (const char* Name : {"Modří 1", "Modří 2"}) D.Give(Name, "samopal", 1, SlotRanged);
  D.Give("Modří 2", "granat", 2, SlotBelt);
  D.Give("Červení 1", "pistole", 1, SlotRanged);
  D.Give("Červení 2", "brokovnice", 1, SlotRanged);
  D.Give("Červení 2", "naboje_brokove", 12);
  D.Start();
  D.Run({"F9"});
  const std::vector<std::pair<std::string, std::vector<std::string>>> Plans = {
      {"Modří 1", {"mode 1", "burst", "click 7 1", "cover"}},
      {"Modří 2", {"mode 3", "click 8 4", "stance 1"}},
      {"Červení 1", {"aim 7", "mode 1", "click 1 1"}},
      {"Červení 2", {"mode 1", "click 1 3", "reload", "turn 2"}}};
  for (int32_t Step = 0; Step < 16 && D.Battle->Winner == 0 && D.Battle->CurrentUnit; ++Step) {
    for (const auto& [Name, Commands] : Plans)
      if (D.Battle->CurrentUnit->Name == Name) D.Run(Commands);
    D.Run({"endturn"});
  }
  std::string R;
  for (const std::string& L : D.Log()) R += L + "\n";
  return R;
}

// The same seed gives the same fight, also in another process.
TEST(GameBattleAttacks, SameFightForASeed) {
  if (const char* Out = std::getenv("TAVREL_BATTLE_FIGHT_OUT")) {
    tavrel::testing::WriteFile(Out, Fought(31));
    return;
  }
  const std::string Text = Fought(31);
  EXPECT_EQ(Fought(31), Text);
  EXPECT_NE(Fought(32), Text);
  EXPECT_NE(Text.find(" → Červení 1 ("), std::string::npos);
  EXPECT_NE(Text.find("Jana hází Ruční granát"), std::string::npos);  // Modří 2, by her name
  EXPECT_NE(Text.find(" nabíjí Brokovnici"), std::string::npos);
  tavrel::testing::TTempDir Dir;
  const std::string Out = Dir / "fight.txt";
  ASSERT_EQ(tavrel::testing::RunSelf("GameBattleAttacks.SameFightForASeed", {{"TAVREL_BATTLE_FIGHT_OUT", Out}}), 0);
  EXPECT_EQ(tavrel::testing::ReadFile(Out), Text);
}

}  // namespace
}  // namespace quillan
