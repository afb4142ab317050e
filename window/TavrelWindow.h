// The application object with its main loop, and the window: one native window with an OpenGL
// context and a user-interface container. Both reach the native system only through
// window/platform.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelTimeUtils.h"
#include "ui/TavrelUIContainer.h"
#include "window/platform/TavrelWindowPlatform.h"

namespace tavrel {

class TTavrelWindow;
class TMenu;
class TMenuItem;
class TRenderContext;
class TMemoryStream;
class TTavrelStringList;

inline constexpr int32_t WindowDefaultSize = -1000000;
inline constexpr int32_t WindowDefaultPosition = -1000000;

enum TWindowResizing { wrNotAllowed, wrOnlyAtOpen, wrAllowed };
enum TAntiAliasingLevel { aalNone, aal2, aal2Nicest, aal4, aal4Nicest, aal8, aal8Nicest, aal16, aal16Nicest };
uint32_t AntiAliasingSamples(TAntiAliasingLevel Value);

// The container of a window: its size, focus and invalidation are the window's.
class TWindowContainer : public TTavrelContainer {
 public:
  explicit TWindowContainer(TTavrelWindow* Window);
  TTavrelWindow& Window() const { return *FWindow; }
  void SetInternalCursor(TMouseCursor Value) override;
  // Moves the system pointer (Value in window coordinates, Y growing upwards).
  void SetMousePosition(const TVector2& Value) override;
  bool MousePositionAllowed() const override { return true; }
  void Invalidate() override;
  bool GLInitialized() const override;
  int32_t Width() const override;
  int32_t Height() const override;
  TRectangle Rect() const override;
  bool Focused() const override;
  // Renders a frame (before-render and render passes) and reads SaveRect of the back buffer of
  // a double-buffered window, else of the front buffer. Exception when the window is closed or
  // its platform gives it no OpenGL context.
  std::unique_ptr<TRGBImage> SaveScreen(const TRectangle& SaveRect) override;

 private:
  TTavrelWindow* FWindow;
};

// A request to stop the program with ExitCode, carried to the main block (see
// TTavrelApplication::Halt). No std::exception, so that handlers of errors let it pass.
struct EApplicationHalt {
  int ExitCode = 0;
};

class TTavrelApplication {
 public:
  TTavrelApplication();
  virtual ~TTavrelApplication();

  int32_t OpenWindowsCount() const { return static_cast<int32_t>(FOpenWindows.size()); }
  TTavrelWindow* OpenWindows(int32_t Index) const { return FOpenWindows.at(static_cast<size_t>(Index)); }
  void OpenWindowsAdd(TTavrelWindow* Window) { FOpenWindows.push_back(Window); }
  int32_t FindWindow(const TTavrelWindow* Window) const;
  void OpenWindowsRemove(TTavrelWindow* Window, bool QuitWhenLastWindowClosed);

  TTavrelWindow* MainWindow() const { return FMainWindow; }
  void SetMainWindow(TTavrelWindow* Value) { FMainWindow = Value; }
  TTavrelWindow* CurrentContextWindow() const { return FCurrentContextWindow; }
  void SetCurrentContextWindow(TTavrelWindow* Value) { FCurrentContextWindow = Value; }

  // Closes every window, then terminates the loop.
  void Quit();
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }
  int ExitCode() const { return FExitCode; }
  void SetExitCode(int Value) { FExitCode = Value; }

  // Repeats DoRun until terminated; returns at once without an open window. Exceptions that
  // escape a step go to HandleException and the loop goes on.
  void Run();
  virtual void DoRun();
  // One loop step: one native message and nothing else, or the frame step (update, render),
  // then suspension or the frame-rate limit. Returns not Terminated.
  bool ProcessMessage(bool WaitForMessage, bool WaitToLimitFPS, bool& WasAnyMessage);
  bool ProcessMessage(bool WaitForMessage, bool WaitToLimitFPS);
  void UpdateAndRenderEverything(bool& WasAnyRendering);
  bool AllowSuspend() const;
  // Sleeps what is left of 1 / FrameRateLimit since the previous wait ended (more than 1 ms).
  void LimitFPSSleep();
  TTimerValue LastLimitFPSTime() const { return FLastLimitFPSTime; }

  // Called by each window at the end of its opening, before the container's open event.
  void DoInitialize();
  bool Initialized() const { return FInitialized; }
  std::function<void()> OnInitialize;
  std::function<void(TTavrelApplication*)> OnInitializeEvent;

  // The current exception (inside a catch handler) escaped a loop step or a window's open
  // sequence.
  virtual void HandleException(void* Sender);
  // Asks the user whether to continue; stops the program with exit code 1 when there is no
  // window to ask with, the answer is no, or the question itself fails.
  void ShowExceptionDialog(const std::exception& E);
  std::function<void(void* Sender, const std::exception& E)> OnException;
  bool StopOnException = false;
  // Stops the program (std::exit unless replaced, for tests). A program that finalises in order
  // replaces it with one that throws EApplicationHalt and catches that in its main block; the
  // application's exception handling passes it on.
  std::function<void(int)> Halt;
  // Replaces the message dialog that asks whether to go on after an exception (null: the
  // yes/no dialog in the window).
  std::function<bool(TTavrelWindow&, const std::string&)> AskYesNo;

  // The requested screen size while a display-mode change with a size succeeded, else the
  // platform's.
  int32_t ScreenWidth() const;
  int32_t ScreenHeight() const;
  std::string BackendName() const { return WindowPlatform().BackendName(); }

  // A display-mode change: what to set (0 keeps the colour depth and the refresh rate).
  int32_t DisplayModeWidth = 0, DisplayModeHeight = 0;
  int32_t DisplayModeColorBits = 0, DisplayModeFrequency = 0;
  bool DisplayModeResize = false;
  bool DisplayModeChanged() const { return FDisplayModeChanged; }
  // Restores the desktop mode, then applies the requested one; true also when nothing is
  // requested.
  bool TryChangeDisplayMode();
  // A failed change warns the user (OnErrorWarnUser) or raises Exception.
  void ChangeDisplayMode(bool OnErrorWarnUser);
  std::string DisplayModeDescription() const;
  void RestoreDisplayMode();
  // The program became the active one (Active) or another program did (the platform tells; the
  // program starts active): while a display-mode change is in effect, leaving gives the desktop
  // its mode back and coming back makes the change again (ChangeDisplayMode(true), which warns
  // when it fails).
  void ApplicationActivated(bool Active);
  bool ApplicationActive() const { return FApplicationActive; }

  // The sound engine's options, the main window's options, then the application's options are
  // taken out of Parameters(); options nobody knows stay. --help and --version stop the
  // program (Halt(0)).
  void ParseStandardParameters();
  // The help text of the application's own options.
  static std::string DescribeOptions();
  // The complete --help text.
  std::string HelpText() const;
  bool MultipleWindowsPossible() const { return true; }

 private:
  std::vector<TTavrelWindow*> FOpenWindows;
  TTavrelWindow* FMainWindow = nullptr;
  TTavrelWindow* FCurrentContextWindow = nullptr;
  bool FTerminated = false;
  bool FInitialized = false;
  bool FActivityInitialized = false;
  bool FInExceptionDialog = false;
  int FExitCode = 0;
  TTimerValue FLastLimitFPSTime = 0;
  bool FDisplayModeChanged = false;
  bool FApplicationActive = true;
};

// The application object, created on first use.
TTavrelApplication& Application();
// Frees the application (closing its windows); Application() then makes a new one.
void ApplicationFinalize();
// Module end: the application (closing its windows), then the menu-item registry.
void FinalizeWindow();

class TTavrelWindow {
 public:
  using TRetryFunction = std::function<bool(TTavrelWindow&)>;

  TTavrelWindow();
  virtual ~TTavrelWindow();
  TTavrelWindow(const TTavrelWindow&) = delete;
  TTavrelWindow& operator=(const TTavrelWindow&) = delete;

  void Open();
  void Open(const TRetryFunction& Retry);
  // Takes the window options (--fullscreen, --window, --geometry, --fullscreen-custom) out of
  // Parameters(); EInvalidParams for a malformed argument.
  void ParseParameters();
  static std::string DescribeOptions();
  // Applies one window option (its number in the option table) to Window.
  static void WindowOptionProc(int32_t OptionNum, const std::string& Argument, TTavrelWindow& Window);
  void Close(bool QuitWhenLastWindowClosed = true);
  void ShowAndRunLoop();
  static bool RetryOpenDefault(TTavrelWindow& Window);

  void MakeCurrent();
  void Invalidate();
  virtual void UpdateFrame();
  void RenderFrame();
  virtual bool AllowSuspendForInput();
  void CloseRequest();
  void DoResize(int32_t ClientWidth, int32_t ClientHeight, bool FromOpen);
  // The native window moved: the new screen position of its client area's top left corner.
  void DoMove(int32_t NewLeft, int32_t NewTop);

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  int32_t Left() const { return FLeft; }
  int32_t Top() const { return FTop; }
  void SetWidth(int32_t Value);
  void SetHeight(int32_t Value);
  void SetLeft(int32_t Value);
  void SetTop(int32_t Value);
  int32_t MinWidth = 100, MinHeight = 100, MaxWidth = 1000000, MaxHeight = 1000000;
  TWindowResizing ResizeAllowed = wrAllowed;
  bool FullScreen() const { return FFullScreen; }
  void SetFullScreen(bool Value);
  bool DoubleBuffer = true;
  uint32_t RedBits = 0, GreenBits = 0, BlueBits = 0, AlphaBits = 0;
  uint32_t DepthBits = 24, StencilBits = 8, MultiSampling = 1;
  TAntiAliasingLevel AntiAliasing() const { return FAntiAliasing; }
  void SetAntiAliasing(TAntiAliasingLevel Value);
  uint32_t ColorBits() const { return RedBits + GreenBits + BlueBits; }
  bool Visible = true;
  bool AutoRedraw() const { return FAutoRedraw; }
  void SetAutoRedraw(bool Value);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  bool ShowFpsInCaption = false;
  float FpsCaptionInterval = 1.0f;
  TMouseCursor Cursor = mcDefault;
  std::function<void(TTavrelContainer&)> OnCloseRequest;
  std::function<void(TTavrelContainer&, TMenuItem&)> OnMenuCommand;
  std::function<void(TMenuItem&)> OnMenuCommandEvent;
  // A key press whose key string equals it closes the window (empty: none does).
  std::string CloseKeyString;
  TKey FullScreenToggleKey = keyNone;

  TMenu* MainMenu() const { return FMainMenu; }
  // While open, only a change from one menu to another is allowed.
  void SetMainMenu(TMenu* Value);
  bool MainMenuVisible = true;
  bool OwnsMainMenu = true;
  void CreateNativeMenu();
  void DestroyNativeMenu();

  // Entry points of the platform's message dispatch. Positions are window coordinates with Y
  // growing upwards; wheel scrolls are in notches, positive away from the user.
  void DoKeyDown(TKey Key, const std::string& KeyString);
  void DoKeyUp(TKey Key);
  void DoMouseDown(const TVector2& Position, TTavrelMouseButton Button);
  void DoMouseUp(const TVector2& Position, TTavrelMouseButton Button);
  void DoMouseWheel(float Scroll, bool Vertical);
  void DoMotion(const TInputMotion& Event);
  void DoMenuClick(TMenuItem& Item);
  void DoOpenFiles(const std::vector<std::string>& FileNames);
  // Focus gained: watched files are checked; focus lost: everything held is released.
  void SetFocused(bool Value);
  // Releases every held key and mouse button to the container (focus lost, menu opened).
  void ReleaseAllKeysAndMouse();
  // A native menu opens (the system runs its menu loop): everything held is released, and the
  // time the menu stays open does not count as the next frame's.
  void DoMenuOpen();
  // A device arrived (possibly a game controller): the controllers are detected again.
  void DoDeviceArrived();
  // Files handed to the running program ("open-associated-url" messages, the system's file
  // opening).
  std::function<void(TTavrelContainer&, const std::vector<std::string>&)> OnOpenFiles;

  // Renders a frame and saves it as an image to Url (the format from its extension).
  void SaveScreen(const std::string& Url);

  TWindowContainer& Container() { return *FContainer; }
  bool Closed() const { return FClosed; }
  bool Focused() const { return FFocused; }
  bool Invalidated() const { return FInvalidated; }
  int32_t ClientWidth() const { return FClientWidth; }
  int32_t ClientHeight() const { return FClientHeight; }
  TRectangle Rect() const;
  TPlatformWindowHandle NativeWindow() const { return FNative; }
  // Whether the window was opened double-buffered (frames end with a swap, else a flush).
  bool DoubleBufferAsOpened() const { return FDoubleBufferAsOpened; }
  // Whether the platform gave this open window an OpenGL context to draw with.
  bool HasOpenGL() const { return !FClosed && FRenderContext != nullptr; }
  // The render context of the window's OpenGL context (null while closed or without one); it
  // becomes the global RenderContext whenever the window's context is made current.
  TRenderContext* OwnRenderContext() const { return FRenderContext.get(); }
  TInternalChildrenControls& Controls() { return FContainer->Controls(); }
  TTavrelMouseButtons MousePressed() const { return FContainer->MousePressed(); }

 private:
  void OpenCore();
  void RenderLoadingScreen();
  bool MessageReceived(const TTavrelStringList& Received, TMemoryStream* ReceivedStream);
  void ApplyPendingFullScreen();
  void ClampSize();

  int32_t FWidth = WindowDefaultSize, FHeight = WindowDefaultSize;
  int32_t FLeft = WindowDefaultPosition, FTop = WindowDefaultPosition;
  int32_t FClientWidth = 0, FClientHeight = 0;
  bool FFullScreen = false;
  bool FAppliedFullScreen = false;
  TAntiAliasingLevel FAntiAliasing = aalNone;
  bool FAutoRedraw = true;
  std::string FCaption;
  std::string FFpsSuffix;
  TTimerValue FLastFpsCaptionUpdate = 0;
  bool FClosed = true;
  bool FFocused = false;
  bool FInvalidated = false;
  bool FOpenCompleted = false;
  bool FInFirstOpen = false;
  bool FCreatingNativeWindow = false;
  bool FClosing = false;
  bool FMessageReceiverAdded = false;
  bool FDoubleBufferAsOpened = true;
  bool FSavedRectSet = false;
  int32_t FSavedLeft = 0, FSavedTop = 0, FSavedWidth = 0, FSavedHeight = 0;
  TPlatformWindowHandle FNative = 0;
  TMenu* FMainMenu = nullptr;
  std::unique_ptr<TWindowContainer> FContainer;
  std::unique_ptr<TRenderContext> FRenderContext;
};

}  // namespace tavrel
