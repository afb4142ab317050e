/*
 * Builds the battle HUD's controls and turns clicks on them into command strings. The constructor
 * creates the bars, the card and the panels under Parent, with Owner owning the controls; Resize
 * then fits them to the screen, using the right end of the button bar that BuildButtonBar
 * recorded. A button carries a number in its Tag, which ButtonClick translates into a command for
 * OnCommand. The setters change a control just when its value differs, and UpdateHoverHint shows
 * the hint or the uncut text under the mouse.
 */
#include "game/views/GameHud.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelUnicode.h"
#include "files/TavrelUriUtils.h"
#include "game/views/GameHudInternal.h"
#include "glbase/TavrelImagePersistent.h"
#include "math/TavrelBorder.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUIControls.h"
#include "ui/TavrelUIGroups.h"
#include "ui/TavrelUIImageControl.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIScrollView.h"
#include "ui/TavrelUIShapes.h"

namespace quillan {

using namespace tavrel;

namespace {

// LoadFont renders these besides ASCII 32 to 126. A character outside both sets gets no glyph in
// that font, so new log text with other characters needs them added here.
constexpr const char* HudFontCharacters = "áčďéěíňóřšťúůýžÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ°–—►◄✓×½¼¾›→↔·▶♣✦⅓−✕▼ë±…„“";

// BuildPanels joins the entries with line breaks. Neighbouring literals without a comma between
// them form one entry, so a lost comma merges two lines of the help.
const char* const HudHelpLines[] = {
    "OVLÁDÁNÍ",
    "Levé tlačítko: přesun / cíl akce      Pravé tlačítko tažení: otáčet kamerou      Prostřední / WASD: posun      "
    "kolečko: zoom      Home: reset kamery",
    "Enter: konec tahu jednotky      Tab: jednotka na řadě      Esc: zrušit akci      1–6: střelba / boj zblízka / hod "
    "/ předmět / interakce / kouzlo",
    "K / L / X: klek / leh / stoj      , / . : otočit (do 90° zdarma, 135° a 180° 1 ABP; k cíli akce se postava otočí "
    "sama)      B: krýt se      R: běh",
    "H: předmět z opasku      J: kouzlo      M: mířený zásah      T: dávka      Z: nabít      P: přezbrojit      U: "
    "štěstí automaticky      I: postava a vybavení",
    "V: zorné pole      G: fog of war      PgUp / PgDn: patro      Insert / Delete: náklon kamery      C: kamera na "
    "jednotku      Ctrl+S / Ctrl+L: uložit / načíst      F10: menu      Ctrl+Q: konec",
    "F1–F4: AI pro tým      F5: znovu načíst chování AI      F6: obtížnost      F7: ladicí vrstva AI      mezerník: "
    "pauza AI      N: krok AI      F12: tato nápověda",
    "",
    "MAPA: čára ke kurzoru = cesta (zelená = dojde a ještě zaútočí, modrá = dojde a kryje se, žlutá = jen dojde, "
    "červená = nedojde); bílý rámeček = jednotka na řadě.",
    "PRAVIDLA: Pevnina Ostreva (Dorvek). Útok = ½ Síla (nablízko) / ½ Obratnost (na dálku) + zbraň + dovednost + "
    "povolání + styl + 2k6 proti obraně + 2k6.",
    "Zranění = zbraň + ½ dovednost + 1k6 − zbroj zasažené plochy. Přirozená 12 = kritický zásah (×2). Obrana stojí 1 "
    "ABP (+ štít). Každý ABP = 1 FBU.",
};

// Command serves as the icon's file name too, so a view button needs a picture named after its
// command.
struct THudViewButtonDef {
  const char* Command;
  const char* Hint;
};
constexpr THudViewButtonDef HudViewButtons[] = {
    {"fov", "Zorné pole vybrané jednotky [V]"},  {"fog", "Fog of war (ladění) [G]"},
    {"levelup", "Patro nahoru [PgUp]"},          {"leveldown", "Patro dolů [PgDn]"},
    {"tiltup", "Naklonit kameru nahoru [Insert]"}, {"tiltdown", "Naklonit kameru dolů [Delete]"},
    {"center", "Kamera na jednotku [C]"},        {"save", "Uložit hru [Ctrl+S]"},
    {"load", "Načíst uloženou hru [Ctrl+L]"},    {"help", "Nápověda [F12]"},
};

}  // namespace

// -- tables

const std::vector<THudGroupDef>& HudButtonGroups() {
  // Built on the first call and shared by reference afterwards. A group has a title, an icon and
  // its rows; a button is a command, an icon and a hint, where an empty icon means the picture
  // named like the command. A longer row widens its group and pushes the groups after it to the
  // right.
  static const std::vector<THudGroupDef> Groups = {
      {"ZBRANĚ",
       "stat_utok",
       {{{"shoot", "", "Střelba [1]"},
         {"reload", "", "Nabít / odstranit závadu [Z]"},
         {"aim", "", "Mířený zásah: výběr zásahové plochy [M]"},
         {"burst", "", "Délka dávky: 1 / 3 / 5 ran (T přepíná)"}},
        {{"melee", "", "Boj zblízka [2]"},
         {"throwweapon", "throwknife", "Hod vrhací zbraní (nůž, kopí, sekera)"},
         {"feint", "", "Finty dovedností: vyražení zbraně, útok na dva, opřený dřevec [Y]"}}}},
      {"TAKTICKÉ AKCE",
       "aim",
       {{{"throw", "", "Hod granátem / plošným předmětem [3]"},
         {"item", "", "Použít předmět [4]"},
         {"spell", "", "Seslat kouzlo [6]"},
         {"interact", "", "Interakce: dveře, bedna, předměty, zneškodnit známou past [5]"}},
        {{"swap", "", "Přezbrojit z opasku (2) / batohu (4) [P]"},
         {"inventory", "", "Postava a vybavení [I]"},
         {"luck", "", "Štěstí automaticky: přehození minutí, zrušení kritického neúspěchu [U]"},
         {"loot", "", "Předměty na zemi a v bednách: vzít 2 ABP, upustit 1 ABP [F]"},
         {"search", "", "Prohledat okolí: hledání pastí do 3 polí, 2 ABP [O]"}}}},
      {"POHYB",
       "move",
       {{{"run", "", "Běh: 4 dlaždice za 1 ABP, v kole už nic jiného [R]"},
         {"cover", "", "Krýt se u překážky / opustit krytí [B]"},
         {"turnleft", "", "Otočit o 45° vlevo (do 90° zdarma, víc 1 ABP) [,]"},
         {"turnright", "", "Otočit o 45° vpravo (do 90° zdarma, víc 1 ABP) [.]"}},
        {{"stand", "", "Vstát [X]"}, {"kneel", "", "Kleknout [K]"}, {"prone", "", "Lehnout [L]"}}}},
      {"DALŠÍ",
       "menu",
       {{{"endturn", "", "Konec tahu jednotky [Enter]"},
         {"endteam", "", "Konec tahu celého týmu [Shift+Enter]"},
         {"party", "",
          "Průzkum: označit celou družinu, kliknutím na pole jdou všichni; Shift + klik přidá / odebere postavu "
          "[Ctrl+A]"}},
        {{"skip", "", "Další vlastní jednotka, která ještě nejednala [Tab]"},
         {"combat", "",
          "Boj / průzkum: zahájit boj (váš tým první), nebo ho ukončit, když nikdo nevidí nepřítele [F9]"}}}},
  };
  return Groups;
}

// "fov" becomes "tavrel-data:/images/ui/fov.png". Nothing is looked up here; MakeIcon and
// SetButtonImage test whether the file exists.
std::string UiIconUrl(const std::string& Name) { return "tavrel-data:/images/ui/" + Name + ".png"; }

namespace hud {

// Top counts downward from the parent's upper edge, while anchors count upward, hence the minus: a
// Top of 8 anchors at -8.
void PlaceLeftTop(TTavrelUserInterface* Control, float Left, float Top) {
  Control->AnchorHorizontal(hpLeft, Left);
  Control->AnchorVertical(vpTop, -Top);
}

// Bottom already counts upward, like the anchor, so it keeps its sign.
void PlaceLeftBottom(TTavrelUserInterface* Control, float Left, float Bottom) {
  Control->AnchorHorizontal(hpLeft, Left);
  Control->AnchorVertical(vpBottom, Bottom);
}

// This and the two setters after it accept null and leave an unchanged control alone, so they can
// be called repeatedly with the same value.
void SetCaptionIfChanged(TTavrelLabel* Label, const std::string& Text) {
  if (Label && Label->Caption() != Text) Label->SetCaption(Text);
}

void SetLabelColour(TTavrelLabel* Label, const TTavrelColor& Colour) {
  if (Label && !TVector4::PerfectlyEquals(Label->Color(), Colour)) Label->SetColor(Colour);
}

void SetExistsIfChanged(TTavrelUserInterface* Control, bool Value) {
  if (Control && Control->Exists() != Value) Control->SetExists(Value);
}

TTavrelColor MixToward(const TTavrelColor& From, const TTavrelColor& To, float T) {
  return TTavrelColor{From.X + (To.X - From.X) * T, From.Y + (To.Y - From.Y) * T, From.Z + (To.Z - From.Z) * T,
                      From.W + (To.W - From.W) * T};
}

}  // namespace hud

using namespace hud;

// -- construction

THud::THud(TComponent* AOwner, TTavrelUserInterface* AParent)
    : Owner(AOwner),
      LogOwner(new TComponent(AOwner)),
      StripOwner(new TComponent(AOwner)),
      Parent(AParent),
      FSelf(std::make_shared<THud*>(this)) {
  // Tags follow the order in which buttons are made: the menu gets 0, the ten view buttons 1 to
  // 10, and the button bar goes on from 11.
  BuildTopBar();

  // Sits 4 units below the top bar, which is 44 high, and starts hidden.
  AiBanner = MakePanel(Parent, 560, 30, 0.9f);
  AiBanner->SetColor(TTavrelColor{0.45f, 0.12f, 0.10f, 0.9f});
  AiBanner->AnchorHorizontal(hpMiddle, 0);
  AiBanner->AnchorVertical(vpTop, -48);
  AiBannerLabel = MakeLabel(AiBanner, "", 16, HudMainText);
  AiBannerLabel->AnchorHorizontal(hpMiddle, 0);
  AiBannerLabel->AnchorVertical(vpMiddle, 0);
  AiBanner->SetExists(false);

  BuildUnitCard();
  BuildButtonBar();
  BuildPanels();
}

// The controls belong to Owner and can outlive the HUD. Their click handlers hold a copy of FSelf,
// so clearing the pointer inside it turns later clicks into no-ops instead of calls on a dead
// object.
THud::~THud() {
  *FSelf = nullptr;
  Buttons.clear();
}

// Owner owns the panel whatever Into is; with a null Into it is made but not shown anywhere. Alpha
// takes the place of the fill colour's own.
TTavrelRectangleControl* THud::MakePanel(TTavrelUserInterface* Into, float Width, float Height, float Alpha) {
  auto* P = new TTavrelRectangleControl(Owner);
  P->SetWidth(Width);
  P->SetHeight(Height);
  P->SetColor(TTavrelColor{HudPanelFill.X, HudPanelFill.Y, HudPanelFill.Z, Alpha});
  if (Into) Into->InsertFront(P);
  return P;
}

// A PartOwner takes over ownership from Owner, so a group of labels can be freed together with
// that component.
TTavrelLabel* THud::MakeLabel(TTavrelUserInterface* Into, const std::string& Caption, float FontSize,
                              const TTavrelColor& Colour, TComponent* PartOwner) {
  auto* L = new TTavrelLabel(PartOwner ? PartOwner : Owner);
  L->SetCaption(Caption);
  L->SetFontSize(FontSize);
  L->SetColor(Colour);
  if (Into) Into->InsertFront(L);
  return L;
}

// Returns null when the picture's file does not exist, so a caller that keeps the result must test
// it, as SetSeenByText does. A file that exists but cannot be read is logged, and the control is
// returned all the same.
TTavrelImageControl* THud::MakeIcon(TTavrelUserInterface* Into, const std::string& Url, float Left, float Top,
                                    float Size, TComponent* PartOwner) {
  if (UriExists(Url) != uxFile) return nullptr;
  auto* I = new TTavrelImageControl(PartOwner ? PartOwner : Owner);
  I->SetStretch(true);
  I->SetWidth(Size);
  I->SetHeight(Size);
  PlaceLeftTop(I, Left, Top);
  try {
    I->SetUrl(Url);
  } catch (const std::exception& E) {
    LogWarning("Hud", Format("Cannot read the picture \"%s\": %s", Url, E.what()));
  }
  if (Into) Into->InsertFront(I);
  return I;
}

// Returns the background and hands the coloured part back through Fill. Fill is a child anchored
// at the left, so narrowing it in SetBar empties the bar from the right. A caller that changes the
// height must change it on both.
TTavrelRectangleControl* THud::MakeBar(TTavrelUserInterface* Into, float Left, float Top, float Width,
                                       const TTavrelColor& FillColour, TTavrelRectangleControl*& Fill) {
  auto* Back = new TTavrelRectangleControl(Owner);
  Back->SetWidth(Width);
  Back->SetHeight(14);
  Back->SetColor(HudBarBackground);
  PlaceLeftTop(Back, Left, Top);
  Fill = new TTavrelRectangleControl(Owner);
  Fill->SetWidth(Width);
  Fill->SetHeight(14);
  Fill->SetColor(FillColour);
  PlaceLeftBottom(Fill, 0, 0);
  Back->InsertFront(Fill);
  if (Into) Into->InsertFront(Back);
  return Back;
}

void THud::SetBar(TTavrelRectangleControl* Background, TTavrelRectangleControl* Fill, float Value, float Maximum) {
  if (!Background || !Fill) return;
  // A Maximum of 0 or less counts as an empty bar instead of dividing by it. On a bar 236 wide, 15
  // of 60 gives 59; an empty one keeps a width of 0.5.
  const float Fraction = std::clamp(Maximum > 0 ? Value / Maximum : 0.0f, 0.0f, 1.0f);
  const float W = std::max(0.5f, Background->Width() * Fraction);
  if (Fill->Width() != W) Fill->SetWidth(W);
}

// Frees the whole tree below Control, deepest parts first. Pointers kept elsewhere to any of these
// controls dangle afterwards, so it suits containers that are refilled from scratch.
void THud::ClearChildren(TTavrelUserInterface* Control) {
  if (!Control) return;
  // The HUD's owner owns the children's own parts too (a chip's icon and labels): they go first.
  while (Control->ChildrenCount() > 0) {
    // Each delete takes the child out of its parent, which is what brings the loop to its end.
    TTavrelUserInterface* Last = Control->Controls(Control->ChildrenCount() - 1);
    ClearChildren(Last);
    delete Last;
  }
}

// Returns true when the text had to be cut. The label then no longer holds the full text, so a
// caller that wants it later must keep its own copy, as SetSeenByText does.
bool THud::FitCaption(TTavrelLabel* Label, const std::string& Text, float Room) {
  if (!Label) return false;
  SetCaptionIfChanged(Label, Text);
  if (Label->EffectiveWidth() <= Room) return false;
  // The longest start that fits with the ellipsis, cut between characters, without the spaces
  // and commas it would end with.
  std::vector<size_t> Ends;
  // UTF-8 continuation bytes have the bits 10 on top, so an end is recorded just before bytes that
  // start a character. "Áno" takes four bytes and gives the ends 2, 3 and 4.
  for (size_t I = 1; I <= Text.size(); ++I)
    if (I == Text.size() || (static_cast<unsigned char>(Text[I]) & 0xC0) != 0x80) Ends.push_back(I);
  // "Jan, Petr" cut after five characters becomes "Jan…", as the space and the comma are dropped
  // first.
  const auto Cut = [&Text](size_t End) {
    while (End > 0 && (Text[End - 1] == ' ' || Text[End - 1] == ',')) --End;
    return Text.substr(0, End) + "…";
  };
  // A binary search over the ends, resting on a longer start never being narrower. High may start
  // at the full length because the whole text was just measured as too wide.
  size_t Low = 0, High = Ends.size();  // Ends[Low - 1] fits (or nothing does), Ends[High - 1] does not
  while (High - Low > 1) {
    const size_t Mid = (Low + High) / 2;
    Label->SetCaption(Cut(Ends[Mid - 1]));
    (Label->EffectiveWidth() <= Room ? Low : High) = Mid;
  }
  // The last width tried may have been one that did not fit, so the best one is set again. Low
  // still at 0 means that not even one character fits, which leaves the ellipsis alone.
  Label->SetCaption(Low > 0 ? Cut(Ends[Low - 1]) : std::string("…"));
  return true;
}

// Returns null when the file is missing, throws on loading or yields no font; BuildPanels then
// falls back and logs it.
TTavrelAbstractFont* THud::LoadFont(const std::string& Url) {
  if (UriExists(Url) != uxFile) return nullptr;
  // The log's small text is drawn from 7 pixels on small windows to about 30 on large ones: a
  // face rendered at 20 only and scaled down to a third loses the thin stems ("i", "l", "I"), so
  // the face is rendered at the sizes that text takes, 20 first.
  static const std::vector<int32_t> Sizes{20, 7, 8, 9, 10, 11, 12, 13, 14, 16, 24, 28};
  TUnicodeCharSet Characters;
  for (uint32_t C = 32; C <= 126; ++C) Characters.Add(C);
  Characters.Add(HudFontCharacters);
  auto* F = new TCustomizedFont(Owner);
  try {
    F->Load(Url, Sizes, true, &Characters);
  } catch (const std::exception&) {
    // Without the delete a failed font would stay with Owner for as long as Owner lives.
    delete F;
    return nullptr;
  }
  if (!F->FontLoaded()) {
    delete F;
    return nullptr;
  }
  return F;
}

// Creates the control and its THudButton record but gives the control no parent; the caller
// inserts it where it belongs. The returned pointer stays valid while Buttons grows, because the
// vector holds the records by unique_ptr.
THudButton* THud::MakeButton(const std::string& Command, const std::string& Icon, const std::string& Hint, float Width,
                             float Height, float FontSize) {
  auto H = std::make_unique<THudButton>();
  H->Command = Command;
  H->Icon = Icon;
  H->Hint = Hint;
  auto* B = new TTavrelButton(Owner);
  B->SetCaption("");
  B->SetFontSize(FontSize);
  B->SetAutoSize(false);
  B->SetWidth(Width);
  B->SetHeight(Height);
  // The tag is the index the record gets at the push_back below, and ButtonClick uses it to find
  // the command. Removing or reordering entries of Buttons would send wrong commands, and tags
  // from 1000 on are taken by the aim and feint choices.
  B->SetTag(static_cast<int64_t>(Buttons.size()));
  // The handler captures the shared FSelf rather than this, so it can tell whether the HUD still
  // exists.
  B->OnClick = TNotifyEvent::FromCallable(FSelf.get(), [Self = FSelf](TObject* Sender) {
    if (*Self) (*Self)->ButtonClick(Sender);
  });
  B->CustomBackground = true;
  B->SetCustomColorNormal(HudButtonNormal);
  B->SetCustomColorFocused(HudButtonFocused);
  B->SetCustomColorPressed(HudButtonPressed);
  B->SetCustomColorDisabled(HudButtonDisabled);
  B->CustomTextColorUse = true;
  B->CustomTextColor = HudMainText;
  B->SetImageLayout(ilTop);
  B->SetImageMargin(0);
  H->Button = B;
  // SetButtonImage works out the scale from the button's height, so the size must be set and
  // H->Button assigned before this call.
  SetButtonImage(H.get(), UiIconUrl(Icon), false);

  H->CostLabel = MakeLabel(B, "", 11, HudGold);
  H->CostLabel->AnchorHorizontal(hpRight, -3);
  H->CostLabel->AnchorVertical(vpTop, -1);
  H->CountLabel = MakeLabel(B, "", 11, HudMainText);
  PlaceLeftBottom(H->CountLabel, 3, 1);
  Buttons.push_back(std::move(H));
  return Buttons.back().get();
}

// Keeps the present picture when the new file does not exist, and returns early when both the
// address and the fill mode are unchanged.
void THud::SetButtonImage(THudButton* B, const std::string& Url, bool Fill) {
  if (!B || UriExists(Url) != uxFile) return;
  TTavrelImagePersistent* Image = B->Button->Image();
  if (Image->Url() == Url && B->ImageFill == Fill) return;
  try {
    Image->SetUrl(Url);
  } catch (const std::exception& E) {
    LogWarning("Hud", Format("Cannot read the picture \"%s\": %s", Url, E.what()));
  }
  B->ImageFill = Fill;
  // A picture without a loaded width is treated as 96 wide, which also keeps the division below
  // away from zero.
  uint32_t Loaded = Image->Image() ? Image->Width() : 0;
  const float Width = Loaded == 0 ? 96.0f : static_cast<float>(std::max<uint32_t>(Loaded, 1));
  // The picture is scaled by its width to a target size. On a button 50 high a picture 96 wide is
  // scaled to 28, about 0.29, or with Fill to 46, about 0.48; on the 34 high top bar buttons the
  // plain target is 20.
  const float Target = Fill ? B->Button->Height() - 4 : (B->Button->Height() > 40 ? 28.0f : 20.0f);
  B->Button->SetImageScale(Target / Width);
}

void THud::SetButtonEnabled(THudButton* B, bool Enabled) {
  if (!B) return;
  if (B->Button->Enabled() != Enabled) B->Button->SetEnabled(Enabled);
  // A disabled button keeps its picture at 28 % opacity and loses its cost label, so the hover
  // hint leaves out the cost too.
  const TTavrelColor Tint{1, 1, 1, Enabled ? 1.0f : 0.28f};
  if (!TVector4::PerfectlyEquals(B->Button->Image()->Color(), Tint)) B->Button->Image()->SetColor(Tint);
  SetExistsIfChanged(B->CostLabel, Enabled);
}

// The width of 1600 holds until Resize sets the screen's. The title is anchored at the left, the
// order strip in the middle and the view buttons at the right, so they keep their places when the
// width changes.
void THud::BuildTopBar() {
  TopBar = MakePanel(Parent, 1600, 44, 0.92f);
  PlaceLeftTop(TopBar, 0, 0);

  THudButton* Menu = MakeButton("menu", "menu", "Menu [F10]", 40, 34, 12);
  Menu->Button->AnchorHorizontal(hpLeft, 10);
  Menu->Button->AnchorVertical(vpMiddle, 0);
  TopBar->InsertFront(Menu->Button);

  TitleLabel = MakeLabel(TopBar, "", 17, HudGold);
  TitleLabel->AnchorHorizontal(hpLeft, 62);
  TitleLabel->AnchorVertical(vpMiddle, 0);

  OrderStrip = new TTavrelHorizontalGroup(Owner);
  OrderStrip->SetSpacing(6);
  OrderStrip->AnchorHorizontal(hpMiddle, 0);
  OrderStrip->AnchorVertical(vpMiddle, 0);
  TopBar->InsertFront(OrderStrip);

  ViewGroup = new TTavrelHorizontalGroup(Owner);
  ViewGroup->SetSpacing(6);
  ViewGroup->AnchorHorizontal(hpRight, -10);
  ViewGroup->AnchorVertical(vpMiddle, 0);
  TopBar->InsertFront(ViewGroup);
  for (const THudViewButtonDef& D : HudViewButtons) {
    // The command is passed twice, the second time as the icon's name.
    THudButton* B = MakeButton(D.Command, D.Command, D.Hint, 38, 34, 12);
    ViewGroup->InsertFront(B->Button);
  }
}

// Positions count from the card's upper left corner. The text column starts at 122, which is 12
// right of the portrait frame (10 + 100), and the bars end at 466 of the card's 480.
void THud::BuildUnitCard() {
  UnitCard = MakePanel(Parent, 480, 150, 0.94f);
  UnitCard->Border()->SetAllSides(1);
  UnitCard->SetBorderColor(HudBorder);
  PlaceLeftBottom(UnitCard, 12, 12);
  TTavrelUserInterface* C = UnitCard;

  PortraitFrame = new TTavrelRectangleControl(Owner);
  PortraitFrame->SetWidth(100);
  PortraitFrame->SetHeight(124);
  PlaceLeftTop(PortraitFrame, 10, 10);
  C->InsertFront(PortraitFrame);
  Portrait = new TTavrelImageControl(Owner);
  Portrait->SetStretch(true);
  Portrait->SetWidth(96);
  Portrait->SetHeight(120);
  Portrait->AnchorHorizontal(hpMiddle, 0);
  Portrait->AnchorVertical(vpMiddle, 0);
  PortraitFrame->InsertFront(Portrait);

  NameLabel = MakeLabel(C, "", 19, HudGold);
  PlaceLeftTop(NameLabel, 122, 8);
  DetailLabel = MakeLabel(C, "", 13, HudDimText);
  PlaceLeftTop(DetailLabel, 122, 32);
  // May be null. The 312 of the label beside it appears again in SetSeenByText as the start of the
  // room for the text, so the two must move together.
  EyeIcon = MakeIcon(C, UiIconUrl("fov"), 290, 10, 18);
  SeenByLabel = MakeLabel(C, "", 13, HudDimText);
  PlaceLeftTop(SeenByLabel, 312, 11);

  MakeIcon(C, UiIconUrl("stat_zivoty"), 122, 50, 18);
  LifeText = MakeLabel(C, "", 14, HudMainText);
  PlaceLeftTop(LifeText, 146, 51);
  LifeBar = MakeBar(C, 230, 53, 236, HudLifeFill, LifeFill);

  // The plain captions and some icons are not stored; Owner frees them, and nothing changes them
  // later in this class's building code.
  PlaceLeftTop(MakeLabel(C, "ABP", 12, HudDimText), 122, 76);
  AbpPips = new TTavrelHorizontalGroup(Owner);
  AbpPips->SetSpacing(3);
  PlaceLeftTop(AbpPips, 160, 76);
  C->InsertFront(AbpPips);
  AbpText = MakeLabel(C, "", 12, HudMainText);
  PlaceLeftTop(AbpText, 320, 76);

  PlaceLeftTop(MakeLabel(C, "FBU", 12, HudDimText), 122, 96);
  FbuText = MakeLabel(C, "", 12, HudMainText);
  PlaceLeftTop(FbuText, 160, 96);
  FbuBar = MakeBar(C, 230, 98, 236, HudFbuFill, FbuFill);
  // MakeBar makes bars 14 high; this one and the next are set to 10, background and fill alike.
  FbuBar->SetHeight(10);
  FbuFill->SetHeight(10);

  PlaceLeftTop(MakeLabel(C, "PBU", 12, HudDimText), 122, 114);
  PbuText = MakeLabel(C, "", 12, HudMainText);
  PlaceLeftTop(PbuText, 160, 114);
  PbuBar = MakeBar(C, 230, 116, 236, HudPbuFill, PbuFill);
  PbuBar->SetHeight(10);
  PbuFill->SetHeight(10);

  MakeIcon(C, UiIconUrl("center"), 12, 134, 14);
  PositionText = MakeLabel(C, "", 12, HudMainText);
  PlaceLeftTop(PositionText, 30, 134);
  // One line, placed with the rest of the row (PlaceCardBottomRow): wrapped, it would leave the card.
  WoundsLabel = MakeLabel(C, "", 11, TTavrelColor{1, 0.6f, 0.55f, 1});
  PlaceLeftTop(WoundsLabel, 122, 134);
  WoundsLabel->SetExists(false);
  // Belongs to the bottom row with the position and the wounds, and is null when its picture is
  // missing.
  LoadIcon = MakeIcon(C, UiIconUrl("stat_naklad"), 240, 134, 14);
  WeightText = MakeLabel(C, "", 12, HudMainText);
  PlaceLeftTop(WeightText, 258, 134);
}

void THud::BuildButtonBar() {
  // The unit card covers 12 to 492, so the groups start 8 units to its right.
  float X = 500;
  GroupPanels.clear();
  for (const THudGroupDef& G : HudButtonGroups()) {
    // Starting at 1 gives a group without buttons the width of one.
    size_t MaxRow = 1;
    for (const THudButtonRow& R : G.Rows) MaxRow = std::max(MaxRow, R.size());
    // A button takes 50 plus a gap of 4, and 12 more leaves a margin of 8 on both sides, the last
    // gap being unused. Rows of 4 give 228, rows of 5 give 282.
    const float W = static_cast<float>(MaxRow) * 54 + 12;
    TTavrelRectangleControl* P = MakePanel(Parent, W, 150, 0.94f);
    P->Border()->SetAllSides(1);
    P->SetBorderColor(HudBorder);
    PlaceLeftBottom(P, X, 12);
    GroupPanels.push_back(P);
    MakeIcon(P, UiIconUrl(G.Icon), 8, 7, 14);
    PlaceLeftTop(MakeLabel(P, G.Title, 12, HudGroupTitle), 26, 6);
    auto* Rule = new TTavrelRectangleControl(Owner);
    Rule->SetWidth(W - 16);
    Rule->SetHeight(1);
    Rule->SetColor(HudBorder);
    PlaceLeftTop(Rule, 8, 26);
    P->InsertFront(Rule);
    auto* Rows = new TTavrelVerticalGroup(Owner);
    Rows->SetSpacing(4);
    PlaceLeftTop(Rows, 8, 34);
    P->InsertFront(Rows);
    for (const THudButtonRow& R : G.Rows) {
      auto* Row = new TTavrelHorizontalGroup(Owner);
      Row->SetSpacing(4);
      Rows->InsertFront(Row);
      for (const THudButtonDef& D : R) {
        // An empty icon in the table falls back to the command's name.
        THudButton* B = MakeButton(D.Command, D.Icon.empty() ? D.Command : D.Icon, D.Hint, 50, 50, 11);
        Row->InsertFront(B->Button);
      }
    }
    X += W + 6;
  }
  // Includes the gap of 6 after the last group. With the present groups, 228, 282, 228 and 174
  // wide, it comes to 1436, and SideReserve measures the free space to the right from here.
  ButtonBarRight = X;
}

// A toggle button for the aim and feint panels. It gets no record in Buttons, so FindButton does
// not find it and it has no hover hint; its Tag alone tells ButtonClick what was chosen. The
// caller sets the caption.
TTavrelButton* THud::MakeChoiceButton(TTavrelUserInterface* Into, float Width, float Height, int64_t Tag) {
  auto* B = new TTavrelButton(Owner);
  B->SetFontSize(13);
  B->SetAutoSize(false);
  B->SetWidth(Width);
  B->SetHeight(Height);
  B->Toggle = true;
  B->CustomBackground = true;
  B->SetCustomColorNormal(HudButtonNormal);
  B->SetCustomColorFocused(HudButtonFocused);
  B->SetCustomColorPressed(HudButtonPressed);
  B->SetCustomColorDisabled(HudButtonDisabled);
  B->CustomTextColorUse = true;
  B->CustomTextColor = HudMainText;
  B->SetTag(Tag);
  B->OnClick = TNotifyEvent::FromCallable(FSelf.get(), [Self = FSelf](TObject* Sender) {
    if (*Self) (*Self)->ButtonClick(Sender);
  });
  if (Into) Into->InsertFront(B);
  return B;
}

void THud::BuildPanels() {
  // The offset of 168 clears the unit card: 12 below it, 150 of height and a gap of 6.
  TargetPanel = MakePanel(Parent, 480, 96, 0.9f);
  TargetPanel->SetAutoSizeToChildren(true);
  TargetPanel->SetAutoSizeToChildrenPaddingRight(10);
  TargetPanel->SetAutoSizeToChildrenPaddingTop(6);
  PlaceLeftBottom(TargetPanel, 12, 168);
  TargetLabel = MakeLabel(TargetPanel, "", 13, HudMainText);
  PlaceLeftBottom(TargetLabel, 10, 6);
  // Longer text wraps at 460, keeping it within the card's width. The label reads its caption as
  // HTML, so a literal "<" in the text has to be escaped.
  TargetLabel->SetMaxWidth(460);
  TargetLabel->SetHtml(true);
  TargetPanel->SetExists(false);

  LogPanel = MakePanel(Parent, 520, 250, 0.8f);
  LogPanel->AnchorHorizontal(hpRight, -12);
  LogPanel->AnchorVertical(vpBottom, 168);
  // The wheel over the log is the log's (it scrolls it when there is more than it shows), never
  // the camera's.
  LogPanel->OnPress = TUiPressReleaseEvent::FromCallable(
      LogPanel, [](TTavrelUserInterface*, const TInputPressRelease& E, bool& Handled) {
        if (E.EventType == itMouseWheel) Handled = true;
      });
  TTavrelAbstractFont* Regular = LoadFont("tavrel-data:/fonts/DejaVuSans.ttf");
  TTavrelAbstractFont* Bold = LoadFont("tavrel-data:/fonts/DejaVuSans-Bold.ttf");
  // The bold face alone makes no family: without the regular one HudFont is not set here. A
  // missing bold face is replaced by the regular one.
  if (Regular) {
    HudFont = new TTavrelFontFamily(Owner);
    HudFont->SetRegular(Regular);
    HudFont->SetBold(Bold ? Bold : Regular);
  }
  // One warning covers both cases; when both faces fail it names the regular one.
  if (!Regular || !Bold)
    LogWarning("Hud", Format("The log font \"%s\" cannot be read; the log uses the default font for it",
                             Regular ? "tavrel-data:/fonts/DejaVuSans-Bold.ttf" : "tavrel-data:/fonts/DejaVuSans.ttf"));
  LogScroll = new TTavrelScrollView(Owner);
  // Smaller than the panel by 12 both ways, leaving 6 on each side; Resize keeps that difference
  // for the width.
  LogScroll->SetWidth(508);
  LogScroll->SetHeight(238);
  LogScroll->ScrollBarWidth = 10;
  PlaceLeftBottom(LogScroll, 6, 6);
  LogPanel->InsertFront(LogScroll);
  LogScroll->ScrollArea()->SetAutoSizeToChildren(true);
  LogLines = new TTavrelVerticalGroup(Owner);
  LogLines->SetSpacing(1);
  LogLines->SetPadding(2);
  LogScroll->ScrollArea()->InsertFront(LogLines);

  HelpPanel = MakePanel(Parent, 1000, 330, 0.96f);
  HelpPanel->AnchorHorizontal(hpMiddle, 0);
  HelpPanel->AnchorVertical(vpMiddle, 0);
  std::string Help;
  for (size_t I = 0; I < std::size(HudHelpLines); ++I) {
    if (I > 0) Help += "\r\n";
    Help += HudHelpLines[I];
  }
  // The panel takes its size from the text when it opens (FitHelpPanel).
  HelpLabel = MakeLabel(HelpPanel, Help, 15, HudMainText);
  PlaceLeftTop(HelpLabel, 16, 12);
  HelpPanel->SetExists(false);

  FeintPanel = MakePanel(Parent, 600, 150, 0.96f);
  FeintPanel->Border()->SetAllSides(1);
  FeintPanel->SetBorderColor(HudGold);
  PlaceLeftBottom(FeintPanel, 500, 168);
  FeintCaption = MakeLabel(FeintPanel, "", 13, HudDimText);
  FeintCaption->SetMaxWidth(580);
  PlaceLeftTop(FeintCaption, 10, 8);
  auto* FeintRows = new TTavrelVerticalGroup(Owner);
  FeintRows->SetSpacing(4);
  PlaceLeftBottom(FeintRows, 10, 8);
  FeintPanel->InsertFront(FeintRows);
  // Tags 2000, 2001 and 2002 pick the entries of Feints in ButtonClick, so the order of these
  // buttons and of that list must agree.
  for (size_t I = 0; I < FeintButtons.size(); ++I)
    FeintButtons[I] = MakeChoiceButton(FeintRows, 580, 28, 2000 + static_cast<int64_t>(I));
  FeintPanel->SetExists(false);

  AimPanel = MakePanel(Parent, 470, 196, 0.96f);
  AimPanel->Border()->SetAllSides(1);
  AimPanel->SetBorderColor(HudGold);
  PlaceLeftBottom(AimPanel, 500, 168);
  AimCaption = MakeLabel(AimPanel, HudAimCaptionPlain, 13, HudDimText);
  AimCaption->SetMaxWidth(450);
  PlaceLeftTop(AimCaption, 10, 8);
  auto* AimRows = new TTavrelVerticalGroup(Owner);
  AimRows->SetSpacing(4);
  PlaceLeftBottom(AimRows, 10, 8);
  AimPanel->InsertFront(AimRows);
  TTavrelHorizontalGroup* Row = nullptr;
  for (int32_t I = 0; I < static_cast<int32_t>(AimButtons.size()); ++I) {
    // A new row begins at every fourth button. Four of 108 with gaps of 4 take 444 of the panel's
    // 470.
    if (I % 4 == 0) {
      Row = new TTavrelHorizontalGroup(Owner);
      Row->SetSpacing(4);
      AimRows->InsertFront(Row);
    }
    // The tag is 1000 plus the location number, so button 5 has tag 1005 and sends "aim:5"; button
    // 0 sends "aim:0" for an unaimed hit.
    TTavrelButton* B = MakeChoiceButton(Row, 108, 30, 1000 + I);
    B->SetCaption(I == 0 ? std::string("Nemířený") : AimLocationCaption(I));
    // Hidden rather than left out, so that index, tag and location number stay equal for the
    // buttons after it.
    if (I == 1) B->SetExists(false);
    AimButtons[static_cast<size_t>(I)] = B;
  }
  AimPanel->SetExists(false);

  // Made last and inserted at the front, so the hint lies over the panels built before it. It
  // takes its size from the label, which UpdateHoverHint relies on to keep it on the screen.
  HintPanel = MakePanel(Parent, 200, 30, 0.97f);
  HintPanel->SetColor(TTavrelColor{0.12f, 0.13f, 0.16f, 0.97f});
  HintPanel->Border()->SetAllSides(1);
  HintPanel->SetBorderColor(HudGold);
  HintPanel->SetAutoSizeToChildren(true);
  HintPanel->SetAutoSizeToChildrenPaddingRight(10);
  HintPanel->SetAutoSizeToChildrenPaddingTop(6);
  HintLabel = MakeLabel(HintPanel, "", 14, HudMainText);
  PlaceLeftBottom(HintLabel, 10, 6);
  HintPanel->SetExists(false);
}

// -- layout

float THud::SideReserve() const { return ScreenWidth - ButtonBarRight - 12 >= 270 ? 12.0f : 168.0f; }

void THud::Resize(float Width, float Height) {
  // The size is stored first because SideReserve and FitHelpPanel read it.
  ScreenWidth = Width;
  ScreenHeight = Height;
  const float Reserve = SideReserve();
  // With a bar ending at 1436 the free space reaches 270 from a screen width of 1718 on: the log
  // then sits at 168. On a narrower screen the reserve is 168 and the log moves up to 334.
  LogPanel->AnchorVertical(vpBottom, Reserve > 12 ? Reserve + 160 + 6 : 168.0f);
  TopBar->SetWidth(Width);
  // A screen 1920 wide gives the full 520, one 400 wide gives 376. The minimum of 240 wins over
  // the margin on very narrow screens.
  const float LogWidth = std::clamp(Width - 24, 240.0f, 520.0f);
  LogPanel->SetWidth(LogWidth);
  LogScroll->SetWidth(LogWidth - 12);
  FitOrderStrip();
  // A hidden help panel can wait, since ToggleHelp fits it when it opens.
  if (HelpShown) FitHelpPanel();
}

// -- panels

void THud::ToggleAimPanel() {
  AimPanelShown = !AimPanelShown;
  AimPanel->SetExists(AimPanelShown);
}

// Harmless when the panel is already hidden, so ButtonClick and ToggleFeintMenu call it without
// asking.
void THud::HideAimPanel() {
  AimPanelShown = false;
  SetExistsIfChanged(AimPanel, false);
}

void THud::ToggleFeintMenu() {
  FeintMenuShown = !FeintMenuShown;
  FeintPanel->SetExists(FeintMenuShown);
  // Both panels are anchored at the same spot, so the aim panel gives way to the feints.
  if (FeintMenuShown) HideAimPanel();
}

void THud::HideFeintMenu() {
  FeintMenuShown = false;
  SetExistsIfChanged(FeintPanel, false);
}

void THud::ToggleHelp() {
  HelpShown = !HelpShown;
  HelpPanel->SetExists(HelpShown);
  if (HelpShown) FitHelpPanel();
}

void THud::FitHelpPanel() {
  // As wide as its longest line, at least 1000 and at most the screen less a margin, the longer
  // lines wrapped; as high as the text.
  HelpLabel->SetMaxWidth(0);
  // The earlier wrapping was lifted above so that this measures the natural width. Text 1500 wide
  // on a screen of 1280 gives min(1532, 1216) = 1216 and wraps at 1184; the 32 is the margin of 16
  // on both sides.
  const float Width = std::max(1000.0f, std::min(HelpLabel->EffectiveWidth() + 32, ScreenWidth - 64));
  HelpLabel->SetMaxWidth(Width - 32);
  if (HelpPanel->Width() != Width) HelpPanel->SetWidth(Width);
  // Measured after the new wrap width is set, since wrapping changes the number of lines.
  const float Height = HelpLabel->EffectiveHeight() + 24;
  if (HelpPanel->Height() != Height) HelpPanel->SetHeight(Height);
}

// An empty text hides the panel and leaves its height as it was. The height is read after the
// caption is set, so it belongs to the new text.
void THud::SetTargetText(const std::string& Text) {
  SetExistsIfChanged(TargetPanel, !Text.empty());
  SetCaptionIfChanged(TargetLabel, Text);
  if (!Text.empty()) TargetPanel->SetHeight(TargetLabel->EffectiveHeight());
}

void THud::SetSeenByText(const std::string& Text, bool Revealed) {
  // From its place to the card's right edge, on one line (the row below is the detail line).
  if (Text != FSeenByText) {
    // The full text is kept apart from the label, which may show a cut one. Comparing with the
    // label's caption instead would repeat the fitting on every call for a cut text;
    // UpdateHoverHint also needs the full text.
    FSeenByText = Text;
    FitCaption(SeenByLabel, Text, UnitCard->Width() - 312 - 10);
  }
  // Red when the unit is revealed, green when not, for the label and the eye alike.
  const TTavrelColor C = Revealed ? TTavrelColor{1, 0.45f, 0.40f, 1} : TTavrelColor{0.45f, 0.85f, 0.50f, 1};
  SetLabelColour(SeenByLabel, C);
  if (EyeIcon && !TVector4::PerfectlyEquals(EyeIcon->Color(), C)) EyeIcon->SetColor(C);
}

// -- lookups and input

THudButton* THud::FindButton(const std::string& Command) const {
  // Returns the first record with this command, or null. The aim and feint choices are not among
  // them.
  for (const auto& B : Buttons)
    if (B->Command == Command) return B.get();
  return nullptr;
}

bool THud::FindButtonRect(const std::string& Command, TFloatRectangle& Rect) const {
  const THudButton* B = FindButton(Command);
  // A button counts as found only when it, its parent and the parent's ancestors are shown. On
  // false Rect is left untouched.
  if (!B || !B->Button->Exists() || !B->Button->Parent() || !B->Button->Parent()->ExistsWithAncestors()) return false;
  Rect = B->Button->RenderRectangle();
  return true;
}

// The tag's range decides the command: 0 up to the number of records is an index into Buttons,
// 1000 to 1012 a hit location, 2000 to 2002 a feint. Senders that are no buttons and tags outside
// these ranges are ignored.
void THud::ButtonClick(TObject* Sender) {
  const auto* B = dynamic_cast<const TTavrelButton*>(Sender);
  if (!B) return;
  const int64_t Tag = B->Tag();
  if (Tag >= 2000 && Tag <= 2002) {
    // The panel closes before the command goes out, here and for the aim choice, so the receiver
    // already finds it closed; it closes even when OnCommand is empty.
    HideFeintMenu();
    static const char* const Feints[] = {"feint:disarm", "feint:twin", "feint:brace"};
    if (OnCommand) OnCommand(Feints[Tag - 2000]);
  } else if (Tag >= 1000 && Tag <= 1012) {
    HideAimPanel();
    if (OnCommand) OnCommand(Format("aim:%d", static_cast<int32_t>(Tag - 1000)));
  } else if (Tag >= 0 && Tag < static_cast<int64_t>(Buttons.size()) && OnCommand) {
    OnCommand(Buttons[static_cast<size_t>(Tag)]->Command);
  }
}

void THud::UpdateHoverHint(const TVector2& MousePosition, float UIScale) {
  // The mouse and the controls' rectangles are in window pixels, anchors and ScreenWidth in
  // interface units, so rectangles are divided by S before they place the hint. A scale of 0 or
  // less counts as 1.
  const float S = UIScale > 0 ? UIScale : 1.0f;
  // The hint at R (window pixels): below a control in the upper half of the screen, else above it;
  // pulled left so that the whole of it stays on the screen.
  const auto ShowAt = [this, S](const TFloatRectangle& R) {
    // The caption is set just when the text differs from the one shown last, so resting on a
    // button does not set it again each time.
    if (FScratch != FHintText) {
      FHintText = FScratch;
      HintLabel->SetCaption(FHintText);
    }
    SetExistsIfChanged(HintPanel, true);
    // Heights count upward. On a screen 900 high at scale 1, a control whose bottom is at 850 puts
    // the hint's top 54 below the upper edge, 4 under the control; one whose top is at 162 puts
    // the hint's bottom at 166.
    if (R.Bottom / S > ScreenHeight * 0.5f)
      HintPanel->AnchorVertical(vpTop, -(ScreenHeight - R.Bottom / S + 4));
    else
      HintPanel->AnchorVertical(vpBottom, R.Top() / S + 4);
    const float Width = HintPanel->EffectiveWidth();
    // Keeps at least 480 free for the hint, or its width and 8 more if that is larger. On a screen
    // of 1920 a short hint for a control at 1800 therefore starts at 1440; the outer max keeps it
    // from starting left of 0.
    const float Right = ScreenWidth - std::max(480.0f, Width + 8);
    HintPanel->AnchorHorizontal(hpLeft, std::max(0.0f, std::min(R.Left / S, Right)));
  };
  for (const auto& H : Buttons) {
    TTavrelButton* B = H->Button;
    // A button in a hidden panel may still have a rectangle under the mouse, so its ancestors are
    // checked first.
    if (!B->Exists() || !B->Parent() || !B->Parent()->ExistsWithAncestors()) continue;
    const TFloatRectangle R = B->RenderRectangle();
    if (!R.Contains(MousePosition)) continue;
    FScratch = H->Hint;
    // The cost label is hidden on a disabled button, so the cost appears in the hint of an enabled
    // one with a cost; a disabled one gets the note below instead.
    if (H->CostLabel->Exists() && !H->CostLabel->Text()->Empty()) {
      FScratch += "   ";
      FScratch += H->CostLabel->Caption();
      FScratch += " ABP";
    }
    if (!B->Enabled()) FScratch += "   (teď nedostupné)";
    ShowAt(R);
    // The first button under the mouse wins, and the labels of the card are then not looked at.
    return;
  }
  if (UnitCard->ExistsWithAncestors())
    for (const auto& [Label, Full] : {std::pair<TTavrelLabel*, const std::string*>{SeenByLabel, &FSeenByText},
                                      std::pair<TTavrelLabel*, const std::string*>{WoundsLabel, &FWoundsText}}) {
      // A caption equal to the full text was not cut, so there is nothing more to show for it.
      if (!Label->Exists() || Label->Caption() == *Full) continue;
      const TFloatRectangle R = Label->RenderRectangle();
      if (!R.Contains(MousePosition)) continue;
      FScratch = *Full;
      ShowAt(R);
      return;
    }
  // Reached when neither a button nor a cut label lies under the mouse.
  SetExistsIfChanged(HintPanel, false);
}

}  // namespace quillan
