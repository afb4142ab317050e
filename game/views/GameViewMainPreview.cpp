// What the battle view shows before the player commits an action: the marks of the map's cells
// (fog, explored and seen cells, the selected unit, the cells the action can target, the area of a
// grenade or spell, the hovered cell), the path of a move with its cost, the chance of a throw,
// and the HUD's texts. Everything here only asks the battle's checks and estimates.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/TavrelFormat.h"
#include "game/battle/GameAIControl.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameGrid.h"
#include "game/battle/GameObjects.h"
#include "game/battle/GameUnits.h"
#include "game/battle/GameVision.h"
#include "game/rules/DorvekCombat.h"
#include "game/rules/DorvekData.h"
#include "game/rules/DorvekGrammar.h"
#include "game/views/GameHud.h"
#include "game/views/GameViewMain.h"
#include "render/TavrelPrimitives.h"
#include "transform/TavrelCamera.h"
#include "transform/TavrelTransform.h"
#include "viewport/TavrelViewport.h"

namespace quillan {

using namespace tavrel;

namespace {

TTavrelColor LerpColour(const TTavrelColor& From, const TTavrelColor& To, float F) {
  return {From.X + (To.X - From.X) * F, From.Y + (To.Y - From.Y) * F, From.Z + (To.Z - From.Z) * F,
          From.W + (To.W - From.W) * F};
}

const TTavrelColor PreviewDark{0.12f, 0.12f, 0.16f, 1};
// The starting colour of a path preview. It stays in use when the hovered cell can't be reached,
// because the branches for a reachable cell are the ones that replace it.
const TTavrelColor PathRed{1.0f, 0.3f, 0.25f, 1};

// A text in the world that the previews show: centred, unlit, not pickable.
TTavrelText* MakePreviewText(TComponent* Owner, float Size) {
  // The text is handed to Owner but not yet placed in the scene: the caller must add it to a
  // parent. Not being pickable keeps it from catching the mouse in front of the cells it
  // describes.
  auto* T = new TTavrelText(Owner);
  T->SetSize(Size);
  T->SetAlignment(hpMiddle);
  T->SetVerticalAlignment(vpMiddle);
  T->SetMaterial(pmUnlit);
  T->SetPickable(false);
  return T;
}

}  // namespace

// Returns nothing for a path without manoeuvres. Otherwise the text starts with its own line
// break, so callers append it directly to a finished line.
std::string ManeuverHint(const std::string& Kinds) {
  if (Kinds.empty()) return std::string();
  return "\r\ncestou" + Kinds + " – hod na Akrobacii / Šplh; neúspěch zkrátí cestu, fatální pád";
}

// The bounds belong to the higher band: 29 is red, 30 and 59 are yellow, 60 is green.
TTavrelColor ThrowChanceColour(int32_t Percent) {
  if (Percent < 30) return {1.0f, 0.4f, 0.3f, 1};
  if (Percent < 60) return {1.0f, 0.85f, 0.3f, 1};
  return {0.4f, 0.95f, 0.4f, 1};
}

// Drops the pointers without deleting the objects, which were created with FBattleOwner as their
// owner. The root, marker, label and segments must be forgotten together, as ShowPath builds the
// marker and label just when the root is null. Emptying FCellShown makes the next UpdateOverlays
// treat the visibility of the cells as unknown.
void TViewMain::ForgetPreviewObjects() {
  FThrowLabel = nullptr;
  FPathRoot = nullptr;
  FPathMarker = nullptr;
  FPathLabel = nullptr;
  FPathSegments.clear();
  FPathPoints.clear();
  FShownPathPoints.clear();
  FShownPathCaption.clear();
  FCellState.clear();
  FCellShown.clear();
  FNearCells.clear();
  if (FPreviewPath) FPreviewPath->Clear();
}

// Returns false and leaves Colour untouched when the overlay is off, there are no candidates, or
// none of them is for this cell. The decision already chosen is white, whatever its score.
bool TViewMain::AIScoreColour(int32_t X, int32_t Y, int32_t Floor, TTavrelColor& Colour) const {
  if (!FAIScoreOverlay || !FAIRef || FAIRef->Candidates.empty()) return false;
  const TAIController& AI = *FAIRef;
  const TAITile Cell = MakeAITile(X, Y, Floor);
  if (AI.ScoredDecision.Valid && SameTile(AI.ScoredDecision.Tile, Cell)) {
    Colour = {1, 1, 1, 1};
    return true;
  }
  float Lo = AI.Candidates.front().Score, Hi = Lo;
  for (const TAIDecision& D : AI.Candidates) {
    Lo = std::min(Lo, D.Score);
    Hi = std::max(Hi, D.Score);
  }
  for (const TAIDecision& D : AI.Candidates)
    if (SameTile(D.Tile, Cell)) {
      // Scores are scaled to the range of this set of candidates, so colours can't be compared
      // between decisions. With scores from 2 to 10, a score of 4 gives T = 0.25. When all scores
      // are equal T is 1, which also avoids a division by zero.
      const float T = Hi <= Lo ? 1.0f : (D.Score - Lo) / (Hi - Lo);
      Colour = {0.2f + 0.75f * T, 0.1f + 0.2f * T, 0.3f + 0.6f * T, 1};
      return true;
    }
  return false;
}

// -----------------------------------------------------------------------------------------------
// The cells' marks

void TViewMain::UpdateOverlays() {
  // Hidden at the start of each update: the throw case below turns it on again if it still
  // applies, so no other mode has to hide it.
  if (FThrowLabel) FThrowLabel->SetExists(false);
  // The loops below index the boxes and highlights by cell without further checks, so their sizes
  // must match the map. The path is still updated on this way out, so that an old one can be
  // hidden.
  if (!FBattleRef || !FMapRef || CellCount() == 0 || FCellBoxes.size() != CellCount() ||
      FHighlighted.size() != CellCount()) {
    UpdatePathPreview();
    return;
  }
  TBattle& B = *FBattleRef;
  const TGridMap& M = *FMapRef;
  TTacticalUnit* Sel = B.Selected;
  const bool Models = FModelsAvailable;
  const bool SeenMarks = FShowVisionOverlay && Sel;
  // The mark of a cell: its box's colour without models, its overlay tile with them.
  const auto Mark = [this, Models](int32_t I, const TTavrelColor& Colour, int32_t Kind) {
    const auto C = static_cast<size_t>(I);
    if (!Models) {
      // The colour is set only when it differs, so a cell whose mark has not changed costs no more
      // than a comparison.
      if (TTavrelBox* Box = FCellBoxes[C]; Box && !TVector4::PerfectlyEquals(Box->Color(), Colour))
        Box->SetColor(Colour);
      return;
    }
    SetCellOverlay(I, Kind);
    // An overlay tile replaces the tint of the AI's scores. Kind 0 leaves the tint box alone.
    if (Kind > 0 && FTintBoxes[C] && FTintBoxes[C]->Exists()) FTintBoxes[C]->SetExists(false);
  };
  const auto Base = [this](int32_t I) -> const TTavrelColor& { return FCellColors[static_cast<size_t>(I)]; };

  // The viewing team's visibility of every cell, read from its vision at once.
  const size_t N = CellCount();
  const int32_t W = M.Width, H = M.Height;
  FCellState.resize(N);
  // Stays null without fog or without vision; the first branch below then takes every cell as
  // visible.
  const TTeamVision* Team = B.FogOfWar && B.Vision ? B.Vision->TeamVision(B.ViewTeam) : nullptr;
  if (!B.FogOfWar || !B.Vision) {
    std::fill(FCellState.begin(), FCellState.end(), uint8_t{vsVisible});
  } else if (Team && Team->Visible.size() == N && Team->Explored.size() == N) {
    const uint8_t* Seen = Team->Visible.data();
    const uint8_t* Known = Team->Explored.data();
    uint8_t* __restrict State = FCellState.data();
    // Computes the state without branches: seen gives vsVisible whatever is known, unseen but
    // known gives vsExplored, neither gives 0. The spreading and skipping below also take 0 as
    // hidden, so vsHidden must keep the value 0.
    for (size_t I = 0; I < N; ++I) {
      const int32_t S = Seen[I] != 0, K = Known[I] != 0;
      State[I] = static_cast<uint8_t>(S * vsVisible + (1 - S) * K * vsExplored);
    }
  } else {
    // Used when the team has no vision data or its arrays don't fit the map: each cell is then
    // asked for on its own, which is slower.
    for (int32_t F = 0; F < M.Floors; ++F)
      for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X)
          FCellState[static_cast<size_t>(CellIndexOf(X, Y, F))] = static_cast<uint8_t>(B.CellVisibility(X, Y, F));
  }
  // A hidden cell shows when a cell within 1 (within 2 beside a full-height block) on its floor
  // is not hidden, as the battle says: the cells not hidden spread by 1 and by 2, along the rows,
  // then across them (row by row, so that the loops vectorise).
  FNearCells.resize(4 * N);
  // One buffer holds four layers of N bytes. The pointers are taken after the resize because it
  // may move the memory. The bytes are states combined with OR, so only zero or non-zero has a
  // meaning in them.
  uint8_t* Row1 = FNearCells.data();
  uint8_t* Row2 = Row1 + N;
  uint8_t* Near1 = Row2 + N;
  uint8_t* Near2 = Near1 + N;
  const auto Spread = [W](const uint8_t* __restrict From, uint8_t* __restrict To) {
    // A row of one cell has no neighbours, and the general case would read From[1] beyond it.
    if (W == 1) {
      To[0] = From[0];
      return;
    }
    To[0] = From[0] | From[1];
    for (int32_t X = 1; X < W - 1; ++X) To[X] = From[X - 1] | From[X] | From[X + 1];
    To[W - 1] = From[W - 2] | From[W - 1];
  };
  // Each row is spread separately, so a mark at the end of one row does not leak into the start of
  // the next. Spreading Row1 once more gives a reach of 2.
  for (size_t R = 0; R < N / static_cast<size_t>(W); ++R) {
    const size_t At = R * static_cast<size_t>(W);
    Spread(FCellState.data() + At, Row1 + At);
    Spread(Row1 + At, Row2 + At);
  }
  for (int32_t F = 0; F < M.Floors; ++F)
    for (int32_t Y = 0; Y < H; ++Y) {
      const size_t At = (static_cast<size_t>(F) * static_cast<size_t>(H) + static_cast<size_t>(Y)) * static_cast<size_t>(W);
      // Combines the rows from Y - R to Y + R, leaving out those off the map, so nothing crosses
      // to another floor. One seen cell at (5,5) ends up as the square 4 to 6 in Near1 and 3 to 7
      // in Near2.
      const auto Rows = [&](const uint8_t* From, uint8_t* To, int32_t R) {
        uint8_t* __restrict Out = To + At;
        std::fill(Out, Out + W, uint8_t{0});
        for (int32_t D = -R; D <= R; ++D) {
          if (Y + D < 0 || Y + D >= H) continue;
          const uint8_t* __restrict Other = From + At + static_cast<ptrdiff_t>(D) * W;
          for (int32_t X = 0; X < W; ++X) Out[X] |= Other[X];
        }
      };
      Rows(Row1, Near1, 1);
      Rows(Row2, Near2, 2);
    }
  // The value 2 means unknown: it equals neither 0 nor 1, so the first Show of a cell always
  // reaches ShowCell. Cells without a visual get 0, which lets the quiet test skip them.
  if (FCellShown.size() != N) {
    // A cell without a visual never shows.
    FCellShown.assign(N, 2);
    for (size_t C = 0; C < N; ++C)
      if (Models ? !FCellModels[C] : !FCellBoxes[C]) FCellShown[C] = 0;
  }
  const auto Show = [this](int32_t I, bool Visible) {
    uint8_t& Known = FCellShown[static_cast<size_t>(I)];
    // ShowCell is called only on a change. FCellShown must therefore be reset whenever the cells'
    // visuals are replaced, or new ones would keep a wrong state.
    if (Known == (Visible ? 1 : 0)) return;
    Known = Visible ? 1 : 0;
    ShowCell(I, Visible);
  };

  // Cells in index order: (floor × H + y) × W + x.
  TTavrelBox* const* Boxes = FCellBoxes.data();
  TTavrelTransform* const* CellModels = FCellModels.data();
  const TTavrelColor* Bases = FCellColors.data();
  const uint8_t* States = FCellState.data();
  const uint8_t* SeenBySelected = FSeenBySelected.data();
  const uint8_t* CutAway = FCutAway.data();
  const uint8_t* Shown = FCellShown.data();
  // Tests eight cells with two 64-bit reads; memcpy makes them legal at any alignment. A cell that
  // was shown and has now gone dark has a non-zero Shown, so it is not skipped and still gets
  // hidden.
  const auto Quiet8 = [Near2, Shown](size_t C) {
    uint64_t A, B;
    std::memcpy(&A, Near2 + C, 8);
    std::memcpy(&B, Shown + C, 8);
    return (A | B) == 0;
  };
  for (size_t C = 0; C < N; ++C) {
    // Nothing seen within 2 (the spread includes the cell itself) and already hidden: as it is.
    while (C + 8 <= N && Quiet8(C)) C += 8;
    // The skipping can end exactly at N. The last cells, fewer than eight, are tested one by one
    // on the next line.
    if (C >= N) break;
    if (Near2[C] == 0 && Shown[C] == 0) continue;
    // The boxes lie apart in memory: their colours are fetched a few cells ahead.
    if (!Models && C + 12 < N)
      if (const TTavrelBox* Ahead = Boxes[C + 12]) __builtin_prefetch(&Ahead->Color());
    if (Models ? !CellModels[C] : !Boxes[C]) continue;
    const auto I = static_cast<int32_t>(C);
    const uint8_t V = States[C];
    if (V == vsHidden) {
      // The hidden cell shows beside what the team sees or saw (walls along explored space).
      const bool Near = Near1[C] != 0 || (Near2[C] != 0 && M.IsFullHeightBlock(I % W, (I / W) % H, I / (W * H)));
      Show(I, Near);
      // FHighlighted remembers that a hidden cell is shown as a border of known space. The variant
      // is refreshed only when this flips, and the flag is cleared below once the cell is no
      // longer hidden.
      if ((FHighlighted[C] != 0) != Near) {
        FHighlighted[C] = Near ? 1 : 0;
        RefreshCellVariant(I);
      }
      if (Near) Mark(I, LerpColour(Bases[C], PreviewDark, 0.82f), 0);
      continue;
    }
    if (FHighlighted[C]) {
      FHighlighted[C] = 0;
      RefreshCellVariant(I);
    }
    Show(I, true);
    TTavrelColor Colour = Bases[C];
    int32_t Kind = 0;
    if (V == vsExplored) {
      Colour = LerpColour(Colour, PreviewDark, 0.55f);
    } else if (SeenMarks && SeenBySelected[C]) {
      Kind = 1;
      Colour = LerpColour(Colour, {1.0f, 0.95f, 0.75f, 1}, 0.3f);
    }
    // Affects the boxes alone, since Mark ignores the colour when models are in use.
    if (CutAway[C]) Colour.W = 0.28f;
    if (Models) {
      // Models show explored space through their variant instead of a colour, so the last state is
      // kept to refresh just the cells that changed.
      const uint8_t Explored = V == vsExplored ? 1 : 0;
      if (FExplored[C] != Explored) {
        FExplored[C] = Explored;
        RefreshCellVariant(I);
      }
    }
    Mark(I, Colour, Kind);
  }

  // Runs after the pass over the cells and before the marks below, so the selection, targets and
  // hovered cell are laid over the scores.
  if (FAIScoreOverlay)
    for (int32_t F = 0; F < M.Floors; ++F)
      for (int32_t Y = 0; Y < M.Height; ++Y)
        for (int32_t X = 0; X < M.Width; ++X) {
          const int32_t I = CellIndexOf(X, Y, F);
          TTavrelColor Tint;
          if (CellHasVisual(I) && AIScoreColour(X, Y, F, Tint)) SetCellTint(I, Tint);
        }

  // Marks of a cell in the map that has a tile.
  const auto MarkCell = [&](int32_t X, int32_t Y, int32_t F, int32_t Kind, const TTavrelColor& Colour) {
    // Callers may pass cells beyond the edge, such as the neighbours of a unit in a corner. The
    // bounds are checked before the index is computed, because an outside position could yield the
    // index of another cell.
    if (!M.InBounds(X, Y, F)) return;
    const int32_t I = CellIndexOf(X, Y, F);
    if (CellHasVisual(I)) Mark(I, Colour, Kind);
  };
  // From here on a later mark replaces an earlier one on the same cell: selection, targets of the
  // action, area, hovered cell.
  if (Sel) MarkCell(Sel->X, Sel->Y, Sel->Floor, 6, LerpColour(Base(CellIndexOf(Sel->X, Sel->Y, Sel->Floor)),
                                                               {1.0f, 0.65f, 0.2f, 1}, 0.6f));

  const int32_t HX = FHoverCell[0], HY = FHoverCell[1], HF = FHoverCell[2];
  const bool HoverIn = M.InBounds(HX, HY, HF);
  std::string Reason;
  if (Sel) {
    // Stays 0 unless a throw or spell at the hovered cell passes the battle's check, so no area is
    // drawn around a target that would be refused.
    float Radius = 0;
    switch (B.ActionMode) {
      case 1:
      case 2:
        // Every unit is put to the battle's own check, so the marks agree with what the order
        // would allow. The reasons for a refusal are not used here; TargetText shows them.
        for (const auto& U : B.Units) {
          int32_t Chance = 0;
          const bool Hit = B.ActionMode == 1 ? B.CheckShot(U.get(), Chance, Reason) : B.CanMeleeAttack(U.get(), Reason);
          if (Hit) MarkCell(U->X, U->Y, U->Floor, 9, {0.95f, 0.25f, 0.25f, 1});
        }
        break;
      case 4:
        for (const auto& U : B.Units)
          if (B.CanUseItemOn(U.get(), Reason)) MarkCell(U->X, U->Y, U->Floor, 8, {0.35f, 0.9f, 0.5f, 1});
        break;
      case 5:
        for (int32_t DY = -1; DY <= 1; ++DY)
          for (int32_t DX = -1; DX <= 1; ++DX)
            if (B.CanInteract(Sel->X + DX, Sel->Y + DY, Sel->Floor, Reason))
              MarkCell(Sel->X + DX, Sel->Y + DY, Sel->Floor, 7, {0.35f, 0.85f, 0.95f, 1});
        break;
      case 3:
        if (HoverIn && B.CheckThrowTarget(HX, HY, HF, Reason)) {
          if (const TInventoryItem* Item = B.ItemToThrow(); Item && Item->Def) Radius = Item->Def->AreaRadius();
          const int32_t P = B.EstimateThrow(HX, HY, HF);
          // A negative estimate means there is no chance to show, and the label then stays hidden.
          if (P >= 0 && FViewport) {
            // Created on first use and reused afterwards, until ForgetPreviewObjects drops it.
            if (!FThrowLabel) {
              FThrowLabel = MakePreviewText(FBattleOwner, 0.3f);
              FViewport->Items()->Add(FThrowLabel);
            }
            FThrowLabel->SetCaption(Format("%d %%", P));
            FThrowLabel->SetColor(ThrowChanceColour(P));
            FThrowLabel->SetTranslation(GridToWorld(HX, HY, HF) + TVector3{0, 0.9f, 0});
            FThrowLabel->SetRotation(FViewport->Camera()->Rotation());
            FThrowLabel->SetExists(true);
          }
        }
        break;
      case 6:
        if (HoverIn) {
          int32_t Chance = 0;
          const TSpellDef* Spell = B.SelectedSpell();
          if (B.CheckSpellCast(HX, HY, HF, Chance, Reason) && Spell) Radius = SpellRadius(*Spell);
        }
        break;
      default:
        break;
    }
    if (Radius > 0 && HoverIn) {
      // The square only limits the search; CellDistance decides. A radius of 3 tests 7 × 7 = 49
      // cells and marks those at most 3 away, on the hovered floor alone.
      const auto R = static_cast<int32_t>(std::nearbyint(Radius));
      for (int32_t Y = HY - R; Y <= HY + R; ++Y)
        for (int32_t X = HX - R; X <= HX + R; ++X)
          if (M.InBounds(X, Y, HF) && CellDistance(X, Y, HX, HY) <= Radius)
            MarkCell(X, Y, HF, 5, LerpColour(Base(CellIndexOf(X, Y, HF)), {1.0f, 0.55f, 0.15f, 1}, 0.6f));
    }
  }

  if (HoverIn && CellHasVisual(CellIndexOf(HX, HY, HF))) {
    // Outside move mode the cost counts as 0, so the hovered cell gets kind 11 only if a visible
    // unit stands there. A unit that can't be seen does not change the mark and so is not given
    // away.
    const int32_t Cost = B.ActionMode == 0 ? B.MoveAbpCost(HX, HY, HF) : 0;
    const TTacticalUnit* U = B.UnitAt(HX, HY, HF);
    if (Cost < 1 && !(U && B.IsUnitVisible(U)))
      MarkCell(HX, HY, HF, 10, LerpColour(Base(CellIndexOf(HX, HY, HF)), {0.85f, 0.3f, 0.25f, 1}, 0.5f));
    else
      MarkCell(HX, HY, HF, 11, {0.95f, 0.85f, 0.3f, 1});
  }
  UpdatePathPreview();
}

// -----------------------------------------------------------------------------------------------
// The path of a move

TVector3 TViewMain::PathPointAt(int32_t X, int32_t Y, int32_t Floor) const {
  // The point lies 0.12 above the height a unit stands at, so the line keeps clear of the surface
  // and follows raised cells.
  const float Stand = FMapRef ? FMapRef->StandHeight(X, Y, Floor) : 0.0f;
  return GridToWorld(X, Y, Floor) + TVector3{0, Stand + 0.12f, 0};
}

void TViewMain::UpdatePathPreview() {
  // The points start empty, and ShowPath hides the path when it gets fewer than two. Every case
  // below that adds nothing thus removes the old preview.
  FPathPoints.clear();
  std::string Caption;
  TTavrelColor Colour = PathRed;
  TBattle* B = FBattleRef;
  const TTacticalUnit* U = B ? B->Selected : nullptr;
  const int32_t HX = FHoverCell[0], HY = FHoverCell[1], HF = FHoverCell[2];
  // The order matters: the pointers are tested before they are used, and the bounds before the
  // cell is asked about. A path is offered for a living, standing unit of the viewing team, in
  // move mode, outside the AI's turn, to another cell that is not hidden and holds no unit.
  const bool Show = B && FMapRef && U && U->Team == B->ViewTeam && U->Character && U->IsAlive() && !U->Walking &&
                    !B->IsAITurn() && B->ActionMode == 0 && FMapRef->InBounds(HX, HY, HF) &&
                    !(U->X == HX && U->Y == HY && U->Floor == HF) && B->CellVisibility(HX, HY, HF) != vsHidden &&
                    !B->UnitAt(HX, HY, HF);
  if (Show) {
    const int32_t Cost = B->MoveAbpCost(HX, HY, HF);
    if (Cost > 0 && B->BuildPath(HX, HY, HF, *FPreviewPath)) {
      // The unit's own position goes in front of the path, so a path of 3 cells gives 4 points and
      // 3 segments, while the caption counts 3.
      FPathPoints.push_back(PathPointAt(U->X, U->Y, U->Floor));
      for (int32_t I = 0; I < FPreviewPath->Count(); ++I) {
        const TGridPoint& P = (*FPreviewPath)[I];
        FPathPoints.push_back(PathPointAt(P.X, P.Y, P.Floor));
      }
      if (!B->Combat) {
        Colour = {0.9f, 0.92f, 0.95f, 1};
        Caption = CzechCount(FPreviewPath->Count(), "pole", "pole", "polí");
      } else if (B->CanAttackAfterMove(Cost)) {
        Colour = {0.35f, 0.95f, 0.4f, 1};
        Caption = Format("%d ABP · pak útok", Cost);
      } else if (U->Character->AbpPool - Cost >= 1 && CellHasCover(*FMapRef, HX, HY, HF)) {
        Colour = {0.35f, 0.7f, 1.0f, 1};
        Caption = Format("%d ABP · pak kryt", Cost);
      } else {
        Colour = {1.0f, 0.85f, 0.3f, 1};
        Caption = Format("%d ABP", Cost);
      }
    } else if (FMapRef->IsWalkable(HX, HY, HF)) {
      // The cell could be stood on, but the move has no price or no path: a straight red line of
      // two points shows where the unit can't get.
      FPathPoints.push_back(PathPointAt(U->X, U->Y, U->Floor));
      FPathPoints.push_back(PathPointAt(HX, HY, HF));
      Caption = "nedojde";
    }
  }
  ShowPath(FPathPoints, Caption, Colour);
}

void TViewMain::ShowPath(const std::vector<TVector3>& Points, const std::string& Caption, const TTavrelColor& Colour) {
  if (Points.size() < 2 || !FViewport || !FBattleOwner) {
    // The remembered points are kept here. That does no harm, because the comparison below also
    // requires the root to be shown, so the path is laid out again when it returns.
    if (FPathRoot && FPathRoot->Exists()) FPathRoot->SetExists(false);
    return;
  }
  // The same path as shown: only the labels turn with the camera.
  const auto SamePoints = [&Points, this] {
    if (Points.size() != FShownPathPoints.size()) return false;
    for (size_t I = 0; I < Points.size(); ++I)
      if (!TVector3::PerfectlyEquals(Points[I], FShownPathPoints[I])) return false;
    return true;
  };
  if (FPathRoot && FPathRoot->Exists() && SamePoints() && Caption == FShownPathCaption &&
      TVector4::PerfectlyEquals(Colour, FShownPathColour)) {
    // The label exists whenever the root does, as both are created together. Turning it is all
    // that is needed when the camera moves over an unchanged path.
    FPathLabel->SetRotation(FViewport->Camera()->Rotation());
    return;
  }
  FShownPathPoints = Points;
  FShownPathCaption = Caption;
  FShownPathColour = Colour;
  if (!FPathRoot) {
    FPathRoot = new TTavrelTransform(FBattleOwner);
    FViewport->Items()->Add(FPathRoot);
    FPathMarker = new TTavrelCylinder(FBattleOwner);
    FPathMarker->SetRadius(0.2f);
    FPathMarker->SetHeight(0.03f);
    FPathMarker->SetMaterial(pmUnlit);
    FPathMarker->SetPickable(false);
    FPathMarker->SetCastShadows(false);
    FPathRoot->Add(FPathMarker);
    FPathLabel = MakePreviewText(FBattleOwner, 0.42f);
    FPathRoot->Add(FPathLabel);
  }
  FPathRoot->SetExists(true);
  const size_t Segments = Points.size() - 1;
  // The boxes are a pool that only grows. After a path of 5 segments, one of 2 reuses the first
  // two boxes and hides the other three.
  while (FPathSegments.size() < Segments) {
    auto* Box = new TTavrelBox(FBattleOwner);
    Box->SetMaterial(pmUnlit);
    Box->SetPickable(false);
    Box->SetCastShadows(false);
    FPathRoot->Add(Box);
    FPathSegments.push_back(Box);
  }
  for (size_t I = 0; I < FPathSegments.size(); ++I) {
    TTavrelBox* Box = FPathSegments[I];
    if (I >= Segments) {
      Box->SetExists(false);
      continue;
    }
    const TVector3 From = Points[I], To = Points[I + 1], D = To - From;
    const float Length = D.Length();
    // The box is long in its own Z, which is turned along the segment below. The extra 0.08 equals
    // its width, so neighbouring boxes overlap by 0.04 on each side and leave no gap at corners.
    Box->SetSize({0.08f, 0.03f, Length + 0.08f});
    Box->SetTranslation((From + To) * 0.5f);
    // Two equal points have no direction, and dividing by their length would give invalid numbers.
    if (Length > 1e-6f) {
      const TVector3 Dir = D * (1.0f / Length);
      // The up vector must not be parallel to the direction, so a nearly vertical segment uses Z
      // instead of Y.
      Box->SetDirectionAndUp(Dir, std::fabs(Dir.Y) > 0.95f ? TVector3{0, 0, 1} : TVector3{0, 1, 0});
    }
    Box->SetColor(Colour);
    Box->SetExists(true);
  }
  FPathMarker->SetTranslation(Points.back());
  FPathMarker->SetColor(Colour);
  FPathLabel->SetCaption(Caption);
  FPathLabel->SetColor(Colour);
  FPathLabel->SetTranslation(Points.back() + TVector3{0, 0.55f, 0});
  FPathLabel->SetRotation(FViewport->Camera()->Rotation());
}

// -----------------------------------------------------------------------------------------------
// The HUD's texts

std::string TViewMain::TargetText(TTacticalUnit* U, int32_t C, int32_t X, int32_t Y, int32_t F) {
  TBattle& B = *FBattleRef;
  const TGridMap& M = *FMapRef;
  TTacticalUnit* Sel = B.Selected;
  const bool Hidden = B.CellVisibility(X, Y, F) == vsHidden;
  // A hidden cell is treated as having no object, so the texts don't reveal furniture the team has
  // not found.
  TMapObject* Object = Hidden || !B.Objects ? nullptr : B.Objects->ObjectAt(X, Y, F);
  std::string Reason;
  // In exploration no pool limits the unit (it is filled before every order): a move tells the
  // cells it walks, as its path's label does, and the other orders tell no price.
  const bool Exploring = !B.Combat;
  const auto Price = [Exploring](const std::string& Text) { return Exploring ? std::string() : Text; };
  if (!Sel || B.ActionMode == 0) {
    if (!U) {
      const std::string Description = B.CellDescription(X, Y, F);
      const std::string Hint = C >= 1 ? ManeuverHint(B.MovePreviewText(X, Y, F)) : std::string();
      std::string Move, Run;
      if (C >= 1 && Exploring) {
        // A local list is used so that asking for the text does not overwrite FPreviewPath. If no
        // path is found, both texts stay empty and the cell is described as one without a move.
        TGridPointList Path;
        if (B.BuildPath(X, Y, F, Path)) Move = Run = "pohyb o " + CzechCount(Path.Count(), "pole", "pole", "polí");
      } else if (C >= 1) {
        Move = Format("pohyb za %d ABP", C);
        Run = Sel && Sel->Character && Sel->Character->Running ? Format("běh za %d ABP", C) : Move;
      }
      if (!Description.empty())
        return Format("[%d,%d]  ", X, Y) + Description + (Move.empty() ? std::string() : "  ·  " + Move + Hint);
      if (!Run.empty()) return Format("[%d,%d] patro %d  ·  ", X, Y, F + 1) + Run + Hint;
      // Tested before the terrain is read, so an unexplored wall or door is not named.
      if (Hidden) return Format("[%d,%d]  neprozkoumáno", X, Y);
      switch (M.Cell(X, Y, F).Kind) {
        case tkRough: return Format("[%d,%d]  těžký terén / trosky, mimo dosah", X, Y);
        case tkWall: return Format("[%d,%d]  zeď", X, Y);
        case tkFence: return Format("[%d,%d]  plot (neprůchozí, vidět přes)", X, Y);
        case tkStairs: return Format("[%d,%d]  schody, mimo dosah", X, Y);
        case tkDoorClosed: return Format("[%d,%d]  zavřené dveře", X, Y);
        default: return Format("[%d,%d] patro %d  mimo dosah", X, Y, F + 1);
      }
    }
    // The stance is used as an index below, so a value outside the table is brought to its nearest
    // end.
    const int32_t Stance = std::clamp(U->Stance, 0, static_cast<int32_t>(StanceNames.size()) - 1);
    std::string T = Format("%s (%s)  ·  %s  ·  životy %d/%d", U->DisplayName(), TBattle::TeamName(U->Team),
                           std::string(StanceNames[static_cast<size_t>(Stance)]), U->Health, U->MaxHealth);
    if (U->Character) T += "\r\n" + B.UnitDetailsText(*U);
    if (U->InCover) T += "\r\n" + B.CoverDescription(*U);
    // Armour and the preview of an attack are added only for units of another team than the
    // selected one.
    if (Sel && U->Team != Sel->Team && U->Character) {
      T += "\r\nZbroj: " + ArmourSummary(*U->Character);
      const std::string Lines = B.AttackPreviewLines(U);
      if (!Lines.empty()) T += "\r\n" + Lines;
    }
    return T;
  }
  int32_t Chance = 0;
  // The cases share a pattern: the battle's check fills Reason, a refusal is shown with that
  // reason, and a success shows what the order would do.
  switch (B.ActionMode) {
    case 1:
      // An object is the target only when no visible unit is on the cell; a unit takes precedence.
      if (!U && Object) {
        if (B.CheckObjectAttack(Object, false, Reason))
          return Format("STŘELBA na %s: zásah jistý, poškození = zbraň + 1k6 − odolnost %d, %d ABP",
                        Object->CaptionWithHp(), Object->Armor(), B.ActionAbpCost(1));
        return Format("Střelba na %s: %s", Object->CaptionWithHp(), Reason);
      }
      if (!U) return "Střelba: zaměř viditelného nepřítele (nebo nábytek)";
      if (!B.CheckShot(U, Chance, Reason)) return Format("Střelba na %s: %s", U->DisplayName(), Reason);
      return Format("STŘELBA na %s (vidět z %d %%)", U->DisplayName(),
                    static_cast<int32_t>(std::nearbyint(100 * B.TargetVisibleFraction(U)))) +
             "\r\n" + B.ShotPreviewText(U);
    case 2:
      if (!U && Object) {
        if (B.CheckObjectAttack(Object, true, Reason))
          return Format("ROZBÍT %s: poškození = zbraň + 1k6 − odolnost %d, %d ABP", Object->CaptionWithHp(),
                        Object->Armor(), B.ActionAbpCost(2));
        return Format("Rozbít %s: %s", Object->CaptionWithHp(), Reason);
      }
      if (!U) return "Boj zblízka: zaměř nepřítele v dosahu zbraně";
      if (!B.CheckMeleeAttack(U, Chance, Reason)) return Format("Boj zblízka s %s: %s", U->DisplayName(), Reason);
      return "BOJ ZBLÍZKA s " + U->DisplayName() + "\r\n" + B.ShotPreviewText(U);
    case 3:
      if (!B.CheckThrowTarget(X, Y, F, Reason)) return Format("Hod na [%d,%d]: %s", X, Y, Reason);
      return Format("HOD na [%d,%d]: %d ABP (na postavu = útok, na místo = proti náročnosti 11)", X, Y,
                    B.ActionAbpCost(3));
    case 4:
      if (!U) return "Předmět: zaměř sebe nebo sousedícího spolubojovníka";
      if (!B.CanUseItemOn(U, Reason)) return Format("Použít na %s: %s", U->DisplayName(), Reason);
      return "POUŽÍT na " + U->DisplayName() + Price(Format(": %d ABP", B.ActionAbpCost(4)));
    case 5: {
      if (!B.CanInteract(X, Y, F, Reason)) return Format("Interakce [%d,%d]: %s", X, Y, Reason);
      // Tested first, so a known trap is announced even when the cell also holds a container, door
      // or pile.
      if (const TTrap* Trap = B.KnownTrapAt(X, Y, F))
        return "ZNEŠKODNIT PAST " + (Trap->Def ? Trap->Def->Name : std::string()) + Price(Format(": %d ABP", 4)) +
               " (Hmat + Páčení zámků + pomůcka + 2k6; neúspěch o 5 a víc ji spustí)";
      // A container already opened does not match here and falls through to the text about
      // searching items.
      if (Object && Object->Def && Object->Def->Container && !Object->Opened)
        return "OTEVŘÍT " + Object->CaptionAccusative() + Price(Format(": %d ABP", 1)) + ", pak se ukáže obsah";
      const TMapObject* Pile = B.Objects ? B.Objects->PileAt(X, Y, F) : nullptr;
      if (!Object && !Pile) return Format("INTERAKCE [%d,%d]: otevřít / zavřít dveře", X, Y) + Price(", 1 ABP");
      return "PROHLÉDNOUT předměty" + Price(" (vzít 2 ABP za kus)");
    }
    case 6: {
      // The check also fills Chance, so it has to run before the text is put together.
      if (!B.CheckSpellCast(X, Y, F, Chance, Reason)) return Format("Kouzlo na [%d,%d]: %s", X, Y, Reason);
      const TSpellDef* Spell = B.SelectedSpell();
      return Format("KOUZLO %s na [%d,%d]: šance %d %%, %d ABP", Spell ? Spell->Name : std::string(), X, Y, Chance,
                    B.ActionAbpCost(6));
    }
    default:
      return std::string();
  }
}

void TViewMain::UpdateHudTexts() {
  if (!FHud || !FBattleRef || !FMapRef || !FAIRef) return;
  TBattle& B = *FBattleRef;
  const int32_t X = FHoverCell[0], Y = FHoverCell[1], F = FHoverCell[2];
  std::string Text;
  TTacticalUnit* U = nullptr;
  // With the pointer off the map the text stays empty and U null, so only the hint of the action
  // is left to show.
  if (FMapRef->InBounds(X, Y, F)) {
    U = B.UnitAt(X, Y, F);
    // A unit that can't be seen counts as absent from here on, both in the text and for the aimed
    // shot panel.
    if (U && !B.IsUnitVisible(U)) U = nullptr;
    Text = TargetText(U, B.MoveAbpCost(X, Y, F), X, Y, F);
  }
  const std::string Hint = B.ActionHintText();
  // The hint comes first, and the target's text follows on its own line in another colour. If
  // there is no hint, the target's text is shown unchanged.
  if (!Hint.empty()) Text = Text.empty() ? Hint : Hint + "\r\n<font color=\"#ffd166\">" + Text + "</font>";
  FHud->SetTargetText(Text);
  TTacticalUnit* Sel = B.Selected;
  // The panel gets a unit only if it is visible and of another team than the selected one;
  // otherwise it gets null.
  FHud->ShowAimedShotPanel(B, U && Sel && U->Team != Sel->Team ? U : nullptr);
  if (Sel) {
    const std::string Seen = StealthStatus(*Sel);
    FHud->SetSeenByText(Seen, FStealthAlert);
  } else {
    // Without a selection the alert is cleared as well, so none is left over from the unit
    // selected before.
    FStealthAlert = false;
    FHud->SetSeenByText(std::string(), false);
  }
  ShowLog();
  FHud->UpdateStatus(B, FAIRef, FShownFloor, FMapRef->Floors, FShowVisionOverlay);
}

}  // namespace quillan
