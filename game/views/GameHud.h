// The battle screen's overlay: the top bar with the status line, the turn-order strip and the
// view buttons; the unit card; four groups of command buttons along the bottom; the combat log;
// the cell information, the computer-turn banner, the key help, the hover hint and the two choice
// panels (aimed-shot locations and skill feints). It keeps no game state: every refresh reads the
// battle anew, and every button press is reported as a command text that the battle view runs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelComponents.h"
#include "base/TavrelDelegates.h"
#include "math/TavrelColors.h"
#include "math/TavrelRectangles.h"
#include "math/TavrelVectors.h"

namespace tavrel {
class TTavrelUserInterface;
class TTavrelRectangleControl;
class TTavrelLabel;
class TTavrelButton;
class TTavrelImageControl;
class TTavrelHorizontalGroup;
class TTavrelVerticalGroup;
class TTavrelScrollView;
class TTavrelAbstractFont;
class TTavrelFontFamily;
}  // namespace tavrel

namespace quillan {

class TBattle;
class TTacticalUnit;
class TAIController;

struct THudButtonDef {
  std::string Command;
  std::string Icon;
  std::string Hint;
};
using THudButtonRow = std::vector<THudButtonDef>;
struct THudGroupDef {
  std::string Title;
  std::string Icon;
  std::vector<THudButtonRow> Rows;
};

// The four groups of the button bar, in order; an empty icon stands for the command.
const std::vector<THudGroupDef>& HudButtonGroups();
// "tavrel-data:/images/ui/" + Name + ".png".
std::string UiIconUrl(const std::string& Name);

using THudCommandEvent = tavrel::TDelegate<void(const std::string& Command)>;

// One command button of the HUD with its two corner labels.
class THudButton : public tavrel::TObject {
 public:
  std::string Command;
  std::string Icon;
  std::string Hint;
  tavrel::TTavrelButton* Button = nullptr;
  tavrel::TTavrelLabel* CostLabel = nullptr;
  tavrel::TTavrelLabel* CountLabel = nullptr;
  bool ImageFill = false;
};

class THud : public tavrel::TObject {
 public:
  // Builds every control under Owner into Parent (front-most); only the top bar, the unit card,
  // the log panel and the group panels start shown.
  THud(tavrel::TComponent* AOwner, tavrel::TTavrelUserInterface* AParent);
  ~THud() override;
  THud(const THud&) = delete;
  THud& operator=(const THud&) = delete;

  // -- layout

  // 12 when the minimap fits right of the button bar, else 168.
  float SideReserve() const;
  void Resize(float Width, float Height);

  // -- refresh

  void UpdateStatus(TBattle& Battle, const TAIController* AI, int32_t Floor, int32_t FloorCount, bool FovShown);
  void ShowAimedShotPanel(TBattle& Battle, TTacticalUnit* Target);
  // MousePosition in window pixels (origin bottom left); UIScale of the container (≤ 0: 1). Over a
  // unit card text that had to be cut to fit, the hint shows it whole.
  void UpdateHoverHint(const tavrel::TVector2& MousePosition, float UIScale);
  void SetTargetText(const std::string& Text);
  void SetSeenByText(const std::string& Text, bool Revealed);
  // One label per non-empty line. A changed text keeps the labels of the lines it still shows in
  // the same order (the oldest lines dropped, new ones added at the end, a changed tail redone).
  void ShowLogText(const std::string& Text);
  // Keeps the log's newest line in view, each frame and after each new text, unless the player
  // scrolled away from the end; scrolled back to the end, the log follows its new lines again.
  void KeepLogInView();
  void HideLogPanel();

  void ToggleAimPanel();
  void HideAimPanel();
  void ToggleFeintMenu();
  void HideFeintMenu();
  void ToggleHelp();

  // -- lookups

  // The first button of that command (case-sensitive), or null.
  THudButton* FindButton(const std::string& Command) const;
  // The button's screen rectangle when it and its parent exist; else false and Rect untouched.
  bool FindButtonRect(const std::string& Command, tavrel::TFloatRectangle& Rect) const;

  // -- helpers

  tavrel::TTavrelRectangleControl* MakePanel(tavrel::TTavrelUserInterface* Into, float Width, float Height,
                                             float Alpha);
  // PartOwner owns the new control (null: Owner).
  tavrel::TTavrelLabel* MakeLabel(tavrel::TTavrelUserInterface* Into, const std::string& Caption, float FontSize,
                                  const tavrel::TTavrelColor& Colour, tavrel::TComponent* PartOwner = nullptr);
  // A stretched Size x Size picture at (Left, Top) when the file exists; else null.
  tavrel::TTavrelImageControl* MakeIcon(tavrel::TTavrelUserInterface* Into, const std::string& Url, float Left,
                                        float Top, float Size, tavrel::TComponent* PartOwner = nullptr);
  tavrel::TTavrelRectangleControl* MakeBar(tavrel::TTavrelUserInterface* Into, float Left, float Top, float Width,
                                           const tavrel::TTavrelColor& FillColour,
                                           tavrel::TTavrelRectangleControl*& Fill);
  static void SetBar(tavrel::TTavrelRectangleControl* Background, tavrel::TTavrelRectangleControl* Fill,
                     float Value, float Maximum);
  static void ClearChildren(tavrel::TTavrelUserInterface* Control);
  // The log face at Url, or null (with a warning) when it cannot be read.
  tavrel::TTavrelAbstractFont* LoadFont(const std::string& Url);
  THudButton* MakeButton(const std::string& Command, const std::string& Icon, const std::string& Hint, float Width,
                         float Height, float FontSize);
  // Text as the caption of Label, cut at a character and ended with "…" where it is wider than
  // Room units; whether it had to be cut.
  static bool FitCaption(tavrel::TTavrelLabel* Label, const std::string& Text, float Room);
  // Does nothing unless the file exists; rescales the picture when the URL or Fill changes.
  void SetButtonImage(THudButton* B, const std::string& Url, bool Fill);
  void SetButtonEnabled(THudButton* B, bool Enabled);
  void ButtonClick(tavrel::TObject* Sender);
  // The name of the unit whose turn-strip chip is shown at Point (container coordinates); empty
  // elsewhere.
  std::string ChipUnitAt(const tavrel::TVector2& Point) const;
  // Whether one of the HUD's panels shown (the top bar, the unit card, the button groups, the
  // log, the banner and the choice and help panels; not the floating target text and hint) lies
  // at Point (container coordinates), hiding the map there.
  bool CoversPoint(const tavrel::TVector2& Point) const;

  // -- state

  tavrel::TComponent* Owner = nullptr;
  // Owned by Owner, they own the controls made and freed again and again: the log's lines
  // (LogOwner), the order strip's chips and the action point pips (StripOwner). Freeing a
  // component tells every other component of its owner, and Owner holds the rest of the HUD and
  // often much more.
  tavrel::TComponent* LogOwner = nullptr;
  tavrel::TComponent* StripOwner = nullptr;
  tavrel::TTavrelUserInterface* Parent = nullptr;
  THudCommandEvent OnCommand;
  std::vector<std::unique_ptr<THudButton>> Buttons;

  tavrel::TTavrelRectangleControl* TopBar = nullptr;
  tavrel::TTavrelLabel* TitleLabel = nullptr;
  tavrel::TTavrelHorizontalGroup* OrderStrip = nullptr;
  tavrel::TTavrelHorizontalGroup* ViewGroup = nullptr;
  tavrel::TTavrelRectangleControl* AiBanner = nullptr;
  tavrel::TTavrelLabel* AiBannerLabel = nullptr;
  tavrel::TTavrelRectangleControl* UnitCard = nullptr;
  tavrel::TTavrelRectangleControl* TargetPanel = nullptr;
  tavrel::TTavrelLabel* TargetLabel = nullptr;
  tavrel::TTavrelRectangleControl* LogPanel = nullptr;
  tavrel::TTavrelScrollView* LogScroll = nullptr;
  tavrel::TTavrelVerticalGroup* LogLines = nullptr;
  tavrel::TTavrelRectangleControl* HelpPanel = nullptr;
  tavrel::TTavrelLabel* HelpLabel = nullptr;
  tavrel::TTavrelRectangleControl* HintPanel = nullptr;
  tavrel::TTavrelLabel* HintLabel = nullptr;
  tavrel::TTavrelRectangleControl* AimPanel = nullptr;
  tavrel::TTavrelLabel* AimCaption = nullptr;
  tavrel::TTavrelRectangleControl* FeintPanel = nullptr;
  tavrel::TTavrelLabel* FeintCaption = nullptr;
  std::vector<tavrel::TTavrelRectangleControl*> GroupPanels;
  std::array<tavrel::TTavrelButton*, 13> AimButtons{};
  std::array<tavrel::TTavrelButton*, 3> FeintButtons{};

  // The unit card's parts.
  tavrel::TTavrelRectangleControl* PortraitFrame = nullptr;
  tavrel::TTavrelImageControl* Portrait = nullptr;
  tavrel::TTavrelLabel* NameLabel = nullptr;
  tavrel::TTavrelLabel* DetailLabel = nullptr;
  tavrel::TTavrelImageControl* EyeIcon = nullptr;
  tavrel::TTavrelLabel* SeenByLabel = nullptr;
  tavrel::TTavrelLabel* LifeText = nullptr;
  tavrel::TTavrelRectangleControl* LifeBar = nullptr;
  tavrel::TTavrelRectangleControl* LifeFill = nullptr;
  tavrel::TTavrelHorizontalGroup* AbpPips = nullptr;
  tavrel::TTavrelLabel* AbpText = nullptr;
  tavrel::TTavrelLabel* FbuText = nullptr;
  tavrel::TTavrelRectangleControl* FbuBar = nullptr;
  tavrel::TTavrelRectangleControl* FbuFill = nullptr;
  tavrel::TTavrelLabel* PbuText = nullptr;
  tavrel::TTavrelRectangleControl* PbuBar = nullptr;
  tavrel::TTavrelRectangleControl* PbuFill = nullptr;
  tavrel::TTavrelLabel* PositionText = nullptr;
  tavrel::TTavrelLabel* WoundsLabel = nullptr;
  tavrel::TTavrelImageControl* LoadIcon = nullptr;
  tavrel::TTavrelLabel* WeightText = nullptr;

  bool AimPanelShown = false;
  bool HelpShown = false;
  bool FeintMenuShown = false;
  float ScreenWidth = 1600;
  float ScreenHeight = 900;
  float ButtonBarRight = 0;
  float AimButtonWidth = 108;
  // The log's faces (null when their files could not be read: the log uses the default font).
  tavrel::TTavrelFontFamily* HudFont = nullptr;
  std::string OrderSignature;
  std::string PipSignature;
  std::string LogText;
  // The lines that LogLines' labels show, in their order (empty lines have no label).
  std::vector<std::string> LogShownLines;
  // The log follows its newest line; false while the player reads further up.
  bool LogFollows = true;

 private:
  void BuildTopBar();
  void BuildUnitCard();
  void BuildButtonBar();
  void BuildPanels();
  void UpdateOrderStrip(TBattle& Battle);
  // Shows the run of chips around the active one that fits between the status line and the view
  // buttons, with the number of the chips left out at either end.
  void FitOrderStrip();
  // The bottom row of the unit card: the position, the wounds (when there are any) and the load.
  void PlaceCardBottomRow();
  void FitHelpPanel();
  // The aimed-shot buttons as wide as the widest caption a location can get ("pravá noha 100 %"),
  // at least their 108; the panel grows with them.
  void FitAimButtons();
  // LogFollows from where the log's scroll is now.
  void NoteLogScroll();
  // The log at its end while it follows; its offset noted.
  void PinLog();
  void UpdateUnitCard(TBattle& Battle, TTacticalUnit& Unit);
  void UpdateButtons(TBattle& Battle, TTacticalUnit& Unit);
  void AddOrderChip(TBattle& Battle, TTacticalUnit& Unit, bool Reserve);
  tavrel::TTavrelButton* MakeChoiceButton(tavrel::TTavrelUserInterface* Into, float Width, float Height,
                                          int64_t Tag);

  // The controls outlive the HUD (their owner frees them): their click handlers reach it through
  // this, which the destructor clears.
  std::shared_ptr<THud*> FSelf;
  // Reused text of the refresh, so that an unchanged refresh allocates little.
  std::string FScratch;
  // The hint text last shown.
  std::string FHintText;
  // The order strip: its chips in order, the counts of the chips left out before and after them,
  // the active chip (-1: none) and the room of the last fit (-1: fit again).
  std::vector<tavrel::TTavrelUserInterface*> FChips;
  std::vector<std::string> FChipUnits;  // the unit name of each chip
  tavrel::TTavrelLabel* FMoreBefore = nullptr;
  tavrel::TTavrelLabel* FMoreAfter = nullptr;
  int32_t FActiveChip = -1;
  float FStripRoom = -1;
  // The unit card's texts in full where their labels show them cut.
  std::string FSeenByText;
  std::string FWoundsText;
  // The log's scroll offset as KeepLogInView last left it: another one means the player scrolled.
  float FLogPinnedScroll = 0;
};

// The name a unit shows: its display name for the viewing team, else its unit name without the
// part from the first " ("; a result above 14 bytes is cut to 13 (at a character boundary) + ".".
std::string ShortUnitName(const TTacticalUnit& Unit, const TBattle& Battle);
// "kneel" for stance 1, "prone" for 2, else "stand".
std::string StanceIconName(const TTacticalUnit& Unit);
// The rich-text form of one log line: escaped, then coloured by the rules of its kind.
std::string FormatLogLineHtml(const std::string& Line, bool Detail);

}  // namespace quillan
