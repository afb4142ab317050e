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
#include "game/views/GameFogView.h"
#include "game/views/GameObjectsView.h"
#include "game/views/GameStartOptions.h"
#include "game/views/GameViewMain.h"
#include "render/TavrelPrimitives.h"
#include "transform/TavrelTransform.h"
#include "viewport/TavrelViewport.h"

namespace quillan {

using namespace tavrel;

int32_t TViewMain::CellIndexOf(int32_t X, int32_t Y, int32_t F) const {
  return (F * FMapRef->Height + Y) * FMapRef->Width + X;
}

void TViewMain::OnBattleChange(TBattle*) { BattleChanged(); }

void TViewMain::BattleChanged() {
  TBattle* B = FBattleRef;
  if (!B || !FMapRef) return;
  TTacticalUnit* Sel = B->Selected;
  if (Sel) {
    if (Sel == FLastSelected && !Sel->Walking && Sel->Floor != FLastSelectedFloor && Sel->Floor != FShownFloor)
      ShowFloor(Sel->Floor);
    FLastSelectedFloor = Sel->Floor;
    if (Sel != FLastSelected && Sel->Floor != FShownFloor) ShowFloor(Sel->Floor);
  }
  if (B->CurrentUnit != FLastCurrent && B->CurrentUnit && !B->IsAITurn() && FCamera &&
      !(!FCameraSpec.empty() && !FScreenshotFile.empty())) {
    TTacticalUnit* C = B->CurrentUnit;
    FCamera->FocusOn(GridToWorld(C->X, C->Y, C->Floor));
    if (C->Floor != FShownFloor) ShowFloor(C->Floor);
  }
  FLastCurrent = B->CurrentUnit;
  FLastSelected = Sel;
  UpdateDoors();
  // The cells the selected unit sees.
  std::fill(FSeenBySelected.begin(), FSeenBySelected.end(), 0);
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
  if (!FBattleRef || FMapRef->Cell(X, Y, F).Kind == tkVoid || FBattleRef->CellVisibility(X, Y, F) == vsVisible)
    return 0;
  const auto I = static_cast<size_t>(CellIndexOf(X, Y, F));
  return I < FHighlighted.size() && FHighlighted[I] ? 0.55f : 1.0f;
}

void TViewMain::ShowFloor(int32_t Level) {
  if (!FMapRef) return;
  const int32_t Floors = FMapRef->Floors;
  FShownFloor = std::clamp(Level, 0, std::max(Floors - 1, 0));
  for (size_t I = 0; I < FFloorRoots.size(); ++I)
    FFloorRoots[I]->SetExists(static_cast<int32_t>(I) <= FShownFloor);
  if (Floors > 1 && FBattleRef)
    AddLog(Format("Zobrazeno patro %d/%d (neprozkoumaná část patra se nekreslí).", FShownFloor + 1, Floors));
  if (FCamera) FCamera->FocusOn({FCamera->Target.X, 2.0f * static_cast<float>(FShownFloor), FCamera->Target.Z});
  if (FBattleRef) UpdateUnitVisuals();
}

bool TViewMain::PickCell(const TVector2& ScreenPoint, int32_t& X, int32_t& Y, int32_t& Floor) {
  X = Y = Floor = -1;
  if (!FMapRef || !FViewport) return false;
  const TGridMap& M = *FMapRef;
  TVector3 P;
  if (FShownFloor + 1 < M.Floors &&
      FViewport->PositionToWorldPlane(ScreenPoint, true, 1, 2.0f * static_cast<float>(FShownFloor + 1), P)) {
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
    if (M.InBounds(CX, CY, F) && M.Cell(CX, CY, F).Kind != tkVoid) {
      X = CX;
      Y = CY;
      Floor = F;
      return true;
    }
  }
  return false;
}

void TViewMain::UpdateUnitVisuals() {
  if (!FBattleRef) return;
  for (const auto& U : FBattleRef->Units) {
    if (TTavrelTransform* Root = U->Root())
      Root->SetExists(U->IsAlive() && U->Floor <= FShownFloor && FBattleRef->IsUnitVisible(U.get()));
    U->ShowFloatingNumber(-1);
  }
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
    Min = Box->Translation() - Box->Size() * 0.5f;
    Max = Box->Translation() + Box->Size() * 0.5f;
    return;
  }
  // A tile: the whole cell, two units high.
  const int32_t W = FMapRef->Width, H = FMapRef->Height;
  const int32_t X = Index % W, Y = (Index / W) % H, F = Index / (W * H);
  Min = {X - 0.5f, 2.0f * static_cast<float>(F), Y - 0.5f};
  Max = {X + 0.5f, 2.0f * static_cast<float>(F) + 2, Y + 0.5f};
}

bool TViewMain::SegmentHitsCellBox(int32_t Index, const TVector3& From, const TVector3& To) const {
  TVector3 Min, Max;
  CellBoxBounds(Index, Min, Max);
  float Enter = 0, Leave = 1;
  for (int32_t A = 0; A < 3; ++A) {
    const float O = From[A], D = To[A] - From[A];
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
  return Enter >= 0 && Enter <= 0.97f;
}

void TViewMain::SetCutAway(int32_t Index, bool Value) {
  const auto I = static_cast<size_t>(Index);
  if ((FCutAway[I] != 0) == Value) return;
  FCutAway[I] = Value ? 1 : 0;
  if (FModelsAvailable) return;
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
  TTacticalUnit* Focus =
      B.CurrentUnit && B.CurrentUnit->Team == B.ViewTeam && !B.IsAITurn() ? B.CurrentUnit : B.Selected;
  if (Focus && (!Focus->IsAlive() || !Focus->Root() || !Focus->Root()->Exists())) Focus = nullptr;
  int32_t X0 = 0, X1 = -1, Y0 = 0, Y1 = -1, Own = -1;
  TVector3 U, P, Side{1, 0, 0};
  if (Focus) {
    U = Focus->Root()->Translation();
    P = FCamera->Eye();
    const float DX = U.X - P.X, DZ = U.Z - P.Z, L = std::sqrt(DX * DX + DZ * DZ);
    if (L > 1e-6f) Side = {-DZ / L, 0, DX / L};
    X0 = std::max(static_cast<int32_t>(std::floor(std::min(U.X, P.X))) - 1, 0);
    X1 = std::min(M.Width - 1, static_cast<int32_t>(std::ceil(std::max(U.X, P.X))) + 1);
    Y0 = std::max(static_cast<int32_t>(std::floor(std::min(U.Z, P.Z))) - 1, 0);
    Y1 = std::min(M.Height - 1, static_cast<int32_t>(std::ceil(std::max(U.Z, P.Z))) + 1);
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
        for (const float S : {-0.35f, 0.0f, 0.35f})
          for (const float H : {0.3f, 0.9f, 1.5f})
            if (!Hit) Hit = SegmentHitsCellBox(I, P + Side * S, U + Side * S + TVector3{0, H, 0});
        SetCutAway(I, Hit);
      }
}

}  // namespace quillan
