/*
 * Composes the whole overlay once, in the constructor, from a battle it reads but doesn't keep.
 * One pass over the battle's statistics gathers totals, leaders and the player's own records, and
 * the sections are then written from top to bottom. AddSection and AddLine share the running
 * offset FY, so the order of the calls is the order on the screen, and the content's height can be
 * set only after the last of them. A click travels from a button's tag through the command list to
 * OnCommand, which the creator has to set.
 */
#include "game/views/GameResult.h"
#include "game/views/GameViewsPalette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "base/TavrelFormat.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameStats.h"
#include "game/battle/GameUnits.h"
#include "game/rules/DorvekCharacter.h"
#include "game/rules/DorvekGrammar.h"
#include "game/views/GameInventory.h"
#include "game/views/GameLoading.h"
#include "math/TavrelBorder.h"
#include "ui/TavrelKeysMouse.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUIControls.h"
#include "ui/TavrelUIGroups.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIScrollView.h"
#include "ui/TavrelUIShapes.h"

namespace quillan {

using namespace tavrel;

namespace {

const TTavrelColor ResultDim{0.65f, 0.67f, 0.72f, 1};
const TTavrelColor ResultGold{1, 0.82f, 0.4f, 1};

// Both helpers accept null because a statistics record may have no unit; the name is then empty.
std::string ResultName(const TTacticalUnit* Unit) { return Unit ? Unit->DisplayName() : std::string(); }
const TCharacter* ResultCharacter(const TTacticalUnit* Unit) { return Unit ? Unit->Character.get() : nullptr; }

// A unit without a character sheet never counts as incapacitated, only as dead, wounded or unhurt.
bool ResultIncapacitated(const TTacticalUnit& Unit) { return Unit.Character && Unit.Character->Incapacitated; }

}  // namespace

std::string FormatPercent(float Value) {
  // A value that is not a number counts as no attempts too.
  if (!(Value >= 0)) return "–";
  // Two hits of three give 0.667 and so "67 %"; 0.125 gives 12.5, which goes to the even
  // neighbour, "12 %".
  return Format("%d %%", static_cast<int64_t>(std::nearbyint(static_cast<double>(Value) * 100)));
}

// FSelf is filled before any control exists, since the handlers made below are bound to it.
TResultScreen::TResultScreen(TComponent* AOwner, TTavrelUserInterface* Parent, const TBattle& Battle)
    : Owner(AOwner), Commands(std::make_unique<TTavrelStringList>()), FSelf(std::make_shared<TResultScreen*>(this)) {
  const bool Victory = Battle.Winner == Battle.PlayerTeam;

  Root = new TTavrelRectangleControl(Owner);
  Root->SetFullSize(true);
  Root->SetColor(TTavrelColor{0.02f, 0.02f, 0.03f, 1});
  // Nothing behind the overlay receives a press.
  Root->OnPress = TUiPressReleaseEvent::FromCallable(
      FSelf.get(), [](TTavrelUserInterface*, const TInputPressRelease&, bool& Handled) { Handled = true; });
  Parent->InsertFront(Root);

  // The file name joins the era's folder name with the outcome, so each era needs both a _victory
  // and a _defeat picture.
  AddBackdrop(Owner, Root,
              Format(Victory ? "tavrel-data:/images/result/%s_victory.jpg" : "tavrel-data:/images/result/%s_defeat.jpg",
                     EraFolderName(Battle.Era)),
              0, 0.75f);

  auto* Panel = new TTavrelRectangleControl(Owner);
  Panel->SetWidth(1180);
  Panel->SetHeight(760);
  Panel->AnchorHorizontal(hpMiddle);
  Panel->AnchorVertical(vpMiddle);
  Panel->SetColor(TTavrelColor{0.05f, 0.06f, 0.08f, 0.86f});
  Panel->Border()->SetAllSides(1);
  Panel->SetBorderColor(TTavrelColor{0.55f, 0.47f, 0.25f, 0.9f});
  Root->InsertFront(Panel);

  auto* Title = new TTavrelLabel(Owner);
  Title->SetCaption(Victory ? "VÍTĚZSTVÍ" : "PORÁŽKA");
  Title->SetFontSize(40);
  Title->SetColor(Victory ? ResultGold : TTavrelColor{1, 0.5f, 0.45f, 1});
  Title->AnchorHorizontal(hpLeft, 30);
  Title->AnchorVertical(vpTop, -18);
  Panel->InsertFront(Title);

  auto* Subtitle = new TTavrelLabel(Owner);
  Subtitle->SetCaption(Format("%s  ·  bitva skončila v kole %d  ·  vítězí %s", EraCaption(Battle.Era), Battle.Turn,
                              TBattle::TeamName(Battle.Winner)));
  Subtitle->SetFontSize(16);
  Subtitle->SetColor(ResultDim);
  Subtitle->AnchorHorizontal(hpLeft, 32);
  Subtitle->AnchorVertical(vpTop, -72);
  Panel->InsertFront(Subtitle);

  auto* Scroll = new TTavrelScrollView(Owner);
  Scroll->SetWidth(1140);
  Scroll->SetHeight(580);
  Scroll->ScrollBarWidth = 10;
  Scroll->AnchorHorizontal(hpLeft, 20);
  Scroll->AnchorVertical(vpTop, -104);
  Panel->InsertFront(Scroll);
  // AddSection and AddLine insert into FContent at FY, so both must be set before the first
  // section.
  FContent = Scroll->ScrollArea();
  FContent->SetWidth(1130);
  FY = 0;

  // Losses of every side, animals and civilians left out.
  AddSection("Ztráty");
  // Teams run from 1 to 9, and one without a counted unit gets no line. The tests below go from
  // worst to best, so each unit falls into exactly one count: a dead unit that is also
  // incapacitated is only dead.
  for (int32_t Team = 1; Team <= 9; ++Team) {
    int32_t Dead = 0, Out = 0, Wounded = 0, Unhurt = 0;
    for (const auto& U : Battle.Units) {
      if (U->Team != Team || U->IsAnimalOrCivilian()) continue;
      if (!U->IsAlive())
        ++Dead;
      else if (ResultIncapacitated(*U))
        ++Out;
      else if (U->Health < U->MaxHealth)
        ++Wounded;
      else
        ++Unhurt;
    }
    if (Dead + Out + Wounded + Unhurt > 0)
      AddLine(Format("<b>%s</b>: mrtví %d · vyřazení %d · ranění %d · bez zranění %d", TBattle::TeamName(Team), Dead,
                     Out, Wounded, Unhurt),
              PanelText);
  }

  // The totals cover the records of all teams. Without statistics they stay zero and the pointers
  // null, and the sections below then say that nothing happened or leave the line out.
  int64_t Wounds = 0, Damage = 0, Shots = 0, ShotHits = 0, Throws = 0, ThrowHits = 0;
  const TUnitStats *Shooter = nullptr, *Thrower = nullptr, *Heaviest = nullptr, *Longest = nullptr,
                   *Fighter = nullptr;
  std::vector<const TUnitStats*> Own;
  if (Battle.Stats) {
    for (const auto& R : Battle.Stats->Units) {
      Wounds += R->Wounds;
      Damage += R->DamageDealt;
      Shots += R->Shots;
      ShotHits += R->ShotHits;
      Throws += R->Throws;
      ThrowHits += R->ThrowHits;
      // At least one shot is needed. With equal rates the record with more hits wins, so four hits
      // go ahead of one; on a full tie the earlier record stays.
      if (R->Shots >= 1 && (!Shooter || R->ShootingRate() > Shooter->ShootingRate() ||
                            (R->ShootingRate() == Shooter->ShootingRate() && R->ShotHits > Shooter->ShotHits)))
        Shooter = R.get();
      // Here and in the next two lines a tie keeps the earlier record, because only a strictly
      // greater value replaces it.
      if (R->Throws >= 1 && (!Thrower || R->ThrowingRate() > Thrower->ThrowingRate())) Thrower = R.get();
      if (R->BestHit >= 1 && (!Heaviest || R->BestHit > Heaviest->BestHit)) Heaviest = R.get();
      if (R->LongestHit > 0 && (!Longest || R->LongestHit > Longest->LongestHit)) Longest = R.get();
      // The null test matters later too: the team section dereferences the unit of every record in
      // Own without asking again.
      if (R->Unit && R->Unit->Team == Battle.PlayerTeam) {
        Own.push_back(R.get());
        // Unlike the other leaders, Fighter is chosen from the player's team alone.
        if (!Fighter || R->Score() > Fighter->Score()) Fighter = R.get();
      }
    }
  }

  AddSection("Zranění");
  // The zero case also guards the division: 25 damage in 10 wounds averages 2.5, but no wounds
  // would divide by zero.
  if (Wounds == 0)
    AddLine("Nikdo nikoho nezranil.", ResultDim);
  else
    AddLine(Format("Zásahů se zraněním %d, průměrné zranění %.1f", Wounds,
                   static_cast<double>(Damage) / static_cast<double>(Wounds)),
            PanelText);
  if (Heaviest)
    AddLine(Format("Nejtěžší zásah: <font color=\"#ffd166\">%d</font> – %s", Heaviest->BestHit, Heaviest->BestHitText),
            PanelText);
  if (Longest) {
    // The Czech plural form needs a whole number, so a distance of 6.4 is shown as 6.
    const int64_t Cells = static_cast<int64_t>(std::nearbyint(double(Longest->LongestHit)));
    AddLine(Format("Nejdelší zásah: %s – %s", CzechCount(Cells, "pole", "pole", "polí"), ResultName(Longest->Unit)),
            PanelText);
  }

  AddSection("Přesnost");
  // The average weighs every shot equally instead of averaging the units' rates: 1 of 1 and 1 of 9
  // together make 2 of 10, 20 %, not 56 %. Zero shots must not reach the division.
  if (Shots == 0)
    AddLine("Střelba: nikdo nestřílel.", ResultDim);
  else
    AddLine(Format("Střelba: průměr %s (%s z %d %s)",
                   FormatPercent(static_cast<float>(ShotHits) / static_cast<float>(Shots)),
                   CzechCount(ShotHits, "zásah", "zásahy", "zásahů"), Shots,
                   CzechPlural(Shots, "výstřelu", "výstřelů", "výstřelů")),
            PanelText);
  // Present as soon as anyone fired, even if no shot hit.
  if (Shooter)
    AddLine(Format("Nejlepší %s: <font color=\"#ffd166\">%s</font> – %s (%d z %d)",
                   ByGender(ResultCharacter(Shooter->Unit), "střelec", "střelkyně"), ResultName(Shooter->Unit),
                   FormatPercent(Shooter->ShootingRate()), Shooter->ShotHits, Shooter->Shots),
            PanelText);
  if (Throws == 0)
    AddLine("Hody: nikdo neházel.", ResultDim);
  else
    AddLine(Format("Hody: průměr %s (%s z %d)",
                   FormatPercent(static_cast<float>(ThrowHits) / static_cast<float>(Throws)),
                   CzechCount(ThrowHits, "přesný", "přesné", "přesných"), Throws),
            PanelText);
  if (Thrower)
    AddLine(Format("Nejlepší %s: <font color=\"#ffd166\">%s</font> – %s (%d z %d)",
                   ByGender(ResultCharacter(Thrower->Unit), "házeč", "házečka"), ResultName(Thrower->Unit),
                   FormatPercent(Thrower->ThrowingRate()), Thrower->ThrowHits, Thrower->Throws),
            PanelText);

  AddSection("Tvůj tým");
  for (const TUnitStats* R : Own) {
    const TTacticalUnit& U = *R->Unit;
    // Tested in the same order as the losses above, so a unit's state here agrees with the count
    // it fell into.
    std::string State;
    if (!U.IsAlive())
      State = ByGender(U.Character.get(), " <font color=\"#ff8070\">(padl)</font>",
                       " <font color=\"#ff8070\">(padla)</font>");
    else if (ResultIncapacitated(U))
      State = ByGender(U.Character.get(), " <font color=\"#ff8070\">(vyřazen)</font>",
                       " <font color=\"#ff8070\">(vyřazena)</font>");
    else
      State = Format(" (životy %d/%d)", U.Health, U.MaxHealth);
    AddLine(Format("<b>%s</b>%s", U.DisplayName(), State), ResultGold);
    // The last figure adds fumbles and jams together.
    AddLine(Format("   zranění dané %d / utržené %d · střelba %s · zblízka %d/%d · hody %d/%d · krit. zásahy %d · "
                   "závady %d",
                   R->DamageDealt, R->DamageTaken, FormatPercent(R->ShootingRate()), R->MeleeHits, R->MeleeAttacks,
                   R->ThrowHits, R->Throws, R->Criticals, R->Fumbles + R->Jams),
            PanelText);
    AddLine(Format("   ušlá pole %d · manévry %d · pády %d · štěstí %d · ošetření %d", R->CellsWalked, R->Manoeuvres,
                   R->Falls, R->LuckSpent, R->Treatments),
            PanelText);
    if (R->KnockOuts.Count() > 0) {
      std::string Joined;
      // The separator precedes every entry but the first, giving "A; B" with nothing trailing.
      for (int32_t I = 0; I < R->KnockOuts.Count(); ++I) Joined += (I > 0 ? "; " : "") + R->KnockOuts[I];
      AddLine(std::string(ByGender(U.Character.get(), "   vyřadil: ", "   vyřadila: ")) + Joined, PanelText);
    }
    const std::string Notches = R->NotchesText();
    if (!Notches.empty())
      AddLine("   zářezy: <font color=\"#ffd166\">" + Notches + "</font>", PanelText);
    else
      AddLine("   zářezy: žádné", ResultDim);
  }

  // With no statistics, or when the best score isn't above zero, the section is left out, heading
  // included.
  if (Fighter && Fighter->Score() > 0) {
    AddSection("Nejlepší v bitvě");
    AddLine(Format("<font color=\"#ffd166\">%s</font> – vyřazení %d, zásahy %d, zranění %d, ošetření %d",
                   ResultName(Fighter->Unit), Fighter->KnockOuts.Count(),
                   Fighter->ShotHits + Fighter->ThrowHits + Fighter->MeleeHits, Fighter->DamageDealt,
                   Fighter->Treatments),
            PanelText);
  }
  // Only now is FY final; the 10 leaves a margin under the last line.
  FContent->SetHeight(FY + 10);

  auto* Buttons = new TTavrelHorizontalGroup(Owner);
  Buttons->SetSpacing(12);
  Buttons->AnchorHorizontal(hpRight, -24);
  Buttons->AnchorVertical(vpBottom, 20);
  Panel->InsertFront(Buttons);
  // Captions paired with the command that OnCommand receives. A command's text must match what the
  // receiver compares it with.
  const std::array<std::pair<const char*, const char*>, 3> Defs = {
      {{"Prohlížet bojiště", "close"}, {"Do přípravy", "setup"}, {"Hlavní menu", "menu"}}};
  for (const auto& [Caption, Command] : Defs) {
    auto* B = new TTavrelButton(Owner);
    B->SetCaption(Caption);
    B->SetFontSize(16);
    B->SetPaddingHorizontal(18);
    B->SetPaddingVertical(8);
    B->CustomBackground = true;
    B->SetCustomColorNormal(TTavrelColor{0.24f, 0.26f, 0.32f, 1});
    B->SetCustomColorFocused(TTavrelColor{0.36f, 0.33f, 0.22f, 1});
    B->SetCustomColorPressed(TTavrelColor{0.55f, 0.48f, 0.25f, 1});
    B->CustomTextColorUse = true;
    B->CustomTextColor = PanelText;
    // The tag is the command's index in the list, 0 to 2 here, and ButtonClick uses it to look the
    // text up.
    B->SetTag(Commands->Add(Command));
    // The handler holds its own share of FSelf, so the pointer can still be read after the screen
    // is gone; it is null then and the click does nothing.
    B->OnClick = TNotifyEvent::FromCallable(FSelf.get(), [Self = FSelf](TObject* Sender) {
      if (*Self) (*Self)->ButtonClick(Sender);
    });
    Buttons->InsertFront(B);
  }
}

// Frees no controls; they stay with Owner. Call Hide to take the overlay off the view.
TResultScreen::~TResultScreen() { *FSelf = nullptr; }

void TResultScreen::Hide() { Root->SetExists(false); }

// A heading takes 42 units: a gap of 10, the bar of 24 and 8 below it. With FY at 0 the bar sits
// at 10 and the next line at 42. Offsets are negated because anchoring to the top counts downwards
// as negative.
void TResultScreen::AddSection(const std::string& Title) {
  FY += 10;
  auto* Bar = new TTavrelRectangleControl(Owner);
  Bar->SetWidth(1120);
  Bar->SetHeight(24);
  Bar->SetColor(TTavrelColor{0.14f, 0.15f, 0.19f, 1});
  Bar->AnchorHorizontal(hpLeft, 0);
  Bar->AnchorVertical(vpTop, -FY);
  FContent->InsertFront(Bar);
  auto* L = new TTavrelLabel(Owner);
  L->SetCaption(UpperCaseCzech(Title));
  L->SetFontSize(14);
  L->SetColor(PanelTitle);
  L->AnchorHorizontal(hpLeft, 8);
  L->AnchorVertical(vpTop, -4);
  Bar->InsertFront(L);
  FY += 32;
}

// Text is read as markup, which is how the callers colour and embolden parts of a line.
void TResultScreen::AddLine(const std::string& Text, const TTavrelColor& Colour) {
  auto* L = new TTavrelLabel(Owner);
  L->SetHtml(true);
  L->SetCaption(Text);
  L->SetFontSize(15);
  L->SetColor(Colour);
  L->SetMaxWidth(1100);
  L->AnchorHorizontal(hpLeft, 8);
  L->AnchorVertical(vpTop, -FY);
  FContent->InsertFront(L);
  // The number of wrapped lines is estimated, not measured, taking a character as half the font
  // size, 7.5 wide. 146 bytes fit one line and 147 make two, so FY grows by 44. Bytes are counted,
  // so tags and accented letters add to the estimate; the minimum of one gives an empty text its
  // row.
  const double Lines = std::ceil(static_cast<double>(Text.size()) * 15 * 0.5 / 1100);
  FY += 22 * static_cast<float>(std::max(1.0, Lines));
}

void TResultScreen::ButtonClick(TObject* Sender) {
  const auto* B = dynamic_cast<const TTavrelButton*>(Sender);
  // A click without a listener, or from something other than a button, is dropped.
  if (!B || !OnCommand) return;
  const int64_t Index = B->Tag();
  if (Index >= 0 && Index < Commands->Count()) OnCommand((*Commands)[static_cast<int32_t>(Index)]);
}

}  // namespace quillan
