// The team set-up view: the era palettes, the arrangement of the screen, its refresh, resizing,
// keys, the screenshot option and the countdown through the loading screen into the battle.
#include <algorithm>
#include <array>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "files/TavrelUriUtils.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameMapGen.h"
#include "game/rules/DorvekGrammar.h"
#include "game/views/GameLoading.h"
#include "game/views/GameStartOptions.h"
#include "game/views/GameViewMain.h"
#include "game/views/GameViewSetup.h"
#include "math/TavrelBorder.h"
#include "ui/TavrelKeysMouse.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIEdits.h"
#include "ui/TavrelUIGroups.h"
#include "ui/TavrelUIImageControl.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIScrollView.h"
#include "ui/TavrelUIShapes.h"

namespace quillan {

using namespace tavrel;

namespace {

// Alpha is fixed at 1, so the palette colours are opaque; see-through tints are written out where
// they are used.
constexpr TTavrelColor ScreenRgb(float R, float G, float B) { return TTavrelColor{R, G, B, 1}; }

// Rows are picked by era number, 0 to 3, in SetupPalette. The colours are given by position, so
// their order must follow the fields of TSetupPalette. The last two colours are the same in all
// four rows.
const std::array<TSetupPalette, 4> ScreenPalettes = {{
    {ScreenRgb(0.09f, 0.07f, 0.05f), ScreenRgb(0.15f, 0.12f, 0.09f), ScreenRgb(0.19f, 0.15f, 0.11f),
     ScreenRgb(0.24f, 0.2f, 0.14f), ScreenRgb(0.72f, 0.56f, 0.28f), ScreenRgb(0.98f, 0.82f, 0.42f),
     ScreenRgb(0.92f, 0.92f, 0.94f), ScreenRgb(0.62f, 0.65f, 0.7f)},
    {ScreenRgb(0.07f, 0.07f, 0.08f), ScreenRgb(0.13f, 0.14f, 0.16f), ScreenRgb(0.17f, 0.18f, 0.21f),
     ScreenRgb(0.22f, 0.23f, 0.27f), ScreenRgb(0.58f, 0.62f, 0.68f), ScreenRgb(0.88f, 0.9f, 0.95f),
     ScreenRgb(0.92f, 0.92f, 0.94f), ScreenRgb(0.62f, 0.65f, 0.7f)},
    {ScreenRgb(0.05f, 0.07f, 0.1f), ScreenRgb(0.09f, 0.12f, 0.17f), ScreenRgb(0.12f, 0.16f, 0.22f),
     ScreenRgb(0.15f, 0.2f, 0.28f), ScreenRgb(0.3f, 0.52f, 0.8f), ScreenRgb(0.55f, 0.78f, 1),
     ScreenRgb(0.92f, 0.92f, 0.94f), ScreenRgb(0.62f, 0.65f, 0.7f)},
    {ScreenRgb(0.04f, 0.08f, 0.09f), ScreenRgb(0.07f, 0.13f, 0.15f), ScreenRgb(0.09f, 0.17f, 0.19f),
     ScreenRgb(0.12f, 0.22f, 0.25f), ScreenRgb(0.2f, 0.75f, 0.7f), ScreenRgb(0.45f, 0.95f, 0.9f),
     ScreenRgb(0.92f, 0.92f, 0.94f), ScreenRgb(0.62f, 0.65f, 0.7f)},
}};

// Blends each channel, alpha included, in a straight line: T = 0 gives A and T = 1 gives B. T is
// not clamped. Example: red 0.24 mixed with white at 0.3 gives 0.24 + 0.76 * 0.3 = 0.468.
TTavrelColor ScreenMix(const TTavrelColor& A, const TTavrelColor& B, float T) {
  TTavrelColor R;
  for (int I = 0; I < 4; ++I) R[I] = A[I] + (B[I] - A[I]) * T;
  return R;
}

// An empty address, a result other than uxFile and a standard exception during the lookup all
// count as "no picture". Callers can therefore fall back to another image or leave the icon out,
// and a bad address does not stop the screen from being built.
bool ScreenFileExists(const std::string& Url) {
  if (Url.empty()) return false;
  try {
    return UriExists(Url) == uxFile;
  } catch (const std::exception&) {
    return false;
  }
}

// Takes Top as a distance down from the parent's top edge. The sign is turned because anchor
// offsets grow upwards, which is also why direct vpTop anchors in this code use negative numbers
// and vpBottom ones positive.
void ScreenPlace(TTavrelUserInterface* C, float Left, float Top) {
  C->AnchorHorizontal(hpLeft, Left);
  C->AnchorVertical(vpTop, -Top);
}

}  // namespace

// An era outside the table falls to the nearest end, so -1 reads row 0 and 7 reads row 3. The
// reference points into the constant table and stays valid.
const TSetupPalette& SetupPalette(int32_t Era) { return ScreenPalettes[static_cast<size_t>(std::clamp(Era, 0, 3))]; }

// ---------------------------------------------------------------------------------------------
// Making controls

TTavrelButton* TViewSetup::MakeButton(TTavrelUserInterface* Parent, const std::string& Caption, float FontSize,
                                      int64_t Tag, const TNotifyEvent& Click) {
  // The colours are copied from FPalette at this moment, so a button keeps them if the palette
  // changes later; a new era therefore needs BuildScreen. Tag carries the number that the refresh
  // code reads back, such as an era, a tier index or a member index.
  auto* B = new TTavrelButton(MakeOwner());
  B->SetCaption(Caption);
  B->SetFontSize(FontSize);
  B->SetTag(Tag);
  B->CustomBackground = true;
  B->SetCustomColorNormal(FPalette.Box);
  B->SetCustomColorFocused(ScreenMix(FPalette.Box, TTavrelColor{1, 1, 1, 1}, 0.3f));
  B->SetCustomColorPressed(ScreenMix(FPalette.Box, FPalette.Border, 0.6f));
  B->SetCustomColorDisabled(FPalette.DarkPanel);
  B->CustomTextColorUse = true;
  B->CustomTextColor = FPalette.Text;
  B->SetPaddingHorizontal(10);
  B->SetPaddingVertical(5);
  B->OnClick = Click;
  // With a null Parent the button is still made and owned, but the caller has to insert it.
  if (Parent) Parent->InsertFront(B);
  return B;
}

TTavrelRectangleControl* TViewSetup::MakeRect(TTavrelUserInterface* Parent, float Left, float Top, float Width,
                                              float Height, const TTavrelColor& Colour) {
  auto* R = new TTavrelRectangleControl(MakeOwner());
  R->SetWidth(Width);
  R->SetHeight(Height);
  R->SetColor(Colour);
  ScreenPlace(R, Left, Top);
  if (Parent) Parent->InsertFront(R);
  return R;
}

TTavrelLabel* TViewSetup::MakeLabel(TTavrelUserInterface* Parent, const std::string& Caption, float FontSize,
                                    const TTavrelColor& Colour) {
  auto* L = new TTavrelLabel(MakeOwner());
  L->SetCaption(Caption);
  L->SetFontSize(FontSize);
  L->SetColor(Colour);
  if (Parent) Parent->InsertFront(L);
  return L;
}

TTavrelImageControl* TViewSetup::MakeImage(TTavrelUserInterface* Parent, float Width, float Height) {
  auto* I = new TTavrelImageControl(MakeOwner());
  // With stretching on, the picture fills the width and height given here instead of taking the
  // size of its file, so pictures of differing sizes fit the same frame.
  I->SetStretch(true);
  I->SetWidth(Width);
  I->SetHeight(Height);
  if (Parent) Parent->InsertFront(I);
  return I;
}

void TViewSetup::DiscardOwner(TComponent* Owner) {
  if (!Owner) return;
  // The controls may be running a handler of theirs (the era button rebuilds the screen from its
  // own click): they leave the screen now and are freed at the next update.
  for (int I = Owner->ComponentCount() - 1; I >= 0; --I) {
    auto* C = dynamic_cast<TTavrelUserInterface*>(Owner->Components(I));
    // Just the outermost controls are taken out: those whose parent belongs to another owner. A
    // control whose parent is in the same set stays attached and leaves the screen together with
    // it.
    if (C && C->Parent() && C->Parent()->Owner() != Owner) C->Parent()->RemoveChild(C);
  }
  // The set may belong to FPage, as FCardColumnOwner does, and FPage can itself be discarded
  // before the next update. Moving the set to the stop-time owner separates its life from the
  // page's while it waits in FDiscarded.
  if (TComponent* Was = Owner->Owner()) Was->RemoveComponent(Owner);
  GetFreeAtStop()->InsertComponent(Owner);
  FDiscarded.push_back(Owner);
}

void TViewSetup::FreeDiscarded() {
  std::vector<TComponent*> List;
  // The list is emptied before anything is deleted, so a set discarded while these are being
  // destroyed goes into the fresh FDiscarded and does not disturb this loop.
  List.swap(FDiscarded);
  for (TComponent* C : List) delete C;
}

// ---------------------------------------------------------------------------------------------
// The screen

void TViewSetup::ApplyEraPalette() { FPalette = SetupPalette(StartOptions().Era); }

// Throws the whole screen away and builds it again in the current era's colours. Captions,
// pictures and pressed states are mostly left empty here, so RefreshAll has to follow for the
// screen to show the team. The popup and the drag end first, while the controls they may refer to
// are still in place.
void TViewSetup::BuildScreen() {
  ClosePopup();
  EndDrag();
  DiscardOwner(FPage);
  FPage = nullptr;
  // FCardColumnOwner is created under FPage, so the old page takes it along when freed. These
  // pointers are cleared, not discarded one by one, so that no later refresh reaches into the old
  // page.
  FSkillsOwner = FCardsOwner = FCardColumnOwner = FStatRowsOwner = FTabsOwner = nullptr;
  FSkillsPanel = nullptr;
  FSlotBoxes.clear();
  FCards.clear();
  FEraButtons.clear();
  FLevelButtons.clear();
  FTabButtons.clear();
  FHoverBox = nullptr;
  FTopItems.clear();
  // Must come before the first control is made, since the Make methods and the builders read
  // FPalette as they go.
  ApplyEraPalette();
  FPage = new TComponent(GetFreeAtStop());

  // Each control is inserted in front of the earlier ones, so the background has to come first.
  // FDragImage is made last for the same reason: the dragged item must show above the panels.
  auto* Back = MakeRect(this, 0, 0, 0, 0, FPalette.Background);
  Back->SetFullSize(true);
  BuildTopBar();
  FStatusLabel = MakeLabel(this, FStatus, 14, FPalette.Accent);
  ScreenPlace(FStatusLabel, 16, 46);

  FMemberColumn = MakeRect(this, 12, 66, 80, 820, FPalette.Panel);
  BuildMemberPanel();
  BuildCataloguePanel();

  FDragImage = MakeImage(this, 64, 64);
  FDragImage->SetColor(TTavrelColor{1, 1, 1, 0.75f});
  FDragImage->SetExists(false);
  // The sizes given by the builders are starting values. This call fits the panels to the real
  // window and arranges the top bar.
  Resize();
}

void TViewSetup::BuildTopBar() {
  FTopBar = MakeRect(this, 0, 0, 0, 44, FPalette.Panel);
  FTopBar->SetWidthFraction(1);
  TTavrelLabel* Title = MakeLabel(this, "Příprava týmu", 24, FPalette.Accent);
  ScreenPlace(Title, 16, 8);

  FTopRow = new TTavrelHorizontalGroup(MakeOwner());
  FTopRow->SetSpacing(6);
  ScreenPlace(FTopRow, 230, 7);
  InsertFront(FTopRow);
  // FTopItems repeats the contents of the row in display order, captions included. LayOutTopBar
  // splits the row by index in this list, so anything added to FTopRow must be added here too, at
  // the same position.
  FTopItems.push_back(MakeLabel(FTopRow, "Éra", 16, FPalette.Text));
  for (int32_t E = 0; E < EraCount; ++E) {
    TTavrelButton* B = MakeButton(FTopRow, EraCaption(E), 16, E, TNotifyEvent(this, &TViewSetup::EraClick));
    B->Toggle = true;
    FEraButtons.push_back(B);
    FTopItems.push_back(B);
  }
  FTopItems.push_back(MakeLabel(FTopRow, "     Úroveň postav", 16, FPalette.Text));
  if (const TDorvekDB* Db = DorvekDB())
    for (int32_t T = 0; T < Db->TierCount(); ++T) {
      const TTierDef Tier = Db->TierAt(T);
      // The tag is the tier's index in the database, while the start options hold the tier's Id;
      // RefreshPressedStates translates between them. Without a database the caption stands alone
      // with no level buttons.
      TTavrelButton* B = MakeButton(FTopRow, Format("%s (%d b., max %d)", Tier.Name, Tier.Points, Tier.MaxLevel),
                                    15, T, TNotifyEvent(this, &TViewSetup::LevelClick));
      B->Toggle = true;
      FLevelButtons.push_back(B);
      FTopItems.push_back(B);
    }
  // The second row starts empty and without a place. LayOutTopBar fills and places it when the
  // first row is too long, and hides it otherwise.
  FTopRow2 = new TTavrelHorizontalGroup(MakeOwner());
  FTopRow2->SetSpacing(6);
  InsertFront(FTopRow2);

  FTopRight = new TTavrelHorizontalGroup(MakeOwner());
  FTopRight->SetSpacing(8);
  FTopRight->AnchorHorizontal(hpRight, -16);
  FTopRight->AnchorVertical(vpTop, -6);
  InsertFront(FTopRight);
  MakeButton(FTopRight, "Zpět  [Esc]", 17, 0, TNotifyEvent(this, &TViewSetup::BackClick));
  TTavrelButton* Battle =
      MakeButton(FTopRight, "Do boje!  [Enter]", 19, 0, TNotifyEvent(this, &TViewSetup::BattleClick));
  Battle->SetCustomColorNormal(ScreenMix(FPalette.Box, FPalette.Border, 0.5f));
}

void TViewSetup::LayOutTopBar(float Width) {
  // Can run on each resize, so it starts from the one-row state and decides again. That way a
  // window that has grown gets its single row back.
  if (!FTopRow || !FTopRow2 || !FTopRight || !FStatusLabel) return;
  // Everything back in the first row, in order.
  while (FTopRow2->ChildrenCount() > 0) {
    TTavrelUserInterface* C = FTopRow2->Controls(0);
    // Taking the first child each time and appending it keeps the order: the first row holds the
    // start of FTopItems and the second the rest, so the joined row matches the list again.
    FTopRow2->RemoveChild(C);
    FTopRow->InsertFront(C);
  }
  constexpr float Left = 230, Gap = 8;
  // The right end of the free space, left of the Back and Battle buttons. With a width of 1600 and
  // buttons 300 wide it is 1600 - 16 - 300 - 8 = 1276, so a row of up to 1046 fits from 230.
  const float RowEnd = Width - 16 - FTopRight->EffectiveWidth() - Gap;
  if (Left + FTopRow->EffectiveWidth() <= RowEnd) {
    FTopRow2->SetExists(false);
    FTopBar->SetHeight(44);
    // Undoes the width limit that the two-row arrangement may have set earlier; on one row the
    // status line stands below the bar.
    FStatusLabel->SetMaxWidth(0);
    ScreenPlace(FStatusLabel, 16, 46);
    return;
  }
  // The first row keeps what fits before the right buttons, but never ends with a caption: the
  // caption goes with the buttons it names.
  size_t Keep = 0;
  float X = Left;
  // The first item stays even if it is too wide, so the first row is never left empty while there
  // are items. X already includes the spacing after the items kept so far.
  while (Keep < FTopItems.size() && (Keep == 0 || X + FTopItems[Keep]->EffectiveWidth() <= RowEnd)) {
    X += FTopItems[Keep]->EffectiveWidth() + FTopRow->Spacing();
    ++Keep;
  }
  while (Keep > 1 && dynamic_cast<TTavrelLabel*>(FTopItems[Keep - 1])) --Keep;
  for (size_t I = Keep; I < FTopItems.size(); ++I) {
    FTopRow->RemoveChild(FTopItems[I]);
    FTopRow2->InsertFront(FTopItems[I]);
  }
  // The second row under the first and under the right buttons; the status line after it.
  const float Row2Top = std::max(7 + FTopRow->EffectiveHeight(), 6 + FTopRight->EffectiveHeight()) + 3;
  FTopRow2->SetExists(true);
  // Row2Top lies 3 below the lower of the two upper groups. With a row 30 high and buttons 34 high
  // it is max(37, 40) + 3 = 43. The bar's height and the status line are then derived from it.
  ScreenPlace(FTopRow2, Left, Row2Top);
  FTopBar->SetHeight(Row2Top + FTopRow2->EffectiveHeight() + 2);
  const float StatusLeft = Left + FTopRow2->EffectiveWidth() + 24;
  // The status text gets the rest of the second line up to a margin of 16, but at least 100, so on
  // a narrow window it may run past the edge instead of shrinking to nothing.
  FStatusLabel->SetMaxWidth(std::max(100.0f, Width - 16 - StatusLeft));
  ScreenPlace(FStatusLabel, StatusLeft, Row2Top + 4);
}

void TViewSetup::BuildMemberPanel() {
  // Makes the member's controls with empty texts; RefreshMemberPanel fills them for the selected
  // member. The places inside the panel are fixed, and Resize changes just its height.
  FMemberPanel = MakeRect(this, 100, 66, 624, 820, FPalette.Panel);
  FMemberPanel->Border()->SetAllSides(1);
  FMemberPanel->SetBorderColor(FPalette.Border);
  TTavrelRectangleControl* P = FMemberPanel;

  auto* Frame = MakeRect(P, 12, 10, 72, 90, FPalette.Box);
  Frame->Border()->SetAllSides(1);
  Frame->SetBorderColor(FPalette.Border);
  FPortrait = MakeImage(Frame, 68, 86);
  ScreenPlace(FPortrait, 1, 1);
  FPortrait->SetExists(false);

  FNameEdit = new TTavrelEdit(MakeOwner());
  FNameEdit->SetWidth(200);
  FNameEdit->SetFontSize(19);
  ScreenPlace(FNameEdit, 96, 10);
  FNameEdit->OnChange = TNotifyEvent(this, &TViewSetup::NameChange);
  P->InsertFront(FNameEdit);

  FLevelLabel = MakeLabel(P, "", 14, FPalette.Dim);
  FLevelLabel->AnchorHorizontal(hpRight, -12);
  FLevelLabel->AnchorVertical(vpTop, -10);
  FRaceLabel = MakeLabel(P, "", 14, FPalette.Accent);
  ScreenPlace(FRaceLabel, 96, 44);

  auto* Row = new TTavrelHorizontalGroup(MakeOwner());
  Row->SetSpacing(4);
  ScreenPlace(Row, 96, 66);
  P->InsertFront(Row);
  FRaceButton = MakeButton(Row, "Rasa ▼", 13, 0, TNotifyEvent(this, &TViewSetup::RaceButtonClick));
  FArchetypeButton = MakeButton(Row, "Archetyp ▼", 13, 0, TNotifyEvent(this, &TViewSetup::ArchetypeButtonClick));
  MakeButton(Row, "Přehodit", 13, 0, TNotifyEvent(this, &TViewSetup::RerollClick));
  FSkillsButton = MakeButton(Row, "Dovednosti", 13, 0, TNotifyEvent(this, &TViewSetup::SkillsButtonClick));
  FSkillsButton->Toggle = true;
  // The step is bound into the callable because PortraitClick takes a number, -1 or 1, and not the
  // sender.
  MakeButton(Row, "◄", 13, -1, TNotifyEvent::FromCallable(this, [this](TObject*) { PortraitClick(-1); }));
  MakeButton(Row, "►", 13, 1, TNotifyEvent::FromCallable(this, [this](TObject*) { PortraitClick(1); }));
  FGenderButton = MakeButton(Row, "Muž", 13, 0, TNotifyEvent(this, &TViewSetup::GenderClick));

  static const char* const StatIcons[3] = {"stat_zivoty", "stat_fbu", "stat_pbu"};
  const TTavrelColor BarColours[3] = {{0.85f, 0.18f, 0.16f, 1}, {0.92f, 0.62f, 0.18f, 1}, {0.25f, 0.5f, 0.95f, 1}};
  for (int32_t I = 0; I < 3; ++I) {
    const float Y = 108 + 20.0f * static_cast<float>(I);
    const std::string Icon = std::string("tavrel-data:/images/ui/") + StatIcons[I] + ".png";
    // The three rows stand at 108, 128 and 148. Without an icon file the row just lacks its
    // picture; the text keeps its place at 34.
    if (ScreenFileExists(Icon)) {
      TTavrelImageControl* Img = MakeImage(P, 16, 16);
      Img->SetUrl(Icon);
      ScreenPlace(Img, 12, Y);
    }
    FStatLabels[static_cast<size_t>(I)] = MakeLabel(P, "", 13, FPalette.Text);
    ScreenPlace(FStatLabels[static_cast<size_t>(I)], 34, Y);
    auto* Track = MakeRect(P, 120, Y + 2, 160, 12, TTavrelColor{0.04f, 0.04f, 0.06f, 1});
    // The bar is a child of its dark track, so its width is measured from the track's left end,
    // and 160 means full.
    FStatBars[static_cast<size_t>(I)] = MakeRect(Track, 0, 0, 160, 12, BarColours[I]);
  }
  static const char* const AttrCaptions[5] = {"SÍ", "OBR", "INT", "CHA", "POS"};
  for (int32_t K = 0; K < 5; ++K) {
    // The boxes start at 300, 362, 424, 486 and 548, so the last ends at 604, inside the panel's
    // 624. The fifth is not one of the stored attributes: RefreshMemberPanel fills it from
    // Perception().
    auto* Box = MakeRect(P, 300 + 62.0f * static_cast<float>(K), 106, 56, 56, FPalette.Box);
    Box->Border()->SetAllSides(1);
    Box->SetBorderColor(FPalette.Border);
    TTavrelLabel* Cap = MakeLabel(Box, AttrCaptions[K], 12, FPalette.Dim);
    Cap->AnchorHorizontal(hpMiddle);
    Cap->AnchorVertical(vpTop, -3);
    TTavrelLabel* Value = MakeLabel(Box, "", 20, FPalette.Text);
    Value->AnchorHorizontal(hpMiddle);
    Value->AnchorVertical(vpBottom, 4);
    FAttrValues[static_cast<size_t>(K)] = Value;
  }
  BuildDoll(P);
}

void TViewSetup::BuildDoll(TTavrelUserInterface* P) {
  // The places with their captions above them, 86 apart, from the area's top: the four of the left
  // column need 348 of it.
  FDollArea = MakeRect(P, 12, 172, 600, 348, FPalette.DarkPanel);
  FDollPicture = MakeImage(FDollArea, 220, 330);
  FDollPicture->AnchorHorizontal(hpMiddle);
  FDollPicture->AnchorVertical(vpMiddle);
  FDollPicture->SetExists(false);
  const int32_t Left[4] = {SlotHelmet, SlotArmor, SlotArms, SlotLegs};
  const int32_t Right[3] = {SlotRanged, SlotMainHand, SlotOffHand};
  // The boxes start at 17 because AddSlotBox puts the caption 15 above each, which leaves 2 to the
  // area's top. The fourth starts at 17 + 3 * 86 = 275 and ends at 347, just inside the 348.
  for (int32_t I = 0; I < 4; ++I) AddSlotBox(FDollArea, Left[I], 0, 14, 17 + 86.0f * static_cast<float>(I), 72);
  for (int32_t I = 0; I < 3; ++I) AddSlotBox(FDollArea, Right[I], 0, 514, 17 + 86.0f * static_cast<float>(I), 72);
  FTwoHandButton = MakeButton(FDollArea, "obouruč", 12, 0, TNotifyEvent(this, &TViewSetup::TwoHandClick));
  FTwoHandButton->Toggle = true;
  // Without automatic size the button keeps the width of the slots above it. It stands below the
  // third right slot, which ends at 261, and stays hidden at first.
  FTwoHandButton->SetAutoSize(false);
  FTwoHandButton->SetWidth(72);
  FTwoHandButton->SetHeight(30);
  ScreenPlace(FTwoHandButton, 514, 296);
  FTwoHandButton->SetExists(false);

  ScreenPlace(MakeLabel(P, "Opasek (rychlé použití, 2 ABP)", 12, FPalette.Dim), 12, 522);
  for (int32_t I = 0; I < BeltCapacity; ++I) AddSlotBox(P, SlotBelt, I, 12 + 80.0f * static_cast<float>(I), 540, 72);
  ScreenPlace(MakeLabel(P, "Batoh (vytažení 4 ABP)", 12, FPalette.Dim), 12, 624);
  // Two rows of six, filled row by row: index 7 gives column 1 and row 1, so its place is 12 + 66
  // = 78 across and 642 + 66 = 708 down. The second row ends at 768, above the load line at 782.
  for (int32_t I = 0; I < 12; ++I)
    AddSlotBox(P, SlotPack, I, 12 + 66.0f * static_cast<float>(I % 6), 642 + 66.0f * static_cast<float>(I / 6), 60);

  const std::string LoadIcon = "tavrel-data:/images/ui/stat_naklad.png";
  if (ScreenFileExists(LoadIcon)) {
    TTavrelImageControl* Img = MakeImage(P, 14, 14);
    Img->SetUrl(LoadIcon);
    ScreenPlace(Img, 12, 782);
  }
  FLoadLabel = MakeLabel(P, "", 13, FPalette.Text);
  ScreenPlace(FLoadLabel, 32, 782);
  auto* Track = MakeRect(P, 12, 800, 600, 10, TTavrelColor{0.04f, 0.04f, 0.06f, 1});
  FLoadBar = MakeRect(Track, 0, 0, 1, 10, TTavrelColor{0.45f, 0.85f, 0.5f, 1});
}

void TViewSetup::AddSlotBox(TTavrelUserInterface* Parent, int32_t Slot, int32_t Index, float Left, float Top,
                            float Size) {
  // The entry keeps plain pointers to controls that the page owns, so FSlotBoxes must be cleared
  // whenever the page is discarded, as BuildScreen does.
  auto S = std::make_unique<TSlotBox>();
  S->Slot = Slot;
  S->Index = Index;
  // The outer rectangle in the border colour shows 2 wide around the inner one, which is 4
  // smaller, and so serves as the slot's frame. A slot of 72 gets an inner box of 68 and an icon
  // of 62.
  S->Box = MakeRect(Parent, Left, Top, Size, Size, FPalette.Border);
  S->Inner = MakeRect(S->Box, 0, 0, Size - 4, Size - 4, FPalette.Box);
  S->Inner->AnchorHorizontal(hpMiddle);
  S->Inner->AnchorVertical(vpMiddle);
  S->Icon = MakeImage(S->Box, Size - 10, Size - 10);
  S->Icon->AnchorHorizontal(hpMiddle);
  S->Icon->AnchorVertical(vpMiddle);
  S->Icon->SetExists(false);
  S->Text = MakeLabel(S->Box, "", 11, FPalette.Text);
  S->Text->SetExists(false);
  // Pack and belt places share one heading, so theirs is empty; the choice also keeps SlotNames
  // from being indexed with those two slots.
  S->Caption = MakeLabel(Parent, Slot == SlotPack || Slot == SlotBelt ? std::string() : std::string(SlotNames[Slot]), 12,
                         FPalette.Dim);
  ScreenPlace(S->Caption, Left, Top - 15);
  FSlotBoxes.push_back(std::move(S));
}

void TViewSetup::BuildCataloguePanel() {
  FCataloguePanel = MakeRect(this, 736, 66, 848, 820, FPalette.Panel);
  FCataloguePanel->Border()->SetAllSides(1);
  FCataloguePanel->SetBorderColor(FPalette.Border);
  FTabRow = new TTavrelHorizontalGroup(MakeOwner());
  FTabRow->SetSpacing(6);
  ScreenPlace(FTabRow, 10, 8);
  FCataloguePanel->InsertFront(FTabRow);
  MakeLabel(FTabRow, "Katalog", 18, FPalette.Accent);
  RebuildTabs();

  FCardScroll = new TTavrelScrollView(MakeOwner());
  FCardScroll->ScrollBarWidth = 10;
  // A press on a card starts a drag or a click of the view, never a drag of the list.
  FCardScroll->EnableDragging = false;
  // The list's size here, like the detail panel's place and width below, is replaced by Resize as
  // soon as BuildScreen ends.
  FCardScroll->SetWidth(828);
  FCardScroll->SetHeight(454);
  ScreenPlace(FCardScroll, 10, 46);
  FCataloguePanel->InsertFront(FCardScroll);
  FCardRows = new TTavrelVerticalGroup(MakeOwner());
  FCardRows->SetSpacing(6);
  FCardScroll->ScrollArea()->InsertFront(FCardRows);
  BuildDetailPanel(FCataloguePanel);
}

void TViewSetup::BuildDetailPanel(TTavrelUserInterface* Parent) {
  FDetailPanel = MakeRect(Parent, 10, 502, 828, 308, FPalette.DarkPanel);
  FDetailPanel->Border()->SetAllSides(1);
  FDetailPanel->SetBorderColor(FPalette.Border);
  TTavrelRectangleControl* D = FDetailPanel;
  auto* Frame = MakeRect(D, 12, 60, 230, 200, FPalette.Box);
  FDetailPicture = MakeImage(Frame, 196, 196);
  FDetailPicture->AnchorHorizontal(hpMiddle);
  FDetailPicture->AnchorVertical(vpMiddle);
  FDetailPicture->SetExists(false);
  FDetailTitle = MakeLabel(D, "", 24, FPalette.Accent);
  ScreenPlace(FDetailTitle, 12, 10);
  FDetailSubtitle = MakeLabel(D, "", 14, FPalette.Dim);
  ScreenPlace(FDetailSubtitle, 12, 40);
  FDetailDescription = MakeLabel(D, "", 13, FPalette.Text);
  FDetailDescription->SetMaxWidth(272);
  ScreenPlace(FDetailDescription, 256, 64);
  auto* Buttons = new TTavrelHorizontalGroup(MakeOwner());
  Buttons->SetSpacing(8);
  // The buttons and the stat rows hang on the right edge, so they follow the panel when Resize
  // changes its width; the picture and the texts stay on the left.
  Buttons->AnchorHorizontal(hpRight, -12);
  Buttons->AnchorVertical(vpTop, -10);
  D->InsertFront(Buttons);
  FTakeButton = MakeButton(Buttons, "Vzít", 17, 0, TNotifyEvent(this, &TViewSetup::TakeClick));
  FPutBackButton = MakeButton(Buttons, "Odložit do katalogu", 17, 0, TNotifyEvent(this, &TViewSetup::PutBackClick));
  FStatRows = new TTavrelVerticalGroup(MakeOwner());
  FStatRows->SetSpacing(2);
  FStatRows->AnchorHorizontal(hpRight, -12);
  FStatRows->AnchorVertical(vpTop, -60);
  D->InsertFront(FStatRows);
  TTavrelLabel* Hint = MakeLabel(D,
                                 "Přetažení myší: z katalogu na slot / opasek / batoh, mezi sloty; mimo postavu = "
                                 "odložit. Omezení: minimální Síla a nosnost.",
                                 12, FPalette.Dim);
  Hint->AnchorHorizontal(hpLeft, 12);
  Hint->AnchorVertical(vpBottom, 8);
}

void TViewSetup::Resize() {
  TTavrelView::Resize();
  // A resize can arrive before BuildScreen has made the page; then there is nothing to arrange,
  // and BuildScreen calls this itself at its end.
  if (!FPage || !FCataloguePanel) return;
  TTavrelContainer* C = Container();
  if (!C) return;
  const float W = C->UnscaledWidth(), H = C->UnscaledHeight();
  LayOutTopBar(W);
  // 78 is the panels' top at 66 plus a margin of 12. The floor of 820 is what the member panel
  // needs, its load bar ending at 810, so in a lower window the panels run past the bottom.
  const float Column = std::max(820.0f, H - 78);
  FMemberColumn->SetHeight(Column);
  FMemberPanel->SetHeight(Column);
  FCataloguePanel->SetHeight(Column);
  // 752 is the panel's left at 736 plus a margin of 16: a width of 1600 gives 848, and below 1352
  // the panel stays at 600.
  const float CatalogueWidth = std::max(600.0f, W - 752);
  FCataloguePanel->SetWidth(CatalogueWidth);
  FCardScroll->SetWidth(CatalogueWidth - 20);
  // The list starts at 46 and so ends at Column - 320, 2 above the detail panel at Column - 318.
  // That panel is 308 high, which leaves 10 at the bottom. These numbers have to change together.
  FCardScroll->SetHeight(Column - 366);
  FDetailPanel->SetWidth(CatalogueWidth - 20);
  ScreenPlace(FDetailPanel, 10, Column - 318);
  // From its place to a gap before the stat rows: 256 + the rows' 300 + their margin 12 + a gap 12.
  FDetailDescription->SetMaxWidth(std::max(200.0f, CatalogueWidth - 20 - 580));
  // The cast comes before the division, so this is whole-number division: a catalogue 848 wide
  // gives 818 / 110 = 7 columns.
  const int32_t Columns = std::max<int32_t>(3, static_cast<int32_t>(CatalogueWidth - 20 - 10) / 110);
  // The cards are made again just when the column count changes, not on each small resize. During
  // BuildScreen FCards is empty, so the first filling is left to RefreshAll.
  if (Columns != FCardColumns) {
    FCardColumns = Columns;
    if (!FCards.empty()) RebuildCatalogue();
  }
}

// ---------------------------------------------------------------------------------------------
// Refresh

void TViewSetup::RefreshAll() {
  // Before the first BuildScreen there are no controls to fill, so the call does nothing.
  if (!FPage) return;
  RefreshPressedStates();
  RefreshMemberCards();
  RefreshMemberPanel();
  RefreshDoll();
  RebuildCatalogue();
  RefreshDetails();
  BuildSkillsPanel();
}

void TViewSetup::RefreshPressedStates() {
  // Toggle buttons change their own state when clicked. Setting each one from the stored choice
  // makes the group show a single pressed era, tier or tab.
  for (TTavrelButton* B : FEraButtons) B->SetPressed(B->Tag() == StartOptions().Era);
  const TDorvekDB* Db = DorvekDB();
  for (TTavrelButton* B : FLevelButtons)
    B->SetPressed(Db && Db->TierAt(static_cast<int32_t>(B->Tag())).Id == StartOptions().Tier);
  for (TTavrelButton* B : FTabButtons) B->SetPressed(B->Tag() == FSelectedTab);
  if (FSkillsButton) FSkillsButton->SetPressed(FShowSkills);
}

void TViewSetup::RefreshMemberCards() {
  if (!FMemberColumn) return;
  if (FCardColumnOwner) DiscardOwner(FCardColumnOwner);
  // The column has an owner of its own, so it can be replaced without touching the rest of the
  // page. A click on a card may lead here, and DiscardOwner puts off freeing the clicked button.
  // The owner is made before the team check, so without a team the column is just empty.
  FCardColumnOwner = new TComponent(FPage);
  TMakeOwnerScope Scope(FMakeOwner, FCardColumnOwner);
  const auto& Team = StartOptions().Team;
  if (!Team) return;
  for (size_t I = 0; I < Team->size(); ++I) {
    const TCharacter* M = (*Team)[I].get();
    const bool Selected = static_cast<int32_t>(I) == FSelected;
    auto* Card = MakeRect(FMemberColumn, 5, 6 + 96.0f * static_cast<float>(I), 70, 88, FPalette.Box);
    Card->Border()->SetAllSides(2);
    Card->SetBorderColor(Selected ? FPalette.Accent : FPalette.Panel);
    // A missing member gives an empty address, which counts as no file, so the card falls to the
    // silhouette but keeps its number and its button.
    const std::string Url = M ? PortraitUrl(M->Portrait) : std::string();
    if (ScreenFileExists(Url)) {
      TTavrelImageControl* P = MakeImage(Card, 66, 84);
      P->SetUrl(Url);
      P->AnchorHorizontal(hpMiddle);
      P->AnchorVertical(vpMiddle);
    } else if (ScreenFileExists("tavrel-data:/images/silhouette.png")) {
      TTavrelImageControl* P = MakeImage(Card, 44, 66);
      P->SetUrl("tavrel-data:/images/silhouette.png");
      P->SetColor(TTavrelColor{0.8f, 0.85f, 0.95f, 0.8f});
      P->AnchorHorizontal(hpMiddle);
      P->AnchorVertical(vpMiddle);
    }
    TTavrelLabel* Number = MakeLabel(Card, Format("%d", static_cast<int64_t>(I) + 1), 12, FPalette.Text);
    Number->AnchorHorizontal(hpLeft, 4);
    Number->AnchorVertical(vpBottom, 2);
    // Inserted last, the button lies over the whole card and takes the click, with the member's
    // index as its tag. Its normal colour is fully transparent to let the portrait show, and
    // automatic size is off because the caption is empty.
    TTavrelButton* B = MakeButton(Card, "", 12, static_cast<int64_t>(I), TNotifyEvent(this, &TViewSetup::MemberClick));
    B->SetAutoSize(false);
    B->SetWidth(70);
    B->SetHeight(88);
    B->SetCustomColorNormal(TTavrelColor{0, 0, 0, 0});
    B->SetCustomColorFocused(TTavrelColor{1, 1, 1, 0.08f});
    B->SetCustomColorPressed(TTavrelColor{1, 1, 1, 0.15f});
    B->SetCustomColorDisabled(TTavrelColor{0, 0, 0, 0});
    B->AnchorHorizontal(hpLeft);
    B->AnchorVertical(vpBottom);
  }
}

void TViewSetup::RefreshMemberPanel() {
  TCharacter* M = SelectedMember();
  if (!M || !FMemberPanel) return;
  const TDorvekDB* Db = DorvekDB();
  // The text is set just when it differs, so a refresh while the player types does not write the
  // same name over the edit.
  if (FNameEdit->Text() != M->Name) {
    // Showing the name is no change by the player.
    const TNotifyEvent Saved = FNameEdit->OnChange;
    FNameEdit->OnChange = TNotifyEvent();
    FNameEdit->SetText(M->Name);
    FNameEdit->OnChange = Saved;
  }
  // Without a database the raw tier id is shown in place of its name.
  FLevelLabel->SetCaption("Úroveň: " + (Db ? Db->FindTier(M->Tier).Name : M->Tier));
  FRaceLabel->SetCaption(RaceName(M->Race) + "  ·  " + ArchetypeName(M->Archetype));
  FGenderButton->SetCaption(M->Gender == "f" ? "Žena" : "Muž");
  // This refresh also writes to the member: a portrait that is missing or has no file is replaced
  // by a random one for the race and gender. It is stored in the member, so the next refresh keeps
  // it. With no candidates or no generator the portrait stays empty.
  if (M->Portrait.empty() || !ScreenFileExists(PortraitUrl(M->Portrait))) {
    const std::vector<std::string> List = FindPortraitUrl(M->Race, M->Gender);
    M->Portrait = List.empty() || !FRandom
                      ? std::string()
                      : List[static_cast<size_t>(FRandom->Below(static_cast<int32_t>(List.size())))];
  }
  const std::string Url = PortraitUrl(M->Portrait);
  FPortrait->SetExists(!Url.empty());
  if (!Url.empty()) FPortrait->SetUrl(Url);
  FStatLabels[0]->SetCaption(Format("Životy %d", M->MaxHp));
  FStatLabels[1]->SetCaption(Format("FBU %d", M->MaxFbu));
  FStatLabels[2]->SetCaption(Format("PBU %d", M->MaxPbu));
  for (TTavrelRectangleControl* Bar : FStatBars) Bar->SetWidth(160);
  for (size_t K = 0; K < 4; ++K) FAttrValues[K]->SetCaption(Format("%d", M->Attributes[K]));
  FAttrValues[4]->SetCaption(Format("%d", M->Perception()));

  const std::string Folder = EraFolderName(StartOptions().Era);
  const std::string Female = "tavrel-data:/images/ui/doll_" + Folder + "_f.png";
  const std::string Plain = "tavrel-data:/images/ui/doll_" + Folder + ".png";
  std::string Doll;
  // The choice goes from the era's female picture to the era's plain one, then the silhouette,
  // then none. A woman in an era without a "_f" file thus gets the plain doll.
  if (M->Gender == "f" && ScreenFileExists(Female))
    Doll = Female;
  else if (ScreenFileExists(Plain))
    Doll = Plain;
  if (!Doll.empty()) {
    FDollPicture->SetUrl(Doll);
    // Size and colour are set again in each case because the same control serves both: after a
    // silhouette it would still be 180 by 270 and tinted.
    FDollPicture->SetWidth(220);
    FDollPicture->SetHeight(330);
    FDollPicture->SetColor(TTavrelColor{1, 1, 1, 1});
    FDollPicture->SetExists(true);
  } else if (ScreenFileExists("tavrel-data:/images/silhouette.png")) {
    FDollPicture->SetUrl("tavrel-data:/images/silhouette.png");
    FDollPicture->SetWidth(180);
    FDollPicture->SetHeight(270);
    FDollPicture->SetColor(TTavrelColor{0.8f, 0.85f, 0.95f, 0.7f});
    FDollPicture->SetExists(true);
  } else {
    FDollPicture->SetExists(false);
  }
}

// ---------------------------------------------------------------------------------------------
// Keys, leaving and the start of the battle

bool TViewSetup::Press(const TInputPressRelease& Event) {
  // The base view gets the event first, and what it has handled goes no further. Returning true
  // below marks the event as used up.
  if (TTavrelView::Press(Event)) return true;
  if (Event.IsKey(keyEnter)) {
    // While the name is being edited, Enter does not start the battle, yet it still counts as
    // handled.
    if (!FNameEdit || !FNameEdit->Focused()) BattleClick(nullptr);
    return true;
  }
  if (Event.IsKey(keyQ) && Event.ModifiersDown.Contains(mkCtrl)) {
    RequestQuit();
    return true;
  }
  if (Event.IsKey(keyEscape)) {
    // Escape first closes an open popup; it takes a second press to leave for the menu.
    if (!FPopupKind.empty())
      ClosePopup();
    else
      BackClick(nullptr);
    return true;
  }
  if (Event.IsMouseButton(buttonLeft)) {
    // A left press that reaches the view with a popup open just closes it and does not also begin
    // a drag on what lies beneath.
    if (!FPopupKind.empty()) {
      ClosePopup();
      return true;
    }
    return DragPress(Event);
  }
  return false;
}

void TViewSetup::BackClick(TObject*) {
  if (!ViewMenu) return;
  if (TTavrelContainer* C = GetContainer()) C->SetView(ViewMenu);
}

void TViewSetup::BattleClick(TObject*) {
  // During the countdown another click or Enter is ignored, so the loading screen is not made
  // twice. The picture is picked before the new TLoadingScreen is constructed, and an earlier
  // screen is hidden before it is destroyed.
  if (FCountdown > 0) return;
  PickLoadingImage(StartOptions().Era);
  if (FLoadingScreen) FLoadingScreen->Hide();
  FLoadingScreen.reset();
  FLoadingScreen = std::make_unique<TLoadingScreen>(GetFreeAtStop(), this, StartOptions().Era);
  // The first update takes this from 2 to 1 and returns, the second reaches 0 and calls
  // StartBattle. The update in between gives the loading screen a chance to be drawn before the
  // map is generated.
  FCountdown = 2;
}

void TViewSetup::Update(float SecondsPassed, bool& HandleInput) {
  TTavrelView::Update(SecondsPassed, HandleInput);
  // Runs before the countdown's early return, so discarded controls are freed during the countdown
  // as well.
  FreeDiscarded();
  if (FCountdown > 0) {
    if (--FCountdown == 0) StartBattle();
    return;
  }
  ScreenshotStep();
}

void TViewSetup::ScreenshotStep() {
  // Once the option has given a file name it is not looked up again; without the option the step
  // ends here.
  if (FScreenshotFile.empty() && !OptionValue("--screenshot-setup", FScreenshotFile)) return;
  // The counter runs on past 5, so the screenshot and the quit are requested once, on the fifth
  // update counted.
  if (++FScreenshotUpdates != 5) return;
  RequestScreenshot(FScreenshotFile);
  RequestQuit();
}

void TViewSetup::StartBattle() {
  FCountdown = 0;
  // The options are reset before the map is generated, so that the new map and its seed are stored
  // in the reset options.
  ResetStartOptions();
  TStartOptions& O = StartOptions();
  O.GeneratedMap = std::make_unique<TTavrelStringList>();
  // GenerateMap fills the list and returns the seed, which is kept beside the map and written to
  // the log.
  O.MapSeed = GenerateMap(O.GenParams, *O.GeneratedMap);
  LogWrite("Setup", Format("Do boje: %s, éra %s, mapa %u",
                           CzechCount(O.Team ? int64_t(O.Team->size()) : int64_t(0), "postava", "postavy", "postav"),
                           EraFolderName(O.Era), O.MapSeed));
  // The view changes last, when the map and the seed are already in the options. Without a
  // container or a main view the set-up stays on screen, with the countdown at 0.
  if (TTavrelContainer* C = GetContainer(); C && ViewMain) C->SetView(ViewMain);
}

}  // namespace quillan
