/*
 * Checks how a move order in a battle is priced, rolled, logged or refused. The tests build a
 * small map from text rows, put the first unit on turn with a known pool, refresh the reachable
 * range, then send the move by a click command or a direct call. Tests that need a certain roll
 * result search for a seed first, predicting the roll before the move makes it. The range must be
 * recomputed after anything that alters the map, pool, stance or position, except where a stale
 * range is the point of the case.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/TavrelFormat.h"
#include "game/battle/BattleDriver.h"
#include "game/rules/DorvekCombat.h"

namespace quillan {
namespace {

using test::TBattleDriver;
using test::TBattleSetup;
using Lines = std::vector<std::string>;

// The manoeuvre the unit's next roll at the cell gives (the first generator of the action).
TManeuverResult NextManeuver(const TBattle& B, const TTacticalUnit& U, const char* Skill, int32_t Difficulty,
                             int32_t X, int32_t Y, int32_t Floor) {
  // The roll gets a copy of the character, so whatever it changes there does not reach the unit
  // whose pool and fatigue the tests compare later.
  TCharacter C(*U.Character);
  // The generator depends on the unit's name, this text and the action number. The move has not
  // started yet, so its number is the counter plus one; another text or number would predict a
  // different roll.
  TDorvekRandom R = B.RandomFor(U.Name, tavrel::Format("manévr %d,%d,%d", X, Y, Floor), B.ActionCounter + 1);
  TManeuverResult M;
  RollExtremeAction(M, C, Skill, Difficulty, R);
  return M;
}

// A row with a fence at column 2 (a vault from 1 to 3), in combat, Modří 1 on turn with 10 ABP.
TBattleDriver& FenceRow(TBattleDriver& D) {
  // Starting the fight comes first because it hands out the round's ABP, which would replace the
  // 10. The sync then carries the pool to the unit before the range is computed from it.
  D.Fight();
  D.Unit("Modří 1").Character->AbpPool = 10;
  D.Unit("Modří 1").SyncFromCharacter();
  D.Battle->UpdateReachable();
  return D;
}

TBattleSetup FenceSetup() { return test::HandPlayed({"1.=....2"}); }

TEST(GameBattleMovement, AFailedFirstVaultChargesItsStepAndStays) {
  TBattleDriver D(FenceSetup());
  FenceRow(D);
  TBattle& B = *D.Battle;
  TTacticalUnit& U = D.Unit("Modří 1");
  // Next to the fence the vault is the very first step, so a failure leaves the unit at column 1
  // with nothing walked.
  U.PlaceAt(1, 0, 0);
  U.Character->Attributes[AttrObratnost] = 1;  // 1 + 2k6 against 8 fails now and then
  B.UpdateReachable();
  ASSERT_EQ(D.Map.MoveCostAt(3, 0, 0), 4);
  TManeuverResult M;
  // M is assigned inside the predicate, so it ends up holding the roll of the seed that was found.
  // Outcome 1 is the plain failure; the next two tests look for 3, the brilliant success, and 0,
  // the fumble.
  ASSERT_TRUE(test::FindSeed(B, [&] { return (M = NextManeuver(B, U, "akrobacie", 8, 3, 0, 0)).Outcome == 1; }));
  EXPECT_EQ(D.Run({"click 4 0"}),
            Lines{tavrel::Format("Modří 1: přeskok se nepovedl (%d proti 8), zůstává před překážkou.", M.Total)});
  EXPECT_TRUE(B.LastRulesText.rfind("Modří 1 – přeskok: ", 0) == 0) << B.LastRulesText;
  // The failed vault is still paid for: cost 4 at two per ABP is 2, so 10 becomes 8. Its fatigue
  // of 1 takes Fbu from 30 to 29.
  EXPECT_EQ(U.Character->AbpPool, 8);
  EXPECT_EQ(U.Character->Fbu, 29);
  EXPECT_FALSE(U.Walking);
  EXPECT_EQ(U.X, 1);
  EXPECT_EQ(B.FallenUnit, nullptr);
}

TEST(GameBattleMovement, ABrilliantVaultRefundsItsStepAndReloads) {
  TBattleDriver D(FenceSetup());
  FenceRow(D);
  TBattle& B = *D.Battle;
  TTacticalUnit& U = D.Unit("Modří 1");
  U.Character->Gender = "f";  // she reloads the pistol in the accusative
  TInventoryItem* Pistol = D.Give("Modří 1", "pistole", 1, SlotRanged);
  Pistol->Rounds = 3;
  D.Give("Modří 1", "naboje_9mm", 20);
  B.UpdateReachable();
  ASSERT_EQ(D.Map.MoveCostAt(4, 0, 0), 6);
  ASSERT_TRUE(test::FindSeed(B, [&] { return NextManeuver(B, U, "akrobacie", 8, 3, 0, 0).Outcome == 3; }));
  // Asking again repeats the same roll, because neither the seed nor the action counter has moved
  // since the search.
  const TManeuverResult M = NextManeuver(B, U, "akrobacie", 8, 3, 0, 0);
  // The path of cost 6 less the vault's 4: 2, one ABP at two cells per ABP.
  EXPECT_EQ(D.Run({"click 4 0"}),
            (Lines{tavrel::Format("Modří 1: přeskok bravurně (přirozená %d) – bez ABP. Cestou dobila Pistoli.", M.Dice),
                   "Modří 1: pohyb na [4,0] patro 1 (přeskok) za 1 ABP, zbývá 9."}));
  // The reload tops the pistol up from 3 to 15, taking 12 of the 20 loose rounds.
  EXPECT_EQ(Pistol->Rounds, 15);
  EXPECT_TRUE(U.Walking);
  // The steps are 0 to 1, 1 to 3 over the fence, and 3 to 4: three cells, as the vaulted column is
  // not counted.
  EXPECT_EQ(B.Stats->StatsOf(&U).CellsWalked, 3);
  EXPECT_EQ(B.Stats->StatsOf(&U).Manoeuvres, 1);
  D.Run({"frames 90"});
  EXPECT_EQ(U.X, 4);
}

TEST(GameBattleMovement, AFumbledFirstClimbLaysTheUnitDownAtOnce) {
  test::UseGameObjects();
  TBattleDriver D(test::HandPlayed({"1.....2"}));
  FenceRow(D);
  TBattle& B = *D.Battle;
  TTacticalUnit& U = D.Unit("Modří 1");
  B.Objects->AddObject(B.Objects->FindFurnitureById("kupka_sena"), 1, 0, 0);
  // The range from FenceRow predates the hay, so it has to be computed again before the climb
  // shows up in it.
  B.UpdateReachable();
  ASSERT_GT(D.Map.MoveCostAt(1, 0, 0), 0);
  TManeuverResult M;
  ASSERT_TRUE(test::FindSeed(B, [&] { return (M = NextManeuver(B, U, "splh", 10, 1, 0, 0)).Outcome == 0; }));
  EXPECT_EQ(D.Run({"click 1 0"}),
            Lines{tavrel::Format("Modří 1: šplhání se nepovedlo – PÁD (přirozená %d), leží a v tomto kole už nejedná.",
                                 M.Dice)});
  // A fumble empties the whole pool instead of charging one step, while the climb's usual fatigue
  // of 2 still applies (30 to 28).
  EXPECT_EQ(U.Character->AbpPool, 0);
  EXPECT_EQ(U.Stance, 2);
  EXPECT_EQ(U.Character->Fbu, 28);
  EXPECT_EQ(U.X, 0);
  EXPECT_EQ(B.FallenUnit, nullptr);
  EXPECT_EQ(B.Stats->StatsOf(&U).Falls, 1);
}

// The difficulty and the fatigue of each manoeuvre as the roll shows them.
TEST(GameBattleMovement, ManoeuvreDifficultiesAndFatigue) {
  test::UseGameObjects();
  struct TCase {
    const char* What;
    std::vector<std::string> Map;
    std::function<void(TBattleDriver&)> Arrange;
    TGridPoint To;
    const char* Roll;  // the end of the roll's text
    int32_t Fatigue;
  };
  // The returned lambda captures by value because it runs long after Splh and OnTop have gone out
  // of scope. OnTop starts the unit on the hay, which turns the move to column 2 into a drop.
  const auto Hay = [](int32_t Splh, bool OnTop) {
    return [=](TBattleDriver& D) {
      D.Battle->Objects->AddObject(D.Battle->Objects->FindFurnitureById("kupka_sena"), 1, 0, 0);
      D.Unit("Modří 1").Character->SetSkillLevel("splh", Splh);
      if (OnTop) D.Unit("Modří 1").PlaceAt(1, 0, 0);
    };
  };
  // Skill 6 removes the climb's fatigue but leaves its difficulty at 10. The drop between floors
  // starts on floor 1 and is harder and more tiring than the one from the hay.
  const TCase Cases[] = {
      {"a climb", {"1....2"}, Hay(0, false), {1, 0, 0}, " proti 10", 2},
      {"a climb with splh 6", {"1....2"}, Hay(6, false), {1, 0, 0}, " proti 10", 0},
      {"a drop on one floor", {"1....2"}, Hay(0, true), {2, 0, 0}, " proti 5", 0},
      {"a drop to the floor below", {"[patro 0]", "....2", "[patro 1]", "1____"}, nullptr, {1, 0, 0}, " proti 8", 1},
      {"a vault", {"1.=..2"}, nullptr, {3, 0, 0}, " proti 8", 1},
  };
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.What);
    TBattleDriver D(test::HandPlayed(K.Map));
    FenceRow(D);
    TTacticalUnit& U = D.Unit("Modří 1");
    if (K.Arrange) K.Arrange(D);
    D.Battle->UpdateReachable();
    ASSERT_GT(D.Map.MoveCostAt(K.To.X, K.To.Y, K.To.Floor), 0);
    // Read after the arrangement and just before the move, so the difference is the move's fatigue
    // alone.
    const int32_t Fbu = U.Character->Fbu;
    D.Battle->MoveSelectedTo(K.To.X, K.To.Y, K.To.Floor);
    const std::string& R = D.Battle->LastRulesText;
    // Only the ending is compared, since the rolled numbers before it vary.
    EXPECT_EQ(R.substr(R.size() - std::string(K.Roll).size()), K.Roll) << R;
    EXPECT_EQ(Fbu - U.Character->Fbu, K.Fatigue);
  }
}

// The move's log line by phase, stance and running, and what it charges.
TEST(GameBattleMovement, TheMoveLine) {
  struct TCase {
    const char* What;
    bool Combat;
    int32_t Stance;
    bool Running;
    std::string Line;
  };
  // Three cells cost 2 ABP standing (3 / 2 rounded up), 3 kneeling or lying, and 1 running. The
  // text counts floors from one, so floor 0 reads "patro 1".
  const TCase Cases[] = {
      {"exploring", false, 0, false, "Modří 1 jde na [3,0]."},
      {"standing", true, 0, false, "Modří 1: pohyb na [3,0] patro 1 za 2 ABP, zbývá 8."},
      {"kneeling", true, 1, false, "Modří 1 se přesouvá v podřepu na [3,0] za 3 ABP, zbývá 7."},
      {"lying", true, 2, false, "Modří 1 se plazí na [3,0] za 3 ABP, zbývá 7."},
      {"running", true, 0, true, "Modří 1 běží na [3,0] za 1 ABP, zbývá 9."},
  };
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.What);
    TBattleDriver D(test::HandPlayed({"1......2"}));
    if (K.Combat)
      FenceRow(D);
    else
      D.BeginPlain();
    TTacticalUnit& U = D.Unit("Modří 1");
    // Stance and running change the price of a cell, so both are set before the range is computed.
    U.SetStance(K.Stance);
    U.Character->Running = K.Running;
    D.Battle->UpdateReachable();
    EXPECT_EQ(D.Run({"click 3 0"}), Lines{K.Line});
    EXPECT_EQ(D.Battle->Stats->StatsOf(&U).CellsWalked, 3);
    // The entry is the cell the unit left, written as name=X,Y,floor.
    EXPECT_TRUE(D.Battle->LastCells.Contains("Modří 1=0,0,0"));
  }
}

// Moves that do nothing, silently: the own cell, a cell out of range, a unit that cannot move,
// and a range that was computed for another cell.
TEST(GameBattleMovement, SilentRefusals) {
  struct TCase {
    const char* What;
    std::function<void(TBattleDriver&)> Arrange;
    TGridPoint To;
  };
  // The rooted case computes its range before adding the status, so the cell still looks reachable
  // and the move itself must refuse. The last case measures costs from column 4 while the unit
  // stands at 0.
  const TCase Cases[] = {
      {"the own cell", nullptr, {0, 0, 0}},
      {"out of range",
       [](TBattleDriver& D) {
         D.Unit("Modří 1").Character->AbpPool = 1;
         D.Unit("Modří 1").SyncFromCharacter();
         D.Battle->UpdateReachable();
       },
       {6, 0, 0}},
      {"rooted after the range was computed",
       [](TBattleDriver& D) {
         D.Battle->UpdateReachable();
         D.Unit("Modří 1").Character->AddStatus("root", 2, 0, "", "kořeny");
       },
       {2, 0, 0}},
      {"a range from another cell",
       [](TBattleDriver& D) { D.Map.ComputeMoveCosts(4, 0, 0, 20, 1.0f); }, {2, 0, 0}},
  };
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.What);
    TBattleDriver D(test::HandPlayed({"1......2"}));
    FenceRow(D);
    TBattle& B = *D.Battle;
    TTacticalUnit& U = D.Unit("Modří 1");
    // No refresh of the range follows here, unlike in the other tests: it would wipe out the stale
    // ranges these cases depend on.
    if (K.Arrange) K.Arrange(D);
    const std::string Before = U.Character->ToJsonText();
    // A refused move must not use up an action number, because the number feeds the random
    // generators and later rolls would shift.
    const int32_t Counter = B.ActionCounter;
    const size_t From = D.Mark();
    EXPECT_FALSE(B.MoveSelectedTo(K.To.X, K.To.Y, K.To.Floor));
    EXPECT_EQ(D.Since(From), Lines{});
    EXPECT_EQ(U.Character->ToJsonText(), Before);
    EXPECT_EQ(B.ActionCounter, Counter);
    EXPECT_FALSE(U.Walking);
  }
}

// A new move lets the watchers react to the mover again; its own reactions stay recorded.
TEST(GameBattleMovement, ANewMoveClearsTheMoversReactionPairs) {
  TBattleDriver D(test::HandPlayed({"1......2"}));
  FenceRow(D);
  TBattle& B = *D.Battle;
  // A pair reads "watcher>mover". The two ending in exactly "Modří 1" must go; "Modří 1>Modří 10"
  // proves that the mover's name is matched whole and not as a prefix.
  for (const char* Pair : {"Červení 1>Modří 1", "Modří 1>Červení 1", "Zelení 3>Modří 1", "Modří 1>Modří 10"})
    B.ReactionPairs.Add(Pair);
  D.Run({"click 2 0"});
  ASSERT_TRUE(D.Unit("Modří 1").Walking);
  EXPECT_EQ(B.ReactionPairs.Count(), 2);
  EXPECT_TRUE(B.ReactionPairs.Contains("Modří 1>Červení 1"));
  EXPECT_TRUE(B.ReactionPairs.Contains("Modří 1>Modří 10"));
}

}  // namespace
}  // namespace quillan
