/*
 * Brackets a mode by the lifetime of a TGLMode: TWindowState copies the window's settings when
 * constructed and writes them back when destroyed. The order matters on both sides. On entry the
 * snapshot comes first, then the release of held input, then the optional standard state. On exit
 * the state is restored first, so that the resize event and the redraw meet the original controls
 * and handlers.
 */
#include "window/TavrelWindowModes.h"

#include "base/TavrelUtils.h"
#include "ui/TavrelUIControls.h"
#include "window/TavrelWindow.h"
#include "window/TavrelWindowMenu.h"

namespace tavrel {

TGLMode::TWindowState::TWindowState(TTavrelWindow& Window) : TComponent(nullptr), FWindow(Window) {
  FOnMenuCommand = Window.OnMenuCommand;
  FOnMenuCommandEvent = Window.OnMenuCommandEvent;
  FOnCloseRequest = Window.OnCloseRequest;
  FCaption = Window.Caption();
  FAutoRedraw = Window.AutoRedraw();
  FMainMenu = Window.MainMenu();
  if (FMainMenu != nullptr) FMainMenuEnabled = FMainMenu->Enabled();
  FCursor = Window.Cursor;
  FFullScreenToggleKey = Window.FullScreenToggleKey;
  FCloseKeyString = Window.CloseKeyString;
  TInternalChildrenControls& Controls = Window.Container().Controls();
  for (TTavrelUserInterface* C : Controls) {
    FControls.push_back(C);
    // A control destroyed during the mode is reported to Notification, which drops it from
    // FControls; without this the destructor would put a dangling pointer back.
    C->FreeNotification(this);
  }
  Controls.BeginDisableContextOpenClose();
}

TGLMode::TWindowState::~TWindowState() {
  TTavrelWindow& W = FWindow;
  W.OnMenuCommand = FOnMenuCommand;
  W.OnMenuCommandEvent = FOnMenuCommandEvent;
  W.OnCloseRequest = FOnCloseRequest;
  W.SetCaption(FCaption);
  W.SetAutoRedraw(FAutoRedraw);
  // A menu swapped in during the mode may not be swappable back on an open window (from none
  // to one or back): then the current one stays.
  try {
    W.SetMainMenu(FMainMenu);
  } catch (const EInternalError&) {
  }
  // The saved flag belongs to the saved menu, so it is not applied when a different menu stayed in
  // place.
  if (W.MainMenu() != nullptr && W.MainMenu() == FMainMenu) W.MainMenu()->SetEnabled(FMainMenuEnabled);
  W.Cursor = FCursor;
  W.FullScreenToggleKey = FFullScreenToggleKey;
  W.CloseKeyString = FCloseKeyString;
  TInternalChildrenControls& Controls = W.Container().Controls();
  Controls.Clear();
  // The loop runs over a copy, so an erase in FControls by Notification cannot invalidate it.
  const std::vector<TTavrelUserInterface*> Saved = FControls;
  for (TTavrelUserInterface* C : Saved) {
    C->RemoveFreeNotification(this);
    Controls.InsertFront(C);
  }
  FControls.clear();
  Controls.EndDisableContextOpenClose();
}

void TGLMode::TWindowState::Notification(TComponent* Component, TOperation Operation) {
  TComponent::Notification(Component, Operation);
  if (Operation != opRemove) return;
  // The index advances only when nothing was erased, because an erase moves the next element into
  // the same position.
  for (size_t I = 0; I < FControls.size();)
    if (FControls[I] == Component)
      FControls.erase(FControls.begin() + static_cast<std::ptrdiff_t>(I));
    else
      ++I;
}

void TGLMode::TWindowState::SetStandardState(TTavrelWindow& Window) {
  Window.OnMenuCommand = nullptr;
  Window.OnMenuCommandEvent = nullptr;
  Window.OnCloseRequest = [](TTavrelContainer&) {};
  Window.SetAutoRedraw(false);
  if (Window.MainMenu() != nullptr) Window.MainMenu()->SetEnabled(false);
  Window.Cursor = mcDefault;
  Window.FullScreenToggleKey = keyNone;
  Window.CloseKeyString.clear();
  Window.Container().Controls().Clear();
}

TGLMode::TGLMode(TTavrelWindow& Window) : FWindow(Window) {
  CheckCondition(!Window.Closed(), "TGLMode.Create cannot be called on a closed TavrelWindow.");
  // Taken before the releases below, so whatever their handlers change in the saved settings is
  // undone when the mode ends.
  FOldState = std::make_unique<TWindowState>(Window);
  FOldWidth = Window.Width();
  FOldHeight = Window.Height();
  Window.MakeCurrent();

  // Whoever held a button or a key when the mode began gets its release now; the mode's own
  // controls never see the matching presses.
  TTavrelContainer& Container = Window.Container();
  const TVector2 Position = Container.MousePosition();
  for (TTavrelMouseButton B : {buttonLeft, buttonMiddle, buttonRight, buttonExtra1, buttonExtra2})
    if (Container.MousePressed().Contains(B)) Container.EventRelease(InputMouseButton(Position, B, 0));
  if (TKeysPressed* Pressed = Container.Pressed()) {
    // A copy, because the releases may change the container's key state during the loops; each key
    // and character held at this point still gets its event.
    const TKeysPressed Held = *Pressed;
    for (int K = 0; K < KeyCount; ++K)
      if (Held.Keys[K]) Container.EventRelease(InputKey(Position, static_cast<TKey>(K), ""));
    // Characters are released separately from keys, with keyNone and a one-byte string, where the
    // key releases above carry an empty string.
    for (int C = 0; C < 256; ++C)
      if (Held.Characters[C]) Container.EventRelease(InputKey(Position, keyNone, std::string(1, static_cast<char>(C))));
  }
  Window.Invalidate();
}

std::unique_ptr<TGLMode> TGLMode::CreateReset(TTavrelWindow& Window) {
  auto Mode = std::make_unique<TGLMode>(Window);
  // Must follow the construction above: earlier, the standard state itself would be saved, and the
  // controls would be gone before their releases arrive.
  TWindowState::SetStandardState(Window);
  return Mode;
}

TGLMode::~TGLMode() {
  // Done explicitly and before the closed check, so a closed window gets its settings back too,
  // but no events.
  FOldState.reset();
  if (FWindow.Closed()) return;
  FWindow.MakeCurrent();
  if (FWindow.Width() != FOldWidth || FWindow.Height() != FOldHeight) FWindow.Container().EventResize();
  FWindow.Invalidate();
  FWindow.Container().Fps().SkipNextElapsedTime();
}

}  // namespace tavrel
