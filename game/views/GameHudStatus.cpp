// The refresh of the HUD: the status line, the turn-order strip, the computer-turn banner, the
// unit card, the command buttons' states and the two choice panels.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "files/TavrelUriUtils.h"
#include "game/battle/GameAIControl.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameObjects.h"
#include "game/battle/GameUnits.h"
#include "game/battle/GameVision.h"
#include "game/rules/DorvekCharacter.h"
#include "game/rules/DorvekCombat.h"
#include "game/rules/DorvekData.h"
#include "game/rules/DorvekGrammar.h"
#include "game/views/GameHud.h"
#include "game/views/GameHudInternal.h"
#include "glbase/TavrelImagePersistent.h"
#include "math/TavrelBorder.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUIControls.h"
#include "ui/TavrelUIGroups.h"
#include "ui/TavrelUIImageControl.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIShapes.h"

namespace quillan {

using namespace tavrel;
using namespace hud;

namespace {

// Battle.Era indexes this table, so the order of the names carries their meaning: era 1 reads
// "Středověk".
constexpr std::array<std::string_view, 4> HudEraNames = {"Fantasy", "Středověk", "Moderna", "Sci-fi"};
constexpr std::array<std::string_view, 3> HudStanceNames = {"stojí", "klečí", "leží"};
// Indexed by a unit's Facing: 0 is south and the names go round by way of west, so 2 reads "Z" and
// 4 reads "S". Reordering them would turn every facing shown on the unit card.
constexpr std::array<std::string_view, 8> HudFacingNames = {"J", "JZ", "Z", "SZ", "S", "SV", "V", "JV"};
// Indexed by the computer player's State; UpdateStatus puts the name into the banner while the
// computer turn is not paused.
constexpr std::array<std::string_view, 8> HudAIStateNames = {
    "nečinný", "začátek jednotky", "plánování", "pohyb", "akce", "prodleva", "dokončení jednotky", "konec tahu"};
// Stands in on the unit card for a character whose own portrait file is not found.
constexpr const char* HudSilhouetteUrl = "tavrel-data:/images/silhouette.png";

// Looks up a display name by a number taken from the game state. A negative index or one past the
// end gives an empty view, so an unexpected value leaves a gap in the text instead of reading
// outside the array.
template <size_t N>
std::string_view HudTableName(const std::array<std::string_view, N>& Table, int32_t Index) {
  return Index >= 0 && static_cast<size_t>(Index) < N ? Table[static_cast<size_t>(Index)] : std::string_view();
}

// The identity of an object as hexadecimal digits, appended to Key.
void HudAppendIdentity(std::string& Key, const void* P) {
  // Two hexadecimal digits per byte of the pointer, so 16 on a 64-bit platform, and one spare.
  // to_chars writes no terminating zero, hence the append up to R.ptr.
  char Buffer[2 * sizeof(uintptr_t) + 1];
  const auto R = std::to_chars(Buffer, Buffer + sizeof(Buffer), reinterpret_cast<uintptr_t>(P), 16);
  Key.append(Buffer, R.ptr);
}

void HudAppendNumber(std::string& Key, int32_t N) {
  // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of room.
  char Buffer[16];
  const auto R = std::to_chars(Buffer, Buffer + sizeof(Buffer), N);
  Key.append(Buffer, R.ptr);
}

std::string HudNumber(int32_t N) {
  std::string S;
  HudAppendNumber(S, N);
  return S;
}

// B must not be null; the callers check what FindButton returned. An empty string blanks that
// label, which is how commands without a usable item lose their numbers.
void HudSetCountAndCost(THudButton* B, const std::string& Cost, const std::string& Count) {
  SetCaptionIfChanged(B->CostLabel, Cost);
  SetCaptionIfChanged(B->CountLabel, Count);
}

// Accepts null, so callers need not test choice buttons that may be missing. The setter runs only
// on a real change, because this refresh repeats with mostly unchanged values.
void HudSetPressed(TTavrelButton* B, bool Value) {
  if (B && B->Pressed() != Value) B->SetPressed(Value);
}

void HudSetChoiceEnabled(TTavrelButton* B, bool Value) {
  if (B && B->Enabled() != Value) B->SetEnabled(Value);
}

void HudSetChoiceCaption(TTavrelButton* B, const std::string& Text) {
  if (B && B->Caption() != Text) B->SetCaption(Text);
}

}  // namespace

// Takes two steps through the database: the roll gives the location's internal name, and that
// gives the name to display. Without a loaded database the result is empty.
std::string HitLocationDisplayName(int32_t Roll) {
  const TDorvekDB* Db = DorvekDB();
  if (!Db) return std::string();
  return Db->LocationName(Db->HitLocationName(Roll));
}

std::string AimLocationCaption(int32_t Roll) {
  return Format("%s %d", HitLocationDisplayName(Roll), AimedPenalty(Roll));
}

// Any stance other than 1 and 2 counts as standing. The name serves both as the icon's file name
// and as a part of the order strip's signature, so a change of stance rebuilds the strip.
std::string StanceIconName(const TTacticalUnit& Unit) {
  return Unit.Stance == 1 ? "kneel" : Unit.Stance == 2 ? "prone" : "stand";
}

// Gives a name of at most 14 bytes for chips and the card. Units of the viewing team use their
// display name; others use Name without its part from " (" on.
std::string ShortUnitName(const TTacticalUnit& Unit, const TBattle& Battle) {
  std::string R;
  if (Unit.Team == Battle.ViewTeam) {
    R = Unit.DisplayName();
  } else {
    R = Unit.Name;
    const size_t Bracket = R.find(" (");
    if (Bracket != std::string::npos) R.erase(Bracket);
  }
  // The limit counts UTF-8 bytes, not letters. "Velitel Jindřich" has 17; byte 13 is the second
  // half of "ř", so the cut steps back to 12 and gives "Velitel Jind.". "Červení 3 (abc)" is cut
  // behind the bracket at 13, then loses the bracket and the blank and ends as "Červení 3.".
  if (R.size() > 14) {
    // Keep 13 bytes, but never half of a character: step back to the start of the one cut.
    size_t Cut = 13;
    while (Cut > 0 && (static_cast<unsigned char>(R[Cut]) & 0xC0) == 0x80) --Cut;
    // Nor an opened bracket or a blank before the full stop ("Červení 3 (." reads as a fault).
    while (Cut > 0 && (R[Cut - 1] == ' ' || R[Cut - 1] == '(')) --Cut;
    R.erase(Cut);
    R += ".";
  }
  return R;
}

// -- the first half: status line, order strip, banner and unit card

void THud::UpdateStatus(TBattle& Battle, const TAIController* AI, int32_t Floor, int32_t FloorCount, bool FovShown) {
  // These toggles mirror state that does not depend on a selected unit, so they are set ahead of
  // the early return further down.
  if (THudButton* B = FindButton("fov")) HudSetPressed(B->Button, FovShown);
  if (THudButton* B = FindButton("fog")) HudSetPressed(B->Button, Battle.FogOfWar);
  if (THudButton* B = FindButton("help")) HudSetPressed(B->Button, HelpShown);

  const std::string_view Era = HudTableName(HudEraNames, Battle.Era);
  // Once there is a winner, the result replaces the whole line, including turn, era and floor.
  if (Battle.Winner != 0) {
    FScratch = Format("KONEC – vítězí %s", TBattle::TeamName(Battle.Winner));
  } else {
    // Floor counts from zero and is shown from one: floor 0 of 2 reads "patro 1/2".
    FScratch = Battle.Combat ? Format("BOJ · kolo %d  ·  %s  ·  patro %d/%d", Battle.Turn, Era, Floor + 1, FloorCount)
                             : Format("PRŮZKUM  ·  %s  ·  patro %d/%d", Era, Floor + 1, FloorCount);
    if (Battle.SurpriseRound) FScratch += "  ·  PŘEKVAPENÍ";
  }
  // FScratch is a buffer shared by the refresh methods, and UpdateOrderStrip clears it at its
  // start. The finished title has to reach its label before that call.
  SetCaptionIfChanged(TitleLabel, FScratch);

  // The order of these calls matters. The strip is rebuilt first, then fitted, and the fitting
  // measures the title label, whose caption was set just above.
  UpdateOrderStrip(Battle);
  FitOrderStrip();

  const bool AIPlays = AI && AI->Active;
  SetExistsIfChanged(AiBanner, AIPlays);
  if (AIPlays) {
    // The computer player may have no active unit at the moment; the battle's current unit then
    // stands in. If that is null too, the name stays empty.
    TTacticalUnit* Shown = AI->ActiveUnit();
    if (!Shown) Shown = Battle.CurrentUnit;
    std::string Name;
    // A unit not yet revealed is named by its team alone, so the banner does not give away who is
    // moving.
    if (Shown) Name = Battle.IsUnitRevealed(Shown) ? Shown->DisplayName() : TBattle::TeamName(Shown->Team);
    FScratch = AI->Paused ? Format("TAH AI: %s – pozastaveno (mezerník pokračuje, N krok)", Name)
                          : Format("TAH AI: %s – %s (mezerník pozastaví)", Name,
                                   HudTableName(HudAIStateNames, AI->State));
    // The caption is set before the width is computed, since the width comes from the label's
    // measure of the new text. A label 600 wide gives a banner of 624; anything up to 536 keeps
    // the 560 minimum.
    if (AiBannerLabel->Caption() != FScratch) {
      AiBannerLabel->SetCaption(FScratch);
      // At least its width, and as wide as a long unit name needs.
      AiBanner->SetWidth(std::max(560.0f, AiBannerLabel->EffectiveWidth() + 24));
    }
  }

  TTacticalUnit* Sel = Battle.Selected;
  // UpdateUnitCard and UpdateButtons dereference Character without a test of their own, so this
  // condition is their precondition.
  const bool Card = Sel && Sel->Character && Battle.IsUnitVisible(Sel);
  SetExistsIfChanged(UnitCard, Card);
  // During a computer turn the command groups disappear while the card of the selected unit stays.
  for (TTavrelRectangleControl* G : GroupPanels) SetExistsIfChanged(G, Card && !Battle.IsAITurn());
  if (!Card) {
    // The aimed-shot panel belongs to the selected unit's commands and must not outlive the card.
    // UpdateButtons, which hides it in a computer turn, is not reached on this path.
    HideAimPanel();
    return;
  }
  UpdateUnitCard(Battle, *Sel);
  UpdateButtons(Battle, *Sel);
}

// Builds one chip at the end of the strip: a tinted box with stance icon and short name, plus a
// gold frame and marker for the unit whose turn it is. Reserve units are the viewing team's
// members outside the turn order. What is drawn here from changing state has to be covered by the
// signature in UpdateOrderStrip, or the chip would go stale.
void THud::AddOrderChip(TBattle& Battle, TTacticalUnit& Unit, bool Reserve) {
  const bool Active = !Reserve && &Unit == Battle.CurrentUnit;
  // Reserve chips have a look of their own, so being done or unable to act is considered only for
  // units in the order.
  const bool Faded = !Reserve && (Battle.IsDone(&Unit) || !Unit.CanAct());
  auto* Chip = new TTavrelRectangleControl(StripOwner);
  Chip->SetHeight(30);
  Chip->SetAutoSizeToChildren(true);
  Chip->SetAutoSizeToChildrenPaddingRight(10);
  Chip->SetAutoSizeToChildrenPaddingTop(7);
  Chip->SetColor(MixToward(TBattle::TeamColor(Unit.Team), HudChipDark, Reserve ? 0.8f : Faded ? 0.65f : 0.35f));
  if (Active) {
    Chip->Border()->SetAllSides(2);
    Chip->SetBorderColor(HudGold);
  }
  OrderStrip->InsertFront(Chip);
  // Taken before the push, so the size of the list is the index this chip is about to get.
  if (Active) FActiveChip = static_cast<int32_t>(FChips.size());
  // The two lists grow together: FChipUnits[I] names the unit of FChips[I], which ChipUnitAt
  // depends on. The full Name is stored, not the shortened caption.
  FChips.push_back(Chip);
  FChipUnits.push_back(Unit.Name);
  if (TTavrelImageControl* Icon = MakeIcon(Chip, UiIconUrl(StanceIconName(Unit)), 6, 6, 18, StripOwner))
    if (Reserve) Icon->SetColor(TTavrelColor{1, 1, 1, 0.4f});
  std::string Name = ShortUnitName(Unit, Battle);
  if (Reserve) Name += " ✕";
  TTavrelLabel* L = MakeLabel(Chip, Name, 13, Reserve ? HudDimText : Active ? HudGold : TTavrelColor{1, 1, 1, 1},
                              StripOwner);
  L->AnchorHorizontal(hpLeft, 30);
  L->AnchorVertical(vpMiddle, 0);
  if (Active) {
    TTavrelLabel* Mark = MakeLabel(Chip, "▼", 10, HudGold, StripOwner);
    Mark->AnchorHorizontal(hpMiddle, 0);
    Mark->AnchorVertical(vpTop, 8);
  }
}

// Describes the strip as a string first and rebuilds the chips only when that string differs from
// the one of the last build. The method runs with every refresh, and unchanged chips are left
// alone.
void THud::UpdateOrderStrip(TBattle& Battle) {
  FScratch.clear();
  for (int32_t I = 0; I < Battle.OrderCount(); ++I) {
    TTacticalUnit* U = Battle.OrderUnit(I);
    if (!U || !Battle.IsUnitRevealed(U)) continue;
    // The identity tells apart two units with equal names. After it come the flags, stance and
    // name: a unit able to act whose turn it is and who stands adds "01stand" and its short name.
    HudAppendIdentity(FScratch, U);
    FScratch += Battle.IsDone(U) || !U->CanAct() ? '1' : '0';
    FScratch += U == Battle.CurrentUnit ? '1' : '0';
    FScratch += StanceIconName(*U);
    FScratch += ShortUnitName(*U, Battle);
    FScratch += '|';
  }
  // A reserve unit is a living member of the viewing team with a character able to act that is
  // missing from the turn order. The same test feeds the signature and the building, so the two
  // cannot disagree on who belongs.
  const auto IsReserve = [&Battle](const TTacticalUnit* U) {
    return U->IsAlive() && U->Team == Battle.ViewTeam && U->Character && !Battle.InOrder(U) && U->Character->CanAct();
  };
  for (const auto& U : Battle.Units)
    if (IsReserve(U.get())) {
      // The leading "x" keeps a reserve entry distinct from an order entry of the same unit, so
      // joining the fight changes the signature.
      FScratch += 'x';
      HudAppendIdentity(FScratch, U.get());
      FScratch += StanceIconName(*U);
      FScratch += '|';
    }
  if (FScratch == OrderSignature) return;
  OrderSignature = FScratch;
  ClearChildren(OrderStrip);
  // The lists hold plain pointers to the chips just cleared from the strip, so they must be
  // emptied with it.
  FChips.clear();
  FChipUnits.clear();
  FActiveChip = -1;
  // FitOrderStrip returns early when the room has not changed. A computed room is never negative,
  // so -1 forces the new chips to be fitted even in a top bar of the same width.
  FStripRoom = -1;
  // Created before the chips, with its counterpart created after them, so the two "+N" labels
  // stand at either end of the row. Both stay hidden until FitOrderStrip finds chips that do not
  // fit.
  FMoreBefore = MakeLabel(OrderStrip, "", 13, HudDimText, StripOwner);
  FMoreBefore->SetExists(false);
  int32_t Chips = 0;
  // Only revealed units use up the ten places; hidden ones are skipped without being counted.
  for (int32_t I = 0; I < Battle.OrderCount() && Chips < 10; ++I) {
    TTacticalUnit* U = Battle.OrderUnit(I);
    if (!U || !Battle.IsUnitRevealed(U)) continue;
    AddOrderChip(Battle, *U, false);
    ++Chips;
  }
  // Reserves fill what is left up to twelve chips in all: with ten units from the order there is
  // room for two, with four for eight.
  for (const auto& U : Battle.Units) {
    if (Chips >= 12) break;
    if (!IsReserve(U.get())) continue;
    AddOrderChip(Battle, *U, true);
    ++Chips;
  }
  FMoreAfter = MakeLabel(OrderStrip, "", 13, HudDimText, StripOwner);
  FMoreAfter->SetExists(false);
}

std::string THud::ChipUnitAt(const TVector2& Point) const {
  for (size_t I = 0; I < FChips.size(); ++I) {
    const TTavrelUserInterface* Chip = FChips[I];
    // Chips that FitOrderStrip has hidden do not count, nor do those whose strip or any other
    // ancestor is hidden. A point on no chip gives an empty string.
    if (Chip->Container() && Chip->ExistsWithAncestors() && Chip->RenderRectangle().Contains(Point))
      return FChipUnits[I];
  }
  return std::string();
}

bool THud::CoversPoint(const TVector2& Point) const {
  // A panel that is null, not on a screen or hidden covers nothing, so the list below may name
  // panels that are not there at the moment.
  const auto Covers = [&Point](const TTavrelUserInterface* P) {
    return P && P->Container() && P->ExistsWithAncestors() && P->RenderRectangle().Contains(Point);
  };
  const std::array<const TTavrelUserInterface*, 7> Panels = {TopBar,    AiBanner, UnitCard,  LogPanel,
                                                             HelpPanel, AimPanel, FeintPanel};
  return std::any_of(Panels.begin(), Panels.end(), Covers) ||
         std::any_of(GroupPanels.begin(), GroupPanels.end(), Covers);
}

void THud::FitOrderStrip() {
  // Nothing to fit before UpdateOrderStrip has built the chips and both "+N" labels.
  if (FChips.empty() || !FMoreBefore || !FMoreAfter) return;
  // The strip stays centred in the top bar: its room reaches as far on both sides as the nearer of
  // the status line and the view buttons allows.
  constexpr float Gap = 12;
  // With a bar 1600 wide, a title of 300 and view buttons of 200, Left is 374 and Right 1378. From
  // the centre at 800 that leaves 426 and 578, so the room is twice the smaller, 852. When the
  // sides leave no space, it is held at 0.
  const float Width = TopBar->Width(), Centre = Width / 2;
  const float Left = 62 + TitleLabel->EffectiveWidth() + Gap;
  const float Right = Width - 10 - ViewGroup->EffectiveWidth() - Gap;
  const float Room = std::max(0.0f, 2 * std::min(Centre - Left, Right - Centre));
  if (Room == FStripRoom) return;
  FStripRoom = Room;
  const size_t N = FChips.size();
  const float Spacing = OrderStrip->Spacing();
  std::vector<float> Widths(N);
  for (size_t I = 0; I < N; ++I) {
    // Chips hidden by an earlier fitting are shown again first, so that every width is taken from
    // a visible chip.
    SetExistsIfChanged(FChips[I], true);
    Widths[I] = FChips[I]->EffectiveWidth();
  }
  // Measuring has a side effect: it writes the count into the label, because the width depends on
  // the digits. A count of zero takes no room and leaves the old caption in place.
  const auto More = [Spacing](TTavrelLabel* Label, size_t Count) {
    if (Count == 0) return 0.0f;
    SetCaptionIfChanged(Label, Format("+%d", static_cast<int64_t>(Count)));
    return Label->EffectiveWidth() + Spacing;
  };
  // The width of showing chips First to Last, including the "+N" labels needed for those left out.
  // With six chips and the range 1 to 3 it measures "+1" and "+2", the three chips and the two
  // gaps between them.
  const auto RunWidth = [&](size_t First, size_t Last) {
    float W = More(FMoreBefore, First) + More(FMoreAfter, N - 1 - Last) + Spacing * static_cast<float>(Last - First);
    for (size_t I = First; I <= Last; ++I) W += Widths[I];
    return W;
  };
  // All of them when they fit; else from the active chip on, then the chips before it.
  size_t First = 0, Last = N - 1;
  if (RunWidth(First, Last) > Room) {
    // The starting chip stays even if it alone exceeds the room. Take five chips 100 wide, spacing
    // 6, labels 20, room 330 and chip 2 active. Adding chip 3 needs 258 and fits; chip 4 would
    // need 338 and chip 1 would need 364. The result is chips 2 and 3, with "+2" before and "+1"
    // after.
    First = Last = FActiveChip >= 0 ? static_cast<size_t>(FActiveChip) : 0;
    for (;;)
      if (Last + 1 < N && RunWidth(First, Last + 1) <= Room)
        ++Last;
      else if (First > 0 && RunWidth(First - 1, Last) <= Room)
        --First;
      else
        break;
  }
  for (size_t I = 0; I < N; ++I) SetExistsIfChanged(FChips[I], First <= I && I <= Last);
  // The trials above leave the counts of the last range they tried, which may be a rejected one.
  // Measuring once more writes the counts of the range chosen.
  More(FMoreBefore, First);
  More(FMoreAfter, N - 1 - Last);
  SetExistsIfChanged(FMoreBefore, First > 0);
  SetExistsIfChanged(FMoreAfter, Last + 1 < N);
}

void THud::UpdateUnitCard(TBattle& Battle, TTacticalUnit& Unit) {
  const TCharacter& C = *Unit.Character;
  // May be null; the archetype lookup below allows for that and falls back to the bare race key.
  const TDorvekDB* Db = DorvekDB();

  const TTavrelColor Frame = MixToward(TBattle::TeamColor(Unit.Team), HudChipDark, 0.5f);
  if (!TVector4::PerfectlyEquals(PortraitFrame->Color(), Frame)) PortraitFrame->SetColor(Frame);
  const std::string PortraitFile = PortraitUrl(C.Portrait);
  // A portrait is used only if its file exists. Otherwise the silhouette is taken, and if that is
  // missing as well, an empty address.
  const bool HasPortrait = !PortraitFile.empty() && UriExists(PortraitFile) == uxFile;
  const std::string Wanted = HasPortrait                                ? PortraitFile
                             : UriExists(HudSilhouetteUrl) == uxFile ? std::string(HudSilhouetteUrl)
                                                                      : std::string();
  // Loading happens only on a change of address. A picture that cannot be read is logged and the
  // refresh goes on, so a bad image does not cost the player the rest of the card.
  if (Portrait->Url() != Wanted) {
    try {
      Portrait->SetUrl(Wanted);
    } catch (const std::exception& E) {
      LogWarning("Hud", Format("Cannot read the portrait \"%s\": %s", Wanted, E.what()));
    }
  }
  // White leaves a real portrait's colours as they are; the silhouette gets a slight blue tint.
  const TTavrelColor Tint = HasPortrait ? TTavrelColor{1, 1, 1, 1} : TTavrelColor{0.85f, 0.9f, 1, 0.9f};
  if (!TVector4::PerfectlyEquals(Portrait->Color(), Tint)) Portrait->SetColor(Tint);
  // Width and height change together, 96 by 120 for a portrait and 76 by 114 otherwise, so
  // comparing the width is enough.
  if (Portrait->Width() != (HasPortrait ? 96.0f : 76.0f)) {
    Portrait->SetWidth(HasPortrait ? 96.0f : 76.0f);
    Portrait->SetHeight(HasPortrait ? 120.0f : 114.0f);
  }

  SetCaptionIfChanged(NameLabel, ShortUnitName(Unit, Battle));

  const TArchetypeDef* Archetype = Db ? Db->FindArchetype(C.Archetype) : nullptr;
  if (Archetype) {
    // A race the database does not know is shown by its key.
    const TRaceDef* Race = Db->FindRace(C.Race);
    FScratch = (Race ? Race->Name : C.Race) + ", " + Archetype->Name;
  } else {
    FScratch = C.Race;
  }
  FScratch += Format("  ·  %s, %s", HudTableName(HudStanceNames, Unit.Stance), HudTableName(HudFacingNames, Unit.Facing));
  if (&Unit != Battle.CurrentUnit) FScratch += "  ·  jen prohlížení";
  SetCaptionIfChanged(DetailLabel, FScratch);

  SetBar(LifeBar, LifeFill, static_cast<float>(C.Hp), static_cast<float>(C.MaxHp));
  SetCaptionIfChanged(LifeText, Format("%d / %d", C.Hp, C.MaxHp));

  const int32_t PerRound = C.AbpPerRound();
  FScratch.clear();
  // The pips depend on the unit, its allowance per round and its pool; they are rebuilt only when
  // one of these changes.
  HudAppendIdentity(FScratch, &Unit);
  FScratch += ',';
  HudAppendNumber(FScratch, PerRound);
  FScratch += ',';
  HudAppendNumber(FScratch, C.AbpPool);
  if (FScratch != PipSignature) {
    PipSignature = FScratch;
    ClearChildren(AbpPips);
    // One pip per point of the allowance or of the pool, whichever is larger, up to nine. With 4
    // per round and a pool of 6 there are four blue pips and two gold; with a pool of 2, two blue
    // and two dark. A pool in debt leaves all of them dark.
    const int32_t Count = std::min(9, std::max(C.AbpPool, PerRound));
    for (int32_t I = 1; I <= Count; ++I) {
      auto* Pip = new TTavrelRectangleControl(StripOwner);
      Pip->SetWidth(14);
      Pip->SetHeight(14);
      Pip->SetColor(I > PerRound             ? HudGold
                    : I <= C.AbpPool         ? TTavrelColor{0.3f, 0.6f, 1, 1}
                                             : TTavrelColor{0.16f, 0.2f, 0.3f, 1});
      AbpPips->InsertFront(Pip);
    }
  }
  SetCaptionIfChanged(AbpText, !Battle.Combat    ? std::string(ExplorationAbpText)
                               : C.AbpPool < 0 ? Format("%d / %d (dluh)", C.AbpPool, PerRound)
                                               : Format("%d / %d", C.AbpPool, PerRound));

  SetBar(FbuBar, FbuFill, static_cast<float>(C.Fbu), static_cast<float>(C.MaxFbu));
  SetCaptionIfChanged(FbuText, Format("%d / %d", C.Fbu, C.MaxFbu));
  SetBar(PbuBar, PbuFill, static_cast<float>(C.Pbu), static_cast<float>(C.MaxPbu));
  SetCaptionIfChanged(PbuText, Format("%d / %d", C.Pbu, C.MaxPbu));

  // Collects whether a text of the bottom row has changed. Its parts are placed by measured
  // widths, so the row is laid out again only then.
  bool RowChanged = false;
  const auto SetRowText = [&RowChanged](TTavrelLabel* Label, const std::string& Text) {
    if (Label->Caption() == Text) return;
    Label->SetCaption(Text);
    RowChanged = true;
  };
  SetRowText(PositionText, Format("Pozice: [%d,%d] patro %d", Unit.X, Unit.Y, Unit.Floor + 1));
  SetRowText(WeightText, Format("Hmotnost: %.1f / %.0f kg", static_cast<double>(C.CarriedWeight()),
                                static_cast<double>(C.LightLoadLimit())));
  const int32_t Load = C.LoadLevel();
  // Only the colour varies here, which moves nothing, so it does not count as a change of the row.
  SetLabelColour(WeightText, Load == 1 ? HudFbuFill : Load == 2 ? HudLifeFill : HudMainText);

  FScratch.clear();
  // The wounds are indexed by the 2k6 roll itself, hence 2 to 12. A value of 1 is not listed.
  for (int32_t Roll = 2; Roll <= 12; ++Roll)
    if (C.Wounds[Roll] > 1) {
      FScratch += HitLocationDisplayName(Roll);
      FScratch += "  ";
    }
  // Both insertions go to the front, so the one made last comes first: a unit with both states
  // reads "BĚŽÍ" before "VYŘAZEN", ahead of the wounded places.
  if (C.Incapacitated) FScratch.insert(0, ByGender(&C, "VYŘAZEN  ", "VYŘAZENA  "));
  if (C.Running) FScratch.insert(0, "BĚŽÍ  ");
  // FWoundsText keeps the whole text. The label may show a shortened one, so comparing with its
  // caption would report a change at every refresh.
  if (FScratch != FWoundsText) {
    FWoundsText = FScratch;
    RowChanged = true;
  }
  SetExistsIfChanged(WoundsLabel, !FWoundsText.empty());
  if (RowChanged) PlaceCardBottomRow();
}

void THud::PlaceCardBottomRow() {
  // The position under the portrait; the wounds right after it, cut to what leaves room for the
  // load at the card's right edge; the load at its own place or after the wounds.
  const float AfterPosition = 30 + PositionText->EffectiveWidth() + 8;
  // The load normally starts at 240 and moves right only when the texts before it need the space.
  float LoadLeft = std::max(240.0f, AfterPosition);
  if (!FWoundsText.empty()) {
    const float Left = std::max(122.0f, AfterPosition);
    // Subtracts the card's right margin, the gap, the 18 units the icon takes before the weight,
    // and the weight itself. For a card 460 wide, wounds starting at 168 and a weight 110 wide,
    // the room is 146. Wounds that fill it put the load at 322 and the weight at 340, ending at
    // 450, exactly the margin.
    const float Room = UnitCard->Width() - 10 - Left - 8 - 18 - WeightText->EffectiveWidth();
    // Fitted from the whole text, so words cut earlier come back when the room grows.
    FitCaption(WoundsLabel, FWoundsText, Room);
    PlaceLeftTop(WoundsLabel, Left, 134);
    LoadLeft = std::max(LoadLeft, Left + WoundsLabel->EffectiveWidth() + 8);
  }
  if (LoadIcon) PlaceLeftTop(LoadIcon, LoadLeft, 134);
  PlaceLeftTop(WeightText, LoadLeft + 18, 134);
}

// -- the second half: the command buttons and the choice panels

void THud::UpdateButtons(TBattle& Battle, TTacticalUnit& Unit) {
  TCharacter& C = *Unit.Character;
  const bool Running = C.Running;
  const bool KnockedOut = C.Incapacitated;
  const auto CanPay = [&C](int32_t N) { return C.CanSpendAbp(N); };
  const TDorvekDB* Db = DorvekDB();
  // Starts with a line break, so the attack preview stands on a line of its own below the hint.
  const auto Preview = [&C](TAttackMode Mode) { return "\r\n" + AttackPreviewText(C, Mode); };

  if (THudButton* B = FindButton("shoot")) {
    // Mode 0 means the unit has nothing to shoot with. The button then shows the generic icon
    // without numbers, and a hint that says so.
    const int32_t Mode = Battle.ShootModeFor(&Unit);
    const int32_t Cost = Battle.ActionAbpCost(1);
    SetButtonEnabled(B, Mode != 0 && CanPay(Cost) && !Running);
    if (Mode == 0) {
      SetButtonImage(B, UiIconUrl("shoot"), false);
      HudSetCountAndCost(B, "", "");
      B->Hint = "Střelba [1] – žádná střelná zbraň";
    } else {
      const auto M = static_cast<TAttackMode>(Mode);
      TInventoryItem* W = WeaponForMode(C, M);
      // For a firearm the count is the rounds loaded; for another shooting weapon it is the
      // matching ammunition carried, and "0" when there is none.
      std::string Count = "0";
      if (W && W->Def && W->Def->Kind == ikFirearm) {
        Count = HudNumber(W->Rounds);
      } else if (W) {
        if (const TInventoryItem* A = C.FindAmmoFor(W)) Count = HudNumber(A->Count);
      }
      HudSetCountAndCost(B, HudNumber(Cost), Count);
      if (W && W->Def) SetButtonImage(B, W->Def->IconUrl(), true);
      B->Hint = "Střelba: " + (W && W->Def ? W->Def->Name : std::string()) + " [1]";
      if (W && W->Def && W->Def->Kind == ikFirearm && !W->LoadedAmmo.empty() && Db)
        if (const TItemDef* Ammo = Db->FindItem(W->LoadedAmmo))
          B->Hint += Format(" – nabito %s %d ks", Ammo->Name, W->Rounds);
      B->Hint += Preview(M);
    }
  }

  if (THudButton* B = FindButton("melee")) {
    const int32_t Cost = Battle.ActionAbpCost(2);
    // No weapon is required: bare hands are a valid attack, so only the points and running decide.
    SetButtonEnabled(B, CanPay(Cost) && !Running);
    HudSetCountAndCost(B, HudNumber(Cost), "");
    TInventoryItem* W = WeaponForMode(C, amMelee);
    if (W && W->Def) {
      SetButtonImage(B, W->Def->IconUrl(), true);
      B->Hint = "Boj zblízka: " + W->Def->Name + " [2]";
    } else {
      SetButtonImage(B, UiIconUrl("melee"), false);
      B->Hint = "Boj zblízka beze zbraně [2]";
    }
    B->Hint += Preview(amMelee);
  }

  if (THudButton* B = FindButton("reload")) {
    TInventoryItem* F = WeaponForMode(C, amFirearm);
    TInventoryItem* A = F ? C.FindAmmoFor(F) : nullptr;
    bool Enabled = false;
    if (!Running && F && F->Def) {
      // Room is judged by the first magazine size; a weapon that lists none always has room. With
      // 30 of 30 rounds loaded, reloading is off.
      const bool Room = F->Def->Magazines.empty() || F->Rounds < F->Def->Magazines.front();
      // Clearing a jam costs 2 and needs neither ammunition nor room, so a jammed full weapon
      // still enables the button. The cost label below makes the same distinction.
      Enabled = (F->Jammed && CanPay(2)) || (A && Room && CanPay(ReloadAbpCost(F->Def)));
    }
    SetButtonEnabled(B, Enabled);
    if (!F || !F->Def) {
      SetButtonImage(B, UiIconUrl("reload"), false);
      HudSetCountAndCost(B, "", "");
      B->Hint = "Nabít [Z] – žádná palná zbraň";
    } else {
      HudSetCountAndCost(B, F->Jammed ? std::string("2") : HudNumber(ReloadAbpCost(F->Def)),
                      A ? HudNumber(A->Count) : std::string("0"));
      if (!A || !A->Def) {
        SetButtonImage(B, UiIconUrl("reload"), false);
        B->Hint = "Nabít [Z] – žádné střelivo";
      } else {
        SetButtonImage(B, A->Def->IconUrl(), true);
        B->Hint = Format("Nabít %s (%s v batohu %d) [Z]", ItemAccusative(*F->Def), A->Def->Name, A->Count);
      }
      // Comes last on purpose: a jam has to be cleared first, so its hint replaces whichever
      // ammunition hint was set above.
      if (F->Jammed) B->Hint = "Odstranit závadu zbraně [Z]";
    }
  }

  {
    // Both throw buttons are filled by asking the battle for its item with the flag switched each
    // way. The player's own choice is kept here and must be put back after the loop, or a mere
    // refresh would change what gets thrown.
    const bool Saved = Battle.ThrowWeapon;
    for (int32_t K = 0; K < 2; ++K) {
      THudButton* B = FindButton(K == 0 ? "throw" : "throwweapon");
      if (!B) continue;
      Battle.ThrowWeapon = K == 1;
      TInventoryItem* I = Battle.ItemToThrow();
      SetButtonEnabled(B, I && I->Def && CanPay(I->Def->Abp) && !Running);
      if (!I || !I->Def) {
        SetButtonImage(B, UiIconUrl(K == 0 ? "throw" : "throwknife"), false);
        HudSetCountAndCost(B, "", "");
        B->Hint = K == 0 ? "Hod [3] – žádný granát ani plošný předmět" : "Hod vrhací zbraní – žádná v ruce ani na opasku";
      } else {
        HudSetCountAndCost(B, HudNumber(I->Def->Abp), HudNumber(I->Count));
        SetButtonImage(B, I->Def->IconUrl(), true);
        B->Hint = K == 0 ? "Hod: " + I->Def->Name + " [3]" : "Hod vrhací zbraní: " + I->Def->Name + Preview(amThrown);
      }
      // Compares with the saved choice, as the flag itself holds the loop's value here. In throw
      // mode with the flag off, only the first button is pressed.
      HudSetPressed(B->Button, Battle.ActionMode == 3 && (K == 1) == Saved);
    }
    Battle.ThrowWeapon = Saved;
  }

  if (THudButton* B = FindButton("item")) {
    TInventoryItem* U = Battle.ItemToUse();
    const int32_t Cost = Battle.ActionAbpCost(4);
    SetButtonEnabled(B, U && U->Def && CanPay(Cost) && !Running);
    if (!U || !U->Def) {
      SetButtonImage(B, UiIconUrl("item"), false);
      HudSetCountAndCost(B, "", "");
      B->Hint = "Použít předmět [4] – žádná pomůcka ani lektvar";
    } else {
      SetButtonImage(B, U->Def->IconUrl(), true);
      // Tools show the charges left, other items how many there are.
      HudSetCountAndCost(B, HudNumber(Cost), HudNumber(U->Def->Kind == ikTool ? U->Charges : U->Count));
      B->Hint = "Použít: " + U->Def->Name + " na sebe nebo souseda [4]";
      if (U->Slot == SlotPack) B->Hint += " (z batohu +2 ABP)";
    }
  }

  if (THudButton* B = FindButton("spell")) {
    const TSpellDef* S = Battle.SelectedSpell();
    SetButtonEnabled(B, S && CanPay(SpellAbpCost(C, *S)) && !Running);
    if (!S) {
      SetButtonImage(B, UiIconUrl("spell"), false);
      SetCaptionIfChanged(B->CostLabel, "");
      B->Hint = "Kouzlo [6] – postava žádné nezná";
    } else {
      // Both prices in one label: a spell for 3 ABP and 2 PBU reads "3+2P".
      SetCaptionIfChanged(B->CostLabel, Format("%d+%dP", SpellAbpCost(C, *S), SpellPbuCost(C, *S)));
      SetButtonImage(B, S->IconUrl(), true);
      B->Hint = "Seslat: " + S->Name + " [6]  (J přepíná kouzla)";
    }
  }

  if (THudButton* B = FindButton("interact")) {
    SetButtonEnabled(B, CanPay(1) && !Running);
    SetCaptionIfChanged(B->CostLabel, "1");
  }
  if (THudButton* B = FindButton("aim")) {
    SetButtonEnabled(B, !Running);
    HudSetPressed(B->Button, Battle.Aimed != 0);
  }
  if (THudButton* B = FindButton("burst")) {
    SetButtonEnabled(B, (Battle.AttackModesOf(&Unit) & 16u) != 0 && !Running);
    // A burst size below 1 is shown as 1.
    HudSetCountAndCost(B, "", Battle.BurstSize >= 1 ? HudNumber(Battle.BurstSize) : std::string("1"));
    HudSetPressed(B->Button, Battle.BurstEnabled());
  }
  if (THudButton* B = FindButton("run")) {
    // A running unit can always stop. Starting needs a unit that has not acted, has at least one
    // point, stands, has working legs and is not knocked out.
    SetButtonEnabled(B, Running || (!C.Acted && C.AbpPool >= 1 && Unit.Stance == 0 && !C.LegDisabled() && !KnockedOut));
    SetCaptionIfChanged(B->CostLabel, "¼");
    HudSetPressed(B->Button, Running);
  }
  for (const char* Turn : {"turnleft", "turnright"})
    if (THudButton* B = FindButton(Turn)) {
      SetButtonEnabled(B, !Running && !KnockedOut);
      SetCaptionIfChanged(B->CostLabel, "");
    }
  if (THudButton* B = FindButton("cover")) {
    int32_t Dir = 0;
    // Without a grid no cover counts as near. The direction is required by the call but not used
    // here.
    const bool CoverNear = Battle.Grid && BestCoverDirection(*Battle.Grid, Unit, Dir) != 0;
    // Leaving cover asks for no points, while taking it needs an obstacle nearby and one point.
    SetButtonEnabled(B, !Running && (Unit.InCover || (CoverNear && CanPay(1))));
    SetCaptionIfChanged(B->CostLabel, "1");
    HudSetPressed(B->Button, Unit.InCover);
    B->Hint = Unit.InCover ? "Opustit krytí [B]" : "Krýt se u překážky [B]";
  }
  // The position in the list is the stance number, which the loop below relies on.
  static const char* const StanceCommands[] = {"stand", "kneel", "prone"};
  for (int32_t T = 0; T < 3; ++T)
    if (THudButton* B = FindButton(StanceCommands[T])) {
      // One point per step between stances: from standing to prone is 2, from kneeling to either
      // is 1. The present stance gives 0, and its button is pressed but disabled.
      const int32_t Cost = std::abs(T - Unit.Stance);
      SetButtonEnabled(B, Unit.Stance != T && !KnockedOut && !Running && CanPay(Cost));
      SetCaptionIfChanged(B->CostLabel, HudNumber(Cost));
      HudSetPressed(B->Button, Unit.Stance == T);
    }
  if (THudButton* B = FindButton("swap")) {
    // Swapping needs a melee or throwing weapon that is in the pack or on the belt, not merely one
    // in the hands.
    const bool Spare = std::any_of(C.Inventory.begin(), C.Inventory.end(), [](const auto& I) {
      return I->Def && (I->Def->Kind == ikMelee || I->Def->Kind == ikThrown) &&
             (I->Slot == SlotPack || I->Slot == SlotBelt);
    });
    SetButtonEnabled(B, Spare && CanPay(2) && !Running);
    SetCaptionIfChanged(B->CostLabel, "2");
  }
  if (THudButton* B = FindButton("inventory")) SetButtonEnabled(B, true);
  if (THudButton* B = FindButton("loot")) {
    size_t Total = 0;
    // Adds up the entries of all containers near the unit; the button is off when they are all
    // empty.
    for (const TMapObject* O : Battle.NearbyContainers(&Unit)) Total += O->Items.size();
    SetButtonEnabled(B, Total > 0);
    HudSetCountAndCost(B, "2", Total > 0 ? HudNumber(static_cast<int32_t>(Total)) : std::string());
  }
  if (THudButton* B = FindButton("search")) {
    SetButtonEnabled(B, CanPay(2) && !Running);
    SetCaptionIfChanged(B->CostLabel, "2");
  }
  if (THudButton* B = FindButton("luck")) {
    SetButtonEnabled(B, C.Luck > 0);
    HudSetPressed(B->Button, Battle.AutoLuck);
  }
  // Asked once and used twice: for the button that opens the feints and for the three choices of
  // the panel below, so the two agree.
  const bool Disarm = CanUseFeint(&C, "disarm");
  const bool Twin = CanUseFeint(&C, "twin");
  const bool Brace = CanUseFeint(&C, "brace");
  if (THudButton* B = FindButton("feint")) {
    SetButtonEnabled(B, Disarm || Twin || Brace);
    HudSetPressed(B->Button, !Battle.PendingFeint.empty());
  }
  const bool AITurn = Battle.IsAITurn();
  if (THudButton* B = FindButton("endturn")) SetButtonEnabled(B, Battle.Combat);
  // Ending the whole team's turn is refused during a computer turn; ending a single turn and
  // skipping ask only for combat.
  if (THudButton* B = FindButton("endteam")) SetButtonEnabled(B, Battle.Combat && !AITurn);
  if (THudButton* B = FindButton("skip")) SetButtonEnabled(B, Battle.Combat);
  if (THudButton* B = FindButton("combat")) HudSetPressed(B->Button, Battle.Combat);
  if (THudButton* B = FindButton("party")) {
    SetButtonEnabled(B, !Battle.Combat);
    HudSetPressed(B->Button, Battle.PartySize() > 0);
  }

  // The feint panel.
  HudSetChoiceCaption(FeintButtons[0],
                   Disarm ? Format("Vyražení zbraně: útok zblízka bez zranění, o %d víc než obrana = zbraň na zem (+%d "
                                   "ABP)",
                                   3, 1)
                          : std::string("Vyražení zbraně – Tupé zbraně od 5. úrovně, jiná zbraň nablízko od 6. úrovně"));
  HudSetChoiceEnabled(FeintButtons[0], Disarm);
  HudSetPressed(FeintButtons[0], Battle.PendingFeint == "disarm");
  HudSetChoiceCaption(FeintButtons[1],
                   Twin ? Format("Útok na dva: druhý protivník vedle dostane ránu taky, bonus napůl (+%d ABP)", 1)
                        : std::string("Útok na dva – Boj dvěma zbraněmi od 6. úrovně a dvě zbraně v rukou"));
  HudSetChoiceEnabled(FeintButtons[1], Twin);
  HudSetPressed(FeintButtons[1], Battle.PendingFeint == "twin");
  HudSetChoiceCaption(FeintButtons[2],
                   Brace ? std::string("Opřít dřevec: šelma, která přiběhne, dostane první ránu, bonus zbraně ×2 (1 ABP)")
                         : std::string("Opřít dřevec – dřevcová zbraň a Dřevcové zbraně od 4. úrovně"));
  HudSetChoiceEnabled(FeintButtons[2], Brace);
  // Bracing shows as a status on the character itself, unlike the other two feints, which wait in
  // PendingFeint for the next attack.
  HudSetPressed(FeintButtons[2], C.HasStatus("brace"));
  SetCaptionIfChanged(FeintCaption,
                      "Finty dovedností (pravidla 4.3). Vyražení a útok na dva platí pro příští útok zblízka – po volbě "
                      "klikni na nepřítele.");

  // A button's index is the roll it aims at, with 0 for an unaimed shot, so exactly the index
  // equal to Aimed is pressed. Slots without a button are skipped.
  for (size_t I = 0; I < AimButtons.size(); ++I)
    if (AimButtons[I]) HudSetPressed(AimButtons[I], static_cast<int32_t>(I) == Battle.Aimed);

  // Mode 3, throwing, is left out because its two buttons were set above together with the choice
  // of what is thrown.
  static const struct {
    const char* Command;
    int32_t Mode;
  } ModeButtons[] = {{"shoot", 1}, {"melee", 2}, {"item", 4}, {"interact", 5}, {"spell", 6}};
  // Reads the enabled state set earlier in this method, so it has to follow those blocks: a
  // command that has become unavailable does not stay pressed although its mode is still selected.
  for (const auto& M : ModeButtons)
    if (THudButton* B = FindButton(M.Command))
      HudSetPressed(B->Button, Battle.ActionMode == M.Mode && B->Button->Enabled());
  if (AITurn) HideAimPanel();
}

// Fills the captions of the aimed-shot choices: penalties without a target, chances to hit with
// one.
void THud::ShowAimedShotPanel(TBattle& Battle, TTacticalUnit* Target) {
  FitAimButtons();
  for (int32_t I = 0; I < static_cast<int32_t>(AimButtons.size()); ++I) {
    TTavrelButton* B = AimButtons[static_cast<size_t>(I)];
    // Index 0 is the unaimed shot and 2 to 12 are the rolls of two dice; 1 cannot be rolled and
    // has no choice.
    if (!B || I == 1) continue;
    const std::string Name = I == 0 ? std::string("Nemířený") : HitLocationDisplayName(I);
    if (!Target) {
      HudSetChoiceCaption(B, I == 0 ? Name : AimLocationCaption(I));
      HudSetChoiceEnabled(B, true);
      continue;
    }
    // A negative chance means the place cannot be aimed at: it shows a dash and is disabled. The
    // unaimed choice stays enabled even then, so the player can always go back to it.
    const int32_t Chance = Battle.AimedShotChance(Target, I);
    if (Chance < 0) {
      HudSetChoiceCaption(B, Name + " —");
      HudSetChoiceEnabled(B, I == 0);
    } else {
      HudSetChoiceCaption(B, Format("%s %d %%", Name, Chance));
      HudSetChoiceEnabled(B, true);
    }
  }
  SetCaptionIfChanged(AimCaption,
                      Target ? Format("Šance zásahu na %s podle zacílené plochy (— = plocha krytá nebo nelze mířit).",
                                      Target->DisplayName())
                             : std::string("Mířený zásah: trup −2, končetiny −4, hlava / krk / genitálie −6 (snižuje "
                                           "dovednost Míření). Najeď myší na nepřítele a uvidíš šanci pro každou "
                                           "plochu."));
}

// Makes all aim buttons as wide as the longest caption needs and widens the panel to match. A call
// before the buttons are on a screen changes nothing, and a later one does the work.
void THud::FitAimButtons() {
  TTavrelButton* Probe = AimButtons[0];
  if (!Probe || !Probe->Container()) return;  // measured once the buttons are on a screen
  TTavrelAbstractFont* F = Probe->GetFont();
  // The text is measured in scaled pixels while widths are set in unscaled units. A widest caption
  // of 180 at scale 1.5 is 120 units, plus 12 of margin gives 132.
  const float S = Probe->UIScale();
  if (!F || S <= 0) return;
  float Widest = F->TextWidth("Nemířený");
  // Measured with 100 %, the longest chance, so the buttons do not change width as the player
  // moves from target to target.
  for (int32_t I = 2; I < static_cast<int32_t>(AimButtons.size()); ++I)
    Widest = std::max(Widest, F->TextWidth(Format("%s %d %%", HitLocationDisplayName(I), 100)));
  // Six units of room at either side of the caption.
  const float Width = std::max(108.0f, std::ceil(Widest / S + 12));
  if (Width == AimButtonWidth) return;
  AimButtonWidth = Width;
  for (TTavrelButton* B : AimButtons)
    if (B) B->SetWidth(Width);
  // Panel and caption grow by four times what a button gains over 108: at a width of 132 the panel
  // becomes 566 and the caption may take 546.
  AimPanel->SetWidth(470 + 4 * (Width - 108));
  AimCaption->SetMaxWidth(450 + 4 * (Width - 108));
}

}  // namespace quillan
