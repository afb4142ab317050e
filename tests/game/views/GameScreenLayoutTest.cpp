// The game's screens with the shipped data and engine settings at the windows a player meets (three
// quarters of a small, a common, a larger and a full-HD screen): no text may run out of its panel or
// over another. With TAVREL_LAYOUT_OUT naming a folder, the screens at every size are saved there as
// pictures to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelFormat.h"
#include "base/TavrelParameters.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameMapGen.h"
#include "game/battle/GameObjects.h"
#include "game/battle/GameStats.h"
#include "game/battle/GameUnits.h"
#include "game/rules/DorvekCharacter.h"
#include "game/rules/DorvekData.h"
#include "game/rules/DorvekCombat.h"
#include "game/views/GameHud.h"
#include "game/views/GameInventory.h"
#include "game/views/GameLoot.h"
#include "game/views/GameResult.h"
#include "game/views/GameStartOptions.h"
#include "game/views/GameStartup.h"
#include "game/views/GameViewMain.h"
#include "game/views/GameViewMenu.h"
#include "game/views/GameViewSetup.h"
#include "game/views/ViewsLayoutTestUtils.h"
#include "game/views/ViewsStartTestUtils.h"
#include "game/views/ViewsTestUtils.h"
#include "images/TavrelImageFormats.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIScrollView.h"
#include "window/TavrelWindow.h"

namespace quillan {
namespace {

using namespace tavrel;

struct TWindowSize {
  int32_t Width, Height;
};

std::string SizeName(const ::testing::TestParamInfo<TWindowSize>& Info) {
  return Format("W%dx%d", Info.param.Width, Info.param.Height);
}

// Three teams of four, three and two units on a meadow.
constexpr const char* NineUnitsMap =
    "[patro 0]\n"
    "################\n"
    "#..............#\n"
    "#.1.1.....2.2..#\n"
    "#..1.1......2..#\n"
    "#..........3.3.#\n"
    "#..............#\n"
    "################\n";

class GameScreenLayout : public test::TGameStartFixture, public ::testing::WithParamInterface<TWindowSize> {
 protected:
  GameScreenLayout() : TGameStartFixture("") {}
  void SetUp() override {
    TGameStartFixture::SetUp();
    if (IsSkipped()) return;
    test::RegisterViewsServices();
    test::CopyShippedData(Data);
    Data.Write("maps/devet.txt", NineUnitsMap);
    Data.Write("config/keep", "");
  }
  // The window opens at three quarters of the screen.
  void StartScope() override {
    auto Platform = test::HeadlessGLFakePlatform();
    Platform->ScreenW = GetParam().Width * 4 / 3 + 1;
    Platform->ScreenH = GetParam().Height * 4 / 3 + 1;
    Game.emplace(std::move(Platform), Data.Path() + "/config");
  }
  void TearDown() override {
    TGameStartFixture::TearDown();
    Options.reset();
  }
  void Open(std::initializer_list<std::string> AOptions) {
    SetGameRandomSeed(17);
    Options.emplace(AOptions);
    TTavrelWindow& Window = CreateMainWindow();
    StartupUnitInit();
    Window.Open();
    ASSERT_EQ(Container().Width(), GetParam().Width);
    ASSERT_EQ(Container().Height(), GetParam().Height);
  }
  static TTavrelContainer& Container() { return Application().MainWindow()->Container(); }
  static void Frames(int32_t Count) {
    for (int32_t I = 0; I < Count; ++I) Application().MainWindow()->UpdateFrame();
  }
  // The battle of the nine units, loaded, in combat, every team the player's.
  TBattle& StartBattle() {
    Open({"--map", "tavrel-data:/maps/devet.txt", "--combat", "--no-fog", "--ai-teams", "0", "--time", "noon",
          "--ai-seed", "5"});
    for (int32_t I = 0; ViewMain->LoadingStep() >= 0 && I < 400; ++I) Frames(1);
    EXPECT_LT(ViewMain->LoadingStep(), 0);
    return *ViewMain->Battle();
  }
  // StartBattle, its unit on turn selected; null without one.
  TTacticalUnit* StartWithOwnUnit() {
    TBattle& B = StartBattle();
    if (B.CurrentUnit) B.SelectUnit(B.CurrentUnit);
    return B.CurrentUnit;
  }
  // What a panel that lies over the whole HUD may cover (and the turn marker above its chip).
  static test::TLayoutExemptions OverTheHud(std::function<const TTavrelUserInterface*()> Panel) {
    return {test::IsHudTurnMarker, [Panel](const TTavrelUserInterface& C) { return &C == Panel(); }};
  }
  // The faults of the screen, every one in the test's failure.
  static void ExpectFits(const test::TLayoutExemptions& Exempt = {}) {
    for (const std::string& F : test::TextLayoutFaults(Container(), Exempt)) ADD_FAILURE() << F;
  }
  // Every glyph of the screen's small texts (12 window pixels or less) shows.
  static void ExpectGlyphsShow() {
    const std::vector<test::glyph_detail::TFace> Faces = test::SmallTextFaces(Container(), 12);
    for (const std::string& F : test::GlyphsWithoutInk(Container(), Faces)) ADD_FAILURE() << F;
  }
  void Picture(const std::string& Name) const {
    const char* Out = std::getenv("TAVREL_LAYOUT_OUT");
    if (!Out || !*Out) return;
    std::filesystem::create_directories(Out);
    std::unique_ptr<TRGBImage> I(Container().SaveScreen(Container().Rect()));
    SaveImage(*I, Format("%s/%s-%d.png", Out, Name, GetParam().Width));
  }

  std::optional<test::TParametersScope> Options;
};

TEST_P(GameScreenLayout, TheMenuFits) {
  Open({});
  ASSERT_NE(dynamic_cast<TViewMenu*>(ViewMenu), nullptr);
  Frames(3);
  ExpectFits();
  ExpectGlyphsShow();
  Picture("menu");
}

TEST_P(GameScreenLayout, TheSetUpAndEveryItemsDetailsFit) {
  Open({});
  dynamic_cast<TViewMenu*>(ViewMenu)->SetupClick();
  auto* V = dynamic_cast<TViewSetup*>(ViewSetup);
  V->SetStatus("Pusť předmět na slot, opasek nebo batoh; mimo postavu = odložit.");
  Frames(3);
  {
    SCOPED_TRACE("no item chosen");
    ExpectFits();
    ExpectGlyphsShow();
  }
  Picture("setup");
  for (const auto& Item : DorvekDB()->Items) {
    SCOPED_TRACE(Item->Id);
    V->SelectItem(Item.get(), nullptr);
    Frames(1);
    ExpectFits();
    if (Item->Id == "dlouhy_luk") Picture("setup-item-details");
  }
}

// The turn marker sits above its chip on purpose; the key help and the hint float over the HUD.
const test::TLayoutExemptions BattleExemptions{
    test::IsHudTurnMarker,
    [](const TTavrelUserInterface& C) { return &C == ViewMain->Hud()->HelpPanel || &C == ViewMain->Hud()->HintPanel; }};

TEST_P(GameScreenLayout, TheBattleHudWithNineUnitsFits) {
  TBattle& B = StartBattle();
  ASSERT_EQ(B.Units.size(), 9u);
  TTacticalUnit* Own = B.CurrentUnit;
  ASSERT_NE(Own, nullptr);
  TTacticalUnit* Enemy = nullptr;
  for (const auto& U : B.Units)
    if (U->Team != Own->Team && !Enemy) Enemy = U.get();
  ASSERT_NE(Enemy, nullptr);
  B.SelectUnit(Own);
  // A bow to aim with, wounds on three places, and the skill for a feint.
  TCharacter& C = *Own->Character;
  ASSERT_TRUE(C.TryEquip(C.AddItem(DorvekDB()->FindItem("dlouhy_luk"), 1), SlotRanged));
  C.AddItem(DorvekDB()->FindItem("sipy"), 20);
  C.SetSkillLevel(WeaponSkillId(WeaponDefForMode(C, amMelee)), 6);
  C.Wounds[3] = 2;
  C.Wounds[7] = 2;
  C.Wounds[10] = 3;
  B.NotifyChanged();
  Frames(3);
  THud& Hud = *ViewMain->Hud();
  {
    SCOPED_TRACE("the unit card and the strip");
    ExpectFits(BattleExemptions);
    ExpectGlyphsShow();
  }
  Picture("battle-hud");

  ViewMain->RunCommand("help");
  Frames(1);
  ASSERT_TRUE(Hud.HelpShown);
  {
    SCOPED_TRACE("the key help");
    ExpectFits(BattleExemptions);
    ExpectGlyphsShow();
  }
  Picture("battle-help");
  ViewMain->RunCommand("help");

  // The aimed shot opened, then with a target under the pointer.
  Hud.ShowAimedShotPanel(B, nullptr);
  Hud.ToggleAimPanel();
  Frames(1);
  {
    SCOPED_TRACE("the aimed shot");
    ExpectFits(BattleExemptions);
  }
  // A target that cannot defend itself is hit for sure: the longest captions ("pravá noha 100 %").
  Enemy->Character->Incapacitated = true;
  Hud.ShowAimedShotPanel(B, Enemy);
  ASSERT_TRUE(Hud.AimButtons[9]->Caption().ends_with(" 100 %")) << Hud.AimButtons[9]->Caption();
  Frames(1);
  {
    SCOPED_TRACE("the aimed shot at a target");
    ExpectFits(BattleExemptions);
    ExpectGlyphsShow();
  }
  Picture("battle-aim");
  Hud.HideAimPanel();

  Hud.ToggleFeintMenu();
  Frames(1);
  {
    SCOPED_TRACE("the feints");
    ExpectFits(BattleExemptions);
  }
  Picture("battle-feint");
}

// The character sheet of a unit that knows every spell and has many skills: what does not fit
// scrolls inside the sheet, nothing runs past its panel or the window.
TEST_P(GameScreenLayout, TheInventoryOfAManySpelledMageFits) {
  const test::TLayoutExemptions Exempt = OverTheHud([] { return ViewMain->InventoryPanel()->Overlay; });
  TTacticalUnit* Own = StartWithOwnUnit();
  ASSERT_NE(Own, nullptr);
  TBattle& B = *ViewMain->Battle();
  TCharacter& C = *Own->Character;
  for (const auto& S : DorvekDB()->Spells) C.KnownSpells.push_back(S->Id);
  for (size_t I = 0; I < DorvekDB()->Skills.size() && I < 24; ++I) C.SetSkillLevel(DorvekDB()->Skills[I]->Id, 3);
  C.Wounds[3] = 1;
  B.NotifyChanged();
  ViewMain->RunCommand("inventory");
  Frames(3);
  ASSERT_TRUE(ViewMain->InventoryOpen());
  {
    SCOPED_TRACE("the sheet's top");
    ExpectFits(Exempt);
    ExpectGlyphsShow();
  }
  Picture("inventory");
  auto* Sheet = dynamic_cast<TTavrelScrollView*>(ViewMain->InventoryPanel()->SheetContent);
  ASSERT_NE(Sheet, nullptr);
  EXPECT_GT(Sheet->GetScrollMax(), 0);
  Sheet->SetScroll(Sheet->GetScrollMax());
  Frames(2);
  {
    SCOPED_TRACE("the sheet's end");
    ExpectFits(Exempt);
  }
  Picture("inventory-end");
  // In exploration, where the ABP tile counts no pool.
  B.EnterExploration("");
  ViewMain->RefreshInventoryPanel();
  Sheet = dynamic_cast<TTavrelScrollView*>(ViewMain->InventoryPanel()->SheetContent);
  ASSERT_NE(Sheet, nullptr);
  Sheet->SetScroll(0);
  Frames(2);
  {
    SCOPED_TRACE("exploring");
    ExpectFits(Exempt);
  }
  Picture("inventory-exploring");
}

// The loot panel beside a full chest and a pile, the unit carrying much: it lies over the HUD, its
// texts stay in its rows and every glyph of its small text shows.
TEST_P(GameScreenLayout, TheLootPanelFits) {
  const test::TLayoutExemptions Exempt = OverTheHud([] { return ViewMain->LootPanel()->Root; });
  TTacticalUnit* Own = StartWithOwnUnit();
  ASSERT_NE(Own, nullptr);
  TBattle& B = *ViewMain->Battle();
  TObjectLayer& L = *B.Objects;
  TMapObject* Chest = L.AddObject(L.FindFurnitureById("bedna"), Own->X + 1, Own->Y, Own->Floor);
  ASSERT_NE(Chest, nullptr);
  Chest->Opened = true;
  TMapObject* Pile = L.GetOrCreatePile(Own->X, Own->Y + 1, Own->Floor, "");
  const std::vector<std::string> Ids{"odstrelovaci_puska", "naboje_762", "lekarnicka", "takticka_vesta",
                                     "balisticka_prilba", "granat", "vrhaci_nuz", "pistole"};
  for (const std::string& Id : Ids)
    if (const TItemDef* D = DorvekDB()->FindItem(Id)) {
      Chest->Items.push_back(TInventoryItem::CreateFor(D, 3, true));
      Pile->Items.push_back(TInventoryItem::CreateFor(D, 1, true));
      Own->Character->AddItem(D, 2);
    }
  ASSERT_GE(Chest->Items.size(), 6u);
  B.NotifyChanged();
  ViewMain->RunCommand("loot");
  Frames(2);
  ASSERT_TRUE(ViewMain->LootPanel()->Shown);
  ExpectFits(Exempt);
  ExpectGlyphsShow();
  Picture("loot");
}

// The result screen of a battle won, with every line it can have.
TEST_P(GameScreenLayout, TheResultScreenFits) {
  TBattle& B = StartBattle();
  for (const auto& U : B.Units) {
    TUnitStats& S = B.Stats->StatsOf(U.get());
    S.Shots = 7;
    S.ShotHits = 3;
    S.Throws = 2;
    S.ThrowHits = 1;
    S.MeleeAttacks = 4;
    S.MeleeHits = 2;
    S.Wounds = 4;
    S.DamageDealt = 23;
    S.DamageTaken = 11;
    S.BestHit = 14;
    S.BestHitText = U->DisplayName() + " → " + B.Units.back()->DisplayName() + ", pravá noha";
    S.LongestHit = 12.4f;
    S.Treatments = 1;
    S.CellsWalked = 17;
  }
  B.Units.back()->Character->Incapacitated = true;
  B.SetWinner(B.PlayerTeam);
  // The screen comes two seconds of the clock after the end, however fast the frames draw.
  {
    test::TFrameStepScope Step("0.1");
    for (int32_t I = 0; I < 1000 && !ViewMain->ResultScreen(); ++I) Frames(1);
  }
  ASSERT_NE(ViewMain->ResultScreen(), nullptr);
  Frames(2);
  // The screen lies over the whole battle view.
  ExpectFits(OverTheHud([] { return ViewMain->ResultScreen()->Root; }));
  ExpectGlyphsShow();
  Picture("result");
}

INSTANTIATE_TEST_SUITE_P(Windows, GameScreenLayout,
                         ::testing::Values(TWindowSize{1024, 576}, TWindowSize{1200, 675}, TWindowSize{1440, 810},
                                           TWindowSize{1920, 1080}),
                         SizeName);

}  // namespace
}  // namespace quillan
