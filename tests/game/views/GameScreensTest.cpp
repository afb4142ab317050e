// The loading and the result screens, built in a container without a window over small battles
// made in code and a data folder of tiny pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "files/FilesTestUtils.h"
#include "game/battle/BattleDriver.h"
#include "game/views/GameInventory.h"
#include "game/views/GameLoading.h"
#include "game/views/GameResult.h"
#include "game/views/ViewsScreensTestUtils.h"
#include "game/views/ViewsTestUtils.h"
#include "game/battle/GameMapGen.h"
#include "glbase/TavrelGLContextEGL.h"
#include "glbase/TavrelGLUtils.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelUIShapes.h"
#include "ui/TavrelUITextControl.h"
#include "ui/UITestUtils.h"

namespace quillan {
namespace {

using tavrel::test::TTestContainer;
using tavrel::test::TWarningCapture;

// Compares whole captions, so the markup tags, leading spaces and Czech punctuation of an expected
// line must match byte for byte.
bool HasText(const std::vector<std::string>& Texts, const std::string& T) {
  return std::find(Texts.begin(), Texts.end(), T) != Texts.end();
}

// For lines whose tail the test doesn't fix. rfind with position 0 can match only at the very
// start, so a prefix found later in a caption doesn't count.
bool HasTextStarting(const std::vector<std::string>& Texts, const std::string& Prefix) {
  return std::any_of(Texts.begin(), Texts.end(), [&](const std::string& T) { return T.rfind(Prefix, 0) == 0; });
}

// A full-size parent in a 1600 x 900 container, a data folder and an owner of the screens'
// controls; the chosen loading picture is forgotten before and after.
class ScreensTest : public ::testing::Test {
 protected:
  ScreensTest() : Data(Dir.Path()) {
    // The chosen picture is a global that outlives a test. Cleared here and in the destructor, it
    // can't carry one test's choice into the next.
    LoadingImageUrl.clear();
    Parent.SetFullSize(true);
    Container.Controls().InsertFront(&Parent);
  }
  ~ScreensTest() override { LoadingImageUrl.clear(); }

  // Members are built in this order whatever the initialiser list says: Data needs the path of a
  // folder that already exists, and the folder must outlast it.
  tavrel::testing::TTempDir Dir;
  test::TDataFolderScope Data;
  TTestContainer Container{1600, 900};
  // Built without an owner because the fixture itself holds it; a component owner would delete it
  // a second time.
  tavrel::TTavrelUserInterface Parent{nullptr};
  // Declared last so that it is destroyed first, taking the controls it owns away while Parent and
  // Container still stand.
  tavrel::TComponent Owner{nullptr};
};

// Era 0 has a single picture here, fantasy_3, so the expected result is the same however the
// screen picks among candidates.
TEST_F(ScreensTest, LoadingPictureIsTheEraOnlyOneAndReplacesAnotherEras) {
  test::WritePicture(Dir.Path(), "images/loading/fantasy_3.jpg");
  test::WritePicture(Dir.Path(), "images/loading/scifi_1.jpg");
  const std::string Third = "tavrel-data:/images/loading/fantasy_3.jpg";
  for (int I = 0; I < 12; ++I) {
    // Even passes start with nothing chosen, odd ones with a picture of another era. That file
    // does exist, so being loadable is not enough for an earlier choice to be kept.
    LoadingImageUrl = I % 2 ? "tavrel-data:/images/loading/scifi_1.jpg" : "";
    TLoadingScreen S(&Owner, &Parent, 0);
    EXPECT_EQ(LoadingImageUrl, Third);
    EXPECT_EQ(test::ImageUrls(S.Root), std::vector<std::string>{Third});
    S.Hide();
  }
}

TEST_F(ScreensTest, LoadingScreenTextsAndClampedProgress) {
  TWarningCapture Warnings;
  TLoadingScreen S(&Owner, &Parent, 1);
  EXPECT_EQ(Parent.GetChild(Parent.ChildrenCount() - 1), S.Root);
  // No picture of the era: only the dark background, the band and its texts, and nothing logged.
  EXPECT_EQ(LoadingImageUrl, "");
  EXPECT_TRUE(test::ImageUrls(S.Root).empty());
  EXPECT_TRUE(Warnings.Messages.empty());
  const std::vector<std::string> Texts = test::LabelTexts(S.Root);
  // Stops the test on another count, since the lines below index the list.
  ASSERT_EQ(Texts.size(), 3u);
  EXPECT_EQ(Texts[0], "Připravuje se bitva  ·  Středověk");
  EXPECT_EQ(Texts[1], "Generuje se mapa…");
  // The expected text is built from the screen's own Tip, so the check holds for whichever tip was
  // chosen.
  EXPECT_EQ(Texts[2], "Tip: " + S.Tip);
  EXPECT_EQ(S.BarFill->Width(), 0);

  // The full bar is 520 wide and the fraction is held to 0..1: 1.5 gives 520, -0.2 gives 0, 0.25
  // gives 0.25 × 520 = 130. The order also makes the bar shrink, so a smaller fraction after a
  // larger one must be obeyed.
  const struct {
    float Fraction, Width;
  } Cases[] = {{1.5f, 520}, {-0.2f, 0}, {0.25f, 130}, {1, 520}};
  for (const auto& C : Cases) {
    S.SetProgress(C.Fraction, "Staví se scéna");
    EXPECT_FLOAT_EQ(S.BarFill->Width(), C.Width) << C.Fraction;
  }
  EXPECT_EQ(S.MessageLabel->Caption(), "Staví se scéna");
  S.Hide();
  // Hiding only switches the root off; the object is still there to be asked.
  EXPECT_FALSE(S.Root->Exists());
}

TEST_F(ScreensTest, BackdropLayersFollowTheFilesPresent) {
  const std::string Url = "tavrel-data:/images/result/moderna_victory.jpg";
  const std::string Bg = "tavrel-data:/images/result/moderna_victory_bg.jpg";
  const std::string Left = "tavrel-data:/images/ui/edge_fade.png";
  const std::string Right = "tavrel-data:/images/ui/edge_fade_r.png";
  TWarningCapture Warnings;
  // Builds a new backdrop at each call, so the list shows the files present at that moment.
  // BoxOwner is declared after Box and so goes first, with the controls it owns.
  const auto Urls = [&] {
    tavrel::TTavrelUserInterface Box(nullptr);
    tavrel::TComponent BoxOwner(nullptr);
    AddBackdrop(&BoxOwner, &Box, Url, 150, 0.75f);
    return test::ImageUrls(&Box);
  };
  // With no file on disk no picture layer is made, although a URL was passed; the warning check at
  // the end covers this call too.
  EXPECT_TRUE(Urls().empty());
  test::WritePicture(Dir.Path(), "images/result/moderna_victory.jpg");
  EXPECT_EQ(Urls(), std::vector<std::string>{Url});
  test::WritePicture(Dir.Path(), "images/result/moderna_victory_bg.jpg");
  test::WritePicture(Dir.Path(), "images/ui/edge_fade.png");
  test::WritePicture(Dir.Path(), "images/ui/edge_fade_r.png");
  // The order of the layers is part of the check: the _bg picture, whose name comes from Url, then
  // the picture itself, then the two edge fades.
  EXPECT_EQ(Urls(), (std::vector<std::string>{Bg, Url, Left, Right}));
  EXPECT_TRUE(Warnings.Messages.empty());
}

// 0.125 and 0.375 are exact in binary, so 12.5 and 37.5 are true ties, and they go to the even
// neighbour: 12 and 38. A negative value or NaN stands for no rate and gives a dash.
TEST(GameResult, FormatPercentAndCzechUpperCase) {
  const struct {
    float Value;
    const char* Text;
  } Cases[] = {{0, "0 %"}, {0.5f, "50 %"}, {0.125f, "12 %"}, {0.375f, "38 %"}, {1, "100 %"}, {-1, "–"}, {NAN, "–"}};
  for (const auto& C : Cases) EXPECT_EQ(FormatPercent(C.Value), C.Text) << C.Value;
  // Accented letters take two bytes in UTF-8, so converting byte by byte as for ASCII would leave
  // them small. The two strings cover different accented letters; spaces and punctuation stay as
  // they are.
  EXPECT_EQ(UpperCaseCzech("Tvůj tým"), "TVŮJ TÝM");
  EXPECT_EQ(UpperCaseCzech("Nejlepší v bitvě: žár, řeč, ďas, ťuk, ňadro, čas, éra"),
            "NEJLEPŠÍ V BITVĚ: ŽÁR, ŘEČ, ĎAS, ŤUK, ŇADRO, ČAS, ÉRA");
}

// Two of the viewing team, two enemies, an animal on its own side and a civilian among the
// enemies.
class ResultTest : public ScreensTest {
 protected:
  // Each digit places a unit of that team: two of team 1 (Modří), three of team 2 (Červení) and
  // one of team 3. The roles of animal and civilian are set only by the test that needs them.
  ResultTest() : Driver(test::HandPlayed({"1.1.2.2", ".......", "3...2.."})) {
    Driver.BeginPlain();
    // A borrowed pointer: Driver keeps the battle, so B is valid as long as Driver is.
    B = Driver.Battle.get();
  }
  TTacticalUnit& U(const std::string& Name) { return Driver.Unit(Name); }
  TUnitStats& Stats(const std::string& Name) { return B->Stats->StatsOf(&U(Name)); }
  // Shots of a unit, each hit a wound, Damage dealt in all.
  TUnitStats& Shooting(const std::string& Name, int32_t Shots, int32_t Hits, int32_t Damage) {
    TUnitStats& S = Stats(Name);
    S.Shots = Shots;
    // One number fills both counters, so the accuracy and the average wound are computed from the
    // same hits. Other fields are left alone for the caller to set through the returned reference.
    S.ShotHits = S.Wounds = Hits;
    S.DamageDealt = Damage;
    return S;
  }
  std::vector<std::string> Show(TResultScreen*& Out) {
    // The new screen is built before the assignment destroys the old one, so for a moment both
    // exist. The texts are read from the new root only, and a pointer given out by an earlier call
    // is dead afterwards.
    Screen = std::make_unique<TResultScreen>(&Owner, &Parent, *B);
    Out = Screen.get();
    return test::LabelTexts(Screen->Root);
  }
  std::vector<std::string> Show() {
    TResultScreen* S;
    return Show(S);
  }

  test::TBattleDriver Driver;
  TBattle* B = nullptr;
  // Declared after Driver so that it is destroyed before the battle it was built on.
  std::unique_ptr<TResultScreen> Screen;
};

// Team 1 ends with one dead and one incapacitated. Team 2 counts one wounded and one unhurt, its
// dead civilian left out, and team 3 gets no line because its only unit is an animal.
TEST_F(ResultTest, QuietBattleLeavesOutTheBestAndCountsOnlyFighters) {
  B->SetWinner(2);
  B->Turn = 4;
  U("Modří 1").Health = 0;
  // Out of action with health left, so counted under "vyřazení" and not under "mrtví".
  U("Modří 2").Character->Incapacitated = true;
  U("Červení 1").Health = U("Červení 1").MaxHealth - 3;
  U("Červení 3").IsCivilian = true;
  U("Červení 3").Health = 0;
  TTacticalUnit& Animal = *B->UnitByName(TBattle::TeamName(3) + " 1");
  Animal.IsAnimal = true;
  Animal.Health = 0;
  // Walking alone earns no score: the unit's line reports the 5 cells, yet no best fighter is
  // named.
  Stats("Modří 2").CellsWalked = 5;  // a record of score 0

  TWarningCapture Warnings;
  const std::vector<std::string> T = Show();
  EXPECT_TRUE(test::ImageUrls(Screen->Root).empty());
  EXPECT_TRUE(Warnings.Messages.empty());
  EXPECT_TRUE(HasText(T, "PORÁŽKA"));
  EXPECT_TRUE(HasText(T, "Moderna  ·  bitva skončila v kole 4  ·  vítězí Červení"));
  EXPECT_TRUE(HasText(T, "<b>Modří</b>: mrtví 1 · vyřazení 1 · ranění 0 · bez zranění 0"));
  EXPECT_TRUE(HasText(T, "<b>Červení</b>: mrtví 0 · vyřazení 0 · ranění 1 · bez zranění 1"));
  EXPECT_FALSE(HasTextStarting(T, "<b>" + TBattle::TeamName(3) + "</b>"));
  EXPECT_TRUE(HasText(T, "Nikdo nikoho nezranil."));
  EXPECT_TRUE(HasText(T, "Střelba: nikdo nestřílel."));
  EXPECT_TRUE(HasText(T, "Hody: nikdo neházel."));
  EXPECT_FALSE(HasTextStarting(T, "Nejlepší střelec"));
  EXPECT_TRUE(HasText(T, "<b>Modří 2</b> <font color=\"#ff8070\">(vyřazen)</font>"));
  EXPECT_TRUE(HasText(T, "   ušlá pole 5 · manévry 0 · pády 0 · štěstí 0 · ošetření 0"));
  EXPECT_TRUE(HasText(T, "   zářezy: žádné"));
  EXPECT_TRUE(HasText(T, "ZTRÁTY"));
  EXPECT_TRUE(HasText(T, "TVŮJ TÝM"));
  EXPECT_FALSE(HasText(T, "NEJLEPŠÍ V BITVĚ"));
}

TEST_F(ResultTest, AccuracyWoundsAndTheBestFighter) {
  B->SetWinner(1);
  test::WritePicture(Dir.Path(), "images/result/moderna_victory.jpg");
  // The counters are set by hand and no unit's Health changes, which is why a unit can still show
  // 20/20 below.
  TUnitStats& A = Shooting("Modří 1", 2, 1, 6);
  A.BestHit = 6;
  A.BestHitText = "Modří 1 → Červení 1, trup";
  // Shown as whole cells: 7.4 becomes "7 polí".
  A.LongestHit = 7.4f;
  A.KnockOuts.Add("Červení 1");
  A.KnockOuts.Add("Červení 2");
  Shooting("Červení 1", 4, 2, 5);
  TUnitStats& T2 = Stats("Modří 2");
  T2.Throws = 3;
  T2.ThrowHits = 1;
  // Fumbles and jams share one figure in the unit's block: 1 + 2 gives "závady 3".
  T2.Fumbles = 1;
  T2.Jams = 2;

  const std::vector<std::string> T = Show();
  EXPECT_EQ(test::ImageUrls(Screen->Root),
            std::vector<std::string>{"tavrel-data:/images/result/moderna_victory.jpg"});
  EXPECT_TRUE(HasText(T, "VÍTĚZSTVÍ"));
  // Both sides count: 1 + 2 wounds, and (6 + 5) / 3 = 3.67, printed as 3.7.
  EXPECT_TRUE(HasText(T, "Zásahů se zraněním 3, průměrné zranění 3.7"));
  EXPECT_TRUE(HasText(T, "Nejtěžší zásah: <font color=\"#ffd166\">6</font> – Modří 1 → Červení 1, trup"));
  EXPECT_TRUE(HasText(T, "Nejdelší zásah: 7 polí – Modří 1"));
  // The average pools all shots, (1 + 2) hits of (2 + 4), and is not a mean of the units' rates.
  EXPECT_TRUE(HasText(T, "Střelba: průměr 50 % (3 zásahy z 6 výstřelů)"));
  // 2 of 4 beats 1 of 2 at the same rate.
  EXPECT_TRUE(HasText(T, "Nejlepší střelec: <font color=\"#ffd166\">Červení 1</font> – 50 % (2 z 4)"));
  EXPECT_TRUE(HasText(T, "Hody: průměr 33 % (1 přesný z 3)"));
  EXPECT_TRUE(HasText(T, "Nejlepší házeč: <font color=\"#ffd166\">Modří 2</font> – 33 % (1 z 3)"));
  EXPECT_TRUE(HasText(T, "<b>Modří 2</b> (životy 20/20)"));
  // Throws without shots: no shooting percentage.
  EXPECT_TRUE(HasText(T, "   zranění dané 0 / utržené 0 · střelba – · zblízka 0/0 · hody 1/3 · krit. zásahy 0 · "
                         "závady 3"));
  EXPECT_TRUE(HasText(T, "   vyřadil: Červení 1; Červení 2"));
  // Only the viewing team's units have a block.
  EXPECT_FALSE(HasTextStarting(T, "<b>Červení 1</b>"));
  EXPECT_TRUE(HasText(T, "NEJLEPŠÍ V BITVĚ"));
  EXPECT_TRUE(HasText(T, "<font color=\"#ffd166\">Modří 1</font> – vyřazení 2, zásahy 1, zranění 6, ošetření 0"));
}

// Women's states and knock-outs take their gender; a longest hit of one cell and one hit of one
// shot take the singular.
TEST_F(ResultTest, AWomansLinesTakeHerGender) {
  B->SetWinner(1);
  for (const char* Name : {"Modří 1", "Modří 2"}) U(Name).Character->Gender = "f";
  U("Modří 1").Health = 0;
  // She is out of action but her record still counts: the best shooter and best thrower lines name
  // her.
  U("Modří 2").Character->Incapacitated = true;
  TUnitStats& A = Shooting("Modří 2", 1, 1, 4);
  A.LongestHit = 1.2f;
  A.KnockOuts.Add("Červení 1");
  A.Throws = 2;
  A.ThrowHits = 1;

  const std::vector<std::string> T = Show();
  EXPECT_TRUE(HasText(T, "<b>Modří 1</b> <font color=\"#ff8070\">(padla)</font>"));
  EXPECT_TRUE(HasText(T, "<b>Modří 2</b> <font color=\"#ff8070\">(vyřazena)</font>"));
  EXPECT_TRUE(HasText(T, "   vyřadila: Červení 1"));
  EXPECT_TRUE(HasText(T, "Nejdelší zásah: 1 pole – Modří 2"));
  EXPECT_TRUE(HasText(T, "Střelba: průměr 100 % (1 zásah z 1 výstřelu)"));
  EXPECT_TRUE(HasText(T, "Nejlepší střelkyně: <font color=\"#ffd166\">Modří 2</font> – 100 % (1 z 1)"));
  EXPECT_TRUE(HasText(T, "Nejlepší házečka: <font color=\"#ffd166\">Modří 2</font> – 50 % (1 z 2)"));
}

// The computer played the player's team to its end (F1): the screen followed the winners' team,
// but the result is the player's defeat and "Tvůj tým" is still the player's own team.
TEST_F(ResultTest, TheResultIsThePlayersTeamsWhoeverTheScreenFollowed) {
  // Both pictures are present, so the one shown follows from the result and not from which file
  // exists.
  test::WritePicture(Dir.Path(), "images/result/moderna_victory.jpg");
  test::WritePicture(Dir.Path(), "images/result/moderna_defeat.jpg");
  B->TeamAI[1] = true;
  B->ViewTeam = 2;
  B->SetWinner(2);
  for (const char* Name : {"Modří 1", "Modří 2"}) U(Name).Health = 0;
  // Gives an enemy a scoring record, so a search through all teams would find a best fighter.
  Stats("Červení 1").KnockOuts.Add("Modří 1");

  const std::vector<std::string> T = Show();
  // ViewTeam and TeamAI were changed above, yet the player's team must still be 1; the rest of the
  // test depends on it.
  EXPECT_EQ(B->PlayerTeam, 1);
  EXPECT_TRUE(HasText(T, "PORÁŽKA"));
  EXPECT_FALSE(HasText(T, "VÍTĚZSTVÍ"));
  EXPECT_EQ(test::ImageUrls(Screen->Root), std::vector<std::string>{"tavrel-data:/images/result/moderna_defeat.jpg"});
  EXPECT_TRUE(HasText(T, "<b>Modří 1</b> <font color=\"#ff8070\">(padl)</font>"));
  EXPECT_TRUE(HasText(T, "<b>Modří 2</b> <font color=\"#ff8070\">(padl)</font>"));
  EXPECT_FALSE(HasTextStarting(T, "<b>Červení 1</b>"));
  // The best fighter is sought in the player's team (of score 0 here: no section).
  EXPECT_FALSE(HasText(T, "NEJLEPŠÍ V BITVĚ"));
}

TEST_F(ResultTest, ButtonsSendTheirCommandsAndTheOverlayTakesEveryPress) {
  TResultScreen* S = nullptr;
  Show(S);
  EXPECT_EQ(Parent.GetChild(Parent.ChildrenCount() - 1), S->Root);
  std::vector<std::string> Sent;
  // Unassigned: a click is ignored.
  test::FindButton(S->Root, "Hlavní menu")->OnClick(test::FindButton(S->Root, "Hlavní menu"));
  // The handler is set after the buttons exist, so they must look it up at the click and not when
  // they are made.
  S->OnCommand = TResultCommandEvent::FromCallable(this, [&Sent](const std::string& C) { Sent.push_back(C); });
  for (const char* Caption : {"Prohlížet bojiště", "Do přípravy", "Hlavní menu"}) {
    tavrel::TTavrelButton* Button = test::FindButton(S->Root, Caption);
    ASSERT_NE(Button, nullptr) << Caption;
    Button->OnClick(Button);
  }
  EXPECT_EQ(Sent, (std::vector<std::string>{"close", "setup", "menu"}));

  tavrel::TInputPressRelease Press;
  // A true result marks the press as handled, even for this default one that names no key or
  // button.
  EXPECT_TRUE(S->Root->Press(Press));
  S->Hide();
  EXPECT_FALSE(S->Root->Exists());

  // The buttons stay with their owner after the screen is gone; a click then does nothing.
  tavrel::TTavrelButton* Menu = test::FindButton(S->Root, "Hlavní menu");
  // Destroys the screen, so S dangles from here on. Menu had to be looked up before, through
  // S->Root.
  Screen.reset();
  Menu->OnClick(Menu);
  // Still the three commands from the loop: the late click must not reach the destroyed screen or
  // its handler.
  EXPECT_EQ(Sent.size(), 3u);
}

TEST_F(ResultTest, LongLinesTakeMoreLineHeights) {
  // The line has 11 + 13 × entries bytes ("   vyřadil: ", then "Červení 1" joined by "; "); from
  // 147 bytes on it wraps at 1100.
  const struct {
    // Worked through: 10 names make 141 bytes and stay on one line, 11 make 154 and take two, 21
    // make 284 and still fit two, 22 make 297 and need a third. Each line adds 22 to the gap.
    int Entries;
    float Gap;
  } Cases[] = {{1, 22}, {10, 22}, {11, 44}, {21, 44}, {22, 66}};
  for (const auto& C : Cases) {
    TUnitStats& R = Stats("Modří 1");
    // The same unit's record serves each case, so the names of the previous one must go first.
    R.KnockOuts.Clear();
    // Repeats of one name are kept as separate entries; the byte count relies on that.
    for (int I = 0; I < C.Entries; ++I) R.KnockOuts.Add("Červení 1");
    Show();
    const tavrel::TTavrelLabel* Out = test::FindLabel(Screen->Root, "   vyřadil: ");
    const tavrel::TTavrelLabel* Next = test::FindLabel(Screen->Root, "   zářezy");
    ASSERT_TRUE(Out && Next);
    // Y grows upwards, so the upper label minus the next one is positive and equals the height
    // reserved for the wrapped line.
    EXPECT_FLOAT_EQ(Out->Translation().Y - Next->Translation().Y, C.Gap) << C.Entries;
    Screen->Hide();
  }
}

}  // namespace
}  // namespace quillan
