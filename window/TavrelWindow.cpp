/*
 * Runs an application's message loop and its native windows with their OpenGL contexts. The loop
 * takes one platform message per turn and, when none waits, updates the open windows, redraws
 * those marked invalid and then sleeps or blocks. Platform input reaches a window's handlers,
 * which make its context current and pass events to its container. The single application object
 * holds the list of open windows and knows whose context is current; opening and closing a window
 * keep both up to date. Full-screen changes are recorded first and carried out later by closing
 * and reopening the window.
 */
#include "window/TavrelWindow.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelExceptions.h"
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelMessaging.h"
#include "base/TavrelParameters.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUtils.h"
#include "audio/TavrelSoundEngine.h"
#include "files/TavrelFileMonitor.h"
#include "glbase/TavrelGLImages.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelGLVersion.h"
#include "glbase/TavrelInternalContextBase.h"
#include "glbase/TavrelRenderContext.h"
#include "glbase/TavrelImagePersistent.h"
#include "images/TavrelImages.h"
#include "ui/TavrelGameControllers.h"
#include "ui/TavrelTheme.h"
#include "ui/TavrelUIPointerLock.h"
#include "window/TavrelWindowDialogs.h"
#include "window/TavrelWindowMenu.h"
#if defined(_WIN32)
#include "window/platform/TavrelWindowPlatformWin32.h"
#endif

namespace tavrel {

uint32_t AntiAliasingSamples(TAntiAliasingLevel Value) {
  // Indexed by the enum value, so the entries must follow the order of the levels, and a new level
  // needs an entry here. Neighbouring levels can share a count and differ only in the filter hint
  // that OpenCore sets.
  static const uint32_t Samples[] = {1, 2, 2, 4, 4, 8, 8, 16, 16};
  return Samples[Value];
}

// ---------------------------------------------------------------------------------------------
// TWindowContainer

TWindowContainer::TWindowContainer(TTavrelWindow* Window) : TTavrelContainer(nullptr), FWindow(Window) {}
void TWindowContainer::SetInternalCursor(TMouseCursor Value) {
  // Stored on the window even while it is closed, when there is no native window to pass it to.
  FWindow->Cursor = Value;
  if (!FWindow->Closed()) WindowPlatform().SetCursor(FWindow->NativeWindow(), Value);
}
void TWindowContainer::Invalidate() { FWindow->Invalidate(); }
bool TWindowContainer::GLInitialized() const { return !FWindow->Closed(); }
int32_t TWindowContainer::Width() const { return FWindow->Width(); }
int32_t TWindowContainer::Height() const { return FWindow->Height(); }
TRectangle TWindowContainer::Rect() const { return FWindow->Rect(); }
bool TWindowContainer::Focused() const { return FWindow->Focused(); }

void TWindowContainer::SetMousePosition(const TVector2& Value) {
  if (FWindow->Closed()) return;
  // The client height goes along because the container counts Y up from the bottom, while the
  // system counts from the top.
  WindowPlatform().SetMousePosition(FWindow->NativeWindow(), Value.X, Value.Y, FWindow->ClientHeight());
}

std::unique_ptr<TRGBImage> TWindowContainer::SaveScreen(const TRectangle& SaveRect) {
  if (FWindow->Closed()) throw Exception("Cannot save the screen of a closed window");
  if (!FWindow->HasOpenGL()) throw Exception("Cannot save the screen: the window has no OpenGL context");
  // Draws a new frame and reads it without swapping, so with double buffering the picture is still
  // in the back buffer. The buffer choice follows the mode the window was opened with, not the
  // current DoubleBuffer property.
  FWindow->MakeCurrent();
  EventBeforeRender();
  EventRender();
  return SaveScreenRGB(SaveRect, FWindow->DoubleBufferAsOpened() ? cbBack : cbFront);
}

// ---------------------------------------------------------------------------------------------
// TTavrelApplication

namespace {
// Gives access to the slot without filling it. Code that must not create an application by asking
// for one, such as the window destructor, looks here instead of calling Application().
std::unique_ptr<TTavrelApplication>& ApplicationSlot() {
  static std::unique_ptr<TTavrelApplication> Slot;
  return Slot;
}
}  // namespace

TTavrelApplication& Application() {
  auto& Slot = ApplicationSlot();
  // Created on first use; after ApplicationFinalize another call would make a new application.
  if (!Slot) Slot = std::make_unique<TTavrelApplication>();
  return *Slot;
}

void ApplicationFinalize() { ApplicationSlot().reset(); }

void FinalizeWindow() {
  ApplicationFinalize();
  MenuItemsRegistryFinalize();
  // The native platform goes down after its last window (SDL quits here).
  SetWindowPlatform(nullptr);
}

namespace {
TTavrelContainer* MainWindowContainer() {
  auto& Slot = ApplicationSlot();
  if (!Slot || Slot->MainWindow() == nullptr) return nullptr;
  return &Slot->MainWindow()->Container();
}
}  // namespace

// Halt is a replaceable function that exits the process by default. A replacement may return,
// which is why the code after calls to Halt still returns or breaks.
TTavrelApplication::TTavrelApplication() : Halt([](int Code) { std::exit(Code); }) {
  SetOnGetMainContainer(TGetMainContainerEvent(&MainWindowContainer));
}

TTavrelApplication::~TTavrelApplication() {
  SetOnGetMainContainer(nullptr);
  Quit();
  FMainWindow = nullptr;
  RestoreDisplayMode();
}

int32_t TTavrelApplication::FindWindow(const TTavrelWindow* Window) const {
  for (size_t I = 0; I < FOpenWindows.size(); ++I)
    if (FOpenWindows[I] == Window) return static_cast<int32_t>(I);
  return -1;
}

// A window that is not in the list changes nothing, so a second removal cannot trigger Quit again.
void TTavrelApplication::OpenWindowsRemove(TTavrelWindow* Window, bool QuitWhenLastWindowClosed) {
  int32_t Index = FindWindow(Window);
  if (Index < 0) return;
  FOpenWindows.erase(FOpenWindows.begin() + Index);
  if (FOpenWindows.empty() && QuitWhenLastWindowClosed) Quit();
}

// Windows are closed with false so that removing the last one does not call Quit from inside this
// loop. The front window is taken each time because closing it removes it from the list.
void TTavrelApplication::Quit() {
  while (!FOpenWindows.empty()) FOpenWindows.front()->Close(false);
  Terminate();
}

void TTavrelApplication::Run() {
  if (FOpenWindows.empty()) return;
  // Reset here so that the loop can be run again after an earlier Terminate.
  FTerminated = false;
  while (!FTerminated) {
    // The try block is inside the loop, so an exception costs one turn and the loop goes on,
    // unless HandleException terminates the application or itself throws, as it does for
    // EApplicationHalt.
    try {
      DoRun();
    } catch (...) {
      HandleException(this);
    }
  }
}

void TTavrelApplication::DoRun() { ProcessMessage(true, true); }

bool TTavrelApplication::ProcessMessage(bool WaitForMessage, bool WaitToLimitFPS) {
  bool WasAnyMessage;
  return ProcessMessage(WaitForMessage, WaitToLimitFPS, WasAnyMessage);
}

// One call does one thing: it dispatches a waiting message, or it updates and renders. Drawing
// therefore happens only when the message queue is empty, and a burst of input is drained before
// the next frame. The result is false once the application is terminated, also when that happened
// inside a handler.
bool TTavrelApplication::ProcessMessage(bool WaitForMessage, bool WaitToLimitFPS, bool& WasAnyMessage) {
  WasAnyMessage = false;
  TWindowPlatform& Platform = WindowPlatform();
  TPlatformMessage Message;
  bool Suspended = false;
  if (Platform.PeekMessage(Message)) {
    WasAnyMessage = true;
    if (Message.Quit)
      Terminate();
    else
      Platform.DispatchMessage(Message);
  } else {
    bool WasAnyRendering;
    UpdateAndRenderEverything(WasAnyRendering);
    if (FTerminated) return false;
    // Blocks only when nothing was drawn and nobody needs regular updates. The thread then sleeps
    // in the platform until a message comes, and that message is dispatched in the same call.
    if (WaitForMessage && AllowSuspend() && !WasAnyRendering && !FTerminated) {
      Suspended = true;
      for (TTavrelWindow* W : FOpenWindows) W->Container().Fps().FrameNotRendered();
      if (!Platform.WaitMessage(Message)) throw ECheckFailed("GetMessageW failed with Result -1.");
      WasAnyMessage = true;
      if (Message.Quit)
        Terminate();
      else
        Platform.DispatchMessage(Message);
    }
  }
  if (FTerminated) return false;
  // No sleep after a message was handled, so input is not slowed down to the frame rate.
  if (!WasAnyMessage && !Suspended && WaitToLimitFPS) LimitFPSSleep();
  return !FTerminated;
}

void TTavrelApplication::LimitFPSSleep() {
  const float Limit = ApplicationProperties()->FrameRateLimit();
  // Written as a negated test so that zero, negative values and NaN all mean no limit.
  if (!(Limit > 0.0f)) return;
  const TTimerValue Now = ReadTimer();
  // The previous wait may end a little after Now (a sleep that came back early).
  const double Passed = Now >= FLastLimitFPSTime ? TimerDifferenceSeconds(Now, FLastLimitFPSTime)
                                                 : -TimerDifferenceSeconds(FLastLimitFPSTime, Now);
  // At a limit of 60 a frame may take 16.67 ms. If 10 ms have passed, 6.67 ms remain; the sleep is
  // rounded to 7 ms, but the next wait counts from Now + 6.67 ms.
  const float Wait = static_cast<float>(static_cast<double>(1.0f / Limit) - Passed);
  if (Wait > 0.001f) {
    WindowPlatform().Sleep(static_cast<int32_t>(std::nearbyint(1000.0 * static_cast<double>(Wait))));
    // The next wait counts from where this one should have ended, not from when the sleep
    // returned: sleeps come in whole milliseconds (and wake late), and counting from the wake-up
    // would lose that rounding on every frame (60 per second would come out as 58).
    FLastLimitFPSTime =
        Now + static_cast<TTimerValue>(static_cast<double>(Wait) * static_cast<double>(TimerFrequency()));
  } else {
    FLastLimitFPSTime = Now;
  }
}

// All windows are updated before any is drawn, so a frame shows the state after every update.
// Handlers may close windows or terminate the application at many points, hence the repeated tests
// of FTerminated.
void TTavrelApplication::UpdateAndRenderEverything(bool& WasAnyRendering) {
  WasAnyRendering = false;
  TTavrelApplicationProperties& Props = *ApplicationProperties();
  Props.NotifyUpdate();
  if (FTerminated) return;
  for (size_t I = 0; I < FOpenWindows.size();) {
    TTavrelWindow* W = FOpenWindows[I];
    W->UpdateFrame();
    // Goes on to the next index only if this slot still holds the same window. If the first of A,
    // B, C closes itself, B moves to index 0 and is taken next instead of being skipped. W is only
    // compared here, not used, as the handler may have destroyed it.
    if (I < FOpenWindows.size() && FOpenWindows[I] == W) {
      if (FTerminated) return;
      ++I;
    }
  }
  // Objects queued for freeing go between the two passes, when no window's update or render is on
  // the stack from this loop.
  Props.FreeQueuedObjects();
  if (FTerminated) return;
  for (size_t I = 0; I < FOpenWindows.size();) {
    TTavrelWindow* W = FOpenWindows[I];
    if (W->Invalidated()) {
      WasAnyRendering = true;
      W->RenderFrame();
      if (I < FOpenWindows.size() && FOpenWindows[I] == W) {
        if (FTerminated) return;
        ++I;
      }
    } else {
      W->Container().Fps().FrameNotRendered();
      ++I;
    }
  }
}

bool TTavrelApplication::AllowSuspend() const {
  // A single listener of OnUpdate keeps the loop running, as it expects to be called regularly and
  // not only after a message.
  if (ApplicationProperties()->OnUpdate().Count() != 0) return false;
  for (TTavrelWindow* W : FOpenWindows)
    if (!W->AllowSuspendForInput()) return false;
  return true;
}

// Called from each window's opening. The flags are set before the callbacks run, so a window
// opened inside OnInitialize does not start the initialization again, and one that throws is not
// repeated for the next window.
void TTavrelApplication::DoInitialize() {
  if (!FActivityInitialized) {
    FActivityInitialized = true;
    ApplicationProperties()->NotifyInitializeJavaActivity();
  }
  if (FInitialized) return;
  FInitialized = true;
  if (OnInitialize) OnInitialize();
  if (OnInitializeEvent) OnInitializeEvent(this);
}

// Must be called from inside a catch block: it takes the exception being handled and rethrows it
// to sort it by type. Outside one there is nothing to report, and only StopOnException has an
// effect.
void TTavrelApplication::HandleException(void* Sender) {
  std::exception_ptr Current = std::current_exception();
  try {
    if (Current) std::rethrow_exception(Current);
  } catch (const EApplicationHalt&) {
    // Passed on rather than reported, so it leaves Run and reaches the caller.
    throw;
  } catch (const std::exception& E) {
    if (OnException)
      OnException(Sender, E);
    else
      ShowExceptionDialog(E);
  } catch (...) {
    Exception Unknown("Unknown exception");
    ShowExceptionDialog(Unknown);
  }
  if (StopOnException) Terminate();
}

void TTavrelApplication::ShowExceptionDialog(const std::exception& E) {
  const std::string Text = ExceptionMessageText(E);
  LogWrite("Exception", Text);
  TTavrelWindow* W = FMainWindow;
  // Without a main window, a sole open window can carry the dialog; with several there is no clear
  // choice and the report goes to stderr.
  if (W == nullptr && FOpenWindows.size() == 1) W = FOpenWindows.front();
  TTavrelTheme* T = Theme();
  // With no window to show it in, or with an error dialog already active, the text goes to stderr
  // and Halt is called. The flag stops an exception raised by the dialog from opening another
  // dialog, and so on without end.
  if (W == nullptr || W->Closed() || FInExceptionDialog || (T != nullptr && T->ErrorDialogActive)) {
    std::fprintf(stderr, "An unhandled exception occurred: %s\n", Text.c_str());
    Halt(1);
    return;
  }
  // The dialog of this handler uses the untouched default look (the theme may be what failed).
  struct TDialogActive {
    // Set in the constructor and cleared in the destructor, so both flags are also cleared when
    // the dialog throws. Theme() is asked again each time because it can be null by then.
    TTavrelApplication& App;
    explicit TDialogActive(TTavrelApplication& A) : App(A) {
      App.FInExceptionDialog = true;
      if (Theme() != nullptr) Theme()->ErrorDialogActive = true;
    }
    ~TDialogActive() {
      App.FInExceptionDialog = false;
      if (Theme() != nullptr) Theme()->ErrorDialogActive = false;
    }
  };
  bool Continue = false;
  try {
    TDialogActive Active(*this);
    const std::string Question =
        "An error occurred. Try to continue the application?\r\n\r\nError details:\r\n" + Text;
    // AskYesNo, when set, takes the place of the built-in dialog. An answer of no ends in Halt(1)
    // below; yes lets the loop go on.
    Continue = AskYesNo ? AskYesNo(*W, Question) : MessageYesNo(*W, Question);
  } catch (const std::exception& E2) {
    LogWarning("Exception", "Exception " + ExceptionMessageText(E2) +
                                " occurred in the error handler itself. This means we cannot report the exception "
                                "by a nice dialog box. The *original* exception report follows.");
    std::fprintf(stderr, "An unhandled exception occurred: %s\n", Text.c_str());
    LogWarning("Exception", "And below is a report about the exception within exception handler.");
    std::fprintf(stderr, "An unhandled exception occurred: %s\n", ExceptionMessageText(E2).c_str());
    Halt(1);
    return;
  }
  if (!Continue) Halt(1);
}

int32_t TTavrelApplication::ScreenWidth() const {
  // While a changed resolution is in force the requested size is reported instead of asking the
  // platform. Default window sizes and positions are computed from it.
  return FDisplayModeChanged && DisplayModeResize ? DisplayModeWidth : WindowPlatform().ScreenWidth();
}
int32_t TTavrelApplication::ScreenHeight() const {
  return FDisplayModeChanged && DisplayModeResize ? DisplayModeHeight : WindowPlatform().ScreenHeight();
}

bool TTavrelApplication::TryChangeDisplayMode() {
  // Goes back to the desktop mode first, so a failed change leaves the desktop mode and
  // FDisplayModeChanged false.
  RestoreDisplayMode();
  TPlatformDisplayMode Mode;
  Mode.Resize = DisplayModeResize;
  if (DisplayModeResize) {
    Mode.Width = DisplayModeWidth;
    Mode.Height = DisplayModeHeight;
  }
  Mode.ColorBits = DisplayModeColorBits;
  Mode.Frequency = DisplayModeFrequency;
  // Nothing was requested: this counts as success, but the platform is not called and there is
  // nothing to restore later.
  if (!Mode.Resize && Mode.ColorBits == 0 && Mode.Frequency == 0) return true;
  if (!WindowPlatform().ChangeDisplayMode(Mode)) return false;
  FDisplayModeChanged = true;
  return true;
}

// With OnErrorWarnUser a failure becomes a warning and the program goes on in the desktop mode;
// without it the failure is thrown.
void TTavrelApplication::ChangeDisplayMode(bool OnErrorWarnUser) {
  if (TryChangeDisplayMode()) return;
  const std::string S = "Can't change display settings to : \r\n" + DisplayModeDescription();
  if (!OnErrorWarnUser) throw Exception(S);
  ShowWarning(S + ". Trying to continue anyway.");
}

std::string TTavrelApplication::DisplayModeDescription() const {
  std::string Result;
  if (DisplayModeResize) Result += Format("  Screen size :  %dx%d", DisplayModeWidth, DisplayModeHeight) + "\r\n";
  if (DisplayModeColorBits != 0) Result += Format("  Color bits per pixel : %d", DisplayModeColorBits) + "\r\n";
  if (DisplayModeFrequency != 0) Result += Format("  Display frequency : %d", DisplayModeFrequency) + "\r\n";
  if (Result.empty()) Result = "  No display settings change\r\n";
  return Result;
}

void TTavrelApplication::ApplicationActivated(bool Active) {
  // Repeated notifications of the same state are ignored, so the mode is not switched twice.
  if (Active == FApplicationActive) return;
  FApplicationActive = Active;
  if (!FDisplayModeChanged) return;
  // The desktop has its own mode while another program is in front; the change stays requested
  // (DisplayModeChanged) and is made again when this program comes back.
  if (Active)
    ChangeDisplayMode(true);
  else
    WindowPlatform().RestoreDisplayMode();
}

// The screen is back in the desktop mode afterwards, so the requested size no longer describes it.
void TTavrelApplication::RestoreDisplayMode() {
  if (!FDisplayModeChanged) return;
  WindowPlatform().RestoreDisplayMode();
  FDisplayModeChanged = false;
}

namespace {

// The option number that reaches ApplicationOptionProc is compared with these values, so they must
// stay in the order of the table in ApplicationOptions.
enum TApplicationOption { aoHelp, aoVersion, aoLogFile, aoDisplay, aoNoLimitFps, aoCapabilities, aoPretendTouch };

const std::vector<TCommandLineOption>& ApplicationOptions() {
  static const std::vector<TCommandLineOption> Options = {
      {'h', "help", NoArgument},        {'v', "version", NoArgument},   {0, "log-file", RequiredArgument},
      {0, "display", RequiredArgument}, {0, "no-limit-fps", NoArgument}, {0, "capabilities", RequiredArgument},
      {0, "pretend-touch-device", NoArgument},
  };
  return Options;
}

void ApplicationOptionProc(int32_t OptionNum, bool, const std::string& Argument, const TSeparateArgs&, void* Data) {
  TTavrelApplication& App = *static_cast<TTavrelApplication*>(Data);
  switch (OptionNum) {
    case aoHelp:
      ShowInformation(App.HelpText());
      App.Halt(0);
      break;
    case aoVersion:
    {
      // The full banner (name and version, engine, compiler, platform), as the log header has it.
      const std::string Banner = ApplicationProperties()->VersionBanner() + "\n";
      std::fwrite(Banner.data(), 1, Banner.size(), stdout);
      std::fflush(stdout);
      App.Halt(0);
      break;
    }
    case aoLogFile:
      SetLogFileName(Argument);
      break;
    case aoDisplay:
      if (App.OpenWindowsCount() != 0)
        ShowWarning("Some windows are already open so --display option is ignored.");
      else
        ShowWarning("Warning: --display option is ignored when we don't use Xlib or GTK.");
      break;
    case aoNoLimitFps:
      // A limit of zero makes LimitFPSSleep return at once.
      ApplicationProperties()->SetFrameRateLimit(0.0f);
      break;
    case aoCapabilities:
      TGLFeatures::SetRequestCapabilities(StrToCapabilities(Argument));
      break;
    case aoPretendTouch:
      ApplicationProperties()->SetTouchScreen(true);
      break;
    default:
      throw EInternalError("ApplicationOptionProc: unhandled OptionNum");
  }
}

}  // namespace

void TTavrelApplication::ParseStandardParameters() {
  SoundEngine().ParseParameters();
  // The main window must be set before this call, or its options are not parsed here.
  if (FMainWindow != nullptr) FMainWindow->ParseParameters();
  Parameters().ParseOptions(ApplicationOptions(), ApplicationOptionProc, this, true);
}

std::string TTavrelApplication::DescribeOptions() {
  return OptionDescription("-h / --help", "Print this help message and exit.") + "\r\n" +
         OptionDescription("-v / --version", "Print the version number and exit.") + "\r\n" +
         OptionDescription("--log-file FILE-NAME", "Write log to given file.") + "\r\n" +
         OptionDescription("--display X-DISPLAY-NAME", "(Unix) Display window on given X display.") + "\r\n" +
         OptionDescription("--no-limit-fps",
                           "Disable FPS limit. (We cap FPS by default, to save CPU and laptop battery.) Use this "
                           "along with disabled V-Sync to see the maximum possible FPS.") +
         "\r\n" +
         OptionDescription("--capabilities automatic|force-fixed-function|force-modern",
                           "Force OpenGL context to have specific capabilities, to test rendering on modern or "
                           "ancient GPUs.") +
         "\r\n" +
         OptionDescription("--pretend-touch-device",
                           "Pretend this is a device with a touch screen, for debugging purposes.");
}

std::string TTavrelApplication::HelpText() const {
  return ApplicationName() + "\r\n\r\nAvailable command-line options:\r\n" + DescribeOptions() + "\r\n" +
         SoundEngine().ParseParametersHelp() + "\r\n" + TTavrelWindow::DescribeOptions() +
         "\r\n\r\nTTavrelWindow backend: " + BackendName() + ".\r\n\r\n" +
         ApplicationProperties()->VersionBanner();
}

// ---------------------------------------------------------------------------------------------
// TTavrelWindow

TTavrelWindow::TTavrelWindow() : FContainer(std::make_unique<TWindowContainer>(this)) {
#if defined(_WIN32)
  // The 3D mouse of the vendor's driver (none without the driver).
  FContainer->SetMouse3d(Create3DMouse());
#endif
  FCaption = ApplicationProperties()->Caption();
  if (FCaption.empty()) FCaption = ApplicationName();
  if (TMessaging* M = Messaging()) {
    // The flag remembers that the listener was added, so the destructor removes it only in that
    // case. Messaging() is asked again there, as it may be null by then.
    M->OnReceive().Add(TMessageReceivedEvent(this, &TTavrelWindow::MessageReceived));
    FMessageReceiverAdded = true;
  }
}

TTavrelWindow::~TTavrelWindow() {
  // Closes first, while the container, menu and listener still exist, because closing sends events
  // to the container.
  Close(true);
  if (FMessageReceiverAdded)
    if (TMessaging* M = Messaging()) M->OnReceive().Remove(TMessageReceivedEvent(this, &TTavrelWindow::MessageReceived));
  FMessageReceiverAdded = false;
  if (FMainMenu != nullptr) {
    // An owned menu is deleted here. One owned elsewhere only loses its link to this window, which
    // would otherwise point to a destroyed object.
    if (OwnsMainMenu)
      delete FMainMenu;
    else
      FMainMenu->Window = nullptr;
    FMainMenu = nullptr;
  }
  // Looks in the slot rather than calling Application(), which would create an application just to
  // clear a pointer.
  auto& Slot = ApplicationSlot();
  if (Slot && Slot->MainWindow() == this) Slot->SetMainWindow(nullptr);
}

TRectangle TTavrelWindow::Rect() const {
  if (FClosed) return TRectangle{};
  return TRectangle{0, 0, static_cast<uint32_t>(FWidth), static_cast<uint32_t>(FHeight)};
}

void TTavrelWindow::SetWidth(int32_t Value) {
  if (FWidth == Value) return;
  FWidth = Value;
  if (!FClosed) LogWarning("Window", "Changing TTavrelWindow.Width when the window is open is not supported now");
}
void TTavrelWindow::SetHeight(int32_t Value) {
  if (FHeight == Value) return;
  FHeight = Value;
  if (!FClosed) LogWarning("Window", "Changing TTavrelWindow.Height when the window is open is not supported now");
}
void TTavrelWindow::SetLeft(int32_t Value) {
  if (FLeft == Value) return;
  FLeft = Value;
  if (!FClosed) LogWarning("Window", "Changing TTavrelWindow.Left when the window is open is not supported now");
}
void TTavrelWindow::SetTop(int32_t Value) {
  if (FTop == Value) return;
  FTop = Value;
  if (!FClosed) LogWarning("Window", "Changing TTavrelWindow.Top when the window is open is not supported now");
}

// While the window is open this only records the wish. ApplyPendingFullScreen carries it out after
// the next update, since it closes and reopens the window, which must not happen in the middle of
// an event.
void TTavrelWindow::SetFullScreen(bool Value) {
  if (FFullScreen == Value) return;
  FFullScreen = Value;
  if (Value && FInFirstOpen)
    LogWarning("Window",
               "TTavrelWindow.FullScreen is changed during the initial Application.OnInitialize / OnOpen / OnResize "
               "events. This works, but is unoptimal (the window will start non-fullscreen and will only change to "
               "fullscreen later). Usually you should rather initialize \"Window.FullScreen\" in the main unit "
               "\"initialization\" section.");
  // A closed window has nothing to switch: its next opening uses the value directly.
  if (FClosed) FAppliedFullScreen = Value;
}

void TTavrelWindow::SetAntiAliasing(TAntiAliasingLevel Value) {
  FAntiAliasing = Value;
  // The count is handed over when the native window is created, so a change on an open window
  // shows only after it is reopened.
  MultiSampling = AntiAliasingSamples(Value);
}

void TTavrelWindow::SetAutoRedraw(bool Value) {
  FAutoRedraw = Value;
  if (Value) Invalidate();
}

void TTavrelWindow::SetCaption(const std::string& Value) {
  FCaption = Value;
  if (!FClosed) WindowPlatform().SetTitle(FNative, FCaption + FFpsSuffix);
}

void TTavrelWindow::ClampSize() {
  if (MinWidth > FWidth)
    FWidth = MinWidth;
  else if (MaxWidth < FWidth)
    FWidth = MaxWidth;
  if (MinHeight > FHeight)
    FHeight = MinHeight;
  else if (MaxHeight < FHeight)
    FHeight = MaxHeight;
}

void TTavrelWindow::Open() { Open(RetryOpenDefault); }

// Only a failure to get the OpenGL context is retried, and only while Retry returns true. Retry
// must ask for less each time, otherwise this loop would not end; other exceptions go straight to
// the caller.
void TTavrelWindow::Open(const TRetryFunction& Retry) {
  if (!FClosed) return;
  for (;;) {
    try {
      OpenCore();
      return;
    } catch (const EGLContextNotPossible&) {
      if (!Retry || !Retry(*this)) throw;
    }
  }
}

// Works in two stages. Up to the viewport setup a failure closes the window and is thrown, so Open
// can retry. After that the program's own code runs, and its exceptions go to HandleException
// while the window stays open.
void TTavrelWindow::OpenCore() {
  struct TFlagGuard {
    bool& Flag;
    explicit TFlagGuard(bool& F) : Flag(F) { Flag = true; }
    ~TFlagGuard() { Flag = false; }
  } FirstOpen(FInFirstOpen);

  TTavrelApplication& App = Application();
  try {
    ApplicationProperties()->SetFilesAccessible(true);
    // The defaults are replaced by real numbers in this order because the centred position needs
    // the final, clamped size. On a 1920 wide screen the width becomes 1536 and the left edge
    // (1920 - 1536) / 2 = 192.
    if (FWidth == WindowDefaultSize) FWidth = App.ScreenWidth() * 4 / 5;
    if (FHeight == WindowDefaultSize) FHeight = App.ScreenHeight() * 4 / 5;
    ClampSize();
    if (FLeft == WindowDefaultPosition) FLeft = (App.ScreenWidth() - FWidth) / 2;
    if (FTop == WindowDefaultPosition) FTop = (App.ScreenHeight() - FHeight) / 2;
    FClientWidth = FWidth;
    FClientHeight = FHeight;
    // Until this turns true, Close does not send the container a close event and DoResize does not
    // send it a resize event, as it has not been opened yet.
    FOpenCompleted = false;
    FInvalidated = false;
    // Kept apart from the property, which can change while the window is open: swapping and
    // reading the screen must follow the buffers the window really has.
    FDoubleBufferAsOpened = DoubleBuffer;

    TPlatformWindowRequest Request;
    Request.Left = FLeft;
    Request.Top = FTop;
    Request.Width = FWidth;
    Request.Height = FHeight;
    Request.FullScreen = FAppliedFullScreen;
    Request.Visible = Visible;
    Request.Resizable = ResizeAllowed == wrAllowed;
    Request.MinWidth = MinWidth;
    Request.MinHeight = MinHeight;
    Request.MaxWidth = MaxWidth;
    Request.MaxHeight = MaxHeight;
    Request.Title = FCaption + FFpsSuffix;
    Request.DoubleBuffer = DoubleBuffer;
    Request.RedBits = RedBits;
    Request.GreenBits = GreenBits;
    Request.BlueBits = BlueBits;
    Request.AlphaBits = AlphaBits;
    Request.DepthBits = DepthBits;
    Request.StencilBits = StencilBits;
    Request.MultiSampling = MultiSampling;
    {
      // While this flag is set, SetFocused records the focus but does not check files or release
      // keys.
      struct TCreating {
        bool& Flag;
        explicit TCreating(bool& F) : Flag(F) { Flag = true; }
        ~TCreating() { Flag = false; }
      } Creating(FCreatingNativeWindow);
      FNative = WindowPlatform().CreateNativeWindow(Request);
      // Set right after the creation, so that a failure in any later step lets Close destroy the
      // native window instead of returning at once.
      FClosed = false;
      // A full-screen window's client area starts at the screen's corner, below its menu bar.
      if (FAppliedFullScreen) {
        FLeft = 0;
        FTop = FMainMenu != nullptr && MainMenuVisible ? WindowPlatform().MenuBarHeight() : 0;
      }
      // A platform without OpenGL leaves FRenderContext null; the code below tests for that and
      // skips GL work.
      if (WindowPlatform().ProvidesOpenGL(FNative)) FRenderContext = std::make_unique<TRenderContext>(nullptr);
      FContainer->SetDpi(WindowPlatform().Dpi(FNative));
      if (FMainMenu != nullptr && MainMenuVisible) WindowPlatform().CreateNativeMenu(FNative, *FMainMenu);
      if (Visible) FFocused = true;
      App.OpenWindowsAdd(this);
      // Where the pointer is now: what the loading screen and the initialisation see, until the
      // container's open event starts its pointer state over.
      TVector2 Pointer;
      if (WindowPlatform().PointerPosition(FNative, Pointer)) FContainer->StoreMousePosition(Pointer);
    }
    MakeCurrent();
    if (FRenderContext) {
      GLInitialize();
      // A 32-bit depth buffer that this implementation is known to mishandle: asking for a
      // stencil buffer gets the usual 24 + 8 bits instead.
      if (GLVersion() && GLVersion()->BuggyDepth32 && GLFeatures() && GLFeatures()->DepthBits >= 32 &&
          StencilBits == 0) {
        LogWrite("Rendering Context Initialization",
                 "Got >= 32-bit depth buffer, unfortunately it is known to be buggy on this OpenGL implementation. "
                 "We will try to force 24-bit depth buffer by forcing stencil buffer.");
        // Starts over with a stencil buffer. StencilBits is then 8, so the condition above is
        // false the second time and this goes at most one level deep. Close(false) keeps the
        // application from quitting when this is its only window.
        Close(false);
        StencilBits = 8;
        OpenCore();
        return;
      }
      FRenderContext->SetViewport(Rect());
      const TAntiAliasingLevel AA = FAntiAliasing;
      const bool Nicest = AA == aal2Nicest || AA == aal4Nicest || AA == aal8Nicest || AA == aal16Nicest;
      if (Nicest && GLFeatures() && GLFeatures()->NVMultisampleFilterHint) glHint(GL_MULTISAMPLE_FILTER_HINT_NV, GL_NICEST);
    }
  } catch (...) {
    if (FNative != 0 && FClosed) FNative = 0;
    Close(true);
    throw;
  }

  try {
    ApplicationProperties()->NotifyGLContextEarlyOpen();
    // Drawn before DoInitialize so that the loading image is on the screen while the program's
    // initialization runs.
    RenderLoadingScreen();
    App.DoInitialize();
    // Each callback may close the window, so FClosed is tested after each one before the window is
    // used again.
    if (FClosed) return;
    // Set before the open event, so that a Close from inside the event handler does send the
    // matching close event.
    FOpenCompleted = true;
    FContainer->EventOpen(App.OpenWindowsCount());
    if (FClosed) return;
    DoResize(FClientWidth, FClientHeight, true);
    if (FClosed) return;
  } catch (...) {
    App.HandleException(this);
    if (FClosed) return;
  }
  // The callbacks may have opened or drawn another window and left its context current.
  MakeCurrent();
  ApplyPendingFullScreen();
}

// The first frame, shown while the program initialises: the theme's loading image centred on
// its background colour, scaled as the theme's loading-screen settings say for this window.
void TTavrelWindow::RenderLoadingScreen() {
  if (!FRenderContext) return;
  const TRectangle R = Rect();
  TTavrelContainer::RenderControlPrepare(R);
  TTavrelTheme* T = Theme();
  FRenderContext->Clear(TClearBuffers{cbColor}, T ? T->LoadingScreenBackgroundColor : TTavrelColor(0, 0, 0, 1));
  if (T != nullptr) {
    TTavrelImagePersistent* Image = T->Images(tiLoading);
    // An image of zero size is skipped. A 400x200 image at scale 2 in a 1920x1080 window is drawn
    // 800x400 with its corner at (560, 340).
    if (Image != nullptr && Image->Width() != 0 && Image->Height() != 0) {
      const float W = static_cast<float>(R.Width), H = static_cast<float>(R.Height);
      const float Scale = TTavrelContainer::CalculateUIScale(T->LoadingScreenScaling, T->LoadingScreenReferenceWidth,
                                                             T->LoadingScreenReferenceHeight, 1, FContainer->Dpi(),
                                                             W, H);
      const float IW = static_cast<float>(Image->Width()) * Scale;
      const float IH = static_cast<float>(Image->Height()) * Scale;
      T->Draw(FloatRectangle((W - IW) / 2, (H - IH) / 2, IW, IH), tiLoading, Scale, T->LoadingImageColor);
    }
  }
  if (FDoubleBufferAsOpened)
    WindowPlatform().SwapBuffers(FNative);
  else
    WindowPlatform().Flush(FNative);
}

// Gives up one feature per call: first anti-aliasing, then the stencil buffer, then depth bits
// above 16. A window asking for all three gets up to three more attempts; then false lets the
// exception through. The lowered settings stay on the window.
bool TTavrelWindow::RetryOpenDefault(TTavrelWindow& Window) {
  if (Window.AntiAliasing() != aalNone) {
    Window.SetAntiAliasing(aalNone);
    LogWrite("OpenGL context",
             "OpenGL context cannot be initialized. Multi-sampling (anti-aliasing) turned off, trying to initialize "
             "once again.");
    return true;
  }
  if (Window.StencilBits > 0) {
    Window.StencilBits = 0;
    LogWrite("OpenGL context",
             "OpenGL context cannot be initialized. Stencil buffer (shadow volumes) turned off, trying to initialize "
             "once again.");
    return true;
  }
  if (Window.DepthBits > 16) {
    Window.DepthBits = 16;
    LogWrite("OpenGL context",
             Format("OpenGL context cannot be initialized. Depth bits decreased to %d, trying to initialize once again.",
                    16));
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Window options

namespace {

// Compared with the option number in WindowOptionProc, so the values must stay in the order of the
// table in WindowOptions.
enum TWindowOption { woFullScreen, woWindow, woGeometry, woFullScreenCustom };

const std::vector<TCommandLineOption>& WindowOptions() {
  static const std::vector<TCommandLineOption> Options = {
      {0, "fullscreen", NoArgument},
      {0, "window", NoArgument},
      {0, "geometry", RequiredArgument},
      {0, "fullscreen-custom", RequiredArgument},
  };
  return Options;
}

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// WIDTHxHEIGHT, then {+|-}XOFF{+|-}YOFF, either part optional (0-based positions here).
void ApplyGeometry(const std::string& Arg, TTavrelWindow& Window) {
  const auto Convert = [](const std::string& Digits) -> int32_t {
    try {
      return StrToInt(Digits);
    } catch (const EConvertError& E) {
      throw EInvalidParams(std::string("Invalid --geometry parameter : ") + E.what());
    }
  };
  // Gives a zero character past the end, so the checks below can look ahead without testing the
  // length.
  const auto At = [&Arg](size_t P) -> char { return P < Arg.size() ? Arg[P] : '\0'; };
  const auto DigitRun = [&Arg](size_t& P) {
    const size_t Start = P;
    while (P < Arg.size() && IsDigit(Arg[P])) ++P;
    return Arg.substr(Start, P - Start);
  };
  // The offset after its sign: an optional sign of its own, then digits.
  const auto Offset = [&](size_t& P) {
    // The first sign, read by the caller, picks the screen edge; this second one belongs to the
    // number. In "+-10" the offset is -10 from the left edge.
    const size_t Start = P;
    if (At(P) == '+' || At(P) == '-') ++P;
    while (P < Arg.size() && IsDigit(Arg[P])) ++P;
    return Convert(Arg.substr(Start, P - Start));
  };

  size_t P = 0;
  bool SizeGiven = false, PositionGiven = false;
  int32_t W = 0, H = 0, XOff = 0, YOff = 0;
  bool XFromLeft = true, YFromTop = true;
  // A leading sign means that the size was left out and the argument starts with the position.
  if (At(0) != '+' && At(0) != '-') {
    W = Convert(DigitRun(P));
    if (At(P) != 'x' && At(P) != 'X')
      throw EInvalidParams("Invalid --geometry parameter : expected \"x\" between WIDTH and HEIGHT");
    ++P;
    H = Convert(DigitRun(P));
    SizeGiven = true;
  }
  if (P < Arg.size()) {
    if (At(P) != '+' && At(P) != '-')
      throw EInvalidParams("Invalid --geometry parameter : expected \"-\" or \"+\" before XOFF");
    XFromLeft = At(P++) == '+';
    XOff = Offset(P);
    if (At(P) != '+' && At(P) != '-')
      throw EInvalidParams("Invalid --geometry parameter : expected \"-\" or \"+\" before YOFF");
    YFromTop = At(P++) == '+';
    YOff = Offset(P);
    if (P != Arg.size()) throw EInvalidParams("Invalid --geometry parameter : expected end of parameter");
    PositionGiven = true;
  }

  if (SizeGiven) {
    Window.SetWidth(W);
    Window.SetHeight(H);
  }
  if (PositionGiven) {
    TTavrelApplication& App = Application();
    // Without a size, the window's own size: the one it has, or the one it opens with.
    if (!SizeGiven) {
      // Needed for offsets from the right or bottom edge. The fraction must match the one in
      // OpenCore, or a window of default size would miss the edge.
      W = Window.Width() == WindowDefaultSize ? App.ScreenWidth() * 4 / 5 : Window.Width();
      H = Window.Height() == WindowDefaultSize ? App.ScreenHeight() * 4 / 5 : Window.Height();
    }
    // For "800x600-10+20" on a 1920 wide screen the left edge is 1920 - 10 - 800 = 1110 and the
    // top is 20.
    Window.SetLeft(XFromLeft ? XOff : App.ScreenWidth() - XOff - W);
    Window.SetTop(YFromTop ? YOff : App.ScreenHeight() - YOff - H);
  }
}

void ApplyFullScreenCustom(const std::string& Arg) {
  const size_t X = Arg.find_first_of("xX");
  if (X == std::string::npos)
    throw EInvalidParams("Invalid --fullscreen-custom parameter - format is not WIDTHxHEIGHT");
  // Both numbers are converted before any field of the application is touched, so a bad argument
  // leaves the display settings as they were.
  int32_t W, H;
  try {
    W = StrToInt(Arg.substr(0, X));
    H = StrToInt(Arg.substr(X + 1));
  } catch (const EConvertError& E) {
    throw EInvalidParams(std::string("Invalid --fullscreen-custom parameter : ") + E.what());
  }
  TTavrelApplication& App = Application();
  App.DisplayModeWidth = W;
  App.DisplayModeHeight = H;
  App.DisplayModeResize = true;
  // Warns instead of throwing on failure, so the window still opens, in the desktop resolution.
  App.ChangeDisplayMode(true);
}

}  // namespace

void TTavrelWindow::WindowOptionProc(int32_t OptionNum, const std::string& Argument, TTavrelWindow& Window) {
  switch (OptionNum) {
    case woFullScreen:
      Window.SetFullScreen(true);
      break;
    case woWindow:
      Window.SetFullScreen(false);
      break;
    case woGeometry:
      // Asking for a size or position also leaves full-screen mode, where both would have no use.
      Window.SetFullScreen(false);
      ApplyGeometry(Argument, Window);
      break;
    case woFullScreenCustom:
      Window.SetFullScreen(true);
      ApplyFullScreenCustom(Argument);
      break;
    default:
      throw EInternalError(Format("WindowOptionProc: unhandled OptionNum %d", OptionNum));
  }
}

void TTavrelWindow::ParseParameters() {
  Parameters().ParseOptions(
      WindowOptions(),
      [](int32_t OptionNum, bool, const std::string& Argument, const TSeparateArgs&, void* Data) {
        WindowOptionProc(OptionNum, Argument, *static_cast<TTavrelWindow*>(Data));
      },
      this, true);
}

std::string TTavrelWindow::DescribeOptions() {
  return OptionDescription("--fullscreen", "Set window to full-screen (cover whole screen).") + "\r\n" +
         OptionDescription("--window", "Set window to not be full-screen.") + "\r\n" +
         OptionDescription("--geometry WIDTHxHEIGHT<sign>XOFF<sign>YOFF",
                           "Set window to not be full-screen, and set initial size and/or position.") +
         "\r\n" +
         OptionDescription("--fullscreen-custom WIDTHxHEIGHT",
                           "Deprecated. Change desktop resolution and set window to full-screen.");
}

// Does nothing on a closed window. On an open one the container hears of the closing first, with
// its context current, and the teardown follows when Finish goes out of scope.
void TTavrelWindow::Close(bool QuitWhenLastWindowClosed) {
  if (FClosed) return;
  TTavrelApplication& App = Application();
  // The teardown sits in a destructor so that it also runs when the close event throws. The
  // context is freed before the native window it belongs to, and the removal from the list comes
  // last because it may quit the application.
  struct TFinish {
    TTavrelWindow& W;
    TTavrelApplication& App;
    bool Quit;
    ~TFinish() {
      // The render context frees its GL objects: its own context must be current for that.
      if (W.FRenderContext) {
        try {
          W.MakeCurrent();
        } catch (...) {
        }
        // The global pointer would otherwise refer to a deleted context.
        if (RenderContext() == W.FRenderContext.get()) SetRenderContext(nullptr);
        W.FRenderContext.reset();
      }
      // Destroying the window can report a loss of focus; with this flag SetFocused then sends no
      // events to the container.
      W.FClosing = true;
      if (W.FNative != 0) WindowPlatform().DestroyNativeWindow(W.FNative);
      W.FClosing = false;
      W.FNative = 0;
      W.FFocused = false;
      W.FClosed = true;
      // Clears the record that MakeCurrent uses to skip a switch, so that the next window really
      // makes its context current, even if this same window is reopened.
      App.SetCurrentContextWindow(nullptr);
      App.OpenWindowsRemove(&W, Quit);
    }
  } Finish{*this, App, QuitWhenLastWindowClosed};
  if (FOpenCompleted) {
    MakeCurrent();
    // The count still includes this window, as it leaves the list only in the teardown. A count of
    // 1 therefore means that the last window is closing.
    FContainer->EventClose(App.OpenWindowsCount());
  } else if (FRenderContext && App.OpenWindowsCount() == 1) {
    // The context was initialised but its opening never reached the container: what GL state
    // the initialisation made (features, shared programs) goes with the context all the same.
    MakeCurrent();
    ApplicationProperties()->NotifyGLContextClose();
  }
}

void TTavrelWindow::ShowAndRunLoop() {
  Open();
  Application().Run();
}

// Switches only when another window, or none, was current, so calling it before each event costs
// little. The platform's context and the global render context change together, and code that
// reads either relies on that.
void TTavrelWindow::MakeCurrent() {
  TTavrelApplication& App = Application();
  if (App.CurrentContextWindow() == this) return;
  WindowPlatform().MakeCurrent(FNative);
  if (FRenderContext) SetRenderContext(FRenderContext.get());
  App.SetCurrentContextWindow(this);
}

// Only sets a mark. The drawing happens in a later pass of the loop, so many calls between two
// frames cost one redraw.
void TTavrelWindow::Invalidate() {
  if (!FClosed) FInvalidated = true;
}

void TTavrelWindow::UpdateFrame() {
  MakeCurrent();
  FContainer->EventUpdate();
  // The update event may have closed the window, and there would be no title to set. A stored time
  // of 0 means that the caption was not updated yet, so the first update does not wait for the
  // interval.
  if (ShowFpsInCaption && !FClosed &&
      (FLastFpsCaptionUpdate == 0 || TimerSecondsSince(FLastFpsCaptionUpdate) >= FpsCaptionInterval)) {
    FLastFpsCaptionUpdate = ReadTimer();
    FFpsSuffix = " - FPS: " + FContainer->Fps().ToString();
    WindowPlatform().SetTitle(FNative, FCaption + FFpsSuffix);
  }
  // Done last, when the container's update event has returned, because this may close and reopen
  // the window.
  ApplyPendingFullScreen();
}

void TTavrelWindow::ApplyPendingFullScreen() {
  if (FFullScreen == FAppliedFullScreen) return;
  // Stored before reopening: OpenCore reads it for its request and calls this method again at its
  // end, which then finds nothing to do unless the setting changed once more.
  FAppliedFullScreen = FFullScreen;
  if (FClosed) return;
  // With false, the application does not quit although its only window may be gone for a moment.
  Close(false);
  if (FFullScreen) {
    // Saved before Open, because opening in full-screen mode overwrites the left and top edges.
    FSavedLeft = FLeft;
    FSavedTop = FTop;
    FSavedWidth = FWidth;
    FSavedHeight = FHeight;
    FSavedRectSet = true;
  } else if (FSavedRectSet) {
    FLeft = FSavedLeft;
    FTop = FSavedTop;
    FWidth = FSavedWidth;
    FHeight = FSavedHeight;
  } else {
    // The window started in full-screen mode and has no earlier place to return to, so it opens
    // with the default size, centred.
    FLeft = FTop = WindowDefaultPosition;
    FWidth = FHeight = WindowDefaultSize;
  }
  Open();
}

void TTavrelWindow::RenderFrame() {
  // Cleared before the events, so a call of Invalidate during the drawing is kept and leads to
  // another frame.
  FInvalidated = false;
  MakeCurrent();
  FContainer->EventBeforeRender();
  if (FClosed) return;
  FContainer->Fps().RenderBegin();
  FContainer->EventRender();
  // Comes before the test for a closed window, so each RenderBegin has its RenderEnd.
  FContainer->Fps().RenderEnd();
  if (FClosed) return;
  if (FRenderContext && GLVersion() && GLVersion()->BuggySwapNonStandardViewport) FRenderContext->SetViewport(Rect());
  if (FDoubleBufferAsOpened)
    WindowPlatform().SwapBuffers(FNative);
  else
    WindowPlatform().Flush(FNative);
  if (FAutoRedraw) Invalidate();
}

bool TTavrelWindow::AllowSuspendForInput() {
  // A pending redraw must not wait for a message, and the frame rate in the caption needs regular
  // updates.
  return FContainer->AllowSuspendForInput() && !FInvalidated && !ShowFpsInCaption;
}

void TTavrelWindow::SetMainMenu(TMenu* Value) {
  if (FMainMenu == Value) return;
  // An open window may swap one menu for another, but not gain or lose one. The test comes before
  // any change, so a refused call leaves the old menu in place.
  if (!FClosed && ((FMainMenu == nullptr) != (Value == nullptr)))
    throw EInternalError(
        "While TTavrelWindow is not Closed, you can't set MainMenu from nil to non-nil or from non-nil to nil");
  if (FMainMenu != nullptr) {
    // Runs while FMainMenu still points to the old menu, whose native handles it clears; they
    // would otherwise refer to a destroyed menu.
    DestroyNativeMenu();
    FMainMenu->Window = nullptr;
  }
  FMainMenu = Value;
  if (FMainMenu != nullptr) {
    FMainMenu->Window = this;
    CreateNativeMenu();
  }
}

void TTavrelWindow::CreateNativeMenu() {
  if (!FClosed && FMainMenu != nullptr && MainMenuVisible) WindowPlatform().CreateNativeMenu(FNative, *FMainMenu);
}

void TTavrelWindow::DestroyNativeMenu() {
  if (!FClosed && FMainMenu != nullptr) {
    WindowPlatform().DestroyNativeMenu(FNative);
    FMainMenu->ClearNativeHandles();
  }
}

namespace {
TMenuItem* FindMenuKey(TMenu& Menu, TKey Key, const std::string& KeyString, TModifierKeys Modifiers) {
  // Searches in depth, in the order of the entries: the first match wins when two items have the
  // same key. Entries that are neither a submenu nor an item are passed over.
  for (int32_t I = 0; I < Menu.Count(); ++I) {
    TMenuEntry* E = Menu.Entries(I);
    if (auto* Sub = dynamic_cast<TMenu*>(E)) {
      if (TMenuItem* Found = FindMenuKey(*Sub, Key, KeyString, Modifiers)) return Found;
    } else if (auto* Item = dynamic_cast<TMenuItem*>(E)) {
      if (Item->KeyMatches(Key, KeyString, Modifiers)) return Item;
    }
  }
  return nullptr;
}
}  // namespace

void TTavrelWindow::DoKeyDown(TKey Key, const std::string& KeyString) {
  TKeysPressed& Pressed = *FContainer->Pressed();
  // Built before the key is recorded as pressed, so the modifiers are those held before it:
  // pressing Ctrl does not list Ctrl among its own modifiers.
  TInputPressRelease Event = InputKey(FContainer->MousePosition(), Key, KeyString, ModifiersDown(&Pressed));
  // Must also come before KeyDown, after which each press would look like a repeat. Whichever of
  // key and string is given must already be held; with neither given, or with a string longer than
  // one byte, the press does not count as a repeat.
  const bool Repeat = !(Key == keyNone && KeyString.empty()) && (Key == keyNone || Pressed.GetKey(Key)) &&
                      (KeyString.empty() || (KeyString.size() == 1 && Pressed.GetStrings(KeyString)));
  Pressed.KeyDown(Key, KeyString);
  if (FMainMenu != nullptr && FMainMenu->Enabled()) {
    // A menu shortcut takes the key: the container gets no press event, though the key is already
    // recorded as held.
    if (TMenuItem* Item = FindMenuKey(*FMainMenu, Key, KeyString, Event.ModifiersDown)) {
      DoMenuClick(*Item);
      return;
    }
  }
  MakeCurrent();
  Event.KeyRepeated = Repeat;
  FContainer->EventPress(Event);
  // The event handler may have closed the window. The close and full-screen keys come after it, so
  // the container sees these presses too.
  if (FClosed) return;
  if (!CloseKeyString.empty() && Event.KeyString == CloseKeyString)
    Close(true);
  else if (FullScreenToggleKey != keyNone && Event.IsKey(FullScreenToggleKey))
    SetFullScreen(!FFullScreen);
}

void TTavrelWindow::DoKeyUp(TKey Key) {
  TKeysPressed& Pressed = *FContainer->Pressed();
  // A release without a recorded press is dropped. After ReleaseAllKeysAndMouse has released a
  // held key, the real release arriving later gives no second event.
  if (!Pressed.GetKey(Key)) return;
  std::string KeyString;
  Pressed.KeyUp(Key, KeyString);
  MakeCurrent();
  FContainer->EventRelease(InputKey(FContainer->MousePosition(), Key, KeyString, ModifiersDown(&Pressed)));
}

void TTavrelWindow::DoMouseDown(const TVector2& Position, TTavrelMouseButton Button) {
  MakeCurrent();
  FContainer->EventPress(InputMouseButton(Position, Button, 0, ModifiersDown(FContainer->Pressed())));
}

void TTavrelWindow::DoMouseUp(const TVector2& Position, TTavrelMouseButton Button) {
  MakeCurrent();
  FContainer->EventRelease(InputMouseButton(Position, Button, 0, ModifiersDown(FContainer->Pressed())));
}

void TTavrelWindow::DoMouseWheel(float Scroll, bool Vertical) {
  MakeCurrent();
  FContainer->EventPress(
      InputMouseWheel(FContainer->MousePosition(), Scroll, Vertical, ModifiersDown(FContainer->Pressed())));
}

void TTavrelWindow::DoMotion(const TInputMotion& Event) {
  MakeCurrent();
  FContainer->EventMotion(Event);
}

// Used when the window stops getting input, as the real releases would then go elsewhere and keys
// would seem stuck. It goes through the normal handlers, so the container gets a release event for
// each held key and button.
void TTavrelWindow::ReleaseAllKeysAndMouse() {
  for (int K = 0; K < KeyCount; ++K)
    if (FContainer->Pressed()->GetKey(static_cast<TKey>(K))) DoKeyUp(static_cast<TKey>(K));
  for (TTavrelMouseButton B : {buttonLeft, buttonMiddle, buttonRight, buttonExtra1, buttonExtra2})
    if (FContainer->MousePressed().Contains(B)) DoMouseUp(FContainer->MousePosition(), B);
  FContainer->PointerLock().IgnoreNextMotion();
}

void TTavrelWindow::SetFocused(bool Value) {
  if (FFocused == Value) return;
  FFocused = Value;
  FContainer->PointerLock().IgnoreNextMotion();
  // During creation and destruction the container is not ready for events, so only the state is
  // recorded.
  if (FCreatingNativeWindow || FClosing) return;
  if (Value)
    FileMonitor().CheckChanges();
  else
    ReleaseAllKeysAndMouse();
}

void TTavrelWindow::DoMenuOpen() {
  ReleaseAllKeysAndMouse();
  // The program stands still while the menu is open: that time is no frame's.
  FContainer->Fps().SkipNextElapsedTime();
}

void TTavrelWindow::DoDeviceArrived() {
  LogWriteNoCategory("Event WM_DEVICECHANGE + DBT_DEVICEARRIVAL, possibly a game controller connected");
  if (TGameControllers* C = Controllers()) C->DevicesChanged();
}

void TTavrelWindow::DoOpenFiles(const std::vector<std::string>& FileNames) {
  MakeCurrent();
  if (OnOpenFiles) OnOpenFiles(*FContainer, FileNames);
}

bool TTavrelWindow::MessageReceived(const TTavrelStringList& Received, TMemoryStream*) {
  // Takes only a message of exactly two strings, the command and the URL. For others it returns
  // false, which marks them as not handled.
  if (Received.Count() != 2 || Received[0] != "open-associated-url") return false;
  DoOpenFiles({Received[1]});
  return true;
}

void TTavrelWindow::SaveScreen(const std::string& Url) { FContainer->SaveScreenToUrl(Url); }

void TTavrelWindow::DoMenuClick(TMenuItem& Item) {
  // Tested here as well, since a click can reach this method without the check in DoKeyDown.
  if (FMainMenu != nullptr && !FMainMenu->Enabled()) return;
  MakeCurrent();
  // An item that handles its own click ends the matter; otherwise both window-level handlers are
  // called, when set.
  if (Item.DoClick()) return;
  if (OnMenuCommand) OnMenuCommand(*FContainer, Item);
  if (OnMenuCommandEvent) OnMenuCommandEvent(Item);
}

void TTavrelWindow::CloseRequest() {
  MakeCurrent();
  // A handler decides alone: the window stays open unless the handler closes it. Without one,
  // closing the last window also quits the application.
  if (OnCloseRequest)
    OnCloseRequest(*FContainer);
  else
    Close(true);
}

void TTavrelWindow::DoMove(int32_t NewLeft, int32_t NewTop) {
  FLeft = NewLeft;
  FTop = NewTop;
  // The screen position of the pointer inside the client area changed with the window.
  FContainer->PointerLock().IgnoreNextMotion();
}

void TTavrelWindow::DoResize(int32_t ClientWidth, int32_t ClientHeight, bool FromOpen) {
  // The system tells the pointer from the client area's top, the container counts up from its bottom:
  // the remembered pointer stays over the same pixel (as the top left corner stays put) until the
  // next motion, instead of standing as far from the new bottom as it stood from the old one.
  if (FOpenCompleted && ClientHeight != FClientHeight) {
    const TVector2 P = FContainer->MousePosition();
    // Growing from 600 to 700 moves Y = 200 to 300: the pointer is 400 below the top both before
    // and after.
    FContainer->StoreMousePosition({P.X, P.Y + static_cast<float>(ClientHeight - FClientHeight)});
  }
  FClientWidth = ClientWidth;
  FClientHeight = ClientHeight;
  // The pointer may jump relative to the new client area.
  FContainer->PointerLock().IgnoreNextMotion();
  // With wrOnlyAtOpen a size from the system is taken over only until opening is complete; later
  // changes update the client size but not the window's width and height.
  if (ResizeAllowed == wrAllowed || (ResizeAllowed == wrOnlyAtOpen && (FromOpen || !FOpenCompleted))) {
    FWidth = ClientWidth;
    FHeight = ClientHeight;
    ClampSize();
  }
  // Before opening is complete only the numbers are stored. OpenCore then calls this method with
  // FromOpen, so the container gets its first resize event after its open event.
  if (FOpenCompleted && (FromOpen || ResizeAllowed == wrAllowed)) {
    MakeCurrent();
    FContainer->EventResize();
  }
}

}  // namespace tavrel
