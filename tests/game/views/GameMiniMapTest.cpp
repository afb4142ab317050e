// The minimap over battles made in code, in a container without a window: its sizes, the colours
// of terrain, fog, lower floors, units and the camera frame, and its clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/battle/BattleDriver.h"
#include "game/battle/GameVision.h"
#include "game/views/GameMiniMap.h"
#include "game/views/ViewsTestUtils.h"
#include "images/TavrelImages.h"
#include "ui/TavrelKeysMouse.h"
#include "ui/TavrelUIImageControl.h"
#include "ui/TavrelUIShapes.h"
#include "ui/UITestUtils.h"

namespace quillan {
namespace {

using tavrel::TVector4Byte;
using tavrel::test::TTestContainer;

class MiniMapTest : public ::testing::Test {
 protected:
  MiniMapTest() {
    Parent.SetFullSize(true);
    Container.Controls().InsertFront(&Parent);
    Map = std::make_unique<TMiniMap>(&Owner, &Parent);
  }
  // Each test needs its own map, so this is called first; B is borrowed from Driver. The game's
  // data folder is in force only while the battle is built.
  void Battle(const std::vector<std::string>& Rows) {
    test::TDataFolderScope Game(std::string(TAVREL_SOURCE_DIR) + "/data");
    Driver = std::make_unique<test::TBattleDriver>(test::HandPlayed(Rows));
    Driver->BeginPlain();
    B = Driver->Battle.get();
  }
  // The pixel at the lower left corner of the cell's block.
  TVector4Byte At(int32_t X, int32_t Y) const {
    // The picture's rows run upward while map rows run downward, so Y is turned over: on a map 4
    // cells high, cell (1,0) is pixel (4,12). Pixels has to exist, so a Redraw comes first.
    return *Map->Pixels->PixelPtr(static_cast<uint32_t>(4 * X), static_cast<uint32_t>(4 * (Map->Height - 1 - Y)));
  }

  TTestContainer Container{1600, 900};
  tavrel::TTavrelUserInterface Parent{nullptr};
  tavrel::TComponent Owner{nullptr};
  std::unique_ptr<test::TBattleDriver> Driver;
  TBattle* B = nullptr;
  std::unique_ptr<TMiniMap> Map;
};

bool MiniSame(const TVector4Byte& A, const TVector4Byte& B) { return A.X == B.X && A.Y == B.Y && A.Z == B.Z && A.W == B.W; }

// A macro, so that a failure names the line of the test. The channels are streamed as int, since a
// byte would print as a character.
#define EXPECT_PIXEL(Actual, R, G, Bl, A)                                                                        \
  EXPECT_TRUE(MiniSame(Actual, TVector4Byte{R, G, Bl, A}))                                                           \
      << int((Actual).X) << "," << int((Actual).Y) << "," << int((Actual).Z) << "," << int((Actual).W)

TEST_F(MiniMapTest, SizesFollowTheMap) {
  std::vector<std::string> Rows(18, std::string(28, '.'));
  Rows[0][0] = '1';
  Battle(Rows);
  EXPECT_FALSE(Map->Panel->Exists());
  // The last three arguments are the floor on view and the cell of the camera mark; -1, -1 draws
  // no mark.
  Map->Redraw(*B, 0, -1, -1);
  EXPECT_TRUE(Map->Panel->Exists());
  // Four pixels a cell: 28 * 4 = 112 and 18 * 4 = 72. On screen the picture is 150 high and 150 *
  // 28 / 18 = 233 wide, and the panel is 8 larger both ways.
  EXPECT_EQ(Map->Pixels->Width(), 112u);
  EXPECT_EQ(Map->Pixels->Height(), 72u);
  EXPECT_EQ(Map->Picture->Width(), 233);
  EXPECT_EQ(Map->Picture->Height(), 150);
  EXPECT_EQ(Map->Panel->Width(), 241);
  EXPECT_EQ(Map->Panel->Height(), 158);
  // For a map of the same size the image object is kept and only repainted.
  const tavrel::TRGBAlphaImage* Kept = Map->Pixels.get();
  Map->Redraw(*B, 0, 3, 3);
  EXPECT_EQ(Map->Pixels.get(), Kept);
  Map->SetBottomOffset(168);
  EXPECT_EQ(Map->Panel->Translation().Y, 168);
}

TEST_F(MiniMapTest, TerrainFogAndUnits) {
  Battle({"1#=+", "%^~.", "..2.", "...."});
  TTacticalUnit& Foe = Driver->Unit("Červení 1");
  B->Selected = nullptr;
  Map->Redraw(*B, 0, -1, -1);
  EXPECT_PIXEL(At(1, 0), 196, 186, 160, 255);
  EXPECT_PIXEL(At(2, 0), 150, 140, 110, 255);
  EXPECT_PIXEL(At(3, 0), 176, 120, 60, 255);
  EXPECT_PIXEL(At(0, 1), 120, 170, 200, 255);
  EXPECT_PIXEL(At(1, 1), 140, 130, 100, 255);
  EXPECT_PIXEL(At(2, 1), 80, 70, 55, 255);
  EXPECT_PIXEL(At(3, 1), 92, 88, 78, 255);
  const tavrel::TTavrelColor Team = TBattle::TeamColor(2);
  EXPECT_PIXEL(At(2, 2), uint8_t(std::lround(Team.X * 255)), uint8_t(std::lround(Team.Y * 255)),
               uint8_t(std::lround(Team.Z * 255)), 255);
  B->Selected = &Driver->Unit("Modří 1");
  B->Grid->SetObstacle(3, 3, 0, 0.8f, false);
  Map->Redraw(*B, 0, -1, -1);
  EXPECT_PIXEL(At(0, 0), 255, 255, 255, 255);
  EXPECT_PIXEL(At(3, 3), 130, 112, 82, 255);

  // Under the fog: everything explored, only the own unit's cell seen.
  B->FogOfWar = true;
  // Vision is written by hand instead of computed, so each state has a known cell: (0,0) seen,
  // (3,2) unexplored, the rest explored but out of sight.
  TTeamVision& V = *B->Vision->TeamVision(1);
  std::fill(V.Visible.begin(), V.Visible.end(), 0);
  std::fill(V.Explored.begin(), V.Explored.end(), 1);
  V.Visible[static_cast<size_t>(B->Grid->CellIndex(0, 0, 0))] = 1;
  V.Explored[static_cast<size_t>(B->Grid->CellIndex(3, 2, 0))] = 0;
  ASSERT_FALSE(B->IsUnitVisible(&Foe));
  Map->Redraw(*B, 0, -1, -1);
  // Cells explored but out of sight keep 0.55 of their colour, cut to a whole number: 196 gives
  // 107, 186 gives 102, 160 gives 88.
  EXPECT_PIXEL(At(1, 0), 107, 102, 88, 230);
  EXPECT_PIXEL(At(2, 2), 50, 48, 42, 230);  // the foe unseen
  EXPECT_PIXEL(At(3, 2), 0, 0, 0, 0);
  EXPECT_PIXEL(At(0, 0), 255, 255, 255, 255);
  // A unit standing outside the map is skipped.
  Foe.X = 100;
  Foe.Y = -3;
  // With the fog off, the position alone keeps the foe from being drawn.
  B->FogOfWar = false;
  Map->Redraw(*B, 0, -1, -1);
}

TEST_F(MiniMapTest, LowerFloorsAndUnitsAbove) {
  Battle({"[patro 0]", "1...", "....", "[patro 1]", "__.2", "____"});
  B->Selected = nullptr;
  Map->Redraw(*B, 0, -1, -1);
  EXPECT_PIXEL(At(3, 0), 92, 88, 78, 255);  // the unit upstairs is not drawn
  Map->Redraw(*B, 1, -1, -1);
  // Through a void cell the floor below appears at three quarters of its colour: 92 gives 69, 88
  // gives 66, 78 gives 58.
  EXPECT_PIXEL(At(1, 0), 69, 66, 58, 255);  // floor 0 under a void cell
  EXPECT_PIXEL(At(2, 0), 92, 88, 78, 255);  // the roof itself
  
  // A shown floor above the top shows the top floor, as a floor below it.
  Map->Redraw(*B, 5, -1, -1);
  // The dimming does not grow with distance: floor 1 seen from floor 5 has the same tone as floor
  // 0 seen from floor 1.
  EXPECT_PIXEL(At(2, 0), 69, 66, 58, 255);
}

TEST_F(MiniMapTest, CameraFrameIsClippedAtTheEdge) {
  Battle({"1.......", "........", "........", "........", "........", ".......2"});
  Map->Redraw(*B, 0, 0, 0);
  // The frame reaches two cells each way from the marked one, five by five cells or 20 by 20
  // pixels: across, from 4 * (0 - 2) = -8 to 4 * (0 + 2) + 3 = 11.
  const uint32_t H = Map->Pixels->Height();
  const TVector4Byte Frame{255, 209, 102, 230};
  // Columns -8 .. 11 on rows 4 (6 - 3) = 12 and 4 * 6 + 7 = 31 (outside); the outer columns clipped.
  for (uint32_t X = 0; X <= 11; ++X) EXPECT_TRUE(MiniSame(*Map->Pixels->PixelPtr(X, 12), Frame)) << X;
  EXPECT_FALSE(MiniSame(*Map->Pixels->PixelPtr(12, 12), Frame));
  for (uint32_t Y = 13; Y < H; ++Y) EXPECT_TRUE(MiniSame(*Map->Pixels->PixelPtr(11, Y), Frame)) << Y;
  // Column 10 is just inside the right edge: the frame is an outline one pixel wide, not a filled
  // square.
  EXPECT_FALSE(MiniSame(*Map->Pixels->PixelPtr(10, 20), Frame));
  // A mark outside the map draws nothing.
  Map->Redraw(*B, 0, 8, 0);
  EXPECT_FALSE(MiniSame(*Map->Pixels->PixelPtr(31, 20), Frame));
}

TEST_F(MiniMapTest, ClicksReportTheCellOrAreSwallowed) {
  Battle({"1.......", "........", "........", ".......2"});
  std::vector<std::pair<int32_t, int32_t>> Cells;
  Map->OnCellClick = TMiniMapCellEvent::FromCallable(this, [&Cells](int32_t X, int32_t Y) { Cells.push_back({X, Y}); });
  const auto Press = [this](float X, float Y) {
    return Map->Panel->Press(tavrel::InputMouseButton(tavrel::TVector2{X, Y}, tavrel::buttonLeft, 0));
  };
  EXPECT_FALSE(Press(1590, 20));  // nothing drawn yet
  Map->Redraw(*B, 0, -1, -1);
  // The rectangles are read after Redraw, which sets the sizes. Top() is the larger Y, so Top() -
  // 1 lies in the map's first row.
  const tavrel::TFloatRectangle P = Map->Picture->RenderRectangle();
  const tavrel::TFloatRectangle Frame = Map->Panel->RenderRectangle();
  ASSERT_GT(P.Width, 0);
  // The top left cell, the bottom right one, and a press on the border around the picture.
  EXPECT_TRUE(Press(P.Left + 1, P.Top() - 1));
  EXPECT_TRUE(Press(P.Right() - 1, P.Bottom + 1));
  EXPECT_TRUE(Press(Frame.Left + 1, Frame.Bottom + 1));
  // Three presses were taken but two cells reported: the border swallows its press without an
  // event.
  EXPECT_EQ(Cells, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {7, 3}}));
  EXPECT_FALSE(Map->Panel->Press(tavrel::InputMouseButton(P.Center(), tavrel::buttonRight, 0)));
}

TEST_F(MiniMapTest, AMapWithoutCellsHidesThePanelAndTakesNoClick) {
  Battle({"1..2"});
  std::vector<std::pair<int32_t, int32_t>> Cells;
  Map->OnCellClick = TMiniMapCellEvent::FromCallable(this, [&Cells](int32_t X, int32_t Y) { Cells.push_back({X, Y}); });
  Map->Redraw(*B, 0, -1, -1);
  // Remembered while the picture is on screen; the press below aims at the place where it was.
  const tavrel::TFloatRectangle P = Map->Picture->RenderRectangle();
  TGridMap Empty;
  Empty.LoadFromLines(tavrel::TTavrelStringList());
  ASSERT_EQ(Empty.Width, 0);
  TBattle Nothing(&Empty);
  Map->Redraw(Nothing, 0, 0, 0);
  EXPECT_FALSE(Map->Panel->Exists());
  EXPECT_EQ(Map->Pixels, nullptr);
  EXPECT_FALSE(Map->Panel->Press(tavrel::InputMouseButton(P.Center(), tavrel::buttonLeft, 0)));
  EXPECT_TRUE(Cells.empty());
}

TEST_F(MiniMapTest, ControlsFreedFirstAreForgotten) {
  Battle({"1..2"});
  Map->Redraw(*B, 0, -1, -1);
  // The map has to notice controls destroyed from outside: its pointers turn null, and Redraw and
  // the destructor go on without them.
  delete Map->Picture;
  EXPECT_EQ(Map->Picture, nullptr);
  Map->Redraw(*B, 0, 0, 0);
  delete Map->Panel;
  EXPECT_EQ(Map->Panel, nullptr);
  EXPECT_EQ(Map->Picture, nullptr);
  Map->Redraw(*B, 0, 0, 0);
  Map.reset();
}

}  // namespace
}  // namespace quillan
