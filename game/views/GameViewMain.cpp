#include "game/views/GameViewMain.h"

#include "ui/TavrelUIButton.h"
#include "ui/TavrelUILabel.h"

namespace quillan {

using namespace tavrel;

TViewMain::TViewMain(TComponent* Owner) : TTavrelView(Owner) {
  SetDesignUrl("tavrel-data:/gameviewmain.tavrel-user-interface");
}

TViewMain::~TViewMain() = default;

const char* const TViewMain::DesignComponentNames[dcCount] = {
    "LabelFps",       "LabelInfo",     "LabelHelp",      "LabelLog",        "ButtonEndTurn",
    "ButtonNextUnit", "ButtonResetCamera", "ButtonKneel", "ButtonProne",     "ButtonFov",
    "ButtonFog",      "ButtonLevelUp", "ButtonLevelDown", "ButtonCover",    "ButtonShoot",
    "ButtonMelee",    "ButtonThrow",   "ButtonItem",     "ButtonInteract",  "ButtonMenu"};

TComponent** TViewMain::DesignSlot(const std::string& Name) {
  for (int32_t I = 0; I < dcCount; ++I)
    if (Name == DesignComponentNames[I]) return &FDesignComponents[I];
  return TTavrelView::DesignSlot(Name);
}

TTavrelLabel* TViewMain::DesignLabel(TDesignComponent Which) const {
  return dynamic_cast<TTavrelLabel*>(FDesignComponents[Which]);
}

TTavrelButton* TViewMain::DesignButton(TDesignComponent Which) const {
  return dynamic_cast<TTavrelButton*>(FDesignComponents[Which]);
}

void TViewMain::TrimLog() {
  while (FLogLines.Count() > MaxLogLines) FLogLines.Delete(0);
}

void TViewMain::AddLog(const std::string& Text) {
  FLogLines.Add(Text);
  TrimLog();
}

void TViewMain::AddRulesText(const std::string& Text) {
  size_t Start = 0;
  while (Start <= Text.size()) {
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    const std::string Line = Trim(Text.substr(Start, End - Start));
    if (!Line.empty()) FLogLines.Add("\x01" + Line);
    Start = End + 1;
  }
  TrimLog();
}

}  // namespace quillan
