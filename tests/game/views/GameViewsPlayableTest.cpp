// The game played as a player plays it, in process on the recording window platform with headless
// GL and the game's data folder as it ships: clicks at the buttons' places on the screen lead from
// the menu through the team set-up into a battle on a generated 16 x 12 map with two units a side
// in combat from the start; F1 hands the player's team to the computer, the battle ends on the
// result screen and its "Hlavní menu" leads back to the menu. Fixed seeds, every frame 1/30 s.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <string>
#include <vector>

#include "base/TavrelParameters.h"
#include "base/TavrelTimeUtils.h"
#include "files/FilesTestUtils.h"
#include "game/battle/GameAIControl.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameMapGen.h"
#include "game/battle/GameUnits.h"
#include "game/views/GameResult.h"
#include "game/views/GameStartOptions.h"
#include "game/views/GameStartup.h"
#include "game/views/GameViewMain.h"
#include "game/views/GameViewMenu.h"
#include "game/views/GameViewSetup.h"
#include "game/views/ViewsScreensTestUtils.h"
#include "game/views/ViewsStartTestUtils.h"
#include "game/views/ViewsTestUtils.h"
#include "scene/embedded/TavrelEmbeddedTextFont.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelKeysMouse.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIControls.h"
#include "ui/TavrelUIShapes.h"
#include "ui/TavrelUISliders.h"
#include "window/TavrelWindow.h"

namespace quillan {
namespace {

using namespace tavrel;

// The game on the shipped data in a 480 x 270 window (three quarters of a 640 x 360 screen), the
// configuration in a folder of the test's own, the clock stepped 1/30 s per frame, and what the
// program registers at its start; everything comes back when the test ends.
class GameShippedPlay : public test::TGameStartFixture {
 protected:
  GameShippedPlay() : TGameStartFixture("") {}
  void SetUp() override {
    TGameStartFixture::SetUp();
    if (!Game) return;
    test::CopyShippedData(Data);
    // The fonts, the node classes, the scene, the renderer, the model formats and the text font.
    RegisterFonts();
    test::RegisterViewsServices();
    RegisterEmbeddedTextFont();
  }
  void StartScope() override {
    auto P = test::HeadlessGLFakePlatform();
    P->ScreenW = 640;
    P->ScreenH = 360;
    Game.emplace(std::move(P), Config.Path());
    tavrel::testing::SetEnv("QUILLAN_FRAME_STEP", "0.0333333333333333");
    ApplyTestEnvironment();
  }
  void TearDown() override {
    if (!Game) return;
    FinalizeGameUnits();
    Game.reset();
    tavrel::testing::UnsetEnv("QUILLAN_FRAME_STEP");
    SetTimerSource(nullptr);
    ApplyTestEnvironment();
    FreeTeam();
  }

  static TTavrelWindow& Window() { return *Application().MainWindow(); }
  static TTavrelView* Front() { return Window().Container().FrontView(); }
  static void Frame() { Window().UpdateFrame(); }
  // A left click at the middle of the button's place on the screen, as the window delivers it
  // (the pointer moves there first); the button must lie inside the window.
  static void ClickAt(TTavrelButton* Button) {
    ASSERT_NE(Button, nullptr);
    const TFloatRectangle R = Button->RenderRectWithBorder();
    const TVector2 P(R.Left + R.Width / 2, R.Bottom + R.Height / 2);
    SCOPED_TRACE(Button->Caption());
    ASSERT_TRUE(Button->Exists());
    ASSERT_GT(R.Width, 0);
    ASSERT_TRUE(P.X > 0 && P.Y > 0 && P.X < Window().ClientWidth() && P.Y < Window().ClientHeight())
        << P.X << " " << P.Y;
    TTavrelWindow& W = Window();
    W.DoMotion(InputMotion(W.Container().MousePosition(), P, {}, 0));
    W.DoMouseDown(P, buttonLeft);
    W.DoMouseUp(P, buttonLeft);
  }
  static void PressKey(TKey Key) {
    Window().DoKeyDown(Key, "");
    Window().DoKeyUp(Key);
  }

  tavrel::testing::TTempDir Config;
};

TEST_F(GameShippedPlay, FromTheMenuIntoABattleThatTheComputerFinishesAndBack) {
  // The options and the map generator's parameters as the menu shows them.
  test::TParametersScope Options({"--combat", "--ai-seed", "3", "--time", "noon"});
  TMapGenParams& P = StartOptions().GenParams;
  P.Width = 16;
  P.Height = 12;
  P.PlayerUnits = P.Enemies = 2;
  P.Herd = P.Guards = P.Civilians = P.Wolves = 0;
  P.Seed = 5;
  StartOptions().Era = 2;
  SetGameRandomSeed(11);
  TTavrelWindow& W = CreateMainWindow();
  StartupUnitInit();
  W.Open();
  ASSERT_EQ(Front(), ViewMenu);
  Frame();

  ClickAt(test::FindButton(ViewMenu, "Sestavit tým a vyzbrojit"));
  Frame();
  ASSERT_EQ(Front(), ViewSetup);
  ASSERT_NE(StartOptions().Team, nullptr);
  EXPECT_EQ(StartOptions().Team->size(), 2u);
  EXPECT_EQ(StartOptions().GenParams.Width, 16);
  EXPECT_EQ(StartOptions().GenParams.Enemies, 2);
  std::vector<std::string> Members;
  for (const auto& C : *StartOptions().Team) Members.push_back(C->Name);

  // "Do boje!" shows the loading screen; the second update after it starts the battle view.
  Frame();
  ClickAt(test::FindButton(ViewSetup, "Do boje!  [Enter]"));
  Frame();
  EXPECT_EQ(Front(), ViewSetup);
  Frame();
  ASSERT_EQ(Front(), ViewMain);
  TViewMain& V = *ViewMain;
  for (int32_t I = 0; V.LoadingStep() >= 0 && I < 400; ++I) Frame();
  ASSERT_LT(V.LoadingStep(), 0);
  ASSERT_NE(V.Battle(), nullptr);
  TBattle& B = *V.Battle();
  EXPECT_TRUE(B.Combat);
  EXPECT_EQ(V.Map()->Width, 16);
  EXPECT_EQ(V.Map()->Height, 12);
  // The player's side is the team prepared in the set-up.
  std::vector<std::string> Blue;
  int32_t Red = 0;
  for (const auto& U : B.Units) {
    if (U->Team == 1) Blue.push_back(U->Character->Name);
    if (U->Team == 2) ++Red;
  }
  EXPECT_EQ(Blue, Members);
  EXPECT_EQ(Red, 2);
  EXPECT_FALSE(B.IsTeamAI(1));
  EXPECT_TRUE(B.IsTeamAI(2));

  // F1 once the computer is not in the middle of a turn.
  for (int32_t I = 0; I < 30 * 60 && V.AIController()->Active; ++I) Frame();
  ASSERT_FALSE(V.AIController()->Active);
  PressKey(keyF1);
  EXPECT_TRUE(B.IsTeamAI(1));
  const std::string Handed = "Tým " + TBattle::TeamName(1) + " nyní řídí AI.";
  EXPECT_GE(V.LogLines().IndexOf(Handed), 0) << Handed;

  int32_t Frames = 0;
  for (; B.Winner == 0 && Frames < 30 * 300; ++Frames) Frame();
  ASSERT_NE(B.Winner, 0) << "no winner after " << Frames / 30 << " s";
  for (int32_t I = 0; !V.ResultScreen() && I < 30 * 10; ++I) Frame();
  ASSERT_NE(V.ResultScreen(), nullptr);
  Frame();

  ClickAt(test::FindButton(V.ResultScreen()->Root, "Hlavní menu"));
  Frame();
  ASSERT_EQ(Front(), ViewMenu);
  // The menu is built again from the parameters of the battle just played.
  const auto& Menu = *static_cast<TViewMenu*>(ViewMenu);
  const int32_t Shown[] = {16, 12, 2, 2, 0, 0, 0, 0};
  for (int32_t I = 0; I < TViewMenu::SliderCount; ++I) EXPECT_EQ(Menu.Slider(I)->Value(), Shown[I]) << I;
  EXPECT_NE(test::FindButton(ViewMenu, "Sestavit tým a vyzbrojit"), nullptr);
}

}  // namespace
}  // namespace quillan
