// The menu view: the first screen of the game. It shows the random map's settings (size, the
// counts of units of each side, roofs, seed), the choice of era and the buttons that lead to the
// squad set-up, a random battle, the hand-made map, the character lab and the saved game. It keeps
// no state beyond its controls: it reads the start options when it starts and writes them when a
// button leaves it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ui/TavrelUIView.h"

namespace tavrel {
class TTavrelButton;
class TTavrelCheckbox;
class TTavrelIntegerEdit;
class TTavrelIntegerSlider;
class TTavrelLabel;
class TTavrelRectangleControl;
class TTavrelVerticalGroup;
}  // namespace tavrel

namespace quillan {

class TViewMenu : public tavrel::TTavrelView {
  TAVREL_COMPONENT(TViewMenu, tavrel::TTavrelView)

 public:
  explicit TViewMenu(tavrel::TComponent* Owner);
  ~TViewMenu() override;

  // The eight sliders in the order of the screen: width, height, the player's units, enemies,
  // herd, wolves, guards, civilians.
  static constexpr int32_t SliderCount = 8;
  static const char* const SliderCaptions[SliderCount];

  bool Press(const tavrel::TInputPressRelease& Event) override;
  void Update(float SecondsPassed, bool& HandleInput) override;

  // The controls into the generator's parameters (furniture and traps at their defaults), after
  // the start options forgot the last map and saved game.
  void ReadSettings();

  // -- the buttons (Sender unused but by EraClick, whose tag is the era)
  void GenerateRandomMap(tavrel::TObject* Sender = nullptr);
  void SetupClick(tavrel::TObject* Sender = nullptr);
  void HandMapClick(tavrel::TObject* Sender = nullptr);
  void LabClick(tavrel::TObject* Sender = nullptr);
  void LoadClick(tavrel::TObject* Sender = nullptr);
  void EraClick(tavrel::TObject* Sender);
  // A slider moved by the user: the value beside it follows.
  void SliderChange(tavrel::TObject* Sender);
  void QuitClick(tavrel::TObject* Sender = nullptr);
  // Makes the battle view the container's only view.
  void ShowBattleView();

  // -- the controls (null while the view is stopped)
  tavrel::TTavrelRectangleControl* Background() const { return FBackground; }
  tavrel::TTavrelVerticalGroup* Column() const { return FColumn; }
  tavrel::TTavrelIntegerSlider* Slider(int32_t Index) const { return FSliders[static_cast<size_t>(Index)]; }
  // The value shown right of a slider.
  tavrel::TTavrelLabel* SliderValue(int32_t Index) const { return FSliderValues[static_cast<size_t>(Index)]; }
  tavrel::TTavrelCheckbox* RoofsCheckbox() const { return FRoofs; }
  tavrel::TTavrelIntegerEdit* SeedEdit() const { return FSeed; }
  tavrel::TTavrelButton* EraButton(int32_t Era) const { return FEraButtons[static_cast<size_t>(Era)]; }
  tavrel::TTavrelButton* LoadButton() const { return FLoadButton; }
  tavrel::TTavrelLabel* InfoLabel() const { return FInfoLabel; }
  const std::string& ScreenshotFile() const { return FScreenshotFile; }
  // A message the next start shows in the information label (once), in place of the key help.
  void SetNotice(const std::string& Text) { FNotice = Text; }

 protected:
  void Start() override;
  void Stop() override;

 private:
  tavrel::TTavrelRectangleControl* FBackground = nullptr;
  tavrel::TTavrelVerticalGroup* FColumn = nullptr;
  std::array<tavrel::TTavrelIntegerSlider*, SliderCount> FSliders{};
  std::array<tavrel::TTavrelLabel*, SliderCount> FSliderValues{};
  tavrel::TTavrelCheckbox* FRoofs = nullptr;
  tavrel::TTavrelIntegerEdit* FSeed = nullptr;
  std::array<tavrel::TTavrelButton*, 4> FEraButtons{};
  tavrel::TTavrelButton* FLoadButton = nullptr;
  tavrel::TTavrelLabel* FInfoLabel = nullptr;
  std::string FScreenshotFile;
  std::string FNotice;
  int32_t FScreenshotCounter = 0;
};

}  // namespace quillan
