/*
 * Holds the one platform object that windows talk to, along with helpers for finding windows,
 * filling context requirements and correcting button state. The object is made on the first
 * WindowPlatform call unless SetWindowPlatform has already put one in the slot. The rest
 * implements TWindowPlatformFake, which writes most calls as text into Calls, answers from its own
 * settings, and delivers messages from a queue filled by PostMessage and PostQuit. With
 * UseHeadlessGL set, each of its windows also gets a real EGL context.
 */
#include "window/platform/TavrelWindowPlatform.h"

#include <chrono>
#include <thread>

#include <epoxy/gl.h>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "glbase/TavrelGLContextEGL.h"
#include "glbase/TavrelInternalContextBase.h"
#include "window/TavrelWindow.h"
#include "window/platform/TavrelWindowPlatformFake.h"
#include "window/platform/TavrelWindowPlatformHeadless.h"
#if defined(_WIN32)
#include "window/platform/TavrelWindowPlatformWin32.h"
#else
#include "window/platform/TavrelWindowPlatformSDL.h"
#endif

namespace tavrel {

namespace {
// A function-local static is constructed on first use, so the slot can be used during the
// initialisation of other statics.
std::unique_ptr<TWindowPlatform>& PlatformSlot() {
  static std::unique_ptr<TWindowPlatform> Slot;
  return Slot;
}
}  // namespace

TWindowPlatform& WindowPlatform() {
  auto& Slot = PlatformSlot();
  if (!Slot) {
#if defined(_WIN32)
    // A desktop is always there (under wine it needs an X display).
    Slot = std::make_unique<TWindowPlatformWin32>();
#else
    if (WindowDisplayAvailable())
      Slot = std::make_unique<TWindowPlatformSDL>();
    else
      Slot = std::make_unique<TWindowPlatformHeadless>();
#endif
  }
  return *Slot;
}

TTavrelWindow* WindowOfHandle(TPlatformWindowHandle Handle) {
  // Zero stands for no window, so it is never compared with the open windows.
  if (Handle == 0) return nullptr;
  TTavrelApplication& App = Application();
  for (int32_t I = 0; I < App.OpenWindowsCount(); ++I)
    if (App.OpenWindows(I)->NativeWindow() == Handle) return App.OpenWindows(I);
  return nullptr;
}

// Only these fields are assigned; anything else in Requirements keeps the caller's value.
void ContextRequirementsOf(const TPlatformWindowRequest& Request, TGLContextRequirements& Requirements) {
  Requirements.DoubleBuffer = Request.DoubleBuffer;
  Requirements.RedBits = Request.RedBits;
  Requirements.GreenBits = Request.GreenBits;
  Requirements.BlueBits = Request.BlueBits;
  Requirements.AlphaBits = Request.AlphaBits;
  Requirements.DepthBits = Request.DepthBits;
  Requirements.StencilBits = Request.StencilBits;
  Requirements.MultiSampling = Request.MultiSampling;
}

// Brings the container's buttons in line with the set the platform reports, by sending ordinary
// presses and releases for the differences. With left recorded and only right reported, left gets
// a DoMouseUp and right a DoMouseDown.
void SynchronizePressedButtons(TTavrelWindow& Window, const TVector2& Position, const TTavrelMouseButtons& Buttons,
                               const std::string& NotUpToDate, const std::string& StillNotUpToDate) {
  TTavrelContainer& C = Window.Container();
  if (Buttons == C.MousePressed()) return;
  LogWriteNoCategory(NotUpToDate);
  for (TTavrelMouseButton B : {buttonLeft, buttonMiddle, buttonRight, buttonExtra1, buttonExtra2}) {
    // The container is asked again for each button, since a handler run for an earlier one may
    // have changed its state.
    if (C.MousePressed().Contains(B) && !Buttons.Contains(B)) Window.DoMouseUp(Position, B);
    if (!C.MousePressed().Contains(B) && Buttons.Contains(B)) Window.DoMouseDown(Position, B);
  }
  if (Buttons != C.MousePressed()) LogWarningNoCategory(StillNotUpToDate);
}

// The old platform is moved out before the slot is overwritten, so the caller receives it alive
// and can put it back later. After a null Value the next WindowPlatform call creates the default
// one.
std::unique_ptr<TWindowPlatform> SetWindowPlatform(std::unique_ptr<TWindowPlatform> Value) {
  auto Old = std::move(PlatformSlot());
  PlatformSlot() = std::move(Value);
  return Old;
}

TWindowPlatformFake::TWindowPlatformFake() = default;

TWindowPlatformFake::~TWindowPlatformFake() {
  // Finalizes the contexts of windows that were not destroyed one by one.
  for (auto& [Handle, Context] : FContexts) Context->Finalize();
}

TPlatformWindowHandle TWindowPlatformFake::CreateNativeWindow(const TPlatformWindowRequest& R) {
  // Recorded before AcceptRequest is asked, so refused attempts show up in Requests and Calls as
  // well.
  Requests.push_back(R);
  Calls.push_back(Format("CreateNativeWindow %d %d %d %d fullscreen=%d depth=%u stencil=%u samples=%u",
                         R.Left, R.Top, R.Width, R.Height, R.FullScreen ? 1 : 0, R.DepthBits, R.StencilBits,
                         R.MultiSampling));
  if (AcceptRequest && !AcceptRequest(R)) throw EGLContextNotPossible("Cannot create OpenGL context for this window");
  std::unique_ptr<TGLContextEGL> Context;
  if (UseHeadlessGL) {
    Context = std::make_unique<TGLContextEGL>();
    Context->Width = R.Width;
    Context->Height = R.Height;
    TGLContextRequirements Requirements(nullptr);
    ContextRequirementsOf(R, Requirements);
    Context->Initialize(Requirements);
  }
  // The handle is taken only once the context is ready; if Initialize throws, no handle is used up
  // and nothing is registered.
  LastWindow = FNext++;
  if (Context) FContexts[LastWindow] = std::move(Context);
  FClientHeights[LastWindow] = R.Height;
  return LastWindow;
}

void TWindowPlatformFake::DestroyNativeWindow(TPlatformWindowHandle Window) {
  Calls.push_back(Format("DestroyNativeWindow %d", static_cast<int>(Window)));
  // A destroyed window must not remain the current one.
  if (Current == Window) Current = 0;
  FClientHeights.erase(Window);
  auto It = FContexts.find(Window);
  if (It != FContexts.end()) {
    It->second->Finalize();
    FContexts.erase(It);
  }
}

void TWindowPlatformFake::MakeCurrent(TPlatformWindowHandle Window) {
  Calls.push_back(Format("MakeCurrent %d", static_cast<int>(Window)));
  // Set for any handle, with or without a context, so the current window can be followed without
  // OpenGL.
  Current = Window;
  auto It = FContexts.find(Window);
  if (It != FContexts.end()) It->second->MakeCurrent();
}

void TWindowPlatformFake::SwapBuffers(TPlatformWindowHandle Window) {
  Calls.push_back(Format("SwapBuffers %d", static_cast<int>(Window)));
  auto It = FContexts.find(Window);
  if (It != FContexts.end()) It->second->SwapBuffers();
}

void TWindowPlatformFake::Flush(TPlatformWindowHandle Window) {
  Calls.push_back(Format("Flush %d", static_cast<int>(Window)));
  if (FContexts.count(Window) != 0) glFlush();
}

bool TWindowPlatformFake::ProvidesOpenGL(TPlatformWindowHandle Window) const { return FContexts.count(Window) != 0; }

// The logged Y is flipped between bottom-up and top-down: with a ClientHeight of 600, a Y of 100
// is written as 500.
void TWindowPlatformFake::SetMousePosition(TPlatformWindowHandle Window, float X, float Y, int32_t ClientHeight) {
  Calls.push_back(Format("SetMousePosition %d %g %g", static_cast<int>(Window), static_cast<double>(X),
                         static_cast<double>(ClientHeight - Y)));
}

bool TWindowPlatformFake::PointerPosition(TPlatformWindowHandle Window, TVector2& Position) const {
  const auto It = FClientHeights.find(Window);
  if (!PointerKnown || It == FClientHeights.end()) return false;
  // PointerInClientY counts pixel rows from the top, the result from the bottom. In a window 600
  // high, row 0 becomes 599 and row 599 becomes 0.
  Position = TVector2(static_cast<float>(PointerInClientX), static_cast<float>(It->second - 1 - PointerInClientY));
  return true;
}

bool TWindowPlatformFake::SetSwapInterval(TPlatformWindowHandle Window, int32_t Interval) {
  Calls.push_back(Format("SetSwapInterval %d %d", static_cast<int>(Window), Interval));
  return AcceptSwapInterval;
}

void TWindowPlatformFake::SetTitle(TPlatformWindowHandle Window, const std::string& Title) {
  Calls.push_back(Format("SetTitle %d %s", static_cast<int>(Window), Title.c_str()));
}

bool TWindowPlatformFake::PeekMessage(TPlatformMessage& Message) {
  // An empty queue returns before anything is recorded, so idle polling leaves no trace in Calls.
  if (FQueue.empty()) return false;
  Message = std::move(FQueue.front());
  FQueue.pop_front();
  Calls.push_back("PeekMessage");
  return true;
}

bool TWindowPlatformFake::WaitMessage(TPlatformMessage& Message) {
  Calls.push_back("WaitMessage");
  // OnWait gets one chance to fill an empty queue, in place of real blocking. If the queue is
  // still empty afterwards, the result is false.
  if (FQueue.empty() && OnWait) OnWait();
  if (FQueue.empty()) return false;
  // The message leaves the queue before it is dispatched, so its handler can post new ones freely.
  Message = std::move(FQueue.front());
  FQueue.pop_front();
  return true;
}

void TWindowPlatformFake::DispatchMessage(TPlatformMessage& Message) {
  Calls.push_back("DispatchMessage");
  // A message from PostQuit has no handler, so dispatching it only leaves the record.
  if (Message.Handler) Message.Handler();
}

void TWindowPlatformFake::Sleep(int32_t Milliseconds) {
  Sleeps.push_back(Milliseconds);
  // The hook replaces the real sleep, so time can be simulated; the requested duration is recorded
  // either way.
  if (SleepHook)
    SleepHook(Milliseconds);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}

void TWindowPlatformFake::CreateNativeMenu(TPlatformWindowHandle Window, TMenu&) {
  Calls.push_back(Format("CreateNativeMenu %d", static_cast<int>(Window)));
}

void TWindowPlatformFake::DestroyNativeMenu(TPlatformWindowHandle Window) {
  Calls.push_back(Format("DestroyNativeMenu %d", static_cast<int>(Window)));
}

bool TWindowPlatformFake::ChangeDisplayMode(const TPlatformDisplayMode& Mode) {
  Calls.push_back(Format("ChangeDisplayMode resize=%d %dx%d bits=%d frequency=%d", Mode.Resize ? 1 : 0, Mode.Width,
                         Mode.Height, Mode.ColorBits, Mode.Frequency));
  return AcceptDisplayMode;
}

void TWindowPlatformFake::RestoreDisplayMode() { Calls.push_back("RestoreDisplayMode"); }

void TWindowPlatformFake::PostMessage(std::function<void()> Handler, TPlatformWindowHandle Window) {
  TPlatformMessage M;
  M.Window = Window;
  M.Handler = std::move(Handler);
  FQueue.push_back(std::move(M));
}

void TWindowPlatformFake::PostQuit() {
  TPlatformMessage M;
  M.Quit = true;
  // Quit waits its turn: messages posted earlier are taken from the queue first.
  FQueue.push_back(std::move(M));
}

// Returns the matching records in call order. The comparison is purely textual: "MakeCurrent 1"
// also finds "MakeCurrent 12", and an empty prefix returns everything.
std::vector<std::string> TWindowPlatformFake::CallsStartingWith(const std::string& Prefix) const {
  std::vector<std::string> Result;
  for (const auto& C : Calls)
    if (C.compare(0, Prefix.size(), Prefix) == 0) Result.push_back(C);
  return Result;
}

}  // namespace tavrel
