#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "base/TavrelFormat.h"
#include "files/FilesTestUtils.h"
#include "game/ai/TavrelAIBehaviorLibrary.h"
#include "game/ai/TavrelAIDirector.h"
#include "game/ai/TavrelAIProfile.h"
#include "game/battle/BattleAIDriver.h"
#include "game/battle/GameAIBridge.h"

namespace quillan {
namespace {

using namespace tavrel;
using test::AgainstTheComputer;
using test::OpenRows;
using test::TAIBattleDriver;

// Modří 1 (by hand) on turn first; "endturn" gives the turn to the computer's Červení 1.
void ToTheComputersTurn(TAIBattleDriver& B) {
  B.D.Command("endturn");
  ASSERT_TRUE(B.AI->Active);
  ASSERT_EQ(B.AI->ActiveUnit(), nullptr);  // no agent played yet
}

// The computer's unit planning (state 2), paused there.
void PausedAtThePlan(TAIBattleDriver& B) {
  ToTheComputersTurn(B);
  B.AI->Paused = true;
  ASSERT_TRUE(B.FramesUntilState(asPlan, 5));
  ASSERT_EQ(B.AI->ActiveUnit(), &B.D.Unit("Červení 1"));
}

TEST(GameAIControl, PausedItWaitsAtThePlanAndEachStepLetsOnePlanThrough) {
  TAIBattleDriver B(AgainstTheComputer(OpenRows(10, 4, {{{1, 1}, '1'}, {{8, 2}, '2'}})));
  B.Fight();
  PausedAtThePlan(B);
  EXPECT_TRUE(B.Said("Tah AI: Červení 1 (Červení)."));
  B.Frames(20);
  EXPECT_EQ(B.AI->State, asPlan);
  for (int32_t Step = 0; Step < 2; ++Step) {
    B.AI->StepOnce();
    B.Frames(1);
    EXPECT_NE(B.AI->State, asPlan) << Step;
    EXPECT_FALSE(B.AI->StepRequested);
    ASSERT_TRUE(B.FramesUntilState(asPlan, 200)) << Step;  // after the action, back to plan
    B.Frames(10);
    EXPECT_EQ(B.AI->State, asPlan) << Step;
    EXPECT_EQ(B.AI->ActionCount, 0);
  }
  EXPECT_TRUE(B.D.Battle->IsAITurn());
  // Unpaused, it finishes the unit's turn and hands the turn on.
  B.AI->Paused = false;
  ASSERT_TRUE(B.FramesUntilState(asEndOfTurn, 300));
  B.Frames(10);
  EXPECT_FALSE(B.AI->Active);
  EXPECT_EQ(B.D.Battle->CurrentUnit, &B.D.Unit("Modří 1"));
}

// The computer gives up the unit on turn only between two of its actions (before its plan,
// paused at it, at its stance, before the end of its turn); given to the player, the unit goes
// on with what it has left.
TEST(GameAIControl, ItGivesUpTheUnitOnTurnOnlyBetweenActions) {
  TAIBattleDriver B(AgainstTheComputer(OpenRows(10, 4, {{{1, 1}, '1'}, {{8, 2}, '2'}})));
  B.Fight();
  PausedAtThePlan(B);
  TBattle& Battle = *B.D.Battle;
  TTacticalUnit& Red = B.D.Unit("Červení 1");
  for (const int32_t State : {asMoving, asAct, asAfterAction}) {
    B.AI->State = State;
    EXPECT_FALSE(B.AI->ReleaseTurn()) << State;
    EXPECT_TRUE(B.AI->Active) << State;
  }
  B.AI->State = asPlan;
  const int32_t Ap = Red.Ap;
  EXPECT_TRUE(B.AI->ReleaseTurn());
  EXPECT_FALSE(B.AI->Active);
  EXPECT_EQ(B.AI->ActiveUnit(), nullptr);
  EXPECT_TRUE(B.AI->ReleaseTurn());  // nothing left to give up
  B.AI->Paused = false;
  B.Frames(30);
  EXPECT_EQ(Battle.CurrentUnit, &Red);
  EXPECT_EQ(Red.Ap, Ap);

  Battle.SetTeamAI(2, false);
  EXPECT_FALSE(Battle.IsAITurn());
  EXPECT_EQ(Battle.ViewTeam, 2);
  EXPECT_EQ(Battle.Selected, &Red);
  EXPECT_EQ(Battle.Grid->MoveOrigin, (TGridPoint{Red.X, Red.Y, Red.Floor}));
  B.D.Command("click 6 2");
  EXPECT_TRUE(Red.Walking);
  B.Frames(60);
  EXPECT_EQ(Red.X, 6);
  EXPECT_FALSE(B.AI->Active);
  B.D.Command("endturn");
  EXPECT_EQ(Battle.CurrentUnit, &B.D.Unit("Modří 1"));
}

// Each unit has its agent from the start, so that the computer can take any team over at any
// moment; the alert of a unit that the player plays is not the computer's to tell.
TEST(GameAIControl, AlertLinesOnlyForTheTeamsTheComputerPlays) {
  TAIBattleDriver B(AgainstTheComputer(OpenRows(10, 4, {{{1, 1}, '1'}, {{8, 2}, '2'}})));
  B.Fight();
  EXPECT_NE(B.AI->AgentOfUnit(&B.D.Unit("Modří 1")), nullptr);
  struct TCase {
    const char* Unit;
    bool Computers;
    tavrel::TAIAlertLevel Level;
    const char* Line;
  };
  const std::vector<TCase> Cases = {{"Modří 1", false, alSuspicious, nullptr},
                                    {"Červení 1", true, alSuspicious, "Červení 1: klid -> podezření"},
                                    {"Modří 1", true, alCombat, "Modří 1: podezření -> boj"},
                                    {"Červení 1", false, alCombat, nullptr}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Unit);
    B.D.Battle->TeamAI[static_cast<size_t>(B.D.Unit(C.Unit).Team)] = C.Computers;
    const size_t Said = B.Lines.size();
    B.Agent(C.Unit).SetAlertLevel(C.Level);
    EXPECT_EQ(B.Agent(C.Unit).Alert, C.Level);
    if (C.Line) {
      EXPECT_EQ(B.Lines.size(), Said + 1);
      EXPECT_TRUE(B.Said(C.Line));
    } else {
      EXPECT_EQ(B.Lines.size(), Said) << B.Lines.back();
    }
  }
}

TEST(GameAIControl, AMeleeOnlySoldierBesideASeenEnemyAttacksInsteadOfMoving) {
  TAIBattleDriver B(AgainstTheComputer(OpenRows(8, 4, {{{3, 1}, '1'}, {{4, 1}, '2'}, {{7, 3}, '5'}})));
  B.Fight();
  PausedAtThePlan(B);
  TTacticalUnit& Red = B.D.Unit("Červení 1");
  TAIAgent& Agent = B.Agent("Červení 1");
  Agent.Alert = alCombat;
  TAIDecision D = Agent.MakeDecision(dkMove, MakeAITile(5, 2, 0));
  B.AI->FallbackMelee(Red, D);
  EXPECT_TRUE(D.Valid);
  EXPECT_EQ(D.Kind, dkAttack);
  EXPECT_EQ(D.Text, "útok zblízka");
  EXPECT_EQ(D.Target, B.D.Unit("Modří 1").Root());
  EXPECT_EQ(D.Ability.Id, "melee");
  EXPECT_EQ(D.Tile, MakeAITile(4, 1, 0));

  // Carried out as the battle's melee attack.
  const int32_t Counter = B.D.Battle->ActionCounter;
  B.AI->LastDecision = D;
  B.AI->ExecuteDecision();
  EXPECT_GT(B.D.Battle->ActionCounter, Counter);
  EXPECT_EQ(B.AI->State, asAfterAction);
  EXPECT_EQ(B.AI->ActionCount, 0);

  // Not for a unit that can shoot, nor out of combat.
  const std::vector<std::function<void()>> Refusals = {
      [&] { Agent.Alert = alSearching; },
      [&] { B.D.Give("Červení 1", "pistole", 1, SlotRanged); },
  };
  for (const auto& Refuse : Refusals) {
    Agent.Alert = alCombat;
    Refuse();
    TAIDecision M = Agent.MakeDecision(dkMove, MakeAITile(5, 2, 0));
    B.AI->FallbackMelee(Red, M);
    EXPECT_EQ(M.Kind, dkMove);
  }
}

TEST(GameAIControl, ACorneredFleeingUnitDefendsItself) {
  // A man and a woman, each in their words.
  for (const char* Gender : {"m", "f"}) {
    SCOPED_TRACE(Gender);
    TAIBattleDriver B(AgainstTheComputer({"#####", "#2.1#", "#####"}));
    B.Fight();
    B.D.Give("Červení 1", "pistole", 1, SlotRanged);
    B.D.Unit("Červení 1").Character->Gender = Gender;
    PausedAtThePlan(B);
    TAIAgent& Agent = B.Agent("Červení 1");
    Agent.RuleList.clear();  // no scripted call for help
    Agent.Alert = alFleeing;
    TAIDecision Flee;
    Agent.DecideStep(Flee);
    // Nowhere to flee to, the enemy not adjacent: the agent would wait.
    ASSERT_TRUE(Flee.Kind == dkHold || Flee.Kind == dkEndTurn) << static_cast<int>(Flee.Kind);
    B.AI->StepOnce();
    B.Frames(1);
    const std::string Said = std::string("Červení 1 je ") + (*Gender == 'f' ? "zahnána" : "zahnán") + " do kouta";
    EXPECT_TRUE(B.Said(Said + " a brání se.")) << ::testing::PrintToString(B.Lines);
    EXPECT_EQ(B.AI->LastDecision.Kind, dkAttack);
    EXPECT_EQ(B.AI->LastDecision.Target, B.D.Unit("Modří 1").Root());
    EXPECT_NE(B.AI->State, asFinishAgent);
  }
}

TEST(GameAIControl, AnAdvanceKeepsItsTileNearTheEnemyAndApproachesAFarOne) {
  for (const int32_t Gap : {3, 6}) {
    TAIBattleDriver B(AgainstTheComputer(OpenRows(9, 3, {{{1 + Gap, 1}, '1'}, {{1, 1}, '2'}})));
    B.Fight();
    PausedAtThePlan(B);
    TTacticalUnit& Red = B.D.Unit("Červení 1");
    TAIAgent& Agent = B.Agent("Červení 1");
    Agent.Alert = alCombat;
    Agent.Profile()->SetPreferredRange(2);  // R = max(4, 3)
    ASSERT_EQ(Agent.KnownEnemyCount(), 1);
    TAIDecision D = Agent.MakeDecision(dkMove, MakeAITile(2, 0, 0));
    B.AI->AdvanceTowardEnemy(Red, D);
    if (Gap == 3) {
      EXPECT_EQ(D.Tile, MakeAITile(2, 0, 0));
      EXPECT_EQ(D.Text, "");
    } else {
      // The first cell by walking distance 2 from the enemy at (7, 1) that is 1.5 or more from it.
      EXPECT_EQ(D.Tile, MakeAITile(5, 0, 0));
      EXPECT_EQ(D.Text, "postup k nepříteli");
      EXPECT_TRUE(B.Said("Červení 1 postupuje k nepříteli na [5,0]."));
    }
  }
}

// A unit in combat whose plan is to wait while its team sees no enemy goes toward the enemy it
// knows of, in a battle begun in combat (which never falls back to exploration); with the enemy
// in sight, or in a battle begun in exploration, it waits.
TEST(GameAIControl, AUnitThatWouldWaitOutOfSightOfTheEnemyGoesTowardIt) {
  struct TCase {
    const char* What;
    bool ExploreStart, InSight, Goes;
  };
  const std::vector<TCase> Cases = {{"begun in combat, out of sight", false, false, true},
                                    {"begun in combat, in sight", false, true, false},
                                    {"begun in exploration, out of sight", true, false, false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    test::TBattleSetup S =
        AgainstTheComputer({"##############", "#....#.......#", "#.1..#....2..#", "#............#", "##############"});
    S.ExploreStart = C.ExploreStart;
    TAIBattleDriver B(S);
    B.Prepare(true);
    B.D.Start();
    if (C.ExploreStart) B.D.Command("F9");
    if (!B.AI->Active) B.D.Command("endturn");
    B.AI->Paused = true;
    ASSERT_TRUE(B.FramesUntilState(asPlan, 5));
    TTacticalUnit& Red = B.D.Unit("Červení 1");
    ASSERT_EQ(B.AI->ActiveUnit(), &Red);
    if (C.InSight) {
      Red.PlaceAt(6, 3, 0);
      Red.SetFacing(DirectionBetween(6, 3, 2, 2));
    }
    B.D.Battle->UpdateVision();
    TAIAgent& Agent = B.Agent("Červení 1");
    Agent.Squad()->Remember(B.D.Unit("Modří 1").Root(), UnitTile(B.D.Unit("Modří 1")), nullptr);
    Agent.Alert = alCombat;
    Agent.SetMaxActionsPerTurn(0);  // its plan: to wait
    ASSERT_EQ(B.D.Battle->Vision->TeamSees(2, B.D.Battle->Units, B.D.Unit("Modří 1")), C.InSight);
    const int32_t X = Red.X;
    B.AI->StepOnce();
    B.Frames(1);
    if (C.Goes) {
      EXPECT_EQ(B.AI->LastDecision.Kind, dkMove);
      EXPECT_EQ(B.AI->LastDecision.Text, "postup k nepříteli");
      EXPECT_TRUE(Red.Walking);
      EXPECT_LT(B.AI->LastDecision.Tile.X, X);
      EXPECT_TRUE(B.Said(Format("Červení 1 postupuje k nepříteli na [%d,%d].", B.AI->LastDecision.Tile.X,
                                B.AI->LastDecision.Tile.Y)));
    } else {
      EXPECT_FALSE(Red.Walking);
      EXPECT_EQ(Red.X, C.InSight ? 6 : X);
      EXPECT_NE(B.AI->State, asMoving);
    }
  }
}

TEST(GameAIControl, AfterItsActionsASniperLiesDownAndAKneelingUnitWithoutEnemiesStands) {
  {
    TAIBattleDriver B(AgainstTheComputer(OpenRows(9, 3, {{{6, 1}, '1'}, {{1, 1}, '2'}})));
    B.Fight();
    PausedAtThePlan(B);
    TTacticalUnit& Red = B.D.Unit("Červení 1");
    Red.Kind = "soldier_sniper";
    Red.Character->AbpPool = 2;
    Red.SyncFromCharacter();
    ASSERT_GT(B.Agent("Červení 1").KnownEnemyCount(), 0);
    B.AI->TakeFiringStance();
    EXPECT_EQ(Red.Stance, 2);
    EXPECT_EQ(B.AI->State, asNextAgent);
  }
  {
    TAIBattleDriver B(AgainstTheComputer({"#########", "#.2.#.1.#", "#########"}));
    B.Fight();
    PausedAtThePlan(B);
    TTacticalUnit& Red = B.D.Unit("Červení 1");
    Red.SetStance(1);
    ASSERT_EQ(B.Agent("Červení 1").KnownEnemyCount(), 0);
    B.AI->TakeFiringStance();
    EXPECT_EQ(Red.Stance, 0);
  }
}

TEST(GameAIControl, AWoundedUnitTreatsItselfAtTheStartOfItsTurn) {
  TAIBattleDriver B(AgainstTheComputer(OpenRows(9, 3, {{{7, 1}, '1'}, {{1, 1}, '2'}})));
  B.Fight();
  B.D.Give("Červení 1", "lekarnicka", 1, SlotBelt);
  TCharacter& C = *B.D.Unit("Červení 1").Character;
  C.Hp = C.MaxHp / 2 - 1;
  B.D.Unit("Červení 1").SyncFromCharacter();
  const int32_t Before = C.Hp;
  ToTheComputersTurn(B);
  B.AI->Paused = true;
  ASSERT_TRUE(B.FramesUntilState(asPlan, 5));
  EXPECT_GT(C.Hp, Before);
}

TEST(GameAIControl, DifficultySetsTheDirectorAndLogsItsName) {
  TAIBattleDriver B(AgainstTheComputer(OpenRows(6, 3, {{{1, 1}, '1'}, {{4, 1}, '2'}})));
  B.Prepare(true);
  EXPECT_TRUE(B.Said("AI připravena: 2 agenti, semínko 7, obtížnost normální."));
  struct TCase {
    int32_t Index;
    const char* Line;
    bool Share;
    float Jitter, Reaction;
  };
  const std::vector<TCase> Cases = {{0, "Obtížnost AI: lehká.", false, 1.5f, 2.0f},
                                    {2, "Obtížnost AI: těžká.", true, 0.3f, 0.5f},
                                    {1, "Obtížnost AI: normální.", true, 1.0f, 1.0f},
                                    {7, "Obtížnost AI: těžká.", true, 0.3f, 0.5f}};
  for (const TCase& C : Cases) {
    int32_t Changes = 0;
    B.AI->OnChanged = TAIControllerEvent::FromCallable(&Changes, [&Changes](TObject*) { ++Changes; });
    B.AI->SetDifficulty(C.Index);
    EXPECT_EQ(B.Lines.back(), C.Line);
    EXPECT_EQ(B.AI->Director->ShareKnowledge, C.Share);
    EXPECT_EQ(B.AI->Director->JitterScale, C.Jitter);
    EXPECT_EQ(B.AI->Director->ReactionScale, C.Reaction);
    EXPECT_EQ(Changes, 1);
  }
}

// Every kind a unit can have has a behaviour, and the factions of the fighting teams are hostile
// to one another, 8 and 9 included.
TEST(GameAIControl, TheGamesBehavioursServeEveryKindAndTeam) {
  test::UseGameObjects();
  TAIBehaviorLibrary L;
  L.LoadFromFile(DefaultBehaviorsUrl);
  TTavrelStringList Messages;
  EXPECT_TRUE(L.Validate(Messages)) << Messages.Text();
  std::vector<std::string> Kinds = {"soldier", "soldier_leader", "soldier_sniper", "guard", "civilian"};
  Kinds.insert(Kinds.end(), AnimalKinds.begin(), AnimalKinds.end());
  for (const std::string& K : Kinds) EXPECT_TRUE(L.HasBehavior(K)) << K;
  TAIFactions F;
  L.ApplyFactions(F);
  const std::vector<int32_t> Fighting = {1, 2, 4, 6, 8, 9};
  for (const int32_t A : Fighting)
    for (const int32_t B : Fighting)
      if (A != B) {
        EXPECT_TRUE(F.IsHostile(TBattle::FactionId(A), TBattle::FactionId(B))) << A << " " << B;
      }
  EXPECT_TRUE(F.IsHostile("tym8", "tym9"));
  EXPECT_FALSE(F.IsHostile("tym8", "civilisti"));

  // A battle of every team sets up without a message about the data.
  std::vector<std::pair<std::pair<int32_t, int32_t>, char>> Starts;
  for (int32_t T = 1; T <= 9; ++T) Starts.push_back({{2 * T, 1}, static_cast<char>('0' + T)});
  TAIBattleDriver B(AgainstTheComputer(OpenRows(20, 3, Starts)));
  B.Prepare(false);
  EXPECT_EQ(B.AI->Director->Agents().size(), 9u);
  for (const std::string& Line : B.Lines) EXPECT_EQ(Line.find("Data chování"), std::string::npos) << Line;
  for (const auto& U : B.D.Battle->Units) EXPECT_NE(B.AI->AgentOfUnit(U.get())->Profile(), nullptr) << U->Name;
}

// A behaviour file that lacks a unit's kind fails the load by name and changes no agent; an
// unreadable one leaves the library in force.
TEST(GameAIControl, ABehaviourFileWithoutAKindChangesNoAgent) {
  TAIBattleDriver B(AgainstTheComputer(OpenRows(8, 3, {{{1, 1}, '1'}, {{3, 1}, '6'}, {{6, 1}, '2'}})));
  B.Prepare(false);
  const TAIBehaviorLibrary* Old = B.AI->Library.get();
  std::vector<std::string> Before;
  for (const auto& U : B.D.Battle->Units) {
    TAIAgent* A = B.AI->AgentOfUnit(U.get());
    Before.push_back(U->Name + "|" + A->ToJson().dump() + "|" + std::to_string(A->Profile()->PreferredRange()) + "|" +
                     std::to_string(A->Profile()->Aggression()) + "|" + std::to_string(A->RuleList.size()));
  }
  tavrel::testing::TTempDir Dir;
  TDorvekJson Data =
      TDorvekJson::parse(tavrel::testing::ReadFile(std::string(TAVREL_SOURCE_DIR) + "/data/ai/behaviors.json"));
  Data["behaviors"].erase("wolf");
  Data["behaviors"]["soldier"]["profile"]["preset"] = "melee";
  tavrel::testing::WriteFile(Dir / "behaviors.json", Data.dump());
  B.AI->BehaviorsUrl = tavrel::FilenameToFileUrl(Dir / "behaviors.json");
  std::string Error;
  EXPECT_FALSE(B.AI->LoadBehaviors(Error));
  EXPECT_NE(Error.find("\"wolf\""), std::string::npos) << Error;
  EXPECT_NE(Error.find("Šelmy 1"), std::string::npos) << Error;
  EXPECT_EQ(B.AI->Library.get(), Old);
  for (size_t I = 0; I < Before.size(); ++I) {
    TTacticalUnit& U = *B.D.Battle->Units[I];
    TAIAgent* A = B.AI->AgentOfUnit(&U);
    EXPECT_EQ(U.Name + "|" + A->ToJson().dump() + "|" + std::to_string(A->Profile()->PreferredRange()) + "|" +
                  std::to_string(A->Profile()->Aggression()) + "|" + std::to_string(A->RuleList.size()),
              Before[I]);
  }

  tavrel::testing::WriteFile(Dir / "behaviors.json", "{ nic");
  EXPECT_FALSE(B.AI->LoadBehaviors(Error));
  EXPECT_FALSE(Error.empty());
  EXPECT_EQ(B.AI->Library.get(), Old);

  B.AI->BehaviorsUrl = tavrel::FilenameToFileUrl(Dir / "chybi.json");
  EXPECT_FALSE(B.AI->LoadBehaviors(Error));
  B.AI->SetupAgents();
  EXPECT_EQ(B.Lines.back().rfind("AI připravena: ", 0), 0u);
  EXPECT_TRUE(B.Said("Data chování se nepodařilo načíst: " + Error));
}

// A melee-only unit whose behaviour prefers distance gets a private profile that seeks close range.
TEST(GameAIControl, MeleeOnlyUnitsSeekCloseRange) {
  TAIBattleDriver B(AgainstTheComputer(OpenRows(8, 3, {{{1, 1}, '1'}, {{3, 1}, '1'}, {{6, 1}, '2'}})));
  B.D.Spawn();
  for (const auto& U : B.D.Battle->Units) B.D.Plain(U->Name);
  B.D.Give("Modří 2", "pistole", 1, SlotRanged);
  B.AI->SetupAgents();
  TAIProfile* Melee = B.Agent("Modří 1").Profile();
  TAIProfile* Shooter = B.Agent("Modří 2").Profile();
  EXPECT_EQ(Melee->Owner(), B.AI->ProfileOwner.get());
  EXPECT_EQ(Melee->PreferredRange(), 1.0f);
  EXPECT_NE(Shooter->Owner(), B.AI->ProfileOwner.get());
  EXPECT_GT(Shooter->PreferredRange(), 1.5f);
  EXPECT_EQ(Melee->Aggression(), Shooter->Aggression());  // the other settings are copied
}

// The controller reports the battle's events to the director and takes its callbacks off the
// battle when it goes.
TEST(GameAIControl, ReportsAndCallbacks) {
  TAIBattleDriver B(AgainstTheComputer(OpenRows(8, 3, {{{1, 1}, '1'}, {{6, 1}, '2'}})));
  B.Fight();
  TAIAgent& Red = B.Agent("Červení 1");
  B.D.Battle->MakeNoise(5, 2, 0, 2.0f, &B.D.Unit("Modří 1"));
  B.D.Battle->OnAttack(&B.D.Unit("Modří 1"), &B.D.Unit("Červení 1"));
  EXPECT_TRUE(B.AI->Director->Factions().IsHostile("cerveni", "modri"));
  EXPECT_NE(Red.Squad()->FindMemory(B.D.Unit("Modří 1").Root()), nullptr);
  B.AI.reset();
  EXPECT_FALSE(B.D.Battle->OnAttack);
  EXPECT_FALSE(B.D.Battle->OnUnitDied);
  EXPECT_FALSE(B.D.Battle->OnNoise);
  EXPECT_FALSE(B.D.Battle->OnUnitTurn);
  B.D.Command("endturn");  // no controller: nothing plays, nothing breaks
}

}  // namespace
}  // namespace quillan
