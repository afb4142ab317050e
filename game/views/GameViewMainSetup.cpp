// The battle view's set-up: the map from the start options or a saved game, the battle with the
// command line's settings, the AI, the units, the 3D world (viewport, lights, ground, floors,
// terrain from the era's tiles or from coloured boxes), the camera and the loading screen that
// builds the units' models and prepares the world one object per frame.
#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelUtils.h"
#include "game/battle/GameAIControl.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameCamera.h"
#include "game/battle/GameGrid.h"
#include "game/battle/GameMapGen.h"
#include "game/battle/GameSave.h"
#include "game/battle/GameUnits.h"
#include "game/battle/GameVision.h"
#include "game/rules/DorvekData.h"
#include "game/views/GameEffects.h"
#include "game/views/GameFogView.h"
#include "game/views/GameLoading.h"
#include "game/views/GameObjectsView.h"
#include "game/views/GameLook.h"
#include "game/views/GameResult.h"
#include "game/views/GameStartOptions.h"
#include "game/views/GameStartup.h"
#include "game/views/GameTerrain.h"
#include "game/views/GameViewMain.h"
#include "render/TavrelLights.h"
#include "render/TavrelPrimitives.h"
#include "render/TavrelScene.h"
#include "transform/TavrelTransform.h"
#include "viewport/TavrelViewport.h"

namespace quillan {

using namespace tavrel;

namespace {

// Taken when the start options name no map, and also after a failed load that leaves no other map
// to play.
constexpr const char* DefaultMapUrl = "tavrel-data:/maps/map02.txt";
// The viewport and the ground plane start with this colour; after SetupLook the ground takes over
// whatever background the viewport then has.
const TTavrelColor ViewBackground{0.09f, 0.10f, 0.13f, 1.0f};
const TTavrelColor WallColour{0.3f, 0.31f, 0.36f, 1};
constexpr float DegToRad = 3.14159265358979323846f / 180.0f;

// The viewport of the battle: it prepares one world object at a time for the loading screen.
class TBattleViewport : public TTavrelViewport {
 public:
  explicit TBattleViewport(TComponent* Owner) : TTavrelViewport(Owner) {}
  // LoadingStepRun casts FViewport to this class to reach the method, so BuildWorld has to create
  // the viewport as a TBattleViewport.
  void PrepareOne(TTavrelTransform* Item) { PrepareResources(Item, {prRenderSelf, prRenderClones, prBackground}); }
};

bool IsDoorKind(TTerrainKind K) { return K == tkDoorClosed || K == tkDoorOpen; }

// The cells of a floor hang in squares of 16 x 16 cells under the floor's root (each square a
// transform without a placement of its own), so that no transform holds thousands of children:
// adding or freeing a child walks its parent's lists, and one parent of all n cells would make a
// map build and free in n * n steps.
class TCellGroups {
 public:
  static constexpr int32_t Side = 16;
  // Rounds up, so a partly filled square at the edge still gets a place: a width of 40 gives (40 +
  // 15) / 16 = 3 columns. The squares belong to FOwner and outlive this helper.
  TCellGroups(TComponent* Owner, TTavrelTransform* Root, int32_t Width, int32_t Height)
      : FOwner(Owner), FRoot(Root), FColumns((Width + Side - 1) / Side),
        FGroups(static_cast<size_t>(FColumns) * static_cast<size_t>((Height + Side - 1) / Side), nullptr) {}
  // Makes a square when its first cell arrives, so an area of void cells adds no transform. With 3
  // columns, cell (20, 35) falls into entry 2 * 3 + 1 = 7. The entry is held by reference, so the
  // new square is stored in the table.
  TTavrelTransform* For(int32_t X, int32_t Y) {
    TTavrelTransform*& G =
        FGroups[static_cast<size_t>(Y / Side) * static_cast<size_t>(FColumns) + static_cast<size_t>(X / Side)];
    if (!G) {
      G = new TTavrelTransform(FOwner);
      FRoot->Add(G);
    }
    return G;
  }

 private:
  TComponent* FOwner;
  TTavrelTransform* FRoot;
  int32_t FColumns;
  std::vector<TTavrelTransform*> FGroups;
};

}  // namespace

// The box belongs to FBattleOwner and goes with it, so callers keep a plain pointer and do not
// delete it. It can stay unpickable because PickCell works with planes and the grid, not with the
// boxes.
TTavrelBox* TViewMain::AddBox(TTavrelTransform* Parent, const TVector3& Size, const TVector3& Centre,
                              const TTavrelColor& Colour) {
  auto* Box = new TTavrelBox(FBattleOwner);
  Box->SetSize(Size);
  Box->SetTranslation(Centre);
  Box->SetMaterial(pmUnlit);
  Box->SetColor(Colour);
  Box->SetPickable(false);
  Parent->Add(Box);
  return Box;
}

// Starts from a saved game or, when there is none or it fails, from a map. Both ways build the
// world before the units, because the units need the viewport's items as their parent, and both
// end with the map, battle and AI controller held by this view.
void TViewMain::StartBattle() {
  // Made first, since the viewport, the lights, the terrain and the loading screen all take it as
  // their owner.
  FBattleOwner = new TComponent(GetFreeAtStop());
  ClearLog();
  FLastSelected = FLastCurrent = nullptr;
  FLastSelectedFloor = -1;
  FCamera = std::make_unique<TOrbitCamera>();
  TStartOptions& SO = StartOptions();

  // A saved game: read and restored in one go; whatever fails, the battle starts afresh.
  FLoadedSave = false;
  FHasSavedLook = false;
  if (!SO.LoadFile.empty()) {
    try {
      const TDorvekJson Document = LoadSaveFile(SO.LoadFile);
      TSavedLook Look;
      // The saved look is read before the restore begins, because BuildWorld takes its seed and
      // time of day from these fields.
      FHasSavedLook = SavedLookFromJson(Document, Look);
      FSavedLookSeed = Look.Seed;
      FSavedLookTime = Look.Time;
      if (Document.contains("battle") && Document["battle"].is_object()) {
        // The era in the save replaces the chosen one. A save without it keeps the current era,
        // clamped to 0 to 3 so that it is a valid index.
        const std::string EraName = Document["battle"].value("era", std::string(EraIds[static_cast<size_t>(std::clamp(SO.Era, 0, 3))]));
        SO.Era = EraIndex(EraName);
      }
      TRestoreOptions Options;
      Options.Era = SO.Era;
      Options.AISeed = FAISeed;
      Options.Camera = FCamera.get();
      // Runs in the middle of the restore, when map and battle exist but the units do not. The
      // view's own FMap and FBattle are still empty then, so BuildWorld and SetupBattle have to
      // work through FMapRef and FBattleRef.
      Options.OnBattleMade = [this](TRestoredBattle& R, TComponent*& Owner, TTavrelTransform*& Parent) {
        FMapRef = R.Map.get();
        FBattleRef = R.Battle.get();
        BuildWorld();
        SetupBattle(*R.Battle);
        Owner = FBattleOwner;
        Parent = FViewport->Items();
      };
      // Runs once the units exist: the loading screen, the debug pile and the "unit" form of the
      // camera option all need them.
      Options.OnUnitsMade = [this](TRestoredBattle& R) {
        FAIRef = R.AI.get();
        BeginLoading();
        ApplyDebugPileOption();
        ApplyCameraOption();
        MakePresentation();
      };
      TRestoredBattle R = RestoreSavedBattle(Document, Options);
      // Moving a unique_ptr does not move the object it holds, so the references set during the
      // restore stay valid.
      FMap = std::move(R.Map);
      FBattle = std::move(R.Battle);
      FAIController = std::move(R.AI);
      FAIRef = FAIController.get();
      InstallAICallbacks();
      ShowFloor(R.Level);
      FLoadedSave = true;
    } catch (const std::exception& E) {
      // What the restore built is gone with it; so goes the world made for it.
      FreeBattle();
      // FreeBattle has removed the owner and the camera too, and the fresh start below needs both.
      FBattleOwner = new TComponent(GetFreeAtStop());
      FCamera = std::make_unique<TOrbitCamera>();
      ClearLog();
      FHasSavedLook = false;
      ReportLoadFailure(E.what());
      // Forgetting the file keeps a later start from trying the same save again. The default map
      // steps in only when neither a generated map nor a map file was chosen.
      SO.LoadFile.clear();
      if (!SO.GeneratedMap && SO.MapFile.empty()) SO.MapFile = DefaultMapUrl;
    }
  }

  if (!FLoadedSave) {
    FMap = std::make_unique<TGridMap>();
    if (SO.GeneratedMap) {
      FMap->LoadFromLines(*SO.GeneratedMap);
    } else {
      const std::string Url = SO.MapFile.empty() ? std::string(DefaultMapUrl) : SO.MapFile;
      try {
        FMap->LoadFromFile(Url);
        CheckBattleMap(*FMap);
      } catch (const std::exception& E) {
        // No battle: the next update takes the player back to the menu with the message (or
        // ends a run that was to end by itself). A "--map" that failed is not taken again.
        FStartProblem = MapReadProblem(Url, E);
        if (Url == FMapOption) FRejectedMapOption = Url;
        SO.MapFile.clear();
        FMap.reset();
        // FMap and FBattle are empty here, so the return must skip everything below, which uses
        // both without a test.
        return;
      }
    }
    FMapRef = FMap.get();
    BuildWorld();
    FBattle = std::make_unique<TBattle>(FMap.get());
    FBattleRef = FBattle.get();
    SetupBattle(*FBattle);
    // A given seed of 0 means none was chosen. The added one keeps a random draw of 0 from
    // producing that value.
    const uint32_t Seed =
        FAISeed != 0 ? FAISeed : static_cast<uint32_t>(GameRandomBelow(2147483647)) + 1;
    FAIController = std::make_unique<TAIController>(FBattle.get(), "tavrel-data:/ai/behaviors.json", Seed);
    FAIRef = FAIController.get();
    InstallAICallbacks();
    // Spawning follows SetupBattle, so the era, team and tier are already set in the battle when
    // the units are made.
    FBattle->SpawnFromMap(FBattleOwner, FViewport->Items());
    BeginLoading();
    ApplyDebugPileOption();
    ApplyCameraOption();
    // The agents are set up after SpawnFromMap, when the battle has its units.
    FAIController->SetupAgents();
    MakePresentation();
    ShowFloor(0);
  }

  if (SO.MapSeed != 0) AddLog(Format("Náhodná mapa %dx%d, semínko mapy %u.", FMap->Width, FMap->Height, SO.MapSeed));
  AddLog("Denní doba: " + std::string(TimeOfDayCaptions[static_cast<size_t>(CurrentTimeOfDay)]) + ".");

  // The state is written before exploration or a first round begins, and the return leaves the
  // battle unstarted. Loading such a file therefore takes the StartExploration way below.
  if (!FDumpSaveFile.empty()) {
    const TSavedLook Look = CurrentLook();
    SaveGameToFile(FDumpSaveFile, *FMap, *FBattle, FAIController.get(), FShownFloor, FCamera.get(), &Look);
    LogWrite("Demo", "Výchozí stav uložen do " + FDumpSaveFile);
    return;
  }
  StartDemo();
  BattleChanged();
  // A saved battle that never began (the first state that "--dump-save" writes) begins as a new
  // one would: it explores, or opens its first round with the state's own settings.
  if (!FLoadedSave || !FBattle->Started) {
    FBattle->StartExploration();
  } else if (FBattle->IsAITurn() && !FAIController->Active) {
    // A battle saved during an AI turn comes back with a controller that may be idle; without this
    // start nobody would carry that turn on.
    FAIController->StartTurn();
  }
  // A second pass, because starting the battle or the AI's turn can change the current unit and
  // what is visible since the first one.
  BattleChanged();
}

// Step 6 to 8 of the set-up: callbacks, the command line's settings, the lighting, the AI teams.
void TViewMain::SetupBattle(TBattle& B) {
  B.OnChange = TBattleEvent(this, &TViewMain::OnBattleChange);
  B.OnMessage = TBattleTextEvent(this, &TViewMain::AddLog);
  B.OnRulesText = TBattleTextEvent(this, &TViewMain::AddRulesText);
  B.OnOpenContainer = TBattleObjectEvent(this, &TViewMain::OnOpenContainer);
  // Needs the viewport, so BuildWorld must have run. The effects belong to FBattleOwner, and
  // FreeBattle only clears this pointer.
  FEffects = new TBattleEffects(FBattleOwner, FViewport->Items());
  FEffects->Attach(B);
  const TStartOptions& SO = StartOptions();
  B.Era = SO.Era;
  B.ExploreStart = !OptionPresent("--combat");
  if (FNoFog) B.SetFogOfWar(false);
  // The battle gets a plain pointer; the start options keep the ownership of the prepared team.
  B.PreparedTeam = SO.Team.get();
  B.CharacterTier = SO.Tier;
  B.Seed = 0;
  B.SetLighting(DarknessOfTime(CurrentTimeOfDay), LightPoints);
  // Each team is looked up by its digit in the option's text: "13" gives teams 1 and 3 to the AI
  // and takes it from team 2. Without the option the battle's own setting stays.
  if (FAITeamsGiven)
    for (int32_t Team = 1; Team <= MaxTeam; ++Team)
      B.TeamAI[static_cast<size_t>(Team)] = FAITeams.find(static_cast<char>('0' + Team)) != std::string::npos;
}

// Both ways through StartBattle call this after FAIController is filled, since a restored
// controller arrives without this view's callbacks being set here.
void TViewMain::InstallAICallbacks() {
  if (!FAIController) return;
  FAIController->OnMessage = TAIControllerTextEvent(this, &TViewMain::AddLog);
  FAIController->OnChanged = TAIControllerEvent(this, &TViewMain::OnAIActor);
  // Any other name, including an empty one, leaves the difficulty the controller already has.
  if (FAIDifficultyName == "easy")
    FAIController->SetDifficulty(0);
  else if (FAIDifficultyName == "hard")
    FAIController->SetDifficulty(2);
}

// The map-object visuals and the fog sheets, once the units stand.
void TViewMain::MakePresentation() {
  // The object visuals are freed and made anew while the battle runs: an owner of their own
  // keeps the removal of one from reaching every cell of the terrain.
  FObjectVisuals = std::make_unique<TObjectVisuals>(new TComponent(FBattleOwner), FMapRef, FBattleRef,
                                                    FTerrainModels.get(), FFloorRoots, WallColour);
  // The background colour is read after BuildWorld, whose SetupLook may have changed it, so that
  // the fog matches the final one.
  FFogOverlay = std::make_unique<TFogOverlay>(FBattleOwner, FMapRef, FFloorRoots, FViewport->BackgroundColor());
  FHighlighted.assign(CellCount(), 0);
}

// --debug-pile: a pile "Ladění" three cells east of the player's first living unit, with one of
// each of these items that the rules know.
void TViewMain::ApplyDebugPileOption() {
  if (!OptionPresent("--debug-pile") || !FBattleRef || !FBattleRef->Objects || !FMapRef) return;
  const TDorvekDB* Db = DorvekDB();
  for (const auto& U : FBattleRef->Units) {
    if (U->Team != 1 || !U->IsAlive()) continue;
    const int32_t X = U->X + 3;
    // Only the first living unit is considered. If the cell three to its east is off the map, no
    // pile is made and no other unit is tried.
    if (!FMapRef->InBounds(X, U->Y, U->Floor)) return;
    TMapObject* Pile = FBattleRef->Objects->GetOrCreatePile(X, U->Y, U->Floor, "Ladění");
    // An item missing from the rules is skipped; without a rules database the pile stays empty.
    for (const char* Id : {"ak47", "maly_stit", "lektvar_sily"})
      if (const TItemDef* Def = Db ? Db->FindItem(Id) : nullptr)
        FBattleRef->Objects->PutItem(Pile, TInventoryItem::CreateFor(Def, 1, false));
    return;
  }
}

// Accepts two forms and ignores any other number of parts. "unit" with three numbers looks at the
// first living unit of team 1. Five numbers give the place first: "10,12,35,60,20" looks at (10,
// 0, 12) and passes 35, 60 and 20 on to SetView.
void TViewMain::ApplyCameraOption() {
  if (FCameraSpec.empty() || !FCamera) return;
  const std::unique_ptr<TTavrelStringList> List = SplitString(FCameraSpec, ',');
  const TTavrelStringList& Parts = *List;
  auto Number = [&Parts](int32_t I) { return static_cast<float>(StrToFloatWithDot(Trim(Parts[I]))); };
  if (Parts.Count() == 4 && Parts[0] == "unit") {
    for (const auto& U : FBattleRef->Units)
      if (U->Team == 1 && U->IsAlive()) {
        FCamera->SetView(GridToWorld(U->X, U->Y, U->Floor), Number(1), Number(2), Number(3));
        break;
      }
  } else if (Parts.Count() == 5) {
    FCamera->SetView({Number(0), 0, Number(1)}, Number(2), Number(3), Number(4));
  }
}

// Each factor is widened before multiplying, so a large map does not overflow 32-bit arithmetic.
// Without a map the answer is 0.
size_t TViewMain::CellCount() const {
  return FMapRef ? static_cast<size_t>(FMapRef->Width) * static_cast<size_t>(FMapRef->Height) *
                       static_cast<size_t>(FMapRef->Floors)
                 : 0;
}

// Builds the viewport, lights, ground, floors and terrain and sets the camera's first view. It
// needs FMapRef, FBattleOwner and FCamera, and leaves the units to the caller.
void TViewMain::BuildWorld() {
  const TGridMap& M = *FMapRef;
  const uint32_t W = static_cast<uint32_t>(M.Width), H = static_cast<uint32_t>(M.Height);
  // The seed comes from the saved look, then from the map's seed, then from its size: 20 by 10
  // gives 158380 + 1047290 = 1205670. The same map thus looks the same each time, and unsigned
  // arithmetic makes an overflow wrap harmlessly.
  FVisualSeed = FHasSavedLook            ? FSavedLookSeed
                : StartOptions().MapSeed != 0 ? StartOptions().MapSeed
                                              : W * 7919u + H * 104729u;
  FViewport = new TBattleViewport(FBattleOwner);
  FViewport->SetFullSize(true);
  FViewport->SetBackgroundColor(ViewBackground);
  InsertBack(FViewport);
  TTavrelRootTransform* World = FViewport->Items();
  FSun = new TTavrelDirectionalLight(FBattleOwner);
  FSun->SetDirection({-0.5f, -1, -0.7f});
  FSun->SetIntensity(2.5f);
  World->Add(FSun);
  FFill = new TTavrelDirectionalLight(FBattleOwner);
  FFill->SetDirection({0.6f, -0.5f, 0.5f});
  FFill->SetIntensity(0.8f);
  World->Add(FFill);
  FGround = new TTavrelPlane(FBattleOwner);
  FGround->SetAxis(1);
  // The plane reaches six cells beyond the map on every side. Its centre is (Width - 1) / 2
  // because cell 0 is centred on 0: with 20 columns it lies at 9.5 and the plane spans -6.5 to
  // 25.5.
  FGround->SetSize({static_cast<float>(M.Width + 12), static_cast<float>(M.Height + 12)});
  FGround->SetTranslation({(M.Width - 1) / 2.0f, -0.15f, (M.Height - 1) / 2.0f});
  FGround->SetMaterial(pmUnlit);
  FGround->SetColor(ViewBackground);
  FGround->SetPickable(false);
  World->Add(FGround);
  FFloorRoots.clear();
  // A root's place in the vector is its floor number; ShowFloor and the terrain builders index it
  // that way.
  for (int32_t F = 0; F < M.Floors; ++F) {
    auto* Root = new TTavrelTransform(FBattleOwner);
    World->Add(Root);
    FFloorRoots.push_back(Root);
  }
  // This call decides FModelsAvailable, which the light intensities and SetupLook below depend on.
  BuildCellVisuals();
  if (FModelsAvailable) {
    FSun->SetIntensity(1.6f);
    FFill->SetIntensity(0.55f);
  }
  // A restored battle keeps the time of day it was saved with (a save that kept none: the seed).
  TTimeOfDay Time = tdAfternoon;
  // A saved name that is not recognised is treated like a missing one, and the seed decides.
  if (!FHasSavedLook || !TimeOfDayFromName(FSavedLookTime, Time)) Time = TimeOfDayFromSeed(FVisualSeed);
  SetupLook(FViewport, FSun, FFill, FModelsAvailable, Time);
  // Repeated after SetupLook so that the ground keeps merging with the background and its edge
  // does not show.
  FGround->SetColor(FViewport->BackgroundColor());
  SetupLighting(FBattleOwner, World, M, StartOptions().Era, FVisualSeed);
  // The view starts over the middle of the map at a distance that grows with its longer side: a
  // map of 40 by 30 cells gives 0.95 * 40 = 38.
  FCamera->SetView({(M.Width - 1) / 2.0f, 0, (M.Height - 1) / 2.0f}, 35, 60,
                   0.95f * static_cast<float>(std::max(M.Width, M.Height)));
  FCamera->SetLimits({-1, -1}, {static_cast<float>(M.Width), static_cast<float>(M.Height)});
  FCamera->Update(1.0f, FViewport->Camera());
}

// Gives every per-cell array one entry per cell, then fills either the models or the coloured
// boxes. Void cells keep null entries, and so do the arrays of the way not taken, so readers must
// test the pointers.
void TViewMain::BuildCellVisuals() {
  const TGridMap& M = *FMapRef;
  const size_t N = CellCount();
  FCellBoxes.assign(N, nullptr);
  FCellColors.assign(N, TTavrelColor{0, 0, 0, 0});
  FDoorClosed.assign(N, nullptr);
  FDoorOpen.assign(N, nullptr);
  FStairs.assign(N, nullptr);
  FCellModels.assign(N, nullptr);
  FCutAway.assign(N, 0);
  FSeenBySelected.assign(N, 0);
  FHighlighted.assign(N, 0);
  FExplored.assign(N, 0);
  FOverlayHolders.assign(N, nullptr);
  FTintBoxes.assign(N, nullptr);
  FTerrainModels = std::make_unique<TTerrainModels>(FBattleOwner, StartOptions().Era);
  FModelsAvailable = FTerrainModels->Available;
  FViewport->SetDynamicBatching(FModelsAvailable);
  if (FModelsAvailable) {
    static const struct {
      TTavrelColorRGB Colour;
      float Alpha;
    } Overlays[11] = {{{1.0f, 0.95f, 0.75f}, 0.14f}, {{0.2f, 0.36f, 0.85f}, 0.24f}, {{0.35f, 0.58f, 1.0f}, 0.24f},
                      {{0.25f, 0.85f, 0.4f}, 0.4f},  {{1.0f, 0.55f, 0.15f}, 0.4f},  {{1.0f, 0.65f, 0.2f}, 0.4f},
                      {{0.35f, 0.85f, 0.95f}, 0.4f}, {{0.35f, 0.9f, 0.5f}, 0.35f},  {{0.95f, 0.25f, 0.25f}, 0.6f},
                      {{0.85f, 0.3f, 0.25f}, 0.5f},  {{0.95f, 0.85f, 0.3f}, 0.6f}};
    // Tile numbers start at 1, because SetCellOverlay takes 0 as no overlay.
    for (int32_t I = 0; I < 11; ++I) FTerrainModels->SetOverlayColor(I + 1, Overlays[I].Colour, Overlays[I].Alpha);
    BuildCellModels();
    return;
  }
  for (int32_t F = 0; F < M.Floors; ++F) {
    TCellGroups Groups(FBattleOwner, FFloorRoots[static_cast<size_t>(F)], M.Width, M.Height);
    for (int32_t Y = 0; Y < M.Height; ++Y)
      for (int32_t X = 0; X < M.Width; ++X) {
        const TTerrainKind Kind = M.Cell(X, Y, F).Kind;
        if (Kind == tkVoid) continue;
        const auto I = static_cast<size_t>(CellIndexOf(X, Y, F));
        TTavrelColor Base = (X + Y) % 2 != 0 ? TTavrelColor{0.58f, 0.58f, 0.54f, 1} : TTavrelColor{0.52f, 0.52f, 0.48f, 1};
        // Upper floors are mixed half and half with a lighter, warmer tone: the red part 0.58
        // becomes (0.58 + 0.7) / 2 = 0.64.
        if (F > 0) Base = {(Base.X + 0.7f) / 2, (Base.Y + 0.68f) / 2, (Base.Z + 0.6f) / 2, 1};
        // A flat tile 0.1 high centred at -0.05 has its top exactly at the floor's height. The
        // other kinds below also start at -0.1, so a wall 2 high centred at 0.9 ends at 1.9.
        TVector3 Size{0.96f, 0.1f, 0.96f};
        float Height = -0.05f;
        TTavrelColor Colour = Base;
        switch (Kind) {
          case tkRough:
            Size = {0.96f, 0.16f, 0.96f};
            Height = -0.02f;
            Colour = {0.5f, 0.4f, 0.26f, 1};
            break;
          case tkWall:
            Size = {1, 2, 1};
            Height = 0.9f;
            Colour = WallColour;
            break;
          case tkFence:
            Size = {0.9f, 0.9f, 0.9f};
            Height = 0.4f;
            Colour = {0.42f, 0.52f, 0.28f, 1};
            break;
          case tkStairs:
            Colour = {0.62f, 0.5f, 0.32f, 1};
            break;
          default:
            break;
        }
        TTavrelTransform* Root = Groups.For(X, Y);
        const float Base2 = 2.0f * static_cast<float>(F);
        FCellBoxes[I] = AddBox(Root, Size, {static_cast<float>(X), Base2 + Height, static_cast<float>(Y)}, Colour);
        // Kept so that SetCutAway can restore the colour after fading the box.
        FCellColors[I] = Colour;
        if (Kind == tkStairs) {
          auto* Group = new TTavrelTransform(FBattleOwner);
          Root->Add(Group);
          // Three steps, each 0.3 higher and 0.3 further along Z than the one before.
          const float Heights[3] = {0.24f, 0.54f, 0.84f}, Depths[3] = {-0.32f, -0.02f, 0.28f};
          for (int32_t S = 0; S < 3; ++S)
            AddBox(Group, {0.8f, 0.12f, 0.26f}, {static_cast<float>(X), Base2 + Heights[S], Y + Depths[S]},
                   {0.734f, 0.65f, 0.524f, 1});
          FStairs[I] = Group;
        } else if (IsDoorKind(Kind)) {
          const TTavrelColor Wood{0.55f, 0.38f, 0.22f, 1};
          // The closed leaf and the open post are both built at once over the cell's flat tile,
          // and UpdateDoors shows at most one of them. Opening a door during play thus creates
          // nothing.
          FDoorClosed[I] = AddBox(Root, {0.95f, 1.7f, 0.95f}, {static_cast<float>(X), Base2 + 0.8f, static_cast<float>(Y)}, Wood);
          FDoorOpen[I] = AddBox(Root, {0.25f, 1.7f, 0.25f}, {X - 0.35f, Base2 + 0.8f, Y - 0.35f}, Wood);
        }
      }
  }
  UpdateDoors();
}

// Works floor by floor in two passes: a flood fill finds which cells lie outdoors, then each cell
// that is not void gets a transform holding its pieces. The first pass has to finish before the
// second chooses floor tiles.
void TViewMain::BuildCellModels() {
  const TGridMap& M = *FMapRef;
  // Fences join up with walls, doors and other fences, while a door is aligned by walls and doors
  // alone; hence two separate tests.
  const auto Blocks = [](TTerrainKind K) { return K == tkWall || K == tkFence || IsDoorKind(K); };
  const auto WallOrDoor = [](TTerrainKind K) { return K == tkWall || IsDoorKind(K); };
  for (int32_t F = 0; F < M.Floors; ++F) {
    // The outside: everything reachable from the 2-cell border ring without passing a wall,
    // a door, a window or a slit.
    std::vector<uint8_t> Outside(static_cast<size_t>(M.Width) * static_cast<size_t>(M.Height), 0);
    std::vector<int32_t> Queue;
    const auto Passable = [&M, F](int32_t X, int32_t Y) {
      const TTerrainKind K = M.Cell(X, Y, F).Kind;
      return K != tkWall && !IsDoorKind(K) && K != tkWindow && K != tkWindowBroken && K != tkSlit;
    };
    for (int32_t Y = 0; Y < M.Height; ++Y)
      for (int32_t X = 0; X < M.Width; ++X)
        if ((X < 2 || Y < 2 || X >= M.Width - 2 || Y >= M.Height - 2) && Passable(X, Y)) {
          // A cell is marked when it is queued, not when it is taken out, so none enters twice.
          // Cells are taken from the back, which changes the order of the visit but not the
          // result.
          Outside[static_cast<size_t>(Y * M.Width + X)] = 1;
          Queue.push_back(Y * M.Width + X);
        }
    while (!Queue.empty()) {
      const int32_t C = Queue.back();
      Queue.pop_back();
      const int32_t X = C % M.Width, Y = C / M.Width;
      const int32_t Steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
      for (const auto& S : Steps) {
        const int32_t NX = X + S[0], NY = Y + S[1];
        if (NX < 0 || NY < 0 || NX >= M.Width || NY >= M.Height) continue;
        const auto NI = static_cast<size_t>(NY * M.Width + NX);
        if (Outside[NI] || !Passable(NX, NY)) continue;
        Outside[NI] = 1;
        Queue.push_back(NY * M.Width + NX);
      }
    }
    TCellGroups Groups(FBattleOwner, FFloorRoots[static_cast<size_t>(F)], M.Width, M.Height);
    for (int32_t Y = 0; Y < M.Height; ++Y)
      for (int32_t X = 0; X < M.Width; ++X) {
        const TTerrainKind Kind = M.Cell(X, Y, F).Kind;
        if (Kind == tkVoid) continue;
        const auto I = static_cast<size_t>(CellIndexOf(X, Y, F));
        auto* Cell = new TTavrelTransform(FBattleOwner);
        Cell->SetTranslation({static_cast<float>(X), 2.0f * static_cast<float>(F), static_cast<float>(Y)});
        Groups.For(X, Y)->Add(Cell);
        FCellModels[I] = Cell;
        // Hangs a piece's model under a holder of its own, so that RefreshCellVariant can swap the
        // model and keep the rotation. Returns null when the tiles have no such model; for a door
        // that null ends up in FDoorClosed or FDoorOpen.
        const auto AddPiece = [this, Cell](TTerrainPiece Piece, bool Rotated) -> TTavrelTransform* {
          TTavrelScene* Scene = FTerrainModels->ModelFor(Piece, 0);
          if (!Scene) return nullptr;
          auto* Holder = new TTavrelTransform(FBattleOwner);
          if (Rotated) Holder->SetRotation({0, 1, 0, 3.14159265358979323846f / 2});
          Holder->Add(Scene);
          // The added one keeps piece number 0 apart from a tag of 0, which RefreshCellVariant
          // skips.
          Holder->SetTag(static_cast<int64_t>(Piece) + 1);
          Cell->Add(Holder);
          return Holder;
        };
        const auto FloorTile = [&] {
          // Turns two tiles in five by a fixed pattern, which breaks up the repetition and stays
          // the same on each build. Cell (1, 1) gives 20 % 5 = 0 and is turned; cell (1, 0) gives
          // 7 % 5 = 2 and is not.
          AddPiece(Outside[static_cast<size_t>(Y * M.Width + X)] ? tpFloor : tpFloorAlt, (7 * X + 13 * Y) % 5 < 2);
        };
        // At the map's edge this asks for cells outside it, such as X - 1 = -1, so KindAt has to
        // accept them.
        const bool NorthSouth = Blocks(M.KindAt(X, Y - 1, F)) || Blocks(M.KindAt(X, Y + 1, F));
        const bool WestEast = Blocks(M.KindAt(X - 1, Y, F)) || Blocks(M.KindAt(X + 1, Y, F));
        switch (Kind) {
          case tkRough: AddPiece(tpRough, false); break;
          case tkWall: AddPiece(tpWall, false); break;
          case tkStairs: AddPiece(tpStairs, false); break;
          case tkFence:
            FloorTile();
            // A fence with neighbours in both directions is a corner or a crossing and gets two
            // pieces at right angles. With neighbours only to the north or south it is turned, and
            // a lone fence is not.
            if (NorthSouth && WestEast) {
              AddPiece(tpFence, false);
              AddPiece(tpFence, true);
            } else {
              AddPiece(tpFence, NorthSouth);
            }
            break;
          case tkDoorClosed:
          case tkDoorOpen: {
            FloorTile();
            // A door is turned only when its wall runs clearly north to south; with walls on both
            // axes it keeps the unturned position.
            const bool Rotated = (WallOrDoor(M.KindAt(X, Y - 1, F)) || WallOrDoor(M.KindAt(X, Y + 1, F))) &&
                                 !WallOrDoor(M.KindAt(X - 1, Y, F)) && !WallOrDoor(M.KindAt(X + 1, Y, F));
            FDoorClosed[I] = AddPiece(tpDoorClosed, Rotated);
            FDoorOpen[I] = AddPiece(tpDoorOpen, Rotated);
            break;
          }
          default: FloorTile(); break;
        }
      }
    UpdateDoors();
  }
}

// Sets which half of each door exists from the map's present state, so it has to run after a door
// or the view of it changes; BattleChanged does so each time.
void TViewMain::UpdateDoors() {
  const TGridMap& M = *FMapRef;
  for (int32_t F = 0; F < M.Floors; ++F)
    for (int32_t Y = 0; Y < M.Height; ++Y)
      for (int32_t X = 0; X < M.Width; ++X) {
        const auto I = static_cast<size_t>(CellIndexOf(X, Y, F));
        // The entries are filled when the terrain is built, so a cell that was no door then is
        // passed over here.
        if (I >= FDoorClosed.size() || !FDoorClosed[I]) continue;
        const TTerrainKind Kind = M.Cell(X, Y, F).Kind;
        // A door in a hidden cell shows neither half, which keeps its state secret. While the
        // world is built for a new battle there is no battle to ask yet, and the doors count as
        // seen.
        const bool Shown = !FBattleRef || FBattleRef->CellVisibility(X, Y, F) != vsHidden;
        FDoorClosed[I]->SetExists(Shown && Kind == tkDoorClosed);
        if (FDoorOpen[I]) FDoorOpen[I]->SetExists(Shown && Kind == tkDoorOpen);
      }
}

// -----------------------------------------------------------------------------------------------
// The loading screen

void TViewMain::BeginLoading() {
  // A loading screen still there from an earlier call is replaced; deleting a null pointer does
  // nothing.
  delete FLoadingScreen;
  FLoadingScreen = new TLoadingScreen(FBattleOwner, this, FBattleRef ? FBattleRef->Era : StartOptions().Era);
  // Step 0 starts the loading; LoadingStepRun and FreeBattle set -1 when there is none.
  FLoadingStep = 0;
  FLoadingScreen->SetProgress(0, "Načítají se postavy…");
  // The loading screen covers the whole view: the world is not drawn beneath it. Every loading
  // step is a frame, one per unit and world object, and drawing a map of n cells in each of them
  // made the start of a battle cost units times cells.
  if (FViewport) FViewport->SetExists(false);
}

// A unit without a character gets the uniform of its kind alone, no portrait and the gender "m",
// which also fills in for a character whose gender is empty.
void TViewMain::BuildUnitModel(TTacticalUnit& Unit) {
  std::string Gender = "m", Uniform, Portrait;
  if (Unit.Character) {
    if (!Unit.Character->Gender.empty()) Gender = Unit.Character->Gender;
    Uniform = UniformForKind(Unit.Kind, Unit.Character->Archetype);
    Portrait = Unit.Character->Portrait;
  } else {
    Uniform = UniformForKind(Unit.Kind, "");
  }
  Unit.BuildModel(UnitModelUrl(Unit.Kind, FBattleRef->Era, Gender, Uniform, Portrait));
}

// Does one piece of work per call. With 6 units and 10 world items, steps 0 to 5 build and prepare
// units, 6 to 15 prepare the items, and step 16 finishes.
void TViewMain::LoadingStepRun() {
  auto* View = static_cast<TBattleViewport*>(FViewport);
  const int32_t U = static_cast<int32_t>(FBattle->Units.size());
  // Counted anew on each call, so the end of the loading moves if the number of world items
  // changes meanwhile.
  const int32_t R = static_cast<int32_t>(FViewport->Items()->Count());
  const int32_t S = FLoadingStep;
  if (S == 3 && !FScreenshotLoading.empty()) {
    RequestScreenshot(FScreenshotLoading);
    RequestQuit();
  }
  std::string Text = "Připravuje se grafika…";
  if (S < U) {
    TTacticalUnit& Unit = *FBattle->Units[static_cast<size_t>(S)];
    BuildUnitModel(Unit);
    if (Unit.Root()) View->PrepareOne(Unit.Root());
    // The text names the unit that comes next: with 6 units, step 0 writes 2 / 6 and step 4 writes
    // 6 / 6. The last unit's step already shows the graphics text.
    if (S + 2 <= U) Text = Format("Postavy %d / %d", S + 2, U);
  } else if (S < U + R) {
    View->PrepareOne(FViewport->Items()->Items(S - U));
  } else {
    FLoadingStep = -1;
    FLoadingScreen->Hide();
    // Undoes the hiding in BeginLoading; without it the world would stay undrawn after the loading
    // screen has gone.
    if (FViewport) FViewport->SetExists(true);
    BattleChanged();
    // BattleChanged may just have sent the camera towards the current unit; this ends that
    // movement before play begins.
    FCamera->StopFocus();
    if (!FScreenshotResult.empty()) {
      FBattle->SetWinner(FBattle->PlayerTeam);
      FResultScreen = new TResultScreen(FBattleOwner, this, *FBattle);
      FResultScreen->OnCommand = TResultCommandEvent(this, &TViewMain::ResultScreenCommand);
      // Handing the name over lets ScreenshotCountdown take the picture of the result screen at
      // its fifth update and end the run.
      FScreenshotFile = FScreenshotResult;
    }
    return;
  }
  FLoadingStep = S + 1;
  FLoadingScreen->SetProgress(static_cast<float>(FLoadingStep) / static_cast<float>(U + R), Text);
}

// Takes the battle down from the users to what they use, and can be called on a half-built battle,
// as StartBattle does after a failed load. Afterwards the view holds no battle, and FBattleOwner
// must be made again before anything is built.
void TViewMain::FreeBattle() {
  if (FResultScreen) {
    delete FResultScreen;
    FResultScreen = nullptr;
  }
  FResultDelay = 0;
  FreeDemo();
  if (FLoadingScreen) {
    delete FLoadingScreen;
    FLoadingScreen = nullptr;
  }
  FLoadingStep = -1;
  // The object visuals were given the map, the battle and the terrain models, so they go before
  // all three.
  FObjectVisuals.reset();
  FFogOverlay.reset();
  FHighlighted.clear();
  // The controller was built on the battle and the battle on the map, so they are released in that
  // order.
  FAIController.reset();
  FBattle.reset();
  FMap.reset();
  FCamera.reset();
  FAIRef = nullptr;
  FBattleRef = nullptr;
  FMapRef = nullptr;
  // These arrays hold plain pointers to components of FBattleOwner; clearing them frees nothing
  // but leaves no stale pointer behind when the owner goes.
  FCellBoxes.clear();
  FCellColors.clear();
  FDoorClosed.clear();
  FDoorOpen.clear();
  FStairs.clear();
  FCellModels.clear();
  FCutAway.clear();
  FSeenBySelected.clear();
  FExplored.clear();
  FOverlayHolders.clear();
  FTintBoxes.clear();
  FCurrentMarker = nullptr;
  FHoverUnit = nullptr;
  FHoverCell = {-1, -1, -1};
  FLastAIActor = nullptr;
  FPendingTeamBack = 0;
  ForgetPreviewObjects();
  FTerrainModels.reset();
  FFloorRoots.clear();
  FViewport = nullptr;
  FSun = FFill = nullptr;
  FGround = nullptr;
  FLastSelected = FLastCurrent = nullptr;
  FEffects = nullptr;
  // Deleting the owner frees the viewport, lights, boxes and other components still attached to
  // it. It comes last, after the objects that work with those components are gone.
  delete FBattleOwner;
  FBattleOwner = nullptr;
}

}  // namespace quillan
