/*
 * Plays small scripted battles and checks what advancing them frame by frame does: reaction fire,
 * a braced spear, the exploration lookout, refused actions and repeatability. A battle is built
 * from a text map, adjusted by hand and driven by text commands such as "click 8 1" or "frames
 * 90"; the log lines that come back and the battle's state are then compared with what is
 * expected. Reaction tests that move by a click call UpdateReachable first, because gear and ABP
 * were changed directly. The last test also runs its own executable again, to compare one seed
 * across two processes.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/ProcessTestUtils.h"
#include "game/battle/BattleDriver.h"
#include "game/rules/AllocationCounter.h"
#include "game/rules/DorvekCombat.h"

namespace quillan {
namespace {

using test::TBattleDriver;
using Lines = std::vector<std::string>;

// Matches by prefix, so the varying rest of a log line, such as the outcome of an attack, does not
// matter.
size_t Starting(const Lines& L, const std::string& Prefix) { return test::LinesStarting(L, Prefix); }

// The watcher stands south of the row the mover walks along, alert, looking north, with a loaded
// pistol and 6 ABP; the mover is on turn with 10 ABP and cannot be put out.
struct TWatch {
  // The two names must be those the map's digits produce: '1' gives "Modří 1", '2' "Červení 1",
  // '5' "Civilisté 1". On the default map the mover starts at (1,1) and the watcher at (5,4),
  // three rows from the mover's row.
  explicit TWatch(const char* Watcher = "Červení 1", const char* Mover = "Modří 1",
                  std::vector<std::string> Map = test::OpenRows(10, 7, {{{1, 1}, '1'}, {{5, 4}, '2'}}))
      : D(test::HandPlayed(std::move(Map))), WatcherName(Watcher), MoverName(Mover) {
    D.Fight();
    TTacticalUnit& W = D.Unit(WatcherName);
    W.SetFacing(4);
    W.Alerted = true;
    W.Character->AbpPool = 6;
    // The pool was written on the character sheet, so the unit has to be synced to it afterwards.
    W.SyncFromCharacter();
    TCharacter& M = *D.Unit(MoverName).Character;
    M.MaxHp = M.Hp = 500;
    M.AbpPool = 10;
    D.Unit(MoverName).SyncFromCharacter();
  }
  TTacticalUnit& Watcher() { return D.Unit(WatcherName); }
  TTacticalUnit& Mover() { return D.Unit(MoverName); }
  TBattleDriver D;
  std::string WatcherName, MoverName;
};

TEST(GameBattleUpdate, AWalkPastAWatcherDrawsOneShot) {
  TWatch W;
  W.D.Give("Červení 1", "pistole", 1, SlotRanged);
  W.D.Battle->UpdateReachable();
  const Lines L = W.D.Run({"click 8 1", "frames 90"});
  EXPECT_EQ(Starting(L, "Reakční palba: Červení 1 (−1 ABP)!"), 1u);
  // One shot at 1 ABP: 6 − 1 = 5.
  EXPECT_EQ(W.Watcher().Character->AbpPool, 5);
  // The key reads watcher, ">", mover; it marks that this watcher has had its reaction to this
  // mover.
  EXPECT_TRUE(W.D.Battle->ReactionPairs.Contains("Červení 1>Modří 1"));
  EXPECT_EQ(W.Mover().X, 8);
  EXPECT_EQ(W.D.Battle->LastCells.Values("Modří 1"), "8,1,0");  // its last cell too
  // A new move lets the watcher react again.
  W.D.Battle->UpdateReachable();
  // The returned lines are those of this run alone, so one more shot counts as 1 here, not 2.
  const Lines Back = W.D.Run({"click 2 1", "frames 90"});
  EXPECT_EQ(Starting(Back, "Reakční palba: Červení 1 (−1 ABP)!"), 1u);
}

// A walk gets the checks of every cell it passes, also of the cells passed within one long
// frame: the watcher fires once, at the same cell, whatever the frame's length (a move of two
// cells ends within a frame of half a second).
TEST(GameBattleUpdate, EveryCellOfAWalkIsCheckedWhateverTheFrameLength) {
  for (const int32_t ToX : {3, 8}) {
    // −1 means not known yet: the first frame length sets the cell of the shot, and the other two
    // must give the same one. It starts afresh for each destination.
    int32_t Expected = -1;
    for (const float Seconds : {1.0f / 30, 0.5f, 3.0f}) {
      SCOPED_TRACE("to " + std::to_string(ToX) + ", frames of " + std::to_string(Seconds) + " s");
      TWatch W;
      W.D.Give("Červení 1", "pistole", 1, SlotRanged);
      W.D.Battle->UpdateReachable();
      std::vector<int32_t> ShotAt;
      // The handler runs while the message is being logged, so it catches the mover's cell at the
      // moment of the shot, even when one long frame covers several cells.
      W.D.Battle->OnMessage = TBattleTextEvent::FromCallable(&ShotAt, [&](const std::string& T) {
        if (T.rfind("Reakční palba", 0) == 0) ShotAt.push_back(W.Mover().X);
      });
      W.D.Command("click " + std::to_string(ToX) + " 1");
      ASSERT_TRUE(W.Mover().Walking);
      // The bound keeps a walk that never ends from hanging the test; at 1/30 s a frame it allows
      // 10 s.
      for (int32_t I = 0; I < 300 && W.D.Battle->AnyUnitBusy(); ++I) W.D.Battle->Update(Seconds);
      EXPECT_EQ(W.Mover().X, ToX);
      ASSERT_EQ(ShotAt.size(), 1u);
      if (Expected < 0) Expected = ShotAt.front();
      EXPECT_EQ(ShotAt.front(), Expected);
      EXPECT_LT(ShotAt.front(), ToX);  // not on arrival: the walk is over there
    }
  }
}

// The weapon of a reaction: a jammed firearm gives way to a loaded bow; with neither the watcher
// does not react, also not once it has one later in the same walk.
TEST(GameBattleUpdate, TheWeaponOfAReaction) {
  {
    TWatch W;
    W.D.Give("Červení 1", "utocna_puska", 1, SlotMainHand)->Jammed = true;
    W.D.Give("Červení 1", "kratky_luk", 1, SlotRanged);
    W.D.Give("Červení 1", "sipy", 10);
    W.D.Battle->UpdateReachable();
    const Lines L = W.D.Run({"click 8 1", "frames 90"});
    ASSERT_EQ(Starting(L, "Reakční palba: Červení 1 (−1 ABP)!"), 1u);
    // The attack line names the weapon, which shows that the bow was used and not the jammed
    // rifle.
    EXPECT_EQ(Starting(L, "Červení 1 → Modří 1: Krátký luk"), 1u);
  }
  TWatch W;
  W.D.Give("Červení 1", "utocna_puska", 1, SlotRanged)->Jammed = true;
  W.D.Battle->UpdateReachable();
  W.D.Run({"click 8 1"});
  TBattle& B = *W.D.Battle;
  // Goes on by single frames so as to stop right after the check, while the mover is still under
  // way. The pair is recorded although the watcher has no usable weapon, and that record is what
  // rules out a later reaction in this walk.
  for (int32_t I = 0; I < 90 && !B.ReactionPairs.Contains("Červení 1>Modří 1"); ++I) W.D.Run({"frames 1"});
  ASSERT_TRUE(B.ReactionPairs.Contains("Červení 1>Modří 1"));
  ASSERT_TRUE(W.Mover().Walking);
  W.D.Give("Červení 1", "kratky_luk", 1, SlotMainHand);
  W.D.Give("Červení 1", "sipy", 10);
  const Lines L = W.D.Run({"frames 90"});
  EXPECT_EQ(Starting(L, "Reakční palba"), 0u);
  EXPECT_EQ(W.Mover().X, 8);
}

TEST(GameBattleUpdate, CiviliansNeitherDrawNorFire) {
  for (const bool CivilianWalks : {true, false}) {
    SCOPED_TRACE(CivilianWalks);
    // Both maps hold a unit of team 1 and one of team 2 besides the civilian, who is the mover in
    // the first and the armed watcher in the second.
    const std::vector<std::string> Map =
        CivilianWalks ? test::OpenRows(10, 7, {{{1, 1}, '5'}, {{5, 4}, '2'}, {{0, 6}, '1'}})
                      : test::OpenRows(10, 7, {{{1, 1}, '1'}, {{5, 4}, '5'}, {{9, 6}, '2'}});
    TWatch W(CivilianWalks ? "Červení 1" : "Civilisté 1", CivilianWalks ? "Civilisté 1" : "Modří 1", Map);
    W.D.Give(W.WatcherName, "pistole", 1, SlotRanged);
    // The path goes to the unit itself and not through a click, so the same step serves for a
    // civilian and for a player's unit. It begins next to the start cell (1,1) and ends at x = 7.
    W.Mover().MoveAlongPath(TGridPointList{{2, 1, 0}, {3, 1, 0}, {4, 1, 0}, {5, 1, 0}, {6, 1, 0}, {7, 1, 0}});
    const Lines L = W.D.Run({"frames 90"});
    EXPECT_EQ(Starting(L, "Reakční palba"), 0u);
    EXPECT_EQ(W.Mover().X, 7);
  }
}

TEST(GameBattleUpdate, ABracedSpearStrikesAChargingWolfFirst) {
  TBattleDriver D(test::HandPlayed(test::OpenRows(10, 3, {{{1, 1}, '1'}, {{8, 1}, '6'}, {{9, 2}, '2'}})));
  D.Fight();
  TTacticalUnit& Spear = D.Unit("Modří 1");
  D.Give("Modří 1", "kopi", 1, SlotMainHand);
  Spear.Character->SetSkillLevel("drevcove", 4);
  Spear.Character->AbpPool = 6;
  // No unit is passed: the order goes to the one the battle holds as acting. The skill and the ABP
  // are therefore set before it.
  ASSERT_TRUE(D.Battle->BraceSpear());
  TTacticalUnit& Wolf = D.Unit("Šelmy 1");
  ASSERT_TRUE(Wolf.IsAnimal);
  // Enough health to survive the spear, so that the wolf can finish its path.
  Wolf.Character->MaxHp = Wolf.Character->Hp = 500;
  // Charges along the spearman's row to (3,1), then steps to (2,2), diagonally next to him at
  // (1,1).
  Wolf.MoveAlongPath(TGridPointList{{7, 1, 0}, {6, 1, 0}, {5, 1, 0}, {4, 1, 0}, {3, 1, 0}, {2, 2, 0}});
  const Lines L = D.Run({"frames 90"});
  ASSERT_EQ(Starting(L, "Šelmy 1 nabíhá na opřený dřevec – Modří 1 udeří první."), 1u);
  EXPECT_EQ(Starting(L, "Modří 1 → Šelmy 1: Kopí"), 1u);
  // The strike uses up the brace, yet the wolf is not stopped by it and still reaches its last
  // cell.
  EXPECT_FALSE(Spear.Character->HasStatus("brace"));
  EXPECT_EQ(Wolf.X, 2);
}

// In exploration the computer teams look around every 0.25 s, also while nobody walks.
TEST(GameBattleUpdate, TheExplorationWatch) {
  test::TBattleSetup S;
  S.Map = {"..1....2...."};
  TBattleDriver D(S);
  D.Spawn();
  for (const auto& U : D.Battle->Units) D.Plain(U->Name);
  D.Unit("Červení 1").SetFacing(6);  // looking away
  D.Start();
  TBattle& B = *D.Battle;
  ASSERT_TRUE(B.Exploring());
  // Now looking toward −x, at the unit five cells away. Turning alone starts nothing; the next
  // look does.
  D.Unit("Červení 1").SetFacing(2);
  // The timer counts down, so a full interval fixes when the look comes: seven frames fall short
  // of 0.25 s and the eighth passes it, which holds for frames between about 0.031 and 0.036 s.
  B.ContactTimer = 0.25f;
  D.Run({"frames 7"});
  EXPECT_TRUE(B.Exploring());
  EXPECT_EQ(D.Run({"frames 1"}).front(), "Nepřítel vás zahlédl – začíná boj!");
  EXPECT_TRUE(B.Combat);
}

// A frame of 20 units, three of them walking, in which nobody enters a new cell.
TEST(GameBattleUpdate, AFrameWithinACellAllocatesNothing) {
  std::vector<std::pair<std::pair<int32_t, int32_t>, char>> Starts;
  for (int32_t I = 0; I < 10; ++I) {
    Starts.push_back({{1, 2 * I}, '1'});
    Starts.push_back({{18, 2 * I}, '2'});
  }
  TBattleDriver D(test::HandPlayed(test::OpenRows(20, 20, Starts)));
  D.Fight();
  TBattle& B = *D.Battle;
  ASSERT_EQ(B.Units.size(), 20u);
  for (int32_t I = 0; I < 3; ++I)
    B.Units[static_cast<size_t>(I)]->MoveAlongPath(
        TGridPointList{{2, 2 * I, 0}, {3, 2 * I, 0}, {4, 2 * I, 0}, {5, 2 * I, 0}});
  // This frame may allocate while storing the cells, so it stays outside the count.
  B.Update(0.01f);  // the first cells recorded
  long Allocations = 0;
  // With the frame before, 0.06 s in all, too short to leave the first cell.
  for (int32_t I = 0; I < 5; ++I) Allocations += test::AllocationsDuring([&] { B.Update(0.01f); });
  EXPECT_EQ(Allocations, 0);
  // This and the next check keep the zero meaningful: a unit was really walking, and its recorded
  // cell is still the start.
  EXPECT_TRUE(B.Units.front()->Walking);
  EXPECT_EQ(B.LastCells.Values(B.Units.front()->Name), "1,0,0");
}

// Every action of a unit without a character sheet, and every action after the end, refuses and
// changes nothing.
TEST(GameBattleUpdate, ActionsRefusedWithoutACharacterOrAfterTheEnd) {
  test::UseGameObjects();
  using TAction = std::function<void(TBattleDriver&)>;
  // The cells used here are those furnished in the loop below: the chest at (1,1), the trap at
  // (1,0) and the pile with a grenade at (0,1). Moving one of them means changing both places.
  const std::vector<std::pair<const char*, TAction>> Actions = {
      {"move", [](TBattleDriver& D) { D.Battle->MoveSelectedTo(3, 0, 0); }},
      {"use", [](TBattleDriver& D) { D.Battle->UseItem(D.Battle->Selected); }},
      {"interact", [](TBattleDriver& D) { D.Battle->Interact(1, 1, 0); }},
      {"disarm", [](TBattleDriver& D) { D.Battle->DisarmTrap(D.Battle->Objects->TrapAt(1, 0, 0)); }},
      {"search", [](TBattleDriver& D) { D.Battle->Search(); }},
      {"pick up",
       [](TBattleDriver& D) {
         TMapObject* P = D.Battle->Objects->PileAt(0, 1, 0);
         D.Battle->PickUpItem(P, P->Items.front().get());
       }},
      {"drop", [](TBattleDriver& D) {
         // The item comes from the pile, so the action does not depend on the unit's own
         // inventory, which is gone with its character.
         TMapObject* P = D.Battle->Objects->PileAt(0, 1, 0);
         D.Battle->DropItem(P->Items.front().get(), P);
       }},
      {"cast", [](TBattleDriver& D) { D.Battle->CastSpell(5, 0, 0); }},
      {"attack the chest", [](TBattleDriver& D) { D.Battle->AttackObject(D.Battle->Objects->ObjectAt(1, 1, 0), true); }},
      {"react", [](TBattleDriver& D) { D.Battle->ReactionFire(D.Battle->Selected, &D.Unit("Červení 1")); }},
      {"clicks", [](TBattleDriver& D) {
         for (const char* Mode : {"mode 0", "mode 4", "mode 5", "mode 6"}) D.Run({Mode, "click 1 1"});
       }},
      {"frames", [](TBattleDriver& D) { D.Run({"frames 10"}); }},
  };
  for (const bool AfterTheEnd : {false, true}) {
    for (const auto& [What, Act] : Actions) {
      SCOPED_TRACE(std::string(What) + (AfterTheEnd ? " after the end" : " without a character"));
      // A new battle for each action and case, so no action can hide or cause a change seen after
      // another.
      TBattleDriver D(test::HandPlayed({"1.....", "......", ".....2"}));
      D.Fight();
      TBattle& B = *D.Battle;
      TObjectLayer& L = *B.Objects;
      L.AddObject(L.FindFurnitureById("bedna"), 1, 1, 0);
      L.AddTrapAt(L.FindTrapDef("medvedi_past"), 1, 0, 0)->MarkKnown(1);
      B.DropItemAt(test::GameDB().FindItem("granat"), 1, 0, 1, 0);
      TTacticalUnit& U = D.Unit("Modří 1");
      // Matters for the case after the end; in the other one the spell goes with the character.
      U.Character->KnownSpells = {"psychicky_uder"};
      if (AfterTheEnd)
        B.SetWinner(2);
      else
        U.Character.reset();
      // Taken after the winner is set or the character removed, so those changes are not counted
      // against the action.
      const std::string Units = D.UnitsText(), Objects = L.ToJson().dump();
      const int32_t Counter = B.ActionCounter, Revision = D.Map.Revision;
      Act(D);
      EXPECT_EQ(D.UnitsText(), Units);
      EXPECT_EQ(L.ToJson().dump(), Objects);
      EXPECT_EQ(B.ActionCounter, Counter);
      EXPECT_EQ(D.Map.Revision, Revision);
      // The read-only queries give nothing either.
      float Chance = -1, Damage = -1;
      // Chance starts at −1 and must come back as 0: a refused estimate still writes it.
      EXPECT_FALSE(B.EstimateAttackFrom(&U, 1, 0, 0, &D.Unit("Červení 1"), amMelee, Chance, Damage));
      EXPECT_EQ(Chance, 0);
      EXPECT_EQ(B.AimedShotChance(&D.Unit("Červení 1"), 0), -1);
      if (!AfterTheEnd) {
        EXPECT_EQ(B.ActionHintText(), "");
      }
    }
  }
}

// A battle of 2,000 frames played by script, from exploration (walks, a search, a chest, a
// door, a marked party) into combat (moves, shots, a trap): its log and its state as text.
std::string ScriptedBattleText(uint32_t Seed) {
  test::UseGameObjects();
  test::TBattleSetup S = test::HandPlayed({"............", ".1...#......", ".1...+...2..", ".1...#......",
                                           "...........2"});
  S.Seed = Seed;
  TBattleDriver D(S);
  D.Spawn();
  D.Give("Modří 1", "pistole", 1, SlotRanged);
  D.Give("Modří 1", "naboje_9mm", 30);
  D.Give("Červení 1", "samopal", 1, SlotRanged);
  D.Start();
  TBattle& B = *D.Battle;
  TObjectLayer& L = *B.Objects;
  TMapObject* Chest = L.AddObject(L.FindFurnitureById("bedna"), 3, 0, 0);
  Chest->Items.push_back(TInventoryItem::CreateFor(test::GameDB().FindItem("granat"), 2, false));
  L.AddTrapAt(L.FindTrapDef("medvedi_past"), 7, 2, 0);
  const std::vector<std::string> Script = {
      "click 3 1", "frames 100", "search", "mode 5", "click 3 0", "click 4 2", "frames 100", "mode 5", "click 5 2",
      "frames 100", "partyall", "click 6 3", "frames 150", "select Modří 2", "click 8 2", "frames 150", "F9",
      "frames 50", "mode 1", "click 9 2", "frames 50", "click 7 1", "frames 100", "endturn", "frames 50",
      "mode 1", "click 2 1", "frames 50", "endturn", "frames 100", "click 2 4", "frames 100", "endturn",
      "frames 100", "endturn", "frames 100", "endturn", "frames 100", "endturn", "frames 100", "endturn",
      "frames 100", "endturn", "frames 100", "endturn", "frames 100", "endturn", "frames 100", "endturn",
      "frames 100"};
  int32_t Frames = 0;
  // Skips the seven characters of "frames ", so "frames 150" adds 150.
  for (const std::string& C : Script)
    if (C.rfind("frames ", 0) == 0) Frames += std::atoi(C.c_str() + 7);
  // Holds the script to its stated length when it is edited. It has to be EXPECT: ASSERT returns
  // without a value, which does not compile in a function returning a string.
  EXPECT_EQ(Frames, 2000);
  D.Run(Script);
  // Units, objects, terrain and log go into one text, so a difference in any of them shows up in a
  // single comparison.
  std::string R = D.UnitsText() + L.ToJson().dump() + "\n";
  tavrel::TTavrelStringList Terrain;
  D.Map.SaveToLines(Terrain);
  R += Terrain.Text();
  for (const std::string& Line : D.Log()) R += Line + "\n";
  return R;
}

TEST(GameBattleUpdate, SameBattleOf2000FramesForASeed) {
  // The child process started below takes this branch: it writes its text and returns. Without the
  // return it would start a child of its own, and so on without end.
  if (const char* Out = std::getenv("TAVREL_BATTLE_FRAMES_OUT")) {
    tavrel::testing::WriteFile(Out, ScriptedBattleText(41));
    return;
  }
  const std::string Text = ScriptedBattleText(41);
  // A second battle in the same process must not be affected by what the first left behind.
  EXPECT_EQ(ScriptedBattleText(41), Text);
  // Another seed has to change the text, otherwise the equality above would say nothing about the
  // seed.
  EXPECT_NE(ScriptedBattleText(42), Text);
  // Modří 1 by her name.
  for (const char* Seen : {"Jana jde na [3,1].", "Jana prohledává okolí", "Jana otevírá: Bedna.", "Jana otevírá dveře [5,2].",
                           "Označena celá družina (3).", "Boj zahájen ručně", "Reakční palba: "})
    EXPECT_NE(Text.find(Seen), std::string::npos) << Seen;
  tavrel::testing::TTempDir Dir;
  const std::string Out = Dir / "frames.txt";
  // A new process shares no memory with this one, so a result depending on addresses or on earlier
  // tests would differ here.
  ASSERT_EQ(tavrel::testing::RunSelf("GameBattleUpdate.SameBattleOf2000FramesForASeed",
                                     {{"TAVREL_BATTLE_FRAMES_OUT", Out}}),
            0);
  EXPECT_EQ(tavrel::testing::ReadFile(Out), Text);
}

}  // namespace
}  // namespace quillan
