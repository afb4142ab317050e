// The battle view: the screen that shows a battle and connects the player, the battle, the AI
// and the presentation. Its layout comes from "tavrel-data:/gameviewmain.tavrel-user-interface",
// whose labels and buttons it binds by name; it keeps the battle's message log. Each start builds
// a battle from the start options (a saved game, a generated map or a map file), its 3D world,
// camera and AI, prepares the units' models behind the loading screen one per frame, and then
// runs the battle frame by frame until the result screen.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelStringUtils.h"
#include "math/TavrelColors.h"
#include "math/TavrelVectors.h"
#include "ui/TavrelUIView.h"

namespace tavrel {
class TTavrelBox;
class TTavrelButton;
class TTavrelCylinder;
class TTavrelDirectionalLight;
class TTavrelLabel;
class TTavrelPlane;
class TTavrelText;
class TTavrelTransform;
class TTavrelViewport;
}  // namespace tavrel

namespace quillan {

class TAIController;
struct TSavedLook;
class TBattleEffects;
class TDemoDirector;
class TViewDemoHost;
class THud;
class TInventoryPanel;
class TLootPanel;
class TMiniMap;
class TCharacter;
class TMapObject;
class TFogOverlay;
class TObjectVisuals;
class TBattle;
class TGridMap;
class TGridPointList;
class TLoadingScreen;
class TOrbitCamera;
class TResultScreen;
class TTacticalUnit;
class TTerrainModels;

// The line that tells the player who of the enemy knows of Unit: teams whose agents saw it
// ("ODHALEN: "), teams that suspect it from a memory at most 3 rounds old, the enemies that see
// it now ("v dohledu: "), else "nepozorován"; Alert holds for all but the last.
std::string ArmourSummaryText(const TCharacter& Character);
std::string StealthStatusText(const TBattle& Battle, const TAIController* AI, const TTacticalUnit& Unit, bool& Alert);
// The line the target text gains for a path with manoeuvres (Kinds: " (" + their names + ")"),
// empty without any.
std::string ManeuverHint(const std::string& Kinds);
// The colour of a throw's chance label: red below 30 %, yellow up to 59 %, green from 60 %.
tavrel::TTavrelColor ThrowChanceColour(int32_t Percent);

class TViewMain : public tavrel::TTavrelView {
  TAVREL_COMPONENT(TViewMain, tavrel::TTavrelView)

 public:
  explicit TViewMain(tavrel::TComponent* Owner);
  ~TViewMain() override;

  // The most lines the log keeps.
  static constexpr int32_t MaxLogLines = 400;
  // Appends a line, dropping the oldest beyond MaxLogLines.
  void AddLog(const std::string& Text);
  // Each non-empty trimmed line of a rules explanation, marked with U+0001 for the HUD's colouring.
  void AddRulesText(const std::string& Text);
  const tavrel::TTavrelStringList& LogLines() const { return FLogLines; }

  // The design's components, bound by name when the design loads; null while no design is loaded
  // or when the design gives the name to a component of another class.
  enum TDesignComponent {
    dcLabelFps, dcLabelInfo, dcLabelHelp, dcLabelLog, dcButtonEndTurn, dcButtonNextUnit, dcButtonResetCamera,
    dcButtonKneel, dcButtonProne, dcButtonFov, dcButtonFog, dcButtonLevelUp, dcButtonLevelDown, dcButtonCover,
    dcButtonShoot, dcButtonMelee, dcButtonThrow, dcButtonItem, dcButtonInteract, dcButtonMenu, dcCount
  };
  static const char* const DesignComponentNames[dcCount];
  tavrel::TTavrelLabel* DesignLabel(TDesignComponent Which) const;
  tavrel::TTavrelButton* DesignButton(TDesignComponent Which) const;

  void Update(float SecondsPassed, bool& HandleInput) override;
  bool Press(const tavrel::TInputPressRelease& Event) override;
  bool Motion(const tavrel::TInputMotion& Event) override;
  void Resize() override;

  // -- the battle's set-up
  void StartBattle();
  void FreeBattle();
  void BuildWorld();
  void BuildCellVisuals();
  void BuildCellModels();
  void UpdateDoors();
  void BeginLoading();
  // One step of the loading screen (one unit model or one world object per frame).
  void LoadingStepRun();
  void BuildUnitModel(TTacticalUnit& Unit);

  // -- keeping the presentation in step with the battle
  void BattleChanged();
  void ShowFloor(int32_t Level);
  bool PickCell(const tavrel::TVector2& ScreenPoint, int32_t& X, int32_t& Y, int32_t& Floor);
  void UpdateUnitVisuals();
  void UpdateCutaway();
  void UpdateCurrentMarker();
  void UpdateHover();
  // Where the pointer counts for the battle (the demo's cursor while a demo plays); false while
  // the view makes its pictures by itself (a screenshot, a recording, the benchmark), where the
  // desktop's pointer, lying over the window or not, must not change the picture.
  bool PointerPosition(tavrel::TVector2& Position) const;
  // Whether the view makes its pictures by itself: a screenshot, a recording, the benchmark.
  bool MakesPicturesByItself() const;
  // Whether the pointer at Position lies over a panel (the loot panel, the inventory, the HUD's
  // panels, the minimap), which hides the map there.
  bool PointerOverPanel(const tavrel::TVector2& Position) const;
  // Per cell index: whether a model or box shows it, showing it, the tile variant by the cell's
  // flags, an overlay tile (0 hides it and the tint), a tint.
  bool CellHasVisual(int32_t Index) const;
  void ShowCell(int32_t Index, bool Visible);
  void RefreshCellVariant(int32_t Index);
  void SetCellOverlay(int32_t Index, int32_t Tile);
  void SetCellTint(int32_t Index, const tavrel::TTavrelColor& Colour);
  tavrel::TTavrelTransform* CurrentMarker() const { return FCurrentMarker; }
  TTacticalUnit* HoverUnit() const { return FHoverUnit; }
  // Captions, marker, panels: what waits while a unit walks or animates.
  void RefreshAfterAction();
  // Redraws the minimap when forced or when the camera target or the shown floor moved.
  void SyncMinimap(bool Force);
  void RefreshInventoryPanel();
  void InventoryPanelCommand(const std::string& Cmd);
  void OpenLootPanel();
  void RefreshLootPanel();
  void LootPanelCommand(const std::string& Cmd);
  void UpdateActionCaptions();
  // "žádná" without body armour, else its name, its protection against the three damage types,
  // the hit locations it covers and the other armour pieces worn.
  std::string ArmourSummary(const TCharacter& Character) const;
  // Who of the enemy knows of or sees Unit; sets StealthAlert.
  std::string StealthStatus(const TTacticalUnit& Unit);
  bool StealthAlert() const { return FStealthAlert; }
  // The AI's candidate cells as tints (false for a cell that is no candidate); see UpdateOverlays.
  bool AIScoreColour(int32_t X, int32_t Y, int32_t Floor, tavrel::TTavrelColor& Colour) const;

  // -- saving, loading, leaving and the control of the AI (GameViewMainCommands.cpp)
  void SaveGame();
  // The save is checked first: one that cannot be restored leaves the running battle as it is.
  void LoadGame();
  // The program log's line and the view's message of a saved game that could not be read.
  void ReportLoadFailure(const std::string& Reason);
  // The battle could not start (its map does not read): to the menu with the message, or out of
  // a run that was to end by itself with exit code 1.
  void LeaveWithStartProblem();
  const std::string& StartProblem() const { return FStartProblem; }
  // What the battle's look was chosen from, for the saved game.
  TSavedLook CurrentLook() const;
  void GoToMenu();
  // The result screen's buttons: "close", "setup", "menu".
  void ResultScreenCommand(const std::string& Name);
  void ToggleAIPause();
  void CycleAIDifficulty();
  void ReloadBehaviors();
  // Team 1 .. TeamCount between the player and the AI. A team whose unit the AI is playing comes
  // back between two of its actions: at once when the AI is paused or about to plan, else at the
  // end of the action under way (the player is told so).
  void ToggleTeamControl(int32_t Team);
  // The team waiting to come back to the player (0 none); each frame after the AI's step.
  int32_t PendingTeamBack() const { return FPendingTeamBack; }
  void HandPendingTeamBack();
  // The AI controller's change callback: the camera follows a new active unit the player sees.
  void OnAIActor(tavrel::TObject* Sender);
  bool ShowVisionOverlay() const { return FShowVisionOverlay; }
  bool AIScoreOverlay() const { return FAIScoreOverlay; }

  // -- what the player sees before acting (GameViewMainPreview.cpp)
  // The cells' marks, the throw label, then the path preview.
  void UpdateOverlays();
  void UpdatePathPreview();
  tavrel::TVector3 PathPointAt(int32_t X, int32_t Y, int32_t Floor) const;
  // The target text with the action hint, the aimed-shot panel, the stealth line, the log and
  // the status of the HUD.
  void UpdateHudTexts();
  const std::array<int32_t, 3>& HoverCell() const { return FHoverCell; }
  // The cell the previews show (the pointer's, or one set by a test or the demo); UpdateHover
  // takes the pointer's again when the pointer moves to another cell.
  void SetHoverCell(int32_t X, int32_t Y, int32_t Floor);
  // Null until first shown.
  tavrel::TTavrelText* ThrowLabel() const { return FThrowLabel; }
  tavrel::TTavrelTransform* PathRoot() const { return FPathRoot; }
  tavrel::TTavrelCylinder* PathMarker() const { return FPathMarker; }
  tavrel::TTavrelText* PathLabel() const { return FPathLabel; }
  const std::vector<tavrel::TTavrelBox*>& PathSegments() const { return FPathSegments; }
  const TGridPointList& PreviewPath() const { return *FPreviewPath; }

  // -- the player's actions
  void RunCommand(const std::string& Name);
  void ToggleActionMode(int32_t Mode);
  void NextUnit();
  // The turn strip's chip of the unit of that name: a unit of the viewing team is selected as a
  // click on it would (outside the computer's turns); the camera goes to it, and to any other unit
  // that the viewing team sees.
  void ChipClicked(const std::string& UnitName);
  // The camera on the unit's cell and the shown floor its floor.
  void FocusOnUnit(const TTacticalUnit& Unit);
  void ResetCamera();
  void FocusSelected();
  void ToggleInventory();
  bool InventoryOpen() const { return FInventoryOpen; }
  bool LootOpen() const { return FLootOpen; }
  THud* Hud() const { return FHud.get(); }
  TMiniMap* MiniMap() const { return FMiniMap.get(); }
  TInventoryPanel* InventoryPanel() const { return FInventoryPanel.get(); }
  TLootPanel* LootPanel() const { return FLootPanel.get(); }
  tavrel::TTavrelButton* SpellButton() const { return FSpellButton; }

  // The battle's parts while one runs (null otherwise).
  TGridMap* Map() const { return FMap.get(); }
  TBattle* Battle() const { return FBattle.get(); }
  TOrbitCamera* Camera() const { return FCamera.get(); }
  TAIController* AIController() const { return FAIController.get(); }
  tavrel::TTavrelViewport* Viewport() const { return FViewport; }
  TLoadingScreen* LoadingScreen() const { return FLoadingScreen; }
  TResultScreen* ResultScreen() const { return FResultScreen; }
  TTerrainModels* TerrainModels() const { return FTerrainModels.get(); }
  TObjectVisuals* ObjectVisuals() const { return FObjectVisuals.get(); }
  TFogOverlay* FogOverlay() const { return FFogOverlay.get(); }
  TBattleEffects* Effects() const { return FEffects; }
  bool ModelsAvailable() const { return FModelsAvailable; }
  // -1 while not loading.
  int32_t LoadingStep() const { return FLoadingStep; }
  int32_t ShownFloor() const { return FShownFloor; }
  const std::vector<tavrel::TTavrelTransform*>& FloorRoots() const { return FFloorRoots; }
  // Index (floor × H + y) × W + x: the cell's box without terrain models, its see-through flag.
  tavrel::TTavrelBox* CellBox(int32_t Index) const { return FCellBoxes[static_cast<size_t>(Index)]; }
  tavrel::TTavrelTransform* CellModel(int32_t Index) const { return FCellModels[static_cast<size_t>(Index)]; }
  bool CutAway(int32_t Index) const { return FCutAway[static_cast<size_t>(Index)] != 0; }
  const tavrel::TTavrelColor& CellColor(int32_t Index) const { return FCellColors[static_cast<size_t>(Index)]; }
  tavrel::TTavrelPlane* Ground() const { return FGround; }
  const std::string& DumpSaveFile() const { return FDumpSaveFile; }
  const std::string& CameraSpec() const { return FCameraSpec; }

  // -- automation: the screenshot, the recording, the benchmark's presentation, the demo
  const std::string& ScreenshotFile() const { return FScreenshotFile; }
  // Updates counted since the loading ended, while a screenshot is asked for.
  int32_t ScreenshotFrames() const { return FScreenshotFrames; }
  // The folder of the recording; empty once it ended (or without one).
  const std::string& RecordDir() const { return FRecordDir; }
  float RecordTime() const { return FRecordTime; }
  int32_t RecordFrame() const { return FRecordFrame; }
  // The game time after which (plus 1.5 s) a recording stops; -1: none.
  float RecordStopMark() const { return FRecordStopMark; }
  void SetRecordStopMark(float Value) { FRecordStopMark = Value; }
  // The demo of the running battle (null without one).
  TDemoDirector* DemoDirector() const { return FDemoDirector.get(); }
  TViewDemoHost* DemoHost() const { return FDemoHost.get(); }

 protected:
  tavrel::TComponent** DesignSlot(const std::string& Name) override;
  void Start() override;
  void Stop() override;

 private:
  void TrimLog();
  void ClearLog();
  // Hands the log to the HUD when a line came or went since it last did.
  void ShowLog();
  void SetupBattle(TBattle& B);
  void InstallAICallbacks();
  void MakePresentation();
  size_t CellCount() const;
  int32_t CellIndexOf(int32_t X, int32_t Y, int32_t F) const;
  void ReadOptions();
  // The steps of Update that the automation adds (GameViewMainRecord.cpp).
  bool BenchViewStep();
  float RecordPace(float SecondsPassed);
  void RecordFrames(float Step);
  void FinishRecording();
  void ScreenshotCountdown();
  void StartDemo();
  void FreeDemo();
  void ApplyDebugPileOption();
  void ApplyCameraOption();
  void SetCutAway(int32_t Index, bool Value);
  void MakePanels();
  void FollowCurrentMarker();
  void FreePanels();
  void WireDesignButtons();
  void DesignButtonClick(tavrel::TObject* Sender);
  void LayOutHud();
  void MiniMapCellClick(int32_t X, int32_t Y);
  void OnOpenContainer(TMapObject* Object);
  void OnBattleChange(TBattle* Sender);
  float FogAlpha(int32_t X, int32_t Y, int32_t F);
  bool SegmentHitsCellBox(int32_t Index, const tavrel::TVector3& From, const tavrel::TVector3& To) const;
  void CellBoxBounds(int32_t Index, tavrel::TVector3& Min, tavrel::TVector3& Max) const;
  tavrel::TTavrelBox* AddBox(tavrel::TTavrelTransform* Parent, const tavrel::TVector3& Size,
                             const tavrel::TVector3& Centre, const tavrel::TTavrelColor& Colour);
  // The key and wheel table; true when it handled the event.
  bool CommandKeyPress(const tavrel::TInputPressRelease& Event);
  // Panning, turning and tilting by the held keys.
  void KeyboardCamera(float Dt);
  // The refresh that ends a command: the HUD's texts.
  void RefreshTexts();
  void ForgetPreviewObjects();
  void ShowPath(const std::vector<tavrel::TVector3>& Points, const std::string& Caption,
                const tavrel::TTavrelColor& Colour);
  std::string TargetText(TTacticalUnit* U, int32_t C, int32_t X, int32_t Y, int32_t F);

  tavrel::TTavrelStringList FLogLines;
  // Counts the changes of FLogLines; the HUD shows the log of FLogShownRevision.
  uint64_t FLogRevision = 0;
  uint64_t FLogShownRevision = UINT64_MAX;
  tavrel::TComponent* FDesignComponents[dcCount] = {};

  // Everything made for one battle hangs off BattleOwner (owned by the view's stop-time owner).
  tavrel::TComponent* FBattleOwner = nullptr;
  tavrel::TTavrelViewport* FViewport = nullptr;
  tavrel::TTavrelDirectionalLight* FSun = nullptr;
  tavrel::TTavrelDirectionalLight* FFill = nullptr;
  tavrel::TTavrelPlane* FGround = nullptr;
  std::unique_ptr<TGridMap> FMap;
  std::unique_ptr<TBattle> FBattle;
  std::unique_ptr<TOrbitCamera> FCamera;
  std::unique_ptr<TAIController> FAIController;
  // The battle's parts while they are built: during a restore the restored record still owns them.
  TGridMap* FMapRef = nullptr;
  TBattle* FBattleRef = nullptr;
  TAIController* FAIRef = nullptr;
  std::unique_ptr<TTerrainModels> FTerrainModels;  // its scenes belong to BattleOwner
  bool FModelsAvailable = false;
  std::vector<tavrel::TTavrelTransform*> FFloorRoots;
  std::vector<tavrel::TTavrelBox*> FCellBoxes;
  std::vector<tavrel::TTavrelColor> FCellColors;
  std::vector<tavrel::TTavrelTransform*> FDoorClosed, FDoorOpen, FStairs, FCellModels;
  std::vector<uint8_t> FCutAway, FSeenBySelected, FHighlighted, FExplored;
  std::unique_ptr<TObjectVisuals> FObjectVisuals;
  std::unique_ptr<TFogOverlay> FFogOverlay;
  TBattleEffects* FEffects = nullptr;  // owned by BattleOwner
  TLoadingScreen* FLoadingScreen = nullptr;  // owned by BattleOwner
  TResultScreen* FResultScreen = nullptr;  // owned by BattleOwner
  int32_t FLoadingStep = -1;
  float FResultDelay = 0;
  float FRefreshDelay = 0;
  int32_t FShownFloor = 0;
  uint32_t FVisualSeed = 0;
  // The look of the saved game being restored (its seed and time of day); none for a new battle
  // or a save that kept none.
  // Why the last start made no battle; the "--map" value of this start and one that failed.
  std::string FStartProblem, FMapOption, FRejectedMapOption;
  bool FHasSavedLook = false;
  uint32_t FSavedLookSeed = 0;
  std::string FSavedLookTime;
  TTacticalUnit* FLastSelected = nullptr;
  TTacticalUnit* FLastCurrent = nullptr;
  int32_t FLastSelectedFloor = -1;
  bool FLoadedSave = false;
  tavrel::TTavrelTransform* FCurrentMarker = nullptr;  // owned by BattleOwner
  std::array<int32_t, 3> FHoverCell{-1, -1, -1};
  TTacticalUnit* FHoverUnit = nullptr;
  std::vector<tavrel::TTavrelTransform*> FOverlayHolders;
  std::vector<tavrel::TTavrelBox*> FTintBoxes;
  TTacticalUnit* FLastAIActor = nullptr;
  int32_t FPendingTeamBack = 0;
  bool FShowVisionOverlay = true, FAIScoreOverlay = false;
  // The previews' objects belong to BattleOwner; the path of the move preview.
  std::unique_ptr<TGridPointList> FPreviewPath;
  tavrel::TTavrelText* FThrowLabel = nullptr;
  tavrel::TTavrelTransform* FPathRoot = nullptr;
  tavrel::TTavrelCylinder* FPathMarker = nullptr;
  tavrel::TTavrelText* FPathLabel = nullptr;
  std::vector<tavrel::TTavrelBox*> FPathSegments;
  std::vector<tavrel::TVector3> FPathPoints, FShownPathPoints;
  std::string FShownPathCaption;
  tavrel::TTavrelColor FShownPathColour;
  // The overlays' scratch per cell: the viewing team's visibility (0 hidden, 1 explored,
  // 2 visible), whether the cell's visual shows (2: not known yet), and four planes of the
  // cells not hidden spread over their neighbours.
  std::vector<uint8_t> FCellState, FCellShown, FNearCells;

  // The HUD and the panels, made in Start; their controls belong to the stop-time owner.
  std::unique_ptr<THud> FHud;
  std::unique_ptr<TMiniMap> FMiniMap;
  std::unique_ptr<TInventoryPanel> FInventoryPanel;
  std::unique_ptr<TLootPanel> FLootPanel;
  tavrel::TTavrelButton* FSpellButton = nullptr;
  bool FInventoryOpen = false, FLootOpen = false, FRefreshPending = false, FStealthAlert = false;
  int32_t FMinimapX = INT32_MIN, FMinimapZ = INT32_MIN, FMinimapFloor = -1;

  // The view's options.
  std::string FScreenshotFile, FRecordDir, FDemoScript, FDumpSaveFile, FAIDifficultyName = "normal", FAITeams,
      FCameraSpec, FScreenshotLoading, FScreenshotResult;
  float FRecordSeconds = 0, FRecordSkip = 0, FRecordOrbit = 0;
  int32_t FScreenshotFrames = 0;
  float FRecordTime = 0, FRecordStopMark = -1;
  int32_t FRecordFrame = 0;
  std::unique_ptr<tavrel::TTavrelStringList> FRecordTimes;
  std::unique_ptr<TDemoDirector> FDemoDirector;
  std::unique_ptr<TViewDemoHost> FDemoHost;
  // Directors whose battle went while they injected a key or a click, freed at the next update.
  std::vector<std::unique_ptr<TDemoDirector>> FRetiredDemos;
  uint32_t FAISeed = 0;
  bool FAITeamsGiven = false, FNoFog = false;
};

}  // namespace quillan
