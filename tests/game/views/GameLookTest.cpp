/*
 * Exercises the look of a battle: the time of day, the shadow figures, the dressing of a viewport
 * and its lights, the night lights along walls and the grading effect. SetupLook and SetupLighting
 * hand results on through module globals such as CurrentTimeOfDay and LightPoints, which the
 * fixture saves and restores around each test. SetupLighting takes no time of day as an argument,
 * so a test sets CurrentTimeOfDay first. Options reach the code through tavrel::Parameters(). Only
 * the last test draws frames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/battle/BattleTestUtils.h"
#include "game/views/GameLook.h"
#include "game/views/ViewsTestUtils.h"
#include "glbase/GLBaseTestUtils.h"
#include "render/TavrelLights.h"
#include "render/TavrelPrimitives.h"
#include "render/ScreenEffectsTestUtils.h"
#include "transform/TavrelCamera.h"
#include "viewport/TavrelViewport.h"
#include "x3d/nodes/X3DRootNode.h"

namespace quillan {
namespace {

using test::TParametersScope;
using test::TViewsDataFolder;
using tavrel::testing::TWarningCollector;

// Keeps the module state of the look (and the shadow figures it writes) as it was.
class GameLook : public ::testing::Test {
 protected:
  void SetUp() override { test::RegisterViewsServices(); }
  void TearDown() override {
    CurrentTimeOfDay = FTime;
    LightPoints = FPoints;
    SunShadowDir = FDir;
    ShadowLength = FLength;
    ShadowOpacity = FOpacity;
  }

 private:
  // GoogleTest builds a new fixture for each test, so these initialisers run before the body has
  // changed a global. Another global that a test changes needs its own copy here and a line in
  // TearDown.
  TTimeOfDay FTime = CurrentTimeOfDay;
  std::vector<tavrel::TVector2> FPoints = LightPoints;
  tavrel::TVector2 FDir = SunShadowDir;
  float FLength = ShadowLength, FOpacity = ShadowOpacity;
};

// A valid --time wins over the seed and is matched without regard to case: with NIGHT, seed 14
// gives night where it would give noon by itself. Seeds 0 and 70 both give morning, so the choice
// wraps round as the seed grows.
TEST_F(GameLook, TimeOfDayFromTheSeedOrTheOption) {
  struct TCase {
    std::vector<std::string> Options;
    uint32_t Seed;
    TTimeOfDay Expected;
  };
  const TCase Cases[] = {
      {{}, 0, tdMorning},     {{}, 14, tdNoon},        {{}, 28, tdAfternoon}, {{}, 49, tdDusk},
      {{}, 63, tdNight},      {{}, 70, tdMorning},     {{"--time", "Dusk"}, 0, tdDusk},
      {{"--time", "NIGHT"}, 14, tdNight},
      // Not a time of day, or no value after the option: the seed decides.
      {{"--time", "evening"}, 14, tdNoon}, {{"--time"}, 63, tdNight},
  };
  for (const TCase& C : Cases) {
    TParametersScope Options({});
    for (const std::string& O : C.Options) tavrel::Parameters().Add(O);
    EXPECT_EQ(TimeOfDayFromSeed(C.Seed), C.Expected) << C.Seed << " " << C.Options.size();
  }
  EXPECT_EQ(DarknessOfTime(tdDusk), 1);
  EXPECT_EQ(DarknessOfTime(tdNight), 2);
  EXPECT_EQ(DarknessOfTime(tdNoon), 0);
  EXPECT_EQ(TimeOfDayCaptions[tdDusk], "soumrak");
}

// Null viewport and lights are accepted: SetupLook still stores the time and the shadow figures,
// which this test reads back. The direction is kept at length 1, apart from ShadowLength; for the
// morning (-0.928, -0.371) the squares give 0.861 + 0.138, about 1.
TEST_F(GameLook, ShadowFiguresOfEachTime) {
  struct TCase {
    TTimeOfDay Time;
    float Length, Opacity;
  };
  const TCase Cases[] = {{tdMorning, 1.616f, 0.85f}, {tdNoon, 0.337f, 0.85f}, {tdAfternoon, 1.513f, 0.85f},
                         {tdDusk, 2.2f, 0.85f},      {tdNight, 0.729f, 0.55f}};
  for (const TCase& C : Cases) {
    SetupLook(nullptr, nullptr, nullptr, true, C.Time);
    EXPECT_EQ(CurrentTimeOfDay, C.Time);
    EXPECT_NEAR(ShadowLength, C.Length, 0.002f) << TimeOfDayNames[C.Time];
    EXPECT_FLOAT_EQ(ShadowOpacity, C.Opacity);
    EXPECT_NEAR(SunShadowDir.Length(), 1, 1e-5f);
  }
  SetupLook(nullptr, nullptr, nullptr, true, tdMorning);
  EXPECT_NEAR(SunShadowDir.X, -0.928f, 0.001f);
  EXPECT_NEAR(SunShadowDir.Y, -0.371f, 0.001f);
}

// The viewport and lights of a look, without a rendering context.
struct TLookWorld {
  // The viewport's item tree is passed as the owner of both lights, so Sun and Fill are borrowed
  // pointers that last only as long as Viewport. Ownership does not place a light in the scene,
  // hence the Add calls.
  TLookWorld() {
    tavrel::RegisterViewport();
    Viewport = std::make_unique<tavrel::TTavrelViewport>(nullptr);
    Sun = new tavrel::TTavrelDirectionalLight(Viewport->Items());
    Fill = new tavrel::TTavrelDirectionalLight(Viewport->Items());
    Viewport->Items()->Add(Sun);
    Viewport->Items()->Add(Fill);
  }
  int32_t Effects() const {
    return Viewport->ScreenEffectsRoot() ? static_cast<int32_t>(Viewport->ScreenEffectsRoot()->FdChildren->Count()) : 0;
  }
  std::unique_ptr<tavrel::TTavrelViewport> Viewport;
  tavrel::TTavrelDirectionalLight* Sun = nullptr;
  tavrel::TTavrelDirectionalLight* Fill = nullptr;
};

// Expected values are read from LookPresets where the look copies them and written out where it
// computes them. With models both lights have intensity 1.3; without them the sun rises to 1.3 *
// 1.4 = 1.82 and the fill drops to 1.3 * 0.6 = 0.78.
TEST_F(GameLook, TheLookDressesTheViewportAndTheLights) {
  test::TDataFolderScope Data(std::string(TAVREL_SOURCE_DIR) + "/data");
  struct TCase {
    std::vector<std::string> Options;
    bool Models, Shadows, Ssao;
  };
  const TCase Cases[] = {{{}, true, true, true}, {{"--no-shadows", "--no-ssao"}, false, false, false}};
  for (const TCase& C : Cases) {
    TParametersScope Options({});
    for (const std::string& O : C.Options) tavrel::Parameters().Add(O);
    TLookWorld W;
    TWarningCollector Warnings;
    EXPECT_TRUE(SetupLook(W.Viewport.get(), W.Sun, W.Fill, C.Models, tdDusk));
    const TLookPreset& P = LookPresets[tdDusk];
    EXPECT_TRUE(tavrel::TVector4::PerfectlyEquals(W.Viewport->BackgroundColor(), P.Background));
    EXPECT_TRUE(tavrel::TVector3::Equals(W.Sun->Direction(), P.SunDir.Normalize()));
    EXPECT_TRUE(tavrel::TVector3::Equals(W.Fill->Direction(), P.FillDir.Normalize()));
    EXPECT_TRUE(tavrel::TVector3::PerfectlyEquals(W.Sun->Color(), P.SunColor));
    EXPECT_TRUE(tavrel::TVector3::PerfectlyEquals(W.Fill->Color(), P.FillColor));
    EXPECT_FLOAT_EQ(W.Sun->Intensity(), C.Models ? 1.3f : 1.3f * 1.4f);
    EXPECT_FLOAT_EQ(W.Fill->Intensity(), C.Models ? 1.3f : 1.3f * 0.6f);
    EXPECT_EQ(W.Sun->Shadows(), C.Shadows);
    EXPECT_FALSE(W.Fill->Shadows());
    EXPECT_EQ(W.Viewport->ScreenSpaceAmbientOcclusion(), C.Ssao);
    EXPECT_FLOAT_EQ(W.Viewport->Camera()->Perspective()->FieldOfView(), 0.68f);
    // The count stays at one with --no-shadows and --no-ssao, so neither of them switches off the
    // grading effect.
    EXPECT_EQ(W.Effects(), 1);
    // The streamed message is evaluated only when the check fails, so Items[0] is not read from an
    // empty list.
    EXPECT_TRUE(Warnings.Items.empty()) << Warnings.Items[0].Message;
  }
}

TEST_F(GameLook, NoLookKeepsTheWorldButSetsTimeAndShadows) {
  test::TDataFolderScope Data(std::string(TAVREL_SOURCE_DIR) + "/data");
  TParametersScope Options({"--no-look"});
  TLookWorld W;
  const tavrel::TTavrelColor Background = W.Viewport->BackgroundColor();
  // Starting from another time gives the check for tdNight its meaning: the value can only come
  // from SetupLook, which sets the time even though it returns false under --no-look.
  CurrentTimeOfDay = tdMorning;
  EXPECT_FALSE(SetupLook(W.Viewport.get(), W.Sun, W.Fill, true, tdNight));
  EXPECT_EQ(CurrentTimeOfDay, tdNight);
  EXPECT_FLOAT_EQ(ShadowOpacity, 0.55f);
  EXPECT_NEAR(ShadowLength, 0.729f, 0.002f);
  EXPECT_TRUE(tavrel::TVector4::PerfectlyEquals(W.Viewport->BackgroundColor(), Background));
  EXPECT_FLOAT_EQ(W.Sun->Intensity(), 1);
  EXPECT_FALSE(W.Sun->Shadows());
  EXPECT_FALSE(W.Viewport->ScreenSpaceAmbientOcclusion());
  EXPECT_EQ(W.Effects(), 0);
}

// A missing or unreadable grading file: one warning, and the rest of the look is applied.
TEST_F(GameLook, AGradingFileThatCannotBeUsedIsWarnedAbout) {
  struct TCase {
    const char* Contents;  // null: no file
    const char* Warning;
  };
  const TCase Cases[] = {{nullptr, "Chybí barevné ladění"},
                         {"not a scene at all", "Barevné ladění nejde načíst: "}};
  for (const TCase& C : Cases) {
    // A new folder for each case keeps the file written by one from being found by another.
    TViewsDataFolder Data;
    if (C.Contents) Data.Write("shaders/look.x3dv", C.Contents);
    TLookWorld W;
    TWarningCollector Warnings;
    EXPECT_TRUE(SetupLook(W.Viewport.get(), W.Sun, W.Fill, true, tdNoon));
    ASSERT_EQ(Warnings.Items.size(), 1u);
    EXPECT_EQ(Warnings.Items[0].Category, "Look");
    EXPECT_EQ(Warnings.CountContaining(C.Warning), 1) << Warnings.Items[0].Message;
    EXPECT_EQ(W.Effects(), 0);
    EXPECT_TRUE(tavrel::TVector4::PerfectlyEquals(W.Viewport->BackgroundColor(), LookPresets[tdNoon].Background));
    EXPECT_TRUE(W.Sun->Shadows());
  }
}

// A square map walled round; with Interior, every even column inside is a wall too.
TGridMap WallMap(int32_t Size, bool Interior) {
  tavrel::TTavrelStringList Rows;
  for (int32_t Y = 0; Y < Size; ++Y) {
    std::string Row;
    for (int32_t X = 0; X < Size; ++X) {
      // For size 5 a middle row is #.#.# with Interior and #...# without. Each interior wall then
      // has an open cell beside it, toward which a light can hang.
      const bool Border = X == 0 || Y == 0 || X == Size - 1 || Y == Size - 1;
      Row += Border || (Interior && X % 2 == 0) ? '#' : '.';
    }
    Rows.Add(Row);
  }
  TGridMap M;
  M.LoadFromLines(Rows);
  return M;
}

TEST_F(GameLook, NightLightsStandAlongTheWallsApart) {
  const TGridMap Walls = WallMap(40, true);
  tavrel::TComponent Owner(nullptr);
  tavrel::TTavrelTransform Parent(nullptr);
  CurrentTimeOfDay = tdNight;
  SetupLighting(&Owner, &Parent, Walls, 0, 12345);
  ASSERT_EQ(LightPoints.size(), 10u);
  for (size_t I = 0; I < LightPoints.size(); ++I) {
    const tavrel::TVector2& P = LightPoints[I];
    // On an interior wall's face: 0.42 from its centre toward the open cell beside it.
    const float FX = P.X - std::round(P.X);
    // An offset of 0.42 is under half a cell, so rounding leads back to the wall's own column: a
    // light on column 4 stands at 3.58 or 4.42, and both round to 4.
    EXPECT_NEAR(std::fabs(FX), 0.42f, 1e-5f) << P.X;
    EXPECT_EQ(Walls.KindAt(static_cast<int32_t>(std::round(P.X)), static_cast<int32_t>(std::round(P.Y)), 0), tkWall);
    // The squared distance is compared, 49 = 7 * 7, so two lights are at least 7 apart, the same
    // figure as the light's radius.
    for (size_t J = 0; J < I; ++J) EXPECT_GE((P - LightPoints[J]).LengthSqr(), 49.0f);
  }
  // A light and a bulb for each, in the era's colour.
  ASSERT_EQ(Parent.Count(), 20);
  auto* Light = dynamic_cast<tavrel::TTavrelPointLight*>(Parent.Items(0));
  auto* Bulb = dynamic_cast<tavrel::TTavrelSphere*>(Parent.Items(1));
  ASSERT_TRUE(Light && Bulb);
  // The map's Y becomes the Z of the scene, and the height 2.1 goes into its Y.
  EXPECT_TRUE(tavrel::TVector3::PerfectlyEquals(Light->Translation(), {LightPoints[0].X, 2.1f, LightPoints[0].Y}));
  EXPECT_FLOAT_EQ(Light->Intensity(), 2.2f);
  EXPECT_FLOAT_EQ(Light->Radius(), 7);
  EXPECT_TRUE(tavrel::TVector3::PerfectlyEquals(Light->Color(), {1, 0.62f, 0.3f}));
  EXPECT_FLOAT_EQ(Bulb->Radius(), 0.09f);
  EXPECT_EQ(Bulb->Material(), tavrel::pmUnlit);
  EXPECT_FALSE(Bulb->Pickable());
  EXPECT_FALSE(Bulb->CastShadows());

  // The same seed places the same lights; the modern era's bulbs are smaller.
  const std::vector<tavrel::TVector2> First = LightPoints;
  tavrel::TComponent Owner2(nullptr);
  tavrel::TTavrelTransform Parent2(nullptr);
  // The next call overwrites LightPoints, hence the copy in First. Time and era both differ here
  // while the places match exactly, so neither takes part in choosing them.
  CurrentTimeOfDay = tdDusk;
  SetupLighting(&Owner2, &Parent2, Walls, 2, 12345);
  ASSERT_EQ(LightPoints.size(), First.size());
  for (size_t I = 0; I < First.size(); ++I) EXPECT_TRUE(tavrel::TVector2::PerfectlyEquals(LightPoints[I], First[I]));
  EXPECT_FLOAT_EQ(dynamic_cast<tavrel::TTavrelSphere*>(Parent2.Items(1))->Radius(), 0.07f);
}

TEST_F(GameLook, NoNightLightsWithoutInteriorWallsOrByDay) {
  struct TCase {
    TTimeOfDay Time;
    bool Interior;
    std::vector<std::string> Options;
    size_t Points, Children;
  };
  const TCase Cases[] = {{tdNight, false, {}, 0, 0},
                         {tdAfternoon, true, {}, 0, 0},
                         // Without the look the places still count for vision, with nothing drawn.
                         {tdNight, true, {"--no-look"}, 10, 0}};
  for (const TCase& C : Cases) {
    TParametersScope Options({});
    for (const std::string& O : C.Options) tavrel::Parameters().Add(O);
    tavrel::TComponent Owner(nullptr);
    tavrel::TTavrelTransform Parent(nullptr);
    // Three stale points are planted first, so a count of 0 proves that SetupLighting empties the
    // list even when it places nothing.
    LightPoints.assign(3, {1, 1});
    CurrentTimeOfDay = C.Time;
    SetupLighting(&Owner, &Parent, WallMap(40, C.Interior), 3, 7);
    EXPECT_EQ(LightPoints.size(), C.Points);
    EXPECT_EQ(static_cast<size_t>(Parent.Count()), C.Children);
    EXPECT_EQ(static_cast<size_t>(Owner.ComponentCount()), C.Children);
  }
}

// The shipped grading links on this GL and grades: a flat grey is drawn a little differently,
// darker toward the corners than in the middle.
TEST_F(GameLook, TheShippedGradingRuns) {
  std::string Reason;
  if (!tavrel::HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
  test::TDataFolderScope Data(std::string(TAVREL_SOURCE_DIR) + "/data");
  TParametersScope Options({"--no-ssao"});
  tavrel::RegisterViewport();
  tavrel::testing::TScreenEffectsHarness Harness(64, 64);
  auto Viewport = std::make_unique<tavrel::TTavrelViewport>(nullptr);
  Viewport->SetFullSize(true);
  Harness.Container.Controls().InsertFront(Viewport.get());
  // The wall is 40 by 40 and seen from 10 away, so it covers the corners of the frame too. The
  // unlit material keeps its grey independent of lights.
  auto* Wall = new tavrel::TTavrelBox(Viewport->Items());
  Wall->SetSize({40, 40, 0.1f});
  Wall->SetMaterial(tavrel::pmUnlit);
  Wall->SetColor({0.3f, 0.3f, 0.3f, 1});
  Viewport->Items()->Add(Wall);
  Viewport->Camera()->SetWorldView({0, 0, 10}, {0, 0, -1}, {0, 1, 0});
  Harness.Container.EventUpdate();
  const auto Plain = Harness.Frame();
  TWarningCollector Warnings;
  EXPECT_TRUE(SetupLook(Viewport.get(), nullptr, nullptr, true, tdNoon));
  Harness.Container.EventUpdate();
  Harness.Frame();
  const auto Graded = Harness.Frame();
  EXPECT_TRUE(Warnings.Items.empty()) << Warnings.Items[0].Message;
  EXPECT_EQ(Viewport->ScreenEffectsCount(), 1);
  EXPECT_TRUE(Viewport->RenderScreenEffects());
  const auto Middle = tavrel::testing::PixelAt(*Graded, 32, 32);
  const auto Corner = tavrel::testing::PixelAt(*Graded, 1, 1);
  // Grey 0.3 is 0.3 * 255 = 76.5, so 77 with a tolerance of one step.
  EXPECT_NEAR(tavrel::testing::PixelAt(*Plain, 32, 32)[0], 77, 1);
  EXPECT_NE(Middle, tavrel::testing::PixelAt(*Plain, 32, 32));
  EXPECT_NEAR(Middle[0], 77, 12);
  // The corner has to be more than 10 steps darker: with 77 in the middle, 66 or lower.
  EXPECT_LT(Corner[1] + 10, Middle[1]);
  // The container was given a plain pointer, so it lets go of the viewport before the viewport is
  // destroyed.
  Harness.Container.Controls().Clear();
  Viewport.reset();
}

}  // namespace
}  // namespace quillan
