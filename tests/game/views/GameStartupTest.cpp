// The game's start on the recording window platform with headless GL: the window's size, the
// options that choose the first view and shape the generated map, the frame-rate limit, the
// engine settings, the hooks, and the start options between battles.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include <memory>
#include <tuple>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelParameters.h"
#include "base/TavrelTimeUtils.h"
#include "files/FilesTestUtils.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameCamera.h"
#include "game/battle/GameGrid.h"
#include "game/battle/GameMapGen.h"
#include "game/battle/GameSave.h"
#include "game/battle/GameUnits.h"
#include "game/battle/GameObjects.h"
#include "game/views/GameHud.h"
#include "game/views/GameInventory.h"
#include "game/views/GameLook.h"
#include "game/views/GameTerrain.h"
#include "game/views/GameLoot.h"
#include "game/views/GameMiniMap.h"
#include "game/rules/DorvekData.h"
#include "game/views/GameStartOptions.h"
#include "game/views/GameStartup.h"
#include "game/views/GameViewLab.h"
#include "game/views/GameViewMain.h"
#include "game/views/GameViewMenu.h"
#include "game/views/GameViewSetup.h"
#include "game/views/ViewsStartTestUtils.h"
#include "game/views/ViewsTestUtils.h"
#include "glbase/TavrelGLContextEGL.h"
#include "render/TavrelPrimitives.h"
#include "transform/TavrelTransform.h"
#include "ui/TavrelUIButton.h"
#include "viewport/TavrelViewport.h"
#include "ui/TavrelUIControls.h"
#include "ui/TavrelUILabel.h"
#include "window/TavrelWindow.h"
#include "window/platform/TavrelWindowPlatformFake.h"

namespace quillan {
namespace {

using namespace tavrel;

// A data folder with the game's settings and design, and the small rules set as "dorvek/"; the
// program's rules database and the start options come back when the test ends.
class GameStartup : public test::TGameStartFixture {
 protected:
  // Starts the game with Options: the main window opens and the initialisation runs.
  TTavrelView* Start(const std::vector<std::string>& Options) {
    test::TParametersScope Scope({});
    for (const std::string& O : Options) Parameters().Add(O);
    TTavrelWindow& W = CreateMainWindow();
    StartupUnitInit();
    W.Open();
    return W.Container().FrontView();
  }
};

TEST_F(GameStartup, NoArgumentsOpenTheMenuInThreeQuartersOfTheScreen) {
  TTavrelView* First = Start({});
  EXPECT_EQ(First, ViewMenu);
  ASSERT_NE(ViewMain, nullptr);
  EXPECT_NE(dynamic_cast<TViewMenu*>(ViewMenu), nullptr);
  EXPECT_NE(dynamic_cast<TViewSetup*>(ViewSetup), nullptr);
  EXPECT_NE(dynamic_cast<TViewLab*>(ViewLab), nullptr);
  TTavrelWindow& W = *Application().MainWindow();
  EXPECT_EQ(W.Width(), 1920 * 3 / 4);
  EXPECT_EQ(W.Height(), 1080 * 3 / 4);
  EXPECT_EQ(W.Container().UIScaling(), usEncloseReferenceSize);
  EXPECT_EQ(W.Container().UIReferenceWidth(), 1600);
  EXPECT_EQ(ApplicationProperties()->FrameRateLimit(), 120);
  ASSERT_NE(DorvekDB(), nullptr);
  EXPECT_TRUE(DorvekDB()->Loaded);
  EXPECT_EQ(StartOptions().GeneratedMap, nullptr);
  // The hooks end the loop and save the window.
  RequestScreenshot(Data.Path() + "/shot.png");
  EXPECT_EQ(::access((Data.Path() + "/shot.png").c_str(), F_OK), 0);
  EXPECT_FALSE(Application().Terminated());
  RequestQuit();
  EXPECT_TRUE(Application().Terminated());
}

enum { vMain, vMenu, vSetup, vLab };
TTavrelView* FirstViews(int32_t Which) {
  TTavrelView* const Views[] = {ViewMain, ViewMenu, ViewSetup, ViewLab};
  return Views[Which];
}

TEST_F(GameStartup, OptionsChooseTheFirstViewAndTheMap) {
  struct TCase {
    std::vector<std::string> Options;
    int32_t First;  // of FirstViews
    int32_t Width, Height, Seed;  // of a generated map; Seed -1: one chosen by the generator
    float Fps;
  };
  const TCase Cases[] = {
      {{"--gen", "--gen-size", "40x25", "--gen-seed", "7"}, vMain, 40, 25, 7, 120},
      {{"--gen-size", "40", "--gen"}, vMain, 28, 18, -1, 120},
      {{"--gen", "--gen-seed", "abc", "--gen-size", "x12"}, vMain, 28, 12, -1, 120},
      {{"--lab", "--map", "tavrel-data:/maps/map02.txt"}, vMain, 0, 0, 0, 120},
      {{"--lab", "--limit-fps", "60"}, vLab, 0, 0, 0, 60},
      {{"--screenshot-lab", "lab.png"}, vLab, 0, 0, 0, 120},
      {{"--screenshot-setup", "s.png", "--lab"}, vSetup, 0, 0, 0, 120},
      // The battle view's automation plays a battle, not the menu.
      {{"--bench", "3"}, vMain, 0, 0, 0, 120},
      {{"--screenshot-result", "r.png"}, vMain, 0, 0, 0, 120},
      {{"--dump-save", "s.json"}, vMain, 0, 0, 0, 120},
      {{"--record", "d", "--lab"}, vLab, 0, 0, 0, 120},
      // An option without its value counts as absent.
      {{"--limit-fps", "abc", "--map"}, vMenu, 0, 0, 0, 120},
      {{"--limit-fps"}, vMenu, 0, 0, 0, 120},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::PrintToString(C.Options));
    TTavrelView* First = Start(C.Options);
    EXPECT_EQ(First, FirstViews(C.First));
    EXPECT_EQ(ApplicationProperties()->FrameRateLimit(), C.Fps);
    const TStartOptions& O = StartOptions();
    if (C.Width == 0) {
      EXPECT_EQ(O.GeneratedMap, nullptr);
      EXPECT_EQ(O.MapSeed, 0u);
    } else {
      ASSERT_NE(O.GeneratedMap, nullptr);
      EXPECT_EQ(O.GenParams.Width, C.Width);
      EXPECT_EQ(O.GenParams.Height, C.Height);
      // A comment and "[patro 0]", then the rows of the ground floor.
      ASSERT_GT(O.GeneratedMap->Count(), C.Height + 2);
      EXPECT_EQ((*O.GeneratedMap)[1], "[patro 0]");
      EXPECT_EQ((*O.GeneratedMap)[C.Height + 1].size(), static_cast<size_t>(C.Width));
      if (C.Seed >= 0)
        EXPECT_EQ(O.MapSeed, static_cast<uint32_t>(C.Seed));
      else
        EXPECT_NE(O.MapSeed, 0u);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(GameStartup, DumpMapPrintsTheGeneratedLinesAndTheBattleStarts) {
  ::testing::internal::CaptureStdout();
  TTavrelView* First = Start({"--gen", "--gen-seed", "11", "--dump-map", "--era", "moderna"});
  const std::string Out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(First, ViewMain);
  ASSERT_NE(StartOptions().GeneratedMap, nullptr);
  std::string Expected;
  for (int32_t I = 0; I < StartOptions().GeneratedMap->Count(); ++I) Expected += (*StartOptions().GeneratedMap)[I] + "\n";
  // (The test log writes to standard output too.)
  EXPECT_NE(Out.find(Expected), std::string::npos) << Out;
  EXPECT_EQ(StartOptions().Era, 2);
}

TEST_F(GameStartup, TheBattleViewBindsItsDesign) {
  ASSERT_EQ(Start({"--map", "tavrel-data:/maps/map02.txt"}), ViewMain);
  for (int32_t I = 0; I < TViewMain::dcCount; ++I) {
    SCOPED_TRACE(TViewMain::DesignComponentNames[I]);
    const auto Which = static_cast<TViewMain::TDesignComponent>(I);
    EXPECT_NE(I < TViewMain::dcButtonEndTurn ? static_cast<void*>(ViewMain->DesignLabel(Which))
                                              : static_cast<void*>(ViewMain->DesignButton(Which)),
              nullptr);
  }
  // The panels that the HUD replaces are the parents of these.
  for (auto Which : {TViewMain::dcLabelInfo, TViewMain::dcLabelLog, TViewMain::dcLabelHelp})
    EXPECT_NE(ViewMain->DesignLabel(Which)->Parent(), ViewMain->DesignedRoot());
  for (auto Which : {TViewMain::dcButtonEndTurn, TViewMain::dcButtonShoot})
    EXPECT_NE(ViewMain->DesignButton(Which)->Parent(), ViewMain->DesignedRoot());
}

TEST_F(GameStartup, TestVariablesFixTheSeedAndTheFrameStep) {
  tavrel::testing::SetEnv("QUILLAN_RANDOM_SEED", "1234");
  tavrel::testing::SetEnv("QUILLAN_FRAME_STEP", "0.5");
  ApplyTestEnvironment();
  tavrel::testing::UnsetEnv("QUILLAN_RANDOM_SEED");
  tavrel::testing::UnsetEnv("QUILLAN_FRAME_STEP");
  const int32_t First = GameRandomBelow(1000000);
  SetGameRandomSeed(1234);
  EXPECT_EQ(GameRandomBelow(1000000), First);
  Start({});
  const TTimerValue Before = ReadTimer();
  EXPECT_EQ(ReadTimer(), Before);
  Application().MainWindow()->UpdateFrame();
  EXPECT_DOUBLE_EQ(TimerDifferenceSeconds(ReadTimer(), Before), 0.5);
  SetTimerSource(nullptr);
  ApplyTestEnvironment();
}

// The battle view on the default map, in combat: the loading steps, then play.
class GameBattleView : public GameStartup {
 protected:
  TViewMain* StartBattleView(std::vector<std::string> Options) {
    Options.insert(Options.begin(), {"--map", "tavrel-data:/maps/map02.txt", "--combat"});
    EXPECT_EQ(Start(Options), ViewMain);
    return ViewMain;
  }
  // Frames until the loading screen is gone (at most Limit); their count.
  int32_t FinishLoading(int32_t Limit = 400) {
    int32_t Frames = 0;
    while (ViewMain->LoadingStep() >= 0 && Frames < Limit) {
      Application().MainWindow()->UpdateFrame();
      ++Frames;
    }
    return Frames;
  }
  bool LogHas(const std::string& Line) const { return ViewMain->LogLines().IndexOf(Line) >= 0; }
};

TEST_F(GameBattleView, LoadsThenPlays) {
  TViewMain& V = *StartBattleView({});
  ASSERT_NE(V.Battle(), nullptr);
  const TGridMap& M = *V.Map();
  EXPECT_EQ(M.Width, 28);
  EXPECT_EQ(M.Height, 18);
  EXPECT_EQ(V.FloorRoots().size(), 2u);
  EXPECT_FLOAT_EQ(V.Camera()->Distance, 0.95f * 28);
  EXPECT_EQ(V.LoadingStep(), 0);
  ASSERT_NE(V.LoadingScreen(), nullptr);
  // Real input does nothing while loading.
  const float Yaw = V.Camera()->GoalYaw;
  TInputMotion Drag;
  Drag.OldPosition = {100, 100};
  Drag.Position = {200, 100};
  Drag.Pressed.Include(buttonRight);
  EXPECT_TRUE(V.Motion(Drag));
  EXPECT_TRUE(V.Press(InputMouseButton({10, 10}, buttonLeft, 0)));
  EXPECT_FLOAT_EQ(V.Camera()->GoalYaw, Yaw);
  // One step per unit and per world object, then the last one ends the loading.
  const int32_t Units = static_cast<int32_t>(V.Battle()->Units.size());
  const int32_t Objects = V.Viewport()->Items()->Count();
  EXPECT_EQ(FinishLoading(), Units + Objects + 1);
  EXPECT_TRUE(V.Motion(Drag));
  EXPECT_NEAR(V.Camera()->GoalYaw, Yaw - 0.6f, 1e-5f);
  EXPECT_TRUE(LogHas("Denní doba: " + std::string(TimeOfDayCaptions[CurrentTimeOfDay]) + "."));
  V.ShowFloor(5);
  EXPECT_EQ(V.ShownFloor(), 1);
  EXPECT_TRUE(LogHas("Zobrazeno patro 2/2 (neprozkoumaná část patra se nekreslí)."));
  EXPECT_TRUE(V.FloorRoots()[1]->Exists());
  V.ShowFloor(0);
  EXPECT_FALSE(V.FloorRoots()[1]->Exists());
  // Without tiles every cell is a box, and the ground keeps the background.
  EXPECT_FALSE(V.ModelsAvailable());
  EXPECT_NE(V.CellBox(M.CellIndex(1, 1, 0)), nullptr);
  EXPECT_EQ(V.CellBox(M.CellIndex(0, 0, 1)), nullptr);
  for (int32_t C = 0; C < 4; ++C) EXPECT_EQ(V.Ground()->Color()[C], V.Viewport()->BackgroundColor()[C]);
  for (int32_t I = 0; I < 5; ++I) Application().MainWindow()->UpdateFrame();
}

TEST_F(GameBattleView, OptionsOfTheBattle) {
  TViewMain& V = *StartBattleView({"--ai-teams", "2", "--camera", "3.5,4,90,45,12", "--ai-difficulty", "HARD"});
  for (int32_t Team = 1; Team <= MaxTeam; ++Team) EXPECT_EQ(V.Battle()->IsTeamAI(Team), Team == 2) << Team;
  EXPECT_FLOAT_EQ(V.Camera()->HomeDistance, 12);
  EXPECT_FLOAT_EQ(V.Camera()->HomeTarget.X, 3.5f);
  EXPECT_FLOAT_EQ(V.Camera()->HomeTarget.Z, 4);
  TearDown();
  SetUp();
  // Other shapes are ignored.
  TViewMain& V2 = *StartBattleView({"--camera", "1,2,3"});
  EXPECT_FLOAT_EQ(V2.Camera()->HomeDistance, 0.95f * 28);
}

TEST_F(GameBattleView, ABrokenSaveStartsTheDefaultMap) {
  Data.Write("broken.json", "{\"version\": 1, \"map\": [");
  for (const std::string& File : {Data.Path() + "/missing.json", Data.Path() + "/broken.json"}) {
    SCOPED_TRACE(File);
    test::TParametersScope Scope({"--load", File});
    ASSERT_EQ(Start({"--combat"}), ViewMain);
    ASSERT_NE(ViewMain->Battle(), nullptr);
    EXPECT_EQ(ViewMain->Map()->Width, 28);
    ASSERT_GT(ViewMain->LogLines().Count(), 0);
    EXPECT_EQ(ViewMain->LogLines()[0].rfind("Načtení uložené hry selhalo: ", 0), 0u) << ViewMain->LogLines()[0];
    EXPECT_TRUE(StartOptions().LoadFile.empty());
    TearDown();
    SetUp();
  }
}

TEST_F(GameBattleView, DumpSaveWritesALoadableSaveAndQuits) {
  const std::string File = Data.Path() + "/dump.json";
  TViewMain& V = *StartBattleView({"--dump-save", File});
  const TDorvekJson Saved = LoadSaveFile(File);
  EXPECT_TRUE(Saved.contains("units"));
  FinishLoading();
  EXPECT_FALSE(Application().Terminated());
  Application().MainWindow()->UpdateFrame();
  EXPECT_TRUE(Application().Terminated());
  (void)V;
}

TEST_F(GameBattleView, AnUnreadableAIStateStartsAFreshBattle) {
  const std::string File = Data.Path() + "/dump.json";
  StartBattleView({"--dump-save", File});
  TearDown();
  SetUp();
  // The save is sound but for the AI's squads.
  TDorvekJson Saved = LoadSaveFile(File);
  Saved["ai"] = TDorvekJson::parse(R"({"round": 5, "squads": [3]})");
  Data.Write("dump.json", Saved.dump());
  ASSERT_NO_THROW(LoadSaveFile(File));
  test::TParametersScope Scope({"--load", File});
  ASSERT_EQ(Start({"--combat"}), ViewMain);
  ASSERT_NE(ViewMain->Battle(), nullptr);
  ASSERT_GT(ViewMain->LogLines().Count(), 0);
  EXPECT_EQ(ViewMain->LogLines()[0], "Načtení uložené hry selhalo: Poškozený uložený stav AI: ai.squads[0]: prvek není objekt");
  EXPECT_TRUE(StartOptions().LoadFile.empty());
  // One world: the one of the fresh battle.
  int32_t Viewports = 0;
  for (TTavrelUserInterface* C : *ViewMain) Viewports += dynamic_cast<TTavrelViewport*>(C) != nullptr;
  EXPECT_EQ(Viewports, 1);
  EXPECT_EQ(FinishLoading(), static_cast<int32_t>(ViewMain->Battle()->Units.size()) +
                                 ViewMain->Viewport()->Items()->Count() + 1);
}

TEST_F(GameBattleView, PicksCellsAndCutsAwayWalls) {
  TViewMain& V = *StartBattleView({});
  FinishLoading();
  const TGridMap& M = *V.Map();
  // Straight down onto a cell: the camera over (9, 6), looking down.
  TOrbitCamera& C = *V.Camera();
  C.SetState({9, 0, 6}, 0, 1.5f, 10);
  C.Update(0, V.Viewport()->Camera());
  const TFloatRectangle R = V.Viewport()->RenderRectangle();
  const TVector2 Middle{R.Left + R.Width / 2, R.Bottom + R.Height / 2};
  int32_t X, Y, F;
  ASSERT_TRUE(V.PickCell(Middle, X, Y, F));
  EXPECT_EQ(std::vector<int32_t>({X, Y, F}), std::vector<int32_t>({9, 6, 0}));
  // Through the upper floor where it has no cell: the cell below.
  V.ShowFloor(1);
  C.SetState({20, 0, 12}, 0, 1.5f, 10);
  C.Update(0, V.Viewport()->Camera());
  ASSERT_TRUE(V.PickCell(Middle, X, Y, F));
  EXPECT_EQ(std::vector<int32_t>({X, Y, F}), std::vector<int32_t>({20, 12, 0}));
  // A unit in the yard west of the house's wall (3, 5), the camera beyond it in the east.
  V.ShowFloor(0);
  TTacticalUnit* U = nullptr;
  for (const auto& Unit : V.Battle()->Units)
    if (Unit->Team == 1 && !U) U = Unit.get();
  ASSERT_NE(U, nullptr);
  V.Battle()->Selected = U;
  U->X = 2;
  U->Y = 5;
  U->Floor = 0;
  U->Root()->SetTranslation(GridToWorld(2, 5, 0));
  U->Root()->SetExists(true);
  V.Battle()->CurrentUnit = U;
  const int32_t Wall = M.CellIndex(3, 5, 0);
  ASSERT_EQ(M.Cell(3, 5, 0).Kind, tkWall);
  C.SetState({2, 0, 5}, 1.5707964f, 0.5f, 6);
  V.UpdateCutaway();
  EXPECT_TRUE(V.CutAway(Wall));
  EXPECT_NEAR(V.CellBox(Wall)->Color().W, 0.28f, 1e-6f);
  C.SetState({2, 0, 5}, -1.5707964f, 0.5f, 6);
  V.UpdateCutaway();
  EXPECT_FALSE(V.CutAway(Wall));
  EXPECT_FLOAT_EQ(V.CellBox(Wall)->Color().W, 1.0f);
}

TEST_F(GameBattleView, TheHudAndThePanels) {
  TViewMain& V = *StartBattleView({"--loot", "--ai-teams", "0"});
  FinishLoading();
  ASSERT_NE(V.Hud(), nullptr);
  ASSERT_NE(V.MiniMap(), nullptr);
  ASSERT_NE(V.InventoryPanel(), nullptr);
  ASSERT_NE(V.LootPanel(), nullptr);
  // The spell button stands beside the design's interact button.
  ASSERT_NE(V.SpellButton(), nullptr);
  EXPECT_EQ(V.SpellButton()->Caption().rfind("Kouzlo  [6]", 0), 0u);
  EXPECT_EQ(V.SpellButton()->Parent(), V.DesignButton(TViewMain::dcButtonInteract)->Parent());
  // The battle's changes drew the minimap; a new size lays the HUD out again.
  EXPECT_TRUE(V.MiniMap()->Panel->Exists());
  V.Resize();
  EXPECT_TRUE(V.MiniMap()->Panel->Exists());
  // A pile of three items beside the unit on turn.
  TBattle& B = *V.Battle();
  ASSERT_FALSE(B.IsAITurn());
  TTacticalUnit* U = B.Selected;
  ASSERT_NE(U, nullptr);
  ASSERT_NE(U->Character, nullptr);
  const TItemDef* Axe = DorvekDB()->FindItem("sekera");
  ASSERT_NE(Axe, nullptr);
  TMapObject* Pile = B.Objects->GetOrCreatePile(U->X, U->Y, U->Floor, "");
  for (int32_t I = 0; I < 3; ++I) Pile->Items.push_back(TInventoryItem::CreateFor(Axe, 1, false));
  const std::vector<TMapObject*> Near = B.NearbyContainers(U);
  ASSERT_FALSE(Near.empty());
  ASSERT_EQ(Near[0], Pile);
  const size_t Carried = U->Character->Inventory.size();
  for (const char* Command : {"take:0:5", "take:1:0", "take:x:0", "take:0", "drop:99", "put:0:7", "bogus:0:0"}) {
    V.LootPanelCommand(Command);
    EXPECT_EQ(Pile->Items.size(), 3u) << Command;
    EXPECT_EQ(U->Character->Inventory.size(), Carried) << Command;
  }
  V.LootPanelCommand("take:0:1");
  EXPECT_EQ(Pile->Items.size(), 2u);
  EXPECT_EQ(U->Character->Inventory.size(), Carried + 1);
  EXPECT_TRUE(V.LootOpen());
  V.LootPanelCommand("close");
  EXPECT_FALSE(V.LootOpen());
  EXPECT_FALSE(V.LootPanel()->Shown);
  // The inventory opens with its command and closes with the panel's own.
  V.RunCommand("inventory");
  EXPECT_TRUE(V.InventoryPanel()->Shown);
  V.InventoryPanelCommand("close");
  EXPECT_FALSE(V.InventoryPanel()->Shown);
  // The action captions, the active mode's marked.
  V.RunCommand("interact");
  EXPECT_EQ(V.DesignButton(TViewMain::dcButtonInteract)->Caption(), "> Interakce  [5]  1 ABP");
  EXPECT_EQ(V.DesignButton(TViewMain::dcButtonShoot)->Caption().rfind("Střelba  [1]", 0), 0u);
  EXPECT_EQ(V.DesignButton(TViewMain::dcButtonCover)->Caption(), U->InCover ? "Opustit krytí  [B]" : "Krýt se  [B]  1 ABP");
  V.RunCommand("interact");
  EXPECT_EQ(V.DesignButton(TViewMain::dcButtonInteract)->Caption(), "Interakce  [5]  1 ABP");
  // Tab walks to another unit of the team on turn.
  EXPECT_TRUE(V.Press(InputKey({0, 0}, keyTab, "\t", {})));
  ASSERT_NE(B.Selected, nullptr);
  EXPECT_EQ(B.Selected->Team, B.CurrentTeam);
}

TEST_F(GameBattleView, FencePiecesFollowTheirNeighbours) {
  test::RegisterViewsServices();
  for (std::string_view File : TerrainPieceFiles)
    Data.Write("models/terrain/fantasy/" + std::string(File) + ".gltf",
               test::QuadGltf({-0.5f, 0, -0.5f}, {0.5f, 0.1f, 0.5f}, {0.5f, 0.5f, 0.5f, 1}));
  TViewMain& V = *StartBattleView({});
  ASSERT_TRUE(V.ModelsAvailable());
  const TGridMap& M = *V.Map();
  struct TCase {
    int32_t X, Y;
    int32_t Plain, Turned;  // fence pieces unrotated and rotated a quarter turn
  };
  // Fences north and east; west and east (a door east); north and south.
  for (const TCase& C : {TCase{19, 6, 1, 1}, TCase{20, 6, 1, 0}, TCase{19, 4, 0, 1}}) {
    SCOPED_TRACE(std::to_string(C.X) + "," + std::to_string(C.Y));
    ASSERT_EQ(M.Cell(C.X, C.Y, 0).Kind, tkFence);
    const TTavrelTransform* Cell = V.CellModel(M.CellIndex(C.X, C.Y, 0));
    ASSERT_NE(Cell, nullptr);
    int32_t Plain = 0, Turned = 0;
    for (int32_t I = 0; I < Cell->Count(); ++I) {
      const TTavrelTransform* Piece = Cell->Items(I);
      if (Piece->Tag() != tpFence + 1) continue;
      ++(Piece->Rotation().W != 0 ? Turned : Plain);
    }
    EXPECT_EQ(Plain, C.Plain);
    EXPECT_EQ(Turned, C.Turned);
  }
}

// With tiles, a wall between the camera and the unit shows its see-through variant, and the
// overlays' tiles and tints stand on the cell.
TEST_F(GameBattleView, TilesOfTheCellsFollowTheirFlags) {
  test::RegisterViewsServices();
  for (std::string_view File : TerrainPieceFiles)
    Data.Write("models/terrain/fantasy/" + std::string(File) + ".gltf",
               test::QuadGltf({-0.5f, 0, -0.5f}, {0.5f, 0.1f, 0.5f}, {0.5f, 0.5f, 0.5f, 1}));
  TViewMain& V = *StartBattleView({"--ai-teams", "0"});
  FinishLoading();
  ASSERT_TRUE(V.ModelsAvailable());
  const TGridMap& M = *V.Map();
  TBattle& B = *V.Battle();
  TTacticalUnit* U = nullptr;
  for (const auto& Unit : B.Units)
    if (Unit->Team == B.ViewTeam && !U) U = Unit.get();
  ASSERT_NE(U, nullptr);
  U->X = 2;
  U->Y = 5;
  U->Floor = 0;
  U->Root()->SetTranslation(GridToWorld(2, 5, 0));
  U->Root()->SetExists(true);
  B.Selected = B.CurrentUnit = U;
  const int32_t Wall = M.CellIndex(3, 5, 0);
  const auto WallScene = [&]() -> TTavrelTransform* {
    TTavrelTransform* Cell = V.CellModel(Wall);
    for (int32_t I = 0; I < Cell->Count(); ++I)
      if (Cell->Items(I)->Tag() == tpWall + 1) return Cell->Items(I)->Items(0);
    return nullptr;
  };
  TOrbitCamera& C = *V.Camera();
  // The tile of the wall seen from the other side: the variant of its exploration and of its
  // neighbours' (which team plays first, and so what it sees, is the battle's random choice).
  C.SetState({2, 0, 5}, -1.5707964f, 0.5f, 6);
  V.UpdateCutaway();
  ASSERT_FALSE(V.CutAway(Wall));
  TTavrelTransform* const Uncut = WallScene();
  ASSERT_NE(Uncut, nullptr);
  EXPECT_NE(Uncut, V.TerrainModels()->ModelFor(tpWall, 2));
  C.SetState({2, 0, 5}, 1.5707964f, 0.5f, 6);
  V.UpdateCutaway();
  ASSERT_TRUE(V.CutAway(Wall));
  EXPECT_EQ(WallScene(), V.TerrainModels()->ModelFor(tpWall, 2));
  C.SetState({2, 0, 5}, -1.5707964f, 0.5f, 6);
  V.UpdateCutaway();
  EXPECT_FALSE(V.CutAway(Wall));
  EXPECT_EQ(WallScene(), Uncut);
  // The marker frames the unit on turn.
  V.RefreshAfterAction();
  ASSERT_NE(V.CurrentMarker(), nullptr);
  EXPECT_TRUE(V.CurrentMarker()->Exists());
  EXPECT_FLOAT_EQ(V.CurrentMarker()->Translation().X, 2);
  EXPECT_FLOAT_EQ(V.CurrentMarker()->Translation().Z, 5);
  EXPECT_EQ(V.CurrentMarker()->Count(), 4);
  // An overlay tile and a tint on a floor cell (the overlays may have marked it already), then
  // both hidden.
  const int32_t Floor = M.CellIndex(2, 5, 0);
  V.TerrainModels()->SetOverlayColor(3, {0, 1, 0}, 0.5f);
  V.SetCellOverlay(Floor, 3);
  V.SetCellTint(Floor, {1, 0, 0, 1});
  TTavrelTransform* Overlay = nullptr;
  TTavrelBox* Tint = nullptr;
  for (int32_t I = 0; I < V.CellModel(Floor)->Count(); ++I) {
    TTavrelTransform* Item = V.CellModel(Floor)->Items(I);
    if (auto* Box = dynamic_cast<TTavrelBox*>(Item)) {
      EXPECT_EQ(Tint, nullptr);
      Tint = Box;
    } else if (Item->Tag() == 0) {
      EXPECT_EQ(Overlay, nullptr);
      Overlay = Item;
    }
  }
  ASSERT_NE(Overlay, nullptr);
  EXPECT_TRUE(Overlay->Exists());
  ASSERT_EQ(Overlay->Count(), 1);
  EXPECT_EQ(Overlay->Items(0), V.TerrainModels()->OverlayTile(3));
  ASSERT_NE(Tint, nullptr);
  EXPECT_FLOAT_EQ(Tint->Color().W, 0.65f);
  V.SetCellOverlay(Floor, 0);
  EXPECT_FALSE(Overlay->Exists());
  EXPECT_FALSE(Tint->Exists());
}

TEST(GameViewMainLog, KeepsTheNewestLinesAndMarksRulesTexts) {
  TViewMain View(nullptr);
  for (int32_t I = 1; I <= TViewMain::MaxLogLines + 1; ++I) View.AddLog("řádek " + std::to_string(I));
  ASSERT_EQ(View.LogLines().Count(), TViewMain::MaxLogLines);
  EXPECT_EQ(View.LogLines()[0], "řádek 2");
  View.AddRulesText("  Hod: 7\n\n   \nCíl: 9  \n");
  ASSERT_EQ(View.LogLines().Count(), TViewMain::MaxLogLines);
  EXPECT_EQ(View.LogLines()[TViewMain::MaxLogLines - 2], "\x01Hod: 7");
  EXPECT_EQ(View.LogLines()[TViewMain::MaxLogLines - 1], "\x01" "Cíl: 9");
  EXPECT_EQ(View.LogLines()[0], "řádek 4");
}

TEST(GameStartOptions, ResetKeepsTheGeneratorEraTeamAndTier) {
  TStartOptions& O = StartOptions();
  O.GeneratedMap = std::make_unique<TTavrelStringList>();
  O.MapFile = "a.txt";
  O.LoadFile = "save.json";
  O.MapSeed = 5;
  O.GenParams.Width = 40;
  O.Era = 2;
  O.Team = std::make_unique<TOwnedList<TCharacter>>();
  ResetStartOptions();
  EXPECT_EQ(O.GeneratedMap, nullptr);
  EXPECT_TRUE(O.MapFile.empty());
  EXPECT_TRUE(O.LoadFile.empty());
  EXPECT_EQ(O.MapSeed, 0u);
  EXPECT_EQ(O.GenParams.Width, 40);
  EXPECT_EQ(O.Era, 2);
  EXPECT_NE(O.Team, nullptr);
  EXPECT_EQ(O.Tier, "pokrocily");
  FreeTeam();
  EXPECT_EQ(O.Team, nullptr);
  DefaultMapGenParams(O.GenParams);
  O.Era = 0;
  // Without hooks the requests do nothing.
  RequestQuit();
  RequestScreenshot("x.png");
}

TEST(GameStartOptions, GeneratorSizeFromTheCommandLine) {
  // Sizes beyond the menu's ranges are clamped; a side that does not parse takes the default.
  const std::tuple<std::vector<std::string>, int32_t, int32_t> Cases[] = {
      {{"--gen-size", "40x25"}, 40, 25},       {{"--gen-size", "100000x100000"}, 120, 90},
      {{"--gen-size", "2x1"}, 16, 12},         {{"--gen-size", "x30"}, 28, 30},
      {{"--gen-size", "50xabc"}, 50, 18},      {{"--gen-size", "40"}, 33, 22},
      {{"--gen-size", "40X25"}, 33, 22},       {{"--gen-size"}, 33, 22},
      {{"--gen-size", "-5x99999999999"}, 16, 18}};
  for (const auto& [Options, W, H] : Cases) {
    SCOPED_TRACE(::testing::PrintToString(Options));
    test::TParametersScope Scope({});
    for (const std::string& O : Options) Parameters().Add(O);
    TMapGenParams P;
    P.Width = 33;
    P.Height = 22;
    ApplyGenSizeOption(P);
    EXPECT_EQ(P.Width, W);
    EXPECT_EQ(P.Height, H);
  }
}

TEST(GameStartOptions, RunsThatEndByThemselves) {
  tavrel::testing::TTempDir Dir;
  tavrel::testing::WriteFile(Dir / "quits.json", R"({"steps": [{"do":"wait"},{"do":"key","key":"Ctrl+Q"}]})");
  // A caption that says "quit", or Q alone, ends nothing; neither does a script that is no script.
  tavrel::testing::WriteFile(Dir / "plays.json", R"([{"do":"caption","text":"quit"},{"do":"key","key":"q"}])");
  tavrel::testing::WriteFile(Dir / "broken.json", R"([{"do":"key","key":"ctrl+q"})");
  const std::pair<std::vector<std::string>, bool> Cases[] = {
      {{}, false},
      {{"--no-such-option"}, false},
      {{"--screenshot", "a.png"}, true},
      {{"--screenshot-menu", "a.png"}, true},
      {{"--screenshot-loading", "a.png"}, true},
      {{"--record", "frames"}, true},
      {{"--bench", "5"}, true},
      {{"--dump-save", "f.json"}, true},
      {{"--screenshot"}, false},  // the value is missing
      {{"--demo", Dir / "quits.json"}, true},
      {{"--demo", Dir / "plays.json"}, false},
      {{"--demo", Dir / "missing.json"}, false},
      {{"--demo", Dir / "broken.json"}, false},
  };
  for (const auto& [Options, Ends] : Cases) {
    SCOPED_TRACE(::testing::PrintToString(Options));
    test::TParametersScope Scope({});
    for (const std::string& O : Options) Parameters().Add(O);
    EXPECT_EQ(RunEndsByItself(), Ends);
  }
}

}  // namespace
}  // namespace quillan
