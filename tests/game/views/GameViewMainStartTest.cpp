// The battle view's start on a map of random bytes (every byte a cell, as the map reader wants):
// its work grows with the cells and the units, not with their product. Counted, not timed: the
// frames that draw the world under the loading screen, the children of one transform (each child
// added or freed walks its parent's lists) and the entries that the world's transforms take in the
// context-close listeners (each transform freed looks for its own), and the components beside the
// furniture's under one owner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/TavrelApplicationProperties.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameGrid.h"
#include "game/views/GameObjectsView.h"
#include "game/views/ViewsBattleViewTestUtils.h"
#include "game/views/ViewsMapTestUtils.h"
#include "transform/TavrelRootTransform.h"
#include "viewport/TavrelViewport.h"

namespace quillan {
namespace {

using namespace tavrel;

// The most children of one transform in the tree, and the number of transforms.
void WalkTransforms(const TTavrelTransform& T, int32_t& MostChildren, int32_t& Count) {
  MostChildren = std::max(MostChildren, T.Count());
  ++Count;
  for (int32_t I = 0; I < T.Count(); ++I)
    if (const TTavrelTransform* Child = T.Items(I)) WalkTransforms(*Child, MostChildren, Count);
}

using GameViewMainStart = test::TBattleViewFixture;

TEST_F(GameViewMainStart, ANoiseMapStartsInWorkOfItsCellsAndUnits) {
  Data.Write("maps/sum.txt", test::NoiseMapText(2048, 6));
  const int32_t ListenersBefore = ApplicationProperties()->OnGLContextCloseNotify().Count();
  test::TParametersScope Scope({});
  for (const char* O : {"--map", "tavrel-data:/maps/sum.txt"}) Parameters().Add(O);
  TTavrelWindow& W = CreateMainWindow();
  StartupUnitInit();
  W.Open();
  ASSERT_EQ(W.Container().FrontView(), ViewMain);
  TViewMain& V = *ViewMain;
  ASSERT_NE(V.Map(), nullptr);
  const int64_t Cells = static_cast<int64_t>(V.Map()->Cells.size());
  ASSERT_GT(Cells, 3000);
  ASSERT_GT(V.Battle()->Units.size(), 0u);
  // Every loading step is a frame; none of them draws the world that the loading screen covers.
  int32_t Steps = 0, WorldDrawn = 0;
  for (; V.LoadingStep() >= 0 && Steps < 1000; ++Steps) {
    WorldDrawn += V.Viewport()->Exists() ? 1 : 0;
    Frame();
  }
  ASSERT_EQ(V.LoadingStep(), -1);
  EXPECT_GT(Steps, static_cast<int32_t>(V.Battle()->Units.size()));
  EXPECT_EQ(WorldDrawn, 0);
  EXPECT_TRUE(V.Viewport()->Exists());
  Frame();
  int32_t MostChildren = 0, Transforms = 0;
  WalkTransforms(*V.Viewport()->Items(), MostChildren, Transforms);
  EXPECT_GT(Transforms, Cells);
  EXPECT_LE(MostChildren, 1024) << "of " << Transforms << " transforms";
  const int32_t Listeners = ApplicationProperties()->OnGLContextCloseNotify().Count() - ListenersBefore;
  EXPECT_LT(Listeners, Transforms / 10) << "of " << Transforms << " transforms";
  // The furniture is freed and made anew while the battle runs: the removal of a component reaches
  // every other component of its owner, which holds the furniture alone.
  ASSERT_NE(V.ObjectVisuals(), nullptr);
  EXPECT_LT(V.ObjectVisuals()->Owner->ComponentCount(), Transforms / 10) << "of " << Transforms << " transforms";
}

}  // namespace
}  // namespace quillan
