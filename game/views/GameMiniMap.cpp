/*
 * Paints the battle map into an image held in memory and turns presses on it back into map cells.
 * Redraw works in layers, terrain first, then units, then the frame, and the picture inside the
 * panel shows the result. PanelPress relies on the Pixels, Width and Height that Redraw leaves
 * behind, so a press finds no cell until a map has been drawn. An outside owner holds the
 * controls; Panel and Picture turn null once they are freed.
 */
#include "game/views/GameMiniMap.h"

#include <algorithm>
#include <cmath>

#include "game/battle/GameBattle.h"
#include "game/battle/GameGrid.h"
#include "game/battle/GameUnits.h"
#include "game/battle/GameVision.h"
#include "images/TavrelImages.h"
#include "math/TavrelBorder.h"
#include "ui/TavrelKeysMouse.h"
#include "ui/TavrelUIControls.h"
#include "ui/TavrelUIImageControl.h"
#include "ui/TavrelUIShapes.h"

namespace quillan {

using namespace tavrel;

namespace {

constexpr int32_t MiniCell = 4;

TVector4Byte MiniTerrainColour(TTerrainKind Kind) {
  switch (Kind) {
    case tkRough: return {80, 70, 55, 255};
    case tkWall:
    case tkSlit: return {196, 186, 160, 255};
    case tkFence: return {150, 140, 110, 255};
    case tkStairs: return {140, 130, 100, 255};
    case tkDoorClosed:
    case tkDoorOpen: return {176, 120, 60, 255};
    case tkWindow:
    case tkWindowBroken: return {120, 170, 200, 255};
    default: return {92, 88, 78, 255};
  }
}

// Rounds, and clamps so that a component outside 0 to 1 can't wrap around in the byte: 0.55 gives
// 140, 1.2 gives 255.
uint8_t MiniByte(float V) { return static_cast<uint8_t>(std::clamp(std::lround(V * 255.0f), 0L, 255L)); }

}  // namespace

TMiniMap::TMiniMap(TComponent* Owner, TTavrelUserInterface* Parent) {
  Panel = new TTavrelRectangleControl(Owner);
  Panel->SetColor(TTavrelColor{0.09f, 0.1f, 0.14f, 0.85f});
  Panel->Border()->SetAllSides(1);
  Panel->SetBorderColor(TTavrelColor{0.55f, 0.47f, 0.25f, 0.8f});
  Panel->AnchorHorizontal(hpRight, -12);
  Panel->AnchorVertical(vpBottom, 12);
  Panel->OnPress = TUiPressReleaseEvent(this, &TMiniMap::PanelPress);
  Panel->SetExists(false);
  if (Parent) Parent->InsertFront(Panel);

  Picture = new TTavrelImageControl(Owner);
  Picture->SetStretch(true);
  Picture->SetSmoothScaling(false);
  Picture->AnchorHorizontal(hpMiddle, 0);
  Picture->AnchorVertical(vpMiddle, 0);
  Panel->InsertFront(Picture);

  // The owner may free the controls before the minimap goes: it forgets them then.
  FPanelObserver = std::make_unique<TFreeNotificationObserver>(nullptr);
  FPanelObserver->OnFreeNotification = {this, &TMiniMap::ControlFreed};
  FPanelObserver->SetObserved(Panel);
  FPictureObserver = std::make_unique<TFreeNotificationObserver>(nullptr);
  FPictureObserver->OnFreeNotification = {this, &TMiniMap::ControlFreed};
  FPictureObserver->SetObserved(Picture);
}

TMiniMap::~TMiniMap() {
  // The observers go first so that no notification reaches a half-destroyed minimap. The picture
  // does not own its image and must let go of it before Pixels frees it.
  FPanelObserver.reset();
  FPictureObserver.reset();
  if (Picture) Picture->SetImage(nullptr);
}

void TMiniMap::ControlFreed(TFreeNotificationObserver* Sender) {
  if (Sender == FPictureObserver.get()) Picture = nullptr;
  if (Sender == FPanelObserver.get()) Panel = nullptr;
}

void TMiniMap::SetBottomOffset(float Offset) {
  if (Panel) Panel->AnchorVertical(vpBottom, Offset);
}

void TMiniMap::Redraw(const TBattle& Battle, int32_t ShownFloor, int32_t MarkX, int32_t MarkY) {
  const TGridMap* Map = Battle.Grid;
  if (!Panel || !Picture) return;
  if (!Map || Map->Width <= 0 || Map->Height <= 0 || Map->Floors <= 0) {
    // Nothing to show: the picture of an earlier map goes, and a click finds no cell.
    Picture->SetImage(nullptr);
    Pixels.reset();
    Width = Height = 0;
    Panel->SetExists(false);
    return;
  }
  if (!Pixels || Map->Width != Width || Map->Height != Height) {
    Width = Map->Width;
    Height = Map->Height;
    auto Image = std::make_unique<TRGBAlphaImage>(static_cast<uint32_t>(MiniCell * Width),
                                                  static_cast<uint32_t>(MiniCell * Height));
    Picture->SetImage(Image.get());
    Picture->SetOwnsImage(false);
    // The picture already points at the new image when this assignment frees the old one; the
    // reverse order would leave it a dangling pointer.
    Pixels = std::move(Image);
    const float IW = static_cast<float>(MiniCell * Width), IH = static_cast<float>(MiniCell * Height);
    // The largest scale that keeps the picture within 260 x 150: a 40 x 30 map has 160 x 120
    // pixels, S is min(1.25, 1.625), and the picture becomes 200 x 150.
    const float S = std::min(150.0f / IH, 260.0f / IW);
    Picture->SetWidth(std::round(IW * S));
    Picture->SetHeight(std::round(IH * S));
    Panel->SetWidth(Picture->Width() + 8);
    Panel->SetHeight(Picture->Height() + 8);
  }
  TRGBAlphaImage& P = *Pixels;
  P.Clear(TVector4Byte{0, 0, 0, 0});
  const auto Fill = [&P, this](int32_t X, int32_t Y, const TVector4Byte& C) {
    // Image row 0 is the bottom one while map row 0 is at the top, hence the flip: with Height 30,
    // cell Y = 0 fills rows 116 to 119.
    const auto Row0 = static_cast<uint32_t>(MiniCell * (Height - 1 - Y));
    const auto Col0 = static_cast<uint32_t>(MiniCell * X);
    for (uint32_t R = 0; R < MiniCell; ++R) std::fill_n(P.PixelPtr(Col0, Row0 + R), MiniCell, C);
  };
  const int32_t Top = std::min(ShownFloor, Map->Floors - 1);
  for (int32_t Y = 0; Y < Height; ++Y)
    for (int32_t X = 0; X < Width; ++X) {
      // Looks down through void to the first floor that has something, so a hole in an upper
      // storey shows what lies below. Floor 0 ends the search even when it is void too.
      int32_t F = std::max(Top, 0);
      while (F > 0 && Map->KindAt(X, Y, F) == tkVoid) --F;
      const TTerrainKind Kind = Map->KindAt(X, Y, F);
      if (Kind == tkVoid) continue;
      const TVisibilityState V = Battle.CellVisibility(X, Y, F);
      if (V == vsHidden) continue;
      TVector4Byte C = Map->ObstacleHeight(X, Y, F) > 0 ? TVector4Byte{130, 112, 82, 255} : MiniTerrainColour(Kind);
      if (V != vsVisible) {
        // A remembered cell keeps 55 per cent of its brightness, and one below the shown floor
        // then three quarters of that: 92 becomes 50, then 37.
        C = {static_cast<uint8_t>(C.X * 11 / 20), static_cast<uint8_t>(C.Y * 11 / 20),
             static_cast<uint8_t>(C.Z * 11 / 20), 230};
      }
      if (F < ShownFloor) C = {static_cast<uint8_t>(C.X * 3 / 4), static_cast<uint8_t>(C.Y * 3 / 4),
                               static_cast<uint8_t>(C.Z * 3 / 4), C.W};
      Fill(X, Y, C);
    }

  for (const auto& U : Battle.Units) {
    if (!U->IsAlive() || U->Floor > ShownFloor) continue;
    if (U->X < 0 || U->X >= Width || U->Y < 0 || U->Y >= Height) continue;
    // The viewing team's units are drawn wherever they are, others only while seen; otherwise the
    // map would give away hidden ones.
    if (U->Team != Battle.ViewTeam && !Battle.IsUnitVisible(U.get())) continue;
    if (U.get() == Battle.Selected) {
      Fill(U->X, U->Y, TVector4Byte{255, 255, 255, 255});
    } else {
      const TTavrelColor T = TBattle::TeamColor(U->Team);
      Fill(U->X, U->Y, TVector4Byte{MiniByte(T.X), MiniByte(T.Y), MiniByte(T.Z), 255});
    }
  }

  if (MarkX >= 0 && MarkY >= 0 && MarkX < Width && MarkY < Height) {
    const TVector4Byte C{255, 209, 102, 230};
    const int32_t W = MiniCell * Width, H = MiniCell * Height;
    const auto Put = [&P, W, H, &C](int32_t X, int32_t Y) {
      if (X >= 0 && X < W && Y >= 0 && Y < H) *P.PixelPtr(static_cast<uint32_t>(X), static_cast<uint32_t>(Y)) = C;
    };
    // The frame spans five cells each way, the mark in the middle: MarkX = 10 gives columns 32 to
    // 51, which are cells 8 to 12. Near the map's edge Put drops the pixels outside the image.
    const int32_t X0 = MiniCell * (MarkX - 2), X1 = MiniCell * MarkX + 11;
    const int32_t Y0 = MiniCell * (Height - MarkY - 3), Y1 = MiniCell * Height - MiniCell * MarkY + 7;
    for (int32_t X = X0; X <= X1; ++X) {
      Put(X, Y0);
      Put(X, Y1);
    }
    for (int32_t Y = Y0 + 1; Y < Y1; ++Y) {
      Put(X0, Y);
      Put(X1, Y);
    }
  }

  Picture->ImageChanged();
  Panel->SetExists(true);
}

void TMiniMap::PanelPress(TTavrelUserInterface*, const TInputPressRelease& Event, bool& Handled) {
  if (!Event.IsMouseButton(buttonLeft) || !Pixels || !Picture) return;
  // Set before the rectangle is tested, so a press on the margin around the picture is used up as
  // well, without reporting a cell.
  Handled = true;
  const TFloatRectangle R = Picture->RenderRectangle();
  if (R.Width <= 0 || R.Height <= 0 || !R.Contains(Event.Position)) return;
  const auto Column = static_cast<int32_t>(std::floor(static_cast<float>(Width) * (Event.Position.X - R.Left) / R.Width));
  const auto Row = static_cast<int32_t>(std::floor(static_cast<float>(Height) * (Event.Position.Y - R.Bottom) / R.Height));
  // The row counts from the bottom and is flipped as in Redraw: with Height 30, row 2 is Y = 27.
  // The clamps catch a point on the far edge, where the column would come out as Width.
  const int32_t X = std::clamp(Column, 0, Width - 1);
  const int32_t Y = std::clamp(Height - 1 - std::clamp(Row, 0, Height - 1), 0, Height - 1);
  if (OnCellClick) OnCellClick(X, Y);
}

}  // namespace quillan
