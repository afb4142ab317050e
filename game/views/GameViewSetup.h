// The team set-up view ("Příprava týmu"): the player's team before a battle. The team model (era,
// tier, race, archetype, gender, name and portrait of each member, re-rolls, skills bought with
// notches), the equipment doll with its belt and pack, the catalogue of the era's items in tabs
// with dragging and double clicks, the item detail panel, the screen in the era's colours and the
// two-frame countdown through the loading screen into the battle. The team lives in the start
// options and outlives the view.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelTimeUtils.h"
#include "game/rules/DorvekCharacter.h"
#include "math/TavrelColors.h"
#include "math/TavrelVectors.h"
#include "ui/TavrelUIView.h"

namespace tavrel {
class TTavrelButton;
class TTavrelEdit;
class TTavrelImageControl;
class TTavrelLabel;
class TTavrelRectangleControl;
class TTavrelScrollView;
class TTavrelVerticalGroup;
class TTavrelHorizontalGroup;
}  // namespace tavrel

namespace quillan {

class TLoadingScreen;
class TDorvekRandom;

// The colours of the set-up screen in one era (alpha 1).
struct TSetupPalette {
  tavrel::TTavrelColor Background, Panel, DarkPanel, Box, Border, Accent, Text, Dim;
};
// The palette of an era; eras outside 0 .. 3 take the nearest.
const TSetupPalette& SetupPalette(int32_t Era);

// One place of the equipment doll.
struct TSlotBox {
  tavrel::TTavrelRectangleControl* Box = nullptr;
  tavrel::TTavrelRectangleControl* Inner = nullptr;
  tavrel::TTavrelImageControl* Icon = nullptr;
  tavrel::TTavrelLabel* Caption = nullptr;
  tavrel::TTavrelLabel* Text = nullptr;
  int32_t Slot = SlotPack;
  // Position among the places of the same slot (belt 0 .. 3, pack 0 .. 11), else 0.
  int32_t Index = 0;
  // The item shown (not owned), null when empty.
  TInventoryItem* Item = nullptr;
};

// One card of the catalogue.
struct TCard {
  tavrel::TTavrelRectangleControl* Box = nullptr;
  const TItemDef* Def = nullptr;  // not owned
};

class TViewSetup : public tavrel::TTavrelView {
  TAVREL_COMPONENT(TViewSetup, tavrel::TTavrelView)

 public:
  explicit TViewSetup(tavrel::TComponent* Owner);
  ~TViewSetup() override;

  // -- the team model
  // The member at the selected index; null without a team or outside it.
  TCharacter* SelectedMember() const;
  int32_t SelectedIndex() const { return FSelected; }
  // Makes the team as long as the generator's PlayerUnits: the last members go, new ones are
  // rolled; the selection is clamped.
  void SyncTeamSize();
  // A new character for the position, keeping the race, archetype and gender it had (when they
  // exist in the era) and a typed name.
  void RerollMember(int32_t Index);
  // A name of the race's list for the gender that no member bears yet (20 tries), else
  // "Bezejmenný" for an unknown race or one without names.
  std::string PickName(const std::string& Race, const std::string& Gender);
  // Empty, or a name of some race's lists: such a name is replaced by re-rolls.
  bool IsGeneratedName(const std::string& Name) const;
  // The ids of the era's races in database order ("clovek" when none); of the era's archetypes
  // (all archetypes of the database when the era has none, the empty id when there are none).
  std::vector<std::string> RacesForEra() const;
  std::vector<std::string> ArchetypesForEra() const;
  TDorvekRandom* Random() const { return FRandom.get(); }

  // -- handlers of the screen's controls (a button's tag gives the era, tier, member, entry or
  // skill position)
  void EraClick(tavrel::TObject* Sender);
  void LevelClick(tavrel::TObject* Sender);
  void MemberClick(tavrel::TObject* Sender);
  void RaceButtonClick(tavrel::TObject* Sender);
  void ArchetypeButtonClick(tavrel::TObject* Sender);
  void PopupItemClick(tavrel::TObject* Sender);
  void RerollClick(tavrel::TObject* Sender);
  void PortraitClick(int32_t Delta);
  void GenderClick(tavrel::TObject* Sender);
  void NameChange(tavrel::TObject* Sender);
  void SkillsButtonClick(tavrel::TObject* Sender);
  void SkillSelectClick(tavrel::TObject* Sender);
  void SkillRaiseClick(tavrel::TObject* Sender);
  void SkillLowerClick(tavrel::TObject* Sender);
  void SkillsByArchetypeClick(tavrel::TObject* Sender);
  void SkillsResetClick(tavrel::TObject* Sender);
  // The same by the skill's id (the buttons' tags index the view's list of skill ids).
  void SkillRaise(const std::string& SkillId);
  void SkillLower(const std::string& SkillId);
  void SkillSelect(const std::string& SkillId);

  void SetStatus(const std::string& Text);
  const std::string& Status() const { return FStatus; }
  void RefreshAll();
  void BuildSkillsPanel();
  bool SkillsShown() const { return FShowSkills; }
  const std::string& SelectedSkill() const { return FSelectedSkill; }
  // The cap of a skill for a member: the tier's maximum level and the governing value.
  int32_t SkillCap(const TCharacter& Member, const std::string& SkillId) const;
  // "race" or "arch" while a list is open, else empty.
  const std::string& OpenListKind() const { return FPopupKind; }

  // -- equipment and catalogue
  void RefreshDoll();
  void RebuildCatalogue();
  void RefreshDetails();
  void SelectItem(const TItemDef* Definition, TInventoryItem* Item);
  bool SlotAccepts(const TItemDef* Definition, const TSlotBox& Box) const;
  bool CanTake(const TItemDef* Definition, std::string& Reason) const;
  void AutoPlace(TCharacter& Member, TInventoryItem* Item, std::string& Reason);
  bool TakeItem(const TItemDef* Definition, TSlotBox* Box);
  void MoveItem(TInventoryItem* Item, TSlotBox* Box);
  TSlotBox* SlotBoxAt(const tavrel::TVector2& Position) const;
  TCard* CardAt(const tavrel::TVector2& Position) const;
  void TakeClick(tavrel::TObject* Sender);
  void PutBackClick(tavrel::TObject* Sender);
  void TwoHandClick(tavrel::TObject* Sender);
  void TabClick(tavrel::TObject* Sender);
  // Appends a row to the detail panel's stat list.
  void AddStatRow(const std::string& IconName, const std::string& Caption, const std::string& Value);

  const std::vector<std::unique_ptr<TSlotBox>>& SlotBoxes() const { return FSlotBoxes; }
  const std::vector<std::unique_ptr<TCard>>& Cards() const { return FCards; }
  // The place of a slot (the Index-th for the belt and the pack), or null.
  TSlotBox* FindSlotBox(int32_t Slot, int32_t Index = 0) const;
  int32_t SelectedTab() const { return FSelectedTab; }
  // The kinds of the shown tabs, in order (ikArmor stands for armour and addons).
  const std::vector<TItemKind>& TabKinds() const { return FTabKinds; }
  int32_t CardColumns() const { return FCardColumns; }
  const TItemDef* SelectedDefinition() const { return FSelectedDef; }
  TInventoryItem* SelectedItem() const { return FSelectedItem; }

  // -- the screen
  void BuildScreen();
  void ApplyEraPalette();
  const TSetupPalette& Palette() const { return FPalette; }
  void BackClick(tavrel::TObject* Sender);
  void BattleClick(tavrel::TObject* Sender);
  void StartBattle();
  int32_t Countdown() const { return FCountdown; }
  TLoadingScreen* LoadingScreen() const { return FLoadingScreen.get(); }
  // Every control of the screen; replaced by each BuildScreen.
  tavrel::TComponent* PageOwner() const { return FPage; }

  // Controls, null before the screen is built.
  tavrel::TTavrelLabel* StatusLabel() const { return FStatusLabel; }
  tavrel::TTavrelRectangleControl* MemberColumn() const { return FMemberColumn; }
  tavrel::TTavrelRectangleControl* MemberPanel() const { return FMemberPanel; }
  tavrel::TTavrelRectangleControl* CataloguePanel() const { return FCataloguePanel; }
  tavrel::TTavrelRectangleControl* SkillsPanel() const { return FSkillsPanel; }
  tavrel::TTavrelRectangleControl* DetailPanel() const { return FDetailPanel; }
  tavrel::TTavrelScrollView* CardScroll() const { return FCardScroll; }
  tavrel::TTavrelEdit* NameEdit() const { return FNameEdit; }
  tavrel::TTavrelLabel* DetailTitle() const { return FDetailTitle; }
  tavrel::TTavrelLabel* DetailSubtitle() const { return FDetailSubtitle; }
  tavrel::TTavrelLabel* DetailDescription() const { return FDetailDescription; }
  tavrel::TTavrelVerticalGroup* StatRows() const { return FStatRows; }
  tavrel::TTavrelButton* TakeButton() const { return FTakeButton; }
  tavrel::TTavrelButton* PutBackButton() const { return FPutBackButton; }
  tavrel::TTavrelButton* TwoHandButton() const { return FTwoHandButton; }
  tavrel::TTavrelImageControl* DragImage() const { return FDragImage; }
  tavrel::TTavrelRectangleControl* PopupList() const { return FPopup; }
  tavrel::TTavrelRectangleControl* LoadBar() const { return FLoadBar; }
  tavrel::TTavrelLabel* LoadLabel() const { return FLoadLabel; }
  tavrel::TTavrelLabel* RaceLabel() const { return FRaceLabel; }

  void Update(float SecondsPassed, bool& HandleInput) override;
  bool Press(const tavrel::TInputPressRelease& Event) override;
  bool Motion(const tavrel::TInputMotion& Event) override;
  bool Release(const tavrel::TInputPressRelease& Event) override;
  void Resize() override;

 protected:
  void Start() override;
  void Stop() override;

 private:
  // Team model helpers.
  void ClearInventorySelection();
  void ClosePopup();
  void OpenPopup(const std::string& Kind, tavrel::TTavrelButton* Under);
  void RefreshMemberCards();
  void RefreshMemberPanel();
  void RefreshPressedStates();
  bool CharacterHasName(const std::string& Name) const;
  std::string RaceName(const std::string& Id) const;
  std::string ArchetypeName(const std::string& Id) const;

  // Screen helpers. The controls they make belong to MakeOwner (the page, unless a part of the
  // screen with its own owner is being built).
  struct TMakeOwnerScope {
    TMakeOwnerScope(tavrel::TComponent*& Slot, tavrel::TComponent* Value) : FSlot(Slot), FSaved(Slot) {
      Slot = Value;
    }
    ~TMakeOwnerScope() { FSlot = FSaved; }
    TMakeOwnerScope(const TMakeOwnerScope&) = delete;
    TMakeOwnerScope& operator=(const TMakeOwnerScope&) = delete;
    tavrel::TComponent*& FSlot;
    tavrel::TComponent* FSaved;
  };
  tavrel::TComponent* MakeOwner() const { return FMakeOwner ? FMakeOwner : FPage; }
  tavrel::TTavrelButton* MakeButton(tavrel::TTavrelUserInterface* Parent, const std::string& Caption, float FontSize,
                                    int64_t Tag, const tavrel::TNotifyEvent& Click);
  tavrel::TTavrelRectangleControl* MakeRect(tavrel::TTavrelUserInterface* Parent, float Left, float Top, float Width,
                                            float Height, const tavrel::TTavrelColor& Colour);
  tavrel::TTavrelLabel* MakeLabel(tavrel::TTavrelUserInterface* Parent, const std::string& Caption, float FontSize,
                                  const tavrel::TTavrelColor& Colour);
  tavrel::TTavrelImageControl* MakeImage(tavrel::TTavrelUserInterface* Parent, float Width, float Height);
  void BuildTopBar();
  // The era and level row beside the right buttons when it fits there; else wrapped into a second
  // row of the bar, which then holds the status line too.
  void LayOutTopBar(float Width);
  void BuildMemberPanel();
  void BuildDoll(tavrel::TTavrelUserInterface* Parent);
  void AddSlotBox(tavrel::TTavrelUserInterface* Parent, int32_t Slot, int32_t Index, float Left, float Top,
                  float Size);
  void BuildCataloguePanel();
  void BuildDetailPanel(tavrel::TTavrelUserInterface* Parent);
  void RebuildTabs();
  void ColourDragTargets();
  void EndDrag();
  bool DragPress(const tavrel::TInputPressRelease& Event);
  // Takes the controls of Owner off the screen and frees them at the next update (they may be
  // running a handler of theirs).
  void DiscardOwner(tavrel::TComponent* Owner);
  void FreeDiscarded();
  void ScreenshotStep();

  // Team model state.
  int32_t FSelected = 0;
  std::unique_ptr<TDorvekRandom> FRandom;
  std::string FSelectedSkill;
  bool FShowSkills = false;
  std::string FPopupKind;
  std::vector<std::string> FPopupIds;
  std::vector<std::string> FSkillIds;
  std::string FStatus;

  // Equipment state.
  int32_t FSelectedTab = 0;
  std::vector<TItemKind> FTabKinds;
  int32_t FCardColumns = 8;
  const TItemDef* FSelectedDef = nullptr;
  TInventoryItem* FSelectedItem = nullptr;
  const TItemDef* FDragDef = nullptr;
  TInventoryItem* FDragItem = nullptr;
  tavrel::TVector2 FDragStart;
  bool FDragMoved = false;
  bool FDragPending = false;
  tavrel::TTimerValue FLastClickTime = 0;
  bool FLastClickValid = false;
  const TItemDef* FLastClickDef = nullptr;
  TInventoryItem* FLastClickItem = nullptr;
  TSlotBox* FHoverBox = nullptr;
  std::vector<std::unique_ptr<TSlotBox>> FSlotBoxes;
  std::vector<std::unique_ptr<TCard>> FCards;

  // Screen state.
  TSetupPalette FPalette{};
  tavrel::TComponent* FPage = nullptr;
  tavrel::TComponent* FMakeOwner = nullptr;
  std::vector<tavrel::TComponent*> FDiscarded;
  std::unique_ptr<TLoadingScreen> FLoadingScreen;
  int32_t FCountdown = 0;
  std::string FScreenshotFile;
  int32_t FScreenshotUpdates = 0;
  float FSkillsScroll = 0;

  tavrel::TTavrelLabel* FStatusLabel = nullptr;
  // The top bar, its era and level row, the second row that takes what does not fit beside the
  // right buttons, those buttons and the row's items in order.
  tavrel::TTavrelRectangleControl* FTopBar = nullptr;
  tavrel::TTavrelHorizontalGroup* FTopRow = nullptr;
  tavrel::TTavrelHorizontalGroup* FTopRow2 = nullptr;
  tavrel::TTavrelHorizontalGroup* FTopRight = nullptr;
  std::vector<tavrel::TTavrelUserInterface*> FTopItems;
  tavrel::TTavrelRectangleControl* FMemberColumn = nullptr;
  tavrel::TTavrelRectangleControl* FMemberPanel = nullptr;
  tavrel::TTavrelRectangleControl* FCataloguePanel = nullptr;
  tavrel::TTavrelRectangleControl* FSkillsPanel = nullptr;
  tavrel::TComponent* FSkillsOwner = nullptr;
  tavrel::TComponent* FCardsOwner = nullptr;
  tavrel::TComponent* FCardColumnOwner = nullptr;
  tavrel::TComponent* FStatRowsOwner = nullptr;
  tavrel::TComponent* FTabsOwner = nullptr;
  tavrel::TTavrelRectangleControl* FDetailPanel = nullptr;
  tavrel::TTavrelScrollView* FCardScroll = nullptr;
  tavrel::TTavrelVerticalGroup* FCardRows = nullptr;
  tavrel::TTavrelHorizontalGroup* FTabRow = nullptr;
  tavrel::TTavrelEdit* FNameEdit = nullptr;
  tavrel::TTavrelLabel* FLevelLabel = nullptr;
  tavrel::TTavrelLabel* FRaceLabel = nullptr;
  tavrel::TTavrelButton* FRaceButton = nullptr;
  tavrel::TTavrelButton* FArchetypeButton = nullptr;
  tavrel::TTavrelButton* FSkillsButton = nullptr;
  tavrel::TTavrelButton* FGenderButton = nullptr;
  tavrel::TTavrelImageControl* FPortrait = nullptr;
  std::array<tavrel::TTavrelLabel*, 3> FStatLabels{};
  std::array<tavrel::TTavrelRectangleControl*, 3> FStatBars{};
  std::array<tavrel::TTavrelLabel*, 5> FAttrValues{};
  tavrel::TTavrelImageControl* FDollPicture = nullptr;
  tavrel::TTavrelRectangleControl* FDollArea = nullptr;
  tavrel::TTavrelButton* FTwoHandButton = nullptr;
  tavrel::TTavrelRectangleControl* FLoadBar = nullptr;
  tavrel::TTavrelLabel* FLoadLabel = nullptr;
  tavrel::TTavrelLabel* FDetailTitle = nullptr;
  tavrel::TTavrelLabel* FDetailSubtitle = nullptr;
  tavrel::TTavrelLabel* FDetailDescription = nullptr;
  tavrel::TTavrelVerticalGroup* FStatRows = nullptr;
  tavrel::TTavrelImageControl* FDetailPicture = nullptr;
  tavrel::TTavrelButton* FTakeButton = nullptr;
  tavrel::TTavrelButton* FPutBackButton = nullptr;
  tavrel::TTavrelImageControl* FDragImage = nullptr;
  tavrel::TTavrelRectangleControl* FPopup = nullptr;
  tavrel::TComponent* FPopupOwner = nullptr;
  std::vector<tavrel::TTavrelButton*> FEraButtons;
  std::vector<tavrel::TTavrelButton*> FLevelButtons;
  std::vector<tavrel::TTavrelButton*> FTabButtons;
};

}  // namespace quillan
