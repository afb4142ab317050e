/*
 * Checks the fog overlay, which lays one sheet of coloured triangles over each floor of a map and
 * gives each sheet corner the average fog of the four cells that meet there. A test builds its map
 * from text rows with Make, then hands UpdateFloor a rule that returns the fog of a cell, from 0
 * for clear to 1 for fogged. The corner alphas are then read back from the colour nodes of the
 * sheet. Corners and cells are both numbered row by row. Impossible values written into the
 * colours beforehand show which corners an update really touched.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/battle/BattleTestUtils.h"
#include "game/views/GameFogView.h"
#include "game/views/ViewsTestUtils.h"
#include "render/TavrelScene.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"
#include "x3d/nodes/generated/X3DNodesShape.h"

namespace quillan {
namespace {

using tavrel::TVector4;

// The sheet's geometry of a floor scene.
tavrel::TIndexedTriangleSetNode* SheetOf(tavrel::TTavrelScene* Scene) {
  // The sheet is expected as the geometry of the first root child; null comes back if that child
  // is no shape or its geometry is of another type.
  auto* Shape = dynamic_cast<tavrel::TShapeNode*>(Scene->RootNode()->FdChildren->Items(0));
  return Shape ? dynamic_cast<tavrel::TIndexedTriangleSetNode*>(Shape->FdGeometry->Value()) : nullptr;
}

// Fog is declared last and so is destroyed first, while the map, owner and roots it was given
// still exist.
class GameFogView : public ::testing::Test {
 protected:
  void SetUp() override { test::RegisterViewsServices(); }
  void Make(std::initializer_list<std::string> Rows) {
    Map.LoadFromLines(test::LinesOf(Rows));
    // Roots only grows, so a test calls Make once; a second call would leave the first map's roots
    // in front.
    for (int32_t F = 0; F < Map.Floors; ++F) Roots.push_back(new tavrel::TTavrelTransform(&Owner));
    Fog = std::make_unique<TFogOverlay>(&Owner, &Map, Roots, FogColor);
  }
  // One alpha for each corner, not for each cell: a map of W x H cells gives (W + 1) * (H + 1)
  // values.
  std::vector<float> Alphas(int32_t Floor) const {
    std::vector<float> R;
    const auto& Items = Fog->FloorColors[static_cast<size_t>(Floor)]->FdColor->Items();
    for (int64_t I = 0; I < Items.Count(); ++I) R.push_back(Items[I].W);
    return R;
  }

  // The alpha of 0.5 must not reach the sheet: the first test expects this colour with an alpha of
  // 1.
  const tavrel::TTavrelColor FogColor{0.09f, 0.1f, 0.13f, 0.5f};
  TGridMap Map;
  tavrel::TComponent Owner{nullptr};
  std::vector<tavrel::TTavrelTransform*> Roots;
  std::unique_ptr<TFogOverlay> Fog;
};

TEST_F(GameFogView, OneCellMapHasFourCornersAndTwoTriangles) {
  Make({"."});
  ASSERT_EQ(Fog->FloorScenes.size(), 1u);
  tavrel::TTavrelScene* Scene = Fog->FloorScenes[0];
  EXPECT_EQ(Scene->Parent(), Roots[0]);
  EXPECT_FALSE(Scene->Pickable());
  EXPECT_FALSE(Scene->CastShadows());
  tavrel::TIndexedTriangleSetNode* Sheet = SheetOf(Scene);
  ASSERT_NE(Sheet, nullptr);
  EXPECT_FALSE(Sheet->FdSolid->Value());
  EXPECT_EQ(Sheet->FdIndex->Items().Count(), 6);
  // Corners 0 and 1 form the first row, 2 and 3 the second; the two triangles share the edge from
  // 1 to 2.
  const std::vector<int32_t> Expected = {0, 2, 1, 1, 2, 3};
  for (size_t I = 0; I < Expected.size(); ++I) EXPECT_EQ(Sheet->FdIndex->Items()[static_cast<int64_t>(I)], Expected[I]);
  auto* Coordinate = dynamic_cast<tavrel::TCoordinateNode*>(Sheet->FdCoord->Value());
  ASSERT_NE(Coordinate, nullptr);
  ASSERT_EQ(Coordinate->FdPoint->Items().Count(), 4);
  EXPECT_TRUE(tavrel::TVector3::Equals(Coordinate->FdPoint->Items()[3], {0.5f, 0.04f, 0.5f}));
  EXPECT_EQ(Fog->FloorColors[0]->GetMode(), 0);
  // Fogged at first, in the fog's colour with full opacity.
  for (int64_t I = 0; I < 4; ++I)
    EXPECT_TRUE(TVector4::PerfectlyEquals(Fog->FloorColors[0]->FdColor->Items()[I], {0.09f, 0.1f, 0.13f, 1}));
  auto* Appearance = dynamic_cast<tavrel::TShapeNode*>(Scene->RootNode()->FdChildren->Items(0))->GetAppearance();
  EXPECT_EQ(Appearance->GetAlphaMode(), 3);
  EXPECT_NE(dynamic_cast<tavrel::TUnlitMaterialNode*>(Appearance->GetMaterial()), nullptr);

  // The one cell clear: each corner sees it and three fogged cells beyond the border.
  Fog->UpdateFloor(TFogAlphaEvent::FromCallable(this, [](int32_t, int32_t, int32_t) { return 0.0f; }));
  // (0 + 1 + 1 + 1) / 4 = 0.75 at all four corners.
  EXPECT_EQ(Alphas(0), std::vector<float>(4, 0.75f));
  EXPECT_TRUE(tavrel::TVector3::PerfectlyEquals(Fog->FloorColors[0]->FdColor->Items()[0].XYZ(), {0.09f, 0.1f, 0.13f}));
}

TEST_F(GameFogView, CornersAverageTheirCellsAndOnlyChangedFloorsAreRecoloured) {
  Make({"[patro 0]", "...", "...", "[patro 1]", "...", "..."});
  ASSERT_EQ(Map.Floors, 2);
  // Floor 0: a clear column x = 1; floor 1 half fogged everywhere.
  std::vector<float> Rule(12, 0.5f);
  for (int32_t Y = 0; Y < 2; ++Y) Rule[static_cast<size_t>(Y * 3 + 1)] = 0;
  // Rule is captured by reference, so the later edits of its values reach the overlay through this
  // same event.
  const auto Alpha = TFogAlphaEvent::FromCallable(
      this, [&Rule](int32_t X, int32_t Y, int32_t F) { return F == 0 ? Rule[static_cast<size_t>(Y * 3 + X)] : 0.5f; });
  Fog->UpdateFloor(Alpha);
  // Corners of row j = 1 (between the two rows): (1 + 0.5 + 1 + 0.5) / 4 at i = 0, then the
  // two cells each side of the clear column.
  const std::vector<float> Floor0 = Alphas(0);
  // 3 x 2 cells give 4 x 3 corners, so corner (i, j) is at j * 4 + i.
  ASSERT_EQ(Floor0.size(), 12u);
  EXPECT_FLOAT_EQ(Floor0[4], 0.75f);
  EXPECT_FLOAT_EQ(Floor0[5], 0.25f);
  EXPECT_FLOAT_EQ(Floor0[6], 0.25f);
  EXPECT_FLOAT_EQ(Floor0[7], 0.75f);
  EXPECT_FLOAT_EQ(Floor0[1], 0.625f);  // top border: two fogged outside, 0.5 and 0
  EXPECT_FLOAT_EQ(Alphas(1)[5], 0.5f);
  // A map corner has one cell and three outside: (1 + 1 + 1 + 0.5) / 4 = 0.875.
  EXPECT_FLOAT_EQ(Alphas(1)[0], 0.875f);

  // The same rule again replaces nothing; a change on floor 0 leaves floor 1 alone.
  for (tavrel::TColorRGBANode* Node : Fog->FloorColors) Node->FdColor->Items()[0] = {9, 9, 9, 9};
  Fog->UpdateFloor(Alpha);
  for (tavrel::TColorRGBANode* Node : Fog->FloorColors)
    EXPECT_TRUE(TVector4::PerfectlyEquals(Node->FdColor->Items()[0], {9, 9, 9, 9}));
  Rule[0] = 0;
  Fog->UpdateFloor(Alpha);
  EXPECT_FLOAT_EQ(Alphas(0)[0], 0.75f);
  EXPECT_TRUE(TVector4::PerfectlyEquals(Fog->FloorColors[1]->FdColor->Items()[0], {9, 9, 9, 9}));
  // CellAlpha holds floor after floor, six cells each, so index 6 is the first cell of floor 1.
  EXPECT_FLOAT_EQ(Fog->CellAlpha[0], 0);
  EXPECT_FLOAT_EQ(Fog->CellAlpha[6], 0.5f);

  // An inner cell: its four corners change, a corner away from it is left as it is.
  Fog->FloorColors[0]->FdColor->Items()[3] = {9, 9, 9, 9};
  // Cell 4 is x = 1, y = 1, and its corners are 5, 6, 9 and 10. Corner 6 becomes (0 + 0.5 + 0.5 +
  // 0.5) / 4 = 0.375.
  Rule[4] = 0.5f;
  Fog->UpdateFloor(Alpha);
  const std::vector<float> After = Alphas(0);
  EXPECT_FLOAT_EQ(After[5], 0.25f);
  EXPECT_FLOAT_EQ(After[6], 0.375f);
  EXPECT_FLOAT_EQ(After[9], 0.75f);
  EXPECT_FLOAT_EQ(After[10], 0.75f);
  EXPECT_FLOAT_EQ(After[3], 9);
  // Another fog colour repaints the whole changed floor.
  Fog->FogColor = {1, 0, 0, 1};
  Rule[4] = 0;
  Fog->UpdateFloor(Alpha);
  for (const TVector4& C : Fog->FloorColors[0]->FdColor->Items())
    EXPECT_TRUE(tavrel::TVector3::PerfectlyEquals(C.XYZ(), {1, 0, 0}));
  EXPECT_FLOAT_EQ(Alphas(0)[3], 0.875f);
}

TEST_F(GameFogView, EachFloorHasASheetJustAboveIt) {
  Make({"[patro 0]", "..", "[patro 1]", "..", "[patro 2]", ".."});
  ASSERT_EQ(Fog->FloorScenes.size(), 3u);
  // The floors lie 2 apart and each sheet 0.04 above its own.
  const float Heights[3] = {0.04f, 2.04f, 4.04f};
  for (size_t F = 0; F < 3; ++F) {
    EXPECT_EQ(Fog->FloorScenes[F]->Parent(), Roots[F]);
    auto* Coordinate = dynamic_cast<tavrel::TCoordinateNode*>(SheetOf(Fog->FloorScenes[F])->FdCoord->Value());
    ASSERT_EQ(Coordinate->FdPoint->Items().Count(), 6);
    for (int64_t I = 0; I < 6; ++I) EXPECT_FLOAT_EQ(Coordinate->FdPoint->Items()[I].Y, Heights[F]);
    EXPECT_FLOAT_EQ(Coordinate->FdPoint->Items()[5].X, 1.5f);
  }
  // Before the first update each cell holds -1, which no alpha from 0 to 1 can equal.
  EXPECT_EQ(Fog->CellAlpha, std::vector<float>(6, -1.0f));
}

}  // namespace
}  // namespace quillan
