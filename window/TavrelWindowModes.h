// Modal modes: the window's state (handlers, caption, menu, cursor, shortcut keys, top-level
// controls) saved while a nested loop asks the user something, and restored afterwards.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelComponents.h"
#include "ui/TavrelKeysMouse.h"

namespace tavrel {

class TTavrelContainer;
class TTavrelUserInterface;
class TTavrelWindow;
class TMenu;
class TMenuItem;

class TGLMode {
 public:
  // A copy of what a mode changes. Deleting it assigns everything back to the window.
  class TWindowState : public TComponent {
    TAVREL_COMPONENT(TWindowState, TComponent)

   public:
    // Copies the window's state; its top-level controls keep their rendering resources while
    // they are out of the container (their context open/close is disabled until restored).
    explicit TWindowState(TTavrelWindow& Window);
    ~TWindowState() override;
    // Handlers detached, close requests ignored, no automatic redraw, the menu disabled, the
    // default cursor, no shortcut keys, no top-level controls.
    static void SetStandardState(TTavrelWindow& Window);

   protected:
    void Notification(TComponent* Component, TOperation Operation) override;

   private:
    TTavrelWindow& FWindow;
    std::function<void(TTavrelContainer&, TMenuItem&)> FOnMenuCommand;
    std::function<void(TMenuItem&)> FOnMenuCommandEvent;
    std::function<void(TTavrelContainer&)> FOnCloseRequest;
    std::string FCaption;
    bool FAutoRedraw = true;
    TMenu* FMainMenu = nullptr;
    bool FMainMenuEnabled = true;
    TMouseCursor FCursor = mcDefault;
    TKey FFullScreenToggleKey = keyNone;
    std::string FCloseKeyString;
    std::vector<TTavrelUserInterface*> FControls;
  };

  // Saves the state of the open Window (ECheckFailed for a closed one), makes its context
  // current and releases every held mouse button, key and character to its controls.
  explicit TGLMode(TTavrelWindow& Window);
  // The same, then the window is put into the standard state.
  static std::unique_ptr<TGLMode> CreateReset(TTavrelWindow& Window);
  // Restores the window; an open window whose size changed meanwhile gets a resize event, and
  // a redraw without the time spent in the mode.
  virtual ~TGLMode();
  TGLMode(const TGLMode&) = delete;
  TGLMode& operator=(const TGLMode&) = delete;

  TTavrelWindow& Window() const { return FWindow; }

 private:
  TTavrelWindow& FWindow;
  std::unique_ptr<TWindowState> FOldState;
  int32_t FOldWidth = 0, FOldHeight = 0;
};

}  // namespace tavrel
