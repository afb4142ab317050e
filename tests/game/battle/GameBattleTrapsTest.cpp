#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/TavrelFormat.h"
#include "game/battle/BattleDriver.h"
#include "game/rules/DorvekCombat.h"

namespace quillan {
namespace {

using test::TBattleDriver;
using test::TBattleSetup;
using Lines = std::vector<std::string>;

// A hand-played battle on the rows with the game's objects, plain characters, in exploration.
TBattleDriver& Explore(TBattleDriver& D) {
  D.BeginPlain();
  return D;
}

TTrap* AddTrap(TBattleDriver& D, const char* Id, int32_t X, int32_t Y, int32_t Floor, int32_t Detect = 1000,
               int32_t Disarm = 1000) {
  TObjectLayer& L = *D.Battle->Objects;
  TTrap* T = L.AddTrapAt(L.FindTrapDef(Id), X, Y, Floor);
  EXPECT_NE(T, nullptr);
  if (T) {
    T->DetectDifficulty = Detect;
    T->DisarmDifficulty = Disarm;
  }
  return T;
}

size_t Count(const Lines& L, const std::string& Prefix) { return test::LinesStarting(L, Prefix); }

// A passing unit rolls once per trap; searching rolls every time.
TEST(GameBattleTraps, APassiveRollOncePerUnitAndTrapASearchEveryTime) {
  test::UseGameObjects();
  TBattleDriver D(test::HandPlayed({"1.......", "........", ".......2"}));
  Explore(D);
  TBattle& B = *D.Battle;
  TTrap* T = AddTrap(D, "medvedi_past", 3, 1, 0);
  int32_t Before = B.ActionCounter;
  D.Run({"click 6 0", "frames 90"});
  EXPECT_EQ(B.ActionCounter, Before + 1);
  EXPECT_TRUE(T->Checked.Contains("Modří 1"));
  ASSERT_EQ(D.Unit("Modří 1").X, 6);
  Before = B.ActionCounter;
  D.Run({"click 0 0", "frames 90"});
  EXPECT_EQ(B.ActionCounter, Before);
  Before = B.ActionCounter;
  D.Run({"click 3 0", "frames 60", "search", "search"});
  EXPECT_EQ(B.ActionCounter, Before + 2);
  EXPECT_EQ(D.Log().back(), "Modří 1 prohledává okolí (do 3 polí, −2 ABP): nic nenašel.");
}

// Which traps a walking unit rolls for before its walk: two cells away only with a clear line,
// one cell away always, never on another floor.
TEST(GameBattleTraps, WhatAWalkerRollsFor) {
  test::UseGameObjects();
  struct TCase {
    const char* What;
    std::vector<std::string> Map;
    TGridPoint Trap;
    int32_t Rolls;
  };
  const std::vector<std::string> TwoFloors = {"[patro 0]", "1..", "...", "..2", "[patro 1]", "...", "...", "..."};
  const TCase Cases[] = {
      {"two cells, clear", {"1..", "...", "..2"}, {2, 0, 0}, 1},
      {"two cells behind a wall", {"1#.", "...", "..2"}, {2, 0, 0}, 0},
      {"one cell behind walls", {"1#.", "#..", "..2"}, {1, 1, 0}, 1},
      {"the floor above", TwoFloors, {1, 0, 1}, 0},
  };
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.What);
    TBattleDriver D(test::HandPlayed(K.Map));
    Explore(D);
    TBattle& B = *D.Battle;
    AddTrap(D, "medvedi_past", K.Trap.X, K.Trap.Y, K.Trap.Floor);
    // A walk of one point (its own cell): only the rolls from where the unit stands.
    TGridPointList Step{MakeGridPoint(0, 0, 0)};
    const int32_t Before = B.ActionCounter;
    TTrap* Caught = nullptr;
    B.StopBeforeTrap(&D.Unit("Modří 1"), Step, Caught);
    EXPECT_EQ(B.ActionCounter - Before, K.Rolls);
    EXPECT_EQ(Caught, nullptr);
  }
}

// A trap the walker comes to know on its path stops it on the cell where it noticed it; one
// off the path does not.
TEST(GameBattleTraps, ANoticedTrapOnThePathStopsTheWalk) {
  test::UseGameObjects();
  struct TCase {
    const char* What;
    TGridPoint Trap;
    Lines Expected;
  };
  const TCase Cases[] = {
      {"on the path",
       {3, 0, 0},
       {"Modří 1 si všiml pasti: Medvědí past (podlaha [3,0]).", "Modří 1 se zastavuje před pastí.",
        "Modří 1 jde na [1,0]."}},
      {"off the path", {3, 2, 0}, {"Modří 1 si všiml pasti: Medvědí past (podlaha [3,2]).", "Modří 1 jde na [6,0]."}},
  };
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.What);
    TBattleDriver D(test::HandPlayed({"1.......", "........", "........", ".......2"}));
    Explore(D);
    TTrap* T = AddTrap(D, "medvedi_past", K.Trap.X, K.Trap.Y, K.Trap.Floor, -100);
    EXPECT_EQ(D.Run({"click 6 0"}), K.Expected);
    EXPECT_TRUE(T->IsKnownBy(1));
    EXPECT_EQ(D.Battle->PendingTrap, nullptr);
    D.Run({"frames 90"});
    EXPECT_TRUE(T->Armed);
  }
}

// An unknown trap on the path ends the walk on it: the shortened path is charged, and the trap
// goes off once every unit has stopped.
TEST(GameBattleTraps, AnUnknownTrapOnThePathFiresWhenAllHaveStopped) {
  test::UseGameObjects();
  TBattleDriver D(test::HandPlayed({"1.......", "........", "1......2"}));
  D.Fight();
  TBattle& B = *D.Battle;
  TTacticalUnit& U = D.Unit("Modří 1");
  U.Character->AbpPool = 10;
  TTrap* T = AddTrap(D, "medvedi_past", 5, 0, 0);
  B.UpdateReachable();
  EXPECT_EQ(D.Run({"click 6 0"}), Lines{"Modří 1: pohyb na [5,0] patro 1 za 3 ABP, zbývá 7."});
  ASSERT_EQ(B.Path.Count(), 5);
  EXPECT_EQ(B.PendingTrap, T);
  EXPECT_EQ(B.PendingTrapUnit, &U);
  const int32_t Hp = U.Character->Hp;
  D.Run({"frames 3"});
  EXPECT_TRUE(B.HasTrap(T));
  EXPECT_EQ(U.Character->Hp, Hp);
  const Lines L = D.Run({"frames 60"});
  ASSERT_FALSE(L.empty());
  EXPECT_EQ(L.front(), "Modří 1 spustil past: Medvědí past (podlaha [5,0])!");
  EXPECT_EQ(Count(L, "Medvědí past: Modří 1 – "), 1u);
  EXPECT_FALSE(B.HasTrap(T));
  EXPECT_LT(U.Character->Hp, Hp);
  EXPECT_EQ(B.PendingTrap, nullptr);
  EXPECT_EQ(B.PendingTrapUnit, nullptr);
}

TEST(GameBattleTraps, APendingTrapSparesAVictimThatLeftItsCell) {
  test::UseGameObjects();
  TBattleDriver D(test::HandPlayed({"1.......", "........", "1......2"}));
  Explore(D);
  TBattle& B = *D.Battle;
  TTrap* T = AddTrap(D, "medvedi_past", 5, 0, 0);
  D.Run({"click 6 0"});
  ASSERT_EQ(B.PendingTrap, T);
  // Another unit's long walk keeps the battle busy; the victim is put back on its way.
  D.Run({"select Modří 2", "walk 6 2", "frames 2"});
  D.Unit("Modří 1").PlaceAt(2, 0, 0);
  D.Run({"frames 90"});
  EXPECT_TRUE(B.HasTrap(T));
  EXPECT_TRUE(T->Armed);
  EXPECT_EQ(B.PendingTrap, nullptr);
  EXPECT_FALSE(D.Logged("Modří 1 spustil past: Medvědí past (podlaha [5,0])!"));
}

// A comrade disarms the trap a walker is heading for: the walker's pending trap is gone, and
// nothing fires when it arrives.
TEST(GameBattleTraps, APendingTrapDisarmedMeanwhileIsForgotten) {
  test::UseGameObjects();
  TBattleDriver D(test::HandPlayed({"1.......", "........", "1......2"}));
  Explore(D);
  TBattle& B = *D.Battle;
  TTrap* T = AddTrap(D, "medvedi_past", 5, 0, 0);
  D.Run({"click 6 0"});
  ASSERT_EQ(B.PendingTrap, T);
  D.Unit("Modří 2").PlaceAt(5, 1, 0);
  T->MarkKnown(1);
  T->DisarmDifficulty = -100;
  ASSERT_TRUE(test::FindSeed(B, [&] {
    return B.RandomFor("Modří 2", "zneškodnění 5,0,0", B.ActionCounter + 1).Roll2D6() != 2;
  }));
  const Lines L = D.Run({"select Modří 2", "mode 5", "click 5 0"});
  ASSERT_FALSE(L.empty());
  EXPECT_EQ(L.front(), "Modří 2 zneškodnil past: Medvědí past (−4 ABP).");
  EXPECT_FALSE(B.HasTrap(T));
  const int32_t Hp = D.Unit("Modří 1").Character->Hp;
  D.Run({"frames 90"});
  EXPECT_EQ(D.Unit("Modří 1").X, 5);
  EXPECT_EQ(D.Unit("Modří 1").Character->Hp, Hp);
  EXPECT_EQ(B.PendingTrap, nullptr);
}

// A trap with a radius explodes over it: everyone in reach is hit, no single hit is reported.
TEST(GameBattleTraps, ATrapWithARadiusExplodes) {
  test::UseGameObjects();
  TBattleDriver D(test::HandPlayed({"......", "..1...", "...1..", "......", ".....2"}));
  Explore(D);
  TBattle& B = *D.Battle;
  D.Unit("Červení 1").PlaceAt(4, 1, 0);
  for (const char* Name : {"Modří 1", "Modří 2", "Červení 1"}) D.Unit(Name).Character->MaxHp = D.Unit(Name).Character->Hp = 500;
  TTrap* T = AddTrap(D, "ohniva_runa", 2, 1, 0);
  const size_t From = D.Mark();
  B.TriggerTrap(T, &D.Unit("Modří 1"));
  const Lines L = D.Since(From);
  ASSERT_FALSE(L.empty());
  EXPECT_EQ(L.front(), "Modří 1 spustil past: Ohnivá runa (podlaha [2,1])!");
  EXPECT_EQ(Count(L, "Ohnivá runa: Modří 1 zasažen – "), 1u);
  EXPECT_EQ(Count(L, "Ohnivá runa: Modří 2 zasažen – "), 1u);
  EXPECT_EQ(Count(L, "Ohnivá runa: Červení 1"), 0u);
  EXPECT_EQ(Count(L, "Ohnivá runa: Modří 1 – "), 0u);
  EXPECT_EQ(B.Objects->Traps.size(), 0u);
  // A trap that is gone sets off nothing.
  const size_t Again = D.Mark();
  B.TriggerTrap(T, &D.Unit("Modří 1"));
  EXPECT_EQ(D.Since(Again), Lines{});
}

// An explosion that reaches nobody says so in the gender of the trap's name.
TEST(GameBattleTraps, AnExplosionOfNobodyTakesTheTrapsGender) {
  test::UseGameObjects();
  TBattleDriver D(test::HandPlayed({"1.......", "........", "........", ".......2"}));
  Explore(D);
  const std::pair<const char*, const char*> Rows[] = {{"ohniva_runa", "Ohnivá runa: nikoho nezasáhla."},
                                                      {"nastrazny_granat", "Nástražný granát: nikoho nezasáhl."}};
  for (const auto& [Id, Line] : Rows) {
    SCOPED_TRACE(Id);
    TTrap* T = AddTrap(D, Id, 4, 2, 0);
    const size_t From = D.Mark();
    D.Battle->TriggerTrap(T, nullptr);
    const Lines L = D.Since(From);
    EXPECT_EQ(Count(L, Line), 1u) << ::testing::PrintToString(L);
  }
}

// The outcomes of a disarm attempt (touch 10, no skill, no kit: value 10) and the pool it needs.
TEST(GameBattleTraps, DisarmOutcomes) {
  test::UseGameObjects();
  struct TCase {
    const char* What;
    int32_t Pool;
    int32_t Dice;          // the 2k6 roll wanted; 0: any but 2
    int32_t Margin;        // difficulty = 10 + roll + Margin
    bool Made, Armed;
    std::string Line;      // the first line; empty: none at all
  };
  const TCase Cases[] = {
      {"success", 6, 0, -1, true, false, "Modří 1 zneškodnil past: Medvědí past (−4 ABP)."},
      {"a roll of 2", 6, 2, -5, true, false, "Modří 1: zneškodnění selhalo a past sklapla!"},
      {"five short", 6, 0, 5, true, false, "Modří 1: zneškodnění selhalo a past sklapla!"},
      {"four short", 6, 0, 4, true, true, "Modří 1: past se zneškodnit nepodařilo, lze to zkusit znovu (−4 ABP)."},
      {"two points in debt", 2, 0, -1, true, false, "Modří 1 zneškodnil past: Medvědí past (−4 ABP)."},
      {"one point", 1, 0, -1, false, true, ""},
  };
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.What);
    TBattleDriver D(test::HandPlayed({"1....", ".....", "....2"}));
    D.Fight();
    TBattle& B = *D.Battle;
    TCharacter& C = *D.Unit("Modří 1").Character;
    C.AbpPool = K.Pool;
    TTrap* T = AddTrap(D, "medvedi_past", 1, 0, 0);
    T->MarkKnown(1);
    int32_t Dice = 0;
    ASSERT_TRUE(test::FindSeed(B, [&] {
      Dice = B.RandomFor("Modří 1", "zneškodnění 1,0,0", B.ActionCounter + 1).Roll2D6();
      return K.Dice == 0 ? Dice != 2 : Dice == K.Dice;
    }));
    T->DisarmDifficulty = 10 + Dice + K.Margin;
    const std::string Before = C.ToJsonText();
    const size_t From = D.Mark();
    EXPECT_EQ(B.DisarmTrap(T), K.Made);
    const Lines L = D.Since(From);
    if (K.Line.empty()) {
      EXPECT_EQ(L, Lines{});
      EXPECT_EQ(C.ToJsonText(), Before);
    } else {
      ASSERT_FALSE(L.empty());
      EXPECT_EQ(L.front(), K.Line);
      EXPECT_EQ(C.AbpPool, K.Pool - 4);
    }
    EXPECT_EQ(B.HasTrap(T) && T->Armed, K.Armed);
  }
}

// A woman's lines take her gender: she notices a trap, sets one off, is hit by it, finds nothing
// and disarms one; the man beside her keeps his words.
TEST(GameBattleTraps, AWomansLinesTakeHerGender) {
  test::UseGameObjects();
  {
    TBattleDriver D(test::HandPlayed({"1.......", "........", "........", ".......2"}));
    Explore(D);
    D.Unit("Modří 1").Character->Gender = "f";
    AddTrap(D, "medvedi_past", 3, 0, 0, -100);
    EXPECT_EQ(D.Run({"click 6 0"}), (Lines{"Modří 1 si všimla pasti: Medvědí past (podlaha [3,0]).",
                                           "Modří 1 se zastavuje před pastí.", "Modří 1 jde na [1,0]."}));
    D.Run({"frames 90", "search"});
    EXPECT_EQ(D.Log().back(), "Modří 1 prohledává okolí (do 3 polí, −2 ABP): nic nenašla.");
  }
  {
    TBattleDriver D(test::HandPlayed({"......", "..1...", "...1..", "......", ".....2"}));
    Explore(D);
    for (const char* Name : {"Modří 1", "Modří 2"}) D.Unit(Name).Character->MaxHp = D.Unit(Name).Character->Hp = 500;
    D.Unit("Modří 1").Character->Gender = "f";
    TTrap* T = AddTrap(D, "ohniva_runa", 2, 1, 0);
    const size_t From = D.Mark();
    D.Battle->TriggerTrap(T, &D.Unit("Modří 1"));
    const Lines L = D.Since(From);
    ASSERT_FALSE(L.empty());
    EXPECT_EQ(L.front(), "Modří 1 spustila past: Ohnivá runa (podlaha [2,1])!");
    EXPECT_EQ(Count(L, "Ohnivá runa: Modří 1 zasažena – "), 1u);
    EXPECT_EQ(Count(L, "Ohnivá runa: Modří 2 zasažen – "), 1u);
  }
  {
    TBattleDriver D(test::HandPlayed({"1....", ".....", "....2"}));
    D.Fight();
    TBattle& B = *D.Battle;
    D.Unit("Modří 1").Character->Gender = "f";
    D.Unit("Modří 1").Character->AbpPool = 6;
    TTrap* T = AddTrap(D, "medvedi_past", 1, 0, 0, 1000, -100);
    T->MarkKnown(1);
    ASSERT_TRUE(test::FindSeed(
        B, [&] { return B.RandomFor("Modří 1", "zneškodnění 1,0,0", B.ActionCounter + 1).Roll2D6() != 2; }));
    const size_t From = D.Mark();
    EXPECT_TRUE(B.DisarmTrap(T));
    const Lines L = D.Since(From);
    ASSERT_FALSE(L.empty());
    EXPECT_EQ(L.front(), "Modří 1 zneškodnila past: Medvědí past (−4 ABP).");
  }
}

}  // namespace
}  // namespace quillan
