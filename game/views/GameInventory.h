// The inventory's texts: the Czech descriptions of items, spells and skills that the inventory,
// the character sheet, the team set-up, the loot panel and the result screen show. All of them
// read the program's rules database (DorvekDB()) and keep no state.
// The inventory panel of the battle view: the selected unit's character sheet, its equipment
// slots, belt and backpack with context buttons, tooltips and drag and drop. It only reads the
// battle: every action becomes a command string for the view.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/TavrelComponents.h"
#include "base/TavrelDelegates.h"
#include "base/TavrelStringUtils.h"
#include "game/rules/DorvekData.h"
#include "math/TavrelColors.h"
#include "math/TavrelVectors.h"

namespace tavrel {
class TTavrelUserInterface;
class TTavrelRectangleControl;
class TTavrelImageControl;
class TTavrelLabel;
class TTavrelButton;
class TTavrelScrollArea;
struct TInputPressRelease;
struct TInputMotion;
}  // namespace tavrel

namespace quillan {

// "bodné" for "B", "voda a led" for "Ev", ...; any other code unchanged.
std::string DamageTypeName(std::string_view Code);
// The ammunition a weapon's "ammoGroup" names, by the rules database (TDorvekDB::AmmoGroupName);
// the group itself without one.
std::string AmmoGroupText(std::string_view Group);
// The text of an item's "effect" object; empty without one or for an effect kind not known.
std::string PotionEffectText(const TItemDef& Item);
// The full stat card of an item, lines joined by CR LF; empty for an unknown kind.
std::string ItemDetailsText(const TItemDef& Item);
// One line of an item's main values; empty for an unknown kind.
std::string ItemSummaryText(const TItemDef& Item);
// How the game uses a skill, one sentence (also for an id the database does not know).
std::string SkillGameNote(std::string_view SkillId);
// Name, description and the game note of a known skill; the id itself for an unknown one.
std::string SkillDescription(std::string_view SkillId);
// The description of a skill shortened to its first sentence and at most 170 bytes, never
// cutting a character in half; empty for an unknown skill or one without description.
std::string SkillShortDescription(std::string_view SkillId);
// The card of a spell; empty for nullptr.
std::string SpellDescription(const TSpellDef* Spell);
// Upper case of the ASCII letters and of the Czech letters with diacritics.
std::string UpperCaseCzech(std::string_view Text);

class TBattle;
class TTacticalUnit;
class TCharacter;
class TInventoryItem;

// A control that starts dragging the item at ItemIndex of the character's item list.
struct TDragSource {
  tavrel::TTavrelUserInterface* Control = nullptr;
  int32_t ItemIndex = -1;
};

// A control that takes a dropped item into an equipment slot (0 the pack .. 8 the belt).
struct TDropTarget {
  tavrel::TTavrelUserInterface* Control = nullptr;
  int32_t Slot = 0;
};

// A control whose tooltip shows Text.
struct THintRegion {
  tavrel::TTavrelUserInterface* Control = nullptr;
  std::string Text;
};

using TInventoryCommandEvent = tavrel::TDelegate<void(const std::string& Command)>;

class TInventoryPanel : public tavrel::TObject {
 public:
  // Builds the hidden overlay as the front-most child of Parent; Owner owns its controls.
  TInventoryPanel(tavrel::TComponent* Owner, tavrel::TTavrelUserInterface* Parent);
  ~TInventoryPanel() override;

  void SetShown(bool Value);
  // Both halves for the unit; nothing happens without a unit or its character.
  void Rebuild(const TBattle& Battle, const TTacticalUnit* Unit);

  tavrel::TComponent* Owner = nullptr;
  tavrel::TTavrelUserInterface* Parent = nullptr;
  tavrel::TTavrelRectangleControl* Overlay = nullptr;
  tavrel::TTavrelRectangleControl* SheetPanel = nullptr;
  tavrel::TTavrelRectangleControl* EquipPanel = nullptr;
  TInventoryCommandEvent OnCommand;
  bool Shown = false;
  std::unique_ptr<tavrel::TTavrelStringList> CommandList;
  const TCharacter* Character = nullptr;
  bool InCombat = false;
  std::vector<TDragSource> DragSources;
  std::vector<TDropTarget> DropTargets;
  std::vector<THintRegion> HintRegions;
  int32_t DragItem = -1;
  bool Dragging = false;
  tavrel::TVector2 PressPosition;
  tavrel::TTavrelImageControl* DragGhost = nullptr;
  tavrel::TTavrelRectangleControl* Tooltip = nullptr;
  tavrel::TTavrelLabel* TooltipLabel = nullptr;

  // The content controls of the two halves that Rebuild replaces; each owns what lies in it. The
  // sheet's is a scroll view (many skills and spells make a sheet longer than its half), its rows
  // lie in SheetArea.
  tavrel::TTavrelUserInterface* SheetContent = nullptr;
  tavrel::TTavrelUserInterface* SheetArea = nullptr;
  tavrel::TTavrelUserInterface* EquipContent = nullptr;
  // The sheet's running position after its last section.
  float SheetEndY = 0;

  void UpdateTooltip(const tavrel::TVector2& Position);

 private:
  tavrel::TTavrelRectangleControl* MakeBox(tavrel::TTavrelUserInterface* AParent, float Left, float Top, float Width,
                                           float Height, const tavrel::TTavrelColor& Colour);
  tavrel::TTavrelLabel* MakeText(tavrel::TTavrelUserInterface* AParent, const std::string& Caption, float FontSize,
                                 const tavrel::TTavrelColor& Colour, float MaxWidth);
  tavrel::TTavrelImageControl* MakePicture(tavrel::TTavrelUserInterface* AParent, const std::string& Url, float Left,
                                           float Top, float Width, float Height);
  tavrel::TTavrelScrollArea* MakeScrollList(tavrel::TTavrelUserInterface* AParent, float Left, float Top, float Width,
                                            float Height, tavrel::TTavrelUserInterface*& List);
  void SectionTitle(tavrel::TTavrelUserInterface* AParent, float Left, float Top, float Width, const std::string& Text);
  void SectionBand(tavrel::TTavrelUserInterface* AParent, float Left, float Top, float Width, const std::string& Text);
  tavrel::TTavrelButton* MakeActionButton(const std::string& Caption, const std::string& Command, float FontSize);
  void AddDragSource(tavrel::TTavrelUserInterface* Control, const TInventoryItem* Item);
  void AddDropTarget(tavrel::TTavrelUserInterface* Control, int32_t Slot);
  void AddHintRegion(tavrel::TTavrelUserInterface* Control, const std::string& Text);
  void ActionClick(tavrel::TObject* Sender);
  int32_t ItemIndex(const TInventoryItem* Item) const;

  void BuildSheet(const TBattle& Battle, const TTacticalUnit& Unit);
  void BuildEquipment(const TBattle& Battle);
  void SlotBox(tavrel::TTavrelUserInterface* AParent, float Left, float Top, const TInventoryItem* Item,
               const std::string& SlotName, int32_t Slot);
  float AddItemRow(tavrel::TTavrelUserInterface* AParent, float Left, float Top, float Width,
                   const TInventoryItem* Item, const std::string& EmptyText, int32_t Section, bool Selected);

  void OverlayPress(const tavrel::TInputPressRelease& Event, bool& Handled);
  void OverlayMotion(const tavrel::TInputMotion& Event, bool& Handled);
  void OverlayRelease(const tavrel::TInputPressRelease& Event, bool& Handled);
  void FreeGhost();

  // The controls outlive the panel (their owner frees them): their handlers reach the panel
  // through this, which the destructor clears.
  std::shared_ptr<TInventoryPanel*> FSelf;
};

}  // namespace quillan
