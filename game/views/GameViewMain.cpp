/*
 * Drives a running battle frame by frame: Start reads the options, prepares the rules data and
 * panels and starts the battle, Update then advances it, and Stop takes everything down again.
 * Update leaves early while there is no battle or the loading steps run, so the code after those
 * checks can rely on a battle. Press and Motion pass input through a fixed series of filters
 * (demo, loading, widgets, panels) before it reaches the map or the camera. Log lines may come
 * from anywhere at any time; a revision counter lets Update hand the text to the HUD just once per
 * change.
 */
#include "game/views/GameViewMain.h"

#include <cmath>

#include "base/TavrelExceptions.h"
#include "base/TavrelParameters.h"
#include "base/TavrelUtils.h"
#include "game/battle/GameAIControl.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameCamera.h"
#include "game/battle/GameGrid.h"
#include "game/battle/GameUnits.h"
#include "game/rules/DorvekData.h"
#include "game/views/GameBench.h"
#include "game/views/GameDemo.h"
#include "game/views/GameEffects.h"
#include "game/views/GameFogView.h"
#include "game/views/GameHud.h"
#include "game/views/GameInventory.h"
#include "game/views/GameLoot.h"
#include "game/views/GameMiniMap.h"
#include "game/views/GameLoading.h"
#include "game/views/GameObjectsView.h"
#include "game/views/GameResult.h"
#include "game/views/GameStartOptions.h"
#include "game/views/GameStartup.h"
#include "game/views/GameTerrain.h"
#include "game/views/GameViewMenu.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUILabel.h"
#include "viewport/TavrelViewport.h"
#include "window/TavrelWindow.h"

namespace quillan {

using namespace tavrel;

TViewMain::TViewMain(TComponent* Owner) : TTavrelView(Owner) {
  SetDesignUrl("tavrel-data:/gameviewmain.tavrel-user-interface");
  FPreviewPath = std::make_unique<TGridPointList>();
}

// Defined here because the header only forward declares the types held by unique_ptr, and
// destroying them needs their full definitions.
TViewMain::~TViewMain() = default;

// Indexed by TDesignComponent, so the order must match the enum exactly; a swapped pair would bind
// a control to the wrong slot.
const char* const TViewMain::DesignComponentNames[dcCount] = {
    "LabelFps",       "LabelInfo",     "LabelHelp",      "LabelLog",        "ButtonEndTurn",
    "ButtonNextUnit", "ButtonResetCamera", "ButtonKneel", "ButtonProne",     "ButtonFov",
    "ButtonFog",      "ButtonLevelUp", "ButtonLevelDown", "ButtonCover",    "ButtonShoot",
    "ButtonMelee",    "ButtonThrow",   "ButtonItem",     "ButtonInteract",  "ButtonMenu"};

// Returns the address of the slot, so that the caller can store the component in it; names outside
// the table go to the base class.
TComponent** TViewMain::DesignSlot(const std::string& Name) {
  for (int32_t I = 0; I < dcCount; ++I)
    if (Name == DesignComponentNames[I]) return &FDesignComponents[I];
  return TTavrelView::DesignSlot(Name);
}

// The cast gives null both for an empty slot and for a component of another class, so callers must
// test the result.
TTavrelLabel* TViewMain::DesignLabel(TDesignComponent Which) const {
  return dynamic_cast<TTavrelLabel*>(FDesignComponents[Which]);
}

TTavrelButton* TViewMain::DesignButton(TDesignComponent Which) const {
  return dynamic_cast<TTavrelButton*>(FDesignComponents[Which]);
}

// Whatever adds to FLogLines must finish here: without the new revision ShowLog would take the
// text as already shown.
void TViewMain::TrimLog() {
  while (FLogLines.Count() > MaxLogLines) FLogLines.Delete(0);
  ++FLogRevision;
}

void TViewMain::ClearLog() {
  FLogLines.Clear();
  ++FLogRevision;
}

void TViewMain::ShowLog() {
  // The shown revision starts at UINT64_MAX and the log's at 0, so the first call with a HUD hands
  // over the text even if nothing was logged.
  if (!FHud || FLogShownRevision == FLogRevision) return;
  FLogShownRevision = FLogRevision;
  FHud->ShowLogText(FLogLines.Text());
}

void TViewMain::AddLog(const std::string& Text) {
  FLogLines.Add(Text);
  TrimLog();
}

// Splits at line feeds and trims once at the end. "a\n\n b" adds two lines, "a" and "b", as the
// empty one is dropped. The last piece needs no line feed: End becomes the text's size, and Start
// = End + 1 then ends the loop. An empty text adds nothing.
void TViewMain::AddRulesText(const std::string& Text) {
  size_t Start = 0;
  while (Start <= Text.size()) {
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    const std::string Line = Trim(Text.substr(Start, End - Start));
    if (!Line.empty()) FLogLines.Add("\x01" + Line);
    Start = End + 1;
  }
  TrimLog();
}

// -----------------------------------------------------------------------------------------------
// Lifecycle

void TViewMain::ReadOptions() {
  // Each start resets the options first, so a value from an earlier start can't linger when its
  // option is absent.
  FScreenshotFile.clear();
  FRecordDir.clear();
  FDemoScript.clear();
  FDumpSaveFile.clear();
  FRecordSeconds = FRecordSkip = FRecordOrbit = 0;
  FRecordStopMark = -1;
  FAISeed = 0;
  FAIDifficultyName = "normal";
  FAITeams.clear();
  FAITeamsGiven = false;
  FCameraSpec.clear();
  FMapOption.clear();
  const TParameters& P = Parameters();
  // Every option takes the argument after it; the last occurrence wins.
  for (int32_t I = 1; I < P.Count() - 1; ++I) {
    const std::string& Name = P[I];
    const std::string& Value = P[I + 1];
    if (Name == "--screenshot") {
      FScreenshotFile = Value;
    } else if (Name == "--record") {
      FRecordDir = Value;
    } else if (Name == "--record-seconds") {
      FRecordSeconds = static_cast<float>(StrToFloatWithDot(Value));
    } else if (Name == "--record-skip") {
      FRecordSkip = static_cast<float>(StrToFloatWithDot(Value));
    } else if (Name == "--demo") {
      FDemoScript = Value;
    } else if (Name == "--dump-save") {
      FDumpSaveFile = Value;
    } else if (Name == "--record-orbit") {
      // Given in degrees and kept in radians: 90 becomes about 1.571.
      FRecordOrbit = static_cast<float>(StrToFloatWithDot(Value) * 3.14159265358979323846 / 180.0);
    } else if (Name == "--map") {
      FMapOption = Value;
      // A map that already failed is still remembered in FMapOption but not put into the start
      // options again.
      if (Value != FRejectedMapOption) StartOptions().MapFile = Value;
    } else if (Name == "--load") {
      StartOptions().LoadFile = Value;
    } else if (Name == "--ai-seed") {
      int64_t Seed = 0;
      // Text that is no number, a negative one or one above 4294967295 gives seed 0 instead of a
      // wrapped value.
      FAISeed = TryStrToInt64(Value, Seed) && Seed >= 0 && Seed <= 0xFFFFFFFFll ? static_cast<uint32_t>(Seed) : 0;
    } else if (Name == "--ai-difficulty") {
      FAIDifficultyName = LowerCase(Value);
    } else if (Name == "--ai-teams") {
      FAITeams = Value;
      FAITeamsGiven = true;
    } else if (Name == "--camera") {
      FCameraSpec = Value;
    }
  }
  FNoFog = OptionPresent("--no-fog");
  FScreenshotFrames = 0;
  // Stands in for a missing, zero or negative length.
  if (FRecordSeconds <= 0) FRecordSeconds = 20;
  FRecordTime = 0;
  FRecordFrame = 0;
  FRecordTimes.reset();
  FScreenshotLoading.clear();
  FScreenshotResult.clear();
  OptionValue("--screenshot-loading", FScreenshotLoading);
  OptionValue("--screenshot-result", FScreenshotResult);
}

void TViewMain::Start() {
  FLoadingStep = -1;
  ClearLog();
  FShowVisionOverlay = true;
  FAIScoreOverlay = false;
  ReadOptions();
  // The rules data outlives the view: a later start finds it loaded and doesn't read it again.
  if (!DorvekDB()) SetDorvekDB(std::make_unique<TDorvekDB>());
  if (!DorvekDB()->Loaded) DorvekDB()->Load("tavrel-data:/dorvek/");
  // The design's own panels give way to the HUD.
  for (TDesignComponent Which : {dcLabelInfo, dcLabelLog, dcLabelHelp, dcButtonEndTurn, dcButtonShoot})
    if (auto* C = dynamic_cast<TTavrelUserInterface*>(FDesignComponents[Which]))
      if (TTavrelUserInterface* Panel = C->Parent()) Panel->SetExists(false);
  WireDesignButtons();
  MakePanels();
  StartBattle();
}

void TViewMain::LeaveWithStartProblem() {
  // Taken out and cleared before anything else, since Update calls this whenever there is no
  // battle and the text is not empty; the message is thus reported once.
  const std::string Text = std::move(FStartProblem);
  FStartProblem.clear();
  if (RunEndsByItself()) {
    ShowWarning(Text);
    Application().SetExitCode(1);
    RequestQuit();
    return;
  }
  if (!ViewMenu) return;
  if (auto* Menu = dynamic_cast<TViewMenu*>(ViewMenu)) Menu->SetNotice(Text);
  if (TTavrelContainer* C = GetContainer()) C->SetView(ViewMenu);
}

void TViewMain::Stop() {
  FreePanels();
  // The result and loading screens belong to FBattleOwner, so they are deleted and their pointers
  // cleared before FreeBattle.
  if (FResultScreen) {
    delete FResultScreen;
    FResultScreen = nullptr;
  }
  FResultDelay = 0;
  if (FLoadingScreen) {
    delete FLoadingScreen;
    FLoadingScreen = nullptr;
  }
  FLoadingStep = -1;
  FreeBattle();
  ClearLog();
}

void TViewMain::Update(float SecondsPassed, bool& HandleInput) {
  TTavrelView::Update(SecondsPassed, HandleInput);
  if (TTavrelLabel* Fps = DesignLabel(dcLabelFps)) Fps->SetExists(false);
  // A retired director may still be busy with the input it injected, so it is freed only once that
  // has finished.
  std::erase_if(FRetiredDemos, [](const std::unique_ptr<TDemoDirector>& D) { return !D->Busy(); });
  if (!FBattle) {
    if (!FStartProblem.empty()) LeaveWithStartProblem();
    return;
  }
  if (FLoadingStep >= 0) {
    LoadingStepRun();
    return;
  }
  if (!FDumpSaveFile.empty()) {
    RequestQuit();
    return;
  }
  if (BenchEnabled() && BenchViewStep()) {
    RequestQuit();
    return;
  }
  // While recording, the game advances 1/30 s per frame whatever the real frame time.
  const float Dt = FRecordDir.empty() ? SecondsPassed : RecordPace(SecondsPassed);
  // The held keys move the camera by real time, whereas the battle, camera smoothing and effects
  // below use Dt, which a recording sets.
  if (HandleInput) KeyboardCamera(SecondsPassed);
  if (FCamera && FViewport) FCamera->Update(Dt, FViewport->Camera());
  UpdateCutaway();
  FBattle->Update(Dt);
  FRefreshDelay -= Dt;
  // The result screen waits until more than 2 s of game time have passed since the win and no unit
  // is busy; recordings and screenshots never get it.
  if (FBattle->Winner != 0 && !FResultScreen && FRecordDir.empty() && FScreenshotFile.empty()) {
    FResultDelay += Dt;
    if (FResultDelay > 2 && !FBattle->AnyUnitBusy()) {
      FResultScreen = new TResultScreen(FBattleOwner, this, *FBattle);
      FResultScreen->OnCommand = TResultCommandEvent(this, &TViewMain::ResultScreenCommand);
    }
  }
  SyncMinimap(false);
  // The pending refresh comes when its delay has run out or, sooner, when no unit is busy any
  // more.
  if (FRefreshPending && (FRefreshDelay <= 0 || !FBattle->AnyUnitBusy())) RefreshAfterAction();
  FollowCurrentMarker();
  if (FAIController) FAIController->Update(Dt);
  HandPendingTeamBack();
  if (FEffects) FEffects->UpdateEffects(Dt);
  if (FDemoDirector) {
    FDemoDirector->Update(Dt);
    // The demo's key may have left the battle (loading a game, going to the menu).
    if (!FBattle || FLoadingStep >= 0) return;
  }
  UpdateHover();
  // New lines show at once, also those that came with no refresh (the computer's turn, a save).
  ShowLog();
  if (FHud) FHud->KeepLogInView();
  if (!FRecordDir.empty()) RecordFrames(Dt);
  ScreenshotCountdown();
}

bool TViewMain::Press(const TInputPressRelease& Event) {
  // A demo plays alone: real input counts for nothing, also after its script has ended.
  if (FDemoDirector && !FDemoDirector->Injecting()) return true;
  if (FLoadingStep >= 0) return true;
  // Taken before the base class, so no control gets the Tab key.
  if (Event.IsKey(keyTab)) {
    NextUnit();
    return true;
  }
  if (TTavrelView::Press(Event)) return true;
  if (Event.IsMouseButton(buttonLeft) && FBattle) {
    if (FHud) {
      const std::string Chip = FHud->ChipUnitAt(Event.Position);
      if (!Chip.empty()) {
        ChipClicked(Chip);
        return true;
      }
    }
    // A panel hides the map under it.
    if (PointerOverPanel(Event.Position)) return true;
    int32_t X, Y, F;
    // X, Y and F hold no value until PickCell succeeds, so it must be tested first. During the
    // computer's turn the click is swallowed.
    if (!PickCell(Event.Position, X, Y, F) || FBattle->IsAITurn()) return true;
    TBattle& B = *FBattle;
    // Outside combat, Shift and a click on a living unit of the viewing team toggles its party
    // membership; without such a unit in the cell, the click counts as a plain one.
    if (Event.ModifiersDown.Contains(mkShift) && !B.Combat) {
      for (const auto& U : B.Units)
        if (U->Team == B.ViewTeam && U->IsAlive() && U->X == X && U->Y == Y && U->Floor == F) {
          B.ToggleInParty(U.get());
          return true;
        }
    }
    B.HandleClick(X, Y, F);
    return true;
  }
  return CommandKeyPress(Event);
}

bool TViewMain::Motion(const TInputMotion& Event) {
  // A demo's own motions alone count while it plays; the desktop's pointer never reaches the
  // pictures that the view makes by itself.
  if (FDemoDirector && !FDemoDirector->Injecting()) return true;
  if (!FDemoDirector && MakesPicturesByItself()) return true;
  if (FLoadingStep >= 0) return true;
  if (FHud) FHud->UpdateHoverHint(Event.Position, GetContainer() ? GetContainer()->UIScale() : 1.0f);
  if (TTavrelView::Motion(Event)) return true;
  if (!FCamera) return false;
  const TVector2 D = Event.Position - Event.OldPosition;
  if (Event.Pressed.Contains(buttonRight)) {
    FCamera->AddYaw(-D.X * 0.006f);
    FCamera->AddPitch(-D.Y * 0.004f);
    return true;
  }
  if (Event.Pressed.Contains(buttonMiddle)) {
    const float Dist = FCamera->Distance;
    // Panning grows with the camera's distance, so the map keeps pace with the pointer at
    // different zooms: at distance 15 a drag of 50 to the right pans by -1, at 30 by -2.
    FCamera->Pan(Dist * (-D.X) * 0.02f / 15, Dist * (-D.Y) * 0.02f / 15);
    return true;
  }
  return false;
}

}  // namespace quillan
