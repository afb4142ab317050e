/*
 * Builds the start menu and turns the player's choices into the shared start options that the next
 * view reads. Start fills the controls from those options and Stop forgets them, so nothing on
 * screen outlasts the view except what was written back. Slider, roof and seed values are
 * collected only when a map or team action calls ReadSettings, while an era click is stored at
 * once. An action that leads to a battle fills the options first and switches the view last.
 */
#include "game/views/GameViewMenu.h"

#include <memory>
#include <string>
#include <utility>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "game/battle/GameMapGen.h"
#include "game/battle/GameSave.h"
#include "game/rules/DorvekData.h"
#include "game/views/GameStartOptions.h"
#include "game/views/GameViewMain.h"
#include "ui/TavrelKeysMouse.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUICheckbox.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIEdits.h"
#include "ui/TavrelUIGroups.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIShapes.h"
#include "ui/TavrelUISliders.h"

namespace quillan {

using namespace tavrel;

namespace {

const TTavrelColor MenuBackground{0.09f, 0.1f, 0.13f, 1};
const TTavrelColor MenuTitle{0.95f, 0.85f, 0.5f, 1};
const TTavrelColor MenuHint{0.75f, 0.75f, 0.75f, 1};
const TTavrelColor MenuInfo{0.7f, 0.8f, 0.9f, 1};
const TTavrelColor MenuWarning{1, 0.62f, 0.5f, 1};
const TTavrelColor MenuWhite{1, 1, 1, 1};
const TTavrelColor EraPressedTint{1, 0.8f, 0.35f, 1};

constexpr const char* HandMapUrl = "tavrel-data:/maps/map02.txt";

// One slider's limits and, as a pointer to member, the map parameter it edits. Start reads the
// parameter through Field and ReadSettings writes it back through the same pointer, so both
// directions follow the one table.
struct TMenuSliderRange {
  int32_t Min, Max;
  int32_t TMapGenParams::*Field;
};

// The sliders' ranges and parameters, in the order of TViewMenu::SliderCaptions.
constexpr TMenuSliderRange MenuSliderRanges[TViewMenu::SliderCount] = {
    {16, 120, &TMapGenParams::Width},   {12, 90, &TMapGenParams::Height},
    {1, 6, &TMapGenParams::PlayerUnits}, {1, 9, &TMapGenParams::Enemies},
    {0, 5, &TMapGenParams::Herd},        {0, 4, &TMapGenParams::Wolves},
    {0, 4, &TMapGenParams::Guards},      {0, 6, &TMapGenParams::Civilians},
};

// The label is owned by Owner but not yet placed: the caller has to insert it into a group or row.
TTavrelLabel* MenuLabel(TComponent* Owner, const std::string& Caption, float FontSize, const TTavrelColor& Colour) {
  auto* L = new TTavrelLabel(Owner);
  L->SetCaption(Caption);
  L->SetFontSize(FontSize);
  L->SetColor(Colour);
  return L;
}

// Unlike MenuLabel, this inserts its result into Column at once; the caller only fills the row.
// Rows therefore appear in the order of the calls.
TTavrelHorizontalGroup* MenuRow(TComponent* Owner, TTavrelVerticalGroup* Column) {
  auto* Row = new TTavrelHorizontalGroup(Owner);
  Row->SetSpacing(16);
  Column->InsertFront(Row);
  return Row;
}

}  // namespace

const char* const TViewMenu::SliderCaptions[SliderCount] = {
    "Šířka mapy",   "Výška mapy",    "Jednotek hráče (modří)", "Nepřátel (červení, AI)",
    "Zvěř (stádo)", "Šelmy (vlci)", "Stráž (hlídka)",          "Civilisté"};

TViewMenu::TViewMenu(TComponent* Owner) : TTavrelView(Owner) {}

TViewMenu::~TViewMenu() = default;

void TViewMenu::Start() {
  TComponent* Owner = GetFreeAtStop();
  const TStartOptions& SO = StartOptions();
  const TMapGenParams& P = SO.GenParams;

  // Inserted before the column, so that the full-size rectangle lies behind the other controls.
  FBackground = new TTavrelRectangleControl(Owner);
  FBackground->SetFullSize(true);
  FBackground->SetColor(MenuBackground);
  InsertFront(FBackground);

  FColumn = new TTavrelVerticalGroup(Owner);
  FColumn->SetSpacing(12);
  FColumn->SetAlignment(hpMiddle);
  FColumn->AnchorHorizontal(hpMiddle);
  FColumn->AnchorVertical(vpMiddle);
  InsertFront(FColumn);

  FColumn->InsertFront(MenuLabel(Owner, "Quillan", 48, MenuTitle));
  FColumn->InsertFront(MenuLabel(Owner,
                                 "Náhodná mapa: nastav velikost a počty jednotek. Členové týmu začínají vedle sebe, "
                                 "pozice týmů jsou náhodné.",
                                 18, MenuHint));

  for (int32_t I = 0; I < SliderCount; ++I) {
    const TMenuSliderRange& R = MenuSliderRanges[I];
    TTavrelHorizontalGroup* Row = MenuRow(Owner, FColumn);
    TTavrelLabel* L = MenuLabel(Owner, SliderCaptions[I], 22, MenuWhite);
    // Fixed widths keep the sliders and numbers aligned between rows whatever the caption's
    // length: 280 + 360 + 56 plus two gaps of 16 makes each row 728 wide.
    L->SetAutoSize(false);
    L->SetWidth(280);
    L->SetHeight(36);
    Row->InsertFront(L);
    auto* S = new TTavrelIntegerSlider(Owner);
    S->SetWidth(360);
    S->SetHeight(36);
    S->SetMin(R.Min);
    S->SetMax(R.Max);
    S->SetValue(P.*R.Field);
    // The value printed on the track would lie under the thumb: it stands beside the slider.
    S->SetDisplayValue(false);
    S->SetTag(I);
    // Attached after SetValue, so filling in the initial value cannot call SliderChange before the
    // slider and its number are in their slots.
    S->OnChange = TNotifyEvent(this, &TViewMenu::SliderChange);
    Row->InsertFront(S);
    // The text comes from the slider and not from P, so it shows the value the slider really
    // holds.
    TTavrelLabel* V = MenuLabel(Owner, std::to_string(S->Value()), 22, MenuWhite);
    V->SetAutoSize(false);
    V->SetWidth(56);
    V->SetHeight(36);
    Row->InsertFront(V);
    FSliders[static_cast<size_t>(I)] = S;
    FSliderValues[static_cast<size_t>(I)] = V;
  }

  FRoofs = new TTavrelCheckbox(Owner);
  FRoofs->SetCaption("Střechy budov (2. patro se schody)");
  FRoofs->SetFontSize(22);
  FRoofs->SetTextColor(MenuWhite);
  FRoofs->SetChecked(P.Roofs);
  MenuRow(Owner, FColumn)->InsertFront(FRoofs);

  TTavrelHorizontalGroup* SeedRow = MenuRow(Owner, FColumn);
  SeedRow->InsertFront(MenuLabel(Owner, "Semínko (0 = náhodné)", 22, MenuWhite));
  FSeed = new TTavrelIntegerEdit(Owner);
  FSeed->SetWidth(200);
  FSeed->SetFontSize(22);
  // The seed is unsigned: text outside 0 .. 2^32 - 1 is clamped into it.
  FSeed->Min = 0;
  FSeed->Max = 0xFFFFFFFFll;
  // The cast shows a negative stored seed as its unsigned twin: -1 appears as 4294967295, which is
  // exactly Max. ReadSettings casts it back.
  FSeed->SetValue(static_cast<uint32_t>(P.Seed));
  SeedRow->InsertFront(FSeed);

  TTavrelHorizontalGroup* EraRow = MenuRow(Owner, FColumn);
  EraRow->InsertFront(MenuLabel(Owner, "Éra (pravidla Dorvek)", 22, MenuWhite));
  for (int32_t Era = 0; Era < EraCount; ++Era) {
    auto* B = new TTavrelButton(Owner);
    B->SetCaption(std::string(EraNames[static_cast<size_t>(Era)]));
    B->SetFontSize(22);
    B->Toggle = true;
    B->SetTag(Era);
    B->SetPressed(Era == SO.Era);
    // The theme's pressed look is close to its normal one: the chosen era is tinted.
    B->TintPressed = EraPressedTint;
    B->OnClick = TNotifyEvent(this, &TViewMenu::EraClick);
    EraRow->InsertFront(B);
    FEraButtons[static_cast<size_t>(Era)] = B;
  }

  // Asked once per Start: it decides both whether the load button is enabled and which hint stands
  // at the bottom.
  const bool Saved = SaveGameExists();
  // The six buttons side by side are wider than the screen: two rows of three.
  auto* Buttons = new TTavrelVerticalGroup(Owner);
  Buttons->SetSpacing(12);
  Buttons->SetAlignment(hpMiddle);
  FColumn->InsertFront(Buttons);
  TTavrelHorizontalGroup* ButtonRow = nullptr;
  int32_t ButtonIndex = 0;
  const std::pair<const char*, void (TViewMenu::*)(TObject*)> Actions[] = {
      {"Sestavit tým a vyzbrojit", &TViewMenu::SetupClick},
      {"Nová hra - náhodná mapa (postavy náhodně)", &TViewMenu::GenerateRandomMap},
      {"Hrát ruční mapu 02", &TViewMenu::HandMapClick},
      {"Zkušebna postav", &TViewMenu::LabClick},
      {"Načíst uloženou hru", &TViewMenu::LoadClick},
      {"Konec", &TViewMenu::QuitClick},
  };
  for (const auto& [Caption, Handler] : Actions) {
    auto* B = new TTavrelButton(Owner);
    B->SetCaption(Caption);
    B->SetFontSize(24);
    B->SetPaddingHorizontal(20);
    B->SetPaddingVertical(12);
    B->OnClick = TNotifyEvent(this, Handler);
    // A new row starts at indexes 0 and 3. Index 0 comes on the first pass, so ButtonRow is set
    // before its first use.
    if (ButtonIndex++ % 3 == 0) ButtonRow = MenuRow(Owner, Buttons);
    ButtonRow->InsertFront(B);
    if (Handler == &TViewMenu::LoadClick) {
      B->SetEnabled(Saved);
      FLoadButton = B;
    }
  }

  FInfoLabel = MenuLabel(Owner,
                         Saved ? "Uložená hra: " + SaveFileDisplayName() + "   (ve hře Ctrl+S uloží, Ctrl+L načte, F10 menu)"
                               : std::string("Ve hře: Ctrl+S uloží, Ctrl+L načte, F10 zpět do menu"),
                         18, MenuInfo);
  // A pending notice takes the place of the hint and is cleared once shown, so the next Start
  // shows the hint again.
  if (!FNotice.empty()) {
    FInfoLabel->SetCaption(FNotice);
    FInfoLabel->SetColor(MenuWarning);
    FNotice.clear();
  }
  FColumn->InsertFront(FInfoLabel);
}

// ReadSettings tests FSliders[0] and LoadClick tests FInfoLabel to learn whether the screen
// exists, so these pointers must not be left dangling.
void TViewMenu::Stop() {
  // The controls go with the free-at-stop owner.
  FBackground = nullptr;
  FColumn = nullptr;
  FSliders.fill(nullptr);
  FSliderValues.fill(nullptr);
  FRoofs = nullptr;
  FSeed = nullptr;
  FEraButtons.fill(nullptr);
  FLoadButton = nullptr;
  FInfoLabel = nullptr;
}

// The base view goes first: a key it has already handled neither starts a game nor quits.
bool TViewMenu::Press(const TInputPressRelease& Event) {
  if (TTavrelView::Press(Event)) return true;
  if (Event.IsKey(keyEnter)) {
    GenerateRandomMap();
    return true;
  }
  if (Event.IsKey(keyEscape) || Event.IsKeyWithModifiers(keyQ, TModifierKeys{mkCtrl})) {
    RequestQuit();
    return true;
  }
  return false;
}

void TViewMenu::Update(float SecondsPassed, bool& HandleInput) {
  TTavrelView::Update(SecondsPassed, HandleInput);
  if (FScreenshotFile.empty()) {
    std::string File;
    if (!OptionValue("--screenshot-menu", File) || File.empty()) return;
    FScreenshotFile = File;
    FScreenshotCounter = 0;
  }
  // The update that reads the option counts as the first and leaves the counter at 1, so the fifth
  // one sees 4, takes the picture and quits. The counter then moves past 4, so the request is made
  // once.
  if (FScreenshotCounter == 4) {
    RequestScreenshot(FScreenshotFile);
    RequestQuit();
  }
  ++FScreenshotCounter;
}

// P starts from the defaults, so parameters without a control here return to them. It must be
// complete before ResetStartOptions, because the branch without a screen copies from the very
// options being reset.
void TViewMenu::ReadSettings() {
  TMapGenParams P;
  DefaultMapGenParams(P);
  if (FSliders[0]) {
    for (int32_t I = 0; I < SliderCount; ++I) P.*MenuSliderRanges[I].Field = FSliders[static_cast<size_t>(I)]->Value();
    P.Roofs = FRoofs->Checked();
    // The reverse of the cast in Start: 4294967295 in the field is stored as -1, keeping the same
    // 32 bits.
    P.Seed = static_cast<int32_t>(static_cast<uint32_t>(FSeed->Value()));
  } else {
    // Without the screen (the view is not running) the last parameters stay, furniture and traps
    // reset all the same.
    const TMapGenParams& Old = StartOptions().GenParams;
    for (const TMenuSliderRange& R : MenuSliderRanges) P.*R.Field = Old.*R.Field;
    P.Roofs = Old.Roofs;
    P.Seed = Old.Seed;
  }
  ResetStartOptions();
  StartOptions().GenParams = P;
}

// The start options must be complete before this call. Without a battle view it does nothing and
// the menu stays.
void TViewMenu::ShowBattleView() {
  if (ViewMain) GetContainer()->SetView(ViewMain);
}

// Also called by Enter, without a sender. ReadSettings has to come first, since it resets the
// options that the new map is then stored in. The seed GenerateMap returns goes to MapSeed;
// GenParams.Seed, which fills the seed field, is not assigned here.
void TViewMenu::GenerateRandomMap(TObject*) {
  ReadSettings();
  FreeTeam();
  TStartOptions& SO = StartOptions();
  SO.GeneratedMap = std::make_unique<TTavrelStringList>();
  SO.MapSeed = GenerateMap(SO.GenParams, *SO.GeneratedMap);
  LogWrite("Menu", Format("Vygenerována mapa %dx%d, semínko %u", SO.GenParams.Width, SO.GenParams.Height, SO.MapSeed));
  ShowBattleView();
}

// Stores the settings while the controls still exist, but generates no map and keeps a prepared
// team.
void TViewMenu::SetupClick(TObject*) {
  ReadSettings();
  if (ViewSetup) GetContainer()->SetView(ViewSetup);
}

// The sliders are not read here, as the map comes from a file.
void TViewMenu::HandMapClick(TObject*) {
  ResetStartOptions();
  StartOptions().MapFile = HandMapUrl;
  ShowBattleView();
}

void TViewMenu::LabClick(TObject*) {
  if (ViewLab) GetContainer()->SetView(ViewLab);
}

void TViewMenu::LoadClick(TObject*) {
  // A save that cannot be restored keeps the player in the menu, told why.
  try {
    CheckSavedGame(SaveFileUrl());
  } catch (const std::exception& E) {
    const std::string Text = std::string("Načtení uložené hry selhalo: ") + E.what();
    LogWrite("Save", Text);
    if (FInfoLabel) {
      FInfoLabel->SetCaption(Text);
      FInfoLabel->SetColor(MenuWarning);
    }
    return;
  }
  // Reached only when the check has passed, so a failed load leaves the start options as they
  // were.
  ResetStartOptions();
  StartOptions().LoadFile = SaveFileUrl();
  ShowBattleView();
}

void TViewMenu::EraClick(TObject* Sender) {
  // Only the era buttons choose an era.
  const auto* B = dynamic_cast<const TTavrelButton*>(Sender);
  // The tag's range is tested before it serves as an index; the slot must then hold this very
  // button, so another button with a matching tag is ignored.
  if (!B || B->Tag() < 0 || B->Tag() >= EraCount || FEraButtons[static_cast<size_t>(B->Tag())] != B) return;
  // Compared before the assignment below, after which the two would always be equal.
  const bool Changed = StartOptions().Era != static_cast<int32_t>(B->Tag());
  StartOptions().Era = static_cast<int32_t>(B->Tag());
  // Every button is set anew, because they toggle one by one. Going from era 0 to 1 releases
  // button 0; clicking 1 again presses it back, so one era stays chosen.
  for (TTavrelButton* E : FEraButtons)
    if (E) E->SetPressed(E->Tag() == StartOptions().Era);
  // A prepared team belongs to one era: another era's frees it, the era it has keeps it.
  if (Changed) FreeTeam();
}

// Only the number beside the slider changes here; the start options get the value later, from
// ReadSettings.
void TViewMenu::SliderChange(TObject* Sender) {
  const auto* S = dynamic_cast<const TTavrelIntegerSlider*>(Sender);
  if (!S || S->Tag() < 0 || S->Tag() >= SliderCount || FSliders[static_cast<size_t>(S->Tag())] != S) return;
  FSliderValues[static_cast<size_t>(S->Tag())]->SetCaption(std::to_string(S->Value()));
}

void TViewMenu::QuitClick(TObject*) { RequestQuit(); }

}  // namespace quillan
