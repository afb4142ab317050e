// The battle view in step with the battle: the reaction to battle changes, the shown floor, the
// cell under the pointer, the units' figures by what the viewing team sees, the doors, and the
// walls that turn see-through between the camera and the unit in focus.
#include <algorithm>
#include <cmath>

#include "base/TavrelFormat.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameCamera.h"
#include "game/battle/GameGrid.h"
#include "game/battle/GameUnits.h"
#include "game/battle/GameVision.h"
#include "game/views/GameBench.h"
#include "game/views/GameDemo.h"
#include "game/views/GameFogView.h"
#include "game/views/GameHud.h"
#include "game/views/GameInventory.h"
#include "game/views/GameLoot.h"
#include "game/views/GameMiniMap.h"
#include "game/views/GameObjectsView.h"
#include "game/views/GameStartOptions.h"
#include "game/views/GameTerrain.h"
#include "render/TavrelScene.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIShapes.h"
#include "game/views/GameViewMain.h"
#include "render/TavrelPrimitives.h"
#include "transform/TavrelTransform.h"
#include "viewport/TavrelViewport.h"

namespace quillan {

using namespace tavrel;

// Cells are numbered floor by floor, then row by row. On a map 20 wide and 10 high, cell (3, 2) of
// floor 1 gets (1 * 10 + 2) * 20 + 3 = 243, and CellBoxBounds turns that number back into the
// cell. Nothing is checked here, so a caller must pass coordinates inside the map and have a map
// set.
int32_t TViewMain::CellIndexOf(int32_t X, int32_t Y, int32_t F) const {
  return (F * FMapRef->Height + Y) * FMapRef->Width + X;
}

void TViewMain::OnBattleChange(TBattle*) { BattleChanged(); }

// Each step compares the battle with what the previous call remembered in FLastSelected,
// FLastSelectedFloor and FLastCurrent, so those fields may be overwritten only after the
// comparisons that read them.
void TViewMain::BattleChanged() {
  TBattle* B = FBattleRef;
  if (!B || !FMapRef) return;
  TTacticalUnit* Sel = B->Selected;
  // The shown floor follows the selected unit where the player sees it: the computer selects its
  // units, and an unseen one would take the view to its floor.
  if (Sel && B->IsUnitVisible(Sel)) {
    // A unit that stays selected takes the view along only when its own floor has changed since
    // the last call and it stands still. A player who looks at another floor is therefore not
    // pulled back by every battle change.
    if (Sel == FLastSelected && !Sel->Walking && Sel->Floor != FLastSelectedFloor && Sel->Floor != FShownFloor)
      ShowFloor(Sel->Floor);
    FLastSelectedFloor = Sel->Floor;
    // A newly selected unit brings its floor into view at once, walking or not.
    if (Sel != FLastSelected && Sel->Floor != FShownFloor) ShowFloor(Sel->Floor);
  }
  // The camera moves once per change of the current unit, not on every battle change. It stays put
  // in an AI turn, and also when both a camera setting and a screenshot file were given, so that
  // the picture keeps the requested view.
  if (B->CurrentUnit != FLastCurrent && B->CurrentUnit && !B->IsAITurn() && FCamera &&
      !(!FCameraSpec.empty() && !FScreenshotFile.empty())) {
    TTacticalUnit* C = B->CurrentUnit;
    FCamera->FocusOn(GridToWorld(C->X, C->Y, C->Floor));
    if (C->Floor != FShownFloor) ShowFloor(C->Floor);
  }
  // Remembered even when the camera did not move, so a unit passed over during an AI turn does not
  // draw the camera later while it is still the current one.
  FLastCurrent = B->CurrentUnit;
  FLastSelected = Sel;
  UpdateDoors();
  // The cells the selected unit sees.
  std::fill(FSeenBySelected.begin(), FSeenBySelected.end(), 0);
  // The array was cleared just before, so with no selected unit no cell counts as seen by it.
  if (Sel && B->Vision) B->Vision->FillVisibleCells(*Sel, FSeenBySelected);
  UpdateUnitVisuals();
  if (FObjectVisuals) FObjectVisuals->Refresh();
  if (FFogOverlay) FFogOverlay->UpdateFloor(TFogAlphaEvent(this, &TViewMain::FogAlpha));
  SyncMinimap(true);
  // While a unit walks or animates, the full refresh waits for its delay.
  if (B->AnyUnitBusy() && FRefreshDelay > 0)
    FRefreshPending = true;
  else
    RefreshAfterAction();
}

// Hidden cells are fogged, thinner where they border what is seen; seen and void cells are clear.
float TViewMain::FogAlpha(int32_t X, int32_t Y, int32_t F) {
  // The null test must come first, because the map and the battle are read right after it. Every
  // state other than vsVisible goes on to get some fog.
  if (!FBattleRef || FMapRef->Cell(X, Y, F).Kind == tkVoid || FBattleRef->CellVisibility(X, Y, F) == vsVisible)
    return 0;
  // FreeBattle empties FHighlighted, hence the size test; an index beyond the array gets the full
  // fog of 1.0.
  const auto I = static_cast<size_t>(CellIndexOf(X, Y, F));
  return I < FHighlighted.size() && FHighlighted[I] ? 0.55f : 1.0f;
}

// Selects the highest floor drawn, moves the camera to its height and then brings figures,
// overlays and texts in line with it. Figures and overlays read FShownFloor, so it has to be set
// first.
void TViewMain::ShowFloor(int32_t Level) {
  if (!FMapRef) return;
  const int32_t Floors = FMapRef->Floors;
  // The inner maximum keeps the upper bound from falling below 0 on a map without floors, which
  // std::clamp does not allow.
  FShownFloor = std::clamp(Level, 0, std::max(Floors - 1, 0));
  // Floors up to the shown one stay visible. With three floors and Level 1, roots 0 and 1 exist
  // and root 2 is hidden.
  for (size_t I = 0; I < FFloorRoots.size(); ++I)
    FFloorRoots[I]->SetExists(static_cast<int32_t>(I) <= FShownFloor);
  if (Floors > 1 && FBattleRef)
    AddLog(Format("Zobrazeno patro %d/%d (neprozkoumaná část patra se nekreslí).", FShownFloor + 1, Floors));
  // The camera keeps its place over the map and changes only its height, two units per floor:
  // floor 2 puts the target at height 4.
  if (FCamera) FCamera->FocusOn({FCamera->Target.X, 2.0f * static_cast<float>(FShownFloor), FCamera->Target.Z});
  if (FBattleRef) {
    UpdateUnitVisuals();
    UpdateOverlays();
    UpdateHudTexts();
  }
}

// Intersects the pointer's ray with horizontal planes from the top down, so the highest matching
// cell wins. On failure all three results are -1, which UpdateHover and SetHoverCell take as no
// cell.
bool TViewMain::PickCell(const TVector2& ScreenPoint, int32_t& X, int32_t& Y, int32_t& Floor) {
  X = Y = Floor = -1;
  if (!FMapRef || !FViewport) return false;
  const TGridMap& M = *FMapRef;
  TVector3 P;
  // The top of the shown floor's cells is tried first. Where the cell there has a floor above it,
  // the answer is one floor higher than the one shown.
  if (FShownFloor + 1 < M.Floors &&
      FViewport->PositionToWorldPlane(ScreenPoint, true, 1, 2.0f * static_cast<float>(FShownFloor + 1), P)) {
    // Cells are centred on whole coordinates, so rounding finds the cell: 3.4 belongs to cell 3
    // and 3.6 to cell 4.
    const auto CX = static_cast<int32_t>(std::lround(P.X)), CY = static_cast<int32_t>(std::lround(P.Z));
    if (M.InBounds(CX, CY, FShownFloor) && M.HasFloorAbove(CX, CY, FShownFloor)) {
      X = CX;
      Y = CY;
      Floor = FShownFloor + 1;
      return true;
    }
  }
  for (int32_t F = FShownFloor; F >= 0; --F) {
    if (!FViewport->PositionToWorldPlane(ScreenPoint, true, 1, 2.0f * static_cast<float>(F), P)) continue;
    const auto CX = static_cast<int32_t>(std::lround(P.X)), CY = static_cast<int32_t>(std::lround(P.Z));
    // A void cell does not stop the search; the ray goes on to the floor below, so a cell can be
    // picked through a hole.
    if (M.InBounds(CX, CY, F) && M.Cell(CX, CY, F).Kind != tkVoid) {
      X = CX;
      Y = CY;
      Floor = F;
      return true;
    }
  }
  return false;
}

// Shows the figures that are alive, visible to the viewing team and not above the shown floor, and
// gives the opponents among them their hit chance while an attack mode is chosen.
void TViewMain::UpdateUnitVisuals() {
  if (!FBattleRef) return;
  TBattle& B = *FBattleRef;
  const TTacticalUnit* Sel = B.Selected;
  // Modes 1 and 2 are the two attacks checked below, by CheckShot and CheckMeleeAttack. In an AI
  // turn or without a selected unit no chances are computed.
  const bool Chances = Sel && !B.IsAITurn() && (B.ActionMode == 1 || B.ActionMode == 2);
  for (const auto& U : B.Units) {
    const bool Shown = U->IsAlive() && U->Floor <= FShownFloor && B.IsUnitVisible(U.get());
    if (TTavrelTransform* Root = U->Root()) Root->SetExists(Shown);
    int32_t Number = -1;
    if (Shown && Chances && U->Team != Sel->Team) {
      int32_t Chance = 0;
      std::string Reason;
      const bool Possible =
          B.ActionMode == 1 ? B.CheckShot(U.get(), Chance, Reason) : B.CheckMeleeAttack(U.get(), Chance, Reason);
      if (Possible) Number = Chance;
    }
    // Called for hidden and friendly units too, with -1, so that a number left from an earlier
    // mode or selection is replaced.
    U->ShowFloatingNumber(Number);
  }
}

void TViewMain::UpdateCurrentMarker() {
  if (!FBattleRef || !FViewport) return;
  TBattle& B = *FBattleRef;
  // The marker is made on first use: four thin strips whose outer edges lie at 0.475 + 0.025 =
  // 0.5, exactly around one cell. It belongs to FBattleOwner, so FreeBattle only forgets the
  // pointer and the next battle makes a new one.
  if (!FCurrentMarker) {
    FCurrentMarker = new TTavrelTransform(FBattleOwner);
    const TTavrelColor White{1, 1, 1, 1};
    for (const float Z : {-0.475f, 0.475f}) AddBox(FCurrentMarker, {1, 0.02f, 0.05f}, {0, 0.03f, Z}, White);
    for (const float X : {-0.475f, 0.475f}) AddBox(FCurrentMarker, {0.05f, 0.02f, 1}, {X, 0.03f, 0}, White);
    FViewport->Items()->Add(FCurrentMarker);
  }
  TTacticalUnit* C = B.CurrentUnit;
  const bool Shown = C && C->IsAlive() && B.IsUnitVisible(C) && C->Floor <= FShownFloor;
  FCurrentMarker->SetExists(Shown);
  if (Shown) FCurrentMarker->SetTranslation(GridToWorld(C->X, C->Y, C->Floor));
}

// Copies the position of the figure rather than of its cell, so the marker glides along with a
// walking unit. Whether it is shown at all is decided in UpdateCurrentMarker.
void TViewMain::FollowCurrentMarker() {
  if (!FCurrentMarker || !FCurrentMarker->Exists() || !FBattleRef) return;
  const TTacticalUnit* C = FBattleRef->CurrentUnit;
  if (C && C->Root()) FCurrentMarker->SetTranslation(C->Root()->Translation());
}

void TViewMain::UpdateHover() {
  if (!FBattleRef) return;
  TBattle& B = *FBattleRef;
  int32_t X = -1, Y = -1, F = -1;
  TVector2 Pointer;
  // The panel test stands before PickCell, so a cell behind a panel is not picked. A busy unit or
  // a missing pointer leaves the -1 values from above.
  if (!B.AnyUnitBusy() && PointerPosition(Pointer) && (PointerOverPanel(Pointer) || !PickCell(Pointer, X, Y, F)))
    X = Y = F = -1;
  // Leaving early when the cell is the same spares the overlays and texts a rebuild on every call.
  if (X == FHoverCell[0] && Y == FHoverCell[1] && F == FHoverCell[2]) return;
  SetHoverCell(X, Y, F);
}

// The demo's cursor takes precedence, even while a recording runs. Otherwise a run that makes its
// own pictures reports no pointer, so the real mouse cannot leave a hover mark in them.
bool TViewMain::PointerPosition(TVector2& Position) const {
  if (FDemoDirector) {
    Position = FDemoDirector->Cursor();
    return true;
  }
  const TTavrelContainer* C = GetContainer();
  if (!C || MakesPicturesByItself()) return false;
  Position = C->MousePosition();
  return true;
}

// FinishRecording clears FRecordDir, so the answer can change once a recording is over.
bool TViewMain::MakesPicturesByItself() const {
  return !FScreenshotFile.empty() || !FRecordDir.empty() || !FScreenshotLoading.empty() || !FScreenshotResult.empty() ||
         BenchEnabled();
}

bool TViewMain::PointerOverPanel(const TVector2& Position) const {
  const TInventoryPanel* I = FInventoryPanel.get();
  const TTavrelUserInterface* Minimap = FMiniMap ? FMiniMap->Panel : nullptr;
  return (FLootPanel && FLootPanel->HitTest(Position, GetContainer())) ||
         (I && I->Shown && I->Overlay && I->Overlay->RenderRectangle().Contains(Position)) ||
         (FHud && FHud->CoversPoint(Position)) ||
         (Minimap && Minimap->ExistsWithAncestors() && Minimap->RenderRectangle().Contains(Position));
}

void TViewMain::SetHoverCell(int32_t X, int32_t Y, int32_t F) {
  if (!FBattleRef) return;
  TBattle& B = *FBattleRef;
  FHoverCell = {X, Y, F};
  // The old unit loses its mark before the search, since the new cell may hold no unit.
  if (FHoverUnit) FHoverUnit->SetHovered(false);
  FHoverUnit = nullptr;
  if (X >= 0)
    for (const auto& U : B.Units)
      if (U->IsAlive() && U->X == X && U->Y == Y && U->Floor == F && B.IsUnitVisible(U.get())) {
        // Only units the viewing team can see are taken, so hovering does not betray a hidden one.
        FHoverUnit = U.get();
        FHoverUnit->SetHovered(true);
        break;
      }
  UpdateOverlays();
  UpdateHudTexts();
}

// -----------------------------------------------------------------------------------------------
// The services the overlays use, by cell index

bool TViewMain::CellHasVisual(int32_t Index) const {
  // A negative index turns into a huge unsigned number and fails the size test below.
  const auto I = static_cast<size_t>(Index);
  if (FModelsAvailable) return I < FCellModels.size() && FCellModels[I];
  return I < FCellBoxes.size() && FCellBoxes[I];
}

void TViewMain::ShowCell(int32_t Index, bool Visible) {
  const auto I = static_cast<size_t>(Index);
  // BuildCellVisuals gives all the per-cell arrays the same length, so testing one of them covers
  // the others read here.
  if (I >= FCellBoxes.size()) return;
  TTavrelTransform* Shown = FModelsAvailable ? FCellModels[I] : static_cast<TTavrelTransform*>(FCellBoxes[I]);
  if (Shown) Shown->SetExists(Visible);
  if (FStairs[I]) FStairs[I]->SetExists(Visible);
}

// Puts the right variant of the model into each terrain piece of a cell. Variant 2 is cut away, 3
// highlighted, 1 explored and 0 plain; a cut-away cell takes precedence over a highlighted one.
void TViewMain::RefreshCellVariant(int32_t Index) {
  const auto I = static_cast<size_t>(Index);
  if (!FModelsAvailable || !FTerrainModels || I >= FCellModels.size() || !FCellModels[I]) return;
  const int32_t Explored = I < FExplored.size() && FExplored[I] ? 1 : 0;
  const bool Cut = FCutAway[I] != 0;
  const int32_t A = Cut ? 2 : (I < FHighlighted.size() && FHighlighted[I]) ? 3 : Explored;
  TTavrelTransform* Cell = FCellModels[I];
  for (int32_t K = 0; K < Cell->Count(); ++K) {
    TTavrelTransform* Holder = Cell->Items(K);
    const int64_t Tag = Holder->Tag();
    // BuildCellModels tags a piece's holder with the piece number plus one. Overlay holders and
    // tint boxes hang under the same cell without being tagged, and this test passes them over.
    if (Tag <= 0 || Tag > TerrainPieceCount) continue;
    const auto Piece = static_cast<TTerrainPiece>(Tag - 1);
    const bool Standing = Piece == tpWall || Piece == tpDoorClosed || Piece == tpDoorOpen;
    // Only walls and doors have a use for the cut-away variant. In an explored cell with a
    // cut-away door, the door gets variant 2 and the floor tile beneath it variant 1.
    TTavrelScene* Scene = FTerrainModels->ModelFor(Piece, Standing || A != 2 ? A : Explored);
    if (!Scene || (Holder->Count() == 1 && Holder->Items(0) == Scene)) continue;
    Holder->Clear();
    Holder->Add(Scene);
  }
}

void TViewMain::SetCellOverlay(int32_t Index, int32_t Tile) {
  const auto I = static_cast<size_t>(Index);
  if (I >= FCellBoxes.size()) return;
  if (!FModelsAvailable) return;
  // Tile 0 or less clears the cell. The holder and the tint box are only hidden, so the next
  // overlay can reuse them.
  if (Tile <= 0) {
    if (FOverlayHolders[I]) FOverlayHolders[I]->SetExists(false);
    if (FTintBoxes[I]) FTintBoxes[I]->SetExists(false);
    return;
  }
  TTavrelBox* Overlay = FTerrainModels ? FTerrainModels->OverlayTile(Tile) : nullptr;
  if (!Overlay || !FCellModels[I]) return;
  // The holder is made when a cell first needs an overlay. It lies 0.015 above the cell's origin,
  // below the centre of the tint box at 0.03.
  if (!FOverlayHolders[I]) {
    FOverlayHolders[I] = new TTavrelTransform(FBattleOwner);
    FOverlayHolders[I]->SetTranslation({0, 0.015f, 0});
    FCellModels[I]->Add(FOverlayHolders[I]);
  }
  TTavrelTransform* H = FOverlayHolders[I];
  if (H->Count() != 1 || H->Items(0) != Overlay) {
    H->Clear();
    H->Add(Overlay);
  }
  H->SetExists(true);
}

// Without models the cell's own box is painted. With models a thin box over the tile takes the
// colour, its alpha forced to 0.65 so that the tile shows through.
void TViewMain::SetCellTint(int32_t Index, const TTavrelColor& Colour) {
  const auto I = static_cast<size_t>(Index);
  if (I >= FCellBoxes.size()) return;
  if (!FModelsAvailable) {
    if (FCellBoxes[I]) FCellBoxes[I]->SetColor(Colour);
    return;
  }
  if (!FCellModels[I]) return;
  if (!FTintBoxes[I]) FTintBoxes[I] = AddBox(FCellModels[I], {0.96f, 0.02f, 0.96f}, {0, 0.03f, 0}, Colour);
  TTavrelColor C = Colour;
  C.W = 0.65f;
  FTintBoxes[I]->SetColor(C);
  FTintBoxes[I]->SetExists(true);
}

void TViewMain::CellBoxBounds(int32_t Index, TVector3& Min, TVector3& Max) const {
  const auto I = static_cast<size_t>(Index);
  const TTavrelBox* Box = nullptr;
  if (!FModelsAvailable) {
    Box = FCellBoxes[I];
    // A door's box is its leaf or its post, whichever stands.
    if (FDoorClosed[I] && FDoorClosed[I]->Exists()) Box = static_cast<const TTavrelBox*>(FDoorClosed[I]);
    else if (FDoorOpen[I] && FDoorOpen[I]->Exists()) Box = static_cast<const TTavrelBox*>(FDoorOpen[I]);
  }
  if (Box) {
    // The transforms above the boxes have no placement of their own, so the box's translation
    // already is its place in the world.
    Min = Box->Translation() - Box->Size() * 0.5f;
    Max = Box->Translation() + Box->Size() * 0.5f;
    return;
  }
  // A tile: the whole cell, two units high.
  const int32_t W = FMapRef->Width, H = FMapRef->Height;
  // Undoes CellIndexOf: on a 20 by 10 map, 243 gives X 3, Y 2 and floor 1. The map's Y is the
  // world's Z, so that cell reaches from (2.5, 2, 1.5) to (3.5, 4, 2.5).
  const int32_t X = Index % W, Y = (Index / W) % H, F = Index / (W * H);
  Min = {X - 0.5f, 2.0f * static_cast<float>(F), Y - 0.5f};
  Max = {X + 0.5f, 2.0f * static_cast<float>(F) + 2, Y + 0.5f};
}

// Narrows the part of the segment inside the box axis by axis, as fractions from 0 at From to 1 at
// To. Going from x = 0 to 10, a box between 4.5 and 5.5 leaves 0.45 to 0.55; once Enter exceeds
// Leave, the segment misses.
bool TViewMain::SegmentHitsCellBox(int32_t Index, const TVector3& From, const TVector3& To) const {
  TVector3 Min, Max;
  CellBoxBounds(Index, Min, Max);
  float Enter = 0, Leave = 1;
  for (int32_t A = 0; A < 3; ++A) {
    const float O = From[A], D = To[A] - From[A];
    // A segment parallel to this pair of faces would divide by nearly zero; it can hit only if it
    // already lies between them.
    if (std::fabs(D) < 1e-9f) {
      if (O < Min[A] || O > Max[A]) return false;
      continue;
    }
    float T1 = (Min[A] - O) / D, T2 = (Max[A] - O) / D;
    if (T1 > T2) std::swap(T1, T2);
    Enter = std::max(Enter, T1);
    Leave = std::min(Leave, T2);
    if (Enter > Leave) return false;
  }
  // A segment that starts inside the box has Enter 0 and counts as a hit. A box first met in the
  // last 3 percent, right at the unit, does not.
  return Enter >= 0 && Enter <= 0.97f;
}

void TViewMain::SetCutAway(int32_t Index, bool Value) {
  const auto I = static_cast<size_t>(Index);
  // UpdateCutaway calls this for many cells each time, so an unchanged state must cost nothing.
  // The index is not checked.
  if ((FCutAway[I] != 0) == Value) return;
  // The flag has to be set before RefreshCellVariant, which reads it to choose the model.
  FCutAway[I] = Value ? 1 : 0;
  if (FModelsAvailable) {
    RefreshCellVariant(Index);
    return;
  }
  // FCellColors keeps the colour the box was built with, so fading changes only its alpha and the
  // way back needs no further data.
  TTavrelColor C = FCellColors[I];
  C.W = Value ? 0.28f : 1.0f;
  if (FCellBoxes[I]) FCellBoxes[I]->SetColor(C);
  TTavrelColor Wood{0.55f, 0.38f, 0.22f, C.W};
  for (TTavrelTransform* Door : {FDoorClosed[I], FDoorOpen[I]})
    if (auto* Box = dynamic_cast<TTavrelBox*>(Door)) Box->SetColor(Wood);
}

void TViewMain::UpdateCutaway() {
  if (!FBattleRef || !FMapRef || !FCamera || FCutAway.empty()) return;
  const TGridMap& M = *FMapRef;
  TBattle& B = *FBattleRef;
  // In the player's own turn the current unit is kept in view, otherwise the selected one. The
  // next line drops a unit that is dead or not drawn.
  TTacticalUnit* Focus =
      B.CurrentUnit && B.CurrentUnit->Team == B.ViewTeam && !B.IsAITurn() ? B.CurrentUnit : B.Selected;
  if (Focus && (!Focus->IsAlive() || !Focus->Root() || !Focus->Root()->Exists())) Focus = nullptr;
  // These starting values make an empty rectangle. Without a unit in focus no cell is inside it,
  // and the loop closes every wall that was still cut away.
  int32_t X0 = 0, X1 = -1, Y0 = 0, Y1 = -1, Own = -1;
  TVector3 U, P, Side{1, 0, 0};
  if (Focus) {
    U = Focus->Root()->Translation();
    P = FCamera->Eye();
    const float DX = U.X - P.X, DZ = U.Z - P.Z, L = std::sqrt(DX * DX + DZ * DZ);
    // A horizontal unit vector across the line of sight: DX 3 and DZ 4 give L 5 and Side (-0.8, 0,
    // 0.6). A camera straight above the unit has no such direction and keeps the X axis.
    if (L > 1e-6f) Side = {-DZ / L, 0, DX / L};
    // Only cells in the rectangle between camera and unit, widened by one, are tested. With the
    // unit at X 5 and the eye at 12.3 that is columns 4 to 14, cut to the map's edges.
    X0 = std::max(static_cast<int32_t>(std::floor(std::min(U.X, P.X))) - 1, 0);
    X1 = std::min(M.Width - 1, static_cast<int32_t>(std::ceil(std::max(U.X, P.X))) + 1);
    Y0 = std::max(static_cast<int32_t>(std::floor(std::min(U.Z, P.Z))) - 1, 0);
    Y1 = std::min(M.Height - 1, static_cast<int32_t>(std::ceil(std::max(U.Z, P.Z))) + 1);
    // The unit's own cell is left out, so a unit standing in a doorway does not fade its own door.
    Own = CellIndexOf(Focus->X, Focus->Y, Focus->Floor);
  }
  for (int32_t F = 0; F < M.Floors; ++F)
    for (int32_t Y = 0; Y < M.Height; ++Y)
      for (int32_t X = 0; X < M.Width; ++X) {
        const int32_t I = CellIndexOf(X, Y, F);
        const bool Inside = X >= X0 && X <= X1 && Y >= Y0 && Y <= Y1 && I != Own;
        if (!Inside) {
          if (FCutAway[static_cast<size_t>(I)]) SetCutAway(I, false);
          continue;
        }
        const TTerrainKind K = M.Cell(X, Y, F).Kind;
        if (K != tkWall && K != tkDoorClosed && K != tkDoorOpen) {
          if (FCutAway[static_cast<size_t>(I)]) SetCutAway(I, false);
          continue;
        }
        bool Hit = false;
        // Nine parallel segments, three across and three heights on the figure, stand for its
        // whole body; one blocked segment is enough to cut the cell away.
        for (const float S : {-0.35f, 0.0f, 0.35f})
          for (const float H : {0.3f, 0.9f, 1.5f})
            if (!Hit) Hit = SegmentHitsCellBox(I, P + Side * S, U + Side * S + TVector3{0, H, 0});
        SetCutAway(I, Hit);
      }
}

}  // namespace quillan
