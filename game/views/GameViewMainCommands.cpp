// The battle view's commands: the named commands that the HUD, the design's buttons, the keys and
// the demo share, the key and wheel table, the keyboard camera, and the commands that reach beyond
// one action (saving, loading, leaving, and the player's control over the AI).
#include <exception>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "game/battle/GameAIControl.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameCamera.h"
#include "game/battle/GameGrid.h"
#include "game/battle/GameSave.h"
#include "game/battle/GameUnits.h"
#include "game/views/GameHud.h"
#include "game/views/GameLook.h"
#include "game/views/GameResult.h"
#include "game/views/GameStartOptions.h"
#include "game/views/GameViewMain.h"
#include "ui/TavrelKeysMouse.h"
#include "ui/TavrelUIContainer.h"

namespace quillan {

using namespace tavrel;

// -----------------------------------------------------------------------------------------------
// Saving, loading, leaving

void TViewMain::SaveGame() {
  // Without a battle and a map there is nothing to write, so the command ends without a message.
  if (!FBattle || !FMap) return;
  // A save is refused while the AI is playing its turn. The player is asked to repeat it later;
  // nothing is queued, so no save follows by itself.
  if (FAIController && FAIController->Active) {
    AddLog("Počkej na konec tahu AI, pak ulož.");
    return;
  }
  // A write that fails with an exception ends as a line in the log, and the battle goes on as
  // before.
  try {
    const TSavedLook Look = CurrentLook();
    // The AI controller may be null here, since only the test above depends on it. Look is a local
    // whose address is valid just for this call.
    SaveGameToFile(SaveFileUrl(), *FMap, *FBattle, FAIController.get(), FShownFloor, FCamera.get(), &Look);
    AddLog("Hra uložena (" + SaveFileDisplayName() + ").");
  } catch (const std::exception& E) {
    AddLog("Uložení selhalo: " + FileWriteProblem(SaveFileDisplayName(), E));
  }
  UpdateHudTexts();
}

// Replaces the running battle with the saved one. The file is checked while the old battle still
// stands, so a missing or rejected file costs the player nothing but a log line. Only after that
// are the start options rewritten and the battle freed and started again.
void TViewMain::LoadGame() {
  if (!SaveGameExists()) {
    AddLog("Žádná uložená hra.");
    return;
  }
  try {
    // Reports a bad file by throwing, which is why it has to come before FreeBattle: from the
    // catch block the current battle can simply continue.
    CheckSavedGame(SaveFileUrl());
  } catch (const std::exception& E) {
    ReportLoadFailure(E.what());
    UpdateHudTexts();
    return;
  }
  // The reset comes first so that nothing from the previous start stays beside LoadFile, and
  // LoadFile is in place before StartBattle runs.
  ResetStartOptions();
  StartOptions().LoadFile = SaveFileUrl();
  // From here on a TBattle reference taken earlier by a caller must not be used. RunCommand and
  // CommandKeyPress therefore return right after LoadGame.
  FreeBattle();
  StartBattle();
}

// Sends the same reason to two places: the program's log under "Save" and the message log the
// player reads.
void TViewMain::ReportLoadFailure(const std::string& Reason) {
  LogWrite("Save", "Načtení selhalo: " + Reason);
  AddLog("Načtení uložené hry selhalo: " + Reason);
}

// Collects what a save keeps about the appearance of the battle. The time of day goes in as its
// name, not its number, so CurrentTimeOfDay must be a valid index into TimeOfDayNames.
TSavedLook TViewMain::CurrentLook() const {
  TSavedLook Look;
  Look.Seed = FVisualSeed;
  Look.Time = std::string(TimeOfDayNames[static_cast<size_t>(CurrentTimeOfDay)]);
  return Look;
}

// Does nothing when there is no menu view or this view is in no container. SetView can stop this
// view and end its battle, so callers should not touch the battle afterwards.
void TViewMain::GoToMenu() {
  if (!ViewMenu) return;
  if (TTavrelContainer* C = GetContainer()) C->SetView(ViewMenu);
}

// Handles the three words of the result screen and ignores others. "close" only hides the screen
// and stays in this view, while "setup" and "menu" leave it.
void TViewMain::ResultScreenCommand(const std::string& Name) {
  // The name lives in the result screen, which switching views frees.
  const std::string Command = Name;
  if (Command == "close") {
    if (FResultScreen) FResultScreen->Hide();
  } else if (Command == "setup") {
    if (TTavrelContainer* C = GetContainer(); C && ViewSetup) C->SetView(ViewSetup);
  } else if (Command == "menu") {
    GoToMenu();
  }
}

// -----------------------------------------------------------------------------------------------
// The AI

void TViewMain::ToggleAIPause() {
  if (!FAIController) return;
  FAIController->Paused = !FAIController->Paused;
  // The flag has already been flipped, so the message describes the new state.
  AddLog(FAIController->Paused ? "AI pozastavena (mezerník pokračuje, N = jeden krok)." : "AI pokračuje.");
  RefreshTexts();
}

void TViewMain::CycleAIDifficulty() {
  if (!FAIController) return;
  // Steps through 0, 1, 2 and back to 0. Testing for 2 or more also brings a larger value back to
  // 0.
  FAIController->SetDifficulty(FAIController->Difficulty >= 2 ? 0 : FAIController->Difficulty + 1);
}

void TViewMain::ReloadBehaviors() {
  if (!FAIController) return;
  std::string Error;
  // Error is read only when loading returns false, and its text goes to the player's log.
  if (FAIController->LoadBehaviors(Error))
    AddLog("Chování AI znovu načteno z data/ai/behaviors.json.");
  else
    AddLog("Chyba v behaviors.json: " + Error);
  UpdateHudTexts();
}

// Switches one team between the player and the AI. Teams count from 1, and a number above the
// battle's TeamCount or MaxTeam is ignored, so F3 in a battle of two teams changes nothing. When
// the AI cannot let go at once, the wish is kept in FPendingTeamBack and HandPendingTeamBack tries
// again.
void TViewMain::ToggleTeamControl(int32_t Team) {
  if (!FBattle || Team < 1 || Team > FBattle->TeamCount || Team > MaxTeam) return;
  TBattle& B = *FBattle;
  // The AI gives up the unit it plays between two actions; in the middle of one the team waits
  // for its end.
  if (FAIController && FAIController->Active && Team == B.CurrentTeam && !FAIController->ReleaseTurn()) {
    FPendingTeamBack = Team;
    AddLog(Format("Tým %s převezme hráč po dokončení akce AI.", TBattle::TeamName(Team)));
    return;
  }
  // The switch happens now, so the kept wish is dropped. If it stayed, a later HandPendingTeamBack
  // could act on it a second time.
  if (Team == FPendingTeamBack) FPendingTeamBack = 0;
  // IsTeamAI is read again in the lines below, where it already gives the new owner.
  B.SetTeamAI(Team, !B.IsTeamAI(Team));
  AddLog(Format("Tým %s nyní řídí %s.", TBattle::TeamName(Team), B.IsTeamAI(Team) ? "AI" : "hráč"));
  // The computer plays turns of combat: in exploration the team it now plays waits for one.
  if (B.IsTeamAI(Team) && B.Exploring() && B.Winner == 0 && Team == B.CurrentTeam)
    AddLog(Format("V průzkumu AI nehraje – tým %s převezme, až začne boj (F9).", TBattle::TeamName(Team)));
  BattleChanged();
  // Called whichever way the team was switched, so StartTurn itself has to find out whether the AI
  // has a turn to play. An AI already at work is not started again.
  if (FAIController && !FAIController->Active) FAIController->StartTurn();
}

// Completes a hand-over that ToggleTeamControl had to put off. It may be called repeatedly: with
// no team waiting it returns at once, and while the AI is still busy it leaves the wish in place.
void TViewMain::HandPendingTeamBack() {
  const int32_t Team = FPendingTeamBack;
  if (Team == 0 || !FBattle) return;
  // Given back by other means (the combat ended), or nothing left to play.
  if (!FBattle->IsTeamAI(Team) || FBattle->Winner != 0) {
    FPendingTeamBack = 0;
    return;
  }
  // Asking here first keeps a refusal silent. Going straight to ToggleTeamControl would log the
  // waiting message on every attempt.
  if (FAIController && FAIController->Active && FBattle->CurrentTeam == Team && !FAIController->ReleaseTurn()) return;
  ToggleTeamControl(Team);
}

// Moves the view to the unit the AI is playing, once for each change of actor, so the player can
// move the camera away while the same unit goes on acting.
void TViewMain::OnAIActor(TObject*) {
  if (!FAIRef || !FBattleRef) return;
  TTacticalUnit* U = FAIRef->ActiveUnit();
  // Units the player cannot see are not followed, as that would give away where they stand. With
  // both a camera setting and a screenshot file given, the camera is left where it was put.
  if (U && U != FLastAIActor && FBattleRef->IsUnitVisibleToPlayer(U) && !(!FCameraSpec.empty() && !FScreenshotFile.empty())) {
    if (FCamera) FCamera->FocusOn(GridToWorld(U->X, U->Y, U->Floor));
    if (U->Floor != FShownFloor) ShowFloor(U->Floor);
  }
  // Stored even when the camera stayed put or there is no active unit, so the comparison above is
  // with the actor of the previous call.
  FLastAIActor = U;
  UpdateOverlays();
  UpdateHudTexts();
}

// -----------------------------------------------------------------------------------------------
// Named commands

void TViewMain::RefreshTexts() { UpdateHudTexts(); }

// Runs a command by its name. The position in the chain is a rule in itself: names tested before
// IsAITurn work in any turn, those after it are silently dropped while the AI plays. A new command
// must be placed on the right side of that test. Unknown names change nothing apart from the
// refresh at the end.
void TViewMain::RunCommand(const std::string& Name) {
  if (!FBattle) return;
  TBattle& B = *FBattle;
  // The commands that work in every turn.
  if (Name == "fov") {
    FShowVisionOverlay = !FShowVisionOverlay;
    UpdateOverlays();
  } else if (Name == "fog") {
    B.SetFogOfWar(!B.FogOfWar);
  } else if (Name == "levelup" || Name == "leveldown") {
    ShowFloor(FShownFloor + (Name == "levelup" ? 1 : -1));
  } else if (Name == "tiltup" || Name == "tiltdown") {
    if (FCamera) FCamera->AddPitch(Name == "tiltup" ? 0.12f : -0.12f);
  } else if (Name == "center") {
    FocusSelected();
  } else if (Name == "help") {
    if (FHud) FHud->ToggleHelp();
  } else if (Name == "save") {
    SaveGame();
  } else if (Name == "load") {
    LoadGame();
    // Returns instead of reaching the refresh at the end, because a successful load has replaced
    // the battle that B refers to.
    return;
  } else if (Name == "menu") {
    GoToMenu();
    return;
  } else if (Name == "inventory") {
    ToggleInventory();
  } else if (Name == "loot") {
    FLootOpen = !FLootOpen;
    // Opening the loot closes the inventory. Both panels are refreshed below because both flags
    // may have changed.
    if (FLootOpen) FInventoryOpen = false;
    RefreshInventoryPanel();
    RefreshLootPanel();
  } else if (Name == "skip") {
    NextUnit();
  } else if (Name == "party") {
    B.SelectAllInParty();
  } else if (Name == "feint") {
    if (FHud) FHud->ToggleFeintMenu();
  } else if (Name == "feint:brace") {
    B.BraceSpear();
  } else if (Name == "feint:disarm" || Name == "feint:twin") {
    // Drops the six characters of "feint:", so "feint:disarm" becomes "disarm".
    const std::string Word = Name.substr(6);
    // The same feint chosen twice is cancelled, and a different one replaces it. SetActionMode is
    // used rather than the toggle, so going from "disarm" to "twin" keeps melee switched on.
    if (B.PendingFeint != Word) {
      B.PendingFeint = Word;
      B.SetActionMode(2);
    } else {
      B.PendingFeint.clear();
    }
  } else if (Name == "combat") {
    B.ToggleCombat();
  } else if (B.IsAITurn()) {
    // The rest only while the player's team is on turn.
    return;
  } else if (Name == "shoot") {
    ToggleActionMode(1);
  } else if (Name == "melee") {
    ToggleActionMode(2);
  } else if (Name == "item") {
    ToggleActionMode(4);
  } else if (Name == "interact") {
    ToggleActionMode(5);
  } else if (Name == "spell") {
    ToggleActionMode(6);
  } else if (Name == "throw" || Name == "throwweapon") {
    // Set before the mode changes, so that throwing mode starts with the right kind of throw
    // already chosen.
    B.ThrowWeapon = Name == "throwweapon";
    ToggleActionMode(3);
  } else if (Name == "cover") {
    B.ToggleCover();
  } else if (Name == "kneel" || Name == "prone" || Name == "stand") {
    // Stances are 0 standing, 1 kneeling and 2 prone. These commands set the stance outright,
    // while the K and L keys stand the unit up again on a second press.
    B.SetStance(Name == "kneel" ? 1 : Name == "prone" ? 2 : 0);
  } else if (Name == "endturn") {
    B.EndUnitTurn();
  } else if (Name == "endteam") {
    B.EndTeamTurn();
  } else if (Name == "aim") {
    if (FHud) FHud->ToggleAimPanel();
  } else if (Name == "run") {
    B.ToggleRun();
  } else if (Name.rfind("aim:", 0) == 0) {
    int64_t N = 0;
    // At most five characters are parsed, so the number cannot exceed 99999 and the cast to
    // int32_t loses nothing. "aim:12" gives 12; text that is not a number gives 0.
    B.SetAimedLocation(TryStrToInt64(Name.substr(4, 5), N) ? static_cast<int32_t>(N) : 0);
  } else if (Name == "burst") {
    B.ToggleBurst();
  } else if (Name == "reload") {
    B.ReloadSelected();
  } else if (Name == "swap") {
    B.SwapWeapon();
  } else if (Name == "search") {
    B.Search();
  } else if (Name == "belt") {
    B.NextBeltItem();
  } else if (Name == "spellsel") {
    B.NextSpell();
  } else if (Name == "turnleft" || Name == "turnright") {
    B.TurnSelected(Name == "turnleft" ? -1 : 1);
  } else if (Name == "luck") {
    B.AutoLuck = !B.AutoLuck;
  }
  // A command may have ended the battle's view (a view switch stops it).
  if (FBattle) RefreshTexts();
}

// -----------------------------------------------------------------------------------------------
// Keys and the wheel

namespace {

// The digit keys 1 .. 6 as 1 .. 6, else 0.
int32_t DigitOfKey(const TInputPressRelease& E) {
  // Relies on the key codes of the digits being consecutive from key0.
  for (int32_t D = 1; D <= 6; ++D)
    if (E.IsKey(static_cast<TKey>(key0 + D))) return D;
  return 0;
}

bool IsAnyKey(const TInputPressRelease& E, std::initializer_list<TKey> Keys) {
  for (TKey K : Keys)
    if (E.IsKey(K)) return true;
  return false;
}

}  // namespace

// Returns true when the key was used up. The first match wins, so the order counts: combinations
// with Ctrl or Shift come before the plain key they contain, and Escape is tested several times,
// from the topmost panel down. In an AI turn the player's action keys are swallowed with true and
// have no effect.
bool TViewMain::CommandKeyPress(const TInputPressRelease& E) {
  if (!FBattle) return false;
  TBattle& B = *FBattle;
  const TModifierKeys Ctrl{mkCtrl}, Shift{mkShift};
  // F1 to F4 stand for teams 1 to 4, so keyF1 + 2 is team 3. The key counts as used even if the
  // battle has no such team.
  for (int32_t N = 1; N <= 4; ++N)
    if (E.IsKey(static_cast<TKey>(keyF1 + N - 1))) {
      ToggleTeamControl(N);
      return true;
    }
  if (E.IsKey(keyF5)) {
    ReloadBehaviors();
    return true;
  }
  if (E.IsKey(keyF6)) {
    CycleAIDifficulty();
    return true;
  }
  if (E.IsKey(keyF9)) {
    B.ToggleCombat();
    if (FBattle) RefreshTexts();
    return true;
  }
  if (E.IsKey(keyF12)) {
    if (FHud) FHud->ToggleHelp();
    RefreshTexts();
    return true;
  }
  if (E.IsKey(keyF7)) {
    FAIScoreOverlay = !FAIScoreOverlay;
    UpdateOverlays();
    RefreshTexts();
    return true;
  }
  if (E.IsKey(keySpace)) {
    ToggleAIPause();
    return true;
  }
  if (E.IsKey(keyN)) {
    if (FAIController) FAIController->StepOnce();
    return true;
  }
  // The player's own keys wait for the player's turn; Ctrl+L loads in any turn.
  if (B.IsAITurn() && !E.IsKeyWithModifiers(keyL, Ctrl) &&
      (DigitOfKey(E) != 0 ||
       IsAnyKey(E, {keyEnter, keyK, keyL, keyX, keyB, keyComma, keyPeriod, keyZ, keyR, keyP, keyT, keyM})))
    return true;
  if (E.IsMouseWheel(mwUp) || E.IsMouseWheel(mwDown)) {
    // The two factors are reciprocals (0.85 × 1.1764706 = 1), so one notch up and one down cancel
    // out unless the camera stops at a limit.
    if (FCamera) FCamera->Zoom(E.IsMouseWheel(mwUp) ? 0.85f : 1.1764706f);
    return true;
  }
  if (E.IsKeyWithModifiers(keyQ, Ctrl)) {
    RequestQuit();
    return true;
  }
  if (E.IsKeyWithModifiers(keyA, Ctrl)) {
    RunCommand("party");
    return true;
  }
  // Has to come before the plain digits further down, which would otherwise take Ctrl+1 or Shift+1
  // as the key for shooting. Ctrl stores party 1 to 3, and Shift recalls it and centres on the
  // selection.
  for (int32_t N = 1; N <= 3; ++N) {
    const auto Digit = static_cast<TKey>(key0 + N);
    if (E.IsKeyWithModifiers(Digit, Ctrl)) {
      B.SaveParty(N);
      return true;
    }
    if (E.IsKeyWithModifiers(Digit, Shift)) {
      B.RecallParty(N);
      FocusSelected();
      return true;
    }
  }
  if (E.IsKeyWithModifiers(keyS, Ctrl)) {
    SaveGame();
    return true;
  }
  if (E.IsKeyWithModifiers(keyL, Ctrl)) {
    LoadGame();
    return true;
  }
  if (E.IsKey(keyF10)) {
    GoToMenu();
    return true;
  }
  // Tested before plain Enter, so that Shift+Enter ends the turn of the whole team and not just of
  // one unit.
  if (E.IsKeyWithModifiers(keyEnter, Shift)) {
    B.EndTeamTurn();
    return true;
  }
  if (E.IsKey(keyEnter)) {
    B.EndUnitTurn();
    return true;
  }
  // Escape undoes one layer per press: inventory, loot, choice panel, action mode and finally the
  // selection. With the inventory open during aiming, the first press closes the inventory and the
  // second leaves the mode.
  if (E.IsKey(keyEscape) && FInventoryOpen) {
    FInventoryOpen = false;
    RefreshInventoryPanel();
    return true;
  }
  if (E.IsKey(keyEscape) && FLootOpen) {
    FLootOpen = false;
    RefreshLootPanel();
    return true;
  }
  // A choice panel (feints, aimed shot) closes before the action mode or the selection goes.
  if (E.IsKey(keyEscape) && FHud && (FHud->FeintMenuShown || FHud->AimPanelShown)) {
    FHud->HideFeintMenu();
    FHud->HideAimPanel();
    RefreshTexts();
    return true;
  }
  if (E.IsKey(keyF) || E.IsKey(keyO) || E.IsKey(keyY)) {
    RunCommand(E.IsKey(keyF) ? "loot" : E.IsKey(keyO) ? "search" : "feint");
    return true;
  }
  if (E.IsKey(keyEscape)) {
    if (B.ActionMode != 0)
      B.SetActionMode(0);
    else
      B.SelectUnit(nullptr);
    return true;
  }
  if (E.IsKey(keyB)) {
    B.ToggleCover();
    return true;
  }
  // The digit is the action mode itself: 1 shooting, 2 melee, 3 throwing, 4 item, 5 interaction, 6
  // spell. Zero means no digit was pressed and the block is skipped.
  if (const int32_t Mode = DigitOfKey(E)) {
    // The "throwweapon" command may have left the flag set, and key 3 means an ordinary throw.
    if (Mode == 3) B.ThrowWeapon = false;
    ToggleActionMode(Mode);
    return true;
  }
  if (E.IsKey(keyH) || E.IsKey(keyJ)) {
    if (E.IsKey(keyH))
      B.NextBeltItem();
    else
      B.NextSpell();
    return true;
  }
  if (E.IsKey(keyM)) {
    if (FHud) FHud->ToggleAimPanel();
    return true;
  }
  if (E.IsKey(keyR)) {
    B.ToggleRun();
    return true;
  }
  if (E.IsKey(keyT)) {
    B.ToggleBurst();
    return true;
  }
  if (E.IsKey(keyZ)) {
    B.ReloadSelected();
    return true;
  }
  if (E.IsKey(keyP)) {
    B.SwapWeapon();
    return true;
  }
  if (E.IsKey(keyU)) {
    B.AutoLuck = !B.AutoLuck;
    RefreshTexts();
    return true;
  }
  if (E.IsKey(keyI)) {
    ToggleInventory();
    return true;
  }
  if (E.IsKey(keyK) || E.IsKey(keyL)) {
    // Ctrl+L was handled above, so L here can only mean lying down.
    const int32_t Stance = E.IsKey(keyK) ? 1 : 2;
    if (B.Selected) B.SetStance(B.Selected->Stance == Stance ? 0 : Stance);
    return true;
  }
  if (E.IsKey(keyX)) {
    B.SetStance(0);
    return true;
  }
  if (E.IsKey(keyComma) || E.IsKey(keyPeriod)) {
    B.TurnSelected(E.IsKey(keyComma) ? -1 : 1);
    return true;
  }
  if (E.IsKey(keyV)) {
    RunCommand("fov");
    return true;
  }
  if (E.IsKey(keyG)) {
    B.SetFogOfWar(!B.FogOfWar);
    return true;
  }
  if (E.IsKey(keyPageUp) || E.IsKey(keyPageDown)) {
    ShowFloor(FShownFloor + (E.IsKey(keyPageUp) ? 1 : -1));
    return true;
  }
  if (E.IsKey(keyHome)) {
    ResetCamera();
    return true;
  }
  // Without a selected unit the key is not used up and the method ends by returning false.
  if (E.IsKey(keyC) && B.Selected) {
    FocusSelected();
    return true;
  }
  if (IsAnyKey(E, {keyNumpadPlus, keyPlus, keyNumpadMinus, keyMinus})) {
    // Again a reciprocal pair (0.8 × 1.25 = 1), in larger steps than the wheel.
    if (FCamera) FCamera->Zoom(E.IsKey(keyNumpadPlus) || E.IsKey(keyPlus) ? 0.8f : 1.25f);
    return true;
  }
  // The camera keys also end here when pressed alone, since KeyboardCamera reads them as held keys
  // and not as presses.
  return false;
}

// Moves the camera by the keys held at the moment of the call. Each step is multiplied by Dt, so
// the speed does not depend on how often it runs.
void TViewMain::KeyboardCamera(float Dt) {
  const TTavrelContainer* C = GetContainer();
  if (!C || !C->Pressed() || !FCamera) return;
  const TKeysPressed& K = *C->Pressed();
  // The condition is the whole "A or B", so holding a letter and its arrow together still gives 1
  // and does not double the speed. Opposite directions subtract to 0.
  const auto Held = [&K](TKey A, TKey B) { return K[A] || K[B] ? 1.0f : 0.0f; };
  const float DY = Held(keyW, keyArrowUp) - Held(keyS, keyArrowDown);
  const float DX = Held(keyD, keyArrowRight) - Held(keyA, keyArrowLeft);
  // With Dt = 0.02 a held D pans by 1 × 12 × 0.02 = 0.24.
  if (DX != 0 || DY != 0) FCamera->Pan(DX * 12 * Dt, DY * 12 * Dt);
  if (K[keyQ]) FCamera->AddYaw(-2 * Dt);
  if (K[keyE]) FCamera->AddYaw(2 * Dt);
  if (K[keyInsert]) FCamera->AddPitch(Dt);
  if (K[keyDelete]) FCamera->AddPitch(-Dt);
}

}  // namespace quillan
