// The loot overlay of the battle view: the items lying on the selected unit's cell and around it
// (ground piles and opened chests) beside the unit's own equipment, with buttons to take, take
// all, put into a chest and drop. It only reads the battle: every button press is reported as a
// command text that the battle view carries out.
#pragma once

#include <memory>
#include <string>

#include "base/TavrelComponents.h"
#include "base/TavrelDelegates.h"
#include "base/TavrelStringUtils.h"
#include "math/TavrelColors.h"
#include "math/TavrelVectors.h"

namespace tavrel {
class TTavrelContainer;
class TTavrelUserInterface;
class TTavrelRectangleControl;
class TTavrelLabel;
class TTavrelButton;
}  // namespace tavrel

namespace quillan {

class TBattle;
class TTacticalUnit;
class TInventoryItem;

using TLootCommandEvent = tavrel::TDelegate<void(const std::string& Command)>;

class TLootPanel : public tavrel::TObject {
 public:
  // The hidden frame, centred in Parent (40 below the middle) as its front-most child; Owner owns
  // the frame and the content of every rebuild.
  TLootPanel(tavrel::TComponent* Owner, tavrel::TTavrelUserInterface* Parent);
  ~TLootPanel() override;

  void SetShown(bool Value);
  // True when shown and the point (container coordinates) lies on the frame.
  bool HitTest(const tavrel::TVector2& Point, const tavrel::TTavrelContainer* Container) const;
  // Lists the sources around the unit and its equipment anew; the commands' indices refer to the
  // lists as they are now. Without a battle or a unit with a character the panel stays empty.
  void Rebuild(const TBattle* Battle, const TTacticalUnit* Unit);

  tavrel::TComponent* Owner = nullptr;
  tavrel::TTavrelUserInterface* Parent = nullptr;
  tavrel::TTavrelRectangleControl* Root = nullptr;
  tavrel::TTavrelUserInterface* Content = nullptr;
  bool Shown = false;
  TLootCommandEvent OnCommand;
  std::unique_ptr<tavrel::TTavrelStringList> Commands;

  // Layout helpers; positions are offsets from the parent's left and top edges.
  tavrel::TTavrelLabel* AddLabel(tavrel::TTavrelUserInterface* Into, const std::string& Text, float FontSize,
                                 const tavrel::TTavrelColor& Colour, float MaxWidth);
  tavrel::TTavrelRectangleControl* AddRect(tavrel::TTavrelUserInterface* Into, float Left, float Top, float Width,
                                           float Height, const tavrel::TTavrelColor& Colour);
  tavrel::TTavrelButton* AddButton(tavrel::TTavrelUserInterface* Into, const std::string& Caption,
                                   const std::string& Command, bool Enabled);
  tavrel::TTavrelRectangleControl* AddItemRow(tavrel::TTavrelUserInterface* Into, float Left, float Top, float Width,
                                              const TInventoryItem& Item, const std::string& SlotText);

  // Reports the command of the button's tag; a tag outside the list does nothing.
  void ButtonClick(tavrel::TObject* Sender);

 private:
  // The content's controls outlive the panel (their owner frees them): their click handlers reach
  // the panel through this, which the destructor clears.
  std::shared_ptr<TLootPanel*> FSelf;
};

// The first line of an item row: the name, the count above 1 and a firearm's loaded rounds.
std::string LootItemTitle(const TInventoryItem& Item);

}  // namespace quillan
