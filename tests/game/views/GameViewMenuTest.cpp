// The menu view in the started game: its screen built from the start options, the settings read
// back, the six buttons and the era buttons, the keys, and the screenshot option.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "base/TavrelFormat.h"
#include "game/battle/GameSave.h"
#include "game/views/GameViewLab.h"
#include "game/views/GameViewMain.h"
#include "game/views/GameViewMenu.h"
#include "game/views/GameViewSetup.h"
#include "game/views/ViewsMenuLabTestUtils.h"
#include "game/views/ViewsScreensTestUtils.h"
#include "ui/TavrelKeysMouse.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUICheckbox.h"
#include "ui/TavrelUIEdits.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUISliders.h"

namespace quillan {
namespace {

using namespace tavrel;

class GameViewMenu : public test::TGameStartTest {
 protected:
  TViewMenu& StartMenu() {
    TTavrelView* First = Start({});
    EXPECT_EQ(First, ViewMenu);
    return *dynamic_cast<TViewMenu*>(ViewMenu);
  }
  void GiveTeam() {
    StartOptions().Team = std::make_unique<TOwnedList<TCharacter>>();
    StartOptions().Team->push_back(std::make_unique<TCharacter>());
  }
};

TEST_F(GameViewMenu, ShowsAndReadsBackTheStartOptions) {
  TMapGenParams& P = StartOptions().GenParams;
  P.Width = 40;
  P.Height = 25;
  P.PlayerUnits = 5;
  P.Enemies = 7;
  P.Herd = 0;
  P.Wolves = 3;
  P.Guards = 4;
  P.Civilians = 6;
  P.Roofs = false;
  P.Seed = -5;  // 4294967291 as the generator's unsigned seed
  P.Furniture = false;
  P.Traps = 3;
  StartOptions().Era = 2;
  TViewMenu& V = StartMenu();
  struct TCase {
    int32_t Min, Max, Value;
  };
  const TCase Sliders[TViewMenu::SliderCount] = {{16, 120, 40}, {12, 90, 25}, {1, 6, 5}, {1, 9, 7},
                                                 {0, 5, 0},     {0, 4, 3},    {0, 4, 4}, {0, 6, 6}};
  for (int32_t I = 0; I < TViewMenu::SliderCount; ++I) {
    SCOPED_TRACE(TViewMenu::SliderCaptions[I]);
    ASSERT_NE(V.Slider(I), nullptr);
    EXPECT_EQ(V.Slider(I)->Min(), Sliders[I].Min);
    EXPECT_EQ(V.Slider(I)->Max(), Sliders[I].Max);
    EXPECT_EQ(V.Slider(I)->Value(), Sliders[I].Value);
    // The caption beside it, in the same row.
    const auto* Caption = dynamic_cast<const TTavrelLabel*>(V.Slider(I)->Parent()->GetChild(0));
    ASSERT_NE(Caption, nullptr);
    EXPECT_EQ(Caption->Caption(), TViewMenu::SliderCaptions[I]);
  }
  EXPECT_FALSE(V.RoofsCheckbox()->Checked());
  EXPECT_EQ(V.SeedEdit()->Value(), 4294967291ll);
  for (int32_t Era = 0; Era < 4; ++Era) EXPECT_EQ(V.EraButton(Era)->Pressed(), Era == 2) << Era;
  // Without a saved game: no loading, and the key help alone.
  EXPECT_FALSE(SaveGameExists());
  EXPECT_FALSE(V.LoadButton()->Enabled());
  EXPECT_EQ(V.InfoLabel()->Caption(), "Ve hře: Ctrl+S uloží, Ctrl+L načte, F10 zpět do menu");
  const std::vector<std::string> Texts = test::LabelTexts(&V);
  ASSERT_GE(Texts.size(), 2u);
  EXPECT_EQ(Texts[0], "Quillan");

  // Read back: the controls, furniture and traps at their defaults, the last map forgotten, the
  // team and the era kept.
  StartOptions().MapFile = "tavrel-data:/maps/map02.txt";
  StartOptions().LoadFile = "x.json";
  StartOptions().MapSeed = 9;
  StartOptions().GeneratedMap = std::make_unique<TTavrelStringList>();
  GiveTeam();
  V.Slider(0)->SetValue(60);
  V.Slider(7)->SetValue(1);
  V.RoofsCheckbox()->SetChecked(true);
  V.SeedEdit()->SetText("123");
  V.ReadSettings();
  const TStartOptions& SO = StartOptions();
  EXPECT_EQ(SO.GenParams.Width, 60);
  EXPECT_EQ(SO.GenParams.Height, 25);
  EXPECT_EQ(SO.GenParams.Civilians, 1);
  EXPECT_EQ(SO.GenParams.Wolves, 3);
  EXPECT_TRUE(SO.GenParams.Roofs);
  EXPECT_EQ(SO.GenParams.Seed, 123);
  EXPECT_TRUE(SO.GenParams.Furniture);
  EXPECT_EQ(SO.GenParams.Traps, -1);
  EXPECT_EQ(SO.GeneratedMap, nullptr);
  EXPECT_TRUE(SO.MapFile.empty());
  EXPECT_TRUE(SO.LoadFile.empty());
  EXPECT_EQ(SO.MapSeed, 0u);
  EXPECT_NE(SO.Team, nullptr);
  EXPECT_EQ(SO.Era, 2);
  // Text that is no seed or lies outside the unsigned range is clamped into it.
  V.SeedEdit()->SetText("-8");
  V.ReadSettings();
  EXPECT_EQ(SO.GenParams.Seed, 0);
}

TEST_F(GameViewMenu, ButtonsLeadToTheOtherViews) {
  struct TCase {
    const char* Caption;
    int32_t View;  // 0 battle, 1 set-up, 2 lab, 3 the menu stays and the program quits
    bool Generated, HandMap, TeamKept;
  };
  const TCase Cases[] = {
      {"Sestavit tým a vyzbrojit", 1, false, false, true},
      {"Nová hra - náhodná mapa (postavy náhodně)", 0, true, false, false},
      {"Hrát ruční mapu 02", 0, false, true, true},
      {"Zkušebna postav", 2, false, false, true},
      {"Konec", 3, false, false, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Caption);
    TViewMenu& V = StartMenu();
    GiveTeam();
    // Sliders moved: read by all but the hand-made map.
    V.Slider(0)->SetValue(30);
    V.Slider(1)->SetValue(20);
    V.SeedEdit()->SetValue(0);
    Click(test::FindButton(&V, C.Caption));
    TTavrelView* const Expected[] = {ViewMain, ViewSetup, ViewLab, ViewMenu};
    EXPECT_EQ(Front(), Expected[C.View]);
    EXPECT_EQ(Application().Terminated(), C.View == 3);
    const TStartOptions& SO = StartOptions();
    EXPECT_EQ(SO.Team != nullptr, C.TeamKept);
    EXPECT_EQ(SO.MapFile, C.HandMap ? "tavrel-data:/maps/map02.txt" : "");
    if (C.View == 1) {
      EXPECT_EQ(SO.GenParams.Width, 30);
    }
    if (C.HandMap) {
      EXPECT_EQ(SO.GenParams.Width, 28);
    }
    if (C.Generated) {
      // A seed of 0 lets the generator choose; the log names the seed it chose.
      ASSERT_NE(SO.GeneratedMap, nullptr);
      EXPECT_NE(SO.MapSeed, 0u);
      EXPECT_EQ((*SO.GeneratedMap)[21].size(), 30u);
      EXPECT_TRUE(LogHas(Format("Vygenerována mapa 30x20, semínko %u", SO.MapSeed)));
      ASSERT_NE(ViewMain->Map(), nullptr);
      EXPECT_EQ(ViewMain->Map()->Width, 30);
    } else {
      EXPECT_EQ(SO.GeneratedMap, nullptr);
    }
    if (C.View == 1) {
      // Back to the menu: the sliders show the parameters last used.
      Container().SetView(ViewMenu);
      EXPECT_EQ(V.Slider(0)->Value(), 30);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(GameViewMenu, KeysGenerateAndQuit) {
  struct TCase {
    TKey Key;
    TModifierKeys Modifiers;
    bool Battle, Quit, Handled;
  };
  const TCase Cases[] = {
      {keyEnter, {}, true, false, true},
      {keyEscape, {}, false, true, true},
      {keyQ, TModifierKeys{mkCtrl}, false, true, true},
      {keyQ, {}, false, false, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(static_cast<int>(C.Key));
    TViewMenu& V = StartMenu();
    GiveTeam();
    V.SeedEdit()->SetValue(4242);
    TInputPressRelease Event = InputKey({0, 0}, C.Key, "", C.Modifiers);
    EXPECT_EQ(V.Press(Event), C.Handled);
    EXPECT_EQ(Front() == ViewMain, C.Battle);
    EXPECT_EQ(Application().Terminated(), C.Quit);
    if (C.Battle) {
      EXPECT_EQ(StartOptions().MapSeed, 4242u);
      EXPECT_EQ(StartOptions().Team, nullptr);
      EXPECT_TRUE(LogHas("Vygenerována mapa 28x18, semínko 4242"));
    }
    TearDown();
    SetUp();
  }
}

TEST_F(GameViewMenu, AnEraClickPressesItsButtonAndFreesTheTeam) {
  TViewMenu& V = StartMenu();
  GiveTeam();
  // The era chosen already keeps the team made for it.
  const TOwnedList<TCharacter>* Team = StartOptions().Team.get();
  Click(V.EraButton(StartOptions().Era));
  EXPECT_EQ(StartOptions().Team.get(), Team);
  EXPECT_TRUE(V.EraButton(StartOptions().Era)->Pressed());
  Click(V.EraButton(3));
  EXPECT_EQ(StartOptions().Era, 3);
  EXPECT_EQ(StartOptions().Team, nullptr);
  for (int32_t Era = 0; Era < 4; ++Era) EXPECT_EQ(V.EraButton(Era)->Pressed(), Era == 3) << Era;
  // A click that is no era button changes nothing.
  V.EraClick(nullptr);
  V.EraClick(V.LoadButton());
  EXPECT_EQ(StartOptions().Era, 3);
}

TEST_F(GameViewMenu, EachSlidersValueStandsBesideItsTrack) {
  TViewMenu& V = StartMenu();
  for (int32_t I = 0; I < TViewMenu::SliderCount; ++I) {
    SCOPED_TRACE(TViewMenu::SliderCaptions[I]);
    TTavrelIntegerSlider* S = V.Slider(I);
    // Not printed on the track, where the thumb covers it.
    EXPECT_FALSE(S->DisplayValue());
    ASSERT_EQ(S->Parent()->ChildrenCount(), 3);
    const auto* Value = dynamic_cast<const TTavrelLabel*>(S->Parent()->GetChild(2));
    ASSERT_NE(Value, nullptr);
    EXPECT_EQ(Value->Caption(), std::to_string(S->Value()));
    // The user's move shows at once.
    const int32_t Before = S->Value();
    S->Press(InputKey({0, 0}, Before < S->Max() ? keyArrowRight : keyArrowLeft, "", TModifierKeys{}));
    ASSERT_NE(S->Value(), Before);
    EXPECT_EQ(Value->Caption(), std::to_string(S->Value()));
  }
}

// The mean colour of Image inside R (window pixels), four pixels in from its edges.
TVector3 MenuMeanColour(const TRGBImage& Image, const TFloatRectangle& R) {
  TVector3 Sum{0, 0, 0};
  int32_t Count = 0;
  for (auto Y = static_cast<uint32_t>(R.Bottom + 4); Y + 4 < static_cast<uint32_t>(R.Top()); ++Y)
    for (auto X = static_cast<uint32_t>(R.Left + 4); X + 4 < static_cast<uint32_t>(R.Right()); ++X) {
      const TVector3Byte& P = *Image.PixelPtr(X, Y);
      Sum += TVector3{static_cast<float>(P.X), static_cast<float>(P.Y), static_cast<float>(P.Z)};
      ++Count;
    }
  return Count > 0 ? Sum / static_cast<float>(Count) : Sum;
}

TEST_F(GameViewMenu, TheChosenEraStandsOutFromTheOthers) {
  StartOptions().Era = 1;
  TViewMenu& V = StartMenu();
  Frames(2);
  const std::unique_ptr<TRGBImage> Image = Container().SaveScreen(Container().Rect());
  const TVector3 Chosen = MenuMeanColour(*Image, V.EraButton(1)->RenderRectangle());
  for (const int32_t Era : {0, 2, 3}) {
    const TVector3 Other = MenuMeanColour(*Image, V.EraButton(Era)->RenderRectangle());
    const TVector3 D = Chosen - Other;
    EXPECT_GT(std::max({std::abs(D.X), std::abs(D.Y), std::abs(D.Z)}), 40.0f) << Era;
  }
}

TEST_F(GameViewMenu, ASavedGameCanBeLoaded) {
  // A save that does not read (cut off): the menu stays, saying why in Czech; no battle starts.
  tavrel::testing::WriteFile(Config / "save.json", "{\"version\": 1, \"map\": [");
  TViewMenu& V = StartMenu();
  ASSERT_TRUE(V.LoadButton()->Enabled());
  EXPECT_EQ(V.InfoLabel()->Caption(), "Uložená hra: save.json   (ve hře Ctrl+S uloží, Ctrl+L načte, F10 menu)");
  StartOptions().GeneratedMap = std::make_unique<TTavrelStringList>();
  Click(V.LoadButton());
  EXPECT_EQ(Front(), ViewMenu);
  EXPECT_EQ(V.InfoLabel()->Caption(),
            "Načtení uložené hry selhalo: Uložená hra je poškozená: soubor končí předčasně (na řádku 1)");
  EXPECT_EQ(ViewMain->Battle(), nullptr);
  EXPECT_NE(StartOptions().GeneratedMap, nullptr);  // the start options stay as they were
}

TEST_F(GameViewMenu, TheScreenshotOptionSavesOnTheFifthUpdateAndQuits) {
  const std::string File = Data.Path() + "/menu.png";
  TViewMenu& V = StartMenu();
  Frames(3);
  // The option read at the next update: counted from there.
  Options.emplace(std::initializer_list<std::string>{"--screenshot-menu", File});
  Frames(4);
  EXPECT_EQ(V.ScreenshotFile(), File);
  ExpectScreenshotWithNextFrame(File);
}

}  // namespace
}  // namespace quillan
