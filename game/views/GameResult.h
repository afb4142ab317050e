// The overlay shown when a battle has ended: the era's victory or defeat picture, the losses of
// every side, summaries of wounds and accuracy, a block per unit of the player's team, the best
// fighter and the buttons whose commands the battle view carries out. It only reads the battle.
#pragma once

#include <memory>
#include <string>

#include "base/TavrelComponents.h"
#include "base/TavrelDelegates.h"
#include "base/TavrelStringUtils.h"
#include "math/TavrelColors.h"

namespace tavrel {
class TTavrelUserInterface;
class TTavrelRectangleControl;
class TTavrelScrollArea;
struct TInputPressRelease;
}  // namespace tavrel

namespace quillan {

class TBattle;

// "N %" of Value × 100 rounded half to even; "–" for a negative value (no attempts).
std::string FormatPercent(float Value);

using TResultCommandEvent = tavrel::TDelegate<void(const std::string& Command)>;

class TResultScreen : public tavrel::TObject {
 public:
  // Builds the overlay as the front-most child of Parent; Owner owns its controls.
  TResultScreen(tavrel::TComponent* Owner, tavrel::TTavrelUserInterface* Parent, const TBattle& Battle);
  ~TResultScreen() override;

  void Hide();

  tavrel::TComponent* Owner = nullptr;
  tavrel::TTavrelRectangleControl* Root = nullptr;
  TResultCommandEvent OnCommand;
  std::unique_ptr<tavrel::TTavrelStringList> Commands;

 private:
  void AddSection(const std::string& Title);
  void AddLine(const std::string& Text, const tavrel::TTavrelColor& Colour);
  void ButtonClick(tavrel::TObject* Sender);

  tavrel::TTavrelScrollArea* FContent = nullptr;
  // The buttons outlive the screen (their owner frees them): their click handlers reach the
  // screen through this, which the destructor clears.
  std::shared_ptr<TResultScreen*> FSelf;
  float FY = 0;
};

}  // namespace quillan
