// The battle HUD over battles made in code, in a container without a window: its layout, the
// clicks and hover hints, the status line, the turn-order strip and the unit card, the command
// buttons' states, the choice panels and the combat log.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "files/FilesTestUtils.h"
#include "game/battle/BattleDriver.h"
#include "game/battle/GameAIControl.h"
#include "game/battle/GameUnits.h"
#include "game/rules/DorvekCombat.h"
#include "game/views/GameHud.h"
#include "game/views/GameMiniMap.h"
#include "game/views/ViewsLayoutTestUtils.h"
#include "game/views/ViewsScreensTestUtils.h"
#include "game/views/ViewsTestUtils.h"
#include "glbase/TavrelImagePersistent.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUIGroups.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIScrollView.h"
#include "ui/TavrelUIShapes.h"
#include "ui/UITestUtils.h"
#include "glbase/TavrelGLUtils.h"

namespace quillan {
namespace {

using tavrel::Format;
using tavrel::test::TTestContainer;
using tavrel::test::TWarningCapture;

// The size test must come first: with S shorter than End, the unsigned subtraction would wrap
// round to a huge start position.
bool HudEndsWith(const std::string& S, const std::string& End) {
  return S.size() >= End.size() && S.compare(S.size() - End.size(), End.size(), End) == 0;
}

// A 1600 x 900 container with a full-size parent, a data folder with the log's faces, and a
// battle made by a driver (the game's rules and objects).
class HudTest : public ::testing::Test {
 protected:
  // The faces are linked before a test makes its HUD, because the HUD looks for the log's font
  // when it is constructed.
  HudTest() {
    test::LinkDejaVuFonts(Dir.Path());
    Parent.SetFullSize(true);
    Container.Controls().InsertFront(&Parent);
  }

  // The game's own data folder is in force only while the driver is built. After that block the
  // temporary folder counts again, so the HUD finds just the pictures that a test wrote there.
  // With Fight false the battle stays in exploration.
  void Battle(const test::TBattleSetup& S, bool Fight = true) {
    {
      test::TDataFolderScope Game(std::string(TAVREL_SOURCE_DIR) + "/data");
      Driver = std::make_unique<test::TBattleDriver>(S);
    }
    if (Fight)
      Driver->Fight();
    else
      Driver->BeginPlain();
    // B is only borrowed from the driver and is valid as long as the driver is.
    B = Driver->Battle.get();
  }
  // Pictures and fonts that a test wants to see used, or to be absent, must be arranged before
  // this call. The listener notes the commands in Sent in the order of the clicks.
  void MakeHud() {
    Hud = std::make_unique<THud>(&Owner, &Parent);
    Hud->OnCommand = THudCommandEvent::FromCallable(this, [this](const std::string& C) { Sent.push_back(C); });
  }
  // The null stands for no computer player. Floor counts from 0, while the status line shows it
  // from 1.
  void Refresh(int32_t Floor = 0, int32_t Floors = 1) { Hud->UpdateStatus(*B, nullptr, Floor, Floors, false); }
  TTacticalUnit& Unit(const char* Name = "Modří 1") { return Driver->Unit(Name); }
  // It returns a reference and so cannot report an unknown command with null; it throws, which
  // fails the one test that asked.
  THudButton& Button(const std::string& Command) {
    THudButton* H = Hud->FindButton(Command);
    if (!H) throw std::runtime_error("no button " + Command);
    return *H;
  }
  // Calls the handler directly, without a pointer position, so a button in a closed panel can be
  // clicked too.
  void Click(tavrel::TTavrelButton* Bt) { Bt->OnClick(Bt); }
  // Enabled, cost and count of a command button.
  std::string State(const std::string& Command) {
    // The captions are read even from a label that is not shown. "off|2|5" therefore means a
    // disabled button with a cost of 2 and a count of 5, whether or not the player sees the
    // numbers.
    THudButton& H = Button(Command);
    return Format("%s|%s|%s", H.Button->Enabled() ? "on" : "off", H.CostLabel->Caption(), H.CountLabel->Caption());
  }
  tavrel::TVector2 CentreOf(const std::string& Command) { return CentreOfIn(*Hud, Command); }
  // The order strip's chips, shown or not (the strip's other children are the counts of the chips
  // left out), and the captions of their names.
  std::vector<tavrel::TTavrelUserInterface*> Chips() const {
    std::vector<tavrel::TTavrelUserInterface*> R;
    for (tavrel::TTavrelUserInterface* C : *Hud->OrderStrip)
      if (dynamic_cast<tavrel::TTavrelRectangleControl*>(C)) R.push_back(C);
    return R;
  }
  // The active chip has a "▼" label besides its name, so that caption is passed over. A chip
  // without any other label gives an empty name.
  static std::string ChipName(const tavrel::TTavrelUserInterface* Chip) {
    for (const tavrel::TTavrelUserInterface* C : *Chip)
      if (const auto* L = dynamic_cast<const tavrel::TTavrelLabel*>(C); L && L->Caption() != "▼") return L->Caption();
    return "";
  }
  // What of the screen's text runs out of its panel or into other text.
  std::vector<std::string> LayoutFaults() const {
    return test::TextLayoutFaults(Container, test::TLayoutExemptions{test::IsHudTurnMarker, {}});
  }
  // Takes the HUD as a parameter because the drawing test makes one of its own. EXPECT is used
  // since ASSERT cannot stand in a function that returns a value.
  static tavrel::TVector2 CentreOfIn(const THud& H, const std::string& Command) {
    tavrel::TFloatRectangle R;
    EXPECT_TRUE(H.FindButtonRect(Command, R)) << Command;
    return R.Center();
  }

  // The order of the members matters. The folder exists before the scope that points to it, and
  // the HUD is destroyed before the driver, the owner and the parent it was built on.
  tavrel::testing::TTempDir Dir;
  test::TDataFolderScope Data{Dir.Path()};
  TTestContainer Container{1600, 900};
  tavrel::TTavrelUserInterface Parent{nullptr};
  tavrel::TComponent Owner{nullptr};
  std::unique_ptr<test::TBattleDriver> Driver;
  TBattle* B = nullptr;
  std::unique_ptr<THud> Hud;
  std::vector<std::string> Sent;
};

TEST_F(HudTest, LayoutTagsAndSideReserve) {
  MakeHud();
  ASSERT_EQ(Hud->GroupPanels.size(), 4u);
  std::vector<float> Widths;
  for (auto* P : Hud->GroupPanels) Widths.push_back(P->Width());
  EXPECT_EQ(Widths, (std::vector<float>{228, 282, 228, 174}));
  EXPECT_EQ(Hud->ButtonBarRight, 1436);

  // These eleven buttons come first; the other 28 follow in the order of the groups, their rows
  // and the definitions in a row, which makes 39.
  std::vector<std::string> Commands = {"menu", "fov",  "fog",  "levelup", "leveldown", "tiltup",
                                       "tiltdown", "center", "save", "load", "help"};
  for (const THudGroupDef& G : HudButtonGroups())
    for (const THudButtonRow& R : G.Rows)
      for (const THudButtonDef& D : R) Commands.push_back(D.Command);
  ASSERT_EQ(Hud->Buttons.size(), 39u);
  ASSERT_EQ(Commands.size(), 39u);
  for (size_t I = 0; I < Commands.size(); ++I) {
    EXPECT_EQ(Hud->Buttons[I]->Command, Commands[I]);
    // The tag is the button's place in Buttons. A reordering that left the old tags would make a
    // click send another button's command.
    EXPECT_EQ(Hud->Buttons[I]->Button->Tag(), static_cast<int64_t>(I));
  }
  EXPECT_EQ(Button("throwweapon").Icon, "throwknife");
  // Names are compared with their case: "shoot" exists, "Shoot" does not.
  EXPECT_EQ(Hud->FindButton("Shoot"), nullptr);
  EXPECT_FALSE(Hud->AimPanel->Exists() || Hud->FeintPanel->Exists() || Hud->HelpPanel->Exists() ||
               Hud->HintPanel->Exists() || Hud->AiBanner->Exists() || Hud->TargetPanel->Exists());

  const struct {
    float Width, Reserve, Log, LogBottom;
  } Cases[] = {{1600, 168, 520, 334}, {1717, 168, 520, 334}, {1718, 12, 520, 168}, {200, 168, 240, 334},
               {2000, 12, 520, 168}};
  // The widths 1717 and 1718 lie on both sides of the change. The bar ends at 1436, and 1718 is
  // the first width with 282 free to its right, where the reserve drops from 168 to 12. At a width
  // of 200 the log keeps 240, more than the screen itself.
  for (const auto& C : Cases) {
    Hud->Resize(C.Width, 900);
    EXPECT_EQ(Hud->SideReserve(), C.Reserve) << C.Width;
    EXPECT_EQ(Hud->LogPanel->Width(), C.Log) << C.Width;
    EXPECT_EQ(Hud->LogScroll->Width(), C.Log - 12) << C.Width;
    EXPECT_EQ(Hud->LogPanel->Translation().Y, C.LogBottom) << C.Width;
    EXPECT_EQ(Hud->TopBar->Width(), C.Width);
  }
}

TEST_F(HudTest, ClicksSendCommandsAndCloseTheirPanels) {
  MakeHud();
  Hud->ToggleAimPanel();
  ASSERT_TRUE(Hud->AimPanel->Exists());
  Click(Hud->AimButtons[0]);
  EXPECT_FALSE(Hud->AimPanelShown || Hud->AimPanel->Exists());
  // Index 0 is the unaimed shot and 2 to 12 are hit locations. No location has the number 1, so
  // its button is kept, which lets the index equal the location, but never shown here.
  EXPECT_FALSE(Hud->AimButtons[1]->Exists());
  // The panel is already closed by the first click, yet this one still sends its command: sending
  // does not depend on the panel being open.
  Click(Hud->AimButtons[12]);
  Hud->ToggleAimPanel();
  Hud->ToggleFeintMenu();  // closes the aim panel
  EXPECT_FALSE(Hud->AimPanel->Exists());
  EXPECT_TRUE(Hud->FeintPanel->Exists());
  // The first click closes the menu, and the two after it reach buttons of a closed menu. All
  // three commands must still arrive, in the order of the buttons.
  for (auto* F : Hud->FeintButtons) Click(F);
  EXPECT_FALSE(Hud->FeintMenuShown || Hud->FeintPanel->Exists());
  Click(Button("endturn").Button);
  Click(Button("menu").Button);
  EXPECT_EQ(Sent, (std::vector<std::string>{"aim:0", "aim:12", "feint:disarm", "feint:twin", "feint:brace", "endturn",
                                            "menu"}));
  // A foreign tag sends nothing; without a listener a click only closes its panel.
  tavrel::TTavrelButton* Menu = Button("menu").Button;
  Menu->SetTag(39);
  // The valid tags are 0 to 38, so 39 is the first one past the end and must not be used to index
  // the buttons.
  Click(Menu);
  Hud->OnCommand = {};
  Hud->ToggleAimPanel();
  Click(Hud->AimButtons[3]);
  Click(Button("shoot").Button);
  EXPECT_FALSE(Hud->AimPanel->Exists());
  // Seven is the count from before the foreign tag: neither that click nor the two without a
  // listener added anything.
  EXPECT_EQ(Sent.size(), 7u);
  Hud->ToggleHelp();
  EXPECT_TRUE(Hud->HelpPanel->Exists());
  EXPECT_EQ(Hud->HelpLabel->Text()->Count(), 11);
  // An empty entry is a blank line within the help and counts among its eleven lines.
  EXPECT_EQ((*Hud->HelpLabel->Text())[7], "");
}

TEST_F(HudTest, ButtonPictureScalesByItsWidthAndAFailedOneAsNinetySix) {
  // 56 is wider than the 28 a normal button picture is scaled to, so the factor has to be below 1.
  test::WritePicture(Dir.Path(), "images/ui/shoot.png", 56, 56);
  tavrel::testing::WriteFile(Dir.Path() + "/images/ui/melee.png", "not a picture");
  test::WritePicture(Dir.Path(), "images/items/dyka.png", 23, 10);
  TWarningCapture Warnings;
  MakeHud();
  EXPECT_FLOAT_EQ(Button("shoot").Button->ImageScale(), 28.0f / 56);
  // The width of an unreadable file is unknown, so 96 stands in for it: 28 / 96 is about 0.29.
  EXPECT_FLOAT_EQ(Button("melee").Button->ImageScale(), 28.0f / 96);
  EXPECT_FLOAT_EQ(Button("help").Button->ImageScale(), 1);  // no file: no picture
  EXPECT_EQ(Button("help").Button->Image()->Url(), "");
  THudButton& Melee = Button("melee");
  // With true as the last argument the picture is scaled to a width of 46 instead of 28. The
  // dagger is 23 wide and so is doubled.
  Hud->SetButtonImage(&Melee, "tavrel-data:/images/items/dyka.png", true);
  EXPECT_TRUE(Melee.ImageFill);
  EXPECT_FLOAT_EQ(Melee.Button->ImageScale(), 46.0f / 23);
  // A missing picture leaves the current one.
  Hud->SetButtonImage(&Melee, "tavrel-data:/images/items/mec.png", false);
  EXPECT_EQ(Melee.Button->Image()->Url(), "tavrel-data:/images/items/dyka.png");
  // A refused picture must not change the fill flag either. The call passed false, so a flag set
  // before the file was looked up would show here.
  EXPECT_TRUE(Melee.ImageFill);
}

TEST_F(HudTest, HoverHintTextAndPlace) {
  Battle(test::HandPlayed({"......", ".1..=2", "......"}));
  Driver->Give("Modří 1", "lovecka_puska", 1, SlotRanged);
  MakeHud();
  // With nothing left the shot is refused, which brings the disabled form of the hint first.
  Unit().Character->AbpPool = 0;
  Refresh();
  // The cost of 2 is what the enabled hint below has to end with; if the rules gave another cost,
  // the test stops here.
  ASSERT_EQ(B->ActionAbpCost(1), 2);
  const tavrel::TVector2 Shoot = CentreOf("shoot");
  Hud->UpdateHoverHint(Shoot, 1);
  ASSERT_TRUE(Hud->HintPanel->Exists());
  const std::string Disabled = Hud->HintLabel->Caption();
  // rfind with position 0 can only match at the very start, so a result of 0 means that the text
  // begins with these words.
  EXPECT_EQ(Disabled.rfind("Střelba: Lovecká puška [1]", 0), 0u) << Disabled;
  // A disabled hint gives the reason in place of the cost, so no ABP may appear in it.
  EXPECT_EQ(Disabled.find(" ABP"), std::string::npos);
  EXPECT_TRUE(HudEndsWith(Disabled, "   (teď nedostupné)")) << Disabled;
  // The lower half: above the button, from its left edge.
  tavrel::TFloatRectangle R;
  Hud->FindButtonRect("shoot", R);
  EXPECT_EQ(Hud->HintPanel->VerticalAnchorParent(), tavrel::vpBottom);
  EXPECT_FLOAT_EQ(Hud->HintPanel->Translation().Y, R.Top() + 4);
  EXPECT_FLOAT_EQ(Hud->HintPanel->Translation().X, R.Left);

  // One ABP is enough for a shot of 2, since the pool may go into debt. The same button now gets
  // the enabled form of the hint.
  Unit().Character->AbpPool = 1;
  Refresh();
  Hud->UpdateHoverHint(Shoot, 1);
  EXPECT_EQ(Hud->HintLabel->Text()->Count(), 2);  // the preview on its own line
  EXPECT_TRUE(HudEndsWith(Hud->HintLabel->Caption(), "   2 ABP")) << Hud->HintLabel->Caption();
  // Near the right edge the hint is pulled left; in the upper half it hangs below the button.
  Hud->UpdateHoverHint(CentreOf("help"), 1);
  EXPECT_EQ(Hud->HintLabel->Caption(), "Nápověda [F12]");
  // 480 is the room kept for the hint, so its left edge goes no further right than 1600 - 480 =
  // 1120.
  EXPECT_FLOAT_EQ(Hud->HintPanel->Translation().X, 1600 - 480);
  EXPECT_EQ(Hud->HintPanel->VerticalAnchorParent(), tavrel::vpTop);
  Hud->FindButtonRect("help", R);
  // A panel anchored at the top is moved down by a negative offset. The bottom of the button is
  // turned into a distance from the top of the 900 high screen, and 4 is added as the gap.
  EXPECT_FLOAT_EQ(Hud->HintPanel->Translation().Y, -(900 - R.Bottom + 4));
  // The scale divides the window position; no button under the pointer hides the hint.
  Hud->UpdateHoverHint(Shoot, 2);
  Hud->FindButtonRect("shoot", R);
  // Pointer and button rectangle are in window pixels, the hint's offsets in interface units. At
  // scale 2 both edges are halved, while the gap of 4 is already in units and is not.
  EXPECT_FLOAT_EQ(Hud->HintPanel->Translation().X, R.Left / 2);
  EXPECT_FLOAT_EQ(Hud->HintPanel->Translation().Y, R.Top() / 2 + 4);
  // The scale of 0 is passed on purpose in a call that finds no button; the hint is simply hidden.
  Hud->UpdateHoverHint(tavrel::TVector2{800, 450}, 0);
  EXPECT_FALSE(Hud->HintPanel->Exists());
  // The buttons of a hidden group have no hint and no rectangle.
  Hud->GroupPanels[0]->SetExists(false);
  // The pointer is still where the button was, so only the hidden group can be the reason that
  // nothing is found.
  Hud->UpdateHoverHint(Shoot, 1);
  EXPECT_FALSE(Hud->HintPanel->Exists());
  EXPECT_FALSE(Hud->FindButtonRect("shoot", R));
}

TEST_F(HudTest, StatusLineForms) {
  // Without a fight the status line begins with the exploration form, which has no round number.
  Battle(test::HandPlayed({"1....2"}), false);
  MakeHud();
  B->Era = 1;
  Refresh(0, 2);
  EXPECT_EQ(Hud->TitleLabel->Caption(), "PRŮZKUM  ·  Středověk  ·  patro 1/2");
  // This key starts the fight, and the line changes from exploration to the round form.
  Driver->Command("F9");
  B->Era = 2;
  B->SurpriseRound = true;
  Refresh(1, 3);
  EXPECT_EQ(Hud->TitleLabel->Caption(), Format("BOJ · kolo %d  ·  Moderna  ·  patro 2/3  ·  PŘEKVAPENÍ", B->Turn));
  // A winner replaces the whole line: era, floor and surprise round are gone from the text,
  // although they are still set in the battle.
  B->SetWinner(2);
  Refresh();
  EXPECT_EQ(Hud->TitleLabel->Caption(), "KONEC – vítězí " + TBattle::TeamName(2));
}

TEST_F(HudTest, OrderStripChipsAndItsSignature) {
  Battle(test::HandPlayed({"111111111111111", "...............", "2.............."}));
  MakeHud();
  Refresh();
  ASSERT_GE(B->OrderCount(), 15);
  ASSERT_EQ(Chips().size(), 10u);
  // Both component counts are taken before any rebuild. If a rebuild left old chips or their parts
  // behind, one of the counts would grow.
  const int32_t Components = Owner.ComponentCount();
  const int32_t Parts = Hud->StripOwner->ComponentCount();
  tavrel::TTavrelUserInterface* First = Chips()[0];
  EXPECT_EQ(First->Owner(), Hud->StripOwner);
  Refresh();
  // The same pointer proves that nothing was rebuilt: with an unchanged signature the strip is
  // left alone.
  EXPECT_EQ(Chips()[0], First);
  EXPECT_EQ(Owner.ComponentCount(), Components);
  // The active chip has the gold border and the mark.
  const std::vector<std::string> Texts = test::LabelTexts(Hud->OrderStrip);
  EXPECT_NE(std::find(Texts.begin(), Texts.end(), "▼"), Texts.end());
  // A change of stance rebuilds it, freeing the old chips whole.
  B->CurrentUnit->SetStance(1);
  Refresh();
  // The signature contains the stance. Without it a unit that knelt would keep the picture of its
  // old stance in the strip.
  EXPECT_NE(Hud->OrderSignature.find("kneel"), std::string::npos);
  EXPECT_EQ(Owner.ComponentCount(), Components);
  EXPECT_EQ(Hud->StripOwner->ComponentCount(), Parts);
  // Going back to standing is one more rebuild, so a leak of even one component per rebuild would
  // show as a difference.
  B->CurrentUnit->SetStance(0);
  Refresh();
  EXPECT_EQ(Owner.ComponentCount(), Components);
  EXPECT_EQ(Hud->StripOwner->ComponentCount(), Parts);
}

TEST_F(HudTest, ReserveChipsStopAtTwelve) {
  Battle(test::HandPlayed({"111111111111111", "...............", "2.............."}));
  MakeHud();
  // Twelve own units taken out of the order but able to act become reserve chips, up to twelve
  // chips in all.
  std::vector<TTacticalUnit*> Out;
  for (TTacticalUnit* U : B->Order)
    if (U->Team == 1 && U != B->CurrentUnit && Out.size() < 12) Out.push_back(U);
  // The units are collected in Out first, because erasing from Order inside a loop over Order
  // would invalidate its iterators.
  for (TTacticalUnit* U : Out) B->Order.erase(std::find(B->Order.begin(), B->Order.end(), U));
  Refresh();
  const std::vector<tavrel::TTavrelUserInterface*> All = Chips();
  EXPECT_EQ(All.size(), 12u);
  // Reserve chips have the mark after the name. With 4 units left in the order, the remaining 12 -
  // 4 = 8 chips have to be reserves.
  EXPECT_EQ(std::count_if(All.begin(), All.end(),
                          [](const tavrel::TTavrelUserInterface* C) { return HudEndsWith(ChipName(C), " ✕"); }),
            12 - (B->OrderCount()));
}

TEST_F(HudTest, OrderStripShowsTheChipsThatFitAroundTheActiveOne) {
  Battle(test::HandPlayed({"111111111111111", "...............", "2.............."}));
  MakeHud();
  // The width of the screen, the place in the order of the unit on turn, whether every chip fits.
  const struct {
    int32_t Width, Active;
    bool All;
  } Cases[] = {{3000, 0, true}, {1600, 0, false}, {1600, 9, false}, {1600, 5, false}};
  for (const auto& K : Cases) {
    SCOPED_TRACE(Format("width %d, unit %d on turn", K.Width, K.Active));
    // The container and the HUD are both told the new size: the container gives the rectangles
    // that the layout check reads, and Resize places the HUD's panels.
    Container.SetSize(K.Width, 900);
    Hud->Resize(static_cast<float>(K.Width), 900);
    B->CurrentUnit = B->OrderUnit(K.Active);
    Refresh();
    const std::vector<tavrel::TTavrelUserInterface*> All = Chips();
    // The ten chips are made at every width; those that do not fit are only hidden, so the number
    // of children says nothing about what is seen.
    ASSERT_EQ(All.size(), 10u);
    // One run of chips shown, holding the active one; the labels at its ends count the others.
    size_t First = All.size(), Last = 0;
    for (size_t I = 0; I < All.size(); ++I)
      if (All[I]->Exists()) {
        First = std::min(First, I);
        Last = I;
      }
    // First starts at the number of chips and Last at 0. If no chip is shown at all, this stops
    // the case before the loop below.
    ASSERT_LE(First, Last);
    for (size_t I = First; I <= Last; ++I) EXPECT_TRUE(All[I]->Exists()) << I;
    EXPECT_TRUE(First <= static_cast<size_t>(K.Active) && static_cast<size_t>(K.Active) <= Last);
    EXPECT_EQ(First == 0 && Last == All.size() - 1, K.All);
    std::vector<std::string> Counts;
    for (const tavrel::TTavrelUserInterface* C : *Hud->OrderStrip)
      if (const auto* L = dynamic_cast<const tavrel::TTavrelLabel*>(C); L && L->Exists()) Counts.push_back(L->Caption());
    std::vector<std::string> Expected;
    // The counts cover hidden chips only. With chips 2 to 6 shown out of ten, the labels are "+2"
    // at the front and 10 - 1 - 6 = "+3" at the end.
    if (First > 0) Expected.push_back(Format("+%d", static_cast<int64_t>(First)));
    if (Last + 1 < All.size()) Expected.push_back(Format("+%d", static_cast<int64_t>(All.size() - 1 - Last)));
    EXPECT_EQ(Counts, Expected);
    // Neither over the title nor under the view buttons.
    for (const std::string& F : LayoutFaults()) ADD_FAILURE() << F;
  }
}

TEST_F(HudTest, CardTextsTooLongForTheCardAreCutAndWholeInTheHint) {
  Battle(test::HandPlayed({"1..2"}));
  MakeHud();
  TCharacter& C = *Unit().Character;
  // A wound of level 2 at each location from 2 to 12 makes a list that cannot fit the card.
  for (int32_t Roll = 2; Roll <= 12; ++Roll) C.Wounds[Roll] = 2;
  Refresh();
  const std::string SeenBy = "ODHALEN: Červení, Zvěř (vidí tě: Červení 1 (Ulfar), Červení 2 (Ithil), Zvěř 1, Zvěř 2)";
  Hud->SetSeenByText(SeenBy, true);
  const struct {
    tavrel::TTavrelLabel* Label;
    std::string Start;
  } Cases[] = {{Hud->SeenByLabel, "ODHALEN: Červení"},
               {Hud->WoundsLabel, test::GameDB().LocationName(test::GameDB().HitLocationName(2))}};
  std::vector<std::string> Full;
  for (const auto& K : Cases) {
    const std::string Shown = K.Label->Caption();
    EXPECT_EQ(Shown.rfind(K.Start, 0), 0u) << Shown;
    EXPECT_TRUE(HudEndsWith(Shown, "…")) << Shown;
    // A cut text is a hover target just as a button is, so the pointer goes to the middle of the
    // label.
    Hud->UpdateHoverHint(K.Label->RenderRectangle().Center(), 1);
    ASSERT_TRUE(Hud->HintPanel->Exists()) << Shown;
    Full.push_back(Hud->HintLabel->Caption());
  }
  EXPECT_EQ(Full[0], SeenBy);
  EXPECT_EQ(Full[1].rfind(Cases[1].Start, 0), 0u);
  // The hint has to hold more than the label: a hint that merely repeated the cut caption would
  // also start with the right words.
  EXPECT_GT(Full[1].size(), Hud->WoundsLabel->Caption().size());
  // The pointer leaves the labels so that the hint is hidden and cannot be counted as text lying
  // over other text.
  Hud->UpdateHoverHint(tavrel::TVector2{800, 450}, 1);
  for (const std::string& F : LayoutFaults()) ADD_FAILURE() << F;
  // A text that fits is whole and has no hint.
  Hud->SetSeenByText("Vidí: Vlk", false);
  EXPECT_EQ(Hud->SeenByLabel->Caption(), "Vidí: Vlk");
  Hud->UpdateHoverHint(Hud->SeenByLabel->RenderRectangle().Center(), 1);
  EXPECT_FALSE(Hud->HintPanel->Exists());
}

TEST_F(HudTest, EveryButtonsHintStaysOnTheScreen) {
  Battle(test::HandPlayed({"......", ".1..=2", "......"}));
  Driver->Give("Modří 1", "lovecka_puska", 1, SlotRanged);
  MakeHud();
  Refresh();
  const tavrel::TFloatRectangle Screen{0, 0, 1600, 900};
  for (const auto& H : Hud->Buttons) {
    tavrel::TFloatRectangle R;
    // A button without a rectangle is not on screen and cannot be hovered, so it is left out.
    if (!Hud->FindButtonRect(H->Command, R)) continue;
    Hud->UpdateHoverHint(R.Center(), 1);
    ASSERT_TRUE(Hud->HintPanel->Exists()) << H->Command;
    const tavrel::TFloatRectangle P = Hud->HintPanel->RenderRectangle();
    EXPECT_TRUE(P.Left >= 0 && P.Right() <= Screen.Right() && P.Bottom >= 0 && P.Top() <= Screen.Top())
        << H->Command << ": " << P.Left << " to " << P.Right();
  }
}

TEST_F(HudTest, KeyHelpFitsTheScreenItOpensOn) {
  MakeHud();
  Hud->ToggleHelp();
  // The help stays open while the screen first becomes narrower and then wider than at the start,
  // so its width must follow each resize and not be fixed when it opens.
  for (const int32_t Width : {1600, 1280, 2560}) {
    SCOPED_TRACE(Width);
    Container.SetSize(Width, 900);
    Hud->Resize(static_cast<float>(Width), 900);
    const tavrel::TFloatRectangle Text = Hud->HelpLabel->RenderRectangle(), Panel = Hud->HelpPanel->RenderRectangle();
    EXPECT_TRUE(Panel.Left >= 0 && Panel.Right() <= static_cast<float>(Width)) << Panel.Left << " to " << Panel.Right();
    EXPECT_TRUE(Text.Left >= Panel.Left && Text.Right() <= Panel.Right() && Text.Bottom >= Panel.Bottom &&
                Text.Top() <= Panel.Top())
        << Text.Right() << " in " << Panel.Right() << ", " << Text.Bottom << " in " << Panel.Bottom;
  }
  // Its lines stay those of the help; only the panel's width wraps them.
  EXPECT_EQ(Hud->HelpLabel->Text()->Count(), 11);
}

TEST_F(HudTest, ComputerTurnBannerHoldsALongName) {
  Battle(test::HandPlayed({"1.#.2"}));
  MakeHud();
  TAIController AI(B, "", 1);
  // State and activity are set by hand, so the banner can be tested without the controller taking
  // a turn.
  AI.Active = true;
  AI.State = asPlan;
  // The banner names the unit by its character's name, as every line does.
  ASSERT_NE(B->CurrentUnit->Character, nullptr);
  // This is far longer than the banner's usual names; the layout check at the end finds text that
  // runs out of its panel.
  B->CurrentUnit->Character->Name = "Červení 1 (Bartoloměj Vilém z Rožmberka a Lichtenštejna)";
  Hud->UpdateStatus(*B, &AI, 0, 1, false);
  ASSERT_TRUE(Hud->AiBanner->Exists());
  EXPECT_NE(Hud->AiBannerLabel->Caption().find(B->CurrentUnit->Character->Name), std::string::npos);
  for (const std::string& F : LayoutFaults()) ADD_FAILURE() << F;
}

TEST_F(HudTest, ShortNames) {
  Battle(test::HandPlayed({"1..2"}));
  TTacticalUnit& Own = Unit();
  TTacticalUnit& Foe = Unit("Červení 1");
  Own.Character->Name = "Eva";
  EXPECT_EQ(ShortUnitName(Own, *B), "Eva");
  // An own unit keeps its whole name up to the cut, which ends on no bracket or blank.
  Own.Character->Name = "Červení 3 (Klára)";
  // The cut comes after 13 bytes, and "Č" and "í" take two each. That leaves "Červení 3 (", from
  // which the bracket and the blank are removed before the full stop is added.
  EXPECT_EQ(ShortUnitName(Own, *B), "Červení 3.");
  Own.Character->Name = "Abcdefghijkl (x)";
  EXPECT_EQ(ShortUnitName(Own, *B), "Abcdefghijkl.");
  const struct {
    const char* Name;
    const char* Shown;
  } Cases[] = {
      {"Vlk (alfa)", "Vlk"},
      {"Abcdefghijklmn", "Abcdefghijklmn"},            // 14 bytes
      {"Abcdefghijklmnopqrs", "Abcdefghijklm."},       // 19 bytes
      {"Abcdefghijklž (x) (y)", "Abcdefghijklž"},      // cut at the bracket first
      {"Abcdefghijklžžž", "Abcdefghijkl."},            // the 13th byte starts a letter
      {"Žžžžžžžžž", "Žžžžžž."},                        // 18 bytes of two-byte letters
  };
  // Up to 14 bytes a name stays whole; a longer one is cut to 13 bytes and gets a full stop. If
  // the cut falls inside a two-byte letter, that letter goes as well. Nine such letters are 18
  // bytes, so the cut at 13 leaves 12, which is six letters.
  for (const auto& C : Cases) {
    // For a foe the unit's own Name is shortened, while for an own unit it was the name of its
    // character.
    Foe.Name = C.Name;
    EXPECT_EQ(ShortUnitName(Foe, *B), C.Shown) << C.Name;
  }
  EXPECT_EQ(StanceIconName(Own), "stand");
  Own.Stance = 2;
  EXPECT_EQ(StanceIconName(Own), "prone");
  // 7 is no stance; such a value gets the standing icon.
  Own.Stance = 7;
  EXPECT_EQ(StanceIconName(Own), "stand");
}

TEST_F(HudTest, UnitCardPipsAbpAndWounds) {
  Battle(test::HandPlayed({"1..2"}));
  MakeHud();
  TCharacter& C = *Unit().Character;
  const int32_t PerRound = C.AbpPerRound();
  // The pips in the table are counted for five ABP a round, so another value would make all its
  // rows meaningless.
  ASSERT_EQ(PerRound, 5);
  const tavrel::TTavrelColor Blue{0.3f, 0.6f, 1, 1}, Dark{0.16f, 0.2f, 0.3f, 1}, Gold{0.95f, 0.80f, 0.40f, 1};
  // Blue pips are what is left of the round's five, dark ones what is spent, gold ones what goes
  // beyond five. Gold stops at four, so 12 shows 5 + 4 = 9 pips while the text still says 12. A
  // debt shows five dark pips.
  const struct {
    int32_t Left;
    std::vector<tavrel::TTavrelColor> Pips;
    const char* Text;
  } Cases[] = {{3, {Blue, Blue, Blue, Dark, Dark}, "3 / 5"},
               {7, {Blue, Blue, Blue, Blue, Blue, Gold, Gold}, "7 / 5"},
               {12, {Blue, Blue, Blue, Blue, Blue, Gold, Gold, Gold, Gold}, "12 / 5"},
               {-1, {Dark, Dark, Dark, Dark, Dark}, "-1 / 5 (dluh)"}};
  for (const auto& K : Cases) {
    C.AbpPool = K.Left;
    Refresh();
    ASSERT_EQ(Hud->AbpPips->ChildrenCount(), static_cast<int>(K.Pips.size())) << K.Left;
    for (int I = 0; I < Hud->AbpPips->ChildrenCount(); ++I)
      EXPECT_TRUE(tavrel::TVector4::PerfectlyEquals(
          static_cast<tavrel::TTavrelRectangleControl*>(Hud->AbpPips->Controls(I))->Color(), K.Pips[I]))
          << K.Left << " pip " << I;
    EXPECT_EQ(Hud->AbpText->Caption(), K.Text);
  }
  // An unchanged key keeps the pips.
  tavrel::TTavrelUserInterface* Pip = Hud->AbpPips->Controls(0);
  Refresh();
  EXPECT_EQ(Hud->AbpPips->Controls(0), Pip);

  EXPECT_EQ(Hud->NameLabel->Caption(), "Modří 1");
  EXPECT_EQ(Hud->PositionText->Caption(), Format("Pozice: [%d,%d] patro 1", Unit().X, Unit().Y));
  EXPECT_EQ(Hud->LifeText->Caption(), "20 / 20");
  EXPECT_FALSE(Hud->WoundsLabel->Exists());
  C.Running = true;
  C.Incapacitated = true;
  // A wound of level 1 is too light for the list: the caption below names the two states and no
  // location.
  C.Wounds[2] = 1;
  Refresh();
  EXPECT_TRUE(Hud->WoundsLabel->Exists());
  EXPECT_EQ(Hud->WoundsLabel->Caption(), "BĚŽÍ  VYŘAZEN  ");
  // The word for being out of action follows the gender of the character.
  C.Gender = "f";
  Refresh();
  EXPECT_EQ(Hud->WoundsLabel->Caption(), "BĚŽÍ  VYŘAZENA  ");
  C.Gender = "m";
  C.Running = C.Incapacitated = false;
  // Level 3 is listed, by the name of the location that belongs to the roll of 12.
  C.Wounds[12] = 3;
  Refresh();
  EXPECT_EQ(Hud->WoundsLabel->Caption(), test::GameDB().LocationName(test::GameDB().HitLocationName(12)) + "  ");
  // Another unit than the one on turn is only looked at; exploration has no limit.
  B->SelectUnit(&Unit("Červení 1"));
  Refresh();
  EXPECT_NE(Hud->DetailLabel->Caption().find("  ·  jen prohlížení"), std::string::npos);
  // Outside combat ABP are not counted, so the text drops the numbers whatever the pool holds.
  B->Combat = false;
  Refresh();
  EXPECT_EQ(Hud->AbpText->Caption(), "průzkum – bez omezení");
}

TEST_F(HudTest, ShotReloadAndStanceButtons) {
  Battle(test::HandPlayed({"......", ".1..=2", "......"}));
  TInventoryItem* Rifle = Driver->Give("Modří 1", "lovecka_puska", 1, SlotRanged);
  MakeHud();
  TCharacter& C = *Unit().Character;
  // A shot of 2 with 0 ABP left is refused, with 1 it may go into debt.
  C.AbpPool = 0;
  Refresh();
  EXPECT_EQ(State("shoot"), "off|2|5");
  // The hidden label still holds its caption, which is why the state string shows the cost of a
  // refused shot.
  EXPECT_FALSE(Button("shoot").CostLabel->Exists());
  C.AbpPool = 1;
  Refresh();
  EXPECT_EQ(State("shoot"), "on|2|5");
  EXPECT_TRUE(Button("shoot").CostLabel->Exists());
  EXPECT_EQ(Button("shoot").Hint.rfind("Střelba: Lovecká puška [1] – nabito Náboje 7,62 mm 5 ks\r\n", 0), 0u)
      << Button("shoot").Hint;

  // A jammed weapon is offered clearing before loading, for 2 ABP and also with just 1 left,
  // whatever ammunition there is. "%d" in a state is filled with the reload cost of this rifle.
  const struct {
    const char* What;
    bool Jammed;
    int32_t Rounds, Ammo, Pool;
    const char* State;
    const char* Hint;
  } Reloads[] = {
      {"jammed, no ammunition", true, 5, 0, 2, "on|2|0", "Odstranit závadu zbraně [Z]"},
      {"jammed, 1 ABP", true, 5, 0, 1, "on|2|0", "Odstranit závadu zbraně [Z]"},
      {"jammed, nothing left", true, 5, 0, 0, "off|2|0", "Odstranit závadu zbraně [Z]"},
      {"empty, no ammunition", false, 0, 0, 6, "off|%d|0", "Nabít [Z] – žádné střelivo"},
      {"half full", false, 2, 20, 6, "on|%d|20", "Nabít Loveckou pušku (Náboje 7,62 mm v batohu 20) [Z]"},
      {"full", false, 5, 20, 6, "off|%d|20", "Nabít Loveckou pušku (Náboje 7,62 mm v batohu 20) [Z]"},
  };
  for (const auto& K : Reloads) {
    SCOPED_TRACE(K.What);
    Rifle->Jammed = K.Jammed;
    Rifle->Rounds = K.Rounds;
    // The ammunition of the case before is removed first; otherwise the new rounds would be added
    // to it and the count would be wrong.
    if (TInventoryItem* A = C.FindItemById("naboje_762")) C.RemoveItem(A);
    if (K.Ammo) Driver->Give("Modří 1", "naboje_762", K.Ammo);
    C.AbpPool = K.Pool;
    Refresh();
    EXPECT_EQ(State("reload"), Format(K.State, ReloadAbpCost(Rifle->Def)));
    EXPECT_EQ(Button("reload").Hint, K.Hint);
  }
  C.RemoveItem(Rifle);
  C.AbpPool = 6;
  Refresh();
  // With no firearm there is nothing to reckon a cost or a count from, so both stay empty.
  EXPECT_EQ(State("reload"), "off||");
  EXPECT_EQ(Button("reload").Hint, "Nabít [Z] – žádná palná zbraň");
  EXPECT_EQ(State("shoot"), "off||");
  EXPECT_EQ(Button("shoot").Hint, "Střelba [1] – žádná střelná zbraň");
  EXPECT_EQ(Button("melee").Hint.rfind("Boj zblízka beze zbraně [2]\r\n", 0), 0u);

  // A cost is one ABP for each step between standing, kneeling and lying: from lying, kneeling
  // costs 1 and standing 2. The present stance costs 0 and its button is off.
  const struct {
    int32_t Stance;
    const char *Stand, *Kneel, *Prone;
  } Stances[] = {{1, "on|1|", "off|0|", "on|1|"}, {2, "on|2|", "on|1|", "off|0|"}, {0, "off|0|", "on|1|", "on|2|"}};
  for (const auto& K : Stances) {
    Unit().SetStance(K.Stance);
    Refresh();
    EXPECT_EQ(State("stand"), K.Stand) << K.Stance;
    EXPECT_EQ(State("kneel"), K.Kneel) << K.Stance;
    EXPECT_EQ(State("prone"), K.Prone) << K.Stance;
    // The three stance icons have the same names as the three commands, so the icon name finds the
    // button to be pressed.
    EXPECT_TRUE(Button(StanceIconName(Unit())).Button->Pressed());
  }
}

TEST_F(HudTest, ThrowItemSpellSwapAndLootButtons) {
  Battle(test::HandPlayed({"......", ".1..=2", "......"}));
  MakeHud();
  TCharacter& C = *Unit().Character;
  C.AbpPool = 6;
  Refresh();
  EXPECT_EQ(State("throw"), "off||");
  EXPECT_EQ(Button("throw").Hint, "Hod [3] – žádný granát ani plošný předmět");
  EXPECT_EQ(Button("throwweapon").Hint, "Hod vrhací zbraní – žádná v ruce ani na opasku");
  EXPECT_EQ(State("item"), "off||");
  EXPECT_EQ(Button("item").Hint, "Použít předmět [4] – žádná pomůcka ani lektvar");
  EXPECT_EQ(Button("spell").Hint, "Kouzlo [6] – postava žádné nezná");
  EXPECT_FALSE(Button("swap").Button->Enabled());
  // The loot button keeps its fixed cost with nothing to pick up; only the count is empty.
  EXPECT_EQ(State("loot"), "off|2|");

  const TInventoryItem* Grenade = Driver->Give("Modří 1", "granat", 2, SlotBelt);
  Driver->Give("Modří 1", "vrhaci_nuz", 3, SlotBelt);
  TInventoryItem* Bandage = Driver->Give("Modří 1", "obvazy", 1);
  // Four charges on a single bandage tell the two numbers apart: the item button must count uses,
  // not pieces.
  Bandage->Charges = 4;
  C.KnownSpells.push_back("ohniva_strela");
  B->DropItemAt(test::GameDB().FindItem("dyka"), 1, Unit().X, Unit().Y, 0);
  // One item lies under the unit and one on the next cell. Both are within reach, which makes the
  // loot count 2.
  B->DropItemAt(test::GameDB().FindItem("mec"), 1, Unit().X + 1, Unit().Y, 0);
  B->ThrowWeapon = true;
  // Grenade and throwing weapon share action mode 3, and ThrowWeapon tells which of them is meant.
  // The two buttons need different values of that flag for their texts, so the HUD must restore
  // the player's choice afterwards.
  B->SetActionMode(3);
  Refresh();
  EXPECT_TRUE(B->ThrowWeapon);  // put back after both buttons
  EXPECT_EQ(State("throw"), Format("on|%d|2", Grenade->Def->Abp));
  EXPECT_EQ(Button("throw").Hint, "Hod: Ruční granát [3]");
  EXPECT_FALSE(Button("throw").Button->Pressed());
  EXPECT_TRUE(Button("throwweapon").Button->Pressed());
  EXPECT_EQ(Button("throwweapon").Hint.rfind("Hod vrhací zbraní: Vrhací nůž\r\n", 0), 0u) << Button("throwweapon").Hint;
  EXPECT_EQ(State("item"), Format("on|%d|4", B->ActionAbpCost(4)));
  // The bandage was given without a slot and lies in the pack, which is why its hint warns of 2
  // ABP more.
  EXPECT_EQ(Button("item").Hint, "Použít: Obvazy na sebe nebo souseda [4] (z batohu +2 ABP)");
  const TSpellDef* Spell = test::GameDB().FindSpell("ohniva_strela");
  // The caption joins two costs, the ABP and the one marked P, so the label has to hold both.
  EXPECT_EQ(Button("spell").CostLabel->Caption(), Format("%d+%dP", SpellAbpCost(C, *Spell), SpellPbuCost(C, *Spell)));
  EXPECT_EQ(Button("spell").Hint, "Seslat: " + Spell->Name + " [6]  (J přepíná kouzla)");
  EXPECT_TRUE(Button("swap").Button->Enabled());
  EXPECT_EQ(State("loot"), "on|2|2");
}

TEST_F(HudTest, RunningUnitAndExploration) {
  Battle(test::HandPlayed({"......", ".1..=2", "......"}));
  Driver->Give("Modří 1", "lovecka_puska", 1, SlotRanged);
  MakeHud();
  TCharacter& C = *Unit().Character;
  C.Running = true;
  Refresh();
  // A running unit may go on running, end its turn, use luck or open the inventory; all actions
  // that need it to stop are off.
  for (const char* Off : {"shoot", "melee", "reload", "throw", "throwweapon", "item", "spell", "interact", "aim", "burst",
                          "cover", "turnleft", "turnright", "stand", "kneel", "prone", "swap", "search"})
    EXPECT_FALSE(Button(Off).Button->Enabled()) << Off;
  for (const char* On : {"run", "luck", "inventory", "endturn", "endteam", "skip"})
    EXPECT_TRUE(Button(On).Button->Enabled()) << On;
  EXPECT_TRUE(Button("run").Button->Pressed());
  // The cost of running is the text "¼", not a whole number.
  EXPECT_EQ(State("run"), "on|¼|");
  EXPECT_FALSE(Button("party").Button->Enabled());

  C.Running = false;
  // Leaving combat reverses the two sides: the commands that end a turn are off, and the party
  // button, which was off in the fight, comes on.
  B->Combat = false;
  Refresh();
  for (const char* Off : {"endturn", "endteam", "skip"}) EXPECT_FALSE(Button(Off).Button->Enabled()) << Off;
  EXPECT_TRUE(Button("party").Button->Enabled());
  EXPECT_FALSE(Button("combat").Button->Pressed());
}

TEST_F(HudTest, AimedShotPanelWithAndWithoutATarget) {
  Battle(test::HandPlayed({"......", ".1..=2", "......"}));
  Driver->Give("Modří 1", "samopal", 1, SlotRanged);
  Unit().Character->AbpPool = 6;
  TTacticalUnit& T = Unit("Červení 1");
  T.TakeCover(2);
  // Vision is brought up to date after the target has taken cover, so that the chances are
  // reckoned for the situation just set up.
  B->UpdateVision();
  MakeHud();
  Hud->ShowAimedShotPanel(*B, nullptr);
  EXPECT_EQ(Hud->AimButtons[0]->Caption(), "Nemířený");
  const std::string Head = test::GameDB().LocationName(test::GameDB().HitLocationName(12));
  EXPECT_EQ(Hud->AimButtons[12]->Caption(), Format("%s %d", Head, AimedPenalty(12)));
  // Without a target the buttons show fixed penalties instead of chances, and none is disabled.
  // The loop also passes over index 1, whose button is never shown.
  for (int I = 0; I <= 12; ++I) EXPECT_TRUE(Hud->AimButtons[I]->Enabled()) << I;
  EXPECT_EQ(Hud->AimCaption->Caption().rfind("Mířený zásah: trup −2", 0), 0u);

  Hud->ShowAimedShotPanel(*B, &T);
  const std::string Covered = test::GameDB().LocationName(test::GameDB().HitLocationName(3));
  // The cover hides this location, so a dash replaces the chance and the button is off. It stays
  // in its place, so the other locations do not move.
  EXPECT_EQ(Hud->AimButtons[3]->Caption(), Covered + " —");
  EXPECT_FALSE(Hud->AimButtons[3]->Enabled());
  EXPECT_EQ(Hud->AimButtons[0]->Caption(), Format("Nemířený %d %%", B->AimedShotChance(&T, 0)));
  EXPECT_EQ(Hud->AimButtons[12]->Caption(), Format("%s %d %%", Head, B->AimedShotChance(&T, 12)));
  EXPECT_TRUE(Hud->AimButtons[12]->Enabled());
  EXPECT_EQ(Hud->AimCaption->Caption(),
            "Šance zásahu na " + T.DisplayName() + " podle zacílené plochy (— = plocha krytá nebo nelze mířit).");
  // A burst cannot aim: only the unaimed shot stays.
  B->SetBurst(true);
  // The panel is filled only by this call, so it has to be called again before a change such as
  // the burst shows.
  Hud->ShowAimedShotPanel(*B, &T);
  EXPECT_TRUE(Hud->AimButtons[0]->Enabled());
  EXPECT_FALSE(Hud->AimButtons[12]->Enabled());
  // The chosen location shows pressed.
  B->Aimed = 12;
  Refresh();
  EXPECT_TRUE(Hud->AimButtons[12]->Pressed());
  EXPECT_FALSE(Hud->AimButtons[0]->Pressed());
  EXPECT_TRUE(Button("aim").Button->Pressed());
}

TEST_F(HudTest, HiddenSelectionHidesTheCardAndKeepsTheButtons) {
  Battle(test::HandPlayed({"1.#.2"}));
  MakeHud();
  Unit().Character->AbpPool = 0;
  Refresh();
  ASSERT_TRUE(Hud->UnitCard->Exists());
  // Checked beforehand, because the last line of this test only means something if the button was
  // off at this point.
  ASSERT_FALSE(Button("melee").Button->Enabled());
  Hud->ToggleAimPanel();
  B->FogOfWar = true;
  B->UpdateVision();
  // Selected is set directly to a foe behind the wall, and the next line makes sure that the fog
  // really hides it.
  B->Selected = &Unit("Červení 1");
  ASSERT_FALSE(B->IsUnitVisible(B->Selected));
  // Six ABP would enable the melee button in a normal refresh. That it stays off shows that the
  // buttons are not worked out again while the selection is hidden.
  Unit().Character->AbpPool = 6;
  Refresh();
  EXPECT_FALSE(Hud->UnitCard->Exists());
  for (auto* P : Hud->GroupPanels) EXPECT_FALSE(P->Exists());
  // Both the panel and its flag must be reset; with only the panel hidden, the next toggle would
  // start from the wrong state.
  EXPECT_FALSE(Hud->AimPanel->Exists() || Hud->AimPanelShown);
  EXPECT_FALSE(Button("melee").Button->Enabled());
}

TEST_F(HudTest, TargetAndDetectionTexts) {
  test::WritePicture(Dir.Path(), "images/ui/fov.png", 8, 8);
  MakeHud();
  Hud->SetTargetText("<b>Zeď</b>\nkryt plný");
  EXPECT_TRUE(Hud->TargetPanel->Exists());
  EXPECT_EQ(Hud->TargetLabel->Text()->Count(), 2);
  // The panel takes the height of the label, so it grows and shrinks with the number of lines.
  EXPECT_EQ(Hud->TargetPanel->Height(), Hud->TargetLabel->EffectiveHeight());
  Hud->SetTargetText("");
  EXPECT_FALSE(Hud->TargetPanel->Exists());
  ASSERT_NE(Hud->EyeIcon, nullptr);
  const struct {
    bool Revealed;
    tavrel::TTavrelColor Colour;
  } Cases[] = {{true, {1, 0.45f, 0.40f, 1}}, {false, {0.45f, 0.85f, 0.50f, 1}}};
  for (const auto& C : Cases) {
    Hud->SetSeenByText("Vidí: Vlk", C.Revealed);
    EXPECT_EQ(Hud->SeenByLabel->Caption(), "Vidí: Vlk");
    EXPECT_TRUE(tavrel::TVector4::PerfectlyEquals(Hud->SeenByLabel->Color(), C.Colour));
    EXPECT_TRUE(tavrel::TVector4::PerfectlyEquals(Hud->EyeIcon->Color(), C.Colour));
  }
}

TEST_F(HudTest, ComputerTurnBanner) {
  Battle(test::HandPlayed({"1.#.2"}));
  MakeHud();
  TAIController AI(B, "", 1);
  // The controller exists but is not active, and that alone must not bring up the banner. The last
  // argument is the state of the field-of-view button.
  Hud->UpdateStatus(*B, &AI, 0, 1, true);
  EXPECT_FALSE(Hud->AiBanner->Exists());
  EXPECT_TRUE(Button("fov").Button->Pressed());
  AI.Active = true;
  AI.State = asPlan;
  Hud->UpdateStatus(*B, &AI, 0, 1, false);
  EXPECT_TRUE(Hud->AiBanner->Exists());
  EXPECT_EQ(Hud->AiBannerLabel->Caption(), "TAH AI: " + B->CurrentUnit->Name + " – plánování (mezerník pozastaví)");
  AI.Paused = true;
  B->FogOfWar = true;
  B->UpdateVision();
  // The unit on turn is now a foe that the fog hides. The banner names just its team, so the
  // player does not learn which unit is acting.
  B->CurrentUnit = &Unit("Červení 1");
  Hud->UpdateStatus(*B, &AI, 0, 1, false);
  EXPECT_EQ(Hud->AiBannerLabel->Caption(),
            "TAH AI: " + TBattle::TeamName(2) + " – pozastaveno (mezerník pokračuje, N krok)");
}

// Builds the exact tag that the log formatter writes, so the table can be compared letter by
// letter. The text is put in unescaped.
std::string HudColour(const char* Hex, const std::string& Text) {
  return std::string("<font color=\"#") + Hex + "\">" + Text + "</font>";
}

TEST(GameHudLog, LineColouring) {
  // Plain and detail lines have different rules. In a plain miss the attack is gold and the
  // defence blue, each found by its place around "proti"; in a detail line the number is found
  // after the word and before the equals sign. The rows include near misses, such as a round line
  // without its colon, that must stay as they are.
  const struct {
    bool Detail;
    std::string Line, Html;
  } Cases[] = {
      {false, "Eva zasáhla Vlka, zranění 7", "Eva zasáhla Vlka, <b>zranění</b> " + HudColour("ff6b5a", "7")},
      {false, "Dávka do Vlka, 2/3 zásahů", "Dávka do Vlka, " + HudColour("ffd166", "2") + "/3 zásahů"},
      {false, "Eva minul (9 proti 12)",
       "Eva " + HudColour("9aa0ad", "minul") + " (" + HudColour("ffd166", "9") + " proti " + HudColour("7fb3ff", "12") + ")"},
      {false, "Eva zasáhla, KRITICKÝ", "Eva zasáhla<b>" + HudColour("ff6b5a", ", KRITICKÝ") + "</b>"},
      {false, "Pistole minula (8 proti 12)",
       "Pistole " + HudColour("9aa0ad", "minula") + " (" + HudColour("ffd166", "8") + " proti " +
           HudColour("7fb3ff", "12") + ")"},
      {false, "Vlk padl – mrtev", "Vlk padl – <b>" + HudColour("ff6b5a", "mrtev") + "</b>"},
      {false, "Eva padla – mrtva", "Eva padla – <b>" + HudColour("ff6b5a", "mrtva") + "</b>"},
      {false, "Rána do břicha, břicho vyřazeno", "Rána do břicha, " + HudColour("ff8c7a", "břicho vyřazeno")},
      {false, "Rána do hlavy, Vlk vyřazen", "Rána do hlavy, " + HudColour("ff8c7a", "Vlk vyřazen")},
      {false, "Na řadě: Eva Nová (Modří). Zbývá 5 ABP.", "Na řadě: <b>Eva Nová </b>(Modří). Zbývá 5 ABP."},
      {false, "Kolo 3: Modří", "<b>Kolo 3</b>: Modří"},
      {false, "Obvaz: +4 životů", "Obvaz: " + HudColour("7ee787", "+4 životů")},
      {false, "Obvaz: +1 život", "Obvaz: " + HudColour("7ee787", "+1 život")},
      {false, "Obvaz: +2 životy", "Obvaz: " + HudColour("7ee787", "+2 životy")},
      {false, "Eva neuspěla při zahájení kola", "Eva " + HudColour("9aa0ad", "neuspěla při zahájení kola")},
      {false, "Kolo 2 bez dvojtečky, nic", "Kolo 2 bez dvojtečky, nic"},
      {false, "<b>Vlk</b> & spol. > 2", "&lt;b&gt;Vlk&lt;/b&gt; &amp; spol. &gt; 2"},
      {true, "Eva: útok 14 = 5 + 9", "Eva: <b>útok</b> " + HudColour("ffd166", "14") + " = 5 + 9"},
      {true, "Vlk: obrana 11 = 4 + 7", "Vlk: <b>obrana</b> " + HudColour("7fb3ff", "11") + " = 4 + 7"},
      {true, "zásah trup: zranění 6 = 4 + 2 → lehké",
       "<b>zásah trup</b>: <b>zranění</b> " + HudColour("ff6b5a", "6") + " = 4 + 2" + HudColour("ff8c7a", " → lehké")},
      {true, "zásah trup: zranění 6 = 4 + 2",
       "<b>zásah trup</b>: <b>zranění</b> " + HudColour("ff6b5a", "6") + " = 4 + 2" + HudColour("ff8c7a", "")},
      {true, "dávka: přesnost 3 / rozptyl 2 → 1 zásah",
       "<b>dávka</b>: přesnost " + HudColour("ffd166", "3") + " / rozptyl " + HudColour("7fb3ff", "2") + " → " +
           HudColour("ff6b5a", "1") + " zásah"},
      {true, "minul", HudColour("9aa0ad", "minul")},
      {true, "Vlk hází jen 2k6", "Vlk " + HudColour("ffd166", "hází jen 2k6")},
      {true, "KRITICKÝ zásah ×2, zranění 9", "<b>" + HudColour("ff6b5a", "KRITICKÝ zásah ×2") + "</b>, zranění 9"},
      {true, "Eva <i>: útok 3 = ", "Eva &lt;i&gt;: <b>útok</b> " + HudColour("ffd166", "3") + " = "},
  };
  // The whole result is compared, so a colour that starts or ends one letter off also fails.
  // Markup in the line itself must come out escaped and only the formatter's own tags as tags.
  for (const auto& C : Cases) EXPECT_EQ(FormatLogLineHtml(C.Line, C.Detail), C.Html) << C.Line;
}

TEST_F(HudTest, LogRebuildsOnlyOnChangeAndPinsTheEnd) {
  MakeHud();
  // The text mixes all three kinds of line end and contains an empty line. The byte 1 before
  // "minul" marks a detail line and must not be shown.
  std::string Text = "Kolo 1: Modří\r\n\x01minul\n\r\nNa řadě: Eva.\r";
  for (int I = 0; I < 40; ++I) Text += Format("\r\nŘádek %d, zranění %d", I, I);
  Hud->ShowLogText(Text);
  // Three lines with text and forty added ones: empty lines between the breaks get no label.
  ASSERT_EQ(Hud->LogLines->ChildrenCount(), 43);
  auto* Detail = static_cast<tavrel::TTavrelLabel*>(Hud->LogLines->Controls(1));
  // A detail line is indented by four blanks and set in size 11 instead of 12.
  EXPECT_EQ(Detail->Caption(), "    " + HudColour("9aa0ad", "minul"));
  EXPECT_EQ(Detail->FontSize(), 11);
  EXPECT_TRUE(Detail->Html());
  EXPECT_EQ(Detail->CustomFont(), Hud->HudFont);
  ASSERT_NE(Hud->HudFont, nullptr);
  auto* First = static_cast<tavrel::TTavrelLabel*>(Hud->LogLines->Controls(0));
  EXPECT_EQ(First->Caption(), "<b>Kolo 1</b>: Modří");
  EXPECT_EQ(First->FontSize(), 12);
  // The scroll area is 520 - 12 = 508 wide, and 24 of that is kept free beside the text.
  EXPECT_EQ(First->MaxWidth(), 508 - 24);
  // The newest line is in view at once.
  tavrel::TTavrelScrollView& Scroll = *Hud->LogScroll;
  // The log must be longer than its panel, or the check below would hold trivially with both
  // values at 0.
  ASSERT_GT(Scroll.GetScrollMax(), 0);
  EXPECT_EQ(Scroll.GetScroll(), Scroll.GetScrollMax());
  // Scrolled up by the player, the log stays there, also when a line comes.
  Scroll.SetScroll(10);
  // KeepLogInView compares the place with the end and remembers in LogFollows whether the player
  // is still there. It has to run after a scroll for the next text to respect it.
  Hud->KeepLogInView();
  EXPECT_EQ(Scroll.GetScroll(), 10);
  EXPECT_FALSE(Hud->LogFollows);
  Hud->ShowLogText(Text + "\r\nDalší");
  Hud->KeepLogInView();
  EXPECT_EQ(Scroll.GetScroll(), 10);
  // Back at the end, it follows again.
  Scroll.SetScroll(Scroll.GetScrollMax());
  Hud->KeepLogInView();
  EXPECT_TRUE(Hud->LogFollows);
  Hud->ShowLogText(Text);
  EXPECT_EQ(Scroll.GetScroll(), Scroll.GetScrollMax());
  // The same text again: nothing rebuilt, nothing scrolled.
  const int32_t Components = Owner.ComponentCount();
  EXPECT_EQ(Hud->LogOwner->ComponentCount(), 43);
  // KeepLogInView is not called after this scroll, so the log still counts as following. Showing
  // the same text must nevertheless leave the place alone.
  Scroll.SetScroll(10);
  Hud->ShowLogText(Text);
  EXPECT_EQ(Hud->LogLines->Controls(0), First);
  EXPECT_EQ(Scroll.GetScroll(), 10);
  EXPECT_EQ(Owner.ComponentCount(), Components);
  // A change in the last line redoes that line's label.
  Scroll.SetScroll(Scroll.GetScrollMax());
  Hud->KeepLogInView();
  // The last line ends in 39, and changing its final digit to 8 leaves the length and all other
  // lines the same.
  Text.back() = '8';
  Hud->ShowLogText(Text);
  EXPECT_EQ(Scroll.GetScroll(), Scroll.GetScrollMax());
  EXPECT_EQ(Hud->LogLines->ChildrenCount(), 43);
  EXPECT_EQ(Owner.ComponentCount(), Components);
  EXPECT_EQ(Hud->LogOwner->ComponentCount(), 43);
  Hud->HideLogPanel();
  EXPECT_FALSE(Hud->LogPanel->Exists());
}

// Each step's text, how many of the labels before it go from the front and how many stay: the
// labels shown are always those a new HUD would make for that text.
TEST_F(HudTest, LogKeepsTheLabelsOfLinesItStillShows) {
  MakeHud();
  struct TStep {
    std::vector<std::string> Lines;
    size_t Dropped, Kept;
  };
  const TStep Steps[] = {
      {{"Kolo 1: Modří", "A, zranění 3", "B"}, 0, 0},
      {{"Kolo 1: Modří", "A, zranění 3", "B", "C", "\x01minul"}, 0, 3},  // lines added
      {{"B", "C", "\x01minul", "D"}, 2, 3},                             // the oldest dropped, one added
      {{"B", "C", "\x01minul", "E"}, 0, 3},                             // the newest changed
      {{"\x01minul", "E", "F"}, 2, 2},
      {{"R", "R", "S"}, 0, 0},  // nothing in common
      {{"R", "S", "T"}, 1, 2},  // a repeated line dropped
      {{}, 0, 0},
  };
  std::vector<tavrel::TTavrelUserInterface*> Before;
  for (const TStep& S : Steps) {
    std::string Text;
    // The lines are joined without a break at the end, so the step without lines gives an empty
    // text, which must leave no labels.
    for (const std::string& L : S.Lines) Text += (Text.empty() ? "" : "\r\n") + L;
    SCOPED_TRACE(Text);
    Hud->ShowLogText(Text);
    EXPECT_EQ(Hud->LogScroll->GetScroll(), Hud->LogScroll->GetScrollMax());
    ASSERT_EQ(Hud->LogLines->ChildrenCount(), static_cast<int32_t>(S.Lines.size()));
    // Labels that left the list must be freed as well; otherwise a long battle would pile them up
    // with their owner.
    EXPECT_EQ(Hud->LogOwner->ComponentCount(), Hud->LogLines->ChildrenCount());
    std::vector<tavrel::TTavrelUserInterface*> Now;
    for (size_t I = 0; I < S.Lines.size(); ++I) {
      auto* L = static_cast<tavrel::TTavrelLabel*>(Hud->LogLines->Controls(static_cast<int32_t>(I)));
      Now.push_back(L);
      const bool Detail = S.Lines[I][0] == '\x01';
      EXPECT_EQ(L->Caption(), Detail ? "    " + FormatLogLineHtml(S.Lines[I].substr(1), true)
                                     : FormatLogLineHtml(S.Lines[I], false));
      EXPECT_EQ(L->FontSize(), Detail ? 11 : 12);
      EXPECT_EQ(L->MaxWidth(), 508 - 24);
      if (I < S.Kept) {
        ASSERT_LT(S.Dropped + I, Before.size());
        // Some pointers in Before belong to labels already freed, so they are only compared and
        // never followed.
        EXPECT_EQ(L, Before[S.Dropped + I]) << I;
      }
    }
    Before = Now;
  }
}

TEST_F(HudTest, LongLogLineWithMarkupAndControlCharacters) {
  MakeHud();
  std::string Line;
  while (Line.size() < 100000) Line += "Vlk <b>&\x02\x1b zranění 5, ";
  const std::string Html = FormatLogLineHtml(Line, false);
  // Nothing in this line is coloured, so a single "<" in the result would be markup from the text
  // that was not escaped.
  EXPECT_EQ(Html.find('<'), std::string::npos);
  EXPECT_NE(Html.find("&lt;b&gt;&amp;"), std::string::npos);
  // The same text of over 100000 bytes goes in as a detail and as a plain line, each of which must
  // become one label and not be split.
  Hud->ShowLogText("\x01" + Line + "\r\n" + Line);
  EXPECT_EQ(Hud->LogLines->ChildrenCount(), 2);
}

TEST_F(HudTest, MissingLogFontWarnsOnceAndUsesTheDefault) {
  std::filesystem::remove(tavrel::testing::TestPath(Dir.Path() + "/fonts/DejaVuSans.ttf"));
  TWarningCapture Warnings;
  MakeHud();
  // The fixture put the face there and the line above removed it, so the HUD comes up short of one
  // file and must say so a single time.
  EXPECT_EQ(Warnings.Messages.size(), 1u);
  EXPECT_TRUE(Warnings.Contains("DejaVuSans.ttf"));
  EXPECT_EQ(Hud->HudFont, nullptr);
  Hud->ShowLogText("Kolo 1: Modří");
  // A null font on a label means that the interface's default font is used, so the log stays
  // readable.
  EXPECT_EQ(static_cast<tavrel::TTavrelLabel*>(Hud->LogLines->Controls(0))->CustomFont(), nullptr);
}

TEST_F(HudTest, FullHudDrawnMatchesItsReference) {
  std::string Reason;
  // The picture can only be drawn with OpenGL; where that is not to be had, the test is skipped
  // and does not fail.
  if (!tavrel::HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
  test::TScreenDrawing Drawing(Container, "ÁČĎÉĚÍŇÓŘŠŤÚŮÝŽáčďéěíňóřšťúůýž°–—·▼✕¼×½→−%");
  // Small pictures for the icons, the silhouette and the rifle.
  std::vector<std::string> Icons = {"menu", "fov", "fog", "levelup", "leveldown", "tiltup", "tiltdown", "center",
                                    "save", "load", "help", "stat_utok", "aim", "move", "stand", "kneel", "prone",
                                    "stat_zivoty", "stat_naklad"};
  for (const THudGroupDef& G : HudButtonGroups())
    for (const THudButtonRow& R : G.Rows)
      for (const THudButtonDef& D : R) Icons.push_back(D.Icon.empty() ? D.Command : D.Icon);
  // Definitions without an icon of their own use the command as file name, just as they were added
  // above.
  for (size_t I = 0; I < Icons.size(); ++I) {
    // The shade runs from 60 to 219 and so fits in a byte. Icon 5 gives 60 + 185 % 160 = 85.
    // Neighbouring icons differ clearly, so two swapped pictures would change the drawing.
    const auto V = static_cast<uint8_t>(60 + (I * 37) % 160);
    test::WriteGradient(Dir.Path(), "images/ui/" + Icons[I] + ".png", 32, 32, {V, 200, 230}, {230, V, 90}, true);
  }
  test::WriteGradient(Dir.Path(), "images/silhouette.png", 38, 57, {120, 130, 150}, {40, 45, 60});
  test::WriteGradient(Dir.Path(), "images/items/lovecka_puska.png", 48, 48, {150, 110, 70}, {60, 60, 70}, true);

  std::vector<std::string> Rows(18, std::string(28, '.'));
  // The wall covers columns 6 to 19 of row 8, and the next line replaces one of its cells. The two
  // teams are placed on different sides of it.
  for (int X = 6; X < 20; ++X) Rows[8][static_cast<size_t>(X)] = '#';
  Rows[8][12] = '+';
  Rows[3][4] = '1';
  Rows[4][6] = '1';
  Rows[14][20] = '2';
  Rows[12][24] = '2';
  Battle(test::HandPlayed(Rows));
  Driver->Give("Modří 1", "lovecka_puska", 1, SlotRanged);
  Driver->Give("Modří 1", "naboje_762", 20);
  Unit().Character->Name = "Jan Novák";
  Unit().Character->AbpPool = 3;
  Unit().Character->Hp = 14;
  Unit().Character->Wounds[3] = 2;
  B->Era = 2;
  B->SetActionMode(1);

  // This HUD belongs to the drawing's owner and not to the fixture, whose Hud stays null here. Its
  // buttons are therefore looked up with CentreOfIn.
  THud Drawn(Drawing.Owner(), &Parent);
  Drawn.Resize(1600, 900);
  TMiniMap Mini(Drawing.Owner(), &Parent);
  // The map is raised by the HUD's reserve, 168 at this width, so it has to be asked for after
  // Resize.
  Mini.SetBottomOffset(Drawn.SideReserve());
  // The status comes before the hint below, because it fills in the texts and states of the
  // buttons that the hint shows.
  Drawn.UpdateStatus(*B, nullptr, 0, 1, false);
  Drawn.ShowAimedShotPanel(*B, nullptr);
  Drawn.ToggleAimPanel();
  Drawn.SetSeenByText("Vidí: nikdo", false);
  Drawn.SetTargetText("<b>Zeď</b> [9,8] · kryt plný");
  Drawn.ShowLogText("Kolo 1: Modří začínají\r\nNa řadě: Jan Novák (Modří).\r\n"
                    "Jan Novák střílí na Červení 1, zranění 6\r\n\x01Jan Novák: útok 14 = 7 + 7\r\n"
                    "\x01zásah trup: zranění 6 = 8 + 3 − 5 → střední\r\nČervení 1 minul (8 proti 11)\r\n"
                    "Červení 2 zasáhl, KRITICKÝ, zranění 9\r\nObvaz: +4 životů");
  Mini.Redraw(*B, 0, Unit().X, Unit().Y);
  // The hint is asked for last, when the panels have their final places, and so is part of the
  // picture.
  Drawn.UpdateHoverHint(CentreOfIn(Drawn, "shoot"), 1);
  std::unique_ptr<tavrel::TRGBImage> Image = Container.SaveScreen(Container.Rect());
  test::ExpectMatchesViewsReference(*Image, "battle_hud");
}

}  // namespace
}  // namespace quillan
