// The battle view's keys and named commands on the player's turn and on the AI's, saving and
// loading, the player's control over the AI, and the result screen's and the design's buttons
// that leave the battle.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/TavrelFormat.h"
#include "base/TavrelTimeUtils.h"
#include "files/TavrelUriUtils.h"
#include "game/battle/GameAIControl.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameCamera.h"
#include "game/battle/GameSave.h"
#include "game/battle/GameUnits.h"
#include "game/views/GameHud.h"
#include "game/views/GameLook.h"
#include "game/views/GameInventory.h"
#include "game/views/GameResult.h"
#include "game/views/GameViewMenu.h"
#include "game/views/ViewsBattleViewTestUtils.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUIGroups.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIControls.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIScrollView.h"
#include "ui/TavrelUIShapes.h"

namespace quillan {
namespace {

using namespace tavrel;

using test::TFrameStepScope;

TKey FunctionKey(int32_t Team) { return static_cast<TKey>(keyF1 + Team - 1); }

using GameViewMainCommands = test::TBattleViewFixture;

TEST_F(GameViewMainCommands, KeysAndCommandsOnThePlayersTurn) {
  TViewMain& V = StartView({"--map", "tavrel-data:/maps/map02.txt", "--combat", "--ai-teams", "0"});
  TBattle& B = *V.Battle();
  ASSERT_FALSE(B.IsAITurn());
  ASSERT_NE(B.Selected, nullptr);
  TTacticalUnit* U = B.Selected;
  // A digit toggles its action mode; 3 throws an item, not the weapon.
  EXPECT_TRUE(Press(key1));
  EXPECT_EQ(B.ActionMode, 1);
  EXPECT_TRUE(Press(key1));
  EXPECT_EQ(B.ActionMode, 0);
  B.ThrowWeapon = true;
  EXPECT_TRUE(Press(key3));
  EXPECT_EQ(B.ActionMode, 3);
  EXPECT_FALSE(B.ThrowWeapon);
  // Escape leaves the mode, then the selection.
  EXPECT_TRUE(Press(keyEscape));
  EXPECT_EQ(B.ActionMode, 0);
  EXPECT_TRUE(Press(keyEscape));
  EXPECT_EQ(B.Selected, nullptr);
  EXPECT_FALSE(Press(keyC));  // nothing to focus on
  B.SelectUnit(U);
  // L alone lies down and stands up again; Ctrl+L loads. Standing up costs 4 ABP, more than a
  // rolled character may have left after lying down.
  U->Character->AbpPool = 10;
  EXPECT_TRUE(Press(keyL));
  EXPECT_EQ(U->Stance, 2);
  EXPECT_TRUE(Press(keyL));
  EXPECT_EQ(U->Stance, 0);
  EXPECT_TRUE(Press(keyL, TModifierKeys{mkCtrl}));
  EXPECT_TRUE(LogHas("Žádná uložená hra."));
  EXPECT_EQ(V.Battle(), &B);
  // A feint chosen twice is dropped.
  V.RunCommand("feint:twin");
  EXPECT_EQ(B.PendingFeint, "twin");
  EXPECT_EQ(B.ActionMode, 2);
  V.RunCommand("feint:twin");
  EXPECT_TRUE(B.PendingFeint.empty());
  // Aimed shots by number; a letter aims at nothing.
  V.RunCommand("aim:3");
  EXPECT_EQ(B.Aimed, 3);
  V.RunCommand("aim:x");
  EXPECT_EQ(B.Aimed, 0);
  // An unknown command only refreshes: the HUD shows the newest log line.
  V.AddLog("Nový řádek.");
  V.RunCommand("nic");
  EXPECT_NE(V.Hud()->LogText.find("Nový řádek."), std::string::npos);
  // The wheel and the plus and minus keys zoom.
  const float Distance = V.Camera()->GoalDistance;
  EXPECT_TRUE(V.Press(InputMouseWheel({0, 0}, 1, true)));
  EXPECT_NEAR(V.Camera()->GoalDistance, Distance * 0.85f, 1e-3f);
  EXPECT_TRUE(Press(keyMinus));
  EXPECT_NEAR(V.Camera()->GoalDistance, Distance * 0.85f * 1.25f, 1e-3f);
  // Saving, then loading the save: a new battle behind the loading screen.
  const size_t Units = B.Units.size();
  EXPECT_FALSE(SaveGameExists());
  EXPECT_TRUE(Press(keyS, TModifierKeys{mkCtrl}));
  EXPECT_TRUE(SaveGameExists());
  // The player reads the file's name, neither the program's own URL of it nor a long path.
  EXPECT_TRUE(LogHas("Hra uložena (save.json)."));
  EXPECT_TRUE(Press(keyL, TModifierKeys{mkCtrl}));
  EXPECT_GE(V.LoadingStep(), 0);
  FinishLoading();
  ASSERT_NE(V.Battle(), nullptr);
  EXPECT_EQ(V.Battle()->Units.size(), Units);
  EXPECT_FALSE(LogHas("Žádná uložená hra."));
}

// The log shows its newest line at once, however it came (a command, the computer's turn) and
// whether or not the pointer moves; the wheel over it scrolls it, not the camera, and a player who
// scrolled up reads on undisturbed until scrolling back to the end.
TEST_F(GameViewMainCommands, TheLogKeepsItsNewestLineInView) {
  TViewMain& V = StartView({"--map", "tavrel-data:/maps/map02.txt", "--combat", "--ai-teams", "0"});
  TTavrelContainer& C = *V.GetContainer();
  THud& H = *V.Hud();
  TTavrelScrollView& Scroll = *H.LogScroll;
  const auto Newest = [&H] {
    const int32_t N = H.LogLines->ChildrenCount();
    return N > 0 ? static_cast<TTavrelLabel*>(H.LogLines->Controls(N - 1))->Caption() : std::string();
  };
  const auto AtEnd = [&Scroll] { return Scroll.GetScroll() == Scroll.GetScrollMax(); };
  // The wheel over a log too short to scroll does nothing.
  Frame();
  ASSERT_EQ(Scroll.GetScrollMax(), 0);
  const TFloatRectangle R = Scroll.RenderRectangle();
  const float Distance = V.Camera()->GoalDistance;
  EXPECT_TRUE(C.EventPress(InputMouseWheel(R.Center(), 1, true)));
  EXPECT_EQ(V.Camera()->GoalDistance, Distance);
  for (int32_t I = 0; I < 60; ++I) V.AddLog(Format("Řádek %d.", I));
  Frame();
  EXPECT_EQ(Newest(), "Řádek 59.");
  ASSERT_GT(Scroll.GetScrollMax(), 0);
  EXPECT_TRUE(AtEnd());
  // A save through the keyboard: its line is the last one shown, in view.
  EXPECT_TRUE(C.EventPress(InputKey({1, 1}, keyS, "", TModifierKeys{mkCtrl})));
  Frame();
  EXPECT_EQ(Newest().rfind("Hra uložena (", 0), 0u) << Newest();
  EXPECT_TRUE(AtEnd());
  // A line of the computer's, with no battle change and no refresh after it.
  V.AIController()->OnMessage("Tah AI: zkouška.");
  Frame();
  EXPECT_EQ(Newest(), "Tah AI: zkouška.");
  EXPECT_TRUE(AtEnd());
  // The wheel over the log scrolls it up and leaves the camera.
  EXPECT_TRUE(C.EventPress(InputMouseWheel(R.Center(), 1, true)));
  EXPECT_EQ(V.Camera()->GoalDistance, Distance);
  const float Read = Scroll.GetScroll();
  EXPECT_LT(Read, Scroll.GetScrollMax());
  // New lines then leave the player where they read; back at the end, the log follows again.
  V.AddLog("Nový řádek.");
  Frame();
  Frame();
  EXPECT_EQ(Newest(), "Nový řádek.");
  EXPECT_EQ(Scroll.GetScroll(), Read);
  for (int32_t I = 0; I < 10; ++I) EXPECT_TRUE(C.EventPress(InputMouseWheel(R.Center(), -1, true)));
  EXPECT_TRUE(AtEnd());
  V.AddLog("Poslední řádek.");
  Frame();
  EXPECT_EQ(Newest(), "Poslední řádek.");
  EXPECT_TRUE(AtEnd());
  // The wheel elsewhere zooms.
  EXPECT_TRUE(C.EventPress(InputMouseWheel({R.Left - 200, R.Bottom}, 1, true)));
  EXPECT_NEAR(V.Camera()->GoalDistance, Distance * 0.85f, 1e-3f);
}

// The inventory and loot panels follow the key table also while they lie over the view: keys
// reach it through them.
TEST_F(GameViewMainCommands, ThePanelsKeys) {
  TViewMain& V = StartView({"--map", "tavrel-data:/maps/map02.txt", "--combat", "--ai-teams", "0"});
  TTavrelContainer& C = *V.GetContainer();
  TBattle& B = *V.Battle();
  const TVector2 Middle{static_cast<float>(C.Width()) / 2, static_cast<float>(C.Height()) / 2};
  const auto Key = [&](TKey K) { return C.EventPress(InputKey(Middle, K, "")); };
  struct TCase {
    std::vector<TKey> Keys;
    bool Inventory, Loot;
  };
  const TCase Cases[] = {
      {{keyI}, true, false},
      {{keyI, keyEscape}, false, false},
      {{keyI, keyI}, false, false},
      {{keyF}, false, true},
      {{keyF, keyEscape}, false, false},
      {{keyI, keyF}, false, true},
      {{keyF, keyI, keyEscape}, false, true},
      {{keyF, keyI, keyEscape, keyEscape}, false, false},
  };
  for (const TCase& K : Cases) {
    for (TKey Each : K.Keys) EXPECT_TRUE(Key(Each)) << int(Each);
    EXPECT_EQ(V.InventoryOpen(), K.Inventory) << K.Keys.size() << " keys from " << int(K.Keys[0]);
    EXPECT_EQ(V.InventoryPanel()->Shown, K.Inventory) << K.Keys.size() << " keys from " << int(K.Keys[0]);
    EXPECT_EQ(V.LootOpen(), K.Loot) << K.Keys.size() << " keys from " << int(K.Keys[0]);
    // Both closed again for the next case.
    if (V.InventoryOpen()) V.RunCommand("inventory");
    if (V.LootOpen()) V.RunCommand("loot");
  }
  // Enter over the open inventory ends the unit's turn.
  TTacticalUnit* U = B.CurrentUnit;
  ASSERT_NE(U, nullptr);
  EXPECT_TRUE(Key(keyI));
  ASSERT_TRUE(V.InventoryPanel()->Shown);
  EXPECT_TRUE(Key(keyEnter));
  EXPECT_TRUE(B.IsDone(U));
}

// Escape closes an open choice panel (feints, aimed shot) and nothing more; with none open it
// leaves the action mode, then the selection.
TEST_F(GameViewMainCommands, EscapeClosesAChoicePanelFirst) {
  TViewMain& V = StartView({"--map", "tavrel-data:/maps/map02.txt", "--combat", "--ai-teams", "0"});
  TBattle& B = *V.Battle();
  THud& H = *V.Hud();
  TTacticalUnit* U = B.Selected;
  ASSERT_NE(U, nullptr);
  for (const TKey Panel : {keyY, keyM}) {
    SCOPED_TRACE(int(Panel));
    EXPECT_TRUE(Press(key1));
    EXPECT_TRUE(Press(Panel));
    ASSERT_TRUE(H.FeintMenuShown || H.AimPanelShown);
    EXPECT_TRUE(Press(keyEscape));
    EXPECT_FALSE(H.FeintMenuShown || H.AimPanelShown);
    EXPECT_FALSE(H.FeintPanel->Exists() || H.AimPanel->Exists());
    EXPECT_EQ(B.ActionMode, 1);
    EXPECT_EQ(B.Selected, U);
    EXPECT_TRUE(Press(keyEscape));
    EXPECT_EQ(B.ActionMode, 0);
    EXPECT_EQ(B.Selected, U);
  }
  EXPECT_TRUE(Press(keyEscape));
  EXPECT_EQ(B.Selected, nullptr);
}

// The map under an open loot or inventory panel is not under the pointer: no cell is hovered,
// described or walked to in preview there.
TEST_F(GameViewMainCommands, NoCellIsHoveredUnderAnOpenPanel) {
  TViewMain& V = StartTwoRooms({});
  TTavrelContainer& C = *V.GetContainer();
  const TVector2 Middle{static_cast<float>(C.Width()) / 2, static_cast<float>(C.Height()) / 2};
  const auto PointAtTheMiddle = [&] {
    C.EventMotion(InputMotion(Middle + TVector2{3, 0}, Middle, TTavrelMouseButtons{}, 0));
    Frame();
  };
  // The target text of no cell: the action hint alone.
  V.SetHoverCell(-1, -1, -1);
  const std::string Hint = V.Hud()->TargetLabel->Caption();
  const auto NamesACell = [&V, &Hint] { return V.Hud()->TargetLabel->Caption() != Hint; };
  PointAtTheMiddle();
  ASSERT_GE(V.HoverCell()[0], 0);
  ASSERT_TRUE(NamesACell());
  for (const char* Panel : {"loot", "inventory"}) {
    SCOPED_TRACE(Panel);
    V.RunCommand(Panel);
    PointAtTheMiddle();
    EXPECT_EQ(V.HoverCell()[0], -1);
    EXPECT_FALSE(NamesACell()) << V.Hud()->TargetLabel->Caption();
    V.RunCommand(Panel);
    PointAtTheMiddle();
    EXPECT_GE(V.HoverCell()[0], 0);
  }
}

// Nor under the HUD's panels: the pointer on the unit card, a button group or the log hovers no
// cell, and a click on a panel's background sends the unit nowhere.
TEST_F(GameViewMainCommands, NoCellIsHoveredOrClickedUnderTheHud) {
  TViewMain& V = StartView({"--map", "tavrel-data:/maps/map02.txt", "--ai-teams", "0"});
  TTavrelContainer& C = *V.GetContainer();
  ASSERT_NE(V.Battle()->Selected, nullptr);
  TTacticalUnit& U = *V.Battle()->Selected;
  const int32_t X = U.X, Y = U.Y;
  // A point of the panel's own background (none of its children there) with a cell under it.
  const auto BackgroundOverTheMap = [&V](const TTavrelUserInterface& P, TVector2& At) {
    const TFloatRectangle R = P.RenderRectangle();
    for (float PY = R.Bottom + 1; PY < R.Top(); PY += 3)
      for (float PX = R.Left + 1; PX < R.Right(); PX += 3) {
        At = {PX, PY};
        bool OnChild = false;
        for (const TTavrelUserInterface* Child : P) OnChild = OnChild || Child->RenderRectangle().Contains(At);
        int32_t CX, CY, CF;
        if (!OnChild && V.PickCell(At, CX, CY, CF)) return true;
      }
    return false;
  };
  for (const TTavrelUserInterface* P : {static_cast<const TTavrelUserInterface*>(V.Hud()->UnitCard),
                                        static_cast<const TTavrelUserInterface*>(V.Hud()->GroupPanels.back()),
                                        static_cast<const TTavrelUserInterface*>(V.Hud()->LogPanel)}) {
    TVector2 At;
    ASSERT_TRUE(BackgroundOverTheMap(*P, At));
    C.EventMotion(InputMotion(At + TVector2{3, 0}, At, TTavrelMouseButtons{}, 0));
    Frame();
    EXPECT_EQ(V.HoverCell()[0], -1);
    C.EventPress(InputMouseButton(At, buttonLeft, 0));
    C.EventRelease(InputMouseButton(At, buttonLeft, 0));
    for (int32_t I = 0; I < 5; ++I) Frame();
    EXPECT_FALSE(U.Walking);
    EXPECT_EQ(U.X, X);
    EXPECT_EQ(U.Y, Y);
  }
}

TEST_F(GameViewMainCommands, TeamControlKeys) {
  TViewMain& V = StartTwoRooms({"--combat", "--ai-teams", "0"});
  TBattle& B = *V.Battle();
  ASSERT_EQ(B.TeamCount, 2);
  const int32_t Other = B.CurrentTeam == 1 ? 2 : 1;
  // F3 with two teams does nothing; the team not on turn goes to the AI and back.
  const int32_t Lines = V.LogLines().Count();
  EXPECT_TRUE(Press(keyF3));
  EXPECT_EQ(V.LogLines().Count(), Lines);
  EXPECT_FALSE(B.IsTeamAI(3));
  EXPECT_TRUE(Press(FunctionKey(Other)));
  EXPECT_TRUE(B.IsTeamAI(Other));
  EXPECT_FALSE(V.AIController()->Active);
  EXPECT_TRUE(Press(FunctionKey(Other)));
  EXPECT_FALSE(B.IsTeamAI(Other));
  ASSERT_EQ(V.LogLines().Count(), Lines + 2);
  EXPECT_EQ(V.LogLines()[Lines], Format("Tým %s nyní řídí AI.", TBattle::TeamName(Other)));
  EXPECT_EQ(V.LogLines()[Lines + 1], Format("Tým %s nyní řídí hráč.", TBattle::TeamName(Other)));
  // F6 walks the difficulties round.
  const int32_t Difficulty = V.AIController()->Difficulty;
  for (int32_t I = 1; I <= 3; ++I) {
    EXPECT_TRUE(Press(keyF6));
    EXPECT_EQ(V.AIController()->Difficulty, (Difficulty + I) % 3);
  }
  // F5 reads the behaviours again; a broken file is reported and changes nothing.
  EXPECT_TRUE(Press(keyF5));
  EXPECT_EQ(V.LogLines()[V.LogLines().Count() - 1], "Chování AI znovu načteno z data/ai/behaviors.json.");
  Data.Write("ai/behaviors.json", "{");
  EXPECT_TRUE(Press(keyF5));
  EXPECT_EQ(V.LogLines()[V.LogLines().Count() - 1].rfind("Chyba v behaviors.json: ", 0), 0u)
      << V.LogLines()[V.LogLines().Count() - 1];
  // A save that cannot be written is reported in Czech, with the system's reason when it gives
  // one; the battle goes on. The configuration folder's place taken by a file:
  ApplicationConfigOverride = FilenameToFileUrl(Data.Path() + "/config/keep") + "/";
  EXPECT_TRUE(Press(keyS, TModifierKeys{mkCtrl}));
  EXPECT_EQ(V.LogLines()[V.LogLines().Count() - 1], "Uložení selhalo: soubor „" + SaveFileDisplayName() + "“ nelze zapsat");
  // A folder where save.json belongs:
  ApplicationConfigOverride = FilenameToFileUrl(Data.Path() + "/config/folder") + "/";
  Data.Write("config/folder/save.json/keep", "");
  EXPECT_TRUE(Press(keyS, TModifierKeys{mkCtrl}));
  const std::string Failed = V.LogLines()[V.LogLines().Count() - 1];
  EXPECT_EQ(Failed.rfind("Uložení selhalo: soubor „" + SaveFileDisplayName() + "“ nelze zapsat (", 0), 0u) << Failed;
  EXPECT_EQ(Failed.back(), ')') << Failed;
  EXPECT_EQ(Failed.find("Cannot"), std::string::npos) << Failed;
  EXPECT_EQ(V.Battle(), &B);
}

TEST_F(GameViewMainCommands, TheControlOfTheAI) {
  TFrameStepScope Step("0.0333");
  TViewMain& V = StartView({"--map", "tavrel-data:/maps/map02.txt", "--combat", "--ai-teams", "0"});
  TBattle& B = *V.Battle();
  TAIController& AI = *V.AIController();
  const int32_t Own = B.CurrentTeam;
  // Paused, the AI takes over the team on turn at once and waits.
  EXPECT_TRUE(Press(keySpace));
  EXPECT_TRUE(AI.Paused);
  EXPECT_TRUE(LogHas("AI pozastavena (mezerník pokračuje, N = jeden krok)."));
  EXPECT_TRUE(Press(FunctionKey(Own)));
  ASSERT_TRUE(B.IsAITurn());
  ASSERT_TRUE(AI.Active);
  // While it plays: no saving, no actions, no commands of the player's.
  EXPECT_TRUE(Press(keyS, TModifierKeys{mkCtrl}));
  EXPECT_TRUE(LogHas("Počkej na konec tahu AI, pak ulož."));
  EXPECT_FALSE(SaveGameExists());
  // Paused at its plan, it gives the team back at once: the unit on turn is the player's, with
  // what it has left; given again, the AI takes it over again.
  for (int32_t I = 0; I < 10; ++I) Frame();
  ASSERT_EQ(AI.State, asPlan);
  TTacticalUnit* Current = B.CurrentUnit;
  const int32_t Ap = Current->Ap;
  EXPECT_TRUE(Press(FunctionKey(Own)));
  EXPECT_TRUE(LogHas(Format("Tým %s nyní řídí hráč.", TBattle::TeamName(Own))));
  EXPECT_FALSE(B.IsAITurn());
  EXPECT_FALSE(AI.Active);
  EXPECT_EQ(B.CurrentUnit, Current);
  EXPECT_EQ(B.Selected, Current);
  EXPECT_EQ(Current->Ap, Ap);
  EXPECT_TRUE(Press(FunctionKey(Own)));
  ASSERT_TRUE(B.IsAITurn());
  ASSERT_TRUE(AI.Active);
  EXPECT_EQ(B.CurrentUnit, Current);
  const int32_t Mode = B.ActionMode;
  for (TKey K : {keyEnter, key1, key2, key6, keyK, keyL, keyB, keyZ, keyComma}) {
    EXPECT_TRUE(Press(K)) << int(K);
    EXPECT_EQ(B.CurrentUnit, Current) << int(K);
    EXPECT_EQ(B.ActionMode, Mode) << int(K);
  }
  EXPECT_EQ(Current->Stance, 0);
  V.AddLog("Tichý řádek.");
  V.RunCommand("nic");
  EXPECT_EQ(V.Hud()->LogText.find("Tichý řádek."), std::string::npos);
  // What works in any turn: F9, F12, F7, the camera.
  EXPECT_TRUE(Press(keyF9));
  EXPECT_TRUE(LogHas("Boj lze ukončit jen v tahu hráče."));
  const bool Help = V.Hud()->HelpShown;
  EXPECT_TRUE(Press(keyF12));
  EXPECT_NE(V.Hud()->HelpShown, Help);
  EXPECT_TRUE(Press(keyF7));
  EXPECT_TRUE(V.AIScoreOverlay());
  const float Yaw = V.Camera()->GoalYaw;
  V.GetContainer()->Pressed()->Keys[keyQ] = true;
  Frame();
  V.GetContainer()->Pressed()->Keys[keyQ] = false;
  EXPECT_NEAR(V.Camera()->GoalYaw, Yaw - 2 * 0.0333f, 1e-3f);
  // Paused, the AI plans only when asked: N, N is two steps.
  int32_t Steps = 0;
  const auto Run = [&](int32_t Frames) {
    for (int32_t I = 0; I < Frames && B.IsAITurn(); ++I) {
      Steps += AI.Active && AI.State == asPlan && (!AI.Paused || AI.StepRequested);
      Frame();
    }
  };
  Run(60);
  EXPECT_EQ(Steps, 0);
  EXPECT_TRUE(Press(keyN));
  Run(90);
  EXPECT_TRUE(Press(keyN));
  Run(300);
  EXPECT_EQ(Steps, 2);
  EXPECT_TRUE(Press(keySpace));
  EXPECT_FALSE(AI.Paused);
  EXPECT_EQ(V.LogLines()[V.LogLines().Count() - 1], "AI pokračuje.");
}

// Ctrl+L with a save that cannot be restored: the running battle goes on untouched (the same
// battle, the units where they stood, the same AI), told why in Czech.
TEST_F(GameViewMainCommands, ASaveThatCannotBeRestoredLeavesTheBattleAsItWas) {
  TViewMain& V = StartView({"--map", "tavrel-data:/maps/map02.txt", "--combat", "--ai-teams", "0"});
  TBattle& B = *V.Battle();
  TTacticalUnit& U = *B.Selected;
  ASSERT_TRUE(Press(keyS, TModifierKeys{mkCtrl}));
  const std::string Good = tavrel::testing::ReadFile(Data.Path() + "/config/save.json");
  const std::array<int32_t, 3> Cell{U.X, U.Y, U.Floor};
  const uint32_t Seed = V.AIController()->Seed;
  TDorvekJson BadAI = TDorvekJson::parse(Good);
  BadAI["ai"]["schemaVersion"] = 999;
  TDorvekJson BadUnit = TDorvekJson::parse(Good);
  BadUnit["units"][0]["x"] = 500;
  const std::string Damaged = "Načtení uložené hry selhalo: Uložená hra je poškozená: ";
  const std::vector<std::pair<std::string, std::string>> Cases = {
      {Good.substr(0, Good.size() / 2), Damaged + "soubor končí předčasně"},
      {"{\n  \"format\": 1,\n  ?\n}", Damaged + "zápis není platný JSON (řádek 3, sloupec 3)"},
      {BadAI.dump(2), Damaged + "Uložený stav AI má novější schéma 999"},
      {BadUnit.dump(2), Damaged + "jednotka "},
  };
  for (const auto& [Text, Message] : Cases) {
    Data.Write("config/save.json", Text);
    EXPECT_TRUE(Press(keyL, TModifierKeys{mkCtrl}));
    EXPECT_EQ(V.Battle(), &B);
    EXPECT_EQ(V.LoadingStep(), -1);
    EXPECT_EQ((std::array<int32_t, 3>{U.X, U.Y, U.Floor}), Cell);
    EXPECT_EQ(V.AIController()->Seed, Seed);
    const std::string Last = V.LogLines()[V.LogLines().Count() - 1];
    EXPECT_EQ(Last.rfind(Message, 0), 0u) << Last;
    EXPECT_EQ(Last.find("json.exception"), std::string::npos) << Last;
    EXPECT_NE(V.Hud()->LogText.find(Message), std::string::npos);
  }
}

// Ctrl+S, Ctrl+L at noon on a generated map gives noon again, with the same light over the
// cells; a save written before the look was kept loads by the rule of its map's size.
TEST_F(GameViewMainCommands, ALoadedBattleKeepsItsTimeOfDay) {
  TViewMain& V = StartView({"--gen", "--gen-seed", "14", "--gen-size", "28x18", "--combat", "--ai-teams", "0"});
  ASSERT_EQ(CurrentTimeOfDay, tdNoon);
  const auto Light = [&V] {
    int64_t Sum = 0;
    const TGridMap& M = *V.Map();
    for (int32_t Y = 0; Y < M.Height; ++Y)
      for (int32_t X = 0; X < M.Width; ++X) Sum += V.Battle()->LightLevelAt(X, Y, 0);
    return Sum;
  };
  const int64_t NoonLight = Light();
  ASSERT_TRUE(Press(keyS, TModifierKeys{mkCtrl}));
  ASSERT_TRUE(Press(keyL, TModifierKeys{mkCtrl}));
  FinishLoading();
  ASSERT_NE(V.Battle(), nullptr);
  EXPECT_EQ(CurrentTimeOfDay, tdNoon);
  EXPECT_EQ(Light(), NoonLight);
  EXPECT_TRUE(LogHas("Denní doba: poledne."));

  TDorvekJson Old = TDorvekJson::parse(tavrel::testing::ReadFile(Data.Path() + "/config/save.json"));
  Old["view"].erase("lookSeed");
  Old["view"].erase("time");
  Data.Write("config/save.json", Old.dump(2));
  ASSERT_TRUE(Press(keyL, TModifierKeys{mkCtrl}));
  FinishLoading();
  ASSERT_NE(V.Battle(), nullptr);
  EXPECT_EQ(CurrentTimeOfDay, TimeOfDayFromSeed(28 * 7919u + 18 * 104729u));
}

// The computer plays the player's team (F1): the screen stays with the player's team, so the
// camera follows only the units it sees and rests on no cell it has not explored, and a unit it
// does not see shows no card while it acts.
TEST_F(GameViewMainCommands, TheCameraFollowsOnlyUnitsThePlayerSees) {
  TFrameStepScope Step("0.0333");
  TViewMain& V = StartTwoRooms({"--combat"});
  TBattle& B = *V.Battle();
  TTacticalUnit& Red = *B.UnitByName(TBattle::TeamName(2) + " 1");
  // F1 waits for the end of a computer's turn.
  for (int32_t I = 0; I < 3000 && V.AIController()->Active; ++I) Frame();
  ASSERT_TRUE(Press(keyF1));
  ASSERT_TRUE(B.IsTeamAI(1));
  bool RedActed = false, RedCard = false, Unexplored = false;
  for (int32_t I = 0; I < 3000 && !RedActed; ++I) {
    Frame();
    const int32_t X = static_cast<int32_t>(std::lround(V.Camera()->GoalTarget.X));
    const int32_t Y = static_cast<int32_t>(std::lround(V.Camera()->GoalTarget.Z));
    Unexplored = Unexplored || (V.Map()->InBounds(X, Y, 0) && B.CellVisibility(X, Y, 0) == vsHidden);
    if (V.AIController()->ActiveUnit() == &Red) {
      RedActed = true;
      RedCard = V.Hud()->UnitCard->Exists();
    }
  }
  ASSERT_TRUE(RedActed);
  EXPECT_EQ(B.ViewTeam, 1);
  EXPECT_EQ(B.PlayerTeam, 1);
  EXPECT_FALSE(B.IsUnitVisibleToPlayer(&Red));
  EXPECT_FALSE(RedCard);
  EXPECT_FALSE(Unexplored);
  for (int32_t I = 0; I < 30; ++I) Frame();
  const TVector3 At = GridToWorld(Red.X, Red.Y, Red.Floor);
  EXPECT_GT(std::hypot(V.Camera()->GoalTarget.X - At.X, V.Camera()->GoalTarget.Z - At.Z), 2.0f);
}

// The computer's unit that the player does not see takes the view to no other floor; one the
// player sees does.
TEST_F(GameViewMainCommands, TheShownFloorFollowsOnlyUnitsThePlayerSees) {
  TFrameStepScope Step("0.0333");
  Data.Write("maps/patra.txt",
             "[patro 0]\n"
             "########\n"
             "#1.....#\n"
             "#......#\n"
             "########\n"
             "[patro 1]\n"
             "########\n"
             "#......#\n"
             "#....2.#\n"
             "########\n");
  TViewMain& V = StartView({"--map", "tavrel-data:/maps/patra.txt", "--combat"});
  TBattle& B = *V.Battle();
  TTacticalUnit& Red = *B.UnitByName(TBattle::TeamName(2) + " 1");
  ASSERT_FALSE(B.IsUnitVisible(&Red));
  bool RedActed = false;
  for (int32_t I = 0; I < 3000 && !RedActed; ++I) {
    if (!B.IsAITurn() && B.CurrentUnit) B.EndUnitTurn();
    Frame();
    RedActed = RedActed || B.Selected == &Red;
    EXPECT_EQ(V.ShownFloor(), 0);
  }
  ASSERT_TRUE(RedActed);
  B.SetFogOfWar(false);
  B.SelectUnit(nullptr);
  V.BattleChanged();
  B.SelectUnit(&Red);
  EXPECT_EQ(V.ShownFloor(), 1);
}

// A "--map" that does not read: no battle, the menu with the Czech message (with a display the
// player is not left at a dark window); the menu's own map then starts, the broken option is not
// taken again.
TEST_F(GameViewMainCommands, AMapThatCannotBeReadLeadsToTheMenuWithTheMessage) {
  TViewMain& V = StartView({"--map", "map02"});
  EXPECT_EQ(V.Battle(), nullptr);
  Frame();
  TTavrelContainer& C = *V.GetContainer();
  ASSERT_EQ(C.FrontView(), ViewMenu);
  auto& Menu = dynamic_cast<TViewMenu&>(*ViewMenu);
  EXPECT_EQ(Menu.InfoLabel()->Caption(), "Mapu „map02“ nelze načíst: soubor neexistuje (--map čeká cestu k souboru "
                                         "mapy, třeba data/maps/map02.txt).");
  Menu.HandMapClick();
  ASSERT_EQ(C.FrontView(), ViewMain);
  FinishLoading();
  ASSERT_NE(V.Battle(), nullptr);
  EXPECT_EQ(V.Map()->Width, 28);
  // The menu's next start shows its own text again.
  C.SetView(ViewMenu);
  EXPECT_EQ(Menu.InfoLabel()->Caption().rfind("Ve hře: ", 0), 0u) << Menu.InfoLabel()->Caption();
}

// A map file of comments only reads as 0 x 0: no battle (none would have a cell to stand on), the
// menu with the message.
TEST_F(GameViewMainCommands, AMapWithoutCellsLeadsToTheMenuWithTheMessage) {
  Data.Write("maps/komentare.txt", "; jen komentáře\n# a nic víc\n");
  TViewMain& V = StartView({"--map", "tavrel-data:/maps/komentare.txt"});
  EXPECT_EQ(V.Battle(), nullptr);
  Frame();
  ASSERT_EQ(V.GetContainer()->FrontView(), ViewMenu);
  EXPECT_EQ(dynamic_cast<TViewMenu&>(*ViewMenu).InfoLabel()->Caption(),
            "Mapu „tavrel-data:/maps/komentare.txt“ nelze načíst: soubor neobsahuje žádné pole mapy (je prázdný, "
            "nebo má jen komentáře).");
}

// A map with cells but not one unit is a battle: every command and key finds nobody and does no
// harm, in exploration and in combat.
TEST_F(GameViewMainCommands, EveryCommandOnAMapWithoutUnits) {
  TFrameStepScope Step("0.0333");
  Data.Write("maps/prazdno.txt", "#####\n#...#\n#.^.#\n#####\n[patro 1]\n_____\n_..._\n");
  TViewMain& V = StartView({"--map", "tavrel-data:/maps/prazdno.txt"});
  ASSERT_NE(V.Battle(), nullptr);
  ASSERT_TRUE(V.Battle()->Units.empty());
  const char* Commands[] = {"fov", "fog", "levelup", "leveldown", "tiltup", "tiltdown", "center", "help", "help",
                            "inventory", "loot", "skip", "party", "feint", "feint:brace", "feint:twin", "shoot",
                            "melee", "throw", "throwweapon", "item", "interact", "spell", "cover", "kneel", "prone",
                            "stand", "endturn", "endteam", "aim", "aim:7", "run", "burst", "reload", "swap", "search",
                            "belt", "spellsel", "turnleft", "turnright", "luck", "save", "load", "combat"};
  for (int32_t Round = 0; Round < 2; ++Round) {
    for (const char* C : Commands) {
      V.RunCommand(C);
      Frame();
    }
    for (const tavrel::TKey K : {keyF1, keyF2, keyF6, keyF7, keyF9, keyF12, keyTab, keyEnter, keySpace, keyN, keyB})
      Press(K);
    for (int32_t I = 0; I < 10; ++I) Frame();
  }
  EXPECT_NE(V.Battle(), nullptr);
  EXPECT_EQ(V.GetContainer()->FrontView(), ViewMain);
}

TEST_F(GameViewMainCommands, TheButtonsThatLeaveTheBattle) {
  TFrameStepScope Step("0.5");
  TViewMain& V = StartView({"--map", "tavrel-data:/maps/map02.txt", "--combat", "--ai-teams", "0"});
  TTavrelContainer& C = *V.GetContainer();
  V.Battle()->SetWinner(V.Battle()->ViewTeam);
  for (int32_t I = 0; I < 20 && !V.ResultScreen(); ++I) Frame();
  ASSERT_NE(V.ResultScreen(), nullptr);
  ASSERT_TRUE(V.ResultScreen()->OnCommand);
  // "close" shows the battlefield; "setup" goes to the team set-up.
  V.ResultScreen()->OnCommand("close");
  EXPECT_FALSE(V.ResultScreen()->Root->Exists());
  EXPECT_EQ(C.FrontView(), ViewMain);
  ASSERT_NE(V.Battle(), nullptr);
  V.ResultScreen()->OnCommand("setup");
  EXPECT_EQ(C.FrontView(), ViewSetup);
  EXPECT_EQ(V.Battle(), nullptr);
  // A new battle; the design's menu button leaves it for the menu.
  C.SetView(ViewMain);
  FinishLoading();
  ASSERT_NE(V.Battle(), nullptr);
  ASSERT_NE(V.DesignButton(TViewMain::dcButtonMenu), nullptr);
  TTavrelButton* Menu = V.DesignButton(TViewMain::dcButtonMenu);
  ASSERT_TRUE(Menu->OnClick);
  Menu->OnClick(Menu);
  EXPECT_EQ(C.FrontView(), ViewMenu);
}

// F1 in exploration says when the computer takes the team over; F9 starts the combat it plays.
// When that combat ends the team is the player's again (the computer does not play exploration),
// and the screen, the card and the buttons are its, not the enemy's that acted last.
TEST_F(GameViewMainCommands, TheComputerPlaysThePlayersTeamAndGivesItBack) {
  TFrameStepScope Step("0.0333");
  TViewMain& V = StartTwoRooms({});
  TBattle& B = *V.Battle();
  ASSERT_TRUE(B.Exploring());
  TTacticalUnit& Own = *B.UnitByName(TBattle::TeamName(1) + " 1");
  ASSERT_TRUE(Press(keyF1));
  EXPECT_TRUE(LogHas("Tým Modří nyní řídí AI."));
  EXPECT_TRUE(LogHas("V průzkumu AI nehraje – tým Modří převezme, až začne boj (F9)."));
  ASSERT_TRUE(Press(keyF9));
  ASSERT_TRUE(B.Combat);
  bool EnemyActed = false;
  for (int32_t I = 0; I < 6000 && B.Combat; ++I) {
    Frame();
    EnemyActed = EnemyActed || (B.CurrentUnit && B.CurrentUnit->Team == 2);
  }
  ASSERT_TRUE(EnemyActed);
  ASSERT_TRUE(LogHas("Boj skončil: nikdo nevidí nepřítele. Průzkum – jednotky chodí volně."));
  EXPECT_EQ(B.ViewTeam, 1);
  EXPECT_EQ(B.Selected, &Own);
  EXPECT_TRUE(V.Hud()->UnitCard->Exists());
  EXPECT_EQ(V.Hud()->NameLabel->Caption(), ShortUnitName(Own, B));
  EXPECT_TRUE(LogHas("V průzkumu AI nehraje – tým Modří nyní řídí hráč."));
  EXPECT_FALSE(B.IsAITurn());
  EXPECT_EQ(B.CurrentUnit, &Own);
  ASSERT_FALSE(V.Hud()->GroupPanels.empty());
  EXPECT_TRUE(V.Hud()->GroupPanels.front()->Exists());
}

// The team that the player takes back in the middle of the computer's action comes back at the
// end of that action, told so; taken back in the enemy's turn, it is the player's at once.
TEST_F(GameViewMainCommands, TheTeamComesBackAfterTheActionUnderWay) {
  TFrameStepScope Step("0.0333");
  TViewMain& V = StartView({"--map", "tavrel-data:/maps/map02.txt", "--combat"});
  TBattle& B = *V.Battle();
  TAIController& AI = *V.AIController();
  ASSERT_TRUE(B.IsTeamAI(2));
  for (int32_t I = 0; I < 3000 && AI.Active; ++I) Frame();
  ASSERT_FALSE(AI.Active);
  ASSERT_TRUE(Press(keyF1));
  ASSERT_TRUE(B.IsTeamAI(1));
  const auto MidAction = [&] {
    return AI.Active && B.CurrentTeam == 1 && (AI.State == asMoving || AI.State == asAct || AI.State == asAfterAction);
  };
  for (int32_t I = 0; I < 6000 && !MidAction(); ++I) Frame();
  ASSERT_TRUE(MidAction());
  EXPECT_TRUE(Press(keyF1));
  EXPECT_TRUE(LogHas("Tým Modří převezme hráč po dokončení akce AI."));
  EXPECT_TRUE(B.IsTeamAI(1));
  EXPECT_EQ(V.PendingTeamBack(), 1);
  int32_t Frames = 0;
  for (; Frames < 600 && B.IsTeamAI(1); ++Frames) Frame();
  EXPECT_FALSE(B.IsTeamAI(1));
  EXPECT_LT(Frames, 300);  // the end of one action: a walk and the pause after it
  EXPECT_TRUE(LogHas("Tým Modří nyní řídí hráč."));
  EXPECT_EQ(V.PendingTeamBack(), 0);
  if (B.CurrentTeam == 1) {
    EXPECT_FALSE(AI.Active);
    EXPECT_EQ(B.Selected, B.CurrentUnit);
  }

  // Given again and taken back while the computer plays the enemy: the player's at once.
  ASSERT_TRUE(Press(keyF1));
  ASSERT_TRUE(B.IsTeamAI(1));
  for (int32_t I = 0; I < 6000 && !(AI.Active && B.CurrentTeam == 2); ++I) Frame();
  ASSERT_TRUE(AI.Active && B.CurrentTeam == 2);
  ASSERT_TRUE(B.IsTeamAI(1));
  const int32_t Lines = V.LogLines().Count();
  EXPECT_TRUE(Press(keyF1));
  EXPECT_FALSE(B.IsTeamAI(1));
  EXPECT_TRUE(AI.Active);
  EXPECT_EQ(V.LogLines()[Lines], "Tým Modří nyní řídí hráč.");
}

// Ctrl+L loads in the computer's turn too (with F1 on every turn is the computer's).
TEST_F(GameViewMainCommands, LoadingInTheComputersTurn) {
  TViewMain& V = StartView({"--map", "tavrel-data:/maps/map02.txt", "--combat", "--ai-teams", "0"});
  ASSERT_TRUE(Press(keyS, TModifierKeys{mkCtrl}));
  ASSERT_TRUE(SaveGameExists());
  TBattle* Old = V.Battle();
  EXPECT_TRUE(Press(keySpace));
  EXPECT_TRUE(Press(FunctionKey(Old->CurrentTeam)));
  ASSERT_TRUE(Old->IsAITurn());
  ASSERT_TRUE(V.AIController()->Active);
  EXPECT_TRUE(Press(keyL, TModifierKeys{mkCtrl}));
  EXPECT_GE(V.LoadingStep(), 0);
  FinishLoading();
  ASSERT_NE(V.Battle(), nullptr);
  EXPECT_FALSE(V.Battle()->IsAITurn());
}

// A click on a chip of the turn strip: a unit of the player's that may act takes its turn, as a
// click on it on the map would, and the camera goes to it; in the computer's turn the camera
// goes to it and the turn stays the computer's.
TEST_F(GameViewMainCommands, AClickOnAChipOfTheTurnStrip) {
  Data.Write("maps/dvojice.txt",
             "[patro 0]\n"
             "####################\n"
             "#..................#\n"
             "#....1.1....2.2....#\n"
             "#..................#\n"
             "####################\n");
  TViewMain& V = StartView({"--map", "tavrel-data:/maps/dvojice.txt", "--combat", "--ai-teams", "0"});
  TBattle& B = *V.Battle();
  TTavrelContainer& C = *V.GetContainer();
  ASSERT_FALSE(B.IsAITurn());
  const auto Click = [&C](const TVector2& At) {
    const bool Handled = C.EventPress(InputMouseButton(At, buttonLeft, 0));
    C.EventRelease(InputMouseButton(At, buttonLeft, 0));
    return Handled;
  };
  // Where the strip shows the unit's chip.
  const auto ChipOf = [&V](const TTacticalUnit& U, TVector2& At) {
    const TFloatRectangle Bar = V.Hud()->TopBar->RenderRectangle();
    for (float X = Bar.Left; X < Bar.Right(); X += 2) {
      At = {X, Bar.Bottom + Bar.Height / 2};
      if (V.Hud()->ChipUnitAt(At) == U.Name) return true;
    }
    return false;
  };
  TTacticalUnit* Other = nullptr;
  for (int32_t I = 0; I < B.OrderCount() && !Other; ++I)
    if (TTacticalUnit* U = B.OrderUnit(I); U != B.CurrentUnit && B.CanTakeTurn(U)) Other = U;
  ASSERT_NE(Other, nullptr);
  TVector2 At;
  ASSERT_TRUE(ChipOf(*Other, At));
  EXPECT_EQ(V.Hud()->ChipUnitAt({At.X, 1}), "");
  EXPECT_TRUE(Click(At));
  EXPECT_EQ(B.Selected, Other);
  EXPECT_EQ(B.CurrentUnit, Other);
  // Where the camera goes.
  const auto Goal = [&V] { return V.Camera()->Focusing ? V.Camera()->FocusTo : V.Camera()->GoalTarget; };
  const TVector3 Cell = GridToWorld(Other->X, Other->Y, Other->Floor);
  EXPECT_NEAR(Goal().X, Cell.X, 1e-3f);
  EXPECT_NEAR(Goal().Z, Cell.Z, 1e-3f);

  // The computer plays the team: the chip of another of its units moves only the camera.
  EXPECT_TRUE(Press(keySpace));
  EXPECT_TRUE(Press(FunctionKey(B.CurrentTeam)));
  ASSERT_TRUE(B.IsAITurn());
  TTacticalUnit* Acting = B.CurrentUnit;
  TTacticalUnit* Waiting = nullptr;
  for (int32_t I = 0; I < B.OrderCount() && !Waiting; ++I)
    if (TTacticalUnit* U = B.OrderUnit(I); U != Acting && U->Team == Acting->Team && U->IsAlive()) Waiting = U;
  ASSERT_NE(Waiting, nullptr);
  ASSERT_TRUE(ChipOf(*Waiting, At));
  EXPECT_TRUE(Click(At));
  EXPECT_EQ(B.CurrentUnit, Acting);
  const TVector3 There = GridToWorld(Waiting->X, Waiting->Y, Waiting->Floor);
  EXPECT_NEAR(Goal().X, There.X, 1e-3f);
  EXPECT_NEAR(Goal().Z, There.Z, 1e-3f);
}

}  // namespace
}  // namespace quillan
