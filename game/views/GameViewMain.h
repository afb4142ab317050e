// The battle view: the screen that shows a battle and connects the player, the battle, the AI
// and the presentation. Its layout comes from "tavrel-data:/gameviewmain.tavrel-user-interface",
// whose labels and buttons it binds by name; it keeps the battle's message log.
#pragma once

#include <memory>
#include <string>

#include "base/TavrelStringUtils.h"
#include "ui/TavrelUIView.h"

namespace tavrel {
class TTavrelButton;
class TTavrelLabel;
}  // namespace tavrel

namespace quillan {

class TViewMain : public tavrel::TTavrelView {
  TAVREL_COMPONENT(TViewMain, tavrel::TTavrelView)

 public:
  explicit TViewMain(tavrel::TComponent* Owner);
  ~TViewMain() override;

  // The most lines the log keeps.
  static constexpr int32_t MaxLogLines = 400;
  // Appends a line, dropping the oldest beyond MaxLogLines.
  void AddLog(const std::string& Text);
  // Each non-empty trimmed line of a rules explanation, marked with U+0001 for the HUD's colouring.
  void AddRulesText(const std::string& Text);
  const tavrel::TTavrelStringList& LogLines() const { return FLogLines; }

  // The design's components, bound by name when the design loads; null while no design is loaded
  // or when the design gives the name to a component of another class.
  enum TDesignComponent {
    dcLabelFps, dcLabelInfo, dcLabelHelp, dcLabelLog, dcButtonEndTurn, dcButtonNextUnit, dcButtonResetCamera,
    dcButtonKneel, dcButtonProne, dcButtonFov, dcButtonFog, dcButtonLevelUp, dcButtonLevelDown, dcButtonCover,
    dcButtonShoot, dcButtonMelee, dcButtonThrow, dcButtonItem, dcButtonInteract, dcButtonMenu, dcCount
  };
  static const char* const DesignComponentNames[dcCount];
  tavrel::TTavrelLabel* DesignLabel(TDesignComponent Which) const;
  tavrel::TTavrelButton* DesignButton(TDesignComponent Which) const;

 protected:
  tavrel::TComponent** DesignSlot(const std::string& Name) override;

 private:
  void TrimLog();
  tavrel::TTavrelStringList FLogLines;
  tavrel::TComponent* FDesignComponents[dcCount] = {};
};

}  // namespace quillan
