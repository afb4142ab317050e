// The team set-up view: its lifecycle and the team model (re-rolls, names, portraits, the race and
// archetype lists, the member handlers and the skills bought with notches).
#include "game/views/GameViewSetup.h"

#include <algorithm>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameMapGen.h"
#include "game/rules/DorvekDice.h"
#include "game/rules/DorvekGrammar.h"
#include "game/views/GameInventory.h"
#include "game/views/GameLoading.h"
#include "game/views/GameStartOptions.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUIEdits.h"
#include "ui/TavrelUIGroups.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIScrollView.h"
#include "ui/TavrelUIShapes.h"

namespace quillan {

using namespace tavrel;

namespace {

// The view edits the team held by the start options in place and keeps only an index, FSelected,
// so the characters outlive the view's controls. Start prepares the rules database and the random
// source before it sizes the team, because filling a position rolls a character from both. Most
// handlers follow one path: they write the choice into the start options or the member, let
// RerollMember build a new character from it, drop the item pointers and refresh the screen. The
// race and archetype popup and the skills panel are built on demand under component owners of
// their own, and their buttons carry an index into a list of ids as their tag.
const TTavrelColor SetupWarnColour{1, 0.5f, 0.45f, 1};

// The characters of a team, the empty entries (positions not rolled yet) left out.
bool SetupTeamBears(const TOwnedList<TCharacter>* Team, const std::string& Name) {
  if (!Team) return false;
  // An entry is null while SyncTeamSize fills a new position, since PickName asks for taken names
  // before the character exists.
  for (const auto& M : *Team)
    if (M && M->Name == Name) return true;
  return false;
}

// The short name of a governing attribute or sense.
std::string SetupAttrShort(const std::string& Id) {
  // The comparison is with the ids as the database stores them, and an id outside this list is
  // shown unchanged.
  if (Id == "sila") return "SÍ";
  if (Id == "obratnost") return "OBR";
  if (Id == "inteligence") return "INT";
  if (Id == "charisma") return "CHA";
  if (Id == "postreh") return "POS";
  return Id;
}

// Without the leading and trailing characters below code 33.
std::string SetupTrimControls(const std::string& S) {
  // The cast to unsigned char matters for UTF-8 names: the first byte of "Č" is 0xC4, which as a
  // signed char is -60 and would be cut off as a control character. A text of blanks only ends
  // with B equal to E and gives an empty string.
  size_t B = 0, E = S.size();
  while (B < E && static_cast<unsigned char>(S[B]) < 33) ++B;
  while (E > B && static_cast<unsigned char>(S[E - 1]) < 33) --E;
  return S.substr(B, E - B);
}

}  // namespace

TViewSetup::TViewSetup(TComponent* Owner) : TTavrelView(Owner) {}

TViewSetup::~TViewSetup() = default;

// ---------------------------------------------------------------------------------------------
// Lifecycle

void TViewSetup::Start() {
  // The database is shared and outlives the view, so a later start finds it loaded and skips both
  // steps.
  if (!DorvekDB()) SetDorvekDB(std::make_unique<TDorvekDB>());
  if (!DorvekDB()->Loaded) DorvekDB()->Load("tavrel-data:/dorvek/");
  // The added 1 keeps the seed from being zero: a draw of 0 gives seed 1.
  FRandom = std::make_unique<TDorvekRandom>(static_cast<uint32_t>(GameRandomBelow(2147483647)) + 1u);
  FSlotBoxes.clear();
  FCards.clear();
  FSelectedTab = 0;
  FCardColumns = 8;
  FScreenshotFile.clear();
  FScreenshotUpdates = 0;
  FShowSkills = OptionPresent("--setup-skills");
  FSelectedDef = nullptr;
  FSelectedItem = nullptr;
  FDragDef = nullptr;
  FDragItem = nullptr;
  FDragPending = FDragMoved = false;
  FLastClickValid = false;
  FHoverBox = nullptr;
  FSkillsScroll = 0;
  FStatus.clear();
  // This needs the database and FRandom from above, because new positions are rolled at once.
  // FSelected is not reset on start, only clamped here to the team's size, so the same member
  // stays selected when the view is opened again.
  SyncTeamSize();
  BuildScreen();
  RefreshAll();
}

// Forgets every control pointer, because the controls are freed when the view stops. Methods such
// as SetStatus, OpenPopup and BuildSkillsPanel test their pointers for null and rely on this. The
// team itself stays in the start options.
void TViewSetup::Stop() {
  FSlotBoxes.clear();
  FCards.clear();
  FRandom.reset();
  FSkillIds.clear();
  FLoadingScreen.reset();
  FCountdown = 0;
  FPopupKind.clear();
  FPopupIds.clear();
  // The controls go with the view's free-at-stop owner, and so do the discarded ones.
  FDiscarded.clear();
  FPage = nullptr;
  FPopup = nullptr;
  FPopupOwner = nullptr;
  FSkillsPanel = nullptr;
  FSkillsOwner = nullptr;
  FCardsOwner = FCardColumnOwner = FStatRowsOwner = FTabsOwner = nullptr;
  FStatusLabel = nullptr;
  FTopBar = nullptr;
  FTopRow = FTopRow2 = FTopRight = nullptr;
  FTopItems.clear();
  FMemberColumn = FMemberPanel = FCataloguePanel = FDetailPanel = nullptr;
  FCardScroll = nullptr;
  FCardRows = nullptr;
  FTabRow = nullptr;
  FNameEdit = nullptr;
  FLevelLabel = FRaceLabel = nullptr;
  FRaceButton = FArchetypeButton = FSkillsButton = FGenderButton = nullptr;
  FPortrait = nullptr;
  FStatLabels = {};
  FStatBars = {};
  FAttrValues = {};
  FDollPicture = nullptr;
  FDollArea = nullptr;
  FTwoHandButton = nullptr;
  FLoadBar = nullptr;
  FLoadLabel = nullptr;
  FDetailTitle = FDetailSubtitle = FDetailDescription = nullptr;
  FStatRows = nullptr;
  FDetailPicture = nullptr;
  FTakeButton = FPutBackButton = nullptr;
  FDragImage = nullptr;
  FEraButtons.clear();
  FLevelButtons.clear();
  FTabButtons.clear();
  FSelectedDef = nullptr;
  FSelectedItem = nullptr;
  FDragItem = nullptr;
  FLastClickItem = nullptr;
  FHoverBox = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The team model

TCharacter* TViewSetup::SelectedMember() const {
  // The pointer returned is valid only until the position is rolled again, since RerollMember
  // replaces the whole character. It is null for a missing team, an index out of range or an entry
  // not rolled yet, so callers test it.
  const auto& Team = StartOptions().Team;
  if (!Team || FSelected < 0 || FSelected >= static_cast<int32_t>(Team->size())) return nullptr;
  return (*Team)[static_cast<size_t>(FSelected)].get();
}

std::vector<std::string> TViewSetup::RacesForEra() const {
  std::vector<std::string> R;
  // Each era is one bit of the set: era 0 gives 1, era 1 gives 2. The clamp keeps the shift within
  // the known eras.
  const TEraSet Bit = TEraSet{1} << std::clamp(StartOptions().Era, 0, EraCount - 1);
  if (const TDorvekDB* Db = DorvekDB())
    for (const auto& Race : Db->Races)
      if (Race->Eras & Bit) R.push_back(Race->Id);
  // The result is never empty, which RerollMember needs: it draws an index below the size of this
  // list.
  if (R.empty()) R.push_back("clovek");
  return R;
}

std::vector<std::string> TViewSetup::ArchetypesForEra() const {
  std::vector<std::string> R;
  const TEraSet Bit = TEraSet{1} << std::clamp(StartOptions().Era, 0, EraCount - 1);
  const TDorvekDB* Db = DorvekDB();
  if (Db)
    for (const auto& A : Db->Archetypes)
      if (A->Eras & Bit) R.push_back(A->Id);
  // An era without archetypes of its own takes those of every era; with none at all a position
  // takes the empty archetype (a character without profession and skill weights).
  if (R.empty() && Db)
    for (const auto& A : Db->Archetypes) R.push_back(A->Id);
  // One empty id keeps the list from being empty, as RerollMember takes the position modulo its
  // size. OpenPopup removes that id again, so it is never offered as a choice.
  if (R.empty()) R.emplace_back();
  return R;
}

// Decides whether a re-roll may replace the name. Names of every race and both genders count, not
// only those of the member's race, so a name picked before a change of race is still recognised. A
// name typed by the user that happens to be on one of the lists counts as generated too.
bool TViewSetup::IsGeneratedName(const std::string& Name) const {
  if (Name.empty()) return true;
  if (const TDorvekDB* Db = DorvekDB())
    for (const auto& Race : Db->Races)
      if (std::find(Race->NamesM.begin(), Race->NamesM.end(), Name) != Race->NamesM.end() ||
          std::find(Race->NamesF.begin(), Race->NamesF.end(), Name) != Race->NamesF.end())
        return true;
  return false;
}

bool TViewSetup::CharacterHasName(const std::string& Name) const {
  return SetupTeamBears(StartOptions().Team.get(), Name);
}

std::string TViewSetup::PickName(const std::string& Race, const std::string& Gender) {
  std::string Result = "Bezejmenný";
  const TDorvekDB* Db = DorvekDB();
  const TRaceDef* R = Db ? Db->FindRace(Race) : nullptr;
  if (!R || !FRandom) return Result;
  // Twenty draws at most look for a name that nobody in the team bears. If all are taken, the last
  // one drawn is returned, so a duplicate is possible and a short list cannot loop forever. During
  // a re-roll the old character is still in the team, so its own name counts as taken as well.
  for (int32_t Attempt = 0; Attempt < 20; ++Attempt) {
    // A race without female names falls back to its male list. A gender other than "f" uses the
    // male list too.
    const std::vector<std::string>* List = Gender == "f" && !R->NamesF.empty() ? &R->NamesF : &R->NamesM;
    if (List->empty()) break;
    Result = (*List)[static_cast<size_t>(FRandom->Below(static_cast<int32_t>(List->size())))];
    if (!CharacterHasName(Result)) break;
  }
  return Result;
}

void TViewSetup::SyncTeamSize() {
  TStartOptions& O = StartOptions();
  if (!O.Team) O.Team = std::make_unique<TOwnedList<TCharacter>>();
  // The team holds one to six characters whatever the menu asked for: 0 becomes 1 and 9 becomes 6.
  // Surplus members are dropped from the end, so the first ones keep their characters.
  const size_t Want = static_cast<size_t>(std::clamp(O.GenParams.PlayerUnits, 1, 6));
  while (O.Team->size() > Want) O.Team->pop_back();
  while (O.Team->size() < Want) {
    // The empty entry comes first because RerollMember only accepts an existing index. The null it
    // finds there tells it to roll a new character instead of carrying over an old one.
    O.Team->emplace_back();
    RerollMember(static_cast<int32_t>(O.Team->size()) - 1);
  }
  // Shrinking the team may have removed the selected member, in which case the last one left
  // becomes selected.
  FSelected = std::clamp(FSelected, 0, static_cast<int32_t>(O.Team->size()) - 1);
}

// Builds a fresh character for one position and puts it in place of the old one. The race,
// archetype, gender and a name of the user's own carry over where the era still allows them, while
// the rolled values do not. Without a database the position stays as it was.
void TViewSetup::RerollMember(int32_t Index) {
  TStartOptions& O = StartOptions();
  if (!O.Team || Index < 0 || Index >= static_cast<int32_t>(O.Team->size())) return;
  if (!FRandom) FRandom = std::make_unique<TDorvekRandom>(static_cast<uint32_t>(GameRandomBelow(2147483647)) + 1u);
  const TDorvekDB* Db = DorvekDB();
  if (!Db) return;
  TDorvekRandom& Rng = *FRandom;
  // Old points into the team and is read until the assignment at the end destroys that character,
  // so nothing may replace the entry earlier.
  const TCharacter* Old = (*O.Team)[static_cast<size_t>(Index)].get();
  const std::vector<std::string> Races = RacesForEra();
  const std::vector<std::string> Archetypes = ArchetypesForEra();
  const auto Has = [](const std::vector<std::string>& List, const std::string& Id) {
    return std::find(List.begin(), List.end(), Id) != List.end();
  };
  // The position chooses the archetype, so a new team is varied instead of random: with four
  // archetypes, positions 0 to 3 take one each and position 5 takes number 1.
  const auto ArchetypeAt = [&Archetypes, Index] {
    return Archetypes[static_cast<size_t>(Index % static_cast<int32_t>(Archetypes.size()))];
  };
  std::string Race, Archetype, Gender, Name;
  // A race or archetype is kept only if the database knows it and the current era offers it. This
  // is how a change of era swaps out the choices that do not belong to it.
  if (Old) {
    Race = Old->Race;
    Archetype = Old->Archetype;
    Gender = Old->Gender;
    if (!Db->FindRace(Race) || !Has(Races, Race))
      Race = Races[static_cast<size_t>(Rng.Below(static_cast<int32_t>(Races.size())))];
    if (!Db->FindArchetype(Archetype) || !Has(Archetypes, Archetype)) Archetype = ArchetypeAt();
    // The name is settled after the race, because a generated one has to come from the list of the
    // race just decided.
    Name = IsGeneratedName(Old->Name) ? PickName(Race, Gender) : Old->Name;
  } else {
    Race = Races[static_cast<size_t>(Rng.Below(static_cast<int32_t>(Races.size())))];
    Archetype = ArchetypeAt();
    Gender = Rng.Below(2) == 0 ? "f" : "m";
    Name = PickName(Race, Gender);
  }
  std::unique_ptr<TCharacter> New = Db->CreateRandomCharacter(Name, Race, Archetype, O.Tier, Rng);
  New->Gender = Gender;
  // A portrait belongs to a race and gender, so it carries over only if both are unchanged. An
  // empty one carries over as empty and is then drawn anew below, which is how a caller asks for
  // another portrait.
  if (Old && Old->Race == Race && Old->Gender == Gender) New->Portrait = Old->Portrait;
  if (New->Portrait.empty()) {
    const std::vector<std::string> Portraits = FindPortraitUrl(Race, Gender);
    if (!Portraits.empty())
      New->Portrait = Portraits[static_cast<size_t>(Rng.Below(static_cast<int32_t>(Portraits.size())))];
  }
  (*O.Team)[static_cast<size_t>(Index)] = std::move(New);
}

// Called whenever a member was rolled again or another one selected: the item pointers refer to
// what the former character carried and must not be used afterwards.
void TViewSetup::ClearInventorySelection() {
  FSelectedItem = nullptr;
  FDragItem = nullptr;
  FLastClickItem = nullptr;
  FLastClickValid = false;
}

// The text is kept in FStatus even while there is no label to show it.
void TViewSetup::SetStatus(const std::string& Text) {
  FStatus = Text;
  if (FStatusLabel) FStatusLabel->SetCaption(Text);
}

std::string TViewSetup::RaceName(const std::string& Id) const {
  // An id that the database does not know shows as it is stored.
  const TDorvekDB* Db = DorvekDB();
  const TRaceDef* R = Db ? Db->FindRace(Id) : nullptr;
  return R ? R->Name : Id;
}

std::string TViewSetup::ArchetypeName(const std::string& Id) const {
  const TDorvekDB* Db = DorvekDB();
  const TArchetypeDef* A = Db ? Db->FindArchetype(Id) : nullptr;
  return A ? A->Name : Id;
}

// ---------------------------------------------------------------------------------------------
// Handlers of the member controls

void TViewSetup::EraClick(TObject* Sender) {
  const auto* C = dynamic_cast<TComponent*>(Sender);
  // A sender that is not a component counts as era 0, and a tag out of range is clamped to the
  // nearest era.
  StartOptions().Era = std::clamp(static_cast<int32_t>(C ? C->Tag() : 0), 0, EraCount - 1);
  ClosePopup();
  // The era has to be stored before this loop, since RerollMember reads the allowed races and
  // archetypes from it.
  if (const auto& Team = StartOptions().Team)
    for (int32_t I = 0; I < static_cast<int32_t>(Team->size()); ++I) RerollMember(I);
  FSelectedDef = nullptr;
  ClearInventorySelection();
  FSelectedTab = 0;
  BuildScreen();
  SetStatus("Éra: " + EraCaption(StartOptions().Era) + " – postavy přegenerovány.");
  RefreshAll();
}

void TViewSetup::LevelClick(TObject* Sender) {
  const auto* C = dynamic_cast<TComponent*>(Sender);
  const TDorvekDB* Db = DorvekDB();
  if (!Db) return;
  const TTierDef Tier = Db->TierAt(static_cast<int32_t>(C ? C->Tag() : 0));
  // RerollMember creates characters at the tier in the start options, so it is set before the loop
  // below.
  StartOptions().Tier = Tier.Id;
  if (const auto& Team = StartOptions().Team)
    for (int32_t I = 0; I < static_cast<int32_t>(Team->size()); ++I) RerollMember(I);
  ClearInventorySelection();
  SetStatus("Úroveň: " + Tier.Name + " – postavy přegenerovány.");
  RefreshAll();
}

void TViewSetup::MemberClick(TObject* Sender) {
  const auto* C = dynamic_cast<TComponent*>(Sender);
  const auto& Team = StartOptions().Team;
  if (!C || !Team) return;
  // The inner maximum keeps the upper bound at 0 for an empty team, as std::clamp is undefined
  // when the upper bound is below the lower one.
  FSelected = std::clamp(static_cast<int32_t>(C->Tag()), 0, std::max<int32_t>(0, int32_t(Team->size()) - 1));
  ClearInventorySelection();
  RefreshAll();
}

void TViewSetup::RerollClick(TObject*) {
  if (!SelectedMember()) return;
  RerollMember(FSelected);
  ClearInventorySelection();
  SetStatus(
      "Vlastnosti přehozeny: 1k6+3 + rasa, smysly 8k6+12, životy (Síla/2)k6+10, dovednosti podle archetypu.");
  RefreshAll();
}

void TViewSetup::RaceButtonClick(TObject* Sender) {
  // Read before ClosePopup, which clears the kind. A second click on the same button therefore
  // only closes the list, while a click with the other list open switches to this one.
  const bool WasOpen = FPopupKind == "race";
  ClosePopup();
  if (!WasOpen && SelectedMember()) OpenPopup("race", dynamic_cast<TTavrelButton*>(Sender));
}

void TViewSetup::ArchetypeButtonClick(TObject* Sender) {
  const bool WasOpen = FPopupKind == "arch";
  ClosePopup();
  if (!WasOpen && SelectedMember()) OpenPopup("arch", dynamic_cast<TTavrelButton*>(Sender));
}

void TViewSetup::ClosePopup() {
  if (FPopupOwner) {
    // PopupItemClick comes here while the click of a button inside the popup is still being
    // handled, so the popup is handed to DiscardOwner instead of being deleted on the spot.
    DiscardOwner(FPopupOwner);
    FPopupOwner = nullptr;
  }
  FPopup = nullptr;
  FPopupKind.clear();
  FPopupIds.clear();
}

// Expects that no popup is open, as it overwrites FPopupOwner. Both button handlers call
// ClosePopup first.
void TViewSetup::OpenPopup(const std::string& Kind, TTavrelButton* Under) {
  TCharacter* M = SelectedMember();
  if (!M || !FPage) return;
  FPopupKind = Kind;
  FPopupIds = Kind == "race" ? RacesForEra() : ArchetypesForEra();
  // This must happen before the buttons are made, because each button's tag is its index in the
  // list that remains.
  FPopupIds.erase(std::remove(FPopupIds.begin(), FPopupIds.end(), std::string()), FPopupIds.end());
  const std::string& Current = Kind == "race" ? M->Race : M->Archetype;
  FPopupOwner = new TComponent(FPage);
  FPopup = new TTavrelRectangleControl(FPopupOwner);
  FPopup->SetColor(FPalette.DarkPanel);
  FPopup->Border()->SetAllSides(1);
  FPopup->SetBorderColor(FPalette.Border);
  FPopup->SetAutoSizeToChildren(true);
  auto* Column = new TTavrelVerticalGroup(FPopupOwner);
  Column->SetSpacing(2);
  Column->SetPadding(6);
  FPopup->InsertFront(Column);
  for (size_t I = 0; I < FPopupIds.size(); ++I) {
    const std::string& Id = FPopupIds[I];
    TTavrelButton* B = MakeButton(Column, Kind == "race" ? RaceName(Id) : ArchetypeName(Id), 14,
                                  static_cast<int64_t>(I), TNotifyEvent(this, &TViewSetup::PopupItemClick));
    B->SetAutoSizeWidth(false);
    B->SetWidth(220);
    if (Id == Current) {
      B->CustomTextColorUse = true;
      B->CustomTextColor = FPalette.Accent;
    }
  }
  // Below the button, its left edges at the button's.
  float Left = 96, Top = 66 + 66 + 30;
  if (Under && Under->Container()) {
    const float Scale = UIScale() > 0 ? UIScale() : 1;
    const TFloatRectangle Own = RenderRectWithBorder();
    const TFloatRectangle R = Under->RenderRectWithBorder();
    // Render rectangles are in scaled pixels with Y growing upwards, while anchors take unscaled
    // units. With a scale of 2, a view whose left edge is 0 and top 1000, and a button with left
    // edge 200 and bottom 700, the list goes to Left 100 and Top 152, two units under the button.
    Left = (R.Left - Own.Left) / Scale;
    Top = (Own.Top() - R.Bottom) / Scale + 2;
  }
  FPopup->AnchorHorizontal(hpLeft, Left);
  FPopup->AnchorVertical(vpTop, -Top);
  InsertFront(FPopup);
}

void TViewSetup::PopupItemClick(TObject* Sender) {
  const auto* C = dynamic_cast<TComponent*>(Sender);
  TCharacter* M = SelectedMember();
  if (!C || !M || C->Tag() < 0 || C->Tag() >= static_cast<int64_t>(FPopupIds.size())) {
    ClosePopup();
    return;
  }
  // A copy, because ClosePopup empties FPopupIds before the re-roll.
  const std::string Id = FPopupIds[static_cast<size_t>(C->Tag())];
  if (FPopupKind == "race") {
    M->Race = Id;
    // RerollMember will see the new race as the old character's race and would keep the portrait
    // of the former one, so it is cleared here to force a new draw.
    M->Portrait.clear();
  } else {
    M->Archetype = Id;
  }
  ClosePopup();
  RerollMember(FSelected);
  ClearInventorySelection();
  RefreshAll();
}

void TViewSetup::GenderClick(TObject*) {
  TCharacter* M = SelectedMember();
  if (!M) return;
  // Only the gender, the portrait and a generated name change here; the rolled values stay, as
  // there is no re-roll. The gender is set before the name is picked, since it selects the list of
  // names.
  M->Gender = M->Gender == "m" ? "f" : "m";
  M->Portrait.clear();
  if (IsGeneratedName(M->Name)) M->Name = PickName(M->Race, M->Gender);
  RefreshAll();
}

void TViewSetup::PortraitClick(int32_t Delta) {
  TCharacter* M = SelectedMember();
  if (!M) return;
  const std::vector<std::string> List = FindPortraitUrl(M->Race, M->Gender);
  if (List.empty()) {
    SetStatus("Pro tuto rasu a pohlaví nejsou portréty.");
    return;
  }
  const int32_t Count = static_cast<int32_t>(List.size());
  int32_t Position = 0;
  for (int32_t I = 0; I < Count; ++I)
    if (List[static_cast<size_t>(I)] == M->Portrait) Position = I;
  // The remainder of a negative number is negative in C++, so the count is added and the remainder
  // taken again. With 5 portraits, position 0 and Delta -1 this gives (-1 + 5) % 5 = 4, the last
  // one. A portrait not in the list counts as position 0.
  const int32_t Next = ((Position + Delta) % Count + Count) % Count;
  M->Portrait = List[static_cast<size_t>(Next)];
  RefreshMemberPanel();
  RefreshMemberCards();
}

void TViewSetup::NameChange(TObject*) {
  TCharacter* M = SelectedMember();
  if (!M || !FNameEdit) return;
  const std::string Name = SetupTrimControls(FNameEdit->Text());
  // A blank edit leaves the last name in place, so a character never becomes nameless while the
  // user is retyping it.
  if (!Name.empty()) M->Name = Name;
}

// ---------------------------------------------------------------------------------------------
// Skills

int32_t TViewSetup::SkillCap(const TCharacter& Member, const std::string& SkillId) const {
  const TDorvekDB* Db = DorvekDB();
  if (!Db) return 0;
  // The tier is the member's own, not the one in the start options.
  const TTierDef Tier = Db->FindTier(Member.Tier);
  return Db->GoverningAttributeValue(Member, SkillId, Tier.MaxLevel);
}

void TViewSetup::SkillsButtonClick(TObject*) {
  FShowSkills = !FShowSkills;
  RefreshAll();
}

namespace {

// Returns a reference, hence the static empty string for a bad sender or tag; the callers treat an
// empty id as nothing to do. A valid result points into FSkillIds, which BuildSkillsPanel clears,
// so the id must not be read after that call.
const std::string& SetupSkillOfTag(const std::vector<std::string>& Ids, TObject* Sender) {
  static const std::string None;
  const auto* C = dynamic_cast<TComponent*>(Sender);
  if (!C || C->Tag() < 0 || C->Tag() >= static_cast<int64_t>(Ids.size())) return None;
  return Ids[static_cast<size_t>(C->Tag())];
}

}  // namespace

void TViewSetup::SkillSelectClick(TObject* Sender) { SkillSelect(SetupSkillOfTag(FSkillIds, Sender)); }
void TViewSetup::SkillRaiseClick(TObject* Sender) { SkillRaise(SetupSkillOfTag(FSkillIds, Sender)); }
void TViewSetup::SkillLowerClick(TObject* Sender) { SkillLower(SetupSkillOfTag(FSkillIds, Sender)); }

void TViewSetup::SkillSelect(const std::string& SkillId) {
  if (SkillId.empty()) return;
  FSelectedSkill = SkillId;
  BuildSkillsPanel();
}

void TViewSetup::SkillRaise(const std::string& SkillId) {
  TCharacter* M = SelectedMember();
  const TDorvekDB* Db = DorvekDB();
  if (!M || !Db || SkillId.empty()) return;
  FSelectedSkill = SkillId;
  const TSkillDef* Skill = Db->FindSkill(SkillId);
  const std::string Name = Skill ? Skill->Name : SkillId;
  const int32_t L = M->SkillLevel(SkillId);
  const int32_t Cap = SkillCap(*M, SkillId);
  const int64_t Spent = M->SkillPointsSpent();
  // Level N costs N times 10 notches. Going from 3 to 4 costs 40: with a budget of 100 and 70
  // spent that makes 110, so the raise is refused and the message reports 30 left.
  const int64_t Cost = (int64_t(L) + 1) * 10;
  if (Cap < L + 1)
    SetStatus(Format("%s: strop %d (úroveň postav nebo hodnota vlastnosti).", Name, L));
  else if (M->NotchBudget < Spent + Cost)
    SetStatus(Format("Na %s %d chybí zářezy: stojí %d, zbývá %d.", Name, L + 1, Cost, M->NotchBudget - Spent));
  else
    M->SetSkillLevel(SkillId, L + 1);
  BuildSkillsPanel();
}

void TViewSetup::SkillLower(const std::string& SkillId) {
  TCharacter* M = SelectedMember();
  if (!M || SkillId.empty()) return;
  FSelectedSkill = SkillId;
  const int32_t L = M->SkillLevel(SkillId);
  // Nothing is booked back: the notches left are worked out as the budget minus SkillPointsSpent,
  // so a lower level frees them by itself.
  if (L > 0) M->SetSkillLevel(SkillId, L - 1);
  BuildSkillsPanel();
}

void TViewSetup::SkillsByArchetypeClick(TObject*) {
  TCharacter* M = SelectedMember();
  if (!M || !DorvekDB()) return;
  DorvekDB()->DistributeSkillPoints(*M);
  SetStatus("Dovednosti rozděleny podle archetypu.");
  RefreshAll();
}

void TViewSetup::SkillsResetClick(TObject*) {
  TCharacter* M = SelectedMember();
  if (!M) return;
  // The budget is left alone, so all of it can be distributed again.
  for (auto& E : M->Skills) E.second = 0;
  RefreshAll();
}

// Rebuilds the whole panel after each change instead of updating rows. With the skills hidden it
// only removes the old panel and brings the catalogue back.
void TViewSetup::BuildSkillsPanel() {
  if (FSkillsOwner) {
    if (FSkillsPanel)
      for (TTavrelUserInterface* C : *FSkillsPanel)
        if (auto* S = dynamic_cast<TTavrelScrollView*>(C)) FSkillsScroll = S->GetScroll();
    DiscardOwner(FSkillsOwner);
    FSkillsOwner = nullptr;
    FSkillsPanel = nullptr;
  }
  FSkillIds.clear();
  if (FCataloguePanel) FCataloguePanel->SetExists(!FShowSkills);
  if (FSkillsButton) FSkillsButton->SetPressed(FShowSkills);
  TCharacter* M = SelectedMember();
  const TDorvekDB* Db = DorvekDB();
  if (!FShowSkills || !FPage || !M || !Db) return;

  FSkillsOwner = new TComponent(FPage);
  TComponent* O = FSkillsOwner;
  // Everything made below belongs to the panel's own owner, which the next build frees.
  TMakeOwnerScope Scope(FMakeOwner, O);
  FSkillsPanel = MakeRect(this, 736, 66, 848, 820, FPalette.Panel);
  FSkillsPanel->Border()->SetAllSides(1);
  FSkillsPanel->SetBorderColor(FPalette.Border);

  // A character without a budget gets what its skills already cost, so it starts with 0 left and
  // can only move notches between skills.
  if (M->NotchBudget < 1) M->NotchBudget = M->SkillPointsSpent();
  const int64_t Budget = M->NotchBudget, Spent = M->SkillPointsSpent();
  const TTierDef Tier = Db->FindTier(M->Tier);

  auto* Header = new TTavrelLabel(O);
  Header->SetCaption(Format("Dovednosti – zářezy: použito %d z %d, zbývá %d", Spent, Budget, Budget - Spent));
  Header->SetFontSize(18);
  Header->SetColor(Budget < Spent ? SetupWarnColour : FPalette.Accent);
  Header->AnchorHorizontal(hpLeft, 12);
  Header->AnchorVertical(vpTop, -10);
  FSkillsPanel->InsertFront(Header);

  auto* Help = new TTavrelLabel(O);
  Help->SetCaption(Format("Zvýšení na úroveň N stojí N × 10 zářezů (snížení je vrací). Strop: %d (úroveň postav) a "
                          "hodnota vlastnosti, na které dovednost závisí. Zlatě = dovednosti archetypu.",
                          Tier.MaxLevel));
  Help->SetFontSize(13);
  Help->SetColor(FPalette.Dim);
  Help->SetMaxWidth(848 - 350);
  Help->AnchorHorizontal(hpLeft, 12);
  Help->AnchorVertical(vpTop, -38);
  FSkillsPanel->InsertFront(Help);

  auto* Buttons = new TTavrelHorizontalGroup(O);
  Buttons->SetSpacing(8);
  Buttons->AnchorHorizontal(hpRight, -12);
  Buttons->AnchorVertical(vpTop, -10);
  FSkillsPanel->InsertFront(Buttons);
  MakeButton(Buttons, "Podle archetypu", 14, 0, TNotifyEvent(this, &TViewSetup::SkillsByArchetypeClick));
  MakeButton(Buttons, "Vynulovat", 14, 0, TNotifyEvent(this, &TViewSetup::SkillsResetClick));

  auto* Scroll = new TTavrelScrollView(O);
  Scroll->SetWidth(848 - 24);
  Scroll->SetHeight(520);
  Scroll->ScrollBarWidth = 10;
  Scroll->AnchorHorizontal(hpLeft, 12);
  Scroll->AnchorVertical(vpTop, -104);
  FSkillsPanel->InsertFront(Scroll);
  TTavrelUserInterface* Area = Scroll->ScrollArea();
  Area->SetWidth(848 - 40);

  // The archetype's skills: the ids of its weights ("skill=weight").
  std::vector<std::string> Own;
  // "boj=3" gives "boj"; an entry without "=" is taken whole, since find then returns npos.
  if (const TArchetypeDef* A = Db->FindArchetype(M->Archetype))
    for (const std::string& W : A->SkillWeights) Own.push_back(W.substr(0, W.find('=')));
  const auto IsOwn = [&Own](const std::string& Id) { return std::find(Own.begin(), Own.end(), Id) != Own.end(); };

  // The four branches of the rules in their order, then any other branch of the skills file in
  // the order it first appears (so that every skill of the database is listed), under its id.
  std::vector<std::pair<std::string, std::string>> Branches = {
      {"zbranove", "Zbraňové"}, {"bojove", "Bojové"}, {"magicke", "Magické"}, {"obecne", "Obecné"}};
  for (const auto& S : Db->Skills)
    if (std::none_of(Branches.begin(), Branches.end(), [&S](const auto& B) { return B.first == S->Branch; }))
      Branches.emplace_back(S->Branch, S->Branch);
  float Y = 0;
  for (const auto& [BranchId, BranchCaption] : Branches) {
    auto* Cap = new TTavrelLabel(O);
    Cap->SetCaption(UpperCaseCzech(BranchCaption));
    Cap->SetFontSize(14);
    Cap->SetColor(FPalette.Dim);
    Cap->AnchorHorizontal(hpLeft, 4);
    Cap->AnchorVertical(vpTop, -(Y + 4));
    Area->InsertFront(Cap);
    Y += 26;
    std::vector<const TSkillDef*> Rows;
    // The first pass takes the archetype's own skills and the second the others, so the own ones
    // lead each branch and both groups keep the order of the database.
    for (int Pass = 0; Pass < 2; ++Pass)
      for (const auto& S : Db->Skills)
        if (S->Branch == BranchId && IsOwn(S->Id) == (Pass == 0)) Rows.push_back(S.get());
    for (const TSkillDef* S : Rows) {
      // Taken before the id is added, so it is the index of this row's id, which SetupSkillOfTag
      // looks up for all three buttons of the row.
      const int64_t Tag = static_cast<int64_t>(FSkillIds.size());
      FSkillIds.push_back(S->Id);
      const int32_t Level = M->SkillLevel(S->Id);
      const int32_t Cap = SkillCap(*M, S->Id);
      auto* Row = new TTavrelRectangleControl(O);
      Row->SetWidth(848 - 60);
      Row->SetHeight(28);
      Row->SetColor(FPalette.Box);
      Row->Border()->SetAllSides(1);
      Row->SetBorderColor(S->Id == FSelectedSkill ? FPalette.Accent : FPalette.Box);
      Row->AnchorHorizontal(hpLeft, 0);
      Row->AnchorVertical(vpTop, -Y);
      Area->InsertFront(Row);
      TTavrelButton* NameB = MakeButton(Row, S->Name, 13, Tag, TNotifyEvent(this, &TViewSetup::SkillSelectClick));
      NameB->SetPaddingVertical(2);
      NameB->CustomBackground = true;
      NameB->SetCustomColorNormal(FPalette.Box);
      NameB->CustomTextColor = IsOwn(S->Id) ? FPalette.Accent : FPalette.Text;
      NameB->AnchorHorizontal(hpLeft, 2);
      NameB->AnchorVertical(vpMiddle);
      auto* Attr = new TTavrelLabel(O);
      Attr->SetCaption(SetupAttrShort(S->Attr));
      Attr->SetFontSize(12);
      Attr->SetColor(FPalette.Dim);
      Attr->AnchorHorizontal(hpLeft, 300);
      Attr->AnchorVertical(vpMiddle);
      Row->InsertFront(Attr);
      auto* Lvl = new TTavrelLabel(O);
      Lvl->SetCaption(Format("%d", Level));
      Lvl->SetFontSize(16);
      Lvl->SetColor(FPalette.Text);
      Lvl->AnchorHorizontal(hpLeft, 360);
      Lvl->AnchorVertical(vpMiddle);
      Row->InsertFront(Lvl);
      TTavrelButton* Minus = MakeButton(Row, "−", 13, Tag, TNotifyEvent(this, &TViewSetup::SkillLowerClick));
      Minus->SetPaddingVertical(2);
      Minus->SetEnabled(Level > 0);
      Minus->AnchorHorizontal(hpLeft, 400);
      Minus->AnchorVertical(vpMiddle);
      TTavrelButton* Plus = MakeButton(Row, "+", 13, Tag, TNotifyEvent(this, &TViewSetup::SkillRaiseClick));
      Plus->SetPaddingVertical(2);
      // The same two conditions as in SkillRaise, so the button is enabled only when the raise
      // would succeed.
      Plus->SetEnabled(Level < Cap && Budget >= Spent + (int64_t(Level) + 1) * 10);
      Plus->AnchorHorizontal(hpLeft, 440);
      Plus->AnchorVertical(vpMiddle);
      auto* Hint = new TTavrelLabel(O);
      Hint->SetCaption(Level >= Cap ? Format("strop %d", Cap)
                                    : Format("další úroveň %s · strop %d",
                                             CzechCount((int64_t(Level) + 1) * 10, "zářez", "zářezy", "zářezů"), Cap));
      Hint->SetFontSize(12);
      Hint->SetColor(FPalette.Dim);
      Hint->AnchorHorizontal(hpLeft, 490);
      Hint->AnchorVertical(vpMiddle);
      Row->InsertFront(Hint);
      // Rows are 28 high with a gap of 4, and a caption takes 26. A first branch with three rows
      // puts them at 26, 58 and 90 and the next caption's block at 122; the final Y is the height
      // of the scrolled area.
      Y += 32;
    }
  }
  Area->SetHeight(Y);
  Scroll->SetScroll(FSkillsScroll);

  // The box starts below the list, at 104 + 520 + 12 = 636, and ends at 802, within the panel's
  // height of 820. A change to the list's height or offset has to be repeated here.
  auto* DescBox = MakeRect(FSkillsPanel, 12, 104 + 520 + 12, 848 - 24, 166, FPalette.DarkPanel);
  auto* Desc = new TTavrelLabel(O);
  Desc->SetCaption(FSelectedSkill.empty() ? "Klikni na název dovednosti – popis, finty a jak ji používá hra."
                                          : SkillDescription(FSelectedSkill));
  Desc->SetFontSize(13);
  Desc->SetColor(FPalette.Text);
  Desc->SetMaxWidth(848 - 48);
  Desc->AnchorHorizontal(hpLeft, 10);
  Desc->AnchorVertical(vpTop, -8);
  DescBox->InsertFront(Desc);
}

}  // namespace quillan
